// The process's command line and its splitting into arguments.
#include <cstdlib>
#include <string>
#include <vector>

#include <win/childprocess.h>
#include <win/utf.h>

#include "shell_test_support.h"

// These tests split command lines with CommandLineToArgvW and compare the arguments, converted
// back to UTF-8, with expected lists. The fixed lines go through one helper. For the round trip,
// the last test starts this same test program again with a filter and awkward arguments. The child
// test then splits its own command line and compares the tail with the shared list, so parent and
// child must use the same list.
NV_TEST_SANDBOX();

namespace {

std::vector<std::string> Split(const char* line) {
  int n = -1;
  const std::u16string wide = nv::utf::Utf8ToUtf16(line);
  LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &n);
  std::vector<std::string> out;
  // A failed split yields a marker instead of a crash, so the comparison in the calling test fails
  // and shows it.
  if (!argv) return {"<null>"};
  for (int i = 0; i < n; ++i) out.push_back(nv::utf::Utf16ToUtf8(argv[i]));
  // The entry after the last argument must be null; this is read before LocalFree releases the
  // array.
  EXPECT_EQ(argv[n], nullptr);
  LocalFree(argv);
  return out;
}

// What the child started by the round trip is given, after its filter.
const std::vector<std::string> kTricky = {"COM7", "two words", "say \"hi\"", "ends\\", "back\\\\slash", "", "\t"};

}  // namespace

TEST(CommandLine, LinesSplitByBlanksQuotesAndBackslashes) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"zerovid COM7", {"zerovid", "COM7"}},
      {"  zerovid \t COM7  ", {"zerovid", "COM7"}},
      {"\"C:\\Program Files\\z.exe\" a", {"C:\\Program Files\\z.exe", "a"}},
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},
      {"p \"\"", {"p", ""}},
      {"p \"x\"\"y\"", {"p", "x\"y"}},
      {"p \"unclosed tail", {"p", "unclosed tail"}},
  };
  // In the fourth case the text after p is a, three backslashes, a quote and b: two backslashes
  // collapse into one and the third makes the quote literal, giving a\"b.
  for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.args) << c.line;
}

TEST(CommandLine, AnEmptyLineGivesTheProgramAndMissingCountFails) {
  char path[MAX_PATH];
  GetModuleFileName(nullptr, path, sizeof path);
  EXPECT_EQ(Split(""), std::vector<std::string>{path});
  SetLastError(0);
  EXPECT_EQ(CommandLineToArgvW(u"a b", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Run only inside the child of the next test.
TEST(CommandLine, ChildSeesItsOwnArguments) {
  if (!std::getenv("NV_CMDLINE_CHILD")) GTEST_SKIP() << "runs as the round trip's child";
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n);
  ASSERT_NE(argv, nullptr);
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(nv::utf::Utf16ToUtf8(argv[i]));
  LocalFree(argv);
  ASSERT_GE(args.size(), 2u);
  // The first two arguments are the program path and the gtest filter, so the comparison starts at
  // the third.
  EXPECT_EQ(std::vector<std::string>(args.begin() + 2, args.end()), kTricky);
  EXPECT_EQ(nv::utf::Utf8ToUtf16(GetCommandLine()), std::u16string(GetCommandLineW()));
}

TEST(CommandLine, TheProcessArgumentsComeBackUnchanged) {
  char path[MAX_PATH];
  GetModuleFileName(nullptr, path, sizeof path);
  std::vector<std::string> args = {path, "--gtest_filter=CommandLine.ChildSeesItsOwnArguments"};
  args.insert(args.end(), kTricky.begin(), kTricky.end());
  setenv("NV_CMDLINE_CHILD", "1", 1);
  const int code = nv::test::RunProgram(args);
  unsetenv("NV_CMDLINE_CHILD");
  EXPECT_EQ(code, 0);
}
