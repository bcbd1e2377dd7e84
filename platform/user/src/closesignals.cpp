// SIGTERM, SIGINT and SIGHUP as the close box: the handler writes a byte to a
// pipe that the registered thread's wait watches (a source of incoming
// work); serving it starts a thread timer, and the timer, dispatched by
// whatever loop the thread runs, ends modal windows and then sends the close
// box's command to the main window. Nothing but the pipe and two atomics is
// touched in the handler.
#include <win/closesignals.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <win/display.h>
#include <win/user.h>
#include <win/userwait.h>

#include "user_control.h"
#include "user_internal.h"

namespace nv::user {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

enum class Target { window, foremost, quit };

struct SignalClose {
  int pipe[2] = {-1, -1};            // the handler writes, the thread's wait reads
  std::atomic<int> arrived{0};       // a signal not yet served
  std::atomic<bool> closing{false};  // a close is under way: one more signal ends the process

  std::atomic<DWORD> thread{0};  // the registered thread

  std::mutex m;  // what follows
  int cookie = 0;
  Target target = Target::quit;
  HWND window = nullptr;
  UINT_PTR timer = 0;
  bool installed = false;
  struct sigaction previous[3] = {};
};

SignalClose& S() {
  static SignalClose* s = new SignalClose;
  return *s;
}

void OnSignal(int sig) {
  SignalClose& s = S();
  int saved = errno;
  if (s.closing.load()) {
    // The close began and is still held up: the signal takes its own course.
    signal(sig, SIG_DFL);
    raise(sig);
  } else {
    s.arrived.store(sig);
    const char byte = 1;
    (void)!write(s.pipe[1], &byte, 1);
  }
  errno = saved;
}

// Only the registered thread takes the signal in.
bool Pending(void*) { return S().arrived.load() != 0 && S().thread.load() == GetCurrentThreadId(); }
int PollFd(void*) { return S().pipe[0]; }

// The foremost visible, enabled top-level window of the calling thread.
HWND Foremost() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM lp) -> BOOL {
        if (!IsWindowVisible(h) || !IsWindowEnabled(h) || (GetWindowLong(h, GWL_STYLE) & WS_CHILD)) return TRUE;
        *reinterpret_cast<HWND*>(lp) = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void CALLBACK CloseStep(HWND, UINT, UINT_PTR id, DWORD);

void StartClose() {
  SignalClose& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  if (s.timer || s.thread != GetCurrentThreadId()) return;
  s.closing = true;
  if (const NvUserHooks* hooks = NvUserHooksSlot.load(std::memory_order_acquire)) hooks->signalCloseBegun();
  // From the thread's loop, not from inside whatever wait served the pipe.
  s.timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &CloseStep);
}

void Serve(void*) {
  SignalClose& s = S();
  if (s.thread.load() != GetCurrentThreadId()) return;
  char buf[64];
  while (read(s.pipe[0], buf, sizeof buf) > 0) {
  }
  if (s.arrived.exchange(0) != 0) StartClose();
}

void CALLBACK CloseStep(HWND, UINT, UINT_PTR id, DWORD) {
  SignalClose& s = S();
  Target target;
  HWND window;
  {
    std::lock_guard<std::mutex> lock(s.m);
    target = s.target;
    window = s.window;
  }
  auto done = [&] {
    KillTimer(nullptr, id);
    std::lock_guard<std::mutex> lock(s.m);
    if (s.timer == id) s.timer = 0;
  };
  if (target == Target::foremost) window = Foremost();
  if (target == Target::quit || (target == Target::foremost && !window)) {
    done();
    PostQuitMessage(0);
    return;
  }
  if (!IsWindow(window)) {
    done();
    return;
  }
  if (!IsWindowEnabled(window)) {
    // A modal window is up (a dialog, a message box): it ends as its Cancel
    // button would, and the close waits for the loops to unwind. One that
    // has no Cancel waits for its answer.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM main) -> BOOL {
          if (h != reinterpret_cast<HWND>(main) && IsWindowVisible(h) && IsWindowEnabled(h) &&
              !(GetWindowLong(h, GWL_STYLE) & WS_CHILD))
            PostMessage(h, WM_CLOSE, 0, 0);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(window));
    return;
  }
  done();
  const bool noOneToAsk = std::strcmp(nv::display::Current().Name(), "headless") == 0;
  if (noOneToAsk) SetNoOneToAsk(true);
  SendMessage(window, WM_CANCELMODE, 0, 0);
  SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  if (IsWindow(window)) {
    // The program stays open (a question was answered with Cancel): the
    // next signal asks again.
    if (noOneToAsk) SetNoOneToAsk(false);
    s.closing = false;
  }
}

BOOL Register(Target target, HWND window) {
  SignalClose& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  if (s.pipe[0] < 0) {
    if (pipe2(s.pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      s.pipe[0] = s.pipe[1] = -1;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
  }
  const DWORD self = GetCurrentThreadId();
  // A source registered by another thread stays there, idle: only the
  // registered thread takes a signal in.
  if (s.cookie && s.thread.load() == self) RemoveIncomingWork(s.cookie);
  s.cookie = 0;
  s.thread = self;
  s.target = target;
  s.window = window;
  s.closing = false;
  s.cookie = AddIncomingWork({&Pending, &Serve, &PollFd, nullptr});
  if (!s.installed) {
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &s.previous[i]);
    s.installed = true;
  }
  return TRUE;
}

}  // namespace

}  // namespace nv::user

using namespace nv::user;

extern "C" {

BOOL WINAPI NvCloseOnSignals(HWND hWndMain) {
  return Register(hWndMain ? Target::window : Target::foremost, hWndMain);
}

BOOL WINAPI NvQuitOnSignals(void) { return Register(Target::quit, nullptr); }

void WINAPI NvStopCloseOnSignals(void) {
  SignalClose& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  if (s.thread.load() != GetCurrentThreadId()) return;
  if (s.installed) {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &s.previous[i], nullptr);
    s.installed = false;
  }
  if (s.cookie) nv::RemoveIncomingWork(s.cookie);
  if (s.timer) KillTimer(nullptr, s.timer);
  s.cookie = 0;
  s.timer = 0;
  s.thread = 0;
  s.window = nullptr;
  s.arrived = 0;
  SetNoOneToAsk(false);
}

}  // extern "C"
