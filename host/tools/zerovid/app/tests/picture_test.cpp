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

class PictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NvRegisterControlClasses(); }
  void SetUp() override {
    ::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale");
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
