// Mailslot group members in one process: the filter's rules on chosen tick
// values and the bounds on the senders it keeps, the addressing of targets,
// the six instances of a computer, and members exchanging pings, texts,
// alerts, information and remote closes through real slots, on the manual
// clock; texts that come while a text's box is open, and messages that come
// while a handler runs a loop of its own.
#include <gtest/gtest.h>

#include <win/kernel.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logger/AsyncGlobalComm.h"
#include "logger_net_test_support.h"

NV_TEST_SANDBOX(nv::test::Headless{640, 480});

namespace {

using lognet::PumpUntil;

class Member : public CAsyncGlobalComm {
 public:
  std::vector<std::string> data;  // "sender|bytes"
  std::vector<bool> dataOwn;
  std::vector<std::string> closes;
  HWND mainWindow = nullptr;

 protected:
  void OnDataMessage(const BYTE* bytes, DWORD length, const std::string& senderId) override {
    data.push_back(senderId + "|" + std::string(reinterpret_cast<const char*>(bytes), length));
    dataOwn.push_back(IsCurrentMessageOwn());
  }
  HWND GetMainWindow() override { return mainWindow; }
};

class AsyncGlobalCommTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lognet::UseTestNetwork(); }
  void SetUp() override {
    WaitForRelay();
    NvClockSetManual(TRUE);
  }

  // Broadcasts travel through the relay, which a process takes over about a
  // second after its former holder (a peer of another test) died. That wait
  // runs on the platform clock, so it happens before the clock stops.
  static void WaitForRelay() {
    Member probe;
    ASSERT_TRUE(probe.Open("RelayProbe", "S", 1));
    probe.SetDropOwn(false);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (probe.data.empty() && std::chrono::steady_clock::now() < limit) {
      probe.SendData("p", 1, AsyncNetTarget::SubChannel());
      PumpUntil([&] { return !probe.data.empty(); }, 200);
    }
    ASSERT_FALSE(probe.data.empty());
  }
  void TearDown() override { NvClockSetManual(FALSE); }

  // Sends a marker data message from `from` to `to` and waits for it: what
  // was sent to `to` before it has been handled by then.
  static bool Flush(Member& from, Member& to) {
    size_t before = to.data.size();
    if (!from.SendData("mark", 4, to.GetSenderId())) return false;
    return PumpUntil([&] { return to.data.size() > before && to.data.back().ends_with("|mark"); });
  }
};

AsyncNetMessage Msg(const std::string& sender, DWORD seq, const std::string& group = "", const std::string& sub = "",
                    BYTE target = 0) {
  AsyncNetMessage m;
  m.senderId = sender;
  m.sequence = seq;
  m.group = group;
  m.subChannel = sub;
  m.targetInstance = target;
  return m;
}

TEST(AsyncNetFilterTest, RulesInTheirOrder) {
  CAsyncNetFilter f;
  f.SetIdentity("PC7", 2, "Info", "Logger");
  using V = CAsyncNetFilter::Verdict;
  struct Case {
    AsyncNetMessage m;
    V verdict;
  } cases[] = {
      {Msg("pc7:2", 1), V::DropOwn},
      {Msg("PC7", 1), V::Deliver},  // no instance: never own
      {Msg("PC8:1", 1, "", "", 3), V::DropTarget},
      {Msg("PC8:1", 2, "", "", 2), V::Deliver},
      {Msg("PC8:1", 3, "Other"), V::DropGroup},
      {Msg("PC8:1", 4, "INFO", "logger"), V::Deliver},
      {Msg("PC8:1", 5, "Info", "Sabrel"), V::DropSubChannel},
      {Msg("PC8:1", 6, "", "Logger"), V::Deliver},
  };
  for (const Case& c : cases) EXPECT_EQ(f.Filter(c.m, 1000), c.verdict) << c.m.senderId << " " << c.m.sequence;

  f.m_dropOwn = false;
  EXPECT_EQ(f.Filter(Msg("PC7:2", 100), 1000), V::DeliverOwn);
}

TEST(AsyncNetFilterTest, DuplicatesWithinFiveSecondsAndAHundredNumbers) {
  CAsyncNetFilter f;
  f.SetIdentity("PC7", 1, "G", "S");
  using V = CAsyncNetFilter::Verdict;
  EXPECT_EQ(f.Filter(Msg("PC8:1", 500), 10000), V::Deliver);
  EXPECT_EQ(f.Filter(Msg("PC8:1", 500), 10010), V::DropDuplicate);  // a second copy
  EXPECT_EQ(f.Filter(Msg("PC8:1", 450), 10020), V::DropDuplicate);  // older, within 100
  EXPECT_EQ(f.Filter(Msg("PC8:1", 501), 10030), V::Deliver);
  // A fall of 100 or more is a restarted sender.
  EXPECT_EQ(f.Filter(Msg("PC8:1", 401), 10040), V::Deliver);
  EXPECT_EQ(f.Filter(Msg("PC8:1", 402), 10050), V::Deliver);
  // A duplicate still counts as an arrival: 4999 ms after it, the same number is
  // still a duplicate; 5000 ms after the last arrival it is accepted.
  EXPECT_EQ(f.Filter(Msg("PC8:1", 402), 15049), V::DropDuplicate);
  EXPECT_EQ(f.Filter(Msg("PC8:1", 402), 20049), V::Deliver);
  // Sequence numbers wrap: one above the top is new, not a fall.
  EXPECT_EQ(f.Filter(Msg("PC9:1", 0xFFFFFFFFu), 30000), V::Deliver);
  EXPECT_EQ(f.Filter(Msg("PC9:1", 0xFFFFFFFFu), 30001), V::DropDuplicate);
  // Sender ids are exact keys: another spelling is another sender.
  EXPECT_EQ(f.Filter(Msg("pc9:1", 0xFFFFFFFFu), 30002), V::Deliver);
}

TEST(AsyncNetFilterTest, SendersAreBoundedInNumberAndIdLength) {
  CAsyncNetFilter f;
  f.SetIdentity("PC7", 1, "G", "S");
  using V = CAsyncNetFilter::Verdict;
  const size_t max = CAsyncNetFilter::kMaxSenders;
  // An id as long as the limit is a sender; a byte more and it is refused
  // before anything keeps it.
  const std::string longest = std::string(CAsyncNetFilter::kMaxSenderId - 2, 'L') + ":1";
  EXPECT_EQ(f.Filter(Msg(longest, 1), 1000), V::Deliver);
  EXPECT_EQ(f.Filter(Msg("L" + longest, 1), 1000), V::DropSender);
  EXPECT_EQ(f.GetSenderCount(), 1u);

  for (size_t i = 0; i + 1 < max; ++i) ASSERT_EQ(f.Filter(Msg("S" + std::to_string(i) + ":1", 500), 2000), V::Deliver);
  EXPECT_EQ(f.GetSenderCount(), max);
  // The first sender's repeat is still a duplicate, and being heard now it
  // is the last to be forgotten.
  EXPECT_EQ(f.Filter(Msg(longest, 1), 2001), V::DropDuplicate);
  // A new sender forgets the one heard longest ago.
  EXPECT_EQ(f.Filter(Msg("NEW:1", 7), 2002), V::Deliver);
  EXPECT_EQ(f.GetSenderCount(), max);
  EXPECT_FALSE(f.Remembers("S0:1"));
  EXPECT_TRUE(f.Remembers(longest));
  // The senders kept still have their repeats dropped; the forgotten one's
  // repeat passes, as after five quiet seconds, and forgets the next oldest.
  EXPECT_EQ(f.Filter(Msg("S1:1", 500), 2003), V::DropDuplicate);
  EXPECT_EQ(f.Filter(Msg("NEW:1", 7), 2004), V::DropDuplicate);
  EXPECT_EQ(f.Filter(Msg("S0:1", 500), 2005), V::Deliver);
  EXPECT_FALSE(f.Remembers("S2:1"));
  EXPECT_TRUE(f.Remembers("S1:1"));
  EXPECT_EQ(f.GetSenderCount(), max);
}

TEST(AsyncNetTargetTest, Addressing) {
  struct Case {
    AsyncNetTarget target;
    const char* computer;
    const char* group;
    const char* sub;
    int targetInstance, first, last;
  } cases[] = {
      {AsyncNetTarget::SubChannel(), "*", "Info", "Logger", 0, 1, 6},
      {AsyncNetTarget::Group(), "*", "Info", "", 0, 1, 6},
      {AsyncNetTarget("PC7:3"), "PC7", "", "", 3, 3, 3},
      {AsyncNetTarget("PC7"), "PC7", "Info", "Logger", 0, 1, 6},
      {AsyncNetTarget("PC7:0"), "PC7", "Info", "Logger", 0, 1, 6},
      {AsyncNetTarget("alpha:2"), ".", "", "", 2, 2, 2},
      {AsyncNetTarget("Alpha"), ".", "Info", "Logger", 0, 1, 6},
      {AsyncNetTarget("PC7:258"), "PC7", "", "", 2, 2, 2},  // reduced to a byte
  };
  for (const Case& c : cases) {
    AsyncNetAddress a = ResolveAsyncNetTarget(c.target, "ALPHA", "Info", "Logger");
    SCOPED_TRACE(c.target.text());
    EXPECT_EQ(a.computer, c.computer);
    EXPECT_EQ(a.group, c.group);
    EXPECT_EQ(a.subChannel, c.sub);
    EXPECT_EQ(a.targetInstance, c.targetInstance);
    EXPECT_EQ(a.firstInstance, c.first);
    EXPECT_EQ(a.lastInstance, c.last);
  }
}

TEST(AsyncNetTargetTest, SystemDescription) {
  struct Case {
    DWORD platform, major, minor, build;
    const char* text;
  } cases[] = {
      {0, 3, 10, 0x12340007, "Windows 3.1 Build 7"},
      {1, 4, 0, 0x040003B6, "Windows 95 Build 950"},
      {1, 4, 10, 0x040A08AE, "Windows 98 Build 2222"},
      {2, 4, 0, 1381, "Windows NT Build 1381"},
      {2, 5, 0, 2195, "Windows 2000 Build 2195"},
      {2, 10, 0, 0x10001, "Windows 2000 Build 65537"},
      {3, 1, 0, 0x10009, " Build 9"},
  };
  for (const Case& c : cases) {
    OSVERSIONINFO v{};
    v.dwPlatformId = c.platform;
    v.dwMajorVersion = c.major;
    v.dwMinorVersion = c.minor;
    v.dwBuildNumber = c.build;
    EXPECT_EQ(CAsyncGlobalComm::DescribeVersion(v), c.text);
  }
}

TEST_F(AsyncGlobalCommTest, SixInstancesPerGroupNameAndTheSeventhIsRefused) {
  std::vector<std::unique_ptr<Member>> members;
  for (int i = 1; i <= 6; ++i) {
    members.push_back(std::make_unique<Member>());
    ASSERT_TRUE(members.back()->Open("Info", "Logger", 1));
    EXPECT_EQ(members.back()->GetInstance(), i);
    EXPECT_EQ(members.back()->GetSenderId(), "ALPHA:" + std::to_string(i));
  }
  Member seventh;
  EXPECT_FALSE(seventh.Open("Info", "Logger", 1));
  EXPECT_FALSE(seventh.IsOpen());
  EXPECT_FALSE(members[0]->Open("Info", "Logger", 1));  // already open
  // A closed member's instance is free at once.
  members[2]->Close();
  ASSERT_TRUE(seventh.Open("Info", "Logger", 1));
  EXPECT_EQ(seventh.GetInstance(), 3);
  // Another group name has slots of its own.
  Member other;
  ASSERT_TRUE(other.Open("Informal", "Logger", 1));
  EXPECT_EQ(other.GetInstance(), 1);
  EXPECT_FALSE(seventh.SendText("ALPHA:7", "nobody"));  // no such slot
}

TEST_F(AsyncGlobalCommTest, PingAndListMembersWithoutItsOwnBroadcast) {
  Member a, b, c;
  ASSERT_TRUE(a.Open("Info", "Logger", 1));
  ASSERT_TRUE(b.Open("Info", "Logger", 1));
  ASSERT_TRUE(c.Open("Info", "Other", 1));  // another sub-channel: does not answer
  nv::test::ScriptedMessageBoxes boxes;
  ASSERT_TRUE(a.ListMembers(1000));
  EXPECT_FALSE(a.ListMembers(1000));  // one collection at a time
  ASSERT_TRUE(PumpUntil([&] { return a.GetMembers().size() == 1; }));
  EXPECT_EQ(a.GetMembers(), std::vector<std::string>{"ALPHA:2"});
  // Anything else that would have come has come by the time a marker passes
  // through each member's slot.
  ASSERT_TRUE(Flush(c, a));
  ASSERT_TRUE(Flush(b, a));
  EXPECT_EQ(a.GetMembers().size(), 1u);
  EXPECT_EQ(boxes.Count(), 0u);
  NvClockAdvance(1000);
  ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
  EXPECT_FALSE(a.IsCollecting());
  EXPECT_EQ(boxes.Boxes()[0].caption, "Members In Group");
  EXPECT_EQ(boxes.Boxes()[0].text, "2 members in group.\n\nGroup members:\n\n1. ALPHA:1  <Self>\n2. ALPHA:2\n");
}

TEST_F(AsyncGlobalCommTest, OwnMessagesAreDroppedOrMarked) {
  Member a, b;
  ASSERT_TRUE(a.Open("Info", "Logger", 1));
  ASSERT_TRUE(b.Open("Info", "Logger", 1));
  ASSERT_TRUE(a.SendData("x", 1, AsyncNetTarget::SubChannel()));
  ASSERT_TRUE(PumpUntil([&] { return b.data.size() == 1; }));
  ASSERT_TRUE(Flush(b, a));
  EXPECT_EQ(a.data, std::vector<std::string>{"ALPHA:2|mark"});

  a.SetDropOwn(false);
  ASSERT_TRUE(a.SendData("y", 1, a.GetSenderId()));
  ASSERT_TRUE(PumpUntil([&] { return a.data.size() == 2; }));
  EXPECT_EQ(a.data[1], "ALPHA:1|y");
  EXPECT_EQ(a.dataOwn, (std::vector<bool>{false, true}));
}

TEST_F(AsyncGlobalCommTest, TargetedSendsReachOneInstanceWhateverItsSubChannel) {
  Member a, b, c;
  ASSERT_TRUE(a.Open("Info", "Logger", 1));
  ASSERT_TRUE(b.Open("Info", "Other", 1));
  ASSERT_TRUE(c.Open("Info", "Logger", 1));
  ASSERT_TRUE(a.SendData("to2", 3, "alpha:2"));
  ASSERT_TRUE(a.SendData("all", 3, "ALPHA"));  // own sub-channel on every instance
  ASSERT_TRUE(Flush(a, b));
  ASSERT_TRUE(Flush(a, c));
  EXPECT_EQ(b.data, (std::vector<std::string>{"ALPHA:1|to2", "ALPHA:1|mark"}));
  EXPECT_EQ(c.data, (std::vector<std::string>{"ALPHA:1|all", "ALPHA:1|mark"}));
}

TEST_F(AsyncGlobalCommTest, GroupsSharingEightCharactersStayApart) {
  Member a, b, c;
  ASSERT_TRUE(a.Open("LoggerNetA", "S", 1));
  ASSERT_TRUE(b.Open("LoggerNetB", "S", 1));
  ASSERT_TRUE(c.Open("LoggerNetA", "S", 1));
  EXPECT_EQ(b.GetInstance(), 2);  // the slot names are shared
  EXPECT_EQ(c.GetInstance(), 3);
  ASSERT_TRUE(a.SendData("g", 1, AsyncNetTarget::Group()));
  ASSERT_TRUE(PumpUntil([&] { return c.data.size() == 1; }));
  ASSERT_TRUE(Flush(a, b));
  EXPECT_EQ(b.data, std::vector<std::string>{"ALPHA:1|mark"});
}

TEST_F(AsyncGlobalCommTest, TextsAlertsAndTheRepeatedBeep) {
  Member a, b;
  ASSERT_TRUE(a.Open("Info", "Logger", 1));
  ASSERT_TRUE(b.Open("Info", "Logger", 1));
  nv::test::ScriptedMessageBoxes boxes;
  nv::test::SoundRecorder sounds;

  ASSERT_TRUE(a.SendText(b.GetSenderId(), "hello"));
  ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
  EXPECT_EQ(boxes.Boxes()[0].text, "hello");
  EXPECT_EQ(boxes.Boxes()[0].caption, "Message From ALPHA:1");

  ASSERT_TRUE(a.SendAlert(b.GetSenderId(), 1, 7));
  ASSERT_TRUE(a.SendAlert(b.GetSenderId(), 1, 0));  // no second timer
  ASSERT_TRUE(Flush(a, b));
  EXPECT_TRUE(b.IsAlertBeeping());
  EXPECT_EQ(boxes.Count(), 1u);  // an empty text shows nothing
  EXPECT_TRUE(sounds.Sounds().empty());
  NvClockAdvance(450);
  ASSERT_TRUE(PumpUntil([&] { return sounds.Sounds().size() == 1; }));
  NvClockAdvance(450);
  ASSERT_TRUE(PumpUntil([&] { return sounds.Sounds().size() == 2; }));
  lognet::PumpFor(20);
  EXPECT_EQ(sounds.Sounds().size(), 2u);
  EXPECT_EQ(sounds.Sounds()[0].type, 0xFFFFFFFFu);

  ASSERT_TRUE(a.SendAlert(b.GetSenderId(), 0, 0, "stop"));
  ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 2; }));
  EXPECT_FALSE(b.IsAlertBeeping());
  EXPECT_EQ(boxes.Boxes()[1].text, "stop");
  NvClockAdvance(1000);
  lognet::PumpFor(20);
  EXPECT_EQ(sounds.Sounds().size(), 2u);
}

// Answers message boxes as a user who leaves the first one open while the
// program goes on: inside the first box `whileOpen` runs (pumping the
// thread's messages, as the box's own loop would); every later box is
// answered at once.
struct SlowUser {
  int depth = 0;
  int deepest = 0;
  std::vector<std::string> shown;  // "caption|text"
  std::function<void()> whileOpen;

  static int CALLBACK Answer(void* ctx, HWND, LPCSTR text, LPCSTR caption, UINT) {
    auto* self = static_cast<SlowUser*>(ctx);
    self->deepest = std::max(self->deepest, ++self->depth);
    self->shown.push_back(std::string(caption) + "|" + text);
    if (self->shown.size() == 1 && self->whileOpen) self->whileOpen();
    --self->depth;
    return IDOK;
  }
};

TEST_F(AsyncGlobalCommTest, OneTextBoxAtATimeAFewTextsWaitTheRestAreDropped) {
  Member a, b;
  ASSERT_TRUE(a.Open("Info", "Logger", 1));
  ASSERT_TRUE(b.Open("Info", "Logger", 1));
  const size_t waiting = CAsyncGlobalComm::kMaxWaitingTexts;
  SlowUser user;
  user.whileOpen = [&] {
    for (size_t i = 1; i <= waiting + 10; ++i)
      ASSERT_TRUE(a.SendText(b.GetSenderId(), ("t" + std::to_string(i)).c_str()));
    // Other messages are handled while the box is open.
    ASSERT_TRUE(Flush(a, b));
  };
  NvSetMessageBoxAnswerer(&SlowUser::Answer, &user);
  ASSERT_TRUE(a.SendText(b.GetSenderId(), "t0"));
  EXPECT_TRUE(PumpUntil([&] { return !user.shown.empty() && user.depth == 0; }));
  NvSetMessageBoxAnswerer(nullptr, nullptr);

  EXPECT_EQ(user.deepest, 1);
  std::vector<std::string> expected;
  for (size_t i = 0; i <= waiting; ++i) expected.push_back("Message From ALPHA:1|t" + std::to_string(i));
  EXPECT_EQ(user.shown, expected);
  EXPECT_EQ(b.data, std::vector<std::string>{"ALPHA:1|mark"});
  EXPECT_EQ(CAsyncGlobalComm::GetLastDropReport(),
            "mailslot groups: 10 text messages were dropped; at most 16 wait while a text's message box is open");

  // Once the boxes ran dry, texts show again.
  nv::test::ScriptedMessageBoxes boxes;
  ASSERT_TRUE(a.SendText(b.GetSenderId(), "later"));
  ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
  EXPECT_EQ(boxes.Boxes()[0].text, "later");
}

// A member whose handler of "prompt" runs a loop of its own, as a handler
// that asks the user something does.
class PromptingMember : public CAsyncGlobalComm {
 public:
  std::vector<std::string> handled;  // "+d" when the handler of d starts, "-d" when it returns
  std::function<void()> duringPrompt;

 protected:
  void OnDataMessage(const BYTE* bytes, DWORD length, const std::string&) override {
    const std::string d(reinterpret_cast<const char*>(bytes), length);
    handled.push_back("+" + d);
    if (d == "prompt" && duringPrompt) duringPrompt();
    handled.push_back("-" + d);
  }
};

TEST_F(AsyncGlobalCommTest, AHandlersOwnLoopGetsNoMessageOfTheMember) {
  Member a;
  PromptingMember b;
  ASSERT_TRUE(a.Open("Info", "Logger", 1));
  ASSERT_TRUE(b.Open("Info", "Logger", 1));
  b.duringPrompt = [&] {
    for (const char* d : {"x1", "x2", "x3"}) ASSERT_TRUE(a.SendData(d, 2, b.GetSenderId()));
    lognet::PumpFor(100);
  };
  ASSERT_TRUE(a.SendData("prompt", 6, b.GetSenderId()));
  ASSERT_TRUE(PumpUntil([&] { return b.handled.size() == 8; }));
  EXPECT_EQ(b.handled, (std::vector<std::string>{"+prompt", "-prompt", "+x1", "-x1", "+x2", "-x2", "+x3", "-x3"}));
}

TEST_F(AsyncGlobalCommTest, InformationRecordOfAPeer) {
  Member a, b;
  ASSERT_TRUE(a.Open("Info", "Logger", 1));
  ASSERT_TRUE(b.Open("Info", "Sabrel", 1));
  ASSERT_TRUE(a.RequestInfo(b.GetSenderId()));
  ASSERT_TRUE(PumpUntil([&] { return a.GetLastPeerInfo().group == "Info"; }));
  const AsyncNetInfo& info = a.GetLastPeerInfo();
  EXPECT_EQ(info.subChannel, "Sabrel");
  EXPECT_EQ(info.programFile, "logger_net_tests");
  EXPECT_FALSE(info.programFolder.empty());
  EXPECT_NE(info.programTime, 0u);
  EXPECT_EQ(info.system, CAsyncGlobalComm::GetOSDescription());
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* seen = reinterpret_cast<std::vector<UINT>*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (seen && (msg == WM_CLOSE || msg == WM_DESTROY)) seen->push_back(msg);
  if (msg == WM_CLOSE) return 0;  // the test keeps the window
  return DefWindowProc(hwnd, msg, wp, lp);
}

TEST_F(AsyncGlobalCommTest, RemoteCloseCommands) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "AsyncNetTestMain";
  RegisterClass(&wc);
  std::vector<UINT> seen;
  HWND main = CreateWindow("AsyncNetTestMain", "main", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  SetWindowLongPtr(main, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));

  Member a, b;
  b.mainWindow = main;
  ASSERT_TRUE(a.Open("Info", "Logger", 1));
  ASSERT_TRUE(b.Open("Info", "Logger", 1));
  for (BYTE cmd : {BYTE{2}, BYTE{1}, BYTE{9}}) ASSERT_TRUE(a.SendCommand(b.GetSenderId(), cmd));
  ASSERT_TRUE(Flush(a, b));
  EXPECT_EQ(seen, (std::vector<UINT>{WM_CLOSE, WM_CLOSE}));
  ASSERT_TRUE(a.SendCommand(b.GetSenderId(), 0));
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(main); }));
  EXPECT_EQ(seen.back(), static_cast<UINT>(WM_DESTROY));
}

TEST_F(AsyncGlobalCommTest, CloseEndsAnIdleReaderWithoutTheClockMoving) {
  DWORD before = GetTickCount();
  for (int round = 0; round < 3; ++round) {
    Member m;
    ASSERT_TRUE(m.Open("Info", "Logger", 1));
    EXPECT_EQ(m.GetInstance(), 1);  // the last round's instance is free again
    m.Close();
    EXPECT_FALSE(m.IsOpen());
    EXPECT_FALSE(m.SendText("ALPHA", "closed"));
  }
  EXPECT_EQ(GetTickCount(), before);
}

}  // namespace
