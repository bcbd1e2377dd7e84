// The framework's print preview.
#include "kitprintpreview.h"

#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kitlocalres.h"
#include "kitstatusbar.h"

namespace {

// Runs print preview with a toolbar of the framework's own in place of plain dialog bar buttons.
// OnFilePrintPreview starts it through DoPrintPreview, which creates the view; the view's OnCreate
// then builds the toolbar inside m_pToolBar and registers it with the parent frame's dock manager.
// While preview is open, resizes pass through UpdateToolbarSize, page changes through
// OnDisplayPageNumber, and KitLayOutPrintPreview gives the view the area the dock manager leaves
// free. On the way out the view destroys the toolbar window first, and the toolbar's own OnDestroy
// takes it off the dock manager.
constexpr int kStretchPane = 255;

// Gives null when there is no window, no parent frame or no manager for that frame, so callers
// test the result before using it.
CKitDockManager* DockManagerOf(CWnd* wnd) {
  CFrameWnd* frame = wnd != nullptr ? wnd->GetParentFrame() : nullptr;
  return frame != nullptr ? globalUtils.GetDockManager(frame) : nullptr;
}

// Sub-string n of a text whose parts are separated by sep; FALSE when the
// text has fewer parts.
BOOL SubString(CString& out, const CString& text, int n, char sep) {
  // Skips n separators, then takes the text up to the next one or to the end. For "a\nbc" and n =
  // 1 the separator is found at 1, start becomes 2 and out is "bc"; n = 2 finds no second
  // separator and fails with out untouched. A trailing separator counts as opening one more, empty
  // part.
  int start = 0;
  for (int i = 0; i < n; ++i) {
    const int at = text.Find(sep, start);
    if (at < 0) return FALSE;
    start = at + 1;
  }
  const int end = text.Find(sep, start);
  out = end < 0 ? text.Mid(start) : text.Mid(start, end - start);
  return TRUE;
}

}  // namespace

// ---- the toolbar -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CKitPrintPreviewToolBar, CKitToolBar)

BEGIN_MESSAGE_MAP(CKitPrintPreviewToolBar, CKitToolBar)
  ON_WM_CONTEXTMENU()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

INT_PTR CKitPrintPreviewToolBar::OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const {
  // The tooltip texts are the framework's own strings.
  CKitLocalResource locaRes;
  return CKitToolBar::OnToolHitTest(point, pTI);
}

// The empty handler swallows the right click, so the base toolbar's context menu handling is not
// reached.
void CKitPrintPreviewToolBar::OnContextMenu(CWnd* /*pWnd*/, CPoint /*point*/) {}

// The manager is looked up and told before the base class handles the message, while the parent
// chain that leads to the frame is still intact.
void CKitPrintPreviewToolBar::OnDestroy() {
  if (CKitDockManager* manager = DockManagerOf(GetParent()))
    manager->RemoveControlBarFromDockManager(this, FALSE, FALSE, FALSE);
  CKitToolBar::OnDestroy();
}

// ---- the view ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CKitPrintPreviewView, CPreviewView)

BEGIN_MESSAGE_MAP(CKitPrintPreviewView, CPreviewView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NUMPAGE, OnUpdatePagesButton)
END_MESSAGE_MAP()

CKitPrintPreviewView::CKitPrintPreviewView() { m_nCurrentPage = 1; }

// Clears the last page number out of the frame's message pane. The status bar is not owned here
// and its window may already be gone, hence the IsWindow test.
CKitPrintPreviewView::~CKitPrintPreviewView() {
  if (m_pWndStatusBar != nullptr && ::IsWindow(m_pWndStatusBar->GetSafeHwnd()))
    m_pWndStatusBar->SetPaneText(kStretchPane, nullptr, TRUE);
}

// A toolbar that fails to build does not stop the preview: the method still returns 0, and the
// other methods test the toolbar's handle before they use it.
int CKitPrintPreviewView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CPreviewView::OnCreate(lpCreateStruct) == -1) return -1;
  {
    CKitLocalResource locaRes;
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOP | CBRS_HIDE_INPLACE;
    const UINT hot = globalData.CanUseHighColorImages() ? kHighColorResId : 0;
    if (m_pToolBar == nullptr || !m_wndToolBar.Create(m_pToolBar, style, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBarResource(kToolbarResId, 0, 0, TRUE, 0, 0, hot)) {
      TRACE0("Failed to create print preview toolbar\n");
      return 0;
    }
  }
  // With the view as owner, the toolbar's notifications go to the view and not to the dialog bar
  // that is its parent.
  m_wndToolBar.SetOwner(this);

  // The two-page button is in the resource for its image: the image index is kept for
  // OnUpdatePagesButton and the button is removed. m_iPagesBtnIndex is read before that removal,
  // so it holds as long as the two-page button comes after the pages button.
  m_iPagesBtnIndex = m_wndToolBar.CommandToIndex(AFX_ID_PREVIEW_NUMPAGE);
  if (CKitToolbarButton* pages = m_wndToolBar.GetButton(m_iPagesBtnIndex)) m_iOnePageImageIndex = pages->GetImageIndex();
  const int twoPage = m_wndToolBar.CommandToIndex(kTwoPageCmd);
  if (CKitToolbarButton* button = m_wndToolBar.GetButton(twoPage)) {
    m_iTwoPageImageIndex = button->GetImageIndex();
    m_wndToolBar.RemoveButton(twoPage);
  }

  m_wndToolBar.SetButtonTextImageMode(m_wndToolBar.CommandToIndex(AFX_ID_PREVIEW_PRINT), TRUE, TRUE);
  m_wndToolBar.SetButtonTextImageMode(m_wndToolBar.CommandToIndex(AFX_ID_PREVIEW_CLOSE), TRUE, FALSE);

  if (CKitDockManager* manager = DockManagerOf(this)) manager->AddControlBar(&m_wndToolBar, FALSE, FALSE, FALSE);
  UpdateToolbarSize();

  // A message bar of another class leaves the pointer null, and OnDisplayPageNumber then sends its
  // text through the frame instead.
  if (CFrameWnd* frame = GetParentFrame())
    // The frame's message bar: an MDI child's is its MDI frame's.
    m_pWndStatusBar = DYNAMIC_DOWNCAST(CKitStatusBar, frame->GetMessageBar());
  if (m_pWndStatusBar != nullptr) m_pWndStatusBar->SetPaneText(kStretchPane, nullptr, TRUE);
  return 0;
}

void CKitPrintPreviewView::OnDestroy() {
  // The toolbar lives in the dialog bar, which may outlive the view (a
  // preview that fails to start): it leaves the dock manager now, before
  // the view and the toolbar object go.
  if (m_wndToolBar.GetSafeHwnd() != nullptr) m_wndToolBar.DestroyWindow();
  CPreviewView::OnDestroy();
}

void CKitPrintPreviewView::OnSize(UINT nType, int cx, int cy) {
  CPreviewView::OnSize(nType, cx, cy);
  UpdateToolbarSize();
}

// Takes the height from the toolbar's own layout and the width from the frame's client area, and
// gives both the dialog bar and the toolbar inside it that size. A resize can arrive while one of
// the two windows does not exist, so both handles are tested first.
void CKitPrintPreviewView::UpdateToolbarSize() {
  if (m_wndToolBar.GetSafeHwnd() == nullptr || m_pToolBar == nullptr || m_pToolBar->GetSafeHwnd() == nullptr) return;
  CFrameWnd* frame = GetParentFrame();
  if (frame == nullptr) return;
  const CSize size = m_wndToolBar.CalcFixedLayout(TRUE, TRUE);
  CRect client;
  frame->GetClientRect(client);
  const int width = client.Width();
  const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW;
  m_pToolBar->SetWindowPos(nullptr, 0, 0, width, size.cy, flags);
  m_wndToolBar.SetWindowPos(nullptr, 0, 0, width, size.cy, flags);
  // The dialog bar reports m_sizeDefault when the frame lays out its bars, so it must hold the new
  // height before RecalcLayout runs below.
  m_pToolBar->m_sizeDefault.cy = size.cy;
  const CSize now(width, size.cy);
  // RecalcLayout can resize the view and so come back here through OnSize. The size is stored
  // before that call: going from 800 to 1000 wide at height 26 lays out once, and the nested run
  // finds 1000 by 26 already stored and stops.
  if (now != m_sizeLastToolbar) {
    m_sizeLastToolbar = now;
    frame->RecalcLayout(TRUE);
    frame->UpdateWindow();
  }
}

// Runs with the command updates, so the image follows m_nPages whichever way the number of pages
// was changed.
void CKitPrintPreviewView::OnUpdatePagesButton(CCmdUI* pCmdUI) {
  CPreviewView::OnUpdateNumPageChange(pCmdUI);
  CKitToolbarButton* button = m_wndToolBar.GetSafeHwnd() != nullptr ? m_wndToolBar.GetButton(m_iPagesBtnIndex) : nullptr;
  if (button == nullptr) return;
  // The button shows the layout a press switches to.
  button->SetImage(m_nPages == 1 ? m_iTwoPageImageIndex : m_iOnePageImageIndex);
  m_wndToolBar.InvalidateRect(button->Rect());
}

// The page description holds the single-page format first and the range format second, parted by a
// newline. Page 3 with two pages shown uses the second and formats 3 and 3 + 2 - 1 = 4. If the
// wanted part is missing, the text shown before stays.
void CKitPrintPreviewView::OnDisplayPageNumber(UINT nPage, UINT nPagesDisplayed) {
  const int which = nPagesDisplayed == 1 ? 0 : 1;
  CString format;
  const CString desc = m_pPreviewInfo != nullptr ? m_pPreviewInfo->m_strPageDesc : CString();
  if (!SubString(format, desc, which, '\n')) {
    TRACE("Malformed Page Description string. Could not get string %d.\n", which);
    return;
  }
  CString text;
  if (which == 0)
    text.Format(format, nPage);
  else
    text.Format(format, nPage, nPage + nPagesDisplayed - 1);
  m_strPageText = text;
  if (m_pWndStatusBar != nullptr) {
    m_pWndStatusBar->SetPaneText(kStretchPane, text, TRUE);
    return;
  }
  // With wParam 0 the message takes its text from lParam. It is sent, not posted, so the local
  // string is still alive while the frame reads it.
  if (CFrameWnd* frame = GetParentFrame())
    frame->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text)));
}

// ---- starting it ---------------------------------------------------------------------

void OnFilePrintPreview(CView* pView) {
  // The state is on the heap because DoPrintPreview returns while the preview is still open. On
  // success the framework's preview code owns it; on failure it is deleted below.
  auto* state = new CPrintPreviewState;
  BOOL ok = FALSE;
  {
    // The inner block ends the switch to the framework's resources before the failure message
    // looks up its own string.
    CKitLocalResource locaRes;
    ok = pView != nullptr && pView->DoPrintPreview(CKitPrintPreviewView::kDialogBarResId, pView,
                                                   RUNTIME_CLASS(CKitPrintPreviewView), state);
  }
  if (!ok) {
    TRACE0("Error: OnFilePrintPreview failed.\n");
    AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK);
    delete state;
  }
}

// Returns FALSE, with nothing moved, unless the frame's active view is a live preview view. The
// manager lays out its bars first, because the client bounds read afterwards depend on where they
// ended up.
BOOL KitLayOutPrintPreview(CFrameWnd* pFrame, CKitDockManager& manager, BOOL bNotify) {
  auto* view = DYNAMIC_DOWNCAST(CKitPrintPreviewView, pFrame->GetActiveView());
  if (view == nullptr || view->GetSafeHwnd() == nullptr) return FALSE;
  manager.RecalcLayout(bNotify);
  CRect rect;
  manager.GetClientAreaBounds(rect);
  view->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
  return TRUE;
}
