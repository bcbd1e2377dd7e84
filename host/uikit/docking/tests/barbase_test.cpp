// What every bar shares: its record in a saved layout, the calls it
// forwards to the frame that docks it, and the non-client area that docked
// toolbar-like bars get from their helper.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <vector>

#include "kitcontrolbarimpl.h"
#include "kitdockkit.h"

namespace {

// A bar whose client area is computed by the helper.
class ImplBar : public kit::SizedBar {
 public:
  using kit::SizedBar::SizedBar;
  CKitControlBarImpl impl{this};

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCCALCSIZE) {
      impl.CalcNcSize(*reinterpret_cast<RECT*>(lParam));
      return 0;
    }
    return kit::SizedBar::WindowProc(message, wParam, lParam);
  }
};

std::vector<BYTE> Store(CObject& object) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
  }
  const auto length = static_cast<UINT>(file.GetLength());
  std::vector<BYTE> bytes(length);
  file.SeekToBegin();
  file.Read(bytes.data(), length);
  return bytes;
}

void Load(CObject& object, const std::vector<BYTE>& bytes) {
  CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  object.Serialize(ar);
}

TEST(BarRecordTest, ABarWritesItsSideAndVisibility) {
  kit::KitFrameHost host(CSize(400, 300));
  kit::SizedBar bar(CSize(100, 24));
  ASSERT_TRUE(bar.Create(host.get(), 301));
  bar.m_dwBarStyle |= CBRS_ALIGN_LEFT | CBRS_GRIPPER;
  const std::vector<BYTE> bytes = Store(bar);
  // The side bits alone (no gripper), then the visibility, both 32-bit.
  EXPECT_EQ(bytes, (std::vector<BYTE>{0x00, 0x10, 0, 0, 1, 0, 0, 0}));

  kit::SizedBar fresh(CSize(100, 24));
  fresh.m_dwBarStyle = CBRS_BORDER_TOP;
  Load(fresh, bytes);
  EXPECT_EQ(fresh.m_dwBarStyle, static_cast<DWORD>(CBRS_BORDER_TOP | CBRS_ALIGN_LEFT));
  EXPECT_TRUE(fresh.GetRecentVisibleState());

  // A short record is an archive error, not a half-read bar.
  kit::SizedBar other(CSize(100, 24));
  bool threw = false;
  try {
    Load(other, std::vector<BYTE>(bytes.begin(), bytes.begin() + 6));
  } catch (CArchiveException* e) {
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
  EXPECT_EQ(other.m_dwBarStyle & CBRS_ALIGN_ANY, 0u);
  EXPECT_FALSE(other.GetRecentVisibleState());
}

TEST(BarForwardingTest, CallsReachTheFramesDockManager) {
  kit::KitFrameHost host(CSize(400, 300));
  host.manager().EnableDocking(CBRS_ALIGN_ANY);
  kit::SizedBar bar(CSize(100, 24)), other(CSize(80, 24));
  ASSERT_TRUE(bar.Create(host.get(), 311));
  ASSERT_TRUE(other.Create(host.get(), 312));
  EXPECT_TRUE(bar.AddControlBar(&bar));
  EXPECT_TRUE(bar.InsertControlBar(&other, &bar, FALSE));
  const CObList& bars = host.manager().GetBars();
  EXPECT_EQ(bars.Find(&other), bars.FindIndex(bars.GetCount() - 2));
  bar.RemoveControlBarFromDockManager(&other, FALSE, FALSE);
  EXPECT_EQ(bars.Find(&other), nullptr);
  // The docked share of the client area caps a rectangle.
  host.manager().AdjustDockingLayout();
  CRect tall(0, 0, 50, 300);
  EXPECT_TRUE(bar.AdjustDockingLayoutRect(tall, CBRS_ALIGN_TOP));
  EXPECT_LT(tall.Height(), 300);
  bar.RemoveControlBarFromDockManager(&bar, FALSE, FALSE);
}

TEST(BarForwardingTest, ABarWithoutADockSiteDoesNothing) {
  kit::KitFrameHost host(CSize(400, 300));
  kit::SizedBar bar(CSize(100, 24));
  ASSERT_TRUE(bar.Create(host.get(), 321));
  bar.m_pDockSite = nullptr;
  EXPECT_FALSE(bar.AddControlBar(&bar));
  EXPECT_EQ(bar.ControlBarFromPoint(CPoint(10, 10), 5), nullptr);
  EXPECT_FALSE(bar.DockToParentFrame(TRUE));
  bar.ShowControlBar(FALSE, TRUE, FALSE);
  EXPECT_FALSE(bar.IsWindowVisible());
}

class NcAreaTest : public ::testing::Test {
 protected:
  kit::DockFrame frame_{CSize(500, 300)};
};

TEST_F(NcAreaTest, TheHelperInsetsTheClientByBordersAndGripper) {
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  ImplBar bar(CSize(120, 30));
  ASSERT_TRUE(bar.Create(&frame_.wnd(), 331));
  bar.SetBorders(3, 2, 4, 1);
  bar.m_dwBarStyle |= CBRS_GRIPPER;
  ASSERT_TRUE(top->DockControlBar(&bar, DOCK_BY_NONE));
  bar.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  CRect window, client;
  bar.GetWindowRect(window);
  bar.GetClientRect(client);
  bar.ClientToScreen(client);
  CRect expected(0, 0, 0, 0);
  bar.CalcInsideRect(expected, TRUE);
  EXPECT_EQ(client.left - window.left, expected.left);
  EXPECT_EQ(client.top - window.top, expected.top);
  EXPECT_EQ(window.right - client.right, -expected.right);
  EXPECT_EQ(window.bottom - client.bottom, -expected.bottom);

  // The gripper lies left of the client area, from the window's left edge.
  CRect gripper;
  bar.impl.CalcGripperRect(gripper, FALSE);
  EXPECT_EQ(gripper.left, 0);
  EXPECT_EQ(gripper.right, client.left - window.left - 1);
  EXPECT_EQ(gripper.Height(), window.Height());
  // Painting the non-client area goes through the look without a fault.
  bar.impl.DrawNcArea();
}

TEST_F(NcAreaTest, ABarOutsideADockBarHasNoGripper) {
  ImplBar bar(CSize(120, 30));
  ASSERT_TRUE(bar.Create(&frame_.wnd(), 341));
  bar.m_dwBarStyle |= CBRS_GRIPPER;
  CRect gripper(1, 1, 5, 5);
  bar.impl.CalcGripperRect(gripper, TRUE);
  EXPECT_TRUE(gripper.IsRectEmpty());
}

}  // namespace
