// A small pop-up that shows a text in place over part of its owner (a cut
// label shown whole where it is cut). It draws like a tooltip, never takes
// the activation, and passes the mouse on to its owner.
#pragma once

#include <mfc.h>

class CKitInplaceToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CKitInplaceToolTipCtrl)
 public:
  CKitInplaceToolTipCtrl() = default;
  ~CKitInplaceToolTipCtrl() override;

  virtual BOOL Create(CWnd* pWndParent);
  using CWnd::Create;
  // Shows the text over the rectangle (screen), as wide as the text needs
  // and inside the work area.
  void Track(CRect rect, const CString& strText);
  void Hide();
  void Deactivate();
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CString m_strText;
  CRect m_rectLast{0, 0, 0, 0};
  int m_nTextMargin = 10;
  HFONT m_hFont = nullptr;
  CWnd* m_pWndParent = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Paint();
};
