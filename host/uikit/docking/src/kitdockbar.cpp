// Dock bars: the rows along one edge of a frame, which row a bar goes into
// when it docks or is dragged, and the dock bar's thickness.
#include <algorithm>
#include <cstdlib>

#include "kitcontrolbar.h"
#include "kitdockbar.h"
#include "kitdockbarrow.h"
#include "kitdockinglinks.h"
#include "kitdockinglook.h"
#include "kitdockmanager.h"
#include "kitdocksite.h"
#include "kitglobalutils.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitvisualmanager.h"

namespace {

// The result is in screen coordinates. A bar without a window gives an empty rectangle, which
// contains no point, so hit tests pass over it.
CRect WinRect(const CWnd* wnd) {
  CRect r(0, 0, 0, 0);
  if (wnd->GetSafeHwnd()) wnd->GetWindowRect(r);
  return r;
}

// The row list stores plain CObject pointers and this cast is unchecked, so nothing but rows may
// be put into that list.
CKitDockBarRow* AsRow(CObject* obj) { return static_cast<CKitDockBarRow*>(obj); }

// A dragged bar moves to another row once it is this far across its own.
constexpr int kLeaveSensitivity = 15;

}  // namespace

BEGIN_MESSAGE_MAP(CKitDockBar, CKitBaseControlBar)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CKitDockBar::~CKitDockBar() {
  while (!m_lstDockBarRows.IsEmpty()) delete AsRow(m_lstDockBarRows.RemoveHead());
}

// The object goes away with its window, so a dock bar has to be created with new and must not be
// used once its window is destroyed.
void CKitDockBar::PostNcDestroy() { delete this; }

// The docked bars are not owned here and may outlive the dock bar, so their pointers to it and to
// its rows are cleared before the rows are deleted. Emptying both lists also leaves nothing for
// the destructor to delete a second time.
void CKitDockBar::OnDestroy() {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    auto* bar = static_cast<CKitBaseControlBar*>(m_lstControlBars.GetNext(pos));
    bar->m_pParentDockBar = nullptr;
    bar->m_pDockBarRow = nullptr;
  }
  m_lstControlBars.RemoveAll();
  while (!m_lstDockBarRows.IsEmpty()) delete AsRow(m_lstDockBarRows.RemoveHead());
  CKitBaseControlBar::OnDestroy();
}

// A right click on the dock bar itself (between or beside its bars) opens
// the frame's menu of bars, unless a popup menu is open, the toolbars are
// customized or one of its bars is being dragged.
void CKitDockBar::OnContextMenu(CWnd* /*pWnd*/, CPoint point) {
  if (KitMenuOpen() || KitToolbarsCustomizing() || IsAnyBarDragged()) return;
  OnShowControlBarMenu(point);
}

// Nothing is drawn here, but the paint is begun and ended: that is where the
// background erase of a grown or uncovered part arrives (WM_ERASEBKGND fills
// the rows between and after their bars). Validating the update region
// without it would drop the erase and leave those parts unpainted.
void CKitDockBar::OnPaint() { CPaintDC dc(this); }

// TRUE tells Windows that the background is done, so no default erase follows.
BOOL CKitDockBar::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(client);
  if (CKitDockingLook* look = CKitDockingLook::GetInstance()) look->OnFillBarBackground(pDC, this, client, client);
  return TRUE;
}

BOOL CKitDockBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, DWORD dwControlBarStyle) {
  return CreateEx(0, dwStyle, rect, pParentWnd, dwControlBarStyle);
}

// The alignment bits in dwStyle choose the side and the child window ID. The rectangle and the
// extended style passed in are ignored: the window starts flat against its side of the parent's
// client area and gets its thickness later, as AddRow calls ResizeDockBarBy.
BOOL CKitDockBar::CreateEx(DWORD /*dwStyleEx*/, DWORD dwStyle, const RECT& /*rect*/, CWnd* pParentWnd,
                           DWORD dwControlBarStyle) {
  ASSERT(pParentWnd != nullptr);
  if (pParentWnd == nullptr) return FALSE;
  SetEnabledAlignment(dwStyle | GetEnabledAlignment());
  SetBarAlignment(dwStyle);
  // The dock bar starts with no thickness, against its side of the client.
  CRect rect;
  pParentWnd->GetClientRect(rect);
  switch (GetCurrentAlignment()) {
    case CBRS_ALIGN_RIGHT:
      rect.left = rect.right;
      m_nDockBarID = AFX_IDW_DOCKBAR_RIGHT;
      break;
    case CBRS_ALIGN_LEFT:
      rect.right = 0;
      m_nDockBarID = AFX_IDW_DOCKBAR_LEFT;
      break;
    case CBRS_ALIGN_BOTTOM:
      rect.top = rect.bottom;
      m_nDockBarID = AFX_IDW_DOCKBAR_BOTTOM;
      break;
    default:
      rect.bottom = rect.top;
      m_nDockBarID = AFX_IDW_DOCKBAR_TOP;
      break;
  }
  m_dwControlBarStyle = dwControlBarStyle;
  // A parent that is not a frame itself hands over to the frame it sits in.
  m_pDockSite = pParentWnd->IsFrameWnd() ? static_cast<CFrameWnd*>(pParentWnd) : pParentWnd->GetParentFrame();
  CString className = globalData.RegisterWindowClass("KitDockBar");
  // The alignment bits have been stored by SetBarAlignment and are taken off before the rest goes
  // to Windows as window style.
  return CWnd::CreateEx(0, className, "", (dwStyle & ~CBRS_ALIGN_ANY) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        rect, pParentWnd, m_nDockBarID);
}

BOOL CKitDockBar::IsAnyBarDragged() const {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstControlBars.GetNext(pos);
    if (obj->IsKindOf(RUNTIME_CLASS(CKitControlBar)) && static_cast<CKitControlBar*>(obj)->IsInDragMode())
      return TRUE;
  }
  return FALSE;
}

// The caller owns the new row until it puts it into the row list. A row whose Create fails is
// deleted here and reported as null.
CKitDockBarRow* CKitDockBar::CreateRow(CKitDockBar* pParentBar, int nOffset, int nRowHeight) {
  auto* row = new CKitDockBarRow(pParentBar, nOffset, nRowHeight);
  if (!row->Create()) {
    delete row;
    return nullptr;
  }
  return row;
}

// ---------------------------------------------------------------- rows

CKitDockBarRow* CKitDockBar::AddRow(POSITION posRowBefore, int nRowHeight) {
  // The new row starts where the visible rows before it end; hidden rows take no space. With rows
  // of 26, 24 (hidden) and 30, a row appended with a null position gets offset 56.
  int offset = 0;
  for (POSITION pos = m_lstDockBarRows.GetHeadPosition(); pos != nullptr && pos != posRowBefore;) {
    CKitDockBarRow* row = AsRow(m_lstDockBarRows.GetNext(pos));
    if (row->IsVisible()) offset += row->GetRowHeight();
  }
  // The row is made before the dock bar grows, so that a row that cannot be
  // made leaves the dock bar as it was.
  CKitDockBarRow* row = CreateRow(this, offset, nRowHeight);
  ASSERT(row != nullptr);
  if (row == nullptr) return nullptr;
  // Growing the dock bar also lays out the frame, and at that moment the new row is not in the
  // list yet, so that pass does not measure it.
  ResizeDockBarBy(nRowHeight, TRUE);
  if (posRowBefore == nullptr) {
    m_lstDockBarRows.AddTail(row);
  } else {
    // The rows behind the new one still have their old offsets and are shifted by its height.
    POSITION at = m_lstDockBarRows.InsertBefore(posRowBefore, row);
    MoveRowsAfterInsert(at);
  }
  return row;
}

// Deletes pRow, so the caller must not use the pointer afterwards. A hidden row takes up no
// thickness, so removing one neither shrinks the dock bar nor moves other rows.
void CKitDockBar::RemoveRow(CKitDockBarRow* pRow) {
  ASSERT(!m_lstDockBarRows.IsEmpty());
  if (pRow->IsVisible()) ResizeDockBarBy(-pRow->GetRowHeight(), TRUE);
  POSITION pos = m_lstDockBarRows.Find(pRow);
  if (pos == nullptr) return;
  // This has to run before RemoveAt and delete, because it reads the row's height and finds the
  // rows behind it through pos.
  MoveRowsAfterRemove(pos, FALSE);
  m_lstDockBarRows.RemoveAt(pos);
  delete pRow;
}

// Returns the change really made, which may differ from the one asked for. A row with bars is not
// shrunk below what they need across the row: if they need 30, asking a row of 40 for 26 returns
// 0, while asking for 32 passes a change of -8 on.
int CKitDockBar::ResizeRow(CKitDockBarRow* pRow, int nNewHeight, BOOL bAdjustLayout) {
  const int delta = nNewHeight - pRow->GetRowHeight();
  if (delta < 0 && !pRow->IsEmpty()) {
    const CSize need = pRow->CalcFixedLayout(TRUE, IsHorizontal());
    if (nNewHeight < (IsHorizontal() ? need.cy : need.cx)) return 0;
  }
  // The dock bar grows or shrinks by what the row accepted, not by what was asked, so its
  // thickness stays in step with its rows.
  const int applied = ResizeAndMoveRows(pRow, delta);
  ResizeDockBarBy(applied, bAdjustLayout);
  return applied;
}

// Makes or closes the gap for a row and changes the dock bar's thickness to match. The row's own
// visible state is not changed here; that is up to the caller.
void CKitDockBar::ShowRow(CKitDockBarRow* pRow, BOOL bShow, BOOL bAdjustLayout) {
  POSITION pos = m_lstDockBarRows.Find(pRow);
  if (pos == nullptr) return;
  MoveRowsForVisibility(pos, bShow);
  ResizeDockBarBy(bShow ? pRow->GetRowHeight() : -pRow->GetRowHeight(), bAdjustLayout);
}

// Expects the row to be in the list already. The rows behind it are moved whether visible or not,
// so a hidden row keeps an up-to-date offset for when it is shown.
void CKitDockBar::MoveRowsAfterInsert(POSITION posRow) {
  const int height = AsRow(m_lstDockBarRows.GetAt(posRow))->GetRowHeight();
  POSITION pos = posRow;
  m_lstDockBarRows.GetNext(pos);
  while (pos != nullptr) AsRow(m_lstDockBarRows.GetNext(pos))->Move(height);
}

// A hidden row has no space to give back, so nothing moves unless bForce is set. Hiding a row
// forces it, since the row may already report itself as hidden by then.
void CKitDockBar::MoveRowsAfterRemove(POSITION posRow, BOOL bForce) {
  CKitDockBarRow* row = AsRow(m_lstDockBarRows.GetAt(posRow));
  if (!row->IsVisible() && !bForce) return;
  POSITION pos = posRow;
  m_lstDockBarRows.GetNext(pos);
  while (pos != nullptr) AsRow(m_lstDockBarRows.GetNext(pos))->Move(-row->GetRowHeight());
}

// A hidden row does take the new height, but 0 is returned and nothing behind it moves. ResizeRow
// then leaves the dock bar's thickness alone, and the height counts once the row is shown.
int CKitDockBar::ResizeAndMoveRows(CKitDockBarRow* pRow, int nDelta) {
  const int applied = pRow->Resize(nDelta);
  if (!pRow->IsVisible()) return 0;
  POSITION pos = m_lstDockBarRows.Find(pRow);
  if (pos == nullptr) return applied;
  m_lstDockBarRows.GetNext(pos);
  while (pos != nullptr) AsRow(m_lstDockBarRows.GetNext(pos))->Move(applied);
  return applied;
}

void CKitDockBar::MoveRowsForVisibility(POSITION posRow, BOOL bShow) {
  if (bShow)
    MoveRowsAfterInsert(posRow);
  else
    MoveRowsAfterRemove(posRow, TRUE);
}

// Swaps two rows only if no other visible row lies between them; otherwise nothing happens. Each
// row moves by the height of the other: with a row of 26 at offset 0 and one of 40 at 26, the
// second moves by -26 to 0 and the first by 40 to 40.
void CKitDockBar::SwapRows(CKitDockBarRow* pFirstRow, CKitDockBarRow* pSecondRow) {
  POSITION first = m_lstDockBarRows.Find(pFirstRow);
  POSITION second = m_lstDockBarRows.Find(pSecondRow);
  if (first == nullptr || second == nullptr || first == second) return;
  POSITION probe = first;
  const bool after = FindNextVisibleRow(probe, TRUE) == pSecondRow;
  // FindNextVisibleRow has moved probe, so the search the other way must start from the first row
  // again.
  probe = first;
  const bool before = !after && FindNextVisibleRow(probe, FALSE) == pSecondRow;
  if (!after && !before) return;
  m_lstDockBarRows.SetAt(first, pSecondRow);
  m_lstDockBarRows.SetAt(second, pFirstRow);
  if (after) {
    pSecondRow->Move(-pFirstRow->GetRowHeight());
    pFirstRow->Move(pSecondRow->GetRowHeight());
  } else {
    pSecondRow->Move(pFirstRow->GetRowHeight());
    pFirstRow->Move(-pSecondRow->GetRowHeight());
  }
  UpdateRowsLayout();
}

// Takes a screen point. On a miss, bOuterRow tells on which side the point lies: TRUE above a
// horizontal dock bar or left of a vertical one. DockControlBar then puts a new row first; after
// any other miss it appends the row.
CKitDockBarRow* CKitDockBar::RowFromPoint(CPoint pt, BOOL& bOuterRow) const {
  bOuterRow = FALSE;
  for (POSITION pos = m_lstDockBarRows.GetHeadPosition(); pos != nullptr;) {
    CKitDockBarRow* row = AsRow(m_lstDockBarRows.GetNext(pos));
    if (!row->IsVisible()) continue;
    CRect r;
    row->GetWindowRect(r);
    if (r.PtInRect(pt)) return row;
  }
  const CRect window = WinRect(this);
  bOuterRow = IsHorizontal() ? pt.y < window.top : pt.x < window.left;
  return nullptr;
}

// Only the top left corner of the rectangle decides. RowFromPoint wants screen coordinates, hence
// the conversion.
CKitDockBarRow* CKitDockBar::RowFromRect(CRect rectClient) const {
  CPoint pt = rectClient.TopLeft();
  ClientToScreen(&pt);
  BOOL outer = FALSE;
  return RowFromPoint(pt, outer);
}

// Searches from the row after or before pos, never pos itself; a null pos starts at the matching
// end of the list. On return pos is the position of the row found, or null if there was none.
// Callers can pass that null on to AddRow, where it means append.
CKitDockBarRow* CKitDockBar::FindNextVisibleRow(POSITION& pos, BOOL bForward) const {
  if (m_lstDockBarRows.IsEmpty()) {
    pos = nullptr;
    return nullptr;
  }
  if (pos == nullptr) {
    pos = bForward ? m_lstDockBarRows.GetHeadPosition() : m_lstDockBarRows.GetTailPosition();
  } else {
    bForward ? m_lstDockBarRows.GetNext(pos) : m_lstDockBarRows.GetPrev(pos);
  }
  while (pos != nullptr) {
    CKitDockBarRow* row = AsRow(m_lstDockBarRows.GetAt(pos));
    if (row->IsVisible()) return row;
    bForward ? m_lstDockBarRows.GetNext(pos) : m_lstDockBarRows.GetPrev(pos);
  }
  return nullptr;
}

// Rows hold only CKitControlBar objects, so a bar of another kind has no row and gives null.
CKitDockBarRow* CKitDockBar::FindRowByBar(const CKitBaseControlBar* pBar) const {
  if (!pBar->IsKindOf(RUNTIME_CLASS(CKitControlBar))) return nullptr;
  for (POSITION pos = m_lstDockBarRows.GetHeadPosition(); pos != nullptr;) {
    CKitDockBarRow* row = AsRow(m_lstDockBarRows.GetNext(pos));
    if (row->Contains(static_cast<const CKitControlBar*>(pBar))) return row;
  }
  return nullptr;
}

// The edge against the frame stays put and the opposite one moves, so a positive nDelta always
// grows into the client area. On the right side, a window from 400 to 426 with a change of 20
// becomes 380 to 426. The work is done in the parent's client coordinates, as a child window is
// placed in those.
void CKitDockBar::ResizeDockBarBy(int nDelta, BOOL bAdjustLayout) {
  CRect rect = WinRect(this);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(rect);
  switch (GetCurrentAlignment()) {
    case CBRS_ALIGN_RIGHT:
      rect.left -= nDelta;
      break;
    case CBRS_ALIGN_LEFT:
      rect.right += nDelta;
      break;
    case CBRS_ALIGN_BOTTOM:
      rect.top -= nDelta;
      break;
    default:
      rect.bottom += nDelta;
      break;
  }
  SetWindowPosRect(nullptr, rect, SWP_NOZORDER);
  // CalcFixedLayout resizes its rows with FALSE here, so that measuring the dock bar does not
  // start another frame layout.
  if (bAdjustLayout) AdjustFrameLayout();
}

BOOL CKitDockBar::IsFirstOrLastRow(const CKitDockBarRow* pRow) const {
  if (m_lstDockBarRows.IsEmpty()) return FALSE;
  CObject* row = static_cast<CObject*>(const_cast<CKitDockBarRow*>(pRow));
  return m_lstDockBarRows.GetHead() == row || m_lstDockBarRows.GetTail() == row;
}

// Hidden rows count too. A row that is not in the list gives 0, the same as the first row.
int CKitDockBar::GetRowIndex(const CKitDockBarRow* pRow) const {
  int index = 0;
  for (POSITION pos = m_lstDockBarRows.GetHeadPosition(); pos != nullptr; ++index)
    if (AsRow(m_lstDockBarRows.GetNext(pos)) == pRow) return index;
  return 0;
}

// Bars are tried in list order and the first match wins. Bars without a window have no ID to
// compare and are skipped.
CKitControlBar* CKitDockBar::FindControlBarByID(UINT nID) const {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitBaseControlBar* bar = static_cast<CKitBaseControlBar*>(m_lstControlBars.GetNext(pos));
    if (bar->GetSafeHwnd() && static_cast<UINT>(bar->GetDlgCtrlID()) == nID && bar->IsKindOf(RUNTIME_CLASS(CKitControlBar)))
      return static_cast<CKitControlBar*>(bar);
    // A rebar holds its bars as child windows, not in this list.
    if (const auto inReBar = KitGetDockingLinks().findBarInReBar) {
      // The link is optional; without it only the bars in this list are searched.
      CKitBaseControlBar* inside = inReBar(bar, nID);
      if (inside != nullptr && inside->IsKindOf(RUNTIME_CLASS(CKitControlBar))) return static_cast<CKitControlBar*>(inside);
    }
  }
  return nullptr;
}

// Only this list changes. The row and the parent pointers of both bars are left as they are, so
// the caller has to see to them.
BOOL CKitDockBar::ReplaceControlBar(CKitBaseControlBar* pOldBar, CKitBaseControlBar* pNewBar) {
  POSITION pos = m_lstControlBars.Find(pOldBar);
  if (pos == nullptr) return FALSE;
  m_lstControlBars.SetAt(pos, pNewBar);
  return TRUE;
}

// Lays the dock bar along its side of rect and keeps its thickness. A left dock bar 26 wide in (0,
// 30, 800, 600) gets (0, 30, 26, 600). rectDockBar is both input and result: an empty one is first
// filled with the current window rectangle, and without bMove only the result is computed.
void CKitDockBar::AlignToRect(const CRect& rect, CRect& rectDockBar, BOOL bMove) {
  // Rectangles here are in screen coordinates.
  if (rectDockBar.IsRectEmpty()) GetWindowRect(rectDockBar);
  CRect aligned = rectDockBar;
  const int thickness = IsHorizontal() ? rectDockBar.Height() : rectDockBar.Width();
  switch (GetCurrentAlignment()) {
    case CBRS_ALIGN_LEFT:
      aligned.SetRect(rect.left, rect.top, rect.left + thickness, rect.bottom);
      break;
    case CBRS_ALIGN_RIGHT:
      aligned.SetRect(rect.right - thickness, rect.top, rect.right, rect.bottom);
      break;
    case CBRS_ALIGN_TOP:
      aligned.SetRect(rect.left, rect.top, rect.right, rect.top + thickness);
      break;
    case CBRS_ALIGN_BOTTOM:
      aligned.SetRect(rect.left, rect.bottom - thickness, rect.right, rect.bottom);
      break;
    default:
      return;
  }
  if (aligned == rectDockBar) return;
  rectDockBar = aligned;
  if (!bMove || !GetSafeHwnd()) return;
  // The caller gets the screen rectangle back; only the copy used for moving the window is in the
  // parent's client coordinates.
  CRect client = aligned;
  if (CWnd* parent = GetParent()) parent->ScreenToClient(client);
  CWnd::SetWindowPos(nullptr, client.left, client.top, client.Width(), client.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

// Compares the distances to the lines through the four edges. For (0, 0, 100, 50) and the point
// (10, 8) they are 10, 90, 8 and 42, so the result is HTTOP. The strict comparison below is what
// gives ties to the earlier entry.
UINT CKitDockBar::GetNearestEdge(const CRect& rect, CPoint pt) const {
  // Ties: left before right, top before bottom, a vertical edge before a
  // horizontal one.
  const struct {
    UINT nHit;
    int nDistance;
  } edges[] = {{HTLEFT, std::abs(pt.x - rect.left)},
               {HTRIGHT, std::abs(pt.x - rect.right)},
               {HTTOP, std::abs(pt.y - rect.top)},
               {HTBOTTOM, std::abs(pt.y - rect.bottom)}};
  UINT nearest = edges[0].nHit;
  int best = edges[0].nDistance;
  for (const auto& edge : edges) {
    if (edge.nDistance < best) {
      best = edge.nDistance;
      nearest = edge.nHit;
    }
  }
  return nearest;
}

// ---------------------------------------------------------------- bars

BOOL CKitDockBar::DockControlBar(CKitControlBar* pBar, int nDockMethod, LPCRECT lpRect) {
  // Docking runs in three steps: choose a row from the dock method, make a new one if none was
  // found or the chosen one cannot take the bar, then attach the bar and add it to the row. A
  // FALSE return comes before the attach. The rectangle is optional and in screen coordinates.
  CRect rect(0, 0, 0, 0);
  if (lpRect != nullptr) rect = *lpRect;
  const BOOL horz = IsHorizontal();
  // The size before docking sets the height of a new row. It is compared again after the bar has
  // been added.
  const CSize size0 = pBar->CalcFixedLayout(FALSE, horz);
  const int height0 = horz ? size0.cy : size0.cx;
  // A bar that is already docked here counts as success and is not moved.
  if (m_lstControlBars.Find(pBar) != nullptr) return TRUE;

  CKitDockBarRow* row = nullptr;
  BOOL outer = FALSE;
  if (nDockMethod == DOCK_BY_MOUSE) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    row = RowFromPoint(cursor, outer);
  } else if (nDockMethod == DOCK_BY_DOUBLE_CLICK || nDockMethod == DOCK_TO_RECT) {
    CKitRecentDockInfo& recent = pBar->GetRecentDockInfo();
    const CRect recentRect = recent.m_recentSliderInfo.m_rectDockedRect;
    // The remembered row may have been deleted since. Find only compares pointers, so the pointer
    // is not followed until it is known to be in the list.
    if (nDockMethod == DOCK_BY_DOUBLE_CLICK && recent.m_pRecentDockBarRow != nullptr &&
        m_lstDockBarRows.Find(static_cast<CObject*>(recent.m_pRecentDockBarRow)) != nullptr) {
      row = recent.m_pRecentDockBarRow;
    } else if (CKitDockManager::m_bRestoringLayout && recent.m_nRecentRowIndex >= 0) {
      // During a restore a bar can come before its row exists, so rows are appended until the
      // index is valid: index 2 with one row present adds two.
      while (recent.m_nRecentRowIndex >= m_lstDockBarRows.GetCount()) {
        if (AddRow(nullptr, height0) == nullptr) return FALSE;
      }
      row = AsRow(m_lstDockBarRows.GetAt(m_lstDockBarRows.FindIndex(recent.m_nRecentRowIndex)));
    } else if (nDockMethod == DOCK_BY_DOUBLE_CLICK && recent.m_nRecentRowIndex >= 0 &&
               recent.m_nRecentRowIndex < m_lstDockBarRows.GetCount()) {
      row = AsRow(m_lstDockBarRows.GetAt(m_lstDockBarRows.FindIndex(recent.m_nRecentRowIndex)));
    } else if (nDockMethod == DOCK_BY_DOUBLE_CLICK && !recentRect.IsRectEmpty()) {
      row = RowFromRect(recentRect);
    } else if (nDockMethod == DOCK_TO_RECT && !rect.IsRectEmpty()) {
      // The rectangle is in screen coordinates, while RowFromRect takes client coordinates and
      // converts them back itself.
      CRect client = rect;
      ScreenToClient(client);
      row = RowFromRect(client);
    }
    if (row == nullptr) {
      row = AddRow(nullptr, height0);
      if (row == nullptr) return FALSE;
    }
    if (nDockMethod == DOCK_BY_DOUBLE_CLICK || rect.IsRectEmpty()) {
      // A double click goes back to the remembered place even if a rectangle was passed. That
      // place is stored in the dock bar's client coordinates and is converted to match rect.
      rect = recentRect;
      ClientToScreen(rect);
    }
  }

  CKitDockBarRow* rejected = nullptr;
  // A row reserved for a single bar takes no second one, and a bar that allows no siblings may
  // only enter an empty row. Either case leads to a new row.
  if (row != nullptr && (row->IsSoleBarRow() || (!pBar->AllowsSiblingBars() && !row->IsEmpty()))) {
    rejected = row;
    row = nullptr;
  }
  if (row == nullptr) {
    POSITION before = nullptr;
    if (rejected != nullptr) {
      before = m_lstDockBarRows.Find(static_cast<CObject*>(rejected));
      // The new row goes right behind the one that refused. If that was the last row, the position
      // becomes null and AddRow appends.
      m_lstDockBarRows.GetNext(before);
    } else if (outer) {
      before = m_lstDockBarRows.GetHeadPosition();
    }
    row = AddRow(before, height0);
    // No row, no dock: the bar stays where it was.
    if (row == nullptr) return FALSE;
  }

  pBar->AttachToDockBar(this, nDockMethod);
  row->AddControlBar(pBar, nDockMethod, rect.IsRectEmpty() ? nullptr : &rect, FALSE);
  // The bar may measure differently once docked. A row created with height0 would then have the
  // wrong height, so it is resized to the new size.
  const CSize size1 = pBar->CalcFixedLayout(FALSE, horz);
  if (size1 != size0) ResizeRow(row, horz ? size1.cy : size1.cx, TRUE);
  m_lstControlBars.AddTail(pBar);
  AdjustFrameLayout();
  // The dock bar is shown without taking the activation from the current window.
  ShowWindow(SW_SHOWNA);
  return TRUE;
}

// Docks pBar in the row of pBarBefore, just ahead of it, and fails only if that bar is in no row
// of this dock bar.
BOOL CKitDockBar::DockControlBarBefore(CKitControlBar* pBar, CKitControlBar* pBarBefore) {
  CKitDockBarRow* row = FindRowByBar(pBarBefore);
  if (row == nullptr) return FALSE;
  CRect other = WinRect(pBarBefore);
  ScreenToClient(other);
  const CSize size = pBar->CalcFixedLayout(FALSE, IsHorizontal());
  // The bar gets a place of its own size that ends 10 pixels before the other one. With the other
  // bar at 200 and a width of 80, that is 110 to 190.
  CRect rect = IsHorizontal() ? CRect(other.left - size.cx - 10, other.top, other.left - 10, other.bottom)
                              : CRect(other.left, other.top - size.cy - 10, other.right, other.top - 10);
  pBar->AttachToDockBar(this, DOCK_TO_RECT);
  ClientToScreen(rect);
  // The flag holds for this one insertion only; the layout passes below run with it off again.
  row->m_bCountHidden = TRUE;
  row->AddControlBar(pBar, DOCK_TO_RECT, &rect, FALSE);
  row->m_bCountHidden = FALSE;
  // The list order follows the order in the row, since searches by ID or by point take the first
  // match.
  POSITION at = m_lstControlBars.Find(pBarBefore);
  if (at != nullptr)
    m_lstControlBars.InsertBefore(at, pBar);
  else
    m_lstControlBars.AddTail(pBar);
  AdjustFrameLayout();
  UpdateRowsLayout();
  return TRUE;
}

// Takes the bar out of the list and out of its row without deleting it. A bar that is not in the
// list is ignored.
void CKitDockBar::RemoveControlBar(CKitBaseControlBar* pBar) {
  POSITION pos = m_lstControlBars.Find(pBar);
  if (pos == nullptr) return;
  m_lstControlBars.RemoveAt(pos);
  if (CKitDockBarRow* row = pBar->GetDockBarRow()) {
    if (pBar->IsKindOf(RUNTIME_CLASS(CKitControlBar))) row->RemoveControlBar(static_cast<CKitControlBar*>(pBar));
  }
}

// Handles one mouse step of a drag. The bar floats, moves to a new or another row, swaps rows, or
// slides along its own row. TRUE is returned only when it was floated; a move within the dock bar
// returns FALSE as well.
BOOL CKitDockBar::MoveControlBar(CKitControlBar* pBar, UINT /*nFlags*/, int dx, int dy) {
  CKitDockBarRow* row = pBar->GetDockBarRow();
  if (row == nullptr) return FALSE;
  // The layout rectangle follows the mouse for the whole drag: it is what
  // tells how far the bar has been pulled across its row or out of the dock
  // bar, while its window stays in the row.
  pBar->OffsetLayoutRect(dx, dy);
  CRect layout;
  pBar->GetLayoutRectScreen(layout);
  CRect rowRect;
  row->GetWindowRect(rowRect);

  CKitDockBar* target = nullptr;
  if (pBar->CheckDockingPosition(kLeaveSensitivity, target)) {
    pBar->FloatControlBar(layout, DOCK_BY_MOUSE, TRUE);
    return TRUE;
  }

  BOOL outer = FALSE;
  CKitDockBarRow* targetRow = RowFromPoint(layout.CenterPoint(), outer);
  const BOOL horz = IsHorizontal();
  // The signed offset across the row: positive when the layout rectangle is above or left of the
  // row, negative when it is below or right. With a row from 100 to 126, a bar pulled to 120 to
  // 146 gives -20. The limit for a 26 high bar is 52 / 3 = 17, so it leaves the row.
  const int d = horz ? std::min(rowRect.bottom - layout.bottom, rowRect.top - layout.top)
                     : std::min(rowRect.right - layout.right, rowRect.left - layout.left);
  const int limit = horz ? (2 * layout.Height()) / 3 : (2 * layout.Width()) / 3;
  const int rowThickness = row->GetRowHeight();

  if (std::abs(d) > limit) {
    // A bar that shares its row gets a row of its own. If it was pulled up or left by a full row
    // thickness or more, this is skipped and the row under its centre is used instead.
    if (row->GetBarCount() > 1 && d < rowThickness) {
      POSITION before;
      if (d < 0) {
        before = m_lstDockBarRows.Find(static_cast<CObject*>(row));
        // Pulled down or right, the bar goes behind its present row. This moves the position to
        // the next visible row, or to null at the end, which makes AddRow append.
        FindNextVisibleRow(before, TRUE);
      } else {
        before = m_lstDockBarRows.Find(static_cast<CObject*>(row));
      }
      // The new row comes first: a row that cannot be made leaves the bar in
      // its own.
      CKitDockBarRow* fresh = AddRow(before, horz ? layout.Height() : layout.Width());
      if (fresh == nullptr) return FALSE;
      row->RemoveControlBar(pBar);
      fresh->AddDraggedBar(pBar, DOCK_BY_MOUSE);
      return FALSE;
    }
    if (targetRow != nullptr && targetRow != row) {
      // A row for a single bar cannot share, so the two rows change places instead of the bar
      // changing rows.
      if (row->IsSoleBarRow() || targetRow->IsSoleBarRow()) {
        SwapRows(row, targetRow);
      } else {
        row->RemoveControlBar(pBar);
        targetRow->AddDraggedBar(pBar, DOCK_BY_MOUSE);
      }
      return FALSE;
    }
  }
  if (std::abs(d) < rowThickness) {
    // The bars of the row are moved in one batch to avoid drawing them step by step. Windows can
    // return null for the batch, and then there is nothing to end.
    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(row->GetControlBarList().GetCount()));
    row->MoveControlBarBy(pBar, dx, dy, TRUE, batch);
    if (batch != nullptr) ::EndDeferWindowPos(batch);
  }
  return FALSE;
}

void CKitDockBar::UpdateRowsLayout() {
  for (POSITION pos = m_lstDockBarRows.GetHeadPosition(); pos != nullptr;)
    AsRow(m_lstDockBarRows.GetNext(pos))->UpdateBarsLayout(FALSE, nullptr);
}

// The bar's row does the work; a bar that is in no row here gives FALSE.
BOOL CKitDockBar::ShowControlBar(CKitBaseControlBar* pBar, BOOL bShow, BOOL bDelay, BOOL /*bActivate*/) {
  CKitDockBarRow* row = FindRowByBar(pBar);
  if (row == nullptr || !pBar->IsKindOf(RUNTIME_CLASS(CKitControlBar))) return FALSE;
  return row->ShowControlBar(static_cast<CKitControlBar*>(pBar), bShow, bDelay);
}

// Takes a screen point. If rectangles overlap, the bar that comes first in the list is returned.
CKitBaseControlBar* CKitDockBar::ControlBarFromPoint(CPoint pt) {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    auto* bar = static_cast<CKitBaseControlBar*>(m_lstControlBars.GetNext(pos));
    if (WinRect(bar).PtInRect(pt)) return bar;
  }
  return nullptr;
}

void CKitDockBar::AdjustFrameLayout() {
  // The frame lays its docked bars out again; frames of the framework do it
  // through their dock manager.
  CWnd* parent = GetParent();
  if (parent == nullptr) return;
  auto* site = KitDockSiteOf(parent);
  // Without a site, or when the site reports that it did nothing, a parent that is a plain frame
  // window recalculates its own layout.
  if (site != nullptr && site->AdjustSiteLayout()) return;
  if (parent->IsFrameWnd())
    static_cast<CFrameWnd*>(parent)->RecalcLayout();
}

BOOL CKitDockBar::SetWindowPosRect(const CWnd* pWndInsertAfter, CRect rect, UINT nFlags) {
  CKitBaseControlBar::SetWindowPos(pWndInsertAfter, rect.left, rect.top, rect.Width(), rect.Height(),
                                   nFlags | SWP_NOACTIVATE, nullptr);
  return TRUE;
}

void CKitDockBar::AdjustLayout() {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitBaseControlBar*>(m_lstControlBars.GetNext(pos))->AdjustLayout();
}

// Measuring has a side effect: each visible row is first brought to the height its bars need, and
// the window is resized along with it. That is why the window's own size can be returned at the
// end. A row of 26 whose bars need 30 makes the dock bar 4 thicker.
CSize CKitDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  for (POSITION pos = m_lstDockBarRows.GetHeadPosition(); pos != nullptr;) {
    CKitDockBarRow* row = AsRow(m_lstDockBarRows.GetNext(pos));
    if (!row->IsVisible()) continue;
    const CSize size = row->CalcFixedLayout(bStretch, bHorz);
    const int need = bHorz ? size.cy : size.cx;
    if (need > 0 && need != row->GetRowHeight()) ResizeRow(row, need, FALSE);
  }
  return WinRect(this).Size();
}

// Has to run while the window still has its old size, because the change is taken against the
// current client area. Rows get the direction as a flag and the amount as a positive number: going
// from 800 to 760 wide passes FALSE and 40. With no change in size, the rows are only asked to
// grow shrunk bars.
void CKitDockBar::RefitRows(CRect rectNewClientArea) {
  CRect client;
  GetClientRect(client);
  if (rectNewClientArea.Size() != client.Size()) {
    const int dw = rectNewClientArea.Width() - client.Width();
    const int dh = rectNewClientArea.Height() - client.Height();
    for (POSITION pos = m_lstDockBarRows.GetHeadPosition(); pos != nullptr;) {
      CKitDockBarRow* row = AsRow(m_lstDockBarRows.GetNext(pos));
      if (dw != 0) row->RefitToLength(rectNewClientArea, WMSZ_RIGHT, dw > 0, std::abs(dw));
      if (dh != 0) row->RefitToLength(rectNewClientArea, WMSZ_BOTTOM, dh > 0, std::abs(dh));
    }
  } else {
    for (POSITION pos = m_lstDockBarRows.GetHeadPosition(); pos != nullptr;)
      AsRow(m_lstDockBarRows.GetNext(pos))->GrowShrunkBarsBuffered();
  }
}

void CKitDockBar::ArrangeBarsInRows() {
  for (POSITION pos = m_lstDockBarRows.GetHeadPosition(); pos != nullptr;)
    AsRow(m_lstDockBarRows.GetNext(pos))->FitBars(nullptr);
}
