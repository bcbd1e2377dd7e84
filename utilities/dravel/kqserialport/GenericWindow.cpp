#include "GenericWindow.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace {

// One map for all generic windows of the process: window -> object.
std::mutex& MapLock() {
  static std::mutex m;
  return m;
}
std::map<HWND, CGenericWindow*>& Map() {
  static std::map<HWND, CGenericWindow*> m;
  return m;
}

}  // namespace

CGenericWindow::~CGenericWindow() { Destroy(); }

LRESULT CGenericWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(m_hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK CGenericWindow::SharedWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CGenericWindow* obj = nullptr;
  {
    std::lock_guard<std::mutex> g(MapLock());
    if (msg == WM_CREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && cs->lpCreateParams) Map()[hWnd] = static_cast<CGenericWindow*>(cs->lpCreateParams);
    }
    auto it = Map().find(hWnd);
    if (it != Map().end()) obj = it->second;
  }
  LRESULT r;
  if (obj) {
    if (msg == WM_CREATE) obj->m_hWnd = hWnd;
    r = obj->WindowProc(msg, wParam, lParam);
  } else {
    r = DefWindowProc(hWnd, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    std::lock_guard<std::mutex> g(MapLock());
    Map().erase(hWnd);
  }
  return r;
}

bool CGenericWindow::Create() {
  if (!m_bClassRegistered) {
    char name[64];
    std::snprintf(name, sizeof name, "GenericWindowHandler(%lX)",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
    WNDCLASS wc{};
    wc.lpfnWndProc = &CGenericWindow::SharedWindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = name;
    if (!RegisterClass(&wc)) return false;
    m_strClassName = name;
    m_bClassRegistered = true;
  }
  if (!m_hWnd)
    CreateWindowEx(0, m_strClassName.c_str(), "", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandle(nullptr), this);
  return m_hWnd != nullptr;
}

void CGenericWindow::Destroy() {
  if (m_hWnd) {
    HWND h = m_hWnd;
    DestroyWindow(h);
    m_hWnd = nullptr;
    std::lock_guard<std::mutex> g(MapLock());
    Map().erase(h);
  }
  if (m_bClassRegistered) {
    UnregisterClass(m_strClassName.c_str(), GetModuleHandle(nullptr));
    m_bClassRegistered = false;
  }
  m_strClassName.clear();
}
