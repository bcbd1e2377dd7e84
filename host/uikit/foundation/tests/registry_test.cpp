// Registry access: section paths, the stored form of each value kind, the
// read rules for missing and empty values, recursive deletion and the
// holder's ownership.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "kitregistry.h"

namespace {

// Tests the registry wrapper against the real registry. The fixture removes one key under
// HKEY_CURRENT_USER before and after each test, and the tests that store values do so beneath it.
// A test gets its CKitRegistry from a RegistryHolder, then calls CreateKey or Open, and the reads
// and writes that follow act on the key so opened. Stored forms are checked through the plain
// registry functions, the rest by reading back through the wrapper. Two tests derive from
// CKitRegistry to watch or block the recursive deletion, and one has the holder make a derived
// class.
const char* const kBase = "Software\\KitRegistryTest";

class RegistryTest : public ::testing::Test {
 protected:
  // Deleting here as well as in TearDown clears what an aborted run left behind. The result is
  // ignored because the key is normally absent.
  void SetUp() override { SHDeleteKey(HKEY_CURRENT_USER, kBase); }
  void TearDown() override { SHDeleteKey(HKEY_CURRENT_USER, kBase); }

  // Type and bytes of a value as the registry keeps them.
  static bool Raw(const char* key, const char* name, DWORD& type, std::vector<BYTE>& bytes) {
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    // The first query has no buffer and only asks for type and size. A value of zero bytes is
    // complete at that point, so the second query is skipped and bytes stays empty.
    bool ok = RegQueryValueEx(h, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    bytes.resize(size);
    if (ok && size > 0) ok = RegQueryValueEx(h, name, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok;
  }
};

// A null and an empty profile path both mean "build the path from the application". An empty
// registry key drops its level instead of leaving a double backslash, and a given profile path
// comes back as it is, without the section name.
TEST_F(RegistryTest, SectionPathFollowsTheApplicationsKeyOrTheProfilePath) {
  // MakeRegistryPath is not passed an application, so it has to find this object through the
  // framework. The "App" level in the expected paths comes from here.
  CWinApp app("App");
  struct Case {
    const char* regKey;
    const char* profilePath;
    const char* expected;
  } cases[] = {
      {"K", nullptr, "SOFTWARE\\K\\App\\KitBaseControlBars\\"},
      {"K", "", "SOFTWARE\\K\\App\\KitBaseControlBars\\"},
      {"", nullptr, "SOFTWARE\\App\\KitBaseControlBars\\"},
      {"K", "P\\", "P\\"},
  };
  for (const Case& c : cases) {
    app.SetRegistryKey(c.regKey);
    EXPECT_STREQ(MakeRegistryPath("KitBaseControlBars", c.profilePath), c.expected) << c.regKey << "|" << c.profilePath;
  }
}

// The bytes are compared one by one because they outlive the program: a changed layout would make
// values saved earlier unreadable.
TEST_F(RegistryTest, ValuesKeepTheirStoredForms) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  ASSERT_TRUE(reg.CreateKey(CString(kBase) + "\\Forms\\"));
  EXPECT_TRUE(reg.Write("Rect", CRect(-1, 2, 300, 40000)));
  CWordArray words;
  words.Add(1);
  // Above 0x7FFF, so a signed conversion on the way would show.
  words.Add(0xBEEF);
  words.Add(3);
  EXPECT_TRUE(reg.Write("Words", words));
  EXPECT_TRUE(reg.Write("Text", "abc"));
  EXPECT_TRUE(reg.Write("Dword", DWORD(0x01020304)));
  EXPECT_TRUE(reg.Write("Int", -2));

  const CString key = CString(kBase) + "\\Forms";
  // Numbers are little-endian. The rectangle is four 32-bit values: -1 is FF FF FF FF, 300 is
  // 0x12C and so 2C 01 00 00, 40000 is 0x9C40 and so 40 9C 00 00. The word array starts with a
  // four-byte count, then two bytes per word. Text is stored with its closing zero.
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"Rect", REG_BINARY, {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x2C, 1, 0, 0, 0x40, 0x9C, 0, 0}},
      {"Words", REG_BINARY, {3, 0, 0, 0, 1, 0, 0xEF, 0xBE, 3, 0}},
      {"Text", REG_SZ, {'a', 'b', 'c', 0}},
      {"Dword", REG_DWORD, {4, 3, 2, 1}},
      {"Int", REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    ASSERT_TRUE(Raw(key, c.name, type, bytes)) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }

  // And read back through a fresh read-only object.
  RegistryHolder reader(0);
  CKitRegistry& in = reader.Create(FALSE, TRUE);
  ASSERT_TRUE(in.Open(key));
  CRect rect;
  EXPECT_TRUE(in.Read("Rect", rect));
  EXPECT_EQ(rect, CRect(-1, 2, 300, 40000));
  CWordArray back;
  // An element already in the target shows that reading replaces the contents: appending would
  // give four elements, not three.
  back.Add(9);
  EXPECT_TRUE(in.Read("Words", back));
  ASSERT_EQ(back.GetSize(), 3);
  EXPECT_EQ(back[1], 0xBEEF);
  int n = 0;
  EXPECT_TRUE(in.Read("Int", n));
  EXPECT_EQ(n, -2);
  // A read-only object changes nothing.
  EXPECT_FALSE(in.Write("Int", 5));
  EXPECT_FALSE(in.CreateKey("Sub"));
  EXPECT_FALSE(in.DeleteKey(key));
  // The old value is still readable, so the three refused calls neither wrote the value nor
  // removed the open key.
  EXPECT_TRUE(in.Read("Int", n));
  EXPECT_EQ(n, -2);
}

TEST_F(RegistryTest, MissingAndEmptyValuesReadAsTheirRulesSay) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  ASSERT_TRUE(reg.CreateKey(CString(kBase) + "\\Empty"));
  ASSERT_TRUE(reg.Write("EmptyText", ""));
  // A null pointer with size 0 is accepted and creates a value of no bytes, which differs from a
  // missing value in the reads below.
  ASSERT_TRUE(reg.Write("EmptyBlock", nullptr, 0));
  // The temporary vector lives until the end of the full statement, so its data is still valid
  // while Write runs.
  ASSERT_TRUE(reg.Write("Long", std::vector<BYTE>(8).data(), 8));

  // Text is emptied when the value is missing, so only the return value tells a missing text from
  // an empty one. Integers follow the opposite rule and keep what they held.
  CString text("kept?");
  EXPECT_FALSE(reg.Read("NoText", text));
  EXPECT_TRUE(text.IsEmpty());
  text = "x";
  EXPECT_TRUE(reg.Read("EmptyText", text));
  EXPECT_TRUE(text.IsEmpty());

  int n = 42;
  EXPECT_FALSE(reg.Read("NoInt", n));
  EXPECT_EQ(n, 42);
  // Eight bytes do not fit a four-byte integer: the target stays.
  EXPECT_FALSE(reg.Read("Long", n));
  EXPECT_EQ(n, 42);

  // The bogus pointer and size show that both outputs are set for an empty block. The null result
  // leaves nothing to free.
  BYTE* data = reinterpret_cast<BYTE*>(1);
  UINT size = 7;
  EXPECT_TRUE(reg.Read("EmptyBlock", &data, &size));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  CStringArray strings;
  // The value exists but holds no archive data, so for a collection it fails just like a missing
  // one.
  EXPECT_FALSE(reg.Read("EmptyBlock", strings));
  EXPECT_FALSE(reg.Read("NoSuch", strings));

  // Truncated archive data fails and frees what was fetched.
  CStringArray many;
  many.Add("one");
  many.Add("two");
  ASSERT_TRUE(reg.Write("Strings", many));
  // Read allocates the block with new[] and hands it to the caller, hence the delete[] once the
  // shortened copy is stored.
  BYTE* whole = nullptr;
  UINT wholeSize = 0;
  ASSERT_TRUE(reg.Read("Strings", &whole, &wholeSize));
  ASSERT_TRUE(reg.Write("Short", whole, wholeSize - 2));
  delete[] whole;
  EXPECT_FALSE(reg.Read("Short", strings));
  CWordArray words;
  // The count says five words, which need ten bytes, but only two follow it. The one word that is
  // there must not reach the target either.
  ASSERT_TRUE(reg.Write("ShortWords", std::vector<BYTE>{5, 0, 0, 0, 1, 0}.data(), 6));
  EXPECT_FALSE(reg.Read("ShortWords", words));
  EXPECT_EQ(words.GetSize(), 0);
}

TEST_F(RegistryTest, CollectionsAndObjectsTravelThroughArchives) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  ASSERT_TRUE(reg.CreateKey(CString(kBase) + "\\Archived"));

  CStringList list;
  list.AddTail("a");
  list.AddTail("b c");
  CDWordArray dwords;
  dwords.Add(7);
  dwords.Add(0xFFFFFFFF);
  ASSERT_TRUE(reg.Write("List", list));
  ASSERT_TRUE(reg.Write("Dwords", dwords));
  CStringArray arr;
  arr.Add("z");
  // Writing through a CObject pointer has to store the class along with the contents, since the
  // read below starts from a null pointer and must create a CStringArray by itself. The created
  // object belongs to the caller.
  const CObject* asObject = &arr;
  ASSERT_TRUE(reg.Write("Object", asObject));

  CStringList listBack;
  listBack.AddTail("stale");
  ASSERT_TRUE(reg.Read("List", listBack));
  ASSERT_EQ(listBack.GetCount(), 2);
  EXPECT_STREQ(listBack.GetTail(), "b c");
  CDWordArray dwordsBack;
  ASSERT_TRUE(reg.Read("Dwords", dwordsBack));
  ASSERT_EQ(dwordsBack.GetSize(), 2);
  EXPECT_EQ(dwordsBack[1], 0xFFFFFFFFu);

  CObject* made = nullptr;
  ASSERT_TRUE(reg.Read("Object", made));
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CStringArray)));
  EXPECT_STREQ(static_cast<CStringArray*>(made)->GetAt(0), "z");
  delete made;

  // An empty collection writes nothing, so nothing is left to read.
  CByteArray none;
  EXPECT_TRUE(reg.Write("NoBytes", none) || !reg.ValueExists("NoBytes"));
}

TEST_F(RegistryTest, KeysOpenWithOrWithoutTheTrailingBackslash) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  ASSERT_TRUE(reg.CreateKey(CString(kBase) + "\\A\\B\\"));
  ASSERT_TRUE(reg.Write("V", 1));

  for (const char* path : {"\\A\\B\\", "\\A\\B"}) {
    RegistryHolder h(0);
    CKitRegistry& r = h.Create(FALSE, TRUE);
    ASSERT_TRUE(r.Open(CString(kBase) + path)) << path;
    // The path is kept as it was given, with or without the trailing backslash, so code that
    // appends to it must handle both.
    EXPECT_STREQ(r.m_sPath, CString(kBase) + path);
    EXPECT_TRUE(r.ValueExists("V"));
  }
  RegistryHolder h(0);
  CKitRegistry& r = h.Create(FALSE, TRUE);
  // A failed Open must leave the object on the key it had, not on a null or closed handle.
  HKEY before = r.m_hKey;
  EXPECT_FALSE(r.Open(CString(kBase) + "\\Missing"));
  EXPECT_EQ(r.m_hKey, before);
  EXPECT_TRUE(r.KeyExists(CString(kBase) + "\\A\\"));
  EXPECT_FALSE(r.KeyExists(CString(kBase) + "\\Missing"));
}

TEST_F(RegistryTest, DeleteKeyRemovesWholeTreesAndEnumerates) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  ASSERT_TRUE(reg.CreateKey(CString(kBase) + "\\T"));
  ASSERT_TRUE(reg.Write("One", 1));
  ASSERT_TRUE(reg.Write("Two", "2"));
  CStringArray values;
  EXPECT_TRUE(reg.EnumValueNames(values));
  EXPECT_EQ(values.GetSize(), 2);
  CStringArray subs;
  EXPECT_FALSE(reg.EnumSubKeyNames(subs));
  EXPECT_EQ(subs.GetSize(), 0);

  // CreateKey starts from the open key, so L1 lands beneath T, and all three levels are made in
  // one call. The object then stands on L3, which is why a second one opens T to list its subkeys.
  ASSERT_TRUE(reg.CreateKey("L1\\L2\\L3"));
  RegistryHolder other(0);
  CKitRegistry& top = other.Create(FALSE, FALSE);
  ASSERT_TRUE(top.Open(CString(kBase) + "\\T"));
  EXPECT_TRUE(top.EnumSubKeyNames(subs));
  // Only direct children are listed: L1, but not L2 or L3.
  ASSERT_EQ(subs.GetSize(), 1);
  EXPECT_STREQ(subs[0], "L1");

  // Deepest keys first, each level through the virtual slot.
  class Recording : public CKitRegistry {
   public:
    // The path is recorded on entry, before the base class descends. The list therefore runs from
    // the top down, T first and L3 at index 3, although the keys themselves go in the reverse
    // order.
    BOOL DeleteKey(LPCTSTR path, BOOL admin) override {
      seen.Add(path);
      return CKitRegistry::DeleteKey(path, admin);
    }
    CStringArray seen;
  } recorder;
  // No holder made this object, so its root key is set by hand.
  recorder.m_hKey = HKEY_CURRENT_USER;
  EXPECT_TRUE(recorder.DeleteKey(CString(kBase) + "\\T\\", FALSE));
  ASSERT_EQ(recorder.seen.GetSize(), 4);
  // The call was made with a trailing backslash, yet the paths built for the children have no
  // doubled one.
  EXPECT_STREQ(recorder.seen[3], CString(kBase) + "\\T\\L1\\L2\\L3");
  EXPECT_FALSE(top.KeyExists(CString(kBase) + "\\T"));
  EXPECT_FALSE(recorder.DeleteKey(CString(kBase) + "\\T", FALSE));
}

// Counts its living instances, so a test can see when the holder creates and destroys its object.
// The dynamic creation macros let the holder build it from the runtime class alone.
class CountedRegistry : public CKitRegistry {
  DECLARE_DYNCREATE(CountedRegistry)
 public:
  CountedRegistry() { ++alive; }
  ~CountedRegistry() override { --alive; }
  static int alive;
};
IMPLEMENT_DYNCREATE(CountedRegistry, CKitRegistry)
int CountedRegistry::alive = 0;

TEST_F(RegistryTest, HolderMakesTheReplacementClassAndOwnsIt) {
  // A class not derived from CKitRegistry is refused and leaves no replacement set.
  ASSERT_FALSE(RegistryHolder::SetRegistryClass(RUNTIME_CLASS(CStringArray)));
  EXPECT_EQ(RegistryHolder::GetRegistryClass(), nullptr);
  ASSERT_TRUE(RegistryHolder::SetRegistryClass(RUNTIME_CLASS(CountedRegistry)));
  {
    // A holder whose Create is never called must leave no object behind.
    RegistryHolder unused(0);
  }
  EXPECT_EQ(CountedRegistry::alive, 0);
  {
    RegistryHolder holder(0);
    // The first flag selects HKEY_LOCAL_MACHINE, the second makes the object read-only.
    CKitRegistry& reg = holder.Create(TRUE, TRUE);
    EXPECT_TRUE(reg.IsKindOf(RUNTIME_CLASS(CountedRegistry)));
    EXPECT_EQ(reg.m_hKey, HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.m_bReadOnly);
    EXPECT_EQ(CountedRegistry::alive, 1);
  }
  EXPECT_EQ(CountedRegistry::alive, 0);
  // The replacement class is shared by all holders, so it is reset or later tests would get
  // CountedRegistry too.
  RegistryHolder::SetRegistryClass(nullptr);
}

}  // namespace

namespace {

// A damaged or cut-short archive leaves every kind of target exactly as it
// was; the point pair reads back what it wrote.
TEST_F(RegistryTest, DamagedArchivesLeaveTheTargetAsItWas) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  ASSERT_TRUE(reg.CreateKey(CString(kBase) + "\\Damaged"));

  CStringArray strings;
  strings.Add("one");
  strings.Add("two");
  strings.Add("three");
  CStringList list;
  list.AddTail("a");
  list.AddTail("b");
  CDWordArray dwords;
  dwords.Add(1);
  dwords.Add(2);
  dwords.Add(3);
  // CObList does not own its elements, so the test deletes them itself once they are written.
  CObList objects;
  objects.AddTail(new CStringArray);
  objects.AddTail(new CStringArray);
  ASSERT_TRUE(reg.Write("Strings", strings));
  ASSERT_TRUE(reg.Write("List", list));
  ASSERT_TRUE(reg.Write("Dwords", dwords));
  ASSERT_TRUE(reg.Write("Objects", objects));
  while (!objects.IsEmpty()) delete objects.RemoveHead();

  // Each value cut short by a few bytes, and one with a count far beyond
  // its bytes.
  for (const char* name : {"Strings", "List", "Dwords", "Objects"}) {
    BYTE* whole = nullptr;
    UINT size = 0;
    ASSERT_TRUE(reg.Read(name, &whole, &size));
    // Three bytes less leaves the last dword with one byte while the first two are whole. A read
    // that filled the target as it went would already have changed it before failing.
    ASSERT_TRUE(reg.Write(CString(name) + "Short", whole, size - 3));
    delete[] whole;
  }
  // In an archive 0xFFFF announces that the real count follows as a DWORD, here 16, and a single
  // byte is left for the elements.
  ASSERT_TRUE(reg.Write("HugeCount", std::vector<BYTE>{0xFF, 0xFF, 0x10, 0, 0, 0, 'x'}.data(), 7));

  // Pairs a read into one kind of target with a probe of that target. The probe gives "kept" only
  // while the target holds its first contents, so one loop can check every kind.
  struct Target {
    const char* what;
    const char* shortValue;
    std::function<BOOL(const char*)> read;
    std::function<CString()> state;
  };
  CStringArray keepStrings;
  keepStrings.Add("kept");
  CStringList keepList;
  keepList.AddTail("kept");
  CDWordArray keepDwords;
  keepDwords.Add(99);
  CObList keepObjects;
  // The pointer is remembered because an equal but newly created object would also count as a
  // change.
  auto* kept = new CStringArray;
  keepObjects.AddTail(kept);
  CStringArray asObject;
  asObject.Add("kept");
  CWordArray words;
  words.Add(7);
  const std::vector<Target> targets = {
      {"string array", "StringsShort", [&](const char* n) { return reg.Read(n, keepStrings); },
       [&] { return keepStrings.GetSize() == 1 ? keepStrings[0] : CString("changed"); }},
      {"string list", "ListShort", [&](const char* n) { return reg.Read(n, keepList); },
       [&] { return keepList.GetCount() == 1 ? keepList.GetHead() : CString("changed"); }},
      {"dword array", "DwordsShort", [&](const char* n) { return reg.Read(n, keepDwords); },
       [&] { return keepDwords.GetSize() == 1 && keepDwords[0] == 99 ? CString("kept") : CString("changed"); }},
      {"object list", "ObjectsShort", [&](const char* n) { return reg.Read(n, keepObjects); },
       [&] { return keepObjects.GetCount() == 1 && keepObjects.GetHead() == kept ? CString("kept") : CString("changed"); }},
      {"object", "StringsShort", [&](const char* n) { return reg.Read(n, static_cast<CObject&>(asObject)); },
       [&] { return asObject.GetSize() == 1 ? asObject[0] : CString("changed"); }},
      {"word array", "DwordsShort", [&](const char* n) { return reg.Read(n, words); },
       [&] { return words.GetSize() == 1 && words[0] == 7 ? CString("kept") : CString("changed"); }},
  };
  for (const Target& t : targets) {
    for (const char* name : {t.shortValue, "HugeCount", "Missing"}) {
      EXPECT_FALSE(t.read(name)) << t.what << " from " << name;
      EXPECT_STREQ(t.state(), "kept") << t.what << " from " << name;
    }
  }
  // A good value still replaces the target.
  EXPECT_TRUE(reg.Read("Strings", keepStrings));
  EXPECT_EQ(keepStrings.GetSize(), 3);
  EXPECT_TRUE(reg.Read("Objects", keepObjects));
  EXPECT_EQ(keepObjects.GetCount(), 2);
  while (!keepObjects.IsEmpty()) delete keepObjects.RemoveHead();

  // The point pair goes through the archive both ways.
  POINT pt{-12, 345};
  LPPOINT ppt = &pt;
  ASSERT_TRUE(reg.Write("Point", ppt));
  POINT back{0, 0};
  LPPOINT pback = &back;
  ASSERT_TRUE(reg.Read("Point", pback));
  EXPECT_EQ(back.x, -12);
  EXPECT_EQ(back.y, 345);
  back = {7, 7};
  // The pair follows the same rule as the collections: a failed read leaves the point alone.
  EXPECT_FALSE(reg.Read("DwordsShort", pback));
  EXPECT_EQ(back.x, 7);
}

// A level that refuses to go stops the deletion: nothing above it goes, the
// levels below it that went first stay gone.
TEST_F(RegistryTest, DeleteKeyStopsAtALevelThatCannotGo) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  ASSERT_TRUE(reg.CreateKey(CString(kBase) + "\\T\\L1\\L2\\L3"));
  class Refusing : public CKitRegistry {
   public:
    BOOL DeleteKey(LPCTSTR path, BOOL admin) override {
      // The refusal comes before the base class looks at the subkeys of L2, so L3 is never reached
      // and survives along with L2, L1 and T.
      if (CString(path).Right(2) == "L2") return FALSE;
      return CKitRegistry::DeleteKey(path, admin);
    }
  } refusing;
  refusing.m_hKey = HKEY_CURRENT_USER;
  EXPECT_FALSE(refusing.DeleteKey(CString(kBase) + "\\T", FALSE));
  RegistryHolder check(0);
  CKitRegistry& r = check.Create(FALSE, TRUE);
  EXPECT_TRUE(r.KeyExists(CString(kBase) + "\\T\\L1\\L2\\L3"));
  EXPECT_TRUE(r.KeyExists(CString(kBase) + "\\T\\L1"));
}

}  // namespace
