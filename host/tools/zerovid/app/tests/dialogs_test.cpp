// Zerovid's dialog windows on the headless display, inside the program's own
// frame (no port: what a dialog writes is what the frame's window takes as
// WM_WRITE_TO_DEVICE; the device's replies are handed to the frame's reply
// readers, as the view's dispatcher hands them). Each dialog comes from its
// template with its controls; its buttons and edits drive its logic; the
// modeless ones hide and keep working.
#include <gtest/gtest.h>
#include <win/controls.h>
#include <win/childprocess.h>
#include <win/dialogscript.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameCommands.h"
#include "app/MainView.h"
#include "program_run_test_support.h"
#include "fakemodem/DeviceModel.h"
#include "fakemodem/FakeModem.h"
#include "kitpicture.h"
#include "model/G3Attributes.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

using Bytes = std::vector<BYTE>;

std::string TextOf(HWND dlg, int id) {
  char buf[512] = {};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

void Click(HWND dlg, int id) {
  SendMessage(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

// Typing into an edit: its text changes and it notifies the dialog.
void Type(HWND dlg, int id, const char* text) {
  SetDlgItemText(dlg, id, text);
}

// Clicks a button whose handler waits msWait on the manual clock: the clock
// moves on once the dialog's thread waits.
void ClickAndLetWaitPass(HWND dlg, int id, DWORD msWait) {
  std::thread clock([msWait] {
    if (NvClockWaitForTimedWaiters(1, 20000)) NvClockAdvance(msWait);
  });
  Click(dlg, id);
  clock.join();
}

bool Enabled(HWND dlg, int id) {
  return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE;
}

std::string Hex(const Bytes& b) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i) s += ' ';
    s += kDigits[b[i] >> 4];
    s += kDigits[b[i] & 15];
  }
  return s;
}

class DialogWindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NvRegisterControlClasses(); }
  void SetUp() override {
    ::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale");
    program_test::ChooseNoPort();
    // A port on the command line (COM3, below) overrides the choice: its
    // start-up says that no packet control is there to reach it.
    nv::test::ScriptedMessageBoxes startUp;
    Start();
  }
  void TearDown() override { Stop(); }

  // The program started on the real clock (its start-up waits for a
  // device); from then on timers run on the manual clock (nothing here
  // waits for a device).
  void Start() {
    run = std::make_unique<program_test::ProgramRun>();
    ASSERT_TRUE(run->Started());
    frame = &run->Frame();
    recorder = std::make_unique<program_test::WriteRecorder>(*frame);
    ASSERT_TRUE(recorder->Attached());
    NvClockSetManual(TRUE);
  }
  void Stop() {
    NvClockSetManual(FALSE);
    recorder.reset();
    run.reset();
    frame = nullptr;
  }
  DeviceState& Device() { return frame->GetDeviceState(); }
  // The Send File dialog shown for a PRIME device, with a 300-byte file to
  // send (*path) in the test's folder.
  HWND ShowSendFile(nv::test::TempDir& tmp, std::string* path) {
    *path = tmp / "data.bin";
    std::ofstream(*path, std::ios::binary) << std::string(300, 'a');
    Device().m_nDeviceType = DeviceTypePrimeIec432;
    frame->m_dlgSendFile.Show();
    return frame->m_dlgSendFile.m_hWnd;
  }

  // Runs the frame's dialog modal; the script drives it once its loop runs.
  INT_PTR Run(FrameDialog dialog, UINT idd, const std::function<void(HWND)>& script) {
    nv::test::DialogScript s(script, nv::test::DialogMatch::Template(idd));
    const INT_PTR r = frame->RunDialog(dialog);
    EXPECT_EQ(s.Runs(), 1);
    return r;
  }
  // The bytes of each write since the last call.
  std::vector<Bytes> TakeWrites() { return recorder->Take(); }
  std::vector<std::string> BoxTexts(nv::test::ScriptedMessageBoxes& boxes) {
    std::vector<std::string> out;
    for (const auto& b : boxes.Boxes()) out.push_back(b.text);
    return out;
  }

  std::unique_ptr<program_test::ProgramRun> run;
  std::unique_ptr<program_test::WriteRecorder> recorder;
  CMainFrame* frame = nullptr;
};

TEST_F(DialogWindowsTest, EveryDialogComesFromItsTemplateWithTheControlsOfItsForm) {
  struct Case {
    CDialog* dlg;
    FrameDialog which;
    UINT idd;
    const char* caption;
    std::vector<int> ids;
  };
  std::vector<int> phyIds = {1168, 1171, 1107, 1115, 1137, 1182, 1109, 1204, 1205, 1206, 1207, 1208, 1209,
                             1210, 1088, 1142, 1151, 1135, 1118, 1093, 1145, 1183, 1147, 1097, 1098, 1125,
                             1099, 1149, 1114, 1110, 1158, 1133, 1139, 1155, 1160, 1163, 1, 2, 3, 4};
  const Case modal[] = {
      {&frame->m_dlgFirmwareFlash, FrameDialog::FirmwareFlash, 186, "Firmware Flash", {1129, 1120, 1108, 1116, 1095, 1124, 1121, 2}},
      {&frame->m_dlgMacCommand, FrameDialog::MacCommand, 16, "MAC Command", {1128, 1, 2}},
      {&frame->m_dlgMacSettings,
       FrameDialog::MacSettings,
       187,
       "MAC Settings",
       {1130, 1134, 1136, 1138, 1140, 1143, 1123, 1202, 1132, 1133, 1203, 1137, 1, 2, 3, 4}},
      {&frame->m_dlgG3MacSettings,
       FrameDialog::G3MacSettings,
       1173,
       "G3 MAC Settings",
       {1109, 1088, 1089, 1090, 1091, 1093, 1094, 1097, 1098, 1099, 1101, 1187, 1102, 1103, 1, 1184, 1185, 2}},
      {&frame->m_dlgG3AdpSettings, FrameDialog::G3AdpSettings, 1174, "G3 ADP Settings", {1109, 1088, 1096, 1192, 1165, 1144, 1146, 1193,
                                                             1148, 1194, 1195, 1154, 1196, 1162, 1197, 1198,
                                                             1199, 1200, 1201, 1, 1190, 1191, 2}},
      {&frame->m_dlgSystemConfig, FrameDialog::SystemConfig, 1172, "System Configuration", {1182, 1110, 1109, 1111, 1180, 1184, 1104, 1105,
                                                                 1089, 1090, 1088, 1172, 1174, 1181, 1173, 1097,
                                                                 1098, 1103, 1211, 1183, 1096, 1102, 1099, 1100,
                                                                 1101, 1175, 1176, 1178, 1177, 1179, 1185, 1186,
                                                                 1, 2, 3, 4}},
      {&frame->m_dlgPhyParams, FrameDialog::PhyParams, 11, "PRIME PHY Parameters", phyIds},
  };
  nv::test::ScriptedMessageBoxes boxes;  // "Port is not connected", for one
  for (const Case& c : modal) {
    SCOPED_TRACE(c.caption);
    std::string caption;
    std::vector<int> missing;
    const INT_PTR r = Run(c.which, c.idd, [&](HWND dlg) {
      char buf[128] = {};
      GetWindowText(dlg, buf, sizeof buf);
      caption = buf;
      for (int id : c.ids) {
        if (!GetDlgItem(dlg, id)) missing.push_back(id);
      }
      Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(caption, c.caption);
    EXPECT_TRUE(missing.empty()) << "first missing id " << missing.front();
    EXPECT_EQ(c.dlg->m_hWnd, nullptr);
  }
  // The two modeless ones exist, hidden, from the frame's creation on.
  struct Modeless {
    CWnd& dlg;
    const char* caption;
    std::vector<int> ids;
  };
  const Modeless modeless[] = {
      {frame->m_dlgSendMessage, "Transfer Messages", {1091, 1105, 1122, 2}},
      {frame->m_dlgSendFile, "Send file", {1126, 1161, 1092, 1103, 1119, 1120, 1069, 1117, 1105, 2}},
  };
  for (const Modeless& m : modeless) {
    SCOPED_TRACE(m.caption);
    ASSERT_NE(m.dlg.m_hWnd, nullptr);
    EXPECT_FALSE(m.dlg.IsWindowVisible());
    char buf[128] = {};
    m.dlg.GetWindowText(buf, sizeof buf);
    EXPECT_STREQ(buf, m.caption);
    for (int id : m.ids) EXPECT_NE(GetDlgItem(m.dlg.m_hWnd, id), nullptr) << id;
  }
  // The QuibX host is there too, hidden (no control: nothing registered it).
  ASSERT_NE(frame->QuibXHost().m_hWnd, nullptr);
  EXPECT_FALSE(frame->QuibXHost().IsWindowVisible());
}

// MAC Settings: an edit enables Apply, Apply sends the changed attribute; a
// value out of range keeps OK from closing, with the focus on that edit; a
// reply without unapplied edits fills the form silently.
// The SIDB set-up's address edit takes sixteen hexadecimal bytes between
// colons and nothing else; OK keeps the address as shown.
TEST_F(DialogWindowsTest, SidbSetupTakesTheAddressAsSixteenHexadecimalBytes) {
  ZerovidSettings& settings = frame->Settings();
  const std::string stored = settings.m_strSisIpAddress;
  nv::test::DialogScript script(
      [&](HWND dlg) {
        EXPECT_EQ(TextOf(dlg, 1071), stored);
        // Not hexadecimal, and not in the address's form: refused, the
        // address stays.
        Type(dlg, 1071, "zz:15:00:00:00:00:00:00:00:00:00:00:00:00:00:00");
        EXPECT_EQ(TextOf(dlg, 1071), stored);
        Type(dlg, 1071, "12345");
        EXPECT_EQ(TextOf(dlg, 1071), stored);
        Type(dlg, 1071, "20:01:0d:b8:00:00:00:00:00:00:00:00:00:00:00:01");
        Click(dlg, IDOK);
      },
      nv::test::DialogMatch::Template(168));
  EXPECT_EQ(frame->RunPaneSetup(FrameDialog::SidbInfoSetup, settings), IDOK);
  EXPECT_EQ(script.Runs(), 1);
  EXPECT_EQ(settings.m_strSisIpAddress, "20:01:0d:b8:00:00:00:00:00:00:00:00:00:00:00:01");
}

TEST_F(DialogWindowsTest, MacSettingsApplySendsTheChangeAndOkKeepsARefusedValue) {
  nv::test::ScriptedMessageBoxes boxes;
  std::vector<Bytes> atOpen, atApply, atRefusedOk;
  bool applyAtOpen = true, applyAfterEdit = false, applyAfterApply = true, openAfterRefusal = false;
  HWND focusAfterRefusal = nullptr, expectedFocus = nullptr;
  std::string shownAfterReply;
  const INT_PTR r = Run(FrameDialog::MacSettings, 187, [&](HWND dlg) {
    atOpen = TakeWrites();
    applyAtOpen = Enabled(dlg, 3);
    Type(dlg, 1134, "3");
    applyAfterEdit = Enabled(dlg, 3);
    Click(dlg, 3);
    atApply = TakeWrites();
    applyAfterApply = Enabled(dlg, 3);
    // The device answers the refresh: 0x10 = 30.
    const BYTE reply[] = {0x10, 0x00, 0x01, 0x00, 0x1E};
    frame->ReplyReaders().OnMacPibReply(reply);
    shownAfterReply = TextOf(dlg, 1130);
    TakeWrites();
    Type(dlg, 1134, "9");
    Click(dlg, IDOK);
    atRefusedOk = TakeWrites();
    openAfterRefusal = IsWindow(dlg) && IsWindowVisible(dlg);
    focusAfterRefusal = GetFocus();
    expectedFocus = GetDlgItem(dlg, 1134);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(r, IDCANCEL);
  // Opening asks for the six timing attributes.
  ASSERT_EQ(atOpen.size(), 1u);
  EXPECT_EQ(atOpen[0][0], GET_MAC_PIB);
  EXPECT_FALSE(applyAtOpen);
  EXPECT_TRUE(applyAfterEdit);
  ASSERT_EQ(atApply.size(), 1u);
  EXPECT_EQ(atApply[0].size(), 14u);
  EXPECT_EQ(Hex(Bytes(atApply[0].begin() + 8, atApply[0].end() - 1)), "11 00 01 00 03");
  EXPECT_FALSE(applyAfterApply);
  EXPECT_EQ(shownAfterReply, "30");
  EXPECT_TRUE(atRefusedOk.empty());
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(focusAfterRefusal, expectedFocus);
  EXPECT_EQ(BoxTexts(boxes), (std::vector<std::string>{"Please enter a value between 1 and 4."}));
}

// G3 MAC Settings: the exchange checks the minimum exponent against the
// maximum with the platform's message and leaves the focus there; Cancel
// sends nothing and leaves the attribute objects as they were.
TEST_F(DialogWindowsTest, G3MacSettingsRefusesAMinimumAboveTheMaximumAndCancelSendsNothing) {
  Device().m_nDeviceType = DeviceTypeG3;
  G3_MAC_PIB* minExp = FindPib(0x4F);
  G3_MAC_PIB* maxExp = FindPib(0x57);
  ASSERT_TRUE(minExp && maxExp);
  const ULONGLONG oldMin = minExp->GetValue(), oldMax = maxExp->GetValue();
  minExp->SetValue(static_cast<DWORD>(2));
  maxExp->SetValue(static_cast<DWORD>(3));
  nv::test::ScriptedMessageBoxes boxes;
  std::vector<Bytes> afterOpen;
  std::string minShown;
  bool applyEnabled = false, focusOnMin = false;
  const INT_PTR r = Run(FrameDialog::G3MacSettings, 1173, [&](HWND dlg) {
    afterOpen = TakeWrites();  // no port: the request goes nowhere
    minShown = TextOf(dlg, 1099);
    Type(dlg, 1099, "5");
    focusOnMin = GetFocus() == GetDlgItem(dlg, 1099);
    Type(dlg, 1099, "1");
    applyEnabled = Enabled(dlg, 1184);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(minShown, "2");
  EXPECT_TRUE(focusOnMin);
  // Without a port the request of fresh values says so first.
  EXPECT_EQ(BoxTexts(boxes), (std::vector<std::string>{"Port is not connected", "Enter an integer between 0 and 3."}));
  EXPECT_TRUE(TakeWrites().empty());
  EXPECT_EQ(minExp->GetValue(), 2u);
  EXPECT_EQ(maxExp->GetValue(), 3u);
  EXPECT_TRUE(applyEnabled);
  minExp->SetValue(oldMin);
  maxExp->SetValue(oldMax);
}

// G3 ADP Settings: the tone mask stays empty and disabled; a 16-bit field
// without a range of its own refuses what does not fit 16 bits, and Apply
// then sends nothing; a field back in range sends all eighteen records.
TEST_F(DialogWindowsTest, G3AdpSettingsRefusesWhatDoesNotFitAndAppliesTheWholeHalf) {
  Device().m_nDeviceType = DeviceTypeG3;
  std::map<DWORD, Bytes> saved;
  for (DWORD id : GetPibIds()) {
    auto bytes = FindPib(id)->GetValueBytes();
    saved[id] = Bytes(bytes.begin(), bytes.end());
  }
  // Values every field accepts.
  for (DWORD id : {0x06u, 0x10u}) FindPib(id)->SetValue(static_cast<DWORD>(1));
  nv::test::ScriptedMessageBoxes boxes;
  std::string toneMask;
  bool toneMaskEnabled = true;
  std::vector<Bytes> refused, applied;
  Run(FrameDialog::G3AdpSettings, 1174, [&](HWND dlg) {
    toneMask = TextOf(dlg, 1144);
    toneMaskEnabled = Enabled(dlg, 1144);
    TakeWrites();
    Type(dlg, 1199, "70000");
    Click(dlg, 1190);
    refused = TakeWrites();
    Type(dlg, 1199, "4464");
    ClickAndLetWaitPass(dlg, 1190, 1000);
    applied = TakeWrites();
    Click(dlg, IDCANCEL);
  });
  for (auto& [id, bytes] : saved) FindPib(id)->SetValueBytes(bytes.data(), static_cast<UINT>(bytes.size()));
  EXPECT_EQ(toneMask, "");
  EXPECT_FALSE(toneMaskEnabled);
  EXPECT_TRUE(refused.empty());
  ASSERT_GE(applied.size(), 1u);
  EXPECT_EQ(applied[0][0], SET_MAC_PIB);
  EXPECT_EQ(applied[0].size(), 188u);
  const auto texts = BoxTexts(boxes);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Enter an integer between 0 and 65535."), 2);
}

// System Configuration: a failed range check keeps OK from closing, with its
// message and the focus on the edit; Cancel then closes.
TEST_F(DialogWindowsTest, SystemConfigurationOkKeepsTheDialogOpenOnAFailedCheck) {
  nv::test::ScriptedMessageBoxes boxes;
  bool open = false, focus = false, applyEnabled = false;
  std::vector<Bytes> atOpen;
  const INT_PTR r = Run(FrameDialog::SystemConfig, 1172, [&](HWND dlg) {
    atOpen = TakeWrites();
    // The device's answer: a PRIME IEC-432 modem, whose MAC fields are
    // usable.
    Bytes reply(4, 0);
    const Bytes payload = fakemodem::DeviceModel::Make(1).SystemInfoPayload();
    reply.insert(reply.end(), payload.begin(), payload.end());
    frame->ReplyReaders().OnSystemInfoReply(reply);
    Type(dlg, 1173, "2");
    Type(dlg, 1097, "9");
    applyEnabled = Enabled(dlg, 3);
    Click(dlg, IDOK);
    open = IsWindow(dlg) && IsWindowVisible(dlg);
    focus = GetFocus() == GetDlgItem(dlg, 1097);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(r, IDCANCEL);
  ASSERT_EQ(atOpen.size(), 1u);
  EXPECT_EQ(atOpen[0][0], GET_SYSTEM_INFO);
  EXPECT_TRUE(applyEnabled);
  EXPECT_TRUE(open);
  EXPECT_TRUE(focus);
  EXPECT_EQ(BoxTexts(boxes), (std::vector<std::string>{"Please enter a value between 1 and 4 (9)."}));
  EXPECT_TRUE(TakeWrites().empty());
}

// System Configuration: every form of the hardware revision shows whole
// beside the firmware version (the revision's box is too narrow for most
// of them in the dialog's font and takes room from the firmware version's),
// and a shorter one gives the room back.
TEST_F(DialogWindowsTest, SystemConfigurationShowsEveryRevisionWhole) {
  nv::test::ScriptedMessageBoxes boxes;
  const struct {
    uint16_t revision;
    const char* text;
  } cases[] = {
      {0x0144, "Rev. D.1"}, {0x0000, "pre Rev. D"}, {0x0C45, "Rev. E.12"}, {0x0044, "Rev. D"}, {0x0103, "Rev. 3.1"},
  };
  RECT templateFirmware{};
  std::vector<std::string> shown;
  kit::Faults faults;
  bool roomGivenBack = false;
  Run(FrameDialog::SystemConfig, 1172, [&](HWND dlg) {
    GetWindowRect(GetDlgItem(dlg, 1110), &templateFirmware);
    for (const auto& c : cases) {
      Bytes reply(4, 0);
      fakemodem::DeviceModel modem = fakemodem::DeviceModel::Make(3);
      modem.hardwareRevision = c.revision;
      const Bytes payload = modem.SystemInfoPayload();
      reply.insert(reply.end(), payload.begin(), payload.end());
      frame->ReplyReaders().OnSystemInfoReply(reply);
      shown.push_back(TextOf(dlg, 1109));
      for (const std::string& f : kit::CheckPicture(dlg)) faults.push_back(std::string(c.text) + ": " + f);
      if (c.revision == 0x0044) {
        RECT firmware{};
        GetWindowRect(GetDlgItem(dlg, 1110), &firmware);
        roomGivenBack = EqualRect(&firmware, &templateFirmware) != FALSE;
      }
    }
    Click(dlg, IDCANCEL);
  });
  std::vector<std::string> want;
  for (const auto& c : cases) want.push_back(c.text);
  EXPECT_EQ(shown, want);
  EXPECT_EQ(faults, kit::Faults{});
  EXPECT_TRUE(roomGivenBack);
  EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{});
}

// PHY Parameters: caption, unit and modulations by device type; the two
// test modes exclude each other.
TEST_F(DialogWindowsTest, PhyParametersAdaptToTheDeviceType) {
  struct Case {
    WORD type;
    const char* caption;
    const char* unit;
    int modulations;
  };
  const Case cases[] = {
      {DeviceTypePrimeIec432, "PRIME PHY Parameters", "10 us", 3},
      {DeviceTypeG3, "G3 PHY Parameters", "1 ms", 4},
      {DeviceTypeTorv, "Torv PHY Parameters", "10 us", 3},
      {DeviceTypeTessel, "Tessel PHY Parameters", "10 us", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    Device().m_nDeviceType = c.type;
    Device().m_dwFirmwareVersion = 0x01030100;
    std::string caption, unit;
    int modulations = 0;
    bool exclusive = true;
    Run(FrameDialog::PhyParams, 11, [&](HWND dlg) {
      char buf[128] = {};
      GetWindowText(dlg, buf, sizeof buf);
      caption = buf;
      unit = TextOf(dlg, 1183);
      modulations = static_cast<int>(SendDlgItemMessage(dlg, 1107, CB_GETCOUNT, 0, 0));
      // The form keeps its fields between showings: whatever the transmit
      // test mode is, the receive one is usable exactly while it is off.
      for (int i = 0; i < 2; ++i) {
        const bool txTest = SendDlgItemMessage(dlg, 1142, BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (Enabled(dlg, 1158) == txTest) exclusive = false;
        Click(dlg, 1142);
      }
      Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(unit, c.unit);
    EXPECT_EQ(modulations, c.modulations);
    EXPECT_TRUE(exclusive);
    // Opening asks for the parameters; Cancel sends nothing more.
    const auto writes = TakeWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0][0], GET_PHY_PARAMS);
  }
}

// The program's first argument "FCC..." adds the FCC bands to the G3 mask
// lists from firmware 2.0.0.0 on. The frame reads the process's own
// command line, so this program runs again with each first argument and
// the case below checks the lists there.
TEST_F(DialogWindowsTest, PhyParametersOfferTheFccBandsOnlyForAnFccArgument) {
  struct Case {
    const char* argument;
    int bands;
  };
  const Case cases[] = {{nullptr, 5}, {"FCC", 8}, {"FCC-1", 8}, {"fcc", 5}, {"COM3", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument ? c.argument : "(none)");
    std::vector<std::string> args;
    if (c.argument) args.push_back(c.argument);
    args.push_back("--gtest_filter=DialogWindowsTest.PhyParametersShowTheBandsOfThisProcessArgument");
    nv::test::ChildProcess again("/proc/self/exe", args, {"ZEROVID_EXPECT_BANDS=" + std::to_string(c.bands)});
    EXPECT_EQ(again.Wait(), 0);
  }
}

TEST_F(DialogWindowsTest, PhyParametersShowTheBandsOfThisProcessArgument) {
  const char* expected = std::getenv("ZEROVID_EXPECT_BANDS");
  if (expected == nullptr) GTEST_SKIP() << "run by the case above";
  Device().m_nDeviceType = DeviceTypeG3;
  Device().m_dwFirmwareVersion = 0x02000000;
  int tx = 0, rx = 0;
  Run(FrameDialog::PhyParams, 11, [&](HWND dlg) {
    tx = static_cast<int>(SendDlgItemMessage(dlg, 1109, CB_GETCOUNT, 0, 0));
    rx = static_cast<int>(SendDlgItemMessage(dlg, 1110, CB_GETCOUNT, 0, 0));
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(tx, std::atoi(expected));
  EXPECT_EQ(rx, std::atoi(expected));
}

// MAC Command: its buttons keep their template's texts (the dialog has no
// logic whose values would be written over them); a value above 255 is
// refused with the focus back in the edit; a good list is sent and the
// dialog stays open for the next.
TEST_F(DialogWindowsTest, MacCommandRefusesABigValueAndSendsAGoodList) {
  nv::test::ScriptedMessageBoxes boxes;
  std::vector<Bytes> refused, sent;
  std::vector<std::string> labels;
  bool focus = false, open = false;
  Run(FrameDialog::MacCommand, 16, [&](HWND dlg) {
    labels = {TextOf(dlg, IDOK), TextOf(dlg, IDCANCEL)};
    Type(dlg, 1128, "256");
    Click(dlg, IDOK);
    refused = TakeWrites();
    focus = GetFocus() == GetDlgItem(dlg, 1128);
    Type(dlg, 1128, "1, 0x2  3; 0xff");
    Click(dlg, IDOK);
    sent = TakeWrites();
    open = IsWindowVisible(dlg) != FALSE;
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(labels, (std::vector<std::string>{"Send", "Cancel"}));
  EXPECT_TRUE(refused.empty());
  EXPECT_TRUE(focus);
  EXPECT_EQ(BoxTexts(boxes), (std::vector<std::string>{"Error parsing value string.  A value of 256 was parsed.  "
                                                        "Values must be between 0 and 255."}));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Hex(sent[0]), "93 80 0A 00 04 00 01 00 02 00 03 00 FF 00");
  EXPECT_TRUE(open);
}

// Transfer Messages: Send sends, Close hides (the window stays), and a
// message received while hidden shows the dialog with the text, centred on
// the frame as the command shows it.
TEST_F(DialogWindowsTest, TransferMessagesHidesOnCloseAndShowsAReceivedMessage) {
  CSendMessageDlg& dlg = frame->m_dlgSendMessage;
  Device().m_nDeviceType = DeviceTypePrimeIec432;
  dlg.Show();
  const HWND h = dlg.m_hWnd;
  ASSERT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(Enabled(h, 1105));
  Type(h, 1091, "Hello");
  Click(h, 1105);
  const auto writes = TakeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].size(), 30u);  // 5 characters to a PRIME device
  Click(h, IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ(dlg.m_hWnd, h);
  // Wherever it was left, it comes back centred on the frame's client area.
  ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const char text[] = "from the peer";
  frame->ReplyReaders().OnTextReceived(std::span<const BYTE>(reinterpret_cast<const BYTE*>(text), sizeof text - 1));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(TextOf(h, 1122), "from the peer");
  RECT own{}, client{};
  ::GetWindowRect(h, &own);
  ::GetClientRect(frame->m_hWnd, &client);
  ::MapWindowPoints(frame->m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  EXPECT_EQ(own.left, client.left + ((client.right - client.left) - (own.right - own.left)) / 2);
  EXPECT_EQ(own.top, client.top + ((client.bottom - client.top) - (own.bottom - own.top)) / 2);
  // The edit takes at most 80 characters from the keyboard; more put there
  // otherwise is refused by the exchange, and nothing is sent.
  Type(h, 1091, "");
  ::SetFocus(GetDlgItem(h, 1091));
  nv::test::Type(std::string(100, 'x').c_str());
  nv::test::RunUntilIdle();
  EXPECT_EQ(TextOf(h, 1091).size(), 80u);
  TakeWrites();
  nv::test::ScriptedMessageBoxes boxes;
  Type(h, 1091, std::string(81, 'y').c_str());
  Click(h, 1105);
  EXPECT_TRUE(TakeWrites().empty());
  EXPECT_EQ(BoxTexts(boxes), (std::vector<std::string>{"Enter no more than 80 characters."}));
  EXPECT_EQ(GetFocus(), GetDlgItem(h, 1091));
}

// Send file: Close hides and gives the frame its Send File command back; a
// hidden dialog still takes the send confirmations of its transfer.
TEST_F(DialogWindowsTest, SendFileHiddenKeepsTakingSendConfirmations) {
  nv::test::TempDir tmp;
  std::string path;
  const HWND h = ShowSendFile(tmp, &path);
  CSendFileDlg& dlg = frame->m_dlgSendFile;
  EXPECT_FALSE(Device().m_bSendFileEnabled);
  Type(h, 1126, "");
  EXPECT_FALSE(Enabled(h, 1105));
  Type(h, 1126, path.c_str());
  EXPECT_TRUE(Enabled(h, 1105));
  Click(h, 1105);
  // The first step comes at once, with the clock standing: the start packet.
  nv::test::RunUntilIdle();
  auto writes = TakeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(TextOf(h, 1105), "Abort");
  EXPECT_FALSE(Enabled(h, IDCANCEL));
  EXPECT_TRUE(dlg.Logic().IsWaitingForConfirmation());
  // Hidden (as the frame would on its own), the transfer goes on.
  dlg.ShowWindow(false);
  EXPECT_TRUE(Device().m_bSendFileEnabled);
  frame->ReplyReaders().OnSendConfirmation(0);
  EXPECT_FALSE(dlg.Logic().IsWaitingForConfirmation());
  EXPECT_TRUE(dlg.Logic().IsSending());
}

// Send file asks over itself: neither the dialog nor the frame takes a
// click while its question is up (a second Abort would ask again behind the
// first box; the frame closed under it would take the dialog with it). A
// close that comes meanwhile waits for the answer. Hidden, the dialog leaves
// its boxes to the frame.
TEST_F(DialogWindowsTest, SendFileAsksWhetherToAbortOverItself) {
  nv::test::TempDir tmp;
  std::string path;
  const HWND h = ShowSendFile(tmp, &path);
  CSendFileDlg& dlg = frame->m_dlgSendFile;
  Type(h, 1126, path.c_str());
  Click(h, 1105);
  nv::test::RunUntilIdle();
  ASSERT_EQ(TakeWrites().size(), 1u);
  {
    nv::test::ScriptedMessageBoxes boxes({IDNO});
    Click(h, 1105);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Abort current file transfer?");
    EXPECT_EQ(boxes.Boxes()[0].owner, h);
    EXPECT_TRUE(dlg.Logic().IsSending());
    EXPECT_EQ(TextOf(h, 1105), "Abort");
  }
  // The box itself, as a person has it: a close of the frame while it is up.
  const HWND main = frame->m_hWnd;
  bool dialogTakesInput = true, frameTakesInput = true, frameLivesOn = false;
  HWND owner = nullptr;
  nv::test::DialogScript question([&](HWND box) {
    owner = ::GetWindow(box, GW_OWNER);
    dialogTakesInput = ::IsWindowEnabled(h) != FALSE;
    frameTakesInput = ::IsWindowEnabled(main) != FALSE;
    ::SendMessage(main, WM_CLOSE, 0, 0);
    frameLivesOn = ::IsWindow(main) != FALSE;
    if (::IsWindow(box)) ::EndDialog(box, IDNO);
  });
  Click(h, 1105);
  EXPECT_EQ(question.Runs(), 1);
  EXPECT_EQ(owner, h);
  EXPECT_FALSE(dialogTakesInput);
  EXPECT_FALSE(frameTakesInput);
  EXPECT_TRUE(frameLivesOn) << "the frame was destroyed under the question";
  EXPECT_TRUE(::IsWindowEnabled(h));
  // Hidden: over the frame.
  EXPECT_EQ(dlg.BoxOwner(), h);
  dlg.ShowWindow(false);
  EXPECT_EQ(dlg.BoxOwner(), nullptr);
}

// The files to send and to flash come from the profile's "General"
// section, whole however long, and a browse writes the choice back.
TEST_F(DialogWindowsTest, TransferPathsComeFromTheProfileWhole) {
  const std::string longPath = "/tmp/" + std::string(1500, 'p') + ".bin";
  frame->m_dlgSendFile.WriteProfileString("General", "SendFile", longPath.c_str());
  frame->m_dlgSendFile.WriteProfileString("General", "FirmwareFlashFile", "/tmp/image.srec");
  Stop();
  Start();
  EXPECT_EQ(frame->m_dlgSendFile.Logic().Controls().GetText(CSendFileLogic::IDC_PATH), longPath);
  std::string flashPath;
  Run(FrameDialog::FirmwareFlash, 186, [&](HWND dlg) {
    flashPath = TextOf(dlg, 1129);
    frame->m_dlgFirmwareFlash.Logic().SetPath("/tmp/other.srec");
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(flashPath, "/tmp/image.srec");
  EXPECT_EQ(frame->m_dlgFirmwareFlash.GetProfileString("General", "FirmwareFlashFile", ""), "/tmp/other.srec");
}

// Firmware Flash: closing while flashing asks, tells the device and cleans up
// before the dialog ends.
TEST_F(DialogWindowsTest, ClosingFirmwareFlashWhileFlashingAbortsAndCleansUp) {
  nv::test::TempDir tmp;
  const std::string path = tmp / "image.srec";
  std::ofstream(path) << "S00600004844521B\nS20701000011223391\nS9030000FC\n";
  CFirmwareFlashLogic& logic = frame->m_dlgFirmwareFlash.Logic();
  nv::test::ScriptedMessageBoxes boxes({IDYES});
  std::vector<Bytes> started, closing;
  bool flashingBeforeClose = false, closeEnabled = true;
  HWND window = nullptr;
  const INT_PTR r = Run(FrameDialog::FirmwareFlash, 186, [&](HWND dlg) {
    window = dlg;
    Type(dlg, 1129, path.c_str());
    Click(dlg, 1121);
    nv::test::RunUntilIdle();  // the start packet, at once
    started = TakeWrites();
    flashingBeforeClose = logic.IsFlashing();
    closeEnabled = Enabled(dlg, IDCANCEL);
    // Close is disabled while flashing; the close box still closes.
    SendMessage(dlg, WM_CLOSE, 0, 0);
    closing = TakeWrites();
  });
  EXPECT_EQ(r, IDC_CLOSE);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].size(), 14u);
  EXPECT_TRUE(flashingBeforeClose);
  EXPECT_FALSE(closeEnabled);
  EXPECT_EQ(BoxTexts(boxes), (std::vector<std::string>{"Abort firmware flash?"}));
  // Over the dialog, not the frame the modal dialog has disabled.
  EXPECT_EQ(boxes.Boxes()[0].owner, window);
  ASSERT_EQ(closing.size(), 1u);
  EXPECT_EQ(Hex(Bytes(closing[0].begin() + 8, closing[0].end())), "FF FF");
  EXPECT_FALSE(logic.IsFlashing());
  EXPECT_FALSE(logic.IsFileOpen());
}

// The QuibX host drops packets until a port connection names the view, then
// hands each one to the view's dispatcher as the control raised it.
TEST_F(DialogWindowsTest, TheHostHandsPacketsToTheViewOnceConnected) {
  fakemodem::CFakeModem modem(fakemodem::DeviceModel::Make(3));
  Bytes frameBytes;
  modem.SetOutput([&](std::span<const BYTE> b) { frameBytes.insert(frameBytes.end(), b.begin(), b.end()); });
  const CHostMessage request = BuildGetSystemInfo();
  modem.Receive(std::span<const BYTE>(request.GetData(), request.GetSize()));
  ASSERT_GT(frameBytes.size(), 4u);
  // As QuibX raises it: type, tag, the length field, the bytes after the header.
  COleSafeArray data;
  data.CreateOneDim(VT_UI1, static_cast<DWORD>(frameBytes.size() - 4), frameBytes.data() + 4);
  const auto raise = [&] {
    frame->QuibXHost().OnPacket(frameBytes[0], frameBytes[1],
                                static_cast<short>(frameBytes[2] | (frameBytes[3] << 8)), data);
  };
  // No control here, so no connection named the view yet.
  raise();
  EXPECT_EQ(Device().m_nDeviceType, DeviceTypeUnknown);
  frame->QuibXHost().m_pView = frame->GetMainView();
  raise();
  EXPECT_EQ(Device().m_nDeviceType, DeviceTypeG3);
  EXPECT_EQ(program_test::PaneValue(frame->PaneBar(FramePane::SystemInfo), 1, 3), "G3 - Point-to-Point mode");
}

}  // namespace
