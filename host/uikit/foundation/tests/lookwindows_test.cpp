// The looks' hooks that read real windows on the headless display: a docked
// toolbar on its dock bar and its chevron, popup menus joined to the buttons
// they dropped from, and the menu shadow drawn over the screen image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kitdockkit.h"
#include "kitdocking.h"
#include "kitdrawmanager.h"
#include "kitfaketheme.h"
#include "kitglobals.h"
#include "kittesting.h"
#include "kittoolbars.h"
#include "kitvisualmanager2003.h"

namespace {

using Fake = kit::FakeThemeProvider;
using DM = CKitDrawManager;
using VM = CKitVisualManager;
constexpr COLORREF kPaper = RGB(1, 2, 3);  // no hook paints this colour

void Accents(Fake& theme) {
  theme.SetColor("BUTTON", 1, 0, 3823, RGB(200, 120, 40));
  theme.SetColor("BUTTON", 2, 0, 3823, RGB(60, 140, 220));
  theme.SetColor("WINDOW", 18, 0, 3821, RGB(250, 230, 180));
  theme.SetColor("BUTTON", 2, 0, 3822, RGB(20, 60, 130));
  theme.SetColor("BUTTON", 1, 5, 3823, RGB(120, 160, 210));
}

// The first pixel of `area` where `dc` differs from `ref`, counting only the
// pixels `ref` painted (those that are not paper); "" when none.
std::string FirstDifference(const kit::MemDC& dc, const kit::MemDC& ref, const CRect& area) {
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (ref.Pixel(x, y) != kPaper && dc.Pixel(x, y) != ref.Pixel(x, y))
        return std::to_string(x) + "," + std::to_string(y);
  return "";
}

int CountPainted(const kit::MemDC& dc) {
  int n = 0;
  for (int y = 0; y < dc.height(); ++y)
    for (int x = 0; x < dc.width(); ++x) n += dc.Pixel(x, y) != kPaper;
  return n;
}

// A window's pixel as the headless display keeps it.
COLORREF WindowPixel(CWnd& wnd, int x, int y) {
  CWindowDC dc(&wnd);
  return dc.GetPixel(x, y);
}

// ---------------------------------------------------------------- the gradient look on a dock bar

// The gradient look, global while the test runs, with a standard scheme of
// the fake visual style; a frame with a top and a left dock bar.
class DockedToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Accents(theme_);
    VM::DestroyInstance(FALSE);
    vm_ = new CKitVisualManager2003;
    ASSERT_EQ(VM::GetInstance(), vm_);
    ASSERT_TRUE(vm_->m_bStandardScheme);
    top_ = frame_.AddDockBar(CBRS_ALIGN_TOP);
    left_ = frame_.AddDockBar(CBRS_ALIGN_LEFT);
    ASSERT_TRUE(top_ && left_);
  }
  void TearDown() override { delete vm_; }

  // A toolbar of `buttons` buttons docked on a dock bar. No images are
  // loaded, so the buttons take the default size and draw nothing at rest.
  void Dock(CKitToolBar& bar, CKitDockBar* dock, int buttons, UINT customizeCmd = 0) {
    for (int i = 0; i < buttons; ++i) bar.AddButton(new CKitToolbarButton(100 + i, 0));
    if (customizeCmd) bar.EnableCustomizeButton(TRUE, customizeCmd, "Customize...");
    const DWORD side = dock == top_ ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT;
    ASSERT_TRUE(bar.Create(&frame_.wnd(), WS_CHILD | WS_VISIBLE | side, 200 + next_++));
    ASSERT_TRUE(dock->DockControlBar(&bar, DOCK_BY_NONE));
    ASSERT_EQ(bar.GetParent(), dock);
  }
  // Dock bars keep their bars until told: a bar that goes first leaves.
  static void Undock(CKitToolBar& bar) {
    if (auto* dock = DYNAMIC_DOWNCAST(CKitDockBar, bar.GetParent())) dock->RemoveControlBar(&bar);
    bar.DestroyWindow();
  }
  // The bar's window rectangle in its own window coordinates, and where its
  // client area lies in them.
  static CRect WindowRect(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(r);
    return CRect(0, 0, r.Width(), r.Height());
  }
  static CPoint ClientOrigin(CWnd& wnd) {
    CRect window;
    wnd.GetWindowRect(window);
    CPoint origin(0, 0);
    wnd.ClientToScreen(&origin);
    return origin - window.TopLeft();
  }

  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  Fake theme_;
  CKitVisualManager2003* vm_ = nullptr;
  kit::DockFrame frame_{CSize(500, 300)};
  CKitDockBar* top_ = nullptr;
  CKitDockBar* left_ = nullptr;
  UINT next_ = 0;
};

// Painted by its own window: the cut corners show the dock bar's gradient,
// the edge and corner pixels are the look's, and the client area continues
// one gradient that spans the bar's borders.
TEST_F(DockedToolbarTest, PaintedWindowShowsTheDockBarInItsCornersAndOneGradientAcrossItsBorders) {
  CKitToolBar bar;
  Dock(bar, top_, 3);
  bar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
  const CRect window = WindowRect(bar);
  ASSERT_GT(window.Width(), 20);

  // The dock bar's own background where the toolbar lies on it.
  CRect dockClient;
  top_->GetClientRect(dockClient);
  kit::MemDC dock(dockClient.Width(), dockClient.Height(), kPaper);
  vm_->OnFillBarBackground(&dock.cdc(), top_, dockClient, dockClient, FALSE);
  CRect placed;
  bar.GetWindowRect(placed);
  top_->ScreenToClient(placed);
  EXPECT_EQ(WindowPixel(bar, 0, 0), dock.Pixel(placed.left, placed.top)) << "top-left corner";
  EXPECT_EQ(WindowPixel(bar, window.right - 1, 0), dock.Pixel(placed.right - 1, placed.top)) << "top-right corner";
  EXPECT_EQ(WindowPixel(bar, 1, 0), vm_->m_clrCornerTop);
  EXPECT_EQ(WindowPixel(bar, window.right - 2, window.bottom - 2), vm_->m_clrCornerBottom);
  EXPECT_EQ(WindowPixel(bar, window.Width() / 2, window.bottom - 1), vm_->m_clrToolBarEdge);

  // The client area: its buttons draw nothing at rest and without images,
  // so all of it is the gradient over the client grown by the borders.
  CRect client;
  bar.GetClientRect(client);
  const CRect borders = bar.GetBorders();
  CRect grown = client;
  grown.InflateRect(borders.left, borders.top, borders.right, borders.bottom);
  kit::MemDC ref(client.Width(), client.Height(), kPaper);
  DM(ref.cdc()).FillGradient(grown, vm_->m_clrToolBarA, vm_->m_clrToolBarB, TRUE, 25, 0);
  const CPoint origin = ClientOrigin(bar);
  std::string where;
  for (int y = 0; y < client.Height() && where.empty(); ++y)
    for (int x = 0; x < client.Width(); ++x)
      if (WindowPixel(bar, origin.x + x, origin.y + y) != ref.Pixel(x, y)) {
        where = std::to_string(x) + "," + std::to_string(y);
        break;
      }
  EXPECT_EQ(where, "") << "first client pixel off the grown gradient";
  Undock(bar);
}

// The chevron of a docked toolbar is drawn with the bar's non-client area:
// from the button to the window's far edge, hot while its menu is dropped
// or the button pressed, with the menu glyph at the far end and the
// hidden-buttons glyph at the near end.
TEST_F(DockedToolbarTest, ChevronIsDrawnToTheWindowsEdgeWithTheBackground) {
  struct Case {
    const char* what;
    bool vertical;
    bool dropped;
    UINT style;
    int length;  // 0: as laid out; else the client length the bar is squeezed to
    BOOL hot;
  } cases[] = {
      {"at rest", false, false, 0, 0, FALSE},
      {"menu dropped down", false, true, 0, 0, TRUE},
      {"pressed", false, false, TBBS_PRESSED, 0, TRUE},
      {"with hidden buttons", false, false, 0, 60, FALSE},
      {"vertical, dropped", true, true, 0, 0, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitToolBar bar;
    Dock(bar, c.vertical ? left_ : top_, 5, 900);
    if (c.length) {
      CRect inside(0, 0, 0, 0);
      bar.CalcInsideRect(inside, TRUE);
      bar.SetWindowPos(nullptr, 0, 0, c.length - inside.Width(), WindowRect(bar).Height(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      bar.PositionButtons();
    }
    auto* chevron = bar.GetCustomizeButton();
    ASSERT_NE(chevron, nullptr);
    ASSERT_FALSE(chevron->Rect().IsRectEmpty());
    ASSERT_EQ(!chevron->GetInvisibleButtons().IsEmpty(), c.length != 0);
    CKitPopupMenu menu;  // no window: enough to count as dropped down
    if (c.dropped) chevron->m_pPopupMenu = &menu;
    chevron->m_nStyle |= c.style;

    const CRect window = WindowRect(bar);
    kit::MemDC dc(window.Width(), window.Height(), kPaper);
    vm_->OnFillBarBackground(&dc.cdc(), &bar, window, window, TRUE);

    // Where the chevron lies in window coordinates, and what reaches the
    // window's edge beyond it.
    CRect button = chevron->Rect();
    button.OffsetRect(ClientOrigin(bar));
    CRect expected = window;
    if (c.vertical) {
      expected.top = button.top;
      EXPECT_EQ(chevron->GetExtraSize(), CSize(window.right - button.right, 0));
    } else {
      expected.left = button.left;
      EXPECT_EQ(chevron->GetExtraSize(), CSize(0, window.bottom - button.bottom));
    }
    kit::MemDC ref(window.Width(), window.Height(), kPaper);
    vm_->OnDrawCustomizeButton(&ref.cdc(), expected, !c.vertical, c.hot, TRUE, c.length != 0);
    EXPECT_EQ(FirstDifference(dc, ref, window), "");
    chevron->m_pPopupMenu = nullptr;
    Undock(bar);
  }
}

// The chevron's own paint reaches the client's far edge and the extra size,
// and takes the glyphs from the button.
TEST_F(DockedToolbarTest, ChevronButtonFillsToTheClientEdgeAndDrawsTheGlyphsItself) {
  for (bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    CKitToolBar bar;
    Dock(bar, vertical ? left_ : top_, 3, 900);
    auto* chevron = bar.GetCustomizeButton();
    ASSERT_NE(chevron, nullptr);
    chevron->SetExtraSize(vertical ? 3 : 0, vertical ? 0 : 2);
    chevron->SetDefaultDraw(TRUE);
    CRect client;
    bar.GetClientRect(client);
    kit::MemDC dc(client.Width() + 6, client.Height() + 6, kPaper);
    vm_->OnFillButtonInterior(&dc.cdc(), chevron, chevron->Rect(), VM::ButtonHighlighted);
    EXPECT_FALSE(chevron->IsDefaultDraw()) << "the look drew the glyphs";

    CRect expected = chevron->Rect();
    if (vertical)
      expected.bottom = client.bottom;
    else
      expected.right = client.right;
    expected.right += vertical ? 3 : 0;
    expected.bottom += vertical ? 0 : 2;
    kit::MemDC ref(dc.width(), dc.height(), kPaper);
    vm_->OnDrawCustomizeButton(&ref.cdc(), expected, !vertical, TRUE, TRUE, FALSE);
    EXPECT_EQ(FirstDifference(dc, ref, CRect(0, 0, dc.width(), dc.height())), "");
    EXPECT_EQ(CountPainted(dc), CountPainted(ref)) << "nothing beyond the chevron";
    Undock(bar);
  }
}

}  // namespace
