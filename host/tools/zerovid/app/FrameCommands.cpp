#include "app/FrameCommands.h"

#include <win32.h>

#include <algorithm>

const UINT kHiddenPaneCommands[5] = {ID_VIEW_POWER, ID_VIEW_ELEMENTARY_STREAM, ID_VIEW_CHANNEL_INFO,
                                     ID_VIEW_NETWORK_INFO, ID_VIEW_PID_MAPPING};

namespace {

constexpr UINT kViewCommands[] = {ID_VIEW_PER,          ID_VIEW_BER,           ID_VIEW_POWER,
                                  ID_VIEW_STATISTICS,   ID_VIEW_ELEMENTARY_STREAM, ID_VIEW_CHANNEL_INFO,
                                  ID_VIEW_NETWORK_INFO, ID_VIEW_SYSTEM_INFO,   ID_VIEW_TRANSFER_INFO,
                                  ID_VIEW_PID_MAPPING,  ID_VIEW_DATA,          ID_VIEW_PHY_PIB,
                                  ID_VIEW_MAC_PIB};

bool IsViewCommand(UINT nID) {
  return std::find(std::begin(kViewCommands), std::end(kViewCommands), nID) != std::end(kViewCommands);
}

bool IsPibPane(UINT nID) { return nID == ID_VIEW_PHY_PIB || nID == ID_VIEW_MAC_PIB; }

// Commands whose update handler always enables them.
constexpr UINT kAlwaysEnabled[] = {
    ID_SET_SYSTEM_CONFIG,       ID_GET_PHY_PIBS,          ID_CLEAR_PHY_PIBS,          ID_GET_MAC_PIBS,
    ID_SET_MAC_PIBS,            ID_CLEAR_MAC_PIBS,        ID_MAC_COMMAND,             ID_FLASH_FIRMWARE,
    ID_SETUP_ELEMENTARY_STREAM, ID_REFRESH_SELECTED,      ID_REFRESH_ALL,             ID_SETUP_CHANNEL_INFO,
    ID_REFRESH_CHANNEL_SELECTED, ID_REFRESH_CHANNEL_ALL,  ID_SETUP_NETWORK_INFO,      ID_REFRESH_NETWORK_SELECTED,
    ID_REFRESH_NETWORK_ALL,     ID_SETUP_SIDB_INFO,       ID_REFRESH_SIDB_SELECTED,   ID_REFRESH_SIDB_ALL,
    ID_LL_RESET,
};

// Commands with a handler and no update rule of their own.
constexpr UINT kDefault[] = {
    ID_VIEW_CUSTOMIZE,       ID_PORT_SETUP,      ID_CONTROL_SETUP_BUTTON, ID_CONTROL_SETUP,
    ID_ESTIMATION_PERIOD_SETUP, ID_PHY_PARAMETERS, ID_GET_SYSTEM_INFO,    ID_RESET_DEVICE,
    ID_REFRESH_PHY_PIBS,     ID_CLEAR_PHY_PIBS_BUTTON, ID_REFRESH_MAC_SELECTED, ID_REFRESH_MAC_ALL,
    ID_SETUP_MAC_PIBS,       ID_CLEAR_MAC_PIBS_BUTTON, ID_REFRESH_TABLE_DUMP, ID_HELP_TOPICS,
    ID_MODE_BUTTON,
};

template <size_t N>
bool In(const UINT (&list)[N], UINT nID) {
  return std::find(std::begin(list), std::end(list), nID) != std::end(list);
}

}  // namespace

bool CFrameCommands::CheckConnection() {
  if (m_link.IsConnected()) return true;
  m_frame.MessageBox("Port is not connected", nullptr, MB_ICONWARNING);
  return false;
}

void CFrameCommands::TogglePane(UINT nID) {
  const DeviceState& d = m_frame.GetDeviceState();
  if (IsPibPane(nID) && d.m_nDeviceType == DeviceTypeTessel) {
    m_panes.ShowPane(nID, false, false, false);
    return;
  }
  m_panes.ShowPane(nID, !m_panes.IsPaneVisible(nID), true, true);
}

void CFrameCommands::RunLegacySetup(FrameDialog dialog, const BOOL& bAutoUpdate, const int& nUpdatePeriod) {
  if (m_host.RunPaneSetup(dialog, m_settings) != IDOK) return;
  if (bAutoUpdate) {
    m_host.SetRefreshTimer(static_cast<UINT>(nUpdatePeriod) * 1000);
  } else {
    m_host.KillRefreshTimer();
  }
}

BOOL CFrameCommands::OnCommand(UINT nID) {
  DeviceState& d = m_frame.GetDeviceState();
  if (IsViewCommand(nID)) {
    TogglePane(nID);
    return TRUE;
  }
  switch (nID) {
    case ID_VIEW_CUSTOMIZE: m_host.OpenCustomize(); return TRUE;
    case ID_SEND_MESSAGE:
    case ID_SEND_FILE:
      if (!CheckConnection()) return TRUE;
      // The program quitting during the switch's waits: no dialog opens.
      if (!m_requests.EnsurePointToPointMode()) return TRUE;
      m_host.ShowDialog(nID == ID_SEND_MESSAGE ? FrameDialog::SendMessage : FrameDialog::SendFile);
      return TRUE;
    case ID_ABORT_FILE_RECEIVE:
      if (!m_host.HasView()) return TRUE;
      if (m_frame.MessageBox("Abort current file transfer?", nullptr, MB_ICONQUESTION | MB_YESNO) == IDYES) {
        m_host.AbortReceive();
      }
      return TRUE;
    case ID_FLASH_FIRMWARE:
      if (CheckConnection()) m_host.RunDialog(FrameDialog::FirmwareFlash);
      return TRUE;
    case ID_MAC_COMMAND:
      if (CheckConnection()) m_host.RunDialog(FrameDialog::MacCommand);
      return TRUE;
    case ID_PORT_SETUP:
      if (CheckConnection()) m_host.RunPortSetup();
      return TRUE;
    case ID_CONTROL_SETUP_BUTTON:
    case ID_CONTROL_SETUP:
      if (!CheckConnection()) return TRUE;
      {
        // Cancel keeps every value; the dialog sends its request itself.
        ControlSetupValues values = m_controlSetup;
        if (m_host.RunControlSetup(values, d.m_nRunMode) == IDOK) m_controlSetup = values;
      }
      return TRUE;
    case ID_ESTIMATION_PERIOD_SETUP: return TRUE;
    case ID_PHY_PARAMETERS:
      if (CheckConnection()) m_host.RunDialog(FrameDialog::PhyParams);
      return TRUE;
    case ID_GET_SYSTEM_INFO: m_requests.OnGetSystemInfo(); return TRUE;
    case ID_SET_SYSTEM_CONFIG:
      if (CheckConnection()) m_host.RunDialog(FrameDialog::SystemConfig);
      return TRUE;
    case ID_RESET_DEVICE: m_requests.OnResetDevice(); return TRUE;
    case ID_GET_PHY_PIBS:
    case ID_REFRESH_PHY_PIBS: m_requests.OnGetPhyPibs(); return TRUE;
    case ID_CLEAR_PHY_PIBS:
    case ID_CLEAR_PHY_PIBS_BUTTON: m_requests.OnClearPhyPibs(); return TRUE;
    case ID_GET_MAC_PIBS:
    case ID_REFRESH_MAC_SELECTED:
    case ID_REFRESH_MAC_ALL: m_requests.OnGetMacPibs(); return TRUE;
    case ID_SET_MAC_PIBS:
    case ID_SETUP_MAC_PIBS:
      if (CheckConnection()) m_host.RunDialog(d.IsG3() ? FrameDialog::G3MacSettings : FrameDialog::MacSettings);
      return TRUE;
    case ID_CLEAR_MAC_PIBS:
    case ID_CLEAR_MAC_PIBS_BUTTON: m_requests.OnClearMacPibs(); return TRUE;
    case ID_SET_ADP_NIBS:
      if (!CheckConnection()) return TRUE;
      if (!d.IsG3()) {
        m_frame.MessageBox("ADP NIBs is only available for G3 Device Types", nullptr, MB_ICONWARNING);
        return TRUE;
      }
      m_requests.RequestG3MacPibs();
      m_host.RunDialog(FrameDialog::G3AdpSettings);
      return TRUE;
    case ID_MODE_BUTTON: return TRUE;
    case ID_SET_DIAGNOSTICS_MODE:
    case ID_SET_OPERATIONAL_MODE:
      if (CheckConnection()) d.m_nRunMode = nID == ID_SET_OPERATIONAL_MODE ? 1 : 0;
      return TRUE;
    case ID_HELP_TOPICS: m_frame.MessageBox("Help not available.", nullptr, MB_OK); return TRUE;
    case ID_SETUP_ELEMENTARY_STREAM:
      RunLegacySetup(FrameDialog::ElementaryStreamSetup, m_settings.m_bEssAutoRefresh, m_settings.m_nEssUpdatePeriod);
      return TRUE;
    case ID_SETUP_CHANNEL_INFO:
      RunLegacySetup(FrameDialog::ChannelInfoSetup, m_settings.m_bCisAutoRefresh, m_settings.m_nCisUpdatePeriod);
      return TRUE;
    case ID_SETUP_NETWORK_INFO:
      RunLegacySetup(FrameDialog::NetworkInfoSetup, m_settings.m_bNisAutoRefresh, m_settings.m_nNisUpdatePeriod);
      return TRUE;
    case ID_SETUP_SIDB_INFO:
      RunLegacySetup(FrameDialog::SidbInfoSetup, m_settings.m_bSisAutoRefresh, m_settings.m_nSisUpdatePeriod);
      return TRUE;
    case ID_REFRESH_SELECTED:
    case ID_REFRESH_ALL:
    case ID_LL_RESET: return TRUE;
    case ID_REFRESH_CHANNEL_SELECTED: m_requests.RequestChannelInfo(TRUE); return TRUE;
    case ID_REFRESH_CHANNEL_ALL: m_requests.RequestChannelInfo(FALSE); return TRUE;
    case ID_REFRESH_NETWORK_SELECTED: m_requests.RequestNetworkInfo(TRUE); return TRUE;
    case ID_REFRESH_NETWORK_ALL: m_requests.RequestNetworkInfo(FALSE); return TRUE;
    case ID_REFRESH_SIDB_SELECTED: m_requests.RequestSidbInfo(TRUE); return TRUE;
    case ID_REFRESH_SIDB_ALL: m_requests.RequestSidbInfo(FALSE); return TRUE;
    case ID_REFRESH_TABLE_DUMP: m_requests.OnRefreshTableDump(); return TRUE;
    default: return FALSE;
  }
}

CommandUi CFrameCommands::OnUpdate(UINT nID) {
  const DeviceState& d = m_frame.GetDeviceState();
  CommandUi ui;
  if (IsViewCommand(nID)) {
    ui.hasHandler = true;
    ui.enabled = true;
    if (IsPibPane(nID) && d.m_nDeviceType == DeviceTypeTessel) {
      // A Tessel device has no PIBs to show: the pane goes whenever the
      // menu is updated.
      ui.enabled = false;
      ui.check = 0;
      m_panes.ShowPane(nID, false, false, false);
      return ui;
    }
    ui.check = m_panes.IsPaneVisible(nID) ? 1 : 0;
    return ui;
  }
  switch (nID) {
    case ID_SEND_MESSAGE: return {true, d.m_bSendMessageEnabled, -1, false};
    case ID_SEND_FILE: return {true, d.m_bSendFileEnabled, -1, false};
    case ID_ABORT_FILE_RECEIVE: return {true, d.m_bFileReceiving, -1, false};
    case ID_SET_ADP_NIBS: return {true, d.IsG3(), -1, false};
    case ID_SET_DIAGNOSTICS_MODE: return {true, true, d.m_nRunMode == 0 ? 1 : 0, true};
    case ID_SET_OPERATIONAL_MODE: return {true, true, d.m_nRunMode == 1 ? 1 : 0, true};
    default: break;
  }
  if (In(kAlwaysEnabled, nID) || In(kDefault, nID)) return {true, true, -1, false};
  // Send Data and any id that is not the frame's: no handler, grey.
  return ui;
}
