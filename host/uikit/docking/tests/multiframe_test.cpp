// Panes floating together in one frame: the caption rule for one and for
// several visible panes, a pane dropped onto another joining the layout (and
// going back when the layout refuses it), hiding the last pane, docking the
// whole layout at a side, a double click sending a pane home, a lone hidden
// pane docking shown, and the owner coming up with a focused frame.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>

#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitmultiminiframewnd.h"

namespace {

using Pane = CKitDockingControlBar;

class RefusingSlider : public CKitSlider {
  DECLARE_DYNCREATE(RefusingSlider)
 public:
  BOOL CreateEx(DWORD, DWORD, const RECT&, CWnd*, UINT, CCreateContext*) override { return FALSE; }
};
IMPLEMENT_DYNCREATE(RefusingSlider, CKitSlider)

class MultiFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
  }
  void TearDown() override {
    CKitSlider::m_pSliderRTC = nullptr;
    panes_.clear();
    nv::test::RunUntilIdle();
    CKitReleasedContainerList::RemoveAll();
  }
  Pane* Make(UINT id, const char* name, DWORD side, CSize size = CSize(200, 200)) {
    auto pane = std::make_unique<Pane>();
    EXPECT_TRUE(pane->CreateEx(0, name, host_.get(), CRect(CPoint(0, 0), size), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(pane->DockToFrameWindow(side));
    panes_.push_back(std::move(pane));
    return panes_.back().get();
  }
  CKitMultiMiniFrameWnd* Multi(Pane* pane) {
    return DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, pane->GetParentMiniFrame(TRUE));
  }
  // Floats a pane alone into a multi frame at a screen rectangle.
  CKitMultiMiniFrameWnd* Float(Pane* pane, CRect rect) {
    EXPECT_TRUE(pane->FloatControlBar(rect, DOCK_BY_NONE, TRUE));
    nv::test::RunUntilIdle();
    return Multi(pane);
  }
  // Drops a pane onto the pane under the point of a multi frame.
  BOOL DropOnto(CKitMultiMiniFrameWnd* multi, Pane* pane, CPoint at) {
    nv::test::MouseMove(at.x, at.y);
    nv::test::RunUntilIdle();
    return multi->InsertBarAtCursor(pane);
  }

  kit::DockSiteHost host_{CSize(800, 600)};
  std::vector<std::unique_ptr<Pane>> panes_;
};

TEST_F(MultiFrameTest, OnePaneLendsTheFrameItsCaptionSeveralShowTheirOwn) {
  Pane* a = Make(701, "Alpha", CBRS_ALIGN_LEFT);
  Pane* b = Make(702, "Beta", CBRS_ALIGN_RIGHT);
  CKitMultiMiniFrameWnd* multi = Float(a, CRect(200, 150, 420, 370));
  ASSERT_NE(multi, nullptr);
  EXPECT_FALSE(a->IsDocked());
  EXPECT_EQ(multi->GetControlBarCount(), 1);
  EXPECT_EQ(std::string(multi->GetCaptionText()), "Alpha");
  EXPECT_EQ(a->GetCaptionHeight(), 0);

  // Beta dropped near the right edge of Alpha joins the layout beside it.
  CRect r;
  a->GetWindowRect(r);
  EXPECT_FALSE(DropOnto(multi, b, CPoint(r.right - 3, r.CenterPoint().y)));
  EXPECT_EQ(Multi(b), multi);
  EXPECT_EQ(multi->GetControlBarCount(), 2);
  EXPECT_TRUE(a->IsDocked());  // beside another pane, it counts as docked
  EXPECT_EQ(b->GetDefaultSlider(), nullptr);
  EXPECT_EQ(std::string(multi->GetCaptionText()), "");
  EXPECT_GT(a->GetCaptionHeight(), 0);
  EXPECT_GT(b->GetCaptionHeight(), 0);
  CRect ra, rb;
  a->GetWindowRect(ra);
  b->GetWindowRect(rb);
  EXPECT_LE(ra.right, rb.left);

  // Hiding one gives the frame caption back to the other; hiding both
  // hides the frame, which stays for them.
  b->ShowControlBar(FALSE, FALSE, FALSE);
  EXPECT_EQ(std::string(multi->GetCaptionText()), "Alpha");
  a->ShowControlBar(FALSE, FALSE, FALSE);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(::IsWindow(multi->GetSafeHwnd()));
  EXPECT_FALSE(multi->IsWindowVisible());
  a->ShowControlBar(TRUE, FALSE, FALSE);
  EXPECT_TRUE(multi->IsWindowVisible());
}

TEST_F(MultiFrameTest, TheFrameGivesTheFocusToThePaneThatHadItLast) {
  Pane* a = Make(751, "Alpha", CBRS_ALIGN_LEFT);
  Pane* b = Make(752, "Beta", CBRS_ALIGN_RIGHT);
  CKitMultiMiniFrameWnd* multi = Float(a, CRect(200, 150, 420, 370));
  CRect r;
  a->GetWindowRect(r);
  ASSERT_FALSE(DropOnto(multi, b, CPoint(r.right - 3, r.CenterPoint().y)));
  // The dropped pane took the focus; the frame gives it back to it.
  host_->SetFocus();
  multi->SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), b);
  a->SetFocus();
  host_->SetFocus();
  multi->SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), a);
}

TEST_F(MultiFrameTest, ARefusedDropPutsThePaneBack) {
  Pane* a = Make(711, "Alpha", CBRS_ALIGN_LEFT);
  Pane* b = Make(712, "Beta", CBRS_ALIGN_RIGHT);
  const CRect docked = host_.Placed(b);
  CKitMultiMiniFrameWnd* multi = Float(a, CRect(200, 150, 420, 370));
  ASSERT_NE(multi, nullptr);
  CRect r;
  a->GetWindowRect(r);
  CKitSlider::m_pSliderRTC = RUNTIME_CLASS(RefusingSlider);
  EXPECT_TRUE(DropOnto(multi, b, CPoint(r.right - 3, r.CenterPoint().y)));
  CKitSlider::m_pSliderRTC = nullptr;
  nv::test::RunUntilIdle();
  // Beta is not an orphan child of the frame: it is docked where it was.
  EXPECT_EQ(multi->GetControlBarCount(), 1);
  EXPECT_EQ(b->GetParent(), host_.get());
  ASSERT_NE(b->GetDefaultSlider(), nullptr);
  EXPECT_NE(host_.manager().GetBars().Find(b), nullptr);
  EXPECT_EQ(host_.Placed(b).right, docked.right);
  EXPECT_TRUE(b->IsWindowVisible());
}

TEST_F(MultiFrameTest, TheWholeLayoutDocksAtASide) {
  Pane* a = Make(721, "Alpha", CBRS_ALIGN_LEFT);
  Pane* b = Make(722, "Beta", CBRS_ALIGN_RIGHT);
  CKitMultiMiniFrameWnd* multi = Float(a, CRect(200, 150, 420, 370));
  CRect r;
  a->GetWindowRect(r);
  ASSERT_FALSE(DropOnto(multi, b, CPoint(r.CenterPoint().x, r.bottom - 3)));
  const HWND frame = multi->GetSafeHwnd();
  CRect client;
  host_->GetClientRect(client);
  host_->ClientToScreen(client);
  nv::test::MouseMove(client.right - 2, client.CenterPoint().y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(multi->DockFrameToTarget(1, nullptr, DOCK_BY_OUTLINE));
  nv::test::RunUntilIdle();
  // The panes remember their places in it: it waits for them, hidden.
  EXPECT_FALSE(::IsWindowVisible(frame));
  ASSERT_NE(a->GetDefaultSlider(), nullptr);
  EXPECT_EQ(a->GetDefaultSlider(), b->GetDefaultSlider());
  EXPECT_EQ(a->GetDefaultSlider()->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  CRect ra, rb;
  a->GetWindowRect(ra);
  b->GetWindowRect(rb);
  // Still one above the other, now along the right edge.
  EXPECT_LE(ra.bottom, rb.top);
  EXPECT_EQ(ra.right, client.right);
}

TEST_F(MultiFrameTest, ADoubleClickSendsAPaneHome) {
  Pane* a = Make(731, "Alpha", CBRS_ALIGN_LEFT);
  Pane* b = Make(732, "Beta", CBRS_ALIGN_RIGHT);
  CKitMultiMiniFrameWnd* multi = Float(a, CRect(200, 150, 420, 370));
  CRect r;
  a->GetWindowRect(r);
  ASSERT_FALSE(DropOnto(multi, b, CPoint(r.right - 3, r.CenterPoint().y)));
  b->GetWindowRect(r);
  nv::test::DoubleClick(r.CenterPoint().x, r.bottom - 10);
  nv::test::RunUntilIdle();
  // Beta is docked at the right again; Alpha floats alone.
  ASSERT_NE(b->GetDefaultSlider(), nullptr);
  EXPECT_EQ(b->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  EXPECT_EQ(Multi(a), multi);
  EXPECT_EQ(multi->GetControlBarCount(), 1);
  EXPECT_EQ(std::string(multi->GetCaptionText()), "Alpha");
}

TEST_F(MultiFrameTest, AFrameHeldOverAnotherMergesIntoItAfterTheDelay) {
  NvClockSetManual(TRUE);
  CKitDockManager::SetDockMode(DOCK_MODE_IMMEDIATE);
  Pane* a = Make(741, "Alpha", CBRS_ALIGN_LEFT);
  Pane* b = Make(742, "Beta", CBRS_ALIGN_RIGHT);
  CKitMultiMiniFrameWnd* first = Float(a, CRect(150, 150, 400, 400));
  CKitMultiMiniFrameWnd* second = Float(b, CRect(500, 200, 700, 380));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  const HWND secondWnd = second->GetSafeHwnd();
  // Beta's frame by its caption, to the right edge of Alpha.
  CRect frame, target;
  second->GetWindowRect(frame);
  a->GetWindowRect(target);
  const CPoint grab(frame.left + 30, frame.top + second->GetCaptionHeight() / 2 + 3);
  nv::test::MouseMove(grab.x, grab.y);
  nv::test::RunUntilIdle();
  nv::test::MouseDown(grab.x, grab.y);
  nv::test::RunUntilIdle();
  const CPoint over(target.right - 4, target.CenterPoint().y);
  for (int i = 1; i <= 4; ++i) {
    nv::test::MouseMove(grab.x + (over.x - grab.x) * i / 4, grab.y + (over.y - grab.y) * i / 4);
    nv::test::RunUntilIdle();
  }
  // Not yet: the hover has only begun.
  EXPECT_EQ(Multi(b), second);
  nv::test::RunFor(300);
  EXPECT_EQ(Multi(b), first);
  EXPECT_EQ(first->GetControlBarCount(), 2);
  nv::test::MouseUp(over.x, over.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(!::IsWindow(secondWnd) || !::IsWindowVisible(secondWnd));
  CRect ra, rb;
  a->GetWindowRect(ra);
  b->GetWindowRect(rb);
  EXPECT_LE(ra.right, rb.left);
  CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
  NvClockSetManual(FALSE);
}

TEST_F(MultiFrameTest, RollUpRunsWhileAnyShownPaneWantsIt) {
  Pane* a = Make(771, "Alpha", CBRS_ALIGN_LEFT);
  Pane* b = Make(772, "Beta", CBRS_ALIGN_RIGHT);
  a->SetControlBarStyle(BAR_STYLE_ALL);
  b->SetControlBarStyle(BAR_STYLE_ALL | BAR_STYLE_ROLLUP);
  CKitMultiMiniFrameWnd* multi = Float(a, CRect(200, 150, 420, 370));
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->m_nRollTimerId, 0u);
  EXPECT_EQ(multi->FindButtonByHit(CKitMiniFrameWnd::HIT_PIN), nullptr);
  // The second pane, not the first, has the roll-up style.
  CRect r;
  a->GetWindowRect(r);
  ASSERT_FALSE(DropOnto(multi, b, CPoint(r.right - 3, r.CenterPoint().y)));
  EXPECT_NE(multi->m_nRollTimerId, 0u);
  EXPECT_NE(multi->FindButtonByHit(CKitMiniFrameWnd::HIT_PIN), nullptr);
  // It goes home: nothing in the frame wants roll-up any more.
  multi->RemoveControlBar(b);
  EXPECT_EQ(multi->m_nRollTimerId, 0u);
  EXPECT_EQ(multi->FindButtonByHit(CKitMiniFrameWnd::HIT_PIN), nullptr);
}

TEST_F(MultiFrameTest, TheLayoutStretchesFromItsFirstPlace) {
  Pane* a = Make(781, "Alpha", CBRS_ALIGN_LEFT);
  CKitMultiMiniFrameWnd* multi = Float(a, CRect(200, 150, 420, 370));
  ASSERT_NE(multi, nullptr);
  CKitBarContainerManager& layout = multi->GetContainerManager();
  CRect before, after;
  a->GetWindowRect(before);
  HDWP none = nullptr;
  // Along x for the left and right sides, y otherwise; the direction flag
  // turns the offset round.
  layout.StretchBarContainers(WMSZ_LEFT, TRUE, 10, none);
  a->GetWindowRect(after);
  EXPECT_EQ(after, CRect(before.left + 10, before.top, before.right, before.bottom));
  layout.StretchBarContainers(WMSZ_RIGHT, FALSE, 10, none);
  a->GetWindowRect(after);
  EXPECT_EQ(after, before);
  layout.StretchBarContainers(WMSZ_BOTTOM, FALSE, 6, none);
  a->GetWindowRect(after);
  EXPECT_EQ(after, CRect(before.left, before.top - 6, before.right, before.bottom));

  // Every pane covers its share of the layout: nothing is unused.
  CRect unused(1, 1, 2, 2);
  EXPECT_FALSE(layout.GetUnusedRect(unused));
  EXPECT_TRUE(unused.IsRectEmpty());
}

TEST_F(MultiFrameTest, EscapeFromThePaneWithTheKeysEndsADragOfTheFrame) {
  Pane* a = Make(791, "Alpha", CBRS_ALIGN_LEFT);
  CKitMultiMiniFrameWnd* multi = Float(a, CRect(200, 150, 420, 370));
  ASSERT_NE(multi, nullptr);
  // The frame hands its focus on to its pane.
  host_->SetFocus();
  multi->SetFocus();
  ASSERT_EQ(CWnd::GetFocus(), a);
  CRect frame;
  multi->GetWindowRect(frame);
  const CPoint grab(frame.left + 30, frame.top + multi->GetCaptionHeight() / 2 + 3);
  nv::test::MouseMove(grab.x, grab.y);
  nv::test::RunUntilIdle();
  nv::test::MouseDown(grab.x, grab.y);
  nv::test::RunUntilIdle();
  nv::test::MouseMove(grab.x + 40, grab.y + 30);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(multi->IsDragging());
  // The key as the program's message loop sees it: the pane has the focus.
  MSG msg{};
  msg.hwnd = a->GetSafeHwnd();
  msg.message = WM_KEYDOWN;
  // Other keys for the pane go to the pane and leave the drag running.
  msg.wParam = 'A';
  CWnd::WalkPreTranslateTree(nullptr, &msg);
  EXPECT_TRUE(multi->IsDragging());
  msg.wParam = VK_ESCAPE;
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(nullptr, &msg));
  EXPECT_FALSE(multi->IsDragging());
  nv::test::MouseUp(grab.x + 40, grab.y + 30);
  nv::test::RunUntilIdle();
}

// A lone pane of a floating frame, hidden while an outline drag took its
// frame along, docks shown when the frame is dropped beside a docked pane.
TEST_F(MultiFrameTest, ALoneHiddenPaneDroppedBesideAPaneDocksShown) {
  const int savedMode = CKitDockManager::m_nDockMode;
  CKitDockManager::m_nDockMode = DOCK_MODE_OUTLINE;
  Pane* target = Make(771, "Target", CBRS_ALIGN_LEFT);
  Pane* alone = Make(772, "Alone", CBRS_ALIGN_RIGHT);
  CKitMultiMiniFrameWnd* multi = Float(alone, CRect(250, 150, 450, 350));
  ASSERT_NE(multi, nullptr);
  alone->ModifyStyle(WS_VISIBLE, 0, 0);
  CRect r;
  target->GetWindowRect(r);
  nv::test::MouseMove(r.right - 3, r.CenterPoint().y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(multi->DockFrameToTarget(1, target, DOCK_BY_OUTLINE));
  nv::test::RunUntilIdle();
  CKitDockManager::m_nDockMode = savedMode;
  EXPECT_EQ(alone->GetParentMiniFrame(TRUE), nullptr);
  EXPECT_EQ(alone->GetDefaultSlider(), target->GetDefaultSlider()) << "beside the target";
  EXPECT_TRUE(alone->GetStyle() & WS_VISIBLE);
}

// The frame that takes the focus brings its owner frame up under it,
// above another program's window.
TEST_F(MultiFrameTest, AFocusedFrameBringsItsOwnerUp) {
  Pane* a = Make(781, "Alpha", CBRS_ALIGN_LEFT);
  CKitMultiMiniFrameWnd* multi = Float(a, CRect(200, 150, 420, 370));
  ASSERT_NE(multi, nullptr);
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 700, 500), nullptr, 0));
  other.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  auto above = [](HWND upper, HWND lower) {
    for (HWND w = ::GetWindow(upper, GW_HWNDNEXT); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT))
      if (w == lower) return true;
    return false;
  };
  ASSERT_TRUE(above(other.GetSafeHwnd(), host_->GetSafeHwnd()));
  multi->SetFocus();
  nv::test::RunUntilIdle();
  EXPECT_TRUE(above(host_->GetSafeHwnd(), other.GetSafeHwnd())) << "the owner came up";
  EXPECT_TRUE(above(multi->GetSafeHwnd(), host_->GetSafeHwnd())) << "its floating frame stays above it";
  other.DestroyWindow();
}

}  // namespace
