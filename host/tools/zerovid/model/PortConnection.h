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
//
// The person always learns what became of the port: a port that cannot be
// reached says so with its name and why, a device that does not answer
// after the connection's wait shows in the status bar until it does, and a
// device that goes away while connected (its adapter unplugged: the serial
// server reports an I/O error on the line) shows as a lost port. A lost
// port is disconnected, and stays the frame's port, so that picking it
// again connects it anew once the device is back, and the next start tries
// it again.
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

// What the person is told of the port.
enum class PortState {
  None,       // no port chosen
  Connected,  // and the device answered since
  NoAnswer,   // connected, and nothing came from the device yet
  Lost,       // the device went away while connected
  Failed,     // the port could not be reached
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
  // Why port n cannot be reached, as sentences that follow "COMn: " (the
  // serial server or the packet control missing from the registry, how to
  // register it, or the port itself); empty when nothing is known.
  virtual std::string ExplainPortFailure(int /*nPort*/) { return {}; }
  // The port's state changed: the status bar says the text while the port
  // stays so (empty: nothing to say, the usual "Ready").
  virtual void ShowPortStatus(const std::string& /*text*/) {}
};

// Whether a connection text of the serial server (OnConnectChanged) says
// that the port's device is gone: an I/O error on the line.
bool IsLineGoneText(const std::string& text);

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
  // Command 32833: the combo box's selected port; nothing without a
  // combo box or a selection.
  void OnPortConnection();
  // The packet control could not be made: port n is not reached, and the
  // person is told why. The frame's port stays the one chosen.
  void ReportUnreachable(int nPort);
  // The serial server said that the device of port n is gone. When n is
  // the port connected, the control lets it go and the port shows as lost.
  void OnLineGone(int nPort);
  // A message from the device was handled: a device that had not answered
  // has now.
  void OnDeviceAnswered();

  PortState GetState() const { return m_state; }
  // What the status bar says of the port; empty when all is well.
  const std::string& GetStatusText() const { return m_strStatus; }
  // A system information reply has been handled (the device state holds
  // what it told). Outside a connection's set-up, a device type other than
  // the one the panes and legends were set up for sets them up again.
  void OnSystemInfoReply(std::span<const BYTE> data) override;

 private:
  DeviceState& m_device;
  IQuibXConnection& m_control;
  IPortConnectionHost& m_host;
  IPortComboBox* m_pCombo;
  void SetState(PortState state, int nPort, const std::string& why = {});

  bool m_bConnecting = false;
  bool m_bAnswered = false;
  PortState m_state = PortState::None;
  std::string m_strStatus;
  // The device type the panes and legends were last set up for.
  WORD m_nSetUpDeviceType = DeviceTypeUnknown;
};
