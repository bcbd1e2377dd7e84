/*
 * Hosts the status chart as a child window over the whole view and starts the receive code that
 * the view inherits. The constructor registers the chart object, OnCreate links the frame and then
 * builds the chart's window, and OnSize stretches it from then on. Choices in the port selector
 * are passed up to the frame.
 */
#include "app/MainView.h"

#include "app/ZerovidDoc.h"
#include "app/MainFrame.h"

IMPLEMENT_DYNCREATE(CMainView, CView)

BEGIN_MESSAGE_MAP(CMainView, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_CONTEXTMENU()
  ON_COMMAND(ID_PORT_SELECTOR, OnPortConnection)
  ON_CONTROL(CBN_SELENDOK, ID_PORT_SELECTOR, OnPortConnection)
END_MESSAGE_MAP()


CMainView::CMainView() {
  SetStatusChart(&m_wndChart);
}

CMainView::~CMainView() = default;

CZerovidDoc* CMainView::GetDocument() const {
  return static_cast<CZerovidDoc*>(m_pDocument);
}

void CMainView::OnPortConnection() {
  // Under a parent that is not a CMainFrame the cast gives null and the choice is dropped.
  if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) frame->OnPortConnection();
}

BOOL CMainView::PreCreateWindow(CREATESTRUCT& cs) {
  return CView::PreCreateWindow(cs);
}

void CMainView::OnDraw(CDC* /*pDC*/) {
  // The status chart covers the whole client area.
}

int CMainView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  SetMainFrame(dynamic_cast<IMainFrame*>(GetParentFrame()));
  AttachPanes();
  // Created empty, since OnSize gives the chart its real size.
  m_wndChart.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kChartId);
  m_wndChart.ResetChannels(-1, FALSE);
  m_wndChart.SetChartType(CKitChartCtrl::TypeLine, FALSE);
  m_wndChart.SetValueRange(-20, 100);
  m_wndChart.SetValueFormat("%.f dB");
  m_wndChart.SetMaxPoints(370);
  m_wndChart.SetLegendSampleText("8.8888888%");
  m_wndChart.SetMinLabelWidth(60);
  // The pen of every chart channel comes from the application's settings.
  int penWidth = 2, penStyle = 0;
  // Without a CMainFrame as parent, width 2 and style 0 stay in force.
  if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) {
    penWidth = frame->Settings().m_nPenWidth;
    penStyle = frame->Settings().m_nPenStyle;
  }
  m_wndChart.SetSeriesLine(0, RGB(128, 128, 255), penWidth, penStyle);
  m_wndChart.SetSeriesName(0, "RSSI (dBuV)");
  m_wndChart.SetSeriesLine(1, RGB(64, 128, 64), penWidth, penStyle);
  m_wndChart.SetSeriesName(1, "SNR (dB)");
  m_wndChart.SetPlotAreaGradient(RGB(189, 217, 217), RGB(255, 255, 255), 45);
  m_wndChart.SetLegend(TRUE, TRUE);
  m_wndChart.SetSpareFlag(TRUE);
  return 0;
}

void CMainView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // WM_SIZE may come before OnCreate has made the chart window, so the handle is tested first.
  if (m_wndChart.GetSafeHwnd()) {
    m_wndChart.MoveWindow(0, 0, cx, cy);
    m_wndChart.Invalidate();
  }
}

BOOL CMainView::OnEraseBkgnd(CDC* /*pDC*/) {
  // TRUE tells Windows the background is done, which avoids flicker beneath the chart.
  return TRUE;
}

void CMainView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // Both bases have their own OnInitialUpdate, so each is called by name.
  CZerovidView::OnInitialUpdate();
}
