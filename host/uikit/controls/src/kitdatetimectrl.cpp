// The date-time control: parts from the locale, typing, stepping, limits,
// the check box, the spin and the drop-down calendar.
#include "kitdatetimectrl.h"

#include <win/locale.h>

#include <algorithm>

#include "kitcalendarbar.h"
#include "kitglobals.h"
#include "kittoolbarcomboboxbutton.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"

namespace {

// Shows a date and time as a row of parts that are selected, typed and stepped one at a time.
// ArrangeParts builds the part list from the options and the user's locale, measures it and places
// the check box, spin and drop button; painting and hit testing then read those rectangles. Keys,
// the spin and letters build a candidate from m_dtValue and pass it to Accept, which checks the
// limits, stores, repaints and notifies the parent. The drop-down calendar goes through SetValue
// instead. Parts must be arranged before m_aPartKind or m_aPartRect mean anything.
CString LocaleText(DWORD type) {
  char buf[128] = {};
  ::GetLocaleInfo(LOCALE_USER_DEFAULT, type, buf, sizeof buf);
  return buf;
}

// Seconds are always zero, so edited values are whole minutes. Fields that form no real date, such
// as 31 February, give a value whose status is not valid; callers pass such values on and rely on
// IsValueAllowed to refuse them.
COleDateTime Make(int y, int m, int d, int h, int mi) { return COleDateTime(y, m, d, h, mi, 0); }

}  // namespace

IMPLEMENT_DYNCREATE(CKitDateTimeCtrl, CButton)

BEGIN_MESSAGE_MAP(CKitDateTimeCtrl, CButton)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_CREATE()
  ON_WM_GETDLGCODE()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_ERASEBKGND()
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_SETCURSOR()
  ON_WM_SIZE()
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_MESSAGE(WM_GETFONT, OnGetFont)
END_MESSAGE_MAP()

CKitDateTimeCtrl::CKitDateTimeCtrl()
    : m_dtValue(COleDateTime::GetCurrentTime()), m_dtMin(100, 1, 1, 0, 0, 0), m_dtMax(9999, 12, 31, 23, 59, 59) {}

CKitDateTimeCtrl::~CKitDateTimeCtrl() = default;

int CKitDateTimeCtrl::DaysInMonth(int nMonth, int nYear) { return CKitCalendar::GetDaysInMonth(nMonth, nYear); }

// ------------------------------------------------------------------ window

BOOL CKitDateTimeCtrl::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= BS_OWNERDRAW;
  cs.style &= ~static_cast<DWORD>(BS_DEFPUSHBUTTON);
  // A control made from a dialog template does not pass through here, so PreSubclassWindow can
  // tell the two apart. For a created window the spin waits for OnCreate; for a template one
  // PreSubclassWindow makes it, since WM_CREATE has already gone by.
  m_bMadeByCreate = TRUE;
  return CButton::PreCreateWindow(cs);
}

void CKitDateTimeCtrl::PreSubclassWindow() {
  // A control from a dialog template always gets the frame.
  ModifyStyle(BS_DEFPUSHBUTTON, BS_OWNERDRAW | (m_bMadeByCreate ? 0 : WS_BORDER), SWP_FRAMECHANGED);
  CButton::PreSubclassWindow();
  if (!m_bMadeByCreate) {
    if (!m_wndSpin.GetSafeHwnd()) CreateSpin(CRect(0, 0, 0, 0));
    Rearrange();
  }
}

BOOL CKitDateTimeCtrl::CreateSpin(const CRect& rect) {
  return m_wndSpin.Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, rect, this, SPIN_ID);
}

int CKitDateTimeCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CButton::OnCreate(lpCreateStruct) == -1) return -1;
  if (!CreateSpin(CRect(0, 0, 1, 1))) return -1;
  Rearrange();
  RedrawNow();
  return 0;
}

// Without the arrow flag a dialog would use the arrow keys to move between controls, and they
// would never reach OnKeyDown. Tab is not claimed, so it still leaves the control.
UINT CKitDateTimeCtrl::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

void CKitDateTimeCtrl::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
  // One pixel on each side is kept for the border that OnNcPaint draws. The automatic size in
  // ArrangeParts adds 2 to width and height for the same reason.
  if (GetStyle() & WS_BORDER) {
    ::InflateRect(&lpncsp->rgrc[0], -1, -1);
    return;
  }
  CButton::OnNcCalcSize(bCalcValidRects, lpncsp);
}

void CKitDateTimeCtrl::OnNcPaint() {
  if (GetStyle() & WS_BORDER) CKitVisualManager::GetInstance()->OnDrawControlBorder(this);
}

void CKitDateTimeCtrl::OnSize(UINT nType, int cx, int cy) {
  CButton::OnSize(nType, cx, cy);
  Rearrange();
  RedrawNow();
}

LRESULT CKitDateTimeCtrl::OnSetFont(WPARAM wParam, LPARAM lParam) {
  m_hTextFont = reinterpret_cast<HFONT>(wParam);
  if (LOWORD(lParam)) {
    Invalidate();
    UpdateWindow();
  }
  return 0;
}

// Returns the font that was selected before, which the caller must select back into the DC when it
// has finished. The control keeps just the handle given by WM_SETFONT and does not delete it; with
// no handle the stock GUI font serves.
CFont* CKitDateTimeCtrl::SelectTextFont(CDC* pDC) {
  HFONT font = m_hTextFont ? m_hTextFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  return pDC->SelectObject(CFont::FromHandle(font));
}

// ------------------------------------------------------------------ parts

void CKitDateTimeCtrl::BuildPartList() {
  // Parts are stored in display order, at most seven: check box, three for the date, then hour,
  // minute and AM/PM. The check box, when present, is index 0, which is why ArrangeParts starts
  // the selection at 1.
  int n = 0;
  m_bHasCheck = m_bWantCheckBox;
  if (m_bHasCheck) m_aPartKind[n++] = PART_CHECKBOX;
  m_strDateSep = LocaleText(LOCALE_SDATE);
  m_strTimeSep = LocaleText(LOCALE_STIME);
  if (m_bWantDate) {
    const CString order = LocaleText(LOCALE_IDATE);
    // LOCALE_IDATE gives the order of the short date: "1" is day, month, year, "2" is year, month,
    // day, and "0" or an empty answer is month, day, year.
    const char first = order.IsEmpty() ? '0' : order[0];
    const int dmy[3] = {PART_DAY, PART_MONTH, PART_YEAR}, ymd[3] = {PART_YEAR, PART_MONTH, PART_DAY},
              mdy[3] = {PART_MONTH, PART_DAY, PART_YEAR};
    const int* parts = first == '1' ? dmy : first == '2' ? ymd : mdy;
    for (int i = 0; i < 3; ++i) m_aPartKind[n++] = parts[i];
  }
  if (m_bWantTime) {
    m_aPartKind[n++] = PART_HOUR;
    m_aPartKind[n++] = PART_MINUTE;
    // The locale overrides m_b24Hour on each rebuild while this option is on. It has to be settled
    // before the next test, because a 24-hour clock has no AM/PM part.
    if (m_b24HourFromLocale) {
      const CString clock = LocaleText(LOCALE_ITIME);
      m_b24Hour = !clock.IsEmpty() && clock[0] == '1';
    }
    if (!m_b24Hour) m_aPartKind[n++] = PART_AMPM;
  }
  m_nParts = n;
  m_strAM = LocaleText(LOCALE_S1159);
  // Upper case because TypeAmPmLetter compares the first letter with a key code, which is a
  // capital.
  m_strAM.MakeUpper();
  m_strPM = LocaleText(LOCALE_S2359);
  m_strPM.MakeUpper();
}

CString CKitDateTimeCtrl::PartText(int nKind, const COleDateTime& value) const {
  static const char* const kMonth[3] = {"%b", "%B", "%m"};
  switch (nKind) {
    case PART_DAY: return value.Format("%d");
    case PART_MONTH: return value.Format(kMonth[std::clamp(m_nMonthStyle, 0, 2)]);
    case PART_YEAR: return value.Format("%Y");
    case PART_HOUR: return value.Format(m_b24Hour ? "%H" : "%I");
    case PART_MINUTE: return value.Format("%M");
    case PART_AMPM: return value.Format("%p");
    default: return CString();
  }
}

// The last part has nothing after it. Two neighbours of the same group get the locale's separator,
// and a change of group, such as year to hour, gets a space.
CString CKitDateTimeCtrl::SeparatorAfter(int nPart) const {
  if (nPart < 0 || nPart >= m_nParts - 1) return CString();
  const int a = m_aPartKind[nPart], b = m_aPartKind[nPart + 1];
  if (IsDatePart(a) && IsDatePart(b)) return m_strDateSep;
  if (IsTimePart(a) && IsTimePart(b)) return m_strTimeSep;
  return " ";
}

CString CKitDateTimeCtrl::FormatValueText() {
  CString text;
  for (int i = 0; i < m_nParts; ++i) {
    if (m_aPartKind[i] == PART_CHECKBOX) continue;
    text += PartText(m_aPartKind[i], m_dtValue);
    text += SeparatorAfter(i);
  }
  return text;
}

// Part widths are measured from this sample and not from the value, so the parts stay in place
// while the value changes. Month names are compared in the DC's font and the widest wins, the
// earlier one on a tie; numeric months just use 9. Day 20 and year 2000 give full-length numbers.
// Once set, the sample is kept.
void CKitDateTimeCtrl::PickSampleDate(CDC* pDC) {
  if (!IsZero(m_dtSample)) return;
  int month = 9;
  if (m_nMonthStyle != 2) {
    CKitUserLocaleScope scope;
    int widest = -1;
    for (int m = 1; m <= 12; ++m) {
      const COleDateTime d = Make(1998, m, 1, 0, 0);
      const int w = pDC->GetTextExtent(PartText(PART_MONTH, d)).cx;
      if (w > widest) {
        widest = w;
        month = m;
      }
    }
  }
  m_dtSample = Make(2000, month, 20, 0, 0);
}

void CKitDateTimeCtrl::MeasureParts(CDC* pDC) {
  CKitUserLocaleScope scope;
  // The caller must already have set m_rectText.left past the check box, and m_nHeight too. Each
  // part starts where the previous one and its separator end; unused slots are emptied so that no
  // point can hit them.
  int x = m_rectText.left;
  for (int i = 0; i < MAX_PARTS; ++i) {
    if (i >= m_nParts) {
      m_aPartRect[i].SetRectEmpty();
      continue;
    }
    if (m_aPartKind[i] == PART_CHECKBOX) {
      m_aPartRect[i] = m_rectCheck;
      continue;
    }
    const int w = pDC->GetTextExtent(PartText(m_aPartKind[i], m_dtSample)).cx;
    m_aPartRect[i] = CRect(x, m_rectText.top, x + w, m_rectText.top + m_nHeight);
    x += w + pDC->GetTextExtent(SeparatorAfter(i)).cx;
  }
}

void CKitDateTimeCtrl::Rearrange() {
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(client);
  ArrangeParts(client);
}

void CKitDateTimeCtrl::ArrangeParts(const CRect& rect) {
  static thread_local bool arranging = false;
  if (arranging) return;  // the size this sets comes back as WM_SIZE
  // The flag is static to the thread, so it also holds back other controls of this class while one
  // is being arranged. A return added before the end of the function would have to clear it, or no
  // control on the thread would be arranged again.
  arranging = true;
  CClientDC dc(this);
  CFont* oldFont = SelectTextFont(&dc);
  PickSampleDate(&dc);
  // This order matters: the part list decides whether there is a check box, the check box moves
  // the left edge of the text, and MeasureParts needs both. The selection goes back to the first
  // date or time part each time, also after a mere resize.
  BuildPartList();
  m_nCurPart = m_bHasCheck ? 1 : 0;
  m_nCurPartKind = m_nCurPart < m_nParts ? m_aPartKind[m_nCurPart] : static_cast<int>(PART_NONE);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  m_nHeight = m_bAutoSize ? tm.tmHeight + 6 : rect.Height();
  m_rectText = CRect(rect.left, rect.top, rect.right, rect.top + m_nHeight);
  m_rectCheck.SetRectEmpty();
  if (m_bHasCheck) {
    m_rectCheck = CRect(rect.left + 1, rect.top + 1, rect.left + m_nHeight - 1, rect.top + m_nHeight - 1);
    m_rectText.left = m_rectCheck.right + 2;
  }
  MeasureParts(&dc);
  dc.SelectObject(oldFont);
  const int lastRight = m_nParts > 0 ? static_cast<int>(m_aPartRect[m_nParts - 1].right) : static_cast<int>(m_rectText.left);
  m_rectText.right = lastRight + 2;
  // In automatic size with text ending at 100, the spin makes the width 115 and the drop button
  // 132. The button then spans 101 to 118 and the spin starts at 117, so they share one pixel
  // column. With a fixed size the width is the client's and both are placed back from its right
  // edge.
  m_nWidth = m_rectText.right + (m_bWantSpin ? 15 : 0);
  if (!m_bAutoSize) {
    m_nWidth = rect.Width();
    m_nHeight = rect.Height();
  }
  // An empty rectangle contains no point, so when there is no drop button the hit tests in
  // OnLButtonDown and OnSetCursor need no separate check for it.
  m_rectDropButton.SetRectEmpty();
  if (m_bWantDropDown && m_bWantDate) {
    if (m_bAutoSize) m_nWidth += 17;
    const int x = rect.left + m_nWidth - 17 - (m_bWantSpin ? 14 : 0);
    m_rectDropButton = CRect(x, rect.top, x + 17, rect.top + m_nHeight);
  }
  if (m_bAutoSize)
    SetWindowPos(nullptr, 0, 0, m_nWidth + 2, m_nHeight + 2, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  if (m_bWantSpin) {
    if (!m_wndSpin.GetSafeHwnd()) CreateSpin(CRect(0, 0, 0, 0));
    if (m_wndSpin.GetSafeHwnd()) {
      m_wndSpin.SetWindowPos(nullptr, rect.left + m_nWidth - 15, rect.top, 15, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
      m_wndSpin.ShowWindow(SW_SHOW);
      m_wndSpin.EnableWindow(IsWindowEnabled() && m_bValueChecked);
    }
  } else if (m_wndSpin.GetSafeHwnd()) {
    m_wndSpin.MoveWindow(0, 0, 0, 0);
    m_wndSpin.ShowWindow(SW_HIDE);
  }
  const COleDateTime lowest(100, 1, 1, 0, 0, 0), highest(9999, 12, 31, 23, 59, 59);
  // Limits are held within the years 100 to 9999. A zero maximum, which SetMaxValue stores for no
  // limit, becomes the highest date here; IsValueAllowed and StepPart accept either form.
  if (m_dtMin <= lowest) m_dtMin = lowest;
  if (IsZero(m_dtMax) || m_dtMax >= highest) m_dtMax = highest;
  arranging = false;
}

// ------------------------------------------------------------------ value and options

DATE CKitDateTimeCtrl::GetValue() const {
  // Zero stands for no date while the box is unticked. Otherwise a control without a date part
  // reports today's date with its own time, and one without a time part reports midnight; seconds
  // are dropped.
  if (!m_bValueChecked) return 0;
  const COleDateTime date = m_bWantDate ? m_dtValue : COleDateTime::GetCurrentTime();
  const int h = m_bWantTime ? m_dtValue.GetHour() : 0, mi = m_bWantTime ? m_dtValue.GetMinute() : 0;
  return Make(date.GetYear(), date.GetMonth(), date.GetDay(), h, mi);
}

// Stores the date without checking it against the limits and without notifying the parent. With a
// check box, zero unticks it and any other date ticks it; without one the tick state is left
// alone.
void CKitDateTimeCtrl::SetValue(DATE date) {
  m_dtValue = COleDateTime(date);
  if (m_bHasCheck) {
    m_bValueChecked = date != 0;
    if (m_bWantSpin && m_wndSpin.GetSafeHwnd()) m_wndSpin.EnableWindow(m_bValueChecked);
  }
  if (GetSafeHwnd()) RedrawNow();
}

void CKitDateTimeCtrl::SetMinValue(DATE date) {
  const COleDateTime limit(date);
  // A minimum that is not below the maximum is ignored. An accepted one raises a value that lies
  // under it, and the parent is told of that change.
  if (!(m_dtMax > limit || IsZero(m_dtMax))) return;
  m_dtMin = limit;
  if (m_dtValue < m_dtMin) {
    m_dtValue = m_dtMin;
    NotifyChange();
  }
  if (GetSafeHwnd()) RedrawNow();
}

void CKitDateTimeCtrl::SetMaxValue(DATE date) {
  COleDateTime limit(date);
  if (!(m_dtMin < limit)) return;
  if (IsZero(limit)) {
    // The zero date is no date: no upper limit, rather than a minute before it.
    m_dtMax = limit;
  } else {
    // A limit at midnight is taken as the end of the day before: 1 March 2024 00:00 becomes 29
    // February 2024 23:59, so 1 March itself can't be chosen. A limit with a time of day is used
    // as given.
    if (limit.GetHour() == 0 && limit.GetMinute() == 0) limit -= COleDateTimeSpan(0, 0, 1, 0);
    m_dtMax = limit;
    if (m_dtValue > m_dtMax) {
      m_dtValue = m_dtMax;
      NotifyChange();
    }
  }
  if (GetSafeHwnd()) RedrawNow();
}

DWORD CKitDateTimeCtrl::GetPartFlags() const {
  DWORD flags = 0;
  if (m_bWantSpin) flags |= DTCS_SPIN;
  if (m_bWantDate) flags |= DTCS_DATE;
  if (m_bWantTime) flags |= DTCS_TIME;
  if (m_bWantCheckBox) flags |= DTCS_CHECKBOX;
  if (m_bWantDropDown) flags |= DTCS_DROPDOWN;
  if (m_b24Hour) flags |= DTCS_24HOUR;
  if (m_bValueChecked) flags |= DTCS_CHECKED;
  if (m_b24HourFromLocale) flags |= DTCS_LOCALE24H;
  return flags;
}

void CKitDateTimeCtrl::SetPartFlags(DWORD dwFlags, DWORD dwMask) {
  // A control with neither date nor time would have no value part, so flags that name neither are
  // read as both. The mask still decides: options outside dwMask keep their setting.
  if (!(dwFlags & (DTCS_DATE | DTCS_TIME))) dwFlags |= DTCS_DATE | DTCS_TIME;
  auto take = [&](DWORD bit, BOOL& option) {
    if (dwMask & bit) option = (dwFlags & bit) != 0;
  };
  take(DTCS_SPIN, m_bWantSpin);
  take(DTCS_DATE, m_bWantDate);
  take(DTCS_TIME, m_bWantTime);
  take(DTCS_CHECKBOX, m_bWantCheckBox);
  take(DTCS_DROPDOWN, m_bWantDropDown);
  take(DTCS_24HOUR, m_b24Hour);
  take(DTCS_CHECKED, m_bValueChecked);
  take(DTCS_LOCALE24H, m_b24HourFromLocale);
  Rearrange();
}

void CKitDateTimeCtrl::SetAutoSize(BOOL bAutoSize) {
  m_bAutoSize = bAutoSize;
  if (GetSafeHwnd()) {
    Rearrange();
    RedrawNow();
  }
}

void CKitDateTimeCtrl::SetValueTextColor(COLORREF color, BOOL bRedraw) {
  m_clrText = color;
  if (bRedraw && GetSafeHwnd()) RedrawNow();
}

void CKitDateTimeCtrl::SetBackColor(COLORREF color, BOOL bRedraw) {
  m_clrBack = color;
  if (bRedraw && GetSafeHwnd()) RedrawNow();
}

// Sent, not posted, so the parent's handler has run by the time this returns. A change is reported
// as BN_CLICKED, since the control is a button to its parent.
LRESULT CKitDateTimeCtrl::NotifyChange() {
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  if (!parent) return 0;
  return parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CKitDateTimeCtrl::IsValueAllowed(const COleDateTime& value) const {
  if (value.GetStatus() != COleDateTime::valid) return FALSE;
  if (!IsZero(m_dtMin) && value < m_dtMin) return FALSE;
  if (!IsZero(m_dtMax) && value > m_dtMax) return FALSE;
  return TRUE;
}

// Returns TRUE when the candidate stands, even if it equals the current value, unless bMustDiffer
// is set. TypeDigit needs that: typing the day already shown must still move on to the next part.
// The value is stored before the repaint and the message, so both see the new one, and the parent
// hears only of real changes.
BOOL CKitDateTimeCtrl::Accept(const COleDateTime& candidate, BOOL bMustDiffer) {
  if (!IsValueAllowed(candidate)) return FALSE;
  if (bMustDiffer && candidate == m_dtValue) return FALSE;
  const bool changed = candidate != m_dtValue;
  m_dtValue = candidate;
  if (changed) {
    if (GetSafeHwnd()) RedrawWindow(m_rectText, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    NotifyChange();
  }
  return TRUE;
}

// ------------------------------------------------------------------ editing

void CKitDateTimeCtrl::RedrawPart(int nPart) {
  if (!GetSafeHwnd() || nPart < 0 || nPart >= m_nParts) return;
  CRect rect = m_aPartRect[nPart];
  rect.InflateRect(1, 1);
  RedrawWindow(rect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CKitDateTimeCtrl::SelectNextPart() {
  if (!m_bValueChecked || m_nParts == 0) return;
  const int old = m_nCurPart;
  // Wraps at both ends, and the check box takes part in the round. m_nCurPart and m_nCurPartKind
  // must change together, because painting goes by the index and the keys go by the kind.
  m_nCurPart = (m_nCurPart + 1) % m_nParts;
  m_nCurPartKind = m_aPartKind[m_nCurPart];
  RedrawPart(old);
  RedrawPart(m_nCurPart);
}

void CKitDateTimeCtrl::SelectPrevPart() {
  if (!m_bValueChecked || m_nParts == 0) return;
  const int old = m_nCurPart;
  m_nCurPart = (m_nCurPart + m_nParts - 1) % m_nParts;
  m_nCurPartKind = m_aPartKind[m_nCurPart];
  RedrawPart(old);
  RedrawPart(m_nCurPart);
}

void CKitDateTimeCtrl::StepPart(int nDelta) {
  int y = m_dtValue.GetYear(), m = m_dtValue.GetMonth(), d = m_dtValue.GetDay();
  int h = m_dtValue.GetHour(), mi = m_dtValue.GetMinute();
  // Taken before anything changes, so that a month step keeps to the end of the month: 31 January
  // 2024 goes to 29 February and then to 31 March.
  const bool lastDay = d == DaysInMonth(m, y);
  switch (m_nCurPartKind) {
    case PART_DAY:
      d += nDelta;
      // Day, month, hour and minute wrap within themselves and carry nothing over: one step up
      // from 23:59 on the minute gives 23:00 of the same day.
      if (d <= 0) d = DaysInMonth(m, y);
      else if (d > DaysInMonth(m, y)) d = 1;
      break;
    case PART_MONTH:
      m += nDelta;
      if (m > 12) m = 1;
      else if (m < 1) m = 12;
      if (lastDay || d > DaysInMonth(m, y)) d = DaysInMonth(m, y);
      break;
    case PART_YEAR:
      y += nDelta;
      // 29 February 2024 stepped to 2025 becomes 28 February, as the date would otherwise be
      // refused.
      d = std::min(d, DaysInMonth(m, y));
      break;
    case PART_HOUR:
      h += nDelta;
      if (h > 23) h = 0;
      else if (h < 0) h = 23;
      break;
    case PART_MINUTE:
      mi += nDelta;
      if (mi > 59) mi = 0;
      else if (mi < 0) mi = 59;
      break;
    case PART_AMPM: h = h > 11 ? h - 12 : h + 12; break;
    default: return;
  }
  COleDateTime candidate = Make(y, m, d, h, mi);
  // A step beyond a limit in its own direction stops at the limit. A wrap can cross the opposite
  // limit, for example December to January below the minimum; that is not adjusted here, and
  // Accept refuses it.
  if (nDelta > 0 && !IsZero(m_dtMax) && candidate > m_dtMax) candidate = m_dtMax;
  if (nDelta < 0 && !IsZero(m_dtMin) && candidate < m_dtMin) candidate = m_dtMin;
  Accept(candidate, TRUE);
}

void CKitDateTimeCtrl::SetPartToLimit(BOOL bFirst) {
  int y = m_dtValue.GetYear(), m = m_dtValue.GetMonth(), d = m_dtValue.GetDay();
  int h = m_dtValue.GetHour(), mi = m_dtValue.GetMinute();
  switch (m_nCurPartKind) {
    case PART_DAY: d = bFirst ? 1 : DaysInMonth(m, y); break;
    // January and December both have 31 days, so the day needs no adjusting. Year and AM/PM have
    // no first or last value here and leave the control unchanged.
    case PART_MONTH: m = bFirst ? 1 : 12; break;
    case PART_HOUR: h = bFirst ? 0 : 23; break;
    case PART_MINUTE: mi = bFirst ? 0 : 59; break;
    default: return;
  }
  Accept(Make(y, m, d, h, mi), TRUE);
}

void CKitDateTimeCtrl::TypeDigit(int nDigit) {
  const int kind = m_nCurPartKind;
  if (kind == PART_NONE || kind == PART_CHECKBOX || kind == PART_AMPM) return;
  int n;
  // -1 means that no entry is under way. A first digit is applied at once and remembered, and the
  // next one forms a two-digit number with it: 2 then 5 on the day sets the 2nd and then the 25th.
  const bool first = m_nPendingDigit == -1;
  if (first) {
    n = nDigit;
    m_nYearDigitsTyped = 0;
  } else {
    n = m_nPendingDigit * 10 + nDigit;
  }
  const int yearDigits = m_bTwoDigitYear ? 2 : 4;
  int y = m_dtValue.GetYear(), m = m_dtValue.GetMonth(), d = m_dtValue.GetDay();
  int h = m_dtValue.GetHour(), mi = m_dtValue.GetMinute();
  bool complete = false;  // the first digit is the whole entry
  switch (kind) {
    case PART_DAY: d = n; break;
    case PART_MINUTE: mi = n; break;
    case PART_MONTH:
      if (m_nMonthStyle == 2 && n >= 1 && n <= 12) {
        m = n;
        // No month number starts with 2 to 9, so 5 means May and the selection moves on at once. A
        // 1 waits, because 10, 11 or 12 may follow.
        if (first && nDigit > 1) complete = true;
      }
      break;
    case PART_YEAR:
      if (m_bTwoDigitYear) {
        // The two digits are placed in the 100 years that end with m_nLatestYear. If that were
        // 2049 and the value in 2024, typing 75 gives 2075, which is too late and so becomes 1975.
        y = (y / 100) * 100 + n;
        if (y < m_nLatestYear - 99) y = (m_nLatestYear / 100) * 100 + n;
        if (y > m_nLatestYear) y = ((m_nLatestYear - 100) / 100) * 100 + n;
      } else if (m_nYearDigitsTyped < 4) {
        // Replaces one digit of the year at a time, from the left, keeping the others. From 2024,
        // typing 1, 9, 9, 5 gives 1024, 1924, 1994 and 1995; each step is stored if the limits
        // allow it.
        int factor = 1;
        for (int i = 0; i < 3 - m_nYearDigitsTyped; ++i) factor *= 10;
        y = y - ((y / factor) % 10) * factor + nDigit * factor;
      }
      ++m_nYearDigitsTyped;
      break;
    case PART_HOUR:
      if (m_b24Hour) {
        h = n;
      } else {
        // The half of the day stays as it is: 12 typed is noon in the
        // afternoon and midnight in the morning.
        const bool pm = h >= 12;
        // A 1 followed by 5 makes 15, which a 12-hour clock lacks, so the 5 counts alone: 5 in the
        // morning, 17 in the afternoon.
        const int typed = n > 12 ? nDigit : n;
        h = typed % 12 + (pm ? 12 : 0);
        if (first && nDigit != 1) complete = true;
      }
      break;
    default: break;
  }
  const BOOL accepted = Accept(Make(y, m, d, h, mi), FALSE);
  // A first digit that may have a second stays pending. Otherwise an accepted entry moves to the
  // next part, the year only when all its digits are in. A refused second digit leaves the first
  // pending, so another can be tried: in April, 3 then 1 fails, and 0 then gives 30.
  if (first && !complete) {
    m_nPendingDigit = nDigit;
  } else if (accepted && m_nCurPart < m_nParts - 1 && (kind != PART_YEAR || m_nYearDigitsTyped >= yearDigits)) {
    m_nPendingDigit = -1;
    SelectNextPart();
  }
}

void CKitDateTimeCtrl::TypeMonthLetter(UINT nKey) {
  const int y = m_dtValue.GetYear(), current = m_dtValue.GetMonth(), d = m_dtValue.GetDay();
  const bool lastDay = d == DaysInMonth(current, y);
  CKitUserLocaleScope scope;
  // The search starts after the current month and wraps round, leaving the current one out, so
  // repeated presses walk through months with the same initial: with English names, J goes from
  // January to June, July and January again.
  for (int k = 1; k < 12; ++k) {
    const int m = (current - 1 + k) % 12 + 1;
    const CString name = PartText(PART_MONTH, Make(y, m, 1, 0, 0));
    if (name.GetLength() < 2) continue;
    CString initial = name.Left(1);
    initial.MakeUpper();
    if (initial[0] != static_cast<char>(nKey)) continue;
    const int day = (lastDay || d > DaysInMonth(m, y)) ? DaysInMonth(m, y) : d;
    Accept(Make(y, m, day, m_dtValue.GetHour(), m_dtValue.GetMinute()), FALSE);
    return;
  }
}

void CKitDateTimeCtrl::TypeAmPmLetter(UINT nKey) {
  const CString key(static_cast<char>(nKey), 1);
  int h = m_dtValue.GetHour();
  // If both texts begin with the same letter, that key switches between the halves: before noon
  // the first test applies, after noon the second. A key for the half already shown leaves the
  // hour alone, and Accept then refuses the equal value.
  if (!m_strPM.IsEmpty() && key == m_strPM.Left(1) && h < 12) h += 12;
  else if (!m_strAM.IsEmpty() && key == m_strAM.Left(1) && h > 11) h -= 12;
  Accept(Make(m_dtValue.GetYear(), m_dtValue.GetMonth(), m_dtValue.GetDay(), h, m_dtValue.GetMinute()), TRUE);
}

void CKitDateTimeCtrl::ToggleChecked() {
  m_bValueChecked = !m_bValueChecked;
  if (m_bWantSpin && m_wndSpin.GetSafeHwnd()) m_wndSpin.EnableWindow(m_bValueChecked);
  // Ticking the box after SetValue(0) would show the zero date, so the current time is put in its
  // place and reported to the parent.
  if (m_bValueChecked && IsZero(m_dtValue)) {
    m_dtValue = COleDateTime::GetCurrentTime();
    NotifyChange();
  }
  if (GetSafeHwnd()) RedrawNow();
}

// ------------------------------------------------------------------ painting

void CKitDateTimeCtrl::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  if (!lpDIS || lpDIS->CtlType != ODT_BUTTON) return;
  CDC* pDC = CDC::FromHandle(lpDIS->hDC);
  CKitUserLocaleScope scope;
  const BOOL enabled = !(lpDIS->itemState & ODS_DISABLED);
  // A colour of -1 means none was set, and the global colours are used.
  const COLORREF back = m_clrBack != (COLORREF)-1 ? m_clrBack : enabled ? globalData.clrWindow : globalData.clrBtnFace;
  pDC->FillSolidRect(&lpDIS->rcItem, back);
  pDC->SetBkMode(TRANSPARENT);
  CFont* oldFont = SelectTextFont(pDC);
  if (!m_bTextOnly && m_bHasCheck) DrawCheckBox(pDC, enabled);
  const COLORREF normal = (m_bValueChecked && enabled)
                              ? (m_clrText != (COLORREF)-1 ? m_clrText : globalData.clrWindowText)
                              : globalData.clrGrayedText;
  for (int i = 0; i < m_nParts; ++i) {
    if (m_aPartKind[i] == PART_CHECKBOX) continue;
    const CString text = PartText(m_aPartKind[i], m_dtValue);
    const CRect& part = m_aPartRect[i];
    if (i == m_nCurPart && m_bValueChecked && m_bFocused) {
      // The highlight is as wide as the text itself, centred in the part, since the part was
      // measured for the sample and is often wider.
      CRect size(0, 0, 0, 0);
      pDC->DrawText(text, size, DT_CALCRECT | DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      CRect mark(CPoint(part.left + (part.Width() - size.Width()) / 2,
                        m_rectText.top + (m_rectText.Height() - size.Height()) / 2),
                 size.Size());
      pDC->FillSolidRect(mark, globalData.clrHilite);
      pDC->SetTextColor(globalData.clrTextHilite);
    } else {
      pDC->SetTextColor(normal);
    }
    CRect textRect = part;
    pDC->DrawText(text, textRect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    const CString sep = SeparatorAfter(i);
    if (!sep.IsEmpty() && i + 1 < m_nParts) {
      CRect gap(part.right, part.top, m_aPartRect[i + 1].left, part.bottom);
      pDC->SetTextColor(normal);
      pDC->DrawText(sep, gap, DT_SINGLELINE | DT_VCENTER);
    }
  }
  if (!m_bTextOnly && m_bWantDropDown && m_bWantDate) DrawDropButton(pDC, enabled);
  pDC->SelectObject(oldFont);
  // The fill above covers the whole item, including the area under the spin, so the spin is
  // painted again last.
  if (m_wndSpin.GetSafeHwnd()) m_wndSpin.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CKitDateTimeCtrl::DrawCheckBox(CDC* pDC, BOOL bEnabled) {
  const BOOL highlighted = m_bFocused && m_nCurPartKind == PART_CHECKBOX;
  CKitVisualManager::GetInstance()->OnDrawDateTimeCheckBox(pDC, m_rectCheck, highlighted, m_bValueChecked, bEnabled);
}

void CKitDateTimeCtrl::DrawDropButton(CDC* pDC, BOOL bEnabled) {
  CKitToolbarComboBoxButton button;
  CKitToolbarsLook::GetInstance()->OnDrawComboDropButton(pDC, m_rectDropButton, !bEnabled || !m_bValueChecked,
                                                          m_bDropPressed, m_bDropHot, &button);
}

// ------------------------------------------------------------------ input

void CKitDateTimeCtrl::OnLButtonDown(UINT, CPoint point) {
  m_nPendingDigit = -1;
  // A press made before the calendar closed is the press that closed it: on
  // the desktop it takes the focus from the calendar before it arrives here.
  // (Looked at by the first press after a close only, and only a press of
  // the last few seconds before it counts.)
  const DWORD sinceThePress = m_dwCalendarClosedAt - static_cast<DWORD>(::GetMessageTime());
  const BOOL closedByThisPress = m_bCalendarClosed && sinceThePress < kPressBeforeCloseMs;
  m_bCalendarClosed = FALSE;
  if ((m_pDropCalendar != nullptr || closedByThisPress) && m_rectDropButton.PtInRect(point)) {
    // The drop button closes the open calendar, and this press opens
    // nothing (taking the focus here first would close the calendar, and
    // the press would then open a new one).
    if (m_pDropCalendar != nullptr) CloseCalendarPopup(COleDateTime());
    if (::IsWindow(m_hWnd)) SetFocus();
    return;
  }
  SetFocus();
  if (m_rectDropButton.PtInRect(point)) {
    if (m_bWantDropDown && m_bWantDate && m_bValueChecked) {
      m_bDropPressed = TRUE;
      SetCapture();
      RedrawWindow(m_rectDropButton, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      DropDownCalendar();
    }
    return;
  }
  auto partAt = [&](CPoint pt) {
    for (int i = 0; i < m_nParts; ++i)
      if (m_aPartRect[i].PtInRect(pt)) return i;
    return -1;
  };
  int hit = partAt(point);
  if (hit < 0) {
    // With no kind selected, digits and arrow steps do nothing. The index is kept, so OnSetFocus
    // can restore the kind when the focus comes back.
    m_nCurPartKind = PART_NONE;
    if (!m_rectText.PtInRect(point)) return;
    // Between two parts: the part to the right.
    for (CPoint pt = point; hit < 0 && pt.x <= m_rectText.right; ++pt.x) hit = partAt(pt);
    if (hit < 0) return;
  }
  // While the box is unticked, the check box is the one part that can be picked.
  if (!m_bValueChecked && m_aPartKind[hit] != PART_CHECKBOX) return;
  const int old = m_nCurPart;
  m_nCurPart = hit;
  m_nCurPartKind = m_aPartKind[hit];
  if (m_nCurPartKind == PART_CHECKBOX) ToggleChecked();
  if (old != hit) {
    RedrawPart(old);
    RedrawPart(hit);
  }
}

void CKitDateTimeCtrl::OnLButtonUp(UINT, CPoint) {
  if (!m_bDropPressed) return;
  ReleaseDropButton();
  if (GetCapture() == this) ::ReleaseCapture();
  // The press gave the focus to this control, so once the button is up the open calendar gets it
  // for the keyboard.
  if (m_pDropCalendar && m_pDropCalendar->GetSafeHwnd()) m_pDropCalendar->SetFocus();
}

void CKitDateTimeCtrl::ReleaseDropButton() {
  m_bDropPressed = FALSE;
  if (GetSafeHwnd()) RedrawWindow(m_rectDropButton, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CKitDateTimeCtrl::OnKeyDown(UINT nChar, UINT, UINT) {
  if (!IsWindowEnabled()) return;
  if (nChar >= '0' && nChar <= '9') return TypeDigit(static_cast<int>(nChar - '0'));
  if (nChar >= VK_NUMPAD0 && nChar <= VK_NUMPAD9) return TypeDigit(static_cast<int>(nChar - VK_NUMPAD0));
  // Letters are 'A' to 'Z' only: the keypad operators and the function
  // keys that follow them are not letters.
  if (nChar >= 'A' && nChar <= 'Z') {
    if (m_nCurPartKind == PART_MONTH && m_nMonthStyle != 2) TypeMonthLetter(nChar);
    else if (m_nCurPartKind == PART_AMPM) TypeAmPmLetter(nChar);
    return;
  }
  // Digits have returned above, so this ends a half-typed number: after an arrow key the next
  // digit starts a new entry.
  m_nPendingDigit = -1;
  switch (nChar) {
    case VK_SPACE:
      if (m_nCurPartKind == PART_CHECKBOX) ToggleChecked();
      else if (m_nCurPartKind == PART_AMPM) StepPart(1);
      break;
    case VK_END: SetPartToLimit(FALSE); break;
    case VK_HOME: SetPartToLimit(TRUE); break;
    case VK_LEFT: SelectPrevPart(); break;
    case VK_RIGHT: SelectNextPart(); break;
    case VK_UP: StepPart(1); break;
    case VK_DOWN: StepPart(-1); break;
    default: break;
  }
  Default();
}

void CKitDateTimeCtrl::OnSetFocus(CWnd*) {
  if (m_nCurPart >= 0 && m_nCurPart < m_nParts) m_nCurPartKind = m_aPartKind[m_nCurPart];
  m_bFocused = TRUE;
  RedrawNow();
  Default();
}

void CKitDateTimeCtrl::OnKillFocus(CWnd*) {
  m_bFocused = FALSE;
  m_nPendingDigit = -1;
  RedrawNow();
  Default();
}

BOOL CKitDateTimeCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint pt;
  ::GetCursorPos(&pt);
  ScreenToClient(&pt);
  if (m_bValueChecked && m_rectText.PtInRect(pt) && !m_rectDropButton.PtInRect(pt)) {
    ::SetCursor(::LoadCursor(nullptr, IDC_IBEAM));
    return TRUE;
  }
  return CButton::OnSetCursor(pWnd, nHitTest, message);
}

BOOL CKitDateTimeCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
  if (nm && nm->idFrom == SPIN_ID) {
    // An up-down control with its default range counts down when its up arrow is pressed, so a
    // negative delta means one step up. The size of the delta is ignored.
    if (nm->code == UDN_DELTAPOS) StepPart(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta < 0 ? 1 : -1);
    SetFocus();
  }
  return CButton::OnNotify(wParam, lParam, pResult);
}

// ------------------------------------------------------------------ the drop-down calendar

void CKitDateTimeCtrl::DropDownCalendar() {
  if (!m_bWantDropDown) return;
  // A second call while the calendar is open closes it; the zero date passed on means that nothing
  // was picked.
  if (m_pDropCalendar) {
    CloseCalendarPopup(COleDateTime());
    return;
  }
  m_bDropPressed = TRUE;
  RedrawWindow(m_rectDropButton, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  auto* calendar = new CKitCalendar;
  calendar->SetDate(m_dtValue);
  calendar->EnableTodayButton(TRUE);
  CRect rect;
  GetWindowRect(rect);
  m_pDropCalendar = calendar;
  if (!calendar->Create(WS_POPUP | WS_VISIBLE, CRect(rect.left, rect.bottom, rect.left, rect.bottom), this, 0)) {
    m_pDropCalendar = nullptr;
    delete calendar;
  }
}

void CKitDateTimeCtrl::CloseCalendarPopup(COleDateTime date) {
  CKitCalendar* calendar = m_pDropCalendar;
  if (!calendar) return;
  // Cleared first: closing the calendar moves the focus, which would report
  // the close a second time.
  m_pDropCalendar = nullptr;
  m_dwCalendarClosedAt = ::GetTickCount();
  m_bCalendarClosed = TRUE;
  BOOL changed = FALSE;
  if (!IsZero(date)) {
    // Read before SetValue overwrites it, for the comparison of days below. Picking the day
    // already shown closes the calendar without a message to the parent.
    const COleDateTime old(GetValue());
    // The calendar picks a day; the time of day stays the control's.
    SetValue(Make(date.GetYear(), date.GetMonth(), date.GetDay(), m_dtValue.GetHour(), m_dtValue.GetMinute()));
    changed = old.GetDay() != date.GetDay() || old.GetMonth() != date.GetMonth() || old.GetYear() != date.GetYear();
  }
  // Closing the calendar runs other window code, which may destroy this control. The handle is
  // therefore kept in a local, and no member is touched until IsWindow has confirmed that the
  // window still exists.
  const HWND self = m_hWnd;
  if (calendar->GetSafeHwnd()) calendar->SendMessage(WM_CLOSE);
  if (!::IsWindow(self)) return;
  if (m_bDropPressed) ReleaseDropButton();
  SetFocus();
  // Comes last, when the calendar is closed, the button released and the focus back, so the
  // parent's handler finds the control settled.
  if (changed) NotifyChange();
}
