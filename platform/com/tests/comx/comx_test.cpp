// COM between processes: local servers started on demand, calls with every
// kind of argument in both directions, events into several clients, a
// server that calls a second server which calls it back, clients and
// servers that die, and the automation marshaller.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <com/lane_testing.h>
#include <gtest/gtest.h>
#include <win/registry.h>
#include <win/testsandbox.h>
#include <win/waittest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "comx.h"
#include "comx_loop.h"

extern char** environ;

NV_TEST_SANDBOX();

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

NV_DEFINE_GUID(CLSID_ComxMissing, "4B1E5F0A-93C7-4D2E-8A61-C07B2D9E5F13");
NV_DEFINE_GUID(CLSID_ComxNowhere, "A9C2E4F6-1B3D-4F5A-8C7E-9D0B1A2C3E4F");

void SetText(const std::string& key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

void RegisterServer(REFCLSID clsid, const std::string& command) {
  SetText("CLSID\\" + nv::com::GuidToString(clsid) + "\\LocalServer32", nullptr, command);
}

bool ProcessRunning(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return false;
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A client program the test runs, with its output read line by line.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    std::vector<char*> argv;
    std::string exe = NVCOMX_CLIENT;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(p[1]);
    m_fd = p[0];
  }
  ~Child() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0) close(m_fd);
  }
  pid_t Pid() const { return m_pid; }
  // The next line of output ("" when none came in time). By default the
  // limit is a last guard: the line may wait for a server the client starts.
  std::string ReadLine(int timeoutMs = 120000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t nl = m_buf.find('\n');
      if (nl != std::string::npos) {
        std::string line = m_buf.substr(0, nl);
        m_buf.erase(0, nl + 1);
        return line;
      }
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0) return "";
      pollfd pfd{m_fd, POLLIN, 0};
      if (poll(&pfd, 1, left) <= 0) continue;
      char buf[256];
      ssize_t n = read(m_fd, buf, sizeof buf);
      if (n <= 0) return "";
      m_buf.append(buf, static_cast<size_t>(n));
    }
  }
  void Kill() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
  int Wait() {
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
  std::string m_buf;
};

// The file the first server of role "ending" makes (comx_server.cpp).
std::string EndingMarker() {
  return (std::filesystem::temp_directory_path() / ("nvcomx-ending-" + std::to_string(getpid()))).string();
}

// Registration shared by every test: the proxy/stub module (with its type
// library) and the classes of the server program.
class Registration : public ::testing::Environment {
 public:
  void SetUp() override {
    // The servers the tests start inherit the sandbox's registry and session.
    HMODULE ps = LoadLibrary(NVCOMX_PS);
    ASSERT_NE(ps, nullptr);
    auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(ps, "DllRegisterServer")));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    const std::string server = NVCOMX_SERVER;
    RegisterServer(CLSID_ComxServer, "\"" + server + "\" --role=main");
    RegisterServer(CLSID_ComxAuto, server + " --role=main");
    RegisterServer(CLSID_ComxPeer, server + " --role=peer");
    RegisterServer(CLSID_ComxLonely, server + " --role=lonely");
    RegisterServer(CLSID_ComxRace, server + " --role=race");
    RegisterServer(CLSID_ComxStall, server + " --role=stall");
    RegisterServer(CLSID_ComxMute, server + " --role=mute");
    RegisterServer(CLSID_ComxMissing, "/nonexistent/nvcomx-no-such-program");
    std::filesystem::remove(EndingMarker());
    RegisterServer(CLSID_ComxEnding, server + " --role=ending --once=" + EndingMarker());
    RegisterServer(CLSID_ComxDying, server + " --role=dying");
  }
  void TearDown() override { std::filesystem::remove(EndingMarker()); }
};
[[maybe_unused]] auto* g_env = ::testing::AddGlobalTestEnvironment(new Registration);

class ComxTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override { CoUninitialize(); }

  template <class I>
  CComPtr<I> Create(REFCLSID clsid) {
    CComPtr<I> p;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, __uuidof(I), reinterpret_cast<void**>(&p));
    EXPECT_EQ(hr, S_OK);
    return p;
  }
};

// A sink of this process: counts events and where they ran.
class CSink : public CComObjectRootEx<CComMultiThreadModel>, public IComxSink {
 public:
  BEGIN_COM_MAP(CSink)
  COM_INTERFACE_ENTRY(IComxSink)
  END_COM_MAP()
  STDMETHODIMP OnEvent(LONG value, BSTR text, VARIANT data) override {
    std::lock_guard<std::mutex> g(mu);
    values.push_back(value);
    threads.push_back(GetCurrentThreadId());
    texts.push_back(text ? nv::com::ToUtf8(text) : "<null>");
    bytesOk = bytesOk && data.vt == (VT_ARRAY | VT_UI1) && data.parray && data.parray->rgsabound[0].cElements == 3 &&
              static_cast<BYTE*>(data.parray->pvData)[2] == value + 2;
    return S_OK;
  }
  size_t Count() {
    std::lock_guard<std::mutex> g(mu);
    return values.size();
  }
  std::mutex mu;
  std::vector<LONG> values;
  std::vector<DWORD> threads;
  std::vector<std::string> texts;
  bool bytesOk = true;
};

CComPtr<IComxSink> NewSink(CComObject<CSink>** out) {
  CComObject<CSink>* s = nullptr;
  EXPECT_EQ(CComObject<CSink>::CreateInstance(&s), S_OK);
  *out = s;
  return CComPtr<IComxSink>(s);
}

IUnknown* Identity(IUnknown* p) {
  IUnknown* id = nullptr;
  p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&id));
  if (id) id->Release();
  return id;
}

// ---- activation --------------------------------------------------------------------------

TEST_F(ComxTest, RacingClientsStartOneServerWithEmbedding) {
  std::vector<std::unique_ptr<Child>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(std::make_unique<Child>(std::vector<std::string>{"race"}));
  CComPtr<IComxTest> mine = Create<IComxTest>(CLSID_ComxRace);
  ASSERT_TRUE(mine);
  LONG pid = 0, tid = 0, embedding = 0;
  ASSERT_EQ(mine->GetInfo(&pid, &tid, &embedding), S_OK);
  EXPECT_EQ(embedding, 1);
  EXPECT_NE(pid, static_cast<LONG>(getpid()));
  for (auto& c : clients) {
    EXPECT_EQ(c->ReadLine(), "pid " + std::to_string(pid) + " 1");
    EXPECT_EQ(c->Wait(), 0);
  }
}

TEST_F(ComxTest, ActivationFailuresAreReported) {
  void* p = nullptr;
  auto start = Clock::now();
  EXPECT_EQ(CoCreateInstance(CLSID_ComxMissing, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest, &p),
            CO_E_SERVER_EXEC_FAILURE);
  EXPECT_LT(MsSince(start), 2000);
  EXPECT_EQ(CoCreateInstance(CLSID_ComxNowhere, nullptr, CLSCTX_ALL, IID_IComxTest, &p), REGDB_E_CLASSNOTREG);
  // A server that never registers its class: the wait for it is bounded.
  setenv("NORVALE_COM_START_TIMEOUT", "700", 1);
  start = Clock::now();
  EXPECT_EQ(CoCreateInstance(CLSID_ComxMute, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest, &p),
            CO_E_SERVER_EXEC_FAILURE);
  unsetenv("NORVALE_COM_START_TIMEOUT");
  EXPECT_LT(MsSince(start), 3000);
  EXPECT_EQ(p, nullptr);
}

// ---- calls ---------------------------------------------------------------------------------

TEST_F(ComxTest, ArgumentsTravelBothWays) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  LONG sum = 0;
  EXPECT_EQ(t->Add(40, 2, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  EXPECT_EQ(t->Add(1, 2, nullptr), E_POINTER);

  CComBSTR text(u"h\u00e9llo, w\u00f6rld"), copy;
  EXPECT_EQ(t->Echo(text, &copy), S_OK);
  EXPECT_EQ(std::u16string(copy.m_str, copy.Length()), std::u16string(text.m_str, text.Length()));
  CComBSTR empty(u""), emptyCopy;
  EXPECT_EQ(t->Echo(empty, &emptyCopy), S_OK);
  ASSERT_NE(emptyCopy.m_str, nullptr);  // empty stays apart from NULL
  EXPECT_EQ(emptyCopy.Length(), 0u);
  BSTR none = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(t->Echo(nullptr, &none), S_FALSE);
  EXPECT_EQ(none, nullptr);

  std::vector<BYTE> data(65536);
  LONG expect = 0;
  for (size_t i = 0; i < data.size(); ++i) expect += data[i] = static_cast<BYTE>(i * 7);
  EXPECT_EQ(t->Sum(static_cast<LONG>(data.size()), data.data(), &sum), S_OK);
  EXPECT_EQ(sum, expect);
  EXPECT_EQ(t->Sum(0, nullptr, &sum), S_OK);
  EXPECT_EQ(sum, 0);
}

TEST_F(ComxTest, InterfacePointersCrossInBothDirections) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  LONG before = 0, after = 0, sum = 0;
  ASSERT_EQ(t->Live(&before), S_OK);
  {
    // An object returned by a method.
    CComPtr<IComxTest> child;
    ASSERT_EQ(t->Spawn(&child), S_OK);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Add(2, 3, &sum), S_OK);
    EXPECT_EQ(sum, 5);
    ASSERT_EQ(t->Live(&after), S_OK);
    EXPECT_EQ(after, before + 1);
    // The same remote object is the same proxy: identity holds.
    CComPtr<IUnknown> a, b;
    child->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    ASSERT_EQ(t->Keep(child), S_OK);
    ASSERT_EQ(t->Give(&b), S_OK);
    EXPECT_EQ(a.p, b.p);
  }
  // Released here, gone there.
  ASSERT_EQ(t->Keep(nullptr), S_OK);
  ASSERT_EQ(t->Live(&after), S_OK);
  EXPECT_EQ(after, before);

  // One of ours passed there and back is our own object again.
  CComObject<CSink>* sinkObject = nullptr;
  CComPtr<IComxSink> sink = NewSink(&sinkObject);
  ASSERT_EQ(t->Keep(sink), S_OK);
  CComPtr<IUnknown> back;
  ASSERT_EQ(t->Give(&back), S_OK);
  EXPECT_EQ(back.p, Identity(sink));
  ASSERT_EQ(t->Keep(nullptr), S_OK);

  // A third party's object: this server calls an object of the peer server.
  CComPtr<IComxTest> peer = Create<IComxTest>(CLSID_ComxPeer);
  ASSERT_TRUE(peer);
  EXPECT_EQ(t->Relay(peer, 20, 22, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  EXPECT_EQ(t->Relay(nullptr, 1, 1, &sum), E_POINTER);
}

TEST_F(ComxTest, ObjectsReleasedOrCutOffRightAfterTheirCallsAreGoneAtOnce) {
  // The server's thread remembers the object it last called; that must not
  // keep a released object alive, nor let a call reach it.
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  LONG before = 0, now = 0, sum = 0;
  ASSERT_EQ(t->Live(&before), S_OK);
  for (LONG i = 0; i < 3; ++i) {
    CComPtr<IComxTest> child;
    ASSERT_EQ(t->Spawn(&child), S_OK);
    EXPECT_EQ(child->Add(i, 1, &sum), S_OK);
    EXPECT_EQ(child->Add(i, 2, &sum), S_OK);
    EXPECT_EQ(sum, i + 2);
    child.Release();
    ASSERT_EQ(t->Live(&now), S_OK);
    EXPECT_EQ(now, before) << "round " << i;
  }
  // The object called last, then released with no call after it.
  CComPtr<IComxTest> child;
  ASSERT_EQ(t->Spawn(&child), S_OK);
  ASSERT_EQ(t->Live(&now), S_OK);
  EXPECT_EQ(now, before + 1);
  EXPECT_EQ(child->Add(20, 22, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  child.Release();
  EXPECT_EQ(t->Add(1, 1, &sum), S_OK);
  ASSERT_EQ(t->Live(&now), S_OK);
  EXPECT_EQ(now, before);

  // Cut off during its own call (which still returns): the object goes once
  // that call is over, and calls after it reach nothing.
  ASSERT_EQ(t->Spawn(&child), S_OK);
  EXPECT_EQ(child->Add(1, 2, &sum), S_OK);
  EXPECT_EQ(child->Cut(), S_OK);
  EXPECT_EQ(child->Add(1, 2, &sum), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(child->Add(1, 2, &sum), CO_E_OBJNOTCONNECTED);
  ASSERT_EQ(t->Live(&now), S_OK);
  EXPECT_EQ(now, before);
  EXPECT_EQ(t->Add(2, 2, &sum), S_OK);
  EXPECT_EQ(sum, 4);
}

// ---- events and calls back -------------------------------------------------------------------

TEST_F(ComxTest, EventsReachEveryClientOnItsOwnThread) {
  Child other({"listen", "3"});
  ASSERT_EQ(other.ReadLine(), "ready");
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  CComObject<CSink>* s = nullptr;
  CComPtr<IComxSink> sink = NewSink(&s);
  LONG cookie = 0;
  ASSERT_EQ(t->Advise(sink, &cookie), S_OK);
  // Fire returns only after every sink ran: ours ran while we waited for it.
  ASSERT_EQ(t->Fire(3), S_OK);
  EXPECT_EQ(s->values, (std::vector<LONG>{0, 1, 2}));
  EXPECT_EQ(s->texts, (std::vector<std::string>{"tick", "tick", "tick"}));
  for (DWORD tid : s->threads) EXPECT_EQ(tid, GetCurrentThreadId());
  EXPECT_TRUE(s->bytesOk);
  EXPECT_EQ(other.ReadLine(), "events 3 1 1");
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_EQ(t->Unadvise(cookie), S_OK);
}

TEST_F(ComxTest, ServerCallsSecondServerThatCallsBackDuringTheCall) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  LONG callbackTid = 0, mainTid = 0, during = 0;
  ASSERT_EQ(t->CallPeer(&callbackTid, &mainTid, &during), S_OK);
  EXPECT_NE(callbackTid, 0);
  EXPECT_EQ(callbackTid, mainTid);
  EXPECT_EQ(during, 1);
}

TEST_F(ComxTest, CallsIntoTheMultithreadedApartmentRunOnWorkers) {
  std::vector<DWORD> threads;
  HRESULT fired = E_FAIL;
  DWORD mtaTid = 0;
  std::thread([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    mtaTid = GetCurrentThreadId();
    {
      CComPtr<IComxTest> t;
      if (SUCCEEDED(CoCreateInstance(CLSID_ComxServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest,
                                     reinterpret_cast<void**>(&t)))) {
        CComObject<CSink>* s = nullptr;
        CComPtr<IComxSink> sink = NewSink(&s);
        LONG cookie = 0;
        t->Advise(sink, &cookie);
        fired = t->Fire(2);
        t->Unadvise(cookie);
        threads = s->threads;
      }
    }
    CoUninitialize();
  }).join();
  EXPECT_EQ(fired, S_OK);
  ASSERT_EQ(threads.size(), 2u);
  for (DWORD tid : threads) {
    EXPECT_NE(tid, mtaTid);  // that thread was blocked in Fire
    EXPECT_NE(tid, GetCurrentThreadId());
  }
}

// Threads of the multithreaded apartment share one proxy, and so one
// connection: one of the waiters at a time watches the socket and hands the
// others their replies. The watch passes on as callers come and go, also
// while a slow call waits, and every call gets its own answer.
TEST_F(ComxTest, MultithreadedCallersOfOneConnectionEachGetTheirOwnReplies) {
  constexpr int kCallers = 4, kCalls = 1000;
  std::atomic<int> failed{0}, wrong{0}, napped{0};
  std::thread([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
      CComPtr<IComxTest> t;
      if (FAILED(CoCreateInstance(CLSID_ComxServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest,
                                  reinterpret_cast<void**>(&t)))) {
        ++failed;
      } else {
        std::vector<std::thread> callers;
        // Slow calls: the others join while its caller waits, and lead after it.
        callers.emplace_back([&] {
          CoInitializeEx(nullptr, COINIT_MULTITHREADED);
          for (int i = 0; i < 20; ++i) (t->Nap(5) == S_OK ? napped : failed)++;
          CoUninitialize();
        });
        for (int k = 0; k < kCallers; ++k)
          callers.emplace_back([&, k] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (int i = 0; i < kCalls; ++i) {
              LONG sum = -1;
              if (FAILED(t->Add(k * 1000, i, &sum))) ++failed;
              else if (sum != k * 1000 + i) ++wrong;
            }
            CoUninitialize();
          });
        for (auto& c : callers) c.join();
      }
    }
    CoUninitialize();
  }).join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(napped.load(), 20);
}

// A thread that must not wait (a device reader) sends a call and leaves its
// reply to another thread.
TEST_F(ComxTest, ACallSentWithoutWaitingIsCollectedByAnotherThread) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxPeer);
  ASSERT_TRUE(t);
  EXPECT_TRUE(nv::com::IsProxy(t));
  CComObject<CSink>* s = nullptr;
  CComPtr<IComxSink> local = NewSink(&s);
  EXPECT_FALSE(nv::com::IsProxy(local));

  std::promise<nv::com::DeferredReply*> made;
  std::promise<void> sent;
  HRESULT collected = E_FAIL;
  bool outstandingAfter = true;
  std::thread collector([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
      nv::com::DeferredReply reply;
      made.set_value(&reply);
      sent.get_future().wait();
      collected = reply.Collect();
      outstandingAfter = reply.Outstanding();
    }
    CoUninitialize();
  });
  nv::com::DeferredReply* reply = made.get_future().get();
  const auto start = Clock::now();
  EXPECT_EQ(nv::com::SendWithoutWaiting(*reply, [&] { return t->Nap(1500); }), S_OK);
  const long long sending = MsSince(start);
  EXPECT_TRUE(reply->Outstanding());
  // One call at a time: the next is not even made.
  bool ran = false;
  EXPECT_EQ(nv::com::SendWithoutWaiting(*reply, [&] {
              ran = true;
              return t->Unadvise(0);
            }),
            E_PENDING);
  EXPECT_FALSE(ran);
  sent.set_value();
  collector.join();
  EXPECT_LT(sending, 1000);  // it did not wait for the nap
  EXPECT_GE(MsSince(start), 1500);
  EXPECT_EQ(collected, S_OK);
  EXPECT_FALSE(outstandingAfter);

  // [out] values would have nobody to read them: such a call is not sent.
  nv::com::DeferredReply mine;
  LONG sum = 0;
  EXPECT_EQ(nv::com::SendWithoutWaiting(mine, [&] { return t->Add(1, 2, &sum); }), E_PENDING);
  EXPECT_FALSE(mine.Outstanding());
  EXPECT_EQ(t->Add(1, 2, &sum), S_OK);
  EXPECT_EQ(sum, 3);
  // A reply that arrived is collected at once, on any thread; a
  // single-threaded apartment collects too.
  EXPECT_EQ(nv::com::SendWithoutWaiting(mine, [&] { return t->Nap(0); }), S_OK);
  EXPECT_TRUE(comx::PumpUntil([&] { return mine.Arrived(); }, 5000));
  EXPECT_EQ(mine.Collect(), S_OK);
  EXPECT_EQ(mine.Collect(), E_UNEXPECTED);  // nothing outstanding
}

// A sink of this process that runs a test's code for every event.
class CHookSink : public CComObjectRootEx<CComSingleThreadModel>, public IComxSink {
 public:
  BEGIN_COM_MAP(CHookSink)
  COM_INTERFACE_ENTRY(IComxSink)
  END_COM_MAP()
  STDMETHODIMP OnEvent(LONG, BSTR, VARIANT) override {
    if (hook) hook();
    return S_OK;
  }
  std::function<void()> hook;
};

// Calls sent without waiting reach the object one at a time, in order: the
// second waits while the first, calling back into this process, waits for
// its own call (and its thread serves whatever else comes meanwhile).
TEST_F(ComxTest, CallsSentWithoutWaitingRunOneAfterAnother) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  CComObject<CHookSink>* s = nullptr;
  ASSERT_EQ(CComObject<CHookSink>::CreateInstance(&s), S_OK);
  CComPtr<IComxSink> sink(s);
  LONG cookie = 0;
  ASSERT_EQ(t->Advise(sink, &cookie), S_OK);
  nv::com::DeferredReply first, second;
  bool secondRanDuringFirst = true;
  // Run at once, the second call would answer while the first is still in
  // its callback; in turn, it cannot.
  s->hook = [&] { secondRanDuringFirst = comx::PumpUntil([&] { return second.Arrived(); }, 300); };
  ASSERT_EQ(nv::com::SendWithoutWaiting(first, [&] { return t->Fire(1); }), S_OK);
  ASSERT_EQ(nv::com::SendWithoutWaiting(second, [&] { return t->Nap(0); }), S_OK);
  EXPECT_TRUE(comx::PumpUntil([&] { return first.Arrived() && second.Arrived(); }, 10000));
  EXPECT_FALSE(secondRanDuringFirst);
  EXPECT_EQ(first.Collect(), S_OK);
  EXPECT_EQ(second.Collect(), S_OK);
  s->hook = nullptr;
  EXPECT_EQ(t->Unadvise(cookie), S_OK);
}

// A server that takes a call's answer over (its stub returns at once and the
// answer goes when the work is done) holds no frame for it: the calls it
// holds are answered in any order, the first before the second, while it
// goes on serving. An answer dropped unsent fails its call as a server that
// went away would.
TEST_F(ComxTest, AnswersGivenAfterTheStubReturnedGoInAnyOrder) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  // Each Hold from a thread of its own, through an object of its own.
  auto hold = [](LONG key) {
    return std::async(std::launch::async, [key] {
      std::pair<HRESULT, LONG> result{E_FAIL, -1};
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      {
        CComPtr<IComxTest> p;
        if (SUCCEEDED(CoCreateInstance(CLSID_ComxServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest,
                                       reinterpret_cast<void**>(&p))))
          result.first = p->Hold(key, &result.second);
      }
      CoUninitialize();
      return result;
    });
  };
  auto parked = [&](LONG key) { return comx::PumpUntil([&] { return t->IsParked(key) == S_OK; }, 20000); };
  auto first = hold(1);
  ASSERT_TRUE(parked(1));
  auto second = hold(2);
  ASSERT_TRUE(parked(2));
  LONG sum = 0;
  EXPECT_EQ(t->Add(2, 3, &sum), S_OK);
  EXPECT_EQ(sum, 5);

  // The first held call is answered while the second still waits.
  EXPECT_EQ(t->Answer(1, 11), S_OK);
  ASSERT_EQ(first.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(first.get(), (std::pair<HRESULT, LONG>{S_OK, 11}));
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  EXPECT_EQ(t->IsParked(2), S_OK);

  EXPECT_EQ(t->Forget(2), S_OK);
  ASSERT_EQ(second.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(second.get().first, RPC_E_DISCONNECTED);
  // Each answer goes once.
  EXPECT_EQ(t->Answer(1, 12), E_INVALIDARG);
  EXPECT_EQ(t->Forget(2), E_INVALIDARG);
}

// A call served on a thread may end that thread's apartment (its
// CoUninitialize runs inside the call): the thread finishes serving and its
// own call without touching the apartment that went, and what the apartment
// exported answers no more.
TEST_F(ComxTest, ACallThatEndsItsApartmentLeavesItsThreadSafe) {
  LONG cookie = 0;
  int events = 0;
  HRESULT fired = E_FAIL, advised = E_FAIL;
  std::thread([&] {
    CoInitialize(nullptr);
    CComPtr<IComxTest> t;
    if (SUCCEEDED(CoCreateInstance(CLSID_ComxServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest,
                                   reinterpret_cast<void**>(&t)))) {
      CComObject<CHookSink>* s = nullptr;
      CComObject<CHookSink>::CreateInstance(&s);
      CComPtr<IComxSink> sink(s);
      s->hook = [&] {
        if (++events == 1) CoUninitialize();
      };
      advised = t->Advise(sink, &cookie);
      // The first event ends the apartment while this call waits; the
      // second finds the sink gone.
      fired = t->Fire(2);
      s->hook = nullptr;
    }
  }).join();
  EXPECT_EQ(advised, S_OK);
  EXPECT_EQ(fired, S_OK);
  EXPECT_EQ(events, 1);
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Unadvise(cookie), S_OK);

  // The same for a call this thread reads for another thread's apartment:
  // it waits in that apartment's queue until the other thread serves it.
  std::atomic<bool> ready{false}, ended{false};
  events = 0;
  advised = E_FAIL;
  std::thread other([&] {
    CoInitialize(nullptr);
    CComPtr<IComxTest> mine;
    CComObject<CHookSink>* s = nullptr;
    CComObject<CHookSink>::CreateInstance(&s);
    CComPtr<IComxSink> sink(s);
    s->hook = [&] {
      ++events;
      CoUninitialize();
      ended = true;
    };
    if (SUCCEEDED(CoCreateInstance(CLSID_ComxServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest,
                                   reinterpret_cast<void**>(&mine))))
      advised = mine->Advise(sink, &cookie);
    ready = true;
    comx::PumpUntil([&] { return ended.load(); }, 20000);
    s->hook = nullptr;
  });
  EXPECT_TRUE(comx::PumpUntil([&] { return ready.load(); }, 20000));
  EXPECT_EQ(advised, S_OK);
  EXPECT_EQ(t->Fire(1), S_OK);
  other.join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(t->Unadvise(cookie), S_OK);
  LONG sum = 0;
  EXPECT_EQ(t->Add(2, 3, &sum), S_OK);
  EXPECT_EQ(sum, 5);
}

// The reply of a call sent without waiting fails when the server dies.
TEST_F(ComxTest, ACallSentWithoutWaitingFailsWhenTheServerDies) {
  CComPtr<IComxTest> peer = Create<IComxTest>(CLSID_ComxPeer);
  ASSERT_TRUE(peer);
  LONG pid = 0, tid = 0, embedding = 0;
  ASSERT_EQ(peer->GetInfo(&pid, &tid, &embedding), S_OK);
  nv::com::DeferredReply reply;
  ASSERT_EQ(nv::com::SendWithoutWaiting(reply, [&] { return peer->Nap(30000); }), S_OK);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  const auto killed = Clock::now();
  EXPECT_EQ(reply.Collect(), RPC_E_SERVER_DIED);
  EXPECT_LT(MsSince(killed), 5000);
  // Nothing goes to a connection that is gone.
  EXPECT_EQ(nv::com::SendWithoutWaiting(reply, [&] { return peer->Nap(0); }), RPC_E_DISCONNECTED);
  EXPECT_FALSE(reply.Outstanding());
}

// ---- the automation marshaller ------------------------------------------------------------------

class CNotifySink : public CComObjectRootEx<CComSingleThreadModel>, public IComxNotify, public IDispatch {
 public:
  BEGIN_COM_MAP(CNotifySink)
  COM_INTERFACE_ENTRY(IComxNotify)
  COM_INTERFACE_ENTRY_IID(DIID__DComxEvents, IDispatch)
  END_COM_MAP()
  STDMETHODIMP OnNotify(LONG n, VARIANT data) override {
    notified.push_back(n);
    bytesOk = bytesOk && data.vt == (VT_ARRAY | VT_UI1);
    return S_OK;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* p) override {
    *p = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
    // OnTick(n, text): arguments arrive last to first.
    if (id == 1 && dp->cArgs == 2 && dp->rgvarg[1].vt == VT_I4 && dp->rgvarg[0].vt == VT_BSTR)
      ticks.push_back(dp->rgvarg[1].lVal);
    return S_OK;
  }
  std::vector<LONG> notified, ticks;
  bool bytesOk = true;
};

TEST_F(ComxTest, AutomationInterfacesNeedNoCode) {
  CComPtr<IComxAuto> a = Create<IComxAuto>(CLSID_ComxAuto);
  ASSERT_TRUE(a);
  DOUBLE d = 0;
  EXPECT_EQ(a->Scale(1.5, 4, &d), S_OK);
  EXPECT_EQ(d, 6.0);
  CComBSTR joined;
  EXPECT_EQ(a->Join(CComBSTR(u"ab"), nullptr, &joined), S_OK);
  EXPECT_EQ(std::u16string(joined.m_str, joined.Length()), u"ab");

  // Byte SAFEARRAYs in VARIANTs, both ways.
  CComVariant bytes;
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 1000);
  for (int i = 0; i < 1000; ++i) static_cast<BYTE*>(bytes.parray->pvData)[i] = static_cast<BYTE>(i);
  LONG length = 0;
  EXPECT_EQ(a->Measure(bytes, &length), S_OK);
  EXPECT_EQ(length, 1000);
  EXPECT_EQ(a->Measure(CComVariant(u"four"), &length), S_OK);
  EXPECT_EQ(length, 4);
  CComVariant made;
  ASSERT_EQ(a->MakeBytes(70000, &made), S_OK);
  ASSERT_EQ(made.vt, VT_ARRAY | VT_UI1);
  ASSERT_EQ(made.parray->rgsabound[0].cElements, 70000u);
  EXPECT_EQ(static_cast<BYTE*>(made.parray->pvData)[69999], static_cast<BYTE>(69999));

  // Properties and an interface returned by a method.
  EXPECT_EQ(a->put_Name(CComBSTR(u"dial")), S_OK);
  CComPtr<IComxAuto> twin;
  ASSERT_EQ(a->Twin(&twin), S_OK);
  ASSERT_TRUE(twin);
  EXPECT_EQ(twin->Scale(2, 3, &d), S_OK);
  EXPECT_EQ(d, 6.0);
  CComBSTR name;
  EXPECT_EQ(a->get_Name(&name), S_OK);
  EXPECT_EQ(std::u16string(name.m_str, name.Length()), u"dial");

  // The same object through IDispatch: names, arguments, a by-reference one.
  CComPtr<IDispatch> disp;
  ASSERT_EQ(a->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)), S_OK);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Join")};
  DISPID id = 0;
  ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 2);
  VARIANT args[2];
  args[1].vt = VT_BSTR;
  args[1].bstrVal = SysAllocString(u"x");
  args[0].vt = VT_BSTR;
  args[0].bstrVal = SysAllocString(u"y");
  DISPPARAMS dp{args, nullptr, 2, 0};
  CComVariant result;
  ASSERT_EQ(disp->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(result.bstrVal), u"xy");
  VariantClear(&args[0]);
  VariantClear(&args[1]);
  CComVariant counter(41);
  VARIANT ref;
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &counter;
  DISPPARAMS one{&ref, nullptr, 1, 0};
  ASSERT_EQ(disp->Invoke(8, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(counter.vt, VT_I4);
  EXPECT_EQ(counter.lVal, 42);

  // Events through connection points: a vtable sink and a dispatch sink.
  CComObject<CNotifySink>* sink = nullptr;
  ASSERT_EQ(CComObject<CNotifySink>::CreateInstance(&sink), S_OK);
  CComPtr<IUnknown> hold(static_cast<IComxNotify*>(sink));
  DWORD c1 = 0, c2 = 0;
  ASSERT_EQ(AtlAdvise(a, hold, IID_IComxNotify, &c1), S_OK);
  ASSERT_EQ(AtlAdvise(a, hold, DIID__DComxEvents, &c2), S_OK);
  CComPtr<IConnectionPointContainer> cpc;
  ASSERT_EQ(a->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)), S_OK);
  CComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(cpc->EnumConnectionPoints(&points), S_OK);
  IConnectionPoint* got[4] = {};
  ULONG fetched = 0;
  EXPECT_EQ(points->Next(4, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  for (ULONG i = 0; i < fetched; ++i) got[i]->Release();
  ASSERT_EQ(a->Notify(2), S_OK);
  EXPECT_EQ(sink->notified, (std::vector<LONG>{0, 1}));
  EXPECT_EQ(sink->ticks, (std::vector<LONG>{0, 1}));
  EXPECT_TRUE(sink->bytesOk);
  EXPECT_EQ(AtlUnadvise(a, IID_IComxNotify, c1), S_OK);
  EXPECT_EQ(AtlUnadvise(a, DIID__DComxEvents, c2), S_OK);
}

// ---- processes that die --------------------------------------------------------------------------

TEST_F(ComxTest, KilledClientsReferencesAreReleased) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  LONG before = 0, now = 0;
  ASSERT_EQ(t->Live(&before), S_OK);
  Child other({"hold", "server"});
  ASSERT_EQ(other.ReadLine().rfind("ready ", 0), 0u);
  ASSERT_EQ(t->Live(&now), S_OK);
  EXPECT_EQ(now, before + 4);
  other.Kill();
  EXPECT_TRUE(comx::PumpUntil([&] { return SUCCEEDED(t->Live(&now)) && now == before; }, 5000));
  EXPECT_EQ(now, before);
  // The sink the dead client had advised fails; the others still get their events.
  EXPECT_EQ(t->Fire(1), S_OK);
}

TEST_F(ComxTest, KilledServerFailsCallsPromptly) {
  CComPtr<IComxTest> peer = Create<IComxTest>(CLSID_ComxPeer);
  ASSERT_TRUE(peer);
  LONG pid = 0, tid = 0, embedding = 0;
  ASSERT_EQ(peer->GetInfo(&pid, &tid, &embedding), S_OK);
  // The call goes through the connection's lane (the caller may sleep on it).
  EXPECT_TRUE(NvComProxyUsesLane(peer));
  HRESULT napped = S_OK;
  long long elapsed = 0;
  std::thread caller([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto start = Clock::now();
    napped = peer->Nap(30000);
    elapsed = MsSince(start);
    CoUninitialize();
  });
  // The server is inside the call.
  EXPECT_TRUE(nv::test::WaitUntil([&] { return std::filesystem::exists(comx::NapMarker(pid)); }));
  auto killed = Clock::now();
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  caller.join();
  EXPECT_EQ(napped, RPC_E_SERVER_DIED);
  EXPECT_LT(elapsed, 5000);
  EXPECT_LT(MsSince(killed), 2000);
  LONG sum = 0;
  auto start = Clock::now();
  EXPECT_EQ(peer->Add(1, 2, &sum), RPC_E_DISCONNECTED);
  EXPECT_LT(MsSince(start), 500);
  // A new activation starts a new server.
  CComPtr<IComxTest> again = Create<IComxTest>(CLSID_ComxPeer);
  ASSERT_TRUE(again);
  LONG pid2 = 0;
  ASSERT_EQ(again->GetInfo(&pid2, &tid, &embedding), S_OK);
  EXPECT_NE(pid2, pid);
}

// A window procedure that counts what other threads send it.
std::atomic<int> g_sentSeen{0};
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP) {
    ++g_sentSeen;
    return 42;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// A single-threaded caller that waits for its reply on its own socket still
// answers what comes for its thread meanwhile, and still learns at once that
// its server died.
TEST_F(ComxTest, SingleThreadedCallersWaitStillServesItsThreadAndSeesTheServerDie) {
  CComPtr<IComxTest> peer = Create<IComxTest>(CLSID_ComxPeer);
  ASSERT_TRUE(peer);
  LONG pid = 0, tid = 0, embedding = 0;
  ASSERT_EQ(peer->GetInfo(&pid, &tid, &embedding), S_OK);
  EXPECT_TRUE(NvComProxyUsesLane(peer));
  // Calls one after another: the thread reads its connection itself by now.
  LONG sum = 0;
  for (int i = 0; i < 20; ++i) ASSERT_EQ(peer->Add(i, 1, &sum), S_OK);
  ASSERT_EQ(sum, 20);

  // A message sent to one of its windows is answered during a long call.
  WNDCLASS wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = "ComxCountingWindow";
  RegisterClass(&wc);
  HWND hwnd = CreateWindow("ComxCountingWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  g_sentSeen = 0;
  std::atomic<bool> calling{false}, answeredDuringCall{false};
  LRESULT answer = 0;
  std::thread sender([&] {
    while (!calling) std::this_thread::yield();
    answer = SendMessage(hwnd, WM_APP, 0, 0);
    answeredDuringCall = calling.load();
  });
  calling = true;
  EXPECT_EQ(peer->Nap(1500), S_OK);
  calling = false;
  sender.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(g_sentSeen, 1);
  EXPECT_TRUE(answeredDuringCall);
  DestroyWindow(hwnd);

  // The server killed in the middle of a call fails it promptly.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(peer->Add(i, 1, &sum), S_OK);
  Clock::time_point killed{};
  std::thread killer([&] {
    // Once the server is inside the call.
    nv::test::WaitUntil([&] { return std::filesystem::exists(comx::NapMarker(pid)); });
    killed = Clock::now();
    kill(pid, SIGKILL);
  });
  auto start = Clock::now();
  const HRESULT napped = peer->Nap(30000);
  const long long elapsed = MsSince(start);
  EXPECT_EQ(napped, RPC_E_SERVER_DIED);
  killer.join();
  EXPECT_LT(elapsed, 5000);
  EXPECT_LT(MsSince(killed), 2000);
  EXPECT_EQ(peer->Add(1, 2, &sum), RPC_E_DISCONNECTED);
}

// ---- lanes -------------------------------------------------------------------------------

// Calls of every size over one connection: small ones, and arguments and
// results far larger than a lane's ring, which stream through it in pieces
// while calls from other threads go on. Each arrives whole and in order.
void MixedSizesArriveWhole(IComxTest* t) {
  constexpr size_t kLarge = 3 * 128 * 1024 + 777;  // several rings' worth
  std::vector<BYTE> bytes(kLarge);
  LONG expect = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<BYTE>(i * 7 % 251);
    expect += bytes[i];
  }
  std::u16string wide(kLarge / 2, u'x');
  for (size_t i = 0; i < wide.size(); i += 97) wide[i] = static_cast<char16_t>(u'a' + i % 26);
  std::atomic<bool> smallOk{true}, largeOk{true};
  std::thread small([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (LONG i = 0; i < 300 && smallOk; ++i) {
      LONG sum = 0;
      smallOk = SUCCEEDED(t->Add(i, 1, &sum)) && sum == i + 1;
    }
    CoUninitialize();
  });
  for (int round = 0; round < 4 && largeOk; ++round) {
    LONG sum = 0;
    largeOk = t->Sum(static_cast<LONG>(bytes.size()), bytes.data(), &sum) == S_OK && sum == expect;
    BSTR in = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    BSTR out = nullptr;
    largeOk = largeOk && t->Echo(in, &out) == S_OK && out && SysStringLen(out) == wide.size() &&
              std::equal(wide.begin(), wide.end(), out);
    SysFreeString(in);
    SysFreeString(out);
  }
  small.join();
  EXPECT_TRUE(smallOk);
  EXPECT_TRUE(largeOk);
}

// A fresh server process (and so a new connection to it).
CComPtr<IComxTest> FreshPeer() {
  CComPtr<IComxTest> old;
  if (SUCCEEDED(CoCreateInstance(CLSID_ComxPeer, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest,
                                 reinterpret_cast<void**>(&old)))) {
    LONG pid = 0, tid = 0, embedding = 0;
    if (SUCCEEDED(old->GetInfo(&pid, &tid, &embedding))) kill(pid, SIGKILL);
    LONG sum = 0;
    // Gone once the connection says so.
    comx::PumpUntil([&] { return FAILED(old->Add(1, 1, &sum)); }, 5000);
  }
  CComPtr<IComxTest> fresh;
  EXPECT_EQ(CoCreateInstance(CLSID_ComxPeer, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest,
                             reinterpret_cast<void**>(&fresh)),
            S_OK);
  return fresh;
}

// How this thread waits for the call that makes the server fire its events.
enum class FireWait {
  kCall,      // in the call itself
  kPeekOnly,  // sent without waiting; the thread only peeks at its queue, as
              // a modal loop does between its waits
};

// Events fired by the server come back over the same connection. When the
// thread only peeks, the peeking itself serves them and takes the reply to
// the call that made them in.
void EventsComeBackOverTheConnection(IComxTest* t, FireWait wait = FireWait::kCall) {
  CComObject<CSink>* s = nullptr;
  CComPtr<IComxSink> sink = NewSink(&s);
  LONG cookie = 0;
  ASSERT_EQ(t->Advise(sink, &cookie), S_OK);
  if (wait == FireWait::kCall) {
    EXPECT_EQ(t->Fire(3), S_OK);
  } else {
    nv::com::DeferredReply fired;
    ASSERT_EQ(nv::com::SendWithoutWaiting(fired, [&] { return t->Fire(3); }), S_OK);
    // The deadline only stops a loop that would otherwise never end.
    const auto guard = Clock::now() + std::chrono::seconds(20);
    MSG msg;
    while (!fired.Arrived() && Clock::now() < guard) PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_TRUE(fired.Arrived());
    EXPECT_EQ(fired.Collect(), S_OK);
  }
  EXPECT_EQ(s->Count(), 3u);
  EXPECT_EQ(t->Unadvise(cookie), S_OK);
}

TEST_F(ComxTest, LargeAndSmallCallsShareALane) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  EXPECT_TRUE(NvComProxyUsesLane(t));
  MixedSizesArriveWhole(t);
  EventsComeBackOverTheConnection(t);
  EventsComeBackOverTheConnection(t, FireWait::kPeekOnly);
}

// A reply left to a collector outside a single-threaded apartment comes
// without a doorbell (nothing in this process is woken for it), and TakeIn
// takes it in, with nobody else reading the connection; so does the failure
// the server answers for a call it could not run (the object was cut off).
// An event the server fires first is served before that reply completes.
TEST_F(ComxTest, RepliesLeftToAMultithreadedCollectorRingNoDoorbell) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  ASSERT_TRUE(NvComProxyUsesLane(t));
  CComPtr<IComxTest> cut;
  ASSERT_EQ(t->Spawn(&cut), S_OK);
  ASSERT_EQ(cut->Cut(), S_OK);
  std::promise<nv::com::DeferredReply*> made;
  std::promise<void> finished;
  std::thread collector([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
      nv::com::DeferredReply reply;
      made.set_value(&reply);
      finished.get_future().wait();
    }
    CoUninitialize();
  });
  // Also when a check below gives up on the test.
  struct Finish {
    std::promise<void>& finished;
    std::thread& collector;
    ~Finish() {
      finished.set_value();
      collector.join();
    }
  } finish{finished, collector};
  nv::com::DeferredReply* reply = made.get_future().get();
  // This thread holds the connection but serves nothing meanwhile: the reply
  // is in only once TakeIn took it (RPC_E_TIMEOUT: it never came).
  auto quietNap = [&](IComxTest* target) {
    if (nv::com::SendWithoutWaiting(*reply, [&] { return target->Nap(0); }) != S_OK) return E_UNEXPECTED;
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!reply->TakeIn() && Clock::now() < until) std::this_thread::yield();
    return reply->Arrived() ? reply->Collect() : RPC_E_TIMEOUT;
  };
  // The server writes to the connection one message at a time, each one's
  // doorbell (if it rang one) counted before the next goes. A doorbell of
  // the replies that made the objects may still be on its way when they are
  // in; once a later reply is in, it has been counted.
  ASSERT_EQ(quietNap(t), S_OK);
  const ULONG rung = NvComProxyDoorbells(t);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(quietNap(t), S_OK) << "call " << i;
  EXPECT_EQ(quietNap(cut), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(NvComProxyDoorbells(t), rung);

  CComObject<CSink>* s = nullptr;
  CComPtr<IComxSink> sink = NewSink(&s);
  LONG cookie = 0;
  ASSERT_EQ(t->Advise(sink, &cookie), S_OK);
  ASSERT_EQ(nv::com::SendWithoutWaiting(*reply, [&] { return t->Fire(2); }), S_OK);
  size_t eventsFirst = 0;
  EXPECT_TRUE(comx::PumpUntil(
      [&] {
        if (!reply->TakeIn()) return false;
        eventsFirst = s->Count();
        return true;
      },
      10000));
  EXPECT_EQ(eventsFirst, 2u);
  EXPECT_EQ(reply->Collect(), S_OK);
  EXPECT_EQ(t->Unadvise(cookie), S_OK);
}

// A doorbell is owed by the time it can wake anybody: the thread it wakes
// takes it in with the reply it announces, also when the server stops right
// after ringing until its reply was read, and leaves none on the socket to
// wake its next wait for nothing. (A stray one is left only where the thread
// looked at the lane just as the reply came, before its doorbell went.)
TEST_F(ComxTest, ADoorbellIsTakenInWithWhatItAnnounces) {
  // A thread that looks at its lanes while it spins gets no doorbells.
  NvComLookAtLanes(FALSE);
  struct LookAgain {
    ~LookAgain() { NvComLookAtLanes(TRUE); }
  } lookAgain;
  CComPtr<IComxTest> other = Create<IComxTest>(CLSID_ComxServer);
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxStall);
  ASSERT_TRUE(other && t);
  ASSERT_TRUE(NvComProxyUsesLane(t));
  LONG sum = 0;
  // This thread holds both connections now, and so sleeps on their sockets,
  // where the server's doorbells wake it.
  ASSERT_EQ(other->Add(1, 1, &sum), S_OK);
  ASSERT_EQ(t->Add(1, 1, &sum), S_OK);
  const ULONG rungBefore = NvComProxyDoorbells(t);
  constexpr ULONG kCalls = 40;
  ULONG leftBehind = 0;
  for (ULONG i = 0; i < kCalls; ++i) {
    ASSERT_EQ(t->Add(static_cast<LONG>(i), 1, &sum), S_OK);
    if (NvComProxyDoorbellsWaiting(t) > 0) ++leftBehind;
  }
  // The server writes one message at a time: the doorbells of the replies
  // before this one are counted by now. (Nearly all rang; a connection the
  // reader thread took back meanwhile may have been read from its lane.)
  ASSERT_EQ(t->Add(1, 1, &sum), S_OK);
  EXPECT_GE(NvComProxyDoorbells(t) - rungBefore, kCalls / 2) << "the replies came without doorbells";
  EXPECT_LE(leftBehind, kCalls / 8);
}

// A connection that gets no lane works on its socket alone, as before.
TEST_F(ComxTest, AConnectionWithoutALaneUsesItsSocket) {
  NvComUseLanes(FALSE);
  CComPtr<IComxTest> t = FreshPeer();
  NvComUseLanes(TRUE);
  ASSERT_TRUE(t);
  EXPECT_FALSE(NvComProxyUsesLane(t));
  MixedSizesArriveWhole(t);
  EventsComeBackOverTheConnection(t);
  EventsComeBackOverTheConnection(t, FireWait::kPeekOnly);
}

// Two callers of the multithreaded apartment on one connection: the first
// leads and sleeps on the lane while the server calls back into this
// process; the second caller's call is served meanwhile, and its reply,
// read by the lead, is handed over before the lead's own comes.
TEST_F(ComxTest, ALeadSleepingOnTheLaneHandsOverAnotherCallersReply) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  ASSERT_TRUE(NvComProxyUsesLane(t));
  std::atomic<bool> inEvent{false}, otherDone{false}, doneBeforeLead{false};
  HRESULT fired = E_FAIL, added = E_FAIL;
  LONG sum = 0;
  std::thread lead([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
      CComObject<CHookSink>* s = nullptr;
      CComObject<CHookSink>::CreateInstance(&s);
      CComPtr<IComxSink> sink(s);
      // Runs on a worker of this process while the lead waits for Fire.
      s->hook = [&] {
        inEvent = true;
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (!otherDone && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      };
      LONG cookie = 0;
      if (SUCCEEDED(t->Advise(sink, &cookie))) {
        fired = t->Fire(1);
        doneBeforeLead = otherDone.load();
        t->Unadvise(cookie);
      }
    }
    CoUninitialize();
  });
  std::thread other([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    while (!inEvent) std::this_thread::yield();
    // The server serves it while it waits for the event's return.
    added = t->Add(2, 3, &sum);
    otherDone = true;
    CoUninitialize();
  });
  lead.join();
  other.join();
  EXPECT_EQ(fired, S_OK);
  EXPECT_EQ(added, S_OK);
  EXPECT_EQ(sum, 5);
  EXPECT_TRUE(doneBeforeLead);
}

// A call sent without waiting never blocks: with the server stopped (it
// reads nothing), calls go until the lane is full, and the next one is
// refused whole. All that went are answered once the server goes on.
TEST_F(ComxTest, CallsSentWithoutWaitingStopWhenTheLaneIsFull) {
  CComPtr<IComxTest> t = FreshPeer();
  ASSERT_TRUE(t);
  ASSERT_TRUE(NvComProxyUsesLane(t));
  LONG pid = 0, tid = 0, embedding = 0;
  ASSERT_EQ(t->GetInfo(&pid, &tid, &embedding), S_OK);
  size_t sent = 0;
  HRESULT refused = S_OK;
  long long took = 0;
  std::vector<HRESULT> collected;
  std::thread caller([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
      constexpr size_t kMost = 20000;
      std::vector<std::unique_ptr<nv::com::DeferredReply>> replies;
      ASSERT_EQ(kill(pid, SIGSTOP), 0);
      const auto start = Clock::now();
      while (sent < kMost) {
        replies.push_back(std::make_unique<nv::com::DeferredReply>());
        refused = nv::com::SendWithoutWaiting(*replies.back(), [&] { return t->Nap(0); });
        if (refused != S_OK) break;
        ++sent;
      }
      took = MsSince(start);
      kill(pid, SIGCONT);
      EXPECT_FALSE(replies.back()->Outstanding());
      for (size_t i = 0; i < sent; ++i) collected.push_back(replies[i]->Collect());
    }
    CoUninitialize();
  });
  caller.join();
  EXPECT_EQ(refused, E_PENDING);
  EXPECT_GT(sent, 100u);
  EXPECT_LT(took, 5000);
  ASSERT_EQ(collected.size(), sent);
  EXPECT_TRUE(std::all_of(collected.begin(), collected.end(), [](HRESULT hr) { return hr == S_OK; }));
  LONG sum = 0;
  EXPECT_EQ(t->Add(2, 2, &sum), S_OK);
  EXPECT_EQ(sum, 4);
}

// A thread that keeps a timer (its serving wait watches the timer, so it
// sleeps on the socket) and threads of the multithreaded apartment that
// sleep on the lane, all calling over one connection while the server calls
// back into the single-threaded thread.
TEST_F(ComxTest, SocketAndLaneSleepersShareAConnection) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxServer);
  ASSERT_TRUE(t);
  ASSERT_TRUE(NvComProxyUsesLane(t));
  CComObject<CSink>* s = nullptr;
  CComPtr<IComxSink> sink = NewSink(&s);
  LONG cookie = 0;
  ASSERT_EQ(t->Advise(sink, &cookie), S_OK);
  const UINT_PTR timer = SetTimer(nullptr, 0, 5, nullptr);
  ASSERT_NE(timer, 0u);
  std::atomic<bool> mtaOk{true};
  std::vector<std::thread> mta;
  for (int k = 0; k < 2; ++k)
    mta.emplace_back([&, k] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      for (LONG i = 0; i < 200 && mtaOk; ++i) {
        LONG sum = 0;
        mtaOk = SUCCEEDED(t->Add(i, k, &sum)) && sum == i + k;
        if (i % 50 == 0) mtaOk = mtaOk && SUCCEEDED(t->Nap(5));
      }
      CoUninitialize();
    });
  bool staOk = true;
  for (LONG i = 0; i < 100 && staOk; ++i) {
    LONG sum = 0;
    staOk = SUCCEEDED(t->Add(i, 2, &sum)) && sum == i + 2;
    if (i % 10 == 0) staOk = staOk && t->Fire(1) == S_OK;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  for (auto& th : mta) th.join();
  KillTimer(nullptr, timer);
  EXPECT_TRUE(staOk);
  EXPECT_TRUE(mtaOk);
  EXPECT_EQ(s->Count(), 10u);
  EXPECT_EQ(t->Unadvise(cookie), S_OK);
}

// A server can end just as a client is given its class object: the
// client's request for an object then meets a server that answers it is
// stopping, or is cut off as the server goes. Such a server may take its
// time to go (a loaded machine, a sanitizer's work at exit): the test's
// lingers 500 ms, still handing out its class object, answering each
// request that it is stopping. The activation waits for that server to go
// and starts another, however many times it would have met it meanwhile.
TEST_F(ComxTest, AnActivationThatMeetsItsServerOnTheWayOutStartsAnother) {
  CComPtr<IComxTest> t = Create<IComxTest>(CLSID_ComxEnding);
  ASSERT_TRUE(t);
  EXPECT_TRUE(std::filesystem::exists(EndingMarker())) << "no server stopped on the way";
  LONG sum = 0;
  EXPECT_EQ(t->Add(2, 3, &sum), S_OK);
  EXPECT_EQ(sum, 5);
}

// Servers that all end as they are used: the activation does not wait for
// ever. Once its start time-out has passed it reports the last server's
// answer, or that the one it started last did not come up in time.
TEST_F(ComxTest, AnActivationWhoseServersAllEndGivesUpAtItsStartTimeout) {
  setenv("NORVALE_COM_START_TIMEOUT", "1500", 1);
  void* p = nullptr;
  auto start = Clock::now();
  HRESULT hr = CoCreateInstance(CLSID_ComxDying, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest, &p);
  const long long took = MsSince(start);
  unsetenv("NORVALE_COM_START_TIMEOUT");
  EXPECT_TRUE(hr == CO_E_SERVER_STOPPING || hr == CO_E_SERVER_EXEC_FAILURE) << std::hex << hr;
  EXPECT_EQ(p, nullptr);
  EXPECT_GE(took, 1500) << "gave up before its time";
  EXPECT_LT(took, 10000);
}

// Real time: a server withdraws its class about 5000 ms after its last
// client went, then ends. The time is taken at the withdrawal: what the
// process does after it (a sanitizer's work at exit on a loaded machine)
// is not the server's idle time.
TEST_F(ComxTest, ServerEndsFiveSecondsAfterItsLastClientIsKilled) {
  Child client({"hold", "lonely"});
  std::string ready = client.ReadLine();
  ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
  pid_t server = static_cast<pid_t>(std::stol(ready.substr(6)));
  ASSERT_TRUE(ProcessRunning(server));
  const std::string classSocket =
      std::string(getenv("NORVALE_SESSION")) + "/com/" + nv::com::GuidToString(CLSID_ComxLonely);
  ASSERT_EQ(access(classSocket.c_str(), F_OK), 0) << classSocket;
  auto killed = Clock::now();
  client.Kill();
  ASSERT_TRUE(nv::test::WaitUntil([&] { return access(classSocket.c_str(), F_OK) != 0; }, 30000))
      << "the server kept its class";
  const long long withdrawn = MsSince(killed);
  EXPECT_TRUE(nv::test::WaitUntil([&] { return !ProcessRunning(server); })) << "the server stayed";
  EXPECT_GE(withdrawn, 4500);
  EXPECT_LE(withdrawn, 9000);
}

}  // namespace
