// The status chart that fills the main view (RSSI and SNR over time): an
// extended chart that can also mark single points with small arrows. A
// point's data word holds the marks: bit 0 an up arrow drawn below the
// point, bit 1 a down arrow drawn above it.
#pragma once

#include "charts/ChartEx.h"
#include "model/ChartFeed.h"

class CMyChart : public CChartEx, public IChartFeed {
  DECLARE_DYNAMIC(CMyChart)
 public:
  static constexpr DWORD kMarkUp = 1;
  static constexpr DWORD kMarkDown = 2;

  CMyChart();
  ~CMyChart() override;

  // Each replaces the whole word of the channel's last point; FALSE for a
  // channel outside 0..12 or an empty channel.
  BOOL MarkLastPointUp(int nChannel) { return SetDataAssociated(nChannel, kMarkUp, -1); }
  BOOL MarkLastPointDown(int nChannel) { return SetDataAssociated(nChannel, kMarkDown, -1); }

  // The receive code's feed.
  BOOL AddPoint(double dValue, int nChannel, LPCTSTR lpszLabel, COLORREF colour) override {
    return CChartEx::AddPoint(dValue, nChannel, lpszLabel, colour);
  }
  void AddEmptyPoint(int nChannel) override { CChartEx::AddEmptyPoint(nChannel); }
  void AddXLabel(LPCTSTR lpszLabel) override { CChartEx::AddXLabel(lpszLabel); }
  int GetSampleIndex() override { return CChartEx::GetSampleIndex(); }
  void SetSampleIndex(int nIndex) override { CChartEx::SetSampleIndex(nIndex); }
  void Redraw() override;

 protected:
  void DrawSeries(CDC& dc, const CRect& rect) override;
  // An arrow whose tip stays 11 pixels from the point: up from below, or
  // down from above.
  void DrawMarker(CDC& dc, int nChannel, int x, int y, BOOL bUp);
};
