/*
 * Paints the cells of a list header itself, so that the sorted column can carry an arrow showing
 * its direction. A call to SetSortImage records the column and direction and marks that item as
 * owner-drawn. From then on the WM_DRAWITEM message for that item comes back through OnChildNotify
 * to DrawItem, which compares the item's index with the recorded column to decide whether an arrow
 * is due.
 */
#include "logger/SortHeaderCtrl.h"

int CSortHeaderCtrl::SetSortImage(int column, bool ascending) {
  const int previous = m_sortColumn;
  m_sortColumn = column;
  m_ascending = ascending;
  HDITEM item{};
  item.mask = HDI_FORMAT;
  // The format is read first and only one bit is added, so the item's justification survives for
  // DrawItem to read.
  if (GetItem(column, &item)) {
    item.fmt |= HDF_OWNERDRAW;
    SetItem(column, &item);
  }
  Invalidate();
  return previous;
}

BOOL CSortHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
  }
  return CHeaderCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

void CSortHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
  HDC dc = dis->hDC;
  const int saved = ::SaveDC(dc);
  const RECT item = dis->rcItem;
  ::IntersectClipRect(dc, item.left, item.top, item.right, item.bottom);
  ::FillRect(dc, &item, ::GetSysColorBrush(COLOR_BTNFACE));

  // A space in the DC's current font is the unit for margins and arrow, so both scale with the
  // text.
  SIZE space{};
  ::GetTextExtentPoint32(dc, " ", 1, &space);
  const int cw = space.cx;

  char text[256] = "";
  HDITEM hd{};
  hd.mask = HDI_TEXT | HDI_FORMAT;
  hd.pszText = text;
  hd.cchTextMax = sizeof text - 1;
  GetItem(static_cast<int>(dis->itemID), &hd);
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  if ((hd.fmt & HDF_JUSTIFYMASK) == HDF_CENTER)
    format |= DT_CENTER;
  else if ((hd.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT)
    format |= DT_RIGHT;
  else
    format |= DT_LEFT;

  RECT shifted = item;
  if (dis->itemState == ODS_SELECTED) {
    shifted.left += 1;
    shifted.top += 2;
    shifted.right += 1;
  }
  const bool sorted = static_cast<int>(dis->itemID) == m_sortColumn;
  RECT label = shifted;
  label.left += 2 * cw;
  // With cw = 4 and an item from 0 to 100, a plain label runs from 8 to 92, a sorted one from 8 to
  // 68, which leaves room for the arrow at about 78 to 88.
  label.right -= (sorted ? 8 : 2) * cw;
  if (label.left < label.right) {
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawText(dc, text, -1, &label, format);
  }

  if (sorted) {
    HPEN light = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DHILIGHT));
    HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DSHADOW));
    const int R = item.right, B = item.bottom;
    HGDIOBJ old = ::SelectObject(dc, light);
    if (m_ascending) {
      ::MoveToEx(dc, R - 4 * cw, 2 * cw - 1, nullptr);
      ::LineTo(dc, R - 3 * cw, B - 2 * cw);
      ::LineTo(dc, R - 5 * cw - 2, B - 2 * cw);
      ::SelectObject(dc, shadow);
      ::MoveToEx(dc, R - 5 * cw - 1, B - 2 * cw - 1, nullptr);
      ::LineTo(dc, R - 4 * cw, 2 * cw - 2);
    } else {
      ::MoveToEx(dc, R - 3 * cw, 2 * cw - 1, nullptr);
      ::LineTo(dc, R - 4 * cw - 1, B - 2 * cw + 1);
      ::SelectObject(dc, shadow);
      ::MoveToEx(dc, R - 4 * cw - 1, B - 2 * cw, nullptr);
      ::LineTo(dc, R - 5 * cw - 1, 2 * cw - 1);
      ::LineTo(dc, R - 3 * cw, 2 * cw - 1);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(light);
    ::DeleteObject(shadow);
  }
  ::RestoreDC(dc, saved);
}
