// The window under every bar of the framework: its place on a dock bar or a
// mini frame, its dock site, and the bar style bits and dock modes every bar
// reads.
//
// The looks read these classes before the docking code behind them exists,
// so each class carries the fields and queries the looks ask about with the
// values a freshly constructed bar has; the behaviour arrives with the
// docking work and keeps these names.
#pragma once

#include <mfc.h>

class CKitDockBar;
class CKitDockBarRow;
class CKitMiniFrameWnd;
class CKitDockManager;
class CKitDockingControlBar;
class CKitTabStrip;
class CKitTabHost;

// The framework's own bar style bits (the CBRS_* word is separate).
constexpr DWORD BAR_STYLE_FLOAT = 0x1;
constexpr DWORD BAR_STYLE_AUTOHIDE = 0x2;
constexpr DWORD BAR_STYLE_RESIZE = 0x4;
constexpr DWORD BAR_STYLE_CLOSE = 0x8;
constexpr DWORD BAR_STYLE_ROLLUP = 0x10;
constexpr DWORD BAR_STYLE_TABBED_DOCK = 0x40;
constexpr DWORD BAR_STYLE_ALL = BAR_STYLE_FLOAT | BAR_STYLE_AUTOHIDE | BAR_STYLE_RESIZE | BAR_STYLE_CLOSE;

// How a bar follows the mouse while dragged (bit tests: mode & 1, & 2, & 0x80).
constexpr int DOCK_MODE_IMMEDIATE = 1;
constexpr int DOCK_MODE_OUTLINE = 2;
constexpr int DOCK_MODE_SMART = 0x80;

// How a dock or float was asked for.
enum DockMethod {
  DOCK_BY_NONE = 0,
  DOCK_BY_MOUSE = 1,
  DOCK_BY_DOUBLE_CLICK = 2,
  DOCK_ON_LOAD = 3,
  DOCK_TO_RECT = 4,
  DOCK_BY_OUTLINE = 5,
};

class CKitBaseControlBar : public CWnd {
  DECLARE_DYNCREATE(CKitBaseControlBar)
 public:
  CKitBaseControlBar() = default;
  // A bar deleted with its window destroys the window first: it leaves its
  // dock bar and the dock manager while it is still a bar.
  ~CKitBaseControlBar() override;
  using CWnd::MoveWindow;
  using CWnd::SetWindowPos;

  virtual BOOL IsHorizontal() const { return (m_dwBarStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }
  virtual BOOL IsDocked() const;
  virtual BOOL IsTabbed() const;
  virtual BOOL IsFloating() const { return !IsDocked(); }
  // A tab floats when its tab may be detached; any other bar by its style.
  virtual BOOL CanFloat() const;
  virtual BOOL CanBeClosed() const { return (m_dwControlBarStyle & BAR_STYLE_CLOSE) != 0; }
  virtual BOOL CanBeResized() const { return (m_dwControlBarStyle & BAR_STYLE_RESIZE) != 0; }
  virtual BOOL CanAutoHide() const { return (m_dwControlBarStyle & BAR_STYLE_AUTOHIDE) != 0; }
  virtual DWORD GetCurrentAlignment() const { return m_dwBarStyle & CBRS_ALIGN_ANY; }
  virtual DWORD GetEnabledAlignment() const { return m_dwAllowedAlignment; }
  virtual DWORD GetBarStyle() const { return m_dwBarStyle; }
  virtual DWORD GetControlBarStyle() const { return m_dwControlBarStyle; }
  virtual void SetBarStyle(DWORD dwStyle) { m_dwBarStyle = dwStyle; }
  virtual void SetControlBarStyle(DWORD dwStyle) { m_dwControlBarStyle = dwStyle; }
  virtual void SetBarAlignment(DWORD dwAlignment) {
    m_dwBarStyle = (m_dwBarStyle & ~CBRS_ALIGN_ANY) | (dwAlignment & CBRS_ALIGN_ANY);
  }
  virtual void SetEnabledAlignment(DWORD dwAlignment) { m_dwAllowedAlignment = dwAlignment; }
  virtual CFrameWnd* GetDockSiteFrameWnd() const;
  virtual CKitDockBar* GetParentDockBar() const { return m_pParentDockBar; }
  virtual BOOL GetRecentVisibleState() const { return m_bRecentVisible; }
  virtual BOOL IsRestoredFromRegistry() const { return m_bRestoredFromRegistry; }
  virtual void SetRestoredFromRegistry(BOOL bFromRegistry) { m_bRestoredFromRegistry = bFromRegistry; }
  // The WS_VISIBLE bit (not the on-screen state); the remembered visibility
  // while a loaded layout is applied; a tabbed bar asks its tab.
  virtual BOOL IsVisible() const;
  virtual BOOL CanShrinkToFit() const { return TRUE; }
  virtual BOOL AllowsInsertBefore() const { return CanFloat(); }
  virtual BOOL CanAcceptBar(const CKitBaseControlBar* /*pBar*/) const { return FALSE; }
  virtual BOOL CanBeAttached() const { return FALSE; }
  // Whether the bar may join other bars as a tab: docking panes may, plain
  // bars such as toolbars may not.
  virtual BOOL CanBeTabbed() const { return FALSE; }
  virtual BOOL CanFocus() const { return TRUE; }
  // What the docking code asks of a toolbar without knowing its class. A
  // toolbar floats in a frame of its own style, is saved by the toolbar
  // services, shares rows with other toolbars and is listed first on the
  // bars' menu; a menu bar is a toolbar that floats without a close button.
  virtual BOOL IsToolBar() const { return FALSE; }
  virtual BOOL IsMenuBar() const { return FALSE; }
  // A rebar holds bars in bands of its own, which lay them out: such a bar
  // is listed by its bands' bars and keeps no fixed size of its own.
  virtual BOOL IsReBar() const { return FALSE; }
  // The toolbar's customize button, and whether buttons may be added and
  // removed through it (the options on a floating toolbar's caption).
  virtual BOOL HasCustomizeButton() const { return FALSE; }
  virtual BOOL IsAddRemoveButtonsEnabled() const { return FALSE; }
  // The bar's own mode, else the dock manager's.
  virtual int GetDockMode() const;
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  // The fixed layout for a docked orientation.
  virtual CSize CalcSize(BOOL bVertDock) { return CalcFixedLayout(FALSE, !bVertDock); }
  virtual CSize CalcLayoutForLength(int /*nLength*/, DWORD /*dwMode*/) { return CSize(0, 0); }
  // The command states of what the bar shows, asked of the target at idle
  // time while the bar shows; a plain bar has none.
  virtual void OnUpdateCmdUI(CFrameWnd* /*pTarget*/, BOOL /*bDisableIfNoHndler*/) {}
  // Paints the client area: the look fills the bar's background.
  virtual void DoPaint(CDC* pDC);
  virtual void AdjustLayout() {}
  virtual void RecalcLayout() {}
  virtual void CopyState(CKitBaseControlBar* pOrgBar);
  // Registry state below "KitBaseControlBars": the remembered visibility.
  // nIndex -1 stands for the control id; uiID (UINT)-1 for none.
  virtual BOOL LoadState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1);
  virtual BOOL SaveState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1);
  // rect in the coordinates of the window that lays the bar out. Returns
  // hdwp untouched when the bar is already there.
  virtual HDWP MoveWindow(CRect& rect, BOOL bRepaint = TRUE, HDWP hdwp = nullptr);
  virtual HDWP SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags, HDWP hdwp);
  virtual CWnd* GetParentMiniFrame(BOOL bNoAssert = FALSE) const;
  // Creates the window: the style joins the bar style, the dock site is the
  // parent frame. A second bar with the same id is reported, never refused.
  virtual BOOL CreateEx(DWORD dwStyleEx, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwControlBarStyle = 0,
                        CCreateContext* pContext = nullptr);
  using CWnd::CreateEx;
  // Shows or hides the bar where it is: in its mini frame, its dock bar or
  // its parent window.
  virtual void ShowControlBar(BOOL bShow, BOOL bDelay, BOOL bActivate);
  // Asks the frame (registered message DIRIRAREVI_POPUPMENU) and then its
  // dock manager to show the control-bar menu at the screen point.
  virtual BOOL OnShowControlBarMenu(CPoint point);
  // Bars without a mini frame of their own answer null.
  virtual CKitMiniFrameWnd* CreateDefaultMiniframe(CRect /*rectInitial*/) { return nullptr; }
  // The icon the window carries (WM_GETICON), big or small.
  virtual HICON GetBarIcon(BOOL bBig);
  // The mini frame that held the bar has let it go.
  virtual void OnRemoveFromMiniFrame(CKitMiniFrameWnd* /*pMiniFrame*/) {}
  // The bar has a new parent window.
  virtual void OnAfterChangeParent(CWnd* /*pOldParent*/) {}
  // The tab window the bar is a tab of (through the wrapper a tab window
  // puts around a bar, or the tabbed bar it sits in), and in hWndTab the
  // window that stands in the tab; null when the bar is no tab.
  CKitTabStrip* GetParentTabWnd(HWND& hWndTab) const;
  // The tabbed bar whose tab the bar is; null when it is none.
  CKitDockingControlBar* GetParentTabbedBar() const;
  // The part of a tabbed bar that holds its tabs; null for any other bar.
  virtual CKitTabHost* GetTabHost() { return nullptr; }
  // Whether the bar only wraps a window that is no docking bar, so that the
  // window can stand in a tab like one.
  virtual BOOL IsWrapper() const { return FALSE; }
  // The mini frame that holds the bar lays it out again, else the dock
  // site's dock manager lays out the frame.
  virtual void AdjustDockingLayout(HDWP hdwp = nullptr);
  // rect in screen coordinates. Bars that cannot float answer FALSE.
  virtual BOOL FloatControlBar(CRect /*rect*/, int /*nDockMethod*/ = DOCK_BY_NONE, BOOL /*bShow*/ = TRUE) {
    return FALSE;
  }

  // The bar's record in a saved layout: its side and whether it shows.
  void Serialize(CArchive& ar) override;
  // The bar's owner and the frames above it see a message first (their
  // accelerators, their keys while a menu is open), then the bar's
  // controls step through with the keyboard as in a dialog.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Calls forwarded to the frame that docks the bar. A bar without a dock
  // site (one in a dialog or an application bar) does nothing: the queries
  // answer FALSE or null, InsertControlBar and AdjustDockingLayoutRect TRUE.
  BOOL AddControlBar(CKitBaseControlBar* pBar);
  BOOL InsertControlBar(CKitBaseControlBar* pBar, CKitBaseControlBar* pTarget, BOOL bAfter = TRUE);
  void RemoveControlBarFromDockManager(CKitBaseControlBar* pBar, BOOL bDestroy = TRUE, BOOL bAdjustLayout = FALSE,
                                       BOOL bAutoHide = FALSE);
  // Docks this bar on the frame: the dock site, or the frame above the bar
  // when bUseDockSite is FALSE.
  BOOL DockToParentFrame(BOOL bUseDockSite = TRUE);
  CKitBaseControlBar* ControlBarFromPoint(CPoint point, int nSensitivity, BOOL bExactBar = FALSE,
                                          CRuntimeClass* pRTCBarType = nullptr);
  // Caps a rectangle docking at the side at the share of the client area
  // docked bars may take; TRUE when it was cut.
  BOOL AdjustDockingLayoutRect(CRect& rect, DWORD dwAlignment);
  // The dock manager of the bar's dock site; null without one (and then the
  // bar no longer expects one when it sits in a dialog or application bar).
  CKitDockManager* GetDockSiteManager() const;
  static BOOL IsDockSiteOptional() { return s_bDockSiteOptional; }

  // Created with a dialog parent: the looks paint it in dialog colours.
  BOOL IsDialogControl() const { return m_bIsDialogControl; }
  void SetDialogControl(BOOL bDialog) { m_bIsDialogControl = bDialog; }
  CKitDockBarRow* GetDockBarRow() const { return m_pDockBarRow; }
  CRect& GetRowPlanRect() { return m_rectRowPlan; }

  // The key a bar's registry state lives under. The id, when there is one,
  // is set apart from the index, so that bar 1 with id 0x23 and bar 12 with
  // id 0x3 keep keys of their own.
  static CString FormatStateKey(LPCTSTR lpszPath, LPCTSTR lpszPrefix, int nIndex, UINT uiID);

  DWORD m_dwAllowedAlignment = 0;
  DWORD m_dwBarStyle = 0;
  DWORD m_dwControlBarStyle = 0;
  BOOL m_bRecentVisible = FALSE;
  BOOL m_bRestoredFromRegistry = FALSE;
  CKitDockBar* m_pParentDockBar = nullptr;
  CKitDockBarRow* m_pDockBarRow = nullptr;
  CFrameWnd* m_pDockSite = nullptr;
  int m_nBarDockMode = 0;
  BOOL m_bVerifyUniqueId = TRUE;
  CRect m_rectRowPlan{0, 0, 0, 0};
  BOOL m_bIsDialogControl = FALSE;
  LPCTSTR m_lpszDialogTemplate = nullptr;
  CSize m_sizeDialog{0, 0};

 protected:
  // A bar whose window goes leaves its dock bar's row and every list of the
  // dock manager (after the classes' own destruction handlers ran).
  // Commands, notifications and owner-drawn items of the controls in the
  // bar that the bar does not handle go on to its owner.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Makes the window of a dialog bar from m_lpszDialogTemplate.
  BOOL CreateDialogBar(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, CWnd* pParentWnd, UINT nID);
  static BOOL s_bDockSiteOptional;

 private:
  // The window procedure's handlers, one per message.
  LRESULT OnControlMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnPaintMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnEraseBkgndMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSizeMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSettingChangeMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnIdleUpdateCmdUIMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnHelpHitTestMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnInitDialogMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetIconMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnDestroyMessage(WPARAM wParam, LPARAM lParam);
};
