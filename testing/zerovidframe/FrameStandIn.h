// A stand-in for Zerovid's main frame: a plain top-level window that owns the
// device state, the view (receive dispatcher and data layer), the hidden
// QuibX host and one object of each dialog, and does what the dialogs ask
// of the frame:
//   - WM_APP+1 writes through QuibX; the replies the dispatcher sends go on
//     to the dialog windows that exist; transfer status goes to the view;
//   - each dialog command checks the connection first ("Port is not
//     connected") and opens its dialog;
//   - waits pump window messages on the platform clock.
// Panes and charts are the recording ones of the model's tests, with the
// frame's skeletons, so a test reads what the device filled in. Every
// message, box and wait is recorded as there, too.
#pragma once

#include <mfc.h>

#include <memory>
#include <string>

#include "app/MessageRouting.h"
#include "dialogs/QuibXHost.h"
#include "dialogs/SettingsDialogs.h"
#include "dialogs/TransferDialogs.h"
#include "doubles/RecordingChart.h"
#include "doubles/RecordingFrame.h"
#include "model/PortConnection.h"
#include "transfer/DataTransferView.h"

// The frame's commands.
enum : UINT {
  ID_PORT_CONNECTION = 32833,
  ID_PHY_PARAMETERS = 32863,
  ID_SEND_MESSAGE = 32865,
  ID_SEND_FILE = 32866,
  ID_GET_SYSTEM_INFO = 32867,
  ID_MAC_COMMAND = 32872,
  ID_FLASH_FIRMWARE = 32875,
  ID_SET_MAC_PIBS = 32876,
  ID_SET_MAC_PIBS_TOO = 32878,
  ID_SET_SYSTEM_CONFIG = 32881,
  ID_SET_ADP_NIBS = 32893,
};

class CFrameStandIn : public CRecordingFrame, public IPortConnectionHost, public IRoutingTargets {
 public:
  // firstArgument: the program's first command-line argument.
  explicit CFrameStandIn(std::string firstArgument = {});
  ~CFrameStandIn() override;

  // Makes the window (the QuibX host first, hidden). FALSE on failure.
  BOOL Create();
  HWND GetSafeHwnd() const;
  CWnd& Window();

  // IMainFrame.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override;
  BOOL PumpMessagesUntil(DWORD dwMilliseconds) override;
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK) override;
  void RequestG3MacPibs() override;
  void EnsurePointToPointMode() override;
  std::string GetFirstCommandLineArgument() override { return m_firstArgument; }

  // IPortConnectionHost.
  void RefreshSystemInfo() override;
  void SetupForDeviceType() override;
  int MessageBox(LPCTSTR lpszText, UINT nType) override { return MessageBox(lpszText, nullptr, nType); }
  DeviceState& GetDeviceState() override { return m_device; }

  // IRoutingTargets.
  void WriteToDevice(std::span<const BYTE> bytes) override;
  HWND GetDialogWindow(RoutedDialog dialog) override;
  void UpdateTxTransferPane(const TransferStatus* pStatus) override { m_view.UpdateTxTransferPane(pStatus); }
  void AddTxTotals(const TransferStatus* pStatus) override { m_view.AddTxTotals(pStatus); }

  // The view's ConnectPort: binds the view to the host first.
  int ConnectPort(int nPort);
  // The toolbar's port combo box; null while there is none.
  void SetPortComboBox(IPortComboBox* pCombo);
  void OnPortConnection() { m_port->OnPortConnection(); }
  // QuibX Connect is not empty; else "Port is not connected" and false.
  bool CheckConnection();
  bool IsConnected();
  // Runs a command as its menu item would (modal dialogs return when
  // closed).
  void OnCommand(UINT nID);
  // A dialog run modal over the frame, as its command does after the
  // connection check.
  INT_PTR RunModal(CDialog& dlg);
  // Whether the transfer commands are enabled (WM_APP+8, WM_APP+10).
  bool IsSendFileEnabled() const { return m_device.m_bSendFileEnabled; }

  CDataTransferView& View() { return m_view; }
  CDravelXWrapper& Host() { return m_host; }
  CQuibX& QuibX() { return m_host.m_quibx; }

  CSendMessageDlg m_dlgSendMessage;
  CSendFileDlg m_dlgSendFile;
  CFirmwareFlash m_dlgFlash;
  CMacCommandDlg m_dlgMacCommand;
  CMACSettings m_dlgMacSettings;
  CG3_MAC_Settings m_dlgG3MacSettings;
  G3_ADP_Settings m_dlgG3AdpSettings;
  CSystemConfig m_dlgSystemConfig;
  CPhyParamsDlg m_dlgPhyParams;

 private:
  class CFrameWindow;
  LRESULT OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  void SetDeviceMode(BYTE mode);
  void SendReset(DWORD dwWait);

  std::string m_firstArgument;
  std::unique_ptr<CFrameWindow> m_wnd;
  CDravelXWrapper m_host;
  CDataTransferView m_view;
  CRecordingChart m_statusChart;
  CQuibXConnection m_connection;
  std::unique_ptr<CPortConnection> m_port;
};
