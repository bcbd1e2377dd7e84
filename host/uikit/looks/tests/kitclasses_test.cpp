// The framework's classes across its areas: every class is known by name,
// made by name when it is creatable, and sits under the base the looks test
// it against; and the answers of freshly made objects that the looks read.
#include <gtest/gtest.h>

#include <memory>

#include "kitcontrols.h"
#include "kitdefaultlook.h"
#include "kitdocking.h"
#include "kitappbarwnd.h"
#include "kitminiframewnd.h"
#include "kitglobals.h"
#include "kitplanner.h"
#include "kittabs.h"
#include "kittoolbareditboxbutton.h"
#include "kittoolbars.h"
#include "kitvisualmanager.h"
#include "kitstatusbar.h"

namespace {

// One row of the table. The base may be any ancestor, not just the direct parent, because
// IsDerivedFrom and IsKindOf walk the whole chain of base classes.
struct ClassCase {
  CRuntimeClass* cls;
  const char* name;
  CRuntimeClass* base;  // what IsKindOf must confirm
  // False means that making the class by name must give null, while its lookup by name must still
  // succeed.
  bool creatable;
};

// The name is the macro argument turned into a string, so it cannot drift from the class itself:
// KIT_CLASS(CKitEdit, CEdit) expects the name "CKitEdit".
#define KIT_CLASS(c, b) {RUNTIME_CLASS(c), #c, RUNTIME_CLASS(b), true}
// For a class that is registered under its name but cannot be made from it.
#define KIT_ABSTRACT(c, b) {RUNTIME_CLASS(c), #c, RUNTIME_CLASS(b), false}

// Classes that join the framework join this table.
const ClassCase kClasses[] = {
    KIT_CLASS(CKitVisualManager, CObject),
    KIT_CLASS(CKitDefaultLook, CKitVisualManager),
    // docking
    KIT_CLASS(CKitBaseControlBar, CWnd),
    KIT_CLASS(CKitControlBar, CKitBaseControlBar),
    KIT_CLASS(CKitDockingControlBar, CKitControlBar),
    KIT_CLASS(CKitSlider, CKitBaseControlBar),
    KIT_CLASS(CKitDockBar, CKitBaseControlBar),
    KIT_CLASS(CKitAutoHideDockBar, CKitDockBar),
    KIT_CLASS(CKitAutoHideToolBar, CKitControlBar),
    KIT_CLASS(CKitCaptionButton, CObject),
    KIT_CLASS(CKitCaptionMenuButton, CKitCaptionButton),
    KIT_CLASS(CKitAutoHideButton, CObject),
    KIT_CLASS(CKitStatusBar, CKitControlBar),
    // toolbars
    KIT_CLASS(CKitBaseToolBar, CKitControlBar),
    KIT_CLASS(CKitToolBar, CKitBaseToolBar),
    KIT_CLASS(CKitMenuBar, CKitToolBar),
    KIT_CLASS(CKitPopupMenuBar, CKitToolBar),
    KIT_CLASS(CKitPopupMenu, CMiniFrameWnd),
    KIT_CLASS(CKitToolbarButton, CObject),
    KIT_CLASS(CKitToolbarMenuButton, CKitToolbarButton),
    KIT_CLASS(CKitShowAllButton, CKitToolbarMenuButton),
    KIT_CLASS(CKitToolbarComboBoxButton, CKitToolbarButton),
    KIT_CLASS(CKitToolbarEditBoxButton, CKitToolbarButton),
    KIT_CLASS(CCustomizeButton, CKitToolbarMenuButton),
    // frames
    KIT_CLASS(CKitMiniFrameWnd, CWnd),
    KIT_CLASS(CKitAppBarWnd, CWnd),
    // tabs, bars with tabs, panes
    KIT_ABSTRACT(CKitBaseTabWnd, CWnd),
    KIT_CLASS(CKitTabWnd, CKitBaseTabWnd),
    KIT_CLASS(CKitTabButton, CKitButton),
    KIT_CLASS(CKitBaseTabbedBar, CKitDockingControlBar),
    KIT_CLASS(CKitTabbedControlBar, CKitBaseTabbedBar),
    KIT_CLASS(CKitDockingCBWrapper, CKitDockingControlBar),
    KIT_CLASS(CKitTabbedToolbar, CKitToolBar),
    KIT_CLASS(CKitCaptionBar, CKitControlBar),
    KIT_CLASS(CKitOutlookBar, CKitBaseTabbedBar),
    KIT_CLASS(CKitOutlookBarPane, CKitToolBar),
    KIT_CLASS(CKitOutlookButton, CKitToolbarButton),
    KIT_CLASS(CKitTask, CObject),
    KIT_CLASS(CKitTasksGroup, CObject),
    KIT_CLASS(CKitTasksPane, CKitDockingControlBar),
    KIT_CLASS(CKitToolBoxEx, CKitTasksPane),
    KIT_CLASS(CKitToolBox, CKitDockingControlBar),
    KIT_CLASS(CKitToolBoxPage, CKitControlBar),
    KIT_CLASS(CKitToolBoxButton, CObject),
    // controls
    KIT_CLASS(CKitButton, CButton),
    KIT_CLASS(CKitEdit, CEdit),
    KIT_CLASS(CKitCalendar, CWnd),
    KIT_CLASS(CKitCalendarBar, CKitPopupMenuBar),
    KIT_CLASS(CKitCalculator, CKitPopupMenuBar),
    KIT_CLASS(CKitColorBar, CKitPopupMenuBar),
    KIT_CLASS(CKitDateTimeCtrl, CButton),
    // planner
    KIT_CLASS(CKitPlannerManagerCtrl, CWnd),
    KIT_ABSTRACT(CKitPlannerView, CObject),
};

// Runs each table row through the same steps: stored name, lookup by name, base, then creation by
// name. A new class is covered by adding a row, with no change here.
TEST(KitClassesTest, EveryClassIsKnownByNameAndMadeByName) {
  for (const auto& c : kClasses) {
    // The checks of all rows share the same source lines, so the trace is what tells which class
    // failed.
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.cls->m_lpszClassName, c.name);
    // Compares pointers, not names, so a second class registered under the same name would make a
    // row fail.
    EXPECT_EQ(CRuntimeClass::FromName(c.name), c.cls);
    EXPECT_TRUE(c.cls->IsDerivedFrom(c.base));
    // The created object belongs to the caller. Deleting it through CObject is correct because
    // CObject's destructor is virtual.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject(c.name));
    if (!c.creatable) {
      EXPECT_EQ(made, nullptr);
      continue;
    }
    // An assertion, since the next lines dereference the object. It ends the whole test, so the
    // rows after a failing one are not checked.
    ASSERT_NE(made, nullptr);
    // A class that lacks its own runtime class declaration would answer with its base's class
    // here.
    EXPECT_EQ(made->GetRuntimeClass(), c.cls);
    EXPECT_TRUE(made->IsKindOf(c.base));
  }
}

// One bar goes through all rows. Each pass sets both style words, so no row depends on what the
// previous one left behind.
TEST(KitClassesTest, BarStyleAnswers) {
  CKitBaseControlBar bar;
  // Asked before a style is set: a bar cannot float until it is given the style for it.
  EXPECT_FALSE(bar.CanFloat());
  EXPECT_FALSE(bar.IsDialogControl());
  EXPECT_TRUE(bar.m_bVerifyUniqueId);
  struct {
    // Two separate words with separate setters: the CBRS_ bits place the bar and give its borders,
    // the BAR_STYLE_ bits say what the user may do with it.
    DWORD barStyle, kitStyle;
    BOOL horizontal, canFloat, canClose, canResize, canAutoHide;
  } cases[] = {
      {CBRS_ALIGN_TOP, BAR_STYLE_FLOAT, TRUE, TRUE, FALSE, FALSE, FALSE},
      {CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP, BAR_STYLE_CLOSE | BAR_STYLE_RESIZE, TRUE, FALSE, TRUE, TRUE, FALSE},
      {CBRS_ALIGN_LEFT, BAR_STYLE_ALL, FALSE, TRUE, TRUE, TRUE, TRUE},
      {CBRS_ALIGN_RIGHT, 0, FALSE, FALSE, FALSE, FALSE, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.barStyle);
    bar.SetBarStyle(c.barStyle);
    bar.SetControlBarStyle(c.kitStyle);
    EXPECT_EQ(bar.IsHorizontal(), c.horizontal);
    EXPECT_EQ(bar.CanFloat(), c.canFloat);
    EXPECT_EQ(bar.CanBeClosed(), c.canClose);
    EXPECT_EQ(bar.CanBeResized(), c.canResize);
    EXPECT_EQ(bar.CanAutoHide(), c.canAutoHide);
    // The answer must be the alignment alone. In the second row the bar style is CBRS_ALIGN_BOTTOM
    // | CBRS_BORDER_TOP, and the border bit has to be masked away.
    EXPECT_EQ(bar.GetCurrentAlignment(), c.barStyle & CBRS_ALIGN_ANY);
  }
  // Re-aligning keeps the border bits.
  bar.SetBarStyle(CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM);
  // The old alignment bit must go as well as the new one come: top with a bottom border becomes
  // left with a bottom border, not top and left together.
  bar.SetBarAlignment(CBRS_ALIGN_LEFT);
  EXPECT_EQ(bar.GetBarStyle(), static_cast<DWORD>(CBRS_ALIGN_LEFT | CBRS_BORDER_BOTTOM));

  CKitStatusBar status;
  // BAR_STYLE_ALL let the plain bar float in the third row above. A status bar has to refuse even
  // with the same bits set.
  status.SetControlBarStyle(BAR_STYLE_ALL);
  EXPECT_FALSE(status.CanFloat());
  CKitPopupMenuBar menuBar;
  // The plain bar above starts with this flag on; a popup menu bar starts with it off.
  EXPECT_FALSE(menuBar.m_bVerifyUniqueId);
  EXPECT_FALSE(menuBar.m_bNoImageColumn);
}

// The two kinds of dock bar disagree about the same toolbar, so the check depends on the dock
// bar's class as well as on the bar offered.
TEST(KitClassesTest, DockBarsAcceptTheirKindOfBar) {
  CKitDockBar dock;
  CKitAutoHideDockBar autoHide;
  CKitToolBar toolbar;
  CKitAutoHideToolBar autoHideBar;
  EXPECT_TRUE(dock.CanAcceptBar(&toolbar));
  // Null is a legal question with the answer no, so callers may ask without testing the pointer
  // first.
  EXPECT_FALSE(dock.CanAcceptBar(nullptr));
  EXPECT_FALSE(autoHide.CanAcceptBar(&toolbar));
  // Both bars offered derive from CKitControlBar, so the auto-hide dock bar has to test for
  // something narrower than that common base.
  EXPECT_TRUE(autoHide.CanAcceptBar(&autoHideBar));
  EXPECT_FALSE(autoHide.CanShrinkToFit());
  EXPECT_FALSE(autoHide.AllowsInsertBefore());
}

TEST(KitClassesTest, ButtonStates) {
  // Auto-hide button: active in its group only through a toolbar whose group
  // is active. A new strip is its group's active one (a pane just pinned shows
  // its whole caption) until another strip of its group is made the active one.
  CKitAutoHideButton autoHide;
  // No parent bar is set yet, and the answer must be no rather than a crash.
  EXPECT_FALSE(autoHide.IsActiveInGroup());
  CKitAutoHideToolBar strip;
  autoHide.m_pParentBar = &strip;
  EXPECT_TRUE(autoHide.IsActiveInGroup());
  strip.m_bGroupActive = FALSE;
  EXPECT_FALSE(autoHide.IsActiveInGroup());
  // The button's orientation comes from its own alignment, not from its parent bar: bottom makes
  // it horizontal, right makes it vertical.
  autoHide.m_dwAlignment = CBRS_ALIGN_BOTTOM;
  EXPECT_TRUE(autoHide.IsHorizontal());
  autoHide.m_dwAlignment = CBRS_ALIGN_RIGHT;
  EXPECT_FALSE(autoHide.IsHorizontal());

  // Owner-drawn button: pressed means pushed and highlighted at once.
  struct {
    BOOL pushed, highlighted, pressed;
  } cases[] = {{FALSE, FALSE, FALSE}, {TRUE, FALSE, FALSE}, {FALSE, TRUE, FALSE}, {TRUE, TRUE, TRUE}};
  for (const auto& c : cases) {
    // A fresh button for each row, so no state carries over between the combinations.
    CKitButton button;
    button.m_bPushed = c.pushed;
    button.m_bHighlighted = c.highlighted;
    // A failure prints the two inputs side by side: "10" is the row that is pushed but not
    // highlighted.
    EXPECT_EQ(button.IsPressed(), c.pressed) << c.pushed << c.highlighted;
  }

  // Menu button: dropped down exactly while it has a popup menu.
  CKitToolbarMenuButton menuButton(100, nullptr, -1, "&File");
  EXPECT_FALSE(menuButton.IsDroppedDown());
  CKitPopupMenu popup;
  // Setting the pointer is enough to count as dropped down; the popup has no window here.
  menuButton.m_pOpenPopup = &popup;
  EXPECT_TRUE(menuButton.IsDroppedDown());
  EXPECT_EQ(popup.GetDropDirection(), CKitPopupMenu::DROP_DIRECTION_NONE);
  EXPECT_EQ(popup.GetSideBarMode(), 2);
  EXPECT_FALSE(popup.IsBuildingToolbarMenu());
  EXPECT_FALSE(popup.WasShown());
  // Locals are destroyed in reverse order, so the popup goes before the button. Clearing the
  // pointer keeps the button from holding a dead popup.
  menuButton.m_pOpenPopup = nullptr;
}

TEST(KitClassesTest, ToolbarButtonsAndClassWideText) {
  CKitToolBar bar;
  // On an empty bar even index 0 is out of range and gives null.
  EXPECT_EQ(bar.GetButton(0), nullptr);
  // The pointer is kept so that the button read back at index 0 can be compared with the very
  // object added.
  auto* first = new CKitToolbarButton(10, 0, "One");
  bar.AddButton(first);
  bar.AddButton(new CKitToolbarButton(11, 1, "Two"));
  EXPECT_EQ(bar.GetCount(), 2);
  EXPECT_EQ(bar.GetButton(0), first);
  EXPECT_EQ(bar.GetButton(1)->m_nID, 11u);
  // With two buttons the valid indexes are 0 and 1, so -1 and 2 are the nearest bad ones on either
  // side.
  EXPECT_EQ(bar.GetButton(-1), nullptr);
  EXPECT_EQ(bar.GetButton(2), nullptr);
  // Adding a button also tells it which bar it sits on.
  EXPECT_EQ(first->GetParentWnd(), &bar);
  EXPECT_FALSE(bar.IsButtonHighlighted(-1));
  EXPECT_EQ(bar.GetButtonSize(), CSize(23, 22));

  // Unset, the toolbars' text colour is the button text colour of the moment.
  EXPECT_EQ(CKitToolBar::GetButtonTextColor(), globalData.clrBtnText);
  CKitToolBar::SetButtonTextColor(RGB(1, 2, 3));
  EXPECT_EQ(CKitToolBar::GetButtonTextColor(), RGB(1, 2, 3));
  // -1 is the unset marker and brings back the fallback to the system colour. The colour is shared
  // by all toolbars, so leaving RGB(1, 2, 3) in place would reach later tests in the same process.
  CKitToolBar::SetButtonTextColor((COLORREF)-1);
  EXPECT_EQ(CKitToolBar::GetButtonTextColor(), globalData.clrBtnText);
}

TEST(KitClassesTest, TabWindowAnswers) {
  CKitTabWnd tabs;
  // -1 stands for "no tab" while the window is empty.
  EXPECT_EQ(tabs.GetHighlightedTab(), -1);
  EXPECT_EQ(tabs.GetActiveTab(), -1);
  EXPECT_EQ(tabs.GetLocation(), CKitBaseTabWnd::LOCATION_BOTTOM);
  tabs.AddTab(nullptr, "one");
  tabs.AddTab(nullptr, "hidden", 3);
  // Hiding a tab keeps its index and its place in the total. The next tab therefore gets index 2,
  // and the counts become 3 in all and 2 visible.
  tabs.ShowTab(1, FALSE);
  tabs.AddTab(nullptr, "three");
  EXPECT_EQ(tabs.GetTabsNum(), 3);
  EXPECT_EQ(tabs.GetVisibleTabsNum(), 2);
  // Nobody called SetActiveTab: the first tab added became the active one by itself.
  EXPECT_EQ(tabs.GetActiveTab(), 0);
  EXPECT_FALSE(tabs.IsTabVisible(1));
  EXPECT_FALSE(tabs.HasImage(1)) << "an icon index needs an image list";

  CString label;
  // The tabs have indexes 0 to 2, so -1 and 3 lie just outside. Setters must refuse them with
  // FALSE, and getters must answer with -1 or null.
  for (int bad : {-1, 3}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tabs.GetTabLabel(bad, label));
    EXPECT_FALSE(tabs.SetTabLabel(bad, "x"));
    EXPECT_FALSE(tabs.SetTabBkColor(bad, RGB(1, 1, 1)));
    EXPECT_EQ(tabs.GetTabBkColor(bad), (COLORREF)-1);
    EXPECT_EQ(tabs.GetTabTextColor(bad), (COLORREF)-1);
    EXPECT_EQ(tabs.GetTabIcon(bad), (UINT)-1);
    EXPECT_EQ(tabs.GetTabHicon(bad), nullptr);
    EXPECT_FALSE(tabs.IsTabVisible(bad));
    EXPECT_FALSE(tabs.SetActiveTab(bad));
  }
  EXPECT_TRUE(tabs.SetTabLabel(2, "renamed"));
  EXPECT_TRUE(tabs.GetTabLabel(2, label));
  EXPECT_EQ(label, CString("renamed"));
  EXPECT_FALSE(tabs.IsTabsColored());
  // One tab with a colour of its own is enough to make the whole window count as coloured.
  EXPECT_TRUE(tabs.SetTabBkColor(2, RGB(9, 8, 7)));
  EXPECT_TRUE(tabs.IsTabsColored());
  EXPECT_EQ(tabs.GetTabBkColor(2), RGB(9, 8, 7));

  struct {
    CKitBaseTabWnd::Style style;
    BOOL flat, s4, s5, s67;
  } styles[] = {
      {CKitBaseTabWnd::STYLE_3D, FALSE, FALSE, FALSE, FALSE},
      {CKitBaseTabWnd::STYLE_FLAT, TRUE, FALSE, FALSE, FALSE},
      {CKitBaseTabWnd::STYLE_FLAT_VERT, FALSE, FALSE, FALSE, FALSE},  // only creation makes it flat
      {CKitBaseTabWnd::STYLE_3D_SCROLLED, FALSE, FALSE, FALSE, FALSE},
      {CKitBaseTabWnd::STYLE_3D_4, FALSE, TRUE, FALSE, FALSE},
      {CKitBaseTabWnd::STYLE_3D_5, FALSE, FALSE, TRUE, FALSE},
      {CKitBaseTabWnd::STYLE_3D_6, FALSE, FALSE, FALSE, TRUE},
      {CKitBaseTabWnd::STYLE_3D_7, FALSE, FALSE, FALSE, TRUE},
  };
  for (const auto& s : styles) {
    SCOPED_TRACE(static_cast<int>(s.style));
    // The same window changes style each time, so the answers of the old style must be dropped
    // too: after STYLE_FLAT, STYLE_FLAT_VERT has to turn the flat answer off again.
    tabs.ModifyTabStyle(s.style);
    EXPECT_EQ(tabs.IsFlatTab(), s.flat);
    EXPECT_EQ(tabs.IsStyle4Tab(), s.s4);
    EXPECT_EQ(tabs.IsStyle5Tab(), s.s5);
    EXPECT_EQ(tabs.IsStyle67Tab(), s.s67);
  }
  tabs.m_nTabsHeight = 20;
  EXPECT_EQ(tabs.GetTabsHeight(), 20);
  // Tab 1 is hidden already, so this leaves one visible tab. With HideSingleTab on, the height is
  // then reported as 0 although m_nTabsHeight still holds 20.
  tabs.ShowTab(2, FALSE);
  tabs.HideSingleTab(TRUE);
  EXPECT_EQ(tabs.GetTabsHeight(), 0);

  CKitBaseTabbedBar tabbed;
  // Without a tab window the bar reports no tabs instead of failing.
  EXPECT_EQ(tabbed.GetTabsNum(), 0);
  EXPECT_FALSE(tabbed.m_bVerifyUniqueId);
  tabbed.m_pTabWnd = &tabs;
  // The count is taken from the tab window and includes hidden tabs: 3, though only one of them is
  // visible by now.
  EXPECT_EQ(tabbed.GetTabsNum(), 3);
  tabbed.m_pTabWnd = nullptr;  // the bar owns its tab window; this one is the test's
}

// Freshly made objects hold markers, not real sizes or colours. A look has to recognise -1 and
// CLR_DEFAULT and put in its own values before drawing.
TEST(KitClassesTest, PaneAndPlannerDefaultsDeferToTheLook) {
  CKitTasksPane pane;
  const int metrics[] = {pane.GetMarginVert(),           pane.GetMarginHorz(),
                         pane.GetGroupSpacing(),      pane.GetCaptionMinHeight(),
                         pane.GetCaptionTextIndent(), pane.GetCaptionTextTop(),
                         pane.GetTaskIndent(),      pane.GetIconTextGap(),
                         pane.GetTaskSpacing()};
  for (int m : metrics) EXPECT_EQ(m, -1);

  CKitPlannerManagerCtrl planner;
  EXPECT_EQ(planner.GetBackgroundColor(), static_cast<COLORREF>(CLR_DEFAULT));
  // A null pointer to compare with, so the next line checks that the abstract view cannot be made
  // by name.
  CKitPlannerView* view = nullptr;
  EXPECT_EQ(CRuntimeClass::CreateObject("CKitPlannerView"), view);
  CKitCaptionBar caption;
  EXPECT_EQ(caption.m_clrBarBackground, (COLORREF)-1);
}

}  // namespace
