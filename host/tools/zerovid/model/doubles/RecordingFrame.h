// Test double of the main frame: owns the device state, real-shaped panes
// and charts with the frame's skeletons and the list of reply readers, and
// records what it hears (writes to the device, transfer reports, the Send
// File switch), every reply that reaches its readers, and every message box
// and wait. Bytes and statuses are copied, since they die with the call.
// The recording reader comes first on the list and takes no flash reply
// (as if the flash dialog were closed); a test adds the readers it drives.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "doubles/RecordingChart.h"
#include "doubles/RecordingPane.h"
#include "model/MainFrame.h"
#include "model/PaneHeadings.h"

class CRecordingFrame : public IMainFrame {
 public:
  enum class Heard {
    // Calls on the frame.
    Write,
    TxStatus,
    TxTotals,
    SendFileEnable,
    TransferEnable,
    // Replies to the readers.
    SystemInfoReply,
    PhyParamsReply,
    MacPibReply,
    FlashReply,
    TextReceived,
    ReceiverReply,
    SendConfirmation,
    RpyAcknowledgement,
  };
  struct Message {
    Heard what = Heard::Write;
    // The switch (1 on, 0 off), status or tag; the number of bytes for
    // the calls that carry bytes.
    DWORD value = 0;
    std::vector<BYTE> bytes;
    TransferStatus status;  // TxStatus, TxTotals
  };
  struct Box {
    std::string text;
    std::string caption;
    UINT type = 0;
  };

  CRecordingFrame();
  // A copy holds what the original holds and has heard, but a reader list
  // of its own with only its own recorder on it: the readers a test added
  // wait on the original.
  CRecordingFrame(const CRecordingFrame& other);
  CRecordingFrame& operator=(const CRecordingFrame&) = delete;
  ~CRecordingFrame() override;

  DeviceState& GetDeviceState() override { return m_device; }
  IInformationPane* GetPane(FramePane pane) override;
  IChartFeed* GetChartBar(FrameChartBar bar) override;
  void InitMacPibPane() override;
  void WriteToDevice(std::span<const BYTE> bytes) override;
  CReplyReaders& ReplyReaders() override { return m_readers; }
  void OnTxStatus(const TransferStatus& status) override;
  void OnTxTotals(const TransferStatus& status) override;
  void OnSendFileEnable(bool bEnable) override;
  void OnTransferEnable(bool bEnable) override;
  BOOL PumpMessagesUntil(DWORD dwMilliseconds) override;
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK) override;
  void RequestG3MacPibs() override;
  void EnsurePointToPointMode() override { ++m_nEnsurePointToPoint; }
  void RenewControlSetup() override { ++m_nRenewControlSetup; }
  void OnBadCrcReply(BYTE type) override { m_badCrcReplies.push_back(type); }

  // The frame's skeletons and the per-device-type modulation items.
  void InitSystemInfoPane();
  void InitStatisticsPane();
  void InitTransferPane();
  void InitPhyPibPane();
  void SetupStatisticsModulations();
  // Makes a pane or chart bar missing (GetPane answers null).
  void RemovePane(FramePane pane) { m_missing.push_back(static_cast<int>(pane)); }
  // What GetPane and GetChartBar answer instead of the recording ones (for
  // tests that write to real panes and charts as well).
  // A null replacement puts the recording one back.
  void ReplacePane(FramePane pane, IInformationPane* pReplacement) {
    if (pReplacement == nullptr) {
      m_replaced.erase(static_cast<int>(pane));
    } else {
      m_replaced[static_cast<int>(pane)] = pReplacement;
    }
  }
  void ReplaceChartBar(FrameChartBar bar, IChartFeed* pReplacement) {
    if (pReplacement == nullptr) {
      m_replacedCharts.erase(static_cast<int>(bar));
    } else {
      m_replacedCharts[static_cast<int>(bar)] = pReplacement;
    }
  }

  CRecordingPane& Pane(FramePane pane) { return m_panes[static_cast<int>(pane)]; }
  CRecordingPane& SystemInfo() { return Pane(FramePane::SystemInfo); }
  CRecordingPane& Statistics() { return Pane(FramePane::Statistics); }
  CRecordingPane& TransferInfo() { return Pane(FramePane::TransferInfo); }
  CRecordingPane& PhyPib() { return Pane(FramePane::PhyPib); }
  CRecordingPane& MacPib() { return Pane(FramePane::MacPib); }
  CRecordingChart& Ber() { return m_charts[static_cast<int>(FrameChartBar::Ber)]; }
  CRecordingChart& Per() { return m_charts[static_cast<int>(FrameChartBar::Per)]; }
  CRecordingChart& Chart(FrameChartBar bar) { return m_charts[static_cast<int>(bar)]; }

  // What was heard of one kind, in order.
  std::vector<Message> MessagesOf(Heard what) const;
  // The bytes of every write to the device.
  std::vector<std::vector<BYTE>> Writes() const;

  DeviceState m_device;
  std::vector<Message> m_messages;
  std::vector<Box> m_boxes;
  std::vector<DWORD> m_waits;
  int m_nInitMacPibPane = 0;
  int m_nRequestG3MacPibs = 0;
  int m_nEnsurePointToPoint = 0;
  int m_nRenewControlSetup = 0;
  // The types of the messages dropped for a bad CRC, in order.
  std::vector<BYTE> m_badCrcReplies;
  // Runs for each G3 MAC PIB request after it is counted (a test answers
  // it here, as the device would during a later wait).
  std::function<void()> m_onRequestG3MacPibs;
  // Runs for each wait after it is recorded (a test delivers what arrived
  // meanwhile).
  std::function<void(DWORD)> m_onPump;
  // What every wait answers from then on; a test sets it FALSE (in
  // m_onPump, say) to quit the program during a wait.
  BOOL m_bPumpAlive = TRUE;
  // The answer of every message box; a queue, when not empty, answers first.
  int m_nBoxAnswer = IDOK;
  std::vector<int> m_boxAnswers;
  // Called for each message after it is recorded (for example to carry
  // the bytes of a write to a device).
  std::function<void(const Message&)> m_onMessage;

 private:
  class CRecorder : public IReplyReader {
   public:
    explicit CRecorder(CRecordingFrame& frame) : m_frame(frame) {}
    void OnSystemInfoReply(std::span<const BYTE> data) override { m_frame.Record(Heard::SystemInfoReply, data); }
    void OnPhyParamsReply(std::span<const BYTE> payload) override { m_frame.Record(Heard::PhyParamsReply, payload); }
    void OnMacPibReply(std::span<const BYTE> records) override { m_frame.Record(Heard::MacPibReply, records); }
    bool OnFlashReply(std::span<const BYTE> data) override {
      m_frame.Record(Heard::FlashReply, data);
      return false;
    }
    void OnTextReceived(std::span<const BYTE> text) override { m_frame.Record(Heard::TextReceived, text); }
    void OnReceiverReply(std::span<const BYTE> reply) override { m_frame.Record(Heard::ReceiverReply, reply); }
    void OnSendConfirmation(WORD status) override { m_frame.Record(Heard::SendConfirmation, status); }
    void OnRpyAcknowledgement(BYTE tag) override { m_frame.Record(Heard::RpyAcknowledgement, tag); }

   private:
    CRecordingFrame& m_frame;
  };
  void Record(Heard what, std::span<const BYTE> bytes);
  void Record(Heard what, DWORD value, std::span<const BYTE> bytes = {}, const TransferStatus& status = {});

  CReplyReaders m_readers;
  CRecorder m_recorder{*this};
  std::map<int, CRecordingPane> m_panes;
  std::map<int, CRecordingChart> m_charts;
  std::vector<int> m_missing;
  std::map<int, IInformationPane*> m_replaced;
  std::map<int, IChartFeed*> m_replacedCharts;
};
