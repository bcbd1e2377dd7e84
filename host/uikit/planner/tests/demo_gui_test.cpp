// The planner demo on a private X server, driven as a user drives it: the
// month shows the seeded occurrences, W switches to the week, an
// appointment is dragged to the next day and moves there, P prints the
// week, and the PDF has one page.
#include <gtest/gtest.h>
#include <win/childprocess.h>
#include <win/xinputtest.h>
#include <win/testsandbox.h>
#include <win/xservertest.h>
#include <win/xwindowtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <string>

NV_TEST_SANDBOX();

namespace {

std::string Next(nv::test::ChildProcess& demo, const std::string& prefix) {
  for (;;) {
    std::string line = demo.Line();
    if (line.rfind(prefix, 0) == 0 || line.find('<') != std::string::npos) return line;
  }
}

bool Point(const std::string& line, int* x, int* y) {
  const size_t space = line.find(' ');
  return space != std::string::npos && std::sscanf(line.c_str() + space, "%d %d", x, y) == 2;
}

using nv::test::XKey;

TEST(PlannerDemoOnX, MonthWeekDragAndPrint) {
  nv::test::PrivateXServer server(1280, 1024);
  if (!server.Ok()) GTEST_SKIP() << server.Why();
  Display* dpy = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(dpy, nullptr);
  int event, error, major, minor;
  if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
    XCloseDisplay(dpy);
    GTEST_SKIP() << "the X server has no XTEST";
  }
  nv::test::TempDir dir("planner-demo");
  const std::string pdf = (dir.path() / "week.pdf").string();
  nv::test::ChildProcess demo(UIKIT_PLANNER_DEMO, {"--events", "--date", "2024-03-13", "--pdf", pdf},
                              {"DISPLAY=" + server.Display(), "NORVALE_DISPLAY=x11"});
  const std::string month = Next(demo, "month");
  ASSERT_EQ(month.rfind("month ", 0), 0u) << month;
  // 35 stand-ups, 5 reviews and the report of 1 March.
  EXPECT_EQ(std::atoi(month.c_str() + 6), 41);
  ASSERT_EQ(Next(demo, "ready"), "ready");
  ::Window frame = 0;
  ASSERT_TRUE(nv::test::WaitUntil([&] { return (frame = nv::test::XTopLevelNamed(dpy, "Norvale planner demo", true)); }))
      << "the frame comes up";
  // Each input below is handled by the demo before the next is given.
  nv::test::XInputTarget() = frame;

  XKey(dpy, XK_w);
  ASSERT_EQ(Next(demo, "week"), "week");
  int ax, ay, dx, dy;
  ASSERT_TRUE(Point(Next(demo, "appt-at"), &ax, &ay));
  ASSERT_TRUE(Point(Next(demo, "day-at"), &dx, &dy));

  nv::test::XPointerTo(dpy, ax, ay);
  nv::test::XLeftButton(dpy, true);
  nv::test::XMoveInSteps(dpy, ax, ay, dx, dy, 8);
  nv::test::XLeftButton(dpy, false);
  EXPECT_EQ(Next(demo, "moved"), "moved Planning 2024-03-14");

  XKey(dpy, XK_p);
  EXPECT_EQ(Next(demo, "printed"), "printed " + pdf);
  FILE* p = popen(("pdfinfo '" + pdf + "' 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string info;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) info.append(buf, n);
  pclose(p);
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  nv::test::XInputTarget() = 0;
  XCloseDisplay(dpy);
}

}  // namespace
