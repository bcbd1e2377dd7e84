// The framework's drawing policy: one global look object whose hooks draw
// every bar, button, caption, menu, tab and pane. Callers never keep it:
// each paint asks CKitVisualManager::GetInstance, so replacing the instance
// changes the look of the whole application at the next paint.
//
// This class is the contract every area draws through: its hooks, its
// fields and the one instance. The concrete looks (the default, flat and
// soft-gradient looks) live in the looks area above every other and derive
// from it; its own hooks draw nothing and answer neutral values.
#pragma once

#include <mfc.h>

class CKitBaseControlBar;
class CKitPopupMenu;
class CKitDockingControlBar;
class CKitCaptionButton;
class CKitStatusBar;
class CKitToolbarComboBoxButton;
class CKitToolbarEditBoxButton;
class CKitToolbarButton;
class CKitToolbarMenuButton;
class CKitCaptionBar;
class CKitBaseTabWnd;
class CKitTabButton;
class CKitMiniFrameWnd;
class CKitToolBar;
class CKitTasksGroup;
class CKitTask;
class CKitSlider;
class CKitCalendar;
class CKitAutoHideButton;
class CKitCalculator;
class CKitEdit;
class CKitAppBarWnd;
class CKitButton;
class CKitToolBoxButton;
class CKitPlannerView;

// The calendar's colours, filled by GetCalendarColors.
struct CKitCalendarColors {
  COLORREF clrCaption = (COLORREF)-1;
  COLORREF clrCaptionText = (COLORREF)-1;
  COLORREF clrSelected = (COLORREF)-1;
  COLORREF clrSelectedText = (COLORREF)-1;
  COLORREF clrTodayBorder = (COLORREF)-1;
};

// What the contract asks of the areas above it. The looks area fills the
// table when the program starts (it holds the concrete looks and reaches
// every bar); a missing entry is skipped, so the contract alone makes plain
// managers that draw nothing and tell nobody.
struct KitVisualManagerLinks {
  // The class made when no look is selected, or the contract's own class is:
  // the default look. Null: the contract's own class.
  CRuntimeClass* pDefaultLook = nullptr;
  void (*onManagerConstructed)() = nullptr;     // caption buttons and smart-docking markers follow the new look
  void (*onDefaultManagerChanged)() = nullptr;  // the docking mode returns to the outline; tabbed bars re-apply the look
  void (*adjustToolbars)() = nullptr;           // every live, unlocked, untabbed toolbar re-applies its fixed size
  void (*redrawAll)() = nullptr;                // every live toolbar and floating frame is redrawn
};
KitVisualManagerLinks& KitGetVisualManagerLinks();

class CKitVisualManager : public CObject {
  DECLARE_DYNCREATE(CKitVisualManager)
 public:
  enum ButtonState { ButtonRegular = 0, ButtonPressed = 1, ButtonHighlighted = 2 };

  explicit CKitVisualManager(BOOL bIsTemporary = FALSE);
  ~CKitVisualManager() override;

  static CKitVisualManager* GetInstance();
  static void SetDefaultManager(CRuntimeClass* pRTI);
  static CKitVisualManager* CreateVisualManager(CRuntimeClass* pRTI);
  static void DestroyInstance(BOOL bAutoDestroyOnly = FALSE);
  static void RedrawAll();
  static void AdjustToolbars();
  // The selected class of future instances (null: this class).
  static CRuntimeClass* GetDefaultManager() { return m_pRTIDefault; }
  void SetLook2000(BOOL bLook2000 = TRUE);

  BOOL IsLook2000() const { return m_bLook2000; }
  BOOL IsMenuFlatLook() const { return m_bMenuFlatLook; }
  void SetMenuFlatLook(BOOL bMenuFlatLook = TRUE) { m_bMenuFlatLook = bMenuFlatLook; }
  int GetMenuShadowDepth() const { return m_nMenuShadowDepth; }
  void SetMenuShadowDepth(int nDepth) { m_nMenuShadowDepth = nDepth; }
  BOOL IsShadowHighlightedImage() const { return m_bShadowHighlightedImage; }
  void SetShadowHighlightedImage(BOOL bShadow = TRUE) { m_bShadowHighlightedImage = bShadow; }
  BOOL IsEmbossDisabledImage() const { return m_bEmbossDisabledImage; }
  void SetEmbossDisabledImage(BOOL bEmboss = TRUE) { m_bEmbossDisabledImage = bEmboss; }
  BOOL IsFadeInactiveImage() const { return m_bFadeInactiveImage; }
  void SetFadeInactiveImage(BOOL bFade = TRUE) { m_bFadeInactiveImage = bFade; }
  BOOL IsFillCheckedButtons() const { return m_bFillCheckedButtons; }
  BOOL IsTemporary() const { return m_bIsTemporary; }
  BOOL IsAutoDestroy() const { return m_bAutoDestroy; }

  int GetTasksPaneVertMargin() const { return m_nVertMargin; }
  int GetTasksPaneHorzMargin() const { return m_nHorzMargin; }
  int GetTasksPaneGroupVertOffset() const { return m_nGroupVertOffset; }
  int GetTasksPaneGroupCaptionHeight() const { return m_nGroupCaptionHeight; }
  int GetTasksPaneGroupCaptionHorzOffset() const { return m_nGroupCaptionHorzOffset; }
  int GetTasksPaneGroupCaptionVertOffset() const { return m_nGroupCaptionVertOffset; }
  int GetTasksPaneTaskHorzOffset() const { return m_nTasksHorzOffset; }
  int GetTasksPaneIconHorzOffset() const { return m_nTasksIconHorzOffset; }
  int GetTasksPaneIconVertOffset() const { return m_nTasksIconVertOffset; }

  // The hooks.
  virtual BOOL IsWinXPThemeUsed() const { return FALSE; }
  virtual void OnUpdateSystemColors();
  virtual void OnFillBarBackground(CDC* pDC, CKitBaseControlBar* pBar, CRect rectClient, CRect rectClip,
                                   BOOL bNCArea = FALSE);
  virtual void OnDrawBarBorder(CDC* pDC, CKitBaseControlBar* pBar, CRect& rect);
  virtual void OnDrawMenuBorder(CDC* pDC, CKitPopupMenu* pMenu, CRect rect);
  virtual void OnDrawMenuShadow(CDC* pDC, const CRect& rectClient, const CRect& rectExclude, int nDepth,
                                int iMinBrightness, int iMaxBrightness, CBitmap* pBmpSaveBottom,
                                CBitmap* pBmpSaveRight, BOOL bRTL);
  virtual void OnDrawBarGripper(CDC* pDC, CRect rectGripper, BOOL bHorz, CKitBaseControlBar* pBar);
  virtual void OnDrawSeparator(CDC* pDC, CKitBaseControlBar* pBar, CRect rect, BOOL bIsHoriz);
  virtual COLORREF OnDrawDockingBarCaption(CDC* pDC, CKitDockingControlBar* pBar, BOOL bActive, CRect rectCaption,
                                           CRect rectButtons);
  virtual void OnDrawCaptionButton(CDC* pDC, CKitCaptionButton* pButton, BOOL bActive, BOOL bHorz, BOOL bMaximized,
                                   BOOL bDisabled, int nImageID = -1);
  virtual void OnDrawMenuSystemButton(CDC* pDC, CRect rect, UINT uiSystemCommand, UINT nStyle, BOOL bHighlight);
  virtual void OnDrawStatusBarPaneBorder(CDC* pDC, CKitStatusBar* pBar, CRect rectPane, UINT uiID, UINT nStyle);
  virtual void OnDrawStatusBarProgress(CDC* pDC, CKitStatusBar* pBar, CRect rectProgress, int nProgressTotal,
                                       int nProgressCurr, COLORREF clrBar, COLORREF clrProgressBarDest,
                                       COLORREF clrProgressText, BOOL bProgressText);
  virtual void OnDrawStatusBarSizeBox(CDC* pDC, CKitStatusBar* pBar, CRect rectSizeBox);
  virtual void OnDrawComboDropButton(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted,
                                     CKitToolbarComboBoxButton* pButton);
  virtual void OnDrawComboBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted,
                                 CKitToolbarComboBoxButton* pButton);
  virtual void OnDrawEditBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsHighlighted,
                                CKitToolbarEditBoxButton* pButton);
  virtual void OnDrawTearOffCaption(CDC* pDC, CRect rect, BOOL bIsActive);
  virtual void OnFillButtonInterior(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state);
  virtual void OnDrawButtonBorder(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state);
  virtual void OnDrawButtonSeparator(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state, BOOL bHorz);
  virtual void OnHighlightMenuItem(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rect, COLORREF& clrText);
  // The line between a split menu button's command part and its arrow part.
  virtual void OnDrawMenuButtonSplit(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rectSplit, BOOL bPressed,
                                     BOOL bHorz);
  virtual BOOL IsHighlightWholeMenuItem() { return FALSE; }
  // A highlighted item of the customization menu is a light fill that keeps
  // the normal text colour and spans the check column (the flat looks),
  // rather than the system highlight with highlight text beside the check.
  virtual BOOL IsLightMenuHighlight() const { return FALSE; }
  virtual COLORREF GetMenuItemTextColor(CKitToolbarMenuButton* pButton, BOOL bHighlighted, BOOL bDisabled);
  virtual void OnHighlightRarelyUsedMenuItems(CDC* pDC, CRect rectRarelyUsed);
  virtual void OnDrawMenuCheck(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rect, BOOL bHighlight, BOOL bIsRadio);
  virtual COLORREF GetToolbarButtonTextColor(CKitToolbarButton* pButton, ButtonState state);
  virtual COLORREF GetToolbarDisabledColor() const { return (COLORREF)-1; }
  virtual COLORREF GetCaptionBarTextColor(CKitCaptionBar* pBar);
  virtual void OnDrawCaptionBarBorder(CDC* pDC, CKitCaptionBar* pBar, CRect rect, COLORREF clrBarBorder,
                                      BOOL bFlatBorder);
  virtual void OnFillOutlookScrollButton(CDC* pDC, const CRect& rect, BOOL bIsHighlighted, BOOL bIsPressed,
                                         COLORREF& clrText);
  virtual void OnDrawOutlookScrollButtonBorder(CDC* pDC, CRect& rect, BOOL bIsHighlighted, BOOL bIsPressed);
  virtual void OnDrawOutlookBarSplitter(CDC* pDC, CRect rectSplitter);
  virtual void OnFillOutlookBarCaption(CDC* pDC, CRect rectCaption, COLORREF& clrText);
  virtual void OnEraseTabsArea(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd);
  virtual void OnDrawTab(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive, const CKitBaseTabWnd* pTabWnd);
  virtual void OnFillTab(CDC* pDC, CRect rectFill, CBrush* pbrFill, int iTab, BOOL bIsActive,
                         const CKitBaseTabWnd* pTabWnd);
  virtual void OnDrawTabContent(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive, const CKitBaseTabWnd* pTabWnd,
                                COLORREF clrText);
  virtual void OnFillTabButton(CDC* pDC, CRect rect, CKitTabButton* pButton, CKitBaseTabWnd* pWndTab);
  virtual void OnDrawTabButtonBorder(CDC* pDC, CRect& rect, CKitTabButton* pButton, UINT uiState,
                                     CKitBaseTabWnd* pWndTab);
  virtual void GetTabFrameColors(const CKitBaseTabWnd* pTabWnd, COLORREF& clrDark, COLORREF& clrBlack,
                                 COLORREF& clrHighlight, COLORREF& clrFace, COLORREF& clrDarkShadow,
                                 COLORREF& clrLight, CBrush*& pbrFace, CBrush*& pbrBlack);
  virtual BOOL OnEraseTabsFrame(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd);
  virtual BOOL IsHighlightVariant3DTabs() const { return FALSE; }
  virtual BOOL AlwaysHighlight3DTabs() const { return FALSE; }
  virtual int GetMDITabsBordersSize() { return -1; }
  virtual int GetDockingTabsBordersSize() { return -1; }
  virtual BOOL IsDockingTabWndAreaSkipped() const { return TRUE; }
  virtual COLORREF OnFillCommandsListBackground(CDC* pDC, CRect rect, BOOL bIsSelected = FALSE);
  virtual void OnDrawMenuArrowOnCustomizeList(CDC* pDC, CRect rectCommand, BOOL bSelected);
  // Extra size around toolbar buttons; tab windows read it for their buttons too.
  virtual CSize GetButtonExtraBorder() const { return CSize(0, 0); }
  virtual CSize GetCaptionButtonExtraBorder() const { return CSize(0, 0); }
  virtual COLORREF OnFillMiniFrameCaption(CDC* pDC, CRect rectCaption, CKitMiniFrameWnd* pFrameWnd, BOOL bActive);
  virtual void OnDrawMiniFrameBorder(CDC* pDC, CKitMiniFrameWnd* pFrameWnd, CRect rectBorder, CRect rectBorderSize);
  virtual void OnDrawFloatingToolbarBorder(CDC* pDC, CKitToolBar* pToolBar, CRect rectBorder,
                                           CRect rectBorderSize);
  virtual void OnFillHeaderCtrlBackground(CWnd* pCtrl, CDC* pDC, CRect rect);
  virtual void OnDrawHeaderCtrlBorder(CWnd* pCtrl, CDC* pDC, CRect& rect, BOOL bIsPressed, BOOL bIsHighlighted);
  virtual void OnDrawHeaderCtrlSortArrow(CWnd* pCtrl, CDC* pDC, CRect& rectArrow, BOOL bIsUp);
  virtual void OnFillTasksPaneBackground(CDC* pDC, CRect rectWorkArea);
  virtual void OnDrawTasksGroupCaption(CDC* pDC, CKitTasksGroup* pGroup, BOOL bIsHighlighted = FALSE,
                                       BOOL bIsSelected = FALSE, BOOL bCanCollapse = FALSE);
  virtual void OnFillTasksGroupInterior(CDC* /*pDC*/, CRect /*rect*/, BOOL /*bSpecial*/ = FALSE) {}
  virtual void OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL bSpecial = FALSE, BOOL bNoTitle = FALSE);
  virtual void OnDrawTask(CDC* pDC, CKitTask* pTask, CImageList* pIcons, BOOL bIsHighlighted = FALSE,
                          BOOL bIsSelected = FALSE);
  virtual void OnDrawScrollButtons(CDC* pDC, const CRect& rect, int nBorderSize, int iImage, BOOL bHilited);
  virtual void OnDrawSlider(CDC* pDC, CKitSlider* pSlider, CRect rect, BOOL bAutoHideMode);
  virtual void OnDrawExpandingBox(CDC* pDC, CRect rect, BOOL bIsOpened, COLORREF colorBox);
  virtual COLORREF GetControlGroupColor(CWnd* pCtrl);
  virtual COLORREF GetControlGroupLineColor(CWnd* pCtrl);
  virtual void OnDrawControlFrame(CDC* pDC, CWnd* pCtrl, CRect rect);
  virtual void OnDrawControlFlatFrame(CDC* pDC, CWnd* pCtrl, CRect& rect);
  virtual void OnFillControlBackground(CDC* pDC, CWnd* pCtrl, CRect rect);
  virtual COLORREF OnFillInactiveCaption(CDC* pDC, CRect rect);
  virtual void GetCalendarColors(const CKitCalendar* pCalendar, CKitCalendarColors& colors);
  virtual void OnDrawDateTimeCheckBox(CDC* pDC, CRect rect, BOOL bFocused, BOOL bChecked, BOOL bEnabled);
  virtual void OnDrawControlBorder(CWnd* pWndCtrl);
  virtual BOOL HasOverlappedAutoHideButtons() const { return FALSE; }
  virtual void OnFillAutoHideButtonBackground(CDC* pDC, CRect rect, CKitAutoHideButton* pButton);
  virtual void OnDrawAutoHideButtonBorder(CDC* pDC, CRect rectBounds, CRect rectBorderSize,
                                          CKitAutoHideButton* pButton);
  virtual COLORREF GetAutoHideButtonTextColor(CKitAutoHideButton* pButton);
  virtual BOOL OnDrawCalculatorButton(CDC* pDC, CRect rect, CKitToolbarButton* pButton, ButtonState state, int cmd,
                                      CKitCalculator* pCalculator);
  virtual BOOL OnDrawCalculatorDisplay(CDC* pDC, CRect rect, const CString& strText, BOOL bMem,
                                       CKitCalculator* pCalculator);
  virtual BOOL OnDrawBrowseButton(CDC* pDC, CRect rect, CKitEdit* pEdit, ButtonState state, COLORREF& clrText);
  virtual void OnDrawSpinButtons(CDC* pDC, CRect rectSpin, int nState, BOOL bOrientation, CWnd* pSpinCtrl);
  virtual void OnDrawAppBarBorder(CDC* pDC, CKitAppBarWnd* pAppBarWnd, CRect rectBorder, CRect rectBorderSize);
  virtual void OnDrawAppBarCaption(CDC* pDC, CKitAppBarWnd* pAppBarWnd, CRect rectCaption, CString strCaption);
  virtual BOOL OnDrawPushButton(CDC* /*pDC*/, CRect /*rect*/, CKitButton* /*pButton*/, UINT /*uiState*/) {
    return FALSE;
  }
  virtual BOOL OnDrawComboDropButtonWinXP(CDC* /*pDC*/, CRect /*rect*/, BOOL /*bDisabled*/, BOOL /*bIsDropped*/,
                                          BOOL /*bIsHighlighted*/) {
    return FALSE;
  }
  virtual BOOL OnDrawComboBorderWinXP(CDC* /*pDC*/, CRect /*rect*/, BOOL /*bDisabled*/, BOOL /*bIsDropped*/,
                                      BOOL /*bIsHighlighted*/) {
    return FALSE;
  }
  virtual BOOL OnFillToolBoxButton(CDC* pDC, CRect rect, CKitToolBoxButton* pButton);
  virtual BOOL OnDrawToolBoxButtonBorder(CDC* pDC, CRect& rect, CKitToolBoxButton* pButton, UINT uiState);
  virtual void GetSmartDockingBaseGroupColors(COLORREF& clrBaseGroupBackground, COLORREF& clrBaseGroupBorder);
  virtual COLORREF GetSmartDockingMarkerColor();
  virtual void OnFillBarArea(CDC* pDC, CRect rect);
  virtual void OnDrawControlClientEdge(CDC* pDC, CRect rect);
  virtual COLORREF OnFillControlCaption(CDC* pDC, CRect rect, BOOL bActive);
  virtual void OnEraseControlBackground(CDC* pDC, CRect rect, CWnd* pCtrl);
  virtual void OnDrawControlButtonBorder(CDC* pDC, CRect rect, CWnd* pButtonCtrl);
  virtual BOOL IsControlThemed(CWnd* /*pCtrl*/) { return FALSE; }
  virtual COLORREF OnFillPlannerCaption(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bIsToday,
                                        BOOL bIsSelected, BOOL bNoBorder = FALSE);
  virtual void OnFillPlanner(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bWorkingHours);
  virtual COLORREF GetPlannerLineColor(CKitPlannerView* /*pView*/, BOOL /*bWorkingHours*/, BOOL /*bHourLine*/) {
    return m_clrPlannerLine;
  }
  virtual void OnDrawPlannerTimeLine(CDC* pDC, CKitPlannerView* pView, CRect rect);
  virtual void OnDrawControlExpandBox(CDC* pDC, CRect rect, BOOL bIsOpened, COLORREF colorBox) {
    OnDrawExpandingBox(pDC, rect, bIsOpened, colorBox);
  }
  virtual void OnFillControlFace(CWnd* pCtrl, CDC* pDC, CRect rect);
  virtual void OnDrawControlFaceBorder(CWnd* pCtrl, CDC* pDC, CRect& rect);
  virtual COLORREF GetControlLightColor();
  virtual int GetMenuImageMargin() const { return 2; }
  virtual BOOL IsLook2000Allowed() const { return TRUE; }
  virtual int GetToolBarCustomizeButtonMargin() const { return 2; }
  virtual BOOL IsOffsetPressedButton() const { return TRUE; }
  virtual BOOL IsMenuJoinedToButton() const { return m_bMenuJoinedToButton; }
  virtual int GetPopupMenuBorderSize() const { return m_nPopupMenuBorderSize; }
  virtual int GetShowAllMenuItemsHeight(CDC* pDC, const CSize& sizeDefault);
  virtual void OnDrawShowAllMenuItems(CDC* pDC, CRect rect, ButtonState state);

  // Instance fields, with the defaults every new manager starts from.
  BOOL m_bLook2000 = FALSE;
  int m_nMenuShadowDepth = 6;
  BOOL m_bMenuFlatLook = FALSE;
  BOOL m_bShadowHighlightedImage = FALSE;
  BOOL m_bEmbossDisabledImage = TRUE;
  BOOL m_bFadeInactiveImage = FALSE;
  BOOL m_bFillCheckedButtons = TRUE;
  BOOL m_bIsTemporary = FALSE;
  int m_nVertMargin = 12;
  int m_nHorzMargin = 12;
  int m_nGroupVertOffset = 15;
  int m_nGroupCaptionHeight = 25;
  int m_nGroupCaptionHorzOffset = 13;
  int m_nGroupCaptionVertOffset = 7;
  int m_nTasksHorzOffset = 12;
  int m_nTasksIconHorzOffset = 5;
  int m_nTasksIconVertOffset = 4;
  BOOL m_bMenuJoinedToButton = FALSE;
  // Menu buttons on toolbars never look pressed or checked.
  BOOL m_bFlatMenuButtons = FALSE;
  int m_nPopupMenuBorderSize = 2;
  BOOL m_bFillAllTabs = FALSE;
  BOOL m_b3DTabsDoubleEdge = TRUE;
  COLORREF m_clrPlannerWork = 0;
  COLORREF m_clrPlannerLine = 0;
  CBrush m_brPlannerPattern;
  BOOL m_bAutoDestroy = FALSE;

  static CKitVisualManager* m_pVisManager;
  static CRuntimeClass* m_pRTIDefault;
};
