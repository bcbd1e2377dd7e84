// The dock manager: the frame's bars in layout order, lookups, docking entry
// points and the layout from the frame's edges inwards.
#include <algorithm>

#include "kitdockmanager.h"
#include "kitsmartdocking.h"

#include "kitautohide.h"
#include "kitdockbarrow.h"
#include "kitdockingcontrolbar.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kitmultiminiframewnd.h"
#include "kitslider.h"
#include "kitdockinglinks.h"
#include "kittabhost.h"

// Shares out the client area of one frame among its bars and decides where a dragged bar may dock.
// AdjustDockingLayout walks m_lstBars from the head, and each bar placed takes its strip off the
// rectangle the earlier ones left, so a bar's place in the list decides its place in the window.
// That walk leaves m_rectOuterEdge and m_rectClientArea behind in client coordinates of the dock
// site; edge hit testing, docking previews, size caps and the smart docking area read them. During
// a drag, OnMiniFrameMove finds a target, waits out a hover delay and then hands the docking on.
// Static settings are shared by all managers, while lists, rectangles and hover state belong to
// one.
IMPLEMENT_DYNAMIC(CKitDockManager, CObject)

int CKitDockManager::m_nDockSensitivity = 15;
// Hover delay in milliseconds for a fixed bar held over a dock bar. OnMiniFrameMove compares it
// with GetTickCount differences and starts the frame's dock timer with it.
int CKitDockManager::m_nDockBarDelay = 200;
// The same kind of delay for panes, and for a frame held over a multi mini frame.
int CKitDockManager::m_nDockingBarDelay = 220;
int CKitDockManager::m_nDockMode = DOCK_MODE_OUTLINE;
BOOL CKitDockManager::m_bRaiseBarsOnSlide = TRUE;
// While this is set, AdjustDockingLayout and RecalcLayout return at once in each manager of the
// process. The skipped layout is not remembered, so whoever clears the flag has to ask for a new
// one.
BOOL CKitDockManager::m_bLayoutSuspended = FALSE;
BOOL CKitDockManager::m_bRestoringLayout = FALSE;
BOOL CKitDockManager::m_bSavingState = FALSE;

namespace {

// An unchecked cast: it holds only as long as nothing but CKitBaseControlBar objects is put into
// the lists it is used on.
CKitBaseControlBar* AsBar(CObject* obj) { return static_cast<CKitBaseControlBar*>(obj); }

// Screen coordinates. A window without a handle gives an empty rectangle at the origin instead of
// uninitialised numbers.
CRect WinRect(const CWnd* wnd) {
  CRect r(0, 0, 0, 0);
  if (wnd->GetSafeHwnd()) wnd->GetWindowRect(r);
  return r;
}

}  // namespace

// The smart docking manager and the loaded state are owned and deleted here. Bars, sliders and
// mini frames are not: RemoveAll on these lists drops the pointers and leaves the objects alone.
CKitDockManager::~CKitDockManager() {
  delete m_pSmartDockingManager;
  m_pSmartDockingManager = nullptr;
  DiscardLoadedState();
  // The cast gives delete the real type of the entry, which the list itself does not know.
  while (!m_lstLoadedAutoHideInfo.IsEmpty())
    delete static_cast<KIT_AUTOHIDEBAR_SAVE_INFO*>(m_lstLoadedAutoHideInfo.RemoveHead());
  m_lstBars.RemoveAll();
  m_lstAutoHideSliders.RemoveAll();
  m_lstMiniFrames.RemoveAll();
}

// Only remembers the frame. No dock bar exists until EnableDocking or AddDockBar is called, and
// AddDockBar fails as long as no frame has been set.
BOOL CKitDockManager::Create(CFrameWnd* pFrame) {
  m_pDockSite = pFrame;
  return TRUE;
}

// Creates the missing dock bars in a fixed order, whatever the order of the bits. Top and bottom
// come first and so span the full width; left and right share the height that remains. Sides
// enabled earlier are skipped, so a later call can add sides. When a dock bar cannot be made, the
// sides before it stay enabled and no layout is run.
BOOL CKitDockManager::EnableDocking(DWORD dwDockStyle) {
  static const DWORD kOrder[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
  for (DWORD side : kOrder) {
    if (!(dwDockStyle & side) || (m_dwDockSides & side)) continue;
    if (!AddDockBar(side, RUNTIME_CLASS(CKitDockBar))) return FALSE;
    // Marked only after the dock bar exists, because HitTestDockEdge offers exactly the sides in
    // this mask.
    m_dwDockSides |= side;
  }
  AdjustDockingLayout(nullptr);
  return TRUE;
}

// Makes the dock bar from its runtime class, which must be CKitDockBar or derived from it, as the
// result is cast without a check. The new bar goes to the tail, the innermost place so far. It
// starts with an empty rectangle and gets its size from the next layout, which the caller has to
// run. On failure *ppDockBar is null.
BOOL CKitDockManager::AddDockBar(DWORD dwAlignment, CRuntimeClass* pRTC, CKitDockBar** ppDockBar) {
  if (ppDockBar != nullptr) *ppDockBar = nullptr;
  if (m_pDockSite == nullptr || pRTC == nullptr) return FALSE;
  auto* dockBar = static_cast<CKitDockBar*>(pRTC->CreateObject());
  if (dockBar == nullptr) return FALSE;
  if (!dockBar->Create(dwAlignment | WS_VISIBLE, CRect(0, 0, 0, 0), m_pDockSite, 0)) {
    delete dockBar;
    return FALSE;
  }
  m_lstBars.AddTail(dockBar);
  if (ppDockBar != nullptr) *ppDockBar = dockBar;
  return TRUE;
}

// Places the new dock bar right behind the outermost one of the same side, or at the tail when the
// side has none. With the list top1, left1, top2, another top bar gives top1, new, left1, top2.
BOOL CKitDockManager::InsertDockBar(DWORD dwAlignment, CRuntimeClass* pRTC, CKitDockBar** ppDockBar) {
  CKitDockBar* made = nullptr;
  if (!AddDockBar(dwAlignment, pRTC, &made)) {
    if (ppDockBar != nullptr) *ppDockBar = nullptr;
    return FALSE;
  }
  // AddDockBar has just appended the new bar, so the tail is that bar. If AddDockBar ever put it
  // elsewhere, this would take out a different one.
  m_lstBars.RemoveTail();
  POSITION after = nullptr;
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    POSITION here = pos;
    CObject* obj = m_lstBars.GetNext(pos);
    // dwAlignment may carry other style bits, so only its side bits are compared.
    if (obj->IsKindOf(RUNTIME_CLASS(CKitDockBar)) &&
        static_cast<CKitDockBar*>(obj)->GetCurrentAlignment() == (dwAlignment & CBRS_ALIGN_ANY)) {
      after = here;
      break;
    }
  }
  if (after != nullptr)
    m_lstBars.InsertAfter(after, made);
  else
    m_lstBars.AddTail(made);
  if (ppDockBar != nullptr) *ppDockBar = made;
  return TRUE;
}

// Puts the bar into the docked list or the auto-hide list without running a layout. bTail takes
// precedence over bInsertForOuterEdge, and with neither set the bar goes to the head, the
// outermost place. A null bar or one already in that list is refused, since a second entry would
// take its strip twice.
BOOL CKitDockManager::AddControlBar(CKitBaseControlBar* pWnd, BOOL bTail, BOOL bAutoHide, BOOL bInsertForOuterEdge) {
  CObList& list = bAutoHide ? m_lstAutoHideSliders : m_lstBars;
  if (pWnd == nullptr || list.Find(pWnd) != nullptr) return FALSE;
  if (bTail) {
    list.AddTail(pWnd);
  } else if (bInsertForOuterEdge) {
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
      POSITION here = pos;
      // The first entry that lets something stand in front of it sets the place, so the bar lands
      // as far out as the others allow. If none does, it goes to the tail.
      if (AsBar(list.GetNext(pos))->AllowsInsertBefore()) {
        list.InsertBefore(here, pWnd);
        return TRUE;
      }
    }
    list.AddTail(pWnd);
  } else {
    list.AddHead(pWnd);
  }
  pWnd->m_pDockSite = m_pDockSite;
  return TRUE;
}

// Placing the bar after the target puts it one step further inwards, before it one step further
// out. The target has to be in m_lstBars already, and the bar must not be. No layout is run.
BOOL CKitDockManager::InsertControlBar(CKitBaseControlBar* pControlBar, CKitBaseControlBar* pTarget, BOOL bAfter) {
  if (m_lstBars.Find(pControlBar) != nullptr) return FALSE;
  POSITION at = m_lstBars.Find(pTarget);
  if (at == nullptr) return FALSE;
  if (bAfter)
    m_lstBars.InsertAfter(at, pControlBar);
  else
    m_lstBars.InsertBefore(at, pControlBar);
  return TRUE;
}

// A bar that is not in the chosen list is left entirely alone: it is not destroyed and no layout
// runs, whatever the flags say.
void CKitDockManager::RemoveControlBarFromDockManager(CKitBaseControlBar* pWnd, BOOL bDestroy, BOOL bAdjustLayout,
                                                      BOOL bAutoHide) {
  CObList& list = bAutoHide ? m_lstAutoHideSliders : m_lstBars;
  POSITION pos = list.Find(pWnd);
  if (pos == nullptr) return;
  // The entry goes before the window does, so a layout set off by the destruction no longer meets
  // this bar.
  list.RemoveAt(pos);
  if (bDestroy && pWnd->GetSafeHwnd()) pWnd->DestroyWindow();
  if (bAdjustLayout) AdjustDockingLayout(nullptr);
}

// Clears the places that could keep a dangling pointer to the bar. It only compares the pointer
// and never looks into the object, so it can be called while the bar is being destroyed.
void CKitDockManager::ForgetControlBar(CKitBaseControlBar* pBar) {
  for (CObList* list : {&m_lstBars, &m_lstAutoHideSliders, &m_lstHiddenBars}) {
    if (POSITION pos = list->Find(pBar)) list->RemoveAt(pos);
  }
  if (m_pLastTargetBar == pBar) m_pLastTargetBar = nullptr;
  // GetNextAssoc has already moved pos on when RemoveKey runs, so removing the current key does
  // not upset the walk. The loop goes on after a hit because one bar may be stored under several
  // ids.
  for (POSITION pos = m_mapMenuBars.GetStartPosition(); pos != nullptr;) {
    UINT id = 0;
    CKitBaseControlBar* bar = nullptr;
    m_mapMenuBars.GetNextAssoc(pos, id, bar);
    if (bar == pBar) m_mapMenuBars.RemoveKey(id);
  }
}

// A new frame goes to the tail. The order matters, since MiniFrameFromPoint answers with the first
// frame that contains the point.
BOOL CKitDockManager::AddMiniFrame(CKitMiniFrameWnd* pWnd) {
  if (m_lstMiniFrames.Find(pWnd) != nullptr) return FALSE;
  m_lstMiniFrames.AddTail(pWnd);
  return TRUE;
}

// Takes the frame out of the lists without destroying its window. The list of hidden bars is
// cleared of it even when the frame is not in m_lstMiniFrames, in which case the result is FALSE.
BOOL CKitDockManager::RemoveMiniFrame(CKitMiniFrameWnd* pWnd) {
  // A frame hidden for print preview or by ShowAllBars is not shown again
  // once it is gone.
  while (POSITION hidden = m_lstHiddenBars.Find(pWnd)) m_lstHiddenBars.RemoveAt(hidden);
  POSITION pos = m_lstMiniFrames.Find(pWnd);
  if (pos == nullptr) return FALSE;
  m_lstMiniFrames.RemoveAt(pos);
  return TRUE;
}

// ---------------------------------------------------------------- lookups

namespace {

// A null pointer or a window without a handle never matches, so the searches can pass in whatever
// they find.
BOOL HasId(const CWnd* wnd, UINT uiBarId) {
  return wnd != nullptr && wnd->GetSafeHwnd() && static_cast<UINT>(wnd->GetDlgCtrlID()) == uiBarId;
}

// The bar with the id in one of the tabs of a tabbed bar (a wrapped window
// keeps its id on the wrapper), null when the bar has no tabs or none of
// them has the id.
CKitBaseControlBar* TabWithId(CKitBaseControlBar* pBar, UINT uiBarId) {
  CKitTabHost* host = pBar->GetTabHost();
  CKitTabStrip* strip = host != nullptr ? host->GetTabStrip() : nullptr;
  if (strip == nullptr) return nullptr;
  // The strip is not asked for a count: the first null from GetTabWnd marks the end of the tabs.
  for (int i = 0;; ++i) {
    CWnd* tab = strip->GetTabWnd(i);
    if (tab == nullptr) return nullptr;
    if (HasId(tab, uiBarId) && tab->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar)))
      return static_cast<CKitBaseControlBar*>(tab);
  }
}

}  // namespace

// The first match wins, in the order auto-hidden panes, docked bars, mini frames. At each bar its
// own id is tried before its tabs, and then what it contains. With duplicate ids a docked bar is
// therefore found before a floating one.
CKitBaseControlBar* CKitDockManager::FindControlBarById(UINT uiBarId, BOOL bSearchMiniFrames) {
  // An auto-hidden pane is listed only through the slider it slides with.
  for (POSITION pos = m_lstAutoHideSliders.GetHeadPosition(); pos != nullptr;) {
    auto* slider = DYNAMIC_DOWNCAST(CKitSlider, m_lstAutoHideSliders.GetNext(pos));
    CKitDockingControlBar* pane = slider != nullptr ? slider->GetFirstControlBar() : nullptr;
    if (HasId(pane, uiBarId)) return pane;
  }
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    CKitBaseControlBar* bar = AsBar(m_lstBars.GetNext(pos));
    if (HasId(bar, uiBarId)) return bar;
    if (CKitBaseControlBar* tab = TabWithId(bar, uiBarId)) return tab;
    // A dock bar is asked for the bars in its rows. Any other entry is offered to the rebar lookup
    // in the docking links, which may be unset; bars inside a rebar are then not searched.
    if (bar->IsKindOf(RUNTIME_CLASS(CKitDockBar))) {
      if (CKitControlBar* inside = static_cast<CKitDockBar*>(bar)->FindControlBarByID(uiBarId)) return inside;
    } else if (const auto inReBar = KitGetDockingLinks().findBarInReBar) {
      if (CKitBaseControlBar* inside = inReBar(bar, uiBarId)) return inside;
    }
  }
  if (!bSearchMiniFrames) return nullptr;
  for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;) {
    auto* frame = static_cast<CKitMiniFrameWnd*>(m_lstMiniFrames.GetNext(pos));
    if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, frame)) {
      const CObList& panes = multi->GetContainerManager().GetControlBars();
      for (POSITION p = panes.GetHeadPosition(); p != nullptr;) {
        auto* pane = static_cast<CKitBaseControlBar*>(panes.GetNext(p));
        if (HasId(pane, uiBarId)) return pane;
        if (CKitBaseControlBar* tab = TabWithId(pane, uiBarId)) return tab;
      }
      // The panes have all been tried by now, so the path for a frame with a single bar is
      // skipped.
      continue;
    }
    CWnd* bar = frame->GetControlBar();
    if (bar == nullptr || !bar->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar))) continue;
    if (HasId(bar, uiBarId)) return static_cast<CKitBaseControlBar*>(bar);
    if (CKitBaseControlBar* tab = TabWithId(static_cast<CKitBaseControlBar*>(bar), uiBarId)) return tab;
  }
  // The last resort is a lookup by id alone. It is not told which manager asks, so a hit need not
  // come from m_lstMiniFrames.
  return CKitMiniFrameWnd::FindFloatingBarByID(uiBarId);
}

// The head of the list is the outermost place, so bOuter searches from the head and otherwise from
// the tail. With top1, left1, top2 the outer top dock bar is top1 and the inner one top2.
CKitDockBar* CKitDockManager::FindDockBarByAlignment(DWORD dwAlignment, BOOL bOuter) {
  const DWORD side = dwAlignment & CBRS_ALIGN_ANY;
  POSITION pos = bOuter ? m_lstBars.GetHeadPosition() : m_lstBars.GetTailPosition();
  while (pos != nullptr) {
    CObject* obj = bOuter ? m_lstBars.GetNext(pos) : m_lstBars.GetPrev(pos);
    if (obj->IsKindOf(RUNTIME_CLASS(CKitDockBar)) && static_cast<CKitDockBar*>(obj)->GetCurrentAlignment() == side)
      return static_cast<CKitDockBar*>(obj);
  }
  return nullptr;
}

// Each dock bar is searched by id, but only a hit on the very same object counts, so another bar
// that shares the id is not mistaken for this one. The bar needs a live window, as its id is read
// from it.
CKitDockBar* CKitDockManager::FindDockBarByControlBar(CKitBaseControlBar* pBar) {
  if (pBar == nullptr || !pBar->GetSafeHwnd()) return nullptr;
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstBars.GetNext(pos);
    if (obj->IsKindOf(RUNTIME_CLASS(CKitDockBar)) &&
        static_cast<CKitDockBar*>(obj)->FindControlBarByID(pBar->GetDlgCtrlID()) == pBar)
      return static_cast<CKitDockBar*>(obj);
  }
  return nullptr;
}

// Appends to lstBars without emptying it first. The bars in a dock bar's rows come before the dock
// bar itself, followed by the auto-hidden and then the floating ones.
void CKitDockManager::GetControlBarList(CObList& lstBars, BOOL bIncludeAutohide, CRuntimeClass* pRTCFilter) {
  // The filter asks for exactly this class: bars of a derived class are left out, unlike with the
  // IsKindOf tests elsewhere. Null entries, such as from a slider without a bar, are dropped here.
  auto add = [&](CObject* obj) {
    if (obj != nullptr && (pRTCFilter == nullptr || obj->GetRuntimeClass() == pRTCFilter)) lstBars.AddTail(obj);
  };
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstBars.GetNext(pos);
    if (obj->IsKindOf(RUNTIME_CLASS(CKitDockBar))) {
      const CObList& inside = static_cast<CKitDockBar*>(obj)->GetControlBarList();
      for (POSITION p = inside.GetHeadPosition(); p != nullptr;) add(inside.GetNext(p));
    }
    add(obj);
  }
  if (bIncludeAutohide) {
    for (POSITION pos = m_lstAutoHideSliders.GetHeadPosition(); pos != nullptr;) {
      auto* slider = DYNAMIC_DOWNCAST(CKitSlider, m_lstAutoHideSliders.GetNext(pos));
      if (slider != nullptr) add(slider->GetFirstControlBar());
    }
  }
  // The floating bars of this frame: every pane of a frame that holds
  // several, the one bar of any other.
  for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;) {
    auto* frame = static_cast<CKitMiniFrameWnd*>(m_lstMiniFrames.GetNext(pos));
    if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, frame)) {
      const CObList& panes = multi->GetContainerManager().GetControlBars();
      for (POSITION p = panes.GetHeadPosition(); p != nullptr;) add(panes.GetNext(p));
    } else {
      add(frame->GetControlBar());
    }
  }
}

// Where frames overlap, the one earlier in the list wins; the z-order on screen is not looked at.
// SortMiniFramesByZOrder brings the list into that order. Hidden frames and frames without a
// window never match.
CKitMiniFrameWnd* CKitDockManager::MiniFrameFromPoint(CPoint pt, CKitMiniFrameWnd* pFrameToIgnore,
                                                      BOOL bMultiMiniFrameOnly) {
  for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;) {
    auto* frame = static_cast<CKitMiniFrameWnd*>(m_lstMiniFrames.GetNext(pos));
    if (frame == pFrameToIgnore || !frame->GetSafeHwnd() || !frame->IsWindowVisible()) continue;
    if (bMultiMiniFrameOnly && !frame->IsKindOf(RUNTIME_CLASS(CKitMultiMiniFrameWnd))) continue;
    if (WinRect(frame).PtInRect(pt)) return frame;
  }
  return nullptr;
}

CKitBaseControlBar* CKitDockManager::ControlBarFromPoint(CPoint pt, int nSensitivity, BOOL bExactBar,
                                                         CRuntimeClass* pRTCBarType, BOOL bCheckVisibility,
                                                         const CKitBaseControlBar* pBarToIgnore) {
  // A highlighted side marker owns the point.
  if (m_pSmartDockingManager != nullptr) {
    const int marker = m_pSmartDockingManager->GetHighlightedMarker();
    if (marker >= 0 && marker <= 3) return nullptr;
  }
  CKitMiniFrameWnd* ignoreFrame = nullptr;
  // The frame that carries the ignored bar is left out as well. During a drag it lies under the
  // cursor and would otherwise hide each target beneath it.
  if (pBarToIgnore != nullptr)
    ignoreFrame = static_cast<CKitMiniFrameWnd*>(pBarToIgnore->GetParentMiniFrame(TRUE));
  if (CKitMiniFrameWnd* frame = MiniFrameFromPoint(pt, ignoreFrame, FALSE)) {
    CWnd* bar = frame->GetControlBar();
    if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, frame)) {
      // Several panes float there: the one under the point.
      BOOL tabArea = FALSE, caption = FALSE;
      bar = multi->GetContainerManager().ControlBarFromPoint(pt, nSensitivity, TRUE, tabArea, caption);
    }
    // A floating frame whose bar does not qualify does not end the search: the docked bars below
    // it are tried next.
    if (bar != nullptr && bar != pBarToIgnore && bar->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar)) &&
        (pRTCBarType == nullptr || bar->IsKindOf(pRTCBarType)))
      return static_cast<CKitBaseControlBar*>(bar);
  }
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    CKitBaseControlBar* bar = AsBar(m_lstBars.GetNext(pos));
    if (bar == pBarToIgnore) continue;
    if (pRTCBarType != nullptr && !bar->IsKindOf(pRTCBarType)) continue;
    // This reads the bar's own style bit, so a bar inside a hidden parent still counts as visible,
    // which IsWindowVisible would deny.
    if (bCheckVisibility && !(bar->GetStyle() & WS_VISIBLE)) continue;
    CRect r = WinRect(bar);
    // The sensitivity widens a docked bar only when no exact hit is asked for. With 15, a bar from
    // x 100 to 300 answers from 85 to 314, as PtInRect leaves out the right edge.
    if (!bExactBar) r.InflateRect(nSensitivity, nSensitivity);
    if (r.PtInRect(pt)) return bar;
  }
  return nullptr;
}

CKitBaseControlBar* CKitDockManager::ControlBarFromPointWithAlignment(CPoint pt, int nSensitivity,
                                                                      DWORD& dwAlignment, CRuntimeClass* pRTCBarType,
                                                                      const CKitBaseControlBar* pBarToIgnore) {
  // The search runs without the class filter and the class is checked afterwards. A bar of another
  // class at the point therefore gives null instead of letting a bar further down the list answer.
  dwAlignment = 0;
  CKitBaseControlBar* bar = ControlBarFromPoint(pt, nSensitivity, TRUE, nullptr, FALSE, pBarToIgnore);
  if (bar == nullptr || (pRTCBarType != nullptr && !bar->IsKindOf(pRTCBarType))) return nullptr;
  return globalUtils.CheckDockAlignment(pt, bar, nSensitivity, this, FALSE, dwAlignment, CBRS_ALIGN_ANY) ? bar
                                                                                                          : nullptr;
}

// Tries the outer edge first and then the edge of the remaining client area, so the outer one wins
// where both are near. Only sides turned on by EnableDocking are offered. bOuterEdge and
// dwAlignment mean something only when the result is TRUE.
BOOL CKitDockManager::HitTestDockEdge(CPoint pt, DWORD& dwAlignment, BOOL& bOuterEdge) {
  dwAlignment = 0;
  if (m_pDockSite == nullptr || !m_pDockSite->GetSafeHwnd()) return FALSE;
  // A copy is converted to screen coordinates, because the member has to stay in client
  // coordinates for its other readers.
  CRect outer = m_rectOuterEdge;
  m_pDockSite->ClientToScreen(outer);
  bOuterEdge = TRUE;
  if (globalUtils.CheckDockAlignment(pt, nullptr, m_nDockSensitivity, this, TRUE, dwAlignment, m_dwDockSides, &outer))
    return TRUE;
  CRect inner = m_rectClientArea;
  m_pDockSite->ClientToScreen(inner);
  bOuterEdge = FALSE;
  return globalUtils.CheckDockAlignment(pt, nullptr, m_nDockSensitivity, this, FALSE, dwAlignment, m_dwDockSides,
                                        &inner);
}

// A result of 0 means no place, 2 the edge of the frame, with a null target, and 3 a tab on the
// pane in pTargetBar. Over a pane the value comes from that pane's GetDockingStatus. Panes are
// tried before edges.
int CKitDockManager::DetermineDockStatus(CPoint pt, int nSensitivity, DWORD dwEnabledAlignment,
                                         CKitBaseControlBar*& pTargetBar, const CKitBaseControlBar* pBarToIgnore) {
  pTargetBar = ControlBarFromPoint(pt, nSensitivity, TRUE, RUNTIME_CLASS(CKitDockingControlBar), TRUE, pBarToIgnore);
  if (pTargetBar == nullptr) {
    // On the caption of a floating frame that shows one pane of several:
    // the dragged bar would join that pane as a tab.
    auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, MiniFrameFromPoint(pt, nullptr, TRUE));
    // The frame being dragged cannot be its own target, and the caption stands for a single pane
    // only while exactly one is visible.
    if (multi != nullptr &&
        (pBarToIgnore == nullptr || pBarToIgnore->GetParentMiniFrame(TRUE) != static_cast<CWnd*>(multi)) &&
        multi->HitTest(pt, TRUE) == HTCAPTION && multi->GetVisibleBarCount() == 1) {
      pTargetBar = DYNAMIC_DOWNCAST(CKitBaseControlBar, multi->GetFirstVisibleBar());
      if (pTargetBar != nullptr) return 3;
    }
  }
  if (pTargetBar != nullptr) {
    const BOOL floating = pTargetBar->GetParentMiniFrame(TRUE) != nullptr;
    // A floating pane is a target only if it and the dragged bar both allow several panes in one
    // frame. Otherwise the search goes on with the frame's edges.
    const BOOL bothMulti = pBarToIgnore != nullptr && (pTargetBar->GetBarStyle() & CBRS_FLOAT_MULTI) &&
                           (pBarToIgnore->GetBarStyle() & CBRS_FLOAT_MULTI);
    if (!floating || bothMulti) {
      // A docked pane on a side the dragged bar may not use ends the search with 0; the edge test
      // below is not tried.
      if (!floating && !(pTargetBar->GetCurrentAlignment() & dwEnabledAlignment)) return 0;
      return static_cast<CKitDockingControlBar*>(pTargetBar)->GetDockingStatus(pt, nSensitivity);
    }
  }
  // A floating pane that was turned down may still be in here, and docking at an edge has no
  // target bar.
  pTargetBar = nullptr;
  DWORD side = 0;
  BOOL outer = FALSE;
  return HitTestDockEdge(pt, side, outer) && (side & dwEnabledAlignment) ? 2 : 0;
}

// ---------------------------------------------------------------- docking

void CKitDockManager::DockControlBar(CKitBaseControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
  // There are three routes: bars that neither resize nor float are simply listed, panes join the
  // layout of a side, and fixed bars go into the rows of a dock bar. With an empty list there is
  // nothing to dock to.
  if (m_lstBars.IsEmpty() || pBar == nullptr) return;
  auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, pBar);
  // Out of its current place first, without a layout of its own: a fixed
  // bar leaves its dock bar, a pane its mini frame or this manager's list.
  if (bar != nullptr) bar->UndockControlBar(TRUE);
  // The tail makes the bar the innermost one so far. Neither the dock bar id nor the rectangle
  // plays a part on this route.
  if (bar == nullptr || !(bar->GetControlBarStyle() & (BAR_STYLE_RESIZE | BAR_STYLE_FLOAT))) {
    AddControlBar(pBar, TRUE, FALSE, FALSE);
    return;
  }
  const DWORD enabled = bar->GetEnabledAlignment();
  if (bar->CanShrinkToFit()) {
    // A bar of the resizable layout joins the layout of a side.
    static const struct {
      UINT id;
      DWORD alignment;
    } kSides[] = {{AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM},
                  {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP},
                  {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT},
                  {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT}};
    auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, bar);
    if (pane == nullptr) {
      AddControlBar(bar, TRUE, FALSE, FALSE);
      return;
    }
    // With id 0 the pane goes to its current side, without a look at the enabled sides. With an
    // id, the side must be in the table and enabled, otherwise side stays 0 and nothing is docked.
    // The left id gives CBRS_ALIGN_LEFT with CBRS_BORDER_RIGHT: the border faces the middle of the
    // frame.
    DWORD side = nDockBarID == 0 ? bar->GetCurrentAlignment() : 0;
    for (const auto& entry : kSides)
      if (nDockBarID != 0 && side == 0 && entry.id == nDockBarID && (entry.alignment & enabled & CBRS_ALIGN_ANY))
        side = entry.alignment;
    if (side != 0) pane->DockToFrameWindow(side, lpRect, 1, nullptr, -1, FALSE);
    return;
  }
  // Fixed bars go into the first dock bar that takes them, through their
  // own docking (out of a mini frame, into a row, told that they docked).
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstBars.GetNext(pos);
    if (!obj->IsKindOf(RUNTIME_CLASS(CKitDockBar))) continue;
    auto* dockBar = static_cast<CKitDockBar*>(obj);
    if (nDockBarID != 0 && dockBar->GetDockBarID() != nDockBarID) continue;
    // Both have to agree, the bar to the dock bar and the dock bar to the bar. List order decides
    // between several that do.
    if (!bar->CanBeDocked(dockBar) || !dockBar->CanAcceptBar(bar)) continue;
    CRect rect(0, 0, 0, 0);
    if (lpRect != nullptr) rect = *lpRect;
    // An empty rectangle is passed on as none at all. When Dock refuses, the next dock bar is
    // tried; the first success ends the loop.
    if (bar->Dock(dockBar, rect.IsRectEmpty() ? nullptr : &rect, DOCK_TO_RECT)) {
      bar->Invalidate();
      break;
    }
  }
}

// The bar lands directly before the neighbour in the neighbour's dock bar. A neighbour that floats
// or is in no dock bar gives FALSE, and the bar then stays where it is.
BOOL CKitDockManager::DockControlBarNextTo(CKitBaseControlBar* pBar, CKitBaseControlBar* pNeighbour) {
  // Only toolbars share rows with each other this way; panes never do.
  if (pBar == nullptr || pNeighbour == nullptr || pBar == pNeighbour) return FALSE;
  if (!pBar->IsToolBar() || !pNeighbour->IsToolBar()) return FALSE;
  CKitDockBar* dockBar = FindDockBarByControlBar(pNeighbour);
  if (dockBar == nullptr) return FALSE;
  auto* bar = static_cast<CKitControlBar*>(pBar);
  // The bar leaves its old dock bar first, even if that is the one it is about to join, so that it
  // does not stand in two places.
  if (CKitDockBar* old = bar->GetParentDockBar()) old->RemoveControlBar(bar);
  return dockBar->DockControlBarBefore(bar, static_cast<CKitControlBar*>(pNeighbour));
}

// ---------------------------------------------------------------- layout

void CKitDockManager::AlignRectToBounds(const CRect& rectBounds, CRect& rectBar, DWORD dwAlignment, BOOL bHorizontal,
                                        BOOL bMayShrink) {
  // The bar's thickness is read first because the switch overwrites rectBar. The bar then sticks
  // to its side and takes the full length of the bounds: with bounds (0, 50, 1000, 700), a right
  // bar 200 wide becomes (800, 50, 1000, 700). An alignment without exactly one known side leaves
  // the rectangle as it was.
  const int w = rectBar.Width(), h = rectBar.Height();
  switch (dwAlignment & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_LEFT:
      rectBar = CRect(rectBounds.TopLeft(), CSize(w, rectBounds.Height()));
      break;
    case CBRS_ALIGN_TOP:
      rectBar = CRect(rectBounds.TopLeft(), CSize(rectBounds.Width(), h));
      break;
    case CBRS_ALIGN_RIGHT:
      rectBar = CRect(rectBounds.right - w, rectBounds.top, rectBounds.right, rectBounds.bottom);
      break;
    case CBRS_ALIGN_BOTTOM:
      rectBar = CRect(rectBounds.left, rectBounds.bottom - h, rectBounds.right, rectBounds.bottom);
      break;
    default:
      break;
  }
  // Without permission to shrink, a bar keeps its thickness even where it reaches beyond the
  // bounds. With it, the inner edge gives way and the bar stays at its side: a bottom bar 60 high
  // in bounds 40 high gets its top at bottom minus 40.
  if (!bMayShrink) return;
  if (bHorizontal && rectBar.Height() > rectBounds.Height()) {
    if ((dwAlignment & CBRS_ALIGN_ANY) == CBRS_ALIGN_BOTTOM)
      rectBar.top = rectBar.bottom - rectBounds.Height();
    else
      rectBar.bottom = rectBar.top + rectBounds.Height();
  } else if (!bHorizontal && rectBar.Width() > rectBounds.Width()) {
    if ((dwAlignment & CBRS_ALIGN_ANY) == CBRS_ALIGN_RIGHT)
      rectBar.left = rectBar.right - rectBounds.Width();
    else
      rectBar.right = rectBar.left + rectBounds.Width();
  }
}

// Walks the bars from the outside in, cutting each one's strip off the rectangle that is left, and
// then stores the outer edge and the client area. A caller may pass a window batch of its own;
// otherwise one is begun here.
void CKitDockManager::AdjustDockingLayout(HDWP hdwp) {
  if (m_bLayoutSuspended || m_bInAdjustLayout || m_pDockSite == nullptr || !m_pDockSite->GetSafeHwnd()) return;
  // Set before the next test, so with the layout switched off or no bars at all the client area is
  // the frame's whole client rectangle.
  m_pDockSite->GetClientRect(m_rectClientArea);
  if (!m_bEnableLayout || m_lstBars.IsEmpty()) return;
  // A minimised frame has no useful client area, and a layout now would squeeze the bars into
  // nothing.
  CFrameWnd* top = KitGetTopLevelFrame(m_pDockSite);
  if (top != nullptr && top->IsIconic()) return;

  // Moving windows can call back into the manager, and this flag stops a nested layout. It is
  // cleared only at the very end, so an early return added in between would block later layouts
  // for good.
  m_bInAdjustLayout = TRUE;
  const CRect oldOuterEdge = m_rectOuterEdge;
  // Tells a batch of the caller from one begun below: only the latter is ended here.
  const HDWP given = hdwp;
  // In print preview no batch is begun. The bar count is just a starting size, which Windows
  // enlarges when needed.
  if (hdwp == nullptr && !m_bPrintPreview) hdwp = ::BeginDeferWindowPos(static_cast<int>(m_lstBars.GetCount()));

  CRect available;
  // The walk works in screen coordinates, because the bars' window rectangles come that way.
  m_pDockSite->GetClientRect(available);
  m_pDockSite->ClientToScreen(available);
  // The clamp keeps bottom from rising above top in a frame lower than the strip.
  if (m_bOleContainer) available.bottom = std::max(available.top, available.bottom - kOleContainerStrip);

  // The position after the last dock bar (null: after the last entry): the
  // outer edge is what is left once the layout has passed it.
  POSITION afterLastDockBar = nullptr;
  // Searches backwards, so the first dock bar met is the last one in the list. For top, left,
  // right, slider it stops at right and remembers the slider's position; if right were the tail,
  // the position would be null.
  for (POSITION pos = m_lstBars.GetTailPosition(); pos != nullptr && pos != m_lstBars.GetHeadPosition();) {
    POSITION here = pos;
    CObject* obj = m_lstBars.GetPrev(pos);
    if (obj->IsKindOf(RUNTIME_CLASS(CKitDockBar))) {
      afterLastDockBar = here;
      m_lstBars.GetNext(afterLastDockBar);
      break;
    }
  }
  m_rectOuterEdge.SetRectEmpty();

  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    CKitBaseControlBar* bar = AsBar(m_lstBars.GetNext(pos));
    const BOOL visible = (bar->GetStyle() & WS_VISIBLE) != 0;
    const BOOL isDockBar = bar->IsKindOf(RUNTIME_CLASS(CKitDockBar));
    // Hidden bars and sliders give up their room. A hidden dock bar is still laid out, except in
    // print preview or while all bars are hidden.
    if (!visible && (bar->IsKindOf(RUNTIME_CLASS(CKitControlBar)) || bar->IsKindOf(RUNTIME_CLASS(CKitSlider)))) continue;
    if (!visible && isDockBar && (m_bPrintPreview || m_bAllBarsHidden)) continue;
    // A pane of a side's layout is placed by that side's slider.
    if (bar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar)) &&
        static_cast<CKitDockingControlBar*>(bar)->GetDefaultSlider() != nullptr)
      continue;

    // For a bar on one of the four sides only the thickness worked out here lasts:
    // AlignRectToBounds takes position and length from what is still available.
    CRect rect = WinRect(bar);
    const DWORD side = bar->GetCurrentAlignment();
    const BOOL horz = bar->IsHorizontal();
    const CSize size = bar->CalcFixedLayout(FALSE, horz);
    if (horz) {
      if (side == CBRS_ALIGN_TOP)
        rect.bottom = rect.top + size.cy;
      else
        rect.top = rect.bottom - size.cy;
    } else {
      if (side == CBRS_ALIGN_LEFT)
        rect.right = rect.left + size.cx;
      else
        rect.left = rect.right - size.cx;
    }
    AlignRectToBounds(available, rect, side, horz, bar->CanShrinkToFit());

    if (isDockBar) {
      // RefitRows gets a rectangle that starts at 0, 0, as the rows care about the size and not
      // about the place on screen. A dock bar without any length is left out, so its rows are not
      // fitted into nothing.
      CRect client = rect;
      bar->ScreenToClient(client);
      client.OffsetRect(-client.left, -client.top);
      if ((horz && client.Width() > 0) || (!horz && client.Height() > 0))
        static_cast<CKitDockBar*>(bar)->RefitRows(client);
    }
    if (bar->IsKindOf(RUNTIME_CLASS(CKitSlider))) {
      // A slider takes the rectangle in screen coordinates; the other bars are placed in those of
      // their parent. SetWindowPos hands back the batch to go on with, so its result must be kept.
      static_cast<CKitSlider*>(bar)->RepositionInArea(rect, hdwp);
    } else {
      CRect inParent = rect;
      if (CWnd* parent = bar->GetParent()) parent->ScreenToClient(inParent);
      hdwp = bar->SetWindowPos(nullptr, inParent.left, inParent.top, inParent.Width(), inParent.Height(),
                               SWP_NOZORDER | SWP_NOACTIVATE, hdwp);
    }

    // In an area of 1000 by 700, a top bar 50 high leaves 1000 by 650, and a left bar 200 wide
    // after it leaves 800 by 650. A bar that is not at the top, bottom or left is counted as a
    // right one.
    switch (side) {
      case CBRS_ALIGN_TOP:
        available.top += rect.Height();
        break;
      case CBRS_ALIGN_BOTTOM:
        available.bottom -= rect.Height();
        break;
      case CBRS_ALIGN_LEFT:
        available.left += rect.Width();
        break;
      default:
        available.right -= rect.Width();
        break;
    }
    // pos already stands on the next entry, so the two are equal exactly when the last dock bar
    // has been placed.
    if (pos == afterLastDockBar) m_rectOuterEdge = available;
  }

  m_rectClientArea = available;
  // The edge is still empty when that entry was skipped by one of the continue statements, or when
  // no room was left. The client area then serves as outer edge too.
  if (m_rectOuterEdge.IsRectEmpty() || m_bAllBarsHidden) m_rectOuterEdge = available;
  m_pDockSite->ScreenToClient(m_rectClientArea);
  // Both are converted before the comparison below, since the old outer edge was kept in client
  // coordinates.
  m_pDockSite->ScreenToClient(m_rectOuterEdge);
  // A shown auto-hidden pane would hang in the wrong place once the edge moved.
  if (m_rectOuterEdge != oldOuterEdge) HideAutoHideBars(nullptr, TRUE);
  // Strips along two sides keep their corners apart.
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;)
    if (auto* strip = DYNAMIC_DOWNCAST(CKitAutoHideDockBar, m_lstBars.GetNext(pos))) strip->SetOffsets(0, 0);
  // A second pass, so that each strip has been set back to zero before the first one is worked
  // out.
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;)
    if (auto* strip = DYNAMIC_DOWNCAST(CKitAutoHideDockBar, m_lstBars.GetNext(pos))) UpdateAutoHideDockBarOffsets(strip);

  if (given == nullptr && hdwp != nullptr) ::EndDeferWindowPos(hdwp);
  m_bInAdjustLayout = FALSE;
}

// Cuts a rectangle's thickness to a percentage of the client area and tells whether the cap was
// reached. At 50 percent of a height of 800, a bottom rectangle 600 high gets its top at bottom
// minus 400, while one of 300 stays and gives FALSE. Exactly 400 gives TRUE without a change. With
// an empty client area the cap is 0.
BOOL CKitDockManager::ApplyMaxDockSize(CRect& rect, DWORD dwAlignment) {
  const int percent = globalData.nMaxDockedAreaPercent;
  const int capHeight = m_rectClientArea.Height() * percent / 100;
  const int capWidth = m_rectClientArea.Width() * percent / 100;
  // In a mirrored frame the cap keeps the other vertical edge in place, matching the way
  // CalcExpectedDockedRect builds its rectangle.
  const BOOL rtl = m_pDockSite != nullptr && m_pDockSite->GetSafeHwnd() &&
                   (m_pDockSite->GetExStyle() & WS_EX_LAYOUTRTL) != 0;
  switch (dwAlignment & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_TOP:
      if (rect.Height() < capHeight) return FALSE;
      rect.bottom = rect.top + capHeight;
      return TRUE;
    case CBRS_ALIGN_BOTTOM:
      if (rect.Height() < capHeight) return FALSE;
      rect.top = rect.bottom - capHeight;
      return TRUE;
    case CBRS_ALIGN_LEFT:
      if (rect.Width() < capWidth) return FALSE;
      if (rtl)
        rect.left = rect.right - capWidth;
      else
        rect.right = rect.left + capWidth;
      return TRUE;
    case CBRS_ALIGN_RIGHT:
      if (rect.Width() < capWidth) return FALSE;
      if (rtl)
        rect.right = rect.left + capWidth;
      else
        rect.left = rect.right - capWidth;
      return TRUE;
    default:
      return FALSE;
  }
}

void CKitDockManager::RecalcLayout(BOOL /*bNotify*/) {
  // This flag is separate from the one in AdjustDockingLayout, so the call below still gets
  // through, while a bar that asks for another recalculation from its AdjustLayout is turned away.
  if (m_bLayoutSuspended || m_bInRecalcLayout || m_bFrameSizing || !m_bEnableLayout) return;
  m_bInRecalcLayout = TRUE;
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    CKitBaseControlBar* bar = AsBar(m_lstBars.GetNext(pos));
    // While all bars are hidden, those without the visible style are passed over.
    if (!m_bAllBarsHidden || (bar->GetStyle() & WS_VISIBLE)) bar->AdjustLayout();
  }
  AdjustDockingLayout(nullptr);
  m_bInRecalcLayout = FALSE;
}

// Rearranged rows can change how thick a dock bar is, so the frame is laid out again afterwards.
void CKitDockManager::ArrangeDockBarRows() {
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstBars.GetNext(pos);
    if (obj->IsKindOf(RUNTIME_CLASS(CKitDockBar))) static_cast<CKitDockBar*>(obj)->ArrangeBarsInRows();
  }
  AdjustDockingLayout(nullptr);
}

// SWP_FRAMECHANGED makes Windows work out the non-client area anew. The -1 values are ignored,
// because the flags rule out moving and sizing.
void CKitDockManager::RefreshBarFrames() {
  constexpr UINT kFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;)
    AsBar(m_lstBars.GetNext(pos))->SetWindowPos(nullptr, -1, -1, -1, -1, kFlags, nullptr);
  for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;)
    static_cast<CWnd*>(m_lstMiniFrames.GetNext(pos))->SetWindowPos(nullptr, -1, -1, -1, -1, kFlags);
}

// Runs on each move of a dragged frame and again when its dock timer fires. It picks the target
// under the cursor, restarts the wait when the target changes and docks when the wait is over.
// FALSE comes back directly when a fixed bar has docked by mouse; other results are TRUE or those
// of the frame's own docking calls.
BOOL CKitDockManager::OnMiniFrameMove(CWnd* pFrame) {
  // With Ctrl held nothing docks.
  if (::GetKeyState(VK_CONTROL) < 0) return TRUE;
  auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, pFrame);
  if (mini == nullptr || !mini->GetSafeHwnd()) return TRUE;

  CRect window;
  mini->GetWindowRect(window);
  const int caption = mini->GetCaptionHeight();
  const CRect margins(caption, caption, caption, caption);
  CRect kept = window;
  globalUtils.AdjustRectToWorkArea(kept, &margins);
  // The qualified call goes straight to CWnd, past any SetWindowPos of the mini frame class. Only
  // the position changes.
  if (kept != window)
    mini->CWnd::SetWindowPos(nullptr, kept.left, kept.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, mini->GetControlBar());
  CPoint cursor;
  ::GetCursorPos(&cursor);
  const BOOL smart = IsSmartDockingStarted();
  // Taken by a frame without a single control bar of its own and, while the markers are not in
  // use, by a pane that may share a frame.
  if (bar == nullptr ||
      (!smart && bar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar)) && (bar->GetBarStyle() & CBRS_FLOAT_MULTI))) {
    // Over another multi frame of this frame: it takes the dragged layout in
    // once the hover delay has passed.
    auto* over = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, MiniFrameFromPoint(cursor, mini, TRUE));
    if (over != nullptr && over->GetOwnerFrame() == m_pDockSite) {
      // Coming over a new frame only starts the clock. Entered at tick 1000 with a delay of 220,
      // the frame asks again at 1221; the test below still waits at a difference of 220, which is
      // why the timer gets one millisecond more.
      if (m_pLastMultiMiniFrame != over) {
        m_pLastMultiMiniFrame = over;
        m_dwLastMultiTime = ::GetTickCount();
        // The frame asks again when the delay is over, moved or not.
        mini->StartDockTimer(static_cast<UINT>(m_nDockingBarDelay) + 1);
        return TRUE;
      }
      if (::GetTickCount() - m_dwLastMultiTime <= static_cast<DWORD>(m_nDockingBarDelay)) return TRUE;
      m_pLastMultiMiniFrame = nullptr;
      m_dwLastMultiTime = ::GetTickCount();
      return over->DockMiniFrame(mini, DOCK_BY_MOUSE);
    }
  }
  // The cursor is over no such frame now, so coming back to one starts its wait afresh.
  m_pLastMultiMiniFrame = nullptr;
  if (bar == nullptr || !(bar->GetEnabledAlignment() & CBRS_ALIGN_ANY)) return TRUE;
  if (smart) {
    // With the markers nothing docks while the frame moves: the drop decides.
    m_pLastTargetBar = nullptr;
    m_nLastDockStatus = 0;
    mini->KillDockTimer();
    return mini->DockFrameToTarget(0, nullptr, TRUE);
  }

  if (bar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar))) {
    // A pane docks beside the pane or at the side it is held over, once the
    // hover delay has passed.
    CKitBaseControlBar* target = nullptr;
    int status = static_cast<CKitDockingControlBar*>(bar)->CheckDockingPosition(m_nDockSensitivity, target);
    if (target == bar) status = 0;
    // Status 2 is the frame's edge and has no target bar, so it needs a test of its own.
    if (status == 2 || target != nullptr) {
      const DWORD delay = static_cast<DWORD>(m_nDockingBarDelay);
      // A new target or a new kind of docking at the same target restarts the wait. If neither
      // changed, the clock keeps running across moves.
      if (target != m_pLastTargetBar || status != m_nLastDockStatus) {
        m_pLastTargetBar = target;
        m_nLastDockStatus = status;
        m_dwLastTime = ::GetTickCount();
        mini->StartDockTimer(delay);
      }
      // Here a difference equal to the delay is enough: started at 1000, a delay of 220 is over at
      // 1220. The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
      // 0x10 is 32.
      if (::GetTickCount() - m_dwLastTime < delay) return TRUE;
    }
    // The hover state is cleared before docking, so the same target has to be held for the full
    // delay the next time.
    m_pLastTargetBar = nullptr;
    m_nLastDockStatus = 0;
    m_dwLastTime = ::GetTickCount();
    mini->KillDockTimer();
    // The status is translated for the frame: 2, the edge, becomes 1, and 3, the tab, becomes 2.
    // Anything else is passed as 0, also when there is no target.
    return mini->DockFrameToTarget(status == 2 ? 1 : status == 3 ? 2 : 0, target, TRUE);
  }

  CKitDockBar* target = nullptr;
  const int status = bar->CheckDockingPosition(m_nDockSensitivity, target) ? 1 : 0;
  // Without a dock bar under the bar there is nothing to wait for, and the frame is told at once.
  if (target != nullptr) {
    // A bar held over a dock bar docks only once the hover delay has passed.
    const DWORD delay = static_cast<DWORD>(m_nDockBarDelay);
    if (target != m_pLastTargetBar || status != m_nLastDockStatus) {
      m_pLastTargetBar = target;
      m_nLastDockStatus = status;
      m_dwLastTime = ::GetTickCount();
      mini->StartDockTimer(delay);
    }
    if (::GetTickCount() - m_dwLastTime < delay) return TRUE;
  }
  m_pLastTargetBar = nullptr;
  m_nLastDockStatus = 0;
  m_dwLastTime = ::GetTickCount();
  mini->KillDockTimer();

  if (status == 1 && target != nullptr) {
    mini->DockFrameToTarget(0, nullptr, TRUE);
    // If DockByMouse turns the bar down, the dock bar is passed to DockFrameToTarget below
    // instead.
    if (bar->DockByMouse(target)) return FALSE;
  }
  return mini->DockFrameToTarget(0, target, TRUE);
}

// Works out where the dragged window would land, in screen coordinates, without moving anything. A
// fixed bar is matched with dock bars only. Otherwise floating layouts, panes in a side's layout
// and the frame's edges are tried in that order. An empty rectangle means no docking, which is
// also the answer while Ctrl is held.
void CKitDockManager::CalcExpectedDockedRect(CWnd* pWnd, CPoint ptMouse, CRect& rectResult, BOOL& bDrawTab,
                                             CKitBaseControlBar*& pTargetBar) {
  rectResult.SetRectEmpty();
  bDrawTab = FALSE;
  pTargetBar = nullptr;
  if (::GetKeyState(VK_CONTROL) < 0 || pWnd == nullptr || m_pDockSite == nullptr) return;
  CWnd* held = pWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd)) ? static_cast<CKitMiniFrameWnd*>(pWnd)->GetControlBar()
                                                                : pWnd;
  if (held != nullptr && held->IsKindOf(RUNTIME_CLASS(CKitControlBar)) &&
      !held->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar))) {
    // A bar that is no pane docks on a dock bar, not into the panes'
    // layout: its own size, across the dock bar at the cursor, with the
    // point it is held by under the cursor along it.
    auto* bar = static_cast<CKitControlBar*>(held);
    CKitDockBar* dockBar = DockBarFromPoint(ptMouse, m_nDockSensitivity, bar);
    if (dockBar == nullptr) return;
    const BOOL horz = dockBar->IsHorizontal();
    const CSize size = bar->CalcFixedLayout(FALSE, horz);
    const CPoint hot = bar->m_ptClientHotSpot;
    if (horz) {
      // The held point can lie outside the bar's docked size, so it is pulled in. With a bar 200
      // wide, a hot spot at 250 and the cursor at x 500, it becomes 199 and the left edge lands at
      // 301. The inner max keeps the upper limit at 0 or more, as std::clamp needs ordered limits.
      const int along = std::clamp<int>(hot.x, 0, std::max<int>(size.cx - 1, 0));
      rectResult = CRect(CPoint(ptMouse.x - along, ptMouse.y - size.cy / 2), size);
    } else {
      const int along = std::clamp<int>(hot.x, 0, std::max<int>(size.cy - 1, 0));
      rectResult = CRect(CPoint(ptMouse.x - size.cx / 2, ptMouse.y - along), size);
    }
    pTargetBar = dockBar;
    return;
  }
  // A floating layout under the point answers first: beside one of its
  // panes, or as a tab (on the caption of a frame that floats one pane).
  auto* draggedFrame = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, pWnd);
  if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, MiniFrameFromPoint(ptMouse, draggedFrame, TRUE))) {
    CKitDockingControlBar* target = nullptr;
    multi->CalcExpectedDockedRect(pWnd, ptMouse, rectResult, bDrawTab, target);
    if (!rectResult.IsRectEmpty()) {
      pTargetBar = target;
      return;
    }
    // The floating layout offered no place, so a tab flag it may have set must not reach the
    // results below.
    bDrawTab = FALSE;
  }
  // Over a pane of a side's layout: beside it, or as its tab.
  const CKitBaseControlBar* ignore = nullptr;
  // The dragged bar is left out of the search, as it would otherwise be found under the cursor
  // itself.
  if (pWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd)))
    ignore = DYNAMIC_DOWNCAST(CKitBaseControlBar, static_cast<CKitMiniFrameWnd*>(pWnd)->GetControlBar());
  else
    ignore = DYNAMIC_DOWNCAST(CKitBaseControlBar, pWnd);
  auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar,
                                ControlBarFromPoint(ptMouse, m_nDockSensitivity, TRUE, nullptr, TRUE, ignore));
  // Once the point is over such a pane, the answer comes from that pane's layout alone, even if it
  // offers no place; the edges are not tried.
  if (pane != nullptr && pane->GetDefaultSlider() != nullptr && pane->GetDefaultSlider()->GetContainerManager()) {
    // A pane that would not take the dragged frame's bar offers no place.
    if (draggedFrame != nullptr && !pane->CanAcceptMiniFrame(draggedFrame)) return;
    CKitDockingControlBar* target = nullptr;
    globalUtils.CalcDockingPosition(pane->GetDefaultSlider()->GetContainerManager(), pWnd, ptMouse, rectResult,
                                    bDrawTab, target);
    pTargetBar = target;
    return;
  }
  DWORD side = 0;
  BOOL outer = FALSE;
  if (!HitTestDockEdge(ptMouse, side, outer)) return;
  // A dragged frame without a bar to ask is not held to any enabled sides.
  if (held != nullptr && held->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar)) &&
      !(static_cast<CKitBaseControlBar*>(held)->GetEnabledAlignment() & side))
    return;
  CRect window;
  pWnd->GetWindowRect(window);
  // A copy in client coordinates. It already has the full length of the edge, so the switch only
  // sets the thickness from the dragged window's size.
  CRect rect = outer ? m_rectOuterEdge : m_rectClientArea;
  const BOOL rtl = (m_pDockSite->GetExStyle() & WS_EX_LAYOUTRTL) != 0;
  switch (side) {
    case CBRS_ALIGN_LEFT:
      if (rtl)
        rect.left = rect.right - window.Width();
      else
        rect.right = rect.left + window.Width();
      break;
    case CBRS_ALIGN_RIGHT:
      if (rtl)
        rect.right = rect.left + window.Width();
      else
        rect.left = rect.right - window.Width();
      break;
    case CBRS_ALIGN_TOP:
      rect.bottom = rect.top + window.Height();
      break;
    default:
      rect.top = rect.bottom - window.Height();
      break;
  }
  // The cap is measured against the client area for the outer edge too. At 25 percent of a width
  // of 1000, a window 300 wide shows as 250.
  ApplyMaxDockSize(rect, side);
  m_pDockSite->ClientToScreen(rect);
  rectResult = rect;
}

// The widening by nSensitivity lets an empty dock bar be hit as well: one of no height at y 50
// answers from 35 to 64 with a sensitivity of 15. Between overlapping areas the first in the list
// wins.
CKitDockBar* CKitDockManager::DockBarFromPoint(CPoint pt, int nSensitivity, const CKitControlBar* pBar) {
  if (pBar == nullptr) return nullptr;
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstBars.GetNext(pos);
    if (!obj->IsKindOf(RUNTIME_CLASS(CKitDockBar))) continue;
    auto* dockBar = static_cast<CKitDockBar*>(obj);
    if (!dockBar->GetSafeHwnd() || !pBar->CanBeDocked(dockBar) || !dockBar->CanAcceptBar(pBar)) continue;
    CRect r = WinRect(dockBar);
    r.InflateRect(nSensitivity, nSensitivity);
    if (r.PtInRect(pt)) return dockBar;
  }
  return nullptr;
}

void CKitDockManager::LockUpdate(BOOL bLock) {
  // The markers must keep painting while they show.
  if (IsSmartDockingStarted()) return;
  m_bUpdateLocked = bLock;
  if (m_pDockSite == nullptr || !m_pDockSite->GetSafeHwnd()) return;
  // Drops the site's pending painting before the lock changes.
  m_pDockSite->ValidateRect(nullptr);
  m_pDockSite->UpdateWindow();
  // Windows can lock only one window at a time, and a null handle releases the lock. A call with
  // TRUE therefore has to be followed by one with FALSE.
  if (bLock)
    ::LockWindowUpdate(m_pDockSite->GetSafeHwnd());
  else
    ::LockWindowUpdate(nullptr);
}

// Forgets the hover target, so the next drag waits the full delay even if it starts over the same
// one.
void CKitDockManager::EndMiniFrameDrag(CWnd* /*pFrame*/) {
  m_pLastTargetBar = nullptr;
  m_nLastDockStatus = 0;
}

// Rebuilds the list with the topmost frame first, so that MiniFrameFromPoint finds the one the
// user sees. Only frames met on the walk are carried over, so the listed frames have to be
// siblings of the first one and have live windows.
void CKitDockManager::SortMiniFramesByZOrder() {
  if (m_lstMiniFrames.IsEmpty()) return;
  CWnd* first = static_cast<CWnd*>(m_lstMiniFrames.GetHead());
  if (!first->GetSafeHwnd()) return;
  CObList sorted;
  for (HWND h = ::GetWindow(first->GetSafeHwnd(), GW_HWNDFIRST); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
    for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;) {
      CWnd* frame = static_cast<CWnd*>(m_lstMiniFrames.GetNext(pos));
      if (frame->GetSafeHwnd() == h) {
        sorted.AddTail(frame);
        break;
      }
    }
  }
  m_lstMiniFrames.RemoveAll();
  m_lstMiniFrames.AddTail(&sorted);
}

// Goes from the tail to the head, so the outermost bar is raised last and ends on top. An
// alignment without side bits raises all sides.
void CKitDockManager::BringBarsToTop(DWORD dwAlignment, BOOL bExcludeDockedBars) {
  const DWORD side = dwAlignment & CBRS_ALIGN_ANY;
  BOOL skipping = bExcludeDockedBars;
  for (POSITION pos = m_lstBars.GetTailPosition(); pos != nullptr;) {
    CKitBaseControlBar* bar = AsBar(m_lstBars.GetPrev(pos));
    // Skips only the unbroken run of control bars and sliders at the tail. From the first bar of
    // another kind on, all kinds are raised.
    if (skipping) {
      if (bar->IsKindOf(RUNTIME_CLASS(CKitControlBar)) || bar->IsKindOf(RUNTIME_CLASS(CKitSlider))) continue;
      skipping = FALSE;
    }
    if (side == 0 || bar->GetCurrentAlignment() == side) bar->BringWindowToTop();
  }
}

void CKitDockManager::AdjustBarZOrder(CKitBaseControlBar* pBar) {
  if (pBar == nullptr || !pBar->GetSafeHwnd()) return;
  CKitSlider* slider = nullptr;
  if (auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, pBar)) slider = pane->GetDefaultSlider();
  // The bars of the same side go behind the bar, the sliders below them
  // all, and the bar itself right behind its own slider.
  for (POSITION pos = m_lstBars.GetTailPosition(); pos != nullptr;) {
    // Going backwards keeps the list order: with A before B, B is put right behind pBar first and
    // A then slips in between, giving pBar, A, B.
    CKitBaseControlBar* bar = AsBar(m_lstBars.GetPrev(pos));
    if (bar == nullptr || bar == pBar || bar == slider || !bar->GetSafeHwnd()) continue;
    if (bar->IsKindOf(RUNTIME_CLASS(CKitSlider)))
      bar->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    else if (bar->IsKindOf(RUNTIME_CLASS(CKitControlBar)) && bar->GetCurrentAlignment() == pBar->GetCurrentAlignment())
      bar->SetWindowPos(pBar, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  }
  if (slider != nullptr && slider->GetSafeHwnd())
    pBar->SetWindowPos(slider, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- smart docking

unsigned CKitDockManager::s_nSmartDockingGeneration = 0;
BOOL CKitDockManager::m_bSmartDockingParamsSet = FALSE;

// One set for all managers, built on first use. The reference is writable, but a change made
// through it does not mark existing markers as out of date.
CKitSmartDockingParams& CKitDockManager::GetSmartDockingParams() {
  static CKitSmartDockingParams params;
  return params;
}

// The marker bitmaps come as a set: no ids or five. Three, for instance, are refused, and the
// earlier settings stay in force.
BOOL CKitDockManager::SetSmartDockingParams(const CKitSmartDockingParams& params) {
  int given = 0;
  for (UINT id : params.m_uiMarkerBmpResID)
    if (id != 0) ++given;
  if (given != 0 && given != 5) return FALSE;
  GetSmartDockingParams() = params;
  m_bSmartDockingParamsSet = TRUE;
  // Markers already created are not touched here; GetSmartDockingManager replaces them the next
  // time it is asked.
  MarkSmartDockingOutOfDate();
  return TRUE;
}

// Creates the markers on first use and again when they are out of date. The manager keeps
// ownership, and a later call may delete the object, so callers should not hold on to the pointer.
CKitSmartDockingManager* CKitDockManager::GetSmartDockingManager() {
  if (IsSmartDockingOutOfDate()) {
    delete m_pSmartDockingManager;
    m_pSmartDockingManager = nullptr;
  }
  if (m_pSmartDockingManager == nullptr) {
    // Notes which generation of the settings these markers are built from.
    m_nSmartDockingGeneration = s_nSmartDockingGeneration;
    m_pSmartDockingManager = new CKitSmartDockingManager;
    m_pSmartDockingManager->Create(m_pDockSite);
  }
  return m_pSmartDockingManager;
}

void CKitDockManager::StartSmartDocking(CWnd* pDraggedWnd) {
  CKitSmartDockingManager* smart = GetSmartDockingManager();
  if (smart == nullptr) return;
  // The markers need the area before they start. It is the outer edge from the last layout, in
  // client coordinates of the dock site.
  smart->SetDockingArea(m_rectOuterEdge);
  smart->Start(pDraggedWnd);
}

void CKitDockManager::StopSmartDocking() {
  if (m_pSmartDockingManager != nullptr) m_pSmartDockingManager->Stop();
}

BOOL CKitDockManager::IsSmartDockingStarted() const {
  return m_pSmartDockingManager != nullptr && m_pSmartDockingManager->IsStarted();
}

// Without a running marker drag the answer is -1, so callers need not check for one first.
int CKitDockManager::GetHighlightedMarker() const {
  return IsSmartDockingStarted() ? m_pSmartDockingManager->GetHighlightedMarker() : -1;
}
