#include "model/PortConnection.h"

#include <DravelIds.h>
#include <win32.h>

#include <cstdlib>

#include "model/DeviceState.h"
#include "model/Text.h"
#include "protocol/HostMessage.h"

namespace {

const std::string kPrefix = DRAVEL_CLSID_Dravel_SerialPort "COM";

// The box of a port that cannot be reached or was lost: the usual words
// first, then the port and why.
constexpr char kConnectionFailed[] = "Port Connection Failed";

}  // namespace

bool IsLineGoneText(const std::string& text) {
  // The server's line-error words, each followed by a blank.
  return (" " + text + " ").find(" ErrIOE ") != std::string::npos;
}

std::string MakePortChainInfo(int nPort) {
  return kPrefix + std::to_string(nPort);
}

int GetChainInfoPort(const std::string& chainInfo) {
  if (chainInfo.size() <= kPrefix.size() || chainInfo.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
  const std::string digits = chainInfo.substr(kPrefix.size());
  if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::atoi(digits.c_str());
}

int CPortConnection::ConnectPort(int nPort) {
  // Selecting the port in the combo box below must not come back here.
  if (m_bConnecting) return 0;
  m_bConnecting = true;
  int result = 1;
  if (nPort <= 0) {
    m_control.SetConnect("");
    SetState(PortState::None, 0);
  } else {
    const std::string text = MakePortChainInfo(nPort);
    // The whole text decides: COM1 is not COM12.
    if (m_control.GetConnect() != text) {
      m_control.SetConnect(text);
      if (m_control.GetConnect() == text) {
        m_control.ClearPackets();
        for (BYTE type : GetRequestedHostTypes()) m_control.RequestPacket(type);
        // A reply handled during this wait is set up for below, once. A
        // device that sent nothing meanwhile shows as not answering until
        // it does.
        m_bAnswered = false;
        m_host.RefreshSystemInfo();
        m_host.SetupForDeviceType();
        m_nSetUpDeviceType = m_device.m_nDeviceType;
        // A port lost during the wait stays lost.
        if (m_control.GetConnect() == text) SetState(m_bAnswered ? PortState::Connected : PortState::NoAnswer, nPort);
      } else {
        m_control.SetConnect("");
        const std::string why = m_host.ExplainPortFailure(nPort);
        SetState(PortState::Failed, nPort, why);
        m_host.MessageBox(FormatText("%s\n\nCOM%d: %s", kConnectionFailed, nPort,
                                     why.empty() ? "the port could not be opened." : why.c_str())
                              .c_str(),
                          MB_ICONWARNING);
        result = 0;
      }
    }
  }
  // The frame and the combo box show what the control holds now; a port
  // lost stays the frame's.
  m_device.m_nPort = m_state == PortState::Lost ? nPort : GetChainInfoPort(m_control.GetConnect());
  if (m_pCombo) m_pCombo->SelectItemByData(m_device.m_nPort);
  m_bConnecting = false;
  return result;
}

void CPortConnection::ReportUnreachable(int nPort) {
  if (nPort <= 0) {
    SetState(PortState::None, 0);
    return;
  }
  const std::string why = m_host.ExplainPortFailure(nPort);
  SetState(PortState::Failed, nPort, why);
  m_host.MessageBox(FormatText("%s\n\nCOM%d: %s", kConnectionFailed, nPort,
                               why.empty() ? "the packet control could not be made." : why.c_str())
                        .c_str(),
                    MB_ICONWARNING);
}

void CPortConnection::OnLineGone(int nPort) {
  // A notice of a port left meanwhile (or of one never connected) says
  // nothing of the port in use.
  if (nPort <= 0 || GetChainInfoPort(m_control.GetConnect()) != nPort) return;
  // The control lets the dead port go: every command now finds no port,
  // and picking the port again connects it anew. The frame keeps it as its
  // port, for the selector and for the next start.
  m_control.SetConnect("");
  SetState(PortState::Lost, nPort);
  m_device.m_nPort = nPort;
  m_host.MessageBox(FormatText("%s\n\nCOM%d is lost: its device is gone (an I/O error on the line).\n"
                               "Pick COM%d again once the device is back, or pick another port.",
                               kConnectionFailed, nPort, nPort)
                        .c_str(),
                    MB_ICONWARNING);
}

void CPortConnection::OnDeviceAnswered() {
  m_bAnswered = true;
  if (m_state == PortState::NoAnswer && !m_bConnecting) SetState(PortState::Connected, m_device.m_nPort);
}

void CPortConnection::SetState(PortState state, int nPort, const std::string& why) {
  m_state = state;
  switch (state) {
    case PortState::None:
    case PortState::Connected: m_strStatus.clear(); break;
    case PortState::NoAnswer: m_strStatus = FormatText("COM%d: no answer from the device yet.", nPort); break;
    case PortState::Lost:
      m_strStatus = FormatText("COM%d is lost: its device is gone. Pick it again once the device is back.", nPort);
      break;
    case PortState::Failed: {
      // The reason's first sentence; the box says the rest (how to
      // register what is missing).
      const size_t end = why.find(". ");
      const std::string first = end == std::string::npos ? why : why.substr(0, end + 1);
      m_strStatus = FormatText("COM%d: %s%s%s", nPort, kConnectionFailed, first.empty() ? "" : " - ", first.c_str());
      break;
    }
  }
  m_host.ShowPortStatus(m_strStatus);
}

void CPortConnection::OnSystemInfoReply(std::span<const BYTE> /*data*/) {
  if (m_bConnecting || m_device.m_nDeviceType == m_nSetUpDeviceType) return;
  m_nSetUpDeviceType = m_device.m_nDeviceType;
  m_host.SetupForDeviceType();
}

void CPortConnection::OnPortConnection() {
  if (m_pCombo == nullptr || m_bConnecting) return;
  // No combo box, or none selected: nothing is read, and nothing is
  // disconnected by a port 0 that nobody chose.
  const int selected = m_pCombo->GetSelectedIndex();
  if (selected < 0) return;
  ConnectPort(static_cast<int>(m_pCombo->GetItemData(selected)));
}
