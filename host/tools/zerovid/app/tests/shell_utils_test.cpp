// The waits that keep the window alive, the port probe, and the two text
// converters.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <thread>

#include "app/ShellUtils.h"

// The one sandbox of the program (its tests are in several files).
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

constexpr UINT kAdvance = WM_USER + 5;

// A window whose kAdvance message moves the manual clock by wParam, as a
// device reply handled during a wait would take time.
class CClockWnd : public CWnd {
 public:
  CClockWnd() { CreateEx(0, AfxRegisterWndClass(0), "clock", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }
  ~CClockWnd() override { DestroyWindow(); }
  std::vector<WPARAM> m_seen;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kAdvance) {
      m_seen.push_back(wParam);
      NvClockAdvance(wParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class Pump : public ::testing::Test {
 protected:
  void SetUp() override { NvClockSetManual(TRUE); }
  void TearDown() override {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    NvClockSetManual(FALSE);
  }
  CClockWnd m_wnd;
};

}  // namespace

TEST_F(Pump, MessagesAreHandledDuringTheWaitWhichEndsOnTime) {
  const DWORD start = ::GetTickCount();
  EXPECT_TRUE(PumpMessagesUntil(0));
  EXPECT_EQ(::GetTickCount(), start);

  // A reply that arrives during the wait is handled before it ends.
  m_wnd.PostMessage(kAdvance, 100);
  m_wnd.PostMessage(kAdvance, 200);
  EXPECT_TRUE(PumpMessagesUntil(250));
  EXPECT_EQ(m_wnd.m_seen, (std::vector<WPARAM>{100, 200}));
  EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(Pump, TheDeadlineHoldsAcrossTheTickWrap) {
  NvClockSetTicks(0xFFFFFF00ull);
  bool stillWaiting = false;
  std::thread clock([&] {
    // Past the wrap but short of the deadline: the wait goes on.
    if (!NvClockWaitForTimedWaiters(1, 20000)) return;
    NvClockAdvance(0x150);
    stillWaiting = NvClockWaitForTimedWaiters(1, 20000);
    NvClockAdvance(0xB0);
  });
  EXPECT_TRUE(PumpMessagesUntil(0x200));
  clock.join();
  EXPECT_TRUE(stillWaiting);
  EXPECT_EQ(::GetTickCount(), 0x100u);
}

TEST_F(Pump, AQuitEndsTheWaitAndStaysQueuedForTheMainLoop) {
  // The close handled in the wait posts the quit; the wait ends at once and
  // the quit is still there for the application's loop.
  m_wnd.PostMessage(kAdvance, 10);
  ::PostQuitMessage(7);
  m_wnd.PostMessage(kAdvance, 20);
  const DWORD start = ::GetTickCount();
  EXPECT_FALSE(PumpMessagesUntil(3000));
  // Posted messages come before the quit, as they do in any loop.
  EXPECT_EQ(::GetTickCount() - start, 30u);
  MSG msg;
  bool quit = false;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      EXPECT_EQ(msg.wParam, 7u);
    }
  }
  EXPECT_TRUE(quit);
  EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW));
}

TEST(ComPort, ProbeSeesMappedPortsWhetherInUseOrNot) {
  EXPECT_FALSE(ProbeComPort(0));
  EXPECT_FALSE(ProbeComPort(47));
  {
    nv::TestPty pty(47);
    ASSERT_TRUE(pty.Ok());
    EXPECT_TRUE(ProbeComPort(47));
    HANDLE h = ::CreateFile("COM47", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(ProbeComPort(47));
    ::CloseHandle(h);
  }
  EXPECT_FALSE(ProbeComPort(47));
}

TEST(HexText, PairsNibblesPaddingAndOrder) {
  struct Case {
    const char* text;
    int count;
    BOOL keepOrder, reverseAll;
    std::vector<BYTE> bytes;
    int parsed;
  } cases[] = {
      {"ff:15:00", 4, FALSE, FALSE, {0x00, 0x15, 0xFF, 0x00}, 3},
      {"ff:15:00", 4, FALSE, TRUE, {0x00, 0x00, 0x15, 0xFF}, 3},
      {"ff:15:00", 4, TRUE, FALSE, {0xFF, 0x15, 0x00, 0x00}, 3},
      {"f:1", 2, TRUE, FALSE, {0xF0, 0x10}, 2},
      {"\"ab:CD", 2, TRUE, FALSE, {0xAB, 0xCD}, 2},
      {"aabbcc", 2, TRUE, FALSE, {0xAA, 0xBB}, 2},
      {"01:02:03", 2, TRUE, FALSE, {0x01, 0x02}, 2},
      {"", 16, FALSE, FALSE, std::vector<BYTE>(16, 0), 0},
      // Not rejected: any other character counts as a letter digit.
      {"g0", 1, TRUE, FALSE, {0x00}, 1},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> out(c.bytes.size(), 0xEE);
    EXPECT_EQ(HexTextToBytes(c.text, c.count, out.data(), c.keepOrder, c.reverseAll), c.parsed) << c.text;
    EXPECT_EQ(out, c.bytes) << c.text;
  }
}

TEST(Numbers, HexWithALowerCasePrefixElseDecimal) {
  struct Case {
    const char* text;
    DWORD value;
  } cases[] = {
      {"0x1A", 26}, {"26", 26}, {"  26", 26}, {"26abc", 26}, {"0X1A", 0}, {" 0x1A", 0},
      {"letters", 0}, {"", 0}, {"0xffffffff", 0xFFFFFFFF}, {"4294967295", 0xFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
  EXPECT_EQ(ParseNumber(nullptr), 0u);
}
