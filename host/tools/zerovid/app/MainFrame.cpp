#include "app/MainFrame.h"

#include <win32.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/MainView.h"
#include "app/PanePlaces.h"
#include "app/PortArgument.h"
#include "app/PortDiagnosis.h"
#include "app/PortSelector.h"
#include "app/SetupFields.h"
#include "app/ShellUtils.h"
#include "app/SidbInfoDlg.h"
#include "app/VersionInfo.h"
#include "app/ZerovidApp.h"
#include "kitbasetabwnd.h"
#include "kitpopupmenu.h"
#include "kittoolbarcustomize.h"
#include "kitstartup.h"
#include "kitvisualmanager.h"
#include "kitvisualmanager2003.h"
#include "model/PaneHeadings.h"
#include "model/Text.h"
#include "panes/ChartLegends.h"
#include "protocol/HostMessage.h"

IMPLEMENT_DYNCREATE(CMainFrame, CKitFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CKitFrameWnd)
  ON_WM_CREATE()
  ON_WM_SHOWWINDOW()
  ON_WM_TIMER()
  ON_WM_CLOSE()
  ON_WM_ENABLE()
END_MESSAGE_MAP()

UINT CMainFrame::s_nFailBarId = 0;

namespace {

constexpr DWORD kPaneTabbedStyle = 0x20;  // regular tabs
constexpr int kPortBoxWidth = 150;  // the port box as it is made, before its names are measured
constexpr DWORD kPaneBarStyle = 0xF;      // floating, auto-hide, resizing, closing
constexpr DWORD kVisibleBottom = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM;
constexpr DWORD kHiddenRight = WS_CHILD | CBRS_RIGHT;
constexpr DWORD kVisibleRight = WS_CHILD | WS_VISIBLE | CBRS_RIGHT;
constexpr DWORD kHiddenTop = WS_CHILD | CBRS_TOP;

// The settings of the running application; the frame's own defaults when
// there is no Zerovid application (tests of the frame alone).
ZerovidSettings* FindSettings(ZerovidSettings* fallback) {
  if (auto* app = dynamic_cast<CZerovidApp*>(AfxGetApp())) return &app->m_settings;
  return fallback;
}

int StoredPort() {
  CWinApp* app = AfxGetApp();
  return app != nullptr ? static_cast<int>(app->GetProfileInt(kGeneralSection, "Port", 2)) : 2;
}

}  // namespace

CMainFrame::CMainFrame()
    : m_dlgSendFile(*this),
      m_dlgPhyParams(*this),
      m_dlgMacSettings(*this),
      m_dlgG3MacSettings(*this),
      m_dlgG3AdpSettings(*this),
      m_dlgSystemConfig(*this),
      m_dlgSendMessage(*this),
      m_dlgMacCommand(*this),
      m_dlgFirmwareFlash(*this),
      m_pSettings(FindSettings(&m_ownSettings)),
      m_connection(m_wndQuibXHost.m_quibx),
      m_portCombo(ID_PORT_SELECTOR),
      m_port(std::make_unique<CPortConnection>(m_device, m_connection, *this, &m_portCombo)),
      m_requests(*this, *this, *m_pSettings) {
  // A late system information reply that tells another device type sets
  // the panes and legends up again; the port connection hears each first.
  m_replyReaders.Add(m_port.get());
  const std::vector<std::string> args = GetProcessArguments();
  if (args.size() >= 2) m_firstArgument = args[1];
  m_device.m_nPort = ChoosePort(StoredPort(), args);
}

CMainFrame::~CMainFrame() {
  if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kGeneralSection, "Port", m_device.m_nPort);
  m_wndQuibXHost.m_pView = nullptr;
}

CMainView* CMainFrame::GetMainView() {
  return dynamic_cast<CMainView*>(GetActiveView());
}

std::string CMainFrame::GetFirstCommandLineArgument() {
  return m_firstArgument;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  const CVersionInfo info;
  SetTitle(FormatFrameTitle(info).c_str());
  cs.lpszName = m_strTitle;
  cs.style &= ~static_cast<LONG>(FWS_ADDTOTITLE);
  return CKitFrameWnd::PreCreateWindow(cs);
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  if (!CKitFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
  UpdatePortComboBox();
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CKitVisualManager::SetDefaultManager(RUNTIME_CLASS(CKitVisualManager2003));
  // How panes follow the mouse: an outline unless the registry's
  // "DockingMode" (set by hand, never written) asks for the pane itself
  // (1) or the smart docking markers (0x80).
  if (CWinApp* app = AfxGetApp()) {
    const UINT mode = app->GetProfileInt(kGeneralSection, "DockingMode", DOCK_MODE_OUTLINE);
    if (mode == DOCK_MODE_IMMEDIATE || mode == DOCK_MODE_OUTLINE || mode == DOCK_MODE_SMART)
      CKitDockManager::SetDockMode(static_cast<int>(mode));
  }
  CKitToolBar::EnableAltCustomization(TRUE);

  // The packet control's host, hidden for good. Without the control the
  // frame still works; every command then finds the port not connected.
  if (m_wndQuibXHost.Create(this)) m_wndQuibXHost.ShowWindow(SW_HIDE);

  if (BarFails(ID_MENU_BAR) ||
      !m_wndMenuBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_HIDE_INPLACE, ID_MENU_BAR))
    return -1;
  m_wndMenuBar.SetBarStyle(m_wndMenuBar.GetBarStyle() | CBRS_SIZE_DYNAMIC);

  if (BarFails(ID_STANDARD_TOOLBAR) ||
      !m_wndStdToolBar.CreateEx(this, TBSTYLE_FLAT, 0x50402834, CRect(1, 1, 1, 1), ID_STANDARD_TOOLBAR) ||
      !m_wndStdToolBar.LoadToolBarResource(IDR_MAINFRAME))
    return -1;
  // The port selector takes its width on the toolbar before the toolbar
  // takes its place on the dock row.
  UpdatePortComboBox();

  static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  if (BarFails(ID_STATUS_BAR) || !m_wndStatusBar.Create(this, kVisibleBottom, ID_STATUS_BAR) ||
      !m_wndStatusBar.SetIndicators(kIndicators, 4))
    return -1;

  if (!CreatePanes()) return -1;

  m_wndPowerBar.GetChart()->SetLegend(FALSE, TRUE);
  m_wndPowerBar.GetChart()->SetMinLabelWidth(0);
  m_wndPowerBar.SetValueRange(0.0, 100.0);
  m_wndPowerBar.SetValueFormat("%.f");

  CString name;
  name.LoadString(IDS_TOOLBAR_STANDARD);
  m_wndStdToolBar.SetWindowText(name);

  CKitBaseControlBar* const bars[] = {&m_wndMenuBar,         &m_wndStdToolBar,       &m_wndPowerBar,
                                      &m_wndPerBar,          &m_wndBerBar,           &m_wndDataBar,
                                      &m_wndStatisticsBar,   &m_wndElementaryStreamBar, &m_wndChannelInfoBar,
                                      &m_wndNetworkInfoBar,  &m_wndTransferBar,      &m_wndPhyPibBar,
                                      &m_wndMacPibBar,       &m_wndSystemInfoBar,    &m_wndPidMappingBar};
  for (CKitBaseControlBar* bar : bars) bar->SetEnabledAlignment(CBRS_ALIGN_ANY);

  EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM | CBRS_ALIGN_LEFT);
  EnableDocking(CBRS_ALIGN_LEFT);

  DockControlBar(&m_wndMenuBar);
  DockControlBar(&m_wndStdToolBar);
  DockControlBar(&m_wndStatisticsBar);
  DockControlBar(&m_wndPerBar);
  DockControlBar(&m_wndBerBar);
  // The Statistics group: the transfer, PIB and system panes as tabs of
  // the Statistics pane, none made active.
  constexpr int kDockShow = 3;
  CKitDockingControlBar* tabbed = nullptr;
  for (CMessageBar* pane : {&m_wndTransferBar, &m_wndPhyPibBar, &m_wndMacPibBar})
    pane->AttachToTabWnd(&m_wndStatisticsBar, kDockShow, FALSE, &tabbed);
  if (tabbed != nullptr) m_wndSystemInfoBar.AttachToTabWnd(tabbed, kDockShow, FALSE, &tabbed);
  // The panes shown only by a restored layout still get a place of their
  // side, hidden, so that showing one puts it there.
  for (CKitDockingControlBar* pane : std::initializer_list<CKitDockingControlBar*>{
           &m_wndPowerBar, &m_wndElementaryStreamBar, &m_wndChannelInfoBar, &m_wndNetworkInfoBar,
           &m_wndPidMappingBar, &m_wndDataBar}) {
    DockControlBar(pane);
    pane->ShowControlBar(FALSE, FALSE, FALSE);
  }

  InitStatisticsPane();
  InitElementaryStreamPane();
  InitChannelInfoPane();
  InitNetworkInfoPane();
  InitTransferPane();
  InitPhyPibPane();
  InitMacPibPane();
  InitSystemInfoPane();
  InitPidMappingPane();

  m_dlgSendMessage.SetParentWnd(this);
  m_dlgSendFile.SetParentWnd(this);
  // Readers hear a reply in the order their windows were made: a send
  // confirmation reaches the file transfer before the message dialog,
  // which may stop to show an error.
  m_dlgSendFile.EnsureWindow();
  m_dlgSendMessage.EnsureWindow();
  return 0;
}

BOOL CMainFrame::CreatePanes() {
  struct Spec {
    CKitDockingControlBar* bar;
    const char* caption;
    UINT id;
    int cx, cy;
    DWORD style;
  };
  const Spec specs[] = {
      {&m_wndBerBar, "Log (Bit Error Rate)", ID_VIEW_BER, 150, 200, kVisibleBottom},
      {&m_wndPerBar, "Log (Packet Error Rate)", ID_VIEW_PER, 150, 200, kVisibleBottom},
      {&m_wndPowerBar, "Power Consumption", ID_VIEW_POWER, 400, 160, kHiddenRight},
      {&m_wndElementaryStreamBar, "Elementary Stream", ID_VIEW_ELEMENTARY_STREAM, 400, 160, kHiddenRight},
      {&m_wndChannelInfoBar, "Channel Information", ID_VIEW_CHANNEL_INFO, 400, 160, kHiddenRight},
      {&m_wndNetworkInfoBar, "Network Information", ID_VIEW_NETWORK_INFO, 400, 160, kHiddenRight},
      {&m_wndTransferBar, "Transfer Information", ID_VIEW_TRANSFER_INFO, 400, 160, kHiddenRight},
      {&m_wndPhyPibBar, "PHY PIB", ID_VIEW_PHY_PIB, 400, 160, kHiddenRight},
      {&m_wndMacPibBar, "MAC PIB", ID_VIEW_MAC_PIB, 400, 160, kHiddenRight},
      {&m_wndSystemInfoBar, "System Information", ID_VIEW_SYSTEM_INFO, 400, 160, kVisibleRight},
      {&m_wndPidMappingBar, "PID Mapping Tree", ID_VIEW_PID_MAPPING, 400, 160, kHiddenRight},
      {&m_wndDataBar, "Data", 32816, 200, 100, kHiddenTop},
      {&m_wndStatisticsBar, "Statistics", ID_VIEW_STATISTICS, 400, 160, kVisibleRight},
  };
  m_wndPhyPibBar.SetToolBarId(ID_PHY_PIB_TOOLBAR);
  m_wndMacPibBar.SetToolBarId(ID_MAC_PIB_TOOLBAR);
  for (const Spec& s : specs) {
    if (BarFails(s.id)) return FALSE;
    if (!s.bar->CreateEx(0, s.caption, this, CRect(0, 0, s.cx, s.cy), TRUE, s.id, s.style, kPaneTabbedStyle,
                         kPaneBarStyle))
      return FALSE;
  }
  return TRUE;
}

// ---- port selector ----------------------------------------------------------

void CMainFrame::UpdatePortComboBox() {
  if (!m_wndStdToolBar.GetSafeHwnd()) return;
  // The selector stands where the toolbar's resource put it, or where a
  // person moved it since: every toolbar of the frame that holds the port
  // command gets the new selector in its place.
  std::vector<CKitToolBar*> holders{&m_wndStdToolBar};
  CObList buttons;
  CKitToolBar::GetCommandButtons(ID_PORT_SELECTOR, buttons);
  for (POSITION pos = buttons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitToolbarButton*>(buttons.GetNext(pos));
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, button->GetParentWnd());
    if (toolbar != nullptr && std::find(holders.begin(), holders.end(), toolbar) == holders.end())
      holders.push_back(toolbar);
  }
  for (CKitToolBar* toolbar : holders) {
    const int index = toolbar->CommandToIndex(ID_PORT_SELECTOR);
    if (index < 0) continue;
    const int image = toolbar->GetButton(index)->GetImageIndex();
    CKitToolbarComboBoxButton button(ID_PORT_SELECTOR, image, CBS_DROPDOWNLIST, kPortBoxWidth);
    button.RemoveAllItems();
    for (const auto& [text, port] : MakePortItems([](int n) { return ProbeComPort(n) != FALSE; }))
      button.SetText(text.c_str(), static_cast<DWORD_PTR>(port));
    button.SelectItemByData(static_cast<DWORD_PTR>(m_device.m_nPort));
    toolbar->ReplaceButton(ID_PORT_SELECTOR, button);
    toolbar->AdjustLayout();
  }
  FitPortBoxes();
}

void CMainFrame::FitPortBoxes() {
  // Each port box is as wide as its longest entry needs in the toolbars'
  // font, and never narrower than a box is made: after the desktop's fonts
  // grew, no port name is cut off, in the box or in its list.
  CObList buttons;
  CKitToolBar::GetCommandButtons(ID_PORT_SELECTOR, buttons);
  for (POSITION pos = buttons.GetHeadPosition(); pos != nullptr;) {
    auto* box = DYNAMIC_DOWNCAST(CKitToolbarComboBoxButton, buttons.GetNext(pos));
    auto* toolbar = box != nullptr ? DYNAMIC_DOWNCAST(CKitToolBar, box->GetParentWnd()) : nullptr;
    if (toolbar == nullptr || !toolbar->GetSafeHwnd()) continue;
    CClientDC dc(toolbar);
    CFont* old = dc.SelectObject(&globalData.fontRegular);
    int text = 0;
    for (int i = 0; i < box->GetItemCount(); ++i)
      if (LPCTSTR item = box->GetItemText(i)) text = std::max(text, static_cast<int>(dc.GetTextExtent(item).cx));
    dc.SelectObject(old);
    // A box a person made wider keeps its width.
    const int now = box->Rect().Width() > 0 ? box->Rect().Width() : kPortBoxWidth;
    const int width = std::max(now, text + ::GetSystemMetrics(SM_CXVSCROLL) + 12);
    if (width == box->Rect().Width()) continue;
    box->OnSize(width);
    toolbar->AdjustLayout();
    // Along its row too: the row gives the longer bar its room.
    toolbar->ApplyFixedSize(TRUE);
  }
  // The toolbar is wider now: its place on the dock row follows.
  AdjustDockingLayout();
  RecalcLayout();
}

void CMainFrame::OnPortConnection() {
  if (CMainView* view = GetMainView()) m_wndQuibXHost.m_pView = view;
  if (!m_wndQuibXHost.GetSafeHwnd() || !QuibX().GetControlUnknown()) {
    // A port picked with no packet control to reach it: the person hears
    // why, as at start-up, instead of nothing.
    const int selected = m_portCombo.GetSelectedIndex();
    if (selected >= 0) m_port->ReportUnreachable(static_cast<int>(m_portCombo.GetItemData(selected)));
    return;
  }
  m_port->OnPortConnection();
  // The device on the port (perhaps another one) hears the report set-up
  // Control Setup shows.
  RenewControlSetup();
}

int CMainFrame::ConnectPort(int nPort) {
  if (!m_wndQuibXHost.GetSafeHwnd() || !QuibX().GetControlUnknown()) {
    // No packet control (not registered, or not there): no port can be
    // reached, and the person hears why instead of a silent "Ready".
    m_port->ReportUnreachable(nPort);
    return 0;
  }
  CMainView* view = GetMainView();
  m_wndQuibXHost.m_pView = view;
  if (view != nullptr) {
    if (view->m_pQuibX == nullptr) view->m_pQuibX = &QuibX();
    view->AttachPanes();
  }
  return m_port->ConnectPort(nPort);
}

// ---- panes and charts -------------------------------------------------------

CMessageBar& CMainFrame::PaneBar(FramePane pane) {
  switch (pane) {
    case FramePane::Data: return m_wndDataBar;
    case FramePane::Statistics: return m_wndStatisticsBar;
    case FramePane::ElementaryStream: return m_wndElementaryStreamBar;
    case FramePane::ChannelInfo: return m_wndChannelInfoBar;
    case FramePane::NetworkInfo: return m_wndNetworkInfoBar;
    case FramePane::TransferInfo: return m_wndTransferBar;
    case FramePane::PhyPib: return m_wndPhyPibBar;
    case FramePane::MacPib: return m_wndMacPibBar;
    case FramePane::SystemInfo: return m_wndSystemInfoBar;
    case FramePane::PidMapping: break;
  }
  return m_wndPidMappingBar;
}

CChartBar& CMainFrame::ChartPane(FrameChartBar bar) {
  switch (bar) {
    case FrameChartBar::Per: return m_wndPerBar;
    case FrameChartBar::Ber: return m_wndBerBar;
    case FrameChartBar::Power: break;
  }
  return m_wndPowerBar;
}

IInformationPane* CMainFrame::GetPane(FramePane pane) {
  CMessageBar& bar = PaneBar(pane);
  return bar.GetSafeHwnd() ? &bar : nullptr;
}

IChartFeed* CMainFrame::GetChartBar(FrameChartBar which) {
  CChartBar& bar = ChartPane(which);
  return bar.GetSafeHwnd() ? &bar : nullptr;
}

void CMainFrame::InitStatisticsPane() {
  if (m_wndStatisticsBar.GetSafeHwnd()) BuildStatisticsHeadings(m_wndStatisticsBar);
}

void CMainFrame::InitElementaryStreamPane() {
  if (m_wndElementaryStreamBar.GetSafeHwnd()) BuildElementaryStreamHeadings(m_wndElementaryStreamBar);
}

void CMainFrame::InitChannelInfoPane() {
  if (m_wndChannelInfoBar.GetSafeHwnd()) BuildChannelInfoHeadings(m_wndChannelInfoBar);
}

void CMainFrame::InitNetworkInfoPane() {
  if (m_wndNetworkInfoBar.GetSafeHwnd()) BuildNetworkInfoHeadings(m_wndNetworkInfoBar);
}

void CMainFrame::InitTransferPane() {
  if (m_wndTransferBar.GetSafeHwnd()) BuildTransferHeadings(m_wndTransferBar);
}

void CMainFrame::InitPhyPibPane() {
  if (m_wndPhyPibBar.GetSafeHwnd()) BuildPhyPibHeadings(m_wndPhyPibBar);
}

void CMainFrame::InitMacPibPane() {
  if (m_wndMacPibBar.GetSafeHwnd()) BuildMacPibHeadings(m_wndMacPibBar, m_device.m_nDeviceType);
}

void CMainFrame::InitSystemInfoPane() {
  if (m_wndSystemInfoBar.GetSafeHwnd()) BuildSystemInfoHeadings(m_wndSystemInfoBar, m_device.m_nDeviceType);
}

void CMainFrame::InitPidMappingPane() {
  if (m_wndPidMappingBar.GetSafeHwnd()) BuildPidMappingHeadings(m_wndPidMappingBar);
}

void CMainFrame::InitDataPane() {
  if (m_wndDataBar.GetSafeHwnd()) BuildDataHeadings(m_wndDataBar);
}

void CMainFrame::SetupStatisticsModulations() {
  if (m_wndStatisticsBar.GetSafeHwnd()) AddStatisticsModulations(m_wndStatisticsBar, m_device.m_nDeviceType);
}

void CMainFrame::SetupChartLegends() {
  if (!m_device.IsKnown() || !m_wndPerBar.GetSafeHwnd() || !m_wndBerBar.GetSafeHwnd()) return;
  ::SetupChartLegends(m_wndPerBar, m_wndBerBar, m_device.m_nDeviceType, Settings().m_nPenWidth,
                      Settings().m_nPenStyle);
  // Both error-rate charts end up shown, whatever their state was.
  ShowControlBar(&m_wndBerBar, FALSE, FALSE, TRUE);
  ShowControlBar(&m_wndPerBar, FALSE, FALSE, TRUE);
  RecalcLayout();
  OnViewBerChart();
  OnViewPerChart();
}

void CMainFrame::SetupForDeviceType() {
  SetupChartLegends();
  SetupStatisticsModulations();
}

void CMainFrame::ResetPanes() {
  if (!m_wndStatisticsBar.GetSafeHwnd()) return;
  FramePanes panes;
  panes.statistics = &m_wndStatisticsBar;
  panes.elementaryStream = &m_wndElementaryStreamBar;
  panes.channelInfo = &m_wndChannelInfoBar;
  panes.networkInfo = &m_wndNetworkInfoBar;
  panes.transferInfo = &m_wndTransferBar;
  panes.phyPib = &m_wndPhyPibBar;
  panes.macPib = &m_wndMacPibBar;
  panes.systemInfo = &m_wndSystemInfoBar;
  panes.pidMapping = &m_wndPidMappingBar;
  panes.per = &m_wndPerBar;
  panes.ber = &m_wndBerBar;
  panes.power = &m_wndPowerBar;
  if (CMainView* view = GetMainView()) panes.status = &view->GetStatusChart();
  ::ResetPanes(panes, m_device.m_nDeviceType);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CMainFrame::SerializeCharts(CArchive& ar) {
  CMainView* view = GetMainView();
  SerializeParts(ar, {&m_wndPerBar, &m_wndBerBar, &m_wndPowerBar,
                      view != nullptr ? static_cast<CObject*>(&view->GetStatusChart()) : nullptr});
}

CKitDockingControlBar* CMainFrame::PaneOfCommand(UINT nViewCommand) {
  switch (nViewCommand) {
    case ID_VIEW_PER: return &m_wndPerBar;
    case ID_VIEW_BER: return &m_wndBerBar;
    case ID_VIEW_POWER: return &m_wndPowerBar;
    case ID_VIEW_STATISTICS: return &m_wndStatisticsBar;
    case ID_VIEW_ELEMENTARY_STREAM: return &m_wndElementaryStreamBar;
    case ID_VIEW_CHANNEL_INFO: return &m_wndChannelInfoBar;
    case ID_VIEW_NETWORK_INFO: return &m_wndNetworkInfoBar;
    case ID_VIEW_SYSTEM_INFO: return &m_wndSystemInfoBar;
    case ID_VIEW_TRANSFER_INFO: return &m_wndTransferBar;
    case ID_VIEW_PID_MAPPING: return &m_wndPidMappingBar;
    case ID_VIEW_DATA: return &m_wndDataBar;
    case ID_VIEW_PHY_PIB: return &m_wndPhyPibBar;
    case ID_VIEW_MAC_PIB: return &m_wndMacPibBar;
    default: return nullptr;
  }
}

bool CMainFrame::IsPaneVisible(UINT nViewCommand) {
  CKitDockingControlBar* pane = PaneOfCommand(nViewCommand);
  return pane != nullptr && pane->GetSafeHwnd() && pane->IsVisible();
}

void CMainFrame::ShowPane(UINT nViewCommand, bool bShow, bool bActivate, bool bRecalc) {
  CKitDockingControlBar* pane = PaneOfCommand(nViewCommand);
  if (pane == nullptr || !pane->GetSafeHwnd()) return;
  ShowControlBar(pane, bShow, FALSE, bActivate);
  if (bRecalc) RecalcLayout();
}

namespace {

// The tab window that holds the pane on a tab other than its active one,
// and that tab; null when the pane is on no tab or on the active one.
CKitBaseTabWnd* InactiveTabOf(CKitDockingControlBar* pPane, int& nTab) {
  HWND hWndTab = nullptr;
  auto* tabs = pPane->IsTabbed() ? dynamic_cast<CKitBaseTabWnd*>(pPane->GetParentTabWnd(hWndTab)) : nullptr;
  if (tabs == nullptr) return nullptr;
  nTab = tabs->GetTabFromHwnd(hWndTab);
  return nTab >= 0 && nTab != tabs->GetActiveTab() ? tabs : nullptr;
}

}  // namespace

void CMainFrame::TogglePane(CKitDockingControlBar* pPane) {
  if (pPane == nullptr || !pPane->GetSafeHwnd()) return;
  int nTab = -1;
  CKitBaseTabWnd* tabs = InactiveTabOf(pPane, nTab);
  if (tabs != nullptr && tabs->GetVisibleTabsNum() > 0) {
    const BOOL bShow = !tabs->IsTabVisible(nTab);
    tabs->ShowTab(nTab, bShow);
    if (bShow) tabs->SetActiveTab(nTab);
    return;
  }
  ShowControlBar(pPane, !pPane->IsWindowVisible(), FALSE, TRUE);
  RecalcLayout();
}

BOOL CMainFrame::IsPaneShown(CKitDockingControlBar* pPane) {
  if (pPane == nullptr || !pPane->GetSafeHwnd()) return FALSE;
  int nTab = -1;
  if (CKitBaseTabWnd* tabs = InactiveTabOf(pPane, nTab)) return tabs->IsTabVisible(nTab);
  return (pPane->GetStyle() & WS_VISIBLE) != 0;
}

// ---- the device -------------------------------------------------------------

bool CMainFrame::IsConnected() {
  if (!m_wndQuibXHost.GetSafeHwnd() || !QuibX().GetControlUnknown()) return false;
  return !m_connection.GetConnect().empty();
}

void CMainFrame::Write(std::span<const BYTE> bytes) {
  if (m_wndQuibXHost.GetSafeHwnd() && QuibX().GetControlUnknown()) QuibX().Write(bytes);
}

void CMainFrame::WriteToDevice(std::span<const BYTE> bytes) {
  if (GetSafeHwnd() && !bytes.empty()) {
    ::SendMessage(GetSafeHwnd(), WM_WRITE_TO_DEVICE, bytes.size(), reinterpret_cast<LPARAM>(bytes.data()));
  }
}

LRESULT CMainFrame::OnWriteToDevice(WPARAM wParam, LPARAM lParam) {
  if (wParam != 0 && lParam != 0) Write(std::span<const BYTE>(reinterpret_cast<const BYTE*>(lParam), wParam));
  return 0;
}

BOOL CMainFrame::PumpMessagesUntil(DWORD dwMilliseconds) {
  ++m_nWaits;
  BOOL alive = ::PumpMessagesUntil(dwMilliseconds);
  --m_nWaits;
  if (m_nWaits == 0 && m_bErrorShowAfterWait) {
    m_bErrorShowAfterWait = false;
    if (!m_bErrorShowPosted) m_bErrorShowPosted = PostMessage(WM_SHOW_DEVICE_ERROR) != FALSE;
  }
  if (m_bCloseAfterWait) {
    // A close came during the wait: whoever waits stops, and the frame
    // closes once the outermost wait is over.
    alive = FALSE;
    if (m_nWaits == 0) {
      m_bCloseAfterWait = false;
      PostMessage(WM_CLOSE);
    }
  }
  return alive;
}

int CMainFrame::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  const char* caption = lpszCaption != nullptr ? lpszCaption : AfxGetApp() ? AfxGetAppName() : "Zerovid";
  return ::MessageBox(GetSafeHwnd(), lpszText, caption, nType);
}

int CMainFrame::MessageBoxOver(HWND hOwner, LPCTSTR lpszText, UINT nType) {
  if (hOwner == nullptr || !::IsWindow(hOwner) || hOwner == GetSafeHwnd()) return MessageBox(lpszText, nullptr, nType);
  // The box disables the dialog; the frame takes no input either while it is
  // up (a modeless dialog leaves it enabled), so the frame is not closed, nor
  // its commands used, under a question not yet answered.
  const bool enabled = GetSafeHwnd() != nullptr && IsWindowEnabled();
  if (enabled) EnableWindow(FALSE);
  const int answer = CWnd::FromHandle(hOwner)->MessageBox(lpszText, nullptr, nType);
  if (enabled && GetSafeHwnd() != nullptr) EnableWindow(TRUE);
  return answer;
}

void CMainFrame::ReportDeviceError(const std::string& text, UINT nType, LPCTSTR lpszCaption) {
  if (!GetSafeHwnd()) return;
  if (m_errors.Report(text, lpszCaption != nullptr ? lpszCaption : "", nType, ::GetTickCount64())) {
    if (!m_bErrorShowPosted) m_bErrorShowPosted = PostMessage(WM_SHOW_DEVICE_ERROR) != FALSE;
  } else {
    SetMessageText(m_errors.GetStatusText().c_str());
  }
}

void CMainFrame::ShowDeviceErrors() {
  m_bErrorShowPosted = false;
  // Not inside one of the frame's waits (a connection reading the device,
  // a reset): the code that waits goes on first, and the start-up or the
  // command finishes; the boxes follow the wait.
  if (m_nWaits > 0) {
    m_bErrorShowAfterWait = true;
    return;
  }
  // Boxes that came while one was up wait for it: this runs again when it
  // closes (the loop below, in the call that showed it).
  while (std::optional<CDeviceErrors::Box> box = m_errors.TakeNext()) {
    MessageBox(box->text.c_str(), box->caption.empty() ? nullptr : box->caption.c_str(), box->type);
    m_errors.BoxClosed();
    if (!GetSafeHwnd()) return;
  }
}

void CMainFrame::OnReplyHandled(BYTE type) {
  ++m_nRepliesHandled;
  if (type == GET_SYSTEM_INFO) m_nSystemInfoAsksAgain = 0;
  m_port->OnDeviceAnswered();
}

void CMainFrame::OnBadCrcReply(BYTE type) {
  const DWORD count = GetMainView() != nullptr ? GetMainView()->GetBadCrcReplies() : 0;
  SetMessageText(FormatText("COM%d: a message of type 0x%02X came with a bad CRC and was dropped (%u in all).",
                            m_device.m_nPort, type, static_cast<unsigned>(count))
                     .c_str());
  // The system information tells what the device is: a reading that was
  // spoilt on the way is read again. Other replies are not asked again:
  // a setting, a reset or a flash packet is the person's to repeat, and the
  // transfers resend on their own.
  constexpr int kAsksAgain = 3;
  if (type == GET_SYSTEM_INFO && m_nSystemInfoAsksAgain < kAsksAgain && IsConnected()) {
    ++m_nSystemInfoAsksAgain;
    Write(BuildGetSystemInfo().GetBytes());
  }
}

std::string CMainFrame::ExplainPortFailure(int nPort) {
  return ::ExplainPortFailure(nPort, [](int n) { return ProbeComPort(n) != FALSE; });
}

void CMainFrame::ShowPortStatus(const std::string& /*text*/) {
  if (GetSafeHwnd()) SetMessageText(AFX_IDS_IDLEMESSAGE);
}

void CMainFrame::GetMessageString(UINT nID, CString& rMessage) const {
  if (nID == AFX_IDS_IDLEMESSAGE && m_port && !m_port->GetStatusText().empty()) {
    rMessage = m_port->GetStatusText().c_str();
    return;
  }
  CKitFrameWnd::GetMessageString(nID, rMessage);
}

LRESULT CMainFrame::AnswerProgramState(ProgramField field) {
  auto atom = [](const std::string& text) -> LRESULT {
    return text.empty() ? 0 : ::GlobalAddAtom(text.substr(0, 255).c_str());
  };
  switch (field) {
    case ProgramField::kPort: return m_device.m_nPort;
    case ProgramField::kConnected: return IsConnected() ? 1 : 0;
    case ProgramField::kPortState: return static_cast<LRESULT>(m_port->GetState());
    case ProgramField::kPortText: return atom(m_port->GetStatusText());
    case ProgramField::kStatusText: {
      CString text;
      if (m_wndStatusBar.GetSafeHwnd()) text = m_wndStatusBar.GetPaneText(0);
      return atom(static_cast<LPCSTR>(text));
    }
    case ProgramField::kBadCrcReplies:
      return GetMainView() != nullptr ? static_cast<LRESULT>(GetMainView()->GetBadCrcReplies()) : 0;
    case ProgramField::kRepliesHandled: return static_cast<LRESULT>(m_nRepliesHandled);
    case ProgramField::kErrorBoxUp: return m_errors.IsBoxUp() ? 1 : 0;
    case ProgramField::kErrorRepeats: return static_cast<LRESULT>(m_errors.GetRepeats());
    case ProgramField::kDeviceType: return m_device.m_nDeviceType;
    case ProgramField::kPortComboLeft:
    case ProgramField::kPortComboTop:
    case ProgramField::kPortComboRight:
    case ProgramField::kPortComboBottom:
    case ProgramField::kPortComboBar: {
      CKitToolbarComboBoxButton* combo = m_portCombo.GetButton();
      CWnd* bar = combo != nullptr ? combo->GetParentWnd() : nullptr;
      if (bar == nullptr || !bar->GetSafeHwnd()) return 0;
      if (field == ProgramField::kPortComboBar) return bar->GetDlgCtrlID();
      CRect r = combo->Rect();
      bar->ClientToScreen(r);
      return field == ProgramField::kPortComboLeft  ? r.left
             : field == ProgramField::kPortComboTop ? r.top
             : field == ProgramField::kPortComboRight ? r.right
                                                      : r.bottom;
    }
    case ProgramField::kMenuBarLeft:
    case ProgramField::kMenuBarTop:
    case ProgramField::kMenuBarRight:
    case ProgramField::kMenuBarBottom: {
      CRect r(0, 0, 0, 0);
      if (m_wndMenuBar.GetSafeHwnd()) m_wndMenuBar.GetWindowRect(r);
      return field == ProgramField::kMenuBarLeft  ? r.left
             : field == ProgramField::kMenuBarTop ? r.top
             : field == ProgramField::kMenuBarRight ? r.right
                                                    : r.bottom;
    }
    case ProgramField::kDocument: {
      CDocument* doc = GetActiveDocument();
      return doc != nullptr ? atom(static_cast<LPCSTR>(doc->GetPathName())) : 0;
    }
    default: return -1;
  }
}

void CMainFrame::OnTxStatus(const TransferStatus& status) {
  if (CMainView* view = GetMainView()) view->UpdateTxTransferPane(&status);
}

void CMainFrame::OnTxTotals(const TransferStatus& status) {
  if (CMainView* view = GetMainView()) view->AddTxTotals(&status);
}

// ---- closing ----------------------------------------------------------------

void CMainFrame::OnClose() {
  // A close that arrives while one of the frame's own modal dialogs or boxes
  // runs (posted by another program, or the session ending) must not destroy
  // the frame, and with it that dialog, under the dialog's own loop: the
  // dialog is asked to close, and the frame closes once it is enabled again.
  if (!IsWindowEnabled()) {
    m_bCloseWhenEnabled = true;
    HWND popup = ::GetLastActivePopup(m_hWnd);
    if (popup != nullptr && popup != m_hWnd) ::PostMessage(popup, WM_CLOSE, 0, 0);
    return;
  }
  // Nor under one of the frame's waits (a connection reading the device,
  // a reset): the code that waits goes on with the frame when the wait
  // returns. The close follows the wait.
  if (m_nWaits > 0) {
    m_bCloseAfterWait = true;
    return;
  }
  CKitFrameWnd::OnClose();
}

void CMainFrame::OnEnable(BOOL bEnable) {
  CKitFrameWnd::OnEnable(bEnable);
  if (bEnable && m_bCloseWhenEnabled) {
    m_bCloseWhenEnabled = false;
    PostMessage(WM_CLOSE);
  }
}

// ---- dialogs ----------------------------------------------------------------

INT_PTR CMainFrame::RunDialog(FrameDialog dialog) {
  CDialog* dlg = nullptr;
  switch (dialog) {
    case FrameDialog::FirmwareFlash: dlg = &m_dlgFirmwareFlash; break;
    case FrameDialog::MacCommand: dlg = &m_dlgMacCommand; break;
    case FrameDialog::PhyParams: dlg = &m_dlgPhyParams; break;
    case FrameDialog::SystemConfig: dlg = &m_dlgSystemConfig; break;
    case FrameDialog::MacSettings: dlg = &m_dlgMacSettings; break;
    case FrameDialog::G3MacSettings: dlg = &m_dlgG3MacSettings; break;
    case FrameDialog::G3AdpSettings: dlg = &m_dlgG3AdpSettings; break;
    default: return IDCANCEL;
  }
  dlg->m_pParentWnd = this;
  return dlg->DoModal();
}

namespace {

// Runs the set-up dialog modal with the table's values from source (and
// what prepare adds), and stores them back on OK.
template <class Dialog, class Source, class Logic, size_t N, class Prepare>
INT_PTR RunSetup(CMainFrame& frame, Source& source, const SetupField<Source, Logic> (&fields)[N], Prepare prepare) {
  Dialog dlg(frame);
  dlg.m_pParentWnd = &frame;
  Logic& logic = dlg.GetLogic();
  SetupFields<Source, Logic>::ToLogic(fields, source, logic);
  prepare(logic);
  const INT_PTR result = dlg.DoModal();
  if (result == IDOK) SetupFields<Source, Logic>::FromLogic(fields, logic, source);
  return result;
}

template <class Dialog, class Source, class Logic, size_t N>
INT_PTR RunSetup(CMainFrame& frame, Source& source, const SetupField<Source, Logic> (&fields)[N]) {
  return RunSetup<Dialog>(frame, source, fields, [](Logic&) {});
}

}  // namespace

INT_PTR CMainFrame::RunControlSetup(ControlSetupValues& values, int nRunMode) {
  return RunSetup<CControlSetup>(*this, values, kControlSetupFields,
                                 [nRunMode](CControlSetupLogic& l) { l.m_nRunMode = nRunMode; });
}

INT_PTR CMainFrame::RunPaneSetup(FrameDialog dialog, ZerovidSettings& s) {
  switch (dialog) {
    case FrameDialog::ElementaryStreamSetup:
      return RunSetup<CElementaryStreamSetupDlg>(*this, s, kElementaryStreamFields);
    case FrameDialog::ChannelInfoSetup: return RunSetup<CChannelInfoDlg>(*this, s, kChannelInfoFields);
    case FrameDialog::NetworkInfoSetup: return RunSetup<CNetworkInfoDlg>(*this, s, kNetworkInfoFields);
    case FrameDialog::SidbInfoSetup: return RunSetup<CSIDBInfoDlg>(*this, s, kSidbInfoFields);
    default: return IDCANCEL;
  }
}

void CMainFrame::ShowDialog(FrameDialog dialog) {
  if (dialog == FrameDialog::SendMessage) {
    m_dlgSendMessage.Logic().Controls().SetText(CSendMessageLogic::IDC_RECEIVED, "");
    m_dlgSendMessage.Show();
  } else if (dialog == FrameDialog::SendFile) {
    m_dlgSendFile.Show();
  }
}

void CMainFrame::RunPortSetup() {
  QuibX().SetupDialog(static_cast<long>(reinterpret_cast<INT_PTR>(GetSafeHwnd())));
}

void CMainFrame::OpenCustomize() {
  // The sheet deletes itself when its window goes.
  auto* sheet = new CKitToolbarCustomize(this, TRUE, 0x1F);
  if (!sheet->Create()) delete sheet;
}

void CMainFrame::AbortReceive() {
  if (CMainView* view = GetMainView()) view->Receiver().AbortReceive();
}

// ---- messages and commands ----------------------------------------------------

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The frame's own commands go through its command table.
  if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI) && pHandlerInfo == nullptr) {
    if (UpdateCommand(nID, static_cast<CCmdUI*>(pExtra))) return TRUE;
  } else if (nCode == CN_COMMAND) {
    if (pHandlerInfo != nullptr) {
      if (FindCommand(nID) != nullptr) return TRUE;
    } else if (ExecuteCommand(nID)) {
      return TRUE;
    }
  }
  return CKitFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

HMENU CMainFrame::LoadViewMenu() {
  HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_VIEW_MENU));
  if (menu == nullptr) return nullptr;
  HMENU items = ::GetSubMenu(menu, 0);
  // Detached from its menu bar, the popup outlives the resource.
  ::RemoveMenu(menu, 0, MF_BYPOSITION);
  ::DestroyMenu(menu);
  if (items == nullptr) return nullptr;
  for (UINT id : kHiddenPaneCommands) ::DeleteMenu(items, id, MF_BYCOMMAND);
  return items;
}

BOOL CMainFrame::OnShowPopupMenu(CKitPopupMenu* pMenuPopup) {
  CKitFrameWnd::OnShowPopupMenu(pMenuPopup);
  // Only the View menu, whose placeholder item stands for the pane list.
  if (pMenuPopup == nullptr || pMenuPopup->GetMenuBar()->CommandToIndex(ID_VIEW_PLACEHOLDER) < 0) return TRUE;
  if (CKitToolBar::GetCustomizeModeFlag()) return FALSE;
  HMENU items = LoadViewMenu();
  if (items == nullptr) return TRUE;
  pMenuPopup->RemoveAllItems();
  pMenuPopup->GetMenuBar()->ImportFromMenu(items, TRUE);
  ::DestroyMenu(items);
  return TRUE;
}

LRESULT CMainFrame::OnToolbarReset(WPARAM wParam, LPARAM) {
  if (wParam != IDR_MAINFRAME) return 0;
  UpdatePortComboBox();
  // The run mode's menu button, where a user has put one by customization.
  HMENU modes = ::CreatePopupMenu();
  ::AppendMenu(modes, MF_STRING, ID_SET_DIAGNOSTICS_MODE, "Diagnostics");
  ::AppendMenu(modes, MF_STRING, ID_SET_OPERATIONAL_MODE, "Operational");
  const CKitToolbarMenuButton button(ID_MODE_BUTTON, modes, -1, "Diagnostics", TRUE);
  m_wndStdToolBar.ReplaceButton(ID_MODE_BUTTON, button);
  ::DestroyMenu(modes);
  return 0;
}

LRESULT CMainFrame::OnToolbarContextMenu(WPARAM, LPARAM lParam) {
  HMENU items = LoadViewMenu();
  if (items == nullptr) return 0;
  const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  auto* popup = new CKitPopupMenu;
  // The popup deletes itself when it closes, and on a failed creation.
  popup->Create(this, point.x, point.y, items, FALSE, FALSE);
  return 0;
}

void CMainFrame::RelayoutStandardToolbar() {
  if (!m_wndStdToolBar.GetSafeHwnd()) return;
  m_wndStdToolBar.AdjustSize();
  m_wndStdToolBar.AdjustLayout();
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
  // The refresh timer and any id that is nobody's change nothing.
  switch (nIDEvent) {
    case kChannelInfoTimer: m_requests.RequestChannelInfo(TRUE); break;
    case kNetworkInfoTimer: m_requests.RequestNetworkInfo(TRUE); break;
    case kSidbInfoTimer: m_requests.RequestSidbInfo(TRUE); break;
    default: break;
  }
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WRITE_TO_DEVICE) return OnWriteToDevice(wParam, lParam);
  if (message == WM_PORT_LINE_GONE) {
    m_port->OnLineGone(static_cast<int>(wParam));
    return 0;
  }
  if (message == WM_SHOW_DEVICE_ERROR) {
    ShowDeviceErrors();
    return 0;
  }
  static const UINT kProgramState = ::RegisterWindowMessage(kProgramStateMessage);
  if (message == kProgramState) return AnswerProgramState(static_cast<ProgramField>(wParam));
  if (message == DIRIRAREVI_RESETTOOLBAR) return OnToolbarReset(wParam, lParam);
  static const UINT kPanePlace = ::RegisterWindowMessage(kPanePlaceMessage);
  if (message == kPanePlace) return AnswerPanePlace(this, static_cast<UINT>(wParam), static_cast<PaneField>(lParam));
  static const UINT kToolbarPlace = ::RegisterWindowMessage(kToolbarPlaceMessage);
  if (message == kToolbarPlace)
    return AnswerToolbarPlace(this, LOWORD(wParam), HIWORD(wParam), static_cast<ToolbarField>(lParam));
  static const UINT kShownMenu = ::RegisterWindowMessage(kShownMenuMessage);
  if (message == kShownMenu) return AnswerShownMenu(static_cast<int>(wParam), static_cast<MenuField>(lParam));
  if (message == WM_SETTINGCHANGE && wParam == SPI_SETNONCLIENTMETRICS) {
    // The toolbars took the new fonts on the way in; the port boxes widen
    // to them.
    const LRESULT result = CKitFrameWnd::WindowProc(message, wParam, lParam);
    FitPortBoxes();
    return result;
  }
  static const UINT kDesktopFonts = ::RegisterWindowMessage(kDesktopFontsMessage);
  if (message == kDesktopFonts) return ChangeDesktopFonts(static_cast<int>(wParam));
  // The toolbars' context menu is the View menu's pane list.
  if (message == DIRIRAREVI_POPUPMENU) return OnToolbarContextMenu(wParam, lParam);
  return CKitFrameWnd::WindowProc(message, wParam, lParam);
}
