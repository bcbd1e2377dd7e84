/*
 * Builds request messages, sends them and paces the sequences that need several of them.
 * SendToFrame hands the bytes to the frame's window, while m_link.Write goes straight to the
 * packet control. The sequences wait in PumpMessagesUntil, which dispatches messages, so the
 * device state and the connection can change during a wait. A FALSE from such a wait means the
 * program is quitting, and the method must return without touching the frame again.
 */
#include "app/DeviceRequests.h"

#include <win32.h>

#include "app/AppSettings.h"
#include "app/ShellUtils.h"
#include "model/G3Attributes.h"
#include "protocol/HostMessage.h"

namespace {

constexpr char kNotConnected[] = "Port is not connected";

// The span only points into the message and copies nothing. A temporary message lives until the
// end of the full expression, so Bytes(Build...()) is valid as a call argument but must not be
// stored.
std::span<const BYTE> Bytes(const CHostMessage& m) {
  return {m.GetData(), m.GetSize()};
}

}  // namespace

bool CDeviceRequests::CheckConnection() {
  if (m_link.IsConnected()) return true;
  m_frame.MessageBox(kNotConnected, nullptr, MB_ICONWARNING);
  return false;
}

void CDeviceRequests::SendToFrame(std::span<const BYTE> bytes) {
  if (bytes.empty()) return;
  m_frame.WriteToDevice(bytes);
}

void CDeviceRequests::OnGetSystemInfo() {
  if (!CheckConnection()) return;
  if (IInformationPane* pane = m_frame.GetPane(FramePane::SystemInfo)) {
    // The old lines are emptied before the request goes out, so what the pane shows afterwards
    // comes from a new reply.
    for (int item = 0; item <= 2; ++item) pane->SetItemText(0, item, "");
  }
  m_link.Write(Bytes(BuildGetSystemInfo()));
}

BOOL CDeviceRequests::RefreshSystemInfo() {
  // OnGetSystemInfo reports no result, so the wait follows even when it stopped at the connection
  // check.
  OnGetSystemInfo();
  return m_frame.PumpMessagesUntil(250);
}

// TRUE only means that the program goes on, not that the device is in point-to-point mode. It is
// also returned when the device is unknown, when the user answers No and when the request could
// not be built.
BOOL CDeviceRequests::EnsurePointToPointMode() {
  if (!RefreshSystemInfo()) return FALSE;
  // The state is looked at after the refresh, because the reply that fills it is handled during
  // that wait.
  const DeviceState& device = m_frame.GetDeviceState();
  // Without a reply the identity the configuration carries is unknown, and
  // sending it would overwrite the device's serial number and address.
  if (!device.IsKnown()) return TRUE;
  if (device.m_nDeviceMode == DeviceModePointToPoint) return TRUE;
  if (m_frame.MessageBox("Device Mode needs to be set to Point-to-Point and the device must be reset.  Do this now?",
                         nullptr, MB_ICONQUESTION | MB_YESNO) != IDYES) {
    return TRUE;
  }
  if (!SetDeviceMode(DeviceModePointToPoint)) return TRUE;
  // The device gets 1000 ms to take the configuration before the reset. With the 3000 ms in
  // SendReset, 1500 ms here and 250 ms in the last refresh, the waits after a Yes add up to 5750
  // ms.
  if (!m_frame.PumpMessagesUntil(1000)) return FALSE;
  if (!SendReset()) return FALSE;
  if (!m_frame.PumpMessagesUntil(1500)) return FALSE;
  return RefreshSystemInfo();
}

BOOL CDeviceRequests::SendReset() {
  SendToFrame(Bytes(BuildResetDevice()));
  // The report set-up is sent only after the wait, since a device still restarting could miss it.
  if (!m_frame.PumpMessagesUntil(3000)) return FALSE;
  RenewControlSetup();
  return TRUE;
}

void CDeviceRequests::OnResetDevice() {
  if (m_frame.MessageBox("Do you want to reset the device?", nullptr, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  SendToFrame(Bytes(BuildResetDevice()));
  if (m_frame.PumpMessagesUntil(1000)) RenewControlSetup();
}

// Sends the whole configuration, not just the mode, so the device state must already hold the
// reported identity; EnsurePointToPointMode checks IsKnown first. TRUE means the request was
// handed over, not that the device accepted it.
BOOL CDeviceRequests::SetDeviceMode(BYTE mode) {
  const DeviceState& d = m_frame.GetDeviceState();
  std::vector<BYTE> tlv;
  AppendWord(tlv, 3);
  AppendWord(tlv, 26);
  AppendWord(tlv, d.m_wSerialLength);
  // The serial field is copied at its full size whatever m_wSerialLength says, which keeps the
  // bytes after it at fixed positions.
  tlv.insert(tlv.end(), d.m_abSerial, d.m_abSerial + kMaxSerialLength);
  tlv.insert(tlv.end(), d.m_abEui48, d.m_abEui48 + 6);
  tlv.push_back(mode);
  // The device reports IPv6 in bit 6 and takes it in bit 0.
  BYTE flags = 0;
  // Flow control and IPv6 without automatic mode, for example, give 0x80 | 0x01 = 0x81.
  if (d.m_bRpyFlowControl) flags |= 0x80;
  if (d.m_bAutomaticMode) flags |= 0x20;
  if (d.m_bIpv6) flags |= 0x01;
  tlv.push_back(flags);
  const CHostMessage m = BuildSetSystemConfig(tlv);
  if (m.IsEmpty()) {
    m_frame.MessageBox("Out of memory!", nullptr, MB_ICONERROR);
    return FALSE;
  }
  SendToFrame(Bytes(m));
  return TRUE;
}

void CDeviceRequests::OnGetPhyPibs() {
  if (!CheckConnection()) return;
  if (IInformationPane* pane = m_frame.GetPane(FramePane::PhyPib)) {
    // Redraw is off while 2 categories of 7 items are emptied, so the tree is not painted for each
    // change. It must be turned on again before leaving this block.
    pane->SetTreeRedraw(FALSE);
    for (int category = 0; category <= 1; ++category) {
      for (int item = 0; item <= 6; ++item) pane->SetItemText(category, item, "");
    }
    pane->ExpandAll();
    pane->SetTreeRedraw(TRUE);
  }
  SendToFrame(Bytes(BuildGetPhyPib()));
}

void CDeviceRequests::OnClearPhyPibs() {
  if (!CheckConnection()) return;
  SendToFrame(Bytes(BuildClearPhyPib()));
  // The clear gets 250 ms before the values are read back, so that the pane shows them as they are
  // after it.
  if (!m_frame.PumpMessagesUntil(250)) return;
  OnGetPhyPibs();
}

void CDeviceRequests::OnGetMacPibs() {
  if (!CheckConnection()) return;
  m_frame.InitMacPibPane();
  if (IInformationPane* pane = m_frame.GetPane(FramePane::MacPib)) {
    pane->ExpandAll();
    pane->SetTreeRedraw(TRUE);
  }
  // G3 attributes take one request, PRIME attributes three, with 100 ms between them for the
  // replies.
  if (m_frame.GetDeviceState().IsG3()) {
    RequestG3MacPibs();
  } else {
    RequestPrimeMacPibs1();
    if (!m_frame.PumpMessagesUntil(100)) return;
    RequestPrimeMacPibs2();
    if (!m_frame.PumpMessagesUntil(100)) return;
    RequestPrimeMacPibs3();
  }
  // The result can be ignored because nothing here follows the wait.
  m_frame.PumpMessagesUntil(100);
}

void CDeviceRequests::OnClearMacPibs() {
  if (!CheckConnection()) return;
  if (m_frame.GetDeviceState().IsG3()) {
    SendToFrame(Bytes(BuildClearMacPibG3(GetPibIds(true))));
  } else {
    SendToFrame(Bytes(BuildClearMacPibPrime()));
  }
  if (!m_frame.PumpMessagesUntil(250)) return;
  OnGetMacPibs();
}

void CDeviceRequests::RequestG3MacPibs() {
  if (!CheckConnection()) return;
  SendToFrame(Bytes(BuildGetMacPibG3(GetPibIds())));
}

void CDeviceRequests::RequestPrimeMacPibs(int part) {
  // Tested for each part, since the port may have been closed during the wait between two parts.
  if (!CheckConnection()) return;
  SendToFrame(Bytes(BuildGetMacPibPrime(part)));
}

void CDeviceRequests::RequestPrimeMacPibs1() { RequestPrimeMacPibs(0); }
void CDeviceRequests::RequestPrimeMacPibs2() { RequestPrimeMacPibs(1); }
void CDeviceRequests::RequestPrimeMacPibs3() { RequestPrimeMacPibs(2); }

void CDeviceRequests::RequestAppPibs() {
  if (!CheckConnection()) return;
  std::vector<BYTE> ids;
  for (WORD id : {0x75, 0x76, 0x77}) AppendWord(ids, id);
  SendToFrame(Bytes(CHostMessage::MakeCrc(GetMacPibMsg(), ids)));
}

void CDeviceRequests::SendControlSetup() {
  if (!m_link.IsConnected()) return;
  // These are the frame's stored values, so a change kept by Control Setup is also what a later
  // reset sends again.
  const ControlSetupValues& setup = m_frame.GetDeviceState().m_controlSetup;
  DWORD flags = 0;
  if (setup.m_bSyncParameter) flags |= kControlSetupSyncParameter;
  if (setup.m_bLinkQualityReport) flags |= kControlSetupLinkQualityReport;
  if (setup.m_bMacStatistics) flags |= kControlSetupMacStatistics;
  m_link.Write(Bytes(BuildControlSetup(flags, static_cast<WORD>(setup.m_nReportOutputPeriod))));
}

void CDeviceRequests::RenewControlSetup() {
  DeviceState& device = m_frame.GetDeviceState();
  if (device.m_nDeviceType == DeviceTypeTessel) {
    ControlSetupValues& setup = device.m_controlSetup;
    // Only the three report flags are cleared; the output period keeps its value.
    setup.m_bLinkQualityReport = setup.m_bSyncParameter = setup.m_bMacStatistics = FALSE;
    return;
  }
  SendControlSetup();
}

void CDeviceRequests::RequestEstimationPeriods() {
  if (!m_link.IsConnected()) return;
  m_link.Write(Bytes(BuildEstimationPeriods()));
}

// With bSelectedOnly TRUE and just m_bCisMpeParams set, only the last request goes out; with FALSE
// all three do, whatever the settings say.
void CDeviceRequests::RequestChannelInfo(BOOL bSelectedOnly) {
  const DWORD network = static_cast<DWORD>(m_settings.m_nCisTsNetworkId);
  if (!bSelectedOnly || m_settings.m_bCisChannelParams) {
    m_link.Write(Bytes(BuildLegacyRequest(LEGACY_CHANNEL_PARAMS, network)));
  }
  if (!bSelectedOnly || m_settings.m_bCisCellFrequencyList) {
    m_link.Write(Bytes(BuildLegacyRequest(LEGACY_CELL_FREQUENCY_LIST, network)));
  }
  if (!bSelectedOnly || m_settings.m_bCisMpeParams) {
    m_link.Write(Bytes(BuildLegacyRequest9B(static_cast<BYTE>(m_settings.m_nCisLevel),
                                            static_cast<DWORD>(m_settings.m_nCisLevelId))));
  }
}

void CDeviceRequests::RequestNetworkInfo(BOOL bSelectedOnly) {
  if (!bSelectedOnly || m_settings.m_bNisNetworkInfo) m_link.Write(Bytes(BuildLegacyRequest(LEGACY_NETWORK_INFO)));
  if (!bSelectedOnly || m_settings.m_bNisPlatformInfo) m_link.Write(Bytes(BuildLegacyRequest(LEGACY_PLATFORM_INFO)));
}

void CDeviceRequests::RequestSidbInfo(BOOL bSelectedOnly) {
  BYTE address[16];
  // The settings hold the address as text, and the request takes exactly 16 bytes, the size of
  // this array.
  HexTextToBytes(m_settings.m_strSisIpAddress.c_str(), 16, address, FALSE, TRUE);
  if (!bSelectedOnly || m_settings.m_bSisIpRelatedMpeParams) {
    m_link.Write(Bytes(BuildLegacyRequest9D(std::span<const BYTE, 16>(address, 16))));
  }
  if (!bSelectedOnly || m_settings.m_bSisVersionInfo) m_link.Write(Bytes(BuildLegacyRequest(LEGACY_VERSION_INFO)));
  if (!bSelectedOnly || m_settings.m_bSisServiceInformationDatabase) {
    m_link.Write(Bytes(BuildLegacyRequest(LEGACY_SERVICE_INFORMATION_DATABASE)));
  }
}

void CDeviceRequests::OnRefreshTableDump() {
  m_link.Write(Bytes(BuildLegacyRequest(LEGACY_TABLE_DUMP)));
}
