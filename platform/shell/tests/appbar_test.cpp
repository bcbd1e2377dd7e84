// Application bars: reserved strips, the work area, auto-hide bars and the
// notifications the desktop sends to the bars.
#include "shell_test_support.h"

#include <win/usertest.h>

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

// RECT is a global type: its comparison and printing must be found from gtest.
inline bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b); }
inline std::ostream& operator<<(std::ostream& o, const RECT& r) {
  return o << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

constexpr UINT kBarMessage = WM_USER + 77;

RECT WorkArea() {
  RECT r{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

class AppBar : public ::testing::Test {
 protected:
  void SetUp() override {
    nv::test::ResetAppBars();
    NvUserResetSystemParameters();
    Log().clear();
  }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    nv::test::ResetAppBars();
    NvUserResetSystemParameters();
  }
  HWND NewBar() {
    HWND w = RecordingWindow();
    windows_.push_back(w);
    APPBARDATA d = Data(w);
    EXPECT_TRUE(SHAppBarMessage(ABM_NEW, &d));
    return w;
  }
  APPBARDATA Data(HWND w, UINT edge = ABE_TOP, RECT rc = {}) {
    APPBARDATA d{};
    d.cbSize = sizeof d;
    d.hWnd = w;
    d.uCallbackMessage = kBarMessage;
    d.uEdge = edge;
    d.rc = rc;
    return d;
  }
  // Docks as a bar does: the full length of the edge, trimmed by the
  // desktop, the thickness put back from the edge, then reserved.
  RECT Dock(HWND w, UINT edge, int thickness) {
    RECT rc{0, 0, 1280, 1024};
    APPBARDATA d = Data(w, edge, rc);
    EXPECT_TRUE(SHAppBarMessage(ABM_QUERYPOS, &d));
    switch (edge) {
      case ABE_LEFT: d.rc.right = d.rc.left + thickness; break;
      case ABE_TOP: d.rc.bottom = d.rc.top + thickness; break;
      case ABE_RIGHT: d.rc.left = d.rc.right - thickness; break;
      case ABE_BOTTOM: d.rc.top = d.rc.bottom - thickness; break;
    }
    EXPECT_TRUE(SHAppBarMessage(ABM_SETPOS, &d));
    return d.rc;
  }
  // The notification codes a bar got.
  std::vector<WPARAM> Notes(HWND w) {
    std::vector<WPARAM> out;
    for (const Got& g : Received(w, kBarMessage)) out.push_back(g.wp);
    return out;
  }
  std::vector<HWND> windows_;
};

TEST_F(AppBar, BarsStackAlongTheEdgesAndTheWorkAreaShrinks) {
  ASSERT_EQ(WorkArea(), (RECT{0, 0, 1280, 1024}));
  HWND a = NewBar();
  EXPECT_EQ(Dock(a, ABE_TOP, 60), (RECT{0, 0, 1280, 60}));
  EXPECT_EQ(WorkArea(), (RECT{0, 60, 1280, 1024}));
  // The second top bar goes below the first; the left one starts below both.
  HWND b = NewBar();
  EXPECT_EQ(Dock(b, ABE_TOP, 60), (RECT{0, 60, 1280, 120}));
  HWND c = NewBar();
  EXPECT_EQ(Dock(c, ABE_LEFT, 80), (RECT{0, 120, 80, 1024}));
  EXPECT_EQ(WorkArea(), (RECT{80, 120, 1280, 1024}));

  // Each change moved the bars already there, and only them.
  EXPECT_EQ(Notes(a), (std::vector<WPARAM>{ABN_POSCHANGED, ABN_POSCHANGED}));
  EXPECT_EQ(Notes(b), (std::vector<WPARAM>{ABN_POSCHANGED}));
  EXPECT_TRUE(Notes(c).empty());

  // Asking again for the same place changes nothing and moves nobody, so
  // bars that answer ABN_POSCHANGED by docking again settle.
  Log().clear();
  Dock(a, ABE_TOP, 60);
  Dock(c, ABE_LEFT, 80);
  EXPECT_TRUE(Notes(b).empty());

  APPBARDATA d = Data(b);
  EXPECT_TRUE(SHAppBarMessage(ABM_REMOVE, &d));
  EXPECT_EQ(WorkArea(), (RECT{80, 60, 1280, 1024}));
  EXPECT_EQ(Notes(a), (std::vector<WPARAM>{ABN_POSCHANGED}));
  EXPECT_EQ(Notes(c), (std::vector<WPARAM>{ABN_POSCHANGED}));
  // The left bar takes the freed height when it docks again.
  EXPECT_EQ(Dock(c, ABE_LEFT, 80), (RECT{0, 60, 80, 1024}));

  nv::test::ResetAppBars();
  EXPECT_EQ(WorkArea(), (RECT{0, 0, 1280, 1024}));
}

TEST_F(AppBar, TheDesktopsOwnWorkAreaIsTheBaseEvenWhenItChanges) {
  RECT panel{0, 0, 1280, 994};  // the desktop keeps 30 pixels at the bottom
  SystemParametersInfo(SPI_SETWORKAREA, 0, &panel, 0);
  HWND a = NewBar(), b = NewBar();
  EXPECT_EQ(Dock(a, ABE_BOTTOM, 40), (RECT{0, 954, 1280, 994}));
  EXPECT_EQ(WorkArea(), (RECT{0, 0, 1280, 954}));

  // Someone else changes the work area: that is the new base.
  RECT narrower{0, 0, 1200, 1024};
  SystemParametersInfo(SPI_SETWORKAREA, 0, &narrower, 0);
  EXPECT_EQ(Dock(b, ABE_RIGHT, 100), (RECT{1100, 0, 1200, 954}));
  EXPECT_EQ(WorkArea(), (RECT{0, 0, 1100, 954}));
  nv::test::ResetAppBars();
  EXPECT_EQ(WorkArea(), narrower);
}

TEST_F(AppBar, EachEdgeHasAtMostOneAutoHideBarWhichReservesNothing) {
  HWND a = NewBar(), b = NewBar();
  Dock(a, ABE_TOP, 60);
  EXPECT_EQ(WorkArea().top, 60);
  APPBARDATA da = Data(a, ABE_TOP), db = Data(b, ABE_TOP);
  da.lParam = TRUE;
  EXPECT_TRUE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &da));
  EXPECT_EQ(WorkArea().top, 0);  // the strip went back to the desktop
  EXPECT_EQ(reinterpret_cast<HWND>(SHAppBarMessage(ABM_GETAUTOHIDEBAR, &db)), a);
  db.lParam = TRUE;
  EXPECT_FALSE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &db));  // taken
  db.uEdge = ABE_LEFT;
  EXPECT_TRUE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &db));
  db.lParam = FALSE;
  db.uEdge = ABE_TOP;
  EXPECT_FALSE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &db));  // not its bar
  da.lParam = FALSE;
  EXPECT_TRUE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &da));
  EXPECT_EQ(SHAppBarMessage(ABM_GETAUTOHIDEBAR, &da), 0u);

  // A removed bar gives its edge up.
  APPBARDATA rb = Data(b);
  EXPECT_TRUE(SHAppBarMessage(ABM_REMOVE, &rb));
  db.uEdge = ABE_LEFT;
  EXPECT_EQ(SHAppBarMessage(ABM_GETAUTOHIDEBAR, &db), 0u);
}

TEST_F(AppBar, ABarWhoseWindowWentAwayGivesItsStripBack) {
  HWND a = NewBar(), b = NewBar();
  Dock(a, ABE_TOP, 60);
  Dock(b, ABE_TOP, 60);
  nv::test::RunUntilIdle();
  Log().clear();
  DestroyWindow(a);
  // The desktop notices at the next message and moves the others.
  APPBARDATA d = Data(b);
  SHAppBarMessage(ABM_GETSTATE, &d);
  EXPECT_EQ(Notes(b), (std::vector<WPARAM>{ABN_POSCHANGED}));
  EXPECT_EQ(WorkArea().top, 120);  // until the other bar moves up
  EXPECT_EQ(Dock(b, ABE_TOP, 60), (RECT{0, 0, 1280, 60}));
  EXPECT_EQ(WorkArea().top, 60);
}

TEST_F(AppBar, StateChangesAndDesktopEventsReachEveryBar) {
  HWND a = NewBar(), b = NewBar();
  APPBARDATA d = Data(a);
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &d), 0u);
  d.lParam = ABS_AUTOHIDE | ABS_ALWAYSONTOP;
  EXPECT_TRUE(SHAppBarMessage(ABM_SETSTATE, &d));
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &d), static_cast<UINT_PTR>(ABS_AUTOHIDE | ABS_ALWAYSONTOP));
  nv::test::NotifyAppBars(ABN_FULLSCREENAPP, TRUE);
  for (HWND w : {a, b}) {
    std::vector<Got> got = Received(w, kBarMessage);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wp, static_cast<WPARAM>(ABN_STATECHANGE));
    EXPECT_EQ(got[1].wp, static_cast<WPARAM>(ABN_FULLSCREENAPP));
    EXPECT_EQ(got[1].lp, TRUE);
  }
}

TEST_F(AppBar, RequestsTheDesktopCannotServeAreRefused) {
  HWND a = NewBar();
  HWND gone = RecordingWindow();
  DestroyWindow(gone);
  HWND stranger = RecordingWindow();
  windows_.push_back(stranger);
  struct Case {
    const char* what;
    DWORD message;
    APPBARDATA data;
  };
  APPBARDATA small = Data(a);
  small.cbSize = APPBARDATA_V1_SIZE - 1;
  APPBARDATA badEdge = Data(a, 4, RECT{0, 0, 10, 10});
  const Case cases[] = {
      {"record too small", ABM_QUERYPOS, small},
      {"registered twice", ABM_NEW, Data(a)},
      {"no such window", ABM_NEW, Data(gone)},
      {"query unregistered", ABM_QUERYPOS, Data(stranger, ABE_TOP, RECT{0, 0, 10, 10})},
      {"place unregistered", ABM_SETPOS, Data(stranger, ABE_TOP, RECT{0, 0, 10, 10})},
      {"remove unregistered", ABM_REMOVE, Data(stranger)},
      {"no such edge", ABM_SETPOS, badEdge},
      {"no taskbar", ABM_GETTASKBARPOS, Data(a)},
      {"unknown message", 0x40, Data(a)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    APPBARDATA d = c.data;
    EXPECT_EQ(SHAppBarMessage(c.message, &d), 0u);
  }
  EXPECT_EQ(SHAppBarMessage(ABM_NEW, nullptr), 0u);
  EXPECT_EQ(WorkArea(), (RECT{0, 0, 1280, 1024}));
  // The record of 32-bit programs is accepted.
  APPBARDATA old = Data(a, ABE_TOP, RECT{0, 0, 1280, 30});
  old.cbSize = APPBARDATA_V1_SIZE;
  EXPECT_TRUE(SHAppBarMessage(ABM_SETPOS, &old));
  EXPECT_EQ(WorkArea().top, 30);
}

}  // namespace
