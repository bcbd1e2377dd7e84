// The main frame's commands as plain logic: what each does with the device,
// the dialogs and the panes, and how each shows in menus and toolbars
// (enabled, checked, radio). The frame's window maps its command ids here.
#pragma once

#include <mfc.h>

#include "app/AppSettings.h"
#include "app/DeviceRequests.h"
#include "model/MainFrame.h"

// Command ids of the frame.
enum : UINT {
  ID_VIEW_CUSTOMIZE = 32770,
  ID_VIEW_PLACEHOLDER = 32771,
  ID_LL_RESET = 32773,
  ID_SET_DIAGNOSTICS_MODE = 32775,
  ID_VIEW_PER = 32804,
  ID_VIEW_BER = 32805,
  ID_VIEW_POWER = 32807,
  ID_VIEW_STATISTICS = 32808,
  ID_VIEW_ELEMENTARY_STREAM = 32809,
  ID_VIEW_CHANNEL_INFO = 32810,
  ID_VIEW_NETWORK_INFO = 32811,
  ID_VIEW_SYSTEM_INFO = 32812,
  ID_VIEW_TRANSFER_INFO = 32813,
  ID_VIEW_PID_MAPPING = 32814,
  ID_VIEW_DATA = 32815,
  ID_VIEW_MAC_PIB = 32817,
  ID_PORT_SELECTOR = 32833,
  ID_CONTROL_SETUP_BUTTON = 32837,
  ID_ESTIMATION_PERIOD_SETUP = 32838,
  ID_SETUP_ELEMENTARY_STREAM = 32839,
  ID_REFRESH_SELECTED = 32840,
  ID_REFRESH_ALL = 32841,
  ID_REFRESH_TABLE_DUMP = 32843,
  ID_SETUP_CHANNEL_INFO = 32844,
  ID_REFRESH_CHANNEL_SELECTED = 32845,
  ID_REFRESH_CHANNEL_ALL = 32846,
  ID_SETUP_NETWORK_INFO = 32847,
  ID_REFRESH_NETWORK_SELECTED = 32848,
  ID_REFRESH_NETWORK_ALL = 32849,
  ID_SETUP_SIDB_INFO = 32850,
  ID_REFRESH_SIDB_SELECTED = 32851,
  ID_REFRESH_SIDB_ALL = 32852,
  ID_SETUP_TABLE_DUMP = 32854,
  ID_SET_OPERATIONAL_MODE = 32859,
  ID_MODE_BUTTON = 32860,
  ID_PHY_PARAMETERS = 32863,
  ID_CONTROL_SETUP = 32864,
  ID_SEND_MESSAGE = 32865,
  ID_SEND_FILE = 32866,
  ID_GET_SYSTEM_INFO = 32867,
  ID_PORT_SETUP = 32868,
  ID_ABORT_FILE_RECEIVE = 32870,
  ID_SEND_DATA = 32871,
  ID_MAC_COMMAND = 32872,
  ID_FLASH_FIRMWARE = 32875,
  ID_SET_MAC_PIBS = 32876,
  ID_GET_MAC_PIBS = 32877,
  ID_SETUP_MAC_PIBS = 32878,
  ID_REFRESH_MAC_SELECTED = 32879,
  ID_REFRESH_MAC_ALL = 32880,
  ID_SET_SYSTEM_CONFIG = 32881,
  ID_VIEW_PHY_PIB = 32883,
  ID_GET_PHY_PIBS = 32884,
  ID_REFRESH_PHY_PIBS = 32885,
  ID_RESET_DEVICE = 32886,
  ID_CLEAR_PHY_PIBS = 32887,
  ID_CLEAR_MAC_PIBS = 32888,
  ID_CLEAR_PHY_PIBS_BUTTON = 32889,
  ID_CLEAR_MAC_PIBS_BUTTON = 32890,
  ID_SET_ADP_NIBS = 32893,
  ID_HELP_TOPICS = 57670,
};

// The dialogs the commands open.
enum class FrameDialog {
  SendMessage,  // modeless, shown
  SendFile,     // modeless, shown
  FirmwareFlash,
  MacCommand,
  PhyParams,
  SystemConfig,
  MacSettings,
  G3MacSettings,
  G3AdpSettings,
  ElementaryStreamSetup,
  ChannelInfoSetup,
  NetworkInfoSetup,
  SidbInfoSetup,
};

// The frame's side of the commands: the windows they open, show and hide.
class IFrameCommandHost {
 public:
  virtual ~IFrameCommandHost() = default;
  // Runs a modal dialog; IDOK or IDCANCEL.
  virtual INT_PTR RunDialog(FrameDialog dialog) = 0;
  // Control Setup from and (on OK) back to the values; the run mode only
  // decides what it enables.
  virtual INT_PTR RunControlSetup(ControlSetupValues& values, int nRunMode) = 0;
  // A legacy pane set-up from and (on OK) back to the settings.
  virtual INT_PTR RunPaneSetup(FrameDialog dialog, ZerovidSettings& settings) = 0;
  // Shows a modeless one (Send Message with its message text emptied).
  virtual void ShowDialog(FrameDialog dialog) = 0;
  // The packet control's own port set-up dialog.
  virtual void RunPortSetup() = 0;
  // Whether there is an active view; its reception aborted.
  virtual bool HasView() = 0;
  virtual void AbortReceive() = 0;
  virtual void SetRefreshTimer(UINT nElapse) = 0;
  virtual void KillRefreshTimer() = 0;
  // The framework's customize sheet, modeless.
  virtual void OpenCustomize() = 0;
  // The standard toolbar sizes its buttons and lays itself out again (a
  // button's text changed).
  virtual void RelayoutStandardToolbar() {}
};

// The panes' visibility as the View commands read and change it.
class IPaneSwitch {
 public:
  virtual ~IPaneSwitch() = default;
  virtual bool IsPaneVisible(UINT nViewCommand) = 0;
  // Shows or hides the pane (activating it when shown); bRecalc lays the
  // frame out again at once.
  virtual void ShowPane(UINT nViewCommand, bool bShow, bool bActivate, bool bRecalc) = 0;
};

// The pane items the View menu never lists.
extern const UINT kHiddenPaneCommands[5];

// The main frame's command and update handlers. The frame derives from this
// class and answers its hooks with its windows; tests answer them with
// records. One table maps each command id to its handler and its update
// handler, and the frame's command routing goes through it.
class CFrameCommands : public IFrameCommandHost, public IPaneSwitch {
 public:
  // A handler of the table, and the update handler that goes with it (null:
  // the framework enables a command that has a handler).
  using Handler = void (CFrameCommands::*)();
  using UpdateHandler = void (CFrameCommands::*)(CCmdUI*);
  struct CommandEntry {
    UINT nID;
    Handler pfnCommand;
    UpdateHandler pfnUpdate;
  };

  // The table (ids not in it are not the frame's).
  static const CommandEntry* FindCommand(UINT nID);
  // Runs the command's handler; FALSE when the id is not the frame's.
  BOOL ExecuteCommand(UINT nID);
  // Runs the command's update handler, or enables a command that has only a
  // handler; FALSE when the id is not the frame's (it stays grey).
  BOOL UpdateCommand(UINT nID, CCmdUI* pCmdUI);
  // The mode button's text.
  static const char* ModeName(int nRunMode) { return nRunMode == 1 ? "Operational" : "Diagnostics"; }

  // Pane toggles (View menu and the frame's own ids).
  void OnViewPerChart() { ToggleViewPane(ID_VIEW_PER); }
  void OnViewBerChart() { ToggleViewPane(ID_VIEW_BER); }
  void OnViewPowerChart() { ToggleViewPane(ID_VIEW_POWER); }
  void OnViewStatistics() { ToggleViewPane(ID_VIEW_STATISTICS); }
  void OnViewElementaryStream() { ToggleViewPane(ID_VIEW_ELEMENTARY_STREAM); }
  void OnViewChannelInformation() { ToggleViewPane(ID_VIEW_CHANNEL_INFO); }
  void OnViewNetworkInformation() { ToggleViewPane(ID_VIEW_NETWORK_INFO); }
  void OnViewSystemInformation() { ToggleViewPane(ID_VIEW_SYSTEM_INFO); }
  void OnViewTransferInformation() { ToggleViewPane(ID_VIEW_TRANSFER_INFO); }
  void OnViewPidMappingTree() { ToggleViewPane(ID_VIEW_PID_MAPPING); }
  void OnViewData() { ToggleViewPane(ID_VIEW_DATA); }
  // A Tessel device has no PIBs: its PIB panes only go.
  void OnViewPhyPib() { ToggleViewPane(ID_VIEW_PHY_PIB); }
  void OnViewMacPib() { ToggleViewPane(ID_VIEW_MAC_PIB); }
  void OnCustomize() { OpenCustomize(); }

  // Functions.
  void OnSendMessage();
  void OnSendFile();
  void OnAbortFileReceive();
  void OnFlashFirmware();
  void OnMacCommand();

  // Options.
  void OnPortSetup();
  void OnControlSetup();
  void OnEstimationPeriodSetup() {}
  void OnPhyParameters();
  void OnGetSystemInfo();
  void OnSetSystemConfig();
  void OnResetDevice();
  void OnGetPhyPibs();
  void OnClearPhyPibs();
  void OnGetMacPibs();
  void OnSetMacPibs();
  void OnClearMacPibs();
  // Only a G3 device has ADP NIBs.
  void OnSetAdpNibs();

  // The run mode.
  void OnMode() {}
  void OnSetDiagnosticsMode() { SetRunMode(0); }
  void OnSetOperationalMode() { SetRunMode(1); }

  void OnHelp();

  // The legacy information panes.
  void OnSetupElementaryStream();
  void OnRefreshSelected() {}
  void OnRefreshAll() {}
  void OnSetupChannelInfo();
  void OnRefreshChannelInfoSelected();
  void OnRefreshChannelInfoAll();
  void OnSetupNetworkInfo();
  void OnRefreshNetworkInfoSelected();
  void OnRefreshNetworkInfoAll();
  void OnSetupSidbInfo();
  void OnRefreshSidbInfoSelected();
  void OnRefreshSidbInfoAll();
  void OnRefreshTableDump();
  // The view's link-layer reset, which does nothing.
  void OnLlReset() {}

  // Update handlers. The two that always enable differ in name only.
  void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
  void OnUpdateDeviceCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
  // Check mark = the pane is shown; a Tessel device's PIB panes are grey,
  // unchecked and hidden whenever the menu is updated.
  void OnUpdateViewPane(CCmdUI* pCmdUI);
  void OnUpdateSendMessage(CCmdUI* pCmdUI);
  void OnUpdateSendFile(CCmdUI* pCmdUI);
  void OnUpdateAbortFileReceive(CCmdUI* pCmdUI);
  void OnUpdateSetAdpNibs(CCmdUI* pCmdUI);
  void OnUpdateSetDiagnosticsMode(CCmdUI* pCmdUI);
  void OnUpdateSetOperationalMode(CCmdUI* pCmdUI);
  // The mode button shows the run mode's name; the toolbar lays itself out
  // again when the name changes.
  void OnUpdateMode(CCmdUI* pCmdUI);

 protected:
  // What the handlers need of the frame beyond the windows.
  virtual DeviceState& GetDeviceState() = 0;
  virtual int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK) = 0;
  // Whether the packet control has a port.
  virtual bool IsConnected() = 0;
  virtual CDeviceRequests& Requests() = 0;
  virtual ZerovidSettings& Settings() = 0;

 private:
  // The connection test of the device commands: "Port is not connected".
  bool CheckConnection();
  void ToggleViewPane(UINT nViewCommand);
  void SetRunMode(int nRunMode);
  void RunChecked(FrameDialog dialog);
  // Runs a legacy set-up and arms or stops timer 1 by its auto update.
  void RunLegacySetup(FrameDialog dialog, const BOOL& bAutoUpdate, const int& nUpdatePeriod);

  // The run mode the mode button shows; -1 before its first update.
  int m_nShownRunMode = -1;
};
