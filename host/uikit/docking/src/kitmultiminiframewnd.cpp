// Several panes floating in one frame: the layout of the frame's client area,
// its caption, panes joining and leaving, the layout docking back into the
// owner frame as a whole, and each pane going home on a double click.
#include "kitmultiminiframewnd.h"
#include "kittabhost.h"

#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kittoplevelframe.h"
#include "kitglobalutils.h"
#include "kitslider.h"
#include "kitstartup.h"

IMPLEMENT_SERIAL(CKitMultiMiniFrameWnd, CKitMiniFrameWnd, VERSIONABLE_SCHEMA | 2)

namespace {

// Yields null for a null pointer or a window of another class, so callers test the result and skip
// what is not a pane.
CKitDockingControlBar* AsPane(CWnd* wnd) { return DYNAMIC_DOWNCAST(CKitDockingControlBar, wnd); }

}  // namespace

CKitMultiMiniFrameWnd::CKitMultiMiniFrameWnd() { m_bToolBarFrame = FALSE; }

CKitMultiMiniFrameWnd::~CKitMultiMiniFrameWnd() = default;

// ---------------------------------------------------------------- the panes

CWnd* CKitMultiMiniFrameWnd::GetControlBar() const {
  // Falls back in order: the pane the base class holds, then the first shown pane, then the first
  // pane of the layout even if hidden. It is null only when all three find nothing.
  if (CWnd* held = CKitMiniFrameWnd::GetControlBar()) return held;
  if (CWnd* first = GetFirstVisibleBar()) return first;
  return m_barContainerManager.GetFirstControlBar();
}

CWnd* CKitMultiMiniFrameWnd::GetFirstVisibleBar() const { return m_barContainerManager.GetFirstVisibleBar(); }

CString CKitMultiMiniFrameWnd::GetCaptionText() const {
  CString text;
  // The text is a pane's own only when exactly one is shown. With none or with two or more it
  // stays empty, and the count also guards the dereference of the first visible pane.
  if (GetVisibleBarCount() == 1) GetFirstVisibleBar()->GetWindowText(text);
  return text;
}

void CKitMultiMiniFrameWnd::AddControlBar(CKitBaseControlBar* pBar) {
  NV_ASSERT(pBar != nullptr && pBar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar)), "a multi frame holds panes");
  // Only the first pane enters the layout here and becomes the base frame's bar. Later panes need
  // a target or a remembered place, so they come through InsertBarAtCursor, DockMiniFrame or
  // AddBarToRecentPlace; a call on a filled layout just looks at the roll-up timer again.
  if (m_barContainerManager.IsEmpty()) {
    m_barContainerManager.AddControlBar(static_cast<CKitDockingControlBar*>(pBar));
    CKitMiniFrameWnd::AddControlBar(pBar);
  }
  SetRollUpTimer();
}

// Takes the pane out of the layout first, since both branches below depend on whether others
// remain. An emptied frame is handed to the base class; otherwise the frame stays and, if the
// embedded pane was the one that left, another takes its role.
void CKitMultiMiniFrameWnd::RemoveControlBar(CKitBaseControlBar* pBar, BOOL bDestroy, BOOL /*bHide*/) {
  if (auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, pBar)) {
    m_barContainerManager.RemoveControlBar(pane);
    if (m_barContainerManager.IsEmpty()) {
      CKitMiniFrameWnd::RemoveControlBar(pBar, FALSE, FALSE);
    } else {
      RegisterFloatingBar(pBar, FALSE);
      // m_hEmbeddedBar and m_pBar must name the same pane and one still in the layout, so they
      // move together to the first remaining pane, which is registered as floating here.
      if (pBar->GetSafeHwnd() == m_hEmbeddedBar || m_hEmbeddedBar == nullptr) {
        CKitDockingControlBar* first = m_barContainerManager.GetFirstControlBar();
        m_hEmbeddedBar = first != nullptr ? first->GetSafeHwnd() : nullptr;
        m_pBar = first;
        if (first != nullptr) RegisterFloatingBar(first, TRUE);
      }
    }
  }
  // Layout and caption are refreshed when the frame stays, which includes an emptied frame if
  // bDestroy is FALSE. For example, removing the last pane with bDestroy FALSE destroys nothing
  // here.
  if (!bDestroy || !m_barContainerManager.IsEmpty()) {
    UpdateBarGrippers();
    RecalcLayout();
    if (GetSafeHwnd()) SendMessage(WM_NCPAINT);
  } else if (GetSafeHwnd()) {
    // Posted rather than sent: the check can destroy this window, and that has to wait until the
    // caller has finished with the frame.
    PostMessage(KitMSG_CHECKEMPTYMINIFRAME, 0, 0);
  }
  // This stops the timer only if none of the panes still shown has the roll-up style, so removing
  // one such pane leaves it running for another.
  KillRollUpTimer();
}

void CKitMultiMiniFrameWnd::ReplaceControlBar(CKitBaseControlBar* pBarOld, CKitBaseControlBar* pBarNew) {
  auto* oldPane = DYNAMIC_DOWNCAST(CKitDockingControlBar, pBarOld);
  auto* newPane = DYNAMIC_DOWNCAST(CKitDockingControlBar, pBarNew);
  if (oldPane == nullptr || newPane == nullptr) return;
  // The new pane takes the old one's place in the layout. If either argument is not a docking
  // pane, the method returns before touching anything.
  m_barContainerManager.ReplaceControlBar(oldPane, newPane);
  SetRollUpTimer();
}

void CKitMultiMiniFrameWnd::RecalcLayout() {
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(client);
  // The 20 is only an initial size for the batch, which Windows enlarges as needed. The handle can
  // come back null, hence the test before the batch is ended.
  HDWP hdwp = ::BeginDeferWindowPos(20);
  m_barContainerManager.ResizeBarContainers(client, hdwp);
  if (hdwp != nullptr) ::EndDeferWindowPos(hdwp);
}

// A lone shown pane goes without its gripper; in any other case all grippers are switched on. A
// hidden frame is left alone, so callers that show the frame must do so before calling this, as
// ShowControlBar and RestoreLoadedState do.
void CKitMultiMiniFrameWnd::UpdateBarGrippers() {
  if (!GetSafeHwnd() || !IsWindowVisible()) return;
  if (GetVisibleBarCount() == 1) {
    if (auto* pane = AsPane(GetFirstVisibleBar())) pane->EnableGripper(FALSE);
  } else {
    m_barContainerManager.EnableGrippers(TRUE);
  }
}

void CKitMultiMiniFrameWnd::ShowControlBar(CKitBaseControlBar* /*pBar*/, BOOL bShow) {
  // The layout's visibility is brought up to date before it is asked whether any pane is still
  // shown. Hiding one pane of several therefore leaves the frame up, and only the last one hides
  // it.
  m_barContainerManager.CheckVisibility();
  if (bShow)
    ShowWindow(SW_SHOWNOACTIVATE);
  else if (!m_barContainerManager.IsAnyBarVisible())
    ShowWindow(SW_HIDE);
  UpdateBarGrippers();
  RecalcLayout();
  // Moves and resizes nothing: SWP_FRAMECHANGED makes Windows recalculate the non-client area,
  // which can differ now that the number of shown panes has changed.
  CWnd::SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CKitMultiMiniFrameWnd::StoreRecentDockInfo(CKitDockingControlBar* pBar) {
  BOOL left = FALSE;
  CKitBarContainer* container = m_barContainerManager.FindContainer(pBar, left);
  // Remembers the layout node that holds the pane. A non-zero reference count on such nodes is
  // what makes CheckEmpty keep an emptied frame for the pane's return.
  pBar->GetRecentDockInfo().StoreDockInfo(container, nullptr);
}

void CKitMultiMiniFrameWnd::StoreRecentTabInfo(CKitDockingControlBar* pBar, CKitDockingControlBar* pTabbedBar) {
  BOOL left = FALSE;
  // The node looked up is that of the tabbed bar, not of the pane itself, and the tabbed bar is
  // stored with it so that the pane can go back in as a tab.
  CKitBarContainer* container = m_barContainerManager.FindContainer(pTabbedBar, left);
  pBar->GetRecentDockInfo().StoreDockInfo(container, pTabbedBar);
}

namespace {

// Whether a shown pane of the layout wants its frame to roll up.
BOOL AnyVisibleRollUpPane(const CKitBarContainerManager& manager) {
  // The 10 is the list's allocation block, not a limit on the number of panes. The null second
  // argument leaves sliders out, which the cast below relies on.
  CObList panes(10);
  manager.GetVisibleBarsAndSliders(&panes, nullptr);
  for (POSITION pos = panes.GetHeadPosition(); pos != nullptr;)
    if (static_cast<CKitBaseControlBar*>(panes.GetNext(pos))->GetControlBarStyle() & BAR_STYLE_ROLLUP) return TRUE;
  return FALSE;
}

}  // namespace

void CKitMultiMiniFrameWnd::SetRollUpTimer() {
  // Starting needs one shown pane with the roll-up style and stopping needs none, so the two
  // methods can be called after any change to the layout without tracking which pane caused it.
  if (AnyVisibleRollUpPane(m_barContainerManager)) StartRollUpTimer();
}

void CKitMultiMiniFrameWnd::KillRollUpTimer() {
  if (!AnyVisibleRollUpPane(m_barContainerManager)) StopRollUpTimer();
}

void CKitMultiMiniFrameWnd::SaveRecentFloatingState() {
  // The rectangle is kept in the frame and copied to each shown pane. The docking methods move a
  // surviving frame back to the frame's copy after its panes have left.
  GetWindowRect(m_rectRecentFloating);
  CObList panes(10);
  m_barContainerManager.GetVisibleBarsAndSliders(&panes, nullptr);
  for (POSITION pos = panes.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitDockingControlBar*>(panes.GetNext(pos))->GetRecentDockInfo().m_rectRecentFloatingRect =
        m_rectRecentFloating;
}

void CKitMultiMiniFrameWnd::CloseMiniFrame() {
  // Closing hides the frame and its panes but removes none of them from the layout, so they can be
  // shown again.
  if (!CanClose()) return;
  ShowWindow(SW_HIDE);
  m_barContainerManager.HideAll();
}

BOOL CKitMultiMiniFrameWnd::SaveState(LPCTSTR lpszProfileName, UINT uiID) {
  // Walks the whole list of panes, hidden ones included. The panes' own results are not passed on:
  // the method returns TRUE in every case, as does LoadState.
  for (POSITION pos = m_barContainerManager.GetControlBars().GetHeadPosition(); pos != nullptr;)
    static_cast<CKitDockingControlBar*>(m_barContainerManager.GetControlBars().GetNext(pos))
        ->SaveState(lpszProfileName, static_cast<int>(uiID), (UINT)-1);
  return TRUE;
}

BOOL CKitMultiMiniFrameWnd::LoadState(LPCTSTR lpszProfileName, UINT uiID) {
  for (POSITION pos = m_barContainerManager.GetControlBars().GetHeadPosition(); pos != nullptr;)
    static_cast<CKitDockingControlBar*>(m_barContainerManager.GetControlBars().GetNext(pos))
        ->LoadState(lpszProfileName, static_cast<int>(uiID), (UINT)-1);
  return TRUE;
}

void CKitMultiMiniFrameWnd::RemoveInvalidBars() { m_barContainerManager.RemoveInvalidBars(); }

void CKitMultiMiniFrameWnd::CheckEmpty() {
  if (!GetSafeHwnd()) return;
  // Empty nodes must go before the count is taken, or leftovers from departed panes would make the
  // layout look occupied.
  m_barContainerManager.ReleaseEmptyContainers();
  CKitBarContainer* root = m_barContainerManager.GetRootContainer();
  const int nodes = m_barContainerManager.GetContainerCount();
  // Kept while a pane's recent place refers to its layout, for that pane
  // to come back to.
  const BOOL unreferenced = m_barContainerManager.GetTotalRefCount() == 0;
  // Destroys the frame when there are no nodes, when a single empty root is unreferenced, or when
  // no panes are left and nothing refers to the layout. The root is read only if the count is 1.
  // An empty layout with a total reference count of 1 is kept and merely hidden below.
  if (nodes == 0 || (nodes == 1 && root->GetRefCount() == 0 && root->IsEmpty()) ||
      (m_barContainerManager.IsEmpty() && unreferenced)) {
    // Ends any capture or tracking mode before the window goes. Callers that send the check
    // message keep the window handle beforehand and test it with IsWindow afterwards.
    SendMessage(WM_CANCELMODE);
    DestroyWindow();
    return;
  }
  if (GetVisibleBarCount() == 0) {
    ShowWindow(SW_HIDE);
    SendMessage(WM_CANCELMODE);
  }
}

// ---------------------------------------------------------------- docking the layout

void CKitMultiMiniFrameWnd::CalcExpectedDockedRect(CWnd* pWndToDock, CPoint ptMouse, CRect& rectResult,
                                                   BOOL& bDrawTab, CKitDockingControlBar*& pTargetBar) {
  // The outputs are cleared first, so a rolled-up frame reports an empty rectangle and no tab,
  // which means nowhere to dock. The target pointer is left as the caller set it.
  rectResult.SetRectEmpty();
  bDrawTab = FALSE;
  if (IsRolledUp()) return;
  globalUtils.CalcDockingPosition(&m_barContainerManager, pWndToDock, ptMouse, rectResult, bDrawTab, pTargetBar);
}

BOOL CKitMultiMiniFrameWnd::CanBeDockedToBar(const CKitDockingControlBar* pDockingBar) const {
  if (pDockingBar == nullptr) return FALSE;
  const CObList& bars = m_barContainerManager.GetControlBars();
  for (POSITION pos = bars.GetHeadPosition(); pos != nullptr;) {
    auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, bars.GetNext(pos));
    // Acceptance has to be mutual, but one matching pane is enough for the whole frame to be
    // offered.
    if (bar != nullptr && pDockingBar->CanAcceptBar(bar) && bar->CanAcceptBar(pDockingBar)) return TRUE;
  }
  return FALSE;
}

// The outcome is reported in bDocked alone; the return value is null on every path. The frame's
// window may be gone once docking has succeeded, so the focus is handled through window handles.
CKitBaseControlBar* CKitMultiMiniFrameWnd::DockAtDropPoint(BOOL& bDocked) {
  bDocked = FALSE;
  if (!CanDockAtCursor()) return nullptr;
  CKitDockManager* manager = globalUtils.GetDockManager(GetOwnerFrame());
  if (manager == nullptr) return nullptr;
  // Where the outline object last showed the frame, and whether as a tab;
  // without a target of its own the dock manager is asked at the cursor.
  CKitBaseControlBar* target = m_dragFrame.m_pOldTargetBar;
  BOOL tab = m_dragFrame.m_bDockToTab;
  if (target == nullptr) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CRect rect;
    manager->CalcExpectedDockedRect(this, cursor, rect, tab, target);
  }
  HWND focus = ::GetFocus();
  // The frame held the focus for its pane when the drag began; the smart
  // markers, shown while it went on, may have passed it to the owner. The
  // first pane takes it wherever it docks.
  CKitDockingControlBar* first = m_barContainerManager.GetFirstVisibleBar();
  const HWND firstPane = first != nullptr && first->CanFocus() ? first->GetSafeHwnd() : nullptr;
  CFrameWnd* owner = GetOwnerFrame();
  // Focus moves to the first pane if nobody has it, or if this frame, one of its children or the
  // owner window itself has it. Focus in a control inside the owner matches none of these, so it
  // is given back to that control after docking.
  if (firstPane != nullptr && (focus == nullptr || focus == GetSafeHwnd() || ::IsChild(GetSafeHwnd(), focus) ||
                               (owner != nullptr && focus == owner->GetSafeHwnd())))
    focus = firstPane;
  // A target that floats is docked to through its own mini frame, a docked one or a bare frame
  // edge through DockFrameToTarget. A target within this same frame leaves bDocked FALSE.
  if (CWnd* mini = target != nullptr ? target->GetParentMiniFrame(TRUE) : nullptr) {
    auto* other = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, mini);
    // DockMiniFrame and DockFrameToTarget both return FALSE when they have docked, hence the
    // negation here and below.
    if (other != nullptr && other != this) bDocked = !other->DockMiniFrame(this, DOCK_BY_OUTLINE);
  } else {
    bDocked = !DockFrameToTarget(tab ? 2 : 1, target, DOCK_BY_OUTLINE);
  }
  // (Docking tells each pane that left: DockFrameToTarget.)
  if (focus != nullptr && ::IsWindow(focus)) ::SetFocus(focus);
  return nullptr;
}

// Returns TRUE when docking is refused and FALSE when it is done. Kind 2 makes the panes tabs of
// the target; kind 1 puts the layout beside the target or, with no target, at an edge of the owner
// frame; kind 0 is refused.
BOOL CKitMultiMiniFrameWnd::DockFrameToTarget(int nKind, CKitBaseControlBar* pTarget, BOOL bDockMethod) {
  // The parameter is typed BOOL but carries a DOCK_BY_ value, which is compared with DOCK_BY_MOUSE
  // further down. Reducing it to TRUE or FALSE would lose the method.
  const int method = bDockMethod;
  if (nKind == 0) return TRUE;
  if (nKind == 2 && (pTarget == nullptr || !pTarget->CanBeAttached())) return TRUE;
  auto* target = DYNAMIC_DOWNCAST(CKitDockingControlBar, pTarget);
  CKitDockManager* dockManager = globalUtils.GetDockManager(GetOwnerFrame());
  if (dockManager == nullptr) return TRUE;
  CKitDockingControlBar* first = m_barContainerManager.GetFirstVisibleBar();
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CObList panes(10);
  m_barContainerManager.GetVisibleBarsAndSliders(&panes, nullptr);
  CList<HWND, HWND> handles(10);
  for (POSITION pos = panes.GetHeadPosition(); pos != nullptr;) {
    auto* pane = static_cast<CKitDockingControlBar*>(panes.GetNext(pos));
    // Recent places are stored for all panes before any is moved, while the layout is still whole.
    // Handles are collected alongside because a pane's window may not outlive the docking.
    pane->StoreRecentDockInfo();
    handles.AddTail(pane->GetSafeHwnd());
  }
  // A lone pane that was hidden when an outline drag took its frame along
  // docks shown.
  auto showLonePane = [&](CKitDockingControlBar* listed) {
    if (!(listed->GetStyle() & WS_VISIBLE) && m_barContainerManager.GetBarCount() == 1 &&
        (listed->GetDockMode() & DOCK_MODE_OUTLINE))
      listed->ModifyStyle(0, WS_VISIBLE, 0);
  };
  if (target != nullptr && nKind == 2) {
    CKitDockingControlBar* listed = m_barContainerManager.GetFirstControlBar();
    // Both sides must accept each other, and only the first pane of the layout is asked on behalf
    // of the rest. This comes before any pane is moved, so a refusal leaves the layout intact.
    if (listed == nullptr || !target->CanAcceptBar(listed) || !listed->CanAcceptBar(target)) return TRUE;
    showLonePane(listed);
    // The handles were gathered before the lone pane got its visible style, so it is missing from
    // the list and has to be added here, or nothing would be attached.
    if (handles.IsEmpty() && (listed->GetStyle() & WS_VISIBLE)) handles.AddTail(listed->GetSafeHwnd());
    // Every visible pane becomes a tab of the target; the frame empties.
    for (POSITION pos = handles.GetHeadPosition(); pos != nullptr;) {
      auto* pane = AsPane(CWnd::FromHandlePermanent(handles.GetNext(pos)));
      if (pane == nullptr) continue;
      // The pane stops being registered as floating in this frame before it joins the target's
      // tabs.
      RegisterFloatingBar(pane, FALSE);
      pane->AttachToTabWnd(target, method, TRUE);
    }
    const HWND self = GetSafeHwnd();
    ShowWindow(SW_HIDE);
    // A frame that outlives the check, because a pane's recent place still refers to it, waits
    // hidden at its last floating position.
    MoveWindow(m_rectRecentFloating, TRUE);
    SendMessage(WM_CANCELMODE);
    if (::IsWindow(self)) SendMessage(KitMSG_CHECKEMPTYMINIFRAME, 0, 0);
    return FALSE;
  }
  if (nKind == 2) return TRUE;
  if (target != nullptr) {
    CKitDockingControlBar* listed = m_barContainerManager.GetFirstControlBar();
    if (listed == nullptr || !target->CanAcceptBar(listed) || !listed->CanAcceptBar(target)) return TRUE;
    showLonePane(listed);
    DWORD side = 0;
    // The side is worked out from the cursor's position over the target. If it is near no side,
    // docking is refused with the panes still in the frame.
    if (!globalUtils.CheckDockAlignment(cursor, target, CKitDockManager::m_nDockSensitivity, nullptr, FALSE, side,
                                        CBRS_ALIGN_ANY))
      return TRUE;
    if (!target->DockContainer(m_barContainerManager, side, method)) return TRUE;
  } else {
    DWORD side = 0;
    BOOL outer = FALSE;
    // With no target the cursor must be at a dock edge of the owner frame, which yields the side
    // and whether the layout goes to the outer or the inner position.
    if (!dockManager->HitTestDockEdge(cursor, side, outer)) return TRUE;
    CKitSlider* slider = CKitDockingControlBar::CreateDefaultSlider(side, GetOwnerFrame());
    if (slider == nullptr) return TRUE;
    slider->SetBarAlignment(side);
    CRect rect;
    m_barContainerManager.GetWindowRect(rect);
    // The floating size is cut to what the dock manager allows for that side, and the layout is
    // resized before the slider takes it over. The null handle means there is no batch of window
    // moves to join.
    dockManager->ApplyMaxDockSize(rect, side);
    HDWP none = nullptr;
    m_barContainerManager.ResizeBarContainers(rect, none);
    if (outer) {
      dockManager->AddControlBar(slider, FALSE, FALSE, TRUE);
      slider->AddManager(m_barContainerManager, TRUE);
    } else {
      slider->AddManager(m_barContainerManager, FALSE);
      dockManager->AddControlBar(slider, TRUE, FALSE, FALSE);
    }
    // If the slider ended up with no panes, it is taken out of the dock manager again and the
    // docking counts as refused, so no empty slider stays at the edge.
    if (!slider->CheckVisibility() && slider->GetContainerManager()->IsEmpty()) {
      dockManager->RemoveControlBarFromDockManager(slider, TRUE, FALSE);
      return TRUE;
    }
  }
  // The frame's visible panes have left; it goes once nothing is left.
  const HWND self = GetSafeHwnd();
  // Sent, not posted, so that the frame's fate is settled before the next lines. The handle saved
  // above is what tells whether it survived.
  SendMessage(KitMSG_CHECKEMPTYMINIFRAME, 0, 0);
  if (::IsWindow(self)) {
    MoveWindow(m_rectRecentFloating, TRUE);
    SetRollUpTimer();
  }
  if (first != nullptr && method == DOCK_BY_MOUSE && ::IsWindow(first->GetSafeHwnd())) first->EnterDragMode(FALSE);
  if (target != nullptr)
    target->RecalcLayout();
  else if (first != nullptr)
    first->AdjustDockingLayout();
  for (POSITION pos = handles.GetHeadPosition(); pos != nullptr;) {
    const HWND hwnd = handles.GetNext(pos);
    // Each pane is looked up again from its handle, and one whose window has gone is skipped. This
    // runs last, after the new layout has been calculated.
    if (auto* pane = AsPane(::IsWindow(hwnd) ? CWnd::FromHandlePermanent(hwnd) : nullptr)) pane->OnAfterDock(pane, nullptr, DOCK_BY_NONE);
  }
  return FALSE;
}

void CKitMultiMiniFrameWnd::DockToRecentPlace() {
  CObList panes(10);
  m_barContainerManager.GetVisibleBarsAndSliders(&panes, nullptr);
  // All places are stored in a first pass: docking one pane changes the layout, and the places of
  // the remaining panes would then be recorded from a layout already altered.
  for (POSITION pos = panes.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitDockingControlBar*>(panes.GetNext(pos))->StoreRecentDockInfo();
  const HWND self = GetSafeHwnd();
  // The loop uses its own list because the frame's layout shrinks as the panes dock.
  for (POSITION pos = panes.GetHeadPosition(); pos != nullptr;) {
    auto* pane = static_cast<CKitDockingControlBar*>(panes.GetNext(pos));
    RegisterFloatingBar(pane, FALSE);
    pane->Dock(pane, nullptr, DOCK_BY_DOUBLE_CLICK);
  }
  if (::IsWindow(self)) SendMessage(KitMSG_CHECKEMPTYMINIFRAME, 0, 0);
}

BOOL CKitMultiMiniFrameWnd::DockBarToRecentPlace(CKitControlBar* pBar) {
  RegisterFloatingBar(pBar, FALSE);
  return pBar->Dock(pBar, nullptr, DOCK_BY_DOUBLE_CLICK);
}

// Puts a pane back into the place it remembers in this layout. Unlike the cursor-based methods it
// returns TRUE on success. The checks come first and change nothing; from the undocking on, a
// failure leaves the pane hidden under the owner frame.
BOOL CKitMultiMiniFrameWnd::AddBarToRecentPlace(CKitDockingControlBar* pBar) {
  CKitRecentDockInfo& info = pBar->GetRecentDockInfo();
  CKitBarContainer* container = info.GetRecentContainer(FALSE);
  // A remembered node for the pane itself wins; the tab node is looked at only when there is none.
  CKitBarContainer* tabContainer = container == nullptr ? info.GetRecentTabContainer(FALSE) : nullptr;
  CKitBarContainer* root = m_barContainerManager.GetRootContainer();
  // Only a place this layout still has takes the bar: a bar refused here
  // stays where it is, in its own layout.
  CKitBarContainer* place = container != nullptr ? container : tabContainer;
  if (place == nullptr || root == nullptr || root->FindNode(place, CKitBarContainer::BC_FIND_BY_CONTAINER) == nullptr)
    return FALSE;
  // The tabbed bar it left: it goes back in as a tab, where it was among the
  // tabs.
  CKitDockingControlBar* group = tabContainer != nullptr ? pBar->RecentTabGroup(FALSE) : nullptr;
  // Both must be attachable, and this is tested before the pane is undocked, so a refusal leaves
  // it in its old layout.
  if (group != nullptr && (!group->CanBeAttached() || !pBar->CanBeAttached())) return FALSE;
  if (pBar->GetDefaultSlider() != nullptr) pBar->UndockControlBar(TRUE);
  pBar->SetParent(this);
  pBar->m_dwBarStyle |= CBRS_FLOATING;
  RegisterFloatingBar(pBar, TRUE);
  if (group != nullptr) {
    const HWND self = GetSafeHwnd();
    // Attaching can end this frame's window, so the handle is tested before any member is used
    // again. If attaching gives null, the code goes on to place the pane in the remembered node
    // instead.
    if (pBar->AttachToTabWnd(group, DOCK_BY_DOUBLE_CLICK, TRUE, nullptr) != nullptr) {
      pBar->ReturnToRecentTab(FALSE);
      if (!::IsWindow(self)) return TRUE;
      group->ShowControlBar(TRUE, FALSE, TRUE);
      UpdateBarGrippers();
      RecalcLayout();
      SetRollUpTimer();
      return TRUE;
    }
  }
  // The bar that comes back need not be the pane passed in, so the following steps show and embed
  // the returned one.
  CKitDockingControlBar* placed = m_barContainerManager.AddControlBarToRecentContainer(pBar, place);
  if (placed == nullptr) {
    // No place for it any more: the caller finds it another.
    RegisterFloatingBar(pBar, FALSE);
    pBar->m_dwBarStyle &= ~CBRS_FLOATING;
    pBar->ShowWindow(SW_HIDE);
    if (CFrameWnd* owner = GetOwnerFrame()) pBar->SetParent(owner);
    return FALSE;
  }
  // Covers a frame kept alive while empty: its embedded handle is null or no longer belongs to a
  // known window, so the returning pane takes that role.
  if (m_hEmbeddedBar == nullptr || CWnd::FromHandlePermanent(m_hEmbeddedBar) == nullptr) {
    m_hEmbeddedBar = placed->GetSafeHwnd();
    m_pBar = placed;
  }
  // When the pane is the only one shown, the frame goes back to its last floating rectangle. If
  // others are shown already, the frame stays where the user sees it.
  if (GetVisibleBarCount() == 1 && placed == pBar) MoveWindow(m_rectRecentFloating, TRUE);
  placed->ShowWindow(SW_SHOWNOACTIVATE);
  ShowControlBar(placed, TRUE);
  SetRollUpTimer();
  return TRUE;
}

// Returns TRUE if the pane was not inserted and FALSE if it was. Without a target and a side under
// the cursor, or with the pane as its own target, it returns before undocking anything.
BOOL CKitMultiMiniFrameWnd::InsertBarAtCursor(CKitDockingControlBar* pBar) {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CKitDockingControlBar* target = nullptr;
  DWORD side = 0;
  BOOL tabArea = FALSE, caption = FALSE;
  if (!globalUtils.FindDockTarget(&m_barContainerManager, cursor, target, side, tabArea, caption) ||
      target == nullptr || side == 0 || target == pBar)
    return TRUE;
  // Where the pane was, to put it back when the layout refuses it.
  CWnd* oldParent = pBar->GetParent();
  const DWORD oldAlignment = pBar->GetCurrentAlignment();
  CRect oldRect;
  pBar->GetWindowRect(oldRect);
  // The parent, alignment, rectangle and recent place must all be read before the undocking, since
  // the way back after a refusal is built from them.
  pBar->StoreRecentDockInfo();
  pBar->UndockControlBar(FALSE);
  pBar->SetParent(this);
  pBar->m_dwBarStyle |= CBRS_FLOATING;
  if (!m_barContainerManager.InsertControlBar(pBar, target, side)) {
    pBar->m_dwBarStyle &= ~CBRS_FLOATING;
    // A pane that was docked goes back through the recent place just stored. One that floated is
    // floated again at its old rectangle in a frame of this class, without relying on its former
    // mini frame still being there.
    if (oldParent != nullptr && oldParent->GetSafeHwnd() && !oldParent->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd))) {
      pBar->SetParent(oldParent);
      pBar->Dock(pBar, nullptr, DOCK_BY_DOUBLE_CLICK);
    } else {
      // It floated: it floats again where it was.
      pBar->SetParent(GetOwnerFrame());
      pBar->SetBarAlignment(oldAlignment);
      pBar->m_pMiniFrameRTC = RUNTIME_CLASS(CKitMultiMiniFrameWnd);
      pBar->FloatControlBar(oldRect, DOCK_BY_NONE, TRUE);
    }
    SetRollUpTimer();
    return TRUE;
  }
  RegisterFloatingBar(pBar, TRUE);
  UpdateBarGrippers();
  RecalcLayout();
  SendMessage(WM_NCPAINT);
  SetRollUpTimer();
  // Focus is given last, once the pane is laid out at its final place.
  if (pBar->CanFocus()) pBar->SetFocus();
  return FALSE;
}

// Merges another multi frame's layout into this one at the cursor. TRUE means refused, FALSE means
// merged. The other frame must have a shown pane with at least one side enabled for docking.
BOOL CKitMultiMiniFrameWnd::DockMiniFrame(CKitMiniFrameWnd* pMiniFrame, int nDockMethod) {
  auto* other = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, pMiniFrame);
  if (other == nullptr || other == this) return TRUE;
  auto* first = DYNAMIC_DOWNCAST(CKitBaseControlBar, other->GetFirstVisibleBar());
  if (first == nullptr || (first->GetEnabledAlignment() & CBRS_ALIGN_ANY) == 0) return TRUE;
  CKitDockingControlBar* target = nullptr;
  DWORD side = CBRS_ALIGN_LEFT;
  BOOL tabArea = FALSE, caption = FALSE;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  // A target is looked for only with the mouse and outline methods. Any other method leaves it
  // null and is refused just below.
  if (nDockMethod == DOCK_BY_MOUSE || nDockMethod == DOCK_BY_OUTLINE) {
    if (!globalUtils.FindDockTarget(&m_barContainerManager, cursor, target, side, tabArea, caption)) return TRUE;
  }
  if (target == nullptr || side == 0) return TRUE;
  CKitBarContainerManager& theirs = other->GetContainerManager();
  // Noted before the merge, because afterwards the other layout no longer holds its panes and
  // could not name the one being dragged.
  CKitDockingControlBar* carried = theirs.GetFirstVisibleBar();
  if (tabArea || caption) {
    // The carried panes become tabs of the pane they were dropped on.
    CObList panes(10);
    theirs.GetVisibleBarsAndSliders(&panes, nullptr);
    for (POSITION pos = panes.GetHeadPosition(); pos != nullptr;)
      if (auto* pane = AsPane(static_cast<CWnd*>(panes.GetNext(pos)))) RegisterFloatingBar(pane, FALSE);
    if (!m_barContainerManager.AddManagerAsTabs(target, &theirs)) return TRUE;
    const HWND them = other->GetSafeHwnd();
    other->SendMessage(KitMSG_CHECKEMPTYMINIFRAME, 0, 0);
    // The other frame is destroyed by the check unless something still refers to its layout; in
    // that case it is moved back to its last floating rectangle.
    if (::IsWindow(them)) other->MoveWindow(other->m_rectRecentFloating, TRUE);
    RecalcLayout();
    SetRollUpTimer();
    return FALSE;
  }
  if (!m_barContainerManager.AddManagerNextToBar(target, side, &theirs, TRUE)) return TRUE;
  // The panes that came over float here now.
  for (POSITION pos = m_barContainerManager.GetControlBars().GetHeadPosition(); pos != nullptr;) {
    auto* pane = static_cast<CKitDockingControlBar*>(m_barContainerManager.GetControlBars().GetNext(pos));
    RegisterFloatingBar(pane, TRUE);
    pane->m_dwBarStyle |= CBRS_FLOATING;
  }
  const HWND them = other->GetSafeHwnd();
  other->SendMessage(KitMSG_CHECKEMPTYMINIFRAME, 0, 0);
  if (::IsWindow(them)) other->MoveWindow(other->m_rectRecentFloating, TRUE);
  UpdateBarGrippers();
  RecalcLayout();
  if (nDockMethod == DOCK_BY_MOUSE && carried != nullptr && ::IsWindow(carried->GetSafeHwnd()))
    carried->EnterDragMode(TRUE);
  SetRollUpTimer();
  return FALSE;
}

// ---------------------------------------------------------------- saved layout

void CKitMultiMiniFrameWnd::Serialize(CArchive& ar) {
  // The base part comes first and the layout second, in both directions; the archive can be read
  // back only if this order is kept.
  CKitMiniFrameWnd::Serialize(ar);
  if (ar.IsStoring()) {
    m_barContainerManager.Serialize(ar);
    return;
  }
  // The layout is read against the frame the mini frame will belong to.
  if (m_barContainerManager.GetRootContainer() == nullptr) m_barContainerManager.Create(this, nullptr, nullptr);
  m_barContainerManager.Serialize(ar);
}

// Turns a frame that has only been read from the archive into a live one. If it returns FALSE the
// object has been deleted or its window destroyed, so the caller must not use it again.
BOOL CKitMultiMiniFrameWnd::RestoreLoadedState(CKitDockManager* pDockManager) {
  if (!GetSafeHwnd()) {
    // These values came with the loaded state and are put back after Create, so that creating the
    // window cannot replace them.
    const DWORD buttons = m_dwCaptionButtons;
    const BOOL pinned = m_bPinned;
    if (m_barContainerManager.IsEmpty() ||
        !Create(nullptr, m_dwLoadedStyle & ~WS_VISIBLE, m_rectLoaded, m_pOwnerFrame)) {
      // A frame that never got a window has no window destruction to go through and is deleted
      // directly.
      if (GetSafeHwnd())
        DestroyWindow();
      else
        delete this;
      return FALSE;
    }
    m_dwCaptionButtons = buttons;
    m_bPinned = pinned;
  }
  (void)pDockManager;
  CObList panes(10);
  // The AddTail overload for lists copies the elements, not the list pointer. The loop needs this
  // copy because removing and undocking panes can alter lists while it runs.
  panes.AddTail(const_cast<CObList*>(&m_barContainerManager.GetControlBars()));
  for (POSITION pos = panes.GetHeadPosition(); pos != nullptr;) {
    auto* pane = static_cast<CKitDockingControlBar*>(panes.GetNext(pos));
    if (pane->IsAutoHideMode()) pane->SetAutoHideMode(FALSE, CBRS_ALIGN_ANY, nullptr, TRUE);
    // A tab the frame made before the layout came leaves its group.
    KitLeaveTabGroup(pane);
    // The pane leaves its old home before it is given this parent: first auto-hide, then its tab
    // group, then another mini frame, then its slider. Passing FALSE for bDestroy keeps the old
    // frame from posting the empty check.
    if (auto* old = static_cast<CKitMiniFrameWnd*>(pane->GetParentMiniFrame(TRUE)); old != nullptr && old != this)
      old->RemoveControlBar(pane, FALSE, FALSE);
    if (pane->GetDefaultSlider() != nullptr) pane->UndockControlBar(TRUE);
    pane->SetParent(this);
    pane->m_dwBarStyle |= CBRS_FLOATING;
    pane->OnAfterFloat();
    if (!pane->m_rectSavedDocked.IsRectEmpty()) {
      const CRect rect = pane->m_rectSavedDocked;
      // The CWnd call is named explicitly to set the saved rectangle directly, without going
      // through any override in the pane's class. An empty rectangle means none was saved and the
      // size is left as it is.
      pane->CWnd::SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    pane->ShowWindow(pane->GetRecentVisibleState() ? SW_SHOWNOACTIVATE : SW_HIDE);
    RegisterFloatingBar(pane, TRUE);
  }
  m_barContainerManager.CreateLoadedSliders();
  if (CKitDockingControlBar* first = m_barContainerManager.GetFirstControlBar()) {
    m_hEmbeddedBar = first->GetSafeHwnd();
    m_pBar = first;
    CString text;
    first->GetWindowText(text);
    SetWindowText(text);
  }
  ShowWindow(m_barContainerManager.IsAnyBarVisible() ? SW_SHOWNOACTIVATE : SW_HIDE);
  SetRollUpTimer();
  // A stored value of 0 would leave the frame without caption buttons, so it gets the close button
  // in that case.
  SetCaptionButtons(m_dwCaptionButtons != 0 ? m_dwCaptionButtons : BUTTON_CLOSE);
  m_barContainerManager.CheckVisibility();
  // Has to follow the ShowWindow call above, since grippers are not updated in a hidden frame; the
  // layout is calculated after it because grippers take up room.
  UpdateBarGrippers();
  RecalcLayout();
  return TRUE;
}

// ---------------------------------------------------------------- messages

LRESULT CKitMultiMiniFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = CKitMiniFrameWnd::WindowProc(message, wParam, lParam);
      // Returning -1 makes window creation fail. The root is created only if loading has not
      // already made one, so a layout read from an archive is not replaced.
      if (result == -1) return -1;
      if (m_barContainerManager.GetRootContainer() == nullptr) m_barContainerManager.Create(this, nullptr, nullptr);
      return 0;
    }
    case WM_SIZE: {
      // Calls CWnd directly and so bypasses the base mini frame's handling. The panes are laid out
      // first, then the caption buttons, and the non-client area is painted last with both in
      // place.
      CWnd::WindowProc(message, wParam, lParam);
      RecalcLayout();
      ArrangeCaptionButtons();
      SendMessage(WM_NCPAINT);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      CSize minimum;
      // The smallest frame size is derived from what the layout's panes need and written into the
      // system's structure before default handling.
      m_barContainerManager.GetMinSize(minimum);
      CalcMinSize(minimum, reinterpret_cast<MINMAXINFO*>(lParam));
      return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_LBUTTONDBLCLK:
      DockToRecentPlace();
      // The frame may have been destroyed by now, so the message ends here and is not passed to
      // the base class.
      return 0;
    case WM_SETFOCUS: {
      auto* first = DYNAMIC_DOWNCAST(CKitBaseControlBar, GetFirstVisibleBar());
      CKitDockingControlBar* active = m_hActiveBar != nullptr ? AsPane(CWnd::FromHandlePermanent(m_hActiveBar)) : nullptr;
      BOOL left = FALSE;
      // The last active pane gets the focus if it is still in this layout. Otherwise the first
      // shown pane gets it, provided it can take focus or an active pane had been recorded.
      if (active != nullptr && m_barContainerManager.FindContainer(active, left) != nullptr && active->GetSafeHwnd())
        active->SetFocus();
      else if (first != nullptr && first->GetSafeHwnd() && (m_hActiveBar != nullptr || first->CanFocus()))
        first->SetFocus();
      // The frame the panes belong to comes up with them (its floating
      // frames stay above it).
      if (CFrameWnd* owner = GetOwnerFrame(); owner != nullptr && owner->GetSafeHwnd())
        owner->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    }
    default:
      if (message == KitMSG_CHECKEMPTYMINIFRAME) {
        // Reached both by the posted message from RemoveControlBar and by the sent ones from the
        // docking methods. The window may be gone afterwards, so nothing more is done with it.
        CheckEmpty();
        return 0;
      }
      break;
  }
  return CKitMiniFrameWnd::WindowProc(message, wParam, lParam);
}
