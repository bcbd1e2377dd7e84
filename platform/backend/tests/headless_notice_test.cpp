// A program that shows a window on the headless display without having asked
// for it says so once on standard error, with how to stop it; one that asked
// for it, or shows nothing, says nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Output {
  std::string out, err;
};

// The helper run with the environment changed as given ("NAME=value", or
// "NAME" alone to remove it).
Output Helper(const char* what, const std::vector<std::string>& env) {
  int out[2], err[2];
  Output r;
  if (pipe(out) != 0 || pipe(err) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    for (const std::string& e : env) {
      const size_t eq = e.find('=');
      if (eq == std::string::npos) unsetenv(e.c_str());
      else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    execl(NV_SHOW_HELPER, NV_SHOW_HELPER, what, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  while ((n = read(err[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<size_t>(n));
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what;
  return r;
}

TEST(HeadlessNotice, SaidOnceWhenNobodyAskedForIt) {
  struct Case {
    const char* name;
    const char* what;
    std::vector<std::string> env;
    const char* why;  // null: nothing said
  } cases[] = {
      {"no DISPLAY", "window", {"DISPLAY", "NORVALE_DISPLAY"}, "DISPLAY is not set"},
      {"a display that does not open", "window", {"DISPLAY=:59999", "NORVALE_DISPLAY"},
       "the display :59999 cannot be opened"},
      {"headless asked for", "window", {"DISPLAY", "NORVALE_DISPLAY=headless"}, nullptr},
      {"no window shown", "hidden", {"DISPLAY", "NORVALE_DISPLAY"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Output r = Helper(c.what, c.env);
    ASSERT_FALSE(r.out.empty());
    const std::string pid = r.out.substr(0, r.out.find('\n'));
    if (!c.why) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(r.err, std::string("nv_show_helper: ") + c.why +
                         ", so it runs headless (its windows are kept in memory); stop it with Ctrl+C or kill " + pid +
                         "\n");
  }
}

}  // namespace
