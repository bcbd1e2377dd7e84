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

// The main frame's WM_APP handlers. The frame derives from this class and
// answers its hooks with its windows and the packet control; tests answer
// them with records. One table maps each message to its handler.
class CFrameMessageRouting {
 public:
  virtual ~CFrameMessageRouting() = default;

  using Handler = LRESULT (CFrameMessageRouting::*)(WPARAM, LPARAM);
  struct MessageEntry {
    UINT message;
    Handler pfnHandler;
  };

  // Runs the message's handler; FALSE for any other message (and for
  // WM_APP+14 and +15, which change nothing). Every handler answers 0.
  BOOL RouteFrameMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // WM_APP+1: wParam bytes at lParam to the packet control's Write. The
  // connection is not tested here: the control writes nothing without a
  // port.
  LRESULT OnWriteToDevice(WPARAM wParam, LPARAM lParam);
  // WM_APP+2: to the PHY Parameters dialog.
  LRESULT OnPhyParamsReply(WPARAM wParam, LPARAM lParam);
  // WM_APP+3: a received text message, to the Send Message dialog.
  LRESULT OnTextMessage(WPARAM wParam, LPARAM lParam);
  // WM_APP+4 and +5: a transfer status (lParam) to the active view's
  // transfer lines and totals.
  LRESULT OnTxStatus(WPARAM wParam, LPARAM lParam);
  LRESULT OnTxTotals(WPARAM wParam, LPARAM lParam);
  // WM_APP+7: a file receiver's reply, to the Send File dialog.
  LRESULT OnFileReply(WPARAM wParam, LPARAM lParam);
  // WM_APP+8: Send File enabled while wParam is not 0; WM_APP+10 Send
  // Message and Send File alike.
  LRESULT OnSendFileEnable(WPARAM wParam, LPARAM lParam);
  LRESULT OnTransferEnable(WPARAM wParam, LPARAM lParam);
  // WM_APP+11: to the Firmware Flash dialog; with none open, a reply whose
  // status word (byte 6) is 7 says the device may be in DFU mode.
  LRESULT OnFlashReply(WPARAM wParam, LPARAM lParam);
  // WM_APP+12: to the MAC, G3 MAC and G3 ADP settings dialogs, each whose
  // window exists.
  LRESULT OnMacPibReply(WPARAM wParam, LPARAM lParam);
  // WM_APP+13 and +20: to the Send File dialog, then Send Message.
  LRESULT OnRpyAck(WPARAM wParam, LPARAM lParam);
  LRESULT OnUnexpectedRpyAck(WPARAM wParam, LPARAM lParam);
  // WM_APP+16 and +17: to the System Configuration dialog.
  LRESULT OnSystemInfoReply(WPARAM wParam, LPARAM lParam);
  LRESULT OnSystemConfigReply(WPARAM wParam, LPARAM lParam);

 protected:
  // The packet control's Write (it writes nothing without a port).
  virtual void WriteToDevice(std::span<const BYTE> bytes) = 0;
  // The dialog's window; null while it does not exist.
  virtual HWND GetDialogWindow(RoutedDialog dialog) = 0;
  // The active view's transfer pane; nothing without a view.
  virtual void UpdateTxTransferPane(const TransferStatus* pStatus) = 0;
  virtual void AddTxTotals(const TransferStatus* pStatus) = 0;
  virtual int MessageBox(LPCSTR lpszText, UINT nType) = 0;
  virtual DeviceState& GetDeviceState() = 0;

 private:
  // The same message to the dialog when its window exists.
  void Forward(RoutedDialog dialog, UINT message, WPARAM wParam, LPARAM lParam);
};
