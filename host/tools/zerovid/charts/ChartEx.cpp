#include "charts/ChartEx.h"

#include <algorithm>
#include <cmath>
#include <vector>

IMPLEMENT_DYNAMIC(CChartEx, CKitChartCtrl)

namespace {

// 1, 2 and 5 times 10^k for k = -8 .. 1, then 100.
const CKitChartCtrl::ValueStep kExSteps[] = {
    {0.00000001, "%.8f"}, {0.00000002, "%.8f"}, {0.00000005, "%.8f"}, {0.0000001, "%.7f"}, {0.0000002, "%.7f"},
    {0.0000005, "%.7f"},  {0.000001, "%.6f"},   {0.000002, "%.6f"},   {0.000005, "%.6f"},  {0.00001, "%.5f"},
    {0.00002, "%.5f"},    {0.00005, "%.5f"},    {0.0001, "%.4f"},     {0.0002, "%.4f"},    {0.0005, "%.4f"},
    {0.001, "%.3f"},      {0.002, "%.3f"},      {0.005, "%.3f"},      {0.01, "%.2f"},      {0.02, "%.2f"},
    {0.05, "%.2f"},       {0.1, "%.1f"},        {0.2, "%.1f"},        {0.5, "%.1f"},       {1, "%d"},
    {2, "%d"},            {5, "%d"},            {10, "%d"},           {20, "%d"},          {50, "%d"},
    {100, "%d"},
};

constexpr COLORREF kWhite = 0xFFFFFF;

// The storage stays: a channel the window empties is usually padded again
// with the next sample.
template <class A>
void DropOldest(A& array, INT_PTR nExcess) {
  array.RemoveAt(0, std::min<INT_PTR>(nExcess, array.GetSize()));
}

}  // namespace

CChartEx::CChartEx() = default;
CChartEx::~CChartEx() = default;

int CChartEx::PadChannel(int nChannel, COLORREF colour, bool bLabels) {
  ChartSeries& s = m_aSeries[nChannel];
  const int nLength = static_cast<int>(s.m_adValues.GetSize());
  const int nMissing = m_nSampleIndex - 1 - nLength;
  if (nMissing <= 0) return 0;
  const int nTaken = TakeAheadOfPadding(nChannel, nLength, nMissing, colour, bLabels);
  if (nTaken > 0) return nTaken;
  // A channel that missed many samples gets all its empty points at once:
  // new values, words and flags start at zero.
  s.m_adValues.SetSize(s.m_adValues.GetSize() + nMissing);
  const INT_PTR nColours = s.m_adwPointColours.GetSize();
  s.m_adwPointColours.SetSize(nColours + nMissing);
  std::fill_n(s.m_adwPointColours.GetData() + nColours, nMissing, colour);
  m_aFlags[nChannel].SetSize(m_aFlags[nChannel].GetSize() + nMissing);
  m_adwDataAssociated[nChannel].SetSize(m_adwDataAssociated[nChannel].GetSize() + nMissing);
  if (bLabels && nChannel == 0) {
    // Empty labels at the end are new elements, made in place.
    if (nLength >= m_astrXLabels.GetSize()) {
      m_astrXLabels.SetSize(nLength + nMissing);
    } else {
      m_astrXLabels.InsertAt(nLength, CString(), nMissing);
    }
  }
  return 0;
}

// A sample index far past a full window would pad the channel with empty
// points only for the window to drop them again with the point that follows
// (and, the channel being the longest, every other channel's oldest points
// with them). Then the window takes its share first: every other channel and
// the labels lose the oldest samples they would lose, this channel keeps only
// the padding that stays, and ApplyWindow drops the rest. The points, colours,
// flags, data words and labels come out the same; only the work shrinks to
// what the window holds. Returns the samples taken, or 0 when the window
// would take none of the padding (or the channel's arrays disagree in length,
// which only the plain way handles).
int CChartEx::TakeAheadOfPadding(int nChannel, int nLength, int nMissing, COLORREF colour, bool bLabels) {
  const INT_PTR nPointsAfter = std::max<INT_PTR>(m_nPoints, static_cast<INT_PTR>(nLength) + nMissing + 1);
  const INT_PTR nExcess = m_nMaxPoints > 0 ? nPointsAfter - m_nMaxPoints : 0;
  ChartSeries& s = m_aSeries[nChannel];
  if (nExcess <= nLength || s.m_adwPointColours.GetSize() != nLength || m_aFlags[nChannel].GetSize() != nLength ||
      m_adwDataAssociated[nChannel].GetSize() != nLength) {
    return 0;
  }
  // Every point the channel holds goes, and nTaken - nLength of the padding.
  const int nTaken = static_cast<int>(std::min<INT_PTR>(nExcess, static_cast<INT_PTR>(nLength) + nMissing));
  const int nKeep = nLength + nMissing - nTaken;
  for (int c = 0; c < kSeriesCount; ++c) {
    if (c != nChannel) DropOldestOfChannel(c, nTaken);
  }
  if (bLabels && nChannel == 0) {
    // The padding labels go in at the channel's length, ahead of any labels
    // added past it; the window takes the labels before them and part of the
    // padding ones.
    const INT_PTR nLabels = m_astrXLabels.GetSize();
    if (nLabels <= nLength) {
      m_astrXLabels.SetSize(nKeep);
      for (INT_PTR i = 0, n = std::min<INT_PTR>(nLabels, nKeep); i < n; ++i) m_astrXLabels[i].Empty();
    } else {
      m_astrXLabels.RemoveAt(0, nLength);
      m_astrXLabels.InsertAt(0, CString(), nKeep);
    }
  } else {
    DropOldest(m_astrXLabels, nTaken);
  }
  s.m_adValues.SetSize(nKeep);
  std::fill_n(s.m_adValues.GetData(), nKeep, 0.0);
  s.m_adwPointColours.SetSize(nKeep);
  std::fill_n(s.m_adwPointColours.GetData(), nKeep, colour);
  m_adwDataAssociated[nChannel].SetSize(nKeep);
  std::fill_n(m_adwDataAssociated[nChannel].GetData(), nKeep, 0);
  CBitArray& flags = m_aFlags[nChannel];
  flags.RemoveAt(0, flags.GetSize());  // keeps the storage; SetSize clears what it adds
  flags.SetSize(nKeep);
  return nTaken;
}

void CChartEx::DropOldestOfChannel(int nChannel, INT_PTR nCount) {
  DropOldest(m_aSeries[nChannel].m_adValues, nCount);
  DropOldest(m_aSeries[nChannel].m_adwPointColours, nCount);
  DropOldest(m_adwDataAssociated[nChannel], nCount);
  CBitArray& flags = m_aFlags[nChannel];
  flags.RemoveAt(0, static_cast<int>(std::min<INT_PTR>(nCount, flags.GetSize())));
}

void CChartEx::ApplyWindow(int nTaken) {
  if (m_nMaxPoints <= 0 || m_nPoints <= m_nMaxPoints) return;
  const INT_PTR nExcess = m_nPoints - m_nMaxPoints - nTaken;
  if (nExcess > 0) {
    for (int c = 0; c < kSeriesCount; ++c) DropOldestOfChannel(c, nExcess);
    DropOldest(m_astrXLabels, nExcess);
  }
  m_nPoints = m_nMaxPoints;
}

BOOL CChartEx::AddPoint(double dValue, int nChannel, LPCTSTR lpszLabel, COLORREF colour) {
  if (!IsSeries(nChannel)) return FALSE;
  // A value that is not a number (the logarithm of a negative) has no place
  // on the axis: the sample keeps its label and shows a gap.
  const bool bGap = std::isnan(dValue);
  if (bGap) dValue = 0.0;
  const int nTaken = PadChannel(nChannel, colour, true);
  dValue = std::min(dValue, m_dMax);
  dValue = std::max(dValue, m_dMin);
  if (!AddValue(dValue, nChannel, lpszLabel, colour)) return FALSE;
  m_nPoints = std::max(m_nPoints, static_cast<int>(m_aSeries[nChannel].m_adValues.GetSize()) + nTaken);
  m_aFlags[nChannel].Add(bGap ? FALSE : TRUE);
  m_adwDataAssociated[nChannel].Add(0);
  ApplyWindow(nTaken);
  m_nSampleIndex = static_cast<int>(m_aSeries[nChannel].m_adValues.GetSize());
  return TRUE;
}

void CChartEx::AddEmptyPoint(int nChannel) {
  if (!IsSeries(nChannel)) return;
  const int nTaken = PadChannel(nChannel, kWhite, false);
  ChartSeries& s = m_aSeries[nChannel];
  s.m_adValues.Add(0.0);
  s.m_adwPointColours.Add(kWhite);
  m_aFlags[nChannel].Add(FALSE);
  m_adwDataAssociated[nChannel].Add(0);
  m_nPoints = std::max(m_nPoints, static_cast<int>(s.m_adValues.GetSize()) + nTaken);
  ApplyWindow(nTaken);
}

void CChartEx::AddXLabel(LPCTSTR lpszLabel) { m_astrXLabels.Add(CString(lpszLabel != nullptr ? lpszLabel : "")); }

BOOL CChartEx::AddGapPoint(int nChannel, LPCTSTR lpszLabel) {
  if (!AddPoint(0.0, nChannel, lpszLabel, kWhite)) return FALSE;
  CBitArray& flags = m_aFlags[nChannel];
  flags.SetAt(flags.GetSize() - 1, FALSE);
  return TRUE;
}

BOOL CChartEx::SetDataAssociated(int nChannel, DWORD dwValue, int nIndex) {
  if (!IsSeries(nChannel)) return FALSE;
  CDWordArray& words = m_adwDataAssociated[nChannel];
  if (nIndex < 0) nIndex = static_cast<int>(words.GetSize()) - 1;
  if (nIndex < 0 || nIndex >= words.GetSize()) return FALSE;
  words[nIndex] = dwValue;
  return TRUE;
}

DWORD CChartEx::GetDataAssociated(int nChannel, int nIndex) const {
  if (!IsSeries(nChannel)) return 0;
  const CDWordArray& words = m_adwDataAssociated[nChannel];
  if (nIndex < 0) nIndex = static_cast<int>(words.GetSize()) - 1;
  if (nIndex < 0 || nIndex >= words.GetSize()) return 0;
  return words[nIndex];
}

void CChartEx::EmptyChannel(int nChannel, bool bValues) {
  m_aFlags[nChannel].RemoveAll();
  m_adwDataAssociated[nChannel].RemoveAll();
  if (bValues) {
    m_aSeries[nChannel].m_adValues.RemoveAll();
    m_aSeries[nChannel].m_adwPointColours.RemoveAll();
  }
  m_abLegendColour[nChannel] = FALSE;
}

void CChartEx::ResetChannels(int nChannel, BOOL bKeepScale) {
  if (nChannel != -1 && !IsSeries(nChannel)) return;
  if (!bKeepScale) ClearSeries(nChannel);
  if (nChannel == -1) {
    m_nSampleIndex = 0;
    for (int c = 0; c < kSeriesCount; ++c) EmptyChannel(c, bKeepScale != FALSE);
    if (bKeepScale) m_astrXLabels.RemoveAll();
    return;
  }
  EmptyChannel(nChannel, bKeepScale != FALSE);
  if (bKeepScale) m_astrXLabels.RemoveAll();
  int nLongest = 0;
  for (const CBitArray& flags : m_aFlags) nLongest = std::max(nLongest, flags.GetSize());
  m_nSampleIndex = nLongest;
}

BOOL CChartEx::SetLegendColour(int nChannel, COLORREF colour) {
  if (!IsSeries(nChannel)) return FALSE;
  m_abLegendColour[nChannel] = TRUE;
  m_aclrLegendColour[nChannel] = colour;
  return TRUE;
}

void CChartEx::ResetLegendColours() { std::fill(std::begin(m_abLegendColour), std::end(m_abLegendColour), FALSE); }

BOOL CChartEx::GetLegendEntry(int nSeries, const CString& /*strName*/, COLORREF* pColour) {
  if (IsSeries(nSeries) && m_abLegendColour[nSeries] && pColour != nullptr) *pColour = m_aclrLegendColour[nSeries];
  return TRUE;
}

int CChartEx::GetLegendWidth(CDC& dc, const CRect& rect) {
  const int w = CKitChartCtrl::GetLegendWidth(dc, rect);
  if (m_strLegendSample.IsEmpty()) return w;
  return std::max(w, std::min(static_cast<int>(MeasureText(dc, m_strLegendSample).cx) + 50, rect.Width() / 3));
}

void CChartEx::FormatAxisValue(double dValue, CString& strText) {
  if (m_bLogScale) {
    // Only a whole power of ten has a label: anything between two would
    // repeat the power below it. A value a rounding error off a whole one
    // is that one.
    const double whole = std::round(std::clamp(dValue, -1.0e9, 1.0e9));
    if (std::fabs(dValue - whole) > 1e-6) {
      strText.Empty();
      return;
    }
    const int n = static_cast<int>(whole);
    strText.Format(n >= 0 ? "10^%d" : "10^(%d)", n);
  } else if (!m_strValueFormat.IsEmpty()) {
    strText.Format(m_strValueFormat, dValue);
  }
}

void CChartEx::FormatAxisLabel(double dValue, CString& strText) { FormatAxisValue(dValue, strText); }

int CChartEx::DrawAxes(CDC& dc, CRect& rect) {
  const ValueStep* pSteps = kExSteps;
  int nSteps = static_cast<int>(std::size(kExSteps));
  if (m_bLogScale) {
    // A log axis steps from one whole power of ten to another: however tall
    // the chart, its grid and labels stay at whole powers.
    while (nSteps > 1 && pSteps->dStep < 1) {
      ++pSteps;
      --nSteps;
    }
  }
  return DrawValueAxes(dc, rect, pSteps, nSteps, m_nMinLabelWidth);
}

void CChartEx::DrawSeriesPoints(CDC& dc, const CRect& rect, int nSeries) {
  const ChartSeries& series = m_aSeries[nSeries];
  const CBitArray& flags = m_aFlags[nSeries];
  const int nStep = m_nStep;
  const int nXStep = rect.Width() * nStep / m_nPoints;
  // A point past the end of the flags has none: a gap, as is every point
  // after it, so the walk ends there.
  const int n = std::min({static_cast<int>(series.m_adValues.GetSize()), m_nPoints, flags.GetSize()});
  if (n <= 0 || nStep <= 0) return;
  const double* pValues = series.m_adValues.GetData();
  const BYTE* pFlags = flags.GetData();
  // Every point walked is placed first, gap or not, in one straight pass;
  // the runs of real points are then drawn straight from that array. One
  // slot more holds the area's closing point. The array is kept from paint
  // to paint.
  const int m = (n - 1) / nStep + 1;
  m_aRun.resize(static_cast<size_t>(m) + 1);
  POINT* const pts = m_aRun.data();
  const YScale toY(*this, rect);
  for (int j = 0, k = 0, x = rect.left; j < m; ++j, k += nStep, x += nXStep) pts[j] = {x, toY.Held(pValues[k])};
  auto real = [&](int j) {
    const int k = j * nStep;
    return (pFlags[k >> 3] & (0x80 >> (k & 7))) != 0;
  };
  // Runs of real points are drawn one by one, so nothing crosses a gap.
  for (int j = 0; j < m;) {
    while (j < m && !real(j)) ++j;
    const int first = j;
    while (j < m && real(j)) ++j;
    if (j == first) break;
    if (m_nType == TypeArea) {
      const POINT after = pts[j];
      pts[j] = {pts[j - 1].x, rect.bottom};
      DrawPoints(dc, pts + first, j - first + 1, nSeries);
      pts[j] = after;
    } else {
      DrawPoints(dc, pts + first, j - first, nSeries);
    }
  }
}

void CChartEx::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<int>(kSeriesCount);
    for (int c = 0; c < kSeriesCount; ++c) {
      m_aSeries[c].m_adValues.Serialize(ar);
      m_aSeries[c].m_adwPointColours.Serialize(ar);
      m_aFlags[c].Serialize(ar);
      m_adwDataAssociated[c].Serialize(ar);
    }
    m_astrXLabels.Serialize(ar);
    return;
  }
  int nCount = 0;
  ar >> nCount;
  // Only 13 channels exist; a larger count would leave the further channels'
  // data unread and everything after it misread.
  if (nCount < 0 || nCount > kSeriesCount) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
  struct Channel {
    CArray<double, double> values;
    CDWordArray colours;
    CBitArray flags;
    CDWordArray words;
  };
  std::vector<Channel> loaded(static_cast<size_t>(nCount));
  for (Channel& c : loaded) {
    c.values.Serialize(ar);
    c.colours.Serialize(ar);
    c.flags.Serialize(ar);
    c.words.Serialize(ar);
    const INT_PTR n = c.values.GetSize();
    if (c.colours.GetSize() != n || c.flags.GetSize() != n || c.words.GetSize() != n) {
      AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
  }
  CStringArray labels;
  labels.Serialize(ar);
  // Everything was read: only now does the chart change.
  for (int c = 0; c < kSeriesCount; ++c) {
    ChartSeries& s = m_aSeries[c];
    if (c < nCount) {
      Channel& from = loaded[static_cast<size_t>(c)];
      s.m_adValues.Copy(from.values);
      s.m_adwPointColours.Copy(from.colours);
      m_aFlags[c].Copy(from.flags);
      m_adwDataAssociated[c].Copy(from.words);
    } else {
      s.m_adValues.RemoveAll();
      s.m_adwPointColours.RemoveAll();
      m_aFlags[c].RemoveAll();
      m_adwDataAssociated[c].RemoveAll();
    }
  }
  m_astrXLabels.Copy(labels);
}
