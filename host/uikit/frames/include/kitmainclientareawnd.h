// The MDI client area of the framework's MDI frame: the window object that
// subclasses the MDI client and gives it three modes. Plain MDI leaves the
// children as the MDI client makes them; MDI tabs put one tab window (a
// child of the frame) around the client, one tab per child; tab groups
// make tab windows inside the client, side by side or stacked, each child
// in one group without caption or sizing frame and filling its group.
#pragma once

#include <mfc.h>

#include "kittabwnd.h"

class CKitMDIChildWnd;
class CKitMDIFrameWnd;

// The tab settings the frame hands to the client area, applied to every
// tab window it makes.
struct MDITabSettings {
  MDITabSettings();
  int location;
  int style;
  int showIcons;
  int closeButton;
  int customTooltips;
  int autoColor;
  int activeFilesMenu;
  int reorderByDrag;
  int borderSize;
  int tabFrame;
};

class CKitMainClientAreaWnd : public CWnd {
  DECLARE_DYNAMIC(CKitMainClientAreaWnd)
 public:
  // Bits of GetMDITabsContextMenuAllowedItems.
  static constexpr DWORD MDITAB_NEW_VERT_GROUP = 1;
  static constexpr DWORD MDITAB_NEW_HORZ_GROUP = 2;
  static constexpr DWORD MDITAB_MOVE_TO_PREV = 4;
  static constexpr DWORD MDITAB_MOVE_TO_NEXT = 8;
  // Taken from a child entering a group, given back when groups go off.
  static const DWORD s_dwChildCaptionStyles;

  CKitMainClientAreaWnd();
  ~CKitMainClientAreaWnd() override;

  void EnableMDITabs(BOOL bEnable, const MDITabSettings& settings);
  void EnableMDITabbedGroups(BOOL bEnable, const MDITabSettings& settings);
  BOOL HasMDITabs() const { return m_bMDITabs; }
  BOOL HasTabGroups() const { return m_bTabGroups; }
  const MDITabSettings& GetTabSettings() const { return m_tabSettings; }

  // Makes pTabWnd (a new tab window when null) with the settings: a child
  // of the frame for MDI tabs, of this window for groups. Null on failure
  // (an allocated one is deleted).
  virtual CKitTabWnd* CreateTabWindow(CKitTabWnd* pTabWnd);
  void ApplyTabSettings(CKitTabWnd* pTabWnd);

  void RefreshTabs(BOOL bEnsureActiveVisible);
  void RefreshTabGroups(BOOL bEnsureActiveVisible);
  void SelectChildTab(HWND hwndChild);
  // A tab window made another tab active: its MDI child becomes the active
  // child (the tab's own activation goes through the MDI client).
  void OnTabActivated(CKitTabWnd* pTabWnd, int iTab);

  void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = adjustBorder) override;
  void LayoutTabGroups(LPRECT lpRect);
  void FitChildrenToTabWindow(CKitTabWnd* pTabWnd);

  CKitTabWnd* InsertTabGroup(CKitTabWnd* pAfter, CRect rectNew, BOOL bVertical);
  void RemoveTabGroup(CKitTabWnd* pGroup);
  BOOL MoveChildToTabGroup(CKitTabWnd* pSource, CKitTabWnd* pTarget, int nTab = -1);
  BOOL MoveActiveChildToAdjacentGroup(BOOL bNext);
  BOOL SplitActiveChildToNewGroup(BOOL bVertical);

  DWORD GetMDITabsContextMenuAllowedItems();
  BOOL IsMemberOfMDITabGroup(CWnd* pWnd);
  CKitTabWnd* GetActiveTabGroup() const;
  CKitTabWnd* GetTabGroupOfActiveChild() const;
  CKitTabWnd* GetFirstTabGroup() const;
  CKitTabWnd* TabGroupFromPoint(CPoint ptScreen) const;
  CKitTabWnd* GetNextTabGroup(CKitTabWnd* pGroup, BOOL bSilent);
  const CObList& GetTabGroups() const { return m_lstTabGroups; }
  int GetGroupAlignment() const { return m_nGroupAlignment; }
  void CloseChildren(CKitTabWnd* pTabWnd);
  BOOL KeepsClientEdge();

  // The saved arrangement (an archive in one registry value).
  void Serialize(CArchive& ar) override;
  void SerializeTabWindow(CArchive& ar, CKitTabWnd* pTabWnd, BOOL bLink);
  void SerializeOpenChildren(CArchive& ar);
  BOOL SaveState(LPCTSTR lpszProfileName, UINT nStateId);
  BOOL LoadState(LPCTSTR lpszProfileName, UINT nStateId);

  // Tab drags and group borders, as the group tab windows report them.
  // The frame of the drop place on the screen: the old one erased, the new
  // one drawn (either may be null or empty).
  virtual void DrawDropFrame(const CRect* pNew, const CRect* pOld);

  CKitTabWnd m_wndTab;
  BOOL m_bTabsVisible = FALSE;
  BOOL m_bMDITabs = FALSE;
  CImageList m_imlTabIcons;
  CMap<HICON, HICON, int, int> m_mapTabIcons{10};
  MDITabSettings m_tabSettings;
  CObList m_lstTabGroups{10};
  CMap<CWnd*, CWnd*, CImageList*, CImageList*> m_mapGroupImages{10};
  BOOL m_bTabGroups = FALSE;
  CObList m_lstRetiredGroups{10};
  int m_nGroupAlignment = 0;
  int m_nResizeMargin = 40;
  CRect m_rectDropFrame{0, 0, 0, 0};
  BOOL m_bDropVertical = FALSE;
  int m_nNewGroupZone = 40;
  BOOL m_bLockUpdates = FALSE;
  int m_nLayoutRemainder = 0;
  CStringList m_lstRestoredDocs{10};

  static HCURSOR s_hcurDropInside;
  static HCURSOR s_hcurDropOutside;

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CKitMDIFrameWnd* GetMDIFrame() const;
  HWND GetActiveChild() const;
  // The window of a group's tab, as a framework child (null otherwise).
  static CKitMDIChildWnd* ChildOfTab(CKitTabWnd* pTabWnd, int iTab);
  BOOL IsGroup(CWnd* pWnd) const;
  void SetClientEdge(BOOL bEdge);
  void RedrawAll(UINT flags);
  LRESULT OnMDIDestroy(WPARAM wParam, LPARAM lParam);
  LRESULT OnMDINext(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetDragBounds(WPARAM wParam, LPARAM lParam);
  LRESULT OnDragComplete(WPARAM wParam, LPARAM lParam);
  LRESULT OnTabGroupMouseMove(WPARAM wParam, LPARAM lParam);
  LRESULT OnMoveTabComplete(WPARAM wParam, LPARAM lParam);
  void EraseDropFrame();
};
