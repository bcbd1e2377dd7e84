// The dock manager and the geometry it shares with the drag code: dock bars
// per side, registering bars, the layout from the edges inwards, the docked
// size cap, docking bands, flipped rectangles and the work area.
#include <gtest/gtest.h>

#include <cstring>

#include <win/usertest.h>

#include "kitdockbarrow.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitglobalutils.h"
#include "kitminiframewnd.h"

namespace {

TEST(DockManagerTest, EnablingDockingMakesOneDockBarPerSideInOrder) {
  kit::DockSiteHost host(CSize(400, 300));
  CKitDockManager& m = host.manager();
  ASSERT_TRUE(m.EnableDocking(CBRS_ALIGN_ANY));
  // The order matters beyond this test: bars are laid out in list order, so top and bottom take
  // the full width before left and right get what remains.
  const UINT expected[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT};
  ASSERT_EQ(m.GetBars().GetCount(), 4);
  int i = 0;
  for (POSITION pos = m.GetBars().GetHeadPosition(); pos != nullptr; ++i)
    EXPECT_EQ(static_cast<CKitDockBar*>(m.GetBars().GetNext(pos))->GetDockBarID(), expected[i]);
  // Enabling the same sides again must not add a second set of dock bars.
  ASSERT_TRUE(m.EnableDocking(CBRS_ALIGN_ANY));
  EXPECT_EQ(m.GetBars().GetCount(), 4);
  EXPECT_EQ(m.FindDockBarByAlignment(CBRS_ALIGN_LEFT, TRUE)->GetDockBarID(), static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));

  // A side subset makes only those.
  kit::DockSiteHost other(CSize(400, 300));
  ASSERT_TRUE(other.manager().EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_TOP));
  EXPECT_EQ(other.manager().GetBars().GetCount(), 2);
  EXPECT_EQ(other.manager().FindDockBarByAlignment(CBRS_ALIGN_BOTTOM, TRUE), nullptr);
}

TEST(DockManagerTest, BarsRegisterAtTheHeadTailOrBeforeTheFirstFloatableBar) {
  kit::DockSiteHost host(CSize(400, 300));
  CKitDockManager& m = host.manager();
  ASSERT_TRUE(m.EnableDocking(CBRS_ALIGN_TOP));
  kit::SizedBar fixed(CSize(100, 20)), tool(CSize(100, 20)), newcomer(CSize(100, 20)), head(CSize(10, 10));
  // Without any style flags this bar can't float, so the search for the first floatable bar passes
  // over it.
  fixed.SetControlBarStyle(0);
  // The second argument TRUE adds at the tail, giving dock bar, fixed. Adding a bar that is
  // already listed is refused, as the next line shows.
  EXPECT_TRUE(m.AddControlBar(&fixed, TRUE));
  EXPECT_FALSE(m.AddControlBar(&fixed, TRUE));
  // Nothing floats yet: the bar goes to the end.
  EXPECT_TRUE(m.AddControlBar(&tool, FALSE, FALSE, TRUE));
  EXPECT_EQ(m.GetBars().GetTail(), &tool);
  // tool is the first floatable bar now, so newcomer goes in front of it: dock bar, fixed,
  // newcomer, tool. That makes it index 2.
  EXPECT_TRUE(m.AddControlBar(&newcomer, FALSE, FALSE, TRUE));
  EXPECT_EQ(m.GetBars().GetAt(m.GetBars().FindIndex(2)), &newcomer);
  EXPECT_TRUE(m.AddControlBar(&head, FALSE));
  EXPECT_EQ(m.GetBars().GetHead(), &head);
  EXPECT_EQ(head.GetDockSiteFrameWnd(), host.get());

  // Refused because head is still in the list; it has to be removed before it can be inserted
  // elsewhere.
  EXPECT_FALSE(m.InsertControlBar(&head, &tool));
  m.RemoveControlBarFromDockManager(&head, FALSE, FALSE);
  EXPECT_EQ(m.GetBars().Find(&head), nullptr);
  // Removing a bar that is no longer listed is allowed and leaves the list as it was.
  m.RemoveControlBarFromDockManager(&head, FALSE, FALSE);
  // FALSE inserts in front of the target: dock bar, fixed, newcomer, head, tool, so head is at
  // index 3.
  EXPECT_TRUE(m.InsertControlBar(&head, &tool, FALSE));
  EXPECT_EQ(m.GetBars().GetAt(m.GetBars().FindIndex(3)), &head);

  // The dock mode is static and so shared by all managers in the process. The test ends by setting
  // outline mode, so that later tests don't run with one of these.
  CKitDockManager::SetDockMode(DOCK_MODE_SMART);
  // 0x81 is 0x80 with the lowest bit set as well, and that bit alone is what immediate mode reads
  // back as.
  EXPECT_EQ(CKitDockManager::GetDockMode(), 0x81);
  CKitDockManager::SetDockMode(DOCK_MODE_IMMEDIATE);
  EXPECT_EQ(CKitDockManager::GetDockMode(), 1);
  CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
}

TEST(DockManagerTest, LayoutStacksBarsFromTheEdgesInwardsByListOrder) {
  kit::DockSiteHost host(CSize(400, 300));
  CKitDockManager& m = host.manager();
  ASSERT_TRUE(m.EnableDocking(CBRS_ALIGN_ANY));
  kit::SizedBar tool(CSize(120, 26)), left(CSize(26, 80), CSize(30, 80)), bottom(CSize(90, 20));
  // The comparison adds 1 for left only: left gets id 101, while tool and bottom share 100. Only
  // 101 is looked up further down.
  for (kit::SizedBar* bar : {&tool, &left, &bottom}) ASSERT_TRUE(bar->Create(host.get(), 100 + (bar == &left)));
  host->DockControlBar(&tool, AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(host.Placed(m.FindDockBarByAlignment(CBRS_ALIGN_TOP, TRUE)), CRect(0, 0, 400, 26));
  CRect client;
  m.GetClientAreaBounds(client);
  EXPECT_EQ(client, CRect(0, 26, 400, 300));
  // No bar follows the dock bars in the list yet, so the outer edge and the client area are the
  // same rectangle.
  EXPECT_EQ(m.GetOuterEdgeBounds(), client);

  host->DockControlBar(&left, AFX_IDW_DOCKBAR_LEFT);
  host->DockControlBar(&bottom, AFX_IDW_DOCKBAR_BOTTOM);
  // Top and bottom come first in the list: they span the frame, the left
  // dock bar fits between them.
  EXPECT_EQ(host.Placed(m.FindDockBarByAlignment(CBRS_ALIGN_BOTTOM, TRUE)), CRect(0, 280, 400, 300));
  EXPECT_EQ(host.Placed(m.FindDockBarByAlignment(CBRS_ALIGN_LEFT, TRUE)), CRect(0, 26, 30, 280));
  // Relative to its dock bar, not to the frame. The width is 30, not 26: a bar docked at a side
  // uses the second size it was built with.
  EXPECT_EQ(left.Placed(), CRect(0, 0, 30, 80));

  // A fixed bar after the dock bars lies inside them; the outer edge stops
  // at the last dock bar.
  kit::SizedBar status(CSize(400, 22));
  ASSERT_TRUE(status.Create(host.get(), 300));
  // The status bar is placed by its own alignment and not put in a dock bar, so this must be set
  // before the layout is adjusted.
  status.SetBarAlignment(CBRS_ALIGN_BOTTOM);
  ASSERT_TRUE(m.AddControlBar(&status));
  m.AdjustDockingLayout();
  // It sits on top of the bottom dock bar, 280 - 22 = 258, and starts at 30 because the left dock
  // bar was laid out before it.
  EXPECT_EQ(host.Placed(&status), CRect(30, 258, 400, 280));
  m.GetClientAreaBounds(client);
  EXPECT_EQ(client, CRect(30, 26, 400, 258));
  EXPECT_EQ(m.GetOuterEdgeBounds(), CRect(30, 26, 400, 280));

  // The frame's size follows through.
  CRect frame;
  host->GetWindowRect(frame);
  // The window rectangle is widened by 100, so the client width goes from 400 to 500. There is no
  // call to AdjustDockingLayout here; the size change alone must bring the new layout.
  host->SetWindowPos(nullptr, 0, 0, frame.Width() + 100, frame.Height(), SWP_NOMOVE | SWP_NOZORDER);
  m.GetClientAreaBounds(client);
  EXPECT_EQ(client, CRect(30, 26, 500, 258));
  EXPECT_EQ(host.Placed(m.FindDockBarByAlignment(CBRS_ALIGN_TOP, TRUE)).Width(), 500);

  // Lookups through the dock bars.
  EXPECT_EQ(m.FindControlBarById(101), &left);
  EXPECT_EQ(m.FindDockBarByControlBar(&left), m.FindDockBarByAlignment(CBRS_ALIGN_LEFT, TRUE));
  CRect toolScreen;
  tool.GetWindowRect(toolScreen);
  // 10 pixels below the toolbar, so outside it but within the tolerance of 15 passed to the calls
  // below.
  const CPoint below(toolScreen.left + 100, toolScreen.bottom + 10);
  EXPECT_EQ(m.ControlBarFromPoint(below, 15, TRUE), nullptr);
  // Without the exact flag a near miss counts, and the answer is the top dock bar, not the toolbar
  // in it.
  EXPECT_EQ(m.ControlBarFromPoint(below, 15, FALSE), m.FindDockBarByAlignment(CBRS_ALIGN_TOP, TRUE));
}

TEST(DockManagerTest, DockedSizeIsCappedAtTheClientShare) {
  kit::DockSiteHost host(CSize(600, 400));
  CKitDockManager& m = host.manager();
  ASSERT_TRUE(m.EnableDocking(CBRS_ALIGN_TOP));
  // The cap is half the client area, here 300 wide and 200 high. The edge at the frame stays put
  // and the opposite one moves: for the bottom, a top of 100 becomes 400 - 200 = 200. Rectangles
  // within the cap come back unchanged with FALSE.
  struct Case {
    DWORD side;
    CRect in;
    BOOL capped;
    CRect out;
  } cases[] = {
      {CBRS_ALIGN_TOP, CRect(0, 0, 600, 300), TRUE, CRect(0, 0, 600, 200)},
      {CBRS_ALIGN_TOP, CRect(0, 0, 600, 150), FALSE, CRect(0, 0, 600, 150)},
      {CBRS_ALIGN_BOTTOM, CRect(0, 100, 600, 400), TRUE, CRect(0, 200, 600, 400)},
      {CBRS_ALIGN_LEFT, CRect(0, 0, 350, 400), TRUE, CRect(0, 0, 300, 400)},
      {CBRS_ALIGN_RIGHT, CRect(200, 0, 600, 400), TRUE, CRect(300, 0, 600, 400)},
      {CBRS_ALIGN_RIGHT, CRect(400, 0, 600, 400), FALSE, CRect(400, 0, 600, 400)},
  };
  for (const Case& c : cases) {
    CRect r = c.in;
    EXPECT_EQ(m.ApplyMaxDockSize(r, c.side), c.capped) << std::hex << c.side;
    EXPECT_EQ(r, c.out) << std::hex << c.side;
  }
}

TEST(GlobalUtilsTest, DockBandsAroundARectangle) {
  const CRect r(100, 100, 300, 300);
  // With a band of 15 pixels, the outer test accepts points from 85 up to the edge at 100, and the
  // inner one points up to 115, so y = 110 hits and 120 misses. Points on the right and bottom
  // edges count as outside, as usual for Windows rectangles. The inner test also accepts a point
  // slightly outside, as y = 95 shows.
  struct Case {
    CPoint pt;
    BOOL outer;
    DWORD enabled;
    BOOL found;
    DWORD side;
  } cases[] = {
      {{150, 90}, TRUE, CBRS_ALIGN_ANY, TRUE, CBRS_ALIGN_TOP},
      {{90, 150}, TRUE, CBRS_ALIGN_ANY, TRUE, CBRS_ALIGN_LEFT},
      {{150, 305}, TRUE, CBRS_ALIGN_ANY, TRUE, CBRS_ALIGN_BOTTOM},
      {{305, 150}, TRUE, CBRS_ALIGN_ANY, TRUE, CBRS_ALIGN_RIGHT},
      {{150, 150}, TRUE, CBRS_ALIGN_ANY, FALSE, 0},
      {{90, 90}, TRUE, CBRS_ALIGN_ANY, TRUE, CBRS_ALIGN_TOP},  // top is tested first
      {{90, 90}, TRUE, CBRS_ALIGN_LEFT, TRUE, CBRS_ALIGN_LEFT},
      {{150, 90}, TRUE, CBRS_ALIGN_LEFT | CBRS_ALIGN_BOTTOM, FALSE, 0},
      {{300, 150}, TRUE, CBRS_ALIGN_ANY, TRUE, CBRS_ALIGN_RIGHT},
      {{150, 300}, TRUE, CBRS_ALIGN_ANY, TRUE, CBRS_ALIGN_BOTTOM},
      // Inner bands reach s pixels into the rectangle.
      {{150, 110}, FALSE, CBRS_ALIGN_ANY, TRUE, CBRS_ALIGN_TOP},
      {{150, 120}, FALSE, CBRS_ALIGN_ANY, FALSE, 0},
      {{290, 150}, FALSE, CBRS_ALIGN_ANY, TRUE, CBRS_ALIGN_RIGHT},
      {{150, 290}, FALSE, CBRS_ALIGN_ANY, TRUE, CBRS_ALIGN_BOTTOM},
      {{150, 95}, FALSE, CBRS_ALIGN_ANY, TRUE, CBRS_ALIGN_TOP},
  };
  for (const Case& c : cases) {
    // A marker value that is no side, so the check below can tell that a miss leaves the caller's
    // variable untouched.
    DWORD side = 0xDEAD;
    EXPECT_EQ(globalUtils.CheckDockAlignment(c.pt, nullptr, 15, nullptr, c.outer, side, c.enabled, &r), c.found)
        << c.pt.x << "," << c.pt.y << " outer " << c.outer;
    EXPECT_EQ(side, c.found ? c.side : 0xDEAD) << c.pt.x << "," << c.pt.y;
  }
  DWORD side = 0;
  // With neither a bar nor a rectangle there is nothing to test against, and the call must simply
  // fail.
  EXPECT_FALSE(globalUtils.CheckDockAlignment(CPoint(0, 0), nullptr, 15, nullptr, TRUE, side));
}

TEST(GlobalUtilsTest, CaptionOfADockingBarCountsAsItsTopBand) {
  kit::DockSiteHost host(CSize(400, 400));
  CKitDockingControlBar pane;
  // The caption adds to the top band, which then reaches 18 + 15 = 33 pixels down. The point at 25
  // is a hit only because of the caption, and the one at 40 is beyond both.
  pane.m_nCaptionHeight = 18;
  ASSERT_TRUE(pane.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(100, 100, 300, 300), host.get(),
                            5));
  CRect r;
  pane.GetWindowRect(r);
  DWORD side = 0;
  EXPECT_TRUE(globalUtils.CheckDockAlignment(CPoint(r.left + 50, r.top + 25), &pane, 15, nullptr, FALSE, side));
  EXPECT_EQ(side, static_cast<DWORD>(CBRS_ALIGN_TOP));
  EXPECT_FALSE(globalUtils.CheckDockAlignment(CPoint(r.left + 50, r.top + 40), &pane, 15, nullptr, FALSE, side));
  // Destroyed while the pane object is still whole, so its own message handlers see the window go.
  pane.DestroyWindow();
}

TEST(GlobalUtilsTest, FlipRectAndOppositeSides) {
  // The four members are moved round as separate values, so the result need not be a proper
  // rectangle. For 90 degrees the old bottom 4 becomes left, left 1 becomes top, top 2 becomes
  // right and right 3 becomes bottom. -90 equals 270, and angles that aren't quarter turns change
  // nothing.
  struct Case {
    int angle;
    CRect out;
  } cases[] = {{90, CRect(4, 1, 2, 3)}, {180, CRect(1, 4, 3, 2)}, {270, CRect(2, 3, 4, 1)},
               {-90, CRect(2, 3, 4, 1)}, {45, CRect(1, 2, 3, 4)},  {0, CRect(1, 2, 3, 4)}};
  for (const Case& c : cases) {
    CRect r(1, 2, 3, 4);
    globalUtils.FlipRect(r, c.angle);
    EXPECT_EQ(r, c.out) << c.angle;
  }
  // The border bits are dropped; only the alignment part of the style decides.
  EXPECT_EQ(globalUtils.GetOppositeAlignment(CBRS_ALIGN_LEFT | CBRS_BORDER_ANY), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  EXPECT_EQ(globalUtils.GetOppositeAlignment(CBRS_ALIGN_BOTTOM), static_cast<DWORD>(CBRS_ALIGN_TOP));
  // Several sides at once have no single opposite, so the result is 0.
  EXPECT_EQ(globalUtils.GetOppositeAlignment(CBRS_ALIGN_ANY), 0u);
}

TEST(GlobalUtilsTest, RectanglesStayOnTheWorkAreaOfTheirMonitor) {
  CRect oldWork;
  ::SystemParametersInfo(SPI_GETWORKAREA, 0, &oldWork, 0);
  // The screen and work area are read before the monitors are replaced, as they are needed to put
  // the old setup back.
  const CRect oldScreen(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  const RECT monitors[] = {{0, 0, 1280, 1024}, {1280, 0, 2560, 1024}};
  // The work areas differ on purpose: the first monitor loses 30 pixels at the bottom, the second
  // 30 at the top.
  const RECT work[] = {{0, 0, 1280, 994}, {1280, 30, 2560, 1024}};
  ASSERT_TRUE(NvUserSetMonitors(2, monitors, work));

  // At least 16 pixels of the rectangle must stay on the work area. One that is too far left has
  // its right edge moved to 0 + 16, so with its width of 200 it starts at -184. One above the
  // second monitor ends at 30 + 16 = 46. The size is kept.
  const CRect margins(16, 16, 16, 16);
  struct Case {
    CRect in;
    CRect out;
  } cases[] = {
      {CRect(-500, 100, -300, 200), CRect(-184, 100, 16, 200)},   // left of the first monitor
      {CRect(2600, 100, 2800, 200), CRect(2544, 100, 2744, 200)},  // right of the second
      {CRect(1500, 1100, 1600, 1200), CRect(1500, 1008, 1600, 1108)},
      {CRect(1500, -300, 1600, -100), CRect(1500, -154, 1600, 46)},  // above the second's work area
      {CRect(300, 300, 500, 400), CRect(300, 300, 500, 400)},        // inside: unchanged
  };
  for (const Case& c : cases) {
    CRect r = c.in;
    globalUtils.AdjustRectToWorkArea(r, &margins);
    EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top;
  }
  // The monitor setup is shared with later tests. The loop uses EXPECT, so a failing case still
  // gets to this point.
  const RECT screen = oldScreen, restore = oldWork;
  NvUserSetMonitors(1, &screen, &restore);
}

TEST(GlobalUtilsTest, CurrencyTextRoundTrip) {
  CY cy{};
  ASSERT_TRUE(globalUtils.CyFromString(cy, ""));
  EXPECT_EQ(cy.int64, 0);
  ASSERT_TRUE(globalUtils.CyFromString(cy, "12.5"));
  // A CY holds the amount times 10000, so 12.5 is stored as 125000.
  EXPECT_EQ(cy.int64, 125000);
  CString text;
  ASSERT_TRUE(globalUtils.StringFromCy(text, cy));
  CY back{};
  ASSERT_TRUE(globalUtils.CyFromString(back, text));
  EXPECT_EQ(back.int64, cy.int64);
  // A copy with a known amount, to show that text that can't be read leaves the target as it was.
  CY kept = cy;
  EXPECT_FALSE(globalUtils.CyFromString(kept, "not a number"));
  EXPECT_EQ(kept.int64, cy.int64);
}

TEST(GlobalUtilsTest, DecimalTextRoundTrip) {
  DECIMAL d{};
  // A null text is accepted and gives zero, just as the empty text does for currency.
  ASSERT_TRUE(globalUtils.DecimalFromString(d, nullptr));
  CString text;
  ASSERT_TRUE(globalUtils.StringFromDecimal(text, d));
  EXPECT_EQ(text, "0");
  // More digits than a double keeps come back exactly.
  ASSERT_TRUE(globalUtils.DecimalFromString(d, "-1234567890.123456789012345678"));
  // The 18 digits after the point become the scale, and the sign is kept apart from the digits.
  EXPECT_EQ(d.scale, 18);
  EXPECT_EQ(d.sign, DECIMAL_NEG);
  ASSERT_TRUE(globalUtils.StringFromDecimal(text, d));
  EXPECT_EQ(text, "-1234567890.123456789012345678");
  DECIMAL kept = d;
  EXPECT_FALSE(globalUtils.DecimalFromString(kept, "1,5"));
  // Larger than the 96-bit integer a DECIMAL can hold, about 7.9 times 10 to the 28th.
  EXPECT_FALSE(globalUtils.DecimalFromString(kept, "99999999999999999999999999999"));
  EXPECT_EQ(std::memcmp(&kept, &d, sizeof d), 0) << "a failed read leaves the value alone";
  DECIMAL bad = d;
  // The largest valid scale is 28. The conversion must refuse 29 and leave the earlier text in
  // place.
  bad.scale = 29;
  EXPECT_FALSE(globalUtils.StringFromDecimal(text, bad));
  EXPECT_EQ(text, "-1234567890.123456789012345678");
}

TEST(GlobalUtilsTest, DockManagerOfFramesMiniFramesAndOthers) {
  kit::DockSiteHost host(CSize(300, 200));
  EXPECT_EQ(globalUtils.GetDockManager(host.get()), &host.manager());
  EXPECT_EQ(globalUtils.GetDockManager(nullptr), nullptr);
  kit::SizedBar child(CSize(50, 20));
  ASSERT_TRUE(child.Create(host.get(), 7));
  // The lookup doesn't climb to the parent: an ordinary child of the frame has no dock manager,
  // while the mini frame below answers with its owner's.
  EXPECT_EQ(globalUtils.GetDockManager(&child), nullptr);

  auto* mini = new CKitMiniFrameWnd;  // deletes itself with its window
  ASSERT_TRUE(mini->Create("", WS_POPUP, CRect(10, 10, 100, 100), host.get()));
  EXPECT_EQ(globalUtils.GetDockManager(mini), &host.manager());
  // Must not be followed by a delete, since the object frees itself when its window is destroyed.
  mini->DestroyWindow();
}

TEST(DockManagerTest, MiniFramesSortByZOrder) {
  kit::DockSiteHost host(CSize(300, 200));
  CKitDockManager& m = host.manager();
  CKitMiniFrameWnd* frames[3];
  // The loop variable is a reference to the array element, so the new frames end up in frames.
  for (CKitMiniFrameWnd*& f : frames) {
    f = new CKitMiniFrameWnd;  // deletes itself with its window
    ASSERT_TRUE(f->Create("", WS_VISIBLE, CRect(10, 10, 100, 100), host.get()));
  }
  // Creating a mini frame registers it with its owner's manager.
  ASSERT_EQ(m.GetMiniFrames().GetCount(), 3);
  // Already registered by Create, so adding it by hand is refused and the count stays at 3.
  EXPECT_FALSE(m.AddMiniFrame(frames[0]));
  frames[0]->BringWindowToTop();
  // With frame 0 raised and frame 2 sent to the bottom, frame 1 is left in the middle. The
  // expected order after sorting is 0, 1, 2.
  frames[2]->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  m.SortMiniFramesByZOrder();
  ASSERT_EQ(m.GetMiniFrames().GetCount(), 3);
  EXPECT_EQ(m.GetMiniFrames().GetHead(), frames[0]);
  EXPECT_EQ(m.GetMiniFrames().GetTail(), frames[2]);
  // The topmost visible one under a point answers.
  CRect r;
  frames[0]->GetWindowRect(r);
  EXPECT_EQ(m.MiniFrameFromPoint(r.CenterPoint()), frames[0]);
  // All three frames have the same rectangle, so only the Z order decides. Leaving out frame 0
  // gives the next one down.
  EXPECT_EQ(m.MiniFrameFromPoint(r.CenterPoint(), frames[0]), frames[1]);
  // A destroyed frame leaves the manager's list.
  frames[1]->DestroyWindow();
  EXPECT_EQ(m.GetMiniFrames().GetCount(), 2);
  // Only the pointer's value is compared. The frame has already deleted itself and must not be
  // used any more.
  EXPECT_EQ(m.GetMiniFrames().Find(frames[1]), nullptr);
}

}  // namespace
