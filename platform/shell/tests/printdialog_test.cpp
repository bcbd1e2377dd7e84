// The print dialog through its scripted answers: the settings it starts from (including damaged
// ones), what it hands back, the default settings without a dialog, and setup mode.
#include <gtest/gtest.h>
#include <win/commdlg.h>
#include <win/dialogtest.h>
#include <win/kernel.h>
#include <win/shelltest.h>
#include <win/testsandbox.h>

#include <cstring>
#include <string>

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

using nv::test::CommonDialogAnswer;
using nv::test::CommonDialogRequest;
using nv::test::ScriptedCommonDialogs;

PRINTDLG NewPrintDlg(DWORD flags) {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = flags;
  pd.nMinPage = 1;
  pd.nMaxPage = 9;
  pd.nFromPage = 1;
  pd.nToPage = 9;
  pd.nCopies = 1;
  return pd;
}

std::string DevNamesText(HGLOBAL h, int which) {
  auto* dn = static_cast<const DEVNAMES*>(GlobalLock(h));
  WORD off = which == 0 ? dn->wDriverOffset : which == 1 ? dn->wDeviceOffset : dn->wOutputOffset;
  std::string s = reinterpret_cast<const char*>(dn) + off;
  GlobalUnlock(h);
  return s;
}

DEVMODE DevModeOf(HGLOBAL h) {
  DEVMODE dm = *static_cast<const DEVMODE*>(GlobalLock(h));
  GlobalUnlock(h);
  return dm;
}

void FreeSettings(PRINTDLG& pd) {
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  if (pd.hDC) DeleteDC(pd.hDC);
  pd.hDevMode = pd.hDevNames = nullptr;
  pd.hDC = nullptr;
}

TEST(PrintDlg, DefaultsWithoutADialog) {
  PRINTDLG pd = NewPrintDlg(PD_RETURNDEFAULT | PD_RETURNDC);
  ASSERT_TRUE(PrintDlg(&pd));
  DEVMODE dm = DevModeOf(pd.hDevMode);
  EXPECT_STREQ(dm.dmDeviceName, NV_PRINTER_PDF);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(DevNamesText(pd.hDevNames, 1), NV_PRINTER_PDF);
  EXPECT_FALSE(DevNamesText(pd.hDevNames, 2).empty());  // a file to print to
  ASSERT_NE(pd.hDC, nullptr);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 300);
  // Defaults are only given to a caller that holds no settings.
  PRINTDLG again = pd;
  again.hDC = nullptr;
  EXPECT_FALSE(PrintDlg(&again));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_RETDEFFAILURE));
  FreeSettings(pd);

  PRINTDLG bad = NewPrintDlg(0);
  bad.lStructSize = 12;
  EXPECT_FALSE(PrintDlg(&bad));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST(PrintDlg, AnswerComesBackAsSettingsPagesAndADC) {
  CommonDialogAnswer a;
  a.ok = true;
  a.printer = NV_PRINTER_PNG;
  a.text = "/tmp/nv-printdlg.png";
  a.fromPage = 2;
  a.toPage = 4;
  a.copies = 3;
  a.paper = DMPAPER_A5;
  a.orientation = DMORIENT_LANDSCAPE;
  ScriptedCommonDialogs script({a});
  PRINTDLG pd = NewPrintDlg(PD_RETURNDC);
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
  EXPECT_EQ(pd.nFromPage, 2);
  EXPECT_EQ(pd.nToPage, 4);
  EXPECT_EQ(pd.nCopies, 3);
  DEVMODE dm = DevModeOf(pd.hDevMode);
  EXPECT_STREQ(dm.dmDeviceName, NV_PRINTER_PNG);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(DevNamesText(pd.hDevNames, 2), "/tmp/nv-printdlg.png");
  ASSERT_NE(pd.hDC, nullptr);
  EXPECT_GT(GetDeviceCaps(pd.hDC, PHYSICALWIDTH), GetDeviceCaps(pd.hDC, PHYSICALHEIGHT));

  // The next dialog starts from those settings; in setup mode it asks for no pages or copies.
  CommonDialogAnswer ok;
  ok.ok = true;
  ScriptedCommonDialogs setup({ok});
  DeleteDC(pd.hDC);
  pd.hDC = nullptr;
  pd.Flags = PD_PRINTSETUP;
  ASSERT_TRUE(PrintDlg(&pd));
  ASSERT_EQ(setup.Requests().size(), 1u);
  const CommonDialogRequest r = setup.Requests()[0];
  EXPECT_EQ(r.kind, CommonDialogRequest::kPrintSetup);
  EXPECT_EQ(r.printer, NV_PRINTER_PNG);
  EXPECT_EQ(r.file, "/tmp/nv-printdlg.png");
  EXPECT_EQ(r.paper, DMPAPER_A5);
  EXPECT_EQ(pd.hDC, nullptr);
  FreeSettings(pd);
}

TEST(PrintDlg, DisabledChoicesAndDamagedSettingsAreNotTaken) {
  // Pages and selection are refused by the flags; a DEVNAMES whose offsets point outside it and
  // whose last text has no end is read as far as it goes.
  HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVNAMES) + 4);
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(names));
  dn->wDriverOffset = 60000;
  dn->wDeviceOffset = sizeof(DEVNAMES);
  dn->wOutputOffset = 3;  // inside the header
  std::memcpy(dn + 1, "PNGX", 4);
  GlobalUnlock(names);
  CommonDialogAnswer a;
  a.ok = true;
  a.printer = NV_PRINTER_RECORDER;
  a.fromPage = 3;
  a.selection = true;
  ScriptedCommonDialogs script({a});
  PRINTDLG pd = NewPrintDlg(PD_NOPAGENUMS | PD_NOSELECTION);
  pd.hDevNames = names;
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(script.Requests()[0].printer, "PNGX");
  EXPECT_FALSE(pd.Flags & (PD_PAGENUMS | PD_SELECTION));
  EXPECT_EQ(pd.hDC, nullptr);  // not asked for
  FreeSettings(pd);
}

}  // namespace
