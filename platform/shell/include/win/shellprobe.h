// What the shell reports of its notification-area icons, the programs it
// starts and its common dialogs, and the answers those dialogs take in place
// of their user: the shapes the test library's entry points hand out and take
// (<win/shelltest.h>). Only the shapes are here; no shipped program can reach
// the entry points.
#pragma once
#include <win/shell.h>

#include <functional>
#include <string>
#include <vector>

namespace nv::test {

// ---------------------------------------------------------------- tray
struct TrayIcon {
  HWND hwnd = nullptr;
  UINT id = 0;
  bool hasGuid = false;  // added with NIF_GUID: guid identifies it
  GUID guid{};
  UINT callbackMessage = 0;  // 0: the program asked for no messages
  HICON icon = nullptr;      // the handle the program last passed with NIF_ICON
  std::string tip;
  bool showTip = false;  // NIF_SHOWTIP (version 4 shows the tip only then)
  bool hidden = false;   // NIS_HIDDEN
  UINT version = 0;      // NIM_SETVERSION
  bool focused = false;  // NIM_SETFOCUS
  // The balloon of NIF_INFO, while it is up.
  bool balloon = false;
  std::string infoTitle;
  std::string info;
  DWORD infoFlags = 0;
  // Where the icon sits on the screen, and whether a real system tray shows it.
  RECT rect{};
  bool docked = false;

  bool visible() const { return !hidden; }
};

// ---------------------------------------------------------------- ShellExecute
// One program the shell started (or, while recording, would have started):
// its arguments (argv[0] is the program) and working folder.
struct ShellLaunch {
  std::vector<std::string> argv;
  std::string directory;
};

// ---------------------------------------------------------------- common dialogs
// What a common dialog (folder browser, file open and save, colour) shows
// when it asks for its answer: once it is up, and again after an answer it
// could not take (a file that must exist and does not ...).
struct CommonDialogRequest {
  enum Kind { kFolder, kOpen, kSave, kColor, kPrint, kPrintSetup } kind = kFolder;
  HWND dialog = nullptr;  // the dialog window, up and initialised
  HWND owner = nullptr;
  std::string title;
  std::string folder;                // the browser's selection; the folder a file dialog shows
  std::string file;                  // the file name box
  std::vector<std::string> filters;  // the descriptions of the file types
  int filterIndex = 0;               // 1-based
  COLORREF color = 0;
  DWORD flags = 0;
  // The print dialog: what it shows (file above is the output file).
  std::string printer;
  int fromPage = 0, toPage = 0, minPage = 0, maxPage = 0, copies = 0;
  int paper = 0, orientation = 0;  // DMPAPER_, DMORIENT_
};
struct CommonDialogAnswer {
  bool ok = false;  // false: the user cancels
  // The folder browser: the folder to choose (empty: the selection as it
  // is); file dialogs: what the user types into the name box before OK.
  std::string text;
  int filterIndex = 0;  // file dialogs: the type to pick first (0: keep)
  COLORREF color = 0;   // the colour dialog
  // The print dialog (0 or empty: leave as shown). text is the output file; fromPage picks
  // "Pages" with the range, selection picks "Selection".
  std::string printer;
  int fromPage = 0, toPage = 0, copies = 0, paper = 0, orientation = 0;
  bool selection = false;

  // OK after typing a name or choosing a folder; OK on a colour.
  static CommonDialogAnswer Typed(std::string typed) {
    CommonDialogAnswer a;
    a.ok = true;
    a.text = std::move(typed);
    return a;
  }
  static CommonDialogAnswer Colour(COLORREF chosen) {
    CommonDialogAnswer a;
    a.ok = true;
    a.color = chosen;
    return a;
  }
};
// While set, every common dialog asks it and acts on the answer as if the
// user had given it; false leaves the dialog to real input.
using CommonDialogAnswerer = std::function<bool(const CommonDialogRequest&, CommonDialogAnswer*)>;

}  // namespace nv::test
