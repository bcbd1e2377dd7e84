// CSortHeaderCtrl: the list's header, which draws the sort column's item
// with a triangle pointing up (ascending) or down (descending).
#pragma once

#include <mfc.h>

class CSortHeaderCtrl : public CHeaderCtrl {
 public:
  // Remembers the sort, makes the column's item owner-drawn and repaints;
  // gives back the column sorted before (-1 none). An item once sorted by
  // stays owner-drawn and is drawn without the triangle.
  int SetSortImage(int column, bool ascending);
  int GetSortColumn() const { return m_sortColumn; }
  bool IsAscending() const { return m_ascending; }

  // Draws one owner-drawn item.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  int m_sortColumn = -1;
  bool m_ascending = true;
};
