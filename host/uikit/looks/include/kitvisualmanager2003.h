// The soft-gradient look the application selects at start-up. It is the
// flat look with two-colour gradients on bars, buttons and captions; their
// colours follow the desktop's visual style when it is one of the three
// standard schemes, and are mixed from the system colours otherwise. At 256
// colours or fewer and in black high contrast it draws as the flat look.
#pragma once

#include "kitthememanager.h"
#include "kitvisualmanagerxp.h"

// DrawCustomizeFromToolbar takes a pointer to it, and a pointer needs no more than the name.
class CCustomizeButton;

// Being a theme manager itself, each look of this class holds its own theme handles and entry
// points. The theme base is built before this class's members and constructor body and destroyed
// after them, so its fields can be used in both constructor and destructor. Its deleted copy
// operations make the look uncopyable as well.
class CKitVisualManager2003 : public CKitVisualManagerXP, public CKitWinXPThemeManager {
  DECLARE_DYNCREATE(CKitVisualManager2003)
 public:
  CKitVisualManager2003();
  // Both bases have a virtual destructor, so deleting the look through a pointer to either one
  // runs this.
  ~CKitVisualManager2003() override;

  // The three settings below are static: one value serves every object of this class and lives
  // longer than any of them.
  static void SetAlwaysUseSystemTheme(BOOL bUse);
  static BOOL IsAlwaysUseSystemTheme() { return m_bAlwaysUseSystemTheme; }
  static void SetThemedStatusBar(BOOL bThemed);
  static BOOL IsThemedStatusBar() { return m_bThemedStatusBar; }
  static void SetSchemeColors(BOOL bSchemeColors);
  static BOOL IsSchemeColors() { return m_bSchemeColors; }

  // Has to have an answer for a null handle: GetWindowColor passes m_htWindow without testing it,
  // and that is null until a style's window class has been opened.
  COLORREF GetThemedSysColor(HTHEME hTheme, int nIndex) const;
  // Eight bits a pixel are 2 to the 8th, or 256 colours, so 8 answers TRUE and 16 answers FALSE.
  // Black high contrast answers TRUE at any depth, since gradients would spoil its plain colours
  // there too.
  BOOL IsLowColor() const { return globalData.nBitsPerPixel <= 8 || globalData.bIsBlackHighContrast; }

  // Simple answers.
  BOOL IsWinXPThemeUsed() const override { return m_htWindow != nullptr; }
  // Reads the colour kept in the palette, with no call to the theme; until the palette is first
  // computed it is 0, which is black.
  COLORREF GetToolbarDisabledColor() const override { return m_clrToolBarDisabled; }
  BOOL IsHighlightVariant3DTabs() const override { return TRUE; }
  BOOL IsDockingTabWndAreaSkipped() const override { return FALSE; }
  int GetToolBarCustomizeButtonMargin() const override { return 1; }
  BOOL IsOffsetPressedButton() const override { return FALSE; }
  int GetShowAllMenuItemsHeight(CDC* pDC, const CSize& sizeDefault) override;
  // Returns the field itself, while GetThemedHighlightColor is a virtual function over the same
  // field. A derived look that overrides only that function leaves this answer as it was, and has
  // to override both to change both.
  COLORREF GetControlLightColor() override { return m_clrThemedHighlight; }
  COLORREF GetWindowColor() const override { return GetThemedSysColor(m_htWindow, COLOR_WINDOW); }
  BOOL OnDrawPushButton(CDC* pDC, CRect rect, CKitButton* pButton, UINT uiState) override;
  // The WinXP pair gets no toolbar button, unlike OnDrawComboDropButton and OnDrawComboBorder
  // further down, so it can judge only by the rectangle and the three flags.
  BOOL OnDrawComboDropButtonWinXP(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped,
                                  BOOL bIsHighlighted) override;
  BOOL OnDrawComboBorderWinXP(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted) override;
  void OnDrawControlBorder(CWnd* pWndCtrl) override;
  void OnDrawStatusBarProgress(CDC* pDC, CKitStatusBar* pBar, CRect rectProgress, int nProgressTotal,
                               int nProgressCurr, COLORREF clrBar, COLORREF clrProgressBarDest,
                               COLORREF clrProgressText, BOOL bProgressText) override;
  void OnDrawDateTimeCheckBox(CDC* pDC, CRect rect, BOOL bFocused, BOOL bChecked, BOOL bEnabled) override;
  void OnFillHeaderCtrlBackground(CWnd* pCtrl, CDC* pDC, CRect rect) override;
  COLORREF GetControlGroupColor(CWnd* pCtrl) override;
  COLORREF GetControlGroupLineColor(CWnd* pCtrl) override;

  // Drawing hooks.
  void OnUpdateSystemColors() override;
  void OnFillBarBackground(CDC* pDC, CKitBaseControlBar* pBar, CRect rectClient, CRect rectClip,
                           BOOL bNCArea = FALSE) override;
  void OnDrawBarBorder(CDC* pDC, CKitBaseControlBar* pBar, CRect& rect) override;
  void OnDrawMenuBorder(CDC* pDC, CKitPopupMenu* pMenu, CRect rect) override;
  void OnDrawBarGripper(CDC* pDC, CRect rectGripper, BOOL bHorz, CKitBaseControlBar* pBar) override;
  void OnDrawSeparator(CDC* pDC, CKitBaseControlBar* pBar, CRect rect, BOOL bIsHoriz) override;
  COLORREF OnDrawDockingBarCaption(CDC* pDC, CKitDockingControlBar* pBar, BOOL bActive, CRect rectCaption,
                                   CRect rectButtons) override;
  void OnDrawComboDropButton(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted,
                             CKitToolbarComboBoxButton* pButton) override;
  void OnDrawComboBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted,
                         CKitToolbarComboBoxButton* pButton) override;
  void OnDrawTearOffCaption(CDC* pDC, CRect rect, BOOL bIsActive) override;
  void OnFillButtonInterior(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state) override;
  void OnDrawButtonBorder(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state) override;
  void OnHighlightRarelyUsedMenuItems(CDC* pDC, CRect rectRarelyUsed) override;
  COLORREF OnFillCommandsListBackground(CDC* pDC, CRect rect, BOOL bIsSelected = FALSE) override;
  void OnDrawShowAllMenuItems(CDC* pDC, CRect rect, ButtonState state) override;
  void OnDrawOpenedMenuItem(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rect) override;
  void OnFillHighlightedArea(CDC* pDC, CRect rect, CBrush* pBrush, CKitToolbarButton* pButton) override;

  // Tabs, panes and controls.
  void OnEraseTabsArea(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd) override;
  // Is2003Tab tells which tab windows get this look's own painting. The tab hooks have to agree on
  // that answer for one window, or its tabs and the area around them would mix two styles.
  void OnDrawTab(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive, const CKitBaseTabWnd* pTabWnd) override;
  void OnFillTab(CDC* pDC, CRect rectFill, CBrush* pbrFill, int iTab, BOOL bIsActive,
                 const CKitBaseTabWnd* pTabWnd) override;
  void OnFillTabButton(CDC* pDC, CRect rect, CKitTabButton* pButton, CKitBaseTabWnd* pWndTab) override;
  void GetTabFrameColors(const CKitBaseTabWnd* pTabWnd, COLORREF& clrDark, COLORREF& clrBlack,
                         COLORREF& clrHighlight, COLORREF& clrFace, COLORREF& clrDarkShadow, COLORREF& clrLight,
                         CBrush*& pbrFace, CBrush*& pbrBlack) override;
  BOOL OnEraseTabsFrame(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd) override;
  void OnFillOutlookScrollButton(CDC* pDC, const CRect& rect, BOOL bIsHighlighted, BOOL bIsPressed,
                                 COLORREF& clrText) override;
  void OnDrawOutlookScrollButtonBorder(CDC* pDC, CRect& rect, BOOL bIsHighlighted, BOOL bIsPressed) override;
  void OnFillOutlookBarCaption(CDC* pDC, CRect rectCaption, COLORREF& clrText) override;
  void OnDrawCaptionBarBorder(CDC* pDC, CKitCaptionBar* pBar, CRect rect, COLORREF clrBarBorder,
                              BOOL bFlatBorder) override;
  void OnDrawStatusBarPaneBorder(CDC* pDC, CKitStatusBar* pBar, CRect rectPane, UINT uiID, UINT nStyle) override;
  void OnDrawStatusBarSizeBox(CDC* pDC, CKitStatusBar* pBar, CRect rectSizeBox) override;
  void OnFillTasksPaneBackground(CDC* pDC, CRect rectWorkArea) override;
  void OnFillTasksGroupInterior(CDC* pDC, CRect rect, BOOL bSpecial = FALSE) override;
  // The inherited DrawTasksGroupCaptionText draws the icon and the name on a background that is
  // already filled, so the fill has to come first; done afterwards it would cover them.
  void OnDrawTasksGroupCaption(CDC* pDC, CKitTasksGroup* pGroup, BOOL bIsHighlighted = FALSE,
                               BOOL bIsSelected = FALSE, BOOL bCanCollapse = FALSE) override;
  void OnDrawTask(CDC* pDC, CKitTask* pTask, CImageList* pIcons, BOOL bIsHighlighted = FALSE,
                  BOOL bIsSelected = FALSE) override;
  void OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL bSpecial = FALSE, BOOL bNoTitle = FALSE) override;
  void OnDrawScrollButtons(CDC* pDC, const CRect& rect, int nBorderSize, int iImage, BOOL bHilited) override;
  void OnDrawExpandingBox(CDC* pDC, CRect rect, BOOL bIsOpened, COLORREF colorBox) override;
  BOOL OnFillToolBoxButton(CDC* pDC, CRect rect, CKitToolBoxButton* pButton) override;
  BOOL OnDrawToolBoxButtonBorder(CDC* pDC, CRect& rect, CKitToolBoxButton* pButton, UINT uiState) override;
  void OnFillAutoHideButtonBackground(CDC* pDC, CRect rect, CKitAutoHideButton* pButton) override;
  void GetSmartDockingBaseGroupColors(COLORREF& clrBaseGroupBackground, COLORREF& clrBaseGroupBorder) override;
  COLORREF GetSmartDockingMarkerColor() override;
  void GetCalendarColors(const CKitCalendar* pCalendar, CKitCalendarColors& colors) override;
  BOOL OnDrawCalculatorButton(CDC* pDC, CRect rect, CKitToolbarButton* pButton, ButtonState state, int cmd,
                              CKitCalculator* pCalculator) override;
  BOOL OnDrawCalculatorDisplay(CDC* pDC, CRect rect, const CString& strText, BOOL bMem,
                               CKitCalculator* pCalculator) override;
  BOOL OnDrawBrowseButton(CDC* pDC, CRect rect, CKitEdit* pEdit, ButtonState state, COLORREF& clrText) override;
  void OnFillBarArea(CDC* pDC, CRect rect) override;
  void OnDrawControlClientEdge(CDC* pDC, CRect rect) override;
  COLORREF OnFillControlCaption(CDC* pDC, CRect rect, BOOL bActive) override;
  void OnEraseControlBackground(CDC* pDC, CRect rect, CWnd* pCtrl) override;
  void OnDrawControlButtonBorder(CDC* pDC, CRect rect, CWnd* pButtonCtrl) override;
  void OnDrawHeaderCtrlBorder(CWnd* pCtrl, CDC* pDC, CRect& rect, BOOL bIsPressed, BOOL bIsHighlighted) override;
  COLORREF OnFillPlannerCaption(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bIsToday, BOOL bIsSelected,
                                BOOL bNoBorder = FALSE) override;
  void OnDrawPlannerTimeLine(CDC* pDC, CKitPlannerView* pView, CRect rect) override;
  void OnFillPlanner(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bWorkingHours) override;
  // The two flags make four cases, an hour line or a lesser one in working or other hours, and
  // each needs a colour.
  COLORREF GetPlannerLineColor(CKitPlannerView* pView, BOOL bWorkingHours, BOOL bHourLine) override;
  void OnDrawOutlookBarSplitter(CDC* pDC, CRect rectSplitter) override;
  void OnDrawControlExpandBox(CDC* pDC, CRect rect, BOOL bIsOpened, COLORREF colorBox) override;
  void OnFillControlFace(CWnd* pCtrl, CDC* pDC, CRect rect) override;
  void OnDrawControlFaceBorder(CWnd* pCtrl, CDC* pDC, CRect& rect) override;

  // Hooks of this look.
  virtual COLORREF GetBaseThemeColor();
  virtual void OnDrawCustomizeButton(CDC* pDC, CRect rect, BOOL bHorz, BOOL bHighlighted, BOOL bHasMenu,
                                     BOOL bHasHiddenButtons);
  virtual COLORREF GetThemedHighlightColor() const { return m_clrThemedHighlight; }
  virtual COLORREF GetPlannerWorkColor(COLORREF clr);
  virtual void UpdateGlobalBarColors();
  // A tab window this look paints its own way (not flat, not a dialog, not low colour).
  BOOL Is2003Tab(const CKitBaseTabWnd* pWndTab) const;

  // Starts at -1, the number GetThemeColorScheme gives when there is no visual style; 0 is there
  // an unknown style or scheme, and 1 to 3 are the standard ones.
  int m_nScheme = -1;
  // The A and B fields come in pairs because a gradient runs between two colours. A change to one
  // end needs the other set in the same refresh, or the gradient would join colours of two
  // different palettes.
  COLORREF m_clrFrameA = 0, m_clrFrameB = 0;
  COLORREF m_clrToolBarA = 0, m_clrToolBarB = 0;
  COLORREF m_clrToolBarDisabled = 0;
  COLORREF m_clrToolBarVertA = 0, m_clrToolBarVertB = 0;
  COLORREF m_clrCustomizeA = 0, m_clrCustomizeB = 0;
  COLORREF m_clrToolBarEdge = 0;
  COLORREF m_clrCornerTop = 0, m_clrCornerBottom = 0;
  // The cast gives 0xFFFFFFFF. A colour made by RGB has a zero top byte, so this start value
  // cannot be mistaken for a real one, while the 0 of the other fields is also plain black.
  // GetControlLightColor hands it out as it is until a refresh sets it.
  COLORREF m_clrThemedHighlight = (COLORREF)-1;
  COLORREF m_clrHotA = 0, m_clrHotB = 0;
  COLORREF m_clrPressedA = 0, m_clrPressedB = 0;
  COLORREF m_clrCheckedA = 0, m_clrCheckedB = 0;
  // A CPen owns one GDI handle, and creating a pen in an object that still holds one trips MFC's
  // assertion. A refresh therefore has to delete the old pen before it makes the new one; the same
  // goes for the other pens and the brush below.
  CPen m_penSeparatorHilite;
  COLORREF m_clrGripperDark = 0;
  COLORREF m_clrCaptionStripA = 0, m_clrCaptionStripB = 0;
  CBrush m_brBarFace;
  COLORREF m_clrTasksPaneA = 0, m_clrTasksPaneB = 0;
  COLORREF m_clrGroupCaptionA = 0, m_clrGroupCaptionB = 0;
  COLORREF m_clrSpecialCaptionA = 0, m_clrSpecialCaptionB = 0;
  COLORREF m_clrGroupAreaA = 0, m_clrGroupAreaB = 0;
  COLORREF m_clrGroupBorder = 0;
  CPen m_penGroupBorder;
  CPen m_penExpandBoxLight, m_penExpandBoxDark;
  COLORREF m_clrPlannerCaption = 0;
  CPen m_penPlannerCaptionLine;
  BOOL m_bStandardScheme = FALSE;

  // Kept for tests and the tabs and panes: the colours the last refresh
  // gave the separator pen and the planner caption line.
  COLORREF m_clrSeparator2003 = 0;
  COLORREF m_clrPlannerLine2003 = 0;

  // Static members are only declared here: one source file has to define them, and their start
  // values stand there.
  static BOOL m_bAlwaysUseSystemTheme;
  static BOOL m_bThemedStatusBar;
  static BOOL m_bSchemeColors;

 private:
  // Every field gets a value on the first refresh, also when that first
  // refresh happens in low colour.
  bool m_bPaletteComputed = false;
  // The steps depend on each other: the style's accents have to be read before it is known whether
  // ApplyStyleAccents or ApplyPlainAccents applies, and ComputeTasksPaneColors is told which of
  // the two it was.
  void ComputePalette();
  // The palette's steps: the bars' gradient ends, the accents (the style's
  // when it gives all five, else plain ones), the tasks pane's colours.
  void ComputeGradientEnds(COLORREF base);
  // The parameter is a reference to an array of exactly five, so an array of another length does
  // not compile. The accents count only as a full set: after FALSE, even those already read are
  // not to be used.
  bool ReadStyleAccents(COLORREF (&accents)[5]);
  // Both accent steps hand back the separator and planner line colours through references, so the
  // step that called them can make the pens in one place whichever ran. This one also mixes with
  // base, which ApplyPlainAccents does not receive.
  void ApplyStyleAccents(const COLORREF (&c)[5], COLORREF base, COLORREF& separator, COLORREF& plannerLine);
  void ApplyPlainAccents(COLORREF& separator, COLORREF& plannerLine);
  void ComputeTasksPaneColors(bool bStyleAccents);
  COLORREF PlannerColor(CKitPlannerView* pView, BOOL bWorkingHours);
  // Takes the toolbar and its button, where the public OnDrawCustomizeButton gets only a rectangle
  // and flags.
  void DrawCustomizeFromToolbar(CDC* pDC, CKitToolBar* pToolBar, CCustomizeButton* pButton, CRect rectClient,
                                BOOL bHighlighted);
};
