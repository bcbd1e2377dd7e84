// What the tests of Zerovid's dialogs with real processes share: the
// servers and controls registered, fake modem programs on pseudo-terminals
// mapped to COM ports, and the program's frame connected to them.
#pragma once

#include <gtest/gtest.h>
#include <win/childprocess.h>
#include <win/controls.h>
#include <win/dialogscript.h>
#include <win/dialogtest.h>

#include <com.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DravelTestSession.h"
#include "app/FrameCommands.h"
#include "program_run_test_support.h"

namespace dialogs_test {

constexpr DWORD kLimitMs = 20000;

inline std::string TextOf(HWND dlg, int id) {
  char buf[512] = {};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

inline void Click(HWND dlg, int id) {
  SendMessage(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

inline void Select(HWND dlg, int id, int index) {
  SendDlgItemMessage(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

inline int Selection(HWND dlg, int id) {
  return static_cast<int>(SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0));
}

inline bool Enabled(HWND dlg, int id) {
  return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE;
}

// The servers and the controls registered; no idle resets.
inline void RegisterServers() {
  dravel_test::RegisterServers(SERIAL_SERVER, MANAGER_SERVER, REGSVR, {QUIBX_MODULE, CHAIN_MODULE});
}

// A fake modem program on a pseudo-terminal, mapped to COMn.
class Modem {
 public:
  Modem(int port, std::vector<std::string> args) : m_port(port), m_process(FAKEMODEM_PROGRAM, args) {
    const std::string line = m_process.Line();
    if (line.rfind("PTY ", 0) != 0) {
      ADD_FAILURE() << "fakemodem: " << line;
      return;
    }
    EXPECT_TRUE(dravel_test::MapComPort(port, line.substr(4)));
  }
  int Port() const { return m_port; }

 private:
  int m_port;
  nv::test::ChildProcess m_process;
};

// The program started without a port, its frame hosting QuibX.
class StackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale");
    {
      // No port at start-up: the test connects to its modem itself.
      CWinApp probe("Zerovid");
      probe.SetRegistryKey("Norvale");
      probe.WriteProfileInt("General", "Port", 0);
    }
    run = std::make_unique<program_test::ProgramRun>();
    ASSERT_TRUE(run->Started());
    frame = &run->Frame();
    ASSERT_NE(frame->QuibX().GetControlUnknown(), nullptr) << "QuibX is not on the host dialog";
  }
  void TearDown() override {
    if (frame) frame->ConnectPort(0);
    run.reset();
    frame = nullptr;
  }

  DeviceState& Device() { return frame->GetDeviceState(); }
  // Pumps the frame's messages until done() or the limit.
  bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = kLimitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (!done()) {
      if (GetTickCount64() >= end) return false;
      frame->PumpMessagesUntil(10);
    }
    return true;
  }
  // Connects to the modem and waits for its system information.
  void Connect(const Modem& modem, WORD type) {
    Device().m_nDeviceType = DeviceTypeUnknown;
    ASSERT_EQ(frame->ConnectPort(modem.Port()), 1);
    EXPECT_EQ(Device().m_nPort, modem.Port());
    ASSERT_TRUE(PumpUntil([&] { return Device().m_nDeviceType == type; }))
        << "no system information from COM" << modem.Port();
  }
  // Runs one of the frame's modal dialogs; the script drives it once its
  // loop runs.
  INT_PTR Run(FrameDialog dialog, UINT idd, const std::function<void(HWND)>& script) {
    nv::test::DialogScript s(script, nv::test::DialogMatch::Template(idd));
    const INT_PTR r = frame->RunDialog(dialog);
    EXPECT_EQ(s.Runs(), 1);
    return r;
  }
  static std::vector<std::string> Texts(nv::test::ScriptedMessageBoxes& boxes) {
    std::vector<std::string> out;
    for (const auto& b : boxes.Boxes()) out.push_back(b.text);
    return out;
  }

  std::unique_ptr<program_test::ProgramRun> run;
  CMainFrame* frame = nullptr;
};

}  // namespace dialogs_test
