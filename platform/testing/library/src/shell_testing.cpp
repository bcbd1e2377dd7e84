// The shell module's test support (<win/shelltest.h>): the record of the
// programs the shell starts and the answerer of the common dialogs, which the
// module reaches through its hook slot, filled when this library loads; and
// the entry points that ask the module itself (the tray, application bars).
#include <win/shelltest.h>

#include <mutex>
#include <utility>

#include "shell_control.h"

namespace nv::test {

namespace {

const NvShellControl& C() { return NvShellHooksSlot.control; }

constexpr size_t kMaxLaunches = 256;

struct Launches {
  std::mutex m;
  bool record = false;
  std::vector<ShellLaunch> list;
};

Launches& L() {
  // Allocated once and never deleted, so a hook that runs while the process's static objects are
  // being destroyed still finds a live mutex and list.
  static auto* l = new Launches;
  return *l;
}

struct Answerer {
  std::mutex m;
  CommonDialogAnswerer fn;
};

Answerer& A() {
  static auto* a = new Answerer;
  return *a;
}

// (L().m)
void Remember(const std::vector<std::string>& argv, const std::string& dir) {
  Launches& l = L();
  // Drops the oldest entry once the list is full: with 256 launches held, the 257th pushes out the
  // first.
  if (l.list.size() >= kMaxLaunches) l.list.erase(l.list.begin());
  l.list.push_back({argv, dir});
}

// True tells the caller the launch was recorded here. The flag test and the append share one lock,
// which Remember relies on and doesn't take itself.
bool LaunchInstead(const std::vector<std::string>& argv, const std::string& dir) {
  Launches& l = L();
  std::lock_guard<std::mutex> lock(l.m);
  if (!l.record) return false;
  Remember(argv, dir);
  return true;
}

// Adds to the list whatever the record flag says, unlike LaunchInstead.
void Launched(const std::vector<std::string>& argv, const std::string& dir) {
  std::lock_guard<std::mutex> lock(L().m);
  Remember(argv, dir);
}

bool AnswersDialogs() {
  std::lock_guard<std::mutex> lock(A().m);
  return static_cast<bool>(A().fn);
}

bool AnswerDialog(const CommonDialogRequest& request, CommonDialogAnswer* answer) {
  CommonDialogAnswerer fn;
  {
    std::lock_guard<std::mutex> lock(A().m);
    // Copied so that the call below runs without the lock; an answerer that calls
    // SetCommonDialogAnswerer would otherwise deadlock on this mutex.
    fn = A().fn;
  }
  // The answerer may have been removed since AnswersDialogs was asked, so emptiness is tested
  // again here.
  return fn && fn(request, answer);
}

constexpr NvShellHooks kHooks{&LaunchInstead, &Launched, &AnswersDialogs, &AnswerDialog};
[[maybe_unused]] const bool g_installed = (NvShellHooksSlot.store(&kHooks, std::memory_order_release), true);

}  // namespace

std::vector<TrayIcon> TrayIcons() { return C().trayIcons(); }
bool FindTrayIcon(HWND hwnd, UINT id, TrayIcon* out) { return C().findTrayIcon(hwnd, id, out); }
bool ClickTrayIcon(HWND hwnd, UINT id, int button, bool doubleClick) {
  return C().clickTrayIcon(hwnd, id, button, doubleClick);
}
bool CloseTrayBalloon(HWND hwnd, UINT id, bool clicked) { return C().closeTrayBalloon(hwnd, id, clicked); }
void ResetTray() { C().resetTray(); }

// Changes the flag only; launches already listed stay until TakeShellLaunches.
void RecordShellLaunches(bool on) {
  std::lock_guard<std::mutex> lock(L().m);
  L().record = on;
}

std::vector<ShellLaunch> TakeShellLaunches() {
  std::lock_guard<std::mutex> lock(L().m);
  std::vector<ShellLaunch> out;
  // The swap empties the shared list, so the next call returns only later launches.
  out.swap(L().list);
  return out;
}

void NotifyAppBars(UINT code, LPARAM lParam) { C().notifyAppBars(code, lParam); }
void ResetAppBars() { C().resetAppBars(); }

// An empty answerer makes AnswersDialogs return false again.
void SetCommonDialogAnswerer(CommonDialogAnswerer answerer) {
  std::lock_guard<std::mutex> lock(A().m);
  A().fn = std::move(answerer);
}

}  // namespace nv::test
