/*
 * Lines the channels up through one shared sample index: a channel that lags is filled with gaps
 * before its new entry. AddPoint then makes that channel's new length the index, while
 * AddEmptyPoint moves neither the index nor the labels.
 */
#include "doubles/RecordingChart.h"

void CRecordingChart::PadTo(int nChannel, COLORREF colour, bool labels) {
  std::vector<Point>& points = m_channels[nChannel];
  // With index 5 and two points present, two gaps go in and the new entry lands fifth.
  while (static_cast<int>(points.size()) < m_nSampleIndex - 1) {
    points.push_back({true, 0, colour});
    if (labels && nChannel == 0) m_labels.emplace_back();
  }
}

BOOL CRecordingChart::AddPoint(double dValue, int nChannel, LPCTSTR lpszLabel, COLORREF colour) {
  if (nChannel < 0 || nChannel >= kChannels) return FALSE;
  PadTo(nChannel, colour, true);
  m_channels[nChannel].push_back({false, dValue, colour});
  if (nChannel == 0) m_labels.emplace_back(lpszLabel ? lpszLabel : "");
  m_nSampleIndex = static_cast<int>(m_channels[nChannel].size());
  return TRUE;
}

void CRecordingChart::AddEmptyPoint(int nChannel) {
  if (nChannel < 0 || nChannel >= kChannels) return;
  PadTo(nChannel, 0xFFFFFF, false);
  m_channels[nChannel].push_back({true, 0, 0xFFFFFF});
}

void CRecordingChart::AddXLabel(LPCTSTR lpszLabel) {
  m_labels.emplace_back(lpszLabel ? lpszLabel : "");
}

void CRecordingChart::Clear() {
  for (auto& c : m_channels) c.clear();
  m_labels.clear();
  m_nSampleIndex = 0;
  m_nRedraws = 0;
}
