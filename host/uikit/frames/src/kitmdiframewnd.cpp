// The framework's MDI frame.
#include "kitmdichildwnd.h"
#include "kitmdiframewnd.h"

#include <mfc/oledoc.h>
#include <win/assert.h>

#include "kitbasecontrolbar.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kitprintpreview.h"
#include "kitstartup.h"
#include "kitwindowsmanagerdlg.h"

// Implements the MDI main frame by joining three helpers: m_frameImpl for menus, commands and
// saved state, m_dockManager for the bars, and m_wndClientArea, which subclasses the MDI client
// and holds the document tabs. Creation must run in order: the resource id is set before the base
// class loads the frame, and saved state is read only once the window exists. Size changes go
// through the docking manager first, and the client area then gets the rectangle left over.
// Commands, keys and menus are offered to the helpers and to MFC in an order fixed by each
// handler. On closing, m_bClosing reduces OnSize to the base class's work.
IMPLEMENT_DYNCREATE(CKitMDIFrameWnd, CMDIFrameWnd)

BOOL CKitMDIFrameWnd::m_bNoRedrawSuspend = TRUE;

namespace {
// The Window menu entry the MDI client adds past nine windows.
constexpr UINT kMoreWindows = AFX_IDM_FIRST_MDICHILD + 9;
// Or'ed into a menu button's m_nStyle when the source menu entry is checked.
constexpr UINT kCheckedStyle = 0x10000;
}  // namespace

BEGIN_MESSAGE_MAP(CKitMDIFrameWnd, CMDIFrameWnd)
  ON_WM_MENUCHAR()
  ON_WM_WINDOWPOSCHANGED()
  ON_WM_ACTIVATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CONTEXTMENU()
  ON_WM_ACTIVATEAPP()
  ON_WM_GETMINMAXINFO()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateBarMenu)
  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateBarMenu)
  ON_UPDATE_COMMAND_UI(ID_VIEW_REBAR, OnUpdateBarMenu)
  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarToggle)
  ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarToggle)
  ON_COMMAND_EX(ID_VIEW_REBAR, OnBarToggle)
  ON_COMMAND(ID_CONTEXT_HELP, EnterContextHelp)
  ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
END_MESSAGE_MAP()

CKitMDIFrameWnd::CKitMDIFrameWnd() : m_frameImpl(this) {}

CKitMDIFrameWnd::~CKitMDIFrameWnd() = default;

// ---- creation ---------------------------------------------------------------------

BOOL CKitMDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // RestorePosition changes the creation structure, so it must run before the base class reads it.
  m_frameImpl.SetDockManager(&m_dockManager);
  m_frameImpl.RestorePosition(cs);
  return CMDIFrameWnd::PreCreateWindow(cs);
}

BOOL CKitMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  // Both steps come before the base call because that call creates the window, and OnCreate and
  // OnCreateClient run inside it.
  m_frameImpl.m_nIDDefaultResource = nIDResource;
  m_frameImpl.OnLoadFrame();
  if (!CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
  // Loading state needs the frame and its bars to exist, so it is skipped when the base class
  // fails.
  m_frameImpl.LoadStateOnLoad();
  // The MDI menu switching falls back to what the menu bar shows.
  if (GetMenuBar() != nullptr) m_hMenuDefault = m_frameImpl.m_hDefaultMenu;
  return TRUE;
}

int CKitMDIFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The docking manager is tied to the frame only after the base class succeeded, so a failed
  // creation leaves it unattached.
  m_dockManager.Create(this);
  m_frameImpl.SetDockManager(&m_dockManager);
  return 0;
}

BOOL CKitMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
  if (!CMDIFrameWnd::OnCreateClient(lpcs, pContext)) return FALSE;
  // The client window exists only after the base call. Without subclassing, m_wndClientArea has no
  // window, and the methods that test its handle skip their work.
  if (m_bSubclassMDIClient) m_wndClientArea.SubclassWindow(m_hWndMDIClient);
  return TRUE;
}

HMENU CKitMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) {
  // The handle is remembered because ShowPopupMenu copies the open windows' entries from this
  // menu.
  m_hWindowMenu = CMDIFrameWnd::GetWindowMenuPopup(hMenuBar);
  return m_hWindowMenu;
}

// ---- menus --------------------------------------------------------------------------

BOOL CKitMDIFrameWnd::OnSetMenu(HMENU hmenu) {
  if (COleClientItem* item = GetInPlaceActiveItem(); item != nullptr && item->GetInPlaceWindow() != nullptr)
    return FALSE;
  CKitMenuBar* menuBar = GetMenuBar();
  if (menuBar == nullptr) return FALSE;
  ::SetMenu(GetSafeHwnd(), nullptr);
  // A null menu means the default one, so the bar is never built from nothing on that account.
  menuBar->CreateFromMenu(hmenu != nullptr ? hmenu : m_frameImpl.m_hDefaultMenu, FALSE, FALSE);
  return TRUE;
}

void CKitMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
  // The base class switches the menu first, and m_frameImpl then adjusts to the result, taking the
  // in-place item into account.
  CMDIFrameWnd::OnUpdateFrameMenu(hMenuAlt);
  m_frameImpl.AfterFrameMenuUpdate(hMenuAlt, GetInPlaceActiveItem());
}

// Lets m_frameImpl veto the popup, then adds the list of open windows if this is the Window menu.
// That list is left out in customize mode.
BOOL CKitMDIFrameWnd::ShowPopupMenu(CKitPopupMenu* pMenuPopup) {
  if (!m_frameImpl.OnShowPopupMenu(pMenuPopup, this)) return FALSE;
  if (!CKitToolBar::GetCustomizeModeFlag() && m_hWindowMenu != nullptr && pMenuPopup != nullptr &&
      pMenuPopup->m_hMenu != nullptr) {
    const HMENU hmenu = pMenuPopup->m_hMenu;
    BOOL isWindowMenu = FALSE;
    for (int i = 0; i < ::GetMenuItemCount(hmenu) && !isWindowMenu; ++i) {
      const UINT id = ::GetMenuItemID(hmenu, i);
      // The Window menu is recognized by its content: one standard window command, such as Cascade
      // or Tile, is enough. The loop ends at the first hit.
      isWindowMenu = id >= AFX_IDM_WINDOW_FIRST && id <= AFX_IDM_WINDOW_LAST;
    }
    if (isWindowMenu) {
      BOOL separatorAdded = FALSE;
      BOOL moreWindows = FALSE;
      for (int i = 0; i < ::GetMenuItemCount(m_hWindowMenu); ++i) {
        const UINT id = ::GetMenuItemID(m_hWindowMenu, i);
        // Separators report id 0 and submenus report -1, so the first test drops ordinary commands
        // and separators, and the second drops submenus.
        if (id < AFX_IDM_FIRST_MDICHILD || id == static_cast<UINT>(-1)) continue;
        // The window entries use offsets 0 to 8, so offset 9 is the client's own entry for further
        // windows. When a Windows dialog is enabled, its command replaces that entry; otherwise
        // the entry is copied like the rest.
        if (id == kMoreWindows && m_uiWindowsDlgCmd != 0) {
          moreWindows = TRUE;
          continue;
        }
        // The separator is added with the first window entry, so a menu without open windows gets
        // none.
        if (!separatorAdded) {
          pMenuPopup->InsertSeparator();
          // The client brings its window entries up to date first.
          ::SendMessage(m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
          separatorAdded = TRUE;
        }
        // GetMenuString cuts longer titles to fit this buffer, including its terminating zero.
        char text[256] = {};
        ::GetMenuString(m_hWindowMenu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        CKitToolbarMenuButton button(id, nullptr, -1, text, FALSE);
        if (::GetMenuState(m_hWindowMenu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED)
          button.m_nStyle |= kCheckedStyle;
        pMenuPopup->InsertItem(button, -1);
      }
      // The dialog's command appears when there are more windows than the list shows, or always if
      // EnableWindowsDialog asked for that.
      if (m_uiWindowsDlgCmd != 0 && (moreWindows || m_bWindowsDlgAlways)) {
        // Menus that hide rarely used commands always show this one.
        if (!CKitToolBar::m_lstBasicCommands.IsEmpty() && !CKitToolBar::IsBasicCommand(m_uiWindowsDlgCmd))
          CKitToolBar::m_lstBasicCommands.AddTail(m_uiWindowsDlgCmd);
        pMenuPopup->InsertItem(CKitToolbarMenuButton(m_uiWindowsDlgCmd, nullptr, -1, m_strWindowsDlgText, FALSE), -1);
      }
    }
  }
  // A popup that was already shown is not announced a second time.
  if (pMenuPopup != nullptr && pMenuPopup->WasShown()) return TRUE;
  return OnShowPopupMenu(pMenuPopup);
}

BOOL CKitMDIFrameWnd::OnShowPopupMenu(CKitPopupMenu* pMenuPopup) {
  CKitFrameImpl::NotifyPopupMenuShown(pMenuPopup);
  return TRUE;
}

BOOL CKitMDIFrameWnd::OnMenuTornOff(CKitPopupMenu* pMenuPopup, CKitToolBar* pBar) { return OnTearOffMenu(pMenuPopup, pBar); }

BOOL CKitMDIFrameWnd::AddTearOffToolbar(CKitToolBar* pBar) {
  m_frameImpl.AddTearOffToolbar(pBar);
  // The return value says only whether a toolbar was passed in.
  return pBar != nullptr;
}

BOOL CKitMDIFrameWnd::OnShowAddRemoveButtonsMenu(CKitPopupMenu* pMenuPane, UINT uiToolbarID) {
  m_frameImpl.BuildAddRemoveButtonsMenu(pMenuPane, uiToolbarID);
  return TRUE;
}

void CKitMDIFrameWnd::OnClosePopupMenu(CKitPopupMenu* pMenuPopup) { m_frameImpl.OnClosePopupMenu(pMenuPopup); }

LRESULT CKitMDIFrameWnd::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) {
  // A character taken by m_frameImpl is answered here and does not reach the base class.
  if (m_frameImpl.OnMenuChar(nChar)) return static_cast<LRESULT>(0xFFFF0002u);
  return CMDIFrameWnd::OnMenuChar(nChar, nFlags, pMenu);
}

// Maximizing or restoring a child can come with a position change of the frame, so the menu bar is
// told again here whether the active child is maximized. With no active child it is given null.
void CKitMDIFrameWnd::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
  CMDIFrameWnd::OnWindowPosChanged(lpwndpos);
  CKitMenuBar* menuBar = GetMenuBar();
  if (menuBar == nullptr) return;
  BOOL maximized = FALSE;
  CMDIChildWnd* child = MDIGetActive(&maximized);
  if (child != nullptr && maximized)
    menuBar->SetMaximizedChild(TRUE, child, TRUE);
  else
    menuBar->SetMaximizedChild(FALSE, nullptr, TRUE);
}

// ---- tabs, groups and the Windows dialog ---------------------------------------------

void CKitMDIFrameWnd::EnableMDITabs(BOOL bEnable, BOOL bIcons, int nLocation, BOOL bTabCloseButton, int nStyle,
                                    BOOL bTabCustomTooltips) {
  NV_ASSERT(nStyle >= 3 && nStyle <= 7, "MDI tabs take the styles 3 to 7");
  MDITabSettings settings;
  settings.location = nLocation;
  settings.style = nStyle;
  settings.showIcons = bIcons;
  settings.closeButton = bTabCloseButton;
  settings.customTooltips = bTabCustomTooltips;
  m_wndClientArea.EnableMDITabs(bEnable, settings);
}

// Returns whether documents are shown as tabs and, if asked, how: 1 for plain tabs, 2 for tab
// groups, 0 for neither. Plain tabs are tested first.
BOOL CKitMDIFrameWnd::AreMDITabs(int* pnType) const {
  const int type = m_wndClientArea.HasMDITabs() ? 1 : m_wndClientArea.HasTabGroups() ? 2 : 0;
  if (pnType != nullptr) *pnType = type;
  return type != 0;
}

void CKitMDIFrameWnd::EnableWindowsDialog(UINT uiCmdID, LPCTSTR lpszMenuText, BOOL bShowAllways,
                                          BOOL bShowHelpButton) {
  NV_ASSERT(lpszMenuText != nullptr && uiCmdID != 0, "the Windows dialog needs a command and a text");
  m_uiWindowsDlgCmd = uiCmdID;
  // A null text asserts, and is stored as an empty string so that later menu building has a valid
  // one.
  m_strWindowsDlgText = lpszMenuText != nullptr ? lpszMenuText : "";
  m_bWindowsDlgAlways = bShowAllways;
  m_bWindowsDlgHelpButton = bShowHelpButton;
}

void CKitMDIFrameWnd::EnableWindowsDialog(UINT uiCmdID, UINT uiMenuTextResId, BOOL bShowAllways,
                                          BOOL bShowHelpButton) {
  CString text;
  const BOOL loaded = text.LoadString(uiMenuTextResId);
  NV_ASSERT(loaded, "the Windows dialog's menu text is a string resource");
  (void)loaded;
  // The cast picks the overload that takes text; this overload only resolves the string resource.
  EnableWindowsDialog(uiCmdID, static_cast<LPCTSTR>(text), bShowAllways, bShowHelpButton);
}

void CKitMDIFrameWnd::ShowWindowsDialog() {
  // Declared before the dialog, so it lives until after the dialog is destroyed.
  CKitLocalResource local;
  CKitWindowsManagerDlg dialog(this, m_bWindowsDlgHelpButton);
  dialog.DoModal();
}

BOOL CKitMDIFrameWnd::LoadMDIState(LPCTSTR lpszProfileName) {
  // The profile name and m_nMDIStateId together select the stored layout, so SaveMDIState must be
  // called with the same pair.
  return m_wndClientArea.LoadState(lpszProfileName, static_cast<UINT>(m_nMDIStateId));
}

BOOL CKitMDIFrameWnd::SaveMDIState(LPCTSTR lpszProfileName) {
  return m_wndClientArea.SaveState(lpszProfileName, static_cast<UINT>(m_nMDIStateId));
}

// A placeholder that a derived frame must override to use saved MDI layouts. The base version
// asserts and opens nothing.
CKitMDIChildWnd* CKitMDIFrameWnd::CreateDocumentWindow(LPCTSTR /*lpcszDocName*/, CObject* /*pObj*/) {
  TRACE("If you use save/load state for MDI tabs, you must override this method in a derived class!\n");
  NV_ASSERT(FALSE, "a frame that loads its MDI layout opens its documents itself");
  return nullptr;
}

CKitMDIChildWnd* CKitMDIFrameWnd::CreateNewWindow(LPCTSTR /*lpcszDocName*/, CObject* /*pObj*/) {
  TRACE("If you use save/load state for MDI tabs, you should override this method in a derived class!\n");
  OnWindowNew();
  // The new window is found as the active child. The result is null if no child is active, or if
  // it is not a CKitMDIChildWnd.
  return DYNAMIC_DOWNCAST(CKitMDIChildWnd, MDIGetActive());
}

COleClientItem* CKitMDIFrameWnd::GetInPlaceActiveItem() { return CKitFrameImpl::GetInPlaceActiveItem(this); }

// ---- layout ----------------------------------------------------------------------------

void CKitMDIFrameWnd::AdjustDockingLayout(HDWP hdwp) {
  // Moving bars can lead back here, so a nested call returns while an adjustment is running.
  if (m_dockManager.IsInAdjustLayout()) return;
  m_dockManager.AdjustDockingLayout(hdwp);
  AdjustClientArea();
  // With all bars hidden, RecalcLayout takes its preview or base class path, which the adjustment
  // above does not cover.
  if (m_dockManager.AreAllBarsHidden()) RecalcLayout(TRUE);
}

void CKitMDIFrameWnd::AdjustClientArea() {
  CRect rect;
  m_dockManager.GetClientAreaBounds(rect);
  // The border is space reserved at the frame's edges, for example for an in-place object's tools.
  // Bounds from 0 to 800 with a left and right border of 20 become 20 to 780.
  rect.left += m_rectBorder.left;
  rect.top += m_rectBorder.top;
  rect.right -= m_rectBorder.right;
  rect.bottom -= m_rectBorder.bottom;
  // The handle is null when the MDI client was not subclassed, or before it was created.
  if (m_wndClientArea.GetSafeHwnd() != nullptr) m_wndClientArea.CalcWindowRect(rect, adjustBorder);
}

void CKitMDIFrameWnd::RecalcLayout(BOOL bNotify) {
  if (m_bInRecalcLayout || !GetSafeHwnd() || m_bMinimized) return;
  m_bInRecalcLayout = TRUE;
  if (!m_dockManager.IsInPrintPreview() && !m_dockManager.AreAllBarsHidden()) {
    m_dockManager.RecalcLayout(bNotify);
    AdjustClientArea();
  } else if (!KitLayOutPrintPreview(this, m_dockManager, bNotify)) {
    // CFrameWnd::RecalcLayout returns at once while this flag is set, so it is cleared before the
    // base class is asked to do the layout.
    m_bInRecalcLayout = FALSE;
    CMDIFrameWnd::RecalcLayout(bNotify);
    AdjustClientArea();
  }
  m_bInRecalcLayout = FALSE;
}

void CKitMDIFrameWnd::OnSize(UINT nType, int cx, int cy) {
  if (m_bClosing) {
    CMDIFrameWnd::OnSize(nType, cx, cy);
    return;
  }
  // Set before any layout, because RecalcLayout tests it and does nothing for a minimized frame.
  m_bMinimized = nType == SIZE_MINIMIZED;
  // Floating bars go with a minimized frame and come back with it.
  m_dockManager.ShowFloatingFrames(!m_bMinimized);
  // m_bWasMaximized makes the first SIZE_RESTORED after a maximize take this path and run a full
  // layout. The flag is then cleared, so later drags use the path below.
  if (m_bMinimized || nType == SIZE_MAXIMIZED || m_bWasMaximized) {
    CMDIFrameWnd::OnSize(nType, cx, cy);
    if (nType == SIZE_MAXIMIZED || (nType == SIZE_RESTORED && m_bWasMaximized)) RecalcLayout(TRUE);
    m_bWasMaximized = nType == SIZE_MAXIMIZED;
    return;
  }
  m_dockManager.m_bFrameSizing = TRUE;
  // The bars are adjusted before the base class handles the size, with m_bFrameSizing set for both
  // steps.
  AdjustDockingLayout();
  CMDIFrameWnd::OnSize(nType, cx, cy);
  m_dockManager.m_bFrameSizing = FALSE;
  // Without full-window dragging nothing was laid out while the outline
  // moved: the whole layout follows now.
  BOOL fullDrag = TRUE;
  ::SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &fullDrag, 0);
  // fullDrag starts as TRUE, so if the system query fails, no additional layout is run.
  if (!fullDrag) RecalcLayout(TRUE);
}

void CKitMDIFrameWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) {
  if (m_wndClientArea.HasMDITabs()) {
    // The tab strip is hidden for the preview and shown again without activation afterwards.
    m_wndClientArea.m_bTabsVisible = !bPreview;
    if (m_wndClientArea.m_wndTab.GetSafeHwnd() != nullptr)
      m_wndClientArea.m_wndTab.ShowWindow(bPreview ? SW_HIDE : SW_SHOWNOACTIVATE);
  }
  m_dockManager.SetPrintPreviewMode(bPreview);
  // MFC must not toggle the framework's bars.
  const DWORD states = pState != nullptr ? pState->dwStates : 0;
  CMDIFrameWnd::OnSetPreviewMode(bPreview, pState);
  if (pState != nullptr) pState->dwStates = states;
  // Runs after the docking manager and the base class have both switched mode, so the layout sees
  // the final state of the bars.
  AdjustDockingLayout();
  RecalcLayout(TRUE);
}

BOOL CKitMDIFrameWnd::NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder) {
  return m_frameImpl.NegotiateBorderSpace(m_dockManager, nBorderCmd, lpRectBorder);
}

BOOL CKitMDIFrameWnd::ShowControlBars(BOOL bShow) {
  // The space freed or taken by the bars is given to the client area only by the adjustment that
  // follows.
  const BOOL result = m_dockManager.ShowAllBars(bShow);
  AdjustDockingLayout();
  return result;
}

void CKitMDIFrameWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CMDIFrameWnd::OnGetMinMaxInfo(lpMMI);
  m_frameImpl.m_fullScreenMgr.OnGetMinMaxInfo(lpMMI);
}

void CKitMDIFrameWnd::OnUpdateBarMenu(CCmdUI* pCmdUI) {
  CKitBaseControlBar* bar = GetControlBar(pCmdUI->m_nID);
  if (bar == nullptr) {
    // Routing continues so that another handler can update the entry when this frame has no bar
    // with that id.
    pCmdUI->ContinueRouting();
    return;
  }
  pCmdUI->SetCheck(bar->IsWindowVisible());
}

BOOL CKitMDIFrameWnd::OnBarToggle(UINT nID) {
  CKitBaseControlBar* bar = GetControlBar(nID);
  // FALSE tells MFC that the command was not handled, so it goes on to other handlers. With a bar
  // present, its visibility is inverted.
  if (bar == nullptr) return FALSE;
  ShowControlBar(bar, !bar->IsWindowVisible(), FALSE, FALSE);
  return TRUE;
}

// ---- input -------------------------------------------------------------------------------

BOOL CKitMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
  // Accelerators are translated even while a toolbar's control has the focus.
  const int result = m_frameImpl.PreTranslateFrameMessage(pMsg, TRUE);
  // Any result other than kPassOn is final and is returned as it stands.
  if (result != CKitFrameImpl::kPassOn) return result;
  return CMDIFrameWnd::PreTranslateMessage(pMsg);
}

BOOL CKitMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  BOOL result = FALSE;
  // m_frameImpl can consume the command first and then supplies the value to return in result.
  if (m_frameImpl.PreFrameCommand(wParam, result)) return result;
  return CMDIFrameWnd::OnCommand(wParam, lParam);
}

BOOL CKitMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // The docking manager sees only commands that the views, documents and the frame left unhandled,
  // so its bar menu cannot shadow an application command.
  return m_dockManager.ProcessControlBarContextMenuCommand(nID, nCode, pExtra, pHandlerInfo);
}

void CKitMDIFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CMDIFrameWnd::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE) {
    // Losing activation closes the menu state, except in customize mode, where focus moves between
    // windows as part of the work.
    if (!CKitToolBar::GetCustomizeModeFlag()) m_frameImpl.DeactivateMenu();
  } else if (nState == WA_CLICKACTIVE) {
    // A click that activates the frame may be handled at once, so pending painting is done first.
    UpdateWindow();
  }
}

void CKitMDIFrameWnd::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
  CMDIFrameWnd::OnActivateApp(bActive, dwThreadID);
  // Floating bars are hidden while another application is active and shown again on return.
  m_dockManager.ShowFloatingFrames(bActive);
}

LRESULT CKitMDIFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
  m_dockManager.SendMessageToMiniFrames(WM_IDLEUPDATECMDUI, 0, 0);
  CMDIFrameWnd::WindowProc(WM_IDLEUPDATECMDUI, wParam, lParam);
  return 0;
}

// Chooses between the tab menu and the menu of control bars from the window under the click.
// Nothing happens without a tab window, while a popup menu is open, or while the left button is
// held, as during a drag.
void CKitMDIFrameWnd::OnContextMenu(CWnd* pWnd, CPoint point) {
  if (m_wndClientArea.m_wndTab.GetSafeHwnd() == nullptr) return;
  CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu();
  const BOOL popupOpen = popup != nullptr && ::IsWindow(popup->GetSafeHwnd());
  if (popupOpen || (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0) return;

  // A right click on a tab activates it before the tab menu is offered.
  const auto offerTabMenu = [&](CKitTabWnd* tabs) {
    // Hit testing needs coordinates relative to the tab window, while the menu itself is placed
    // with the screen point.
    CPoint client = point;
    tabs->ScreenToClient(&client);
    const int tab = tabs->GetTabFromPoint(client);
    // A negative index means the click missed the tabs, so no menu appears.
    if (tab < 0) return;
    tabs->SetActiveTab(tab);
    OnShowMDITabContextMenu(point, m_wndClientArea.GetMDITabsContextMenuAllowedItems(), FALSE);
  };
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_wndClientArea.GetSafeHwnd()) {
    CWnd* under = CWnd::WindowFromPoint(point);
    if (m_wndClientArea.IsMemberOfMDITabGroup(under)) {
      if (auto* tabs = DYNAMIC_DOWNCAST(CKitTabWnd, under)) offerTabMenu(tabs);
      return;
    }
    // The frame asks itself by message, so the request runs through WindowProc to
    // OnToolbarContextMenu. A result of zero suppresses the bar menu.
    const LRESULT allow = SendMessage(DIRIRAREVI_POPUPMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                                      MAKELPARAM(point.x, point.y));
    if (allow != 0) m_dockManager.OnControlBarContextMenu(point);
  } else if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_wndClientArea.m_wndTab.GetSafeHwnd()) {
    offerTabMenu(&m_wndClientArea.m_wndTab);
  }
}

// ---- context help --------------------------------------------------------------------

void CKitMDIFrameWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  // A request for context help starts the help mode instead of opening a help file; other requests
  // go on to MFC. HtmlHelp makes the same choice.
  if (CKitFrameImpl::IsContextHelpRequest(dwData, m_bInContextHelp))
    EnterContextHelp();
  else
    CMDIFrameWnd::WinHelp(dwData, nCmd);
}

void CKitMDIFrameWnd::HtmlHelp(DWORD_PTR dwData, UINT nCmd) {
  if (CKitFrameImpl::IsContextHelpRequest(dwData, m_bInContextHelp))
    EnterContextHelp();
  else
    CMDIFrameWnd::HtmlHelp(dwData, nCmd);
}

void CKitMDIFrameWnd::EnterContextHelp() {
  // The help mode flag is passed in for m_frameImpl to use, and the callback lets it start MFC's
  // own OnContextHelp on this frame.
  m_frameImpl.EnterContextHelp(m_bInContextHelp, [this] { OnContextHelp(); });
}

// ---- lifetime ---------------------------------------------------------------------------

void CKitMDIFrameWnd::OnClose() {
  if (m_pPreviewFrame != nullptr) {
    // The child in preview closes its preview with the preview's own Close:
    // the child and its document stay, and so does the frame. (A close
    // request would end the preview and then close the child as well.)
    CFrameWnd* preview = m_pPreviewFrame;
    // Cleared before the message is sent, so a close request arriving meanwhile is not sent to the
    // preview again.
    m_pPreviewFrame = nullptr;
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
    return;
  }
  m_bClosing = TRUE;
  // The in-place object is deactivated before the frame's state is handled, so its tools and menus
  // no longer stand in for the frame's own.
  if (COleClientItem* item = GetInPlaceActiveItem()) item->Deactivate();
  m_frameImpl.OnCloseFrame();
  CMDIFrameWnd::OnClose();
}

void CKitMDIFrameWnd::OnDestroy() {
  // A shared accelerator table belongs to someone else and must not be destroyed here. Clearing
  // the handle keeps it from being used or freed again.
  if (m_hAccelTable != nullptr && !m_bSharedAccel) {
    ::DestroyAcceleratorTable(m_hAccelTable);
    m_hAccelTable = nullptr;
  }
  // Layout is switched off first, since taking down the bars would otherwise start new layouts on
  // a half-destroyed frame.
  m_dockManager.m_bEnableLayout = FALSE;
  // The MDI client stays for the base class to take down with its children.
  CKitFrameImpl::DestroyChildWindows(GetSafeHwnd(), m_hWndMDIClient);
  CMDIFrameWnd::OnDestroy();
}

// Opens another window on the active document and keeps the maximized state. A maximized child is
// restored first, the new one is created beside it, and the new one is then maximized. Without an
// active child there is nothing to copy.
void CKitMDIFrameWnd::OnWindowNew() {
  BOOL maximized = FALSE;
  CMDIChildWnd* active = MDIGetActive(&maximized);
  if (active == nullptr) return;
  if (!maximized) {
    CMDIFrameWnd::OnWindowNew();
    return;
  }
  active->ShowWindow(SW_RESTORE);
  CMDIFrameWnd::OnWindowNew();
  if (CMDIChildWnd* made = MDIGetActive()) made->ShowWindow(SW_SHOWMAXIMIZED);
}

// Handles the framework's own messages before MFC sees them. The three toolbar requests and
// KITM_GETOBGECT are answered here, while the end of a move or size and a tab change are acted on
// and then still passed to the base class.
LRESULT CKitMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == DIRIRAREVI_POPUPMENU) return OnToolbarContextMenu(wParam, lParam);
  if (message == DIRIRAREVI_CREATE) return OnToolbarCreateNew(wParam, lParam);
  if (message == DIRIRAREVI_DELETE) return OnToolbarDelete(wParam, lParam);
  if (message == WM_EXITSIZEMOVE) OnRelayoutDockBars(wParam, lParam);
  if (message == KITM_GETOBGECT) return 0;
  // Tab changes from other tab windows, such as those in groups, carry another pointer in lParam
  // and are not acted on here. wParam is the index of the new tab.
  if (message == KITM_ONCHANGE_ACTIVE_TAB && lParam == reinterpret_cast<LPARAM>(&m_wndClientArea.m_wndTab))
    m_wndClientArea.OnTabActivated(&m_wndClientArea.m_wndTab, static_cast<int>(wParam));
  return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT CKitMDIFrameWnd::OnToolbarCreateNew(WPARAM /*wParam*/, LPARAM lParam) {
  NV_ASSERT(lParam != 0, "a new toolbar needs a name");
  // lParam carries the name as a string pointer, and the new toolbar travels back as the message
  // result.
  return reinterpret_cast<LRESULT>(m_frameImpl.CreateNewToolBar(reinterpret_cast<LPCTSTR>(lParam)));
}

LRESULT CKitMDIFrameWnd::OnToolbarDelete(WPARAM /*wParam*/, LPARAM lParam) {
  return m_frameImpl.DeleteToolBar(reinterpret_cast<CKitToolBar*>(lParam));
}

LRESULT CKitMDIFrameWnd::OnToolbarContextMenu(WPARAM wParam, LPARAM lParam) {
  // The cast to short keeps the sign of points on a monitor left of or above the primary one: x =
  // -200 arrives as 0xFF38 and becomes -200 again, not 65336.
  const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  return OnShowControlBarsPopupMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), point);
}

LRESULT CKitMDIFrameWnd::OnRelayoutDockBars(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  // Runs once when the user finishes moving or sizing the frame, as WindowProc calls it on
  // WM_EXITSIZEMOVE.
  m_dockManager.RelayoutDockBars();
  return 0;
}
