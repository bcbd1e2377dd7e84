// Seams through which other platform modules extend the window manager (C++
// only). The controls module installs them when the library loads:
//
// - the class loader registers the platform's own window classes ("Button",
//   "Edit" ...) the first time a class is looked up by CreateWindowEx or
//   GetClassInfo(Ex); it runs outside every window-manager lock and may call
//   RegisterClass.
// - the scroll-bar hooks draw and track the scroll bars of windows that have
//   WS_HSCROLL / WS_VSCROLL (DefWindowProc's WM_NCPAINT and SC_HSCROLL /
//   SC_VSCROLL), and forget a window's scroll state when it is destroyed.
// - the menu hooks hear of every menu the window manager opens (TrackPopupMenu,
//   a menu bar, a system menu) before it shows: the tips of the thread go.
#pragma once
#include <win/types.h>

namespace nv {

NVAPI void SetClassLoader(void (*loader)());

struct ScrollBarHooks {
  // Draws the window's scroll bars into its window DC (window coordinates).
  void (*paint)(HWND hwnd, HDC hdc) = nullptr;
  // Follows the mouse pressed on a scroll bar (bar SB_HORZ or SB_VERT, screen point).
  void (*track)(HWND hwnd, int bar, POINT screen) = nullptr;
  // The window is going away (after WM_NCDESTROY).
  void (*destroyed)(HWND hwnd) = nullptr;
};
NVAPI void SetScrollBarHooks(const ScrollBarHooks& hooks);

struct MenuHooks {
  // A menu loop of the calling thread begins (before WM_ENTERMENULOOP).
  void (*opening)() = nullptr;
};
NVAPI void SetMenuHooks(const MenuHooks& hooks);

}  // namespace nv
