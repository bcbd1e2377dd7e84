/*
 * Keeps a tree control and the table m_Categories in step: writers give numbers, the table turns
 * them into tree handles, and the text of the line is replaced. A category has to be added before
 * its items, and an item before its values; writes to unknown numbers are dropped silently.
 * Without a tree window no line can be inserted, so no handle is recorded and later writes have no
 * effect. Free lines bypass the table and are known only by the handle handed back. Commands the
 * pane does not handle itself go on to the main window.
 */
#include "panes/MessageBar.h"

#include <win/controls.h>

#include <string>

#include "model/Text.h"

IMPLEMENT_DYNAMIC(CMessageBar, CKitDockingControlBar)
IMPLEMENT_DYNCREATE(CMessageToolBar, CKitToolBar)

BEGIN_MESSAGE_MAP(CMessageBar, CKitDockingControlBar)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_NOTIFY(NM_CUSTOMDRAW, CMessageBar::kTreeId, OnTreeCustomDraw)
END_MESSAGE_MAP()

namespace {

// An empty value drops the equals sign: "Count" with "3" gives "Count = 3", with "" just "Count".
// SetItemText differs, as it writes " = " in either case.
CString Line(LPCTSTR lpszName, const CString& value) {
  CString text = lpszName != nullptr ? lpszName : "";
  if (!value.IsEmpty()) text += " = " + value;
  return text;
}

}  // namespace

// The window is destroyed while the object is still a CMessageToolBar; in the base destructor the
// overrides of this class would no longer be reached.
CMessageToolBar::~CMessageToolBar() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

// Relies on OnCreate having made the pane the owner; the target passed in is ignored.
void CMessageToolBar::OnUpdateCmdUI(CFrameWnd* /*pTarget*/, BOOL bDisableIfNoHndler) {
  UpdateCmdUIFrom(GetOwner(), bDisableIfNoHndler);
}

CMessageBar::CMessageBar() = default;

// The child toolbar goes before the pane's own window. Members are still alive in this body, so
// messages sent during destruction find valid objects.
CMessageBar::~CMessageBar() {
  m_Categories.clear();
  if (m_wndToolBar.GetSafeHwnd() != nullptr) m_wndToolBar.DestroyWindow();
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

// ------------------------------------------------------------- window

int CMessageBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitDockingControlBar::OnCreate(lpCreateStruct) == -1) return -1;
  // Created with an empty rectangle, as OnSize gives the tree its place. The id must stay the one
  // in the message map, or the custom draw notifications would not arrive.
  m_wndTree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP |
                       TVS_NOTOOLTIPS,
                   CRect(0, 0, 0, 0), this, kTreeId);
  if (m_nToolBarId != 0 &&
      m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_HIDE_INPLACE, kToolBarId)) {
    // The pane's own images, kept out of the shared command images.
    m_wndToolBar.LoadToolBarResource(m_nToolBarId, 0, 0, TRUE);
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() & ~(CBRS_GRIPPER | CBRS_BORDER_ANY | CBRS_SIZE_DYNAMIC));
    m_wndToolBar.SetOwner(this);
    m_wndToolBar.SetRouteCommandsViaFrame(TRUE);
  }
  // Drops categories recorded before the window existed. They have no lines, and AddItem refuses
  // items for a category without one.
  ResetTree();
  return 0;
}

void CMessageBar::OnSize(UINT nType, int cx, int cy) {
  CKitDockingControlBar::OnSize(nType, cx, cy);
  // A size message can arrive during creation, before the tree exists.
  if (GetSafeHwnd() == nullptr || m_wndTree.GetSafeHwnd() == nullptr) return;
  if (m_wndToolBar.GetSafeHwnd() == nullptr) {
    m_wndTree.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    return;
  }
  // The toolbar keeps its own height at the top; the tree takes the rest.
  const int nBarHeight = m_wndToolBar.CalcFixedLayout(FALSE, TRUE).cy;
  // With a client area of 300 x 400 and a bar 26 high, the tree starts at 26 and is 374 high.
  CRect client;
  GetClientRect(client);
  m_wndTree.SetWindowPos(nullptr, client.left, client.top + nBarHeight, client.Width(), client.Height() - nBarHeight,
                         SWP_NOACTIVATE | SWP_NOZORDER);
  m_wndToolBar.SetWindowPos(nullptr, client.left, client.top, client.Width(), nBarHeight, SWP_NOACTIVATE | SWP_NOZORDER,
                            nullptr);
}

void CMessageBar::OnTreeCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
  *pResult = CDRF_DODEFAULT;
  // Item notifications come only if this first stage asks for them; without that answer the branch
  // below would never run. Selected, grayed and disabled lines keep the system's text colour.
  if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *pResult = CDRF_NOTIFYITEMDRAW;
  } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->iLevel == 0 &&
             (cd->nmcd.uItemState & (CDIS_SELECTED | CDIS_GRAYED | CDIS_DISABLED)) == 0) {
    cd->clrText = kCategoryColour;
  }
}

BOOL CMessageBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CKitDockingControlBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // The test against this pane prevents endless recursion if the pane is itself the main window.
  CWnd* pMain = AfxGetMainWnd();
  return pMain != nullptr && pMain != this && pMain->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// -------------------------------------------------- categories and items

CCategory* CMessageBar::FindCategory(int nCategory) {
  if (nCategory < 0 || nCategory >= GetCategoryCount()) return nullptr;
  // The pointer goes into the vector, so it is valid only until categories are added or cleared.
  return &m_Categories[static_cast<size_t>(nCategory)];
}

HTREEITEM CMessageBar::InsertLine(HTREEITEM hParent, const CString& text) {
  if (m_wndTree.GetSafeHwnd() == nullptr) return nullptr;
  // Lines appear in the order they are added, not by number: item 5 added before item 2 stays
  // above it.
  return m_wndTree.InsertItem(text, hParent, TVI_LAST);
}

void CMessageBar::ResetTree() {
  m_Categories.clear();
  if (m_wndTree.GetSafeHwnd() != nullptr) m_wndTree.DeleteAllItems();
}

void CMessageBar::AddCategory(int nCategory, LPCTSTR lpszName) {
  if (nCategory < 0) return;
  // Skipped numbers become empty slots: adding category 3 to an empty table also creates 0 to 2,
  // with null roots.
  if (GetCategoryCount() < nCategory + 1) m_Categories.resize(static_cast<size_t>(nCategory) + 1);
  CCategory& c = m_Categories[static_cast<size_t>(nCategory)];
  // A category that already has its line keeps it, together with its old name.
  if (c.m_hRoot == nullptr) c.m_hRoot = InsertLine(TVI_ROOT, lpszName != nullptr ? lpszName : "");
}

void CMessageBar::AddItem(int nCategory, int nItem, LPCTSTR lpszName, LPCTSTR lpszUnit) {
  CCategory* c = FindCategory(nCategory);
  if (c == nullptr || nItem < 0) return;
  const size_t i = static_cast<size_t>(nItem);
  // Adding an item again reuses its line, with the new name and unit and an empty value. A line
  // deleted in between is replaced by a new one at the end.
  HTREEITEM hLine = i < c->m_arItems.size() ? c->m_arItems[i] : nullptr;
  if (hLine == nullptr && c->m_hRoot != nullptr) hLine = InsertLine(c->m_hRoot, "");
  if (hLine == nullptr) return;
  // The three arrays grow together, because SetItemText checks only the size of m_arItems before
  // it indexes the other two.
  if (c->m_arItems.size() <= i) {
    c->m_arItems.resize(i + 1);
    c->m_arNames.resize(i + 1);
    c->m_arUnits.resize(i + 1);
  }
  c->m_arItems[i] = hLine;
  c->m_arNames[i] = lpszName != nullptr ? lpszName : "";
  c->m_arUnits[i] = lpszUnit != nullptr ? lpszUnit : "";
  SetItemText(nCategory, nItem, "");
}

void CMessageBar::SetItemText(int nCategory, int nItem, LPCTSTR lpszValue) {
  CCategory* c = FindCategory(nCategory);
  if (c == nullptr || nItem < 0 || static_cast<size_t>(nItem) >= c->m_arItems.size()) return;
  const size_t i = static_cast<size_t>(nItem);
  if (c->m_arItems[i] == nullptr) return;
  const CString value = lpszValue != nullptr ? lpszValue : "";
  // Name "Delay" and unit " ms" with value "5" give "Delay = 5 ms"; a null or empty value gives
  // "Delay = " without the unit.
  CString text = c->m_arNames[i] + " = " + value;
  if (!value.IsEmpty()) text += c->m_arUnits[i];
  m_wndTree.SetItemText(c->m_arItems[i], text);
}

void CMessageBar::SetItemInt(int nCategory, int nItem, int nValue) {
  SetItemText(nCategory, nItem, std::to_string(nValue).c_str());
}

void CMessageBar::SetItemDouble(int nCategory, int nItem, double dValue) {
  SetItemText(nCategory, nItem, PaneDoubleText(dValue).c_str());
}

HTREEITEM CMessageBar::GetItem(int nCategory, int nItem) {
  CCategory* c = FindCategory(nCategory);
  if (c == nullptr) return nullptr;
  // A negative item number stands for the category's own line, so GetNextItem with -1 moves on to
  // the next top-level line.
  if (nItem < 0) return c->m_hRoot;
  if (static_cast<size_t>(nItem) < c->m_arItems.size()) return c->m_arItems[static_cast<size_t>(nItem)];
  return nullptr;
}

HTREEITEM CMessageBar::GetNextItem(int nCategory, int nItem) {
  HTREEITEM h = GetItem(nCategory, nItem);
  return h != nullptr ? GetNextSibling(h) : nullptr;
}

HTREEITEM CMessageBar::GetNextSibling(HTREEITEM hItem) {
  if (hItem == nullptr || m_wndTree.GetSafeHwnd() == nullptr) return nullptr;
  return m_wndTree.GetNextSiblingItem(hItem);
}

BOOL CMessageBar::DeleteItem(HTREEITEM hItem) {
  // A null handle would name the whole tree.
  if (hItem == nullptr || m_wndTree.GetSafeHwnd() == nullptr) return FALSE;
  // Climbs from a line to the top level and reports whether hItem is met on the way, the line
  // itself included.
  auto under = [&](HTREEITEM h) {
    for (HTREEITEM p = h; p != nullptr; p = m_wndTree.GetParentItem(p))
      if (p == hItem) return true;
    return false;
  };
  // Must run before the deletion, since the climb needs the parents to exist still. Slots, names
  // and units stay, so the other numbers do not shift, and writes to a cleared item are ignored.
  for (CCategory& c : m_Categories) {
    if (c.m_hRoot != nullptr && under(c.m_hRoot)) c.m_hRoot = nullptr;
    for (HTREEITEM& h : c.m_arItems)
      if (h != nullptr && under(h)) h = nullptr;
  }
  return m_wndTree.DeleteItem(hItem);
}

void CMessageBar::ExpandAll() {
  if (m_wndTree.GetSafeHwnd() == nullptr) return;
  for (const CCategory& c : m_Categories)
    if (c.m_hRoot != nullptr) m_wndTree.Expand(c.m_hRoot, TVE_EXPAND);
  // Lines become visible as their parents open, so one walk in visible order
  // reaches every line.
  for (HTREEITEM h = m_wndTree.GetRootItem(); h != nullptr; h = m_wndTree.GetNextVisibleItem(h))
    m_wndTree.Expand(h, TVE_EXPAND);
}

void CMessageBar::SetTreeRedraw(BOOL bRedraw) {
  if (m_wndTree.GetSafeHwnd() == nullptr) return;
  m_wndTree.SetRedraw(bRedraw);
  // Changes made while drawing was off have not been painted, so turning it on has to request a
  // repaint.
  if (bRedraw) m_wndTree.Invalidate(FALSE);
}

// ------------------------------------------------------------ free lines

HTREEITEM CMessageBar::InsertChild(HTREEITEM hParent, LPCTSTR lpszName, LPCTSTR lpszValue) {
  // A null parent would put the line at the top level, among the categories.
  if (hParent == nullptr) return nullptr;
  return InsertLine(hParent, Line(lpszName, lpszValue != nullptr ? lpszValue : ""));
}

HTREEITEM CMessageBar::InsertChildInt(HTREEITEM hParent, LPCTSTR lpszName, int nValue) {
  return InsertChild(hParent, lpszName, std::to_string(nValue).c_str());
}

HTREEITEM CMessageBar::InsertChildHex(HTREEITEM hParent, LPCTSTR lpszName, int nValue) {
  return InsertChild(hParent, lpszName, PaneHexText(nValue).c_str());
}

HTREEITEM CMessageBar::InsertChildDouble(HTREEITEM hParent, LPCTSTR lpszName, double dValue) {
  return InsertChild(hParent, lpszName, PaneDoubleText(dValue).c_str());
}

HTREEITEM CMessageBar::InsertChildDoubleUnit(HTREEITEM hParent, LPCTSTR lpszName, double dValue, LPCTSTR lpszUnit) {
  // Repeats the check of InsertChild, which is bypassed here because the unit has to follow the
  // value.
  if (hParent == nullptr) return nullptr;
  CString text = lpszName != nullptr ? lpszName : "";
  text += " = " + CString(PaneDoubleText(dValue).c_str()) + (lpszUnit != nullptr ? lpszUnit : "");
  return InsertLine(hParent, text);
}

// Replaces the whole line, so the name must be given again. On a numbered item the recorded name
// stays, and the next SetItemText brings it back.
BOOL CMessageBar::SetTreeItemText(HTREEITEM hItem, LPCTSTR lpszName, LPCTSTR lpszValue) {
  if (hItem == nullptr || m_wndTree.GetSafeHwnd() == nullptr) return FALSE;
  return m_wndTree.SetItemText(hItem, Line(lpszName, lpszValue != nullptr ? lpszValue : ""));
}

BOOL CMessageBar::SetTreeItemInt(HTREEITEM hItem, LPCTSTR lpszName, int nValue) {
  return SetTreeItemText(hItem, lpszName, std::to_string(nValue).c_str());
}

BOOL CMessageBar::SetTreeItemDouble(HTREEITEM hItem, LPCTSTR lpszName, double dValue) {
  return SetTreeItemText(hItem, lpszName, PaneDoubleText(dValue).c_str());
}
