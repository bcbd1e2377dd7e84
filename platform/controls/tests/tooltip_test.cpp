// Tooltips on the manual clock: the initial, automatic-pop and reshow
// delays, where the tip goes (and a TTN_SHOW handler that places it), its
// size for multi-line and wrapped text, popping, and tooltips made without
// a parent window.
#include "controls_test_support.h"

#include <win/testing.h>

#include <functional>

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

struct TipNotes {
  std::vector<std::pair<UINT, UINT_PTR>> heard;  // code, tool id
  std::function<LRESULT(HWND tip, NMHDR*)> onShow;
  const char* callbackText = "from the callback";
};
TipNotes g_tips;
WNDPROC g_prevParent = nullptr;

LRESULT CALLBACK TipParent(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    auto* h = reinterpret_cast<NMHDR*>(lp);
    g_tips.heard.push_back({h->code, h->idFrom});
    if (h->code == TTN_NEEDTEXT) {
      auto* di = reinterpret_cast<NMTTDISPINFO*>(lp);
      di->lpszText = const_cast<char*>(g_tips.callbackText);
    }
    if (h->code == TTN_SHOW && g_tips.onShow) return g_tips.onShow(h->hwndFrom, h);
    return 0;
  }
  return CallWindowProc(g_prevParent, hwnd, msg, wp, lp);
}

class ToolTipTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    g_tips = TipNotes{};
    g_prevParent = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TipParent)));
    NvClockSetManual(TRUE);
  }
  void TearDown() override {
    if (tip_ && IsWindow(tip_)) DestroyWindow(tip_);
    ControlsTest::TearDown();
  }
  // A tooltip with two rectangle tools on the parent: 1 at (10,10)-(110,60)
  // with its own text, 2 at (200,10)-(300,60) asking by callback.
  HWND Tip(HWND owner, DWORD style = 0) {
    tip_ = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | style, 0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
    EXPECT_NE(tip_, nullptr);
    AddTool(1, RECT{10, 10, 110, 60}, const_cast<char*>("First tool"));
    AddTool(2, RECT{200, 10, 300, 60}, LPSTR_TEXTCALLBACK);
    return tip_;
  }
  void AddTool(UINT_PTR id, RECT r, LPSTR text) {
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = parent_;
    ti.uId = id;
    ti.rect = r;
    ti.lpszText = text;
    EXPECT_TRUE(SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  }
  void HoverAt(int x, int y) {
    POINT p = At(parent_, x, y);
    nv::test::MouseMove(p.x, p.y);
    nv::test::RunUntilIdle();
  }
  bool Shown() const { return IsWindowVisible(tip_) != 0; }
  RECT TipRect() const {
    RECT r{};
    GetWindowRect(tip_, &r);
    return r;
  }
  int Count(UINT code) const {
    int n = 0;
    for (auto& h : g_tips.heard) n += h.first == code;
    return n;
  }
  HWND tip_ = nullptr;
};

TEST_F(ToolTipTest, DelaysOnTheClock) {
  Tip(parent_);
  UINT initial = GetDoubleClickTime();
  EXPECT_EQ(SendMessage(tip_, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), static_cast<LRESULT>(initial * 10));
  SendMessage(tip_, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 400);
  struct Step {
    const char* what;
    int x, y;      // hover here first (-1: stay)
    DWORD wait;
    bool shown;
  } steps[] = {
      {"just arrived", 50, 30, 390, false},
      {"initial delay over", -1, -1, 10, true},
      {"moving inside the tool keeps it", 60, 35, 100, true},
      {"popped after the auto-pop delay", -1, -1, 3900, false},
      {"not again while the mouse stays", -1, -1, 2000, false},
      {"off every tool", 150, 100, 1000, false},
      {"back on: the whole initial delay again", 50, 30, 390, false},
      {"shown", -1, -1, 10, true},
      {"to the next tool: hidden at once", 250, 30, 0, false},
      {"and shown after the short reshow delay", -1, -1, 80, true},
  };
  for (const Step& k : steps) {
    if (k.x >= 0) HoverAt(k.x, k.y);
    if (k.wait) nv::test::RunFor(k.wait);
    EXPECT_EQ(Shown(), k.shown) << k.what;
  }
  char buf[80] = {};
  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  ti.lpszText = buf;
  ASSERT_TRUE(SendMessage(tip_, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(ti.uId, 2u);
  EXPECT_EQ(ti.lpszText, LPSTR_TEXTCALLBACK);
  // Every show is announced and every hide reported, to the tool's window.
  EXPECT_EQ(Count(TTN_SHOW), 3);
  EXPECT_EQ(Count(TTN_POP), 2);
  EXPECT_EQ(Count(TTN_NEEDTEXT), 1);
  // The tip never took the activation.
  EXPECT_EQ(GetActiveWindow(), parent_);
}

TEST_F(ToolTipTest, PlacementBelowTheMouseOrWhereTheHandlerPutIt) {
  Tip(parent_);
  HoverAt(50, 30);
  nv::test::RunFor(GetDoubleClickTime());
  ASSERT_TRUE(Shown());
  POINT m = At(parent_, 50, 30);
  RECT r = TipRect();
  EXPECT_EQ(r.left, m.x);
  EXPECT_GT(r.top, m.y);  // clear of the pointer
  EXPECT_LT(r.top, m.y + 40);

  // A handler that places the tip itself answers nonzero: it stays there.
  SendMessage(tip_, TTM_POP, 0, 0);
  EXPECT_FALSE(Shown());
  g_tips.onShow = [](HWND tip, NMHDR*) -> LRESULT {
    SetWindowPos(tip, nullptr, 5, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  };
  HoverAt(150, 100);
  HoverAt(250, 30);
  nv::test::RunFor(GetDoubleClickTime());
  ASSERT_TRUE(Shown());
  EXPECT_EQ(TipRect().left, 5);
  EXPECT_EQ(TipRect().top, 7);
  // An answer of zero leaves the placement to the tip.
  g_tips.onShow = [](HWND tip, NMHDR*) -> LRESULT {
    SetWindowPos(tip, nullptr, 5, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return FALSE;
  };
  HoverAt(150, 100);
  HoverAt(50, 30);
  nv::test::RunFor(GetDoubleClickTime());
  EXPECT_EQ(TipRect().left, m.x);
}

TEST_F(ToolTipTest, SizeFollowsLinesAndMaximumWidth) {
  Tip(parent_);
  auto shownSize = [&](const char* text) {
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = parent_;
    ti.uId = 1;
    ti.lpszText = const_cast<char*>(text);
    SendMessage(tip_, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
    HoverAt(150, 100);
    HoverAt(50, 30);
    nv::test::RunFor(GetDoubleClickTime());
    EXPECT_TRUE(Shown()) << text;
    RECT r = TipRect();
    return SIZE{r.right - r.left, r.bottom - r.top};
  };
  SIZE one = shownSize("Line");
  SIZE three = shownSize("Line\nLine\nLine");
  EXPECT_EQ(three.cx, one.cx);
  int line = one.cy - 6;  // less the margins and border
  EXPECT_EQ(three.cy, one.cy + 2 * line);
  const char* longText = "a long description of what this button does when pressed";
  SIZE wide = shownSize(longText);
  EXPECT_EQ(wide.cy, one.cy);  // no maximum width: one line however long
  EXPECT_EQ(SendMessage(tip_, TTM_SETMAXTIPWIDTH, 0, 120), -1);
  SIZE wrapped = shownSize(longText);
  EXPECT_LE(wrapped.cx, 120 + 10);
  EXPECT_GE(wrapped.cy, one.cy + 2 * line);
}

TEST_F(ToolTipTest, PopClickDeactivateAndDeletedTools) {
  Tip(parent_);
  HoverAt(50, 30);
  nv::test::RunFor(GetDoubleClickTime());
  ASSERT_TRUE(Shown());
  ClickAt(parent_, 50, 30);  // a click dismisses the tip
  EXPECT_FALSE(Shown());
  nv::test::RunFor(2 * GetDoubleClickTime());
  EXPECT_FALSE(Shown());

  SendMessage(tip_, TTM_ACTIVATE, FALSE, 0);
  HoverAt(250, 30);
  nv::test::RunFor(2 * GetDoubleClickTime());
  EXPECT_FALSE(Shown());
  SendMessage(tip_, TTM_ACTIVATE, TRUE, 0);

  // Deleting the tool on display takes its tip away; the list shrinks.
  HoverAt(150, 100);
  HoverAt(50, 30);
  nv::test::RunFor(GetDoubleClickTime());
  ASSERT_TRUE(Shown());
  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = parent_;
  ti.uId = 1;
  SendMessage(tip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_FALSE(Shown());
  EXPECT_EQ(SendMessage(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_FALSE(SendMessage(tip_, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti)));
  ti.uId = 2;
  EXPECT_TRUE(SendMessage(tip_, TTM_ENUMTOOLS, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_FALSE(SendMessage(tip_, TTM_ENUMTOOLS, 1, reinterpret_cast<LPARAM>(&ti)));
  // The remaining tool still works through the subclass.
  HoverAt(250, 30);
  nv::test::RunFor(GetDoubleClickTime());
  EXPECT_TRUE(Shown());
}

// A tip goes with its tool: when the tool's window or one of its parents
// hides, when the window is destroyed, and when the mouse moves off to a
// window that relays nothing. The tip does not wait for its automatic pop,
// and the tool shows its tip again once the mouse comes back to it.
TEST_F(ToolTipTest, TheTipGoesWhenItsToolCanNoLongerBePointedAt) {
  struct Case {
    const char* what;
    std::function<void(HWND tool, HWND other)> act;
    std::function<void(HWND tool)> undo;  // null: the tool is gone for good
  } cases[] = {
      {"the tool's window hides", [](HWND tool, HWND) { ShowWindow(tool, SW_HIDE); },
       [](HWND tool) { ShowWindow(tool, SW_SHOWNA); }},
      {"its parent hides", [this](HWND, HWND) { ShowWindow(parent_, SW_HIDE); },
       [this](HWND) { ShowWindow(parent_, SW_SHOWNA); }},
      {"it is destroyed", [](HWND tool, HWND) { DestroyWindow(tool); }, nullptr},
      {"the mouse moves to a window that relays nothing",
       [](HWND, HWND other) {
         POINT p = At(other, 10, 10);
         nv::test::MouseMove(p.x, p.y);
       },
       [](HWND tool) {
         POINT p = At(tool, 20, 10);
         nv::test::MouseMove(p.x, p.y);
       }},
  };
  tip_ = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(tip_, nullptr);
  UINT_PTR id = 100;
  for (const Case& c : cases) {
    HWND tool = Make(WC_BUTTON, BS_PUSHBUTTON, 10, 100, 80, 24, static_cast<int>(++id), "Tool");
    HWND other = Make(WC_STATIC, 0, 10, 200, 80, 24, static_cast<int>(++id), "Other");
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = parent_;
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    ti.lpszText = const_cast<char*>("Starts it");
    ASSERT_TRUE(SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti))) << c.what;
    auto hover = [&] {
      POINT p = At(tool, 40, 12);
      nv::test::MouseMove(p.x, p.y);
      nv::test::RunUntilIdle();
      nv::test::RunFor(GetDoubleClickTime());
    };
    hover();
    ASSERT_TRUE(Shown()) << c.what;
    c.act(tool, other);
    nv::test::RunUntilIdle();
    nv::test::RunFor(200);  // well within the automatic pop
    EXPECT_FALSE(Shown()) << c.what;
    if (c.undo) {
      c.undo(tool);
      hover();
      EXPECT_TRUE(Shown()) << c.what << ": the tool is back";
      // Hidden while the tip waits for its initial delay: no tip appears.
      POINT away = At(parent_, 300, 300);
      nv::test::MouseMove(away.x, away.y);
      nv::test::RunUntilIdle();
      POINT p = At(tool, 40, 12);
      nv::test::MouseMove(p.x, p.y);
      nv::test::RunUntilIdle();
      c.act(tool, other);
      nv::test::RunUntilIdle();
      nv::test::RunFor(2 * GetDoubleClickTime());
      EXPECT_FALSE(Shown()) << c.what << ": during the initial delay";
      c.undo(tool);
      nv::test::RunUntilIdle();
    }
    SendMessage(tip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    if (IsWindow(tool)) DestroyWindow(tool);
    DestroyWindow(other);
  }
}

TEST_F(ToolTipTest, WorksWithoutAParentWindowAndByRelay) {
  tip_ = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(tip_, nullptr);
  EXPECT_EQ(GetParent(tip_), nullptr);
  EXPECT_TRUE(GetWindowLong(tip_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  HWND button = Make(WC_BUTTON, BS_PUSHBUTTON, 10, 100, 80, 24, 77, "Go");
  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = parent_;
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = const_cast<char*>("Starts it");
  ASSERT_TRUE(SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_FALSE(SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));  // once only
  MSG m{};
  m.hwnd = button;
  m.message = WM_MOUSEMOVE;
  m.lParam = MAKELPARAM(40, 12);
  SendMessage(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  nv::test::RunFor(GetDoubleClickTime());
  EXPECT_TRUE(Shown());
  TTHITTESTINFO h{};
  h.hwnd = button;
  h.pt = POINT{5, 5};
  h.ti.cbSize = sizeof h.ti;
  EXPECT_TRUE(SendMessage(tip_, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&h)));
  EXPECT_EQ(h.ti.uId, reinterpret_cast<UINT_PTR>(button));
  char buf[80] = {};
  ti.lpszText = buf;
  SendMessage(tip_, TTM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(buf, "Starts it");
}

}  // namespace
