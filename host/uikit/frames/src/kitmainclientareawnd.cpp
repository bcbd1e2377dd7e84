// The MDI client area: modes, tabs, groups and their layout, and the tab
// drags and border drags its group tab windows report.
#include "kitmainclientareawnd.h"

#include <win/assert.h>

#include <cstdlib>
#include <vector>

#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitmdichildwnd.h"
#include "kitmdiframewnd.h"
#include "kitmenubar.h"
#include "kitstartup.h"
#include "kitvisualmanager.h"

// Runs the client window of an MDI frame with plain children, with one tab window next to it, or
// with several tab windows inside it that split it into groups. A refresh brings the tabs in line
// with the child windows, layout then sizes client, groups and children, and activation is passed
// both ways between tab and child. In group mode each child points to its group through
// m_pEscapeCancelWnd, and the order of m_lstTabGroups is the order on screen. Messages from the
// group windows drive dragging of tabs and borders. While m_bLockUpdates is set, refresh, layout
// and selection do nothing.
IMPLEMENT_DYNAMIC(CKitMainClientAreaWnd, CWnd)

const DWORD CKitMainClientAreaWnd::s_dwChildCaptionStyles = WS_CAPTION | WS_THICKFRAME;
// Both cursors are loaded together at the first tab drag that leaves the tab strip, and are then
// shared by all client areas.
HCURSOR CKitMainClientAreaWnd::s_hcurDropInside = nullptr;
HCURSOR CKitMainClientAreaWnd::s_hcurDropOutside = nullptr;

namespace {
constexpr UINT kRefreshTabsRequest = WM_USER + 101;
constexpr UINT kCursorDropInside = 17047;
constexpr UINT kCursorDropOutside = 17048;
constexpr UINT kAllRedraw = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW;

CKitVisualManager* Looks() { return CKitVisualManager::GetInstance(); }

// Gives screen coordinates when pIn is null.
CRect WindowRectIn(CWnd* pWnd, CWnd* pIn) {
  CRect rect;
  pWnd->GetWindowRect(rect);
  if (pIn != nullptr) pIn->ScreenToClient(rect);
  return rect;
}
}  // namespace

// The border size is asked of the visual manager at the moment of construction, with -1 when there
// is none; settings made earlier do not follow a later change of manager.
MDITabSettings::MDITabSettings()
    : location(1),
      style(3),
      showIcons(0),
      closeButton(1),
      customTooltips(0),
      autoColor(0),
      activeFilesMenu(0),
      reorderByDrag(1),
      borderSize(Looks() != nullptr ? Looks()->GetMDITabsBordersSize() : -1),
      tabFrame(1) {}

CKitMainClientAreaWnd::CKitMainClientAreaWnd() = default;

// Groups in use and retired ones are owned here and deleted together. The image lists go after the
// windows that draw with them; RemoveTabGroup has already deleted those of retired groups and
// taken them off the map, so none is deleted twice.
CKitMainClientAreaWnd::~CKitMainClientAreaWnd() {
  for (CObList* list : {&m_lstTabGroups, &m_lstRetiredGroups}) {
    for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
      auto* group = static_cast<CKitTabWnd*>(list->GetNext(pos));
      if (group->GetSafeHwnd() != nullptr) group->DestroyWindow();
      delete group;
    }
    list->RemoveAll();
  }
  for (POSITION pos = m_mapGroupImages.GetStartPosition(); pos != nullptr;) {
    CWnd* key = nullptr;
    CImageList* images = nullptr;
    m_mapGroupImages.GetNextAssoc(pos, key, images);
    delete images;
  }
  m_mapGroupImages.RemoveAll();
}

// Null before the window exists, and under a parent that is not the toolkit's MDI frame, so
// callers must test it.
CKitMDIFrameWnd* CKitMainClientAreaWnd::GetMDIFrame() const {
  CWnd* parent = GetSafeHwnd() != nullptr ? GetParent() : nullptr;
  auto* frame = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, parent);
  return frame != nullptr && ::IsWindow(frame->GetSafeHwnd()) ? frame : nullptr;
}

HWND CKitMainClientAreaWnd::GetActiveChild() const {
  return GetSafeHwnd() != nullptr ? reinterpret_cast<HWND>(::SendMessage(GetSafeHwnd(), WM_MDIGETACTIVE, 0, 0))
                                  : nullptr;
}

// Null also for a tab whose window is not the toolkit's own child class, as the single tab window
// may hold.
CKitMDIChildWnd* CKitMainClientAreaWnd::ChildOfTab(CKitTabWnd* pTabWnd, int iTab) {
  return pTabWnd != nullptr ? DYNAMIC_DOWNCAST(CKitMDIChildWnd, pTabWnd->GetTabWnd(iTab)) : nullptr;
}

// Compares pointer values only and does not touch the object, so it can judge a pointer that came
// with a message.
BOOL CKitMainClientAreaWnd::IsGroup(CWnd* pWnd) const {
  return pWnd != nullptr && m_lstTabGroups.Find(pWnd) != nullptr;
}

void CKitMainClientAreaWnd::RedrawAll(UINT flags) {
  if (GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, flags);
}

// ---- creation and settings ------------------------------------------------------------

void CKitMainClientAreaWnd::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  // The single tab window is made as soon as the client has its handle, whatever mode is chosen
  // later.
  CreateTabWindow(&m_wndTab);
}

// Null asks for a new tab window, which the caller must put in the group list to have it deleted
// in the end. A failure returns null and deletes only what was allocated here.
CKitTabWnd* CKitMainClientAreaWnd::CreateTabWindow(CKitTabWnd* pTabWnd) {
  const BOOL allocated = pTabWnd == nullptr;
  if (allocated) pTabWnd = new CKitTabWnd;
  if (m_tabSettings.customTooltips) pTabWnd->EnableCustomToolTips(TRUE);
  // A group lives inside the client area, while the single tab window is its sibling under the
  // frame, so that the client can sit within the tab window's page.
  CWnd* parent = m_bTabGroups ? static_cast<CWnd*>(this) : GetParent();
  if (parent == nullptr ||
      !pTabWnd->Create(static_cast<CKitBaseTabWnd::Style>(m_tabSettings.style), CRect(0, 0, 0, 0), parent,
                       static_cast<UINT>(-1), static_cast<CKitBaseTabWnd::Location>(m_tabSettings.location),
                       m_tabSettings.closeButton)) {
    TRACE("CKitMainClientAreaWnd::OnCreate: can't create tabs window\n");
    if (allocated) delete pTabWnd;
    return nullptr;
  }
  ApplyTabSettings(pTabWnd);
  if (!m_bTabsVisible) pTabWnd->ShowWindow(SW_HIDE);
  const CSize icon = globalData.sizeSmallIcon;
  // The single tab window uses one shared image list; each group gets a list of its own, held in
  // the map until the group is removed.
  if (!m_bTabGroups) {
    if (m_imlTabIcons.GetSafeHandle() == nullptr) m_imlTabIcons.Create(icon.cx, icon.cy, ILC_COLOR32 | ILC_MASK, 0, 1);
  } else {
    auto* images = new CImageList;
    images->Create(icon.cx, icon.cy, ILC_COLOR32 | ILC_MASK, 0, 1);
    m_mapGroupImages.SetAt(pTabWnd, images);
  }
  return pTabWnd;
}

void CKitMainClientAreaWnd::ApplyTabSettings(CKitTabWnd* pTab) {
  // Without a window the settings are not applied; CreateTabWindow calls this again once the
  // window is there.
  if (pTab == nullptr || pTab->GetSafeHwnd() == nullptr) return;
  pTab->ModifyTabStyle(static_cast<CKitBaseTabWnd::Style>(m_tabSettings.style));
  pTab->SetLocation(static_cast<CKitBaseTabWnd::Location>(m_tabSettings.location));
  pTab->m_bCloseButton = m_tabSettings.closeButton;
  pTab->EnableActiveFilesMenu(m_tabSettings.activeFilesMenu);
  pTab->EnableAutoColor(m_tabSettings.autoColor);
  pTab->EnableTabReorder(m_tabSettings.reorderByDrag);
  pTab->SetTabBorderSize(m_tabSettings.borderSize, TRUE);
  pTab->EnableCustomToolTips(m_tabSettings.customTooltips);
  // Switching tabs never hides a child (the new one comes to the top), the
  // client area sizes the children and removing a tab keeps its child.
  pTab->HideInactiveWindow(FALSE);
  pTab->HideNoTabs(TRUE);
  pTab->AutoSizeWindow(FALSE);
  pTab->AutoDestroyWindow(FALSE);
  pTab->SetFlatFrame(m_tabSettings.tabFrame, TRUE);
  pTab->SetActiveTabBoldFont(TRUE);
  pTab->m_bActivateLastVisibleTab = TRUE;
  pTab->m_bActivateOnRightClick = TRUE;
}

// True only outside group mode, while the active child still has its system menu, that is, an
// ordinary caption. SetClientEdge then leaves the edge alone.
BOOL CKitMainClientAreaWnd::KeepsClientEdge() {
  if (m_bTabGroups) return FALSE;
  const HWND active = GetActiveChild();
  return active != nullptr && ::IsWindow(active) && (::GetWindowLong(active, GWL_STYLE) & WS_SYSMENU) != 0;
}

void CKitMainClientAreaWnd::SetClientEdge(BOOL bEdge) {
  if (GetSafeHwnd() == nullptr || KeepsClientEdge()) return;
  if (bEdge)
    ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
  else
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
}

void CKitMainClientAreaWnd::EnableMDITabs(BOOL bEnable, const MDITabSettings& settings) {
  // The two tab modes exclude each other. Each switches the other off first and only if it is on,
  // so the mutual calls end after one step.
  if (m_bTabGroups) EnableMDITabbedGroups(FALSE, settings);
  m_bMDITabs = m_bTabsVisible = bEnable;
  m_tabSettings = settings;
  ApplyTabSettings(&m_wndTab);
  if (bEnable) RefreshTabs(FALSE);
  SetClientEdge(!bEnable);
  // Shown even when the tabs are being switched off; CalcWindowRect later shows or hides it by
  // m_bTabsVisible.
  if (m_wndTab.GetSafeHwnd() != nullptr) m_wndTab.ShowWindow(SW_SHOW);
  if (GetSafeHwnd() == nullptr) return;
  BringWindowToTop();
  if (CFrameWnd* frame = GetParentFrame()) {
    frame->RecalcLayout(TRUE);
    if (m_wndTab.GetSafeHwnd() != nullptr) m_wndTab.RedrawWindow(nullptr, nullptr, kAllRedraw | RDW_FRAME);
    RedrawAll(kAllRedraw | RDW_FRAME);
  }
}

void CKitMainClientAreaWnd::EnableMDITabbedGroups(BOOL bEnable, const MDITabSettings& settings) {
  if (m_bMDITabs) EnableMDITabs(FALSE, settings);
  if (m_wndTab.GetSafeHwnd() != nullptr) m_wndTab.ShowWindow(SW_HIDE);
  // Taken before any change, because the refresh below may select a newly added child instead; the
  // last step returns to this one.
  const HWND active = GetActiveChild();
  if (m_bTabGroups != bEnable) {
    m_bTabGroups = bEnable;
    if (!bEnable) {
      // The groups stay, hidden with their tabs; the children get their
      // captions back.
      for (POSITION pos = m_lstTabGroups.GetHeadPosition(); pos != nullptr;) {
        // Groups and their tabs survive being switched off, so switching the mode on again finds
        // the same arrangement.
        auto* group = static_cast<CKitTabWnd*>(m_lstTabGroups.GetNext(pos));
        group->ShowWindow(SW_HIDE);
        for (int i = 0; i < group->GetTabsNum(); ++i)
          if (CWnd* child = group->GetTabWnd(i); child != nullptr && child->GetSafeHwnd() != nullptr)
            child->ModifyStyle(0, s_dwChildCaptionStyles | WS_SYSMENU, SWP_NOZORDER | SWP_FRAMECHANGED);
      }
    }
  }
  m_bTabsVisible = bEnable;
  if (!bEnable) {
    SetClientEdge(TRUE);
    return;
  }
  // New settings are kept only when groups are being switched on. They are stored before the
  // refresh, since groups made there read them.
  m_tabSettings = settings;
  SetClientEdge(FALSE);
  for (POSITION pos = m_lstTabGroups.GetHeadPosition(); pos != nullptr;) {
    auto* group = static_cast<CKitTabWnd*>(m_lstTabGroups.GetNext(pos));
    group->ShowWindow(SW_SHOWNA);
    ApplyTabSettings(group);
  }
  RefreshTabGroups(TRUE);
  for (POSITION pos = m_lstTabGroups.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitTabWnd*>(m_lstTabGroups.GetNext(pos))->RecalcLayout();
  if (active != nullptr) SelectChildTab(active);
}

// ---- bringing the tabs in line with the children -------------------------------------

void CKitMainClientAreaWnd::RefreshTabs(BOOL bEnsureActiveVisible) {
  // Brings the single tab window in line with the child windows: adds missing tabs, updates labels
  // and icons, and drops tabs of hidden children. In group mode the work passes to
  // RefreshTabGroups.
  if (m_bLockUpdates) return;
  if (m_bTabGroups) {
    RefreshTabGroups(bEnsureActiveVisible);
    return;
  }
  if (m_wndTab.GetSafeHwnd() == nullptr || !m_bTabsVisible || GetSafeHwnd() == nullptr) return;
  // Remembered because the first tab makes the tab strip appear, which calls for a full redraw at
  // the end.
  const BOOL hadNone = m_wndTab.GetTabsNum() == 0;
  BOOL changed = FALSE;
  for (HWND hwnd = ::GetWindow(GetSafeHwnd(), GW_CHILD); hwnd != nullptr; hwnd = ::GetWindow(hwnd, GW_HWNDNEXT)) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    auto* child = DYNAMIC_DOWNCAST(CKitMDIChildWnd, wnd);
    // Tab windows of groups are child windows of the client as well, but they must not get tabs
    // themselves.
    if (child == nullptr && wnd != nullptr && wnd->IsKindOf(RUNTIME_CLASS(CKitTabWnd))) continue;
    // A child without a permanent object gets a temporary wrapper, so plain windows can have tabs
    // too.
    if (wnd == nullptr) wnd = CWnd::FromHandle(hwnd);
    const BOOL mayHaveTab = child == nullptr || child->CanShowOnMDITabs();

    int image = -1;
    if (m_tabSettings.showIcons) {
      HICON icon = child != nullptr ? child->GetFrameIcon() : nullptr;
      if (child == nullptr) {
        icon = reinterpret_cast<HICON>(::SendMessage(hwnd, WM_GETICON, ICON_SMALL, 0));
        if (icon == nullptr) icon = reinterpret_cast<HICON>(::GetClassLongPtr(hwnd, GCLP_HICONSM));
      }
      // Images are found by icon handle, so children with the same icon share one image.
      if (!m_mapTabIcons.Lookup(icon, image)) {
        image = m_imlTabIcons.Add(icon);
        m_mapTabIcons.SetAt(icon, image);
        // The list is attached when its first image has gone in.
        if (m_imlTabIcons.GetImageCount() == 1) m_wndTab.AttachImageList(m_imlTabIcons.GetSafeHandle());
      }
    } else {
      m_wndTab.ClearImageList();
      m_mapTabIcons.RemoveAll();
      while (m_imlTabIcons.GetSafeHandle() != nullptr && m_imlTabIcons.GetImageCount() > 0) m_imlTabIcons.Remove(0);
    }

    CString label;
    if (child != nullptr)
      label = child->GetFrameText();
    else
      wnd->GetWindowText(label);

    const int tab = m_wndTab.FindTabByWindow(hwnd);
    if (tab >= 0) {
      // A label or icon is set only if it differs, so an unchanged refresh causes no new layout. A
      // hidden window loses its tab but is itself kept.
      if (::IsWindowVisible(hwnd)) {
        CString old;
        m_wndTab.GetTabLabel(tab, old);
        if (old != label) {
          m_wndTab.SetTabLabel(tab, label);
          changed = TRUE;
        }
        if (m_wndTab.GetTabIcon(tab) != static_cast<UINT>(image)) {
          m_wndTab.SetTabIcon(tab, static_cast<UINT>(image));
          changed = TRUE;
        }
      } else {
        m_wndTab.RemoveTab(tab, TRUE);
        changed = TRUE;
      }
    } else if (!(child != nullptr && child->m_bToBeDestroyed) && mayHaveTab) {
      // Not reached for a child marked m_bToBeDestroyed; otherwise a refresh during its
      // destruction would give the leaving child a new tab.
      m_wndTab.AddTab(wnd, label, static_cast<UINT>(image), TRUE);
      m_wndTab.SetActiveTab(m_wndTab.GetTabsNum() - 1);
      changed = TRUE;
    }
  }
  CFrameWnd* frame = GetParentFrame();
  if (changed && frame != nullptr) frame->RecalcLayout(TRUE);
  if (bEnsureActiveVisible) m_wndTab.EnsureVisible(m_wndTab.GetActiveTab());
  // Going from no tabs to some, or being left with none, changes the room of the client, so
  // everything is laid out and redrawn.
  if ((hadNone && m_wndTab.GetTabsNum() > 0) || m_wndTab.GetTabsNum() == 0) {
    if (frame != nullptr) frame->RecalcLayout(TRUE);
    RedrawAll(RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  }
}

void CKitMainClientAreaWnd::RefreshTabGroups(BOOL bEnsureActiveVisible) {
  if (m_bLockUpdates || GetSafeHwnd() == nullptr) return;
  BOOL changed = FALSE;
  HWND select = nullptr;
  // The handles are collected first, because the loop adds group windows among these same siblings
  // and changes their order, which would upset a walk by GW_HWNDNEXT.
  std::vector<HWND> children;
  for (HWND hwnd = ::GetWindow(GetSafeHwnd(), GW_CHILD); hwnd != nullptr; hwnd = ::GetWindow(hwnd, GW_HWNDNEXT))
    children.push_back(hwnd);
  for (HWND hwnd : children) {
    auto* child = DYNAMIC_DOWNCAST(CKitMDIChildWnd, CWnd::FromHandlePermanent(hwnd));
    if (child == nullptr || !::IsWindow(hwnd)) continue;
    // In a group the tab takes the place of the caption, so the child gives up caption, sizing
    // border, maximized state and system menu.
    child->ModifyStyle(s_dwChildCaptionStyles | WS_MAXIMIZE | WS_SYSMENU, 0, SWP_NOZORDER);
    const BOOL mayHaveTab = child->CanShowOnMDITabs();
    const CString label = child->GetFrameText();
    CKitTabWnd* group = child->m_pEscapeCancelWnd;
    BOOL removed = FALSE;
    // No group yet means a new child. It joins the active group, or the first one if none is
    // marked active; the very first child causes a group to be made.
    if (group == nullptr) {
      if (child->m_bToBeDestroyed || !mayHaveTab) continue;
      if (m_lstTabGroups.IsEmpty()) {
        group = CreateTabWindow(nullptr);
        // A group that cannot be made leaves the child where it is.
        if (group == nullptr) continue;
        m_lstTabGroups.AddTail(group);
      } else {
        group = GetActiveTabGroup();
        if (group == nullptr) group = GetFirstTabGroup();
      }
      child->m_pEscapeCancelWnd = group;
      group->AddTab(child, label, static_cast<UINT>(-1), TRUE);
      if (!group->IsWindowVisible()) group->ShowWindow(SW_SHOWNA);
      // With several new children the last one met is selected, after the layout is done.
      select = hwnd;
      changed = TRUE;
    } else if (const int tab = group->FindTabByWindow(hwnd); tab >= 0) {
      if (child->IsWindowVisible()) {
        CString old;
        group->GetTabLabel(tab, old);
        if (old != label) {
          group->SetTabLabel(tab, label);
          changed = TRUE;
        }
      } else {
        // A hidden child gives up its tab, and a group left without tabs is removed at once.
        group->RemoveTab(tab, TRUE);
        if (group->GetTabsNum() == 0) RemoveTabGroup(group);
        changed = TRUE;
        removed = TRUE;
      }
    }
    CImageList* images = nullptr;
    // For a group removed just above, this lookup finds nothing, because its images went with it.
    if (group != nullptr && m_mapGroupImages.Lookup(group, images)) {
      if (m_tabSettings.showIcons) {
        const HICON icon = child->GetFrameIcon();
        int image = -1;
        // Each group remembers which icon has which image, so an icon is added once per group. The
        // image list is attached again only if another one is in use.
        if (!group->LookupIconImage(icon, image)) {
          image = images->Add(icon);
          group->SetIconImage(icon, image);
        }
        if (group->GetImageList() == nullptr || group->GetImageList()->GetSafeHandle() != images->GetSafeHandle())
          group->AttachImageList(images->GetSafeHandle());
        if (!removed) {
          const int tab = group->FindTabByWindow(hwnd);
          if (tab >= 0 && group->GetTabIcon(tab) != static_cast<UINT>(image)) group->SetTabIcon(tab, static_cast<UINT>(image));
        }
      } else {
        group->ResetImageList();
        m_mapTabIcons.RemoveAll();
        while (images->GetImageCount() > 0) images->Remove(0);
        changed = TRUE;
      }
    }
  }
  // Runs for every group, changed or not, since child styles may have been altered above.
  for (POSITION pos = m_lstTabGroups.GetHeadPosition(); pos != nullptr;)
    FitChildrenToTabWindow(static_cast<CKitTabWnd*>(m_lstTabGroups.GetNext(pos)));
  if (changed)
    if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout(TRUE);
  if (select != nullptr) SelectChildTab(select);
  if (bEnsureActiveVisible)
    if (CKitTabWnd* active = GetActiveTabGroup()) active->EnsureVisible(active->GetActiveTab());
}

void CKitMainClientAreaWnd::SelectChildTab(HWND hwndChild) {
  // Works on the tabs only; if the active tab changes, the tab window reports it and
  // OnTabActivated moves the activation on to the child.
  if (m_bLockUpdates) return;
  if (m_bTabGroups) {
    auto* child = DYNAMIC_DOWNCAST(CKitMDIChildWnd, CWnd::FromHandlePermanent(hwndChild));
    CKitTabWnd* group = child != nullptr ? child->m_pEscapeCancelWnd : nullptr;
    const int tab = group != nullptr ? group->FindTabByWindow(hwndChild) : -1;
    if (tab < 0) return;
    // The old group loses its mark before the new one gets it, so that one group at most is
    // marked. Both tabs are redrawn, as their look depends on it.
    if (CKitTabWnd* old = GetActiveTabGroup()) {
      old->SetActiveTabGroup(FALSE);
      old->InvalidateTab(old->GetActiveTab());
    }
    group->SetActiveTabGroup(TRUE);
    group->SetActiveTab(tab);
    group->InvalidateTab(tab);
    return;
  }
  if (m_bTabsVisible && m_wndTab.GetSafeHwnd() != nullptr) {
    const int tab = m_wndTab.FindTabByWindow(hwndChild);
    if (tab >= 0) m_wndTab.SetActiveTab(tab);
  }
}

// The other half of SelectChildTab: makes the child of a chosen tab the active MDI child. Windows
// that are not direct children of this client are ignored.
void CKitMainClientAreaWnd::OnTabActivated(CKitTabWnd* pTabWnd, int iTab) {
  if (m_bLockUpdates || pTabWnd == nullptr || GetSafeHwnd() == nullptr) return;
  CWnd* wnd = pTabWnd->GetTabWnd(iTab);
  if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr || ::GetParent(wnd->GetSafeHwnd()) != GetSafeHwnd()) return;
  // Sent only if the child is not active yet; this keeps tab and child from activating each other
  // in turn.
  if (wnd->GetSafeHwnd() != GetActiveChild()) SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(wnd->GetSafeHwnd()));
}

// ---- layout ---------------------------------------------------------------------------

void CKitMainClientAreaWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType) {
  // With updates locked the rectangle goes back as it came and no window moves.
  if (m_bLockUpdates) return;
  if (m_bTabGroups) {
    // In group mode the client is placed first and the groups inside it, then the base class
    // adjusts the rectangle.
    LayoutTabGroups(lpClientRect);
    CWnd::CalcWindowRect(lpClientRect, nAdjustType);
    return;
  }
  CRect rect(lpClientRect);
  if (m_wndTab.GetSafeHwnd() != nullptr) {
    CRect before;
    GetClientRect(before);
    if (m_bTabsVisible) {
      // The tab window takes the whole rectangle and the client shrinks to its page. With an 800
      // by 600 tab window whose page is (2,24)-(798,598), the client moves in by 2 on the left, 24
      // at the top and 2 at the right and bottom.
      m_wndTab.SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      // The client takes the tab window's page.
      CRect client, page = m_wndTab.GetWindowArea();
      m_wndTab.GetClientRect(client);
      rect.left += page.left - client.left;
      rect.top += page.top - client.top;
      rect.right -= client.right - page.right;
      rect.bottom -= client.bottom - page.bottom;
      m_wndTab.ShowWindow(SW_SHOWNA);
    } else {
      m_wndTab.ShowWindow(SW_HIDE);
    }
    SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (!m_bTabsVisible) {
      // Minimized children stay at the bottom of the client.
      CRect after;
      GetClientRect(after);
      // Minimized children move with the bottom edge. If the height goes from 400 to 450, an icon
      // at 370 moves to 420; when the client shrinks, the result is held at 0 or more.
      const int dy = after.Height() - before.Height();
      for (HWND hwnd = ::GetWindow(GetSafeHwnd(), GW_CHILD); dy != 0 && hwnd != nullptr;
           hwnd = ::GetWindow(hwnd, GW_HWNDNEXT)) {
        // The walk ends at a maximized child.
        if (::IsZoomed(hwnd)) break;
        if (!::IsIconic(hwnd)) continue;
        CRect r;
        ::GetWindowRect(hwnd, &r);
        ScreenToClient(r);
        const int top = r.top + dy < 0 ? 0 : r.top + dy;
        ::SetWindowPos(hwnd, nullptr, r.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
  }
  *lpClientRect = rect;
  CWnd::CalcWindowRect(lpClientRect, nAdjustType);
  if (m_wndTab.GetSafeHwnd() == nullptr) return;
  const CRect area(lpClientRect);
  for (int i = 0; i < m_wndTab.GetTabsNum(); ++i) {
    CWnd* wnd = m_wndTab.GetTabWnd(i);
    if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr) continue;
    if (wnd->IsIconic()) wnd->ShowWindow(SW_RESTORE);
    // A child with a system menu keeps its own place and size.
    if (wnd->GetStyle() & WS_SYSMENU) continue;
    // The child's client covers the client area, its borders outside.
    CRect window, inside;
    wnd->GetWindowRect(window);
    wnd->GetClientRect(inside);
    wnd->ClientToScreen(inside);
    // The window is made larger than the area so that its borders fall outside. With borders of 8
    // and a top of 30, an 800 by 600 area gives (-8,-30)-(808,608), and the child's client fills
    // the area exactly.
    CRect place(-(inside.left - window.left), -(inside.top - window.top),
                area.Width() + (window.right - inside.right), area.Height() + (window.bottom - inside.bottom));
    const BOOL active = i == m_wndTab.GetActiveTab();
    // The active child is raised; the others keep their order and are not redrawn, since it covers
    // them.
    wnd->SetWindowPos(active ? &CWnd::wndTop : nullptr, place.left, place.top, place.Width(), place.Height(),
                      SWP_NOACTIVATE | (active ? 0 : SWP_NOZORDER | SWP_NOREDRAW));
  }
}

// Places the client and shares its length among the groups, keeping differences in size that came
// from dragging borders.
void CKitMainClientAreaWnd::LayoutTabGroups(LPRECT lpRect) {
  const CRect rect(lpRect);
  // The client goes to the bottom of the order, beneath its siblings in the frame.
  SetWindowPos(&CWnd::wndBottom, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOACTIVATE);
  const int n = static_cast<int>(m_lstTabGroups.GetCount());
  if (n == 0) return;
  CRect client;
  GetClientRect(client);
  // A single group fills the client, whatever size it had.
  if (n == 1) {
    auto* group = static_cast<CKitTabWnd*>(m_lstTabGroups.GetHead());
    group->ShowWindow(SW_SHOWNA);
    group->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    FitChildrenToTabWindow(group);
    return;
  }
  const BOOL vertical = m_nGroupAlignment == 1;
  // Length is measured along the row of groups: width when they stand side by side, height when
  // they are stacked.
  const auto length = [&](CKitTabWnd* group) {
    CRect r;
    group->GetWindowRect(r);
    return vertical ? r.Width() : r.Height();
  };
  int total = 0;
  for (POSITION pos = m_lstTabGroups.GetHeadPosition(); pos != nullptr;)
    total += length(static_cast<CKitTabWnd*>(m_lstTabGroups.GetNext(pos)));
  const int available = vertical ? client.Width() : client.Height();
  // Each group gets an equal part of the change and the rest is saved up over several layouts.
  // With three groups, 900 long in total and 910 available, each grows by 3 and 1 is carried over;
  // once the carry reaches 3, each gets one more and it restarts at 0. Shrinking works the same
  // with negative numbers.
  int delta = (available - total) / n;
  m_nLayoutRemainder += (available - total) % n;
  if (std::abs(m_nLayoutRemainder) >= n) {
    delta += m_nLayoutRemainder > 0 ? 1 : -1;
    m_nLayoutRemainder = 0;
  }
  int pos = 0;
  for (POSITION it = m_lstTabGroups.GetHeadPosition(); it != nullptr;) {
    auto* group = static_cast<CKitTabWnd*>(m_lstTabGroups.GetNext(it));
    if (group->GetSafeHwnd() == nullptr) continue;
    const int old = length(group);
    // The iterator has already moved on, so null means this is the last group. It takes all that
    // is left, and rounding leaves no gap at the end.
    const int size = it == nullptr ? available - pos : old + delta;
    if (vertical)
      group->SetWindowPos(nullptr, pos, 0, size, client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    else
      group->SetWindowPos(nullptr, 0, pos, client.Width(), size, SWP_NOZORDER | SWP_NOACTIVATE);
    pos += old + delta;
    FitChildrenToTabWindow(group);
  }
}

// Sizes the children of one tab window to its page. Each change of a group's size must be followed
// by this, because the children are not inside the tab window and do not move with it.
void CKitMainClientAreaWnd::FitChildrenToTabWindow(CKitTabWnd* pTab) {
  if (pTab == nullptr || pTab->GetSafeHwnd() == nullptr) return;
  // A hidden tab window is skipped only while m_bNoRedrawSuspend is set.
  if (!pTab->IsWindowVisible() && CKitMDIFrameWnd::m_bNoRedrawSuspend) return;
  CRect area = pTab->GetWindowArea();
  // The page is in the tab window's coordinates, but the children are placed in those of the
  // client, their parent.
  pTab->MapWindowPoints(this, area);
  for (int i = 0; i < pTab->GetTabsNum(); ++i) {
    CWnd* wnd = pTab->GetTabWnd(i);
    if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr) continue;
    if (wnd->IsIconic()) wnd->ShowWindow(SW_RESTORE);
    const BOOL active = i == pTab->GetActiveTab();
    // The active child is raised so that it lies over the group window and the other children;
    // those only get their new size.
    wnd->SetWindowPos(&CWnd::wndTop, area.left, area.top, area.Width(), area.Height(),
                      SWP_NOACTIVATE | (active ? 0 : SWP_NOZORDER | SWP_NOREDRAW));
  }
}

// ---- groups -------------------------------------------------------------------------------

CKitTabWnd* CKitMainClientAreaWnd::InsertTabGroup(CKitTabWnd* pAfter, CRect rectNew, BOOL bVertical) {
  // The new group comes right after pAfter and takes its room from it. An unknown pAfter, or a tab
  // window that cannot be made, returns null before anything has moved.
  POSITION at = m_lstTabGroups.Find(pAfter);
  if (at == nullptr) return nullptr;
  CKitTabWnd* group = CreateTabWindow(nullptr);
  if (group == nullptr) return nullptr;
  const int mode = bVertical ? CKitTabWnd::RESIZE_VERT : CKitTabWnd::RESIZE_HORIZ;
  // The resize mode gives a group a border to drag against its successor. pAfter now has one for
  // certain; the new group gets one only if it is not the last.
  pAfter->SetResizeMode(mode);
  POSITION added = m_lstTabGroups.InsertAfter(at, group);
  if (added != m_lstTabGroups.GetTailPosition()) group->SetResizeMode(mode);
  // 1 means side by side, 2 stacked, and 0 that no direction is set, as with fewer than two
  // groups.
  m_nGroupAlignment = bVertical ? 1 : 2;

  CRect after = WindowRectIn(pAfter, this);
  // The rectangle comes in screen coordinates. Only its position and size along the row count;
  // across the row it is made to match pAfter.
  ScreenToClient(rectNew);
  if (bVertical) {
    // Splitting a group 600 wide with a new rectangle 300 wide leaves 300 for the old one.
    after.right -= rectNew.Width();
    rectNew.top = after.top;
    rectNew.bottom = after.bottom;
  } else {
    after.bottom -= rectNew.Height();
    rectNew.left = after.left;
    rectNew.right = after.right;
  }
  pAfter->SetWindowPos(nullptr, 0, 0, after.Width(), after.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  group->SetWindowPos(nullptr, rectNew.left, rectNew.top, rectNew.Width(), rectNew.Height(),
                      SWP_NOZORDER | SWP_NOACTIVATE);
  // Only pAfter needs its children fitted; the new group has no tabs until the caller moves one
  // in.
  FitChildrenToTabWindow(pAfter);
  return group;
}

// Takes a group out of the row, gives its room to a neighbour and retires its window.
void CKitMainClientAreaWnd::RemoveTabGroup(CKitTabWnd* pGroup) {
  POSITION at = m_lstTabGroups.Find(pGroup);
  if (at == nullptr) {
    TRACE("Attempt to remove non-existing tab group");
    return;
  }
  // The group before takes the room, or the one after if the first is removed. For the only group
  // there is no neighbour.
  POSITION neighbourPos = at;
  if (at == m_lstTabGroups.GetHeadPosition())
    m_lstTabGroups.GetNext(neighbourPos);
  else
    m_lstTabGroups.GetPrev(neighbourPos);
  auto* neighbour = neighbourPos != nullptr ? static_cast<CKitTabWnd*>(m_lstTabGroups.GetAt(neighbourPos)) : nullptr;
  // Measured while the group is still in place, as the neighbour grows by this rectangle below.
  const CRect gone = WindowRectIn(pGroup, this);
  m_lstTabGroups.RemoveAt(at);
  pGroup->ShowWindow(SW_HIDE);
  // The group that is now last has no successor to resize against, so it loses its border.
  if (!m_lstTabGroups.IsEmpty()) static_cast<CKitTabWnd*>(m_lstTabGroups.GetTail())->SetResizeMode(CKitTabWnd::RESIZE_NO);
  if (m_lstTabGroups.GetCount() < 2) m_nGroupAlignment = 0;
  if (neighbour != nullptr) {
    CRect both;
    // The two are next to each other, so the rectangle around both is exactly their joint room.
    both.UnionRect(WindowRectIn(neighbour, this), gone);
    neighbour->SetWindowPos(nullptr, both.left, both.top, both.Width(), both.Height(), SWP_NOZORDER);
    FitChildrenToTabWindow(neighbour);
  }
  CImageList* images = nullptr;
  if (m_mapGroupImages.Lookup(pGroup, images)) {
    // The group lets go of its images before they are deleted, because its window lives on in the
    // retired list.
    pGroup->ResetImageList();
    delete images;
    m_mapGroupImages.RemoveKey(pGroup);
  }
  // Not destroyed here: this may run inside the group's own mouse handling.
  // Its tooltip windows go, though: retired groups stay until the client
  // area goes, and each layout load retires some.
  pGroup->DestroyToolTips();
  m_lstRetiredGroups.AddTail(pGroup);
}

// Moves one tab, by default the active one for nTab = -1, and makes its child the active tab of
// the target. Source and target must both be given; a tab without one of the toolkit's children
// returns FALSE and changes nothing.
BOOL CKitMainClientAreaWnd::MoveChildToTabGroup(CKitTabWnd* pSource, CKitTabWnd* pTarget, int nTab) {
  if (pSource == nullptr || pTarget == nullptr) return FALSE;
  if (nTab == -1) nTab = pSource->GetActiveTab();
  CKitMDIChildWnd* child = nTab >= 0 ? ChildOfTab(pSource, nTab) : nullptr;
  if (child == nullptr) return FALSE;
  const CString label = child->GetFrameText();
  // Removing the tab keeps the child window; its link is then set to the target before the tab is
  // added there.
  pSource->RemoveTab(nTab, TRUE);
  child->m_pEscapeCancelWnd = pTarget;
  pTarget->AddTab(child, label, static_cast<UINT>(-1), TRUE);
  if (pSource->GetTabsNum() > 0) {
    FitChildrenToTabWindow(pSource);
  } else {
    // An emptied source disappears and its neighbour grows, so all groups are refreshed and the
    // target is laid out before the children are fitted.
    RemoveTabGroup(pSource);
    RefreshTabGroups(TRUE);
    pTarget->RecalcLayout();
  }
  FitChildrenToTabWindow(pTarget);
  SelectChildTab(child->GetSafeHwnd());
  // The source's handle is still good even if the group was just removed, since removal only hides
  // and retires the window.
  if (CKitMDIFrameWnd* frame = GetMDIFrame())
    frame->SendMessage(KITM_ON_MOVETOTABGROUP, reinterpret_cast<WPARAM>(pSource->GetSafeHwnd()),
                       reinterpret_cast<LPARAM>(pTarget->GetSafeHwnd()));
  return TRUE;
}

BOOL CKitMainClientAreaWnd::MoveActiveChildToAdjacentGroup(BOOL bNext) {
  CKitTabWnd* group = GetTabGroupOfActiveChild();
  POSITION at = group != nullptr ? m_lstTabGroups.Find(group) : nullptr;
  if (at == nullptr) return FALSE;
  if (bNext)
    m_lstTabGroups.GetNext(at);
  else
    m_lstTabGroups.GetPrev(at);
  // There is no going round: past the first or last group nothing is moved and FALSE is returned.
  if (at == nullptr) return FALSE;
  return MoveChildToTabGroup(group, static_cast<CKitTabWnd*>(m_lstTabGroups.GetAt(at)), -1);
}

BOOL CKitMainClientAreaWnd::SplitActiveChildToNewGroup(BOOL bVertical) {
  CKitTabWnd* group = GetTabGroupOfActiveChild();
  if (group == nullptr) return FALSE;
  CRect rect;
  group->GetWindowRect(rect);
  // The new group gets the right or lower half: with a group 600 wide the left edge moves in by
  // 300.
  if (bVertical)
    rect.left += rect.Width() / 2;
  else
    rect.top += rect.Height() / 2;
  CKitTabWnd* made = InsertTabGroup(group, rect, bVertical);
  return made != nullptr && MoveChildToTabGroup(group, made, -1);
}

// Tells which moves a menu may offer for the active child. Zero means none, as when the active
// child is in no group.
DWORD CKitMainClientAreaWnd::GetMDITabsContextMenuAllowedItems() {
  CKitTabWnd* group = GetTabGroupOfActiveChild();
  if (group == nullptr) return 0;
  DWORD items = 0;
  // A group with one tab cannot be split. With several groups only the present direction is
  // offered, because a row cannot mix both.
  if (group->GetTabsNum() > 1) {
    if (m_lstTabGroups.GetCount() == 1)
      items = MDITAB_NEW_VERT_GROUP | MDITAB_NEW_HORZ_GROUP;
    else
      items = m_nGroupAlignment == 1 ? MDITAB_NEW_VERT_GROUP : MDITAB_NEW_HORZ_GROUP;
  }
  if (m_lstTabGroups.GetHead() != group) items |= MDITAB_MOVE_TO_PREV;
  if (m_lstTabGroups.GetTail() != group) items |= MDITAB_MOVE_TO_NEXT;
  return items;
}

BOOL CKitMainClientAreaWnd::IsMemberOfMDITabGroup(CWnd* pWnd) { return m_bTabGroups && IsGroup(pWnd); }

// Goes by the mark that SelectChildTab sets, so it is null until a child has been selected.
CKitTabWnd* CKitMainClientAreaWnd::GetActiveTabGroup() const {
  for (POSITION pos = m_lstTabGroups.GetHeadPosition(); pos != nullptr;) {
    auto* group = static_cast<CKitTabWnd*>(m_lstTabGroups.GetNext(pos));
    if (group->IsActiveTabGroup()) return group;
  }
  return nullptr;
}

// Looks for the group holding the client's active child and pays no heed to the active mark.
CKitTabWnd* CKitMainClientAreaWnd::GetTabGroupOfActiveChild() const {
  const HWND active = GetActiveChild();
  if (active == nullptr) return nullptr;
  for (POSITION pos = m_lstTabGroups.GetHeadPosition(); pos != nullptr;) {
    auto* group = static_cast<CKitTabWnd*>(m_lstTabGroups.GetNext(pos));
    if (group->FindTabByWindow(active) >= 0) return group;
  }
  return nullptr;
}

CKitTabWnd* CKitMainClientAreaWnd::GetFirstTabGroup() const {
  return m_lstTabGroups.IsEmpty() ? nullptr : static_cast<CKitTabWnd*>(m_lstTabGroups.GetHead());
}

// Takes screen coordinates and compares whole window rectangles, tab strip included.
CKitTabWnd* CKitMainClientAreaWnd::TabGroupFromPoint(CPoint ptScreen) const {
  for (POSITION pos = m_lstTabGroups.GetHeadPosition(); pos != nullptr;) {
    auto* group = static_cast<CKitTabWnd*>(m_lstTabGroups.GetNext(pos));
    CRect rect;
    group->GetWindowRect(rect);
    if (rect.PtInRect(ptScreen)) return group;
  }
  return nullptr;
}

// Finds the group on the other side of a border. Each failure returns null and is traced; unless
// bSilent is set it also asserts, because the last group should have no border to drag.
CKitTabWnd* CKitMainClientAreaWnd::GetNextTabGroup(CKitTabWnd* pGroup, BOOL bSilent) {
  const auto fail = [bSilent]([[maybe_unused]] const char* text) -> CKitTabWnd* {
    TRACE("%s", text);
    if (!bSilent) NV_ASSERT(FALSE, text);
    return nullptr;
  };
  POSITION at = pGroup != nullptr ? m_lstTabGroups.Find(pGroup) : nullptr;
  if (at == nullptr) return fail("Trying to resize a member of tabbed group which is not in the list of groups.\n");
  m_lstTabGroups.GetNext(at);
  if (at == nullptr) return fail("Trying to resize a last member of tabbed group, which should not be resizable.\n");
  auto* next = DYNAMIC_DOWNCAST(CKitTabWnd, m_lstTabGroups.GetAt(at));
  if (next == nullptr) return fail("Next member of tabbed group is NULL, or not a tab window.\n");
  return next;
}

void CKitMainClientAreaWnd::CloseChildren(CKitTabWnd* pTabWnd) {
  if (pTabWnd != nullptr) {
    // Goes from the last tab to the first: closing a child removes its tab, and the lower indexes
    // stay valid.
    for (int i = pTabWnd->GetTabsNum() - 1; i >= 0; --i)
      if (CKitMDIChildWnd* child = ChildOfTab(pTabWnd, i)) child->SendMessage(WM_CLOSE);
    return;
  }
  if (GetSafeHwnd() == nullptr) return;
  // With no tab window given, all children are asked to close. The list is made beforehand and
  // each handle is tested again, because closing one child may take others with it.
  std::vector<HWND> children;
  for (HWND hwnd = ::GetWindow(GetSafeHwnd(), GW_CHILD); hwnd != nullptr; hwnd = ::GetWindow(hwnd, GW_HWNDNEXT))
    if (DYNAMIC_DOWNCAST(CKitMDIChildWnd, CWnd::FromHandlePermanent(hwnd)) != nullptr) children.push_back(hwnd);
  for (HWND hwnd : children)
    if (::IsWindow(hwnd)) ::SendMessage(hwnd, WM_CLOSE, 0, 0);
}

// ---- messages ---------------------------------------------------------------------------

LRESULT CKitMainClientAreaWnd::OnMDIDestroy(WPARAM wParam, LPARAM lParam) {
  // Removes the child's tab while its window still exists, lets Windows destroy the child, then
  // repairs layout and selection.
  CKitMDIFrameWnd* frame = GetMDIFrame();
  const BOOL closing = frame != nullptr && frame->m_bClosing;
  // Redraw is held back to avoid flicker, except while the frame is closing or m_bNoRedrawSuspend
  // is set.
  const BOOL suspend = !closing && !CKitMDIFrameWnd::m_bNoRedrawSuspend;
  if (suspend) SetRedraw(FALSE);
  const HWND hwnd = reinterpret_cast<HWND>(wParam);
  auto* child = DYNAMIC_DOWNCAST(CKitMDIChildWnd, CWnd::FromHandlePermanent(hwnd));
  BOOL layoutChanged = FALSE;
  HWND select = nullptr;
  if (child != nullptr && child->m_pEscapeCancelWnd != nullptr) {
    CKitTabWnd* group = child->m_pEscapeCancelWnd;
    // The link is cut first, so a refresh set off below no longer finds the child in this group.
    child->m_pEscapeCancelWnd = nullptr;
    const int height = group->GetTabsHeight();
    const int tab = group->FindTabByWindow(hwnd);
    if (tab >= 0) {
      // Marked before the tab goes, because a refresh caused by the removal would otherwise give
      // it a new one.
      child->m_bToBeDestroyed = TRUE;
      group->RemoveTab(tab, TRUE);
    }
    if (group->GetTabsNum() > 0) {
      // A tab strip can change its height when a tab goes; only then does the frame need a new
      // layout.
      layoutChanged = height != group->GetTabsHeight();
    } else if (POSITION at = m_lstTabGroups.Find(group)) {
      // Only if the emptied group was the active one must another child be chosen. This is done
      // before RemoveTabGroup, while the group still has its place in the list.
      if (m_lstTabGroups.GetCount() > 1 && group->IsActiveTabGroup()) {
        // The following group (the first after the last) takes over.
        m_lstTabGroups.GetNext(at);
        auto* next = static_cast<CKitTabWnd*>(at != nullptr ? m_lstTabGroups.GetAt(at) : m_lstTabGroups.GetHead());
        const int active = next->GetActiveTab() >= 0 ? next->GetActiveTab() : 0;
        if (CWnd* wnd = next->GetTabWnd(active)) select = wnd->GetSafeHwnd();
      }
      RemoveTabGroup(group);
      layoutChanged = TRUE;
    }
  }
  if (m_wndTab.GetSafeHwnd() != nullptr) {
    const int height = m_wndTab.GetTabsHeight();
    const int tab = m_wndTab.FindTabByWindow(hwnd);
    if (tab >= 0) {
      if (child != nullptr) child->m_bToBeDestroyed = TRUE;
      m_wndTab.RemoveTab(tab, TRUE);
    }
    layoutChanged = layoutChanged || height != m_wndTab.GetTabsHeight();
  }
  // The destruction itself happens here; the handle lookups above need the window alive.
  const LRESULT result = Default();
  if (layoutChanged && frame != nullptr) frame->RecalcLayout(TRUE);
  // Tested again, because destroying one child may have ended the chosen one as well.
  if (!closing && select != nullptr && ::IsWindow(select)) SelectChildTab(select);
  if (suspend) {
    SetRedraw(TRUE);
    if (frame != nullptr) frame->RedrawWindow(nullptr, nullptr, kAllRedraw);
  }
  (void)lParam;
  return result;
}

LRESULT CKitMainClientAreaWnd::OnMDINext(WPARAM wParam, LPARAM lParam) {
  // Without tabs Windows picks the next child by its own order; with tabs the order of the tabs
  // counts, and a nonzero lParam goes backwards.
  if (!m_bMDITabs && !m_bTabGroups) return Default();
  CKitTabWnd* tabs = m_bTabGroups ? GetActiveTabGroup() : &m_wndTab;
  if (tabs == nullptr || tabs->GetSafeHwnd() == nullptr) return 0;
  int tab = tabs->GetActiveTab() + (lParam != 0 ? -1 : 1);
  // Stepping back from the first tab leads to the last tab of the previous group, and from the
  // first group to the last. With a single tab window it goes round within it.
  if (tab < 0) {
    if (m_bTabGroups) {
      POSITION at = m_lstTabGroups.Find(tabs);
      m_lstTabGroups.GetPrev(at);
      tabs = static_cast<CKitTabWnd*>(at != nullptr ? m_lstTabGroups.GetAt(at) : m_lstTabGroups.GetTail());
    }
    tab = tabs->GetTabsNum() - 1;
  } else if (tab >= tabs->GetTabsNum()) {
    if (m_bTabGroups) {
      POSITION at = m_lstTabGroups.Find(tabs);
      m_lstTabGroups.GetNext(at);
      tabs = static_cast<CKitTabWnd*>(at != nullptr ? m_lstTabGroups.GetAt(at) : m_lstTabGroups.GetHead());
    }
    tab = 0;
  }
  CWnd* wnd = tabs->GetTabWnd(tab);
  // Nothing happens when the step leads back to the child it started from, as with a single tab.
  if (wnd != nullptr && wnd->GetSafeHwnd() != reinterpret_cast<HWND>(wParam)) {
    SelectChildTab(wnd->GetSafeHwnd());
    // The tab may already have been its group's active one.
    OnTabActivated(tabs, tab);
  }
  return 0;
}

LRESULT CKitMainClientAreaWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The frame may paint the background itself; only if it declines does the default painting
    // run.
    case WM_ERASEBKGND: {
      CKitMDIFrameWnd* frame = GetMDIFrame();
      if (frame != nullptr && frame->OnEraseMDIClientBackground(CDC::FromHandle(reinterpret_cast<HDC>(wParam))))
        return TRUE;
      break;
    }
    case WM_STYLECHANGING:
      if (wParam == static_cast<WPARAM>(GWL_EXSTYLE) && !KeepsClientEdge()) {
        auto* change = reinterpret_cast<STYLESTRUCT*>(lParam);
        change->styleNew = change->styleOld & ~WS_EX_CLIENTEDGE;
      }
      break;
    case WM_MDISETMENU: {
      CKitMDIFrameWnd* frame = GetMDIFrame();
      // When the frame has dealt with the menu, or there is no frame, a null menu is passed on,
      // which tells the client to leave the frame's menu unchanged.
      if (frame == nullptr || frame->OnSetMenu(reinterpret_cast<HMENU>(wParam))) wParam = 0;
      return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_MDIREFRESHMENU: {
      // The default handling comes first, and the frame then looks up its window menu again in the
      // menu bar's default menu.
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      CKitMDIFrameWnd* frame = GetMDIFrame();
      if (frame != nullptr && frame->GetMenuBar() != nullptr)
        frame->m_hWindowMenu = frame->GetWindowMenuPopup(frame->GetMenuBar()->GetDefaultMenu());
      return result;
    }
    case WM_MDIDESTROY:
      return OnMDIDestroy(wParam, lParam);
    case WM_MDINEXT:
      return OnMDINext(wParam, lParam);
    case kRefreshTabsRequest:
      RefreshTabs(FALSE);
      return 0;
    default:
      break;
  }
  if (message == KITM_ON_HSCROLL) return 0;
  if (message == KITM_ONCHANGE_ACTIVE_TAB) {
    auto* tabs = reinterpret_cast<CKitBaseTabWnd*>(lParam);
    // The pointer comes with the message, so it is checked against the group list before it is
    // used as a group.
    if (IsGroup(tabs)) OnTabActivated(static_cast<CKitTabWnd*>(tabs), static_cast<int>(wParam));
    return 0;
  }
  if (message == KITM_ON_MOVE_TAB) {
    // A group's tab moved: the frame hears it as from any tab window.
    if (CKitMDIFrameWnd* frame = GetMDIFrame()) return frame->SendMessage(message, wParam, lParam);
    return 0;
  }
  if (message == KITM_GETDRAGBOUNDS) return OnGetDragBounds(wParam, lParam);
  if (message == KITM_ON_DRAGCOMPLETE) return OnDragComplete(wParam, lParam);
  if (message == KITM_ON_TABGROUPMOUSEMOVE) return OnTabGroupMouseMove(wParam, lParam);
  if (message == KITM_ON_MOVETABCOMPLETE) return OnMoveTabComplete(wParam, lParam);
  // A cancelled drag only has to take its frame off the screen; nothing has been moved yet.
  if (message == KITM_ON_CANCELTABMOVE) {
    EraseDropFrame();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- tab and border drags ------------------------------------------------------------

void CKitMainClientAreaWnd::DrawDropFrame(const CRect* pNew, const CRect* pOld) {
  // Draws on the desktop by inversion: the old frame vanishes by being drawn again, so pOld must
  // be exactly what was drawn last. Null stands for no frame.
  const CRect empty(0, 0, 0, 0);
  CWindowDC dc(GetDesktopWindow());
  dc.DrawDragRect(pNew != nullptr ? *pNew : empty, CSize(4, 4), pOld != nullptr ? *pOld : empty, CSize(4, 4));
}

void CKitMainClientAreaWnd::EraseDropFrame() {
  DrawDropFrame(nullptr, &m_rectDropFrame);
  // m_rectDropFrame mirrors what is on the screen; once emptied, a second erase draws nothing.
  m_rectDropFrame.SetRectEmpty();
}

// Fills in how far a border may be dragged, in screen coordinates, and returns 1; 0 means the
// border cannot move.
LRESULT CKitMainClientAreaWnd::OnGetDragBounds(WPARAM wParam, LPARAM lParam) {
  auto* tabs = DYNAMIC_DOWNCAST(CKitTabWnd, CWnd::FromHandlePermanent(reinterpret_cast<HWND>(wParam)));
  if (!m_bTabGroups || m_lstTabGroups.IsEmpty() || tabs == nullptr || lParam == 0) return 0;
  CKitTabWnd* next = GetNextTabGroup(tabs, FALSE);
  if (next == nullptr) return 0;
  CRect a, b;
  tabs->GetWindowRect(a);
  next->GetWindowRect(b);
  CRect bounds;
  // The range is both groups together, less a margin at either end so that neither shrinks away.
  // Groups at 0 to 300 and 300 to 700 with a margin of 40 allow 40 to 660.
  bounds.UnionRect(a, b);
  if (m_nGroupAlignment == 1) {
    bounds.left += m_nResizeMargin;
    bounds.right -= m_nResizeMargin;
  } else {
    bounds.top += m_nResizeMargin;
    bounds.bottom -= m_nResizeMargin;
  }
  *reinterpret_cast<RECT*>(lParam) = bounds;
  return 1;
}

// Applies a finished border drag. lParam holds the wanted rectangle of the first group in screen
// coordinates.
LRESULT CKitMainClientAreaWnd::OnDragComplete(WPARAM wParam, LPARAM lParam) {
  auto* tabs = DYNAMIC_DOWNCAST(CKitTabWnd, CWnd::FromHandlePermanent(reinterpret_cast<HWND>(wParam)));
  if (!m_bTabGroups || m_lstTabGroups.IsEmpty() || tabs == nullptr || lParam == 0) return 0;
  CKitTabWnd* next = GetNextTabGroup(tabs, FALSE);
  if (next == nullptr) return 0;
  CRect wanted(*reinterpret_cast<const RECT*>(lParam));
  ScreenToClient(wanted);
  // Only the size is taken over; the group's top left corner stays where it is.
  tabs->SetWindowPos(nullptr, 0, 0, wanted.Width(), wanted.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The successor keeps its far edge and gives or takes the difference. With groups at 0 to 300
  // and 300 to 700, a wanted right edge of 350 leaves it 350 to 700, and the other groups do not
  // move.
  CRect rest = WindowRectIn(next, this);
  if (m_nGroupAlignment == 1)
    rest.left = wanted.right;
  else
    rest.top = wanted.bottom;
  next->SetWindowPos(nullptr, rest.left, rest.top, rest.Width(), rest.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  FitChildrenToTabWindow(tabs);
  FitChildrenToTabWindow(next);
  return 1;
}

// Shows during a tab drag where a drop would lead. The frame drawn here is also the record
// OnMoveTabComplete decides by, so the two must agree on its meaning.
LRESULT CKitMainClientAreaWnd::OnTabGroupMouseMove(WPARAM /*wParam*/, LPARAM lParam) {
  // The dragging group is found by its mouse capture, not by the message.
  auto* source = DYNAMIC_DOWNCAST(CKitTabWnd, CWnd::GetCapture());
  if (source == nullptr) return 0;
  // One group with one tab has nowhere to go.
  if (m_lstTabGroups.GetCount() == 1 && source->GetTabsNum() == 1) return 0;
  // The casts through short keep the sign, since a captured mouse left of or above the window
  // gives negative coordinates.
  CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  // Over its own tab strip the drag is no move between groups, so any frame is taken away.
  if (source->HitTabArea(point)) {
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    EraseDropFrame();
    return 0;
  }
  source->ClientToScreen(&point);
  if (s_hcurDropInside == nullptr) {
    CKitLocalResource local;
    s_hcurDropInside = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kCursorDropInside));
    s_hcurDropOutside = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kCursorDropOutside));
  }
  CRect client;
  GetClientRect(client);
  ClientToScreen(client);
  if (!client.PtInRect(point)) {
    ::SetCursor(s_hcurDropOutside);
    EraseDropFrame();
    return 1;
  }
  ::SetCursor(s_hcurDropInside);
  CKitTabWnd* group = TabGroupFromPoint(point);
  if (group == nullptr) {
    EraseDropFrame();
    return 0;
  }
  CRect rect;
  group->GetWindowRect(rect);
  // An existing row fixes the direction; otherwise the nearer edge decides. In a group of 800 by
  // 600 the point (780,300) is 20 from the right and 300 from the bottom, so the groups would
  // stand side by side; (400,590) would stack them.
  const BOOL vertical =
      m_nGroupAlignment == 1 || (m_nGroupAlignment == 0 && rect.right - point.x < rect.bottom - point.y);
  CRect zone = rect;
  CRect frame = rect;
  if (vertical) {
    // The pointer must be in the narrow strip at the edge, but the frame shows the whole half the
    // new group would take.
    zone.left = rect.right - m_nNewGroupZone;
    frame.left = rect.right - rect.Width() / 2;
  } else {
    zone.top = rect.bottom - m_nNewGroupZone;
    frame.top = rect.bottom - rect.Height() / 2;
  }
  if (zone.PtInRect(point)) {
    // Splitting a group off its own only tab would change nothing, so no frame is offered.
    if (group == source && source->GetTabsNum() == 1) frame.SetRectEmpty();
  } else if (group == source) {
    frame.SetRectEmpty();
  } else {
    CPoint inGroup = point;
    group->ScreenToClient(&inGroup);
    // Over another group's tabs the frame is that group's whole page. This exact rectangle later
    // means joining the group instead of making a new one.
    if (group->HitTabArea(inGroup)) {
      frame = group->GetWindowArea();
      group->ClientToScreen(frame);
    } else {
      frame.SetRectEmpty();
    }
  }
  // The old frame is erased and the new one drawn in one call, and only then is the new one
  // remembered.
  DrawDropFrame(&frame, &m_rectDropFrame);
  m_rectDropFrame = frame;
  m_bDropVertical = vertical;
  return 1;
}

LRESULT CKitMainClientAreaWnd::OnMoveTabComplete(WPARAM wParam, LPARAM lParam) {
  // Copied first, because erasing empties the member.
  const CRect last = m_rectDropFrame;
  EraseDropFrame();
  auto* source = DYNAMIC_DOWNCAST(CKitTabWnd, CWnd::FromHandlePermanent(reinterpret_cast<HWND>(wParam)));
  if (source == nullptr) return 0;
  CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  source->ClientToScreen(&point);
  CKitTabWnd* group = TabGroupFromPoint(point);
  if (group == nullptr) return 0;
  BOOL handled = TRUE;
  // An empty frame means the tab was dropped on no marked target; the frame window may then show a
  // menu of the allowed moves.
  if (last.IsRectEmpty()) {
    handled = FALSE;
    const DWORD allowed = GetMDITabsContextMenuAllowedItems();
    if (allowed != 0)
      if (CKitMDIFrameWnd* frame = GetMDIFrame()) {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        handled = frame->OnShowMDITabContextMenu(cursor, allowed, TRUE);
      }
  }
  CRect area = group->GetWindowArea();
  group->ClientToScreen(area);
  // With no menu shown or handled, a default applies: a drop on another group moves the tab there,
  // and a drop on its own group splits it.
  if (!handled) {
    if (group != source) {
      MoveChildToTabGroup(source, group, -1);
    } else if (source->GetTabsNum() > 1) {
      CRect half = area;
      // The new group takes the lower half in a stacked row; side by side, or with no direction
      // yet, it takes the right half.
      if (m_nGroupAlignment == 2)
        half.top = area.bottom - area.Height() / 2;
      else
        half.left = area.right - area.Width() / 2;
      if (CKitTabWnd* made = InsertTabGroup(source, half, m_nGroupAlignment != 2))
        MoveChildToTabGroup(source, made, -1);
    }
    return 0;
  }
  // The menu has dealt with the drop, so nothing is left to do.
  if (last.IsRectEmpty()) return 0;
  // A frame equal to the page was drawn over the tab strip and means joining; any other frame is
  // the place of a new group next to the one under the pointer.
  if (last == area) {
    MoveChildToTabGroup(source, group, -1);
  } else if (CKitTabWnd* made = InsertTabGroup(group, last, m_bDropVertical)) {
    MoveChildToTabGroup(source, made, -1);
  }
  return 0;
}
