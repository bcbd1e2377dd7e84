// The notification area. The platform has no shell module yet (no
// Shell_NotifyIcon, no menus for TrackPopupMenu): until it does, the icon's
// state is kept here, where tests read it, and nothing is shown on screen.
#include "TrayIcon.h"

#include <mutex>

namespace tray_shell {

namespace {
std::mutex g_lock;
State g_state;
}  // namespace

bool Notify(Op op, HWND window, UINT, UINT, HICON, UINT iconResource, const char* tip) {
  if (!window) return false;
  std::lock_guard<std::mutex> g(g_lock);
  switch (op) {
    case Op::Add:
    case Op::Modify:
      g_state.shown = true;
      g_state.iconResource = iconResource;
      g_state.tip = tip ? tip : "";
      break;
    case Op::Delete:
      g_state.shown = false;
      break;
  }
  ++g_state.changes;
  return true;
}

void TrackMenu(HWND, UINT) {}

State Current() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_state;
}

}  // namespace tray_shell
