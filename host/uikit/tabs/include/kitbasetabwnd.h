// The abstract tab window: an ordered list of tabs, each a label, an image,
// colours and one child window of which only the active tab's is shown; the
// active tab, image lists, automatic colours, tooltips, owner notifications
// and the saved tab state. The concrete windows lay the strip out, draw it
// and test points against it.
#pragma once

#include <mfc.h>

#include "kitdocking.h"
#include "kittabhost.h"

class CKitDockingCBWrapper;

// One tab. Created by the tab window when a tab is inserted and deleted by it
// when the tab goes.
class CKitTabInfo : public CObject {
 public:
  CKitTabInfo(const CString& strText, UINT uiIcon, CWnd* pWnd, int iTabID, BOOL bIsDetachable);
  ~CKitTabInfo() override;
  CKitTabInfo(const CKitTabInfo&) = delete;
  CKitTabInfo& operator=(const CKitTabInfo&) = delete;

  CString m_strText;
  UINT m_uiIcon = (UINT)-1;
  HICON m_hIcon = nullptr;
  CRect m_rect{0, 0, 0, 0};
  BOOL m_bVisible = TRUE;
  CWnd* m_pWnd = nullptr;
  BOOL m_bIsListView = FALSE;
  int m_nFullWidth = 0;
  int m_iTabID = 0;
  COLORREF m_clrText = (COLORREF)-1;
  COLORREF m_clrBack = (COLORREF)-1;
  BOOL m_bIconOnly = FALSE;
  BOOL m_bAlwaysShowToolTip = FALSE;
  BOOL m_bIsDetachable = TRUE;
};

// A tab as the saved state describes it, until the tabbed bar applies it.
struct CKitRestoredTabInfo {
  CString m_strText;
  BOOL m_bVisible = TRUE;
  UINT m_nControlBarID = 0;
  BOOL m_bIsDetachable = TRUE;
  COLORREF m_clrText = (COLORREF)-1;
  COLORREF m_clrBack = (COLORREF)-1;
};

// What a tooltip asks the owner: one record shared by every tab window,
// valid only while the request is sent.
struct CKitTabTooltipRequest {
  CString m_strText;
  class CKitBaseTabWnd* m_pTabWnd = nullptr;
  int m_nTabIndex = -1;
};

class CKitBaseTabWnd;

// The tab window's part in drag and drop: toolbar buttons dragged while
// toolbars are customized go to the tab window; anything else dragged over a
// tab brings that tab to the front.
class CKitTabDropTarget : public COleDropTarget {
 public:
  BOOL Register(CKitBaseTabWnd* pOwner);
  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;

  CKitBaseTabWnd* m_pOwner = nullptr;

 private:
  static BOOL Accepts(COleDataObject* pDataObject);
};

class CKitBaseTabWnd : public CWnd, public CKitTabStrip {
  DECLARE_DYNAMIC(CKitBaseTabWnd)
 public:
  enum Location { LOCATION_BOTTOM = 0, LOCATION_TOP = 1 };
  // Tab styles by code (see the tab window for their shapes).
  enum Style { STYLE_RAISED = 0, STYLE_FLAT = 1, STYLE_FLAT_SHARED_SCROLL = 2, STYLE_RAISED_SCROLLED = 3,
               STYLE_SLANTED = 4, STYLE_SLANTED_COMPACT = 5, STYLE_HALF_SLANTED = 6,
               STYLE_HALF_SLANTED_SCROLLED = 7 };
  // The names the looks use for the same codes.
  static constexpr Style STYLE_3D = STYLE_RAISED;
  static constexpr Style STYLE_FLAT_VERT = STYLE_FLAT_SHARED_SCROLL;
  static constexpr Style STYLE_3D_SCROLLED = STYLE_RAISED_SCROLLED;
  static constexpr Style STYLE_3D_4 = STYLE_SLANTED;
  static constexpr Style STYLE_3D_5 = STYLE_SLANTED_COMPACT;
  static constexpr Style STYLE_3D_6 = STYLE_HALF_SLANTED;
  static constexpr Style STYLE_3D_7 = STYLE_HALF_SLANTED_SCROLLED;

  // Horizontal text margin of a tab and the gap after its image.
  static constexpr int TabTextMargin = 4;
  static constexpr int TabImageMargin = 4;
  static constexpr int TAB_IMAGE_MARGIN = TabImageMargin;

  CKitBaseTabWnd();
  ~CKitBaseTabWnd() override;
  CWnd* GetTabStripWnd() override { return this; }

  // The strip and the layout: the concrete windows supply these.
  virtual BOOL IsPtInTabArea(CPoint point) const = 0;
  BOOL HitTabArea(CPoint point) const { return IsPtInTabArea(point); }
  virtual void GetTabArea(CRect& rectTabAreaTop, CRect& rectTabAreaBottom) const = 0;
  virtual BOOL AttachImageList(HIMAGELIST hImageList);
  virtual BOOL SetImageList(UINT uiID, int cx = 15, COLORREF clrTransp = RGB(255, 0, 255));
  virtual void ClearImageList();
  virtual void UpdateTabsHeight();
  virtual int GetTabsHeight() const { return m_nTabsHeight; }
  virtual void GetTabsRect(CRect& rect) const { rect.SetRectEmpty(); }
  virtual void RecalcLayout() = 0;

  // Adding and removing. A window whose control id is -1 cannot be a tab:
  // tabs are found again by that id when a saved layout is applied.
  virtual BOOL AddTab(CWnd* pTabWnd, UINT uiResTabLabel, UINT uiImageId = (UINT)-1, BOOL bDetachable = TRUE);
  BOOL AddTab(CWnd* pTabWnd, LPCTSTR lpszTabLabel, UINT uiImageId = (UINT)-1, BOOL bDetachable = TRUE) override;
  virtual void InsertTab(CWnd* pNewWnd, UINT uiResTabLabel, int nInsertAt, UINT uiImageId = (UINT)-1,
                         BOOL bDetachable = TRUE);
  virtual void InsertTab(CWnd* pNewWnd, LPCTSTR lpszTabLabel, int nInsertAt, UINT uiImageId = (UINT)-1,
                         BOOL bDetachable = TRUE);
  BOOL RemoveTab(int iTab, BOOL bRecalcLayout = TRUE) override;
  virtual void RemoveAllTabs();
  virtual BOOL DetachTab(int nDockMethod, int nTabNum = -1, BOOL bHide = FALSE);

  int GetVisibleTabsNum() const override;
  BOOL ShowTab(int iTab, BOOL bShow = TRUE, BOOL bRecalcLayout = TRUE, BOOL bActivate = FALSE) override;
  int GetTabsNum() const override { return m_iTabsNum; }
  int GetTabCount() const { return GetTabsNum(); }
  CWnd* GetTabWnd(int iTab) const override;
  CWnd* GetTabWindow(int iTab) const { return GetTabWnd(iTab); }
  CWnd* GetTabWndNoWrapper(int iTab) const override;
  virtual BOOL GetTabRect(int iTab, CRect& rect) const;
  BOOL GetTabLabel(int iTab, CString& strLabel) const override;
  BOOL GetTabText(int iTab, CString& strLabel) const { return GetTabLabel(iTab, strLabel); }
  BOOL SetTabLabel(int iTab, const CString& strLabel) override;
  BOOL SetTabText(int iTab, const CString& strLabel) { return SetTabLabel(iTab, strLabel); }
  virtual UINT GetTabIcon(int iTab) const;
  virtual BOOL SetTabIcon(int iTab, UINT uiIcon);
  virtual BOOL IsTabIconOnly(int iTab) const;
  virtual BOOL SetTabIconOnly(int iTab, BOOL bIconOnly = TRUE, BOOL bAlwaysShowToolTip = FALSE);
  BOOL SetTabHicon(int iTab, HICON hIcon) override;
  virtual HICON GetTabHicon(int iTab) const;
  virtual COLORREF GetTabBkColor(int iTab) const;
  virtual BOOL SetTabBkColor(int iTab, COLORREF color = (COLORREF)-1);
  virtual COLORREF GetTabTextColor(int iTab) const;
  virtual BOOL SetTabTextColor(int iTab, COLORREF color = (COLORREF)-1);
  BOOL IsTabDetachable(int iTab) const override;
  virtual BOOL EnableTabDetach(int iTab, BOOL bEnable);

  virtual BOOL StartRenameTab(int iTab);
  virtual BOOL RenameTab();
  virtual BOOL OnRenameTab(int /*iTab*/, CString& /*strName*/) { return TRUE; }
  virtual void EnableInPlaceEdit(BOOL bEnable) = 0;
  virtual void AdjustRenameEditRect(CRect& rectEdit) = 0;

  int GetActiveTab() const override { return m_iActiveTab; }
  virtual CWnd* GetActiveWnd() const;
  BOOL SetActiveTab(int iTab) override = 0;
  virtual int GetTabFromPoint(CPoint& pt) const;
  int GetTabFromHwnd(HWND hwnd) const override;
  int FindTabByWindow(HWND hwnd) const { return GetTabFromHwnd(hwnd); }
  virtual int GetTabByID(int id) const;
  virtual BOOL EnsureVisible(int /*iTab*/) { return FALSE; }

  virtual void SetActiveTabColor(COLORREF clr);
  virtual void SetActiveTabTextColor(COLORREF clr) { m_clrActiveTabFg = clr; }
  virtual COLORREF GetActiveTabColor() const;
  virtual COLORREF GetActiveTabTextColor() const;
  virtual CSize GetImageSize() const { return m_sizeImage; }
  virtual CImageList* GetImageList() const;
  virtual BOOL HasImage(int iTab) const;
  virtual void SetTabBorderSize(int nTabBorderSize, BOOL bRepaint = TRUE);
  virtual int GetTabBorderSize() const { return GetTabsHeight() < 1 ? 0 : m_nTabBorderSize; }
  virtual CWnd* FindTargetWnd(const CPoint& pt) = 0;
  virtual void ApplyRestoredTabInfo(BOOL bUseTabIndexes = FALSE);
  virtual CWnd* GetFirstVisibleTab(int iStartFrom, int& iTabNum);
  virtual CWnd* GetFirstVisibleTab(int& iTabNum) { return GetFirstVisibleTab(0, iTabNum); }
  virtual CWnd* GetLastVisibleTab(int& iTabNum);
  virtual void SwapTabs(int nFisrtTabID, int nSecondTabID);
  virtual void MoveTab(int nSource, int nDest);
  virtual CSize GetMaxWindowSize() const;
  virtual void OnChangeTabs() {}
  virtual void FireChangeActiveTab(int nNewTab);
  virtual BOOL FireChangingActiveTab(int nNewTab);
  virtual void SetLocation(Location location);
  Location GetLocation() const { return m_location; }
  BOOL IsTabVisible(int iTab) const override;
  virtual BOOL IsFlatTab() const { return FALSE; }
  virtual BOOL IsStyle4Tab() const { return FALSE; }
  virtual BOOL IsStyle5Tab() const { return FALSE; }
  virtual BOOL IsStyle6Tab() const { return FALSE; }
  BOOL IsStyle67Tab() const { return IsStyle6Tab(); }
  // The overlapping shapes: styles 4 to 7.
  BOOL IsOverlappingTab() const { return IsStyle4Tab() || IsStyle5Tab() || IsStyle6Tab(); }
  virtual BOOL IsTabDrawOption() const { return FALSE; }
  virtual BOOL IsInPlaceEdit() const { return m_bIsInPlaceEdit; }
  virtual int GetFirstShownTab() const { return -1; }
  int GetFirstVisibleTabNum() const { return GetFirstShownTab(); }
  BOOL IsHideSingleTab() const override { return m_bHideSingleTab; }
  virtual void HideSingleTab(BOOL bHide = TRUE);
  virtual BOOL IsColored() const;
  BOOL IsTabsColored() const { return IsColored(); }
  virtual BOOL OnDrop(COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
  virtual DROPEFFECT OnDragEnter(COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
  virtual void OnDragLeave() {}
  virtual DROPEFFECT OnDragOver(COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
  virtual void CleanUp();
  virtual int GetTabNumberToDetach(int nTabNum = -1) const { return nTabNum == -1 ? m_iActiveTab : nTabNum; }
  virtual CWnd* CreateWrapper(CWnd* pWndToWrap, LPCTSTR lpszTabLabel, BOOL bDetachable);
  virtual void InitAutoColors();
  virtual BOOL IsActivateOnButtonUp() const { return m_bActivateOnButtonUp; }

  void InvalidateTab(int iTab);
  void ResetImageList();
  void EnableAutoColor(BOOL bEnable = TRUE);
  BOOL IsAutoColor() const { return m_bIsAutoColor; }
  void SetAutoColors(const CArray<COLORREF, COLORREF>& arColors);
  const CArray<COLORREF, COLORREF>& GetAutoColors() const { return m_arAutoColors; }
  BOOL EnableCustomToolTips(BOOL bEnable = TRUE);
  BOOL SetTabsOrder(const CArray<int, int>& arOrder);
  int GetTabID(int iTab) const;
  int FindTabByBarID(UINT uiBarID, CKitTabInfo*& pTabInfo) const;
  void AutoDestroyWindow(BOOL bAutoDestroy = TRUE) { m_bAutoDestroyWindow = bAutoDestroy; }
  void HideInactiveWindow(BOOL bHide = TRUE) { m_bHideInactiveWnd = bHide; }
  void SetDrawNoPrefix(BOOL bNoPrefix, BOOL bRedraw = TRUE);
  BOOL IsDrawNoPrefix() const { return m_bDrawNoPrefix; }
  BOOL IsLabelNoPrefix() const { return m_bDrawNoPrefix; }
  BOOL IsDialogControl() const { return m_bIsDlgControl; }
  void EnableTabSwap(BOOL bEnable) { m_bEnableTabSwap = bEnable; }
  void EnableTabReorder(BOOL bEnable) { EnableTabSwap(bEnable); }
  BOOL IsTabSwapEnabled() const { return m_bEnableTabSwap; }
  BOOL LookupIconImage(HICON hIcon, int& iImage) const;
  void SetIconImage(HICON hIcon, int iImage) { m_mapIconImages.SetAt(hIcon, iImage); }
  // The tab under the mouse, -1 when none.
  int GetHighlightedTab() const { return m_iHighlighted; }
  CToolTipCtrl& GetToolTipCtrl() { return m_ToolTip; }
  void Serialize(CArchive& ar) override;
  // Renaming: Enter commits, Escape or a click elsewhere abandons.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Begins tracking the mouse after a press on the active tab, at the
  // press's point (client coordinates): the cursor may be elsewhere by the
  // time the press is handled.
  void StartTracking(CPoint ptPress);
  // Closes the rename edit without applying it.
  void EndRename();

  // The one request every tab window fills before asking for a tooltip.
  static CKitTabTooltipRequest m_TooltipRequest;

  // Fields, in the order the tab windows and the looks read them.
  BOOL m_bEnableWrapper = FALSE;
  BOOL m_bActivateLastVisibleTab = FALSE;
  BOOL m_bHighLightTabs = FALSE;
  BOOL m_bActivateOnRightClick = FALSE;
  Location m_location = LOCATION_BOTTOM;
  CArray<CKitTabInfo*, CKitTabInfo*> m_arTabs;
  int m_iTabsNum = 0;
  int m_iActiveTab = -1;
  int m_iTabBeforeDrag = -1;
  CImageList m_Images;
  HIMAGELIST m_hImageList = nullptr;
  CSize m_sizeImage{0, 0};
  CMap<HICON, HICON, int, int> m_mapIconImages;
  CToolTipCtrl m_ToolTip;
  BOOL m_bCustomToolTips = FALSE;
  int m_iCurTab = -1;
  int m_iNextTabID = 1;
  int m_nTabBorderSize = 2;
  int m_nTabsHeight = 0;
  BOOL m_bAutoDestroyWindow = FALSE;
  BOOL m_bHideInactiveWnd = TRUE;
  int m_iHighlighted = -1;
  int m_iPressed = -1;
  BOOL m_bActivateOnButtonUp = FALSE;
  BOOL m_bEnableTabSwap = TRUE;
  BOOL m_bHideSingleTab = FALSE;
  COLORREF m_clrActiveTabBk = (COLORREF)-1;
  COLORREF m_clrActiveTabFg = (COLORREF)-1;
  CBrush m_brActiveTab;
  CFont m_fntTabs;
  CFont m_fntTabsBold;
  BOOL m_bDrawNoPrefix = FALSE;
  BOOL m_bIsDlgControl = FALSE;
  BOOL m_bLockRedrawOnSwitch = FALSE;
  int m_iEditedTab = -1;
  CEdit* m_pInPlaceEdit = nullptr;
  BOOL m_bIsInPlaceEdit = FALSE;
  BOOL m_bReadyToDetach = FALSE;
  CPoint m_ptHot{0, 0};
  int m_nOffsetFromTabLeft = 0;
  CList<CKitRestoredTabInfo, const CKitRestoredTabInfo&> m_lstRestoredTabInfo;
  int m_iRestoredActiveTab = 0;
  Location m_restoredLocation = LOCATION_BOTTOM;
  CRuntimeClass* m_pWrapperRTC = nullptr;
  CKitTabDropTarget m_DropTarget;
  CArray<COLORREF, COLORREF> m_arAutoColors;
  BOOL m_bIsAutoColor = FALSE;
  BOOL m_bIsDefaultAutoColor = TRUE;
  int m_iPrevActiveTab = -1;
  BOOL m_bActiveTabChangeSent = FALSE;
  BOOL m_bUserSelectedTab = FALSE;

 protected:
  CKitTabInfo* Tab(int iTab) const { return iTab >= 0 && iTab < m_iTabsNum ? m_arTabs[iTab] : nullptr; }
  // Sends a notification to the parent and then to the top-level frame when
  // that is another window; the first non-zero reply of either, as asked.
  LRESULT NotifyOwners(UINT message, WPARAM wParam, LPARAM lParam, BOOL bStopAtParentVeto);
  // Takes the record out of the list and releases it and, when asked, its window.
  void DeleteTabRecord(CKitTabInfo* pTab);
  // The redraw the colour changes ask of an existing window.
  void RedrawNow();

  // Activates a tab the user pressed; FALSE when the owner vetoed.
  BOOL ActivateByUser(int iTab);
  // Activates a tab (pressed, or brought forward by a drag over it) and tells
  // the owners once; FALSE when the owner vetoed.
  BOOL ActivateAndTell(int iTab);
  friend class CKitTabDropTarget;
  static BOOL IsMDIClientArea(CWnd* pWnd);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg void OnSysColorChange();
  afx_msg BOOL OnNeedTipText(UINT id, NMHDR* pNMH, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
