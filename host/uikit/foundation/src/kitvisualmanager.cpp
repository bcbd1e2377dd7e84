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

void CKitVisualManager::GetSmartDockingBaseGroupColors(COLORREF& clrBaseGroupBackground, COLORREF& clrBaseGroupBorder) {
  clrBaseGroupBackground = globalData.clrBarFace;
  clrBaseGroupBorder = globalData.clrBarShadow;
}
COLORREF CKitVisualManager::GetSmartDockingMarkerColor() { return globalData.clrActiveCaption; }

// ---------------------------------------------------------------- the contract's own hooks
// Nothing is drawn; colours are the bar's text and face colours, sizes the
// caller's own, and a BOOL hook answers that the caller draws for itself.

void CKitVisualManager::OnDrawMenuShadow(CDC*, const CRect&, const CRect&, int, int, int, CBitmap*, CBitmap*, BOOL) {}
void CKitVisualManager::OnDrawMenuSystemButton(CDC*, CRect, UINT, UINT, BOOL) {}
void CKitVisualManager::OnDrawTearOffCaption(CDC*, CRect, BOOL) {}
void CKitVisualManager::OnHighlightRarelyUsedMenuItems(CDC*, CRect) {}
void CKitVisualManager::OnFillOutlookScrollButton(CDC*, const CRect&, BOOL, BOOL, COLORREF&) {}
void CKitVisualManager::OnDrawOutlookScrollButtonBorder(CDC*, CRect&, BOOL, BOOL) {}
void CKitVisualManager::OnDrawOutlookBarSplitter(CDC*, CRect) {}
void CKitVisualManager::OnFillOutlookBarCaption(CDC*, CRect, COLORREF&) {}
COLORREF CKitVisualManager::OnFillCommandsListBackground(CDC*, CRect, BOOL) { return globalData.clrBarText; }
void CKitVisualManager::OnDrawMenuArrowOnCustomizeList(CDC*, CRect, BOOL) {}
void CKitVisualManager::OnFillHeaderCtrlBackground(CWnd*, CDC*, CRect) {}
void CKitVisualManager::OnDrawHeaderCtrlBorder(CWnd*, CDC*, CRect&, BOOL, BOOL) {}
void CKitVisualManager::OnDrawHeaderCtrlSortArrow(CWnd*, CDC*, CRect&, BOOL) {}
void CKitVisualManager::OnFillTasksPaneBackground(CDC*, CRect) {}
void CKitVisualManager::OnDrawTasksGroupAreaBorder(CDC*, CRect, BOOL, BOOL) {}
void CKitVisualManager::OnDrawScrollButtons(CDC*, const CRect&, int, int, BOOL) {}
void CKitVisualManager::OnDrawExpandingBox(CDC*, CRect, BOOL, COLORREF) {}
COLORREF CKitVisualManager::GetControlGroupColor(CWnd*) { return globalData.clrBarFace; }
COLORREF CKitVisualManager::GetControlGroupLineColor(CWnd*) { return globalData.clrBarShadow; }
void CKitVisualManager::OnDrawControlFrame(CDC*, CWnd*, CRect) {}
void CKitVisualManager::OnDrawControlFlatFrame(CDC*, CWnd*, CRect&) {}
void CKitVisualManager::OnFillControlBackground(CDC*, CWnd*, CRect) {}
COLORREF CKitVisualManager::OnFillInactiveCaption(CDC*, CRect) { return globalData.clrInactiveCaptionText; }
void CKitVisualManager::OnDrawDateTimeCheckBox(CDC*, CRect, BOOL, BOOL, BOOL) {}
void CKitVisualManager::OnDrawControlBorder(CWnd*) {}
void CKitVisualManager::OnDrawSpinButtons(CDC*, CRect, int, BOOL, CWnd*) {}
void CKitVisualManager::OnFillBarArea(CDC*, CRect) {}
void CKitVisualManager::OnDrawControlClientEdge(CDC*, CRect) {}
COLORREF CKitVisualManager::OnFillControlCaption(CDC*, CRect, BOOL) { return globalData.clrBarText; }
void CKitVisualManager::OnEraseControlBackground(CDC*, CRect, CWnd*) {}
void CKitVisualManager::OnDrawControlButtonBorder(CDC*, CRect, CWnd*) {}
void CKitVisualManager::OnFillControlFace(CWnd*, CDC*, CRect) {}
void CKitVisualManager::OnDrawControlFaceBorder(CWnd*, CDC*, CRect&) {}
COLORREF CKitVisualManager::GetControlLightColor() { return globalData.clrBarLight; }
int CKitVisualManager::GetShowAllMenuItemsHeight(CDC*, const CSize& sizeDefault) { return sizeDefault.cy; }
void CKitVisualManager::OnDrawShowAllMenuItems(CDC*, CRect, ButtonState) {}
