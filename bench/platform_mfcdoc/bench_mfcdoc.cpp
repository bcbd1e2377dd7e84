// A program's frame under load: a command routed from an SDI frame through
// its view, document and template to the application, and one idle update
// of a frame with a 30-button tool bar, 24 status panes and a 40-item menu.
#include <benchmark/benchmark.h>
#include <mfc.h>
#include <win/displaytest.h>

namespace {

// Lies outside the IDs the view handles, 0x8000 to 0x8027 (kFirstButton + 39), so the view passes
// it on and it can travel as far as CBenchApp.
constexpr UINT kAppCommand = 0x9000;
constexpr UINT kFirstButton = 0x8000;

class CBenchDoc : public CDocument {
  DECLARE_DYNCREATE(CBenchDoc)
};
IMPLEMENT_DYNCREATE(CBenchDoc, CDocument)

class CBenchView : public CView {
  DECLARE_DYNCREATE(CBenchView)
 public:
  void OnDraw(CDC*) override {}
  // Half the buttons have update handlers, so the pass does real work.
  afx_msg void OnUpdateButton(CCmdUI* ui) { ui->Enable(ui->m_nID % 3 != 0); }
  // Does nothing when called but must exist: MFC disables a command that has no handler, which
  // would grey the 25 menu items from kFirstButton + 15 on that no update handler covers.
  afx_msg void OnButton(UINT) {}
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CBenchView, CView)
BEGIN_MESSAGE_MAP(CBenchView, CView)
  ON_UPDATE_COMMAND_UI_RANGE(kFirstButton, kFirstButton + 14, OnUpdateButton)
  ON_COMMAND_RANGE(kFirstButton, kFirstButton + 39, OnButton)
END_MESSAGE_MAP()

class CBenchFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CBenchFrame)
 public:
  CToolBar m_toolbar;
  CStatusBar m_status;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    UINT buttons[30];
    for (UINT i = 0; i < 30; ++i) buttons[i] = kFirstButton + i;
    UINT panes[24];
    panes[0] = ID_SEPARATOR;
    for (UINT i = 1; i < 24; ++i) panes[i] = i % 2 ? ID_INDICATOR_CAPS : ID_INDICATOR_NUM;
    if (!m_toolbar.CreateEx(this) || !m_toolbar.SetButtons(buttons, 30)) return -1;
    if (!m_status.Create(this)) return -1;
    m_status.SetIndicators(panes, 24);
    // No handle is kept for cleanup: AppendMenu gives the popup to the bar and SetMenu gives the
    // bar to the window, so destroying the frame frees both.
    HMENU bar = ::CreateMenu();
    HMENU popup = ::CreatePopupMenu();
    for (UINT i = 0; i < 40; ++i) ::AppendMenu(popup, MF_STRING, kFirstButton + i, "Item");
    ::AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Items");
    ::SetMenu(m_hWnd, bar);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CBenchFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CBenchFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

class CBenchApp : public CWinApp {
 public:
  CBenchApp() : CWinApp("BenchDocFrame") { m_nThreadID = ::GetCurrentThreadId(); }
  long count = 0;
  afx_msg void OnAppCommand() { ++count; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBenchApp, CWinApp)
  ON_COMMAND(kAppCommand, OnAppCommand)
END_MESSAGE_MAP()

struct Program {
  CBenchApp app;
  CFrameWnd* frame = nullptr;
  // The display must be chosen before any window exists. With a single template registered,
  // OnFileNew asks nothing and builds document, frame and view, leaving the frame in m_pMainWnd.
  Program() {
    nv::test::UseHeadless(1024, 768);
    app.AddDocTemplate(new CSingleDocTemplate(0x7F00, RUNTIME_CLASS(CBenchDoc), RUNTIME_CLASS(CBenchFrame),
                                              RUNTIME_CLASS(CBenchView)));
    app.OnFileNew();
    frame = static_cast<CFrameWnd*>(app.m_pMainWnd);
  }
  ~Program() {
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    MSG msg;
    // Messages are removed without being dispatched, so what the teardown posted, such as a
    // WM_QUIT for the closed main window, can't reach the next Program on this thread.
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    app.NvDeleteDocManager();
  }
};

void CommandFromFrameToApplication(benchmark::State& state) {
  Program p;
  // Calling OnCmdMsg directly leaves WM_COMMAND handling out of the time. With a null pInfo the
  // handler is run, not just looked up, which is what raises app.count.
  for (auto _ : state) benchmark::DoNotOptimize(p.frame->OnCmdMsg(kAppCommand, CN_COMMAND, nullptr, nullptr));
  state.SetItemsProcessed(state.iterations());
  if (p.app.count == 0) state.SkipWithError("the command never reached the application");
}
BENCHMARK(CommandFromFrameToApplication);

void IdleUpdateOfABusyFrame(benchmark::State& state) {
  Program p;
  HMENU popup = ::GetSubMenu(::GetMenu(p.frame->m_hWnd), 0);
  for (auto _ : state) {
    p.app.OnIdle(0);
    // OnIdle(0) covers the tool bar and status panes; menu items are updated when their popup is
    // about to open, so this message stands in for opening it.
    p.frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IdleUpdateOfABusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
