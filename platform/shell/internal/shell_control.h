// The shell module's side of the platform's test library (<win/shelltest.h>).
// This header is seen only by the shell module and the test library: a
// program never clicks its own tray icon or answers its user's dialogs
// behind the user's back.
#pragma once
#include <win/shellprobe.h>

#include <atomic>
#include <string>
#include <vector>

// The slot through which the test library records the programs the shell
// starts (or starts none) and answers the common dialogs. A program leaves
// it empty.
struct NvShellHooks {
  // A program is about to start; true when it must not (the launch is only
  // recorded), and it counts as started.
  bool (*launchInstead)(const std::vector<std::string>& argv, const std::string& dir);
  // A program started.
  void (*launched)(const std::vector<std::string>& argv, const std::string& dir);
  // True when the common dialogs ask the hooks before their user.
  bool (*answersDialogs)();
  // Answers a common dialog; false leaves it to its user.
  bool (*answerDialog)(const nv::test::CommonDialogRequest& request, nv::test::CommonDialogAnswer* answer);
};

// What the test library still asks of the module itself. Each entry behaves
// as the test entry point of the same name.
struct NvShellControl {
  std::vector<nv::test::TrayIcon> (*trayIcons)();
  bool (*findTrayIcon)(HWND hwnd, UINT id, nv::test::TrayIcon* out);
  bool (*clickTrayIcon)(HWND hwnd, UINT id, int button, bool doubleClick);
  bool (*closeTrayBalloon)(HWND hwnd, UINT id, bool clicked);
  void (*resetTray)();
  void (*notifyAppBars)(UINT code, LPARAM lParam);
  void (*resetAppBars)();
};

// The one name the module exports for the test library. The hooks are empty
// in a program; the test library fills them when it loads, and finds the
// module's controls beside them.
struct NvShellSlot : std::atomic<const NvShellHooks*> {
  const NvShellControl control;
};
NVAPI extern NvShellSlot NvShellHooksSlot;

// The module's side of the controls, in its sources.
namespace nv::shell::control {
using nv::test::TrayIcon;
std::vector<TrayIcon> TrayIcons();
bool FindTrayIcon(HWND hwnd, UINT id, TrayIcon* out);
bool ClickTrayIcon(HWND hwnd, UINT id, int button, bool doubleClick);
bool CloseTrayBalloon(HWND hwnd, UINT id, bool clicked);
void ResetTray();
void NotifyAppBars(UINT code, LPARAM lParam);
void ResetAppBars();
}  // namespace nv::shell::control
