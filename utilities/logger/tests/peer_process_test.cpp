// Mailslot members and per-instance profiles across real processes: peers on
// this computer, a peer that plays the computer BETA over the remote path, and
// profile numbers freed by a killed process.
#include <gtest/gtest.h>

#include <win/testsandbox.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "logger/AsyncGlobalComm.h"
#include "logger_net_test_support.h"

namespace {

using lognet::PeerProcess;
using lognet::PumpUntil;

class Recorder : public CAsyncGlobalComm {
 public:
  std::vector<std::string> pongs;
  std::vector<std::string> texts;

 protected:
  void OnPingReply(const std::string& senderId) override {
    pongs.push_back(senderId);
    CAsyncGlobalComm::OnPingReply(senderId);
  }
  void OnText(const std::string& text, const std::string& senderId) override { texts.push_back(senderId + " " + text); }
};

class PeerProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lognet::UseTestNetwork(); }
};

TEST_F(PeerProcessTest, ProfilesOfRunningInstances) {
  auto first = std::make_unique<PeerProcess>(std::vector<std::string>{"profile", "loggertest"});
  ASSERT_EQ(first->Line(), "profile Logger");
  PeerProcess second({"profile", "loggertest"});
  ASSERT_EQ(second.Line(), "profile Logger 2");
  first->Kill();  // a crash gives the number back
  PeerProcess third({"profile", "loggertest"});
  EXPECT_EQ(third.Line(), "profile Logger");
  PeerProcess fourth({"profile", "loggertest"});
  EXPECT_EQ(fourth.Line(), "profile Logger 3");
}

TEST_F(PeerProcessTest, InstancesAcrossProcessesAndPingReplies) {
  Recorder self;
  ASSERT_TRUE(self.Open("Info", "Logger", 1));
  std::vector<std::unique_ptr<PeerProcess>> peers;
  for (int i = 2; i <= 6; ++i) {
    peers.push_back(std::make_unique<PeerProcess>(std::vector<std::string>{"member", "Info", i == 6 ? "Other" : "Logger"}));
    ASSERT_EQ(peers.back()->Line(), "open ALPHA:" + std::to_string(i));
  }
  PeerProcess seventh({"member", "Info", "Logger"});
  EXPECT_EQ(seventh.Line(), "refused");

  nv::test::ScriptedMessageBoxes boxes;
  ASSERT_TRUE(self.ListMembers(0));
  // Members 2 to 5 share the sub-channel; 6 does not answer.
  ASSERT_TRUE(PumpUntil([&] { return self.pongs.size() == 4; }));
  std::vector<std::string> pongs = self.pongs;
  std::sort(pongs.begin(), pongs.end());
  EXPECT_EQ(pongs, (std::vector<std::string>{"ALPHA:2", "ALPHA:3", "ALPHA:4", "ALPHA:5"}));
  ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));

  // A peer pings back on request: the reply comes to its slot only.
  ASSERT_TRUE(self.SendData("ping:ALPHA:1", 12, "ALPHA:3"));
  // This thread answers the ping while it waits for the peer's lines.
  auto lines = std::async(std::launch::async, [&] {
    std::string first = peers[1]->Line();
    return first + "/" + peers[1]->Line();
  });
  ASSERT_TRUE(PumpUntil([&] { return lines.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
  EXPECT_EQ(lines.get(), "data ALPHA:1 ping:ALPHA:1/pong ALPHA:1");
}

TEST_F(PeerProcessTest, AnotherComputerOverTheRemotePath) {
  nv::test::TempDir root;
  PeerProcess beta({"member", "Info", "Logger"},
                   {"NORVALE_COMPUTERNAME=BETA", "NORVALE_SESSION=" + (root / "beta-session")});
  ASSERT_EQ(beta.Line(), "open BETA:1");
  Recorder self;
  ASSERT_TRUE(self.Open("Info", "Logger", 1));
  ASSERT_EQ(self.GetSenderId(), "ALPHA:1");

  ASSERT_TRUE(self.Ping("beta:1"));
  ASSERT_TRUE(PumpUntil([&] { return !self.pongs.empty(); }));
  EXPECT_EQ(self.pongs[0], "BETA:1");

  ASSERT_TRUE(self.SendData("text:over there", 15, "BETA"));
  EXPECT_EQ(beta.Line(), "data ALPHA:1 text:over there");
  ASSERT_TRUE(PumpUntil([&] { return !self.texts.empty(); }));
  EXPECT_EQ(self.texts[0], "BETA:1 over there");

  // Remote close (command 2) closes the peer's main window.
  ASSERT_TRUE(self.SendCommand("BETA:1", 2));
  EXPECT_EQ(beta.Line(), "closed");
}

}  // namespace
