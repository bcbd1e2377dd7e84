/*
 * Sends an S-record file to the device one packet at a time, driven by a state machine that
 * advances from two sides. Timer steps in OnTimer build and send packets, and device replies in
 * OnFlashReply choose the next state; both go through SetState, which schedules the following
 * step. The packet last built stays in m_packet so that a NACK can send it again unchanged. Each
 * run ends in Cleanup, reached through the Idle step or directly from a button, which closes the
 * file and frees the controls.
 */
#include "transfer/FirmwareFlash.h"

#include <win32.h>

#include <new>
#include <vector>

#include "model/Text.h"
#include "transfer/DataTransfer.h"

namespace {

// No S-record line comes near this; a longer one is no record at all.
constexpr size_t kMaxLine = 4096;
// The highest number a data packet may carry: 0xFFFE and 0xFFFF mark the end and abort packets.
constexpr WORD kMaxDataPacket = 0xFFFD;

CHostMessage MakeFlash(std::span<const BYTE> payload, int crcs) {
  return CHostMessage::MakeCrc(FIRMWARE_FLASH, kHostFlagFromHost, payload, crcs);
}

}  // namespace

CHostMessage BuildFlashStart(ULONGLONG fileLength) {
  // Number 0, two bytes nobody sets, the low 16 bits of the length: the six
  // payload bytes the length field announces.
  std::vector<BYTE> payload;
  AppendWord(payload, 0);
  AppendWord(payload, 0);
  // The cast drops the upper bits: a file of 70000 bytes is announced as 4464.
  AppendWord(payload, static_cast<WORD>(fileLength));
  return MakeFlash(payload, CHostMessage::crcBoth);
}

CHostMessage BuildFlashTextData(WORD number, std::string_view line) {
  std::vector<BYTE> payload;
  payload.reserve(4 + line.size());
  AppendWord(payload, number);
  AppendWord(payload, kFlashFormatText);
  payload.insert(payload.end(), line.begin(), line.end());
  return MakeFlash(payload, CHostMessage::crcBoth);
}

CHostMessage BuildFlashBinaryData(WORD number, const SRecord& record) {
  // Rounds up to whole words: 5 data bytes make 3 words.
  const size_t words = (record.dataCount + 1) / 2;
  std::vector<BYTE> payload;
  // The 10 fixed bytes are number (2), format (2), address (4) and word count (2).
  payload.reserve(10 + 2 * words);
  AppendWord(payload, number);
  AppendWord(payload, kFlashFormatBinary);
  AppendDword(payload, record.address);
  AppendWord(payload, static_cast<WORD>(words));
  // Byte 1 of each pair first, then byte 0; an odd last byte pairs with 0.
  // The length field counts every word, so the CRC covers every data byte.
  for (size_t i = 0; i < record.dataCount; i += 2) {
    // Data bytes 11 22 33 go out as 22 11 00 33.
    payload.push_back(i + 1 < record.dataCount ? record.data[i + 1] : 0);
    payload.push_back(record.data[i]);
  }
  return MakeFlash(payload, CHostMessage::crcBoth);
}

CHostMessage BuildFlashEnd() {
  std::vector<BYTE> payload(8, 0);
  // Low byte first, so the packet starts with FE FF.
  payload[0] = static_cast<BYTE>(kFlashPacketEnd);
  payload[1] = static_cast<BYTE>(kFlashPacketEnd >> 8);
  return MakeFlash(payload, CHostMessage::crcHeader);
}

CHostMessage BuildFlashAbort() {
  std::vector<BYTE> payload;
  AppendWord(payload, kFlashPacketAbort);
  return MakeFlash(payload, CHostMessage::crcHeader);
}

CFirmwareFlashLogic::CFirmwareFlashLogic(IMainFrame& frame, IDialogHost& host)
    : CTransferDialogLogic(frame, host) {}

CFirmwareFlashLogic::~CFirmwareFlashLogic() = default;

bool CFirmwareFlashLogic::IsFileOpen() const {
  return m_file.IsOpen();
}

void CFirmwareFlashLogic::OnInitDialog() {
  m_strPath = m_host.GetProfileString("General", "FirmwareFlashFile", "");
  m_controls.SetText(IDC_PATH, m_strPath);
  m_controls.SetText(IDC_FLASH, "Flash");
  m_controls.SetText(IDC_ERRORS, "0");
  m_controls.SetRange(IDC_PROGRESS, 0, 1);
  m_controls.SetPos(IDC_PROGRESS, 0);
  OnPathChanged();
}

// While flashing, the same button reads "Abort" and has to stay usable whatever the path holds.
void CFirmwareFlashLogic::OnPathChanged() {
  m_controls.Enable(IDC_FLASH, m_bFlashing || !m_controls.GetText(IDC_PATH).empty());
}

void CFirmwareFlashLogic::SetPath(const std::string& path) {
  m_strPath = path;
  m_controls.SetText(IDC_PATH, path);
  m_host.WriteProfileString("General", "FirmwareFlashFile", path.c_str());
  OnPathChanged();
}

// Schedules a step for waiting states too. With the default period of 0 their tick comes at once,
// and OnTimer lets it pass without effect; only the start's wait uses its period as a time-out.
void CFirmwareFlashLogic::SetState(State state, DWORD nPeriod) {
  StopTimer();
  m_state = state;
  ScheduleStep(nPeriod);
}

void CFirmwareFlashLogic::SendAwaiting(const CHostMessage& packet, const std::string& status, State state,
                                       DWORD nPeriod) {
  SetStatus(status);
  SetState(state, nPeriod);
  Send(packet);
}

void CFirmwareFlashLogic::SetStatus(const std::string& text) {
  m_controls.SetText(IDC_STATUS, text);
}

void CFirmwareFlashLogic::ShowErrors() {
  m_controls.SetText(IDC_ERRORS, std::to_string(m_nErrors));
}

void CFirmwareFlashLogic::Send(const CHostMessage& packet) {
  SendToDevice(packet);
}

// One button with three meanings: start when idle, ask and send an abort while flashing, and stop
// waiting when an abort is already unanswered.
void CFirmwareFlashLogic::OnFlash() {
  if (m_bFlashing) {
    if (m_state == State::AwaitAbortAck) {
      // The device does not answer the abort: give up on it.
      StopTimer();
      SetStatus("Aborted");
      Cleanup();
      m_state = State::Idle;
      return;
    }
    if (MessageBox("Abort firmware flash?", MB_YESNO) != IDYES) return;
    m_bAborting = true;
    // Replaces the data packet in hand, which can no longer be resent from here on.
    m_packet = BuildFlashAbort();
    SendAwaiting(m_packet, "Aborting...", State::AwaitAbortAck);
    return;
  }

  m_nErrors = 0;
  ShowErrors();
  SetStatus("");
  m_strPath = m_controls.GetText(IDC_PATH);
  m_bText = m_controls.GetCheck(IDC_TEXT) != 0;
  try {
    // Reserved before the file is opened and before any flag is set, so running out of memory
    // leaves nothing to undo.
    m_file.ReserveLineBuffer();
  } catch (const std::bad_alloc&) {
    MessageBox("Out of memory, unable to flash!", MB_ICONERROR);
    return;
  }
  if (!OpenFile(m_file, m_strPath)) return;
  m_nPacket = 0;
  m_nLine = 0;
  // m_bErasing has to be cleared here because Cleanup leaves it alone; a value left from an
  // earlier run would switch off the start time-out.
  m_bAborting = m_bResend = m_bErasing = false;
  // Set before the first step, since OnFlashReply ignores replies while it is false.
  m_bFlashing = true;
  // The bar counts file bytes, not packets; StepSend moves it to the amount taken from the file.
  m_controls.SetRange(IDC_PROGRESS, 0, static_cast<LONGLONG>(m_file.GetLength()));
  m_controls.SetPos(IDC_PROGRESS, 0);
  m_controls.SetText(IDC_FLASH, "Abort");
  for (int id : {IDC_CLOSE, static_cast<int>(IDC_PATH), static_cast<int>(IDC_BROWSE), static_cast<int>(IDC_TEXT)}) {
    m_controls.Enable(id, false);
  }
  SetState(State::SendStart);
}

// An abort already under way is neither asked about nor sent again. The dialog does not wait for
// the acknowledgement: Cleanup clears m_bFlashing, so a late reply is ignored.
void CFirmwareFlashLogic::OnClose() {
  if (m_bFlashing) {
    // Closing must not leave the device half-flashed without a word, nor the
    // file open and the flag set for the next opening.
    if (!m_bAborting) {
      if (MessageBox("Abort firmware flash?", MB_YESNO) != IDYES) return;
      m_packet = BuildFlashAbort();
      Send(m_packet);
    }
  }
  StopTimer();
  Cleanup();
  m_controls.SetPos(IDC_PROGRESS, 0);
  SetStatus("");
  m_nErrors = 0;
  ShowErrors();
  // Assigned directly because SetState would post another step to a dialog that is ending.
  m_state = State::Idle;
  m_host.EndDialog(IDC_CLOSE);
}

// Serves finished, failed and aborted runs alike, so the bar is left full (1 of 0 to 1) in each
// case; OnClose sets it back to 0 afterwards.
void CFirmwareFlashLogic::Cleanup() {
  m_file.Close();
  m_bFlashing = m_bAborting = m_bResend = false;
  m_controls.SetRange(IDC_PROGRESS, 0, 1);
  m_controls.SetPos(IDC_PROGRESS, 1);
  m_controls.SetText(IDC_FLASH, "Flash");
  for (int id : {IDC_CLOSE, static_cast<int>(IDC_PATH), static_cast<int>(IDC_BROWSE), static_cast<int>(IDC_TEXT)}) {
    m_controls.Enable(id, true);
  }
  // Has to follow the clearing of m_bFlashing, so that the button's state depends on the path
  // again.
  OnPathChanged();
}

void CFirmwareFlashLogic::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTransferTimerId) return;
  // A window timer repeats until it is killed; stopping it first makes each tick a single step.
  StopTimer();
  switch (m_state) {
    case State::Idle:
      Cleanup();
      break;
    case State::SendStart:
      StepStart();
      break;
    case State::AwaitStartAck:
      // An erase report can arrive during the send, before the posted period has started the
      // timer. StopTimer then has nothing to stop, and this flag keeps the later tick from ending
      // the flash.
      if (m_bErasing) break;
      SetStatus("Timeout, firmware flash is not supported.");
      SetState(State::Idle);
      break;
    case State::SendPacket:
      StepSend();
      break;
    case State::NextPacket:
      // Cleared before moving on, or StepSend would repeat the old packet instead of reading a
      // record. The start's acknowledgement also passes through here, so the first data packet is
      // number 1.
      m_bResend = false;
      ++m_nPacket;
      SetState(State::SendPacket);
      break;
    case State::SendEnd:
      m_packet = BuildFlashEnd();
      SendAwaiting(m_packet, "Waiting for firmware flash end ACK...", State::AwaitEndAck);
      break;
    case State::SendAbort:
      m_bAborting = true;
      m_packet = BuildFlashAbort();
      SendAwaiting(m_packet, "Waiting for abort ACK...", State::AwaitAbortAck);
      break;
    case State::AwaitPacketAck:
    case State::AwaitEndAck:
    case State::AwaitAbortAck:
      // The device's reply moves these on.
      break;
  }
}

void CFirmwareFlashLogic::StepStart() {
  // The limit is 300 x 65533 = 19659900 bytes, checked before the start packet is built.
  if (m_file.GetLength() > static_cast<ULONGLONG>(kFlashMaxPacket) * kMaxDataPacket) {
    MessageBox("Firmware file exceeds maximum length, aborting!", MB_ICONERROR);
    SetState(State::SendAbort);
    return;
  }
  m_packet = BuildFlashStart(m_file.GetLength());
  // The device has this long to acknowledge or report its erase.
  SendAwaiting(m_packet, "Waiting for firmware flash start ACK...", State::AwaitStartAck, kFlashStartTimeout);
}

// Handles one line of the file per call and ends by choosing a state in every branch. Failures go
// to SendAbort, so the device is told as well as the user.
void CFirmwareFlashLogic::StepSend() {
  // The flag stays set until NextPacket, so repeated NACKs keep sending the same packet and the
  // file is not read further.
  if (m_bResend) {
    SendAwaiting(m_packet, FormatText("Packet Number %u - Waiting for resend ACK...", m_nPacket), State::AwaitPacketAck);
    return;
  }
  SetStatus(FormatText("Packet Number %u - sending", m_nPacket));
  // Checked before the number is used, as 0xFFFE in a data packet would read as the end packet.
  if (m_nPacket > kMaxDataPacket) {
    MessageBox("Maximum packet count exceeded, aborting!", MB_ICONERROR);
    SetState(State::SendAbort);
    return;
  }
  std::string line;
  const CTransferFile::LineResult read = m_file.ReadLine(line, kMaxLine);
  m_controls.SetPos(IDC_PROGRESS, static_cast<LONGLONG>(m_file.GetTaken()));
  if (read == CTransferFile::LineResult::Error) {
    SetStatus("Error reading file.");
    SetState(State::SendAbort);
    return;
  }
  if (read == CTransferFile::LineResult::End) {
    SetState(State::SendEnd);
    return;
  }
  // Counts every line read, including those binary mode skips, so it can run ahead of m_nPacket
  // and names the line in the file, counted from 1.
  ++m_nLine;

  SRecord record;
  if (line.size() > kMaxLine || !ParseSRecord(line, record)) {
    MessageBox(FormatText("Invalid SREC encountered, line %u, aborting!", m_nLine), MB_ICONERROR);
    SetState(State::SendAbort);
    return;
  }
  // A skipped record goes back to SendPacket rather than NextPacket, so it uses up no number and
  // the device sees consecutive ones.
  if (!m_bText && record.type != 2) {
    // Binary mode sends the data records only.
    SetState(State::SendPacket);
    return;
  }
  // The part after number and format: the line itself, or address (4), word count (2) and the
  // padded data. With the 16 added below, a text line of 284 characters gives 300 and is sent,
  // while 285 aborts.
  const size_t body = m_bText ? line.size() : 6 + 2 * ((record.dataCount + 1) / 2);
  if (16 + body > kFlashMaxPacket) {
    MessageBox("Maximum packet size exceeded, aborting!", MB_ICONERROR);
    SetState(State::SendAbort);
    return;
  }
  // Kept in the member, not a local, because a NACK resends it after this call has returned.
  m_packet = m_bText ? BuildFlashTextData(m_nPacket, line) : BuildFlashBinaryData(m_nPacket, record);
  SendAwaiting(m_packet, FormatText("Packet Number %u - Waiting for ACK...", m_nPacket), State::AwaitPacketAck);
}

// Moves the state machine on a device reply. Replies outside a flash, or too short to hold both
// number and status, change nothing but still count as taken.
bool CFirmwareFlashLogic::OnFlashReply(std::span<const BYTE> data) {
  if (!m_bFlashing) return true;
  WORD number = 0, status = 0;
  if (!ReadLe16(data, kFlashReplyNumberAt, number) || !ReadLe16(data, kFlashReplyStatusAt, status)) return true;

  switch (status) {
    case FlashReplyAck:
      if (number == 0) {
        // Only the start's acknowledgement; a late copy must not skip a packet.
        if (m_nPacket != 0 || m_bAborting) break;
        SetStatus("Received firmware flash start ACK.");
        SetState(State::NextPacket);
      } else if (number == kFlashPacketEnd) {
        // An end acknowledgement counts only while one is awaited, so a stray one cannot report an
        // unfinished file as finished.
        if (m_state != State::AwaitEndAck) break;
        SetStatus("Finished.");
        // Only schedules the clean-up: the file stays open and m_bFlashing set until the Idle step
        // runs from the timer.
        SetState(State::Idle);
      } else if (number == kFlashPacketAbort) {
        SetStatus("Received abort ACK.");
        SetState(State::Idle);
      } else {
        // Only the packet in flight advances the file; a stale
        // acknowledgement would skip a record.
        if (number != m_nPacket || m_state != State::AwaitPacketAck) break;
        SetStatus(FormatText("Packet Number %u - Received ACK.", number));
        if (!m_bAborting) SetState(State::NextPacket);
      }
      break;
    case FlashReplyAbort:
      // The text depends on the state the abort found, so it is chosen before SetState overwrites
      // m_state.
      SetStatus(m_state == State::AwaitStartAck ? "Firmware flash is not supported." : "Abort received.");
      SetState(State::Idle);
      break;
    case FlashReplyBadCrc:
    case FlashReplyMissing:
      SetStatus(FormatText(status == FlashReplyBadCrc ? "Packet Number %u - Bad CRC NACK received."
                                                      : "Packet Number %u - Missing packets NACK received.",
                           number));
      // Counts NACKs over the whole run; there is no limit on resends.
      ++m_nErrors;
      ShowErrors();
      if (!m_bAborting) {
        // The number in the reply is only shown; what goes out again is m_packet, whichever number
        // the device named.
        m_bResend = true;
        SetState(State::SendPacket);
      }
      break;
    case FlashReplyEraseInProgress:
      SetStatus("Erase in progress...");
      // From here the start's wait has no time-out. An erase report does not advance the state;
      // the start acknowledgement still has to come.
      m_bErasing = true;
      StopTimer();
      break;
    case FlashReplyEraseComplete:
      SetStatus("Erase complete.");
      m_bErasing = true;
      StopTimer();
      break;
    case FlashReplyNoFlashUtility:
      SetStatus("Firmware Flash utility on the FLASH-D is missing.");
      SetState(State::Idle);
      break;
    case FlashReplyDfuMode:
      // The device's word, shown as its other errors are: after the reply
      // is handled, one box for a device that says it again and again.
      m_frame.ReportDeviceError("Unsupported Message, PLC may be in DFU mode.", MB_ICONWARNING);
      // The state is left as it is, so the wait under way continues after the warning.
      break;
    case FlashReplyEraseError:
      SetStatus("Erase error.");
      StopTimer();
      SetState(State::Idle);
      break;
    default:
      break;
  }
  return true;
}
