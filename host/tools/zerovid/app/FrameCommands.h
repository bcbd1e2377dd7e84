// The main frame's commands as plain logic: what each does with the device,
// the dialogs and the panes, and how each shows in menus and toolbars
// (enabled, checked, radio). The frame's window maps its command ids here.
#pragma once

#include <win/types.h>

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

// What Control Setup edits; the frame keeps it (not persisted: every start
// begins so).
struct ControlSetupValues {
  BOOL m_bLinkQualityReport = TRUE;
  BOOL m_bMacStatistics = FALSE;
  BOOL m_bSyncParameter = TRUE;
  UINT m_nReportOutputPeriod = 3;
};

// The frame's side of the commands.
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
  virtual void OpenCustomize() = 0;
};

// How a command shows: hasHandler FALSE leaves it grey. check -1 = the
// command sets none.
struct CommandUi {
  bool hasHandler = false;
  bool enabled = false;
  int check = -1;
  bool radio = false;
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

class CFrameCommands {
 public:
  CFrameCommands(IMainFrame& frame, IFrameCommandHost& host, IPaneSwitch& panes, IDeviceLink& link,
                 CDeviceRequests& requests, ZerovidSettings& settings)
      : m_frame(frame), m_host(host), m_panes(panes), m_link(link), m_requests(requests), m_settings(settings) {}

  // TRUE when the id is a command of the frame.
  BOOL OnCommand(UINT nID);
  // The update of one command; a Tessel device also hides the PIB panes here.
  CommandUi OnUpdate(UINT nID);
  // The mode button's text.
  static const char* ModeName(int nRunMode) { return nRunMode == 1 ? "Operational" : "Diagnostics"; }

  ControlSetupValues m_controlSetup;

 private:
  bool CheckConnection();
  void TogglePane(UINT nID);
  // Runs a legacy set-up and arms or stops timer 1 by its auto update.
  void RunLegacySetup(FrameDialog dialog, const BOOL& bAutoUpdate, const int& nUpdatePeriod);

  IMainFrame& m_frame;
  IFrameCommandHost& m_host;
  IPaneSwitch& m_panes;
  IDeviceLink& m_link;
  CDeviceRequests& m_requests;
  ZerovidSettings& m_settings;
};
