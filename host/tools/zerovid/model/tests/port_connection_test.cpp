// The port connection: the chain-info text, the requested packet types,
// the already-connected check on whole texts, a refused port, the combo
// box that shows the port actually connected, and the panes set up again
// when the system information comes after the connection's wait.
#include <gtest/gtest.h>
#include <win32.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/DeviceState.h"
#include "model/PortConnection.h"
#include "protocol/HostMessage.h"

namespace {

struct FakeControl : IQuibXConnection {
  std::string GetConnect() override { return connect; }
  void SetConnect(const std::string& text) override {
    log.push_back("connect " + text);
    connect = refuses && !text.empty() ? "" : text;
  }
  void ClearPackets() override {
    log.push_back("clear");
    types.clear();
  }
  void RequestPacket(SHORT type) override { types.push_back(static_cast<BYTE>(type)); }
  std::string connect;
  bool refuses = false;
  std::vector<std::string> log;
  std::vector<BYTE> types;
};

struct FakeHost : IPortConnectionHost {
  void RefreshSystemInfo() override {
    ++refreshes;
    if (onRefresh) onRefresh();
  }
  void SetupForDeviceType() override {
    ++setups;
    if (onSetup) onSetup();
  }
  int MessageBox(LPCTSTR text, UINT type) override {
    boxes.push_back(text);
    types.push_back(type);
    return IDOK;
  }
  std::string ExplainPortFailure(int port) override { return why.empty() ? why : why + " (" + std::to_string(port) + ")"; }
  void ShowPortStatus(const std::string& text) override { statuses.push_back(text); }
  int refreshes = 0, setups = 0;
  std::string why;
  std::vector<std::string> statuses;
  std::vector<std::string> boxes;
  std::vector<UINT> types;
  // During the wait for the system information (a reply that comes in
  // time is handled there).
  std::function<void()> onRefresh;
  std::function<void()> onSetup;
};

// Items with data 0 (none), 1, 3 and 12. A notifying combo box would run
// the port command again from its selection.
struct FakeCombo : IPortComboBox {
  int GetSelectedIndex() override { return selected; }
  LONG_PTR GetItemData(int index) override { return data.at(index < 0 ? selected : index); }
  void SelectItemByData(LONG_PTR value) override {
    for (size_t i = 0; i < data.size(); ++i) {
      if (data[i] == value) {
        selected = static_cast<int>(i);
        break;
      }
    }
    if (onSelect) onSelect();
  }
  std::vector<LONG_PTR> data = {0, 1, 3, 12};
  int selected = 0;
  std::function<void()> onSelect;
};

class PortConnectionTest : public ::testing::Test {
 protected:
  DeviceState device;
  FakeControl control;
  FakeHost host;
  FakeCombo combo;
  CPortConnection connection{device, control, host, &combo};
};

TEST(PortChainInfo, TextAndPort) {
  const std::string com12 = MakePortChainInfo(12);
  EXPECT_EQ(com12.front(), '{');
  EXPECT_EQ(com12.substr(com12.find('}') + 1), "COM12");
  EXPECT_EQ(GetChainInfoPort(com12), 12);
  EXPECT_EQ(GetChainInfoPort(""), 0);
  EXPECT_EQ(GetChainInfoPort(com12 + "x"), 0);
  EXPECT_EQ(GetChainInfoPort("{00000000-0000-0000-0000-000000000000}COM3"), 0);
}

TEST_F(PortConnectionTest, ConnectsAndAsksForThePacketTypesInOrder) {
  EXPECT_EQ(connection.ConnectPort(3), 1);
  EXPECT_EQ(control.connect, MakePortChainInfo(3));
  EXPECT_EQ(control.log, (std::vector<std::string>{"connect " + MakePortChainInfo(3), "clear"}));
  EXPECT_EQ(control.types, (std::vector<BYTE>{0, 1, 2, 3, 5, 7, 10, 11, 12, 13, 0x81, 0x82, 0x85, 0x8A, 0x8B, 0x8C,
                                              0x8D, 0x8E, 0x93, 0x94}));
  EXPECT_EQ(host.refreshes, 1);
  EXPECT_EQ(host.setups, 1);
  EXPECT_EQ(device.m_nPort, 3);
  EXPECT_EQ(combo.selected, 2);
}

TEST_F(PortConnectionTest, SwitchingPorts) {
  const struct {
    const char* name;
    int from, to;
    bool reconnects;
    int port;
  } cases[] = {
      {"port 0 disconnects", 3, 0, false, 0},
      {"the same port", 3, 3, false, 3},
      {"12 after 1", 1, 12, true, 12},
      {"1 after 12", 12, 1, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceState d;
    FakeControl ctl;
    FakeHost h;
    FakeCombo box;
    CPortConnection conn{d, ctl, h, &box};
    ASSERT_EQ(conn.ConnectPort(c.from), 1);
    ctl.log.clear();
    h.refreshes = 0;
    EXPECT_EQ(conn.ConnectPort(c.to), 1);
    EXPECT_EQ(h.refreshes, c.reconnects ? 1 : 0);
    EXPECT_EQ(ctl.connect, c.to > 0 ? MakePortChainInfo(c.to) : "");
    if (!c.reconnects && c.to > 0) {
      EXPECT_TRUE(ctl.log.empty());
    }
    EXPECT_EQ(d.m_nPort, c.port);
    EXPECT_EQ(box.GetItemData(-1), c.port);
  }
}

// A refused port falls back to none, and the box names the port and why
// (what the host found: a server missing from the registry, or the port).
TEST_F(PortConnectionTest, ARefusedPortFallsBackToNoneAndSaysWhy) {
  connection.ConnectPort(3);
  control.refuses = true;
  host.why = "the serial server DravelSerialPort is not registered.";
  EXPECT_EQ(connection.ConnectPort(12), 0);
  EXPECT_EQ(host.boxes, std::vector<std::string>{"Port Connection Failed\n\nCOM12: the serial server "
                                                 "DravelSerialPort is not registered. (12)"});
  EXPECT_EQ(host.types, std::vector<UINT>{MB_ICONWARNING});
  EXPECT_EQ(control.connect, "");
  EXPECT_EQ(device.m_nPort, 0);
  EXPECT_EQ(combo.selected, 0);
  EXPECT_EQ(connection.GetState(), PortState::Failed);
  // The status bar keeps the reason's first sentence; the box has it all.
  EXPECT_EQ(connection.GetStatusText(),
            "COM12: Port Connection Failed - the serial server DravelSerialPort is not registered.");
  ASSERT_FALSE(host.statuses.empty());
  EXPECT_EQ(host.statuses.back(), connection.GetStatusText());

  // Without a reason the box still names the port.
  host.boxes.clear();
  host.why.clear();
  EXPECT_EQ(connection.ConnectPort(1), 0);
  EXPECT_EQ(host.boxes, std::vector<std::string>{"Port Connection Failed\n\nCOM1: the port could not be opened."});
  EXPECT_EQ(connection.GetStatusText(), "COM1: Port Connection Failed");

  // A port that connects clears what the status bar said.
  control.refuses = false;
  connection.OnDeviceAnswered();
  host.onRefresh = [&] { connection.OnDeviceAnswered(); };
  EXPECT_EQ(connection.ConnectPort(3), 1);
  EXPECT_EQ(connection.GetState(), PortState::Connected);
  EXPECT_EQ(connection.GetStatusText(), "");
  EXPECT_EQ(host.statuses.back(), "");
}

// A device that sends nothing during the connection's wait shows as not
// answering in the status bar until its first message comes.
TEST_F(PortConnectionTest, ADeviceThatDoesNotAnswerShowsUntilItDoes) {
  EXPECT_EQ(connection.ConnectPort(12), 1);
  EXPECT_EQ(connection.GetState(), PortState::NoAnswer);
  EXPECT_EQ(connection.GetStatusText(), "COM12: no answer from the device yet.");
  EXPECT_TRUE(host.boxes.empty());
  connection.OnDeviceAnswered();
  EXPECT_EQ(connection.GetState(), PortState::Connected);
  EXPECT_EQ(host.statuses.back(), "");
  // Port 0 is no port: nothing to say.
  EXPECT_EQ(connection.ConnectPort(0), 1);
  EXPECT_EQ(connection.GetState(), PortState::None);
}

// The serial server says the device is gone (its adapter unplugged): the
// port shows as lost, by name, in a box and the status bar; the control
// lets it go, the frame keeps it as its port, and picking it again
// connects it anew. A notice about a port not connected changes nothing.
TEST_F(PortConnectionTest, ALostPortIsLetGoAndConnectsAgainWhenPicked) {
  host.onRefresh = [&] { connection.OnDeviceAnswered(); };
  ASSERT_EQ(connection.ConnectPort(3), 1);
  ASSERT_EQ(connection.GetState(), PortState::Connected);

  connection.OnLineGone(12);
  connection.OnLineGone(0);
  EXPECT_EQ(connection.GetState(), PortState::Connected);
  EXPECT_EQ(control.connect, MakePortChainInfo(3));
  EXPECT_TRUE(host.boxes.empty());

  control.log.clear();
  connection.OnLineGone(3);
  EXPECT_EQ(control.log, std::vector<std::string>{"connect "});
  EXPECT_EQ(connection.GetState(), PortState::Lost);
  EXPECT_EQ(device.m_nPort, 3);
  EXPECT_EQ(combo.selected, 2);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0],
            "Port Connection Failed\n\nCOM3 is lost: its device is gone (an I/O error on the line).\n"
            "Pick COM3 again once the device is back, or pick another port.");
  EXPECT_EQ(connection.GetStatusText(),
            "COM3 is lost: its device is gone. Pick it again once the device is back.");

  // The same port picked again: connected anew, the packet types asked
  // for and the device read again.
  host.refreshes = 0;
  combo.selected = 2;
  connection.OnPortConnection();
  EXPECT_EQ(control.connect, MakePortChainInfo(3));
  EXPECT_EQ(host.refreshes, 1);
  EXPECT_EQ(connection.GetState(), PortState::Connected);
  EXPECT_EQ(connection.GetStatusText(), "");
}

// Without a combo box, or with nothing selected in it, the port command
// reads no port: nothing is disconnected, and port 0 is never taken for a
// choice nobody made.
TEST_F(PortConnectionTest, NoSelectionIsNoChoice) {
  ASSERT_EQ(connection.ConnectPort(3), 1);
  control.log.clear();
  combo.selected = -1;
  connection.OnPortConnection();
  CPortConnection without{device, control, host};
  without.OnPortConnection();
  EXPECT_TRUE(control.log.empty());
  EXPECT_EQ(device.m_nPort, 3);
}

// Without the packet control nothing is reached: the box and the status bar
// say why, and the frame keeps the port chosen for the next start.
TEST_F(PortConnectionTest, AnUnreachablePortSaysWhyAndKeepsTheChoice) {
  device.m_nPort = 7;
  host.why = "the packet control QuibX is not registered.";
  connection.ReportUnreachable(7);
  EXPECT_EQ(host.boxes,
            std::vector<std::string>{"Port Connection Failed\n\nCOM7: the packet control QuibX is not registered. (7)"});
  EXPECT_EQ(connection.GetState(), PortState::Failed);
  EXPECT_EQ(device.m_nPort, 7);
  host.boxes.clear();
  connection.ReportUnreachable(0);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(connection.GetState(), PortState::None);
}

TEST(PortLineTexts, OnlyAnIoErrorMeansTheDeviceIsGone) {
  const struct {
    const char* text;
    bool gone;
  } cases[] = {
      {"ErrIOE ", true},
      {"ErrOverrun ErrIOE ", true},
      {"ErrIOE", true},
      {"ErrOverrun ErrFrame ", false},
      {"ErrRXOver ", false},
      {"COM3, 115200, n, 8, 1", false},
      {"", false},
      {"ErrIOEx ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLineGoneText(c.text), c.gone) << c.text;
}

TEST_F(PortConnectionTest, TheComboBoxDrivesTheConnectionWithoutComingBack) {
  int commands = 0;
  combo.onSelect = [&] {
    ++commands;
    connection.OnPortConnection();
  };
  combo.selected = 3;  // the user picks COM12
  connection.OnPortConnection();
  EXPECT_EQ(control.connect, MakePortChainInfo(12));
  EXPECT_EQ(commands, 1);
  EXPECT_EQ(host.refreshes, 1);
  EXPECT_EQ(control.log.size(), 2u);  // one connect, one clear
}

// The system information normally comes during the connection's wait, and
// the panes and legends are set up once, for the type it told. One that
// comes later (a busy host, a slow device or line) and tells another type
// sets them up again for it; a reply that tells the type already set up
// for, or one handled during a connection's own wait, does not.
TEST_F(PortConnectionTest, ALateReplyOfAnotherTypeSetsThePanesUpAgain) {
  constexpr WORD kNone = 0;
  const struct {
    const char* name;
    WORD before;   // the type known from an earlier connection
    WORD inWait;   // told during the connection's wait
    WORD late;     // told after it
    std::vector<WORD> setUpFor;
  } cases[] = {
      {"in time", DeviceTypeUnknown, DeviceTypeG3, DeviceTypeG3, {DeviceTypeG3}},
      {"late", DeviceTypeUnknown, kNone, DeviceTypeG3, {DeviceTypeUnknown, DeviceTypeG3}},
      {"never", DeviceTypeUnknown, kNone, kNone, {DeviceTypeUnknown}},
      {"late, another device than before", DeviceTypeG3, kNone, DeviceTypePrimeIp,
       {DeviceTypeG3, DeviceTypePrimeIp}},
      {"late, the same type as before", DeviceTypeG3, kNone, DeviceTypeG3, {DeviceTypeG3}},
      {"in time, then another type", DeviceTypeUnknown, DeviceTypePrimeIec432, DeviceTypeTessel,
       {DeviceTypePrimeIec432, DeviceTypeTessel}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceState d;
    d.m_nDeviceType = c.before;
    FakeControl ctl;
    FakeHost h;
    CPortConnection conn{d, ctl, h};
    std::vector<WORD> setUpFor;
    h.onSetup = [&] { setUpFor.push_back(d.m_nDeviceType); };
    const auto reply = [&](WORD type) {
      if (type == kNone) return;
      d.m_nDeviceType = type;
      conn.OnSystemInfoReply({});
    };
    h.onRefresh = [&] { reply(c.inWait); };
    ASSERT_EQ(conn.ConnectPort(3), 1);
    reply(c.late);
    // A repeated reply (a later refresh) changes nothing.
    reply(c.late);
    EXPECT_EQ(setUpFor, c.setUpFor);
  }
}

}  // namespace
