// Printing the planner on the recorder at 300 and 600 dpi: bands, rows and
// cells of each page kind, header and footer texts across a month and a
// year end in both locales, clones freed and printed rectangles reset, the
// mark of a day whose appointments did not fit, all 24 hours of a day page,
// the dual page; a week printed to PDF through the print dialog and a day
// printed to PNG.
#include <win/gdiprint.h>
#include <win/gdisurface.h>
#include <win/gditest.h>
#include <win/shelltest.h>
#include <win/testsandbox.h>

#include <cstdio>
#include <filesystem>

#include "planner_window_util.h"

namespace {

using Planner = CKitPlannerManagerCtrl;

// Runs a command line with its error output folded into the result, so a failed tool's message
// reaches the assertion text. The exit status is dropped: callers judge by the returned text or by
// the files left behind. If the pipe can't be opened the result is empty.
std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class PlannerPrintTest : public PlannerWindowTest {
 protected:
  // The recorder is a member of the fixture while the printer layer holds only its address, so the
  // address is withdrawn before the fixture goes.
  void TearDown() override {
    NvGdiSetPrinterRecorder(nullptr);
    PlannerWindowTest::TearDown();
  }
  // Prints one page to the recorder at a resolution, keeping the print
  // object until `keep` has looked at it.
  void PrintTo(int dpi, const std::function<void(CKitPlannerPrint&)>& keep = nullptr,
               CRuntimeClass* pClass = nullptr) {
    // The defaults are filled in first and the resolution laid over them. The two bits in dmFields
    // mark both resolution members as set; without them a driver may ignore the values.
    DEVMODE dm = {};
    NvGdiDefaultDevMode(&dm);
    dm.dmPrintQuality = static_cast<short>(dpi);
    dm.dmYResolution = static_cast<short>(dpi);
    dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    // Emptied for each page, so Texts and Count speak of the latest print alone, even when a test
    // prints several times.
    rec_.clear();
    NvGdiSetPrinterRecorder(&rec_);
    HDC hdc = ::CreateDC(nullptr, NV_PRINTER_RECORDER, nullptr, &dm);
    ASSERT_NE(hdc, nullptr);
    CDC dc;
    dc.Attach(hdc);
    // No framework print loop runs here, so the flag that marks a DC as printing is set by hand,
    // and the planner's print handlers are called in the loop's usual order.
    dc.m_bPrinting = TRUE;
    CPrintInfo info;
    ASSERT_TRUE(planner_->OnPreparePrinting(&info, pClass));
    EXPECT_EQ(info.GetMinPage(), 1u);
    EXPECT_EQ(info.GetMaxPage(), 1u);
    dc.StartDoc("planner");
    info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    planner_->OnBeginPrinting(&dc, &info, pClass);
    dc.StartPage();
    planner_->OnPrint(&dc, &info);
    dc.EndPage();
    // The callback must run between OnPrint, which has laid out the page, and OnEndPrinting, after
    // which GetPrinter returns null. References taken inside it must not be kept for later.
    if (keep) keep(*planner_->GetPrinter());
    planner_->OnEndPrinting(&dc, &info);
    EXPECT_EQ(planner_->GetPrinter(), nullptr);
    dc.EndDoc();
    // Detached before the handle is deleted; otherwise the CDC destructor would delete the same
    // handle a second time.
    dc.Detach();
    ::DeleteDC(hdc);
  }
  // Joins the recorded texts in call order, each followed by a newline. A search pattern ending in
  // a newline therefore matches only at a line's end, which the hour counts below rely on.
  std::string Texts() {
    std::string out;
    for (const NvGdiCall& c : rec_.calls())
      if (!c.text.empty()) out += c.text + "\n";
    return out;
  }
  int Count(const std::string& op) { return static_cast<int>(rec_.find(op).size()); }

  // Holds the calls of the last PrintTo and stays readable after the print object is gone, so
  // texts and counts can be checked once PrintTo has returned.
  NvGdiRecorder rec_;
};

// The first half only prepares a print, which is enough to create the page object and read its
// class. The second half prints a week page at both resolutions and checks its geometry.
TEST_F(PlannerPrintTest, TheViewTypePicksThePageAndTheResolutionScalesIt) {
  Make();
  const struct {
    int type;
    bool twoDays;
    const char* page;
  } cases[] = {{0, false, "CKitPlannerPrintDay"},
               {0, true, "CKitPlannerPrintDual"},
               {1, false, "CKitPlannerPrintWeek"},
               {2, false, "CKitPlannerPrintWeek"},
               {3, false, "CKitPlannerPrintMonth"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    planner_->SetType(c.type);
    // The view type stays 0 in both of the first two cases; showing two days instead of one is
    // what turns the day page into the dual page.
    if (c.twoDays) planner_->SetDateInterval(D(2024, 3, 13), D(2024, 3, 14));
    CPrintInfo info;
    planner_->OnPreparePrinting(&info);
    EXPECT_STREQ(planner_->GetPrinter()->GetRuntimeClass()->m_lpszClassName, c.page);
    // Passes when at least one of the two flags is set, since the masked value is compared with
    // zero.
    EXPECT_NE(info.m_pPD->m_pd.Flags & (PD_NOSELECTION | PD_NOPAGENUMS), 0u);
    // Pairs each prepare with an end, so that the page object is dropped before the next case. No
    // DC or print info is passed because nothing was drawn.
    planner_->OnEndPrinting(nullptr, nullptr);
  }
  planner_->SetType(2);
  for (int dpi : {300, 600}) {
    SCOPED_TRACE(dpi);
    PrintTo(dpi, [&](CKitPlannerPrint& p) {
      // A layout point is 1/96 inch in whole pixels: 300 / 96 gives 3 and 600 / 96 gives 6, the
      // fraction being cut off.
      const int one = dpi / 96 == 3 ? 3 : 6;
      EXPECT_EQ(p.GetOnePoint(), CSize(one, one));
      // Header band at the top, footer at the bottom, the page area between
      // them 7 points in.
      const CRect& header = p.GetPageHeaderRect();
      const CRect& footer = p.GetPageFooterRect();
      EXPECT_EQ(header.top, 0);
      EXPECT_EQ(p.GetAppsRect().top, header.bottom + 7 * one);
      EXPECT_EQ(p.GetAppsRect().bottom, footer.top - 7 * one);
      // The footer ends at the bottom of the page. A height of 297 mm comes to 3507.9 pixels at
      // 300 dpi and 7015.7 at 600, rounded to 3508 and 7016.
      EXPECT_EQ(footer.bottom, dpi == 300 ? 3508 : 7016);
      // Seven days in six cells: Saturday over Sunday in the right column.
      ASSERT_EQ(p.GetViewRects().GetSize(), 7);
      EXPECT_EQ(p.GetViewRects()[5].left, p.GetViewRects()[6].left);
      EXPECT_EQ(p.GetViewRects()[5].bottom + one, p.GetViewRects()[6].top);
    });
    EXPECT_EQ(Count("StartPage"), 1);
  }
}

// The first two appointments overlap from 9:30 to 10:00 and must share the column's width, the
// third overlaps nothing and takes all of it, and the all-day one belongs above the grid.
TEST_F(PlannerPrintTest, ADayPagePrintsAllHoursAndPlacesOverlapsInColumns) {
  Make();
  AddApp(D(2024, 3, 13, 9), D(2024, 3, 13, 11), "first");
  AddApp(D(2024, 3, 13, 9, 30), D(2024, 3, 13, 10), "second");
  AddApp(D(2024, 3, 13, 14), D(2024, 3, 13, 15), "alone");
  AddApp(D(2024, 3, 13), D(2024, 3, 13), "holiday", TRUE);
  PrintTo(300, [&](CKitPlannerPrint& p) {
    auto& day = static_cast<CKitPlannerPrintDay&>(p);
    const CRect col = day.GetViewRects()[0];
    const CSize one = day.GetOnePoint();
    const int w = col.Width() / 2;
    const auto& apps = day.GetQueriedAppointments();
    for (INT_PTR i = 0; i < apps.GetSize(); ++i) {
      const CRect r = apps[i]->GetRectPrint(D(2024, 3, 13));
      const CString& name = apps[i]->GetDescription();
      if (name == "first") {
        // Side by side, the earlier appointment ends three points short of the column's middle, 9
        // pixels at this resolution, and the later one begins exactly on the middle.
        EXPECT_EQ(r.right, col.left + w - 3 * one.cx);
      } else if (name == "second") {
        EXPECT_EQ(r.left, col.left + w);
      } else if (name == "alone") {
        // Without an overlap the width is the whole column less six points, 18 pixels at 300 dpi.
        EXPECT_EQ(r.Width(), col.Width() - 6 * one.cx);
      } else if (name == "holiday") {
        EXPECT_LT(r.bottom, day.GetAppsRect().top);
      }
    }
    // The 24 rows fill the grid.
    EXPECT_EQ(day.GetRowHeight() * 24, day.GetAppsRect().Height() - (day.GetAppsRect().Height() % 24));
  });
  const std::string texts = Texts();
  // Each search begins at the start of the texts, so this shows that a label is present and not
  // where it stands. The count that follows settles the number.
  for (const char* label : {"12 am", " 1:00", " 9:00", "11:00", "12 pm", " 1:00", "11:00"})
    EXPECT_NE(texts.find(label), std::string::npos) << label;
  int hours = 0;
  for (size_t at = texts.find(":00\n"); at != std::string::npos; at = texts.find(":00\n", at + 1)) ++hours;
  EXPECT_EQ(hours, 22) << "every hour but midnight and noon, which carry the designator";
  EXPECT_NE(texts.find("13 March 2024"), std::string::npos);
  EXPECT_NE(texts.find("Wednesday"), std::string::npos);
}

// A day whose all-day appointments leave the grid fewer than 24 rows: the
// time scale labels the hours the grid holds, and no more.
TEST_F(PlannerPrintTest, TheTimeScaleEndsWithTheGrid) {
  // The page is printed again with three more all-day appointments each time, until the grid drops
  // below 24 rows or 60 have been added. In the latter case the ASSERT_LT after the loop fails.
  Make();
  int rows = 24;
  // All-day appointments, a few more each time, until they take some hours.
  for (int added = 0; rows >= 24 && added < 60; added += 3) {
    for (int i = 0; i < 3; ++i) AddApp(D(2024, 3, 13), D(2024, 3, 13), "all day", TRUE);
    PrintTo(300, [&](CKitPlannerPrint& p) {
      auto& day = static_cast<CKitPlannerPrintDay&>(p);
      // Guards the division below. Inside the lambda a failed ASSERT leaves only the lambda, so
      // rows would keep its earlier value.
      ASSERT_GT(day.GetRowHeight(), 0);
      rows = day.GetAppsRect().Height() / day.GetRowHeight();
    });
  }
  ASSERT_GT(rows, 1);
  ASSERT_LT(rows, 24) << "the all-day area takes room from the grid";
  const std::string texts = Texts();
  // The three endings together cover the scale, as midnight and noon carry a designator in place
  // of ":00". A grid of 20 rows from midnight would give 18 labels ending in ":00", one in " am"
  // and one in " pm".
  int labels = 0;
  for (const char* tail : {":00\n", " am\n", " pm\n"})
    for (size_t at = texts.find(tail); at != std::string::npos; at = texts.find(tail, at + 1)) ++labels;
  EXPECT_EQ(labels, rows);
}

TEST_F(PlannerPrintTest, AFullWeekCellCarriesAMoreMark) {
  Make();
  planner_->SetType(2);
  PrintTo(300);
  // Polygons drawn on a week page without appointments. They are subtracted at the end, so that
  // the difference counts the marks alone.
  const int marksEmpty = Count("Polygon");
  // Forty one-minute appointments back to back, from 0:00 to 0:40 on one Wednesday. The single one
  // on Thursday fits its cell and must not add a mark.
  for (int i = 0; i < 40; ++i) AddApp(D(2024, 3, 13, 0, i), D(2024, 3, 13, 0, i + 1), "crowd");
  AddApp(D(2024, 3, 14, 9), D(2024, 3, 14, 10), "one");
  PrintTo(300, [&](CKitPlannerPrint& p) {
    int shown = 0;
    const auto& apps = p.GetQueriedAppointments();
    for (INT_PTR i = 0; i < apps.GetSize(); ++i) shown += apps[i]->IsVisiblePrint(D(2024, 3, 13)) ? 1 : 0;
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 40);
  });
  // One mark, for the crowded Wednesday only.
  EXPECT_EQ(Count("Polygon") - marksEmpty, 1);
}

// 31 December 2024 is a Tuesday, so its week runs from Monday 30 December to Sunday 5 January and
// the header must name both years.
TEST_F(PlannerPrintTest, HeaderAndFooterTextsInBothLocalesAcrossAYearEnd) {
  const struct {
    const char* locale;
    const char* week;
    const char* month;
    const char* footerDate;
  } cases[] = {
      {"en-US", "30 December 2024 -\r5 January 2025", "December 2024 -\rJanuary 2025", "12/31/2024"},
      {"de-DE", "30 Dezember 2024 -\r5 Januar 2025", "Dezember 2024 -\rJanuar 2025", "31.12.2024"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    nv::SetLocaleTable(*nv::BuiltinLocale(c.locale));
    // The third value is the day of the week, 2 for Tuesday, which the conversion to a file time
    // ignores; the 31 after it is the day of the month.
    SYSTEMTIME st{2024, 12, 2, 31, 16, 45, 0, 0};
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    NvClockSetSystemTime(&ft);
    // The old window is destroyed before its object is replaced. The new planner is made after the
    // locale and the clock are set, so nothing it reads on creation stems from the previous pass.
    if (planner_->GetSafeHwnd()) planner_->DestroyWindow();
    planner_ = std::make_unique<RangePlanner>();
    Make();
    planner_->SetType(2);
    PrintTo(300, [&](CKitPlannerPrint& p) { EXPECT_EQ(p.GetPageHeaderText(), c.week); });
    EXPECT_NE(Texts().find(c.footerDate), std::string::npos);
    // Accepts either clock form: if "16:45" is found the left side is 0 and passes, otherwise
    // "4:45" has to be there.
    EXPECT_NE(Texts().find("16:45") == std::string::npos ? Texts().find("4:45") : 0, std::string::npos);
    // Monday 9 December to Sunday 12 January is 35 days, five full weeks, which switches the
    // planner to the month type without a call of SetType.
    planner_->SetDateInterval(D(2024, 12, 9), D(2025, 1, 12));
    ASSERT_EQ(planner_->GetType(), Planner::PLANNER_TYPE_MONTH);
    PrintTo(300, [&](CKitPlannerPrint& p) { EXPECT_EQ(p.GetPageHeaderText(), c.month); });
    EXPECT_NE(Texts().find(c.locale == std::string("en-US") ? "1 January 2025" : "1 Januar 2025"), std::string::npos);
  }
}

TEST_F(PlannerPrintTest, OccurrencesAreFreedAndPrintedRectanglesReset) {
  Make();
  planner_->SetType(2);
  AddDaily(D(2024, 3, 11), "stand-up");
  // Points at the stored appointment itself, so the same object can be looked at during the print
  // and after the print object is gone.
  CKitAppointment* plain = AddApp(D(2024, 3, 13, 14), D(2024, 3, 13, 15), "review");
  PrintTo(600, [&](CKitPlannerPrint& p) {
    // The daily series begins on Monday 11 March and fills the week with seven occurrences; the
    // stored appointment is the eighth.
    EXPECT_EQ(p.GetQueriedAppointments().GetSize(), 8);
    EXPECT_FALSE(plain->GetRectPrint(D(2024, 3, 13)).IsRectEmpty());
  });
  // The print object went with its seven occurrences (the leak checker
  // holds the rest); the stored appointment kept no printed rectangle.
  EXPECT_TRUE(plain->GetRectPrint(D(2024, 3, 13)).IsRectEmpty());
  EXPECT_TRUE(plain->GetPrintParts().IsEmpty());
}

// The dual page leaves its own header empty and lets each half draw one, while both halves leave
// their footers empty and the page draws the single footer.
TEST_F(PlannerPrintTest, TheDualPageHasTwoHeadersAndOneFooter) {
  Make();
  planner_->SetDateInterval(D(2024, 3, 13), D(2024, 3, 14));
  AddApp(D(2024, 3, 13, 10), D(2024, 3, 13, 11), "both halves");
  PrintTo(300, [&](CKitPlannerPrint& p) {
    auto& dual = static_cast<CKitPlannerPrintDual&>(p);
    EXPECT_TRUE(dual.GetPageHeaderRect().IsRectEmpty());
    EXPECT_FALSE(dual.GetPageFooterRect().IsRectEmpty());
    EXPECT_TRUE(dual.GetDayPart()->GetPageFooterRect().IsRectEmpty());
    EXPECT_TRUE(dual.GetWeekPart()->GetPageFooterRect().IsRectEmpty());
    EXPECT_FALSE(dual.GetDayPart()->GetPageHeaderRect().IsRectEmpty());
    EXPECT_FALSE(dual.GetWeekPart()->GetPageHeaderRect().IsRectEmpty());
    EXPECT_LT(dual.GetDayPart()->GetAppsRect().right, dual.GetWeekPart()->GetAppsRect().left);
    EXPECT_EQ(dual.GetDayPart()->GetDateStart(), D(2024, 3, 13));
    // The week half starts on the Monday of the week that holds the 13th, not on the first day
    // shown.
    EXPECT_EQ(dual.GetWeekPart()->GetDateStart(), D(2024, 3, 11));
  });
  const std::string texts = Texts();
  EXPECT_NE(texts.find("13 March 2024"), std::string::npos);
  EXPECT_NE(texts.find("11 March -\r17 March"), std::string::npos);
  // The headers write their dates with month names, as in "13 March 2024", so occurrences of the
  // short form count footers.
  int footers = 0;
  for (size_t at = texts.find("3/13/2024"); at != std::string::npos; at = texts.find("3/13/2024", at + 1)) ++footers;
  EXPECT_EQ(footers, 1);
  int drawn = 0;
  for (const NvGdiCall& c : rec_.calls()) drawn += c.text == "both halves" ? 1 : 0;
  // Drawn once in the day half and once in the week half.
  EXPECT_EQ(drawn, 2);
}

TEST_F(PlannerPrintTest, AWeekToPdfThroughThePrintDialogAndADayToPng) {
  Make();
  planner_->SetType(2);
  AddApp(D(2024, 3, 13, 10), D(2024, 3, 13, 11), "printed");
  nv::test::TempDir dir("planner-print");
  const std::string pdf = (dir.path() / "week.pdf").string();
  nv::test::CommonDialogAnswer answer;
  answer.ok = true;
  answer.printer = NV_PRINTER_PDF;
  answer.text = pdf;
  {
    // Each scripted dialog object lives for one block, so the three print runs below do not share
    // answers or requests.
    nv::test::ScriptedCommonDialogs dialogs({answer});
    planner_->Print();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].minPage, 1);
    EXPECT_EQ(dialogs.Requests()[0].maxPage, 1);
  }
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string info = Shell("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  EXPECT_NE(info.find("A4"), std::string::npos) << info;
  // The header band's grey, a little below the page's top edge.
  const std::string stem = (dir.path() / "page").string();
  // At 30 dpi an A4 page becomes about 248 by 351 pixels. The tool appends a page number and the
  // extension to the stem, so the file is found by its extension. This must come before the day is
  // printed, which adds another PNG.
  Shell("pdftoppm -r 30 -png -f 1 -l 1 '" + pdf + "' '" + stem + "'");
  std::string png;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().extension() == ".png") png = e.path().string();
  ASSERT_FALSE(png.empty());
  HBITMAP hbm = static_cast<HBITMAP>(::LoadImage(nullptr, png.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(hbm, nullptr);
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  // The former bitmap is kept and selected back afterwards, since a bitmap must not be deleted
  // while a DC holds it.
  HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), hbm);
  // At 30 dpi this pixel lies about 85 mm from the left edge and 7 mm below the top, inside the
  // header band. The tolerance of 6 leaves room for the rasterizer's rounding.
  const COLORREF grey = mem.GetPixel(100, 8);
  ::SelectObject(mem.GetSafeHdc(), old);
  ::DeleteObject(hbm);
  EXPECT_NEAR(GetRValue(grey), 228, 6);
  EXPECT_NEAR(GetGValue(grey), 228, 6);
  EXPECT_NEAR(GetBValue(grey), 228, 6);

  // Cancelling prints nothing and drops the print object.
  {
    nv::test::ScriptedCommonDialogs dialogs;
    planner_->Print();
  }
  EXPECT_EQ(planner_->GetPrinter(), nullptr);

  // A day to PNG.
  planner_->SetType(0);
  answer.printer = NV_PRINTER_PNG;
  answer.text = (dir.path() / "day.png").string();
  {
    nv::test::ScriptedCommonDialogs dialogs({answer});
    planner_->Print();
  }
  // Counts names that begin with "day" instead of asking for one exact name; rfind with position 0
  // is a prefix test. A single page must give a single file.
  int pngs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    pngs += e.path().filename().string().rfind("day", 0) == 0 ? 1 : 0;
  EXPECT_EQ(pngs, 1);
}

}  // namespace
