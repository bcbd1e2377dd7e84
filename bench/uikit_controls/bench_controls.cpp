// Standalone controls on the headless display: a calendar of 3 x 4 months
// repainted off screen (aim: under 3 ms), the colour dialog's Standard page
// (honeycomb and grey row) painted (aim: under 5 ms), 1,000 characters
// typed into the information-setup dialog's address field (aim: under 10 ms),
// and a colour bar of 256 colours rebuilt and laid out (aim: under 1 ms).
#include <benchmark/benchmark.h>
#include <win/displaytest.h>

#include "kitcalendarbar.h"
#include "kitcolorbar.h"
#include "kitglobals.h"
#include "kitmaskedit.h"
#include "kitpowercolorpicker.h"

namespace {

struct Parent {
  CWnd wnd;
  explicit Parent(CSize size) {
    static bool once = nv::test::UseHeadless(1920, 1080);
    (void)once;
    wnd.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_POPUP | WS_VISIBLE, CRect(CPoint(0, 0), size), nullptr, 0);
  }
  ~Parent() { wnd.DestroyWindow(); }
};

void BM_CalendarTwelveMonthsRepaint(benchmark::State& state) {
  Parent parent(CSize(1600, 1000));
  CKitCalendar calendar;
  calendar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent.wnd, 1);
  calendar.EnableWeekNumbers();
  calendar.EnableMultipleSelection();
  calendar.MoveWindow(0, 0, calendar.m_sizeMonth.cx * 4 + 2, calendar.m_sizeMonth.cy * 3 + 2);
  CArray<DATE, DATE&> marks;
  for (int d = 1; d <= 28; d += 3) {
    DATE date = COleDateTime(calendar.GetMonthDate(1).GetYear(), calendar.GetMonthDate(1).GetMonth(), d, 0, 0, 0);
    marks.Add(date);
  }
  calendar.MarkDates(marks);
  if (calendar.m_nMonths != 12) state.SkipWithError("not 12 months");
  for (auto _ : state) {
    calendar.Invalidate();
    calendar.UpdateWindow();
  }
}
BENCHMARK(BM_CalendarTwelveMonthsRepaint)->Unit(benchmark::kMillisecond);

void BM_ColorStandardPagePaint(benchmark::State& state) {
  Parent parent(CSize(400, 400));
  // The page's pickers at the sizes its template gives them.
  CKitColorPickerCtrl hex, grey;
  hex.SetType(CKitColorPickerCtrl::HEX);
  grey.SetType(CKitColorPickerCtrl::HEX_GREYSCALE);
  hex.Create("", WS_CHILD | WS_VISIBLE, CRect(3, 28, 218, 202), &parent.wnd, 1);
  grey.Create("", WS_CHILD | WS_VISIBLE, CRect(3, 213, 218, 255), &parent.wnd, 2);
  hex.SetColor(RGB(255, 255, 255));
  for (auto _ : state) {
    hex.Invalidate();
    grey.Invalidate();
    hex.UpdateWindow();
    grey.UpdateWindow();
  }
}
BENCHMARK(BM_ColorStandardPagePaint)->Unit(benchmark::kMillisecond);

void BM_TypeThousandCharactersIntoTheAddressField(benchmark::State& state) {
  Parent parent(CSize(600, 100));
  CKitMaskEdit edit;
  edit.EnableMask("AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA", "__:__:__:__:__:__:__:__:__:__:__:__:__:__:__:__",
                  '_', "abcdefABCDEF0123456789");
  edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(5, 5, 500, 25), &parent.wnd, 1071);
  const char digits[] = "0123456789abcdef";
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      // 32 digits fill the address; then the caret starts over.
      if (i % 32 == 0) edit.SetSel(0, 0);
      edit.SendMessage(WM_CHAR, static_cast<WPARAM>(digits[i % 16]), 1);
    }
  }
}
BENCHMARK(BM_TypeThousandCharactersIntoTheAddressField)->Unit(benchmark::kMillisecond);

void BM_ColorBarOf256Rebuilds(benchmark::State& state) {
  Parent parent(CSize(600, 600));
  CKitColorBar bar;
  bar.m_colors.SetSize(256);
  for (int i = 0; i < 256; ++i) bar.m_colors[i] = RGB(i, 255 - i, (i * 7) & 0xFF);
  bar.EnableOtherButton("More Colors...");
  if (!bar.Create(&parent.wnd, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 1, nullptr, 16)) {
    state.SkipWithError("no bar");
    return;
  }
  bar.MoveWindow(0, 0, 500, 500);
  for (auto _ : state) {
    bar.Rebuild();
    bar.PositionButtons();
  }
  if (bar.GetCount() != 256 + 3) state.SkipWithError("not 256 cells");
}
BENCHMARK(BM_ColorBarOf256Rebuilds)->Unit(benchmark::kMicrosecond);

}  // namespace
