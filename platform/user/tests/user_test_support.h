// Shared fixtures of the window-manager tests (each program runs in the test
// sandbox on the headless display): the manual clock, and a window class that
// records the messages it gets.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <win/displaytest.h>
#include <win/kernel.h>
#include <win/testing.h>
#include <win/user.h>
#include <win/userwait.h>
#include <win/testsandbox.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One message a recording window got.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// The log of every recording window, and per-window behaviour.
struct Recorder {
  std::mutex m;
  std::vector<Seen> log;
  // hwnd -> handler; return true when handled (result in *r), else DefWindowProc runs.
  std::map<HWND, std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>> handlers;
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> all;  // for every window, before its own

  static Recorder& Get() {
    static Recorder r;
    return r;
  }
  void Clear() {
    std::lock_guard<std::mutex> l(m);
    log.clear();
  }
  void Reset() {
    std::lock_guard<std::mutex> l(m);
    log.clear();
    handlers.clear();
    all = nullptr;
  }
  // Messages of one window (or all with hwnd null) among `filter` (empty: all).
  std::vector<UINT> Messages(HWND hwnd = nullptr, std::vector<UINT> filter = {}) {
    std::lock_guard<std::mutex> l(m);
    std::vector<UINT> out;
    for (auto& s : log) {
      if (hwnd && s.hwnd != hwnd) continue;
      if (!filter.empty() && std::find(filter.begin(), filter.end(), s.msg) == filter.end()) continue;
      out.push_back(s.msg);
    }
    return out;
  }
  std::vector<Seen> Entries(UINT msg) {
    std::lock_guard<std::mutex> l(m);
    std::vector<Seen> out;
    for (auto& s : log)
      if (s.msg == msg) out.push_back(s);
    return out;
  }
  size_t Count(HWND hwnd, UINT msg) {
    std::lock_guard<std::mutex> l(m);
    size_t n = 0;
    for (auto& s : log)
      if ((!hwnd || s.hwnd == hwnd) && s.msg == msg) ++n;
    return n;
  }
};

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Recorder& r = Recorder::Get();
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> h, all;
  {
    std::lock_guard<std::mutex> l(r.m);
    r.log.push_back({hwnd, msg, wp, lp});
    auto it = r.handlers.find(hwnd);
    if (it != r.handlers.end()) h = it->second;
    all = r.all;
  }
  LRESULT res = 0;
  if (all && all(hwnd, msg, wp, lp, &res)) return res;
  if (h && h(hwnd, msg, wp, lp, &res)) return res;
  return DefWindowProc(hwnd, msg, wp, lp);
}

inline const char* RecorderClass() {
  static bool registered = [] {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = "NvRecorder";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return "NvRecorder";
}

inline HWND MakeWindow(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr, DWORD ex = 0,
                       UINT_PTR id = 0, LPCSTR title = "") {
  return CreateWindowEx(ex, RecorderClass(), title, style, x, y, cx, cy, parent, reinterpret_cast<HMENU>(id), nullptr,
                        nullptr);
}

// Runs fn on a platform thread; the handle is waitable.
template <class F>
HANDLE Spawn(F* fn, DWORD* tid = nullptr) {
  return CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD { return (*static_cast<F*>(p))(); }, fn, 0, tid);
}

inline DWORD Join(HANDLE h, DWORD timeout = 20000) {
  EXPECT_EQ(WaitForSingleObject(h, timeout), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(h, &code);
  CloseHandle(h);
  return code;
}

// Every test starts from an empty recorder, the real clock and no windows left over.
class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Get().Reset();
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    for (HWND h : created_)
      if (IsWindow(h)) DestroyWindow(h);
    nv::test::RunUntilIdle();
    if (NvClockIsManual()) NvClockSetManual(FALSE);
    Recorder::Get().Reset();
    ReleaseCapture();
  }
  HWND Top(int x = 100, int y = 100, int cx = 300, int cy = 200, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
           DWORD ex = 0) {
    HWND h = MakeWindow(style, x, y, cx, cy, nullptr, ex);
    created_.push_back(h);
    return h;
  }
  HWND Child(HWND parent, int x, int y, int cx, int cy, UINT_PTR id = 1,
             DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, DWORD ex = 0) {
    return MakeWindow(style, x, y, cx, cy, parent, ex, id);
  }
  void Keep(HWND h) { created_.push_back(h); }
  std::vector<HWND> created_;
};
