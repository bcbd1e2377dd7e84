// What tests see of the shell: the notification-area icons as the desktop
// holds them (and a way to click them), the programs and documents the shell
// was asked to start, the desktop's own notifications to application bars,
// and scripted answers for the common dialogs. Sounds are seen through the
// sound sink (NvSetSoundSink, <win/dialogtest.h>).
//
//   Shell_NotifyIcon(NIM_ADD, &nid);
//   nv::test::TrayIcon icon;
//   ASSERT_TRUE(nv::test::FindTrayIcon(hwnd, 1, &icon));
//   EXPECT_EQ(icon.tip, "3 Dravels Running");
//   nv::test::ClickTrayIcon(hwnd, 1, 1);      // right click: the callback messages are posted
//   nv::test::RunUntilIdle();
#pragma once
#include <win/shell.h>

#include <deque>
#include <functional>
#include <mutex>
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

// The icons of the process in the order they were added. Icons whose window
// was destroyed are dropped first (as the desktop does).
NVAPI std::vector<TrayIcon> TrayIcons();
NVAPI bool FindTrayIcon(HWND hwnd, UINT id, TrayIcon* out = nullptr);
// Clicks the icon as the desktop would: moves the cursor to its middle and
// posts the callback messages of a press and release of `button` (0 left,
// 1 right, 2 middle) - or, with doubleClick, of two clicks - in the form the
// icon's version asks for. FALSE when there is no such icon or it is hidden.
NVAPI bool ClickTrayIcon(HWND hwnd, UINT id, int button = 0, bool doubleClick = false);
// Ends the icon's balloon: the user clicked it (NIN_BALLOONUSERCLICK) or it
// timed out (NIN_BALLOONTIMEOUT). FALSE when no balloon is up.
NVAPI bool CloseTrayBalloon(HWND hwnd, UINT id, bool clicked);
// Removes every icon (between tests).
NVAPI void ResetTray();

// ---------------------------------------------------------------- ShellExecute
// One program the shell started (or, while recording, would have started):
// its arguments (argv[0] is the program) and working folder.
struct ShellLaunch {
  std::vector<std::string> argv;
  std::string directory;
};
// While on, ShellExecute records what it would start instead of starting
// it, and answers as if the start succeeded.
NVAPI void RecordShellLaunches(bool on);
// The launches so far (recorded or real), and clears the list.
NVAPI std::vector<ShellLaunch> TakeShellLaunches();

// ---------------------------------------------------------------- application bars
// Sends a notification to every registered bar, as the desktop does when a
// full-screen program opens (ABN_FULLSCREENAPP) or windows are arranged.
NVAPI void NotifyAppBars(UINT code, LPARAM lParam);
// Forgets every bar and gives the work area back (between tests).
NVAPI void ResetAppBars();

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
NVAPI void SetCommonDialogAnswerer(CommonDialogAnswerer answerer);

// Answers the common dialogs from a script while it lives and records what
// each asked; when the script runs out the dialog is cancelled.
class ScriptedCommonDialogs {
 public:
  explicit ScriptedCommonDialogs(std::vector<CommonDialogAnswer> answers = {})
      : answers_(answers.begin(), answers.end()) {
    SetCommonDialogAnswerer([this](const CommonDialogRequest& r, CommonDialogAnswer* a) {
      std::lock_guard<std::mutex> l(m_);
      requests_.push_back(r);
      if (answers_.empty()) {
        *a = CommonDialogAnswer{};
      } else {
        *a = answers_.front();
        answers_.pop_front();
      }
      return true;
    });
  }
  ~ScriptedCommonDialogs() { SetCommonDialogAnswerer(nullptr); }
  ScriptedCommonDialogs(const ScriptedCommonDialogs&) = delete;
  ScriptedCommonDialogs& operator=(const ScriptedCommonDialogs&) = delete;

  void Plan(CommonDialogAnswer answer) {
    std::lock_guard<std::mutex> l(m_);
    answers_.push_back(std::move(answer));
  }
  std::vector<CommonDialogRequest> Requests() {
    std::lock_guard<std::mutex> l(m_);
    return requests_;
  }

 private:
  std::mutex m_;
  std::deque<CommonDialogAnswer> answers_;
  std::vector<CommonDialogRequest> requests_;
};

}  // namespace nv::test
