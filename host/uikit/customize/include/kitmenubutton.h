// A dialog push button that drops down a popup menu (below it, or to its
// right) and tells its parent which command was chosen: the parent gets the
// button's click and reads m_nMenuResult. In split mode only the arrow strip
// at the right opens the menu; the rest of the face is a plain button.
#pragma once

#include <mfc.h>

#include "kitbutton.h"

class CKitMenuButton : public CKitButton {
  DECLARE_DYNAMIC(CKitMenuButton)
 public:
  CKitMenuButton() = default;
  ~CKitMenuButton() override = default;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  CSize SizeToContent(BOOL bCalcOnly = FALSE) override;
  void OnDraw(CDC* pDC, const CRect& rect, UINT uiState) override;
  virtual void OnShowMenu();

  BOOL m_bMenuAtRight = FALSE;
  HMENU m_hMenu = nullptr;  // not owned
  int m_nMenuResult = 0;
  BOOL m_bStayPressed = FALSE;
  BOOL m_bSystemMenu = TRUE;
  BOOL m_bSplitClick = FALSE;

 protected:
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  // The width of the arrow strip at the right of the face.
  static int ArrowStripWidth();
  // Whether a press at the point is a plain button's: the left part of a
  // split button.
  BOOL IsOnPlainPart(CPoint point) const;

  BOOL m_bMenuOpen = FALSE;
  BOOL m_bMenuTriggered = FALSE;
};
