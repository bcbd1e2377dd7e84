// The notification area: the platform shell keeps the icon (and docks it in
// the desktop's system tray where there is one); the state kept here is what
// this program last asked for, for its own tests.
#include "TrayIcon.h"

#include <win/menu.h>
#include <win/shell.h>

#include <cstring>
#include <mutex>

namespace tray_shell {

namespace {
std::mutex g_lock;
State g_state;
}  // namespace

bool Notify(Op op, HWND window, UINT iconId, UINT callbackMessage, HICON icon, UINT iconResource, const char* tip) {
  if (!window) return false;
  NOTIFYICONDATA nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = window;
  nid.uID = iconId;
  DWORD message = NIM_DELETE;
  if (op != Op::Delete) {
    message = op == Op::Add ? NIM_ADD : NIM_MODIFY;
    nid.uFlags = NIF_MESSAGE | NIF_TIP | (icon ? NIF_ICON : 0u);
    nid.uCallbackMessage = callbackMessage;
    nid.hIcon = icon;
    // The tray icon's own tip is at most 63 bytes; the record has room for more.
    std::strncpy(nid.szTip, tip ? tip : "", sizeof nid.szTip - 1);
  }
  if (!Shell_NotifyIcon(message, &nid)) return false;

  std::lock_guard<std::mutex> g(g_lock);
  if (op == Op::Delete) {
    g_state.shown = false;
  } else {
    g_state.shown = true;
    g_state.iconResource = iconResource;
    g_state.tip = nid.szTip;
  }
  ++g_state.changes;
  return true;
}

void TrackMenu(HWND window, UINT menuId) {
  HMENU menu = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(menuId));
  if (!menu) return;
  if (HMENU popup = GetSubMenu(menu, 0)) {
    POINT pt{};
    GetCursorPos(&pt);
    TrackPopupMenu(popup, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, window, nullptr);
  }
  DestroyMenu(menu);
}

State Current() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_state;
}

}  // namespace tray_shell
