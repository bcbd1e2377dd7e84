/*
 * Builds the Logger's main window: its toolbars, docking, menus and status bar, and the commands
 * that act on the store, the view schemes and the profile. The frame works through the pointers of
 * its context, and each is tested before use, so a part that was not supplied switches off what
 * depends on it. Mouse presses on the status bar come back to the frame as messages that carry a
 * pane's ID. Ports are shown in panes whose IDs encode the port index, which leads a double click
 * back to the right port. What the intake thread reports through the store and Log To File is
 * polled by a timer here.
 */
#include "logger/MainFrame.h"

#include <cstdio>

#include "logger/AddInPort.h"
#include "logger/DataView.h"
#include "logger/EventStore.h"
#include "logger/LgrFile.h"
#include "logger/LoggerAppCore.h"
#include "logger/LoggerIds.h"
#include "logger/LoggerProfile.h"
#include "logger/SaveAndClear.h"
#include "logger/ViewSchemes.h"
#include "logger/Workspace.h"

// ------------------------------------------------------------- status bar
BEGIN_MESSAGE_MAP(CLoggerStatusBar, CStatusBar)
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

int CLoggerStatusBar::PaneAt(CPoint point) const {
  for (int i = 0; i < GetCount(); ++i) {
    CRect r;
    GetItemRect(i, &r);
    if (r.PtInRect(point)) return i;
  }
  return -1;
}

// Sends the pane's ID, not its position, so the frame's handlers do not depend on where a pane
// sits. A point outside the panes sends nothing.
void CLoggerStatusBar::Report(UINT message, CPoint point) {
  int pane = PaneAt(point);
  if (pane < 0) return;
  if (CWnd* parent = GetParent()) parent->SendMessage(message, GetItemID(pane), 0);
}

void CLoggerStatusBar::OnLButtonDblClk(UINT, CPoint point) { Report(kDoubleClick, point); }
void CLoggerStatusBar::OnLButtonDown(UINT, CPoint point) { Report(kLeftPress, point); }
void CLoggerStatusBar::OnRButtonDown(UINT, CPoint point) { Report(kRightPress, point); }

// ------------------------------------------------------------------ frame
namespace {

// Pane 0 the messages, 1 to 20 the ports, then save-and-clear, view, counts.
const UINT kIndicators[] = {ID_SEPARATOR, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            ID_PANE_AUTO_SAVE, ID_PANE_VIEW, ID_PANE_LOGS};

}  // namespace

// The dynamic creation declared below calls a constructor without arguments, so the context waits
// here until the frame copies it. SetContext must therefore run before the frame is created; a
// later call does not reach a frame that exists.
MainFrameContext CMainFrame::s_context;
// While this is null, PreCreateWindow leaves the window class to the framework.
LPCSTR CMainFrame::s_windowClass = nullptr;

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_COMMAND(ID_VIEW_STAY_ON_TOP, OnStayOnTop)
  ON_UPDATE_COMMAND_UI(ID_VIEW_STAY_ON_TOP, OnUpdateStayOnTop)
  ON_COMMAND(ID_TRACE_LOG_TO_SCREEN, OnLogToScreen)
  ON_UPDATE_COMMAND_UI(ID_TRACE_LOG_TO_SCREEN, OnUpdateLogToScreen)
  ON_COMMAND(ID_USE_CRITICAL_ALARM, OnUseCriticalAlarm)
  ON_UPDATE_COMMAND_UI(ID_USE_CRITICAL_ALARM, OnUpdateUseCriticalAlarm)
  ON_COMMAND(ID_CLEAR_CRITICAL_ALARM, OnClearCriticalAlarm)
  ON_UPDATE_COMMAND_UI(ID_CLEAR_CRITICAL_ALARM, OnUpdateClearCriticalAlarm)
  ON_COMMAND(ID_VIEW_SWITCH_PREVIOUS, OnSwitchPreviousView)
  ON_COMMAND_RANGE(CMainFrame::kViewFirst, CMainFrame::kViewLast, OnSelectView)
  ON_UPDATE_COMMAND_UI(ID_PANE_AUTO_SAVE, OnUpdatePaneAutoSave)
  ON_UPDATE_COMMAND_UI(ID_PANE_VIEW, OnUpdatePaneView)
  ON_UPDATE_COMMAND_UI(ID_PANE_LOGS, OnUpdatePaneLogs)
  ON_MESSAGE(CLoggerAppCore::WM_LOGGER_PORTS_CHANGED, OnPortsChanged)
  ON_MESSAGE(CLoggerStatusBar::kDoubleClick, OnPaneDoubleClick)
  ON_MESSAGE(CLoggerStatusBar::kLeftPress, OnPanePress)
  ON_MESSAGE(CLoggerStatusBar::kRightPress, OnPanePress)
END_MESSAGE_MAP()

void CMainFrame::SetContext(const MainFrameContext& context) { s_context = context; }

CMainFrame::CMainFrame() : m_context(s_context) {
  // OnUseCriticalAlarm writes the choice back under the same section and key, so the two places
  // must change together.
  if (m_context.profile) m_useCriticalAlarm = m_context.profile->GetProfileIntEx("General", "UseCriticalAlarm", 1, nullptr);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (s_windowClass) cs.lpszClass = s_windowClass;
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  if (m_context.profile) RestoreWindowPlacement(*m_context.profile, cs, &m_restoredShow);
  // A restored show state goes into the application object, whose m_nCmdShow is what the window is
  // usually first shown with. A negative value means that nothing was restored.
  if (m_restoredShow >= 0)
    if (CWinApp* app = AfxGetApp()) app->m_nCmdShow = m_restoredShow;
  return TRUE;
}

void CMainFrame::OnClose() {
  // A failed or refused SaveWorkspace returns before the base class closes the window, so the
  // frame stays open.
  if (m_context.profile && !SaveWorkspace(*m_context.profile, this, m_saveModified)) return;
  CFrameWnd::OnClose();
}

// A result of -1 makes the creation of the window fail, so a missing bar or bar resource stops the
// frame here.
int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, barStyle | CBRS_TOP) || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
    return -1;
  if (!m_wndLevelBar.CreateEx(this, TBSTYLE_FLAT, barStyle | CBRS_LEFT, CRect(0, 0, 0, 0), ID_LEVEL_BAR) ||
      !m_wndLevelBar.LoadToolBar(IDR_LEVELBAR))
    return -1;
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, _countof(kIndicators))) return -1;
  m_wndStatusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH | SBPS_NOBORDERS, 0);
  // Port panes start with no ID, text area or border, and stay that way until RebuildPortPanes
  // finds active ports.
  for (int i = 1; i <= kPortPanes; ++i) m_wndStatusBar.SetPaneInfo(i, 0, SBPS_DISABLED | SBPS_NOBORDERS, 0);
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndLevelBar.EnableDocking(CBRS_ALIGN_ANY);
  // Docking has to be enabled on the bars and on the frame before DockControlBar can place them.
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar);
  DockControlBar(&m_wndLevelBar);
  static const UINT kMenuImages[] = {IDR_MAINFRAME, IDR_LEVELBAR, IDR_MENUIMAGES};
  m_menus.AddToolbarImagesList(kMenuImages, _countof(kMenuImages));
  m_menus.AttachToFrame(this);
  // Called once the bars exist and are docked, so there is something for a saved layout to act on.
  LoadWorkspaceBars(this);
  SetTimer(kAlarmTimer, kAlarmMs, nullptr);
  return 0;
}

void CMainFrame::OnDestroy() {
  KillTimer(kAlarmTimer);
  // The ports are deleted while this window's handle is still valid, before the base class does
  // its own part.
  if (m_context.app) m_context.app->DeleteAllPorts();
  CFrameWnd::OnDestroy();
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kAlarmTimer) return CFrameWnd::OnTimer(nIDEvent);
  // The beep comes again on each tick while the flag is set and the alarm is in use.
  // OnClearCriticalAlarm resets the flag.
  if (m_context.store && m_context.store->m_criticalAlarmPending.load() && m_useCriticalAlarm)
    ::MessageBeep(0xFFFFFFFF);
  // A write of Log To File failed on the intake thread (a full disk, a drive
  // gone): logging to the file stopped there, and the user hears of it once.
  std::string path;
  // The message box runs a message loop of its own, so ticks keep arriving while it is open.
  // Taking the failure first keeps those ticks from showing it again.
  if (m_context.logToFile && m_context.logToFile->TakeFailure(&path)) {
    std::string text = "An event could not be written to the log file, so Log To File is off. The events before "
                       "it are in the file.";
    if (!path.empty()) text = path + "\n" + text;
    AfxMessageBox(text.c_str(), MB_ICONWARNING);
  }
}

// Fills the panes from right to left, starting beside the save-and-clear pane. That pane is number
// 21, so n starts at 20. With ports 0 and 2 active and port 1 not, pane 20 shows port 0, pane 19
// shows port 2, and the panes to their left are blanked.
void CMainFrame::RebuildPortPanes() {
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  const int p = m_wndStatusBar.CommandToIndex(ID_PANE_AUTO_SAVE);
  if (p < 1) return;
  // Pane 0 is the message pane: the ports get panes p - 1 down to 1 at most.
  int n = p - 1, k = 0;
  if (m_context.app) {
    std::vector<CPortRef> ports = m_context.app->GetPorts();
    for (size_t j = 0; j < ports.size() && n >= 1 && k < kPortPanes; ++j) {
      auto* port = static_cast<CAddInPort*>(ports[j].get());
      if (!port->IsActive()) continue;
      // The ID holds the port's index j, not the pane number, because inactive ports take no pane.
      // Port 2 in pane 19 gets kPortPaneFirst + 2, and OnPaneDoubleClick subtracts the base again.
      m_wndStatusBar.SetPaneInfo(n, kPortPaneFirst + static_cast<UINT>(j), SBPS_NORMAL, 100);
      m_wndStatusBar.SetPaneText(n, m_context.app->GetPortDisplayText(*port, true).c_str());
      --n;
      ++k;
    }
  }
  // Panes left over from a longer list lose their ID as well as their look, so they no longer
  // stand for a port.
  for (; n >= 1 && k < kPortPanes; --n, ++k) m_wndStatusBar.SetPaneInfo(n, 0, SBPS_DISABLED | SBPS_NOBORDERS, 0);
}

LRESULT CMainFrame::OnPortsChanged(WPARAM, LPARAM) {
  RebuildPortPanes();
  return 0;
}

LRESULT CMainFrame::OnPaneDoubleClick(WPARAM wParam, LPARAM) {
  const UINT id = static_cast<UINT>(wParam);
  // Other panes report double clicks too, so an ID outside the range of the ports is ignored.
  if (id < kPortPaneFirst || id >= kPortPaneFirst + kPortPanes || !m_context.app) return 0;
  CPortRef port = m_context.app->GetPort(static_cast<int>(id - kPortPaneFirst));
  if (port && m_context.app->SetupPort(*static_cast<CAddInPort*>(port.get()))) RebuildPortPanes();
  return 0;
}

// Handles the left and the right press alike.
LRESULT CMainFrame::OnPanePress(WPARAM wParam, LPARAM) {
  if (wParam == ID_PANE_VIEW) ShowViewsMenu();
  return 0;
}

// The first ten names get a shortcut text after a tab: index 0 shows Ctrl+1, index 8 Ctrl+9 and
// index 9 Ctrl+0. From index 10 on the name stands alone. This is only the label; the keys
// themselves are bound elsewhere.
std::vector<std::string> CMainFrame::ViewsMenuTexts(const std::vector<std::string>& names) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i < 10)
      texts.push_back(names[i] + "\tCtrl+" + static_cast<char>(i < 9 ? '1' + i : '0'));
    else
      texts.push_back(names[i]);
  }
  return texts;
}

void CMainFrame::ShowViewsMenu() {
  if (!m_context.schemes) return;
  std::vector<std::string> names;
  m_context.schemes->GetSchemeNames(names);
  if (names.empty()) return;
  std::vector<std::string> texts = ViewsMenuTexts(names);
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  // The item ID is kViewFirst plus the position, and OnSelectView turns it back into an index. The
  // names must therefore stay in the order of the scheme list.
  for (size_t i = 0; i < texts.size(); ++i) menu.AppendMenu(MF_STRING, kViewFirst + i, texts[i].c_str());
  CPoint at;
  ::GetCursorPos(&at);
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
  menu.DestroyMenu();
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
  const UINT m = pMsg->message;
  // The view sees key changes before accelerators can consume them. The message still goes on to
  // the base class.
  if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP)
    if (CDataView* view = CDataView::GetView()) view->FollowRawKeys();
  return CFrameWnd::PreTranslateMessage(pMsg);
}

void CMainFrame::OnStayOnTop() {
  // The flag flips only when the call succeeds, so the menu's check mark keeps matching the
  // window.
  const HWND after = m_stayOnTop ? HWND_NOTOPMOST : HWND_TOPMOST;
  // The command comes from this window, which is active already.
  if (::SetWindowPos(GetSafeHwnd(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
    m_stayOnTop = !m_stayOnTop;
}

void CMainFrame::OnUpdateStayOnTop(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_stayOnTop ? 1 : 0); }

void CMainFrame::OnLogToScreen() { m_logToScreen = !m_logToScreen; }

void CMainFrame::OnUpdateLogToScreen(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_logToScreen ? 1 : 0); }

void CMainFrame::OnUseCriticalAlarm() {
  m_useCriticalAlarm = !m_useCriticalAlarm;
  if (m_context.profile) m_context.profile->WriteProfileIntEx("General", "UseCriticalAlarm", m_useCriticalAlarm, nullptr);
}

void CMainFrame::OnUpdateUseCriticalAlarm(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_useCriticalAlarm ? 1 : 0); }

void CMainFrame::OnClearCriticalAlarm() {
  if (m_context.store) m_context.store->m_criticalAlarmPending = false;
}

void CMainFrame::OnUpdateClearCriticalAlarm(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_context.store && m_context.store->m_criticalAlarmPending.load());
}

void CMainFrame::OnSwitchPreviousView() {
  if (m_context.schemes) m_context.schemes->SwitchToPreviousScheme();
}

void CMainFrame::OnSelectView(UINT id) {
  if (m_context.schemes) m_context.schemes->SelectSchemeByIndex(static_cast<int>(id - kViewFirst));
}

void CMainFrame::OnUpdatePaneAutoSave(CCmdUI* pCmdUI) {
  char text[32] = "Auto Save ----";
  if (m_context.saveAndClear && m_context.saveAndClear->m_active.load())
    std::snprintf(text, sizeof text, "Auto Save #%04d", m_context.saveAndClear->m_fileCounter.load());
  pCmdUI->SetText(text);
  pCmdUI->Enable(TRUE);
}

void CMainFrame::OnUpdatePaneView(CCmdUI* pCmdUI) {
  std::string name = m_context.schemes ? m_context.schemes->m_current.m_name : std::string();
  pCmdUI->SetText(("View: " + (name.empty() ? std::string("<None>") : name)).c_str());
  pCmdUI->Enable(TRUE);
}

void CMainFrame::OnUpdatePaneLogs(CCmdUI* pCmdUI) {
  // Without a view the pane keeps its last text.
  if (CDataView* view = CDataView::GetView()) pCmdUI->SetText(view->GetStatusText().c_str());
  pCmdUI->Enable(TRUE);
}
