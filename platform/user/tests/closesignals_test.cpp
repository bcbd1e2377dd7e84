// SIGTERM, SIGINT and SIGHUP close a program as its close box does: the main
// window gets the close box's command on its own thread's loop, a modal
// window open then ends first as its Cancel would, questions nobody can
// answer (the headless display) are answered "don't save", a close the
// program refuses leaves the signals armed, and a further signal while the
// close is held up ends the process. The last runs in a child process (this
// program again, with --child).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <win/childprocess.h>
#include <win/closesignals.h>
#include <win/dialogscript.h>
#include <win/displaytest.h>
#include <win/testsandbox.h>
#include <win/user.h>
#include <win/usertest.h>

namespace {

// What the main window saw, in order.
std::vector<std::string> g_seen;
// The answer its close expects: IDYES and IDNO close, IDCANCEL keeps it.
bool g_askOnClose = false;
bool g_refuseClose = false;

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_CLOSE) g_seen.push_back("close box");
      break;
    case WM_CLOSE:
      if (g_askOnClose) {
        int r = MessageBox(hwnd, "Save changes to the log?", "Logger", MB_YESNOCANCEL | MB_ICONQUESTION);
        g_seen.push_back(r == IDNO ? "answered no" : r == IDYES ? "answered yes" : "answered cancel");
        if (r == IDCANCEL) return 0;
      }
      if (g_refuseClose) {
        g_seen.push_back("stays open");
        return 0;
      }
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      g_seen.push_back("destroyed");
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

HWND MakeMain() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "SignalCloseMain";
    RegisterClass(&wc);
    registered = true;
  }
  HWND h = CreateWindow("SignalCloseMain", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                        nullptr, nullptr, nullptr);
  g_seen.clear();
  return h;
}

// The thread's loop until WM_QUIT; false when it runs for more than 30 s of
// real time (a close that never came).
bool RunLoop() {
  UINT_PTR guard = SetTimer(nullptr, 0, 30000, nullptr);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.wParam == guard && !msg.hwnd) {
      KillTimer(nullptr, guard);
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  KillTimer(nullptr, guard);
  return true;
}

class SignalClose : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(nv::test::UseHeadless()); }
  void TearDown() override {
    NvStopCloseOnSignals();
    g_askOnClose = g_refuseClose = false;
  }
};

TEST_F(SignalClose, EachSignalClosesTheMainWindowAsItsCloseBox) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    HWND main = MakeMain();
    ASSERT_TRUE(NvCloseOnSignals(main));
    DWORD begun = NvSignalClosesBegun();
    ASSERT_EQ(raise(sig), 0);  // the process lives on: the handler only notes it
    ASSERT_TRUE(RunLoop());
    EXPECT_EQ(g_seen, (std::vector<std::string>{"close box", "destroyed"}));
    EXPECT_EQ(NvSignalClosesBegun(), begun + 1);
    NvStopCloseOnSignals();
  }
}

// A dialog open when the signal comes ends as its Cancel button would; the
// main window closes once its loop has unwound.
TEST_F(SignalClose, AnOpenDialogEndsFirst) {
  HWND main = MakeMain();
  ASSERT_TRUE(NvCloseOnSignals(main));
  int answer = 0;
  nv::test::DialogScript raiseWhileOpen([&](HWND) { raise(SIGTERM); });
  PostMessage(main, WM_APP, 0, 0);
  MSG msg;
  // The dialog runs from the loop, as a command would run it.
  bool ended = false;
  UINT_PTR guard = SetTimer(nullptr, 0, 30000, nullptr);
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.wParam == guard && !msg.hwnd) break;
    if (msg.hwnd == main && msg.message == WM_APP) {
      answer = MessageBox(main, "Apply the settings?", "Settings", MB_OKCANCEL);
      g_seen.push_back("dialog ended");
      continue;
    }
    DispatchMessage(&msg);
    ended = !IsWindow(main);
  }
  KillTimer(nullptr, guard);
  EXPECT_TRUE(ended);
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"dialog ended", "close box", "destroyed"}));
}

// Nobody sees the headless display: the close's question is answered as
// "don't save", and the program ends.
TEST_F(SignalClose, OnTheHeadlessDisplayQuestionsAnswerDontSave) {
  g_askOnClose = true;
  HWND main = MakeMain();
  ASSERT_TRUE(NvCloseOnSignals(main));
  raise(SIGTERM);
  ASSERT_TRUE(RunLoop());
  EXPECT_EQ(g_seen, (std::vector<std::string>{"close box", "answered no", "destroyed"}));
}

// A program that stays open keeps the signals: the next one closes again,
// rather than ending the process.
TEST_F(SignalClose, ARefusedCloseLeavesTheSignalsArmed) {
  g_refuseClose = true;
  HWND main = MakeMain();
  ASSERT_TRUE(NvCloseOnSignals(main));
  DWORD begun = NvSignalClosesBegun();
  raise(SIGTERM);
  MSG msg;
  while (NvSignalClosesBegun() == begun || g_seen.empty() || g_seen.back() != "stays open") {
    ASSERT_GT(GetMessage(&msg, nullptr, 0, 0), 0);
    DispatchMessage(&msg);
  }
  g_refuseClose = false;
  raise(SIGTERM);
  ASSERT_TRUE(RunLoop());
  EXPECT_EQ(g_seen, (std::vector<std::string>{"close box", "stays open", "close box", "destroyed"}));
  EXPECT_EQ(NvSignalClosesBegun(), begun + 2);
}

// A signal to a loop without a main window ends the loop.
TEST_F(SignalClose, AServerLoopEnds) {
  ASSERT_TRUE(NvQuitOnSignals());
  raise(SIGHUP);
  EXPECT_TRUE(RunLoop());
}

// In a child process: the close hangs in the main window's handler; a second
// signal ends the process by its default action.
TEST(SignalCloseChild, ASecondSignalEndsAStuckClose) {
  nv::test::ChildProcess child("/proc/self/exe", {"--child", "stuck"}, {"NORVALE_DISPLAY=headless"});
  ASSERT_EQ(child.Line(), "ready");
  kill(child.Pid(), SIGTERM);
  ASSERT_EQ(child.Line(), "closing");
  kill(child.Pid(), SIGTERM);
  EXPECT_EQ(child.Wait(), -1);
  EXPECT_EQ(child.Signal(), SIGTERM);
}

LRESULT CALLBACK StuckProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    std::puts("closing");
    std::fflush(stdout);
    for (;;) pause();  // held up for good; only the signal's own end is left
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

int Child(const char* scenario) {
  if (std::strcmp(scenario, "stuck") != 0) return 2;
  WNDCLASS wc{};
  wc.lpfnWndProc = StuckProc;
  wc.lpszClassName = "SignalCloseStuck";
  RegisterClass(&wc);
  HWND h = CreateWindow("SignalCloseStuck", "Stuck", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                        nullptr, nullptr, nullptr);
  if (!h || !NvCloseOnSignals(h)) return 1;
  std::puts("ready");
  std::fflush(stdout);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
