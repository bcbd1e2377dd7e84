// In-place activation with the container and the server object in one
// process: the in-place frame made from the server template's in-place
// resources, OnCreateControlBars with the stand-ins for the container's
// frame (and its document window in an MDI container), the server's bars
// docked there taking room the container grants, renegotiation when the
// container's frame is resized, and deactivation that gives the room back
// and destroys the in-place frame and the stand-ins.
#include <gtest/gtest.h>

#include <mfc.h>
#include <mfc/oledoc.h>
#include <mfc/oleframehook.h>
#include <win/displaytest.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "oledoc_test_ids.h"

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

// ------------------------------------------------------------------- the server
// Counts the negotiations for the container's frame and document window.
class CServerDoc : public COleServerDoc {
  DECLARE_DYNCREATE(CServerDoc)
 public:
  void OnResizeBorder(LPCRECT lpRectBorder, LPOLEINPLACEUIWINDOW lpUIWindow, BOOL bFrame) override {
    ++negotiations[bFrame ? 0 : 1];
    COleServerDoc::OnResizeBorder(lpRectBorder, lpUIWindow, bFrame);
  }
  int negotiations[2] = {0, 0};
};
IMPLEMENT_DYNCREATE(CServerDoc, COleServerDoc)

// The server's view counts the server's own command.
class CServerView : public CView {
  DECLARE_DYNCREATE(CServerView)
 public:
  void OnDraw(CDC*) override {}
  int serverCommands = 0;

 protected:
  afx_msg void OnServerCommand() { ++serverCommands; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CServerView, CView)
BEGIN_MESSAGE_MAP(CServerView, CView)
  ON_COMMAND(ID_SERVER_COMMAND, OnServerCommand)
END_MESSAGE_MAP()

// A tool bar of fixed thickness along one edge; it remembers the frame its
// command state came from.
class CTestBar : public CControlBar {
 public:
  BOOL Create(CWnd* pParent, DWORD dwAlign, UINT nID) { return CreateBar(WS_VISIBLE | dwAlign, pParent, nID); }
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override {
    return bHorz ? CSize(bStretch ? 32767 : 100, thickness) : CSize(thickness, bStretch ? 32767 : 100);
  }
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) override { updatedFrom = pTarget; }
  static constexpr int kThickness = 24;
  int thickness = kThickness;
  CFrameWnd* updatedFrom = nullptr;
};

// The server's own stand-in class, put in place of the framework's one as a
// library frame does; it counts its layouts and its deletion.
int g_standInsDeleted = 0;
class CTestCntrFrame : public COleCntrFrameWnd {
 public:
  using COleCntrFrameWnd::COleCntrFrameWnd;
  ~CTestCntrFrame() override { ++g_standInsDeleted; }
  void RecalcLayout(BOOL bNotify = TRUE) override {
    ++layouts;
    COleCntrFrameWnd::RecalcLayout(bNotify);
  }
  int layouts = 0;
};

// What OnCreateControlBars was given (the frame's stand-in is replaced
// there, so only what it was is kept).
struct Seen {
  int calls = 0;
  bool frameIsStandIn = false;  // a stand-in of this in-place frame
  bool docIsStandIn = false;
  HWND frameWindow = nullptr;
  HWND docWindow = nullptr;
};
Seen g_seen;
bool g_refuseBars = false;

// The server's bars: one along the top of the container's frame, and one
// along the left of its document window when it has one.
template <class Base>
class CTestIPFrame : public Base {
 public:
  BOOL OnCreateControlBars(CFrameWnd* pWndFrame, CFrameWnd* pWndDoc) override {
    ++g_seen.calls;
    auto standInOf = [this](CFrameWnd* f) {
      auto* s = dynamic_cast<COleCntrFrameWnd*>(f);
      return s && s->m_pInPlaceFrame == this;
    };
    g_seen.frameIsStandIn = standInOf(pWndFrame) && pWndFrame == this->m_pMainFrame;
    g_seen.docIsStandIn = standInOf(pWndDoc) && pWndDoc == this->m_pDocFrame;
    g_seen.frameWindow = pWndFrame ? pWndFrame->m_hWnd : nullptr;
    g_seen.docWindow = pWndDoc ? pWndDoc->m_hWnd : nullptr;
    if (g_refuseBars) return FALSE;
    // The framework's stand-in makes way for the server's own class.
    HWND h = this->m_pMainFrame->Detach();
    delete this->m_pMainFrame;
    this->m_pMainFrame = new CTestCntrFrame(this);
    this->m_pMainFrame->Attach(h);
    if (!topBar.Create(this->m_pMainFrame, CBRS_TOP, AFX_IDW_TOOLBAR)) return FALSE;
    if (this->m_pDocFrame && !sideBar.Create(this->m_pDocFrame, CBRS_LEFT, AFX_IDW_TOOLBAR + 1)) return FALSE;
    return TRUE;
  }
  CTestBar topBar;
  CTestBar sideBar;
};

class CServerIPFrame : public CTestIPFrame<COleIPFrameWnd> {
  DECLARE_DYNCREATE(CServerIPFrame)
};
IMPLEMENT_DYNCREATE(CServerIPFrame, COleIPFrameWnd)

class CServerDocIPFrame : public CTestIPFrame<COleDocIPFrameWnd> {
  DECLARE_DYNCREATE(CServerDocIPFrame)
};
IMPLEMENT_DYNCREATE(CServerDocIPFrame, COleDocIPFrameWnd)

// ---------------------------------------------------------------- the container
class CContainerDoc : public COleDocument {
  DECLARE_DYNCREATE(CContainerDoc)
};
IMPLEMENT_DYNCREATE(CContainerDoc, COleDocument)

// As containers do, the view keeps the object over all of it.
class CContainerView : public CView {
  DECLARE_DYNCREATE(CContainerView)
 public:
  void OnDraw(CDC*) override {}

 protected:
  afx_msg void OnSize(UINT, int, int) {
    Default();
    auto* doc = dynamic_cast<COleDocument*>(GetDocument());
    if (COleClientItem* active = doc ? doc->GetInPlaceActiveItem(this) : nullptr) active->SetItemRects();
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CContainerView, CView)
BEGIN_MESSAGE_MAP(CContainerView, CView)
  ON_WM_SIZE()
END_MESSAGE_MAP()

class CContainerItem : public COleClientItem {
 public:
  using COleClientItem::COleClientItem;
  void OnActivateUI() override { log.push_back("activate ui"); }
  void OnDeactivateUI(BOOL) override { log.push_back("deactivate ui"); }
  void OnDeactivate() override { log.push_back("deactivate"); }
  std::vector<std::string> log;
};

// A rectangle of a window in the client coordinates of another.
CRect RectIn(HWND window, HWND client) {
  CRect r;
  ::GetWindowRect(window, &r);
  ::MapWindowPoints(nullptr, client, reinterpret_cast<LPPOINT>(&r), 2);
  return r;
}

struct Case {
  const char* name;
  CRuntimeClass* ipFrameClass;
  bool mdi;  // the view sits in an MDI child: a document window too
};

class OleInPlaceTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    g_seen = Seen{};
    g_refuseBars = false;
    g_standInsDeleted = 0;
    containerDoc = new CContainerDoc;
    containerDoc->m_bAutoDelete = FALSE;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CContainerView);
    ctx.m_pCurrentDoc = containerDoc;
    if (GetParam().mdi) {
      auto* mdi = new CMDIFrameWnd;
      ASSERT_TRUE(mdi->Create(nullptr, "container", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480)));
      main = mdi;
      auto* child = new CMDIChildWnd;
      ASSERT_TRUE(child->Create(nullptr, "document", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                CRect(10, 10, 410, 310), mdi, &ctx));
      docFrame = child;
    } else {
      main = new CFrameWnd;
      ASSERT_TRUE(main->Create(nullptr, "container", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480), nullptr, nullptr,
                               0, &ctx));
      static const UINT kIndicators[] = {ID_SEPARATOR};
      ASSERT_TRUE(status.Create(main) && status.SetIndicators(kIndicators, 1));
      docFrame = main;
    }
    view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(::GetDlgItem(docFrame->m_hWnd, AFX_IDW_PANE_FIRST)));
    ASSERT_TRUE(view);
    main->ShowWindow(SW_SHOW);
    main->RecalcLayout();
    docFrame->RecalcLayout();
    mainRoom = Room(main);
    docRoom = Room(docFrame);

    serverTemplate = new CSingleDocTemplate(IDR_SERVER, RUNTIME_CLASS(CServerDoc), RUNTIME_CLASS(CFrameWnd),
                                            RUNTIME_CLASS(CServerView));
    serverTemplate->SetServerInfo(IDR_SERVER_EMBEDDED, IDR_SERVER_INPLACE, GetParam().ipFrameClass);
    serverDoc = static_cast<CServerDoc*>(serverTemplate->CreateNewDocument());
    ASSERT_TRUE(serverDoc);
    ASSERT_TRUE(serverDoc->OnNewDocument());
    item = new CContainerItem(containerDoc);
    IOleObject* object = nullptr;
    ASSERT_EQ(serverDoc->ExternalQueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
    ASSERT_TRUE(item->AttachObject(object));
    object->Release();
  }
  void TearDown() override {
    delete item;  // lets the object go
    if (serverDoc) serverDoc->OnCloseDocument();
    delete serverTemplate;
    if (main && main->m_hWnd) main->DestroyWindow();
    delete containerDoc;
  }
  // The room a frame has inside its own bars, in its client coordinates.
  static CRect Room(CFrameWnd* frame) {
    CRect r;
    frame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &r);
    return r;
  }
  // Where a frame's pane (the view, or the MDI client) lies.
  static CRect Pane(CFrameWnd* frame) { return RectIn(::GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST), frame->m_hWnd); }
  COleIPFrameWnd* InPlaceFrame() { return serverDoc->m_pInPlaceFrame; }
  CTestBar& TopBar() {
    COleIPFrameWnd* f = InPlaceFrame();
    return GetParam().ipFrameClass == RUNTIME_CLASS(CServerIPFrame) ? static_cast<CServerIPFrame*>(f)->topBar
                                                                    : static_cast<CServerDocIPFrame*>(f)->topBar;
  }
  CTestBar& SideBar() {
    COleIPFrameWnd* f = InPlaceFrame();
    return GetParam().ipFrameClass == RUNTIME_CLASS(CServerIPFrame) ? static_cast<CServerIPFrame*>(f)->sideBar
                                                                    : static_cast<CServerDocIPFrame*>(f)->sideBar;
  }

  CContainerDoc* containerDoc = nullptr;
  CFrameWnd* main = nullptr;
  CFrameWnd* docFrame = nullptr;  // the frame the view sits in (main in SDI)
  CStatusBar status;
  CView* view = nullptr;
  CRect mainRoom, docRoom;
  CSingleDocTemplate* serverTemplate = nullptr;
  CServerDoc* serverDoc = nullptr;
  CContainerItem* item = nullptr;
};

TEST_P(OleInPlaceTest, ActivationGivesTheServerItsFrameAndTheContainersFramesForItsBars) {
  ASSERT_TRUE(item->DoVerb(OLEIVERB_SHOW, view));
  const bool mdi = GetParam().mdi;

  // The stand-ins, for the container's windows.
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_TRUE(g_seen.frameIsStandIn);
  EXPECT_EQ(g_seen.frameWindow, main->m_hWnd);
  EXPECT_EQ(g_seen.docIsStandIn, mdi);
  EXPECT_EQ(g_seen.docWindow, mdi ? docFrame->m_hWnd : nullptr);
  // The in-place frame: the template's class, a child of the container's
  // view over all of it, the server's view inside, its in-place accelerators.
  COleIPFrameWnd* frame = InPlaceFrame();
  ASSERT_TRUE(frame && frame->m_hWnd);
  EXPECT_TRUE(frame->IsKindOf(GetParam().ipFrameClass));
  EXPECT_EQ(::GetParent(frame->m_hWnd), view->m_hWnd);
  CRect viewClient;
  view->GetClientRect(&viewClient);
  EXPECT_EQ(RectIn(frame->m_hWnd, view->m_hWnd), viewClient);
  EXPECT_TRUE(frame->IsWindowVisible());
  ASSERT_TRUE(frame->GetActiveView());
  EXPECT_TRUE(frame->GetActiveView()->IsKindOf(RUNTIME_CLASS(CServerView)));
  EXPECT_EQ(frame->GetActiveView()->GetDocument(), serverDoc);
  EXPECT_TRUE(frame->m_hAccelTable);
  auto* standIn = dynamic_cast<CTestCntrFrame*>(frame->m_pMainFrame);
  ASSERT_TRUE(standIn) << "the server's own stand-in stays";
  EXPECT_EQ(standIn->m_pInPlaceFrame, frame);
  EXPECT_EQ(standIn->m_hWnd, main->m_hWnd);
  EXPECT_EQ(CWnd::FromHandlePermanent(main->m_hWnd), main) << "the window is still the container's own";

  // The container knows its item active in place, and the item the window.
  EXPECT_EQ(item->GetItemState(), COleClientItem::activeUIState);
  EXPECT_EQ(containerDoc->GetInPlaceActiveItem(view), item);
  ASSERT_TRUE(item->GetInPlaceWindow());
  EXPECT_EQ(item->GetInPlaceWindow()->m_hWnd, frame->m_hWnd);
  EXPECT_EQ(item->log, std::vector<std::string>{"activate ui"});

  // The bars lie along the edges of the container's room, and the
  // container's panes give way to them.
  const int t = CTestBar::kThickness;
  EXPECT_EQ(::GetParent(TopBar().m_hWnd), main->m_hWnd);
  // On the server's side they belong to the stand-in, as its window would
  // be the stand-in's own in a process of its own; the container's windows
  // keep their frame.
  EXPECT_EQ(TopBar().GetParent(), standIn);
  EXPECT_EQ(TopBar().GetParentFrame(), standIn);
  EXPECT_EQ(view->GetParentFrame(), docFrame);
  EXPECT_EQ(RectIn(TopBar().m_hWnd, main->m_hWnd),
            CRect(mainRoom.left, mainRoom.top, mainRoom.right, mainRoom.top + t));
  EXPECT_EQ(Pane(main), CRect(mainRoom.left, mainRoom.top + t, mainRoom.right, mainRoom.bottom));
  EXPECT_EQ(standIn->m_rectBorder, CRect(0, t, 0, 0));
  if (mdi) {
    EXPECT_EQ(RectIn(SideBar().m_hWnd, docFrame->m_hWnd),
              CRect(docRoom.left, docRoom.top, docRoom.left + t, docRoom.bottom));
    EXPECT_EQ(Pane(docFrame), CRect(docRoom.left + t, docRoom.top, docRoom.right, docRoom.bottom));
  }

  // Their command state comes from the in-place frame.
  frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_EQ(TopBar().updatedFrom, frame);
}

// Keys typed into the server's view pass the in-place frame on their way to
// the container's frames: the server's in-place accelerators are its own,
// and a key they do not name goes on up untouched.
TEST_P(OleInPlaceTest, TheInPlaceFrameTranslatesItsOwnAccelerators) {
  ASSERT_TRUE(item->DoVerb(OLEIVERB_SHOW, view));
  auto* serverView = dynamic_cast<CServerView*>(InPlaceFrame()->GetActiveView());
  ASSERT_TRUE(serverView);
  serverView->SetFocus();
  ASSERT_EQ(::GetFocus(), serverView->m_hWnd);
  // The program's pump: each message through the windows' pre-translation.
  std::vector<UINT> reachedView;
  auto press = [&](UINT vk) {
    nv::test::KeyDown(VK_CONTROL);
    nv::test::Key(vk);
    nv::test::KeyUp(VK_CONTROL);
    MSG msg;
    for (int i = 0; i < 1000 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (CWnd::WalkPreTranslateTree(main->m_hWnd, &msg)) continue;
      if (msg.message == WM_KEYDOWN && msg.hwnd == serverView->m_hWnd) reachedView.push_back(static_cast<UINT>(msg.wParam));
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  };
  press('K');
  EXPECT_EQ(serverView->serverCommands, 1);
  EXPECT_EQ(reachedView, std::vector<UINT>{VK_CONTROL}) << "Ctrl+K was the frame's";
  reachedView.clear();
  press('J');
  EXPECT_EQ(serverView->serverCommands, 1);
  EXPECT_EQ(reachedView, (std::vector<UINT>{VK_CONTROL, 'J'})) << "a key of no table reaches the view";
}

TEST_P(OleInPlaceTest, AResizeOfTheContainersFramesRenegotiatesTheRoomAndMinimizingDoesNot) {
  ASSERT_TRUE(item->DoVerb(OLEIVERB_SHOW, view));
  const int t = CTestBar::kThickness;
  const int before = serverDoc->negotiations[0];
  main->MoveWindow(0, 0, 800, 560);
  EXPECT_EQ(serverDoc->negotiations[0], before + 1);
  CRect room = Room(main);
  EXPECT_GT(room.Width(), mainRoom.Width());
  EXPECT_EQ(RectIn(TopBar().m_hWnd, main->m_hWnd), CRect(room.left, room.top, room.right, room.top + t));
  EXPECT_EQ(Pane(main), CRect(room.left, room.top + t, room.right, room.bottom));
  if (GetParam().mdi) {
    const int docBefore = serverDoc->negotiations[1];
    docFrame->MoveWindow(0, 0, 500, 350);
    EXPECT_EQ(serverDoc->negotiations[1], docBefore + 1);
    CRect doc = Room(docFrame);
    EXPECT_EQ(RectIn(SideBar().m_hWnd, docFrame->m_hWnd), CRect(doc.left, doc.top, doc.left + t, doc.bottom));
    EXPECT_EQ(Pane(docFrame), CRect(doc.left + t, doc.top, doc.right, doc.bottom));
  }
  const int afterResize = serverDoc->negotiations[0];
  main->ShowWindow(SW_MINIMIZE);
  EXPECT_EQ(serverDoc->negotiations[0], afterResize);
  main->ShowWindow(SW_RESTORE);
  EXPECT_EQ(serverDoc->negotiations[0], afterResize + 1);
}

// A stand-in that lays itself out has the document negotiate again: a bar
// hidden gives its room back, and a bar the container has no room for is
// hidden and takes none.
TEST_P(OleInPlaceTest, AStandInsLayoutNegotiatesAgainAndARefusedBarIsHidden) {
  ASSERT_TRUE(item->DoVerb(OLEIVERB_SHOW, view));
  COleCntrFrameWnd* standIn = InPlaceFrame()->m_pMainFrame;
  const int t = CTestBar::kThickness;
  EXPECT_EQ(Pane(main), CRect(mainRoom.left, mainRoom.top + t, mainRoom.right, mainRoom.bottom));
  TopBar().ShowWindow(SW_HIDE);
  standIn->RecalcLayout();
  EXPECT_EQ(Pane(main), mainRoom);
  EXPECT_TRUE(standIn->m_rectBorder.IsRectNull());
  TopBar().ShowWindow(SW_SHOWNA);
  standIn->RecalcLayout();
  EXPECT_EQ(Pane(main), CRect(mainRoom.left, mainRoom.top + t, mainRoom.right, mainRoom.bottom));

  TopBar().thickness = mainRoom.Height() + 1;
  standIn->RecalcLayout();
  EXPECT_FALSE(TopBar().IsWindowVisible());
  EXPECT_EQ(Pane(main), mainRoom);
  EXPECT_TRUE(standIn->m_rectBorder.IsRectNull());
}

TEST_P(OleInPlaceTest, DeactivationGivesTheRoomBackAndDestroysTheInPlaceFrameAndTheStandIns) {
  ASSERT_TRUE(item->DoVerb(OLEIVERB_SHOW, view));
  const int t = CTestBar::kThickness;

  // Hiding the tools only: the object stays in place, the room goes back,
  // and showing it again brings the bars back.
  ASSERT_TRUE(item->DoVerb(OLEIVERB_HIDE, view));
  EXPECT_EQ(item->GetItemState(), COleClientItem::activeState);
  EXPECT_FALSE(TopBar().IsWindowVisible());
  EXPECT_EQ(Pane(main), mainRoom);
  ASSERT_TRUE(item->DoVerb(OLEIVERB_SHOW, view));
  EXPECT_EQ(g_seen.calls, 1) << "still the same activation";
  EXPECT_TRUE(TopBar().IsWindowVisible());
  EXPECT_EQ(Pane(main), CRect(mainRoom.left, mainRoom.top + t, mainRoom.right, mainRoom.bottom));

  const HWND frame = InPlaceFrame()->m_hWnd;
  const HWND bar = TopBar().m_hWnd;
  const HWND side = GetParam().mdi ? SideBar().m_hWnd : nullptr;
  item->log.clear();
  item->Deactivate();
  EXPECT_FALSE(::IsWindow(frame));
  EXPECT_FALSE(::IsWindow(bar));
  if (side) {
    EXPECT_FALSE(::IsWindow(side));
  }
  EXPECT_EQ(g_standInsDeleted, 1);
  EXPECT_FALSE(serverDoc->IsInPlaceActive());
  EXPECT_EQ(item->GetItemState(), COleClientItem::loadedState);
  EXPECT_EQ(containerDoc->GetInPlaceActiveItem(view), nullptr);
  EXPECT_EQ(item->GetInPlaceWindow(), nullptr);
  EXPECT_EQ(item->log, (std::vector<std::string>{"deactivate ui", "deactivate"}));
  EXPECT_EQ(Pane(main), mainRoom);
  if (GetParam().mdi) {
    EXPECT_EQ(Pane(docFrame), docRoom);
  }
  // The server's document outlives its in-place view, and activates again.
  POSITION pos = serverTemplate->GetFirstDocPosition();
  EXPECT_EQ(serverTemplate->GetNextDoc(pos), serverDoc);
  EXPECT_TRUE(serverDoc->IsEmbedded());
  ASSERT_TRUE(item->DoVerb(OLEIVERB_SHOW, view));
  EXPECT_EQ(g_seen.calls, 2);
  EXPECT_EQ(Pane(main), CRect(mainRoom.left, mainRoom.top + t, mainRoom.right, mainRoom.bottom));
  // Letting the object go ends the activation too.
  item->Release();
  EXPECT_FALSE(serverDoc->IsInPlaceActive());
  EXPECT_FALSE(serverDoc->IsEmbedded());
  EXPECT_EQ(g_standInsDeleted, 2);
  EXPECT_EQ(Pane(main), mainRoom);
}

TEST_P(OleInPlaceTest, AnActivationThatCannotBeMadeLeavesNothingBehind) {
  // The server refuses its bars: the frame it made goes again.
  g_refuseBars = true;
  EXPECT_FALSE(item->DoVerb(OLEIVERB_SHOW, view));
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_FALSE(serverDoc->IsInPlaceActive());
  EXPECT_EQ(item->GetItemState(), COleClientItem::loadedState);
  EXPECT_EQ(::GetWindow(view->m_hWnd, GW_CHILD), nullptr);
  EXPECT_EQ(Pane(main), mainRoom);

  // A template without an in-place frame class has nothing to activate.
  g_refuseBars = false;
  serverTemplate->m_pOleFrameClass = nullptr;
  EXPECT_FALSE(item->DoVerb(OLEIVERB_SHOW, view));
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(item->GetItemState(), COleClientItem::loadedState);
  // A verb the object does not offer.
  EXPECT_FALSE(item->DoVerb(OLEIVERB_OPEN, view));
  EXPECT_FALSE(item->DoVerb(7, view));
}

INSTANTIATE_TEST_SUITE_P(Frames, OleInPlaceTest,
                         ::testing::Values(Case{"InPlaceFrameSdi", RUNTIME_CLASS(CServerIPFrame), false},
                                           Case{"DocInPlaceFrameSdi", RUNTIME_CLASS(CServerDocIPFrame), false},
                                           Case{"InPlaceFrameMdi", RUNTIME_CLASS(CServerIPFrame), true},
                                           Case{"DocInPlaceFrameMdi", RUNTIME_CLASS(CServerDocIPFrame), true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
