// The colour dialog: 48 basic colours, the caller's 16 custom colours, the
// red, green and blue values of the current colour and its preview. It is
// always shown whole (the custom-colour part open).
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <win/kernel.h>

#include "dialogkit.h"

namespace nv::shell {

namespace {

// Control ids in the dialog template. ColourProc tells the controls apart by these alone, so each
// must be unique and differ from IDOK and IDCANCEL.
enum : int { kBasicLabel = 700, kBasic = 720, kCustomLabel = 701, kCustom = 721, kPreview = 722, kRedLabel = 703,
             kGreenLabel = 704, kBlueLabel = 705, kRed = 706, kGreen = 707, kBlue = 708, kAdd = 712 };

// Sent by a cell grid to its dialog: WM_COMMAND with this code, the cell in the grid's selection.
constexpr WORD kCellChosen = 1;
// Grid messages: set the colours (wParam: count | columns << 16, lParam: the
// colours, kept by pointer) and the selected cell (-1: none).
constexpr UINT kSetCells = WM_USER + 1;
constexpr UINT kSetSelected = WM_USER + 2;
constexpr UINT kGetSelected = WM_USER + 3;
const char kCellClass[] = "NvColorCells";

// Laid out row by row, eight to a row. The count of 48 is repeated in ColourProc, both where the
// grid is filled and in the search for the starting colour, so change them together.
const COLORREF kBasicColours[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// ---------------------------------------------------------------- cell grid
struct Cells {
  // Borrowed, never copied: the array must outlive the window, and a change to it shows once the
  // grid is invalidated.
  const COLORREF* colours = nullptr;
  int count = 0;
  int columns = 1;
  int selected = -1;
};

Cells* CellsOf(HWND h) { return reinterpret_cast<Cells*>(GetWindowLongPtr(h, GWLP_USERDATA)); }

// The cell's rectangle in client coordinates, used for both painting and hit testing so the two
// agree. The row count rounds up: 48 cells in 8 columns give (48 + 7) / 8 = 6 rows, and cell 10
// lands in column 2, row 1. Pixels left over by the divisions, at the right and bottom, belong to
// no cell.
RECT CellRect(HWND h, const Cells& c, int i) {
  RECT r;
  GetClientRect(h, &r);
  int rows = (c.count + c.columns - 1) / c.columns;
  int w = (r.right - r.left) / c.columns, hgt = (r.bottom - r.top) / (rows ? rows : 1);
  int col = i % c.columns, row = i / c.columns;
  return RECT{col * w, row * hgt, col * w + w, row * hgt + hgt};
}

LRESULT CALLBACK CellsProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Cells* c = CellsOf(h);
  switch (msg) {
    case WM_NCCREATE:
      // The window owns its Cells from here until WM_NCDESTROY. Messages outside that span find a
      // null pointer, hence the checks on c below.
      SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new Cells));
      return DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY:
      delete c;
      SetWindowLongPtr(h, GWLP_USERDATA, 0);
      return 0;
    case kSetCells:
      if (c) {
        c->count = LOWORD(wp);
        // CellRect divides by the column count, so zero becomes 1.
        c->columns = HIWORD(wp) ? HIWORD(wp) : 1;
        c->colours = reinterpret_cast<const COLORREF*>(lp);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case kSetSelected:
      if (c) {
        // The comparison is signed, so -1 passes and stays "none", while an index past the end
        // also becomes -1.
        c->selected = static_cast<int>(wp) < c->count ? static_cast<int>(wp) : -1;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case kGetSelected:
      return c ? c->selected : -1;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_LBUTTONDOWN:
      if (c && c->colours) {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        for (int i = 0; i < c->count; ++i) {
          RECT r = CellRect(h, *c, i);
          if (PtInRect(&r, p)) {
            c->selected = i;
            InvalidateRect(h, nullptr, TRUE);
            // The selection is stored before this call because the dialog, while handling it,
            // reads the cell back with kGetSelected.
            SendMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), kCellChosen),
                        reinterpret_cast<LPARAM>(h));
            break;
          }
        }
      }
      return 0;
    // WM_PAINT fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (!dc) return 0;
      RECT all;
      GetClientRect(h, &all);
      FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
      if (c && c->colours) {
        for (int i = 0; i < c->count; ++i) {
          RECT r = CellRect(h, *c, i);
          // In a real grid each cell gives up two pixels on every side, and the selection frame
          // below is drawn in that margin. A single cell, the preview, fills its window and gets
          // no frame.
          if (c->count > 1) InflateRect(&r, -2, -2);
          DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
          RECT in = r;
          InflateRect(&in, -2, -2);
          HBRUSH b = CreateSolidBrush(c->colours[i]);
          FillRect(dc, &in, b);
          DeleteObject(b);
          if (i == c->selected && c->count > 1) {
            RECT f = r;
            InflateRect(&f, 2, 2);
            FrameRect(dc, &f, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
          }
        }
      }
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Must run before the dialog is created, since the template names this class. Later calls do
// nothing.
void RegisterCells() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = CellsProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kCellClass;
    RegisterClass(&wc);
  });
}

// ---------------------------------------------------------------- the dialog
struct ColourDialog {
  CHOOSECOLOR* cc;
  COLORREF current = 0;
  // An array of one, so that the preview can be a cell grid pointing at it.
  COLORREF preview[1] = {0};
  // The custom cell, 0 to 15, that the next "Add to custom" overwrites.
  int nextCustom = 0;
  bool updating = false;
  bool ended = false;
};

ColourDialog* Of(HWND dlg) { return reinterpret_cast<ColourDialog*>(GetWindowLongPtr(dlg, DWLP_USER)); }

// Makes c the current colour and repaints the preview. Pass edits as false when the change came
// from the value boxes, so the text being typed is not rewritten.
void SetCurrent(HWND dlg, ColourDialog& d, COLORREF c, bool edits) {
  d.current = c & 0xFFFFFF;
  d.preview[0] = d.current;
  InvalidateRect(GetDlgItem(dlg, kPreview), nullptr, TRUE);
  if (edits) {
    // Each SetDlgItemInt raises EN_CHANGE at once. Without the flag, going from black to (10, 20,
    // 30) would stop at (10, 0, 0): after red is written, the handler would read the old green and
    // blue back into d.current.
    d.updating = true;
    SetDlgItemInt(dlg, kRed, GetRValue(d.current), FALSE);
    SetDlgItemInt(dlg, kGreen, GetGValue(d.current), FALSE);
    SetDlgItemInt(dlg, kBlue, GetBValue(d.current), FALSE);
    d.updating = false;
  }
}

// A value box: 0..255, anything else is clamped; text that is no number counts as 0.
int Channel(HWND dlg, int id) {
  BOOL ok = FALSE;
  // The conversion fails for an empty box, which gives 0, and for a number too large for a UINT,
  // which gives 255 like any other value above the range.
  UINT v = GetDlgItemInt(dlg, id, &ok, FALSE);
  if (!ok) return ItemText(dlg, id).empty() ? 0 : 255;
  return v > 255 ? 255 : static_cast<int>(v);
}

// The only place rgbResult is written, so cancelling leaves the caller's colour as it was.
void Accept(HWND dlg, ColourDialog& d) {
  d.cc->rgbResult = d.current;
  d.ended = true;
  EndDialog(dlg, IDOK);
}

// Puts the dialog's state to the answerer. With no answer the dialog stays open for its user;
// otherwise it ends through the same steps as Cancel or OK.
void AskTheScript(HWND dlg, ColourDialog& d) {
  nv::test::CommonDialogRequest r;
  r.kind = nv::test::CommonDialogRequest::kColor;
  r.dialog = dlg;
  r.owner = d.cc->hwndOwner;
  r.title = "Colour";
  r.color = d.current;
  r.flags = d.cc->Flags;
  nv::test::CommonDialogAnswer a;
  if (!Ask(r, &a)) return;
  if (!a.ok) {
    d.ended = true;
    EndDialog(dlg, IDCANCEL);
    return;
  }
  SetCurrent(dlg, d, a.color, true);
  Accept(dlg, d);
}

INT_PTR CALLBACK ColourProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* d = reinterpret_cast<ColourDialog*>(lp);
    // Stored before the controls are filled, because filling them sends WM_COMMAND back here, and
    // that needs the state.
    SetWindowLongPtr(dlg, DWLP_USER, lp);
    SendDlgItemMessage(dlg, kBasic, kSetCells, MAKEWPARAM(48, 8), reinterpret_cast<LPARAM>(kBasicColours));
    SendDlgItemMessage(dlg, kCustom, kSetCells, MAKEWPARAM(16, 8), reinterpret_cast<LPARAM>(d->cc->lpCustColors));
    SendDlgItemMessage(dlg, kPreview, kSetCells, MAKEWPARAM(1, 1), reinterpret_cast<LPARAM>(d->preview));
    for (int i = 0; i < 48; ++i)
      if (kBasicColours[i] == d->current) {
        SendDlgItemMessage(dlg, kBasic, kSetSelected, static_cast<WPARAM>(i), 0);
        // The first match wins: RGB(64, 0, 64) is in the table at 38 and 46, and 38 is selected.
        break;
      }
    SetCurrent(dlg, *d, d->current, true);
    // Posted rather than called, so the question comes after initialisation has returned.
    if (HaveAnswerer()) PostMessage(dlg, kAskAnswerer, 0, 0);
    return TRUE;
  }
  ColourDialog* d = Of(dlg);
  // Messages that arrive before WM_INITDIALOG have no state yet.
  if (!d) return FALSE;
  switch (msg) {
    case kAskAnswerer:
      AskTheScript(dlg, *d);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      const WORD code = HIWORD(wp);
      // A click on the preview sends the same code, but its id is not accepted here, so it changes
      // nothing.
      if ((id == kBasic || id == kCustom) && code == kCellChosen) {
        int i = static_cast<int>(SendDlgItemMessage(dlg, id, kGetSelected, 0, 0));
        const COLORREF* set = id == kBasic ? kBasicColours : d->cc->lpCustColors;
        // Only one cell of the two grids is selected at a time.
        SendDlgItemMessage(dlg, id == kBasic ? kCustom : kBasic, kSetSelected, static_cast<WPARAM>(-1), 0);
        // Clicking a custom cell also makes it the target of the next add.
        if (id == kCustom && i >= 0) d->nextCustom = i;
        if (i >= 0) SetCurrent(dlg, *d, set[i], true);
        return TRUE;
      }
      if ((id == kRed || id == kGreen || id == kBlue) && code == EN_CHANGE) {
        // Typing 300 makes the channel 255 while the box goes on showing 300.
        if (!d->updating)
          SetCurrent(dlg, *d, RGB(Channel(dlg, kRed), Channel(dlg, kGreen), Channel(dlg, kBlue)), false);
        return TRUE;
      }
      if (id == kAdd) {
        // Writes straight into the caller's array, so added colours remain even if the dialog is
        // then cancelled. After cell 15 the target wraps to 0.
        d->cc->lpCustColors[d->nextCustom] = d->current;
        d->nextCustom = (d->nextCustom + 1) % 16;
        InvalidateRect(GetDlgItem(dlg, kCustom), nullptr, TRUE);
        return TRUE;
      }
      if (id == IDOK) {
        Accept(dlg, *d);
        return TRUE;
      }
      if (id == IDCANCEL) {
        d->ended = true;
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace

}  // namespace nv::shell

using namespace nv::shell;

extern "C" BOOL WINAPI ChooseColor(LPCHOOSECOLOR lpcc) {
  // Cleared first, so that after a FALSE result zero means the user cancelled and anything else
  // names a failure.
  SetExtendedError(0);
  if (!lpcc || lpcc->lStructSize != sizeof(CHOOSECOLOR)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  // The custom grid draws from this array and "Add to custom" writes to it, so it is required and
  // must hold 16 colours.
  if (!lpcc->lpCustColors) {
    SetExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  RegisterCells();
  // Lives on this stack frame; that is enough because the dialog is modal and is gone before the
  // function returns.
  ColourDialog d;
  d.cc = lpcc;
  // The top byte is dropped so the colour can compare equal to an entry of kBasicColours.
  d.current = (lpcc->Flags & CC_RGBINIT) ? (lpcc->rgbResult & 0xFFFFFF) : RGB(0, 0, 0);

  DialogTemplate t("Colour", 226, 170);
  t.Add(kStatic, "&Basic colours:", kBasicLabel, SS_LEFT, 7, 6, 136, 8);
  t.Add(kCellClass, "", kBasic, WS_TABSTOP, 7, 16, 136, 84);
  t.Add(kStatic, "&Custom colours:", kCustomLabel, SS_LEFT, 7, 104, 136, 8);
  t.Add(kCellClass, "", kCustom, WS_TABSTOP, 7, 114, 136, 28);
  t.Add(kCellClass, "", kPreview, 0, 152, 16, 66, 36);
  // Each label directly precedes its value box, because a label's mnemonic moves the focus to the
  // control that follows it.
  t.Add(kStatic, "&Red:", kRedLabel, SS_LEFT, 152, 60, 30, 8);
  t.Add(kEdit, "", kRed, ES_NUMBER | WS_BORDER | WS_TABSTOP, 186, 58, 32, 12);
  t.Add(kStatic, "&Green:", kGreenLabel, SS_LEFT, 152, 76, 30, 8);
  t.Add(kEdit, "", kGreen, ES_NUMBER | WS_BORDER | WS_TABSTOP, 186, 74, 32, 12);
  t.Add(kStatic, "Bl&ue:", kBlueLabel, SS_LEFT, 152, 92, 30, 8);
  t.Add(kEdit, "", kBlue, ES_NUMBER | WS_BORDER | WS_TABSTOP, 186, 90, 32, 12);
  t.Add(kButton, "&Add to custom", kAdd, BS_PUSHBUTTON | WS_TABSTOP, 152, 121, 66, 14);
  t.Add(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 112, 150, 50, 14);
  t.Add(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 168, 150, 50, 14);
  INT_PTR r = DialogBoxIndirectParam(nullptr, t.Get(), lpcc->hwndOwner, ColourProc, reinterpret_cast<LPARAM>(&d));
  // -1 means the dialog could not be created, as opposed to IDCANCEL from the user.
  if (r == -1) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  return r == IDOK ? TRUE : FALSE;
}
