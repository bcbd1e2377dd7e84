// The Send file dialog (12): sends one file to the peer as DATA_TRANSFER
// file packets (start, data, end, or abort), paced by the device's send
// confirmations and, unless streaming, by the receiver's acknowledgements,
// with a timeout and at most five resends of a packet.
//
// States: idle, start (1), data (2), data finished (3, passed through at
// once), end (4), abort (5). Every step runs from timer 3001; a step stops
// the timer and the next one is scheduled through WM_TRANSFER_TIMER_PERIOD.
//
// The dialog is modeless and keeps working while hidden: the confirmations
// of a transfer it runs are processed whether it is shown or not; hidden and
// idle, it leaves confirmations alone.
#pragma once

#include <string>
#include <vector>

#include "transfer/DialogLogic.h"
#include "transfer/TransferFile.h"

class CSendFileLogic : public CTransferDialogLogic, public IReplyReader {
 public:
  enum { IDD = 12 };
  enum {
    IDC_PROGRESS = 1069,
    IDC_PACKET_SIZE = 1092,
    IDC_TIMEOUT = 1103,  // seconds
    IDC_SEND = 1105,     // "Send", "Abort" while sending
    IDC_STATUS = 1117,
    IDC_STREAM = 1119,
    IDC_NO_NACKS = 1120,
    IDC_PATH = 1126,
    IDC_BROWSE = 1161,
  };
  enum State { StateIdle = 0, StateStart = 1, StateData = 2, StateDataFinished = 3, StateEnd = 4, StateAbort = 5 };

  static constexpr int kMinPacketSize = 15;
  static constexpr int kMaxPacketSize = 1024;
  static constexpr int kDefaultPacketSize = 128;
  static constexpr int kDefaultTimeout = 10;
  static constexpr DWORD kResendLimit = 5;

  CSendFileLogic(IMainFrame& frame, IDialogHost& host);
  ~CSendFileLogic() override;

  // The window's creation: the path from the profile, the default values.
  void OnInitDialog();
  // WM_SHOWWINDOW: tells the frame whether Send File may be used and
  // applies the device's restrictions.
  void OnShowWindow(bool bShow);
  bool IsVisible() const { return m_bVisible; }
  // The path edit changed: Send is usable while it is not empty.
  void OnPathChanged();
  // The Stream check box was clicked.
  void OnStreamClicked();
  // The browse dialog's answer: shown and kept in the profile.
  void SetPath(const std::string& path);

  // Send (1105): starts a transfer, or asks to abort the one under way.
  void OnSend();
  // Close (2): hides the dialog; a transfer goes on.
  void OnClose();

  void OnTimer(UINT_PTR nIDEvent) override;
  // IReplyReader: a receiver's reply (from its magic on), the device's send
  // confirmation and its RPY acknowledgement.
  void OnReceiverReply(std::span<const BYTE> reply) override;
  void OnSendConfirmation(WORD status) override;
  void OnRpyAcknowledgement(BYTE tag) override;

  // State, for the window and tests.
  State GetState() const { return m_nState; }
  bool IsSending() const { return m_bSending; }
  bool IsFinishing() const { return m_bFinishing; }
  bool IsAwaitingAck() const { return m_bAwaiting; }
  bool IsWaitingForConfirmation() const { return m_bWaitingConfirmation; }
  DWORD GetAttempts() const { return m_nAttempts; }
  DWORD GetNextPacket() const { return m_nNextPacket; }
  DWORD GetAwaitedPacket() const { return m_nAwaitedPacket; }
  WORD GetSubType() const { return m_nSubType; }
  int GetPacketSize() const { return m_nPacketSize; }
  DWORD GetTimeout() const { return m_nTimeout; }
  bool IsFileOpen() const;

 private:
  enum class DataResult { Sent, Finished, Failed };

  bool ReadNumber(int id, int low, int high, int& value);
  // A transfer runs: sending, finishing, or a packet step still under way.
  bool Running() const { return m_bSending || m_bFinishing || m_nState != StateIdle; }
  void EnableControls();
  void ApplyStreamRules();
  void AdvanceState();
  // Sending stops for this reason; the clean-up leaves it in the status.
  void Stop(const std::string& reason);
  // The end of a transfer: a finished one shows a full bar and an empty
  // status, a stopped one the reason it stopped and how far it got.
  void Cleanup();
  // Counts an attempt while a packet awaits its acknowledgement; false
  // once the resend limit is passed (sending then stops).
  bool CountAttempt();
  void SendStartPacket();
  DataResult SendDataPacket();
  void SendEndPacket();
  void SendAbortPacket();
  void SendPacket(DWORD number, std::span<const BYTE> data);
  void SetStatus(const std::string& text);
  // Status text, last error and a number of errors in the TX pane.
  void ReportError(const std::string& text, DWORD nErrors = 1);
  void Report(TransferStatus& status);
  DWORD TimeoutMs() const;

  // Values taken at Send.
  std::string m_strPath;
  int m_nPacketSize = kDefaultPacketSize;
  DWORD m_nTimeout = kDefaultTimeout;
  bool m_bStreaming = false;
  WORD m_nSubType = 2;
  bool m_bRpy = false;

  CTransferFile m_file;
  std::vector<BYTE> m_data;  // the current data packet's bytes, for resends

  State m_nState = StateIdle;
  // Why the current transfer stopped short; empty while it runs or after it
  // finished.
  std::string m_strStopReason;
  bool m_bSending = false;
  bool m_bFinishing = false;
  bool m_bAwaiting = false;
  bool m_bWaitingConfirmation = false;
  // A packet went out in the current timer step.
  bool m_bSentInStep = false;
  DWORD m_nNextPacket = 0;
  DWORD m_nAwaitedPacket = 0;
  DWORD m_nAttempts = 0;
  DWORD m_nMessageCounter = 0;
  LONGLONG m_tStart = 0;
  bool m_bVisible = false;
};
