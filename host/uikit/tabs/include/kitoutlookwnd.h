// The tab window inside every outlook bar: its tabs are full-width page
// buttons stacked vertically, and the active page fills the rest. In the
// classic look the buttons of the pages above the active one sit on top and
// the others below it; in the navigation pane look a caption names the
// active page, a splitter sits above the stack of page buttons, and a small
// toolbar at the bottom takes the pages whose buttons the stack cannot hold.
#pragma once

#include <mfc.h>

#include "kitbasetabwnd.h"
#include "kitbutton.h"
#include "kitcustomizebutton.h"
#include "kitexchecklist.h"
#include "kitpopupmenu.h"

class CKitOutlookWnd;
class CKitOutlookBar;

// The two arrows of the classic look, drawn by the look like page buttons.
class CKitOutlookSrcrollButton : public CKitButton {
  DECLARE_DYNCREATE(CKitOutlookSrcrollButton)
 public:
  void OnFillBackground(CDC* pDC, const CRect& rectClient) override;
  void OnDrawBorder(CDC* pDC, CRect& rectClient, UINT uiState) override;
};

// The chevron of the navigation pane's toolbar: the pages that fit nowhere
// else and the pane's three commands.
class COutlookCustomizeButton : public CCustomizeButton {
  DECLARE_SERIAL(COutlookCustomizeButton)
 public:
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  CKitPopupMenu* CreatePopupMenu() override;

  // Set while the toolbar draws its images: the chevron's glyphs come from
  // the framework's glyph strips, which cannot be drawn inside that pass,
  // so the toolbar draws the chevron after it.
  BOOL m_bInImagePass = FALSE;
};

// The bottom strip of the navigation pane: one image button per page whose
// button does not fit in the stack, right-aligned, then the chevron.
class CKitOutlookBarToolBar : public CKitToolBar {
  DECLARE_DYNAMIC(CKitOutlookBarToolBar)
 public:
  explicit CKitOutlookBarToolBar(CKitOutlookWnd* pNavigationPane = nullptr);
  BOOL IsTabbed() const override { return FALSE; }
  BOOL LoadState(LPCTSTR = nullptr, int = -1, UINT = (UINT)-1) override { return TRUE; }
  BOOL SaveState(LPCTSTR = nullptr, int = -1, UINT = (UINT)-1) override { return TRUE; }
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  BOOL AllowShowOnList() const override { return FALSE; }
  BOOL GetFrameToolTipText(CKitToolbarButton* pButton, CString& strTTText) const override;
  void PositionButtons() override;
  void DoPaint(CDC* pDC) override;
  // A page button activates its page; any other button goes the usual way.
  BOOL InterceptButtonCommand(CKitToolbarButton* pButton) override;
  // Never offered in the frame's menu of bars.
  BOOL CanShowOnBarMenu() const override { return FALSE; }
  // While the toolbars are customized the strip takes no clicks.
  void OnCustomizeMode(BOOL bSet) override;
  // Rebuilds the buttons from the pane's collapsed pages.
  void Rebuild();

  // Command ids of the page buttons: the first, then one per page.
  static constexpr UINT kFirstPageCommand = 0xF203;

  CMap<int, int, int, int> m_mapButtonToPage{10};
  CKitOutlookWnd* m_pNavigationPane = nullptr;

 protected:
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  DECLARE_MESSAGE_MAP()
};

class CKitOutlookWnd : public CKitBaseTabWnd {
  DECLARE_DYNCREATE(CKitOutlookWnd)
 public:
  // The chevron's commands.
  static constexpr UINT kShowMoreButtons = 0xF200;
  static constexpr UINT kShowFewerButtons = 0xF201;
  static constexpr UINT kShowOptions = 0xF202;
  // The framework's hand cursor over page buttons.
  static constexpr UINT kHandCursor = 16919;
  static constexpr int kSplitterHeight = 8;
  static constexpr int kAnimationStep = 30;

  CKitOutlookWnd();
  ~CKitOutlookWnd() override;

  BOOL IsPtInTabArea(CPoint point) const override;
  void GetTabArea(CRect& rectTabAreaTop, CRect& rectTabAreaBottom) const override;
  void RecalcLayout() override;
  BOOL IsTabDetachable(int iTab) const override;
  void EnableInPlaceEdit(BOOL bEnable) override { m_bIsInPlaceEdit = bEnable; }
  void AdjustRenameEditRect(CRect& rectEdit) override { rectEdit.DeflateRect(1, 1); }
  BOOL SetActiveTab(int iTab) override;
  CWnd* FindTargetWnd(const CPoint& pt) override;
  void OnChangeTabs() override { m_nVisiblePageButtons = -1; }
  DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override {
    return OnDragOver(pDataObject, dwKeyState, point);
  }
  DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  int GetTabNumberToDetach(int nTabNum = -1) const override { return nTabNum == -1 ? m_iPressed : nTabNum; }

  virtual void ShowMorePageButtons();
  virtual void ShowFewerPageButtons();
  virtual BOOL CanShowMorePageButtons() const { return m_nVisiblePageButtons < m_nMaxVisiblePageButtons; }
  virtual BOOL CanShowFewerPageButtons() const { return m_nVisiblePageButtons > 0; }
  virtual void ShowOptionsDialog();
  virtual BOOL Create(const CRect& rect, CWnd* pParentWnd, UINT nID);
  using CWnd::Create;

  // Adds a bar as a detachable page; in the classic look a wrapped window's
  // wrapper docks onto other outlook bars and floats in a multi mini frame.
  void AddControlBar(CKitBaseControlBar* pBar, LPCTSTR lpszLabel, UINT uiImage = (UINT)-1, BOOL bWrapper = TRUE,
                     DWORD dwControlBarStyle = BAR_STYLE_ALL);
  void SetBorderSize(int nBorderSize);
  int GetBorderSize() const { return m_nBorderSize; }
  void SetPageTextAlign(int nAlign, BOOL bRedraw = TRUE);
  void EnableScrollButtons(BOOL bEnable = TRUE, BOOL bIsUp = TRUE, BOOL bIsDown = TRUE);
  BOOL SetToolbarImageList(UINT uiID, int cx, COLORREF clrTransp = RGB(255, 0, 255));
  BOOL IsNavigationPaneStyle() const;
  CKitOutlookBar* GetOutlookBar() const;
  static void EnableAnimation(BOOL bEnable = TRUE) { s_bAnimatePages = bEnable; }
  static BOOL IsAnimation() { return s_bAnimatePages; }

  // The user's count of page buttons in the stack (-1: all that fit), as
  // the outlook bar saves it.
  int GetVisiblePageButtons() const { return m_nVisiblePageButtons; }
  void SetVisiblePageButtons(int nVisiblePageButtons) { m_nVisiblePageButtons = nVisiblePageButtons; }
  int GetMaxVisiblePageButtons() const { return m_nMaxVisiblePageButtons; }
  const CRect& GetPageArea() const { return m_rectPageArea; }
  const CRect& GetCaptionRect() const { return m_rectCaption; }
  const CRect& GetSplitterRect() const { return m_rectSplitter; }
  CKitOutlookBarToolBar& GetToolBar() { return m_wndToolBar; }
  CImageList& GetToolbarImageList() { return m_imlToolbar; }
  CSize GetToolbarImageSize() const { return m_sizeToolbarImage; }
  // The height of the bottom toolbar: 0 in the classic look.
  int GetToolbarHeight() const;
  // Re-lays out as a splitter drag, a menu command or the options dialog do.
  void RecalcLayoutFromUser();

  CRect m_rectPageArea{0, 0, 0, 0};
  CRect m_rectCaption{0, 0, 0, 0};
  int m_nBorderSize = 0;
  CRect m_rectSplitter{0, 0, 0, 0};
  BOOL m_bTrackingSplitter = FALSE;
  CKitOutlookBarToolBar m_wndToolBar;
  int m_nVisiblePageButtons = -1;
  int m_nMaxVisiblePageButtons = 0;
  BOOL m_bLayoutFromSplitter = FALSE;
  BOOL m_bScrollButtons = FALSE;
  CKitOutlookSrcrollButton m_btnScrollUp;
  CKitOutlookSrcrollButton m_btnScrollDown;
  int m_nPageTextAlign = TA_CENTER;
  CImageList m_imlToolbar;
  CSize m_sizeToolbarImage{0, 0};

  static BOOL s_bAnimatePages;
  static HCURSOR s_hHandCursor;

 protected:
  void DrawPageButton(CDC* pDC, int iTab, BOOL bDrawPressed);
  // The animated page change of the classic look.
  void AnimatePageChange(int iOldTab, int iNewTab, CWnd* pOldWnd);

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg void OnToolbarCommand(UINT nID);
  afx_msg void OnToolbarCommandUpdate(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};

// "Navigation Pane Options": the pane's pages in order, checked while shown;
// OK applies the visibility and the order.
class CKitOutlookOptionsDlg : public CDialog {
 public:
  static constexpr UINT IDD = 17004;
  static constexpr int IDC_LIST = 16923;
  static constexpr int IDC_MOVE_UP = 17025;
  static constexpr int IDC_MOVE_DOWN = 17026;
  static constexpr int IDC_RESET = 16613;

  explicit CKitOutlookOptionsDlg(CKitOutlookWnd& parentBar);

  // The pages by tab index in list order, and their checks.
  void GetOrder(CArray<int, int>& arOrder, CArray<BOOL, BOOL>& arVisible) const;
  void MoveSelection(int nDelta);
  void Reset();

  CKitExCheckList m_wndList;
  CButton m_wndMoveUp;
  CButton m_wndMoveDown;
  CButton m_wndReset;
  CKitOutlookWnd& m_parentBar;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void UpdateButtons();
  afx_msg void OnSelChange();
  afx_msg void OnDblClk();
  afx_msg void OnMoveUp();
  afx_msg void OnMoveDown();
  afx_msg void OnReset();
  DECLARE_MESSAGE_MAP()
};
