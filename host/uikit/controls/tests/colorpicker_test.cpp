// The colour picker: cells, their snapping and hit tests against positions
// and colours worked out here from the layout rules; the plane and the bar
// as pixels; keys, drags and double clicks with the notifications they send;
// palette and true-colour drawing.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <cmath>
#include <utility>
#include <vector>

#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitpowercolorpicker.h"
#include "kittesting.h"

namespace {

using DM = CKitDrawManager;

// Stands in for the dialog: it stores the control id and notification code of each WM_COMMAND.
// Count looks at the code alone, so notifications from several pickers in one test are added
// together.
class RecordingParent : public CWnd {
 public:
  std::vector<std::pair<int, int>> heard;
  int Count(int code) const {
    int n = 0;
    for (const auto& h : heard) n += h.second == code;
    return n;
  }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    heard.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
};

class ColorPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time is under the test's control until TearDown, so whether two presses make a double click
    // depends on RunFor and not on the speed of the machine.
    NvClockSetManual(TRUE);
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_BTNFACE)), "parent",
                                 WS_POPUP | WS_VISIBLE, CRect(50, 50, 450, 350), nullptr, 0));
  }
  void TearDown() override {
    parent_.DestroyWindow();
    NvClockSetManual(FALSE);
  }
  // The type is set before Create, so the window has it from its first sizing and painting on.
  // Tests with more than one picker pass different ids.
  void Make(CKitColorPickerCtrl& picker, int type, const CRect& rect, UINT id = 10) {
    picker.SetType(type);
    ASSERT_TRUE(picker.Create("", WS_CHILD | WS_VISIBLE, rect, &parent_, id));
    nv::test::RunUntilIdle();
  }
  CPoint Screen(CWnd& w, CPoint p) {
    w.ClientToScreen(&p);
    return p;
  }
  // The press and release are given in client coordinates and turned into screen ones, which the
  // mouse helpers take.
  void Press(CWnd& w, CPoint p) {
    const CPoint s = Screen(w, p);
    nv::test::MouseDown(s.x, s.y);
    nv::test::MouseUp(s.x, s.y);
    nv::test::RunUntilIdle();
    nv::test::RunFor(1000, 100);  // no double click with the next press
  }
  COLORREF Px(CWnd& w, int x, int y) { return nv::test::WindowPixel(w.GetSafeHwnd(), x, y); }

  // Declared before parent_, so the scheme is set before the parent object is built and outlives
  // it.
  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  RecordingParent parent_;
};

TEST_F(ColorPickerTest, HoneycombCellsFromTheLayoutRules) {
  CKitColorPickerCtrl hex;
  Make(hex, CKitColorPickerCtrl::HEX, CRect(10, 10, 225, 170));
  const auto& cells = hex.GetCells();
  // One centre cell plus rings of 6, 12, 18, 24, 30 and 36 cells: 1 + 6 * 21 = 127.
  ASSERT_EQ(cells.GetSize(), 127);

  // The square of 160 x 160 inside the 215 x 160 client area.
  const int s = 160 / 13 + 1;
  // Six rings on both sides of the centre make 13 cells across, so s is 160 / 13 + 1 = 13. The
  // square is centred in the width: (215 - 160) / 2 = 27.
  const int cx = 27 + 80, cy = 80;
  std::vector<CPoint> where{CPoint(cx, cy)};
  // Steps along the six sides of a ring, starting from its rightmost cell. Y grows downwards, so
  // the first side runs down and to the left; 0.8660254 is half the square root of 3.
  const double kDx[6] = {-0.5, -1.0, -0.5, 0.5, 1.0, 0.5};
  const double kDy[6] = {0.8660254, 0.0, -0.8660254, -0.8660254, 0.0, 0.8660254};
  for (int ring = 1; ring <= 6; ++ring) {
    int x = cx + s * ring, y = cy;
    for (int dir = 0; dir < 6; ++dir)
      for (int k = 0; k < ring; ++k) {
        where.emplace_back(x, y);
        // Each step is cut to whole pixels before it is added: with s = 13 a slanted step is 6
        // across (from 6.5) and 11 down (from 11.26). Multiplying first and cutting once would
        // drift away from the control's positions.
        x += static_cast<int>(s * kDx[dir]);
        y += static_cast<int>(s * kDy[dir]);
      }
  }
  for (int i = 0; i < 127; ++i) {
    EXPECT_EQ(CPoint(cells[i]->m_x, cells[i]->m_y), where[i]) << i;
    EXPECT_EQ(cells[i]->m_nSize, s);
  }
  EXPECT_EQ(cells[0]->m_color, RGB(255, 255, 255));
  // The first cell of the innermost ring lies at angle 0 with lightness 6/7 + 0.1;
  // the last cell of the outermost ring has lightness 1/7 + 0.1.
  auto snapped = [](COLORREF c) { return CCellObj::Snap(c, 16); };
  EXPECT_EQ(cells[1]->m_color, snapped(DM::HLSToRGBDegrees(0, 6.0 / 7 + 0.1, 1)));
  const CPoint last = where[126];
  // Cell 126 lies 72 right of and 11 above the centre. Its angle of about -8.7 degrees is cut
  // towards zero to -8, and it is passed on negative, as it stands.
  const int angle = static_cast<int>(std::atan2(last.y - cy, last.x - cx) * 180 / 3.14159265358979);
  EXPECT_EQ(cells[126]->m_color, snapped(DM::HLSToRGBDegrees(angle, 1.0 / 7 + 0.1, 1)));
}

TEST_F(ColorPickerTest, GreyRowAndSnapping) {
  // A channel moves to 0, 128, 192 or 255 only when it is closer than the tolerance. With 7, 122
  // is 6 away from 128 and snaps, while 121 and 135 are exactly 7 away and stay. A tolerance of 0
  // changes nothing.
  struct Snap {
    int in, tolerance, out;
  } snaps[] = {{195, 7, 192}, {135, 7, 135}, {121, 7, 121}, {122, 7, 128}, {5, 7, 0}, {250, 7, 255},
               {248, 7, 248}, {100, 0, 100}, {190, 16, 192}, {140, 16, 128}};
  for (const Snap& c : snaps)
    EXPECT_EQ(CCellObj::Snap(RGB(c.in, c.in, c.in), c.tolerance), RGB(c.out, c.out, c.out)) << c.in << "/" << c.tolerance;

  CKitColorPickerCtrl grey;
  Make(grey, CKitColorPickerCtrl::HEX_GREYSCALE, CRect(10, 200, 225, 239));
  const auto& cells = grey.GetCells();
  // White, fifteen greys and black, in that order.
  ASSERT_EQ(cells.GetSize(), 17);
  EXPECT_EQ(cells[0]->m_color, RGB(255, 255, 255));
  EXPECT_EQ(cells[16]->m_color, RGB(0, 0, 0));
  // The greys fall by 15 from 240 to 30. The fourth would be 195, but it snaps to 192; 135 and 120
  // are too far from 128 to move.
  const int levels[15] = {240, 225, 210, 192, 180, 165, 150, 135, 120, 105, 90, 75, 60, 45, 30};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(cells[1 + i]->m_color, RGB(levels[i], levels[i], levels[i])) << i;
  // 215 x 39: s = min(39 / 2 - 2, 215 / 13) = 16, even; two zigzag lines.
  const int s = 16, yc = 19, hh = static_cast<int>(s * 0.57735026 * 1.5);
  // hh is 13, cut from 13.86, which puts the two lines at 13 and 26 around the middle of 19.
  const int y1 = yc - hh / 2, y2 = y1 + hh;
  // The row takes 32 + 16 + 120 + 8 + 32 = 208 pixels, which leaves x0 = (215 - 208) / 2 = 3.
  // White is then centred at 19, the greys start at 51 and go on by 8, and black is at 194.
  const int measured = 0 + 2 * s + s + 15 * (s / 2) + s / 2 + 2 * s;
  const int x0 = (215 - measured) / 2;
  EXPECT_EQ(CPoint(cells[0]->m_x, cells[0]->m_y), CPoint(x0 + s, yc));
  EXPECT_EQ(cells[0]->m_nSize, 2 * s);
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(CPoint(cells[1 + i]->m_x, cells[1 + i]->m_y), CPoint(x0 + 3 * s + i * (s / 2), i % 2 ? y2 : y1)) << i;
  EXPECT_EQ(CPoint(cells[16]->m_x, cells[16]->m_y), CPoint(x0 + 3 * s + 15 * (s / 2) + s + s / 2 - 1, yc));
}

TEST_F(ColorPickerTest, PickingCellsAndTheSelectionFrame) {
  CKitColorPickerCtrl hex;
  Make(hex, CKitColorPickerCtrl::HEX, CRect(10, 10, 225, 170));
  const CCellObj* cell = hex.GetCells()[20];
  Press(hex, CPoint(cell->m_x, cell->m_y));
  EXPECT_EQ(hex.GetColor(), cell->m_color);
  // The total so far is kept so that the press outside the cells can be shown to add nothing.
  const int clicks = parent_.Count(BN_CLICKED);
  EXPECT_GT(clicks, 0);
  double h, l, s;
  DM::RGBToHLS(cell->m_color, &h, &s, &l);
  EXPECT_DOUBLE_EQ(hex.GetHue(), h);
  // Outside every cell: no change and no notification.
  Press(hex, CPoint(1, 1));
  EXPECT_EQ(hex.GetColor(), cell->m_color);
  EXPECT_EQ(parent_.Count(BN_CLICKED), clicks);

  // The chosen cell carries a black inner frame along its left edge.
  const int inner = (cell->m_nSize - 1) / 2;
  // Setting a colour that no cell has takes the selection away. UpdateWindow paints at once, so
  // the pixel read next is up to date.
  hex.SetColor(RGB(1, 2, 3));
  hex.UpdateWindow();
  EXPECT_EQ(Px(hex, cell->m_x - inner, cell->m_y), cell->m_color) << "no cell has that colour: no frame";
  hex.SetColor(cell->m_color);
  hex.UpdateWindow();
  EXPECT_EQ(Px(hex, cell->m_x - inner, cell->m_y), RGB(0, 0, 0));
  EXPECT_EQ(Px(hex, cell->m_x, cell->m_y), cell->m_color);

  // A double click on a cell asks to close; on the preview it does not.
  nv::test::DoubleClick(Screen(hex, CPoint(cell->m_x, cell->m_y)).x, Screen(hex, CPoint(cell->m_x, cell->m_y)).y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(parent_.Count(BN_DOUBLECLICKED), 1);
  CKitColorPickerCtrl preview;
  Make(preview, CKitColorPickerCtrl::CURRENT, CRect(250, 10, 300, 60), 11);
  // Keeps the double click on the honeycomb apart from the one on the preview.
  nv::test::RunFor(1000, 100);
  nv::test::DoubleClick(Screen(preview, CPoint(20, 20)).x, Screen(preview, CPoint(20, 20)).y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(parent_.Count(BN_DOUBLECLICKED), 1);
}

TEST_F(ColorPickerTest, PreviewPlaneAndBarAsPixels) {
  CKitColorPickerCtrl preview, plane, bar;
  Make(preview, CKitColorPickerCtrl::CURRENT, CRect(250, 10, 300, 60), 11);
  // The current colour fills the lower part and the new colour the upper, so rows 40 and 10 of the
  // 50 pixel square tell them apart.
  preview.SetCurrentColor(RGB(0, 0, 200));
  preview.SetColor(RGB(200, 0, 0));
  preview.UpdateWindow();
  EXPECT_EQ(Px(preview, 25, 10), RGB(200, 0, 0));
  EXPECT_EQ(Px(preview, 25, 40), RGB(0, 0, 200));
  EXPECT_EQ(Px(preview, 0, 0), globalData.clrBtnDkShadow);

  Make(plane, CKitColorPickerCtrl::PICKER, CRect(10, 10, 130, 90), 12);
  plane.SetHLS(0.9, 0.5, 0.1);  // the cursor well away from the points read
  const int w = 120, h = 80;
  // Hue runs from left to right and saturation from bottom to top, at luminance 0.5. Point (10,
  // 10) has hue 10 / 120 and saturation (80 - 1 - 10) / 80 = 0.8625.
  for (CPoint p : {CPoint(10, 10), CPoint(60, 40), CPoint(30, 70)})
    EXPECT_EQ(Px(plane, p.x, p.y), DM::HLSToRGB(static_cast<double>(p.x) / w, 0.5, static_cast<double>(h - 1 - p.y) / h))
        << p.x << "," << p.y;
  EXPECT_EQ(Px(plane, 0, 0), globalData.clrBtnDkShadow);
  EXPECT_EQ(Px(plane, w - 1, h - 1), globalData.clrBtnHilite);

  Make(bar, CKitColorPickerCtrl::LUMINANCE, CRect(140, 10, 160, 90), 13);
  bar.SetLuminanceBarWidth(14);
  bar.SetHLS(0.3, 0.5, 0.8);
  EXPECT_EQ(bar.m_nLumBarWidth, 14);
  // Column 3 lies within the 14 pixel bar, and the rows stay between its ends at 5 and 75.
  for (int y : {5, 20, 60, 75})
    EXPECT_EQ(Px(bar, 3, y), DM::HLSToRGB(0.3, bar.LuminanceFromPoint(y), 0.8)) << y;
  EXPECT_DOUBLE_EQ(bar.LuminanceFromPoint(5), 1.0);
  EXPECT_DOUBLE_EQ(bar.LuminanceFromPoint(0), 1.0) << "clamped";
  EXPECT_DOUBLE_EQ(bar.LuminanceFromPoint(75), 0.0);
  // The bar leaves 5 pixels free at both ends of its 80, so 70 rows span the range and the middle
  // is at 5 + 35 = 40.
  EXPECT_EQ(bar.PointFromLuminance(0.5), 5 + 35);
  // The control is 20 wide, so a request for 100 is cut to 20 * 3 / 4 = 15.
  bar.SetLuminanceBarWidth(100);
  EXPECT_EQ(bar.m_nLumBarWidth, 15) << "at most three quarters of the width";
}

TEST_F(ColorPickerTest, KeysStepAndClamp) {
  CKitColorPickerCtrl bar, plane;
  Make(bar, CKitColorPickerCtrl::LUMINANCE, CRect(140, 10, 160, 90), 13);
  Make(plane, CKitColorPickerCtrl::PICKER, CRect(10, 10, 130, 90), 12);
  // Values are in the order hue, luminance, saturation, before and after the key. A step is 0.05,
  // and the parent is told only if something changed: 0.02 down to 0.0 counts once, while up from
  // 1.0 counts nothing. The bar ignores Left.
  struct Case {
    CKitColorPickerCtrl* picker;
    double hue, lum, sat;
    UINT key;
    double hue2, lum2, sat2;
    int notifications;
  } cases[] = {
      {&bar, 0.2, 0.5, 0.5, VK_UP, 0.2, 0.55, 0.5, 1},
      {&bar, 0.2, 1.0, 0.5, VK_UP, 0.2, 1.0, 0.5, 0},
      {&bar, 0.2, 0.02, 0.5, VK_DOWN, 0.2, 0.0, 0.5, 1},
      {&bar, 0.2, 0.5, 0.5, VK_LEFT, 0.2, 0.5, 0.5, 0},
      {&plane, 0.5, 0.5, 0.5, VK_RIGHT, 0.55, 0.5, 0.5, 1},
      {&plane, 0.0, 0.5, 0.5, VK_LEFT, 0.0, 0.5, 0.5, 0},
      {&plane, 0.5, 0.5, 0.98, VK_UP, 0.5, 0.5, 1.0, 1},
      {&plane, 0.5, 0.5, 0.5, VK_DOWN, 0.5, 0.5, 0.45, 1},
  };
  for (const Case& c : cases) {
    c.picker->SetHLS(c.hue, c.lum, c.sat);
    // Keys go to the window with the focus. The record is cleared only after the focus change has
    // been handled, so the count covers the key alone.
    c.picker->SetFocus();
    nv::test::RunUntilIdle();
    parent_.heard.clear();
    nv::test::Key(c.key);
    nv::test::RunUntilIdle();
    EXPECT_NEAR(c.picker->GetHue(), c.hue2, 1e-9) << c.key;
    EXPECT_NEAR(c.picker->GetLuminance(), c.lum2, 1e-9) << c.key;
    EXPECT_NEAR(c.picker->GetSaturation(), c.sat2, 1e-9) << c.key;
    EXPECT_EQ(parent_.Count(BN_CLICKED), c.notifications) << c.key;
    EXPECT_EQ(c.picker->GetColor(), DM::HLSToRGB(c.hue2, c.lum2, c.sat2));
  }
}

TEST_F(ColorPickerTest, DraggingOnThePlaneWithCtrlKeepsTheHue) {
  CKitColorPickerCtrl plane;
  Make(plane, CKitColorPickerCtrl::PICKER, CRect(10, 10, 130, 90), 12);
  const CPoint a = Screen(plane, CPoint(30, 20)), b = Screen(plane, CPoint(90, 60));
  nv::test::MouseDown(a.x, a.y);
  nv::test::RunUntilIdle();
  // The press alone sets the values, before any move: 30 / 120 = 0.25 for hue and 1 - 20 / 80 =
  // 0.75 for saturation.
  EXPECT_DOUBLE_EQ(plane.GetHue(), 30.0 / 120);
  EXPECT_DOUBLE_EQ(plane.GetSaturation(), 1 - 20.0 / 80);
  nv::test::KeyDown(VK_CONTROL);
  nv::test::MouseMove(b.x, b.y);
  nv::test::RunUntilIdle();
  // At x = 90 the hue would be 0.75, but with Ctrl down it stays at 0.25 and only the saturation
  // follows, to 0.25.
  EXPECT_DOUBLE_EQ(plane.GetHue(), 30.0 / 120);
  EXPECT_DOUBLE_EQ(plane.GetSaturation(), 1 - 60.0 / 80);
  nv::test::KeyUp(VK_CONTROL);
  // Outside the control the point is held at its edge.
  nv::test::MouseMove(b.x + 500, b.y);
  nv::test::RunUntilIdle();
  // The plane is 120 wide, so its last column is 119 and the hue stops just short of 1.
  EXPECT_DOUBLE_EQ(plane.GetHue(), 119.0 / 120);
  nv::test::MouseUp(b.x + 500, b.y);
  nv::test::RunUntilIdle();
  // The capture lets the drag go on outside the control, and it has to be given up on release.
  EXPECT_NE(CWnd::GetCapture(), &plane);
  // Moves after the release change nothing.
  const int clicks = parent_.Count(BN_CLICKED);
  nv::test::MouseMove(a.x, a.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(parent_.Count(BN_CLICKED), clicks);
  EXPECT_DOUBLE_EQ(plane.GetHue(), 119.0 / 120);
}

TEST_F(ColorPickerTest, PaletteAndTrueColour) {
  // Replaces the fixture's scheme for the rest of this test; it is undone before the fixture's
  // own.
  kit::SchemeScope eight{kit::Scheme::EightBit};
  // Without a palette the cells draw their own colours.
  CKitColorPickerCtrl hex;
  Make(hex, CKitColorPickerCtrl::HEX, CRect(10, 10, 225, 170));
  for (INT_PTR i = 0; i < hex.GetCells().GetSize(); ++i)
    EXPECT_EQ(hex.GetCells()[i]->m_colorDraw, hex.GetCells()[i]->m_color);
  const CCellObj* first = hex.GetCells()[1];
  EXPECT_EQ(Px(hex, first->m_x, first->m_y), first->m_color);

  // With a palette on a palette display each cell draws the nearest entry.
  struct {
    // LOGPALETTE ends in an array of one entry, so the second entry is placed directly behind it
    // to make the two that the header announces: black, then white.
    LOGPALETTE head;
    PALETTEENTRY more[1];
  } pal{{0x300, 2, {{0, 0, 0, 0}}}, {{255, 255, 255, 0}}};
  // Declared before the grey picker that uses it, so the palette is destroyed after that picker.
  CPalette palette;
  ASSERT_TRUE(palette.CreatePalette(&pal.head));
  CKitColorPickerCtrl grey;
  // Set before the window is created, so the palette is already there when the cells are built.
  grey.SetPalette(&palette);
  Make(grey, CKitColorPickerCtrl::HEX_GREYSCALE, CRect(10, 200, 225, 239), 14);
  const auto& cells = grey.GetCells();
  EXPECT_EQ(cells[1]->m_colorDraw, RGB(255, 255, 255)) << "240 is nearest to white";
  EXPECT_EQ(cells[14]->m_colorDraw, RGB(0, 0, 0)) << "45 is nearest to black";
  // Only the drawing colour is matched to the palette; the cell keeps its true colour, which is
  // the one a pick returns.
  EXPECT_EQ(cells[14]->m_color, RGB(45, 45, 45));
}

}  // namespace
