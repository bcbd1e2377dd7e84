// The drawing parts of appointments: pieces per displayed date, their edge
// flags, hit codes, and the hand-over of pieces to the view and to printing.
#include "kitappointment.h"
#include "kitplanner.h"

using kitplanner::IsZeroDate;

// ---------------------------------------------------------------------------
// CKitAppointmentDSMap

void CKitAppointmentDSMap::Add(const COleDateTime& date, const CRect& rect) {
  // A date that already has a piece only gets a new rectangle. If that piece covers several dates,
  // the rectangle is replaced for all of them.
  if (!m_Intervals.empty()) {
    if (CKitAppointmentDrawStruct* pDS = Get(date)) {
      pDS->SetRect(rect);
      return;
    }
  }
  CKitAppointmentDrawStruct* pDS = nullptr;
  if (m_Intervals.empty()) {
    pDS = CreateDrawStruct();
    // The first piece is taken to hold the start; SetRectParts removes the flag when the
    // appointment began before the shown days.
    pDS->SetBorder(CKitAppointmentDrawStruct::BORDER_START);
  } else {
    XDateInterval& last = m_Intervals.back();
    CKitAppointmentDrawStruct* pLast = last.m_pDS;
    // The next day in the same row widens the last piece.
    if (last.m_dtTo < date && kitplanner::WholeDays(date - last.m_dtTo) <= 1 &&
        pLast->GetRect().top == rect.top && pLast->GetRect().bottom == rect.bottom) {
      // With Tuesday at 100 to 200 and Wednesday at 200 to 300 in the same row, one piece from 100
      // to 300 covers both dates.
      CRect united;
      united.UnionRect(pLast->GetRect(), rect);
      pLast->SetRect(united);
      pLast->SetBorder(pLast->GetBorder() | CKitAppointmentDrawStruct::BORDER_FINISH);
      last.m_dtTo = date;
      return;
    }
    // A new row or a gap in the dates begins another piece. The finish flag moves to it, so pieces
    // in the middle carry neither flag.
    pLast->SetBorder(pLast->GetBorder() & ~CKitAppointmentDrawStruct::BORDER_FINISH);
    pDS = CreateDrawStruct();
    pDS->SetBorder(CKitAppointmentDrawStruct::BORDER_FINISH);
  }
  m_Intervals.push_back({date, date, pDS});
  pDS->SetRect(rect);
}

CKitAppointmentDrawStruct* CKitAppointmentDSMap::Get(const COleDateTime& date) const {
  // Both ends of a piece's interval count, and the whole date value is compared, so callers must
  // pass dates in the form they were added with.
  for (const XDateInterval& i : m_Intervals)
    if (!(date < i.m_dtFrom) && !(i.m_dtTo < date)) return i.m_pDS;
  return nullptr;
}

CKitAppointmentDrawStruct* CKitAppointmentDSMap::HitTest(const CPoint& point) const {
  // Hidden pieces are passed over, and the first hit in the order of adding wins.
  for (const XDateInterval& i : m_Intervals)
    if (i.m_pDS->IsVisible() && i.m_pDS->GetRect().PtInRect(point)) return i.m_pDS;
  return nullptr;
}

BOOL CKitAppointmentDSMap::PointInRect(const CPoint& point) const { return HitTest(point) != nullptr; }

BOOL CKitAppointmentDSMap::PointInRectEdit(const CPoint& point) const {
  for (const XDateInterval& i : m_Intervals) {
    // Only the extended pieces have edit rectangles; a plain one, as used for printing, fails the
    // cast and is skipped.
    auto* pEx = dynamic_cast<CKitAppointmentDrawStructEx*>(i.m_pDS);
    if (pEx != nullptr && pEx->IsVisible() && pEx->GetRectEdit().PtInRect(point)) return TRUE;
  }
  return FALSE;
}

BOOL CKitAppointmentDSMap::PointInRectEditHitTest(const CPoint& point) const {
  for (const XDateInterval& i : m_Intervals) {
    auto* pEx = dynamic_cast<CKitAppointmentDrawStructEx*>(i.m_pDS);
    if (pEx != nullptr && pEx->IsVisible() && pEx->GetRectEditHitTest().PtInRect(point)) return TRUE;
  }
  return FALSE;
}

void CKitAppointmentDSMap::RemoveAll() {
  // The map owns its pieces, so pointers obtained from Get or HitTest are invalid after this.
  for (XDateInterval& i : m_Intervals) delete i.m_pDS;
  m_Intervals.clear();
}

// ---------------------------------------------------------------------------
// Appointment pieces

CKitAppointmentDrawStructEx* CKitAppointment::DrawPart(const COleDateTime& date) const {
  // A zero date stands for "no particular day" and gives no piece, which sends the callers to the
  // single members. The cast relies on the drawing map holding extended pieces.
  if (IsZeroDate(date) || m_partsDraw.IsEmpty()) return nullptr;
  return static_cast<CKitAppointmentDrawStructEx*>(m_partsDraw.Get(date));
}

CKitAppointmentDrawStruct* CKitAppointment::PrintPart(const COleDateTime& date) const {
  if (IsZeroDate(date) || m_partsPrint.IsEmpty()) return nullptr;
  return m_partsPrint.Get(date);
}

CRect CKitAppointment::GetRectDraw(const COleDateTime& date) const {
  CKitAppointmentDrawStructEx* p = DrawPart(date);
  // A date without a piece also falls back to the single rectangle, while IsVisibleDraw answers
  // FALSE for it; check visibility before relying on the rectangle.
  return p != nullptr ? p->GetRect() : m_rectDraw;
}

CRect CKitAppointment::GetRectEdit(const COleDateTime& date) const {
  CKitAppointmentDrawStructEx* p = DrawPart(date);
  return p != nullptr ? p->GetRectEdit() : m_rectEdit;
}

void CKitAppointment::SetRectEdit(const CRect& rect, const COleDateTime& date) {
  // The single member is written only when there are no pieces or no date. With pieces present, a
  // date that has none is ignored.
  if (IsZeroDate(date) || m_partsDraw.IsEmpty()) {
    m_rectEdit = rect;
  } else if (CKitAppointmentDrawStructEx* p = DrawPart(date)) {
    p->SetRectEdit(rect);
  }
}

CRect CKitAppointment::GetRectEditHitTest(const COleDateTime& date) const {
  CKitAppointmentDrawStructEx* p = DrawPart(date);
  return p != nullptr ? p->GetRectEditHitTest() : m_rectEditHitTest;
}

void CKitAppointment::SetRectEditHitTest(const CRect& rect, const COleDateTime& date) {
  if (IsZeroDate(date) || m_partsDraw.IsEmpty()) {
    m_rectEditHitTest = rect;
  } else if (CKitAppointmentDrawStructEx* p = DrawPart(date)) {
    p->SetRectEditHitTest(rect);
  }
}

BOOL CKitAppointment::IsVisibleDraw(const COleDateTime& date) const {
  if (IsZeroDate(date) || m_partsDraw.IsEmpty()) return m_bVisibleDraw;
  // Once pieces exist, the single flag no longer counts for a given date: a day without a piece is
  // not visible.
  CKitAppointmentDrawStructEx* p = DrawPart(date);
  return p != nullptr && p->IsVisible();
}

void CKitAppointment::SetVisibleDraw(BOOL bVisible, const COleDateTime& date) {
  if (IsZeroDate(date) || m_partsDraw.IsEmpty())
    m_bVisibleDraw = bVisible;
  else if (CKitAppointmentDrawStructEx* p = DrawPart(date))
    p->SetVisible(bVisible);
}

BOOL CKitAppointment::IsToolTipNeeded(const COleDateTime& date) const {
  if (IsZeroDate(date) || m_partsDraw.IsEmpty()) return m_bToolTipNeeded;
  CKitAppointmentDrawStructEx* p = DrawPart(date);
  return p != nullptr && p->IsToolTipNeeded();
}

void CKitAppointment::SetToolTipNeeded(BOOL bNeeded, const COleDateTime& date) {
  if (IsZeroDate(date) || m_partsDraw.IsEmpty())
    m_bToolTipNeeded = bNeeded;
  else if (CKitAppointmentDrawStructEx* p = DrawPart(date))
    p->SetToolTipNeeded(bNeeded);
}

// Returns to the state before any layout. Pieces must go before a new layout, because SetRectParts
// adds to those already in the map.
void CKitAppointment::ResetDraw() {
  m_rectDraw.SetRectEmpty();
  m_rectEdit.SetRectEmpty();
  m_rectEditHitTest.SetRectEmpty();
  m_bVisibleDraw = FALSE;
  m_bToolTipNeeded = FALSE;
  m_partsDraw.RemoveAll();
}

CRect CKitAppointment::GetRectPrint(const COleDateTime& date) const {
  CKitAppointmentDrawStruct* p = PrintPart(date);
  return p != nullptr ? p->GetRect() : m_rectPrint;
}

// Printing has its own rectangle, flag and pieces, so resetting it leaves the screen layout alone.
void CKitAppointment::ResetPrint() {
  m_rectPrint.SetRectEmpty();
  m_bVisiblePrint = FALSE;
  m_partsPrint.RemoveAll();
}

BOOL CKitAppointment::IsVisiblePrint(const COleDateTime& date) const {
  if (IsZeroDate(date) || m_partsPrint.IsEmpty()) return m_bVisiblePrint;
  CKitAppointmentDrawStruct* p = PrintPart(date);
  return p != nullptr && p->IsVisible();
}

void CKitAppointment::SetVisiblePrint(BOOL bVisible, const COleDateTime& date) {
  if (IsZeroDate(date) || m_partsPrint.IsEmpty())
    m_bVisiblePrint = bVisible;
  else if (CKitAppointmentDrawStruct* p = PrintPart(date))
    p->SetVisible(bVisible);
}

void CKitAppointment::SetRectParts(CKitAppointmentDSMap& map, CRect& rectOne, const CRect& rect,
                                   const COleDateTime& date, const COleDateTime& dtStart,
                                   const COleDateTime& dtFinish, BOOL bAllDay) {
  // An appointment within one day needs no pieces and uses the single rectangle; so does a call
  // without a date.
  if (IsZeroDate(date) || CKitPlannerView::IsSameDay(dtStart, dtFinish)) {
    rectOne = rect;
    return;
  }
  // Read before anything is added, since the border flags below depend on whether this is the
  // first piece.
  const BOOL bWasEmpty = map.IsEmpty();
  const BOOL bStartDay = CKitPlannerView::IsSameDay(date, dtStart);
  BOOL bFinishDay = CKitPlannerView::IsSameDay(date, dtFinish);
  const COleDateTimeSpan oneDay(1, 0, 0, 0);
  CKitAppointmentDrawStruct* pDS = nullptr;
  // All-day finishes are at midnight too but mean the whole last day, so they are left out of this
  // rule.
  const bool bMidnight = !bAllDay && dtFinish.GetHour() == 0 && dtFinish.GetMinute() == 0 &&
                         dtFinish.GetSecond() == 0;
  const bool bDayBefore = CKitPlannerView::IsSameDay(date + oneDay, dtFinish);
  bool bAdded = false;
  // A finish at midnight shows no length on its own day: that day takes the
  // rectangle of the day before.
  if (bMidnight && (bFinishDay || bDayBefore)) {
    if (bWasEmpty) {
      // The day before the midnight finish is the first one shown, so it is also the visible end:
      // Monday 22:00 to Tuesday 0:00 gives Monday both edges.
      bFinishDay = TRUE;
    } else {
      if (bFinishDay) {
        CKitAppointmentDrawStruct* pBefore = map.Get(date - oneDay);
        // Without a piece for the day before (a view that skipped it) the
        // day keeps the rectangle it was given.
        map.Add(date, pBefore != nullptr ? CRect(pBefore->GetRect()) : rect);
      } else {
        map.Add(date, rect);
        // The finish day is added along with the day before: for Monday 22:00 to Wednesday 0:00,
        // the call for Tuesday also gives Wednesday Tuesday's rectangle. Get is asked again
        // because Tuesday may have been merged into Monday's piece, whose wider rectangle is then
        // the one to pass on.
        if (CKitAppointmentDrawStruct* p = map.Get(date)) map.Add(date + oneDay, CRect(p->GetRect()));
      }
      bFinishDay = TRUE;
      bAdded = true;
    }
  }
  if (!bAdded) map.Add(date, rect);
  pDS = map.Get(date);
  if (pDS == nullptr) return;
  int nBorder = pDS->GetBorder();
  if (bWasEmpty) {
    // Corrects the flags Add gave: an appointment from Monday to Friday shown only on Wednesday
    // and Thursday ends up with neither edge, so neither end can be dragged there.
    if (!bStartDay) nBorder &= ~CKitAppointmentDrawStruct::BORDER_START;
    if (bFinishDay) nBorder |= CKitAppointmentDrawStruct::BORDER_FINISH;
  } else if (bFinishDay) {
    nBorder |= CKitAppointmentDrawStruct::BORDER_FINISH;
  } else {
    // Add sets the finish flag on whatever piece comes last, so it is removed until the real
    // finish day arrives.
    nBorder &= ~CKitAppointmentDrawStruct::BORDER_FINISH;
  }
  pDS->SetBorder(nBorder);
}

void CKitAppointment::SetRectDraw(const CRect& rect, const COleDateTime& date) {
  SetRectParts(m_partsDraw, m_rectDraw, rect, date, m_dtStart, m_dtFinish, m_bAllDay);
}

void CKitAppointment::SetRectPrint(const CRect& rect, const COleDateTime& date) {
  SetRectParts(m_partsPrint, m_rectPrint, rect, date, m_dtStart, m_dtFinish, m_bAllDay);
}

BOOL CKitAppointment::PointInRectDraw(const CPoint& point) const {
  // When pieces exist they alone decide; the single rectangle may be out of date then.
  if (!m_partsDraw.IsEmpty()) return m_partsDraw.PointInRect(point);
  return m_bVisibleDraw && m_rectDraw.PtInRect(point);
}

BOOL CKitAppointment::PointInRectEdit(const CPoint& point) const {
  if (!m_partsDraw.IsEmpty()) return m_partsDraw.PointInRectEdit(point);
  return m_bVisibleDraw && m_rectEdit.PtInRect(point);
}

BOOL CKitAppointment::PointInRectEditHitTest(const CPoint& point) const {
  if (!m_partsDraw.IsEmpty()) return m_partsDraw.PointInRectEditHitTest(point);
  return m_bVisibleDraw && m_rectEditHitTest.PtInRect(point);
}

void CKitAppointment::AdjustRectEdit(const CPoint& point) {
  if (m_partsDraw.IsEmpty()) return;
  // Copies the edit rectangle of the piece under the point into the single member. Without pieces
  // the member already holds it, and a miss leaves it unchanged.
  if (auto* p = static_cast<CKitAppointmentDrawStructEx*>(m_partsDraw.HitTest(point))) m_rectEdit = p->GetRectEdit();
}

void CKitAppointment::AdjustToolTipRect(CRect& rect, BOOL bVertical) const {
  // Takes 4 pixels off the two ends that HitTest treats as resize edges: left and right for a bar
  // across days, top and bottom for one in a time column.
  if (m_bAllDay || IsMultiDay())
    rect.DeflateRect(4, 0);
  else if (bVertical)
    rect.DeflateRect(0, 4);
}

namespace {
// Both limits count, so a band from 20 to 24 is five pixels wide.
bool Within(LONG v, LONG lo, LONG hi) { return v >= lo && v <= hi; }
}  // namespace

// Tests the edges first, then the move strip, then the body, so a point on an edge is reported as
// a resize even where the move strip overlaps it.
int CKitAppointment::HitTest(const CPoint& point) const {
  const bool bHorizontal = m_bAllDay || IsMultiDay();
  CRect rect, rectEdit, rectHit;
  int nBorder = CKitAppointmentDrawStruct::BORDER_BOTH;
  if (m_partsDraw.IsEmpty()) {
    if (!m_bVisibleDraw || !m_rectDraw.PtInRect(point)) return HT_NOWHERE;
    rect = m_rectDraw;
    rectEdit = m_rectEdit;
    rectHit = m_rectEditHitTest;
  } else {
    auto* p = static_cast<CKitAppointmentDrawStructEx*>(m_partsDraw.HitTest(point));
    if (p == nullptr) return HT_NOWHERE;
    rect = p->GetRect();
    rectEdit = p->GetRectEdit();
    rectHit = p->GetRectEditHitTest();
    nBorder = p->GetBorder();
  }
  CRect r = rect;
  // The start band of a horizontal bar begins at the edit rectangle, not at the bar: with the bar
  // at 10 and the edit area at 20, the band is 20 to 24.
  r.left = rectEdit.left;
  int nResult = HT_NOWHERE;
  // Where both edge bands hold the point (a bar no wider than them), one
  // piece answers its start edge and a piece of several its finish edge.
  const bool bStartFirst = m_partsDraw.IsEmpty();
  const bool bStart = (nBorder & 1) && (bHorizontal ? Within(point.x, r.left, r.left + 4)
                                                     : Within(point.y, r.top, r.top + 4));
  // For a right side of 100 the band is 96 to 100, but 100 itself was already ruled out by
  // PtInRect, which leaves out the right and bottom sides.
  const bool bFinish = (nBorder & 2) && (bHorizontal ? Within(point.x, r.right - 4, r.right)
                                                      : Within(point.y, r.bottom - 4, r.bottom));
  if (bStart && (bStartFirst || !bFinish))
    nResult = bHorizontal ? HT_LEFT : HT_TOP;
  else if (bFinish)
    nResult = bHorizontal ? HT_RIGHT : HT_BOTTOM;
  if (nResult != HT_NOWHERE) return nResult;
  // The move strip lies between the bar's left side and the edit hit area. When that area starts
  // at or before the bar's left side the strip is empty, and the answer is the body.
  CRect rectMove(rect.left, rect.top, rectHit.left, rect.bottom);
  return rectMove.PtInRect(point) ? HT_MOVE : HT_BODY;
}

void CKitAppointment::OnDraw(CDC* pDC, CKitPlannerView* pView) {
  if (pDC == nullptr || pView == nullptr) return;
  if (!m_partsDraw.IsEmpty()) {
    for (int i = 0; i < m_partsDraw.GetCount(); ++i) {
      auto* p = static_cast<CKitAppointmentDrawStructEx*>(m_partsDraw.GetByIndex(i));
      if (p->IsVisible()) pView->DrawAppointment(pDC, this, p);
    }
    return;
  }
  if (m_rectDraw.IsRectEmpty() || !m_bVisibleDraw) return;
  // A single appointment is passed to the view as a temporary piece with both edges, so the view
  // draws one kind of object in both cases.
  CKitAppointmentDrawStructEx ds;
  ds.SetRect(m_rectDraw);
  ds.SetBorder(CKitAppointmentDrawStruct::BORDER_BOTH);
  ds.SetVisible(TRUE);
  ds.SetToolTipNeeded(m_bToolTipNeeded);
  pView->DrawAppointment(pDC, this, &ds);
  // The drawing fills in the tooltip flag and the edit rectangles, and they are copied back
  // because the temporary piece is about to go. HitTest reads these rectangles later, so its
  // answers depend on the last drawing.
  m_bToolTipNeeded = ds.IsToolTipNeeded();
  m_rectEdit = ds.GetRectEdit();
  m_rectEditHitTest = ds.GetRectEditHitTest();
}

void CKitAppointment::OnDraw(CDC* pDC, CKitPlannerView* pView, const COleDateTime& date) {
  // Without pieces the date makes no difference, and the whole appointment is drawn.
  if (m_partsDraw.IsEmpty() || IsZeroDate(date)) {
    OnDraw(pDC, pView);
    return;
  }
  if (pDC == nullptr || pView == nullptr) return;
  CKitAppointmentDrawStructEx* p = DrawPart(date);
  // Draws just the piece that covers the date; a piece spanning several days is therefore drawn in
  // full for any one of them.
  if (p != nullptr && p->IsVisible()) pView->DrawAppointment(pDC, this, p);
}

void CKitAppointment::OnPrint(CDC* pDC, COLORREF, COLORREF, const CSize&, int) {
  // The print context does the drawing and must be set beforehand; without it nothing is printed.
  // The colour, size and number arguments are unused here.
  if (pDC == nullptr || m_pPrintContext == nullptr) return;
  if (!m_partsPrint.IsEmpty()) {
    for (int i = 0; i < m_partsPrint.GetCount(); ++i) {
      CKitAppointmentDrawStruct* p = m_partsPrint.GetByIndex(i);
      if (p->IsVisible()) m_pPrintContext->DrawAppointment(pDC, this, p);
    }
    return;
  }
  if (m_rectPrint.IsRectEmpty() || !m_bVisiblePrint) return;
  // Unlike OnDraw, nothing is copied back: a plain piece is enough, since no editing or hit
  // testing follows on paper.
  CKitAppointmentDrawStruct ds;
  ds.SetRect(m_rectPrint);
  ds.SetBorder(CKitAppointmentDrawStruct::BORDER_BOTH);
  ds.SetVisible(TRUE);
  m_pPrintContext->DrawAppointment(pDC, this, &ds);
}
