// The shell manager: item id lists built byte by byte in the test, a path
// parsed and named again, and the folder browser through the scripted
// common dialogs.
#include <gtest/gtest.h>
#include <win/shelltest.h>
#include <win/testsandbox.h>

#include <cstring>
#include <string>
#include <vector>

#include "kitshellmanager.h"

// Lists are assembled as raw bytes, handed to the manager's operations and compared byte for byte,
// so the expected layout does not depend on the code under test. The second test takes a real
// folder to a list and back through the system, then feeds the browser prepared answers and
// inspects what it asked for. Lists come from the manager's allocator or the system and are given
// back through FreeIdList.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

class ShellManagerTest : public ::testing::Test {
 protected:
  // A list from its items' payloads, each item prefixed with its count.
  LPITEMIDLIST Make(const std::vector<std::string>& items) {
    std::vector<BYTE> bytes;
    for (const std::string& item : items) {
      // The count includes its own two bytes and is stored low byte first: "ab" becomes 04 00 61
      // 62.
      const USHORT cb = static_cast<USHORT>(item.size() + 2);
      bytes.push_back(static_cast<BYTE>(cb & 0xFF));
      bytes.push_back(static_cast<BYTE>(cb >> 8));
      bytes.insert(bytes.end(), item.begin(), item.end());
    }
    // A zero count ends the list. Make({}) consists of just these two bytes, an empty list as
    // opposed to a null one.
    bytes.push_back(0);
    bytes.push_back(0);
    // The caller owns the result and must free it.
    LPITEMIDLIST pidl = shell_.AllocIdList(static_cast<UINT>(bytes.size()));
    std::memcpy(pidl, bytes.data(), bytes.size());
    return pidl;
  }
  std::vector<BYTE> Bytes(LPCITEMIDLIST pidl) {
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    return std::vector<BYTE>(p, p + shell_.GetIdListSize(pidl));
  }
  CKitShellManager shell_;
};

TEST_F(ShellManagerTest, ListOperations) {
  // Constructing the fixture's manager has already set the global pointer.
  EXPECT_EQ(g_pShellManager, &shell_);
  LPITEMIDLIST three = Make({"ab", "c", "def"});
  LPITEMIDLIST one = Make({"xy"});
  EXPECT_EQ(shell_.GetIdCount(three), 3u);
  EXPECT_EQ(shell_.GetIdListSize(three), 4u + 3u + 5u + 2u);
  EXPECT_EQ(shell_.GetIdCount(nullptr), 0u);
  EXPECT_EQ(shell_.GetIdListSize(nullptr), 0u);
  EXPECT_EQ(shell_.GetNextIdItem(nullptr), nullptr);
  EXPECT_EQ(reinterpret_cast<BYTE*>(shell_.GetNextIdItem(three)), reinterpret_cast<BYTE*>(three) + 4);

  // The first list's terminator must go, or the walk would stop before "xy".
  LPITEMIDLIST joined = shell_.ConcatIdLists(three, one);
  LPITEMIDLIST expected = Make({"ab", "c", "def", "xy"});
  EXPECT_EQ(Bytes(joined), Bytes(expected));
  LPITEMIDLIST second = shell_.ConcatIdLists(nullptr, one);
  EXPECT_EQ(Bytes(second), Bytes(one));
  LPITEMIDLIST copy = shell_.CopyIdList(three);
  EXPECT_EQ(Bytes(copy), Bytes(three));
  EXPECT_EQ(shell_.CopyIdList(nullptr), nullptr);

  LPITEMIDLIST parent = nullptr;
  // Returns how many items the parent keeps, here "ab" and "c".
  EXPECT_EQ(shell_.GetParentIdList(three, parent), 2);
  LPITEMIDLIST two = Make({"ab", "c"});
  EXPECT_EQ(Bytes(parent), Bytes(two));
  LPITEMIDLIST desktop = nullptr;
  // The parent of a single item is the desktop: zero items kept, yet a real list is returned.
  EXPECT_EQ(shell_.GetParentIdList(one, desktop), 0);
  ASSERT_NE(desktop, nullptr);
  LPITEMIDLIST root = nullptr;
  ASSERT_EQ(::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &root), S_OK);
  EXPECT_EQ(Bytes(desktop), Bytes(root));
  LPITEMIDLIST empty = Make({});
  LPITEMIDLIST untouched = nullptr;
  // An empty list has no parent, and the output pointer is left alone.
  EXPECT_EQ(shell_.GetParentIdList(empty, untouched), -1);
  EXPECT_EQ(untouched, nullptr);

  // Each result is freed separately from its sources, so copies and joins must be allocations of
  // their own.
  for (LPITEMIDLIST p : {three, one, joined, expected, second, copy, parent, two, desktop, root, empty})
    shell_.FreeIdList(p);
}

TEST_F(ShellManagerTest, PathsParseAndBrowsingChoosesFolders) {
  nv::test::TempDir dir("browse");
  const std::string folder = dir.path().string();
  LPITEMIDLIST pidl = nullptr;
  ASSERT_EQ(shell_.IdListFromPath(folder.c_str(), pidl), S_OK);
  char path[MAX_PATH] = {};
  ASSERT_TRUE(::SHGetPathFromIDList(pidl, path));
  EXPECT_EQ(std::string(path), folder);
  shell_.FreeIdList(pidl);

  // Answers are used in order: the folder first, then an empty one that cancels.
  nv::test::ScriptedCommonDialogs dialogs({nv::test::CommonDialogAnswer::Typed(folder), {}});
  CString chosen = "unchanged";
  // A marker value, to show that the call writes an image index.
  int image = -5;
  EXPECT_TRUE(shell_.BrowseForFolder(chosen, nullptr, folder.c_str(), "Pick", BIF_RETURNONLYFSDIRS, &image));
  EXPECT_EQ(std::string(chosen), folder);
  EXPECT_NE(image, -5);
  // Cancelled: the folder stays.
  chosen = "unchanged";
  EXPECT_FALSE(shell_.BrowseForFolder(chosen));
  EXPECT_STREQ(chosen, "unchanged");

  const auto requests = dialogs.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, nv::test::CommonDialogRequest::kFolder);
  EXPECT_EQ(requests[0].title, "Pick");
  EXPECT_EQ(requests[0].folder, folder);  // preselected
  EXPECT_NE(requests[1].folder, folder);  // the browser's own default
}

}  // namespace
