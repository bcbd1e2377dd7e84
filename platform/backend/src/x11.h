// Pieces of the X11 display shared between its sources (internal).
#pragma once
#include <win/types.h>

namespace nv::display::x11 {

struct KeyInfo {
  UINT vk = 0;
  UINT scan = 0;
  bool extended = false;
};

// A key as the window manager knows it, from the X key symbol the key gives
// without modifiers (for the keypad: with Num Lock applied) and its key code.
// False for keys the English layout has no virtual key for.
bool TranslateKey(unsigned long keysym, unsigned keycode, KeyInfo* out);

// True for the keypad symbols whose meaning Num Lock switches (digits and
// the decimal point against the navigation keys).
bool IsKeypadSym(unsigned long keysym);

}  // namespace nv::display::x11
