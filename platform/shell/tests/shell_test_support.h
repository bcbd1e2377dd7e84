// Shared fixtures of the shell tests (each program runs in the test sandbox
// on the headless display): a window that records what it is sent.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <win/displaytest.h>
#include <win/kernel.h>
#include <win/shelltest.h>
#include <win/user.h>
#include <win/testsandbox.h>

#include <mutex>
#include <string>
#include <vector>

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
