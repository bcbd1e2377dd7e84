// QuibX as Zerovid runs it, end to end: controlhost embeds the control, the
// control's chain starts the serial server and the manager on demand, and
// the fake modem serves the master side of a pseudo-terminal that is the
// port. DravelX runs a script there against the fake modem program.
#include "controlhost_test_support.h"

#include <algorithm>

#include "protocol/HostMessage.h"

NV_TEST_SANDBOX();

namespace controlhost_test {
namespace {

class ControlHostTest : public ::testing::Test {
 protected:
  // Connected, in packet mode for every type Zerovid asks QuibX for.
  void Connect(Host& h) {
    ASSERT_EQ(h.Do("connect " + kChain), "OK connect " + kChain);
    ASSERT_EQ(h.Do("clear"), "OK clear 1");
    for (BYTE type : GetRequestedHostTypes())
      ASSERT_EQ(h.Do("request " + std::to_string(type)), "OK request 1");
  }
  // The host writes a message; the answer of the write.
  static std::string WriteMessage(Host& h, const CHostMessage& m) {
    return h.Do("write " + Hex(m.GetBytes()));
  }
  // The OnPacket lines the modem's sends so far become, in order.
  static std::vector<std::string> ExpectedPackets(ModemOnPort& modem) {
    const std::vector<BYTE> requested = GetRequestedHostTypes();
    std::vector<std::string> out;
    for (const Bytes& f : modem.Frames())
      if (std::find(requested.begin(), requested.end(), f[0]) != requested.end()) out.push_back(PacketEvent(f));
    return out;
  }
};

TEST_F(ControlHostTest, TheModemsRepliesInRandomChunksArriveAsTheirPacketsAndWritesReachItByteForByte) {
  ModemOnPort modem(Master());
  Host h(QUIBX_PROGID);
  Connect(h);

  // Requests as Zerovid writes them; each reaches the modem unchanged and
  // is answered.
  // A data transfer of 300 bytes: the host's prefix (word 1, eight zero
  // bytes) and the packet that goes on the air.
  Bytes transfer(300);
  transfer[0] = 1;
  for (size_t i = 10; i < transfer.size(); ++i) transfer[i] = static_cast<BYTE>(i * 7);
  const CHostMessage requests[] = {BuildGetSystemInfo(), BuildGetPhyPib(), BuildGetMacPibPrime(1),
                                   BuildGetPhyParams(), BuildEstimationPeriods(), BuildDataTransfer(0, transfer)};
  Bytes written;
  for (const CHostMessage& m : requests) {
    EXPECT_EQ(WriteMessage(h, m), "OK write " + std::to_string(m.GetSize()));
    const Bytes b = m.GetBytes();
    written.insert(written.end(), b.begin(), b.end());
  }
  ASSERT_TRUE(modem.WaitForReceived(written.size()));
  EXPECT_EQ(modem.Received(), written);
  modem.Run([&](fakemodem::CFakeModem& m) {
    EXPECT_TRUE(m.Errors().empty()) << m.Errors().front();
    ASSERT_EQ(m.Requests().size(), std::size(requests));
    for (size_t i = 0; i < std::size(requests); ++i) EXPECT_EQ(m.Requests()[i].type, requests[i].GetBytes()[0]);
  });

  // Reports the device sends by itself, and a frame of a type nobody asked
  // for, which is consumed without an event.
  const std::vector<BYTE> requested = GetRequestedHostTypes();
  BYTE unrequested = 0x10;
  while (std::find(requested.begin(), requested.end(), unrequested) != requested.end()) ++unrequested;
  modem.Run([&](fakemodem::CFakeModem& m) {
    m.SendLinkQualityReport();
    m.Send(unrequested, Bytes{1, 2, 3});
    m.SendChannelSyncStatus();
    m.SendLinkQualityReport();
  });
  ASSERT_TRUE(modem.WaitUntilWritten());
  const std::vector<std::string> expected = ExpectedPackets(modem);
  ASSERT_EQ(modem.Frames().size(), expected.size() + 1);
  ASSERT_TRUE(h.CollectUntil([&] { return h.Events("EVENT 4 ").size() >= expected.size(); }));
  EXPECT_EQ(h.Events("EVENT 4 "), expected);
  EXPECT_TRUE(h.Events("EVENT 1 ").empty());
}

TEST_F(ControlHostTest, AResetFromTheManagerDropsAHalfReceivedFrameAndTheNextFrameArrivesWhole) {
  ModemOnPort modem(Master());
  // The reply and the start of another frame leave in one write: once the
  // reply's event is in, so is the half frame.
  modem.SendWhole(true);
  const Bytes half = {LINK_QUALITY_REPORT, 0x00, 0x20, 0x00, 0x11};
  modem.Run([&](fakemodem::CFakeModem& m) {
    m.ScriptFault({fakemodem::ReplyFault::Append, GET_SYSTEM_INFO, 0, half});
  });
  Host h(QUIBX_PROGID);
  Connect(h);
  ASSERT_EQ(WriteMessage(h, BuildGetSystemInfo()), "OK write " + std::to_string(BuildGetSystemInfo().GetSize()));
  ASSERT_TRUE(h.CollectUntil([&] { return !h.Events("EVENT 4 ").empty(); }));
  std::vector<Bytes> frames = modem.Frames();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_GT(frames[0].size(), half.size());
  Bytes reply(frames[0].begin(), frames[0].end() - static_cast<long>(half.size()));
  EXPECT_EQ(h.Events("EVENT 4 "), std::vector<std::string>{PacketEvent(reply)});

  CComPtr<IDravelManager> manager;
  ASSERT_EQ(manager.CoCreateInstance(CLSID_DravelManager, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
  ASSERT_EQ(manager->ResetAll(), S_OK);
  ASSERT_TRUE(h.CollectUntil([&] { return !h.Events("EVENT 2").empty(); }));

  ASSERT_EQ(WriteMessage(h, BuildGetPhyPib()), "OK write " + std::to_string(BuildGetPhyPib().GetSize()));
  ASSERT_TRUE(h.CollectUntil([&] { return h.Events("EVENT 4 ").size() >= 2; }));
  frames = modem.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(h.Events("EVENT 4 "), (std::vector<std::string>{PacketEvent(reply), PacketEvent(frames[1])}));
}

TEST_F(ControlHostTest, PacketsKeepArrivingWhileTheSerialSettingsDialogIsOpen) {
  ModemOnPort modem(Master());
  Host h(QUIBX_PROGID);
  Connect(h);
  // The device reports its link quality every 20 ms from now on.
  ASSERT_EQ(WriteMessage(h, BuildControlSetup(kControlSetupLinkQualityReport, 20)),
            "OK write " + std::to_string(BuildControlSetup(kControlSetupLinkQualityReport, 20).GetSize()));
  h.Send("setup 0");
  // The dialog is the serial server's; find it among the session's windows.
  HWND dialog = nullptr;
  for (auto end = Clock::now() + std::chrono::seconds(20); !dialog && Clock::now() < end;) {
    dialog = FindWindow(nullptr, "Dravel - Serial Port Settings");
    if (!dialog) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(dialog);
  const size_t before = h.Events("EVENT 4 ").size();
  ASSERT_TRUE(h.CollectUntil([&] { return h.Events("EVENT 4 ").size() >= before + 5; }));
  EXPECT_TRUE(h.Events("OK setup").empty());
  EXPECT_TRUE(IsWindow(dialog));
  // Every event is one of the modem's reports, in the order it sent them.
  std::vector<std::string> got = h.Events("EVENT 4 ");
  std::vector<std::string> sent = ExpectedPackets(modem);
  ASSERT_LE(got.size(), sent.size());
  EXPECT_EQ(got, std::vector<std::string>(sent.begin(), sent.begin() + static_cast<long>(got.size())));
  // Closing it is all another process may ask of a dialog: it cancels.
  EXPECT_TRUE(PostMessage(dialog, WM_CLOSE, 0, 0));
  EXPECT_EQ(h.Answer("setup"), "OK setup");
}

// The same host with the scripting control: class-coded frames by class,
// tagged classes as OnPacketEx, and writes.
TEST_F(ControlHostTest, DravelXRunsInTheSameHost) {
  ModemOnPort modem(Master());
  Host h(DRAVELX_PROGID);
  ASSERT_EQ(h.Do("connect " + kChain), "OK connect " + kChain);
  ASSERT_EQ(h.Do("request 1"), "OK request 1");
  ASSERT_EQ(h.Do("requestex 2 0x11"), "OK requestex 0");
  modem.Run([](fakemodem::CFakeModem& m) {
    m.SendRaw(Bytes{0x00, 0x09, 0x00, 0x10, 0xAA, 0xBB, 0xC0, 0x03, 0x11, 0x22, 0x33});
  });
  ASSERT_TRUE(h.CollectUntil([&] { return h.Events("EVENT 6 ").size() + h.Events("EVENT 7 ").size() >= 2; }));
  EXPECT_EQ(h.Events("EVENT 6 "), std::vector<std::string>{"EVENT 6 1,1,[00 10 AA BB]"});
  EXPECT_EQ(h.Events("EVENT 7 "), std::vector<std::string>{"EVENT 7 17,2,0,[11 22 33]"});
  EXPECT_EQ(h.Do("write 01 02"), "OK write 2");
  ASSERT_TRUE(modem.WaitForReceived(2));
  EXPECT_EQ(modem.Received(), (Bytes{1, 2}));
}

// A script asks the fake modem (a program of its own, on a pseudo-terminal
// of its own) for its system information, takes fields of the reply and
// ends with success; the host reads what it captured.
TEST_F(ControlHostTest, ADravelXScriptAsksTheFakeModemAndCapturesItsReply) {
  nv::test::ChildProcess modem(FAKEMODEM_PROGRAM, {"--type", "5", "--pty"});
  std::string first = modem.Line();
  ASSERT_EQ(first.rfind("PTY ", 0), 0u) << first;
  ASSERT_TRUE(MapComPort(6, first.substr(4)));

  // The request as hexadecimal literals, one byte each.
  const CHostMessage request = BuildGetSystemInfo();
  std::string literal;
  char b[8];
  for (size_t i = 0; i < request.GetSize(); ++i) {
    snprintf(b, sizeof b, "$%02X ", request.GetData()[i]);
    literal += b;
  }
  // A Tessel answers with a 4-byte header (length 50) and 50 bytes; the
  // device type is byte 26 of those.
  const std::string script = literal +
                             "Purge "
                             "WaitForData($01 &flags &lenlo &lenhi, 10000, header) "
                             "If(Timeout) Fail(\"no reply\") End "
                             "WaitForAny(50, 10000, body) "
                             "If(Timeout) Fail(\"short reply\") End "
                             "Set(devtype, Mid(body, 27, 1)) "
                             "IfNot(devtype, 5) Fail(\"not a Tessel\") End";

  Host h(DRAVELX_PROGID);
  const std::string chain = std::string(DRAVEL_CLSID_Dravel_SerialPort) + "COM6";
  ASSERT_EQ(h.Do("connect " + chain), "OK connect " + chain);
  ASSERT_EQ(h.Do("script " + script), "OK script");
  ASSERT_EQ(h.Do("run"), "OK run 1");
  ASSERT_TRUE(h.CollectUntil([&] { return !h.Events("EVENT 4").empty(); }));
  EXPECT_EQ(h.Events("EVENT 3 "), std::vector<std::string>{"EVENT 3 1,\"\""});
  EXPECT_EQ(h.Do("var? devtype"), "OK var? [05]");
  EXPECT_EQ(h.Do("var? lenlo"), "OK var? [32]");
  std::string flags = h.Do("var? flags");
  ASSERT_EQ(flags.size(), std::string("OK var? [XX]").size()) << flags;
  EXPECT_EQ(h.Do("var? header"), "OK var? [01 " + flags.substr(9, 2) + " 32 00]");
  EXPECT_EQ(h.Do("exists? Failed"), "OK exists? 0");
}

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace
}  // namespace controlhost_test
