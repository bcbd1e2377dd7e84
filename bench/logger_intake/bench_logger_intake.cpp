// Logger intake throughput: events per second into the store from one sender
// process and from four at once through WM_COPYDATA, from an in-process add-in
// through its sink, and mailslot data messages per second from one process to
// another.
//
// The program plays the other processes itself: run as
//   bench_logger_intake --sender <port id> <count>
//   bench_logger_intake --member <count>
// it sends events through the client library, or opens a mailslot member and
// reports when it has received <count> data messages.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <win/user.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "logger/AddInHost.h"
#include "logger/AddInPort.h"
#include "logger/AddInSinkCore.h"
#include "logger/AsyncGlobalComm.h"
#include "logger/EventStore.h"
#include "logger/LogIntake.h"
#include "logger/LoggerAppCore.h"
#include "logger/StringPool.h"
#include "logger_client.h"

extern char** environ;

namespace {

std::string g_self;

struct NullHost : IEventStoreHost {
  void PostViewMessage(UINT, WPARAM) override {}
  void SendCriticalCommand(const std::string&, const std::string&, int, int) override {}
  void DebugOutput(const std::string&) override {}
};

pid_t Spawn(const std::vector<std::string>& args, int* out = nullptr) {
  std::vector<std::string> store{g_self};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  int fds[2] = {-1, -1};
  if (out) {
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
  }
  pid_t pid = -1;
  posix_spawn(&pid, g_self.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (out) {
    close(fds[1]);
    *out = fds[0];
  }
  return pid;
}

std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

void Senders(benchmark::State& state) {
  const int senders = static_cast<int>(state.range(0));
  const long perSender = 20000;
  CEventStore store;
  NullHost host;
  store.SetHost(&host);
  CLoggerAppCore app;
  CMyThread intake(store, app);
  intake.m_wndIntake.SetListViewExists(true);
  if (!intake.Start()) {
    state.SkipWithError("no intake window");
    return;
  }
  bool isNew = false;
  int id = store.RegisterPort("bench", isNew);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (int s = 0; s < senders; ++s)
      pids.push_back(Spawn({"--sender", std::to_string(id), std::to_string(perSender)}));
    for (pid_t p : pids) waitpid(p, nullptr, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.PauseTiming();
    store.ClearStore();
    state.ResumeTiming();
  }
  state.counters["events/s"] =
      benchmark::Counter(static_cast<double>(senders * perSender) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  intake.Stop();
}
// Process start-up is inside the timed span, so the rate is a floor.
BENCHMARK(Senders)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The sink's work per OnLogEvent call, without the COM call itself.
void AddInSinkEvents(benchmark::State& state) {
  CEventStore store;
  NullHost host;
  store.SetHost(&host);
  CPortRef port = CPortRef::Adopt(new CAddInPort);
  port->GetFileRegistry().AddSourcePath(3, "C:\\src\\bus.c");
  CAddInSinkCore sink(store);
  sink.SetPort(port.get());
  AddInArguments args{true, 4, std::vector<BYTE>(8, 1)};
  long n = 0;
  for (auto _ : state) {
    sink.OnLogEvent(2, 0, 0, "bus.c", 17, "frame received\x01length 8", args);
    if (++n % 200000 == 0) {
      state.PauseTiming();
      store.ClearStore();
      state.ResumeTiming();
    }
  }
  state.counters["events/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(AddInSinkEvents);

// The same through the sink's COM object, as an in-process add-in calls it:
// texts as BSTRs, the arguments as a byte array in a VARIANT.
void AddInComSinkEvents(benchmark::State& state) {
  CEventStore store;
  NullHost host;
  store.SetHost(&host);
  CLoggerAppCore app;
  CMyThread intake(store, app);
  intake.m_wndIntake.SetListViewExists(true);
  CAddInHost addIns(store, app, intake);
  addIns.SetListView(reinterpret_cast<HWND>(1));  // events are stored; the view is never called here
  CPortRef port = CPortRef::Adopt(new CAddInPort);
  port->GetFileRegistry().AddSourcePath(3, "C:\\src\\bus.c");
  ILoggerAddInEvents* sink = addIns.CreateSink(*static_cast<CAddInPort*>(port.get()));
  if (!sink) {
    state.SkipWithError("no sink");
    return;
  }
  BSTR file = SysAllocString(u"bus.c");
  BSTR text = SysAllocString(u"frame received\x0001length 8");
  VARIANT args;
  VariantInit(&args);
  args.vt = VT_ARRAY | VT_UI4;
  args.parray = SafeArrayCreateVector(VT_UI4, 0, 2);
  long n = 0;
  for (auto _ : state) {
    sink->OnLogEvent(0, 2, 0, 0, file, 17, text, args);
    if (++n % 200000 == 0) {
      state.PauseTiming();
      store.ClearStore();
      state.ResumeTiming();
    }
  }
  VariantClear(&args);
  SysFreeString(file);
  SysFreeString(text);
  sink->Release();
  store.ClearStore();
  state.counters["events/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(AddInComSinkEvents);

void MailslotDatagrams(benchmark::State& state) {
  const long count = 50000;
  CAsyncGlobalComm sender;
  if (!sender.Open("BenchGroup", "S", 1)) {
    state.SkipWithError("no slot");
    return;
  }
  for (auto _ : state) {
    int out = -1;
    pid_t pid = Spawn({"--member", std::to_string(count)}, &out);
    std::string target = ReadLine(out);  // the member's sender id once it is open
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) sender.SendData("datagram payload", 16, target);
    std::string done = ReadLine(out);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    waitpid(pid, nullptr, 0);
    close(out);
    if (done != "done") state.SkipWithError(("member said: " + done).c_str());
  }
  state.counters["datagrams/s"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(MailslotDatagrams)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

class CountingMember : public CAsyncGlobalComm {
 public:
  long left = 0;

 protected:
  void OnDataMessage(const BYTE*, DWORD, const std::string&) override {
    if (--left == 0) PostQuitMessage(0);
  }
};

int RunSender(WORD id, long count) {
  long taken = 0;
  for (long i = 0; i < count; ++i) taken += LoggerSendEvent(id, 2, "a benchmark event of ordinary length", "bench.c", 7);
  return taken == count ? 0 : 1;
}

int RunMember(long count) {
  CountingMember m;
  m.left = count;
  if (!m.Open("BenchGroup", "S", 1)) return 1;
  std::printf("%s\n", m.GetSenderId().c_str());
  std::fflush(stdout);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_self = std::filesystem::canonical("/proc/self/exe").string();
  setenv("NORVALE_DISPLAY", "headless", 1);
  if (argc >= 4 && std::strcmp(argv[1], "--sender") == 0)
    return RunSender(static_cast<WORD>(std::atoi(argv[2])), std::atol(argv[3]));
  if (argc >= 3 && std::strcmp(argv[1], "--member") == 0) return RunMember(std::atol(argv[2]));
  // Keep the user's registry and session out of it; the helpers inherit these.
  char dir[] = "/tmp/nvbench-intake-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  setenv("NORVALE_SESSION", (std::string(dir) + "/session").c_str(), 1);
  setenv("NORVALE_REGISTRY", (std::string(dir) + "/registry.db").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
