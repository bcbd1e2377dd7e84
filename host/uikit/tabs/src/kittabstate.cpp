// Tab colours (own, automatic and the active tab's), tooltips asked of the
// owner, and the tab state the tabbed bars keep in the docking layout.
#include "kitbasetabwnd.h"

#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kittoplevelframe.h"
#include "kitstartup.h"
#include "kittabbedcontrolbar.h"

// Keeps the tab colours, fetches tooltip text on demand and moves the tab state in and out of an
// archive. Restoring takes two calls: Serialize reads into a list without touching the live tabs,
// then ApplyRestoredTabInfo gathers the bars the list names and sets labels, colours, order and
// the active tab. A tab background or active tab colour of -1 means none was chosen, which lets
// the automatic palette or the global window colours step in. RedrawNow repaints at once and does
// nothing before the window exists.
void CKitBaseTabWnd::RedrawNow() {
  if (GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ----------------------------------------------------------------- colours

COLORREF CKitBaseTabWnd::GetTabBkColor(int iTab) const {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr) return (COLORREF)-1;
  // With eight colours, tab 9 takes entry 9 % 8 = 1, the second. The size test also keeps the
  // modulo from dividing by zero.
  if (tab->m_clrBack == (COLORREF)-1 && m_bIsAutoColor && m_arAutoColors.GetSize() > 0) {
    // Taken once and kept, so the tab keeps its colour when tabs move.
    tab->m_clrBack = m_arAutoColors[iTab % m_arAutoColors.GetSize()];
  }
  return tab->m_clrBack;
}

// Asks through GetTabBkColor, so with automatic colours on the question itself can give a tab its
// colour.
BOOL CKitBaseTabWnd::IsColored() const {
  for (int i = 0; i < m_iTabsNum; ++i)
    if (GetTabBkColor(i) != (COLORREF)-1) return TRUE;
  return FALSE;
}

void CKitBaseTabWnd::InitAutoColors() {
  // A palette given to SetAutoColors is the caller's and is not overwritten here.
  if (!m_bIsDefaultAutoColor) return;
  m_arAutoColors.RemoveAll();
  // Above 8 bits per pixel there are eight soft colours; at 8 or fewer, five plain ones.
  if (globalData.nBitsPerPixel > 8) {
    static const COLORREF kColors[] = {RGB(148, 175, 230), RGB(255, 219, 117), RGB(189, 205, 159), RGB(240, 158, 159),
                                       RGB(186, 166, 225), RGB(154, 191, 180), RGB(247, 182, 131), RGB(213, 164, 187)};
    for (COLORREF c : kColors) m_arAutoColors.Add(c);
  } else {
    static const COLORREF kColors[] = {RGB(0, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255), RGB(192, 192, 192),
                                       RGB(255, 255, 0)};
    for (COLORREF c : kColors) m_arAutoColors.Add(c);
  }
}

void CKitBaseTabWnd::EnableAutoColor(BOOL bEnable) {
  // Clears every tab's background, a colour set by hand included, because m_clrBack does not
  // record where its value came from.
  if (m_bIsAutoColor && !bEnable)
    for (int i = 0; i < m_iTabsNum; ++i) m_arTabs[i]->m_clrBack = (COLORREF)-1;
  m_bIsAutoColor = bEnable;
  InitAutoColors();
  RedrawNow();
}

void CKitBaseTabWnd::SetAutoColors(const CArray<COLORREF, COLORREF>& arColors) {
  // GetTabBkColor picks from the palette only for tabs at -1, so without this reset the tabs would
  // keep colours of the old palette.
  for (int i = 0; i < m_iTabsNum; ++i) m_arTabs[i]->m_clrBack = (COLORREF)-1;
  m_arAutoColors.RemoveAll();
  if (arColors.GetSize() > 0) {
    m_arAutoColors.Copy(arColors);
    m_bIsDefaultAutoColor = FALSE;
  } else {
    // An empty array brings the built-in palette back. The flag is set first because
    // InitAutoColors returns at once while it is FALSE.
    m_bIsDefaultAutoColor = TRUE;
    InitAutoColors();
  }
  RedrawNow();
}

void CKitBaseTabWnd::SetActiveTabColor(COLORREF clr) {
  m_clrActiveTabBk = clr;
  // The brush object has to be empty before CreateSolidBrush can attach a new handle to it.
  if (m_brActiveTab.GetSafeHandle() != nullptr) m_brActiveTab.DeleteObject();
  m_brActiveTab.CreateSolidBrush(GetActiveTabColor());
}

COLORREF CKitBaseTabWnd::GetActiveTabColor() const {
  return m_clrActiveTabBk == (COLORREF)-1 ? globalData.clrWindow : m_clrActiveTabBk;
}

COLORREF CKitBaseTabWnd::GetActiveTabTextColor() const {
  return m_clrActiveTabFg == (COLORREF)-1 ? globalData.clrWindowText : m_clrActiveTabFg;
}

// ---------------------------------------------------------------- tooltips

BOOL CKitBaseTabWnd::EnableCustomToolTips(BOOL bEnable) {
  // The negations compare truth values, so 2 and TRUE count as the same setting.
  if (!m_bCustomToolTips == !bEnable) return TRUE;
  m_bCustomToolTips = bEnable;
  if (m_ToolTip.GetSafeHwnd() == nullptr) return TRUE;
  for (int i = 0; i < m_iTabsNum; ++i) {
    CKitTabInfo* tab = m_arTabs[i];
    if (bEnable) {
      TOOLINFO info{};
      info.cbSize = sizeof info;
      CRect rect(0, 0, 0, 0);
      // The tool's rectangle is read before the tool is deleted, so the new one covers the same
      // area. With LPSTR_TEXTCALLBACK the control asks for the text each time, which is the
      // request OnNeedTipText answers.
      if (m_ToolTip.GetToolInfo(&info, this, tab->m_iTabID)) rect = info.rect;
      m_ToolTip.DelTool(this, tab->m_iTabID);
      m_ToolTip.AddTool(this, LPSTR_TEXTCALLBACK, &rect, tab->m_iTabID);
    } else {
      m_ToolTip.UpdateTipText(tab->m_strText, this, tab->m_iTabID);
    }
  }
  RecalcLayout();
  return TRUE;
}

BOOL CKitBaseTabWnd::OnNeedTipText(UINT, NMHDR* pNMH, LRESULT* pResult) {
  // Requests from any other tooltip control are left unhandled.
  if (m_ToolTip.GetSafeHwnd() == nullptr || pNMH == nullptr || pNMH->hwndFrom != m_ToolTip.GetSafeHwnd()) return FALSE;
  auto* info = reinterpret_cast<TOOLTIPTEXT*>(pNMH);
  NV_ASSERT((info->uFlags & TTF_IDISHWND) == 0, "tab tools are told apart by their ids");

  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  m_TooltipRequest.m_pTabWnd = this;
  m_TooltipRequest.m_nTabIndex = GetTabFromPoint(point);
  m_TooltipRequest.m_strText.Empty();
  CWnd* parent = GetParent();
  // The parent is asked first and the top-level frame second, with the same request, so the frame
  // sees the parent's text and can replace it. A frame that is also the parent is asked once.
  if (parent != nullptr) parent->SendMessage(KITM_ON_GET_TAB_TOOLTIP, 0, reinterpret_cast<LPARAM>(&m_TooltipRequest));
  CFrameWnd* frame = KitGetTopLevelFrame(this);
  if (frame != nullptr && frame != parent)
    frame->SendMessage(KITM_ON_GET_TAB_TOOLTIP, 0, reinterpret_cast<LPARAM>(&m_TooltipRequest));
  if (m_TooltipRequest.m_strText.IsEmpty()) return FALSE;
  // The tooltip gets a pointer into the request's string, not a copy. The request is a member so
  // that the text outlives this call.
  info->lpszText = const_cast<LPSTR>(static_cast<LPCTSTR>(m_TooltipRequest.m_strText));
  if (pResult != nullptr) *pResult = 0;
  return TRUE;
}

// ------------------------------------------------------------- saved state

void CKitBaseTabWnd::Serialize(CArchive& ar) {
  // The order and types written here must match the reads below, as the archive carries no field
  // names.
  if (ar.IsStoring()) {
    ar << m_iTabsNum;
    for (int i = 0; i < m_iTabsNum; ++i) {
      CKitTabInfo* tab = m_arTabs[i];
      CWnd* wnd = tab->m_pWnd;
      ar << tab->m_strText;
      ar << static_cast<int>(tab->m_bVisible);
      // A tab whose window is missing or has no handle is stored with id 0.
      ar << static_cast<int>(wnd != nullptr && wnd->GetSafeHwnd() != nullptr ? wnd->GetDlgCtrlID() : 0);
      ar << static_cast<int>(tab->m_bIsDetachable);
      ar << static_cast<DWORD>(tab->m_clrText);
      ar << static_cast<DWORD>(tab->m_clrBack);
    }
    ar << m_iActiveTab;
    ar << static_cast<int>(m_location);
    return;
  }
  // Loading fills the restored list only; the live tabs wait for
  // ApplyRestoredTabInfo. A short or foreign archive throws, and the list
  // read before stays as it was.
  CList<CKitRestoredTabInfo, const CKitRestoredTabInfo&> restored;
  int count = 0;
  ar >> count;
  // Zero is a valid count and gives an empty list; only a negative one is rejected.
  if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex);
  for (int i = 0; i < count; ++i) {
    CKitRestoredTabInfo info;
    int visible = 0, id = 0, detachable = 0;
    DWORD text = 0, back = 0;
    ar >> info.m_strText;
    ar >> visible >> id >> detachable >> text >> back;
    info.m_bVisible = visible;
    info.m_nControlBarID = static_cast<UINT>(id);
    info.m_bIsDetachable = detachable;
    info.m_clrText = text;
    info.m_clrBack = back;
    restored.AddTail(info);
  }
  int active = 0, location = 0;
  ar >> active >> location;
  // The archive is fully read by now, so a failed read can no longer leave the list half replaced.
  m_lstRestoredTabInfo.RemoveAll();
  for (POSITION pos = restored.GetHeadPosition(); pos != nullptr;) m_lstRestoredTabInfo.AddTail(restored.GetNext(pos));
  m_iRestoredActiveTab = active;
  // Any value other than LOCATION_TOP is taken as bottom.
  m_restoredLocation = location == LOCATION_TOP ? LOCATION_TOP : LOCATION_BOTTOM;
}

// Works on the list Serialize read. Entries whose bar cannot be found are skipped, and saved
// positions are applied only with bUseTabIndexes.
void CKitBaseTabWnd::ApplyRestoredTabInfo(BOOL bUseTabIndexes) {
  CWnd* parent = GetParent();
  auto* parentBar = DYNAMIC_DOWNCAST(CKitBaseTabbedBar, parent);

  // Pass one: bars named by the state but not yet here come from wherever
  // they are now.
  for (POSITION pos = m_lstRestoredTabInfo.GetHeadPosition(); pos != nullptr;) {
    const CKitRestoredTabInfo& info = m_lstRestoredTabInfo.GetNext(pos);
    CKitTabInfo* found = nullptr;
    FindTabByBarID(info.m_nControlBarID, found);
    if (found != nullptr) continue;
    CKitDockManager* manager = globalUtils.GetDockManager(KitGetParentFrame(this));
    // Without a dock manager or a tabbed bar as parent nothing can be fetched; pass two then
    // updates just the tabs already here.
    if (manager == nullptr || parentBar == nullptr) continue;
    auto* bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, manager->FindControlBarById(info.m_nControlBarID, TRUE));
    // A tab of another tabbed bar is not on the manager's list.
    for (POSITION p = CKitTabbedControlBar::m_lstTabbedControlBars.GetHeadPosition(); bar == nullptr && p != nullptr;) {
      // The list holds bare handles, so each is checked for a live window and a permanent object
      // before use.
      const HWND hwnd = CKitTabbedControlBar::m_lstTabbedControlBars.GetNext(p);
      auto* other = ::IsWindow(hwnd) ? DYNAMIC_DOWNCAST(CKitBaseTabbedBar, CWnd::FromHandlePermanent(hwnd)) : nullptr;
      if (other != nullptr && other != parentBar)
        bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, other->FindBarByID(info.m_nControlBarID));
    }
    // A tabbed bar cannot become a tab of itself.
    if (bar == nullptr || bar == parentBar) continue;
    if (bar->IsTabbed()) {
      auto* oldTabs = DYNAMIC_DOWNCAST(CKitBaseTabWnd, bar->GetParent());
      auto* oldBar = oldTabs != nullptr ? DYNAMIC_DOWNCAST(CKitBaseTabbedBar, oldTabs->GetParent()) : nullptr;
      // Moved before RemoveControlBar for the reason given in LeaveTabGroup: an emptied bar that
      // goes would take this one with it.
      bar->SetParent(parent);
      // A bar left without tabs (one the program grouped in code before the
      // layout came) gives its place in the layout up.
      if (oldBar != nullptr && oldBar->RemoveControlBar(bar) && oldBar->GetTabsNum() == 0)
        oldBar->ShowControlBar(FALSE, FALSE, FALSE);
      bar->EnableGripper(TRUE);
      bar->ShowWindow(SW_SHOW);
    }
    // The bar gives up auto-hide, then its mini frame, then its slider, so that no earlier holder
    // still counts it when it is attached below.
    if (bar->IsAutoHideMode()) bar->SetAutoHideMode(FALSE, CBRS_ALIGN_ANY);
    if (auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, bar->GetParentMiniFrame(TRUE))) mini->RemoveControlBar(bar);
    // A docked bar leaves its side's layout before it moves: under a tabbed
    // bar that floats it would count as floating and keep its place there.
    if (bar->GetDefaultSlider() != nullptr) bar->UndockControlBar(TRUE);
    bar->SetParent(parent);
    bar->AttachToTabWnd(parentBar, DOCK_ON_LOAD, FALSE);
  }

  // Pass two: labels, colours, visibility and, when asked, order.
  int visible = 0, i = 0;
  // The loop header advances i even when an entry is skipped, so i counts in the saved order, as
  // m_iRestoredActiveTab does.
  for (POSITION pos = m_lstRestoredTabInfo.GetHeadPosition(); pos != nullptr; ++i) {
    const CKitRestoredTabInfo& info = m_lstRestoredTabInfo.GetNext(pos);
    CKitTabInfo* tab = nullptr;
    // Looked up afresh for each entry, since earlier swaps may have moved the tab.
    int index = FindTabByBarID(info.m_nControlBarID, tab);
    if (tab == nullptr) continue;
    tab->m_strText = info.m_strText;
    tab->m_clrText = info.m_clrText;
    tab->m_clrBack = info.m_clrBack;
    tab->m_bIsDetachable = info.m_bIsDetachable;
    ShowTab(index, info.m_bVisible, FALSE, FALSE);
    if (info.m_bVisible) ++visible;
    if (bUseTabIndexes && i < m_iTabsNum) {
      // For live tabs A, B, C and saved order C, A, B: C at 2 swaps with 0, giving C, B, A; then A
      // at 2 swaps with 1, giving C, A, B. B is then in place.
      if (index != i) SwapTabs(index, i);
      if (i == m_iRestoredActiveTab && tab->m_pWnd != nullptr && tab->m_pWnd->GetSafeHwnd() != nullptr)
        tab->m_pWnd->ShowWindow(SW_SHOW);
    }
  }
  if (visible > 0) {
    // The saved active index counts in the saved order; kept in our own
    // order it may name a tab the state hides, whose window must stay hidden.
    int target = m_iRestoredActiveTab;
    // With three tabs and a saved index of 4, the first visible tab is used instead.
    if (target < 0 || target >= m_iTabsNum || !m_arTabs[target]->m_bVisible) GetFirstVisibleTab(target);
    if (!SetActiveTab(target)) SetActiveTab(0);
  } else if (parentBar != nullptr) {
    // No restored tab is to be shown, so the whole tabbed bar is hidden instead of standing empty.
    parentBar->ShowControlBar(FALSE, FALSE, FALSE);
  }
  RecalcLayout();
}
