// A docking pane holding one extended chart that fills it: the frame's
// bit error rate, packet error rate and power panes. The receive code feeds
// it sample by sample; each new point repaints the chart.
#pragma once

#include "charts/ChartEx.h"
#include "kitdocking.h"
#include "model/ChartFeed.h"

class CChartBar : public CKitDockingControlBar, public IChartFeed {
  DECLARE_DYNAMIC(CChartBar)
 public:
  // The pending-update timer: it fires once, a second after the last point.
  static constexpr UINT_PTR kUpdateTimer = 150;
  static constexpr UINT kChartId = 2;

  CChartBar();
  ~CChartBar() override;

  // Feeding. AddPoint answers TRUE whatever the chart did with the point.
  void SetSampleIndex(int nIndex) override { m_chart.SetSampleIndex(nIndex); }
  int GetSampleIndex() override { return m_chart.GetSampleIndex(); }
  BOOL AddPoint(double dValue, int nChannel, LPCTSTR lpszLabel, COLORREF colour) override;
  BOOL AddPoint(double dValue, int nChannel) { return AddPoint(dValue, nChannel, nullptr, 0xFFFFFF); }
  void AddEmptyPoint(int nChannel) override;
  // Stores the label only: it shows at the next repaint.
  void AddXLabel(LPCTSTR lpszLabel) override { m_chart.AddXLabel(lpszLabel); }
  void Redraw() override;

  // Configuration; none of it repaints.
  CChartEx* GetChart() { return &m_chart; }
  void SetValueRange(double dMin, double dMax) { m_chart.SetValueRange(dMin, dMax); }
  void SetValueFormat(LPCTSTR lpszFormat) { m_chart.SetValueFormat(lpszFormat); }
  void SetSeriesName(int nChannel, LPCTSTR lpszName) { m_chart.SetSeriesName(nChannel, lpszName); }
  BOOL SetLegendColour(int nChannel, COLORREF colour) { return m_chart.SetLegendColour(nChannel, colour); }
  void ResetChannels(int nChannel, BOOL bKeepScale) { m_chart.ResetChannels(nChannel, bKeepScale); }
  // The bar's part of the document is exactly one chart archive.
  void Serialize(CArchive& ar) override { m_chart.Serialize(ar); }

  BOOL IsTimerPending() const { return m_bTimerPending; }

 protected:
  void StartUpdateTimer();
  void InvalidateChart();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 protected:
  CChartEx m_chart;
  BOOL m_bTimerPending = FALSE;
};
