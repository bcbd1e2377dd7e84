#include "TrayIcon.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// One map for all tray objects of the process: hidden window -> object.
std::mutex& MapLock() {
  static std::mutex m;
  return m;
}
std::map<HWND, CTrayIcon*>& Map() {
  static std::map<HWND, CTrayIcon*> m;
  return m;
}

}  // namespace

CTrayIcon::CTrayIcon(UINT id, bool show) {
  char name[64];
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
  wc.lpfnWndProc = &CTrayIcon::TrayWindowProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = m_strClassName.c_str();
  if (!RegisterClass(&wc)) return false;
  HWND h = CreateWindowEx(0, m_strClassName.c_str(), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                          GetModuleHandle(nullptr), this);
  if (!h) {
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
  if (m_bShown) tray_shell::Notify(tray_shell::Op::Delete, m_hWnd, kTrayIconId, 0, nullptr, 0, nullptr);
  m_bShown = false;
  if (m_hWnd) {
    HWND h = m_hWnd;
    DestroyWindow(h);
    m_hWnd = nullptr;
    {
      std::lock_guard<std::mutex> g(MapLock());
      Map().erase(h);
    }
    UnregisterClass(m_strClassName.c_str(), GetModuleHandle(nullptr));
    m_bWindowCreated = false;
  }
  m_menuId = 0;
}

LRESULT CALLBACK CTrayIcon::TrayWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CTrayIcon* obj = nullptr;
  {
    std::lock_guard<std::mutex> g(MapLock());
    if (msg == WM_CREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && cs->lpCreateParams) Map()[hWnd] = static_cast<CTrayIcon*>(cs->lpCreateParams);
    } else if (msg == WM_DESTROY) {
      Map().erase(hWnd);
    }
    auto it = Map().find(hWnd);
    if (it != Map().end()) obj = it->second;
  }
  if (obj && msg == WM_COMMAND) {
    obj->OnCommand(LOWORD(wParam));
    return 0;
  }
  if (obj && msg == WM_TRAY_CALLBACK) {
    obj->OnNotify(wParam, lParam);
    return 0;
  }
  return DefWindowProc(hWnd, msg, wParam, lParam);
}
