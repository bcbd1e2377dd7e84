// The framework's install, left without one of its providers in turn: the
// program stops at its start, naming the need that provider fills; with
// every provider it runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The defaults stand for a program that could not be started: not exited, code -1, no output.
struct Outcome {
  std::string output;  // stdout and stderr
  bool exited = false;
  int code = -1;
};

Outcome RunProgram(const std::string& argument) {
  Outcome run;
  // popen reads stdout alone, so stderr is joined to it here. A shell splits the command, so the
  // argument has to be one plain word.
  const std::string command = std::string(NV_NEEDS_PROGRAM) + " " + argument + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = ::pclose(pipe);
  run.exited = WIFEXITED(status);
  run.code = run.exited ? WEXITSTATUS(status) : -1;
  return run;
}

// The first need the check finds empty without each provider.
const std::map<std::string, std::string> kFirstEmptyNeed = {
    {"docking", "KitFoundationNeeds::floatingFrameOwner"},
    {"looks", "KitFoundationNeeds::looks.pDefaultLook"},
    {"toolbars", "KitFoundationNeeds::fontsChanged"},
    {"tabs", "KitDockingNeeds::tabs.pTabStripWnd"},
    {"frames", "KitFoundationNeeds::contextMenuManager"},
    {"customize", "KitToolbarsNeeds::buttonAppearance"},
};

// Asks the program itself for its areas, so a provider added to the list reaches the tests without
// an edit here. getline drops the newline that ends each area.
std::vector<std::string> Providers() {
  const Outcome run = RunProgram("--list");
  std::vector<std::string> areas;
  std::istringstream lines(run.output);
  for (std::string area; std::getline(lines, area);) areas.push_back(area);
  return areas;
}

TEST(KitInstall, WithoutOneProviderTheProgramStopsAtStartNamingTheNeed) {
  const std::vector<std::string> providers = Providers();
  // Also keeps an empty list from passing: the loop below would then check nothing.
  ASSERT_EQ(providers.size(), kFirstEmptyNeed.size()) << "a provider of the install has no case here";
  for (const std::string& provider : providers) {
    SCOPED_TRACE(provider);
    const auto need = kFirstEmptyNeed.find(provider);
    ASSERT_NE(need, kFirstEmptyNeed.end()) << "a provider of the install has no case here";
    const Outcome run = RunProgram(provider);
    // Stopping by a signal and exiting with a nonzero code both count as stopping; only a normal
    // exit with 0 fails.
    EXPECT_FALSE(run.exited && run.code == 0) << run.output;
    EXPECT_NE(run.output.find(need->second), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("not filled"), std::string::npos) << run.output;
    // The program prints this line after KitInstall returns, so finding it would mean the check
    // let the empty need through.
    EXPECT_EQ(run.output.find("every need is filled"), std::string::npos) << run.output;
  }
}

TEST(KitInstall, WithEveryProviderTheProgramRuns) {
  const Outcome run = RunProgram("none");
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("every need is filled"), std::string::npos) << run.output;
}

}  // namespace
