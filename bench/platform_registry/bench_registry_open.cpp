// What opening the registry costs a program at its start: the connection,
// the check of the whole file that every open makes, and the first read. The
// databases are made like a user's: the servers' registrations, a program's
// window layout (toolbar and docking states as binary values) and the
// Logger's settings; "heavy" has ten programs' worth of layouts. The check is
// also measured alone, on the same file, as SQLite runs it.
#include <win/registry.h>
#include <win/registry_testing.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// One temporary folder for the whole run, removed at exit with what is in it.
struct TempFolder {
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/nvbench-open-XXXXXX";
    if (mkdtemp(tmpl.data())) dir = tmpl;
  }
  ~TempFolder() {
    NvRegistryClose();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

const std::filesystem::path& Folder() {
  static TempFolder folder;
  return folder.dir;
}

void Set(HKEY k, const std::string& name, DWORD type, const std::string& data) {
  RegSetValueEx(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
}

HKEY Create(HKEY root, const std::string& path) {
  HKEY k = nullptr;
  RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  return k;
}

// The database for `programs` programs' layouts; its path.
std::string MakeDatabase(int programs) {
  const std::string path = (Folder() / ("registry-" + std::to_string(programs) + ".db")).string();
  if (access(path.c_str(), F_OK) == 0) return path;
  NvRegistryUseDatabase(path.c_str());
  // Registrations: classes, interfaces, type libraries, ProgIDs.
  for (int c = 0; c < 120; ++c) {
    char clsid[64];
    std::snprintf(clsid, sizeof clsid, "CLSID\\{%08X-1234-5678-9ABC-DEF012345678}", 0x10000 + c);
    HKEY k = Create(HKEY_CLASSES_ROOT, clsid);
    Set(k, "", REG_SZ, "DravelComm Class " + std::to_string(c) + std::string(1, '\0'));
    HKEY server = Create(k, "LocalServer32");
    Set(server, "", REG_SZ, "/usr/lib/norvale/bin/kqserialport -Embedding" + std::string(1, '\0'));
    RegCloseKey(server);
    HKEY prog = Create(k, "ProgID");
    Set(prog, "", REG_SZ, "DravelSerialPort.DravelSerial." + std::to_string(c) + std::string(1, '\0'));
    RegCloseKey(prog);
    RegCloseKey(k);
  }
  // Per program: a window layout, its toolbars, panes and settings.
  for (int p = 0; p < programs; ++p) {
    const std::string base = "Software\\Norvale\\Program" + std::to_string(p);
    HKEY general = Create(HKEY_CURRENT_USER, base + "\\General");
    for (int v = 0; v < 40; ++v) {
      DWORD dw = static_cast<DWORD>(v * 7);
      Set(general, "Setting" + std::to_string(v), REG_DWORD, std::string(reinterpret_cast<char*>(&dw), 4));
    }
    RegCloseKey(general);
    for (int bar = 0; bar < 25; ++bar) {
      HKEY k = Create(HKEY_CURRENT_USER, base + "\\GUI Settings\\Workspace\\ControlBar-" + std::to_string(bar));
      Set(k, "Buttons", REG_BINARY, std::string(2048 + 97 * bar, static_cast<char>(bar)));
      Set(k, "Visible", REG_DWORD, std::string("\1\0\0\0", 4));
      RegCloseKey(k);
    }
    HKEY dock = Create(HKEY_CURRENT_USER, base + "\\GUI Settings\\Workspace\\DockingManager");
    Set(dock, "DockingLayout", REG_BINARY, std::string(24 * 1024, 'd'));
    RegCloseKey(dock);
  }
  HKEY logger = Create(HKEY_CURRENT_USER, "Software\\Norvale\\Logger\\Criteria");
  for (int v = 0; v < 150; ++v)
    Set(logger, "Criterion" + std::to_string(v), REG_SZ, "level>=3 && port==COM4" + std::string(1, '\0'));
  RegCloseKey(logger);
  NvRegistryClose();
  return path;
}

void ReportSize(benchmark::State& state, const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  state.counters["file_KiB"] = static_cast<double>(st.st_size) / 1024.0;
}

// Open (with its check) and read one value, as a program's start does.
void BM_OpenCheckAndRead(benchmark::State& state) {
  const std::string path = MakeDatabase(static_cast<int>(state.range(0)));
  NvRegistryUseDatabase(path.c_str());
  NvRegistryClose();
  for (auto _ : state) {
    HKEY k = nullptr;
    DWORD v = 0, cb = sizeof v;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Program0\\General", 0, KEY_READ, &k) != ERROR_SUCCESS ||
        RegQueryValueEx(k, "Setting3", nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &cb) != ERROR_SUCCESS) {
      state.SkipWithError("read failed");
      break;
    }
    RegCloseKey(k);
    NvRegistryClose();
  }
  ReportSize(state, path);
}
BENCHMARK(BM_OpenCheckAndRead)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// A new connection each time, as each program makes one: opening alone, and
// opening with the check. Their difference is what the check adds.
void SqliteOpen(benchmark::State& state, const char* sql) {
  const std::string path = MakeDatabase(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      state.SkipWithError("open failed");
      sqlite3_close(db);
      break;
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("statement failed");
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
  ReportSize(state, path);
}

void BM_ConnectionAlone(benchmark::State& state) { SqliteOpen(state, "PRAGMA user_version"); }
BENCHMARK(BM_ConnectionAlone)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_ConnectionWithQuickCheck(benchmark::State& state) { SqliteOpen(state, "PRAGMA quick_check(1)"); }
BENCHMARK(BM_ConnectionWithQuickCheck)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The full check (every index against its table), for comparison.
void BM_ConnectionWithIntegrityCheck(benchmark::State& state) { SqliteOpen(state, "PRAGMA integrity_check(1)"); }
BENCHMARK(BM_ConnectionWithIntegrityCheck)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
