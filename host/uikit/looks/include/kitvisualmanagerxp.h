// The flat look: toolbars and menus without 3-D edges, a tinted column
// behind menu images, highlighted items filled with a blend of the system
// highlight and the menu background and framed in the highlight colour,
// dotted grippers and popup menus that join the menu-bar button they drop
// from. Every colour it uses is derived from the cached system colours each
// time they change, so a scheme change needs nothing but a refresh.
#pragma once

#include "kitdefaultlook.h"

class CKitPopupMenuBar;

// Most overrides here replace a drawing body in CKitDefaultLook, so what a hook receives, changes
// through a reference or returns should be read against the base body first. DECLARE_DYNCREATE
// lets MFC create the look from its runtime class, which needs a constructor callable without
// arguments. The colour fields start at zero and the brushes without a handle, so nothing may be
// painted with them before the palette has been derived.
class CKitVisualManagerXP : public CKitDefaultLook {
  DECLARE_DYNCREATE(CKitVisualManagerXP)
 public:
  // The default argument makes this the argument-free constructor that MFC's dynamic creation
  // calls; explicit stops a plain BOOL from converting into a look.
  explicit CKitVisualManagerXP(BOOL bIsTemporary = FALSE);
  // The CBrush and CPen members delete their GDI handles in their own destructors, so none of them
  // may still be selected into a device context when the look goes away.
  ~CKitVisualManagerXP() override;

  // Replaced hooks.
  void OnUpdateSystemColors() override;
  // In the base body an empty rectClip means that the whole of rectClient is painted, and bNCArea
  // is ignored.
  void OnFillBarBackground(CDC* pDC, CKitBaseControlBar* pBar, CRect rectClient, CRect rectClip,
                           BOOL bNCArea = FALSE) override;
  // The rectangle is an in-out argument: the base body moves each side named in the bar's border
  // style inwards by one pixel, leaving the area inside the border to the caller.
  void OnDrawBarBorder(CDC* pDC, CKitBaseControlBar* pBar, CRect& rect) override;
  void OnDrawMenuBorder(CDC* pDC, CKitPopupMenu* pMenu, CRect rect) override;
  void OnDrawMenuShadow(CDC* pDC, const CRect& rectClient, const CRect& rectExclude, int nDepth, int iMinBrightness,
                        int iMaxBrightness, CBitmap* pBmpSaveBottom, CBitmap* pBmpSaveRight, BOOL bRTL) override;
  void OnDrawBarGripper(CDC* pDC, CRect rectGripper, BOOL bHorz, CKitBaseControlBar* pBar) override;
  // bIsHoriz describes the bar and not the line: the base body draws an upright separator when it
  // is TRUE and a level one when it is FALSE.
  void OnDrawSeparator(CDC* pDC, CKitBaseControlBar* pBar, CRect rect, BOOL bIsHoriz) override;
  // The return value is the text colour that goes with the fill; the base body returns it even
  // when pDC is null.
  COLORREF OnDrawDockingBarCaption(CDC* pDC, CKitDockingControlBar* pBar, BOOL bActive, CRect rectCaption,
                                   CRect rectButtons) override;
  // An nImageID of -1 makes the base body ask the button for its icon; another value replaces that
  // choice.
  void OnDrawCaptionButton(CDC* pDC, CKitCaptionButton* pButton, BOOL bActive, BOOL bHorz, BOOL bMaximized,
                           BOOL bDisabled, int nImageID = -1) override;
  void OnDrawMenuSystemButton(CDC* pDC, CRect rect, UINT uiSystemCommand, UINT nStyle, BOOL bHighlight) override;
  void OnDrawStatusBarPaneBorder(CDC* pDC, CKitStatusBar* pBar, CRect rectPane, UINT uiID, UINT nStyle) override;
  void OnDrawComboDropButton(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted,
                             CKitToolbarComboBoxButton* pButton) override;
  void OnDrawComboBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted,
                         CKitToolbarComboBoxButton* pButton) override;
  void OnDrawEditBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsHighlighted,
                        CKitToolbarEditBoxButton* pButton) override;
  void OnDrawTearOffCaption(CDC* pDC, CRect rect, BOOL bIsActive) override;
  // CKitDefaultLook::OnDrawMenuCheck calls this hook first, then draws the glyph, then calls
  // OnDrawButtonBorder, so a fill placed here must not count on covering either of them.
  void OnFillButtonInterior(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state) override;
  void OnDrawButtonBorder(CDC* pDC, CKitToolbarButton* pButton, CRect rect, ButtonState state) override;
  // The text colour is passed by reference so that a look can change it together with the fill;
  // the base body leaves it as it came.
  void OnHighlightMenuItem(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rect, COLORREF& clrText) override;
  void OnHighlightRarelyUsedMenuItems(CDC* pDC, CRect rectRarelyUsed) override;
  COLORREF GetToolbarButtonTextColor(CKitToolbarButton* pButton, ButtonState state) override;
  void OnEraseTabsArea(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd) override;
  void OnDrawTab(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive, const CKitBaseTabWnd* pTabWnd) override;
  void OnFillTab(CDC* pDC, CRect rectFill, CBrush* pbrFill, int iTab, BOOL bIsActive,
                 const CKitBaseTabWnd* pTabWnd) override;
  void OnFillTabButton(CDC* pDC, CRect rect, CKitTabButton* pButton, CKitBaseTabWnd* pWndTab) override;
  void OnDrawTabButtonBorder(CDC* pDC, CRect& rect, CKitTabButton* pButton, UINT uiState,
                             CKitBaseTabWnd* pWndTab) override;
  COLORREF OnFillCommandsListBackground(CDC* pDC, CRect rect, BOOL bIsSelected = FALSE) override;
  void OnDrawMenuArrowOnCustomizeList(CDC* pDC, CRect rectCommand, BOOL bSelected) override;
  COLORREF OnFillMiniFrameCaption(CDC* pDC, CRect rectCaption, CKitMiniFrameWnd* pFrameWnd, BOOL bActive) override;
  // rectBorderSize is not a position: its members are the border's thickness on each side, and the
  // base body reads right and top from it.
  void OnDrawMiniFrameBorder(CDC* pDC, CKitMiniFrameWnd* pFrameWnd, CRect rectBorder, CRect rectBorderSize) override;
  void OnDrawFloatingToolbarBorder(CDC* pDC, CKitToolBar* pToolBar, CRect rectBorder, CRect rectBorderSize) override;
  void OnFillTasksGroupInterior(CDC* pDC, CRect rect, BOOL bSpecial = FALSE) override;
  void OnDrawTasksGroupCaption(CDC* pDC, CKitTasksGroup* pGroup, BOOL bIsHighlighted = FALSE,
                               BOOL bIsSelected = FALSE, BOOL bCanCollapse = FALSE) override;
  void OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL bSpecial = FALSE, BOOL bNoTitle = FALSE) override;
  void OnDrawTask(CDC* pDC, CKitTask* pTask, CImageList* pIcons, BOOL bIsHighlighted = FALSE,
                  BOOL bIsSelected = FALSE) override;
  void OnDrawScrollButtons(CDC* pDC, const CRect& rect, int nBorderSize, int iImage, BOOL bHilited) override;
  COLORREF GetControlGroupColor(CWnd* pCtrl) override;
  COLORREF GetControlGroupLineColor(CWnd* pCtrl) override;
  void OnDrawControlFrame(CDC* pDC, CWnd* pCtrl, CRect rect) override;
  void OnDrawControlFlatFrame(CDC* pDC, CWnd* pCtrl, CRect& rect) override;
  void GetCalendarColors(const CKitCalendar* pCalendar, CKitCalendarColors& colors) override;
  COLORREF GetAutoHideButtonTextColor(CKitAutoHideButton* pButton) override;
  BOOL OnDrawCalculatorButton(CDC* pDC, CRect rect, CKitToolbarButton* pButton, ButtonState state, int cmd,
                              CKitCalculator* pCalculator) override;
  BOOL OnDrawCalculatorDisplay(CDC* pDC, CRect rect, const CString& strText, BOOL bMem,
                               CKitCalculator* pCalculator) override;
  BOOL OnDrawBrowseButton(CDC* pDC, CRect rect, CKitEdit* pEdit, ButtonState state, COLORREF& clrText) override;
  void OnDrawSpinButtons(CDC* pDC, CRect rectSpin, int nState, BOOL bOrientation, CWnd* pSpinCtrl) override;
  void OnDrawAppBarBorder(CDC* pDC, CKitAppBarWnd* pAppBarWnd, CRect rectBorder, CRect rectBorderSize) override;
  void GetSmartDockingBaseGroupColors(COLORREF& clrBaseGroupBackground, COLORREF& clrBaseGroupBorder) override;
  void OnFillBarArea(CDC* pDC, CRect rect) override;
  void OnDrawControlClientEdge(CDC* pDC, CRect rect) override;
  COLORREF OnFillControlCaption(CDC* pDC, CRect rect, BOOL bActive) override;
  void OnEraseControlBackground(CDC* pDC, CRect rect, CWnd* pCtrl) override;
  void OnDrawControlButtonBorder(CDC* pDC, CRect rect, CWnd* pButtonCtrl) override;
  COLORREF OnFillPlannerCaption(CDC* pDC, CKitPlannerView* pView, CRect rect, BOOL bIsToday, BOOL bIsSelected,
                                BOOL bNoBorder = FALSE) override;
  void OnDrawPlannerTimeLine(CDC* pDC, CKitPlannerView* pView, CRect rect) override;
  int GetMenuImageMargin() const override { return 3; }
  BOOL IsLightMenuHighlight() const override { return TRUE; }
  // The base gripper and caption buttons have a second form that is drawn while m_bLook2000 is
  // set; this look answers that the form is not allowed.
  BOOL IsLook2000Allowed() const override { return FALSE; }

  // Hooks of this look.
  virtual void OnDrawOpenedMenuItem(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rect);
  // Takes the glyph's position ready-made in ptImage, so the caller does the centring and any
  // shift for a pushed button.
  virtual void OnDrawCaptionButtonIcon(CDC* pDC, CKitCaptionButton* pButton, int nImageID, BOOL bActive,
                                       BOOL bDisabled, CPoint ptImage);
  virtual void CreateGripperBrushes();
  virtual void ExtendMenuButton(CKitToolbarMenuButton* pMenuButton, CRect& rect);
  // Virtual, so a derived look can substitute another colour without replacing the hooks that ask
  // for it.
  virtual COLORREF GetWindowColor() const;
  virtual void OnFillHighlightedArea(CDC* pDC, CRect rect, CBrush* pBrush, CKitToolbarButton* pButton);

  // The text colour that reads on a highlight fill.
  COLORREF GetHighlightTextColor() const;
  // The image column of a popup menu bar, in the bar's client coordinates
  // (empty when the bar has none).
  CRect GetImageColumn(const CKitPopupMenuBar* pBar, const CRect& rectBar) const;
  // These getters hand out the plain colour because a brush or pen would have to be queried
  // through GDI to give it back.
  COLORREF GetTabBackColor() const { return m_clrTabBack; }
  COLORREF GetFloatToolbarBorderColor() const { return m_clrFloatToolbarBorder; }
  COLORREF GetSeparatorColor() const { return m_clrSeparator; }

  // The brushes and the pen own their GDI handles. MFC asserts when a second handle is attached to
  // an object that still holds one, so each must be emptied with DeleteObject before it is created
  // again.
  CBrush m_brGripperHorz;
  CBrush m_brGripperVert;
  // Where a colour is followed by a brush of the same name, the two describe one fill and have to
  // change together, or text and frames computed from the colour will not match the painted area.
  COLORREF m_clrBarBkgnd = 0;
  CBrush m_brBarBkgnd;
  COLORREF m_clrMenuRarelyUsed = 0;
  CBrush m_brMenuRarelyUsed;
  COLORREF m_clrMenuLight = 0;
  CBrush m_brMenuLight;
  COLORREF m_clrInactiveTabText = 0;
  CBrush m_brTabBack;
  COLORREF m_clrHighlight = 0;
  CBrush m_brHighlight;
  COLORREF m_clrHighlightDn = 0;
  CBrush m_brHighlightDn;
  COLORREF m_clrHighlightChecked = 0;
  CBrush m_brHighlightChecked;
  COLORREF m_clrGripper = 0;
  // A pen keeps its colour to itself, so m_clrSeparator holds the same colour for callers.
  CPen m_penSeparator;
  COLORREF m_clrPaneBorder = 0;
  COLORREF m_clrMenuBorder = 0;
  COLORREF m_clrMenuItemBorder = 0;
  CBrush m_brFloatToolbarBorder;
  BOOL m_bConnectMenuToParent = TRUE;
  // RGB leaves the top byte zero, so (COLORREF)-1 cannot collide with a real colour and can stand
  // for none chosen. The base look passes the same value to DrawShadow.
  COLORREF m_clrMenuShadowBase = (COLORREF)-1;
  BOOL m_bMenuButtonShadow = TRUE;
  BOOL m_bDrawLastTabSeparator = TRUE;

 protected:
  // Runs the derivation without the base refresh: the 2003 look's low-colour
  // path calls it to give every field a value before its own table.
  void DerivePalette();
  // Takes the same rectangle pair as the mini-frame and floating-toolbar border hooks. Both come
  // by value, so shrinking them for the inner ring does not reach the caller.
  void DrawTwoRingBorder(CDC* pDC, CRect rectBorder, CRect rectBorderSize, CBrush* pOuter, CBrush* pInner);

 private:
  // Kept beside the brushes that were made from them, which keep no colour
  // a test could read back.
  COLORREF m_clrTabBack = 0;
  // Goes with m_brFloatToolbarBorder and is read through GetFloatToolbarBorderColor; the two must
  // be set together.
  COLORREF m_clrFloatToolbarBorder = 0;
  COLORREF m_clrSeparator = 0;
};
