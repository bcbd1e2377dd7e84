// Windows across processes: finding another process's windows, messages that
// cross as integers with WM_COPYDATA's block copied, refused messages, and a
// receiver that dies while a send waits for it. The other process is
// nv_user_xproc_helper.
#include <gtest/gtest.h>
#include <unistd.h>

#include <win32.h>
#include <win/displaytest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../ipc/tests/ipc_test_support.h"
#include "dialog_test_support.h"

namespace {

using nv::test::IpcHelper;

HWND ParseHwnd(const std::string& s) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoul(s, nullptr, 16)));
}

// The window of the "sink" helper, from the line it starts with (null, with
// a failure, when the line is not that).
HWND SinkWindow(IpcHelper& sink) {
  std::string line = sink.Line();
  EXPECT_EQ(line.rfind("sink ", 0), 0u) << line;
  return line.rfind("sink ", 0) == 0 ? ParseHwnd(line.substr(5)) : nullptr;
}

// ------------------------------------------------------------------ a debug window served by a thread of this process

struct Record {
  ULONG_PTR tag;
  WPARAM from;
  std::vector<BYTE> bytes;
  bool sent = false;  // InSendMessage inside the procedure
};

struct Intake {
  std::mutex m;
  std::string registered;
  WPARAM registeredBy = 0;
  std::vector<Record> records;
};
Intake g_intake;

LRESULT CALLBACK DebugProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 1) {
    char name[256] = "";
    GlobalGetAtomName(static_cast<ATOM>(lp), name, sizeof name);
    std::lock_guard<std::mutex> lock(g_intake.m);
    g_intake.registered = name;
    g_intake.registeredBy = wp;
    return 1;
  }
  if (msg == WM_COPYDATA) {
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lp);
    Record r{cds->dwData, wp, {}, InSendMessage() != FALSE};
    // Exactly cbData bytes; reading one more would trip the sanitizer.
    if (cds->cbData) r.bytes.assign(static_cast<BYTE*>(cds->lpData), static_cast<BYTE*>(cds->lpData) + cds->cbData);
    std::lock_guard<std::mutex> lock(g_intake.m);
    g_intake.records.push_back(r);
    return static_cast<LRESULT>(100 + (cds->dwData & 0xFF));
  }
  return DefWindowProc(h, msg, wp, lp);
}

class DebugWindowThread {
 public:
  DebugWindowThread() {
    std::promise<HWND> made;
    auto f = made.get_future();
    thread_ = std::thread([this, &made] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DebugProc;
      wc.lpszClassName = "PellionDebugWindow";
      RegisterClass(&wc);
      tid_ = GetCurrentThreadId();
      made.set_value(CreateWindowEx(0, "PellionDebugWindow", "Debug Output", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                    nullptr, nullptr, nullptr, nullptr));
      MSG m;
      while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
      DestroyWindow(hwnd_);
    });
    hwnd_ = f.get();
  }
  ~DebugWindowThread() {
    PostThreadMessage(tid_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  DWORD tid() const { return tid_; }

 private:
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD tid_ = 0;
};

TEST(CrossProcessWindows, AnotherProcessFindsTheDebugWindowRegistersAndSendsRecords) {
  nv::test::UseHeadless();
  DebugWindowThread debug;
  ASSERT_TRUE(debug.hwnd());

  IpcHelper client("client", "NvXprocClient");
  std::string me = client.Line();
  ASSERT_EQ(me.rfind("me ", 0), 0u) << me;
  HWND theirs = ParseHwnd(me.substr(3));
  EXPECT_EQ(client.Line(), "found PellionDebugWindow " + std::to_string(getpid()) + " " + std::to_string(debug.tid()));
  EXPECT_EQ(client.Line(), "register 1");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(client.Line(), "record " + std::to_string(i) + " " + std::to_string(100 + i));
  {
    std::lock_guard<std::mutex> lock(g_intake.m);
    EXPECT_EQ(g_intake.registered, "NvXprocClient");
    EXPECT_EQ(g_intake.registeredBy, reinterpret_cast<WPARAM>(theirs));
    const size_t sizes[] = {506, 506, 1, 0};
    ASSERT_EQ(g_intake.records.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      const Record& r = g_intake.records[i];
      EXPECT_EQ(r.tag, 0x4C470000u + i);
      EXPECT_EQ(r.from, reinterpret_cast<WPARAM>(theirs));
      EXPECT_TRUE(r.sent) << "record " << i;  // another process's send is a sent message here too
      ASSERT_EQ(r.bytes.size(), sizes[i]) << "record " << i;
      for (size_t j = 0; j < r.bytes.size(); ++j) ASSERT_EQ(r.bytes[j], static_cast<BYTE>(i * 7 + j)) << i << "/" << j;
    }
  }

  // This side sees the client's window as a window of another process, found
  // after its own and kept current when its title changes; EnumWindows stays
  // in this process.
  EXPECT_TRUE(IsWindow(theirs));
  char cls[64] = "";
  EXPECT_EQ(GetClassName(theirs, cls, sizeof cls), 13);
  EXPECT_STREQ(cls, "NvXprocClient");
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(theirs, &pid), 0u);
  EXPECT_NE(pid, static_cast<DWORD>(getpid()));
  EXPECT_EQ(FindWindow("nvxprocclient", "CLIENT ONE"), theirs);
  EXPECT_EQ(FindWindowEx(nullptr, nullptr, nullptr, "client one"), theirs);
  EXPECT_EQ(FindWindow("PellionDebugWindow", nullptr), debug.hwnd());  // this process first
  struct Probe {
    HWND h;
    bool seen;
  } probe{theirs, false};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* p = reinterpret_cast<Probe*>(lp);
        if (h == p->h) p->seen = true;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&probe));
  EXPECT_FALSE(probe.seen);

  ASSERT_TRUE(PostMessage(theirs, WM_USER + 10, 0, 0));
  EXPECT_EQ(client.Line(), "retitled");
  EXPECT_EQ(FindWindow(nullptr, "client two"), theirs);
  EXPECT_EQ(FindWindow(nullptr, "client one"), nullptr);

  // A process that is gone leaves nothing to find.
  client.Kill();
  EXPECT_FALSE(IsWindow(theirs));
  EXPECT_EQ(FindWindow("NvXprocClient", nullptr), nullptr);
  EXPECT_EQ(GetClassName(theirs, cls, sizeof cls), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// ------------------------------------------------------------------ this process sends to a window of another

TEST(CrossProcessWindows, WindowsOfTwoThreadsAnswerOverOneConnectionAlsoAfterOneThreadEnded) {
  // The receiving side reads a connection on the thread of the window its
  // requests reach; requests for a window of the other thread, and those that
  // come after the reading thread ended, must still find their window.
  nv::test::UseHeadless();
  IpcHelper sinks("sinks", "-");
  std::string line = sinks.Line();
  ASSERT_EQ(line.rfind("sinks ", 0), 0u) << line;
  size_t space = line.find(' ', 6);
  ASSERT_NE(space, std::string::npos) << line;
  HWND one = ParseHwnd(line.substr(6, space - 6));
  HWND two = ParseHwnd(line.substr(space + 1));
  ASSERT_NE(GetWindowThreadProcessId(one, nullptr), GetWindowThreadProcessId(two, nullptr));

  auto copyData = [](HWND h, DWORD size) {
    std::vector<BYTE> block(size, 3);
    COPYDATASTRUCT cds{1, size, block.data()};
    return SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  };
  auto want = [](DWORD size) { return static_cast<LRESULT>((size << 16) | ((size * 3) & 0xFFFF)); };
  DWORD size = 1;
  for (HWND h : {one, two, two, one, one, two}) {
    EXPECT_EQ(copyData(h, size), want(size)) << (h == one ? "one " : "two ") << size;
    size += 37;
  }

  // The thread of the window that read last ends with its window.
  ASSERT_TRUE(PostMessage(two, WM_USER + 11, 0, 0));
  EXPECT_EQ(sinks.Line(), "two ended");
  SetLastError(0);
  EXPECT_EQ(copyData(two, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(copyData(one, 506), want(506));
  EXPECT_EQ(copyData(one, 0), want(0));
}

LRESULT CALLBACK BackProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 5) return 41;
  return DefWindowProc(h, msg, wp, lp);
}

TEST(CrossProcessWindows, SendsCrossAsIntegersAndARefusedOrDeadReceiverFailsAtOnce) {
  nv::test::UseHeadless();
  IpcHelper sink("sink", "-");
  HWND h = SinkWindow(sink);
  ASSERT_TRUE(h);
  ASSERT_EQ(FindWindow("NvXprocSink", "sink"), h);

  // The receiver sees exactly cbData bytes and its answer comes back.
  for (DWORD size : {506u, 0u, 1u, 4096u}) {
    std::vector<BYTE> block(size);
    unsigned sum = 0;
    for (DWORD i = 0; i < size; ++i) sum += block[i] = static_cast<BYTE>(i * 13 + size);
    COPYDATASTRUCT cds{7, size, size ? block.data() : nullptr};
    LRESULT want = static_cast<LRESULT>((size << 16) | (sum & 0xFFFF));
    EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), want) << size;
    DWORD_PTR r = 0;
    EXPECT_TRUE(SendMessageTimeout(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                                   5000, &r));
    EXPECT_EQ(static_cast<LRESULT>(r), want) << size;
  }

  // Messages below WM_USER may carry pointers: only WM_NULL, WM_CLOSE and a
  // sent WM_COPYDATA cross.
  char text[16] = "x";
  struct Refused {
    const char* what;
    std::function<LRESULT()> call;
  } refused[] = {
      {"send WM_SETTEXT", [&] { return SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }},
      {"timeout WM_GETTEXT",
       [&] {
         DWORD_PTR r;
         return SendMessageTimeout(h, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), 0, 1000, &r);
       }},
      {"post WM_COPYDATA", [&] { return static_cast<LRESULT>(PostMessage(h, WM_COPYDATA, 0, 0)); }},
      {"post WM_SETTEXT", [&] { return static_cast<LRESULT>(PostMessage(h, WM_SETTEXT, 0, 0)); }},
      {"notify WM_MOVE", [&] { return static_cast<LRESULT>(SendNotifyMessage(h, WM_MOVE, 0, 0)); }},
  };
  for (auto& c : refused) {
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.what;
  }
  EXPECT_STREQ(text, "x");
  DWORD_PTR r = 99;
  EXPECT_TRUE(SendMessageTimeout(h, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &r));
  EXPECT_EQ(r, 0u);

  // The receiver sends back to this thread while this thread's send waits:
  // the wait serves it.
  WNDCLASS wc{};
  wc.lpfnWndProc = BackProc;
  wc.lpszClassName = "NvXprocBack";
  RegisterClass(&wc);
  HWND back = CreateWindowEx(0, "NvXprocBack", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessage(h, WM_USER + 4, reinterpret_cast<WPARAM>(back), 0), 42);
  DestroyWindow(back);

  // A send that timed out: its late answer is not taken for the next one's.
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, "NvXprocRelease");
  NvClockSetManual(TRUE);
  std::thread clock([] {
    NvClockWaitForTimedWaiters(1, 10000);
    NvClockAdvance(100);
  });
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(h, WM_USER + 6, 0, 0, SMTO_BLOCK, 100, &r), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  clock.join();
  NvClockSetManual(FALSE);
  SetEvent(release);
  COPYDATASTRUCT empty{7, 0, nullptr};
  EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 0);
  EXPECT_EQ(SendMessage(h, WM_USER + 6, 0, 0), 6);
  CloseHandle(release);

  // A receiver that dies ends a pending send at once, with an error.
  LRESULT result = -1;
  DWORD error = 0;
  std::thread sender([&] {
    result = SendMessage(h, WM_USER + 2, 0, 0);
    error = GetLastError();
  });
  EXPECT_EQ(sink.Line(), "blocking");
  sink.Kill();
  sender.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_FALSE(IsWindow(h));
  SetLastError(0);
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
  EXPECT_EQ(FindWindow("NvXprocSink", nullptr), nullptr);
}

INT_PTR CALLBACK EndAtOnceProc(HWND h, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return FALSE;
  EndDialog(h, 42);
  return TRUE;
}

// A server shows its dialog for its client's window: a top-level window of
// another process owns popups and modal dialogs of this one. It takes no part
// in this process's owner rules; a child window still needs a parent here.
TEST(CrossProcessWindows, ATopLevelWindowOfAnotherProcessOwnsPopupsAndModalDialogs) {
  nv::test::UseHeadless();
  IpcHelper sink("sink", "-");
  HWND theirs = SinkWindow(sink);
  ASSERT_TRUE(theirs);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "NvXprocOwned";
  RegisterClass(&wc);

  HWND popup = CreateWindowEx(0, "NvXprocOwned", "", WS_POPUP, 0, 0, 10, 10, theirs, nullptr, nullptr, nullptr);
  ASSERT_TRUE(popup);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), nullptr);
  DestroyWindow(popup);
  EXPECT_EQ(CreateWindowEx(0, "NvXprocOwned", "", WS_CHILD, 0, 0, 10, 10, theirs, nullptr, nullptr, nullptr), nullptr);

  DialogTemplateBuilder t(WS_POPUP | WS_CAPTION, 0, 0, 100, 50, "Owned");
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, t.Get(), theirs, EndAtOnceProc, 0), 42);
  HWND modeless = CreateDialogIndirectParam(nullptr, t.Get(), theirs, EndAtOnceProc, 0);
  EXPECT_TRUE(modeless);
  if (modeless) DestroyWindow(modeless);
  // A handle that names no window at all is still refused.
  HWND none = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFFF0));
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, t.Get(), none, EndAtOnceProc, 0), -1);
}

// Only top-level windows that are not message-only are listed, for as long as
// they live.
TEST(CrossProcessWindows, OnlyLiveTopLevelWindowsArePublished) {
  nv::test::UseHeadless();
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  for (const char* name : {"NvXprocTop", "NvXprocChild", "NvXprocMsgOnly", "NvXprocGone"}) {
    wc.lpszClassName = name;
    RegisterClass(&wc);
  }
  HWND top = CreateWindowEx(0, "NvXprocTop", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  CreateWindowEx(0, "NvXprocChild", "", WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
  CreateWindowEx(0, "NvXprocMsgOnly", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  HWND gone = CreateWindowEx(0, "NvXprocGone", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  struct Case {
    const char* cls;
    HWND want;
  } cases[] = {{"NvXprocTop", top}, {"NvXprocChild", nullptr}, {"NvXprocMsgOnly", nullptr}, {"NvXprocGone", nullptr}};
  for (const Case& c : cases) {
    IpcHelper find("find", c.cls);
    EXPECT_EQ(ParseHwnd(find.Line()), c.want) << c.cls;
  }
  DestroyWindow(top);
  IpcHelper find("find", "NvXprocTop");
  EXPECT_EQ(ParseHwnd(find.Line()), nullptr);
}

// A process that ends after its session directory was cleared away (a test
// sandbox, a benchmark's folder) takes its windows down and looks windows up
// on the way out: neither may bring the folder back.
TEST(CrossProcessWindows, WindowsThatGoAfterTheSessionWasRemovedLeaveNoFolderBehind) {
  nv::test::UseHeadless();
  nv::test::TempDir tmp("xproc-session");
  ASSERT_TRUE(tmp.Ok());
  const std::filesystem::path root = tmp.path();
  const std::string session = tmp / "session";
  const std::string before = getenv("NORVALE_SESSION") ? getenv("NORVALE_SESSION") : "";
  setenv("NORVALE_SESSION", session.c_str(), 1);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "NvXprocLate";
  RegisterClass(&wc);
  HWND top = CreateWindowEx(0, "NvXprocLate", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(std::filesystem::exists(session + "/windows"));
  tmp.Remove();
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFFFF01))));
  EXPECT_EQ(FindWindow("NvXprocNobody", nullptr), nullptr);
  EXPECT_FALSE(std::filesystem::exists(root));
  setenv("NORVALE_SESSION", before.c_str(), 1);
}

}  // namespace
