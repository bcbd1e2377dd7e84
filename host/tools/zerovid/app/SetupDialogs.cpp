/*
 * Moves settings between a dialog's members and its control values. Opening a dialog writes the
 * members into the controls, and OK reads the controls back. A number that does not parse keeps
 * the dialog open with a message and the focus on its field, and it is read into a local first so
 * that the member behind it stays as it was. The four pane set-ups share CPaneSetupLogic, which
 * handles the update period and calls each dialog's ShowFields and ReadFields for the rest. Setup
 * Estimate Period takes its texts unchecked, and only Control Setup sends a request.
 */
#include "app/SetupDialogs.h"

#include <mfc/dialog.h>
#include <win/crt.h>
#include <win32.h>

#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/ShellUtils.h"

bool ReadUnsigned(const std::string& text, UINT& value) {
  // As the dialogs of the class library read a number: "10s", "1O", "0x4" or a
  // minus sign are no positive integers, and a number too large does not wrap.
  return AfxParseUInt(text.c_str(), &value) != FALSE;
}

// ------------------------------------------------------------ Control Setup

void CControlSetupLogic::OnInitDialog() {
  m_controls.SetCheck(IDC_LINK_QUALITY_REPORT, m_bLinkQualityReport ? 1 : 0);
  m_controls.SetCheck(IDC_SYNC_PARAMETER, m_bSyncParameter ? 1 : 0);
  m_controls.SetText(IDC_REPORT_OUTPUT_PERIOD, std::to_string(m_nReportOutputPeriod));
  m_controls.SetCheck(IDC_MAC_STATISTICS, m_bMacStatistics ? 1 : 0);
  m_controls.Enable(IDC_SYNC_PARAMETER, m_nRunMode == 0);
  m_controls.Enable(IDC_MAC_STATISTICS, Device().m_nDeviceType != DeviceTypeTessel);
}

void CControlSetupLogic::OnOK() {
  // Parsed into a local before any member is touched, so a refused OK leaves all four settings as
  // they were.
  UINT period = 0;
  if (!ReadUnsigned(m_controls.GetText(IDC_REPORT_OUTPUT_PERIOD), period)) {
    // The dialog stays open and the device hears nothing of half-read values.
    MessageBox(kEnterPositiveInteger, MB_ICONEXCLAMATION);
    m_host.SetFocus(IDC_REPORT_OUTPUT_PERIOD);
    return;
  }
  m_bLinkQualityReport = m_controls.GetCheck(IDC_LINK_QUALITY_REPORT) != 0;
  m_bSyncParameter = m_controls.GetCheck(IDC_SYNC_PARAMETER) != 0;
  m_bMacStatistics = m_controls.GetCheck(IDC_MAC_STATISTICS) != 0;
  m_nReportOutputPeriod = period;
  // The request carries the three ticks as bits of one word, built from the members just stored,
  // so the device is told what the dialog now remembers.
  DWORD flags = 0;
  if (m_bSyncParameter) flags |= kControlSetupSyncParameter;
  if (m_bLinkQualityReport) flags |= kControlSetupLinkQualityReport;
  if (m_bMacStatistics) flags |= kControlSetupMacStatistics;
  m_host.EndDialog(IDOK);
  SendToDevice(BuildControlSetup(flags, static_cast<WORD>(m_nReportOutputPeriod)));
}

// ------------------------------------------------------------ pane set-ups

void CPaneSetupLogic::OnInitDialog() {
  m_controls.SetText(IDC_UPDATE_PERIOD, std::to_string(m_nUpdatePeriod));
  ShowCheck(IDC_AUTO_UPDATE, m_bAutoUpdate);
  ShowFields();
  // Comes after ShowCheck because it reads the tick back from the control, not from m_bAutoUpdate.
  UpdatePeriodEnable();
}

bool CPaneSetupLogic::OnControlNotify(int nID, int nCode) {
  if (nID == IDC_AUTO_UPDATE && nCode == BN_CLICKED) {
    OnAutoUpdateClicked();
    return true;
  }
  return false;
}

bool CChannelInfoLogic::OnControlNotify(int nID, int nCode) {
  // Both edits lead to the same refresh, which reads the two texts together. Everything else,
  // including the automatic update tick, must still reach the base class, or the period edit would
  // no longer follow its tick.
  if ((nID == IDC_LEVEL || nID == IDC_LEVEL_ID) && nCode == EN_CHANGE) {
    OnLevelChanged();
    return true;
  }
  return CPaneSetupLogic::OnControlNotify(nID, nCode);
}

void CPaneSetupLogic::UpdatePeriodEnable() {
  m_controls.Enable(IDC_UPDATE_PERIOD, m_controls.GetCheck(IDC_AUTO_UPDATE) != 0);
}

// On failure it has already shown the message and moved the focus, so a caller only has to return
// false. The value may be used only after true.
bool CPaneSetupLogic::ReadNumber(int nID, UINT& value) {
  if (ReadUnsigned(m_controls.GetText(nID), value)) return true;
  MessageBox(kEnterPositiveInteger, MB_ICONEXCLAMATION);
  m_host.SetFocus(nID);
  return false;
}

bool CPaneSetupLogic::OnOK() {
  UINT period = 0;
  // The short circuit gives at most one message per OK: the dialog's own fields are not looked at
  // until the period has parsed. The period is read whether or not automatic update is ticked. The
  // shared members are stored below only after ReadFields has succeeded too, so period and fields
  // are accepted together.
  if (!ReadNumber(IDC_UPDATE_PERIOD, period) || !ReadFields()) return false;
  m_nUpdatePeriod = period;
  m_bAutoUpdate = ReadCheck(IDC_AUTO_UPDATE);
  m_host.EndDialog(IDOK);
  return true;
}

void CChannelInfoLogic::ShowFields() {
  m_controls.SetText(IDC_TS_NETWORK_ID, std::to_string(m_dwTsNetworkId));
  ShowCheck(IDC_CHANNEL_PARAMS, m_bChannelParams);
  ShowCheck(IDC_MPE_PARAMS, m_bMpeParams);
  ShowCheck(IDC_CELL_FREQUENCY_LIST, m_bCellFrequencyList);
  m_controls.SetText(IDC_LEVEL_ID, std::to_string(m_dwLevelId));
  m_controls.SetText(IDC_LEVEL, std::to_string(m_nLevel));
  // Must come after both SetText calls, since it takes the two texts from the controls. It brings
  // m_strLevelId and m_strLevel in line with the numbers just shown and fills the two labels.
  OnLevelChanged();
}

void CChannelInfoLogic::OnLevelChanged() {
  m_strLevelId = m_controls.GetText(IDC_LEVEL_ID);
  m_strLevel = m_controls.GetText(IDC_LEVEL);
  // These texts stand unless a case below replaces them. Typing 4 gives "Network" and "Network
  // ID", while 3 or an empty edit keeps both invalid labels. The labels only inform: OK accepts
  // every level from 0 to 255.
  m_strLevelDescription = "<Invalid Level>";
  m_strLevelIdDescription = "<Invalid Level Specified>";
  // ParseNumber also understands a 0x prefix, so "0x2" is labelled as a transport stream while it
  // is being typed; OK reads the edit through ReadUnsigned instead.
  switch (ParseNumber(m_strLevel.c_str())) {
    case 1: m_strLevelDescription = "Platform", m_strLevelIdDescription = "Platform ID"; break;
    case 2: m_strLevelDescription = "Transport Stream", m_strLevelIdDescription = "TS_NW_ID"; break;
    case 4: m_strLevelDescription = "Network", m_strLevelIdDescription = "Network ID"; break;
    default: break;
  }
  m_controls.SetText(IDC_LEVEL_DESCRIPTION, m_strLevelDescription);
  m_controls.SetText(IDC_LEVEL_ID_DESCRIPTION, m_strLevelIdDescription);
}

bool CChannelInfoLogic::ReadFields() {
  UINT network = 0, levelId = 0, level = 0;
  if (!ReadNumber(IDC_TS_NETWORK_ID, network) || !ReadNumber(IDC_LEVEL_ID, levelId)) return false;
  // The level is a byte: a text that is no number gets the byte's message too.
  if (!ReadUnsigned(m_controls.GetText(IDC_LEVEL), level) || level > 255) {
    MessageBox("Enter an integer between 0 and 255.", MB_ICONEXCLAMATION);
    m_host.SetFocus(IDC_LEVEL);
    return false;
  }
  // From here on nothing can fail, so the numbers and ticks are stored all together or not at all.
  m_dwTsNetworkId = network;
  // Both forms of the two level edits come from the same texts.
  m_strLevelId = m_controls.GetText(IDC_LEVEL_ID);
  m_strLevel = m_controls.GetText(IDC_LEVEL);
  m_dwLevelId = levelId;
  m_nLevel = static_cast<BYTE>(level);
  m_bChannelParams = ReadCheck(IDC_CHANNEL_PARAMS);
  m_bMpeParams = ReadCheck(IDC_MPE_PARAMS);
  m_bCellFrequencyList = ReadCheck(IDC_CELL_FREQUENCY_LIST);
  return true;
}

void CNetworkInfoLogic::ShowFields() {
  ShowCheck(IDC_NETWORK_INFO, m_bNetworkInfo);
  ShowCheck(IDC_PLATFORM_INFO, m_bPlatformInfo);
}

bool CNetworkInfoLogic::ReadFields() {
  m_bNetworkInfo = ReadCheck(IDC_NETWORK_INFO);
  m_bPlatformInfo = ReadCheck(IDC_PLATFORM_INFO);
  // Ticks cannot be malformed, so this dialog's OK can be refused only for the update period.
  return true;
}

void CElementaryStreamLogic::ShowFields() {
  m_controls.SetText(IDC_PID, std::to_string(m_dwPid));
  ShowCheck(IDC_ACTIVE_ES, m_bActiveEs);
  ShowCheck(IDC_ACTIVE_IP, m_bActiveIp);
  ShowCheck(IDC_REAL_TIME_PARAMETERS, m_bRealTimeParameters);
  ShowCheck(IDC_ES_STATISTICS, m_bEsStatistics);
}

bool CElementaryStreamLogic::ReadFields() {
  UINT pid = 0;
  // The one field that can be refused is read before any tick is stored.
  if (!ReadNumber(IDC_PID, pid)) return false;
  m_dwPid = pid;
  m_bActiveEs = ReadCheck(IDC_ACTIVE_ES);
  m_bActiveIp = ReadCheck(IDC_ACTIVE_IP);
  m_bRealTimeParameters = ReadCheck(IDC_REAL_TIME_PARAMETERS);
  m_bEsStatistics = ReadCheck(IDC_ES_STATISTICS);
  return true;
}

void CSidbInfoLogic::ShowFields() {
  m_controls.SetText(IDC_IP_ADDRESS, m_strIpAddress);
  ShowCheck(IDC_IP_RELATED_MPE_PARAMS, m_bIpRelatedMpeParams);
  ShowCheck(IDC_VERSION_INFO, m_bVersionInfo);
  ShowCheck(IDC_SERVICE_INFORMATION_DATABASE, m_bServiceInformationDatabase);
}

bool CSidbInfoLogic::ReadFields() {
  // Taken as plain text with no check here; the window's masked edit is what limits the characters
  // typed.
  m_strIpAddress = m_controls.GetText(IDC_IP_ADDRESS);
  m_bIpRelatedMpeParams = ReadCheck(IDC_IP_RELATED_MPE_PARAMS);
  m_bVersionInfo = ReadCheck(IDC_VERSION_INFO);
  m_bServiceInformationDatabase = ReadCheck(IDC_SERVICE_INFORMATION_DATABASE);
  return true;
}

// ------------------------------------------------------------ Setup Estimate Period

void CSetupEstimatePeriodLogic::ShowFields() {
  m_controls.SetText(IDC_BER_PERIOD, m_strBerPeriod);
  m_controls.SetText(IDC_VBER_PERIOD, m_strVberPeriod);
  m_controls.SetText(IDC_PER_PERIOD, m_strPerPeriod);
  m_controls.SetText(IDC_REPORT_PERIOD, m_strReportPeriod);
  m_controls.SetText(IDC_BER_BITS, m_strBerBits);
  m_controls.SetText(IDC_VBER_BITS, m_strVberBits);
  m_controls.SetText(IDC_PER_PACKETS, m_strPerPackets);
}

// Reads the four inputs only. The three amounts are output, worked out from these texts and never
// read back.
void CSetupEstimatePeriodLogic::ReadPeriods() {
  m_strBerPeriod = m_controls.GetText(IDC_BER_PERIOD);
  m_strVberPeriod = m_controls.GetText(IDC_VBER_PERIOD);
  m_strPerPeriod = m_controls.GetText(IDC_PER_PERIOD);
  m_strReportPeriod = m_controls.GetText(IDC_REPORT_PERIOD);
}

namespace {

// An amount as the run time's "%g" writes it (exponents of three digits).
std::string AmountText(const char* format, double value) {
  char text[64];
  NvSnprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

void CSetupEstimatePeriodLogic::UpdateAmounts() {
  // A period n stands for 2^n of its unit: BER counts bits from 2^10 on, VBER
  // whole 204-byte packets of bits, PER packets.
  const auto power = [](const std::string& text, int offset) {
    // ldexp works in floating point, so a large period does not overflow an integer shift. A text
    // without a number counts as 0 and gives 2^offset, which is 1024 for BER.
    return std::ldexp(1.0, static_cast<int>(ParseNumber(text.c_str())) + offset);
  };
  // With the default period 10, BER is 2^20 = 1048576, shown as "1.04858e+006 bits", since %g
  // keeps six digits. VBER is 1024 * 1632 = 1671168, shown as "1.67117e+006 bits", and PER is
  // "1024 packets".
  m_strBerBits = AmountText("%g bits", power(m_strBerPeriod, 10));
  m_strVberBits = AmountText("%g bits", power(m_strVberPeriod, 0) * 204 * 8);
  m_strPerPackets = AmountText("%g packets", power(m_strPerPeriod, 0));
}

void CSetupEstimatePeriodLogic::OnInitDialog() {
  // The first ShowFields puts the members' texts into the controls, because ReadPeriods would
  // otherwise overwrite them with whatever the controls held. The second one shows the amounts
  // worked out in between.
  ShowFields();
  ReadPeriods();
  UpdateAmounts();
  ShowFields();
}

bool CSetupEstimatePeriodLogic::OnControlNotify(int nID, int nCode) {
  if (nID == IDCANCEL && nCode == BN_CLICKED) {
    // The standard Cancel ends the dialog.
    m_bCancelled = TRUE;
    return false;
  }
  // Changes of the amount fields are not taken, as nothing depends on them. The report period is
  // taken so that its member stays current, though no amount uses it.
  if (nCode != EN_CHANGE ||
      (nID != IDC_BER_PERIOD && nID != IDC_VBER_PERIOD && nID != IDC_PER_PERIOD && nID != IDC_REPORT_PERIOD)) {
    return false;
  }
  ReadPeriods();
  UpdateAmounts();
  ShowFields();
  return true;
}

void CSetupEstimatePeriodLogic::OnOK() {
  ReadPeriods();
  m_host.EndDialog(IDOK);
}

// ------------------------------------------------------------ Table Dump Setup

void CTableDumpLogic::OnInitDialog() { m_controls.SetText(IDC_TABLE_ID, std::to_string(m_nTableId)); }

void CTableDumpLogic::OnOK() {
  UINT id = 0;
  if (!ReadUnsigned(m_controls.GetText(IDC_TABLE_ID), id)) {
    MessageBox(kEnterPositiveInteger, MB_ICONEXCLAMATION);
    m_host.SetFocus(IDC_TABLE_ID);
    return;
  }
  m_nTableId = id;
  m_host.EndDialog(IDOK);
}
