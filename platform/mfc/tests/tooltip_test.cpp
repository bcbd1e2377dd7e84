// Tool tips of windows: mouse messages through FilterToolTipMessage make the
// thread's one tooltip follow the hit test, on the manual clock; the hit
// test's heap text is freed by the machinery (a leak or a double free shows
// under the sanitizers).
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/displaytest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Drives a host window with two buttons through hand-made mouse and key messages and reads back
// the tooltip that results. One button's text comes straight from the host's hit test, the other's
// from a notification the host answers, so both routes end in the same tooltip window. That window
// is found by its class among the thread's windows, without any handle from the framework. Checks
// depend on the order of messages and waits, because each starts from the tip state the previous
// one left.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

constexpr UINT ID_HEAP = 21, ID_CALLBACK = 22;

// Button ID_HEAP is a rectangle tool with its own heap text; the other
// children get the default hit test, whose text is asked for by TTN_NEEDTEXT.
class CTipHost : public CWnd {
 public:
  int heapTexts = 0;
  std::vector<UINT> asked;  // control ids TTN_NEEDTEXT was about

  INT_PTR OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const override {
    CWnd* heap = GetDlgItem(ID_HEAP);
    CRect r;
    heap->GetWindowRect(&r);
    ScreenToClient(&r);
    // Outside the rectangle tool the base class looks for a child window under the point.
    if (!r.PtInRect(point)) return CWnd::OnToolHitTest(point, pTI);
    // Without a structure to fill, only the id is wanted, so nothing is allocated that the caller
    // would have to free.
    if (pTI) {
      pTI->hwnd = m_hWnd;
      pTI->uId = ID_HEAP;
      pTI->uFlags = 0;
      pTI->rect = r;
      const char text[] = "Made on the heap";
      // The receiver releases this with free, so it must come from malloc; the size, 17 bytes
      // here, includes the terminating null.
      pTI->lpszText = static_cast<LPSTR>(std::malloc(sizeof text));
      std::memcpy(pTI->lpszText, text, sizeof text);
      ++const_cast<CTipHost*>(this)->heapTexts;
    }
    return ID_HEAP;
  }
  BOOL OnNeedText(UINT, NMHDR* pNMHDR, LRESULT*) {
    auto* di = reinterpret_cast<NMTTDISPINFO*>(pNMHDR);
    // idFrom holds a window handle only when this flag is set; otherwise the cast below would turn
    // a plain id into a handle.
    if (!(di->uFlags & TTF_IDISHWND)) return FALSE;
    UINT id = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(pNMHDR->idFrom)));
    asked.push_back(id);
    std::snprintf(di->szText, sizeof di->szText, "Button %u", id);
    // The text lives in the notification's own buffer, so it outlasts this handler.
    di->lpszText = di->szText;
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTipHost, CWnd)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFFFFFF, OnNeedText)
END_MESSAGE_MAP()

int ToolTipsOfThisThread() {
  int n = 0;
  ::EnumThreadWindows(::GetCurrentThreadId(),
                      [](HWND h, LPARAM lp) -> BOOL {
                        char cls[64] = {};
                        ::GetClassName(h, cls, sizeof cls);
                        if (std::strcmp(cls, TOOLTIPS_CLASS) == 0) ++*reinterpret_cast<int*>(lp);
                        // TRUE keeps the enumeration going, so a second tooltip would be counted
                        // too, shown or hidden.
                        return TRUE;
                      },
                      reinterpret_cast<LPARAM>(&n));
  return n;
}

// Returns null when the thread has no tooltip yet, which Shown and ShownText treat as no tip.
HWND ThreadToolTip() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(),
                      [](HWND h, LPARAM lp) -> BOOL {
                        char cls[64] = {};
                        ::GetClassName(h, cls, sizeof cls);
                        if (std::strcmp(cls, TOOLTIPS_CLASS) == 0) *reinterpret_cast<HWND*>(lp) = h;
                        return TRUE;
                      },
                      reinterpret_cast<LPARAM>(&found));
  return found;
}

class ToolTipTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NvRegisterControlClasses(); }
  void SetUp() override {
    NvClockSetManual(TRUE);
    // In client coordinates the heap button covers x 10 to 109 and the callback button x 200 to
    // 299, both y 10 to 39. So (60,25) hits the first, (250,25) the second and (150,150) neither.
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(50, 50, 450, 300), nullptr, 0));
    ASSERT_TRUE(heap.Create("Heap", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 40), &host, ID_HEAP));
    ASSERT_TRUE(callback.Create("Callback", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(200, 10, 300, 40), &host,
                                ID_CALLBACK));
    host.EnableToolTips();
  }
  void TearDown() override {
    // Destroying the host takes its child buttons along.
    host.DestroyWindow();
    CWnd::DeleteTempMap();
  }
  // A mouse message at a point of the host's client area, addressed to the
  // child under it, through the host's filter.
  void Mouse(CWnd& window, UINT message, int x, int y) {
    POINT screen{x, y};
    ::ClientToScreen(window.m_hWnd, &screen);
    // The cursor moves as well, so that code asking for its position agrees with the message.
    nv::test::MouseMove(screen.x, screen.y);
    // Where no child lies under the point, this gives the window itself.
    HWND target = ::ChildWindowFromPointEx(window.m_hWnd, POINT{x, y}, CWP_SKIPINVISIBLE);
    // lParam is relative to the target: host point (60,25) becomes (50,15) in the button placed at
    // (10,10).
    POINT client = screen;
    ::ScreenToClient(target, &client);
    MSG m{};
    m.hwnd = target;
    m.message = message;
    m.lParam = MAKELPARAM(client.x, client.y);
    m.pt = screen;
    window.FilterToolTipMessage(&m);
  }
  static bool Shown() {
    HWND tip = ThreadToolTip();
    return tip && ::IsWindowVisible(tip);
  }
  static std::string ShownText() {
    HWND tip = ThreadToolTip();
    char buf[80] = {};
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    if (!tip || !::SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti))) return "";
    // Set only after the current tool has been fetched, since that call fills the structure; the
    // text is then copied into buf.
    ti.lpszText = buf;
    ::SendMessage(tip, TTM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(&ti));
    return buf;
  }
  CTipHost host;
  CButton heap, callback;
};

TEST_F(ToolTipTest, TheTipFollowsTheHitTestOnTheClock) {
  const DWORD initial = ::GetDoubleClickTime();
  struct Step {
    const char* what;
    UINT message;  // 0: only let time pass
    int x, y;
    DWORD wait;
    bool shown;
    const char* text;  // when shown
  };
  // With a double-click time of 500 ms, the first step stops at 490, still hidden, and the second
  // reaches 500, when the tip appears.
  const Step steps[] = {
      {"just arrived on the callback tool", WM_MOUSEMOVE, 250, 25, initial - 10, false, ""},
      {"initial delay over", 0, 0, 0, 10, true, "Button 22"},
      {"onto the heap tool: hidden at once", WM_MOUSEMOVE, 60, 25, 0, false, ""},
      {"and shown on it in time", 0, 0, 0, initial, true, "Made on the heap"},
      {"moving within it keeps it", WM_MOUSEMOVE, 70, 30, 10, true, "Made on the heap"},
      {"off every tool", WM_MOUSEMOVE, 150, 150, initial * 2, false, ""},
      {"a click on a tool pops it", WM_MOUSEMOVE, 60, 25, initial, true, "Made on the heap"},
      {"", WM_LBUTTONDOWN, 60, 25, 10, false, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.message) Mouse(host, s.message, s.x, s.y);
    // A step with no wait checks what the message did by itself, before any timer can run.
    if (s.wait) nv::test::RunFor(s.wait);
    EXPECT_EQ(Shown(), s.shown);
    if (s.shown) {
      EXPECT_EQ(ShownText(), s.text);
    }
  }
  EXPECT_EQ(ToolTipsOfThisThread(), 1);
  // Three moves land on the heap tool; a lower bound leaves room for extra hit tests.
  EXPECT_GE(host.heapTexts, 3);
  ASSERT_FALSE(host.asked.empty());
  EXPECT_EQ(host.asked.front(), ID_CALLBACK);
}

TEST_F(ToolTipTest, OneTooltipPerThreadAndKeysOrDisablingCancelIt) {
  CTipHost other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(460, 50, 760, 300), nullptr, 0));
  CButton otherHeap;
  // The host's hit test reads this child's rectangle, so it must exist before tips are enabled.
  ASSERT_TRUE(otherHeap.Create("Heap", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 40), &other, ID_HEAP));
  other.EnableToolTips();

  Mouse(host, WM_MOUSEMOVE, 60, 25);
  nv::test::RunFor(::GetDoubleClickTime());
  EXPECT_TRUE(Shown());
  // A key cancels the tip.
  MSG key{};
  key.hwnd = host.m_hWnd;
  key.message = WM_KEYDOWN;
  key.wParam = VK_DOWN;
  host.FilterToolTipMessage(&key);
  EXPECT_FALSE(Shown());

  // The other window's tool goes into the same tooltip.
  Mouse(other, WM_MOUSEMOVE, 60, 25);
  nv::test::RunFor(::GetDoubleClickTime());
  EXPECT_TRUE(Shown());
  EXPECT_EQ(ToolTipsOfThisThread(), 1);
  // Turning tips off takes the tool away with its tip.
  other.EnableToolTips(FALSE);
  // No time passes after the call, so the tip must vanish at once.
  EXPECT_FALSE(Shown());
  // TearDown destroys only the fixture's host, so this window is closed here.
  other.DestroyWindow();
}

}  // namespace
