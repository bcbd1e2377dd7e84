// Message boxes (a dialog with the text, the icon of its type and its
// buttons), MessageBeep and the sound sink.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "dialog_internal.h"
#include "user_control.h"

namespace nv::user {

namespace {

std::atomic<bool> g_noOneToAsk{false};

// The answer that loses nothing the user did not choose to keep: No to "Save
// changes?", OK where OK is all there is or goes on, and the buttons that
// leave things as they are.
int AnswerForNoOne(UINT type) {
  // The mask drops the icon and default-button bits. MB_OKCANCEL has no case of its own and is
  // answered with OK by the default.
  switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDNO;
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDIGNORE;
    case MB_CANCELTRYCONTINUE: return IDCONTINUE;
    default: return IDOK;
  }
}

}  // namespace

void SetNoOneToAsk(bool noOne) { g_noOneToAsk.store(noOne); }

// Sounds are dropped while no hooks are installed; hooks that are installed must provide
// playSound.
void PlaySoundEvent(const NvSoundEvent& e) {
  if (const NvUserHooks* hooks = NvUserHooksSlot.load(std::memory_order_acquire)) hooks->playSound(e);
}

// ------------------------------------------------------------------ the box

namespace {

const char kButtonClass[] = "NvMessageBoxButton";
// The font handle and the state bits take 4 bytes each of the 8 extra bytes that
// RegisterButtonClass reserves.
constexpr int kExtraFont = 0;
constexpr int kExtraState = 4;
// kPressed lasts as long as the button holds the capture, kInside only while the pointer is also
// over it. The button is drawn pushed only when both are set.
constexpr LONG_PTR kDefault = 1, kPressed = 2, kInside = 4;

LONG_PTR ButtonState(HWND h) { return GetWindowLongPtr(h, kExtraState); }
// Repaints only on a real change, so mouse moves during a press do not make the button flicker.
void SetButtonState(HWND h, LONG_PTR s) {
  if (ButtonState(h) != s) {
    SetWindowLongPtr(h, kExtraState, s);
    InvalidateRect(h, nullptr, TRUE);
  }
}

void ClickButton(HWND h) {
  HWND parent = GetParent(h);
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), kBnClicked), reinterpret_cast<LPARAM>(h));
}

// The push buttons of a message box: drawn and clicked like the platform's
// buttons, but without needing the controls.
LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_BUTTON | ((ButtonState(h) & kDefault) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    // The dialog manager sends this to move the default frame from one button to another;
    // WM_GETDLGCODE reports the same bit back to it.
    case kBmSetStyle: {
      LONG_PTR s = ButtonState(h) & ~kDefault;
      if ((wp & BS_TYPEMASK) == BS_DEFPUSHBUTTON) s |= kDefault;
      SetButtonState(h, s);
      return 0;
    }
    case kBmClick:
      ClickButton(h);
      return 0;
    case WM_SETFONT:
      SetWindowLongPtr(h, kExtraFont, static_cast<LONG_PTR>(wp));
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtr(h, kExtraFont);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(h);
      // The capture keeps moves and the release coming here after the pointer has left the button,
      // so sliding off before letting go cancels the click.
      SetCapture(h);
      SetButtonState(h, ButtonState(h) | kPressed | kInside);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == h) {
        RECT r;
        GetClientRect(h, &r);
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        LONG_PTR s = ButtonState(h) & ~kInside;
        SetButtonState(h, PtInRect(&r, p) ? s | kInside : s);
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == h) {
        // Read before ReleaseCapture, because that sends WM_CAPTURECHANGED, which clears kInside;
        // read afterwards, a click would be lost.
        bool inside = (ButtonState(h) & kInside) != 0;
        ReleaseCapture();
        if (inside) ClickButton(h);
      }
      return 0;
    case WM_CAPTURECHANGED:
      SetButtonState(h, ButtonState(h) & ~(kPressed | kInside));
      return 0;
    case WM_CHAR:
      if (wp == ' ') ClickButton(h);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (!dc) return 0;
      RECT r;
      GetClientRect(h, &r);
      LONG_PTR s = ButtonState(h);
      bool pushed = (s & kPressed) && (s & kInside);
      FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
      RECT f = r;
      if (s & kDefault) {
        // The default button gets a black frame one pixel wide, and its face shrinks by that pixel
        // so the frame stays visible.
        FrameRect(dc, &f, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&f, -1, -1);
      }
      DrawFrameControl(dc, &f, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
      char text[64];
      GetWindowText(h, text, sizeof text);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(GetWindowLongPtr(h, kExtraFont)));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      RECT t = r;
      if (pushed) OffsetRect(&t, 1, 1);
      DrawText(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      SelectObject(dc, old);
      if (GetFocus() == h) {
        RECT fr = r;
        InflateRect(&fr, -4, -4);
        DrawFocusRect(dc, &fr);
      }
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, msg, wp, lp);
}

void RegisterButtonClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = ButtonProc;
    wc.cbWndExtra = 8;
    wc.style = CS_GLOBALCLASS;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kButtonClass;
    RegisterClass(&wc);
  });
}

// Lives on the stack of ShowBox while the dialog keeps a plain pointer to it in DWLP_USER. That
// holds because the dialog is modal: ShowBox does not return before it is closed.
struct Box {
  std::string text;
  UINT type = 0;
  HWND owner = nullptr;
  std::vector<int> ids;
  HICON icon = nullptr;
  RECT textRect{};
  bool hasCancel = false;
};

const char* ButtonText(int id) {
  switch (id) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "&Abort";
    case IDRETRY:
      return "&Retry";
    case IDIGNORE:
      return "&Ignore";
    case IDYES:
      return "&Yes";
    case IDNO:
      return "&No";
    case IDTRYAGAIN:
      return "&Try Again";
    case IDCONTINUE:
      return "&Continue";
    case IDHELP:
      return "Help";
  }
  return "";
}

// The order is that of the row from left to right and also the one MB_DEFMASK counts in. Help goes
// last so that it does not shift the others.
std::vector<int> ButtonsOf(UINT type) {
  std::vector<int> ids;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      ids = {IDOK, IDCANCEL};
      break;
    case MB_ABORTRETRYIGNORE:
      ids = {IDABORT, IDRETRY, IDIGNORE};
      break;
    case MB_YESNOCANCEL:
      ids = {IDYES, IDNO, IDCANCEL};
      break;
    case MB_YESNO:
      ids = {IDYES, IDNO};
      break;
    case MB_RETRYCANCEL:
      ids = {IDRETRY, IDCANCEL};
      break;
    case MB_CANCELTRYCONTINUE:
      ids = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
      break;
    default:
      ids = {IDOK};
      break;
  }
  if (type & MB_HELP) ids.push_back(IDHELP);
  return ids;
}

LPCSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
      return IDI_ASTERISK;
  }
  return nullptr;
}

void LayOut(HWND hDlg, Box* box) {
  const int margin = 12, gap = 6, buttonH = 23, iconSize = 32;
  HFONT font = reinterpret_cast<HFONT>(SendMessage(hDlg, WM_GETFONT, 0, 0));
  HDC dc = GetDC(hDlg);
  HGDIOBJ old = SelectObject(dc, font);
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // Text wraps at three fifths of the work area but gets at least 200 pixels: an area 1920 wide
  // allows 1152.
  int maxText = std::max<int>(200, (work.right - work.left) * 3 / 5);
  RECT tr{0, 0, maxText, 0};
  // DT_CALCRECT draws nothing and fits tr to the wrapped text. An empty text is measured as a
  // space, so the box keeps the height of one line.
  DrawText(dc, box->text.empty() ? " " : box->text.c_str(), -1, &tr,
           DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  std::vector<int> widths;
  int buttonsW = 0;
  for (int id : box->ids) {
    SIZE s{};
    GetTextExtentPoint32(dc, ButtonText(id), static_cast<int>(strlen(ButtonText(id))), &s);
    int w = std::max<int>(75, s.cx + 16);
    widths.push_back(w);
    buttonsW += w;
  }
  buttonsW += gap * static_cast<int>(box->ids.size() - 1);
  // The caption is read whole too: the title bar's text with room for the
  // close box beside it (a desktop's title font runs a little wider).
  char caption[256] = {};
  GetWindowText(hDlg, caption, sizeof caption);
  SIZE captionSize{};
  GetTextExtentPoint32(dc, caption, static_cast<int>(strlen(caption)), &captionSize);
  // A long caption widens the box only up to the limit for the text, so it cannot push the box
  // across the whole screen.
  const int captionW = std::min<int>(captionSize.cx * 5 / 4 + 2 * GetSystemMetrics(SM_CYCAPTION), maxText);
  SelectObject(dc, old);
  ReleaseDC(hDlg, dc);
  int iconW = box->icon ? iconSize + margin : 0;
  int textH = std::max<int>(tr.bottom - tr.top, box->icon ? iconSize : 0);
  int clientW = std::max({iconW + (tr.right - tr.left), buttonsW, captionW}) + 2 * margin;
  int clientH = margin + textH + margin + buttonH + margin;
  // Text lower than the icon is centred beside it: a line of 16 pixels next to the 32 of the icon
  // starts at 12 + (32 - 16) / 2 = 20.
  int textTop = margin + (box->icon && tr.bottom - tr.top < iconSize ? (iconSize - (tr.bottom - tr.top)) / 2 : 0);
  box->textRect = RECT{margin + iconW, textTop, margin + iconW + (tr.right - tr.left), textTop + (tr.bottom - tr.top)};
  // The buttons, centred in a row at the bottom.
  int x = (clientW - buttonsW) / 2, y = clientH - margin - buttonH;
  // MB_DEFBUTTON2 is 0x100, which becomes index 1. An index past the last button, such as the
  // third of two, falls back to the first.
  UINT defIndex = (box->type & MB_DEFMASK) >> 8;
  if (defIndex >= box->ids.size()) defIndex = 0;
  HWND defButton = nullptr;
  for (size_t i = 0; i < box->ids.size(); ++i) {
    // WS_GROUP on the first button alone makes the row one group, through which the arrow keys can
    // move.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
    HWND b = CreateWindowEx(0, kButtonClass, ButtonText(box->ids[i]), style, x, y, widths[i], buttonH, hDlg,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(box->ids[i])), nullptr, nullptr);
    SendMessage(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (i == defIndex) defButton = b;
    x += widths[i] + gap;
  }
  RECT wr{0, 0, clientW, clientH};
  AdjustWindowRectEx(&wr, static_cast<DWORD>(GetWindowLong(hDlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLong(hDlg, GWL_EXSTYLE)));
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  RECT around = work;
  // A hidden or minimized owner has no useful place on screen, so the box is then centred in the
  // work area.
  if (box->owner && IsWindowVisible(box->owner) && !IsIconic(box->owner)) GetWindowRect(box->owner, &around);
  int px = around.left + ((around.right - around.left) - w) / 2;
  int py = around.top + ((around.bottom - around.top) - h) / 2;
  // The maximum is applied last, so a box larger than the work area still shows its left and top
  // edges.
  px = std::max<int>(work.left, std::min<int>(px, work.right - w));
  py = std::max<int>(work.top, std::min<int>(py, work.bottom - h));
  SetWindowPos(hDlg, nullptr, px, py, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  if (defButton) {
    SendMessage(hDlg, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID(defButton)), 0);
    // BoxProc returns FALSE from WM_INITDIALOG, which tells the dialog manager not to choose the
    // focus, so the default button is recorded here.
    UpdateDialogInfo(hDlg, [&](DialogInfo& d) { d.focus = defButton; });
  }
}

INT_PTR CALLBACK BoxProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG has stored it. Messages sent while the window is being created arrive
  // earlier, hence the null tests below.
  auto* box = reinterpret_cast<Box*>(GetWindowLongPtr(hDlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      box = reinterpret_cast<Box*>(lp);
      SetWindowLongPtr(hDlg, DWLP_USER, lp);
      UpdateDialogInfo(hDlg, [](DialogInfo& d) { d.filterCode = MSGF_MESSAGEBOX; });
      LayOut(hDlg, box);
      // A box with several choices but no Cancel has no answer that closing could stand for, so
      // the close command is greyed.
      if (!box->hasCancel && (box->type & MB_TYPEMASK) != MB_OK)
        EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      return FALSE;  // the default button has the focus already
    }
    case WM_PAINT: {
      if (!box) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hDlg, &ps);
      if (dc) {
        if (box->icon) DrawIcon(dc, 12, 12, box->icon);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(hDlg, WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT r = box->textRect;
        // Apart from DT_CALCRECT the flags must match the measuring call in LayOut, or lines would
        // break elsewhere and no longer fit textRect.
        DrawText(dc, box->text.c_str(), -1, &r, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(dc, old);
      }
      EndPaint(hDlg, &ps);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!box) return FALSE;
      int id = LOWORD(wp);
      if (id == IDHELP) {
        HELPINFO hi{};
        hi.cbSize = sizeof hi;
        hi.iContextType = HELPINFO_WINDOW;
        hi.iCtrlId = IDHELP;
        hi.hItemHandle = reinterpret_cast<HANDLE>(GetDlgItem(hDlg, IDHELP));
        GetCursorPos(&hi.MousePos);
        // Help is not an answer: WM_HELP goes to the owner, or to the box itself without one, and
        // the box stays open.
        SendMessage(box->owner ? box->owner : hDlg, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        return TRUE;
      }
      if (id == IDCANCEL && !box->hasCancel) {
        // Escape and the close box answer OK in a box with OK alone, nothing otherwise.
        if ((box->type & MB_TYPEMASK) == MB_OK) EndDialog(hDlg, IDOK);
        return TRUE;
      }
      // Only the ids of this box's own buttons end it; other commands are used up without effect.
      if (std::find(box->ids.begin(), box->ids.end(), id) != box->ids.end()) EndDialog(hDlg, id);
      return TRUE;
    }
  }
  return FALSE;
}

// The low byte goes first, as the template needs: 0x1234 is stored as 34 12. PutDword likewise
// puts the low word first.
void PutWord(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void PutDword(std::vector<uint8_t>& b, uint32_t v) {
  PutWord(b, static_cast<uint16_t>(v & 0xFFFF));
  PutWord(b, static_cast<uint16_t>(v >> 16));
}

// A UTF-8 string as zero-terminated UTF-16.
void PutString(std::vector<uint8_t>& b, const std::string& s) {
  // Each turn decodes one character: the bytes C3 A9 give (3 << 6) | 0x29 = 0xE9. A stray byte or
  // a sequence cut off by the end becomes U+FFFD and advances by one byte, so the loop always
  // finishes.
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    if (c < 0x80)
      cp = c;
    else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      n = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      n = 3;
    } else if ((c & 0xF8) == 0xF0 && i + 3 < s.size()) {
      cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      n = 4;
    }
    i += n;
    if (cp >= 0x10000) {
      // Characters beyond U+FFFF need two surrogates: U+1F600 leaves 0xF600, whose upper bits give
      // D83D and lower ten bits DE00.
      cp -= 0x10000;
      PutWord(b, static_cast<uint16_t>(0xD800 + (cp >> 10)));
      PutWord(b, static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      PutWord(b, static_cast<uint16_t>(cp));
    }
  }
  PutWord(b, 0);
}

// Builds a dialog template in memory and runs it. The values must follow the layout of DLGTEMPLATE
// exactly. Position and size stay 0 because LayOut sets them when the dialog starts.
int ShowBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  RegisterButtonClass();
  Box box;
  box.text = text ? text : "";
  box.type = type;
  box.owner = owner;
  box.ids = ButtonsOf(type);
  box.hasCancel = std::find(box.ids.begin(), box.ids.end(), IDCANCEL) != box.ids.end();
  if (LPCSTR icon = IconOf(type)) box.icon = LoadIcon(nullptr, icon);
  std::vector<uint8_t> t;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  DWORD ex = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
  PutDword(t, style);
  PutDword(t, ex);
  PutWord(t, 0);  // no items: the box makes its buttons itself
  PutWord(t, 0);
  PutWord(t, 0);
  PutWord(t, 0);
  PutWord(t, 0);
  PutWord(t, 0);  // no menu
  PutWord(t, 0);  // the dialog class
  // Only a null caption gets the default title; an empty one stays empty.
  PutString(t, caption ? caption : "Error");
  PutWord(t, 0x7FFF);  // the message box font
  PutWord(t, 0);
  while (t.size() % 4) t.push_back(0);
  INT_PTR r = DialogBoxIndirectParam(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(t.data()), owner, BoxProc,
                                     reinterpret_cast<LPARAM>(&box));
  // DialogBoxIndirectParam reports failure as -1, which becomes 0, the value by which MessageBox
  // reports failure.
  return r < 0 ? 0 : static_cast<int>(r);
}

}  // namespace

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

void WINAPI NvPlaySoundEvent(const NvSoundEvent* sound) {
  if (sound) PlaySoundEvent(*sound);
}

int WINAPI MessageBoxEx(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, WORD) {
  if (const NvUserHooks* hooks = NvUserHooksSlot.load(std::memory_order_acquire)) {
    // A nonzero answer from the hooks is final, 0 means carry on. The hooks and the answer for no
    // one both come before the owner check, so a bad owner handle fails only when a box would
    // really be shown.
    int answer = hooks->answerMessageBox(hWnd, lpText, lpCaption, uType);
    if (answer) return answer;
  }
  if (g_noOneToAsk.load()) return AnswerForNoOne(uType);
  if (hWnd && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Only the icon bits are passed on, so the sound depends on the icon and not on the buttons.
  MessageBeep(uType & MB_ICONMASK);
  return ShowBox(hWnd, lpText, lpCaption, uType);
}

int WINAPI MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  return MessageBoxEx(hWnd, lpText, lpCaption, uType, 0);
}

BOOL WINAPI MessageBeep(UINT uType) {
  NvSoundEvent e{};
  e.kind = NV_SOUND_MESSAGEBEEP;
  e.type = uType;
  PlaySoundEvent(e);
  return TRUE;
}

}  // extern "C"
