// A tabbed bar in the saved layout: an outlook bar that cannot float keeps
// its tabs' state in the layout, and a layout cut short is refused.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <memory>
#include <string>
#include <vector>

#include "kitbarcontainer.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kitoutlookbar.h"

namespace {

class BarRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.SetRegistryKey("Norvale");
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  }
  void TearDown() override {
    nv::test::RunUntilIdle();
    CKitReleasedContainerList::RemoveAll();
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  }

  CWinApp app_{"Zerovid"};
};

// An outlook bar made to stay where the frame puts it (it cannot float),
// with three pages.
struct OutlookFrame {
  kit::DockSiteHost host{CSize(800, 600)};
  CKitOutlookBar outlook;
  std::vector<std::unique_ptr<CStatic>> pages;

  explicit OutlookFrame(bool withOutlook = true) {
    EXPECT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
    if (!withOutlook) return;
    EXPECT_TRUE(outlook.Create("Shortcuts", host.get(), CRect(0, 0, 180, 400), 2100, WS_CHILD | WS_VISIBLE | CBRS_LEFT,
                               BAR_STYLE_RESIZE));
    const char* names[] = {"Folders", "Calendar", "Contacts"};
    for (int i = 0; i < 3; ++i) {
      auto page = std::make_unique<CStatic>();
      EXPECT_TRUE(page->Create(names[i], WS_CHILD | SS_CENTER, CRect(0, 0, 10, 10), &outlook, 2110 + i));
      outlook.GetOutlookWnd()->AddTab(page.get(), names[i], static_cast<UINT>(-1), FALSE);
      pages.push_back(std::move(page));
    }
    nv::test::RunUntilIdle();
  }
  std::vector<BYTE> Bytes() {
    CByteArray bytes;
    EXPECT_TRUE(host.manager().SaveLayoutToBytes(bytes));
    return std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
  }
};

int IntAt(const std::vector<BYTE>& bytes, size_t index) {
  int v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<int>(bytes[index * 4 + i]) << (8 * i);
  return v;
}

TEST_F(BarRestoreTest, ATabbedBarThatCannotFloatKeepsItsTabsInTheLayout) {
  std::vector<BYTE> saved;
  {
    OutlookFrame first;
    ASSERT_FALSE(first.outlook.CanFloat());
    first.outlook.GetOutlookWnd()->SetActiveTab(2);
    saved = first.Bytes();
    // One such bar: its id, then its tab window's record of three tabs.
    ASSERT_GE(saved.size(), 12u);
    EXPECT_EQ(IntAt(saved, 0), 1);
    EXPECT_EQ(IntAt(saved, 1), 2100);
    EXPECT_EQ(IntAt(saved, 2), 3);
  }
  nv::test::RunUntilIdle();

  {
    OutlookFrame again;
    ASSERT_EQ(again.outlook.GetOutlookWnd()->GetActiveTab(), 0);
    ASSERT_TRUE(again.host.manager().LoadLayoutFromBytes(saved.data(), static_cast<UINT>(saved.size())));
    // Read, not yet applied.
    EXPECT_EQ(again.outlook.GetOutlookWnd()->GetActiveTab(), 0);
    again.host.manager().ApplyLoadedState();
    nv::test::RunUntilIdle();
    EXPECT_EQ(again.outlook.GetOutlookWnd()->GetActiveTab(), 2);
    EXPECT_TRUE(again.outlook.IsWindowVisible());
    // Saved again, the layout is the same.
    EXPECT_EQ(again.Bytes(), saved);

    // A layout that ends early is refused after the tab record was read,
    // and leaves nothing to apply: the bar keeps its tabs as they are.
    again.outlook.GetOutlookWnd()->SetActiveTab(1);
    EXPECT_FALSE(again.host.manager().LoadLayoutFromBytes(saved.data(), static_cast<UINT>(saved.size() - 4)));
    EXPECT_TRUE(again.outlook.m_lstLoadedTabInfo.IsEmpty());
    again.host.manager().ApplyLoadedState();
    EXPECT_EQ(again.outlook.GetOutlookWnd()->GetActiveTab(), 1);
  }
  nv::test::RunUntilIdle();

  // A frame without that bar reads the record and drops it; the rest of the
  // layout still loads.
  OutlookFrame without(false);
  EXPECT_TRUE(without.host.manager().LoadLayoutFromBytes(saved.data(), static_cast<UINT>(saved.size())));
}

}  // namespace
