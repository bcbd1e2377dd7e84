// What the default look draws for classes of the areas below it, where those
// classes leave the drawing to the look: a status bar's pane backgrounds,
// progress and texts, the browse strip of an edit in each of its modes, and
// the frame around today's cell of a calendar. Without a look none of these
// is drawn; the classes' own tests check the rest.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <vector>

#include "kitcontrols.h"
#include "kitcontrolslook.h"
#include "kitframewnd.h"
#include "kitshellmanager.h"
#include "kitstatusbar.h"
#include "kittesting.h"
#include "kitvisualmanager.h"

namespace {

// A status bar of four panes at the foot of a frame.
TEST(ControlsLookTest, StatusBarPanesDrawThroughTheLook) {
  NvClockSetManual(TRUE);
  auto* frame = new CKitFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "Status", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 300)));
  CKitStatusBar bar;
  ASSERT_TRUE(bar.Create(frame));
  static const UINT ids[] = {0, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  ASSERT_TRUE(bar.SetIndicators(ids, 4));
  bar.SetWindowPos(nullptr, 0, 250, 580, 24, SWP_NOZORDER | SWP_NOACTIVATE);
  nv::test::RunUntilIdle();
  auto paneRect = [&](int i) {
    CRect r;
    bar.GetItemRect(i, r);
    return r;
  };

  // The look's border and progress hooks draw, the text in the pane's colour.
  bar.SetPaneText(0, "Ready");
  bar.SetPaneBackgroundColor(1, RGB(0, 0, 200));
  bar.EnablePaneProgressBar(3, 100, FALSE, RGB(0, 128, 0));
  bar.SetPaneProgress(3, 100);
  nv::test::RunUntilIdle();
  const HWND h = bar.GetSafeHwnd();
  CRect r1 = paneRect(1), r3 = paneRect(3);
  EXPECT_EQ(nv::test::WindowPixel(h, r1.left + 3, r1.top + 3), RGB(0, 0, 200));
  EXPECT_EQ(nv::test::WindowPixel(h, r3.CenterPoint().x, r3.CenterPoint().y), RGB(0, 128, 0));
  bar.SetPaneText(2, "NUM");
  bar.SetPaneTextColor(2, RGB(255, 0, 0));
  nv::test::RunUntilIdle();
  CRect r2 = paneRect(2);
  bool red = false;
  for (int x = r2.left; x < r2.right && !red; ++x)
    for (int y = r2.top; y < r2.bottom && !red; ++y) red = nv::test::WindowPixel(h, x, y) == RGB(255, 0, 0);
  EXPECT_TRUE(red);

  bar.DestroyWindow();
  frame->DestroyWindow();
  NvClockSetManual(FALSE);
}

// The browse strip of a 100-pixel-wide edit without a border.
TEST(ControlsLookTest, TheBrowseStripShowsTheModesPictureOrTheLabel) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "dialog", WS_POPUP | WS_VISIBLE, CRect(50, 50, 450, 350),
                             nullptr, 0));
  CKitEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 110, 34), &owner, 55));
  // Each default picture differs from the others; the mode picks one.
  std::vector<std::vector<COLORREF>> shown;
  auto strip = [&]() {
    edit.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    nv::test::RunUntilIdle();
    std::vector<COLORREF> pixels;
    for (int y = 4; y < 20; ++y)
      for (int x = 0; x < edit.m_nBrowseWidth; ++x)
        pixels.push_back(nv::test::WindowPixel(edit.GetSafeHwnd(), 100 - edit.m_nBrowseWidth + x, y, false));
    return pixels;
  };
  CKitShellManager shell;
  edit.EnableFolderBrowse();
  shown.push_back(strip());
  edit.EnableFileBrowse();
  shown.push_back(strip());
  edit.EnableCalculator();
  shown.push_back(strip());
  edit.EnableCustomBrowse(TRUE, "...");
  shown.push_back(strip());
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) EXPECT_NE(shown[i], shown[j]) << i << " " << j;
  // The label is drawn in the button text colour: dark pixels in the strip.
  int dark = 0;
  for (COLORREF c : shown[3])
    if (GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64) ++dark;
  EXPECT_GT(dark, 0);
  owner.DestroyWindow();
  nv::test::RunUntilIdle();
}

// Today's cell of a calendar carries the look's today frame.
TEST(ControlsLookTest, TodaysCalendarCellCarriesTheLooksFrame) {
  kit::SchemeScope scheme{kit::Scheme::Coloured};
  NvClockSetManual(TRUE);
  SYSTEMTIME st{2024, 3, 5, 15, 10, 30, 0, 0};  // Friday 15 March 2024, 10:30
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  NvClockSetSystemTime(&ft);
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(20, 20, 720, 620),
                             nullptr, 0));
  CKitCalendar cal;
  ASSERT_TRUE(cal.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &owner, 5));
  nv::test::RunUntilIdle();
  cal.MoveWindow(0, 0, cal.m_sizeMonth.cx + 2, cal.m_sizeMonth.cy + 2);
  const COleDateTime today(2024, 3, 15, 0, 0, 0);
  CRect cell;
  ASSERT_TRUE(cal.GetDayRect(today, cell));
  cal.UnselectDate(today);
  cal.UpdateWindow();
  CKitCalendarColors colours;
  CKitControlsLook::GetInstance()->GetCalendarColors(&cal, colours);
  ASSERT_NE(colours.clrTodayBorder, (COLORREF)-1) << "the default look frames today";
  EXPECT_EQ(nv::test::WindowPixel(cal.GetSafeHwnd(), cell.left, cell.top + 1), colours.clrTodayBorder);
  owner.DestroyWindow();
  NvClockSetManual(FALSE);
}

}  // namespace
