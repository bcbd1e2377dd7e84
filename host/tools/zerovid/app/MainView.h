// The main view's window: the status chart (RSSI and SNR over time) that
// fills the client area, over the receive code and the data layer, through
// which every message of the modem reaches the frame's panes and charts.
// The data layer's receiver reads the view's DATA_TRANSFER payloads.
// Created by the document template inside the main frame.
#pragma once

#include <mfc.h>

#include "charts/MyChart.h"
#include "model/ZerovidView.h"
#include "transfer/DataTransferReceiver.h"

class CQuibX;
class CZerovidDoc;

class CMainView : public CView, public CZerovidView {
  DECLARE_DYNCREATE(CMainView)
 public:
  static constexpr UINT kChartId = 1;

  CMainView();
  ~CMainView() override;

  CZerovidDoc* GetDocument() const;
  CMyChart& GetStatusChart() { return m_wndChart; }
  CDataTransferReceiver& Receiver() { return m_receiver; }

  // The packet control in the frame's host dialog; looked up when a port is
  // first connected, null before.
  CQuibX* m_pQuibX = nullptr;

  void OnDraw(CDC* pDC) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // Clears the report counters and transfer totals of a new or opened
  // document.
  void OnInitialUpdate() override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  // No context menu: the view offers none.
  afx_msg void OnContextMenu(CWnd* /*pWnd*/, CPoint /*point*/) {}
  // A port chosen in the toolbar's port selector: connects to it.
  afx_msg void OnPortConnection();
  DECLARE_MESSAGE_MAP()

  CMyChart m_wndChart;
  CDataTransferReceiver m_receiver{*this};
};
