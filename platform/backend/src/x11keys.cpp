// X key symbols to virtual keys and scan codes of the English layout.
#include <win/user.h>

#include <X11/keysym.h>

#include "x11.h"

namespace nv::display::x11 {

namespace {

struct SymKey {
  unsigned long sym;
  UINT vk;
  UINT scan;  // 0: the layout's scan code for vk
  bool extended;
};

// Keys whose symbol does not name a printable character. Modifiers travel as
// the generic virtual key (as in WM_KEYDOWN); left and right differ by scan
// code and the extended bit.
const SymKey kSpecial[] = {
    {XK_BackSpace, VK_BACK, 0, false},
    {XK_Tab, VK_TAB, 0, false},
    {XK_ISO_Left_Tab, VK_TAB, 0, false},
    {XK_Return, VK_RETURN, 0, false},
    {XK_KP_Enter, VK_RETURN, 0x1C, true},
    {XK_Escape, VK_ESCAPE, 0, false},
    {XK_space, VK_SPACE, 0, false},
    {XK_Shift_L, VK_SHIFT, 0x2A, false},
    {XK_Shift_R, VK_SHIFT, 0x36, false},
    {XK_Control_L, VK_CONTROL, 0x1D, false},
    {XK_Control_R, VK_CONTROL, 0x1D, true},
    {XK_Alt_L, VK_MENU, 0x38, false},
    {XK_Meta_L, VK_MENU, 0x38, false},
    {XK_Alt_R, VK_MENU, 0x38, true},
    {XK_Meta_R, VK_MENU, 0x38, true},
    {XK_ISO_Level3_Shift, VK_MENU, 0x38, true},
    {XK_Mode_switch, VK_MENU, 0x38, true},
    {XK_Super_L, VK_LWIN, 0x5B, true},
    {XK_Super_R, VK_RWIN, 0x5C, true},
    {XK_Menu, VK_APPS, 0x5D, true},
    {XK_Caps_Lock, VK_CAPITAL, 0, false},
    {XK_Num_Lock, VK_NUMLOCK, 0x45, false},
    {XK_Scroll_Lock, VK_SCROLL, 0, false},
    {XK_Pause, VK_PAUSE, 0x45, true},
    {XK_Break, VK_PAUSE, 0x45, true},
    {XK_Print, VK_SNAPSHOT, 0x37, true},
    {XK_Sys_Req, VK_SNAPSHOT, 0x37, true},
    // The navigation block.
    {XK_Insert, VK_INSERT, 0x52, true},
    {XK_Delete, VK_DELETE, 0x53, true},
    {XK_Home, VK_HOME, 0x47, true},
    {XK_End, VK_END, 0x4F, true},
    {XK_Prior, VK_PRIOR, 0x49, true},
    {XK_Next, VK_NEXT, 0x51, true},
    {XK_Left, VK_LEFT, 0x4B, true},
    {XK_Up, VK_UP, 0x48, true},
    {XK_Right, VK_RIGHT, 0x4D, true},
    {XK_Down, VK_DOWN, 0x50, true},
    // The keypad with Num Lock off: the same keys, not extended.
    {XK_KP_Insert, VK_INSERT, 0x52, false},
    {XK_KP_Delete, VK_DELETE, 0x53, false},
    {XK_KP_Home, VK_HOME, 0x47, false},
    {XK_KP_End, VK_END, 0x4F, false},
    {XK_KP_Prior, VK_PRIOR, 0x49, false},
    {XK_KP_Next, VK_NEXT, 0x51, false},
    {XK_KP_Left, VK_LEFT, 0x4B, false},
    {XK_KP_Up, VK_UP, 0x48, false},
    {XK_KP_Right, VK_RIGHT, 0x4D, false},
    {XK_KP_Down, VK_DOWN, 0x50, false},
    {XK_KP_Begin, VK_CLEAR, 0x4C, false},
    // The keypad with Num Lock on, and its operators.
    {XK_KP_Decimal, VK_DECIMAL, 0x53, false},
    {XK_KP_Separator, VK_DECIMAL, 0x53, false},
    {XK_KP_Add, VK_ADD, 0x4E, false},
    {XK_KP_Subtract, VK_SUBTRACT, 0x4A, false},
    {XK_KP_Multiply, VK_MULTIPLY, 0x37, false},
    {XK_KP_Divide, VK_DIVIDE, 0x35, true},
};

}  // namespace

bool IsKeypadSym(unsigned long sym) {
  return (sym >= XK_KP_Home && sym <= XK_KP_Delete) || (sym >= XK_KP_0 && sym <= XK_KP_9) || sym == XK_KP_Decimal ||
         sym == XK_KP_Separator || sym == XK_KP_Begin;
}

bool TranslateKey(unsigned long sym, unsigned keycode, KeyInfo* out) {
  KeyInfo k;
  for (const SymKey& s : kSpecial) {
    if (s.sym == sym) {
      k.vk = s.vk;
      k.scan = s.scan;
      k.extended = s.extended;
      break;
    }
  }
  if (!k.vk) {
    if (sym >= XK_F1 && sym <= XK_F24) {
      k.vk = VK_F1 + static_cast<UINT>(sym - XK_F1);
    } else if (sym >= XK_KP_0 && sym <= XK_KP_9) {
      k.vk = VK_NUMPAD0 + static_cast<UINT>(sym - XK_KP_0);
    } else if (sym >= 'a' && sym <= 'z') {
      k.vk = static_cast<UINT>(sym - 'a' + 'A');
    } else if ((sym >= 'A' && sym <= 'Z') || (sym >= '0' && sym <= '9')) {
      k.vk = static_cast<UINT>(sym);
    } else if (sym > 0x20 && sym < 0x7F) {
      // Punctuation: the key that types it on the English layout.
      SHORT r = VkKeyScan(static_cast<CHAR>(sym));
      if (r != -1 && (r & 0xFF) != 0xFF) k.vk = static_cast<UINT>(r & 0xFF);
    }
  }
  if (!k.vk && keycode >= 8) {
    // A symbol of another layout: the key's position gives it its English meaning.
    // X key codes of the usual keyboard drivers are scan codes plus 8.
    UINT scan = keycode - 8;
    if (scan > 0 && scan < 0x59) {
      k.vk = MapVirtualKey(scan, MAPVK_VSC_TO_VK);
      k.scan = scan;
    }
  }
  if (!k.vk) return false;
  if (!k.scan) k.scan = MapVirtualKey(k.vk, MAPVK_VK_TO_VSC);
  *out = k;
  return true;
}

}  // namespace nv::display::x11
