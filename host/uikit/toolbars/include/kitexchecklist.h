// A check list box whose items' check boxes can each be locked: a locked box
// keeps its state, and the user's click, double click or Space on it only
// beeps. The flags live in an array kept in step with the items by watching
// every message that adds, inserts, deletes or clears them.
#pragma once

#include <mfc.h>

class CKitExCheckList : public CCheckListBox {
 public:
  CKitExCheckList() = default;
  ~CKitExCheckList() override = default;

  // nIndex must name an existing item. Neither call repaints.
  void EnableCheck(int nIndex, BOOL bEnable);
  BOOL IsCheckEnabled(int nIndex) const;

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg LRESULT OnLBAddString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLBInsertString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLBResetContent(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLBDeleteString(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  // One entry per item, in item order; nonzero lets the user toggle it.
  CArray<int, int> m_arCheckEnabled;

 private:
  // The list box has stored a new item at nIndex (or refused it): open a
  // slot there, enabled.
  LRESULT OnItemAdded(LRESULT nIndex);
  // Whether the user may act on the point: off every check box, or on the
  // box of an item whose check is enabled.
  BOOL IsPointAllowed(CPoint point) const;
};
