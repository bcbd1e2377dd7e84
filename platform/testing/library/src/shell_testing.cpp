// The shell module's test entry points, over its control hook.
#include <win/shelltest.h>

#include <utility>

#include "shell_control.h"

namespace nv::test {

namespace {
const NvShellControl& C() { return NvShellInternalControl(); }
}  // namespace

std::vector<TrayIcon> TrayIcons() { return C().trayIcons(); }
bool FindTrayIcon(HWND hwnd, UINT id, TrayIcon* out) { return C().findTrayIcon(hwnd, id, out); }
bool ClickTrayIcon(HWND hwnd, UINT id, int button, bool doubleClick) {
  return C().clickTrayIcon(hwnd, id, button, doubleClick);
}
bool CloseTrayBalloon(HWND hwnd, UINT id, bool clicked) { return C().closeTrayBalloon(hwnd, id, clicked); }
void ResetTray() { C().resetTray(); }
void RecordShellLaunches(bool on) { C().recordShellLaunches(on); }
std::vector<ShellLaunch> TakeShellLaunches() { return C().takeShellLaunches(); }
void NotifyAppBars(UINT code, LPARAM lParam) { C().notifyAppBars(code, lParam); }
void ResetAppBars() { C().resetAppBars(); }
void SetCommonDialogAnswerer(CommonDialogAnswerer answerer) { C().setCommonDialogAnswerer(std::move(answerer)); }

}  // namespace nv::test
