#include "logger/SubclassWnd.h"

#include <win/binding.h>

IMPLEMENT_DYNAMIC(CSubclassWnd, CObject)

CSubclassWnd::~CSubclassWnd() { Attach(nullptr); }

BOOL CSubclassWnd::Attach(HWND hwnd) {
  if (m_hWnd) {
    nv::RemoveSubclass(m_hWnd, &CSubclassWnd::HookProc, this);
    m_hWnd = nullptr;
  }
  if (!hwnd) return TRUE;
  if (!nv::PushSubclass(hwnd, &CSubclassWnd::HookProc, this)) return FALSE;
  m_hWnd = hwnd;
  return TRUE;
}

LRESULT CSubclassWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallPrevious(message, wParam, lParam);
}

LRESULT CSubclassWnd::CallPrevious(UINT message, WPARAM wParam, LPARAM lParam) {
  return nv::CallNextSubclass(m_hWnd, message, wParam, lParam);
}

LRESULT CSubclassWnd::HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* object) {
  auto* self = static_cast<CSubclassWnd*>(object);
  if (message == WM_NCDESTROY) {
    // The window goes: the hook forgets it, then the message goes on to the
    // window's own procedure, which may delete the hook with its owner.
    nv::RemoveSubclass(hwnd, &CSubclassWnd::HookProc, self);
    self->m_hWnd = nullptr;
    return nv::CallNextSubclass(hwnd, message, wParam, lParam);
  }
  return self->WindowProc(message, wParam, lParam);
}
