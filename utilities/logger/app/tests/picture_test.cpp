// What the Logger's dialogs show on the screen: every dialog template of the
// program opened bare, then each dialog as its class fills it, checked with
// the UI test kit's picture check (every label, button and edit with text
// shows it whole, every list its items).
#include <gtest/gtest.h>

#include <win/dialogscript.h>
#include <win/dialogtest.h>
#include <win/testsandbox.h>

#include <functional>
#include <string>

#include "kitpicture.h"
#include "logger/AddInPort.h"
#include "logger/ListDialogs.h"
#include "logger/LoggerAppCore.h"
#include "logger/LoggerIds.h"
#include "logger/SettingsDlg.h"
#include "logger_test_support.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

kit::Faults Named(const std::string& name, const kit::Faults& faults) {
  kit::Faults out;
  for (const std::string& f : faults) out.push_back(name + ": " + f);
  return out;
}

// Runs a modal dialog; the picture check runs once its loop runs, then
// Cancel closes it.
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

class PictureTest : public ::testing::Test, public LgrFixture {
 protected:
  void SetUp() override { NvRegisterControlClasses(); }
  CLoggerAppCore app;
};

TEST_F(PictureTest, EveryTemplateShowsItsTexts) {
  kit::Faults faults;
  int checked = 0;
  for (const std::string& name : kit::DialogTemplates(nullptr)) {
    kit::TemplateWindow shown(nullptr, name);
    ASSERT_NE(shown.Dialog(), nullptr) << name << ": " << shown.Why();
    const kit::Faults found = Named("template " + name, kit::CheckPicture(shown.Dialog()));
    faults.insert(faults.end(), found.begin(), found.end());
    ++checked;
  }
  EXPECT_GE(checked, 7);
  EXPECT_EQ(faults, kit::Faults{});
}

TEST_F(PictureTest, EveryDialogShowsWhatItHolds) {
  kit::Faults faults;
  auto add = [&](const kit::Faults& more) { faults.insert(faults.end(), more.begin(), more.end()); };
  add(Modal("About", IDD_ABOUTBOX, [] { CAboutDlg().DoModal(); }));
  add(Modal("Set Comment", IDD_SET_COMMENT, [] {
    CSetCommentDlg dlg;
    dlg.m_text = "Reset after the second flash";
    dlg.DoModal();
  }));
  add(Modal("Find", IDD_FIND, [] {
    CFindDlg dlg;
    dlg.m_txt = "timeout";
    dlg.DoModal();
  }));
  add(Modal("Select Port", IDD_SELECT_PORT, [] { CSelectPortDlg({"Modem A", "Modem B"}).DoModal(); }));
  add(Modal("Select View", IDD_SELECT_VIEW, [] {
    CSelectViewDlg dlg;
    dlg.m_name = "Radio";
    dlg.DoModal();
  }));
  add(Modal("Save And Clear", IDD_SAVE_AND_CLEAR, [] {
    CSaveAndClearDlg dlg;
    dlg.m_folder = "/tmp";
    dlg.m_prefix = "run";
    dlg.DoModal();
  }));
  EXPECT_EQ(faults, kit::Faults{});
}

// The settings dialog shows other controls by the kind of the criterion
// row in focus: the rules' help, the tool's command line, the highlight's
// colours; and its ports in a check list.
TEST_F(PictureTest, TheSettingsShowWhatEachKindOfCriterionHolds) {
  for (const char* name : {"Bus", "Radio"}) {
    auto* port = new CAddInPort;
    port->m_classText = name;
    port->m_displayName = name;
    app.AppendPort(port);
  }
  kit::Faults faults;
  nv::test::DialogScript script(
      [&](HWND dlg) {
        const struct {
          const char* kind;
          int row;
        } rows[] = {{"rule", 0}, {"tool", 3}, {"highlight", 5}};
        auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(dlg, IDC_CRITERIA)));
        for (const auto& r : rows) {
          list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
          list->SetItemState(r.row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
          const kit::Faults found = Named(std::string("Settings, a ") + r.kind + " row", kit::CheckPicture(dlg));
          faults.insert(faults.end(), found.begin(), found.end());
        }
        ::SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
      },
      nv::test::DialogMatch::Template(IDD_SETTINGS));
  CSettingsDlg(SettingsContext{&app, &schemes, nullptr, &profile}).DoModal();
  EXPECT_EQ(script.Runs(), 1);
  EXPECT_EQ(faults, kit::Faults{});
}

}  // namespace
