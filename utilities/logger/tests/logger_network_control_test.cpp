// The network commands: each command's effect on a Logger core, the peer
// list, the critical-event command reaching joined peers only, and a peer's
// save confined to log files.
#include <gtest/gtest.h>

#include <win/testing.h>
#include <win/testsandbox.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "logger/LoggerNetworkControl.h"
#include "logger/SaveAndClear.h"
#include "logger_net_test_support.h"
#include "logger_test_support.h"

namespace {

using lognet::PumpUntil;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* seen = reinterpret_cast<std::vector<WPARAM>*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (seen && msg == WM_COMMAND) seen->push_back(wp);
  return DefWindowProc(hwnd, msg, wp, lp);
}

NetCmd Cmd(BYTE command, int a = 0, int b = 0, std::string s1 = "", std::string s2 = "", std::string s3 = "") {
  NetCmd c;
  c.command = command;
  c.a = a;
  c.b = b;
  c.s1 = std::move(s1);
  c.s2 = std::move(s2);
  c.s3 = std::move(s3);
  return c;
}

class NetCommandTest : public ::testing::Test, public LgrFixture {
 protected:
  void SetUp() override {
    saveAndClear.m_folder = folder.path().string();
    store.SetSaveAndClear(&saveAndClear);
    control.SetTarget(&target);
  }

  std::string Rules(const CCriterion& c) {
    std::string seq, lvl, txt;
    c.GetRules(seq, lvl, txt);
    return seq + "|" + lvl + "|" + txt;
  }

  TempFolder folder;
  CSaveAndClear saveAndClear;
  CLoggerNetCoreTarget target{store, schemes, doc, saveAndClear};
  CLoggerNetworkControl control;
};

TEST_F(NetCommandTest, ClearLogIsTheNewCommandToTheFrame) {
  control.RunCommand(Cmd(NetCmd::ClearLog), "PC7:1");  // no frame yet: nothing
  WNDCLASS wc{};
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = "NetCmdFrameDouble";
  RegisterClass(&wc);
  HWND frame = CreateWindow("NetCmdFrameDouble", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::vector<WPARAM> seen;
  SetWindowLongPtr(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
  target.m_frame = frame;
  control.RunCommand(Cmd(NetCmd::ClearLog), "PC7:1");
  EXPECT_EQ(seen, std::vector<WPARAM>{57600});
  EXPECT_EQ(control.GetCurrentSender(), "PC7:1");
  DestroyWindow(frame);
}

TEST_F(NetCommandTest, SetCriterionPicksByKindAndIndex) {
  struct Case {
    int kind, index, member;  // member -1: nothing changes
  } cases[] = {
      {0, 9, 0},  {1, 0, 1},  {2, -4, 2}, {0x102, 0, 2}, {3, 0, 3},   {3, 1, 4},  {3, 2, -1},
      {3, -1, -1}, {4, 0, 5}, {4, 14, 19}, {4, 15, -1},  {4, -1, -1}, {5, 0, -1},
  };
  for (const Case& c : cases) {
    schemes.m_current = CViewScheme();
    schemes.m_current.m_name = "base";
    schemes.m_previous = CViewScheme();
    schemes.m_previous.m_name = "before";
    control.RunCommand(Cmd(NetCmd::SetCriterion, c.kind, c.index, "1-5", "2", "boot"), "PC7:1");
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.index));
    for (int m = 0; m < CViewScheme::kMembers; ++m)
      EXPECT_EQ(Rules(schemes.m_current.Member(m)), m == c.member ? "1-5|2|boot" : "||") << m;
    // A change keeps the former scheme as the previous one; no change keeps both.
    EXPECT_EQ(schemes.m_previous.m_name, c.member < 0 ? "before" : "base");
  }
  // Three empty texts empty a rule again.
  control.RunCommand(Cmd(NetCmd::SetCriterion, 2, 0, "1-5", "", "x"), "PC7:1");
  control.RunCommand(Cmd(NetCmd::SetCriterion, 2, 0), "PC7:1");
  EXPECT_EQ(Rules(schemes.m_current.m_critical), "||");
}

TEST_F(NetCommandTest, SelectViewByNameWithoutRegardToCase) {
  auto night = std::make_unique<CViewScheme>();
  night->m_critical.SetRules("", "1", "");
  schemes.AddScheme("Night", std::move(night));
  control.RunCommand(Cmd(NetCmd::SelectView, 0, 0, "nobody"), "PC7:1");
  EXPECT_EQ(Rules(schemes.m_current.m_critical), "||");
  control.RunCommand(Cmd(NetCmd::SelectView, 0, 0, "NIGHT"), "PC7:1");
  EXPECT_EQ(Rules(schemes.m_current.m_critical), "|1|");
}

// A peer's save stays inside a drive's folder: drive L is the test's folder,
// and paths that leave it (by "..", by a link, or by naming no drive) are
// refused, as names that are not log files are.
TEST_F(NetCommandTest, SaveLogOnlyToLogFilesInsideADrive) {
  namespace fs = std::filesystem;
  Add(1, "first");
  Add(2, "second");
  const fs::path drive = folder.path() / "drive";
  fs::create_directories(drive / "sub");
  fs::create_directory_symlink(folder.path(), drive / "out");  // leads out of the drive
  setenv("NORVALE_DRIVE_L", drive.c_str(), 1);
  struct Case {
    std::string path;
    fs::path file;  // where it would land
    bool saved;
  } cases[] = {
      {"L:\\copy.lgr", drive / "copy.lgr", true},
      {"l:/COPY2.LGR", drive / "COPY2.LGR", true},
      {"L:\\sub\\..\\sub\\.\\three.lgr", drive / "sub" / "three.lgr", true},
      {"L:\\notes.txt", drive / "notes.txt", false},
      {"L:\\lgr", drive / "lgr", false},
      {"L:\\x.lgr.sh", drive / "x.lgr.sh", false},
      // The report's path: two levels up from a folder of the drive.
      {"L:\\sub\\..\\..\\escaped.lgr", folder.path() / "escaped.lgr", false},
      {"L:\\..\\escaped2.lgr", folder.path() / "escaped2.lgr", false},
      {"L:\\out\\linked.lgr", folder.path() / "linked.lgr", false},
      {"L:\\missing\\x.lgr", drive / "missing" / "x.lgr", false},
      {(folder.path() / "posix.lgr").string(), folder.path() / "posix.lgr", false},
      {"relative.lgr", fs::current_path() / "relative.lgr", false},
      {"\\\\server\\share\\unc.lgr", fs::path("/server/share/unc.lgr"), false},
      {"L:relative.lgr", drive / "relative.lgr", false},
  };
  for (const Case& c : cases) {
    control.RunCommand(Cmd(NetCmd::SaveLog, 0, 0, c.path), "PC7:1");
    EXPECT_EQ(fs::exists(c.file), c.saved) << c.path;
  }
  // The copy is not the document's: the store keeps its events.
  EXPECT_EQ(store.GetEventCount(), 2u);
  LgrImage image;
  std::vector<BYTE> bytes = ReadAll(drive / "copy.lgr");
  ASSERT_TRUE(CLgrFile::Parse(bytes.data(), bytes.size(), image));

  // Without the list view nothing is saved.
  target.m_listView = false;
  control.RunCommand(Cmd(NetCmd::SaveLog, 0, 0, "L:\\late.lgr"), "PC7:1");
  EXPECT_FALSE(fs::exists(drive / "late.lgr"));
  control.RunCommand(Cmd(NetCmd::SaveLog), "PC7:1");
  EXPECT_EQ(store.GetEventCount(), 2u);

  // An empty path saves every event into the next auto-save file and clears them.
  target.m_listView = true;
  std::string next = saveAndClear.GetSeriesFileName();
  std::replace(next.begin(), next.end(), '\\', '/');
  control.RunCommand(Cmd(NetCmd::SaveLog), "PC7:1");
  EXPECT_TRUE(fs::exists(next));
  EXPECT_EQ(store.GetEventCount(), 0u);
  unsetenv("NORVALE_DRIVE_L");
}

TEST_F(NetCommandTest, SetAutoSaveEndsTheSessionFirst) {
  Add(1, "one");
  saveAndClear.m_active = true;
  control.RunCommand(Cmd(NetCmd::SaveLog), "PC7:1");  // writes file 1 of session 1
  ASSERT_EQ(saveAndClear.ReadSessionNumber(), 1);
  // Drive L is the test's folder; the series may only go inside it.
  setenv("NORVALE_DRIVE_L", folder.path().c_str(), 1);
  folder.Fresh("other");
  const std::string other = "L:\\other";
  // Refused outright: the session goes on as it was.
  const std::pair<std::string, std::string> refused[] = {
      {"L:\\..", "Run"}, {"/tmp", "Run"}, {"L:\\", "..\\..\\Run"}, {"L:\\", "sub/Run"}, {"L:\\", ".."}};
  for (const auto& [dir, prefix] : refused) {
    control.RunCommand(Cmd(NetCmd::SetAutoSave, 1, 250, dir, prefix), "PC7:1");
    EXPECT_EQ(saveAndClear.m_prefix, "AutoSave") << dir << " " << prefix;
    EXPECT_EQ(saveAndClear.m_fileCounter, 2) << dir << " " << prefix;
  }
  control.RunCommand(Cmd(NetCmd::SetAutoSave, 1, 250, "L:\\", "Run"), "PC7:1");
  EXPECT_TRUE(saveAndClear.m_active);
  EXPECT_EQ(saveAndClear.m_count, 250u);
  EXPECT_EQ(saveAndClear.m_prefix, "Run");
  EXPECT_EQ(saveAndClear.m_fileCounter, 1);
  // The old series moved on to its next session.
  saveAndClear.m_prefix = "AutoSave";
  EXPECT_EQ(saveAndClear.ReadSessionNumber(), 2);

  control.RunCommand(Cmd(NetCmd::SetAutoSave, 0, 10, other, "X"), "PC7:1");
  EXPECT_FALSE(saveAndClear.m_active);
  EXPECT_EQ(saveAndClear.m_folder, other);
  unsetenv("NORVALE_DRIVE_L");
}

TEST_F(NetCommandTest, JoinLeaveAndIgnoredCommands) {
  control.RunCommand(Cmd(NetCmd::Join), "PC7:2");
  control.RunCommand(Cmd(NetCmd::Join), "pc7:2");
  control.RunCommand(Cmd(NetCmd::Join), "PC8:1");
  EXPECT_EQ(control.GetPeers(), (std::vector<std::string>{"PC7:2", "PC8:1"}));
  control.RunCommand(Cmd(NetCmd::Leave), "pc7:2");
  EXPECT_EQ(control.GetPeers(), std::vector<std::string>{"PC8:1"});

  Add(1, "kept");
  CViewScheme before = schemes.m_current;
  for (BYTE c : {BYTE{NetCmd::CriticalEvent}, BYTE{0}, BYTE{9}, BYTE{255}})
    control.RunCommand(Cmd(c, 1, 1, folder / "c.lgr", "b", "c"), "PC8:1");
  EXPECT_TRUE(CViewScheme::IsEqual(before, schemes.m_current));
  EXPECT_EQ(store.GetEventCount(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder / "c.lgr"));
  EXPECT_EQ(control.GetPeers(), std::vector<std::string>{"PC8:1"});
}

TEST_F(NetCommandTest, PeersAreBoundedAndTheFirstToJoinIsForgottenFirst) {
  const size_t max = CLoggerNetworkControl::kMaxPeers;
  for (size_t i = 0; i < max + 10; ++i) control.RunCommand(Cmd(NetCmd::Join), "PC" + std::to_string(i) + ":1");
  std::vector<std::string> peers = control.GetPeers();
  ASSERT_EQ(peers.size(), max);
  EXPECT_EQ(peers.front(), "PC10:1");
  EXPECT_EQ(peers.back(), "PC" + std::to_string(max + 9) + ":1");
  // A peer already there joins again without taking a second place.
  control.RunCommand(Cmd(NetCmd::Join), "pc10:1");
  EXPECT_EQ(control.GetPeers(), peers);
  // No member has an id this long: it never joins, and nobody is forgotten for it.
  control.RunCommand(Cmd(NetCmd::Join), std::string(CAsyncNetFilter::kMaxSenderId, 'x') + ":1");
  EXPECT_EQ(control.GetPeers(), peers);
}

TEST(OpenControlTest, EmptySubChannelOpensNothing) {
  CLoggerNetworkControl control;
  EXPECT_TRUE(control.OpenControl("", 1));
  EXPECT_TRUE(control.OpenControl(nullptr, 1));
  EXPECT_FALSE(control.IsOpen());
  EXPECT_FALSE(control.SendJoin("ALPHA"));
}

// A peer that records the commands it receives.
class Peer : public CLoggerNetworkControl {
 public:
  std::vector<NetCmd> received;
  int rawCount = 0;

 protected:
  void OnDataMessage(const BYTE* data, DWORD length, const std::string& senderId) override {
    ++rawCount;
    NetCmd c;
    if (ParseNetCmd(data, length, c)) received.push_back(c);
    CLoggerNetworkControl::OnDataMessage(data, length, senderId);
  }
};

class NetControlOverSlots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lognet::UseTestNetwork(); }
};

TEST_F(NetControlOverSlots, CriticalEventsGoToJoinedPeersOnly) {
  Peer logger, joined, bystander;
  ASSERT_TRUE(logger.OpenControl("Logger", 1));
  ASSERT_TRUE(joined.OpenControl("Logger", 1));
  ASSERT_TRUE(bystander.OpenControl("Logger", 1));
  EXPECT_TRUE(logger.SendCriticalEvent("nobody listens", "a.c", 1, 0));  // empty list: success

  ASSERT_TRUE(joined.SendJoin(logger.GetSenderId().c_str()));
  ASSERT_TRUE(PumpUntil([&] { return logger.GetPeers().size() == 1; }));
  EXPECT_EQ(logger.GetPeers(), std::vector<std::string>{joined.GetSenderId()});

  ASSERT_TRUE(logger.SendCriticalEvent("boom", "C:\\src\\x.c", 42, 3));
  ASSERT_TRUE(PumpUntil([&] { return joined.received.size() == 1; }));
  const NetCmd& c = joined.received[0];
  EXPECT_EQ(c.command, NetCmd::CriticalEvent);
  EXPECT_EQ(c.a, 42);
  EXPECT_EQ(c.b, 3);
  EXPECT_EQ(c.s1, "boom");
  EXPECT_EQ(c.s2, "C:\\src\\x.c");

  // A payload that is cut or unterminated is dropped before any command runs.
  const BYTE cut[] = {NetCmd::Join, 0, 0, 0, 0, 0, 0, 0};
  const BYTE open[] = {NetCmd::Join, 0, 0, 0, 0, 0, 0, 0, 0, 'x', 0, 'y'};
  ASSERT_TRUE(bystander.SendData(cut, sizeof cut, logger.GetSenderId()));
  ASSERT_TRUE(bystander.SendData(open, sizeof open, logger.GetSenderId()));
  ASSERT_TRUE(bystander.SendLeave(logger.GetSenderId().c_str()));  // a whole command, after them
  ASSERT_TRUE(PumpUntil([&] { return logger.rawCount == 4; }));
  EXPECT_EQ(logger.GetPeers(), std::vector<std::string>{joined.GetSenderId()});
  EXPECT_EQ(bystander.rawCount, 0);

  ASSERT_TRUE(joined.SendLeave(logger.GetSenderId().c_str()));
  ASSERT_TRUE(PumpUntil([&] { return logger.GetPeers().empty(); }));
}

}  // namespace
