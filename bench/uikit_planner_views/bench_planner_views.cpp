// The planner's views and printing on the headless display: a month view
// holding 2,000 appointments (a tenth of them recurring) repainted (aim:
// under 16 ms); a five-day day view with 500 overlapping appointments laid
// out and painted (aim: under 16 ms); switching the week view to the month
// over the same data (aim: under 30 ms); a week printed to an A4 PDF at
// 300 dpi (aim: under 1 s).
#include <benchmark/benchmark.h>
#include <win/displaytest.h>
#include <win/gdiprint.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "kitappointment.h"
#include "kitplanner.h"
#include "kitrecurrence.h"

namespace {

const COleDateTime kDay(2024, 3, 13, 0, 0, 0);

struct Parent {
  CWnd wnd;
  explicit Parent(CSize size) {
    static bool once = nv::test::UseHeadless(1920, 1080);
    (void)once;
    wnd.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_POPUP | WS_VISIBLE, CRect(CPoint(0, 0), size), nullptr, 0);
  }
  ~Parent() { wnd.DestroyWindow(); }
};

// 2,000 appointments over the five weeks around the day, one in ten a daily
// series of a week.
void Fill(CKitPlannerManagerCtrl& planner, int count, int days, bool recurring) {
  for (int i = 0; i < count; ++i) {
    const COleDateTime start = kDay - COleDateTimeSpan(days / 2, 0, 0, 0) +
                               COleDateTimeSpan(i % days, 7 + (i * 7) % 11, (i * 13) % 60, 0);
    auto* a = new CKitAppointment(start, start + COleDateTimeSpan(0, 1 + i % 3, 0, 0), "appointment");
    if (recurring && i % 10 == 0) {
      CKitRecurrenceRuleDaily rule;
      rule.SetDateStart(CKitPlannerView::DayOf(start));
      rule.SetTime(COleDateTimeSpan(0, start.GetHour(), start.GetMinute(), 0),
                   COleDateTimeSpan(0, start.GetHour() + 1, start.GetMinute(), 0));
      rule.SetLimitType(CKitRecurrenceBaseRule::LIMIT_COUNT);
      rule.SetLimitCount(7);
      a->SetRecurrenceRule(&rule);
    }
    planner.AddAppointment(a, FALSE, FALSE);
  }
  planner.QueryAppointments();
  planner.AdjustLayout(FALSE);
}

void BM_MonthViewRepaint2000(benchmark::State& state) {
  Parent parent(CSize(1200, 900));
  CKitPlannerManagerCtrl planner;
  planner.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 900), &parent.wnd, 1);
  planner.SetDate(kDay);
  planner.SetType(CKitPlannerManagerCtrl::PLANNER_TYPE_MONTH);
  Fill(planner, 2000, 35, true);
  for (auto _ : state) {
    planner.Invalidate();
    planner.UpdateWindow();
  }
  state.counters["queried"] = static_cast<double>(planner.GetQueriedAppointments().GetSize());
}
BENCHMARK(BM_MonthViewRepaint2000)->Unit(benchmark::kMillisecond);

void BM_FiveDayViewLayoutAndPaint500(benchmark::State& state) {
  Parent parent(CSize(1200, 900));
  CKitPlannerManagerCtrl planner;
  planner.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 900), &parent.wnd, 1);
  planner.SetDateInterval(kDay, kDay + COleDateTimeSpan(4, 0, 0, 0));
  Fill(planner, 500, 5, false);
  for (auto _ : state) {
    planner.AdjustLayout(FALSE);
    planner.Invalidate();
    planner.UpdateWindow();
  }
}
BENCHMARK(BM_FiveDayViewLayoutAndPaint500)->Unit(benchmark::kMillisecond);

void BM_WeekToMonthSwitch(benchmark::State& state) {
  Parent parent(CSize(1200, 900));
  CKitPlannerManagerCtrl planner;
  planner.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 900), &parent.wnd, 1);
  planner.SetDate(kDay);
  Fill(planner, 2000, 35, true);
  for (auto _ : state) {
    state.PauseTiming();
    planner.SetType(CKitPlannerManagerCtrl::PLANNER_TYPE_WEEK, TRUE);
    state.ResumeTiming();
    planner.SetType(CKitPlannerManagerCtrl::PLANNER_TYPE_MONTH, TRUE);
  }
}
BENCHMARK(BM_WeekToMonthSwitch)->Unit(benchmark::kMillisecond);

void BM_WeekToPdf300(benchmark::State& state) {
  Parent parent(CSize(1200, 900));
  CKitPlannerManagerCtrl planner;
  planner.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 900), &parent.wnd, 1);
  planner.SetDate(kDay);
  planner.SetType(CKitPlannerManagerCtrl::PLANNER_TYPE_WEEK);
  Fill(planner, 200, 7, true);
  const std::string file = "/tmp/bench_planner_week_" + std::to_string(getpid()) + ".pdf";
  for (auto _ : state) {
    HDC hdc = ::CreateDC(nullptr, NV_PRINTER_PDF, file.c_str(), nullptr);
    CDC dc;
    dc.Attach(hdc);
    dc.m_bPrinting = TRUE;
    CPrintInfo info;
    planner.OnPreparePrinting(&info);
    dc.StartDoc("week");
    info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    planner.OnBeginPrinting(&dc, &info);
    dc.StartPage();
    planner.OnPrint(&dc, &info);
    dc.EndPage();
    planner.OnEndPrinting(&dc, &info);
    dc.EndDoc();
    dc.Detach();
    ::DeleteDC(hdc);
  }
  std::remove(file.c_str());
}
BENCHMARK(BM_WeekToPdf300)->Unit(benchmark::kMillisecond);

}  // namespace

// The main is the framework benchmarks' own (bench/uikit_main.cpp): it
// installs the framework first.
