// A time chart as the receive code feeds it, one sample at a time: the BER
// and PER chart bars and the view's RSSI/SNR status chart. Channels stay
// aligned through a shared sample index; an empty point is a gap.
#pragma once

#include <win/types.h>

class IChartFeed {
 public:
  virtual ~IChartFeed() = default;

  virtual BOOL AddPoint(double dValue, int nChannel, LPCTSTR lpszLabel, COLORREF colour) = 0;
  virtual void AddEmptyPoint(int nChannel) = 0;
  // The sample's label when channel 0 got no real point in it.
  virtual void AddXLabel(LPCTSTR lpszLabel) = 0;
  // 1-based number of the sample the next point belongs to.
  virtual int GetSampleIndex() = 0;
  virtual void SetSampleIndex(int nIndex) = 0;
  virtual void Redraw() = 0;
};
