// A small windowing demo that runs on any display backend: a frame with three
// child windows that paint, a timer that counts, and mouse tracking.
//
//   nv_display_demo [--ms N] [--hover] [--screenshot file.png] [--events]
//
// --ms N          leave after N milliseconds (real time); otherwise run until closed
// --hover         put the pointer on the left panel at the start (it turns blue)
// --screenshot F  save the screen image (headless display) when leaving
// --events        tell on standard output what happens: "ready" once the frame
//                 shows, "tick" at the first tick of the timer, "char N" for
//                 typed characters, "click 1" / "click 0" as a click turns the
//                 right panel yellow or back, "close" when asked to close
//
// Typing turns the middle panel purple and shows the character; a click on
// the right panel turns it yellow (and back).
#include <win/display.h>
#include <win/displaytest.h>
#include <win/kernel.h>
#include <win/user.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Panel {
  HWND hwnd = nullptr;
  COLORREF colour;
  bool hovered = false;
  POINT mouse{-1, -1};
};

Panel g_panels[3] = {{nullptr, RGB(200, 0, 0)}, {nullptr, RGB(0, 160, 0)}, {nullptr, RGB(240, 240, 240)}};
int g_ticks = 0;
bool g_events = false;
char g_typed = 0;

void Tell(const char* fmt, int value) {
  if (!g_events) return;
  printf(fmt, value);
  printf("\n");
  fflush(stdout);
}

Panel* PanelOf(HWND h) {
  for (Panel& p : g_panels)
    if (p.hwnd == h) return &p;
  return nullptr;
}

LRESULT CALLBACK PanelProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Panel* p = PanelOf(h);
  switch (m) {
    case WM_MOUSEMOVE:
      if (p) {
        if (!p->hovered) {
          TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, h, 0};
          TrackMouseEvent(&tme);
          p->hovered = true;
        }
        p->mouse = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (p == &g_panels[2]) {
        p->colour = p->colour == RGB(240, 240, 240) ? RGB(250, 220, 0) : RGB(240, 240, 240);
        InvalidateRect(h, nullptr, FALSE);
        Tell("click %d", p->colour == RGB(250, 220, 0));
      }
      return 0;
    case WM_MOUSELEAVE:
      if (p) {
        p->hovered = false;
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      COLORREF c = p ? p->colour : RGB(128, 128, 128);
      if (p == &g_panels[0] && p->hovered) c = RGB(0, 0, 220);
      if (p == &g_panels[1] && g_typed) c = RGB(128, 0, 128);
      HBRUSH b = CreateSolidBrush(c);
      FillRect(dc, &r, b);
      DeleteObject(b);
      SetBkMode(dc, TRANSPARENT);
      if (p == &g_panels[1]) {
        char text[32];
        if (g_typed) snprintf(text, sizeof text, "%d %c", g_ticks, g_typed);
        else snprintf(text, sizeof text, "%d", g_ticks);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      if (p == &g_panels[2] && p->hovered) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, p->mouse.x - 8, p->mouse.y, nullptr);
        LineTo(dc, p->mouse.x + 9, p->mouse.y);
        MoveToEx(dc, p->mouse.x, p->mouse.y - 8, nullptr);
        LineTo(dc, p->mouse.x, p->mouse.y + 9);
        SelectObject(dc, old);
        DeleteObject(pen);
      }
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, m, wp, lp);
}

LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_CREATE:
      for (int i = 0; i < 3; ++i) {
        g_panels[i].hwnd = CreateWindowEx(0, "NvDemoPanel", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, h,
                                          reinterpret_cast<HMENU>(static_cast<uintptr_t>(100 + i)), nullptr, nullptr);
      }
      SetTimer(h, 1, 100, nullptr);
      return 0;
    case WM_SIZE: {
      int w = LOWORD(lp), hh = HIWORD(lp);
      int pw = (w - 40) / 3;
      for (int i = 0; i < 3; ++i) MoveWindow(g_panels[i].hwnd, 10 + i * (pw + 10), 10, pw, hh - 20, TRUE);
      return 0;
    }
    case WM_TIMER:
      if (++g_ticks == 1) Tell("tick", 0);
      InvalidateRect(g_panels[1].hwnd, nullptr, FALSE);
      return 0;
    case WM_CHAR:
      if (wp >= 32 && wp < 127) {
        g_typed = static_cast<char>(wp);
        InvalidateRect(g_panels[1].hwnd, nullptr, FALSE);
      }
      Tell("char %d", static_cast<int>(wp));
      return 0;
    case WM_CLOSE:
      Tell("close", 0);
      break;
    case WM_DESTROY:
      KillTimer(h, 1);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  long ms = -1;
  bool hover = false;
  std::string shot;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--ms") && i + 1 < argc) ms = atol(argv[++i]);
    else if (!strcmp(argv[i], "--hover")) hover = true;
    else if (!strcmp(argv[i], "--screenshot") && i + 1 < argc) shot = argv[++i];
    else if (!strcmp(argv[i], "--events")) g_events = true;
  }
  WNDCLASS wc{};
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = "NvDemoFrame";
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
  RegisterClass(&wc);
  wc.lpfnWndProc = PanelProc;
  wc.lpszClassName = "NvDemoPanel";
  wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
  wc.hbrBackground = nullptr;
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, "NvDemoFrame", "Norvale display demo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40,
                              480, 320, nullptr, nullptr, nullptr, nullptr);
  if (!frame) return 1;
  ShowWindow(frame, SW_SHOW);
  UpdateWindow(frame);
  if (hover) {
    RECT r;
    GetWindowRect(g_panels[0].hwnd, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  if (g_events) {
    // Everything painted so far is on the display before anyone looks.
    NvUserFlushSurfaces();
    nv::display::Current().Sync();
    Tell("ready", 0);
  }
  DWORD start = GetTickCount();
  MSG msg;
  for (;;) {
    if (ms >= 0) {
      DWORD left = static_cast<DWORD>(ms) - std::min<DWORD>(GetTickCount() - start, static_cast<DWORD>(ms));
      if (!left) break;
      if (MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT) == WAIT_TIMEOUT) continue;
      bool quit = false;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) quit = true;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      if (quit) break;
    } else {
      if (GetMessage(&msg, nullptr, 0, 0) <= 0) break;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  NvUserFlushSurfaces();
  int rc = 0;
  if (!shot.empty() && !nv::test::SaveScreenPng(shot.c_str())) rc = 2;
  printf("ticks %d\n", g_ticks);
  if (IsWindow(frame)) DestroyWindow(frame);
  return rc;
}
