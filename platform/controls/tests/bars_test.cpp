// Progress bars, up-down controls, tab controls and rebars: positions and
// ranges, the parent's say over changes, repeat timing on the manual clock,
// buddies, and band layout.
#include "controls_test_support.h"

#include <win/binding.h>
#include <win/testing.h>

#include <functional>
#include <map>

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

// What the parent heard by WM_NOTIFY, and how it answers.
struct Notes {
  std::vector<UINT> codes;
  std::vector<std::pair<int, int>> deltas;  // UDN_DELTAPOS: iPos, iDelta
  std::vector<int> selAtChanging;           // TCN_SELCHANGING: the selection then
  std::function<LRESULT(NMHDR*)> answer;
};
Notes g_notes;
WNDPROC g_prevParent = nullptr;

LRESULT CALLBACK NotifyParent(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    g_notes.codes.push_back(hdr->code);
    if (hdr->code == UDN_DELTAPOS) {
      auto* ud = reinterpret_cast<NMUPDOWN*>(lp);
      g_notes.deltas.push_back({ud->iPos, ud->iDelta});
    }
    if (hdr->code == TCN_SELCHANGING) g_notes.selAtChanging.push_back(TabCtrl_GetCurSel(hdr->hwndFrom));
    return g_notes.answer ? g_notes.answer(hdr) : 0;
  }
  return CallWindowProc(g_prevParent, hwnd, msg, wp, lp);
}

class BarsTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    g_notes = Notes{};
    g_prevParent = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NotifyParent)));
  }
  std::vector<int> Scrolls(UINT msg = WM_VSCROLL) {
    std::vector<int> out;
    for (const Heard& h : Log().Of(msg)) out.push_back(h.code == SB_THUMBPOSITION ? h.pos : -1000 - h.code);
    return out;
  }
  static constexpr int kEnd = -1000 - SB_ENDSCROLL;
};

// ------------------------------------------------------------------ progress
TEST_F(BarsTest, ProgressPositionsStayInRangeAndAnswerTheOldValue) {
  HWND pb = Make(PROGRESS_CLASS, 0, 10, 10, 200, 18);
  EXPECT_EQ(SendMessage(pb, PBM_SETRANGE32, 10, 50), MAKELPARAM(0, 100));
  struct Step {
    UINT msg;
    WPARAM wp;
    LRESULT answer;  // the old position (or old step)
    int pos;         // afterwards
  } steps[] = {
      {PBM_SETPOS, 30, 10, 30},  {PBM_SETPOS, 99, 30, 50},   {PBM_SETPOS, 0, 50, 10},
      {PBM_DELTAPOS, 15, 10, 25}, {PBM_SETSTEP, 20, 10, 25}, {PBM_STEPIT, 0, 25, 45},
      {PBM_STEPIT, 0, 45, 25},  // past the end it starts again from the bottom
  };
  for (const Step& k : steps) {
    EXPECT_EQ(SendMessage(pb, k.msg, k.wp, 0), k.answer) << "msg " << k.msg << " wp " << k.wp;
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), k.pos) << "msg " << k.msg << " wp " << k.wp;
  }
  PBRANGE r{};
  EXPECT_EQ(SendMessage(pb, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), 10);
  EXPECT_EQ(r.iHigh, 50);
  // A range that shrinks under the position pulls it in.
  SendMessage(pb, PBM_SETRANGE, 0, MAKELPARAM(0, 20));
  EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 20);
}

TEST_F(BarsTest, ProgressFillsInProportion) {
  HWND pb = Make(PROGRESS_CLASS, PBS_SMOOTH, 10, 10, 202, 20);
  SendMessage(pb, PBM_SETBARCOLOR, 0, RGB(255, 0, 0));
  SendMessage(pb, PBM_SETPOS, 25, 0);
  UpdateWindow(pb);
  nv::test::RunUntilIdle();
  EXPECT_EQ(nv::test::WindowPixel(pb, 40, 10), RGB(255, 0, 0));
  EXPECT_NE(nv::test::WindowPixel(pb, 60, 10), RGB(255, 0, 0));
}

// ------------------------------------------------------------------ up-down
TEST_F(BarsTest, UpDownStepsClampOrWrapAtTheEnds) {
  struct Case {
    DWORD style;
    int lower, upper, start;
    bool up;
    int clicks;
    std::vector<int> heard;  // positions reported, kEnd for SB_ENDSCROLL
  } cases[] = {
      {0, 0, 3, 2, true, 2, {3, kEnd, kEnd}},                  // stops at the top: nothing but the end
      {UDS_WRAP, 0, 3, 2, true, 2, {3, kEnd, 0, kEnd}},        // rounds to the bottom
      {UDS_WRAP, 0, 3, 1, false, 2, {0, kEnd, 3, kEnd}},       // and from the bottom to the top
      {0, 10, 0, 5, true, 1, {4, kEnd}},                       // an upside-down range counts down
      {0, -5, 5, 0, false, 1, {-1, kEnd}},                     // negative positions survive
  };
  for (const Case& k : cases) {
    Log().Clear();
    HWND ud = Make(UPDOWN_CLASS, k.style, 10, 10, 16, 40, 20);
    SendMessage(ud, UDM_SETRANGE32, k.lower, k.upper);
    SendMessage(ud, UDM_SETPOS32, 0, k.start);
    for (int i = 0; i < k.clicks; ++i) ClickAt(ud, 8, k.up ? 5 : 35);
    EXPECT_EQ(Scrolls(), k.heard) << "style " << k.style << " range " << k.lower << ".." << k.upper;
    DestroyWindow(ud);
  }
}

TEST_F(BarsTest, UpDownParentMayRefuseOrChangeTheStep) {
  HWND ud = Make(UPDOWN_CLASS, UDS_HORZ, 10, 10, 40, 16);
  SendMessage(ud, UDM_SETRANGE32, 0, 100);
  SendMessage(ud, UDM_SETPOS32, 0, 50);
  g_notes.answer = [](NMHDR* h) -> LRESULT {
    auto* nm = reinterpret_cast<NMUPDOWN*>(h);
    if (nm->iDelta < 0) return TRUE;  // refuse going down
    nm->iDelta = 10;
    return 0;
  };
  ClickAt(ud, 35, 8);  // right half: up
  ClickAt(ud, 5, 8);   // left half: down, refused
  EXPECT_EQ(g_notes.deltas, (std::vector<std::pair<int, int>>{{50, 1}, {60, -1}}));
  EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 60);
  EXPECT_EQ(Scrolls(WM_HSCROLL), (std::vector<int>{60, kEnd, kEnd}));
}

TEST_F(BarsTest, UpDownBuddyShowsReadsAndFollowsArrowKeys) {
  HWND edit = Make(WC_EDIT, WS_BORDER | WS_TABSTOP, 10, 10, 100, 22, 30);
  HWND ud = Make(UPDOWN_CLASS, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 16, 22, 31);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(ud, UDM_GETBUDDY, 0, 0)), edit);
  // The arrows sit at the buddy's right edge, inside its old width.
  RECT e{}, u{};
  GetWindowRect(edit, &e);
  GetWindowRect(ud, &u);
  EXPECT_EQ(e.right, u.left);
  EXPECT_EQ(u.right - e.left, 100);

  SendMessage(ud, UDM_SETRANGE32, 0, 5000);
  SendMessage(ud, UDM_SETPOS32, 0, 999);
  EXPECT_EQ(Text(edit), "999");
  SetFocus(edit);
  Key(VK_UP);
  EXPECT_EQ(Text(edit), "1,000");  // thousands grouped unless UDS_NOTHOUSANDS

  struct Case {
    const char* typed;
    int pos;
    BOOL error;
  } cases[] = {{"1,234", 1234, FALSE}, {"42", 42, FALSE}, {"abc", 42, TRUE}, {"9999", 42, TRUE}};
  for (const Case& k : cases) {
    SetWindowText(edit, k.typed);
    BOOL err = -1;
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&err)), k.pos) << k.typed;
    EXPECT_EQ(err, k.error) << k.typed;
  }
  // Stepping from text that is no number goes on from the last good position.
  Key(VK_DOWN);
  EXPECT_EQ(Text(edit), "41");
}

TEST_F(BarsTest, UpDownRepeatsWhileHeldAndSpeedsUp) {
  NvClockSetManual(TRUE);
  HWND ud = Make(UPDOWN_CLASS, 0, 10, 10, 16, 40);
  SendMessage(ud, UDM_SETRANGE32, 0, 1000);
  POINT up = At(ud, 8, 5);
  nv::test::MouseDown(up.x, up.y);
  nv::test::RunUntilIdle();
  auto pos = [&] { return static_cast<int>(SendMessage(ud, UDM_GETPOS32, 0, 0)); };
  struct Mark {
    DWORD after;  // ms since the press
    int pos;
  } marks[] = {
      {0, 1},      // the press steps once
      {390, 1},    // nothing before the first repeat
      {400, 2},    // then one step per 100 ms
      {1000, 8},
      {1900, 17},
      {2000, 22},  // after two seconds, by five
      {2100, 27},
  };
  DWORD done = 0;
  for (const Mark& m : marks) {
    if (m.after > done) nv::test::RunFor(m.after - done, 10);
    done = m.after;
    EXPECT_EQ(pos(), m.pos) << "at " << m.after << " ms";
  }
  // Off the arrow it pauses; back on it, it goes on.
  POINT away = At(ud, 8, 70);
  nv::test::MouseMove(away.x, away.y);
  nv::test::RunFor(300);
  EXPECT_EQ(pos(), 27);
  nv::test::MouseMove(up.x, up.y);
  nv::test::RunFor(100);
  EXPECT_EQ(pos(), 32);
  nv::test::MouseUp(up.x, up.y);
  nv::test::RunUntilIdle();
  nv::test::RunFor(500);
  EXPECT_EQ(pos(), 32);
  EXPECT_EQ(Scrolls().back(), kEnd);
}

// A subclass that paints the face itself and follows the mouse, passing the
// button messages on, must not stop the repeat.
LRESULT CALLBACK FacePainter(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, void*) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_MOUSEMOVE) {
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&t);
  }
  return nv::CallNextSubclass(hwnd, msg, wp, lp);
}

TEST_F(BarsTest, UpDownRepeatSurvivesASubclassThatPaints) {
  NvClockSetManual(TRUE);
  HWND ud = Make(UPDOWN_CLASS, 0, 10, 10, 16, 40);
  SendMessage(ud, UDM_SETRANGE32, 0, 100);
  nv::PushSubclass(ud, FacePainter, nullptr);
  POINT down = At(ud, 8, 35);
  SendMessage(ud, UDM_SETPOS32, 0, 50);
  nv::test::MouseDown(down.x, down.y);
  nv::test::MouseMove(down.x, down.y + 1);
  nv::test::RunFor(600);
  nv::test::MouseUp(down.x, down.y + 1);
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 50 - 1 - 3);
  EXPECT_EQ(nv::test::WindowPixel(ud, 8, 20), RGB(0, 0, 0));
  nv::RemoveSubclass(ud, FacePainter, nullptr);
}

// ------------------------------------------------------------------ tab
HWND MakeTabs(ControlsTest*, HWND tab, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* n : names) {
    TCITEM it{};
    it.mask = TCIF_TEXT | TCIF_PARAM;
    it.pszText = const_cast<char*>(n);
    it.lParam = 100 + i;
    TabCtrl_InsertItem(tab, i++, &it);
  }
  return tab;
}

TEST_F(BarsTest, TabUserChoiceIsOfferedToTheParentFirst) {
  HWND tab = Make(WC_TABCONTROL, 0, 10, 10, 300, 150);
  MakeTabs(this, tab, {"One", "Two", "Three"});
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
  RECT r2{}, r3{};
  ASSERT_TRUE(TabCtrl_GetItemRect(tab, 1, &r2));
  ASSERT_TRUE(TabCtrl_GetItemRect(tab, 2, &r3));
  EXPECT_EQ(r2.right, r3.left);

  bool refuse = true;
  g_notes.answer = [&](NMHDR* h) -> LRESULT { return h->code == TCN_SELCHANGING && refuse; };
  ClickAt(tab, (r3.left + r3.right) / 2, (r3.top + r3.bottom) / 2);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
  EXPECT_EQ(g_notes.codes, (std::vector<UINT>{TCN_SELCHANGING}));
  refuse = false;
  g_notes.codes.clear();
  ClickAt(tab, (r3.left + r3.right) / 2, (r3.top + r3.bottom) / 2);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 2);
  EXPECT_EQ(g_notes.codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
  EXPECT_EQ(g_notes.selAtChanging.back(), 0);  // the old choice still stands while asked
  g_notes.codes.clear();
  Key(VK_LEFT);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);
  EXPECT_EQ(g_notes.codes, (std::vector<UINT>{TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}));
  // The program's choice is not asked about.
  g_notes.codes.clear();
  EXPECT_EQ(TabCtrl_SetCurSel(tab, 0), 1);
  EXPECT_EQ(TabCtrl_SetCurSel(tab, 7), -1);
  EXPECT_TRUE(g_notes.codes.empty());
}

TEST_F(BarsTest, TabItemsDeleteAndShiftTheSelection) {
  HWND tab = Make(WC_TABCONTROL, 0, 10, 10, 300, 150);
  MakeTabs(this, tab, {"A", "B", "C", "D"});
  TabCtrl_SetCurSel(tab, 2);
  struct Step {
    int remove;
    BOOL ok;
    int sel;
    int count;
  } steps[] = {{0, TRUE, 1, 3}, {9, FALSE, 1, 3}, {2, TRUE, 1, 2}, {1, TRUE, -1, 1}};
  for (const Step& k : steps) {
    EXPECT_EQ(TabCtrl_DeleteItem(tab, k.remove), k.ok) << k.remove;
    EXPECT_EQ(TabCtrl_GetCurSel(tab), k.sel) << k.remove;
    EXPECT_EQ(TabCtrl_GetItemCount(tab), k.count) << k.remove;
  }
  TCITEM it{};
  char buf[8] = "x";
  it.mask = TCIF_TEXT | TCIF_PARAM;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  EXPECT_TRUE(SendMessage(tab, TCM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_STREQ(buf, "B");
  EXPECT_EQ(it.lParam, 101);
  EXPECT_FALSE(SendMessage(tab, TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&it)));
}

TEST_F(BarsTest, TabRowsAndDisplayArea) {
  HWND tab = Make(WC_TABCONTROL, TCS_MULTILINE, 10, 10, 160, 200);
  EXPECT_EQ(SendMessage(tab, TCM_GETROWCOUNT, 0, 0), 1);
  MakeTabs(this, tab, {"General", "Advanced", "Colours", "Fonts", "About"});
  int rows = static_cast<int>(SendMessage(tab, TCM_GETROWCOUNT, 0, 0));
  EXPECT_GE(rows, 2);
  RECT first{}, last{};
  TabCtrl_GetItemRect(tab, 0, &first);
  TabCtrl_GetItemRect(tab, 4, &last);
  EXPECT_GT(last.top, first.top);
  // The display area starts below every row, and the two conversions undo
  // each other.
  RECT r{0, 0, 160, 200};
  TabCtrl_AdjustRect(tab, FALSE, &r);
  EXPECT_GE(r.top, last.bottom);
  TabCtrl_AdjustRect(tab, TRUE, &r);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 160);
  TCHITTESTINFO h{{(last.left + last.right) / 2, (last.top + last.bottom) / 2}, 0};
  EXPECT_EQ(TabCtrl_HitTest(tab, &h), 4);
  h.pt = POINT{150, 190};
  EXPECT_EQ(TabCtrl_HitTest(tab, &h), -1);
  EXPECT_EQ(h.flags, static_cast<UINT>(TCHT_NOWHERE));
}

// ------------------------------------------------------------------ rebar
class RebarTest : public BarsTest {
 protected:
  HWND Bar(DWORD style = RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NOPARENTALIGN) {
    return Make(REBARCLASSNAME, style | WS_CLIPCHILDREN, 0, 0, 400, 10, 50);
  }
  HWND AddBand(HWND bar, UINT id, UINT cxMin, UINT cyMin, UINT cx, UINT style = 0, int at = -1) {
    HWND child = CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, bar, nullptr, nullptr, nullptr);
    REBARBANDINFO bi{};
    bi.cbSize = sizeof bi;
    bi.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID;
    bi.fStyle = style;
    bi.hwndChild = child;
    bi.cxMinChild = cxMin;
    bi.cyMinChild = cyMin;
    bi.cx = cx;
    bi.wID = id;
    EXPECT_TRUE(SendMessage(bar, RB_INSERTBAND, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&bi)));
    return child;
  }
  static RECT BandRect(HWND bar, UINT id) {
    RECT r{-1, -1, -1, -1};
    int i = static_cast<int>(SendMessage(bar, RB_IDTOINDEX, id, 0));
    SendMessage(bar, RB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  static std::vector<UINT> Order(HWND bar) {
    std::vector<UINT> ids;
    int n = static_cast<int>(SendMessage(bar, RB_GETBANDCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      REBARBANDINFO bi{};
      bi.cbSize = sizeof bi;
      bi.fMask = RBBIM_ID;
      SendMessage(bar, RB_GETBANDINFO, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&bi));
      ids.push_back(bi.wID);
    }
    return ids;
  }
};

TEST_F(RebarTest, BandInfoComesBackExactlyAsSet) {
  HWND bar = Bar();
  AddBand(bar, 1, 60, 22, 150);
  AddBand(bar, 2, 80, 22, 120, RBBS_FIXEDSIZE | RBBS_CHILDEDGE);
  // What the framework saves is what it reads; putting it back and reading
  // again must give the same record, however often.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 2; ++i) {
      REBARBANDINFO got{};
      got.cbSize = sizeof got;
      got.fMask = RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID;
      ASSERT_TRUE(SendMessage(bar, RB_GETBANDINFO, i, reinterpret_cast<LPARAM>(&got)));
      EXPECT_EQ(got.cxMinChild, i == 0 ? 60u : 80u) << "round " << round;
      EXPECT_EQ(got.cx, i == 0 ? 150u : 120u) << "round " << round;
      EXPECT_EQ(got.cyMinChild, 22u);
      EXPECT_EQ(got.fStyle, i == 0 ? 0u : static_cast<UINT>(RBBS_FIXEDSIZE | RBBS_CHILDEDGE));
      ASSERT_TRUE(SendMessage(bar, RB_SETBANDINFO, i, reinterpret_cast<LPARAM>(&got)));
    }
  }
  REBARBANDINFO bad{};
  bad.cbSize = sizeof bad;
  EXPECT_FALSE(SendMessage(bar, RB_GETBANDINFO, 2, reinterpret_cast<LPARAM>(&bad)));
  bad.cbSize = 4;
  EXPECT_FALSE(SendMessage(bar, RB_SETBANDINFO, 0, reinterpret_cast<LPARAM>(&bad)));
}

TEST_F(RebarTest, BandsMoveHideAndWrap) {
  HWND bar = Bar();
  AddBand(bar, 1, 100, 20, 150);
  HWND c2 = AddBand(bar, 2, 100, 30, 120);
  AddBand(bar, 3, 50, 20, 80, 0, 0);  // inserted first
  EXPECT_EQ(Order(bar), (std::vector<UINT>{3, 1, 2}));
  EXPECT_EQ(SendMessage(bar, RB_GETROWCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(bar, RB_GETBARHEIGHT, 0, 0), 30);  // the tallest band of the row
  RECT bar1 = BandRect(bar, 1), bar2 = BandRect(bar, 2);
  EXPECT_EQ(bar1.right, bar2.left);
  EXPECT_EQ(bar2.right, 400);  // the last band takes the rest

  EXPECT_TRUE(SendMessage(bar, RB_MOVEBAND, 2, 0));
  EXPECT_EQ(Order(bar), (std::vector<UINT>{2, 3, 1}));
  EXPECT_FALSE(SendMessage(bar, RB_MOVEBAND, 0, 3));

  // A hidden band takes no room and hides its child.
  g_notes.codes.clear();
  SendMessage(bar, RB_SHOWBAND, 0, FALSE);
  EXPECT_FALSE(IsWindowVisible(c2));
  EXPECT_EQ(SendMessage(bar, RB_GETBARHEIGHT, 0, 0), 20);
  EXPECT_EQ(BandRect(bar, 3).left, 0);
  EXPECT_EQ(g_notes.codes, (std::vector<UINT>{RBN_HEIGHTCHANGE}));
  SendMessage(bar, RB_SHOWBAND, 0, TRUE);
  EXPECT_TRUE(IsWindowVisible(c2));

  // Too narrow for every minimum: bands wrap onto new rows, and the bar
  // grows to hold them.
  SetWindowPos(bar, nullptr, 0, 0, 250, 30, SWP_NOZORDER | SWP_NOMOVE);
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(bar, RB_GETROWCOUNT, 0, 0), 2);
  RECT w{};
  GetClientRect(bar, &w);
  EXPECT_EQ(w.bottom, SendMessage(bar, RB_GETBARHEIGHT, 0, 0));
  EXPECT_EQ(BandRect(bar, 1).top, BandRect(bar, 2).bottom);

  // Aligned to its parent, a bar sits at the top and spans the parent.
  HWND top = Bar(CCS_NODIVIDER);
  AddBand(top, 7, 100, 24, 150);
  RECT tw{};
  GetWindowRect(top, &tw);
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&tw), 2);
  EXPECT_EQ(tw.top, 0);
  EXPECT_EQ(tw.right - tw.left, 600);
  EXPECT_EQ(BandRect(top, 7).right, 600);
}

TEST_F(RebarTest, GripperDragsResizeAndWrapBands) {
  HWND bar = Bar(RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NORESIZE);
  SetWindowPos(bar, nullptr, 0, 0, 400, 80, SWP_NOZORDER);
  AddBand(bar, 1, 50, 20, 150);
  AddBand(bar, 2, 50, 20, 150);
  AddBand(bar, 3, 50, 20, 100);
  RECT r2 = BandRect(bar, 2);
  g_notes.codes.clear();
  // Sideways: the band to the left gets the room up to the mouse.
  nv::test::Drag(At(bar, r2.left + 3, 10), At(bar, r2.left + 43, 10));
  nv::test::RunUntilIdle();
  EXPECT_EQ(BandRect(bar, 2).left, r2.left + 40);
  REBARBANDINFO bi{};
  bi.cbSize = sizeof bi;
  bi.fMask = RBBIM_SIZE;
  SendMessage(bar, RB_GETBANDINFO, 0, reinterpret_cast<LPARAM>(&bi));
  EXPECT_EQ(bi.cx, 190u);
  EXPECT_EQ(g_notes.codes, (std::vector<UINT>{RBN_BEGINDRAG, RBN_ENDDRAG}));

  // Below the last row: the band gets a row of its own.
  RECT r3 = BandRect(bar, 3);
  nv::test::Drag(At(bar, r3.left + 3, 10), At(bar, r3.left + 3, 60));
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(bar, RB_GETROWCOUNT, 0, 0), 2);
  EXPECT_EQ(BandRect(bar, 3).top, 20);
  EXPECT_EQ(BandRect(bar, 3).left, 0);
  // The parent may refuse a drag.
  g_notes.answer = [](NMHDR* h) -> LRESULT { return h->code == RBN_BEGINDRAG; };
  r2 = BandRect(bar, 2);
  nv::test::Drag(At(bar, r2.left + 3, 10), At(bar, r2.left + 3, 40));
  nv::test::RunUntilIdle();
  EXPECT_EQ(BandRect(bar, 2).top, 0);
}

}  // namespace
