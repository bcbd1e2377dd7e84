// The frame's own requests: their bytes (built here from the message
// layouts), their path (through the frame or straight to the control), the
// waits and the requests again after a clear, and the point-to-point switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <win/testsandbox.h>

#include "app/AppSettings.h"
#include "app/DeviceRequests.h"
#include "doubles/RecordingFrame.h"
#include "model/G3Attributes.h"
#include "protocol/Crc16.h"

namespace {

using Bytes = std::vector<BYTE>;

class CRecordingLink : public IDeviceLink {
 public:
  bool IsConnected() override { return m_bConnected; }
  void Write(std::span<const BYTE> bytes) override { m_writes.emplace_back(bytes.begin(), bytes.end()); }
  bool m_bConnected = true;
  std::vector<Bytes> m_writes;
};

void Word(Bytes& b, unsigned v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
void Dword(Bytes& b, DWORD v) {
  Word(b, v & 0xFFFF);
  Word(b, v >> 16);
}

// Header {type, 0x80, payload + 4}, CRC of the header, CRC of the payload,
// the payload, a zero pad byte to make the count even.
Bytes CrcMessage(BYTE type, const Bytes& payload) {
  Bytes header = {type, 0x80};
  Word(header, static_cast<unsigned>(payload.size() + 4));
  Bytes m = header;
  Word(m, Crc16(header.data(), 4));
  Word(m, Crc16(payload.data(), payload.size()));
  m.insert(m.end(), payload.begin(), payload.end());
  if (m.size() % 2) m.push_back(0);
  return m;
}

Bytes PlainMessage(BYTE type, const Bytes& payload) {
  Bytes m = {type, 0x80};
  Word(m, static_cast<unsigned>(payload.size()));
  m.insert(m.end(), payload.begin(), payload.end());
  if (m.size() % 2) m.push_back(0);
  return m;
}

Bytes WordIds(std::initializer_list<unsigned> ids) {
  Bytes b;
  for (unsigned id : ids) Word(b, id);
  return b;
}

class Requests : public ::testing::Test {
 protected:
  void SetUp() override {
    m_frame.InitSystemInfoPane();
    m_frame.InitPhyPibPane();
  }
  DeviceState& Device() { return m_frame.m_device; }
  // What went out, in order: "frame" through the frame, "direct" for the
  // control.
  std::vector<std::pair<std::string, Bytes>> Sent() const {
    std::vector<std::pair<std::string, Bytes>> out;
    for (const Bytes& b : m_frame.Writes()) out.emplace_back("frame", b);
    for (const Bytes& b : m_link.m_writes) out.emplace_back("direct", b);
    return out;
  }

  CRecordingFrame m_frame;
  CRecordingLink m_link;
  ZerovidSettings m_settings;
  CDeviceRequests m_requests{m_frame, m_link, m_settings};
};

}  // namespace

TEST_F(Requests, EachRequestHasItsBytesAndPath) {
  Bytes g3Get;
  for (DWORD id : GetPibIds()) {
    Dword(g3Get, id);
    Word(g3Get, 0);
  }

  struct Case {
    const char* name;
    std::function<void(CDeviceRequests&)> run;
    WORD deviceType;
    bool viaFrame;
    Bytes bytes;
  } cases[] = {
      {"GET_PHY_PIB", [](CDeviceRequests& r) { r.OnGetPhyPibs(); }, 1, true,
       CrcMessage(2, WordIds({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA8, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6}))},
      {"PRIME list 1", [](CDeviceRequests& r) { r.RequestPrimeMacPibs1(); }, 1, true,
       CrcMessage(3, WordIds({0x10, 0x11, 0x12, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20, 0x22, 0x23, 0x24,
                              0x25, 0x26, 0x2C, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x52, 0x56, 0x57}))},
      {"PRIME list 2", [](CDeviceRequests& r) { r.RequestPrimeMacPibs2(); }, 1, true,
       CrcMessage(3, WordIds({0x21, 0x29, 0x2B, 0x53}))},
      {"PRIME list 3", [](CDeviceRequests& r) { r.RequestPrimeMacPibs3(); }, 1, true,
       CrcMessage(3, WordIds({0x27, 0x28, 0x2A}))},
      {"application list", [](CDeviceRequests& r) { r.RequestAppPibs(); }, 1, true,
       CrcMessage(3, WordIds({0x75, 0x76, 0x77}))},
      {"G3 GET_MAC_PIB", [](CDeviceRequests& r) { r.RequestG3MacPibs(); }, 3, true, CrcMessage(3, g3Get)},
      {"GET_SYSTEM_INFO", [](CDeviceRequests& r) { r.OnGetSystemInfo(); }, 1, false, CrcMessage(1, {})},
      // What Control Setup shows at start: link-quality reports and the
      // synchronisation parameter, every 3 s.
      {"CONTROL_SETUP", [](CDeviceRequests& r) { r.SendControlSetup(); }, 1, false,
       PlainMessage(0x80, {3, 0, 0, 0, 3, 0})},
      {"ESTIMATION_PERIODS", [](CDeviceRequests& r) { r.RequestEstimationPeriods(); }, 1, false,
       PlainMessage(0x85, {})},
      {"table dump", [](CDeviceRequests& r) { r.OnRefreshTableDump(); }, 1, false, PlainMessage(156, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingFrame frame;
    CRecordingLink link;
    CDeviceRequests requests(frame, link, m_settings);
    frame.m_device.m_nDeviceType = c.deviceType;
    c.run(requests);
    if (c.viaFrame) {
      ASSERT_EQ(frame.Writes().size(), 1u);
      EXPECT_EQ(frame.Writes()[0], c.bytes);
      EXPECT_TRUE(link.m_writes.empty());
    } else {
      ASSERT_EQ(link.m_writes.size(), 1u);
      EXPECT_EQ(link.m_writes[0], c.bytes);
      EXPECT_TRUE(frame.Writes().empty());
    }
  }
  // The PHY request's first bytes as a reader of the wire sees them.
  const Bytes phy = cases[0].bytes;
  EXPECT_EQ(phy.size(), 36u);
  EXPECT_EQ(Bytes(phy.begin(), phy.begin() + 4), (Bytes{0x02, 0x80, 0x20, 0x00}));
  EXPECT_EQ(Bytes(phy.begin() + 8, phy.begin() + 12), (Bytes{0xA0, 0x00, 0xA1, 0x00}));
}

TEST_F(Requests, CommandsWithoutAPortWarnAndSendNothing) {
  m_link.m_bConnected = false;
  m_requests.OnGetPhyPibs();
  m_requests.OnClearPhyPibs();
  m_requests.OnGetMacPibs();
  m_requests.OnClearMacPibs();
  m_requests.RequestG3MacPibs();
  m_requests.OnGetSystemInfo();
  ASSERT_EQ(m_frame.m_boxes.size(), 6u);
  for (const auto& box : m_frame.m_boxes) {
    EXPECT_EQ(box.text, "Port is not connected");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONWARNING));
  }
  // The start-up requests stay silent; the refresh still waits its 250 ms.
  m_requests.SendControlSetup();
  m_requests.RenewControlSetup();
  m_requests.RequestEstimationPeriods();
  EXPECT_EQ(m_frame.m_boxes.size(), 6u);
  m_requests.RefreshSystemInfo();
  EXPECT_EQ(m_frame.m_waits, std::vector<DWORD>{250});
  EXPECT_TRUE(Sent().empty());
  // Reset goes to the control regardless, which writes nothing without a port.
  m_frame.m_nBoxAnswer = IDYES;
  m_requests.OnResetDevice();
  EXPECT_EQ(m_frame.Writes(), std::vector<Bytes>{CrcMessage(5, {0, 0})});
  EXPECT_EQ(m_frame.m_waits.back(), 1000u);
}

TEST_F(Requests, ClearsWaitThenReadAgain) {
  Device().m_nDeviceType = 1;
  m_requests.OnClearPhyPibs();
  EXPECT_EQ(m_frame.m_waits, std::vector<DWORD>{250});
  ASSERT_EQ(m_frame.Writes().size(), 2u);
  EXPECT_EQ(m_frame.Writes()[0], CrcMessage(14, WordIds({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA8})));
  EXPECT_EQ(m_frame.Writes()[1][0], 2);

  m_frame.m_messages.clear();
  m_frame.m_waits.clear();
  m_requests.OnClearMacPibs();
  ASSERT_EQ(m_frame.Writes().size(), 4u);
  EXPECT_EQ(m_frame.Writes()[0], CrcMessage(15, WordIds({0x40, 0x41, 0x42, 0x43, 0x44, 0x45})));
  // The three PRIME lists 100 ms apart, and 100 ms after the last.
  EXPECT_EQ(m_frame.m_waits, (std::vector<DWORD>{250, 100, 100, 100}));

  m_frame.m_messages.clear();
  m_frame.m_waits.clear();
  Device().m_nDeviceType = DeviceTypeG3;
  m_requests.OnClearMacPibs();
  Bytes counters;
  for (DWORD id : GetPibIds(true)) Dword(counters, id);
  ASSERT_EQ(m_frame.Writes().size(), 2u);
  EXPECT_EQ(m_frame.Writes()[0], CrcMessage(15, counters));
  EXPECT_EQ(m_frame.Writes()[1][0], 3);
  EXPECT_EQ(m_frame.m_waits, (std::vector<DWORD>{250, 100}));
  EXPECT_EQ(m_frame.m_nInitMacPibPane, 2);
}

TEST_F(Requests, ReadingPibsAndSystemInfoEmptiesTheirLines) {
  CRecordingPane& phy = m_frame.PhyPib();
  for (int c = 0; c <= 1; ++c) {
    for (int i = 0; i <= 6; ++i) phy.SetItemText(c, i, "7");
  }
  CRecordingPane& sys = m_frame.SystemInfo();
  for (int i = 0; i <= 2; ++i) sys.SetItemText(0, i, "x");
  m_requests.OnGetPhyPibs();
  m_requests.OnGetSystemInfo();
  for (int c = 0; c <= 1; ++c) {
    for (int i = 0; i <= 6; ++i) EXPECT_EQ(phy.Value(c, i), "") << c << "," << i;
  }
  for (int i = 0; i <= 2; ++i) EXPECT_EQ(sys.Value(0, i), "");
}

TEST_F(Requests, LegacyRequestsFollowTheirSelections) {
  m_settings.m_nCisTsNetworkId = 0x01020304;
  m_settings.m_nCisLevel = 0x1FF;  // only the low byte is sent
  m_settings.m_nCisLevelId = 9;
  m_settings.m_strSisIpAddress = "ff:15:0a";
  Bytes network;
  Dword(network, 0x01020304);
  Bytes level = {0xFF, 0, 0, 0};
  Dword(level, 9);
  Bytes address(16, 0);
  address[15] = 0xFF;
  address[14] = 0x15;
  address[13] = 0x0A;

  m_requests.RequestChannelInfo(FALSE);
  m_requests.RequestNetworkInfo(FALSE);
  m_requests.RequestSidbInfo(FALSE);
  EXPECT_EQ(m_link.m_writes, (std::vector<Bytes>{PlainMessage(153, network), PlainMessage(154, network),
                                                 PlainMessage(155, level), PlainMessage(151, {}),
                                                 PlainMessage(152, {}), PlainMessage(157, address),
                                                 PlainMessage(159, {}), PlainMessage(150, {})}));
  m_link.m_writes.clear();
  m_requests.RequestChannelInfo(TRUE);
  m_requests.RequestNetworkInfo(TRUE);
  m_requests.RequestSidbInfo(TRUE);
  EXPECT_TRUE(m_link.m_writes.empty());
  m_settings.m_bCisMpeParams = TRUE;
  m_settings.m_bNisPlatformInfo = TRUE;
  m_settings.m_bSisVersionInfo = TRUE;
  m_requests.RequestChannelInfo(TRUE);
  m_requests.RequestNetworkInfo(TRUE);
  m_requests.RequestSidbInfo(TRUE);
  EXPECT_EQ(m_link.m_writes, (std::vector<Bytes>{PlainMessage(155, level), PlainMessage(152, {}), PlainMessage(159, {})}));
  // Without a port the control is still asked (it writes nothing then).
  m_link.m_bConnected = false;
  m_link.m_writes.clear();
  m_requests.OnRefreshTableDump();
  EXPECT_EQ(m_link.m_writes.size(), 1u);
  EXPECT_TRUE(m_frame.m_boxes.empty());
}

TEST_F(Requests, PointToPointSwitchAsksSetsResetsAndReadsAgain) {
  const char* question = "Device Mode needs to be set to Point-to-Point and the device must be reset.  Do this now?";
  // Each refresh's reply: the device reports its type and mode during the wait.
  WORD replyMode = DeviceModeMac;
  m_frame.m_onPump = [&](DWORD ms) {
    if (ms == 250) {
      Device().m_nDeviceType = 1;
      Device().m_nDeviceMode = replyMode;
    }
  };
  Device().m_wSerialLength = 4;
  for (int i = 0; i < 16; ++i) Device().m_abSerial[i] = static_cast<BYTE>(0x30 + i);
  for (int i = 0; i < 6; ++i) Device().m_abEui48[i] = static_cast<BYTE>(0xA0 + i);
  Device().m_bRpyFlowControl = true;
  Device().m_bIpv6 = true;

  // Already point-to-point: one GET_SYSTEM_INFO, no question.
  replyMode = DeviceModePointToPoint;
  EXPECT_TRUE(m_requests.EnsurePointToPointMode());
  EXPECT_EQ(m_link.m_writes, std::vector<Bytes>{CrcMessage(1, {})});
  EXPECT_TRUE(m_frame.m_boxes.empty());

  // No: nothing changes.
  replyMode = DeviceModeMac;
  m_link.m_writes.clear();
  m_frame.m_waits.clear();
  m_frame.m_nBoxAnswer = IDNO;
  EXPECT_TRUE(m_requests.EnsurePointToPointMode());
  ASSERT_EQ(m_frame.m_boxes.size(), 1u);
  EXPECT_EQ(m_frame.m_boxes[0].text, question);
  EXPECT_EQ(m_frame.m_boxes[0].type, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
  EXPECT_TRUE(m_frame.Writes().empty());
  EXPECT_EQ(m_frame.m_waits, std::vector<DWORD>{250});

  // Yes: configuration with mode 3, waits, reset, waits, refresh.
  m_frame.m_boxes.clear();
  m_frame.m_waits.clear();
  m_link.m_writes.clear();
  m_frame.m_nBoxAnswer = IDYES;
  EXPECT_TRUE(m_requests.EnsurePointToPointMode());
  Bytes tlv;
  Word(tlv, 3);
  Word(tlv, 26);
  Word(tlv, 4);
  for (int i = 0; i < 16; ++i) tlv.push_back(static_cast<BYTE>(0x30 + i));
  for (int i = 0; i < 6; ++i) tlv.push_back(static_cast<BYTE>(0xA0 + i));
  tlv.push_back(3);
  tlv.push_back(0x81);
  EXPECT_EQ(m_frame.Writes(), (std::vector<Bytes>{CrcMessage(12, tlv), CrcMessage(5, {0, 0})}));
  EXPECT_EQ(m_frame.Writes()[0].size(), 38u);
  EXPECT_EQ(m_frame.m_waits, (std::vector<DWORD>{250, 1000, 3000, 1500, 250}));
  // The reset device hears its report set-up again before it is read.
  EXPECT_EQ(m_link.m_writes,
            (std::vector<Bytes>{CrcMessage(1, {}), PlainMessage(0x80, {3, 0, 0, 0, 3, 0}), CrcMessage(1, {})}));
}

// A reset device has forgotten the report set-up it was told, while the
// frame (and so Control Setup) still shows it: after the reset's wait the
// device is told it again, with the values Control Setup holds. A Tessel
// device, which is never told one, shows its reports off instead.
TEST_F(Requests, AfterEveryResetTheDeviceHearsTheReportSetUpControlSetupShows) {
  ControlSetupValues& setup = Device().m_controlSetup;
  setup.m_bLinkQualityReport = TRUE;
  setup.m_bSyncParameter = FALSE;
  setup.m_bMacStatistics = TRUE;
  setup.m_nReportOutputPeriod = 0x1234;
  const Bytes told = PlainMessage(0x80, {0x06, 0, 0, 0, 0x34, 0x12});
  Device().m_nDeviceType = DeviceTypeG3;

  struct Case {
    const char* what;
    std::function<void(CDeviceRequests&)> reset;
    DWORD wait;
  } cases[] = {
      {"Reset Device", [](CDeviceRequests& r) { r.OnResetDevice(); }, 1000},
      {"the reset of the point-to-point switch", [](CDeviceRequests& r) { r.SendReset(); }, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_frame.m_messages.clear();
    m_frame.m_waits.clear();
    m_link.m_writes.clear();
    m_frame.m_nBoxAnswer = IDYES;
    // What goes out during the wait comes before the set-up.
    m_frame.m_onPump = [&](DWORD) { EXPECT_TRUE(m_link.m_writes.empty()); };
    c.reset(m_requests);
    EXPECT_EQ(m_frame.Writes(), std::vector<Bytes>{CrcMessage(5, {0, 0})});
    EXPECT_EQ(m_frame.m_waits, std::vector<DWORD>{c.wait});
    EXPECT_EQ(m_link.m_writes, std::vector<Bytes>{told});
  }
  m_frame.m_onPump = nullptr;

  // Answering No resets nothing and tells nothing.
  m_link.m_writes.clear();
  m_frame.m_nBoxAnswer = IDNO;
  m_requests.OnResetDevice();
  EXPECT_TRUE(m_link.m_writes.empty());

  // A Tessel device is told nothing; its set-up reads off, period kept.
  m_frame.m_nBoxAnswer = IDYES;
  Device().m_nDeviceType = DeviceTypeTessel;
  m_requests.OnResetDevice();
  EXPECT_TRUE(m_link.m_writes.empty());
  EXPECT_FALSE(setup.m_bLinkQualityReport);
  EXPECT_FALSE(setup.m_bSyncParameter);
  EXPECT_FALSE(setup.m_bMacStatistics);
  EXPECT_EQ(setup.m_nReportOutputPeriod, 0x1234u);
}

TEST_F(Requests, AnUnknownDeviceIsNeverReconfigured) {
  // No reply to the refresh: the identity the configuration would carry is
  // not known, so nothing is asked or sent.
  m_frame.m_nBoxAnswer = IDYES;
  EXPECT_TRUE(m_requests.EnsurePointToPointMode());
  EXPECT_TRUE(m_frame.m_boxes.empty());
  EXPECT_TRUE(m_frame.Writes().empty());
  EXPECT_EQ(m_link.m_writes, std::vector<Bytes>{CrcMessage(1, {})});
  // Before any reply the identity fields are zero, not left over.
  const DeviceState fresh;
  EXPECT_EQ(fresh.m_wSerialLength, 0);
  EXPECT_EQ(Bytes(fresh.m_abSerial, fresh.m_abSerial + 16), Bytes(16, 0));
  EXPECT_EQ(Bytes(fresh.m_abEui48, fresh.m_abEui48 + 6), Bytes(6, 0));
}

TEST_F(Requests, QuittingDuringAWaitEndsTheSequence) {
  // The quit arrives during each of the waits in turn; nothing after it is
  // sent or asked.
  const std::vector<DWORD> all = {250, 1000, 3000, 1500, 250};
  for (size_t quitAt = 0; quitAt < all.size(); ++quitAt) {
    SCOPED_TRACE(quitAt);
    CRecordingFrame frame;
    CRecordingLink link;
    CDeviceRequests requests(frame, link, m_settings);
    frame.m_nBoxAnswer = IDYES;
    frame.m_onPump = [&](DWORD) {
      frame.m_device.m_nDeviceType = 1;
      frame.m_device.m_nDeviceMode = DeviceModeMac;
      if (frame.m_waits.size() == quitAt + 1) frame.m_bPumpAlive = FALSE;
    };
    EXPECT_FALSE(requests.EnsurePointToPointMode());
    EXPECT_EQ(frame.m_waits, std::vector<DWORD>(all.begin(), all.begin() + quitAt + 1));
    const size_t frameWrites = quitAt == 0 ? 0 : quitAt == 1 ? 1 : 2;
    EXPECT_EQ(frame.Writes().size(), frameWrites);
    // The report set-up follows the reset's wait only when it ran out.
    const auto setUps = std::count_if(link.m_writes.begin(), link.m_writes.end(),
                                      [](const Bytes& b) { return !b.empty() && b[0] == 0x80; });
    EXPECT_EQ(setUps, quitAt >= 3 ? 1 : 0);
    EXPECT_EQ(frame.m_boxes.size(), quitAt == 0 ? 0u : 1u);
  }
  // The PRIME MAC lists stop at the wait that saw the quit.
  m_frame.m_onPump = [&](DWORD) { m_frame.m_bPumpAlive = FALSE; };
  Device().m_nDeviceType = 1;
  m_requests.OnClearMacPibs();
  EXPECT_EQ(m_frame.Writes().size(), 1u);
  EXPECT_EQ(m_frame.m_waits, std::vector<DWORD>{250});
}
