// Dock bar rows: bars side by side along one strip of a dock bar.
#include "kitdockbarrow.h"

#include <cstdlib>

#include "kitcontrolbar.h"
#include "kitdockbar.h"
#include <algorithm>

namespace {

// Gives an empty rectangle for a bar without a window, so such a bar measures zero in the sums and
// comparisons below.
CRect WinRect(const CWnd* wnd) {
  CRect r(0, 0, 0, 0);
  if (wnd->GetSafeHwnd()) wnd->GetWindowRect(r);
  return r;
}

// The cast is unchecked, so the row's list may hold only CKitControlBar objects. Resize and Move
// test the run-time class before they use it.
CKitControlBar* AsBar(CObject* obj) { return static_cast<CKitControlBar*>(obj); }

// Room left between the last bar of a row and one appended after it.
constexpr int kRowBarSpacing = 14;

}  // namespace

// The alignment is read from the dock bar once, here; without a dock bar the row takes the top
// alignment.
CKitDockBarRow::CKitDockBarRow(CKitDockBar* pParentDockBar, int nOffset, int nHeight)
    : m_nRowHeight(nHeight),
      m_nRowOffset(nOffset),
      m_dwRowAlignment(pParentDockBar != nullptr ? pParentDockBar->GetCurrentAlignment() : CBRS_ALIGN_TOP),
      m_pParentDockBar(pParentDockBar) {}

// Decides which bars take part in measuring, pushing and fitting. With m_bCountHidden set, hidden
// bars keep their share of the row as if they were shown.
BOOL CKitDockBarRow::IsCounted(const CKitControlBar* pBar) const { return m_bCountHidden || pBar->IsVisible(); }

// Cuts the row's strip out of the dock bar's window, in screen coordinates. For a horizontal dock
// bar whose top is at 100, a row with offset 30 and height 25 runs from 130 to 155. The result is
// empty while the dock bar has no window.
void CKitDockBarRow::GetWindowRect(CRect& rect) const {
  rect.SetRectEmpty();
  if (m_pParentDockBar == nullptr || !m_pParentDockBar->GetSafeHwnd()) return;
  m_pParentDockBar->GetWindowRect(rect);
  if (IsHorizontal()) {
    rect.top += m_nRowOffset;
    rect.bottom = rect.top + m_nRowHeight;
    // A length override of zero or more replaces the dock bar's current length, so measurements
    // made during RefitToLength use the length that is about to apply.
    if (m_nLengthOverride >= 0) rect.right = rect.left + m_nLengthOverride;
  } else {
    rect.left += m_nRowOffset;
    rect.right = rect.left + m_nRowHeight;
    if (m_nLengthOverride >= 0) rect.bottom = rect.top + m_nLengthOverride;
  }
}

// Converts to the dock bar's client coordinates, not to the row's own; without a dock bar window
// the rectangle stays unchanged.
void CKitDockBarRow::ScreenToClient(CRect& rect) const {
  if (m_pParentDockBar != nullptr && m_pParentDockBar->GetSafeHwnd()) m_pParentDockBar->ScreenToClient(rect);
}

// The rectangle is output only: whatever comes in is overwritten by the row's own rectangle.
// Taking the row offset off again makes the strip independent of where the row lies across the
// dock bar.
void CKitDockBarRow::ScreenToRowClient(CRect& rect) const {
  GetWindowRect(rect);
  ScreenToClient(rect);
  if (IsHorizontal())
    rect.OffsetRect(0, -m_nRowOffset);
  else
    rect.OffsetRect(-m_nRowOffset, 0);
}

BOOL CKitDockBarRow::Contains(const CKitControlBar* pBar) const {
  return m_lstControlBars.Find(const_cast<CKitControlBar*>(pBar)) != nullptr;
}

void CKitDockBarRow::GetFreeRect(CRect& rect) const {
  GetWindowRect(rect);
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
    if (!IsCounted(bar)) continue;
    const int ext = Extent(WinRect(bar));
    if (IsHorizontal())
      rect.DeflateRect(ext, 0);
    else
      rect.DeflateRect(0, ext);
  }
}

int CKitDockBarRow::GetBarCount() const {
  int count = 0;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;)
    if (IsCounted(AsBar(m_lstControlBars.GetNext(pos)))) ++count;
  return count;
}

// Adds the bar lengths along the row and takes the largest thickness across it. In a horizontal
// row, bars of 100x22 and 60x26 with an extra space of 4 give 160x30. An invisible row answers
// with no thickness and a length of 32767.
CSize CKitDockBarRow::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  if (!m_bVisible) return IsHorizontal() ? CSize(32767, 0) : CSize(0, 32767);
  CSize total(0, 0);
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
    if (!IsCounted(bar)) continue;
    CSize size = bar->CalcFixedLayout(bStretch, bHorz);
    if (IsHorizontal()) {
      total.cx += size.cx;
      total.cy = std::max(total.cy, size.cy);
    } else {
      total.cx = std::max(total.cx, size.cx);
      total.cy += size.cy;
    }
  }
  int& thickness = IsHorizontal() ? total.cy : total.cx;
  // A row whose bars have no thickness gets no extra space either, so it stays at zero.
  if (thickness > 0) thickness += m_nExtraSpace;
  return total;
}

// Row length minus the counted bars, taken either from their layout rectangles or from their
// present windows. The result is negative when the bars don't fit: bars of 300 and 250 in a row of
// 500 give -50. Gaps between bars count as free.
int CKitDockBarRow::GetFreeLength(BOOL bUseLayout) const {
  CRect row;
  GetWindowRect(row);
  int free = Extent(row);
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
    if (!IsCounted(bar)) continue;
    free -= bUseLayout ? Extent(bar->GetLayoutRect()) : Extent(WinRect(bar));
  }
  return free;
}

// One bar that refuses siblings is enough, and hidden bars are asked too.
BOOL CKitDockBarRow::IsSoleBarRow() const {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;)
    if (!AsBar(m_lstControlBars.GetNext(pos))->AllowsSiblingBars()) return TRUE;
  return FALSE;
}

// Takes screen coordinates, because the callers compute with window rectangles, and converts them
// just before the move. The handle is written back since a deferred move may return a different
// one; callers that want the move at once pass a null handle.
void CKitDockBarRow::PlaceBar(CKitControlBar* pBar, CRect rectScreen, HDWP& hdwp, UINT nExtraFlags) {
  ScreenToClient(rectScreen);
  hdwp = pBar->SetWindowPos(nullptr, rectScreen.left, rectScreen.top, rectScreen.Width(), rectScreen.Height(),
                            SWP_NOZORDER | SWP_NOACTIVATE | nExtraFlags, hdwp);
}

// The offset counts from the row's start. With the row starting at 200 and an offset of 50, a bar
// at 280 moves by -30 to 250 and keeps its size.
void CKitDockBarRow::MoveControlBar(CKitControlBar* pBar, int nOffset, HDWP& hdwp) {
  CRect row, r = WinRect(pBar);
  GetWindowRect(row);
  OffsetAlong(r, Start(row) + nOffset - Start(r));
  PlaceBar(pBar, r, hdwp);
}

// Both ends are screen coordinates, as PlaceBar expects. Only the extent along the row changes;
// the position and thickness across it are kept.
void CKitDockBarRow::SetControlBarSpan(CKitControlBar* pBar, int nStart, int nEnd, HDWP& hdwp) {
  CRect r = WinRect(pBar);
  if (IsHorizontal()) {
    r.left = nStart;
    r.right = nEnd;
  } else {
    r.top = nStart;
    r.bottom = nEnd;
  }
  PlaceBar(pBar, r, hdwp);
}

// The direction supplies the sign, so callers normally pass a plain distance.
void CKitDockBarRow::OffsetControlBar(CKitControlBar* pBar, int nAmount, BOOL bForward, HDWP& hdwp) {
  if (nAmount == 0) return;
  CRect r = WinRect(pBar);
  OffsetAlong(r, bForward ? nAmount : -nAmount);
  PlaceBar(pBar, r, hdwp);
}

// With bCountedOnly FALSE, hidden bars are measured as well. The extra space is added only if some
// bar has a thickness.
int CKitDockBarRow::GetMaxBarThickness(BOOL bCountedOnly) const {
  int thickest = 0;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
    if (bCountedOnly && !IsCounted(bar)) continue;
    thickest = std::max(thickest, Thickness(WinRect(bar)));
  }
  return thickest != 0 ? thickest + m_nExtraSpace : 0;
}

// With bFirst FALSE the search starts at the tail and finds the last counted bar. Null means that
// no bar is counted.
CKitControlBar* CKitDockBarRow::GetFirstVisibleBar(BOOL bFirst) const {
  POSITION pos = bFirst ? m_lstControlBars.GetHeadPosition() : m_lstControlBars.GetTailPosition();
  while (pos != nullptr) {
    CKitControlBar* bar = AsBar(bFirst ? m_lstControlBars.GetNext(pos) : m_lstControlBars.GetPrev(pos));
    if (IsCounted(bar)) return bar;
  }
  return nullptr;
}

// A positive result is how far the bar sticks out of the row at that end, a negative one is the
// gap left there. Without a bar, the head or tail of the list is measured even if it is hidden.
int CKitDockBarRow::GetOverhang(CKitControlBar* pBar, BOOL bAtStart) const {
  if (pBar == nullptr) {
    if (m_lstControlBars.IsEmpty()) return 0;
    pBar = AsBar(bAtStart ? m_lstControlBars.GetHead() : m_lstControlBars.GetTail());
  }
  CRect row, r = WinRect(pBar);
  GetWindowRect(row);
  return bAtStart ? Start(row) - Start(r) : End(r) - End(row);
}

// The end is in the dock bar's client coordinates and belongs to the tail of the list, hidden or
// not. An empty row gives 0, which AddControlBar takes as nothing to append after.
int CKitDockBarRow::GetLastBarEnd() const {
  if (m_lstControlBars.IsEmpty()) return 0;
  CRect r = WinRect(AsBar(m_lstControlBars.GetTail()));
  ScreenToClient(r);
  return End(r);
}

void CKitDockBarRow::GetOffsetAlongRow(const CRect& rect, CSize& sizeOffset, BOOL bForward) const {
  const int length = bForward ? Extent(rect) : -Extent(rect);
  sizeOffset = IsHorizontal() ? CSize(length, 0) : CSize(0, length);
}

void CKitDockBarRow::RedrawControlBars() {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
    if (bar->GetSafeHwnd()) bar->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }
}

// ---------------------------------------------------------------- placing and removing

BOOL CKitDockBarRow::AddControlBar(CKitControlBar* pBar, int /*nDockMethod*/, LPCRECT lpRect, BOOL bAddLast) {
  CRect rowClient;
  GetWindowRect(rowClient);
  ScreenToClient(rowClient);
  int along, across;
  // A given rectangle is in screen coordinates and sets only the position along the row. Its size
  // is not used, because the bar's own fixed layout decides that.
  if (lpRect != nullptr && !::IsRectEmpty(lpRect)) {
    CRect r(lpRect);
    ScreenToClient(r);
    along = Start(r) - Start(rowClient);
    CRect dockClient;
    m_pParentDockBar->GetClientRect(dockClient);
    across = (IsHorizontal() ? dockClient.top : dockClient.left) + m_nRowOffset;
  } else {
    int start = 0;
    // If the last bar ends at 120, the new one starts at 134. In an empty row it starts at the
    // row's beginning.
    if (bAddLast && GetLastBarEnd() > 0) start = GetLastBarEnd() + kRowBarSpacing;
    CRect rowOnly;
    ScreenToRowClient(rowOnly);
    along = Start(rowOnly) + start;
    across = m_nRowOffset + (m_bExtraBefore ? m_nExtraSpace : 0);
  }
  const CSize size = pBar->CalcFixedLayout(FALSE, IsHorizontal());
  const int x = IsHorizontal() ? along : across;
  const int y = IsHorizontal() ? across : along;
  HDWP now = nullptr;
  // The window must be in place before InsertBarInOrder runs, since that method finds the list
  // position from the window rectangle.
  pBar->SetWindowPos(nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, now);
  InsertBarInOrder(pBar);
  pBar->UpdateLayoutRect();
  return TRUE;
}

BOOL CKitDockBarRow::AddDraggedBar(CKitControlBar* pBar, int nDockMethod) {
  CRect r = WinRect(pBar);
  ScreenToClient(r);
  // For docking methods other than the mouse, the bar keeps the place along the row where its
  // window already is.
  int along = Start(r);
  if (nDockMethod == DOCK_BY_MOUSE) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    m_pParentDockBar->ScreenToClient(&cursor);
    // The grabbed point stays under the cursor: the hot spot is in client
    // coordinates, so the bar's non-client border comes off as well.
    CRect client;
    pBar->GetClientRect(client);
    pBar->ClientToScreen(client);
    CRect window = WinRect(pBar);
    const int border = IsHorizontal() ? client.left - window.left : client.top - window.top;
    // With the cursor at 200, a hot spot of 12 and a border of 3, the window starts at 185. Its
    // client area then starts at 188, and the hot spot lies at 200 again.
    along = (IsHorizontal() ? cursor.x - pBar->m_ptClientHotSpot.x : cursor.y - pBar->m_ptClientHotSpot.y) - border;
  }
  const int x = IsHorizontal() ? along : m_nRowOffset;
  const int y = IsHorizontal() ? m_nRowOffset : along;
  HDWP now = nullptr;
  pBar->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, now);
  InsertBarInOrder(pBar);
  pBar->UpdateLayoutRect();
  return TRUE;
}

// Keeps the list sorted by the bars' position on screen. ShiftBars, PushNeighbours and the fitting
// passes take the next list entry for the next bar along the row, so an unsorted list would make
// them push the wrong bars.
void CKitDockBarRow::InsertBarInOrder(CKitControlBar* pBar) {
  const CRect r = WinRect(pBar);
  POSITION before = nullptr;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    POSITION here = pos;
    CKitControlBar* other = AsBar(m_lstControlBars.GetNext(pos));
    // The comparison is strict, so a bar that starts exactly where another one does goes in behind
    // it.
    if (other != pBar && Start(WinRect(other)) > Start(r)) {
      before = here;
      break;
    }
  }
  if (before != nullptr)
    m_lstControlBars.InsertBefore(before, pBar);
  else
    m_lstControlBars.AddTail(pBar);

  RefreshVisibility(TRUE);
  const int thickness = Thickness(r);
  // A bar thicker than the row makes the row grow here. With a row height of 20, a bar of 26 and
  // an extra space of 4, the dock bar is asked for 30. A thinner bar changes nothing; shrinking is
  // left to RemoveControlBar.
  if (m_nRowHeight < thickness) m_pParentDockBar->ResizeRow(this, thickness + m_nExtraSpace, TRUE);
  pBar->m_pDockBarRow = this;
  FitBars(pBar);
}

// Takes the bar out first and then lets the others use the room: they return to their layout
// places, grow into the free length, and the row becomes thinner if its thickest bar has gone. A
// bar that isn't in the row is ignored.
void CKitDockBarRow::RemoveControlBar(CKitControlBar* pBar) {
  POSITION pos = m_lstControlBars.Find(pBar);
  if (pos == nullptr) return;
  HDWP now = nullptr;
  // The bar is stretched while it still belongs to the row, before its row pointer is cleared.
  pBar->StretchBar(65535, now);
  m_lstControlBars.RemoveAt(pos);
  pBar->m_pDockBarRow = nullptr;
  if (m_lstControlBars.IsEmpty()) {
    // The dock bar deletes this row: nothing may touch it afterwards.
    m_pParentDockBar->RemoveRow(this);
    return;
  }
  UpdateBarsLayout(TRUE, pBar);
  GrowShrunkBars();
  RefreshVisibility(FALSE);
  // Hidden bars are measured too, so the row stays thick enough for a bar that is shown again
  // later.
  const int thickest = GetMaxBarThickness(FALSE);
  if (thickest < m_nRowHeight) {
    m_pParentDockBar->ResizeRow(this, thickest, TRUE);
    m_nRowHeight = thickest;
  }
}

// Swaps only the list entry. Neither window moves, and the row pointers of both bars stay as they
// were.
BOOL CKitDockBarRow::ReplaceControlBar(CKitControlBar* pBarOld, CKitControlBar* pBarNew) {
  POSITION pos = m_lstControlBars.Find(pBarOld);
  if (pos == nullptr) return FALSE;
  m_lstControlBars.SetAt(pos, pBarNew);
  return TRUE;
}

// Changes the stored height before the bars recalculate, so a bar that asks the row for its
// rectangle gets the new one.
int CKitDockBarRow::Resize(int nDelta) {
  m_nRowHeight += nDelta;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstControlBars.GetNext(pos);
    if (obj->IsKindOf(RUNTIME_CLASS(CKitControlBar))) AsBar(obj)->RecalcLayout();
  }
  return nDelta;
}

// Moves the row across the dock bar. The offset changes after the bars have moved, so
// GetWindowRect gives the old strip until the loop is done.
void CKitDockBarRow::Move(int nDelta) {
  const DWORD across = IsHorizontal() ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstControlBars.GetNext(pos);
    if (obj->IsKindOf(RUNTIME_CLASS(CKitControlBar))) AsBar(obj)->MoveByAlignment(across, nDelta);
  }
  m_nRowOffset += nDelta;
}

// ---------------------------------------------------------------- fitting

void CKitDockBarRow::ShiftBars(CKitControlBar* pBar, int nAmount, BOOL bForward) {
  // Pushes a run of bars, starting with pBar or with the bar at the end the push comes from. The
  // amount must be positive for a forward push and negative for a backward one; otherwise the loop
  // stops at its first counted bar.
  ASSERT(!m_lstControlBars.IsEmpty());
  if (m_lstControlBars.IsEmpty() || nAmount == 0) return;
  POSITION pos = pBar != nullptr ? m_lstControlBars.Find(pBar)
                                 : (bForward ? m_lstControlBars.GetHeadPosition() : m_lstControlBars.GetTailPosition());
  int remaining = nAmount;
  bool first = true;
  CRect previous;
  HDWP now = nullptr;
  while (pos != nullptr) {
    CKitControlBar* bar = AsBar(bForward ? m_lstControlBars.GetNext(pos) : m_lstControlBars.GetPrev(pos));
    if (!IsCounted(bar)) continue;
    CRect r = WinRect(bar);
    // The gap to the bar before it takes up part of the push.
    if (!first) remaining += bForward ? -(Start(r) - End(previous)) : Start(previous) - End(r);
    // Once the gaps have absorbed the whole push, the bars further on can stay where they are.
    if (bForward ? remaining < 1 : remaining >= 0) break;
    previous = r;
    first = false;
    OffsetAlong(r, remaining);
    PlaceBar(bar, r, now);
  }
}

// Removes overlaps outward from pBar, which itself stays put. Each bar is compared with the one
// just handled, so a push runs on along the row, and gaps are left open.
void CKitDockBarRow::PushNeighbours(CKitControlBar* pBar, BOOL bForward, HDWP& hdwp) {
  POSITION pos = m_lstControlBars.Find(pBar);
  if (pos == nullptr) return;
  bForward ? m_lstControlBars.GetNext(pos) : m_lstControlBars.GetPrev(pos);
  CKitControlBar* b = pBar;
  while (pos != nullptr) {
    CKitControlBar* c = AsBar(bForward ? m_lstControlBars.GetNext(pos) : m_lstControlBars.GetPrev(pos));
    if (!IsCounted(c)) continue;
    const CRect rb = WinRect(b);
    CRect rc = WinRect(c);
    // Touching bars stay where they are: nothing is queued for them, so that
    // a stale queued place cannot undo a later immediate move.
    if (bForward && Start(rc) < End(rb)) {
      // With one bar at 0-100 and the next at 80-150, the overlap is 20 and the second moves to
      // 100-170.
      OffsetAlong(rc, End(rb) - Start(rc));
      PlaceBar(c, rc, hdwp);
    } else if (!bForward && End(rc) > Start(rb)) {
      OffsetAlong(rc, -(End(rc) - Start(rb)));
      PlaceBar(c, rc, hdwp);
    }
    b = c;
  }
}

// Makes the bars lie side by side inside the row in a fixed order: remove overlaps around the
// anchor, push in what sticks out at the start, pull back what sticks out at the end, and shrink
// bars only if the row is really too short. An empty row rectangle leaves everything alone.
void CKitDockBarRow::FitRects(CKitControlBar* pAnchor, BOOL /*bBuffered*/) {
  CRect row;
  GetWindowRect(row);
  if (m_lstControlBars.IsEmpty() || row.IsRectEmpty()) return;
  HDWP now = nullptr;
  const int free = GetFreeLength(FALSE);
  // A lone bar needs no pushing: it gives up the missing length and goes to the start of the row.
  // The count is that of the list, so a hidden second bar rules this path out.
  if (m_lstControlBars.GetCount() == 1 && free < 0) {
    CKitControlBar* bar = pAnchor != nullptr ? pAnchor : AsBar(m_lstControlBars.GetHead());
    bar->StretchBar(free, now);
    const int x = IsHorizontal() ? 0 : m_nRowOffset;
    const int y = IsHorizontal() ? m_nRowOffset : 0;
    bar->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, now);
    return;
  }
  if (pAnchor != nullptr) PushNeighbours(pAnchor, FALSE, now);
  PushNeighbours(pAnchor != nullptr ? pAnchor : AsBar(m_lstControlBars.GetHead()), TRUE, now);

  CKitControlBar* first = GetFirstVisibleBar(TRUE);
  if (first == nullptr) return;
  // The start comes before the end because pushing bars in here may move the last one out at the
  // far side, where the next step catches it.
  int over = GetOverhang(first, TRUE);
  if (over > 0) ShiftBars(first, over, TRUE);

  CKitControlBar* last = GetFirstVisibleBar(FALSE);
  over = GetOverhang(last, FALSE);
  if (over <= 0) return;
  // Pull the run back into the row; what still sticks out is the excess
  // the bars must give up.
  ShiftBars(last, free > 0 ? -over : std::abs(free) - over, FALSE);
  if (free >= 0) return;
  int excess = free;
  POSITION pos = m_lstControlBars.Find(last);
  while (pos != nullptr) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetPrev(pos));
    if (!IsCounted(bar)) continue;
    // Starts at the last bar with the excess as a negative number. If the excess is -50 and the
    // last bar gives up 20, it moves back by the 30 still missing; the bar before it then gets
    // -30. Moving each bar by what the earlier ones have yet to give up keeps the run closed.
    const int done = bar->StretchBar(excess, now);
    OffsetControlBar(bar, std::abs(excess) - std::abs(done), FALSE, now);
    if (done == excess) break;
    excess -= done;
  }
}

void CKitDockBarRow::FitBars(CKitControlBar* pAnchor) { FitRects(pAnchor, FALSE); }

// Offers the spare length to the bars from the head on, then fits the row again, because a bar
// that grew may now overlap the next one.
void CKitDockBarRow::GrowShrunkBars() {
  if (m_lstControlBars.IsEmpty()) return;
  int free = GetFreeLength(FALSE);
  HDWP now = nullptr;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr && free >= 1;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
    if (!IsCounted(bar)) continue;
    // StretchBar returns what the bar took. With 60 free and 40 taken by the first bar, the second
    // is offered 20.
    free -= bar->StretchBar(free, now);
  }
  FitBars(nullptr);
}

void CKitDockBarRow::GrowShrunkBarsBuffered() {
  // The same outcome as the immediate passes; the windows simply move as the
  // passes go.
  GrowShrunkBars();
}

// Works in two directions: with bRestore the windows go back to their layout rectangles, without
// it the layout rectangles are updated. pExcept is left out in both.
void CKitDockBarRow::UpdateBarsLayout(BOOL bRestore, CKitControlBar* pExcept) {
  if (!bRestore) {
    for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
      CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
      if (bar != pExcept && IsCounted(bar)) bar->UpdateLayoutRect();
    }
    return;
  }
  // The count is only a starting size for the batch, so bars that need no move do no harm.
  HDWP batch = ::BeginDeferWindowPos(static_cast<int>(m_lstControlBars.GetCount()));
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
    if (bar == pExcept || !IsCounted(bar)) continue;
    CRect layout;
    bar->GetLayoutRectScreen(layout);
    // Only the position and length along the row are restored; the place across it comes from the
    // present window.
    if (layout != WinRect(bar)) SetControlBarSpan(bar, Start(layout), End(layout), batch);
  }
  // The batch handle becomes null if a deferred move fails, and then there is nothing to finish.
  if (batch != nullptr) ::EndDeferWindowPos(batch);
}

// ---------------------------------------------------------------- dragging along the row

BOOL CKitDockBarRow::GetAvailableMove(CKitControlBar* pBar, BOOL bForward, int& nRoom) const {
  // Works out how far pBar could go if the bars on that side were packed tightly against the row's
  // end. In a row 0-500, a bar at 100-200 with 150 of bars ahead has 150 of room forward. With 60
  // of bars before it, the backward room is -40, as the sign gives the direction.
  const CRect r = WinRect(pBar);
  int total = 0;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
    if (bar == pBar || !IsCounted(bar)) continue;
    const CRect other = WinRect(bar);
    const bool before = Start(other) < Start(r);
    if (bForward != before) total += Extent(other);
  }
  CRect row;
  GetWindowRect(row);
  nRoom = bForward ? End(row) - End(r) - total : Start(row) - Start(r) + total;
  return bForward ? nRoom > 0 : nRoom < 0;
}

// Uses only the part of the mouse movement that runs along the row. The neighbours make way for
// the future rectangle first, then the dragged bar moves at once, and FitBars settles what is
// left.
void CKitDockBarRow::MoveControlBarBy(CKitControlBar* pBar, int dx, int dy, BOOL bSwapAllowed, HDWP& hdwp) {
  int step = IsHorizontal() ? dx : dy;
  const BOOL forward = step >= 0;
  int room = 0;
  if (!GetAvailableMove(pBar, forward, room)) return;
  // The room carries the same sign as the step, so a step of -40 with a room of -25 becomes -25.
  if (std::abs(room) < std::abs(step)) step = room;
  CRect r = WinRect(pBar);
  OffsetAlong(r, step);
  ResolveOverlap(r, pBar, forward, step, bSwapAllowed, hdwp);
  HDWP now = nullptr;
  PlaceBar(pBar, r, now);
  FitBars(pBar);
}

BOOL CKitDockBarRow::ResolveOverlap(CRect& rectNew, CKitControlBar* pBar, BOOL bForward, int nStep,
                                    BOOL bSwapAllowed, HDWP& hdwp) {
  // A bar that is alone, or the only one counted, has nobody to make way for it.
  if (m_lstControlBars.GetCount() <= 1 || GetBarCount() <= 1) return TRUE;
  CKitControlBar* hit = nullptr;
  CRect hitRect;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
    if (bar == pBar || !IsCounted(bar)) continue;
    CRect inter;
    // The test uses the rectangle the bar is about to take, and the first overlapping bar in list
    // order is the one handled.
    if (inter.IntersectRect(WinRect(bar), rectNew)) {
      hit = bar;
      hitRect = WinRect(bar);
      break;
    }
  }
  if (hit == nullptr) {
    PullTrailingBars(pBar, nStep, bForward, hdwp);
    return TRUE;
  }
  CRect layout, inter;
  hit->GetLayoutRectScreen(layout);
  const CRect dragged = WinRect(pBar);
  const bool passed = bForward ? Start(layout) < Start(dragged) : Start(layout) >= Start(dragged);
  if (inter.IntersectRect(rectNew, layout) && bSwapAllowed && passed) {
    // The neighbour jumps to the other side once the dragged bar has passed
    // the place it held when the drag began.
    const int ext = Extent(hitRect);
    // The neighbour ends up flush against the dragged bar's new rectangle on the side it came
    // from. For a forward drag to 150, a neighbour of length 60 gets 90-150.
    if (bForward)
      SetControlBarSpan(hit, Start(rectNew) - ext, Start(rectNew), hdwp);
    else
      SetControlBarSpan(hit, End(rectNew), End(rectNew) + ext, hdwp);
    // The list must follow the swap on screen, or the PushNeighbours call below would walk in the
    // wrong order.
    m_lstControlBars.RemoveAt(m_lstControlBars.Find(hit));
    POSITION at = m_lstControlBars.Find(pBar);
    if (bForward)
      m_lstControlBars.InsertBefore(at, hit);
    else
      m_lstControlBars.InsertAfter(at, hit);
    PushNeighbours(hit, !bForward, hdwp);
    POSITION pos = m_lstControlBars.Find(pBar);
    bForward ? m_lstControlBars.GetNext(pos) : m_lstControlBars.GetPrev(pos);
    while (pos != nullptr) {
      CKitControlBar* bar = AsBar(bForward ? m_lstControlBars.GetNext(pos) : m_lstControlBars.GetPrev(pos));
      if (!IsCounted(bar)) continue;
      CRect barLayout;
      bar->GetLayoutRectScreen(barLayout);
      // The bars ahead that were pushed off their layout places move back into the length the
      // neighbour left, less the current step: 60 and a step of 5 give 55.
      if (barLayout != WinRect(bar)) OffsetControlBar(bar, ext - std::abs(nStep), !bForward, hdwp);
    }
    return TRUE;
  }
  // Without a swap the neighbour is pushed by the depth of the overlap. A new rectangle of 100-200
  // against a bar at 180-260 moves that bar by 20, and the bars beyond it follow if they now
  // overlap.
  inter.IntersectRect(hitRect, rectNew);
  OffsetControlBar(hit, Extent(inter), bForward, hdwp);
  PushNeighbours(hit, bForward, hdwp);
  PullTrailingBars(pBar, nStep, bForward, hdwp);
  return TRUE;
}

// Walks the bars on the side the dragged bar is leaving and lets those that are off their layout
// rectangles follow it. Bars already in place stay there.
void CKitDockBarRow::PullTrailingBars(CKitControlBar* pBar, int nStep, BOOL bForward, HDWP& hdwp) {
  POSITION pos = m_lstControlBars.Find(pBar);
  if (pos == nullptr) return;
  bForward ? m_lstControlBars.GetPrev(pos) : m_lstControlBars.GetNext(pos);
  const int step = std::abs(nStep);
  while (pos != nullptr) {
    CKitControlBar* bar = AsBar(bForward ? m_lstControlBars.GetPrev(pos) : m_lstControlBars.GetNext(pos));
    if (!IsCounted(bar)) continue;
    CRect layout;
    bar->GetLayoutRectScreen(layout);
    const CRect window = WinRect(bar);
    if (layout == window) continue;
    const bool ahead = bForward ? Start(layout) < Start(window) : Start(layout) >= Start(window);
    // If the layout place still lies in the drag direction, the bar stops there: a step of 20 with
    // the place 8 away moves it by 8.
    const int amount = ahead ? step : std::min(step, std::abs(Start(layout) - Start(window)));
    OffsetControlBar(bar, amount, bForward, hdwp);
    PushNeighbours(bar, !bForward, hdwp);
  }
}

// ---------------------------------------------------------------- length changes and visibility

void CKitDockBarRow::RefitToLength(CRect rectNew, int nEdge, BOOL bGrow, int nAmount) {
  // The new rectangle comes in the dock bar's client coordinates and is converted below, because
  // the bars are measured on screen.
  CRect row;
  GetWindowRect(row);
  if (m_lstControlBars.IsEmpty() || GetBarCount() == 0 || row.IsRectEmpty()) return;
  CRect newScreen = rectNew;
  m_pParentDockBar->ClientToScreen(newScreen);
  const int delta = Extent(newScreen) - Extent(row);

  // A bar that allows no siblings simply takes the whole row, so the fitting passes are skipped.
  if (IsSoleBarRow()) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetHead());
    const int length = Extent(newScreen);
    HDWP now = nullptr;
    bar->SetWindowPos(nullptr, 0, 0, IsHorizontal() ? length : m_nRowHeight, IsHorizontal() ? m_nRowHeight : length,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, now);
    bar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return;
  }

  // The row's rectangle follows the dock bar, which moves only after its
  // rows were refitted: the passes run against the new length.
  m_nLengthOverride = Extent(newScreen);
  const int free = GetFreeLength(TRUE);
  // The free length is already measured against the new row. Going from 500 to 420 with 60 free
  // still counts as shrinking when bGrow is FALSE, because 60 is less than the change of 80.
  const bool shrink = free < 0 || (!bGrow && free >= 0 && free < std::abs(delta));
  if (shrink && !bGrow) {
    FitBars(nullptr);
  } else if (shrink) {
    GrowShrunkBars();
  } else {
    GrowShrunkBars();
    // An edge of -1 means that no edge is being dragged, as in the call from ShowControlBar; the
    // bars then aren't drawn towards their layout places.
    if (nEdge != -1 && bGrow && GetFreeLength(TRUE) + delta > 0) {
      const bool alongEdge = IsHorizontal() ? (nEdge == WMSZ_LEFT || nEdge == WMSZ_RIGHT)
                                            : (nEdge == WMSZ_TOP || nEdge == WMSZ_BOTTOM);
      HDWP now = nullptr;
      for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
        CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
        if (!IsCounted(bar)) continue;
        CRect layout;
        bar->GetLayoutRectScreen(layout);
        const CRect window = WinRect(bar);
        if (layout == window) continue;
        const BOOL forward = Start(window) <= Start(layout);
        // A bar approaches its layout place by no more than the edge moved: an amount of 15 with
        // the place 40 away gives 15. Dragging an edge across the row gives 0.
        const int amount = alongEdge ? std::min(std::abs(nAmount), std::abs(Start(layout) - Start(window))) : 0;
        int room = 0;
        if (amount != 0 && GetAvailableMove(bar, forward, room)) OffsetControlBar(bar, amount, forward, now);
      }
    }
  }
  // The override has to be cleared on the way out, or later measurements would keep this length
  // instead of following the dock bar.
  m_nLengthOverride = -1;
}

// The row counts as visible as soon as one of its bars does, and the dock bar is told only when
// that state changes.
void CKitDockBarRow::RefreshVisibility(BOOL bDelay) {
  CWnd* frame = m_pParentDockBar != nullptr && m_pParentDockBar->GetSafeHwnd() ? m_pParentDockBar->GetTopLevelParent()
                                                                               : nullptr;
  const bool frameShown = frame != nullptr && frame->IsWindowVisible();
  BOOL visible = FALSE;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr && !visible;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
    // While the frame is hidden, a bar restored from the registry answers with its stored state
    // instead of its window style.
    if (!frameShown && bar->IsRestoredFromRegistry())
      visible = bar->GetRecentVisibleState();
    else
      visible = bar->GetSafeHwnd() && (bar->GetStyle() & WS_VISIBLE) != 0;
  }
  if (visible != m_bVisible) SetRowVisible(visible, bDelay);
  m_bVisible = visible;
}

// The flag is set before the dock bar is called, so a CalcFixedLayout made during ShowRow already
// answers for the new state.
void CKitDockBarRow::SetRowVisible(BOOL bShow, BOOL bDelay) {
  m_bVisible = bShow;
  m_pParentDockBar->ShowRow(this, bShow, !bDelay);
}

BOOL CKitDockBarRow::ShowControlBar(CKitControlBar* pBar, BOOL bShow, BOOL bDelay) {
  if (!Contains(pBar)) return FALSE;
  // The window style must change first, since RefreshVisibility reads it to decide on the row.
  pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
  RefreshVisibility(bDelay);
  if (!bShow) {
    // Hiding a bar frees length for the others at once, even with bDelay. Showing one fits the row
    // around it only when the layout isn't delayed.
    GrowShrunkBars();
  } else if (!bDelay) {
    pBar->AdjustLayout();
    FitBars(pBar);
  }
  if (!bDelay) {
    CRect rect;
    ScreenToRowClient(rect);
    m_pParentDockBar->RefitRows(rect);
    RefitToLength(rect, -1, FALSE, 0);
  }
  return TRUE;
}

// Lays the counted bars out from the given offset in list order and lets each recalculate its
// layout for the length it had before the move.
void CKitDockBarRow::PlaceBarsInSequence(int nStart, int nSpacing) {
  CRect row;
  GetWindowRect(row);
  int position = Start(row) + nStart;
  HDWP now = nullptr;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(pos));
    if (!IsCounted(bar)) continue;
    // Bars of one group touch with a one-pixel overlap; groups stand apart.
    if (!bar->m_bGroupStart) position -= nSpacing + 1;
    CRect r = WinRect(bar);
    const int ext = Extent(r);
    OffsetAlong(r, position - Start(r));
    PlaceBar(bar, r, now);
    bar->CalcLayoutForLength(ext, !IsHorizontal());
    // The rectangle is read again because the layout call may have changed the bar's length.
    position += Extent(WinRect(bar)) + nSpacing;
  }
}

// Goes back from pBar to the nearest group start, then forward to the group end or the end of the
// row. Bars are appended to the list, which isn't emptied first. If no group start is found,
// nothing is added.
void CKitDockBarRow::GetGroupBars(CKitControlBar* pBar, CObList& lst) const {
  POSITION pos = m_lstControlBars.Find(pBar);
  if (pos == nullptr) return;
  POSITION start = nullptr;
  for (POSITION p = pos; p != nullptr;) {
    POSITION here = p;
    if (AsBar(m_lstControlBars.GetPrev(p))->m_bGroupStart) {
      start = here;
      break;
    }
  }
  for (POSITION p = start; p != nullptr;) {
    CKitControlBar* bar = AsBar(m_lstControlBars.GetNext(p));
    lst.AddTail(bar);
    if (bar->m_bGroupEnd) break;
  }
}
