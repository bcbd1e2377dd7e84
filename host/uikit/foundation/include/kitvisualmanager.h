// The framework's drawing policy: one global look object whose hooks draw
// every bar, button, caption, menu, tab and pane. Callers never keep it:
// each paint asks for the current instance, so replacing the instance
// changes the look of the whole application at the next paint.
//
// This class is the contract's base: the one instance, the fields every
// look shares and the hooks typed by the platform's own types (menus'
// shadows, header controls, spin buttons, plain control frames and the
// like). The hooks that take a class of a higher area are declared by that
// area, in a class of its own beside its other headers; the concrete looks
// (the default, flat and soft-gradient looks) live in the looks area above
// every other and derive from this class and from every area's. The hooks'
// own bodies draw nothing and answer neutral values.
#pragma once

#include <mfc.h>

// What the contract asks of the areas above it, one of the foundation's
// needs (KitFoundationNeeds::looks). The looks fill it at the install
// (KitInstallLooks: they hold the concrete looks and reach every bar). A
// program of the lower areas alone has no entry, so the contract alone makes
// plain managers that draw nothing and tell nobody.
struct KitVisualManagerLinks {
  // The class made when no look is selected, or the contract's own class is:
  // the default look. Null: the contract's own class.
  CRuntimeClass* pDefaultLook = nullptr;
  void (*onManagerConstructed)() = nullptr;     // caption buttons and smart-docking markers follow the new look
  void (*onDefaultManagerChanged)() = nullptr;  // the docking mode returns to the outline; tabbed bars take the new look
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
  virtual void OnDrawMenuShadow(CDC* pDC, const CRect& rectClient, const CRect& rectExclude, int nDepth,
                                int iMinBrightness, int iMaxBrightness, CBitmap* pBmpSaveBottom,
                                CBitmap* pBmpSaveRight, BOOL bRTL);
  virtual void OnDrawMenuSystemButton(CDC* pDC, CRect rect, UINT uiSystemCommand, UINT nStyle, BOOL bHighlight);
  virtual void OnDrawTearOffCaption(CDC* pDC, CRect rect, BOOL bIsActive);
  virtual BOOL IsHighlightWholeMenuItem() { return FALSE; }
  // A highlighted item of the customization menu is a light fill that keeps
  // the normal text colour and spans the check column (the flat looks),
  // rather than the system highlight with highlight text beside the check.
  virtual BOOL IsLightMenuHighlight() const { return FALSE; }
  virtual void OnHighlightRarelyUsedMenuItems(CDC* pDC, CRect rectRarelyUsed);
  virtual COLORREF GetToolbarDisabledColor() const { return (COLORREF)-1; }
  virtual void OnFillOutlookScrollButton(CDC* pDC, const CRect& rect, BOOL bIsHighlighted, BOOL bIsPressed,
                                         COLORREF& clrText);
  virtual void OnDrawOutlookScrollButtonBorder(CDC* pDC, CRect& rect, BOOL bIsHighlighted, BOOL bIsPressed);
  virtual void OnDrawOutlookBarSplitter(CDC* pDC, CRect rectSplitter);
  virtual void OnFillOutlookBarCaption(CDC* pDC, CRect rectCaption, COLORREF& clrText);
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
  virtual void OnFillHeaderCtrlBackground(CWnd* pCtrl, CDC* pDC, CRect rect);
  virtual void OnDrawHeaderCtrlBorder(CWnd* pCtrl, CDC* pDC, CRect& rect, BOOL bIsPressed, BOOL bIsHighlighted);
  virtual void OnDrawHeaderCtrlSortArrow(CWnd* pCtrl, CDC* pDC, CRect& rectArrow, BOOL bIsUp);
  virtual void OnFillTasksPaneBackground(CDC* pDC, CRect rectWorkArea);
  virtual void OnFillTasksGroupInterior(CDC* /*pDC*/, CRect /*rect*/, BOOL /*bSpecial*/ = FALSE) {}
  virtual void OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL bSpecial = FALSE, BOOL bNoTitle = FALSE);
  virtual void OnDrawScrollButtons(CDC* pDC, const CRect& rect, int nBorderSize, int iImage, BOOL bHilited);
  virtual void OnDrawExpandingBox(CDC* pDC, CRect rect, BOOL bIsOpened, COLORREF colorBox);
  virtual COLORREF GetControlGroupColor(CWnd* pCtrl);
  virtual COLORREF GetControlGroupLineColor(CWnd* pCtrl);
  virtual void OnDrawControlFrame(CDC* pDC, CWnd* pCtrl, CRect rect);
  virtual void OnDrawControlFlatFrame(CDC* pDC, CWnd* pCtrl, CRect& rect);
  virtual void OnFillControlBackground(CDC* pDC, CWnd* pCtrl, CRect rect);
  virtual COLORREF OnFillInactiveCaption(CDC* pDC, CRect rect);
  virtual void OnDrawDateTimeCheckBox(CDC* pDC, CRect rect, BOOL bFocused, BOOL bChecked, BOOL bEnabled);
  virtual void OnDrawControlBorder(CWnd* pWndCtrl);
  virtual BOOL HasOverlappedAutoHideButtons() const { return FALSE; }
  virtual void OnDrawSpinButtons(CDC* pDC, CRect rectSpin, int nState, BOOL bOrientation, CWnd* pSpinCtrl);
  virtual BOOL OnDrawComboDropButtonWinXP(CDC* /*pDC*/, CRect /*rect*/, BOOL /*bDisabled*/, BOOL /*bIsDropped*/,
                                          BOOL /*bIsHighlighted*/) {
    return FALSE;
  }
  virtual BOOL OnDrawComboBorderWinXP(CDC* /*pDC*/, CRect /*rect*/, BOOL /*bDisabled*/, BOOL /*bIsDropped*/,
                                      BOOL /*bIsHighlighted*/) {
    return FALSE;
  }
  virtual void GetSmartDockingBaseGroupColors(COLORREF& clrBaseGroupBackground, COLORREF& clrBaseGroupBorder);
  virtual COLORREF GetSmartDockingMarkerColor();
  virtual void OnFillBarArea(CDC* pDC, CRect rect);
  virtual void OnDrawControlClientEdge(CDC* pDC, CRect rect);
  virtual COLORREF OnFillControlCaption(CDC* pDC, CRect rect, BOOL bActive);
  virtual void OnEraseControlBackground(CDC* pDC, CRect rect, CWnd* pCtrl);
  virtual void OnDrawControlButtonBorder(CDC* pDC, CRect rect, CWnd* pButtonCtrl);
  virtual BOOL IsControlThemed(CWnd* /*pCtrl*/) { return FALSE; }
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

// The current look seen as an area's own drawing hooks (AreaLook: the class
// the area declares them in). There is still one instance, the one
// CKitVisualManager::GetInstance answers: a look that draws the area's
// classes derives from AreaLook as well, and is found by a cross-cast. A
// manager that does not (the contract's own class, a test's look of another
// area) is answered by the area class's own bodies, which draw nothing.
template <class AreaLook>
AreaLook* KitGetAreaLook() {
  if (auto* look = dynamic_cast<AreaLook*>(CKitVisualManager::GetInstance())) return look;
  static AreaLook* const neutral = new AreaLook;
  return neutral;
}
