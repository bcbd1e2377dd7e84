#include "doubles/RecordingFrame.h"

#include <algorithm>
#include <cstring>

#include "model/G3Attributes.h"

namespace {

void Items(CRecordingPane& pane, int category, const char* name, std::initializer_list<const char*> items,
           int first = 0) {
  pane.AddCategory(category, name);
  int i = first;
  for (const char* item : items) pane.AddItem(category, i++, item, "");
}

}  // namespace

std::vector<std::string> GetModulationNames(WORD deviceType) {
  if (deviceType == DeviceTypeG3) return {"ROBO", "BPSK", "QPSK"};
  return {"DBPSK", "DQPSK", "D8PSK", "DBPSK+FEC", "DQPSK+FEC", "D8PSK+FEC", "DBPSK+1/4 REP", "DBPSK+1/8 REP"};
}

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
  return &m_panes[static_cast<int>(pane)];
}

IChartFeed* CRecordingFrame::GetChartBar(FrameChartBar bar) {
  return &m_charts[static_cast<int>(bar)];
}

void CRecordingFrame::InitSystemInfoPane() {
  CRecordingPane& p = SystemInfo();
  p.ResetTree();
  Items(p, 0, "Application PIB Attributes", {"AppFwVersion", "AppVendorId", "AppProductId"});
  Items(p, 1, "System Version Info",
        {"Hardware Revision", "Firmware Version", "Serial Number", "Device Type", "Use RPY Flow Control", "EUI",
         "Host Port", "Diag Port"});
  Items(p, 2, "PHY Configuration", {"PHY Mode"});
  Items(p, 3, "MAC Configuration",
        {"MAC_RX_Max_Hold_Ppdu", "MAC_Max_Conn", "MAC_Max_Queue_Len_Per_Conn", "Default MAC ARQ", "Default MAC PAC",
         "MAC_Default_Security_Profile", "G3_MAC_Segment_Length"});
  Items(p, 4, "CL IPv4 configuration",
        {"CL IPV4 Source Address", "CL IPV4 Netmask", "CL IPV4 Gateway", "Control Port"});
  Items(p, 5, "CL IPv6 configuration", {"CL IPV6 Address Prefix", "CL IPV6 Source Address", "Control Port"});
  Items(p, 6, "LLC configuration", {"LLC Src LSAP", "LLC Default Dest LSAP", "LLC Default Dest Addr"});
  if (m_device.IsG3()) {
    Items(p, 7, "G3 configuration", {"G3 Address Type", "G3 Long Address", "G3 Pan ID", "G3 Short Address"});
  } else {
    p.AddCategory(7, "G3 configuration");
  }
  p.ExpandAll();
}

void CRecordingFrame::InitStatisticsPane() {
  CRecordingPane& p = Statistics();
  p.ResetTree();
  Items(p, 1, "Channel Sync Status",
        {"Time since last packet", "Time since switched on", "Number of packets detected, since switched on",
         "Number of header CRC failures", "Number of PHY TX packets"},
        1);
  Items(p, 4, "RSSI", {"RSSI (dBuV)", "SNR (dB)", "Sub-band SNR (dB)"});
  Items(p, 5, "BER", {"Total Error Bits"});
  Items(p, 6, "PER", {"Total Error Packets"});
  Items(p, 7, "Data Rate", {"PHY ontime throughput (bps)", "PHY actual data throughput (bps)"});
  p.ExpandAll();
}

void CRecordingFrame::SetupStatisticsModulations() {
  if (!m_device.IsKnown()) return;
  const std::vector<std::string> names = GetModulationNames(m_device.m_nDeviceType);
  for (size_t i = 0; i < names.size(); ++i) Statistics().AddItem(5, static_cast<int>(i) + 1, names[i].c_str(), "");
  for (size_t i = 0; i < names.size(); ++i) Statistics().AddItem(6, static_cast<int>(i) + 1, names[i].c_str(), "");
}

void CRecordingFrame::InitTransferPane() {
  CRecordingPane& p = TransferInfo();
  p.ResetTree();
  Items(p, 0, "Current TX Transfer",
        {"File", "Packets sent", "Bytes sent", "Errors", "Resends", "Duration", "bps", "Last Error"});
  Items(p, 1, "Current RX Transfer",
        {"File", "Packets received", "Bytes received", "CRC Errors", "Missing Packets", "Duration", "bps",
         "Last Error"});
  Items(p, 2, "TX Transfer Totals",
        {"Packets sent", "Bytes sent", "Files sent", "Messages sent", "Errors", "Aborts", "Resends", "Duration",
         "bps"});
  Items(p, 3, "RX Transfer Totals",
        {"Packets received", "Bytes received", "Files received", "Messages received", "Aborts", "CRC Errors",
         "Missing Packets", "Duration", "bps"});
  p.ExpandAll();
}

void CRecordingFrame::InitPhyPibPane() {
  CRecordingPane& p = PhyPib();
  p.ResetTree();
  Items(p, 0, "Statistical Information",
        {"0xa0 - phyStatsCRCIncorrectCount", "0xa1 - phyStatsCRCFailCount", "0xa2 - phyStatsTxDropCount",
         "0xa3 - phyStatsRxDropCount", "0xa4 - phyStatsRxTotalCount", "0xa5 - phyStatsBlkAvgEvm",
         "0xa8 - phyEmaSmoothing"});
  Items(p, 1, "Specific Implementation",
        {"0xb0 - phyTxQueueLen", "0xb1 - phyRxQueueLen", "0xb2 - phyTxProcessingDelay", "0xb3 - phyRxProcessingDelay",
         "0xb4 - phyAgcMinGain", "0xb5 - phyAgcStepValue", "0xb6 - phyAgcStepNumber"});
  p.ExpandAll();
}

void CRecordingFrame::InitMacPibPane() {
  ++m_nInitMacPibPane;
  CRecordingPane& p = MacPib();
  p.ResetTree();
  if (m_device.IsG3()) {
    p.AddCategory(0, "Read Only Attributes");
    p.AddCategory(1, "Read Write Attributes");
    p.AddCategory(2, "ADP NIBs");
    PibPosition position = GetFirstPibPosition();
    while (position) GetNextPib(position)->AddToTree(&p);
  } else {
    Items(p, 0, "Variable Attributes",
          {"0x10 - macMinSwitchSearchTime", "0x11 - macMaxPromotionPdu", "0x12 - macPromotionPduTxPeriod",
           "0x14 - macSCPMaxTxAttempts", "0x15 - macCtlReTxTimer", "0x16 - macSCPRBO", "0x17 - macSCPChSenseCount",
           "0x18 - macMaxCtlReTx", "0x19 - macEMASmoothing"});
    Items(p, 1, "Functional attributes",
          {"0x20 - macLNID", "0x21 - MacLSID", "0x22 - MacSID", "0x23 - MacSNA", "0x24 - MacState",
           "0x25 - MacSCPLength", "0x26 - MacNodeHierarchyLevel", "0x27 - MacBeaconSlotCount",
           "0x28 - macBeaconRxSlot", "0x29 - MacBeaconTxSlot", "0x2a - MacBeaconRxFrequency",
           "0x2b - MacBeaconTxFrequency", "0x2c - MacCapabilities"});
    Items(p, 2, "Statistical attributes",
          {"0x40 - macTxDataPktCount", "0x41 - MacRxDataPktCount", "0x42 - MacTxCtrlPktCount",
           "0x43 - MacRxCtrlPktCount", "0x44 - MacCSMAFailCount", "0x45 - MacCSMAChBusyCount"});
    Items(p, 5, "0x52 - macListMcastEntries", {"Count"});
    Items(p, 6, "0x53 - macListSwitchTable", {"Count"});
    Items(p, 8, "0x55 - macListDirectTable", {"Count"});
    Items(p, 9, "0x56 - macListAvailableSwitches", {"Count"});
    Items(p, 10, "0x57 - macListPhyComm", {"Count"});
  }
  p.ExpandAll();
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

void CRecordingFrame::PumpMessagesUntil(DWORD dwMilliseconds) {
  m_waits.push_back(dwMilliseconds);
  if (m_onPump) m_onPump(dwMilliseconds);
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
