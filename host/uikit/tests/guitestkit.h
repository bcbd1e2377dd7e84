// What the toolbar area's gui tests share: a private X server started
// before the first window of the program (the program's windows open on it)
// and a message pump that waits for a condition with a real-time limit.
#pragma once

#include <gtest/gtest.h>
#include <mfc.h>
#include <win/xservertest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

// The X headers come last: their macros would rename names of the above.
#include <X11/Xlib.h>

namespace guitest {

inline std::unique_ptr<nv::test::PrivateXServer> g_server;
inline Display* g_dpy = nullptr;

// The server starts before the first window of the process, which then
// opens on it.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    g_server = std::make_unique<nv::test::PrivateXServer>(1280, 1024);
    if (!g_server->Ok()) return;
    setenv("DISPLAY", g_server->Display().c_str(), 1);
    setenv("NORVALE_DISPLAY", "x11", 1);
    g_dpy = XOpenDisplay(g_server->Display().c_str());
  }
  void TearDown() override {
    if (g_dpy) XCloseDisplay(g_dpy);
    g_server.reset();
  }
};
inline const auto* g_env = ::testing::AddGlobalTestEnvironment(new XServer);

// Runs this thread's messages, through the windows' pre-translation as an
// application's loop does, until `done` holds or ms milliseconds pass.
inline bool PumpUntil(HWND top, const std::function<bool()>& done, int ms = 10000) {
  const DWORD end = ::GetTickCount() + static_cast<DWORD>(ms);
  for (;;) {
    MSG m;
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!CWnd::WalkPreTranslateTree(top, &m)) {
        ::TranslateMessage(&m);
        ::DispatchMessage(&m);
      }
    }
    if (done()) return true;
    const DWORD now = ::GetTickCount();
    if (now >= end) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(end - now, 20), QS_ALLINPUT);
  }
}

}  // namespace guitest
