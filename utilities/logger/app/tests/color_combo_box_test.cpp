// The settings dialogs' parts: the colour combo box (defaults, custom pairs,
// the pair operations and how an entry is drawn, through the recording DC),
// the colour dialog it opens, the Select View dialog's OK rule, and the Save
// And Clear dialog with its folder browser answered by script.
#include <gtest/gtest.h>

#include <win/dialogscript.h>
#include <win/gdisurface.h>
#include <win/gditest.h>
#include <win/shelltest.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "logger/ColorComboBox.h"
#include "logger/Criterion.h"
#include "logger/ListDialogs.h"
#include "logger/LoggerIds.h"
#include "logger/SaveAndClear.h"

namespace {

// Gives each test a real combo box in a host window, filled with the default pairs. The box is
// owner-drawn but keeps its strings, so that GetLBText can return the entries' names.
class ColorComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvRegisterControlClasses();
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300), nullptr, 0));
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(10, 10, 200, 200), &host, 1001));
    combo.FillDefaults();
  }
  void TearDown() override {
    host.DestroyWindow();
    CWnd::DeleteTempMap();
  }
  // Calls DrawItem directly with a hand-made DRAWITEMSTRUCT and returns the GDI calls it made. An
  // item of -1 becomes the largest UINT, which is how Windows marks a combo box with no entry to
  // draw.
  std::vector<NvGdiCall> Draw(int item, UINT action) {
    NvGdiRecorder recorder;
    HDC dc = NvGdiCreateRecordingDC(200, 40, &recorder);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.itemID = static_cast<UINT>(item);
    dis.itemAction = action;
    dis.hDC = dc;
    dis.rcItem = {0, 0, 150, 16};
    combo.DrawItem(&dis);
    DeleteDC(dc);
    return recorder.calls();
  }

  CWnd host;
  CColorComboBox combo;
};

TEST_F(ColorComboTest, DefaultsAndCustomPairs) {
  ASSERT_EQ(combo.GetCount(), 15);
  CString name;
  // Names count from 1 and indexes from 0, so index 14 is "Color 15".
  combo.GetLBText(14, name);
  EXPECT_EQ(std::string(name), "Color 15");
  COLORREF text = 1, back = 1;
  EXPECT_FALSE(combo.GetPair(text, back));  // no selection yet

  COLORREF f3 = 0, b3 = 0;
  GetDefaultHighlightColors(3, f3, b3);
  // The pair belongs to a default entry, so that entry is selected and none is added; an index of
  // -1 asks IsCustom about the current selection.
  combo.SelectPair(f3, b3);
  EXPECT_EQ(combo.GetCurSel(), 3);
  EXPECT_FALSE(combo.IsCustom(-1));

  // A pair no entry has becomes one "Custom" entry, reused the next time.
  combo.SelectPair(0x123456, 0x654321);
  EXPECT_EQ(combo.GetCount(), 16);
  EXPECT_EQ(combo.GetCurSel(), 15);
  EXPECT_TRUE(combo.IsCustom(-1));
  combo.GetLBText(15, name);
  EXPECT_EQ(std::string(name), "Custom");
  combo.SelectPair(0x123456, 0x654321);
  EXPECT_EQ(combo.GetCount(), 16);
  // EnsurePair adds an entry only for a pair the list lacks: the known pair leaves the count at
  // 16, while (1, 2) raises it to 17.
  combo.EnsurePair(0x123456, 0x654321);
  EXPECT_EQ(combo.GetCount(), 16);
  combo.EnsurePair(1, 2);
  EXPECT_EQ(combo.GetCount(), 17);

  ASSERT_TRUE(combo.SetPair(3, 0x0000FF, 0x00FF00));
  combo.SetCurSel(3);
  ASSERT_TRUE(combo.GetPair(text, back));
  EXPECT_EQ(text, 0x0000FFu);
  EXPECT_EQ(back, 0x00FF00u);
  // Index 40 lies past the 17 entries, so the call is refused.
  EXPECT_FALSE(combo.SetPair(40, 0, 0));
  // The entry was overwritten above, so getting f3 and b3 back shows that the defaults are kept
  // apart from the entry's current colours.
  EXPECT_TRUE(combo.ResetToDefault(3));
  ASSERT_TRUE(combo.GetPair(text, back));
  EXPECT_EQ(text, f3);
  EXPECT_EQ(back, b3);
  EXPECT_FALSE(combo.ResetToDefault(15));  // a custom entry has no default
}

TEST_F(ColorComboTest, EntriesAreDrawnInTheirColours) {
  ASSERT_TRUE(combo.SetPair(2, RGB(0, 0, 255), RGB(255, 255, 0)));
  auto calls = Draw(2, ODA_DRAWENTIRE);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].op, "FillRect");
  // The recorder writes colours as red, green, blue, so RGB(255, 255, 0) reads FFFF00 and the blue
  // text 0000FF, although a COLORREF holds blue in its high byte.
  EXPECT_EQ(calls[0].get("brush"), "solid:FFFF00");
  bool text = false;
  for (const NvGdiCall& c : calls)
    if (c.text == "Color 3") {
      text = true;
      EXPECT_EQ(c.get("color"), "0000FF");
      EXPECT_EQ(c.args[0], 0);
      EXPECT_EQ(c.args[1], 0);
    }
  EXPECT_TRUE(text);
  // No entry: the window colour and no text; the focus action: the focus rectangle.
  calls = Draw(-1, ODA_DRAWENTIRE);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].op, "FillRect");
  // A focus action draws just the focus rectangle, without painting the entry again. DrawFocusRect
  // works by XOR, so a second call at the same place removes it.
  calls = Draw(2, ODA_FOCUS);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].op, "DrawFocusRect");
}

TEST_F(ColorComboTest, ColourDialogStartsFromTheColour) {
  // One answer is scripted, so the first dialog returns it and the second finds none and counts as
  // cancelled, which must leave the colour as it was.
  nv::test::ScriptedCommonDialogs dialogs({nv::test::CommonDialogAnswer::Colour(RGB(1, 2, 3))});
  COLORREF color = RGB(9, 9, 9);
  EXPECT_TRUE(ChooseColorFor(&host, color));
  EXPECT_EQ(color, RGB(1, 2, 3));
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  // The request holds the colour the dialog opened with, not the one it returned.
  EXPECT_EQ(dialogs.Requests()[0].color, RGB(9, 9, 9));
  EXPECT_NE(dialogs.Requests()[0].flags & CC_FULLOPEN, 0u);
  EXPECT_FALSE(ChooseColorFor(&host, color));  // cancelled
  EXPECT_EQ(color, RGB(1, 2, 3));
}

TEST(SelectView, OkOnlyWithAName) {
  std::vector<BOOL> ok;
  // DoModal blocks until the dialog closes, so the script works on it from inside: it notes
  // whether OK is enabled at three moments, then enters a name and presses OK.
  nv::test::DialogScript script([&](HWND h) {
    ok.push_back(::IsWindowEnabled(::GetDlgItem(h, IDOK)));
    ::SetDlgItemText(h, IDC_VIEW_NAME, "   ");
    ok.push_back(::IsWindowEnabled(::GetDlgItem(h, IDOK)));
    ::SetDlgItemText(h, IDC_VIEW_NAME, "");
    ok.push_back(::IsWindowEnabled(::GetDlgItem(h, IDOK)));
    ::SetDlgItemText(h, IDC_VIEW_NAME, "Radio");
    ::SendMessage(h, WM_COMMAND, IDOK, 0);
  }, nv::test::DialogMatch::Template(IDD_SELECT_VIEW));
  CSelectViewDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The states belong to the empty field at the start, three blanks and the emptied field; blanks
  // alone are enough to enable OK.
  EXPECT_EQ(ok, (std::vector<BOOL>{FALSE, TRUE, FALSE}));
  EXPECT_EQ(std::string(dlg.m_name), "Radio");
}

TEST(SaveAndClearDialog, FieldsFollowTheCheckBoxAndTheFolderComesFromTheBrowser) {
  CSaveAndClear settings;
  settings.m_count = 100;
  // The folder exists on disk for as long as this object lives, so it is declared outside the
  // script that uses its path.
  nv::test::TempDir series;
  const std::string folder = series.path().string();
  nv::test::ScriptedCommonDialogs dialogs({nv::test::CommonDialogAnswer::Typed(folder)});
  std::vector<BOOL> enabled;
  std::string folderShown;
  nv::test::DialogScript script([&](HWND h) {
    enabled.push_back(::IsWindowEnabled(::GetDlgItem(h, IDC_SAC_COUNT)));
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_SAC_ACTIVE, BN_CLICKED), 0);  // the box is not checked: no change
    enabled.push_back(::IsWindowEnabled(::GetDlgItem(h, IDC_SAC_BROWSE)));
    ::CheckDlgButton(h, IDC_SAC_ACTIVE, BST_CHECKED);
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_SAC_ACTIVE, BN_CLICKED), 0);
    // CheckDlgButton changes the box without sending a notification, so the click is sent
    // separately. The dialog goes by the state of the box, not by the click: the earlier click
    // with the box unchecked left the fields disabled.
    enabled.push_back(::IsWindowEnabled(::GetDlgItem(h, IDC_SAC_BROWSE)));
    ::SetDlgItemText(h, IDC_SAC_COUNT, "250");
    ::SetDlgItemText(h, IDC_SAC_PREFIX, "Run");
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_SAC_BROWSE, BN_CLICKED), 0);
    char shown[300] = "";
    ::GetDlgItemText(h, IDC_SAC_FOLDER, shown, sizeof shown);
    // The folder is read from the dialog before OK, so the browser's answer is checked both as
    // shown and as stored in the settings.
    folderShown = shown;
    ::SendMessage(h, WM_COMMAND, IDOK, 0);
  }, nv::test::DialogMatch::Template(IDD_SAVE_AND_CLEAR));
  ASSERT_TRUE(EditSaveAndClear(settings, nullptr));
  EXPECT_EQ(enabled, (std::vector<BOOL>{FALSE, FALSE, TRUE}));
  EXPECT_EQ(folderShown, folder);
  EXPECT_TRUE(settings.m_active.load());
  // The count typed in the dialog has replaced the 100 set at the start.
  EXPECT_EQ(settings.m_count.load(), 250u);
  EXPECT_EQ(settings.m_folder, folder);
  EXPECT_EQ(settings.m_prefix, "Run");
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_EQ(dialogs.Requests()[0].kind, nv::test::CommonDialogRequest::kFolder);
}

}  // namespace
