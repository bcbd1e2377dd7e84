// The resizable layout of docking panes: docking at a side with a default
// slider, docking beside a pane, the split of a container when it is
// resized, slider ranges and drags, removing panes, returning to the recent
// place, the references recent-dock records hold, the docking status a drag
// asks over a pane, and the sizing cursors of the sliders.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitdockbars.h"
#include "kitglobals.h"
#include "kittesting.h"

namespace {

using Pane = CKitDockingControlBar;

// Rectangles are compared as text in these tests, so a failed check prints all four edges, for
// example "(0,0,200,600)".
std::string S(const CRect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// A slider that cannot make its window: docking that needs one fails.
class RefusingSlider : public CKitSlider {
  // Run-time creation is what lets the class stand in for the real slider: a test puts its
  // run-time class in CKitSlider::m_pSliderRTC and the layout makes its sliders from that.
  DECLARE_DYNCREATE(RefusingSlider)
 public:
  BOOL CreateEx(DWORD, DWORD, const RECT&, CWnd*, UINT, CCreateContext*) override { return FALSE; }
};
IMPLEMENT_DYNCREATE(RefusingSlider, CKitSlider)

class LayoutTest : public ::testing::Test {
 protected:
  // Docking must be enabled at all sides before a test docks a pane. A host without a window fails
  // here with ASSERT, which keeps the test body from running on a null frame.
  void SetUp() override {
    ASSERT_NE(host_.get(), nullptr);
    host_.manager().EnableDocking(CBRS_ALIGN_ANY);
  }
  // The slider class is static, so it is reset here after every test; a refusing class left in
  // place would make docking fail in the tests that follow. The panes are locals of the test body
  // and are destroyed before this runs, while host_ is a member and still alive.
  void TearDown() override {
    CKitSlider::m_pSliderRTC = nullptr;
    nv::test::RunUntilIdle();
    // The panes are gone: nothing remembers a released node any more.
    CKitReleasedContainerList::RemoveAll();
  }
  // Makes a visible pane that is a child of the host but not docked yet. Its rectangle matters
  // later, because docking takes the pane's width or height from it. The default minimum of 1 by 1
  // keeps minimum sizes out of tests that are not about them. The caller owns the pane, and
  // letting it go takes the pane out of the layout.
  std::unique_ptr<Pane> MakePane(UINT id, CRect rect, CSize minimum = CSize(1, 1)) {
    auto pane = std::make_unique<Pane>();
    // The minimum is set before the window exists, so no layout step can see the pane without it.
    pane->m_sizeMin = minimum;
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void.
    EXPECT_TRUE(pane->CreateEx(0, "Pane", host_.get(), rect, TRUE, id, WS_VISIBLE | CBRS_ALIGN_LEFT, 0,
                               BAR_STYLE_ALL));
    return pane;
  }
  std::string Placed(CWnd* wnd) const { return S(host_.Placed(wnd)); }
  CRect At(CWnd* wnd) const { return host_.Placed(wnd); }

  // The expected numbers in the tests come from this 800 by 600 client area: a pane docked at the
  // left is 600 high, one docked at the right ends at 800.
  kit::DockSiteHost host_{CSize(800, 600)};
};

// Ordering a pane: every other slider goes to the bottom, below the panes,
// and the pane itself right behind its own slider.
TEST_F(LayoutTest, AdjustBarZOrderPutsThePaneUnderItsSliderAndOtherSlidersBelow) {
  auto left = MakePane(511, CRect(0, 0, 200, 150));
  auto other = MakePane(512, CRect(0, 0, 200, 150));
  auto bottom = MakePane(513, CRect(0, 0, 200, 150));
  ASSERT_TRUE(left->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(other->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(bottom->DockToFrameWindow(CBRS_ALIGN_BOTTOM));
  CKitSlider* slider = left->GetDefaultSlider();
  ASSERT_NE(slider, nullptr);
  host_.manager().AdjustBarZOrder(left.get());
  // Z order from the top, among the frame's children.
  std::vector<HWND> order;
  // GW_CHILD gives the topmost child and GW_HWNDNEXT goes down from there, so a larger index in
  // the list means further down in the Z order.
  for (HWND w = ::GetWindow(host_->GetSafeHwnd(), GW_CHILD); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT))
    order.push_back(w);
  auto at = [&](CWnd* wnd) {
    return static_cast<int>(std::find(order.begin(), order.end(), wnd->GetSafeHwnd()) - order.begin());
  };
  EXPECT_EQ(at(left.get()), at(slider) + 1) << "right behind its slider";
  // The guard leaves out a pane without a default slider, and one that shares the slider under
  // test, which belongs above its pane and not at the bottom.
  for (CKitSlider* s : {other->GetDefaultSlider(), bottom->GetDefaultSlider()})
    if (s != nullptr && s != slider) {
      EXPECT_GT(at(s), at(left.get())) << "other sliders at the bottom";
      EXPECT_GT(at(s), at(bottom.get()));
    }
}

TEST_F(LayoutTest, DockingAtASideMakesADefaultSliderAtTheInnerEdge) {
  auto pane = MakePane(501, CRect(0, 0, 200, 150));
  ASSERT_TRUE(pane->DockToFrameWindow(CBRS_ALIGN_LEFT));
  CKitSlider* slider = pane->GetDefaultSlider();
  ASSERT_NE(slider, nullptr);
  EXPECT_TRUE(slider->IsDefault());
  EXPECT_EQ(slider->GetSliderStyle(), CKitSlider::SS_VERT);
  EXPECT_EQ(slider->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_LEFT));
  // The manager lists the slider, then the pane it lays out.
  const CObList& bars = host_.manager().GetBars();
  ASSERT_NE(bars.Find(slider), nullptr);
  ASSERT_NE(bars.Find(pane.get()), nullptr);
  // The pane keeps its width of 200 and is stretched to the full height. The slider's 4 pixels
  // follow at 200 to 204, so the client area is left to start at 204.
  EXPECT_EQ(Placed(pane.get()), S(CRect(0, 0, 200, 600)));
  EXPECT_EQ(Placed(slider), S(CRect(200, 0, 204, 600)));
  CRect client;
  host_.manager().GetClientAreaBounds(client);
  EXPECT_EQ(client.left, 204);

  // Docked again elsewhere, it leaves the old layout, whose slider goes.
  const HWND old = slider->GetSafeHwnd();
  // From here on the slider is known only by the handle saved above; its object may be gone, so
  // the old pointer must not be used again.
  ASSERT_TRUE(pane->DockToFrameWindow(CBRS_ALIGN_BOTTOM));
  EXPECT_FALSE(::IsWindow(old));
  EXPECT_EQ(pane->GetDefaultSlider()->GetSliderStyle(), CKitSlider::SS_HORZ);
  EXPECT_EQ(At(pane.get()).bottom, 600);
  // At the bottom the inner edge is the pane's top, and the slider ends exactly there with no gap.
  EXPECT_EQ(At(pane->GetDefaultSlider()).bottom, At(pane.get()).top);
}

// A slider over which the mouse rests shows the framework's sizing cursor
// across its split: left-right for a slider between a left and a right
// part, up-down for one between a top and a bottom part.
TEST_F(LayoutTest, ASliderShowsTheSizingCursorOfItsSplit) {
  auto left = MakePane(511, CRect(0, 0, 200, 150));
  auto bottom = MakePane(512, CRect(0, 0, 200, 150));
  ASSERT_TRUE(left->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(bottom->DockToFrameWindow(CBRS_ALIGN_BOTTOM));
  // The cursors are held as pointers to the global fields, so their values are read after the
  // message has been handled and not when the table is built.
  const struct {
    const char* what;
    CKitSlider* slider;
    HCURSOR* cursor;
  } cases[] = {
      {"between left and right", left->GetDefaultSlider(), &globalData.hcurSizeHorz},
      {"between top and bottom", bottom->GetDefaultSlider(), &globalData.hcurSizeVert},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.slider, nullptr) << c.what;
    ::SetCursor(nullptr);
    // The message says that the mouse moved over the slider's own client area. A result of TRUE
    // means the slider has set the cursor itself and default handling must not replace it.
    EXPECT_TRUE(c.slider->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(c.slider->GetSafeHwnd()),
                                      MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)))
        << c.what;
    // The cursor was cleared before the message, so with a null field the next comparison would
    // pass even if nothing had been set.
    EXPECT_NE(*c.cursor, nullptr) << c.what;
    EXPECT_EQ(::GetCursor(), *c.cursor) << c.what;
  }
  // If both fields held the same cursor, the loop could not tell a slider of the wrong direction
  // from a right one.
  EXPECT_NE(globalData.hcurSizeHorz, globalData.hcurSizeVert);
}

TEST_F(LayoutTest, DockingBesideAPaneSplitsItsPlace) {
  struct Case {
    // The side passed to DockToWindow. newFirst says whether the added pane must come first in the
    // list and in the left part of the node, which is so for left and top.
    DWORD side;
    BOOL newFirst;
    DWORD sliderStyle;
    CRect target, added, slider;  // in the frame's client area
  } cases[] = {
      // 301 wide: the new pane takes half (150), the target keeps 147.
      {CBRS_ALIGN_RIGHT, FALSE, CKitSlider::SS_VERT, CRect(0, 0, 147, 600), CRect(151, 0, 301, 600),
       CRect(147, 0, 151, 600)},
      {CBRS_ALIGN_LEFT, TRUE, CKitSlider::SS_VERT, CRect(154, 0, 301, 600), CRect(0, 0, 150, 600),
       CRect(150, 0, 154, 600)},
      // The new pane is 120 high, less than half the target.
      {CBRS_ALIGN_TOP, TRUE, CKitSlider::SS_HORZ, CRect(0, 124, 301, 600), CRect(0, 0, 301, 120),
       CRect(0, 120, 301, 124)},
      {CBRS_ALIGN_BOTTOM, FALSE, CKitSlider::SS_HORZ, CRect(0, 0, 301, 476), CRect(0, 480, 301, 600),
       CRect(0, 476, 301, 480)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    auto target = MakePane(601, CRect(0, 0, 301, 600));
    // 200 is more than half of the target's 301, so at the left or right the width is cut to 150.
    // The height of 120 is below half of 600, so at the top or bottom it is kept and the target
    // gets 600 - 120 - 4 = 476.
    auto added = MakePane(602, CRect(0, 0, 200, 120));
    ASSERT_TRUE(target->DockToFrameWindow(CBRS_ALIGN_LEFT));
    ASSERT_TRUE(added->DockToWindow(target.get(), c.side));
    CKitSlider* side = target->GetDefaultSlider();
    // Docking beside a pane joins that pane's layout, so both report the one slider of the side.
    // The split between them belongs to the inner node and has a slider of its own.
    EXPECT_EQ(added->GetDefaultSlider(), side);
    CKitBarContainerManager* layout = side->GetContainerManager();
    ASSERT_EQ(layout->GetBarCount(), 2);
    EXPECT_EQ(layout->GetControlBars().GetHead(), c.newFirst ? added.get() : target.get());
    BOOL left = FALSE;
    // FindContainer returns the node that holds the pane and sets left to TRUE when the pane is in
    // the node's left part, which is the upper one in a horizontal split.
    CKitBarContainer* node = layout->FindContainer(added.get(), left);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(left, c.newFirst);
    ASSERT_NE(node->GetSlider(), nullptr);
    EXPECT_EQ(node->GetSlider()->GetSliderStyle(), c.sliderStyle);
    EXPECT_EQ(Placed(target.get()), S(c.target));
    EXPECT_EQ(Placed(added.get()), S(c.added));
    EXPECT_EQ(Placed(node->GetSlider()), S(c.slider));
    // A layout with one pane has one container, so the split added exactly one.
    EXPECT_EQ(layout->GetContainerCount(), 2);
    // Gone, the panes leave the frame to the next case.
    added.reset();
    target.reset();
    nv::test::RunUntilIdle();
    // Lays the frame out without the two panes. The whole 800 by 600 must be free again, or the
    // next case would start from a shifted client area.
    host_.manager().AdjustDockingLayout();
    CRect client;
    host_.manager().GetClientAreaBounds(client);
    EXPECT_EQ(S(client), S(CRect(0, 0, 800, 600)));
  }
}

TEST_F(LayoutTest, InsertingBesideAPaneOutsideTheLayoutChangesNothing) {
  auto target = MakePane(611, CRect(0, 0, 300, 600));
  auto stranger = MakePane(612, CRect(0, 0, 100, 100));
  auto added = MakePane(613, CRect(0, 0, 100, 100));
  ASSERT_TRUE(target->DockToFrameWindow(CBRS_ALIGN_LEFT));
  CKitBarContainerManager* layout = target->GetDefaultSlider()->GetContainerManager();
  // The stranger is a window of the same frame but was never docked, so the layout has no node to
  // split for it.
  EXPECT_FALSE(layout->InsertControlBar(added.get(), stranger.get(), CBRS_ALIGN_RIGHT));
  // An alignment of 0 names no side, so it is refused even though the target is in the layout.
  EXPECT_FALSE(layout->InsertControlBar(added.get(), target.get(), 0));
  EXPECT_EQ(layout->GetBarCount(), 1);
  EXPECT_EQ(layout->GetContainerCount(), 1);
}

TEST_F(LayoutTest, AFailedSliderLeavesTheLayoutAsItWas) {
  auto target = MakePane(621, CRect(0, 0, 300, 600));
  auto added = MakePane(622, CRect(0, 0, 100, 100));
  ASSERT_TRUE(target->DockToFrameWindow(CBRS_ALIGN_LEFT));
  const std::string before = Placed(target.get()), addedBefore = Placed(added.get());
  CKitBarContainerManager* layout = target->GetDefaultSlider()->GetContainerManager();
  // Set only after the target is docked, because that docking needs a working default slider. From
  // here each new slider fails to get its window.
  CKitSlider::m_pSliderRTC = RUNTIME_CLASS(RefusingSlider);
  EXPECT_FALSE(layout->InsertControlBar(added.get(), target.get(), CBRS_ALIGN_RIGHT));
  EXPECT_EQ(layout->GetBarCount(), 1);
  EXPECT_EQ(layout->GetContainerCount(), 1);
  BOOL left = FALSE;
  // The refusal must also leave no node behind that still points at the pane, since the pane's
  // owner may destroy it at any time.
  EXPECT_EQ(layout->FindContainer(added.get(), left), nullptr);
  EXPECT_EQ(Placed(target.get()), before);
  EXPECT_EQ(Placed(added.get()), addedBefore);
}

TEST_F(LayoutTest, SliderIdsComeFromOneCounter) {
  auto target = MakePane(631, CRect(0, 0, 300, 600));
  ASSERT_TRUE(target->DockToFrameWindow(CBRS_ALIGN_LEFT));
  CKitBarContainerManager* layout = target->GetDefaultSlider()->GetContainerManager();
  // Reading the counter does not use up an id: the first slider made afterwards gets this very
  // number, the second gets the one after it.
  const int next = CKitBarContainerManager::GetNextSliderID();
  CKitSlider* a = layout->CreateSlider(CRect(0, 0, 4, 10), CKitSlider::SS_VERT);
  CKitSlider* b = layout->CreateSlider(CRect(0, 0, 4, 10), CKitSlider::SS_VERT);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->GetDlgCtrlID(), next);
  EXPECT_EQ(b->GetDlgCtrlID(), next + 1);
  // An id given by the caller is taken as it is and moves the counter past it, so after next + 10
  // the counter stands at next + 11.
  CKitSlider* chosen = layout->CreateSlider(CRect(0, 0, 4, 10), CKitSlider::SS_VERT, next + 10);
  EXPECT_EQ(chosen->GetDlgCtrlID(), next + 10);
  EXPECT_EQ(CKitBarContainerManager::GetNextSliderID(), next + 11);
  // An id a listed slider has is replaced by the next free one.
  CKitSlider* clash = layout->CreateSlider(CRect(0, 0, 4, 10), CKitSlider::SS_VERT, next);
  EXPECT_EQ(clash->GetDlgCtrlID(), next + 11);
  for (CKitSlider* s : {a, b, chosen, clash}) s->DestroyWindow();
  // Destroyed sliders leave the list by themselves. The side's default slider still exists, so the
  // empty list also shows that it is not counted among these.
  EXPECT_TRUE(layout->GetSliders().IsEmpty());
}

// A two-part node laid out again: growth goes by the complement of the left
// share, shrinking by the share itself; minimums push the slider.
TEST_F(LayoutTest, ResizingANodeKeepsItsSplit) {
  // Worked through for a left part of 90 in 300, a share of 30%: 10 wider gives the left 70% of
  // the growth, 90 + 7 = 97, and the right 310 - 97 - 4 = 209. 10 narrower takes 30% from the
  // left, 90 - 3 = 87, and leaves 290 - 87 - 4 = 199.
  struct Case {
    const char* what;
    int leftWidth;
    // Applied after the split. With 290 to share, a left minimum of 120 leaves 290 - 120 - 4 =
    // 166, and a right minimum of 250 leaves the left 36. When both cannot be met the right stays
    // at 166, below its minimum.
    CSize leftMin, rightMin;
    int newWidth;
    int leftAfter, rightAfter;
  } cases[] = {
      {"wider by 10 at 30%", 90, CSize(1, 1), CSize(1, 1), 310, 97, 209},
      {"narrower by 10 at 30%", 90, CSize(1, 1), CSize(1, 1), 290, 87, 199},
      {"unchanged", 90, CSize(1, 1), CSize(1, 1), 300, 90, 206},
      {"left below its minimum", 90, CSize(120, 1), CSize(1, 1), 290, 120, 166},
      {"right below its minimum", 90, CSize(1, 1), CSize(250, 1), 290, 36, 250},
      {"both short: the left wins", 90, CSize(120, 1), CSize(250, 1), 290, 120, 166},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = MakePane(641, CRect(0, 0, 300, 200), c.leftMin);
    auto b = MakePane(642, CRect(0, 0, 150, 200), c.rightMin);
    // This layout stands alone, with no default slider. It is declared after the panes, so it is
    // destroyed before them.
    CKitBarContainerManager layout;
    layout.Create(host_.get(), nullptr);
    layout.AddControlBar(a.get());
    ASSERT_TRUE(layout.InsertControlBar(b.get(), a.get(), CBRS_ALIGN_RIGHT));
    BOOL left = FALSE;
    CKitBarContainer* node = layout.FindContainer(a.get(), left);
    CKitSlider* slider = node->GetSlider();
    // The split at 90 | 4 | 206.
    a->MoveWindow(0, 0, c.leftWidth, 200);
    // The split is set on the three windows directly, without telling the layout, so the resize
    // has to start from where the windows are now.
    slider->MoveWindow(c.leftWidth, 0, 4, 200);
    b->MoveWindow(c.leftWidth + 4, 0, 300 - c.leftWidth - 4, 200);
    // ResizeBarContainers takes the handle by reference, so it needs a variable. With null there
    // is no deferred batch to finish, and the new positions can be checked straight after the
    // call.
    HDWP none = nullptr;
    layout.ResizeBarContainers(CRect(0, 0, c.newWidth, 200), none);
    EXPECT_EQ(At(a.get()).Width(), c.leftAfter);
    EXPECT_EQ(At(b.get()).Width(), c.rightAfter);
    EXPECT_EQ(At(slider).left, At(a.get()).right);
    EXPECT_EQ(At(b.get()).left, At(slider).right);
  }
}

TEST_F(LayoutTest, AnEmptyPartGivesTheWholeRectangleToTheOther) {
  auto a = MakePane(651, CRect(0, 0, 300, 200));
  auto b = MakePane(652, CRect(0, 0, 150, 200));
  CKitBarContainerManager layout;
  layout.Create(host_.get(), nullptr);
  layout.AddControlBar(a.get());
  ASSERT_TRUE(layout.InsertControlBar(b.get(), a.get(), CBRS_ALIGN_RIGHT));
  a->ShowWindow(SW_HIDE);
  // Tells whether any pane of the layout is still visible, and on the way hides the slider of a
  // node that has only one visible part.
  EXPECT_TRUE(layout.CheckVisibility());
  BOOL left = FALSE;
  // A hidden pane keeps its place in the tree, so its node can still be found.
  CKitSlider* slider = layout.FindContainer(a.get(), left)->GetSlider();
  EXPECT_FALSE(slider->IsWindowVisible());
  HDWP none = nullptr;
  layout.ResizeBarContainers(CRect(0, 0, 400, 200), none);
  // The visible pane gets all 400 pixels, with no 4 left out for the hidden slider.
  EXPECT_EQ(Placed(b.get()), S(CRect(0, 0, 400, 200)));
  b->ShowWindow(SW_HIDE);
  EXPECT_FALSE(layout.CheckVisibility());
}

TEST_F(LayoutTest, SliderRangesAndDragsStayWithinTheMinimums) {
  auto a = MakePane(661, CRect(0, 0, 301, 600), CSize(50, 20));
  auto b = MakePane(662, CRect(0, 0, 200, 100), CSize(60, 20));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(b->DockToWindow(a.get(), CBRS_ALIGN_RIGHT));
  CKitBarContainerManager* layout = a->GetDefaultSlider()->GetContainerManager();
  BOOL left = FALSE;
  CKitSlider* inner = layout->FindContainer(a.get(), left)->GetSlider();
  ASSERT_EQ(Placed(inner), S(CRect(147, 0, 151, 600)));
  // The range is in pixels relative to the slider's present place, so a negative lo means it can
  // move to the left.
  int lo = 0, hi = 0, step = 0;
  layout->GetSliderRange(inner, lo, hi, step);
  // A vertical inner slider: no + 1 on the minimum side.
  EXPECT_EQ(lo, 50 - 147);
  // The right pane may shrink to 60: 301 - 151 - 60 - 1 = 89 pixels to the right. On the other
  // side lo is 50 - 147 = -97.
  EXPECT_EQ(hi, 301 - 151 - 60 - 1);
  EXPECT_EQ(step, -1);

  // Dragged far to the left it stops at the minimum; the drop moves it there.
  CRect screen;
  inner->GetWindowRect(screen);
  const CPoint grab = screen.CenterPoint();
  nv::test::MouseDown(grab.x, grab.y);
  nv::test::RunUntilIdle();
  // 500 pixels is far past the limit of 97, so the tracking rectangle must stop at the limit while
  // the mouse goes on.
  nv::test::MouseMove(grab.x - 500, grab.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(inner->GetTrackingRect().left, screen.left + lo);
  nv::test::MouseUp(grab.x - 500, grab.y);
  nv::test::RunUntilIdle();
  // 147 - 97 = 50, exactly the left pane's minimum. The right pane then starts after the slider at
  // 54, and its outer edge stays at 301 because an inner slider does not change the width of the
  // side.
  EXPECT_EQ(At(inner).left, 50);
  EXPECT_EQ(At(a.get()).Width(), 50);
  EXPECT_EQ(At(b.get()).left, 54);
  EXPECT_EQ(At(b.get()).right, 301);

  // A cancelled drag leaves everything where it was.
  const std::string aBefore = Placed(a.get()), bBefore = Placed(b.get());
  // The slider moved with the drop, so its rectangle is read again; the old point would miss it.
  inner->GetWindowRect(screen);
  nv::test::MouseDown(screen.CenterPoint().x, screen.CenterPoint().y);
  nv::test::RunUntilIdle();
  // 80 pixels lies within the new range, 301 - 54 - 60 - 1 = 186, so only the cancel can keep the
  // panes from moving.
  nv::test::MouseMove(screen.CenterPoint().x + 80, screen.CenterPoint().y);
  nv::test::RunUntilIdle();
  // Sent while the button is still down. The release that follows must find no drag to finish.
  inner->SendMessage(WM_CANCELMODE);
  nv::test::MouseUp(screen.CenterPoint().x + 80, screen.CenterPoint().y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(inner->IsTracking());
  EXPECT_EQ(Placed(a.get()), aBefore);
  EXPECT_EQ(Placed(b.get()), bBefore);
}

TEST_F(LayoutTest, TheDefaultSliderResizesTheWholeSide) {
  auto a = MakePane(671, CRect(0, 0, 200, 600), CSize(80, 20));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  CKitSlider* slider = a->GetDefaultSlider();
  int lo = 0, hi = 0, step = 0;
  slider->GetContainerManager()->GetSliderRange(slider, lo, hi, step);
  // Not below the pane's minimum; not past the client area less its margin.
  EXPECT_EQ(lo, 80 - 200 + 1);
  // 796 - 204 - 1 = 591 pixels outward, measured from the slider's outer edge. Inward it is 80 -
  // 200 + 1 = -119.
  EXPECT_EQ(hi, (800 - 4) - 204 - 1);
  // Moves the slider by an offset, without a mouse drag: 60 is within the range, so the pane grows
  // from 200 to 260 and the slider starts there.
  slider->Move(CPoint(60, 0));
  EXPECT_EQ(At(a.get()).Width(), 260);
  EXPECT_EQ(At(slider).left, 260);
}

TEST_F(LayoutTest, TheSideSliderGoesWithItsLastPaneUnlessRemembered) {
  auto a = MakePane(681, CRect(0, 0, 200, 600));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  // The handle is taken while the pane is docked, since the slider can no longer be asked for it
  // afterwards.
  HWND slider = a->GetDefaultSlider()->GetSafeHwnd();
  a->UndockControlBar(FALSE);
  EXPECT_FALSE(::IsWindow(slider));
  EXPECT_EQ(host_.manager().GetBars().Find(a.get()), nullptr);

  // A pane that remembers its place keeps the slider (hidden) for its return.
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  CKitSlider* kept = a->GetDefaultSlider();
  // Must come before the undocking, while the pane still has a slider and a node to remember.
  a->StoreRecentDockInfo();
  EXPECT_EQ(a->GetRecentDockInfo().GetRecentDefaultSlider(), kept);
  a->UndockControlBar(FALSE);
  // Messages are run first, so that a destruction put off until later would show up in the next
  // check.
  nv::test::RunUntilIdle();
  ASSERT_TRUE(::IsWindow(kept->GetSafeHwnd()));
  EXPECT_FALSE(kept->IsWindowVisible());
}

TEST_F(LayoutTest, APaneReturnsToItsRecentPlaceAndListPosition) {
  auto a = MakePane(691, CRect(0, 0, 300, 600));
  auto b = MakePane(692, CRect(0, 0, 100, 100));
  auto c = MakePane(693, CRect(0, 0, 100, 100));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(b->DockToWindow(a.get(), CBRS_ALIGN_BOTTOM));
  ASSERT_TRUE(c->DockToWindow(b.get(), CBRS_ALIGN_BOTTOM));
  CKitBarContainerManager* layout = a->GetDefaultSlider()->GetContainerManager();
  auto order = [&] {
    std::vector<CObject*> v;
    for (POSITION p = layout->GetControlBars().GetHeadPosition(); p != nullptr;)
      v.push_back(layout->GetControlBars().GetNext(p));
    return v;
  };
  ASSERT_EQ(order(), (std::vector<CObject*>{a.get(), b.get(), c.get()}));
  // Only the left and right edges are compared later. The heights in the stack are shared out anew
  // when the pane leaves and returns.
  const CRect bPlace = At(b.get());

  b->StoreRecentDockInfo();
  b->UndockControlBar(FALSE);
  EXPECT_EQ(order(), (std::vector<CObject*>{a.get(), c.get()}));
  // With no dock bar and no rectangle given, the pane has only its stored record to go by. It
  // returns between its old neighbours, not at the end of the list.
  ASSERT_TRUE(b->DockControlBar(nullptr, nullptr, DOCK_BY_DOUBLE_CLICK));
  EXPECT_EQ(order(), (std::vector<CObject*>{a.get(), b.get(), c.get()}));
  EXPECT_EQ(b->GetDefaultSlider(), a->GetDefaultSlider());
  EXPECT_TRUE(b->IsWindowVisible());
  EXPECT_EQ(At(b.get()).left, bPlace.left);
  EXPECT_EQ(At(b.get()).right, bPlace.right);

  // When the neighbour before it has gone meanwhile, it heads the list.
  b->StoreRecentDockInfo();
  b->UndockControlBar(FALSE);
  // The third pane stays docked, so the side's slider and the layout pointer used by order()
  // remain valid.
  a->UndockControlBar(FALSE);
  ASSERT_TRUE(b->DockControlBar(nullptr, nullptr, DOCK_BY_DOUBLE_CLICK));
  EXPECT_EQ(order().front(), b.get());
}

TEST_F(LayoutTest, RecentRecordsHoldReferencesOnTheirContainers) {
  auto a = MakePane(701, CRect(0, 0, 300, 600));
  auto b = MakePane(702, CRect(0, 0, 100, 100));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(b->DockToWindow(a.get(), CBRS_ALIGN_BOTTOM));
  CKitBarContainerManager* layout = a->GetDefaultSlider()->GetContainerManager();
  BOOL left = FALSE;
  CKitBarContainer* node = layout->FindContainer(b.get(), left);
  // Being docked does not count as a reference; only recent-dock records do.
  ASSERT_EQ(node->GetRefCount(), 0);
  b->StoreRecentDockInfo();
  EXPECT_EQ(node->GetRefCount(), 1);
  b->StoreRecentDockInfo();  // the record replaced its own reference
  EXPECT_EQ(node->GetRefCount(), 1);
  {
    // The copy takes a reference of its own, and so does the assignment below. Overwriting with an
    // empty record gives one back, and the end of the block gives back the copy's, so the count
    // runs 1, 2, 3, 2, 1.
    CKitRecentContainerInfo copy(b->GetRecentDockInfo().Record(TRUE));
    EXPECT_EQ(node->GetRefCount(), 2);
    CKitRecentContainerInfo assigned;
    assigned = copy;
    EXPECT_EQ(node->GetRefCount(), 3);
    assigned = CKitRecentContainerInfo();
    EXPECT_EQ(node->GetRefCount(), 2);
  }
  EXPECT_EQ(node->GetRefCount(), 1);
  // The total is over all nodes of the layout. Only one pane stored its place, so it is 1.
  EXPECT_EQ(layout->GetTotalRefCount(), 1);
}

TEST_F(LayoutTest, ARememberedNodeOutlivesItsLayout) {
  auto a = MakePane(711, CRect(0, 0, 300, 600));
  auto b = MakePane(712, CRect(0, 0, 100, 100));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(b->DockToWindow(a.get(), CBRS_ALIGN_BOTTOM));
  b->StoreRecentDockInfo();
  CKitBarContainer* node = b->GetRecentDockInfo().GetRecentContainer(TRUE);
  ASSERT_NE(node, nullptr);
  // The list is shared by the whole program, so the test compares with the count at this point
  // instead of expecting zero.
  const INT_PTR released = CKitReleasedContainerList::GetCount();
  // The side's slider goes, and the layout with it; the node waits.
  a->GetDefaultSlider()->DestroyWindow();
  EXPECT_TRUE(node->IsReleased());
  EXPECT_EQ(CKitReleasedContainerList::GetCount(), released + 1);
  // Forgetting it later is safe, and it is listed once.
  b->StoreRecentDockInfo();
  // The pointer is still usable although the record has been rewritten, because the node stays in
  // the released list until TearDown empties it.
  node->Collapse();
  EXPECT_EQ(CKitReleasedContainerList::GetCount(), released + 1);
}

TEST_F(LayoutTest, CollapsingAReleasedNodeDoesNothing) {
  CKitBarContainerManager layout;
  layout.Create(host_.get(), nullptr);
  auto* parent = new CKitBarContainer(&layout);
  auto* node = new CKitBarContainer(&layout);
  // Builds a chain in the left parts: root, then parent, then node, with no panes in it.
  layout.GetRootContainer()->SetContainer(parent, TRUE);
  parent->SetContainer(node, TRUE);
  const INT_PTR before = CKitReleasedContainerList::GetCount();
  node->Collapse();
  EXPECT_TRUE(node->IsReleased());
  // Collapsing also unhooks the node from its parent, so the tree no longer reaches it and cannot
  // release it a second time.
  EXPECT_EQ(parent->GetLeftContainer(), nullptr);
  node->Collapse();
  node->ReleaseEmptyNodes();
  // One more entry in all: the repeated calls added nothing, and the parent, though empty now, was
  // not released with its child.
  EXPECT_EQ(CKitReleasedContainerList::GetCount(), before + 1);
}

TEST_F(LayoutTest, DockingStatusOverAPane) {
  auto pane = MakePane(721, CRect(0, 0, 300, 400));
  ASSERT_TRUE(pane->DockToFrameWindow(CBRS_ALIGN_LEFT));
  CRect w;
  pane->GetWindowRect(w);
  // Asked of the pane instead of written as a number, because the edge zone starts below the
  // caption: the point 3 pixels under it is near an edge, although it lies deeper in the window.
  const int caption = pane->GetCaptionHeight();
  struct Case {
    const char* what;
    CPoint pt;
    int sensitivity;
    int status;
  } cases[] = {
      {"caption", CPoint(w.left + 40, w.top + 3), 15, 3},
      {"near the left edge", CPoint(w.left + 5, w.top + 200), 15, 2},
      {"near the bottom edge", CPoint(w.left + 150, w.bottom - 10), 15, 2},
      {"just below the caption", CPoint(w.left + 150, w.top + caption + 3), 15, 2},
      {"deep inside", CPoint(w.left + 150, w.top + 200), 15, 0},
      {"anywhere inside, smart", CPoint(w.left + 150, w.top + 200), -1, 2},
  };
  // The sensitivity is the width of the zone along the edges: 5 and 10 pixels from an edge are
  // within 15, while 150 and 200 are not and give 0. With -1 the distance no longer matters and
  // the same inner point gives 2.
  for (const Case& c : cases) EXPECT_EQ(pane->GetDockingStatus(c.pt, c.sensitivity), c.status) << c.what;
}

TEST_F(LayoutTest, DockManagerDocksPanesIntoTheirSideLayout) {
  auto pane = MakePane(731, CRect(0, 0, 180, 100));
  pane->SetEnabledAlignment(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
  host_.manager().DockControlBar(pane.get(), 0xE81B);  // the top is not enabled
  // No default slider means the pane was not docked: a side that the pane does not allow is
  // refused without any change.
  EXPECT_EQ(pane->GetDefaultSlider(), nullptr);
  host_.manager().DockControlBar(pane.get(), 0xE81D);
  ASSERT_NE(pane->GetDefaultSlider(), nullptr);
  EXPECT_EQ(pane->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  // The pane's width of 180 counts back from the right edge: 800 - 180 = 620.
  EXPECT_EQ(Placed(pane.get()), S(CRect(620, 0, 800, 600)));
  // Hidden, the pane gives its side back to the client area.
  pane->ShowControlBar(FALSE, FALSE, FALSE);
  CRect client;
  host_.manager().GetClientAreaBounds(client);
  EXPECT_EQ(client.right, 800);
  pane->ShowControlBar(TRUE, FALSE, FALSE);
  host_.manager().GetClientAreaBounds(client);
  // Shown again, the pane takes its old place, and the client area ends 4 pixels before it at 616,
  // where the slider starts.
  EXPECT_EQ(client.right, 620 - 4);
}

}  // namespace
