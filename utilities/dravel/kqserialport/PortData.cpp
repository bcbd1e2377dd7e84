/*
 * Moves one port's settings between the record, its stored text and the live port object. Loading
 * lays the stored text over the record, so values it leaves out keep what they had. Storing writes
 * one text built from the record, then applies the settings and fires that same text.
 */
#include "PortData.h"

#include <ConnectInfo.h>

void CPortData::LoadFromText(const std::string& text) {
  dravel::ConnectInfoValues v;
  v.Parse(text);
  if (v.port > 0) m_nPort = v.port;
  if (v.baud != dravel::kNotNamed) m_nBaud = v.baud;
  if (v.parity != dravel::kNotNamed) m_nParity = v.parity;
  if (v.dataBits != dravel::kNotNamed) m_nEightDataBits = v.dataBits == 8 ? 1 : 0;
  if (v.stopBits != dravel::kNotNamed) m_nStopBits = v.stopBits;
  if (v.flow != dravel::kNotNamed) {
    // Both flags are replaced together: a flow of just kFlowRtsCts sets m_nRtsCts to 1 and clears
    // m_nXonXoff.
    m_nRtsCts = (v.flow & dravel::kFlowRtsCts) ? 1 : 0;
    m_nXonXoff = (v.flow & dravel::kFlowXonXoff) ? 1 : 0;
  }
  if (v.sleepTimeout != dravel::kSleepNotNamed) m_nSleepTimeout = v.sleepTimeout;
  if (v.dtr != dravel::kNotNamed) m_nDtr = v.dtr;
}

bool CPortData::LoadFromProfile(const CProfileEx& profile, int port) {
  if (port > 0) m_nPort = port;
  if (m_nPort <= 0) return false;
  std::string text = profile.GetPortText(m_nPort);
  if (text.empty()) return false;
  LoadFromText(text);
  return true;
}

int CPortData::Flow() const { return (m_nXonXoff ? dravel::kFlowXonXoff : 0) | (m_nRtsCts ? dravel::kFlowRtsCts : 0); }

std::string CPortData::ToText(int deviceSleep) const {
  return dravel::FormatConnectInfoText(m_nSleepTimeout, -1, m_nBaud, m_nParity, DataBits(), m_nStopBits, Flow(),
                                       deviceSleep, m_nDtr);
}

void CPortData::ApplyAndStore(const CProfileEx& profile, IPortSettingsTarget* port) const {
  if (m_nPort < 1) return;
  int deviceSleep = -1;
  // Asked before ApplySettings, so the text carries the state from before the new settings;
  // without a port it stays -1.
  if (m_nSleepTimeout >= 0 && port) deviceSleep = port->IsDeviceAsleep() ? 1 : 0;
  std::string text = ToText(deviceSleep);
  profile.SetPortText(m_nPort, text.c_str());
  if (!port) return;
  port->ApplySettings(m_nDtr, m_nBaud, m_nParity, DataBits(), m_nStopBits, Flow(), m_nSleepTimeout);
  CComBSTR b(text);
  port->FireConnectInfoChange(b);
}
