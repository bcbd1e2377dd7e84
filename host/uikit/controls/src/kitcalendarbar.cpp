// The calendar bar, the month picker, the calendar menu button and its popup.
#include "kitcalendarbar.h"

#include <win/assert.h>

#include <algorithm>

#include "kitcommandmanager.h"
#include "kitcommandshare.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kitmemdc.h"
#include "kitstartup.h"
#include "kittearoffmanager.h"

// Lets the user pick a date for a command from a drop-down calendar and keeps that date in step
// wherever the command appears. A button creates a popup, which hosts a bar, which hosts the
// calendar window; a clicked date travels back along that chain and ends as a WM_COMMAND or a menu
// command. The date chosen per command sits in one process-wide map that buttons write to as they
// change. The month picker is a short-lived window that tracks the mouse under capture, writes a
// new first month into its calendar and then deletes itself.
IMPLEMENT_SERIAL(CKitCalendarBar, CKitPopupMenuBar, 1)
IMPLEMENT_SERIAL(CKitCalendarMenuButton, CKitToolbarMenuButton, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_DYNAMIC(CCalendarPopup, CKitPopupMenu)

namespace {

// The date last chosen per command, for every bar and button of the process.
CMap<UINT, UINT, COleDateTime, const COleDateTime&>& CommandDates() {
  // Built on first use and returned by reference, so callers share one map. The 10 is the block
  // size in which CMap allocates its entries, not a limit on them. There is no locking here.
  static CMap<UINT, UINT, COleDateTime, const COleDateTime&> map(10);
  return map;
}

// The first displayed month of a calendar as a month count.
int MonthNumber(int year, int month) { return year * 12 + (month - 1); }

constexpr DWORD kPopupBarStyle = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM |
                                 CBRS_HIDE_INPLACE;

}  // namespace

// ---------------------------------------------------------------- the bar

BEGIN_MESSAGE_MAP(CKitCalendarBar, CKitPopupMenuBar)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

void CKitCalendarBar::CommonInit() {
  m_bLocked = TRUE;
  // The default style. Constructors call CommonInit before they touch the multi-selection bit,
  // because this assignment would overwrite their change.
  m_dwCalendarStyle = 0x1B;
  m_bIsControl = FALSE;
  CKitToolBar::m_bShowTooltips = TRUE;
}

CKitCalendarBar::CKitCalendarBar() { CommonInit(); }

CKitCalendarBar::CKitCalendarBar(const COleDateTime& date, UINT nCommandID) : m_nCommandID(nCommandID) {
  CommonInit();
  // With this flag off OnCalendarSelChanged returns at once; a bar inside a popup reports through
  // its button in OnDateClicked instead.
  m_bNotifyOwner = FALSE;
  m_wndCalendar.SetDate(date);
}

// Takes over just the date of the source bar. Its selected days, marks and style bits are not
// copied; the style starts from the CommonInit default.
CKitCalendarBar::CKitCalendarBar(const CKitCalendarBar& src, UINT nCommandID, BOOL bMultipleSelection)
    : m_nCommandID(nCommandID) {
  CommonInit();
  m_bNotifyOwner = TRUE;
  m_wndCalendar.SetDate(src.m_wndCalendar.GetDate());
  if (bMultipleSelection)
    m_dwCalendarStyle |= CBR_MULTISELECTION;
  else
    m_dwCalendarStyle &= ~CBR_MULTISELECTION;
}

CKitCalendarBar::~CKitCalendarBar() = default;

// The flag goes into the style before the window exists, since OnCreate reads it from there while
// the base Create is still running.
BOOL CKitCalendarBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, BOOL bMultipleSelection) {
  if (bMultipleSelection)
    m_dwCalendarStyle |= CBR_MULTISELECTION;
  else
    m_dwCalendarStyle &= ~CBR_MULTISELECTION;
  return CKitToolBar::Create(pParentWnd, dwStyle, nID);
}

BOOL CKitCalendarBar::CreateControl(CWnd* pParentWnd, const CRect& rect, UINT nID, BOOL bMultipleSelection,
                                    DWORD dwStyle) {
  m_wndCalendar.m_bSingleMonth = TRUE;
  // Must be set before Create: OnCreate tests it to give the calendar a border.
  m_bIsControl = TRUE;
  if (!Create(pParentWnd, dwStyle | CBRS_ALIGN_TOP, nID, bMultipleSelection)) return FALSE;
  // Create may have been given bar decorations in the style; a control in a dialog has no use for
  // a gripper or docking borders, so they are stripped afterwards.
  SetBarStyle(GetBarStyle() & ~(CBRS_GRIPPER | CBRS_BORDER_ANY));
  MoveWindow(rect, TRUE);
  // Owner and command id together make the bar act like a child control: OnDateClicked sends
  // WM_COMMAND with nID to this parent.
  SetOwner(pParentWnd);
  m_nCommandID = nID;
  SetRouteCommandsViaFrame(FALSE);
  return TRUE;
}

// Returning -1 makes Windows abandon the bar's creation, so Create fails as well. The calendar
// starts with an empty rectangle and gets its real size from OnSize.
int CKitCalendarBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitPopupMenuBar::OnCreate(lpCreateStruct) == -1) return -1;
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (m_bIsControl) style |= WS_BORDER;
  m_wndCalendar.EnableMultipleSelection((m_dwCalendarStyle & CBR_MULTISELECTION) != 0);
  m_wndCalendar.EnableWeekNumbers((m_dwCalendarStyle & CBR_WEEKNUMBER) != 0);
  if (!m_wndCalendar.Create(style, CRect(0, 0, 0, 0), this, 1)) {
    TRACE("%s", "Failed to create calendar\n");
    return -1;
  }
  // Changes the z-order alone; the flags keep position, size and activation as they are.
  SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return 0;
}

void CKitCalendarBar::OnSize(UINT nType, int cx, int cy) {
  CKitPopupMenuBar::OnSize(nType, cx, cy);
  // WM_SIZE can arrive before OnCreate has made the calendar, hence the handle test.
  if (m_wndCalendar.GetSafeHwnd())
    m_wndCalendar.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CKitCalendarBar::OnDestroy() { CKitPopupMenuBar::OnDestroy(); }

int CKitCalendarBar::OnMouseActivate(CWnd* /*pDesktopWnd*/, UINT /*nHitTest*/, UINT /*message*/) {
  // Hands the message straight to the default window procedure, skipping the handlers of the base
  // classes.
  return static_cast<int>(Default());
}

void CKitCalendarBar::SetCalendarStyle(DWORD dwFlags, DWORD dwMask) {
  // Bits outside dwMask survive, bits inside it are taken from dwFlags. With style 0x1B, flags 0
  // and mask 0x01 the result is 0x1A; with a full mask the result is simply dwFlags.
  m_dwCalendarStyle = (m_dwCalendarStyle & ~dwMask) | (dwFlags & dwMask);
  const BOOL multiple = (m_dwCalendarStyle & CBR_MULTISELECTION) != 0;
  // Days picked earlier are dropped before the mode is switched off, so no multiple selection is
  // carried into single-selection mode.
  if (!multiple) m_wndCalendar.ClearSelection(TRUE, TRUE);
  m_wndCalendar.EnableMultipleSelection(multiple);
  m_wndCalendar.EnableWeekNumbers((m_dwCalendarStyle & CBR_WEEKNUMBER) != 0);
  m_wndCalendar.RecalcLayout(TRUE);
}

// The list is one static object shared by every bar: the next call, on whichever bar, empties it,
// so copy it to keep the result. Entries are bare days of the month; 5 January and 5 February both
// come out as 5.
CList<int, int>& CKitCalendarBar::GetSelectedDays() {
  static CList<int, int> days;
  days.RemoveAll();
  for (const auto& entry : m_wndCalendar.m_mapSelected) days.AddTail(COleDateTime(entry.first).GetDay());
  return days;
}

// Replaces the current selection with days of the first displayed month. Without the
// multi-selection style it leaves everything untouched.
void CKitCalendarBar::SelectDays(const CList<int, int>& lstDays, BOOL bRedraw) {
  if (!(m_dwCalendarStyle & CBR_MULTISELECTION)) return;
  m_wndCalendar.ClearSelection(FALSE, FALSE);
  const COleDateTime first = m_wndCalendar.GetMonthDate(0);
  for (POSITION pos = lstDays.GetHeadPosition(); pos;) {
    const int day = lstDays.GetNext(pos);
    // A day the month doesn't have is skipped, not clamped: 31 is ignored in a 30-day month, as
    // are 0 and negative values.
    if (day < 1 || day > CKitCalendar::GetDaysInMonth(first)) continue;
    m_wndCalendar.SelectDate(COleDateTime(first.GetYear(), first.GetMonth(), day, 0, 0, 0), TRUE, FALSE, FALSE);
  }
  if (bRedraw && m_wndCalendar.GetSafeHwnd())
    m_wndCalendar.RedrawWindow(m_wndCalendar.m_rectMonths, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // Runs once after the loop, also when the list was empty or held no valid day, because the old
  // selection has been cleared by then.
  m_wndCalendar.OnSelectionChanged();
}

// Like SelectDays it counts days in the first displayed month and skips invalid ones, but it works
// in either selection mode. An empty list passes an empty array on to MarkDates.
void CKitCalendarBar::MarkDays(const CList<int, int>& lstDays, BOOL bRedraw) {
  const COleDateTime first = m_wndCalendar.GetMonthDate(0);
  CArray<DATE, DATE&> dates;
  for (POSITION pos = lstDays.GetHeadPosition(); pos;) {
    const int day = lstDays.GetNext(pos);
    if (day < 1 || day > CKitCalendar::GetDaysInMonth(first)) continue;
    // A named variable is needed because this CArray takes its argument as a non-const reference.
    DATE date = COleDateTime(first.GetYear(), first.GetMonth(), day, 0, 0, 0).m_dt;
    dates.Add(date);
  }
  m_wndCalendar.MarkDates(dates, bRedraw);
}

CSize CKitCalendarBar::CalcSize(BOOL /*bVertDock*/) {
  // A zero month size means that no layout has been computed yet, which can happen when the size
  // is asked for before the first layout.
  if (m_wndCalendar.m_sizeMonth == CSize(0, 0)) m_wndCalendar.RecalcLayout(FALSE);
  // Height of the strip for the Today button, zero without one. For a month of 150 x 140, margins
  // of 5 and a button 22 high, the strip is 32 and the result 160 x 182.
  int strip = 0;
  if (m_wndCalendar.m_bTodayButton && m_wndCalendar.m_wndTodayButton.GetSafeHwnd()) {
    CRect button;
    m_wndCalendar.m_wndTodayButton.GetClientRect(button);
    strip = button.Height() + 10;
  }
  return m_wndCalendar.m_sizeMonth +
         CSize(2 * m_wndCalendar.m_nHorzMargin, strip + 2 * m_wndCalendar.m_nVertMargin);
}

// The id passed in is ignored: the status bar shows the prompt of the bar's own command, or the
// idle message when the command id is -1.
void CKitCalendarBar::ShowCommandMessageString(UINT /*uiCmdId*/) {
  if (CWnd* owner = GetOwner())
    owner->SendMessage(WM_SETMESSAGESTRING, m_nCommandID == (UINT)-1 ? AFX_IDS_IDLEMESSAGE : m_nCommandID);
}

void CKitCalendarBar::OnCalendarSelChanged() {
  if (!m_bNotifyOwner) return;
  // The message is sent, not posted, so the owner has handled the change before this returns. It
  // identifies the bar by the window handle in lParam.
  if (CWnd* owner = GetOwner())
    owner->SendMessage(KITM_CALENDAR_ON_SELCHANGED, 0, reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// Two routes. In a popup opened by a calendar button, the button takes the date and the menu
// command is invoked; a docked, torn-off or control bar updates the command's buttons itself and
// sends WM_COMMAND to its owner.
BOOL CKitCalendarBar::OnDateClicked(COleDateTime date) {
  auto* popup = DYNAMIC_DOWNCAST(CKitPopupMenu, GetParent());
  if (auto* button = popup ? DYNAMIC_DOWNCAST(CKitCalendarMenuButton, popup->GetParentButton()) : nullptr) {
    // The date is stored before the command runs, so a handler that calls GetCommandDate gets the
    // new one.
    button->SetDate(date, TRUE);
    InvokeMenuCommand(button->m_nID, button);  // closes the popup and this bar with it
    return TRUE;
  }
  // FALSE keeps each button from passing the date on again to the other buttons and bars.
  kit_controls::ForEachCommandButton<CKitCalendarMenuButton>(
      m_nCommandID, nullptr, [&date](CKitCalendarMenuButton& button) { button.SetDate(date, FALSE); });
  // Needed even though each button's SetDate stores the date too: a command without a button would
  // otherwise have none in the map.
  CKitCalendarMenuButton::SetCommandDate(m_nCommandID, date);
  if (CWnd* owner = GetOwner()) owner->SendMessage(WM_COMMAND, m_nCommandID);
  return TRUE;
}

void CKitCalendarBar::Serialize(CArchive& ar) {
  CKitPopupMenuBar::Serialize(ar);
  if (ar.IsStoring()) {
    // Loading must read the same two LONGs in this order. Date and calendar style are not part of
    // the archive. A command id of -1 survives the trip through LONG and back to UINT.
    ar << static_cast<LONG>(m_bNotifyOwner) << static_cast<LONG>(m_nCommandID);
    return;
  }
  LONG notify = 0, command = 0;
  ar >> notify >> command;
  m_bNotifyOwner = notify;
  m_nCommandID = static_cast<UINT>(command);
  m_wndCalendar.RecalcLayout(TRUE);
}

// ---------------------------------------------------------------- the month picker

BEGIN_MESSAGE_MAP(CKitMonthPickerWnd, CMiniFrameWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_CANCELMODE()
  ON_WM_MOUSEACTIVATE()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CKitMonthPickerWnd::CKitMonthPickerWnd(CKitCalendar* pCalendar, int nMonthIndex)
    : m_pCalendar(pCalendar), m_nMonthIndex(nMonthIndex) {
  NV_ASSERT(pCalendar != nullptr, "a month picker serves a calendar");
  const COleDateTime first = pCalendar->GetMonthDate(0);
  // Puts the month the picker was opened on in row 3, the middle of the seven. If the calendar
  // starts at March 2024 (24290) and the index is 1 for April, top is 24288, which is January
  // 2024; April is then three rows down.
  const int top = MonthNumber(first.GetYear(), first.GetMonth()) + nMonthIndex - 3;
  m_nTopYear = top / 12;
  m_nTopMonth = top % 12 + 1;
  // Kept beside the pointer because the pointer alone can't tell whether the calendar still
  // exists. Later code looks the handle up and compares the result with the pointer before using
  // it.
  m_hwndCalendar = pCalendar->GetSafeHwnd();
  pCalendar->m_bMonthPickerOpen = TRUE;
}

CKitMonthPickerWnd::~CKitMonthPickerWnd() {
  // The calendar may have gone first (its popup closed under the picker).
  if (m_hwndCalendar && CWnd::FromHandlePermanent(m_hwndCalendar) == m_pCalendar)
    m_pCalendar->m_bMonthPickerOpen = FALSE;
}

// The object must come from new, as it deletes itself. After FALSE it is already gone and the
// caller must not touch it. The point given is the centre of the list, not its corner.
BOOL CKitMonthPickerWnd::Create(int x, int y) {
  static LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
  // If creation fails midway, PostNcDestroy may run inside CreateEx. The flag stops it from
  // deleting the object there, which would leave the lines below working on freed memory and
  // delete it twice.
  m_bCreating = TRUE;
  const BOOL made = CMiniFrameWnd::CreateEx(WS_EX_PALETTEWINDOW, cls, "", WS_POPUP | 0x100, CRect(x, y, x, y),
                                            nullptr, 0);
  m_bCreating = FALSE;
  if (!made || !GetSafeHwnd()) {
    delete this;
    return FALSE;
  }
  return TRUE;
}

void CKitMonthPickerWnd::PostNcDestroy() {
  if (!m_bCreating) delete this;
}

int CKitMonthPickerWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CMiniFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // With the capture the picker also sees moves outside its window, which OnMouseMove needs to
  // start scrolling, and the button release that ends the picking.
  SetCapture();
  CClientDC dc(this);
  // The same font as in OnPaint; measuring with another would give rows and widths that don't fit
  // the text.
  CFont* old = dc.SelectObject(&globalData.fontRegular);
  CKitUserLocaleScope locale;
  const int year = COleDateTime::GetCurrentTime().GetYear();
  CSize name(0, 0);
  for (int m = 0; m < 12; ++m) {
    // Any year would do, and day 1 exists in every month. The names are stored from index 0, so
    // January is entry 0.
    m_strMonthNames[m] = COleDateTime(year, m + 1, 1, 0, 0, 0).Format("%B");
    const CSize size = dc.GetTextExtent(m_strMonthNames[m]);
    name.cx = std::max(name.cx, size.cx);
    name.cy = std::max(name.cy, size.cy);
  }
  const int yearWidth = dc.GetTextExtent(" 9999").cx;
  dc.SelectObject(old);
  m_nRowHeight = name.cy + 4;
  // Seven rows plus one pixel of frame above and below: names 13 pixels high give rows of 17 and a
  // height of 121. The width takes the widest month name, a four-digit year and 20 pixels of
  // slack.
  const CSize size(name.cx + yearWidth + 20, 7 * m_nRowHeight + 2);
  // The window was created empty at the requested point, so x and y still hold that centre; half
  // the size is taken off each.
  SetWindowPos(nullptr, lpCreateStruct->x - size.cx / 2, lpCreateStruct->y - size.cy / 2, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(SW_SHOW);
  // Started here so that scrolling works even if the mouse is already outside the list and doesn't
  // move.
  SetTimer(m_nTimerID, static_cast<UINT>(m_nScrollDelay), nullptr);
  return 0;
}

// Reports the background as erased, since OnPaint fills the whole client area; erasing first would
// only flicker.
BOOL CKitMonthPickerWnd::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

int CKitMonthPickerWnd::OnMouseActivate(CWnd* /*pDesktopWnd*/, UINT /*nHitTest*/, UINT /*message*/) {
  // A click on the picker leaves the active window as it is.
  return MA_NOACTIVATE;
}

void CKitMonthPickerWnd::OnPaint() {
  CPaintDC paint(this);
  CKitMemDC memDC(paint, this);
  CDC& dc = memDC.GetDC();
  CRect client;
  GetClientRect(client);
  dc.FillSolidRect(client, ::GetSysColor(COLOR_WINDOW));
  dc.Draw3dRect(client, ::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_WINDOWTEXT));
  CFont* old = dc.SelectObject(&globalData.fontRegular);
  dc.SetBkMode(TRANSPARENT);
  int month = m_nTopMonth, year = m_nTopYear;
  for (int row = 0; row < 7; ++row) {
    // Rows start one pixel inside the frame. OnMouseMove turns a y position back into a row with
    // the same offset and height, so the two must change together.
    CRect rect(client.left + 1, client.top + 1 + row * m_nRowHeight, client.right - 1,
               client.top + 1 + (row + 1) * m_nRowHeight);
    const BOOL highlighted = row == m_nHighlighted;
    if (highlighted) dc.FillSolidRect(rect, ::GetSysColor(COLOR_WINDOWTEXT));
    dc.SetTextColor(::GetSysColor(highlighted ? COLOR_WINDOW : COLOR_WINDOWTEXT));
    CString text;
    text.Format("%s %04d", static_cast<LPCTSTR>(m_strMonthNames[month - 1]), year);
    dc.DrawText(text, rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  dc.SelectObject(old);
}

// Moves the list one month back, across the year if need be: January 2024 becomes December 2023.
// The highlight is a row number and doesn't move along.
void CKitMonthPickerWnd::ScrollUp() {
  if (--m_nTopMonth < 1) {
    m_nTopMonth = 12;
    --m_nTopYear;
  }
}

void CKitMonthPickerWnd::ScrollDown() {
  if (++m_nTopMonth > 12) {
    m_nTopMonth = 1;
    ++m_nTopYear;
  }
}

void CKitMonthPickerWnd::OnMouseMove(UINT /*nFlags*/, CPoint point) {
  CRect client;
  GetClientRect(client);
  const int old = m_nHighlighted;
  if (client.PtInRect(point)) {
    KillTimer(m_nTimerID);
    // With rows of 17 pixels, y = 35 gives row 2. The frame pixels need the clamp: y = 120 would
    // give row 7 and becomes 6. The lower bound of 1 on the height prevents a division by zero.
    m_nHighlighted = std::clamp((point.y - 1) / std::max(m_nRowHeight, 1), 0, 6);
  } else if (m_nHighlighted != -1) {
    // Done just once on leaving the list. Restarting the timer on each further move outside would
    // keep putting the next scroll step off.
    m_nHighlighted = -1;
    SetTimer(m_nTimerID, static_cast<UINT>(m_nScrollDelay), nullptr);
  }
  if (old != m_nHighlighted) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKitMonthPickerWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != static_cast<UINT_PTR>(m_nTimerID)) return;
  KillTimer(m_nTimerID);
  // The live cursor position is used because a mouse held still outside the window sends no moves.
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  CRect client;
  GetClientRect(client);
  // The farther from the list, the faster it scrolls; a distance of at least
  // one pixel keeps the period finite on the edge itself.
  int period = m_nScrollDelay;
  if (cursor.y < client.top) {
    ScrollUp();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // Rows of 17 pixels and a cursor 17 pixels above the list give exactly m_nScrollDelay; at 34
    // pixels the period is half that. It never drops below 50 milliseconds.
    period = std::max(50, m_nScrollDelay * m_nRowHeight / static_cast<int>(client.top - cursor.y));
  } else if (cursor.y >= client.bottom) {
    ScrollDown();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    period = std::max(50, m_nScrollDelay * m_nRowHeight / std::max(1, static_cast<int>(cursor.y - client.bottom)));
  }
  // Each tick sets the next one with a fresh period. The timer also goes on when the cursor is
  // beside the list, where nothing scrolls, until the mouse enters the list or tracking stops.
  SetTimer(m_nTimerID, static_cast<UINT>(period), nullptr);
}

void CKitMonthPickerWnd::StopTracking() {
  KillTimer(m_nTimerID);
  // The capture may have passed to another window by now, and that one must keep it.
  if (::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
}

void CKitMonthPickerWnd::OnLButtonUp(UINT /*nFlags*/, CPoint /*point*/) {
  StopTracking();
  // A release outside the rows closes the picker without changing the calendar, and so does one
  // after the calendar's window has gone.
  if (m_nHighlighted >= 0 && m_hwndCalendar && CWnd::FromHandlePermanent(m_hwndCalendar) == m_pCalendar) {
    // Reverses the constructor's sum, so the chosen month lands where the picker was opened. With
    // January 2024 on top (24288), row 5 for June and index 1, first is 24292: the calendar starts
    // at May and shows June second.
    const int first = MonthNumber(m_nTopYear, m_nTopMonth) + m_nHighlighted - m_nMonthIndex;
    m_pCalendar->m_nYear = first / 12;
    m_pCalendar->m_nMonth = first % 12 + 1;
    m_pCalendar->RecalcLayout(TRUE);
  }
  // Closing destroys the window, and PostNcDestroy then deletes this object, so no member may be
  // used after this line.
  SendMessage(WM_CLOSE);
}

void CKitMonthPickerWnd::OnCancelMode() {
  StopTracking();
  SendMessage(WM_CLOSE);
}

BOOL CKitMonthPickerWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    StopTracking();
    SendMessage(WM_CLOSE);
    // The object has been deleted by now; falling through to the base class would use it after its
    // end.
    return TRUE;
  }
  return CMiniFrameWnd::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------- the menu button

CKitCalendarMenuButton::CKitCalendarMenuButton() : m_dateCalendar(COleDateTime::GetCurrentTime()) {}

CKitCalendarMenuButton::CKitCalendarMenuButton(UINT uiCmdID, LPCTSTR lpszText)
    : CKitToolbarMenuButton(uiCmdID, nullptr, CKitCommandManager::GetCmdImage(uiCmdID, FALSE), lpszText),
      m_dateCalendar(GetCommandDate(uiCmdID)) {}

CKitCalendarMenuButton::~CKitCalendarMenuButton() = default;

// A command with no stored date yields a default COleDateTime, which is midnight on 30 December
// 1899, not today.
COleDateTime CKitCalendarMenuButton::GetCommandDate(UINT uiCmdID) {
  COleDateTime date;
  CommandDates().Lookup(uiCmdID, date);
  return date;
}

void CKitCalendarMenuButton::SetCommandDate(UINT uiCmdID, const COleDateTime& date) {
  CommandDates().SetAt(uiCmdID, date);
}

// Empties the map alone; buttons keep the date they hold and store it again at their next SetDate.
void CKitCalendarMenuButton::ResetCommandDates() { CommandDates().RemoveAll(); }

// Stores and repaints in every case, and with bNotify also passes the date to the command's other
// buttons and bars. Those buttons are called with FALSE, which ends the chain after one round
// instead of buttons calling each other forever.
void CKitCalendarMenuButton::SetDate(const COleDateTime& date, BOOL bNotify) {
  m_dateCalendar = date;
  SetCommandDate(m_nID, date);
  if (m_pParentBar && m_pParentBar->GetSafeHwnd()) m_pParentBar->InvalidateRect(m_rect, TRUE);
  if (!bNotify) return;
  kit_controls::ForEachCommandButton<CKitCalendarMenuButton>(
      m_nID, this, [&date](CKitCalendarMenuButton& other) { other.SetDate(date, FALSE); });
  kit_controls::ForEachCommandBar<CKitCalendarBar>(m_nID, [&date](CKitCalendarBar& bar) { bar.SetDate(date); });
}

void CKitCalendarMenuButton::EnableTearOff(UINT uiID, int nValue2, int nValue3) {
  // A dynamic id belongs to the tear-off manager: the button keeps none.
  if (KitGetFramesManagers().pTearOffManager && KitGetFramesManagers().pTearOffManager->IsTearOffId(uiID)) uiID = 0;
  SetTearOffId(uiID);
  m_nValue2 = nValue2;
  m_nValue3 = nValue3;
}

void CKitCalendarMenuButton::CopyFrom(const CKitToolbarButton& s) {
  // The base part goes first because SetCommandDate below files the date under m_nID. A source
  // that is no calendar button contributes nothing beyond this.
  CKitToolbarMenuButton::CopyFrom(s);
  const auto* src = DYNAMIC_DOWNCAST(CKitCalendarMenuButton, const_cast<CKitToolbarButton*>(&s));
  if (!src) return;
  m_dateCalendar = src->m_dateCalendar;
  SetCommandDate(m_nID, m_dateCalendar);
  m_nValue1 = src->m_nValue1;
  m_nValue2 = src->m_nValue2;
  m_nValue3 = src->m_nValue3;
  m_nValue4 = src->m_nValue4;
}

void CKitCalendarMenuButton::Serialize(CArchive& ar) {
  CKitToolbarMenuButton::Serialize(ar);
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(m_nValue1) << static_cast<LONG>(m_nValue2) << static_cast<LONG>(m_nValue3)
       << static_cast<LONG>(m_nValue4);
    return;
  }
  // Read in the order they were written. The date is then taken from the command's other buttons,
  // the last one visited winning; if there are none, the date from construction stays.
  LONG v1 = 0, v2 = 0, v3 = 0, v4 = 0;
  ar >> v1 >> v2 >> v3 >> v4;
  m_nValue1 = v1;
  m_nValue2 = v2;
  m_nValue3 = v3;
  m_nValue4 = v4;
  // The date is not stored: the command's other buttons give it.
  kit_controls::ForEachCommandButton<CKitCalendarMenuButton>(
      m_nID, this, [this](CKitCalendarMenuButton& other) { m_dateCalendar = other.m_dateCalendar; });
}

void CKitCalendarMenuButton::OnParentChanged(CWnd* pWndParent) {
  kit_controls::DropDownParentChanged(*this, pWndParent);
}

void CKitCalendarMenuButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz,
                                    BOOL bCustomizeMode, BOOL bHighlight, BOOL bDrawBorder,
                                    BOOL bGrayDisabledButtons) {
  CKitToolbarMenuButton::OnDraw(pDC, rect, pImages, bHorz, bCustomizeMode, bHighlight, bDrawBorder,
                                bGrayDisabledButtons);
}

BOOL CKitCalendarMenuButton::OnClick(CWnd* pWnd, BOOL bDelay) {
  // The whole button drops the calendar down: no part of it runs the
  // command directly.
  m_bArrowPartClicked = FALSE;
  if (!TogglePopup(pWnd, bDelay)) return FALSE;
  if (m_pParentBar && m_pParentBar->GetSafeHwnd()) {
    // A copy is enlarged, so the button's own rectangle keeps its size while a margin of four
    // pixels around it is repainted too.
    CRect area = m_rect;
    area.InflateRect(4, 4);
    m_pParentBar->InvalidateRect(area);
  }
  return TRUE;
}

int CKitCalendarMenuButton::DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) {
  CRect narrowed = rect;
  narrowed.DeflateRect(1, 0);
  // The id is zero just while the base class draws, so the entry is drawn as one without a
  // command. It must be put back, or the button would lose its command.
  const UINT id = m_nID;
  m_nID = 0;
  const int result = CKitToolbarMenuButton::DrawOnCustomizeList(pDC, narrowed, bSelected);
  m_nID = id;
  return result;
}

// Each drop-down gets a new popup, opened on the button's current date and carrying its command
// id.
CKitPopupMenu* CKitCalendarMenuButton::CreatePopupMenu() { return new CCalendarPopup(m_dateCalendar, m_nID); }

// ---------------------------------------------------------------- the popup

BEGIN_MESSAGE_MAP(CCalendarPopup, CKitPopupMenu)
  ON_WM_CREATE()
END_MESSAGE_MAP()

CCalendarPopup::CCalendarPopup(const COleDateTime& date, UINT uiCommandID) : m_wndCalendarBar(date, uiCommandID) {
  m_wndCalendarBar.m_pPopup = this;
}

CCalendarPopup::~CCalendarPopup() = default;

BOOL CCalendarPopup::Create(CWnd* pWndParent, int x, int y, HMENU hMenu, BOOL /*bLocked*/, BOOL bOwnMessage) {
  // The caller's bLocked is ignored: the popup is created with TRUE in its place.
  return CKitPopupMenu::Create(pWndParent, x, y, hMenu, TRUE, bOwnMessage);
}

int CCalendarPopup::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // In customize mode the popup refuses to open unless it was explicitly enabled for it; -1
  // cancels the window.
  if (CKitToolBar::GetCustomizeModeFlag() && !m_bEnabledInCustomizeMode) return -1;
  return CreateWithOwnBar(lpCreateStruct, [this](DWORD style) {
    // No week numbers, single selection: the popup opens on the date's
    // month with no day highlighted.
    m_wndCalendarBar.SetCalendarStyle(0x08 | 0x10, 0xFFFFFFFF);
    // Comes after the style is set, since the bar's OnCreate reads the style to configure the
    // calendar.
    if (m_wndCalendarBar.Create(this, style, 1, FALSE)) return TRUE;
    TRACE("%s", "Can't create popup menu bar\n");
    return FALSE;
  });
}

// Returns a new bar that the caller takes over, or nullptr if the popup wasn't opened by a
// calendar button or the window can't be made. The bar starts on the popup's date and works for
// the button's command.
CKitToolBar* CCalendarPopup::BuildTearOffToolBar(CFrameWnd* pWndMain, UINT uiID, LPCTSTR lpszName) {
  auto* button = DYNAMIC_DOWNCAST(CKitCalendarMenuButton, GetParentButton());
  if (!button) return nullptr;
  auto* bar = new kit_controls::TornOffBar<CKitCalendarBar>(m_wndCalendarBar, button->m_nID, FALSE);
  if (!bar->Create(pWndMain, kPopupBarStyle, uiID, FALSE)) {
    TRACE("%s", "Failed to create a new toolbar!\n");
    delete bar;
    return nullptr;
  }
  // Set after Create has succeeded; the failure path above deletes the bar with the flag
  // untouched.
  bar->m_bWindowMade = TRUE;
  bar->SetWindowText(lpszName);
  bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
  bar->SetEnabledAlignment(CBRS_ALIGN_ANY);
  return bar;
}
