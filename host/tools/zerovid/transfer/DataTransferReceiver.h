// The receiving side of the data transfer layer: the reader of every
// DATA_TRANSFER payload the view's dispatcher hands over. Send
// confirmations, text messages and file receivers' replies go to the
// readers of the frame's replies (the transfer dialogs); file packets are
// written below ".\Files" and answered as their sub-type asks, and the RX
// half of the view's Transfer Information pane follows along.
//
// The receiver is made on a view and is that view's reader while it exists;
// it reaches the frame through the view, as the view has it at each call.
//
// A received file name is reduced to its last path component: a peer can
// never make us write outside the "Files" folder.
#pragma once

#include <win/types.h>

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "model/ZerovidView.h"

class CDataTransferReceiver final : public IDataTransferReader {
 public:
  explicit CDataTransferReceiver(CZerovidView& view);
  ~CDataTransferReceiver();
  CDataTransferReceiver(const CDataTransferReceiver&) = delete;
  CDataTransferReceiver& operator=(const CDataTransferReceiver&) = delete;

  void OnDataTransfer(std::span<const BYTE> payload) override;

  // Receiver replies to the sender.
  void SendRxAck(DWORD nPacket);
  void SendBadCrcNack(DWORD nPacket);
  void SendMissingPacketStatus(DWORD nExpected, WORD nMissing);
  // Tells the sender, drops the partial file and goes idle. The frame's
  // Abort file receive command calls it.
  void AbortReceive();
  // The RX half of a status (a fresh one for null) gets the current file,
  // one packet of nBytes and the file's start time, and goes to the pane.
  void ReportRxPacket(TransferStatus* pStatus, DWORD nBytes);

  // The pause before each ACK to a Tessel device; Sleep by default.
  void SetDelay(std::function<void(DWORD)> delay) { m_delay = std::move(delay); }

  // The folder received files go to, and the path a received name maps to
  // (empty when the name is refused).
  static const char* const kFilesFolder;
  static std::string MakeReceivePath(std::string_view receivedName);

  // Receive state, for the frame and tests.
  bool IsReceiving() const { return m_bRxFileOpen; }
  const std::string& GetReceivePath() const { return m_strRxFilePath; }
  DWORD GetExpectedPacket() const { return m_nRxNextPacket; }
  DWORD GetBytesWritten() const { return m_nRxFileWritten; }
  DWORD GetAnnouncedLength() const { return m_nRxFileLength; }

 private:
  IMainFrame* Frame() const { return m_view.GetMainFrame(); }
  DeviceState* GetDevice() const;
  // Through the frame's device errors: the receive code never waits for a
  // person.
  void MessageBox(const std::string& text, UINT nType);
  void OnFilePacket(WORD subType, std::span<const BYTE> packet);
  void OnStartPacket(WORD subType, std::span<const BYTE> packet, std::span<const BYTE> data);
  void OnEndPacket(WORD subType, DWORD n);
  void OnAbortPacket(WORD subType, DWORD n);
  void OnDataPacket(WORD subType, DWORD number, std::span<const BYTE> data, DWORD n);
  // A bad packet: the reply for the expected number, and a CRC error with
  // its text in the pane.
  void ReportBadPacket(WORD subType, const std::string& text, DWORD n);
  void ShowRxError(const std::string& text);
  void SendReply(DWORD nPacket, WORD status, std::optional<WORD> missing = std::nullopt);
  void CloseFile(bool bDelete);
  void SetFrameReceiving(bool bReceiving);

  CZerovidView& m_view;
  // The file being received: open from a start packet to its end or abort.
  HANDLE m_RxFile;
  bool m_bRxFileOpen = false;
  std::string m_strRxFilePath;
  DWORD m_nRxFileLength = 0;
  DWORD m_nRxFileWritten = 0;
  DWORD m_nRxNextPacket = 0;
  LONGLONG m_tRxFileStart = 0;
  std::function<void(DWORD)> m_delay;
};
