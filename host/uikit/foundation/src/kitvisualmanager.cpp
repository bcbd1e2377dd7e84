// The global look object: its one instance, how it is made and replaced,
// and the contract's own hooks.
//
// The concrete looks live in the looks area, which tells this file at
// start-up (KitGetVisualManagerLinks, one of the foundation's needs in
// kitfoundationneeds.h) which class is the default look and
// what a change of look asks of the bars. The contract's own hooks draw
// nothing and answer neutral values: a plain manager is what a program gets
// when no looks are linked, and the base a look overrides hook by hook.
#include "kitvisualmanager.h"

#include "kitglobals.h"

IMPLEMENT_DYNCREATE(CKitVisualManager, CObject)

// Plain pointers: constant-initialised, so no start-up order applies.
CKitVisualManager* CKitVisualManager::m_pVisManager = nullptr;
CRuntimeClass* CKitVisualManager::m_pRTIDefault = nullptr;

namespace {
void deleteManagerAtExit() { CKitVisualManager::DestroyInstance(TRUE); }

// The class to make for a selection: the contract's own class (or none)
// stands for the default look the looks area registered.
CRuntimeClass* ClassToMake(CRuntimeClass* pRTI) {
  if (pRTI == nullptr || pRTI == RUNTIME_CLASS(CKitVisualManager)) {
    CRuntimeClass* look = KitGetVisualManagerLinks().pDefaultLook;
    return look ? look : RUNTIME_CLASS(CKitVisualManager);
  }
  return pRTI;
}

CKitVisualManager* Make(CRuntimeClass* pRTI) {
  CObject* object = ClassToMake(pRTI)->CreateObject();
  auto* created = dynamic_cast<CKitVisualManager*>(object);
  if (!created) delete object;
  return created;
}
}  // namespace

CKitVisualManager::CKitVisualManager(BOOL bIsTemporary) : m_bIsTemporary(bIsTemporary) {
  if (!m_bIsTemporary) {
    // A second manager built while one is global does not replace it.
    if (m_pVisManager == nullptr) m_pVisManager = this;
    if (auto fn = KitGetVisualManagerLinks().onManagerConstructed) fn();
    globalData.UpdateSysColors();
  }
  // The derived look does not exist yet: this is always the base refresh.
  CKitVisualManager::OnUpdateSystemColors();
  KitSetCleanUpStage(KitCleanUpStage::VisualManager, deleteManagerAtExit);
}

CKitVisualManager::~CKitVisualManager() {
  // Only the global manager clears the global pointer: a second manager
  // going away must not orphan (and so leak) the one that is global.
  if (!m_bIsTemporary && m_pVisManager == this) m_pVisManager = nullptr;
}

CKitVisualManager* CKitVisualManager::GetInstance() {
  if (m_pVisManager) return m_pVisManager;
  CKitVisualManager* created = Make(m_pRTIDefault);
  if (!created) created = new CKitVisualManager(FALSE);
  // The constructor registered it, unless it was made while another was global.
  m_pVisManager = created;
  created->m_bAutoDestroy = TRUE;
  created->OnUpdateSystemColors();
  return created;
}

void CKitVisualManager::SetDefaultManager(CRuntimeClass* pRTI) {
  if (pRTI && !pRTI->IsDerivedFrom(RUNTIME_CLASS(CKitVisualManager))) return;
  m_pRTIDefault = pRTI;
  if (m_pVisManager) {
    CKitVisualManager* old = m_pVisManager;
    m_pVisManager = nullptr;
    delete old;
  }
  globalData.UpdateSysColors();
  if (auto fn = KitGetVisualManagerLinks().onDefaultManagerChanged) fn();
  AdjustToolbars();
  RedrawAll();
}

CKitVisualManager* CKitVisualManager::CreateVisualManager(CRuntimeClass* pRTI) {
  if (!pRTI || !pRTI->IsDerivedFrom(RUNTIME_CLASS(CKitVisualManager))) return nullptr;
  CKitVisualManager* created = Make(pRTI);
  if (!created) return nullptr;
  CKitVisualManager* old = m_pVisManager;
  if (old && old != created) {
    m_pVisManager = nullptr;
    delete old;
  }
  m_pVisManager = created;
  created->m_bAutoDestroy = TRUE;
  return created;
}

void CKitVisualManager::DestroyInstance(BOOL bAutoDestroyOnly) {
  CKitVisualManager* current = m_pVisManager;
  if (!current) return;
  if (bAutoDestroyOnly && !current->m_bAutoDestroy) return;
  delete current;
  m_pVisManager = nullptr;
}

void CKitVisualManager::RedrawAll() {
  constexpr UINT kFlags = RDW_INVALIDATE | RDW_ERASENOW | RDW_UPDATENOW | RDW_ALLCHILDREN;
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) main->RedrawWindow(nullptr, nullptr, kFlags);
  // The toolbars and floating frames are not all children of the main
  // window: the area that keeps them redraws them.
  if (auto fn = KitGetVisualManagerLinks().redrawAll) fn();
}

void CKitVisualManager::AdjustToolbars() {
  if (auto fn = KitGetVisualManagerLinks().adjustToolbars) fn();
}

void CKitVisualManager::SetLook2000(BOOL bLook2000) {
  m_bLook2000 = bLook2000;
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
    main->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASENOW | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RedrawAll();
}

void CKitVisualManager::OnUpdateSystemColors() {
  m_clrPlannerWork = RGB(255, 255, 0);
  m_clrPlannerLine = RGB(128, 128, 128);
}

COLORREF CKitVisualManager::GetAutoHideButtonTextColor(CKitAutoHideButton*) { return globalData.clrBarText; }
void CKitVisualManager::GetSmartDockingBaseGroupColors(COLORREF& clrBaseGroupBackground, COLORREF& clrBaseGroupBorder) {
  clrBaseGroupBackground = globalData.clrBarFace;
  clrBaseGroupBorder = globalData.clrBarShadow;
}
COLORREF CKitVisualManager::GetSmartDockingMarkerColor() { return globalData.clrActiveCaption; }

// ---------------------------------------------------------------- the contract's own hooks
// Nothing is drawn; colours are the bar's text and face colours, sizes the
// caller's own, and a BOOL hook answers that the caller draws for itself.

void CKitVisualManager::OnFillBarBackground(CDC*, CKitBaseControlBar*, CRect, CRect, BOOL) {}
void CKitVisualManager::OnDrawBarBorder(CDC*, CKitBaseControlBar*, CRect&) {}
void CKitVisualManager::OnDrawMenuBorder(CDC*, CKitPopupMenu*, CRect) {}
void CKitVisualManager::OnDrawMenuShadow(CDC*, const CRect&, const CRect&, int, int, int, CBitmap*, CBitmap*, BOOL) {}
void CKitVisualManager::OnDrawBarGripper(CDC*, CRect, BOOL, CKitBaseControlBar*) {}
void CKitVisualManager::OnDrawSeparator(CDC*, CKitBaseControlBar*, CRect, BOOL) {}
COLORREF CKitVisualManager::OnDrawDockingBarCaption(CDC*, CKitDockingControlBar*, BOOL, CRect, CRect) {
  return globalData.clrBarText;
}
void CKitVisualManager::OnDrawCaptionButton(CDC*, CKitCaptionButton*, BOOL, BOOL, BOOL, BOOL, int) {}
void CKitVisualManager::OnDrawMenuSystemButton(CDC*, CRect, UINT, UINT, BOOL) {}
void CKitVisualManager::OnDrawStatusBarPaneBorder(CDC*, CKitStatusBar*, CRect, UINT, UINT) {}
void CKitVisualManager::OnDrawStatusBarProgress(CDC*, CKitStatusBar*, CRect, int, int, COLORREF, COLORREF, COLORREF,
                                                BOOL) {}
void CKitVisualManager::OnDrawStatusBarSizeBox(CDC*, CKitStatusBar*, CRect) {}
void CKitVisualManager::OnDrawComboDropButton(CDC*, CRect, BOOL, BOOL, BOOL, CKitToolbarComboBoxButton*) {}
void CKitVisualManager::OnDrawComboBorder(CDC*, CRect, BOOL, BOOL, BOOL, CKitToolbarComboBoxButton*) {}
void CKitVisualManager::OnDrawEditBorder(CDC*, CRect, BOOL, BOOL, CKitToolbarEditBoxButton*) {}
void CKitVisualManager::OnDrawTearOffCaption(CDC*, CRect, BOOL) {}
void CKitVisualManager::OnFillButtonInterior(CDC*, CKitToolbarButton*, CRect, ButtonState) {}
void CKitVisualManager::OnDrawButtonBorder(CDC*, CKitToolbarButton*, CRect, ButtonState) {}
void CKitVisualManager::OnDrawButtonSeparator(CDC*, CKitToolbarButton*, CRect, ButtonState, BOOL) {}
void CKitVisualManager::OnHighlightMenuItem(CDC*, CKitToolbarMenuButton*, CRect, COLORREF&) {}
void CKitVisualManager::OnDrawMenuButtonSplit(CDC*, CKitToolbarMenuButton*, CRect, BOOL, BOOL) {}
COLORREF CKitVisualManager::GetMenuItemTextColor(CKitToolbarMenuButton*, BOOL, BOOL bDisabled) {
  return bDisabled ? globalData.clrGrayedText : globalData.clrBarText;
}
void CKitVisualManager::OnHighlightRarelyUsedMenuItems(CDC*, CRect) {}
void CKitVisualManager::OnDrawMenuCheck(CDC*, CKitToolbarMenuButton*, CRect, BOOL, BOOL) {}
COLORREF CKitVisualManager::GetToolbarButtonTextColor(CKitToolbarButton*, ButtonState) { return globalData.clrBarText; }
COLORREF CKitVisualManager::GetCaptionBarTextColor(CKitCaptionBar*) { return globalData.clrBarText; }
void CKitVisualManager::OnDrawCaptionBarBorder(CDC*, CKitCaptionBar*, CRect, COLORREF, BOOL) {}
void CKitVisualManager::OnFillOutlookScrollButton(CDC*, const CRect&, BOOL, BOOL, COLORREF&) {}
void CKitVisualManager::OnDrawOutlookScrollButtonBorder(CDC*, CRect&, BOOL, BOOL) {}
void CKitVisualManager::OnDrawOutlookBarSplitter(CDC*, CRect) {}
void CKitVisualManager::OnFillOutlookBarCaption(CDC*, CRect, COLORREF&) {}
void CKitVisualManager::OnEraseTabsArea(CDC*, CRect, const CKitBaseTabWnd*) {}
void CKitVisualManager::OnDrawTab(CDC*, CRect, int, BOOL, const CKitBaseTabWnd*) {}
void CKitVisualManager::OnFillTab(CDC*, CRect, CBrush*, int, BOOL, const CKitBaseTabWnd*) {}
void CKitVisualManager::OnDrawTabContent(CDC*, CRect, int, BOOL, const CKitBaseTabWnd*, COLORREF) {}
void CKitVisualManager::OnFillTabButton(CDC*, CRect, CKitTabButton*, CKitBaseTabWnd*) {}
void CKitVisualManager::OnDrawTabButtonBorder(CDC*, CRect&, CKitTabButton*, UINT, CKitBaseTabWnd*) {}
void CKitVisualManager::GetTabFrameColors(const CKitBaseTabWnd*, COLORREF& clrDark, COLORREF& clrBlack,
                                          COLORREF& clrHighlight, COLORREF& clrFace, COLORREF& clrDarkShadow,
                                          COLORREF& clrLight, CBrush*& pbrFace, CBrush*& pbrBlack) {
  clrFace = globalData.clrBarFace;
  clrDark = globalData.clrBarShadow;
  clrBlack = globalData.clrBarText;
  clrHighlight = globalData.clrBarHilite;
  clrDarkShadow = globalData.clrBarDkShadow;
  clrLight = globalData.clrBarLight;
  pbrFace = &globalData.brBarFace;
  pbrBlack = &globalData.brBtnDkShadow;
}
BOOL CKitVisualManager::OnEraseTabsFrame(CDC*, CRect, const CKitBaseTabWnd*) { return FALSE; }
COLORREF CKitVisualManager::OnFillCommandsListBackground(CDC*, CRect, BOOL) { return globalData.clrBarText; }
void CKitVisualManager::OnDrawMenuArrowOnCustomizeList(CDC*, CRect, BOOL) {}
COLORREF CKitVisualManager::OnFillMiniFrameCaption(CDC*, CRect, CKitMiniFrameWnd*, BOOL) {
  return globalData.clrBarText;
}
void CKitVisualManager::OnDrawMiniFrameBorder(CDC*, CKitMiniFrameWnd*, CRect, CRect) {}
void CKitVisualManager::OnDrawFloatingToolbarBorder(CDC*, CKitToolBar*, CRect, CRect) {}
void CKitVisualManager::OnFillHeaderCtrlBackground(CWnd*, CDC*, CRect) {}
void CKitVisualManager::OnDrawHeaderCtrlBorder(CWnd*, CDC*, CRect&, BOOL, BOOL) {}
void CKitVisualManager::OnDrawHeaderCtrlSortArrow(CWnd*, CDC*, CRect&, BOOL) {}
void CKitVisualManager::OnFillTasksPaneBackground(CDC*, CRect) {}
void CKitVisualManager::OnDrawTasksGroupCaption(CDC*, CKitTasksGroup*, BOOL, BOOL, BOOL) {}
void CKitVisualManager::OnDrawTasksGroupAreaBorder(CDC*, CRect, BOOL, BOOL) {}
void CKitVisualManager::OnDrawTask(CDC*, CKitTask*, CImageList*, BOOL, BOOL) {}
void CKitVisualManager::OnDrawScrollButtons(CDC*, const CRect&, int, int, BOOL) {}
void CKitVisualManager::OnDrawSlider(CDC*, CKitSlider*, CRect, BOOL) {}
void CKitVisualManager::OnDrawExpandingBox(CDC*, CRect, BOOL, COLORREF) {}
COLORREF CKitVisualManager::GetControlGroupColor(CWnd*) { return globalData.clrBarFace; }
COLORREF CKitVisualManager::GetControlGroupLineColor(CWnd*) { return globalData.clrBarShadow; }
void CKitVisualManager::OnDrawControlFrame(CDC*, CWnd*, CRect) {}
void CKitVisualManager::OnDrawControlFlatFrame(CDC*, CWnd*, CRect&) {}
void CKitVisualManager::OnFillControlBackground(CDC*, CWnd*, CRect) {}
COLORREF CKitVisualManager::OnFillInactiveCaption(CDC*, CRect) { return globalData.clrInactiveCaptionText; }
void CKitVisualManager::GetCalendarColors(const CKitCalendar*, CKitCalendarColors&) {}
void CKitVisualManager::OnDrawDateTimeCheckBox(CDC*, CRect, BOOL, BOOL, BOOL) {}
void CKitVisualManager::OnDrawControlBorder(CWnd*) {}
void CKitVisualManager::OnFillAutoHideButtonBackground(CDC*, CRect, CKitAutoHideButton*) {}
void CKitVisualManager::OnDrawAutoHideButtonBorder(CDC*, CRect, CRect, CKitAutoHideButton*) {}
BOOL CKitVisualManager::OnDrawCalculatorButton(CDC*, CRect, CKitToolbarButton*, ButtonState, int, CKitCalculator*) {
  return FALSE;
}
BOOL CKitVisualManager::OnDrawCalculatorDisplay(CDC*, CRect, const CString&, BOOL, CKitCalculator*) { return FALSE; }
BOOL CKitVisualManager::OnDrawBrowseButton(CDC*, CRect, CKitEdit*, ButtonState, COLORREF&) { return FALSE; }
void CKitVisualManager::OnDrawSpinButtons(CDC*, CRect, int, BOOL, CWnd*) {}
void CKitVisualManager::OnDrawAppBarBorder(CDC*, CKitAppBarWnd*, CRect, CRect) {}
void CKitVisualManager::OnDrawAppBarCaption(CDC*, CKitAppBarWnd*, CRect, CString) {}
BOOL CKitVisualManager::OnFillToolBoxButton(CDC*, CRect, CKitToolBoxButton*) { return FALSE; }
BOOL CKitVisualManager::OnDrawToolBoxButtonBorder(CDC*, CRect&, CKitToolBoxButton*, UINT) { return FALSE; }
void CKitVisualManager::OnFillBarArea(CDC*, CRect) {}
void CKitVisualManager::OnDrawControlClientEdge(CDC*, CRect) {}
COLORREF CKitVisualManager::OnFillControlCaption(CDC*, CRect, BOOL) { return globalData.clrBarText; }
void CKitVisualManager::OnEraseControlBackground(CDC*, CRect, CWnd*) {}
void CKitVisualManager::OnDrawControlButtonBorder(CDC*, CRect, CWnd*) {}
COLORREF CKitVisualManager::OnFillPlannerCaption(CDC*, CKitPlannerView*, CRect, BOOL, BOOL, BOOL) {
  return globalData.clrBarText;
}
void CKitVisualManager::OnFillPlanner(CDC*, CKitPlannerView*, CRect, BOOL) {}
void CKitVisualManager::OnDrawPlannerTimeLine(CDC*, CKitPlannerView*, CRect) {}
void CKitVisualManager::OnFillControlFace(CWnd*, CDC*, CRect) {}
void CKitVisualManager::OnDrawControlFaceBorder(CWnd*, CDC*, CRect&) {}
COLORREF CKitVisualManager::GetControlLightColor() { return globalData.clrBarLight; }
int CKitVisualManager::GetShowAllMenuItemsHeight(CDC*, const CSize& sizeDefault) { return sizeDefault.cy; }
void CKitVisualManager::OnDrawShowAllMenuItems(CDC*, CRect, ButtonState) {}
