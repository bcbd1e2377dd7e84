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
#include <string>
#include <thread>
#include <vector>

#include "logger/AsyncGlobalComm.h"
#include "logger/LgrFile.h"
#include "logger/LoggerNetworkControl.h"
#include "logger_client.h"
#include "logger_net_test_support.h"
#include "logger_test_support.h"

NV_TEST_SANDBOX();

namespace {

// Waits in real time for a condition another process makes true.
bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    lognet::PumpFor(20);
  }
  return true;
}

// The events of a saved log; -1 while there is no readable file.
long EventsIn(const std::string& path) {
  std::vector<BYTE> bytes = ReadAll(path);
  LgrImage image;
  return !bytes.empty() && CLgrFile::Parse(bytes.data(), bytes.size(), image) ? static_cast<long>(image.events.size())
                                                                                 : -1;
}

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

std::string ReadValue(const char* key, const char* name) {
  HKEY h = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return "<no key>";
  char text[512] = {};
  DWORD size = sizeof text - 1, type = 0;
  std::string value = "<no value>";
  if (RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS) {
    if (type == REG_DWORD && size == 4) {
      DWORD v;
      std::memcpy(&v, text, 4);
      value = std::to_string(v);
    } else {
      value = text;
    }
  }
  RegCloseKey(h);
  return value;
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
