// What the docking code asks of the bars that hold other bars as tabs, and of
// their tab windows. The tabbed bars and tab windows live above the docking
// code: they implement these interfaces, and the tabs register with the
// docking code the tabbed bar classes a tab drop makes and the readers of
// their saved layouts (KitGetTabLinks).
#pragma once

#include <mfc.h>

class CKitBaseControlBar;
class CKitDockingControlBar;

// The tabbed styles a docking pane is created with: the class of tabbed bar
// made when another pane is dropped onto it as a tab.
constexpr DWORD BAR_TABBED_STYLE_TABS = 0x20;
constexpr DWORD BAR_TABBED_STYLE_OUTLOOK = 0x40;

// A tab window: a strip of tabs, each standing for one window of which only
// the active tab's is shown. A bar is a tab when its parent is one (or a
// wrapper that is).
class CKitTabStrip {
 public:
  virtual ~CKitTabStrip() = default;
  // The tab window itself.
  virtual CWnd* GetTabStripWnd() = 0;
  virtual int GetTabsNum() const = 0;
  virtual int GetVisibleTabsNum() const = 0;
  // Whether the tab shows on the strip (its window may still be hidden
  // behind the active tab's); FALSE for no such tab.
  virtual BOOL IsTabVisible(int iTab) const = 0;
  virtual BOOL ShowTab(int iTab, BOOL bShow = TRUE, BOOL bRecalcLayout = TRUE, BOOL bActivate = FALSE) = 0;
  virtual BOOL IsHideSingleTab() const = 0;
  virtual int GetActiveTab() const = 0;
  virtual BOOL SetActiveTab(int iTab) = 0;
  // The window in the tab (a wrapper, when the tab wraps one); null for no
  // such tab.
  virtual CWnd* GetTabWnd(int iTab) const = 0;
  // The bar itself where the tab wraps it.
  virtual CWnd* GetTabWndNoWrapper(int iTab) const = 0;
  virtual BOOL GetTabLabel(int iTab, CString& strLabel) const = 0;
  virtual BOOL SetTabLabel(int iTab, const CString& strLabel) = 0;
  virtual BOOL SetTabHicon(int iTab, HICON hIcon) = 0;
  // The tab the window stands in, -1 for none.
  virtual int GetTabFromHwnd(HWND hwnd) const = 0;
  virtual BOOL IsTabDetachable(int iTab) const = 0;
  virtual BOOL AddTab(CWnd* pTabWnd, LPCTSTR lpszTabLabel, UINT uiImageId = (UINT)-1, BOOL bDetachable = TRUE) = 0;
  virtual BOOL RemoveTab(int iTab, BOOL bRecalcLayout = TRUE) = 0;
  // The page the tabs' windows fill, in the tab window's client
  // coordinates; empty for a strip that lays out no page of its own.
  virtual CRect GetWindowArea() const { return CRect(0, 0, 0, 0); }
  // The tab moves to the place nDest among the tabs (-1: the end); the
  // active tab stays the active one.
  virtual void MoveTab(int nSource, int nDest) = 0;
  // The tab (-1: the active one) leaves the strip and its bar floats, or
  // goes home for DOCK_BY_DOUBLE_CLICK; FALSE when it may not leave.
  virtual BOOL DetachTab(int nDockMethod, int nTabNum = -1, BOOL bHide = FALSE) = 0;
};

// The tab window a window is, null when it is none.
CKitTabStrip* KitTabStripOf(CWnd* pWnd);

// A docking bar whose client area is one tab window holding other bars as
// tabs. The bar answers CKitBaseControlBar::GetTabHost with this part of
// itself.
class CKitTabHost {
 public:
  virtual ~CKitTabHost() = default;
  // Its tab window; null until the bar's window has one.
  virtual CKitTabStrip* GetTabStrip() const = 0;
  // Puts a bar in as a tab, labelled with its caption.
  virtual BOOL AddTab(CWnd* pNewBar, BOOL bVisible = TRUE, BOOL bSetActive = TRUE, BOOL bDetachable = TRUE) = 0;
  // Shows or hides the bar's tab; FALSE when the bar holds no such tab.
  virtual BOOL ShowTab(CWnd* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate) = 0;
  // A bar that goes with its window, and with its last tab.
  virtual void SetAutoDestroy(BOOL bAutoDestroy) = 0;

  // The saved docking layout. A tabbed bar has no control id of its own: it
  // is found again by its first tab's, -1 when it has no window or no tabs
  // (and then it is not written).
  virtual int GetFirstTabID() const = 0;
  // Writes the tabs' ids, the bar and its tab window's state (read back by
  // KitTabLinks::loadTabbedBar).
  virtual void StoreInLayout(CArchive& ar) = 0;
  // The tab window's state alone, for a bar the frame keeps in place; read
  // back by LoadTabWindowState.
  virtual void SerializeTabWindow(CArchive& ar) = 0;
  // Reads what SerializeTabWindow wrote; it waits with the bar until the
  // layout is applied (ApplyLoadedTabState) or dropped
  // (DiscardLoadedTabState).
  virtual void LoadTabWindowState(CArchive& ar) = 0;
  virtual void ApplyLoadedTabState() = 0;
  virtual void DiscardLoadedTabState() = 0;
  // A bar read by KitTabLinks::loadTabbedBar gets its window in the frame
  // and its saved tab state, then gathers its tabs from wherever they are.
  virtual BOOL CreateLoadedWindow(CWnd* pDockSite) = 0;
  virtual void GatherLoadedTabs() = 0;
};

// The tabbed bar part of a window, null for any other window.
CKitTabHost* KitTabHostOf(CWnd* pWnd);
// The id a saved layout finds the bar by when it is a tabbed bar, -1 for
// any other bar.
int KitFirstTabID(CKitBaseControlBar* pBar);

// What the tabs fill of the docking code's needs at start-up
// (kitdockingneeds.h). Without them
// (a program of the docking code alone) no pane becomes a tab of another,
// and a saved layout holding a tabbed bar is refused.
struct KitTabLinks {
  // The class of every tab window: a window of another class is no tab
  // strip, which the docking code asks of many windows.
  CRuntimeClass* pTabStripWnd = nullptr;
  // The tabbed bar made when a pane is dropped onto another as a tab, and
  // the one the outlook tabbed style asks for.
  CRuntimeClass* pTabbedBar = nullptr;
  CRuntimeClass* pOutlookBar = nullptr;
  // Whether tabbed bars show their tabs at the top; the outline of a tab
  // drop follows it.
  BOOL (*tabsOnTop)() = nullptr;
  // Reads a tabbed bar StoreInLayout wrote into a new bar without a window,
  // listed in lstLoaded (the caller's until the layout is applied); the
  // tabs' ids go to lstTabIDs. Throws on a damaged record.
  CKitDockingControlBar* (*loadTabbedBar)(CArchive& ar, CList<UINT, UINT>& lstTabIDs, CObList& lstLoaded) = nullptr;
  // Reads and drops what SerializeTabWindow wrote, for a bar that is gone.
  void (*skipTabWindowState)(CArchive& ar) = nullptr;
  // Takes a pane that is a tab out of its tabbed bar, the pane keeping its
  // window (the bar goes when it is left empty and made to go with its last
  // tab); FALSE when the pane is no tab.
  BOOL (*leaveTabGroup)(CKitDockingControlBar* pBar) = nullptr;
};
// A pane that is a tab leaves its group before a saved layout puts it
// elsewhere; nothing for any other pane.
void KitLeaveTabGroup(CKitDockingControlBar* pBar);
KitTabLinks& KitGetTabLinks();
