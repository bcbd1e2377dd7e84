// Zerovid's main window: the framework's frame with the menu bar, the
// standard toolbar and its port selector, the status bar, three chart panes
// and ten information panes around the view, the hidden dialog that hosts
// the packet control, and the transfer, flash and settings dialogs. It owns
// the device state that the receive code fills in.
//
// The commands, the requests and the set-up dialogs are logic of their own
// (FrameCommands, DeviceRequests, SetupDialogs); the frame is their host.
// The device's replies go from the view straight to the readers on the
// frame's list (the port connection, and each dialog that waits while its
// window exists); the frame's window takes every request's bytes as
// WM_WRITE_TO_DEVICE.
#pragma once

#include <mfc.h>

#include <memory>

#include "app/AppSettings.h"
#include "app/DeviceRequests.h"
#include "app/FrameCommands.h"
#include "app/PortSelector.h"
#include "app/ProgramState.h"
#include "app/SetupDialogs.h"
#include "app/ZerovidDoc.h"
#include "charts/ChartBar.h"
#include "dialogs/QuibXHost.h"
#include "dialogs/SettingsDialogs.h"
#include "dialogs/TransferDialogs.h"
#include "kitframewnd.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kitstatusbar.h"
#include "kittoolbarcomboboxbutton.h"
#include "model/DeviceErrors.h"
#include "model/MainFrame.h"
#include "model/PortConnection.h"
#include "panes/MessageBar.h"

class CMainView;

// The frame's bars and their ids.
enum : UINT {
  IDR_MAINFRAME = 128,
  IDR_VIEW_MENU = 131,
  IDS_TOOLBAR_STANDARD = 101,
  ID_MENU_BAR = 0xE806,
  ID_STANDARD_TOOLBAR = 0xE800,
  ID_STATUS_BAR = 0xE801,
  ID_PHY_PIB_TOOLBAR = 177,
  ID_MAC_PIB_TOOLBAR = 176,
};

class CMainFrame : public CKitFrameWnd,
                   public IMainFrame,
                   public IPortConnectionHost,
                   public CFrameCommands,
                   public IDeviceLink,
                   public IDocumentFrame {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  // The frame's timers. The legacy set-ups arm the refresh timer, whose
  // tick has no refresh of its own; the other three ask for the selected
  // legacy information, and nothing arms them.
  static constexpr UINT_PTR kRefreshTimer = 1;
  static constexpr UINT_PTR kChannelInfoTimer = 2;
  static constexpr UINT_PTR kNetworkInfoTimer = 3;
  static constexpr UINT_PTR kSidbInfoTimer = 4;

  CMainFrame();
  ~CMainFrame() override;

  // The application's settings (the frame's own defaults without one).
  ZerovidSettings& Settings() override { return *m_pSettings; }
  CMainView* GetMainView();
  // The chosen port before the connection; the connected one after.
  int GetPort() const { return m_device.m_nPort; }

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // The View menu: its placeholder item becomes the pane list (menu 131
  // without the panes it never lists).
  BOOL OnShowPopupMenu(CKitPopupMenu* pMenuPopup) override;
  // "DIRIRAREVI_RESETTOOLBAR" of toolbar 128 (wParam) back to its
  // resource: the port selector again, and the run mode's menu button in
  // place of a mode button a user added. Answers 0.
  LRESULT OnToolbarReset(WPARAM wParam, LPARAM lParam);
  // "DIRIRAREVI_POPUPMENU": the toolbars' context menu, the View menu's pane
  // list, at the screen point in lParam (x low word, y high word, signed).
  // Answers 0.
  LRESULT OnToolbarContextMenu(WPARAM wParam, LPARAM lParam);
  void Serialize(CArchive& ar) override { SerializeCharts(ar); }

  // Rebuilds the port selector: "<Port Not Connected>" and every COM port
  // that exists, the frame's port selected. Wherever a person put the
  // selector (on another toolbar), it is rebuilt there.
  void UpdatePortComboBox();
  void FitPortBoxes();
  CKitToolbarComboBoxButton* GetPortComboBox() { return m_portCombo.GetButton(); }

  // Pane headings and chart legends: each Init rebuilds one pane's
  // skeleton (the Data pane's is built by nobody, so that pane stays empty).
  void InitStatisticsPane();
  void InitElementaryStreamPane();
  void InitChannelInfoPane();
  void InitNetworkInfoPane();
  void InitTransferPane();
  void InitPhyPibPane();
  void InitSystemInfoPane();
  void InitPidMappingPane();
  void InitDataPane();
  void ResetPanes() override;
  void SetupStatisticsModulations() override;
  void SetupChartLegends() override;
  void SerializeCharts(CArchive& ar) override;
  void InitMacPibPane() override;

  // The view connects to the port (the view's ConnectPort). Without the
  // packet control no port is reached: the person is told why.
  int ConnectPort(int nPort);
  CPortConnection& PortConnection() { return *m_port; }
  CDeviceErrors& DeviceErrors() { return m_errors; }
  // The registered message kProgramStateMessage: one field (wParam).
  LRESULT AnswerProgramState(ProgramField field);
  // The view's answer to a choice in the port selector: connects to the
  // port of the item chosen. Without the packet control the person is told
  // why the port cannot be reached.
  void OnPortConnection();

  // The start-up requests.
  void RequestEstimationPeriods() { m_requests.RequestEstimationPeriods(); }

  // The information panes and chart bars as the frame's windows (created
  // by OnCreate); GetPane and GetChartBar answer only those that exist.
  CMessageBar& PaneBar(FramePane pane);
  CChartBar& ChartPane(FrameChartBar bar);

  // IMainFrame.
  DeviceState& GetDeviceState() override { return m_device; }
  IInformationPane* GetPane(FramePane pane) override;
  IChartFeed* GetChartBar(FrameChartBar bar) override;
  // Through the frame's window as WM_WRITE_TO_DEVICE (nothing without it).
  void WriteToDevice(std::span<const BYTE> bytes) override;
  CReplyReaders& ReplyReaders() override { return m_replyReaders; }
  // To the active view's transfer pane; nothing without a view.
  void OnTxStatus(const TransferStatus& status) override;
  void OnTxTotals(const TransferStatus& status) override;
  BOOL PumpMessagesUntil(DWORD dwMilliseconds) override;
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK) override;
  // Over the dialog while it is one of the program's windows, with the frame
  // disabled as well while the box is up; else over the frame.
  int MessageBoxOver(HWND hOwner, LPCTSTR lpszText, UINT nType) override;
  // Shown after the message is handled (WM_SHOW_DEVICE_ERROR), one box at a
  // time; a text that comes again while its box is up or soon after is
  // counted in the status bar instead.
  void ReportDeviceError(const std::string& text, UINT nType, LPCTSTR lpszCaption = nullptr) override;
  void OnReplyHandled(BYTE type) override;
  // The status bar says so; a system information reply is asked for again
  // (a few times in a row at most: a line that spoils every reply is not
  // asked forever).
  void OnBadCrcReply(BYTE type) override;
  void RequestG3MacPibs() override { m_requests.RequestG3MacPibs(); }
  // At start-up, after a connection from the port selector and after every
  // reset the device is told the report set-up Control Setup shows.
  void RenewControlSetup() override { m_requests.RenewControlSetup(); }
  void EnsurePointToPointMode() override { m_requests.EnsurePointToPointMode(); }
  std::string GetFirstCommandLineArgument() override;

  // IPortConnectionHost.
  void RefreshSystemInfo() override { m_requests.RefreshSystemInfo(); }
  void SetupForDeviceType() override;
  int MessageBox(LPCTSTR lpszText, UINT nType) override { return MessageBox(lpszText, nullptr, nType); }
  std::string ExplainPortFailure(int nPort) override;
  // The status bar's idle text follows the port's state.
  void ShowPortStatus(const std::string& text) override;
  // The idle text ("Ready") says what became of the port while it is lost,
  // failed or silent.
  void GetMessageString(UINT nID, CString& rMessage) const override;

  // WM_WRITE_TO_DEVICE: wParam bytes at lParam to the packet control's
  // Write. The connection is not tested here: the control writes nothing
  // without a port. Answers 0.
  LRESULT OnWriteToDevice(WPARAM wParam, LPARAM lParam);

  // CFrameCommands.
  INT_PTR RunDialog(FrameDialog dialog) override;
  INT_PTR RunControlSetup(ControlSetupValues& values, int nRunMode) override;
  INT_PTR RunPaneSetup(FrameDialog dialog, ZerovidSettings& settings) override;
  void ShowDialog(FrameDialog dialog) override;
  void RunPortSetup() override;
  bool HasView() override { return GetMainView() != nullptr; }
  void AbortReceive() override;
  void SetRefreshTimer(UINT nElapse) override { SetTimer(kRefreshTimer, nElapse, nullptr); }
  void KillRefreshTimer() override { KillTimer(kRefreshTimer); }
  // The framework's customize sheet, modeless, its commands read from the
  // frame's menus.
  void OpenCustomize() override;
  void RelayoutStandardToolbar() override;
  bool IsPaneVisible(UINT nViewCommand) override;
  void ShowPane(UINT nViewCommand, bool bShow, bool bActivate, bool bRecalc) override;
  CDeviceRequests& Requests() override { return m_requests; }

  // A pane shown or hidden through its tab: a tab other than the active one
  // is shown (and made active) when hidden, hidden when shown; any other
  // pane as the View commands do. Nothing in the program calls these two.
  void TogglePane(CKitDockingControlBar* pPane);
  // The pane's WS_VISIBLE; for a pane on a tab that is not the active one,
  // whether that tab is shown.
  BOOL IsPaneShown(CKitDockingControlBar* pPane);

  // IDeviceLink.
  bool IsConnected() override;
  void Write(std::span<const BYTE> bytes) override;

  // The pane toggled by a View command; null for any other id.
  CKitDockingControlBar* PaneOfCommand(UINT nViewCommand);
  CQuibX& QuibX() { return m_wndQuibXHost.m_quibx; }
  CDravelXWrapper& QuibXHost() { return m_wndQuibXHost; }

  // Makes creating the bar with this id fail (tests of OnCreate's failure
  // path); 0 = none.
  static UINT s_nFailBarId;

  // Before the dialogs, which leave it as their windows go.
  CReplyReaders m_replyReaders;
  CDravelXWrapper m_wndQuibXHost;
  CKitMenuBar m_wndMenuBar;
  CKitStatusBar m_wndStatusBar;
  CKitToolBar m_wndStdToolBar;

 private:
  // Reached through ChartPane and PaneBar.
  CChartBar m_wndPerBar, m_wndBerBar, m_wndPowerBar;
  CMessageBar m_wndDataBar, m_wndStatisticsBar, m_wndElementaryStreamBar, m_wndChannelInfoBar, m_wndNetworkInfoBar,
      m_wndTransferBar, m_wndPhyPibBar, m_wndMacPibBar, m_wndSystemInfoBar, m_wndPidMappingBar;

 public:
  CSendFileDlg m_dlgSendFile;
  CPhyParamsDlg m_dlgPhyParams;
  CMACSettings m_dlgMacSettings;
  CG3_MAC_Settings m_dlgG3MacSettings;
  G3_ADP_Settings m_dlgG3AdpSettings;
  CSystemConfig m_dlgSystemConfig;
  CSendMessageDlg m_dlgSendMessage;
  CMacCommandDlg m_dlgMacCommand;
  CFirmwareFlash m_dlgFirmwareFlash;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnShowWindow(BOOL /*bShow*/, UINT /*nStatus*/) {}
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  // A close while a modal dialog of the frame runs ends that dialog first;
  // one during a wait of the frame waits for it to end.
  afx_msg void OnClose();
  afx_msg void OnEnable(BOOL bEnable);
  // WM_SHOW_DEVICE_ERROR: the boxes of the device's errors that wait, one
  // after another; during a wait of the frame, once it is over.
  void ShowDeviceErrors();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreatePanes();
  // Menu 131's pane list without the hidden panes; the caller destroys it.
  static HMENU LoadViewMenu();
  bool BarFails(UINT nID) const { return s_nFailBarId != 0 && s_nFailBarId == nID; }

  ZerovidSettings m_ownSettings;
  ZerovidSettings* m_pSettings = &m_ownSettings;
  DeviceState m_device;
  CQuibXConnection m_connection;
  CToolbarPortCombo m_portCombo;
  std::unique_ptr<CPortConnection> m_port;
  CDeviceRequests m_requests;
  std::string m_firstArgument;
  bool m_bCloseWhenEnabled = false;
  // Waits of the frame under way, and a close that came during one.
  int m_nWaits = 0;
  bool m_bCloseAfterWait = false;
  // The device's errors, and whether WM_SHOW_DEVICE_ERROR is on its way.
  CDeviceErrors m_errors;
  bool m_bErrorShowPosted = false;
  // Boxes held back while a wait of the frame ran.
  bool m_bErrorShowAfterWait = false;
  DWORD m_nRepliesHandled = 0;
  // System information requests asked again in a row for a bad CRC.
  int m_nSystemInfoAsksAgain = 0;
};
