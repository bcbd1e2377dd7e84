// Border negotiation as a container's frame serves it: the room inside the
// frame's own bars, widths that fit or not, the pane inset by what was set,
// and a resize that has the active object place its bars again.
#include <gtest/gtest.h>

#include <mfc.h>
#include <mfc/oleframehook.h>
#include <win/testsandbox.h>

#include <vector>

NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

// An in-place object as a server is one: on ResizeBorder it claims its bar's
// height again along the top of the room it is given.
class ActiveObject : public IOleInPlaceActiveObject {
 public:
  ULONG refs = 1;
  LONG barHeight = 30;
  std::vector<CRect> resizes;
  HRESULT setAgain = E_FAIL;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleWindow) ||
        IsEqualIID(riid, IID_IOleInPlaceActiveObject)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(GetWindow)(HWND* phwnd) override {
    *phwnd = nullptr;
    return E_FAIL;
  }
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return S_OK; }
  STDMETHOD(TranslateAccelerator)(LPMSG) override { return S_FALSE; }
  STDMETHOD(OnFrameWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(OnDocWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(ResizeBorder)(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL) override {
    resizes.emplace_back(*prcBorder);
    RECT widths{0, barHeight, 0, 0};
    setAgain = pUIWindow->SetBorderSpace(&widths);
    return S_OK;
  }
  STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }
};

class OleFrameHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame->Create(nullptr, "container", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    static const UINT kIndicators[] = {ID_SEPARATOR};
    ASSERT_TRUE(status.Create(frame) && status.SetIndicators(kIndicators, 1));
    ASSERT_TRUE(pane.Create(nullptr, "pane", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST));
    frame->RecalcLayout();
    hook = new COleFrameHook(frame);
  }
  void TearDown() override {
    if (hook) hook->Release();
    if (frame && frame->m_hWnd) frame->DestroyWindow();
  }
  // The pane's rectangle in the frame's client coordinates.
  CRect Pane() {
    CRect r;
    pane.GetWindowRect(&r);
    frame->ScreenToClient(&r);
    return r;
  }
  CRect Room() {
    CRect r;
    EXPECT_EQ(hook->GetBorder(&r), S_OK);
    return r;
  }

  CFrameWnd* frame = new CFrameWnd;  // a frame deletes itself when destroyed
  CStatusBar status;
  CWnd pane;
  COleFrameHook* hook = nullptr;
};

TEST_F(OleFrameHookTest, TheRoomIsInsideTheFramesBarsAndWidthsMustFitIt) {
  CRect client;
  frame->GetClientRect(&client);
  CRect room = Room();
  EXPECT_EQ(room.top, 0);
  EXPECT_EQ(room.Width(), client.Width());
  EXPECT_LT(room.bottom, client.bottom) << "the status bar keeps its place";
  EXPECT_EQ(Pane(), room);
  HWND window = nullptr;
  EXPECT_EQ(hook->GetWindow(&window), S_OK);
  EXPECT_EQ(window, frame->m_hWnd);

  struct Case {
    RECT widths;
    HRESULT request;
  } cases[] = {
      {{0, 30, 0, 0}, S_OK},
      {{10, 10, 10, 10}, S_OK},
      {{0, 0, 0, 0}, S_OK},
      {{0, room.Height(), 0, 0}, S_OK},  // all of it
      {{0, room.Height() + 1, 0, 0}, INPLACE_E_NOTOOLSPACE},
      {{room.Width(), 0, 1, 0}, INPLACE_E_NOTOOLSPACE},
      {{0, -5, 0, 0}, INPLACE_E_NOTOOLSPACE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hook->RequestBorderSpace(&c.widths), c.request) << c.widths.left << "," << c.widths.top;
    // Setting is refused alike, and leaves the pane as it was.
    EXPECT_EQ(hook->SetBorderSpace(&c.widths), c.request == S_OK ? S_OK : OLE_E_INVALIDRECT);
    if (c.request == S_OK) {
      EXPECT_EQ(Pane(), CRect(room.left + c.widths.left, room.top + c.widths.top, room.right - c.widths.right,
                              room.bottom - c.widths.bottom));
    }
  }
  RECT bar{0, 30, 0, 0};
  ASSERT_EQ(hook->SetBorderSpace(&bar), S_OK);
  RECT tooMuch{0, room.Height() + 1, 0, 0};
  EXPECT_EQ(hook->SetBorderSpace(&tooMuch), OLE_E_INVALIDRECT);
  EXPECT_EQ(Pane().top, room.top + 30) << "a refused set keeps the last one";
  // No widths: the object has no bars here, the pane gets the whole room.
  EXPECT_EQ(hook->SetBorderSpace(nullptr), S_OK);
  EXPECT_EQ(Pane(), room);
}

TEST_F(OleFrameHookTest, AResizeHasTheActiveObjectNegotiateAgain) {
  ActiveObject object;
  ASSERT_EQ(hook->SetActiveObject(&object, nullptr), S_OK);
  EXPECT_EQ(object.refs, 2u);
  RECT bar{0, 30, 0, 0};
  ASSERT_EQ(hook->SetBorderSpace(&bar), S_OK);

  frame->MoveWindow(0, 0, 500, 400);
  ASSERT_EQ(object.resizes.size(), 1u) << "one renegotiation per resize, its own set included";
  EXPECT_EQ(object.setAgain, S_OK);
  CRect room = Room();
  EXPECT_EQ(object.resizes[0], room);
  CRect client;
  frame->GetClientRect(&client);
  EXPECT_EQ(room.Width(), client.Width());
  EXPECT_EQ(Pane(), CRect(room.left, room.top + 30, room.right, room.bottom));

  // A bar that grows on the next resize moves the pane with it.
  object.barHeight = 50;
  frame->MoveWindow(0, 0, 450, 350);
  ASSERT_EQ(object.resizes.size(), 2u);
  EXPECT_EQ(Pane().top, Room().top + 50);

  // Deactivated: the frame takes its room back and lets the object go;
  // later resizes reach nobody.
  hook->SetActiveObject(nullptr, nullptr);
  EXPECT_EQ(object.refs, 1u);
  hook->SetBorderSpace(nullptr);
  frame->MoveWindow(0, 0, 400, 300);
  EXPECT_EQ(object.resizes.size(), 2u);
  EXPECT_EQ(Pane(), Room());
}

TEST_F(OleFrameHookTest, DetachOrADestroyedFrameLeavesNothingBehind) {
  ActiveObject object;
  hook->SetActiveObject(&object, nullptr);
  RECT bar{0, 30, 0, 0};
  ASSERT_EQ(hook->SetBorderSpace(&bar), S_OK);
  hook->Detach();
  EXPECT_EQ(object.refs, 1u);
  frame->RecalcLayout();
  CRect room;
  frame->NegotiateBorderSpace(CFrameWnd::borderGet, &room);
  EXPECT_EQ(Pane(), room) << "the frame has its whole room again";
  EXPECT_EQ(hook->SetBorderSpace(&bar), E_FAIL);

  // A hook whose frame is destroyed under it answers with errors.
  COleFrameHook* second = new COleFrameHook(frame);
  second->SetActiveObject(&object, nullptr);
  frame->DestroyWindow();
  frame = nullptr;
  HWND window = nullptr;
  EXPECT_EQ(second->GetWindow(&window), E_FAIL);
  CRect r;
  EXPECT_EQ(second->GetBorder(&r), E_FAIL);
  EXPECT_EQ(second->SetBorderSpace(&bar), E_FAIL);
  second->Release();
  EXPECT_EQ(object.refs, 1u);
}

}  // namespace
