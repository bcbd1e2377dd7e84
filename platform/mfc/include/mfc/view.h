// Views: the windows that show a document inside a frame.
//
// A view joins its document when it is created from a frame's creation
// context, routes commands to itself and then to its document, and is told
// of its document's changes through OnUpdate. The print members are the
// hooks the printing machinery calls; until it exists they report that
// nothing was printed.
#pragma once

#include <mfc/doc.h>
#include <mfc/frame.h>

class CListCtrl;

// Hints of OnActivateView and the view's standard window id.
#define AFX_IDW_PANE_SAVE 0xEA21

struct CPrintInfo {
  CPrintInfo();
  ~CPrintInfo();
  void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
  void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  UINT GetFromPage() const { return m_nFromPage; }
  UINT GetToPage() const { return m_nToPage; }
  UINT GetOffsetPage() const { return 0; }

  void* m_pPD = nullptr;  // the print dialog of the printing machinery
  BOOL m_bDirect = FALSE;
  BOOL m_bPreview = FALSE;
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  CString m_strPageDesc;
  LPVOID m_lpUserData = nullptr;
  CRect m_rectDraw;
  UINT m_nMinPage = 1;
  UINT m_nMaxPage = 0xFFFF;
  UINT m_nFromPage = 1;
  UINT m_nToPage = 0xFFFF;
};

struct CPrintPreviewState {
  UINT nIDMainPane = AFX_IDW_PANE_FIRST;
  HMENU hMenu = nullptr;
  DWORD dwStates = 0;
  CView* pViewActiveOld = nullptr;
  HACCEL hAccelTable = nullptr;
};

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

  // Printing and preview: bodies come with the printing machinery.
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
  // The view is the list control: the wrapper is this object seen as one.
  CListCtrl& GetListCtrl() const { return *(CListCtrl*)this; }  // NOLINT
};
