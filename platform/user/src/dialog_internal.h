// Internals of the dialog manager shared by its sources.
#pragma once
#include <unordered_map>

#include "menu_internal.h"

namespace nv::user {

// What the dialog manager keeps per dialog window.
struct DialogInfo {
  HFONT font = nullptr;       // WM_GETFONT's answer
  HFONT ownedFont = nullptr;  // made from the template; deleted with the dialog
  SIZE base{};
  HWND focus = nullptr;    // the control that had the focus when the dialog lost it
  int defId = 0;           // DM_SETDEFID / the template's default push button
  HWND defLook = nullptr;  // the push button now drawn as the default
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND owner = nullptr;
  bool ownerDisabled = false;       // the modal loop disabled the owner
  DWORD style = 0;                  // the template's style
  int filterCode = MSGF_DIALOGBOX;  // what IsDialogMessage tells the filter hooks
};

std::mutex& DialogLock();
std::unordered_map<HWND, DialogInfo>& Dialogs();
// A copy of a dialog's info; false when hwnd is no dialog.
bool GetDialogInfo(HWND hDlg, DialogInfo* out);
template <class F>
void UpdateDialogInfo(HWND hDlg, F f) {
  std::lock_guard<std::mutex> l(DialogLock());
  auto it = Dialogs().find(hDlg);
  if (it != Dialogs().end()) f(it->second);
}

// The WM_GETDLGCODE answer of a control (for msg, or none).
UINT DlgCode(HWND ctl, const MSG* msg);
// Moves the focus to a control of the dialog the way keyboard navigation does:
// an edit's text is selected, a push button becomes the default one.
void DialogSetFocus(HWND hDlg, HWND ctl);
// Makes the push button look follow the focus.
void FixDefaultButton(HWND hDlg, HWND focus);
int MulDivInt(int a, int b, int c);

// Button messages the dialog manager sends (the controls define them publicly).
constexpr UINT kBmGetCheck = 0x00F0;
constexpr UINT kBmSetCheck = 0x00F1;
constexpr UINT kBmSetStyle = 0x00F4;
constexpr UINT kBmClick = 0x00F5;
constexpr UINT kEmSetSel = 0x00B1;
constexpr UINT kBnClicked = 0;

}  // namespace nv::user
