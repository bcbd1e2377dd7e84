// Global atoms shared by the session's processes, and the process's own
// local atoms.
#include <win/atom.h>
#include <win/kernel.h>

#include <string>

#include <win/testsandbox.h>

#include "ipc_test_support.h"

// Checks the atom calls against the real tables, from the integer range and name limits through
// reference counts to sharing between processes. Each test adds names, looks them up, then deletes
// once per successful add, because string atoms are counted and a leftover reference would keep
// the name findable. The cross-process test has a helper program add a global atom and print its
// value, which is then looked up from here.
NV_TEST_SANDBOX();

namespace {

using nv::test::IpcHelper;

// The buffer exceeds the longest accepted name, 255 bytes plus a terminator, so nothing is cut. A
// failed lookup returns 0 and yields an empty string.
std::string GlobalName(ATOM a) {
  char buf[300];
  UINT n = GlobalGetAtomName(a, buf, sizeof buf);
  return std::string(buf, n);
}

TEST(Atoms, IntegerAtomsAndInvalidNames) {
  struct Case {
    const char* what;
    LPCSTR name;
    ATOM expected;  // 0: refused with ERROR_INVALID_PARAMETER
  };
  const std::string longest(255, 'a'), tooLong(256, 'a');
  // Integer atoms end at 0xBFFF. 0xC000, which is 49152 in decimal, starts the string atoms, so it
  // is refused both as a value and as text.
  const Case cases[] = {
      {"decimal text", "#123", 123},
      {"MAKEINTATOM", MAKEINTATOM(0xBFFF), 0xBFFF},
      {"integer zero", MAKEINTATOM(0), 0},
      {"integer at the string range", MAKEINTATOM(0xC000), 0},
      {"text zero", "#0", 0},
      {"text at the string range", "#49152", 0},
      {"empty", "", 0},
      {"256 bytes", tooLong.c_str(), 0},
  };
  for (const Case& c : cases) {
    for (bool global : {true, false}) {
      // Cleared each round so that an error left by the previous refused name cannot satisfy the
      // check below.
      SetLastError(0);
      ATOM a = global ? GlobalAddAtom(c.name) : AddAtom(c.name);
      EXPECT_EQ(a, c.expected) << c.what << (global ? " (global)" : " (local)");
      if (!c.expected) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
      }
    }
  }
  // An integer atom is its own name and is never counted.
  char buf[16];
  EXPECT_EQ(GlobalGetAtomName(123, buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "#123");
  EXPECT_EQ(GlobalDeleteAtom(123), 0);
  EXPECT_EQ(GlobalFindAtom("#123"), 123);
  // "#" followed by other than digits is an ordinary name.
  ATOM odd = GlobalAddAtom("#12x");
  EXPECT_GE(odd, 0xC000);
  GlobalDeleteAtom(odd);
  ATOM big = GlobalAddAtom(longest.c_str());
  EXPECT_GE(big, 0xC000);
  EXPECT_EQ(GlobalName(big), longest);
  EXPECT_EQ(GlobalDeleteAtom(big), 0);
}

TEST(Atoms, GlobalNamesAreCountedAndCaseBlind) {
  ATOM a = GlobalAddAtom("PellionDebugWindow");
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtom("pelliondebugwindow"), a);
  EXPECT_EQ(GlobalFindAtom("PELLIONDEBUGWINDOW"), a);
  EXPECT_EQ(GlobalName(a), "PellionDebugWindow") << "the first spelling is kept";

  // A short buffer gets a cut, terminated name.
  char small[5];
  // Five bytes hold four characters and the terminator, which the returned length leaves out.
  EXPECT_EQ(GlobalGetAtomName(a, small, sizeof small), 4u);
  EXPECT_STREQ(small, "Pell");

  // Two adds, in different case, made two references; the finds added none.
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("PellionDebugWindow"), a) << "one reference is left";
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("PellionDebugWindow"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Delete returns 0 on success and the atom itself on failure.
  EXPECT_EQ(GlobalDeleteAtom(a), a);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalGetAtomName(a, small, sizeof small), 0u);

  // A freed value is handed out again rather than growing the table.
  ATOM b = GlobalAddAtom("Another");
  EXPECT_EQ(b, a);
  GlobalDeleteAtom(b);
}

TEST(Atoms, SharedWithAnotherProcess) {
  IpcHelper other("atom-add", "KQMsdevAddinClass");
  std::string value = other.Line();
  // The helper prints the atom in decimal, so a refused add arrives as 0 and stops at the assert.
  ATOM theirs = static_cast<ATOM>(std::stoul(value));
  ASSERT_GE(theirs, 0xC000) << value;
  EXPECT_EQ(GlobalFindAtom("kqmsdevaddinclass"), theirs);
  EXPECT_EQ(GlobalName(theirs), "KQMsdevAddinClass");
  // Its reference outlives the process; ours is counted beside it.
  other.Kill();
  EXPECT_EQ(GlobalAddAtom("KQMsdevAddinClass"), theirs);
  EXPECT_EQ(GlobalDeleteAtom(theirs), 0);
  // Drops the reference the helper left behind.
  EXPECT_EQ(GlobalDeleteAtom(theirs), 0);
  EXPECT_EQ(GlobalFindAtom("KQMsdevAddinClass"), 0);
}

TEST(Atoms, LocalTableIsThisProcesssOwn) {
  ATOM local = AddAtom("OnlyHere");
  ASSERT_GE(local, 0xC000);
  EXPECT_EQ(FindAtom("ONLYHERE"), local);
  EXPECT_EQ(GlobalFindAtom("OnlyHere"), 0);
  char buf[32];
  EXPECT_EQ(GetAtomName(local, buf, sizeof buf), 8u);
  EXPECT_STREQ(buf, "OnlyHere");
  EXPECT_EQ(AddAtom("onlyhere"), local);
  EXPECT_EQ(DeleteAtom(local), 0);
  EXPECT_EQ(DeleteAtom(local), 0);
  EXPECT_EQ(FindAtom("OnlyHere"), 0);
  // Two adds were matched by two deletes, so a third fails and hands the atom back.
  EXPECT_EQ(DeleteAtom(local), local);
}

}  // namespace
