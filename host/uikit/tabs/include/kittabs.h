// Tab windows, tabbed bars, the caption bar, the outlook bar, the tasks pane
// and the toolbox: what the looks read of them. Fields and queries carry
// the values of a fresh object; the tabs work fills in the behaviour and
// keeps these names.
#pragma once

#include <mfc.h>

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kittoolbars.h"

class CKitBaseTabWnd : public CWnd {
  DECLARE_DYNCREATE(CKitBaseTabWnd)
 public:
  enum Location { LOCATION_BOTTOM = 0, LOCATION_TOP = 1 };
  // Tab styles by number: 0 three-dimensional, 1 and 2 flat, 3 to 7 the
  // three-dimensional variants the looks tell apart by IsStyle...Tab.
  enum Style { STYLE_3D = 0, STYLE_FLAT = 1, STYLE_FLAT_VERT = 2, STYLE_3D_SCROLLED = 3, STYLE_3D_4 = 4,
               STYLE_3D_5 = 5, STYLE_3D_6 = 6, STYLE_3D_7 = 7 };
  // The tab windows' fixed margin around a tab's content.
  static constexpr int TAB_IMAGE_MARGIN = 4;

  ~CKitBaseTabWnd() override;

  Location GetLocation() const { return m_location; }
  Style GetStyle() const { return m_style; }
  BOOL IsFlatTab() const { return m_style == STYLE_FLAT || m_style == STYLE_FLAT_VERT; }
  BOOL IsStyle4Tab() const { return m_style == STYLE_3D_4; }
  BOOL IsStyle5Tab() const { return m_style == STYLE_3D_5; }
  BOOL IsStyle67Tab() const { return m_style == STYLE_3D_6 || m_style == STYLE_3D_7; }
  void GetTabsRect(CRect& rect) const { rect = m_rectTabsArea; }
  int GetTabsHeight() const { return m_bHideTabs ? 0 : m_nTabsHeight; }
  int GetFirstVisibleTabNum() const { return m_nFirstVisibleTab; }
  int GetActiveTab() const { return m_iActiveTab; }
  int GetTabsNum() const { return static_cast<int>(m_arTabs.GetSize()); }
  int GetVisibleTabsNum() const;
  BOOL IsTabVisible(int iTab) const;
  // The tab under the mouse, -1 when none.
  int GetHighlightedTab() const { return m_iHighlighted; }
  BOOL IsDialogControl() const { return m_bIsDialogControl; }
  BOOL IsLabelNoPrefix() const { return m_bLabelNoPrefix; }
  BOOL IsTabsColored() const { return m_bHasTabColors; }
  CImageList* GetImageList() const { return m_pImageList; }
  CSize GetImageSize() const { return m_sizeImage; }

  // Per tab; a bad index answers FALSE, -1 or null.
  int AddTab(LPCTSTR lpszLabel, BOOL bVisible = TRUE, int iIcon = -1);
  BOOL GetTabLabel(int iTab, CString& strLabel) const;
  BOOL SetTabLabel(int iTab, const CString& strLabel);
  COLORREF GetTabBkColor(int iTab) const;
  BOOL SetTabBkColor(int iTab, COLORREF clr);
  COLORREF GetTabTextColor(int iTab) const;
  int GetTabIcon(int iTab) const;
  HICON GetTabHicon(int iTab) const;
  BOOL HasImage(int iTab) const;

  struct TabInfo {
    CString strLabel;
    BOOL bVisible = TRUE;
    int iIcon = -1;
    HICON hIcon = nullptr;
    COLORREF clrBack = (COLORREF)-1;
    COLORREF clrText = (COLORREF)-1;
  };
  CArray<TabInfo*, TabInfo*> m_arTabs;
  Location m_location = LOCATION_BOTTOM;
  Style m_style = STYLE_3D;
  CRect m_rectTabsArea{0, 0, 0, 0};
  int m_nTabsHeight = 0;
  BOOL m_bHideTabs = FALSE;
  int m_nFirstVisibleTab = 0;
  int m_iActiveTab = -1;
  int m_iHighlighted = -1;
  BOOL m_bIsDialogControl = FALSE;
  BOOL m_bLabelNoPrefix = FALSE;
  BOOL m_bHasTabColors = FALSE;
  CImageList* m_pImageList = nullptr;
  CSize m_sizeImage{0, 0};

 private:
  const TabInfo* Tab(int iTab) const;
};

class CKitTabWnd : public CKitBaseTabWnd {
  DECLARE_DYNCREATE(CKitTabWnd)
 public:
  BOOL SetActiveTab(int iTab);
};

// The scroll and close buttons of a tab window.
class CKitTabButton : public CKitButton {
  DECLARE_DYNCREATE(CKitTabButton)
 public:
  CKitBaseTabWnd* GetTabWnd() const { return m_pTabWnd; }
  CKitBaseTabWnd* m_pTabWnd = nullptr;
};

// A docking bar that shows docking bars as tabs.
class CKitBaseTabbedBar : public CKitDockingControlBar {
  DECLARE_DYNCREATE(CKitBaseTabbedBar)
 public:
  CKitBaseTabbedBar() { m_bVerifyUniqueId = FALSE; }
  virtual CKitBaseTabWnd* GetUnderlinedWindow() const { return m_pTabWnd; }
  int GetTabsNum() const { return m_pTabWnd ? m_pTabWnd->GetTabsNum() : 0; }
  CKitBaseTabWnd* m_pTabWnd = nullptr;
  BOOL m_bTabsForTabDocking = FALSE;
};

class CKitTabbedControlBar : public CKitBaseTabbedBar {
  DECLARE_DYNCREATE(CKitTabbedControlBar)
};

// Wraps a window that is not a docking bar so that it can sit in a tab.
class CKitDockingCBWrapper : public CKitDockingControlBar {
  DECLARE_DYNCREATE(CKitDockingCBWrapper)
 public:
  HWND GetWrappedWnd() const { return m_hWrapped; }
  HWND m_hWrapped = nullptr;
};

class CKitTabbedToolbar : public CKitToolBar {
  DECLARE_DYNCREATE(CKitTabbedToolbar)
 public:
  CKitTabWnd* GetTabWnd() { return &m_wndTabs; }
  CKitTabWnd m_wndTabs;
};

class CKitCaptionBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitCaptionBar)
 public:
  // -1: the look's colours.
  COLORREF m_clrBarBackground = (COLORREF)-1;
  COLORREF m_clrBarText = (COLORREF)-1;
  COLORREF m_clrBarBorder = (COLORREF)-1;
  BOOL m_bFlatBorder = FALSE;
};

class CKitOutlookBar : public CKitBaseTabbedBar {
  DECLARE_DYNCREATE(CKitOutlookBar)
};

// One page of the outlook bar; it paints its own background.
class CKitOutlookBarPane : public CKitToolBar {
  DECLARE_DYNCREATE(CKitOutlookBarPane)
 public:
  BOOL HasBackgroundImage() const { return m_bHasBackgroundImage; }
  // The pane paints its own background: its colour when it has one.
  virtual void OnEraseWorkArea(CDC* pDC, CRect rectWorkArea);
  COLORREF m_clrBackColor = (COLORREF)-1;
  COLORREF m_clrTransparentColor = (COLORREF)-1;
  BOOL m_bHasBackgroundImage = FALSE;
};

class CKitOutlookButton : public CKitToolbarButton {
  DECLARE_DYNCREATE(CKitOutlookButton)
};

class CKitTasksPane;
class CKitTasksGroup;

class CKitTask : public CObject {
  DECLARE_DYNCREATE(CKitTask)
 public:
  CKitTasksGroup* m_pGroup = nullptr;
  CString m_strName;
  int m_nIcon = -1;
  UINT m_uiCommandID = 0;  // 0: a label, not a command
  BOOL m_bVisible = TRUE;
  BOOL m_bEnabled = TRUE;
  BOOL m_bIsBold = FALSE;
  BOOL m_bIsSeparator = FALSE;
  COLORREF m_clrText = (COLORREF)-1;
  COLORREF m_clrTextHot = (COLORREF)-1;
  CRect m_rect{0, 0, 0, 0};
};

class CKitTasksGroup : public CObject {
  DECLARE_DYNCREATE(CKitTasksGroup)
 public:
  CKitTasksPane* m_pPane = nullptr;
  int m_nPageID = 0;
  CString m_strName;
  BOOL m_bIsSpecial = FALSE;
  BOOL m_bIsCollapsed = FALSE;
  HICON m_hIcon = nullptr;
  CSize m_sizeIcon{0, 0};
  COLORREF m_clrText = (COLORREF)-1;
  COLORREF m_clrTextHot = (COLORREF)-1;
  CRect m_rect{0, 0, 0, 0};
  CRect m_rectGroup{0, 0, 0, 0};
  CObList m_lstTasks;
};

// The tasks pane: -1 in a metric means the look's value applies.
class CKitTasksPane : public CKitDockingControlBar {
  DECLARE_DYNCREATE(CKitTasksPane)
 public:
  int GetVertMargin() const { return m_nVertMargin; }
  int GetHorzMargin() const { return m_nHorzMargin; }
  int GetGroupVertOffset() const { return m_nGroupVertOffset; }
  int GetGroupCaptionHeight() const { return m_nGroupCaptionHeight; }
  int GetGroupCaptionHorzOffset() const { return m_nGroupCaptionHorzOffset; }
  int GetGroupCaptionVertOffset() const { return m_nGroupCaptionVertOffset; }
  int GetTasksHorzOffset() const { return m_nTasksHorzOffset; }
  int GetTasksIconHorzOffset() const { return m_nTasksIconHorzOffset; }
  int GetTasksIconVertOffset() const { return m_nTasksIconVertOffset; }
  BOOL IsWrapTasks() const { return m_bWrapTasks; }
  BOOL IsWrapLabels() const { return m_bWrapLabels; }

  int m_nVertMargin = -1;
  int m_nHorzMargin = -1;
  int m_nGroupVertOffset = -1;
  int m_nGroupCaptionHeight = -1;
  int m_nGroupCaptionHorzOffset = -1;
  int m_nGroupCaptionVertOffset = -1;
  int m_nTasksHorzOffset = -1;
  int m_nTasksIconHorzOffset = -1;
  int m_nTasksIconVertOffset = -1;
  BOOL m_bWrapTasks = FALSE;
  BOOL m_bWrapLabels = TRUE;
};

// The toolbox variant of the tasks pane and its parts.
class CKitToolBoxEx : public CKitTasksPane {
  DECLARE_DYNCREATE(CKitToolBoxEx)
};

class CKitToolBox : public CKitDockingControlBar {
  DECLARE_DYNCREATE(CKitToolBox)
};

class CKitToolBoxPage : public CWnd {
  DECLARE_DYNCREATE(CKitToolBoxPage)
};

class CKitToolBoxButton : public CObject {
  DECLARE_DYNCREATE(CKitToolBoxButton)
 public:
  BOOL IsChecked() const { return m_bIsChecked; }
  BOOL IsHighlighted() const { return m_bIsHighlighted; }
  BOOL m_bIsChecked = FALSE;
  BOOL m_bIsHighlighted = FALSE;
  CRect m_rect{0, 0, 0, 0};
  int m_iImageIndex = -1;
};
