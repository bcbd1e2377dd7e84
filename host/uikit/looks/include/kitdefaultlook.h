// The default look: flat classic drawing in the system's three-dimensional
// colours for bars, toolbar buttons, captions, menus, tabs and panes. It is
// the look a program gets when it selects none (or selects the visual
// manager's own class), and the flat and soft-gradient looks fall back on its
// bodies, so their exact pixels are part of what it promises.
#pragma once

#include "kitvisualmanager.h"
#include "kitcontrolslook.h"
#include "kitdockinglook.h"
#include "kitframeslook.h"
#include "kitplannerlook.h"
#include "kittabslook.h"
#include "kittoolbarslook.h"

// Every look draws every area's classes: it is the contract's manager and
// each area's drawing hooks at once.
class CKitDefaultLook : public CKitVisualManager,
                        public CKitDockingLook,
                        public CKitToolbarsLook,
                        public CKitTabsLook,
                        public CKitFramesLook,
                        public CKitControlsLook,
                        public CKitPlannerLook {
  // Lets the look be made from its runtime class alone, as a look chosen by class name is. That
  // path calls the constructor with no argument, so each constructor parameter has to keep a
  // default.
  DECLARE_DYNCREATE(CKitDefaultLook)
 public:
  // Doubles as the default constructor that DECLARE_DYNCREATE needs: a look made that way gets
  // bIsTemporary FALSE. BOOL is a plain int, so explicit keeps a stray number from turning into a
  // look.
  explicit CKitDefaultLook(BOOL bIsTemporary = FALSE);
  ~CKitDefaultLook() override;

  // A default argument is taken from the class the call is written against, not from the override
  // that runs. CKitVisualManager2003 repeats FALSE for bNCArea; if the two differed, the same
  // object would get another value depending on the pointer's type.
  void OnFillBarBackground(CDC* pDC, CKitBaseControlBar* pBar, CRect rectClient, CRect rectClip,
                           BOOL bNCArea = FALSE) override;
  // rect is a reference, so what the look does to it reaches the caller. OnDrawMenuBorder just
  // below takes its rectangle by value and can shrink or move it freely.
  void OnDrawBarBorder(CDC* pDC, CKitBaseControlBar* pBar, CRect& rect) override;
  void OnDrawMenuBorder(CDC* pDC, CKitPopupMenu* pMenu, CRect rect) override;
  // CKitVisualManager2003 declares no override of this or of the caption button, edit border and
  // mini frame hooks, so a pixel changed in these bodies can show in that look too, unless one of
  // its bases replaces them first.
  void OnDrawMenuShadow(CDC* pDC, const CRect& rectClient, const CRect& rectExclude, int nDepth, int iMinBrightness,
                        int iMaxBrightness, CBitmap* pBmpSaveBottom, CBitmap* pBmpSaveRight, BOOL bRTL) override;
  void OnDrawBarGripper(CDC* pDC, CRect rectGripper, BOOL bHorz, CKitBaseControlBar* pBar) override;
  void OnDrawSeparator(CDC* pDC, CKitBaseControlBar* pBar, CRect rect, BOOL bIsHoriz) override;
  // Besides drawing, it returns a colour to the caller. OnFillOutlookBarCaption and
  // OnHighlightMenuItem hand theirs back through a clrText reference instead, so an override of
  // those can also leave the caller's colour as it came.
  COLORREF OnDrawDockingBarCaption(CDC* pDC, CKitDockingControlBar* pBar, BOOL bActive, CRect rectCaption,
                                   CRect rectButtons) override;
  // A caller that names no image sends nImageID as -1, so an override has to take -1 as no choice
  // and not as an index.
  void OnDrawCaptionButton(CDC* pDC, CKitCaptionButton* pButton, BOOL bActive, BOOL bHorz, BOOL bMaximized,
                           BOOL bDisabled, int nImageID = -1) override;
  void OnDrawMenuSystemButton(CDC* pDC, CRect rect, UINT uiSystemCommand, UINT nStyle, BOOL bHighlight) override;
  void OnDrawStatusBarPaneBorder(CDC* pDC, CKitStatusBar* pBar, CRect rectPane, UINT uiID, UINT nStyle) override;
  void OnDrawStatusBarProgress(CDC* pDC, CKitStatusBar* pBar, CRect rectProgress, int nProgressTotal, int nProgressCurr,
                               COLORREF clrBar, COLORREF clrProgressBarDest, COLORREF clrProgressText,
                               BOOL bProgressText) override;
  void OnDrawStatusBarSizeBox(CDC* pDC, CKitStatusBar* pBar, CRect rectSizeBox) override;
  void OnDrawComboDropButton(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted,
                             CKitToolbarComboBoxButton* pButton) override;
  void OnDrawComboBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted,
                         CKitToolbarComboBoxButton* pButton) override;
  void OnDrawEditBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsHighlighted,
                        CKitToolbarEditBoxButton* pButton) override;
  void OnDrawTearOffCaption(CDC* pDC, CRect rect, BOOL bIsActive) override;
  // Interior and border are separate hooks with the same parameters, so a look can replace one
  // alone. Both take their rectangle by value: a change made while filling does not move the
  // border.
  void OnFillButtonInterior(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state) override;
  void OnDrawButtonBorder(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state) override;
  void OnDrawButtonSeparator(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state, BOOL bHorz) override;
  void OnHighlightMenuItem(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rect, COLORREF& clrText) override;
  void OnDrawMenuButtonSplit(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rectSplit, BOOL bPressed,
                             BOOL bHorz) override;
  COLORREF GetMenuItemTextColor(CKitToolbarMenuButton* pButton, BOOL bHighlighted, BOOL bDisabled) override;
  void OnHighlightRarelyUsedMenuItems(CDC* pDC, CRect rectRarelyUsed) override;
  void OnDrawMenuCheck(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rect, BOOL bHighlight, BOOL bIsRadio) override;
  COLORREF GetToolbarButtonTextColor(CKitToolbarButton* pButton, ButtonState state) override;
  COLORREF GetCaptionBarTextColor(CKitCaptionBar* pBar) override;
  void OnDrawCaptionBarBorder(CDC* pDC, CKitCaptionBar* pBar, CRect rect, COLORREF clrBarBorder,
                              BOOL bFlatBorder) override;
  void OnFillOutlookScrollButton(CDC* pDC, const CRect& rect, BOOL bIsHighlighted, BOOL bIsPressed,
                                 COLORREF& clrText) override;
  void OnDrawOutlookScrollButtonBorder(CDC* pDC, CRect& rect, BOOL bIsHighlighted, BOOL bIsPressed) override;
  void OnDrawOutlookBarSplitter(CDC* pDC, CRect rectSplitter) override;
  void OnFillOutlookBarCaption(CDC* pDC, CRect rectCaption, COLORREF& clrText) override;
  void OnEraseTabsArea(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd) override;
  // CKitVisualManager2003 overrides this and OnFillTab but not OnDrawTabContent, which it takes
  // from its bases. A change to how the three share the work, such as which one fills the
  // background, therefore has to hold for its versions too.
  void OnDrawTab(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive, const CKitBaseTabWnd* pTabWnd) override;
  void OnFillTab(CDC* pDC, CRect rectFill, CBrush* pbrFill, int iTab, BOOL bIsActive,
                 const CKitBaseTabWnd* pTabWnd) override;
  void OnDrawTabContent(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive, const CKitBaseTabWnd* pTabWnd,
                        COLORREF clrText) override;
  void OnFillTabButton(CDC* pDC, CRect rect, CKitTabButton* pButton, CKitBaseTabWnd* pWndTab) override;
  void OnDrawTabButtonBorder(CDC* pDC, CRect& rect, CKitTabButton* pButton, UINT uiState,
                             CKitBaseTabWnd* pWndTab) override;
  // Everything comes back through the references: six colours and two brushes. The brushes are
  // references to pointers, so the look repoints the caller's variables and fills no brush object
  // of the caller's.
  void GetTabFrameColors(const CKitBaseTabWnd* pTabWnd, COLORREF& clrDark, COLORREF& clrBlack, COLORREF& clrHighlight,
                         COLORREF& clrFace, COLORREF& clrDarkShadow, COLORREF& clrLight, CBrush*& pbrFace,
                         CBrush*& pbrBlack) override;
  BOOL OnEraseTabsFrame(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd) override;
  COLORREF OnFillCommandsListBackground(CDC* pDC, CRect rect, BOOL bIsSelected = FALSE) override;
  void OnDrawMenuArrowOnCustomizeList(CDC* pDC, CRect rectCommand, BOOL bSelected) override;
  COLORREF OnFillMiniFrameCaption(CDC* pDC, CRect rectCaption, CKitMiniFrameWnd* pFrameWnd, BOOL bActive) override;
  void OnDrawMiniFrameBorder(CDC* pDC, CKitMiniFrameWnd* pFrameWnd, CRect rectBorder, CRect rectBorderSize) override;
  void OnDrawFloatingToolbarBorder(CDC* pDC, CKitToolBar* pToolBar, CRect rectBorder, CRect rectBorderSize) override;
  void OnFillHeaderCtrlBackground(CWnd* pCtrl, CDC* pDC, CRect rect) override;
  void OnDrawHeaderCtrlBorder(CWnd* pCtrl, CDC* pDC, CRect& rect, BOOL bIsPressed, BOOL bIsHighlighted) override;
  void OnDrawHeaderCtrlSortArrow(CWnd* pCtrl, CDC* pDC, CRect& rectArrow, BOOL bIsUp) override;
  void OnFillTasksPaneBackground(CDC* pDC, CRect rectWorkArea) override;
  void OnDrawTasksGroupCaption(CDC* pDC, CKitTasksGroup* pGroup, BOOL bIsHighlighted = FALSE, BOOL bIsSelected = FALSE,
                               BOOL bCanCollapse = FALSE) override;
  void OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL bSpecial = FALSE, BOOL bNoTitle = FALSE) override;
  void OnDrawTask(CDC* pDC, CKitTask* pTask, CImageList* pIcons, BOOL bIsHighlighted = FALSE,
                  BOOL bIsSelected = FALSE) override;
  void OnDrawScrollButtons(CDC* pDC, const CRect& rect, int nBorderSize, int iImage, BOOL bHilited) override;
  void OnDrawSlider(CDC* pDC, CKitSlider* pSlider, CRect rect, BOOL bAutoHideMode) override;
  void OnDrawExpandingBox(CDC* pDC, CRect rect, BOOL bIsOpened, COLORREF colorBox) override;
  COLORREF GetControlGroupColor(CWnd* pCtrl) override;
  COLORREF GetControlGroupLineColor(CWnd* pCtrl) override;
  void OnDrawControlFrame(CDC* pDC, CWnd* pCtrl, CRect rect) override;
  // Unlike OnDrawControlFrame, this can hand back a changed rectangle, so a caller that goes on to
  // use rect after the call works with what the look left in it.
  void OnDrawControlFlatFrame(CDC* pDC, CWnd* pCtrl, CRect& rect) override;
  void OnFillControlBackground(CDC* pDC, CWnd* pCtrl, CRect rect) override;
  COLORREF OnFillInactiveCaption(CDC* pDC, CRect rect) override;
  // The whole set of colours comes back in one structure that the caller supplies; the calendar is
  // const and is only asked.
  void GetCalendarColors(const CKitCalendar* pCalendar, CKitCalendarColors& colors) override;
  void OnDrawDateTimeCheckBox(CDC* pDC, CRect rect, BOOL bFocused, BOOL bChecked, BOOL bEnabled) override;
  // No device context comes in, unlike in OnDrawControlFrame, so to draw at all the look has to
  // get one for the window itself and release it when done.
  void OnDrawControlBorder(CWnd* pWndCtrl) override;
  void OnFillAutoHideButtonBackground(CDC* pDC, CRect rect, CKitAutoHideButton* pButton) override;
  void OnDrawAutoHideButtonBorder(CDC* pDC, CRect rectBounds, CRect rectBorderSize,
                                  CKitAutoHideButton* pButton) override;
  BOOL OnDrawCalculatorButton(CDC* pDC, CRect rect, CKitToolbarButton* pButton, ButtonState state, int cmd,
                              CKitCalculator* pCalculator) override;
  BOOL OnDrawCalculatorDisplay(CDC* pDC, CRect rect, const CString& strText, BOOL bMem,
                               CKitCalculator* pCalculator) override;
  BOOL OnDrawBrowseButton(CDC* pDC, CRect rect, CKitEdit* pEdit, ButtonState state, COLORREF& clrText) override;
  void OnDrawSpinButtons(CDC* pDC, CRect rectSpin, int nState, BOOL bOrientation, CWnd* pSpinCtrl) override;
  void OnDrawAppBarBorder(CDC* pDC, CKitAppBarWnd* pAppBarWnd, CRect rectBorder, CRect rectBorderSize) override;
  void OnDrawAppBarCaption(CDC* pDC, CKitAppBarWnd* pAppBarWnd, CRect rectCaption, CString strCaption) override;
  BOOL OnFillToolBoxButton(CDC* pDC, CRect rect, CKitToolBoxButton* pButton) override;
  BOOL OnDrawToolBoxButtonBorder(CDC* pDC, CRect& rect, CKitToolBoxButton* pButton, UINT uiState) override;
  void OnFillBarArea(CDC* pDC, CRect rect) override;
  void OnDrawControlClientEdge(CDC* pDC, CRect rect) override;
  COLORREF OnFillControlCaption(CDC* pDC, CRect rect, BOOL bActive) override;
  void OnEraseControlBackground(CDC* pDC, CRect rect, CWnd* pCtrl) override;
  void OnDrawControlButtonBorder(CDC* pDC, CRect rect, CWnd* pButtonCtrl) override;
  COLORREF OnFillPlannerCaption(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bIsToday, BOOL bIsSelected,
                                BOOL bNoBorder = FALSE) override;
  void OnFillPlanner(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bWorkingHours) override;
  void OnDrawPlannerTimeLine(CDC* pDC, CKitPlannerView* pView, CRect rect) override;
  void OnFillControlFace(CWnd* pCtrl, CDC* pDC, CRect rect) override;
  void OnDrawControlFaceBorder(CWnd* pCtrl, CDC* pDC, CRect& rect) override;
  COLORREF GetControlLightColor() override;
  // Gives the height of the row that OnDrawShowAllMenuItems draws, so the two have to agree or the
  // drawing would not fit its row. CKitVisualManager2003 overrides both; a look that replaces one
  // should look at the other.
  int GetShowAllMenuItemsHeight(CDC* pDC, const CSize& sizeDefault) override;
  void OnDrawShowAllMenuItems(CDC* pDC, CRect rect, ButtonState state) override;

 protected:
  // What every look draws of a tasks group's caption once it has filled the
  // background (and a toolbox's expanding box): the group's icon at the
  // bottom left, and the name in bold from the pane's (else this look's)
  // indent and top offset, clear of the collapse square on the right, which
  // is as wide as the caption is high. The looks differ only in these:
  struct TasksCaptionText {
    COLORREF clrText = 0;
    // With nIconLeft 4 and an icon 16 wide, the name starts 4 + 16 + 5 = 25 in; with the default 0
    // it starts at 21.
    int nIconLeft = 0;          // after an icon the name starts this far in, plus the icon and a gap of 5
    // DT_VCENTER works only together with DT_SINGLELINE, so those two go in for every look and
    // this holds just what differs, such as DT_END_ELLIPSIS. 0 leaves the name at the left, cut
    // off at the edge without dots.
    UINT nFormat = 0;           // with DT_SINGLELINE | DT_VCENTER
    // A caption 22 high keeps 22 clear on the right. One 200 wide leaves 178 for indent and name;
    // one 20 wide leaves nothing, and there TRUE shows no name while FALSE lets it run across the
    // full 20.
    BOOL bNarrowHidesName = FALSE;  // a caption too narrow for the gap shows no name (else across it all)
  };
  // Answers whether the caption takes the collapse arrow: it can collapse and
  // has a name.
  BOOL DrawTasksGroupCaptionText(CDC* pDC, CKitTasksGroup* pGroup, const CRect& rectCaption, BOOL bCanCollapse,
                                 const TasksCaptionText& text);
  // The collapse arrow with its top-left corner at ptGlyph: down while the
  // group is collapsed, up while it is open.
  static void DrawTasksGroupCollapseArrow(CDC* pDC, const CKitTasksGroup* pGroup, CPoint ptGlyph);
};
