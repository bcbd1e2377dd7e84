// The MDI client area's saved arrangement: groups with their places and tab
// colours, MDI tabs, plain MDI placements, documents that do not come back,
// two windows of one document, and damaged values.
#include <gtest/gtest.h>

#include <win/testing.h>

#include <cstring>
#include <string>
#include <vector>

#include "kitregistry.h"
#include "mditestkit.h"

namespace {

using mdikit::Doc;
using Names = std::vector<std::string>;

constexpr LPCTSTR kProfile = "SOFTWARE\\Norvale\\MdiTest\\";
constexpr LPCTSTR kKey = "SOFTWARE\\Norvale\\MdiTest\\MDIClientArea-0";

class MdiStateTest : public mdikit::MdiFixture {
 protected:
  // Groups {names[0..split)} {names[split..)} side by side.
  std::vector<Doc*> TwoGroups(const std::vector<CString>& names, size_t split) {
    std::vector<Doc*> docs;
    for (const CString& name : names) docs.push_back(frame().Open(name));
    Pump();
    frame().EnableMDITabbedGroups(TRUE, MDITabSettings());
    for (size_t i = split; i < names.size(); ++i) {
      docs[i]->MDIActivate();
      if (i == split)
        EXPECT_TRUE(area().SplitActiveChildToNewGroup(TRUE));
      else
        EXPECT_TRUE(area().MoveActiveChildToAdjacentGroup(TRUE));
    }
    Pump();
    return docs;
  }
  std::vector<CRect> GroupRects() {
    std::vector<CRect> rects;
    for (int i = 0; Group(i) != nullptr; ++i) {
      CRect r;
      Group(i)->GetWindowRect(r);
      rects.push_back(r);
    }
    return rects;
  }
  int OpenChildren() {
    int n = 0;
    for (HWND h = ::GetWindow(frame().m_hWndMDIClient, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
      if (DYNAMIC_DOWNCAST(CKitMDIChildWnd, CWnd::FromHandlePermanent(h)) != nullptr) ++n;
    return n;
  }
  std::vector<BYTE> Stored() {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, TRUE);
    BYTE* data = nullptr;
    UINT size = 0;
    std::vector<BYTE> bytes;
    if (reg.Open(kKey) && reg.Read("MDITabsState", &data, &size) && data != nullptr) bytes.assign(data, data + size);
    delete[] data;
    return bytes;
  }
  void Store(const std::vector<BYTE>& bytes) {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    ASSERT_TRUE(reg.CreateKey(kKey));
    ASSERT_TRUE(reg.Write("MDITabsState", const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  }
};

TEST_F(MdiStateTest, GroupsComeBackWithTheirPlacesColoursAndActiveGroup) {
  std::vector<Doc*> docs = TwoGroups({"a.txt", "b.txt", "c.txt"}, 2);
  ASSERT_EQ(Groups(), (std::vector<Names>{{"b.txt", "a.txt"}, {"c.txt"}}));
  Group(0)->SetTabBkColor(1, RGB(200, 0, 0));
  Group(1)->SetTabBkColor(0, RGB(0, 0, 200));
  docs[0]->MDIActivate();
  const std::vector<CRect> places = GroupRects();
  ASSERT_TRUE(frame().SaveMDIState(kProfile));

  frame().opened.clear();
  frame().clientDrawsAtOpen.clear();
  ASSERT_TRUE(frame().LoadMDIState(kProfile));
  // Nothing of the client area drew while the layout was rebuilt; it draws
  // again, whole, once it stands.
  EXPECT_EQ(frame().clientDrawsAtOpen, (std::vector<BOOL>{FALSE, FALSE, FALSE}));
  EXPECT_TRUE(::IsWindowVisible(frame().m_hWndMDIClient));
  EXPECT_TRUE(::GetUpdateRect(frame().m_hWndMDIClient, nullptr, FALSE));
  Pump();
  EXPECT_FALSE(::GetUpdateRect(Group(0)->GetSafeHwnd(), nullptr, FALSE));
  EXPECT_EQ(frame().opened, (Names{"doc b.txt", "doc a.txt", "doc c.txt"}));
  EXPECT_EQ(Groups(), (std::vector<Names>{{"b.txt", "a.txt"}, {"c.txt"}}));
  EXPECT_EQ(GroupRects(), places);
  EXPECT_EQ(Group(0)->GetTabBkColor(1), RGB(200, 0, 0));
  EXPECT_EQ(Group(1)->GetTabBkColor(0), RGB(0, 0, 200));
  EXPECT_EQ(area().GetGroupAlignment(), 1);
  EXPECT_EQ(Group(0)->GetResizeMode(), CKitTabWnd::RESIZE_VERT);
  EXPECT_EQ(Group(1)->GetResizeMode(), CKitTabWnd::RESIZE_NO);
  EXPECT_TRUE(Group(0)->IsActiveTabGroup());
  EXPECT_EQ(OpenChildren(), 3) << "the earlier children were closed";
  CWnd* active = CWnd::FromHandle(Active());
  CString text;
  active->GetWindowText(text);
  EXPECT_EQ(text, "a.txt") << "the active group's active tab";
}

// The tooltip windows of the process.
int TooltipWindows() {
  int count = 0;
  ::EnumWindows(
      [](HWND hwnd, LPARAM counter) -> BOOL {
        char name[64] = {};
        ::GetClassName(hwnd, name, sizeof name);
        if (lstrcmpi(name, TOOLTIPS_CLASS) == 0) ++*reinterpret_cast<int*>(counter);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

// Each load retires the groups it replaces; they stay until the client area
// goes, but without tooltip windows, so loads one after another add none.
TEST_F(MdiStateTest, RetiredGroupsKeepNoTooltipWindows) {
  TwoGroups({"a.txt", "b.txt", "c.txt"}, 2);
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  ASSERT_TRUE(frame().LoadMDIState(kProfile));
  Pump();
  const int tooltips = TooltipWindows();
  const INT_PTR retired = area().m_lstRetiredGroups.GetCount();
  ASSERT_GT(retired, 0);
  for (int load = 0; load < 3; ++load) {
    ASSERT_TRUE(frame().LoadMDIState(kProfile));
    Pump();
  }
  EXPECT_EQ(Groups(), (std::vector<Names>{{"b.txt", "a.txt"}, {"c.txt"}}));
  EXPECT_EQ(TooltipWindows(), tooltips);
  EXPECT_EQ(area().m_lstRetiredGroups.GetCount(), retired + 3 * 2) << "the groups themselves stay";
  for (POSITION pos = area().m_lstRetiredGroups.GetHeadPosition(); pos != nullptr;) {
    auto* group = static_cast<CKitTabWnd*>(area().m_lstRetiredGroups.GetNext(pos));
    EXPECT_TRUE(::IsWindow(group->GetSafeHwnd()));
    EXPECT_EQ(group->GetToolTipCtrl().GetSafeHwnd(), nullptr);
  }
  for (int i = 0; Group(i) != nullptr; ++i) EXPECT_NE(Group(i)->GetToolTipCtrl().GetSafeHwnd(), nullptr) << i;
}

// A document that does not come back loses its tab; every colour stays with
// the tab of its own entry, and a stored active tab past the end is lowered.
TEST_F(MdiStateTest, ColoursFollowTheirOwnTabsWhenADocumentFailsToReopen) {
  std::vector<Doc*> docs = TwoGroups({"one", "missing two", "three", "four"}, 4);
  // Tabs in Z order: four, three, missing two, one.
  CKitTabWnd* group = Group(0);
  ASSERT_EQ(Names(Labels(group)), (Names{"four", "three", "missing two", "one"}));
  group->SetTabBkColor(0, RGB(1, 1, 1));
  group->SetTabBkColor(1, RGB(2, 2, 2));
  group->SetTabBkColor(2, RGB(3, 3, 3));
  group->SetTabBkColor(3, RGB(4, 4, 4));
  group->SetActiveTab(3);
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  ASSERT_TRUE(frame().LoadMDIState(kProfile));
  Pump();
  group = Group(0);
  ASSERT_EQ(Labels(group), (Names{"four", "three", "one"}));
  EXPECT_EQ(group->GetTabBkColor(0), RGB(1, 1, 1));
  EXPECT_EQ(group->GetTabBkColor(1), RGB(2, 2, 2));
  EXPECT_EQ(group->GetTabBkColor(2), RGB(4, 4, 4)) << "one keeps its own colour";
  EXPECT_EQ(group->GetActiveTab(), 2) << "stored 3 of three reopened tabs";
}

TEST_F(MdiStateTest, TwoWindowsOfOneDocumentOpenItThenANewWindow) {
  TwoGroups({"same", "same", "other"}, 3);
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  frame().opened.clear();
  ASSERT_TRUE(frame().LoadMDIState(kProfile));
  EXPECT_EQ(frame().opened, (Names{"doc other", "doc same", "new same"}));
}

TEST_F(MdiStateTest, MdiTabsStoreTheSingleTabWindow) {
  for (LPCTSTR name : {"x", "y"}) frame().Open(name);
  frame().EnableMDITabs(TRUE, FALSE);
  Pump();
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  frame().EnableMDITabbedGroups(TRUE, MDITabSettings());
  frame().opened.clear();
  ASSERT_TRUE(frame().LoadMDIState(kProfile));
  Pump();
  EXPECT_TRUE(area().HasMDITabs());
  EXPECT_FALSE(area().HasTabGroups());
  EXPECT_EQ(Labels(&area().m_wndTab), (Names{"y", "x"}));
  EXPECT_EQ(frame().opened, (Names{"doc y", "doc x"}));
}

TEST_F(MdiStateTest, PlainMdiRestoresPlacementsEveryChildAfterAMaximizedOneMaximized) {
  Doc* first = frame().Open("first", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(10, 20, 210, 170));
  Doc* unnamed = frame().Open("", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100));
  Doc* second = frame().Open("second", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(30, 40, 330, 240));
  Pump();
  ASSERT_NE(unnamed, nullptr);
  // Stored bottom of the Z order first: "first" comes back first, maximized.
  first->MDIActivate();
  first->MDIMaximize();
  second->MDIActivate();
  Pump();
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  frame().opened.clear();
  ASSERT_TRUE(frame().LoadMDIState(kProfile));
  Pump();
  EXPECT_EQ(frame().opened, (Names{"doc first", "doc second"})) << "no entry without a document name";
  int zoomed = 0;
  for (HWND h = ::GetWindow(frame().m_hWndMDIClient, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
    zoomed += ::IsZoomed(h) ? 1 : 0;
  EXPECT_EQ(zoomed, 1) << "the active child shows maximized";
  BOOL maximized = FALSE;
  CMDIChildWnd* active = frame().MDIGetActive(&maximized);
  ASSERT_NE(active, nullptr);
  CString text;
  active->GetWindowText(text);
  EXPECT_EQ(text, "second");
  EXPECT_TRUE(maximized);
}

TEST_F(MdiStateTest, EmptyGroupListLoadsWithGroupsOnAndNoDocuments) {
  frame().EnableMDITabbedGroups(TRUE, MDITabSettings());
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  frame().Open("left over");
  frame().opened.clear();
  ASSERT_TRUE(frame().LoadMDIState(kProfile));
  EXPECT_TRUE(area().HasTabGroups());
  EXPECT_TRUE(frame().opened.empty());
  EXPECT_EQ(OpenChildren(), 0);
}

// A document may hand out an object with its name, which comes back to the
// frame when the layout is read: only of the class the frame takes. A saved
// layout names the class of each object it holds, and any other class of
// the program (or one the frame does not take at all) fails the load.
TEST_F(MdiStateTest, DocumentObjectsComeBackOnlyOfTheClassTheFrameTakes) {
  Doc* doc = frame().Open("a.txt");
  doc->note = "page 3";
  Pump();
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  for (CRuntimeClass* takes : {static_cast<CRuntimeClass*>(nullptr), RUNTIME_CLASS(CStringList)}) {
    SCOPED_TRACE(takes != nullptr ? takes->m_lpszClassName : "none");
    frame().objectClass = takes;
    frame().opened.clear();
    EXPECT_FALSE(frame().LoadMDIState(kProfile));
    EXPECT_TRUE(frame().opened.empty());
    EXPECT_EQ(OpenChildren(), 0);
  }
  frame().objectClass = RUNTIME_CLASS(CStringArray);
  ASSERT_TRUE(frame().LoadMDIState(kProfile));
  EXPECT_EQ(frame().opened, (Names{"doc a.txt with page 3"}));
}

// No frame has MDI tabs and groups both on (each turns the other off): a
// value that says so is damage, refused without a window left behind.
TEST_F(MdiStateTest, TabsAndGroupsBothOnAreRefused) {
  frame().Open("a");
  Pump();
  frame().EnableMDITabs(TRUE);
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  std::vector<BYTE> bytes = Stored();
  ASSERT_GT(bytes.size(), 40u);
  const int on = 1;
  std::memcpy(&bytes[9 * 4], &on, 4);  // groups, the tenth setting, beside the tabs
  Store(bytes);
  EXPECT_FALSE(frame().LoadMDIState(kProfile));
  EXPECT_EQ(OpenChildren(), 0);
}

// Saving plain MDI passes over a child without a document name, so a value
// whose entry names none (here a name that a NUL cuts short) reopens
// nothing for it: a window for it would be left out of the next save, and
// the layout would not read back as it loaded.
TEST_F(MdiStateTest, PlainMdiEntryWithoutADocumentNameReopensNothing) {
  frame().Open("a.txt");
  frame().Open("b.txt");
  Pump();
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  std::vector<BYTE> bytes = Stored();
  const std::string stored(bytes.begin(), bytes.end());
  const size_t name = stored.find("\x05" "a.txt");
  ASSERT_NE(name, std::string::npos);
  bytes[name + 1] = '\0';
  Store(bytes);

  frame().opened.clear();
  ASSERT_TRUE(frame().LoadMDIState(kProfile));
  Pump();
  EXPECT_EQ(frame().opened, (Names{"doc b.txt"}));
  EXPECT_EQ(OpenChildren(), 1);
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  frame().opened.clear();
  ASSERT_TRUE(frame().LoadMDIState(kProfile));
  EXPECT_EQ(frame().opened, (Names{"doc b.txt"})) << "the layout reads back as it loaded";
  EXPECT_EQ(OpenChildren(), 1);
}

// The client area's tab windows show the active tab in bold, which the flat
// styles refuse: a value with a flat style is damage, as is a style the tab
// windows do not have at all.
TEST_F(MdiStateTest, FlatAndUnknownTabStylesAreRefused) {
  frame().Open("a");
  Pump();
  frame().EnableMDITabs(TRUE);
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  const std::vector<BYTE> good = Stored();
  ASSERT_GT(good.size(), 40u);
  for (int style : {static_cast<int>(CKitBaseTabWnd::STYLE_FLAT), static_cast<int>(CKitBaseTabWnd::STYLE_FLAT_SHARED_SCROLL),
                    -1, 8}) {
    std::vector<BYTE> bytes = good;
    std::memcpy(&bytes[1 * 4], &style, 4);  // the style, the second setting
    Store(bytes);
    EXPECT_FALSE(frame().LoadMDIState(kProfile)) << "style " << style;
    EXPECT_EQ(OpenChildren(), 0) << "style " << style;
  }
  Store(good);
  EXPECT_TRUE(frame().LoadMDIState(kProfile));
  EXPECT_EQ(OpenChildren(), 1);
}

// Damaged values: every cut, counts that lie and an empty value all fail
// without a crash and leave no reopened child behind.
TEST_F(MdiStateTest, DamagedValuesFailAndCloseWhatTheyReopened) {
  TwoGroups({"a", "b"}, 1);
  ASSERT_TRUE(frame().SaveMDIState(kProfile));
  const std::vector<BYTE> good = Stored();
  ASSERT_GT(good.size(), 60u);
  Store({});
  EXPECT_FALSE(frame().LoadMDIState(kProfile)) << "empty";
  EXPECT_EQ(OpenChildren(), 2) << "an empty value changes nothing";
  for (size_t cut = 1; cut < good.size(); ++cut) {
    Store(std::vector<BYTE>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(frame().LoadMDIState(kProfile)) << "cut at " << cut;
    EXPECT_EQ(OpenChildren(), 0) << "cut at " << cut;
    EXPECT_FALSE(area().m_bLockUpdates);
    EXPECT_TRUE(::IsWindowVisible(frame().m_hWndMDIClient)) << "cut at " << cut << ": drawing again";
  }
  // The group count (after fourteen settings) and the first group's tab count.
  struct Lie {
    size_t offset;
    int value;
  } lies[] = {{14 * 4, -1}, {14 * 4, 1000}, {15 * 4, -5}, {15 * 4, 100000}};
  for (const Lie& lie : lies) {
    std::vector<BYTE> bytes = good;
    std::memcpy(&bytes[lie.offset], &lie.value, 4);
    Store(bytes);
    EXPECT_FALSE(frame().LoadMDIState(kProfile)) << lie.offset << " = " << lie.value;
    EXPECT_EQ(OpenChildren(), 0);
  }
  Store(good);
  EXPECT_TRUE(frame().LoadMDIState(kProfile)) << "and the good value still loads";
  EXPECT_EQ(OpenChildren(), 2);
}

}  // namespace
