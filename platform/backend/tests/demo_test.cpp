// The windowing demo on the headless display: it opens its frame, paints its
// panels, counts with its timer and reacts to the pointer; its dialog comes up
// from resources with every basic control filled in.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <win/gdisurface.h>
#include <win/testsandbox.h>
#include <win/user.h>

#include <sstream>
#include <string>
#include <vector>

extern char** environ;

// The demo inherits the sandbox's session and its headless display.
NV_TEST_SANDBOX(nv::test::Headless{});

namespace {

COLORREF Pixel(HBITMAP bm, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// Runs the demo with the given arguments (plus --screenshot into a folder of
// its own) and collects what it prints.
class DemoRun {
 public:
  std::string Shot() const { return dir_ / "screen.png"; }

  // Returns the exit status (-1 when the program did not end normally).
  int Run(std::vector<std::string> args) {
    if (!dir_.Ok()) return -1;
    args.insert(args.begin(), "nv_display_demo");
    args.push_back("--screenshot");
    args.push_back(Shot());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    pid_t pid;
    int spawned = posix_spawn(&pid, NV_DISPLAY_DEMO, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      return -1;
    }
    char buf[128];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The first printed line that starts with `prefix` ("" when none did).
  std::string Line(const std::string& prefix) const {
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
      if (line.compare(0, prefix.size(), prefix) == 0) return line;
    return "";
  }

  std::string out;

 private:
  nv::test::TempDir dir_{"nvdemo"};
};

}  // namespace

TEST(DisplayDemo, PaintsCountsAndFollowsThePointerHeadless) {
  DemoRun demo;
  ASSERT_EQ(demo.Run({"--ms", "400", "--hover"}), 0) << demo.out;
  const std::string& out = demo.out;
  std::string shot = demo.Shot();
  int ticks = 0;
  ASSERT_EQ(sscanf(out.c_str(), "ticks %d", &ticks), 1) << out;
  EXPECT_GE(ticks, 1);
  HBITMAP bm = NvGdiLoadBitmapFile(shot.c_str(), 0);
  ASSERT_TRUE(bm);
  // Frame at (40, 40), client from (44, 63); panels 144 wide from client (10, 10), 154 apart.
  EXPECT_EQ(Pixel(bm, 44 + 10 + 72, 63 + 10 + 100), RGB(0, 0, 220));  // left panel, under the pointer
  EXPECT_EQ(Pixel(bm, 44 + 164 + 5, 63 + 15), RGB(0, 160, 0));        // middle panel
  EXPECT_EQ(Pixel(bm, 44 + 318 + 5, 63 + 15), RGB(240, 240, 240));    // right panel
  EXPECT_EQ(Pixel(bm, 44, 50), GetSysColor(COLOR_ACTIVECAPTION));     // the caption starts at the frame
  DeleteObject(bm);
}

TEST(DisplayDemo, DialogShowsEveryControlFilledIn) {
  DemoRun demo;
  // The time runs out while the dialog is up: the screenshot shows it and it
  // leaves as cancelled, telling its controls' values.
  ASSERT_EQ(demo.Run({"--ms", "1500", "--events", "--dialog"}), 0) << demo.out;
  ASSERT_NE(demo.Line("dialog open"), "") << demo.out;
  EXPECT_NE(demo.Line("dialog cancel"), "") << demo.out;
  EXPECT_EQ(demo.Line("state "),
            "state name= notes=27 verbose=0 trace=2 band=low modem=1 port=0 rate=115200 level=50")
      << demo.out;
  // Only what the user did is told, not the filling in.
  EXPECT_EQ(demo.Line("edit "), "");
  EXPECT_EQ(demo.Line("level "), "");

  RECT r{};
  ASSERT_EQ(sscanf(demo.Line("dialog rect").c_str(), "dialog rect %d %d %d %d", &r.left, &r.top, &r.right, &r.bottom),
            4)
      << demo.out;
  POINT name{}, ok{};
  ASSERT_EQ(sscanf(demo.Line("at name").c_str(), "at name %d %d", &name.x, &name.y), 2) << demo.out;
  ASSERT_EQ(sscanf(demo.Line("at ok").c_str(), "at ok %d %d", &ok.x, &ok.y), 2) << demo.out;
  // Placed from dialog units right of and below the frame's client origin
  // (44, 63) (its caption may reach above it), larger than its template's
  // 250 x 150 units would be at one pixel a unit.
  EXPECT_GT(r.left, 44);
  EXPECT_GT(r.top, 40);
  EXPECT_GT(r.right - r.left, 250);
  EXPECT_GT(r.bottom - r.top, 150);
  EXPECT_TRUE(name.x > r.left && name.x < r.right && name.y > r.top && name.y < (r.top + r.bottom) / 2);
  EXPECT_TRUE(ok.x > (r.left + r.right) / 2 && ok.x < r.right && ok.y > (r.top + r.bottom) / 2 && ok.y < r.bottom);

  HBITMAP bm = NvGdiLoadBitmapFile(demo.Shot().c_str(), 0);
  ASSERT_TRUE(bm);
  EXPECT_EQ(Pixel(bm, r.left + 4, r.top + 4), GetSysColor(COLOR_ACTIVECAPTION));  // the dialog is active
  EXPECT_EQ(Pixel(bm, r.left + 10, r.bottom - 6), GetSysColor(COLOR_BTNFACE));        // its face
  EXPECT_EQ(Pixel(bm, name.x, name.y), GetSysColor(COLOR_WINDOW));                     // the empty edit
  EXPECT_NE(Pixel(bm, 44 + 164 + 5, 63 + 15), RGB(0, 160, 0));  // the dialog covers the middle panel
  DeleteObject(bm);
}
