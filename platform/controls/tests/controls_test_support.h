// Fixture of the control tests (each program runs in the test sandbox on the
// headless display): a top-level parent window at a known screen position that records what its
// controls tell it, and helpers to create controls and drive them.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <win/controls.h>
#include <win/displaytest.h>
#include <win/kernel.h>
#include <win/testing.h>
#include <win/user.h>
#include <win/testsandbox.h>

#include <functional>
#include <string>
#include <vector>

// What the parent heard.
struct Heard {
  UINT msg;
  int id;      // control id (WM_COMMAND, owner-draw messages)
  int code;    // notification code, or scroll code
  HWND from;   // control window
  int pos;     // scroll position (WM_HSCROLL / WM_VSCROLL)
  DRAWITEMSTRUCT draw;
  MEASUREITEMSTRUCT measure;
  DELETEITEMSTRUCT del;
};

struct ParentLog {
  std::vector<Heard> log;
  // Answers: item height for WM_MEASUREITEM (per item data when variable).
  std::function<UINT(const MEASUREITEMSTRUCT&)> measure;
  // WM_CTLCOLOR* answer (0: default).
  HBRUSH ctlBrush = nullptr;
  // Window that gets its own scroll messages recorded (a window with bars).
  static ParentLog& Get() {
    static ParentLog p;
    return p;
  }
  void Clear() { log.clear(); }
  std::vector<int> Codes(HWND from, UINT msg = WM_COMMAND) const {
    std::vector<int> out;
    for (auto& h : log)
      if (h.msg == msg && (!from || h.from == from)) out.push_back(h.code);
    return out;
  }
  int Count(UINT msg) const {
    int n = 0;
    for (auto& h : log) n += h.msg == msg;
    return n;
  }
  std::vector<Heard> Of(UINT msg) const {
    std::vector<Heard> out;
    for (auto& h : log)
      if (h.msg == msg) out.push_back(h);
    return out;
  }
};

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ParentLog& p = ParentLog::Get();
  Heard h{};
  h.msg = msg;
  switch (msg) {
    case WM_COMMAND:
      h.id = LOWORD(wp);
      h.code = HIWORD(wp);
      h.from = reinterpret_cast<HWND>(lp);
      p.log.push_back(h);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      h.code = LOWORD(wp);
      h.pos = static_cast<SHORT>(HIWORD(wp));
      h.from = reinterpret_cast<HWND>(lp);
      p.log.push_back(h);
      return 0;
    case WM_DRAWITEM:
      h.draw = *reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      h.id = static_cast<int>(h.draw.CtlID);
      h.from = h.draw.hwndItem;
      p.log.push_back(h);
      return TRUE;
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      if (p.measure) m->itemHeight = p.measure(*m);
      h.measure = *m;
      h.id = static_cast<int>(m->CtlID);
      p.log.push_back(h);
      return TRUE;
    }
    case WM_DELETEITEM:
      h.del = *reinterpret_cast<DELETEITEMSTRUCT*>(lp);
      h.id = static_cast<int>(h.del.CtlID);
      h.from = h.del.hwndItem;
      p.log.push_back(h);
      return TRUE;
    case WM_COMPAREITEM: {
      auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
      h.id = static_cast<int>(c->CtlID);
      p.log.push_back(h);
      return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
      h.from = reinterpret_cast<HWND>(lp);
      p.log.push_back(h);
      if (p.ctlBrush) return reinterpret_cast<LRESULT>(p.ctlBrush);
      break;
    case WM_LBUTTONDOWN:
      p.log.push_back(h);
      break;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

inline const char* ParentClass() {
  static bool registered = [] {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ParentProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_3DFACE + 1));
    wc.lpszClassName = "NvCtlParent";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return "NvCtlParent";
}

// The parent lies at screen (100, 100) with no frame: client points are the
// screen points less (100, 100).
class ControlsTest : public ::testing::Test {
 protected:
  static constexpr int kX = 100, kY = 100;
  void SetUp() override {
    ParentLog::Get() = ParentLog{};
    nv::test::RunUntilIdle();
    parent_ = CreateWindowEx(0, ParentClass(), "parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, kX, kY, 600, 500,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    SetForegroundWindow(parent_);
    nv::test::RunUntilIdle();
    ParentLog::Get().Clear();
  }
  void TearDown() override {
    if (IsWindow(parent_)) DestroyWindow(parent_);
    nv::test::RunUntilIdle();
    if (NvClockIsManual()) NvClockSetManual(FALSE);
    ReleaseCapture();
    ParentLog::Get() = ParentLog{};
  }
  HWND Make(const char* cls, DWORD style, int x, int y, int cx, int cy, int id = 10, const char* text = "",
            DWORD ex = 0) {
    HWND h = CreateWindowEx(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    EXPECT_NE(h, nullptr) << cls;
    nv::test::RunUntilIdle();
    return h;
  }
  // A point of a control's client area in screen coordinates.
  static POINT At(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
  }
  static void ClickAt(HWND h, int x, int y) {
    POINT p = At(h, x, y);
    nv::test::Click(p.x, p.y);
    nv::test::RunUntilIdle();
  }
  static std::string Text(HWND h) {
    char buf[1024] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  static void Type(const char* s) {
    nv::test::Type(s);
    nv::test::RunUntilIdle();
  }
  static void Key(UINT vk) {
    nv::test::Key(vk);
    nv::test::RunUntilIdle();
  }
  static void KeyWith(UINT mod, UINT vk) {
    nv::test::KeyDown(mod);
    nv::test::Key(vk);
    nv::test::KeyUp(mod);
    nv::test::RunUntilIdle();
  }
  ParentLog& Log() { return ParentLog::Get(); }
  HWND parent_ = nullptr;
};
