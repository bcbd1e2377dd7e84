#include "transfer/SendFileLogic.h"

#include <win32.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "model/Text.h"
#include "transfer/DataTransfer.h"

namespace {

constexpr DWORD kMaxTimeout = 0x7FFFFFFF / 1000;
constexpr DWORD kLastDataPacket = 0xFFFFFFFD;

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CSendFileLogic::CSendFileLogic(IMainFrame& frame, IDialogHost& host)
    : CTransferDialogLogic(frame, host) {}

CSendFileLogic::~CSendFileLogic() = default;

bool CSendFileLogic::IsFileOpen() const {
  return m_file.IsOpen();
}

void CSendFileLogic::OnInitDialog() {
  m_strPath = m_host.GetProfileString("General", "SendFile", "");
  m_controls.SetText(IDC_PATH, m_strPath);
  m_controls.SetText(IDC_PACKET_SIZE, std::to_string(kDefaultPacketSize));
  m_controls.SetText(IDC_TIMEOUT, std::to_string(kDefaultTimeout));
  m_controls.SetCheck(IDC_STREAM, 0);
  m_controls.SetCheck(IDC_NO_NACKS, 0);
  m_controls.SetText(IDC_SEND, "Send");
  m_controls.SetRange(IDC_PROGRESS, 0, 1);
  m_controls.SetPos(IDC_PROGRESS, 0);
  OnPathChanged();
  EnableControls();
}

void CSendFileLogic::OnShowWindow(bool bShow) {
  m_bVisible = bShow;
  // The frame's Send File command only makes sense while we are hidden.
  m_frame.OnSendFileEnable(!bShow);
  if (!bShow) return;
  if (Device().m_nDeviceType == DeviceTypeTessel && !m_bSending) {
    // A Tessel device takes small packets, one at a time, acknowledged.
    m_controls.SetText(IDC_PACKET_SIZE, "80");
    m_controls.SetCheck(IDC_STREAM, 0);
    m_controls.SetCheck(IDC_NO_NACKS, 0);
    m_controls.SetText(IDC_TIMEOUT, "1");
  }
  EnableControls();
}

void CSendFileLogic::OnPathChanged() {
  m_controls.Enable(IDC_SEND, m_bSending || !m_controls.GetText(IDC_PATH).empty());
}

void CSendFileLogic::OnStreamClicked() {
  EnableControls();
}

void CSendFileLogic::SetPath(const std::string& path) {
  m_strPath = path;
  m_controls.SetText(IDC_PATH, path);
  m_host.WriteProfileString("General", "SendFile", path.c_str());
  OnPathChanged();
}

void CSendFileLogic::ApplyStreamRules() {
  const bool idle = !m_bSending;
  const bool stream = m_controls.GetCheck(IDC_STREAM) != 0;
  m_controls.Enable(IDC_TIMEOUT, idle && !stream);
  if (Device().IsG3()) {
    // G3 streams without NACKs or not at all.
    m_controls.SetCheck(IDC_NO_NACKS, stream ? 1 : 0);
    m_controls.Enable(IDC_NO_NACKS, false);
  } else {
    m_controls.Enable(IDC_NO_NACKS, idle && stream);
  }
}

void CSendFileLogic::EnableControls() {
  const bool idle = !m_bSending;
  m_controls.Enable(IDC_BROWSE, idle);
  if (Device().m_nDeviceType == DeviceTypeTessel) {
    m_controls.Enable(IDC_PACKET_SIZE, false);
    m_controls.Enable(IDC_STREAM, false);
    m_controls.Enable(IDC_NO_NACKS, false);
    m_controls.Enable(IDC_TIMEOUT, idle);
  } else {
    m_controls.Enable(IDC_PACKET_SIZE, idle);
    m_controls.Enable(IDC_STREAM, idle);
    ApplyStreamRules();
  }
}

bool CSendFileLogic::ReadNumber(int id, int low, int high, int& value) {
  const std::string& text = m_controls.GetText(id);
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  if (text.empty() || end == text.c_str() || *end != '\0' || errno == ERANGE || n < low || n > high) {
    MessageBox(FormatText("Please enter an integer between %d and %d.", low, high), MB_ICONERROR);
    m_host.SetFocus(id);
    return false;
  }
  value = static_cast<int>(n);
  return true;
}

DWORD CSendFileLogic::TimeoutMs() const {
  return m_nTimeout * 1000;
}

void CSendFileLogic::OnSend() {
  if (m_bSending || m_bFinishing) {
    if (!m_bFinishing && MessageBox("Abort current file transfer?", MB_YESNO) != IDYES) return;
    StopTimer();
    SetStatus("Aborted.");
    TransferStatus status;
    status.m_strTxLastError = "Aborted.";
    Report(status);
    // The bar stays where the transfer got to.
    Stop("Aborted.");
    m_bAwaiting = false;
    m_nAttempts = 0;
    ScheduleStep(0);
    EnableControls();
    return;
  }

  // 1. The form's values.
  int packetSize = 0, timeout = 0;
  if (!ReadNumber(IDC_PACKET_SIZE, 0, 0x7FFFFFFF, packetSize)) return;
  if (!ReadNumber(IDC_TIMEOUT, 0, static_cast<int>(kMaxTimeout), timeout)) return;
  m_strPath = m_controls.GetText(IDC_PATH);
  m_bRpy = Device().m_bRpyFlowControl;
  if (packetSize < kMinPacketSize || packetSize > kMaxPacketSize) {
    MessageBox(FormatText("Please enter a packet size between %d and %d.", kMinPacketSize, kMaxPacketSize),
               MB_ICONERROR);
    m_host.SetFocus(IDC_PACKET_SIZE);
    return;
  }
  m_nPacketSize = packetSize;
  m_nTimeout = static_cast<DWORD>(timeout);
  m_bStreaming = m_controls.GetCheck(IDC_STREAM) != 0;
  const bool noNacks = m_controls.GetCheck(IDC_NO_NACKS) != 0;
  m_nSubType = !m_bStreaming ? PlcSubTypeFileAcked : noNacks ? PlcSubTypeFileStream : PlcSubTypeFileErrorsOnly;

  // 2. Buffer and file.
  try {
    m_data.clear();
    m_data.reserve(static_cast<size_t>(m_nPacketSize));
  } catch (const std::bad_alloc&) {
    MessageBox("Out of memory, unable to send file!", MB_ICONERROR);
    return;
  }
  if (!OpenFile(m_file, m_strPath)) return;

  // 3. Off we go.
  m_controls.SetRange(IDC_PROGRESS, 0, static_cast<LONGLONG>(m_file.GetLength()));
  m_controls.SetPos(IDC_PROGRESS, 0);
  m_bSending = true;
  m_strStopReason.clear();
  m_bFinishing = m_bAwaiting = m_bWaitingConfirmation = false;
  m_nAttempts = 0;
  m_tStart = 0;
  m_nState = StateStart;
  m_controls.SetText(IDC_SEND, "Abort");
  m_controls.Enable(IDC_CLOSE, false);
  TransferStatus status;
  Report(status);
  ScheduleStep(0);
  EnableControls();
}

void CSendFileLogic::OnClose() {
  m_frame.OnSendFileEnable(true);
  m_host.ShowWindow(false);
}

void CSendFileLogic::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTransferTimerId) return;
  StopTimer();

  // 1. Stopped or finished: the last packet, then the clean-up.
  if (!m_bSending || m_bFinishing) {
    if (m_bSending) {
      // The end was not acknowledged in time: once more, then done.
      SendEndPacket();
    } else if (m_nState != StateIdle) {
      m_nState = StateAbort;
      // The abort must go out whatever the resend count says.
      m_bAwaiting = false;
      m_nAttempts = 0;
      SendAbortPacket();
    }
    Cleanup();
    return;
  }

  // 2. The packet of the state.
  m_bSentInStep = false;
  switch (m_nState) {
    case StateStart:
      SendStartPacket();
      break;
    case StateData:
      if (SendDataPacket() == DataResult::Finished) m_nState = StateDataFinished;
      break;
    case StateEnd:
      SendEndPacket();
      if (m_bStreaming) m_bSending = false;
      m_bFinishing = true;
      break;
    default:
      SendAbortPacket();
      break;
  }

  // 3. What comes next. A packet that went out has its confirmation
  // schedule the next step; the confirmation and the receiver's reply may
  // already have come while the packet went out (the write serves what
  // arrives meanwhile), and the packet was marked awaiting its
  // acknowledgement before it left (SendPacket).
  if (m_bStreaming || m_nState == StateDataFinished) {
    m_bAwaiting = false;
    m_nAttempts = 0;
    AdvanceState();
    if (!m_bSentInStep) ScheduleStep(0);
  } else if (!m_bSentInStep) {
    m_bAwaiting = true;
    // Stopped (resend limit, count or read error): the clean-up comes at once.
    ScheduleStep(m_bSending ? TimeoutMs() : 0);
  }
}

void CSendFileLogic::AdvanceState() {
  switch (m_nState) {
    case StateStart:
      m_nState = StateData;
      break;
    case StateDataFinished:
      m_nState = StateEnd;
      break;
    case StateEnd:
    case StateAbort:
      m_nState = StateIdle;
      break;
    default:
      break;
  }
}

void CSendFileLogic::Stop(const std::string& reason) {
  m_bSending = false;
  if (m_strStopReason.empty()) m_strStopReason = reason;
}

void CSendFileLogic::Cleanup() {
  m_file.Close();
  m_bSending = m_bFinishing = m_bAwaiting = false;
  m_nAttempts = 0;
  // Idle for good: a late confirmation must not send another abort.
  m_nState = StateIdle;
  m_controls.SetText(IDC_SEND, "Send");
  m_controls.Enable(IDC_CLOSE, true);
  if (m_strStopReason.empty()) {
    m_controls.SetRange(IDC_PROGRESS, 0, 1);
    m_controls.SetPos(IDC_PROGRESS, 1);
    SetStatus("");
  } else {
    // A transfer that stopped short is no success: its status keeps why
    // (the abort packet's own status came since), its bar how far it got.
    SetStatus(m_strStopReason);
  }
  EnableControls();
  OnPathChanged();
  TransferStatus status;
  ReportTx(status);
}

bool CSendFileLogic::CountAttempt() {
  if (m_bAwaiting) {
    ++m_nAttempts;
    if (m_nAttempts <= kResendLimit) {
      SetStatus(FormatText("Resend attempt %u of %u.", m_nAttempts, kResendLimit));
      TransferStatus status;
      status.m_nTxResends = 1;
      Report(status);
    } else {
      const std::string text = FormatText("Resend count %u exceeded.", kResendLimit);
      SetStatus(text);
      TransferStatus status;
      status.m_strTxLastError = text;
      Report(status);
      Stop(text);
    }
  }
  return m_nAttempts <= kResendLimit;
}

void CSendFileLogic::SendStartPacket() {
  if (!CountAttempt()) return;
  if (!m_bAwaiting) {
    SetStatus("Sending file start...");
    m_tStart = GetTransferTime();
  }
  // The start packet carries the length in 32 bits, and the packet numbers
  // must not run into the end and abort numbers.
  const ULONGLONG perPacket = static_cast<ULONGLONG>(m_nPacketSize - kFilePacketHeaderSize);
  const ULONGLONG length = m_file.GetLength();
  if (length > perPacket * kLastDataPacket || length > 0xFFFFFFFFULL) {
    MessageBox("File length exceeds maximum length based on packet size, aborting!", MB_ICONERROR);
    // Nothing went out, so there is nothing to abort at the receiver.
    Stop("File length exceeds maximum length based on packet size, aborting!");
    m_nState = StateIdle;
    return;
  }
  m_nAwaitedPacket = kPacketStart;
  m_nNextPacket = 1;
  const std::vector<BYTE> data = MakeStartData(static_cast<DWORD>(length), BaseName(m_strPath));
  SendPacket(kPacketStart, data);
}

CSendFileLogic::DataResult CSendFileLogic::SendDataPacket() {
  if (!CountAttempt()) return DataResult::Failed;
  if (!m_bAwaiting) {
    if (m_nNextPacket >= kPacketEnd) {
      MessageBox("Maximum packet count exceeded, aborting!", MB_ICONERROR);
      Stop("Maximum packet count exceeded, aborting!");
      return DataResult::Failed;
    }
    const DWORD want = static_cast<DWORD>(m_nPacketSize) - kFilePacketHeaderSize;
    m_data.resize(want);
    DWORD got = 0;
    if (!m_file.Read(m_data, got)) {
      m_data.clear();
      ReportError("Error reading file.");
      Stop("Error reading file.");
      return DataResult::Failed;
    }
    m_data.resize(got);
    if (got == 0) return DataResult::Finished;
    m_nAwaitedPacket = m_nNextPacket++;
    m_controls.SetPos(IDC_PROGRESS, static_cast<LONGLONG>(m_file.GetTaken()));
  }
  // A Tessel device needs a breath between packets.
  if (Device().m_nDeviceType == DeviceTypeTessel) m_host.Delay(20);
  SendPacket(m_nAwaitedPacket, m_data);
  TransferStatus status;
  status.m_nTxPackets = 1;
  status.m_nTxBytes = kFilePacketHeaderSize + static_cast<DWORD>(m_data.size());
  Report(status);
  return DataResult::Sent;
}

void CSendFileLogic::SendEndPacket() {
  if (!CountAttempt()) return;
  const bool first = !m_bAwaiting;
  if (first) SetStatus("Sending file end...");
  m_nAwaitedPacket = kPacketEnd;
  SendPacket(kPacketEnd, {});
  if (first) {
    TransferStatus totals;
    totals.m_nTotalTxFiles = 1;
    ReportTxTotals(totals);
  }
}

void CSendFileLogic::SendAbortPacket() {
  if (!CountAttempt()) return;
  if (!m_bAwaiting) SetStatus("Sending file abort...");
  m_nAwaitedPacket = kPacketAbort;
  SendPacket(kPacketAbort, {});
  if (m_bStreaming) {
    TransferStatus totals;
    totals.m_nTotalTxAborts = 1;
    ReportTxTotals(totals);
  }
}

void CSendFileLogic::SendPacket(DWORD number, std::span<const BYTE> data) {
  const BYTE flags = GetTransferFlags(m_nMessageCounter++, m_bRpy);
  const CHostMessage packet = BuildFilePacket(Device(), m_nSubType, number, data, flags);
  // Everything the answers look at is set before the packet leaves: they
  // may come while it is still going out.
  m_bWaitingConfirmation = true;
  m_bAwaiting = !m_bStreaming;
  m_bSentInStep = true;
  SendToDevice(packet);
}

void CSendFileLogic::OnReceiverReply(std::span<const BYTE> reply) {
  DWORD number = 0;
  WORD status = 0;
  if (!ReadLe32(reply, kFilePacketNumber, number) || !ReadLe16(reply, kReplyStatus, status)) return;
  const bool active = m_bSending || m_bFinishing;
  TransferStatus report;

  if (number == kPacketAbort) {
    if (m_bSending) {
      Stop("Abort from RX received.");
      AdvanceState();
      m_bAwaiting = false;
      m_nAttempts = 0;
      ScheduleStep(0);
      SetStatus("Abort from RX received.");
      report.m_strTxLastError = "Abort from RX received.";
      TransferStatus totals;
      totals.m_nTotalTxAborts = 1;
      ReportTxTotals(totals);
    } else {
      SetStatus("Aborted.");
    }
  } else if (status == TransferReplyNack) {
    SetStatus("Bad CRC from RX received.");
    report.m_strTxLastError = "Bad CRC from RX received.";
    report.m_nTxErrors = 1;
    // The step resends the packet still awaiting its acknowledgement.
    if (active && !m_bStreaming && !m_bWaitingConfirmation) ScheduleStep(0);
  } else if (status == TransferReplyMissing) {
    WORD count = 0;
    ReadLe16(reply, kReplyMissingCount, count);
    SetStatus("Missing packets from RX received.");
    report.m_strTxLastError = FormatText("Missing %u packets from RX received.", count);
    report.m_nTxErrors = count;
    if (active && !m_bStreaming && !m_bWaitingConfirmation) ScheduleStep(0);
  } else if (status == TransferReplyAck && !m_bStreaming) {
    if (!active) {
      // Replies while idle only change the status text.
    } else if (number == m_nAwaitedPacket && m_bAwaiting) {
      AdvanceState();
      m_bAwaiting = false;
      m_nAttempts = 0;
      if (number == kPacketEnd) m_bSending = false;
      if (!m_bWaitingConfirmation) ScheduleStep(0);
    } else if (number <= m_nAwaitedPacket) {
      // A lower number, or the awaited one once more after it advanced us:
      // taking a repeat as new would skip the next packet (or the end).
      SetStatus("Duplicate ACK, ignoring...");
      report.m_strTxLastError = FormatText("Ignoring duplicate ACK Pkt #%u, expected %u.", number, m_nAwaitedPacket);
      report.m_nTxErrors = 1;
    } else {
      SetStatus("Invalid ACK, aborting...");
      report.m_strTxLastError = FormatText("Invalid ACK Pkt #%u, expected %u.", number, m_nAwaitedPacket);
      report.m_nTxErrors = 1;
      Stop("Invalid ACK, aborting...");
      ScheduleStep(0);
    }
  }
  // The reply's own RPY acknowledgement, if the device asked for one, was
  // sent by the dispatcher; a second one here would confuse the device.
  Report(report);
}

void CSendFileLogic::OnSendConfirmation(WORD status) {
  // Every confirmation of the device comes here, those of Transfer
  // Messages' texts too. Hidden, the dialog takes only those of a transfer
  // it runs, its last packet's included (the abort that ended it): a text's
  // failed send is not a file transfer error.
  if (!m_bVisible && !Running() && !m_bWaitingConfirmation) return;
  if (status != 0) ReportError(FormatText("Packet Send returned error %#x.", status));
  m_bWaitingConfirmation = false;
  if (!Running()) return;
  // Waiting for the receiver: the timeout. Otherwise (streaming, the data
  // finished, or the acknowledgement already in) the next step is due now.
  const bool waitForAck = !m_bStreaming && m_nState != StateDataFinished && m_bAwaiting && m_bSending;
  ScheduleStep(waitForAck ? TimeoutMs() : 0);
}

void CSendFileLogic::OnRpyAcknowledgement(BYTE /*tag*/) {
  if (!m_bVisible || m_bRpy) return;
  ReportError("Received RPY acknowledgement, but not set to use RPY.");
}

void CSendFileLogic::SetStatus(const std::string& text) {
  m_controls.SetText(IDC_STATUS, text);
}

void CSendFileLogic::ReportError(const std::string& text, DWORD nErrors) {
  SetStatus(text);
  TransferStatus status;
  status.m_strTxLastError = text;
  status.m_nTxErrors = nErrors;
  Report(status);
}

void CSendFileLogic::Report(TransferStatus& status) {
  // Every report of a running transfer names its file and start, so the
  // pane keeps counting it; an idle report clears the current transfer.
  if (Running()) {
    status.m_strTxFile = m_strPath;
    status.m_tTxStart = m_tStart;
  }
  ReportTx(status);
}
