// Internals shared by menus, accelerators, dialogs and message boxes.
//
// Menus have their own lock (MenuLock()). It is never held while a window
// procedure runs, and the window manager's lock is never taken under it (the
// other way round is fine): code copies what it needs under it, lets go, and
// calls out.
#pragma once
#include <win/clipboard.h>
#include <win/dialog.h>
#include <win/menu.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "user_internal.h"

namespace nv::user {

// ------------------------------------------------------------------ templates
// Reads little-endian values and UTF-16 strings out of resource data without
// ever passing its end; a read past the end marks the reader failed.
class TemplateReader {
 public:
  TemplateReader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  const uint8_t* at(size_t off) const { return p_ + off; }
  bool Need(size_t n) {
    if (!ok_ || n > size_ - pos_) ok_ = false;
    return ok_;
  }
  uint16_t Word() {
    if (!Need(2)) return 0;
    uint16_t v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t Dword() {
    uint32_t lo = Word();
    uint32_t hi = Word();
    return lo | (hi << 16);
  }
  int16_t Short() { return static_cast<int16_t>(Word()); }
  // A zero-terminated UTF-16 string as UTF-8.
  std::string String();
  // sz_Or_Ord: none (empty, ord 0), an ordinal (*ord set), or a string.
  std::string StringOrOrdinal(uint16_t* ord);
  void AlignDword() {
    size_t aligned = (pos_ + 3) & ~static_cast<size_t>(3);
    if (aligned > size_) {
      // Padding may be cut off at the very end.
      pos_ = size_;
      return;
    }
    pos_ = aligned;
  }
  void Skip(size_t n) {
    if (Need(n)) pos_ += n;
  }
  void Seek(size_t off) {
    if (off > size_)
      ok_ = false;
    else
      pos_ = off;
  }

 private:
  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Text helpers for mnemonics: the character after the first single "&"
// (upper-cased ASCII), or 0.
char MnemonicOf(const std::string& text);
// The text without "&" prefixes ("&&" stays one "&"), cut at the first tab.
std::string StripPrefix(const std::string& text);

// ------------------------------------------------------------------ menus
struct MenuItem {
  UINT type = MFT_STRING;
  UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT
  UINT id = 0;
  HMENU sub = nullptr;
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
  ULONG_PTR data = 0;
  std::string text;
  HBITMAP bitmap = nullptr;  // MFT_BITMAP's picture or hbmpItem
  RECT rect{};               // last layout, relative to the menu's origin
};

struct Menu {
  HMENU handle = nullptr;
  bool popup = false;
  bool system = false;  // a window's system menu
  std::vector<MenuItem> items;
  DWORD style = 0;
  UINT cyMax = 0;
  HBRUSH back = nullptr;
  DWORD helpId = 0;
  ULONG_PTR data = 0;
  // Where it is shown: the popup window, or the window whose bar it is.
  HWND shownIn = nullptr;
  SIZE size{};  // popup: the whole window; bar: the bar
};

std::mutex& MenuLock();
Menu* FindMenuLocked(HMENU h);

// The bar item at a screen point of the window's bar, or -1.
int MenuBarItemFromPoint(HWND hwnd, POINT screen);
// The bar rectangle of a window in screen coordinates (empty without a bar).
RECT MenuBarScreenRect(HWND hwnd);
// Redraws the bar now.
void RedrawMenuBar(HWND hwnd);

// Popup layout and drawing (menutrack.cpp uses them).
struct MenuMetrics {
  HFONT font = nullptr;
  HFONT bold = nullptr;
  int itemHeight = 0;
  int checkWidth = 0;
  int border = 3;
};
MenuMetrics& Metrics();
// Lays out a popup (sends WM_MEASUREITEM to owner for owner-drawn items) and
// returns its window size.
SIZE LayoutPopup(HMENU menu, HWND owner);
void DrawPopup(HMENU menu, HWND owner, HDC hdc, const RECT& client);
// Draws one item (popup or bar) with its current state.
void DrawMenuItem(HMENU menu, HWND owner, HDC hdc, int index, bool bar, bool selectionOnly);
// The item of a shown popup at a point in the popup's client coordinates, or -1.
int PopupItemFromPoint(HMENU menu, POINT client);
// Copy of an item (false when the menu or index is gone).
bool GetItemCopy(HMENU menu, int index, MenuItem* out);
int ItemCount(HMENU menu);
void SetItemHilite(HMENU menu, int index, bool on);
// Fills the system menu's states from the window's style.
void UpdateSystemMenu(HWND hwnd, HMENU menu);
bool IsSystemMenu(HMENU menu);
void SetShownIn(HMENU menu, HWND hwnd);

// ------------------------------------------------------------------ tracking
void RegisterMenuClass();

// ------------------------------------------------------------------ dialogs
void RegisterDialogClass();
// A popup or child that dialogs manage: the dialog state of hwnd, if any.
bool IsDialogWindow(HWND hwnd);
// The dialog font's base units of a dialog (the system's for other windows).
SIZE DialogBaseUnits(HWND hDlg);
// Runs the modal loop of a dialog until EndDialog; returns its result. The
// module and template name are what the modal-dialog hook is told.
INT_PTR RunModalDialog(HWND hDlg, HWND owner, HINSTANCE inst, LPCSTR templateName);
// Builds a dialog from a template in memory of known size.
HWND CreateDialogFromTemplate(HINSTANCE inst, const void* tmpl, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                              bool modal);
// Mnemonic helper for IsDialogMessage: the control of a dialog whose text has
// the mnemonic ch, searching from after `from`.
HWND FindMnemonicControl(HWND hDlg, HWND from, char ch);

// ------------------------------------------------------------------ sounds
void PlaySoundEvent(const NvSoundEvent& e);

}  // namespace nv::user
