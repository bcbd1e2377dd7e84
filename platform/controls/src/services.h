// What the controls take from the rest of the window manager: the clipboard
// for the edit commands, the beep of refused input, and the edit control's
// context menu.
#pragma once
#include <win/user.h>

#include <string>

namespace nv::controls {

bool ClipboardSetText(HWND owner, const std::string& text);
bool ClipboardGetText(HWND owner, std::string* text);
bool ClipboardHasText();
void Beep();

struct EditMenuState {
  bool canUndo = false;
  bool canCut = false;
  bool canCopy = false;
  bool canPaste = false;
  bool canDelete = false;
  bool canSelectAll = false;
};
// Shows the edit control's context menu at a screen point; returns the
// command chosen: WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, EM_SETSEL
// (select all), or 0.
UINT ShowEditMenu(HWND edit, POINT screen, const EditMenuState& state);

}  // namespace nv::controls
