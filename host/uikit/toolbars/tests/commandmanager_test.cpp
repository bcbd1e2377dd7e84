// The command manager: its image maps and menu image settings as tables of
// steps, and its registry state in the sandbox's registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kitcommandmanager.h"
#include "kitregistry.h"

namespace {

// Replays short lists of steps on a command manager and then asks it what it holds. Run turns each
// Step into one call on the fixture's manager, and the two table tests call CleanUp before each
// case, so one manager serves a whole table. The registry test saves that manager under a profile
// path, checks the raw bytes, and then loads into managers that already hold settings, to show
// what a load replaces and what it leaves alone. Its later parts write incomplete or damaged keys
// by hand and check how much of them takes effect.
struct Step {
  enum Kind { SetStd, SetUser, RemoveUser, Enable, Disable } kind;
  UINT cmd;
  int value;
};

class CommandManagerTest : public ::testing::Test {
 protected:
  // The value counts only for SetStd, SetUser and Enable; the 0 in RemoveUser and Disable steps is
  // a filler. An Enable step passes it as the user image, so -1 there switches the image on
  // without a user image.
  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) switch (s.kind) {
        case Step::SetStd: m.SetCmdImage(s.cmd, s.value, FALSE); break;
        case Step::SetUser: m.SetCmdImage(s.cmd, s.value, TRUE); break;
        case Step::RemoveUser: m.RemoveUserCmdImage(s.cmd); break;
        case Step::Enable: m.EnableMenuItemImage(s.cmd, TRUE, s.value); break;
        case Step::Disable: m.EnableMenuItemImage(s.cmd, FALSE); break;
      }
  }
  CKitCommandManager m;
};

// A command answers with an image from one of the two maps at most, and -1 means none. Whichever
// map got the command first keeps it: after SetUser 102 to 2, SetStd 102 to 1 is ignored, and the
// lookups give -1 and 2.
TEST_F(CommandManagerTest, ImageMaps) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    UINT cmd;
    int standard, user;
  } cases[] = {
      {"separators get no image", {{Step::SetStd, 0, 4}, {Step::SetUser, 0, 4}}, 0, -1, -1},
      {"nor does command -1", {{Step::SetStd, (UINT)-1, 4}}, (UINT)-1, -1, -1},
      {"the last standard image wins", {{Step::SetStd, 100, 1}, {Step::SetStd, 100, 7}}, 100, 7, -1},
      {"a standard image keeps a user image out", {{Step::SetStd, 101, 1}, {Step::SetUser, 101, 2}}, 101, 1, -1},
      {"a user image keeps a standard image out", {{Step::SetUser, 102, 2}, {Step::SetStd, 102, 1}}, 102, -1, 2},
      {"removing the user image frees the command",
       {{Step::SetUser, 103, 2}, {Step::RemoveUser, 103, 0}, {Step::SetStd, 103, 5}}, 103, 5, -1},
      {"an unknown command", {}, 104, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.CleanUp();
    Run(c.steps);
    EXPECT_EQ(m.GetCmdImageOf(c.cmd, FALSE), c.standard);
    EXPECT_EQ(m.GetCmdImageOf(c.cmd, TRUE), c.user);
  }
  // Two commands are set, so that removing just one of them would show.
  m.SetCmdImage(200, 1, TRUE);
  m.SetCmdImage(201, 2, TRUE);
  m.RemoveAllUserCmdImages();
  EXPECT_EQ(m.GetCmdImageOf(200, TRUE), -1);
  EXPECT_EQ(m.GetCmdImageOf(201, TRUE), -1);

  // The static lookup reads the global instance.
  CKitCommandManager::GetCommandManager()->SetCmdImage(300, 9, FALSE);
  EXPECT_EQ(CKitCommandManager::GetCmdImage(300, FALSE), 9);
  // This also leaves the shared instance without command 300 for the tests that follow.
  CKitCommandManager::CleanUpGlobal();
  EXPECT_EQ(CKitCommandManager::GetCmdImage(300, FALSE), -1);
}

// Switching off twice must list the command once: if 10 were listed twice, the single Enable would
// take out one entry and leave it without an image.
TEST_F(CommandManagerTest, MenuImageSettings) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    UINT cmd;
    bool without;
    int userImage;
  } cases[] = {
      {"switched off", {{Step::Disable, 10, 0}}, 10, true, -1},
      {"switched off twice, listed once", {{Step::Disable, 10, 0}, {Step::Disable, 10, 0}, {Step::Enable, 10, -1}},
       10, false, -1},
      {"switched on with a user image", {{Step::Disable, 11, 0}, {Step::Enable, 11, 3}}, 11, false, 3},
      {"the user image removed again", {{Step::Enable, 12, 3}, {Step::Enable, 12, -1}}, 12, false, -1},
      {"switching off drops the user image", {{Step::Enable, 13, 3}, {Step::Disable, 13, 0}}, 13, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Command 10 is used by the first two cases; without the clean-up the second would start with
    // it already switched off.
    m.CleanUp();
    Run(c.steps);
    EXPECT_EQ(m.IsMenuItemWithoutImage(c.cmd) != FALSE, c.without);
    EXPECT_EQ(m.GetMenuUserImage(c.cmd), c.userImage);
  }
}

TEST_F(CommandManagerTest, RegistryState) {
  const char* profile = "Software\\Norvale Tests\\CommandManager\\";
  // The ids go in as 30, 10, 20, out of numeric order, so that the stored bytes tell list order
  // from sorted order. Command 50 gets image 0, which has to stay distinct from the -1 for no
  // image.
  Run({{Step::Disable, 30, 0}, {Step::Disable, 10, 0}, {Step::Disable, 20, 0}, {Step::Enable, 40, 2},
       {Step::Enable, 50, 0}, {Step::SetStd, 60, 4}});
  ASSERT_TRUE(m.SaveState(profile));

  // The stored forms: a count and 32-bit ids in list order; a count and pairs.
  {
    RegistryHolder holder;
    CKitRegistry& reg = holder.Create(FALSE, TRUE);
    ASSERT_TRUE(reg.Open(CString(profile) + "ZIDCommandManager"));
    BYTE* data = nullptr;
    UINT size = 0;
    // Read hands over a buffer that the caller frees with delete[], so the bytes are copied out
    // first.
    ASSERT_TRUE(reg.Read("CommandsWithoutImages", &data, &size));
    const std::vector<BYTE> bytes(data, data + size);
    delete[] data;
    // A 16-bit count, low byte first, and three ids of four bytes: 2 + 3 * 4 = 14 bytes.
    EXPECT_EQ(bytes, (std::vector<BYTE>{3, 0, 30, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0}));
    ASSERT_TRUE(reg.Read("MenuUserImages", &data, &size));
    // Two pairs of eight bytes, for commands 40 and 50, follow the 2-byte count: 18 bytes.
    EXPECT_EQ(size, 2u + 2 * 8);
    delete[] data;
  }

  CKitCommandManager loaded;
  loaded.EnableMenuItemImage(99, FALSE);   // replaced by what is stored
  loaded.EnableMenuItemImage(70, TRUE, 5);  // not stored: stays
  // The two settings load differently. The list is replaced as a whole, so 99 drops out, while the
  // stored images are added to those present, so 70 stays beside 40 and 50.
  ASSERT_TRUE(loaded.LoadState(profile));
  for (UINT cmd : {10u, 20u, 30u}) EXPECT_TRUE(loaded.IsMenuItemWithoutImage(cmd)) << cmd;
  EXPECT_FALSE(loaded.IsMenuItemWithoutImage(99));
  EXPECT_EQ(loaded.GetMenuUserImage(40), 2);
  EXPECT_EQ(loaded.GetMenuUserImage(50), 0);
  EXPECT_EQ(loaded.GetMenuUserImage(70), 5);
  EXPECT_EQ(loaded.GetCmdImageOf(60, FALSE), -1) << "image maps are not saved";

  // A missing key changes nothing.
  CKitCommandManager untouched;
  untouched.EnableMenuItemImage(5, FALSE);
  EXPECT_FALSE(untouched.LoadState("Software\\Norvale Tests\\Nowhere\\"));
  EXPECT_TRUE(untouched.IsMenuItemWithoutImage(5));

  // A key with only its first value loads that value and answers FALSE.
  const char* half = "Software\\Norvale Tests\\Half\\";
  {
    RegistryHolder holder;
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    ASSERT_TRUE(reg.CreateKey(CString(half) + "ZIDCommandManager"));
    CList<UINT, UINT> list;
    list.AddTail(77);
    ASSERT_TRUE(reg.Write("CommandsWithoutImages", list));
  }
  // FALSE does not mean that nothing changed: the stored list has already replaced the old one, so
  // 77 is in and 5 is gone.
  CKitCommandManager partial;
  partial.EnableMenuItemImage(5, FALSE);
  EXPECT_FALSE(partial.LoadState(half));
  EXPECT_TRUE(partial.IsMenuItemWithoutImage(77));
  EXPECT_FALSE(partial.IsMenuItemWithoutImage(5));

  // A key whose list is missing or damaged empties the commands' list; the
  // menu images stay as they were.
  const struct {
    const char* name;
    // The damaged value claims nine ids, which would take 2 + 9 * 4 = 38 bytes, but has six bytes
    // and so room for one id, 1.
    std::vector<BYTE> bytes;  // empty: no value
  } lists[] = {{"missing", {}}, {"count beyond the ids", {9, 0, 1, 0, 0, 0}}};
  for (const auto& c : lists) {
    SCOPED_TRACE(c.name);
    const char* damaged = "Software\\Norvale Tests\\Damaged\\";
    // The key is removed with its subkeys before each case, so that no list from an earlier case
    // or run can stand in for the missing one.
    SHDeleteKey(HKEY_CURRENT_USER, "Software\\Norvale Tests\\Damaged");
    {
      RegistryHolder holder;
      CKitRegistry& reg = holder.Create(FALSE, FALSE);
      ASSERT_TRUE(reg.CreateKey(CString(damaged) + "ZIDCommandManager"));
      // An empty map is still written, so the images value exists and the list alone makes the
      // load fail.
      CMap<UINT, UINT, int, int> images;
      ASSERT_TRUE(reg.Write("MenuUserImages", images));
      if (!c.bytes.empty()) {
        ASSERT_TRUE(
            reg.Write("CommandsWithoutImages", const_cast<BYTE*>(c.bytes.data()), static_cast<UINT>(c.bytes.size())));
      }
    }
    CKitCommandManager emptied;
    emptied.EnableMenuItemImage(5, FALSE);
    emptied.EnableMenuItemImage(6, TRUE, 4);
    EXPECT_FALSE(emptied.LoadState(damaged));
    EXPECT_FALSE(emptied.IsMenuItemWithoutImage(5));
    EXPECT_FALSE(emptied.IsMenuItemWithoutImage(1)) << "nothing of the damaged list is kept";
    EXPECT_EQ(emptied.GetMenuUserImage(6), 4);
  }
  SHDeleteKey(HKEY_CURRENT_USER, "Software\\Norvale Tests\\Damaged");
}

}  // namespace
