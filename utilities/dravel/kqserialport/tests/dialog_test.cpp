// The serial settings dialog window, driven headless from inside its own
// modal loop: what it shows, what OK stores and applies, the refused baud
// text, and the port data that keeps flowing while it is open.
#include "kqserialport_test_support.h"

#include "DravelSerial.h"
#include "ProfileEx.h"

#include <win/controls.h>
#include <win/dialog.h>
#include <win/dialogscript.h>
#include <win/dialogtest.h>
#include <win/displaytest.h>

#include <gtest/gtest.h>

#include "kitpicture.h"

#include <string>

namespace {

using namespace dravel_test;

std::string Text(HWND dlg, int id) {
  char buf[256] = {};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

void Click(HWND dlg, int id) { SendMessage(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

// Picks a port item the way a user does: the selection changes, then the
// dialog hears CBN_SELCHANGE.
void PickPort(HWND dlg, int index) {
  HWND combo = GetDlgItem(dlg, 1014);
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(1014, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

class SerialDialogTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    ASSERT_TRUE(nv::test::UseHeadless());
  }
  // Runs the dialog; the script drives it and must end it.
  INT_PTR Run(const std::string& preset, std::function<void(HWND)> script) {
    nv::test::DialogScript scripted(std::move(script), nv::test::DialogMatch::Template(102));
    INT_PTR r = ShowSerialSettingsDialog(nullptr, preset);
    EXPECT_EQ(scripted.Runs(), 1);
    return r;
  }
  CProfileEx profile;
};

// What the screen shows of the dialog, its template bare and the dialog
// filled for a port: every label, button and box shows its text whole.
TEST_F(SerialDialogTest, ShowsEveryTextWhole) {
  kit::TemplateWindow bare(nullptr, "#102");
  ASSERT_NE(bare.Dialog(), nullptr) << bare.Why();
  EXPECT_EQ(kit::CheckPicture(bare.Dialog()), kit::Faults{});
  kit::Faults faults;
  Run("COM3", [&](HWND dlg) {
    faults = kit::CheckPicture(dlg);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(faults, kit::Faults{});
}

TEST_F(SerialDialogTest, ShowsPresetAndStoresEveryRecordLookedAt) {
  profile.SetPortText(4, "38400, Odd, 7, 2, RTSCTS, NoXONXOFF, SleepTimeout=2000, , DTR");
  RecordingClient a3, b3, a4;
  Port(3)->AddClient(&a3);
  Port(3)->AddClient(&b3);
  Port(4)->AddClient(&a4);

  bool probed = false;
  INT_PTR r = Run("COM3", [&](HWND dlg) {
    probed = true;
    // Nothing stored for COM3: the defaults.
    EXPECT_EQ(Text(dlg, 1014), "3");
    EXPECT_EQ(SendDlgItemMessage(dlg, 1014, CB_GETCOUNT, 0, 0), 2);  // COM3 and COM4 exist
    EXPECT_EQ(SendDlgItemMessage(dlg, 1009, CB_GETCOUNT, 0, 0), 18);
    EXPECT_EQ(Text(dlg, 1009), "9600");
    EXPECT_TRUE(Checked(dlg, 1010));  // None
    EXPECT_TRUE(Checked(dlg, 1018));  // 8
    EXPECT_TRUE(Checked(dlg, 1015));  // 1
    EXPECT_FALSE(Checked(dlg, 1019));
    EXPECT_FALSE(Checked(dlg, 1020));
    EXPECT_FALSE(Checked(dlg, 201));

    SetDlgItemText(dlg, 1009, "4800");
    Click(dlg, 1011);  // Even
    Click(dlg, 201);   // DTR

    PickPort(dlg, 1);  // COM4, with its stored record
    EXPECT_EQ(Text(dlg, 1009), "38400");
    EXPECT_TRUE(Checked(dlg, 1012));  // Odd
    EXPECT_TRUE(Checked(dlg, 1017));  // 7
    EXPECT_TRUE(Checked(dlg, 1016));  // 2
    EXPECT_TRUE(Checked(dlg, 1020));
    EXPECT_TRUE(Checked(dlg, 201));

    PickPort(dlg, 0);  // back: COM3 kept what was typed
    EXPECT_EQ(Text(dlg, 1009), "4800");
    EXPECT_TRUE(Checked(dlg, 1011));
    EXPECT_TRUE(Checked(dlg, 201));
    Click(dlg, IDOK);
  });
  ASSERT_TRUE(probed);
  EXPECT_EQ(r, IDOK);

  EXPECT_EQ(profile.GetPortText(3), "4800, Even, 8, 1, NoRTSCTS, NoXONXOFF, , , DTR");
  // COM4 was only looked at: stored and applied again, its sleep timeout kept.
  std::string text4 = profile.GetPortText(4);
  EXPECT_EQ(text4.rfind("38400, Odd, 7, 2, RTSCTS, NoXONXOFF, SleepTimeout=2000, DeviceSleep=", 0), 0u) << text4;
  // Every client of each port hears its port's new text once.
  EXPECT_EQ(a3.TextsOnce(1), (std::vector<std::string>{"4800, Even, 8, 1, NoRTSCTS, NoXONXOFF, , , DTR"}));
  EXPECT_EQ(b3.TextsOnce(1), a3.Texts());
  EXPECT_EQ(a4.TextsOnce(1), (std::vector<std::string>{text4}));

  Port(3)->RemoveClient(&a3);
  Port(3)->RemoveClient(&b3);
  Port(4)->RemoveClient(&a4);
}

TEST_F(SerialDialogTest, PresetOfAnotherPortAndCancel) {
  profile.SetPortText(3, "19200, None, 8, 1, NoRTSCTS, NoXONXOFF, , , NoDTR");
  RecordingClient c;
  Port(3)->AddClient(&c);

  // A preset without a port shows the first port with its stored values.
  INT_PTR r = Run("115200", [&](HWND dlg) {
    EXPECT_EQ(Text(dlg, 1014), "3");
    EXPECT_EQ(Text(dlg, 1009), "19200");
    SetDlgItemText(dlg, 1009, "600");
    PickPort(dlg, 1);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(profile.GetPortText(3), "19200, None, 8, 1, NoRTSCTS, NoXONXOFF, , , NoDTR");
  EXPECT_EQ(profile.GetPortText(4), "");
  EXPECT_TRUE(c.Texts().empty());

  // The preset's values win over the stored ones for the port it names.
  r = Run("COM3,115200", [&](HWND dlg) {
    EXPECT_EQ(Text(dlg, 1009), "115200");
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(r, IDCANCEL);
  Port(3)->RemoveClient(&c);
}

TEST_F(SerialDialogTest, BaudTextThatIsNotANumberKeepsTheDialogOpen) {
  nv::test::ScriptedMessageBoxes boxes;
  int endedAfter = -1;
  INT_PTR r = Run("COM3", [&](HWND dlg) {
    Click(dlg, 1011);
    EXPECT_TRUE(SetDlgItemText(dlg, 1009, "fast"));
    EXPECT_EQ(Text(dlg, 1009), "fast");
    EXPECT_TRUE(SetDlgItemText(dlg, 1009, "4800"));
    EXPECT_EQ(Text(dlg, 1009), "4800");
    EXPECT_TRUE(SetDlgItemText(dlg, 1009, "fast"));
    Click(dlg, IDOK);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Please enter an integer.");
    EXPECT_EQ(boxes.Boxes()[0].owner, dlg);
    EXPECT_TRUE(IsWindow(dlg));

    // Nor can the user leave the record for another port.
    PickPort(dlg, 1);
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(Text(dlg, 1014), "3");
    EXPECT_EQ(Text(dlg, 1009), "fast");
    EXPECT_TRUE(Checked(dlg, 1011));  // what was set stays set

    SetDlgItemText(dlg, 1009, " 19200 ");
    endedAfter = static_cast<int>(boxes.Count());
    Click(dlg, IDOK);
  });
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(endedAfter, 2);
  EXPECT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(profile.GetPortText(3), "19200, Even, 8, 1, NoRTSCTS, NoXONXOFF, , , NoDTR");
  EXPECT_EQ(profile.GetPortText(4), "");
}

// Received bytes reach the clients while the dialog's modal loop runs on the
// main thread.
TEST_F(SerialDialogTest, PortDataReachesClientsWhileTheDialogIsOpen) {
  RecordingClient a, b;
  CMySerialPort* port = Port(3);
  port->AddClient(&a);
  port->AddClient(&b);
  ASSERT_TRUE(port->Open(3));
  ASSERT_TRUE(port->StartReader());

  // Each client has its own delivery: the dialog stays until both have the bytes.
  static RecordingClient* watched[2] = {nullptr, nullptr};
  static int ticks = 0;
  watched[0] = &a;
  watched[1] = &b;
  ticks = 0;
  INT_PTR r = Run("COM3", [&](HWND dlg) {
    ASSERT_TRUE(line3->Feed("while open"));
    // Ends the dialog once the bytes arrived, or after a generous bound.
    SetTimer(dlg, 7, 1, [](HWND w, UINT, UINT_PTR, DWORD) {
      if ((watched[0]->AllData() == "while open" && watched[1]->AllData() == "while open") || ++ticks > 3000) {
        KillTimer(w, 7);
        EndDialog(w, IDCANCEL);
      }
    });
  });
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(a.AllData(), "while open");
  EXPECT_EQ(b.AllData(), "while open");
  port->Close();
  PumpPending();
  port->RemoveClient(&a);
  port->RemoveClient(&b);
}

}  // namespace
