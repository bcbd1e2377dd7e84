// The time chart the program shows: the chart window turned into a
// fixed-width, scrolling chart of 13 channels. Every point is a real value
// or a gap (a bit per point), channels stay aligned through a shared sample
// index, and once the point window is full the oldest samples drop off the
// left of every channel. Each point also carries a data word (the status
// chart keeps its marker bits there).
//
// Its data is one chart archive; the .dlq document is made of such archives.
#pragma once

#include "charts/BitArray.h"
#include "charts/KitChartCtrl.h"

class CChartEx : public CKitChartCtrl {
  DECLARE_DYNAMIC(CChartEx)
 public:
  CChartEx();
  ~CChartEx() override;

  // None of these repaints; the owner invalidates.
  virtual void AddXLabel(LPCTSTR lpszLabel);
  // A gap: pads the channel up to the sample index first, adds no label and
  // leaves the sample index alone.
  virtual void AddEmptyPoint(int nChannel);
  // Pads the channel with gaps up to the sample index, clamps the value into
  // the range and appends it (the label is kept with channel 0 only). A value
  // that is not a number becomes a gap that keeps its label.
  virtual BOOL AddPoint(double dValue, int nChannel, LPCTSTR lpszLabel, COLORREF colour);
  // The sample is empty but carries its label.
  BOOL AddGapPoint(int nChannel, LPCTSTR lpszLabel);
  int GetSampleIndex() const { return m_nSampleIndex; }
  void SetSampleIndex(int nIndex) { m_nSampleIndex = nIndex; }
  // nIndex below 0 is the channel's last point.
  BOOL SetDataAssociated(int nChannel, DWORD dwValue, int nIndex = -1);
  DWORD GetDataAssociated(int nChannel, int nIndex = -1) const;

  // -1 for every channel. bKeepScale keeps range, point count, names and
  // pens, so the emptied chart keeps its axes.
  void ResetChannels(int nChannel, BOOL bKeepScale);

  void SetValueRange(double dMin, double dMax) {
    m_dMin = dMin;
    m_dMax = dMax;
  }
  // The point window, and the horizontal scale from the start.
  void SetMaxPoints(int nPoints) {
    m_nMaxPoints = nPoints;
    m_nPoints = nPoints;
  }
  void SetLegendSampleText(LPCTSTR lpszText) { m_strLegendSample = lpszText != nullptr ? lpszText : ""; }
  void SetMinLabelWidth(int nWidth) { m_nMinLabelWidth = nWidth; }
  void SetValueFormat(LPCTSTR lpszFormat) {
    m_strValueFormat = lpszFormat != nullptr ? lpszFormat : "";
    AxisLabelFormatChanged();
  }
  void SetLogScale(BOOL bLogScale) {
    m_bLogScale = bLogScale;
    AxisLabelFormatChanged();
  }
  BOOL SetLegendColour(int nChannel, COLORREF colour);
  void ResetLegendColours();

  // The y label of a value: a power of ten, the value format, or the text
  // as it came.
  virtual void FormatAxisValue(double dValue, CString& strText);

  // Channel count (13), then per channel its values, point colours, flags
  // and data words, then the x labels. Loading takes every channel the
  // archive holds and empties the rest; a malformed archive (a channel count
  // outside 0..13, arrays of one channel that disagree in length, data that
  // ends early) throws the archive exception and leaves the chart as it was.
  void Serialize(CArchive& ar) override;

  int GetMaxPoints() const { return m_nMaxPoints; }
  int GetMinLabelWidth() const { return m_nMinLabelWidth; }
  const CString& GetLegendSampleText() const { return m_strLegendSample; }
  const CString& GetValueFormat() const { return m_strValueFormat; }
  BOOL IsLogScale() const { return m_bLogScale; }
  const CBitArray& GetFlags(int nChannel) const { return m_aFlags[nChannel]; }
  const CDWordArray& GetDataWords(int nChannel) const { return m_adwDataAssociated[nChannel]; }
  BOOL HasLegendColour(int nChannel) const { return m_abLegendColour[nChannel]; }
  COLORREF GetLegendColour(int nChannel) const { return m_aclrLegendColour[nChannel]; }

 protected:
  int DrawAxes(CDC& dc, CRect& rect) override;
  BOOL GetLegendEntry(int nSeries, const CString& strName, COLORREF* pColour) override;
  int GetLegendWidth(CDC& dc, const CRect& rect) override;
  void FormatAxisLabel(double dValue, CString& strText) override;
  void DrawSeriesPoints(CDC& dc, const CRect& rect, int nSeries) override;

  // Pads a channel with gaps up to the sample index, for a point about to be
  // appended. Returns how many of the oldest samples the window has taken
  // from every channel already (see the definition); the caller counts them
  // into the point count and hands them to ApplyWindow.
  int PadChannel(int nChannel, COLORREF colour, bool bLabels);
  // Drops the oldest samples once the window is exceeded, less the nTaken
  // that PadChannel dropped ahead.
  void ApplyWindow(int nTaken = 0);
  int TakeAheadOfPadding(int nChannel, int nLength, int nMissing, COLORREF colour, bool bLabels);
  void DropOldestOfChannel(int nChannel, INT_PTR nCount);
  void EmptyChannel(int nChannel, bool bValues);

  int m_nMaxPoints = 0;
  int m_nSampleIndex = 0;
  int m_nMinLabelWidth = 0;
  CString m_strLegendSample;
  CBitArray m_aFlags[kSeriesCount];
  CDWordArray m_adwDataAssociated[kSeriesCount];
  BOOL m_abLegendColour[kSeriesCount] = {};
  COLORREF m_aclrLegendColour[kSeriesCount] = {};
  CString m_strValueFormat;
  BOOL m_bLogScale = FALSE;
};
