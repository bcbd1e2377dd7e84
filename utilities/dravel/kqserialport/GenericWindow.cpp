/*
 * Gives each object a window class named from its own address, registered on first creation and
 * removed again when the window is destroyed.
 */
#include "GenericWindow.h"

#include <cstdio>

// By now a derived class's WindowProc override is out of reach, so the closing messages get the
// default one.
CGenericWindow::~CGenericWindow() { Destroy(); }

LRESULT CGenericWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(msg, wParam, lParam);
}

bool CGenericWindow::Create() {
  if (!m_bClassRegistered) {
    char name[64];
    std::snprintf(name, sizeof name, "GenericWindowHandler(%lX)",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = name;
    if (!RegisterClass(&wc)) return false;
    m_strClassName = name;
    m_bClassRegistered = true;
  }
  if (!m_hWnd) CreateOfClass(m_strClassName.c_str(), nullptr, RECT{}, "", 0);
  return m_hWnd != nullptr;
}

void CGenericWindow::Destroy() {
  // The window's last message lets the object go (m_hWnd becomes null).
  if (m_hWnd) DestroyWindow();
  // Windows refuses to unregister a class that still has a window, hence this order.
  if (m_bClassRegistered) {
    UnregisterClass(m_strClassName.c_str(), GetModuleHandle(nullptr));
    m_bClassRegistered = false;
  }
  m_strClassName.clear();
}
