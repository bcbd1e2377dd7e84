// The toolbar model: buttons and strips from toolbar resources (sound and
// damaged ones), the shared sizes, the button list's insert, remove and
// replace rules, and the reset notice to the owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kitcommandmanager.h"
#include "kittoolbar.h"
#include "kittoolbarkit.h"
#include "layouttext.h"

namespace {

// Checks CKitToolBar directly, mostly on bars that have no window. Each test loads or builds a
// bar, changes it, and compares the result with a short text of its buttons, hot button index,
// image indexes or sizes. The image strips, default images, forbidden commands and sizes are
// static and shared by all bars, so the ModelTest fixture puts them back before and after each
// test. The last test gives its bar a real window under an owner that changes the buttons while
// the bar is still loading.
constexpr UINT kToolbar = 301, kLeadingZero = 302, kNoBitmap = 303;
constexpr UINT kTooFewIds = 304, kVersion2 = 305, kShortHeader = 306;

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Runs at both ends of a test, so neither an earlier test's leftovers nor this one's can shift
  // an image index or a size. It does not touch m_lstBasicCommands or customize mode; a test that
  // changes those must restore them itself.
  static void Reset() {
    CKitToolBar::ResetAllImages();
    CKitToolBar::m_mapDefaultImages.RemoveAll();
    CKitToolBar::m_lstForbiddenCommands.RemoveAll();
    CKitToolBar::SetSizes(CSize(23, 22), CSize(16, 15));
    CKitCommandManager::CleanUpGlobal();
  }
  // In the text a button shows as its id, a separator as "|" and the customize button as "C", so
  // "1 2 | 3 C" has five items.
  static std::string Layout(const CKitToolBar& bar) { return toolbartest::Layout(bar); }
};

TEST_F(ModelTest, ButtonsFromResources) {
  // A strip already holding three images puts this toolbar's first at 3.
  ASSERT_TRUE(CKitToolBar::GetImages()->Load(201, nullptr, TRUE));
  CKitToolBar bar;
  ASSERT_TRUE(bar.LoadToolBarResource(kToolbar));
  EXPECT_EQ(Layout(bar), "100 | 101");
  EXPECT_EQ(bar.GetResourceID(), kToolbar);
  // The separator at index 1 takes no image, so the buttons at 0 and 2 get the neighbouring images
  // 3 and 4.
  EXPECT_EQ(bar.GetButton(0)->GetImageIndex(), 3);
  EXPECT_EQ(bar.GetButton(2)->GetImageIndex(), 4);
  EXPECT_EQ(CKitToolBar::GetDefaultImage(100), 3);
  EXPECT_EQ(CKitToolBar::GetDefaultImage(101), 4);
  // Three images were there and the toolbar's bitmap adds three, one more than it has buttons. The
  // next resource loaded therefore starts at 6, not 5.
  EXPECT_EQ(CKitToolBar::GetImages()->GetCount(), 6);
  EXPECT_EQ(bar.GetButtonSize(), CSize(22, 21)) << "image size plus 6";
  // Two buttons and the separator between them.
  EXPECT_EQ(bar.GetOriginalItems().GetCount(), 3);

  // Loading again rebuilds the buttons and leaves the strips alone.
  ASSERT_TRUE(bar.LoadToolBarResource(kToolbar));
  EXPECT_EQ(Layout(bar), "100 | 101");
  EXPECT_EQ(CKitToolBar::GetImages()->GetCount(), 6);

  CKitToolBar leading;
  ASSERT_TRUE(leading.LoadToolBarResource(kLeadingZero));
  EXPECT_EQ(Layout(leading), "110 111") << "no separator leads a bar";
  EXPECT_EQ(leading.GetButton(0)->GetImageIndex(), 6);

  // A locked toolbar keeps its own strip and publishes no default images.
  CKitToolBar locked;
  ASSERT_TRUE(locked.LoadToolBarResource(kLeadingZero, 0, 0, TRUE));
  EXPECT_TRUE(locked.IsLocked());
  EXPECT_EQ(locked.m_OwnImages.GetCount(), 3);
  // Its own strip starts empty, so its first image is 0, where the shared strip gave the same
  // resource 6.
  EXPECT_EQ(locked.GetButton(0)->GetImageIndex(), 0);
  EXPECT_EQ(CKitCommandManager::GetCmdImage(110, FALSE), 6) << "the unlocked load published it, not the locked";
}

// A failed load must be all or nothing: an empty bar stays empty without a resource id, a loaded
// bar keeps its buttons, and the shared strip and default images gain nothing.
TEST_F(ModelTest, DamagedResourcesChangeNothing) {
  CKitToolBar bar;
  ASSERT_TRUE(bar.LoadToolBarResource(kToolbar));
  const int images = CKitToolBar::GetImages()->GetCount();
  // A toolbar that has its images does not load them again, so the missing
  // bitmap only matters to a fresh one.
  CKitToolBar fresh;
  EXPECT_FALSE(fresh.LoadToolBarResource(kNoBitmap));
  EXPECT_EQ(fresh.GetCount(), 0);
  EXPECT_EQ(fresh.GetResourceID(), 0u);
  EXPECT_EQ(CKitToolBar::GetDefaultImage(120), -1);
  const struct {
    const char* name;
    UINT id;
  } cases[] = {{"fewer ids than announced", kTooFewIds},
               {"version 2", kVersion2},
               {"header cut short", kShortHeader},
               {"no such resource", 399}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKitToolBar fresh;
    EXPECT_FALSE(fresh.LoadToolBarResource(c.id));
    EXPECT_EQ(fresh.GetCount(), 0);
    EXPECT_EQ(fresh.GetResourceID(), 0u);
    // The same bad resource goes to the bar that is already loaded, to show that its buttons are
    // not cleared before the resource has proved readable.
    EXPECT_FALSE(bar.LoadToolBarResource(c.id));
    EXPECT_EQ(Layout(bar), "100 | 101");
    EXPECT_EQ(CKitToolBar::GetImages()->GetCount(), images);
  }
  EXPECT_EQ(CKitToolBar::GetDefaultImage(130), -1);
  EXPECT_EQ(CKitToolBar::GetDefaultImage(131), -1);
}

TEST_F(ModelTest, SizesAndCommandClasses) {
  EXPECT_EQ(CKitToolBar::GetMenuImageSize(), CSize(16, 15));
  EXPECT_EQ(CKitToolBar::GetMenuButtonSize(), CSize(23, 22));
  CKitToolBar bar, fixed;
  fixed.EnableLargeIcons(FALSE);
  CKitToolBar::SetLargeIcons(TRUE);
  // Large icons double both sizes: 23 by 22 becomes 46 by 44, and 16 by 15 becomes 32 by 30. The
  // bar follows the static switch without being rebuilt, while the one that opted out keeps its
  // image size.
  EXPECT_EQ(bar.GetButtonSize(), CSize(46, 44));
  EXPECT_EQ(bar.GetImageSize(), CSize(32, 30));
  EXPECT_EQ(fixed.GetImageSize(), CSize(16, 15));
  CKitToolBar::SetLargeIcons(FALSE);
  EXPECT_EQ(bar.GetButtonSize(), CSize(23, 22));
  EXPECT_EQ(bar.GetImageSize(), CSize(16, 15));

  // 0xE110 and 0xE11F are the two ends of one range, and the second list holds their outer
  // neighbours 0xE10F and 0xE120. A large id alone does not make a system command: 0x10000 is one,
  // 0xFFFFFFF0 is not.
  for (UINT id : {0xE110u, 0xE11Fu, 0xE215u, 0xF060u, 0xFF00u, 0x10000u})
    EXPECT_TRUE(CKitToolBar::IsSystemCommand(id)) << id;
  for (UINT id : {0xE120u, 0xF1F0u, 100u, 0xE10Fu, 0xFFFFFFF0u}) EXPECT_FALSE(CKitToolBar::IsSystemCommand(id)) << id;
}

TEST_F(ModelTest, RarelyUsedCommands) {
  kit::ProgramUsage usage;
  usage.Frequent({201});
  EXPECT_FALSE(CKitToolBar::IsCommandRarelyUsed(200)) << "no basic commands: nothing is rarely used";
  // One basic command is enough to switch the rule on. From here 200 counts as rarely used, being
  // neither basic nor frequent, while 201 is spared by its usage and 202 by this list.
  CKitToolBar::m_lstBasicCommands.AddTail(202);
  const struct {
    UINT id;
    bool rarely;
  } cases[] = {{200, true}, {201, false}, {202, false}, {0, false}, {(UINT)-1, false}, {0xF060, false},
               {17020, false}, {17021, false}, {17024, false}};
  for (const auto& c : cases) EXPECT_EQ(CKitToolBar::IsCommandRarelyUsed(c.id) != FALSE, c.rarely) << c.id;
  CKitToolBar::SetCustomizeMode(TRUE);
  EXPECT_FALSE(CKitToolBar::IsCommandRarelyUsed(200)) << "nothing is folded away while customizing";
  CKitToolBar::SetCustomizeMode(FALSE);
  EXPECT_TRUE(CKitToolBar::SetCommandUsageOptions(10, 5));
  EXPECT_FALSE(CKitToolBar::SetCommandUsageOptions(10, 100));
  // Reset leaves this static list alone, so without this line later tests would start with a basic
  // command.
  CKitToolBar::m_lstBasicCommands.RemoveAll();
}

TEST_F(ModelTest, ButtonListRules) {
  // An id of 0 stands for a separator. The buttons are allocated with new because the bar keeps
  // them once they are added.
  auto build = [](CKitToolBar& bar, std::vector<int> ids) {
    for (int id : ids) {
      if (id == 0) {
        auto* separator = new CKitToolbarButton;
        separator->m_nStyle = TBBS_SEPARATOR;
        bar.AddButton(separator);
      } else {
        bar.AddButton(new CKitToolbarButton(static_cast<UINT>(id), -1));
      }
    }
  };
  // Removing a button also removes separators left without a purpose, and the hot index follows.
  // In the first case, taking 2 out of 1 | 2 | 3 drops one separator as well, so hot button 3
  // moves from index 4 to 2. In the third, both separators go along with button 2, since nothing
  // follows them any more. The hot index becomes -1 when the hot button itself is removed.
  const struct {
    const char* name;
    std::vector<int> start;
    int remove;
    std::string after;
    int hotBefore, hotAfter;
  } removals[] = {
      {"the only button between separators", {1, 0, 2, 0, 3}, 2, "1 | 3", 4, 2},
      {"the last real button", {1, 0, 2, 0, 3}, 4, "1 | 2", 0, 0},
      {"trailing run down to the first", {1, 0, 0, 2}, 3, "1", 3, -1},
      {"the hot button itself", {1, 2, 3}, 1, "1 3", 1, -1},
      {"a button before the hot one", {1, 2, 3}, 0, "2 3", 2, 1},
      {"out of range", {1, 2}, 5, "1 2", -1, -1},
  };
  for (const auto& c : removals) {
    SCOPED_TRACE(c.name);
    CKitToolBar bar;
    build(bar, c.start);
    // Set by hand, as no mouse moves over a bar without a window.
    bar.m_iHotButton = c.hotBefore;
    bar.RemoveButton(c.remove);
    EXPECT_EQ(Layout(bar), c.after);
    EXPECT_EQ(bar.m_iHotButton, c.hotAfter);
  }

  CKitToolBar bar;
  build(bar, {1, 2});
  bar.EnableCustomizeButton(TRUE, 900, "More");
  EXPECT_EQ(Layout(bar), "1 2 C");
  auto* added = new CKitToolbarButton(3, -1);
  // The new button takes index 2, which the chevron held, and pushes the chevron to 3. That is why
  // the removal below aims at 3.
  EXPECT_EQ(bar.InsertButton(added, -1), 2) << "appending goes before the chevron";
  EXPECT_EQ(Layout(bar), "1 2 3 C");
  EXPECT_FALSE(bar.RemoveButton(3)) << "the chevron is not removed by index";
  EXPECT_EQ(bar.InsertSeparator(0), -1) << "no separator leads";
  EXPECT_EQ(bar.InsertSeparator(2), 2);
  EXPECT_EQ(Layout(bar), "1 2 | 3 C");
  // The bar has five items, so 9 lies past the end. A button on the stack will do here because a
  // refused insert does not take it over.
  CKitToolbarButton beyond(4, -1);
  EXPECT_EQ(bar.InsertButton(&beyond, 9), -1);

  CKitToolBar::m_lstForbiddenCommands.AddTail(5);
  CKitToolbarButton forbidden(5, -1);
  EXPECT_EQ(bar.InsertButton(&forbidden, -1), -1) << "and the caller still owns it";

  CKitToolbarButton replacement(7, -1, "Seven");
  bar.AddButton(new CKitToolbarButton(8, -1));  // after the chevron only for this check
  EXPECT_EQ(bar.ReplaceButton(2, replacement), 1);
  EXPECT_EQ(bar.GetButton(1)->m_nID, 7u);
  EXPECT_EQ(bar.ReplaceButton(42, replacement), 0);
  CKitToolBar twice;
  // With FALSE only the first 2 is replaced and the last one stays. The call with TRUE then finds
  // just that one left.
  build(twice, {2, 1, 2});
  EXPECT_EQ(twice.ReplaceButton(2, replacement, FALSE), 1);
  EXPECT_EQ(Layout(twice), "7 1 2");
  EXPECT_EQ(twice.ReplaceButton(2, replacement, TRUE), 1);
  EXPECT_EQ(Layout(twice), "7 1 7");

  CKitToolBar chevron;
  build(chevron, {1});
  chevron.EnableCustomizeButton(TRUE, 900, "More");
  chevron.EnableCustomizeButton(FALSE, 0, "");
  EXPECT_EQ(Layout(chevron), "1");
  EXPECT_FALSE(chevron.HasCustomizeButton());
}

// The sign of the horizontal move decides: right puts a separator before the button, left takes
// one away. A move of 10 is enough and one of 5 is not. The first button has nothing before it to
// be parted from, so it never changes anything.
TEST_F(ModelTest, SeparatorsFollowCustomizeDrops) {
  const struct {
    const char* name;
    std::vector<int> start;
    int button;
    int dx;
    std::string after;
  } cases[] = {
      {"dropped to the right adds a separator before it", {1, 2, 3}, 1, 10, "1 | 2 3"},
      {"dropped to the left removes the one before it", {1, 0, 2, 3}, 2, -10, "1 2 3"},
      {"to the right after a separator: nothing", {1, 0, 2}, 2, 10, "1 | 2"},
      {"to the left without a separator: nothing", {1, 2}, 1, -10, "1 2"},
      {"a small move does nothing", {1, 2}, 1, 5, "1 2"},
      {"the first button does nothing", {1, 2}, 0, 10, "1 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKitToolBar bar;
    // The top alignment makes the bar horizontal, so the x distance counts; y is the same at both
    // points.
    bar.SetBarAlignment(CBRS_ALIGN_TOP);
    for (int id : c.start) {
      auto* button = new CKitToolbarButton(static_cast<UINT>(id), -1);
      if (id == 0) button->m_nStyle = TBBS_SEPARATOR;
      bar.AddButton(button);
    }
    // The selected index and the button passed below must name the same button.
    bar.m_iSelectedButton = c.button;
    bar.AddRemoveSeparator(bar.GetButton(c.button), CPoint(50, 5), CPoint(50 + c.dx, 5));
    EXPECT_EQ(Layout(bar), c.after);
  }
}

// Records the reset notice and changes the buttons in reply.
class Owner : public CWnd {
 public:
  std::vector<WPARAM> resets;
  // Must be set before the bar loads a resource, since the reset notice is answered through this
  // pointer.
  CKitToolBar* bar = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Windows gives the same number for the same string wherever it is registered, so this matches
    // the sender's message without a shared constant.
    static const UINT reset = ::RegisterWindowMessage("DIRIRAREVI_RESETTOOLBAR");
    if (message == reset) {
      resets.push_back(wParam);
      // The replacement acts on 101, the last button of the loaded toolbar, so the test can see
      // the change in the bar and in its reset copies.
      CKitToolbarButton replacement(555, -1, "Port");
      bar->ReplaceButton(101, replacement);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(ModelTest, RebuildTellsTheOwner) {
  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 100),
                             nullptr, 0));
  CKitToolBar bar;
  owner.bar = &bar;
  ASSERT_TRUE(bar.Create(&owner, WS_CHILD | WS_VISIBLE | CBRS_TOP, 101));
  EXPECT_EQ(CKitToolBar::FindToolBarByHwnd(bar.GetSafeHwnd()), &bar);
  ASSERT_TRUE(bar.LoadToolBarResource(kToolbar));
  // One load sends exactly one notice, with the resource id in wParam.
  EXPECT_EQ(owner.resets, std::vector<WPARAM>{kToolbar});
  EXPECT_EQ(Layout(bar), "100 | 555");
  // The reset copies are taken after the owner's changes.
  ASSERT_EQ(bar.GetOrigResetButtons().GetCount(), 3);
  EXPECT_EQ(static_cast<CKitToolbarButton*>(bar.GetOrigResetButtons().GetTail())->m_nID, 555u);
  bar.DestroyWindow();
  // The destroyed bar's own handle is now null, yet looking up null must not find it. The bar
  // object still exists here, so its absence from the list of toolbars comes from destroying the
  // window, not from the destructor.
  EXPECT_EQ(CKitToolBar::FindToolBarByHwnd(nullptr), nullptr);
  EXPECT_EQ(CKitToolBar::GetAllToolbars().Find(&bar), nullptr);
  owner.DestroyWindow();
}

}  // namespace
