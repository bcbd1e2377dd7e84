// Docking panes in the resizable layout: docking at a frame side with a new
// default slider, beside another pane, back to the recent place; leaving the
// layout; showing and hiding through the side's slider; the docking status
// a drag asks over a pane.
#include <algorithm>
#include <cstdlib>

#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobalutils.h"
#include "kitmultiminiframewnd.h"
#include "kitslider.h"
#include "kitstartup.h"
#include "kittabhost.h"

namespace {

// Moves a docking pane between the frame's sliders, floating mini frames and tabbed groups, and
// keeps the pane's own records in step. A pane's place is held by its slider handle, its parent
// window, the dock manager's list and the floating bit of its style, so a move first leaves the
// old place, then updates these, then lays the frame out again. Dragging runs through
// OnCaptionDrag until the pane floats; DockAtCursor then turns the cursor position into a tab or
// side docking. The recent-place records let DockControlBar bring the pane back later.
CKitDockManager* ManagerOf(const CKitBaseControlBar* bar) {
  CKitDockManager* manager = globalUtils.GetDockManager(bar->GetDockSiteFrameWnd());
  return manager;
}

}  // namespace

// A pane outside a mini frame counts as docked, and so does one that shares its mini frame: with
// two panes in the frame the count differs from 1 and the answer is TRUE, while a lone floating
// pane gives FALSE.
BOOL CKitDockingControlBar::IsDocked() const {
  CWnd* mini = GetParentMiniFrame(TRUE);
  if (mini == nullptr) return TRUE;
  return static_cast<CKitMiniFrameWnd*>(mini)->GetControlBarCount() != 1;
}

BOOL CKitDockingControlBar::IsInMultiMiniFrame() const {
  CWnd* mini = GetParentMiniFrame(TRUE);
  return mini != nullptr && mini->IsKindOf(RUNTIME_CLASS(CKitMultiMiniFrameWnd));
}

// Docks a whole floating layout beside this pane. The visible panes take over this pane's slider
// handle and alignment and lose their floating bit before the slider takes in the container tree,
// so this pane must already have a live slider.
BOOL CKitDockingControlBar::DockContainer(CKitBarContainerManager& manager, DWORD dwAlignment, int /*nDockMethod*/) {
  CKitSlider* slider = GetDefaultSlider();
  if (slider == nullptr) return FALSE;
  CKitDockManager* dockManager = ManagerOf(this);
  CObList panes(10);
  manager.GetVisibleBarsAndSliders(&panes, nullptr);
  for (POSITION pos = panes.GetHeadPosition(); pos != nullptr;) {
    auto* pane = static_cast<CKitDockingControlBar*>(panes.GetNext(pos));
    if (dockManager != nullptr) dockManager->InsertControlBar(pane, this, TRUE);
    pane->m_hDefaultSlider = slider->GetSafeHwnd();
    pane->SetBarAlignment(GetCurrentAlignment());
    pane->m_dwBarStyle &= ~CBRS_FLOATING;
  }
  return slider->AddManagerNextToBar(this, manager, dwAlignment);
}

// A pane has no preferred size of its own here: it reports its present window size, or 0 by 0
// before its window exists.
CSize CKitDockingControlBar::CalcFixedLayout(BOOL /*bStretch*/, BOOL /*bHorz*/) {
  CRect window(0, 0, 0, 0);
  if (GetSafeHwnd()) GetWindowRect(window);
  return window.Size();
}

// Another docking pane is accepted beside this one when this one is docked or stands in a
// multi-pane mini frame. A pane alone in a plain mini frame refuses.
BOOL CKitDockingControlBar::CanAcceptBar(const CKitBaseControlBar* pBar) const {
  return pBar != nullptr && pBar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar)) &&
         (IsDocked() || IsInMultiMiniFrame());
}

// The slider is remembered by handle, not by pointer, so a slider destroyed meanwhile gives null
// here. The downcast also rejects a handle that Windows has since reused for a window of another
// class.
CKitSlider* CKitDockingControlBar::GetDefaultSlider() const {
  if (m_hDefaultSlider == nullptr || !::IsWindow(m_hDefaultSlider)) return nullptr;
  return DYNAMIC_DOWNCAST(CKitSlider, CWnd::FromHandlePermanent(m_hDefaultSlider));
}

// The handle is changed before the old slider drops the pane, so code reached from that removal
// already sees the new value. Setting the same handle again does nothing.
void CKitDockingControlBar::SetDefaultSlider(HWND hSlider) {
  if (hSlider == m_hDefaultSlider) return;
  CKitSlider* old = GetDefaultSlider();
  m_hDefaultSlider = hSlider;
  if (old != nullptr) old->RemoveControlBar(this);
}

// Moves the pane to the corner of the slider's area and clips its size to that area: a 300 by 900
// pane in a 250 by 600 area becomes 250 by 600, while a smaller pane keeps its size. An empty area
// leaves the pane alone.
void CKitDockingControlBar::FitIntoSliderArea(CKitSlider* pSlider) {
  if (pSlider == nullptr) return;
  CRect area = pSlider->GetRootContainerRect();
  if (area.IsRectEmpty()) return;
  if (m_pDockSite != nullptr) m_pDockSite->ScreenToClient(area);
  CRect window;
  GetWindowRect(window);
  CWnd::SetWindowPos(nullptr, area.left, area.top, std::min(window.Width(), area.Width()),
                     std::min(window.Height(), area.Height()), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The place is noted by whichever layout holds the pane: a multi-pane mini frame first, then the
// slider. With neither, it is stored without a container. Call it before the pane is taken out,
// while these lookups still work.
void CKitDockingControlBar::StoreRecentDockInfo() {
  if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, GetParentMiniFrame(TRUE))) {
    multi->StoreRecentDockInfo(this);
    return;
  }
  if (CKitSlider* slider = GetDefaultSlider()) {
    slider->StoreRecentDockInfo(this);
    return;
  }
  m_recentDockInfo.StoreDockInfo(nullptr, nullptr);
}

void CKitDockingControlBar::StoreRecentTabInfo() {
  CKitDockingControlBar* tabbed = GetParentTabbedBar();
  if (tabbed == nullptr) return;
  // Where it stands among the tabs (a tab already taken off the strip keeps
  // the place noted when it was).
  HWND hWndTab = nullptr;
  if (CKitTabStrip* tabs = GetParentTabWnd(hWndTab); tabs != nullptr && hWndTab != nullptr) {
    const int index = tabs->GetTabFromHwnd(hWndTab);
    if (index >= 0) m_recentDockInfo.m_nRecentTabIndex = index;
  }
  // The container is the one holding the tabbed bar, not the tab itself, because a tab has no
  // place of its own in the layout. FindContainer also fills in which side of the container the
  // group is on.
  BOOL left = FALSE;
  CKitBarContainer* container = nullptr;
  if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, tabbed->GetParentMiniFrame(TRUE)))
    container = multi->GetContainerManager().FindContainer(tabbed, left);
  else if (CKitSlider* slider = tabbed->GetDefaultSlider())
    container = slider->FindContainer(tabbed, left);
  m_recentDockInfo.StoreDockInfo(container, tabbed);
}

// Finds the bar now standing where the pane's group was. A released container, an empty side, the
// pane itself or a bar without a window gives null, and the caller then docks without a group.
CKitDockingControlBar* CKitDockingControlBar::RecentTabGroup(BOOL bDocked) const {
  CKitBarContainer* container = m_recentDockInfo.GetRecentTabContainer(bDocked);
  if (container == nullptr || container->IsReleased()) return nullptr;
  CKitDockingControlBar* bar =
      m_recentDockInfo.IsRecentLeftBar(bDocked) ? container->GetLeftBar() : container->GetRightBar();
  if (bar == nullptr || bar == this || !bar->GetSafeHwnd()) return nullptr;
  return bar;
}

void CKitDockingControlBar::ReturnToRecentTab(BOOL bDocked) {
  const int index = m_recentDockInfo.GetRecentTabIndex(bDocked);
  HWND hWndTab = nullptr;
  CKitTabStrip* tabs = GetParentTabWnd(hWndTab);
  if (index < 0 || tabs == nullptr || hWndTab == nullptr) return;
  const int at = tabs->GetTabFromHwnd(hWndTab);
  // The tab is moved towards the front when it stands after its old index: at 4 with a recent
  // index of 1 it goes to 1. A tab at or before that index stays put.
  if (at > index) tabs->MoveTab(at, index);
}

// ------------------------------------------------------------ tab docking

CKitDockingControlBar* CKitDockingControlBar::CreateTabbedControlBar() {
  // The pane's own class, else the one the tabs registered.
  CRuntimeClass* cls = m_pTabbedBarClass != nullptr ? m_pTabbedBarClass : KitGetTabLinks().pTabbedBar;
  // A class that cannot be created, is not a docking pane or has no tab host is given up before
  // any window exists. Deleting the null result of a failed creation is harmless in C++.
  CObject* made = cls != nullptr ? cls->CreateObject() : nullptr;
  auto* tabbed = DYNAMIC_DOWNCAST(CKitDockingControlBar, made);
  if (tabbed == nullptr || tabbed->GetTabHost() == nullptr) {
    delete made;
    return nullptr;
  }
  CWnd* parent = GetParent();
  CRect rect;
  GetWindowRect(rect);
  if (parent != nullptr) parent->ScreenToClient(rect);
  // The new bar takes this pane's window style without the child and clipping bits, plus the
  // pane's alignment bits and the permission to float in a multi-pane frame. It is created at the
  // pane's own rectangle, in parent coordinates.
  const DWORD style = (GetStyle() & ~(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) | (m_dwBarStyle & CBRS_ALIGN_ANY) |
                      CBRS_FLOAT_MULTI;
  if (!tabbed->CreateEx(0, "", parent, rect, TRUE, (UINT)-1, style, BAR_TABBED_STYLE_TABS, BAR_STYLE_ALL)) {
    delete tabbed;
    return nullptr;
  }
  // The new group inherits the pane's recent floating and docked rectangles, so floating or
  // redocking the group starts from the places the pane had.
  tabbed->GetRecentDockInfo().m_rectRecentFloatingRect = m_recentDockInfo.m_rectRecentFloatingRect;
  tabbed->GetRecentDockInfo().m_recentSliderInfo.m_rectDockedRect = m_recentDockInfo.m_recentSliderInfo.m_rectDockedRect;
  tabbed->GetRecentDockInfo().m_recentMiniFrameInfo.m_rectDockedRect =
      m_recentDockInfo.m_recentMiniFrameInfo.m_rectDockedRect;
  return tabbed;
}

// Puts this pane into the target's tab group. The group is the target itself when it hosts tabs,
// or the bar two windows up when the target is already a tab; otherwise a new tabbed bar is built
// and takes the target's place. A null return means the attachment was refused or the new group
// could not be put in place.
CKitDockingControlBar* CKitDockingControlBar::AttachToTabWnd(CKitDockingControlBar* pTarget, int nDockMethod,
                                                            BOOL bSetActive, CKitDockingControlBar** ppTabbedBar) {
  if (pTarget == nullptr || pTarget == this || !CanBeAttached() || !pTarget->CanBeAttached()) return nullptr;
  CKitDockingControlBar* tabbed = pTarget->GetTabHost() != nullptr ? pTarget : nullptr;
  if (tabbed == nullptr && pTarget->IsTabbed()) {
    CWnd* tabs = pTarget->GetParent();
    tabbed = tabs != nullptr ? DYNAMIC_DOWNCAST(CKitDockingControlBar, tabs->GetParent()) : nullptr;
    if (tabbed != nullptr && tabbed->GetTabHost() == nullptr) tabbed = nullptr;
  }
  CRect kept(0, 0, 0, 0);
  BOOL keepRect = FALSE;
  if (tabbed == nullptr) {
    // The target becomes the first tab of a new tabbed bar in its place.
    pTarget->StoreRecentDockInfo();
    // The rectangle is read before the target is replaced and moved into the tabs, since it is
    // what the finished group is placed at further down.
    pTarget->GetWindowRect(kept);
    if (CWnd* parent = pTarget->GetParent()) parent->ScreenToClient(kept);
    keepRect = TRUE;
    tabbed = pTarget->CreateTabbedControlBar();
    if (tabbed == nullptr || tabbed->GetTabHost() == nullptr) return nullptr;
    const BOOL floating = pTarget->GetParentMiniFrame(TRUE) != nullptr;
    // A docked target is still in the dock manager's list at this point and serves as the anchor
    // for the new bar. ReplaceControlBar then takes the target off that list, so the insertion
    // cannot wait. FALSE is passed there because the new bar is already registered.
    if (!floating) pTarget->InsertControlBar(tabbed, pTarget, TRUE);
    if (!pTarget->ReplaceControlBar(tabbed, nDockMethod, FALSE)) {
      if (!floating) pTarget->RemoveControlBarFromDockManager(tabbed, FALSE, FALSE);
      tabbed->DestroyWindow();
      delete tabbed;
      return nullptr;
    }
    tabbed->GetTabHost()->SetAutoDestroy(TRUE);
    tabbed->SetEnabledAlignment(pTarget->GetEnabledAlignment());
    tabbed->SetBarAlignment(pTarget->GetCurrentAlignment());
    // For a docked target ReplaceControlBar has already cleared its slider handle, so this call
    // does not ask the slider to remove a pane whose slot the tabbed bar now holds.
    pTarget->UndockControlBar(TRUE);
    tabbed->GetTabHost()->AddTab(pTarget, TRUE, bSetActive, TRUE);
    pTarget->EnableGripper(FALSE);
  }
  if (ppTabbedBar != nullptr) *ppTabbedBar = tabbed;
  EnableGripper(FALSE);
  CKitBaseControlBar* dockBar = tabbed;
  OnBeforeDock(dockBar, nullptr, nDockMethod);
  const BOOL added = tabbed->GetTabHost()->AddTab(this, TRUE, bSetActive, TRUE);
  if (added) OnAfterDock(tabbed, nullptr, nDockMethod);
  if (keepRect) {
    // The new group's caption is laid out again now that it has its slider
    // (its pin shows where the group may be pinned away).
    tabbed->SetWindowPos(nullptr, kept.left, kept.top, kept.Width(), kept.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (added) tabbed->AdjustDockingLayout();
  }
  tabbed->RecalcLayout();
  return added ? this : tabbed;
}

// Swaps one pane for another in the same slot. A mini frame does its own swap; otherwise the
// slider does it, and a pane with no slider, or a slider that declines, gives FALSE before the
// dock manager's list is touched.
BOOL CKitDockingControlBar::ReplaceControlBar(CKitDockingControlBar* pBarToReplaceWith, int /*nDockMethod*/,
                                              BOOL bRegisterWithFrame) {
  if (pBarToReplaceWith == nullptr || pBarToReplaceWith == this) return FALSE;
  if (auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE))) {
    mini->ReplaceControlBar(this, pBarToReplaceWith);
    return TRUE;
  }
  CKitSlider* slider = GetDefaultSlider();
  if (slider == nullptr || !slider->ReplaceControlBar(this, pBarToReplaceWith)) return FALSE;
  // Cleared directly and not through SetDefaultSlider, which would ask the slider to remove this
  // pane although the slider has just replaced it.
  m_hDefaultSlider = nullptr;
  // The new pane takes the old one's place in the dock manager's list too:
  // a saved layout names a pane after its slider.
  if (bRegisterWithFrame && !InsertControlBar(pBarToReplaceWith, this, TRUE)) AddControlBar(pBarToReplaceWith);
  // This pane leaves the list last, because the insertion above uses it as the anchor.
  RemoveControlBarFromDockManager(this, FALSE, FALSE);
  return TRUE;
}

// The record holds the base bar's data, the recent floating rectangle, the docked rectangle, the
// floating flag and the side, in that order. Reading must follow the same order, so a new field
// has to be added to both halves.
void CKitDockingControlBar::Serialize(CArchive& ar) {
  CKitRecentContainerInfo& docked = m_recentDockInfo.m_recentSliderInfo;
  if (ar.IsStoring()) {
    CKitControlBar::Serialize(ar);
    RefreshRecentPlace();
    // The side it is docked to now, else the one it was docked to last;
    // a bar never docked to one side goes back to the left.
    DWORD side = m_recentDockInfo.m_dwRecentAlignmentToFrame & CBRS_ALIGN_ANY;
    if (CKitSlider* slider = IsFloating() ? nullptr : GetDefaultSlider())
      if (KitIsOneSide(slider->GetCurrentAlignment())) side = slider->GetCurrentAlignment() & CBRS_ALIGN_ANY;
    if (!KitIsOneSide(side)) side = CBRS_ALIGN_LEFT;
    // Places far off every screen (a frame moved out of sight) would make
    // the whole layout unreadable: a new bar's places are written instead.
    const CKitRecentDockInfo fresh;
    const CRect floating = NvIsSaneSavedRect(m_recentDockInfo.m_rectRecentFloatingRect)
                               ? m_recentDockInfo.m_rectRecentFloatingRect
                               : fresh.m_rectRecentFloatingRect;
    const CRect dockedRect = NvIsSaneSavedRect(docked.m_rectDockedRect) ? docked.m_rectDockedRect
                                                                         : fresh.m_recentSliderInfo.m_rectDockedRect;
    ar << floating << dockedRect << static_cast<int>(m_bRecentFloatingState);
    // A bar the framework made (a tabbed bar has no id) has no registry
    // values to bring it back to its side.
    ar << side;
    return;
  }
  // A damaged record changes nothing: the bar record's values read first
  // are put back when the rest fails.
  const DWORD barStyle = m_dwBarStyle;
  const BOOL recentVisible = m_bRecentVisible;
  CRect floating, dockedRect;
  int recentFloating = 0;
  DWORD side = 0;
  try {
    CKitControlBar::Serialize(ar);
    // Values are read into locals and checked first. The side must be exactly one alignment with
    // no other bits set, and both rectangles must pass the sanity check; otherwise an archive
    // exception leaves the pane's recent places as they were.
    ar >> floating >> dockedRect >> recentFloating >> side;
    if (!NvIsSaneSavedRect(floating) || !NvIsSaneSavedRect(dockedRect) ||
        !KitIsOneSide(side) || (side & ~CBRS_ALIGN_ANY) != 0)
      AfxThrowArchiveException(CArchiveException::genericException);
  } catch (CException*) {
    // The base class has written straight into these two members by now, so they are put back by
    // hand before the exception goes on to the caller.
    m_dwBarStyle = barStyle;
    m_bRecentVisible = recentVisible;
    throw;
  }
  m_recentDockInfo.m_rectRecentFloatingRect = floating;
  m_rectSavedDocked = dockedRect;
  docked.m_rectDockedRect = m_rectSavedDocked;
  m_bRecentFloatingState = recentFloating != 0;
  m_recentDockInfo.m_dwRecentAlignmentToFrame = side;
}

// The base state is followed by this class's saved rectangle, size share and auto-hide permission.
// The slider handle and the recent places are not assigned here, so the copy is not docked by this
// call.
void CKitDockingControlBar::CopyDockingBarState(CKitDockingControlBar* pOrgBar) {
  if (pOrgBar == nullptr) return;
  CopyControlBarState(pOrgBar);
  m_rectSaved = pOrgBar->m_rectSaved;
  m_nSizeShare = pOrgBar->m_nSizeShare;
  m_bAutoHideAllAllowed = pOrgBar->m_bAutoHideAllAllowed;
}

// A pane in a mini frame is handed to that frame and the rest is skipped. Otherwise the slider
// link is dropped first, then the dock manager's entry. With bDelay set the frame is not laid out
// again, which suits a caller that is about to place the pane elsewhere.
void CKitDockingControlBar::UndockControlBar(BOOL bDelay) {
  if (auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE))) {
    mini->RemoveControlBar(this, FALSE, FALSE);
    return;
  }
  SetDefaultSlider(nullptr);
  if (CKitDockManager* manager = ManagerOf(this)) manager->RemoveControlBarFromDockManager(this, FALSE, !bDelay);
  if (!bDelay && !IsFloating()) AdjustDockingLayout();
}

// Docks the pane at a frame side in a slider made for it. Null managers or frames and an alignment
// without a side are refused before anything moves.
BOOL CKitDockingControlBar::DockToFrameWindow(DWORD dwAlignment, LPCRECT lpRect, DWORD /*dwDockFlags*/,
                                              CKitBaseControlBar* /*pTargetBar*/, int /*nMRUWidth*/,
                                              BOOL bOuterEdge) {
  const DWORD side = dwAlignment & CBRS_ALIGN_ANY;
  if (side == 0) return FALSE;
  CKitDockManager* manager = ManagerOf(this);
  CFrameWnd* frame = GetDockSiteFrameWnd();
  if (manager == nullptr || frame == nullptr) return FALSE;

  // Updates stay locked while the pane is between two places. An exit added below this line must
  // unlock again, as the failed slider creation does.
  manager->LockUpdate(TRUE);
  if (auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE))) mini->RemoveControlBar(this, FALSE, FALSE);
  if (GetParent() != frame) SetParent(frame);
  m_dwBarStyle &= ~CBRS_FLOATING;
  // The old slider has to let go before the new handle is stored, or it would still hold a pane
  // that reports another slider.
  if (GetDefaultSlider() != nullptr) UndockControlBar(FALSE);

  CKitSlider* slider = CreateDefaultSlider(side, frame);
  if (slider == nullptr) {
    ShowWindow(SW_SHOW);
    manager->LockUpdate(FALSE);
    return FALSE;
  }
  m_hDefaultSlider = slider->GetSafeHwnd();

  CRect window;
  GetWindowRect(window);
  frame->ScreenToClient(window);
  CSize minimum;
  GetMinSize(minimum);
  BOOL resize = FALSE;
  // The pane is grown to its minimum size before the slider takes it: at 40 wide with a minimum of
  // 60, the right edge becomes left plus 60. The dock manager's limit is applied afterwards and so
  // has the last word.
  if (window.Width() < minimum.cx) window.right = window.left + minimum.cx, resize = TRUE;
  if (window.Height() < minimum.cy) window.bottom = window.top + minimum.cy, resize = TRUE;
  if (manager->ApplyMaxDockSize(window, side)) resize = TRUE;
  if (resize)
    CWnd::SetWindowPos(nullptr, 0, 0, window.Width(), window.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  slider->AddControlBar(this);
  // The slider follows its panes in the dock manager's list, so that a saved
  // layout, written from the list's tail, names each side's slider before
  // the panes it holds.
  if (bOuterEdge) {
    manager->AddControlBar(slider, FALSE, FALSE, TRUE);
    manager->AddControlBar(this, FALSE, FALSE, TRUE);
  } else {
    // The two branches call in opposite orders because they add at different ends of the list;
    // both have to leave the pane ahead of its slider.
    AddControlBar(this);
    AddControlBar(slider);
  }
  SetBarAlignment(side);
  slider->SetBarAlignment(GetCurrentAlignment());
  m_recentDockInfo.m_dwRecentAlignmentToFrame = side;
  EnableGripper(TRUE);
  // Just the width and height of the given rectangle are used. The position is decided by the
  // layout, and this size replaces the one worked out above.
  if (lpRect != nullptr) {
    const CRect rect(lpRect);
    CWnd::SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  manager->LockUpdate(FALSE);
  AdjustDockingLayout();
  OnAfterDock(this, nullptr, DOCK_BY_NONE);
  return TRUE;
}

// Docks the pane into the slider that already holds the target. The caller gives a side of the
// target or a rectangle, and at least one of them is needed. A target without a slider leaves the
// pane where it is and merely shows it.
BOOL CKitDockingControlBar::DockToWindow(CKitDockingControlBar* pTargetWindow, DWORD dwAlignment, LPCRECT lpRect) {
  if (pTargetWindow == nullptr || ((dwAlignment & CBRS_ALIGN_ANY) == 0 && lpRect == nullptr)) return FALSE;
  CKitSlider* slider = pTargetWindow->GetDefaultSlider();
  if (slider == nullptr) {
    ShowWindow(SW_SHOW);
    return FALSE;
  }
  if (GetDefaultSlider() != nullptr) UndockControlBar(FALSE);
  if (auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE))) mini->RemoveControlBar(this, FALSE, FALSE);
  CFrameWnd* frame = GetDockSiteFrameWnd();
  if (frame != nullptr && GetParent() != frame) SetParent(frame);
  m_dwBarStyle &= ~CBRS_FLOATING;
  if (!slider->InsertControlBar(this, pTargetWindow, dwAlignment, lpRect)) return FALSE;
  // The pane goes next to its target in the dock manager's list as well, so the list agrees with
  // the layout inside the slider.
  if (CKitDockManager* manager = ManagerOf(this)) manager->InsertControlBar(this, pTargetWindow, TRUE);
  m_hDefaultSlider = slider->GetSafeHwnd();
  SetBarAlignment(pTargetWindow->GetCurrentAlignment());
  EnableGripper(TRUE);
  // The zeros are ignored because of the no-move and no-size flags. The call makes Windows
  // recompute the non-client area, where the gripper setting changed, and shows the pane.
  CWnd::SetWindowPos(nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_FRAMECHANGED |
                         SWP_SHOWWINDOW);
  AdjustDockingLayout();
  OnAfterDock(this, nullptr, DOCK_BY_NONE);
  return TRUE;
}

// Chooses the docking by method: a double click or a loaded layout returns the pane to its recent
// place, a mouse or outline method uses the cursor, and a target with a rectangle docks by that
// rectangle. The mouse methods with no target try the frame's edges.
BOOL CKitDockingControlBar::DockControlBar(CKitBaseControlBar* pDockBar, LPCRECT lpRect, int nDockMethod) {
  if (pDockBar != nullptr && pDockBar != this && !pDockBar->CanAcceptBar(this)) return FALSE;
  if (nDockMethod == DOCK_TO_RECT && lpRect == nullptr) return FALSE;
  // Ends the drag that was waiting to float the pane; OnCaptionDrag does nothing further while
  // this is false.
  m_bPrepareToFloat = false;

  if (nDockMethod == DOCK_BY_DOUBLE_CLICK || nDockMethod == DOCK_ON_LOAD) {
    CFrameWnd* frame = GetDockSiteFrameWnd();
    if (frame == nullptr) return FALSE;
    ShowWindow(SW_HIDE);
    if (auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE)))
      mini->RemoveControlBar(this, FALSE, FALSE);
    if (GetParent() != frame) SetParent(frame);
    m_dwBarStyle &= ~CBRS_FLOATING;
    SetBarAlignment(m_recentDockInfo.m_dwRecentAlignmentToFrame);
    CKitSlider* slider = m_recentDockInfo.GetRecentDefaultSlider();
    if (slider != nullptr) m_hDefaultSlider = slider->GetSafeHwnd();
    // A bar that left a tabbed bar goes back into it as a tab, where it was
    // among its tabs.
    if (CKitDockingControlBar* group = RecentTabGroup(TRUE)) {
      // A tab has no slider link of its own, so the link is cleared for the attempt and restored
      // below if the group does not take the pane.
      m_hDefaultSlider = nullptr;
      if (AttachToTabWnd(group, DOCK_BY_DOUBLE_CLICK, TRUE, nullptr) != nullptr) {
        ReturnToRecentTab(TRUE);
        ShowControlBar(TRUE, FALSE, TRUE);
        AdjustDockingLayout();
        return TRUE;
      }
      if (slider != nullptr) m_hDefaultSlider = slider->GetSafeHwnd();
    }
    // Without a recent slider the pane gets a new one at its recent side, sized by the caller's
    // rectangle or else by the recorded docked one.
    if (slider == nullptr) {
      ShowWindow(SW_SHOW);
      CRect rect = lpRect != nullptr ? CRect(lpRect) : m_recentDockInfo.GetRecentDockedRect(TRUE);
      return DockToFrameWindow(m_recentDockInfo.m_dwRecentAlignmentToFrame, &rect, 0, nullptr, -1, FALSE);
    }
    EnableGripper(TRUE);
    FitIntoSliderArea(slider);
    if (CKitDockManager* manager = ManagerOf(this)) manager->InsertControlBar(this, slider, FALSE);
    ShowWindow(SW_SHOW);
    // The handle is copied because AddRecentControlBar may destroy this pane. The check after the
    // call uses the copy, and no member is read if the window is gone.
    const HWND self = GetSafeHwnd();
    CKitDockingControlBar* placed = slider->AddRecentControlBar(this);
    if (!::IsWindow(self)) return FALSE;
    if (placed == this) {
      AdjustDockingLayout();
      return TRUE;
    }
    // Another pane came back from the slider, so that one is laid out, and FALSE tells the caller
    // that this pane is not the one that was placed.
    if (placed != nullptr) {
      placed->AdjustDockingLayout();
      return FALSE;
    }
    // Its recent place is gone: the bar is never left shown outside the
    // layout. It docks at its recent side on its own.
    m_hDefaultSlider = nullptr;
    if (CKitDockManager* manager = ManagerOf(this)) manager->RemoveControlBarFromDockManager(this, FALSE, FALSE);
    CRect rect = lpRect != nullptr ? CRect(lpRect) : m_recentDockInfo.GetRecentDockedRect(TRUE);
    return DockToFrameWindow(m_recentDockInfo.m_dwRecentAlignmentToFrame, &rect, 0, nullptr, -1, FALSE);
  }

  if (pDockBar != nullptr && pDockBar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar))) {
    auto* target = static_cast<CKitDockingControlBar*>(pDockBar);
    if (nDockMethod == DOCK_BY_MOUSE || nDockMethod == DOCK_BY_OUTLINE) {
      CPoint cursor;
      ::GetCursorPos(&cursor);
      DWORD side = 0;
      if (globalUtils.CheckDockAlignment(cursor, target, CKitDockManager::m_nDockSensitivity, nullptr, FALSE, side,
                                         CBRS_ALIGN_ANY))
        return DockToWindow(target, side, nullptr);
      return FALSE;
    }
    if (lpRect != nullptr) return DockToWindow(target, 0, lpRect);
    return FALSE;
  }
  if (pDockBar == nullptr && (nDockMethod == DOCK_BY_MOUSE || nDockMethod == DOCK_BY_OUTLINE)) {
    CKitDockManager* manager = ManagerOf(this);
    if (manager == nullptr) return FALSE;
    CPoint cursor;
    ::GetCursorPos(&cursor);
    DWORD side = 0;
    BOOL outer = FALSE;
    // A side the pane does not allow is turned down: with left and right enabled, a hit on the top
    // edge shares no bit and falls through to FALSE.
    if (manager->HitTestDockEdge(cursor, side, outer) && (side & GetEnabledAlignment()))
      return DockToFrameWindow(side, nullptr, 0, nullptr, -1, outer);
  }
  return FALSE;
}

void CKitDockingControlBar::OnAfterDock(CKitBaseControlBar* /*pBar*/, LPCRECT /*lpRect*/, int /*nDockMethod*/) {
  // Focus is left alone while a layout is being restored, so the panes do not take it from one
  // another as they are docked.
  if (!CKitDockManager::m_bRestoringLayout && GetSafeHwnd()) SetFocus();
  if (GetDockMode() == DOCK_MODE_IMMEDIATE) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // The hot spot moves to the cursor's place in the docked window, so OnCaptionDrag measures the
    // next pull from here and not from where the drag began.
    m_ptClientHotSpot = cursor;
  }
}

// Sends the request to whatever holds the pane: the auto-hide button, the tab group, the base
// class for a lone floating pane, or else the mini frame or slider. The order of the checks
// matters, since a tab or an auto-hidden pane must not reach the slider code below.
void CKitDockingControlBar::ShowControlBar(BOOL bShow, BOOL bDelay, BOOL bActivate) {
  if (!GetSafeHwnd()) return;
  if (m_bAutoHideMode) {
    // An auto-hidden pane is shown by sliding it out.
    if (m_pAutoHideButton != nullptr) m_pAutoHideButton->SlideBar(TRUE);
    if (bShow && bActivate) {
      SetFocus();
      m_bActive = TRUE;
    }
    return;
  }
  if (IsTabbed()) {
    // A tab shows, hides and becomes the active one through its group.
    CWnd* tabs = GetParent();
    CKitTabHost* group = tabs != nullptr ? KitTabHostOf(tabs->GetParent()) : nullptr;
    if (group != nullptr && group->ShowTab(this, bShow, bDelay, bActivate)) {
      // Shown and activated: it becomes the active tab.
      CKitTabStrip* strip = group->GetTabStrip();
      // An index of -1 covers both a missing strip and a tab not on it, so the test on the next
      // line also guards the use of the strip pointer.
      const int index = strip != nullptr ? strip->GetTabFromHwnd(GetSafeHwnd()) : -1;
      if (bShow && bActivate && index >= 0 && strip->GetActiveTab() != index) strip->SetActiveTab(index);
      return;
    }
    CKitBaseControlBar::ShowControlBar(bShow, bDelay, bActivate);
    return;
  }
  if (IsFloating() && !IsInMultiMiniFrame()) {
    CKitBaseControlBar::ShowControlBar(bShow, bDelay, bActivate);
    return;
  }
  CKitSlider* slider = GetDefaultSlider();
  if (bShow && slider != nullptr) FitIntoSliderArea(slider);
  // Showing raises the size share by one up to a ceiling of 50: 12 becomes 13, and 50 stays 50.
  // Hiding leaves it unchanged.
  if (bShow) m_nSizeShare = m_nSizeShare >= 50 ? 50 : m_nSizeShare + 1;
  ShowWindow(bShow ? SW_SHOW : SW_HIDE);
  if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, GetParentMiniFrame(TRUE)))
    multi->ShowControlBar(this, bShow);
  else if (CWnd* mini = GetParentMiniFrame(TRUE))
    mini->PostMessage(KitMSG_CHECKEMPTYMINIFRAME, 0, 0);
  else if (slider != nullptr)
    slider->OnShowControlBar(this, bShow);
  if (!bDelay) AdjustDockingLayout();
  if (bShow && bActivate) SetFocus();
}

// Tells a drag what dropping at the point would do: 3 joins the pane as a tab, 2 docks at one of
// its sides, 0 does neither. The caption and tab areas are tested first, so they win over the side
// test.
int CKitDockingControlBar::GetDockingStatus(CPoint pt, int nSensitivity) {
  CKitDockManager* manager = ManagerOf(this);
  const int marker = manager != nullptr && manager->IsSmartDockingStarted() ? manager->GetHighlightedMarker() : -1;
  CRect tabTop, tabBottom;
  GetTabArea(tabTop, tabBottom);
  if (HitTest(pt, TRUE) == HTCAPTION || tabTop.PtInRect(pt) || tabBottom.PtInRect(pt) || marker == 8) return 3;
  CRect rect;
  GetWindowRect(rect);
  rect.top += GetCaptionHeight() + tabTop.Height();
  rect.bottom -= tabBottom.Height();
  // A sensitivity of -1 takes the whole area under the caption. Otherwise a band along the edges
  // counts: with a 200 by 100 area and a sensitivity of 15, the point (10, 50) gives 2 and (100,
  // 50) gives 0. In an area narrower than twice the sensitivity the inner rectangle is inverted
  // and holds no point, so all of it counts.
  if (nSensitivity == -1) return rect.PtInRect(pt) ? 2 : 0;
  CRect deep = rect;
  deep.DeflateRect(nSensitivity, nSensitivity);
  if (rect.PtInRect(pt) && !deep.PtInRect(pt)) return 2;
  return 0;
}

// ---------------------------------------------------------------- dragging

void CKitDockingControlBar::EnterDragMode(BOOL bChangeHotPoint) {
  // OnCaptionDrag floats the pane while this flag is set, so it is raised before the base class
  // starts the drag.
  m_bPrepareToFloat = true;
  CKitControlBar::EnterDragMode(bChangeHotPoint);
}

BOOL CKitDockingControlBar::OnBeforeFloat(CRect& rect, int nDockMethod) {
  const BOOL result = CKitControlBar::OnBeforeFloat(rect, nDockMethod);
  if (nDockMethod == DOCK_BY_MOUSE) m_bPrepareToFloat = false;
  return result;
}

// A pane bound for a mini frame or a tab strip leaves its old place while its old parent can still
// be found. The base class gets FALSE because the delay has already been used in the undocking.
void CKitDockingControlBar::OnBeforeChangeParent(CWnd* pNewParent, BOOL bDelay) {
  if (pNewParent != nullptr &&
      (pNewParent->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd)) || KitTabStripOf(pNewParent) != nullptr))
    UndockControlBar(bDelay);
  CKitControlBar::OnBeforeChangeParent(pNewParent, FALSE);
}

BOOL CKitDockingControlBar::CanAcceptMiniFrame(CKitMiniFrameWnd* pMiniFrame) const {
  return pMiniFrame != nullptr && pMiniFrame->CanBeDockedToBar(this);
}

// The outline is drawn on the desktop's window DC, so it can cross window borders. DrawDragRect
// erases the old rectangle as it draws the new one, so callers must pass back the one they drew
// last.
void CKitDockingControlBar::DrawDragOutline(LPCRECT lpRectNew, LPCRECT lpRectOld) {
  CWindowDC dc(CWnd::GetDesktopWindow());
  dc.DrawDragRect(lpRectNew, CSize(1, 1), lpRectOld, CSize(1, 1));
}

void CKitDockingControlBar::OnAfterChangeParent(CWnd* pOldParent) {
  CKitControlBar::OnAfterChangeParent(pOldParent);
  if (GetParentMiniFrame(TRUE) != nullptr) CKitMiniFrameWnd::RegisterFloatingBar(this, TRUE);
}

// Runs one step of an immediate drag and returns TRUE while the pane handles the move. The pane
// follows the cursor inside the layout until it has been pulled far enough from the hot spot, and
// then it floats.
BOOL CKitDockingControlBar::OnCaptionDrag(CPoint ptScreen) {
  if (!(GetDockMode() & DOCK_MODE_IMMEDIATE)) return FALSE;
  const BOOL holdsCapture = GetCapture() == this;
  // GetAsyncKeyState returns a negative value while the key is down, so zero or more means the
  // left button has been released.
  const BOOL buttonUp = ::GetAsyncKeyState(VK_LBUTTON) >= 0;
  // The drag is dropped when the button is up or the capture no longer agrees with m_bCaptured,
  // unless a caption button holds the capture. The flags are reset so that the next drag starts
  // afresh.
  if (((!m_bCaptured && holdsCapture && !m_bButtonsCaptured) || (m_bCaptured && !holdsCapture) || buttonUp) &&
      !m_bButtonsCaptured && (m_bCaptured || m_bPrepareToFloat)) {
    if (holdsCapture) ::ReleaseCapture();
    m_bCaptured = false;
    m_bPrepareToFloat = false;
    m_bReadyToFloat = false;
    return FALSE;
  }
  if (!m_bPrepareToFloat) return FALSE;
  CRect window;
  GetWindowRect(window);
  // The pane becomes ready once the cursor has been inside its window, and stays ready when the
  // cursor leaves. Without this, a pane that lags behind the cursor could float at once.
  if (window.PtInRect(ptScreen)) m_bReadyToFloat = true;
  OffsetLayoutRect(ptScreen.x - m_ptDragLast.x, ptScreen.y - m_ptDragLast.y);
  m_ptDragLast = ptScreen;
  CPoint hot = m_ptClientHotSpot;
  ClientToScreen(&hot);
  const CSize& drag = CKitDockingControlBar::GetDragSensitivity();
  // The distance must exceed the limit on one axis: with a limit of 4 and the hot spot at x 100,
  // 104 keeps the pane docked and 105 lets it float. Both flags are cleared before the floating
  // starts, so a nested drag step does not float it twice.
  if ((std::abs(ptScreen.x - hot.x) > drag.cx || std::abs(ptScreen.y - hot.y) > drag.cy) && m_bReadyToFloat) {
    m_bPrepareToFloat = false;
    m_bReadyToFloat = false;
    FloatControlBar(m_recentDockInfo.m_rectRecentFloatingRect, DOCK_BY_MOUSE, TRUE);
  }
  return TRUE;
}

// The target is cleared first, so a caller that gets 0 because there is no dock manager does not
// go on with an old pointer.
int CKitDockingControlBar::CheckDockingPosition(int nSensitivity, CKitBaseControlBar*& pTargetBar) {
  pTargetBar = nullptr;
  CKitDockManager* manager = ManagerOf(this);
  if (manager == nullptr) return 0;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  return manager->DetermineDockStatus(cursor, nSensitivity, GetEnabledAlignment(), pTargetBar, this);
}

// Finishes a drag at the cursor and returns this pane if it docked, else null. Smart docking
// passes -1, the value for which GetDockingStatus takes the whole pane area and not just an edge
// band.
CKitControlBar* CKitDockingControlBar::DockAtCursor(BOOL& bDocked) {
  bDocked = FALSE;
  const int sensitivity = (GetDockMode() & DOCK_MODE_SMART) ? -1 : CKitDockManager::m_nDockSensitivity;
  CKitBaseControlBar* target = nullptr;
  const int status = CheckDockingPosition(sensitivity, target);
  // Holding Ctrl keeps the pane floating wherever it is dropped, and a pane cannot dock to itself.
  if (target == this || ::GetAsyncKeyState(VK_CONTROL) < 0) return nullptr;
  if (status == 3) {
    auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, target);
    // Both sides are asked before the undocking, so a refused drop leaves the pane in its present
    // place.
    if (pane != nullptr && pane->CanAcceptBar(this) && CanBeAttached()) {
      UndockControlBar(FALSE);
      bDocked = AttachToTabWnd(pane, DOCK_BY_OUTLINE, TRUE) != nullptr;
    }
  }
  if (status == 2) {
    // A target inside a multi-pane mini frame inserts the pane itself, and a nonzero result from
    // InsertBarAtCursor is taken as not docked, hence the negation. Other targets, and a null
    // target at a frame edge, go through Dock.
    if (auto* multi = target != nullptr ? DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, target->GetParentMiniFrame(TRUE))
                                        : nullptr) {
      // Into a floating layout only a pane that floats that way.
      if (GetBarStyle() & CBRS_FLOAT_MULTI) bDocked = !multi->InsertBarAtCursor(this);
    } else {
      bDocked = Dock(target, nullptr, DOCK_BY_OUTLINE);
    }
  }
  return bDocked ? this : nullptr;
}
