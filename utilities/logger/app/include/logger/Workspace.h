// The workspace: the main window's placement and the bars' docking state,
// saved when the main frame closes and restored when it is made again.
#pragma once

#include <mfc.h>

#include <functional>
#include <string>

class CLoggerProfile;

// "show,top,left,bottom,right" of a placement's show command and normal rectangle.
std::string FormatPlacement(const WINDOWPLACEMENT& placement);
bool ParsePlacement(const std::string& text, int& show, RECT& normal);
// Whether a parsed placement can be a window's: a show command, and a
// rectangle with positive sides whose corners and sides stay within what a
// window can have (a damaged value can hold any five numbers).
bool IsPlausiblePlacement(int show, const RECT& normal);

// Applies the stored placement to the creation parameters: the size and the
// show command always, the position only while it is still on a screen; an
// implausible one changes nothing.
// showCommand receives the stored show command (untouched without one).
void RestoreWindowPlacement(CLoggerProfile& profile, CREATESTRUCT& cs, int* showCommand);
// The bars' docking state, under "BarState".
void LoadWorkspaceBars(CFrameWnd* frame);
// Writes the placement first (so that it is kept even when the close is then
// cancelled), then asks for the modified documents; false cancels the close.
bool SaveWorkspace(CLoggerProfile& profile, CFrameWnd* frame,
                   const std::function<bool()>& saveModified = nullptr);
