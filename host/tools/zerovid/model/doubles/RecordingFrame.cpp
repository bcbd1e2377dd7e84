#include "doubles/RecordingFrame.h"

#include <algorithm>
#include <cstring>

#include "model/PaneHeadings.h"

CRecordingFrame::CRecordingFrame() {
  for (int p = 0; p <= static_cast<int>(FramePane::PidMapping); ++p) m_panes[p];
  for (int c = 0; c <= static_cast<int>(FrameChartBar::Power); ++c) m_charts[c];
  InitStatisticsPane();
  InitTransferPane();
  InitPhyPibPane();
  InitMacPibPane();
  InitSystemInfoPane();
  m_nInitMacPibPane = 0;
}

CRecordingFrame::~CRecordingFrame() = default;

IInformationPane* CRecordingFrame::GetPane(FramePane pane) {
  if (std::count(m_missing.begin(), m_missing.end(), static_cast<int>(pane))) return nullptr;
  if (auto it = m_replaced.find(static_cast<int>(pane)); it != m_replaced.end()) return it->second;
  return &m_panes[static_cast<int>(pane)];
}

IChartFeed* CRecordingFrame::GetChartBar(FrameChartBar bar) {
  if (auto it = m_replacedCharts.find(static_cast<int>(bar)); it != m_replacedCharts.end()) return it->second;
  return &m_charts[static_cast<int>(bar)];
}

void CRecordingFrame::InitSystemInfoPane() {
  if (IInformationPane* p = GetPane(FramePane::SystemInfo)) BuildSystemInfoHeadings(*p, m_device.m_nDeviceType);
}

void CRecordingFrame::InitStatisticsPane() {
  if (IInformationPane* p = GetPane(FramePane::Statistics)) BuildStatisticsHeadings(*p);
}

void CRecordingFrame::SetupStatisticsModulations() {
  if (IInformationPane* p = GetPane(FramePane::Statistics)) AddStatisticsModulations(*p, m_device.m_nDeviceType);
}

void CRecordingFrame::InitTransferPane() {
  if (IInformationPane* p = GetPane(FramePane::TransferInfo)) BuildTransferHeadings(*p);
}

void CRecordingFrame::InitPhyPibPane() {
  if (IInformationPane* p = GetPane(FramePane::PhyPib)) BuildPhyPibHeadings(*p);
}

void CRecordingFrame::InitMacPibPane() {
  ++m_nInitMacPibPane;
  if (IInformationPane* p = GetPane(FramePane::MacPib)) BuildMacPibHeadings(*p, m_device.m_nDeviceType);
}

LRESULT CRecordingFrame::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  Message m{message, wParam, lParam, {}};
  // Messages whose wParam counts the bytes at lParam.
  const bool counted = message == WM_APP + 1 || message == WM_APP + 2 || message == WM_APP + 11 ||
                       message == WM_APP + 12 || message == WM_APP + 16;
  if (counted && lParam != 0 && wParam != 0) {
    const BYTE* p = reinterpret_cast<const BYTE*>(lParam);
    m.bytes.assign(p, p + wParam);
  }
  m_messages.push_back(m);
  if (m_onMessage) m_onMessage(m_messages.back());
  return 0;
}

BOOL CRecordingFrame::PumpMessagesUntil(DWORD dwMilliseconds) {
  m_waits.push_back(dwMilliseconds);
  if (m_onPump) m_onPump(dwMilliseconds);
  return m_bPumpAlive;
}

int CRecordingFrame::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  m_boxes.push_back({lpszText ? lpszText : "", lpszCaption ? lpszCaption : "", nType});
  if (!m_boxAnswers.empty()) {
    const int answer = m_boxAnswers.front();
    m_boxAnswers.erase(m_boxAnswers.begin());
    return answer;
  }
  return m_nBoxAnswer;
}

void CRecordingFrame::RequestG3MacPibs() {
  ++m_nRequestG3MacPibs;
  if (m_onRequestG3MacPibs) m_onRequestG3MacPibs();
}

std::vector<CRecordingFrame::Message> CRecordingFrame::MessagesOf(UINT message) const {
  std::vector<Message> out;
  for (const Message& m : m_messages) {
    if (m.message == message) out.push_back(m);
  }
  return out;
}

std::vector<std::vector<BYTE>> CRecordingFrame::Writes() const {
  std::vector<std::vector<BYTE>> out;
  for (const Message& m : MessagesOf(WM_APP + 1)) out.push_back(m.bytes);
  return out;
}
