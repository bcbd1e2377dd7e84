// The Transfer Information pane: the current TX and RX transfers and the
// totals of both directions, fed with TransferStatus records.
#include <win32.h>

#include "model/Text.h"
#include "model/ZerovidView.h"

// The high half is widened before the shift so that its bits survive. Division drops the fraction:
// 116444736015000000 ticks are 11644473601.5 seconds since 1601, which gives 1.
LONGLONG GetTransferTime() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // 100 ns units since 1601; whole seconds since 1970.
  return static_cast<LONGLONG>(ticks / 10000000ULL) - 11644473600LL;
}

namespace {

// Pane categories.
enum { kCatTxCurrent = 0, kCatRxCurrent = 1, kCatTxTotals = 2, kCatRxTotals = 3 };

// Minutes do not roll over into hours: 75 gives "1:15" and 3605 gives "60:05".
std::string DurationText(DWORD seconds) {
  return FormatText("%u:%02u", seconds / 60, seconds % 60);
}

// Bits per second, rounded down: 1500 bytes in 4 seconds give 3000. The 64-bit parameter keeps
// bytes * 8 from overflowing a DWORD, and zero seconds give "0" instead of a division by zero.
std::string RateText(ULONGLONG bytes, DWORD seconds) {
  return FormatText("%llu", static_cast<unsigned long long>(seconds == 0 ? 0 : bytes * 8 / seconds));
}

std::string Decimal(DWORD value) {
  return FormatText("%u", value);
}

// The wall clock can be moved back, so a start later than now counts as 0 instead of wrapping to a
// huge unsigned duration.
DWORD SecondsSince(LONGLONG start, LONGLONG now) {
  return now > start ? static_cast<DWORD>(now - start) : 0;
}

// One direction of the pane: which record fields and pane items it uses.
struct Direction {
  int current;
  int totals;
  // Record fields.
  std::string TransferStatus::*file;
  // The order matters: entry i is shown on item i + 1 of the current category, entry 0 decides
  // whether an old error line is cleared, and entry 1 feeds the rate.
  DWORD TransferStatus::*count[4];  // packets, bytes, errors, resends/missing
  LONGLONG TransferStatus::*start;
  LONGLONG TransferStatus::*last;
  DWORD TransferStatus::*shownSeconds;
  // Must run parallel to count, because entry i of one is added to entry i of the other.
  DWORD TransferStatus::*total[4];  // the totals the four counts add to
  int totalItem[4];                 // and their items in the totals category
  DWORD TransferStatus::*totalSeconds;
  std::string TransferStatus::*lastError;
};

// Initialised by position, so the entries must follow the member order of Direction. Errors go to
// totals item 4 here, since item 5 holds the aborts.
const Direction kTx = {
    kCatTxCurrent,
    kCatTxTotals,
    &TransferStatus::m_strTxFile,
    {&TransferStatus::m_nTxPackets, &TransferStatus::m_nTxBytes, &TransferStatus::m_nTxErrors,
     &TransferStatus::m_nTxResends},
    &TransferStatus::m_tTxStart,
    &TransferStatus::m_tTxLast,
    &TransferStatus::m_nTxSeconds,
    {&TransferStatus::m_nTotalTxPackets, &TransferStatus::m_nTotalTxBytes, &TransferStatus::m_nTotalTxErrors,
     &TransferStatus::m_nTotalTxResends},
    {0, 1, 4, 6},
    &TransferStatus::m_nTotalTxSeconds,
    &TransferStatus::m_strTxLastError,
};

// The totals lines differ from the TX ones: aborts are on item 4 and CRC errors on item 5, hence 5
// in the item list.
const Direction kRx = {
    kCatRxCurrent,
    kCatRxTotals,
    &TransferStatus::m_strRxFile,
    {&TransferStatus::m_nRxPackets, &TransferStatus::m_nRxBytes, &TransferStatus::m_nRxCrcErrors,
     &TransferStatus::m_nRxMissing},
    &TransferStatus::m_tRxStart,
    &TransferStatus::m_tRxLast,
    &TransferStatus::m_nRxSeconds,
    {&TransferStatus::m_nTotalRxPackets, &TransferStatus::m_nTotalRxBytes, &TransferStatus::m_nTotalRxCrcErrors,
     &TransferStatus::m_nTotalRxMissing},
    {0, 1, 5, 6},
    &TransferStatus::m_nTotalRxSeconds,
    &TransferStatus::m_strRxLastError,
};

// Merges one record into the view's running state and repaints the lines of one direction. The
// counts in status are increments, while those in view are sums. An empty file name means that no
// transfer is running, and its record may still carry last increments for the totals.
void UpdateTransferPane(const Direction& d, TransferStatus& view, const TransferStatus& status,
                        IInformationPane& pane) {
  const LONGLONG now = GetTransferTime();
  const std::string& file = status.*d.file;
  const std::string& error = status.*d.lastError;

  // 1. The current file, and a new error at once.
  view.*d.file = file;
  pane.SetItemText(d.current, 0, file.c_str());
  if (!error.empty()) {
    view.*d.lastError = error;
    pane.SetItemText(d.current, 7, error.c_str());
  }

  if (!file.empty()) {
    // 2. Counts, duration and rate of the current transfer.
    for (int i = 0; i < 4; ++i) {
      // Added before the rate is worked out below, so the rate includes this record's bytes. A new
      // file name alone does not restart the sums; only a record with an empty name does.
      view.*d.count[i] += status.*d.count[i];
      pane.SetItemText(d.current, i + 1, Decimal(view.*d.count[i]).c_str());
    }
    view.*d.start = status.*d.start;
    if (view.*d.start != 0) {
      const DWORD seconds = SecondsSince(view.*d.start, now);
      // Repaints duration and rate only when the whole second changes. shownSeconds starts at 0,
      // so both lines stay as they are during a transfer's first second.
      if (seconds != view.*d.shownSeconds) {
        view.*d.shownSeconds = seconds;
        pane.SetItemText(d.current, 5, DurationText(seconds).c_str());
        pane.SetItemText(d.current, 6, RateText(view.*d.count[1], seconds).c_str());
      }
    }
    // With no error in this record, the old error text stays while packets have been counted. It
    // is cleared while the packet count is still 0, as at the start of a new transfer.
    if (!error.empty() || view.*d.count[0] == 0) pane.SetItemText(d.current, 7, error.c_str());
  } else {
    // 3. No transfer: the current lines empty.
    for (int i = 0; i < 4; ++i) view.*d.count[i] = 0;
    view.*d.start = 0;
    view.*d.shownSeconds = 0;
    for (int item = 1; item <= 6; ++item) pane.SetItemText(d.current, item, "");
  }

  // 4. Totals.
  for (int i = 0; i < 4; ++i) {
    // Adds the record's increment, not the view's sum, which would count earlier packets again.
    // With reports of 10 and then 5 packets, the total grows by 15. This runs without a file name
    // too.
    view.*d.total[i] += status.*d.count[i];
    pane.SetItemText(d.totals, d.totalItem[i], Decimal(view.*d.total[i]).c_str());
  }

  // 5. Total duration since the previous update of a running transfer.
  if (view.*d.last != 0) {
    // Adds only the time since the previous update. Updates at 100, 103 and 107 add 3 and then 4
    // seconds. A closing record with an empty name still adds its last stretch, and then the
    // stored time goes back to 0 so that idle time is not counted.
    view.*d.totalSeconds += SecondsSince(view.*d.last, now);
    pane.SetItemText(d.totals, 7, DurationText(view.*d.totalSeconds).c_str());
    pane.SetItemText(d.totals, 8, RateText(view.*d.total[1], view.*d.totalSeconds).c_str());
  }

  // 6.
  view.*d.last = file.empty() ? 0 : now;
}

}  // namespace

// AttachPanes can succeed without the transfer pane, so that pointer is tested separately. When a
// test fails, the record is dropped before anything is accumulated.
void CZerovidView::UpdateTxTransferPane(const TransferStatus* pStatus) {
  if (pStatus == nullptr || !AttachPanes() || m_pTransferInfoPane == nullptr) return;
  UpdateTransferPane(kTx, m_Transfer, *pStatus, *m_pTransferInfoPane);
}

void CZerovidView::UpdateRxTransferPane(const TransferStatus* pStatus) {
  if (pStatus == nullptr || !AttachPanes() || m_pTransferInfoPane == nullptr) return;
  UpdateTransferPane(kRx, m_Transfer, *pStatus, *m_pTransferInfoPane);
}

// Takes increments from the record's total fields, whereas UpdateTxTransferPane takes them from
// its current-transfer fields. An event reported in both would therefore be added twice.
void CZerovidView::AddTxTotals(const TransferStatus* pStatus) {
  if (pStatus == nullptr || !AttachPanes() || m_pTransferInfoPane == nullptr) return;
  TransferStatus& t = m_Transfer;
  const TransferStatus& s = *pStatus;
  t.m_nTotalTxPackets += s.m_nTotalTxPackets;
  t.m_nTotalTxBytes += s.m_nTotalTxBytes;
  t.m_nTotalTxFiles += s.m_nTotalTxFiles;
  t.m_nTotalTxMessages += s.m_nTotalTxMessages;
  t.m_nTotalTxAborts += s.m_nTotalTxAborts;
  t.m_nTotalTxResends += s.m_nTotalTxResends;
  const DWORD shown[7] = {t.m_nTotalTxPackets, t.m_nTotalTxBytes,  t.m_nTotalTxFiles,  t.m_nTotalTxMessages,
                          t.m_nTotalTxErrors,  t.m_nTotalTxAborts, t.m_nTotalTxResends};
  for (int i = 0; i < 7; ++i) m_pTransferInfoPane->SetItemText(kCatTxTotals, i, Decimal(shown[i]).c_str());
}

// Adds to the same RX totals as UpdateRxTransferPane, but leaves the current reception, the
// duration and the rate alone.
void CZerovidView::AddRxTotals(const TransferStatus* pStatus) {
  if (pStatus == nullptr || !AttachPanes() || m_pTransferInfoPane == nullptr) return;
  TransferStatus& t = m_Transfer;
  const TransferStatus& s = *pStatus;
  t.m_nTotalRxPackets += s.m_nTotalRxPackets;
  t.m_nTotalRxBytes += s.m_nTotalRxBytes;
  t.m_nTotalRxFiles += s.m_nTotalRxFiles;
  t.m_nTotalRxMessages += s.m_nTotalRxMessages;
  t.m_nTotalRxAborts += s.m_nTotalRxAborts;
  t.m_nTotalRxCrcErrors += s.m_nTotalRxCrcErrors;
  t.m_nTotalRxMissing += s.m_nTotalRxMissing;
  // The array index is the item number in the totals category, so this order must agree with the
  // item list in kRx.
  const DWORD shown[7] = {t.m_nTotalRxPackets, t.m_nTotalRxBytes,     t.m_nTotalRxFiles,  t.m_nTotalRxMessages,
                          t.m_nTotalRxAborts,  t.m_nTotalRxCrcErrors, t.m_nTotalRxMissing};
  for (int i = 0; i < 7; ++i) m_pTransferInfoPane->SetItemText(kCatRxTotals, i, Decimal(shown[i]).c_str());
}
