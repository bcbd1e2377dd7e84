// The looks take their place under the visual manager's contract when the
// program starts: the default look becomes the class a program gets when it
// selects none, and a change of look reaches the docking bars, toolbars and
// floating frames, which the contract below them cannot see.
#include "kitlooks.h"

#include "kitdefaultlook.h"
#include "kitdocking.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kittabbedcontrolbar.h"
#include "kittoolbars.h"
#include "kitvisualmanager2003.h"
#include "kitvisualmanagerxp.h"

namespace {

// A toolbar of the global list whose window is alive and still its own.
CKitToolBar* LiveToolbar(CObject* entry) {
  auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, entry);
  return toolbar && toolbar->GetSafeHwnd() && CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) == toolbar ? toolbar
                                                                                                          : nullptr;
}

// A new look starts without caption menu buttons, with the auto-hide
// buttons drawn its way, and builds the smart-docking markers again in its
// colours.
void OnManagerConstructed() {
  CKitDockingControlBar::SetMenuButtonShown(FALSE);
  CKitDockManager::MarkSmartDockingOutOfDate();
  CKitAutoHideButton::m_bTextOnActiveOnly = TRUE;
}

// Every change of look returns to the standard outline drag (a program that
// wants another docking mode chooses it after the look), and the tab windows
// of the tabbed docking bars take the new look's borders and area.
void OnDefaultManagerChanged() {
  CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
  CKitTabbedControlBar::ResetTabs();
}

void AdjustToolbars() {
  CObList& toolbars = CKitToolBar::GetAllToolbars();
  for (POSITION pos = toolbars.GetHeadPosition(); pos;) {
    CKitToolBar* toolbar = LiveToolbar(toolbars.GetNext(pos));
    if (toolbar && !toolbar->IsLocked() && !toolbar->IsTabbed()) toolbar->ApplyFixedSize(TRUE);
  }
}

void RedrawAll() {
  constexpr UINT kFlags = RDW_INVALIDATE | RDW_ERASENOW | RDW_UPDATENOW | RDW_ALLCHILDREN;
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

}  // namespace

extern "C" CRuntimeClass* const g_kitLooks[] = {RUNTIME_CLASS(CKitDefaultLook), RUNTIME_CLASS(CKitVisualManagerXP),
                                                 RUNTIME_CLASS(CKitVisualManager2003), nullptr};

void KitInstallLooks() {
  KitVisualManagerLinks& links = KitGetVisualManagerLinks();
  links.pDefaultLook = RUNTIME_CLASS(CKitDefaultLook);
  links.onManagerConstructed = &OnManagerConstructed;
  links.onDefaultManagerChanged = &OnDefaultManagerChanged;
  links.adjustToolbars = &AdjustToolbars;
  links.redrawAll = &RedrawAll;
}
