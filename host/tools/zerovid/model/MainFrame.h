// The main frame as the receive code sees it: the device state it owns, the
// panes and charts it builds, the readers of the modem's replies, and what
// the frame itself hears from the dialogs and the view.
//
// Everything runs on the user-interface thread, and every call returns after
// the frame has acted: a caller may hand the frame its own buffers.
#pragma once

#include <win/types.h>

#include <span>
#include <string>

#include "model/ChartFeed.h"
#include "model/DeviceState.h"
#include "model/InformationPane.h"
#include "model/ReplyReaders.h"
#include "model/TransferStatus.h"
#include "model/WindowDefs.h"

// The one window message between the senders and the packet control: the
// frame's window takes each request's bytes (wParam bytes at lParam) as
// this message and writes them before SendMessage returns, so whatever
// watches the frame's window sees every byte that goes to the modem.
constexpr UINT WM_WRITE_TO_DEVICE = WM_APP + 1;
// Posted to the frame by the packet control's host when the serial server
// says that the device of the port connected is gone (wParam: that port).
// The frame lets the port go once the control's event has returned.
constexpr UINT WM_PORT_LINE_GONE = WM_APP + 40;
// Posted by the frame to itself: a box of the device's errors waits.
constexpr UINT WM_SHOW_DEVICE_ERROR = WM_APP + 41;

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

  // The bytes of one request to the modem, written before the call returns
  // (nothing is written while no port is connected).
  virtual void WriteToDevice(std::span<const BYTE> bytes) = 0;
  // The readers the receive code hands the device's replies to.
  virtual CReplyReaders& ReplyReaders() = 0;
  // A sending dialog's progress for the Transfer Information pane: the
  // current transfer, and totals to add.
  virtual void OnTxStatus(const TransferStatus& status) = 0;
  virtual void OnTxTotals(const TransferStatus& status) = 0;
  // Whether the Send File command may be used; OnTransferEnable switches
  // Send Message along with it.
  virtual void OnSendFileEnable(bool bEnable) { GetDeviceState().m_bSendFileEnabled = bEnable; }
  virtual void OnTransferEnable(bool bEnable) {
    GetDeviceState().m_bSendFileEnabled = bEnable;
    GetDeviceState().m_bSendMessageEnabled = bEnable;
  }
  // Waits that long while dispatching every window message that arrives.
  // FALSE when the program is quitting (the wait ended early): the caller
  // stops and touches no window afterwards.
  virtual BOOL PumpMessagesUntil(DWORD dwMilliseconds) = 0;
  // A message box over the frame; null caption = the application's title.
  virtual int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK) = 0;
  // A message box that one of the frame's dialogs asks: over that dialog
  // (hOwner), which takes no input while the box is up, or over the frame
  // when hOwner is null.
  virtual int MessageBoxOver(HWND /*hOwner*/, LPCTSTR lpszText, UINT nType) {
    return MessageBox(lpszText, nullptr, nType);
  }
  // What the device's messages tell that the person must see (an error
  // status, a reply that makes no sense): a box with the text, which asks
  // nothing. The receive code goes on at once: the frame shows the box once
  // the message is handled, one at a time, and counts a text that comes
  // again while its box is up or soon after, instead of showing it again.
  virtual void ReportDeviceError(const std::string& text, UINT nType, LPCTSTR lpszCaption = nullptr) {
    MessageBox(text.c_str(), lpszCaption, nType);
  }
  // The receive code handled a message of the device (its CRC words, where
  // it has them, matched).
  virtual void OnReplyHandled(BYTE /*type*/) {}
  // A message whose CRC words do not match what it carries was dropped
  // (counted by the view); the frame says so and asks again where a
  // request may simply be repeated.
  virtual void OnBadCrcReply(BYTE /*type*/) {}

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
