/*
 * Checks the ini calls from both sides: what they return for files with known bytes, and which
 * bytes they leave on disk after a write. A test puts raw bytes at the fixture's path or starts
 * with no file there, then calls the API, and compares results through Get, List and Split or
 * reads the bytes back. gtest builds a new fixture for each test, so tests share no file, but
 * steps within one test often build on the file left by the step before. The last test also
 * changes environment variables, which belong to the whole process.
 */
#include <win/kernel.h>
#include <win/profile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "registry_test_support.h"

namespace {

using nv::test::ReadFileBytes;
using nv::test::WriteFileBytes;

class Profile : public ::testing::Test {
 protected:
  // Only names the file and does not create it: a test that writes nothing first runs against a
  // missing file. The assertion stops a test from going on without a usable folder.
  void SetUp() override {
    ASSERT_TRUE(tmp_.Ok());
    dir = tmp_.path();
    file = (dir / "settings.ini").string();
  }

  nv::test::TempDir tmp_{"nvreg"};

  // Checks on each read that the returned count equals the string's length without its terminator.
  // The buffer is local, so the result is returned as a std::string copy. Section, key and default
  // go through unchanged, so a null default reaches the API as null.
  std::string Get(const char* section, const char* key, const char* def = "<default>") {
    char buf[256];
    DWORD n = GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
    EXPECT_EQ(n, std::string(buf).size());
    return buf;
  }

  // A double-NUL list as a vector, checking the returned count.
  static std::vector<std::string> Split(const char* buf, DWORD n) {
    // Walks the list by string length plus one. For "Alpha\0Beta\0\0" with n = 11, i goes 0, 6, 11
    // and stops at the closing NUL. An empty list has n = 0 and a NUL in buf[0]. Use it on whole
    // lists only: for one cut to "Alpha\0Be" with n = 8, i would end at 9 and the count check
    // would fail.
    std::vector<std::string> out;
    DWORD i = 0;
    while (i < n && buf[i]) {
      std::string s(buf + i);
      out.push_back(s);
      i += static_cast<DWORD>(s.size()) + 1;
    }
    EXPECT_EQ(i, n);
    EXPECT_EQ(buf[n], '\0');
    return out;
  }

  // A null key asks for the key names of a section, and a null section as well asks for the
  // section names.
  std::vector<std::string> List(const char* section) {
    char buf[1024];
    DWORD n = GetPrivateProfileString(section, nullptr, nullptr, buf, sizeof buf, file.c_str());
    return Split(buf, n);
  }

  std::filesystem::path dir;
  std::string file;
};

TEST_F(Profile, ReadsWithWindowsRules) {
  WriteFileBytes(file,
                 "; written by hand\r\n"
                 "orphan=before any section\n"
                 "[Criteria]\r\n"
                 "Seq View=1-5\r\n"
                 "Lvl View=\n"
                 "  Spaced Key  =   spaced value   \r\n"
                 "Quoted=\"  kept blanks  \"\n"
                 "Single='x'\n"
                 "HalfQuoted=\"abc\n"
                 "Inner=a \"b\" c\n"
                 "; Commented=1\n"
                 "NoEquals\n"
                 "Two==x=y\n"
                 "\t[ Other ]  trailing text\r\n"
                 "seq view=other section\r\n"
                 "[criteria]\n"
                 "Late=second header of the same section\n");
  // The expectations pin down these rules: names match without regard to case, blanks around key
  // and value go, one matching pair of quotes is removed, and the first '=' splits the line, so
  // "Two==x=y" gives "=x=y". A line without '=' is a key with an empty value, which differs from a
  // missing key, where the default comes back.
  struct Case {
    const char* section;
    const char* key;
    const char* expect;
  } cases[] = {
      {"Criteria", "Seq View", "1-5"},
      {"CRITERIA", "seq view", "1-5"},
      {"Criteria", "Lvl View", ""},
      {"Criteria", "Spaced Key", "spaced value"},
      {"Criteria", "Quoted", "  kept blanks  "},
      {"Criteria", "Single", "x"},
      {"Criteria", "HalfQuoted", "\"abc"},
      {"Criteria", "Inner", "a \"b\" c"},
      {"Criteria", "; Commented", "<default>"},
      {"Criteria", "Commented", "<default>"},
      {"Criteria", "NoEquals", ""},
      {"Criteria", "Two", "=x=y"},
      {"Other", "Seq View", "other section"},
      {"criteria", "Late", "second header of the same section"},
      {"Criteria", "orphan", "<default>"},
      {"Missing", "Seq View", "<default>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Get(c.section, c.key), c.expect);
  }
  // A repeated header adds no second entry, and the first spelling is the one listed.
  EXPECT_EQ(List(nullptr), (std::vector<std::string>{"Criteria", "Other"}));
  // Keys under both headers form one list in file order. The comment line and the entry before the
  // first header are not in it.
  EXPECT_EQ(List("criteria"), (std::vector<std::string>{"Seq View", "Lvl View", "Spaced Key", "Quoted", "Single",
                                                        "HalfQuoted", "Inner", "NoEquals", "Two", "Late"}));
  char buf[512];
  DWORD n = GetPrivateProfileSection("Other", buf, sizeof buf, file.c_str());
  // Whole entries come back here, not just key names, and reading stops at the next header.
  EXPECT_EQ(Split(buf, n), std::vector<std::string>{"seq view=other section"});
  n = GetPrivateProfileSectionNames(buf, sizeof buf, file.c_str());
  EXPECT_EQ(Split(buf, n), (std::vector<std::string>{"Criteria", "Other"}));
}

TEST_F(Profile, MissingFileGivesDefaults) {
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(Get("General", "Port"), "<default>");
  EXPECT_EQ(Get("General", "Port", "COM1   "), "COM1");  // trailing blanks of the default go
  // A null default acts as an empty string.
  EXPECT_EQ(Get("General", "Port", nullptr), "");
  EXPECT_EQ(GetPrivateProfileInt("General", "Port", 3, file.c_str()), 3u);
  EXPECT_TRUE(List(nullptr).empty());
  EXPECT_TRUE(List("General").empty());
  EXPECT_FALSE(std::filesystem::exists(file));  // reading creates nothing
}

TEST_F(Profile, IntegersReadTheLeadingNumber) {
  // An empty value and a missing key both give the default 77, but text with no leading number
  // gives 0. A negative number comes back as its unsigned wrap: -5 is 4294967291 in a 32-bit UINT.
  WriteFileBytes(file, "[N]\nplain=42\nletters=12abc\nempty=\nneg=-5\nhex=0x1F\ntext=abc\nquoted=\"7\"\nblank= 9 \n");
  struct Case {
    const char* key;
    UINT expect;
  } cases[] = {{"plain", 42},   {"letters", 12},         {"empty", 77}, {"neg", static_cast<UINT>(-5)},
               {"hex", 31},     {"text", 0},             {"quoted", 7}, {"blank", 9},
               {"missing", 77}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetPrivateProfileInt("N", c.key, 77, file.c_str()), c.expect) << c.key;
  }
}

TEST_F(Profile, ReturnedBuffersAreCutAsOnWindows) {
  WriteFileBytes(file, "[Alpha]\nkey=abcdefgh\n[Beta]\n[Gamma]\n");
  char buf[32];
  // Filling with 'x' makes a missing terminator show, as the buffer then holds no NUL by chance.
  std::memset(buf, 'x', sizeof buf);
  // A value cut to fit: nSize - 1 characters and a terminator.
  EXPECT_EQ(GetPrivateProfileString("Alpha", "key", "", buf, 5, file.c_str()), 4u);
  EXPECT_STREQ(buf, "abcd");
  // The default is cut by the same rule as a stored value: size 4 leaves three characters.
  EXPECT_EQ(GetPrivateProfileString("Alpha", "nokey", "defaultlong", buf, 4, file.c_str()), 3u);
  EXPECT_STREQ(buf, "def");
  // With size 0 there is no room even for a terminator, so nothing is counted.
  EXPECT_EQ(GetPrivateProfileString("Alpha", "key", "", buf, 0, file.c_str()), 0u);

  // A list cut to fit: nSize - 2, ending in two NULs.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, nullptr, buf, 10, file.c_str()), 8u);
  // The length is given explicitly because the text holds NULs, at which a plain C string
  // comparison would stop.
  EXPECT_EQ(std::string(buf, 10), std::string("Alpha\0Be\0\0", 10));
  // Exactly enough room: the whole list.
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, nullptr, buf, 18, file.c_str()), 17u);
  // The entries take 6 + 5 + 6 = 17 bytes with their terminators, and the closing NUL makes 18.
  EXPECT_EQ(std::string(buf, 18), std::string("Alpha\0Beta\0Gamma\0\0", 18));
  // Section lines follow the list rule too: size 6 leaves 6 - 2 = 4 characters, "key=".
  EXPECT_EQ(GetPrivateProfileSection("Alpha", buf, 6, file.c_str()), 4u);
  EXPECT_EQ(std::string(buf, 6), std::string("key=\0\0", 6));
}

TEST_F(Profile, WritesCrLfAndKeepsTheRestOfTheFile) {
  ASSERT_TRUE(WritePrivateProfileString("Workspace", "MainFrame", "1,100,50,500,850", file.c_str()));
  EXPECT_EQ(ReadFileBytes(file), "[Workspace]\r\nMainFrame=1,100,50,500,850\r\n");

  // The input has bare LF line ends, so the expected bytes below also show that a write turns the
  // kept lines into CRLF.
  WriteFileBytes(file,
                 "; comment kept\n"
                 "[Workspace]\n"
                 "MainFrame = 1,0,0,10,10\n"
                 "Other=1\n"
                 "\n"
                 "[Tail]\n"
                 "x=1\n");
  // The existing line is changed in place: it keeps its position and the spelling "MainFrame",
  // while the blanks around '=' go.
  ASSERT_TRUE(WritePrivateProfileString("WORKSPACE", "mainframe", "3,1,2,3,4", file.c_str()));
  // A new key goes after the section's last entry and before the blank line that separates it from
  // the next section.
  ASSERT_TRUE(WritePrivateProfileString("workspace", "Added", "yes", file.c_str()));
  // A new section is added at the end, with a blank line before it.
  ASSERT_TRUE(WritePrivateProfileString("New", "k", "v", file.c_str()));
  EXPECT_EQ(ReadFileBytes(file),
            "; comment kept\r\n"
            "[Workspace]\r\n"
            "MainFrame=3,1,2,3,4\r\n"
            "Other=1\r\n"
            "Added=yes\r\n"
            "\r\n"
            "[Tail]\r\n"
            "x=1\r\n"
            "\r\n"
            "[New]\r\n"
            "k=v\r\n");

  // A NULL string deletes the key, a NULL key the section.
  ASSERT_TRUE(WritePrivateProfileString("Workspace", "Other", nullptr, file.c_str()));
  // The blank line that followed the section goes with it, so one blank line, not two, remains
  // before [New].
  ASSERT_TRUE(WritePrivateProfileString("tail", nullptr, nullptr, file.c_str()));
  // Deleting from a section that is not there succeeds and must not create that section.
  ASSERT_TRUE(WritePrivateProfileString("Nothing", "here", nullptr, file.c_str()));
  EXPECT_EQ(ReadFileBytes(file),
            "; comment kept\r\n"
            "[Workspace]\r\n"
            "MainFrame=3,1,2,3,4\r\n"
            "Added=yes\r\n"
            "\r\n"
            "[New]\r\n"
            "k=v\r\n");
  // The file is replaced whole: no temporary is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(Profile, RoundTripsManyValues) {
  for (int s = 0; s < 5; ++s) {
    for (int k = 0; k < 20; ++k) {
      std::string sec = "Section" + std::to_string(s), key = "Key" + std::to_string(k);
      // '=' and ';' inside a value must survive, since neither has a meaning after the first '='.
      std::string val = "value " + std::to_string(s * 100 + k) + " with = and ; inside";
      ASSERT_TRUE(WritePrivateProfileString(sec.c_str(), key.c_str(), val.c_str(), file.c_str()));
    }
  }
  for (int s = 0; s < 5; ++s) {
    for (int k = 0; k < 20; ++k) {
      // Reads use other letter case than the writes did, so each lookup also tests case-blind
      // matching.
      std::string sec = "section" + std::to_string(s), key = "KEY" + std::to_string(k);
      EXPECT_EQ(Get(sec.c_str(), key.c_str()), "value " + std::to_string(s * 100 + k) + " with = and ; inside");
    }
  }
  // The counts show that the 100 writes extended existing sections and did not add repeated
  // headers.
  EXPECT_EQ(List(nullptr).size(), 5u);
  EXPECT_EQ(List("Section3").size(), 20u);
}

TEST_F(Profile, WriteSectionReplacesItsLines) {
  WriteFileBytes(file, "[A]\r\nold=1\r\nold2=2\r\n\r\n[B]\r\nb=1\r\n[a]\r\ndup=1\r\n");
  // The literal's own terminator supplies the second NUL that ends the list.
  ASSERT_TRUE(WritePrivateProfileSection("a", "n1=x\0n2=y\0", file.c_str()));
  // The new lines go under the first header, which keeps its spelling, and the later [a] section
  // is removed. Had it stayed, its old dup=1 would still be read as part of A.
  EXPECT_EQ(ReadFileBytes(file), "[A]\r\nn1=x\r\nn2=y\r\n\r\n[B]\r\nb=1\r\n");
  ASSERT_TRUE(WritePrivateProfileSection("C", "c=3\0", file.c_str()));
  EXPECT_EQ(Get("C", "c"), "3");
  ASSERT_TRUE(WritePrivateProfileSection("B", nullptr, file.c_str()));
  EXPECT_EQ(List(nullptr), (std::vector<std::string>{"A", "C"}));
}

TEST_F(Profile, OddFilesReadWithoutHarm) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* section;
    const char* key;
    const char* expect;
  } cases[] = {
      {"unterminated header", "[Open\nk=v\n", "Open", "k", "v"},
      {"empty name", "[S]\n=v\n", "S", "", "v"},
      {"no final line end", "[S]\r\nk=v", "S", "k", "v"},
      {"lone CR line ends", "[S]\rk=v\rj=w\r", "S", "j", "w"},
      {"byte order mark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
      {"NUL inside", std::string("[S]\nk=v\n\0[T]\nj=w\n", 17), "T", "j", "<default>"},
      {"binary", std::string("\x01\xff[\x00]=\n\n\x80\x81=", 11), "S", "k", "<default>"},
      {"long line", "[S]\nk=" + std::string(100000, 'x') + "\n", "S", "missing", "<default>"},
      {"empty file", "", "S", "k", "<default>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(file, c.bytes);
    EXPECT_EQ(Get(c.section, c.key), c.expect);
    // The lists are not compared with anything here, but Split still checks that count and
    // terminators agree for each odd file.
    List(nullptr);
    List(c.section);
  }
  // A folder where the file should be: defaults, and writing fails cleanly.
  std::filesystem::remove(file);
  // The regular file left by the loop has to be removed first, or the folder could not take its
  // name.
  std::filesystem::create_directory(file);
  EXPECT_EQ(Get("S", "k"), "<default>");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", file.c_str()));
}

TEST_F(Profile, RefusesWritesThatWouldReadBackDifferently) {
  WriteFileBytes(file, "[S]\r\nk=v\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"S", "a=b", "v"}, {"S", "k", "two\nlines"}, {"S", "[k", "v"},      {"S", ";k", "v"},
      {"S]", "k", "v"},  {"S\n", "k", "v"},        {"S", "k\r", "v"},     {nullptr, "k", "v"},
  };
  // Each of these would change meaning once in the file: key "a=b" would read back as "a" with the
  // value "b=v", ";k" would become a comment, "[k" would look like a header, and a line break
  // would split the entry.
  for (const Case& c : cases) {
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // One bad entry refuses the whole block, so the valid "ok=1" before it is not written either, as
  // the unchanged bytes below show.
  EXPECT_FALSE(WritePrivateProfileSection("S", "ok=1\0bad=\r\n\0", file.c_str()));
  EXPECT_EQ(ReadFileBytes(file), "[S]\r\nk=v\r\n");
  // Writing into a folder that does not exist fails and creates nothing.
  std::string nowhere = (dir / "no" / "such.ini").string();
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", nowhere.c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST_F(Profile, FilesNotReadWholeAreNotRewritten) {
  // What the readers stop at (the first NUL byte) is not the whole file: a
  // write would drop the rest, so it is refused and the file stays as it is.
  std::string utf16;
  // Puts a NUL after each character, which is ASCII text in UTF-16 with the low byte first.
  for (char c : std::string("[S]\r\nk=v\r\n")) utf16 += std::string{c, '\0'};
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-16 text", "\xFF\xFE" + utf16},
      {"NUL after the entries", std::string("[S]\r\nk=v\r\n\0[T]\r\nj=w\r\n", 21)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(file, c.bytes);
    // Clears the error code so that one left by an earlier case cannot pass for this one.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    // Deletions and section writes rewrite the file as well, so they must be refused in the same
    // way.
    EXPECT_FALSE(WritePrivateProfileString("S", nullptr, nullptr, file.c_str()));
    EXPECT_FALSE(WritePrivateProfileSection("S", "a=1\0", file.c_str()));
    EXPECT_EQ(ReadFileBytes(file), c.bytes);
  }
}

TEST_F(Profile, PathsAreMappedToThisSystem) {
  // Backslashes separate folders.
  std::string windowsStyle = file;
  for (char& c : windowsStyle) {
    if (c == '/') c = '\\';
  }
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", windowsStyle.c_str()));
  // Reads through the path with forward slashes, which shows that both spellings reach the same
  // file.
  EXPECT_EQ(Get("S", "k"), "v");

  // Drive letters go through the drive map.
  setenv("NORVALE_DRIVE_Q", dir.c_str(), 1);
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "drive", "Q:\\settings.ini"));
  unsetenv("NORVALE_DRIVE_Q");
  // The drive variable points at the test folder, so "Q:\settings.ini" is the fixture's own file
  // and the new value replaces "v".
  EXPECT_EQ(Get("S", "k"), "drive");

  // A bare name lives in the configuration folder, which is made on demand.
  std::string old = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "bare", "Logger.ini"));
  // Folders are made here, unlike for a full path, where a missing folder makes the write fail.
  EXPECT_EQ(ReadFileBytes(dir / "cfg" / "norvale" / "Logger.ini"), "[S]\r\nk=bare\r\n");
  char buf[16];
  GetPrivateProfileString("S", "k", "", buf, sizeof buf, "Logger.ini");
  EXPECT_STREQ(buf, "bare");
  // An unset variable and an empty one were both saved as "", so either ends up unset.
  if (old.empty()) {
    unsetenv("XDG_CONFIG_HOME");
  } else {
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);
  }
}

}  // namespace
