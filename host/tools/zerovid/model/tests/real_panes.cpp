/*
 * Puts real windows behind the recording doubles, so that what the view writes reaches both and
 * the two can be compared at the end. The mirrors answer with the double's result, so the view
 * takes the same path as with the doubles alone. Tree handles differ on the two sides: the view
 * holds only recorded ones, and a map leads from these to the real items. RealPanes makes the
 * windows, swaps the mirrors into the frame and the view, and puts the doubles back before the
 * windows go.
 */
#include "real_panes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kitdockkit.h"

// ---------------------------------------------------------------- pane

HTREEITEM CMirroredPane::Pair(HTREEITEM recorded, HTREEITEM real) {
  // Null is never a key, so the end of a sibling run or a refused insert leaves the map alone. A
  // handle already known is written again, which replaces an old entry when the double gives the
  // same value to a new line.
  if (recorded != nullptr) m_real[recorded] = real;
  return recorded;
}

HTREEITEM CMirroredPane::Real(HTREEITEM recorded) const {
  // A lookup with find adds no entry. A handle not paired since the last reset gives null, and
  // callers have to expect that.
  auto it = m_real.find(recorded);
  return it == m_real.end() ? nullptr : it->second;
}

void CMirroredPane::ResetTree() {
  m_recorded.ResetTree();
  m_realPane.ResetTree();
  // The old pairs go with the old lines: a recorded value used again would otherwise lead to a
  // real item that no longer exists.
  m_real.clear();
}

void CMirroredPane::AddCategory(int nCategory, LPCTSTR lpszName) {
  m_recorded.AddCategory(nCategory, lpszName);
  m_realPane.AddCategory(nCategory, lpszName);
}

void CMirroredPane::AddItem(int nCategory, int nItem, LPCTSTR lpszName, LPCTSTR lpszUnit) {
  m_recorded.AddItem(nCategory, nItem, lpszName, lpszUnit);
  m_realPane.AddItem(nCategory, nItem, lpszName, lpszUnit);
}

void CMirroredPane::SetItemText(int nCategory, int nItem, LPCTSTR lpszValue) {
  m_recorded.SetItemText(nCategory, nItem, lpszValue);
  m_realPane.SetItemText(nCategory, nItem, lpszValue);
}

void CMirroredPane::SetItemInt(int nCategory, int nItem, int nValue) {
  m_recorded.SetItemInt(nCategory, nItem, nValue);
  m_realPane.SetItemInt(nCategory, nItem, nValue);
}

void CMirroredPane::SetItemDouble(int nCategory, int nItem, double dValue) {
  m_recorded.SetItemDouble(nCategory, nItem, dValue);
  m_realPane.SetItemDouble(nCategory, nItem, dValue);
}

HTREEITEM CMirroredPane::GetItem(int nCategory, int nItem) {
  return Pair(m_recorded.GetItem(nCategory, nItem), m_realPane.GetItem(nCategory, nItem));
}

HTREEITEM CMirroredPane::GetNextSibling(HTREEITEM hItem) {
  // The real tree starts from its own item and is not asked when there is none. If the double is
  // at its last line, nothing is paired even when the real tree has one more; that difference
  // shows in ExpectSameAsRecorded.
  HTREEITEM real = Real(hItem);
  return Pair(m_recorded.GetNextSibling(hItem), real != nullptr ? m_realPane.GetNextSibling(real) : nullptr);
}

BOOL CMirroredPane::DeleteItem(HTREEITEM hItem) {
  const BOOL recorded = m_recorded.DeleteItem(hItem);
  // A handle the double no longer knows must not reach the real tree.
  if (recorded) {
    // The pair stays in the map after the delete and is overwritten if the double hands out the
    // same value again.
    const BOOL real = m_realPane.DeleteItem(Real(hItem));
    EXPECT_EQ(real, recorded);
  }
  return recorded;
}

// The four insert variants pass a pointer to the interface's method. The call through it is
// virtual, so one template reaches the override of the double and that of the real pane. V is
// deduced from both the method and the value, so the two types must match exactly.
HTREEITEM CMirroredPane::InsertChild(HTREEITEM hParent, LPCTSTR lpszName, LPCTSTR lpszValue) {
  return Insert(&IInformationPane::InsertChild, hParent, lpszName, lpszValue);
}

HTREEITEM CMirroredPane::InsertChildInt(HTREEITEM hParent, LPCTSTR lpszName, int nValue) {
  return Insert(&IInformationPane::InsertChildInt, hParent, lpszName, nValue);
}

HTREEITEM CMirroredPane::InsertChildHex(HTREEITEM hParent, LPCTSTR lpszName, int nValue) {
  return Insert(&IInformationPane::InsertChildHex, hParent, lpszName, nValue);
}

HTREEITEM CMirroredPane::InsertChildDouble(HTREEITEM hParent, LPCTSTR lpszName, double dValue) {
  return Insert(&IInformationPane::InsertChildDouble, hParent, lpszName, dValue);
}

void CMirroredPane::ExpandAll() {
  m_recorded.ExpandAll();
  m_realPane.ExpandAll();
}

void CMirroredPane::SetTreeRedraw(BOOL bRedraw) {
  m_recorded.SetTreeRedraw(bRedraw);
  m_realPane.SetTreeRedraw(bRedraw);
}

// --------------------------------------------------------------- chart

BOOL CMirroredChart::AddPoint(double dValue, int nChannel, LPCTSTR lpszLabel, COLORREF colour) {
  const BOOL recorded = m_recorded.AddPoint(dValue, nChannel, lpszLabel, colour);
  // The real chart's result is dropped here; what it stored is compared point by point in
  // ExpectSameChart.
  m_realChart.AddPoint(dValue, nChannel, lpszLabel, colour);
  return recorded;
}

void CMirroredChart::AddEmptyPoint(int nChannel) {
  m_recorded.AddEmptyPoint(nChannel);
  m_realChart.AddEmptyPoint(nChannel);
}

void CMirroredChart::AddXLabel(LPCTSTR lpszLabel) {
  m_recorded.AddXLabel(lpszLabel);
  m_realChart.AddXLabel(lpszLabel);
}

int CMirroredChart::GetSampleIndex() {
  const int recorded = m_recorded.GetSampleIndex();
  // The two indices must move in step. A drift fails at this read, and the view goes on with the
  // double's index.
  EXPECT_EQ(m_realChart.GetSampleIndex(), recorded);
  return recorded;
}

void CMirroredChart::SetSampleIndex(int nIndex) {
  m_recorded.SetSampleIndex(nIndex);
  m_realChart.SetSampleIndex(nIndex);
}

void CMirroredChart::Redraw() {
  m_recorded.Redraw();
  m_realChart.Redraw();
}

// --------------------------------------------------------------- frame

namespace {

// Lists the tree in display order as "depth text", the form the double's Lines() is compared in.
// An explicit stack replaces recursion, and siblings are pushed in reverse so that the first comes
// off first: roots A (children a1, a2) and B give "0 A", "1 a1", "1 a2", "0 B".
std::vector<std::string> RealLines(CMessageBar& pane) {
  std::vector<std::string> out;
  CTreeCtrl& tree = pane.GetTreeCtrl();
  std::vector<std::pair<HTREEITEM, int>> stack;
  std::vector<HTREEITEM> top;
  for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h)) top.push_back(h);
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({*it, 0});
  while (!stack.empty()) {
    // A copy, not a reference, because the element is popped on the next line.
    auto [h, depth] = stack.back();
    stack.pop_back();
    out.push_back(std::to_string(depth) + " " + std::string(tree.GetItemText(h)));
    std::vector<HTREEITEM> children;
    for (HTREEITEM c = tree.GetChildItem(h); c != nullptr; c = tree.GetNextSiblingItem(c)) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, depth + 1});
  }
  return out;
}

void ExpectSameChart(const CRecordingChart& recorded, const CChartEx& real, const char* what) {
  std::vector<std::string> labels;
  for (INT_PTR i = 0; i < real.GetXLabels().GetSize(); ++i) labels.emplace_back(real.GetXLabels()[i]);
  EXPECT_EQ(labels, recorded.Labels()) << what;
  for (int ch = 0; ch < CRecordingChart::kChannels; ++ch) {
    const auto& points = recorded.Channel(ch);
    // An ASSERT, because the loop below indexes the real arrays by the double's count. It leaves
    // only this function, so the other charts are still compared.
    ASSERT_EQ(real.GetSeries(ch).m_adValues.GetSize(), static_cast<INT_PTR>(points.size())) << what << " " << ch;
    for (size_t i = 0; i < points.size(); ++i) {
      const int k = static_cast<int>(i);
      EXPECT_EQ(real.GetFlags(ch).GetAt(k), points[i].empty ? FALSE : TRUE) << what << " " << ch << ":" << i;
      EXPECT_EQ(real.GetSeries(ch).m_adwPointColours[k], points[i].colour) << what << " " << ch << ":" << i;
      if (!points[i].empty) {
        // The double keeps the value as written, while the real chart holds it within its range.
        // With a range of -6 to 0, a recorded -7.5 is expected as -6. An empty point has no value
        // to compare, only its flag and colour.
        const double clamped = std::max(std::min(points[i].value, real.GetMax()), real.GetMin());
        EXPECT_EQ(real.GetValue(ch, k), clamped) << what << " " << ch << ":" << i;
      }
    }
  }
}

}  // namespace

RealPanes::RealPanes(CRecordingFrame& frame, CRecordingChart& status, CZerovidView& view)
    : m_frame(frame), m_status(status), m_view(view), m_host(std::make_unique<kit::KitFrameHost>(CSize(800, 600))) {
  for (int p = 0; p < kPanes; ++p) {
    EXPECT_TRUE(m_panes[p].CreateEx(0, "Pane", m_host->get(), CRect(0, 0, 300, 400), TRUE, 0xE900 + p,
                                    WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0x20, 0xF));
    // The mirror takes the double before ReplacePane puts the mirror in its place. The frame gets
    // a bare pointer; the unique_ptr keeps that address valid while the vector grows.
    m_paneMirrors.push_back(std::make_unique<CMirroredPane>(frame.Pane(static_cast<FramePane>(p)), m_panes[p]));
    frame.ReplacePane(static_cast<FramePane>(p), m_paneMirrors.back().get());
  }
  // The frame's ranges; a wide window so that nothing scrolls away.
  const double bottoms[kBars] = {-6.0, -8.0, 0.0};
  for (int b = 0; b < kBars; ++b) {
    EXPECT_TRUE(m_bars[b].CreateEx(0, "Chart", m_host->get(), CRect(0, 0, 400, 200), TRUE, 0xE920 + b,
                                   WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0x20, 0xF));
    // Index 2 is the power chart, with a range of 0 to 100; the other two end at 0 and start at -6
    // and -8.
    m_bars[b].SetValueRange(bottoms[b], b == 2 ? 100.0 : 0.0);
    m_bars[b].GetChart()->SetMaxPoints(4096);
    m_chartMirrors.push_back(std::make_unique<CMirroredChart>(frame.Chart(static_cast<FrameChartBar>(b)), m_bars[b]));
    frame.ReplaceChartBar(static_cast<FrameChartBar>(b), m_chartMirrors.back().get());
  }
  EXPECT_TRUE(m_statusChart.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), m_host->get(), 1));
  m_statusChart.SetValueRange(-20, 100);
  m_statusChart.SetMaxPoints(4096);
  m_chartMirrors.push_back(std::make_unique<CMirroredChart>(status, m_statusChart));
  view.SetStatusChart(m_chartMirrors.back().get());
  // The frame's headings again, now on both.
  const int macPibBuilds = frame.m_nInitMacPibPane;
  frame.InitStatisticsPane();
  frame.InitTransferPane();
  frame.InitPhyPibPane();
  frame.InitMacPibPane();
  frame.InitSystemInfoPane();
  frame.m_nInitMacPibPane = macPibBuilds;
}

RealPanes::~RealPanes() {
  // The frame and the view are only referenced here and may be used after this object, so they
  // must let go of the mirrors before the members are destroyed. The windows go next, while their
  // parent still exists: m_host is declared before them and is therefore destroyed after them.
  for (int p = 0; p < kPanes; ++p) m_frame.ReplacePane(static_cast<FramePane>(p), nullptr);
  for (int b = 0; b < kBars; ++b) m_frame.ReplaceChartBar(static_cast<FrameChartBar>(b), nullptr);
  m_view.SetStatusChart(&m_status);
  m_statusChart.DestroyWindow();
  for (CChartBar& bar : m_bars) bar.DestroyWindow();
  for (CMessageBar& pane : m_panes) pane.DestroyWindow();
}

void RealPanes::ExpectSameAsRecorded() const {
  for (int p = 0; p < kPanes; ++p) {
    // The const_cast is there because the tree and chart are reached through non-const accessors;
    // the comparison only reads them.
    EXPECT_EQ(RealLines(const_cast<CMessageBar&>(m_panes[p])), m_frame.Pane(static_cast<FramePane>(p)).Lines())
        << "pane " << p;
  }
  const char* names[kBars] = {"PER", "BER", "Power"};
  for (int b = 0; b < kBars; ++b) {
    ExpectSameChart(m_frame.Chart(static_cast<FrameChartBar>(b)), *const_cast<CChartBar&>(m_bars[b]).GetChart(),
                    names[b]);
  }
  ExpectSameChart(m_status, m_statusChart, "status");
}
