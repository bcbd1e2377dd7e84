// ShellExecute: what is started for each verb and kind of target, the
// result codes, and the splitting of parameters into arguments.
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "shell_test_support.h"

// These tests start files, folders, addresses and programs through ShellExecute and
// ShellExecuteEx, and check the result code, the last error and the argument list of what was
// started. The fixture normally turns on recording, so launches are collected and taken out by the
// tests. Tests that need a real process, or a real failure to start one, turn recording off first.
// A script in the fixture's folder serves as the opener for documents, set through an environment
// variable that is removed again afterwards. The last test covers path searching and file icons on
// the same folder.
NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

void WriteFile(const std::string& path, const std::string& text, bool executable) {
  // The temporary stream is closed at the end of this statement, so the contents are complete and
  // no write handle is left open when the file is later run.
  std::ofstream(path) << text;
  chmod(path.c_str(), executable ? 0755 : 0644);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The HINSTANCE that ShellExecute returns is not a real handle but a number: above 32 means
// started, and lower values are error codes.
int Code(HINSTANCE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }

class Execute : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = nv::test::Sandbox::FreshDir("exec");
    tool_ = dir_ + "/tool";
    WriteFile(tool_, "#!/bin/sh\nexit 0\n", true);
    WriteFile(dir_ + "/notes.txt", "text", false);
    mkdir((dir_ + "/folder").c_str(), 0755);
    opener_ = dir_ + "/opener";
    WriteFile(opener_, "#!/bin/sh\nexit 0\n", true);
    setenv("NORVALE_OPENER", opener_.c_str(), 1);
    nv::test::RecordShellLaunches(true);
    // Empties the record, so that launches left over from an earlier test are not counted in this
    // one.
    nv::test::TakeShellLaunches();
  }
  void TearDown() override {
    nv::test::RecordShellLaunches(false);
    unsetenv("NORVALE_OPENER");
  }
  std::string dir_, tool_, opener_;
};

TEST_F(Execute, ParametersAreSplitAsACommandLine) {
  struct Case {
    const char* params;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"", {}},
      {"  one   two\tthree ", {"one", "two", "three"}},
      {"\"C:\\Program Files\\x\" /s", {"C:\\Program Files\\x", "/s"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"\\\\server\\share", {"\\\\server\\share"}},  // backslashes without a quote stay
      {"a\\\\\\\"b", {"a\\\"b"}},                     // 3 backslashes + quote: one backslash, a quote
      {"\"a\\\\\" b", {"a\\", "b"}},                  // 2 backslashes + quote: one backslash, the quote closes
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},         // "" inside quotes is a quote
      {"\"open ended", {"open ended"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_GT(Code(ShellExecute(nullptr, nullptr, tool_.c_str(), c.params, nullptr, SW_SHOWNORMAL)), 32);
    // Taking the launches also clears them, so each case can expect exactly one.
    std::vector<nv::test::ShellLaunch> l = nv::test::TakeShellLaunches();
    ASSERT_EQ(l.size(), 1u);
    // The program's own path comes first in the argument list, followed by the arguments split
    // from the parameters. For a"b c"d that is the tool and one argument, ab cd, as quotes in the
    // middle of a word only protect the blank.
    std::vector<std::string> want{tool_};
    want.insert(want.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(l[0].argv, want);
  }
}

TEST_F(Execute, EachVerbAndTargetStartsTheRightThingOrFails) {
  // Maps the drive letter Q to the test folder, which the case with the path "Q:\notes.txt" relies
  // on.
  setenv("NORVALE_DRIVE_Q", dir_.c_str(), 1);
  struct Case {
    const char* verb;
    std::string file;
    const char* directory;
    int code;                       // > 32: started
    std::vector<std::string> argv;  // what was started
  };
  const std::string folder = dir_ + "/folder", notes = dir_ + "/notes.txt", nowhere = dir_ + "/nowhere";
  const Case cases[] = {
      {nullptr, notes, nullptr, 42, {opener_, notes}},
      {"open", notes, nullptr, 42, {opener_, notes}},
      {"EDIT", notes, nullptr, 42, {opener_, notes}},
      {"explore", notes, nullptr, SE_ERR_NOASSOC, {}},
      {"explore", folder, nullptr, 42, {opener_, folder}},
      {"open", folder, nullptr, 42, {opener_, folder}},
      {"edit", folder, nullptr, SE_ERR_NOASSOC, {}},
      {"print", notes, nullptr, SE_ERR_NOASSOC, {}},
      {"open", "https://example.org/a?b=c", nullptr, 42, {opener_, "https://example.org/a?b=c"}},
      {"explore", "mailto:someone@example.org", nullptr, SE_ERR_NOASSOC, {}},
      {"edit", tool_, nullptr, SE_ERR_NOASSOC, {}},
      {nullptr, "notes.txt", dir_.c_str(), 42, {opener_, notes}},  // relative to the folder given
      {nullptr, "Q:\\notes.txt", nullptr, 42, {opener_, notes}},   // a drive path
      {nullptr, "tool.exe", dir_.c_str(), 42, {tool_}},            // names carried over with .exe
      {nullptr, "sh", nullptr, 42, {}},                            // a program on PATH
      {nullptr, dir_ + "/missing.txt", nullptr, SE_ERR_FNF, {}},
      {nullptr, "", nullptr, SE_ERR_FNF, {}},
      {nullptr, "notes.txt", nowhere.c_str(), SE_ERR_PNF, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb ? c.verb : "(none)") + " " + c.file);
    SetLastError(0);
    int code = Code(ShellExecute(nullptr, c.verb, c.file.c_str(), nullptr, c.directory, SW_SHOWNORMAL));
    std::vector<nv::test::ShellLaunch> l = nv::test::TakeShellLaunches();
    // The 42 in the table stands for any success, so only the threshold is compared. Failures must
    // match their code exactly.
    if (c.code > 32) {
      EXPECT_GT(code, 32);
      ASSERT_EQ(l.size(), 1u);
      // The case for "sh" leaves its list empty because the program's full path depends on the
      // machine.
      if (!c.argv.empty()) {
        EXPECT_EQ(l[0].argv, c.argv);
      }
      EXPECT_EQ(l[0].directory, c.directory ? std::string(c.directory) : std::string());
    } else {
      EXPECT_EQ(code, c.code);
      // The codes for a missing file and a missing path have the same numbers as the matching
      // system errors, so they can be compared directly. The missing association is the exception:
      // its last error is 1155.
      EXPECT_EQ(GetLastError(), c.code == SE_ERR_NOASSOC ? 1155u : static_cast<DWORD>(c.code));
      EXPECT_TRUE(l.empty());
    }
  }
  unsetenv("NORVALE_DRIVE_Q");
}

TEST_F(Execute, WithoutAnOpenerDocumentsHaveNoAssociation) {
  setenv("NORVALE_OPENER", (dir_ + "/no-such-opener").c_str(), 1);
  EXPECT_EQ(Code(ShellExecute(nullptr, "open", (dir_ + "/notes.txt").c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_NOASSOC);
  // Programs do not need one.
  EXPECT_GT(Code(ShellExecute(nullptr, "open", tool_.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
}

TEST_F(Execute, AStartedProgramGetsItsArgumentsAndFolderAndCanBeWaitedFor) {
  // A real process is needed from here on, as the test reads what the script writes and waits for
  // it to end.
  nv::test::RecordShellLaunches(false);
  std::string script = dir_ + "/report";
  std::string out = dir_ + "/out.txt";
  // The script reports its folder, its arguments, and whether it inherited
  // a descriptor of ours (it must not).
  int fd = open("/dev/null", O_RDONLY);
  // Descriptors 0 to 2 are standard streams that a child has anyway, so the inheritance check only
  // means something for a higher number.
  ASSERT_GE(fd, 3);
  // The first argument is the output file: pwd creates it with the folder's name, and shift drops
  // it so that the loop prints only the rest, each in brackets to show where it begins and ends. A
  // line "inherited" would appear if the descriptor were open in the script.
  WriteFile(script,
            "#!/bin/sh\npwd > \"$1\"\nshift\nfor a in \"$@\"; do echo \"[$a]\" >> " + out +
                "; done\nif [ -e /proc/self/fd/" + std::to_string(fd) + " ]; then echo inherited >> " + out +
                "; fi\n",
            true);
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = script.c_str();
  // Three quoted arguments: the output path, one with a blank, and one with an escaped quote that
  // must arrive as quote"d.
  std::string params = "\"" + out + "\" \"two words\" \"quote\\\"d\"";
  info.lpParameters = params.c_str();
  std::string folder = dir_ + "/folder";
  info.lpDirectory = folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteEx(&info));
  EXPECT_GT(Code(info.hInstApp), 32);
  ASSERT_TRUE(info.hProcess);
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);  // stays signalled
  CloseHandle(info.hProcess);
  close(fd);
  char real[4096];
  // The folder is resolved first because the script's pwd may print a path free of symbolic links,
  // unlike the one it was started with.
  ASSERT_TRUE(realpath(folder.c_str(), real));
  EXPECT_EQ(ReadFile(out), std::string(real) + "\n[two words]\n[quote\"d]\n");
}

TEST_F(Execute, FilesThatCannotRunAndBadRecordsFail) {
  nv::test::RecordShellLaunches(false);
  std::string junk = dir_ + "/junk";
  // The literal is in two pieces because the E would otherwise be read as part of the hex escape.
  // The file is marked executable, so the failure comes from its contents and not from its
  // permissions.
  WriteFile(junk, std::string("\x7f" "ELF garbage", 12), true);
  SetLastError(0);
  EXPECT_EQ(Code(ShellExecute(nullptr, nullptr, junk.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), ERROR_BAD_FORMAT);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
  EXPECT_TRUE(nv::test::TakeShellLaunches().empty());

  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info - 8;
  info.lpFile = tool_.c_str();
  SetLastError(0);
  EXPECT_FALSE(ShellExecuteEx(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(ShellExecuteEx(nullptr));

  info.cbSize = sizeof info;
  info.lpFile = "no-such-program-anywhere";
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  // Starts as a non-null dummy, to show that a failed start resets the process handle even though
  // one was asked for.
  info.hProcess = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(ShellExecuteEx(&info));
  EXPECT_EQ(Code(info.hInstApp), SE_ERR_FNF);
  EXPECT_EQ(info.hProcess, nullptr);
}

TEST_F(Execute, EnvironmentStringsAreExpandedOnRequest) {
  setenv("NV_SHELL_TEST_DIR", dir_.c_str(), 1);
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.lpFile = "%NV_SHELL_TEST_DIR%/notes.txt";
  EXPECT_FALSE(ShellExecuteEx(&info));  // taken literally without the flag
  info.fMask = SEE_MASK_DOENVSUBST;
  EXPECT_TRUE(ShellExecuteEx(&info));
  std::vector<nv::test::ShellLaunch> l = nv::test::TakeShellLaunches();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].argv, (std::vector<std::string>{opener_, dir_ + "/notes.txt"}));
}

// SearchPath finds bare names in the folder list (or the current folder and
// PATH) and takes names with a folder as they are; SHGetFileInfo gives a
// program the application icon and other files none.
TEST_F(Execute, SearchPathAndFileIconsFollowTheKindOfName) {
  // Kept as a string, not as the pointer from getenv, because the setenv below may invalidate that
  // pointer. The value is put back once the searches are done.
  const std::string path = std::string(getenv("PATH") ? getenv("PATH") : "");
  setenv("PATH", (dir_ + "/folder:" + dir_).c_str(), 1);
  // The list passed to SearchPath separates folders with semicolons, unlike PATH above with its
  // colons. An existing folder without the file and one that does not exist come first, so the
  // search has to get past both.
  const std::string list = dir_ + "/folder;/nowhere;" + dir_;
  struct Case {
    const char* list;
    std::string name;
    const char* ext;
    std::string expected;  // empty: not found
  } cases[] = {
      {nullptr, "tool", nullptr, dir_ + "/tool"},
      {nullptr, "tool", ".sh", ""},       // the extension is added to a bare name
      {nullptr, "notes", ".txt", dir_ + "/notes.txt"},
      {nullptr, "notes.txt", ".sh", dir_ + "/notes.txt"},  // it has one already
      {"/nowhere;", "tool", nullptr, ""},
      {list.c_str(), "notes.txt", nullptr, dir_ + "/notes.txt"},
      {nullptr, dir_ + "/tool", nullptr, dir_ + "/tool"},
      {nullptr, dir_ + "/missing", nullptr, ""},
      {nullptr, "folder", nullptr, ""},  // folders are no files
  };
  for (const Case& c : cases) {
    char buffer[MAX_PATH] = {0};
    LPSTR part = nullptr;
    const DWORD n = SearchPath(c.list, c.name.c_str(), c.ext, MAX_PATH, buffer, &part);
    if (c.expected.empty()) {
      EXPECT_EQ(n, 0u) << c.name;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << c.name;
      continue;
    }
    // On success the returned length leaves out the ending nul, and part points at the name inside
    // the buffer.
    EXPECT_EQ(n, c.expected.size()) << c.name;
    EXPECT_EQ(std::string(buffer), c.expected) << c.name;
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::string(part), c.expected.substr(c.expected.rfind('/') + 1));
  }
  // A short buffer gets the size it needs and nothing written.
  char tiny[4] = {'x', 0, 0, 0};
  // Here the length does include the nul: the folder, then "/tool" with 5 characters, then 1. The
  // x in the buffer shows that nothing was written.
  EXPECT_EQ(SearchPath(nullptr, "tool", nullptr, sizeof tiny, tiny, nullptr), dir_.size() + 6);
  EXPECT_EQ(tiny[0], 'x');
  setenv("PATH", path.c_str(), 1);

  SHFILEINFO info;
  ASSERT_NE(SHGetFileInfo(tool_.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON), 0u);
  ASSERT_NE(info.hIcon, nullptr);
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(info.hIcon, &ii));
  BITMAP bm{};
  // An icon without a colour bitmap is measured by its mask, which has the same width. GetIconInfo
  // hands over copies of both bitmaps, so they are deleted here separately from the icon.
  GetObject(ii.hbmColor != nullptr ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXSMICON));
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  EXPECT_STREQ(info.szDisplayName, "tool");
  EXPECT_TRUE(DestroyIcon(info.hIcon));
  EXPECT_EQ(SHGetFileInfo((dir_ + "/notes.txt").c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON), 0u);
  // The same record still held the tool's icon handle, so null here means that the failing call
  // cleared it.
  EXPECT_EQ(info.hIcon, nullptr);
  EXPECT_EQ(SHGetFileInfo((dir_ + "/missing").c_str(), 0, &info, sizeof info, SHGFI_ICON), 0u);
  // Without the icon flag the same text file succeeds, so it was only the missing icon that made
  // the earlier call return zero.
  EXPECT_NE(SHGetFileInfo((dir_ + "/notes.txt").c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
  EXPECT_STREQ(info.szDisplayName, "notes.txt");
}

}  // namespace
