// A child whose output ends early says how: the line that ended the read and
// the child's exit code or the signal that ended it.
#include <gtest/gtest.h>
#include <win/childprocess.h>

#include <string>

namespace {

TEST(ChildProcessEnding, TellsTheLastLineAndHowTheChildEnded) {
  struct Case {
    const char* script;
    const char* firstLine;
    const char* ending;
  };
  const Case cases[] = {
      {"exit 3", "<eof>", "last line \"<eof>\", exit 3"},
      {"echo up; kill -TERM $$", "up", "last line \"<eof>\", signal 15"},
      // Its output closed, the child itself still there.
      {"exec sleep 30 >&-", "<eof>", "last line \"<eof>\", still running"},
  };
  for (const Case& c : cases) {
    nv::test::ChildProcess child("/bin/sh", {"-c", c.script});
    EXPECT_EQ(child.Line(), c.firstLine) << c.script;
    std::string line = c.firstLine;
    while (line.find('<') == std::string::npos) line = child.Line();
    EXPECT_EQ(child.Ending(200), c.ending) << c.script;
  }
}

TEST(ChildProcessEnding, WaitGivesTheSignalThatEndedTheChild) {
  nv::test::ChildProcess child("/bin/sh", {"-c", "kill -KILL $$"});
  EXPECT_EQ(child.Wait(), -1);
  EXPECT_EQ(child.Signal(), SIGKILL);
  EXPECT_EQ(child.Ending(), "last line \"\", signal 9");

  nv::test::ChildProcess exits("/bin/sh", {"-c", "exit 0"});
  EXPECT_EQ(exits.Wait(), 0);
  EXPECT_EQ(exits.Signal(), 0);
  // Waited for already: the same answer again.
  EXPECT_EQ(exits.Wait(), 0);
}

}  // namespace
