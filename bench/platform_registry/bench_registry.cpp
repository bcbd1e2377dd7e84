// Registry throughput: value reads and writes per second from one process,
// on a temporary database.
#include <win/registry.h>
#include <win/registry_testing.h>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// One temporary database for the whole run, removed at exit.
struct TempDb {
  TempDb() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X's inside tmpl itself, so
    // on success tmpl names the new folder.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/nvbench-XXXXXX";
    if (mkdtemp(tmpl.data())) dir = tmpl;
    NvRegistryUseDatabase((dir / "registry.db").c_str());
  }
  ~TempDb() {
    // The database is closed before its folder is deleted; with ec, remove_all reports a file
    // system error there instead of throwing out of a destructor.
    NvRegistryClose();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

// Returns an open key that the caller must close. The static switches to the temporary database
// before the first registry call, and each call rewrites both values, so ReportPeriod is 10 again
// even after BM_WriteDword.
HKEY SettingsKey() {
  static TempDb db;
  HKEY k = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid\\General", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                 &k, nullptr);
  DWORD v = 10;
  RegSetValueEx(k, "ReportPeriod", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  const char text[] = "ff:15:00:00:00:00:00:00:00:00:00:00:00:00:00:00";
  RegSetValueEx(k, "SIS IPAddress", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  return k;
}

void BM_ReadDword(benchmark::State& state) {
  HKEY k = SettingsKey();
  for (auto _ : state) {
    DWORD v = 0, cb = sizeof v;
    if (RegQueryValueEx(k, "ReportPeriod", nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &cb) != ERROR_SUCCESS) {
      state.SkipWithError("read failed");
      // SkipWithError doesn't leave the loop by itself; after the break the key is still closed
      // below.
      break;
    }
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
  RegCloseKey(k);
}
BENCHMARK(BM_ReadDword);

void BM_ReadString(benchmark::State& state) {
  HKEY k = SettingsKey();
  char buf[64];
  for (auto _ : state) {
    // cb goes in as the buffer's size and comes back as the data's, so it is set anew each round;
    // otherwise the next read would be offered only the last string's length.
    DWORD cb = sizeof buf;
    if (RegQueryValueEx(k, "SIS IPAddress", nullptr, nullptr, reinterpret_cast<LPBYTE>(buf), &cb) != ERROR_SUCCESS) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(buf);
  }
  state.SetItemsProcessed(state.iterations());
  RegCloseKey(k);
}
BENCHMARK(BM_ReadString);

// The profile pattern: open the section key by its full path, read, close.
void BM_OpenReadClose(benchmark::State& state) {
  // Creates the values, then closes the key, so each round of the loop opens its own.
  RegCloseKey(SettingsKey());
  for (auto _ : state) {
    HKEY k = nullptr;
    DWORD v = 0, cb = sizeof v;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid\\General", 0, KEY_READ, &k) != ERROR_SUCCESS ||
        RegQueryValueEx(k, "ReportPeriod", nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &cb) != ERROR_SUCCESS) {
      state.SkipWithError("read failed");
      break;
    }
    RegCloseKey(k);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenReadClose);

void BM_WriteDword(benchmark::State& state) {
  HKEY k = SettingsKey();
  DWORD v = 0;
  for (auto _ : state) {
    // The data differs each round, 1, 2, 3 and so on, so a write doesn't just repeat the value
    // already stored.
    ++v;
    if (RegSetValueEx(k, "ReportPeriod", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) != ERROR_SUCCESS) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  RegCloseKey(k);
}
BENCHMARK(BM_WriteDword);

}  // namespace
