// The global look object: creation on first use, replacement, temporary
// managers, destruction, and what a change of look asks of the areas above
// through the links table (here filled by the test, not by the looks).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kitglobals.h"
#include "kittesting.h"
#include "kitvisualmanager.h"

// A derived look that counts its own colour refreshes.
class CTestLook : public CKitVisualManager {
  DECLARE_DYNCREATE(CTestLook)
 public:
  int refreshes = 0;
  // A virtual call made while the base constructor runs reaches the base version, not this
  // override, so refreshes counts just the calls that arrive once the object is complete.
  void OnUpdateSystemColors() override {
    CKitVisualManager::OnUpdateSystemColors();
    ++refreshes;
  }
};
IMPLEMENT_DYNCREATE(CTestLook, CKitVisualManager)

// An area's drawing hooks, and a look that draws that area as well.
struct AreaHooks {
  virtual ~AreaHooks() = default;
  virtual int Answer() { return 0; }
};
// The manager base comes first because MFC's runtime-class macros need the CObject side as the
// first base. They know nothing of AreaHooks, so the area side is reached by dynamic_cast from the
// manager pointer.
class CAreaTestLook : public CKitVisualManager, public AreaHooks {
  DECLARE_DYNCREATE(CAreaTestLook)
 public:
  int Answer() override { return 42; }
};
IMPLEMENT_DYNCREATE(CAreaTestLook, CKitVisualManager)

namespace {

using VM = CKitVisualManager;
// Log of link calls in the order they happen. It sits at namespace scope so that the recorders and
// the test cases, all lambdas without captures, can reach it.
std::vector<std::string> g_links;

class VisualManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Takes a copy, which has to happen before the reference below is used to overwrite the shared
    // table.
    saved_ = KitGetVisualManagerLinks();
    // The contract alone: no default look, only recorders.
    KitVisualManagerLinks& links = KitGetVisualManagerLinks();
    // Resets every entry first, so a link without a recorder does not keep what it held before the
    // test.
    links = KitVisualManagerLinks{};
    links.onManagerConstructed = [] { g_links.push_back("constructed"); };
    links.onDefaultManagerChanged = [] { g_links.push_back("default changed"); };
    links.adjustToolbars = [] { g_links.push_back("adjust toolbars"); };
    links.redrawAll = [] { g_links.push_back("redraw all"); };
    Reset();
  }
  void TearDown() override {
    // Runs while the recorders are still in place, so dropping the test's instance and selection
    // does not call the restored links.
    Reset();
    KitGetVisualManagerLinks() = saved_;
  }
  // Brings the shared state back to no instance, no default look and no selection. FALSE also
  // drops an instance that an automatic clean-up would spare. The log is cleared last because the
  // steps before it can add entries of their own.
  static void Reset() {
    VM::DestroyInstance(FALSE);
    KitGetVisualManagerLinks().pDefaultLook = nullptr;
    VM::SetDefaultManager(nullptr);
    g_links.clear();
  }
  KitVisualManagerLinks saved_;
};

// Runs a table of independent cases. A failed ASSERT returns from its own lambda only, so the
// remaining cases still run.
TEST_F(VisualManagerTest, Lifecycle) {
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"first use makes a base look that the framework owns",
       [] {
         VM* vm = VM::GetInstance();
         ASSERT_NE(vm, nullptr);
         EXPECT_EQ(vm->GetRuntimeClass(), RUNTIME_CLASS(CKitVisualManager));
         EXPECT_TRUE(vm->IsAutoDestroy());
         // A COLORREF holds red in the low byte: 0x00FFFF is red 255, green 255, blue 0, so
         // yellow.
         EXPECT_EQ(vm->m_clrPlannerWork, 0x00FFFFu);
         EXPECT_EQ(vm->m_clrPlannerLine, 0x808080u);
         EXPECT_EQ(VM::GetInstance(), vm);
         EXPECT_EQ(g_links, (std::vector<std::string>{"constructed"}));
       }},
      {"selecting a look drops the instance; the next paint makes the new one",
       [] {
         VM::GetInstance();
         // Forgets the "constructed" entry of the line above, leaving only what the change of
         // selection reports.
         g_links.clear();
         VM::SetDefaultManager(RUNTIME_CLASS(CTestLook));
         // Reads the pointer directly, since GetInstance would make a new instance and hide that
         // the old one is gone.
         EXPECT_EQ(VM::m_pVisManager, nullptr);
         EXPECT_EQ(g_links, (std::vector<std::string>{"default changed", "adjust toolbars", "redraw all"}));
         auto* look = dynamic_cast<CTestLook*>(VM::GetInstance());
         ASSERT_NE(look, nullptr);
         EXPECT_EQ(look->refreshes, 1);  // once more after the base refresh of the constructor
         EXPECT_TRUE(look->IsAutoDestroy());
       }},
      {"a class that is no look is refused",
       [] {
         VM::SetDefaultManager(RUNTIME_CLASS(CTestLook));
         VM* vm = VM::GetInstance();
         // A selection and a live instance now exist, so a refused class that disturbed either of
         // them, or told a link, would show below.
         g_links.clear();
         VM::SetDefaultManager(RUNTIME_CLASS(CGdiObject));
         EXPECT_EQ(VM::GetDefaultManager(), RUNTIME_CLASS(CTestLook));
         EXPECT_EQ(VM::GetInstance(), vm);
         EXPECT_TRUE(g_links.empty());
         EXPECT_EQ(VM::CreateVisualManager(RUNTIME_CLASS(CGdiObject)), nullptr);
         EXPECT_EQ(VM::CreateVisualManager(nullptr), nullptr);
         EXPECT_EQ(VM::GetInstance(), vm);
       }},
      {"a temporary manager neither becomes global nor clears the global one",
       [] {
         {
           VM temporary(TRUE);
           EXPECT_EQ(VM::m_pVisManager, nullptr);
         }
         // Made between the two temporaries: the first shows that an empty global pointer is not
         // filled, the second that its destructor leaves a filled one alone. Of the three managers
         // built, only this one is logged, hence the size of 1.
         VM* vm = VM::GetInstance();
         {
           VM temporary(TRUE);
           EXPECT_EQ(temporary.m_clrPlannerWork, 0x00FFFFu);
         }
         EXPECT_EQ(VM::m_pVisManager, vm);
         EXPECT_EQ(g_links.size(), 1u) << "temporary managers tell nobody";
       }},
      {"the registered default look stands for no selection and for the contract's own class",
       [] {
         KitGetVisualManagerLinks().pDefaultLook = RUNTIME_CLASS(CTestLook);
         EXPECT_NE(dynamic_cast<CTestLook*>(VM::GetInstance()), nullptr);
         // Also drops the instance made above, so the next GetInstance has to choose a class
         // afresh rather than return the old object.
         VM::SetDefaultManager(RUNTIME_CLASS(CKitVisualManager));
         EXPECT_EQ(VM::GetDefaultManager(), RUNTIME_CLASS(CKitVisualManager)) << "the selection is kept as made";
         EXPECT_NE(dynamic_cast<CTestLook*>(VM::GetInstance()), nullptr);
         VM* created = VM::CreateVisualManager(RUNTIME_CLASS(CKitVisualManager));
         EXPECT_NE(dynamic_cast<CTestLook*>(created), nullptr);
         EXPECT_EQ(VM::GetInstance(), created);
       }},
      {"the contract's own hooks draw nothing and leave the caller to draw",
       [] {
         VM* vm = VM::GetInstance();
         kit::MemDC dc(20, 20, RGB(1, 2, 3));
         // The checks compare this whole area with the colour given to the bitmap, so a single
         // changed pixel fails the case.
         const CRect rect(0, 0, 20, 20);
         vm->OnDrawTearOffCaption(&dc.cdc(), rect, TRUE);
         vm->OnDrawMenuShadow(&dc.cdc(), rect, CRect(), 4, 100, 65, nullptr, nullptr, FALSE);
         EXPECT_TRUE(dc.RectIs(rect, RGB(1, 2, 3))) << dc.FirstMismatch(rect, RGB(1, 2, 3));
         COLORREF text = RGB(9, 9, 9);
         vm->OnFillOutlookScrollButton(&dc.cdc(), rect, TRUE, FALSE, text);
         EXPECT_EQ(text, RGB(9, 9, 9));
         // Width and height differ on purpose: the result must be the text height 17, not the
         // width 10.
         EXPECT_EQ(vm->GetShowAllMenuItemsHeight(&dc.cdc(), CSize(10, 17)), 17);
       }},
      {"an area's hooks are the current look's when it draws the area, else the area's own",
       [] {
         AreaHooks* neutral = KitGetAreaLook<AreaHooks>();
         ASSERT_NE(neutral, nullptr) << "a manager that draws no area still answers";
         EXPECT_EQ(neutral->Answer(), 0);
         EXPECT_EQ(KitGetAreaLook<AreaHooks>(), neutral) << "one neutral answer, not one per paint";
         VM* created = VM::CreateVisualManager(RUNTIME_CLASS(CAreaTestLook));
         ASSERT_NE(created, nullptr);
         // Compares addresses: the cast yields the AreaHooks part of the created object, which
         // must be the very object the lookup returns.
         EXPECT_EQ(KitGetAreaLook<AreaHooks>(), dynamic_cast<AreaHooks*>(created));
         EXPECT_EQ(KitGetAreaLook<AreaHooks>()->Answer(), 42);
         // From here created is no longer the current look, and the lookup must not hold on to its
         // earlier result.
         VM::SetDefaultManager(nullptr);
         EXPECT_EQ(KitGetAreaLook<AreaHooks>(), neutral) << "a replaced instance is not seen again";
         CAreaTestLook own;
         EXPECT_EQ(KitGetAreaLook<AreaHooks>(), neutral) << "a second manager is not the current look";
       }},
      {"a second manager going away the global one global",
       [] {
         VM* global = VM::GetInstance();
         // FALSE makes this an ordinary manager rather than a temporary one, yet it does not take
         // over because a global one already exists.
         auto* second = new VM(FALSE);
         EXPECT_EQ(VM::m_pVisManager, global);
         delete second;
         EXPECT_EQ(VM::m_pVisManager, global);
         EXPECT_EQ(VM::GetInstance(), global);  // no second instance is made at the next paint
       }},
      {"the application's own instance survives an automatic clean-up",
       [] {
         // Here no instance exists after Reset, so the same constructor call does become the
         // global one.
         auto* own = new VM(FALSE);
         EXPECT_EQ(VM::m_pVisManager, own);
         EXPECT_FALSE(own->IsAutoDestroy());
         // TRUE spares an instance whose IsAutoDestroy is false; the FALSE call below drops it
         // regardless.
         VM::DestroyInstance(TRUE);
         EXPECT_EQ(VM::m_pVisManager, own);
         VM::DestroyInstance(FALSE);
         EXPECT_EQ(VM::m_pVisManager, nullptr);
       }},
      {"creating a look replaces the instance at once and keeps the selection",
       [] {
         VM::GetInstance();
         VM* created = VM::CreateVisualManager(RUNTIME_CLASS(CTestLook));
         ASSERT_NE(created, nullptr);
         EXPECT_EQ(VM::GetInstance(), created);
         EXPECT_TRUE(created->IsAutoDestroy());
         // CreateVisualManager swaps the instance only. The selection stays null, unlike with
         // SetDefaultManager, which changes the selection and leaves the making to the next
         // GetInstance.
         EXPECT_EQ(VM::GetDefaultManager(), nullptr);
       }},
      {"the library clean-up drops only an instance the framework made",
       [] {
         VM::GetInstance();
         KitLibraryCleanUp();
         EXPECT_EQ(VM::m_pVisManager, nullptr);
         auto* own = new VM(FALSE);
         KitLibraryCleanUp();
         EXPECT_EQ(VM::m_pVisManager, own);
         // KitLibraryCleanUp ran twice above and globalData outlives this case, so the fonts are
         // updated before later tests run.
         globalData.UpdateFonts();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases may leave an instance, a selection or a default look behind; this clears them before
    // the next one, and TearDown does so after the last.
    Reset();
    c.run();
  }
}

TEST_F(VisualManagerTest, DefaultsAndAccessors) {
  // A temporary manager, so reading the defaults leaves the global instance untouched.
  VM vm(TRUE);
  EXPECT_EQ(vm.GetMenuShadowDepth(), 6);
  EXPECT_TRUE(vm.IsEmbossDisabledImage());
  EXPECT_TRUE(vm.IsFillCheckedButtons());
  EXPECT_FALSE(vm.IsMenuFlatLook());
  EXPECT_FALSE(vm.IsMenuJoinedToButton());
  EXPECT_EQ(vm.GetPopupMenuBorderSize(), 2);
  EXPECT_TRUE(vm.m_b3DTabsDoubleEdge);
  // Collected in one array so that a single comparison prints all the values on failure. Order
  // matters: the fourth getter, the caption height, pairs with the fourth number, 25.
  const int pane[] = {vm.GetTasksPaneVertMargin(),          vm.GetTasksPaneHorzMargin(),
                      vm.GetTasksPaneGroupVertOffset(),     vm.GetTasksPaneGroupCaptionHeight(),
                      vm.GetTasksPaneGroupCaptionHorzOffset(), vm.GetTasksPaneGroupCaptionVertOffset(),
                      vm.GetTasksPaneTaskHorzOffset(),      vm.GetTasksPaneIconHorzOffset(),
                      vm.GetTasksPaneIconVertOffset()};
  EXPECT_EQ(std::vector<int>(std::begin(pane), std::end(pane)), (std::vector<int>{12, 12, 15, 25, 13, 7, 12, 5, 4}));
  // As a COLORREF this is 0xFFFFFFFF; RGB() leaves the top byte zero, so no colour built with it
  // can equal this value.
  EXPECT_EQ(vm.GetToolbarDisabledColor(), static_cast<COLORREF>(-1));
  EXPECT_EQ(vm.GetMDITabsBordersSize(), -1);
  EXPECT_EQ(vm.GetDockingTabsBordersSize(), -1);
  EXPECT_TRUE(vm.IsDockingTabWndAreaSkipped());
  EXPECT_EQ(vm.GetButtonExtraBorder(), CSize(0, 0));
  EXPECT_EQ(vm.GetMenuImageMargin(), 2);
  EXPECT_TRUE(vm.IsOffsetPressedButton());
  EXPECT_TRUE(vm.IsLook2000Allowed());
  EXPECT_EQ(vm.m_clrPlannerLine, 0x808080u);
}

}  // namespace
