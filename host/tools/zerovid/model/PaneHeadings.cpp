/*
 * Builds the empty skeleton of each information pane: numbered categories with numbered, still
 * valueless items. The reply and report handlers later write values by these numbers alone, so the
 * position of a name in its list decides which value appears beside it. Each builder resets the
 * tree first and expands it last. The modulation lines of the Statistics pane are added by a
 * separate call, which has to come after that pane's builder because the reset would remove them.
 */
#include "model/PaneHeadings.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "model/DeviceState.h"
#include "model/G3Attributes.h"
#include "model/InformationPane.h"

namespace {

// Items are numbered upwards from first in list order, so inserting a name in the middle shifts
// every later item away from the number its writer uses.
void Category(IInformationPane& pane, int category, const char* text, std::initializer_list<const char*> items,
              int first = 0) {
  pane.AddCategory(category, text);
  int i = first;
  for (const char* item : items) pane.AddItem(category, i++, item, "");
}

// Categories whose only item is a status line.
void StatusCategories(IInformationPane& pane, std::initializer_list<const char*> texts) {
  // Category numbers are the positions in the list, from 0: "Cell Frequency List" in the Channel
  // Info pane is category 1, with its status at item 0.
  int category = 0;
  for (const char* text : texts) Category(pane, category++, text, {"Status"});
}

}  // namespace

const COLORREF kModulationColours[8] = {0x0000A8, 0x00A8A8, 0x00A856, 0xA85600,
                                        0xA800A8, 0x0080FF, 0xA800FF, 0xA8FF00};

// The position of a name is its channel number. FeedErrorRate walks the counters of a report in
// the same order, so counter 3 belongs to "DBPSK+FEC" on a device that is not G3.
std::vector<std::string> GetModulationNames(WORD deviceType) {
  if (deviceType == DeviceTypeG3) return {"ROBO", "BPSK", "QPSK"};
  return {"DBPSK", "DQPSK", "D8PSK", "DBPSK+FEC", "DQPSK+FEC", "D8PSK+FEC", "DBPSK+1/4 REP", "DBPSK+1/8 REP"};
}

// Category and item numbers match those LinkQuality.cpp writes to. Channel sync items start at 1
// because OnChannelSyncStatus puts word i of the message at item i + 1 and the host's own count at
// item 6.
void BuildStatisticsHeadings(IInformationPane& pane) {
  pane.ResetTree();
  Category(pane, 1, "Channel Sync Status",
           {"Time since last packet", "Time since switched on", "Number of packets detected, since switched on",
            "Number of header CRC failures", "Number of PHY TX packets",
            // The host's side of the line: the device's messages it dropped.
            "Number of replies dropped for a bad CRC"},
           1);
  Category(pane, 4, "RSSI", {"RSSI (dBuV)", "SNR (dB)", "Sub-band SNR (dB)"});
  // Item 0 holds the running total in both error categories; the ratios per modulation start at
  // item 1 and are added by AddStatisticsModulations.
  Category(pane, 5, "BER", {"Total Error Bits"});
  Category(pane, 6, "PER", {"Total Error Packets"});
  Category(pane, 7, "Data Rate", {"PHY ontime throughput (bps)", "PHY actual data throughput (bps)"});
  pane.ExpandAll();
}

void BuildElementaryStreamHeadings(IInformationPane& pane) {
  pane.ResetTree();
  Category(pane, 0, "Active Elementary Stream", {"Status"});
  Category(pane, 1, "Active IP Streams", {"Status"});
  Category(pane, 2, "Real Time Parameters", {"Status", "Delta T"});
  Category(pane, 3, "Elementary Stream Statistics", {"Status"});
  pane.ExpandAll();
}

void BuildChannelInfoHeadings(IInformationPane& pane) {
  pane.ResetTree();
  StatusCategories(pane, {"Channel Parameters", "Cell Frequency List", "MPE Parameters"});
  pane.ExpandAll();
}

void BuildNetworkInfoHeadings(IInformationPane& pane) {
  pane.ResetTree();
  StatusCategories(pane, {"Network Information", "Platform Information"});
  pane.ExpandAll();
}

void BuildPidMappingHeadings(IInformationPane& pane) {
  pane.ResetTree();
  StatusCategories(pane, {"PID Mapping"});
  pane.ExpandAll();
}

void BuildTransferHeadings(IInformationPane& pane) {
  pane.ResetTree();
  // The two current-transfer categories share their numbering except for items 3 and 4, which are
  // errors and resends when sending but CRC errors and missing packets when receiving.
  Category(pane, 0, "Current TX Transfer",
           {"File", "Packets sent", "Bytes sent", "Errors", "Resends", "Duration", "bps", "Last Error"});
  Category(pane, 1, "Current RX Transfer",
           {"File", "Packets received", "Bytes received", "CRC Errors", "Missing Packets", "Duration", "bps",
            "Last Error"});
  // The totals are numbered differently from the current transfer, and the two directions differ
  // from item 4 to item 6: item 4 is "Errors" here but "Aborts" in the RX totals.
  Category(pane, 2, "TX Transfer Totals",
           {"Packets sent", "Bytes sent", "Files sent", "Messages sent", "Errors", "Aborts", "Resends", "Duration",
            "bps"});
  Category(pane, 3, "RX Transfer Totals",
           {"Packets received", "Bytes received", "Files received", "Messages received", "Aborts", "CRC Errors",
            "Missing Packets", "Duration", "bps"});
  pane.ExpandAll();
}

void BuildPhyPibHeadings(IInformationPane& pane) {
  pane.ResetTree();
  // 0xa6 and 0xa7 have no line, so 0xa8 follows 0xa5 directly as item 6. OnPhyPibReply gives that
  // id a case of its own.
  Category(pane, 0, "Statistical Information",
           {"0xa0 - phyStatsCRCIncorrectCount", "0xa1 - phyStatsCRCFailCount", "0xa2 - phyStatsTxDropCount",
            "0xa3 - phyStatsRxDropCount", "0xa4 - phyStatsRxTotalCount", "0xa5 - phyStatsBlkAvgEvm",
            "0xa8 - phyEmaSmoothing"});
  Category(pane, 1, "Specific Implementation",
           {"0xb0 - phyTxQueueLen", "0xb1 - phyRxQueueLen", "0xb2 - phyTxProcessingDelay",
            "0xb3 - phyRxProcessingDelay", "0xb4 - phyAgcMinGain", "0xb5 - phyAgcStepValue",
            "0xb6 - phyAgcStepNumber"});
  pane.ExpandAll();
}

// OnMacPibReply has the frame rebuild this pane before it fills in the values of a G3 reply, so
// the builder has to work repeatedly, not just at start-up.
void BuildMacPibHeadings(IInformationPane& pane, WORD deviceType) {
  pane.ResetTree();
  if (deviceType == DeviceTypeG3) {
    pane.AddCategory(0, "Read Only Attributes");
    pane.AddCategory(1, "Read Write Attributes");
    pane.AddCategory(2, "ADP NIBs");
    // Each line at its place in its group: the attribute map keeps no order.
    std::vector<G3_MAC_PIB*> pibs;
    // GetNextPib also moves the position on; the loop has no other step.
    for (PibPosition position = GetFirstPibPosition(); position;) pibs.push_back(GetNextPib(position));
    // Group decides first and index only within a group, so index 9 of group 0 comes before index
    // 1 of group 1.
    std::sort(pibs.begin(), pibs.end(), [](const G3_MAC_PIB* a, const G3_MAC_PIB* b) {
      return std::make_pair(a->GetGroup(), a->GetIndex()) < std::make_pair(b->GetGroup(), b->GetIndex());
    });
    for (G3_MAC_PIB* pib : pibs) pib->AddToTree(&pane);
  } else {
    // 0x13 has no line: 0x12 is item 2 and 0x14 is item 3. OnMacPibReply subtracts 0x10 below that
    // gap and 0x11 above it.
    Category(pane, 0, "Variable Attributes",
             {"0x10 - macMinSwitchSearchTime", "0x11 - macMaxPromotionPdu", "0x12 - macPromotionPduTxPeriod",
              "0x14 - macSCPMaxTxAttempts", "0x15 - macCtlReTxTimer", "0x16 - macSCPRBO",
              "0x17 - macSCPChSenseCount", "0x18 - macMaxCtlReTx", "0x19 - macEMASmoothing"});
    Category(pane, 1, "Functional attributes",
             {"0x20 - macLNID", "0x21 - MacLSID", "0x22 - MacSID", "0x23 - MacSNA", "0x24 - MacState",
              "0x25 - MacSCPLength", "0x26 - MacNodeHierarchyLevel", "0x27 - MacBeaconSlotCount",
              "0x28 - macBeaconRxSlot", "0x29 - MacBeaconTxSlot", "0x2a - MacBeaconRxFrequency",
              "0x2b - MacBeaconTxFrequency", "0x2c - MacCapabilities"});
    Category(pane, 2, "Statistical attributes",
             {"0x40 - macTxDataPktCount", "0x41 - MacRxDataPktCount", "0x42 - MacTxCtrlPktCount",
              "0x43 - MacRxCtrlPktCount", "0x44 - MacCSMAFailCount", "0x45 - MacCSMAChBusyCount"});
    // These categories hold the PRIME lists. Item 0 is the number of entries, and ShowPrimeList
    // inserts the entries themselves as lines below the category. The numbers, with 7 left out,
    // must agree with kListTables.
    Category(pane, 5, "0x52 - macListMcastEntries", {"Count"});
    Category(pane, 6, "0x53 - macListSwitchTable", {"Count"});
    Category(pane, 8, "0x55 - macListDirectTable", {"Count"});
    Category(pane, 9, "0x56 - macListAvailableSwitches", {"Count"});
    Category(pane, 10, "0x57 - macListPhyComm", {"Count"});
  }
  pane.ExpandAll();
}

void BuildSystemInfoHeadings(IInformationPane& pane, WORD deviceType) {
  pane.ResetTree();
  // OnMacPibReply fills these three from attributes 0x75 to 0x77, as items 0 to 2.
  Category(pane, 0, "Application PIB Attributes", {"AppFwVersion", "AppVendorId", "AppProductId"});
  Category(pane, 1, "System Version Info",
           {"Hardware Revision", "Firmware Version", "Serial Number", "Device Type", "Use RPY Flow Control", "EUI",
            "Host Port", "Diag Port"});
  Category(pane, 2, "PHY Configuration", {"PHY Mode"});
  Category(pane, 3, "MAC Configuration",
           {"MAC_RX_Max_Hold_Ppdu", "MAC_Max_Conn", "MAC_Max_Queue_Len_Per_Conn", "Default MAC ARQ",
            "Default MAC PAC", "MAC_Default_Security_Profile", "G3_MAC_Segment_Length"});
  Category(pane, 4, "CL IPv4 configuration",
           {"CL IPV4 Source Address", "CL IPV4 Netmask", "CL IPV4 Gateway", "Control Port"});
  Category(pane, 5, "CL IPv6 configuration", {"CL IPV6 Address Prefix", "CL IPV6 Source Address", "Control Port"});
  Category(pane, 6, "LLC configuration", {"LLC Src LSAP", "LLC Default Dest LSAP", "LLC Default Dest Addr"});
  if (deviceType == DeviceTypeG3) {
    Category(pane, 7, "G3 configuration", {"G3 Address Type", "G3 Long Address", "G3 Pan ID", "G3 Short Address"});
  } else {
    // The category keeps its number and heading for other device types but has no items.
    pane.AddCategory(7, "G3 configuration");
  }
  pane.ExpandAll();
}

void BuildDataHeadings(IInformationPane& pane) {
  pane.ResetTree();
  Category(pane, 0, "Data Packets", {"Total Packets Sent", "Total Packets Received"});
  pane.ExpandAll();
}

// Item i + 1 belongs to channel i, because item 0 is the total. Nothing is removed here: going
// from eight names to three leaves items 4 to 8 in place until the tree is reset.
void AddStatisticsModulations(IInformationPane& pane, WORD deviceType) {
  // Without this check an unknown type would get the eight names meant for devices that are not
  // G3.
  if (deviceType == DeviceTypeUnknown) return;
  const std::vector<std::string> names = GetModulationNames(deviceType);
  for (size_t i = 0; i < names.size(); ++i) {
    // A name marked with a leading "-" shows without the mark.
    const std::string& name = names[i];
    pane.AddItem(5, static_cast<int>(i) + 1, name.starts_with("-") ? name.c_str() + 1 : name.c_str(), "");
  }
  for (size_t i = 0; i < names.size(); ++i) pane.AddItem(6, static_cast<int>(i) + 1, names[i].c_str(), "");
}
