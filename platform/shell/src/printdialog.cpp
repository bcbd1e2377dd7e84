// The print dialog and its setup mode: where the pages go (a PDF file, PNG files or a printer of
// the spooler), which pages, how many copies, on what paper and which way up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <win/kernel.h>

#include "dialogkit.h"

namespace nv::shell {

namespace {

// CheckRadioButton takes a first and a last id and clears what lies between them, so kAll to
// kPages and kPortrait to kLandscape must stay consecutive and in this order.
enum : int { kDestLabel = 800, kDest = 801, kFileLabel = 802, kFile = 803, kRangeGroup = 804, kAll = 805,
             kSelection = 806, kPages = 807, kFrom = 808, kToLabel = 809, kTo = 810, kCopiesLabel = 811,
             kCopies = 812, kPaperLabel = 813, kPaper = 814, kOrientGroup = 815, kPortrait = 816,
             kLandscape = 817 };

// The position in this table is also the index in the paper combo box, which is filled in this
// order and has no sorting style. Show turns a paper id into an index and Read turns the index
// back into an id, so a new paper needs just a new row.
const struct {
  short id;
  const char* name;
} kPapers[] = {{DMPAPER_A4, "A4"}, {DMPAPER_LETTER, "Letter"}, {DMPAPER_LEGAL, "Legal"}, {DMPAPER_A3, "A3"},
               {DMPAPER_A5, "A5"}};

// What the dialog shows and what it hands back.
struct Choice {
  // Starts zeroed; Initial fills it with the defaults before the caller's settings are laid over
  // them.
  DEVMODE dm{};
  std::string printer;
  std::string file;
  enum { kAllPages, kSelectionOnly, kRange } range = kAllPages;
  // Page numbers count as the caller counts them, within nMinPage to nMaxPage. They mean something
  // to the caller when the range is kRange.
  int from = 1, to = 1, copies = 1;
};

// Lives on the stack of PrintDlg for as long as the modal dialog runs. The dialog holds a pointer
// to it in DWLP_USER, and Read stores an accepted choice in it for PrintDlg to return.
struct PrintDialog {
  PRINTDLG* pd;
  Choice c;
  bool setup;
};

// Null until WM_INITDIALOG has stored the pointer, so the dialog procedure has to check it.
PrintDialog* Of(HWND dlg) { return reinterpret_cast<PrintDialog*>(GetWindowLongPtr(dlg, DWLP_USER)); }

// An unset or empty HOME falls back to /tmp. With HOME=/home/u the PNG printer gives
// /home/u/print.png and any other printer gives /home/u/print.pdf.
std::string DefaultFile(const std::string& printer) {
  const char* home = getenv("HOME");
  std::string dir = home && *home ? home : "/tmp";
  return dir + (printer == NV_PRINTER_PNG ? "/print.png" : "/print.pdf");
}

// The settings passed in (hDevMode, hDevNames), else the defaults.
Choice Initial(const PRINTDLG& pd) {
  Choice c;
  // The defaults come first, so they stand when the caller passes no block or one too small to
  // hold a DEVMODE.
  NvGdiDefaultDevMode(&c.dm);
  if (pd.hDevMode && GlobalSize(pd.hDevMode) >= sizeof(DEVMODE)) {
    if (auto* dm = static_cast<DEVMODE*>(GlobalLock(pd.hDevMode))) {
      c.dm = *dm;
      // The name comes from the caller's memory and is read as a C string just below, so it is
      // terminated here whatever the block held.
      c.dm.dmDeviceName[CCHDEVICENAME - 1] = 0;
      GlobalUnlock(pd.hDevMode);
    }
  }
  c.printer = c.dm.dmDeviceName[0] ? c.dm.dmDeviceName : NV_PRINTER_PDF;
  size_t size = pd.hDevNames ? GlobalSize(pd.hDevNames) : 0;
  // A block no larger than the header has no room for texts, so the printer and file found so far
  // are kept.
  if (size > sizeof(DEVNAMES)) {
    if (auto* dn = static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames))) {
      const char* base = reinterpret_cast<const char*>(dn);
      // Texts are read only inside the block, and only up to its end.
      auto text = [&](WORD off) {
        if (off < sizeof(DEVNAMES) || off >= size) return std::string();
        return std::string(base + off, strnlen(base + off, size - off));
      };
      // The name in DEVNAMES wins over the one in DEVMODE, which has a fixed length and may hold a
      // shortened name.
      std::string dev = text(dn->wDeviceOffset);
      if (!dev.empty()) c.printer = dev;
      c.file = text(dn->wOutputOffset);
      GlobalUnlock(pd.hDevNames);
    }
  }
  // Comes after the printer is settled, because the extension depends on it.
  if (c.file.empty()) c.file = DefaultFile(c.printer);
  // A positive dmCopies counts if the caller asked for the copies in the settings. Otherwise
  // nCopies is used, and 0 there means one copy.
  c.copies = (pd.Flags & PD_USEDEVMODECOPIES) && c.dm.dmCopies > 0 ? c.dm.dmCopies : (pd.nCopies ? pd.nCopies : 1);
  // Zero stands for not given: with nMinPage 1, nMaxPage 9 and both page fields 0, the dialog
  // starts with 1 to 9.
  c.from = pd.nFromPage ? pd.nFromPage : pd.nMinPage;
  c.to = pd.nToPage ? pd.nToPage : pd.nMaxPage;
  // If both flags are set the selection wins, as it is tested last.
  if (pd.Flags & PD_PAGENUMS) c.range = Choice::kRange;
  if (pd.Flags & PD_SELECTION) c.range = Choice::kSelectionOnly;
  return c;
}

// Fills the controls from the choice. The combo boxes must have their entries by then, since the
// paper is selected by index. A paper missing from kPapers leaves that box without a selection.
void Show(HWND dlg, const PrintDialog& d) {
  SetDlgItemText(dlg, kDest, d.c.printer.c_str());
  SetDlgItemText(dlg, kFile, d.c.file.c_str());
  for (size_t i = 0; i < sizeof kPapers / sizeof kPapers[0]; ++i)
    if (kPapers[i].id == d.c.dm.dmPaperSize) SendDlgItemMessage(dlg, kPaper, CB_SETCURSEL, i, 0);
  CheckRadioButton(dlg, kPortrait, kLandscape,
                   d.c.dm.dmOrientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
  // The setup form has no range or copies controls, so there is nothing more to fill.
  if (d.setup) return;
  CheckRadioButton(dlg, kAll, kPages,
                   d.c.range == Choice::kRange ? kPages : d.c.range == Choice::kSelectionOnly ? kSelection : kAll);
  SetDlgItemInt(dlg, kFrom, d.c.from, FALSE);
  SetDlgItemInt(dlg, kTo, d.c.to, FALSE);
  SetDlgItemInt(dlg, kCopies, d.c.copies, FALSE);
}

// Reads the controls; false (after telling the user) when they hold something unusable.
bool Read(HWND dlg, PrintDialog& d) {
  // Works on a copy, so that a rejected input leaves d.c as it was.
  Choice c = d.c;
  c.printer = ItemText(dlg, kDest);
  c.file = ItemText(dlg, kFile);
  LRESULT paper = SendDlgItemMessage(dlg, kPaper, CB_GETCURSEL, 0, 0);
  // With nothing selected the index is CB_ERR (-1), and the paper size from the passed settings is
  // kept.
  if (paper >= 0 && paper < static_cast<LRESULT>(sizeof kPapers / sizeof kPapers[0]))
    c.dm.dmPaperSize = kPapers[paper].id;
  c.dm.dmOrientation = IsDlgButtonChecked(dlg, kLandscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  std::string problem;
  // Three kinds of destination: the file printers need a file name, the recorder needs neither a
  // file nor a spooler, and any other name is taken for a printer of the spooler.
  bool toFile = c.printer == NV_PRINTER_PDF || c.printer == NV_PRINTER_PNG;
  bool builtIn = toFile || c.printer == NV_PRINTER_RECORDER;
  if (c.printer.empty())
    problem = "Choose where to print.";
  else if (toFile && c.file.empty())
    problem = "Enter the name of the file to print to.";
  else if (!builtIn && !NvGdiHaveSpooler())
    problem = "There is no printer \"" + c.printer + "\": the print spooler (lp) is not installed.";
  // Runs only if the destination is usable, so the user hears about one problem at a time. In
  // setup mode these controls do not exist.
  if (!d.setup && problem.empty()) {
    BOOL ok1 = FALSE, ok2 = FALSE, ok3 = FALSE;
    c.range = IsDlgButtonChecked(dlg, kPages) ? Choice::kRange
              : IsDlgButtonChecked(dlg, kSelection) ? Choice::kSelectionOnly : Choice::kAllPages;
    c.copies = static_cast<int>(GetDlgItemInt(dlg, kCopies, &ok3, FALSE));
    // A number above the int range turns negative in the cast and is refused by the lower limit.
    if (!ok3 || c.copies < 1 || c.copies > 999) problem = "The number of copies must be from 1 to 999.";
    // The page fields are read just for a page range. With another range chosen, whatever they
    // hold is ignored and the earlier page numbers stay.
    if (c.range == Choice::kRange && problem.empty()) {
      c.from = static_cast<int>(GetDlgItemInt(dlg, kFrom, &ok1, FALSE));
      c.to = static_cast<int>(GetDlgItemInt(dlg, kTo, &ok2, FALSE));
      int lo = d.pd->nMinPage, hi = d.pd->nMaxPage;
      // Both ends are inclusive. With pages 1 to 5 allowed, 3 to 5 passes, 3 to 7 fails on the
      // upper limit and 4 to 2 fails on the order.
      if (!ok1 || !ok2 || c.from > c.to || c.from < lo || c.to > hi)
        problem = "The pages must be a range from " + std::to_string(lo) + " to " + std::to_string(hi) + ".";
    }
  }
  if (!problem.empty()) {
    MessageBox(dlg, problem.c_str(), d.setup ? "Print Setup" : "Print", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // A longer name is cut to fit dmDeviceName. The full name stays in c.printer and travels in
  // DEVNAMES, which Initial prefers when the settings come back.
  std::snprintf(c.dm.dmDeviceName, sizeof c.dm.dmDeviceName, "%s", c.printer.c_str());
  c.dm.dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
  // An explicit length or width takes precedence over dmPaperSize, so these flags are cleared to
  // let the chosen paper count.
  c.dm.dmFields &= ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH);
  c.dm.dmCopies = static_cast<short>(c.copies);
  d.c = c;
  return true;
}

// Common end of the OK button and of a scripted answer. When Read refuses the input, the dialog
// stays open and a script is asked again, since no user may be there to correct it.
void Accept(HWND dlg, PrintDialog& d) {
  if (Read(dlg, d)) {
    EndDialog(dlg, IDOK);
  } else if (HaveAnswerer()) {
    PostMessage(dlg, kAskAnswerer, 0, 0);
  }
}

// Describes the dialog to the script, puts its answer into the controls and then goes the way of
// the OK button, so the answer passes the same checks as a user's input. An empty text or a zero
// number in the answer leaves the control alone.
void AskTheScript(HWND dlg, PrintDialog& d) {
  nv::test::CommonDialogRequest r;
  r.kind = d.setup ? nv::test::CommonDialogRequest::kPrintSetup : nv::test::CommonDialogRequest::kPrint;
  r.dialog = dlg;
  r.owner = d.pd->hwndOwner;
  r.title = d.setup ? "Print Setup" : "Print";
  r.flags = d.pd->Flags;
  r.printer = ItemText(dlg, kDest);
  r.file = ItemText(dlg, kFile);
  // Pages, copies, paper and orientation come from d.c, not from the controls. When the script is
  // asked again after a refusal, they are still the initial values, while printer and file show
  // what the controls hold now.
  r.fromPage = d.c.from;
  r.toPage = d.c.to;
  r.minPage = d.pd->nMinPage;
  r.maxPage = d.pd->nMaxPage;
  r.copies = d.c.copies;
  r.paper = d.c.dm.dmPaperSize;
  r.orientation = d.c.dm.dmOrientation;
  nv::test::CommonDialogAnswer a;
  // Without an answer the dialog simply stays open.
  if (!Ask(r, &a)) return;
  if (!a.ok) {
    EndDialog(dlg, IDCANCEL);
    return;
  }
  if (!a.printer.empty()) SetDlgItemText(dlg, kDest, a.printer.c_str());
  if (!a.text.empty()) SetDlgItemText(dlg, kFile, a.text.c_str());
  for (size_t i = 0; i < sizeof kPapers / sizeof kPapers[0]; ++i)
    if (a.paper && kPapers[i].id == a.paper) SendDlgItemMessage(dlg, kPaper, CB_SETCURSEL, i, 0);
  if (a.orientation)
    CheckRadioButton(dlg, kPortrait, kLandscape, a.orientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
  if (!d.setup) {
    if (a.copies) SetDlgItemInt(dlg, kCopies, static_cast<UINT>(a.copies), FALSE);
    // A script can no more pick a disabled choice than a user can.
    if (a.selection && !(d.pd->Flags & PD_NOSELECTION)) CheckRadioButton(dlg, kAll, kPages, kSelection);
    // Comes after the selection, so a page range wins if the answer has both. A missing last page
    // means a single page: from 3 and to 0 prints 3 to 3.
    if (a.fromPage && !(d.pd->Flags & PD_NOPAGENUMS)) {
      CheckRadioButton(dlg, kAll, kPages, kPages);
      SetDlgItemInt(dlg, kFrom, static_cast<UINT>(a.fromPage), FALSE);
      SetDlgItemInt(dlg, kTo, static_cast<UINT>(a.toPage ? a.toPage : a.fromPage), FALSE);
    }
  }
  Accept(dlg, d);
}

// Dialog procedure for both modes. The choice leaves it through d.c, and the dialog's result is
// IDOK only after Read has accepted the controls.
INT_PTR CALLBACK PrintProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* d = reinterpret_cast<PrintDialog*>(lp);
    // Stored before any control is touched, because filling the controls already sends WM_COMMAND
    // back to this procedure.
    SetWindowLongPtr(dlg, DWLP_USER, lp);
    SendDlgItemMessage(dlg, kDest, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NV_PRINTER_PDF));
    SendDlgItemMessage(dlg, kDest, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NV_PRINTER_PNG));
    for (const auto& p : kPapers) SendDlgItemMessage(dlg, kPaper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name));
    Show(dlg, *d);
    if (!d->setup) {
      if (d->pd->Flags & PD_NOSELECTION) EnableWindow(GetDlgItem(dlg, kSelection), FALSE);
      if (d->pd->Flags & PD_NOPAGENUMS)
        for (int id : {kPages, kFrom, kTo}) EnableWindow(GetDlgItem(dlg, id), FALSE);
    }
    // Posted rather than called, so that the dialog is fully set up before the script may end it.
    if (HaveAnswerer()) PostMessage(dlg, kAskAnswerer, 0, 0);
    return TRUE;
  }
  PrintDialog* d = Of(dlg);
  // Messages can arrive before WM_INITDIALOG, when there is no state yet.
  if (!d) return FALSE;
  switch (msg) {
    case kAskAnswerer:
      AskTheScript(dlg, *d);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        Accept(dlg, *d);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      // Typing a page number selects the page range. The focus test keeps the EN_CHANGE caused by
      // Show filling the fields from doing the same.
      if ((LOWORD(wp) == kFrom || LOWORD(wp) == kTo) && HIWORD(wp) == EN_CHANGE && GetFocus() == (HWND)lp)
        CheckRadioButton(dlg, kAll, kPages, kPages);
      return FALSE;
  }
  return FALSE;
}

// Hands the choice back: new setting blocks (the old ones are freed), flags, pages and a DC.
BOOL Return(PRINTDLG* pd, const Choice& c) {
  // Both blocks are made before the caller's structure is changed, so running out of memory leaves
  // its old handles in place.
  HGLOBAL dm = GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVMODE));
  // Three texts, each with its NUL: driver, device, output. The offsets below follow this order.
  std::string texts = std::string("nvprint") + '\0' + c.printer + '\0' + c.file + '\0';
  HGLOBAL dn = GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVNAMES) + texts.size());
  if (!dm || !dn) {
    if (dm) GlobalFree(dm);
    if (dn) GlobalFree(dn);
    SetExtendedError(CDERR_MEMALLOCFAILURE);
    return FALSE;
  }
  *static_cast<DEVMODE*>(GlobalLock(dm)) = c.dm;
  GlobalUnlock(dm);
  auto* names = static_cast<DEVNAMES*>(GlobalLock(dn));
  names->wDriverOffset = sizeof(DEVNAMES);
  // The 8 is "nvprint" and its NUL. With a printer name of 5 characters the device text starts 8
  // bytes after the header and the output text 14 bytes after it (8 + 5 + 1).
  names->wDeviceOffset = static_cast<WORD>(sizeof(DEVNAMES) + 8);
  names->wOutputOffset = static_cast<WORD>(names->wDeviceOffset + c.printer.size() + 1);
  names->wDefault = c.printer == NV_PRINTER_PDF ? DN_DEFAULTPRN : 0;
  std::memcpy(reinterpret_cast<char*>(names) + sizeof(DEVNAMES), texts.data(), texts.size());
  GlobalUnlock(dn);

  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    // The DC is made before the old blocks are freed, so a failure here still leaves the caller's
    // handles valid and needs just the new ones released.
    HDC hdc = CreateDC(nullptr, c.printer.c_str(), c.file.c_str(), &c.dm);
    if (!hdc) {
      GlobalFree(dm);
      GlobalFree(dn);
      SetExtendedError(PDERR_CREATEICFAILURE);
      return FALSE;
    }
    pd->hDC = hdc;
  }
  // From here nothing can fail. The old blocks go and the caller owns the new ones.
  if (pd->hDevMode) GlobalFree(pd->hDevMode);
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  pd->hDevMode = dm;
  pd->hDevNames = dn;
  // Setup and the default query return settings only; the caller's page numbers, copies and range
  // flags stay untouched.
  if (!(pd->Flags & PD_PRINTSETUP) && !(pd->Flags & PD_RETURNDEFAULT)) {
    // Both flags are cleared first, because neither flag set is how "all pages" is reported.
    pd->Flags &= ~static_cast<DWORD>(PD_PAGENUMS | PD_SELECTION);
    if (c.range == Choice::kRange) pd->Flags |= PD_PAGENUMS;
    if (c.range == Choice::kSelectionOnly) pd->Flags |= PD_SELECTION;
    pd->nFromPage = static_cast<WORD>(c.from);
    pd->nToPage = static_cast<WORD>(c.to);
    // The copies are the printer's to make when asked for in the settings; else the caller's.
    pd->nCopies = (pd->Flags & PD_USEDEVMODECOPIES) ? 1 : static_cast<WORD>(c.copies);
  }
  return TRUE;
}

}  // namespace

}  // namespace nv::shell

using namespace nv::shell;

extern "C" BOOL WINAPI PrintDlg(LPPRINTDLG lppd) {
  // Cleared at the start, so that FALSE with error 0 tells the caller the user cancelled.
  SetExtendedError(0);
  if (!lppd || lppd->lStructSize != sizeof(PRINTDLG)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  // Answers with the defaults and shows no dialog. The caller must pass both handles as null, as
  // the call creates them.
  if (lppd->Flags & PD_RETURNDEFAULT) {
    if (lppd->hDevMode || lppd->hDevNames) {
      SetExtendedError(PDERR_RETDEFFAILURE);
      return FALSE;
    }
    PRINTDLG plain = *lppd;
    return Return(lppd, Initial(plain));
  }
  // No page could satisfy such limits, so the dialog is not opened at all.
  if (lppd->nMinPage > lppd->nMaxPage) {
    SetExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  PrintDialog d{lppd, Initial(*lppd), (lppd->Flags & PD_PRINTSETUP) != 0};
  DialogTemplate t(d.setup ? "Print Setup" : "Print", 250, d.setup ? 122 : 176);
  t.Add(kStatic, "&Destination:", kDestLabel, SS_LEFT, 7, 9, 50, 8);
  t.Add(kComboBox, "", kDest, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 60, 7, 183, 60);
  t.Add(kStatic, "&File:", kFileLabel, SS_LEFT, 7, 27, 50, 8);
  t.Add(kEdit, "", kFile, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 25, 183, 12);
  // Running top of the next block of controls. For printing it goes 44, 114, 156, and the buttons
  // end at 170 of 176; setup skips the range block, so its buttons start at 86.
  short y = 44;
  if (!d.setup) {
    t.Add(kButton, "Print range", kRangeGroup, BS_GROUPBOX, 7, y, 130, 62);
    // WS_GROUP starts a group for the arrow keys and the automatic radio buttons, and the next
    // control with WS_GROUP ends it. Here that is kFrom, so the three choices exclude each other
    // and nothing else.
    t.Add(kButton, "&All", kAll, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, y + 12, 100, 10);
    t.Add(kButton, "S&election", kSelection, BS_AUTORADIOBUTTON, 14, y + 26, 100, 10);
    t.Add(kButton, "&Pages", kPages, BS_AUTORADIOBUTTON, 14, y + 40, 34, 10);
    t.Add(kEdit, "", kFrom, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP, 50, y + 39, 26, 12);
    t.Add(kStatic, "to", kToLabel, SS_CENTER, 78, y + 41, 12, 8);
    t.Add(kEdit, "", kTo, ES_NUMBER | WS_BORDER | WS_TABSTOP, 92, y + 39, 26, 12);
    t.Add(kStatic, "&Copies:", kCopiesLabel, SS_LEFT, 146, y + 14, 40, 8);
    t.Add(kEdit, "", kCopies, ES_NUMBER | WS_BORDER | WS_TABSTOP, 190, y + 12, 30, 12);
    y = static_cast<short>(y + 70);
  }
  t.Add(kStatic, "Pape&r:", kPaperLabel, SS_LEFT, 7, y + 2, 50, 8);
  t.Add(kComboBox, "", kPaper, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, y, 80, 80);
  t.Add(kButton, "Orientation", kOrientGroup, BS_GROUPBOX, 146, y - 4, 97, 40);
  t.Add(kButton, "P&ortrait", kPortrait, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 152, y + 8, 80, 10);
  t.Add(kButton, "&Landscape", kLandscape, BS_AUTORADIOBUTTON, 152, y + 20, 80, 10);
  y = static_cast<short>(y + 42);
  t.Add(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 137, y, 50, 14);
  t.Add(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 193, y, 50, 14);
  INT_PTR r = DialogBoxIndirectParam(nullptr, t.Get(), lppd->hwndOwner, PrintProc, reinterpret_cast<LPARAM>(&d));
  if (r == -1) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  // Cancelled: no field of the caller's structure has been changed.
  if (r != IDOK) return FALSE;
  return Return(lppd, d.c);
}
