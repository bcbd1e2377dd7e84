// A grid of toolbar buttons on an owner-drawn push button: the button
// appearance dialog shows the user-defined images in one. The cells wrap to
// the control's width, a child scroll bar moves whole rows, the arrow keys
// walk the buttons in order, and each change of the one selected button
// reaches the parent as a click of the control.
#pragma once

#include <mfc.h>

class CKitToolBarImages;
class CKitToolbarButton;

class CButtonsList : public CButton {
 public:
  CButtonsList();
  ~CButtonsList() override;

  // The strip must be valid; the cells take its image size and the list empties.
  void SetImages(CKitToolBarImages* pImages);
  // The list shows the button but does not own it.
  void AddButton(CKitToolbarButton* pButton);
  void RemoveButtons();
  void SelectButton(CKitToolbarButton* pButton);
  // A negative index selects nothing; FALSE (selection kept) when no button
  // shows that image.
  BOOL SelectButton(int iImage);
  CKitToolbarButton* GetSelectedButton() const { return m_pSelButton; }

  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
  CScrollBar* GetScrollBarCtrl(int nBar) const override;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnSysColorChange();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  DECLARE_MESSAGE_MAP()

 protected:

  void RebuildLocations();
  int RowPitch() const { return m_sizeCell.cy + 5; }
  // The button's rectangle as it shows now: moved up by the scroll position.
  CRect ShownRect(const CKitToolbarButton* pButton) const;

  CObList m_lstButtons{10};
  CKitToolBarImages* m_pUserImages = nullptr;
  CSize m_sizeCell;
  BOOL m_bLayoutDone = FALSE;
  CKitToolbarButton* m_pSelButton = nullptr;
  int m_nScrollPos = 0;
  int m_nScrollMax = 0;
  int m_nPageRows = 0;
  CScrollBar m_wndScrollBar;
};
