// Full-screen mode.
#include "kitfullscreen.h"

#include <win/assert.h>

#include "kitdockbar.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitdropdowntoolbar.h"
#include "kitframeimpl.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitmdiframewnd.h"
#include "kitmenubar.h"
#include "kitminiframewnd.h"
#include "kittabhost.h"
#include "kitworkspace.h"

// Takes a frame window into full screen and back. Entering saves the frame's rectangle and the
// workspace state, floats and hides the bars, enlarges the frame until its inner area covers the
// monitor, and floats a toolbar whose one button leaves the mode. Leaving removes that toolbar,
// puts the rectangle back and reloads the saved state. m_bFullScreen decides which way the toggle
// goes, and its place in each sequence matters, because the size limits given to Windows depend on
// it.
IMPLEMENT_DYNCREATE(CKitFullScreenToolbar, CKitToolBar)

namespace {
constexpr LPCTSTR kFullScreenSection = "FullScreeenState";
constexpr UINT kCloseFullScreenText = 17025;
constexpr UINT kFullScreenText = 17026;
const CRect kFloatPlace(300, 200, 500, 500);
constexpr UINT kRedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW;

// The call is made through the concrete frame class, so both are tried; for a frame of neither
// class nothing happens.
void ShowBar(CFrameWnd* pFrame, CKitBaseControlBar* pBar, BOOL bShow) {
  if (auto* sdi = DYNAMIC_DOWNCAST(CKitFrameWnd, pFrame))
    sdi->ShowControlBar(pBar, bShow, FALSE, FALSE);
  else if (auto* mdi = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, pFrame))
    mdi->ShowControlBar(pBar, bShow, FALSE, FALSE);
}

void DockBar(CFrameWnd* pFrame, CKitBaseControlBar* pBar) {
  if (auto* sdi = DYNAMIC_DOWNCAST(CKitFrameWnd, pFrame))
    sdi->DockControlBar(pBar, 0, nullptr);
  else if (auto* mdi = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, pFrame))
    mdi->DockControlBar(pBar, 0, nullptr);
}

// The resource object is declared first so that it lives through the load. A failed load goes
// unreported and yields an empty text.
CString FrameworkString(UINT id) {
  CKitLocalResource local;
  CString text;
  text.LoadString(id);
  return text;
}
}  // namespace

// The toolbar still exists here only if the object goes while the mode is on; RestoreState nulls
// the pointer.
CKitFullScreenImpl::~CKitFullScreenImpl() {
  if (m_pwndFullScreenBar != nullptr && m_pwndFullScreenBar->GetSafeHwnd() != nullptr)
    m_pwndFullScreenBar->DestroyWindow();
  delete m_pwndFullScreenBar;
}

void CKitFullScreenImpl::ShowFullScreen() {
  if (m_bFullScreen)
    RestoreState(m_pImpl->m_pFrame);
  else
    ShowFullScreen(m_pImpl->m_pFrame);
}

// Full screen makes the frame larger than the monitor, because its borders hang outside. The
// limits are raised to that size so that Windows does not cut it down.
void CKitFullScreenImpl::OnGetMinMaxInfo(MINMAXINFO* pMMI) const {
  if (!m_bFullScreen || pMMI == nullptr) return;
  pMMI->ptMaxSize = CPoint(m_rectFullScreenWindow.Width(), m_rectFullScreenWindow.Height());
  pMMI->ptMaxTrackSize = pMMI->ptMaxSize;
}

// Works in two passes, the dock manager's bars first and then all toolbars. Without a dock manager
// neither pass runs.
void CKitFullScreenImpl::UnDockAndHideControlBars(CFrameWnd* pFrame) {
  CKitDockManager* manager = m_pImpl->m_pDockManager;
  if (manager == nullptr) return;
  // The panes leave the frame's sides for floating frames, so that one
  // shown again meanwhile floats over the full screen instead of taking a
  // side of it; the saved layout puts them back when the mode ends.
  CObList bars;
  manager->GetControlBarList(bars, TRUE, nullptr);
  for (POSITION pos = bars.GetHeadPosition(); pos != nullptr;) {
    auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, bars.GetNext(pos));
    if (bar == nullptr || !::IsWindow(bar->GetSafeHwnd())) continue;
    if (auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, bar)) {
      // Auto-hide and tab membership are undone before floating, so the pane floats on its own.
      // One that cannot float is only hidden.
      if (pane->IsAutoHideMode()) pane->SetAutoHideMode(FALSE, CBRS_ALIGN_ANY, nullptr, TRUE);
      if (pane->IsTabbed()) KitLeaveTabGroup(pane);
      if (pane->CanFloat()) pane->FloatControlBar(kFloatPlace);
      HideBar(pFrame, pane);
    } else if (bar->IsKindOf(RUNTIME_CLASS(CKitControlBar)) && !bar->IsKindOf(RUNTIME_CLASS(CKitToolBar))) {
      HideBar(pFrame, bar);
    }
  }
  // The toolbars of the sides and the floating ones float too; those inside
  // panes stay as they are.
  const CRect offScreen(0, -1024, 0, -1024);
  // This walks the toolkit's own list, not a copy; pos has already moved on when a toolbar is
  // changed.
  for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos != nullptr;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
    // Passes over toolbars without a window, and those whose handle is mapped to another object.
    if (toolbar == nullptr || CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) != toolbar) continue;
    if (toolbar->IsKindOf(RUNTIME_CLASS(CKitDropDownToolBar))) continue;
    // Another frame's toolbars (floating ones seen through their floating
    // frame) are that frame's.
    CFrameWnd* owner = KitGetParentFrame(toolbar);
    if (owner == nullptr || (owner != pFrame && owner->GetTopLevelFrame() != pFrame)) continue;
    if (toolbar->IsKindOf(RUNTIME_CLASS(CKitMenuBar))) {
      // The target is an empty rectangle at y = -1024, above the primary screen.
      if (toolbar->CanFloat()) toolbar->FloatControlBar(offScreen);
      HideBar(pFrame, toolbar);
      continue;
    }
    CWnd* parent = toolbar->GetParent();
    if (parent == nullptr) continue;
    if (parent->IsKindOf(RUNTIME_CLASS(CKitDockBar)) || parent->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd))) {
      if (toolbar->CanFloat()) toolbar->FloatControlBar(kFloatPlace);
      HideBar(pFrame, toolbar);
    } else if (parent == pFrame) {
      // One the frame lays out itself, on no side: it only hides.
      HideBar(pFrame, toolbar);
    }
  }
}

// Handles are kept rather than pointers, so a bar destroyed meanwhile can be recognised on the way
// back. A bar that was already hidden is not recorded and so stays hidden later.
void CKitFullScreenImpl::HideBar(CFrameWnd* pFrame, CKitBaseControlBar* pBar) {
  // The frame draws nothing meanwhile: its children count as hidden by the
  // visibility query, so their own style says what was shown.
  if (pBar->GetStyle() & WS_VISIBLE) m_hiddenBars.push_back(pBar->GetSafeHwnd());
  ShowBar(pFrame, pBar, FALSE);
}

void CKitFullScreenImpl::ShowFullScreen(CFrameWnd* pFrame) {
  NV_ASSERT(m_uiFullScreenID != static_cast<UINT>(-1), "full-screen mode is enabled with its command");
  if (m_uiFullScreenID == static_cast<UINT>(-1) || pFrame == nullptr || m_bFullScreen) return;
  auto* mdi = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, pFrame);
  CMDIChildWnd* child = mdi != nullptr ? mdi->MDIGetActive() : nullptr;
  if (mdi != nullptr) {
    // A child without a view has nothing to show over the screen.
    if (child != nullptr && child->GetActiveView() == nullptr) return;
  } else if (!pFrame->IsKindOf(RUNTIME_CLASS(CKitFrameWnd))) {
    return;
  }

  pFrame->GetWindowRect(m_rectFramePrev);
  CRect screen;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // The monitor is the one at the frame's top left corner, or the nearest to it. The fallback is
  // the work area, which leaves out the taskbar.
  if (::GetMonitorInfo(::MonitorFromPoint(m_rectFramePrev.TopLeft(), MONITOR_DEFAULTTONEAREST), &info))
    screen = info.rcMonitor;
  else
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0);

  CKitWorkspace* workspace = KitGetWorkspaceNoAssert();
  if (workspace != nullptr) {
    // The section is remembered because ReloadNormalLayout must load from the place written here.
    m_strRegSection = workspace->GetRegistryBase();
    workspace->SaveState(m_strRegSection, m_pImpl);
    workspace->CleanState(kFullScreenSection);
  }

  // Redraw is off from here on, so each later way out must turn it on again; on failure
  // ReloadNormalLayout does.
  pFrame->SetRedraw(FALSE);
  m_hiddenBars.clear();
  UnDockAndHideControlBars(pFrame);

  CRect inner;
  CView* view = pFrame->GetActiveFrame() != nullptr ? pFrame->GetActiveFrame()->GetActiveView() : nullptr;
  // The area that must fill the screen is the client area with its tabs if those are to stay,
  // otherwise the view alone.
  const BOOL tabsArea = mdi != nullptr && mdi->AreMDITabs() && m_bTabsArea;
  if (mdi != nullptr && child != nullptr && tabsArea) {
    mdi->AdjustDockingLayout();
    pFrame->GetClientRect(inner);
    pFrame->ClientToScreen(inner);
  } else if (view != nullptr && (mdi == nullptr || child != nullptr)) {
    view->GetWindowRect(inner);
  } else {
    pFrame->GetClientRect(inner);
    pFrame->ClientToScreen(inner);
  }
  m_rectFullScreenWindow = m_rectFramePrev;
  // Each side grows by the gap between inner area and monitor. A frame at (100,100)-(900,700) with
  // its view at (108,150)-(892,692), on a 1920 by 1080 monitor, becomes (-8,-50)-(1928,1088),
  // which puts the view at exactly (0,0)-(1920,1080).
  m_rectFullScreenWindow.InflateRect(inner.left - screen.left, inner.top - screen.top, screen.right - inner.right,
                                     screen.bottom - inner.bottom);

  auto* toolbar = new CKitFullScreenToolbar;
  if (!toolbar->Create(pFrame, WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOP | CBRS_HIDE_INPLACE,
                       AFX_IDW_TOOLBAR)) {
    TRACE("Failed to create toolbar\n");
    delete toolbar;
    // Without its way back the mode does not start: the normal layout
    // returns.
    ReloadNormalLayout(pFrame);
    return;
  }
  m_pwndFullScreenBar = toolbar;
  // The button carries the mode's own command id, which is why the mode needs one.
  CKitToolbarButton button(m_uiFullScreenID, -1, FrameworkString(kCloseFullScreenText), FALSE, TRUE);
  toolbar->InsertButtonCopy(button);
  toolbar->SetEnabledAlignment(0);
  toolbar->SetWindowPos(nullptr, 100, 100, 100, 100, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  toolbar->SetWindowText(FrameworkString(kFullScreenText));
  toolbar->FloatControlBar(CRect(100, 100, 200, 200));

  // Set before the resize, since OnGetMinMaxInfo raises the limits only while the flag is on.
  m_bFullScreen = TRUE;
  pFrame->SetWindowPos(nullptr, m_rectFullScreenWindow.left, m_rectFullScreenWindow.top,
                       m_rectFullScreenWindow.Width(), m_rectFullScreenWindow.Height(), SWP_NOZORDER);
  if (m_bShowMenu) {
    if (CKitMenuBar* menuBar = m_pImpl->GetMenuBar()) {
      if (menuBar->CanFloat()) {
        DockBar(pFrame, menuBar);
        // Without the tabs area the menu bar of an MDI frame floats, so that it takes no room from
        // the view.
        if (mdi != nullptr && !m_bTabsArea) menuBar->FloatControlBar(kFloatPlace);
      }
      ShowBar(pFrame, menuBar, TRUE);
    }
  }
  pFrame->SetRedraw(TRUE);
  pFrame->RedrawWindow(nullptr, nullptr, kRedrawAll);
  if (mdi != nullptr && mdi->GetClientArea()->HasTabGroups()) mdi->AdjustClientArea();
}

// Serves both the normal return and a failed start. Without a workspace only the list of hidden
// bars brings the layout back.
void CKitFullScreenImpl::ReloadNormalLayout(CFrameWnd* pFrame) {
  pFrame->SetRedraw(FALSE);
  if (CKitWorkspace* workspace = KitGetWorkspaceNoAssert()) {
    workspace->m_bLoadUserToolbars = FALSE;
    workspace->LoadState(m_strRegSection, m_pImpl);
  }
  // Runs after the load, to show just those bars that the load left hidden.
  for (HWND hwnd : m_hiddenBars) {
    auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, CWnd::FromHandlePermanent(hwnd));
    if (bar != nullptr && (bar->GetStyle() & WS_VISIBLE) == 0) ShowBar(pFrame, bar, TRUE);
  }
  m_hiddenBars.clear();
  pFrame->SetRedraw(TRUE);
  pFrame->RedrawWindow(nullptr, nullptr, kRedrawAll);
}

void CKitFullScreenImpl::RestoreState(CFrameWnd* pFrame) {
  if (m_uiFullScreenID == static_cast<UINT>(-1) || pFrame == nullptr || !m_bFullScreen) return;
  if (m_pwndFullScreenBar != nullptr) {
    // The toolbar normally sits in a floating frame; destroying that frame destroys the toolbar's
    // window with it, so only the C++ object is left to delete.
    CWnd* holder = m_pwndFullScreenBar->GetParentMiniFrame(TRUE);
    if (holder != nullptr && holder->GetSafeHwnd() != nullptr)
      holder->DestroyWindow();
    else if (m_pwndFullScreenBar->GetSafeHwnd() != nullptr)
      m_pwndFullScreenBar->DestroyWindow();
    delete m_pwndFullScreenBar;
    m_pwndFullScreenBar = nullptr;
  }
  // Cleared before the resize, so that the full-screen limits no longer apply to it.
  m_bFullScreen = FALSE;
  pFrame->SetWindowPos(nullptr, m_rectFramePrev.left, m_rectFramePrev.top, m_rectFramePrev.Width(),
                       m_rectFramePrev.Height(), SWP_NOZORDER);
  // The layout is loaded once the frame has its old size again, so the bars are placed for that
  // size.
  ReloadNormalLayout(pFrame);
  CKitMenuBar* menuBar = m_pImpl->GetMenuBar();
  if (!m_bShowMenu && menuBar != nullptr) {
    ShowBar(pFrame, menuBar, TRUE);
    if (menuBar->IsFloating()) pFrame->SetFocus();
  }
  if (auto* mdi = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, pFrame); mdi != nullptr && mdi->GetClientArea()->HasTabGroups())
    mdi->AdjustClientArea();
}
