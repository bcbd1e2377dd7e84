/*
 * Passes samples to the chart and sees that they get painted. A new point or gap is stored first,
 * then the chart is invalidated and the one-second timer restarted; the last two steps do nothing
 * while their window is missing. OnCreate makes the chart with an empty rectangle, and OnSize
 * gives it its size.
 */
#include "charts/ChartBar.h"

IMPLEMENT_DYNAMIC(CChartBar, CKitDockingControlBar)

BEGIN_MESSAGE_MAP(CChartBar, CKitDockingControlBar)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CChartBar::CChartBar() = default;

CChartBar::~CChartBar() {
  // Members outlive this body, so m_chart still exists while the window goes down.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

int CChartBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitDockingControlBar::OnCreate(lpCreateStruct) == -1) return -1;
  // Without its chart the pane stays empty; the chart object still keeps
  // whatever it is fed.
  if (!m_chart.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kChartId)) return 0;
  // Light blue (0xFF8080 half-way to white) fading to white.
  m_chart.SetPlotAreaGradient(0xFFBFBF, 0xFFFFFF, 45);
  m_chart.SetLegend(TRUE, TRUE);
  m_chart.SetSpareFlag(TRUE);
  // Also sets the horizontal scale: a plot 740 pixels wide gives each point 2 pixels from the
  // first sample on.
  m_chart.SetMaxPoints(370);
  m_chart.SetLegendSampleText("8.8888888%");
  m_chart.SetMinLabelWidth(60);
  return 0;
}

void CChartBar::OnSize(UINT nType, int cx, int cy) {
  CKitDockingControlBar::OnSize(nType, cx, cy);
  if (m_chart.GetSafeHwnd() != nullptr) {
    m_chart.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CChartBar::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kUpdateTimer) {
    // A window timer repeats until killed.
    KillTimer(kUpdateTimer);
    m_bTimerPending = FALSE;
  }
  CKitDockingControlBar::OnTimer(nIDEvent);
}

void CChartBar::InvalidateChart() {
  if (m_chart.GetSafeHwnd() != nullptr) m_chart.Invalidate(TRUE);
}

void CChartBar::StartUpdateTimer() {
  if (GetSafeHwnd() == nullptr) return;
  m_bTimerPending = TRUE;
  // Setting the same id again restarts the countdown: points at 0 and 0.4 s give one tick, at
  // about 1.4 s.
  SetTimer(kUpdateTimer, 1000);
}

BOOL CChartBar::AddPoint(double dValue, int nChannel, LPCTSTR lpszLabel, COLORREF colour) {
  m_chart.AddPoint(dValue, nChannel, lpszLabel, colour);
  InvalidateChart();
  StartUpdateTimer();
  return TRUE;
}

void CChartBar::AddEmptyPoint(int nChannel) {
  m_chart.AddEmptyPoint(nChannel);
  InvalidateChart();
  StartUpdateTimer();
}

void CChartBar::Redraw() { InvalidateChart(); }
