// Every pane's headings as a person reads them in the real pane, the
// modulation items per device type, the error-rate chart legends and the
// reset for a new document.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include <string>
#include <vector>

#include "charts/ChartBar.h"
#include "charts/MyChart.h"
#include "kitdockkit.h"
#include "model/DeviceState.h"
#include "model/G3Attributes.h"
#include "model/PaneHeadings.h"
#include "model/Text.h"
#include "pane_dump.h"
#include "panes/ChartLegends.h"
#include "panes/MessageBar.h"

namespace {

using panes_test::Dump;
using Lines = std::vector<std::string>;

// "0 blue Category", then its items "1 name = ".
Lines Cat(const char* text, std::initializer_list<const char*> items) {
  // The leading digit is the depth of the line in the tree. Cat("BER", {"Total Error Bits"}) gives
  // "0 blue BER" and "1 Total Error Bits = "; the trailing " = " matters, as it is what an item
  // shows while it has no value.
  Lines lines{std::string("0 blue ") + text};
  for (const char* item : items) lines.push_back(std::string("1 ") + item + " = ");
  return lines;
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Uses a real pane window, because a CMessageBar without its tree inserts no lines and every
// comparison would be against an empty dump.
class HeadingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pane_.CreateEx(0, "Pane", host_.get(), CRect(0, 0, 300, 400), TRUE, 0xE830,
                               WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0x20, 0xF));
  }
  // Declared before the pane, so it is destroyed after it: the parent window outlives its child.
  kit::KitFrameHost host_{CSize(640, 480)};
  CMessageBar pane_;
};

// The Statistics headings before any modulation is added. The modulation test inserts its expected
// lines into this list, and the reset test expects exactly this list again.
const Lines kStatistics = Join({
    Cat("Channel Sync Status", {"Time since last packet", "Time since switched on",
                                "Number of packets detected, since switched on", "Number of header CRC failures",
                                "Number of PHY TX packets", "Number of replies dropped for a bad CRC"}),
    Cat("RSSI", {"RSSI (dBuV)", "SNR (dB)", "Sub-band SNR (dB)"}),
    Cat("BER", {"Total Error Bits"}),
    Cat("PER", {"Total Error Packets"}),
    Cat("Data Rate", {"PHY ontime throughput (bps)", "PHY actual data throughput (bps)"}),
});

// Covers the builders that take only the pane, and whose headings therefore cannot depend on the
// device type. Device-dependent headings have their own tests below.
TEST_F(HeadingsTest, FixedSkeletons) {
  struct Case {
    const char* what;
    void (*build)(IInformationPane&);
    Lines lines;
  } cases[] = {
      {"Statistics", BuildStatisticsHeadings, kStatistics},
      {"Elementary Stream", BuildElementaryStreamHeadings,
       Join({Cat("Active Elementary Stream", {"Status"}), Cat("Active IP Streams", {"Status"}),
             Cat("Real Time Parameters", {"Status", "Delta T"}), Cat("Elementary Stream Statistics", {"Status"})})},
      {"Channel Information", BuildChannelInfoHeadings,
       Join({Cat("Channel Parameters", {"Status"}), Cat("Cell Frequency List", {"Status"}),
             Cat("MPE Parameters", {"Status"})})},
      {"Network Information", BuildNetworkInfoHeadings,
       Join({Cat("Network Information", {"Status"}), Cat("Platform Information", {"Status"})})},
      {"PID Mapping", BuildPidMappingHeadings, Cat("PID Mapping", {"Status"})},
      {"Transfer", BuildTransferHeadings,
       Join({Cat("Current TX Transfer",
                 {"File", "Packets sent", "Bytes sent", "Errors", "Resends", "Duration", "bps", "Last Error"}),
             Cat("Current RX Transfer", {"File", "Packets received", "Bytes received", "CRC Errors",
                                         "Missing Packets", "Duration", "bps", "Last Error"}),
             Cat("TX Transfer Totals", {"Packets sent", "Bytes sent", "Files sent", "Messages sent", "Errors",
                                        "Aborts", "Resends", "Duration", "bps"}),
             Cat("RX Transfer Totals", {"Packets received", "Bytes received", "Files received",
                                        "Messages received", "Aborts", "CRC Errors", "Missing Packets", "Duration",
                                        "bps"})})},
      {"PHY PIB", BuildPhyPibHeadings,
       Join({Cat("Statistical Information",
                 {"0xa0 - phyStatsCRCIncorrectCount", "0xa1 - phyStatsCRCFailCount", "0xa2 - phyStatsTxDropCount",
                  "0xa3 - phyStatsRxDropCount", "0xa4 - phyStatsRxTotalCount", "0xa5 - phyStatsBlkAvgEvm",
                  "0xa8 - phyEmaSmoothing"}),
             Cat("Specific Implementation",
                 {"0xb0 - phyTxQueueLen", "0xb1 - phyRxQueueLen", "0xb2 - phyTxProcessingDelay",
                  "0xb3 - phyRxProcessingDelay", "0xb4 - phyAgcMinGain", "0xb5 - phyAgcStepValue",
                  "0xb6 - phyAgcStepNumber"})})},
      {"Data", BuildDataHeadings, Cat("Data Packets", {"Total Packets Sent", "Total Packets Received"})},
  };
  for (const Case& c : cases) {
    // A stale category shows that each builder empties the pane first; if one did not, "left over"
    // would turn up in its dump. The headings of the previous row must vanish in the same way.
    pane_.AddCategory(9, "left over");
    c.build(pane_);
    EXPECT_EQ(Dump(pane_), c.lines) << c.what;
    EXPECT_TRUE(panes_test::AllExpanded(pane_)) << c.what;
  }
  // The numbers are the writers' contract, gaps included.
  BuildStatisticsHeadings(pane_);
  // The dump shows texts and order but no numbers, so the numbers are probed by handle, with -1
  // asking for a category's own line. Statistics has no category 0, no item 0 in category 1 and no
  // category 2. Closing these gaps would leave the dump unchanged but send the writers' values to
  // the wrong lines.
  EXPECT_EQ(pane_.GetItem(0, -1), nullptr);
  EXPECT_EQ(pane_.GetItem(1, 0), nullptr);
  EXPECT_NE(pane_.GetItem(1, 5), nullptr);
  EXPECT_EQ(pane_.GetItem(2, -1), nullptr);
  BuildElementaryStreamHeadings(pane_);
  EXPECT_NE(pane_.GetItem(2, 1), nullptr);
}

// Modulations are added in a second step after the headings. An unknown device type must add
// nothing, and the two PRIME types listed must give the same eight names.
TEST_F(HeadingsTest, StatisticsModulationsByDeviceType) {
  struct Case {
    WORD type;
    std::initializer_list<const char*> names;
  } cases[] = {
      {DeviceTypeUnknown, {}},
      {DeviceTypeG3, {"ROBO", "BPSK", "QPSK"}},
      {DeviceTypePrimeIec432,
       {"DBPSK", "DQPSK", "D8PSK", "DBPSK+FEC", "DQPSK+FEC", "D8PSK+FEC", "DBPSK+1/4 REP", "DBPSK+1/8 REP"}},
      {DeviceTypeTessel,
       {"DBPSK", "DQPSK", "D8PSK", "DBPSK+FEC", "DQPSK+FEC", "D8PSK+FEC", "DBPSK+1/4 REP", "DBPSK+1/8 REP"}},
  };
  for (const Case& c : cases) {
    BuildStatisticsHeadings(pane_);
    AddStatisticsModulations(pane_, c.type);
    Lines expected;
    for (const std::string& line : kStatistics) {
      expected.push_back(line);
      // The names are expected twice, once after the bit total and once after the packet total.
      // G3's three names therefore make the dump six lines longer, the eight PRIME names sixteen.
      if (line == "1 Total Error Bits = " || line == "1 Total Error Packets = ") {
        for (const char* name : c.names) expected.push_back(std::string("1 ") + name + " = ");
      }
    }
    EXPECT_EQ(Dump(pane_), expected) << c.type;
    if (c.names.size() > 0) {
      // Checks a number the dump cannot show: category 6 must have an item numbered like the count
      // of names, 3 for G3 and 8 for PRIME.
      EXPECT_NE(pane_.GetItem(6, static_cast<int>(c.names.size())), nullptr);
    }
  }
}

TEST_F(HeadingsTest, MacPibByDeviceType) {
  // An unknown type gets the PRIME layout, so the pane has headings before a device has been
  // identified. The list is checked for this type first and then again for DeviceTypePrimeIp.
  BuildMacPibHeadings(pane_, DeviceTypeUnknown);
  const Lines prime = Join({
      Cat("Variable Attributes",
          {"0x10 - macMinSwitchSearchTime", "0x11 - macMaxPromotionPdu", "0x12 - macPromotionPduTxPeriod",
           "0x14 - macSCPMaxTxAttempts", "0x15 - macCtlReTxTimer", "0x16 - macSCPRBO", "0x17 - macSCPChSenseCount",
           "0x18 - macMaxCtlReTx", "0x19 - macEMASmoothing"}),
      Cat("Functional attributes",
          {"0x20 - macLNID", "0x21 - MacLSID", "0x22 - MacSID", "0x23 - MacSNA", "0x24 - MacState",
           "0x25 - MacSCPLength", "0x26 - MacNodeHierarchyLevel", "0x27 - MacBeaconSlotCount",
           "0x28 - macBeaconRxSlot", "0x29 - MacBeaconTxSlot", "0x2a - MacBeaconRxFrequency",
           "0x2b - MacBeaconTxFrequency", "0x2c - MacCapabilities"}),
      Cat("Statistical attributes",
          {"0x40 - macTxDataPktCount", "0x41 - MacRxDataPktCount", "0x42 - MacTxCtrlPktCount",
           "0x43 - MacRxCtrlPktCount", "0x44 - MacCSMAFailCount", "0x45 - MacCSMAChBusyCount"}),
      Cat("0x52 - macListMcastEntries", {"Count"}),
      Cat("0x53 - macListSwitchTable", {"Count"}),
      Cat("0x55 - macListDirectTable", {"Count"}),
      Cat("0x56 - macListAvailableSwitches", {"Count"}),
      Cat("0x57 - macListPhyComm", {"Count"}),
  });
  EXPECT_EQ(Dump(pane_), prime);
  EXPECT_NE(pane_.GetItem(10, 0), nullptr);
  // The category numbers have gaps here too: 10 exists although only eight categories are shown,
  // and 7 has no line.
  EXPECT_EQ(pane_.GetItem(7, -1), nullptr);
  BuildMacPibHeadings(pane_, DeviceTypePrimeIp);
  EXPECT_EQ(Dump(pane_), prime);

  // G3: three categories, then each attribute of the table adds its line to
  // its group, at its index.
  BuildMacPibHeadings(pane_, DeviceTypeG3);
  // Keyed by group and index, so walking the map gives the lines sorted by place, whatever the
  // order of the attribute table. The pane appends its lines, so it matches only if they were
  // added in index order within each group.
  std::map<std::pair<DWORD, DWORD>, std::string> lines;
  // There is no step expression because GetNextPib moves the position on; the loop ends when the
  // position tests false.
  for (PibPosition position = GetFirstPibPosition(); position;) {
    G3_MAC_PIB* pib = GetNextPib(position);
    // A fatal check, since the group later indexes an array of three.
    ASSERT_LT(pib->GetGroup(), 3u);
    lines[{pib->GetGroup(), pib->GetIndex()}] =
        FormatText("1 0x%0x - %s = ", pib->GetAttributeId(), pib->GetName().c_str());
    EXPECT_NE(pane_.GetItem(static_cast<int>(pib->GetGroup()), static_cast<int>(pib->GetIndex())), nullptr);
  }
  // Two attributes with the same group and index would overwrite each other in the map and leave
  // it short of the full count. This is what proves that each attribute has a place of its own.
  EXPECT_EQ(lines.size(), kG3AttributeCount);
  // Each group starts with its heading, and its attribute lines are appended below; joined in
  // order 0, 1, 2 they form the complete expected dump.
  Lines groups[3] = {{"0 blue Read Only Attributes"}, {"0 blue Read Write Attributes"}, {"0 blue ADP NIBs"}};
  for (const auto& [place, line] : lines) groups[place.first].push_back(line);
  EXPECT_EQ(Dump(pane_), Join({groups[0], groups[1], groups[2]}));
  EXPECT_TRUE(panes_test::AllExpanded(pane_));
}

TEST_F(HeadingsTest, SystemInformationByDeviceType) {
  const Lines common = Join({
      Cat("Application PIB Attributes", {"AppFwVersion", "AppVendorId", "AppProductId"}),
      Cat("System Version Info", {"Hardware Revision", "Firmware Version", "Serial Number", "Device Type",
                                  "Use RPY Flow Control", "EUI", "Host Port", "Diag Port"}),
      Cat("PHY Configuration", {"PHY Mode"}),
      Cat("MAC Configuration", {"MAC_RX_Max_Hold_Ppdu", "MAC_Max_Conn", "MAC_Max_Queue_Len_Per_Conn",
                                "Default MAC ARQ", "Default MAC PAC", "MAC_Default_Security_Profile",
                                "G3_MAC_Segment_Length"}),
      Cat("CL IPv4 configuration", {"CL IPV4 Source Address", "CL IPV4 Netmask", "CL IPV4 Gateway", "Control Port"}),
      Cat("CL IPv6 configuration", {"CL IPV6 Address Prefix", "CL IPV6 Source Address", "Control Port"}),
      Cat("LLC configuration", {"LLC Src LSAP", "LLC Default Dest LSAP", "LLC Default Dest Addr"}),
  });
  BuildSystemInfoHeadings(pane_, DeviceTypeUnknown);
  // The G3 category is present for an unknown device too, but empty. Only its four items depend on
  // the type; the seven categories before it are the same in both cases.
  EXPECT_EQ(Dump(pane_), Join({common, Cat("G3 configuration", {})}));
  BuildSystemInfoHeadings(pane_, DeviceTypeG3);
  EXPECT_EQ(Dump(pane_),
            Join({common, Cat("G3 configuration", {"G3 Address Type", "G3 Long Address", "G3 Pan ID",
                                                    "G3 Short Address"})}));
}

// ------------------------------------------------------------ legends

class LegendsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (CChartBar* bar : {&per_, &ber_, &power_})
      ASSERT_TRUE(bar->CreateEx(0, "Chart", host_.get(), CRect(0, 0, 400, 200), TRUE, 0xE840,
                                WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0x20, 0xF));
  }
  kit::KitFrameHost host_{CSize(640, 480)};
  CChartBar per_, ber_, power_;
};

TEST_F(LegendsTest, ChannelsPerDeviceType) {
  // An unknown type must return before anything is touched, so even the logarithmic scale, which
  // does not depend on the names, is still off afterwards.
  SetupChartLegends(per_, ber_, DeviceTypeUnknown, 2, PS_DOT);
  EXPECT_EQ(per_.GetChart()->GetSeries(0).m_strName, "");
  EXPECT_FALSE(per_.GetChart()->IsLogScale());

  // The order of the rows matters: PRIME comes last and fills eight channels, and the check after
  // the loop needs those left in place.
  struct Case {
    WORD type;
    std::vector<const char*> names;
  } cases[] = {
      {DeviceTypeG3, {"ROBO", "BPSK", "QPSK"}},
      {DeviceTypePrimeIec432,
       {"DBPSK", "DQPSK", "D8PSK", "DBPSK+FEC", "DQPSK+FEC", "D8PSK+FEC", "DBPSK+1/4 REP", "DBPSK+1/8 REP"}},
  };
  // Written out here instead of taken from the table the code uses, so that a changed or reordered
  // colour fails the test. The position is the channel number.
  const COLORREF colours[] = {RGB(168, 0, 0),   RGB(168, 168, 0), RGB(86, 168, 0),  RGB(0, 86, 168),
                              RGB(168, 0, 168), RGB(255, 128, 0), RGB(255, 0, 168), RGB(0, 255, 168)};
  for (const Case& c : cases) {
    CChartBar& other = power_;  // a chart that keeps channels beyond the list
    other.GetChart()->SetSeriesName(5, "untouched");
    SetupChartLegends(per_, ber_, c.type, 2, PS_DOT);
    for (CChartBar* bar : {&per_, &ber_}) {
      const CChartEx& chart = *bar->GetChart();
      EXPECT_TRUE(chart.IsLogScale());
      // The bounds are exponents: -6 stands for 10^-6 and the upper end 0 for 10^0, an error rate
      // of 1.
      EXPECT_EQ(chart.GetMin(), bar == &per_ ? -6.0 : -8.0);
      EXPECT_EQ(chart.GetMax(), 0.0);
      for (size_t i = 0; i < c.names.size(); ++i) {
        const CKitChartCtrl::ChartSeries& s = chart.GetSeries(static_cast<int>(i));
        EXPECT_EQ(s.m_strName, c.names[i]);
        EXPECT_EQ(s.m_clrLine, colours[i]);
        EXPECT_EQ(s.m_nPenWidth, 2);
        EXPECT_EQ(s.m_nPenStyle, PS_DOT);
      }
    }
    // Labels as powers of ten.
    CString text;
    // Negative exponents are put in parentheses, zero is not.
    ber_.GetChart()->FormatAxisValue(-3, text);
    EXPECT_EQ(text, "10^(-3)");
    ber_.GetChart()->FormatAxisValue(0, text);
    EXPECT_EQ(text, "10^0");
  }
  // A G3 device after a PRIME one: channels 3 to 7 keep what they had.
  SetupChartLegends(per_, ber_, DeviceTypeG3, 1, PS_SOLID);
  // G3 has three names, so channel 2 changes from "D8PSK" to "QPSK", while channel 3 keeps
  // "DBPSK+FEC" and its dotted pen although this call passes a solid one.
  EXPECT_EQ(per_.GetChart()->GetSeries(2).m_strName, "QPSK");
  EXPECT_EQ(per_.GetChart()->GetSeries(3).m_strName, "DBPSK+FEC");
  EXPECT_EQ(per_.GetChart()->GetSeries(3).m_nPenStyle, PS_DOT);
}

TEST_F(LegendsTest, ResetPanesDropsDataButKeepsNamesPensAndScale) {
  // Width and style differ from those in the other test, so the dashed pen found after the reset
  // can only come from this call.
  SetupChartLegends(per_, ber_, DeviceTypeG3, 3, PS_DASH);
  CMyChart status;
  status.SetValueRange(-20, 100);
  status.SetMaxPoints(370);
  status.SetSeriesName(0, "RSSI (dBuV)");
  // Each chart needs something to lose: a sample index other than 0 and one point with its label
  // and data word. On empty charts the checks after the reset would pass even if it did nothing.
  for (CChartBar* bar : {&per_, &ber_, &power_}) {
    bar->SetSampleIndex(1);
    bar->AddPoint(-2, 1, "00:01", 0xFFFFFF);
  }
  status.AddPoint(40, 0, "00:01", 0xFFFFFF);
  // Gives the status chart a mark besides its point, because the flags are checked as well.
  status.MarkLastPointUp(0);

  CMessageBar statistics, macPib;
  for (CMessageBar* p : {&statistics, &macPib})
    ASSERT_TRUE(p->CreateEx(0, "Pane", host_.get(), CRect(0, 0, 300, 300), TRUE, 0xE850,
                            WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0x20, 0xF));
  BuildStatisticsHeadings(statistics);
  // Both the modulation items and the value set next have to be gone after the reset, which
  // rebuilds the headings only.
  AddStatisticsModulations(statistics, DeviceTypeG3);
  statistics.SetItemText(4, 0, "44");

  // Only two of the nine panes are filled in. The others stay null, so the test also covers that
  // ResetPanes skips what the frame does not have.
  FramePanes panes;
  panes.statistics = &statistics;
  panes.macPib = &macPib;
  panes.per = &per_;
  panes.ber = &ber_;
  panes.power = &power_;
  panes.status = &status;
  ResetPanes(panes, DeviceTypeG3);

  for (CChartEx* chart : {per_.GetChart(), ber_.GetChart(), power_.GetChart(), static_cast<CChartEx*>(&status)}) {
    // Runs past the eight channels that a legend can name, so channels without a legend must be
    // empty as well.
    for (int ch = 0; ch < 13; ++ch) {
      EXPECT_EQ(chart->GetSeries(ch).m_adValues.GetSize(), 0);
      EXPECT_EQ(chart->GetFlags(ch).GetSize(), 0);
      EXPECT_EQ(chart->GetDataWords(ch).GetSize(), 0);
    }
    EXPECT_EQ(chart->GetXLabels().GetSize(), 0);
    EXPECT_EQ(chart->GetSampleIndex(), 0);
    // The reset removes the points but not the room for them: 370 is what the status chart was
    // given above, and the other three must report the same.
    EXPECT_EQ(chart->GetPointCount(), 370);
  }
  EXPECT_EQ(ber_.GetChart()->GetSeries(1).m_strName, "BPSK");
  EXPECT_EQ(ber_.GetChart()->GetSeries(1).m_nPenStyle, PS_DASH);
  EXPECT_EQ(ber_.GetChart()->GetMin(), -8);
  EXPECT_EQ(status.GetSeries(0).m_strName, "RSSI (dBuV)");
  // The skeletons are rebuilt without values and without modulation items.
  EXPECT_EQ(Dump(statistics), kStatistics);
  // Three categories are the G3 layout, whereas the PRIME one has numbers up to 10. This shows
  // that the device type given to ResetPanes reaches the builder.
  EXPECT_EQ(macPib.GetCategoryCount(), 3);
}

}  // namespace
