// Control bars: tool bars, status bars and dialog bars along a frame's
// edges, docked in the frame's dock bars or floating in small frames of
// their own.
//
// A bar takes its strip of the frame through WM_SIZEPARENT (a docked bar is
// laid out by its dock bar instead) and updates its items at the idle pass
// against its frame's command route. Dragging a bar moves it between dock
// bars and floating frames; the frame saves where its bars are (visible,
// docked where, floating where) in a profile section and puts them back.
#pragma once

#include <mfc/frame.h>

#include <vector>

// Bar styles (m_dwStyle; the low word is the bar's, not the window's).
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_BORDER_3D 0x0080L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_FLOATING 0x0001L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)
#define CBRS_ALL 0x0040FFFFL
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
// A toolbar at the top with its gripper, hidden while an object is edited in place.
#define AFX_DEFAULT_TOOLBAR_STYLE (WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_HIDE_INPLACE)

// CalcDynamicLayout modes.
#define LM_STRETCH 0x01
#define LM_HORZ 0x02
#define LM_MRUWIDTH 0x04
#define LM_HORZDOCK 0x08
#define LM_VERTDOCK 0x10
#define LM_LENGTHY 0x20
#define LM_COMMIT 0x40

// Dock bars of a frame.
#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F

#ifndef ID_SEPARATOR
#define ID_SEPARATOR 0
#endif
#define ID_INDICATOR_EXT 0xE700
#define ID_INDICATOR_CAPS 0xE701
#define ID_INDICATOR_NUM 0xE702
#define ID_INDICATOR_SCRL 0xE703
#define ID_INDICATOR_OVR 0xE704
#define ID_INDICATOR_REC 0xE705

// Tool bar button styles and states.
#define TBBS_BUTTON 0x0000
#define TBBS_SEPARATOR 0x0001
#define TBBS_CHECKBOX 0x0002
#define TBBS_GROUP 0x0004
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_DROPDOWN 0x0008
#define TBBS_AUTOSIZE 0x0010
#define TBBS_NOPREFIX 0x0020
#define TBBS_CHECKED 0x00010000
#define TBBS_PRESSED 0x00020000
#define TBBS_DISABLED 0x00040000
#define TBBS_HIDDEN 0x00080000
#define TBBS_INDETERMINATE 0x00100000
#ifndef TBSTYLE_FLAT
#define TBSTYLE_FLAT 0x0800
#endif
#define NV_RT_TOOLBAR 241

// Status bar pane styles.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_OWNERDRAW 0x1000
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000
#ifndef SBARS_SIZEGRIP
#define SBARS_SIZEGRIP 0x0100
#endif

class CDockBar;
class CDockContext;

class NVAPI CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  ~CControlBar() override;

  DWORD m_dwStyle = 0;
  DWORD m_dwDockStyle = 0;
  int m_cxLeftBorder = 6, m_cxRightBorder = 6, m_cyTopBorder = 2, m_cyBottomBorder = 2;
  int m_cxDefaultGap = 2;
  CSize m_sizeDefault;
  UINT m_nMRUWidth = 32767;
  CFrameWnd* m_pDockSite = nullptr;
  CDockBar* m_pDockBar = nullptr;
  CDockContext* m_pDockContext = nullptr;
  BOOL m_bAutoDelete = FALSE;

  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  virtual CSize CalcDynamicLayout(int nLength, DWORD nMode);
  virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
  virtual void DoPaint(CDC* pDC);
  virtual BOOL IsDockBar() const { return FALSE; }

  void SetBarStyle(DWORD dwStyle);
  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0);
  CRect GetBorders() const { return CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder); }
  void EnableDocking(DWORD dwDockStyle);
  BOOL IsFloating() const;
  BOOL IsVisible() const;
  BOOL IsHorz() const;
  CFrameWnd* GetDockingFrame() const;
  // The frame whose route updates this bar and gets its commands.
  CFrameWnd* GetCommandTarget() const;
  void CalcInsideRect(CRect& rect, BOOL bHorz) const;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;

 protected:
  CControlBar();
  // Creates the bar's window: bar styles go to m_dwStyle, the rest to the
  // window; a frame parent becomes the bar's dock site.
  BOOL CreateBar(DWORD dwStyle, CWnd* pParentWnd, UINT nID);

  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
  friend class CDockBar;
};

// ================================================================= CToolBar
class NVAPI CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
 public:
  CToolBar();
  ~CToolBar() override;

  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                UINT nID = AFX_IDW_TOOLBAR);
  void SetSizes(SIZE sizeButton, SIZE sizeImage);
  // Buttons and images of a toolbar resource (RT_TOOLBAR) and the bitmap
  // of the same id, its four greys turned into the system's colours.
  BOOL LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }
  BOOL LoadToolBar(LPCSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL SetBitmap(HBITMAP hbmImageWell);
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);

  int GetCount() const { return static_cast<int>(m_buttons.size()); }
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  UINT GetButtonStyle(int nIndex) const;
  void SetButtonStyle(int nIndex, UINT nStyle);
  void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
  void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
  // The button under a client point; -1 for none.
  int HitTest(CPoint point) const;
  HBITMAP GetImageWell() const { return m_hbmImageWell; }

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  CSize CalcDynamicLayout(int nLength, DWORD nMode) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  // The button's tool tip: its string after the '\n', in memory from
  // malloc that the tool tip machinery frees.
  INT_PTR OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const override;
  void DoPaint(CDC* pDC) override;

  CSize m_sizeButton{23, 22};
  CSize m_sizeImage{16, 15};
  DWORD m_dwCtrlStyle = 0;

 protected:
  struct Button {
    UINT nID;
    UINT nStyle;
    int iImage;
  };
  std::vector<Button> m_buttons;
  std::vector<CRect> m_rects;  // the buttons' places in the last layout
  HBITMAP m_hbmImageWell = nullptr;
  int m_iHot = -1;
  int m_iPressed = -1;
  BOOL m_bLayoutHorz = TRUE;
  // Places the buttons in rows no longer than nLength; the size they take.
  CSize Layout(int nLength, BOOL bHorz);
  void Click(int nIndex);
  void SetHot(int nIndex);

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnCancelMode();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

// =============================================================== CStatusBar
class NVAPI CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  CStatusBar();
  ~CStatusBar() override;

  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
              UINT nID = AFX_IDW_STATUS_BAR);
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
  // One pane per id: ID_SEPARATOR is the stretching message pane, other ids
  // take their string as text and width.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

  int GetCount() const { return static_cast<int>(m_panes.size()); }
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  void GetPaneText(int nIndex, CString& rString) const;
  CString GetPaneText(int nIndex) const;
  BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);
  // The grip at the bottom right that sizes the frame (a sizable frame
  // that is not maximized).
  BOOL HasSizeGrip() const;
  CRect GetSizeGripRect() const;

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  void DoPaint(CDC* pDC) override;

  DWORD m_dwCtrlStyle = 0;

 protected:
  struct Pane {
    UINT nID;
    UINT nStyle;
    int cxText;
    CString strText;
  };
  std::vector<Pane> m_panes;
  std::vector<CRect> m_rects;
  HFONT m_hFont = nullptr;
  int TextWidth(LPCSTR text) const;
  void LayoutPanes();

  afx_msg LRESULT OnSetText(WPARAM, LPARAM lParam);
  afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetTextLength(WPARAM, LPARAM);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

// =============================================================== CDialogBar
class NVAPI CDialogBar : public CControlBar {
  DECLARE_DYNAMIC(CDialogBar)
 public:
  CDialogBar();
  BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
  BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
  }
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// ================================================================= CDockBar
// Holds the docked bars of one side of a frame, or the one bar of a
// floating frame, in rows.
class NVAPI CDockBar : public CControlBar {
  DECLARE_DYNAMIC(CDockBar)
 public:
  explicit CDockBar(BOOL bFloating = FALSE);
  ~CDockBar() override;

  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
  BOOL IsDockBar() const override { return TRUE; }
  // Adds the bar (taking it from where it was); lpRect, in screen
  // coordinates, picks its row; without it the bar starts a new row.
  void DockControlBar(CControlBar* pBar, LPCRECT lpRect = nullptr);
  BOOL RemoveControlBar(CControlBar* pBar);
  int GetDockedCount() const;
  int GetDockedVisibleCount() const;
  // The bars row by row.
  const std::vector<std::vector<CControlBar*>>& Rows() const { return m_rows; }

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

  BOOL m_bFloating;

 protected:
  std::vector<std::vector<CControlBar*>> m_rows;
  CSize LayoutBars(int nLength, BOOL bHorz, HDWP* phDWP, CPoint origin);
  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

// The small frame a floating bar lives in.
class NVAPI CMiniDockFrameWnd : public CMiniFrameWnd {
  DECLARE_DYNCREATE(CMiniDockFrameWnd)
 public:
  CMiniDockFrameWnd();
  virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
  void RecalcLayout(BOOL bNotify = TRUE) override;
  CControlBar* GetBar() const;

  CDockBar m_wndDockBar{TRUE};
  CFrameWnd* m_pDockSite = nullptr;

 protected:
  afx_msg void OnClose();
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// Moves a bar with the mouse: over a dock bar's zone it docks there,
// elsewhere it floats where it was dropped. Escape or a lost capture
// leaves it where it was.
class NVAPI CDockContext {
 public:
  explicit CDockContext(CControlBar* pBar) : m_pBar(pBar) {}
  virtual ~CDockContext() = default;
  virtual void StartDrag(CPoint ptScreen);
  virtual void ToggleDocking();

  CControlBar* m_pBar;
  UINT m_uMRUDockID = 0;
  CRect m_rectMRUDockPos;
  CPoint m_ptMRUFloatPos{-1, -1};
  // The dock bar a bar dropped at ptScreen would join (null: float).
  CDockBar* DockBarAt(CPoint ptScreen) const;
};

// ================================================================ dock state
struct NVAPI CControlBarInfo {
  UINT m_nBarID = 0;
  BOOL m_bVisible = TRUE;
  BOOL m_bFloating = FALSE;
  BOOL m_bHorz = TRUE;
  BOOL m_bDockBar = FALSE;
  CPoint m_pointPos{-1, -1};  // floating: the frame's place on the screen
  UINT m_uMRUDockID = 0;
  // A dock bar's bars in order, 0 between rows.
  std::vector<UINT> m_arrBarID;
};

class NVAPI CDockState : public CObject {
  DECLARE_DYNAMIC(CDockState)
 public:
  CDockState() = default;
  ~CDockState() override = default;
  std::vector<CControlBarInfo> m_arrBarInfo;

  // Writes to and reads from the application's profile: the section
  // "<name>-Summary" holds the count, "<name>-Bar<n>" one bar each. A
  // damaged or partial profile loads what it can.
  void SaveState(LPCSTR lpszProfileName);
  void LoadState(LPCSTR lpszProfileName);
  void Clear() { m_arrBarInfo.clear(); }
};
