// The frame's real information panes and chart bars behind the recording
// ones: every write the view makes goes to both, and at the end the real
// windows must show what the recording doubles recorded. The device model's
// tests run once with the doubles alone and once with the real panes too.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartBar.h"
#include "charts/MyChart.h"
#include "doubles/RecordingChart.h"
#include "doubles/RecordingFrame.h"
#include "model/ZerovidView.h"
#include "panes/MessageBar.h"

namespace kit {
class KitFrameHost;
}

// Writes to a recording pane and a real pane; hands out the recording
// pane's handles and keeps the real line of each.
class CMirroredPane : public IInformationPane {
 public:
  CMirroredPane(CRecordingPane& recorded, CMessageBar& real) : m_recorded(recorded), m_realPane(real) {}

  void ResetTree() override;
  void AddCategory(int nCategory, LPCTSTR lpszName) override;
  void AddItem(int nCategory, int nItem, LPCTSTR lpszName, LPCTSTR lpszUnit) override;
  void SetItemText(int nCategory, int nItem, LPCTSTR lpszValue) override;
  void SetItemInt(int nCategory, int nItem, int nValue) override;
  void SetItemDouble(int nCategory, int nItem, double dValue) override;
  HTREEITEM GetItem(int nCategory, int nItem) override;
  HTREEITEM GetNextSibling(HTREEITEM hItem) override;
  BOOL DeleteItem(HTREEITEM hItem) override;
  HTREEITEM InsertChild(HTREEITEM hParent, LPCTSTR lpszName, LPCTSTR lpszValue) override;
  HTREEITEM InsertChildInt(HTREEITEM hParent, LPCTSTR lpszName, int nValue) override;
  HTREEITEM InsertChildHex(HTREEITEM hParent, LPCTSTR lpszName, int nValue) override;
  HTREEITEM InsertChildDouble(HTREEITEM hParent, LPCTSTR lpszName, double dValue) override;
  void ExpandAll() override;
  void SetTreeRedraw(BOOL bRedraw) override;

 private:
  HTREEITEM Pair(HTREEITEM recorded, HTREEITEM real);
  // A free line on both sides, when the double has its parent.
  template <class V>
  HTREEITEM Insert(HTREEITEM (IInformationPane::*insert)(HTREEITEM, LPCTSTR, V), HTREEITEM hParent, LPCTSTR lpszName,
                   V value) {
    HTREEITEM recorded = (m_recorded.*insert)(hParent, lpszName, value);
    return Pair(recorded, recorded != nullptr ? (m_realPane.*insert)(Real(hParent), lpszName, value) : nullptr);
  }
  HTREEITEM Real(HTREEITEM recorded) const;

  CRecordingPane& m_recorded;
  CMessageBar& m_realPane;
  std::map<HTREEITEM, HTREEITEM> m_real;
};

class CMirroredChart : public IChartFeed {
 public:
  CMirroredChart(CRecordingChart& recorded, IChartFeed& real) : m_recorded(recorded), m_realChart(real) {}
  BOOL AddPoint(double dValue, int nChannel, LPCTSTR lpszLabel, COLORREF colour) override;
  void AddEmptyPoint(int nChannel) override;
  void AddXLabel(LPCTSTR lpszLabel) override;
  int GetSampleIndex() override;
  void SetSampleIndex(int nIndex) override;
  void Redraw() override;

 private:
  CRecordingChart& m_recorded;
  IChartFeed& m_realChart;
};

class RealPanes {
 public:
  RealPanes(CRecordingFrame& frame, CRecordingChart& status, CZerovidView& view);
  ~RealPanes();
  RealPanes(const RealPanes&) = delete;
  RealPanes& operator=(const RealPanes&) = delete;

  // Test failures wherever a real pane or chart shows other than its double.
  void ExpectSameAsRecorded() const;

 private:
  static constexpr int kPanes = static_cast<int>(FramePane::PidMapping) + 1;
  static constexpr int kBars = static_cast<int>(FrameChartBar::Power) + 1;

  CRecordingFrame& m_frame;
  CRecordingChart& m_status;
  CZerovidView& m_view;
  std::unique_ptr<kit::KitFrameHost> m_host;
  CMessageBar m_panes[kPanes];
  CChartBar m_bars[kBars];
  CMyChart m_statusChart;
  std::vector<std::unique_ptr<CMirroredPane>> m_paneMirrors;
  std::vector<std::unique_ptr<CMirroredChart>> m_chartMirrors;
};
