// The clipboard, beeps and the edit context menu, as the controls use them.
#include "services.h"

#include <cstring>

#include <win/clipboard.h>
#include <win/dialog.h>
#include <win/menu.h>
#include <win/system.h>

#include "controls_internal.h"

namespace nv::controls {

// Moves text between strings and the system clipboard and runs the edit control's popup menu. Both
// clipboard transfers follow one order: open, work on a global memory block while it is locked,
// unlock, close. Each open that succeeds is matched by a close, since an open clipboard is denied
// to other windows.
bool ClipboardSetText(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  bool ok = false;
  if (mem) {
    if (void* p = GlobalLock(mem)) {
      memcpy(p, text.c_str(), text.size() + 1);
      GlobalUnlock(mem);
      // A successful SetClipboardData hands the block to the system, so it is freed below only
      // when the call fails.
      ok = SetClipboardData(CF_TEXT, mem) != nullptr;
    }
    if (!ok) GlobalFree(mem);
  }
  CloseClipboard();
  return ok;
}

bool ClipboardGetText(HWND owner, std::string* text) {
  // The format test comes first, so the clipboard isn't opened when it holds no text.
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(owner)) return false;
  bool ok = false;
  if (HANDLE mem = GetClipboardData(CF_TEXT)) {
    if (auto* p = static_cast<const char*>(GlobalLock(mem))) {
      // The block may lack its terminator: never read past its size.
      size_t size = GlobalSize(mem);
      *text = std::string(p, strnlen(p, size));
      GlobalUnlock(mem);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

bool ClipboardHasText() { return IsClipboardFormatAvailable(CF_TEXT) != 0; }

void Beep() { MessageBeep(0xFFFFFFFF); }

UINT ShowEditMenu(HWND edit, POINT screen, const EditMenuState& st) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  auto add = [&](UINT id, const char* text, bool enabled) {
    AppendMenu(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, text);
  };
  add(WM_UNDO, "&Undo", st.canUndo);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  add(WM_CUT, "Cu&t", st.canCut);
  add(WM_COPY, "&Copy", st.canCopy);
  add(WM_PASTE, "&Paste", st.canPaste);
  add(WM_CLEAR, "&Delete", st.canDelete);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  add(EM_SETSEL, "Select &All", st.canSelectAll);
  // TPM_RETURNCMD makes the call return the chosen id, and 0 when the menu is dismissed;
  // TPM_NONOTIFY keeps menu messages from the edit window. The caller must therefore act on the
  // result itself.
  UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                                              screen.x, screen.y, 0, edit, nullptr));
  DestroyMenu(menu);
  return cmd;
}

}  // namespace nv::controls
