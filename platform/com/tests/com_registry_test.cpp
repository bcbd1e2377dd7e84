// The registrar and the component categories manager against a temporary registry.
#include <com.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "com_test_support.h"

namespace {

using comtest::KeyExists;
using comtest::ReadString;

// Gives each test a registrar of its own and a way to plant keys under HKEY_CLASSES_ROOT before a
// script runs. Planted keys play the part of leftovers or of other programs' entries, which
// registering and unregistering have to replace, merge with or leave alone.
class RegistrarTest : public comtest::ComTest {
 protected:
  std::set<std::string> Tree(const char* top) {
    std::set<std::string> s;
    comtest::ListTree(HKEY_CLASSES_ROOT, top, top, &s);
    return s;
  }
  // Missing parent keys are created on the way, so one call can plant a whole path. Without a name
  // it sets the key's default value.
  void Put(const std::string& path, const char* name = nullptr, const std::string& value = "x") {
    HKEY k;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value includes the closing zero, so "x" is stored as 2 bytes.
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
  }
  // The fixture is built anew for each test, so replacements added in one are unknown in the next
  // and MODULE has to be set again.
  CRegObject ro;
};

// Exercises the script language in one go: plain, NoRemove, ForceRemove and Delete keys, default
// and named values, and the types s, d and b. Inside quotes '' stands for one quote, %% for one
// percent sign, and %MODULE% for a replacement that has to be added before the script runs.
const char kScript[] = R"(
HKCR
{
  NvReg.Thing.1 = s 'Thing Class'
  {
    CLSID = s '{11111111-2222-3333-4444-555555555555}'
  }
  NoRemove NvRegRoot
  {
    ForceRemove {11111111-2222-3333-4444-555555555555} = s 'It''s a thing'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'Key With Blanks' = s '100%%'
      val Count = d 42
      val Mask = d '0x10'
      val Blob = b '00FF10'
    }
    Plain
    {
      Child = s 'c'
    }
    Delete Stale
  }
}
)";

TEST_F(RegistrarTest, RegistersKeysDefaultAndNamedValues) {
  // Stale gets a key below it, so Delete has to take away a whole branch and not merely an empty
  // key.
  Put("NvRegRoot\\Stale\\Below");
  // Has to precede the registration: a script naming an unknown replacement is refused as a whole.
  ASSERT_EQ(ro.AddReplacement(std::string("MODULE"), "/opt/nv/thing.so"), S_OK);
  ASSERT_EQ(ro.StringRegister(std::string(kScript)), S_OK);

  const std::string cls = "NvRegRoot\\{11111111-2222-3333-4444-555555555555}";
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "NvReg.Thing.1"), "Thing Class");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "NvReg.Thing.1\\CLSID"), "{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls), "It's a thing");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\InprocServer32"), "/opt/nv/thing.so");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\Key With Blanks"), "100%");
  HKEY k;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, cls.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  // RegQueryValueEx takes the buffer size in and gives the stored size back through the same
  // variable. After Count it is still 4, which suits Mask, but it must be reset before the larger
  // Blob buffer.
  DWORD v = 0, size = sizeof v, type = 0;
  ASSERT_EQ(RegQueryValueEx(k, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(v, 42u);
  ASSERT_EQ(RegQueryValueEx(k, "Mask", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  // The quoted '0x10' is read as hexadecimal, giving 16.
  EXPECT_EQ(v, 16u);
  BYTE blob[8];
  size = sizeof blob;
  ASSERT_EQ(RegQueryValueEx(k, "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // Two hex digits make one byte, so '00FF10' becomes the three bytes 00, FF and 10.
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(blob[1], 0xFF);
  RegCloseKey(k);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "NvRegRoot\\Stale")) << "Delete";

  // The listing names exactly what was written.
  std::vector<nv::com::ScriptItem> items;
  ASSERT_EQ(ro.ListItems(kScript, &items), S_OK);
  // Collects keys by path and values as path=name, the form ListTree gives for the real registry.
  // Deleted keys are left out because nothing of them remains to be found.
  std::set<std::string> listed;
  for (const auto& it : items)
    if (!it.deleteKey) listed.insert(it.isValue ? it.key + "=" + it.valueName : it.key);
  std::set<std::string> actual;
  // The script writes two separate top keys, so both are walked. The HKCR prefix makes the names
  // match those of the listing.
  comtest::ListTree(HKEY_CLASSES_ROOT, "NvRegRoot", "HKCR\\NvRegRoot", &actual);
  comtest::ListTree(HKEY_CLASSES_ROOT, "NvReg.Thing.1", "HKCR\\NvReg.Thing.1", &actual);
  // Equal sets prove both directions: nothing was written that is not listed, and nothing listed
  // is missing.
  EXPECT_EQ(actual, listed);
}

// Follows one registration and one removal through the three kinds of key. A ForceRemove key goes
// with all its contents, a plain key goes unless something foreign is left below it, and a
// NoRemove key stays.
TEST_F(RegistrarTest, ForceRemoveReplacesAndUnregisterKeepsWhatOthersOwn) {
  const std::string cls = "NvRegRoot\\{11111111-2222-3333-4444-555555555555}";
  Put(cls + "\\Leftover");  // from an older registration: replaced whole
  // Planted below a plain key and beside the script's keys, these two must survive both passes.
  Put("NvRegRoot\\Plain\\Foreign");
  Put("NvRegRoot\\Neighbour");
  ro.AddReplacement(std::string("MODULE"), "m");
  ASSERT_EQ(ro.StringRegister(std::string(kScript)), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, cls + "\\Leftover"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "NvRegRoot\\Plain\\Foreign")) << "plain keys are merged, not replaced";

  Put(cls + "\\AddedLater");  // the ForceRemove key goes whole on unregistration too
  ASSERT_EQ(ro.StringUnregister(std::string(kScript)), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, cls));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "NvReg.Thing.1"));
  // The script's own child goes even though its parent has to stay for the foreign key.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "NvRegRoot\\Plain\\Child"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "NvRegRoot\\Plain\\Foreign")) << "not the script's";
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "NvRegRoot\\Plain")) << "stands while a foreign key is below it";
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "NvRegRoot\\Neighbour"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "NvRegRoot")) << "NoRemove";

  // Unregistering what is not there is not an error.
  EXPECT_EQ(ro.StringUnregister(std::string(kScript)), S_OK);
}

TEST_F(RegistrarTest, NamedValuesOfNoRemoveKeysAreRemoved) {
  // Also shows that blanks are enough to separate the parts of a script, line breaks not being
  // needed. Both keys are NoRemove, so the value is all that unregistering can take away.
  const char script[] = "HKCU { NoRemove Software { NoRemove NvApp { val Setting = s 'on' } } }";
  ASSERT_EQ(ro.StringRegister(std::string(script)), S_OK);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "Software\\NvApp", "Setting"), "on");
  ASSERT_EQ(ro.StringUnregister(std::string(script)), S_OK);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\NvApp"));
  // ReadString answers with this marker when the value is missing, which keeps that apart from a
  // value holding empty text.
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "Software\\NvApp", "Setting"), "<no value>");
}

TEST_F(RegistrarTest, BadScriptsFailBeforeTouchingTheRegistry) {
  // These are C++ literals, so the last entry reaches the parser with two backslashes in a row,
  // which is an empty name between A and B.
  const char* bad[] = {
      "HKCR { A = s 'x' ",                     // unclosed block
      "HKCR { A = 'x' }",                      // no type
      "HKCR { A = q 'x' }",                    // unknown type
      "HKCR { A { val N = d 'ten' } }",        // not a number
      "HKCR { A { val N = d 99999999999 } }",  // too large for a DWORD
      "HKCR { A { val N = b 'ABC' } }",        // odd hex digits
      "HKCR { val N = s 'x' }",                // a value outside any key
      "HKXX { A }",                            // unknown root
      "HKCR { A = s 'unterminated }",
      "HKCR { A = s '%NOSUCH%' }",             // unknown replacement
      "HKCR { A } }",                          // stray brace
      // A name may be a path ('A\B'), but one with an empty name in it
      // would register another key than the one it lists.
      "HKCR { '\\' { CLSID } }",
      "HKCR { 'A\\' }",
      "HKCR { 'A\\\\B' }",
  };
  for (const char* s : bad) {
    // Every bad script follows a good block. A registrar that wrote while parsing would leave
    // First behind, so its absence shows that the whole script is checked before the first write.
    std::string script = std::string("HKCR { First = s 'one' } ") + s;
    EXPECT_EQ(ro.StringRegister(script), E_INVALIDARG) << s;
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "First")) << s;
  }
  std::vector<nv::com::ScriptItem> items;
  // Listing parses the script as well and refuses an unclosed block with the same code.
  EXPECT_EQ(ro.ListItems("HKCR { A ", &items), E_INVALIDARG);
}

TEST_F(RegistrarTest, ModuleScriptsGetModuleAndMapReplacements) {
  // A pair of null pointers ends the map, which has no count of its own.
  _ATL_REGMAP_ENTRY map[] = {{u"APPID", u"{AAAAAAAA-0000-0000-0000-000000000001}"}, {nullptr, nullptr}};
  // The two replacements come from different places: APPID from the map, MODULE from the path
  // argument.
  const char script[] = "HKCR { NvApp.EXE { val AppID = s '%APPID%' } NvPath = s '%MODULE%' }";
  ASSERT_EQ(nv::com::RunModuleRegistryScript(script, "/srv/app", TRUE, map), S_OK);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "NvApp.EXE", "AppID"), "{AAAAAAAA-0000-0000-0000-000000000001}");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "NvPath"), "/srv/app");
  // FALSE runs the same script the other way and removes both keys.
  ASSERT_EQ(nv::com::RunModuleRegistryScript(script, "/srv/app", FALSE, map), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "NvApp.EXE"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "NvPath"));
}

// ---- component categories ------------------------------------------------------------

constexpr GUID kCatA = nv::com::MakeGuid("{22222222-0000-0000-0000-00000000000A}");
constexpr GUID kCatB = nv::com::MakeGuid("{22222222-0000-0000-0000-00000000000B}");
// The class ids ascend, and the tests below compare lists of classes as vectors in this order.
constexpr GUID kCls1 = nv::com::MakeGuid("{22222222-0000-0000-0000-000000000001}");
constexpr GUID kCls2 = nv::com::MakeGuid("{22222222-0000-0000-0000-000000000002}");
constexpr GUID kCls3 = nv::com::MakeGuid("{22222222-0000-0000-0000-000000000003}");

// Works on one manager object through two interfaces: reg changes the registry and info answers
// questions about it, so a test writes through the one and checks through the other.
class CategoriesTest : public comtest::ComTest {
 protected:
  void SetUp() override {
    // The base fixture has to be set up first, since creating the manager already needs COM.
    ComTest::SetUp();
    ASSERT_EQ(reg.CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    ASSERT_EQ(reg.QueryInterface(&info), S_OK);
  }
  void TearDown() override {
    // Released by hand because the smart pointers would otherwise let go in the fixture's
    // destructor, after the base TearDown has run.
    reg.Release();
    info.Release();
    ComTest::TearDown();
  }
  static CATEGORYINFO Info(const GUID& id, LCID lcid, const char16_t* text) {
    CATEGORYINFO ci{};
    ci.catid = id;
    ci.lcid = lcid;
    // Stops after 127 characters, so the last of the 128 places keeps the zero set by the
    // initializer and the text stays terminated.
    for (int i = 0; text[i] && i < 127; ++i) ci.szDescription[i] = text[i];
    return ci;
  }
  // A count of ULONG(-1) turns a filter off, while 0 required categories means that the caller
  // offers none. EXPECT is used because ASSERT cannot leave a function that returns a value; the
  // loop therefore checks e itself.
  std::vector<GUID> Classes(ULONG cImpl, const CATID* impl, ULONG cReq, const CATID* req) {
    CComPtr<IEnumGUID> e;
    EXPECT_EQ(info->EnumClassesOfCategories(cImpl, impl, cReq, req, &e), S_OK);
    std::vector<GUID> out;
    // Fetches in pairs. A short last batch returns S_FALSE, which still counts as success, so its
    // items are kept and the loop ends when a call yields none: three classes arrive as 2, 1 and
    // 0.
    GUID g[2];
    ULONG n;
    while (e && SUCCEEDED(e->Next(2, g, &n)) && n) out.insert(out.end(), g, g + n);
    return out;
  }
  // Turns a failure into the text "error", so that tests can compare plain strings.
  std::string Desc(const GUID& cat, LCID lcid) {
    LPWSTR s = nullptr;
    HRESULT hr = info->GetCategoryDesc(cat, lcid, &s);
    if (FAILED(hr)) return "error";
    std::string r = nv::com::ToUtf8(s);
    // The caller owns the returned text and frees it with the COM task allocator, after the copy
    // has been made.
    CoTaskMemFree(s);
    return r;
  }
  CComPtr<ICatRegister> reg;
  CComPtr<ICatInformation> info;
};

TEST_F(CategoriesTest, CategoriesKeepOneDescriptionPerLocale) {
  // One category with two locales. The entry for LOCALE_USER_DEFAULT is expected under the value
  // name 409, so the default is resolved to a real locale, written in hexadecimal, before it is
  // stored.
  CATEGORYINFO ci[2] = {Info(kCatA, LOCALE_USER_DEFAULT, u"Transports @a"), Info(kCatA, 0x407, u"Deutsch")};
  ASSERT_EQ(reg->RegisterCategories(2, ci), S_OK);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "Component Categories\\{22222222-0000-0000-0000-00000000000A}", "409"),
            "Transports @a");
  EXPECT_EQ(Desc(kCatA, 0x407), "Deutsch");
  EXPECT_EQ(Desc(kCatA, LOCALE_USER_DEFAULT), "Transports @a");
  EXPECT_NE(Desc(kCatA, 0x40C), "error") << "another locale falls back to a description there is";
  LPWSTR s = nullptr;
  EXPECT_EQ(info->GetCategoryDesc(kCatB, 0x409, &s), CAT_E_CATIDNOEXIST);

  CComPtr<IEnumCATEGORYINFO> e;
  ASSERT_EQ(info->EnumCategories(0x409, &e), S_OK);
  CATEGORYINFO got[2];
  ULONG n = 0;
  // Two are asked for and one is there, hence S_FALSE with a count of 1. Two descriptions of one
  // category must not make it appear twice.
  EXPECT_EQ(e->Next(2, got, &n), S_FALSE);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(got[0].catid, kCatA);
  EXPECT_EQ(nv::com::ToUtf8(got[0].szDescription), "Transports @a");

  CATID ids[1] = {kCatA};
  ASSERT_EQ(reg->UnRegisterCategories(1, ids), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Component Categories\\{22222222-0000-0000-0000-00000000000A}"));
}

TEST_F(CategoriesTest, ClassesAreListedByImplementedAndRequiredCategories) {
  // The setup: kCls1 implements A; kCls2 implements A and B but requires B; kCls3 implements B.
  // The queries below differ in which of these facts they look at.
  CATID a[1] = {kCatA}, b[1] = {kCatB}, ab[2] = {kCatA, kCatB};
  ASSERT_EQ(reg->RegisterClassImplCategories(kCls1, 1, a), S_OK);
  ASSERT_EQ(reg->RegisterClassImplCategories(kCls2, 2, ab), S_OK);
  ASSERT_EQ(reg->RegisterClassReqCategories(kCls2, 1, b), S_OK);
  ASSERT_EQ(reg->RegisterClassImplCategories(kCls3, 1, b), S_OK);
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT,
                        "CLSID\\{22222222-0000-0000-0000-000000000001}\\Implemented Categories\\"
                        "{22222222-0000-0000-0000-00000000000A}"));

  // Requirements are ignored here, so kCls2 is listed although it requires B.
  EXPECT_EQ(Classes(1, a, ULONG(-1), nullptr), (std::vector<GUID>{kCls1, kCls2}));
  EXPECT_EQ(Classes(1, a, 0, nullptr), (std::vector<GUID>{kCls1})) << "kCls2 requires a category nobody offers";
  // Offering B meets what kCls2 requires, and kCls1 passes as well because it requires nothing.
  EXPECT_EQ(Classes(1, a, 1, b), (std::vector<GUID>{kCls1, kCls2}));
  EXPECT_EQ(Classes(1, b, ULONG(-1), nullptr), (std::vector<GUID>{kCls2, kCls3}));
  // With both filters off, all three classes are found.
  EXPECT_EQ(Classes(ULONG(-1), nullptr, ULONG(-1), nullptr).size(), 3u);
  // S_FALSE is the answer "no" and not an error, so a caller testing for success alone would take
  // it for a yes.
  EXPECT_EQ(info->IsClassOfCategories(kCls3, 1, a, ULONG(-1), nullptr), S_FALSE);
  EXPECT_EQ(info->IsClassOfCategories(kCls1, 1, a, ULONG(-1), nullptr), S_OK);

  CComPtr<IEnumGUID> cats;
  ASSERT_EQ(info->EnumImplCategoriesOfClass(kCls2, &cats), S_OK);
  // Room for one more than expected, so a surplus category would raise the count above 2.
  GUID g[3];
  ULONG n = 0;
  cats->Next(3, g, &n);
  EXPECT_EQ(n, 2u);

  // Taking the last category away takes the container key with it.
  ASSERT_EQ(reg->UnRegisterClassImplCategories(kCls1, 1, a), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\{22222222-0000-0000-0000-000000000001}\\Implemented Categories"));
  // The class key itself stays, since it may hold more than categories.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\{22222222-0000-0000-0000-000000000001}"));
  EXPECT_EQ(Classes(1, a, ULONG(-1), nullptr), (std::vector<GUID>{kCls2}));
  // A count of 1 without an array is refused.
  EXPECT_EQ(reg->RegisterClassImplCategories(kCls1, 1, nullptr), E_POINTER);
}

}  // namespace
