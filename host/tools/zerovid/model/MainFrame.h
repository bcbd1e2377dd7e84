// The main frame as the receive code sees it: the device state it owns, the
// panes and charts it builds, and the window messages it takes.
//
// Everything runs on the user-interface thread. Messages are sent, never
// posted: the frame handles (or forwards to the open dialog) before
// SendMessage returns, so lParam may point at the sender's own buffer.
//   WM_APP+1   write wParam bytes at lParam to the device
//   WM_APP+n   forwarded to the dialog waiting for that reply
#pragma once

#include <win/types.h>

#include <string>

#include "model/ChartFeed.h"
#include "model/DeviceState.h"
#include "model/InformationPane.h"
#include "model/WindowDefs.h"

// The frame's information panes.
enum class FramePane {
  Data,
  Statistics,
  ElementaryStream,
  ChannelInfo,
  NetworkInfo,
  TransferInfo,
  PhyPib,
  MacPib,
  SystemInfo,
  PidMapping,
};

// The frame's chart bars.
enum class FrameChartBar {
  Per,
  Ber,
  Power,
};

class IMainFrame {
 public:
  virtual ~IMainFrame() = default;

  virtual DeviceState& GetDeviceState() = 0;
  // Null while the pane does not exist.
  virtual IInformationPane* GetPane(FramePane pane) = 0;
  virtual IChartFeed* GetChartBar(FrameChartBar bar) = 0;
  // Rebuilds the MAC PIB pane's skeleton for the current device type.
  virtual void InitMacPibPane() = 0;

  virtual LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) = 0;
  // Waits that long while dispatching every window message that arrives.
  // FALSE when the program is quitting (the wait ended early): the caller
  // stops and touches no window afterwards.
  virtual BOOL PumpMessagesUntil(DWORD dwMilliseconds) = 0;
  // A message box over the frame; null caption = the application's title.
  virtual int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK) = 0;

  // GET_MAC_PIB of every G3 attribute; returns without waiting for the
  // reply ("Port is not connected" when there is no connection).
  virtual void RequestG3MacPibs() = 0;
  // The device was just reset (the caller's wait for it is over) and keeps
  // no report set-up of ours: the frame tells it its set-up again, so that
  // Control Setup shows what the device does.
  virtual void RenewControlSetup() = 0;
  // Refreshes the system information and, when the device is not in
  // Point-to-Point mode, offers to switch it and reset it. Callers go on
  // whatever the outcome.
  virtual void EnsurePointToPointMode() = 0;
  // The program's first command-line argument ("FCC..." adds the FCC tone
  // masks to the PHY parameters); empty when there is none.
  virtual std::string GetFirstCommandLineArgument() { return {}; }
};
