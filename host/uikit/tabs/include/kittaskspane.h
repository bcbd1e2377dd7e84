// The tasks pane: a docking bar that shows one of several pages; a page is
// a list of groups whose captions collapse their bodies, and a body holds
// tasks: command links that post their command to the owner, labels,
// separators and child windows. The pane keeps a browser-like history of
// the pages shown, with Back, Forward and Home.
//
//   int page = pane.AddPage("Logs");
//   int group = pane.AddGroup(page, "Capture");
//   pane.AddTask(group, "Start capture", 0, ID_CAPTURE_START);
//   pane.SetActivePage(page);
#pragma once

#include <mfc.h>

#include <memory>

#include "kitdockingcontrolbar.h"
#include "kitminiframewnd.h"
#include "kitpopupmenu.h"

class CKitTasksPane;
class CKitTasksGroup;
class CKitTasksPanePage;
class CRecentFileList;

class CKitTasksPanePage : public CObject {
 public:
  CKitTasksPanePage(LPCTSTR lpszName, CKitTasksPane* pPane) : m_strName(lpszName), m_pPane(pPane) {}
  ~CKitTasksPanePage() override { m_pPane = nullptr; }

  CString m_strName;
  CKitTasksPane* m_pPane = nullptr;
};

class CKitTask : public CObject {
  DECLARE_DYNCREATE(CKitTask)
 public:
  CKitTask() = default;
  // A null text makes a separator; an empty one an empty label.
  CKitTask(CKitTasksGroup* pGroup, LPCTSTR lpszName, int nIcon, UINT uiCommandID, DWORD dwUserData = 0,
           HWND hwndTask = nullptr, BOOL bAutoDestroy = FALSE, int nWindowHeight = 0);
  // Destroys the task's window when it owns it.
  ~CKitTask() override;

  CKitTasksGroup* m_pGroup = nullptr;
  CString m_strName;
  int m_nIcon = -1;
  UINT m_uiCommandID = 0;  // 0: a label, not a command
  DWORD m_dwUserData = 0;
  HWND m_hwndTask = nullptr;
  BOOL m_bAutoDestroy = FALSE;
  BOOL m_bVisible = TRUE;
  BOOL m_bEnabled = TRUE;
  int m_nWindowHeight = 0;
  BOOL m_bBold = FALSE;
  BOOL m_bSeparator = FALSE;
  COLORREF m_clrText = (COLORREF)-1;
  COLORREF m_clrTextHot = (COLORREF)-1;
  CRect m_rect{0, 0, 0, 0};
};

// A group: a caption line over a body of tasks that the caption collapses.
class CKitTasksGroup : public CObject {
  DECLARE_DYNCREATE(CKitTasksGroup)
 public:
  CKitTasksGroup() = default;
  CKitTasksGroup(CKitTasksPanePage* pPage, LPCTSTR lpszName, BOOL bBottom, BOOL bSpecial, HICON hIcon);
  // Deletes the group's tasks.
  ~CKitTasksGroup() override;

  CKitTasksPane* m_pPane = nullptr;
  CKitTasksPanePage* m_pPage = nullptr;
  CString m_strName;
  BOOL m_bBottom = FALSE;
  BOOL m_bSpecial = FALSE;
  BOOL m_bCollapsed = FALSE;
  HICON m_hIcon = nullptr;
  CSize m_sizeIcon{0, 0};
  COLORREF m_clrText = (COLORREF)-1;
  COLORREF m_clrTextHot = (COLORREF)-1;
  CRect m_rectCaption{0, 0, 0, 0};
  CRect m_rectTasks{0, 0, 0, 0};
  CObList m_lstTasks{10};
};

// The command update of the tasks: m_nIndex is the group, m_pOther the pane.
class CTaskCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn = TRUE) override;
  void SetCheck(int /*nCheck*/ = 1) override {}
  void SetRadio(BOOL /*bOn*/ = TRUE) override {}
  void SetText(LPCTSTR lpszText) override;
};

class CTasksPaneNavigateButton : public CKitToolbarButton {
  DECLARE_SERIAL(CTasksPaneNavigateButton)
 public:
  CTasksPaneNavigateButton() : CKitToolbarButton(0, -1, nullptr, FALSE, TRUE) {}
  CTasksPaneNavigateButton(UINT uiID, int iImage, LPCTSTR lpszText) : CKitToolbarButton(uiID, iImage, lpszText, FALSE, TRUE) {}
  void SetImage(int iImage) override { m_iImage = iImage; }
};

// Back or Forward as a split button: the arrow drops the pages behind or
// ahead, most recent first; the rest of the button steps once.
class CTasksPaneHistoryButton : public CKitToolbarMenuButton {
  DECLARE_SERIAL(CTasksPaneHistoryButton)
 public:
  CTasksPaneHistoryButton() = default;
  CTasksPaneHistoryButton(UINT uiID, int iImage, LPCTSTR lpszText)
      : CKitToolbarMenuButton(uiID, nullptr, iImage, lpszText, FALSE) {
    m_bLocked = TRUE;
  }
  void SetImage(int iImage) override { m_iImage = iImage; }
  void OnParentChanged(CWnd* pWndParent) override;
  BOOL OnClick(CWnd* pWnd, BOOL bDelay = TRUE) override;
  // The drop-down again from the pane's history.
  void UpdateDropDown();
  // TRUE once, for the command that an item of the drop-down sent: the
  // popup is gone (and has cleared the arrow-part flag) before the command
  // arrives.
  BOOL TakeDropDownChoice();

  CKitTasksPane* m_pPane = nullptr;
  CStringList m_lstPageNames{10};
  BOOL m_bDroppedDown = FALSE;
};

// The menu of all pages on the navigation toolbar, titled with the page
// shown.
class CTasksPaneMenuButton : public CKitToolbarMenuButton {
  DECLARE_SERIAL(CTasksPaneMenuButton)
 public:
  CTasksPaneMenuButton() = default;
  explicit CTasksPaneMenuButton(HMENU hMenu) : CKitToolbarMenuButton((UINT)-1, hMenu, -1, nullptr, FALSE) {}
  void OnParentChanged(CWnd* pWndParent) override;
  CKitPopupMenu* CreatePopupMenu() override;

  CKitTasksPane* m_pPane = nullptr;
};

class CTasksPaneToolBar : public CKitToolBar {
  DECLARE_DYNAMIC(CTasksPaneToolBar)
 public:
  // Back and Forward while they drop their history; null otherwise (the
  // button list owns them).
  CTasksPaneHistoryButton* m_pBackButton = nullptr;
  CTasksPaneHistoryButton* m_pForwardButton = nullptr;

  void PositionButtons() override;
  void AdjustLayout() override;
  BOOL GetFrameToolTipText(CKitToolbarButton* pButton, CString& strTTText) const override;
  BOOL IsRegularToolBar() const override { return FALSE; }
  BOOL AllowShowOnList() const override { return FALSE; }
  // Part of its pane: never offered in the frame's menu of bars.
  BOOL CanShowOnBarMenu() const override { return FALSE; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CKitTasksPane : public CKitDockingControlBar {
  DECLARE_SERIAL(CKitTasksPane)
 public:
  // Caption buttons of the navigation.
  static constexpr UINT HIT_BACK = 23;
  static constexpr UINT HIT_FORWARD = 24;
  static constexpr UINT HIT_PAGES = 25;
  // Commands of the navigation.
  static constexpr UINT ID_BACK = 17020;
  static constexpr UINT ID_FORWARD = 17021;
  static constexpr UINT ID_HOME = 17022;
  static constexpr UINT ID_CLOSE = 17023;
  static constexpr UINT ID_OTHER_PAGES = 17024;
  // The commands of the caption's pages menu: one per page from here.
  static constexpr UINT ID_FIRST_PAGE = 0x7E00;
  static constexpr UINT_PTR TIMER_ANIMATION = 4;
  static constexpr UINT_PTR TIMER_SCROLL = 5;

  CKitTasksPane();
  ~CKitTasksPane() override;

  // ------------------------------------------------------------ pages
  int AddPage(LPCTSTR lpszName);
  void RemovePage(int nPage);
  void RemoveAllPages();
  void SetPageName(int nPage, LPCTSTR lpszName);
  int GetPageCount() const { return static_cast<int>(m_lstPages.GetCount()); }
  void SetActivePage(int nPage);
  int GetActivePage() const { return m_arrHistory[m_nHistoryPos]; }
  CKitTasksPanePage* GetPage(int nPage) const;

  // ------------------------------------------------------------ groups
  int AddGroup(int nPage, LPCTSTR lpszName, BOOL bBottom = FALSE, BOOL bSpecial = FALSE, HICON hIcon = nullptr);
  int AddGroup(LPCTSTR lpszName, BOOL bBottom = FALSE, BOOL bSpecial = FALSE, HICON hIcon = nullptr) {
    return AddGroup(0, lpszName, bBottom, bSpecial, hIcon);
  }
  void RemoveGroup(int nGroup);
  void RemovePageGroups(int nPage);
  void RemoveAllGroups();
  CKitTasksGroup* GetGroup(int nGroup) const;
  int GetGroupCount() const { return static_cast<int>(m_lstGroups.GetCount()); }
  BOOL FindGroupIndex(CKitTasksGroup* pGroup, int& nGroup) const;
  BOOL GetGroupPage(int nGroup, int& nPage) const;
  BOOL SetGroupName(int nGroup, LPCTSTR lpszName);
  BOOL SetGroupTextColors(int nGroup, COLORREF clrText, COLORREF clrTextHot = (COLORREF)-1);
  BOOL CollapseGroup(CKitTasksGroup* pGroup, BOOL bCollapse = TRUE);
  BOOL CollapseGroup(int nGroup, BOOL bCollapse = TRUE) { return CollapseGroup(GetGroup(nGroup), bCollapse); }
  void CollapseAllGroups(BOOL bCollapse = TRUE);
  void CollapsePageGroups(int nPage, BOOL bCollapse = TRUE);

  // ------------------------------------------------------------ tasks
  int AddTask(int nGroup, LPCTSTR lpszName, int nIcon = -1, UINT uiCommandID = 0, DWORD dwUserData = 0);
  int AddTaskWindow(int nGroup, HWND hwndTask, int nWndHeight, BOOL bAutoDestroy = FALSE, DWORD dwUserData = 0);
  int AddRecentFilesList(int nGroup, int nMaxFiles = 4);
  BOOL RemoveTask(int nGroup, int nTask, BOOL bRedraw = TRUE);
  void RemoveGroupTasks(int nGroup);
  CKitTask* GetTask(int nGroup, int nTask) const;
  int GetTaskCount(int nGroup) const;
  BOOL FindTaskByCommand(UINT uiCommandID, int& nGroup, int& nTask) const;
  BOOL FindTaskByWindow(HWND hwnd, int& nGroup, int& nTask) const;
  BOOL FindTaskIndex(CKitTask* pTask, int& nGroup, int& nTask) const;
  BOOL SetTaskName(int nGroup, int nTask, LPCTSTR lpszName);
  BOOL SetTaskTextColors(int nGroup, int nTask, COLORREF clrText, COLORREF clrTextHot = (COLORREF)-1);
  BOOL ShowTask(int nGroup, int nTask, BOOL bShow = TRUE, BOOL bRedraw = TRUE);
  BOOL ShowTaskByCommand(UINT uiCommandID, BOOL bShow = TRUE, BOOL bRedraw = TRUE);
  BOOL SetTaskWindowHeight(int nGroup, HWND hwndTask, int nWndHeight);
  BOOL SetTaskWindowHeight(HWND hwndTask, int nWndHeight);

  // ------------------------------------------------------------ icons, title, refresh
  void SetIconList(HIMAGELIST hImageList);
  BOOL LoadIconsBitmap(UINT uiBmpResId, int cx, COLORREF clrTransparent = RGB(255, 0, 255));
  void SetCaptionText(LPCTSTR lpszText);
  const CString& GetCaptionText() const { return m_strCaption; }
  void EnableScrollButtons(BOOL bEnable = TRUE) { m_bScrollButtons = bEnable; }
  BOOL RefreshLayout(BOOL bRedraw = TRUE);
  BOOL CanGoBack() const { return m_nHistoryPos > 0; }
  BOOL CanGoForward() const { return m_nHistoryPos < static_cast<int>(m_arrHistory.GetSize()) - 1; }
  void GetPreviousPageNames(CStringList& lst) const;
  void GetNextPageNames(CStringList& lst) const;
  const CArray<int, int>& GetHistory() const { return m_arrHistory; }
  int GetHistoryPos() const { return m_nHistoryPos; }

  // ------------------------------------------------------------ navigation
  void SetNavigationToolbar(BOOL bShow = TRUE, UINT uiBitmap = 0, CSize sizeImage = CSize(0, 0),
                            CSize sizeButton = CSize(0, 0));
  BOOL IsNavigationToolbarShown() const { return m_bShowNavToolbar; }
  // Back and Forward as split buttons listing the pages behind and ahead.
  void SetHistoryDropDowns(BOOL bEnable = TRUE);
  BOOL IsHistoryDropDowns() const { return m_bHistoryDropDowns; }
  void UpdateNavigation();
  HMENU BuildPagesMenu();
  void UpdateTitles();
  CTasksPaneToolBar& GetNavToolbar() { return m_wndNavToolbar; }

  // ------------------------------------------------------------ layout
  void RepositionControls();
  void UpdateScrollInfo();
  BOOL IsHostedWithoutOwnCaption() const;
  BOOL CanScrollUp() const { return m_nScrollPos > 0; }
  BOOL CanScrollDown() const { return m_nScrollMax > 0 && m_nScrollMax - m_nScrollPage >= m_nScrollPos; }
  const CRect& GetTasksArea() const { return m_rectTasksArea; }
  int GetRowHeight() const { return m_nRowHeight; }
  int GetScrollPos() const { return m_nScrollPos; }
  int GetScrollMax() const { return m_nScrollMax; }
  int GetScrollPage() const { return m_nScrollPage; }
  CKitTasksGroup* GetAnimatedGroup() const { return m_pAnimatedGroup; }
  CKitTask* GetHotTask() const { return m_pHotTask; }
  CKitTasksGroup* GetHotCaption() const { return m_pHotCaption; }

  // ------------------------------------------------------------ input
  CKitTask* TaskFromPoint(CPoint pt) const;
  void ShowCommandPrompt(UINT uiCommandID);

  // The nine metrics, -1 for the look's value.
  int GetMarginVert() const { return m_nMarginVert; }
  int GetMarginHorz() const { return m_nMarginHorz; }
  int GetGroupSpacing() const { return m_nGroupSpacing; }
  int GetCaptionMinHeight() const { return m_nCaptionMinHeight; }
  int GetCaptionTextIndent() const { return m_nCaptionTextIndent; }
  int GetCaptionTextTop() const { return m_nCaptionTextTop; }
  int GetTaskIndent() const { return m_nTaskIndent; }
  int GetIconTextGap() const { return m_nIconTextGap; }
  int GetTaskSpacing() const { return m_nTaskSpacing; }
  BOOL IsWrapTasks() const { return m_bWrapTasks; }
  BOOL IsWrapLabels() const { return m_bWrapLabels; }

  // ------------------------------------------------------------ bar overrides
  void Serialize(CArchive& ar) override;
  BOOL LoadState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  CString StateKey(LPCTSTR lpszProfileName, int nIndex, UINT uiID) const;
  CScrollBar* GetScrollBarCtrl(int nBar) const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The navigation commands have handlers here: Back and Forward are
  // enabled while there is somewhere to go, Home and the pages always.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  int GetDockMode() const override { return DOCK_MODE_IMMEDIATE; }
  void SetCaptionButtons() override;
  void OnCaptionButtonPressed(UINT nHit) override;
  // Tools 4, 5 and 6 lie over Back, Forward and the pages menu.
  BOOL GetButtonTooltip(UINT nTool, CString& strText) const override;
  // While the pages menu is open the caption's buttons are left as they
  // are: the menu button stays pressed and no other lights up.
  void StopCaptionButtonsTracking() override;
  // A pane floats in its own frame, with the navigation in the caption,
  // unless it shares a frame with other bars.
  CKitMiniFrameWnd* CreateDefaultMiniframe(CRect rectInitial) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

  // ------------------------------------------------------------ own virtuals
  virtual void GoBack();
  virtual void GoForward();
  virtual void GoHome();
  // Back or Forward from the toolbar or a history drop-down.
  void OnHistoryCommand(BOOL bBack);
  virtual void ShowPagesMenu(CKitCaptionMenuButton* pButton, CWnd* pWndOwner);
  virtual void OnTaskClick(int nGroup, int nTask, UINT uiCommandID, DWORD dwUserData);
  virtual void OnOkCommand();
  virtual void OnCancelCommand();
  virtual void UpdatePane();
  virtual BOOL IsToolBoxStyle() const { return FALSE; }
  virtual void FillBackground(CDC* pDC, CRect rect);
  virtual void DrawContents(CDC* pDC, CRect rect);
  virtual void OnActivePageChanged() {}
  virtual BOOL GetRecentFileTitle(CRecentFileList* pList, int nIndex, CString& strTitle);
  virtual CSize GetGroupBorder() const { return IsToolBoxStyle() ? CSize(0, 0) : CSize(1, 1); }
  virtual void ScrollTaskWindow(HWND /*hwnd*/, int /*nHiddenHeight*/) {}
  virtual void NotifyAccessibleFocus(int nGroup, int nTask);
  virtual int LayoutTasks(BOOL bMeasureOnly = FALSE);
  virtual CKitTasksGroup* GroupCaptionFromPoint(CPoint pt) const;

  // Metric overrides (-1: the look's value).
  int m_nMarginVert = -1;
  int m_nMarginHorz = -1;
  int m_nGroupSpacing = -1;
  int m_nCaptionMinHeight = -1;
  int m_nCaptionTextIndent = -1;
  int m_nCaptionTextTop = -1;
  int m_nTaskIndent = -1;
  int m_nIconTextGap = -1;
  int m_nTaskSpacing = -1;
  BOOL m_bWrapTasks = FALSE;
  BOOL m_bWrapLabels = FALSE;

  CObList m_lstPages{10};
  CObList m_lstGroups{10};
  CArray<int, int> m_arrHistory;
  int m_nHistoryPos = 0;
  int m_nHistoryLimit = 10;
  CKitTask* m_pHotTask = nullptr;
  CKitTask* m_pPressedTask = nullptr;
  CKitTasksGroup* m_pHotCaption = nullptr;
  CKitTasksGroup* m_pPressedCaption = nullptr;
  CString m_strCaption;
  HFONT m_hFont = nullptr;
  CFont m_fontBold, m_fontBoldUnderline, m_fontUnderline;
  // The last task clicked, as accessibility clients are told of it; made at
  // the first notification.
  struct AccTask {
    int nTaskIndex = -1;
    int nGroupIndex = -1;
    CString strText;
  };
  std::unique_ptr<AccTask> m_pAccTask;
  int m_nAccChildId = 0;
  // What the pane hands its frame with an accessibility request.
  struct AccRequest {
    HWND hwnd;
    WPARAM wParam;
    LPARAM lParam;
    DWORD dwKind;  // 2: a tasks pane
    AccTask* pTask;
  };
  CScrollBar m_wndScrollBar;
  CImageList m_imlTaskIcons;
  CSize m_sizeTaskIcon{0, 0};
  BOOL m_bCollapsible = TRUE;
  BOOL m_bAnimateCollapse;
  BOOL m_bOffsetTaskWindows = TRUE;
  BOOL m_bScrollButtons = TRUE;
  BOOL m_bShowNavToolbar = FALSE;
  BOOL m_bHistoryDropDowns = FALSE;
  UINT m_uiNavBitmap = 0;
  CSize m_sizeNavImage{0, 0};
  CSize m_sizeNavButton{0, 0};
  CTasksPaneToolBar m_wndNavToolbar;
  CMenu m_menuPages;
  BOOL m_bPagesMenuShown = FALSE;

  CRect m_rectTasksArea{0, 0, 0, 0};
  CRect m_rectNavToolbar{0, 0, 0, 0};
  int m_nRowHeight = 0;
  int m_nScrollPos = 0;
  int m_nScrollMax = 0;
  int m_nScrollPage = 0;
  CRect m_rectScrollUp{0, 0, 0, 0};
  CRect m_rectScrollDown{0, 0, 0, 0};
  int m_nScrollButtonHeight;
  int m_nScrollDirection = 0;
  CKitTasksGroup* m_pAnimatedGroup = nullptr;
  int m_nAnimationOffset = 0;
  int m_nAnimationHidden = 0;
  BOOL m_bAnimationCollapsing = FALSE;
  static DWORD s_nLastAnimationTick;

 protected:
  void OnTrackCaptionButtons(CPoint ptScreen) override;
  // The metric as the layout uses it: the override, else the look's.
  int Metric(int nOverride, int nLookValue) const { return nOverride != -1 ? nOverride : nLookValue; }
  // Deletes a group with its tasks, first letting go of whatever points at
  // them.
  void DeleteGroup(CKitTasksGroup* pGroup);
  // Lets go of a task (or of every task of a group) before it is deleted.
  void ForgetTask(CKitTask* pTask);
  void ForgetGroup(CKitTasksGroup* pGroup);
  void PushHistory(int nPage);
  void MoveInHistory(int nNewPos, int nOldPos);
  BOOL CreateNavigationToolbar();
  // The toolbar's locked sizes and its own or the framework's images.
  void LoadNavigationImages();
  void CreateFonts();
  // Selects the pane's font (the stock GUI font when none was set); the
  // font it replaced.
  CFont* SelectPaneFont(CDC* pDC);
  BOOL IsGroupCollapsedNow(const CKitTasksGroup* pGroup) const;
  // Groups of the page shown, in list order.
  BOOL IsOnShownPage(const CKitTasksGroup* pGroup) const;
  void Repaint();
  void RedrawRect(const CRect& rect, UINT flags);
  void StartAnimation(CKitTasksGroup* pGroup);
  void OnAnimationStep();
  void OnScrollTimer();
  void SetIdlePrompt();
  void DoVScroll(UINT nSBCode, UINT nPos);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreateMessage(LPCREATESTRUCT lpCreateStruct);
  void OnMouseMoveMessage(UINT nFlags, CPoint point);
  void OnLButtonUpMessage(UINT nFlags, CPoint point);
  void OnCancelModeMessage();
  BOOL OnSetCursorMessage();
  void OnPaintMessage();

 private:
  // The window procedure's handlers; those answering BOOL tell whether the
  // message was the pane's (else it goes on to the docking bar).
  LRESULT OnSizeMessage(WPARAM wParam, LPARAM lParam);
  void OnSetFontMessage(HFONT hFont);
  BOOL OnTimerMessage(WPARAM nIDEvent);
  LRESULT OnMouseMessageAfterBar(UINT message, WPARAM wParam, LPARAM lParam);
  BOOL OnButtonDownMessage(UINT message, CPoint point);
  BOOL OnMouseWheelMessage(WPARAM wParam);
  BOOL OnPaneCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetObjectMessage(WPARAM wParam, LPARAM lParam);
  // The layout's steps.
  struct TasksLayout;
  void ReadTasksMetrics(TasksLayout& t) const;
  void LayoutGroup(TasksLayout& t, CKitTasksGroup* group);
  void LayoutTaskWindow(TasksLayout& t, CKitTask* task, BOOL& gapPending);
  void LayoutTaskLabel(TasksLayout& t, CKitTask* task, BOOL& gapPending);
  void MoveGroupToBottom(CKitTasksGroup* group, int nBottom);
  void PlaceTaskWindows();
};

// The floating frame of a tasks pane: Back, Forward and the pages menu in
// its caption, shown exactly while the pane has pages to move between and
// no toolbar of its own.
class CKitTaskPaneMiniFrameWnd : public CKitMiniFrameWnd {
  DECLARE_SERIAL(CKitTaskPaneMiniFrameWnd)
 public:
  void SetCaptionButtons(DWORD dwButtons) override;
  CKitCaptionButton* AddButton(UINT nHit) override;
  void OnCaptionButtonPressed(UINT nHit) override;
  // Back, Forward and the pages menu have tips of their own.
  BOOL GetButtonTooltip(UINT nTool, CString& strText) const override;
  // Nothing while the pages menu is open.
  void StopCaptionButtonsTracking() override;
  // A thin frame of 3 pixels on every side.
  void CalcBorderSize(CRect& rectBorderSize) const override { rectBorderSize.SetRect(3, 3, 3, 3); }
  // The buttons in their inactive look, whatever the toolbars are doing.
  void DrawCaptionButtons(CDC* pDC) override;
  void RefreshCaptionButtons() { SetCaptionButtons(m_dwCaptionButtons | 0x70); }
  // Hides or shows the navigation buttons for the pane it holds.
  void UpdateNavigationButtons();

  BOOL m_bMenuShown = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTrackCaptionButtons(CPoint ptScreen) override;
};
