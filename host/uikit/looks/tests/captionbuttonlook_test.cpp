// A caption button as the look draws it: hot and pushed, disabled and
// hidden, each state alone on the same paper.
#include <gtest/gtest.h>

#include <vector>

#include "kitdocking.h"
#include "kittesting.h"

namespace {

TEST(CaptionButtonTest, HotPushedAndDisabledDrawing) {
  kit::SchemeScope scheme(kit::Scheme::Coloured);
  // Every state drawn alone on the same paper: what differs is the state.
  auto draw = [](auto setup) {
    kit::MemDC dc(20, 20, RGB(10, 20, 30));
    CKitCaptionButton button(19, FALSE);
    button.m_ptOrg = CPoint(2, 2);
    setup(button);
    button.OnDraw(&dc.cdc(), TRUE);
    return dc.Pixels();
  };
  const auto normal = draw([](CKitCaptionButton&) {});
  const auto pushedAway = draw([](CKitCaptionButton& b) { b.m_bPushed = TRUE; });
  const auto pushedHot = draw([](CKitCaptionButton& b) { b.m_bPushed = b.m_bFocused = TRUE; });
  const auto disabled = draw([](CKitCaptionButton& b) { b.m_bEnabled = FALSE; });
  const auto hidden = draw([](CKitCaptionButton& b) { b.m_bHidden = TRUE; });
  EXPECT_NE(normal, std::vector<COLORREF>(400, RGB(10, 20, 30)));
  // Pressed but with the cursor gone, the button looks up.
  EXPECT_EQ(pushedAway, normal);
  EXPECT_NE(pushedHot, normal);
  EXPECT_NE(disabled, normal);
  EXPECT_EQ(hidden, std::vector<COLORREF>(400, RGB(10, 20, 30)));
}

}  // namespace
