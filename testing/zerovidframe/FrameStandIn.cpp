/*
 * Surrounds one real window with the main frame's behaviour: commands and application messages
 * enter through its window procedure, and bytes for the device leave through the QuibX control.
 * Commands go to OnCommand; other messages are offered to RouteFrameMessage before the window's
 * default handling. The dialogs call back through the overridden frame methods, several of which
 * let the recording base note the call before doing the real work. Create has to succeed before
 * commands are run, because the dialogs take the window as their parent. The device state is
 * shared by the port connection, the commands and the configuration record.
 */
#include "FrameStandIn.h"

#include <win32.h>

#include "app/ShellUtils.h"
#include "model/G3Attributes.h"
#include "protocol/HostMessage.h"

// The window: its messages go to the stand-in.
class CFrameStandIn::CFrameWindow : public CWnd {
 public:
  explicit CFrameWindow(CFrameStandIn& frame) : m_frame(frame) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Returning -1 from WM_CREATE makes CreateEx fail, so a frame without its QuibX host never
    // comes up and Create returns FALSE.
    if (message == WM_CREATE) {
      // The QuibX host comes first, before anything may need the control.
      if (!m_frame.m_host.Create(this)) return -1;
      m_frame.m_host.ShowWindow(SW_HIDE);
    }
    // A zero lParam marks a menu command; a control's notification carries its window handle there
    // and goes on to the routing below.
    if (message == WM_COMMAND && lParam == 0) {
      m_frame.OnCommand(LOWORD(wParam));
      return 0;
    }
    bool handled = false;
    const LRESULT r = m_frame.OnFrameMessage(message, wParam, lParam, handled);
    if (handled) return r;
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  CFrameStandIn& m_frame;
};

// Members are built in the order the class declares them. m_connection is built from m_host's
// control and m_port from m_connection, so the declarations must keep host, connection and port in
// that order.
CFrameStandIn::CFrameStandIn(std::string firstArgument)
    : m_dlgSendMessage(*this),
      m_dlgSendFile(*this),
      m_dlgFlash(*this),
      m_dlgMacCommand(*this),
      m_dlgMacSettings(*this),
      m_dlgG3MacSettings(*this),
      m_dlgG3AdpSettings(*this),
      m_dlgSystemConfig(*this),
      m_dlgPhyParams(*this),
      m_firstArgument(std::move(firstArgument)),
      m_wnd(std::make_unique<CFrameWindow>(*this)),
      m_connection(m_host.m_quibx),
      m_port(std::make_unique<CPortConnection>(m_device, m_connection, *this)) {
  m_view.SetMainFrame(this);
  m_view.SetStatusChart(&m_statusChart);
  m_view.AttachPanes();
}

// The windows are destroyed here, while the members still exist, because WindowProc reaches them
// through m_frame. The view pointer is cleared first so the host no longer refers to the view
// during teardown, and the parent window goes last.
CFrameStandIn::~CFrameStandIn() {
  m_host.m_pView = nullptr;
  for (CWnd* dlg : std::initializer_list<CWnd*>{&m_dlgSendMessage, &m_dlgSendFile, &m_host}) {
    if (dlg->m_hWnd) dlg->DestroyWindow();
  }
  if (m_wnd->m_hWnd) m_wnd->DestroyWindow();
}

BOOL CFrameStandIn::Create() {
  const CRect rect(40, 40, 840, 640);
  if (!m_wnd->CreateEx(0, AfxRegisterWndClass(0), "Zerovid", WS_OVERLAPPEDWINDOW, rect, nullptr, 0)) return FALSE;
  m_dlgSendMessage.SetParentWnd(m_wnd.get());
  m_dlgSendFile.SetParentWnd(m_wnd.get());
  // The two modeless dialogs get their windows, hidden, before they are
  // first shown.
  m_dlgSendMessage.EnsureWindow();
  m_dlgSendFile.EnsureWindow();
  return TRUE;
}

HWND CFrameStandIn::GetSafeHwnd() const {
  return m_wnd->m_hWnd;
}

CWnd& CFrameStandIn::Window() {
  return *m_wnd;
}

// The platform call returns only after the window has handled the message, so callers may pass a
// pointer to a local buffer in lParam. Before Create the message is recorded and the result is 0.
LRESULT CFrameStandIn::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  CRecordingFrame::SendMessage(message, wParam, lParam);
  if (!m_wnd->m_hWnd) return 0;
  return ::SendMessage(m_wnd->m_hWnd, message, wParam, lParam);
}

BOOL CFrameStandIn::PumpMessagesUntil(DWORD dwMilliseconds) {
  CRecordingFrame::PumpMessagesUntil(dwMilliseconds);
  return ::PumpMessagesUntil(dwMilliseconds);
}

// The recording gets the caption as passed, even null; only the box on screen falls back to
// "Zerovid".
int CFrameStandIn::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  CRecordingFrame::MessageBox(lpszText, lpszCaption, nType);
  return ::MessageBox(m_wnd->m_hWnd, lpszText, lpszCaption ? lpszCaption : "Zerovid", nType);
}

bool CFrameStandIn::IsConnected() {
  return !m_connection.GetConnect().empty();
}

bool CFrameStandIn::CheckConnection() {
  if (IsConnected()) return true;
  MessageBox("Port is not connected", nullptr, MB_ICONWARNING);
  return false;
}

void CFrameStandIn::RequestG3MacPibs() {
  CRecordingFrame::RequestG3MacPibs();
  if (!CheckConnection()) return;
  const CHostMessage m = BuildGetMacPibG3(GetPibIds());
  SendMessage(WM_APP + 1, m.GetSize(), reinterpret_cast<LPARAM>(m.GetData()));
}

// Writes straight to the control instead of through WM_APP+1, so the request is not recorded as a
// message. The 250 ms of pumping give the reply time to be dispatched before the caller reads
// m_device.
void CFrameStandIn::RefreshSystemInfo() {
  if (!CheckConnection()) return;
  if (IInformationPane* pane = GetPane(FramePane::SystemInfo)) {
    for (int i = 0; i <= 2; ++i) pane->SetItemText(0, i, "");
  }
  const CHostMessage m = BuildGetSystemInfo();
  QuibX().Write(std::span<const BYTE>(m.GetData(), m.GetSize()));
  PumpMessagesUntil(250);
}

void CFrameStandIn::SetupForDeviceType() {
  SetupStatisticsModulations();
}

// Sends the whole configuration with only the mode replaced; the other values come from m_device,
// so that should be refreshed first. The record is 30 bytes: 4 fixed, 2 of serial length (low byte
// first, so 16 goes out as 10 00 in hex), 16 of serial, 6 of EUI-48, the mode and the flags.
void CFrameStandIn::SetDeviceMode(BYTE mode) {
  std::vector<BYTE> record = {3, 0, 26, 0};
  const DeviceState& d = m_device;
  record.push_back(static_cast<BYTE>(d.m_wSerialLength));
  record.push_back(static_cast<BYTE>(d.m_wSerialLength >> 8));
  record.insert(record.end(), d.m_abSerial, d.m_abSerial + 16);
  record.insert(record.end(), d.m_abEui48, d.m_abEui48 + 6);
  record.push_back(mode);
  // Flow control and IPv6 without automatic mode, for example, give 0x80 | 0x01 = 0x81.
  BYTE flags = 0;
  if (d.m_bRpyFlowControl) flags |= 0x80;
  if (d.m_bAutomaticMode) flags |= 0x20;
  if (d.m_bIpv6) flags |= 0x01;
  record.push_back(flags);
  const CHostMessage m = BuildSetSystemConfig(record);
  SendMessage(WM_APP + 1, m.GetSize(), reinterpret_cast<LPARAM>(m.GetData()));
}

void CFrameStandIn::SendReset(DWORD dwWait) {
  const CHostMessage m = BuildResetDevice();
  SendMessage(WM_APP + 1, m.GetSize(), reinterpret_cast<LPARAM>(m.GetData()));
  PumpMessagesUntil(dwWait);
}

// Reads the mode afresh before deciding, and reads it again after the change. The fixed waits
// between setting, reset and re-reading add up to 5500 ms. Nothing is returned, so a caller goes
// on to open its dialog even when the user answers No.
void CFrameStandIn::EnsurePointToPointMode() {
  CRecordingFrame::EnsurePointToPointMode();
  RefreshSystemInfo();
  if (m_device.m_nDeviceMode == DeviceModePointToPoint) return;
  if (MessageBox("Device Mode needs to be set to Point-to-Point and the device must be reset.  Do this now?", nullptr,
                 MB_YESNO) != IDYES) {
    return;
  }
  SetDeviceMode(DeviceModePointToPoint);
  PumpMessagesUntil(1000);
  SendReset(3000);
  PumpMessagesUntil(1500);
  RefreshSystemInfo();
}

int CFrameStandIn::ConnectPort(int nPort) {
  if (!m_host.m_hWnd) return 0;
  m_host.m_pView = &m_view;
  return m_port->ConnectPort(nPort);
}

// The new connection object is built before the old one is destroyed. Both work on the same
// m_device and m_connection, so what is held there survives the exchange.
void CFrameStandIn::SetPortComboBox(IPortComboBox* pCombo) {
  m_port = std::make_unique<CPortConnection>(m_device, m_connection, *this, pCombo);
}

INT_PTR CFrameStandIn::RunModal(CDialog& dlg) {
  dlg.m_pParentWnd = m_wnd.get();
  return dlg.DoModal();
}

void CFrameStandIn::OnCommand(UINT nID) {
  switch (nID) {
    case ID_PORT_CONNECTION: OnPortConnection(); return;
    case ID_GET_SYSTEM_INFO: RefreshSystemInfo(); return;
    case ID_SEND_MESSAGE:
      if (!CheckConnection()) return;
      EnsurePointToPointMode();
      m_dlgSendMessage.Logic().Controls().SetText(CSendMessageLogic::IDC_RECEIVED, "");
      m_dlgSendMessage.Show();
      return;
    case ID_SEND_FILE:
      if (!CheckConnection()) return;
      EnsurePointToPointMode();
      m_dlgSendFile.Show();
      return;
    case ID_FLASH_FIRMWARE:
      if (CheckConnection()) RunModal(m_dlgFlash);
      return;
    case ID_MAC_COMMAND:
      if (CheckConnection()) RunModal(m_dlgMacCommand);
      return;
    case ID_PHY_PARAMETERS:
      if (CheckConnection()) RunModal(m_dlgPhyParams);
      return;
    case ID_SET_SYSTEM_CONFIG:
      if (CheckConnection()) RunModal(m_dlgSystemConfig);
      return;
    case ID_SET_MAC_PIBS:
    case ID_SET_MAC_PIBS_TOO:
      if (!CheckConnection()) return;
      if (m_device.IsG3()) {
        RunModal(m_dlgG3MacSettings);
      } else {
        RunModal(m_dlgMacSettings);
      }
      return;
    case ID_SET_ADP_NIBS:
      if (!CheckConnection()) return;
      if (!m_device.IsG3()) {
        MessageBox("ADP NIBs is only available for G3 Device Types", nullptr, MB_ICONWARNING);
        return;
      }
      // The request goes out before the dialog opens, because RunModal does not return until the
      // dialog is closed.
      RequestG3MacPibs();
      RunModal(m_dlgG3AdpSettings);
      return;
    default: return;
  }
}

// Without a control the bytes are dropped silently.
void CFrameStandIn::WriteToDevice(std::span<const BYTE> bytes) {
  if (QuibX().GetControlUnknown()) QuibX().Write(bytes);
}

// The handle is null for a dialog that has no window at the moment; a modal one has a window only
// while it runs.
HWND CFrameStandIn::GetDialogWindow(RoutedDialog dialog) {
  switch (dialog) {
    case RoutedDialog::PhyParams: return m_dlgPhyParams.m_hWnd;
    case RoutedDialog::SendMessage: return m_dlgSendMessage.m_hWnd;
    case RoutedDialog::SendFile: return m_dlgSendFile.m_hWnd;
    case RoutedDialog::FirmwareFlash: return m_dlgFlash.m_hWnd;
    case RoutedDialog::MacSettings: return m_dlgMacSettings.m_hWnd;
    case RoutedDialog::G3MacSettings: return m_dlgG3MacSettings.m_hWnd;
    case RoutedDialog::G3AdpSettings: return m_dlgG3AdpSettings.m_hWnd;
    case RoutedDialog::SystemConfig: return m_dlgSystemConfig.m_hWnd;
  }
  return nullptr;
}

// The result is 0 for routed messages too; handled alone tells WindowProc whether the base class
// still gets the message.
LRESULT CFrameStandIn::OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = RouteFrameMessage(*this, message, wParam, lParam);
  return 0;
}
