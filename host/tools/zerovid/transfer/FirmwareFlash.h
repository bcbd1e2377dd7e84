// The Firmware Flash dialog (186): sends an S-record file to the device in
// FIRMWARE_FLASH messages (type 0x94), one record per packet, each
// acknowledged by the device, with resend on a NACK and an abort path.
//
// Packets (CRC family, flags 0x80; the header CRC always set):
//   start   number 0, 0, low 16 bits of the file length  length 10, 14 bytes
//   text    number, format 0, the line as read            length line + 8
//   binary  number, format 1, address, word count, words  length 14 + 2 x words
//           (the two bytes of each word exchanged; an odd last byte goes out
//           as 0 and that byte)
//   end     number 0xFFFE, six zero bytes                 length 12, 16 bytes
//   abort   number 0xFFFF                                 length 6, 10 bytes
// The payload CRC is set on the start and data packets, 0 on end and abort.
//
// Device replies (the data after the header): the CRC words, the packet
// number at 4, a status at 6.
//
// The flash runs as a state machine (State below), each step run from
// timer 3001; a state change posts WM_TRANSFER_TIMER_PERIOD with 0, so the
// next step runs at once unless the state waits for the device.
#pragma once

#include <win/types.h>

#include <string>
#include <string_view>

#include "transfer/DialogLogic.h"
#include "transfer/SRecord.h"
#include "transfer/TransferFile.h"

constexpr WORD kFlashPacketEnd = 0xFFFE;
constexpr WORD kFlashPacketAbort = 0xFFFF;
constexpr WORD kFlashFormatText = 0;
constexpr WORD kFlashFormatBinary = 1;
// The largest packet the dialog builds.
constexpr UINT kFlashMaxPacket = 300;
constexpr DWORD kFlashStartTimeout = 3000;

CHostMessage BuildFlashStart(ULONGLONG fileLength);
CHostMessage BuildFlashTextData(WORD number, std::string_view line);
CHostMessage BuildFlashBinaryData(WORD number, const SRecord& record);
CHostMessage BuildFlashEnd();
CHostMessage BuildFlashAbort();

class CFirmwareFlashLogic : public CTransferDialogLogic, public IReplyReader {
 public:
  enum { IDD = 186 };
  enum {
    IDC_STATUS = 1095,
    IDC_TEXT = 1108,  // "Send SREC as text"
    IDC_PROGRESS = 1116,
    IDC_BROWSE = 1120,
    IDC_FLASH = 1121,  // "Flash", "Abort" while flashing
    IDC_ERRORS = 1124,
    IDC_PATH = 1129,
  };

  // What the dialog does at its next step, or waits for.
  enum class State {
    // Not flashing. Setting it schedules one step, which cleans up: the
    // file closed, the flags cleared, the controls usable again.
    Idle,
    SendStart,
    // The start packet's acknowledgement, or the device's erase reports;
    // kFlashStartTimeout without either gives up.
    AwaitStartAck,
    // The next record (or the packet in hand again, when resending).
    SendPacket,
    // The acknowledgement of the data packet in flight; no time-out.
    AwaitPacketAck,
    // Acknowledged: on to the next packet number.
    NextPacket,
    SendEnd,
    AwaitEndAck,
    // Something went wrong: tell the device.
    SendAbort,
    // The abort's acknowledgement; pressing Abort again stops waiting.
    AwaitAbortAck,
  };

  CFirmwareFlashLogic(IMainFrame& frame, IDialogHost& host);
  ~CFirmwareFlashLogic() override;

  void OnInitDialog();
  // The path edit changed: Flash is usable while it is not empty.
  void OnPathChanged();
  // The browse dialog's answer: shown and kept in the profile.
  void SetPath(const std::string& path);

  // Flash (1121): starts, or asks to abort.
  void OnFlash();
  // Close (2), also the window's close box: while flashing it asks, tells
  // the device and cleans up before the dialog ends.
  void OnClose();

  void OnTimer(UINT_PTR nIDEvent) override;
  // IReplyReader: a device reply, the data after the header. Taken always:
  // the dialog is open.
  bool OnFlashReply(std::span<const BYTE> data) override;

  State GetState() const { return m_state; }
  bool IsFlashing() const { return m_bFlashing; }
  bool IsAborting() const { return m_bAborting; }
  bool IsResending() const { return m_bResend; }
  WORD GetPacketNumber() const { return m_nPacket; }
  DWORD GetErrorCount() const { return m_nErrors; }
  DWORD GetLineNumber() const { return m_nLine; }
  bool IsFileOpen() const;

 private:
  void SetState(State state, DWORD nPeriod = 0);
  void SetStatus(const std::string& text);
  void ShowErrors();
  void Cleanup();
  void StepStart();
  void StepSend();
  void Send(const CHostMessage& packet);
  // Shows the status and enters the waiting state, then sends: the reply
  // can arrive while the send is still under way (the packet control
  // dispatches events during its calls), and must find the state it answers.
  void SendAwaiting(const CHostMessage& packet, const std::string& status, State state, DWORD nPeriod = 0);

  std::string m_strPath;
  CTransferFile m_file;

  bool m_bText = false;
  bool m_bFlashing = false;
  bool m_bAborting = false;
  bool m_bResend = false;
  // The device reported its erase: the start acknowledgement may take as
  // long as the erase does.
  bool m_bErasing = false;
  CHostMessage m_packet;  // the last packet sent, for a resend
  WORD m_nPacket = 0;
  DWORD m_nErrors = 0;
  DWORD m_nLine = 0;
  State m_state = State::Idle;
};
