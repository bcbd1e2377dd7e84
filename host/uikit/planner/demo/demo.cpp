// The planner demo: a frame with a calendar at the left and the planner
// manager view beside it, seeded with a daily stand-up, a weekly review, a
// monthly report and a planning meeting. The View menu switches the view
// type (the keys D, O, W and M do the same in the planner), Print Week to
// PDF (the key P) prints the shown week to a PDF file.
//
//   uikit-planner-demo [--date YYYY-MM-DD] [--pdf FILE] [--print-week FILE] [--events]
//
// --date D        show this date instead of today
// --pdf FILE      where Print Week to PDF writes (default planner-week.pdf)
// --print-week F  print the shown week to F as PDF and leave
// --events        tell on standard output what happens: "month N" (the
//                 occurrences the month shows) and "ready" once the frame
//                 shows; "week" with "appt-at X Y" (screen centre of the
//                 planning meeting) and "day-at X Y" (a free place of the
//                 next day) after a switch to the week; "moved TEXT DATE"
//                 when an appointment was moved; "printed FILE" after a print
#include <mfc.h>
#include <mfc/olecontainer.h>
#include <win/display.h>
#include <win/gdiprint.h>
#include <win/user.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo_ids.h"
#include "kitappointment.h"
#include "kitcalendarbar.h"
#include "kitinstall.h"
#include "kitplanner.h"
#include "kitrecurrence.h"
#include "kitstartup.h"

namespace {

bool g_events = false;
std::string g_pdf = "planner-week.pdf";
COleDateTime g_date;

__attribute__((format(printf, 1, 2))) void Tell(const char* fmt, ...) {
  if (!g_events) return;
  va_list ap;
  va_start(ap, fmt);
  vprintf(fmt, ap);
  va_end(ap);
  printf("\n");
  fflush(stdout);
}

// Prints what the planner shows as a week, to a PDF file.
bool PrintWeekToPdf(CKitPlannerManagerCtrl& planner, const std::string& file) {
  HDC hdc = ::CreateDC(nullptr, NV_PRINTER_PDF, file.c_str(), nullptr);
  if (hdc == nullptr) return false;
  CDC dc;
  dc.Attach(hdc);
  dc.m_bPrinting = TRUE;
  CPrintInfo info;
  planner.OnPreparePrinting(&info, RUNTIME_CLASS(CKitPlannerPrintWeek));
  bool ok = dc.StartDoc("Planner week") > 0;
  info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
  planner.OnBeginPrinting(&dc, &info, RUNTIME_CLASS(CKitPlannerPrintWeek));
  ok = ok && dc.StartPage() > 0;
  planner.OnPrint(&dc, &info);
  ok = ok && dc.EndPage() > 0;
  planner.OnEndPrinting(&dc, &info);
  ok = ok && dc.EndDoc() > 0;
  dc.Detach();
  ::DeleteDC(hdc);
  return ok;
}

class CPlannerDoc : public CDocument {
  DECLARE_DYNCREATE(CPlannerDoc)
};
IMPLEMENT_DYNCREATE(CPlannerDoc, CDocument)

class CDemoView : public CKitPlannerManagerView {
  DECLARE_DYNCREATE(CDemoView)
 public:
  void Seed() {
    CKitPlannerManagerCtrl& p = GetPlanner();
    const COleDateTime monday = CKitPlannerView::GetFirstWeekDay(g_date, 2);
    auto series = [&](CKitRecurrenceBaseRule& rule, const COleDateTime& first, int h1, int m1, int h2, int m2,
                      const char* text, COLORREF colour) {
      rule.SetDateStart(first);
      rule.SetTime(COleDateTimeSpan(0, h1, m1, 0), COleDateTimeSpan(0, h2, m2, 0));
      auto* a = new CKitAppointment;
      a->SetDescription(text);
      a->SetBackgroundColor(colour);
      a->SetRecurrenceRule(&rule);
      p.AddAppointment(a, FALSE, FALSE);
    };
    CKitRecurrenceRuleDaily daily;
    series(daily, monday - COleDateTimeSpan(28, 0, 0, 0), 9, 0, 9, 15, "Daily stand-up", RGB(220, 235, 255));
    CKitRecurrenceRuleWeekly weekly;
    weekly.SetDays(CKitRecurrenceRuleWeekly::DayOfWeekToDayFlag(6));
    series(weekly, monday - COleDateTimeSpan(28, 0, 0, 0), 14, 0, 15, 0, "Weekly review", RGB(255, 240, 200));
    CKitRecurrenceRuleMonthly monthly;
    monthly.SetDay(1);
    series(monthly, COleDateTime(g_date.GetYear(), 1, 1, 0, 0, 0), 10, 0, 11, 0, "Monthly report",
           RGB(220, 255, 220));
    auto* planning = new CKitAppointment(monday + COleDateTimeSpan(2, 11, 0, 0), monday + COleDateTimeSpan(2, 12, 0, 0),
                                         "Planning");
    p.AddAppointment(planning, FALSE, FALSE);
    p.SetDate(g_date, FALSE);
    p.QueryAppointments();
    p.AdjustLayout(TRUE);
  }
  void TellWeek() {
    CKitPlannerManagerCtrl& p = GetPlanner();
    Tell("week");
    const auto& apps = p.GetQueriedAppointments();
    for (INT_PTR i = 0; i < apps.GetSize(); ++i) {
      if (apps[i]->GetDescription() != "Planning") continue;
      const COleDateTime day = CKitPlannerView::DayOf(apps[i]->GetStart());
      CPoint at = apps[i]->GetRectDraw(day).CenterPoint();
      p.ClientToScreen(&at);
      Tell("appt-at %d %d", static_cast<int>(at.x), static_cast<int>(at.y));
      // The next day's cell, below its rows.
      const int index = kitplanner::WholeDays(day - p.GetDateStart()) + 1;
      const CRect cell = p.GetCurrentView()->GetViewRects()[index];
      CPoint free(cell.CenterPoint().x, cell.bottom - 6);
      p.ClientToScreen(&free);
      Tell("day-at %d %d", static_cast<int>(free.x), static_cast<int>(free.y));
    }
  }

 protected:
  void OnAppointmentUpdated(CKitAppointment* pApp) override {
    if (pApp != nullptr)
      Tell("moved %s %s", pApp->GetDescription().GetString(), pApp->GetStart().Format("%Y-%m-%d").GetString());
  }
  void OnKeyDownNotify(UINT nChar, UINT, UINT) override {
    switch (nChar) {
      case 'D':
        SetType(0);
        break;
      case 'O':
        SetType(1);
        break;
      case 'W':
        SetType(2);
        TellWeek();
        break;
      case 'M':
        SetType(3);
        break;
      case 'P':
        OnPrintWeekPdf();
        break;
      default:
        break;
    }
  }
  afx_msg void OnViewDay() { SetType(0); }
  afx_msg void OnViewWorkWeek() { SetType(1); }
  afx_msg void OnViewWeek() {
    SetType(2);
    TellWeek();
  }
  afx_msg void OnViewMonth() { SetType(3); }
  afx_msg void OnPrintWeekPdf() {
    if (PrintWeekToPdf(GetPlanner(), g_pdf)) Tell("printed %s", g_pdf.c_str());
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CDemoView, CKitPlannerManagerView)
BEGIN_MESSAGE_MAP(CDemoView, CKitPlannerManagerView)
  ON_COMMAND(ID_VIEW_DAY, OnViewDay)
  ON_COMMAND(ID_VIEW_WORK_WEEK, OnViewWorkWeek)
  ON_COMMAND(ID_VIEW_WEEK, OnViewWeek)
  ON_COMMAND(ID_VIEW_MONTH, OnViewMonth)
  ON_COMMAND(ID_PRINT_WEEK_PDF, OnPrintWeekPdf)
  ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

// The frame keeps the calendar at the left of its client area.
class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CKitCalendar m_wndCalendar;
  CDemoView* View() { return dynamic_cast<CDemoView*>(GetActiveView()); }
  // The title as it stands, without the document's name: testers find the
  // window by it.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    return TRUE;
  }
  void RecalcLayout(BOOL bNotify = TRUE) override {
    CFrameWnd::RecalcLayout(bNotify);
    CWnd* pView = GetDlgItem(AFX_IDW_PANE_FIRST);
    if (pView == nullptr || m_wndCalendar.GetSafeHwnd() == nullptr) return;
    CRect rect;
    pView->GetWindowRect(rect);
    ScreenToClient(rect);
    const int w = 200;
    m_wndCalendar.MoveWindow(rect.left, rect.top, w, rect.Height());
    pView->MoveWindow(rect.left + w, rect.top, rect.Width() - w, rect.Height());
  }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    return m_wndCalendar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), this, 1) ? 0 : -1;
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

class CDemoApp : public CWinApp {
 public:
  CDemoApp() : CWinApp("Norvale planner demo") {}
  BOOL InitInstance() override {
    if (!AfxOleInit()) return FALSE;
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPlannerDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CDemoView)));
    OnFileNew();
    CMainFrame* frame = Frame();
    if (frame == nullptr || frame->View() == nullptr) return FALSE;
    frame->MoveWindow(20, 20, 1000, 700);
    frame->RecalcLayout();
    CKitPlannerManagerCtrl& planner = frame->View()->GetPlanner();
    planner.SetCalendar(&frame->m_wndCalendar);
    frame->View()->Seed();
    planner.SetType(CKitPlannerManagerCtrl::PLANNER_TYPE_MONTH);
    // Keys go to the planner from the start.
    planner.SetFocus();
    OnIdle(0);
    frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return TRUE;
  }
  CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }
};

}  // namespace

int main(int argc, char** argv) {
  KitInstall();
  g_date = COleDateTime::GetCurrentTime();
  std::string printWeek;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--events")) {
      g_events = true;
    } else if (!strcmp(argv[i], "--pdf") && i + 1 < argc) {
      g_pdf = argv[++i];
    } else if (!strcmp(argv[i], "--print-week") && i + 1 < argc) {
      printWeek = argv[++i];
    } else if (!strcmp(argv[i], "--date") && i + 1 < argc) {
      int y = 0, m = 0, d = 0;
      if (std::sscanf(argv[++i], "%d-%d-%d", &y, &m, &d) == 3) g_date = COleDateTime(y, m, d, 0, 0, 0);
    }
  }
  g_date = CKitPlannerView::DayOf(g_date);
  CDemoApp app;
  if (!app.InitInstance()) return 1;
  CKitPlannerManagerCtrl& planner = app.Frame()->View()->GetPlanner();
  if (!printWeek.empty()) return PrintWeekToPdf(planner, printWeek) ? 0 : 1;
  int occurrences = 0;
  for (INT_PTR i = 0; i < planner.GetQueriedAppointments().GetSize(); ++i)
    occurrences += planner.GetQueriedAppointments()[i]->IsRecurrenceClone() ? 1 : 0;
  NvUserFlushSurfaces();
  nv::display::Current().Sync();
  Tell("month %d", occurrences);
  Tell("ready");
  return app.Run();
}
