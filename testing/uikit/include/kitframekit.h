// Test kit for the frames: a headless framework SDI frame built the way an
// application builds its main frame, with the frame's menu from a menu
// resource handed to a menu bar, a toolbar, a status bar with a message pane
// and indicators, and two docking panes.
//
//   kit::SdiFrame frame({IDR_MENU, {ID_FILE_OPEN, 0, ID_FILE_SAVE}, {ID_SEPARATOR, ID_INDICATOR_CAPS}});
//   frame->GetMenuBar();   frame.toolbar();   frame.status();   frame.pane(0);
#pragma once

#include <vector>

#include "kitdockingcontrolbar.h"
#include "kitframewnd.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kitstatusbar.h"

namespace kit {

class SdiFrame {
 public:
  struct Options {
    UINT menuId = 0;                 // menu resource of the frame; 0: none
    std::vector<UINT> buttons;       // toolbar commands, 0 a separator
    std::vector<UINT> indicators;    // status-bar panes, ID_SEPARATOR the message pane
    CSize client{640, 480};
    CKitFrameWnd* frame = nullptr;   // a frame object of the test's class; null: a plain one
  };
  explicit SdiFrame(const Options& options);
  ~SdiFrame();
  SdiFrame(const SdiFrame&) = delete;
  SdiFrame& operator=(const SdiFrame&) = delete;

  // The frame; it deletes itself with its window (a WM_CLOSE ends it).
  CKitFrameWnd* operator->() const { return frame_; }
  CKitFrameWnd* get() const { return frame_; }
  CKitMenuBar& menuBar() { return menuBar_; }
  CKitToolBar& toolbar() { return toolbar_; }
  CKitStatusBar& status() { return status_; }
  CKitDockingControlBar& pane(int i) { return panes_[i]; }
  // Whether every part was made.
  bool ok() const { return ok_; }

  static constexpr UINT kToolbarId = 0xE800;
  static constexpr UINT kPaneIds[2] = {0x7E01, 0x7E02};

 private:
  CKitFrameWnd* frame_ = nullptr;
  HWND hwnd_ = nullptr;
  CKitMenuBar menuBar_;
  CKitToolBar toolbar_;
  CKitStatusBar status_;
  CKitDockingControlBar panes_[2];
  bool ok_ = false;
};

// What a popup menu was sent; it outlives the popup, which deletes itself
// with its window.
struct PopupLog {
  std::vector<UINT> keys;
  int closes = 0;
};

// A popup menu that logs the keys and closes it is sent. Keys are only
// logged: a test looks at what reaches the popup, not at what the popup then
// does with it.
class LoggingPopup : public CKitPopupMenu {
 public:
  explicit LoggingPopup(PopupLog& log) : log_(log) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN) {
      log_.keys.push_back(static_cast<UINT>(wParam));
      return 0;
    }
    if (message == WM_CLOSE) ++log_.closes;
    return CKitPopupMenu::WindowProc(message, wParam, lParam);
  }
  PopupLog& log_;
};

}  // namespace kit
