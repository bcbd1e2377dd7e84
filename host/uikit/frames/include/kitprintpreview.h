// The framework's print preview: the platform's preview view with a
// framework toolbar in place of the plain buttons of its dialog bar, the page
// text on the frame's status bar, and a pages button whose picture shows the
// layout it switches to. The frames hide their bars while it runs and give
// it the dock manager's client area.
#pragma once

#include <mfc.h>

#include "kittoolbar.h"

class CKitDockManager;
class CKitStatusBar;

// The preview's toolbar: never listed among the frame's bars, no menu of its
// own, and out of the dock manager when it goes.
class CKitPrintPreviewToolBar : public CKitToolBar {
  DECLARE_DYNAMIC(CKitPrintPreviewToolBar)
 public:
  ~CKitPrintPreviewToolBar() override = default;
  INT_PTR OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const override;
  BOOL AllowShowOnList() const override { return FALSE; }

 protected:
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

class CKitPrintPreviewView : public CPreviewView {
  DECLARE_DYNCREATE(CKitPrintPreviewView)
 public:
  CKitPrintPreviewView();
  ~CKitPrintPreviewView() override;

  void OnDisplayPageNumber(UINT nPage, UINT nPagesDisplayed) override;
  // Puts the dialog bar and the toolbar across the top of the frame; a new
  // size lays the frame out again.
  void UpdateToolbarSize();

  static constexpr UINT kToolbarResId = 16960;
  static constexpr UINT kHighColorResId = 16957;
  static constexpr UINT kTwoPageCmd = 16959;
  static constexpr UINT kDialogBarResId = 16658;

  CKitPrintPreviewToolBar m_wndToolBar;
  int m_iOnePageImageIndex = -1;
  int m_iTwoPageImageIndex = -1;
  int m_iPagesBtnIndex = -1;
  CKitStatusBar* m_pWndStatusBar = nullptr;
  CSize m_sizeLastToolbar{-1, -1};

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnUpdatePagesButton(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};

// Starts the framework's preview of what the view prints; a preview that
// cannot start says "Command failed.".
void OnFilePrintPreview(CView* pView);

// A preview that is the frame's active view fills the dock manager's client
// area once the manager has laid its bars out; FALSE when the active view is
// no preview.
BOOL KitLayOutPrintPreview(CFrameWnd* pFrame, CKitDockManager& manager, BOOL bNotify);
