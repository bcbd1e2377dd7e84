// Painting: update regions, WM_PAINT/WM_ERASEBKGND/WM_NCPAINT generation,
// clipping by children and siblings, RedrawWindow flags, DCs, scrolling,
// window regions, layered windows, LockWindowUpdate, WM_SETREDRAW and the
// screen image.
#include "user_test_support.h"

#include <thread>

#include <win/headless.h>
#include <win/waittest.h>

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);

class Painting : public UserTest {
 protected:
  // Makes the window fill its client area with `colour` on WM_PAINT and
  // remember the paint rectangles.
  void Painter(HWND h, COLORREF colour) {
    Recorder::Get().handlers[h] = [this, colour](HWND w, UINT m, WPARAM, LPARAM, LRESULT* r) {
      if (m != WM_PAINT) return false;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      rcPaint[w] = ps.rcPaint;
      fErase[w] = ps.fErase;
      RECT c;
      GetClientRect(w, &c);
      HBRUSH b = CreateSolidBrush(colour);
      FillRect(dc, &c, b);
      DeleteObject(b);
      EndPaint(w, &ps);
      *r = 0;
      return true;
    };
  }
  COLORREF At(HWND h, int x, int y) { return nv::test::WindowPixel(h, x, y); }
  std::map<HWND, RECT> rcPaint;
  std::map<HWND, BOOL> fErase;
};

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

}  // namespace

TEST_F(Painting, UpdateRegionCollectsAndBeginPaintTakesIt) {
  HWND w = Top(10, 10, 300, 200, WS_POPUP | WS_VISIBLE);
  Painter(w, kRed);
  nv::test::RunUntilIdle();
  RECT r;
  EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
  RECT a{10, 10, 50, 50}, b{100, 20, 120, 60};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, TRUE);
  ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
  EXPECT_TRUE(Same(r, RECT{10, 10, 120, 60}));
  RECT v{10, 10, 50, 50};
  ValidateRect(w, &v);
  GetUpdateRect(w, &r, FALSE);
  EXPECT_TRUE(Same(r, b));
  // Outside the client area nothing sticks.
  RECT outside{500, 500, 600, 600};
  ValidateRect(w, nullptr);
  InvalidateRect(w, &outside, FALSE);
  EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));

  Recorder::Get().Clear();
  InvalidateRect(w, &b, TRUE);
  nv::test::RunUntilIdle();
  std::vector<UINT> want{WM_PAINT, WM_ERASEBKGND};  // the erase comes from inside BeginPaint
  EXPECT_EQ(Recorder::Get().Messages(w, {WM_PAINT, WM_ERASEBKGND}), want);
  EXPECT_TRUE(Same(rcPaint[w], b));
  EXPECT_FALSE(fErase[w]);  // DefWindowProc erased with the class brush
  EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
  // Only the update region was painted: the rest keeps the erase colour.
  EXPECT_EQ(At(w, 110, 30), kRed);
  EXPECT_EQ(At(w, 5, 5), kRed);  // painted fully at creation
}

// A window invalidated whole again and again before it paints (or after
// parts of it were invalidated or validated) still has all of its client area
// to paint, once, erased when any of the calls asked for it.
TEST_F(Painting, RepeatedWholeInvalidationsLeaveOnePaintOfEverything) {
  HWND w = Top(10, 10, 300, 200, WS_POPUP | WS_VISIBLE);
  Painter(w, kRed);
  nv::test::RunUntilIdle();
  RECT client;
  GetClientRect(w, &client);
  const RECT left{0, 0, 20, client.bottom}, right{client.right - 20, 0, client.right, client.bottom};
  enum Step { Whole, WholeErasing, Left, Right, ValidateLeft };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool erase;
  } cases[] = {
      {"whole twice", {Whole, Whole}, false},
      {"whole, then whole erasing", {Whole, WholeErasing}, true},
      {"whole erasing, then whole", {WholeErasing, Whole}, true},
      {"two edges, then whole", {Left, Right, Whole}, false},
      {"whole, an edge validated, whole", {Whole, ValidateLeft, Whole}, false},
  };
  for (const Case& c : cases) {
    for (Step step : c.steps) {
      switch (step) {
        case Whole: InvalidateRect(w, nullptr, FALSE); break;
        case WholeErasing: InvalidateRect(w, nullptr, TRUE); break;
        case Left: InvalidateRect(w, &left, FALSE); break;
        case Right: InvalidateRect(w, &right, FALSE); break;
        case ValidateLeft: ValidateRect(w, &left); break;
      }
    }
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    HRGN all = CreateRectRgnIndirect(&client);
    GetUpdateRgn(w, update, FALSE);
    EXPECT_TRUE(EqualRgn(update, all)) << c.what;
    DeleteObject(update);
    DeleteObject(all);
    Recorder::Get().Clear();
    nv::test::RunUntilIdle();
    const std::vector<UINT> want = c.erase ? std::vector<UINT>{WM_PAINT, WM_ERASEBKGND} : std::vector<UINT>{WM_PAINT};
    EXPECT_EQ(Recorder::Get().Messages(w, {WM_PAINT, WM_ERASEBKGND}), want) << c.what;
    EXPECT_TRUE(Same(rcPaint[w], client)) << c.what;
    RECT r;
    EXPECT_FALSE(GetUpdateRect(w, &r, FALSE)) << c.what;
  }
}

TEST_F(Painting, ChildrenShareInvalidationUnlessTheParentClipsThem) {
  struct Case {
    DWORD parentStyle;
    UINT flags;
    bool childInvalid;
  } cases[] = {
      {0, RDW_INVALIDATE, true},
      {WS_CLIPCHILDREN, RDW_INVALIDATE, false},
      {WS_CLIPCHILDREN, RDW_INVALIDATE | RDW_ALLCHILDREN, true},
      {0, RDW_INVALIDATE | RDW_NOCHILDREN, false},
  };
  for (auto& c : cases) {
    HWND p = Top(10, 10, 300, 200, WS_POPUP | WS_VISIBLE | c.parentStyle);
    HWND ch = Child(p, 50, 50, 100, 100);
    nv::test::RunUntilIdle();
    RECT part{60, 60, 80, 80};  // parent coordinates: inside the child
    RedrawWindow(p, &part, nullptr, c.flags);
    RECT r;
    EXPECT_EQ(GetUpdateRect(ch, &r, FALSE) != FALSE, c.childInvalid) << c.parentStyle << " " << c.flags;
    if (c.childInvalid) {
      EXPECT_TRUE(Same(r, RECT{10, 10, 30, 30}));
    }
    DestroyWindow(p);
  }
}

TEST_F(Painting, PaintIsClippedByChildrenAndSiblings) {
  // A parent that clips its children, and two overlapping siblings where only
  // the upper one clips: the lower one's paint cannot cover the upper one.
  HWND p = Top(10, 10, 300, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND upper = Child(p, 20, 20, 100, 100, 1, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  HWND lower = Child(p, 70, 70, 100, 100, 2, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  Painter(p, kRed);
  Painter(upper, kGreen);
  Painter(lower, kBlue);
  nv::test::RunUntilIdle();
  EXPECT_EQ(At(p, 5, 5), kRed);
  EXPECT_EQ(At(p, 30, 30), kGreen);
  EXPECT_EQ(At(p, 100, 100), kGreen);  // the overlap belongs to the upper sibling
  EXPECT_EQ(At(p, 150, 150), kBlue);
  // Repainting the parent alone leaves the children's pixels alone.
  InvalidateRect(p, nullptr, TRUE);
  Recorder::Get().Clear();
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(upper, WM_PAINT), 0u);
  EXPECT_EQ(At(p, 30, 30), kGreen);
  // Without WS_CLIPCHILDREN the parent paints over them, and they paint again after it.
  SetWindowLong(p, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
  Recorder::Get().Clear();
  InvalidateRect(p, nullptr, TRUE);
  nv::test::RunUntilIdle();
  std::vector<HWND> order;
  for (auto& s : Recorder::Get().Entries(WM_PAINT)) order.push_back(s.hwnd);
  std::vector<HWND> want{p, upper, lower};
  EXPECT_EQ(order, want);
  EXPECT_EQ(At(p, 30, 30), kGreen);
}

// A control whose class lets it draw on its parent (CS_PARENTDC), below a
// sibling and clipping its siblings, as the tab control under a property
// page: it keeps off the sibling above it as the windows are made, when the
// parent is redrawn with all its children, when it paints again alone and
// in a DC it takes itself. Without WS_CLIPSIBLINGS it draws over the
// sibling, as it asks to.
TEST_F(Painting, AControlDrawingOnItsParentKeepsOffTheSiblingsAboveIt) {
  static const char* kClass = [] {
    WNDCLASS wc{};
    wc.style = CS_PARENTDC;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "NvParentDcRecorder";
    RegisterClass(&wc);
    return "NvParentDcRecorder";
  }();
  struct Case {
    const char* when;
    std::function<void(HWND parent, HWND lower)> then;
  } cases[] = {
      {"as the windows are made", nullptr},
      {"after the parent is redrawn with all its children",
       [](HWND p, HWND) { RedrawWindow(p, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN); }},
      {"after it paints again alone", [](HWND, HWND lower) { InvalidateRect(lower, nullptr, TRUE); }},
      {"in a DC of its own", [](HWND, HWND lower) {
         HDC dc = GetDC(lower);
         RECT c;
         GetClientRect(lower, &c);
         HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
         FillRect(dc, &c, b);
         DeleteObject(b);
         ReleaseDC(lower, dc);
       }},
  };
  for (DWORD clip : {DWORD{WS_CLIPSIBLINGS}, DWORD{0}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.when) + (clip ? ", clipping its siblings" : ", not clipping"));
      // A dialog-like parent: it does not clip its children.
      HWND p = Top(10, 10, 300, 200, WS_POPUP | WS_VISIBLE);
      HWND page = Child(p, 20, 40, 200, 100, 1, WS_CHILD | WS_VISIBLE);
      HWND lower = CreateWindowEx(0, kClass, "", WS_CHILD | WS_VISIBLE | clip, 10, 10, 240, 150, p,
                                  reinterpret_cast<HMENU>(2), nullptr, nullptr);
      Keep(lower);
      ASSERT_EQ(GetWindow(p, GW_CHILD), page) << "the page is above";
      Painter(p, kBlue);
      Painter(page, kGreen);
      Painter(lower, kRed);
      nv::test::RunUntilIdle();
      if (c.then) c.then(p, lower);
      nv::test::RunUntilIdle();
      EXPECT_EQ(At(p, 100, 80), clip ? kGreen : kRed) << "inside the page";
      EXPECT_EQ(At(p, 15, 15), kRed) << "the lower control's own place";
      DestroyWindow(p);
    }
  }
}

// A control that draws on its parent (CS_PARENTDC) inside another control,
// as the edit of a combo box: it draws where that control does. Under a
// sibling above (a group box around the combo box) that the control does
// not clip, it shows; when the control clips its siblings, the sibling shows.
TEST_F(Painting, AControlDrawingOnItsParentDrawsWhereItsParentDoes) {
  static const char* kClass = [] {
    WNDCLASS wc{};
    wc.style = CS_PARENTDC;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "NvParentDcInner";
    RegisterClass(&wc);
    return "NvParentDcInner";
  }();
  struct Case {
    const char* when;
    std::function<void(HWND inner)> then;
  } cases[] = {
      {"as the windows are made", nullptr},
      {"after it paints again alone", [](HWND inner) { InvalidateRect(inner, nullptr, TRUE); }},
      {"in a DC of its own", [](HWND inner) {
         HDC dc = GetDC(inner);
         RECT c;
         GetClientRect(inner, &c);
         HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
         FillRect(dc, &c, b);
         DeleteObject(b);
         ReleaseDC(inner, dc);
       }},
  };
  for (DWORD clip : {DWORD{0}, DWORD{WS_CLIPSIBLINGS}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.when) + (clip ? ", the control clipping its siblings" : ", not clipping"));
      HWND p = Top(10, 10, 300, 200, WS_POPUP | WS_VISIBLE);
      HWND group = Child(p, 0, 0, 300, 200, 1, WS_CHILD | WS_VISIBLE);
      HWND control = Child(p, 20, 40, 200, 100, 2, WS_CHILD | WS_VISIBLE | clip);
      HWND inner = CreateWindowEx(0, kClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 30, control,
                                  reinterpret_cast<HMENU>(3), nullptr, nullptr);
      Keep(inner);
      ASSERT_EQ(GetWindow(p, GW_CHILD), group) << "the group is above";
      Painter(group, kGreen);
      Painter(control, kBlue);
      Painter(inner, kRed);
      nv::test::RunUntilIdle();
      if (c.then) c.then(inner);
      nv::test::RunUntilIdle();
      HDC dc = GetDC(inner);
      RECT box{};
      const int kind = GetClipBox(dc, &box);
      ReleaseDC(inner, dc);
      EXPECT_EQ(kind == NULLREGION, clip != 0) << "what its DC may draw on";
      EXPECT_EQ(At(p, 50, 60), clip ? kGreen : kRed) << "the inner control's place";
      DestroyWindow(p);
    }
  }
}

// Documents stacked on one page: a sibling that clips its siblings gets no
// update where one above it lies, and paints what it is shown again when the
// one above moves, hides or goes below it. One that does not clip draws over
// its siblings, so it is always invalidated.
TEST_F(Painting, CoveredSiblingsPaintOnlyWhatTheyShow) {
  struct Case {
    const char* what;
    DWORD lowerStyle;
    std::function<void(HWND upper, HWND lower)> uncover;
  } cases[] = {
      {"goes below", WS_CLIPSIBLINGS, [](HWND upper, HWND) {
         SetWindowPos(upper, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
       }},
      {"one above goes to the top", WS_CLIPSIBLINGS, [](HWND, HWND lower) {
         SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
       }},
      {"moves away", WS_CLIPSIBLINGS, [](HWND upper, HWND) {
         SetWindowPos(upper, nullptr, 150, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"hides", WS_CLIPSIBLINGS, [](HWND upper, HWND) { ShowWindow(upper, SW_HIDE); }},
      {"lower one does not clip", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND p = Top(10, 10, 300, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    // A child made later goes below the earlier ones.
    HWND upper = Child(p, 10, 10, 120, 120, 1, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    HWND lower = Child(p, 20, 20, 100, 100, 2, WS_CHILD | WS_VISIBLE | c.lowerStyle);
    Painter(p, kRed);
    Painter(upper, kGreen);
    Painter(lower, kBlue);
    nv::test::RunUntilIdle();
    // One that does not clip paints after the one above it, and over it.
    ASSERT_EQ(At(p, 50, 50), c.lowerStyle != 0 ? kGreen : kBlue);
    // Something over both, in the parent, asks both to paint again.
    RECT both{0, 0, 200, 200};
    RedrawWindow(p, &both, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    RECT r;
    EXPECT_TRUE(GetUpdateRect(upper, &r, FALSE));
    EXPECT_EQ(GetUpdateRect(lower, &r, FALSE) != FALSE, c.lowerStyle == 0);
    if (!c.uncover) {
      DestroyWindow(p);
      continue;
    }
    nv::test::RunUntilIdle();
    // The upper one's green is on the screen there; once uncovered, the
    // lower one's blue.
    ASSERT_EQ(At(p, 50, 50), kGreen);
    c.uncover(upper, lower);
    nv::test::RunUntilIdle();
    EXPECT_EQ(At(p, 50, 50), kBlue);
    EXPECT_EQ(At(p, 110, 110), kBlue);
    DestroyWindow(p);
  }
}

// The screen stacks the top-level windows as their z-order does, through
// new windows, raising, lowering and hiding; a child changing places among
// its siblings moves no window on the screen.
TEST_F(Painting, TheScreenStacksTopLevelWindowsInTheirOrder) {
  HWND red = Top(100, 100, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND green = Top(150, 150, 100, 100, WS_POPUP | WS_VISIBLE);
  Painter(red, kRed);
  Painter(green, kGreen);
  HWND child = Child(red, 0, 0, 10, 10, 1, WS_CHILD | WS_VISIBLE);
  Child(red, 0, 0, 10, 10, 2, WS_CHILD | WS_VISIBLE);
  const POINT overlap{175, 175};
  const auto top = [&] {
    nv::test::RunUntilIdle();
    return nv::test::ScreenPixel(overlap.x, overlap.y);
  };
  const auto place = [](HWND h, HWND after) {
    SetWindowPos(h, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  };
  ASSERT_EQ(top(), kGreen) << "the newer window above";
  place(red, HWND_TOP);
  EXPECT_EQ(top(), kRed);
  place(child, HWND_BOTTOM);
  EXPECT_EQ(top(), kRed) << "a child's restacking";
  place(red, HWND_BOTTOM);
  EXPECT_EQ(top(), kGreen);
  HWND blue = Top(170, 170, 20, 20, WS_POPUP | WS_VISIBLE);
  Painter(blue, kBlue);
  InvalidateRect(blue, nullptr, TRUE);
  EXPECT_EQ(top(), kBlue) << "a new window above the others";
  place(blue, green);
  EXPECT_EQ(top(), kGreen) << "below the one it was put after";
  ShowWindow(green, SW_HIDE);
  EXPECT_EQ(top(), kBlue);
  place(blue, HWND_BOTTOM);
  EXPECT_EQ(top(), kRed);
}

TEST_F(Painting, RedrawWindowFlags) {
  HWND w = Top(10, 10, 200, 150);
  Painter(w, kRed);
  nv::test::RunUntilIdle();
  struct Case {
    const char* what;
    UINT flags;
    std::vector<UINT> now;    // sent before RedrawWindow returns
    std::vector<UINT> later;  // from the message loop
  } cases[] = {
      {"update now", RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW, {WM_PAINT, WM_ERASEBKGND}, {}},
      {"erase now", RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW, {WM_ERASEBKGND}, {WM_PAINT}},
      {"frame", RDW_INVALIDATE | RDW_FRAME, {}, {WM_PAINT, WM_NCPAINT}},
      {"internal paint", RDW_INTERNALPAINT, {}, {WM_PAINT}},
      {"validate", RDW_INVALIDATE | RDW_INTERNALPAINT, {}, {}},  // validated right away below
  };
  for (auto& c : cases) {
    Recorder::Get().Clear();
    RedrawWindow(w, nullptr, nullptr, c.flags);
    if (std::string(c.what) == "validate")
      RedrawWindow(w, nullptr, nullptr, RDW_VALIDATE | RDW_NOINTERNALPAINT);
    EXPECT_EQ(Recorder::Get().Messages(w, {WM_PAINT, WM_ERASEBKGND, WM_NCPAINT}), c.now) << c.what;
    Recorder::Get().Clear();
    nv::test::RunUntilIdle();
    EXPECT_EQ(Recorder::Get().Messages(w, {WM_PAINT, WM_NCPAINT}), c.later) << c.what;
  }
  // An internal paint has nothing to paint.
  RedrawWindow(w, nullptr, nullptr, RDW_INTERNALPAINT);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(IsRectEmpty(&rcPaint[w]));
}

TEST_F(Painting, DCsClipAndTheirDrawingIsPresented) {
  HWND p = Top(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
  HWND cover = Child(p, 0, 0, 50, 50, 1);
  HWND under = Child(p, 0, 0, 100, 100, 2);  // below `cover`
  Painter(p, kRed);
  Painter(cover, kGreen);
  Painter(under, kBlue);
  nv::test::RunUntilIdle();
  nv::test::TakePresentCount();
  // The lower sibling's DC cannot reach the part of it the upper one covers.
  HDC dc = GetDC(under);
  RECT all{0, 0, 100, 100};
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  FillRect(dc, &all, white);
  ReleaseDC(under, dc);
  EXPECT_EQ(At(p, 10, 10), kGreen);
  EXPECT_EQ(At(p, 70, 70), RGB(255, 255, 255));
  EXPECT_GE(nv::test::TakePresentCount(), 1);
  EXPECT_EQ(nv::test::ScreenPixel(100 + 70, 100 + 70), RGB(255, 255, 255));
  // A clip region given to GetDCEx, in client coordinates.
  dc = GetDCEx(p, CreateRectRgn(200, 0, 250, 50), DCX_INTERSECTRGN);
  RECT big{0, 0, 300, 200};
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FillRect(dc, &big, black);
  ReleaseDC(p, dc);
  EXPECT_EQ(At(p, 210, 10), RGB(0, 0, 0));
  EXPECT_EQ(At(p, 260, 10), kRed);
  EXPECT_EQ(WindowFromDC(dc), nullptr);  // released
  // The screen DC draws on the screen image.
  HDC screen = GetDC(nullptr);
  RECT s{0, 0, 10, 10};
  FillRect(screen, &s, black);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(nv::test::ScreenPixel(5, 5), RGB(0, 0, 0));
}

TEST_F(Painting, WindowDCReachesTheFrameAndClientDCDoesNot) {
  HWND w = Top(100, 100, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  nv::test::RunUntilIdle();
  HDC dc = GetDC(w);
  RECT huge{-50, -50, 500, 500};
  HBRUSH b = CreateSolidBrush(kBlue);
  FillRect(dc, &huge, b);
  ReleaseDC(w, dc);
  EXPECT_NE(nv::test::WindowPixel(w, 1, 1, false), kBlue);  // the frame is outside the client DC
  EXPECT_EQ(At(w, 1, 1), kBlue);
  dc = GetWindowDC(w);
  FillRect(dc, &huge, b);
  ReleaseDC(w, dc);
  EXPECT_EQ(nv::test::WindowPixel(w, 1, 1, false), kBlue);
  DeleteObject(b);
}

TEST_F(Painting, ScrollWindowExMovesPixelsAndInvalidatesTheRest) {
  HWND w = Top(10, 10, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND kid = Child(w, 10, 100, 20, 20);
  nv::test::RunUntilIdle();
  // A red band at rows 50..59.
  HDC dc = GetDC(w);
  RECT band{0, 50, 200, 60};
  HBRUSH b = CreateSolidBrush(kRed);
  FillRect(dc, &band, b);
  DeleteObject(b);
  ReleaseDC(w, dc);
  ValidateRect(w, nullptr);
  HRGN upd = CreateRectRgn(0, 0, 0, 0);
  RECT ur;
  int kind = ScrollWindowEx(w, 0, -20, nullptr, nullptr, upd, &ur, SW_INVALIDATE | SW_SCROLLCHILDREN);
  EXPECT_NE(kind, ERROR);
  EXPECT_EQ(At(w, 100, 35), kRed);  // moved up by 20
  EXPECT_TRUE(Same(ur, RECT{0, 180, 200, 200}));  // the strip that scrolled in
  RECT r;
  ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
  RECT both;
  UnionRect(&both, &r, &ur);
  EXPECT_TRUE(Same(both, r));  // the strip is invalid (with where the child was)
  RECT kr;
  GetWindowRect(kid, &kr);
  EXPECT_EQ(kr.top, 10 + 80);  // the child moved along
  DeleteObject(upd);
}

TEST_F(Painting, ShapedAndLayeredWindowsOnTheScreen) {
  HWND back = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  Painter(back, kBlue);
  HWND shaped = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  Painter(shaped, kRed);
  SetWindowRgn(shaped, CreateRectRgn(0, 0, 50, 50), TRUE);
  HWND layered = Top(100, 100, 100, 100, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
  Painter(layered, RGB(255, 255, 255));
  ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA));
  nv::test::RunUntilIdle();
  EXPECT_EQ(nv::test::ScreenPixel(10, 10), kRed);
  EXPECT_EQ(nv::test::ScreenPixel(75, 75), kBlue);  // outside the shape: the window below shows
  COLORREF mixed = nv::test::ScreenPixel(150, 150);  // half white over blue
  EXPECT_NEAR(GetRValue(mixed), 128, 2);
  EXPECT_NEAR(GetBValue(mixed), 255, 2);
  COLORREF key;
  BYTE alpha;
  DWORD flags;
  ASSERT_TRUE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));
  EXPECT_EQ(alpha, 128);
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
  // Reading back what lies under a popup before it shows.
  HWND popup = Top(0, 0, 60, 60, WS_POPUP);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetPixel(screen, 20, 20), kRed);
  ReleaseDC(nullptr, screen);
  (void)popup;
}

TEST_F(Painting, TheScreenImageShowsWhatWasPresentedWhenItIsRead) {
  // The screen image is composed when it is read; until then only the areas
  // presented wait for it. What a screen DC drew between two windows that
  // repaint stays, while the windows' own areas show their new pixels.
  HWND a = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND b = Top(200, 200, 100, 100, WS_POPUP | WS_VISIBLE);
  Painter(a, kRed);
  Painter(b, kRed);
  nv::test::RunUntilIdle();
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetPixel(screen, 50, 50), kRed);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT between{150, 150, 160, 160}, overA{10, 10, 20, 20};
  FillRect(screen, &between, black);
  FillRect(screen, &overA, black);
  ReleaseDC(nullptr, screen);
  for (COLORREF colour : {kGreen, kBlue}) {
    Painter(a, colour);
    Painter(b, colour);
    InvalidateRect(a, nullptr, FALSE);
    InvalidateRect(b, nullptr, FALSE);
    nv::test::RunUntilIdle();
    // A screen DC sees the windows' latest pixels without anyone reading the
    // screen first.
    screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, 15, 15), colour);
    EXPECT_EQ(GetPixel(screen, 250, 250), colour);
    EXPECT_EQ(GetPixel(screen, 155, 155), RGB(0, 0, 0));
    ReleaseDC(nullptr, screen);
  }
  EXPECT_EQ(nv::test::ScreenPixel(155, 155), RGB(0, 0, 0));
  EXPECT_EQ(nv::test::ScreenPixel(50, 50), kBlue);
  // Hiding a window shows the desktop under it again.
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(nv::test::ScreenPixel(250, 250), GetSysColor(COLOR_BACKGROUND));
}

// A thread that painted and then waits (for another thread, another
// process, a server's dialog) shows what it painted meanwhile, though no
// message loop of its own runs dry to show it.
TEST_F(Painting, AThreadThatWaitsShowsWhatItPainted) {
  nv::display::HeadlessDisplay* screen = nv::display::AsHeadless(nv::display::Current());
  ASSERT_NE(screen, nullptr);
  HWND w = Top(100, 100, 100, 100, WS_POPUP | WS_VISIBLE);
  Painter(w, kRed);
  nv::test::RunUntilIdle();
  ASSERT_EQ(nv::test::ScreenPixel(150, 150), kRed);
  Painter(w, kGreen);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  ASSERT_EQ(At(w, 50, 50), kGreen);
  // Another thread watches the display (reading the screen image would show
  // the pixels itself).
  screen->ResetPresentStats();
  HANDLE seen = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(seen, nullptr);
  bool presented = false;
  std::thread watcher([&] {
    // Presented once the painter waits (a last guard after that).
    presented = nv::test::WaitUntil([&] { return screen->PresentCount() > 0; }, 10000);
    SetEvent(seen);
  });
  EXPECT_EQ(nv::WaitServing(1, &seen, 0, INFINITE, 0), WAIT_OBJECT_0);
  watcher.join();
  CloseHandle(seen);
  EXPECT_TRUE(presented) << "what the waiting thread painted never reached the display";
  EXPECT_EQ(nv::test::ScreenPixel(150, 150), kGreen);
}

TEST_F(Painting, LockWindowUpdateAndSetRedrawHoldPaintingBack) {
  HWND w = Top(10, 10, 200, 150, WS_POPUP | WS_VISIBLE);
  Painter(w, kRed);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(LockWindowUpdate(w));
  EXPECT_FALSE(LockWindowUpdate(w));  // one window at a time
  HDC dc = GetDC(w);
  RECT all{0, 0, 200, 150};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(w, dc);
  EXPECT_EQ(At(w, 5, 5), kRed);  // drawing went nowhere
  Recorder::Get().Clear();
  LockWindowUpdate(nullptr);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(w, WM_PAINT), 1u);  // and the window paints again

  SendMessage(w, WM_SETREDRAW, FALSE, 0);
  Recorder::Get().Clear();
  InvalidateRect(w, nullptr, TRUE);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(w, WM_PAINT), 0u);
  SendMessage(w, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(Recorder::Get().Count(w, WM_PAINT), 1u);
  EXPECT_EQ(nv::test::ScreenPixel(15, 15), kRed);  // the surface never left the screen
}

TEST_F(Painting, DefaultFrameAndCaptionAreDrawn) {
  HWND w = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetWindowText(w, "Caption");
  nv::test::RunUntilIdle();
  // The active caption's colour fills the caption bar.
  int y = GetSystemMetrics(SM_CYFRAME) + 3;
  // The gradient starts with the caption colour at the left.
  int x = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(nv::test::WindowPixel(w, x, y, false), GetSysColor(COLOR_ACTIVECAPTION));
  // Along its top row each column has its own step of the gradient, up to
  // the far colour at the right.
  const auto gradientRowIs = [&](COLORREF from, COLORREF to) {
    const int top = GetSystemMetrics(SM_CYFRAME);
    const int width = 300 - 2 * x, span = width - 1;
    for (int i = 0; i < width; ++i) {
      const COLORREF want = RGB(GetRValue(from) + (GetRValue(to) - GetRValue(from)) * i / span,
                                GetGValue(from) + (GetGValue(to) - GetGValue(from)) * i / span,
                                GetBValue(from) + (GetBValue(to) - GetBValue(from)) * i / span);
      if (nv::test::WindowPixel(w, x + i, top, false) != want) return ::testing::AssertionFailure() << "column " << i;
    }
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(gradientRowIs(GetSysColor(COLOR_ACTIVECAPTION), GetSysColor(COLOR_GRADIENTACTIVECAPTION)));
  SendMessage(w, WM_NCACTIVATE, FALSE, 0);
  EXPECT_EQ(nv::test::WindowPixel(w, x, y, false), GetSysColor(COLOR_INACTIVECAPTION));
  EXPECT_TRUE(gradientRowIs(GetSysColor(COLOR_INACTIVECAPTION), GetSysColor(COLOR_GRADIENTINACTIVECAPTION)));
  std::string png = std::string(getenv("NORVALE_SESSION")) + "/../frame.png";
  EXPECT_TRUE(nv::test::SaveWindowPng(w, png.c_str()));
}

TEST_F(Painting, CaretBlinksOnTheClockAndSurvivesPaints) {
  NvClockSetManual(TRUE);
  HWND w = Top(10, 10, 100, 100, WS_POPUP | WS_VISIBLE);
  const COLORREF white = RGB(255, 255, 255);
  Painter(w, white);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
  SetCaretPos(5, 5);
  EXPECT_EQ(At(w, 5, 5), white);  // created hidden
  ShowCaret(w);
  EXPECT_EQ(At(w, 5, 5), RGB(0, 0, 0));
  nv::test::RunFor(GetCaretBlinkTime());
  EXPECT_EQ(At(w, 5, 5), white);  // blinked off
  nv::test::RunFor(GetCaretBlinkTime());
  EXPECT_EQ(At(w, 5, 5), RGB(0, 0, 0));
  // A paint over it hides it for the paint and shows it again after.
  InvalidateRect(w, nullptr, TRUE);
  nv::test::RunUntilIdle();
  EXPECT_EQ(At(w, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(At(w, 50, 50), white);
  HideCaret(w);
  EXPECT_EQ(At(w, 5, 5), white);
  ShowCaret(w);
  POINT p;
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 5);
  EXPECT_TRUE(DestroyCaret());
  EXPECT_EQ(At(w, 5, 5), white);
  EXPECT_FALSE(ShowCaret(w));
}
