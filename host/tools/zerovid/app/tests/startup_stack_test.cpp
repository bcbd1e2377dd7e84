// Zerovid started where the serial server or the packet control cannot be
// had: a registry that never named them, one whose salvage lost them, one
// that names a program that is not there. The start-up says so: the box of a
// connection that failed names the port, what is missing and how to register
// it, and the status bar keeps saying it; the port picked again in the
// selector says the same. The application runs in the test
// (headless) against a fake modem program, in a session of this program's
// own, where no server was started before.
#include <win/testsandbox.h>

#include <ControlIds.h>
#include <DravelIds.h>

#include <functional>
#include <string>

#include "kittoolbarcomboboxbutton.h"
#include "program_test_support.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

using namespace program_test;

class Environment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

void SetClassValue(const std::string& key, const std::string& value) {
  ASSERT_EQ(::RegSetValue(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), static_cast<DWORD>(value.size())),
            ERROR_SUCCESS);
}

TEST_F(ProgramStack, AStartThatCannotReachThePortSaysWhyAndHowToRegister) {
  const std::string serial = std::string("CLSID\\") + DRAVEL_CLSID_Dravel_SerialPort + "\\LocalServer32";
  const std::string quibx = std::string("CLSID\\") + QUIBX_CLSID_QuibXCtrl;
  const struct Case {
    const char* what;
    std::function<void()> damage;
    const char* says;
    const char* how;
  } cases[] = {
      {"the serial server is not registered", [&] { ::RegDeleteTree(HKEY_CLASSES_ROOT, serial.c_str()); },
       "COM30: the serial server DravelSerialPort is not registered, so no port can be reached.",
       "kqserialport /RegServer"},
      {"the registry names a serial server that is not there",
       [&] { SetClassValue(serial, "/nowhere/bin/kqserialport"); },
       "COM30: the registry names the serial server DravelSerialPort as /nowhere/bin/kqserialport, which is not "
       "there",
       "kqserialport /RegServer"},
      {"the packet control is not registered", [&] { ::RegDeleteTree(HKEY_CLASSES_ROOT, quibx.c_str()); },
       "COM30: the packet control QuibX is not registered, so no port can be reached.", "regsvr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegisterAll();
    m_modem = StartModem(30, "3");
    c.damage();
    nv::test::ScriptedMessageBoxes boxes;
    m_run = std::make_unique<ProgramRun>();
    ASSERT_TRUE(m_run->Started());
    CMainFrame& frame = m_run->Frame();
    EXPECT_FALSE(frame.IsConnected());
    ASSERT_EQ(boxes.Count(), 1u);
    const std::string text = boxes.Boxes()[0].text;
    EXPECT_EQ(text.rfind("Port Connection Failed\n\n", 0), 0u) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_NE(text.find(c.how), std::string::npos) << text;
    EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(frame.PortConnection().GetState(), PortState::Failed);
    const std::string status = static_cast<LPCSTR>(frame.m_wndStatusBar.GetPaneText(0));
    EXPECT_NE(status.find("COM30: Port Connection Failed"), std::string::npos) << status;

    // Picked again in the port selector, as a person tries again, the port
    // says the same.
    CKitToolbarComboBoxButton* ports = frame.GetPortComboBox();
    ASSERT_NE(ports, nullptr);
    int com30 = -1;
    for (int i = 0; i < ports->GetItemCount(); ++i)
      if (ports->GetItemData(i) == 30) com30 = i;
    ASSERT_GT(com30, 0);
    CComboBox* list = ports->GetComboWindow();
    ASSERT_TRUE(list != nullptr && list->GetSafeHwnd());
    list->SetCurSel(com30);
    frame.m_wndStdToolBar.SendMessage(WM_COMMAND, MAKEWPARAM(ID_PORT_SELECTOR, CBN_SELENDOK),
                                      reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 2; })) << "a port picked says nothing";
    EXPECT_NE(boxes.Boxes()[1].text.find(c.says), std::string::npos) << boxes.Boxes()[1].text;
    EXPECT_FALSE(frame.IsConnected());
    m_run.reset();
    m_modem.reset();
  }
}

}  // namespace
