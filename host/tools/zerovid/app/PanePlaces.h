// Where Zerovid's panes are, for a program that drives Zerovid from outside
// (a test, a recording script): the frame answers the registered message
// kPanePlaceMessage with one number about one pane. wParam is the pane's
// control id, lParam the PaneField asked; a pane the frame does not have
// answers kNoPane (a toolbar answers its state, side and window). Rectangles
// are in screen coordinates, right and bottom outside. The id kDockArea asks
// about the frame itself: kLeft to kBottom
// give its docking area, the room inside which panes dock at the frame's
// edges (the smart markers of those edges stand just inside its sides).
#pragma once

#include <mfc.h>

constexpr char kPanePlaceMessage[] = "ZerovidPanePlace";
constexpr LRESULT kNoPane = -1000000;
constexpr UINT kDockArea = 0;
// The id kOpenMenu asks about the frame's popup menu that is open: lParam -1
// its number of items (0 when no menu is open), lParam i from 0 the command
// id of its item i (0 for a separator; kNoPane past the last item).
constexpr UINT kOpenMenu = 1;

enum class PaneState : int { kHidden = 0, kDocked = 1, kTab = 2, kFloating = 3, kAutoHide = 4 };

enum class PaneField : int {
  kState = 0,  // a PaneState
  kSide,       // docked or pinned: the CBRS_ALIGN_* side; else 0
  // The pane's window; a floating pane's is its frame's.
  kLeft,
  kTop,
  kRight,
  kBottom,
  // Where a hand takes the pane to move it: its tab, the caption of its
  // floating frame or of its docked place, its button on an auto-hide strip.
  kHandleLeft,
  kHandleTop,
  kHandleRight,
  kHandleBottom,
  // Its pin button (docked panes and docked groups of tabs), empty when it
  // has none.
  kPinLeft,
  kPinTop,
  kPinRight,
  kPinBottom,
  // A tab: its place among the group's tabs, the group's window and whether
  // it is the group's shown tab.
  kTabIndex,
  kGroupLeft,
  kGroupTop,
  kGroupRight,
  kGroupBottom,
  kActive,
  kCount
};

class CFrameWnd;

// The answer for the pane with the id among the frame's bars.
LRESULT AnswerPanePlace(CFrameWnd* pFrame, UINT nPaneId, PaneField field);
