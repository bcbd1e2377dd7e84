// Ini files on disk, and the profile accessors that point the one ini object at a
// file (the export and import of criteria).
#include <gtest/gtest.h>

#include "logger_test_support.h"
#include "logger/IniFile.h"
#include "logger/LoggerProfile.h"

namespace {

std::string AsText(const std::vector<BYTE>& b) { return std::string(b.begin(), b.end()); }

TEST(IniFileIo, ReadWriteRoundTripWithCrLfOnDisk) {
  TempFolder folder;
  const std::string path = folder / "a.ini";
  CIniFile ini(path);
  ini.SetValue("Criteria", "Seq View", "1-5");
  ini.SetValue("Criteria", "Lvl View", "");
  ini.WriteFile();
  EXPECT_EQ(AsText(ReadAll(path)), "[Criteria]\r\nSeq View=1-5\r\nLvl View=\r\n\r\n");

  CIniFile back(path);
  ASSERT_TRUE(back.ReadFile());
  EXPECT_EQ(back.GetValue("criteria", "seq view"), "1-5");
  // Reading again adds to what is held.
  ASSERT_TRUE(back.ReadFile());
  EXPECT_EQ(back.NumValues("Criteria"), 4);
}

TEST(IniFileIo, MissingAndUnreadableFiles) {
  TempFolder folder;
  CIniFile ini(folder / "missing.ini");
  EXPECT_FALSE(ini.ReadFile());
  EXPECT_EQ(ini.GetError(), "");
  ini.SetPath(folder.path().string());  // a folder exists but is no file
  EXPECT_FALSE(ini.ReadFile());
  EXPECT_EQ(ini.GetError(), "Unable to open ini file.");
  // Writing where no file can be made fails silently.
  CIniFile nowhere(folder / "no/such/folder.ini");
  nowhere.SetValue("S", "k", "v");
  nowhere.WriteFile();
  EXPECT_FALSE(std::filesystem::exists(folder / "no"));
}

TEST(IniFileIo, DamagedFilesReadWithoutHarm) {
  TempFolder folder;
  const std::string path = folder / "damaged.ini";
  std::vector<BYTE> junk;
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<BYTE>((i * 7919) ^ (i >> 3)));
  WriteAll(path, junk);
  CIniFile ini(path);
  EXPECT_TRUE(ini.ReadFile());
  ini.SetPath(folder / "rewritten.ini");
  ini.WriteFile();
  CIniFile again(folder / "rewritten.ini");
  EXPECT_TRUE(again.ReadFile());
}

TEST(LoggerProfileIni, ExportAndImportGoThroughTheIniObject) {
  TempFolder folder;
  TestProfileStore registry;
  CLoggerProfile profile(&registry);
  const std::string file = folder / "LoggerCriteria.ini";

  EXPECT_TRUE(profile.WriteProfileStringEx("Criteria", "Txt View Filter", "boot", file.c_str()));
  EXPECT_TRUE(profile.WriteProfileIntEx("Criteria", "Bold Highlight Color 1", 1, file.c_str()));
  EXPECT_TRUE(registry.values.empty());  // nothing went to the registry
  profile.CloseIniFile();  // written back when closed
  const std::string text = AsText(ReadAll(file));
  EXPECT_NE(text.find("Txt View Filter=boot\r\n"), std::string::npos);

  CLoggerProfile reader(&registry);
  EXPECT_EQ(reader.GetProfileStringEx("Criteria", "txt view filter", "", file.c_str()), "boot");
  EXPECT_EQ(reader.GetProfileIntEx("Criteria", "Bold Highlight Color 1", 0, file.c_str()), 1);
  EXPECT_EQ(reader.GetProfileIntEx("Criteria", "Absent", 9, file.c_str()), 9);
  // Without a file the registry answers.
  reader.WriteProfileIntEx("General", "X", 5, nullptr);
  EXPECT_EQ(reader.GetProfileIntEx("General", "X", 0, ""), 5);

  // Another file in other case is the same file; a different one is read afresh.
  std::string upper = file;
  upper.replace(upper.rfind("LoggerCriteria"), 14, "LOGGERCRITERIA");
  EXPECT_EQ(reader.GetProfileStringEx("Criteria", "Txt View Filter", "", upper.c_str()), "boot");
  EXPECT_EQ(reader.GetProfileStringEx("Criteria", "Txt View Filter", "none", (folder / "other.ini").c_str()), "none");
  // Reading only never rewrites a file.
  reader.CloseIniFile();
  EXPECT_FALSE(std::filesystem::exists(folder / "other.ini"));
}

}  // namespace
