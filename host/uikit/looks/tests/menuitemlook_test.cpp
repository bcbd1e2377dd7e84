// Menu items as the look draws and measures them: the check mark of a
// checked item without an image, and the Show All button's height.
#include <gtest/gtest.h>
#include <win/testing.h>

#include <string>
#include <vector>

#include "kittesting.h"
#include "kittoolbar.h"
#include "kittoolbarmenubutton.h"
#include "menuimages.h"

namespace {

// Text drawing calls of a recording DC: text and the rectangle it went to.
struct TextCall {
  std::string text;
  CRect rect;
  long format;
};

std::vector<TextCall> Texts(const NvGdiRecorder& recorder) {
  std::vector<TextCall> out;
  for (const NvGdiCall& call : recorder.find("DrawText")) {
    if (call.args.size() < 5) continue;
    out.push_back({call.text, CRect(call.args[0], call.args[1], call.args[2], call.args[3]), call.args[4]});
  }
  return out;
}

class MenuItemDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    CKitToolBar::SetMenuSizes(CSize(23, 22), CSize(16, 15));
    item_.m_bInPopupMenu = TRUE;
    item_.m_bShowText = TRUE;
    item_.SetRect(CRect(0, 0, 200, 20));
  }
  std::vector<TextCall> Draw(BOOL highlighted = FALSE) {
    dc_.recorder().clear();
    item_.OnDraw(&dc_.cdc(), item_.Rect(), nullptr, TRUE, FALSE, highlighted);
    return Texts(dc_.recorder());
  }
  kit::MemDC dc_{220, 30};
  CKitToolbarMenuButton item_{100, nullptr, -1, "Open\tCtrl+O"};
};

TEST_F(MenuItemDrawing, ACheckedItemWithoutImageShowsTheCheckMark) {
  item_.m_nStyle = TBBS_CHECKED;
  Draw();
  const size_t withCheck = dc_.recorder().size();
  item_.m_nStyle = 0;
  Draw();
  EXPECT_GT(withCheck, dc_.recorder().size()) << "the check mark adds drawing";
}

TEST(ShowAllButton, MeasuresAndNamesItsKey) {
  CKitShowAllButton showAll;
  kit::MemDC dc(10, 10);
  const CSize size = showAll.CalculateSize(&dc.cdc(), CSize(20, 20), TRUE);
  EXPECT_EQ(size, CSize(50, CMenuImages::Size().cy + 6));
  NV_TOOLHIT hit{};
  EXPECT_EQ(showAll.OnToolHitTest(nullptr, nullptr), 0);
  EXPECT_EQ(showAll.OnToolHitTest(nullptr, &hit), 1);
  ASSERT_NE(hit.lpszText, nullptr);
  EXPECT_EQ(std::string(hit.lpszText), "Expand (Ctrl+Down Arrow)");
  free(hit.lpszText);
  EXPECT_FALSE(showAll.OnClick(nullptr, FALSE)) << "only inside a popup menu";
}

}  // namespace
