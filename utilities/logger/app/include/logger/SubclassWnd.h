// CSubclassWnd: a hook on another object's window. Several hooks can be
// attached to one window; the newest sees each message first and passes it
// on with CallPrevious, the oldest to the window's own procedure. A hook
// leaves its window when asked, when it is destroyed, or when the window goes.
#pragma once

#include <mfc.h>

class CSubclassWnd : public CObject {
  DECLARE_DYNAMIC(CSubclassWnd)

 public:
  CSubclassWnd() = default;
  ~CSubclassWnd() override;
  CSubclassWnd(const CSubclassWnd&) = delete;
  CSubclassWnd& operator=(const CSubclassWnd&) = delete;

  // With a window: this hook goes in front of the window's hooks (leaving the
  // window it was on first). With null: it leaves its window. FALSE when the
  // window cannot be hooked from this thread.
  BOOL Attach(HWND hwnd);
  HWND GetHookedWindow() const { return m_hWnd; }

  // The hook's view of a message; the default passes it on.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // To the next hook of the window, or to its own procedure.
  LRESULT CallPrevious(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  HWND m_hWnd = nullptr;

 private:
  static LRESULT HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* object);
};
