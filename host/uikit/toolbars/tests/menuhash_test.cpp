// The menu-bar state cache: saving, loading again and again, removing, the
// temporary files it leaves (none after clean-up), and failed writes and
// reads that keep what was stored.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "kitglobals.h"
#include "kittoolbarkit.h"
#include "menuhash.h"

namespace {

// A stand-in for a bar: its state is one text; it can be told to fail.
class FakeBarState : public CObject {
 public:
  explicit FakeBarState(const char* t = "") : text(t) {}
  CString text;
  bool failStore = false, failLoad = false;
  bool sawActive = false;
  void Serialize(CArchive& ar) override {
    sawActive = g_menuHash.IsActive();
    if (ar.IsStoring()) {
      ar << text;
      if (failStore) AfxThrowArchiveException(CArchiveException::genericException);
    } else {
      if (failLoad) AfxThrowFileException(CFileException::endOfFile);
      ar >> text;
    }
  }
};

// The cache's state files: those this process holds open (the cache unlinks
// them at once, so that a killed program leaves none behind) and any still
// named in the temporary folder, each counted once.
int zidFiles() {
  char dir[MAX_PATH + 1] = {};
  GetTempPath(MAX_PATH, dir);
  std::set<std::pair<dev_t, ino_t>> files;
  auto isZid = [](const std::filesystem::path& p) { return p.filename().string().rfind("ZID", 0) == 0; };
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
      target.resize(target.size() - deleted.size());
    struct stat st;
    if (!ec && isZid(target) && stat(e.path().c_str(), &st) == 0) files.insert({st.st_dev, st.st_ino});
  }
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    struct stat st;
    if (isZid(e.path()) && stat(e.path().c_str(), &st) == 0) files.insert({st.st_dev, st.st_ino});
  }
  return static_cast<int>(files.size());
}

HMENU menu(int n) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(0x1000 + n)); }

// The files counted are every cache's: the process's own cache starts empty,
// whatever the program's other tests left in it.
class MenuHashTest : public ::testing::Test {
 protected:
  void SetUp() override { g_menuHash.CleanUp(); }
};

TEST_F(MenuHashTest, SaveLoadTwiceAndRemove) {
  CMenuHash hash;
  FakeBarState a("first bar");
  ASSERT_TRUE(hash.SaveMenuState(menu(1), &a));
  EXPECT_FALSE(hash.IsActive());
  EXPECT_EQ(zidFiles(), 1);

  for (int i = 0; i < 2; ++i) {
    FakeBarState back;
    ASSERT_TRUE(hash.LoadMenuState(menu(1), &back)) << i;
    EXPECT_EQ(back.text, CString("first bar")) << i;
  }

  // Saving again replaces the state and its file.
  FakeBarState b("second state");
  ASSERT_TRUE(hash.SaveMenuState(menu(1), &b));
  EXPECT_EQ(zidFiles(), 1);
  FakeBarState back;
  ASSERT_TRUE(hash.LoadMenuState(menu(1), &back));
  EXPECT_EQ(back.text, CString("second state"));

  EXPECT_FALSE(hash.RemoveMenu(menu(2)));
  EXPECT_FALSE(hash.LoadMenuState(menu(2), &back));
  EXPECT_TRUE(hash.RemoveMenu(menu(1)));
  EXPECT_FALSE(hash.RemoveMenu(menu(1)));
  EXPECT_FALSE(hash.LoadMenuState(menu(1), &back));
  EXPECT_EQ(zidFiles(), 0);
}

TEST_F(MenuHashTest, FailedSaveKeepsTheEarlierState) {
  CMenuHash hash;
  FakeBarState good("good");
  ASSERT_TRUE(hash.SaveMenuState(menu(1), &good));

  struct Case {
    const char* what;
    bool failStore;
    BOOL hasContent;
  } cases[] = {{"the archive throws", true, TRUE}, {"a bar without buttons", false, FALSE}};
  for (const auto& c : cases) {
    FakeBarState bad("half written");
    bad.failStore = c.failStore;
    EXPECT_FALSE(hash.SaveMenuState(menu(1), &bad, c.hasContent)) << c.what;
    EXPECT_FALSE(hash.IsActive()) << c.what;
    EXPECT_EQ(zidFiles(), 1) << c.what;
    FakeBarState back;
    ASSERT_TRUE(hash.LoadMenuState(menu(1), &back)) << c.what;
    EXPECT_EQ(back.text, CString("good")) << c.what;
  }
  // A first save that fails stores nothing.
  FakeBarState bad("x");
  bad.failStore = true;
  EXPECT_FALSE(hash.SaveMenuState(menu(3), &bad));
  EXPECT_FALSE(hash.HasMenu(menu(3)));
  hash.CleanUp();
}

TEST_F(MenuHashTest, FailedLoadKeepsTheStoredState) {
  CMenuHash hash;
  FakeBarState good("kept");
  ASSERT_TRUE(hash.SaveMenuState(menu(1), &good));
  FakeBarState failing;
  failing.failLoad = true;
  EXPECT_FALSE(hash.LoadMenuState(menu(1), &failing));
  EXPECT_FALSE(hash.IsActive());
  FakeBarState back;
  ASSERT_TRUE(hash.LoadMenuState(menu(1), &back));
  EXPECT_EQ(back.text, CString("kept"));
  hash.CleanUp();
}

TEST_F(MenuHashTest, TheGlobalCacheIsActiveOnlyWhileAStateMoves) {
  FakeBarState s("menu bar");
  ASSERT_TRUE(g_menuHash.SaveMenuState(menu(5), &s));
  EXPECT_TRUE(s.sawActive);
  EXPECT_FALSE(g_menuHash.IsActive());
  FakeBarState back;
  ASSERT_TRUE(g_menuHash.LoadMenuState(menu(5), &back));
  EXPECT_TRUE(back.sawActive);
}

TEST_F(MenuHashTest, LibraryCleanUpLeavesNoFileBehind) {
  FakeBarState a("a"), b("b");
  ASSERT_TRUE(g_menuHash.SaveMenuState(menu(6), &a));
  ASSERT_TRUE(g_menuHash.SaveMenuState(menu(7), &b));
  EXPECT_GE(zidFiles(), 2);
  KitLibraryCleanUp();
  EXPECT_EQ(zidFiles(), 0);
  EXPECT_FALSE(g_menuHash.HasMenu(menu(6)));
  globalData.UpdateFonts();
}

TEST_F(MenuHashTest, MenuBarsTravelThroughTheirOwnArchive) {
  using Commands = std::vector<std::pair<UINT, std::string>>;
  CMenuHash hash;
  kit::ArchiveToolBar bar;
  bar.AddCommand(100, "Open");
  bar.AddCommand(101, "Save as");
  ASSERT_TRUE(hash.SaveMenuBar(menu(1), &bar));

  kit::ArchiveToolBar rebuilt;
  rebuilt.AddCommand(7, "stale");
  ASSERT_TRUE(hash.LoadMenuBar(menu(1), &rebuilt));
  EXPECT_EQ(rebuilt.Commands(), (Commands{{100, "Open"}, {101, "Save as"}}));

  // Neither an empty bar nor a bar whose archive throws replaces the state.
  kit::ArchiveToolBar empty;
  EXPECT_FALSE(hash.SaveMenuBar(menu(1), &empty));
  kit::ArchiveToolBar failing;
  failing.AddCommand(9, "half");
  failing.failStore = true;
  EXPECT_FALSE(hash.SaveMenuBar(menu(1), &failing));
  EXPECT_FALSE(hash.SaveMenuBar(menu(1), nullptr));
  kit::ArchiveToolBar again;
  ASSERT_TRUE(hash.LoadMenuBar(menu(1), &again));
  EXPECT_EQ(again.Commands(), bar.Commands());

  // A bar that fails to read keeps its buttons.
  kit::ArchiveToolBar unreadable;
  unreadable.AddCommand(5, "mine");
  unreadable.failLoad = true;
  EXPECT_FALSE(hash.LoadMenuBar(menu(1), &unreadable));
  EXPECT_EQ(unreadable.Commands(), (Commands{{5, "mine"}}));
  EXPECT_FALSE(hash.LoadMenuBar(menu(2), &unreadable));
  hash.CleanUp();
  EXPECT_EQ(zidFiles(), 0);
}

}  // namespace
