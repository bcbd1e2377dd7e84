// What Zerovid's tests with real processes share: the servers and controls
// registered, fake modem programs on pseudo-terminals mapped to COM ports,
// the application started on one, and the firmware flash run as a user runs
// it. Every wait is for a condition, with a generous limit.
#pragma once

#include <gtest/gtest.h>

#include <mfc.h>
#include <win/childprocess.h>
#include <win/controls.h>
#include <win/dialogscript.h>
#include <win/dialogtest.h>

#include <com.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DravelTestSession.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/ShellUtils.h"
#include "app/ZerovidApp.h"
#include "program_run_test_support.h"
#include "protocol/HostMessage.h"
#include "transfer/FirmwareFlash.h"
#include "transfer/SendMessageLogic.h"

namespace program_test {

// A last guard for what the program and the modem do: long enough for a
// program of its own that starts beside busy processes.
constexpr DWORD kLimitMs = 60000;

// The servers and the controls, in the test's session.
inline void RegisterAll() {
  NvRegisterControlClasses();
  dravel_test::RegisterServers(SERIAL_SERVER, MANAGER_SERVER, REGSVR, {QUIBX_MODULE, CHAIN_MODULE});
}

// Dispatches messages until done() or the limit.
inline bool PumpUntil(const std::function<bool()>& done) {
  const ULONGLONG end = GetTickCount64() + kLimitMs;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    if (!PumpMessagesUntil(10)) return false;
  }
  return true;
}

// The modem's log: the types of the requests it took, in order.
inline std::vector<std::string> RequestTypes(const std::string& log) {
  std::ifstream in(log);
  std::vector<std::string> types;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, type;
    if (words >> kind >> type && kind == "REQUEST") types.push_back(type);
  }
  return types;
}

class ProgramStack : public ::testing::Test {
 protected:
  void SetUp() override { ::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale"); }

  // A fake modem of the type on COMn, logging to the file, with the extra
  // options.
  std::unique_ptr<nv::test::ChildProcess> StartModem(int port, const char* type,
                                                     const std::vector<std::string>& extra = {}) {
    // The report period's unit is 100 ms here (a device counts seconds), so
    // a test sees several reports soon.
    std::vector<std::string> args{"--pty", "--type", type, "--report-period", "100", "--report-unit", "100",
                                  "--log", m_log, "--image", m_image};
    args.insert(args.end(), extra.begin(), extra.end());
    auto modem = std::make_unique<nv::test::ChildProcess>(FAKEMODEM_PROGRAM, args);
    const std::string line = modem->Line();
    EXPECT_EQ(line.rfind("PTY ", 0), 0u) << line;
    if (line.rfind("PTY ", 0) == 0) {
      EXPECT_TRUE(dravel_test::MapComPort(port, line.substr(4)));
    }
    CWinApp probe("Zerovid");
    probe.SetRegistryKey("Norvale");
    probe.WriteProfileInt("General", "Port", port);
    return modem;
  }

  // The modem and Zerovid started on it, connected. The start-up waits a
  // little for the device's system information; on a busy machine it may
  // come later, so this waits until the program has handled it.
  CMainFrame& Start(int port, const char* type, const std::vector<std::string>& extra = {}) {
    m_modem = StartModem(port, type, extra);
    m_run = std::make_unique<ProgramRun>();
    EXPECT_TRUE(m_run->Started());
    CMainFrame* frame = m_run->App().GetMainFrame();
    EXPECT_TRUE(frame != nullptr && frame->IsConnected())
        << "not connected to COM" << port << ": " << WhyNotConnected(frame);
    EXPECT_TRUE(PumpUntil([&] { return frame->GetDeviceState().IsKnown(); }))
        << "no system information from COM" << port;
    return *frame;
  }
  // What kept a start from connecting. A port that would not open shows
  // "Port Connection Failed", which waits for an answer unless the test
  // scripts one; a start that returns unconnected without it never reached
  // the port: the frame lacks its packet control or its view, or the port it
  // chose is none.
  static std::string WhyNotConnected(CMainFrame* frame) {
    if (frame == nullptr) return "the program has no main frame";
    if (!frame->QuibXHost().GetSafeHwnd() || !frame->QuibX().GetControlUnknown())
      return "the frame has no packet control";
    if (frame->GetMainView() == nullptr) return "the frame has no view";
    return "the frame's port is " + std::to_string(frame->GetPort()) + " and its packet control holds \"" +
           std::string(static_cast<LPCSTR>(frame->QuibX().GetConnect())) + "\"";
  }
  void TearDown() override { m_run.reset(); }
  static std::string Value(CMessageBar& pane, int category, int item) { return PaneValue(pane, category, item); }
  // Whether the log holds the line.
  bool Logged(const std::string& text) {
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  nv::test::TempDir m_tmp;
  std::string m_log = m_tmp / "modem.log";
  std::string m_image = m_tmp / "flashed.bin";
  std::unique_ptr<nv::test::ChildProcess> m_modem;
  std::unique_ptr<ProgramRun> m_run;
};

// The S-record file of a small image: 48 bytes at word address 0x010000 in
// three S2 records of 16 bytes (8 words) each.
inline std::vector<BYTE> WriteFirmware(const std::string& path) {
  std::vector<BYTE> image;
  std::ofstream out(path);
  out << "S00600004844521B\n";
  for (int r = 0; r < 3; ++r) {
    const int address = 0x010000 + 8 * r;
    int sum = 0x14 + (address >> 16) + ((address >> 8) & 0xFF) + (address & 0xFF);
    char line[64];
    std::snprintf(line, sizeof line, "S214%06X", address);
    out << line;
    for (int b = 0; b < 16; ++b) {
      const BYTE v = static_cast<BYTE>((r * 16 + b) * 7);
      image.push_back(v);
      sum += v;
      std::snprintf(line, sizeof line, "%02X", v);
      out << line;
    }
    std::snprintf(line, sizeof line, "%02X\n", (~sum) & 0xFF);
    out << line;
  }
  out << "S804010000FA\n";
  return image;
}

// Flash Firmware with the file, as a user runs it: the path typed, binary
// records, Flash pressed, and Close once the dialog is back to "Flash". The
// status shown at the end and every progress position seen.
struct FlashRun {
  std::string status;
  std::vector<int> positions;
  int runs = 0;
};

inline FlashRun FlashFile(CMainFrame& frame, const std::string& file) {
  using F = CFirmwareFlashLogic;
  FlashRun run;
  nv::test::DialogScript script(
      [&](HWND dlg) {
        SetDlgItemText(dlg, F::IDC_PATH, file.c_str());
        SendDlgItemMessage(dlg, F::IDC_TEXT, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessage(GetDlgItem(dlg, F::IDC_FLASH), BM_CLICK, 0, 0);
        PumpUntil([&] {
          const int pos = static_cast<int>(SendDlgItemMessage(dlg, F::IDC_PROGRESS, PBM_GETPOS, 0, 0));
          if (run.positions.empty() || run.positions.back() != pos) run.positions.push_back(pos);
          char text[128] = {};
          GetDlgItemText(dlg, F::IDC_STATUS, text, sizeof text);
          run.status = text;
          char button[32] = {};
          GetDlgItemText(dlg, F::IDC_FLASH, button, sizeof button);
          return (run.status == "Finished." || run.status.find("rror") != std::string::npos) &&
                 std::string(button) == "Flash";
        });
        SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
      },
      nv::test::DialogMatch::Template(F::IDD));
  frame.SendMessage(WM_COMMAND, ID_FLASH_FIRMWARE);
  run.runs = script.Runs();
  return run;
}

// The bytes of a file.
inline std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace program_test
