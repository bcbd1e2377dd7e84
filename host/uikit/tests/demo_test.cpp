// The docking demo as a program: it starts in its built-in layout, saves the
// layout when it closes, and the next start puts every pane back in the same
// place.
#include <gtest/gtest.h>
#include <win/childprocess.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> RunDemo(const std::vector<std::string>& args) {
  nv::test::ChildProcess demo(UIKIT_DOCK_DEMO, args, {"NORVALE_DISPLAY=headless"});
  std::vector<std::string> lines;
  for (int i = 0; i < 6; ++i) lines.push_back(demo.Line());
  demo.Wait();
  return lines;
}

TEST(DockDemoTest, TheNextStartRestoresTheLayout) {
  const std::vector<std::string> first = RunDemo({"--reset", "--quit", "--print-layout"});
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first[0].rfind("Project docked left ", 0), 0u) << first[0];
  EXPECT_EQ(first[2].rfind("Output docked bottom ", 0), 0u) << first[2];
  EXPECT_EQ(first[4].rfind("Call Stack docked right ", 0), 0u) << first[4];
  const std::vector<std::string> second = RunDemo({"--quit", "--print-layout", "--mode", "immediate"});
  EXPECT_EQ(second, first);
}

}  // namespace
