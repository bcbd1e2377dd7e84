// The port connection: Zerovid connects QuibX to serial port n with a
// one-entry chain-info text (the serial transport's class identifier in
// braces, then "COMn"), asks for the packet types it handles and reads the
// system information of the device it reached. The toolbar's port combo box
// shows the port actually connected.
//
// The panes and legends are set up for the device type known once the
// connection's short wait for the system information has ended. A reply
// that comes later (a busy host, a slow device or line) and tells another
// type sets them up again for that type.
#pragma once

#include <win/types.h>

#include <string>

#include "model/DeviceState.h"
#include "model/ReplyReaders.h"

// The QuibX members the connection uses.
class IQuibXConnection {
 public:
  virtual ~IQuibXConnection() = default;
  // Empty when not connected.
  virtual std::string GetConnect() = 0;
  virtual void SetConnect(const std::string& chainInfo) = 0;
  virtual void ClearPackets() = 0;
  virtual void RequestPacket(SHORT nType) = 0;
};

// The toolbar's port combo box (command 32833).
class IPortComboBox {
 public:
  virtual ~IPortComboBox() = default;
  virtual int GetSelectedIndex() = 0;
  // index -1 = the selected item.
  virtual LONG_PTR GetItemData(int index) = 0;
  // Selects the first item with the data, without notifying its command.
  virtual void SelectItemByData(LONG_PTR data) = 0;
};

// What the frame does around a connection.
class IPortConnectionHost {
 public:
  virtual ~IPortConnectionHost() = default;
  // GET_SYSTEM_INFO and a 250 ms message-pumping wait.
  virtual void RefreshSystemInfo() = 0;
  // Chart legends and the Statistics pane's modulation items for the
  // device type now known.
  virtual void SetupForDeviceType() = 0;
  virtual int MessageBox(LPCTSTR lpszText, UINT nType) = 0;
};

// "{<serial transport class id>}COMn".
std::string MakePortChainInfo(int nPort);
// The port of a chain-info text MakePortChainInfo made; 0 for any other.
int GetChainInfoPort(const std::string& chainInfo);

// The frame keeps it among the readers of the device's replies for good.
class CPortConnection : public IReplyReader {
 public:
  // combo may be null (no toolbar yet).
  CPortConnection(DeviceState& device, IQuibXConnection& control, IPortConnectionHost& host,
                  IPortComboBox* combo = nullptr)
      : m_device(device), m_control(control), m_host(host), m_pCombo(combo) {}

  // 1 when port is connected (0 or less: disconnected), 0 on failure.
  int ConnectPort(int nPort);
  // Command 32833: the combo box's selected port.
  void OnPortConnection();
  // A system information reply has been handled (the device state holds
  // what it told). Outside a connection's set-up, a device type other than
  // the one the panes and legends were set up for sets them up again.
  void OnSystemInfoReply(std::span<const BYTE> data) override;

 private:
  DeviceState& m_device;
  IQuibXConnection& m_control;
  IPortConnectionHost& m_host;
  IPortComboBox* m_pCombo;
  bool m_bConnecting = false;
  // The device type the panes and legends were last set up for.
  WORD m_nSetUpDeviceType = DeviceTypeUnknown;
};
