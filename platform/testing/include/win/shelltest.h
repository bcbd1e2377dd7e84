// What tests see of the shell: the notification-area icons as the desktop
// holds them (and a way to click them), the programs and documents the shell
// was asked to start, the desktop's own notifications to application bars,
// and scripted answers for the common dialogs. Sounds are seen through the
// sound sink (NvSetSoundSink, <win/dialogtest.h>).
//
//   Shell_NotifyIcon(NIM_ADD, &nid);
//   nv::test::TrayIcon icon;
//   ASSERT_TRUE(nv::test::FindTrayIcon(hwnd, 1, &icon));
//   EXPECT_EQ(icon.tip, "3 Dravels Running");
//   nv::test::ClickTrayIcon(hwnd, 1, 1);      // right click: the callback messages are posted
//   nv::test::RunUntilIdle();
//
// In the test library nvplatform_testing, which only tests and test kits
// link; the shapes it hands out are in <win/shellprobe.h>.
#pragma once
#include <win/shellprobe.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace nv::test {

// ---------------------------------------------------------------- tray
// The icons of the process in the order they were added. Icons whose window
// was destroyed are dropped first (as the desktop does).
NVAPI std::vector<TrayIcon> TrayIcons();
NVAPI bool FindTrayIcon(HWND hwnd, UINT id, TrayIcon* out = nullptr);
// Clicks the icon as the desktop would: moves the cursor to its middle and
// posts the callback messages of a press and release of `button` (0 left,
// 1 right, 2 middle) - or, with doubleClick, of two clicks - in the form the
// icon's version asks for. FALSE when there is no such icon or it is hidden.
NVAPI bool ClickTrayIcon(HWND hwnd, UINT id, int button = 0, bool doubleClick = false);
// Ends the icon's balloon: the user clicked it (NIN_BALLOONUSERCLICK) or it
// timed out (NIN_BALLOONTIMEOUT). FALSE when no balloon is up.
NVAPI bool CloseTrayBalloon(HWND hwnd, UINT id, bool clicked);
// Removes every icon (between tests).
NVAPI void ResetTray();

// ---------------------------------------------------------------- ShellExecute
// While on, ShellExecute records what it would start instead of starting
// it, and answers as if the start succeeded.
NVAPI void RecordShellLaunches(bool on);
// The launches so far (recorded or real), and clears the list.
NVAPI std::vector<ShellLaunch> TakeShellLaunches();

// ---------------------------------------------------------------- application bars
// Sends a notification to every registered bar, as the desktop does when a
// full-screen program opens (ABN_FULLSCREENAPP) or windows are arranged.
NVAPI void NotifyAppBars(UINT code, LPARAM lParam);
// Forgets every bar and gives the work area back (between tests).
NVAPI void ResetAppBars();

// ---------------------------------------------------------------- common dialogs
// Installs the answerer every common dialog asks (an empty one leaves the
// dialogs to real input).
NVAPI void SetCommonDialogAnswerer(CommonDialogAnswerer answerer);

// Answers the common dialogs from a script while it lives and records what
// each asked; when the script runs out the dialog is cancelled.
class ScriptedCommonDialogs {
 public:
  explicit ScriptedCommonDialogs(std::vector<CommonDialogAnswer> answers = {})
      : answers_(answers.begin(), answers.end()) {
    SetCommonDialogAnswerer([this](const CommonDialogRequest& r, CommonDialogAnswer* a) {
      std::lock_guard<std::mutex> l(m_);
      requests_.push_back(r);
      if (answers_.empty()) {
        *a = CommonDialogAnswer{};
      } else {
        *a = answers_.front();
        answers_.pop_front();
      }
      return true;
    });
  }
  ~ScriptedCommonDialogs() { SetCommonDialogAnswerer(nullptr); }
  ScriptedCommonDialogs(const ScriptedCommonDialogs&) = delete;
  ScriptedCommonDialogs& operator=(const ScriptedCommonDialogs&) = delete;

  void Plan(CommonDialogAnswer answer) {
    std::lock_guard<std::mutex> l(m_);
    answers_.push_back(std::move(answer));
  }
  std::vector<CommonDialogRequest> Requests() {
    std::lock_guard<std::mutex> l(m_);
    return requests_;
  }

 private:
  std::mutex m_;
  std::deque<CommonDialogAnswer> answers_;
  std::vector<CommonDialogRequest> requests_;
};

}  // namespace nv::test
