// The frame as the switchboard between the modem and the windows that talk
// to it: WM_APP+1 carries a request's bytes to the packet control, and each
// reply the receive code sends to the frame goes on to the one dialog (or
// the view) that waits for it. Everything is sent, never posted, so a
// pointer in lParam is valid only during the call.
#pragma once

#include <win/types.h>

#include <span>

#include "model/DeviceState.h"
#include "model/TransferStatus.h"

// The dialogs that take replies.
enum class RoutedDialog {
  PhyParams,
  SendMessage,
  SendFile,
  FirmwareFlash,
  MacSettings,
  G3MacSettings,
  G3AdpSettings,
  SystemConfig,
};

class IRoutingTargets {
 public:
  virtual ~IRoutingTargets() = default;
  // The packet control's Write (it writes nothing without a port).
  virtual void WriteToDevice(std::span<const BYTE> bytes) = 0;
  // The dialog's window; null while it does not exist.
  virtual HWND GetDialogWindow(RoutedDialog dialog) = 0;
  // The active view's transfer pane; nothing without a view.
  virtual void UpdateTxTransferPane(const TransferStatus* pStatus) = 0;
  virtual void AddTxTotals(const TransferStatus* pStatus) = 0;
  virtual int MessageBox(LPCSTR lpszText, UINT nType) = 0;
  virtual DeviceState& GetDeviceState() = 0;
};

// Handles the frame's WM_APP messages; FALSE for any other message (and
// for WM_APP+14 and +15, which change nothing). Every handled one answers 0.
BOOL RouteFrameMessage(IRoutingTargets& targets, UINT message, WPARAM wParam, LPARAM lParam);
