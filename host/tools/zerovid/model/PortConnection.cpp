#include "model/PortConnection.h"

#include <DravelIds.h>
#include <win32.h>

#include <cstdlib>

#include "model/DeviceState.h"
#include "protocol/HostMessage.h"

namespace {

const std::string kPrefix = DRAVEL_CLSID_Dravel_SerialPort "COM";

}  // namespace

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
  } else {
    const std::string text = MakePortChainInfo(nPort);
    // The whole text decides: COM1 is not COM12.
    if (m_control.GetConnect() != text) {
      m_control.SetConnect(text);
      if (m_control.GetConnect() == text) {
        m_control.ClearPackets();
        for (BYTE type : GetRequestedHostTypes()) m_control.RequestPacket(type);
        // A reply handled during this wait is set up for below, once.
        m_host.RefreshSystemInfo();
        m_host.SetupForDeviceType();
        m_nSetUpDeviceType = m_device.m_nDeviceType;
      } else {
        m_control.SetConnect("");
        m_host.MessageBox("Port Connection Failed", MB_ICONWARNING);
        result = 0;
      }
    }
  }
  // The frame and the combo box show what the control holds now.
  m_device.m_nPort = GetChainInfoPort(m_control.GetConnect());
  if (m_pCombo) m_pCombo->SelectItemByData(m_device.m_nPort);
  m_bConnecting = false;
  return result;
}

void CPortConnection::OnSystemInfoReply(std::span<const BYTE> /*data*/) {
  if (m_bConnecting || m_device.m_nDeviceType == m_nSetUpDeviceType) return;
  m_nSetUpDeviceType = m_device.m_nDeviceType;
  m_host.SetupForDeviceType();
}

void CPortConnection::OnPortConnection() {
  if (m_pCombo == nullptr || m_bConnecting) return;
  ConnectPort(static_cast<int>(m_pCombo->GetItemData(m_pCombo->GetSelectedIndex())));
}
