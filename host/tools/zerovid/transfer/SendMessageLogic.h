// The Transfer Messages dialog (179): sends short text messages to the
// peer and shows the last one received. Modeless: Close hides it; a
// received message shows it by itself.
#pragma once

#include "transfer/DialogLogic.h"

class CSendMessageLogic : public CTransferDialogLogic, public IReplyReader {
 public:
  enum { IDD = 179 };
  enum {
    IDC_MESSAGE = 1091,   // "Message to Send" edit, at most 80 characters
    IDC_SEND = 1105,      // default button
    IDC_RECEIVED = 1122,  // "Message Received", read-only
  };
  static constexpr int kMaxMessageLength = 80;

  CSendMessageLogic(IMainFrame& frame, IDialogHost& host);

  // WM_SHOWWINDOW: showing enables Send.
  void OnShowWindow(bool bShow);
  bool IsVisible() const { return m_bVisible; }

  // Send (1105): the text of IDC_MESSAGE goes out at once; nothing waits.
  void OnSend();
  // Close (2): hides the dialog.
  void OnClose();

  // IReplyReader. A text message arrived; the dispatcher has already
  // acknowledged it when the device asked for that.
  void OnTextReceived(std::span<const BYTE> text) override;
  // The device's send confirmation with its status.
  void OnSendConfirmation(WORD status) override;
  // The device's RPY acknowledgement.
  void OnRpyAcknowledgement(BYTE tag) override;

  void OnTimer(UINT_PTR) override {}

  DWORD GetMessageCounter() const { return m_nMessageCounter; }
  bool UsesRpy() const { return m_bRpy; }

 private:
  DWORD m_nMessageCounter = 0;
  bool m_bRpy = false;
  bool m_bVisible = false;
};
