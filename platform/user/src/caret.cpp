// The caret: one per thread, drawn by inverting its rectangle in the owner
// window's client area and blinking on a thread timer.
#include "user_internal.h"

namespace nv::user {

namespace {

struct Caret {
  HWND hwnd = nullptr;
  HBITMAP bitmap = nullptr;  // a pattern to invert with, or null for a solid block
  int width = 0;
  int height = 0;
  POINT pos{};
  int hidden = 1;      // shown when 0
  bool on = false;     // drawn right now
  UINT_PTR timer = 0;  // the blink timer (a thread timer)
};

UINT g_blink = 530;
thread_local Caret t_caret;

void Invert(Caret& c) {
  HDC dc = GetDC(c.hwnd);
  if (!dc) return;
  if (c.bitmap && reinterpret_cast<uintptr_t>(c.bitmap) > 1) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, c.bitmap);
    BitBlt(dc, c.pos.x, c.pos.y, c.width, c.height, mem, 0, 0, SRCINVERT);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else {
    PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
  }
  ReleaseDC(c.hwnd, dc);
  c.on = !c.on;
}

void CALLBACK Blink(HWND, UINT, UINT_PTR, DWORD) {
  Caret& c = t_caret;
  if (!c.hwnd || c.hidden > 0) return;
  Invert(c);
}

void StartBlink(Caret& c) {
  if (!c.timer) c.timer = SetTimer(nullptr, 0, g_blink, Blink);
}

void StopBlink(Caret& c) {
  if (c.timer) KillTimer(nullptr, c.timer);
  c.timer = 0;
}

}  // namespace

void CaretWindowDestroyed(HWND hwnd) {
  Caret& c = t_caret;
  if (c.hwnd != hwnd) return;
  StopBlink(c);
  c = Caret{};  // its pixels go with the window
}

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
  if (!IsWindow(hWnd) || GetWindowThreadProcessId(hWnd, nullptr) != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DestroyCaret();
  Caret& c = t_caret;
  c.hwnd = hWnd;
  c.bitmap = hBitmap;
  if (hBitmap && reinterpret_cast<uintptr_t>(hBitmap) > 1) {
    BITMAP bm{};
    GetObject(hBitmap, sizeof bm, &bm);
    nWidth = bm.bmWidth;
    nHeight = bm.bmHeight;
  }
  c.width = nWidth ? nWidth : Metric(SM_CXBORDER);
  c.height = nHeight ? nHeight : Metric(SM_CYBORDER);
  c.pos = POINT{0, 0};
  c.hidden = 1;
  c.on = false;
  return TRUE;
}

BOOL WINAPI DestroyCaret() {
  Caret& c = t_caret;
  if (!c.hwnd) return FALSE;
  if (c.on && IsWindow(c.hwnd)) Invert(c);
  StopBlink(c);
  c = Caret{};
  return TRUE;
}

BOOL WINAPI ShowCaret(HWND hWnd) {
  Caret& c = t_caret;
  if (!c.hwnd || (hWnd && hWnd != c.hwnd)) return FALSE;
  if (c.hidden == 0) return TRUE;
  if (--c.hidden == 0) {
    if (!c.on) Invert(c);
    StartBlink(c);
  }
  return TRUE;
}

BOOL WINAPI HideCaret(HWND hWnd) {
  Caret& c = t_caret;
  if (!c.hwnd || (hWnd && hWnd != c.hwnd)) return FALSE;
  if (c.hidden++ == 0) {
    if (c.on) Invert(c);
    StopBlink(c);
  }
  return TRUE;
}

BOOL WINAPI SetCaretPos(int X, int Y) {
  Caret& c = t_caret;
  if (!c.hwnd) return FALSE;
  bool was = c.on;
  if (was) Invert(c);
  c.pos = POINT{X, Y};
  if (c.hidden == 0) {
    Invert(c);
    // Restart the blink so the caret stays visible while it moves.
    StopBlink(c);
    StartBlink(c);
  }
  return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT lpPoint) {
  Caret& c = t_caret;
  if (!c.hwnd || !lpPoint) return FALSE;
  *lpPoint = c.pos;
  return TRUE;
}

UINT WINAPI GetCaretBlinkTime() { return g_blink; }

BOOL WINAPI SetCaretBlinkTime(UINT uMSeconds) {
  g_blink = uMSeconds ? uMSeconds : 530;
  return TRUE;
}

}  // extern "C"
