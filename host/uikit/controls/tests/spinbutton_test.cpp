// The spin button: the state bits each mouse script gives the visual
// manager's hook, recorded by a look that keeps every call.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <vector>

#include "kitspinbuttonctrl.h"
#include "kitvisualmanager.h"

NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

class RecordingLook : public CKitVisualManager {
  DECLARE_DYNCREATE(RecordingLook)
 public:
  void OnDrawSpinButtons(CDC* pDC, CRect rectSpin, int nState, BOOL bOrientation, CWnd* pSpinCtrl) override {
    states.push_back(nState);
    vertical.push_back(!bOrientation);
    CKitVisualManager::OnDrawSpinButtons(pDC, rectSpin, nState, bOrientation, pSpinCtrl);
  }
  static std::vector<int> states;
  static std::vector<bool> vertical;
};
IMPLEMENT_DYNCREATE(RecordingLook, CKitVisualManager)
std::vector<int> RecordingLook::states;
std::vector<bool> RecordingLook::vertical;

class SpinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitVisualManager::SetDefaultManager(RUNTIME_CLASS(RecordingLook));
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "spin parent", WS_POPUP | WS_VISIBLE,
                                 CRect(100, 100, 300, 200), nullptr, 0));
    // An odd height: the centre line is y = 15, and belongs to the lower half.
    ASSERT_TRUE(spin_.Create(WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, CRect(10, 10, 30, 41), &parent_, 1));
    spin_.SetRange32(0, 100);
    spin_.SetPos32(50);
    nv::test::RunUntilIdle();
    RecordingLook::states.clear();
  }
  void TearDown() override {
    parent_.DestroyWindow();
    CKitVisualManager::SetDefaultManager(nullptr);
    NvClockSetManual(FALSE);
  }
  // Screen point of a client point of the spin.
  CPoint At(int x, int y) {
    CPoint p(x, y);
    spin_.ClientToScreen(&p);
    return p;
  }
  int LastState() const { return RecordingLook::states.empty() ? -1 : RecordingLook::states.back(); }

  CWnd parent_;
  CKitSpinButtonCtrl spin_;
};

TEST_F(SpinTest, StateBitsPerMouseScript) {
  using S = CKitSpinButtonCtrl;
  CPoint up = At(10, 5), up2 = At(12, 7), line = At(10, 15), down = At(10, 25), away = At(150, 80);

  nv::test::MouseMove(up.x, up.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(LastState(), S::StateUpHot);
  // Moving within one half repaints nothing.
  size_t paints = RecordingLook::states.size();
  nv::test::MouseMove(up2.x, up2.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(RecordingLook::states.size(), paints);

  nv::test::MouseDown(up2.x, up2.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(spin_.GetDrawState(), S::StateUpPressed | S::StateUpHot);
  // The held mouse slides into the lower half: the pressed look goes with it, at once.
  paints = RecordingLook::states.size();
  nv::test::MouseMove(down.x, down.y);
  nv::test::RunUntilIdle();
  ASSERT_GT(RecordingLook::states.size(), paints);
  EXPECT_EQ(RecordingLook::states[paints], S::StateDownPressed | S::StateDownHot);
  // Leaving while held ends the hot look only.
  spin_.SendMessage(WM_MOUSELEAVE);
  nv::test::RunUntilIdle();
  EXPECT_EQ(LastState(), S::StateDownPressed);
  nv::test::MouseUp(down.x, down.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(spin_.GetDrawState() & (S::StateUpPressed | S::StateDownPressed), 0);

  // The centre line counts as the lower half.
  nv::test::MouseMove(line.x, line.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(LastState(), S::StateDownHot);
  nv::test::MouseDown(line.x, line.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(spin_.m_bDownPressed);
  EXPECT_FALSE(spin_.m_bUpPressed);
  // Cancel mode returns to idle.
  spin_.SendMessage(WM_CANCELMODE);
  EXPECT_EQ(spin_.GetDrawState(), 0);
  nv::test::MouseUp(line.x, line.y);
  nv::test::MouseMove(away.x, away.y);
  nv::test::RunUntilIdle();

  // Disabled keeps the hot and pressed bits it had and adds its own.
  spin_.EnableWindow(FALSE);
  nv::test::RunUntilIdle();
  spin_.m_bUpHot = TRUE;
  spin_.Invalidate();
  spin_.UpdateWindow();
  EXPECT_EQ(LastState(), S::StateUpHot | S::StateDisabled);
  for (bool v : RecordingLook::vertical) EXPECT_TRUE(v) << "always drawn vertical";
}

TEST_F(SpinTest, TheNativeControlStillCounts) {
  CPoint up = At(10, 5);
  nv::test::Click(up.x, up.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(spin_.GetPos32(), 51);
  CPoint down = At(10, 30);
  nv::test::RunFor(1000, 100);
  nv::test::Click(down.x, down.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(spin_.GetPos32(), 50);
}

}  // namespace
