// Test double of a time chart: the points of each channel (a value or a
// gap), the x labels and the shared sample index, kept the way the real
// chart keeps them (gaps padded up to the sample index, labels stored with
// channel 0's points).
#pragma once

#include <string>
#include <vector>

#include "model/ChartFeed.h"

class CRecordingChart : public IChartFeed {
 public:
  static constexpr int kChannels = 13;

  struct Point {
    bool empty = true;
    double value = 0;
    COLORREF colour = 0;
  };

  BOOL AddPoint(double dValue, int nChannel, LPCTSTR lpszLabel, COLORREF colour) override;
  void AddEmptyPoint(int nChannel) override;
  void AddXLabel(LPCTSTR lpszLabel) override;
  int GetSampleIndex() override { return m_nSampleIndex; }
  void SetSampleIndex(int nIndex) override { m_nSampleIndex = nIndex; }
  void Redraw() override { ++m_nRedraws; }

  const std::vector<Point>& Channel(int nChannel) const { return m_channels[nChannel]; }
  const std::vector<std::string>& Labels() const { return m_labels; }
  void Clear();

  int m_nRedraws = 0;

 private:
  void PadTo(int nChannel, COLORREF colour, bool labels);

  std::vector<Point> m_channels[kChannels];
  std::vector<std::string> m_labels;
  int m_nSampleIndex = 0;
};
