// A frame's bars: docking, floating, showing, and where they are kept in
// the application's profile between runs.
#include <mfc/app.h>
#include <mfc/bars.h>

#include <algorithm>

// ============================================================ frame and bars
void CFrameWnd::AddControlBar(CControlBar* pBar) {
  // Docking and floating both call this every time, so the search keeps a bar that moves around
  // from being listed twice. A duplicate would be recorded twice by GetDockState.
  if (std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) == m_listControlBars.end()) {
    m_listControlBars.push_back(pBar);
  }
}

// Only the list entry goes: the bar is neither undocked nor destroyed here. A bar that was never
// listed leaves the list unchanged.
void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
  m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), pBar),
                          m_listControlBars.end());
}

// The id is read from the bar's window, so a bar whose window does not exist yet, or no longer
// does, cannot be found. If two bars share an id, the one added first wins.
CControlBar* CFrameWnd::GetControlBar(UINT nID) {
  for (CControlBar* bar : m_listControlBars) {
    if (bar->m_hWnd && static_cast<UINT>(bar->GetDlgCtrlID()) == nID) return bar;
  }
  return nullptr;
}

// May be called again with more sides: a side whose dock bar window already exists is passed over.
// New dock bars join the same list as ordinary bars, which is how GetDockState records their rows
// and SetDockState finds them by id.
void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
  struct Side {
    DWORD align;
    UINT id;
  } sides[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
               {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
               {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
               {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};
  for (const Side& side : sides) {
    if (!(dwDockStyle & side.align) || ::GetDlgItem(m_hWnd, static_cast<int>(side.id))) continue;
    auto* dock = new CDockBar;
    // The frame's list holds plain pointers and does not own the dock bar, so the object has to
    // free itself along with its window.
    dock->m_bAutoDelete = TRUE;
    if (!dock->Create(this, WS_CHILD | WS_VISIBLE | side.align, side.id)) {
      delete dock;
      continue;
    }
    AddControlBar(dock);
  }
  m_pFloatingFrameClass = RUNTIME_CLASS(CMiniDockFrameWnd);
}

// Turns a dock bar id into the dock bar itself; id 0 means choose a side from the bar's own
// styles. When no dock bar is found the call does nothing and the bar stays where it was.
void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
  CDockBar* dock = nullptr;
  if (nDockBarID) {
    dock = dynamic_cast<CDockBar*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(nDockBarID))));
  } else {
    // The side the bar was created on (a bar made with CBRS_LEFT docks on
    // the left); else the first side the bar may use.
    const std::pair<DWORD, UINT> order[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                                            {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                                            {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                                            {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};
    auto dockBar = [this](UINT id) {
      return dynamic_cast<CDockBar*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(id))));
    };
    for (const auto& [align, id] : order) {
      // The creation side counts only if the bar is also allowed to dock there. A bar made with
      // CBRS_LEFT that may use left and top goes left, although top comes first in the table.
      if ((pBar->m_dwStyle & CBRS_ALIGN_ANY) != align || !(pBar->m_dwDockStyle & align)) continue;
      dock = dockBar(id);
    }
    for (const auto& [align, id] : order) {
      // Reached with dock still null when the creation side is not allowed or has no dock bar.
      // Allowed sides are then tried in table order, and one without a dock bar leaves dock null
      // so the next gets its turn.
      if (dock) break;
      if (pBar->m_dwDockStyle & align) dock = dockBar(id);
    }
  }
  if (dock) DockControlBar(pBar, dock, lpRect);
}

// The bar gets its site and its place in the list before the dock bar takes it in. The layout
// comes last, since it has to see the new arrangement.
void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect) {
  if (!pBar || !pDockBar) return;
  if (pBar->m_pDockContext) pBar->m_pDockContext->m_uMRUDockID = static_cast<UINT>(pDockBar->GetDlgCtrlID());
  pBar->m_pDockSite = this;
  AddControlBar(pBar);
  pDockBar->DockControlBar(pBar, lpRect);
  RecalcLayout();
}

// A bar that already floats keeps its mini frame and is only moved, so dwStyle matters just when a
// new frame is made.
void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle) {
  if (!pBar) return;
  pBar->m_pDockSite = this;
  AddControlBar(pBar);
  CMiniDockFrameWnd* mini = nullptr;
  if (pBar->IsFloating()) {
    mini = dynamic_cast<CMiniDockFrameWnd*>(pBar->m_pDockBar->GetParent());
  }
  if (!mini) {
    mini = new CMiniDockFrameWnd;
    if (!mini->Create(this, dwStyle)) {
      delete mini;
      return;
    }
    // Done only once the mini frame exists, so a failed Create leaves the bar in its former place.
    mini->m_wndDockBar.DockControlBar(pBar);
  }
  if (pBar->m_pDockContext) pBar->m_pDockContext->m_ptMRUFloatPos = point;
  // SWP_NOSIZE makes the two zeros meaningless: only the position changes here, and the size is
  // left to the mini frame's RecalcLayout below.
  mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  mini->RecalcLayout();
  // A hidden bar can be floated without an empty frame popping up; ShowControlBar shows the frame
  // later. SW_SHOWNA leaves the activation where it is.
  if (pBar->IsVisible()) mini->ShowWindow(SW_SHOWNA);
  RecalcLayout();
}

// With bDelay set the layout is put off, which suits a caller changing many bars in a row;
// SetDockState does this and lays out once at the end.
void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
  if (!pBar || !pBar->m_hWnd) return;
  pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
  if (pBar->IsFloating()) {
    // The floating frame shows while its bar does.
    if (CWnd* mini = pBar->m_pDockBar->GetParent()) {
      // The count is taken after the bar itself was shown or hidden. With two bars in one floating
      // frame, hiding the first leaves a count of 1 and the frame stays; hiding the second gives 0
      // and the frame goes too.
      mini->ShowWindow(pBar->m_pDockBar->GetDockedVisibleCount() ? SW_SHOWNA : SW_HIDE);
      if (auto* frame = dynamic_cast<CFrameWnd*>(mini)) frame->RecalcLayout();
    }
  }
  if (bDelay) DelayRecalcLayout();
  else RecalcLayout();
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI) {
  // Any id other than the caps and num indicators is treated as scroll lock.
  int vk = pCmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
  // The low bit of GetKeyState is the toggle state; the high bit would tell whether the key is
  // held down.
  pCmdUI->Enable((::GetKeyState(vk) & 1) != 0);
}

// ================================================================ dock state
void CFrameWnd::GetDockState(CDockState& state) const {
  state.Clear();
  for (CControlBar* bar : m_listControlBars) {
    if (!bar->m_hWnd) continue;
    CControlBarInfo info;
    info.m_nBarID = static_cast<UINT>(bar->GetDlgCtrlID());
    info.m_bVisible = bar->IsVisible();
    info.m_bHorz = bar->IsHorz();
    info.m_bDockBar = bar->IsDockBar();
    info.m_bFloating = bar->IsFloating();
    if (bar->m_pDockContext) info.m_uMRUDockID = bar->m_pDockContext->m_uMRUDockID;
    if (info.m_bFloating) {
      CRect r;
      // The position saved is that of the mini frame, not of the bar inside it, because
      // FloatControlBar places the frame at this point.
      bar->m_pDockBar->GetParent()->GetWindowRect(&r);
      info.m_pointPos = r.TopLeft();
    }
    if (info.m_bDockBar) {
      const auto& rows = static_cast<CDockBar*>(bar)->Rows();
      for (size_t i = 0; i < rows.size(); ++i) {
        // A 0 parts one row from the next, with none before the first. Rows {101, 102} and {103}
        // become 101, 102, 0, 103.
        if (i) info.m_arrBarID.push_back(0);
        for (CControlBar* docked : rows[i]) info.m_arrBarID.push_back(static_cast<UINT>(docked->GetDlgCtrlID()));
      }
    }
    state.m_arrBarInfo.push_back(info);
  }
}

// Listed bars that the state does not mention are not docked, floated, shown or hidden here.
void CFrameWnd::SetDockState(const CDockState& state) {
  // Dock bars first, each with its bars in their rows; then floating bars;
  // then who shows. Ids this frame does not have are passed over.
  for (const CControlBarInfo& info : state.m_arrBarInfo) {
    if (!info.m_bDockBar) continue;
    auto* dock = dynamic_cast<CDockBar*>(GetControlBar(info.m_nBarID));
    if (!dock) continue;
    // For 101, 102, 0, 103: 101 starts a row, 102 gets the rectangle of 101, the 0 sets the flag
    // again and 103 starts the next row. An unknown id leaves the flag alone, so if 101 is gone,
    // 102 starts the row instead.
    bool newRow = true;
    for (UINT id : info.m_arrBarID) {
      if (id == 0) {
        newRow = true;
        continue;
      }
      CControlBar* bar = GetControlBar(id);
      if (!bar || bar->IsDockBar()) continue;
      CRect at;
      const CRect* where = nullptr;
      if (!newRow && bar->m_hWnd && dock->m_hWnd && !dock->Rows().empty()) {
        // Same row as the last one placed.
        CControlBar* prev = dock->Rows().back().back();
        prev->GetWindowRect(&at);
        where = &at;
      }
      DockControlBar(bar, dock, where);
      newRow = false;
    }
  }
  for (const CControlBarInfo& info : state.m_arrBarInfo) {
    if (info.m_bDockBar || !info.m_bFloating) continue;
    if (CControlBar* bar = GetControlBar(info.m_nBarID)) {
      // Only floating bars need this, since DockControlBar records the id itself for docked ones.
      // FloatControlBar changes just the floating position, so the value survives the next call.
      if (bar->m_pDockContext) bar->m_pDockContext->m_uMRUDockID = info.m_uMRUDockID;
      FloatControlBar(bar, info.m_pointPos, info.m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
    }
  }
  for (const CControlBarInfo& info : state.m_arrBarInfo) {
    if (info.m_bDockBar) continue;
    if (CControlBar* bar = GetControlBar(info.m_nBarID)) ShowControlBar(bar, info.m_bVisible, TRUE);
  }
  RecalcLayout();
}

void CFrameWnd::SaveBarState(LPCSTR lpszProfileName) const {
  CDockState state;
  GetDockState(state);
  state.SaveState(lpszProfileName);
}

void CFrameWnd::LoadBarState(LPCSTR lpszProfileName) {
  CDockState state;
  state.LoadState(lpszProfileName);
  // With nothing saved, as on a first run, the arrangement the program set up stays untouched.
  if (!state.m_arrBarInfo.empty()) SetDockState(state);
}

IMPLEMENT_DYNAMIC(CDockState, CObject)

namespace {

// Profile "Main" gives "Main-Summary" for the bar count and "Main-Bar0", "Main-Bar1" and so on for
// the bars.
CString Section(LPCSTR profile, LPCSTR what) {
  CString s;
  s.Format("%s-%s", profile, what);
  return s;
}

}  // namespace

void CDockState::SaveState(LPCSTR lpszProfileName) {
  CWinApp* app = AfxGetApp();
  if (!app || !lpszProfileName) return;
  // Sections of bars that no longer exist go first, so a smaller set does
  // not leave old bars behind.
  int old = static_cast<int>(app->GetProfileInt(Section(lpszProfileName, "Summary"), "Bars", 0));
  // The old count has to be read before the new one is written below, or the leftover sections
  // could not be found. A null key removes the whole section.
  for (int i = 0; i < old; ++i) {
    CString name;
    name.Format("Bar%d", i);
    app->WriteProfileString(Section(lpszProfileName, name), nullptr, nullptr);
  }
  CString summary = Section(lpszProfileName, "Summary");
  app->WriteProfileInt(summary, "Bars", static_cast<int>(m_arrBarInfo.size()));
  for (size_t i = 0; i < m_arrBarInfo.size(); ++i) {
    const CControlBarInfo& info = m_arrBarInfo[i];
    CString name;
    name.Format("Bar%d", static_cast<int>(i));
    CString section = Section(lpszProfileName, name);
    app->WriteProfileInt(section, "BarID", static_cast<int>(info.m_nBarID));
    app->WriteProfileInt(section, "Visible", info.m_bVisible);
    app->WriteProfileInt(section, "Horz", info.m_bHorz);
    app->WriteProfileInt(section, "Floating", info.m_bFloating);
    app->WriteProfileInt(section, "DockBar", info.m_bDockBar);
    app->WriteProfileInt(section, "XPos", info.m_pointPos.x);
    app->WriteProfileInt(section, "YPos", info.m_pointPos.y);
    app->WriteProfileInt(section, "MRUDockID", static_cast<int>(info.m_uMRUDockID));
    // Counts the row separators as well: 101, 102, 0, 103 is stored as 4 entries, Bar#0 to Bar#3.
    app->WriteProfileInt(section, "Bars", static_cast<int>(info.m_arrBarID.size()));
    for (size_t j = 0; j < info.m_arrBarID.size(); ++j) {
      CString entry;
      entry.Format("Bar#%d", static_cast<int>(j));
      app->WriteProfileInt(section, entry, static_cast<int>(info.m_arrBarID[j]));
    }
  }
}

void CDockState::LoadState(LPCSTR lpszProfileName) {
  Clear();
  CWinApp* app = AfxGetApp();
  if (!app || !lpszProfileName) return;
  int count = static_cast<int>(app->GetProfileInt(Section(lpszProfileName, "Summary"), "Bars", 0));
  // A damaged count reads as far as there are bars.
  count = std::clamp(count, 0, 256);
  for (int i = 0; i < count; ++i) {
    CString name;
    name.Format("Bar%d", i);
    CString section = Section(lpszProfileName, name);
    CControlBarInfo info;
    info.m_nBarID = app->GetProfileInt(section, "BarID", 0);
    // 0 is what a missing entry reads as, and it also marks a row break, so it cannot name a bar.
    // Skipping rather than stopping keeps the bars after a gap.
    if (info.m_nBarID == 0) continue;
    info.m_bVisible = app->GetProfileInt(section, "Visible", TRUE) != 0;
    info.m_bHorz = app->GetProfileInt(section, "Horz", TRUE) != 0;
    info.m_bFloating = app->GetProfileInt(section, "Floating", FALSE) != 0;
    info.m_bDockBar = app->GetProfileInt(section, "DockBar", FALSE) != 0;
    // The profile value comes back unsigned; the cast restores negative positions, such as a frame
    // on a monitor left of the main one.
    info.m_pointPos.x = static_cast<int>(app->GetProfileInt(section, "XPos", -1));
    info.m_pointPos.y = static_cast<int>(app->GetProfileInt(section, "YPos", -1));
    info.m_uMRUDockID = app->GetProfileInt(section, "MRUDockID", 0);
    int bars = std::clamp(static_cast<int>(app->GetProfileInt(section, "Bars", 0)), 0, 256);
    for (int j = 0; j < bars; ++j) {
      CString entry;
      entry.Format("Bar#%d", j);
      // An entry missing from the section reads as 0 and so acts as a row break.
      info.m_arrBarID.push_back(app->GetProfileInt(section, entry, 0));
    }
    m_arrBarInfo.push_back(info);
  }
}
