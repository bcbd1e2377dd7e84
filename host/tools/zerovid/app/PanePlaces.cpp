/*
 * Answers each question about a pane, toolbar or popup menu with one number. For a bar, the code
 * first works out its place as it is now, with Locate or LocateBar for panes, and the field then
 * picks one number from that. The enums keep a rectangle's four fields in a row, so a field less
 * the first of its four is the index that Corner takes. Nothing is kept between calls, so a caller
 * that reads four sides in four calls gets a mix if the window moves in between.
 */
#include "app/PanePlaces.h"

#include "kitautohide.h"
#include "kitbasetabwnd.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitglobalutils.h"
#include "kitminiframewnd.h"
#include "kitpopupmenu.h"
#include "kitpopupmenubar.h"
#include "kittoolbar.h"

namespace {

// Locate and LocateBar set only what the state they find has. A field that does not apply keeps
// its default: 0, an empty rectangle, or -1 for the tab.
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

// Null or a CWnd without a window gives an empty rectangle, so callers need not test first.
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

// The button's rectangle counts from the corner of the pane's window, hence the shift: a pin at x
// 180 in a pane whose window starts at 300 answers 480.
CRect PinOf(const CKitDockingControlBar* pane) {
  CKitCaptionButton* pin = pane->FindButtonByHit(CKitDockingControlBar::HIT_PIN);
  if (pin == nullptr || pin->m_bHidden || pane->IsFloating()) return CRect(0, 0, 0, 0);
  return pin->GetRect() + WindowRect(pane).TopLeft();
}

// The order of the tests decides the state: auto-hide, then tab, then floating frame, then docked.
// A tab in a floating group therefore answers kTab, not kFloating.
Place Locate(CKitDockingControlBar* pane) {
  Place p;
  p.window = WindowRect(pane);
  if (pane->IsAutoHideMode()) {
    p.state = PaneState::kAutoHide;
    // Slid out of sight it has no place on the screen.
    if (!pane->IsWindowVisible()) p.window.SetRectEmpty();
    p.side = pane->GetCurrentAlignment() & CBRS_ALIGN_ANY;
    if (CKitAutoHideButton* button = pane->GetAutoHideButton()) {
      // The button knows its place only within its strip, so the strip's window must turn it into
      // screen coordinates.
      p.handle = button->GetRect();
      if (CKitAutoHideToolBar* strip = button->GetParentToolBar(); strip != nullptr && strip->GetSafeHwnd())
        strip->ClientToScreen(p.handle);
    }
    return p;
  }
  HWND hTab = nullptr;
  // GetParentTabWnd also fills hTab, the handle by which the strip is then asked for the tab's
  // index. Without a strip the pane falls through to the tests below.
  if (CKitTabStrip* strip = pane->IsTabbed() ? pane->GetParentTabWnd(hTab) : nullptr) {
    p.state = PaneState::kTab;
    p.tab = strip->GetTabFromHwnd(hTab);
    // The test for 0 or more keeps a pane the strip does not find (-1) from matching an active tab
    // of -1.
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
    // A hidden floating frame still gets its window and caption filled in below, so the rectangles
    // alone do not show that the pane is visible.
    p.state = mini->IsWindowVisible() ? PaneState::kFloating : PaneState::kHidden;
    p.window = WindowRect(mini);
    mini->GetCaptionRect(p.handle);
    p.handle += p.window.TopLeft();
    return p;
  }
  // The window rectangle read at the top stays in the answer for a hidden pane.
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
  // Unlike Locate, this tests before it reads the window, so a hidden bar answers empty
  // rectangles.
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

// Whether the window or one it lies in holds the mouse.
bool HoldsMouse(const CWnd& wnd) {
  // GetCapture knows only the calling thread's windows, so the question must be answered on the
  // thread that owns the bars.
  const HWND capture = ::GetCapture();
  return capture != nullptr && (capture == wnd.GetSafeHwnd() || ::IsChild(capture, wnd.GetSafeHwnd()));
}

// The index must be 0 to 3 (left, top, right, bottom). It is not tested here; each caller checks
// its field's range first.
LRESULT Corner(const CRect& r, int i) {
  const LONG c[] = {r.left, r.top, r.right, r.bottom};
  return c[i];
}

}  // namespace

// The three special ids are handled before the search among the bars. For kOpenMenu the field is
// no PaneField but an item's index, or -1 for the count.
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
    // Only kLeft to kBottom mean something here. kTop is 3 and kLeft 2, so kTop asks Corner for
    // index 1, the top.
    if (manager == nullptr || f < at || f >= at + 4) return kNoPane;
    CRect area = manager->GetOuterEdgeBounds();
    pFrame->ClientToScreen(area);
    return Corner(area, f - at);
  }
  if (nPaneId == kView) {
    CWnd* view = pFrame->GetDlgItem(AFX_IDW_PANE_FIRST);
    if (view == nullptr || f < at || f >= at + 4) return kNoPane;
    return Corner(WindowRect(view), f - at);
  }
  CKitBaseControlBar* found = manager != nullptr ? manager->FindControlBarById(nPaneId, TRUE) : nullptr;
  auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, found);
  auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, found);
  if (bar == nullptr || !bar->GetSafeHwnd()) return kNoPane;
  const Place p = pane != nullptr ? Locate(pane) : LocateBar(bar);
  // The rectangle fields are taken by range before the switch: kPinRight is 12 and kPinLeft 10, so
  // Corner gets 2, the right side.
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
    case PaneField::kDragging:
      return HoldsMouse(*bar);
    default:
      return kNoPane;
  }
}

// Fields of the whole toolbar are answered first and ignore nButton; the button is looked up only
// for what remains.
LRESULT AnswerToolbarPlace(CFrameWnd* pFrame, UINT nToolbarId, int nButton, ToolbarField field) {
  CKitDockManager* manager = globalUtils.GetDockManager(pFrame);
  auto* toolbar =
      manager != nullptr ? DYNAMIC_DOWNCAST(CKitToolBar, manager->FindControlBarById(nToolbarId, TRUE)) : nullptr;
  if (toolbar == nullptr || !toolbar->GetSafeHwnd()) return kNoPane;
  const int f = static_cast<int>(field);
  const int at = static_cast<int>(ToolbarField::kLeft), handle = static_cast<int>(ToolbarField::kHandleLeft),
            button = static_cast<int>(ToolbarField::kButtonLeft);
  auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, toolbar->GetParentMiniFrame(TRUE));
  PaneState state = PaneState::kHidden;
  CRect window = WindowRect(toolbar), grip(0, 0, 0, 0);
  if (mini != nullptr) {
    if (mini->IsWindowVisible()) state = PaneState::kFloating;
    window = WindowRect(mini);
    mini->GetCaptionRect(grip);
    grip += window.TopLeft();
  } else if (toolbar->IsVisible()) {
    state = PaneState::kDocked;
    // The gripper comes in the toolbar's client coordinates and is moved to the screen next. A
    // hidden toolbar skips this and keeps an empty grip.
    toolbar->m_Impl.CalcGripperRect(grip, TRUE);
    toolbar->ClientToScreen(grip);
  }
  if (f >= at && f < at + 4) return Corner(window, f - at);
  if (f >= handle && f < handle + 4) return Corner(grip, f - handle);
  switch (field) {
    case ToolbarField::kState:
      return static_cast<LRESULT>(state);
    case ToolbarField::kButtonCount:
      return toolbar->GetCount();
    case ToolbarField::kSelectedButton:
      // m_iSelectedButton counts only in customize mode; otherwise the answer is -1 whatever it
      // holds.
      return CKitToolBar::GetCustomizeModeFlag() ? toolbar->m_iSelectedButton : -1;
    case ToolbarField::kCustomizing:
      return CKitToolBar::GetCustomizeModeFlag();
    case ToolbarField::kWindow:
      return reinterpret_cast<LRESULT>(toolbar->GetSafeHwnd());
    case ToolbarField::kFocused:
      return ::GetFocus() == toolbar->GetSafeHwnd();
    case ToolbarField::kHotButton:
      return toolbar->m_iHotButton;
    case ToolbarField::kDragging:
      return HoldsMouse(*toolbar);
    default:
      break;
  }
  CKitToolbarButton* b = toolbar->GetButton(nButton);
  if (b == nullptr) return kNoPane;
  if (field == ToolbarField::kButtonCommand) return static_cast<LRESULT>(b->m_nID);
  if (field == ToolbarField::kButtonFontLive) {
    const HWND control = b->GetHwnd();
    if (control == nullptr) return kNoPane;
    const auto font = reinterpret_cast<HFONT>(::SendMessage(control, WM_GETFONT, 0, 0));
    LOGFONT described{};
    // GetObject fails for a handle whose font was deleted, which gives 0. A control that reports
    // no font gives 0 too.
    return font != nullptr && ::GetObject(font, sizeof(described), &described) != 0;
  }
  if (f >= button && f < button + 4) {
    CRect r = b->IsHidden() ? CRect(0, 0, 0, 0) : b->Rect();
    // A hidden button must stay at zeros: moved to the screen, its empty rectangle would take on
    // the toolbar's corner.
    if (!r.IsRectEmpty()) toolbar->ClientToScreen(r);
    return Corner(r, f - button);
  }
  return kNoPane;
}

namespace {

// FromHandlePermanent finds only windows that already have a CWnd object and makes no temporary
// ones. The list borrows the pointers, and TRUE keeps the enumeration going.
BOOL CALLBACK CollectPopup(HWND hwnd, LPARAM lParam) {
  auto* popup = DYNAMIC_DOWNCAST(CKitPopupMenu, CWnd::FromHandlePermanent(hwnd));
  if (popup != nullptr && popup->IsWindowVisible()) reinterpret_cast<CObList*>(lParam)->AddTail(popup);
  return TRUE;
}

// The shown popup that opened no other: the end of the open chain.
CKitPopupMenu* ShownMenu() {
  CObList popups;
  ::EnumThreadWindows(::GetCurrentThreadId(), &CollectPopup, reinterpret_cast<LPARAM>(&popups));
  for (POSITION pos = popups.GetHeadPosition(); pos;) {
    auto* popup = static_cast<CKitPopupMenu*>(popups.GetNext(pos));
    // A popup whose dropped-down button has a visible popup of its own is passed over. With a
    // submenu open from a menu, the menu is skipped and the submenu is returned.
    CKitToolbarMenuButton* deeper = popup->GetMenuBar()->GetDroppedDownMenu();
    CKitPopupMenu* child = deeper != nullptr ? deeper->GetPopupMenu() : nullptr;
    if (child == nullptr || !child->GetSafeHwnd() || !child->IsWindowVisible()) return popup;
  }
  return nullptr;
}

}  // namespace

LRESULT AnswerShownMenu(int nItem, MenuField field) {
  CKitPopupMenu* popup = ShownMenu();
  if (field == MenuField::kItemCount) return popup != nullptr ? popup->GetMenuBar()->GetCount() : -1;
  CKitPopupMenuBar* bar = popup != nullptr ? popup->GetMenuBar() : nullptr;
  const CKitToolbarButton* item = bar != nullptr ? bar->GetButton(nItem) : nullptr;
  if (item == nullptr) return kNoPane;
  if (field == MenuField::kItemCommand) return static_cast<LRESULT>(item->m_nID);
  const int f = static_cast<int>(field), left = static_cast<int>(MenuField::kItemLeft);
  // kItemLeft is 2 and kItemBottom 5, so the bottom asks Corner for index 3.
  if (f >= left && f < left + 4) {
    CRect r = item->Rect();
    bar->ClientToScreen(r);
    return Corner(r, f - left);
  }
  return kNoPane;
}

LRESULT ChangeDesktopFonts(int nGrowBy) {
  NONCLIENTMETRICS metrics{};
  // The call needs the structure's size set beforehand, or it fails.
  metrics.cbSize = sizeof(metrics);
  if (!::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return FALSE;
  LONG& height = metrics.lfMenuFont.lfHeight;
  // A negative lfHeight is a character height and a positive one a cell height, so growing moves
  // away from zero: with nGrowBy 2, -12 becomes -14 and 12 becomes 14.
  height = height < 0 ? height - nGrowBy : height + nGrowBy;
  return ::SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(metrics), &metrics, SPIF_SENDCHANGE);
}
