/*
 * Stands in for the main frame by answering its calls from maps of recording panes and charts and
 * by logging what it is told. Calls on the frame and replies to its readers both end in Record,
 * which appends to m_messages and then runs the m_onMessage hook. Waits and message boxes keep
 * logs of their own and take their answers from members a test sets beforehand or from within a
 * hook.
 */
#include "doubles/RecordingFrame.h"

#include <algorithm>
#include <cstring>

#include "model/PaneHeadings.h"

CRecordingFrame::CRecordingFrame() {
  m_readers.Add(&m_recorder);
  // Indexing the map creates each entry, so both loops rely on the enum values running from 0
  // without holes up to the last one named here.
  for (int p = 0; p <= static_cast<int>(FramePane::PidMapping); ++p) m_panes[p];
  for (int c = 0; c <= static_cast<int>(FrameChartBar::Power); ++c) m_charts[c];
  InitStatisticsPane();
  InitTransferPane();
  InitPhyPibPane();
  InitMacPibPane();
  InitSystemInfoPane();
  // The call to InitMacPibPane above counted itself; starting again from 0 leaves just the calls
  // made after construction.
  m_nInitMacPibPane = 0;
}

// m_readers and m_recorder are left out of the list on purpose: the recorder holds a reference to
// its frame, so a copied one would log into the original. Replacement panes and charts are copied
// as pointers, so both frames share them.
CRecordingFrame::CRecordingFrame(const CRecordingFrame& other)
    : IMainFrame(other),
      m_device(other.m_device),
      m_messages(other.m_messages),
      m_boxes(other.m_boxes),
      m_waits(other.m_waits),
      m_nInitMacPibPane(other.m_nInitMacPibPane),
      m_nRequestG3MacPibs(other.m_nRequestG3MacPibs),
      m_nEnsurePointToPoint(other.m_nEnsurePointToPoint),
      m_nRenewControlSetup(other.m_nRenewControlSetup),
      m_onRequestG3MacPibs(other.m_onRequestG3MacPibs),
      m_onPump(other.m_onPump),
      m_bPumpAlive(other.m_bPumpAlive),
      m_nBoxAnswer(other.m_nBoxAnswer),
      m_boxAnswers(other.m_boxAnswers),
      m_onMessage(other.m_onMessage),
      m_panes(other.m_panes),
      m_charts(other.m_charts),
      m_missing(other.m_missing),
      m_replaced(other.m_replaced),
      m_replacedCharts(other.m_replacedCharts) {
  m_readers.Add(&m_recorder);
}

CRecordingFrame::~CRecordingFrame() = default;

IInformationPane* CRecordingFrame::GetPane(FramePane pane) {
  // Missing is tested first, so a removed pane answers null even if it also has a replacement.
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

void CRecordingFrame::Record(Heard what, DWORD value, std::span<const BYTE> bytes, const TransferStatus& status) {
  Message m;
  m.what = what;
  m.value = value;
  m.bytes.assign(bytes.begin(), bytes.end());
  m.status = status;
  m_messages.push_back(std::move(m));
  // The hook runs last, so it finds the message already stored in m_messages.
  if (m_onMessage) m_onMessage(m_messages.back());
}

void CRecordingFrame::Record(Heard what, std::span<const BYTE> bytes) {
  Record(what, static_cast<DWORD>(bytes.size()), bytes);
}

void CRecordingFrame::WriteToDevice(std::span<const BYTE> bytes) {
  Record(Heard::Write, bytes);
}

void CRecordingFrame::OnTxStatus(const TransferStatus& status) {
  Record(Heard::TxStatus, 0, {}, status);
}

void CRecordingFrame::OnTxTotals(const TransferStatus& status) {
  Record(Heard::TxTotals, 0, {}, status);
}

void CRecordingFrame::OnSendFileEnable(bool bEnable) {
  // The base handles the switch before it is recorded, so m_onMessage runs after the base's work
  // is done.
  IMainFrame::OnSendFileEnable(bEnable);
  Record(Heard::SendFileEnable, bEnable ? 1u : 0u);
}

void CRecordingFrame::OnTransferEnable(bool bEnable) {
  IMainFrame::OnTransferEnable(bEnable);
  Record(Heard::TransferEnable, bEnable ? 1u : 0u);
}

BOOL CRecordingFrame::PumpMessagesUntil(DWORD dwMilliseconds) {
  m_waits.push_back(dwMilliseconds);
  if (m_onPump) m_onPump(dwMilliseconds);
  // Read after the hook, so a hook that sets it FALSE ends this very wait and not just the next.
  return m_bPumpAlive;
}

int CRecordingFrame::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  m_boxes.push_back({lpszText ? lpszText : "", lpszCaption ? lpszCaption : "", nType});
  // Queued answers are used up front to back: with IDNO and IDYES queued, the first box gets IDNO,
  // the second IDYES and the third m_nBoxAnswer.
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

std::vector<CRecordingFrame::Message> CRecordingFrame::MessagesOf(Heard what) const {
  std::vector<Message> out;
  for (const Message& m : m_messages) {
    if (m.what == what) out.push_back(m);
  }
  return out;
}

std::vector<std::vector<BYTE>> CRecordingFrame::Writes() const {
  std::vector<std::vector<BYTE>> out;
  for (const Message& m : MessagesOf(Heard::Write)) out.push_back(m.bytes);
  return out;
}
