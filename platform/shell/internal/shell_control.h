// The controls of the shell module that the platform's test library offers
// to tests (<win/shelltest.h>): the tray icons as the desktop holds them, the
// record of started programs, the desktop's notifications to application
// bars, and the answerer of the common dialogs. This header is seen only by
// the shell module and the test library: a program never clicks its own
// tray icon or answers its user's dialogs behind the user's back.
#pragma once
#include <win/shellprobe.h>

#include <vector>

// Each entry behaves as the test entry point of the same name.
struct NvShellControl {
  std::vector<nv::test::TrayIcon> (*trayIcons)();
  bool (*findTrayIcon)(HWND hwnd, UINT id, nv::test::TrayIcon* out);
  bool (*clickTrayIcon)(HWND hwnd, UINT id, int button, bool doubleClick);
  bool (*closeTrayBalloon)(HWND hwnd, UINT id, bool clicked);
  void (*resetTray)();
  void (*recordShellLaunches)(bool on);
  std::vector<nv::test::ShellLaunch> (*takeShellLaunches)();
  void (*notifyAppBars)(UINT code, LPARAM lParam);
  void (*resetAppBars)();
  void (*setCommonDialogAnswerer)(nv::test::CommonDialogAnswerer answerer);
};

NVAPI const NvShellControl& NvShellInternalControl();

// The module's side of the controls, in its sources.
namespace nv::shell::control {
using nv::test::CommonDialogAnswerer;
using nv::test::ShellLaunch;
using nv::test::TrayIcon;
std::vector<TrayIcon> TrayIcons();
bool FindTrayIcon(HWND hwnd, UINT id, TrayIcon* out);
bool ClickTrayIcon(HWND hwnd, UINT id, int button, bool doubleClick);
bool CloseTrayBalloon(HWND hwnd, UINT id, bool clicked);
void ResetTray();
void RecordShellLaunches(bool on);
std::vector<ShellLaunch> TakeShellLaunches();
void NotifyAppBars(UINT code, LPARAM lParam);
void ResetAppBars();
void SetCommonDialogAnswerer(CommonDialogAnswerer answerer);
}  // namespace nv::shell::control
