// QuibX as Zerovid runs it, end to end: controlhost embeds the control, the
// control's chain starts the serial server and the manager on demand, and
// the test plays the modem on the master side of a pseudo-terminal that is
// the port. DravelX runs a script there against the fake modem program.
#include "controlhost_test_support.h"

#include <random>

#include "protocol/HostMessage.h"

NV_TEST_SANDBOX();

namespace controlhost_test {
namespace {

std::string Hex(const std::vector<BYTE>& b) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i) s += ' ';
    s += kDigits[b[i] >> 4];
    s += kDigits[b[i] & 15];
  }
  return s;
}

// A tagged frame and the event line it becomes.
struct Frame {
  std::vector<BYTE> bytes;
  std::string event;
};
Frame MakeFrame(BYTE type, BYTE tag, std::vector<BYTE> payload) {
  const size_t n = payload.size();
  Frame f;
  f.bytes = {type, tag, static_cast<BYTE>(n & 0xFF), static_cast<BYTE>(n >> 8)};
  f.bytes.insert(f.bytes.end(), payload.begin(), payload.end());
  if (n & 1) {
    f.bytes.push_back(0);
    payload.push_back(0);
  }
  f.event = "EVENT 4 " + std::to_string(type) + "," + std::to_string(tag) + "," +
            std::to_string(static_cast<short>(n)) + ",[" + Hex(payload) + "]";
  return f;
}

class ControlHostTest : public ::testing::Test {
 protected:
  void SetUp() override { DrainPort(); }
  void Connect(Host& h) {
    ASSERT_EQ(h.Do("connect " + kChain), "OK connect " + kChain);
    ASSERT_EQ(h.Do("clear"), "OK clear 1");
    for (int type : {0x41, 0x42, 0x85})
      ASSERT_EQ(h.Do("request " + std::to_string(type)), "OK request 1");
  }
};

TEST_F(ControlHostTest, AStreamInRandomChunksArrivesAsItsPacketsAndWritesReachTheModem) {
  Host h(QUIBX_PROGID);
  Connect(h);
  std::mt19937 rng(12345);
  std::vector<BYTE> stream;
  std::vector<std::string> expected;
  for (int i = 0; i < 60; ++i) {
    std::vector<BYTE> payload(rng() % 70);
    for (auto& b : payload) b = static_cast<BYTE>(rng());
    const BYTE types[] = {0x41, 0x42, 0x85, 0x10};
    Frame f = MakeFrame(types[i % 4], static_cast<BYTE>(i), payload);
    stream.insert(stream.end(), f.bytes.begin(), f.bytes.end());
    if (types[i % 4] != 0x10) expected.push_back(f.event);
  }
  for (size_t at = 0; at < stream.size();) {
    size_t n = std::min<size_t>(1 + rng() % 40, stream.size() - at);
    FeedPort(std::vector<BYTE>(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n)));
    at += n;
  }
  ASSERT_TRUE(h.CollectUntil([&] { return h.Events("EVENT 4 ").size() >= expected.size(); }));
  EXPECT_EQ(h.Events("EVENT 4 "), expected);
  EXPECT_TRUE(h.Events("EVENT 1 ").empty());

  std::vector<BYTE> out(300);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<BYTE>(i * 7);
  EXPECT_EQ(h.Do("write " + Hex(out)), "OK write 300");
  EXPECT_EQ(ReadPort(out.size()), out);
}

TEST_F(ControlHostTest, AResetFromTheManagerDropsAHalfReceivedFrame) {
  Host h(QUIBX_PROGID);
  Connect(h);
  Frame first = MakeFrame(0x41, 1, {1, 2, 3});
  Frame next = MakeFrame(0x42, 2, {4, 5});
  // A whole frame and the start of another in one write: once the first
  // event is in, so is the half frame.
  std::vector<BYTE> chunk = first.bytes;
  chunk.insert(chunk.end(), {0x41, 0x09, 0x20});
  FeedPort(chunk);
  ASSERT_TRUE(h.CollectUntil([&] { return !h.Events("EVENT 4 ").empty(); }));
  CComPtr<IDravelManager> manager;
  ASSERT_EQ(manager.CoCreateInstance(CLSID_DravelManager, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
  ASSERT_EQ(manager->ResetAll(), S_OK);
  ASSERT_TRUE(h.CollectUntil([&] { return !h.Events("EVENT 2").empty(); }));
  FeedPort(next.bytes);
  ASSERT_TRUE(h.CollectUntil([&] { return h.Events("EVENT 4 ").size() >= 2; }));
  EXPECT_EQ(h.Events("EVENT 4 "), (std::vector<std::string>{first.event, next.event}));
}

TEST_F(ControlHostTest, PacketsKeepArrivingWhileTheSerialSettingsDialogIsOpen) {
  Host h(QUIBX_PROGID);
  Connect(h);
  h.Send("setup 0");
  // The dialog is the serial server's; find it among the session's windows.
  HWND dialog = nullptr;
  for (auto end = Clock::now() + std::chrono::seconds(20); !dialog && Clock::now() < end;) {
    dialog = FindWindow(nullptr, "Dravel - Serial Port Settings");
    if (!dialog) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(dialog);
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) {
    Frame f = MakeFrame(0x85, static_cast<BYTE>(i), {static_cast<BYTE>(i)});
    FeedPort(f.bytes);
    expected.push_back(f.event);
  }
  ASSERT_TRUE(h.CollectUntil([&] { return h.Events("EVENT 4 ").size() >= expected.size(); }));
  EXPECT_EQ(h.Events("EVENT 4 "), expected);
  EXPECT_TRUE(h.Events("OK setup").empty());
  // Closing it is all another process may ask of a dialog: it cancels.
  EXPECT_TRUE(PostMessage(dialog, WM_CLOSE, 0, 0));
  EXPECT_EQ(h.Answer("setup"), "OK setup");
}

// The same host with the scripting control: class-coded frames by class,
// tagged classes as OnPacketEx, and writes.
TEST_F(ControlHostTest, DravelXRunsInTheSameHost) {
  Host h(DRAVELX_PROGID);
  ASSERT_EQ(h.Do("connect " + kChain), "OK connect " + kChain);
  ASSERT_EQ(h.Do("request 1"), "OK request 1");
  ASSERT_EQ(h.Do("requestex 2 0x11"), "OK requestex 0");
  FeedPort({0x00, 0x09, 0x00, 0x10, 0xAA, 0xBB, 0xC0, 0x03, 0x11, 0x22, 0x33});
  ASSERT_TRUE(h.CollectUntil([&] { return h.Events("EVENT 6 ").size() + h.Events("EVENT 7 ").size() >= 2; }));
  EXPECT_EQ(h.Events("EVENT 6 "), std::vector<std::string>{"EVENT 6 1,1,[00 10 AA BB]"});
  EXPECT_EQ(h.Events("EVENT 7 "), std::vector<std::string>{"EVENT 7 17,2,0,[11 22 33]"});
  EXPECT_EQ(h.Do("write 01 02"), "OK write 2");
  EXPECT_EQ(ReadPort(2), (std::vector<BYTE>{1, 2}));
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
