// The chart window: up to 13 series of numbers drawn as lines, a pie, bars
// or areas over a self-scaling value axis with grid lines and value labels,
// x labels below and an optional legend. The chart keeps its data itself;
// every stored point position is spread across the whole plot width.
//
// Painting is double-buffered: the chart is drawn into an off-screen bitmap
// through a fixed sequence of virtual steps (derived charts replace some of
// them) and only the clip box is copied to the window. Setters never repaint
// (except SetChartType when asked to); the owner invalidates.
#pragma once

#include <mfc.h>

#include <algorithm>
#include <cmath>
#include <memory>

class CKitChartCtrl : public CWnd {
  DECLARE_DYNAMIC(CKitChartCtrl)
 public:
  // A bitmap the paints of the thread's charts share (KitChartCtrl.cpp).
  struct SharedBitmap;

  enum { TypeLine = 0, TypePie = 1, TypeBar = 2, TypeArea = 3, TypeBlank = 4 };
  static constexpr int kSeriesCount = 13;

  // One candidate of the value axis: its step and its label format.
  struct ValueStep {
    double dStep;
    const char* pszFormat;
  };

  struct ChartSeries {
    CArray<double, double> m_adValues;
    CDWordArray m_adwPointColours;
    COLORREF m_clrLine = 0;
    COLORREF m_clrFill = 0xC0C0C0;
    HBRUSH m_hFillBrush = nullptr;  // not owned
    int m_nSpare = 0;
    CString m_strName;
    int m_nPenWidth = 1;
    int m_nPenStyle = PS_SOLID;

    void Reset();
  };

  CKitChartCtrl();
  ~CKitChartCtrl() override;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);

  // Data. Labels are kept with series 0 only.
  BOOL AddValue(double dValue, int nSeries, LPCTSTR lpszLabel = nullptr, COLORREF colour = 0);
  // -1 resets every series, the range, the point count, the step and the
  // labels; 0..12 resets that series (and for 0 the labels) only.
  void ClearSeries(int nSeries);
  // Throws the array's invalid-argument exception for an index outside the series.
  double GetValue(int nSeries, int nIndex) const;
  int CountNonEmptySeries() const;

  // Appearance.
  void SetChartType(int nType, BOOL bRedraw = FALSE);
  int GetChartType() const { return m_nType; }
  void SetSeriesLine(int nSeries, COLORREF colour, int nWidth, int nStyle);
  void SetSeriesName(int nSeries, LPCTSTR lpszName);
  void SetSeriesFillColour(int nSeries, COLORREF colour);
  void SetSeriesFillBrush(int nSeries, HBRUSH hBrush);
  void SetBackgroundColour(COLORREF colour);
  void SetPlotAreaColour(COLORREF colour);
  void SetPlotAreaGradient(COLORREF clrStart, COLORREF clrEnd, int nAngle);
  void SetGridColour(COLORREF colour) { m_clrGrid = colour; }
  void SetTextColour(COLORREF colour) { m_clrText = colour; }
  void SetLegend(BOOL bShow, BOOL bRight) {
    m_bShowLegend = bShow;
    m_bLegendRight = bRight;
  }
  void SetXLabelFont(CFont* pFont) { m_pXLabelFont = pFont; }
  void SetYLabelFont(CFont* pFont) { m_pYLabelFont = pFont; }
  void SetSeriesSpare(int nSeries, int nValue);
  void SetSpareFlag(BOOL bFlag) { m_bSpareFlag = bFlag; }

  // Read access for owners and tests.
  const ChartSeries& GetSeries(int nSeries) const { return m_aSeries[nSeries]; }
  const CStringArray& GetXLabels() const { return m_astrXLabels; }
  double GetMin() const { return m_dMin; }
  double GetMax() const { return m_dMax; }
  int GetPointCount() const { return m_nPoints; }
  int GetStep() const { return m_nStep; }
  int GetBorder() const { return m_nBorder; }
  BOOL GetSpareFlag() const { return m_bSpareFlag; }
  BOOL IsLegendShown() const { return m_bShowLegend; }
  BOOL IsLegendRight() const { return m_bLegendRight; }
  COLORREF GetGradientStart() const { return m_clrGradientStart; }
  COLORREF GetGradientEnd() const { return m_clrGradientEnd; }
  int GetGradientAngle() const { return m_nGradientAngle; }
  const CRect& GetPlotRect() const { return m_rectPlot; }
  int GetBarWidth() const { return m_nBarWidth; }

  // Draws the whole chart for a client area of that size into dc, as a
  // paint does into its off-screen bitmap.
  void DrawChart(CDC& dc, const CRect& rectClient);
  // A paint into pDC: the chart is drawn off-screen (straight into pDC when
  // no bitmap can be made) and the clip box is copied.
  void PaintTo(CDC& dc, const CRect& rectClient);

  // The vertical base: 0 when every value is positive, else the minimum.
  double GetBase() const { return m_dMin > 0.0 ? 0.0 : m_dMin; }
  // A value's y in a plot; the bottom for an empty range or a NaN.
  int ValueToY(double dValue, const CRect& rect) const { return YScale(*this, rect)(dValue); }

  // x + 0.5 truncated toward zero, held inside what a coordinate can be so
  // that a wild value (or a NaN, made 0) never becomes an undefined conversion.
  static int Half(double x) {
    if (std::isnan(x)) return 0;
    return static_cast<int>(std::clamp(x + 0.5, -1.0e7, 1.0e7));
  }

  // ValueToY for one plot and range, worked out once for a series of values.
  class YScale {
   public:
    YScale(const CKitChartCtrl& chart, const CRect& rect)
        : m_dBase(chart.GetBase()), m_dRange(chart.m_dMax - m_dBase), m_nBottom(rect.bottom), m_nHeight(rect.Height()),
          m_bFlat(m_dRange == 0.0 || std::isnan(m_dRange)) {}
    int operator()(double dValue) const {
      // An empty range has no scale to map onto, and a NaN has no place on it.
      if (m_bFlat || std::isnan(dValue)) return m_nBottom;
      return m_nBottom - Half(m_nHeight * (dValue - m_dBase) / m_dRange);
    }

   private:
    double m_dBase, m_dRange;
    int m_nBottom, m_nHeight;
    bool m_bFlat;
  };

 protected:
  virtual void DrawBackground(CDC& dc);
  virtual void DrawBorder(CDC& dc);
  virtual void DrawPlotArea(CDC& dc, const CRect& rect);
  virtual void DrawLegend(CDC& dc, const CRect& rect);
  virtual int DrawAxes(CDC& dc, CRect& rect);
  virtual void DrawSeries(CDC& dc, const CRect& rect);
  virtual void DrawPie(CDC& dc, const CRect& rect, int nSeries);
  virtual void DrawPoints(CDC& dc, const POINT* pPoints, int nCount, int nSeries);
  virtual void DrawBar(CDC& dc, const CRect& rect, int nSeries, int nPoint);
  virtual BOOL GetLegendEntry(int nSeries, const CString& strName, COLORREF* pColour);
  virtual int GetLegendWidth(CDC& dc, const CRect& rect);

  int GetXLabelsHeight(CDC& dc, const CRect& rect);
  CFont* SelectChartFont(CDC& dc);
  // A slice between two angles (radians, counter-clockwise from three
  // o'clock), filled with a gradient from its colour to white and outlined.
  void DrawPieSlice(CDC& dc, const CRect& rect, CPoint ptStart, CPoint ptEnd, COLORREF colour, double dFrom, double dTo);
  static int TextHeight(CDC& dc);
  // The background and the border, drawn once per paint before anything
  // else is: the plot area usually covers most of the background, so the
  // background goes in only when the plot area is about to be drawn, around
  // the rectangle pCovered (which the caller then covers entirely), or
  // whole without one.
  void DrawBackgroundOnce(CDC& dc, const CRect* pCovered);
  static bool IsSeries(int nSeries) { return nSeries >= 0 && nSeries < kSeriesCount; }

  // The value axis over a table of steps, smallest first; every label passes
  // through FormatAxisLabel, and the label column is at least
  // nMinLabelWidth wide.
  int DrawValueAxes(CDC& dc, CRect& rect, const ValueStep* pSteps, int nSteps, int nMinLabelWidth);
  // The text of a y label; the extended chart rewrites it. A chart keeps the
  // labels it made: a derived chart whose text depends on its settings calls
  // AxisLabelFormatChanged when they change.
  virtual void FormatAxisLabel(double dValue, CString& strText);
  void AxisLabelFormatChanged();
  // The label of a value at a step: the step's format, then FormatAxisLabel.
  CString AxisLabel(double dValue, const ValueStep& step);
  // The size of a text in the DC's font: its extent, or with nCalcFormat the
  // rectangle DrawText's DT_CALCRECT gives it in a box nBoxWidth wide.
  CSize MeasureText(CDC& dc, const CString& strText, UINT nCalcFormat = 0, int nBoxWidth = 0);
  // The points of one series, drawn with its pen and brush selected.
  virtual void DrawSeriesPoints(CDC& dc, const CRect& rect, int nSeries);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
  afx_msg void OnStyleChanging(int nStyleType, LPSTYLESTRUCT lpStyleStruct);
  DECLARE_MESSAGE_MAP()

 protected:
  int m_nType = TypeLine;
  HFONT m_hFont = nullptr;
  int m_nBorder = 0;
  CBrush m_brBackground;
  CBrush m_brPlotArea;
  COLORREF m_clrGradientStart = static_cast<COLORREF>(-1);
  COLORREF m_clrGradientEnd = static_cast<COLORREF>(-1);
  int m_nGradientAngle = 0;
  COLORREF m_clrGrid = 0xC0C0C0;
  COLORREF m_clrText = 0;
  CFont* m_pXLabelFont = nullptr;
  CFont* m_pYLabelFont = nullptr;
  double m_dMin = 0.0;
  double m_dMax = 0.0;
  CStringArray m_astrXLabels;
  ChartSeries m_aSeries[kSeriesCount];
  int m_nStep = 1;
  int m_nPoints = 0;
  BOOL m_bShowLegend = FALSE;
  BOOL m_bLegendRight = TRUE;
  BOOL m_bSpareFlag = FALSE;
  CRect m_rectPlot;
  int m_nBarWidth = 0;
  // The whole client rectangle of the paint under way (the border's).
  CRect m_rectClient;
  // Of the paint under way: the background and border are still to be
  // drawn, and the rectangle the plot area will cover instead (empty: none).
  bool m_bBackgroundPending = false;
  CRect m_rectCovered;
  // Bitmaps the charts of a thread share (see SharedBitmap): the off-screen
  // bitmap of the last paint, and the plot area's gradient as last drawn for
  // the size and colours it was drawn with. A chart keeps the ones it used
  // while its size and colours stay.
  std::shared_ptr<SharedBitmap> m_pOffscreen;
  std::shared_ptr<SharedBitmap> m_pGradient;
  // The label texts and text sizes of the last paints (KitChartCtrl.cpp).
  struct PaintCaches;
  std::unique_ptr<PaintCaches> m_pCaches;
};
