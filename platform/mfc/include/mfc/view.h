// Views: the windows that show a document inside a frame.
//
// A view joins its document when it is created from a frame's creation
// context, routes commands to itself and then to its document, and is told
// of its document's changes through OnUpdate. The print members are the
// hooks the printing machinery calls (<mfc/print.h>).
#pragma once

#include <mfc/doc.h>
#include <memory>
#include <mfc/frame.h>

class CListCtrl;

// Hints of OnActivateView and the view's standard window id.
#define AFX_IDW_PANE_SAVE 0xEA21

// The printing machinery's types (<mfc/print.h>).
struct CPrintInfo;
struct CPrintPreviewState;

class NVAPI CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  CDocument* m_pDocument = nullptr;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void PostNcDestroy() override;

  virtual void OnInitialUpdate();
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
  virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
  virtual void OnDraw(CDC* pDC) = 0;
  virtual BOOL IsSelected(const CObject* pDocItem) const;

  // Printing and preview. OnPreparePrinting says how many pages there are and calls
  // DoPreparePrinting (the dialog, or the default printer for a preview); OnFilePrint prints
  // them, each between StartPage and EndPage after OnPrepareDC; DoPrintPreview puts a
  // preview view of the given class in this view's place.
  virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CView* pView);
  BOOL DoPreparePrinting(CPrintInfo* pInfo);
  BOOL DoPrintPreview(UINT nIDResource, CView* pPrintView, CRuntimeClass* pPreviewViewClass,
                      CPrintPreviewState* pState);
  afx_msg void OnFilePrint();
  afx_msg void OnFilePrintPreview();

 protected:
  CView() = default;
  BOOL m_bWindowMade = FALSE;
  afx_msg LRESULT OnInitialUpdateMsg(WPARAM, LPARAM);
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()
};

// A view that is a control of a given class (a list view, a tree ...).
class NVAPI CCtrlView : public CView {
  DECLARE_DYNCREATE(CCtrlView)
 public:
  CCtrlView(LPCSTR lpszClass = nullptr, DWORD dwStyle = 0);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnDraw(CDC*) override {}

  CString m_strClass;
  DWORD m_dwDefaultStyle;

 protected:
  afx_msg void OnPaint() { Default(); }
  DECLARE_MESSAGE_MAP()
};

class NVAPI CListView : public CCtrlView {
  DECLARE_DYNCREATE(CListView)
 public:
  CListView();
  ~CListView() override;
  // The view's window is the list control. The control's methods work on a
  // wrapper of their own that names the same window without owning it (a
  // view is no CListCtrl, so it cannot stand for one).
  CListCtrl& GetListCtrl() const;

 private:
  std::unique_ptr<CListCtrl> m_listCtrl;
};
