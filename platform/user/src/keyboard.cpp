// The keyboard layout (US English): virtual keys, scan codes, characters and
// key names, and TranslateMessage.
#include <cctype>
#include <cstring>

#include "user_internal.h"

namespace nv::user {

namespace {

// Holds one fixed keyboard table and answers key questions by linear search through it. Each row
// ties a virtual key to a scan code, an extended flag, the plain and shifted characters (0 where
// the key types nothing) and a display name. Lookups by virtual key take the first match, so row
// order matters where a key appears twice. TranslateMessage drives the character path: it reads
// the keyboard state, lets ToAscii turn the key into at most one character, and posts that as a
// new message. The Ex variants ignore their layout argument.
struct KeyDef {
  BYTE vk;
  BYTE scan;
  bool extended;
  char normal;
  char shifted;
  const char* name;
};

// Scan code set 1. Extended keys carry the E0 prefix on the wire (bit 24 of lParam).
const KeyDef kKeys[] = {
    {VK_ESCAPE, 0x01, false, 27, 27, "Esc"},
    {'1', 0x02, false, '1', '!', "1"},
    {'2', 0x03, false, '2', '@', "2"},
    {'3', 0x04, false, '3', '#', "3"},
    {'4', 0x05, false, '4', '$', "4"},
    {'5', 0x06, false, '5', '%', "5"},
    {'6', 0x07, false, '6', '^', "6"},
    {'7', 0x08, false, '7', '&', "7"},
    {'8', 0x09, false, '8', '*', "8"},
    {'9', 0x0A, false, '9', '(', "9"},
    {'0', 0x0B, false, '0', ')', "0"},
    {VK_OEM_MINUS, 0x0C, false, '-', '_', "-"},
    {VK_OEM_PLUS, 0x0D, false, '=', '+', "="},
    {VK_BACK, 0x0E, false, 8, 8, "Backspace"},
    {VK_TAB, 0x0F, false, 9, 9, "Tab"},
    {'Q', 0x10, false, 'q', 'Q', "Q"},
    {'W', 0x11, false, 'w', 'W', "W"},
    {'E', 0x12, false, 'e', 'E', "E"},
    {'R', 0x13, false, 'r', 'R', "R"},
    {'T', 0x14, false, 't', 'T', "T"},
    {'Y', 0x15, false, 'y', 'Y', "Y"},
    {'U', 0x16, false, 'u', 'U', "U"},
    {'I', 0x17, false, 'i', 'I', "I"},
    {'O', 0x18, false, 'o', 'O', "O"},
    {'P', 0x19, false, 'p', 'P', "P"},
    {VK_OEM_4, 0x1A, false, '[', '{', "["},
    {VK_OEM_6, 0x1B, false, ']', '}', "]"},
    {VK_RETURN, 0x1C, false, 13, 13, "Enter"},
    {VK_LCONTROL, 0x1D, false, 0, 0, "Ctrl"},
    {'A', 0x1E, false, 'a', 'A', "A"},
    {'S', 0x1F, false, 's', 'S', "S"},
    {'D', 0x20, false, 'd', 'D', "D"},
    {'F', 0x21, false, 'f', 'F', "F"},
    {'G', 0x22, false, 'g', 'G', "G"},
    {'H', 0x23, false, 'h', 'H', "H"},
    {'J', 0x24, false, 'j', 'J', "J"},
    {'K', 0x25, false, 'k', 'K', "K"},
    {'L', 0x26, false, 'l', 'L', "L"},
    {VK_OEM_1, 0x27, false, ';', ':', ";"},
    {VK_OEM_7, 0x28, false, '\'', '"', "'"},
    {VK_OEM_3, 0x29, false, '`', '~', "`"},
    {VK_LSHIFT, 0x2A, false, 0, 0, "Shift"},
    {VK_OEM_5, 0x2B, false, '\\', '|', "\\"},
    {'Z', 0x2C, false, 'z', 'Z', "Z"},
    {'X', 0x2D, false, 'x', 'X', "X"},
    {'C', 0x2E, false, 'c', 'C', "C"},
    {'V', 0x2F, false, 'v', 'V', "V"},
    {'B', 0x30, false, 'b', 'B', "B"},
    {'N', 0x31, false, 'n', 'N', "N"},
    {'M', 0x32, false, 'm', 'M', "M"},
    {VK_OEM_COMMA, 0x33, false, ',', '<', ","},
    {VK_OEM_PERIOD, 0x34, false, '.', '>', "."},
    {VK_OEM_2, 0x35, false, '/', '?', "/"},
    {VK_RSHIFT, 0x36, false, 0, 0, "Right Shift"},
    {VK_MULTIPLY, 0x37, false, '*', '*', "Num *"},
    {VK_LMENU, 0x38, false, 0, 0, "Alt"},
    {VK_SPACE, 0x39, false, ' ', ' ', "Space"},
    {VK_CAPITAL, 0x3A, false, 0, 0, "Caps Lock"},
    {VK_F1, 0x3B, false, 0, 0, "F1"},
    {VK_F2, 0x3C, false, 0, 0, "F2"},
    {VK_F3, 0x3D, false, 0, 0, "F3"},
    {VK_F4, 0x3E, false, 0, 0, "F4"},
    {VK_F5, 0x3F, false, 0, 0, "F5"},
    {VK_F6, 0x40, false, 0, 0, "F6"},
    {VK_F7, 0x41, false, 0, 0, "F7"},
    {VK_F8, 0x42, false, 0, 0, "F8"},
    {VK_F9, 0x43, false, 0, 0, "F9"},
    {VK_F10, 0x44, false, 0, 0, "F10"},
    {VK_NUMLOCK, 0x45, false, 0, 0, "Num Lock"},
    {VK_SCROLL, 0x46, false, 0, 0, "Scroll Lock"},
    {VK_NUMPAD7, 0x47, false, '7', '7', "Num 7"},
    {VK_NUMPAD8, 0x48, false, '8', '8', "Num 8"},
    {VK_NUMPAD9, 0x49, false, '9', '9', "Num 9"},
    {VK_SUBTRACT, 0x4A, false, '-', '-', "Num -"},
    {VK_NUMPAD4, 0x4B, false, '4', '4', "Num 4"},
    {VK_NUMPAD5, 0x4C, false, '5', '5', "Num 5"},
    {VK_NUMPAD6, 0x4D, false, '6', '6', "Num 6"},
    {VK_ADD, 0x4E, false, '+', '+', "Num +"},
    {VK_NUMPAD1, 0x4F, false, '1', '1', "Num 1"},
    {VK_NUMPAD2, 0x50, false, '2', '2', "Num 2"},
    {VK_NUMPAD3, 0x51, false, '3', '3', "Num 3"},
    {VK_NUMPAD0, 0x52, false, '0', '0', "Num 0"},
    {VK_DECIMAL, 0x53, false, '.', '.', "Num Del"},
    {VK_OEM_102, 0x56, false, '\\', '|', "\\"},
    {VK_F11, 0x57, false, 0, 0, "F11"},
    {VK_F12, 0x58, false, 0, 0, "F12"},
    // Extended keys.
    {VK_RETURN, 0x1C, true, 13, 13, "Num Enter"},
    {VK_RCONTROL, 0x1D, true, 0, 0, "Right Ctrl"},
    {VK_DIVIDE, 0x35, true, '/', '/', "Num /"},
    {VK_SNAPSHOT, 0x37, true, 0, 0, "Prnt Scrn"},
    {VK_RMENU, 0x38, true, 0, 0, "Right Alt"},
    {VK_PAUSE, 0x45, true, 0, 0, "Pause"},
    {VK_HOME, 0x47, true, 0, 0, "Home"},
    {VK_UP, 0x48, true, 0, 0, "Up"},
    {VK_PRIOR, 0x49, true, 0, 0, "Page Up"},
    {VK_LEFT, 0x4B, true, 0, 0, "Left"},
    {VK_RIGHT, 0x4D, true, 0, 0, "Right"},
    {VK_END, 0x4F, true, 0, 0, "End"},
    {VK_DOWN, 0x50, true, 0, 0, "Down"},
    {VK_NEXT, 0x51, true, 0, 0, "Page Down"},
    {VK_INSERT, 0x52, true, 0, 0, "Insert"},
    {VK_DELETE, 0x53, true, 0, 0, "Delete"},
    {VK_LWIN, 0x5B, true, 0, 0, "Left Windows"},
    {VK_RWIN, 0x5C, true, 0, 0, "Right Windows"},
    {VK_APPS, 0x5D, true, 0, 0, "Application"},
};

const KeyDef* ByVk(UINT vk) {
  // Generic modifiers map to their left key.
  if (vk == VK_SHIFT) vk = VK_LSHIFT;
  else if (vk == VK_CONTROL) vk = VK_LCONTROL;
  else if (vk == VK_MENU) vk = VK_LMENU;
  // The first row wins. VK_RETURN is listed twice, and the main Enter row stands before the
  // extended keypad row, so this finds "Enter" and not "Num Enter".
  for (const KeyDef& k : kKeys)
    if (k.vk == vk) return &k;
  return nullptr;
}

// Tries the exact pair of scan code and extended flag first. The flag separates keys that share a
// code: 0x1D is left Ctrl without it and right Ctrl with it.
const KeyDef* ByScan(UINT scan, bool extended) {
  for (const KeyDef& k : kKeys)
    if (k.scan == scan && k.extended == extended) return &k;
  // An extended code without a row of its own falls back to the plain key, so extended 0x1E still
  // finds A. There is no fallback the other way: plain 0x5B finds nothing.
  if (extended)
    for (const KeyDef& k : kKeys)
      if (k.scan == scan) return &k;
  return nullptr;
}

// Relies on the ten keypad digit codes being consecutive, as ToAscii does when it subtracts
// VK_NUMPAD0.
bool IsNumpadDigit(UINT vk) { return vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9; }

}  // namespace

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

// The thread argument is ignored, so each thread is told the same US English layout.
HKL WINAPI GetKeyboardLayout(DWORD) { return reinterpret_cast<HKL>(uintptr_t{0x04090409}); }

UINT WINAPI MapVirtualKeyEx(UINT uCode, UINT uMapType, HKL) { return MapVirtualKey(uCode, uMapType); }

int WINAPI ToAsciiEx(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, LPWORD lpChar, UINT uFlags, HKL) {
  return ToAscii(uVirtKey, uScanCode, lpKeyState, lpChar, uFlags);
}

UINT WINAPI MapVirtualKey(UINT uCode, UINT uMapType) {
  switch (uMapType) {
    // The result carries no E0 prefix: right Ctrl and left Ctrl both give 0x1D. An unknown key
    // gives 0.
    case MAPVK_VK_TO_VSC: {
      const KeyDef* k = ByVk(uCode);
      return k ? k->scan : 0;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
      // The high byte 0xE0 marks an extended key. 0xE01D splits into extended plus 0x1D, which
      // finds VK_RCONTROL.
      bool ext = (uCode & 0xFF00) == 0xE000;
      const KeyDef* k = ByScan(uCode & 0xFF, ext);
      if (!k) return 0;
      UINT vk = k->vk;
      // Only the EX form tells left from right. Scan code 0x36 gives VK_RSHIFT there, but VK_SHIFT
      // here.
      if (uMapType == MAPVK_VSC_TO_VK) {
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) vk = VK_SHIFT;
        else if (vk == VK_LCONTROL || vk == VK_RCONTROL) vk = VK_CONTROL;
        else if (vk == VK_LMENU || vk == VK_RMENU) vk = VK_MENU;
      }
      return vk;
    }
    case MAPVK_VK_TO_CHAR: {
      // Letters are answered before the table is asked, because its plain characters are lower
      // case and this mapping reports the capital.
      if (uCode >= 'A' && uCode <= 'Z') return uCode;
      const KeyDef* k = ByVk(uCode);
      // Control characters are returned as they are, for example 9 for Tab. A key that is unknown
      // or types nothing gives 0.
      if (!k || !k->normal || k->normal < 32) return k && k->normal ? static_cast<UINT>(k->normal) : 0;
      return static_cast<UINT>(static_cast<unsigned char>(k->normal));
    }
  }
  return 0;
}

// Returns 1 after writing one character to lpChar, or 0 with lpChar untouched. The scan code
// serves only for its key-up bit; the character comes from the virtual key and the state array.
int WINAPI ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, LPWORD lpChar, UINT) {
  if (!lpChar || !lpKeyState) return 0;
  if (uScanCode & 0x8000) return 0;  // key up
  // In a key state byte, bit 0x80 means the key is held and bit 0x01 means it is toggled on.
  // Shift, Ctrl and Alt need the first, the two lock keys the second.
  const bool shift = (lpKeyState[VK_SHIFT] & 0x80) != 0;
  const bool ctrl = (lpKeyState[VK_CONTROL] & 0x80) != 0;
  const bool alt = (lpKeyState[VK_MENU] & 0x80) != 0;
  const bool caps = (lpKeyState[VK_CAPITAL] & 0x01) != 0;
  const bool numlock = (lpKeyState[VK_NUMLOCK] & 0x01) != 0;
  if (ctrl && alt) return 0;
  // Keypad digits type only with Num Lock on and Ctrl up. VK_NUMPAD7 then gives '0' + 7, which is
  // '7'.
  if (IsNumpadDigit(uVirtKey)) {
    if (!numlock || ctrl) return 0;
    *lpChar = static_cast<WORD>('0' + (uVirtKey - VK_NUMPAD0));
    return 1;
  }
  if (uVirtKey == VK_DECIMAL && !numlock) return 0;
  const KeyDef* k = nullptr;
  // Matches the virtual key exactly and skips rows without characters, so modifiers, function keys
  // and arrows end with no match.
  for (const KeyDef& d : kKeys)
    if (d.vk == uVirtKey && (d.normal || d.shifted)) {
      k = &d;
      break;
    }
  if (!k) return 0;
  if (ctrl) {
    // Ctrl with a letter gives its place in the alphabet: Ctrl+C is 'C' - 'A' + 1 = 3. Shift and
    // Caps Lock play no part.
    if (uVirtKey >= 'A' && uVirtKey <= 'Z') {
      *lpChar = static_cast<WORD>(uVirtKey - 'A' + 1);
      return 1;
    }
    // The other keys that still type something while Ctrl is held. Digits and the remaining
    // punctuation reach the default and produce nothing.
    switch (uVirtKey) {
      case VK_OEM_4: *lpChar = 27; return 1;
      case VK_OEM_5: *lpChar = 28; return 1;
      case VK_OEM_6: *lpChar = 29; return 1;
      case VK_RETURN: *lpChar = 10; return 1;
      case VK_BACK: *lpChar = 127; return 1;
      case VK_SPACE: *lpChar = ' '; return 1;
      case VK_ESCAPE: *lpChar = 27; return 1;
      case VK_TAB: return 0;
      default: return 0;
    }
  }
  char c = shift ? k->shifted : k->normal;
  // Caps Lock affects letters only and reverses Shift for them: with it on, A types 'A' and
  // Shift+A types 'a', while the 1 key still types '1'.
  if (uVirtKey >= 'A' && uVirtKey <= 'Z' && caps) c = shift ? k->normal : k->shifted;
  if (!c) return 0;
  *lpChar = static_cast<WORD>(static_cast<unsigned char>(c));
  return 1;
}

int WINAPI GetKeyNameText(LONG lParam, LPSTR lpString, int cchSize) {
  if (!lpString || cchSize <= 0) return 0;
  // Bits 16 to 23 of lParam hold the scan code, bit 24 the extended flag, and bit 25 asks not to
  // tell left from right.
  UINT scan = (static_cast<DWORD>(lParam) >> 16) & 0xFF;
  bool ext = (lParam & (1 << 24)) != 0;
  bool dontCare = (lParam & (1 << 25)) != 0;
  const KeyDef* k = ByScan(scan, ext);
  const char* name = k ? k->name : nullptr;
  // Only the right-hand modifiers need renaming, because the left-hand rows already carry the
  // neutral names.
  if (k && dontCare) {
    if (k->vk == VK_RSHIFT) name = "Shift";
    else if (k->vk == VK_RCONTROL) name = "Ctrl";
    else if (k->vk == VK_RMENU) name = "Alt";
  }
  if (!name) {
    lpString[0] = 0;
    return 0;
  }
  // Room is kept for the terminator. "Enter" with cchSize 4 is cut to "Ent" and the result is 3,
  // the length without the terminator.
  size_t n = std::min(strlen(name), static_cast<size_t>(cchSize - 1));
  memcpy(lpString, name, n);
  lpString[n] = 0;
  return static_cast<int>(n);
}

// Packs the virtual key into the low byte and the needed modifiers above it: 0x100 for Shift,
// 0x200 for Ctrl. So 'a' gives 0x41, 'A' gives 0x141, and character 3 gives 0x243.
SHORT WINAPI VkKeyScan(CHAR ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<SHORT>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<SHORT>(0x100 | c);
  if (c >= 1 && c <= 26) return static_cast<SHORT>(0x200 | (c - 1 + 'A'));
  for (const KeyDef& k : kKeys) {
    // Skips keypad rows and the duplicate backslash key so that a character resolves to the main
    // block. '*' passes over VK_MULTIPLY and is found as Shift+8, 0x138.
    if (k.extended || IsNumpadDigit(k.vk) || k.vk == VK_MULTIPLY || k.vk == VK_ADD || k.vk == VK_SUBTRACT ||
        k.vk == VK_DECIMAL || k.vk == VK_DIVIDE || k.vk == VK_OEM_102)
      continue;
    if (static_cast<unsigned char>(k.normal) == c) return static_cast<SHORT>(k.vk);
    if (static_cast<unsigned char>(k.shifted) == c) return static_cast<SHORT>(0x100 | k.vk);
  }
  return -1;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg) return FALSE;
  UINT m = lpMsg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP) return FALSE;
  // Key-up messages count as handled but post nothing, since characters come from key-down
  // messages.
  if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
  BYTE keys[256];
  GetKeyboardState(keys);
  WORD ch = 0;
  UINT scan = (static_cast<DWORD>(lpMsg->lParam) >> 16) & 0xFF;
  // Alt alone does not stop ToAscii, so Alt+F yields 'f' and is posted as WM_SYSCHAR. The posted
  // message keeps the key's lParam.
  if (ToAscii(static_cast<UINT>(lpMsg->wParam), scan, keys, &ch, 0) == 1) {
    PostMessage(lpMsg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, lpMsg->lParam);
  } else if (m == WM_SYSKEYDOWN && (keys[VK_MENU] & 0x80) && lpMsg->wParam >= 'A' && lpMsg->wParam <= 'Z') {
    // Alt with a letter: the menu accelerator character.
    PostMessage(lpMsg->hwnd, WM_SYSCHAR, static_cast<WPARAM>(tolower(static_cast<int>(lpMsg->wParam))),
                lpMsg->lParam);
  }
  return TRUE;
}

}  // extern "C"
