// CZerovidView's receive side: the dispatcher for every message the modem
// sends, and the handlers that turn replies and reports into the frame's
// device state, its information panes and its charts.
//
// Until the window side of the view exists this class stands alone: the
// main window is handed in with SetMainFrame (null = there is none yet) and
// the status chart with SetStatusChart. Everything runs on the user-interface
// thread; handlers keep nothing on the stack across a message-pumping wait.
#pragma once

#include <win/types.h>

#include <span>
#include <string>

#include "model/ChartFeed.h"
#include "model/InformationPane.h"
#include "model/MainFrame.h"
#include "model/TransferStatus.h"

typedef struct tagVARIANT VARIANT;

// Link-quality report sizes: base, and G3 with 12 or 24 sub-band SNR bytes.
constexpr UINT kLinkQualityReportBase = 112;
constexpr UINT kLinkQualityReportG3Short = 124;
constexpr UINT kLinkQualityReportG3Long = 136;
// A system information reply is at least this long.
constexpr UINT kMinSystemInfoLength = 46;
// The G3 reply that also carries the MAC segment length.
constexpr UINT kSystemInfoWithSegmentLength = 62;
// MAC PIB reply status that is not an error.
constexpr WORD kMacPibStatusPartial = 0x2042;

// What the dispatcher hands every DATA_TRANSFER payload to: the data
// layer's receiving side.
class IDataTransferReader {
 public:
  // The payload after the CRC words, valid during the call only.
  virtual void OnDataTransfer(std::span<const BYTE> payload) = 0;

 protected:
  ~IDataTransferReader() = default;
};

class CZerovidView {
 public:
  CZerovidView();
  virtual ~CZerovidView();
  CZerovidView(const CZerovidView&) = delete;
  CZerovidView& operator=(const CZerovidView&) = delete;

  void SetMainFrame(IMainFrame* pFrame) { m_pMainFrame = pFrame; }
  IMainFrame* GetMainFrame() const { return m_pMainFrame; }
  void SetStatusChart(IChartFeed* pChart) { m_pStatusChart = pChart; }

  // Fetches the frame's pane pointers still unset; TRUE when the panes that
  // packet handling writes to exist.
  BOOL AttachPanes();
  // Deletes every line that follows item 0 of the category at its level.
  void DeleteCategoryItems(IInformationPane* pPane, int nCategory);
  // Zeroes the report counters, the count of messages dropped for a bad
  // CRC and the transfer totals (a new document).
  void OnInitialUpdate();

  // One packet as QuibX raises it: the type, the flags byte as tag, the
  // header's length field, and the bytes that follow the header (padded to
  // even). The data is read in place, during the call only.
  void OnDevicePacket(SHORT nType, SHORT nTag, SHORT nLength, const VARIANT& varData);
  void OnDevicePacket(SHORT nType, SHORT nTag, SHORT nLength, std::span<const BYTE> data);

  // GET_SYSTEM_INFO reply: data after the header, length = header length.
  void OnSystemInfo(std::span<const BYTE> data, UINT nLength);
  void OnLinkQualityReport(std::span<const BYTE> data, UINT nLength);
  void OnChannelSyncStatus(std::span<const BYTE> data);
  void SetEstimationPeriods(std::span<const BYTE> data);
  void ShowEstimationPeriods(std::span<const BYTE> data);
  // 1 when parsed, 0 on an error status.
  int OnPhyPibReply(UINT nLength, std::span<const BYTE> data);
  int OnMacPibReply(UINT nLength, std::span<const BYTE> data);
  // A received DATA_TRANSFER payload: to the data layer's reader, which
  // sets itself while it exists (none: the payload goes nowhere).
  void OnDataTransfer(std::span<const BYTE> payload) {
    if (m_pDataTransferReader != nullptr) m_pDataTransferReader->OnDataTransfer(payload);
  }
  void SetDataTransferReader(IDataTransferReader* pReader) { m_pDataTransferReader = pReader; }
  IDataTransferReader* GetDataTransferReader() const { return m_pDataTransferReader; }
  void OnLlReset() {}

  // Broadcast receiver replies, each a record of nLength bytes, into the
  // Elementary Stream, Network Information, Channel Information and PID
  // Mapping panes: the status name into the category's "Status" line, the
  // previous rows out, and the rows of a good reply in. Nothing past nLength
  // is read; rows stop at the first entry that does not fit.
  void ShowActiveIpStreams(const BYTE* pRecord, UINT nLength);
  void ShowStreamStatistics(const BYTE* pRecord, UINT nLength);
  void ShowRealTimeParameters(const BYTE* pRecord, UINT nLength);
  void ShowNetworks(const BYTE* pRecord, UINT nLength);
  void ShowPlatforms(const BYTE* pRecord, UINT nLength);
  void ShowChannelParameters(const BYTE* pRecord, UINT nLength);
  void ShowCellFrequencyList(const BYTE* pRecord, UINT nLength);
  void ShowMpeParameters(const BYTE* pRecord, UINT nLength);
  void ShowPidMapping(const BYTE* pRecord, UINT nLength);
  static const char* GetBroadcastStatusName(BYTE status);

  // Transfer Information pane.
  void UpdateTxTransferPane(const TransferStatus* pStatus);
  void AddTxTotals(const TransferStatus* pStatus);
  void UpdateRxTransferPane(const TransferStatus* pStatus);
  void AddRxTotals(const TransferStatus* pStatus);

  // Read access for the frame and for tests.
  const TransferStatus& GetTransfer() const { return m_Transfer; }
  DWORD GetReportsReceived() const { return m_anReportCounters[kReportsReceived]; }
  DWORD GetReportsProcessed() const { return m_anReportCounters[kReportsProcessed]; }
  DWORD GetChannelSyncMessages() const { return m_anReportCounters[kChannelSyncMessages]; }
  double GetEstimationPeriod(int i) const { return m_adEstimationPeriods[i]; }
  bool HasG3SystemInfo() const { return m_bG3SystemInfo; }
  // Messages of the CRC family dropped because their CRC words did not
  // match, since the view was made.
  DWORD GetBadCrcReplies() const { return m_nBadCrcReplies; }

 protected:
  // Indexes of m_anReportCounters.
  enum { kReportsReceived = 0, kReportsProcessed = 1, kChannelSyncMessages = 2 };

  DeviceState* GetDevice() const { return m_pMainFrame ? &m_pMainFrame->GetDeviceState() : nullptr; }
  // Through the frame's device errors: the receive code never waits for a
  // person. Answers IDOK.
  int MessageBox(const std::string& text, UINT nType, LPCTSTR lpszCaption = nullptr);
  void ShowPrimeList(WORD id, std::span<const BYTE> value);
  void ShowTimeLabel(DWORD nPeriod, std::string& label);
  void FeedErrorRate(IChartFeed* pChart, int nCategory, const BYTE* pErrors, const BYTE* pTotals, bool wide,
                     ULONGLONG& total, const std::string& label);

  IMainFrame* m_pMainFrame = nullptr;
  IChartFeed* m_pStatusChart = nullptr;
  IDataTransferReader* m_pDataTransferReader = nullptr;

  // System Information pane: the G3 lines exist.
  bool m_bG3SystemInfo = false;

  // Link-quality reports.
  DWORD m_nReportPeriod = 1000;   // ms, as last reported
  DWORD m_nReportMark = 0;        // reports received at the last time label
  DWORD m_anReportCounters[8] = {};
  WORD m_awReportValues[8] = {};  // last packets per modulation
  ULONGLONG m_nElapsedMs = 0;     // since the last period change
  ULONGLONG m_nTotalErrorBits = 0;
  ULONGLONG m_nTotalErrorPackets = 0;
  double m_adEstimationPeriods[3] = {1.0, 1.0, 1.0};
  DWORD m_nBadCrcReplies = 0;

  TransferStatus m_Transfer;

 private:
  // The frame's panes and chart bars, filled by AttachPanes; only the
  // view's own handlers write to them.
  IInformationPane* m_pDataPane = nullptr;
  IInformationPane* m_pStatisticsPane = nullptr;
  IInformationPane* m_pElementaryStreamPane = nullptr;
  IInformationPane* m_pChannelInfoPane = nullptr;
  IInformationPane* m_pNetworkInfoPane = nullptr;
  IInformationPane* m_pTransferInfoPane = nullptr;
  IInformationPane* m_pPhyPibPane = nullptr;
  IInformationPane* m_pMacPibPane = nullptr;
  IInformationPane* m_pSystemInfoPane = nullptr;
  IInformationPane* m_pPidMappingPane = nullptr;
  IChartFeed* m_pPerChartBar = nullptr;
  IChartFeed* m_pBerChartBar = nullptr;
  IChartFeed* m_pPowerChartBar = nullptr;
};
