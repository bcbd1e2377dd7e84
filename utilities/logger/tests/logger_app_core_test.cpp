// The window-free part of the application: CRegistryKey, the general settings,
// the add-in port list and its registry layout, ports kept alive by their
// events, and the port list under concurrent change and reads.
#include <gtest/gtest.h>

#include <win/registry.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "logger/LoggerAppCore.h"
#include "logger/RegistryKey.h"
#include "logger_test_support.h"

namespace {

// Each test built on this fixture starts and ends without the Norvale subtree, so stored values
// cannot pass from one test to the next. Key and settings tests write through one object and read
// back through another or after a reload. Port tests fill the registry first, then let a
// CLoggerAppCore load it, or append ports by hand, and compare the list as "class text:port id"
// strings. Recording hooks take the place of port activation there. The last test changes the list
// on a second thread while the test thread walks it.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { SHDeleteKey(HKEY_CURRENT_USER, "Software\\Norvale"); }
  void TearDown() override { SHDeleteKey(HKEY_CURRENT_USER, "Software\\Norvale"); }
};

using RegistryKeyTest = RegistryTest;

TEST_F(RegistryKeyTest, ValuesBelowTheBaseKey) {
  CRegistryKey key(HKEY_CURRENT_USER, "Norvale", "Logger", "Part");
  // Nothing exists below the base yet, so a read of a missing subkey must give the caller's
  // default.
  EXPECT_EQ(key.GetInt("Sub", "N", 7), 7);
  EXPECT_TRUE(key.SetInt("Sub", "N", -3));
  EXPECT_EQ(key.GetInt("Sub", "N", 7), -3);
  EXPECT_EQ(key.GetString("Sub", "S"), "");
  EXPECT_EQ(key.GetString("Sub", "S", "dflt"), "dflt");
  EXPECT_TRUE(key.SetString("Sub", "S", "text"));
  EXPECT_EQ(key.GetString("Sub", "S"), "text");
  EXPECT_EQ(key.GetInt("Sub", "S", 9), 9);  // not four bytes
  const BYTE bytes[] = {1, 0, 2};
  EXPECT_TRUE(key.SetBinary("Sub", "B", bytes, 3));
  std::vector<BYTE> back;
  ASSERT_TRUE(key.GetBinary("Sub", "B", back));
  EXPECT_EQ(back, (std::vector<BYTE>{1, 0, 2}));
  // A failed read also empties the vector, which still held {1, 0, 2} from the read before.
  EXPECT_FALSE(key.GetBinary("Sub", "Missing", back));
  EXPECT_TRUE(back.empty());

  // Another spelling of the path names the same key.
  CRegistryKey other(HKEY_CURRENT_USER, "NORVALE", "logger", "part");
  EXPECT_EQ(other.GetString("SUB", "s"), "text");

  // No text deletes the value; no value name deletes the whole subkey.
  EXPECT_TRUE(key.SetString("Sub", "S", nullptr));
  EXPECT_EQ(key.GetString("Sub", "S", "gone"), "gone");
  // N is still there, so the null text removed S alone; after the null value name below, N falls
  // back to its default too.
  EXPECT_EQ(key.GetInt("Sub", "N", 7), -3);
  EXPECT_TRUE(key.SetString("Sub", nullptr, nullptr));
  EXPECT_EQ(key.GetInt("Sub", "N", 7), 7);

  // A default longer than the buffer is cut with room for the terminator.
  char buf[5];
  EXPECT_TRUE(key.GetStringBuf("Sub", "none", "abcdefgh", buf, sizeof buf));
  EXPECT_STREQ(buf, "abcd");
  key.SetString("Sub", "long", "0123456789");
  // The text needs 11 bytes with its terminator and buf has 5. The call still returns true, and a
  // null default counts as empty text.
  EXPECT_TRUE(key.GetStringBuf("Sub", "long", nullptr, buf, sizeof buf));
  EXPECT_STREQ(buf, "");  // the value does not fit: the (empty) default

  // A key built without a path has no base to open: reads give the default and writes report
  // failure.
  CRegistryKey unset;
  EXPECT_EQ(unset.OpenBase(), nullptr);
  EXPECT_EQ(unset.GetInt("a", "b", 5), 5);
  EXPECT_FALSE(unset.SetInt("a", "b", 1));
}

using GeneralSettingsTest = RegistryTest;

TEST_F(GeneralSettingsTest, DefaultsRoundTripAndBaseIdCorrection) {
  CLoggerAppCore app;
  app.SetProfile("Logger 2", 1);
  app.LoadGeneralSettings();
  EXPECT_EQ(app.m_settings.saveAndClearCount, 100000);
  EXPECT_EQ(app.m_settings.saveAndClearPrefix, "AutoSave");
  EXPECT_EQ(app.m_settings.baseId, 1);
  app.m_settings.useRemoteEditor = 1;
  app.m_settings.remoteComputerName = "PC7";
  app.m_settings.saveAndClearFolder = "C:\\logs";
  app.SaveGeneralSettings();
  CRegistryKey key(HKEY_CURRENT_USER, "Norvale", "Logger 2");
  EXPECT_EQ(key.GetString("General", "RemoteComputerName"), "PC7");
  // The default profile's key must stay untouched, which shows that the save followed the name
  // given to SetProfile.
  EXPECT_EQ(CRegistryKey(HKEY_CURRENT_USER, "Norvale", "Logger").GetString("General", "RemoteComputerName"), "");

  // Stored ids outside 1..5000 load as 1, while 5000 and 17 load unchanged. The first element
  // spells out std::pair because the list's element type is deduced from it.
  for (auto [stored, read] : {std::pair{0, 1}, {-4, 1}, {5001, 1}, {5000, 5000}, {17, 17}}) {
    app.WriteBaseId(stored);
    app.LoadGeneralSettings();
    EXPECT_EQ(app.m_settings.baseId, read) << stored;
    // Writing the base id alone must leave the other saved settings as they were.
    EXPECT_EQ(app.m_settings.remoteComputerName, "PC7");
  }
}

// Only the low 16 bits take part in the addition. For -1/100, -100 is 0xFFFFFF9C; 0xFF9C + 0x64
// gives 0x10000, whose carry is dropped, so the result is 0xFFFF0000 and not 0.
TEST(AddInPortNumberTest, InstanceTimesHundredPlusIdOnTheLowHalf) {
  struct Case {
    int instance;
    LONG id;
    LONG number;
  } cases[] = {
      {0, 0, 0}, {0, 1, 1}, {1, 0, 100}, {1, 2, 102}, {-1, 0, -100}, {-1, 100, static_cast<LONG>(0xFFFF0000)},
      {700, 0xFFFF, static_cast<LONG>(0x1116F)},  // 70000 + 0xFFFF: the carry stays out of the high half
  };
  for (const Case& c : cases) EXPECT_EQ(AddInPortNumber(c.instance, c.id), c.number) << c.instance << "/" << c.id;
}

class PortListTest : public RegistryTest {
 protected:
  // The override replaces the base step, so it has to call it. The hooks must set m_active
  // themselves and record each call; returning true reports a successful activation.
  void SetUp() override {
    RegistryTest::SetUp();
    app.SetProfile("Logger", 0);
    app.m_activatePort = [this](CAddInPort& p) {
      activated.push_back(p.m_classText + ":" + std::to_string(p.m_portId));
      p.m_active = true;
      return true;
    };
    app.m_deactivatePort = [this](CAddInPort& p) {
      deactivated.push_back(p.m_classText + ":" + std::to_string(p.m_portId));
      p.m_active = false;
    };
  }

  void Install(const char* name, const char* display) {
    CRegistryKey(HKEY_CURRENT_USER, "Norvale", "Logger", "AddIns").SetString(name, "DisplayName", display);
  }
  // Both lists hold one byte per port. With withIds false the "Port IDs" value is not written at
  // all, which differs from storing an empty one.
  void Configure(const char* name, int count, std::vector<BYTE> active, std::vector<BYTE> ids, bool withIds) {
    CRegistryKey profile(HKEY_CURRENT_USER, "Norvale", "Logger");
    std::string section = std::string("AddIns\\") + name;
    profile.SetInt(section.c_str(), "NumOfPorts", count);
    profile.SetBinary(section.c_str(), "PortsActive", active.data(), static_cast<DWORD>(active.size()));
    if (withIds) profile.SetBinary(section.c_str(), "Port IDs", ids.data(), static_cast<DWORD>(ids.size()));
  }
  // The cast is unchecked, so it holds only while the list contains nothing but CAddInPort
  // objects.
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    for (const CPortRef& p : app.GetPorts())
      out.push_back(static_cast<CAddInPort*>(p.get())->m_classText + ":" + std::to_string(p->m_portId));
    return out;
  }
  // The bare pointer keeps nothing alive: use it only while the list or an event still refers to
  // the port.
  CAddInPort* Port(int i) { return static_cast<CAddInPort*>(app.GetPort(i).get()); }

  // Before the app: its destructor deactivates what is still listed.
  std::vector<std::string> activated, deactivated;
  CLoggerAppCore app;
};

TEST_F(PortListTest, LoadAddInsFromTheRegistryLayout) {
  Install("Alpha.AddIn", "Alpha");
  Install("Beta.AddIn", "Beta");
  Install("{0D1E2F30-1111-2222-3333-444455556666}", "Gamma");
  Configure("Alpha.AddIn", 3, {1, 0, 1}, {}, false);
  Configure("Beta.AddIn", 3, {}, {0, 2}, true);
  Configure("{0D1E2F30-1111-2222-3333-444455556666}", 0, {0}, {}, false);  // 0 ports count as 1
  app.LoadAddIns();
  // Alpha has no stored ids and gets 0, 1, 2. Beta has three ports but two ids, 0 and 2; its third
  // port comes out as 2 as well, so loading does not weed out duplicate ids.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Alpha.AddIn:0", "Alpha.AddIn:1", "Alpha.AddIn:2", "Beta.AddIn:0",
                                                "Beta.AddIn:2", "Beta.AddIn:2",
                                                "{0D1E2F30-1111-2222-3333-444455556666}:0"}));
  // Only a nonzero byte activates its port: {1, 0, 1} starts Alpha's ports 0 and 2, and Beta's
  // empty list starts none.
  EXPECT_EQ(activated, (std::vector<std::string>{"Alpha.AddIn:0", "Alpha.AddIn:2"}));
  // The shown number is the port id plus one: id 2 reads as "Alpha 3".
  EXPECT_EQ(Port(2)->GetDisplayText(false), "Alpha 3");
  EXPECT_EQ(Port(3)->m_displayName, "Beta");
}

TEST_F(PortListTest, SaveAddInsUnderTheLowerCaseName) {
  Install("Alpha.AddIn", "Alpha");
  Configure("Alpha.AddIn", 2, {0, 1}, {0, 5}, true);
  app.LoadAddIns();
  // The flags are turned round from the stored {0, 1}, so the {1, 0} found after saving can only
  // come from the live ports.
  Port(0)->m_active = true;
  Port(1)->m_active = false;
  app.SaveAddIns();
  CRegistryKey profile(HKEY_CURRENT_USER, "Norvale", "Logger");
  std::vector<BYTE> active, ids;
  ASSERT_TRUE(profile.GetBinary("AddIns\\alpha.addin", "PortsActive", active));
  ASSERT_TRUE(profile.GetBinary("AddIns\\alpha.addin", "Port IDs", ids));
  EXPECT_EQ(active, (std::vector<BYTE>{1, 0}));
  EXPECT_EQ(ids, (std::vector<BYTE>{0, 5}));
  EXPECT_EQ(profile.GetInt("AddIns\\alpha.addin", "NumOfPorts", 0), 2);
  // The registry takes it for the same key: a new instance loads what was saved.
  CLoggerAppCore again;
  // No SetProfile call comes before this, so the load relies on the starting profile being the
  // same "Logger" key.
  again.LoadAddIns();
  ASSERT_EQ(again.GetPortCount(), 2);
  EXPECT_EQ(again.GetPort(1)->m_portId, 5);
}

TEST_F(PortListTest, PortListOperations) {
  struct Case {
    const char* name;
    std::vector<BYTE> ids;
    const char* op;  // "add" or "remove"
    int which;       // index of the port the operation is given
    // For "add" this is the list index of the new port, for "remove" 1 when the port went and 0
    // when it was refused. With ids {0, 2}, adding fills the gap with id 1 at index 1.
    int result;
    std::vector<std::string> after;
  } cases[] = {
      {"gap", {0, 2}, "add", 0, 1, {"A:0", "A:1", "A:2", "B:0"}},
      {"no gap", {0, 1}, "add", 1, 2, {"A:0", "A:1", "A:2", "B:0"}},
      {"other add-in", {0}, "add", 1, 2, {"A:0", "B:0", "B:1"}},
      {"remove one of two", {0, 1}, "remove", 0, 1, {"A:1", "B:0"}},
      {"remove the only one", {0}, "remove", 1, 0, {"A:0", "B:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the list keeps the cases independent; RemovePort could not do it, as it refuses an
    // add-in's only port.
    app.DeleteAllPorts();
    for (BYTE id : c.ids) {
      auto* p = new CAddInPort;
      p->m_classText = "A";
      p->m_portId = id;
      app.AppendPort(p);
    }
    auto* b = new CAddInPort;
    b->m_classText = "B";
    app.AppendPort(b);
    CAddInPort* given = Port(c.which);
    int result = std::string(c.op) == "add" ? app.AddPort(*given) : app.RemovePort(given) ? 1 : 0;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Listed(), c.after);
  }
  // This port is never appended and serves only to name an add-in. An unlisted add-in gives -1 and
  // a count of 0, while "a" matches the one "A" port left by the last case.
  CAddInPort stranger;
  stranger.m_classText = "Z";
  EXPECT_EQ(app.AddPort(stranger), -1);
  EXPECT_EQ(app.CountPortsOfAddIn(stranger), 0);
  stranger.m_classText = "a";
  EXPECT_EQ(app.CountPortsOfAddIn(stranger), 1);
}

// Bases are destroyed in reverse order, so the event store goes before the app and its ports.
class PortLifetimeTest : public PortListTest, public LgrFixture {};

TEST_F(PortLifetimeTest, EventsKeepRemovedAndDeletedPorts) {
  for (int id = 0; id < 2; ++id) {
    auto* p = new CAddInPort;
    p->m_classText = "A";
    p->m_displayName = "Bus";
    p->m_portId = id;
    app.AppendPort(p);
  }
  Port(0)->m_active = true;
  auto format = std::make_shared<TraceFormat>();
  format->SetTraceFormatText("value %d");
  // Only port 0 gets a format for trace id 5, which is why only the first event's text is spelled
  // out below.
  Port(0)->SetTraceFormat(5, format);
  {
    // The event holds a port itself, so the block ends its life before the removals; afterwards
    // only the stored events can keep the ports.
    CLogEvent e;
    e.m_port = Port(0);
    e.m_traceId = 5;
    e.m_arguments = {42, 0, 0, 0};
    e.m_flags = LEF_ARGUMENTS | LEF_TRACE_ID;
    store.AddNewEvent(e);
    e.m_port = Port(1);
    store.AddNewEvent(e);
  }
  // The texts are built anew from each event's port on every call, under the event lock, so the
  // second call would fail if a port's name or formats were gone.
  auto texts = [&] {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    for (const CLogEvent& ev : store.Events()) out.push_back(ev.GetPortName() + "|" + ev.GetDisplayText());
    return out;
  };
  std::vector<std::string> before = texts();
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[0], "Bus 1|value 42");

  ASSERT_TRUE(app.RemovePort(Port(0)));
  EXPECT_EQ(deactivated, std::vector<std::string>{"A:0"});
  EXPECT_EQ(app.GetPortCount(), 1);
  app.DeleteAllPorts();
  EXPECT_EQ(app.GetPortCount(), 0);
  // Both ports are out of every list; the events still show what they showed.
  EXPECT_EQ(texts(), before);
}

TEST_F(PortListTest, ListChangesAgainstReadsOnAnotherThread) {
  std::atomic<bool> stop{false};
  std::thread intake([&] {
    for (int round = 0; round < 300; ++round) {
      auto* p = new CAddInPort;
      p->m_classText = "A";
      p->m_displayName = "Bus";
      p->m_portId = round % 3;
      // The name is set before the port becomes visible, as the reader checks it at once. Formats
      // and paths follow afterwards on purpose, to meet lookups; p stays valid because only this
      // thread removes ports.
      app.AppendPort(p);
      auto format = std::make_shared<TraceFormat>();
      format->SetTraceFormatText("round %d");
      p->SetTraceFormat(static_cast<DWORD>(round), format);
      p->GetFileRegistry().AddSourcePath(static_cast<DWORD>(round + 1), "C:\\src\\r" + std::to_string(round) + ".c");
      // One port goes for every two added, so the list grows to 25 before each full clearing at
      // rounds 49, 99 and so on.
      if (round % 2) app.RemovePort(Port(0));
      if (round % 50 == 49) app.DeleteAllPorts();
    }
    stop = true;
  });
  size_t reads = 0;
  while (!stop) {
    for (const CPortRef& p : app.GetPorts()) {
      std::string text = p->GetDisplayText(false);
      // Ids run from 0 to 2, so only the prefix is fixed. EXPECT is needed here: a failing ASSERT
      // would return with the thread unjoined, and its destructor would end the program.
      EXPECT_EQ(text.rfind("Bus ", 0), 0u);
      // The results of both lookups are ignored, since a miss is normal; they are here to run
      // while the other thread adds formats and paths.
      p->FindTraceFormat(static_cast<DWORD>(reads % 300));
      p->ResolvePath("r1.c");
      ++reads;
    }
  }
  // The save must see a settled list, which is empty by now because round 299 also clears it.
  intake.join();
  app.SaveAddIns();
}

}  // namespace
