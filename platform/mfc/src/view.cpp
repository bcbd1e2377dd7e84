// Views and control views (their printing is in print.cpp).
#include <mfc/app.h>
#include <mfc/ctrls.h>
#include <mfc/view.h>
#include <win/controls.h>

// ======================================================================= CView
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_MOUSEACTIVATE()
  ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMsg)
  ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CView::~CView() {
  // Undoes the AddView made in OnCreate. The delete in PostNcDestroy and a direct delete of the
  // view both pass through here; a view that never got a document has nothing to leave.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

// CWnd::CreateEx calls this before the window exists and creates it from whatever cs holds
// afterwards. The fallback class redraws on any change of width or height, so OnDraw paints the
// whole view again after a resize.
BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) {
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  }
  cs.style |= WS_CLIPSIBLINGS;
  // A view's border is a sunken client edge, which layout leaves outside
  // the pane's rectangle.
  if (cs.style & WS_BORDER) {
    cs.style &= ~WS_BORDER;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
  }
  return TRUE;
}

// The flag is set once default creation has succeeded. CreateEx also calls PostNcDestroy when
// PreCreateWindow refuses; with the flag still unset, that call leaves the view to its creator.
int CView::OnCreate(LPCREATESTRUCT lpcs) {
  if (Default() == -1) return -1;
  m_bWindowMade = TRUE;
  auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

// WM_DESTROY comes before WM_NCDESTROY, so the frame drops its pointer before PostNcDestroy
// deletes the view.
void CView::OnDestroy() {
  if (CFrameWnd* frame = GetParentFrame()) {
    if (frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
  }
  Default();
}

void CView::PostNcDestroy() {
  // Views belong to their windows; leaving the document may close it.
  if (m_bWindowMade) delete this;
}

// The default answer is asked first: when it eats the click, the active view stays as it is.
int CView::OnMouseActivate(CWnd*, UINT, UINT) {
  int r = static_cast<int>(Default());
  if (r == MA_NOACTIVATEANDEAT || r == MA_ACTIVATEANDEAT) return r;
  if (CFrameWnd* frame = GetParentFrame()) {
    if (frame->GetActiveView() != this) frame->SetActiveView(this);
  }
  return r;
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

// The view's own message map has the first say, and the document hears of a command only when the
// view did not take it.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CView::OnInitialUpdateMsg(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
// The sender is skipped because it is taken to show its own change already. OnInitialUpdate passes
// a null sender, so there the view is always invalidated.
void CView::OnUpdate(CView* pSender, LPARAM, CObject*) {
  if (pSender != this) Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
  if (bActivate && pActivateView == this) {
    // The frame's focus goes to the view it makes active.
    CFrameWnd* frame = GetParentFrame();
    if (frame && ::GetActiveWindow() == frame->GetTopLevelFrame()->m_hWnd) SetFocus();
  }
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

BOOL CView::IsSelected(const CObject*) const { return FALSE; }


// =================================================================== CCtrlView
IMPLEMENT_DYNCREATE(CCtrlView, CView)

BEGIN_MESSAGE_MAP(CCtrlView, CView)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CCtrlView::CCtrlView(LPCSTR lpszClass, DWORD dwStyle) : m_strClass(lpszClass), m_dwDefaultStyle(dwStyle) {}

// The class is set before the base call, which registers a view class only for a null name. The
// default style goes in first too, so that the base turns a WS_BORDER in it into a client edge.
BOOL CCtrlView::PreCreateWindow(CREATESTRUCT& cs) {
  cs.lpszClass = m_strClass.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strClass);
  cs.style |= m_dwDefaultStyle | WS_CLIPSIBLINGS;
  return CView::PreCreateWindow(cs);
}

// =================================================================== CListView
IMPLEMENT_DYNCREATE(CListView, CCtrlView)

CListView::CListView() : CCtrlView(WC_LISTVIEW, AFX_WS_DEFAULT_VIEW), m_listCtrl(std::make_unique<CListCtrl>()) {}

// The wrapper is in no handle map: its destruction leaves the window alone.
CListView::~CListView() { m_listCtrl->m_hWnd = nullptr; }

// The handle is copied on each call, so the wrapper follows the view's window and holds null
// before that window is made.
CListCtrl& CListView::GetListCtrl() const {
  m_listCtrl->m_hWnd = m_hWnd;
  return *m_listCtrl;
}
