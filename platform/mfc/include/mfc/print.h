// Printing and print preview: the print dialog wrapper, what a view is told while it prints, and
// the preview view that shows the printed pages inside the frame.
#pragma once

#include <mfc/bars.h>
#include <mfc/dialog.h>
#include <mfc/frame.h>
#include <mfc/view.h>

#include <map>
#include <memory>

// Commands of the preview's bar (buttons of the dialog bar the preview is given).
#define AFX_ID_PREVIEW_CLOSE 0xE300
#define AFX_ID_PREVIEW_NUMPAGE 0xE301
#define AFX_ID_PREVIEW_NEXT 0xE302
#define AFX_ID_PREVIEW_PREV 0xE303
#define AFX_ID_PREVIEW_PRINT 0xE304
#define AFX_ID_PREVIEW_ZOOMIN 0xE305
#define AFX_ID_PREVIEW_ZOOMOUT 0xE306
#define AFX_IDD_PREVIEW_TOOLBAR 0x7802

// ---------------------------------------------------------------- CPrintDialog
// The print dialog, or with bPrintSetupOnly its setup mode. DoModal starts from the
// application's printer settings when m_pd carries none.
class NVAPI CPrintDialog : public CDialog {
  DECLARE_DYNAMIC(CPrintDialog)
 public:
  explicit CPrintDialog(BOOL bPrintSetupOnly,
                        DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION,
                        CWnd* pParentWnd = nullptr);
  ~CPrintDialog() override;

  PRINTDLG m_pd;

  INT_PTR DoModal() override;
  // The default printer's settings, without a dialog (and its DC with PD_RETURNDC).
  BOOL GetDefaults();
  int GetCopies() const;
  BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
  BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
  int GetFromPage() const { return m_pd.nFromPage; }
  int GetToPage() const { return m_pd.nToPage; }
  LPDEVMODE GetDevMode() const;  // locked; the dialog unlocks it when it goes
  CString GetDriverName() const;
  CString GetDeviceName() const;
  CString GetPortName() const;  // the output file of file destinations
  // The DC the dialog made (PD_RETURNDC), now the caller's; else a new one for the choice.
  HDC GetPrinterDC() const { return m_pd.hDC; }
  HDC CreatePrinterDC();

 private:
  CString DevNamesText(int which) const;
};

// ---------------------------------------------------------------- CPrintInfo
// What a view is told while it prints or previews: the pages, the current one, where to draw.
struct NVAPI CPrintInfo {
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = static_cast<WORD>(nMinPage); }
  void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(nMaxPage); }
  UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
  UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
  UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
  UINT GetToPage() const { return m_pPD->m_pd.nToPage; }
  UINT GetOffsetPage() const { return m_nOffsetPage; }

  CPrintDialog* m_pPD;
  BOOL m_bDirect = FALSE;
  BOOL m_bPreview = FALSE;
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  UINT m_nOffsetPage = 0;
  CString m_strPageDesc;  // "one page\npages" formats for the preview's page text
  LPVOID m_lpUserData = nullptr;
  CRect m_rectDraw;
};

struct CPrintPreviewState {
  UINT nIDMainPane = AFX_IDW_PANE_FIRST;
  HMENU hMenu = nullptr;
  DWORD dwStates = 0;
  CView* pViewActiveOld = nullptr;
  HACCEL hAccelTable = nullptr;
};

// ---------------------------------------------------------------- preview layout
// Where the preview puts its pages in a client area: the pages side by side, centred, each
// scaled to the zoom. Plain arithmetic, kept apart from the window.
struct NVAPI CPreviewLayout {
  enum Zoom { kZoomOut = 0, kZoomMiddle = 1, kZoomIn = 2 };
  // pageSize in printer pixels at dpi; zoom out fits the pages in the client, zoom in shows
  // them at their size on a 96-dpi screen, the middle zoom half way between.
  static std::vector<CRect> Pages(CSize client, CSize pageSize, CSize dpi, int nPages, int zoom);
};

// ---------------------------------------------------------------- CPreviewView
// Takes the place of a view in its frame and shows the pages that view prints, one or two at a
// time. Each page is printed once to a bitmap at the printer's resolution and kept scaled for
// the current zoom; commands come from the dialog bar (m_pToolBar) through the frame.
class NVAPI CPreviewView : public CView {
  DECLARE_DYNCREATE(CPreviewView)
 public:
  CPreviewView();
  ~CPreviewView() override;

  void OnDraw(CDC* pDC) override;
  // Starts previewing what pPrintView prints; FALSE when it does not prepare.
  virtual BOOL SetPrintView(CView* pPrintView);
  virtual void OnDisplayPageNumber(UINT nPage, UINT nPagesDisplayed);
  // Shows nPage (clamped to the document's pages) first.
  void SetCurrentPage(UINT nPage, BOOL bClearRatios);
  void SetZoomState(UINT nNewState);
  UINT GetZoomState() const { return m_nZoomState; }
  UINT GetPagesDisplayed() const { return m_nPages; }
  // Where page i of those shown lies in the client area.
  CRect GetPageRect(int i);

  CDialogBar* m_pToolBar = nullptr;
  CPrintPreviewState* m_pPreviewState = nullptr;
  CView* m_pPrintView = nullptr;
  CView* m_pOrigView = nullptr;
  CPrintInfo* m_pPreviewInfo = nullptr;
  UINT m_nCurrentPage = 1;
  UINT m_nPages = 1;  // shown at once: 1 or 2
  UINT m_nZoomState = CPreviewLayout::kZoomOut;
  CString m_strPageText;  // what OnDisplayPageNumber last showed

  afx_msg void OnPreviewClose();
  afx_msg void OnNumPageChange();
  afx_msg void OnNextPage();
  afx_msg void OnPrevPage();
  afx_msg void OnPreviewPrint();
  afx_msg void OnZoomIn();
  afx_msg void OnZoomOut();
  afx_msg void OnUpdateNumPageChange(CCmdUI* pCmdUI);
  afx_msg void OnUpdateNextPage(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePrevPage(CCmdUI* pCmdUI);
  afx_msg void OnUpdateZoomIn(CCmdUI* pCmdUI);
  afx_msg void OnUpdateZoomOut(CCmdUI* pCmdUI);

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  UINT LastPage() const;
  // Whether the document has page n (printing it to find out when its length is not known).
  bool PageExists(UINT nPage);
  // The page printed to a bitmap (cached); null when the view ends the document before it.
  HBITMAP PageBitmap(UINT nPage);
  void DropScaled();

  struct Page;
  std::map<UINT, std::shared_ptr<Page>> m_pages;
  CSize m_sizePage{0, 0};
  CSize m_sizeDpi{300, 300};
  DECLARE_MESSAGE_MAP()
};
