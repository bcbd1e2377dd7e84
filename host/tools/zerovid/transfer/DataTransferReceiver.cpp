/*
 * Handles the DATA_TRANSFER payloads that arrive from the device and writes received files to the
 * "Files" folder. OnDataTransfer strips the device prefix and passes confirmations, texts and
 * receiver replies to the frame's reply readers; file packets go to OnFilePacket, which checks
 * length and CRC and then picks the start, data, end or abort handler by packet number. These
 * handlers share the open flag, the file handle and path, the next expected packet number and the
 * count of bytes written. The sub-type decides which replies go out and whether a damaged packet
 * is dropped or still used.
 */
#include "transfer/DataTransferReceiver.h"

#include <win32.h>

#include <algorithm>

#include "model/Text.h"
#include "transfer/DataTransfer.h"

const char* const CDataTransferReceiver::kFilesFolder = ".\\Files";

// The invalid handle means "no file open" to CloseFile and OnStartPacket. The delay is a
// replaceable function, and SendRxAck skips it when it is empty.
CDataTransferReceiver::CDataTransferReceiver(CZerovidView& view)
    : m_view(view), m_RxFile(INVALID_HANDLE_VALUE), m_delay([](DWORD ms) { ::Sleep(ms); }) {
  m_view.SetDataTransferReader(this);
}

CDataTransferReceiver::~CDataTransferReceiver() {
  // Unregisters only if this object is still the view's reader, so a reader set later stays in
  // place.
  if (m_view.GetDataTransferReader() == this) m_view.SetDataTransferReader(nullptr);
  // A file still open at the end was never completed.
  CloseFile(true);
}

DeviceState* CDataTransferReceiver::GetDevice() const {
  IMainFrame* frame = Frame();
  return frame ? &frame->GetDeviceState() : nullptr;
}

void CDataTransferReceiver::MessageBox(const std::string& text, UINT nType) {
  if (IMainFrame* frame = Frame()) frame->ReportDeviceError(text, nType);
}

std::string CDataTransferReceiver::MakeReceivePath(std::string_view receivedName) {
  // Only the last component counts: "..", absolute paths and folders in the
  // name would otherwise take the file out of "Files".
  const size_t slash = receivedName.find_last_of("/\\");
  // "docs\a.txt" becomes ".\Files\a.txt". A name ending in a slash leaves nothing, and the empty
  // result tells OnStartPacket that there is no usable name.
  const std::string_view base = slash == std::string_view::npos ? receivedName : receivedName.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return std::string();
  std::string path = kFilesFolder;
  path += '\\';
  path += base;
  return path;
}

void CDataTransferReceiver::OnDataTransfer(std::span<const BYTE> payload) {
  DeviceState* device = GetDevice();
  if (device == nullptr) return;
  std::span<const BYTE> p = payload;
  WORD status = 0;

  // 1. The device's prefix: a send confirmation ends here.
  if (device->IsG3()) {
    // Must be tested before the prefix is stripped. A G3 payload with a transfer header has at
    // least 2 + 6 bytes, so 4 bytes cannot be one.
    if (p.size() == kG3ConfirmationSize) {
      ReadLe16(p, 2, status);
      Frame()->ReplyReaders().OnSendConfirmation(status);
      return;
    }
    if (p.size() < kG3Prefix) return;
    p = p.subspan(kG3Prefix);
  } else {
    WORD kind = 0;
    if (!ReadLe16(p, 0, kind)) return;
    if (kind == kDevicePrefixConfirmation) {
      // A confirmation of fewer than 12 bytes has no complete status and is dropped without a
      // report.
      if (ReadLe16(p, kDevicePrefixStatus, status)) Frame()->ReplyReaders().OnSendConfirmation(status);
      return;
    }
    // The size must be checked before subspan, whose offset may not lie beyond the end of the
    // span.
    if (kind != kDevicePrefixData || p.size() < kDevicePrefix) return;
    p = p.subspan(kDevicePrefix);
  }

  // 2. From here on p starts at the magic; n counts from there.
  DWORD magic = 0;
  WORD subType = 0;
  // Passing this test also proves that at least 6 bytes are there, which the text case below
  // relies on when it skips the header.
  if (!ReadLe32(p, 0, magic) || magic != kPlcMagic || !ReadLe16(p, 4, subType)) return;
  const DWORD n = static_cast<DWORD>(p.size());

  switch (subType) {
    case PlcSubTypeText: {
      TransferStatus totals;
      totals.m_nTotalRxPackets = 1;
      // Counted from the magic, without the device prefix: a 5-byte text counts as 11 bytes.
      totals.m_nTotalRxBytes = n;
      totals.m_nTotalRxMessages = 1;
      m_view.AddRxTotals(&totals);
      Frame()->ReplyReaders().OnTextReceived(p.subspan(kPlcHeaderSize));
      break;
    }
    case PlcSubTypeReply:
      // The file dialog reads the reply in place, from the magic on.
      Frame()->ReplyReaders().OnReceiverReply(p);
      break;
    case PlcSubTypeFileAcked:
    case PlcSubTypeFileErrorsOnly:
    case PlcSubTypeFileStream:
      OnFilePacket(subType, p);
      break;
    default:
      break;
  }
}

void CDataTransferReceiver::OnFilePacket(WORD subType, std::span<const BYTE> p) {
  const DWORD n = static_cast<DWORD>(p.size());
  if (n < kFilePacketHeaderSize) {
    // Not even the packet's number and length arrived: nothing to go on.
    ReportBadPacket(subType,
                    FormatText("Pkt #%u: Bad length %u, expected %u.", m_nRxNextPacket, n, kFilePacketHeaderSize), n);
    return;
  }
  DWORD number = 0;
  WORD d = 0, crc = 0;
  // The size check above guarantees these three fields, so the results of the reads need no test.
  ReadLe32(p, kFilePacketNumber, number);
  ReadLe16(p, kFilePacketLength, d);
  ReadLe16(p, kFilePacketCrc, crc);

  // 1. Length.
  const DWORD announced = d + kFilePacketHeaderSize;
  if (n < announced) {
    ReportBadPacket(subType, FormatText("Pkt #%u: Bad length %u, expected %u.", m_nRxNextPacket, n, announced), n);
    // Only the acknowledged sub-type drops the packet here. The other two go on with the bytes
    // that did arrive.
    if (subType == PlcSubTypeFileAcked) return;
  }
  // The packet proper: what arrived of the announced bytes, never more.
  const std::span<const BYTE> packet = p.first(std::min(n, announced));

  // 2. CRC.
  if (crc != 0) {
    // The packet holds at least its 14-byte header here, so ComputePacketCrc does return a value.
    const WORD computed = ComputePacketCrc(packet).value_or(0);
    if (computed != crc) {
      ReportBadPacket(
          subType,
          FormatText("Pkt #%u: Bad CRC 0x%04x, expected 0x%04x (len: %u).", m_nRxNextPacket, computed, crc, n), n);
      if (subType == PlcSubTypeFileAcked) return;
    }
  }

  const std::span<const BYTE> data = packet.subspan(kFilePacketHeaderSize);
  // The special numbers are picked out first, so OnDataPacket never sees 0, 0xFFFFFFFE or
  // 0xFFFFFFFF.
  switch (number) {
    case kPacketStart:
      OnStartPacket(subType, p, data);
      break;
    case kPacketEnd:
      OnEndPacket(subType, n);
      break;
    case kPacketAbort:
      OnAbortPacket(subType, n);
      break;
    default:
      OnDataPacket(subType, number, data, n);
      break;
  }
}

// Takes the whole packet for its byte count and the data for file length and name. The old file
// must be closed before m_strRxFilePath is overwritten, because CloseFile deletes by that path.
void CDataTransferReceiver::OnStartPacket(WORD subType, std::span<const BYTE> packet, std::span<const BYTE> data) {
  const DWORD n = static_cast<DWORD>(packet.size());
  if (m_bRxFileOpen) {
    // A new file replaces the one under way.
    CloseFile(true);
    TransferStatus totals;
    totals.m_nTotalRxAborts = 1;
    m_view.AddRxTotals(&totals);
  } else {
    m_bRxFileOpen = true;
  }

  DWORD length = 0;
  std::string name;
  // With fewer than 4 data bytes the length stays 0 and the name empty, which ends in the error
  // branch below.
  if (ReadLe32(data, 0, length)) {
    const std::span<const BYTE> text = data.subspan(4);
    // Without a zero byte the rest of the data is taken as the name.
    const auto end = std::find(text.begin(), text.end(), BYTE(0));
    name.assign(text.begin(), end);
  }
  m_nRxFileLength = length;

  if (!::CreateDirectory(kFilesFolder, nullptr)) {
    // An existing folder is fine; anything else shows as the file failing.
  }
  m_strRxFilePath = MakeReceivePath(name);
  // With an empty path the handle keeps its invalid value, so the test below catches a bad name
  // and a failed create alike. CREATE_ALWAYS empties an existing file of the same name.
  if (!m_strRxFilePath.empty()) {
    m_RxFile = ::CreateFile(m_strRxFilePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (m_RxFile == INVALID_HANDLE_VALUE) {
    const std::string shown = m_strRxFilePath.empty() ? std::string(kFilesFolder) + "\\" + name : m_strRxFilePath;
    // The text is built before AbortReceive, which clears the path.
    const std::string text = FormatText("Error creating file %s.", shown.c_str());
    ShowRxError(text);
    AbortReceive();
    MessageBox(text, MB_ICONERROR);
    return;
  }

  // The reply goes last, here and below: the next packet may come while it
  // is still going out (the write serves what arrives meanwhile), and must
  // find the reception moved on.
  m_nRxNextPacket = 1;
  m_nRxFileWritten = 0;
  m_tRxFileStart = GetTransferTime();
  TransferStatus status;
  status.m_strRxLastError = " ";
  ReportRxPacket(&status, n);
  SetFrameReceiving(true);
  if (subType == PlcSubTypeFileAcked) SendRxAck(kPacketStart);
}

// Finishes the file and checks its size against the length from the start packet. The
// acknowledgement does not depend on a file being open, so an end packet that is sent again is
// answered too.
void CDataTransferReceiver::OnEndPacket(WORD subType, DWORD n) {
  if (m_bRxFileOpen) {
    m_bRxFileOpen = false;
    // Must come before DeleteFile: the handle was opened without delete sharing, and Windows
    // refuses to delete the file while it is open.
    CloseFile(false);
    TransferStatus totals;
    totals.m_nTotalRxBytes = n;
    // With 1000 bytes announced and 900 written, the acknowledged sub-type deletes the file and
    // counts an abort. The other two keep the short file and count it as received.
    if (m_nRxFileWritten != m_nRxFileLength) {
      if (subType == PlcSubTypeFileAcked) ::DeleteFile(m_strRxFilePath.c_str());
      ShowRxError(FormatText("Bad file length %u, expected %u.", m_nRxFileWritten, m_nRxFileLength));
    }
    // A deleted file counts as an abort, not as a file received.
    if (m_nRxFileWritten != m_nRxFileLength && subType == PlcSubTypeFileAcked) {
      totals.m_nTotalRxAborts = 1;
    } else {
      totals.m_nTotalRxFiles = 1;
    }
    m_view.AddRxTotals(&totals);
  }
  m_strRxFilePath.clear();
  TransferStatus idle;
  m_view.UpdateRxTransferPane(&idle);
  SetFrameReceiving(false);
  if (subType == PlcSubTypeFileAcked) SendRxAck(kPacketEnd);
}

void CDataTransferReceiver::OnAbortPacket(WORD subType, DWORD n) {
  if (m_bRxFileOpen) {
    m_bRxFileOpen = false;
    // Deletes the partial file by its path, so the path may be cleared only afterwards.
    CloseFile(true);
    m_strRxFilePath.clear();
    TransferStatus idle;
    m_view.UpdateRxTransferPane(&idle);
  }
  TransferStatus status;
  status.m_nTotalRxAborts = 1;
  status.m_nTotalRxBytes = n;
  status.m_strRxLastError = "Abort from TX received.";
  m_view.AddRxTotals(&status);
  m_view.UpdateRxTransferPane(&status);
  SetFrameReceiving(false);
  if (subType == PlcSubTypeFileAcked) SendRxAck(kPacketAbort);
}

// Writes one data packet and moves the expected number on. A gap does not stop the reception: it
// is reported, and the packet that arrived is still written.
void CDataTransferReceiver::OnDataPacket(WORD subType, DWORD number, std::span<const BYTE> data, DWORD n) {
  if (!m_bRxFileOpen) {
    ShowRxError("Pkt but not receiving.");
    AbortReceive();
    return;
  }
  TransferStatus status;
  // The missing-packet status due, sent once the reception has moved on.
  bool missingDue = false;
  DWORD missingFrom = 0;
  WORD missingCount = 0;
  if (number != m_nRxNextPacket) {
    DWORD missing;
    if (number > m_nRxNextPacket) {
      // Expecting 5 and receiving 8 gives 3 missing packets: 5, 6 and 7.
      missing = number - m_nRxNextPacket;
    } else if (subType == PlcSubTypeFileAcked) {
      // A resend of a packet we already have: its ACK was lost.
      status.m_strRxLastError = FormatText("Duplicate packet, expected %u, received %u.", m_nRxNextPacket, number);
      status.m_nRxMissing = m_nRxNextPacket - number;
      status.m_strRxFile = m_strRxFilePath;
      status.m_tRxStart = m_tRxFileStart;
      m_view.UpdateRxTransferPane(&status);
      // Acknowledges the received number, not the expected one, and returns before the write, so
      // the data does not enter the file twice.
      SendRxAck(number);
      return;
    } else {
      missing = m_nRxNextPacket - number;
    }
    status.m_strRxLastError =
        FormatText("Missing packets, expected %u, received %u (ttl: %u).", m_nRxNextPacket, number, missing);
    status.m_nRxMissing = missing;
    if (subType != PlcSubTypeFileStream) {
      missingDue = true;
      // Saved now because m_nRxNextPacket changes below, before the status goes out.
      missingFrom = m_nRxNextPacket;
      // The reply has a 16-bit count, so a gap of 70000 is reported as 65535.
      missingCount = static_cast<WORD>(std::min<DWORD>(missing, 0xFFFF));
    }
    // Counting resumes from the packet that arrived: after 8 is written the next expected number
    // is 9, and the same gap is not reported again.
    m_nRxNextPacket = number;
  }

  // Only the bytes that arrived are written, whatever the length field said.
  DWORD written = 0;
  // Empty data counts as written without calling WriteFile. A write that stores fewer bytes than
  // asked is treated as a failure. There is no seek, so the data goes wherever the file currently
  // stands.
  const bool whole = data.empty() || (::WriteFile(m_RxFile, data.data(), static_cast<DWORD>(data.size()), &written,
                                                  nullptr) && written == data.size());
  if (whole) {
    m_nRxFileWritten += static_cast<DWORD>(data.size());
    ++m_nRxNextPacket;
    ReportRxPacket(&status, n);
  }
  // Sent even if the write failed, and ahead of the abort or ACK for the same packet.
  if (missingDue) SendMissingPacketStatus(missingFrom, missingCount);
  if (!whole) {
    ShowRxError("Error writing file.");
    AbortReceive();
    return;
  }
  if (subType == PlcSubTypeFileAcked) SendRxAck(number);
}

// Reports a damaged packet to the sender and in the pane. The NACK carries the expected number,
// since the number inside a damaged packet may itself be wrong, and the expected number is not
// moved on.
void CDataTransferReceiver::ReportBadPacket(WORD subType, const std::string& text, DWORD n) {
  if (subType != PlcSubTypeFileStream) SendBadCrcNack(m_nRxNextPacket);
  TransferStatus status;
  status.m_nRxCrcErrors = 1;
  status.m_strRxLastError = text;
  if (subType == PlcSubTypeFileAcked) {
    // The packet ends here; its bytes count as received.
    ReportRxPacket(&status, n);
  } else {
    // The caller may still pass this packet on to a handler that counts it, so only the error is
    // shown here and no packet or bytes are added.
    status.m_strRxFile = m_strRxFilePath;
    status.m_tRxStart = m_tRxFileStart;
    m_view.UpdateRxTransferPane(&status);
  }
}

void CDataTransferReceiver::ShowRxError(const std::string& text) {
  TransferStatus status;
  status.m_strRxFile = m_strRxFilePath;
  status.m_tRxStart = m_tRxFileStart;
  status.m_strRxLastError = text;
  m_view.UpdateRxTransferPane(&status);
}

// Fills in the file, start time and counts for one packet. A caller can pass a status that already
// holds an error text or missing count, and those are kept; null starts from a fresh one.
void CDataTransferReceiver::ReportRxPacket(TransferStatus* pStatus, DWORD nBytes) {
  TransferStatus fresh;
  TransferStatus& status = pStatus ? *pStatus : fresh;
  status.m_strRxFile = m_strRxFilePath;
  status.m_nRxPackets = 1;
  status.m_nRxBytes = nBytes;
  status.m_tRxStart = m_tRxFileStart;
  m_view.UpdateRxTransferPane(&status);
}

// Common exit for ACK, NACK, missing and abort replies. Without a device nothing is sent, and only
// a failed missing-packet status is reported to the user.
void CDataTransferReceiver::SendReply(DWORD nPacket, WORD status, std::optional<WORD> missing) {
  DeviceState* device = GetDevice();
  if (device == nullptr) return;
  const CHostMessage reply = BuildTransferReply(*device, nPacket, status, missing);
  if (reply.IsEmpty()) {
    if (missing) MessageBox("Out of memory, unable to send missing packet status!", MB_ICONERROR);
    return;
  }
  Frame()->WriteToDevice(reply.GetBytes());
}

void CDataTransferReceiver::SendRxAck(DWORD nPacket) {
  DeviceState* device = GetDevice();
  // A Tessel device needs a breath between a packet and its acknowledgement.
  if (device != nullptr && device->m_nDeviceType == DeviceTypeTessel && m_delay) m_delay(20);
  SendReply(nPacket, TransferReplyAck);
}

void CDataTransferReceiver::SendBadCrcNack(DWORD nPacket) {
  SendReply(nPacket, TransferReplyNack);
}

void CDataTransferReceiver::SendMissingPacketStatus(DWORD nExpected, WORD nMissing) {
  SendReply(nExpected, TransferReplyMissing, nMissing);
}

// Gives up the reception from our side. The file is closed while its path is still known, and the
// reply goes last, when the state is already reset. It also works with no file open: the abort is
// still counted and sent.
void CDataTransferReceiver::AbortReceive() {
  CloseFile(true);
  m_strRxFilePath.clear();
  m_bRxFileOpen = false;
  TransferStatus totals;
  totals.m_nTotalRxAborts = 1;
  m_view.AddRxTotals(&totals);
  SetFrameReceiving(false);
  SendReply(kPacketAbort, TransferReplyAbort);
}

void CDataTransferReceiver::CloseFile(bool bDelete) {
  // Makes repeated calls harmless. It also protects an existing file when CreateFile has failed:
  // the path is set then, but the handle is invalid, so nothing is deleted.
  if (m_RxFile == INVALID_HANDLE_VALUE) return;
  ::CloseHandle(m_RxFile);
  m_RxFile = INVALID_HANDLE_VALUE;
  // Only a file we created ourselves is ever deleted.
  if (bDelete && !m_strRxFilePath.empty()) ::DeleteFile(m_strRxFilePath.c_str());
}

// Keeps the two device flags opposite, so sending a file is disabled for as long as one is being
// received.
void CDataTransferReceiver::SetFrameReceiving(bool bReceiving) {
  DeviceState* device = GetDevice();
  if (device == nullptr) return;
  device->m_bFileReceiving = bReceiving;
  device->m_bSendFileEnabled = !bReceiving;
}
