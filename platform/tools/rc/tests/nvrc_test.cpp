// The compiler as a program: what it says about bad scripts, and the files it
// writes for the build.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the compiler as a separate process on small scripts and checks its exit status, its output
// and the files it leaves. Each test gets a fresh directory: Write puts the inputs there, Run
// starts nvrc with out.cpp and out.d as targets in it, and Exists and Read look at the results.
// The tests cover a table of bad scripts, errors inside included files, and one good script with
// its dependencies.
class NvrcRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp puts the final name into it.
    char tmpl[] = "/tmp/nvrc-cli-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    // A directory that stays behind fails the test without stopping it.
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
  }

  void Write(const std::string& name, const std::string& text) {
    // Binary mode and std::string keep every byte, NUL included.
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out << text;
  }
  bool Exists(const std::string& name) {
    struct stat st{};
    return stat((dir_ + "/" + name).c_str(), &st) == 0;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Runs nvrc on dir/script; returns the exit status and what it printed.
  // The leak check at exit costs most of a sanitizer build's run, so the long
  // table of bad scripts goes without it (the build runs nvrc with it).
  int Run(const std::string& script, std::string* output, bool leakCheck = true) {
    // The setting for the sanitizer stands before the program's name and so holds for this command
    // only. 2>&1 sends error messages into the pipe that popen reads.
    std::string cmd = std::string(leakCheck ? "" : "ASAN_OPTIONS=detect_leaks=0 ") + "'" + NVRC_PATH + "' -I '" + NVRC_INCLUDE + "' -I '" + NVRC_CORE_INCLUDE + "' -o '" +
                      dir_ + "/out.cpp' -d '" + dir_ + "/out.d' '" + dir_ + "/" + script + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    output->clear();
    while (fgets(buf, sizeof buf, p)) *output += buf;
    int status = pclose(p);
    // -1 stands for a program that did not exit by itself, such as a crash, so it cannot pass for
    // the expected 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string dir_;
};

TEST_F(NvrcRun, BadScriptsGiveFileLineAndMessage) {
  struct Case {
    const char* script;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"1 RCDATA\nBEGIN\n  \"abc\nEND\n", 3, "unterminated string"},
      {"#include <winres.h>\n1 DIALOG 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"x\", IDC_NOPE, 1, 2, 3, 4\nEND\n", 4,
       "undefined symbol 'IDC_NOPE'"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  BUTTONX \"x\", 1, 1, 2, 3, 4\nEND\n", 3, "unknown control 'BUTTONX'"},
      {"1 DIALOG 0, 0, 10\nBEGIN\nEND\n", 2, "expected ','"},
      {"1 DIALOG 0, 0, 10, 40000\nBEGIN\nEND\n", 1, "out of range"},
      {"1 MENU\nBEGIN\n  MENUITEM \"a\", 1\n", 3, "missing END of MENU"},
      {"1 MENU\nBEGIN\n  POPUP \"a\"\n  BEGIN\n  END\nEND\n", 3, "empty POPUP"},
      {"1 MENU\nBEGIN\n  MENUITEM \"a\", 1, CHECKED, BOLD\nEND\n", 3, "expected a menu option"},
      {"1 MENUEX\nBEGIN\n  MENUITEM \"a\\0b\", 1\nEND\n", 3, "MENUITEM text holds a NUL character"},
      {"1 MENU\nBEGIN\n  POPUP \"\\0\"\n  BEGIN\n    MENUITEM \"a\", 1\n  END\nEND\n", 3,
       "POPUP text holds a NUL character"},
      {"STRINGTABLE\nBEGIN\n  5 \"a\"\nEND\nSTRINGTABLE\nBEGIN\n  5 \"b\"\nEND\n", 7, "duplicate string id 5"},
      {"1 RCDATA { 1 }\n2 RCDATA { 2 }\n1 RCDATA { 3 }\n", 3, "duplicate resource"},
      {"1 ACCELERATORS\nBEGIN\n  \"^1\", 100\nEND\n", 3, "'^' must be followed by a letter"},
      {"1 ACCELERATORS\nBEGIN\n  \"ab\", 100\nEND\n", 3, "one character"},
      {"1 ACCELERATORS\nBEGIN\n  \"a\", 100, SHIFT\nEND\n", 3, "SHIFT and CONTROL need VIRTKEY"},
      {"1 ACCELERATORS\nBEGIN\n  \"a\", 100, VIRTKEY, HYPER\nEND\n", 3, "expected an accelerator option"},
      {"1 VERSIONINFO\nBEGIN\n  VALUE \"x\", \"a\", 1\nEND\n", 3, "either text or numbers"},
      {"1 RCDATA { 1 / (2 - 2) }\n", 1, "division by zero"},
      {"1 BITMAP \"missing.bmp\"\n", 1, "cannot find file 'missing.bmp'"},
      {"1 BITMAP \"notes.txt\"\n", 1, "not a .bmp or .png file"},
      {"1 CURSOR \"icon.ico\"\n", 1, "an icon file, not a cursor"},
      {"#include \"nothere.h\"\n", 1, "cannot find include file 'nothere.h'"},
      {"#ifdef X\n1 RCDATA { 1 }\n", 1, "#if without #endif"},
      {"#endif\n", 1, "#endif without #if"},
      {"#if 1\n#error stop here\n#endif\n", 2, "#error stop here"},
      {"#frobnicate\n", 1, "unknown directive '#frobnicate'"},
      {"#define F(a, b) a + b\n1 RCDATA { F(1) }\n", 2, "takes 2 argument(s)"},
      {"1 RCDATA { 08 }\n", 1, "bad octal number"},
      {"1 RCDATA { 0x100000000 }\n", 1, "number out of range"},
      {"1 RCDATA { 1 }\n/* never\n closed\n", 2, "comment without its end"},
      {"1 RCDATA { 1 \x01 }\n", 1, "stray character 0x01"},
  };
  Write("notes.txt", "just text\n");
  // The length 26 is given because the data holds NUL bytes, and a plain literal would end at the
  // first.
  Write("icon.ico", std::string("\0\0\1\0\1\0\1\1\0\0\1\0\40\0\4\0\0\0\26\0\0\0abcd", 26));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Write("bad.rc", c.script);
    // Removes what an earlier run may have left, so that the check below speaks of this case only.
    unlink((dir_ + "/out.cpp").c_str());
    std::string out;
    EXPECT_EQ(Run("bad.rc", &out, false), 1);
    std::string where = dir_ + "/bad.rc:" + std::to_string(c.line) + ": error: ";
    // rfind with position 0 matches only at the start, so nothing may be printed before the place
    // of the error.
    EXPECT_EQ(out.rfind(where, 0), 0u) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_FALSE(Exists("out.cpp"));  // no output for the build to take as good
  }
}

TEST_F(NvrcRun, ErrorsInIncludedFilesNameThatFile) {
  Write("ids.h", "#define A 1\n#if A ==\n#endif\n");
  Write("main.rc", "// comment\n#include \"ids.h\"\n");
  std::string out;
  EXPECT_EQ(Run("main.rc", &out), 1);
  EXPECT_EQ(out.rfind(dir_ + "/ids.h:2: error: ", 0), 0u) << out;

  Write("part.rc2", "\n\n1 DIALOG 0, 0, 1, 1 BEGIN LTEXT END\n");
  Write("main.rc", "#include \"part.rc2\"\n");
  EXPECT_EQ(Run("main.rc", &out), 1);
  EXPECT_EQ(out.rfind(dir_ + "/part.rc2:3: error: ", 0), 0u) << out;

  EXPECT_EQ(Run("no-such.rc", &out), 1);
  EXPECT_NE(out.find("cannot open"), std::string::npos) << out;
}

TEST_F(NvrcRun, WritesTheSourceAndItsDependencies) {
  // The #define after the block comment counts only if the comment's lines are joined and it
  // becomes a blank. The last line would be a syntax error if a header's text reached the
  // compiler.
  Write("ids.h", "#define IDR_X 7 // trailing comment\n/* a block\n   comment */ #define IDR_Y 8\nint code_is_ignored;\n");
  Write("a.rgs", "HKCR {}\n");
  Write("main.rc",
        "#include <winres.h>\n#include \"ids.h\"\n"
        "IDR_X REGISTRY \"a.rgs\"\n"
        "IDR_Y RCDATA { VK_F1, IDOK }\n");
  std::string out;
  ASSERT_EQ(Run("main.rc", &out), 0) << out;
  EXPECT_EQ(out, "");
  std::string src = Read("out.cpp");
  // 7 is IDR_X, and 8 the size of a.rgs: seven characters and the newline.
  EXPECT_NE(src.find("{0, \"REGISTRY\", 7, nullptr, 0, 8, nvrc_data0}"), std::string::npos) << src;
  // 8 is IDR_Y here, and 4 the size of two WORDs.
  EXPECT_NE(src.find("{10, nullptr, 8, nullptr, 0, 4, nvrc_data1}"), std::string::npos) << src;
  EXPECT_NE(src.find("\"p\\000\\001\\000\""), std::string::npos) << src;  // VK_F1 0x70 'p', IDOK 1
  std::string deps = Read("out.d");
  // styles.h is named by none of the files written above, so it shows that nested includes are
  // listed too.
  for (const char* f : {"main.rc", "ids.h", "a.rgs", "winres.h", "styles.h"})
    EXPECT_NE(deps.find(f), std::string::npos) << f << " in " << deps;
}

}  // namespace
