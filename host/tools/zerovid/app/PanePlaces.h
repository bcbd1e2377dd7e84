// Where Zerovid's panes are, for a program that drives Zerovid from outside
// (a test, a recording script): the frame answers the registered message
// kPanePlaceMessage with one number about one pane. wParam is the pane's
// control id, lParam the PaneField asked; a pane the frame does not have
// answers kNoPane (a toolbar answers its state, side and window). Rectangles
// are in screen coordinates, right and bottom outside. The id kDockArea asks
// about the frame itself: kLeft to kBottom
// give its docking area, the room inside which panes dock at the frame's
// edges (the smart markers of those edges stand just inside its sides).
// The id kView asks about the frame's view: kLeft to kBottom give its
// window, in the room the docked panes leave.
#pragma once

#include <mfc.h>

constexpr char kPanePlaceMessage[] = "ZerovidPanePlace";
constexpr LRESULT kNoPane = -1000000;
constexpr UINT kDockArea = 0;
constexpr UINT kView = AFX_IDW_PANE_FIRST;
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
  // Whether the pane or a window it lies in (its group, its floating frame,
  // the main frame) holds the mouse: so does a drag of the pane from the
  // press that began it until it ends, and a caption button being pressed.
  kDragging,
  kCount
};

// Where Zerovid's toolbars (the menu bar among them) and their buttons are:
// the frame answers kToolbarPlaceMessage with one number. wParam's low word
// is the toolbar's control id, its high word the button's index (for the
// button fields), lParam the ToolbarField asked; a toolbar the frame does not
// have, or a button it does not have, answers kNoPane. Rectangles are in
// screen coordinates, right and bottom outside.
constexpr char kToolbarPlaceMessage[] = "ZerovidToolbarPlace";

enum class ToolbarField : int {
  kState = 0,  // a PaneState: docked, floating or hidden
  // The toolbar's window; a floating toolbar's is its frame's.
  kLeft,
  kTop,
  kRight,
  kBottom,
  // Where a hand takes the toolbar to move it: its gripper, or the caption
  // of its floating frame.
  kHandleLeft,
  kHandleTop,
  kHandleRight,
  kHandleBottom,
  kButtonCount,
  // The button's place, empty while the layout hides it; its command.
  kButtonLeft,
  kButtonTop,
  kButtonRight,
  kButtonBottom,
  kButtonCommand,
  // The button selected in customize mode, -1 for none; whether toolbars
  // are in customize mode.
  kSelectedButton,
  kCustomizing,
  // The toolbar's own window (its handle).
  kWindow,
  // Whether the control of the button (a combo or edit box) holds a font the
  // program still has: 1, or 0 when its font was deleted; kNoPane for a
  // button without a control.
  kButtonFontLive,
  // Whether the toolbar's window holds the keyboard focus (the menu bar
  // does while a person walks its menus with the keys), and its highlighted
  // button, -1 for none.
  kFocused,
  kHotButton,
  // Whether the toolbar or a window it lies in (its floating frame, the main
  // frame) holds the mouse: so does a drag of the toolbar from the press
  // that began it until it ends.
  kDragging,
  kCount
};

// The popup menu shown now (the innermost of an open chain): the frame
// answers kShownMenuMessage, wParam an item's index, lParam the MenuField
// asked. kItemCount is -1 while no menu shows; an item it does not have
// answers kNoPane.
constexpr char kShownMenuMessage[] = "ZerovidShownMenu";

enum class MenuField : int {
  kItemCount = 0,
  kItemCommand,
  kItemLeft,
  kItemTop,
  kItemRight,
  kItemBottom,
  kCount
};

// The desktop's menu font made larger by wParam points, as a person's change
// of the desktop's fonts comes to the program: the new metrics are set with
// the news sent to the program's windows. Answers TRUE when the desktop took
// them.
constexpr char kDesktopFontsMessage[] = "ZerovidDesktopFonts";

class CFrameWnd;

// The answer for the pane with the id among the frame's bars.
LRESULT AnswerPanePlace(CFrameWnd* pFrame, UINT nPaneId, PaneField field);
// The answer for the toolbar with the id, and one of its buttons.
LRESULT AnswerToolbarPlace(CFrameWnd* pFrame, UINT nToolbarId, int nButton, ToolbarField field);
// The answer for the popup menu the program shows now.
LRESULT AnswerShownMenu(int nItem, MenuField field);
// Grows the desktop's menu font, telling the windows (kDesktopFontsMessage).
LRESULT ChangeDesktopFonts(int nGrowBy);
