// Between the notification-area bookkeeping and whatever shows the icons.
#pragma once
#include <win/shell.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nv::shell {

// One icon as a presenter shows it. The presenter keeps its own copy, so it
// never reaches back into the bookkeeping while the caller holds its lock.
struct TrayItem {
  uint64_t token = 0;  // stays the same for the icon's life
  HWND hwnd = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;
  UINT version = 0;
  bool hidden = false;
  std::string tip;
  // The picture, premultiplied 0xAARRGGBB, top row first (empty: no icon).
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
  // A balloon to show now (empty info: none).
  std::string infoTitle;
  std::string info;
};

// Shows the icons somewhere (a system tray). Calls come from any thread and
// must not block on the presenter's own work.
class TrayPresenter {
 public:
  virtual ~TrayPresenter() = default;
  virtual void Update(const TrayItem& item) = 0;
  virtual void Remove(uint64_t token) = 0;
};

// The X11 system tray on a connection of its own; null when no display can be
// opened. Icons show while a tray owner exists and come back when one appears.
std::unique_ptr<TrayPresenter> CreateX11TrayPresenter();

// A presenter reports where an icon shows (docked) or that it no longer does.
void SetTrayDocked(uint64_t token, bool docked, const RECT& screenRect);

// Posts the callback message of a mouse message or notification in the form
// of the icon's version, and moves the cursor to `pt` first (the program asks
// GetCursorPos where to put its menu).
void PostTrayMessage(HWND hwnd, UINT callbackMessage, UINT id, UINT version, UINT message, POINT pt);
// A press (down) or release of button 0/1/2, with what follows a release.
void PostTrayButton(HWND hwnd, UINT callbackMessage, UINT id, UINT version, int button, bool down, bool dblclk,
                    POINT pt);

// Splits a command line into arguments by the usual rules: white space
// separates, double quotes group, 2n backslashes before a quote give n and the
// quote acts, 2n+1 give n and a literal quote, other backslashes are literal,
// and "" inside quotes is a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& line);

// A program of that name in a folder of PATH (full path), or empty.
std::string OnPath(const std::string& name);
// The name is an executable regular file.
bool IsExecutable(const std::string& path);

}  // namespace nv::shell
