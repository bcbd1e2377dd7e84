// What the framework's dialog, property page and property sheet share: while
// a popup menu opened from one of their controls is on screen, keys go to
// the menu, clicks outside it close it and accelerators close it instead of
// running. One popup at a time is tracked, process-wide.
#pragma once

#include <mfc.h>

class CKitPopupMenu;

class CKitDlgImpl {
 public:
  explicit CKitDlgImpl(CWnd& dlg) : m_pDlg(&dlg) {}
  virtual ~CKitDlgImpl() = default;
  CKitDlgImpl(const CKitDlgImpl&) = delete;
  CKitDlgImpl& operator=(const CKitDlgImpl&) = delete;

  // Registers the popup opened from the served window (null: none now).
  void SetActiveMenu(CKitPopupMenu* pMenu);
  // TRUE when the message is consumed; the window's filter runs first.
  BOOL FilterDialogMessage(MSG* pMsg);
  // TRUE when an accelerator's command is consumed.
  BOOL HandleAcceleratorCommand(WPARAM wParam, LPARAM lParam);
  // TRUE when the mouse message is to be swallowed.
  BOOL HandleClickOutsideMenu(CPoint ptScreen);
  BOOL HandleMouseMoveOutsideMenu(CPoint ptScreen);
  void UpdateStayActive(UINT nState, CWnd* pWndOther);
  void AdjustNcActivate(BOOL& bActive);
  // The served window goes: it no longer owns the tracked popup.
  void ReleaseMenuTracking();

  static LRESULT CALLBACK DialogMouseHookProc(int nCode, WPARAM wParam, LPARAM lParam);

  CWnd* const m_pDlg;

  static HHOOK g_hDlgMouseHook;
  static CKitDlgImpl* g_pMenuDlgImpl;

 private:
  // The active popup while its window exists; null otherwise.
  static CKitPopupMenu* OpenPopup();
};
