// Special folders mapped to the user's XDG folders.
#include <sys/stat.h>

#include <fstream>

#include "shell_test_support.h"

// Checks how SHGetFolderPath and SHGetSpecialFolderPath turn CSIDL numbers into paths under HOME
// and the XDG folders. The fixture gives a test an empty home folder and no XDG variables; the
// test then changes the environment, writes a user-dirs.dirs or looks at the disk, and asks again.
// The lookups run in this same process, so a setenv counts from the next call on.
NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = nv::test::Sandbox::FreshDir("home");
    setenv("HOME", home_.c_str(), 1);
    // Variables set by one test outlive it in the process, so they are cleared here or the
    // defaults would depend on test order.
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_DIRS"}) unsetenv(v);
  }
  // Returns the path only for S_OK; S_FALSE and errors give an empty string. The DONT_VERIFY flag
  // lets folders that are not on disk count as S_OK.
  std::string Path(int csidl, DWORD type = SHGFP_TYPE_CURRENT, HRESULT* hr = nullptr) {
    char buf[MAX_PATH];
    // Filled with non-zero bytes so that a stray zero cannot pass for the terminator the call has
    // to write.
    memset(buf, 'x', sizeof buf);
    HRESULT r = SHGetFolderPath(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, type, buf);
    if (hr) *hr = r;
    return r == S_OK ? buf : "";
  }
  void UserDirs(const std::string& text) {
    // The stream does not make folders, so .config must exist first. The temporary stream closes
    // at the end of its statement, which puts the text on disk before the lookup.
    mkdir((home_ + "/.config").c_str(), 0700);
    std::ofstream(home_ + "/.config/user-dirs.dirs") << text;
  }
  std::string home_;
};

TEST_F(Folders, EachFolderMapsToItsXdgPlace) {
  struct Case {
    int csidl;
    std::string path;
  };
  const Case defaults[] = {
      {CSIDL_APPDATA, home_ + "/.config"},
      {CSIDL_LOCAL_APPDATA, home_ + "/.local/share"},
      {CSIDL_INTERNET_CACHE, home_ + "/.cache"},
      {CSIDL_PROFILE, home_},
      {CSIDL_DESKTOP, home_ + "/Desktop"},
      {CSIDL_DESKTOPDIRECTORY, home_ + "/Desktop"},
      {CSIDL_PERSONAL, home_},  // no user-dirs.dirs: the home folder
      {CSIDL_STARTUP, home_ + "/.config/autostart"},
      {CSIDL_PROGRAMS, home_ + "/.local/share/applications"},
      {CSIDL_FONTS, home_ + "/.local/share/fonts"},
      {CSIDL_COMMON_APPDATA, "/etc/xdg"},
  };
  for (const Case& c : defaults) {
    SCOPED_TRACE(c.csidl);
    EXPECT_EQ(Path(c.csidl), c.path);
  }

  // The environment moves the base folders; only absolute values count.
  setenv("XDG_CONFIG_HOME", "/srv/conf/", 1);
  setenv("XDG_DATA_HOME", "relative/data", 1);
  setenv("XDG_CONFIG_DIRS", "/opt/xdg:/etc/xdg", 1);
  // The trailing slash of the variable is dropped.
  EXPECT_EQ(Path(CSIDL_APPDATA), "/srv/conf");
  EXPECT_EQ(Path(CSIDL_LOCAL_APPDATA), home_ + "/.local/share");
  // Of the colon-separated list, the first entry is taken.
  EXPECT_EQ(Path(CSIDL_COMMON_APPDATA), "/opt/xdg");
  // The default form ignores what the user changed.
  EXPECT_EQ(Path(CSIDL_APPDATA, SHGFP_TYPE_DEFAULT), home_ + "/.config");
}

TEST_F(Folders, UserDirsNameTheDocumentsAndPictureFolders) {
  UserDirs(
      "# written by xdg-user-dirs-update\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n"
      "XDG_PICTURES_DIR=\"/data/pics\"\n"
      "XDG_MUSIC_DIR=\"Music\"\n"            // neither $HOME nor absolute: ignored
      "XDG_VIDEOS_DIR=\"$HOMEVIDEOS\"\n"      // not $HOME/...: ignored
      "  XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"  // leading blanks are fine
      "XDG_TEMPLATES_DIR=\"$HOME/unterminated\n");
  EXPECT_EQ(Path(CSIDL_PERSONAL), home_ + "/My Docs");
  EXPECT_EQ(Path(CSIDL_MYPICTURES), "/data/pics");
  // An ignored entry counts as no entry, and the music folder then falls back to home.
  EXPECT_EQ(Path(CSIDL_MYMUSIC), home_);
  EXPECT_EQ(Path(CSIDL_MYVIDEO), home_);
  EXPECT_EQ(Path(CSIDL_DESKTOPDIRECTORY), home_ + "/Bureau");
  // The value has no closing quote, so this entry is dropped too.
  EXPECT_EQ(Path(CSIDL_TEMPLATES), home_);
  EXPECT_EQ(Path(CSIDL_PERSONAL, SHGFP_TYPE_DEFAULT), home_);
}

TEST_F(Folders, MissingFoldersAreReportedOrMade) {
  char buf[MAX_PATH];
  // Missing: S_FALSE, with the path given all the same.
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf), S_FALSE);
  EXPECT_EQ(std::string(buf), home_ + "/.local/share");
  // A missing folder is FALSE here, where SHGetFolderPath says S_FALSE.
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, buf, CSIDL_LOCAL_APPDATA, FALSE));

  // The home folder starts empty, so both .local and share have to be made.
  EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, buf, CSIDL_LOCAL_APPDATA, TRUE));
  struct stat st;
  ASSERT_EQ(stat(buf, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
  EXPECT_EQ(std::string(buf), home_ + "/.config");
}

TEST_F(Folders, BadRequestsAreRefused) {
  char buf[MAX_PATH] = "untouched";
  // A genuine CSIDL, but one with no place in this mapping.
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, buf), E_INVALIDARG);
  // The buffer held "untouched", so an empty string proves that the refused call cleared it.
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(SHGetFolderPath(nullptr, 0x7f, nullptr, SHGFP_TYPE_CURRENT, buf), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, 5, buf), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, nullptr), E_INVALIDARG);
  // A folder too long for the caller's MAX_PATH buffer.
  setenv("HOME", ("/" + std::string(300, 'h')).c_str(), 1);
  // The path has 301 characters, more than MAX_PATH (260) can hold.
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, buf),
            HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(buf[0], '\0');
}

}  // namespace
