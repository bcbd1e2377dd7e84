// The Logger program as a user runs it, on a private X server: it starts
// with a registry and session of its own, a sender process logs 1,000
// events through the client library, a peer has the log saved over the
// network group, and a remote close over the info group ends the program
// with exit status 0. SIGTERM ends it as its close box does, its settings
// written. Started for COM it shows no window and ends.
#include <gtest/gtest.h>

#include <win/registry.h>
#include <win/testsandbox.h>
#include <win/xservertest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "logger/AsyncGlobalComm.h"
#include "logger/LgrFile.h"
#include "logger/LoggerNetworkControl.h"
#include "logger/Workspace.h"
#include "logger_client.h"
#include "logger_program_test_support.h"

NV_TEST_SANDBOX();

namespace {

TEST(LoggerProgram, LogsSavesOverTheNetworkAndClosesRemotely) {
  lognet::UseTestNetwork();
  nv::test::PrivateXServer x(1024, 768);
  if (!x.Ok()) GTEST_SKIP() << x.Why();
  TempFolder tmp;
  // A peer may have the log saved inside a drive's folder only: drive L is
  // this test's folder.
  nv::test::ChildProcess logger(LOGGER_PROGRAM, {},
                                {"DISPLAY=" + x.Display(), "NORVALE_DISPLAY=x11", "NORVALE_DRIVE_L=" + tmp.path().string()});
  ASSERT_TRUE(WaitFor([] { return LoggerFindWindow() != nullptr; })) << "the intake window never came";

  WORD port = LoggerRegisterPort("Program test");
  ASSERT_NE(port, 0);
  CLoggerNetworkControl peer;
  ASSERT_TRUE(peer.OpenControl("Logger", 1));
  // Events reach the store once the list view exists, a moment after the
  // intake window: probe until a saved log holds one, then start afresh.
  int probes = 0;
  ASSERT_TRUE(WaitFor([&] {
    const std::string name = "probe" + std::to_string(++probes) + ".lgr";
    const std::string probe = tmp / name;
    LoggerSendEvent(port, 2, "probe", "probe.c", 1);
    peer.SendSaveLog(("L:\\" + name).c_str(), "ALPHA:1");
    return WaitFor([&] { return EventsIn(probe) >= 0; }, 5) && EventsIn(probe) > 0;
  }, 60));
  // The list view exists by now, and the log files' type was registered before it,
  // for the file manager to open them in this program.
  {
    char text[512] = {};
    LONG size = sizeof text;
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".lgr", text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "Logger.Document");
    size = sizeof text;
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "Logger.Document\\shell\\open\\command", text, &size),
              ERROR_SUCCESS);
    EXPECT_NE(std::string(text).find("norvale-logger\" \"%1\""), std::string::npos) << text;
  }
  ASSERT_TRUE(peer.SendClearLog("ALPHA:1"));
  const std::string empty = tmp / "empty.lgr";
  ASSERT_TRUE(WaitFor([&] {
    peer.SendSaveLog("L:\\empty.lgr", "ALPHA:1");
    return WaitFor([&] { return EventsIn(empty) >= 0; }, 5) && EventsIn(empty) == 0;
  }));

  nv::test::ChildProcess sender(LOGGER_SENDER, {"many:" + std::to_string(port) + ":1000"});
  ASSERT_EQ(sender.Line(60000), "1000");
  const std::string path = tmp / "saved.lgr";
  ASSERT_TRUE(peer.SendSaveLog("L:\\saved.lgr", "ALPHA:1"));
  EXPECT_TRUE(WaitFor([&] { return EventsIn(path) == 1000; })) << EventsIn(path);
  peer.Close();

  CAsyncGlobalComm info;
  ASSERT_TRUE(info.Open("Info", "Logger", 1));
  ASSERT_TRUE(info.SendCommand(AsyncNetTarget("ALPHA:1"), 2));
  EXPECT_EQ(logger.Wait(), 0);
  info.Close();
}

// A logout or a shutdown sends SIGTERM: the Logger closes as its close box
// closes it and ends through ExitInstance, which writes the settings and the
// current view scheme. On the headless display nobody can answer "Save
// changes?": the close answers "don't save" and the program ends (exit 0).
TEST(LoggerProgram, SigtermClosesItAndItsSettingsAreWritten) {
  lognet::UseTestNetwork();
  RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale\\Logger");
  TempFolder tmp;
  nv::test::ChildProcess logger(LOGGER_PROGRAM, {},
                                {"NORVALE_DISPLAY=headless", "NORVALE_DRIVE_L=" + tmp.path().string()});
  ASSERT_TRUE(WaitFor([] { return LoggerFindWindow() != nullptr; })) << "the intake window never came";
  WORD port = LoggerRegisterPort("Signal test");
  ASSERT_NE(port, 0);
  CLoggerNetworkControl peer;
  ASSERT_TRUE(peer.OpenControl("Logger", 1));
  // The document has events (so the close has a question to ask) and the
  // current view scheme was changed over the network; the save that follows
  // both commands in the same queue tells that they were handled.
  int probes = 0;
  ASSERT_TRUE(WaitFor([&] {
    const std::string name = "probe" + std::to_string(++probes) + ".lgr";
    LoggerSendEvent(port, 2, "before the signal", "signal.c", 7);
    peer.SendSaveLog(("L:\\" + name).c_str(), "ALPHA:1");
    return WaitFor([&] { return EventsIn(tmp / name) >= 0; }, 5) && EventsIn(tmp / name) > 0;
  }, 60));
  ASSERT_TRUE(peer.SendSetCriterion(2, 0, "", "1", "", "ALPHA:1"));
  ASSERT_TRUE(peer.SendSaveLog("L:\\after.lgr", "ALPHA:1"));
  ASSERT_TRUE(WaitFor([&] { return EventsIn(tmp / "after.lgr") > 0; }));
  peer.Close();
  // Not written before the program ends.
  EXPECT_NE(ReadValue("Software\\Norvale\\Logger\\Criteria", "Lvl Critical"), "1");

  ASSERT_EQ(kill(logger.Pid(), SIGTERM), 0);
  EXPECT_EQ(logger.Wait(), 0);
  EXPECT_EQ(ReadValue("Software\\Norvale\\Logger\\General", "SaveAndClear_LogsCount"), "100000");
  EXPECT_EQ(ReadValue("Software\\Norvale\\Logger\\General", "SaveAndClear_FilenamePrefix"), "AutoSave");
  EXPECT_EQ(ReadValue("Software\\Norvale\\Logger\\Criteria", "Lvl Critical"), "1");
}

// The headless Logger in its loop: its intake up, a port of this test
// registered, and a peer's save answered (the window and its list view are
// there, and a signal finds its close).
struct HeadlessLogger {
  explicit HeadlessLogger(const TempFolder& tmp)
      : program(LOGGER_PROGRAM, {}, {"NORVALE_DISPLAY=headless", "NORVALE_DRIVE_L=" + tmp.path().string()}) {
    if (!WaitFor([] { return LoggerFindWindow() != nullptr; })) return;
    port = LoggerRegisterPort("Program test");
    if (port == 0 || !peer.OpenControl("Logger", 1)) return;
    static int probes = 0;  // a file of this run's, never one of an earlier Logger's
    started = WaitFor([&] {
      const std::string name = "probe" + std::to_string(++probes) + ".lgr";
      LoggerSendEvent(port, 2, "probe", "probe.c", 1);
      peer.SendSaveLog(("L:\\" + name).c_str(), "ALPHA:1");
      return WaitFor([&] { return EventsIn(tmp / name) >= 0; }, 5) && EventsIn(tmp / name) > 0;
    }, 60);
  }
  // As a logout ends it: through its close, its settings written.
  int End() {
    peer.Close();
    kill(program.Pid(), SIGTERM);
    return program.Wait();
  }
  nv::test::ChildProcess program;
  CLoggerNetworkControl peer;
  bool started = false;
  WORD port = 0;
};

// A tool of the current view scheme opens its command for an event its
// criterion matches, as the user set it up in the settings: here a shell that
// writes into a file of its folder.
TEST(LoggerProgram, AToolOpensItsCommandForAMatchingEvent) {
  lognet::UseTestNetwork();
  RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale\\Logger");
  TempFolder tmp;
  const char* criteria = "Software\\Norvale\\Logger\\Criteria";
  SetValue(criteria, "Txt Tool 1", "start the tool");
  SetValue(criteria, "Cmd Tool 1", "/bin/sh");
  SetValue(criteria, "Args Tool 1", "-c \"echo started >> tool.txt\"");
  SetValue(criteria, "Folder Tool 1", tmp.path().string());
  HeadlessLogger logger(tmp);
  ASSERT_TRUE(logger.started) << "the Logger never answered";
  ASSERT_TRUE(LoggerSendEvent(logger.port, 2, "nothing for the tool", "tool.c", 1));
  ASSERT_TRUE(LoggerSendEvent(logger.port, 2, "please start the tool", "tool.c", 2));
  EXPECT_TRUE(WaitFor([&] { return ReadText(tmp / "tool.txt") == "started\n"; })) << ReadText(tmp / "tool.txt");
  EXPECT_EQ(logger.End(), 0);
}

// A peer's SaveLog without a path saves every event into the next file of the
// series, and that file joins the recent files; the list is written when the
// Logger ends and read at its next start.
TEST(LoggerProgram, APeersSaveWithoutAPathIsARecentFileThatOutlivesARestart) {
  lognet::UseTestNetwork();
  RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale\\Logger");
  TempFolder tmp;
  const std::string series = tmp / "Remote Session 01 - #0001.lgr";
  {
    HeadlessLogger logger(tmp);
    ASSERT_TRUE(logger.started) << "the Logger never answered";
    ASSERT_TRUE(logger.peer.SendSetAutoSave(false, 1000, "L:\\", "Remote", "ALPHA:1"));
    ASSERT_TRUE(logger.peer.SendSaveLog("", "ALPHA:1"));
    ASSERT_TRUE(WaitFor([&] { return EventsIn(series) > 0; })) << series;
    EXPECT_EQ(logger.End(), 0);
  }
  const std::string recent = ReadValue("Software\\Norvale\\Logger\\Recent File List", "File1");
  ASSERT_TRUE(std::filesystem::exists(recent)) << recent;
  EXPECT_TRUE(std::filesystem::equivalent(recent, series)) << recent;
  {
    HeadlessLogger again(tmp);
    ASSERT_TRUE(again.started);
    EXPECT_EQ(again.End(), 0);
  }
  EXPECT_EQ(ReadValue("Software\\Norvale\\Logger\\Recent File List", "File1"), recent);
}

// A damaged window placement (numbers whose width and height overflow an int)
// leaves the default placement: the Logger starts with its window and ends as
// usual, the sanitizers silent.
TEST(LoggerProgram, ADamagedWindowPlacementStartsWithTheDefaultOne) {
  lognet::UseTestNetwork();
  RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale\\Logger");
  SetValue("Software\\Norvale\\Logger\\Workspace", "MainFrame", "1,2147483647,-2147483648,-2147483648,2147483647");
  TempFolder tmp;
  HeadlessLogger logger(tmp);
  ASSERT_TRUE(logger.started) << "the Logger never answered";
  EXPECT_NE(::FindWindowEx(nullptr, nullptr, nullptr, "Logger 4.0 - Untitled"), nullptr);
  EXPECT_EQ(logger.End(), 0);
  // Its own placement is written back at the close.
  int show = 0;
  RECT r{};
  const std::string written = ReadValue("Software\\Norvale\\Logger\\Workspace", "MainFrame");
  ASSERT_TRUE(ParsePlacement(written, show, r)) << written;
  EXPECT_TRUE(IsPlausiblePlacement(show, r)) << written;
}

TEST(LoggerProgram, StartedForComItShowsNoWindowAndEnds) {
  lognet::UseTestNetwork();
  setenv("NORVALE_DISPLAY", "headless", 1);
  RegDeleteKey(HKEY_CLASSES_ROOT, ".lgr");
  EXPECT_EQ(nv::test::RunProgram({LOGGER_PROGRAM, "/Embedding"}), 0);
  EXPECT_EQ(LoggerFindWindow(), nullptr);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".lgr", 0, KEY_READ, &key), ERROR_SUCCESS);
}

}  // namespace
