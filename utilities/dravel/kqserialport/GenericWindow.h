// CGenericWindow: a hidden window whose messages go to an object, for
// objects that need window timers without a window of their own.
#pragma once

#include <win32.h>
#include <win/user.h>
#include <win/windowimpl.h>

#include <string>

class CGenericWindow : public CWindowImplBase {
 public:
  CGenericWindow() = default;
  ~CGenericWindow() override;

  // The object's window procedure; the default one unless overridden.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

  // Registers the class "GenericWindowHandler(%X)" if needed and creates the
  // window (hidden, no size, no parent). True when a window exists.
  bool Create();
  // Destroys the window and unregisters the class.
  void Destroy();

  bool m_bClassRegistered = false;
  std::string m_strClassName;

  BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD = 0) override {
    lResult = WindowProc(msg, wParam, lParam);
    return TRUE;
  }
};
