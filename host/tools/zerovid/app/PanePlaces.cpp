#include "app/PanePlaces.h"

#include "kitautohide.h"
#include "kitbasetabwnd.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitglobalutils.h"
#include "kitminiframewnd.h"
#include "kitpopupmenu.h"

namespace {

struct Place {
  PaneState state = PaneState::kHidden;
  DWORD side = 0;
  CRect window{0, 0, 0, 0};
  CRect handle{0, 0, 0, 0};
  CRect pin{0, 0, 0, 0};
  int tab = -1;
  CRect group{0, 0, 0, 0};
  BOOL active = FALSE;
};

CRect WindowRect(const CWnd* wnd) {
  CRect r(0, 0, 0, 0);
  if (wnd != nullptr && wnd->GetSafeHwnd()) wnd->GetWindowRect(r);
  return r;
}

// A docked pane's caption: the band at its top that its caption buttons sit in.
CRect CaptionOf(const CKitDockingControlBar* pane) {
  CRect r = WindowRect(pane);
  r.bottom = r.top + pane->GetCaptionHeight();
  return r;
}

CRect PinOf(const CKitDockingControlBar* pane) {
  CKitCaptionButton* pin = pane->FindButtonByHit(CKitDockingControlBar::HIT_PIN);
  if (pin == nullptr || pin->m_bHidden || pane->IsFloating()) return CRect(0, 0, 0, 0);
  return pin->GetRect() + WindowRect(pane).TopLeft();
}

Place Locate(CKitDockingControlBar* pane) {
  Place p;
  p.window = WindowRect(pane);
  if (pane->IsAutoHideMode()) {
    p.state = PaneState::kAutoHide;
    // Slid out of sight it has no place on the screen.
    if (!pane->IsWindowVisible()) p.window.SetRectEmpty();
    p.side = pane->GetCurrentAlignment() & CBRS_ALIGN_ANY;
    if (CKitAutoHideButton* button = pane->GetAutoHideButton()) {
      p.handle = button->GetRect();
      if (CKitAutoHideToolBar* strip = button->GetParentToolBar(); strip != nullptr && strip->GetSafeHwnd())
        strip->ClientToScreen(p.handle);
    }
    return p;
  }
  HWND hTab = nullptr;
  if (CKitTabStrip* strip = pane->IsTabbed() ? pane->GetParentTabWnd(hTab) : nullptr) {
    p.state = PaneState::kTab;
    p.tab = strip->GetTabFromHwnd(hTab);
    p.active = p.tab >= 0 && p.tab == strip->GetActiveTab();
    CWnd* tabs = strip->GetTabStripWnd();
    if (auto* tabWnd = dynamic_cast<CKitBaseTabWnd*>(tabs); tabWnd != nullptr && tabWnd->GetTabRect(p.tab, p.handle))
      tabWnd->ClientToScreen(p.handle);
    auto* group = tabs != nullptr ? DYNAMIC_DOWNCAST(CKitDockingControlBar, tabs->GetParent()) : nullptr;
    if (group != nullptr) {
      p.group = WindowRect(group);
      p.side = group->IsFloating() ? 0 : group->GetCurrentAlignment() & CBRS_ALIGN_ANY;
      p.pin = PinOf(group);
      // A floating group is taken by its frame's caption.
      if (auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, group->GetParentMiniFrame(TRUE))) p.group = WindowRect(mini);
    }
    return p;
  }
  if (auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, pane->GetParentMiniFrame(TRUE))) {
    p.state = mini->IsWindowVisible() ? PaneState::kFloating : PaneState::kHidden;
    p.window = WindowRect(mini);
    mini->GetCaptionRect(p.handle);
    p.handle += p.window.TopLeft();
    return p;
  }
  if (!pane->IsVisible()) return p;
  p.state = PaneState::kDocked;
  p.side = pane->GetCurrentAlignment() & CBRS_ALIGN_ANY;
  p.handle = CaptionOf(pane);
  p.pin = PinOf(pane);
  return p;
}

// A bar that is no pane (a toolbar): where its window is.
Place LocateBar(CKitControlBar* bar) {
  Place p;
  if (!bar->IsVisible()) return p;
  p.window = WindowRect(bar);
  if (auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, bar->GetParentMiniFrame(TRUE))) {
    p.state = PaneState::kFloating;
    p.window = WindowRect(mini);
    mini->GetCaptionRect(p.handle);
    p.handle += p.window.TopLeft();
    return p;
  }
  p.state = PaneState::kDocked;
  p.side = bar->GetCurrentAlignment() & CBRS_ALIGN_ANY;
  return p;
}

LRESULT Corner(const CRect& r, int i) {
  const LONG c[] = {r.left, r.top, r.right, r.bottom};
  return c[i];
}

}  // namespace

LRESULT AnswerPanePlace(CFrameWnd* pFrame, UINT nPaneId, PaneField field) {
  CKitDockManager* manager = globalUtils.GetDockManager(pFrame);
  const int f = static_cast<int>(field);
  const int at = static_cast<int>(PaneField::kLeft), handle = static_cast<int>(PaneField::kHandleLeft),
            pin = static_cast<int>(PaneField::kPinLeft), group = static_cast<int>(PaneField::kGroupLeft);
  if (nPaneId == kOpenMenu) {
    CKitPopupMenu* menu = CKitPopupMenu::GetActiveMenu();
    CKitPopupMenuBar* items = menu != nullptr && menu->GetSafeHwnd() ? menu->GetMenuBar() : nullptr;
    const int count = items != nullptr ? items->GetCount() : 0;
    if (f == -1) return count;
    if (f < 0 || f >= count) return kNoPane;
    return static_cast<LRESULT>(items->GetButton(f)->m_nID);
  }
  if (nPaneId == kDockArea) {
    if (manager == nullptr || f < at || f >= at + 4) return kNoPane;
    CRect area = manager->GetOuterEdgeBounds();
    pFrame->ClientToScreen(area);
    return Corner(area, f - at);
  }
  CKitBaseControlBar* found = manager != nullptr ? manager->FindControlBarById(nPaneId, TRUE) : nullptr;
  auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, found);
  auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, found);
  if (bar == nullptr || !bar->GetSafeHwnd()) return kNoPane;
  const Place p = pane != nullptr ? Locate(pane) : LocateBar(bar);
  if (f >= at && f < at + 4) return Corner(p.window, f - at);
  if (f >= handle && f < handle + 4) return Corner(p.handle, f - handle);
  if (f >= pin && f < pin + 4) return Corner(p.pin, f - pin);
  if (f >= group && f < group + 4) return Corner(p.group, f - group);
  switch (field) {
    case PaneField::kState:
      return static_cast<LRESULT>(p.state);
    case PaneField::kSide:
      return static_cast<LRESULT>(p.side);
    case PaneField::kTabIndex:
      return p.tab;
    case PaneField::kActive:
      return p.active;
    default:
      return kNoPane;
  }
}
