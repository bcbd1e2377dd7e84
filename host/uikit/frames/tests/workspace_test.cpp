// The workspace: its managers, the stored version and window placement, the
// section values, a frame's state saved and loaded into fresh objects, and
// the double-click command.
#include <gtest/gtest.h>

#include <win/shelltest.h>
#include <win/childprocess.h>
#include <win/gdisurface.h>
#include <win/testsandbox.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "kitcontextmenu.h"
#include "kitdockkit.h"
#include "kitframeimpl.h"
#include "kitkeyboardmanager.h"
#include "kitmousemanager.h"
#include "kitpopupmenu.h"
#include "kitrebar.h"
#include "kitregistry.h"
#include "kitshellmanager.h"
#include "kittearoffmanager.h"
#include "kittoolbarimages.h"
#include "kitusertools.h"
#include "kitworkspace.h"
#include "menuhash.h"

namespace {

// A workspace that notes the data version its hooks see.
class Workspace : public CKitWorkspace {
 public:
  explicit Workspace(BOOL smart = TRUE) : CKitWorkspace(smart) {}
  // The hooks store what they see because the answer changes during a load: on a first run both
  // see -1, yet GetDataVersion gives 0x80500 once LoadState has returned.
  void PreLoadState() override { seenBefore = GetDataVersion(); }
  void PostLoadState() override { seenDuring = GetDataVersion(); }
  int seenBefore = 0, seenDuring = 0;
};

// Each test starts with an empty registry key of its own. The work area belongs to the whole
// system and some tests change it, so it is read before each test and put back after.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before a workspace builds its paths, since they start with this key, followed by
    // the app's name.
    app_.SetRegistryKey("KitWorkspaceTest");
    // Deleted here as well as in TearDown, so that values left by a run that broke off cannot
    // reach this one.
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\KitWorkspaceTest");
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work_, 0);
  }
  void TearDown() override {
    ::SystemParametersInfo(SPI_SETWORKAREA, 0, &work_, 0);
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\KitWorkspaceTest");
  }
  // Reads past the workspace, straight from the registry, so that the stored form itself is
  // checked. A key that does not open gives 0xDEAD; a missing value gives 0.
  static DWORD RawDword(const CString& key, const char* name, DWORD* type) {
    HKEY h = nullptr;
    DWORD value = 0, size = 4;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return 0xDEAD;
    RegQueryValueEx(h, name, nullptr, type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(h);
    return value;
  }
  CWinApp app_{"App"};
  RECT work_{};
};

TEST_F(WorkspaceTest, VersionIsMinusOneOnAFirstRunAndPacksTheStoredOne) {
  Workspace ws;
  // Constructing the workspace is enough to register it, both as the global one and in the link.
  EXPECT_EQ(KitGetWorkspace(), &ws);
  EXPECT_EQ(CKitWorkspaceLink::Get(), &ws);
  EXPECT_TRUE(ws.IsTrackingResourceChanges());
  EXPECT_STREQ(ws.GetRegSectionPath(), "SOFTWARE\\KitWorkspaceTest\\App\\ZIDWorkspace\\");
  EXPECT_STREQ(ws.GetRegSectionPath("Sub"), "SOFTWARE\\KitWorkspaceTest\\App\\ZIDWorkspace\\Sub\\");
  EXPECT_FALSE(ws.HasSavedState());
  // Loading succeeds even with nothing stored; the missing version shows only in what the hooks
  // saw.
  EXPECT_TRUE(ws.LoadState());
  EXPECT_EQ(ws.seenBefore, -1);
  EXPECT_EQ(ws.seenDuring, -1);
  EXPECT_EQ(ws.GetDataVersion(), 0x80500);

  ws.SetRegistryBase("GUI Settings");
  ASSERT_TRUE(ws.SaveState());
  EXPECT_TRUE(ws.HasSavedState());
  // Fetched after SetRegistryBase, because the base is part of the path and the values are now
  // saved under the new one.
  const CString key = ws.GetRegSectionPath("ZIDControlBarVersion");
  DWORD type = 0;
  EXPECT_EQ(RawDword(key, "Major", &type), 8u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(RawDword(key, "Minor", &type), 50u);

  // Packing: tens in bits 8.., units in bits 4.., a single digit counts as tens.
  struct Case {
    // For example 8.41 is 0x80000 + 0x400 + 0x10 = 0x80410. By the single digit rule 8.5 packs
    // like 8.50, to 0x80500. A -1 in either half makes the whole version -1.
    int major, minor, packed;
  } cases[] = {{8, 50, 0x80500}, {8, 41, 0x80410}, {8, 5, 0x80500}, {6, 0, 0x60000}, {7, 12, 0x70120},
               {-1, 50, -1}, {8, -1, -1}};
  for (const Case& c : cases) {
    ws.m_nLoadedMajor = c.major;
    ws.m_nLoadedMinor = c.minor;
    EXPECT_EQ(ws.GetDataVersion(), c.packed) << c.major << "." << c.minor;
  }
  // A stored version is what loading bars see.
  ws.m_nLoadedMajor = ws.m_nLoadedMinor = -1;
  {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    ASSERT_TRUE(reg.CreateKey(key));
    // Only the minor number is replaced. The major one is still the 8 that SaveState wrote, so the
    // load below sees 8.41.
    reg.Write("Minor", 41);
  }
  EXPECT_TRUE(ws.LoadState());
  EXPECT_EQ(ws.seenDuring, 0x80410);
  // Saving disabled: nothing happens.
  ws.m_bSaveState = FALSE;
  // The refusal shows in the return value, so a caller can tell it from a save that was made.
  EXPECT_FALSE(ws.SaveState());
}

TEST_F(WorkspaceTest, ManagersAreMadeOnceAndGoWithTheWorkspace) {
  {
    Workspace ws;
    // The user tools manager has to be set up explicitly, as it needs its command ids. The context
    // menu and mouse managers below appear on the first Get without an Init call.
    EXPECT_EQ(ws.GetUserToolsManager(), nullptr);
    ASSERT_TRUE(ws.InitKeyboardManager());
    // A second Init returns FALSE and makes no new manager.
    EXPECT_FALSE(ws.InitKeyboardManager());
    EXPECT_NE(ws.GetContextMenuManager(), nullptr);
    EXPECT_NE(ws.GetMouseManager(), nullptr);
    EXPECT_EQ(ws.GetMouseManager(), KitGetFramesManagers().pMouseManager);
    ASSERT_TRUE(ws.InitUserToolsManager(99, 100, 110));
    EXPECT_FALSE(ws.InitUserToolsManager(99, 100, 110));
    ASSERT_TRUE(ws.InitTearOffMenus(nullptr, 500, 510));
    // The tear-off manager is given the workspace's own section, so its state lies beside the
    // rest.
    EXPECT_STREQ(KitGetFramesManagers().pTearOffManager->GetRegPath(), ws.GetRegSectionPath());
    EXPECT_NE(KitGetFramesManagers().pKeyboardManager, nullptr);
    EXPECT_NE(KitGetFramesManagers().pContextMenuManager, nullptr);
    EXPECT_NE(KitGetFramesManagers().pUserToolsManager, nullptr);
  }
  // The block has ended and the workspace is destroyed. The global pointers must be null again, or
  // later code would reach deleted managers.
  EXPECT_EQ(KitGetFramesManagers().pKeyboardManager, nullptr);
  EXPECT_EQ(KitGetFramesManagers().pContextMenuManager, nullptr);
  EXPECT_EQ(KitGetFramesManagers().pMouseManager, nullptr);
  EXPECT_EQ(KitGetFramesManagers().pUserToolsManager, nullptr);
  EXPECT_EQ(KitGetFramesManagers().pTearOffManager, nullptr);
  EXPECT_EQ(CKitWorkspaceLink::Get(), nullptr);
  // A manager the workspace did not make stays.
  CKitMouseManager own;
  {
    Workspace ws;
    // The local manager registered itself when it was constructed, so Init finds one in place and
    // returns FALSE, while Get hands out the existing one.
    EXPECT_FALSE(ws.InitMouseManager());
    EXPECT_EQ(ws.GetMouseManager(), &own);
  }
  EXPECT_EQ(KitGetFramesManagers().pMouseManager, &own);
  // One made on demand.
  EXPECT_TRUE(KitCreateWorkspace("Demand"));
  // Only one workspace can exist at a time: the second call fails and leaves the first with its
  // base.
  EXPECT_FALSE(KitCreateWorkspace());
  EXPECT_STREQ(KitGetWorkspace()->GetRegistryBase(), "Demand");
  KitDeleteDefaultWorkspace();
  // Asked through the variant without an assertion, since having no workspace is the expected
  // result here.
  EXPECT_EQ(KitGetWorkspaceNoAssert(), nullptr);
}

// Ownership decides who deletes: a manager the workspace made goes with it, by either way of
// making it, while one that was there before is only borrowed.
TEST(ShellManagerWorkspace, TheWorkspaceMakesAndDeletesItsOwnManager) {
  const struct {
    const char* what;
    bool initFirst;
  } cases[] = {{"made by InitShellManager", true}, {"made on first use", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* workspace = new CKitWorkspace;
    // Checked in every round, because a manager left over from the one before would be borrowed
    // and the case would test something else.
    ASSERT_EQ(g_pShellManager, nullptr);
    if (c.initFirst) {
      EXPECT_TRUE(workspace->InitShellManager());
    }
    CKitShellManager* shell = workspace->GetShellManager();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell, g_pShellManager);
    EXPECT_EQ(workspace->GetShellManager(), shell) << "one manager";
    delete workspace;
    EXPECT_EQ(g_pShellManager, nullptr);
  }

  // A manager the program made itself is used and outlives the workspace.
  CKitShellManager own;
  // The local manager is already registered by now, so GetShellManager has no reason to make
  // another.
  auto* workspace = new CKitWorkspace;
  EXPECT_EQ(workspace->GetShellManager(), &own);
  delete workspace;
  EXPECT_EQ(g_pShellManager, &own);
}

TEST_F(WorkspaceTest, SectionValuesAndCleaning) {
  Workspace ws;
  EXPECT_STREQ(ws.GetSectionString("Missing", "Entry", "default"), "default");
  EXPECT_EQ(ws.GetSectionInt("Missing", "Entry", 7), 7);
  ASSERT_TRUE(ws.WriteSectionInt("Sub", "Number", 42));
  // Strings and numbers differ here: with the key present but the entry missing, a string comes
  // back empty, whereas GetSectionInt below still gives its default of 7.
  EXPECT_STREQ(ws.GetSectionString("Sub", "Entry", "default"), "") << "the key exists without the entry";
  EXPECT_EQ(ws.GetSectionInt("Sub", "Number", 7), 42);
  EXPECT_EQ(ws.GetSectionInt("Sub", "Other", 7), 7);
  ASSERT_TRUE(ws.WriteString("Top", "text"));
  EXPECT_STREQ(ws.GetString("Top"), "text");
  BYTE bytes[3] = {1, 2, 3};
  ASSERT_TRUE(ws.WriteBinary("Bytes", bytes, 3));
  BYTE* back = nullptr;
  UINT size = 0;
  ASSERT_TRUE(ws.GetBinary("Bytes", &back, &size));
  EXPECT_EQ(size, 3u);
  // GetBinary allocates the buffer with new[] and passes it to the caller, who has to free it.
  delete[] back;
  CStringArray strings;
  strings.Add("a");
  ASSERT_TRUE(ws.WriteSectionObject("Sub", "Object", strings));
  CStringArray read;
  ASSERT_TRUE(ws.GetSectionObject("Sub", "Object", read));
  EXPECT_EQ(read.GetSize(), 1);

  ASSERT_TRUE(ws.SaveState());
  ASSERT_TRUE(ws.WriteSectionInt("", "Other", 1));
  // This is the default base name, the one the values above were written under, so CleanState
  // removes them along with the saved state.
  ws.SetRegistryBase("ZIDWorkspace");
  EXPECT_TRUE(ws.CleanState());
  EXPECT_FALSE(ws.HasSavedState());
  EXPECT_EQ(ws.GetSectionInt("Sub", "Number", 7), 7);
  // Cleaning a base that has no key fails, yet the name passed in still becomes the workspace's
  // base, as the next line shows.
  EXPECT_FALSE(ws.CleanState("Elsewhere"));
  EXPECT_STREQ(ws.GetRegistryBase(), "Elsewhere");
}

// ---- window placement ------------------------------------------------------------

TEST_F(WorkspaceTest, PlacementIsStoredInScreenCoordinatesAndRestored) {
  Workspace ws;
  // A top edge of 30 makes work-area and screen coordinates differ; with an edge at 0 a missing
  // conversion would go unnoticed.
  RECT work{0, 30, 1024, 768};
  ASSERT_TRUE(::SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0));
  kit::KitFrameHost frame(CSize(300, 200));
  ASSERT_NE(frame.get(), nullptr);
  WINDOWPLACEMENT wp{};
  // The length has to be filled in before the structure is passed to GetWindowPlacement or
  // SetWindowPlacement.
  wp.length = sizeof(wp);
  ASSERT_TRUE(frame->GetWindowPlacement(&wp));
  wp.rcNormalPosition = CRect(100, 50, 500, 350);
  wp.showCmd = SW_SHOWNORMAL;
  ASSERT_TRUE(frame->SetWindowPlacement(&wp));

  struct Case {
    // A minimized frame is stored as normal, so it does not come back as an icon. The normal
    // rectangle survives all three show states, which is why one expected rectangle serves every
    // case.
    int show;
    int stored;
  } cases[] = {{SW_SHOWNORMAL, SW_SHOWNORMAL}, {SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED}, {SW_SHOWMINIMIZED, SW_SHOWNORMAL}};
  for (const Case& c : cases) {
    frame->ShowWindow(c.show);
    frame->GetFrameImpl()->StoreWindowPlacement();
    CRect rect;
    int flags = 0, show = 0;
    ASSERT_TRUE(ws.LoadWindowPlacement(rect, flags, show));
    EXPECT_EQ(show, c.stored) << c.show;
    // Work-area coordinates turned into the screen's: 30 lower.
    EXPECT_EQ(rect, CRect(100, 80, 500, 380)) << c.show;
  }
  // Restored onto a frame: the same work-area rectangle again.
  wp.rcNormalPosition = CRect(0, 0, 10, 10);
  // Moves the frame away first, so that the rectangle found afterwards can only come from the
  // stored placement.
  ASSERT_TRUE(frame->SetWindowPlacement(&wp));
  ASSERT_TRUE(ws.ReloadWindowPlacement(frame.get()));
  ASSERT_TRUE(frame->GetWindowPlacement(&wp));
  // The way back subtracts the offset again: the stored top of 80 less 30 is 50.
  EXPECT_EQ(CRect(wp.rcNormalPosition), CRect(100, 50, 500, 350));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
}

// The stored placement applied to a frame's creation: the whole work area
// when maximized, the visible part's corner when partly off-screen, nothing
// when wholly off-screen; the start-up show command follows unless it asks
// for minimized or maximized itself.
TEST_F(WorkspaceTest, RestorePositionFollowsTheWorkArea) {
  Workspace ws;
  RECT work{0, 30, 1024, 768};
  ASSERT_TRUE(::SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0));
  CFrameWnd owner;
  // Neither the owner nor the impl has a window here: RestorePosition changes only the create
  // structure and the app's show command.
  CKitFrameImpl impl(&owner);
  struct Case {
    const char* what;
    CRect stored;
    int storedShow;
    int startShow;
    CRect expected;  // x, y, x + cx, y + cy of the create structure
    int expectedStartShow;
  } cases[] = {
      {"normal", CRect(100, 100, 500, 400), SW_SHOWNORMAL, SW_SHOWNORMAL, CRect(100, 100, 500, 400), SW_SHOWNORMAL},
      {"maximized", CRect(100, 100, 500, 400), SW_SHOWMAXIMIZED, SW_SHOWNORMAL, CRect(0, 30, 1024, 768),
       SW_SHOWMAXIMIZED},
      {"minimized stored as normal", CRect(10, 40, 50, 80), SW_SHOWMINIMIZED, SW_SHOWDEFAULT, CRect(10, 40, 50, 80),
       SW_SHOWNORMAL},
      {"partly off to the left", CRect(-100, 200, 300, 500), SW_SHOWNORMAL, SW_SHOWNORMAL, CRect(0, 200, 400, 500),
       SW_SHOWNORMAL},
      {"partly above the work area", CRect(50, 0, 250, 100), SW_SHOWNORMAL, SW_SHOWNORMAL, CRect(50, 30, 250, 130),
       SW_SHOWNORMAL},
      {"wholly off-screen", CRect(2000, 2000, 2100, 2100), SW_SHOWNORMAL, SW_SHOWNORMAL, CRect(1, 2, 4, 6),
       SW_SHOWNORMAL},
      {"started minimized", CRect(100, 100, 500, 400), SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED, CRect(0, 30, 1024, 768),
       SW_SHOWMINIMIZED},
      {"started minimized, no activation", CRect(100, 100, 500, 400), SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE,
       CRect(0, 30, 1024, 768), SW_SHOWMINNOACTIVE},
      {"started minimize", CRect(100, 100, 500, 400), SW_SHOWNORMAL, SW_MINIMIZE, CRect(100, 100, 500, 400),
       SW_MINIMIZE},
      {"started maximized", CRect(100, 100, 500, 400), SW_SHOWNORMAL, SW_SHOWMAXIMIZED, CRect(100, 100, 500, 400),
       SW_SHOWMAXIMIZED},
  };
  // A rectangle partly outside is moved, not cut. From -100 to 300 the width is 400, so x becomes
  // 0 and the right edge 400; from 0 to 100 above the work area the height stays 100 and gives 30
  // to 130.
  for (const Case& c : cases) {
    ASSERT_TRUE(ws.StoreWindowPlacement(c.stored, 0, c.storedShow));
    app_.m_nCmdShow = c.startShow;
    CREATESTRUCT cs{};
    cs.hInstance = AfxGetInstanceHandle() != nullptr ? AfxGetInstanceHandle() : reinterpret_cast<HINSTANCE>(1);
    // Distinct small numbers make an untouched structure easy to tell: 1, 2, 3, 4 gives the
    // rectangle (1, 2, 4, 6) expected for the wholly off-screen case.
    cs.x = 1;
    cs.y = 2;
    cs.cx = 3;
    cs.cy = 4;
    impl.RestorePosition(cs);
    EXPECT_EQ(CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy), c.expected) << c.what;
    // A stored maximized state replaces a normal start, but a start that asks for minimized keeps
    // its command even though the rectangle is still applied.
    EXPECT_EQ(app_.m_nCmdShow, c.expectedStartShow) << c.what;
  }
  // Nothing stored: the structure stays.
  ws.CleanState();
  CREATESTRUCT cs{};
  cs.hInstance = reinterpret_cast<HINSTANCE>(1);
  cs.cx = 9;
  impl.RestorePosition(cs);
  EXPECT_EQ(cs.cx, 9);
}

// ---- a whole frame -----------------------------------------------------------------

constexpr UINT kChartMenu = 0x7100;  // a context menu of the test's resources

// A rebar with two bands on a frame; the bands' windows have ids 5 and 7.
struct Bands {
  explicit Bands(CWnd* frame) {
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(bar.Create(frame));
    bar.SetWindowPos(nullptr, 0, 0, 300, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(children[i].Create("band", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &bar, i == 0 ? 5 : 7));
      EXPECT_TRUE(bar.AddBar(&children[i]));
    }
  }
  ~Bands() {
    // The band windows are children of the bar, so they are destroyed one by one before it.
    for (CStatic& child : children) child.DestroyWindow();
    bar.DestroyWindow();
  }
  // Gives the control ids in the order in which the control holds the bands: {5, 7} as added, {7,
  // 5} once the first has been moved.
  std::vector<int> Order() {
    std::vector<int> ids;
    const CKitReBarCtrlView control = bar.GetReBarCtrl();
    for (UINT i = 0; i < control.GetBandCount(); ++i) {
      REBARBANDINFO band{};
      band.cbSize = sizeof(band);
      band.fMask = RBBIM_CHILD;
      control.GetBandInfo(i, &band);
      ids.push_back(::GetDlgCtrlID(band.hwndChild));
    }
    return ids;
  }
  CKitReBar bar;
  CStatic children[2];
};

TEST_F(WorkspaceTest, AFramesStateComesBackIntoFreshObjects) {
  RECT work{0, 0, 1024, 768};
  ASSERT_TRUE(::SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0));
  {
    Workspace ws;
    // Both halves must name the same base and tool ids, or the second would look for its state
    // elsewhere.
    ws.SetRegistryBase("GUI Settings");
    ws.InitKeyboardManager();
    ws.InitMouseManager();
    ws.InitUserToolsManager(99, 100, 109);
    kit::KitFrameHost frame(CSize(320, 240));
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'K', 32900}};
    frame->m_hAccelTable = CreateAcceleratorTable(keys, 1);
    KitGetFramesManagers().pMouseManager->SetCommandForDblClick(3, 32900);
    CKitUserTool* tool = KitGetFramesManagers().pUserToolsManager->CreateNewTool();
    tool->m_strLabel = "Editor";
    ws.InitContextMenuManager();
    ASSERT_TRUE(KitGetFramesManagers().pContextMenuManager->AddMenu("Chart", kChartMenu));
    HMENU sub = GetSubMenu(KitGetFramesManagers().pContextMenuManager->GetMenuById(kChartMenu), 0);
    CKitPopupMenuBar customized;
    ASSERT_TRUE(customized.ImportFromMenu(sub, TRUE));
    // Makes the customized form differ from the menu itself, so that the count checked after
    // loading tells the two apart.
    customized.DeleteItem(1);
    ASSERT_TRUE(g_menuHash.SaveMenuBar(sub, &customized));
    Bands rebar(frame.get());
    rebar.bar.GetReBarCtrl().MoveBand(0, 1);
    ASSERT_EQ(rebar.Order(), (std::vector<int>{7, 5}));
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    frame->GetWindowPlacement(&wp);
    wp.rcNormalPosition = CRect(40, 60, 440, 360);
    frame->SetWindowPlacement(&wp);
    // Closing the frame saves everything.
    frame->GetFrameImpl()->OnCloseFrame();
    // The cache is global and goes by menu handle. Clearing the entry leaves the second half to
    // find only what LoadState puts there.
    g_menuHash.RemoveMenu(sub);
  }
  Workspace ws;
  ws.SetRegistryBase("GUI Settings");
  ws.InitKeyboardManager();
  ws.InitMouseManager();
  ws.InitUserToolsManager(99, 100, 109);
  ws.InitContextMenuManager();
  // The menu is added before the load, so that the stored form has a menu to belong to.
  ASSERT_TRUE(KitGetFramesManagers().pContextMenuManager->AddMenu("Chart", kChartMenu));
  HMENU sub = GetSubMenu(KitGetFramesManagers().pContextMenuManager->GetMenuById(kChartMenu), 0);
  kit::KitFrameHost frame(CSize(100, 100));
  Bands rebar(frame.get());
  // A different table from the saved one, as the frame's size differs too, so that a load that did
  // nothing would fail the checks below.
  ACCEL resource[] = {{FVIRTKEY, VK_F2, 1}};
  frame->m_hAccelTable = CreateAcceleratorTable(resource, 1);
  ASSERT_TRUE(ws.LoadState(frame.get()));
  EXPECT_EQ(rebar.Order(), (std::vector<int>{7, 5})) << "the rebar's bands in their stored order";
  CKitPopupMenuBar context;
  ASSERT_TRUE(g_menuHash.LoadMenuBar(sub, &context)) << "the context menu's customized form";
  EXPECT_EQ(context.GetCount(), 2);
  g_menuHash.RemoveMenu(sub);
  ACCEL back[2] = {};
  // There is room for two records but one comes back: the stored table replaces the F2 entry and
  // is not merged with it.
  ASSERT_EQ(CopyAcceleratorTable(frame->m_hAccelTable, back, 2), 1);
  EXPECT_EQ(back[0].key, 'K');
  EXPECT_EQ(KitGetFramesManagers().pMouseManager->GetViewDblClickCommand(3), 32900u);
  ASSERT_EQ(KitGetFramesManagers().pUserToolsManager->GetUserTools().GetCount(), 1);
  EXPECT_STREQ(static_cast<CKitUserTool*>(KitGetFramesManagers().pUserToolsManager->GetUserTools().GetHead())->m_strLabel, "Editor");
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  frame->GetWindowPlacement(&wp);
  EXPECT_EQ(CRect(wp.rcNormalPosition), CRect(40, 60, 440, 360));
}

// Before the frame's window exists only the icon size is read, and only
// with a workspace.
TEST_F(WorkspaceTest, TheFrameReadsLargeIconsBeforeItsWindowExists) {
  CFrameWnd frame;
  CKitFrameImpl impl(&frame);
  EXPECT_FALSE(impl.OnLoadFrame()) << "no workspace";
  Workspace ws;
  EXPECT_FALSE(impl.OnLoadFrame()) << "nothing stored";
  CKitToolBar::SetLargeIcons(TRUE);
  ASSERT_TRUE(ws.SaveState());
  // The setting is static and still TRUE after the save. Turning it off lets only the load turn it
  // on again.
  CKitToolBar::SetLargeIcons(FALSE);
  EXPECT_TRUE(impl.OnLoadFrame());
  EXPECT_TRUE(CKitToolBar::IsLargeIcons());
  // Put back, because the static setting would otherwise carry over into later tests.
  CKitToolBar::SetLargeIcons(FALSE);
}

// The platform frame's own bars are kept with the layout in the application
// profile's section "<section>\ControlBars"; loading reads them back and asks
// the frame whether it takes that state before the docking layout loads.
TEST_F(WorkspaceTest, ThePlatformBarsStateIsKeptUnderTheSectionsControlBars) {
  class Impl : public CKitFrameImpl {
   public:
    using CKitFrameImpl::CKitFrameImpl;
    // Notes that it was asked and what the state holds, then returns TRUE so that the load goes
    // on.
    BOOL IsDockStateValid(const CDockState& state) override {
      asked = TRUE;
      for (const CControlBarInfo& info : state.m_arrBarInfo)
        if (info.m_nBarID == AFX_IDW_STATUS_BAR) statusVisible = info.m_bVisible;
      return TRUE;
    }
    BOOL asked = FALSE;
    int statusVisible = -1;  // the status bar's entry in the state; -1 none
  };
  Workspace ws;
  ws.SetRegistryBase("GUI Settings");
  auto* frame = new CFrameWnd;  // it goes with its window
  ASSERT_TRUE(frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
  CStatusBar status;
  ASSERT_TRUE(status.Create(frame));
  // Hidden for the save and shown again before the load. The FALSE found in the state must then
  // come from the profile and not from the bar as it stands.
  frame->ShowControlBar(&status, FALSE, FALSE);
  Impl impl(frame);
  ASSERT_TRUE(ws.SaveState(nullptr, &impl));
  EXPECT_GE(app_.GetProfileInt("GUI Settings\\ControlBars-Summary", "Bars", 0), 1u);

  frame->ShowControlBar(&status, TRUE, FALSE);
  ASSERT_TRUE(ws.LoadState(nullptr, &impl));
  EXPECT_TRUE(impl.asked);
  EXPECT_EQ(impl.statusVisible, FALSE) << "the state as it was saved";
  frame->DestroyWindow();
}

// Saving the layout also writes the user's own button images to their file.
TEST_F(WorkspaceTest, SavingWritesTheUsersButtonImages) {
  nv::test::TempDir tmp;
  const std::string path = tmp / "user.bmp";
  const CSize size = CKitToolBar::GetImages()->GetImageSize();
  {
    HDC screen = ::GetDC(nullptr);
    // Two images wide, so that deleting one leaves a strip that still holds the other.
    HBITMAP strip = ::CreateCompatibleBitmap(screen, 2 * size.cx, size.cy);
    ::ReleaseDC(nullptr, screen);
    ASSERT_TRUE(NvGdiSaveBitmapFile(strip, path.c_str()));
    ::DeleteObject(strip);
  }
  CKitToolBarImages user;
  user.SetImageSize(size);
  ASSERT_TRUE(user.LoadFromFile(path.c_str()));
  ASSERT_TRUE(CKitToolBar::SetUserImages(&user));
  // Changes only the images in memory; the file keeps two until the workspace saves.
  ASSERT_TRUE(user.DeleteImage(0));
  Workspace ws;
  EXPECT_TRUE(ws.SaveState());
  // Cleared while the local image list still exists, so that the static pointer does not outlive
  // it.
  CKitToolBar::m_pUserImages = nullptr;
  // The save has written the images and cleared their modified mark; the file read back below
  // holds the single image left.
  EXPECT_FALSE(user.IsModified());
  CKitToolBarImages back;
  back.SetImageSize(size);
  ASSERT_TRUE(back.LoadFromFile(path.c_str()));
  EXPECT_EQ(back.GetCount(), 1);
}

// ---- double clicks -------------------------------------------------------------------

class CommandFrame : public kit::KitFrame {
 public:
  // Records the command and reports it as handled, so nothing further is done with it.
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
  std::vector<UINT> commands;
};

// The three views take the three ways: view 2 has a tool's id, view 1 an ordinary command, and
// views 3 and 4 have nothing that can run.
TEST_F(WorkspaceTest, ViewDoubleClicksBeepRunAToolOrSendTheCommand) {
  Workspace ws;
  ws.InitMouseManager();
  ws.InitUserToolsManager(99, 100, 109);
  auto* frame = new CommandFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Views", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 200)));
  CWnd view;
  ASSERT_TRUE(view.Create("STATIC", "", WS_CHILD, CRect(0, 0, 10, 10), frame, 1));
  CKitUserTool* tool = KitGetFramesManagers().pUserToolsManager->CreateNewTool();
  tool->SetCommand("/bin/true");
  KitGetFramesManagers().pMouseManager->SetCommandForDblClick(1, 32901);
  KitGetFramesManagers().pMouseManager->SetCommandForDblClick(2, tool->GetCommandId());
  KitGetFramesManagers().pMouseManager->SetCommandForDblClick(4, static_cast<UINT>(-1));

  nv::test::SoundRecorder sounds;
  nv::test::RecordShellLaunches(true);
  // Taking the launches empties the record, so that the count of 1 below covers this test alone.
  nv::test::TakeShellLaunches();
  EXPECT_FALSE(ws.OnViewDoubleClick(&view, 3)) << "nothing assigned";
  EXPECT_FALSE(ws.OnViewDoubleClick(&view, 4)) << "-1 is no command";
  // One sound for each of the two refused clicks. The count is still 2 at the end, so the clicks
  // that did something were silent.
  EXPECT_EQ(sounds.Sounds().size(), 2u);
  EXPECT_TRUE(frame->commands.empty());

  EXPECT_TRUE(ws.OnViewDoubleClick(&view, 2));
  EXPECT_EQ(nv::test::TakeShellLaunches().size(), 1u);
  EXPECT_TRUE(frame->commands.empty()) << "a tool's command is not sent";

  EXPECT_TRUE(ws.OnViewDoubleClick(&view, 1));
  EXPECT_EQ(frame->commands, std::vector<UINT>{32901});
  EXPECT_EQ(sounds.Sounds().size(), 2u);
  nv::test::RecordShellLaunches(false);
  frame->DestroyWindow();
}

// Toolbars are saved floating or not, but a floating one is not loaded: it
// stays where the user left it in this run.
TEST_F(WorkspaceTest, AFloatingToolbarIsSavedButNotLoaded) {
  Workspace ws;
  kit::KitFrameHost frame(CSize(300, 200));
  CKitToolBar toolbar;
  ASSERT_TRUE(toolbar.Create(frame.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE810));
  frame->DockControlBar(&toolbar);
  ASSERT_FALSE(toolbar.IsFloating());
  toolbar.m_nMRUWidth = 77;
  // Sets the flag alone and leaves the bar docked in fact, which is enough to choose between
  // loading and skipping.
  toolbar.m_bFloating = TRUE;
  ASSERT_TRUE(ws.SaveState(frame.get()));
  // Differs from the saved 77, so the value afterwards tells whether the load touched the toolbar.
  toolbar.m_nMRUWidth = 5;
  ASSERT_TRUE(ws.LoadState(frame.get()));
  EXPECT_EQ(toolbar.m_nMRUWidth, 5) << "floating: not loaded";
  toolbar.m_bFloating = FALSE;
  ASSERT_TRUE(ws.LoadState(frame.get()));
  EXPECT_EQ(toolbar.m_nMRUWidth, 77) << "docked: loaded";
  toolbar.DestroyWindow();
}

// A program started by a container (-Embedding) leaves its window's place to
// the container: the stored placement is not applied. The test runs itself
// again with that argument.
TEST_F(WorkspaceTest, AnEmbeddedStartKeepsItsPlacement) {
  Workspace ws;
  kit::KitFrameHost frame(CSize(200, 150));
  ASSERT_TRUE(ws.StoreWindowPlacement(CRect(300, 200, 700, 500), 0, SW_SHOWNORMAL));
  // The variable marks the copy started below. It has to return here, or it would start a copy of
  // its own, and so on without end.
  if (std::getenv("NV_WORKSPACE_EMBEDDED") != nullptr) {
    EXPECT_FALSE(ws.ReloadWindowPlacement(frame.get()));
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    frame->GetWindowPlacement(&wp);
    EXPECT_NE(CRect(wp.rcNormalPosition).left, 300);
    return;
  }
  // Without the argument the same stored placement is applied, which shows that the argument makes
  // the difference.
  EXPECT_TRUE(ws.ReloadWindowPlacement(frame.get()));
  char self[4096] = {0};
  // readlink adds no terminator, so one byte of the zeroed buffer is held back for it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  setenv("NV_WORKSPACE_EMBEDDED", "1", 1);
  const int code = nv::test::RunProgram({self, "--gtest_filter=WorkspaceTest.AnEmbeddedStartKeepsItsPlacement",
                                         "-Embedding"});
  // Removed at once, so that nothing run later in this process takes itself for the copy.
  unsetenv("NV_WORKSPACE_EMBEDDED");
  // A gtest program exits with 0 only when its tests pass, so a failed check in the copy fails
  // this test too.
  EXPECT_EQ(code, 0);
}

}  // namespace
