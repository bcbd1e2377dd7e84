// Shared pieces of the dialog and menu tests: dialog templates built in
// memory, a tiny control class that answers WM_GETDLGCODE like the usual
// controls, and a pump that runs a modeless dialog's messages.
#pragma once
#include <win/dialogtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "user_test_support.h"

// Kinds of the test control, in the low style bits.
enum TestCtlKind : DWORD { kPush = 0, kDefPush = 1, kEdit = 2, kCheck = 3, kLabel = 4, kRadio = 9 };

constexpr UINT kTestBmGetCheck = 0x00F0;
constexpr UINT kTestBmSetCheck = 0x00F1;
constexpr UINT kTestBmSetStyle = 0x00F4;
constexpr UINT kTestBmClick = 0x00F5;
constexpr UINT kTestEmSetSel = 0x00B1;

// Extra cells: 0 checked, 4 default look, 8 the last EM_SETSEL (start | end << 16), 12 font.
inline LRESULT CALLBACK TestCtlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The kind is read from the window's own style on each message, so the low four bits passed at
  // creation decide how the control behaves.
  DWORD kind = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & 0xF;
  switch (msg) {
    case WM_GETDLGCODE:
      switch (kind) {
        case kPush:
        case kDefPush:
          // The answer follows cell 4, not the kind: a kPush control reports itself as the default
          // once kTestBmSetStyle has set the cell.
          return DLGC_BUTTON | (GetWindowLongPtr(h, 4) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case kEdit:
          return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case kCheck:
          return DLGC_BUTTON;
        case kLabel:
          return DLGC_STATIC;
        case kRadio:
          return DLGC_BUTTON | DLGC_RADIOBUTTON;
      }
      return 0;
    case WM_NCCREATE:
      // This seeds the default look from the style, then breaks so that RecordingProc still gets
      // the message and gives the creation result.
      SetWindowLongPtr(h, 4, kind == kDefPush ? 1 : 0);
      break;
    case kTestBmGetCheck:
      return GetWindowLongPtr(h, 0);
    case kTestBmSetCheck:
      SetWindowLongPtr(h, 0, static_cast<LONG_PTR>(wp));
      return 0;
    case kTestBmSetStyle:
      SetWindowLongPtr(h, 4, (wp & 0xF) == 1 ? 1 : 0);
      return 0;
    case kTestEmSetSel:
      // Start 2 and end 5 are stored as 0x00050002; an end of -1 keeps only its low 16 bits,
      // 0xFFFF.
      SetWindowLongPtr(h, 8, static_cast<LONG_PTR>((wp & 0xFFFF) | ((lp & 0xFFFF) << 16)));
      return 0;
    case WM_SETFONT:
      SetWindowLongPtr(h, 12, static_cast<LONG_PTR>(wp));
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtr(h, 12);
    case kTestBmClick: {
      if (kind == kCheck) SetWindowLongPtr(h, 0, !GetWindowLongPtr(h, 0));
      if (kind == kRadio) {
        // An automatic radio button: it takes the check from the rest of its group.
        HWND parent = GetParent(h);
        // Walks back to the nearest sibling with WS_GROUP, or to the first sibling if none has it.
        HWND first = h;
        while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
          HWND prev = GetWindow(first, GW_HWNDPREV);
          if (!prev) break;
          first = prev;
        }
        for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
          // The first control normally carries WS_GROUP itself, so only a later one ends the
          // group. With A (group), B, C, D (group), a click on C clears A and B, sets C and stops
          // at D.
          if (c != first && (GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
          if ((static_cast<DWORD>(GetWindowLong(c, GWL_STYLE)) & 0xF) == kRadio) SetWindowLongPtr(c, 0, c == h);
        }
        (void)parent;
      }
      // Sent after the cells change, so a parent that queries the check state while handling
      // WM_COMMAND sees the new value.
      SendMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), 0), reinterpret_cast<LPARAM>(h));
      return 0;
    }
  }
  return RecordingProc(h, msg, wp, lp);
}

inline const char* TestCtlClass() {
  // Registration runs once, on the first call. DialogTemplateBuilder::Item only names the class,
  // so call this before creating a dialog from such a template.
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = TestCtlProc;
    // Room for the four cells at offsets 0, 4, 8 and 12.
    wc.cbWndExtra = 16;
    wc.lpszClassName = "NvTestCtl";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return "NvTestCtl";
}

// A DLGTEMPLATEEX in memory.
class DialogTemplateBuilder {
 public:
  DialogTemplateBuilder(DWORD style, short x, short y, short cx, short cy, const char* caption, WORD points = 8,
                        const char* face = "MS Sans Serif", DWORD ex = 0) {
    Word(1);
    Word(0xFFFF);
    Dword(0);
    Dword(ex);
    // The flag must agree with the font block below: a reader expects those fields exactly when
    // DS_SETFONT is set, so with zero points the caller's style must not contain it.
    Dword(style | (points ? DS_SETFONT : 0));
    // Kept as an offset because growth of the vector can move the bytes; Item raises the count
    // stored here.
    count_ = b_.size();
    Word(0);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(0);  // menu
    Word(0);  // class
    String(caption);
    if (points) {
      Word(points);
      Word(FW_NORMAL);
      Word(0x0100);  // not italic, character set 1
      String(face);
    }
  }
  // Each item must start on a DWORD boundary, so a 50-byte buffer is first padded to 52.
  DialogTemplateBuilder& Item(DWORD style, short x, short y, short cx, short cy, DWORD id, const char* text,
                              const char* cls = "NvTestCtl", DWORD ex = 0) {
    while (b_.size() % 4) b_.push_back(0);
    Dword(0);
    Dword(ex);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Dword(id);
    String(cls);
    String(text);
    // No creation data follows the item.
    Word(0);
    WORD n = static_cast<WORD>(b_[count_] | (b_[count_ + 1] << 8));
    ++n;
    b_[count_] = static_cast<uint8_t>(n & 0xFF);
    b_[count_ + 1] = static_cast<uint8_t>(n >> 8);
    return *this;
  }
  // The pointer leads into the builder's own buffer, so it holds only while the builder lives and
  // no further Item is added.
  LPCDLGTEMPLATE Get() {
    while (b_.size() % 4) b_.push_back(0);
    return reinterpret_cast<LPCDLGTEMPLATE>(b_.data());
  }

 private:
  // Low byte first: 0x1234 becomes 34 12.
  void Word(WORD w) {
    b_.push_back(static_cast<uint8_t>(w & 0xFF));
    b_.push_back(static_cast<uint8_t>(w >> 8));
  }
  void Dword(DWORD d) {
    Word(static_cast<WORD>(d & 0xFFFF));
    Word(static_cast<WORD>(d >> 16));
  }
  // Widens each char through unsigned char, so codes above 127 are not sign-extended. A null
  // pointer writes just the terminator, like an empty string.
  void String(const char* s) {
    for (; s && *s; ++s) Word(static_cast<unsigned char>(*s));
    Word(0);
  }
  std::vector<uint8_t> b_;
  size_t count_ = 0;
};

// Runs the thread's messages through IsDialogMessage of a modeless dialog.
inline void PumpDialog(HWND hDlg) {
  MSG msg;
  // Stops when the queue is empty; the cap ends the loop even if handlers keep posting messages.
  for (int n = 0; n < 100000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (msg.message == WM_QUIT) {
      // Posts the quit again with its exit code, so that an outer loop can still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // A message that IsDialogMessage has processed must not be translated or dispatched a second
    // time.
    if (!IsDialogMessage(hDlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  NvUserFlushSurfaces();
}
