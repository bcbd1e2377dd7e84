/*
 * Runs one notification-area icon on behalf of a hidden window that receives its messages. Show
 * creates the window on first use and adds the icon; SetIcon and SetTip store their values and
 * notify the shell only while the icon is shown, so values set while hidden go out with the next
 * Show. OnNotify turns mouse messages into virtual handler calls. Remove takes down icon, window
 * and class in that order, and the destructor's call finds nothing left after an earlier one.
 */
#include "TrayIcon.h"

#include <cstdio>
#include <cstring>

CTrayIcon::CTrayIcon(UINT id, bool show) {
  char name[64];
  // The object's address makes the class name differ between icons that live at the same time, as
  // each registers its own class.
  std::snprintf(name, sizeof name, "TrayHandler(%lX)", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
  m_strClassName = name;
  if (id) {
    HINSTANCE inst = GetModuleHandle(nullptr);
    if (HICON icon = LoadIcon(inst, MAKEINTRESOURCE(id))) {
      m_hIcon = icon;
      m_iconId = id;
    }
    m_menuId = id;
    std::string tip;
    if (NvLoadString(inst, id, tip) && !tip.empty()) SetTip(tip.c_str());
  }
  if (show) Show(true);
}

CTrayIcon::~CTrayIcon() { Remove(); }

bool CTrayIcon::CreateHiddenWindow() {
  if (m_hWnd) return true;
  WNDCLASS wc{};
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = m_strClassName.c_str();
  if (!RegisterClass(&wc)) return false;
  HWND h = m_window.CreateOfClass(m_strClassName.c_str(), nullptr, RECT{}, "", WS_POPUP);
  if (!h) {
    // Frees the name again, so that a later Show can register it.
    UnregisterClass(m_strClassName.c_str(), GetModuleHandle(nullptr));
    return false;
  }
  m_hWnd = h;
  m_bWindowCreated = true;
  return true;
}

bool CTrayIcon::Show(bool show) {
  if (show && !m_bShown) {
    if (!CreateHiddenWindow()) return false;
    tray_shell::Notify(tray_shell::Op::Add, m_hWnd, kTrayIconId, WM_TRAY_CALLBACK, m_hIcon, m_iconId, m_tip);
  } else if (!show && m_bShown) {
    tray_shell::Notify(tray_shell::Op::Delete, m_hWnd, kTrayIconId, 0, nullptr, 0, nullptr);
  }
  m_bShown = show;
  return true;
}

bool CTrayIcon::SetIcon(UINT id) {
  HICON icon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(id));
  // A missing picture keeps the previous icon.
  if (!icon) return false;
  m_hIcon = icon;
  m_iconId = id;
  if (m_hWnd && m_bShown)
    tray_shell::Notify(tray_shell::Op::Modify, m_hWnd, kTrayIconId, WM_TRAY_CALLBACK, m_hIcon, m_iconId, m_tip);
  return true;
}

void CTrayIcon::SetTip(const char* text) {
  // The record holds 64 bytes: at most 63 and the terminator.
  std::snprintf(m_tip, sizeof m_tip, "%s", text ? text : "");
  if (m_hWnd && m_bShown)
    tray_shell::Notify(tray_shell::Op::Modify, m_hWnd, kTrayIconId, WM_TRAY_CALLBACK, m_hIcon, m_iconId, m_tip);
}

void CTrayIcon::ShowMenu() {
  if (!m_menuId || !m_hWnd) return;
  SetForegroundWindow(m_hWnd);
  tray_shell::TrackMenu(m_hWnd, m_menuId);
  // So that the menu closes when the user clicks elsewhere.
  PostMessage(m_hWnd, WM_NULL, 0, 0);
}

void CTrayIcon::OnNotify(WPARAM, LPARAM lParam) {
  switch (LOWORD(lParam)) {
    case WM_LBUTTONDOWN:
      OnLeftButtonDown();
      break;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick();
      break;
    case WM_RBUTTONDOWN:
      ShowMenu();
      break;
    default:
      break;
  }
}

void CTrayIcon::Remove() {
  // The shell knows the icon by window and id, so it is deleted while the window still exists.
  if (m_bShown) tray_shell::Notify(tray_shell::Op::Delete, m_hWnd, kTrayIconId, 0, nullptr, 0, nullptr);
  m_bShown = false;
  if (m_hWnd) {
    m_window.DestroyWindow();
    m_hWnd = nullptr;
    // A class can be unregistered only once its last window is gone.
    UnregisterClass(m_strClassName.c_str(), GetModuleHandle(nullptr));
    m_bWindowCreated = false;
  }
  m_menuId = 0;
}
