// The check list with lockable check boxes.
#include "kitexchecklist.h"

#include <win/assert.h>

// Keeps a flag for each list item that says whether the user may change its check box, and turns
// away clicks and the space bar where the flag is off. The list box's own add, insert, delete and
// reset messages pass through here, so the flag array grows, shifts and shrinks with the items.
// For adding and deleting, Default() runs first and the flags follow its result.
BEGIN_MESSAGE_MAP(CKitExCheckList, CCheckListBox)
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(LB_ADDSTRING, OnLBAddString)
  ON_MESSAGE(LB_INSERTSTRING, OnLBInsertString)
  ON_MESSAGE(LB_RESETCONTENT, OnLBResetContent)
  ON_MESSAGE(LB_DELETESTRING, OnLBDeleteString)
END_MESSAGE_MAP()

void CKitExCheckList::EnableCheck(int nIndex, BOOL bEnable) {
  NV_ASSERT(nIndex >= 0 && nIndex < m_arCheckEnabled.GetSize(), "check list item out of range");
  if (nIndex < 0 || nIndex >= m_arCheckEnabled.GetSize()) return;
  // Only the permission changes; the check mark itself keeps its state.
  m_arCheckEnabled[nIndex] = bEnable;
}

BOOL CKitExCheckList::IsCheckEnabled(int nIndex) const {
  NV_ASSERT(nIndex >= 0 && nIndex < m_arCheckEnabled.GetSize(), "check list item out of range");
  if (nIndex < 0 || nIndex >= m_arCheckEnabled.GetSize()) return FALSE;
  return m_arCheckEnabled[nIndex];
}

LRESULT CKitExCheckList::OnItemAdded(LRESULT nIndex) {
  // LB_ERR and LB_ERRSPACE are negative: nothing was added, so the flags stay.
  if (nIndex < 0) return nIndex;
  const int index = static_cast<int>(nIndex);
  const int count = GetCount();
  // A sorted list box may place the item anywhere: the entries from there on
  // move up with their items.
  m_arCheckEnabled.SetSize(count);
  // Going down from the end copies each flag before it is overwritten. With flags 1, 0 and a new
  // item at 0, the array becomes 1, 1, 0.
  for (int i = count - 1; i > index; --i) m_arCheckEnabled[i] = m_arCheckEnabled[i - 1];
  if (index < count) m_arCheckEnabled[index] = TRUE;
  return nIndex;
}

LRESULT CKitExCheckList::OnLBAddString(WPARAM, LPARAM) { return OnItemAdded(Default()); }

LRESULT CKitExCheckList::OnLBInsertString(WPARAM, LPARAM) { return OnItemAdded(Default()); }

LRESULT CKitExCheckList::OnLBResetContent(WPARAM, LPARAM) {
  m_arCheckEnabled.RemoveAll();
  return Default();
}

LRESULT CKitExCheckList::OnLBDeleteString(WPARAM wParam, LPARAM) {
  const LRESULT result = Default();
  const int index = static_cast<int>(wParam);
  // A failed delete must leave the flags alone, or the later ones would belong to the wrong items.
  if (result != LB_ERR && index >= 0 && index < m_arCheckEnabled.GetSize()) m_arCheckEnabled.RemoveAt(index);
  return result;
}

BOOL CKitExCheckList::IsPointAllowed(CPoint point) const {
  BOOL bInCheck = FALSE;
  const int item = CheckFromPoint(point, bInCheck);
  // Points beside the check box pass, so a locked item can still be selected.
  return !bInCheck || item < 0 || item >= m_arCheckEnabled.GetSize() || m_arCheckEnabled[item];
}

void CKitExCheckList::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  if (IsPointAllowed(point)) Default();
  else ::MessageBeep(static_cast<UINT>(-1));
}

void CKitExCheckList::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_SPACE) {
    const int caret = GetCaretIndex();
    if (caret >= 0 && caret < m_arCheckEnabled.GetSize() && !m_arCheckEnabled[caret]) {
      ::MessageBeep(static_cast<UINT>(-1));
      return;
    }
  }
  Default();
}

void CKitExCheckList::OnLButtonDblClk(UINT, CPoint point) {
  if (!IsPointAllowed(point)) {
    ::MessageBeep(static_cast<UINT>(-1));
    return;
  }
  Default();
  // The parent hears of the double click as a check change even when none
  // happened, so that pages refresh from the item's state.
  CWnd* parent = GetParent();
  if (parent)
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE),
                        reinterpret_cast<LPARAM>(GetSafeHwnd()));
}
