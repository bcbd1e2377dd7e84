// What Zerovid's dialogs show on the screen: every dialog template of the
// program opened bare, then every dialog and sheet the program opens, as
// its classes fill them (the About text, the settings, the customization
// sheet's pages), each checked with the UI test kit's picture check: every
// label, button and edit with text shows it whole, every list its items,
// every page of a sheet its controls.
#include <gtest/gtest.h>
#include <win/dialogscript.h>
#include <win/dialogtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>
#include <win/usertest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "app/AboutDlg.h"
#include "app/AppSettings.h"
#include "app/FrameCommands.h"
#include "kitpicture.h"
#include "kittoolbarcustomize.h"
#include "program_run_test_support.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

kit::Faults Named(const std::string& name, const kit::Faults& faults) {
  kit::Faults out;
  for (const std::string& f : faults) out.push_back(name + ": " + f);
  return out;
}

// How many pixels of a window show the selection's highlight colour, on
// its top-level window's surface as the display shows it.
int HighlightPixels(HWND hwnd) {
  HBITMAP bm = nullptr;
  POINT at{};
  if (!NvUserGetWindowSurface(hwnd, &bm, nullptr, &at) || bm == nullptr) return -1;
  DIBSECTION ds{};
  if (::GetObject(bm, sizeof ds, &ds) != sizeof ds || ds.dsBm.bmBits == nullptr || ds.dsBm.bmBitsPixel != 32) return -1;
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  ::OffsetRect(&r, at.x - r.left, at.y - r.top);
  const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
  const uint32_t want = (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
  const auto* bits = static_cast<const uint32_t*>(ds.dsBm.bmBits);
  const int w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
  int count = 0;
  for (int y = std::max<int>(0, r.top); y < std::min<int>(h, r.bottom); ++y) {
    const int row = ds.dsBmih.biHeight > 0 ? h - 1 - y : y;
    for (int x = std::max<int>(0, r.left); x < std::min<int>(w, r.right); ++x)
      if ((bits[static_cast<size_t>(row) * w + x] & 0xFFFFFF) == want) ++count;
  }
  return count;
}

class PictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NvRegisterControlClasses(); }
  void SetUp() override {
    ::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale");
    program_test::ChooseNoPort();
    run_ = std::make_unique<program_test::ProgramRun>();
    ASSERT_TRUE(run_->Started());
    frame_ = &run_->Frame();
  }
  void TearDown() override { run_.reset(); }

  // Runs a modal dialog of the program; the picture check runs once its
  // loop runs, then Cancel closes it.
  kit::Faults Modal(const char* name, UINT idd, const std::function<void()>& open) {
    kit::Faults faults;
    nv::test::DialogScript script(
        [&](HWND dlg) {
          faults = Named(name, kit::CheckPicture(dlg));
          ::SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
        },
        nv::test::DialogMatch::Template(idd));
    open();
    EXPECT_EQ(script.Runs(), 1) << name;
    return faults;
  }

  std::unique_ptr<program_test::ProgramRun> run_;
  CMainFrame* frame_ = nullptr;
};

// The templates as they are written: nothing of the dialogs' own code runs.
TEST_F(PictureTest, EveryTemplateShowsItsTexts) {
  kit::Faults faults;
  int checked = 0;
  for (const std::string& name : kit::DialogTemplates(nullptr)) {
    // The packet control's host is made hidden and never shown; its one
    // control is the packet control itself.
    if (name == "#155") continue;
    kit::TemplateWindow shown(nullptr, name);
    ASSERT_NE(shown.Dialog(), nullptr) << name << ": " << shown.Why();
    for (const std::string& f : Named("template " + name, kit::CheckPicture(shown.Dialog()))) faults.push_back(f);
    ++checked;
  }
  EXPECT_GE(checked, 20);
  EXPECT_EQ(faults, kit::Faults{});
}

TEST_F(PictureTest, EveryDialogTheProgramOpensShowsWhatItHolds) {
  nv::test::ScriptedMessageBoxes boxes;  // "Port is not connected" from the settings' first request
  kit::Faults faults;
  auto add = [&](const kit::Faults& more) { faults.insert(faults.end(), more.begin(), more.end()); };
  add(Modal("About", CAboutDlg::IDD, [&] { frame_->SendMessage(WM_COMMAND, ID_APP_ABOUT); }));
  const struct {
    const char* name;
    FrameDialog which;
    UINT idd;
  } modal[] = {
      {"Firmware Flash", FrameDialog::FirmwareFlash, 186},  {"MAC Command", FrameDialog::MacCommand, 16},
      {"PRIME PHY Parameters", FrameDialog::PhyParams, 11}, {"System Configuration", FrameDialog::SystemConfig, 1172},
      {"MAC Settings", FrameDialog::MacSettings, 187},      {"G3 MAC Settings", FrameDialog::G3MacSettings, 1173},
      {"G3 ADP Settings", FrameDialog::G3AdpSettings, 1174},
  };
  for (const auto& m : modal) add(Modal(m.name, m.idd, [&] { frame_->RunDialog(m.which); }));
  ControlSetupValues values;
  add(Modal("Control Setup", 159, [&] { frame_->RunControlSetup(values, 1); }));
  const struct {
    const char* name;
    FrameDialog which;
    UINT idd;
  } panes[] = {
      {"Elementary Stream Setup", FrameDialog::ElementaryStreamSetup, 164},
      {"Channel Information Setup", FrameDialog::ChannelInfoSetup, 165},
      {"Network Information Setup", FrameDialog::NetworkInfoSetup, 167},
      {"SIDB Information Setup", FrameDialog::SidbInfoSetup, 168},
  };
  ZerovidSettings settings;
  for (const auto& p : panes) add(Modal(p.name, p.idd, [&] { frame_->RunPaneSetup(p.which, settings); }));
  // The two modeless transfer dialogs, shown.
  frame_->m_dlgSendMessage.Show();
  add(Named("Transfer Messages", kit::CheckPicture(frame_->m_dlgSendMessage.GetSafeHwnd())));
  frame_->m_dlgSendMessage.ShowWindow(SW_HIDE);
  frame_->m_dlgSendFile.Show();
  add(Named("Send file", kit::CheckPicture(frame_->m_dlgSendFile.GetSafeHwnd())));
  frame_->m_dlgSendFile.ShowWindow(SW_HIDE);
  EXPECT_EQ(faults, kit::Faults{});
}

// The About box opens as a box to read and close: OK has the keyboard, and
// nothing of its text is selected (no highlight shows in it).
TEST_F(PictureTest, AboutOpensWithOkFocusedAndNothingSelected) {
  bool checked = false;
  nv::test::DialogScript script(
      [&](HWND dlg) {
        nv::test::RunUntilIdle();
        HWND text = ::GetDlgItem(dlg, CAboutDlg::IDC_VERSION_TEXT);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg, IDOK));
        DWORD start = 0, end = 0;
        ::SendMessage(text, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, end) << "selected: " << start << " to " << end;
        EXPECT_EQ(HighlightPixels(text), 0);
        EXPECT_EQ(Named("About", kit::CheckPicture(dlg)), kit::Faults{});
        checked = true;
        ::SendMessage(dlg, WM_COMMAND, IDOK, 0);
      },
      nv::test::DialogMatch::Template(CAboutDlg::IDD));
  frame_->SendMessage(WM_COMMAND, ID_APP_ABOUT);
  EXPECT_EQ(script.Runs(), 1);
  EXPECT_TRUE(checked);
}

// Boxes that hold an address or a tone mask are wide enough for the whole
// value, the widest the program writes into them. (The picture check asks
// a read-only box for its whole text, so each box is made read-only for the
// look; a combo box's value is in its edit.)
TEST_F(PictureTest, AddressAndMaskBoxesShowTheirWholeValues) {
  nv::test::ScriptedMessageBoxes boxes;  // "Port is not connected" from the settings' first request
  const struct {
    const char* name;
    FrameDialog which;
    UINT idd;
    int control;
    const char* value;
  } cases[] = {
      {"System Configuration, G3 Long Address", FrameDialog::SystemConfig, 1172, 1179, "00.80.e1.ff.fe.12.34.56"},
      {"PHY Parameters, transmit mask", FrameDialog::PhyParams, 11, 1109, "17.24.FF.FF.FF.FF.0F.00.00.00.00.00"},
      {"PHY Parameters, receive mask", FrameDialog::PhyParams, 11, 1110, "17.24.FF.FF.FF.FF.0F.00.00.00.00.00"},
  };
  kit::Faults faults;
  for (const auto& c : cases) {
    nv::test::DialogScript script(
        [&](HWND dlg) {
          HWND box = ::GetDlgItem(dlg, c.control);
          ASSERT_NE(box, nullptr) << c.name;
          ::SetWindowText(box, c.value);
          HWND edit = ::FindWindowEx(box, nullptr, "Edit", nullptr);
          ::SendMessage(edit != nullptr ? edit : box, EM_SETREADONLY, TRUE, 0);
          for (const std::string& f : Named(c.name, kit::CheckPicture(box))) faults.push_back(f);
          ::SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
        },
        nv::test::DialogMatch::Template(c.idd));
    frame_->RunDialog(c.which);
    EXPECT_EQ(script.Runs(), 1) << c.name;
  }
  EXPECT_EQ(faults, kit::Faults{});
}

TEST_F(PictureTest, TheCustomizationSheetShowsEveryPage) {
  frame_->OpenCustomize();
  CKitToolbarCustomize* sheet = CKitToolbarCustomize::GetOpenSheet();
  ASSERT_NE(sheet, nullptr);
  int pages = 0;
  EXPECT_EQ(kit::CheckSheetPictures(sheet->GetSafeHwnd(), &pages), kit::Faults{});
  EXPECT_GE(pages, 5);  // Commands, Toolbars, Keyboard, Menu, Options at least
  sheet->DestroyWindow();
}

}  // namespace
