/*
 * Maps command ids to handlers and decides how each command appears. ExecuteCommand and
 * UpdateCommand look an id up in one table and call the member function found there. The handlers
 * open dialogs and switch panes through virtual hooks that the derived frame answers, and leave
 * device traffic to Requests(). The run mode, the device type and the report set-up are shared
 * through GetDeviceState(), which handlers and update handlers read afresh on each call. Update
 * handlers only affect appearance, so a handler has to test its own conditions.
 */
#include "app/FrameCommands.h"

#include <win32.h>

#include <algorithm>

// The size must match the extern declaration in the header. These ids are still in the command
// table, so their handlers work when the command arrives another way.
const UINT kHiddenPaneCommands[5] = {ID_VIEW_POWER, ID_VIEW_ELEMENTARY_STREAM, ID_VIEW_CHANNEL_INFO,
                                     ID_VIEW_NETWORK_INFO, ID_VIEW_PID_MAPPING};

namespace {

using F = CFrameCommands;

// Every command of the frame. Send Data (32871) is not here: it has no
// handler and stays grey.
constexpr F::CommandEntry kCommands[] = {
    {ID_VIEW_PER, &F::OnViewPerChart, &F::OnUpdateViewPane},
    {ID_VIEW_BER, &F::OnViewBerChart, &F::OnUpdateViewPane},
    {ID_VIEW_POWER, &F::OnViewPowerChart, &F::OnUpdateViewPane},
    {ID_VIEW_STATISTICS, &F::OnViewStatistics, &F::OnUpdateViewPane},
    {ID_VIEW_ELEMENTARY_STREAM, &F::OnViewElementaryStream, &F::OnUpdateViewPane},
    {ID_VIEW_CHANNEL_INFO, &F::OnViewChannelInformation, &F::OnUpdateViewPane},
    {ID_VIEW_NETWORK_INFO, &F::OnViewNetworkInformation, &F::OnUpdateViewPane},
    {ID_VIEW_SYSTEM_INFO, &F::OnViewSystemInformation, &F::OnUpdateViewPane},
    {ID_VIEW_TRANSFER_INFO, &F::OnViewTransferInformation, &F::OnUpdateViewPane},
    {ID_VIEW_PID_MAPPING, &F::OnViewPidMappingTree, &F::OnUpdateViewPane},
    {ID_VIEW_DATA, &F::OnViewData, &F::OnUpdateViewPane},
    {ID_VIEW_PHY_PIB, &F::OnViewPhyPib, &F::OnUpdateViewPane},
    {ID_VIEW_MAC_PIB, &F::OnViewMacPib, &F::OnUpdateViewPane},
    {ID_VIEW_CUSTOMIZE, &F::OnCustomize, nullptr},
    {ID_SEND_MESSAGE, &F::OnSendMessage, &F::OnUpdateSendMessage},
    {ID_SEND_FILE, &F::OnSendFile, &F::OnUpdateSendFile},
    {ID_ABORT_FILE_RECEIVE, &F::OnAbortFileReceive, &F::OnUpdateAbortFileReceive},
    {ID_FLASH_FIRMWARE, &F::OnFlashFirmware, &F::OnUpdateDeviceCommand},
    {ID_MAC_COMMAND, &F::OnMacCommand, &F::OnUpdateDeviceCommand},
    {ID_PORT_SETUP, &F::OnPortSetup, nullptr},
    {ID_CONTROL_SETUP_BUTTON, &F::OnControlSetup, nullptr},
    {ID_CONTROL_SETUP, &F::OnControlSetup, nullptr},
    {ID_ESTIMATION_PERIOD_SETUP, &F::OnEstimationPeriodSetup, nullptr},
    {ID_PHY_PARAMETERS, &F::OnPhyParameters, nullptr},
    {ID_GET_SYSTEM_INFO, &F::OnGetSystemInfo, nullptr},
    {ID_SET_SYSTEM_CONFIG, &F::OnSetSystemConfig, &F::OnUpdateDeviceCommand},
    {ID_RESET_DEVICE, &F::OnResetDevice, nullptr},
    {ID_GET_PHY_PIBS, &F::OnGetPhyPibs, &F::OnUpdateDeviceCommand},
    {ID_REFRESH_PHY_PIBS, &F::OnGetPhyPibs, nullptr},
    {ID_CLEAR_PHY_PIBS, &F::OnClearPhyPibs, &F::OnUpdateDeviceCommand},
    {ID_CLEAR_PHY_PIBS_BUTTON, &F::OnClearPhyPibs, nullptr},
    {ID_GET_MAC_PIBS, &F::OnGetMacPibs, &F::OnUpdateDeviceCommand},
    {ID_REFRESH_MAC_SELECTED, &F::OnGetMacPibs, nullptr},
    {ID_REFRESH_MAC_ALL, &F::OnGetMacPibs, nullptr},
    {ID_SET_MAC_PIBS, &F::OnSetMacPibs, &F::OnUpdateDeviceCommand},
    {ID_SETUP_MAC_PIBS, &F::OnSetMacPibs, nullptr},
    {ID_CLEAR_MAC_PIBS, &F::OnClearMacPibs, &F::OnUpdateDeviceCommand},
    {ID_CLEAR_MAC_PIBS_BUTTON, &F::OnClearMacPibs, nullptr},
    {ID_SET_ADP_NIBS, &F::OnSetAdpNibs, &F::OnUpdateSetAdpNibs},
    {ID_MODE_BUTTON, &F::OnMode, &F::OnUpdateMode},
    {ID_SET_DIAGNOSTICS_MODE, &F::OnSetDiagnosticsMode, &F::OnUpdateSetDiagnosticsMode},
    {ID_SET_OPERATIONAL_MODE, &F::OnSetOperationalMode, &F::OnUpdateSetOperationalMode},
    {ID_HELP_TOPICS, &F::OnHelp, nullptr},
    {ID_SETUP_ELEMENTARY_STREAM, &F::OnSetupElementaryStream, &F::OnUpdateAlwaysEnabled},
    {ID_REFRESH_SELECTED, &F::OnRefreshSelected, &F::OnUpdateAlwaysEnabled},
    {ID_REFRESH_ALL, &F::OnRefreshAll, &F::OnUpdateAlwaysEnabled},
    {ID_SETUP_CHANNEL_INFO, &F::OnSetupChannelInfo, &F::OnUpdateAlwaysEnabled},
    {ID_REFRESH_CHANNEL_SELECTED, &F::OnRefreshChannelInfoSelected, &F::OnUpdateAlwaysEnabled},
    {ID_REFRESH_CHANNEL_ALL, &F::OnRefreshChannelInfoAll, &F::OnUpdateAlwaysEnabled},
    {ID_SETUP_NETWORK_INFO, &F::OnSetupNetworkInfo, &F::OnUpdateAlwaysEnabled},
    {ID_REFRESH_NETWORK_SELECTED, &F::OnRefreshNetworkInfoSelected, &F::OnUpdateAlwaysEnabled},
    {ID_REFRESH_NETWORK_ALL, &F::OnRefreshNetworkInfoAll, &F::OnUpdateAlwaysEnabled},
    {ID_SETUP_SIDB_INFO, &F::OnSetupSidbInfo, &F::OnUpdateAlwaysEnabled},
    {ID_REFRESH_SIDB_SELECTED, &F::OnRefreshSidbInfoSelected, &F::OnUpdateAlwaysEnabled},
    {ID_REFRESH_SIDB_ALL, &F::OnRefreshSidbInfoAll, &F::OnUpdateAlwaysEnabled},
    {ID_REFRESH_TABLE_DUMP, &F::OnRefreshTableDump, nullptr},
    {ID_LL_RESET, &F::OnLlReset, &F::OnUpdateAlwaysEnabled},
};

// The two panes that a Tessel device cannot show; ToggleViewPane and OnUpdateViewPane both apply
// that rule.
bool IsPibPane(UINT nID) { return nID == ID_VIEW_PHY_PIB || nID == ID_VIEW_MAC_PIB; }

}  // namespace

// ------------------------------------------------------------ the table

const CFrameCommands::CommandEntry* CFrameCommands::FindCommand(UINT nID) {
  // A linear search that stops at the first match, so a second entry with the same id would never
  // be used. The result points into the constant table and stays valid for the life of the
  // program.
  const auto it =
      std::find_if(std::begin(kCommands), std::end(kCommands), [nID](const CommandEntry& e) { return e.nID == nID; });
  return it == std::end(kCommands) ? nullptr : it;
}

BOOL CFrameCommands::ExecuteCommand(UINT nID) {
  const CommandEntry* entry = FindCommand(nID);
  // FALSE tells the caller that the id has no entry here, so it can be offered elsewhere.
  if (entry == nullptr) return FALSE;
  (this->*entry->pfnCommand)();
  return TRUE;
}

BOOL CFrameCommands::UpdateCommand(UINT nID, CCmdUI* pCmdUI) {
  const CommandEntry* entry = FindCommand(nID);
  if (entry == nullptr) return FALSE;
  // An entry without an update handler is enabled whatever the connection or device type, as with
  // ID_RESET_DEVICE.
  if (entry->pfnUpdate != nullptr) {
    (this->*entry->pfnUpdate)(pCmdUI);
  } else {
    pCmdUI->Enable(TRUE);
  }
  return TRUE;
}

// ------------------------------------------------------------ helpers

bool CFrameCommands::CheckConnection() {
  // Warns as a side effect when there is no port, so it belongs in handlers that a user has
  // started and not in update handlers, which run repeatedly.
  if (IsConnected()) return true;
  MessageBox("Port is not connected", nullptr, MB_ICONWARNING);
  return false;
}

void CFrameCommands::ToggleViewPane(UINT nID) {
  // On a Tessel device the command can only hide the pane, even if it is hidden already.
  if (IsPibPane(nID) && GetDeviceState().m_nDeviceType == DeviceTypeTessel) {
    ShowPane(nID, false, false, false);
    return;
  }
  // The new state is the opposite of the visible one: a hidden pane is shown and activated, a
  // shown one is hidden, and the frame is laid out again at once.
  ShowPane(nID, !IsPaneVisible(nID), true, true);
}

void CFrameCommands::SetRunMode(int nRunMode) {
  // Changes only the stored mode and sends nothing to the device. The radio marks and the mode
  // button follow at their next update.
  if (CheckConnection()) GetDeviceState().m_nRunMode = nRunMode;
}

void CFrameCommands::RunChecked(FrameDialog dialog) {
  if (CheckConnection()) RunDialog(dialog);
}

// The flag and the period are references into the settings because the dialog changes them on OK
// and they are read after it closes. Passed by value, they would still hold what they were before
// the dialog. Settings() must therefore return the same object on each call.
void CFrameCommands::RunLegacySetup(FrameDialog dialog, const BOOL& bAutoUpdate, const int& nUpdatePeriod) {
  // Cancel leaves the timer as it was, running or stopped.
  if (RunPaneSetup(dialog, Settings()) != IDOK) return;
  if (bAutoUpdate) {
    // The period is in seconds and the timer takes milliseconds: 10 becomes 10000. The legacy
    // set-ups share this one timer, so the last one confirmed decides whether it runs and how
    // fast.
    SetRefreshTimer(static_cast<UINT>(nUpdatePeriod) * 1000);
  } else {
    KillRefreshTimer();
  }
}

// ------------------------------------------------------------ commands

void CFrameCommands::OnSendMessage() {
  if (!CheckConnection()) return;
  // The program quitting during the switch's waits: no dialog opens.
  if (!Requests().EnsurePointToPointMode()) return;
  // Also reached when the user declined the mode switch, since EnsurePointToPointMode returns
  // FALSE only when the program is quitting.
  ShowDialog(FrameDialog::SendMessage);
}

void CFrameCommands::OnSendFile() {
  if (!CheckConnection()) return;
  // As for Send Message, a quit during the waits must not open a dialog.
  if (!Requests().EnsurePointToPointMode()) return;
  ShowDialog(FrameDialog::SendFile);
}

void CFrameCommands::OnAbortFileReceive() {
  // Without a view there is no reception to abort, so the question is not asked.
  if (!HasView()) return;
  if (MessageBox("Abort current file transfer?", nullptr, MB_ICONQUESTION | MB_YESNO) == IDYES) AbortReceive();
}

void CFrameCommands::OnFlashFirmware() { RunChecked(FrameDialog::FirmwareFlash); }

void CFrameCommands::OnMacCommand() { RunChecked(FrameDialog::MacCommand); }

void CFrameCommands::OnPortSetup() {
  // The port set-up, too, is refused with the warning while no port is connected.
  if (CheckConnection()) RunPortSetup();
}

void CFrameCommands::OnControlSetup() {
  if (!CheckConnection()) return;
  // Cancel keeps every value; the dialog sends its request itself.
  ControlSetupValues& setup = GetDeviceState().m_controlSetup;
  // The dialog works on a copy, and the device state takes it over as a whole on OK.
  // RenewControlSetup sends these stored values again after a reset.
  ControlSetupValues values = setup;
  if (RunControlSetup(values, GetDeviceState().m_nRunMode) == IDOK) setup = values;
}

void CFrameCommands::OnPhyParameters() { RunChecked(FrameDialog::PhyParams); }

// The connection test is made inside the CDeviceRequests method, so it is not repeated here. The
// same holds for the PHY and MAC read and clear commands below.
void CFrameCommands::OnGetSystemInfo() { Requests().OnGetSystemInfo(); }

void CFrameCommands::OnSetSystemConfig() { RunChecked(FrameDialog::SystemConfig); }

void CFrameCommands::OnResetDevice() { Requests().OnResetDevice(); }

void CFrameCommands::OnGetPhyPibs() { Requests().OnGetPhyPibs(); }

void CFrameCommands::OnClearPhyPibs() { Requests().OnClearPhyPibs(); }

void CFrameCommands::OnGetMacPibs() { Requests().OnGetMacPibs(); }

void CFrameCommands::OnSetMacPibs() {
  // The device type is read when the command runs, so the dialog fits the device connected at that
  // moment.
  if (CheckConnection()) RunDialog(GetDeviceState().IsG3() ? FrameDialog::G3MacSettings : FrameDialog::MacSettings);
}

void CFrameCommands::OnClearMacPibs() { Requests().OnClearMacPibs(); }

void CFrameCommands::OnSetAdpNibs() {
  if (!CheckConnection()) return;
  // The update handler greys this command for other devices, but ExecuteCommand does not consult
  // it, so the type is tested again here.
  if (!GetDeviceState().IsG3()) {
    MessageBox("ADP NIBs is only available for G3 Device Types", nullptr, MB_ICONWARNING);
    return;
  }
  // Asks for the current attributes just before the dialog opens. No wait follows, so the dialog
  // must not count on the reply being there when it starts.
  Requests().RequestG3MacPibs();
  RunDialog(FrameDialog::G3AdpSettings);
}

void CFrameCommands::OnHelp() { MessageBox("Help not available.", nullptr, MB_OK); }

void CFrameCommands::OnSetupElementaryStream() {
  ZerovidSettings& s = Settings();
  // Both arguments must belong to the settings object that the dialog edits, because
  // RunLegacySetup reads them after OK.
  RunLegacySetup(FrameDialog::ElementaryStreamSetup, s.m_bEssAutoRefresh, s.m_nEssUpdatePeriod);
}

void CFrameCommands::OnSetupChannelInfo() {
  ZerovidSettings& s = Settings();
  RunLegacySetup(FrameDialog::ChannelInfoSetup, s.m_bCisAutoRefresh, s.m_nCisUpdatePeriod);
}

void CFrameCommands::OnSetupNetworkInfo() {
  ZerovidSettings& s = Settings();
  RunLegacySetup(FrameDialog::NetworkInfoSetup, s.m_bNisAutoRefresh, s.m_nNisUpdatePeriod);
}

void CFrameCommands::OnSetupSidbInfo() {
  ZerovidSettings& s = Settings();
  RunLegacySetup(FrameDialog::SidbInfoSetup, s.m_bSisAutoRefresh, s.m_nSisUpdatePeriod);
}

// TRUE limits the refresh to the items ticked in the pane's set-up, and FALSE asks for all of
// them. The network and SIDB pairs below work the same way.
void CFrameCommands::OnRefreshChannelInfoSelected() { Requests().RequestChannelInfo(TRUE); }
void CFrameCommands::OnRefreshChannelInfoAll() { Requests().RequestChannelInfo(FALSE); }
void CFrameCommands::OnRefreshNetworkInfoSelected() { Requests().RequestNetworkInfo(TRUE); }
void CFrameCommands::OnRefreshNetworkInfoAll() { Requests().RequestNetworkInfo(FALSE); }
void CFrameCommands::OnRefreshSidbInfoSelected() { Requests().RequestSidbInfo(TRUE); }
void CFrameCommands::OnRefreshSidbInfoAll() { Requests().RequestSidbInfo(FALSE); }
void CFrameCommands::OnRefreshTableDump() { Requests().OnRefreshTableDump(); }

// ------------------------------------------------------------ update handlers

void CFrameCommands::OnUpdateViewPane(CCmdUI* pCmdUI) {
  // The command id doubles as the pane's id, which lets this one handler serve all the View pane
  // entries of the table.
  const UINT nID = pCmdUI->m_nID;
  if (IsPibPane(nID) && GetDeviceState().m_nDeviceType == DeviceTypeTessel) {
    // A Tessel device has no PIBs to show: the pane goes whenever the menu
    // is updated.
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(0);
    // Hides a pane that was still open from an earlier device, without activating it or forcing a
    // layout in the middle of an update.
    ShowPane(nID, false, false, false);
    return;
  }
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(IsPaneVisible(nID) ? 1 : 0);
}

// The device state alone decides this. The connection is tested later, in the handler, where a
// warning can be shown.
void CFrameCommands::OnUpdateSendMessage(CCmdUI* pCmdUI) { pCmdUI->Enable(GetDeviceState().m_bSendMessageEnabled); }

void CFrameCommands::OnUpdateSendFile(CCmdUI* pCmdUI) { pCmdUI->Enable(GetDeviceState().m_bSendFileEnabled); }

void CFrameCommands::OnUpdateAbortFileReceive(CCmdUI* pCmdUI) { pCmdUI->Enable(GetDeviceState().m_bFileReceiving); }

void CFrameCommands::OnUpdateSetAdpNibs(CCmdUI* pCmdUI) { pCmdUI->Enable(GetDeviceState().IsG3()); }

void CFrameCommands::OnUpdateSetDiagnosticsMode(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  // The two radio marks test for 0 and 1 separately, and SetRunMode is only called with these. For
  // another value neither would be marked, while ModeName would still give "Diagnostics".
  pCmdUI->SetRadio(GetDeviceState().m_nRunMode == 0);
}

void CFrameCommands::OnUpdateSetOperationalMode(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetRadio(GetDeviceState().m_nRunMode == 1);
}

void CFrameCommands::OnUpdateMode(CCmdUI* pCmdUI) {
  const int nRunMode = GetDeviceState().m_nRunMode;
  pCmdUI->Enable(TRUE);
  // The text is set before the layout below, since the buttons are sized by their text.
  pCmdUI->SetText(ModeName(nRunMode));
  // Updates come often, so the toolbar is laid out only when the mode differs from the one last
  // shown. Starting from -1, a first update with mode 0 lays it out, a second with 0 does not, and
  // a change to 1 does so again.
  if (nRunMode != m_nShownRunMode) {
    m_nShownRunMode = nRunMode;
    RelayoutStandardToolbar();
  }
}
