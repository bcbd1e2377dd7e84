// The planner view base: range and selection, layout skeleton, hit tests,
// mouse capture with resizing of appointments, and the drawing every view
// shares.
#include <win/assert.h>

#include <cmath>

#include "kitappointment.h"
#include "kitappointmentpaint.h"
#include "kitappointmentstorage.h"
#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitplanner.h"
#include "kitplannerlook.h"
#include "kitpopupmenu.h"
#include "kitvisualmanager.h"

// Holds what the planner's views have in common: a range of days with a selection in it, the
// layout, hit tests, mouse and drag handling, and the drawing of appointments. A view works only
// while attached to a planner control, which owns the window, the queried appointments and the
// selected ones. Layout fills one rectangle per day, and hit tests, captions and drawing all read
// those rectangles, so a change of date, font or scroll position has to end in a new layout. Mouse
// input goes through a hit test to a selection, an edit timer or a capture; a resize changes the
// appointment at once but reaches the control's storage only when the capture stops.
IMPLEMENT_DYNAMIC(CKitPlannerView, CObject)

using kitplanner::IsZeroDate;

namespace {
// Rebuilds the date from its fields with second 0, so that an edge dragged with the mouse lands on
// a whole minute.
COleDateTime ZeroSeconds(const COleDateTime& d) {
  return COleDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), d.GetHour(), d.GetMinute(), 0);
}
// The four-way move cursor, loaded once for the process.
HCURSOR MoveCursor() {
  static HCURSOR s_hCursor = ::LoadCursor(nullptr, IDC_SIZEALL);
  return s_hCursor;
}
}  // namespace

CKitPlannerView::CKitPlannerView() {
  m_hCursorResizeWE = ::LoadCursor(nullptr, IDC_SIZEWE);
  m_hCursorResizeNS = ::LoadCursor(nullptr, IDC_SIZENS);
}

CKitPlannerView::CKitPlannerView(CKitPlannerManagerCtrl* pPlanner) : CKitPlannerView() { m_pPlanner = pPlanner; }

CKitPlannerView::~CKitPlannerView() {
  ClearDraggedAppointments();
  // System cursors are shared; destroying them is a no-op the platform
  // allows, so the two handles are simply dropped.
  m_hCursorResizeWE = nullptr;
  m_hCursorResizeNS = nullptr;
  // The font is the one the owner passed (WM_SETFONT): the owner's to delete.
  m_Font.Detach();
}

COleDateTime CKitPlannerView::DayOf(const COleDateTime& date) { return kitplanner::DateOnly(date); }

// An empty format passes a null picture, for which GetDateFormat with flags 0 gives the user's
// short date.
CString CKitPlannerView::FormatDate(const COleDateTime& date, const CString& strFormat) {
  SYSTEMTIME st = {};
  date.GetAsSystemTime(st);
  char buf[260] = {};
  ::GetDateFormat(LOCALE_USER_DEFAULT, 0, &st, strFormat.IsEmpty() ? nullptr : strFormat.GetString(), buf, 260);
  return CString(buf);
}

// Both ends of the range count: from the 1st to the 7th is a span of 6 days and a count of 7.
int CKitPlannerView::GetDayCount() const { return kitplanner::WholeDays(m_DateEnd - m_DateStart) + 1; }

CFont* CKitPlannerView::GetFont() {
  if (m_Font.GetSafeHandle() != nullptr) return &m_Font;
  return &globalData.fontRegular;
}

// Returns the font that was selected before, which the caller must select back, or null when
// nothing was selected and nothing needs restoring.
CFont* CKitPlannerView::SelectFont(CDC* pDC) {
  if (pDC == nullptr) return nullptr;
  CFont* pFont = GetFont();
  return pFont != nullptr && pFont->GetSafeHandle() != nullptr ? pDC->SelectObject(pFont) : nullptr;
}

// The feedback is emptied first, because that step frees the recurrence clones the array points
// to. It also creates a storage when there was none, so the delete has an object in either case
// and the pointer ends up null.
void CKitPlannerView::ClearDraggedAppointments() {
  EmptyDragFeedback();
  delete m_pDragStorage;
  m_pDragStorage = nullptr;
}

// Leaves an empty array and an existing, empty storage, which LoadDragFeedback relies on. Clones
// are deleted here; the other entries were handed to the storage. The loop reads the objects, so
// it has to run before the storage is emptied.
void CKitPlannerView::EmptyDragFeedback() {
  // Occurrences of a dragged series were made by the feedback's query.
  for (INT_PTR i = 0; i < m_DragAppointments.GetSize(); ++i)
    if (m_DragAppointments[i]->IsRecurrenceClone()) delete m_DragAppointments[i];
  m_DragAppointments.RemoveAll();
  if (m_pDragStorage != nullptr)
    m_pDragStorage->RemoveAll();
  else
    m_pDragStorage = new CKitAppointmentStorage;
}

// Reads the dragged appointments from the data object into the feedback storage and queries them
// for the shown range. EmptyDragFeedback must have run before, since m_pDragStorage is used
// without a test. With nAllDayArea 1 a long appointment becomes timed, with 2 a timed one becomes
// all-day, and with 0 both stay as they are.
BOOL CKitPlannerView::LoadDragFeedback(COleDataObject* pDataObject, int nAllDayArea) {
  if (m_pPlanner == nullptr || pDataObject == nullptr) return FALSE;
  CFile* pFile = pDataObject->GetFileData(static_cast<CLIPFORMAT>(CKitPlannerManagerCtrl::GetClipboardFormat()));
  if (pFile == nullptr) return FALSE;
  CKitPlannerManagerCtrl::AppArray ar;
  const BOOL bRead = CKitPlannerManagerCtrl::SerializeFrom(*pFile, ar, m_pPlanner->GetType(),
                                                           IsDragDrop() ? COleDateTime() : m_CaptureCurrent);
  // GetFileData returns a CFile that the caller owns, so it is deleted before the result of the
  // read is looked at.
  delete pFile;
  if (!bRead) return FALSE;
  if (IsDragDrop()) {
    // The distance is passed as a positive span with its direction apart: a drag from the 5th to
    // the 3rd is 2 days with bForward FALSE.
    const BOOL bForward = m_CaptureStart < m_CaptureCurrent;
    CKitPlannerManagerCtrl::MoveAppointments(
        ar, bForward ? m_CaptureCurrent - m_CaptureStart : m_CaptureStart - m_CaptureCurrent, bForward);
  }
  for (INT_PTR i = 0; i < ar.GetSize(); ++i) {
    CKitAppointment* p = ar[i];
    p->SetSelected(TRUE);
    const BOOL bLong = p->IsAllDay() || p->IsMultiDay();
    if (nAllDayArea == 1 && bLong) {
      p->SetAllDay(FALSE);
      // An appointment that changes its kind gives up its old length: it starts and finishes at
      // the date under the pointer.
      p->SetInterval(m_CaptureCurrent, m_CaptureCurrent);
    } else if (nAllDayArea == 2 && !bLong) {
      p->SetAllDay(TRUE);
      p->SetInterval(m_CaptureCurrent, m_CaptureCurrent);
    }
    // On success the storage holds the object; when Add refuses it, nobody else does, so it is
    // deleted here.
    if (!m_pDragStorage->Add(p)) delete p;
  }
  // The array is filled by a query and not from ar, so a series shows up as its occurrences in the
  // shown days. Those clones are what EmptyDragFeedback deletes later.
  m_pDragStorage->Query(m_DragAppointments, m_DateStart, m_DateEnd);
  return TRUE;
}

// ------------------------------------------------------------------ range

COleDateTime CKitPlannerView::CalcRangeStart(const COleDateTime& date) { return DayOf(date); }

// A selection made backwards has its start after its end, so the two are put in order here and not
// when stored. Both ends belong to the selection.
BOOL CKitPlannerView::IsDateInSelection(const COleDateTime& date) const {
  const COleDateTime& lo = m_SelStart < m_SelEnd ? m_SelStart : m_SelEnd;
  const COleDateTime& hi = m_SelStart < m_SelEnd ? m_SelEnd : m_SelStart;
  return lo <= date && date <= hi;
}

// Moves both ends into the range of the view but leaves their order alone: with a range from the
// 1st to the 7th, a selection from the 3rd to the 12th stops at the end of the range. With bRedraw
// the window is drawn even if the selection did not change, which callers use after changing the
// selected appointments.
void CKitPlannerView::SetSelection(const COleDateTime& sel1, const COleDateTime& sel2, BOOL bRedraw) {
  auto clamp = [this](COleDateTime d) {
    if (d < m_DateStart) d = m_DateStart;
    if (d > m_DateEnd) d = m_DateEnd;
    return d;
  };
  COleDateTime s = clamp(sel1), e = clamp(sel2);
  if (s != m_SelStart || e != m_SelEnd) {
    m_SelStart = s;
    m_SelEnd = e;
  }
  if (bRedraw && m_pPlanner != nullptr && m_pPlanner->GetSafeHwnd() != nullptr && m_pPlanner->IsWindowVisible())
    m_pPlanner->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The index of a rectangle is its number of days after m_DateStart, so m_ViewRects must hold one
// rectangle per day in date order. A point outside them gives a zero date, which callers test for.
COleDateTime CKitPlannerView::GetDateFromPoint(const CPoint& point) const {
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i) {
    CRect r = m_ViewRects[i];
    // PtInRect leaves out the right and bottom edges. The extra pixel lets a point on the line
    // between two days still count; where rectangles meet, the earlier day wins.
    r.right++;
    r.bottom++;
    if (r.PtInRect(point)) return m_DateStart + COleDateTimeSpan(static_cast<LONG>(i), 0, 0, 0);
  }
  return COleDateTime();
}

// Where appointments overlap, the first in the queried order is returned, so sorting that array
// can change which one a click finds.
CKitAppointment* CKitPlannerView::GetAppointmentAtPoint(const CPoint& point) const {
  if (m_pPlanner == nullptr) return nullptr;
  const auto& ar = GetQueriedAppointments();
  for (INT_PTR i = 0; i < ar.GetSize(); ++i)
    if (ar[i] != nullptr && ar[i]->PointInRectDraw(point)) return ar[i];
  return nullptr;
}

// The selection is set without drawing because the layout that follows draws once. SetSelection
// clamps to m_DateStart and m_DateEnd, so these must already cover the date when it is called.
void CKitPlannerView::SetDate(const COleDateTime& date) {
  m_Date = DayOf(date);
  QueryAppointments();
  SetSelection(m_Date, m_Date, FALSE);
  AdjustLayout(TRUE);
}

void CKitPlannerView::QueryAppointments() {
  // Open editors are closed while the queried array still holds their appointments; EndEditing
  // finds them through that array.
  EndEditing();
  if (m_pPlanner != nullptr) m_pPlanner->QueryAppointments();
}

// ----------------------------------------------------------------- layout

void CKitPlannerView::AdjustLayout(BOOL bRedraw) {
  // Does nothing until the view is active and the control has a window, so OnActivate must set its
  // fields before it asks for a layout.
  if (!m_bActive || m_pPlanner == nullptr || m_pPlanner->GetSafeHwnd() == nullptr) return;
  EndEditing();
  CClientDC dc(m_pPlanner);
  CFont* pOldFont = SelectFont(&dc);
  TEXTMETRIC tm = {};
  dc.GetTextMetrics(&tm);
  // A row holds the text with 4 pixels to spare, and the clock icon and the image with 2. Text 13
  // pixels high asks for 17, but a 16-pixel icon raises the row to 18.
  m_nRowHeight = tm.tmHeight + 4;
  m_nRowHeight = std::max(m_nRowHeight, static_cast<int>(GetClockIconSize().cy) + 2);
  m_nRowHeight = std::max(m_nRowHeight, static_cast<int>(CKitPlannerManagerCtrl::GetImageSize().cy) + 2);

  CRect rectClient;
  m_pPlanner->GetClientRect(rectClient);
  m_rectView = rectClient;
  // The scroll sizes are worked out while m_rectView still spans the whole client area; the strip
  // for the scroll bar is taken off afterwards.
  AdjustScrollSizes(&dc, rectClient);

  m_rectView.right -= ::GetSystemMetrics(SM_CXHSCROLL);
  if (CScrollBar* pBar = m_pPlanner->GetScrollBarCtrl(SB_VERT))
    pBar->SetWindowPos(nullptr, m_rectView.right, rectClient.top, ::GetSystemMetrics(SM_CXHSCROLL),
                       rectClient.Height(), SWP_NOZORDER | SWP_NOACTIVATE);

  // The order matters: AdjustRects fills the day rectangles, the caption format is measured
  // against their widths, and the appointments are placed last. The old rectangles must go first,
  // since an index into them stands for a day.
  m_ViewRects.RemoveAll();
  ClearUpDownRects();
  AdjustRects();
  AdjustCaptionFormat(&dc);
  AdjustAppointments();

  if (bRedraw) m_pPlanner->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // The old font goes back before the DC is released at the end of the method.
  if (pOldFont != nullptr) dc.SelectObject(pOldFont);
}

// Takes the first format whose text fits for all shown days, with 6 pixels to spare: a text 76
// pixels wide needs a column of 82. The last format is taken without measuring, so a narrow view
// still gets one. Without a DC the first one is used, and an empty list leaves the old format in
// place.
void CKitPlannerView::AdjustCaptionFormat(CDC* pDC) {
  CStringArray formats;
  GetCaptionFormats(formats);
  for (INT_PTR f = 0; f < formats.GetSize(); ++f) {
    m_strCaptionFormat = formats[f];
    if (f == formats.GetSize() - 1 || pDC == nullptr) break;
    BOOL bFits = TRUE;
    for (INT_PTR i = 0; i < m_ViewRects.GetSize() && bFits; ++i) {
      CString str = FormatDate(m_DateStart + COleDateTimeSpan(static_cast<LONG>(i), 0, 0, 0), m_strCaptionFormat);
      if (m_ViewRects[i].Width() < pDC->GetTextExtent(str).cx + 6) bFits = FALSE;
    }
    if (bFits) break;
  }
}

void CKitPlannerView::UpdateScrollBar() {
  if (m_pPlanner == nullptr) return;
  CScrollBar* pBar = m_pPlanner->GetScrollBarCtrl(SB_VERT);
  if (pBar == nullptr || pBar->GetSafeHwnd() == nullptr) return;
  SCROLLINFO si = {};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // With a page size set, Windows stops the thumb at nMax - nPage + 1: a maximum of 47 with a page
  // of 20 ends at position 28.
  si.nMax = m_nScrollMax;
  si.nPage = static_cast<UINT>(m_nScrollPage);
  si.nPos = m_nScrollPos;
  pBar->SetScrollInfo(&si, TRUE);
  pBar->EnableWindow(TRUE);
  pBar->EnableScrollBar(ESB_ENABLE_BOTH);
}

// -------------------------------------------------------------- hit tests

int CKitPlannerView::HitTest(const CPoint& point) const {
  int nHit = HitTestArea(point);
  // An appointment is looked for only where the area test found nothing special, so an up or down
  // icon lying over an appointment keeps its click.
  if (nHit == HT_NOWHERE || nHit == HT_CLIENT) {
    int nApp = HitTestAppointment(point);
    if (nApp != HT_NOWHERE) nHit = nApp;
  }
  return nHit;
}

int CKitPlannerView::HitTestArea(const CPoint& point) const {
  if (!m_rectView.PtInRect(point)) return HT_NOWHERE;
  for (INT_PTR i = 0; i < m_UpRects.GetSize(); ++i)
    if (m_UpRects[i].PtInRect(point)) return HT_UPICON;
  for (INT_PTR i = 0; i < m_DownRects.GetSize(); ++i)
    if (m_DownRects[i].PtInRect(point)) return HT_DOWNICON;
  return HT_CLIENT;
}

int CKitPlannerView::HitTestAppointment(const CPoint& point) const {
  CKitAppointment* pApp = GetAppointmentAtPoint(point);
  if (pApp == nullptr) return HT_NOWHERE;
  // Turns the appointment's own hit codes into the view's. Other methods treat a code of
  // HT_APPOINTMENT or above as a hit on an appointment, so these codes must stay at the upper end
  // of the view's values.
  switch (pApp->HitTest(point)) {
    case CKitAppointment::HT_BODY:
      return HT_APPOINTMENT;
    case CKitAppointment::HT_MOVE:
      return HT_APPOINTMENT_MOVE;
    case CKitAppointment::HT_TOP:
      return HT_APPOINTMENT_TOP;
    case CKitAppointment::HT_BOTTOM:
      return HT_APPOINTMENT_BOTTOM;
    case CKitAppointment::HT_LEFT:
      return HT_APPOINTMENT_LEFT;
    case CKitAppointment::HT_RIGHT:
      return HT_APPOINTMENT_RIGHT;
    default:
      return HT_NOWHERE;
  }
}

DROPEFFECT CKitPlannerView::GetDropEffect(DWORD dwKeyState, const CPoint& point) const {
  if (HitTestArea(point) == HT_NOWHERE) return DROPEFFECT_NONE;
  return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// ------------------------------------------------------ drag visibility

BOOL CKitPlannerView::IsDragFeedbackShown() const {
  if (m_DragAppointments.GetSize() == 0) return FALSE;
  // In a move that has not left its starting place the feedback would cover the originals, so it
  // stays hidden. A copy shows it at once, and so does data dragged in from elsewhere.
  return !IsDragDrop() || (GetDragEffect() & DROPEFFECT_COPY) != 0 || !IsCaptureUnchanged();
}

// During a move the originals disappear as soon as the pointer has left the start, because the
// feedback now shows them at the new place. A copy leaves them visible.
BOOL CKitPlannerView::IsHiddenByOwnDrag(const CKitAppointment* pApp) const {
  if (!pApp->IsSelected() || !IsDragDrop() || GetDragEffect() == DROPEFFECT_NONE) return FALSE;
  return (GetDragEffect() & DROPEFFECT_COPY) == 0 && !IsCaptureUnchanged();
}

// Covers the originals that stay in sight during a drag, in a copy or a move still at its start.
// Hidden ones are left out, so the two tests never both hold.
BOOL CKitPlannerView::IsDrawnUnselected(const CKitAppointment* pApp) const {
  return pApp->IsSelected() && IsDragDrop() && GetDragEffect() != DROPEFFECT_NONE && !IsHiddenByOwnDrag(pApp);
}

// ---------------------------------------------------------------- drawing

void CKitPlannerView::CheckVisibleAppointments(const COleDateTime& date, const CRect& rectClip, BOOL bFullVisible) {
  if (IsZeroDate(date) || m_pPlanner == nullptr) return;
  const auto& queried = GetQueriedAppointments();
  if (queried.GetSize() == 0 && m_DragAppointments.GetSize() == 0) return;
  auto check = [&](CKitAppointment* pApp) {
    if (pApp == nullptr || !IsAppointmentInDate(pApp, date)) return;
    CRect rectApp = pApp->GetRectDraw(date);
    CRect r;
    r.IntersectRect(rectApp, rectClip);
    // In the loose mode more than one pixel row inside the clip is enough. In the full mode the
    // whole height must be inside and end above the clip's bottom: an appointment from 10 to 30 in
    // a clip from 0 to 30 is not visible, as 30 < 30 fails.
    BOOL bVisible = (!bFullVisible && r.Height() > 1) ||
                    (bFullVisible && r.Height() == rectApp.Height() && r.bottom < rectClip.bottom);
    // Visibility is kept per date, since an appointment running over several days has a rectangle
    // for each of them. Drawing and the up and down icons read this mark later, so this check has
    // to run before them.
    pApp->SetVisibleDraw(bVisible, date);
  };
  if (IsDragFeedbackShown())
    for (INT_PTR i = 0; i < m_DragAppointments.GetSize(); ++i) check(m_DragAppointments[i]);
  for (INT_PTR i = 0; i < queried.GetSize(); ++i) check(queried[i]);
}

void CKitPlannerView::ClearUpDownRects() {
  m_UpRects.RemoveAll();
  m_DownRects.RemoveAll();
}

// Works out for each day whether appointments are out of sight above (bit 1) or below (bit 2), and
// asks for icons there. It trusts the marks set by CheckVisibleAppointments. At 3 both directions
// are known and the search for that day stops.
void CKitPlannerView::CheckVisibleUpDownIcons(BOOL bAllInvisible) {
  ClearUpDownRects();
  if (m_pPlanner == nullptr || m_pPlanner->GetUpDownIconSize() == CSize(0, 0)) return;
  const auto& queried = GetQueriedAppointments();
  if (queried.GetSize() == 0 && m_DragAppointments.GetSize() == 0) return;
  // Originals that a move has taken away must not raise an icon for the place they are leaving, so
  // selected ones are skipped below.
  const BOOL bHideSelected = m_DragAppointments.GetSize() > 0 && GetDragEffect() != DROPEFFECT_NONE &&
                             (GetDragEffect() & DROPEFFECT_COPY) == 0 && !IsCaptureUnchanged();
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i) {
    const COleDateTime date = m_DateStart + COleDateTimeSpan(static_cast<LONG>(i), 0, 0, 0);
    const CRect rectDay = m_ViewRects[i];
    BYTE flags = 0;
    auto count = [&](CKitAppointment* pApp, BOOL bQueried) {
      if (pApp == nullptr || flags == 3 || !IsAppointmentInDate(pApp, date) || pApp->IsVisibleDraw(date)) return;
      if (bQueried && pApp->IsSelected() && bHideSelected) return;
      if (bAllInvisible) {
        flags |= 2;
      } else if (!rectDay.IsRectEmpty()) {
        CRect rectApp = pApp->GetRectDraw(date);
        // An appointment that ends at or before the day's top is above it. One whose top is on the
        // last pixel row already counts as below: top 99 with bottom 100 gives 99 + 1 >= 100.
        if (rectDay.top >= rectApp.bottom)
          flags |= 1;
        else if (rectApp.top + 1 >= rectDay.bottom)
          flags |= 2;
      }
    };
    for (INT_PTR k = 0; k < queried.GetSize() && flags != 3; ++k) count(queried[k], TRUE);
    for (INT_PTR k = 0; k < m_DragAppointments.GetSize() && flags != 3; ++k) count(m_DragAppointments[k], FALSE);
    if (flags != 0) AddUpDownRect(flags, rectDay);
  }
}

// Draws the appointments of one day and returns bits for those not visible: 1 for above, 2 for
// below. With a zero date, neither the day nor the visibility mark is tested. With an empty rect
// the direction cannot be told and bit 1 is set.
BYTE CKitPlannerView::OnDrawAppointments(CDC* pDC, const CRect& rect, const COleDateTime& date) {
  if (m_pPlanner == nullptr) return 0;
  const auto& queried = GetQueriedAppointments();
  if (queried.GetSize() == 0 && m_DragAppointments.GetSize() == 0) return 0;
  const BOOL bHasDate = !IsZeroDate(date);
  BYTE flags = 0;
  auto draw = [&](CKitAppointment* pApp, BOOL bQueried) {
    if (pApp == nullptr || (bHasDate && !IsAppointmentInDate(pApp, date))) return;
    if (!bHasDate || pApp->IsVisibleDraw(date)) {
      if (bQueried && IsHiddenByOwnDrag(pApp)) return;
      if (bQueried && IsDrawnUnselected(pApp)) {
        // The selection is taken off only for this one call, so the original is drawn plain while
        // its feedback carries the highlight. It must be put back, because the rest of the drag
        // finds the originals by it.
        pApp->SetSelected(FALSE);
        pApp->OnDraw(pDC, this, date);
        pApp->SetSelected(TRUE);
      } else {
        pApp->OnDraw(pDC, this, date);
      }
    } else if (rect.IsRectEmpty()) {
      flags |= 1;
    } else {
      flags |= rect.top < pApp->GetRectDraw(date).bottom ? 2 : 1;
    }
  };
  for (INT_PTR i = 0; i < queried.GetSize(); ++i) draw(queried[i], TRUE);
  // The dragged ones are drawn after the queried ones and so lie on top of them.
  for (INT_PTR i = 0; i < m_DragAppointments.GetSize(); ++i) draw(m_DragAppointments[i], FALSE);
  return flags;
}

void CKitPlannerView::OnDrawUpDownIcons(CDC* pDC) {
  if (pDC == nullptr || pDC->GetSafeHdc() == nullptr || m_pPlanner == nullptr) return;
  const CSize size = m_pPlanner->GetUpDownIconSize();
  for (int nIcon = 0; nIcon < 2; ++nIcon) {
    // The icon is destroyed after use, so GetUpDownIcon must hand over a handle of the caller's
    // own on each call.
    HICON hIcon = m_pPlanner->GetUpDownIcon(nIcon);
    if (hIcon == nullptr) continue;
    const CArray<CRect, CRect&>& rects = nIcon == 0 ? m_UpRects : m_DownRects;
    for (INT_PTR i = 0; i < rects.GetSize(); ++i)
      ::DrawIconEx(pDC->GetSafeHdc(), rects[i].left, rects[i].top, hIcon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
    ::DestroyIcon(hIcon);
  }
}

void CKitPlannerView::OnDrawHeader(CDC* pDC, const CRect& rectHeader, int nColumnWidth) {
  if (pDC == nullptr) return;
  pDC->FillRect(rectHeader, &globalData.brBtnFace);
  pDC->Draw3dRect(rectHeader, globalData.clrBtnHilite, globalData.clrBtnShadow);
  if (nColumnWidth <= 0) return;
  CRect r = rectHeader;
  r.right = r.left + nColumnWidth;
  r.DeflateRect(1, 0);
  // Columns of the day view touch; in the other views one pixel lies between them, which the step
  // has to include. With a header from 0 to 303 and columns of 100, separators stand at 99 and
  // 200; the next, at 301, is past 303 - 4 and is left out.
  const int nStep = nColumnWidth + (IsKindOf(RUNTIME_CLASS(CKitPlannerViewDay)) ? 0 : 1);
  while (r.right < rectHeader.right - 4) {
    pDC->Draw3dRect(r.right, r.top + 2, 2, r.Height() - 4, globalData.clrBtnShadow, globalData.clrBtnHilite);
    r.OffsetRect(nStep, 0);
  }
}

void CKitPlannerView::OnDrawCaption(CDC* pDC, CRect rect, const CString& strText, COLORREF clrText, int nAlign,
                                    BOOL bHighlight) {
  if (pDC == nullptr) return;
  if (bHighlight) {
    // The highlight is as wide as the text plus the 2 pixels kept free on each side of it below,
    // but not wider than the caption. The text colour passed in is replaced, so that it matches
    // the highlight.
    const int w = std::min(static_cast<int>(rect.Width()), static_cast<int>(pDC->GetTextExtent(strText).cx) + 4);
    CRect h = rect;
    h.DeflateRect(1, 1);
    if (nAlign == 0) {
      h.right = h.left + w;
    } else if (nAlign == 1) {
      h.left = rect.CenterPoint().x - w / 2;
      h.right = h.left + w;
    } else {
      h.left = h.right - w;
    }
    pDC->FillRect(h, &globalData.brHilite);
    clrText = globalData.clrTextHilite;
  }
  rect.DeflateRect(2, 0);
  const COLORREF clrOld = pDC->SetTextColor(clrText);
  const UINT nFormat = (nAlign == 0 ? DT_LEFT : nAlign == 1 ? DT_CENTER : DT_RIGHT) | DT_VCENTER | DT_SINGLELINE;
  pDC->DrawText(strText, rect, nFormat);
  pDC->SetTextColor(clrOld);
}

void CKitPlannerView::OnDrawDateCaption(CDC* pDC, CRect rect, const COleDateTime& date, COLORREF clrText, int nAlign,
                                        BOOL bHighlight) {
  // Uses the format chosen by AdjustCaptionFormat, so the caption fits only if a layout has run
  // for the present column widths and font.
  OnDrawCaption(pDC, rect, FormatDate(date, m_strCaptionFormat), clrText, nAlign, bHighlight);
}

COLORREF CKitPlannerView::GetTimeBarColor(BOOL bWorkingHours, BOOL bHourLine) {
  return CKitPlannerLook::GetInstance()->GetPlannerLineColor(this, bWorkingHours, bHourLine);
}

void CKitPlannerView::OnFillBackground(CDC* pDC, CRect rect, BOOL bWorkingHours) {
  CKitPlannerLook::GetInstance()->OnFillPlanner(pDC, this, rect, bWorkingHours);
}

COLORREF CKitPlannerView::OnFillCaption(CDC* pDC, CRect rect, BOOL bIsToday, BOOL bIsSelected, BOOL bNoBorder) {
  return CKitPlannerLook::GetInstance()->OnFillPlannerCaption(pDC, this, rect, bIsToday, bIsSelected, bNoBorder);
}

// ------------------------------------------------------------------ pieces

namespace kitplanner {

// Cuts the times of an appointment that crosses midnight down to one piece and returns the border
// of the piece it changed. From Monday 22:00 to Tuesday 02:00, the start piece gets the finish
// Tuesday 00:00 and the finish piece gets the start Tuesday 00:00. Note that BORDER_START means
// the finish was moved. Within one day, or for another border value, nothing changes and 0 is
// returned.
int ClipToPieceDay(COleDateTime& s, COleDateTime& f, int nBorder) {
  if (CKitPlannerView::IsSameDay(s, f)) return 0;
  if (nBorder == CKitAppointmentDrawStruct::BORDER_START) {
    f = CKitPlannerView::DayOf(f);
    return nBorder;
  }
  if (nBorder == CKitAppointmentDrawStruct::BORDER_FINISH) {
    s = CKitPlannerView::DayOf(f);
    return nBorder;
  }
  return 0;
}

void DrawPieceShadow(CDC* pDC, const CRect& rect) {
  NV_ASSERT(pDC != nullptr, "a piece is drawn on the view's DC");
  CKitDrawManager dm(*pDC);
  CRect r = rect;
  r.bottom++;
  dm.DrawShadow(r, 5, 100, 75, nullptr, nullptr, static_cast<COLORREF>(-1), TRUE);
}

void DrawLongFrame(CDC* pDC, const CRect& rect, int nBorder, BOOL bSelected) {
  NV_ASSERT(pDC != nullptr, "a piece is drawn on the view's DC");
  const BOOL bStart = (nBorder & CKitAppointmentDrawStruct::BORDER_START) != 0;
  const BOOL bFinish = (nBorder & CKitAppointmentDrawStruct::BORDER_FINISH) != 0;
  CPen pen(PS_SOLID, 0, globalData.clrWindowText);
  CPen* pOldPen = pDC->SelectObject(&pen);
  // Only a piece that holds both ends gets a closed frame. Otherwise the side where the
  // appointment goes on stays open.
  if (nBorder == CKitAppointmentDrawStruct::BORDER_BOTH) {
    pDC->Draw3dRect(rect, globalData.clrWindowText, globalData.clrWindowText);
  } else {
    pDC->MoveTo(rect.left, rect.top);
    pDC->LineTo(rect.right, rect.top);
    pDC->MoveTo(rect.left, rect.bottom - 1);
    // LineTo does not draw its end point, so lines run to rect.right and rect.bottom to reach the
    // last pixel inside.
    pDC->LineTo(rect.right, rect.bottom - 1);
    if (bStart) {
      pDC->MoveTo(rect.left, rect.top);
      pDC->LineTo(rect.left, rect.bottom);
    }
    if (bFinish) {
      pDC->MoveTo(rect.right - 1, rect.top);
      pDC->LineTo(rect.right - 1, rect.bottom);
    }
  }
  if (bSelected) {
    // The second lines reach over the ends the piece does not hold.
    const int l = rect.left - (bStart ? 0 : 1);
    const int r = rect.right + (bFinish ? 0 : 1);
    pDC->MoveTo(l, rect.top - 1);
    pDC->LineTo(r, rect.top - 1);
    pDC->MoveTo(l, rect.bottom);
    pDC->LineTo(r, rect.bottom);
  }
  // The pen is a local object and must be out of the DC before it is destroyed on return.
  pDC->SelectObject(pOldPen);
}

// Draws a clock only at an end that this piece holds and that is not at midnight. Each one narrows
// rect, so what is drawn next starts beside it: an icon 16 pixels wide takes 19.
void DrawLongClockIcons(const CKitPlannerView& view, CDC* pDC, CRect& rect, int nBorder, const COleDateTime& s,
                        const COleDateTime& f) {
  const CSize szClock = view.GetClockIconSize();
  NV_ASSERT(szClock != CSize(0, 0), "clock icons are drawn only when the planner has them");
  auto hasTime = [](const COleDateTime& t) { return t.GetHour() != 0 || t.GetMinute() != 0 || t.GetSecond() != 0; };
  if ((nBorder & CKitAppointmentDrawStruct::BORDER_START) && hasTime(s)) {
    view.DrawClockIcon(pDC, CPoint(rect.left + 1, rect.top + 1), s);
    rect.left += szClock.cx + 3;
  }
  if ((nBorder & CKitAppointmentDrawStruct::BORDER_FINISH) && hasTime(f)) {
    view.DrawClockIcon(pDC, CPoint(rect.right - szClock.cx - 1, rect.top + 1), f);
    rect.right -= szClock.cx + 3;
  }
}

PieceImages FitImages(const CKitAppointment* a, int nRoom, const CSize& sizeImage) {
  PieceImages fit;
  // The recurrence image is left out, without marking a cut, unless one and a half widths fit:
  // 16-pixel images need more than 24 pixels of room. Image 0 stands for a plain occurrence and 1
  // for a changed one.
  if (a->IsRecurrenceClone() && sizeImage != CSize(0, 0) && 1.5 * sizeImage.cx < nRoom) {
    fit.images.push_back(a->IsChangedOccurrence() ? 1 : 0);
    nRoom -= sizeImage.cx;
  }
  for (POSITION pos = a->GetImages().GetHeadPosition(); pos != nullptr;) {
    const int nImage = a->GetImages().GetNext(pos);
    // An image needs more room than its own width. With 40 pixels and images of 16, two fit and
    // leave 8; a third sets bCut, which makes the caller drop the description.
    if (sizeImage.cx >= nRoom) {
      fit.bCut = TRUE;
      break;
    }
    fit.images.push_back(nImage);
    nRoom -= sizeImage.cx;
  }
  return fit;
}

int DrawImageRow(CDC* pDC, const std::vector<int>& images, const CSize& sizeImage, const CRect& rect, int x,
                 BOOL bCentre, int nTextWidth) {
  const int nWidth = static_cast<int>(images.size()) * sizeImage.cx;
  // The images and the text after them are centred as one block. In a rect 100 wide, two images of
  // 16 and a text of 28 take 60, so the row starts 20 pixels in and the returned x is 52 from the
  // left.
  if (bCentre && nWidth + nTextWidth < rect.Width()) x = rect.left + (rect.Width() - nWidth - nTextWidth) / 2;
  for (size_t i = 0; i < images.size(); ++i)
    CKitPlannerManagerCtrl::DrawImageIcon(pDC, CPoint(x + static_cast<int>(i) * sizeImage.cx, rect.top + 1), images[i]);
  return x + nWidth;
}

CRect PieceTextBox(const CRect& rect) {
  CRect box = rect;
  box.left += 4;
  box.top += 1;
  box.right -= 1;
  return box;
}

}  // namespace kitplanner

namespace {

// The times a piece of an appointment shows: a timed one that runs past
// midnight shows the part of it on the piece's day.
struct PieceTimes {
  COleDateTime s, f;
  CString sText, fText;
  BOOL bPoint = FALSE;  // a timed one that finishes as it starts shows no finish
};

PieceTimes TimesOfPiece(const CKitAppointment* a, BOOL bLong, int nBorder) {
  PieceTimes t{a->GetStart(), a->GetFinish(), a->GetStartText(), a->GetFinishText()};
  // Compared before the times are clipped, so that a clipped piece whose two ends both fall on
  // midnight is not taken for an appointment without length.
  t.bPoint = !bLong && t.s == t.f;
  if (bLong) return t;
  auto lower = [](const COleDateTime& time) {
    CString str = CKitPlannerView::FormatTime(time, TIME_NOSECONDS, FALSE);
    str.MakeLower();
    return str;
  };
  // Only the end that was moved to midnight gets a new text; the other keeps the appointment's
  // own. Long pieces have left above with their full times.
  const int nMoved = kitplanner::ClipToPieceDay(t.s, t.f, nBorder);
  if (nMoved == CKitAppointmentDrawStruct::BORDER_START)
    t.fText = lower(t.f);
  else if (nMoved == CKitAppointmentDrawStruct::BORDER_FINISH)
    t.sText = lower(t.s);
  return t;
}

// Fills a piece: a selected one with the highlight, else a long one or one
// with its own background. A timed piece's content keeps 5 pixels off its
// sides.
void FillPiece(CDC* pDC, const CKitAppointment* a, CRect& rect, BOOL bSelected, BOOL bLong) {
  if (bSelected) {
    pDC->FillRect(rect, &globalData.brHilite);
    if (!bLong) rect.DeflateRect(5, 0);
    return;
  }
  // An unselected piece is narrowed before filling, so its side margins keep the background behind
  // it, while the highlight above covers the full width. A timed piece without a colour of its own
  // is not filled at all.
  if (!bLong) rect.DeflateRect(5, 0);
  const COLORREF clr = a->GetBackgroundColor();
  if (clr != CLR_DEFAULT || bLong) pDC->FillSolidRect(rect, clr != CLR_DEFAULT ? clr : globalData.clrWindow);
}

// A timed piece's times as text, right-aligned in columns one reference
// time wide, while the start's column leaves room for another and the
// finish's for two more. Returns whether a tooltip must show what is left
// out.
BOOL DrawTimeColumns(const CKitPlannerView& view, CDC* pDC, CRect& rect, const PieceTimes& t) {
  const int nSpace = pDC->GetTextExtent(" ").cx;
  CString strRef = COleDateTime(2005, 1, 1, 23, 59, 0).Format(CKitPlannerView::Is24HourTime() ? "%H:%M" : "%H:%M%p");
  strRef.MakeLower();
  const int tw = pDC->GetTextExtent(strRef).cx;
  // With a column of 30 and a space of 3, a piece 100 wide shows the start and has 67 left, less
  // than the 90 needed for the finish, so a tooltip is asked for. A piece 130 wide has 97 left and
  // shows both.
  if (rect.Width() < 2 * tw) return TRUE;
  CRect box(rect.left, rect.top + 1, rect.left + tw, rect.bottom);
  pDC->DrawText(t.sText, box, DT_RIGHT | DT_NOPREFIX);
  rect.left += tw + nSpace;
  if (!view.IsFinishTimeShown() || rect.Width() < 3 * tw) return TRUE;
  box = CRect(rect.left, rect.top + 1, rect.left + tw, rect.bottom);
  // An appointment without length leaves the finish column blank but still uses up its width, so
  // descriptions stay lined up with those of its neighbours.
  if (!t.bPoint) pDC->DrawText(t.fText, box, DT_RIGHT | DT_NOPREFIX);
  rect.left += tw + nSpace;
  return FALSE;
}

// A piece's times at its left: clock icons where the view shows them (and
// always for a long one that starts or finishes within a day), else a
// timed one's as text. rect loses what they take. Returns whether a
// tooltip must show the times.
BOOL DrawPieceTimes(const CKitPlannerView& view, CDC* pDC, CRect& rect, const PieceTimes& t, const CKitAppointment* a,
                    BOOL bLong, int nBorder) {
  const CSize szClock = view.GetClockIconSize();
  if ((view.AreTimeIconsShown() || (bLong && !a->IsAllDay())) && szClock != CSize(0, 0)) {
    if (bLong) {
      kitplanner::DrawLongClockIcons(view, pDC, rect, nBorder, t.s, t.f);
      return FALSE;
    }
    // With icons 16 wide the start needs 48 pixels. It uses up 19, and the finish then needs 64
    // more, so both appear from 83 pixels on. A timed piece in this branch asks for a tooltip even
    // when both clocks fit.
    if (rect.Width() >= 3 * szClock.cx) {
      view.DrawClockIcon(pDC, CPoint(rect.left + 1, rect.top + 1), t.s);
      rect.left += szClock.cx + 3;
      if (rect.Width() >= 4 * szClock.cx && view.IsFinishTimeShown()) {
        view.DrawClockIcon(pDC, CPoint(rect.left + 1, rect.top + 1), t.f);
        rect.left += szClock.cx + 3;
      }
    }
    return TRUE;
  }
  if (!bLong && !t.sText.IsEmpty()) return DrawTimeColumns(view, pDC, rect, t);
  return FALSE;
}

// Where a click edits the piece's text (a long piece's whole bar) and the
// rectangle hit tests take, from where its content starts.
void SetPieceEditRects(CKitAppointmentDrawStructEx* pDS, const CRect& rect, BOOL bLong, int nBorder) {
  const CRect part = pDS->GetRect();
  // rect has already lost the room taken by the times, so a click on a clock or time text does not
  // count as a click on the description. The right end comes from the whole piece.
  const CRect e(rect.left, rect.top, bLong ? part.right - 3 : part.right, rect.bottom);
  CRect eHit = e;
  eHit.DeflateRect(1, 1);
  pDS->SetRectEditHitTest(eHit);
  CRect eEdit = e;
  if (bLong) {
    eEdit.left = part.left + 3;
    // Cancels the vertical part of the deflation below, so the editor of a long piece keeps the
    // full height. The two tests after it do the same sideways at an end the piece does not hold.
    eEdit.InflateRect(0, 1);
    if (!(nBorder & CKitAppointmentDrawStruct::BORDER_START)) eEdit.left--;
    if (!(nBorder & CKitAppointmentDrawStruct::BORDER_FINISH)) eEdit.right++;
  }
  eEdit.DeflateRect(1, 1);
  pDS->SetRectEdit(eEdit);
}

// The images and the description after the times; a long piece centres
// them. Returns whether a tooltip must show what did not fit.
BOOL DrawImagesAndDescription(CDC* pDC, const CKitAppointment* a, CRect rect, BOOL bLong) {
  const CSize sizeImage = CKitPlannerManagerCtrl::GetImageSize();
  // One pixel less is offered because the image row starts one pixel in.
  const kitplanner::PieceImages fit = kitplanner::FitImages(a, rect.Width() - 1, sizeImage);
  const CString& strDesc = a->GetDescription();
  const BOOL bDrawText = !strDesc.IsEmpty() && !fit.bCut;
  if (!fit.images.empty()) {
    const int nTextWidth = bLong && bDrawText ? pDC->GetTextExtent(strDesc).cx : 0;
    rect.left = kitplanner::DrawImageRow(pDC, fit.images, sizeImage, rect, rect.left + 1, bLong, nTextWidth) + 1;
  }
  // An undrawn description asks for a tooltip. Images that were cut do not ask for one by
  // themselves when there is no description.
  if (!bDrawText) return !strDesc.IsEmpty();
  CRect box = kitplanner::PieceTextBox(rect);
  const int cx = pDC->GetTextExtent(strDesc).cx;
  UINT nFormat = DT_NOPREFIX | DT_LEFT | DT_TOP;
  // With images present the row has already been centred together with the text, so the text must
  // follow it from the left. A text too wide for the box also starts at the left, so its beginning
  // stays readable.
  if (bLong && fit.images.empty() && cx < box.Width()) nFormat = DT_NOPREFIX | DT_CENTER | DT_TOP;
  pDC->DrawText(strDesc, box, nFormat);
  return box.Width() < cx;
}

}  // namespace

// Draws one piece of an appointment from the back to the front and writes the edit rectangles and
// the tooltip need into pDS. The steps share rect, which shrinks as the times use it up. The edit
// rectangles must therefore be set after the times are drawn and before the description.
void CKitPlannerView::DrawAppointment(CDC* pDC, CKitAppointment* pApp, CKitAppointmentDrawStructEx* pDS) {
  if (pDC == nullptr || pDC->GetSafeHdc() == nullptr || pApp == nullptr || pDS == nullptr) return;
  const BOOL bSelected = pApp->IsSelected();
  const BOOL bLong = pApp->IsAllDay() || pApp->IsMultiDay();
  const int nBorder = pDS->GetBorder();
  const PieceTimes times = TimesOfPiece(pApp, bLong, nBorder);
  CRect rect = pDS->GetRect();
  // The same 3 pixels are used in SetPieceEditRects for the edit rectangle of a long piece; the
  // two have to change together.
  if (bLong) rect.DeflateRect(3, 0);
  FillPiece(pDC, pApp, rect, bSelected, bLong);
  if (HasAppointmentShadow() && !bSelected) kitplanner::DrawPieceShadow(pDC, rect);
  const COLORREF clrText = bSelected                                   ? globalData.clrTextHilite
                           : pApp->GetForegroundColor() != CLR_DEFAULT ? pApp->GetForegroundColor()
                                                                       : globalData.clrWindowText;
  const COLORREF clrOld = pDC->SetTextColor(clrText);
  if (bLong) kitplanner::DrawLongFrame(pDC, rect, nBorder, bSelected);
  BOOL bToolTip = DrawPieceTimes(*this, pDC, rect, times, pApp, bLong, nBorder);
  SetPieceEditRects(pDS, rect, bLong, nBorder);
  if (DrawImagesAndDescription(pDC, pApp, rect, bLong)) bToolTip = TRUE;
  pDC->SetTextColor(clrOld);
  pDS->SetToolTipNeeded(bToolTip);
}

// ------------------------------------------------------------------ input

BOOL CKitPlannerView::OnMouseWheel(UINT, short zDelta, CPoint) {
  // While an appointment is being resized or a popup menu is open, the wheel is left to others.
  // Scrolling would move the days under the held edge.
  if (m_pCaptureAppointment != nullptr || CKitPopupMenu::GetActiveMenu() != nullptr) return FALSE;
  if (m_nScrollMax <= 0) return TRUE;
  // One notch is 120, so a delta of -240 scrolls two lines down and a smaller part of a notch is
  // dropped.
  const int n = std::abs(zDelta) / 120;
  for (int i = 0; i < n; ++i) OnVScroll(zDelta < 0 ? SB_LINEDOWN : SB_LINEUP, 0, nullptr);
  return TRUE;
}

// With the mouse captured, a move either widens the selection from its fixed start or moves the
// held edge of an appointment. Nothing happens until the date under the pointer changes. The
// appointment is changed here in memory, and StopCapture hands it to the storage.
BOOL CKitPlannerView::OnMouseMove(UINT, CPoint point) {
  if (!IsCaptured()) return FALSE;
  const int nHit = HitTest(point);
  if (nHit == HT_NOWHERE || nHit == HT_CAPTION) return TRUE;
  COleDateTime date = GetDateFromPoint(point);
  if (IsZeroDate(date) || date == m_CaptureCurrent) return TRUE;
  m_CaptureCurrent = date;
  if (!IsDragDrop() && m_pCaptureAppointment == nullptr) {
    SetSelection(m_SelStart, m_CaptureCurrent, TRUE);
    return TRUE;
  }
  if (m_pCaptureAppointment == nullptr) return TRUE;
  CKitAppointment* pApp = m_pCaptureAppointment;
  COleDateTime s = pApp->GetStart(), f = pApp->GetFinish();
  // The side edges work in whole days, so the time of day under the pointer is dropped.
  if (m_nCaptureHit == HT_APPOINTMENT_LEFT || m_nCaptureHit == HT_APPOINTMENT_RIGHT) date = DayOf(date);
  if (m_nCaptureHit == HT_APPOINTMENT_TOP || m_nCaptureHit == HT_APPOINTMENT_LEFT) {
    if (s != date) s = ZeroSeconds(date);
    // An edge cannot be pulled past the other one; it stops there and leaves an appointment
    // without length.
    if (f < s) s = f;
  } else {
    COleDateTime t = date;
    if (m_nCaptureHit == HT_APPOINTMENT_RIGHT) {
      // The day under the pointer is to be included. A timed finish is exclusive and goes to the
      // following midnight, while an all-day finish already names its last day.
      if (!pApp->IsAllDay()) t += COleDateTimeSpan(1, 0, 0, 0);
    } else {
      // The slot under the pointer belongs to the appointment: at 10:00 with a step of 30 minutes
      // the finish becomes 10:30.
      t += GetTimeStep();
    }
    if (f != t) f = ZeroSeconds(t);
    if (f < s) f = s;
  }
  if (s != pApp->GetStart() || f != pApp->GetFinish()) {
    m_bCaptureChanged = TRUE;
    const BOOL bWasMulti = pApp->IsMultiDay();
    pApp->SetInterval(s, f);
    auto& queried = const_cast<CKitPlannerManagerCtrl::AppArray&>(GetQueriedAppointments());
    // A new start or duration can change the order, which both the layout and the hit test go by.
    if (queried.GetSize() > 0) SortAppointments(queried, static_cast<int>(queried.GetSize()));
    // An appointment that was or has become multi-day can change the space the days have, so
    // everything is laid out again. Otherwise placing the appointments is enough.
    if (bWasMulti != pApp->IsMultiDay() || bWasMulti) {
      m_pPlanner->AdjustLayout(FALSE);
      // The new layout may have put another date under a pointer that did not move. Taking it over
      // keeps the next mouse move from being read as a drag.
      COleDateTime d = GetDateFromPoint(point);
      if (!IsZeroDate(d)) m_CaptureCurrent = d;
    } else {
      AdjustAppointments();
    }
    m_pPlanner->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  return TRUE;
}

BOOL CKitPlannerView::OnSetCursor(CWnd*, UINT, UINT) {
  if (m_pPlanner == nullptr) return FALSE;
  CPoint pt;
  ::GetCursorPos(&pt);
  ScreenToClient(&pt);
  const int nHit = HitTest(pt);
  if (nHit < HT_APPOINTMENT) return FALSE;
  if (nHit == HT_APPOINTMENT_MOVE) {
    ::SetCursor(MoveCursor());
    return TRUE;
  }
  HCURSOR hCursor = nullptr;
  if (nHit == HT_APPOINTMENT_TOP || nHit == HT_APPOINTMENT_BOTTOM) hCursor = m_hCursorResizeNS;
  if (nHit == HT_APPOINTMENT_LEFT || nHit == HT_APPOINTMENT_RIGHT) hCursor = m_hCursorResizeWE;
  // A FALSE result leaves the cursor to the caller; the resize cursor appears only on an edge that
  // IsResizeEdge allows to be dragged.
  if (hCursor == nullptr || !IsResizeEdge(nHit)) return FALSE;
  ::SetCursor(hCursor);
  return TRUE;
}

// Shows m_nScrollPos on the bar but does not work out a new position from the scroll code, so the
// position must be set before this is called.
BOOL CKitPlannerView::OnVScroll(UINT, UINT, CScrollBar*) {
  EndEditing();
  if (m_pPlanner != nullptr)
    if (CScrollBar* pBar = m_pPlanner->GetScrollBarCtrl(SB_VERT)) pBar->SetScrollPos(m_nScrollPos, TRUE);
  if (m_DragAppointments.GetSize() > 0) {
    // The feedback follows the date that scrolled under the pointer.
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    const COleDateTime date = GetDateFromPoint(pt);
    if (!IsZeroDate(date) && date != m_CaptureCurrent) {
      CKitPlannerManagerCtrl::AppArray ar;
      // Only pointers are copied, so moving the entries of ar moves the feedback objects
      // themselves.
      ar.Append(m_DragAppointments);
      const BOOL bForward = m_CaptureCurrent < date;
      CKitPlannerManagerCtrl::MoveAppointments(ar, bForward ? date - m_CaptureCurrent : m_CaptureCurrent - date,
                                               bForward);
      m_CaptureCurrent = date;
    }
  }
  AdjustLayout(TRUE);
  return TRUE;
}

BOOL CKitPlannerView::OnLButtonDown(UINT nFlags, CPoint point) {
  m_bDoubleClicked = FALSE;
  const int nHit = HitTest(point);
  if (!(nHit == HT_TIMESCALE || nHit == HT_ALLDAY || nHit == HT_CLIENT || nHit >= HT_APPOINTMENT)) return TRUE;
  BOOL bChanged = FALSE;
  // A plain click starts a new selection, while Ctrl or Shift adds to the old one. Since clearing
  // comes before the toggle below, a plain click selects the appointment, and only a click with a
  // key held can take it out again.
  if ((nFlags & (MK_CONTROL | MK_SHIFT)) == 0) {
    bChanged = GetSelectedAppointments().GetCount() > 0;
    ClearAppointmentSelection();
  }
  CKitAppointment* pApp = nHit >= HT_APPOINTMENT ? GetAppointmentAtPoint(point) : nullptr;
  if (pApp != nullptr) {
    SelectAppointment(pApp, !pApp->IsSelected());
    bChanged = TRUE;
  }
  const COleDateTime date = GetDateFromPoint(point);
  const COleDateTime day = DayOf(date);
  // SetSelection draws the window itself. If the date stays the same, a redraw is needed only when
  // the selected appointments changed.
  if ((!IsZeroDate(day) && day != m_Date) || date != m_SelStart || date != m_SelEnd) {
    m_Date = day;
    // Shift on an empty place keeps the start of the selection as its anchor and moves only the
    // end.
    if ((nFlags & MK_SHIFT) && pApp == nullptr)
      SetSelection(m_SelStart, date, TRUE);
    else
      SetSelection(date, date, TRUE);
  } else if (bChanged && m_pPlanner != nullptr) {
    m_pPlanner->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  return TRUE;
}

BOOL CKitPlannerView::OnRButtonDown(UINT, CPoint point) {
  if (HitTest(point) < HT_APPOINTMENT) return TRUE;
  CKitAppointment* pApp = GetAppointmentAtPoint(point);
  // A right click on an appointment that is already selected keeps the selection of several, so
  // that a menu can act on all of them.
  if (pApp == nullptr || pApp->IsSelected()) return TRUE;
  ClearAppointmentSelection();
  SelectAppointment(pApp, TRUE);
  const COleDateTime date = GetDateFromPoint(point);
  const COleDateTime day = DayOf(date);
  if ((!IsZeroDate(day) && day != m_Date) || date != m_SelStart || date != m_SelEnd) {
    m_Date = day;
    SetSelection(date, date, TRUE);
  } else if (m_pPlanner != nullptr) {
    m_pPlanner->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  return TRUE;
}

BOOL CKitPlannerView::OnLButtonUp(UINT nFlags, CPoint point) {
  // The release that ends a double click must not start the edit timer again, which the double
  // click has just stopped.
  if (m_bDoubleClicked) {
    m_bDoubleClicked = FALSE;
    return TRUE;
  }
  if (HitTest(point) < HT_APPOINTMENT || (nFlags & (MK_CONTROL | MK_SHIFT)) != 0 || IsReadOnly()) return TRUE;
  CKitAppointment* pApp = GetAppointmentAtPoint(point);
  if (pApp != nullptr && pApp->IsSelected() && pApp->PointInRectEditHitTest(point)) {
    pApp->AdjustRectEdit(point);
    // Editing waits for the timer, so a second click in that time can still make it a double click
    // and cancel it.
    StartEditTimer();
  }
  return TRUE;
}

BOOL CKitPlannerView::OnLButtonDblClk(UINT, CPoint) {
  StopEditTimer();
  m_bDoubleClicked = TRUE;
  return FALSE;
}

BOOL CKitPlannerView::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != EDIT_TIMER_ID || m_nEditTimer == 0) return FALSE;
  // The window timer would repeat, so it is stopped before anything else. Editing starts only with
  // exactly one appointment selected, since the selection may have changed while the timer ran.
  StopEditTimer();
  const auto& sel = GetSelectedAppointments();
  if (sel.GetCount() == 1 && sel.GetHead()->IsSelected()) EditAppointment(sel.GetHead());
  return TRUE;
}

BOOL CKitPlannerView::ScrollForDrag(UINT nScrollCode, UINT nPos, BOOL bDoScroll) {
  // Without bDoScroll this only answers whether there is anything to scroll. For the real scroll
  // the vertical code sits in the high byte of nScrollCode.
  if (!bDoScroll) return m_nScrollMax != 0;
  OnVScroll(HIBYTE(nScrollCode), nPos, nullptr);
  return TRUE;
}

DROPEFFECT CKitPlannerView::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  const DROPEFFECT effect = GetDropEffect(dwKeyState, point);
  const BOOL bEffectChanged = effect != GetDragEffect();
  // Must be read before m_CaptureCurrent changes below, because leaving or returning to the start
  // switches between showing the originals and the feedback.
  const BOOL bUnchanged0 = IsCaptureUnchanged();
  m_AdjustAction = 0;
  BOOL bDateChanged = FALSE;
  if (effect != DROPEFFECT_NONE) {
    const COleDateTime date = GetDateFromPoint(point);
    if (!IsZeroDate(date) && date != m_CaptureCurrent) {
      m_CaptureCurrent = date;
      bDateChanged = TRUE;
    }
  }
  // The data object is read again only when the effect or the date has changed, or when the
  // feedback is missing. Otherwise m_AdjustAction stays 0 and the present feedback remains.
  if (!bEffectChanged && !bDateChanged && IsCaptureUnchanged() == bUnchanged0 &&
      (effect == DROPEFFECT_NONE || m_DragAppointments.GetSize() > 0))
    return effect;
  EmptyDragFeedback();
  m_AdjustAction = KIT_PLANNER_ADJUST_ACTION_APPOINTMENTS;
  // The feedback has been emptied and the adjust action set by now, so the dragged appointments
  // also vanish when the pointer leaves the droppable area.
  if (effect == DROPEFFECT_NONE) return DROPEFFECT_NONE;
  if (!LoadDragFeedback(pDataObject, 0)) return DROPEFFECT_NONE;
  return effect;
}

// Detaching gives the old font back to the caller undeleted. The new one stays the property of
// whoever passed it and must live as long as the view uses it.
HFONT CKitPlannerView::SetFont(HFONT hFont) {
  HFONT hOld = static_cast<HFONT>(m_Font.Detach());
  m_Font.Attach(hFont);
  AdjustLayout(TRUE);
  return hOld;
}

// The control and the active flag are set before the query and the layout, as both do nothing
// useful without them. The scroll values start again from 0, so a position from an earlier use
// does not carry over.
void CKitPlannerView::OnActivate(CKitPlannerManagerCtrl* pPlanner, const CKitPlannerView*) {
  if (m_bActive) return;
  m_pPlanner = pPlanner;
  m_bActive = TRUE;
  m_nScrollPos = m_nScrollMax = m_nScrollPage = 0;
  QueryAppointments();
  if (m_pPlanner != nullptr && m_pPlanner->GetSafeHwnd() != nullptr) AdjustLayout(TRUE);
}

void CKitPlannerView::OnDeactivate(CKitPlannerManagerCtrl*) {
  if (!m_bActive) return;
  EndEditing();
  // An edit the timer was to open goes with the view: coming back must not
  // open the editor by itself, and the planner's timer is the next view's.
  StopEditTimer();
  m_bActive = FALSE;
  // Cleared last, because ending the edit and stopping the timer both need the control.
  m_pPlanner = nullptr;
}

BOOL CKitPlannerView::CanStartDragDrop() const {
  int nHit = m_nCaptureHit;
  if (m_pCaptureAppointment == nullptr) {
    // Where the button went down decides, not where a fast move has taken
    // the pointer since.
    CPoint pt;
    if (m_pPlanner != nullptr && m_pPlanner->IsCaptured()) {
      pt = m_pPlanner->m_ptCaptureStart;
    } else {
      ::GetCursorPos(&pt);
      ScreenToClient(&pt);
    }
    nHit = HitTestAppointment(pt);
  }
  // On a resize edge the drag belongs to the capture and changes the length, so drag and drop may
  // start only from the other parts of an appointment.
  return nHit >= HT_APPOINTMENT && !IsResizeEdge(nHit);
}

void CKitPlannerView::StartCapture() {
  CPoint pt;
  ::GetCursorPos(&pt);
  ScreenToClient(&pt);
  StartCaptureAt(pt);
}

// Notes the date and area where the button went down, which IsCaptureUnchanged compares with
// later. On a resize edge it also keeps the appointment and its first start. StopCapture needs
// that start to name the appointment in the storage, as the resize may have changed it by then.
void CKitPlannerView::StartCaptureAt(const CPoint& pt) {
  m_CaptureStart = m_CaptureCurrent = GetDateFromPoint(pt);
  m_AdjustAction = 0;
  m_pCaptureAppointment = nullptr;
  m_bCaptureChanged = FALSE;
  const int nHit = HitTest(pt);
  if (IsResizeEdge(nHit)) {
    m_nCaptureHit = nHit;
    m_pCaptureAppointment = GetAppointmentAtPoint(pt);
    if (m_pCaptureAppointment != nullptr)
      m_CaptureAppointmentStart = m_pCaptureAppointment->GetStart();
    else
      m_nCaptureHit = 0;
  }
  m_nCaptureArea = m_nCaptureAreaCurrent = HitTestArea(pt);
}

void CKitPlannerView::StopCapture() {
  m_CaptureStart = m_CaptureCurrent = COleDateTime();
  m_AdjustAction = m_nCaptureArea = m_nCaptureAreaCurrent = 0;
  if (m_pCaptureAppointment != nullptr && m_bCaptureChanged && m_pPlanner != nullptr) {
    CKitAppointment* pApp = m_pCaptureAppointment;
    pApp->SetChangedOccurrence();
    // The storage may turn a changed occurrence into an exception and free
    // the object: nothing of it is read after the storage call.
    const COleDateTime s = pApp->GetStart();
    COleDateTime f = pApp->GetFinish();
    // The storage is asked with the start from before the resize. If the update is refused, the
    // appointment is added instead.
    if (!m_pPlanner->UpdateAppointment(pApp, m_CaptureAppointmentStart, FALSE, FALSE))
      m_pPlanner->AddAppointment(pApp, FALSE, FALSE);
    // An appointment without length selects one time step. The second taken off keeps the
    // selection out of the next slot: 10:00 to 11:00 selects up to 10:59:59.
    if (s == f) f += GetTimeStep();
    f -= COleDateTimeSpan(0, 0, 0, 1);
    SetSelection(s, f, FALSE);
    AdjustAppointments();
    m_pPlanner->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    m_pPlanner->UpdateCalendarMarks(nullptr);
  }
  m_pCaptureAppointment = nullptr;
  m_nCaptureHit = 0;
  m_CaptureAppointmentStart = COleDateTime();
  m_bCaptureChanged = FALSE;
}

// The area counts as well as the date, since a drag can pass from one area to another and still be
// on the same date.
BOOL CKitPlannerView::IsCaptureUnchanged() const {
  return m_CaptureCurrent == m_CaptureStart && m_nCaptureAreaCurrent == m_nCaptureArea;
}

// ---------------------------------------------------------------- editing

void CKitPlannerView::EditAppointment(CKitAppointment* pApp) {
  if (pApp == nullptr || m_pPlanner == nullptr || m_pPlanner->GetSafeHwnd() == nullptr) return;
  // An appointment whose edit rectangle starts above the view has been scrolled away in part, so
  // no editor is opened over the header.
  if (pApp->GetRectEdit().top >= m_rectView.top) pApp->BeginEdit(m_pPlanner);
}

int CKitPlannerView::EndEditing() {
  if (m_pPlanner == nullptr || m_pPlanner->GetSafeHwnd() == nullptr ||
      ::GetDlgItem(m_pPlanner->GetSafeHwnd(), CKitPlannerManagerCtrl::EDIT_ID) == nullptr)
    return 0;
  const auto& ar = GetQueriedAppointments();
  // Committing updates the appointment through the control, which may
  // re-sort the array: walk a copy.
  CArray<CKitAppointment*, CKitAppointment*> editing;
  for (INT_PTR i = 0; i < ar.GetSize(); ++i)
    if (ar[i] != nullptr && ar[i]->IsEditing()) editing.Add(ar[i]);
  for (INT_PTR i = 0; i < editing.GetSize(); ++i) editing[i]->EndEdit(FALSE);
  // The result is the number of queried appointments after the commit, not of closed editors; 0
  // also means that no editor was open.
  return static_cast<int>(GetQueriedAppointments().GetSize());
}

// ------------------------------------------------------------- forwarders

const CArray<CKitAppointment*, CKitAppointment*>& CKitPlannerView::GetQueriedAppointments() const {
  NV_ASSERT(m_pPlanner != nullptr, "a view reads the queried appointments only while attached");
  return m_pPlanner->GetQueriedAppointments();
}

const CList<CKitAppointment*, CKitAppointment*>& CKitPlannerView::GetSelectedAppointments() const {
  NV_ASSERT(m_pPlanner != nullptr, "a view reads the selection only while attached");
  return m_pPlanner->GetSelectedAppointments();
}

void CKitPlannerView::ClearAppointmentSelection() {
  if (m_pPlanner != nullptr) m_pPlanner->ClearAppointmentSelection(FALSE);
}

void CKitPlannerView::SelectAppointment(CKitAppointment* pApp, BOOL bSelect) {
  if (m_pPlanner != nullptr) m_pPlanner->SelectAppointment(pApp, bSelect, FALSE);
}

BOOL CKitPlannerView::IsDragDrop() const { return m_pPlanner != nullptr && m_pPlanner->IsDragDrop(); }
DROPEFFECT CKitPlannerView::GetDragEffect() const {
  return m_pPlanner != nullptr ? m_pPlanner->GetDragEffect() : DROPEFFECT_NONE;
}
BOOL CKitPlannerView::IsReadOnly() const { return m_pPlanner != nullptr && m_pPlanner->IsReadOnly(); }
BOOL CKitPlannerView::IsCaptured() const { return m_pPlanner != nullptr && m_pPlanner->IsCaptured(); }
// A size of 0 by 0 means there are no clock icons; DrawPieceTimes then falls back to text.
CSize CKitPlannerView::GetClockIconSize() const {
  return m_pPlanner != nullptr ? m_pPlanner->GetClockIconSize() : CSize(0, 0);
}
void CKitPlannerView::DrawClockIcon(CDC* pDC, const CPoint& point, const COleDateTime& time) const {
  if (m_pPlanner != nullptr) m_pPlanner->DrawClockIcon(pDC, point, time);
}
void CKitPlannerView::NotifyDateChanged() {
  if (m_pPlanner != nullptr) m_pPlanner->OnDateChanged();
}
void CKitPlannerView::ClearToolTips() {
  if (m_pPlanner != nullptr) m_pPlanner->ClearToolTips();
}
void CKitPlannerView::UpdateToolTips() {
  if (!m_bUpdateToolTips || m_pPlanner == nullptr) return;
  m_pPlanner->UpdateToolTips();
  // The request is cleared only once it has been carried out, so it is kept while no control is
  // attached.
  m_bUpdateToolTips = FALSE;
}
void CKitPlannerView::ScreenToClient(LPPOINT point) const {
  if (m_pPlanner != nullptr && m_pPlanner->GetSafeHwnd()) m_pPlanner->ScreenToClient(point);
}
void CKitPlannerView::ScreenToClient(LPRECT rect) const {
  if (m_pPlanner != nullptr && m_pPlanner->GetSafeHwnd()) m_pPlanner->ScreenToClient(rect);
}
void CKitPlannerView::ClientToScreen(LPPOINT point) const {
  if (m_pPlanner != nullptr && m_pPlanner->GetSafeHwnd()) m_pPlanner->ClientToScreen(point);
}
void CKitPlannerView::ClientToScreen(LPRECT rect) const {
  if (m_pPlanner != nullptr && m_pPlanner->GetSafeHwnd()) m_pPlanner->ClientToScreen(rect);
}
void CKitPlannerView::StartEditTimer() {
  if (m_nEditTimer != 0 || m_pPlanner == nullptr || m_pPlanner->GetSafeHwnd() == nullptr) return;
  // A third of the double-click time: 500 milliseconds give 166. A timer already running is left
  // alone and not started anew.
  m_nEditTimer = m_pPlanner->SetTimer(EDIT_TIMER_ID, ::GetDoubleClickTime() / 3);
}
void CKitPlannerView::StopEditTimer() {
  if (m_pPlanner != nullptr && m_pPlanner->GetSafeHwnd() != nullptr) m_pPlanner->KillTimer(EDIT_TIMER_ID);
  // Set to 0 even without a window, since OnTimer ignores a late timer message when this is 0.
  m_nEditTimer = 0;
}
