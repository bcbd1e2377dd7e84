// Menus of the bars: the "Window Position" menu of a bar, the dock
// manager's control-bar menu listing the frame's bars, and the caption menu
// button that drops a menu down.
#include "kitcaptionbutton.h"
#include "kitcontextmenulink.h"
#include "kitcontrolbar.h"
#include "kitdockinglinks.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kitlocalres.h"
#include "kitstartup.h"
#include "kittabhost.h"

namespace {

// Command ids of the position menu.
constexpr UINT kIdFloating = static_cast<UINT>(-102);
// A small negative number cast to UINT lands at the top of the range: -103 is 0xFFFFFF99. The
// switch in OnShowPositionMenu compares all 32 bits, so a command cut to 16 bits would match no
// case.
constexpr UINT kIdDocking = static_cast<UINT>(-103);
constexpr UINT kIdAutoHide = static_cast<UINT>(-104);
constexpr UINT kIdHide = static_cast<UINT>(-105);

CString Text(UINT id) {
  CKitLocalResource scope;
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

// ---------------------------------------------------------------- the bar's menus

BOOL CKitBaseControlBar::OnShowControlBarMenu(CPoint point) {
  CWnd* frame = m_pDockSite != nullptr ? static_cast<CWnd*>(m_pDockSite) : KitGetTopLevelFrame(this);
  if (frame == nullptr || !frame->GetSafeHwnd()) return FALSE;
  // The frame can refuse the menu by answering zero. MAKELPARAM keeps 16 bits of each coordinate,
  // so x = -5, on a monitor left of the primary one, travels as 0xFFFB and has to be read back as
  // signed.
  if (frame->SendMessage(DIRIRAREVI_POPUPMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                         MAKELPARAM(point.x, point.y)) == 0)
    return FALSE;
  // The manager of the frame nearest to the bar is tried first; the manager of the frame asked
  // above serves only when that one has none.
  CKitDockManager* manager = globalUtils.GetDockManager(KitGetParentFrame(this));
  if (manager == nullptr) manager = globalUtils.GetDockManager(frame);
  if (manager == nullptr) return FALSE;
  manager->OnControlBarContextMenu(point);
  return TRUE;
}

void CKitControlBar::OnPressCloseButton() {
  auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE));
  if (mini != nullptr && mini->CanClose()) mini->CloseMiniFrame();
}

// FALSE makes OnContextMenu go on to the control-bar menu. TRUE means the position menu was shown,
// even when nothing was picked or OnPositionMenuCommand stopped the command.
BOOL CKitControlBar::OnShowPositionMenu(CPoint point) {
  const BOOL anySide = (GetEnabledAlignment() & CBRS_ALIGN_ANY) != 0;
  CKitContextMenuLink* contextMenus = CKitContextMenuLink::Get();
  if (contextMenus == nullptr || (!anySide && !CanFloat())) return FALSE;

  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, kIdFloating, Text(17039));
  menu.AppendMenu(MF_STRING, kIdDocking, Text(17040));
  menu.AppendMenu(MF_STRING, kIdAutoHide, Text(17041));
  menu.AppendMenu(MF_STRING, kIdHide, Text(17042));

  auto enable = [&](UINT id, BOOL on) { menu.EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  auto check = [&](UINT id) { menu.CheckMenuItem(id, MF_BYCOMMAND | MF_CHECKED); };
  CWnd* mini = GetParentMiniFrame(TRUE);
  if (!CanFloat()) enable(kIdFloating, FALSE);
  enable(kIdAutoHide, CanAutoHide() && mini == nullptr);
  // The bar's state is applied first and its limits after it: the two tests below this block only
  // gray items, so they can take away what the state left enabled but give nothing back.
  if (IsAutoHideMode()) {
    enable(kIdFloating, FALSE);
    enable(kIdDocking, FALSE);
    enable(kIdHide, FALSE);
    check(kIdAutoHide);
  } else if (IsFloating()) {
    check(kIdFloating);
  } else {
    check(kIdDocking);
  }
  if (!anySide) enable(kIdDocking, FALSE);
  if (!CanBeClosed()) enable(kIdHide, FALSE);

  // The hook gets the finished menu and can still stop it. On FALSE the local CMenu frees its
  // handle as it goes out of scope.
  if (!OnBeforeShowPositionMenu(menu)) return FALSE;
  const UINT command = contextMenus->TrackPopupMenu(menu.GetSafeHmenu(), point.x, point.y, this, FALSE);
  menu.DestroyMenu();
  if (!OnPositionMenuCommand(command)) return TRUE;

  switch (command) {
    case kIdHide:
      OnPressCloseButton();
      break;
    case kIdAutoHide:
      ToggleAutoHide();
      break;
    case kIdDocking:
      if (auto* frame = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE))) frame->DockToRecentPlace();
      break;
    case kIdFloating: {
      // A tabbed bar floats its active tab (a tab's menu floats its group's
      // active tab), when that tab may leave; its group hides when no tab
      // shows any more.
      CKitBaseControlBar* group = GetTabHost() != nullptr ? this : GetParentTabbedBar();
      CKitTabHost* host = group != nullptr ? group->GetTabHost() : nullptr;
      CKitTabStrip* tabs = host != nullptr ? host->GetTabStrip() : nullptr;
      const int active = tabs != nullptr ? tabs->GetActiveTab() : -1;
      if (active >= 0 && tabs->IsTabDetachable(active)) {
        // Detaching may take the group's window with it, so the handle is read beforehand and
        // tested with IsWindow before the group or its strip is used again.
        const HWND groupWnd = group->GetSafeHwnd();
        const BOOL floated = tabs->DetachTab(DOCK_BY_NONE, active, FALSE);
        // With three tabs of which one shows, two remain after it leaves and none shows, so the
        // group hides. A group left with no tabs at all is not touched here.
        if (floated && ::IsWindow(groupWnd) && tabs->GetTabsNum() > 0 && tabs->GetVisibleTabsNum() == 0)
          group->ShowControlBar(FALSE, FALSE, FALSE);
        if (floated) break;
      }
      // Reached by a bar outside a tab group, and also when the active tab may not leave or its
      // detaching failed: then this bar itself floats at its recent floating place.
      FloatControlBar(m_recentDockInfo.m_rectRecentFloatingRect, DOCK_BY_NONE, TRUE);
      break;
    }
    default:
      break;
  }
  return TRUE;
}

void CKitControlBar::OnContextMenu(CWnd* /*pWnd*/, CPoint point) {
  // A framework popup menu that is open keeps the click.
  if (KitToolbarsCustomizing() || KitMenuOpen()) return;
  if (OnShowPositionMenu(point)) return;
  OnShowControlBarMenu(point);
}

// ---------------------------------------------------------------- the control-bar menu

void CKitDockManager::EnableControlBarContextMenu(BOOL bEnable, UINT uiCustomizeCmd, LPCTSTR lpszCustomizeText,
                                                  BOOL bToolbarsOnly) {
  // The settings are only stored and take effect when the next menu is built. A uiCustomizeCmd of
  // 0 leaves out the customize item.
  m_bContextMenuEnabled = bEnable;
  m_uiCustomizeCmd = uiCustomizeCmd;
  m_strCustomizeText = lpszCustomizeText;
  m_bContextMenuToolbarsOnly = bToolbarsOnly;
}

// Pass 0 lists toolbars and pass 1 the other bars. Each item also enters m_mapMenuBars under its
// bar's control id, by which ProcessControlBarContextMenuCommand finds the bar. Ids have to
// differ: a second bar with the same id replaces the first in the map.
void CKitDockManager::BuildControlBarsMenu(CMenu& menu, BOOL bToolbarsOnly) {
  m_mapMenuBars.RemoveAll();
  CObList bars;
  GetControlBarList(bars, TRUE, nullptr);
  for (int pass = 0; pass < (bToolbarsOnly ? 1 : 2); ++pass) {
    bool separated = false;
    auto add = [&](CKitControlBar* bar) {
      // The separator is added with the first bar of pass 1, so a pass that lists nothing leaves
      // no stray line, and neither does an empty first pass.
      if (pass == 1 && !separated && menu.GetMenuItemCount() > 0) menu.AppendMenu(MF_SEPARATOR);
      separated = true;
      CString name;
      bar->GetBarName(name);
      const UINT id = static_cast<UINT>(bar->GetDlgCtrlID());
      menu.AppendMenu(MF_STRING, id, name);
      m_mapMenuBars.SetAt(id, bar);
    };
    auto listed = [](CWnd* wnd) -> CKitControlBar* {
      auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, wnd);
      return bar != nullptr && bar->CanShowOnBarMenu() ? bar : nullptr;
    };
    for (POSITION pos = bars.GetHeadPosition(); pos != nullptr;) {
      CObject* obj = bars.GetNext(pos);
      if (!obj->IsKindOf(RUNTIME_CLASS(CKitControlBar))) continue;
      auto* bar = static_cast<CKitControlBar*>(obj);
      if ((pass == 0) != static_cast<bool>(bar->IsToolBar())) continue;
      if (!::IsWindow(bar->GetSafeHwnd()) || !bar->CanShowOnBarMenu()) continue;
      // A tabbed bar stands for its tabs, each by its own name (an
      // outlook-style bar is one bar of its own).
      CRuntimeClass* outlook = KitGetTabLinks().pOutlookBar;
      CKitTabHost* host = bar->GetTabHost();
      CKitTabStrip* tabs = host != nullptr ? host->GetTabStrip() : nullptr;
      if (tabs != nullptr && (outlook == nullptr || !bar->IsKindOf(outlook))) {
        for (int i = 0; i < tabs->GetTabsNum(); ++i)
          if (CKitControlBar* tab = listed(tabs->GetTabWnd(i))) add(tab);
        continue;
      }
      // A rebar stands for the bars of its bands, in band order.
      if (bar->IsReBar()) {
        const UINT bands = static_cast<UINT>(::SendMessage(bar->GetSafeHwnd(), RB_GETBANDCOUNT, 0, 0));
        for (UINT i = 0; i < bands; ++i) {
          REBARBANDINFO band{};
          band.cbSize = 80;
          band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
          // A band that cannot be read is passed over. FromHandlePermanent gives null for a child
          // window that has no lasting object, and listed turns that into no entry.
          if (!::SendMessage(bar->GetSafeHwnd(), RB_GETBANDINFO, i, reinterpret_cast<LPARAM>(&band))) continue;
          if (CKitControlBar* child = listed(CWnd::FromHandlePermanent(band.hwndChild))) add(child);
        }
        continue;
      }
      add(bar);
    }
  }
  if (m_uiCustomizeCmd != 0) {
    if (menu.GetMenuItemCount() > 0) menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, m_uiCustomizeCmd, m_strCustomizeText);
  }
}

void CKitDockManager::OnControlBarContextMenu(CPoint point) {
  CKitContextMenuLink* contextMenus = CKitContextMenuLink::Get();
  if (!m_bContextMenuEnabled || contextMenus == nullptr) return;
  CFrameWnd* top = KitGetTopLevelFrame(m_pDockSite);
  if (top == nullptr) return;
  CMenu menu;
  menu.CreatePopupMenu();
  BuildControlBarsMenu(menu, m_bContextMenuToolbarsOnly);
  // The popup keeps the handle; it is destroyed when the menu closes.
  if (m_hContextMenu != nullptr) ::DestroyMenu(m_hContextMenu);
  // Detach keeps the local CMenu from destroying the handle on return, while the popup may still
  // use it. OnClosePopupMenu frees it, or the next call here does.
  m_hContextMenu = menu.Detach();
  m_bContextMenuOpen = TRUE;
  contextMenus->ShowPopupMenu(m_hContextMenu, point.x, point.y, top, TRUE, TRUE, FALSE);
}

BOOL CKitDockManager::ProcessControlBarContextMenuCommand(UINT nID, int nCode, void* pExtra,
                                                          AFX_CMDHANDLERINFO* /*pHandlerInfo*/) {
  if (!m_bContextMenuEnabled || m_mapMenuBars.IsEmpty()) return FALSE;
  // State updates are answered only while the menu is open; at other times the id is left to the
  // rest of the command routing.
  if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI) && !m_bContextMenuOpen) return FALSE;
  CKitBaseControlBar* bar = nullptr;
  if (!m_mapMenuBars.Lookup(nID, bar) || bar == nullptr) return FALSE;
  if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
    if (pExtra == nullptr) return FALSE;
    static_cast<CCmdUI*>(pExtra)->SetCheck(bar->IsVisible());
    return TRUE;
  }
  // A plain command has 0 in the high word. Any other notification for a listed id, such as one
  // carrying WM_NOTIFY there, is swallowed with TRUE and toggles nothing.
  const UINT message = HIWORD(static_cast<DWORD>(nCode));
  if ((message != 0 && message != WM_COMMAND) || pExtra != nullptr) return TRUE;
  bar->ShowControlBar(!bar->IsVisible(), FALSE, TRUE);
  if (CFrameWnd* top = KitGetTopLevelFrame(bar))
    top->RecalcLayout();
  else
    RecalcLayout(TRUE);
  // One built menu serves one command: with the map empty, the same id arriving later is no longer
  // taken for a bar.
  m_mapMenuBars.RemoveAll();
  return TRUE;
}

void CKitDockManager::OnClosePopupMenu() {
  // The map stays filled here, so a command that arrives after the menu has closed still finds its
  // bar.
  m_bContextMenuOpen = FALSE;
  if (m_hContextMenu != nullptr) ::DestroyMenu(m_hContextMenu);
  m_hContextMenu = nullptr;
}

// ---------------------------------------------------------------- caption menu button

void CKitCaptionMenuButton::ShowMenu(HMENU hMenu, CWnd* pWnd) {
  CRect window;
  pWnd->GetWindowRect(window);
  // The menu opens at the button's lower right corner in screen coordinates: a window at (100,
  // 50), a button at (180, 4) and a size of 14 by 14 give (294, 68).
  const CPoint point = m_ptOrg + window.TopLeft() + CKitCaptionButton::GetSize();
  auto redraw = [&] {
    pWnd->InvalidateRect(GetRect(), TRUE);
    pWnd->SendMessage(WM_NCPAINT);
  };
  // Both flags are set and drawn before the tracking call, which is expected to return only once
  // the menu is done; the button then looks pressed all that time and is reset afterwards.
  m_bDroppedDown = TRUE;
  m_bPushed = TRUE;
  redraw();
  CKitContextMenuLink* contextMenus = CKitContextMenuLink::Get();
  if (m_bSystemTracking || contextMenus == nullptr)
    m_nLastCommand = static_cast<UINT>(::TrackPopupMenu(hMenu, TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY, point.x,
                                                         point.y, 0, pWnd->GetSafeHwnd(), nullptr));
  else
    m_nLastCommand = contextMenus->TrackPopupMenu(hMenu, point.x, point.y, pWnd, TRUE);
  m_bDroppedDown = FALSE;
  m_bPushed = FALSE;
  redraw();
}
