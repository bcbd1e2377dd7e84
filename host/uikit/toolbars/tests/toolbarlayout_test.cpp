// Toolbar layout and painting: wrapping and fitting for tables of widths in
// both orientations, the chevron's hidden list on a docked bar (and none on
// a floating one), text labels, SetHeight, one drawing pass per run of
// buttons on one strip, clipping, and hit tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kitcommandmanager.h"
#include "kitcustomizebutton.h"
#include "kitglobals.h"
#include "kitmemdc.h"
#include "kittesting.h"
#include "kittoolbar.h"
#include "menuimages.h"

namespace {

constexpr int kButton = 23, kRow = 22;

// Buttons with images 23 x 22; 0 in the list is a separator (8 wide).
void Fill(CKitToolBar& bar, const std::vector<int>& ids) {
  for (int id : ids) {
    auto* button = new CKitToolbarButton;
    if (id == 0) {
      button->m_nStyle = TBBS_SEPARATOR;
    } else {
      button->m_nID = static_cast<UINT>(id);
      button->m_iImage = 0;
    }
    bar.AddButton(button);
  }
}

std::string Breaks(const CKitToolBar& bar) {
  std::string out;
  for (int i = 0; i < bar.GetCount(); ++i) out += bar.GetButton(i)->m_bRowBreak ? "1" : "0";
  return out;
}

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CKitToolBar::SetSizes(CSize(kButton, kRow), CSize(16, 15));
    CKitToolBar::ResetAllImages();
    CKitCommandManager::CleanUpGlobal();
  }
  void TearDown() override { CKitToolBar::ResetAllImages(); }
};

TEST_F(LayoutTest, WrappingAndFitting) {
  const struct {
    const char* name;
    std::vector<int> ids;
    int width;
    int rows;
    const char* breaks;
  } cases[] = {
      {"everything fits", {1, 2, 3, 4, 5}, 32767, 1, "00000"},
      {"two per row", {1, 2, 3, 4, 5}, 50, 3, "01010"},
      {"one per row", {1, 2, 3, 4, 5}, 0, 5, "11110"},
      {"a separator never starts a row", {1, 0, 2}, 30, 2, "010"},
      {"nor is a row made for it", {1, 2, 0}, 46, 1, "000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKitToolBar bar;
    bar.SetBarAlignment(CBRS_ALIGN_TOP);
    Fill(bar, c.ids);
    EXPECT_EQ(bar.WrapButtons(c.width), c.rows);
    EXPECT_EQ(Breaks(bar), c.breaks);
  }

  // Fitting a width takes the narrowest width with the same number of rows;
  // fitting a height (the top or bottom edge of a floating bar dragged)
  // takes the narrowest width whose rows fit the height, and one row when
  // not even one fits.
  const struct {
    int length;
    DWORD mode;  // 0: the length is a width, else a height
    CSize size;
    const char* breaks;
  } fits[] = {{32767, 0, CSize(1 + 5 * kButton, kRow), "00000"},
              {50, 0, CSize(1 + 2 * kButton, 3 * kRow + 2 * 5), "01010"},
              {80, 0, CSize(1 + 3 * kButton, 2 * kRow + 5), "00100"},
              {0, 0, CSize(1 + kButton, 5 * kRow + 4 * 5), "11110"},
              {200, 1, CSize(1 + kButton, 5 * kRow + 4 * 5), "11110"},
              {100, 1, CSize(1 + 2 * kButton, 3 * kRow + 2 * 5), "01010"},
              {2 * kRow + 5, 1, CSize(1 + 3 * kButton, 2 * kRow + 5), "00100"},
              {2 * kRow + 4, 1, CSize(1 + 5 * kButton, kRow), "00000"},
              {kRow, 1, CSize(1 + 5 * kButton, kRow), "00000"},
              {10, 1, CSize(1 + 5 * kButton, kRow), "00000"}};
  for (const auto& f : fits) {
    SCOPED_TRACE(testing::Message() << f.length << (f.mode ? " high" : " wide"));
    CKitToolBar bar;
    bar.SetBarAlignment(CBRS_ALIGN_TOP);
    Fill(bar, {1, 2, 3, 4, 5});
    EXPECT_EQ(bar.CalcSizeForLength(f.length, f.mode), f.size);
    EXPECT_EQ(Breaks(bar), f.breaks);
  }

  // Vertical: a column of buttons; a separator takes 8 pixels down.
  CKitToolBar vert;
  vert.SetBarAlignment(CBRS_ALIGN_LEFT);
  Fill(vert, {1, 0, 2});
  EXPECT_EQ(vert.CalcSize(TRUE), CSize(kButton, 1 + kRow + 8 + kRow));
  // Docked ways of asking: a horizontal dock is one row, a vertical one a column.
  CKitToolBar docked;
  docked.SetBarStyle(CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC);
  Fill(docked, {1, 2, 3});
  CRect inside(0, 0, 0, 0);
  docked.CalcInsideRect(inside, TRUE);
  EXPECT_EQ(docked.CalcLayout(LM_HORZ | LM_HORZDOCK),
            CSize(1 + 3 * kButton - inside.Width(), kRow - inside.Height()));
  EXPECT_EQ(Breaks(docked), "000");
  docked.CalcLayout(LM_VERTDOCK);
  EXPECT_EQ(Breaks(docked), "110");

  // Floating: the most recently used width decides, and a commit keeps the
  // width the wrap found.
  CKitToolBar floating;
  floating.SetBarStyle(CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC | CBRS_FLOATING);
  floating.m_bFloating = TRUE;
  Fill(floating, {1, 2, 3, 4, 5});
  floating.m_nMRUWidth = 50;
  floating.CalcLayout(LM_HORZ | LM_COMMIT);
  EXPECT_EQ(Breaks(floating), "01010");
  EXPECT_EQ(floating.m_nMRUWidth, 1 + 2 * kButton) << "the width of the buttons, borders not counted";
  floating.CalcLayout(LM_HORZ | LM_MRUWIDTH);
  EXPECT_EQ(Breaks(floating), "01010");
}

// A frame on the headless display that holds toolbars and does not move
// them; its background is a colour of its own.
class Frame : public CFrameWnd {
 public:
  void RecalcLayout(BOOL) override {}
  static constexpr COLORREF kBackground = RGB(10, 120, 230);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ERASEBKGND) {
      CRect client;
      GetClientRect(client);
      CDC::FromHandle(reinterpret_cast<HDC>(wParam))->FillSolidRect(client, kBackground);
      return TRUE;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};

class WindowLayoutTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    frame_ = new Frame;
    ASSERT_TRUE(frame_->Create(nullptr, "Layout", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
  }
  void TearDown() override {
    frame_->DestroyWindow();
    LayoutTest::TearDown();
  }
  // A docked toolbar whose client area is `width` wide.
  void Place(CKitToolBar& bar, int width, DWORD alignment = CBRS_ALIGN_TOP) {
    ASSERT_TRUE(bar.Create(frame_, WS_CHILD | WS_VISIBLE | alignment, 200));
    CRect inside(0, 0, 0, 0);
    bar.CalcInsideRect(inside, alignment & CBRS_ORIENT_HORZ);
    const bool horz = (alignment & CBRS_ORIENT_HORZ) != 0;
    bar.SetWindowPos(nullptr, 0, 0, horz ? width - inside.Width() : 30 - inside.Width(),
                     horz ? 30 - inside.Height() : width - inside.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    CRect client;
    bar.GetClientRect(client);
    ASSERT_EQ(horz ? client.Width() : client.Height(), width);
    bar.PositionButtons();
  }
  static std::vector<UINT> Hidden(CKitToolBar& bar) {
    std::vector<UINT> out;
    const CObList& list = bar.GetCustomizeButton()->GetHiddenButtons();
    for (POSITION pos = list.GetHeadPosition(); pos;)
      out.push_back(static_cast<CKitToolbarButton*>(list.GetNext(pos))->m_nID);
    return out;
  }
  Frame* frame_ = nullptr;
};

TEST_F(WindowLayoutTest, ChevronHidesWhatDoesNotFit) {
  const int chevron = CMenuImages::Size().cx + 2 * 2;
  const struct {
    const char* name;
    int width;
    int customizeCmd;
    std::vector<UINT> hidden;
  } cases[] = {
      {"all fit", 200, 900, {}},
      {"the last two hidden", 1 + 3 * kButton + chevron, 900, {4, 5}},
      {"room for the chevron only while something is hidden", 1 + 5 * kButton, 0, {}},
      {"one pixel short: the last one goes", 1 + 5 * kButton - 1, 0, {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKitToolBar bar;
    Fill(bar, {1, 2, 3, 4, 5});
    bar.EnableCustomizeButton(TRUE, c.customizeCmd, "Customize...");
    Place(bar, c.width);
    EXPECT_EQ(Hidden(bar), c.hidden);
    for (int i = 0; i < 5; ++i) {
      const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), static_cast<UINT>(i + 1)) != c.hidden.end();
      EXPECT_EQ(bar.GetButton(i)->IsHidden() != FALSE, hidden) << i;
      if (!hidden) {
        EXPECT_EQ(bar.GetButton(i)->Rect(), CRect(1 + i * kButton, 0, 1 + (i + 1) * kButton, kRow)) << i;
      }
    }
    CKitToolbarButton* more = bar.GetCustomizeButton();
    EXPECT_EQ(more->IsHidden() != FALSE, c.customizeCmd == 0 && c.hidden.empty());
    // Where a hidden button stood the chevron (index 5) is hit, never the button.
    const bool fourthHidden = std::find(c.hidden.begin(), c.hidden.end(), 4u) != c.hidden.end();
    EXPECT_EQ(bar.HitTest(CPoint(1 + 3 * kButton + 2, 5)), fourthHidden ? 5 : 3);
    bar.DestroyWindow();
  }

  // In customize mode nothing is hidden.
  CKitToolBar::SetCustomizeMode(TRUE);
  CKitToolBar bar;
  Fill(bar, {1, 2, 3, 4, 5});
  bar.EnableCustomizeButton(TRUE, 900, "Customize...");
  Place(bar, 60);
  EXPECT_TRUE(Hidden(bar).empty());
  CKitToolBar::SetCustomizeMode(FALSE);
  bar.DestroyWindow();

  // A floating toolbar's chevron takes no room.
  CKitToolBar floating;
  Fill(floating, {1});
  floating.EnableCustomizeButton(TRUE, 900, "Customize...");
  floating.m_bFloating = TRUE;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  EXPECT_EQ(CSize(floating.GetCustomizeButton()->CalculateSize(&dc, CSize(23, 22), TRUE)), CSize(0, 0));
}

TEST_F(WindowLayoutTest, SeparatorsAndHitTests) {
  CKitToolBar bar;
  Fill(bar, {1, 0, 2, 0, 0, 3});
  Place(bar, 300);
  EXPECT_EQ(bar.HitTest(CPoint(5, 5)), 0);
  EXPECT_EQ(bar.HitTest(CPoint(1 + kButton + 2, 5)), -1) << "a separator is never hit";
  EXPECT_EQ(bar.HitTest(CPoint(1 + kButton + 8 + 2, 5)), 2);
  EXPECT_TRUE(bar.GetButton(4)->IsHidden()) << "a separator right after another is not shown";
  EXPECT_EQ(bar.GetButton(5)->Rect().left, 1 + 2 * kButton + 8 + 8);
  EXPECT_EQ(bar.HitTest(CPoint(299, 5)), -1);
  bar.DestroyWindow();

  CKitToolBar vert;
  Fill(vert, {1, 0, 2});
  Place(vert, 200, CBRS_ALIGN_LEFT);
  EXPECT_EQ(vert.GetButton(2)->Rect().top, 1 + kRow + 8);
  EXPECT_EQ(vert.HitTest(CPoint(5, 1 + kRow + 8 + 3)), 2);
  vert.DestroyWindow();
}

TEST_F(WindowLayoutTest, TextLabelsAndHeight) {
  CKitToolBar bar;
  Fill(bar, {100, 101});
  Place(bar, 300);
  bar.GetButton(0)->m_strText = "Open";
  bar.GetButton(1)->m_strText = "Save all";
  bar.EnableTextLabels(TRUE);
  EXPECT_TRUE(bar.GetButton(0)->m_bTextUnderImage);
  const int tallest = bar.CalcMaxButtonHeight();
  EXPECT_GT(tallest, kRow);
  EXPECT_EQ(bar.GetRowHeight(), tallest);
  bar.DestroyWindow();

  CKitToolBar vert;
  Fill(vert, {100});
  vert.GetButton(0)->m_strText = "Open";
  Place(vert, 200, CBRS_ALIGN_LEFT);
  vert.EnableTextLabels(TRUE);
  EXPECT_FALSE(vert.GetButton(0)->m_bTextUnderImage);
  EXPECT_EQ(vert.CalcMaxButtonHeight(), 0) << "a vertical bar has no text labels";
  vert.DestroyWindow();

  const struct {
    int height;
    int top, bottom;
  } heights[] = {{kRow - 5, 0, -5}, {kRow + 5, 3, 2}, {kRow, 0, 0}};
  for (const auto& h : heights) {
    CKitToolBar plain;
    plain.SetBarStyle(CBRS_ALIGN_TOP);  // no border styles
    plain.SetHeight(h.height);
    EXPECT_EQ(plain.m_cyTopBorder, h.top) << h.height;
    EXPECT_EQ(plain.m_cyBottomBorder, h.bottom) << h.height;
  }
}

TEST_F(WindowLayoutTest, PaintingOnePassPerStripRun) {
  ASSERT_TRUE(CKitToolBar::GetImages()->Load(201, nullptr, TRUE));
  ASSERT_TRUE(CKitToolBar::m_GlobalColdImages.Load(201, nullptr, TRUE));
  CKitToolBar bar;
  Fill(bar, {1, 2, 0, 3, 4});
  for (int i : {0, 1, 3, 4}) bar.GetButton(i)->m_iImage = i % 3;
  Place(bar, 300);
  CKitMemDC::m_bUseMemoryDC = FALSE;  // draw straight into the recorded DC

  const struct {
    const char* name;
    int hot;
    long passes;
  } cases[] = {{"nothing hot: the cold strip throughout", -1, 2},
               {"the first hot: normal, then cold", 0, 2},
               {"a hot one in the middle", 3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bar.m_iHotButton = c.hot;
    kit::MemDC dc(300, 30, RGB(0, 200, 0));
    const long before = CKitToolBarImages::GetPassesBegun();
    bar.DoPaint(&dc.cdc());
    EXPECT_EQ(CKitToolBarImages::GetPassesBegun() - before, c.passes);
  }

  // Only buttons inside the clip box are drawn.
  bar.m_iHotButton = -1;
  kit::MemDC dc(300, 30, RGB(0, 200, 0));
  const CRect second = bar.GetButton(1)->Rect();
  dc.cdc().IntersectClipRect(second);
  dc.recorder().clear();
  bar.DoPaint(&dc.cdc());
  for (const NvGdiCall& call : dc.recorder().calls()) {
    if (call.op != "BitBlt" && call.op != "TransparentBlt" && call.op != "AlphaBlend") continue;
    ASSERT_GE(call.args.size(), 2u);
    EXPECT_TRUE(second.PtInRect(CPoint(call.args[0], call.args[1]))) << call.str();
  }
  CKitMemDC::m_bUseMemoryDC = TRUE;

  // The image of a button shows up where the layout put it.
  kit::MemDC whole(300, 30, RGB(0, 200, 0));
  bar.DoPaint(&whole.cdc());
  const CRect first = bar.GetButton(0)->Rect();
  EXPECT_FALSE(whole.RectIs(first, whole.Pixel(first.left, first.top))) << "something was drawn in the button";
  bar.DestroyWindow();
}

// A toolbar with the transparent style shows its parent's background
// between its buttons; any other fills it with the bar's own.
TEST_F(WindowLayoutTest, ATransparentToolbarShowsItsParentsBackground) {
  for (const bool transparent : {true, false}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    CKitToolBar bar;
    Fill(bar, {1});
    if (transparent) {
      ASSERT_TRUE(bar.CreateEx(frame_, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT, WS_CHILD | WS_VISIBLE | CBRS_TOP,
                               CRect(1, 1, 1, 1), 201));
    } else {
      ASSERT_TRUE(bar.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 201));
    }
    bar.SetWindowPos(nullptr, 0, 0, 200, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    bar.PositionButtons();
    CRect client;
    bar.GetClientRect(client);
    kit::MemDC dc(client.Width(), client.Height(), RGB(255, 255, 255));
    bar.DoPaint(&dc.cdc());
    const CRect beside(client.right - 20, client.top + 2, client.right - 2, client.bottom - 2);
    EXPECT_EQ(dc.RectIs(beside, Frame::kBackground), transparent) << dc.FirstMismatch(beside, Frame::kBackground);
    bar.DestroyWindow();
  }
}

}  // namespace
