// The resizable docking pane: caption and caption buttons, sliders, tabbed
// groups and auto-hide.
#pragma once

#include <mfc.h>

#include "kitcaptionbutton.h"
#include "kitcaptiontips.h"
#include "kitcontrolbar.h"

class CKitSlider;
class CKitBarContainerManager;
class CKitAutoHideToolBar;
class CKitAutoHideButton;

// A resizable bar with a caption and caption buttons.
class CKitDockingControlBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitDockingControlBar)
 public:
  // Takes the dock manager's class-wide raise-on-slide choice.
  CKitDockingControlBar();
  ~CKitDockingControlBar() override;

  // The system's drag rectangle, read once: a caption drag floats a bar and
  // a tab drag detaches a tab only when the mouse goes beyond it.
  static const CSize& GetDragSensitivity();

  // Hit codes of the caption buttons, created in the order close, pin, menu.
  static constexpr UINT HIT_CLOSE = 19;
  static constexpr UINT HIT_PIN = 9;
  static constexpr UINT HIT_MENU = 8;

  // WS_CAPTION in dwStyle, or bHasGripper, gives the bar a caption of its
  // own (never a system one). The creation rectangle is the place the pane
  // first floats at.
  virtual BOOL CreateEx(DWORD dwStyleEx, LPCTSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL bHasGripper,
                        UINT nID, DWORD dwStyle, DWORD dwTabbedStyle = 0, DWORD dwZIDStyle = BAR_STYLE_ALL,
                        CCreateContext* pContext = nullptr);
  using CWnd::CreateEx;

  BOOL CanShrinkToFit() const override { return TRUE; }
  BOOL CanBeAttached() const override { return TRUE; }
  BOOL CanBeTabbed() const override { return TRUE; }
  BOOL IsAutoHideMode() const override { return m_bAutoHideMode; }
  // Alone in a mini frame it floats; beside other panes it counts as docked.
  BOOL IsDocked() const override;
  // A docking pane's size is its window's.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  BOOL CanAcceptBar(const CKitBaseControlBar* pBar) const override;
  // Docked panes show or hide through their side's default slider.
  void ShowControlBar(BOOL bShow, BOOL bDelay, BOOL bActivate) override;
  BOOL IsInMultiMiniFrame() const;
  // Both empty: a plain pane has no tab strip.
  virtual void GetTabArea(CRect& rectTabAreaTop, CRect& rectTabAreaBottom) const {
    rectTabAreaTop.SetRectEmpty();
    rectTabAreaBottom.SetRectEmpty();
  }
  virtual BOOL IsTabAreaAtBottom() const { return TRUE; }
  // Whether the bar of a mini frame dragged over this pane may dock onto it.
  virtual BOOL CanAcceptMiniFrame(CKitMiniFrameWnd* pMiniFrame) const;
  BOOL IsPrepareToFloat() const { return m_bPrepareToFloat; }
  // The pane came into a side's layout from a floating frame.
  virtual void OnAfterDockFromMiniFrame() { OnAfterDock(this, nullptr, DOCK_BY_NONE); }
  // The outline of an outline drag: a one-pixel frame on the screen, the
  // old one erased.
  virtual void DrawDragOutline(LPCRECT lpRectNew, LPCRECT lpRectOld);

  // The resizable layout. A docked pane belongs to the layout of its side's
  // default slider.
  static CKitSlider* CreateDefaultSlider(DWORD dwAlignment, CWnd* pParentWnd, CRuntimeClass* pSliderClass = nullptr);
  CKitSlider* GetDefaultSlider() const;
  // A new slider takes the pane out of the old slider's layout first.
  void SetDefaultSlider(HWND hSlider);
  // Docks the pane at a side of the frame with a new default slider.
  virtual BOOL DockToFrameWindow(DWORD dwAlignment, LPCRECT lpRect = nullptr, DWORD dwDockFlags = 0,
                                 CKitBaseControlBar* pTargetBar = nullptr, int nMRUWidth = -1, BOOL bOuterEdge = FALSE);
  // Docks the pane beside another docked pane, at its side or into a rectangle.
  virtual BOOL DockToWindow(CKitDockingControlBar* pTargetWindow, DWORD dwAlignment, LPCRECT lpRect = nullptr);
  // Docks the visible part of a floating layout beside this pane.
  virtual BOOL DockContainer(CKitBarContainerManager& manager, DWORD dwAlignment, int nDockMethod);
  // Docks a dock bar's bar (no pane goes there) or a pane beside a target
  // pane; the double click and a loaded layout return it to its recent place.
  BOOL DockControlBar(CKitBaseControlBar* pDockBar, LPCRECT lpRect, int nDockMethod) override;
  void UndockControlBar(BOOL bDelay = FALSE) override;
  void StoreRecentDockInfo() override;
  // A tab remembers the place of the tabbed bar that holds it, so that it
  // can come back to it as a tab.
  virtual void StoreRecentTabInfo();
  // The bar that now stands where the tabbed bar this bar last left was, in
  // the docked (bDocked) or floating layout; null when that place is gone
  // or empty.
  CKitDockingControlBar* RecentTabGroup(BOOL bDocked) const;
  // A bar back in the tabbed bar it left (docked or floating) takes the
  // place among its tabs it had then (it came back as the last tab).
  void ReturnToRecentTab(BOOL bDocked);
  // The new pane takes this pane's place in its mini frame or in its side's
  // layout; from a layout this pane leaves the dock manager and, with
  // bRegisterWithFrame, the new one joins it.
  virtual BOOL ReplaceControlBar(CKitDockingControlBar* pBarToReplaceWith, int nDockMethod,
                                 BOOL bRegisterWithFrame = FALSE);
  // Tabbed docking: the pane becomes a tab of the target's tabbed bar, and
  // when the target has none a new tabbed bar of the target's tabbed-bar
  // class takes the target's place with the target as its first tab. The
  // pane when it was added; the tabbed bar when the pane was itself a tabbed
  // bar that handed its tabs over; null when refused.
  virtual CKitDockingControlBar* AttachToTabWnd(CKitDockingControlBar* pTarget, int nDockMethod, BOOL bSetActive = TRUE,
                                                CKitDockingControlBar** ppTabbedBar = nullptr);
  CKitDockingControlBar* AttachToTabbedBar(CKitDockingControlBar* pTarget, int nDockMethod, BOOL bSetActive = TRUE,
                                           CKitDockingControlBar** ppTabbedBar = nullptr) {
    return AttachToTabWnd(pTarget, nDockMethod, bSetActive, ppTabbedBar);
  }
  // A tabbed bar of this pane's tabbed-bar class over the pane's rectangle;
  // null when its window cannot be made.
  virtual CKitDockingControlBar* CreateTabbedControlBar();
  CRuntimeClass* GetTabbedBarRTC() const { return m_pTabbedBarClass; }
  void SetTabbedBarRTC(CRuntimeClass* pClass) { m_pTabbedBarClass = pClass; }
  // The bar's record in a saved layout: the base bar's, then the recent
  // floating rectangle, the recent docked rectangle, the recent floating
  // state and the side it was last docked to. A bar read from a layout goes
  // back to that side at that size.
  void Serialize(CArchive& ar) override;
  // The bar's state, its saved rectangle, size share and auto-hide-all flag.
  virtual void CopyDockingBarState(CKitDockingControlBar* pOrgBar);
  // 0 nothing, 2 dock beside the pane, 3 dock as a tab.
  virtual int GetDockingStatus(CPoint pt, int nSensitivity);
  virtual void FitIntoSliderArea(CKitSlider* pSlider);
  void OnAfterDock(CKitBaseControlBar* pBar, LPCRECT lpRect, int nDockMethod) override;
  // The docking status at the cursor and the pane or side it would dock to
  // (null for a frame side).
  using CKitControlBar::CheckDockingPosition;
  virtual int CheckDockingPosition(int nSensitivity, CKitBaseControlBar*& pTargetBar);
  // The drop of an outline drag: docks beside the pane or at the side under
  // the cursor; the pane itself when it docked, else null.
  CKitControlBar* DockAtCursor(BOOL& bDocked) override;
  void EnterDragMode(BOOL bChangeHotPoint) override;
  BOOL OnBeforeFloat(CRect& rect, int nDockMethod) override;
  // A pane about to move into a mini frame leaves its side's layout.
  void OnBeforeChangeParent(CWnd* pNewParent, BOOL bDelay) override;
  // A pane now in a mini frame is found among the floating bars by its id.
  void OnAfterChangeParent(CWnd* pOldParent) override;
  // Auto-hide mode: the pane leaves its layout for a button on its side's
  // auto-hide strip and slides out over the frame when shown.
  virtual CKitAutoHideToolBar* SetAutoHideMode(BOOL bMode, DWORD dwAlignment,
                                               CKitAutoHideToolBar* pCurrAutoHideToolBar = nullptr,
                                               BOOL bUseTimer = TRUE);
  virtual BOOL RestoreFromAutoHide(CKitDockingControlBar* pFirstBarInGroup = nullptr);
  void ToggleAutoHide() override;
  // Starts a slide out or in; without the timer the pane is hidden at once.
  virtual void Slide(BOOL bSlideOut, BOOL bUseTimer = TRUE);
  void SetAutoHideParents(CKitAutoHideToolBar* pToolBar, CKitAutoHideButton* pButton) {
    m_pAutoHideToolBar = pToolBar;
    m_pAutoHideButton = pButton;
  }
  CKitAutoHideToolBar* GetAutoHideToolBar() const { return m_pAutoHideToolBar; }
  CKitAutoHideButton* GetAutoHideButton() const { return m_pAutoHideButton; }
  BOOL IsNotHiding() const { return !(m_bSliding && m_bSlidingIn); }
  BOOL IsSliding() const { return m_bSliding; }
  virtual BOOL CheckAutoHideCondition();
  virtual BOOL CheckStopSlideCondition(BOOL bSlideOut);
  virtual BOOL OnSlide(BOOL bSlideOut);
  void OffsetRectForSlide(CRect& rect, BOOL bSlideOut, BOOL bRTL) const;
  CPoint CalcSlideCorrection(const CRect& rect, BOOL bRTL) const;
  BOOL IsVisible() const override;
  BOOL CanAutoHide() const override;
  static constexpr UINT_PTR TIMER_SLIDE_IN = 1;
  static constexpr UINT_PTR TIMER_SLIDE_OUT = 2;
  static constexpr UINT_PTR TIMER_AUTOHIDE_CHECK = 3;
  static int m_nSlideSteps;
  static int m_nSlideDelay;
  static int m_nAutoHideCheckDelay;

  int GetLastPercent() const { return m_nSizeShare; }
  void SetLastPercent(int nPercent) { m_nSizeShare = nPercent; }
  // Set while a slider of the pane's layout is dragged.
  void SetResizing(BOOL bResizing) { m_bResizing = bResizing; }
  BOOL IsResizing() const { return m_bResizing; }
  virtual void EnableGripper(BOOL bEnable);
  virtual UINT HitTest(CPoint point, BOOL bDetectCaption = FALSE);
  virtual void SetCaptionButtons();
  virtual void OnCaptionButtonPressed(UINT /*nHit*/) {}
  virtual BOOL CanAutoHideAll() const { return m_bAutoHideAllAllowed && CanAutoHide(); }
  // Asks the frame (registered message KITM_ON_PRESS_CLOSE_BUTTON) and
  // hides the bar unless it answered.
  void OnPressCloseButton() override;
  // The pin: toggles auto-hide; with Ctrl the whole side's group.
  virtual void OnPressPinButton();
  // Height of the tab strip a tabbed docking bar shows at its bottom.
  virtual int GetTabAreaHeight() const { return 0; }
  // The tooltip of tool n (1 close, 2 pin, 3 menu; a bar that adds caption
  // buttons answers for its own tools after these); FALSE for no text.
  virtual BOOL GetButtonTooltip(UINT nTool, CString& strText) const;
  CKitCaptionButton* FindButtonByHit(UINT nHit) const;
  // The shown button under the screen point; null when there is none.
  CKitCaptionButton* FindButtonByPoint(CPoint ptScreen) const;
  void EnableCaptionButton(UINT nHit, BOOL bEnable);
  // FALSE when the pane has no such button.
  BOOL IsCaptionButtonEnabled(UINT nHit) const;
  // Paints that one button again (the next non-client paint is clipped to it).
  void RedrawCaptionButton(CKitCaptionButton* pBtn);
  // The caption strip (window coordinates): the look fills it and gives
  // the text colour, the title goes between the buttons on either end.
  virtual void DrawCaption(CDC* pDC, CRect rectCaption);
  // Where the title goes in the caption: past the last shown left-aligned
  // button and short of the last shown right-aligned one.
  CRect CalcCaptionTextRect(const CRect& rectCaption) const;
  virtual void StopCaptionButtonsTracking();
  // The caption tips follow the buttons: tool n over the n-th button.
  void UpdateTooltipRects();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The controls inside take their command states from the target; the
  // caption is lit while the focus is in the bar.
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

  // Class-wide: whether docking bars show the caption menu button. Every
  // new (non-temporary) look clears it.
  static BOOL IsMenuButtonShown() { return m_bShowMenuButton; }
  static void SetMenuButtonShown(BOOL bShow) { m_bShowMenuButton = bShow; }
  // Class-wide: the pin of a bar that cannot auto-hide and the close button
  // of one that cannot close are hidden.
  static void SetHideUnusableButtons(BOOL bHide) { m_bHideUnusableButtons = bHide; }
  // A floating pane's caption is its mini frame's.
  int GetCaptionHeight() const { return IsFloating() ? 0 : m_nCaptionHeight; }
  BOOL IsActive() const { return m_bActive; }

  bool m_bPrepareToFloat = false;
  bool m_bReadyToFloat = false;
  // The class of tabbed bar made when a pane is docked onto this one.
  CRuntimeClass* m_pTabbedBarClass = nullptr;
  HWND m_hDefaultSlider = nullptr;
  CRect m_rectSaved{0, 0, 0, 0};
  BOOL m_bResizing = FALSE;
  UINT_PTR m_nAutoHideCheckTimer = 0;
  UINT_PTR m_nSlideTimer = 0;
  int m_nSlideStep = 1;
  BOOL m_bSliding = FALSE;
  BOOL m_bSlidingIn = FALSE;
  CKitAutoHideButton* m_pAutoHideButton = nullptr;
  CKitAutoHideToolBar* m_pAutoHideToolBar = nullptr;
  int m_nCaptionHeight = 0;
  BOOL m_bHasCaption = FALSE;
  BOOL m_bActive = FALSE;
  int m_nSizeShare = 100;
  BOOL m_bAutoHideAllAllowed = TRUE;
  BOOL m_bAutoHideMode = FALSE;
  // A slide of this bar out of (or back into) its strip raises the frame's
  // dock bars with it, so that a sliding pane never covers the bars laid
  // out beyond its strip.
  BOOL m_bRaiseBarsOnSlide = TRUE;
  CObArray m_arrCaptionButtons;
  CKitCaptionTips m_wndCaptionTips;
  UINT m_nHotButton = 0;
  UINT m_nPressedButton = 0;
  BOOL m_bButtonsCaptured = FALSE;
  // While not empty, the one button (window coordinates) that the next
  // non-client paint is limited to.
  CRect m_rectRedrawButton{0, 0, 0, 0};
  static BOOL m_bShowMenuButton;
  static BOOL m_bHideUnusableButtons;
  static int m_nCaptionButtonMargin;
  static int m_nCaptionTextMargin;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void OnTrackCaptionButtons(CPoint ptScreen);
  // One mouse step of a caption drag in the immediate mode: past the drag
  // distance the pane floats and its mini frame carries on. TRUE when the
  // step was the drag's.
  BOOL OnCaptionDrag(CPoint ptScreen);
  void LayOutCaption(RECT& rectClient);
  void PaintCaption();
  // The caption is drawn active while the focus is in the bar.
  void UpdateActiveState();
  // A new title shows where the bar's caption is: on the bar, its mini
  // frame, its auto-hide button or its tab.
  void OnTitleChanged();

 private:
  // The window procedure's handlers, one per message: each answers it or
  // passes it on to the control bar's procedure.
  LRESULT OnCreateMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnNotifyMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnNcCalcSizeMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnPlacementMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcHitTestMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnNcMouseMoveMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseMoveMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonDownMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonDblClkMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonUpMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnCancelModeMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnTimerMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetFocusMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnDestroyMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetTextMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSettingChangeMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnPaintMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnRButtonDownMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnNcLButtonDownMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnContextMenuMessage(WPARAM wParam, LPARAM lParam);
  // A press on the hot caption button (a quick second click presses it
  // again): TRUE when there was one, and the click is the button's.
  BOOL PressHotCaptionButton();
  // A docked pane's double click: back into the multi frame it floated in
  // last, when that still remembers its place. FALSE when there is none.
  BOOL FloatToRecentMultiFrame();
  // The caption button the mouse was pressed and released on acts.
  void OnCaptionButtonReleased(UINT nHit);
  void DropPositionMenu();
  // One step of an auto-hidden pane's slide; the last one stops it.
  void SlideOneStep(BOOL bSlideOut);
};

// The hidden bar that stands in a placeholder tab while a window is dragged
// over a tabbed bar: it shows nothing of its own.
class CKitDummyDockingControlBar : public CKitDockingControlBar {
  DECLARE_DYNCREATE(CKitDummyDockingControlBar)
 public:
  static constexpr UINT ID_PLACEHOLDER = static_cast<UINT>(-2);
  // Hidden, under the given frame, with the placeholder's id.
  BOOL CreatePlaceholder(CWnd* pParentWnd);
  void DoPaint(CDC* /*pDC*/) override {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
