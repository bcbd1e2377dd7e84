// The windowing demo on the headless display: it opens its frame, paints its
// panels, counts with its timer and reacts to the pointer.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <win/gdisurface.h>
#include <win/user.h>

#include <string>

extern char** environ;

namespace {

COLORREF Pixel(HBITMAP bm, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

}  // namespace

TEST(DisplayDemo, PaintsCountsAndFollowsThePointerHeadless) {
  char dir[] = "/tmp/nvdemo-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string shot = std::string(dir) + "/screen.png";
  setenv("NORVALE_DISPLAY", "headless", 1);
  setenv("NORVALE_SESSION", (std::string(dir) + "/session").c_str(), 1);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::string a0 = "nv_display_demo", a1 = "--ms", a2 = "400", a3 = "--hover", a4 = "--screenshot";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), shot.data(), nullptr};
  pid_t pid;
  int spawned = posix_spawn(&pid, NV_DISPLAY_DEMO, &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  ASSERT_EQ(spawned, 0);
  close(fds[1]);
  std::string out;
  char buf[128];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << out;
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
  std::string cmd = std::string("rm -rf '") + dir + "'";
  EXPECT_EQ(system(cmd.c_str()), 0);
}
