// Geometry: SetWindowPos flags and insert-after values, deferred positioning,
// ShowWindow variants and window states, coordinate mapping, windows from
// points, system metrics and monitors.
#include "user_test_support.h"

#include <win/usertest.h>

// These tests create windows, move or show them through the window API, and compare the resulting
// rectangles, z-order and messages with fixed expectations. The Recorder is one shared log and
// handler table: a test clears it just before the call it measures, reads the messages back
// afterwards, and may install a handler to answer or alter messages on the way. Several tests run
// a table of cases against the same windows, so a row starts from the state the row before it
// left, and reordering rows changes what they expect. Monitors, metrics, colours and system
// parameters outlive a single window, so the tests that change them put them back.
NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

class Geometry : public UserTest {};

// GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the result lists the
// children from top to bottom and can be compared directly with an expected z-order.
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> out;
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
  return out;
}

// Walks the whole top-level z-order but keeps only the windows passed in, so other top-level
// windows cannot disturb a comparison. The order of `among` does not matter; the result runs from
// top to bottom.
std::vector<HWND> TopLevels(std::vector<HWND> among) {
  std::vector<HWND> out;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
    if (std::find(among.begin(), among.end(), h) != among.end()) out.push_back(h);
  return out;
}

// The rectangle is in screen coordinates for child windows too, so expectations for children must
// add the parent's client origin. The window must exist, because the call's result is not looked
// at.
RECT Rect(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return r;
}

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

}  // namespace

TEST_F(Geometry, SetWindowPosFlagsDecideWhatChangesAndWhatIsSent) {
  HWND w = Top(100, 100, 300, 200);
  nv::test::RunUntilIdle();
  // Rows build on each other. "size" passes 0,0 with SWP_NOMOVE and so keeps 10,20 from "move",
  // giving 10+200=210 and 20+150=170. "no changing" moves that 200x150 window to 30,40, hence
  // 230,190, which the hide and show rows keep.
  struct Case {
    const char* what;
    int x, y, cx, cy;
    UINT flags;
    RECT expect;  // screen rectangle afterwards
    // The exact sequence expected among the six message kinds asked for below. WM_SHOWWINDOW is
    // one of them although no row lists it, so hiding or showing through SetWindowPos must not
    // send it.
    std::vector<UINT> sent;
  } cases[] = {
      {"move", 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, {10, 20, 310, 220},
       {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}},
      {"size", 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, {10, 20, 210, 170},
       {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}},
      {"same place", 10, 20, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE, {10, 20, 210, 170},
       {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}},
      {"frame changed", 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED,
       {10, 20, 210, 170}, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED}},
      {"no changing", 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING,
       {30, 40, 230, 190}, {WM_WINDOWPOSCHANGED, WM_MOVE}},
      {"hide", 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE,
       {30, 40, 230, 190}, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}},
      {"show", 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE,
       {30, 40, 230, 190}, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}},
  };
  for (auto& c : cases) {
    // Without this, a row would also see the messages of the rows before it.
    Recorder::Get().Clear();
    ASSERT_TRUE(SetWindowPos(w, nullptr, c.x, c.y, c.cx, c.cy, c.flags)) << c.what;
    EXPECT_TRUE(Same(Rect(w), c.expect)) << c.what;
    auto got = Recorder::Get().Messages(
        w, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCCALCSIZE, WM_MOVE, WM_SIZE, WM_SHOWWINDOW});
    EXPECT_EQ(got, c.sent) << c.what;
  }
  // The last row showed the window again after "hide", so it must end up visible.
  EXPECT_FALSE(IsWindowVisible(w) == FALSE);
}

TEST_F(Geometry, WindowPosChangingCanChangeTheRequest) {
  HWND w = Top(0, 0, 300, 200);
  // WM_WINDOWPOSCHANGING carries a pointer to the pending request, so what the handler writes
  // there is what gets applied. It returns false because it only edits the structure and has no
  // result to give.
  Recorder::Get().handlers[w] = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_WINDOWPOSCHANGING) {
      auto* p = reinterpret_cast<WINDOWPOS*>(lp);
      // With SWP_NOSIZE set, cx has no meaning, so the handler touches it only when the request
      // really sizes the window.
      if (!(p->flags & SWP_NOSIZE)) p->cx = 250;  // the width is fixed
    }
    return false;
  };
  // 400x300 is asked for; the handler replaces the width alone, so 250x300 comes out.
  SetWindowPos(w, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  RECT r = Rect(w);
  EXPECT_EQ(r.right - r.left, 250);
  EXPECT_EQ(r.bottom - r.top, 300);
  // Track sizes clamp sizable windows: the minimum of an overlapped window.
  Recorder::Get().handlers.clear();
  // The handler had to go first, since it would replace the width of 5 with 250 before the minimum
  // could show.
  SetWindowPos(w, nullptr, 0, 0, 5, 5, SWP_NOMOVE | SWP_NOZORDER);
  r = Rect(w);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINTRACK));
}

TEST_F(Geometry, InsertAfterValuesAndTheTopmostBand) {
  HWND parent = Top(0, 0, 400, 300);
  // A new child goes below its existing siblings, so the starting order is a, b, c.
  HWND a = Child(parent, 0, 0, 10, 10, 1);
  HWND b = Child(parent, 0, 0, 10, 10, 2);
  HWND c = Child(parent, 0, 0, 10, 10, 3);
  // The order develops row by row: a b c, then c a b, then back to a b c, then b a c once a is put
  // directly below b, and finally c b a.
  struct Case {
    HWND win, after;
    std::vector<HWND> order;
  } cases[] = {
      {c, HWND_TOP, {c, a, b}},
      {c, HWND_BOTTOM, {a, b, c}},
      {a, b, {b, a, c}},
      {c, HWND_TOPMOST, {c, b, a}},  // children: topmost means top
  };
  for (auto& k : cases) {
    SetWindowPos(k.win, k.after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(Children(parent), k.order);
  }
  // The insert-after window must share the parent of the window being moved; here it is the parent
  // itself, so the call fails.
  EXPECT_FALSE(SetWindowPos(a, parent, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));  // not a sibling
  // Top-level windows: topmost ones stay above the rest, whatever the request.
  HWND t1 = Top(0, 0, 50, 50);
  HWND t2 = Top(0, 0, 50, 50);
  HWND t3 = Top(0, 0, 50, 50, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
  std::vector<HWND> all{t1, t2, t3};
  // HWND_TOP lifts t1 only to the top of the ordinary windows, so t3 with WS_EX_TOPMOST remains
  // above it.
  SetWindowPos(t1, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopLevels(all), (std::vector<HWND>{t3, t1, t2}));
  // Besides setting the style bit, HWND_TOPMOST places t2 at the top of the topmost band, in front
  // of t3.
  SetWindowPos(t2, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(GetWindowLong(t2, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(TopLevels(all), (std::vector<HWND>{t2, t3, t1}));
  // Leaving the band puts t2 at the top of the ordinary windows: below t3, but above t1, where it
  // was not before.
  SetWindowPos(t2, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLong(t2, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(TopLevels(all), (std::vector<HWND>{t3, t2, t1}));
  // Owned windows ride above their owner.
  HWND owned = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, t1);
  Keep(owned);
  // The order was t3, t2, t1. Raising t1 has to carry its owned popup along, so both pass t2 and
  // the popup ends directly above its owner.
  SetWindowPos(t1, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  all.push_back(owned);
  EXPECT_EQ(TopLevels(all), (std::vector<HWND>{t3, owned, t1, t2}));
}

TEST_F(Geometry, DeferredPositioningAppliesTheBatchAtTheEnd) {
  HWND parent = Top(0, 0, 400, 300);
  HWND a = Child(parent, 0, 0, 10, 10, 1);
  HWND b = Child(parent, 0, 0, 10, 10, 2);
  Recorder::Get().Clear();
  // Three requests follow but only two windows are involved, because the third names `a` again.
  HDWP d = BeginDeferWindowPos(2);
  ASSERT_TRUE(d);
  // Each call may hand back a different handle, or null on failure, so the result replaces `d`
  // every time.
  d = DeferWindowPos(d, a, nullptr, 10, 10, 50, 50, SWP_NOZORDER);
  d = DeferWindowPos(d, b, nullptr, 100, 10, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  // SWP_NOMOVE keeps the position 10,10 from the first request, while the size 60x70 replaces
  // 50x50. The merged rectangle runs from 10,10 to 70,80 in the parent's client area.
  d = DeferWindowPos(d, a, nullptr, 0, 0, 60, 70, SWP_NOZORDER | SWP_NOMOVE);  // merges with the first
  ASSERT_TRUE(d);
  EXPECT_EQ(Recorder::Get().Count(a, WM_WINDOWPOSCHANGED), 0u);  // nothing yet
  ASSERT_TRUE(EndDeferWindowPos(d));
  RECT ra = Rect(a), rb = Rect(b);
  POINT o{0, 0};
  // The requests were relative to the parent's client area but Rect returns screen coordinates, so
  // the client origin is added to the expected values.
  ClientToScreen(parent, &o);
  EXPECT_TRUE(Same(ra, RECT{o.x + 10, o.y + 10, o.x + 70, o.y + 80}));
  // SWP_NOSIZE leaves `b` at its created 10x10, so 100,10 extends to 110,20.
  EXPECT_TRUE(Same(rb, RECT{o.x + 100, o.y + 10, o.x + 110, o.y + 20}));
  // Two requests for `a` still make one change, so the window hears of it once.
  EXPECT_EQ(Recorder::Get().Count(a, WM_WINDOWPOSCHANGED), 1u);
  EXPECT_FALSE(EndDeferWindowPos(d));  // spent
  // A bad window abandons the batch.
  d = BeginDeferWindowPos(1);
  // A null return means the batch no longer exists, so there is nothing to pass to
  // EndDeferWindowPos afterwards.
  EXPECT_EQ(DeferWindowPos(d, reinterpret_cast<HWND>(0x7FFF1234), nullptr, 0, 0, 1, 1, SWP_NOZORDER), nullptr);
}

TEST_F(Geometry, ShowWindowStatesAndTheirMessages) {
  HWND w = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW);
  // Taken before any state change; both the placement and the final restore must come back to this
  // rectangle.
  RECT normal = Rect(w);
  Recorder::Get().Clear();
  // ShowWindow returns whether the window was visible before the call, not whether it succeeded:
  // FALSE here, TRUE for the repeat below.
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));  // was hidden
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(Recorder::Get().Count(w, WM_SHOWWINDOW), 1u);
  EXPECT_TRUE(ShowWindow(w, SW_SHOW));  // nothing to do
  EXPECT_EQ(Recorder::Get().Count(w, WM_SHOWWINDOW), 1u);
  EXPECT_EQ(GetActiveWindow(), w);

  Recorder::Get().Clear();
  ShowWindow(w, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w));
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  RECT max = Rect(w);
  RECT adj{0, 0, 0, 0};
  // Growing an empty rectangle leaves the frame width in adj.left as a negative number. Dropping
  // WS_BORDER breaks up WS_CAPTION, so no caption height is involved. A maximized window overhangs
  // the work area by that frame on all four sides: with a frame of 4, a work area from 0 to 1280
  // gives -4 to 1284.
  AdjustWindowRectEx(&adj, WS_OVERLAPPEDWINDOW & ~WS_BORDER, FALSE, 0);
  EXPECT_TRUE(Same(max, RECT{work.left + adj.left, work.top + adj.left, work.right - adj.left, work.bottom - adj.left}));
  auto sizes = Recorder::Get().Entries(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wp, static_cast<WPARAM>(SIZE_MAXIMIZED));
  // The window is asked for its size limits at least once on the way to being maximized.
  EXPECT_GE(Recorder::Get().Count(w, WM_GETMINMAXINFO), 1u);

  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_FALSE(IsZoomed(w));
  EXPECT_EQ(Recorder::Get().Entries(WM_SIZE).back().wp, static_cast<WPARAM>(SIZE_MINIMIZED));
  WINDOWPLACEMENT wp{sizeof wp, 0, 0, {}, {}, {}};
  ASSERT_TRUE(GetWindowPlacement(w, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  // This flag is what remembers the maximized state while the window is minimized, and it decides
  // where the next SW_RESTORE leads.
  EXPECT_EQ(wp.flags, static_cast<UINT>(WPF_RESTORETOMAXIMIZED));
  // Neither maximizing nor minimizing may overwrite the normal rectangle.
  EXPECT_TRUE(Same(wp.rcNormalPosition, normal));
  // Restoring a window minimized from maximized goes back to maximized, then to normal.
  ShowWindow(w, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_TRUE(Same(Rect(w), max));
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(w));
  EXPECT_TRUE(Same(Rect(w), normal));

  Recorder::Get().Clear();
  EXPECT_TRUE(ShowWindow(w, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(w));
  // Index 0 is the first WM_SHOWWINDOW since the clear; its wParam of FALSE means the window is
  // being hidden.
  EXPECT_EQ(Recorder::Get().Entries(WM_SHOWWINDOW).at(0).wp, static_cast<WPARAM>(FALSE));
  EXPECT_NE(GetActiveWindow(), w);
}

// Minimising a top-level window takes away the popups it owns (each hears
// WM_SHOWWINDOW FALSE with SW_PARENTCLOSING); restoring it brings back the
// ones it took (SW_PARENTOPENING), not one that was hidden already. A
// floating tool window goes the same way.
TEST_F(Geometry, OwnedPopupsGoAndComeBackWithTheirMinimisedOwner) {
  // Three popups share this owner: one created visible, one shown later as a floating tool window,
  // and one never shown, which checks that the restore does not reveal too much.
  HWND owner = Top();
  HWND shown = MakeWindow(WS_POPUP | WS_VISIBLE, 120, 120, 80, 60, owner);
  HWND tool = MakeWindow(WS_POPUP, 130, 130, 80, 60, owner);
  HWND hidden = MakeWindow(WS_POPUP, 140, 140, 80, 60, owner);
  for (HWND h : {shown, tool, hidden}) Keep(h);
  EXPECT_TRUE(NvSetFloatingToolWindow(tool));
  // SW_SHOWNA shows the tool window without activating it.
  ShowWindow(tool, SW_SHOWNA);
  // Only an owned popup can be one.
  EXPECT_FALSE(NvSetFloatingToolWindow(owner));
  // Collects the wParam and lParam of each WM_SHOWWINDOW one window received, in order. A nonzero
  // lParam says the owner caused it; 0 is what a direct show or hide sends.
  auto reasons = [](HWND h) {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const auto& e : Recorder::Get().Entries(WM_SHOWWINDOW))
      if (e.hwnd == h) out.emplace_back(e.wp, e.lp);
    return out;
  };
  using Reasons = std::vector<std::pair<WPARAM, LPARAM>>;
  Recorder::Get().Clear();
  ShowWindow(owner, SW_MINIMIZE);
  for (HWND h : {shown, tool}) {
    EXPECT_FALSE(IsWindowVisible(h));
    // Each popup hears twice: first the notice that its owner is closing, then the message of the
    // hide itself with lParam 0.
    EXPECT_EQ(reasons(h), (Reasons{{FALSE, SW_PARENTCLOSING}, {FALSE, 0}}));
  }
  // A popup that was already hidden is not taken away, so it is told nothing and is not marked to
  // come back.
  EXPECT_TRUE(reasons(hidden).empty());
  Recorder::Get().Clear();
  ShowWindow(owner, SW_RESTORE);
  for (HWND h : {shown, tool}) {
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(reasons(h), (Reasons{{TRUE, SW_PARENTOPENING}, {TRUE, 0}}));
  }
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_TRUE(reasons(hidden).empty());
  // Hidden while the owner was minimised, a popup stays hidden after it.
  ShowWindow(owner, SW_MINIMIZE);
  ShowWindow(owner, SW_RESTORE);
  ShowWindow(shown, SW_HIDE);
  // `shown` was hidden by its own call before this second round. The minimise therefore does not
  // take it, and having been taken in the round before must not bring it back; only `tool`
  // returns.
  ShowWindow(owner, SW_MINIMIZE);
  ShowWindow(owner, SW_RESTORE);
  EXPECT_FALSE(IsWindowVisible(shown));
  EXPECT_TRUE(IsWindowVisible(tool));
}

TEST_F(Geometry, VisibilityFollowsTheStyleBitsOfTheWholeChain) {
  HWND parent = Top(0, 0, 200, 200, WS_OVERLAPPEDWINDOW);  // hidden
  HWND child = Child(parent, 0, 0, 50, 50, 1, WS_CHILD);
  // This sets the child's own WS_VISIBLE bit, yet IsWindowVisible also needs the bit on every
  // ancestor, and the parent is still hidden.
  ShowWindow(child, SW_SHOW);
  EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(parent, SW_SHOWNA);
  // No call was made on the child; showing the parent was enough.
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_NE(GetActiveWindow(), parent);  // SW_SHOWNA does not activate
  // WM_SETREDRAW FALSE takes the style bit away; the window stays on the screen.
  SendMessage(parent, WM_SETREDRAW, FALSE, 0);
  EXPECT_FALSE(IsWindowVisible(parent));
  // The child's own bit is untouched. It reads as hidden only through its parent, which is why
  // turning redraw on for the parent brings it back.
  EXPECT_FALSE(IsWindowVisible(child));
  SendMessage(parent, WM_SETREDRAW, TRUE, 0);
  EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(Geometry, CoordinateMappingThroughFramesAndChildren) {
  HWND top = Top(100, 50, 400, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_CLIENTEDGE);
  RECT wr = Rect(top), cr;
  GetClientRect(top, &cr);
  // Growing the client rectangle by the frame for the same styles must give the window's size.
  // Only width and height are compared, since the client rectangle starts at 0,0 rather than at a
  // screen position.
  RECT adj = cr;
  AdjustWindowRectEx(&adj, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
  EXPECT_EQ(adj.right - adj.left, wr.right - wr.left);
  EXPECT_EQ(adj.bottom - adj.top, wr.bottom - wr.top);
  HWND child = Child(top, 20, 30, 100, 100, 1, WS_CHILD | WS_VISIBLE | WS_BORDER);
  HWND grand = Child(child, 5, 6, 10, 10);
  POINT p{0, 0};
  ClientToScreen(grand, &p);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  EXPECT_EQ(p.x, origin.x + 20 + 1 + 5);  // the child's border is one pixel
  EXPECT_EQ(p.y, origin.y + 30 + 1 + 6);
  ScreenToClient(grand, &p);
  EXPECT_EQ(p.x, 0);
  POINT pts[2] = {{0, 0}, {10, 10}};
  // The whole mapping is one offset: 20+1+5=26 across and 30+1+6=37 down. So 0,0 becomes 26,37 and
  // 10,10 becomes 36,47. The return value packs the offset with x in the low word and y in the
  // high word, each signed.
  int r = MapWindowPoints(grand, top, pts, 2);
  EXPECT_EQ(pts[0].x, 26);
  EXPECT_EQ(pts[1].y, 47);
  EXPECT_EQ(static_cast<SHORT>(LOWORD(r)), 26);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(r)), 37);
}

TEST_F(Geometry, WindowsFromPointsHonourVisibilityDisablingAndRegions) {
  // A popup without a frame has its client origin at its corner, so client coordinates here are
  // screen coordinates minus 100.
  HWND top = Top(100, 100, 400, 300, WS_POPUP | WS_VISIBLE);
  HWND a = Child(top, 0, 0, 100, 100, 1);
  HWND hidden = Child(top, 100, 0, 100, 100, 2, WS_CHILD);
  HWND off = Child(top, 200, 0, 100, 100, 3, WS_CHILD | WS_VISIBLE | WS_DISABLED);
  HWND round = Child(top, 0, 150, 100, 100, 4);
  // The region is in window coordinates, and the system owns it after this call, so the test must
  // not delete it.
  SetWindowRgn(round, CreateEllipticRgn(0, 0, 100, 100), FALSE);
  // `round` starts at screen 100,250. The point 150,300 is therefore its centre, while 101,251 is
  // at 1,1: within its rectangle but outside the ellipse, so the parent gets it.
  struct Case {
    POINT screen;
    HWND expect;
  } cases[] = {
      {{150, 150}, a},
      {{250, 150}, top},   // hidden child
      {{350, 150}, top},   // disabled child passes the point to its parent
      {{150, 300}, round},  // inside the ellipse
      {{101, 251}, top},    // the region's corner is outside it
      {{50, 50}, nullptr},  // no window of ours
  };
  for (auto& c : cases) EXPECT_EQ(WindowFromPoint(c.screen), c.expect) << c.screen.x << "," << c.screen.y;
  // ChildWindowFromPoint sees hidden and disabled children unless told to skip them.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{150, 50}), hidden);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{150, 50}, CWP_SKIPINVISIBLE), top);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{250, 50}, CWP_SKIPDISABLED), top);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{250, 50}), off);
  // The parent is 400 wide, so this point is outside it and the answer is null rather than the
  // parent.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{500, 50}), nullptr);
  // A window answering HTTRANSPARENT lets the point through to the windows
  // beneath it: a lower sibling where one lies there, else its parent.
  HWND below = Child(top, 50, 50, 100, 100, 5);  // created later: under `a`
  auto transparent = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_NCHITTEST) return false;
    *r = HTTRANSPARENT;
    return true;
  };
  Recorder::Get().handlers[a] = transparent;
  EXPECT_EQ(WindowFromPoint(POINT{120, 120}), top);    // only `a` there
  EXPECT_EQ(WindowFromPoint(POINT{170, 170}), below);  // `a` over `below`
  EXPECT_EQ(WindowFromPoint(POINT{220, 220}), below);  // `below` alone
  // Both looked through: the parent.
  Recorder::Get().handlers[below] = transparent;
  EXPECT_EQ(WindowFromPoint(POINT{170, 170}), top);
}

TEST_F(Geometry, MetricsAndMonitorsAreSettable) {
  RECT mons[2] = {{0, 0, 1024, 768}, {1024, 0, 2048, 768}};
  // The primary monitor loses 28 rows of its work area (768 to 740), so a work area cannot be
  // mistaken for the full monitor rectangle.
  RECT work[2] = {{0, 0, 1024, 740}, {1024, 0, 2048, 768}};
  ASSERT_TRUE(NvUserSetMonitors(2, mons, work));
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  // SM_CXSCREEN is the primary monitor alone; the virtual screen spans both.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2048);
  RECT wa;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &wa, 0);
  EXPECT_TRUE(Same(wa, work[0]));
  HMONITOR left = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
  HMONITOR right = MonitorFromPoint(POINT{1500, 10}, MONITOR_DEFAULTTONULL);
  EXPECT_NE(left, right);
  // The same point beyond both monitors is asked three times, so only the flag decides between
  // null, the nearest monitor and the primary one.
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTONEAREST), right);
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTOPRIMARY), left);
  // From 900 to 1300, 124 columns fall on the left monitor and 276 on the right.
  RECT straddle{900, 0, 1300, 100};  // more of it on the right
  EXPECT_EQ(MonitorFromRect(&straddle, MONITOR_DEFAULTTONULL), right);
  MONITORINFOEX mi{};
  // The size tells GetMonitorInfo that it was given the larger structure and may fill in the
  // device name too.
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(GetMonitorInfo(right, reinterpret_cast<MONITORINFO*>(&mi)));
  EXPECT_TRUE(Same(mi.rcMonitor, mons[1]));
  // No primary flag, as this is the second monitor.
  EXPECT_EQ(mi.dwFlags, 0u);
  EXPECT_STREQ(mi.szDevice, "\\\\.\\DISPLAY2");
  int count = 0;
  // The count travels through the LPARAM because a callback cannot capture; returning TRUE keeps
  // the enumeration going.
  EnumDisplayMonitors(nullptr, nullptr, [](HMONITOR, HDC, LPRECT, LPARAM p) -> BOOL {
    ++*reinterpret_cast<int*>(p);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&count));
  EXPECT_EQ(count, 2);
  // Changes are announced to the top-level windows.
  HWND w = Top(10, 10, 100, 100);
  Recorder::Get().Clear();
  SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, FALSE, nullptr, SPIF_SENDCHANGE);
  const INT face = COLOR_BTNFACE;
  const COLORREF oldFace = GetSysColor(COLOR_BTNFACE), newFace = RGB(1, 2, 3);
  ASSERT_TRUE(SetSysColors(1, &face, &newFace));
  nv::test::RunUntilIdle();
  auto settings = Recorder::Get().Entries(WM_SETTINGCHANGE);
  // Exactly one: the colour change is announced by WM_SYSCOLORCHANGE, not by a second settings
  // message.
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0].wp, static_cast<WPARAM>(SPI_SETDRAGFULLWINDOWS));
  EXPECT_EQ(Recorder::Get().Count(w, WM_SYSCOLORCHANGE), 1u);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), newFace);
  SetSysColors(1, &face, &oldFace);
  BOOL full = TRUE;
  SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
  EXPECT_FALSE(full);
  ASSERT_TRUE(NvUserSetSystemMetric(SM_CYCAPTION, 30));
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 30);
  // Brings the caption height back to its default of 19, and the call below replaces the two
  // monitors with the single 1280x1024 screen. The next test relies on both, reading defaults and
  // a work area that ends at 1280.
  NvUserResetSystemParameters();
  RECT screen{0, 0, 1280, 1024};
  NvUserSetMonitors(1, &screen, nullptr);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

TEST_F(Geometry, SystemParametersReadBackWhatIsSetAndOnlyThere) {
  // Each setting is set one way (from uiParam, or from whether pvParam is
  // null) to a value other than its default, and read back with its own
  // action; every other reading keeps its default.
  struct Case {
    // `set` is called with `ui` as uiParam and with a null or non-null pvParam according to
    // `pointer`; `get` must then read `want`. The parameter that should be ignored often carries
    // the opposite meaning, so taking the wrong one shows.
    UINT set;
    UINT ui;
    bool pointer;
    UINT get;
    UINT want;
  };
  const Case cases[] = {
      {SPI_SETDRAGFULLWINDOWS, 0, true, SPI_GETDRAGFULLWINDOWS, FALSE},  // from uiParam, not the pointer
      {SPI_SETKEYBOARDCUES, 1, false, SPI_GETKEYBOARDCUES, FALSE},       // from the pointer, not uiParam
      {SPI_SETFLATMENU, 0, true, SPI_GETFLATMENU, TRUE},
      {SPI_SETMENUANIMATION, 0, true, SPI_GETMENUANIMATION, TRUE},
      {SPI_SETMENUFADE, 0, true, SPI_GETMENUFADE, TRUE},
      {SPI_SETDROPSHADOW, 0, true, SPI_GETDROPSHADOW, TRUE},
      {SPI_SETMOUSEHOVERTIME, 123, false, SPI_GETMOUSEHOVERTIME, 123},
      {SPI_SETMOUSEHOVERWIDTH, 9, false, SPI_GETMOUSEHOVERWIDTH, 9},
      {SPI_SETMOUSEHOVERHEIGHT, 11, false, SPI_GETMOUSEHOVERHEIGHT, 11},
      {SPI_SETWHEELSCROLLLINES, 5, false, SPI_GETWHEELSCROLLLINES, 5},
  };
  // The variable starts at a nonzero value, so a call that succeeds without writing anything does
  // not pass for a FALSE reading.
  auto read = [](UINT get) {
    UINT v = 0xDEADu;
    EXPECT_TRUE(SystemParametersInfo(get, 0, &v, 0)) << get;
    return v;
  };
  // The defaults must be read from a reset state, since they are what the other settings are
  // compared with below.
  NvUserResetSystemParameters();
  std::vector<UINT> defaults;
  for (const Case& c : cases) defaults.push_back(read(c.get));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    // Undoes the row before, so that a difference from the defaults can come only from this row's
    // setting.
    NvUserResetSystemParameters();
    // Rows that pass this pointer still expect TRUE although it points at 0: what counts is that
    // it is not null, not the value behind it.
    int any = 0;
    ASSERT_TRUE(SystemParametersInfo(c.set, c.ui, c.pointer ? &any : nullptr, 0));
    // All ten settings are read after each change, so a value stored under a neighbouring setting
    // is caught as well.
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(read(cases[i].get), cases[i].get == c.get ? c.want : defaults[i]) << cases[i].get;
  }
  NvUserResetSystemParameters();
  // A reading without a buffer, a short NONCLIENTMETRICS and an unknown
  // action fail as bad parameters; a reading announces nothing even when asked to.
  HWND w = Top(10, 10, 100, 100);
  nv::test::RunUntilIdle();
  Recorder::Get().Clear();
  for (UINT get : {SPI_GETWORKAREA, SPI_GETFLATMENU, SPI_GETWHEELSCROLLLINES, SPI_GETMENUSHOWDELAY,
                   SPI_GETNONCLIENTMETRICS, SPI_GETHIGHCONTRAST, SPI_GETANIMATION}) {
    // Clears the code left by the previous round, which would otherwise satisfy the check below.
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfo(get, 0, nullptr, SPIF_SENDCHANGE)) << get;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << get;
  }
  NONCLIENTMETRICS shortMetrics{};
  // One byte short of the structure is enough for it to be refused.
  shortMetrics.cbSize = sizeof shortMetrics - 1;
  EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 0, &shortMetrics, 0));
  EXPECT_FALSE(SystemParametersInfo(0xFFFF, 0, nullptr, 0));
  RECT work{};
  EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, SPIF_SENDCHANGE));
  EXPECT_EQ(work.right, 1280);
  // Lets any announcement still under way arrive before the count of zero is taken.
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(w, WM_SETTINGCHANGE), 0u);
}
