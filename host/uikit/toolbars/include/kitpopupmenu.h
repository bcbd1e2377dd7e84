// Popup menus: the window every drop-down menu, sub-menu and context menu
// opens in (CKitPopupMenu), and the toolbar inside it that holds, lays out
// and runs the items (CKitPopupMenuBar). A popup is placed against the work
// area of its monitor, keeps the chain of open menus together through the
// menu buttons that opened them, routes the chosen command and closes the
// chain. Popups are created with new and delete themselves with their
// window: a creator never deletes one after Create, whether it succeeded or
// not, and reads the button's open popup instead.
//
//   auto* popup = new CKitPopupMenu;
//   popup->Create(pFrame, x, y, hMenu);      // the popup owns hMenu now
#pragma once

#include <mfc.h>

#include <functional>

#include "kitmenulinks.h"
#include "kitpopupmenubar.h"
#include "kittoolbar.h"
#include "kittoolbarmenubutton.h"

class CKitPopupMenu : public CMiniFrameWnd {
  DECLARE_DYNCREATE(CKitPopupMenu)
 public:
  enum DropDirection { DROP_DIRECTION_NONE, DROP_DIRECTION_BOTTOM, DROP_DIRECTION_TOP, DROP_DIRECTION_RIGHT,
                       DROP_DIRECTION_LEFT };
  enum ANIMATION_TYPE { AnimationNone = 0, AnimationUnfold = 1, AnimationSlide = 2, AnimationFade = 3 };
  // Where a screen point lies: outside the window, in the right or bottom
  // shadow strip, on the logo band, on the items or the tear-off strip.
  enum MenuHit { AreaItems = 0, AreaShadowRight = 1, AreaShadowBottom = 2, AreaLogo = 3,
                 AreaOutside = 4, AreaTearOffStrip = 5 };

  CKitPopupMenu();
  // A context menu opened for editing on the customization sheet's Menu
  // page: it has a caption with the title and tells the page when it closes.
  CKitPopupMenu(CKitMenuPageLink* pPage, LPCTSTR lpszTitle);
  ~CKitPopupMenu() override;

  // A derived popup that holds a bar of its own (the colour, calendar and
  // calculator popups) answers with it; the popup works on that bar only.
  virtual CKitPopupMenuBar* GetMenuBar() { return &m_wndPopupBar; }
  // The popup's bar is invoking a command at this moment.
  virtual BOOL IsInCommand() { return Bar()->m_bInCommand; }
  // The opening animation is done and the menu does not scroll.
  virtual BOOL IsAtRest() const { return m_bAnimationDone && m_nScrollDirection == 0; }
  virtual BOOL ImportMenu();
  virtual BOOL TearOffIntoToolBar(CPoint point);
  // The toolbar a torn-off menu becomes; the calendar and colour popups
  // build their own.
  virtual CKitToolBar* BuildTearOffToolBar(CFrameWnd* pWndMain, UINT uiID, LPCTSTR lpszName);
  // Creates and shows the window; the popup takes hMenu (destroyed with the
  // object unless SetAutoDestroy(FALSE)). On FALSE the object is gone.
  virtual BOOL Create(CWnd* pWndParent, int x, int y, HMENU hMenu, BOOL bLocked = FALSE, BOOL bOwnMessage = FALSE);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;

  CKitToolbarMenuButton* GetParentButton() const { return m_pParentButton; }
  CKitPopupMenu* GetParentPopupMenu() const;
  CKitToolBar* GetParentButtonBar() const;
  CKitToolbarMenuButton* GetHotMenuItem();
  int InsertItem(const CKitToolbarMenuButton& button, int iInsertAt = -1);
  int InsertSeparator(int iInsertAt = -1);
  int GetMenuItemCount() const { return Bar()->GetCount(); }
  CKitToolbarMenuButton* GetMenuItem(int iIndex) const;
  BOOL RemoveItem(int iIndex);
  void RemoveAllItems();
  CKitToolbarMenuButton* FindItemByNestedCommand(UINT uiCmd) const;
  void CloseMenu(BOOL bSetFocusToBar = FALSE);
  void ShowAllCommands();
  int HitTestPoint(CPoint ptScreen) const;
  BOOL BuildMenu();
  BOOL DestroyBuiltMenu();
  BOOL PostMenuCommand(UINT uiCommandID);
  void CloseSubMenus();
  BOOL HasParentButton() const { return m_pParentButton != nullptr; }
  void SetMaxWidth(int nMaxWidth);
  void SetMenuLogo(int nSize, int nSide);
  // While toolbars are customized: the items go back into the parent
  // buttons, up the chain.
  void WriteBackToParentButton();

  void SetAutoDestroy(BOOL bAutoDestroy = TRUE) { m_bDestroyMenuOnDelete = bAutoDestroy; }
  void SetRightAligned(BOOL bRightAligned = TRUE) { m_bRightAligned = bRightAligned; }
  void SetRightAlign(BOOL bRightAligned = TRUE) { SetRightAligned(bRightAligned); }
  BOOL IsRightAligned() const { return m_bRightAligned; }
  void SetCommandWnd(CWnd* pWnd) { m_pCommandWnd = pWnd; }
  // The popup is shown by a tracking call that waits for the choice (set
  // before it is created).
  void SetInTrackingLoop(BOOL bInLoop) { m_bInTrackingLoop = bInLoop; }
  // The customization sheet's Menu page that opened the popup, or null.
  CKitMenuPageLink* GetMenuPage() const { return m_pMenuPage; }
  void SetMessageWnd(CWnd* pWnd) { SetCommandWnd(pWnd); }
  CWnd* GetCommandWnd() const { return m_pCommandWnd; }
  void SetMenuKind(int nKind) { m_nMenuKind = nKind; }
  int GetMenuKind() const { return m_nMenuKind; }
  BOOL IsRecentlyUsedMenusSuspended() const { return m_bRecentlyUsedSuspended; }
  void SuspendRecentlyUsedMenus();
  BOOL IsAnimationSuspended() const { return m_bRecentlyUsedSuspended; }
  DropDirection GetDropDirection() const { return static_cast<DropDirection>(m_nDropDirection); }
  BOOL WasShown() const { return m_bFramePainted; }
  BOOL IsNoShadow() const { return m_bNoShadow; }
  BOOL IsIdle() const { return IsAtRest(); }
  BOOL IsClosing() const { return m_bClosing; }
  BOOL HasScrollButtons() const { return m_bHasScrollButtons; }
  int GetShadowDepth() const { return m_nShadowDepth; }
  CSize GetFinalSize() const { return m_sizeFinal; }
  CPoint GetScreenPos() const { return m_ptScreenPos; }
  // The side-bar mode the looks read: 0 while the menu lists a toolbar's buttons.
  int GetSideBarMode() const { return m_nMenuKind; }
  void SetSideBarMode(int nMode) { m_nMenuKind = nMode; }
  BOOL IsBuildingToolbarMenu() const { return m_nMenuKind == 0; }

  static BOOL ActivateThroughFrame(CFrameWnd* pWndFrame, CKitPopupMenu* pPopup);
  static CKitPopupMenu* GetActiveMenu() { return m_pActiveMenu; }
  static BOOL AreMenuShadowsOn() { return m_bMenuShadows; }
  static void EnableMenuShadows(BOOL bEnable = TRUE) { m_bMenuShadows = bEnable; }
  static void SetAnimationInterval(int nMs);
  static int GetAnimationInterval() { return m_nAnimationInterval; }
  static ANIMATION_TYPE GetAnimationType() { return m_nAnimationType; }
  static void SetAnimationType(ANIMATION_TYPE type) { m_nAnimationType = type; }
  static void UpdateAllShadows(LPRECT lprectScreen = nullptr);
  static BOOL IsMenuSound() { return m_bMenuSound; }
  static void EnableMenuSound(BOOL bEnable = TRUE) { m_bMenuSound = bEnable; }

  // Painting, animation, scrolling and the shadow.
  void DrawMenuFrame(CDC* pDC);
  void DrawScrollButton(CDC* pDC, const CRect& rect, int nGlyph, BOOL bHighlighted);
  BOOL PlaceMenuBar(BOOL bForceResize);
  BOOL CanScrollUp() const;
  BOOL CanScrollDown() const;
  void UpdateShadow(LPRECT lprectScreen = nullptr);

  BOOL m_bCloseParentOnDestroy = TRUE;
  CWnd* m_pCommandWnd = nullptr;
  CKitToolbarMenuButton* m_pParentButton = nullptr;
  int m_nDropDirection = DROP_DIRECTION_NONE;
  CKitPopupMenuBar m_wndPopupBar;
  HMENU m_hMenu = nullptr;
  CPoint m_ptScreenPos{0, 0};
  CPoint m_ptRequestedPos{0, 0};
  CSize m_sizeFinal{0, 0};
  int m_nBarHeight = 0;
  BOOL m_bDestroyMenuOnDelete = TRUE;
  BOOL m_bRightAligned = FALSE;
  BOOL m_bFramePainted = FALSE;
  BOOL m_bClosing = FALSE;
  int m_nMaxWidth = -1;
  int m_nLogoSize = 0;
  int m_nLogoSide = 0;
  CString m_strCaption;
  CSize m_sizeAnimated{0, 0};
  BOOL m_bAnimateFromLeft = TRUE;
  BOOL m_bAnimateFromTop = TRUE;
  BOOL m_bAnimationDone = TRUE;
  BOOL m_bHasScrollButtons = FALSE;
  CRect m_rectScrollUpButton{0, 0, 0, 0};
  CRect m_rectScrollDownButton{0, 0, 0, 0};
  int m_nScrollDirection = 0;
  int m_nScrollButtonHeight = 0;
  CBitmap m_bmpFadeBackground, m_bmpMenuImage, m_bmpFadeResult;
  int m_nFadePercent = 0;
  uint32_t* m_pFadeBackgroundBits = nullptr;
  uint32_t* m_pMenuImageBits = nullptr;
  uint32_t* m_pFadeResultBits = nullptr;
  int m_nShadowDepth = 0;
  CBitmap m_bmpSavedRightStrip, m_bmpSavedBottomStrip;
  BOOL m_bTearOffCaptured = FALSE;
  BOOL m_bTearOffStripHot = FALSE;
  CRect m_rectTearOffStrip{0, 0, 0, 0};
  CToolTipCtrl m_wndToolTip;
  BOOL m_bRecentlyUsedSuspended = FALSE;
  int m_nMenuKind = 2;
  CMenu* m_pBuiltMenu = nullptr;
  void* m_pAccObject = nullptr;
  // No shadow of its own (a chevron that draws its own glyphs, parent not
  // right to left).
  BOOL m_bNoShadow = FALSE;
  DWORD m_dwLastAnimationTick = 0;
  // Set while Create runs: a frame that refuses the popup then closes
  // nothing itself (the failed creation destroys the window).
  BOOL m_bInCreation = FALSE;
  // The window exists: PostNcDestroy deletes the object.
  BOOL m_bWindowExists = FALSE;
  // Points at Create's flag while it runs, so that it knows when the
  // object was deleted under it.
  bool* m_pDeleted = nullptr;

  static ANIMATION_TYPE m_nAnimationType;
  static int m_nAnimationInterval;
  static BOOL m_bMenuShadows;
  static CKitPopupMenu* m_pActiveMenu;
  static BOOL m_bSavedRecentlyUsedMenus;
  static BOOL m_bMenuSound;

  static constexpr UINT kTimerAnimation = 1;
  static constexpr UINT kTimerScroll = 2;

 protected:
  // Shown by a tracking call (TrackPopupMenu) that waits for the choice.
  BOOL m_bInTrackingLoop = FALSE;
  // The customization sheet's Menu page that opened the popup to edit a
  // context menu, null for any other popup.
  CKitMenuPageLink* m_pMenuPage = nullptr;

  // The bar the popup works on: its own or a derived popup's.
  CKitPopupMenuBar* Bar() const { return const_cast<CKitPopupMenu*>(this)->GetMenuBar(); }
  // What every popup window sets up when it is made: the shadow and the
  // scroll buttons' height.
  void InitWindowMetrics();
  // WM_CREATE of a derived popup that holds a bar of its own: the frame,
  // then the bar made by createBar with the style it is given (hidden while
  // an animation is to show it), owned by pOwner (null: the popup's
  // parent), offered to the frame and laid out. -1 when any step fails.
  int CreateWithOwnBar(LPCREATESTRUCT lpCreateStruct, const std::function<BOOL(DWORD dwStyle)>& createBar,
                       CWnd* pOwner = nullptr);
  void PostNcDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnDestroy();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  DECLARE_MESSAGE_MAP()

  // Puts the user tools where the menu has the tools entry.
  void InsertUserTools();
  void AnimationStep();
  void ScrollStep();
  void PaintAnimationFrame(CDC* pDC);
  // The item bar's rectangle inside the border, logo and tear-off strip.
  CRect ItemsArea() const;
};
