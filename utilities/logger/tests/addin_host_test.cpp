// The add-in host through COM, with the test add-in as a shared object and as
// a local server (a process of its own): activation from the registry layout
// and its failures at each step, the port numbers of the first and second
// instance, every sink call through the vtable, through IDispatch and across
// processes, every add-in call made on the intake thread whichever thread
// asked, Setup while the asking thread keeps dispatching, and a removed port
// whose listed events keep it.
#include <gtest/gtest.h>

#include <win/childprocess.h>
#include <win/kernel.h>
#include <win/registry.h>
#include <win/user.h>
#include <win/waittest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestAddIn.h"
#include "logger/AddInHost.h"
#include "logger/AddInPort.h"
#include "logger/LogIntake.h"
#include "logger/LoggerAppCore.h"
#include "logger/RegistryKey.h"
#include "logger_test_support.h"

namespace {

// One line of the add-in's log, split into fields. port is -1 for calls made before SetPortId has
// given the add-in a number, as in "Create -1".
struct Call {
  std::string name;
  long port = 0;
  int pid = 0;
  unsigned long tid = 0;
  // What follows the thread id, kept as text; for sink calls this is the result in eight hex
  // digits, such as "80004001".
  std::string tail;
};

// A list view double: what the sinks hand the view.
struct ViewDouble {
  std::vector<WPARAM> updates;
  std::vector<std::string> columns;  // "name=width"
  HWND hwnd = nullptr;

  // Messages sent while CreateWindow is still running arrive before the user data is set, so self
  // can be null. The setup message needs no object and is answered either way.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<ViewDouble*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self && msg == WM_LOGGER_VIEW_UPDATE) self->updates.push_back(wp);
    if (self && msg == WM_LOGGER_VIEW_COLUMNS) {
      // Both parameters are pointers to VARIANTs holding arrays, BSTR names and LONG widths. The
      // elements are copied into strings here because the data pointers hold only until
      // SafeArrayUnaccessData.
      const VARIANT* names = reinterpret_cast<const VARIANT*>(wp);
      const VARIANT* widths = reinterpret_cast<const VARIANT*>(lp);
      BSTR* n = nullptr;
      LONG* w = nullptr;
      SafeArrayAccessData(names->parray, reinterpret_cast<void**>(&n));
      SafeArrayAccessData(widths->parray, reinterpret_cast<void**>(&w));
      // The names array alone sets the count, so the widths array must have at least as many
      // elements.
      for (ULONG i = 0; i < names->parray->rgsabound[0].cElements; ++i)
        self->columns.push_back(nv::com::ToUtf8(n[i]) + "=" + std::to_string(w[i]));
      SafeArrayUnaccessData(names->parray);
      SafeArrayUnaccessData(widths->parray);
    }
    if (msg == LOGGER_TEST_SETUP_MESSAGE) {
      // Given a name already in use, CreateEvent opens the existing event, so this signals the one
      // the add-in waits on. Closing this handle leaves the event alive as long as the add-in
      // holds its own.
      HANDLE seen = CreateEvent(nullptr, TRUE, FALSE, LOGGER_TEST_SETUP_EVENT);
      SetEvent(seen);
      CloseHandle(seen);
    }
    return DefWindowProc(hwnd, msg, wp, lp);
  }
  ViewDouble() {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "AddInViewDouble";
    // The result is ignored: later ViewDoubles find the class already registered and use that
    // registration.
    RegisterClass(&wc);
    hwnd = CreateWindow("AddInViewDouble", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The window keeps a raw pointer to this object, so a ViewDouble must stay at its address
    // until its destructor destroys the window.
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ViewDouble() { DestroyWindow(hwnd); }
};

// Fixture that drives the add-ins from outside: Control writes the registry values they obey,
// Install lists them in the profile, StartIntake loads them, and Calls reads back what they
// logged. SetProfile must come before Install, which writes under the current profile name, and
// Install before StartIntake.
class AddInHostTest : public ::testing::Test, public LgrFixture {
 protected:
  // Runs once for the suite. A module that does not load leaves reg null, and the && chain then
  // ends with s_registered false, which makes SetUp fail each test instead of crashing here. The
  // server program is run only after the shared object has registered.
  static void SetUpTestSuite() {
    HMODULE module = LoadLibrary(LOGGER_TESTADDIN);
    auto reg = reinterpret_cast<HRESULT (*)()>(module ? reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")) : nullptr);
    s_registered = reg && SUCCEEDED(reg()) && nv::test::RunProgram({LOGGER_TESTADDIN_SERVER, "/RegServer"}) == 0;
  }

  void SetUp() override {
    ASSERT_TRUE(s_registered);
    // Clears what an interrupted run may have left. The "Log" value has to be written after this,
    // since it lives under the second key.
    SHDeleteKey(HKEY_CURRENT_USER, "Software\\Norvale");
    SHDeleteKey(HKEY_CURRENT_USER, "Software\\NorvaleTest");
    Control("Log", logPath);
    app.SetProfile("Logger", 0);
  }
  void TearDown() override {
    intake.Stop();  // lets go of the add-ins on the intake thread
    // Comes after Stop, so the add-ins are released while their ports still exist.
    app.DeleteAllPorts();
    SHDeleteKey(HKEY_CURRENT_USER, "Software\\NorvaleTest");
  }

  void Control(const char* name, const std::string& value) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, LOGGER_TEST_CONTROL_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    // The size counts the terminating null: "reset" is stored as 6 bytes. An empty string is
    // stored as a value of 1 byte, not removed, and a value stays in force until it is overwritten
    // or the key is deleted.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
  // An add-in with its ports as this instance's profile lists them.
  void Install(const std::string& name, int ports, std::vector<BYTE> active) {
    CRegistryKey(HKEY_CURRENT_USER, "Norvale", "Logger", "AddIns").SetString(name.c_str(), "DisplayName", "Test");
    CRegistryKey profile(HKEY_CURRENT_USER, "Norvale", app.GetProfileName().c_str());
    std::string section = "AddIns\\" + name;
    profile.SetInt(section.c_str(), "NumOfPorts", ports);
    // One byte per port, nonzero for active: {1, 0, 1} with 3 ports starts ports 0 and 2 and
    // leaves port 1 idle.
    profile.SetBinary(section.c_str(), "PortsActive", active.data(), static_cast<DWORD>(active.size()));
  }
  // Starts the intake, which loads the add-ins, and waits until it is done.
  void StartIntake() {
    ASSERT_TRUE(intake.Start());
    // The empty function is a barrier: it gets its turn on the intake thread only after the
    // loading done there at the start.
    ASSERT_TRUE(intake.RunOnIntakeThread([] {}));
  }
  // The pointer holds no reference; it is good only while the app's list or a stored event keeps
  // the port.
  CAddInPort* Port(int i) { return static_cast<CAddInPort*>(app.GetPort(i).get()); }

  std::vector<Call> Calls() {
    std::vector<Call> calls;
    std::ifstream in(logPath);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      Call c;
      fields >> c.name;
      // Sink calls are logged as two words, "Fired" and the member. Without joining them the
      // member name would be read as the port number and the remaining fields would fail.
      if (c.name == "Fired") {
        std::string what;
        fields >> what;
        c.name += " " + what;
      }
      fields >> c.port >> c.pid >> c.tid;
      std::getline(fields >> std::ws, c.tail);
      calls.push_back(c);
    }
    return calls;
  }
  // "name port" of each call, without the sink calls.
  std::vector<std::string> AddInCalls() {
    std::vector<std::string> out;
    // rfind with position 0 tests for a prefix only, so it drops every "Fired ..." entry.
    for (const Call& c : Calls())
      if (c.name.rfind("Fired", 0) != 0) out.push_back(c.name + " " + std::to_string(c.port));
    return out;
  }
  void ClearCalls() { std::ofstream(logPath, std::ios::trunc); }

  // Copies under the store's lock, as the intake thread may be adding events. The copies hold
  // their ports too.
  std::vector<CLogEvent> Stored() {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    return std::vector<CLogEvent>(store.Events().begin(), store.Events().end());
  }

  static inline bool s_registered = false;
  TempFolder tmp;
  std::string logPath = tmp / "calls.log";
  CLoggerAppCore app;
  // Declaration order matters: intake refers to app and host to intake, so each is built after
  // what it uses and destroyed before it.
  CMyThread intake{store, app};
  CAddInHost host{store, app, intake};
};

using Strings = std::vector<std::string>;

TEST_F(AddInHostTest, ActivationInProcessAndInALocalServer) {
  // Expected port numbers are instance * 100 + index: port 2 of instance 1 is 102. The inactive
  // port 1 leaves no calls at all, not even a Create.
  struct Case {
    const char* name;
    std::string classText;
    const char* profile;
    int instance;
    Strings calls;
    bool inProcess;
  } cases[] = {
      // By ProgID, in this process, for the first running Logger.
      {"in process", LOGGER_TEST_PROGID_INPROC, "Logger", 0,
       {"Create -1", "SetPortId 0", "Start 0", "Create -1", "SetPortId 2", "Start 2"}, true},
      // By class id, in a server process, for the second.
      {"local server", LOGGER_TEST_CLSID_LOCAL, "Logger 2", 1,
       {"Create -1", "SetPortId 100", "Start 100", "Create -1", "SetPortId 102", "Start 102"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCalls();
    app.SetProfile(c.profile, c.instance);
    Install(c.classText, 3, {1, 0, 1});
    StartIntake();
    ASSERT_EQ(app.GetPortCount(), 3);
    EXPECT_TRUE(Port(0)->IsActive());
    EXPECT_FALSE(Port(1)->IsActive());
    EXPECT_TRUE(Port(2)->IsActive());
    EXPECT_EQ(app.GetModuleLockCount(), 2);  // one per sink
    EXPECT_EQ(AddInCalls(), c.calls);
    for (const Call& call : Calls()) EXPECT_EQ(call.pid == getpid(), c.inProcess) << call.name;

    ClearCalls();
    // Stop deactivates the ports but leaves them in the app's list, so Port(0) can still be asked
    // afterwards.
    intake.Stop();
    EXPECT_FALSE(Port(0)->IsActive());
    EXPECT_EQ(app.GetModuleLockCount(), 0);
    Strings stopped = {"Stop " + std::to_string(c.instance * 100), "Destroy " + std::to_string(c.instance * 100),
                       "Stop " + std::to_string(c.instance * 100 + 2), "Destroy " + std::to_string(c.instance * 100 + 2)};
    if (!c.inProcess) {
      // The server process runs the releases when their messages arrive.
      nv::test::WaitUntil([&] { return AddInCalls().size() >= stopped.size(); }, 20000);
    }
    EXPECT_EQ(AddInCalls(), stopped);
    app.DeleteAllPorts();
    SHDeleteKey(HKEY_CURRENT_USER, "Software\\Norvale");
  }
}

// The rows show how far the cleanup reaches: an object without ILoggerAddIn is only destroyed,
// while from SetPortId on a failure also brings a Stop, even if Start failed or was never called.
TEST_F(AddInHostTest, ActivationFailsAtEachStep) {
  struct Case {
    const char* fail;
    std::string classText;
    Strings calls;
  } cases[] = {
      {"", "NvLoggerTest.NotInstalled", {}},
      {"", "{not a class id", {}},
      {"", "{0D1E2F30-1111-2222-3333-444455556666}", {}},
      {"Create", LOGGER_TEST_PROGID_INPROC, {}},
      {"AddIn", LOGGER_TEST_PROGID_INPROC, {"Create -1", "Destroy -1"}},
      // The add-in's own setup is shown once when it refuses its port number.
      {"SetPortId", LOGGER_TEST_PROGID_INPROC, {"Create -1", "SetPortId 0", "Setup 0", "Stop 0", "Destroy 0"}},
      {"Advise", LOGGER_TEST_PROGID_INPROC, {"Create -1", "SetPortId 0", "Stop 0", "Destroy 0"}},
      {"Start", LOGGER_TEST_PROGID_INPROC, {"Create -1", "SetPortId 0", "Start 0", "Stop 0", "Destroy 0"}},
      {"Start", LOGGER_TEST_PROGID_LOCAL, {"Create -1", "SetPortId 0", "Start 0", "Stop 0"}},
  };
  StartIntake();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fail) + " " + c.classText);
    ClearCalls();
    Control("Fail", c.fail);
    // The test never deletes the port; it stays in the app's list until TearDown. Failed ports
    // therefore pile up, yet each row that gets that far expects number 0 again.
    auto* port = new CAddInPort;
    port->m_classText = c.classText;
    app.AppendPort(port);
    EXPECT_FALSE(app.m_activatePort(*port));
    EXPECT_FALSE(port->IsActive());
    EXPECT_FALSE(port->m_addIn);
    EXPECT_EQ(app.GetModuleLockCount(), 0);
    Strings calls = AddInCalls();
    // Only a surplus entry is dropped, so the in-process rows, which list their Destroy, are still
    // compared in full.
    if (calls.size() > c.calls.size() && calls.back() == "Destroy 0") calls.pop_back();  // the server's own pace
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(AddInHostTest, EverySinkCallThroughCom) {
  struct Case {
    const char* name;
    const char* classText;
    const char* setup;
  } cases[] = {
      {"vtable", LOGGER_TEST_PROGID_INPROC, "fire"},
      {"dispatch", LOGGER_TEST_PROGID_INPROC, "dispatch"},
      {"other process", LOGGER_TEST_PROGID_LOCAL, "fire"},
  };
  ViewDouble view;
  intake.m_wndIntake.SetListViewExists(true);
  host.SetListView(view.hwnd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCalls();
    store.ClearStore();
    view.updates.clear();
    view.columns.clear();
    Install(c.classText, 1, {1});
    StartIntake();
    CAddInPort* port = Port(0);
    ASSERT_TRUE(port && port->IsActive());
    // Nothing is fired until SetupPort runs. The checks read the store and the view right after it
    // returns, so every sink call must have been handled by then, also from the other process.
    Control("Setup", c.setup);
    EXPECT_TRUE(app.SetupPort(*port));

    std::vector<CLogEvent> ev = Stored();
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].GetDisplayText(), "Hello");
    EXPECT_EQ(ev[0].m_details.GetText(), "details");
    // The low byte is the text's third token and the high byte the fourth: 3 and 7 give 0x0703.
    EXPECT_EQ(ev[0].m_arrow, 0x0703);
    EXPECT_EQ(ev[0].m_level, 3);
    EXPECT_EQ(ev[0].m_line, 28);
    EXPECT_EQ(ev[0].m_traceId, 5u);
    EXPECT_EQ(ev[0].m_fileIndex, 7u);  // "main.c" found among the port's source paths
    EXPECT_EQ(ev[0].m_arguments, (std::vector<BYTE>{1, 2, 3}));
    // The size code is 2 for one-byte elements, 1 for two-byte and 0 for four-byte ones. The next
    // two events show the others: FF FF 02 00 is the 16-bit pair -1, 2, and 04 03 02 01 is
    // 0x01020304, low byte first.
    EXPECT_EQ(ev[0].GetArgSizeCode(), 2);
    EXPECT_EQ(ev[0].GetPortName(), "Test 1");
    // With an empty first token the details move up to be the text, leaving the details empty.
    EXPECT_EQ(ev[1].m_text.GetText(), "only details");
    EXPECT_EQ(ev[1].m_details.GetText(), "");
    EXPECT_EQ(ev[1].m_fileIndex, 3u);
    EXPECT_EQ(ev[1].m_arguments, (std::vector<BYTE>{0xFF, 0xFF, 2, 0}));
    EXPECT_EQ(ev[1].GetArgSizeCode(), 1);
    EXPECT_EQ(ev[2].m_arguments, (std::vector<BYTE>{4, 3, 2, 1}));
    EXPECT_EQ(ev[2].GetArgSizeCode(), 0);
    EXPECT_EQ(ev[2].m_fileName.GetText(), "other.c");
    EXPECT_EQ(ev[3].m_flags & LEF_ARGUMENTS, 0);  // a number is no array

    auto format = port->FindTraceFormat(5);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->format, "value %d");
    EXPECT_EQ(format->line, 43);
    EXPECT_EQ(format->fileIndex, 7u);
    EXPECT_EQ(format->fileName, "main.c");
    ASSERT_EQ(format->tables.size(), 1u);
    EXPECT_EQ(format->tables[0].LookupValueName(2), "B");
    EXPECT_EQ(format->tables[0].LookupValueName(6), "C");
    // This format names its values through a reference to another format's tables, so
    // TableValueName has to follow tableRef.
    auto referrer = port->FindTraceFormat(8);
    ASSERT_TRUE(referrer && referrer->tableRef);
    EXPECT_EQ(referrer->TableValueName(0, 1), "A");
    EXPECT_FALSE(host.GetTraceFlag());
    EXPECT_EQ(view.updates, std::vector<WPARAM>{2});
    EXPECT_EQ(view.columns, (Strings{"Bus=60", "Node=80"}));
    for (const Call& call : Calls()) {
      if (call.name.rfind("Fired", 0) != 0) continue;
      // These three answer E_NOTIMPL, 80004001; through Invoke the caller sees DISP_E_EXCEPTION,
      // 80020009, instead.
      bool notImplemented = call.name == "Fired Reserved1" || call.name == "Fired Reserved2" ||
                            call.name == "Fired ForwardToView";
      // Invoke reports a failed member as an exception.
      const char* refused = std::string(c.setup) == "dispatch" ? "80020009" : "80004001";
      EXPECT_EQ(call.tail, notImplemented ? refused : "00000000") << call.name;
    }

    Control("Setup", "reset");
    EXPECT_TRUE(app.SetupPort(*port));
    // After ResetPort the formats are gone, and a file name with no source path resolves to
    // itself.
    EXPECT_FALSE(port->FindTraceFormat(5));
    EXPECT_EQ(port->ResolvePath("main.c"), "main.c");

    intake.Stop();
    app.DeleteAllPorts();
    SHDeleteKey(HKEY_CURRENT_USER, "Software\\Norvale");
  }
  // The window dies with this test's scope while host lives on in the fixture, so host must let go
  // of the handle first.
  host.SetListView(nullptr);
}

TEST_F(AddInHostTest, EveryAddInCallRunsOnTheIntakeThread) {
  Install(LOGGER_TEST_PROGID_INPROC, 3, {1, 0, 0});
  StartIntake();
  const unsigned long intakeThread = intake.GetThreadId();
  // If both were the same thread, the thread check at the end would prove nothing.
  ASSERT_NE(intakeThread, GetCurrentThreadId());

  // From this (the user-interface) thread: status texts, setup of an active
  // and of an inactive port, activation, removal, and deleting the list.
  Control("Status", "ready");
  EXPECT_EQ(app.GetPortDisplayText(*Port(0), true), "Test 1 (ready)");
  EXPECT_EQ(app.GetPortDisplayText(*Port(1), true), "Test 2");  // inactive: no status asked
  Control("Status", "");
  // The add-in is still asked, which accounts for the second "GetStatusText 0" below; an empty
  // status merely adds no parentheses.
  EXPECT_EQ(app.GetPortDisplayText(*Port(0), true), "Test 1");
  Control("Setup", "unchanged");
  EXPECT_FALSE(app.SetupPort(*Port(0)));
  Control("Setup", "");
  // An inactive port is started just for its setup and stopped again, which gives the run from
  // "Create -1" to "Destroy 1" in the expected list.
  EXPECT_TRUE(app.SetupPort(*Port(1)));
  EXPECT_FALSE(Port(1)->IsActive());
  EXPECT_TRUE(app.m_activatePort(*Port(2)));
  EXPECT_TRUE(app.RemovePort(Port(2)));
  app.DeleteAllPorts();
  EXPECT_EQ(app.GetModuleLockCount(), 0);

  EXPECT_EQ(AddInCalls(), (Strings{"Create -1", "SetPortId 0", "Start 0", "GetStatusText 0", "GetStatusText 0",
                                   "Setup 0", "Create -1", "SetPortId 1", "Start 1", "Setup 1", "Stop 1",
                                   "Destroy 1", "Create -1", "SetPortId 2", "Start 2", "Stop 2", "Destroy 2",
                                   "Stop 0", "Destroy 0"}));
  for (const Call& c : Calls()) EXPECT_EQ(c.tid, intakeThread) << c.name << " " << c.port;
}

TEST_F(AddInHostTest, SetupLetsTheAskingThreadDispatch) {
  // The add-in's setup waits for a message it posted to a window of this
  // thread: it returns S_OK only when this thread dispatched it meanwhile.
  ViewDouble window;
  Install(LOGGER_TEST_PROGID_INPROC, 1, {1});
  StartIntake();
  Control("Setup", "wait");
  // The handle travels as decimal text, since the control values are strings.
  Control("Window", std::to_string(reinterpret_cast<uintptr_t>(window.hwnd)));
  EXPECT_TRUE(app.SetupPort(*Port(0)));
}

TEST_F(AddInHostTest, ARemovedPortLivesOnInItsEvents) {
  Install(LOGGER_TEST_PROGID_INPROC, 2, {1, 1});
  intake.m_wndIntake.SetListViewExists(true);
  ViewDouble view;
  host.SetListView(view.hwnd);
  StartIntake();
  Control("Setup", "fire");
  ASSERT_TRUE(app.SetupPort(*Port(1)));
  // Fetched before the removal, because afterwards the list has one port and index 1 no longer
  // finds it.
  CAddInPort* removed = Port(1);
  ASSERT_TRUE(app.RemovePort(removed));
  EXPECT_EQ(app.GetPortCount(), 1);
  std::vector<CLogEvent> ev = Stored();
  ASSERT_EQ(ev.size(), 4u);
  // The texts are built again from the port the events still hold.
  EXPECT_FALSE(ev[0].m_port.get() == nullptr);
  EXPECT_FALSE(static_cast<CAddInPort*>(ev[0].m_port.get())->IsActive());
  // The name keeps the number the port had in the list, index 1 shown as 2, although only one port
  // is left.
  EXPECT_EQ(ev[0].GetPortName(), "Test 2");
  EXPECT_TRUE(ev[0].m_port->FindTraceFormat(5));
  // Removal, unlike ResetPort, keeps the source paths and trace formats, so the listed events can
  // still be shown in full.
  EXPECT_EQ(ev[0].m_port->ResolvePath("main.c"), "C:\\src\\a\\main.c");
  host.SetListView(nullptr);
}

}  // namespace
