// What Zerovid tells a program that drives it from outside (a test, a
// recording script) about its port and the device's messages: the frame
// answers the registered message kProgramStateMessage with one number about
// one thing, the ProgramField in wParam. A text comes as a global atom of the
// session (at most 255 bytes of it), which the caller deletes; 0 when there
// is no text.
#pragma once

#include <mfc.h>

constexpr char kProgramStateMessage[] = "ZerovidProgramState";

enum class ProgramField : int {
  kPort = 0,        // the frame's port (the n of COMn), 0 = none
  kConnected,       // 1 while the packet control holds a port
  kPortState,       // a PortState
  kPortText,        // atom: what the status bar says of the port
  kStatusText,      // atom: the status bar's message pane as shown
  kBadCrcReplies,   // the device's messages dropped for a bad CRC
  kRepliesHandled,  // the device's messages handled
  kErrorBoxUp,      // 1 while a box of the device's errors is up
  kErrorRepeats,    // the device's errors counted instead of shown
  kDeviceType,      // the device type reported, 0xFFFF before any
  kDocument,        // atom: the path of the open document, 0 for none
  // The first port selector on any toolbar, on the screen (right and bottom
  // outside; all 0 without one), and the id of its toolbar.
  kPortComboLeft,
  kPortComboTop,
  kPortComboRight,
  kPortComboBottom,
  kPortComboBar,
  // The menu bar's window on the screen.
  kMenuBarLeft,
  kMenuBarTop,
  kMenuBarRight,
  kMenuBarBottom,
  kCount
};
// The frame answers -1 for a field it does not know.
