// A program without one of the framework's providers stops at its start,
// naming the need that provider fills; with every provider it runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
  std::string output;  // stdout and stderr
  bool exited = false;
  int code = -1;
};

Outcome RunProgram(const char* path) {
  Outcome run;
  const std::string command = std::string(path) + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = ::pclose(pipe);
  run.exited = WIFEXITED(status);
  run.code = run.exited ? WEXITSTATUS(status) : -1;
  return run;
}

struct MissingProvider {
  const char* provider;
  const char* program;
  const char* need;  // the first need the check finds empty
};

const MissingProvider kCases[] = {
    {"docking", NV_WITHOUT_DOCKING_PROGRAM, "KitFoundationNeeds::floatingFrameOwner"},
    {"looks", NV_WITHOUT_LOOKS_PROGRAM, "KitFoundationNeeds::looks.pDefaultLook"},
    {"toolbars", NV_WITHOUT_TOOLBARS_PROGRAM, "KitFoundationNeeds::fontsChanged"},
    {"tabs", NV_WITHOUT_TABS_PROGRAM, "KitDockingNeeds::tabs.pTabStripWnd"},
    {"frames", NV_WITHOUT_FRAMES_PROGRAM, "KitFoundationNeeds::contextMenuManager"},
    {"customize", NV_WITHOUT_CUSTOMIZE_PROGRAM, "KitToolbarsNeeds::buttonAppearance"},
};

TEST(KitNeeds, AProgramWithoutOneProviderStopsAtStartNamingTheNeed) {
  for (const MissingProvider& c : kCases) {
    SCOPED_TRACE(c.provider);
    const Outcome run = RunProgram(c.program);
    EXPECT_FALSE(run.exited && run.code == 0) << run.output;
    EXPECT_NE(run.output.find(c.need), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("not filled"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("every need is filled"), std::string::npos) << run.output;
  }
}

TEST(KitNeeds, AProgramWithEveryProviderRuns) {
  const Outcome run = RunProgram(NV_WITH_EVERY_PROVIDER_PROGRAM);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("every need is filled"), std::string::npos) << run.output;
}

}  // namespace
