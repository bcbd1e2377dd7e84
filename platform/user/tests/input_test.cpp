// Input: mouse messages (client, non-client, double clicks, wheel), capture,
// mouse tracking, hooks, keyboard and the layout table, focus, activation,
// cursors, and the size and move loop.
#include "user_test_support.h"

#include <win/waittest.h>

#include <win/controls.h>
#include <win/display.h>

#include <atomic>
#include <thread>

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

class Input : public UserTest {};

POINT ScreenOf(HWND h, int x, int y) {
  POINT p{x, y};
  ClientToScreen(h, &p);
  return p;
}

void ClickAt(POINT p, int button = 0) { nv::test::Click(p.x, p.y, button); }

RECT Rect(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return r;
}

}  // namespace

TEST_F(Input, MouseMessagesInClientAndFrame) {
  HWND w = Top(100, 100, 300, 200);
  nv::test::RunUntilIdle();
  Recorder::Get().Clear();
  POINT p = ScreenOf(w, 30, 40);
  nv::test::MouseMove(p.x, p.y);
  nv::test::Click(p.x, p.y, 1);  // right button
  nv::test::RunUntilIdle();
  auto downs = Recorder::Get().Entries(WM_RBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].lp, MAKELPARAM(30, 40));
  EXPECT_EQ(downs[0].wp & MK_RBUTTON, static_cast<WPARAM>(MK_RBUTTON));
  EXPECT_EQ(Recorder::Get().Count(w, WM_RBUTTONUP), 1u);
  EXPECT_EQ(Recorder::Get().Count(w, WM_CONTEXTMENU), 1u);  // DefWindowProc on the right button's release
  // Over the caption: non-client messages with the hit code and screen coordinates.
  Recorder::Get().Clear();
  RECT wr = Rect(w);
  POINT cap{wr.left + 60, wr.top + GetSystemMetrics(SM_CYFRAME) + 5};
  nv::test::MouseMove(cap.x, cap.y);
  nv::test::RunUntilIdle();
  auto nc = Recorder::Get().Entries(WM_NCMOUSEMOVE);
  ASSERT_EQ(nc.size(), 1u);
  EXPECT_EQ(nc[0].wp, static_cast<WPARAM>(HTCAPTION));
  EXPECT_EQ(nc[0].lp, MAKELPARAM(cap.x, cap.y));
  auto cursor = Recorder::Get().Entries(WM_SETCURSOR);
  ASSERT_FALSE(cursor.empty());
  EXPECT_EQ(LOWORD(cursor[0].lp), HTCAPTION);
  EXPECT_EQ(HIWORD(cursor[0].lp), WM_MOUSEMOVE);
}

TEST_F(Input, DoubleClicksNeedTheClassStyleTimeAndPlace) {
  NvClockSetManual(TRUE);
  HWND dbl = Top(100, 100, 200, 200);  // the recorder class has CS_DBLCLKS
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "NvNoDoubleClicks";
  RegisterClass(&wc);
  HWND plain = CreateWindowEx(0, "NvNoDoubleClicks", "", WS_POPUP | WS_VISIBLE, 400, 100, 200, 200, nullptr, nullptr,
                              nullptr, nullptr);
  Keep(plain);
  nv::test::RunUntilIdle();
  struct Case {
    HWND w;
    DWORD gap;
    int dx;
    UINT second;
  } cases[] = {
      {dbl, 0, 0, WM_LBUTTONDBLCLK},
      {dbl, 600, 0, WM_LBUTTONDOWN},  // too late
      {dbl, 0, 10, WM_LBUTTONDOWN},   // too far
      {plain, 0, 0, WM_LBUTTONDOWN},  // no CS_DBLCLKS
  };
  for (auto& c : cases) {
    NvClockAdvance(1000);
    Recorder::Get().Clear();
    POINT p = ScreenOf(c.w, 50, 50);
    nv::test::Click(p.x, p.y);
    nv::test::RunUntilIdle();
    NvClockAdvance(c.gap);
    nv::test::Click(p.x + c.dx, p.y);
    nv::test::RunUntilIdle();
    auto got = Recorder::Get().Messages(c.w, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], c.second) << c.gap << " " << c.dx;
  }
}

TEST_F(Input, CaptureTakesTheMouseAndAnnouncesItsLoss) {
  HWND a = Top(100, 100, 200, 200);
  HWND b = Top(400, 100, 200, 200);
  nv::test::RunUntilIdle();
  SetCapture(a);
  EXPECT_EQ(GetCapture(), a);
  Recorder::Get().Clear();
  POINT over = ScreenOf(b, 10, 10);
  nv::test::MouseMove(over.x, over.y);
  nv::test::RunUntilIdle();
  auto moves = Recorder::Get().Entries(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, a);  // outside it, still a's, in a's client coordinates
  POINT ca = over;
  ScreenToClient(a, &ca);
  EXPECT_EQ(moves[0].lp, MAKELPARAM(ca.x, ca.y));
  Recorder::Get().Clear();
  SetCapture(b);
  auto lost = Recorder::Get().Entries(WM_CAPTURECHANGED);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].hwnd, a);
  EXPECT_EQ(reinterpret_cast<HWND>(lost[0].lp), b);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Recorder::Get().Count(b, WM_CAPTURECHANGED), 1u);
}

TEST_F(Input, TrackMouseEventReportsLeaveOnceAndHoverOnTheClock) {
  NvClockSetManual(TRUE);
  HWND w = Top(100, 100, 200, 200);
  HWND other = Top(400, 100, 200, 200);
  nv::test::RunUntilIdle();
  POINT in = ScreenOf(w, 50, 50);
  nv::test::MouseMove(in.x, in.y);
  nv::test::RunUntilIdle();
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE | TME_HOVER, w, 100};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  TRACKMOUSEEVENT q{sizeof q, TME_QUERY, nullptr, 0};
  TrackMouseEvent(&q);
  EXPECT_EQ(q.hwndTrack, w);
  EXPECT_EQ(q.dwFlags, static_cast<DWORD>(TME_LEAVE | TME_HOVER));
  Recorder::Get().Clear();
  nv::test::RunFor(100);
  auto hover = Recorder::Get().Entries(WM_MOUSEHOVER);
  ASSERT_EQ(hover.size(), 1u);
  EXPECT_EQ(hover[0].lp, MAKELPARAM(50, 50));
  nv::test::RunFor(300);
  EXPECT_EQ(Recorder::Get().Count(w, WM_MOUSEHOVER), 1u);  // once per request
  POINT out = ScreenOf(other, 10, 10);
  nv::test::MouseMove(out.x, out.y);
  nv::test::MouseMove(out.x + 5, out.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(w, WM_MOUSELEAVE), 1u);
  q = TRACKMOUSEEVENT{sizeof q, TME_QUERY, nullptr, 0};
  TrackMouseEvent(&q);
  EXPECT_EQ(q.dwFlags, 0u);
  // Asking to track a window the pointer is not over gives the leave at once.
  Recorder::Get().Clear();
  tme = TRACKMOUSEEVENT{sizeof tme, TME_LEAVE, w, 0};
  TrackMouseEvent(&tme);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(w, WM_MOUSELEAVE), 1u);
  // Moving from the client area onto the frame leaves the client area.
  nv::test::MouseMove(in.x, in.y);
  nv::test::RunUntilIdle();
  tme = TRACKMOUSEEVENT{sizeof tme, TME_LEAVE, w, 0};
  TrackMouseEvent(&tme);
  Recorder::Get().Clear();
  RECT wr = Rect(w);
  nv::test::MouseMove(wr.left + 50, wr.top + 8);  // caption
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(w, WM_MOUSELEAVE), 1u);
}

TEST_F(Input, MouseHookSeesMessagesFirstAndCanEatThem) {
  HWND w = Top(100, 100, 200, 200);
  nv::test::RunUntilIdle();
  static std::vector<std::pair<WPARAM, MOUSEHOOKSTRUCT>> seen;
  static bool eat = false;
  seen.clear();
  static HHOOK hook;
  hook = SetWindowsHookEx(
      WH_MOUSE,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        if (code == HC_ACTION) {
          seen.push_back({wp, *reinterpret_cast<MOUSEHOOKSTRUCT*>(lp)});
          if (eat && wp == WM_LBUTTONDOWN) return 1;
        }
        return CallNextHookEx(hook, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_TRUE(hook);
  POINT p = ScreenOf(w, 20, 20);
  RECT wr = Rect(w);
  nv::test::Click(p.x, p.y);
  nv::test::MouseMove(wr.left + 50, wr.top + 8);
  nv::test::RunUntilIdle();
  ASSERT_GE(seen.size(), 3u);
  bool client = false, nonclient = false;
  for (auto& [msg, mhs] : seen) {
    EXPECT_EQ(mhs.hwnd, w);
    if (msg == WM_LBUTTONDOWN) {
      client = true;
      EXPECT_EQ(mhs.wHitTestCode, static_cast<UINT>(HTCLIENT));
      EXPECT_EQ(mhs.pt.x, p.x);
    }
    if (msg == WM_NCMOUSEMOVE) {
      nonclient = true;
      EXPECT_EQ(mhs.wHitTestCode, static_cast<UINT>(HTCAPTION));
    }
  }
  EXPECT_TRUE(client);
  EXPECT_TRUE(nonclient);
  // A hook that answers non-zero takes the message away.
  eat = true;
  Recorder::Get().Clear();
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(w, WM_LBUTTONDOWN), 0u);
  EXPECT_EQ(Recorder::Get().Count(w, WM_LBUTTONUP), 1u);
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  eat = false;
}

TEST_F(Input, KeyboardMessagesCharactersAndKeyState) {
  HWND w = Top();
  nv::test::RunUntilIdle();
  ASSERT_EQ(GetFocus(), w);
  Recorder::Get().Clear();
  nv::test::Type("aB1!");
  nv::test::RunUntilIdle();
  std::string chars;
  for (auto& s : Recorder::Get().Entries(WM_CHAR)) chars += static_cast<char>(s.wp);
  EXPECT_EQ(chars, "aB1!");
  auto downs = Recorder::Get().Entries(WM_KEYDOWN);
  ASSERT_FALSE(downs.empty());
  EXPECT_EQ(downs[0].wp, static_cast<WPARAM>('A'));
  EXPECT_EQ((static_cast<DWORD>(downs[0].lp) >> 16) & 0xFF, 0x1Eu);  // the scan code of A
  // The thread's key state follows the messages it took.
  nv::test::KeyDown(VK_SHIFT);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);  // not retrieved yet
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  nv::test::KeyUp(VK_SHIFT);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  // Alt makes system keys; Alt+F4 closes the window through DefWindowProc.
  Recorder::Get().Clear();
  nv::test::KeyDown(VK_MENU);
  nv::test::Key('X');
  nv::test::KeyUp(VK_MENU);
  nv::test::RunUntilIdle();
  EXPECT_GE(Recorder::Get().Count(w, WM_SYSKEYDOWN), 2u);
  EXPECT_EQ(Recorder::Get().Count(w, WM_SYSCHAR), 1u);
  // The context bit (29) tells keys pressed with Alt held; the Alt key's
  // own release has it clear.
  for (auto& e : Recorder::Get().Entries(WM_SYSKEYDOWN)) EXPECT_NE(e.lp & (1 << 29), 0) << e.wp;
  auto ups = Recorder::Get().Entries(WM_SYSKEYUP);
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[0].wp, static_cast<WPARAM>('X'));
  EXPECT_NE(ups[0].lp & (1 << 29), 0);
  EXPECT_EQ(ups[1].wp, static_cast<WPARAM>(VK_MENU));
  EXPECT_EQ(ups[1].lp & (1 << 29), 0);
  nv::test::KeyDown(VK_MENU);
  nv::test::Key(VK_F4);
  nv::test::KeyUp(VK_MENU);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(IsWindow(w));
}

// The desktop gives the keyboard to a window of another thread (the user
// clicked it, a test set the X focus): keys typed right after belong to that
// window, even before its thread has run the activation.
TEST_F(Input, KeysFollowTheDesktopsFocusBeforeTheActivationRuns) {
  HWND mine = Top(100, 100, 200, 200);
  nv::test::RunUntilIdle();
  ASSERT_EQ(GetForegroundWindow(), mine);
  std::atomic<HWND> theirs{nullptr};
  std::atomic<bool> stop{false}, ended{false};
  std::thread other([&] {
    HWND h = MakeWindow(WS_OVERLAPPEDWINDOW, 400, 100, 200, 200);
    ShowWindow(h, SW_SHOWNOACTIVATE);
    theirs = h;
    while (!stop) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    DestroyWindow(h);
    ended = true;
  });
  while (!theirs) nv::test::RunUntilIdle();
  nv::test::RunUntilIdle();
  ASSERT_EQ(GetForegroundWindow(), mine);
  Recorder::Get().Clear();

  nv::display::Sink()->FocusChanged(theirs, true);
  nv::test::Key('Q');
  nv::test::WaitUntil([&] {
    nv::test::RunUntilIdle();  // serves what the activation sends this thread
    return Recorder::Get().Count(theirs, WM_KEYDOWN) != 0;
  });
  EXPECT_EQ(Recorder::Get().Count(theirs, WM_KEYDOWN), 1u);
  EXPECT_EQ(Recorder::Get().Count(mine, WM_KEYDOWN), 0u);
  EXPECT_EQ(GetForegroundWindow(), theirs.load());
  stop = true;
  while (!ended) {
    nv::test::RunUntilIdle();
    Sleep(1);
  }
  other.join();
}

TEST(Layout, VirtualKeysScanCodesCharactersAndNames) {
  struct Case {
    UINT vk;
    UINT scan;
    bool shift;
    int ch;  // -1: none
    const char* name;
    bool extended;
  } cases[] = {
      {'A', 0x1E, false, 'a', "A", false},      {'A', 0x1E, true, 'A', "A", false},
      {'1', 0x02, true, '!', "1", false},       {VK_OEM_2, 0x35, true, '?', "/", false},
      {VK_RETURN, 0x1C, false, 13, "Enter", false}, {VK_SPACE, 0x39, false, ' ', "Space", false},
      {VK_F5, 0x3F, false, -1, "F5", false},    {VK_LEFT, 0x4B, false, -1, "Left", true},
      {VK_DELETE, 0x53, false, -1, "Delete", true},
  };
  for (auto& c : cases) {
    EXPECT_EQ(MapVirtualKey(c.vk, MAPVK_VK_TO_VSC), c.scan) << c.name;
    BYTE keys[256] = {};
    if (c.shift) keys[VK_SHIFT] = 0x80;
    WORD ch = 0;
    int n = ToAscii(c.vk, c.scan, keys, &ch, 0);
    if (c.ch < 0) {
      EXPECT_EQ(n, 0) << c.name;
    } else {
      EXPECT_EQ(n, 1) << c.name;
      EXPECT_EQ(ch, c.ch) << c.name;
    }
    // The thread's layout names the same English table.
    HKL layout = GetKeyboardLayout(0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(layout) & 0xFFFF, 0x0409u);
    WORD chEx = 0;
    EXPECT_EQ(ToAsciiEx(c.vk, c.scan, keys, &chEx, 0, layout), n) << c.name;
    EXPECT_EQ(chEx, ch) << c.name;
    EXPECT_EQ(MapVirtualKeyEx(c.vk, MAPVK_VK_TO_VSC, layout), c.scan) << c.name;
    char name[32];
    LONG lp = static_cast<LONG>((c.scan << 16) | (c.extended ? (1 << 24) : 0));
    GetKeyNameText(lp, name, sizeof name);
    EXPECT_STREQ(name, c.name);
  }
  EXPECT_EQ(MapVirtualKey(0x2A, MAPVK_VSC_TO_VK), static_cast<UINT>(VK_SHIFT));
  EXPECT_EQ(MapVirtualKey(0x36, MAPVK_VSC_TO_VK_EX), static_cast<UINT>(VK_RSHIFT));
  EXPECT_EQ(VkKeyScan('?'), static_cast<SHORT>(0x100 | VK_OEM_2));
  BYTE ctrl[256] = {};
  ctrl[VK_CONTROL] = 0x80;
  WORD ch = 0;
  EXPECT_EQ(ToAscii('C', 0x2E, ctrl, &ch, 0), 1);
  EXPECT_EQ(ch, 3);  // Ctrl+C
  BYTE caps[256] = {};
  caps[VK_CAPITAL] = 0x01;
  EXPECT_EQ(ToAscii('Q', 0x10, caps, &ch, 0), 1);
  EXPECT_EQ(ch, 'Q');
}

TEST_F(Input, FocusMovesWithKillAndSetFocus) {
  HWND top = Top();
  HWND a = Child(top, 0, 0, 50, 50, 1);
  HWND b = Child(top, 60, 0, 50, 50, 2);
  nv::test::RunUntilIdle();
  SetFocus(a);
  Recorder::Get().Clear();
  EXPECT_EQ(SetFocus(b), a);
  auto kill = Recorder::Get().Entries(WM_KILLFOCUS);
  auto set = Recorder::Get().Entries(WM_SETFOCUS);
  ASSERT_EQ(kill.size(), 1u);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(kill[0].hwnd, a);
  EXPECT_EQ(reinterpret_cast<HWND>(kill[0].wp), b);
  EXPECT_EQ(set[0].hwnd, b);
  EXPECT_EQ(reinterpret_cast<HWND>(set[0].wp), a);
  EXPECT_EQ(Recorder::Get().Messages(nullptr, {WM_KILLFOCUS, WM_SETFOCUS}),
            (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
  // A disabled window loses it; a disabled one cannot get it.
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(SetFocus(b), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  // Focus into another top-level window activates it.
  HWND other = Top(500, 100, 200, 200);
  HWND inner = Child(other, 0, 0, 20, 20, 3);
  SetActiveWindow(top);
  SetFocus(inner);
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(GetFocus(), inner);
}

TEST_F(Input, ActivationByCreationAndByClicks) {
  HWND a = Top(100, 100, 200, 200);
  nv::test::RunUntilIdle();
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetForegroundWindow(), a);
  Recorder::Get().Clear();
  HWND b = Top(400, 100, 200, 200);
  nv::test::RunUntilIdle();
  EXPECT_EQ(GetActiveWindow(), b);
  // The old window hears first, then the new one.
  std::vector<std::pair<HWND, UINT>> seq;
  for (auto& s : Recorder::Get().log)
    if (s.msg == WM_NCACTIVATE || s.msg == WM_ACTIVATE) seq.push_back({s.hwnd, s.msg});
  std::vector<std::pair<HWND, UINT>> want{{a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {b, WM_NCACTIVATE}, {b, WM_ACTIVATE}};
  EXPECT_EQ(seq, want);
  // A click on the inactive window: WM_MOUSEACTIVATE, then activation (click-active), then the click.
  Recorder::Get().Clear();
  POINT p = ScreenOf(a, 20, 20);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(GetActiveWindow(), a);
  auto order = Recorder::Get().Messages(a, {WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN});
  EXPECT_EQ(order, (std::vector<UINT>{WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}));
  EXPECT_EQ(LOWORD(Recorder::Get().Entries(WM_ACTIVATE).back().wp), WA_CLICKACTIVE);
  // MA_NOACTIVATEANDEAT keeps the activation and swallows the click.
  Recorder::Get().handlers[b] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_MOUSEACTIVATE) return false;
    *r = MA_NOACTIVATEANDEAT;
    return true;
  };
  Recorder::Get().Clear();
  p = ScreenOf(b, 20, 20);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(Recorder::Get().Count(b, WM_LBUTTONDOWN), 0u);
  EXPECT_EQ(Recorder::Get().Count(b, WM_LBUTTONUP), 1u);
  // Clicking a window a modal popup disabled brings the popup forward.
  Recorder::Get().handlers.clear();
  HWND modal = MakeWindow(WS_POPUP | WS_VISIBLE | WS_CAPTION, 450, 150, 100, 100, b);
  Keep(modal);
  EnableWindow(b, FALSE);
  SetActiveWindow(a);
  p = ScreenOf(b, 150, 150);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(GetActiveWindow(), modal);
  EXPECT_EQ(Recorder::Get().Count(b, WM_LBUTTONDOWN), 0u);
}

#ifdef BM_GETCHECK
TEST_F(Input, GroupBoxLetsClicksThroughToTheControlsItEncloses) {
  WNDCLASS wc{};
  if (!GetClassInfo(nullptr, "Button", &wc)) GTEST_SKIP() << "no controls";
  // As dialog templates lay them out: the group box first, so it lies above
  // the buttons inside it, and answers HTTRANSPARENT.
  HWND top = Top(100, 100, 300, 220, WS_POPUP | WS_VISIBLE);
  auto make = [&](DWORD style, int x, int y, int cx, int cy, int id) {
    return CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, top,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  HWND group = make(BS_GROUPBOX, 10, 10, 250, 180, 10);
  HWND check = make(BS_AUTOCHECKBOX, 30, 40, 120, 20, 11);
  HWND radio = make(BS_AUTORADIOBUTTON, 30, 80, 120, 20, 12);
  ASSERT_TRUE(group && check && radio);
  nv::test::RunUntilIdle();
  EXPECT_EQ(WindowFromPoint(ScreenOf(top, 50, 50)), check);
  EXPECT_EQ(WindowFromPoint(ScreenOf(top, 200, 150)), top);
  ClickAt(ScreenOf(top, 50, 50));
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  ClickAt(ScreenOf(top, 50, 90));
  nv::test::RunUntilIdle();
  EXPECT_EQ(SendMessage(radio, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The box's empty inside belongs to the parent, in the parent's coordinates.
  Recorder::Get().Clear();
  ClickAt(ScreenOf(top, 200, 150));
  nv::test::RunUntilIdle();
  auto downs = Recorder::Get().Entries(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, top);
  EXPECT_EQ(downs[0].lp, MAKELPARAM(200, 150));
}
#endif

TEST_F(Input, ActivatingADisabledOwnerActivatesItsModalPopup) {
  HWND owner = Top(100, 100, 300, 200);
  HWND other = Top(500, 100, 200, 200);
  HWND modal = MakeWindow(WS_POPUP | WS_VISIBLE | WS_CAPTION, 150, 150, 150, 100, owner);
  Keep(modal);
  EnableWindow(owner, FALSE);
  nv::test::RunUntilIdle();
  // Every way of asking for the owner (the display handing it the focus
  // goes through SetForegroundWindow) ends on the dialog, with the keyboard.
  struct Case {
    const char* how;
    std::function<void()> ask;
  } cases[] = {
      {"SetForegroundWindow", [&] { SetForegroundWindow(owner); }},
      {"SetActiveWindow", [&] { SetActiveWindow(owner); }},
      {"BringWindowToTop", [&] { BringWindowToTop(owner); }},
  };
  for (auto& c : cases) {
    SetActiveWindow(other);
    ASSERT_EQ(GetActiveWindow(), other);
    c.ask();
    nv::test::RunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), modal) << c.how;
    EXPECT_EQ(GetForegroundWindow(), modal) << c.how;
    EXPECT_EQ(GetFocus(), modal) << c.how;
  }
  // A nested modal: the innermost enabled popup takes it.
  HWND inner = MakeWindow(WS_POPUP | WS_VISIBLE | WS_CAPTION, 170, 170, 100, 80, modal);
  Keep(inner);
  EnableWindow(modal, FALSE);
  SetActiveWindow(inner);
  SetActiveWindow(other);
  SetForegroundWindow(owner);
  EXPECT_EQ(GetActiveWindow(), inner);
  // Once enabled again, the owner is activated itself.
  EnableWindow(modal, TRUE);
  EnableWindow(owner, TRUE);
  SetForegroundWindow(owner);
  EXPECT_EQ(GetActiveWindow(), owner);

  // A modeless window of the owner that went still with it (a sheet beside
  // the modal dialog) hands the activation to the dialog as well.
  HWND sheet = MakeWindow(WS_POPUP | WS_VISIBLE | WS_CAPTION, 120, 300, 150, 100, owner);
  Keep(sheet);
  SetActiveWindow(modal);
  EnableWindow(owner, FALSE);
  EnableWindow(sheet, FALSE);
  SetActiveWindow(other);
  SetForegroundWindow(sheet);
  EXPECT_EQ(GetActiveWindow(), modal);
  // A disabled window beside an owner that takes input is left alone.
  EnableWindow(owner, TRUE);
  SetActiveWindow(other);
  SetActiveWindow(sheet);
  EXPECT_NE(GetActiveWindow(), modal);
  EnableWindow(sheet, TRUE);
}

TEST_F(Input, CursorsFollowWindowsAndSetCursorPosMovesThePointer) {
  HWND w = Top(100, 100, 300, 200);
  nv::test::RunUntilIdle();
  POINT in = ScreenOf(w, 20, 20);
  nv::test::MouseMove(in.x, in.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(nv::test::CurrentCursor(), LoadCursor(nullptr, IDC_ARROW));  // the class cursor
  RECT wr = Rect(w);
  nv::test::MouseMove(wr.right - 2, (wr.top + wr.bottom) / 2);  // the right sizing border
  nv::test::RunUntilIdle();
  EXPECT_EQ(nv::test::CurrentCursor(), LoadCursor(nullptr, IDC_SIZEWE));
  // A window that sets its own.
  HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
  Recorder::Get().handlers[w] = [cross](HWND, UINT m, WPARAM, LPARAM lp, LRESULT* r) {
    if (m != WM_SETCURSOR || LOWORD(lp) != HTCLIENT) return false;
    SetCursor(cross);
    *r = TRUE;
    return true;
  };
  Recorder::Get().Clear();
  ASSERT_TRUE(SetCursorPos(in.x + 1, in.y));
  nv::test::RunUntilIdle();
  EXPECT_EQ(nv::test::CurrentCursor(), cross);
  POINT now;
  GetCursorPos(&now);
  EXPECT_EQ(now.x, in.x + 1);
  EXPECT_EQ(Recorder::Get().Count(w, WM_MOUSEMOVE), 1u);
}

TEST_F(Input, MoveLoopFollowsTheCaptionDrag) {
  HWND w = Top(100, 100, 300, 200);
  nv::test::RunUntilIdle();
  // The window keeps its top at 100 whatever the drag says (WM_MOVING can change the rectangle).
  Recorder::Get().handlers[w] = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_MOVING) {
      auto* r = reinterpret_cast<RECT*>(lp);
      int h = r->bottom - r->top;
      r->top = 100;
      r->bottom = 100 + h;
    }
    return false;
  };
  Recorder::Get().Clear();
  POINT grab{200, 108};  // on the caption
  nv::test::Drag(grab, POINT{260, 180}, 3);
  nv::test::RunUntilIdle();
  RECT r = Rect(w);
  EXPECT_EQ(r.left, 160);
  EXPECT_EQ(r.top, 100);
  auto seq = Recorder::Get().Messages(w, {WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE, WM_CAPTURECHANGED});
  ASSERT_GE(seq.size(), 4u);
  EXPECT_EQ(seq.front(), static_cast<UINT>(WM_ENTERSIZEMOVE));
  EXPECT_GE(Recorder::Get().Count(w, WM_MOVING), 1u);  // queued moves coalesce
  EXPECT_EQ(seq.back(), static_cast<UINT>(WM_EXITSIZEMOVE));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, SizeLoopRespectsTrackSizesAndEscapeCancels) {
  HWND w = Top(100, 100, 300, 200);
  nv::test::RunUntilIdle();
  Recorder::Get().handlers[w] = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{250, 150};
    return false;
  };
  Recorder::Get().Clear();
  RECT r = Rect(w);
  POINT edge{r.right - 2, (r.top + r.bottom) / 2};
  nv::test::Drag(edge, POINT{edge.x - 200, edge.y}, 2);  // would make it 100 wide
  nv::test::RunUntilIdle();
  r = Rect(w);
  EXPECT_EQ(r.right - r.left, 250);
  auto sizing = Recorder::Get().Entries(WM_SIZING);
  ASSERT_FALSE(sizing.empty());
  EXPECT_EQ(sizing[0].wp, static_cast<WPARAM>(WMSZ_RIGHT));
  // Escape puts it back where it was.
  RECT before = Rect(w);
  edge = POINT{before.right - 2, (before.top + before.bottom) / 2};
  EXPECT_EQ(GetForegroundWindow(), w);
  nv::test::MouseDown(edge.x, edge.y);
  nv::test::MouseMove(edge.x + 50, edge.y);
  nv::test::Key(VK_ESCAPE);
  nv::test::MouseUp(edge.x + 50, edge.y);  // after the loop ended
  nv::test::RunUntilIdle();
  RECT after = Rect(w);
  EXPECT_TRUE(EqualRect(&before, &after));
  // With full-window dragging off the window moves once, at the end.
  SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, FALSE, nullptr, 0);
  Recorder::Get().Clear();
  nv::test::Drag(POINT{before.left + 60, before.top + 8}, POINT{before.left + 90, before.top + 8}, 3);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Recorder::Get().Count(w, WM_WINDOWPOSCHANGED), 1u);
  EXPECT_EQ(Rect(w).left, before.left + 30);
  SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, TRUE, nullptr, 0);
}

TEST_F(Input, SizeLoopKeepsTheCrossSizeTheWindowChose) {
  // A window that wraps its content as it narrows: under 250 wide it takes
  // 200x200 (two rows), else 300x100; a width it already has it leaves as
  // offered. Dragging its right edge past the wrap and on to exactly the
  // wrapped width must keep the taller height it chose.
  HWND w = Top(100, 100, 300, 100);
  nv::test::RunUntilIdle();
  Recorder::Get().handlers[w] = [](HWND hwnd, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
    if (m != WM_SIZING || wp != WMSZ_RIGHT) return false;
    auto* r = reinterpret_cast<RECT*>(lp);
    RECT now;
    GetWindowRect(hwnd, &now);
    if (r->right - r->left == now.right - now.left) return false;
    const bool wrapped = r->right - r->left < 250;
    r->right = r->left + (wrapped ? 200 : 300);
    r->bottom = r->top + (wrapped ? 200 : 100);
    return false;
  };
  Recorder::Get().Clear();
  RECT r = Rect(w);
  POINT edge{r.right - 2, (r.top + r.bottom) / 2};
  nv::test::MouseDown(edge.x, edge.y);
  nv::test::MouseMove(edge.x - 60, edge.y);  // offered 240 wide: wraps
  nv::test::KeyDown(VK_SHIFT);               // keeps the two moves apart in the queue
  nv::test::MouseMove(edge.x - 100, edge.y);  // offered 200 wide: the width it has
  nv::test::MouseUp(edge.x - 100, edge.y);
  nv::test::KeyUp(VK_SHIFT);
  nv::test::RunUntilIdle();
  r = Rect(w);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_EQ(Recorder::Get().Count(w, WM_SIZING), 2u);
}

TEST_F(Input, SizeLoopArrowKeysStepTheEdgeEachPress) {
  HWND w = Top(100, 100, 300, 200);
  nv::test::RunUntilIdle();
  RECT r = Rect(w);
  POINT edge{r.right - 2, (r.top + r.bottom) / 2};
  nv::test::MouseDown(edge.x, edge.y);
  for (int i = 0; i < 3; ++i) nv::test::Key(VK_LEFT);
  nv::test::Key(VK_DOWN);
  nv::test::Key(VK_RETURN);
  nv::test::MouseUp(edge.x, edge.y);
  nv::test::RunUntilIdle();
  r = Rect(w);
  EXPECT_EQ(r.right - r.left, 300 - 3 * 8);
  EXPECT_EQ(r.bottom - r.top, 200);  // a side edge moves only sideways
}

TEST_F(Input, CaptionButtonsAndPrivateHitCodes) {
  HWND w = Top(100, 100, 300, 200);
  nv::test::RunUntilIdle();
  RECT r = Rect(w);
  int frame = GetSystemMetrics(SM_CXFRAME);
  int capMid = r.top + frame + GetSystemMetrics(SM_CYCAPTION) / 2;
  int bw = GetSystemMetrics(SM_CXSIZE);
  POINT maxBtn{r.right - frame - 2 - bw - 2 - bw / 2, capMid};
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(maxBtn.x, maxBtn.y)), HTMAXBUTTON);
  ClickAt(maxBtn);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(IsZoomed(w));
  ShowWindow(w, SW_RESTORE);
  // A double click on the caption maximizes too.
  r = Rect(w);
  nv::test::DoubleClick(r.left + 60, r.top + frame + 5);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(IsZoomed(w));
  ShowWindow(w, SW_RESTORE);
  // A window with hit codes of its own gets them back in the non-client messages.
  Recorder::Get().handlers[w] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* res) {
    if (m == WM_NCHITTEST) {
      *res = 19;
      return true;
    }
    if (m == WM_NCLBUTTONDOWN || m == WM_NCLBUTTONUP) return true;  // handled by the window itself
    return false;
  };
  Recorder::Get().Clear();
  POINT in = ScreenOf(w, 10, 10);
  nv::test::Click(in.x, in.y);
  nv::test::RunUntilIdle();
  auto downs = Recorder::Get().Entries(WM_NCLBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].wp, 19u);
  // The close button ends the window.
  Recorder::Get().handlers.clear();
  r = Rect(w);
  POINT close{r.right - frame - 2 - bw / 2, capMid};
  ClickAt(close);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(Input, KeyboardHookAndGetMessageHook) {
  HWND w = Top();
  nv::test::RunUntilIdle();
  static int keyHooks = 0;
  static HHOOK kh, gh;
  keyHooks = 0;
  kh = SetWindowsHookEx(
      WH_KEYBOARD,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        if (code == HC_ACTION) ++keyHooks;
        if (code == HC_ACTION && wp == 'Q') return 1;  // eaten
        return CallNextHookEx(kh, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  gh = SetWindowsHookEx(
      WH_GETMESSAGE,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(lp);
        if (code == HC_ACTION && wp == PM_REMOVE && m->message == WM_USER) m->wParam = 99;
        return CallNextHookEx(gh, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  Recorder::Get().Clear();
  nv::test::Key('Q');
  nv::test::Key('W');
  PostMessage(w, WM_USER, 1, 0);
  nv::test::RunUntilIdle();
  EXPECT_EQ(keyHooks, 4);
  auto downs = Recorder::Get().Entries(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].wp, static_cast<WPARAM>('W'));
  EXPECT_EQ(Recorder::Get().Entries(WM_USER).at(0).wp, 99u);
  UnhookWindowsHookEx(kh);
  UnhookWindowsHookEx(gh);
}
