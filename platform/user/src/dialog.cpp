// Dialogs: templates, creation in dialog units, DefDlgProc, the modal loop,
// EndDialog and the helpers that address a dialog's controls.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <win/assert.h>

#include "dialog_internal.h"
#include "user_control.h"
#include "dlgtemplate.h"
#include "xproc.h"

namespace nv::user {

namespace {

// The top-left corner nearest (x, y) that keeps a w x h pop-up whole on the
// work area of the monitor it lands on.
POINT OnWorkArea(int x, int y, int w, int h) {
  // MonitorFromRect takes the wanted rectangle rather than a point, so a pop-up that straddles two
  // monitors is fitted to the one holding most of it.
  RECT want{x, y, x + w, y + h};
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfo(MonitorFromRect(&want, MONITOR_DEFAULTTONEAREST), &mi);
  // The right-hand limit is applied first and the left edge last, so a window wider than the work
  // area starts at its left edge. On a work area from 0 to 1920, x = 1700 with w = 400 becomes
  // 1520; with w = 2000 the limit is -80 and the result is 0.
  x = std::max<int>(mi.rcWork.left, std::min<int>(x, mi.rcWork.right - w));
  y = std::max<int>(mi.rcWork.top, std::min<int>(y, mi.rcWork.bottom - h));
  return POINT{x, y};
}

// What a pop-up is centred over: its owner while that is shown and not
// minimised (also a window of another process of the session shown on the
// same display), else the work area.
RECT CentreArea(HWND over) {
  RECT area;
  if (over && IsWindowVisible(over) && !IsIconic(over) && GetWindowRect(over, &area)) return area;
  if (over && ForeignWindowRect(over, &area)) return area;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// The window that owns a dialog made for `parent`: the root of one of ours,
// or a top-level window of another process of the session itself (a server
// shows its dialog for its client's window). Null when there is none.
HWND DialogOwnerOf(HWND parent) {
  if (HWND root = GetAncestor(parent, GA_ROOT)) return root;
  xproc::Entry e;
  return xproc::Lookup(parent, &e) ? parent : nullptr;
}

// Turns a class ordinal of an item template into its class name. Null for other values;
// CreateDialogItems then passes the ordinal on as a class atom.
const char* ClassOfOrdinal(uint16_t ord) {
  switch (ord) {
    case 0x80:
      return "Button";
    case 0x81:
      return "Edit";
    case 0x82:
      return "Static";
    case 0x83:
      return "ListBox";
    case 0x84:
      return "ScrollBar";
    case 0x85:
      return "ComboBox";
  }
  return nullptr;
}

// Measures the base units that turn dialog units into pixels: average letter width and text height
// of `font`, or of the system font when it is null.
SIZE BaseUnitsOf(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SIZE s{};
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32(dc, kAlphabet, 52, &s);
  // The previous font goes back before the DC is deleted, so that the caller's font is no longer
  // selected anywhere and can be deleted later.
  SelectObject(dc, old);
  DeleteDC(dc);
  // 52 letters divided by 26 give twice the average width; adding 1 and halving rounds it. A width
  // of 338 gives 13, then 14 / 2 = 7.
  SIZE base{(s.cx / 26 + 1) / 2, tm.tmHeight};
  // At least one pixel each way: DialogBaseUnits takes a width of 0 to mean that no units are
  // recorded.
  if (base.cx <= 0) base.cx = 1;
  if (base.cy <= 0) base.cy = 1;
  return base;
}

// Makes the font a template asks for. The caller owns it; CreateDialogFromTemplate hands it to the
// dialog's record, and WM_NCDESTROY deletes it.
HFONT MakeDialogFont(const DialogTemplate& t) {
  LOGFONT lf{};
  if (t.pointSize == 0x7FFF) {
    // The message box font.
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof ncm;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    return CreateFontIndirect(&ncm.lfMessageFont);
  }
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  if (dpi <= 0) dpi = 96;
  // A negative height asks for the height of the characters rather than of the whole cell. 8
  // points at 96 dpi give 768 / 72, rounded to 11, so lfHeight is -11.
  lf.lfHeight = -MulDivInt(t.pointSize, dpi, 72);
  lf.lfWeight = t.weight;
  lf.lfItalic = t.italic;
  lf.lfCharSet = t.charset;
  std::string face = t.face;
  // DS_SHELLFONT is made of more than one bit, so the whole mask is compared; DS_SETFONT alone
  // must not pass for it.
  if ((t.style & DS_SHELLFONT) == DS_SHELLFONT && face.empty()) face = "MS Shell Dlg";
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face.c_str());
  return CreateFontIndirect(&lf);
}

INT_PTR CallDlgProc(DLGPROC proc, HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
  return proc ? proc(hDlg, msg, wp, lp) : 0;
}

// Records the focused control so that RestoreFocus can return to it. When the focus is outside the
// dialog, the earlier record stays.
void SaveFocus(HWND hDlg) {
  HWND f = GetFocus();
  if (f && IsChild(hDlg, f)) UpdateDialogInfo(hDlg, [&](DialogInfo& d) { d.focus = f; });
}

// Gives the focus back to the control that had it, or the first tab stop.
void RestoreFocus(HWND hDlg, bool select) {
  DialogInfo d;
  if (!GetDialogInfo(hDlg, &d)) return;
  HWND f = d.focus;
  // The recorded control may have been destroyed, moved to another parent, disabled or hidden
  // since, so each is checked before it gets the focus.
  if (!f || !IsWindow(f) || !IsChild(hDlg, f) || !IsWindowEnabled(f) || !IsWindowVisible(f)) {
    f = GetNextDlgTabItem(hDlg, nullptr, FALSE);
    // A control chosen afresh is entered as if by the Tab key, with its text selected; one that
    // merely gets the focus back keeps its selection.
    select = true;
  }
  if (!f) return;
  if (select)
    DialogSetFocus(hDlg, f);
  else
    SetFocus(f);
}

// Handles what the dialog procedure left to the system; DefDlgProc calls it last. Cases that do
// not return here, and other messages, go on to DefWindowProc.
LRESULT DefaultDialog(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wp);
      // The dialog asks itself for its brush, which gives the dialog procedure the chance to
      // choose the background; a null answer falls back to the dialog face colour.
      HBRUSH br = reinterpret_cast<HBRUSH>(SendMessage(hDlg, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(hDlg)));
      if (!br) br = GetSysColorBrush(COLOR_3DFACE);
      RECT r;
      GetClientRect(hDlg, &r);
      FillRect(dc, &r, br);
      return 1;
    }
    case WM_SHOWWINDOW:
      // wp is zero when the window is about to be hidden. The focus is saved before that, while it
      // may still be on a control.
      if (!wp) SaveFocus(hDlg);
      return DefWindowProc(hDlg, msg, wp, lp);
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE)
        RestoreFocus(hDlg, false);
      else
        SaveFocus(hDlg);
      return 0;
    case WM_SETFOCUS:
      // The dialog does not keep the focus itself; it passes it on to one of its controls.
      RestoreFocus(hDlg, false);
      return 0;
    case DM_SETDEFID: {
      if (!IsDialogWindow(hDlg)) return FALSE;
      int id = static_cast<int>(wp);
      UpdateDialogInfo(hDlg, [&](DialogInfo& d) { d.defId = id; });
      // The buttons are redrawn at once, since the new default may have to take the heavy border
      // from the old one.
      FixDefaultButton(hDlg, GetFocus());
      return TRUE;
    }
    case DM_GETDEFID: {
      DialogInfo d;
      // An ended dialog has no default any more. For a window without a record, `d` comes back
      // cleared and the search through the children below decides.
      if (GetDialogInfo(hDlg, &d) && d.ended) return 0;
      if (d.defId) return MAKELONG(d.defId, DC_HASDEFID);
      // Without a default of its own: a push button drawn as the default.
      for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON) return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
      return 0;
    }
    case DM_REPOSITION: {
      // Back inside the work area of its monitor.
      if (GetWindowLong(hDlg, GWL_STYLE) & WS_CHILD) return 0;
      RECT r;
      GetWindowRect(hDlg, &r);
      POINT p = OnWorkArea(r.left, r.top, r.right - r.left, r.bottom - r.top);
      SetWindowPos(hDlg, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    // With LOWORD(lp) set, wp is the control to go to; otherwise wp only gives the direction,
    // nonzero for the previous tab stop.
    case WM_NEXTDLGCTL: {
      HWND target;
      if (LOWORD(lp)) {
        target = reinterpret_cast<HWND>(wp);
      } else {
        HWND f = GetFocus();
        // Without a focused control inside the dialog, the search starts from null, which gives
        // the first tab stop, or the last when going backwards.
        if (!f || !IsChild(hDlg, f)) f = nullptr;
        target = GetNextDlgTabItem(hDlg, f, wp != 0);
      }
      // The target may be a handle supplied by the sender, so it must be inside this dialog before
      // it gets the focus.
      if (target && IsChild(hDlg, target)) {
        // Into a radio group: the checked button of the group takes the focus.
        if (!LOWORD(lp) && (DlgCode(target, nullptr) & DLGC_RADIOBUTTON) &&
            SendMessage(target, kBmGetCheck, 0, 0) == 0) {
          HWND g = target;
          // The walk ends on coming back to the starting button; the bound of 256 ends it as well
          // when the group never leads back there.
          for (int n = 0; n < 256; ++n) {
            g = GetNextDlgGroupItem(hDlg, g, FALSE);
            if (!g || g == target) break;
            if ((DlgCode(g, nullptr) & DLGC_RADIOBUTTON) && SendMessage(g, kBmGetCheck, 0, 0)) {
              target = g;
              break;
            }
          }
        }
        DialogSetFocus(hDlg, target);
      }
      return 0;
    }
    case WM_GETFONT: {
      DialogInfo d;
      if (GetDialogInfo(hDlg, &d)) return reinterpret_cast<LRESULT>(d.font);
      return 0;
    }
    case WM_SETFONT:
      // The template's font stays alive: the controls may still draw with it.
      UpdateDialogInfo(hDlg, [&](DialogInfo& d) { d.font = reinterpret_cast<HFONT>(wp); });
      return 0;
    case WM_CLOSE: {
      // A dialog is not destroyed on close but told of a Cancel click. A disabled Cancel button
      // blocks closing; without such a button the command is still posted, with a null control
      // handle.
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, kBnClicked), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NCDESTROY: {
      // Only the font made from the template is deleted here. One set through WM_SETFONT changes
      // `font` but not `ownedFont`, so it stays the sender's.
      HFONT drop = nullptr;
      {
        // The lock covers only the removal of the record. It must be free before DefWindowProc
        // runs, because the mutex is not recursive and the dialog helpers take it themselves.
        std::lock_guard<std::mutex> l(DialogLock());
        auto it = Dialogs().find(hDlg);
        if (it != Dialogs().end()) {
          drop = it->second.ownedFont;
          Dialogs().erase(it);
        }
      }
      LRESULT r = DefWindowProc(hDlg, msg, wp, lp);
      // Deleted last, once the window has finished its own destruction.
      if (drop) DeleteObject(drop);
      return r;
    }
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return 0;
  }
  return DefWindowProc(hDlg, msg, wp, lp);
}

LRESULT CALLBACK DialogClassProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProc(hDlg, msg, wp, lp); }

}  // namespace

// Computes a * b / c with a 64-bit product, so the multiplication cannot overflow. With positive
// values half the divisor is added first, which rounds to nearest: 5 * 7 / 4 becomes 37 / 4 = 9. A
// zero divisor or a quotient outside int gives -1, which can also be a genuine result.
int MulDivInt(int a, int b, int c) {
  if (c == 0) return -1;
  long long v = static_cast<long long>(a) * b;
  long long half = (c > 0 ? c : -c) / 2;
  long long q = (v >= 0) == (c > 0) ? (v + (v >= 0 ? half : -half)) / c : (v - (v >= 0 ? half : -half)) / c;
  if (q > INT_MAX || q < INT_MIN) return -1;
  return static_cast<int>(q);
}

// Guards the map of dialogs. The mutex is allocated and never deleted, so it remains usable while
// static objects are destroyed at exit. It is not recursive: send no message and call no dialog
// helper while holding it.
std::mutex& DialogLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// The records of all dialogs by window handle. The returned reference may be used only while
// DialogLock is held; it too lives until the process ends.
std::unordered_map<HWND, DialogInfo>& Dialogs() {
  static auto* d = new std::unordered_map<HWND, DialogInfo>;
  return *d;
}

// Copies the record out, so the caller works without the lock, on a snapshot that later updates do
// not change. On a miss `out` is cleared, and callers that ignore the result rely on that.
bool GetDialogInfo(HWND hDlg, DialogInfo* out) {
  std::lock_guard<std::mutex> l(DialogLock());
  auto it = Dialogs().find(hDlg);
  if (it == Dialogs().end()) {
    *out = DialogInfo{};
    return false;
  }
  *out = it->second;
  return true;
}

bool IsDialogWindow(HWND hwnd) {
  std::lock_guard<std::mutex> l(DialogLock());
  return Dialogs().count(hwnd) != 0;
}

// The units of the dialog's own font, or those of the system font for a window that has no record.
SIZE DialogBaseUnits(HWND hDlg) {
  DialogInfo d;
  if (GetDialogInfo(hDlg, &d) && d.base.cx > 0) return d.base;
  LONG b = GetDialogBaseUnits();
  return SIZE{LOWORD(b), HIWORD(b)};
}

// Asks a control which keys it wants and what kind it is. A null `msg` asks in general, not about
// a particular key.
UINT DlgCode(HWND ctl, const MSG* msg) {
  if (!ctl) return 0;
  return static_cast<UINT>(SendMessage(ctl, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// Keeps the default look on one push button: the focused one, or else the button with the dialog's
// default id. With OK as default, moving the focus to Cancel makes Cancel the default button;
// moving on to an edit field gives the look back to OK.
void FixDefaultButton(HWND hDlg, HWND focus) {
  DialogInfo d;
  if (!GetDialogInfo(hDlg, &d)) return;
  UINT code = (focus && IsChild(hDlg, focus)) ? DlgCode(focus, nullptr) : 0;
  HWND want;
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
    want = focus;
  else
    want = d.defId ? GetDlgItem(hDlg, d.defId) : nullptr;
  // The default id may belong to a control that is not a push button; a button style must not be
  // sent to that.
  if (want && !(DlgCode(want, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) want = nullptr;
  HWND old = d.defLook;
  // Nothing changes hands, so no style is sent and nothing is redrawn needlessly.
  if (old == want) return;
  // The button that had the look may be destroyed by now, or have changed its style itself.
  if (old && IsWindow(old) && (DlgCode(old, nullptr) & DLGC_DEFPUSHBUTTON))
    SendMessage(old, kBmSetStyle, BS_PUSHBUTTON, TRUE);
  if (want && !(DlgCode(want, nullptr) & DLGC_DEFPUSHBUTTON)) SendMessage(want, kBmSetStyle, BS_DEFPUSHBUTTON, TRUE);
  UpdateDialogInfo(hDlg, [&](DialogInfo& i) { i.defLook = want; });
}

void DialogSetFocus(HWND hDlg, HWND ctl) {
  if (!ctl) return;
  // Entering an edit field selects its whole text, 0 to -1, so that typing replaces it.
  if (DlgCode(ctl, nullptr) & DLGC_HASSETSEL) SendMessage(ctl, kEmSetSel, 0, -1);
  SetFocus(ctl);
  // Handlers of the focus messages may have moved the focus on, so the control is recorded only if
  // it really holds it.
  if (GetFocus() == ctl) UpdateDialogInfo(hDlg, [&](DialogInfo& d) { d.focus = ctl; });
  FixDefaultButton(hDlg, ctl);
}

// Registers the dialog class once per process, whichever thread comes first; later calls return
// without doing anything.
void RegisterDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = DialogClassProc;
    // Reserves the extra window bytes behind DWLP_DLGPROC and DWLP_MSGRESULT, which DefDlgProc
    // reads and writes.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "#32770";
    RegisterClass(&wc);
    Guard g(Lock());
    // Gives the class the atom its name spells out, so that it also has the number 32770.
    if (WndClass* c = FindClassLocked("#32770", nullptr)) c->atom = 32770;
  });
}

void EnsureSystemClasses() {
  RegisterDialogClass();
  RegisterMenuClass();
}

namespace {

// A dialog's window as its template asks for it: styles, menu, owner and rectangle.
struct DialogFrame {
  DWORD style;
  DWORD ex;
  HMENU menu = nullptr;
  bool child = false;
  HWND owner = nullptr;
  int x = 0, y = 0, w = 0, h = 0;
};

// A window larger than `around` gets an origin outside it, evenly on both sides. Callers pass the
// result through OnWorkArea, which brings it back.
POINT CentredIn(const RECT& around, int w, int h) {
  return POINT{around.left + ((around.right - around.left) - w) / 2,
               around.top + ((around.bottom - around.top) - h) / 2};
}

// Where the dialog's window goes. `r` is its rectangle around a client area
// at 0, 0.
POINT PlaceDialog(const DialogTemplate& t, const DialogFrame& f, SIZE base, const RECT& r, HWND parent) {
  // A pop-up dialog without a place of its own (a template at 0, 0 or at the
  // default position) opens centred over its owner, or the work area.
  const bool unplaced = (t.x == 0 && t.y == 0 && !(f.style & DS_ABSALIGN)) || t.x == static_cast<short>(0x8000);
  if (!f.child && unplaced) {
    const POINT c = CentredIn(CentreArea(f.owner), f.w, f.h);
    return OnWorkArea(c.x, c.y, f.w, f.h);
  }
  // Only a child gets here with the default position, since a pop-up with it was centred above.
  if (t.x == static_cast<short>(0x8000)) return POINT{CW_USEDEFAULT, CW_USEDEFAULT};
  // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
  // height. With base units of 6 x 13, a template position of 10, 10 becomes 15, 16.
  POINT p{MulDivInt(t.x, base.cx, 4), MulDivInt(t.y, base.cy, 8)};
  // A child's position is relative to its parent's client area and needs neither conversion nor
  // fitting to the screen.
  if (f.child) return p;
  // Without DS_ABSALIGN the template counts from the parent's client area; with it, from the
  // screen.
  if (!(f.style & DS_ABSALIGN) && parent) ClientToScreen(parent, &p);
  // r.left and r.top are zero or negative by the width of the frame, so it is the client area, not
  // the frame, that lands on the template's position.
  POINT at{p.x + r.left, p.y + r.top};
  if (f.style & (DS_CENTER | DS_CENTERMOUSE)) {
    RECT around;
    if (f.style & DS_CENTERMOUSE) {
      POINT c;
      GetCursorPos(&c);
      // An empty rectangle at the cursor makes CentredIn put the middle of the dialog there.
      around = RECT{c.x, c.y, c.x, c.y};
    } else {
      around = CentreArea(f.owner);
    }
    at = CentredIn(around, f.w, f.h);
  }
  return OnWorkArea(at.x, at.y, f.w, f.h);
}

// The dialog's window from its template: the menu is loaded here, the
// rectangle sized from the client size in dialog units.
DialogFrame FrameOf(const DialogTemplate& t, HINSTANCE inst, SIZE base, HWND parent) {
  DialogFrame f{t.style, t.exStyle};
  if (f.style & DS_MODALFRAME) f.ex |= WS_EX_DLGMODALFRAME;
  // A dialog used as a page inside another has no caption of its own, and its controls join the
  // tab order of the outer dialog.
  if (f.style & DS_CONTROL) {
    f.style &= ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU);
    f.ex |= WS_EX_CONTROLPARENT;
  }
  if (t.menuOrd)
    f.menu = LoadMenu(inst, MAKEINTRESOURCE(t.menuOrd));
  else if (!t.menu.empty())
    f.menu = LoadMenu(inst, t.menu.c_str());
  RECT r{0, 0, MulDivInt(t.cx, base.cx, 4), MulDivInt(t.cy, base.cy, 8)};
  // Must come after the styles and the menu are settled, because both add to the frame around the
  // client area.
  AdjustWindowRectEx(&r, f.style, f.menu != nullptr, f.ex);
  f.w = r.right - r.left;
  f.h = r.bottom - r.top;
  // When both style bits are set, the dialog counts as a pop-up.
  f.child = (f.style & (WS_CHILD | WS_POPUP)) == WS_CHILD;
  f.owner = parent;
  // A pop-up is owned by a top-level window, so a control given as parent is replaced by its root.
  // A child keeps the parent as given.
  if (!f.child && f.owner) f.owner = DialogOwnerOf(f.owner);
  const POINT at = PlaceDialog(t, f, base, r, parent);
  f.x = at.x;
  f.y = at.y;
  return f;
}

// The controls of the template, in its order; the first that draws itself
// as the default push button becomes the dialog's default. False when the
// dialog is gone, or destroyed because a control could not be made (unless
// the template lets controls fail).
bool CreateDialogItems(HWND hDlg, const DialogTemplate& t, HFONT font, SIZE base, HINSTANCE inst) {
  for (const ItemTemplate& it : t.items) {
    // Creating the previous control, or the messages sent to it, may have destroyed the dialog.
    if (!IsWindow(hDlg)) return false;
    LPCSTR icls = it.clsOrd ? ClassOfOrdinal(it.clsOrd) : it.cls.c_str();
    // No known ordinal: its number is used as a class atom.
    if (!icls) icls = MAKEINTATOM(it.clsOrd);
    LPCSTR text = it.textOrd ? MAKEINTRESOURCE(it.textOrd) : it.text.c_str();
    HWND c = CreateWindowEx(
        it.exStyle | WS_EX_NOPARENTNOTIFY, icls, text, it.style | WS_CHILD, MulDivInt(it.x, base.cx, 4),
        MulDivInt(it.y, base.cy, 8), MulDivInt(it.cx, base.cx, 4), MulDivInt(it.cy, base.cy, 8), hDlg,
        reinterpret_cast<HMENU>(static_cast<uintptr_t>(static_cast<UINT>(it.id))), inst, const_cast<void*>(it.data));
    if (!c) {
      if (t.style & DS_NOFAILCREATE) continue;
      DestroyWindow(hDlg);
      // Set after DestroyWindow, whose message handlers could otherwise overwrite the error code.
      SetLastError(ERROR_INVALID_DATA);
      return false;
    }
    if (font) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON) {
      UpdateDialogInfo(hDlg, [&](DialogInfo& d) {
        // An id of 0 means no default yet. Later default buttons do not replace the first, nor one
        // already set through DM_SETDEFID.
        if (!d.defId) {
          d.defId = static_cast<int>(static_cast<UINT>(it.id));
          d.defLook = c;
        }
      });
    }
  }
  return true;
}

// WM_INITDIALOG, and the default focus when it asks for one: the first tab
// stop (WM_INITDIALOG may have changed the order).
void InitDialog(HWND hDlg, LPARAM param) {
  HWND first = GetNextDlgTabItem(hDlg, nullptr, FALSE);
  // A zero answer means that the dialog procedure placed the focus itself, so it is left alone.
  // The procedure may also have destroyed the dialog.
  if (!SendMessage(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) || !IsWindow(hDlg)) return;
  HWND f = GetNextDlgTabItem(hDlg, nullptr, FALSE);
  if (!f) return;
  if (IsWindowVisible(hDlg)) {
    DialogSetFocus(hDlg, f);
  } else {
    // A hidden dialog takes no focus (nor activation) now; it gets it when shown.
    if (DlgCode(f, nullptr) & DLGC_HASSETSEL) SendMessage(f, kEmSetSel, 0, -1);
    // RestoreFocus finds this record when the dialog is activated.
    UpdateDialogInfo(hDlg, [&](DialogInfo& d) { d.focus = f; });
  }
}

}  // namespace

// Builds a dialog in a fixed order: window, record, dialog procedure, font, controls,
// WM_INITDIALOG, and only then showing it. Messages sent during creation can destroy the window,
// hence the repeated IsWindow checks. Returns null on failure or when the dialog is already gone.
HWND CreateDialogFromTemplate(HINSTANCE inst, const void* data, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                              bool modal) {
  DialogTemplate t;
  if (!data || !ParseDialogTemplate(data, size, &t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  RegisterDialogClass();
  HFONT font = nullptr;
  if (t.style & DS_SETFONT) font = MakeDialogFont(t);
  // Must precede FrameOf, since the size and position of the window depend on these units.
  SIZE base = font ? BaseUnitsOf(font) : SIZE{LOWORD(GetDialogBaseUnits()), HIWORD(GetDialogBaseUnits())};
  const DialogFrame f = FrameOf(t, inst, base, parent);
  LPCSTR cls = t.clsOrd ? MAKEINTATOM(t.clsOrd) : !t.cls.empty() ? t.cls.c_str() : "#32770";
  // WS_VISIBLE is held back so that the dialog first appears with its controls filled in. The
  // dialog procedure is not set yet, so it does not see the messages of the window's creation.
  HWND hDlg = CreateWindowEx(f.ex, cls, t.caption.c_str(), f.style & ~static_cast<DWORD>(WS_VISIBLE), f.x, f.y, f.w,
                             f.h, f.child ? parent : f.owner, f.menu, inst, reinterpret_cast<LPVOID>(param));
  if (!hDlg) {
    // Without a window nothing has taken over the menu and the font, so they are released here.
    if (f.menu) DestroyMenu(f.menu);
    if (font) DeleteObject(font);
    return nullptr;
  }
  {
    // Recorded before any control exists, because CreateDialogItems stores the default button in
    // this record.
    std::lock_guard<std::mutex> l(DialogLock());
    NV_ASSERT(!Dialogs().count(hDlg), "handles are never reused and a dialog is recorded only here");
    DialogInfo& d = Dialogs()[hDlg];
    d.font = font;
    d.ownedFont = font;
    d.base = base;
    d.modal = modal;
    d.owner = f.owner;
    d.style = t.style;
  }
  SetWindowLongPtr(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  // The dialog procedure hears about the font too.
  if (font) SendMessage(hDlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  if (!CreateDialogItems(hDlg, t, font, base, inst)) return nullptr;
  if (!IsWindow(hDlg)) return nullptr;
  InitDialog(hDlg, param);
  if (!IsWindow(hDlg)) return nullptr;
  DialogInfo d;
  GetDialogInfo(hDlg, &d);
  // Not shown when WM_INITDIALOG already ended the dialog, which would make it flash up, nor when
  // the procedure has shown it itself.
  if ((t.style & WS_VISIBLE) && !d.ended && !(GetWindowLong(hDlg, GWL_STYLE) & WS_VISIBLE)) {
    ShowWindow(hDlg, SW_SHOWNORMAL);
    UpdateWindow(hDlg);
  }
  return hDlg;
}

namespace {

// Does nothing while no hooks are installed. The acquire load makes the contents of the hook table
// visible along with its pointer.
void CallModalHook(const NvModalDialog& dialog) {
  if (const NvUserHooks* hooks = NvUserHooksSlot.load(std::memory_order_acquire)) hooks->modalDialogStarts(dialog);
}

}  // namespace

// Runs messages until the dialog is ended or destroyed, or WM_QUIT arrives, then destroys it and
// returns the result given to EndDialog. `owner` gets the idle message and is enabled again if
// still disabled.
INT_PTR RunModalDialog(HWND hDlg, HWND owner, HINSTANCE inst, LPCSTR templateName) {
  DialogInfo d;
  GetDialogInfo(hDlg, &d);
  // A modal dialog is shown even if its template lacks WS_VISIBLE, since the user could not answer
  // it otherwise. One ended during WM_INITDIALOG stays hidden.
  if (!d.ended && !(GetWindowLong(hDlg, GWL_STYLE) & WS_VISIBLE)) {
    ShowWindow(hDlg, SW_SHOWNORMAL);
    UpdateWindow(hDlg);
  }
  // WM_ENTERIDLE carries the dialog's handle: it goes to an owner of ours only.
  const bool idleMsg = !(d.style & DS_NOIDLEMSG) && owner && GetAncestor(owner, GA_ROOT);
  bool idleSent = false;
  bool hookCalled = false;
  for (;;) {
    if (!IsWindow(hDlg)) break;
    // Read anew on each turn: the message just handled may have called EndDialog.
    GetDialogInfo(hDlg, &d);
    if (d.ended) break;
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Called once per dialog, when the queue first runs empty and the dialog has had its first
      // messages. The loop then starts over, as the hook may have posted messages or ended the
      // dialog.
      if (!hookCalled) {
        hookCalled = true;
        CallModalHook(NvModalDialog{hDlg, inst, templateName});
        continue;
      }
      // Sent once per idle period, not on each empty look at the queue; the next message or
      // wake-up starts a new period.
      if (!idleSent) {
        idleSent = true;
        if (idleMsg && IsWindow(owner))
          SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(hDlg));
        bool called = false;
        CallHooks(WH_FOREGROUNDIDLE, HC_ACTION, 0, 0, &called);
        continue;
      }
      WaitMessage();
      idleSent = false;
      continue;
    }
    idleSent = false;
    if (msg.message == WM_QUIT) {
      // Left for the thread's own loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Gives the dialog its keyboard handling, such as Tab, Enter and Esc. What it consumes must
    // not be dispatched a second time.
    if (!IsDialogMessage(hDlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  INT_PTR result = 0;
  // Read before DestroyWindow, which removes the record. A dialog destroyed without EndDialog has
  // none left and yields 0.
  if (GetDialogInfo(hDlg, &d)) result = d.result;
  // EndDialog normally does this and clears the flag; it is still set when, for example, WM_QUIT
  // ended the loop.
  if (d.ownerDisabled && owner && IsWindow(owner)) {
    // Enabled before the dialog goes, so that the owner takes the activation back.
    EnableWindow(owner, TRUE);
    UpdateDialogInfo(hDlg, [&](DialogInfo& i) { i.ownerDisabled = false; });
  }
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  return result;
}

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

namespace {

bool TemplateOf(HINSTANCE inst, LPCSTR name, const void** data, size_t* size) {
  HRSRC res = FindResource(inst, name, RT_DIALOG);
  if (!res) return false;
  *data = LockResource(LoadResource(inst, res));
  *size = SizeofResource(inst, res);
  return *data != nullptr;
}

// A template in memory of unknown size: its end is found while reading it.
constexpr size_t kIndirectLimit = 1u << 20;

INT_PTR DialogBoxFrom(HINSTANCE inst, LPCSTR name, const void* data, size_t size, HWND parent, DLGPROC proc,
                      LPARAM param) {
  HWND owner = parent ? DialogOwnerOf(parent) : nullptr;
  // A parent was named but is no window that can own the dialog. Running without an owner would
  // leave that parent enabled, so the call fails.
  if (parent && !owner) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  // The owner is disabled before the dialog exists, so WM_INITDIALOG already sees it so.
  bool disabled = false;
  // Only an owner that was enabled is disabled and later enabled again; one already disabled, say
  // by an outer modal dialog, stays so.
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabled = true;
  }
  HWND hDlg = CreateDialogFromTemplate(inst, data, size, owner, proc, param, true);
  if (!hDlg) {
    if (disabled) EnableWindow(owner, TRUE);
    return -1;
  }
  // Set only now that the record exists. If WM_INITDIALOG already called EndDialog, the flag was
  // still clear then, and RunModalDialog enables the owner instead.
  UpdateDialogInfo(hDlg, [&](DialogInfo& d) { d.ownerDisabled = disabled; });
  INT_PTR result = RunModalDialog(hDlg, owner, inst, name);
  // Also when the dialog went without EndDialog.
  if (disabled && owner && IsWindow(owner) && !IsWindowEnabled(owner)) EnableWindow(owner, TRUE);
  return result;
}

}  // namespace

extern "C" {

HWND WINAPI CreateDialogIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                                      DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  return CreateDialogFromTemplate(hInstance, lpTemplate, kIndirectLimit, hWndParent, lpDialogFunc, dwInitParam, false);
}

HWND WINAPI CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                              LPARAM dwInitParam) {
  const void* data;
  size_t size;
  if (!TemplateOf(hInstance, lpTemplateName, &data, &size)) return nullptr;
  return CreateDialogFromTemplate(hInstance, data, size, hWndParent, lpDialogFunc, dwInitParam, false);
}

INT_PTR WINAPI DialogBoxIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                                      DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  return DialogBoxFrom(hInstance, nullptr, hDialogTemplate, kIndirectLimit, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR WINAPI DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                              LPARAM dwInitParam) {
  const void* data;
  size_t size;
  // Failure is -1 rather than 0, because 0 can be a result passed to EndDialog.
  if (!TemplateOf(hInstance, lpTemplateName, &data, &size)) return -1;
  return DialogBoxFrom(hInstance, lpTemplateName, data, size, hWndParent, lpDialogFunc, dwInitParam);
}

void WINAPI NvNotifyModalDialog(const NvModalDialog* dialog) {
  if (dialog) CallModalHook(*dialog);
}


// Marks the dialog as ended, stores its result and hides it, but does not destroy it: for a modal
// dialog RunModalDialog does that once it sees the mark. It may be called as early as
// WM_INITDIALOG.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  DialogInfo d;
  if (!GetDialogInfo(hDlg, &d)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  UpdateDialogInfo(hDlg, [&](DialogInfo& i) {
    i.ended = true;
    i.result = nResult;
  });
  // The owner comes back before the dialog goes, so that it takes the activation.
  if (d.ownerDisabled && d.owner && IsWindow(d.owner)) {
    EnableWindow(d.owner, TRUE);
    UpdateDialogInfo(hDlg, [&](DialogInfo& i) { i.ownerDisabled = false; });
  }
  // Hiding the active dialog may pass the activation on; if another window is active,
  // SWP_NOACTIVATE leaves it so.
  SetWindowPos(
      hDlg, nullptr, 0, 0, 0, 0,
      SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | (GetActiveWindow() == hDlg ? 0 : SWP_NOACTIVATE));
  // Wakes the modal loop.
  PostMessage(hDlg, WM_NULL, 0, 0);
  return TRUE;
}

// Offers each message to the dialog procedure first and falls back to DefaultDialog when that
// returns zero. Nonzero means handled, and the answer for the sender is then taken from
// DWLP_MSGRESULT.
LRESULT WINAPI DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hDlg, DWLP_DLGPROC));
  if (proc) {
    // Cleared first, so that a procedure which returns TRUE without setting a result answers 0 and
    // not a value left from an earlier message.
    SetWindowLongPtr(hDlg, DWLP_MSGRESULT, 0);
    INT_PTR r = CallDlgProc(proc, hDlg, Msg, wParam, lParam);
    // The procedure destroyed the dialog, so its extra bytes can no longer be read.
    if (!IsWindow(hDlg)) return r;
    switch (Msg) {
      // These answer with the procedure's own result.
      case WM_COMPAREITEM:
      case WM_VKEYTOITEM:
      case WM_CHARTOITEM:
      case WM_QUERYDRAGICON:
      case WM_INITDIALOG:
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC:
        // WM_INITDIALOG is answered even with zero, which tells InitDialog to leave the focus
        // alone. For the others zero means unhandled, so a null brush leads to the default
        // colours.
        if (r || Msg == WM_INITDIALOG) return r;
        break;
      default:
        if (r) return GetWindowLongPtr(hDlg, DWLP_MSGRESULT);
        break;
    }
    if (Msg == WM_INITDIALOG) return r;
  }
  return DefaultDialog(hDlg, Msg, wParam, lParam);
}

// A missing control answers 0, which the caller cannot tell from a control's own 0.
LRESULT WINAPI SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  return c ? SendMessage(c, Msg, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  if (!c) return FALSE;
  return SetWindowText(c, lpString);
}

UINT WINAPI GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  // Emptied before the control is looked up, so the caller has a valid string even when the
  // control does not exist.
  if (lpString && cchMax > 0) lpString[0] = 0;
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  if (!c || !lpString || cchMax <= 0) return 0;
  return static_cast<UINT>(SendMessage(c, WM_GETTEXT, static_cast<WPARAM>(cchMax), reinterpret_cast<LPARAM>(lpString)));
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  char buf[16];
  // The same bits read differently: 0xFFFFFFFF is written as -1 when signed and as 4294967295
  // otherwise. The longest text, -2147483648, fits the buffer with its terminator.
  if (bSigned)
    snprintf(buf, sizeof buf, "%d", static_cast<int>(uValue));
  else
    snprintf(buf, sizeof buf, "%u", uValue);
  return SetDlgItemText(hDlg, nIDDlgItem, buf);
}

// Reads leading blanks, an optional sign and digits. Since 0 is both a value and the failure
// result, `lpTranslated` tells them apart; it turns TRUE only on success. A signed "-12ab" gives
// -12.
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  if (lpTranslated) *lpTranslated = FALSE;
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  if (!c) return 0;
  int len = static_cast<int>(SendMessage(c, WM_GETTEXTLENGTH, 0, 0));
  // One more than the reported length, for the terminator that WM_GETTEXT writes; a negative
  // length counts as 0.
  std::string text(static_cast<size_t>(std::max(len, 0)) + 1, '\0');
  SendMessage(c, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    if (negative && !bSigned) return 0;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<unsigned>(*p - '0');
    // Checked after each digit: v never exceeds 32 bits before the next step, so the 64-bit sum
    // cannot overflow however many digits follow.
    if (v > 0xFFFFFFFFull) return 0;  // out of range
    ++p;
  }
  // Digits end the number; what follows them is not read, as on the original.
  if (bSigned) {
    // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    if (lpTranslated) *lpTranslated = TRUE;
    long long s = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return static_cast<UINT>(static_cast<int>(s));
  }
  if (lpTranslated) *lpTranslated = TRUE;
  return static_cast<UINT>(v);
}

// Centres an existing window over another, or on the work area when that one is not shown, and
// keeps it on its monitor. Size, z-order and activation stay as they are.
void WINAPI NvCentreWindow(HWND hWnd, HWND hWndOver) {
  RECT me;
  if (!GetWindowRect(hWnd, &me)) return;
  const RECT area = CentreArea(hWndOver);
  const int w = me.right - me.left, h = me.bottom - me.top;
  const POINT p = OnWorkArea((area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2, w, h);
  SetWindowPos(hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND c = GetDlgItem(hDlg, nIDButton);
  if (!c) return FALSE;
  SendMessage(c, kBmSetCheck, uCheck, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  return static_cast<UINT>(SendDlgItemMessage(hDlg, nIDButton, kBmGetCheck, 0, 0));
}

// Sets the check on one control of the id range and clears the rest, so ids 10 to 12 with 11
// chosen leave only 11 checked. An id outside the range clears them all.
BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  if (nIDFirstButton > nIDLastButton) return FALSE;
  for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(c);
    if (id < nIDFirstButton || id > nIDLastButton) continue;
    SendMessage(c, kBmSetCheck, id == nIDCheckButton ? 1 : 0, 0);
  }
  return TRUE;
}

// Converts a rectangle from dialog units to pixels in place, with the units of the dialog's own
// font and the same scaling that placed its controls.
BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  if (!lpRect || !IsWindow(hDlg)) return FALSE;
  SIZE b = DialogBaseUnits(hDlg);
  lpRect->left = MulDivInt(lpRect->left, b.cx, 4);
  lpRect->right = MulDivInt(lpRect->right, b.cx, 4);
  lpRect->top = MulDivInt(lpRect->top, b.cy, 8);
  lpRect->bottom = MulDivInt(lpRect->bottom, b.cy, 8);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits() {
  // Measured once from the system font and kept for the life of the process.
  static SIZE base = BaseUnitsOf(nullptr);
  return MAKELONG(base.cx, base.cy);
}

}  // extern "C"
