/*
 * Runs the inherited series drawing first, then lays arrows over a line chart at points whose data
 * words carry marks, so the arrows end up on top.
 */
#include "charts/MyChart.h"

IMPLEMENT_DYNAMIC(CMyChart, CChartEx)

CMyChart::CMyChart() = default;
CMyChart::~CMyChart() = default;

void CMyChart::Redraw() {
  if (GetSafeHwnd() != nullptr) Invalidate();
}

void CMyChart::DrawSeries(CDC& dc, const CRect& rect) {
  CChartEx::DrawSeries(dc, rect);
  if (m_nType != TypeLine || m_nStep <= 0) return;
  // Integer division, so 300 pixels, a step of 7 and 2000 points advance 1 pixel per group; zero
  // points would divide by zero.
  const int nXStep = m_nPoints == 0 ? 0 : rect.Width() * m_nStep / m_nPoints;
  for (int c = 0; c < kSeriesCount; ++c) {
    const CDWordArray& words = m_adwDataAssociated[c];
    const CArray<double, double>& values = m_aSeries[c].m_adValues;
    const int nWords = static_cast<int>(words.GetSize());
    int x = rect.left;
    // A mark on a point that thinning skips shows at the first point of its group.
    for (int k = 0; k < nWords; k += m_nStep, x += nXStep) {
      DWORD dwMarks = 0;
      for (int i = k; i < k + m_nStep && i < nWords; ++i) dwMarks |= words[i];
      if (dwMarks == 0 || k >= values.GetSize()) continue;
      const int y = ValueToY(values[k], rect);
      if (dwMarks & kMarkUp) DrawMarker(dc, c, x, y, TRUE);
      if (dwMarks & kMarkDown) DrawMarker(dc, c, x, y, FALSE);
    }
  }
}

void CMyChart::DrawMarker(CDC& dc, int nChannel, int x, int y, BOOL bUp) {
  CPen pen(PS_SOLID, 1, m_aSeries[nChannel].m_clrLine);
  CPen* pOld = dc.SelectObject(&pen);
  // Flips the offsets: screen y grows downward, so 1 puts the arrow below the point and -1 mirrors
  // it above.
  const int d = bUp ? 1 : -1;
  dc.MoveTo(x, y + 19 * d);
  dc.LineTo(x, y + 11 * d);
  dc.LineTo(x - 3, y + 16 * d);
  dc.MoveTo(x, y + 11 * d);
  dc.LineTo(x + 3, y + 16 * d);
  dc.SelectObject(pOld);
}
