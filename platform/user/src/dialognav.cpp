// Keyboard navigation of dialogs: IsDialogMessage (Tab and Shift+Tab over
// WS_TABSTOP, arrow keys inside WS_GROUP groups, Enter for the default push
// button, Escape as IDCANCEL, mnemonics), GetNextDlgTabItem and
// GetNextDlgGroupItem.
#include <algorithm>

#include "dialog_internal.h"

namespace nv::user {

namespace {

// Turns the keys of a message loop into focus moves, clicks and commands for a dialog.
// IsDialogMessage runs the filter hooks, asks the control under the message through DlgCode which
// keys it keeps, then acts on the rest or dispatches the message itself. Tab goes to the dialog as
// WM_NEXTDLGCTL, arrows pick their target through GetNextDlgGroupItem, and characters go through
// Mnemonic to FindMnemonicControl. Flatten supplies the control order for tabbing and mnemonics,
// and NextInList does the circular search for tab, group and label moves.
DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
DWORD ExStyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_EXSTYLE)); }

bool Usable(HWND h) {
  DWORD s = StyleOf(h);
  return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// The controls of a dialog in tab order: children in z-order, with the
// controls of WS_EX_CONTROLPARENT children (nested dialogs) in their place.
void Flatten(HWND parent, std::vector<HWND>& out, int depth = 0) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // A container is replaced by its children and is not listed itself; one without children is
    // listed as an ordinary control. Beyond 16 nested levels a container is listed too, which
    // bounds the recursion.
    if (depth < 16 && (ExStyleOf(c) & WS_EX_CONTROLPARENT) && GetWindow(c, GW_CHILD)) {
      // A hidden or disabled container takes its whole subtree out, because Usable looks only at a
      // control's own style bits and would accept the children.
      if (Usable(c)) Flatten(c, out, depth + 1);
      continue;
    }
    // Unusable controls are listed too, so a search can still start from one; callers filter the
    // results.
    out.push_back(c);
  }
}

// Searches circularly from the neighbour of from and never returns from itself; null means no
// other entry passes ok.
HWND NextInList(const std::vector<HWND>& list, HWND from, bool previous, bool (*ok)(HWND)) {
  if (list.empty()) return nullptr;
  const int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), from);
  // A from that is not in the list starts just outside it, so the first step lands on entry 0
  // going forward or n - 1 going back.
  int start = it == list.end() ? (previous ? n : -1) : static_cast<int>(it - list.begin());
  for (int k = 1; k <= n; ++k) {
    int i = previous ? start - k : start + k;
    // The remainder of a negative number is negative in C++, hence the second step: with n = 4,
    // going back from entry 0 gives -1, then 3.
    i = ((i % n) + n) % n;
    if (list[static_cast<size_t>(i)] == from) break;
    if (ok(list[static_cast<size_t>(i)])) return list[static_cast<size_t>(i)];
  }
  return nullptr;
}

bool TabStop(HWND h) { return Usable(h) && (StyleOf(h) & WS_TABSTOP); }

bool Mnemonic(HWND hDlg, const MSG* msg) {
  char ch = static_cast<char>(msg->wParam);
  if (msg->wParam >= 0x80 || ch <= ' ') return false;
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  HWND from = GetFocus();
  // With the focus outside the dialog, the search begins at its first control.
  if (from && !IsChild(hDlg, from)) from = nullptr;
  HWND ctl = FindMnemonicControl(hDlg, from, ch);
  if (!ctl) return false;
  UINT code = DlgCode(ctl, nullptr);
  if (code & DLGC_STATIC) {
    // A label: the control after it takes the focus.
    std::vector<HWND> list;
    Flatten(hDlg, list);
    HWND next = NextInList(list, ctl, false, [](HWND h) { return Usable(h) && !(DlgCode(h, nullptr) & DLGC_STATIC); });
    if (next) SendMessage(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    return true;
  }
  // A push button is clicked without a focus request from here; check boxes and radio buttons
  // below are sent the focus first.
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
    SendMessage(ctl, kBmClick, 0, 0);
    return true;
  }
  SendMessage(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ctl), TRUE);
  SendMessage(ctl, kBmClick, 0, 0);
  return true;
}

}  // namespace

HWND FindMnemonicControl(HWND hDlg, HWND from, char ch) {
  std::vector<HWND> list;
  Flatten(hDlg, list);
  if (list.empty()) return nullptr;
  const int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), from);
  int start = it == list.end() ? -1 : static_cast<int>(it - list.begin());
  // Starting after from and running to k = n tests from itself last, so repeated presses cycle
  // through controls sharing a letter, and a sole match is still found.
  for (int k = 1; k <= n; ++k) {
    HWND c = list[static_cast<size_t>((start + k) % n)];
    if (!Usable(c)) continue;
    UINT code = DlgCode(c, nullptr);
    // Only buttons and labels have mnemonics; an edit's text is content, so an ampersand in it
    // must not count.
    if (!(code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON | DLGC_STATIC))) continue;
    if ((code & DLGC_STATIC) && (StyleOf(c) & SS_NOPREFIX)) continue;
    char text[256];
    if (!GetWindowText(c, text, sizeof text)) continue;
    if (MnemonicOf(text) == ch) return c;
  }
  return nullptr;
}

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!IsWindow(hDlg)) return nullptr;
  std::vector<HWND> list;
  Flatten(hDlg, list);
  HWND next = NextInList(list, hCtl, bPrevious != 0, TabStop);
  if (next) return next;
  // The only tab stop is its own successor.
  if (hCtl && TabStop(hCtl)) return hCtl;
  // No tab stop at all: the first usable control, as the focus must go somewhere.
  if (!hCtl) return NextInList(list, nullptr, bPrevious != 0, Usable);
  return hCtl;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!IsWindow(hDlg)) return nullptr;
  HWND parent = hCtl ? GetParent(hCtl) : hDlg;
  // hCtl may sit in a nested container, but that container must lie inside hDlg.
  if (hCtl && (!parent || (parent != hDlg && !IsChild(hDlg, parent)))) return nullptr;
  std::vector<HWND> siblings;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
  if (siblings.empty()) return nullptr;
  if (!hCtl) return NextInList(siblings, nullptr, bPrevious != 0, Usable);
  auto it = std::find(siblings.begin(), siblings.end(), hCtl);
  if (it == siblings.end()) return nullptr;
  // The group: from the last WS_GROUP control at or before hCtl up to the next WS_GROUP control.
  size_t at = static_cast<size_t>(it - siblings.begin());
  // With WS_GROUP on siblings 1 and 4 and hCtl at 2, first becomes 1 and end 4, so the group is 1
  // to 3 and wraps within it. Hidden siblings still mark boundaries.
  size_t first = at;
  while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP)) --first;
  size_t end = at + 1;
  while (end < siblings.size() && !(StyleOf(siblings[end]) & WS_GROUP)) ++end;
  std::vector<HWND> group(siblings.begin() + static_cast<long>(first), siblings.begin() + static_cast<long>(end));
  HWND next = NextInList(group, hCtl, bPrevious != 0, Usable);
  return next ? next : hCtl;
}

// TRUE means the message was handled or already dispatched, so the caller must not dispatch it
// again.
BOOL WINAPI IsDialogMessage(HWND hDlg, LPMSG lpMsg) {
  if (!lpMsg) return FALSE;
  // Every message the dialog's loop sees passes the filter hooks first: this
  // is where a thread hears its thread messages while a dialog runs.
  DialogInfo info;
  GetDialogInfo(hDlg, &info);
  if (CallMsgFilter(lpMsg, info.filterCode)) return TRUE;
  if (!hDlg || !IsWindow(hDlg) || !lpMsg->hwnd) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  switch (lpMsg->message) {
    case WM_KEYDOWN: {
      UINT code = DlgCode(lpMsg->hwnd, lpMsg);
      // Leaving the switch leads to the dispatch at the end, so the control gets the key itself,
      // Enter and Escape included.
      if (code & DLGC_WANTMESSAGE) break;
      switch (lpMsg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          SendMessage(hDlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
          return TRUE;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool previous = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(hDlg, lpMsg->hwnd, previous);
          if (next && next != lpMsg->hwnd) {
            if (DlgCode(next, nullptr) & DLGC_RADIOBUTTON) {
              // Arrows move the choice of an automatic radio group with the focus.
              SetFocus(next);
              // This path bypasses WM_NEXTDLGCTL, so the remembered focus is recorded here.
              UpdateDialogInfo(hDlg, [&](DialogInfo& d) { d.focus = next; });
              if ((StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && SendMessage(next, kBmGetCheck, 0, 0) == 0)
                SendMessage(next, kBmClick, 0, 0);
            } else {
              SendMessage(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
            }
          }
          return TRUE;
        }
        case VK_RETURN: {
          if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            // A focused push button is the one Enter presses.
            if (IsWindowEnabled(lpMsg->hwnd))
              SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(lpMsg->hwnd), kBnClicked),
                          reinterpret_cast<LPARAM>(lpMsg->hwnd));
            return TRUE;
          }
          DWORD def = static_cast<DWORD>(SendMessage(hDlg, DM_GETDEFID, 0, 0));
          HWND button = HIWORD(def) == DC_HASDEFID ? GetDlgItem(hDlg, LOWORD(def)) : nullptr;
          if (HIWORD(def) == DC_HASDEFID) {
            // A default id without a control still sends its command, with a null handle; a
            // disabled default button swallows Enter.
            if (!button || IsWindowEnabled(button))
              SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(LOWORD(def), kBnClicked), reinterpret_cast<LPARAM>(button));
          } else {
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, kBnClicked),
                        reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDOK)));
          }
          return TRUE;
        }
        case VK_ESCAPE:
          // IDCANCEL is sent even when the dialog has no such control.
          SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, kBnClicked),
                      reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
          return TRUE;
      }
      break;
    }
    case WM_CHAR: {
      UINT code = DlgCode(lpMsg->hwnd, lpMsg);
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      if (lpMsg->wParam == '\t' && (code & DLGC_WANTTAB)) break;
      if (Mnemonic(hDlg, lpMsg)) return TRUE;
      break;
    }
    // Unlike WM_CHAR, this does not ask the focused control first, so Alt with a letter works even
    // from an edit that wants characters.
    case WM_SYSCHAR:
      if (Mnemonic(hDlg, lpMsg)) return TRUE;
      break;
  }
  // Translation happens only for messages not consumed above, so a handled Tab or Enter leaves no
  // WM_CHAR behind.
  TranslateMessage(lpMsg);
  DispatchMessage(lpMsg);
  return TRUE;
}

}  // extern "C"
