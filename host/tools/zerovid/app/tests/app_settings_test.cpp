// Version information, the About text and window title, and the settings
// kept in the registry with the layout reset on a version change.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/testsandbox.h>

#include <fstream>

#include "app/AppSettings.h"
#include "app/PortArgument.h"
#include "app/VersionInfo.h"

TEST(Version, TheLastTranslationIsReadAndAMissingValueIsEmpty) {
  const CVersionInfo info;
  ASSERT_TRUE(info.IsValid());
  // Language 0409 (US English) and code page 04b0 (1200, Unicode) in hex, ending in the backslash
  // that a value name follows directly.
  EXPECT_EQ(info.GetSubBlock(), "\\StringFileInfo\\040904b0\\");
  EXPECT_STREQ(info.GetProductName(), "Zerovid");
  EXPECT_STREQ(info.GetProductVersion(), "2, 0, 1, 5");
  EXPECT_STREQ(info.GetCompanyName(), "Norvale");
  // Lacking in the translation read: empty, never null.
  ASSERT_NE(info.GetLegalCopyright(), nullptr);
  EXPECT_STREQ(info.GetLegalCopyright(), "");
  EXPECT_STREQ(info.GetLegalTrademarks(), "");
  EXPECT_EQ(FormatFrameTitle(info), "Zerovid v2.0.1.5");
  // Four lines, each ending in a break, the missing copyright left empty.
  EXPECT_EQ(FormatAboutText(info), "Zerovid\r\nVersion 2.0.1.5\r\nNorvale\r\n\r\n");
}

TEST(Version, AFileWithoutABlockSaysSoEverywhere) {
  nv::test::TempDir tmp;
  const std::string path = tmp / "plain.txt";
  std::ofstream(path) << "no version here";
  // A file that exists but carries no version block and a path that cannot be opened must end in
  // the same state.
  for (const char* file : {path.c_str(), "/no/such/file"}) {
    const CVersionInfo info(file);
    EXPECT_FALSE(info.IsValid());
    EXPECT_STREQ(info.GetProductName(), "<no version info found>");
    EXPECT_STREQ(info.GetCompanyName(), "<no version info found>");
    // The placeholder stands in for name and version alike. Its blanks survive the dotted form
    // because no comma comes before them.
    EXPECT_EQ(FormatFrameTitle(info), "<no version info found> v<no version info found>");
  }
}

TEST(Version, DottedFormReplacesEachCommaAndBlank) {
  EXPECT_EQ(DottedVersion("1, 17, 9, 3"), "1.17.9.3");
  // Only a comma followed by a blank turns into a dot, so a bare comma stays.
  EXPECT_EQ(DottedVersion("1,17"), "1,17");
  EXPECT_EQ(DottedVersion(""), "");
}

namespace {

class Settings : public ::testing::Test {
 protected:
  // Each test starts without the values an earlier one stored, so "first start" holds whatever the
  // order of the tests.
  void SetUp() override {
    ::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale");
    // From here the profile calls work under HKEY_CURRENT_USER\Software\Norvale\Zerovid, the last
    // part being the name m_app is built with. Without this call the class library would use an
    // INI file instead.
    m_app.SetRegistryKey("Norvale");
  }
  // The fallback 0xDEAD tells a value that was never written from one stored as 0.
  DWORD Stored(LPCSTR name, DWORD missing = 0xDEAD) {
    return m_app.GetProfileInt(kGeneralSection, name, static_cast<int>(missing));
  }
  bool KeyExists(LPCSTR path) {
    HKEY key = nullptr;
    // Any failure to open counts as a missing key, not just a key that is not there.
    if (::RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
  }
  CWinApp m_app{"Zerovid"};
};

}  // namespace

TEST_F(Settings, FirstStartGivesTheDefaultsAndWritesThemBack) {
  ZerovidSettings s;
  // The constructor's pen width is 1 while Load falls back to 2, so the pair of checks shows that
  // Load ran and set the field.
  EXPECT_EQ(s.m_nPenWidth, 1);
  s.Load(m_app);
  EXPECT_EQ(s.m_nPenWidth, 2);
  EXPECT_EQ(s.m_nPenStyle, 0);
  EXPECT_EQ(s.m_nReportPeriod, 2);
  EXPECT_EQ(s.m_strDataPattern, "ramp data");
  EXPECT_EQ(s.m_nDataPatternByte, 0xA5);
  EXPECT_EQ(s.m_nCisLevel, 1);
  EXPECT_EQ(s.m_strSisIpAddress, "ff:15:00:00:00:00:00:00:00:00:00:00:00:00:00:00");
  s.Save(m_app);
  EXPECT_EQ(Stored("PEREstimationPeriod"), 10u);
  EXPECT_EQ(Stored("DataPatternByte"), 0xA5u);
  EXPECT_EQ(Stored("ESS UpdatePeriod"), 10u);
  // A real stored 0: a missing value would come back as 0xDEAD.
  EXPECT_EQ(Stored("TDS TableID"), 0u);
  EXPECT_EQ(std::string(m_app.GetProfileString(kGeneralSection, "DataPattern", "?")), "ramp data");
  // Never written: the pen, and the settings without a value name.
  EXPECT_EQ(Stored("PenWidth"), 0xDEADu);
  EXPECT_EQ(Stored("PenStyle"), 0xDEADu);
}

TEST_F(Settings, StoredValuesWinAndNarrowFieldsKeepTheirLowBits) {
  m_app.WriteProfileInt(kGeneralSection, "PenWidth", 3);
  // Wider than the field: 0x12345 keeps its low 16 bits, 0x2345, and the 0x1FF below keeps its low
  // byte, 0xFF.
  m_app.WriteProfileInt(kGeneralSection, "ReportPeriod", 0x12345);
  m_app.WriteProfileInt(kGeneralSection, "DataPatternByte", 0x1FF);
  m_app.WriteProfileInt(kGeneralSection, "CIS MPEParams", 1);
  m_app.WriteProfileString(kGeneralSection, "SIS IPAddress", "01:02");
  ZerovidSettings s;
  s.Load(m_app);
  EXPECT_EQ(s.m_nPenWidth, 3);
  EXPECT_EQ(s.m_nReportPeriod, 0x2345);
  EXPECT_EQ(s.m_nDataPatternByte, 0xFF);
  EXPECT_TRUE(s.m_bCisMpeParams);
  EXPECT_EQ(s.m_strSisIpAddress, "01:02");
  s.m_nReportPeriod = 7;
  // Changed in memory only. Save does not write the pen, so the stored 3 remains, while the report
  // period beside it goes from 0x12345 to 7.
  s.m_nPenWidth = 5;
  s.Save(m_app);
  EXPECT_EQ(Stored("ReportPeriod"), 7u);
  // A width set by hand survives the exit.
  EXPECT_EQ(Stored("PenWidth"), 3u);
}

TEST_F(Settings, TheLayoutGoesWhenTheVersionChangesInAnyCharacter) {
  const char* layout = "Software\\Norvale\\Zerovid\\GUI Settings\\Workspace";
  // Creates the missing parent keys as well. A failed ASSERT leaves only this lambda, not the test
  // that calls it.
  auto makeLayout = [&](LPCSTR path) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
  };
  // First start: nothing stored, the version is written.
  EXPECT_TRUE(ResetLayoutOnVersionChange(m_app, "2, 0, 1, 5"));
  EXPECT_EQ(std::string(m_app.GetProfileString(kGeneralSection, "Version", "")), "2, 0, 1, 5");
  // The same build again keeps the layout.
  makeLayout(layout);
  EXPECT_FALSE(ResetLayoutOnVersionChange(m_app, "2, 0, 1, 5"));
  EXPECT_TRUE(KeyExists(layout));
  // One character differs: the whole layout goes, the settings stay.
  EXPECT_TRUE(ResetLayoutOnVersionChange(m_app, "2, 0, 1, 6"));
  // The check is on the parent of the Workspace key made above, so everything below GUI Settings
  // has to go with it.
  EXPECT_FALSE(KeyExists("Software\\Norvale\\Zerovid\\GUI Settings"));
  EXPECT_TRUE(KeyExists("Software\\Norvale\\Zerovid\\General"));
  // A layout key written in another letter case is the same key.
  makeLayout("SOFTWARE\\norvale\\ZEROVID\\gui settings\\Bars");
  // The stored text is "2, 0, 1, 6" by now. The suffix counts too, as the texts are compared whole
  // and not as four numbers.
  EXPECT_TRUE(ResetLayoutOnVersionChange(m_app, "2, 0, 1, 5 beta"));
  EXPECT_FALSE(KeyExists("Software\\Norvale\\Zerovid\\GUI Settings"));
  // The call before stored the new text, so the same version no longer counts as a change.
  EXPECT_FALSE(ResetLayoutOnVersionChange(m_app, "2, 0, 1, 5 beta"));
}

TEST(PortArgument, OnlyAnExactComPrefixOfTheFirstArgumentCounts) {
  // The stored port is 3 in each case. It stays when the first argument does not begin with an
  // upper-case COM, even if a later one does. Once the prefix matches, the argument decides:
  // without digits the port is 0, not 3; letters after the digits are dropped; and a second COM is
  // skipped, so 1 and 2 join to 12.
  struct Case {
    std::vector<std::string> args;
    int port;
  } cases[] = {
      {{"zerovid"}, 3},
      {{"zerovid", "COM7"}, 7},
      {{"zerovid", "com7"}, 3},
      {{"zerovid", "COM"}, 0},
      {{"zerovid", "COMX"}, 0},
      {{"zerovid", "COM1COM2"}, 12},
      {{"zerovid", "COM12abc"}, 12},
      {{"zerovid", "file.dlq", "COM7"}, 3},
      {{}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(ChoosePort(3, c.args), c.port) << (c.args.size() > 1 ? c.args[1] : "");
  // The test program's own arguments, its path first.
  const std::vector<std::string> own = GetProcessArguments();
  // Has to stop the test on failure, because the next check reads the first element.
  ASSERT_FALSE(own.empty());
  EXPECT_NE(own[0].find("zerovid_app_test"), std::string::npos);
}
