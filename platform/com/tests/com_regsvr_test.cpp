// The regsvr tool against the test server module and against programs, in a
// registry database named by the environment.
#include <com.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "com_test_support.h"
#include "testserver.h"

// Starts the regsvr tool as a child process on a temporary database, then opens that database here
// to see what the child wrote. Run carries the handover: it closes the registry in this process,
// spawns, waits and reopens, so checks that read the registry must come after a Run. The tests pin
// the tool's exit statuses: 0 for success, 1 for wrong usage, 2 for a file that does not load, 3
// for missing entry points, 4 for a failed program server and 5 when /q finds no class.
extern char** environ;

namespace {

class RegsvrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.Ok());
    dir = tmp_.path();
    db = (dir / "registry.db").string();
  }
  void TearDown() override { NvRegistryClose(); }

  nv::test::TempDir tmp_{"nvcom"};

  // Runs regsvr with NORVALE_REGISTRY naming the test's database; its exit status.
  int Run(std::vector<std::string> args) {
    NvRegistryClose();  // the child writes; we read again afterwards
    std::vector<std::string> env;
    // An inherited NORVALE_REGISTRY is dropped, so the child sees just the one added below. rfind
    // with position 0 matches only at the start of the entry.
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("NORVALE_REGISTRY=", 0) != 0) env.push_back(*e);
    env.push_back("NORVALE_REGISTRY=" + db);
    // These arrays borrow the strings' own buffers. They are filled only once env is complete,
    // because a later push_back could move its strings and leave the pointers dangling.
    std::vector<char*> envp, argv;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string tool = NVCOM_REGSVR;
    argv.push_back(tool.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    // A failed spawn gives -1, which no exit status can equal, and leaves the registry closed.
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    // The child must have ended before the database is reopened, or the checks could read a
    // half-written registration.
    waitpid(pid, &status, 0);
    EXPECT_EQ(NvRegistryUseDatabase(db.c_str()), ERROR_SUCCESS);
    // A child killed by a signal has no exit status and also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir;
  std::string db;
};

// The resolved path, which is what registration is expected to store. If realpath fails, the path
// is used as given.
std::string Module() {
  char buf[4096];
  return realpath(NVCOM_TEST_SERVER, buf) ? buf : NVCOM_TEST_SERVER;
}

// What the script names below `prefix`, as comtest::ListTree shows a registry subtree.
std::set<std::string> ScriptTree(const std::vector<nv::com::ScriptItem>& items, const std::string& prefix) {
  std::set<std::string> out;
  for (const auto& it : items) {
    // The added backslash makes this a match on whole key names: the prefix "HKCR\NvTest.Widget"
    // takes "HKCR\NvTest.Widget\CurVer" but not "HKCR\NvTest.Widget.1".
    if (it.key != prefix && it.key.rfind(prefix + "\\", 0) != 0) continue;
    out.insert(it.isValue ? it.key + "=" + it.valueName : it.key);
  }
  return out;
}

TEST_F(RegsvrTest, RegistersAndUnregistersTheModuleKeyForKey) {
  ASSERT_EQ(Run({NVCOM_TEST_SERVER}), 0);

  CRegObject ro;
  ro.AddReplacement(std::string("MODULE"), Module());
  std::vector<nv::com::ScriptItem> items;
  ASSERT_EQ(ro.ListItems(kTestWidgetScript, &items), S_OK);
  // Without a filled list the loops below would compare little or nothing and still pass.
  ASSERT_GT(items.size(), 10u);

  // Every key and value the script names, and nothing else, except the
  // category entry the class's category map adds.
  for (const char* top : {"NvTest.Widget.1", "NvTest.Widget", "CLSID\\" NVTEST_CLSID_WIDGET}) {
    std::set<std::string> actual;
    comtest::ListTree(HKEY_CLASSES_ROOT, top, std::string("HKCR\\") + top, &actual);
    std::set<std::string> expected = ScriptTree(items, std::string("HKCR\\") + top);
    if (std::string(top).rfind("CLSID", 0) == 0) {
      std::string cat = std::string("HKCR\\") + top + "\\Implemented Categories";
      expected.insert(cat);
      expected.insert(cat + "\\" NVTEST_CATID);
    }
    EXPECT_EQ(actual, expected) << top;
  }
  EXPECT_EQ(comtest::ReadString(HKEY_CLASSES_ROOT, "CLSID\\" NVTEST_CLSID_WIDGET "\\InprocServer32"), Module());

  ASSERT_EQ(Run({"/U", NVCOM_TEST_SERVER}), 0);
  for (const auto& it : items) {
    if (it.isValue) continue;
    bool stays = it.noRemove;
    // substr(5) cuts the leading "HKCR\", so "HKCR\NvTest.Widget" is looked up as "NvTest.Widget"
    // under the root.
    EXPECT_EQ(comtest::KeyExists(HKEY_CLASSES_ROOT, it.key.substr(5)), stays) << it.key;
  }
  EXPECT_TRUE(comtest::KeyExists(HKEY_CLASSES_ROOT, "Component Categories\\" NVTEST_CATID));
  EXPECT_FALSE(comtest::KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\" NVTEST_LIBID));
}

TEST_F(RegsvrTest, ProgramsRegisterThroughTheirSwitch) {
  std::string log = (dir / "args.txt").string();
  std::string ok = (dir / "server-ok").string();
  std::string bad = (dir / "server-bad").string();
  // The temporary stream closes at the end of the statement, so the script is complete on disk
  // before Run executes it. It appends its arguments to the log, one line for each run.
  std::ofstream(ok) << "#!/bin/sh\necho \"$@\" >> '" << log << "'\nexit 0\n";
  std::ofstream(bad) << "#!/bin/sh\nexit 3\n";
  chmod(ok.c_str(), 0755);
  chmod(bad.c_str(), 0755);
  EXPECT_EQ(Run({ok}), 0);
  EXPECT_EQ(Run({"-s", "-u", ok}), 0);
  std::ifstream in(log);
  std::string l1, l2;
  std::getline(in, l1);
  std::getline(in, l2);
  EXPECT_EQ(l1, "/RegServer");
  EXPECT_EQ(l2, "/UnregServer");
  EXPECT_EQ(Run({bad}), 4) << "a failing server fails the registration";
}

// /q asks whether the database names a file as a class's server, by the
// file itself (another path to it counts), and changes nothing.
TEST_F(RegsvrTest, AsksWhetherTheRegistryNamesAServer) {
  EXPECT_EQ(Run({"/q", NVCOM_TEST_SERVER}), 5) << "an empty database names nothing";
  ASSERT_EQ(Run({"/s", NVCOM_TEST_SERVER}), 0);
  EXPECT_EQ(Run({"/q", NVCOM_TEST_SERVER}), 0);
  const std::string link = (dir / "server-link.so").string();
  ASSERT_EQ(symlink(Module().c_str(), link.c_str()), 0);
  EXPECT_EQ(Run({"/q", link}), 0) << "the same file by another path";
  EXPECT_EQ(Run({"/q", NVCOM_PLATFORM_LIBRARY}), 5) << "a file that serves no class";
  // Asking and unregistering together is a usage error, and the next check shows that the
  // registration was left alone.
  EXPECT_EQ(Run({"/q", "/u", NVCOM_TEST_SERVER}), 1);
  EXPECT_EQ(comtest::ReadString(HKEY_CLASSES_ROOT, "CLSID\\" NVTEST_CLSID_WIDGET "\\InprocServer32"), Module());
  ASSERT_EQ(Run({"/s", "/u", NVCOM_TEST_SERVER}), 0);
  EXPECT_EQ(Run({"/q", NVCOM_TEST_SERVER}), 5);
}

TEST_F(RegsvrTest, UsageAndLoadErrors) {
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(Run({"/u"}), 1);
  EXPECT_EQ(Run({NVCOM_TEST_SERVER, NVCOM_TEST_SERVER}), 1);
  EXPECT_EQ(Run({(dir / "nothing.so").string()}), 2);
  std::string junk = (dir / "junk.so").string();
  std::ofstream(junk) << "not a module";
  EXPECT_EQ(Run({junk}), 2);
  EXPECT_EQ(Run({NVCOM_PLATFORM_LIBRARY}), 3) << "a shared object without the entry points";
}

TEST_F(RegsvrTest, TypeLibraryLoadsFromItsRegisteredModule) {
  ASSERT_EQ(Run({"/s", NVCOM_TEST_SERVER}), 0);
  // Run left this process on the database the child filled, so the library is found through the
  // child's registration.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  CComPtr<ITypeLib> lib;
  ASSERT_EQ(LoadRegTypeLib(LIBID_TestWidgetLib, 1, 0, 0, &lib), S_OK);
  CComPtr<ITypeInfo> ti;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID__ITestWidgetEvents, &ti), S_OK);
  CComBSTR name;
  ASSERT_EQ(ti->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(name.ToUtf8(), "_ITestWidgetEvents");
  CComPtr<ITypeLib> none;
  // Only major version 1 is registered, and a request for 2 is not met by it.
  EXPECT_EQ(LoadRegTypeLib(LIBID_TestWidgetLib, 2, 0, 0, &none), TYPE_E_LIBNOTREGISTERED);
  EXPECT_NE(nv::com::FindInterfaceDesc(IID_ITestWidget), nullptr) << "found through Interface\\{iid}\\TypeLib";
  CComPtr<ITypeLib> byPath;
  std::u16string path = nv::com::Utf8ToUtf16(Module());
  ASSERT_EQ(LoadTypeLib(path.c_str(), &byPath), S_OK);
  EXPECT_EQ(byPath.p, lib.p) << "one library per module";
  // These pointers are let go while COM is still initialized on this thread.
  ti.Release();
  lib.Release();
  CoUninitialize();
}

}  // namespace
