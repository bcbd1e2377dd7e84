// Printing the planner: the base (fonts scaled to the printer, page header,
// footer and page area, captions, printed pieces) and the day, week, month
// and dual pages.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kitappointment.h"
#include "kitglobals.h"
#include "kitplanner.h"
#include "kitplannerlayout.h"

// Prints the planner as day, week, month or combined pages that share one base. OnBeginPrinting
// fixes the date range, queries the appointments and scales the planner's font to the printer. The
// first OnPrint then runs AdjustLayout, which cuts the header and footer from the page, makes one
// rectangle per day in m_ViewRects and places the appointments in them. After that each page class
// draws its grid, captions, appointments and marks for hidden entries. Pages differ by overriding
// the steps of this sequence, so the base OnPrint has to run before a derived class uses the
// layout.
IMPLEMENT_DYNCREATE(CKitPlannerPrint, CObject)
IMPLEMENT_DYNCREATE(CKitPlannerPrintDay, CKitPlannerPrint)
IMPLEMENT_DYNCREATE(CKitPlannerPrintWeek, CKitPlannerPrint)
IMPLEMENT_DYNCREATE(CKitPlannerPrintMonth, CKitPlannerPrint)
IMPLEMENT_DYNCREATE(CKitPlannerPrintDual, CKitPlannerPrint)

using kitplanner::IsZeroDate;

namespace {
const COleDateTimeSpan kOneDay(1, 0, 0, 0);
COleDateTimeSpan Days(int n) { return COleDateTimeSpan(n, 0, 0, 0); }
// Long appointments are drawn as banners, and the day page puts them in the strip above the time
// grid. The others are placed by their times.
bool IsLong(const CKitAppointment* p) { return p->IsAllDay() || p->IsMultiDay(); }
// Minutes since midnight with the seconds dropped, so 9:30 gives 570.
int MinuteOfDay(const COleDateTime& t) { return t.GetHour() * 60 + t.GetMinute(); }
// Ranges end at the last second of their last day, which GetDayCount relies on.
COleDateTime EndOfDay(const COleDateTime& d) { return COleDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 23, 59, 59); }
CString LowerTime(const COleDateTime& t) {
  CString str = CKitPlannerView::FormatTime(t, TIME_NOSECONDS, FALSE);
  str.MakeLower();
  return str;
}
void Line(CDC* pDC, int x1, int y1, int x2, int y2) {
  pDC->MoveTo(x1, y1);
  pDC->LineTo(x2, y2);
}
}  // namespace

// =================================================================== base

CKitPlannerPrint::CKitPlannerPrint() {
  m_brGray.CreateSolidBrush(RGB(228, 228, 228));
  m_brDarkGray.CreateSolidBrush(RGB(192, 192, 192));
  // A width of 0 gives a line one device pixel wide at any printer resolution.
  m_Pen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
}

CKitPlannerPrint::~CKitPlannerPrint() { ReleaseQuery(); }

// Recurrence clones belong to this object and are deleted here. The other appointments are only
// borrowed: their print state is reset, so they must still exist when this runs, also when it is
// called from the destructor.
void CKitPlannerPrint::ReleaseQuery() {
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i) {
    if (m_arQueryApps[i]->IsRecurrenceClone())
      delete m_arQueryApps[i];
    else
      m_arQueryApps[i]->ResetPrint();
  }
  // Emptying the array makes a second call harmless and keeps deleted clones out of reach.
  m_arQueryApps.RemoveAll();
}

CString CKitPlannerPrint::FormatDate(const COleDateTime& date, const char* pszFormat) {
  return CKitPlannerView::FormatDate(date, pszFormat);
}

// The end lies at 23:59:59 of the last day, so the difference leaves that day out and 1 is added.
// A day page, from 0:00 to 23:59:59, counts as 1.
int CKitPlannerPrint::GetDayCount() const { return kitplanner::WholeDays(m_DateEnd - m_DateStart) + 1; }

void CKitPlannerPrint::OnPreparePrinting(CPrintInfo* pInfo) {
  if (pInfo == nullptr) return;
  pInfo->SetMinPage(1);
  pInfo->SetMaxPage(1);
  // The output is a single page, so the dialog's choices for a selection and a page range are
  // turned off.
  pInfo->m_pPD->m_pd.Flags |= PD_NOSELECTION | PD_NOPAGENUMS;
}

void CKitPlannerPrint::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo, CKitPlannerManagerCtrl* pPlanner) {
  // With anything missing the method leaves before changing any state.
  if (pPlanner == nullptr || pPlanner->GetSafeHwnd() == nullptr || pInfo == nullptr || pDC == nullptr ||
      pDC->GetSafeHdc() == nullptr)
    return;
  m_pPlanner = pPlanner;
  // Layout waits for the first OnPrint, because it needs the drawing rectangle in pInfo.
  m_bNeedLayout = TRUE;
  m_Date = pPlanner->GetDate();
  // The planner's visible range goes in first because CalculateDates may read it: the month page
  // keeps a range of 14 days or more, while the day and week pages replace it.
  m_DateStart = pPlanner->GetDateStart();
  m_DateEnd = pPlanner->GetDateEnd();
  CalculateDates(m_Date);
  SetWeekendInOneCell(pPlanner->IsWeekendInOneCell());
  // Clones from an earlier run are freed before the array is filled again. The query follows
  // CalculateDates so that it covers the final range.
  ReleaseQuery();
  pPlanner->QueryAppointments(m_arQueryApps, m_DateStart, m_DateEnd);

  LOGFONT lf = {};
  HFONT hFont = reinterpret_cast<HFONT>(pPlanner->SendMessage(WM_GETFONT));
  // A window using the system font answers WM_GETFONT with null. The zeroed LOGFONT then yields a
  // font of default height.
  if (hFont != nullptr) ::GetObject(hFont, sizeof(lf), &lf);
  CWindowDC dcScreen(nullptr);
  const int sx = dcScreen.GetDeviceCaps(LOGPIXELSX), sy = dcScreen.GetDeviceCaps(LOGPIXELSY);
  const int px = pDC->GetDeviceCaps(LOGPIXELSX), py = pDC->GetDeviceCaps(LOGPIXELSY);
  // The font keeps its physical size: a height of -11 at 96 dpi becomes -69 on a 600 dpi printer.
  lf.lfHeight = ::MulDiv(lf.lfHeight, py, sy);
  lf.lfWidth = ::MulDiv(lf.lfWidth, px, sx);
  // One screen pixel in printer pixels, by which all gaps and bars are multiplied. At 600 against
  // 96 dpi, 6.25 is rounded to 6.
  m_OnePoint = CSize(CKitPlannerView::RoundToInt(static_cast<double>(px) / sx),
                     CKitPlannerView::RoundToInt(static_cast<double>(py) / sy));
  // On a coarse device the ratio can round to 0, which would make every gap and bar vanish.
  if (m_OnePoint.cx < 1) m_OnePoint.cx = 1;
  if (m_OnePoint.cy < 1) m_OnePoint.cy = 1;
  // A CFont must let go of its old handle before a new font is created in it. Printing twice with
  // the same object comes through here.
  m_Font.DeleteObject();
  m_Font.CreateFontIndirect(&lf);
  m_rectApps.SetRectEmpty();
  m_rectPageHeader.SetRectEmpty();
  m_rectPageFooter.SetRectEmpty();
  // The time is taken once, so every footer of the run carries the same stamp.
  m_PrintTime = COleDateTime::GetCurrentTime();
  m_nPage = 0;
}

void CKitPlannerPrint::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  if (pDC == nullptr || pInfo == nullptr) return;
  // The layout is made once per run and reused for later pages. OnBeginPrinting asks for a new
  // one.
  if (m_bNeedLayout) {
    AdjustLayout(pDC, pInfo);
    m_bNeedLayout = FALSE;
  }
  m_nPage = static_cast<int>(pInfo->m_nCurPage);
  OnDrawPageHeader(pDC);
  OnDrawPageFooter(pDC);
}

// The order of the steps matters, as each one uses the results of those before it: the page area,
// the row height, the day rectangles, the caption format and finally the appointments.
void CKitPlannerPrint::AdjustLayout(CDC* pDC, CPrintInfo* pInfo) {
  m_rectApps = pInfo->m_rectDraw;
  if (m_bDrawPageHeader) {
    CalcPageHeaderRect(pDC);
    // The remaining area starts 6 screen pixels below the header. An empty header rectangle takes
    // no space, which is how the combined page goes without one.
    if (!m_rectPageHeader.IsRectEmpty()) m_rectApps.top = m_rectPageHeader.bottom + 6 * m_OnePoint.cy;
  }
  if (m_bDrawPageFooter) {
    CalcPageFooterRect(pDC);
    if (!m_rectPageFooter.IsRectEmpty()) m_rectApps.bottom = m_rectPageFooter.top - 6 * m_OnePoint.cy;
  }
  // The printer font stays selected until the end, because the caption step measures text with
  // this device context.
  CFont* pOld = pDC->SelectObject(&m_Font);
  TEXTMETRIC tm = {};
  pDC->GetTextMetrics(&tm);
  // One line of text plus 4 screen pixels. With a text height of 80 and a scale of 6 that is 104.
  // AdjustPageRect may still enlarge it.
  m_nRowHeight = tm.tmHeight + 4 * m_OnePoint.cy;
  m_rectApps.DeflateRect(m_OnePoint.cx, m_OnePoint.cy);
  AdjustPageRect(pDC, m_rectApps);
  // The AdjustRects overrides that fill the array may append to it, so it has to be empty first.
  m_ViewRects.RemoveAll();
  AdjustRects();
  AdjustCaptionFormat(pDC);
  AdjustAppointments();
  pDC->SelectObject(pOld);
}

void CKitPlannerPrint::CalcPageHeaderRect(CDC* pDC) {
  LOGFONT lf = {};
  m_Font.GetLogFont(&lf);
  // The header uses the body font at three times its height, in bold. The rectangle below has room
  // for two such lines, the most that the header texts here need.
  lf.lfHeight *= 3;
  lf.lfWeight = FW_BOLD;
  m_FontHeader.DeleteObject();
  m_FontHeader.CreateFontIndirect(&lf);
  CFont* pOld = pDC->SelectObject(&m_FontHeader);
  TEXTMETRIC tm = {};
  pDC->GetTextMetrics(&tm);
  pDC->SelectObject(pOld);
  m_rectPageHeader = m_rectApps;
  m_rectPageHeader.bottom = m_rectPageHeader.top + 2 * tm.tmHeight + 4 * m_OnePoint.cy;
}

void CKitPlannerPrint::CalcPageFooterRect(CDC* pDC) {
  LOGFONT lf = {};
  m_Font.GetLogFont(&lf);
  m_FontFooter.DeleteObject();
  m_FontFooter.CreateFontIndirect(&lf);
  CFont* pOld = pDC->SelectObject(&m_FontFooter);
  TEXTMETRIC tm = {};
  pDC->GetTextMetrics(&tm);
  pDC->SelectObject(pOld);
  m_rectPageFooter = m_rectApps;
  // The footer is one body line high and sits at the bottom of what the header left over.
  m_rectPageFooter.top = m_rectPageFooter.bottom - (tm.tmHeight + 4 * m_OnePoint.cy);
}

// Formats are listed from the longest to the shortest, and the first one whose text fits on all
// days wins. The format is stored before it is tested, so if none fits the last and shortest one
// stays in use.
void CKitPlannerPrint::AdjustCaptionFormat(CDC* pDC) {
  CStringArray formats;
  GetCaptionFormats(formats);
  for (INT_PTR f = 0; f < formats.GetSize(); ++f) {
    m_strCaptionFormat = formats[f];
    BOOL bFits = TRUE;
    for (INT_PTR i = 0; i < m_ViewRects.GetSize() && bFits; ++i) {
      // The index of a rectangle is also its day offset from m_DateStart. All code that walks
      // m_ViewRects depends on this.
      const CString str = FormatDate(m_DateStart + Days(static_cast<int>(i)), m_strCaptionFormat);
      if (pDC->GetTextExtent(str).cx > m_ViewRects[i].Width()) bFits = FALSE;
    }
    if (bFits) break;
  }
}

// Records for each appointment whether its part on the given day can be seen within rect. A zero
// date switches off the filter by day. The result feeds DrawMoreMarks, so this must run after the
// rectangles are set.
void CKitPlannerPrint::CheckVisibleAppointments(const COleDateTime& date, const CRect& rect, BOOL bFullVisible) {
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i) {
    CKitAppointment* p = m_arQueryApps[i];
    if (!IsZeroDate(date) && !CKitPlannerView::IsAppointmentInDate(p, date)) continue;
    const CRect ra = p->GetRectPrint(date);
    CRect r;
    r.IntersectRect(ra, rect);
    // Without bFullVisible an overlap of more than one pixel is enough. With it the whole height
    // must lie inside and end above the lower edge: a row ending at 500 in a cell ending at 500
    // counts as hidden.
    const BOOL bVisible =
        (!bFullVisible && r.Height() > 1) || (bFullVisible && r.Height() == ra.Height() && r.bottom < rect.bottom);
    p->SetVisiblePrint(bVisible, date);
  }
}

void CKitPlannerPrint::OnDrawPageHeader(CDC* pDC) {
  if (m_rectPageHeader.IsRectEmpty()) return;
  CBrush* pOldBrush = pDC->SelectObject(&m_brGray);
  CPen* pOldPen = pDC->SelectObject(&m_Pen);
  pDC->Rectangle(m_rectPageHeader);
  pDC->SelectObject(pOldPen);
  pDC->SelectObject(pOldBrush);
  const CString strText = GetPageHeaderText();
  if (!strText.IsEmpty()) {
    CRect r = m_rectPageHeader;
    r.DeflateRect(4 * m_OnePoint.cx, m_OnePoint.cy);
    CFont* pOld = pDC->SelectObject(&m_FontHeader);
    const int nMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF clrOld = pDC->SetTextColor(m_clrText);
    // Without DT_SINGLELINE a carriage return in the text starts a new line, which the week and
    // month titles use to split their two dates.
    pDC->DrawText(strText, r, DT_LEFT | DT_TOP | DT_NOPREFIX);
    pDC->SetTextColor(clrOld);
    pDC->SetBkMode(nMode);
    pDC->SelectObject(pOld);
  }
  pDC->Draw3dRect(m_rectPageHeader, m_clrPen, m_clrPen);
}

void CKitPlannerPrint::OnDrawPageFooter(CDC* pDC) {
  if (m_rectPageFooter.IsRectEmpty()) return;
  CRect r = m_rectPageFooter;
  r.DeflateRect(0, m_OnePoint.cy);
  CFont* pOld = pDC->SelectObject(&m_FontFooter);
  const int nMode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF clrOld = pDC->SetTextColor(m_clrText);
  SYSTEMTIME st = {};
  m_PrintTime.GetAsSystemTime(st);
  char date[260] = {}, time[260] = {};
  ::GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 260);
  ::GetTimeFormat(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, time, 260);
  // Date and time follow the user's regional settings. They stand at the right, and the page
  // number is centered in the same rectangle.
  pDC->DrawText(CString(date) + " " + time, r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  CString strPage;
  strPage.Format("%d", m_nPage);
  pDC->DrawText(strPage, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  pDC->SetTextColor(clrOld);
  pDC->SetBkMode(nMode);
  pDC->SelectObject(pOld);
}

// Draws the queried appointments and reports hidden ones as bit flags. With a date, only that
// day's visible ones are drawn, and a hidden one sets 2 if rect is given and starts above the
// appointment's bottom, otherwise 1. With a zero date, as the pages here call it, each one is
// handed to its OnPrint and the result stays 0.
BYTE CKitPlannerPrint::OnDrawAppointments(CDC* pDC, const CRect& rect, const COleDateTime& date) {
  BYTE flags = 0;
  const BOOL bHasDate = !IsZeroDate(date);
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i) {
    CKitAppointment* p = m_arQueryApps[i];
    if (bHasDate && !CKitPlannerView::IsAppointmentInDate(p, date)) continue;
    if (!bHasDate || p->IsVisiblePrint(date)) {
      // The appointment knows this page only while its OnPrint runs. Clearing the pointer keeps it
      // from holding on to a page object that may be deleted later.
      p->SetPrintContext(this);
      p->OnPrint(pDC, m_clrPen, m_clrText, m_OnePoint, 0);
      p->SetPrintContext(nullptr);
    } else {
      flags |= (!rect.IsRectNull() && rect.top < p->GetRectPrint(date).bottom) ? 2 : 1;
    }
  }
  return flags;
}

// Marks each day on which at least one appointment is hidden. It reads the flags set by
// CheckVisibleAppointments, so it works only after the appointments have been placed.
void CKitPlannerPrint::DrawMoreMarks(CDC* pDC) {
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    BOOL bHidden = FALSE;
    for (INT_PTR k = 0; k < m_arQueryApps.GetSize() && !bHidden; ++k)
      bHidden = CKitPlannerView::IsAppointmentInDate(m_arQueryApps[k], d) && !m_arQueryApps[k]->IsVisiblePrint(d);
    if (bHidden) OnDrawMoreMark(pDC, m_ViewRects[i]);
  }
}

void CKitPlannerPrint::OnDrawMoreMark(CDC* pDC, const CRect& rectDay) {
  // A downward triangle in the day's bottom-right corner, as on screen.
  const int w = 9 * m_OnePoint.cx, h = 5 * m_OnePoint.cy;
  const int x = rectDay.right - w - 2 * m_OnePoint.cx, y = rectDay.bottom - h - 2 * m_OnePoint.cy;
  // The y axis points down, so the third corner lies below the middle of the upper edge.
  CPoint pts[3] = {CPoint(x, y), CPoint(x + w, y), CPoint(x + w / 2, y + h)};
  CBrush brush(m_clrPen);
  CBrush* pOldBrush = pDC->SelectObject(&brush);
  CPen* pOldPen = pDC->SelectObject(&m_Pen);
  pDC->Polygon(pts, 3);
  pDC->SelectObject(pOldPen);
  pDC->SelectObject(pOldBrush);
}

void CKitPlannerPrint::OnDrawHeader(CDC* pDC, const CRect& rect, int) { pDC->FillRect(rect, &m_brGray); }

void CKitPlannerPrint::OutlineFrame(CDC* pDC, CRect frame) {
  // AdjustLayout moved the area in by one screen pixel on each side. Growing the frame by the same
  // amount puts the outline around the content instead of on it.
  frame.InflateRect(m_OnePoint.cx, m_OnePoint.cy);
  CPen* pOldPen = pDC->SelectObject(&m_Pen);
  // Rectangle also fills with the current brush. The hollow brush keeps what is already printed
  // inside.
  CBrush* pOldBrush = static_cast<CBrush*>(pDC->SelectStockObject(NULL_BRUSH));
  pDC->Rectangle(frame);
  pDC->SelectObject(pOldBrush);
  pDC->SelectObject(pOldPen);
}

void CKitPlannerPrint::OnDrawDateCaption(CDC* pDC, const CRect& rect, const COleDateTime& date, BOOL bCentered,
                                         BOOL bBottomLine, CBrush* pBrush) {
  OnDrawCaption(pDC, rect, FormatDate(date, m_strCaptionFormat), bCentered, bBottomLine, pBrush);
}

void CKitPlannerPrint::OnDrawCaption(CDC* pDC, const CRect& rect, const CString& strText, BOOL bCentered,
                                     BOOL bBottomLine, CBrush* pBrush) {
  // A null brush leaves the background as it is.
  if (pBrush != nullptr) pDC->FillRect(rect, pBrush);
  CRect r = rect;
  r.DeflateRect(2 * m_OnePoint.cx, 0);
  const COLORREF clrOld = pDC->SetTextColor(m_clrText);
  pDC->DrawText(strText, r, (bCentered ? DT_CENTER : DT_RIGHT) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  pDC->SetTextColor(clrOld);
  if (bBottomLine) {
    CPen* pOld = pDC->SelectObject(&m_Pen);
    // FillRect leaves out the bottom edge, so this line falls directly beneath the filled caption.
    Line(pDC, rect.left, rect.bottom, rect.right, rect.bottom);
    pDC->SelectObject(pOld);
  }
}

// Draws one part of an appointment in a week or month cell: a long one as a framed banner, a timed
// one as text with up to two time columns. The day page has its own version with duration bars.
void CKitPlannerPrint::DrawAppointment(CDC* pDC, CKitAppointment* pApp, CKitAppointmentDrawStruct* pDS) {
  if (pDC == nullptr || pDC->GetSafeHdc() == nullptr || pApp == nullptr || pDS == nullptr) return;
  const int cx = m_OnePoint.cx, cy = m_OnePoint.cy;
  CRect rect = pDS->GetRect();
  COleDateTime s = pApp->GetStart(), f = pApp->GetFinish();
  CString sText = pApp->GetStartText(), fText = pApp->GetFinishText();
  const BOOL bLong = IsLong(pApp);
  const BOOL bPoint = s == f && !bLong;
  const int nBorder = pDS->GetBorder();
  // A timed appointment that crosses midnight shows times for each part. One from 22:00 to 2:00
  // reads 22:00 to 0:00 in its first part and 0:00 to 2:00 in its last.
  if (!bLong && !CKitPlannerView::IsSameDay(s, f)) {
    if (nBorder == CKitAppointmentDrawStruct::BORDER_START) {
      f = CKitPlannerView::DayOf(f);
      fText = LowerTime(f);
    } else if (nBorder == CKitAppointmentDrawStruct::BORDER_FINISH) {
      s = CKitPlannerView::DayOf(f);
      sText = LowerTime(s);
    }
  }
  rect.DeflateRect((bLong ? 3 : 5) * cx, 0);
  if (pApp->GetBackgroundColor() != CLR_DEFAULT || bLong)
    pDC->FillSolidRect(rect, pApp->GetBackgroundColor() != CLR_DEFAULT ? pApp->GetBackgroundColor()
                                                                        : RGB(255, 255, 255));
  const COLORREF clrOld =
      pDC->SetTextColor(pApp->GetForegroundColor() != CLR_DEFAULT ? pApp->GetForegroundColor() : m_clrText);
  if (bLong) {
    CPen pen(PS_SOLID, 0, m_clrPen);
    CPen* pOld = pDC->SelectObject(&pen);
    // Side lines appear only where the appointment really begins or ends, so a banner that
    // continues on another day stays open at that side.
    if (nBorder == CKitAppointmentDrawStruct::BORDER_BOTH) {
      CBrush* pOldBrush = static_cast<CBrush*>(pDC->SelectStockObject(NULL_BRUSH));
      pDC->Rectangle(rect);
      pDC->SelectObject(pOldBrush);
    } else {
      Line(pDC, rect.left, rect.top, rect.right, rect.top);
      Line(pDC, rect.left, rect.bottom - cy, rect.right, rect.bottom - cy);
      if (nBorder & CKitAppointmentDrawStruct::BORDER_START) Line(pDC, rect.left, rect.top, rect.left, rect.bottom);
      if (nBorder & CKitAppointmentDrawStruct::BORDER_FINISH)
        Line(pDC, rect.right - cx, rect.top, rect.right - cx, rect.bottom);
    }
    pDC->SelectObject(pOld);
  } else if (!sText.IsEmpty()) {
    // The width of 23:59 serves for every time column, so the times and descriptions of stacked
    // rows line up.
    CString strRef =
        COleDateTime(2005, 1, 1, 23, 59, 0).Format(CKitPlannerView::Is24HourTime() ? "%H:%M" : "%H:%M%p");
    strRef.MakeLower();
    const int w = pDC->GetTextExtent(strRef).cx;
    const int space = pDC->GetTextExtent(" ").cx;
    // The times give way when space is short. With a column of 100 and a blank of 10, a width of
    // 420 leaves 310 after the start time, which is enough for the finish column, and 200 for the
    // description.
    if (rect.Width() >= 2 * w) {
      CRect box = rect;
      box.top += cy;
      box.right -= cx;
      box.right = box.left + w;
      pDC->DrawText(sText, box, DT_RIGHT | DT_NOPREFIX);
      rect.left += w + space;
      if (rect.Width() >= 3 * w) {
        box = rect;
        box.top += cy;
        box.right = box.left + w;
        // An appointment without duration prints no finish time, but its column is still skipped
        // to keep the description aligned with other rows.
        if (!bPoint) pDC->DrawText(fText, box, DT_RIGHT | DT_NOPREFIX);
        rect.left += w + space;
      }
    }
  }
  const CString& strDesc = pApp->GetDescription();
  if (!strDesc.IsEmpty()) {
    CRect box = rect;
    box.left += 4 * cx;
    box.top += cy;
    box.right -= cx;
    const int tw = pDC->GetTextExtent(strDesc).cx;
    // A long appointment's text is centered only if it fits: 300 in a box of 500 moves right by
    // 100. Wider text starts at the left, so that its beginning stays readable.
    if (bLong && tw < box.Width()) box.left += (box.Width() - tw) / 2;
    pDC->DrawText(strDesc, box, DT_NOPREFIX);
  }
  pDC->SetTextColor(clrOld);
}

// ==================================================================== day

void CKitPlannerPrintDay::CalculateDates(const COleDateTime& date) {
  m_DateStart = CKitPlannerView::DayOf(date);
  m_DateEnd = EndOfDay(m_DateStart);
}

void CKitPlannerPrintDay::GetCaptionFormats(CStringArray& sa) {
  sa.RemoveAll();
  sa.Add("dddd d MMMM");
  sa.Add("dddd d MMM");
  sa.Add("ddd d MMM");
  sa.Add("d.M");
}

// Divides the page into time scale, caption row, all-day strip and time grid. Rows may grow beyond
// the text height to fill the page but do not shrink below it, so a small page shows fewer slots
// instead of cut text.
void CKitPlannerPrintDay::AdjustPageRect(CDC*, CRect& P) {
  const int cx = m_OnePoint.cx, cy = m_OnePoint.cy;
  const int M = CKitPlannerView::GetTimeStepMinutes(m_nTimeStep);
  // The number of time slots in a day, 48 for steps of 30 minutes.
  const int S = 1440 / M;
  // A single day needs no caption row, since the page header already names the date.
  const int nCaptionRows = GetDayCount() > 1 ? 1 : 0;
  m_rcTimeScale = P;
  m_rcTimeScale.right = P.left + 3 * m_nRowHeight + 5 * cx;
  P.left = m_rcTimeScale.right;
  std::vector<CKitAppointment*> all;
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i) all.push_back(m_arQueryApps[i]);
  const int nAllDayRows = kitplanner::CountAllDayRows(all, m_DateStart, GetDayCount());
  const int R0 = m_nRowHeight;
  // The row height if all rows shared the page evenly. A height of 4800 with 48 slots and 2
  // all-day rows gives 96, which replaces a text row of 80.
  const int R1 = P.Height() / (S + nCaptionRows + nAllDayRows);
  if (R0 < R1) m_nRowHeight = R1;
  m_nCaptionHeight = nCaptionRows * m_nRowHeight;
  m_nAllDayHeight = nAllDayRows * (m_nRowHeight + 2 * cy);
  P.top += m_nCaptionHeight;
  // The all-day rows have extra gaps, so the height is worked out again for the slots alone. In
  // the same example, with gaps of 12, the strip takes 216 and the slots become 4584 / 48 = 95.
  const int H2 = (P.Height() - m_nAllDayHeight) / S;
  if (R0 < H2) m_nRowHeight = H2;
  const int rest = P.Height() - m_nAllDayHeight;
  // If the all-day rows alone need more than the page, the strip takes everything and the grid is
  // left with no height.
  if (rest < 0) {
    m_nAllDayHeight = P.Height();
  } else {
    // The strip absorbs the remainder so that the grid holds a whole number of rows. In the
    // example 48 rows of 95 use 4560 and the strip grows to 240. The strip can therefore have some
    // height even without all-day appointments.
    const int t = rest / m_nRowHeight;
    if (t < S)
      m_nAllDayHeight += rest - t * m_nRowHeight;
    else
      m_nAllDayHeight = P.Height() - S * m_nRowHeight;
  }
  P.top += m_nAllDayHeight;
}

void CKitPlannerPrintDay::AdjustRects() {
  const int n = GetDayCount();
  if (n <= 0) return;
  const int W = CKitPlannerView::RoundToInt(static_cast<double>(m_rectApps.Width()) / n);
  CRect r = m_rectApps;
  r.right = r.left + W;
  for (int i = 0; i < n; ++i) {
    // Widths are rounded, so the last column takes the exact right edge. For 1000 over 3 days the
    // columns are 333, 333 and 334.
    if (i == n - 1) r.right = m_rectApps.right;
    m_ViewRects.Add(r);
    r.OffsetRect(W, 0);
  }
}

// Places timed appointments in their day's column first and then stacks the long ones in rows.
// CKitPlannerPrintDual calls it again for later pages, which is why it starts by dropping the old
// print rectangles.
void CKitPlannerPrintDay::AdjustAppointments() {
  if (m_arQueryApps.GetSize() == 0 || m_ViewRects.GetSize() != GetDayCount()) return;
  const int cx = m_OnePoint.cx, cy = m_OnePoint.cy;
  const int M = CKitPlannerView::GetTimeStepMinutes(m_nTimeStep);
  const int R = m_nRowHeight;
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i) m_arQueryApps[i]->ResetPrint();
  std::vector<CKitAppointment*> longs;
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    const CRect day = m_ViewRects[i];
    std::vector<CKitAppointment*> dayList;
    for (INT_PTR k = 0; k < m_arQueryApps.GetSize(); ++k) {
      CKitAppointment* a = m_arQueryApps[k];
      if (!CKitPlannerView::IsAppointmentInDate(a, d)) continue;
      if (IsLong(a)) {
        // A long appointment turns up on several days but must be stacked once, so it is collected
        // only the first time.
        if (std::find(longs.begin(), longs.end(), a) == longs.end()) longs.push_back(a);
        continue;
      }
      // The box is worked out from the row height and the minutes per row. The last argument
      // equals the width of the bar strip that OnDrawClient leaves at the left of the column.
      a->SetRectPrint(kitplanner::TimedBox(a, d, day, R, M, cy, 6 * cx), d);
      dayList.push_back(a);
    }
    kitplanner::ArrangeColumns(
        dayList, d, day, 3 * cx, [](CKitAppointment* p, const COleDateTime& dt) { return p->GetRectPrint(dt); },
        [](CKitAppointment* p, const CRect& r, const COleDateTime& dt) { p->SetRectPrint(r, dt); });
  }
  if (!longs.empty()) {
    const int top = m_rectApps.top + cy - m_nCaptionHeight - m_nAllDayHeight;
    CRect r(0, top, 0, top + R);
    for (CKitAppointment* a : longs) {
      COleDateTime dd = m_DateStart;
      // Each day touched gets its own part with that column's left and right edges. All parts
      // start at the same height, and the stacking below assigns the rows.
      for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, dd += kOneDay) {
        r.left = m_ViewRects[i].left;
        r.right = m_ViewRects[i].right;
        if (CKitPlannerView::IsAppointmentInDate(a, dd)) a->SetRectPrint(r, dd);
      }
    }
    // The row distance matches the height AdjustPageRect reserved for each all-day row, so a
    // change to one needs the same change in the other.
    kitplanner::StackLongRows(
        longs, R + 2 * cy,
        [](CKitAppointment* a) {
          const CKitAppointmentDSMap& parts = a->GetPrintParts();
          return parts.IsEmpty() ? a->GetRectPrint() : CRect(parts.GetByIndex(0)->GetRect());
        },
        [](CKitAppointment* a, const CRect& rc) {
          const CKitAppointmentDSMap& parts = a->GetPrintParts();
          if (parts.IsEmpty()) {
            a->SetRectPrint(rc);
            return;
          }
          // All parts of an appointment move to the same row, while each keeps the left and right
          // edges of its own day.
          for (int p = 0; p < parts.GetCount(); ++p) {
            CRect pr = parts.GetByIndex(p)->GetRect();
            pr.top = rc.top;
            pr.bottom = rc.bottom;
            parts.GetByIndex(p)->SetRect(pr);
          }
        });
  }
  d = m_DateStart;
  // A box cut by the end of the grid still counts as visible here, because a partly shown time
  // range is useful.
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) CheckVisibleAppointments(d, m_rectApps, FALSE);
}

void CKitPlannerPrintDay::CheckVisibleAppointments(const COleDateTime& date, const CRect& rect, BOOL bFullVisible) {
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i) {
    CKitAppointment* p = m_arQueryApps[i];
    if (!IsZeroDate(date) && !CKitPlannerView::IsAppointmentInDate(p, date)) continue;
    CRect c = rect;
    if (IsLong(p)) {
      // Long appointments lie in the strip above the grid. Tested against the grid rectangle they
      // would all count as hidden.
      c.top = rect.top - m_nAllDayHeight;
      c.bottom = rect.top;
    }
    const CRect ra = p->GetRectPrint(date);
    CRect r;
    r.IntersectRect(ra, c);
    const BOOL bVisible =
        (!bFullVisible && r.Height() > 1) || (bFullVisible && r.Height() == ra.Height() && r.bottom < c.bottom);
    p->SetVisiblePrint(bVisible, date);
  }
}

// Draws from back to front: grid and bars, the all-day strip, then the appointments over them. The
// frame grows with each strip that is present and is outlined last, around all of them.
void CKitPlannerPrintDay::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  CKitPlannerPrint::OnPrint(pDC, pInfo);
  // The base method returns silently on null arguments, so they must be tested again before use.
  if (pDC == nullptr || pInfo == nullptr) return;
  const int nMode = pDC->SetBkMode(TRANSPARENT);
  CFont* pOld = pDC->SelectObject(&m_Font);
  CRect frame = m_rectApps;
  OnDrawClient(pDC);
  OnDrawDurationBars(pDC);
  if (m_nAllDayHeight > 0) {
    const CRect a(m_rectApps.left, m_rectApps.top - m_nAllDayHeight, m_rectApps.right, m_rectApps.top);
    OnDrawAllDayArea(pDC, a);
    frame.top = a.top;
  }
  OnDrawAppointments(pDC, m_rectApps, COleDateTime());
  DrawMoreMarks(pDC);
  if (!m_rcTimeScale.IsRectEmpty()) {
    OnDrawTimeScale(pDC, m_rcTimeScale);
    frame.left = m_rcTimeScale.left;
  }
  if (m_nCaptionHeight > 0) {
    const int top = m_rectApps.top - m_nCaptionHeight - m_nAllDayHeight;
    OnDrawCaptions(pDC, CRect(m_rectApps.left, top, m_rectApps.right, top + m_nCaptionHeight));
    frame.top = top;
  }
  pDC->SelectObject(pOld);
  pDC->SetBkMode(nMode);
  OutlineFrame(pDC, frame);
}

void CKitPlannerPrintDay::OnDrawClient(CDC* pDC) {
  const int cx = m_OnePoint.cx, cy = m_OnePoint.cy;
  const int M = CKitPlannerView::GetTimeStepMinutes(m_nTimeStep);
  const int R = m_nRowHeight;
  // Lines are drawn only for rows that fit, at most one day's worth. A row height of 0 gives no
  // rows instead of a division by zero.
  const int rows = R > 0 ? std::min(static_cast<int>(m_rectApps.Height()) / R, 24 * (60 / M)) : 0;
  CPen* pOld = pDC->SelectObject(&m_Pen);
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i) {
    const CRect& c = m_ViewRects[i];
    int y = c.top + R - cy;
    for (int k = 0; k < rows; ++k, y += R) Line(pDC, c.left + 7 * cx, y, c.right, y);
  }
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i) {
    const CRect& c = m_ViewRects[i];
    // The strip of 6 screen pixels at the left of each column is kept white for the duration bars,
    // which is why the row lines start just right of it.
    pDC->FillRect(CRect(c.left, c.top, c.left + 6 * cx, c.bottom), &globalData.brWindow);
    if (i > 0) Line(pDC, c.left, c.top, c.left, c.bottom);
    Line(pDC, c.left + 6 * cx, c.top, c.left + 6 * cx, c.bottom);
  }
  pDC->SelectObject(pOld);
}

void CKitPlannerPrintDay::OnDrawCaptions(CDC* pDC, const CRect& rect) {
  if (m_ViewRects.GetSize() == 0) return;
  OnDrawHeader(pDC, rect, m_ViewRects[0].Width());
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay)
    OnDrawDateCaption(pDC, CRect(m_ViewRects[i].left, rect.top, m_ViewRects[i].right, rect.bottom), d, TRUE, TRUE,
                      &m_brGray);
}

void CKitPlannerPrintDay::OnDrawAllDayArea(CDC* pDC, const CRect& rect) {
  const int cy = m_OnePoint.cy;
  pDC->FillRect(rect, &m_brGray);
  CPen* pOld = pDC->SelectObject(&m_Pen);
  // Separators are needed only between days, so the loop starts at 1 and a single day has none.
  if (GetDayCount() > 1)
    for (INT_PTR i = 1; i < m_ViewRects.GetSize(); ++i)
      Line(pDC, m_ViewRects[i].left, rect.top, m_ViewRects[i].left, rect.bottom - cy);
  Line(pDC, rect.left, rect.bottom - cy, rect.right, rect.bottom - cy);
  pDC->SelectObject(pOld);
}

void CKitPlannerPrintDay::OnDrawTimeScale(CDC* pDC, const CRect& T) {
  const int cx = m_OnePoint.cx, cy = m_OnePoint.cy;
  const int M = CKitPlannerView::GetTimeStepMinutes(m_nTimeStep);
  // Rows per hour: 2 for steps of 30 minutes, 1 for steps of 60.
  const int n = 60 / M;
  const int R = m_nRowHeight;
  const BOOL b24 = CKitPlannerView::Is24HourTime();
  CString strAM = CKitPlannerView::GetTimeDesignator(TRUE), strPM = CKitPlannerView::GetTimeDesignator(FALSE);
  strAM.MakeLower();
  strPM.MakeLower();
  pDC->FillRect(T, &m_brGray);
  LOGFONT lf = {};
  m_Font.GetLogFont(&lf);
  lf.lfHeight *= 2;
  CFont fontBig;
  fontBig.CreateFontIndirect(&lf);
  CPen* pOldPen = pDC->SelectObject(&m_Pen);
  CFont* pOldFont = pDC->SelectObject(&m_Font);
  const COLORREF clrOld = pDC->SetTextColor(m_clrText);
  // Starting one screen pixel above the grid makes the hour lines meet the row lines of
  // OnDrawClient, which are raised by the same amount.
  int y = T.top + m_nCaptionHeight + m_nAllDayHeight - cy;
  // The hours the grid holds whole: with many all-day appointments, a large
  // font or a short page it holds fewer than 24, and the scale's further rows
  // would print past the grid, over the footer or off the page.
  const int gridRows = R > 0 ? std::min(static_cast<int>(m_rectApps.Height()) / R, 24 * n) : 0;
  // Only complete hours are labeled. A grid of 47 rows with 2 rows per hour gets 23 labels.
  const int hours = gridRows / n;
  for (int h = 0; h < hours; ++h) {
    const CRect row(T.left + 5 * cx, y, T.right - 5 * cx, y + n * R);
    if (n > 2)
      for (int k = 1; k < n; ++k) Line(pDC, row.right - 18 * cx, y + k * R, row.right, y + k * R);
    Line(pDC, row.left, row.bottom, row.right, row.bottom);
    // On a 12-hour clock hours 0 and 12 both read 12, and 13 reads 1.
    const int hh = b24 ? h : (h == 0 || h == 12 ? 12 : (h > 12 ? h - 12 : h));
    CString str;
    // With one row per hour the label is a single text such as 9:00. With more rows the hour is
    // printed in the double-height font beside small minutes. In both cases an am or pm sign
    // replaces the minutes at 12.
    if (n == 1) {
      if (!b24 && hh == 12)
        str.Format("12 %s", (h < 12 ? strAM : strPM).GetString());
      else
        str.Format("%2d:00", hh);
      pDC->DrawText(str, CRect(row), DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    } else {
      CString strMinutes = "00";
      if (!b24 && hh == 12) strMinutes = h < 12 ? strAM : strPM;
      pDC->DrawText(strMinutes, CRect(row.right - 18 * cx, row.top, row.right, row.top + R),
                    DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      CFont* pPrev = pDC->SelectObject(&fontBig);
      str.Format("%d", hh);
      pDC->DrawText(str, CRect(row.left, row.top, row.right - 18 * cx, row.bottom), DT_SINGLELINE | DT_RIGHT);
      pDC->SelectObject(pPrev);
    }
    y = row.bottom;
  }
  const int top = T.top + m_nCaptionHeight + m_nAllDayHeight;
  // The part above the grid is filled after the hours, so that nothing from the first row remains
  // in the corner beside the captions and the all-day strip.
  pDC->FillRect(CRect(T.left, T.top, T.right, top), &m_brGray);
  Line(pDC, T.left, top - cy, T.right - 5 * cx, top - cy);
  Line(pDC, T.right - cx, T.top, T.right - cx, T.bottom);
  pDC->SetTextColor(clrOld);
  pDC->SelectObject(pOldFont);
  pDC->SelectObject(pOldPen);
}

// Draws bars in the day columns for multi-day appointments that have times. All-day ones are left
// out, as they have no start or finish minute to show.
void CKitPlannerPrintDay::OnDrawDurationBars(CDC* pDC) {
  if (m_arQueryApps.GetSize() == 0) return;
  const int cx = m_OnePoint.cx, cy = m_OnePoint.cy;
  const int M = CKitPlannerView::GetTimeStepMinutes(m_nTimeStep);
  const int S = 1440 / M;
  const int R = m_nRowHeight;
  for (INT_PTR k = 0; k < m_arQueryApps.GetSize(); ++k) {
    CKitAppointment* a = m_arQueryApps[k];
    if (!a->IsMultiDay() || a->IsAllDay()) continue;
    COleDateTime s = CKitPlannerView::DayOf(a->GetStart()), f = CKitPlannerView::DayOf(a->GetFinish());
    BOOL bStartClipped = FALSE, bFinishClipped = FALSE;
    // An appointment that begins before or ends after the printed range is cut to it. The flags
    // remember this, so a cut end runs to the edge of the day instead of stopping at a time.
    if (s < m_DateStart) {
      s = m_DateStart;
      bStartClipped = TRUE;
    }
    if (f > m_DateEnd) {
      f = CKitPlannerView::DayOf(m_DateEnd);
      bFinishClipped = TRUE;
    }
    const int first = kitplanner::WholeDays(s - m_DateStart);
    const int last = std::min(first + kitplanner::WholeDays(f - s), GetDayCount() - 1);
    CBrush br(a->GetDurationColor() != CLR_DEFAULT ? a->GetDurationColor() : m_clrPen);
    for (int i = std::max(first, 0); i <= last && i < m_ViewRects.GetSize(); ++i) {
      const CRect& col = m_ViewRects[i];
      CRect r(i == 0 ? col.left - cx : col.left, col.top - cy, col.left + 7 * cx, col.top - cy + S * R);
      r.DeflateRect(cx, 0);
      // The finish is measured from the top of the day, so it must be set before the start moves
      // r.top. With 95 per half hour, 9:30 lies 95 * 570 / 30 = 1805 down.
      if (i == last && !bFinishClipped)
        r.bottom = r.top + CKitPlannerView::RoundToInt(static_cast<double>(R) * MinuteOfDay(a->GetFinish()) / M);
      if (i == first && !bStartClipped)
        r.top += CKitPlannerView::RoundToInt(static_cast<double>(R) * MinuteOfDay(a->GetStart()) / M);
      // The bar is built for a full day of slots, but the grid may hold fewer, so it is cut to the
      // column.
      r.IntersectRect(r, col);
      pDC->FillRect(r, &br);
    }
  }
}

// Draws one part on the day page. A timed appointment gets a bar strip at the left that shows its
// exact minutes, and its times as text only if they do not match the row edges. part keeps the
// full rectangle, while rc shrinks as pieces are used up.
void CKitPlannerPrintDay::DrawAppointment(CDC* pDC, CKitAppointment* a, CKitAppointmentDrawStruct* pDS) {
  if (pDC == nullptr || pDC->GetSafeHdc() == nullptr || a == nullptr || pDS == nullptr) return;
  const int cx = m_OnePoint.cx, cy = m_OnePoint.cy;
  const int M = CKitPlannerView::GetTimeStepMinutes(m_nTimeStep);
  const CRect part = pDS->GetRect();
  CRect rc = part;
  const BOOL bLong = IsLong(a);
  const BOOL bPoint = a->GetStart() == a->GetFinish() && !bLong;
  const int nBorder = pDS->GetBorder();
  BOOL bTimes = FALSE;
  if (bLong) {
    rc.DeflateRect(4 * cx, 0);
  } else {
    CRect bar(rc.left, rc.top, rc.left + 6 * cx, rc.bottom);
    pDC->FillSolidRect(bar, RGB(255, 255, 255));
    COleDateTime s = a->GetStart(), f = a->GetFinish();
    const BOOL bCrosses = !CKitPlannerView::IsSameDay(s, f);
    // Each part of an appointment that crosses midnight is limited to its own day, so that its bar
    // shows only the time falling there.
    if (bCrosses) {
      if (nBorder == CKitAppointmentDrawStruct::BORDER_START)
        f = CKitPlannerView::DayOf(f);
      else if (nBorder == CKitAppointmentDrawStruct::BORDER_FINISH)
        s = CKitPlannerView::DayOf(f);
    }
    // Turns times into row units. A finish on another day counts as the end of this one, 1440
    // minutes, so midnight does not come out as row 0.
    auto span = [&](const COleDateTime& ss, const COleDateTime& ff, double& x, double& y) {
      x = static_cast<double>(MinuteOfDay(ss)) / M;
      y = (CKitPlannerView::IsSameDay(ss, ff) ? MinuteOfDay(ff) : 1440) / static_cast<double>(M);
    };
    double x, y;
    span(s, f, x, y);
    // The bar is scaled as if its box covered whole rows. For 9:10 to 10:00 in half hours, x is
    // 18.33 and y is 20, so the box stands for rows 18 to 20 and the bar starts a third of a row
    // below its top.
    double ia = std::floor(x), ib = std::ceil(y);
    CBrush brBar(a->GetDurationColor() != CLR_DEFAULT ? a->GetDurationColor() : m_clrPen);
    // With equal start and finish a bar would have no height, so a small triangle marks the
    // moment.
    if (bPoint) {
      CPoint pts[3] = {CPoint(bar.left, bar.top), CPoint(bar.right, bar.top),
                       CPoint(bar.right, bar.top + bar.Width())};
      CBrush* pOldBrush = pDC->SelectObject(&brBar);
      CPen* pOldPen = static_cast<CPen*>(pDC->SelectStockObject(NULL_PEN));
      pDC->Polygon(pts, 3);
      pDC->SelectObject(pOldPen);
      pDC->SelectObject(pOldBrush);
    } else if (ib > ia) {
      const double h = bar.Height() / (ib - ia);
      pDC->FillRect(CRect(bar.left, bar.top + static_cast<int>((x - ia) * h), bar.right,
                          bar.bottom - static_cast<int>((ib - y) * h)),
                    &brBar);
    }
    // The decision on printing times uses the whole appointment again, not the part cut at
    // midnight.
    if (bCrosses) {
      span(a->GetStart(), a->GetFinish(), x, y);
      ia = std::floor(x);
      ib = std::ceil(y);
    }
    // Times are printed when rounding to whole rows changed something. With half-hour rows, 9:00
    // to 10:00 can be read from the scale and needs no text, while 9:10 to 10:00 does.
    bTimes = ia != x || ib != y;
    CPen pen(PS_SOLID, 0, m_clrPen);
    CPen* pOld = pDC->SelectObject(&pen);
    Line(pDC, bar.right, rc.top, bar.right, rc.bottom);
    pDC->SelectObject(pOld);
    rc.left = bar.right + cx;
  }
  pDC->FillSolidRect(rc, a->GetBackgroundColor() != CLR_DEFAULT ? a->GetBackgroundColor() : RGB(255, 255, 255));
  const COLORREF clrOld =
      pDC->SetTextColor(a->GetForegroundColor() != CLR_DEFAULT ? a->GetForegroundColor() : m_clrText);
  if (bTimes) {
    CString t = a->GetStartText();
    if (!a->GetFinishText().IsEmpty() && !bPoint) t += "-" + a->GetFinishText();
    CRect box = rc;
    box.left += 4 * cx;
    box.top += cy;
    box.right -= cx;
    pDC->DrawText(t, box, DT_NOPREFIX);
    rc.left += pDC->GetTextExtent(t).cx + pDC->GetTextExtent(" ").cx;
  }
  const CString& strDesc = a->GetDescription();
  if (!strDesc.IsEmpty()) {
    const CSize sz = pDC->GetTextExtent(strDesc);
    CRect box = rc;
    if (bLong) {
      if (sz.cx < box.Width()) box.left += (box.Width() - sz.cx) / 2;
    } else if (bTimes && rc.Width() < sz.cx + 4 * cx && rc.Height() > 2 * sz.cy) {
      box.left = part.left + 7 * cx;
      box.top += sz.cy;
    }
    box.left += 4 * cx;
    box.top += cy;
    box.right -= cx;
    pDC->DrawText(strDesc, box, DT_NOPREFIX);
  }
  pDC->SetTextColor(clrOld);
  CPen pen(PS_SOLID, 0, m_clrPen);
  CPen* pOldPen = pDC->SelectObject(&pen);
  CBrush* pOldBrush = static_cast<CBrush*>(pDC->SelectStockObject(NULL_BRUSH));
  if (bLong) {
    if (nBorder == CKitAppointmentDrawStruct::BORDER_BOTH) {
      pDC->Rectangle(rc);
    } else {
      Line(pDC, rc.left, rc.top, rc.right, rc.top);
      Line(pDC, rc.left, rc.bottom - cy, rc.right, rc.bottom - cy);
      if (nBorder & CKitAppointmentDrawStruct::BORDER_START) Line(pDC, rc.left, rc.top, rc.left, rc.bottom);
      if (nBorder & CKitAppointmentDrawStruct::BORDER_FINISH) Line(pDC, rc.right - cx, rc.top, rc.right - cx, rc.bottom);
    }
  } else {
    // A timed box is outlined around the whole part, including the bar strip. This comes after the
    // fills, which would cover the line.
    pDC->Rectangle(part);
  }
  pDC->SelectObject(pOldBrush);
  pDC->SelectObject(pOldPen);
}

// Prints the date with the weekday beneath it, in place of the single text that the base header
// draws.
void CKitPlannerPrintDay::OnDrawPageHeader(CDC* pDC) {
  if (m_rectPageHeader.IsRectEmpty()) return;
  const int cx = m_OnePoint.cx, cy = m_OnePoint.cy;
  CBrush* pOldBrush = pDC->SelectObject(&m_brGray);
  CPen* pOldPen = pDC->SelectObject(&m_Pen);
  pDC->Rectangle(m_rectPageHeader);
  pDC->SelectObject(pOldPen);
  pDC->SelectObject(pOldBrush);
  CRect r = m_rectPageHeader;
  r.DeflateRect(4 * cx, cy);
  const int nMode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF clrOld = pDC->SetTextColor(m_clrText);
  CFont* pOld = pDC->SelectObject(&m_FontHeader);
  pDC->DrawText(FormatDate(m_Date, "d MMMM yyyy"), r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  TEXTMETRIC tm = {};
  pDC->GetTextMetrics(&tm);
  LOGFONT lf = {};
  m_FontHeader.GetLogFont(&lf);
  // The header font is three times the body size, so the weekday comes out at twice the body size.
  lf.lfHeight = lf.lfHeight * 2 / 3;
  lf.lfWeight = FW_NORMAL;
  CFont fontDay;
  fontDay.CreateFontIndirect(&lf);
  pDC->SelectObject(&fontDay);
  r.top += tm.tmHeight;
  pDC->DrawText(FormatDate(m_Date, "dddd"), r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  // The old font must be selected back before fontDay goes out of scope, because a font still
  // selected in a device context cannot be deleted.
  pDC->SelectObject(pOld);
  pDC->SetTextColor(clrOld);
  pDC->SetBkMode(nMode);
}

// =================================================================== week

void CKitPlannerPrintWeek::CalculateDates(const COleDateTime& date) {
  int nFirst = CKitPlannerManagerCtrl::GetFirstDayOfWeek() + 1;
  // A week setting of 1 is replaced by 2, so the page does not begin on that day. The month page
  // does the same when the weekend shares a cell.
  if (nFirst == 1) nFirst = 2;
  m_DateStart = CKitPlannerView::GetFirstWeekDay(CKitPlannerView::DayOf(date), nFirst);
  m_DateEnd = EndOfDay(m_DateStart + Days(6));
}

void CKitPlannerPrintWeek::GetCaptionFormats(CStringArray& sa) {
  sa.RemoveAll();
  sa.Add("dddd d MMMM");
  sa.Add("dddd d MMM");
  sa.Add("ddd d MMM");
  sa.Add("ddd d");
}

CString CKitPlannerPrintWeek::GetPageHeaderText() const {
  // The year appears only if the week spans two of them, as from 29 December to 4 January.
  const char* fmt = m_DateStart.GetYear() == m_DateEnd.GetYear() ? "d MMMM" : "d MMMM yyyy";
  return FormatDate(m_DateStart, fmt) + " -\r" + FormatDate(m_DateEnd, fmt);
}

void CKitPlannerPrintWeek::AdjustRects() {
  kitplanner::WeekCells(m_rectApps, CKitPlannerManagerCtrl::GetFirstDayOfWeek(), m_OnePoint, m_ViewRects);
}

// Each day stacks its appointments on its own, in query order and below the caption. A long
// appointment can therefore sit in a different row from one day to the next.
void CKitPlannerPrintWeek::AdjustAppointments() {
  if (m_arQueryApps.GetSize() == 0 || m_ViewRects.GetSize() != GetDayCount()) return;
  const int cx = m_OnePoint.cx, cy = m_OnePoint.cy;
  const int R = m_nRowHeight;
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i) m_arQueryApps[i]->ResetPrint();
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    CRect cell = m_ViewRects[i];
    // Leaves out the caption row and a small gap. Appointment rows have the same pitch, so the
    // first one starts right beneath.
    cell.top += R + 2 * cy;
    cell.DeflateRect(cx, 0);
    int k = 0;
    for (INT_PTR j = 0; j < m_arQueryApps.GetSize(); ++j) {
      CKitAppointment* a = m_arQueryApps[j];
      if (!CKitPlannerView::IsAppointmentInDate(a, d)) continue;
      const int top = cell.top + k * (R + 2 * cy);
      a->SetRectPrint(CRect(cell.left, top, cell.right, top + R), d);
      ++k;
    }
    // Only rows that fit completely count as visible. The others cause the triangle in the day's
    // corner.
    CheckVisibleAppointments(d, cell, TRUE);
  }
}

void CKitPlannerPrintWeek::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  CKitPlannerPrint::OnPrint(pDC, pInfo);
  if (pDC == nullptr || pInfo == nullptr) return;
  const int nMode = pDC->SetBkMode(TRANSPARENT);
  CFont* pOld = pDC->SelectObject(&m_Font);
  OnDrawClient(pDC);
  OnDrawAppointments(pDC, CRect(0, 0, 0, 0), COleDateTime());
  DrawMoreMarks(pDC);
  pDC->SelectObject(pOld);
  pDC->SetBkMode(nMode);
  OutlineFrame(pDC, m_rectApps);
}

void CKitPlannerPrintWeek::OnDrawClient(CDC* pDC) {
  // Without one rectangle per day the access to the first cell below could go out of bounds.
  if (m_ViewRects.GetSize() != GetDayCount()) return;
  const int cy = m_OnePoint.cy;
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    const CRect& r = m_ViewRects[i];
    OnDrawDateCaption(pDC, CRect(r.left, r.top, r.right, r.top + m_nRowHeight), d, FALSE, TRUE, &m_brGray);
  }
  CPen* pOld = pDC->SelectObject(&m_Pen);
  Line(pDC, m_ViewRects[0].right, m_rectApps.top, m_ViewRects[0].right, m_rectApps.bottom);
  for (INT_PTR i = 1; i < m_ViewRects.GetSize(); ++i) {
    const CRect& r = m_ViewRects[i];
    // Cells at the top of the page need no line above them, since the outer frame closes them.
    if (r.top == m_rectApps.top) continue;
    Line(pDC, r.left, r.top - cy, r.right, r.top - cy);
  }
  pDC->SelectObject(pOld);
}

// ================================================================== month

COleDateTime CKitPlannerPrintMonth::GetFirstWeekDay(const COleDateTime& date, int nFirstDay) const {
  // A shared weekend cell needs its two days next to each other, so a week that would start on day
  // 1 starts on day 2 instead.
  if (IsWeekendInOneCell() && nFirstDay == 1) nFirstDay = 2;
  return CKitPlannerView::GetFirstWeekDay(date, nFirstDay);
}

void CKitPlannerPrintMonth::CalculateDates(const COleDateTime& date) {
  // A planner range of at least 14 days is printed as it stands. Anything shorter is replaced by
  // 35 days, starting with the week that contains the first of the month.
  if (!IsZeroDate(m_DateStart) && !IsZeroDate(m_DateEnd) && (m_DateEnd - m_DateStart).GetTotalDays() + 1 >= 14) return;
  const COleDateTime first(date.GetYear(), date.GetMonth(), 1, 0, 0, 0);
  m_DateStart = GetFirstWeekDay(first, CKitPlannerManagerCtrl::GetFirstDayOfWeek() + 1);
  m_DateEnd = EndOfDay(m_DateStart + Days(34));
}

void CKitPlannerPrintMonth::GetCaptionFormats(CStringArray& sa) {
  sa.RemoveAll();
  sa.Add("dddd");
  sa.Add("ddd");
}

CString CKitPlannerPrintMonth::GetPageHeaderText() const {
  COleDateTime f = m_DateStart, l = CKitPlannerView::DayOf(m_DateEnd);
  // A few days from a neighboring month should not appear in the title. For 29 September to 2
  // November 2025 the ends move to 6 October and 26 October, and the title is just October 2025.
  if ((f + Days(7)).GetMonth() != f.GetMonth()) f += Days(7);
  if ((l - Days(7)).GetMonth() != l.GetMonth()) l -= Days(7);
  CString str = FormatDate(f, "MMMM yyyy");
  if (f.GetMonth() != l.GetMonth() || f.GetYear() != l.GetYear()) str += " -\r" + FormatDate(l, "MMMM yyyy");
  return str;
}

void CKitPlannerPrintMonth::AdjustPageRect(CDC*, CRect& rect) {
  // One row is taken off the top for the weekday names. OnPrint finds it again through
  // m_nHeaderHeight.
  m_nHeaderHeight = m_nRowHeight;
  rect.top += m_nRowHeight;
}

void CKitPlannerPrintMonth::AdjustRects() {
  kitplanner::MonthCells(m_rectApps, GetDayCount() / 7, m_bWeekendInOneCell, CKitPlannerManagerCtrl::GetFirstDayOfWeek(),
                         m_OnePoint, m_ViewRects);
}

void CKitPlannerPrintMonth::AdjustAppointments() {
  if (m_arQueryApps.GetSize() == 0 || m_ViewRects.GetSize() != GetDayCount()) return;
  const int cx = m_OnePoint.cx, cy = m_OnePoint.cy;
  const int R = m_nRowHeight;
  const int rowH = R + 2 * cy;
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i) m_arQueryApps[i]->ResetPrint();
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    const CRect c = m_ViewRects[i];
    CRect area = c;
    area.top += R + 2 * cy;
    area.DeflateRect(cx, 0);
    // Comparing with the previous cell tells whether both lie in the same week row. With a shared
    // weekend cell the two tops or bottoms differ.
    const BOOL bSameRow = i == 0 || m_ViewRects[i - 1].top == c.top;
    const BOOL bSameBottom = i == 0 || m_ViewRects[i - 1].bottom == c.bottom;
    std::vector<int> used;
    for (INT_PTR k = 0; k < m_arQueryApps.GetSize(); ++k) {
      CKitAppointment* p = m_arQueryApps[k];
      if (!CKitPlannerView::IsAppointmentInDate(p, d)) continue;
      // Takes the lowest row not yet used on this day, so gaps left by continued banners are
      // filled.
      int row = 0;
      while (std::find(used.begin(), used.end(), row) != used.end()) ++row;
      CRect r(area.left, area.top + row * rowH, area.right, area.top + row * rowH + R);
      const BOOL bLong = IsLong(p);
      const BOOL bHasParts = !p->GetPrintParts().IsEmpty();
      // A long appointment keeps the row it had the day before, so that its banner runs straight
      // through the week. In the first cell of a new week row it looks for a free row again.
      if (bLong && bHasParts && i > 0 && bSameRow) {
        const CRect prev = p->GetRectPrint(d - kOneDay);
        if (!prev.IsRectEmpty() && p->GetPrintParts().Get(d - kOneDay) != nullptr) {
          r.top = prev.top;
          r.bottom = prev.bottom;
        }
      }
      const BOOL bShortSplit = !bLong && !CKitPlannerView::IsSameDay(p->GetStart(), p->GetFinish());
      if (((bSameRow && !bSameBottom) || bShortSplit) && bHasParts) {
        CRect x;
        x.IntersectRect(r, c);
        if (x.Height() < r.Height() || r.bottom >= area.bottom || !bLong) {
          CRect lower = r;
          lower.OffsetRect(0, cy);
          p->SetRectPrint(lower, d);
        }
      }
      p->SetRectPrint(r, d);
      // The row is worked out from the final position, not from the row searched above, because a
      // continued banner may have taken over another one. An offset of 232 at a pitch of 116 marks
      // row 2 as used.
      used.push_back((r.top - area.top) / rowH);
    }
    CheckVisibleAppointments(d, area, TRUE);
  }
}

void CKitPlannerPrintMonth::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  CKitPlannerPrint::OnPrint(pDC, pInfo);
  if (pDC == nullptr || pInfo == nullptr) return;
  const int nMode = pDC->SetBkMode(TRANSPARENT);
  CFont* pOld = pDC->SelectObject(&m_Font);
  OnDrawClient(pDC);
  CRect frame = m_rectApps;
  if (m_nHeaderHeight != 0) {
    const CRect header(m_rectApps.left, m_rectApps.top - m_nHeaderHeight, m_rectApps.right, m_rectApps.top);
    OnDrawWeekdayHeader(pDC, header);
    frame.top = header.top;
  }
  OnDrawAppointments(pDC, CRect(0, 0, 0, 0), COleDateTime());
  DrawMoreMarks(pDC);
  pDC->SelectObject(pOld);
  pDC->SetBkMode(nMode);
  OutlineFrame(pDC, frame);
}

void CKitPlannerPrintMonth::OnDrawClient(CDC* pDC) {
  // The first seven cells serve as the pattern for the columns, so at least one full week is
  // needed.
  if (m_ViewRects.GetSize() != GetDayCount() || m_ViewRects.GetSize() < 7) return;
  const int cx = m_OnePoint.cx, cy = m_OnePoint.cy;
  CPen pen(PS_SOLID, 0, globalData.clrBtnText);
  CPen* pOld = pDC->SelectObject(&pen);
  int s = 0;
  for (int j = 0; j + 1 < 7; ++j)
    if (m_ViewRects[j].right == m_ViewRects[j + 1].right) {
      s = j;
      break;
    }
  int prevLeft = m_ViewRects[0].left;
  for (int j = 1; j < 7; ++j) {
    // Days that share a column have the same left edge, so the column gets only one separator.
    if (m_ViewRects[j].left == prevLeft) continue;
    prevLeft = m_ViewRects[j].left;
    Line(pDC, m_ViewRects[j].left - cx, m_rectApps.top, m_ViewRects[j].left - cx, m_rectApps.bottom);
  }
  const int weeks = GetDayCount() / 7;
  for (int i = 0; i < weeks; ++i) {
    const CRect& last = m_ViewRects[i * 7 + 6];
    Line(pDC, m_rectApps.left, last.bottom, m_rectApps.right, last.bottom);
    if (m_bWeekendInOneCell) {
      const CRect& sat = m_ViewRects[i * 7 + s];
      Line(pDC, sat.left, sat.bottom, sat.right, sat.bottom);
    }
  }
  pDC->SelectObject(pOld);
  COleDateTime d = m_DateStart;
  for (INT_PTR i = 0; i < m_ViewRects.GetSize(); ++i, d += kOneDay) {
    const CRect& c = m_ViewRects[i];
    // A cell too low for a caption gets none, as it would run into the cell below.
    if (c.Height() + 2 * cy < m_nRowHeight) continue;
    const CRect caption(c.left, c.top, c.right, c.top + m_nRowHeight + cy);
    // The first cell and every first of a month name the month, and 1 January adds the year. Other
    // cells show only the day number, and long texts fall back to a short month name if they are
    // too wide.
    const BOOL bFirst = i == 0 || d.GetDay() == 1;
    const BOOL bNewYear = d.GetDay() == 1 && d.GetMonth() == 1;
    const char* fmt = bFirst ? (bNewYear ? "d MMMM yyyy" : "d MMMM") : "d";
    CString str = FormatDate(d, fmt);
    if (bFirst && pDC->GetTextExtent(str).cx > c.Width() - 4 * cx)
      str = FormatDate(d, bNewYear ? "d MMM yy" : "d MMM");
    // Days of the month being printed have the light caption, days of neighboring months the
    // darker one.
    OnDrawCaption(pDC, caption, str, FALSE, TRUE, d.GetMonth() == m_Date.GetMonth() ? &m_brGray : &m_brDarkGray);
  }
}

void CKitPlannerPrintMonth::OnDrawWeekdayHeader(CDC* pDC, const CRect& rect) {
  if (m_ViewRects.GetSize() == 0) return;
  const int w = m_ViewRects[0].Width();
  OnDrawHeader(pDC, rect, w);
  CRect cell(rect.left, rect.top, rect.left + w, rect.bottom);
  // Any week would do here, since only the weekday names are taken from these dates.
  COleDateTime d = GetFirstWeekDay(CKitPlannerView::DayOf(m_Date), CKitPlannerManagerCtrl::GetFirstDayOfWeek() + 1);
  const int columns = m_bWeekendInOneCell ? 6 : 7;
  for (int i = 0; i < columns; ++i) {
    CString str;
    // COleDateTime numbers Saturday as 7. With a shared cell it is printed together with Sunday,
    // and the date moves on by two, which is why six columns cover the week.
    if (m_bWeekendInOneCell && d.GetDayOfWeek() == 7) {
      str = FormatDate(d, "ddd") + "/" + FormatDate(d + kOneDay, "ddd");
      d += Days(2);
    } else {
      str = FormatDate(d, m_strCaptionFormat);
      d += kOneDay;
    }
    OnDrawCaption(pDC, cell, str, TRUE, TRUE, &m_brGray);
    // The step includes the gap of one screen pixel between cells, so the names stay above their
    // columns.
    cell.OffsetRect(w + m_OnePoint.cx, 0);
  }
}

// =================================================================== dual

CKitPlannerPrintDual::CKitPlannerPrintDual() {
  // Both parts are created and owned here and deleted in the destructor. The other methods use
  // them without a null check.
  m_pPrintDay = static_cast<CKitPlannerPrintDay*>(RUNTIME_CLASS(CKitPlannerPrintDay)->CreateObject());
  m_pPrintWeek = static_cast<CKitPlannerPrintWeek*>(RUNTIME_CLASS(CKitPlannerPrintWeek)->CreateObject());
}

CKitPlannerPrintDual::~CKitPlannerPrintDual() {
  delete m_pPrintDay;
  delete m_pPrintWeek;
}

void CKitPlannerPrintDual::SetPrintFlag(BOOL bFlag) { m_pPrintWeek->SetPrintFlag(bFlag); }
BOOL CKitPlannerPrintDual::GetPrintFlag() const { return m_pPrintWeek->GetPrintFlag(); }
int CKitPlannerPrintDual::GetTimeStepIndex() const { return m_pPrintDay->GetTimeStepIndex(); }

void CKitPlannerPrintDual::SetDrawPageHeader(BOOL bDraw) {
  CKitPlannerPrint::SetDrawPageHeader(bDraw);
  m_pPrintDay->SetDrawPageHeader(bDraw);
  m_pPrintWeek->SetDrawPageHeader(bDraw);
}

// The combined page has no header of its own. The empty rectangle leaves the full height to the
// two parts, which print their own headers.
void CKitPlannerPrintDual::CalcPageHeaderRect(CDC*) { m_rectPageHeader.SetRectEmpty(); }

void CKitPlannerPrintDual::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo, CKitPlannerManagerCtrl* pPlanner) {
  if (pPlanner == nullptr || pPlanner->GetSafeHwnd() == nullptr) return;
  CKitPlannerPrint::OnBeginPrinting(pDC, pInfo, pPlanner);
  for (CKitPlannerPrint* pPart : {static_cast<CKitPlannerPrint*>(m_pPrintDay), static_cast<CKitPlannerPrint*>(m_pPrintWeek)}) {
    // The combined page prints one footer across both halves, so the parts must not add theirs.
    // This has to be set before their first layout, which would otherwise reserve the space.
    pPart->SetDrawPageFooter(FALSE);
    pPart->OnBeginPrinting(pDC, pInfo, pPlanner);
  }
}

void CKitPlannerPrintDual::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  if (pDC == nullptr || pInfo == nullptr) return;
  // The parts take their area from pInfo->m_rectDraw, so it is changed for each and put back for
  // the caller at the end.
  const CRect saved = pInfo->m_rectDraw;
  CKitPlannerPrint::OnPrint(pDC, pInfo);
  // Each half stays 3 screen pixels away from the middle. With a width of 4800 and a scale of 6,
  // the day runs from 0 to 2382 and the week from 2418 to 4800.
  const int middle = m_rectApps.left + m_rectApps.Width() / 2;
  pInfo->m_rectDraw = m_rectApps;
  pInfo->m_rectDraw.right = middle - 3 * m_OnePoint.cx;
  // Appointments that are not clones keep a single set of print rectangles, which both parts
  // write. On later pages they still hold the week's positions, so each part places them again
  // right before it draws. On the first page OnPrint does this itself.
  if (!m_pPrintDay->m_bNeedLayout) m_pPrintDay->AdjustAppointments();
  m_pPrintDay->OnPrint(pDC, pInfo);
  pInfo->m_rectDraw.left = middle + 3 * m_OnePoint.cx;
  pInfo->m_rectDraw.right = m_rectApps.right;
  if (!m_pPrintWeek->m_bNeedLayout) m_pPrintWeek->AdjustAppointments();
  m_pPrintWeek->OnPrint(pDC, pInfo);
  pInfo->m_rectDraw = saved;
}
