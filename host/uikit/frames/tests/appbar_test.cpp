// The desktop application bar against the platform shell's bar service:
// docking to each edge with its own size, the allowed behaviours, caption
// drags, sizing borders, auto-hide on the manual clock, and its state in
// the registry.
#include <gtest/gtest.h>

#include <win/displaytest.h>
#include <win/shelltest.h>
#include <win/testing.h>
#include <win/usertest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kitappbarwnd.h"
#include "kitregistry.h"

// Lets a failed comparison print its rectangles as coordinates. GoogleTest finds it through the
// namespace of CRect, so it has to stay outside the unnamed namespace below.
inline void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

// Records where the window went while it slid; each move takes 50 ms of the
// manual clock, so a slide runs its course in a few steps.
class SlidingBar : public CKitAppBarWnd {
 public:
  std::vector<CRect> moves;
  // Switched on around a slide only, so that the moves of docking and creation do not get into the
  // list. The clock goes on whether or not this is set.
  BOOL record = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Every move asks first, even one that changes nothing: the slide's
    // busy loop sees the clock go on.
    if (message == WM_WINDOWPOSCHANGING) NvClockAdvance(50);
    if (record && message == WM_WINDOWPOSCHANGED) {
      // At WM_WINDOWPOSCHANGED the window already has its new place, so the rectangle read here is
      // the result of the move.
      CRect now;
      GetWindowRect(now);
      moves.push_back(now);
    }
    return CKitAppBarWnd::WindowProc(message, wParam, lParam);
  }
};

// Bars, system parameters, clock and registry are shared by the whole process, so the fixture
// resets them before and after each test. The bars made with NewBar belong to bars_.
class AppBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is stopped first, so no timer of a bar can run until a test lets time pass.
    NvClockSetManual(TRUE);
    nv::test::ResetAppBars();
    NvUserResetSystemParameters();
    app_.SetRegistryKey("KitAppBarTest");
    // Removes values that an interrupted earlier run may have left behind, since LoadState would
    // find them.
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\KitAppBarTest");
    screen_ = CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  }
  void TearDown() override {
    for (CKitAppBarWnd* bar : bars_) {
      // A test may have destroyed the window already, but the object still has to be deleted.
      // Windows go before their objects, so that no message reaches a deleted bar.
      if (bar->GetSafeHwnd() != nullptr) bar->DestroyWindow();
      delete bar;
    }
    nv::test::ResetAppBars();
    NvUserResetSystemParameters();
    nv::test::RunUntilIdle();
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\KitAppBarTest");
    // Last, so that the pending messages are still handled on the manual clock.
    NvClockSetManual(FALSE);
  }
  template <class T = CKitAppBarWnd>
  T* NewBar(DWORD flags = 0x37, CRect rect = CRect(200, 200, 400, 300)) {
    auto* bar = new T;
    // Stored before Create, so TearDown deletes the bar even if creation fails.
    bars_.push_back(bar);
    bar->SetFlags(flags);
    // Without animation a bar reaches its place within the call, and the tests can compare
    // rectangles at once.
    bar->m_bNoAnimation = TRUE;
    EXPECT_TRUE(bar->Create("Bar", rect, nullptr));
    bar->ShowWindow(SW_SHOWNOACTIVATE);
    return bar;
  }
  static CRect Window(CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(r);
    return r;
  }
  static CRect WorkArea() {
    CRect r;
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
    return r;
  }
  // A point of the caption on the screen.
  static CPoint Caption(CKitAppBarWnd* bar) {
    CRect caption;
    bar->GetCaptionRect(caption);
    const CRect window = Window(bar);
    // The caption rectangle is relative to the window, so the window's corner is added to get
    // screen coordinates.
    return CPoint(window.left + caption.left + 40, window.top + caption.CenterPoint().y);
  }
  void DragCaption(CKitAppBarWnd* bar, CPoint to) {
    const CPoint from = Caption(bar);
    nv::test::MouseMove(from.x, from.y);
    nv::test::MouseDown(from.x, from.y);
    // The press has to be handled before the mouse moves, so that the bar is already dragging when
    // the moves arrive. The halfway point then gives the drag more than one move.
    nv::test::RunUntilIdle();
    nv::test::MouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    nv::test::MouseMove(to.x, to.y);
    nv::test::RunUntilIdle();
    nv::test::MouseUp(to.x, to.y);
    nv::test::RunUntilIdle();
  }
  UINT Hit(CWnd* wnd, int x, int y) {
    // Goes through the window's message, unlike the direct HitTest calls further down, so it
    // checks what the system itself would be told.
    return static_cast<UINT>(wnd->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(x, y)));
  }

  CWinApp app_{"AppBarTest"};
  CRect screen_;
  std::vector<CKitAppBarWnd*> bars_;
};

TEST_F(AppBarTest, DocksAtTheTopByDefaultAcrossTheScreenBelowOtherBars) {
  CKitAppBarWnd* first = NewBar();
  ASSERT_TRUE(first->IsRegistered());
  // Passing the bar's own side docks it there; the window takes its strip with this call.
  ASSERT_TRUE(first->SetSide(first->GetSide()));
  EXPECT_EQ(first->GetSide(), ABE_TOP);
  EXPECT_EQ(Window(first), CRect(0, 0, screen_.right, 60));
  EXPECT_EQ(WorkArea().top, 60);
  // A second top bar gets the strip below the first.
  CKitAppBarWnd* second = NewBar();
  ASSERT_TRUE(second->SetSide(ABE_TOP));
  EXPECT_EQ(Window(second), CRect(0, 60, screen_.right, 120));
  EXPECT_EQ(WorkArea().top, 120);
  // Only the border that faces the screen sizes a docked bar.
  const CRect w = Window(first);
  EXPECT_EQ(Hit(first, w.CenterPoint().x, w.bottom - 1), static_cast<UINT>(HTBOTTOM));
  EXPECT_EQ(Hit(first, w.left + 1, w.CenterPoint().y), static_cast<UINT>(HTCLIENT));
  // The caption is reported as client area, so the system starts no move of its own and the mouse
  // messages reach the bar, which handles the drag itself.
  EXPECT_EQ(Hit(first, Caption(first).x, Caption(first).y), static_cast<UINT>(HTCLIENT));
  // Destroying a bar gives its strip back.
  second->DestroyWindow();
  nv::test::RunUntilIdle();
  EXPECT_EQ(WorkArea().top, 60);
}

TEST_F(AppBarTest, EachSideKeepsItsOwnSizeAndTheBorderResizesOnlyTheCurrentOne) {
  CKitAppBarWnd* bar = NewBar();
  ASSERT_TRUE(bar->SetSide(ABE_LEFT));
  EXPECT_EQ(Window(bar), CRect(0, 0, 80, screen_.bottom));
  // The system's sizing loop drags the right border out to 130.
  bar->SendMessage(WM_ENTERSIZEMOVE);
  bar->SetWindowPos(nullptr, 0, 0, 130, screen_.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  bar->SendMessage(WM_EXITSIZEMOVE);
  EXPECT_EQ(Window(bar), CRect(0, 0, 130, screen_.bottom));
  EXPECT_EQ(WorkArea().left, 130);
  EXPECT_EQ(bar->m_DimsDock[ABE_LEFT], 130);
  // The right side keeps its own default of 80, and the docking below uses that and not the 130 of
  // the left.
  EXPECT_EQ(bar->m_DimsDock[ABE_RIGHT], 80);
  ASSERT_TRUE(bar->SetSide(ABE_RIGHT));
  EXPECT_EQ(Window(bar), CRect(screen_.right - 80, 0, screen_.right, screen_.bottom));
  EXPECT_EQ(WorkArea(), CRect(0, 0, screen_.right - 80, screen_.bottom));
  ASSERT_TRUE(bar->SetSide(ABE_LEFT));
  EXPECT_EQ(Window(bar), CRect(0, 0, 130, screen_.bottom));
  EXPECT_EQ(bar->m_DimsDock[ABE_TOP], 60);
  EXPECT_EQ(bar->m_DimsDock[ABE_BOTTOM], 60);
}

TEST_F(AppBarTest, BehavioursTheFlagsDoNotAllowChangeNothing) {
  struct Case {
    DWORD flags;
    int side;
    // The expected result of SetSide. Side -2 is floating; 4 and -1 are no sides at all and are
    // refused even with 0x37.
    BOOL ok;
  } cases[] = {
      {0x01, ABE_LEFT, TRUE},   {0x01, ABE_TOP, FALSE}, {0x02, ABE_BOTTOM, TRUE}, {0x02, ABE_RIGHT, FALSE},
      {0x03, -2, FALSE},        {0x04, -2, TRUE},       {0x04, ABE_TOP, FALSE},   {0x37, 4, FALSE},
      {0x37, -1, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " side " + std::to_string(c.side));
    CKitAppBarWnd* bar = NewBar(c.flags);
    // The result is not checked, because some of the flags forbid the top. The side in force after
    // this call is what a refused change must leave in place.
    bar->SetSide(ABE_TOP);
    const int before = bar->GetSide();
    EXPECT_EQ(bar->SetSide(c.side), c.ok);
    EXPECT_EQ(bar->GetSide(), c.ok ? c.side : before);
    // Frees the edge, so the next case starts with an empty screen.
    bar->DestroyWindow();
  }
  CKitAppBarWnd* bar = NewBar(0x03);
  ASSERT_TRUE(bar->SetSide(ABE_TOP));
  EXPECT_FALSE(bar->Float(CRect(10, 10, 100, 100)));
  EXPECT_TRUE(bar->IsRegistered());
  EXPECT_FALSE(bar->SetAutoHide(TRUE));
  EXPECT_FALSE(bar->m_bAutoHide);
  bar->SetAlwaysOnTop(TRUE);
  EXPECT_FALSE(bar->m_bAlwaysOnTop);
  EXPECT_EQ(bar->GetExStyle() & WS_EX_TOPMOST, 0u);
  // 0x23 adds bit 0x20 to 0x03, and the same call that was ignored above now takes effect.
  bar->SetFlags(0x23);
  bar->SetAlwaysOnTop(TRUE);
  EXPECT_NE(bar->GetExStyle() & WS_EX_TOPMOST, 0u);
}

TEST_F(AppBarTest, CaptionDragsChooseTheEdgeOrFloating) {
  // The targets are computed from the screen size. A point 3 pixels from an edge is near it, while
  // thirds make one of two allowed edges clearly nearer: at w / 3 the left is half as far away as
  // the right.
  const int w = screen_.Width(), h = screen_.Height();
  struct Case {
    const char* name;
    DWORD flags;
    bool ctrl;
    CPoint to;
    int side;
  } cases[] = {
      {"middle floats", 0x37, false, CPoint(w / 2, h / 2), -2},
      {"near the left edge docks left", 0x37, false, CPoint(3, h / 2), ABE_LEFT},
      {"near the bottom docks at the bottom", 0x37, false, CPoint(w / 2, h - 3), ABE_BOTTOM},
      {"Ctrl floats near an edge", 0x37, true, CPoint(3, h / 2), -2},
      {"without floating the middle goes to the nearer edge", 0x03, false, CPoint(w / 2, h / 3), ABE_TOP},
      {"without floating Ctrl does not float", 0x03, true, CPoint(3, h / 2), ABE_LEFT},
      {"only top and bottom: the left edge gives the top", 0x02, false, CPoint(3, h / 3), ABE_TOP},
      {"only left and right: the top edge gives the left", 0x01, false, CPoint(w / 3, 3), ABE_LEFT},
      {"only left and right: the bottom edge gives the right", 0x01, false, CPoint(w - w / 3, h - 3), ABE_RIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nv::test::ResetAppBars();
    CKitAppBarWnd* bar = NewBar(c.flags);
    // Gives floating a size of its own, 200 by 120, that no docked bar has, so the size check
    // below proves that the floating rectangle was used.
    bar->m_rectFloat = CRect(300, 300, 500, 420);
    // A bar must start on an edge its flags allow, or this first docking would be refused.
    ASSERT_TRUE(bar->SetSide((c.flags & 0x02) != 0 ? ABE_TOP : ABE_LEFT));  // 0x02: top and bottom allowed
    // Ctrl is held from before the press until after the release, so the whole drag sees it.
    if (c.ctrl) nv::test::KeyDown(VK_CONTROL);
    nv::test::RunUntilIdle();
    DragCaption(bar, c.to);
    if (c.ctrl) nv::test::KeyUp(VK_CONTROL);
    nv::test::RunUntilIdle();
    EXPECT_FALSE(bar->m_bDragging);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(bar->GetSide(), c.side);
    const CRect window = Window(bar);
    if (c.side == -2) {
      EXPECT_FALSE(bar->IsRegistered());
      EXPECT_EQ(window, bar->m_rectFloat);
      EXPECT_EQ(window.Size(), CSize(200, 120));
      EXPECT_TRUE(window.PtInRect(c.to));
      // A floating bar reserves nothing, so the work area is the full screen again.
      EXPECT_EQ(WorkArea(), screen_);
    } else {
      EXPECT_TRUE(bar->IsRegistered());
      const CRect expected = c.side == ABE_LEFT     ? CRect(0, 0, 80, h)
                             : c.side == ABE_TOP    ? CRect(0, 0, w, 60)
                             : c.side == ABE_BOTTOM ? CRect(0, h - 60, w, h)
                                                    : CRect(w - 80, 0, w, h);
      EXPECT_EQ(window, expected);
      EXPECT_NE(WorkArea(), screen_);
    }
    bar->DestroyWindow();
  }
}

TEST_F(AppBarTest, AFloatingBarOffersEveryBorderAndCorner) {
  CKitAppBarWnd* bar = NewBar();
  ASSERT_TRUE(bar->Float(CRect(200, 200, 500, 400)));
  ASSERT_TRUE(bar->IsFloating());
  CRect b;
  bar->CalcBorders(b);
  const int fx = ::GetSystemMetrics(SM_CXFRAME), fy = ::GetSystemMetrics(SM_CYFRAME);
  EXPECT_EQ(b, CRect(fx, fy, fx, fy));
  // A corner reaches half a cursor width along the border. The cases at 200 + corner - 1 and 200 +
  // corner lie on both sides of that limit.
  const int corner = ::GetSystemMetrics(SM_CXCURSOR) / 2;
  struct Case {
    // Screen coordinates. The right and bottom edges of a rectangle are exclusive, so 499 and 399
    // are the last pixels inside the bar and x = 600 is outside.
    int x, y;
    UINT hit;
  } cases[] = {
      {200, 200, HTTOPLEFT},
      {200 + corner - 1, 200, HTTOPLEFT},
      {200 + corner, 200, HTTOP},
      {499, 200, HTTOPRIGHT},
      {499, 300, HTRIGHT},
      {499, 399, HTBOTTOMRIGHT},
      {350, 399, HTBOTTOM},
      {200, 399, HTBOTTOMLEFT},
      {200, 300, HTLEFT},
      {350, 200 + fy + 2, HTCAPTION},
      {350, 350, HTCLIENT},
      {600, 350, HTNOWHERE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(bar->HitTest(c.x, c.y, TRUE), c.hit);
  }
  // With FALSE as the last argument the same caption point counts as client area.
  EXPECT_EQ(bar->HitTest(350, 200 + fy + 2, FALSE), static_cast<UINT>(HTCLIENT));
  // The caption sits inside the borders, as high as the caption height.
  CRect client;
  bar->GetClientRect(client);
  // Of the 200 pixels of height, the top and bottom borders and the caption are taken away.
  EXPECT_EQ(client.Height(), 200 - 2 * fy - bar->GetCaptionHeight());
}

TEST_F(AppBarTest, AutoHideSlidesOutWhenTheCursorLeavesAndBackWhenItTouchesTheStrip) {
  auto* bar = NewBar<SlidingBar>();
  // NewBar turned animation off; this test needs the slide itself.
  bar->m_bNoAnimation = FALSE;
  ASSERT_TRUE(bar->SetSide(ABE_TOP));
  // The cursor must be off the bar beforehand, otherwise the bar would not hide.
  nv::test::MouseMove(400, 400);
  ASSERT_TRUE(bar->SetAutoHide(TRUE));
  EXPECT_TRUE(bar->IsAutoHideActive());
  EXPECT_EQ(bar->GetAutoHideBar(ABE_TOP), bar->GetSafeHwnd());
  // The auto-hide bar keeps only its thin strip; it stays shown until the
  // timer.
  EXPECT_EQ(WorkArea(), CRect(0, 2, screen_.right, screen_.bottom));
  EXPECT_EQ(Window(bar), CRect(0, 0, screen_.right, 60));
  EXPECT_FALSE(bar->IsHidden());

  bar->record = TRUE;
  // Long enough for the hide timer to fire and for the slide, which moves the clock on by 50 ms
  // per move.
  nv::test::RunFor(600);
  bar->record = FALSE;
  EXPECT_TRUE(bar->IsHidden());
  EXPECT_EQ(Window(bar), CRect(0, 0, screen_.right, 2));
  // It slid: the bottom edge went up in steps, never past the strip.
  ASSERT_GE(bar->moves.size(), 3u);
  // Starts at 1 to compare with the move before, and leaves out the last move, which makes the
  // window the 2 pixel strip and so no longer has the height of 60.
  for (size_t i = 1; i + 1 < bar->moves.size(); ++i) {
    EXPECT_EQ(bar->moves[i].Height(), 60);
    EXPECT_LT(bar->moves[i].bottom, bar->moves[i - 1].bottom);
    EXPECT_GE(bar->moves[i].bottom, 2);
  }

  // The mouse touches the strip: the bar comes back whole and hides again
  // once the mouse has gone.
  bar->moves.clear();
  bar->record = TRUE;
  nv::test::MouseMove(300, 1);
  nv::test::RunUntilIdle();
  bar->record = FALSE;
  EXPECT_FALSE(bar->IsHidden());
  EXPECT_EQ(Window(bar), CRect(0, 0, screen_.right, 60));
  ASSERT_GE(bar->moves.size(), 3u);
  // The bar first gets its full height with just the strip visible: a bottom of 2 less 60 gives a
  // top of -58. From there it slides down.
  EXPECT_EQ(bar->moves.front(), CRect(0, -58, screen_.right, 2));
  nv::test::RunFor(600);
  EXPECT_FALSE(bar->IsHidden());  // the cursor is still on it
  nv::test::MouseMove(400, 400);
  nv::test::RunFor(600);
  EXPECT_TRUE(bar->IsHidden());

  // Auto-hide off: the strip is reserved again.
  ASSERT_TRUE(bar->SetAutoHide(FALSE));
  EXPECT_FALSE(bar->IsAutoHideActive());
  EXPECT_EQ(Window(bar), CRect(0, 0, screen_.right, 60));
  EXPECT_EQ(WorkArea().top, 60);
}

TEST_F(AppBarTest, ASecondAutoHideBarOnAnEdgeDocksNormally) {
  CKitAppBarWnd* first = NewBar();
  first->m_bAutoHide = TRUE;
  ASSERT_TRUE(first->SetSide(ABE_BOTTOM));
  ASSERT_TRUE(first->IsAutoHideActive());
  CKitAppBarWnd* second = NewBar();
  // Set directly, before docking, so that SetSide itself has to ask for the auto-hide place on the
  // edge. An edge has one such place, and the first bar holds it.
  second->m_bAutoHide = TRUE;
  ASSERT_TRUE(second->SetSide(ABE_BOTTOM));
  EXPECT_FALSE(second->IsAutoHideActive());
  // It reserves its whole strip, above the first bar's thin one.
  EXPECT_EQ(Window(second), CRect(0, screen_.bottom - 62, screen_.right, screen_.bottom - 2));
  EXPECT_EQ(WorkArea().bottom, screen_.bottom - 62);
  EXPECT_EQ(first->GetAutoHideBar(ABE_BOTTOM), first->GetSafeHwnd());
}

TEST_F(AppBarTest, StateRoundTripsAndAFloatingSideComesBackFloating) {
  CKitAppBarWnd* bar = NewBar();
  // Values that differ from the defaults 80 and 60, so finding them in the second bar proves that
  // they came from the registry.
  bar->m_DimsDock[ABE_LEFT] = 111;
  bar->m_DimsDock[ABE_BOTTOM] = 44;
  bar->m_bAlwaysOnTop = TRUE;
  ASSERT_TRUE(bar->Float(CRect(50, 60, 250, 160)));
  ASSERT_TRUE(bar->SaveState(nullptr, 3));

  CKitAppBarWnd* again = NewBar();
  ASSERT_TRUE(again->LoadState(nullptr, 3));
  EXPECT_EQ(again->GetSide(), -2);
  EXPECT_FALSE(again->IsRegistered());
  EXPECT_EQ(Window(again), CRect(50, 60, 250, 160));
  EXPECT_EQ(again->m_DimsDock[ABE_LEFT], 111);
  EXPECT_EQ(again->m_DimsDock[ABE_BOTTOM], 44);
  EXPECT_TRUE(again->m_bAlwaysOnTop);
  EXPECT_FALSE(again->m_bAutoHide);
  // Nothing was saved under index 4, so loading has to report failure.
  EXPECT_FALSE(again->LoadState(nullptr, 4));

  // A docked side comes back docked with its stored size.
  ASSERT_TRUE(bar->SetSide(ABE_LEFT));
  ASSERT_TRUE(bar->SaveState(nullptr, 5));
  // The first bar must give up the left edge, or the loaded one would be placed next to it and not
  // at x = 0.
  bar->DestroyWindow();
  CKitAppBarWnd* docked = NewBar();
  ASSERT_TRUE(docked->LoadState(nullptr, 5));
  EXPECT_EQ(docked->GetSide(), ABE_LEFT);
  EXPECT_EQ(Window(docked), CRect(0, 0, 111, screen_.bottom));
}

TEST_F(AppBarTest, DamagedStoredValuesLeaveTheirFieldsAsTheyWere) {
  CKitAppBarWnd* bar = NewBar();
  ASSERT_TRUE(bar->SaveState(nullptr, 1));
  const CString key = MakeRegistryPath("KitAppBars", nullptr) + "KitAppBar-1";
  HKEY hkey = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &hkey), ERROR_SUCCESS);
  struct Value {
    // The name is the registry value to overwrite, with a number outside the permitted range: 7 is
    // no side, and 0xFFFFFF00 is -256 when read as a signed size. DimsDock1 belongs to ABE_TOP,
    // which is 1.
    const char* name;
    DWORD data;
  } values[] = {{"Side", 7}, {"DimsDock1", 0xFFFFFF00u}};
  for (const Value& v : values)
    RegSetValueEx(hkey, v.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v.data), sizeof v.data);
  // Eight bytes are half of a rectangle, so the stored value has the wrong length.
  const BYTE shortRect[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  RegSetValueEx(hkey, "RectFloat", 0, REG_BINARY, shortRect, sizeof shortRect);
  RegCloseKey(hkey);

  CKitAppBarWnd* loaded = NewBar();
  // A recognisable value set before loading, to show that the short data neither replaces nor
  // partly overwrites it.
  loaded->m_rectFloat = CRect(1, 2, 3, 4);
  // Loading still succeeds: a damaged value is passed over by itself and does not make the whole
  // state fail.
  ASSERT_TRUE(loaded->LoadState(nullptr, 1));
  EXPECT_EQ(loaded->GetSide(), ABE_TOP);
  EXPECT_EQ(loaded->m_DimsDock[ABE_TOP], 60);
  EXPECT_EQ(loaded->m_rectFloat, CRect(1, 2, 3, 4));
  EXPECT_EQ(Window(loaded), CRect(0, 0, screen_.right, 60));
}

}  // namespace
