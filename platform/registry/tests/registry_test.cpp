/*
 * Drives the registry calls from one process and compares every status code, size and stored byte
 * with what Windows callers rely on. Tests build keys with Create, SetString and SetDword, then
 * read them back through GetString, SubkeyNames, ValueNames or the raw calls, while Key closes the
 * handles at scope end. The tests share no keys: several expect a path to be newly created or a
 * listing to hold just their own names, so they need the fixture to start them on a store without
 * those keys. ASSERT guards the steps that later lines build on, and EXPECT the rest. The later
 * tests also close the connection, switch databases, change the environment and write from several
 * threads.
 */
#include <win/registry.h>
#include <win/registry_testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "registry_test_support.h"

namespace {

using nv::test::TempRegistry;

// Small helpers that keep the tests about behaviour, not plumbing.
struct Key {
  // Null means there is nothing to close. A test that closes the handle itself, or makes it
  // invalid by switching databases, sets this back to null so that the destructor leaves it alone.
  HKEY h = nullptr;
  // Pass a Key by reference: a copy would hold the same handle and close it a second time.
  ~Key() {
    if (h) RegCloseKey(h);
  }
  // Serves calls that take a handle. Calls that return one need &key.h instead, since this
  // conversion yields only a value.
  operator HKEY() const { return h; }
};

// Overwrites out.h without closing what it held, so pass a Key that owns no open handle. It asks
// for KEY_ALL_ACCESS, so later writes through the new handle are not refused for want of rights.
LONG Create(HKEY parent, const char* path, Key& out, DWORD* disp = nullptr) {
  return RegCreateKeyEx(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &out.h, disp);
}

// The size counts the terminator, which c_str() guarantees is there: "hello" goes in as 6 bytes.
LONG SetString(HKEY k, const char* name, const std::string& v) {
  return RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                       static_cast<DWORD>(v.size() + 1));
}

// Stores the four bytes as they lie in memory; v is a local copy, so its address holds for the
// length of the call.
LONG SetDword(HKEY k, const char* name, DWORD v) {
  return RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

// Gives "<error>" for any failure, including a value of more than 512 bytes, so a test that cares
// which failure it was passes `status`. The type is fetched but not compared, and the text ends at
// its first null byte.
std::string GetString(HKEY k, const char* name, LONG* status = nullptr) {
  char buf[512] = {};
  DWORD cb = sizeof buf;
  DWORD type = 0;
  LONG r = RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb);
  if (status) *status = r;
  return r == ERROR_SUCCESS ? std::string(buf) : std::string("<error>");
}

// Asks for index 0, 1, 2 and so on until a call fails. Only ERROR_NO_MORE_ITEMS is a proper end;
// another code fails the test through EXPECT, yet the names found so far are still returned.
std::vector<std::string> SubkeyNames(HKEY k) {
  std::vector<std::string> names;
  char buf[256];
  for (DWORD i = 0;; ++i) {
    // Goes in as the buffer's size and comes back as the name's length without its terminator, so
    // it is set anew each round. Left alone after a name like "B" it would be 1, too small for the
    // next name.
    DWORD cch = sizeof buf;
    LONG r = RegEnumKeyEx(k, i, buf, &cch, nullptr, nullptr, nullptr, nullptr);
    if (r != ERROR_SUCCESS) {
      EXPECT_EQ(r, ERROR_NO_MORE_ITEMS);
      break;
    }
    EXPECT_EQ(cch, std::strlen(buf));
    names.push_back(buf);
  }
  return names;
}

// Works like SubkeyNames, but on values. Type and data are not asked for, so the size of a value's
// data cannot stop the listing.
std::vector<std::string> ValueNames(HKEY k) {
  std::vector<std::string> names;
  char buf[256];
  for (DWORD i = 0;; ++i) {
    DWORD cch = sizeof buf;
    LONG r = RegEnumValue(k, i, buf, &cch, nullptr, nullptr, nullptr, nullptr);
    if (r != ERROR_SUCCESS) {
      EXPECT_EQ(r, ERROR_NO_MORE_ITEMS);
      break;
    }
    names.push_back(buf);
  }
  return names;
}

using Registry = TempRegistry;

TEST_F(Registry, CreateReportsDispositionAndOpensExistingKeys) {
  Key a, b, c;
  DWORD disp = 0;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid", a, &disp), ERROR_SUCCESS);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  // The same path again while `a` is still open: this must find the key, not make another.
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid", b, &disp), ERROR_SUCCESS);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  // Written through one handle and read through the other, which shows that both stand for a
  // single key.
  ASSERT_EQ(SetString(a, "Version", "1, 0, 0, 1"), ERROR_SUCCESS);
  EXPECT_EQ(GetString(b, "Version"), "1, 0, 0, 1");

  // RegOpenKeyEx finds only existing keys and clears the result on failure.
  c.h = reinterpret_cast<HKEY>(0x1234);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &c.h), ERROR_FILE_NOT_FOUND);
  // Had the failing call left c.h alone, 0x1234 would still be here, and ~Key would pass it to
  // RegCloseKey.
  EXPECT_EQ(c.h, nullptr);

  // The hives are separate trees.
  Key m;
  // The path exists under HKEY_CURRENT_USER by now, so a store that mixed up the hives would find
  // it here.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Norvale\\Zerovid", 0, KEY_READ, &m.h), ERROR_FILE_NOT_FOUND);
  for (HKEY hive : {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
    Key k;
    EXPECT_EQ(Create(hive, "X", k), ERROR_SUCCESS);
  }
}

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirCase) {
  Key a, b;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\MixedCase", a), ERROR_SUCCESS);
  DWORD disp = 0;
  // Both parts of the path differ in case from what was stored, so folding has to apply to parents
  // as well as to the last name.
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase", b, &disp), ERROR_SUCCESS);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

  ASSERT_EQ(SetString(a, "PenWidth", "2"), ERROR_SUCCESS);
  // This must replace the value set through `a`, not add a second one: the data becomes "3" while
  // the name stays "PenWidth".
  ASSERT_EQ(SetString(b, "PENWIDTH", "3"), ERROR_SUCCESS);
  EXPECT_EQ(GetString(a, "penwidth"), "3");
  EXPECT_EQ(ValueNames(a), std::vector<std::string>{"PenWidth"});  // the first spelling stays

  Key sw;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software", 0, KEY_READ, &sw.h), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(sw), std::vector<std::string>{"MixedCase"});

  // Folding is ASCII only: other letters compare as they are.
  Key u1, u2;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\\xC3\xA9t\xC3\xA9", u1), ERROR_SUCCESS);
  // In UTF-8, C3 A9 and C3 89 are the small and the capital e with an acute accent. The t between
  // them does fold, so the accented letters alone keep the two names apart.
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\\xC3\x89T\xC3\x89", u2, &disp), ERROR_SUCCESS);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_CREATED_NEW_KEY));
}

TEST_F(Registry, PathsToleratesTrailingBackslashesAndRejectsMalformedOnes) {
  Key base;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "A\\B", base), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(base, "Id", 7), ERROR_SUCCESS);

  // `open` is the status expected for `path` below HKEY_CURRENT_USER. Trailing backslashes are
  // dropped, even two of them, while a leading or a doubled inner one makes the path malformed.
  // "A\C" is well formed and merely absent, hence its different code.
  struct Case {
    const char* path;
    LONG open;
  } cases[] = {
      {"A\\B", ERROR_SUCCESS},        {"A\\B\\", ERROR_SUCCESS},  {"a\\b\\\\", ERROR_SUCCESS},
      {"\\A\\B", ERROR_BAD_PATHNAME}, {"A\\\\B", ERROR_BAD_PATHNAME}, {"A\\C", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Key k;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, c.path, 0, KEY_READ, &k.h), c.open);
    if (c.open == ERROR_SUCCESS) {
      DWORD v = 0, cb = sizeof v;
      // The 7 stored under A\B shows that the path led to that very key, not just to some key that
      // opens.
      EXPECT_EQ(RegQueryValueEx(k, "Id", nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &cb), ERROR_SUCCESS);
      EXPECT_EQ(v, 7u);
    }
  }

  // An empty path (or none) opens the key itself, through a new handle.
  for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
    Key self;
    ASSERT_EQ(RegOpenKeyEx(base, empty, 0, KEY_READ, &self.h), ERROR_SUCCESS);
    // Were the handles equal, ~Key of `self` would close the one that `base` still uses in the
    // next round.
    EXPECT_NE(self.h, base.h);
    EXPECT_EQ(ValueNames(self), std::vector<std::string>{"Id"});
  }

  // Creating through a malformed path creates nothing.
  Key bad;
  EXPECT_EQ(Create(HKEY_CURRENT_USER, "A\\\\X", bad), ERROR_BAD_PATHNAME);
  Key a;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", 0, KEY_READ, &a.h), ERROR_SUCCESS);
  // A was there before the malformed call, so a path handled part by part could have added
  // something below it before failing.
  EXPECT_EQ(SubkeyNames(a), std::vector<std::string>{"B"});
  // One character more than the 255 that Windows allows in a key name. The path itself is well
  // formed, so the answer is ERROR_INVALID_PARAMETER, not ERROR_BAD_PATHNAME.
  std::string longName(256, 'n');
  EXPECT_EQ(Create(HKEY_CURRENT_USER, longName.c_str(), bad), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, QueryFollowsTheSizeProtocol) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Sizes", k), ERROR_SUCCESS);
  ASSERT_EQ(SetString(k, "Text", "hello"), ERROR_SUCCESS);

  DWORD type = 0, cb = 0;
  // No buffer: the size, terminator included.
  ASSERT_EQ(RegQueryValueEx(k, "Text", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(cb, 6u);
  // Too small: ERROR_MORE_DATA with the size needed, nothing written.
  char small[3] = {'x', 'x', 'x'};
  // The size is read as the buffer's capacity and then overwritten with the value's size, so it
  // has to be set before a call that passes a buffer.
  cb = sizeof small;
  EXPECT_EQ(RegQueryValueEx(k, "Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 6u);
  // The buffer was filled with x beforehand, so a partial copy of "hello" would show.
  EXPECT_EQ(std::string(small, 3), "xxx");
  // Exact fit.
  char exact[6];
  cb = sizeof exact;
  ASSERT_EQ(RegQueryValueEx(k, "Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(exact), &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 6u);
  EXPECT_STREQ(exact, "hello");
  // Neither buffer nor size: an existence test. A buffer without a size is an error.
  EXPECT_EQ(RegQueryValueEx(k, "Text", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(k, "Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(exact), nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueEx(k, "Missing", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);

  // Text written without its terminator still reads terminated.
  ASSERT_EQ(RegSetValueEx(k, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
  // Three bytes went in, but the size query already answers 4. A caller that allocates what it is
  // told therefore has room for the added terminator.
  ASSERT_EQ(RegQueryValueEx(k, "Bare", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 4u);
  EXPECT_EQ(GetString(k, "Bare"), "abc");
  // Data pointer missing with a size: refused.
  EXPECT_EQ(RegSetValueEx(k, "Bad", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, ValuesKeepTheirTypeAndBytes) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Types", k), ERROR_SUCCESS);
  // `in` is written and `out` is expected after the reopen. They differ only for
  // "multi-unterminated", where 4 bytes come back as 6: one null to end the last string and one to
  // end the list. The strings are built with explicit lengths because a plain literal would stop
  // at its first null byte. The "expand" case also shows that %HOME% is returned unexpanded.
  struct Case {
    const char* name;
    DWORD type;
    std::string in;
    std::string out;
  } cases[] = {
      {"sz", REG_SZ, std::string("ramp data\0", 10), std::string("ramp data\0", 10)},
      {"expand", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 10), std::string("%HOME%\\x\0", 10)},
      {"multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6), std::string("a\0bc\0\0", 6)},
      {"multi-unterminated", REG_MULTI_SZ, std::string("a\0bc", 4), std::string("a\0bc\0\0", 6)},
      {"dword", REG_DWORD, std::string("\xA5\0\0\0", 4), std::string("\xA5\0\0\0", 4)},
      {"big-endian", REG_DWORD_BIG_ENDIAN, std::string("\0\0\0\x01", 4), std::string("\0\0\0\x01", 4)},
      {"qword", REG_QWORD, std::string("\1\2\3\4\5\6\7\x08", 8), std::string("\1\2\3\4\5\6\7\x08", 8)},
      {"binary", REG_BINARY, std::string("\0\xff\0", 3), std::string("\0\xff\0", 3)},
      {"binary-empty", REG_BINARY, "", ""},
      {"none", REG_NONE, std::string("\x10", 1), std::string("\x10", 1)},
      {"", REG_SZ, std::string("default\0", 8), std::string("default\0", 8)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RegSetValueEx(k, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.in.data()),
                            static_cast<DWORD>(c.in.size())),
              ERROR_SUCCESS)
        << c.name;
  }
  NvRegistryClose();  // and read back through a new connection
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buf[64];
    // The start value 99 belongs to no case. Starting from 0 would let "none" pass even if the
    // call never set the type, since REG_NONE is 0.
    DWORD type = 99, cb = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(k, c.name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    // Building the string from cb compares the length too, and does not stop at null bytes inside
    // the data.
    EXPECT_EQ(std::string(buf, cb), c.out);
  }
  // The default value answers to the empty name and to no name.
  EXPECT_EQ(GetString(k, nullptr), "default");
}

TEST_F(Registry, DefaultValueOfASubkey) {
  // The size argument is 0, yet the whole text is stored: RegSetValue goes by the string's
  // terminator. The call also makes the missing subkey.
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".dlq", REG_SZ, "Zerovid.Document", 0), ERROR_SUCCESS);
  char buf[64];
  LONG cb = sizeof buf;
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".DLQ", buf, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "Zerovid.Document");
  // 16 characters and the terminator.
  EXPECT_EQ(cb, 17);
  // Four bytes are too few for the 17, so the call fails but still reports the size needed.
  cb = 4;
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".dlq", buf, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 17);

  // A key without a default value reads as empty text.
  Key k;
  ASSERT_EQ(Create(HKEY_CLASSES_ROOT, "Zerovid.Document\\shell", k), ERROR_SUCCESS);
  cb = sizeof buf;
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "Zerovid.Document\\shell", buf, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "");
  // The lone terminator: a missing default value is a success here, whereas the missing key below
  // is ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(cb, 1);
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "NoSuchKey", buf, &cb), ERROR_FILE_NOT_FOUND);
  // RegSetValue accepts REG_SZ alone.
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "x", REG_DWORD, "1", 0), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, KeyOpenedForReadingRefusesWrites) {
  Key w;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\RO\\Existing", w), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(w, "Port", 3), ERROR_SUCCESS);

  Key r;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\RO", 0, KEY_READ, &r.h), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(r, "Port", 4), ERROR_ACCESS_DENIED);
  // The key behind `r` has no value "Port"; that one belongs to its subkey. The answer is still
  // ERROR_ACCESS_DENIED, so the right is checked before the value is looked up.
  EXPECT_EQ(RegDeleteValue(r, "Port"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValue(r, "", REG_SZ, "x", 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTree(r, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTree(r, "Existing"), ERROR_ACCESS_DENIED);
  Key created;
  EXPECT_EQ(Create(r, "New", created), ERROR_ACCESS_DENIED);
  // Shows that the refused Create left no key behind.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\RO\\New", 0, KEY_READ, &created.h), ERROR_FILE_NOT_FOUND);
  // Opening what exists needs no right on the parent handle.
  Key existing;
  EXPECT_EQ(Create(r, "Existing", existing), ERROR_SUCCESS);

  // Reads and enumeration work, and nothing changed.
  EXPECT_EQ(SubkeyNames(r), std::vector<std::string>{"Existing"});
  DWORD v = 0, cb = sizeof v;
  // `w` is the handle on Existing, so the unchanged 3 shows that the refused RegDeleteTree calls
  // removed nothing below `r`.
  EXPECT_EQ(RegQueryValueEx(w, "Port", nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &cb), ERROR_SUCCESS);
  EXPECT_EQ(v, 3u);

  // The converse: a handle for writing only may not read.
  Key wo;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\RO\\Existing", 0, KEY_WRITE, &wo.h), ERROR_SUCCESS);
  // Asking for the size alone counts as reading and needs the same right.
  EXPECT_EQ(RegQueryValueEx(wo, "Port", nullptr, nullptr, nullptr, &cb), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(wo, "Port", 5), ERROR_SUCCESS);
  // Generic rights map onto key rights.
  Key gr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\RO\\Existing", 0, GENERIC_READ, &gr.h), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(gr, "Port", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(gr, "Port", 6), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, DeleteKeyRefusesKeysWithSubkeys) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Del\\Child", k), ERROR_SUCCESS);
  // The refusal is due to Child alone: once that is deleted, the same call on the same path
  // succeeds below.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del\\Child\\"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del\\Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del"), ERROR_SUCCESS);
  // A hive is not deletable.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SHDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, RecursiveDeleteRemovesTheWholeTree) {
  // Only the leaves are listed, as creating a path makes its missing parents. Three of them lie
  // under "GUI Settings" and General beside it, so a delete that reaches too far would take
  // General as well.
  const char* paths[] = {"Software\\Norvale\\Zerovid\\GUI Settings\\Bars\\Bar-1",
                         "Software\\Norvale\\Zerovid\\GUI Settings\\Bars\\Bar-2",
                         "Software\\Norvale\\Zerovid\\GUI Settings\\Keyboard", "Software\\Norvale\\Zerovid\\General"};
  for (const char* p : paths) {
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, p, k), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(k, "v", 1), ERROR_SUCCESS);
  }
  Key app;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid", 0, KEY_ALL_ACCESS, &app.h),
            ERROR_SUCCESS);

  // Each recursive delete in turn, on a fresh tree.
  EXPECT_EQ(RegDeleteTree(app, "gui settings\\"), ERROR_SUCCESS);
  // The other spelling and the trailing backslash still named the whole branch, and its sibling
  // was spared.
  EXPECT_EQ(SubkeyNames(app), std::vector<std::string>{"General"});
  // Rebuilds the deleted branch for the next kind of delete; General still exists and is only
  // opened.
  for (const char* p : paths) {
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, p, k), ERROR_SUCCESS);
  }
  EXPECT_EQ(SHDeleteKey(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid\\GUI Settings"), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(app), std::vector<std::string>{"General"});
  EXPECT_EQ(SHDeleteKey(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid\\GUI Settings"), ERROR_FILE_NOT_FOUND);

  // No subkey: the key stays, emptied of values and subkeys.
  ASSERT_EQ(SetDword(app, "Top", 1), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTree(app, nullptr), ERROR_SUCCESS);
  // `app` is listed through the handle taken before the deletes, which must still be valid since
  // its key was emptied, not removed.
  EXPECT_TRUE(SubkeyNames(app).empty());
  EXPECT_TRUE(ValueNames(app).empty());
  EXPECT_EQ(SetDword(app, "Again", 1), ERROR_SUCCESS);

  // Nothing of the deleted trees is left in the store (no orphan values).
  Key fresh;
  DWORD disp = 0;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid\\General", fresh, &disp), ERROR_SUCCESS);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  // The first loop gave General a value "v". If its row had outlived the key, the new General
  // could show it.
  EXPECT_TRUE(ValueNames(fresh).empty());
}

TEST_F(Registry, HandlesOfDeletedKeysFail) {
  Key k, sub;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Gone", k), ERROR_SUCCESS);
  // A handle on the child as well, since deleting the parent has to kill the handles of everything
  // below it.
  ASSERT_EQ(Create(k, "Child", sub), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k, "v", 1), ERROR_SUCCESS);
  ASSERT_EQ(SHDeleteKey(HKEY_CURRENT_USER, "Software\\Gone"), ERROR_SUCCESS);

  DWORD cb = 4;
  char name[64];
  DWORD cch = sizeof name;
  // Only a place for results: each open or create that uses it is expected to fail.
  Key h;
  EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(k, "v", 2), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(sub, "v", 2), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValue(k, "v"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyEx(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumValue(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  // Here `cb` merely receives the subkey count; the call needs some output to ask for.
  EXPECT_EQ(RegQueryInfoKey(k, nullptr, nullptr, nullptr, &cb, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegOpenKeyEx(k, "", 0, KEY_READ, &h.h), ERROR_KEY_DELETED);
  EXPECT_EQ(RegOpenKeyEx(k, "Child", 0, KEY_READ, &h.h), ERROR_KEY_DELETED);
  EXPECT_EQ(Create(k, "New", h), ERROR_KEY_DELETED);

  // A new key of the same name is a different key: old handles stay dead.
  Key again;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Gone", again), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(k, "v", 3), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(again, "v", 3), ERROR_SUCCESS);
  // Closing a dead handle still works, once.
  EXPECT_EQ(RegCloseKey(k.h), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k.h), ERROR_INVALID_HANDLE);
  // Already closed by hand, so ~Key must not try again.
  k.h = nullptr;
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  // A number that was never handed out is ERROR_INVALID_HANDLE, which keeps it distinct from a
  // real handle whose key was deleted.
  EXPECT_EQ(SetDword(reinterpret_cast<HKEY>(0x7777), "v", 1), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, EnumerationIsSortedWithoutCaseAndFollowsTheSizeProtocol) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Enum", k), ERROR_SUCCESS);
  for (const char* n : {"beta", "Alpha", "gamma", "Delta"}) {
    Key c;
    ASSERT_EQ(Create(k, n, c), ERROR_SUCCESS);
    // The same names serve as subkeys and as values, so one expected list checks both
    // enumerations.
    ASSERT_EQ(SetDword(k, n, 1), ERROR_SUCCESS);
  }
  // Plain byte order would give Alpha, Delta, beta, gamma, because ASCII capitals sort before
  // small letters.
  std::vector<std::string> sorted{"Alpha", "beta", "Delta", "gamma"};
  EXPECT_EQ(SubkeyNames(k), sorted);
  EXPECT_EQ(ValueNames(k), sorted);

  char name[4];
  DWORD cch = sizeof name;  // "Alpha" needs 6
  EXPECT_EQ(RegEnumKeyEx(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(RegEnumKey(k, 0, name, sizeof name), ERROR_MORE_DATA);
  char big[16];
  EXPECT_EQ(RegEnumKey(k, 1, big, sizeof big), ERROR_SUCCESS);
  EXPECT_STREQ(big, "beta");
  // Four subkeys take indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(RegEnumKey(k, 4, big, sizeof big), ERROR_NO_MORE_ITEMS);

  // Value data too small: ERROR_MORE_DATA and the size needed.
  ASSERT_EQ(SetString(k, "zz", "a longer text"), ERROR_SUCCESS);
  BYTE data[2];
  DWORD cb = sizeof data, type = 0;
  cch = sizeof big;
  // "zz" sorts after the other four values and so has index 4. Its name fits in `big`, so the
  // two-byte data buffer is what fails; the size needed is 13 characters and a terminator.
  EXPECT_EQ(RegEnumValue(k, 4, big, &cch, nullptr, &type, data, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 14u);

  DWORD subkeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
  FILETIME ft{};
  ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values, &maxName, &maxData,
                            nullptr, &ft),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 4u);
  // Name lengths leave out the terminator, so "Alpha" counts 5, while the longest data below is 14
  // bytes with its terminator.
  EXPECT_EQ(maxSub, 5u);
  EXPECT_EQ(values, 5u);
  EXPECT_EQ(maxName, 5u);
  EXPECT_EQ(maxData, 14u);
  // FILETIME counts 100 ns steps from 1601, and its high half grows by one about every seven
  // minutes. Any present-day time makes it non-zero, so a zero would mean that no real time was
  // given.
  EXPECT_NE(ft.dwHighDateTime, 0u);
}

TEST_F(Registry, ClassNamesAreKept) {
  HKEY h = nullptr;
  char cls[] = "NvClass";
  // Called directly because Create passes no class name.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Cls", 0, cls, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  char buf[32];
  DWORD cch = sizeof buf;
  ASSERT_EQ(RegQueryInfoKey(h, buf, &cch, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(buf, "NvClass");
  // `cch` went in as 32 and comes back as the length without the terminator.
  EXPECT_EQ(cch, 7u);
  RegCloseKey(h);
}

TEST_F(Registry, ValuesSurviveAReopenAndHandlesDieWithASwitch) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Keep", k), ERROR_SUCCESS);
  ASSERT_EQ(SetString(k, "DataPattern", "ramp data"), ERROR_SUCCESS);

  NvRegistryClose();
  EXPECT_EQ(GetString(k, "DataPattern"), "ramp data");  // handles outlive a close

  auto other = dir / "other.db";
  ASSERT_EQ(NvRegistryUseDatabase(other.c_str()), ERROR_SUCCESS);
  LONG status = 0;
  // The returned text would be "<error>" for any failure, so only the status is looked at.
  GetString(k, "DataPattern", &status);
  EXPECT_EQ(status, ERROR_INVALID_HANDLE);
  Key o;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Keep", 0, KEY_READ, &o.h), ERROR_FILE_NOT_FOUND);
  // The switch already made this handle invalid, so ~Key has nothing left to close.
  k.h = nullptr;

  ASSERT_EQ(NvRegistryUseDatabase(db.c_str()), ERROR_SUCCESS);
  Key again;
  // Going back to the first file brings back its data; the test takes a new handle instead of
  // reusing the old one.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Keep", 0, KEY_READ, &again.h), ERROR_SUCCESS);
  EXPECT_EQ(GetString(again, "DataPattern"), "ramp data");
}

TEST_F(Registry, DefaultPathAndFolderCreation) {
  auto nested = dir / "a" / "b" / "reg.db";
  setenv("NORVALE_REGISTRY", nested.c_str(), 1);
  ASSERT_EQ(NvRegistryUseDatabase(nullptr), ERROR_SUCCESS);
  char path[512];
  // When the path fits, the result is its length without the terminator.
  EXPECT_EQ(NvRegistryGetDatabasePath(path, sizeof path), nested.string().size());
  EXPECT_EQ(std::string(path), nested.string());
  EXPECT_TRUE(std::filesystem::exists(nested));

  // With this variable gone, the default path is built from XDG_CONFIG_HOME instead.
  unsetenv("NORVALE_REGISTRY");
  // The environment belongs to the whole process, so the old value is put back at the end for the
  // tests that follow. Checks in between use EXPECT, which lets a failing test still reach that
  // step.
  std::string oldXdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  NvRegistryClose();
  NvRegistryUseDatabase(nullptr);
  EXPECT_EQ(NvRegistryGetDatabasePath(path, sizeof path), (dir / "cfg/norvale/registry.db").string().size());
  EXPECT_TRUE(std::filesystem::exists(dir / "cfg/norvale/registry.db"));
  // When the buffer is too small the result counts the terminator too. A result below the size
  // passed in therefore means that the path fitted.
  EXPECT_EQ(NvRegistryGetDatabasePath(path, 4), (dir / "cfg/norvale/registry.db").string().size() + 1);
  if (oldXdg.empty()) {
    unsetenv("XDG_CONFIG_HOME");
  } else {
    setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
  }
}

TEST_F(Registry, ThreadsWritingOneKeyLoseNothing) {
  constexpr int kThreads = 6, kValues = 100;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is copied because the loop goes on changing it while the thread runs. Failures are
    // counted in the shared atomic and checked once after the join.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kValues; ++i) {
        HKEY h = nullptr;
        // The key is created or opened afresh in every round, so the threads also race to create
        // it, not only to write into it.
        if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                           nullptr) != ERROR_SUCCESS) {
          ++failures;
          // No handle was obtained, so there is nothing to write to or close.
          continue;
        }
        std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
        // Different for every thread and round, as i stays below 100: thread 2 writes 2037 under
        // "t2-37". A value that landed under another name would be noticed.
        DWORD v = static_cast<DWORD>(t * 1000 + i);
        if (RegSetValueEx(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) != ERROR_SUCCESS) {
          ++failures;
        }
        DWORD back = 0, cb = 4;
        // No other thread uses this name, so what was just written must come back even while the
        // others are writing.
        if (RegQueryValueEx(h, name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(&back), &cb) !=
                ERROR_SUCCESS ||
            back != v) {
          ++failures;
        }
        RegCloseKey(h);
      }
    });
  }
  // The threads hold a reference to `failures`, and the counts below are final only once all of
  // them have ended.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  Key k;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_READ, &k.h), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  // 6 threads with 100 names each make 600; a lost write would leave fewer.
  EXPECT_EQ(values, static_cast<DWORD>(kThreads * kValues));
}

}  // namespace
