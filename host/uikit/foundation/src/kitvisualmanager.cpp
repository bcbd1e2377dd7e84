// The global look object: its one instance, how it is made and replaced,
// and the answers of the base look that need no drawing.
//
// The drawing hooks of the base look are filled in by the default look;
// until then they leave the DC untouched.
#include "kitvisualmanager.h"

#include "kitdocking.h"
#include "kitdockmanager.h"
#include "kitframes.h"
#include "kitglobals.h"
#include "kittoolbars.h"

IMPLEMENT_DYNCREATE(CKitVisualManager, CObject)

// Plain pointers: constant-initialised, so no start-up order applies.
CKitVisualManager* CKitVisualManager::m_pVisManager = nullptr;
CRuntimeClass* CKitVisualManager::m_pRTIDefault = nullptr;

KitVisualManagerLinks& KitGetVisualManagerLinks() {
  static KitVisualManagerLinks* links = new KitVisualManagerLinks;
  return *links;
}

namespace {
void deleteManagerAtExit() { CKitVisualManager::DestroyInstance(TRUE); }
}  // namespace

CKitVisualManager::CKitVisualManager(BOOL bIsTemporary) : m_bIsTemporary(bIsTemporary) {
  if (!m_bIsTemporary) {
    // A second manager built while one is global does not replace it.
    if (m_pVisManager == nullptr) m_pVisManager = this;
    if (auto fn = KitGetVisualManagerLinks().onManagerConstructed) fn();
    // A new look starts without caption menu buttons and with the auto-hide
    // buttons drawn its way.
    CKitDockingControlBar::SetMenuButtonShown(FALSE);
    // The markers are built again in the new look's colours.
    CKitDockManager::m_bSDParamsModified = TRUE;
    CKitAutoHideButton::m_bTextOnActiveOnly = TRUE;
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
  CKitVisualManager* created = nullptr;
  if (m_pRTIDefault) created = dynamic_cast<CKitVisualManager*>(m_pRTIDefault->CreateObject());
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
  // Every change of look returns to the standard outline drag; a program
  // that wants another docking mode chooses it after the look.
  CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
  if (auto fn = KitGetVisualManagerLinks().onDefaultManagerChanged) fn();
  AdjustToolbars();
  RedrawAll();
}

CKitVisualManager* CKitVisualManager::CreateVisualManager(CRuntimeClass* pRTI) {
  if (!pRTI || !pRTI->IsDerivedFrom(RUNTIME_CLASS(CKitVisualManager))) return nullptr;
  CObject* object = pRTI->CreateObject();
  auto* created = dynamic_cast<CKitVisualManager*>(object);
  if (!created) {
    delete object;
    return nullptr;
  }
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

namespace {
// A toolbar of the global list whose window is alive and still its own.
CKitToolBar* LiveToolbar(CObject* entry) {
  auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, entry);
  return toolbar && toolbar->GetSafeHwnd() && CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) == toolbar ? toolbar
                                                                                                          : nullptr;
}
}  // namespace

void CKitVisualManager::RedrawAll() {
  constexpr UINT kFlags = RDW_INVALIDATE | RDW_ERASENOW | RDW_UPDATENOW | RDW_ALLCHILDREN;
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) main->RedrawWindow(nullptr, nullptr, kFlags);
  CObList& toolbars = CKitToolBar::GetAllToolbars();
  for (POSITION pos = toolbars.GetHeadPosition(); pos;)
    if (CKitToolBar* toolbar = LiveToolbar(toolbars.GetNext(pos))) toolbar->RedrawWindow(nullptr, nullptr, kFlags);
  // Floating frames are not children of the main window: they are redrawn
  // on their own, frames and all.
  const CList<HWND, HWND>& frames = CKitMiniFrameWnd::GetFrameWindows();
  for (POSITION pos = frames.GetHeadPosition(); pos;) {
    const HWND hwnd = frames.GetNext(pos);
    if (CWnd* frame = CWnd::FromHandlePermanent(hwnd))
      frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  }
}

void CKitVisualManager::AdjustToolbars() {
  CObList& toolbars = CKitToolBar::GetAllToolbars();
  for (POSITION pos = toolbars.GetHeadPosition(); pos;) {
    CKitToolBar* toolbar = LiveToolbar(toolbars.GetNext(pos));
    if (toolbar && !toolbar->IsLocked() && !toolbar->IsTabbed()) toolbar->ApplyFixedSize(TRUE);
  }
}

void CKitVisualManager::SetLook2000(BOOL bLook2000) {
  m_bLook2000 = bLook2000;
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
    main->RedrawWindow(nullptr, nullptr,
                       RDW_INVALIDATE | RDW_FRAME | RDW_ERASENOW | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RedrawAll();
}

void CKitVisualManager::OnUpdateSystemColors() {
  m_clrPlannerWork = RGB(255, 255, 0);
  m_clrPlannerLine = RGB(128, 128, 128);
}

// The hooks of the base look are drawn in kitdefaultlook*.cpp; these few
// only answer colours.
COLORREF CKitVisualManager::GetAutoHideButtonTextColor(CKitAutoHideButton*) { return globalData.clrBarText; }
void CKitVisualManager::GetSmartDockingBaseGroupColors(COLORREF& clrBaseGroupBackground,
                                                       COLORREF& clrBaseGroupBorder) {
  clrBaseGroupBackground = globalData.clrBarFace;
  clrBaseGroupBorder = globalData.clrBarShadow;
}
COLORREF CKitVisualManager::GetSmartDockingMarkerColor() { return globalData.clrActiveCaption; }
