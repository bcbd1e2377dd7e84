// A framework frame on a private X server with a toolbar loaded from a
// toolbar resource and docked at the top: a real click on a button sends its
// command to the frame, and resting the pointer on another button shows that
// button's tooltip. Every wait is bounded by a generous real-time limit.
#include <gtest/gtest.h>
#include <win/xservertest.h>

#include <cstdlib>

#include <functional>
#include <memory>
#include <vector>

#include "kitframewnd.h"
#include "kittoolbar.h"

// Brings in the X headers, which come after the framework's.
#include "guitestkit.h"

// The X headers come last: their macros would rename names of the above.
#include <X11/Xlib.h>
#ifdef NV_HAVE_XTEST
#include <win/xinputtest.h>
#endif

namespace {

using guitest::g_dpy;
using guitest::g_server;
using guitest::PumpUntil;

// The frame records the commands that reach it.
class Frame : public CKitFrameWnd {
 public:
  std::vector<UINT> commands;

 protected:
  afx_msg void OnCommandRange(UINT id) { commands.push_back(id); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Frame, CKitFrameWnd)
  ON_COMMAND_RANGE(100, 199, OnCommandRange)
END_MESSAGE_MAP()

void MovePointer(CPoint p) {
#ifdef NV_HAVE_XTEST
  nv::test::XPointerTo(g_dpy, p.x, p.y);
#else
  XWarpPointer(g_dpy, None, DefaultRootWindow(g_dpy), 0, 0, 0, 0, p.x, p.y);
  XSync(g_dpy, False);
#endif
}

TEST(ToolbarGui, ClickReachesTheFrameAndHoverShowsTheTooltip) {
  if (!g_server->Ok() || !g_dpy) GTEST_SKIP() << (g_server->Ok() ? "cannot connect to Xvfb" : g_server->Why());
#ifndef NV_HAVE_XTEST
  GTEST_SKIP() << "clicks need the XTEST extension (libxtst-dev)";
#endif
  auto* frame = new Frame;
  ASSERT_TRUE(frame->Create(nullptr, "Toolbar gui", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 480, 260)));
  frame->EnableDocking(CBRS_ALIGN_ANY);
  CKitToolBar bar;
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
  bar.SetEnabledAlignment(CBRS_ALIGN_ANY);
  ASSERT_TRUE(bar.LoadToolBarResource(301));
  frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  frame->RecalcLayout();
  bar.AdjustLayout();
  const HWND top = frame->GetSafeHwnd();
  ASSERT_TRUE(PumpUntil(top, [&] { return ::IsWindowVisible(bar.GetSafeHwnd()) != FALSE; }));
  ASSERT_EQ(bar.GetCount(), 3);
  auto centre = [&](int index) {
    CPoint p = bar.GetButton(index)->Rect().CenterPoint();
    bar.ClientToScreen(&p);
    return p;
  };
  ASSERT_FALSE(bar.GetButton(0)->Rect().IsRectEmpty());

  // A click on Open, once the pointer is seen over it.
  MovePointer(centre(0));
  MovePointer(centre(0) + CPoint(1, 0));
  EXPECT_TRUE(PumpUntil(top, [&] { return bar.m_iHotButton == 0; }));
#ifdef NV_HAVE_XTEST
  nv::test::XLeftButton(g_dpy, true);
  nv::test::XLeftButton(g_dpy, false);
#endif
  EXPECT_TRUE(PumpUntil(top, [&] { return !frame->commands.empty(); }));
  EXPECT_EQ(frame->commands, std::vector<UINT>{100});

  // Resting on Save shows its tooltip.
  MovePointer(centre(2));
  PumpUntil(top, [] { return false; }, 100);
  MovePointer(centre(2) + CPoint(1, 0));
  HWND tip = bar.GetToolTip().GetSafeHwnd();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(PumpUntil(top, [&] { return ::IsWindowVisible(tip) != FALSE; }));
  TOOLINFO info{};
  info.cbSize = sizeof info;
  EXPECT_TRUE(::SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_EQ(info.uId, 3u) << "the tool of the third button";

  bar.DestroyWindow();
  frame->DestroyWindow();
}

}  // namespace
