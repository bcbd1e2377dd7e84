// Internals shared by the control classes: per-window state, notifications
// to the parent, control colours, fonts, and the scroll-bar core that both the
// "ScrollBar" class and the scroll bars of ordinary windows use.
//
// A control keeps its state in an object bound to its window in the class
// slot of the window binding (win/binding.h), which leaves the object slot and
// the subclass chain to whoever wraps the control; the object is made on
// WM_NCCREATE and freed on WM_NCDESTROY. Controls run on their own thread
// only, so the state needs no lock.
#pragma once
#include <win/binding.h>
#include <win/controls.h>
#include <win/kernel.h>
#include <win/gdi.h>
#include <win/user.h>

#include <string>

namespace nv::controls {

// The extra bytes the control classes have always declared; the state no
// longer lives there, but what GetClassInfo reports stays the same.
constexpr int kStateBytes = sizeof(void*);

template <class T>
T* StateOf(HWND hwnd) {
  return static_cast<T*>(nv::BoundObject(hwnd, nv::kClassSlot));
}
inline void SetState(HWND hwnd, void* p) {
  if (p)
    nv::BindObject(hwnd, p, nv::kClassSlot);
  else
    nv::UnbindObject(hwnd, nv::kClassSlot);
}

// Creates the state on WM_NCCREATE and deletes it on WM_NCDESTROY. Returns
// the state, or null when the message came before creation or after
// destruction (the caller then lets DefWindowProc answer).
template <class T>
T* Lifecycle(HWND hwnd, UINT msg) {
  if (msg == WM_NCCREATE) {
    if (!StateOf<T>(hwnd)) SetState(hwnd, new T);
  }
  T* s = StateOf<T>(hwnd);
  if (msg == WM_NCDESTROY && s) {
    SetState(hwnd, nullptr);
    delete s;
    return nullptr;
  }
  return s;
}

// The window a control tells about itself (its parent at creation).
HWND NotifyTarget(HWND hwnd);
// WM_COMMAND (control id, code) to the parent.
void Notify(HWND hwnd, int code);
// Sends WM_CTLCOLOR* to the parent and gives back the brush to paint with
// (the default colours when the parent answers nothing).
HBRUSH ControlBrush(HWND hwnd, HDC hdc, UINT msg);
// The font to draw with: the one set by WM_SETFONT, else the system's.
HFONT DrawingFont(HFONT set);
// Height of a text line in a font.
int FontHeight(HFONT font);
// Average character width of a font.
int FontAverageWidth(HFONT font);
// The window's style bits.
// WM_PAINT and WM_PRINTCLIENT (the DC in wParam) run the same painter.
template <class PaintFn>
LRESULT PaintOrPrint(HWND hwnd, UINT msg, WPARAM wp, PaintFn paint) {
  PAINTSTRUCT ps{};
  HDC hdc = msg == WM_PAINT ? BeginPaint(hwnd, &ps) : reinterpret_cast<HDC>(wp);
  if (hdc) paint(hdc);
  if (msg == WM_PAINT) EndPaint(hwnd, &ps);
  return 0;
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
// Text of a window.
std::string WindowText(HWND hwnd);
// A text parameter (lParam of WM_SETTEXT and friends) as a string.
inline std::string TextParam(LPARAM lp) {
  auto* s = reinterpret_cast<const char*>(lp);
  return s && !IS_INTRESOURCE(s) ? std::string(s) : std::string();
}
// Copies text into a caller's buffer of `size` bytes without splitting a
// UTF-8 sequence; returns the bytes copied (without the terminator).
int CopyOut(const std::string& s, char* buf, size_t size);
// Case-insensitive (ASCII) comparison, as the list boxes sort.
int CompareNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& s, const std::string& prefix);
// Whether the keyboard cues (focus rectangles, underlines) are to be shown.
bool ShowFocusCues(HWND hwnd);

// ------------------------------------------------------------------ scroll bars
struct ScrollData {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT disabled = 0;  // ESB_DISABLE_* arrows
  // While the mouse works the bar.
  int pressed = 0;    // ScrollHit of the pressed part, 0 none
  bool tracking = false;
  bool hotPressed = false;  // the pressed part is under the mouse
};

enum ScrollHit { kHitNone = 0, kHitArrowFirst, kHitPageFirst, kHitThumb, kHitPageLast, kHitArrowLast };

struct ScrollGeometry {
  RECT bar{};
  bool vert = true;
  int arrow = 0;      // length of each arrow button
  int thumbStart = 0; // offset of the thumb from the bar's start; -1 without a thumb
  int thumbLen = 0;
  int shaft = 0;      // length between the arrows
};

// The largest position the thumb can reach.
int ScrollMaxPos(const ScrollData& d);
// Whether the range lets anything scroll.
bool ScrollUsable(const ScrollData& d);
// Applies SetScrollInfo's fields; returns true when anything changed.
bool ApplyScrollInfo(ScrollData& d, const SCROLLINFO& si);
void FillScrollInfo(const ScrollData& d, SCROLLINFO* si);
ScrollGeometry ScrollLayout(const ScrollData& d, const RECT& bar, bool vert);
int ScrollHitTest(const ScrollGeometry& g, POINT pt);
// Draws a bar; `shaft` paints the track, `enabled` false greys everything.
void DrawScrollBar(HDC hdc, const ScrollData& d, const RECT& bar, bool vert, HBRUSH shaft, bool enabled);
// The position the thumb stands for when its leading edge is at `offset`
// from the bar's start.
int ScrollPosFromThumb(const ScrollData& d, const ScrollGeometry& g, int offset);

// Runs the mouse loop of a press on a scroll bar. `barRect` gives the bar's
// current rectangle in screen coordinates (it is asked again on each step,
// since the window may move); `data` the bar's state; `redraw` repaints it;
// `send` delivers WM_HSCROLL / WM_VSCROLL codes. Returns when the button is
// released or the capture is lost.
struct ScrollTrackTarget {
  HWND capture = nullptr;  // window that takes the capture
  bool vert = true;
  RECT (*barRect)(void* ctx) = nullptr;
  ScrollData* (*data)(void* ctx) = nullptr;
  void (*redraw)(void* ctx) = nullptr;
  void (*send)(void* ctx, int code, int pos) = nullptr;
  void* ctx = nullptr;
};
void TrackScrollBar(const ScrollTrackTarget& t, POINT screen);

// Where a WM_VSCROLL/WM_HSCROLL request moves a control that stands at `pos`,
// moves by `line` and `page`, and ends at `last`; the thumb codes read the
// track position of the window's bar `bar`. False for codes that move nothing.
bool ScrollRequestTarget(HWND hwnd, int bar, UINT code, int pos, int line, int page, int last, int* target);

// Registration: the class procedures.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboLBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);
// Tooltip, tab, up-down, progress, rebar, property sheets
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RebarProc(HWND, UINT, WPARAM, LPARAM);

// The scroll bars of ordinary windows (installed as user's hooks).
void InstallWindowScrollBars();
// Hides the calling thread's tips (the menus' opening hook).
void PopThreadToolTips();

// Messages between a combo box and its list.
constexpr UINT NV_LB_SETCOMBO = 0x01EE;    // wParam: the combo box that owns the list
constexpr UINT NV_LB_SETDROPPED = 0x01EF;  // wParam: open; lParam: the press began on the combo's field
constexpr UINT NV_CB_CLOSELIST = 0x016E;   // wParam: TRUE accept the selection, FALSE cancel

// A timer id the controls use on their own windows.
constexpr UINT_PTR kTimerId = 0xFFF0;

}  // namespace nv::controls
