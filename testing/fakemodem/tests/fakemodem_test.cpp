// The fake modem on its own (checks, replies, SET requests, reports,
// scripted faults) and joined to Zerovid's receive side in one thread.
#include <gtest/gtest.h>

#include "ModemLoopback.h"
#include "doubles/RecordingFrame.h"
#include "fakemodem/FakeModem.h"
#include "model/G3Attributes.h"
#include "model/ZerovidView.h"
#include "protocol/Crc16.h"
#include "protocol/HostMessage.h"
#include "protocol/TlvAttribute.h"

namespace {

using fakemodem::Bytes;
using fakemodem::CFakeModem;
using fakemodem::DeviceModel;
using fakemodem::ReplyFault;

// A modem whose replies are collected as separate writes.
struct Bench {
  explicit Bench(BYTE type = 1) : modem(DeviceModel::Make(type)) {
    modem.SetOutput([this](std::span<const BYTE> b) { out.emplace_back(b.begin(), b.end()); });
  }
  void Send(const CHostMessage& m) { modem.Receive(m.GetBytes()); }
  CFakeModem modem;
  std::vector<Bytes> out;
};

WORD Le16(const Bytes& b, size_t at) {
  return static_cast<WORD>(b[at] | (b[at + 1] << 8));
}

TEST(FakeModem, ChecksEveryHostMessage) {
  Bench bench;
  struct Case {
    const char* what;
    Bytes bytes;
    const char* error;  // null: accepted
  };
  Bytes good = BuildGetSystemInfo().GetBytes();
  Bytes badHeader = good;
  badHeader[4] ^= 1;
  Bytes noHostFlag = good;
  noHostFlag[1] = 0;
  noHostFlag[4] = static_cast<BYTE>(Crc16(noHostFlag.data(), 4));
  noHostFlag[5] = static_cast<BYTE>(Crc16(noHostFlag.data(), 4) >> 8);
  Bytes badPayload = BuildGetPhyPib().GetBytes();
  badPayload[6] ^= 1;
  const BYTE three[3] = {1, 2, 3};
  // A file receiver's ACK as a PRIME host sends it: prefix, "$PLC", sub-type
  // 4, packet 0, status 0; both CRC words 0.
  const Bytes reply = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, '$', 'P', 'L', 'C', 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Case cases[] = {
      {"good", good, nullptr},
      {"header CRC", badHeader, "type 0x01: bad header CRC"},
      {"host flag", noHostFlag, "lack the host bit"},
      {"payload CRC", badPayload, "bad payload CRC"},
      {"system info with a payload", CHostMessage::MakeCrc(GET_SYSTEM_INFO, 0x80, three).GetBytes(),
       "payload of 3 bytes"},
      {"odd id list", CHostMessage::MakeCrc(GET_PHY_PIB, 0x80, three).GetBytes(), "odd id list"},
      {"reset word", CHostMessage::MakeCrc(RESET_DEVICE, 0x80, Bytes{1, 0}).GetBytes(), "not 0"},
      {"mac count", CHostMessage::MakePlain(MAC_COMMAND, 0x80, Bytes{2, 0, 1, 0}).GetBytes(), "MAC_COMMAND"},
      {"mac value", CHostMessage::MakePlain(MAC_COMMAND, 0x80, Bytes{1, 0, 1, 1}).GetBytes(), "above 255"},
      {"crc length", Bytes{0x02, 0x80, 0x02, 0x00, 0, 0}, "below the CRC words"},
      {"data layer reply", CHostMessage::MakeCrc(DATA_TRANSFER, 0x80, reply, CHostMessage::crcNone).GetBytes(),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bench.modem.ClearLog();
    bench.modem.Receive(c.bytes);
    EXPECT_EQ(bench.modem.BufferedBytes(), 0u);
    if (c.error == nullptr) {
      EXPECT_TRUE(bench.modem.Errors().empty());
      EXPECT_EQ(bench.modem.Requests().size(), 1u);
    } else {
      ASSERT_EQ(bench.modem.Errors().size(), 1u);
      EXPECT_NE(bench.modem.Errors()[0].find(c.error), std::string::npos) << bench.modem.Errors()[0];
      EXPECT_TRUE(bench.modem.Requests().empty());
    }
  }
}

TEST(FakeModem, FramingInPiecesPaddingAndResync) {
  Bench bench;
  // An odd CRC-family frame carries its pad byte; bytes arrive one by one.
  Bytes stream = CHostMessage::MakeCrc(CLEAR_PHY_PIB, 0x80, Bytes{0xA0, 0x00}).GetBytes();
  const Bytes odd = CHostMessage::MakeCrc(GET_PHY_PIB, 0x80, Bytes{0xA0, 0x00, 0xA1, 0x00, 0xA2}).GetBytes();
  EXPECT_EQ(odd.size() % 2, 0u);
  stream.push_back(0x42);  // a stray byte that starts no message
  stream.insert(stream.end(), odd.begin(), odd.end());
  const Bytes info = BuildGetSystemInfo().GetBytes();
  stream.insert(stream.end(), info.begin(), info.end());
  for (BYTE b : stream) bench.modem.Receive(std::span<const BYTE>(&b, 1));
  EXPECT_EQ(bench.modem.BufferedBytes(), 0u);
  ASSERT_EQ(bench.modem.Requests().size(), 2u);  // the odd id list is refused
  EXPECT_EQ(bench.modem.Requests()[0].type, CLEAR_PHY_PIB);
  EXPECT_EQ(bench.modem.Requests()[1].type, GET_SYSTEM_INFO);
  ASSERT_EQ(bench.modem.Errors().size(), 2u);
  EXPECT_EQ(bench.modem.Errors()[0], "unknown message type 0x42");
  ASSERT_EQ(bench.out.size(), 1u);  // the system information reply
}

TEST(FakeModem, GarbageThatLooksLikeALongHeaderDoesNotLeaveItDeaf) {
  // A stray plain-family header claiming 65535 bytes, then a real request:
  // after a quiet spell the modem skips to the request and answers it.
  Bench bench;
  bench.modem.Tick(1000);
  Bytes stream = {0x80, 0x80, 0xFF, 0xFF};
  const Bytes info = BuildGetSystemInfo().GetBytes();
  stream.insert(stream.end(), info.begin(), info.end());
  bench.modem.Receive(stream);
  bench.modem.Tick(1000 + CFakeModem::kResyncQuietMs - 1);
  EXPECT_TRUE(bench.out.empty());  // a long message may still be arriving
  bench.modem.Tick(1000 + CFakeModem::kResyncQuietMs);
  ASSERT_EQ(bench.out.size(), 1u);
  ASSERT_EQ(bench.modem.Requests().size(), 1u);
  EXPECT_EQ(bench.modem.Requests()[0].type, GET_SYSTEM_INFO);
  EXPECT_EQ(bench.modem.BufferedBytes(), 0u);
  ASSERT_EQ(bench.modem.Errors().size(), 1u);
  EXPECT_EQ(bench.modem.Errors()[0], "4 bytes without a whole message skipped");

  // Garbage with no message after it is dropped whole; the next request is
  // answered at once.
  bench.modem.Receive(Bytes{0x81, 0x80, 0x00, 0x10, 1, 2, 3});
  bench.modem.Tick(2000);
  EXPECT_EQ(bench.modem.BufferedBytes(), 0u);
  bench.modem.Receive(info);
  EXPECT_EQ(bench.out.size(), 2u);
}

TEST(FakeModem, ItsLogKeepsOnlyTheMostRecentEntries) {
  Bench bench;
  const Bytes info = BuildGetSystemInfo().GetBytes();
  const Bytes junk(3 * CFakeModem::kLogLimit, 0x42);
  for (int round = 0; round < 2; ++round) {
    bench.modem.Receive(junk);
    for (size_t i = 0; i < 2 * CFakeModem::kLogLimit; ++i) bench.modem.Receive(info);
  }
  EXPECT_LE(bench.modem.Errors().size(), CFakeModem::kLogLimit);
  EXPECT_LE(bench.modem.Requests().size(), CFakeModem::kLogLimit);
  EXPECT_EQ(bench.modem.Errors().back(), "unknown message type 0x42");
  EXPECT_EQ(bench.modem.Requests().back().type, GET_SYSTEM_INFO);
  EXPECT_EQ(bench.modem.DroppedLogEntries(),
            6 * CFakeModem::kLogLimit - bench.modem.Errors().size() + 4 * CFakeModem::kLogLimit -
                bench.modem.Requests().size());
  EXPECT_EQ(bench.out.size(), 4 * CFakeModem::kLogLimit);  // every request was still answered
}

TEST(FakeModem, SystemInformationRepliesByDeviceType) {
  const struct {
    BYTE type;
    size_t dataLength;  // CRC words + payload
  } cases[] = {{1, 52}, {2, 62}, {3, 62}, {4, 46}, {5, 50}};
  for (const auto& c : cases) {
    Bench bench(c.type);
    bench.Send(BuildGetSystemInfo());
    ASSERT_EQ(bench.out.size(), 1u);
    const Bytes& reply = bench.out[0];
    EXPECT_EQ(CheckHostMessage(reply, false), HostCheck::Ok);
    EXPECT_EQ(reply[0], GET_SYSTEM_INFO);
    EXPECT_EQ(Le16(reply, 2), c.dataLength) << static_cast<int>(c.type);
    EXPECT_EQ(reply[4 + 26], c.type);
  }
  Bench ip(2);
  ip.modem.Model().ipv6 = true;
  ip.Send(BuildGetSystemInfo());
  EXPECT_EQ(Le16(ip.out[0], 2), 66u);
  Bench g3(3);
  g3.modem.Model().g3SegmentLengthPresent = false;
  g3.Send(BuildGetSystemInfo());
  EXPECT_EQ(Le16(g3.out[0], 2), 60u);
}

TEST(FakeModem, SetRequestsChangeTheModel) {
  Bench prime(1);
  CTlvAttribute tlv;
  tlv.SetId(0x10);
  tlv.SetValue(Bytes{99});
  Bytes records;
  tlv.StoreTo(records);
  prime.Send(BuildSetMacPib(records));
  EXPECT_EQ(prime.modem.Model().macPib[0x10], Bytes{99});
  ASSERT_EQ(prime.out.size(), 1u);
  EXPECT_EQ(Le16(prime.out.back(), 8), 0u);  // status

  // System configuration record 3: serial, EUI-48, mode and flags.
  Bytes value(26, 0);
  value[0] = 2;
  value[2] = 0xAB;
  value[3] = 0xCD;
  value[18] = 0x11;
  value[24] = 4;
  value[25] = 0x01;  // bit 6 of the system information flags
  CTlvAttribute config;
  config.SetId(3);
  config.SetValue(value);
  Bytes configRecords;
  config.StoreTo(configRecords);
  prime.modem.SetStatus(SET_SYSTEM_CONFIG, 5, true);
  prime.Send(BuildSetSystemConfig(configRecords));
  const DeviceModel& m = prime.modem.Model();
  EXPECT_EQ(m.serialLength, 2);
  EXPECT_EQ(m.serial[1], 0xCD);
  EXPECT_EQ(m.eui48[0], 0x11);
  EXPECT_EQ(m.deviceMode, 4);
  EXPECT_EQ(m.flags & 0xE0, 0x40);
  EXPECT_EQ(Le16(prime.out.back(), 8), 5u);  // the scripted status, once
  prime.Send(BuildSetSystemConfig(configRecords));
  EXPECT_EQ(Le16(prime.out.back(), 8), 0u);

  // Clearing zeroes the listed counters and sends nothing back.
  const size_t replies = prime.out.size();
  prime.Send(BuildClearMacPibPrime());
  prime.Send(BuildClearPhyPib());
  EXPECT_EQ(prime.out.size(), replies);
  EXPECT_EQ(prime.modem.Model().macPib[0x41], (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(prime.modem.Model().phyPib[0xA0], (Bytes{0, 0, 0, 0}));

  // G3 attribute records: a good one is stored, a wrong length is not.
  Bench g3(3);
  Bytes g3Records;
  AppendPibRecord(g3Records, 0x4F, Bytes{7, 0});
  AppendPibRecord(g3Records, 0x57, Bytes{1, 2, 3});
  g3.Send(BuildSetMacPib(g3Records));
  EXPECT_EQ(g3.modem.Model().g3Attributes[0x4F].value, (Bytes{7, 0}));
  EXPECT_EQ(g3.modem.Model().g3Attributes[0x57].value.size(), 2u);
  g3.Send(BuildClearMacPibG3(std::vector<DWORD>{0x02000101}));
  EXPECT_EQ(g3.modem.Model().g3Attributes[0x02000101].value, (Bytes{0, 0, 0, 0}));
}

DWORD Le32(const Bytes& b, size_t at) {
  return Le16(b, at) | (static_cast<DWORD>(Le16(b, at + 2)) << 16);
}

TEST(FakeModem, PeriodicReports) {
  Bench bench(3);
  bench.modem.Tick(5000);
  // The period counts seconds, as the host's Control Setup gives it.
  bench.Send(BuildControlSetup(kControlSetupLinkQualityReport | kControlSetupSyncParameter, 3));
  EXPECT_TRUE(bench.modem.ReportsOn());
  EXPECT_EQ(bench.modem.ReportPeriod(), 3000u);
  bench.modem.Tick(7999);
  EXPECT_TRUE(bench.out.empty());
  bench.modem.Tick(8000);
  bench.modem.Tick(14500);
  ASSERT_EQ(bench.out.size(), 6u);  // three periods, a report and a sync each
  EXPECT_EQ(bench.out[0][0], LINK_QUALITY_REPORT);
  EXPECT_EQ(Le16(bench.out[0], 2), 112u + 24u);  // G3 with 24 sub-band bytes
  EXPECT_EQ(Le32(bench.out[0], 4 + 100), 3000u);  // the report's period in ms
  EXPECT_EQ(bench.out[1][0], CHANNEL_SYNC_STATUS);
  EXPECT_EQ(Le16(bench.out[1], 2), 20u);

  // Reset switches them off and counts.
  bench.Send(BuildResetDevice());
  EXPECT_FALSE(bench.modem.ReportsOn());
  EXPECT_EQ(bench.modem.ResetCount(), 1u);
  const size_t n = bench.out.size();
  bench.modem.Tick(30000);
  EXPECT_EQ(bench.out.size(), n);

  // Estimation periods on request and, when asked, on their own period.
  bench.Send(BuildEstimationPeriods());
  EXPECT_EQ(bench.out.back(), (Bytes{0x85, 0x00, 0x07, 0x00, 0, 10, 0, 20, 0, 30, 0, 0}));
  bench.modem.SetEstimationPeriodInterval(500);
  bench.modem.Tick(30400);
  bench.modem.Tick(30600);
  EXPECT_EQ(bench.out.size(), n + 2);
}

// The report's counters run on for as long as the device runs and wrap at
// their widths; the errors of a modulation never exceed its packets or bits,
// however often the counters wrapped, so no error rate is above 1.
TEST(FakeModem, ReportCountersStayConsistentAcrossTheirWraps) {
  DeviceModel model = DeviceModel::Make(1);
  model.linkQuality.packetsPerReport[0] = 4000;  // wraps 16 bits every 17 reports
  model.linkQuality.errorPermille[0] = 500;
  model.linkQuality.bitsPerPacket = 60000;  // the bits wrap 32 bits too
  CFakeModem modem(model);
  std::vector<Bytes> out;
  modem.SetOutput([&out](std::span<const BYTE> b) { out.emplace_back(b.begin(), b.end()); });
  for (int i = 0; i < 200; ++i) modem.SendLinkQualityReport();
  ASSERT_EQ(out.size(), 200u);
  for (size_t r = 0; r < out.size(); ++r) {
    const Bytes& b = out[r];
    for (size_t m = 0; m < 8; ++m) {
      SCOPED_TRACE("report " + std::to_string(r + 1) + " modulation " + std::to_string(m));
      const WORD errorPackets = Le16(b, 4 + 4 + 2 * m), packets = Le16(b, 4 + 20 + 2 * m);
      const DWORD errorBits = Le32(b, 4 + 36 + 4 * m), bits = Le32(b, 4 + 68 + 4 * m);
      EXPECT_LE(errorPackets, packets);
      EXPECT_LE(errorBits, bits);
    }
  }
}

TEST(FakeModem, ScriptedFaults) {
  Bench bench(1);
  const Bytes normal = [] {
    Bench b(1);
    b.Send(BuildGetSystemInfo());
    return b.out[0];
  }();
  struct Case {
    ReplyFault fault;
    size_t size;  // of what goes out, 0 = nothing
  };
  const Case cases[] = {
      {{ReplyFault::Drop, GET_SYSTEM_INFO, 0, {}}, 0},
      {{ReplyFault::CutPayload, GET_SYSTEM_INFO, 10, {}}, 18},
      {{ReplyFault::CutWire, -1, 11, {}}, 11},
      {{ReplyFault::LengthField, GET_SYSTEM_INFO, 300, {}}, normal.size()},
      {{ReplyFault::BadHeaderCrc, GET_SYSTEM_INFO, 0, {}}, normal.size()},
      {{ReplyFault::BadPayloadCrc, GET_SYSTEM_INFO, 0, {}}, normal.size()},
      {{ReplyFault::Replace, GET_SYSTEM_INFO, 0, {1, 2, 3}}, 3},
      {{ReplyFault::Append, GET_SYSTEM_INFO, 0, {1, 2}}, normal.size() + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault.kind));
    bench.out.clear();
    bench.modem.ScriptFault(c.fault);
    bench.Send(BuildGetSystemInfo());
    if (c.size == 0) {
      EXPECT_TRUE(bench.out.empty());
    } else {
      ASSERT_EQ(bench.out.size(), 1u);
      EXPECT_EQ(bench.out[0].size(), c.size);
      EXPECT_NE(bench.out[0], normal);
    }
    // One-shot: the next reply is normal again.
    bench.out.clear();
    bench.Send(BuildGetSystemInfo());
    ASSERT_EQ(bench.out.size(), 1u);
    EXPECT_EQ(bench.out[0], normal);
  }
  // A fault for another type waits for it.
  bench.modem.ScriptFault({ReplyFault::Drop, MAC_COMMAND, 0, {}});
  bench.out.clear();
  bench.Send(BuildGetSystemInfo());
  bench.Send(BuildMacCommand(Bytes{1}));
  EXPECT_EQ(bench.out.size(), 1u);
}

// A held reply is the one a slow device sends late: it follows the reply
// to the host's next request, once; a request that arrives in the same
// read as the held one's request releases it as well.
TEST(FakeModem, AHeldReplyFollowsTheNextRequestsReply) {
  Bench bench;
  const Bytes info = [] {
    Bench b;
    b.Send(BuildGetSystemInfo());
    return b.out.at(0);
  }();
  bench.modem.ScriptFault({ReplyFault::Hold, GET_SYSTEM_INFO, 0, {}});
  bench.Send(BuildGetSystemInfo());
  EXPECT_TRUE(bench.out.empty());
  bench.Send(BuildMacCommand(Bytes{1}));
  ASSERT_EQ(bench.out.size(), 2u);
  EXPECT_EQ(bench.out[0][0], MAC_COMMAND);
  EXPECT_EQ(bench.out[1], info);

  // Held once: the next request is answered at once.
  bench.out.clear();
  bench.Send(BuildGetSystemInfo());
  ASSERT_EQ(bench.out.size(), 1u);
  EXPECT_EQ(bench.out[0], info);

  bench.out.clear();
  bench.modem.ScriptFault({ReplyFault::Hold, GET_SYSTEM_INFO, 0, {}});
  Bytes both = BuildGetSystemInfo().GetBytes();
  const Bytes mac = BuildMacCommand(Bytes{1}).GetBytes();
  both.insert(both.end(), mac.begin(), mac.end());
  bench.modem.Receive(both);
  ASSERT_EQ(bench.out.size(), 2u);
  EXPECT_EQ(bench.out[0][0], MAC_COMMAND);
  EXPECT_EQ(bench.out[1], info);
}

TEST(FakeModem, HandlersCanBeAddedForLaterMessages) {
  // Type 7 is of the CRC family and nobody's.
  Bench bench;
  const Bytes payload = {1, 2, 3, 4};
  const CHostMessage request = CHostMessage::MakeCrc(7, 0xC0, payload);
  bench.Send(request);
  ASSERT_EQ(bench.modem.Unhandled().size(), 1u);
  EXPECT_EQ(bench.modem.Unhandled()[0].payload, payload);
  EXPECT_EQ(bench.modem.Unhandled()[0].flags, 0xC0);

  int calls = 0;
  bench.modem.SetHandler(7, [&calls](CFakeModem& modem, const fakemodem::HostRequest& r) {
    ++calls;
    if (r.flags & kHostFlagAckRequest) modem.Send(7, {});
  });
  bench.Send(request);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(bench.out.size(), 1u);
  EXPECT_EQ(Le16(bench.out[0], 2), 4u);
}

// ---------------------------------------------------------------------------
// End to end, in one thread.

class LoopbackTest : public ::testing::Test {
 protected:
  void Connect(BYTE type) {
    modem = std::make_unique<CFakeModem>(DeviceModel::Make(type));
    view.SetMainFrame(&frame);
    view.SetStatusChart(&status);
    loop = std::make_unique<fakemodem::CModemLoopback>(*modem, frame, view);
  }
  void Request(const CHostMessage& m) {
    frame.WriteToDevice(m.GetBytes());
    loop->Pump();
  }

  CRecordingFrame frame;
  CRecordingChart status;
  CZerovidView view;
  std::unique_ptr<CFakeModem> modem;
  std::unique_ptr<fakemodem::CModemLoopback> loop;
};

TEST_F(LoopbackTest, PrimeDeviceEndToEnd) {
  Connect(1);
  Request(BuildGetSystemInfo());
  EXPECT_EQ(frame.m_device.m_nDeviceType, DeviceTypePrimeIec432);
  EXPECT_EQ(frame.SystemInfo().Value(1, 1), "1.3.1.0");
  EXPECT_EQ(frame.SystemInfo().Value(1, 2), "[8] 4e.56.00.01.23.45.67.89");
  EXPECT_EQ(frame.SystemInfo().Value(1, 3), "PRIME IEC-432 - Point-to-Point mode");
  EXPECT_EQ(frame.SystemInfo().Value(6, 2), "256");
  ASSERT_EQ(frame.MessagesOf(CRecordingFrame::Heard::SystemInfoReply).size(), 1u);

  for (int part = 0; part < 3; ++part) Request(BuildGetMacPibPrime(part));
  Request(BuildGetPhyPib());
  // The application attributes, which no frame command lists.
  Request(CHostMessage::MakeCrc(GET_MAC_PIB, kHostFlagFromHost, Bytes{0x75, 0, 0x76, 0, 0x77, 0}));
  EXPECT_EQ(frame.MacPib().Value(1, 4), "TERMINAL");
  EXPECT_EQ(frame.MacPib().Value(1, 12), "Aggr, ARQ");
  EXPECT_EQ(frame.MacPib().Value(6, 0), "2");
  EXPECT_EQ(frame.MacPib().Value(1, 1), "99");  // 0x21 from the second request
  EXPECT_EQ(frame.SystemInfo().Value(0, 0), "FM-1.0");
  EXPECT_EQ(frame.PhyPib().Value(0, 6), "8");
  EXPECT_EQ(frame.SystemInfo().Value(0, 1), "4660");
  EXPECT_EQ(frame.MessagesOf(CRecordingFrame::Heard::MacPibReply).size(), 4u);

  Request(BuildMacCommand(Bytes{1, 2}));
  modem->SetStatus(MAC_COMMAND, 9);
  Request(BuildMacCommand(Bytes{1, 2}));
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "Error sending MAC Command.");
  EXPECT_TRUE(modem->Errors().empty());
}

TEST_F(LoopbackTest, G3DeviceEndToEnd) {
  Connect(3);
  Request(BuildGetSystemInfo());
  EXPECT_EQ(frame.SystemInfo().Value(1, 3), "G3 - Point-to-Point mode");
  EXPECT_EQ(frame.SystemInfo().Value(7, 2), "30749");
  EXPECT_EQ(frame.SystemInfo().Value(3, 6), "128");

  Request(BuildGetMacPibG3(GetPibIds()));
  CRecordingPane& p = frame.MacPib();
  EXPECT_EQ(p.Value(1, 8), "30749");                 // Mac PAN Id
  EXPECT_EQ(p.Value(2, 5), "0xFFFF:FFFF:FFFF:FFFF:0FFF");  // tone mask
  EXPECT_EQ(p.Children(p.GetItem(0, 10)).size(), 2u);       // neighbours
  EXPECT_EQ(p.Children(p.GetItem(2, 20)),
            (std::vector<std::string>{"Dst Address: 0x0002  Next Hop: 0x0002",
                                      "Dst Address: 0x0005  Next Hop: 0x0002"}));
  ASSERT_EQ(frame.MessagesOf(CRecordingFrame::Heard::MacPibReply).size(), 1u);

  // Link quality on the modem's clock.
  frame.SetupStatisticsModulations();
  modem->Tick(0);
  Request(BuildControlSetup(kControlSetupLinkQualityReport | kControlSetupSyncParameter, 1));
  for (ULONGLONG t = 1000; t <= 60000; t += 1000) loop->Tick(t);
  EXPECT_EQ(view.GetReportsProcessed(), 60u);
  EXPECT_EQ(frame.Statistics().Value(4, 0), "94");
  EXPECT_EQ(frame.Statistics().Value(4, 1), "15");
  EXPECT_EQ(status.Channel(0).size(), 60u);
  EXPECT_EQ(frame.Statistics().Value(5, 1), "0.01");
  EXPECT_EQ(frame.Ber().Labels().back(), "00:01");
  EXPECT_EQ(frame.Statistics().Value(1, 3), "3");
  EXPECT_EQ(frame.Statistics().Value(4, 2).size(), 24u * 2 + 23u);
}

TEST_F(LoopbackTest, ShortSystemInformationEndToEnd) {
  Connect(2);
  modem->ScriptFault({ReplyFault::CutPayload, GET_SYSTEM_INFO, 32, {}});
  Request(BuildGetSystemInfo());
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "Invalid GET_SYSTEM_INFO packet received, length 36, expected at least 46.");
  // Read up to the EUI-48 (data bytes 30-35 arrived whole, the port byte not).
  EXPECT_EQ(frame.SystemInfo().Value(1, 5), "00:80:e1:12:34:56");
  EXPECT_EQ(frame.SystemInfo().Value(1, 6), "");
  EXPECT_EQ(frame.m_device.m_nDeviceType, DeviceTypePrimeIp);
  // The stream stays in step: the next exchange is whole.
  Request(BuildGetSystemInfo());
  EXPECT_EQ(frame.SystemInfo().Value(4, 0), "192.168.1.20");
}

}  // namespace
