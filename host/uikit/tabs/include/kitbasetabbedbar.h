// The docking bar that holds other bars as the tabs of one tab window.
#pragma once

#include <mfc.h>

#include "kitbasetabwnd.h"
#include "kitdockingcontrolbar.h"

// A docking bar whose client area is one tab window holding other bars as
// tabs. Its caption follows the active tab; it goes away with its last tab.
// The docking code reaches it as the bar's CKitTabHost.
class CKitBaseTabbedBar : public CKitDockingControlBar, public CKitTabHost {
  DECLARE_DYNCREATE(CKitBaseTabbedBar)
 public:
  explicit CKitBaseTabbedBar(BOOL bAutoDestroy = FALSE);
  ~CKitBaseTabbedBar() override;
  virtual CKitBaseTabWnd* GetUnderlyingTabWnd() const { return m_pTabWnd; }
  CKitTabHost* GetTabHost() override { return this; }
  CKitTabStrip* GetTabStrip() const override { return GetUnderlyingTabWnd(); }
  CKitBaseTabWnd* GetUnderlinedWindow() const { return GetUnderlyingTabWnd(); }
  virtual int GetTabsNum() const { return m_pTabWnd ? m_pTabWnd->GetTabsNum() : 0; }
  virtual int GetVisibleTabsNum() const { return m_pTabWnd ? m_pTabWnd->GetVisibleTabsNum() : 0; }
  virtual BOOL IsHideSingleTab() const { return m_pTabWnd ? m_pTabWnd->IsHideSingleTab() : FALSE; }
  virtual BOOL IsDestroyedWhenEmpty() const { return TRUE; }
  // Puts a bar in as a tab, labelled with its caption. Another tabbed bar
  // hands its tabs over and goes (FALSE then).
  BOOL AddTab(CWnd* pNewBar, BOOL bVisible = TRUE, BOOL bSetActive = TRUE, BOOL bDetachable = TRUE) override;
  // Takes the tab out and floats its bar; FALSE for a window that is no bar.
  virtual BOOL FloatTab(CWnd* pBar, int nTabID, int nDockMethod, BOOL bHide = FALSE);
  virtual BOOL DetachControlBar(CWnd* pBar, BOOL bHide = FALSE);
  // Takes the tab holding the bar out; FALSE when it holds none, and when the
  // last tab went and the bar with it.
  virtual BOOL RemoveControlBar(CWnd* pBar);
  BOOL ShowTab(CWnd* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate) override;
  virtual CWnd* FindBarByID(UINT uBarID);
  virtual CWnd* FindBarByTabNumber(int nTabNum, BOOL bGetWrappedBar = FALSE);
  virtual void ApplyRestoredTabInfo(BOOL bUseTabIndexes = FALSE);
  void SerializeTabWindow(CArchive& ar) override;
  virtual void SaveSiblingBarIDs(CArchive& ar);
  static void LoadSiblingBarIDs(CArchive& ar, CList<UINT, UINT>& lstBarIDs);
  virtual void SetCaptionFollowsTab(BOOL bFollow) { m_bCaptionFollowsTab = bFollow; }
  virtual BOOL IsCaptionFollowsTab() const { return m_bCaptionFollowsTab; }
  virtual void OnActivateTab(int /*iTabNum*/) {}
  void SetAutoDestroy(BOOL bAutoDestroy) override { m_bAutoDestroy = bAutoDestroy; }
  void RecalcLayout() override;
  void Serialize(CArchive& ar) override;
  // The bar's own icon, else the active tab's.
  HICON GetBarIcon(BOOL bBig) override;
  // The base bar's rule: as a tab by its tab, else by its style.
  BOOL CanFloat() const override;
  // Floated, its frame shows the active tab's icon.
  BOOL FloatControlBar(CRect rect, int nDockMethod = DOCK_BY_NONE, BOOL bShow = TRUE) override;
  // The bar's own values, then each tab's under the same profile.
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  // The tabs' order as it is now becomes the default order first.
  BOOL LoadState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  // A double click on a floating tabbed bar whose bars all know a docked
  // place of their own, while the tabbed bar knows none, sends each bar
  // home; the emptied tabbed bar goes (FALSE then).
  BOOL DockControlBar(CKitBaseControlBar* pDockBar, LPCRECT lpRect, int nDockMethod) override;
  // Each tab remembers where it was tabbed before the bar leaves its place.
  void UndockControlBar(BOOL bDelay = FALSE) override;
  // The tab identifiers in their present order become the default order.
  void StoreDefaultTabsOrder();
  const CArray<int, int>& GetDefaultTabsOrder() const { return m_arDefaultTabsOrder; }
  // The tabs that may go become auto-hidden panes of one group; the bar
  // stays with the rest.
  CKitAutoHideToolBar* SetAutoHideMode(BOOL bMode, DWORD dwAlignment, CKitAutoHideToolBar* pCurrAutoHideToolBar = nullptr,
                                       BOOL bUseTimer = TRUE) override;
  // The active tab's label became the caption: shown on the bar (docked) or
  // on its mini frame (floating).
  void FollowActiveTabCaption(const CString& strLabel);
  // The last tab went: the bar leaves the layout and is destroyed.
  void DestroyEmpty();
  // One tab is left and single tabs are hidden: its bar takes this bar's
  // place.
  void ReplaceBySingleTab(int nDockMethod);

  // The saved docking layout. The id of the first tab, -1 without a window
  // or tabs (the bar is not written then).
  int GetFirstTabID() const override;
  // Writes the tabs' ids, the bar and its tab window's state.
  void StoreInLayout(CArchive& ar) override;
  // Reads what StoreInLayout wrote into a new bar without a window, listed
  // in lstLoaded (the caller's until the layout is applied); the tabs' ids
  // go to lstTabIDs.
  static CKitBaseTabbedBar* LoadFromLayout(CArchive& ar, CList<UINT, UINT>& lstTabIDs, CObList& lstLoaded);
  // The tab window's state SerializeTabWindow wrote, read and dropped.
  static void SkipTabWindowState(CArchive& ar);
  // The tab window's state read for this bar waits in m_lstLoadedTabInfo
  // until the layout is applied; a bar that had no tabs takes none back
  // (and is not hidden as a bar whose every tab is).
  void LoadTabWindowState(CArchive& ar) override;
  void ApplyLoadedTabState() override;
  void DiscardLoadedTabState() override { m_lstLoadedTabInfo.RemoveAll(); }
  // Gives a bar read from a layout its window in the frame and its saved
  // tab state, then gathers its tabs from wherever they are.
  BOOL CreateLoadedWindow(CWnd* pDockSite) override;
  void GatherLoadedTabs() override;

  BOOL m_bAutoDestroy = FALSE;
  CKitBaseTabWnd* m_pTabWnd = nullptr;
  // What a layout read for the bar, until its window exists.
  CList<CKitRestoredTabInfo, const CKitRestoredTabInfo&> m_lstLoadedTabInfo;
  int m_iLoadedActiveTab = 0;
  DWORD m_dwLoadedStyle = 0;
  BOOL m_bCaptionFollowsTab = TRUE;
  BOOL m_bTabsForTabDocking = FALSE;
  // The tabs' identifiers in their order before a saved state was loaded.
  CArray<int, int> m_arDefaultTabsOrder;
  // Set while the window goes: the tabs then keep the places they know.
  BOOL m_bDestroying = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
};

// Registers with the docking code the tabbed bar classes a tab drop makes and
// the readers of a tabbed bar's saved layout: its need of the tabs
// (KitDockingNeeds::tabs). KitInstall calls it at a program's start; calling
// it again puts back what a test replaced.
void KitInstallTabs();
