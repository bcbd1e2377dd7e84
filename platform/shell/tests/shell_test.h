// Shared fixtures of the shell tests: a private session, registry and home
// folder, the headless display, and a window that records what it is sent.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <win/displaytest.h>
#include <win/kernel.h>
#include <win/shelltest.h>
#include <win/user.h>

#include <mutex>
#include <string>
#include <vector>

class ShellTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/nvshell-test-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("NORVALE_SESSION", (root_ + "/session").c_str(), 1);
    setenv("NORVALE_REGISTRY", (root_ + "/registry.db").c_str(), 1);
    setenv("NORVALE_DISPLAY", "headless", 1);
    unsetenv("NORVALE_TRAY");
    ASSERT_TRUE(nv::test::UseHeadless(1280, 1024));
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + root_ + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", root_.c_str());
  }
  static const std::string& Root() { return root_; }

 private:
  static inline std::string root_;
};

#define NV_SHELL_TEST_ENVIRONMENT() \
  static ::testing::Environment* const nv_shell_env_ = ::testing::AddGlobalTestEnvironment(new ShellTestEnvironment)

// A fresh folder under the program's root.
inline std::string FreshDir(const std::string& name) {
  std::string dir = ShellTestEnvironment::Root() + "/" + name;
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot make " << dir;
  return dir;
}

// What a recording window was sent or posted, with the cursor position at
// the time it was handled.
struct Got {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  POINT cursor;
};

inline std::vector<Got>& Log() {
  static std::vector<Got> log;
  return log;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= WM_USER || msg == WM_SETTINGCHANGE) {
    POINT pt{};
    GetCursorPos(&pt);
    Log().push_back({hwnd, msg, wp, lp, pt});
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// A hidden pop-up window of the recording class (as tray and bar owners are).
inline HWND RecordingWindow(DWORD style = WS_POPUP) {
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "NvShellRecorder";
    return RegisterClass(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowEx(0, "NvShellRecorder", "", style, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// The messages `hwnd` got with message number `msg`, dispatching first.
inline std::vector<Got> Received(HWND hwnd, UINT msg) {
  nv::test::RunUntilIdle();
  std::vector<Got> out;
  for (const Got& g : Log())
    if (g.hwnd == hwnd && g.msg == msg) out.push_back(g);
  return out;
}
