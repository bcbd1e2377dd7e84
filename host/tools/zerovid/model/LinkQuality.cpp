// Link-quality reports, channel sync status and estimation periods: the
// Statistics pane, the status chart (RSSI, SNR) and the BER and PER bars.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/Text.h"
#include "model/ZerovidView.h"

namespace {

// Statistics pane categories.
enum { kCatChannelSync = 1, kCatRssi = 4, kCatBer = 5, kCatPer = 6, kCatDataRate = 7 };

// LinkQualityReport offsets.
constexpr size_t kRssiCode = 0;
constexpr size_t kSnrCode = 2;
constexpr size_t kErrorPackets = 4;   // 8 x 16 bits
constexpr size_t kPackets = 20;       // 8 x 16 bits
constexpr size_t kErrorBits = 36;     // 8 x 32 bits
constexpr size_t kBits = 68;          // 8 x 32 bits
constexpr size_t kPeriod = 100;       // ms
constexpr size_t kOnTimeThroughput = 104;
constexpr size_t kDataBits = 108;
constexpr size_t kSubBandSnr = 112;
constexpr int kModulations = 8;
// Reports per time label at a steady period.
constexpr ULONGLONG kReportsPerLabel = 60;
constexpr COLORREF kPointColour = 0xFFFFFF;

WORD Le16(const BYTE* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

DWORD Le32(const BYTE* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

}  // namespace

// The label of this report's sample: a time mark every 60 reports of a
// steady period, "*" for a period change well inside a label interval, else
// empty. Time is kept in milliseconds, so periods below a second (or of 0)
// never divide by zero; a period of 0 moves no time and gets no marks.
void CZerovidView::ShowTimeLabel(DWORD nPeriod, std::string& label) {
  DWORD& received = m_anReportCounters[kReportsReceived];
  ++received;
  m_nElapsedMs += nPeriod;
  const ULONGLONG interval = static_cast<ULONGLONG>(m_nReportPeriod) * kReportsPerLabel;
  label.clear();
  if (interval != 0 && m_nElapsedMs % interval == 0) {
    const ULONGLONG seconds = m_nElapsedMs / 1000;
    label = FormatText("%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>((seconds / 60) % 60));
    m_nReportMark = received;
    m_nReportPeriod = nPeriod;
  } else if (nPeriod != m_nReportPeriod) {
    m_nReportPeriod = nPeriod;
    m_nElapsedMs = 0;
    const DWORD sinceMark = received - m_nReportMark;
    if (sinceMark > 5 && sinceMark < 55) {
      label = "*";
      m_nReportMark = 0;
    }
  }
}

// One error-rate chart bar and its Statistics category: per modulation the
// ratio errors / total as a point log10(ratio), or an empty point when there
// was nothing to rate, or when nothing went wrong (log10(0) has no point on
// a chart). The label goes to the x axis when channel 0 got no point.
void CZerovidView::FeedErrorRate(IChartFeed* pChart, int nCategory, const BYTE* pErrors, const BYTE* pTotals,
                                 bool wide, ULONGLONG& total, const std::string& label) {
  IInformationPane* pane = m_pStatisticsPane;
  bool channel0Point = false;
  for (int i = 0; i < kModulations; ++i) {
    const DWORD errors = wide ? Le32(pErrors + 4 * i) : Le16(pErrors + 2 * i);
    const DWORD count = wide ? Le32(pTotals + 4 * i) : Le16(pTotals + 2 * i);
    if (count != 0) {
      const double ratio = static_cast<double>(errors) / count;
      if (ratio > 0) {
        if (pChart) pChart->AddPoint(std::log10(ratio), i, label.c_str(), kPointColour);
        if (i == 0) channel0Point = true;
      } else if (pChart) {
        pChart->AddEmptyPoint(i);
      }
      total += errors;
      if (pane) {
        pane->SetItemText(nCategory, 0, FormatText("%llu", static_cast<unsigned long long>(total)).c_str());
        pane->SetItemDouble(nCategory, i + 1, ratio);
      }
    } else {
      if (pChart) pChart->AddEmptyPoint(i);
      if (pane) pane->SetItemText(nCategory, i + 1, "");
    }
  }
  if (!channel0Point && pChart) pChart->AddXLabel(label.c_str());
}

void CZerovidView::OnLinkQualityReport(std::span<const BYTE> data, UINT nLength) {
  DeviceState* device = GetDevice();
  // 1. Nothing is known about the device yet.
  if (device == nullptr || !device->IsKnown()) return;

  // 2. Three sizes exist.
  if (nLength != kLinkQualityReportBase && nLength != kLinkQualityReportG3Short &&
      nLength != kLinkQualityReportG3Long) {
    MessageBox("Bad Link Quality Report message", MB_OK, "Bad Link Quality Report Message");
    return;
  }
  BYTE report[kLinkQualityReportG3Long] = {};
  if (!data.empty()) std::memcpy(report, data.data(), std::min<size_t>(data.size(), nLength));

  // 3. Time label.
  const DWORD period = Le32(report + kPeriod);
  std::string label;
  ShowTimeLabel(period, label);

  // 4. RSSI and SNR.
  IInformationPane* pane = m_pStatisticsPane;
  const int rssi = 2 * Le16(report + kRssiCode) + 70;
  const int snr = 3 * Le16(report + kSnrCode);
  if (pane) {
    pane->SetItemInt(kCatRssi, 0, rssi);
    pane->SetItemInt(kCatRssi, 1, snr);
  }

  // 5. Status chart: a point only when the packet counts moved.
  bool changed = false;
  for (int i = 0; i < kModulations; ++i) {
    const WORD packets = Le16(report + kPackets + 2 * i);
    if (packets != m_awReportValues[i]) {
      m_awReportValues[i] = packets;
      changed = true;
    }
  }
  if (changed) {
    if (m_pStatusChart) {
      m_pStatusChart->AddPoint(rssi, 0, label.c_str(), kPointColour);
      m_pStatusChart->AddPoint(snr, 1, label.c_str(), kPointColour);
    }
  } else {
    if (m_pStatusChart) {
      m_pStatusChart->AddEmptyPoint(0);
      m_pStatusChart->AddEmptyPoint(1);
    }
    if (pane) {
      pane->SetItemText(kCatRssi, 0, "");
      pane->SetItemText(kCatRssi, 1, "");
    }
    if (m_pStatusChart) m_pStatusChart->AddXLabel(label.c_str());
  }

  // 6. Sub-band SNR, G3 only.
  if (device->IsG3() && pane && nLength != kLinkQualityReportBase) {
    std::string text;
    const bool full = nLength == kLinkQualityReportG3Long;
    const int count = full ? 24 : 6;
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      text += FormatText("%d", 3 * report[kSubBandSnr + (full ? i : 2 * i)]);
    }
    pane->SetItemText(kCatRssi, 2, text.c_str());
  }

  // 7. Keep the bars aligned with the status chart.
  if (m_pStatusChart) {
    m_pStatusChart->Redraw();
    const int sample = m_pStatusChart->GetSampleIndex();
    if (m_pBerChartBar) m_pBerChartBar->SetSampleIndex(sample);
    if (m_pPerChartBar) m_pPerChartBar->SetSampleIndex(sample);
  }

  // 8, 9. Error rates.
  FeedErrorRate(m_pBerChartBar, kCatBer, report + kErrorBits, report + kBits, true, m_nTotalErrorBits, label);
  FeedErrorRate(m_pPerChartBar, kCatPer, report + kErrorPackets, report + kPackets, false, m_nTotalErrorPackets,
                label);

  // 10. Throughput; the period is in milliseconds.
  if (pane) {
    pane->SetItemText(kCatDataRate, 0, FormatText("%u", Le32(report + kOnTimeThroughput)).c_str());
    if (period != 0) {
      pane->SetItemDouble(kCatDataRate, 1, Le32(report + kDataBits) * 1000.0 / period);
    } else {
      pane->SetItemInt(kCatDataRate, 1, 0);
    }
  }

  // 11.
  ++m_anReportCounters[kReportsProcessed];
}

void CZerovidView::OnChannelSyncStatus(std::span<const BYTE> data) {
  ++m_anReportCounters[kChannelSyncMessages];
  if (m_pStatisticsPane == nullptr) return;
  for (size_t i = 0; i < 5 && data.size() >= 4 * (i + 1); ++i) {
    m_pStatisticsPane->SetItemText(kCatChannelSync, static_cast<int>(i) + 1,
                                   FormatText("%u", Le32(data.data() + 4 * i)).c_str());
  }
  // Beside the device's counts, the host's: its messages dropped for a bad
  // CRC (0 until one is).
  m_pStatisticsPane->SetItemInt(kCatChannelSync, 6, static_cast<int>(m_nBadCrcReplies));
}

namespace {

// The periods at reply bytes 3, 5 and 1, in that order.
constexpr size_t kPeriodOffsets[3] = {3, 5, 1};

}  // namespace

void CZerovidView::SetEstimationPeriods(std::span<const BYTE> data) {
  for (int i = 0; i < 3; ++i) {
    const size_t at = kPeriodOffsets[i];
    if (data.size() >= at + 2) m_adEstimationPeriods[i] = Le16(data.data() + at);
  }
}

void CZerovidView::ShowEstimationPeriods(std::span<const BYTE> data) {
  DeviceState* device = GetDevice();
  if (device == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    const size_t at = kPeriodOffsets[i];
    if (data.size() >= at + 2) device->m_astrEstimationPeriods[i] = FormatText("%u", Le16(data.data() + at));
  }
}
