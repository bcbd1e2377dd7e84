// The framework's in-place frames with the platform's in-process container
// and server: the top-level frame while one is active, an open popup closed
// when it goes inactive or away, the framework stand-in for the container's
// frame with the border space asked for again whenever its bars change, and
// F1 left to help.
#include <gtest/gtest.h>

#include <win/displaytest.h>
#include <win/testing.h>

#include <string>
#include <vector>

#include "kitframekit.h"
#include "kitframesmanagers.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kitdocksite.h"
#include "kitglobalutils.h"
#include "kitoleframes.h"
#include "kitpopupmenu.h"
#include "kitstatusbar.h"

namespace {

constexpr UINT kServer = 0x7300, kServerEmbedded = 0x7301, kServerInPlace = 0x7302;

class ServerDoc : public COleServerDoc {
  DECLARE_DYNCREATE(ServerDoc)
 public:
  void OnResizeBorder(LPCRECT lpRectBorder, LPOLEINPLACEUIWINDOW lpUIWindow, BOOL bFrame) override {
    if (bFrame) ++negotiations;
    COleServerDoc::OnResizeBorder(lpRectBorder, lpUIWindow, bFrame);
  }
  int negotiations = 0;
};
IMPLEMENT_DYNCREATE(ServerDoc, COleServerDoc)

// The server's view counts the server's command (Ctrl+K in its in-place
// accelerators).
class ServerView : public CView {
  DECLARE_DYNCREATE(ServerView)
 public:
  void OnDraw(CDC*) override {}
  int sketches = 0;

 protected:
  afx_msg void OnSketch() { ++sketches; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(ServerView, CView)
BEGIN_MESSAGE_MAP(ServerView, CView)
  ON_COMMAND(0x7310, OnSketch)
END_MESSAGE_MAP()

// Counts the control-bar hooks MFC calls.
int g_createControlBars = 0;
class IPFrame : public CKitOleIPFrameWnd {
  DECLARE_DYNCREATE(IPFrame)
 public:
  BOOL OnCreateControlBars(CFrameWnd* pWndFrame, CFrameWnd* pWndDoc) override {
    ++g_createControlBars;
    return CKitOleIPFrameWnd::OnCreateControlBars(pWndFrame, pWndDoc);
  }
};
IMPLEMENT_DYNCREATE(IPFrame, CKitOleIPFrameWnd)

class DocIPFrame : public CKitOleDocIPFrameWnd {
  DECLARE_DYNCREATE(DocIPFrame)
 public:
  BOOL OnCreateControlBars(CFrameWnd* pWndFrame, CFrameWnd* pWndDoc) override {
    ++g_createControlBars;
    return CKitOleDocIPFrameWnd::OnCreateControlBars(pWndFrame, pWndDoc);
  }
};
IMPLEMENT_DYNCREATE(DocIPFrame, CKitOleDocIPFrameWnd)

class ContainerDoc : public COleDocument {
  DECLARE_DYNCREATE(ContainerDoc)
};
IMPLEMENT_DYNCREATE(ContainerDoc, COleDocument)

class ContainerView : public CView {
  DECLARE_DYNCREATE(ContainerView)
 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(ContainerView, CView)

using kit::PopupLog;
using Popup = kit::LoggingPopup;

class OleFrameTest : public ::testing::TestWithParam<CRuntimeClass*> {
 protected:
  void SetUp() override {
    g_createControlBars = 0;
    KitGetFramesManagers().pTopLevelStandIn = nullptr;
    containerDoc_ = new ContainerDoc;
    containerDoc_->m_bAutoDelete = FALSE;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(ContainerView);
    ctx.m_pCurrentDoc = containerDoc_;
    main_ = new CFrameWnd;
    ASSERT_TRUE(main_->Create(nullptr, "container", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480), nullptr, nullptr, 0,
                              &ctx));
    view_ = dynamic_cast<CView*>(CWnd::FromHandlePermanent(::GetDlgItem(main_->m_hWnd, AFX_IDW_PANE_FIRST)));
    ASSERT_NE(view_, nullptr);
    main_->ShowWindow(SW_SHOW);
    main_->RecalcLayout();

    template_ = new CSingleDocTemplate(kServer, RUNTIME_CLASS(ServerDoc), RUNTIME_CLASS(CFrameWnd),
                                       RUNTIME_CLASS(ServerView));
    template_->SetServerInfo(kServerEmbedded, kServerInPlace, GetParam());
    serverDoc_ = static_cast<ServerDoc*>(template_->CreateNewDocument());
    ASSERT_NE(serverDoc_, nullptr);
    ASSERT_TRUE(serverDoc_->OnNewDocument());
    item_ = new COleClientItem(containerDoc_);
    IOleObject* object = nullptr;
    ASSERT_EQ(serverDoc_->ExternalQueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
    ASSERT_TRUE(item_->AttachObject(object));
    object->Release();
    ASSERT_TRUE(item_->DoVerb(OLEIVERB_SHOW, view_));
    ASSERT_NE(Frame(), nullptr);
  }
  void TearDown() override {
    CKitPopupMenu::m_pActiveMenu = nullptr;
    delete item_;
    if (serverDoc_ != nullptr) serverDoc_->OnCloseDocument();
    delete template_;
    if (main_ != nullptr && main_->m_hWnd != nullptr) main_->DestroyWindow();
    delete containerDoc_;
    KitGetFramesManagers().pTopLevelStandIn = nullptr;
  }
  COleIPFrameWnd* Frame() { return serverDoc_->m_pInPlaceFrame; }
  CKitOleCntrFrameWnd* StandIn() { return dynamic_cast<CKitOleCntrFrameWnd*>(Frame()->m_pMainFrame); }
  Popup* OpenPopup() {
    auto* popup = new Popup(log_);
    popup->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(100, 100, 200, 200), main_, 0);
    CKitPopupMenu::m_pActiveMenu = popup;
    return popup;
  }

  ContainerDoc* containerDoc_ = nullptr;
  CFrameWnd* main_ = nullptr;
  CView* view_ = nullptr;
  CSingleDocTemplate* template_ = nullptr;
  ServerDoc* serverDoc_ = nullptr;
  COleClientItem* item_ = nullptr;
  PopupLog log_;
};

TEST_P(OleFrameTest, TheContainersFrameBecomesAFrameworkStandInOnce) {
  EXPECT_TRUE(Frame()->IsKindOf(GetParam()));
  EXPECT_EQ(g_createControlBars, 1);
  CKitOleCntrFrameWnd* standIn = StandIn();
  ASSERT_NE(standIn, nullptr);
  EXPECT_EQ(standIn->m_hWnd, main_->m_hWnd);
  EXPECT_EQ(standIn->m_pInPlaceFrame, Frame());
  EXPECT_EQ(standIn->GetDockManager()->GetDockSite(), standIn);
  // Bars find both dock managers through the framework's utilities.
  EXPECT_EQ(globalUtils.GetDockManager(standIn), standIn->GetDockManager());
  EXPECT_EQ(globalUtils.GetDockManager(Frame()), dynamic_cast<CKitDockSite*>(Frame())->GetDockSiteManager());
  EXPECT_NE(globalUtils.GetDockManager(Frame()), nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(main_->m_hWnd), main_) << "the window stays the container's own";
  // A second call during the same activation changes nothing.
  EXPECT_TRUE(Frame()->OnCreateControlBars(standIn, nullptr));
  EXPECT_EQ(StandIn(), standIn);
}

TEST_P(OleFrameTest, ActivationMakesTheFrameTheTopLevelFrameAndDeactivationGivesItBack) {
  // A frame deletes itself with its window.
  auto* other = new CKitFrameWnd;
  ASSERT_TRUE(other->Create(nullptr, "other", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100)));
  struct Case {
    const char* name;
    CFrameWnd* before;
  } cases[] = {{"none before", nullptr}, {"another frame before", other}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitGetFramesManagers().pTopLevelStandIn = c.before;
    Frame()->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(KitGetTopLevelFrame(view_), Frame());
    EXPECT_EQ(KitGetTopLevelFrame(main_), Frame());
    // Activated again, it still remembers the frame before it.
    Frame()->SendMessage(WM_ACTIVATE, WA_CLICKACTIVE, 0);
    Frame()->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(KitGetTopLevelFrame(nullptr), c.before);
  }
  // Destroyed while it is the top-level frame, it gives the place back too.
  KitGetFramesManagers().pTopLevelStandIn = other;
  Frame()->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
  item_->Close();
  EXPECT_EQ(serverDoc_->m_pInPlaceFrame, nullptr);
  EXPECT_EQ(KitGetTopLevelFrame(nullptr), other);
  KitGetFramesManagers().pTopLevelStandIn = nullptr;
  other->DestroyWindow();
}

TEST_P(OleFrameTest, AnOpenPopupClosesWhenTheFrameGoesInactiveOrAway) {
  Frame()->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
  Popup* popup = OpenPopup();
  HWND popupHwnd = popup->GetSafeHwnd();
  Frame()->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(log_.closes, 1);
  if (::IsWindow(popupHwnd)) ::DestroyWindow(popupHwnd);
  CKitPopupMenu::m_pActiveMenu = nullptr;

  log_ = PopupLog();
  popup = OpenPopup();
  popupHwnd = popup->GetSafeHwnd();
  item_->Close();
  EXPECT_EQ(log_.closes, 1);
  if (::IsWindow(popupHwnd)) ::DestroyWindow(popupHwnd);
}

TEST_P(OleFrameTest, F1GoesToHelpWhileOtherKeysGoToAnOpenPopup) {
  OpenPopup();
  auto* frame = static_cast<CFrameWnd*>(Frame());
  MSG down{view_->m_hWnd, WM_KEYDOWN, VK_DOWN, 0, 0, {0, 0}};
  EXPECT_TRUE(frame->PreTranslateMessage(&down));
  MSG f1{view_->m_hWnd, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
  EXPECT_FALSE(frame->PreTranslateMessage(&f1));
  EXPECT_EQ(log_.keys, std::vector<UINT>{VK_DOWN});
  if (CKitPopupMenu::m_pActiveMenu != nullptr) CKitPopupMenu::m_pActiveMenu->DestroyWindow();
}

// The framework's in-place frame translates its own accelerators for keys
// typed into the server's view; other keys go on up to the container.
TEST_P(OleFrameTest, TheFramesOwnAcceleratorsRunTheServersCommands) {
  auto* serverView = dynamic_cast<ServerView*>(Frame()->GetActiveView());
  ASSERT_NE(serverView, nullptr);
  ASSERT_NE(Frame()->m_hAccelTable, nullptr);
  MSG ctrl{serverView->m_hWnd, WM_KEYDOWN, VK_CONTROL, 0, 0, {0, 0}};
  MSG k{serverView->m_hWnd, WM_KEYDOWN, 'K', 0, 0, {0, 0}};
  MSG j{serverView->m_hWnd, WM_KEYDOWN, 'J', 0, 0, {0, 0}};
  nv::test::KeyDown(VK_CONTROL);
  nv::test::RunUntilIdle();
  ASSERT_LT(::GetKeyState(VK_CONTROL), 0);
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(main_->m_hWnd, &ctrl));
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(main_->m_hWnd, &k));
  EXPECT_EQ(serverView->sketches, 1);
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(main_->m_hWnd, &j));
  EXPECT_EQ(serverView->sketches, 1);
  nv::test::KeyUp(VK_CONTROL);
  nv::test::RunUntilIdle();
}

TEST_P(OleFrameTest, BarsDockedOrRemovedAndContainerResizesAskForTheBorderSpaceAgain) {
  CKitOleCntrFrameWnd* standIn = StandIn();
  ASSERT_NE(standIn, nullptr);
  ASSERT_TRUE(standIn->EnableDocking(CBRS_ALIGN_ANY));
  CKitToolBar toolbar;
  ASSERT_TRUE(toolbar.Create(standIn, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0x7320));
  toolbar.AddButton(new CKitToolbarButton(0x7310, -1, "Sketch"));

  int before = serverDoc_->negotiations;
  standIn->DockControlBar(&toolbar, AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(serverDoc_->negotiations, before + 1);
  before = serverDoc_->negotiations;
  standIn->RemoveControlBarFromDockManager(&toolbar, FALSE);
  EXPECT_EQ(serverDoc_->negotiations, before + 1);

  before = serverDoc_->negotiations;
  main_->MoveWindow(0, 0, 700, 520);
  EXPECT_GT(serverDoc_->negotiations, before);
  before = serverDoc_->negotiations;
  main_->ShowWindow(SW_MINIMIZE);
  EXPECT_EQ(serverDoc_->negotiations, before);
  main_->ShowWindow(SW_RESTORE);
  // Dragging the container's edge asks again at each step that changes its
  // size, and not for one that keeps it.
  CRect now;
  main_->GetWindowRect(now);
  CRect wider(now.left, now.top, now.right + 30, now.bottom);
  before = serverDoc_->negotiations;
  main_->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&wider));
  EXPECT_EQ(serverDoc_->negotiations, before + 1);
  CRect same = now;
  before = serverDoc_->negotiations;
  main_->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&same));
  EXPECT_EQ(serverDoc_->negotiations, before);
  toolbar.DestroyWindow();
}

// The server's bars dock in the container's window and leave the container
// the strip along the bottom of its client area.
TEST_P(OleFrameTest, BarsDockedInTheContainersWindowLeaveItsBottomStrip) {
  CKitOleCntrFrameWnd* standIn = StandIn();
  ASSERT_NE(standIn, nullptr);
  ASSERT_TRUE(standIn->EnableDocking(CBRS_ALIGN_ANY));
  CKitToolBar toolbar;
  ASSERT_TRUE(toolbar.Create(standIn, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 0x7321));
  toolbar.AddButton(new CKitToolbarButton(0x7310, -1, "Sketch"));
  standIn->DockControlBar(&toolbar, AFX_IDW_DOCKBAR_BOTTOM);
  standIn->GetDockManager()->AdjustDockingLayout();
  CRect client, placed;
  main_->GetClientRect(client);
  toolbar.GetWindowRect(placed);
  main_->ScreenToClient(placed);
  EXPECT_EQ(placed.bottom, client.bottom - 20);
  EXPECT_EQ(standIn->GetDockManager()->m_rectClientArea.bottom, placed.top) << "the view's area ends at the bar";
  standIn->RemoveControlBarFromDockManager(&toolbar, FALSE);
  toolbar.DestroyWindow();
}

// A status bar made in the in-place frame or in the container's stand-in
// joins that frame's own dock manager; the stand-in counts a docking next
// to a toolbar as done even when its manager refuses it.
TEST_P(OleFrameTest, AStatusBarJoinsTheInPlaceFrameOrTheStandIn) {
  CKitOleCntrFrameWnd* standIn = StandIn();
  ASSERT_NE(standIn, nullptr);
  auto* site = dynamic_cast<CKitFrameDockSite*>(Frame());
  ASSERT_NE(site, nullptr);
  for (CKitFrameDockSite* owner : {site, static_cast<CKitFrameDockSite*>(standIn)}) {
    CKitStatusBar bar;
    ASSERT_TRUE(bar.Create(owner == site ? static_cast<CWnd*>(Frame()) : standIn));
    EXPECT_NE(owner->GetDockManager()->GetBars().Find(&bar), nullptr);
    CKitFrameDockSite* other = owner == site ? static_cast<CKitFrameDockSite*>(standIn) : site;
    EXPECT_EQ(other->GetDockManager()->GetBars().Find(&bar), nullptr);
    owner->RemoveControlBarFromDockManager(&bar, FALSE);
    bar.DestroyWindow();
  }
  CKitToolBar loose, other;
  ASSERT_TRUE(loose.Create(standIn, WS_CHILD | CBRS_TOP, 0x7321));
  ASSERT_TRUE(other.Create(standIn, WS_CHILD | CBRS_TOP, 0x7322));
  EXPECT_FALSE(standIn->GetDockManager()->DockControlBarNextTo(&loose, &other));
  EXPECT_TRUE(standIn->DockControlBarNextTo(&loose, &other));
  EXPECT_FALSE(site->DockControlBarNextTo(&loose, &other));
  loose.DestroyWindow();
  other.DestroyWindow();
}

// The server's bars live in the container's window but belong to the
// stand-in: it is their parent and parent frame (so they find its dock
// manager), and so for the windows inside them; the container's own windows
// keep their own frame. Once the activation ends a bar still left there
// answers the container's frame.
TEST_P(OleFrameTest, BarsMadeInTheContainersFrameHaveTheStandInAsTheirFrame) {
  CKitOleCntrFrameWnd* standIn = StandIn();
  ASSERT_NE(standIn, nullptr);
  ASSERT_TRUE(standIn->EnableDocking(CBRS_ALIGN_ANY));
  CKitToolBar toolbar;
  ASSERT_TRUE(toolbar.Create(standIn, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0x7320));
  standIn->DockControlBar(&toolbar, AFX_IDW_DOCKBAR_TOP);
  CWnd inside;
  ASSERT_TRUE(inside.Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), &toolbar, 1));
  CWnd loose;  // made in the stand-in, docked nowhere
  ASSERT_TRUE(loose.Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), standIn, 2));

  EXPECT_EQ(::GetParent(toolbar.GetSafeHwnd()), main_->GetSafeHwnd()) << "the container's window holds it";
  EXPECT_EQ(toolbar.GetParent(), standIn);
  EXPECT_EQ(toolbar.GetParentFrame(), standIn);
  EXPECT_EQ(KitGetParentFrame(&toolbar), standIn);
  EXPECT_EQ(globalUtils.GetDockManager(toolbar.GetParentFrame()), standIn->GetDockManager());
  EXPECT_EQ(inside.GetParentFrame(), standIn);
  EXPECT_EQ(inside.GetTopLevelFrame(), standIn);
  EXPECT_EQ(view_->GetParentFrame(), main_) << "the container's own view";
  EXPECT_EQ(CWnd::FromHandlePermanent(main_->GetSafeHwnd()), main_);

  standIn->RemoveControlBarFromDockManager(&toolbar, FALSE);
  toolbar.DestroyWindow();
  item_->Close();
  ASSERT_EQ(serverDoc_->m_pInPlaceFrame, nullptr);
  ASSERT_TRUE(::IsWindow(loose.GetSafeHwnd()));
  EXPECT_EQ(loose.GetParent(), main_);
  EXPECT_EQ(loose.GetParentFrame(), main_);
  loose.DestroyWindow();
}

// The server's bars in the container's window go when the activation ends:
// the stand-in's dock bars and the bars docked in them, each leaving the
// stand-in's dock manager as it goes; the container's own windows stay.
TEST_P(OleFrameTest, TheStandInsBarsGoWithTheActivation) {
  CKitOleCntrFrameWnd* standIn = StandIn();
  ASSERT_NE(standIn, nullptr);
  ASSERT_TRUE(standIn->EnableDocking(CBRS_ALIGN_ANY));
  auto* toolbar = new CKitToolBar;
  ASSERT_TRUE(toolbar->Create(standIn, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0x7320));
  toolbar->AddButton(new CKitToolbarButton(0x7310, -1, "Sketch"));
  toolbar->SetEnabledAlignment(CBRS_ALIGN_ANY);
  standIn->DockControlBar(toolbar, AFX_IDW_DOCKBAR_TOP);
  ASSERT_NE(toolbar->GetParentDockBar(), nullptr);
  std::vector<HWND> bars{toolbar->GetSafeHwnd()};
  const CObList& listed = standIn->GetDockManager()->GetBars();
  for (POSITION pos = listed.GetHeadPosition(); pos != nullptr;)
    bars.push_back(static_cast<CWnd*>(listed.GetNext(pos))->GetSafeHwnd());
  ASSERT_EQ(bars.size(), 5u) << "the toolbar and four dock bars";

  item_->Close();
  ASSERT_EQ(serverDoc_->m_pInPlaceFrame, nullptr);
  for (HWND bar : bars) EXPECT_FALSE(::IsWindow(bar));
  EXPECT_EQ(toolbar->GetParentDockBar(), nullptr);
  EXPECT_TRUE(::IsWindow(view_->GetSafeHwnd()));
  main_->RecalcLayout();
  delete toolbar;
}

// The View menu's bar items: checked while the in-place frame's bar of that
// id shows; the command hides and shows it; without such a bar the update
// goes on routing.
class CheckUI : public CCmdUI {
 public:
  void SetCheck(int nCheck) override { checked = nCheck; }
  void Enable(BOOL) override {}
  int checked = -1;
};

TEST_P(OleFrameTest, TheViewMenusBarItemsFollowTheFramesBars) {
  CFrameWnd* frame = Frame();
  auto* site = dynamic_cast<CKitDockSite*>(frame);
  ASSERT_NE(site, nullptr);
  for (UINT id : {static_cast<UINT>(ID_VIEW_STATUS_BAR), static_cast<UINT>(ID_VIEW_TOOLBAR),
                  static_cast<UINT>(ID_VIEW_REBAR)}) {
    SCOPED_TRACE(id);
    CheckUI ui;
    ui.m_nID = id;
    ui.m_nIndexMax = 1;
    ui.DoUpdate(frame, FALSE);
    EXPECT_EQ(ui.checked, -1) << "no bar with that id: routing goes on";
    CKitToolBar bar;
    ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, id));
    site->GetDockSiteManager()->AddControlBar(&bar);
    ui.DoUpdate(frame, FALSE);
    EXPECT_EQ(ui.checked, 1);
    frame->SendMessage(WM_COMMAND, id);
    EXPECT_FALSE(bar.GetStyle() & WS_VISIBLE);
    ui.DoUpdate(frame, FALSE);
    EXPECT_EQ(ui.checked, 0);
    frame->SendMessage(WM_COMMAND, id);
    EXPECT_TRUE(bar.GetStyle() & WS_VISIBLE);
    site->GetDockSiteManager()->RemoveControlBarFromDockManager(&bar, FALSE, FALSE, FALSE);
    bar.DestroyWindow();
  }
}

// Records the toolbars' help mode whenever it is sent kProbe.
constexpr UINT kProbe = WM_APP + 7;
class HelpProbe : public CWnd {
 public:
  std::vector<BOOL> helpModes;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kProbe) {
      helpModes.push_back(CKitToolBar::IsHelpMode());
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Help without a context while Shift+F1 help runs starts the help loop
// again, with the toolbars in help mode until it ends; otherwise it is the
// window's help and no loop runs.
TEST_P(OleFrameTest, HelpWithoutAContextStartsContextHelpOnlyWhileItRuns) {
  CFrameWnd* frame = Frame();
  BOOL* inContextHelp = nullptr;
  if (auto* f = dynamic_cast<CKitOleIPFrameWnd*>(frame)) inContextHelp = &f->m_bInContextHelp;
  if (auto* f = dynamic_cast<CKitOleDocIPFrameWnd*>(frame)) inContextHelp = &f->m_bInContextHelp;
  ASSERT_NE(inContextHelp, nullptr);
  HelpProbe probe;
  ASSERT_TRUE(probe.CreateEx(0, AfxRegisterWndClass(0), "probe", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  const auto pump = [] {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  };
  struct Case {
    const char* what;
    bool html;
    BOOL inHelp;
    std::vector<BOOL> probes;  // seen inside a help loop
  } cases[] = {
      {"WinHelp during context help", false, TRUE, {TRUE}},
      {"HtmlHelp during context help", true, TRUE, {TRUE}},
      {"WinHelp otherwise", false, FALSE, {}},
      {"HtmlHelp otherwise", true, FALSE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pump();
    probe.helpModes.clear();
    *inContextHelp = c.inHelp;
    probe.PostMessage(kProbe, 0, 0);
    frame->PostMessage(WM_KEYDOWN, VK_ESCAPE);  // ends a help loop
    if (c.html)
      frame->HtmlHelp(0);
    else
      frame->WinHelp(0);
    EXPECT_EQ(probe.helpModes, c.probes);
    EXPECT_FALSE(*inContextHelp);
    EXPECT_FALSE(CKitToolBar::IsHelpMode()) << "off again when the loop ends";
    EXPECT_FALSE(frame->m_bHelpMode);
  }
  pump();
  probe.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Frames, OleFrameTest,
                         ::testing::Values(RUNTIME_CLASS(IPFrame), RUNTIME_CLASS(DocIPFrame)),
                         [](const ::testing::TestParamInfo<CRuntimeClass*>& info) {
                           return std::string(info.index == 0 ? "InPlace" : "DocumentObject");
                         });

}  // namespace
