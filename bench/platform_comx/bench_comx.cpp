// COM between two processes on this machine: round trips of a small call
// and a 64 KiB byte-array argument, from a single-threaded and from a
// multithreaded apartment. The server is started on demand like any local
// server (its own registry and session directory, in a temporary folder).
#include <win/registry.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "comx_bench.h"

namespace {

// The run's temporary folder (registry, session directory), removed at exit.
struct TempFolder {
  std::string path;
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};
TempFolder g_folder;

void Prepare() {
  static bool done = [] {
    std::string dir = std::filesystem::temp_directory_path().string() + "/nvbench-comx-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    g_folder.path = dir;
    setenv("NORVALE_REGISTRY", (dir + "/registry.db").c_str(), 1);
    setenv("NORVALE_SESSION", (dir + "/session").c_str(), 1);
    nv::com::RegisterInterfaceMarshallers(benchcomx::kMarshallers, 1);
    HKEY k = nullptr;
    std::string key = "CLSID\\" + nv::com::GuidToString(CLSID_BenchEcho) + "\\LocalServer32";
    RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    std::string exe = BENCH_COMX_SERVER;
    RegSetValueEx(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(exe.c_str()), static_cast<DWORD>(exe.size() + 1));
    RegCloseKey(k);
    return true;
  }();
  (void)done;
}

CComPtr<IBenchEcho> Connect() {
  Prepare();
  CComPtr<IBenchEcho> p;
  if (FAILED(CoCreateInstance(CLSID_BenchEcho, nullptr, CLSCTX_LOCAL_SERVER, IID_IBenchEcho,
                              reinterpret_cast<void**>(&p))))
    std::abort();
  return p;
}

void RoundTrip(benchmark::State& state) {
  CComPtr<IBenchEcho> p = Connect();
  LONG echo = 0, i = 0;
  for (auto _ : state) {
    p->Ping(++i, &echo);
    benchmark::DoNotOptimize(echo);
  }
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ByteArray64K(benchmark::State& state) {
  CComPtr<IBenchEcho> p = Connect();
  std::vector<BYTE> data(64 * 1024, 0x5A);
  LONG received = 0;
  for (auto _ : state) {
    p->Send(static_cast<LONG>(data.size()), data.data(), &received);
    benchmark::DoNotOptimize(received);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

// Callers in each kind of apartment (their wait for the reply differs).
void BM_ComxRoundTripSTA(benchmark::State& state) {
  CoInitialize(nullptr);
  RoundTrip(state);
  CoUninitialize();
}
void BM_ComxRoundTripMTA(benchmark::State& state) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  RoundTrip(state);
  CoUninitialize();
}
void BM_ComxByteArray64KSTA(benchmark::State& state) {
  CoInitialize(nullptr);
  ByteArray64K(state);
  CoUninitialize();
}
void BM_ComxByteArray64KMTA(benchmark::State& state) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ByteArray64K(state);
  CoUninitialize();
}

BENCHMARK(BM_ComxRoundTripSTA)->UseRealTime();
BENCHMARK(BM_ComxRoundTripMTA)->UseRealTime();
BENCHMARK(BM_ComxByteArray64KSTA)->UseRealTime();
BENCHMARK(BM_ComxByteArray64KMTA)->UseRealTime();

}  // namespace
