// GET_PHY_PIB and GET_MAC_PIB replies of PRIME devices, and the G3 reply
// path through the attribute model.
#include "model/G3Attributes.h"
#include "model_test_support.h"
#include "protocol/TlvAttribute.h"

namespace {

// Builds one PRIME record: a 16-bit id, a 16-bit value length, then the value, with id and length
// low byte first. The G3 test uses AppendPibRecord instead, because its ids need 32 bits.
Bytes Tlv(WORD id, const Bytes& value) {
  CTlvAttribute a;
  a.SetId(id);
  a.SetValue(value);
  Bytes out;
  a.StoreTo(out);
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

using PibRepliesTest = RealPanesViewTest;
INSTANTIATE_TEST_SUITE_P(DoublesAndRealPanes, PibRepliesTest, ::testing::Bool());

// Values of different widths are read low byte first: 0x10 0x27 0 0 is 0x2710, or 10000, and the
// first four bytes of 0xB6 make 0x04030201, or 67305985. Item numbers don't follow the ids: 0xA5
// is item 5 and 0xA8 is item 6, so 0xA6 has no line between them, and its record must not fail the
// reply.
TEST_P(PibRepliesTest, PhyPibItems) {
  MakeDevice(DeviceTypePrimeIec432);
  const Bytes records = Concat({Tlv(0xA0, {5, 0}), Tlv(0xA5, {0x10, 0x27, 0, 0}), Tlv(0xA8, {3}),
                                Tlv(0xB6, {1, 2, 3, 4, 5, 6}), Tlv(0x99, {1}), Tlv(0xA6, {9})});
  // Called directly, not through Deliver, because Deliver drops the return value: 1 for a reply
  // that was taken, 0 for one with an error status. The length covers the two CRC words and the
  // status as well as the records.
  EXPECT_EQ(view.OnPhyPibReply(static_cast<UINT>(Reply(0, records).size()), Reply(0, records)), 1);
  CRecordingPane& p = frame.PhyPib();
  EXPECT_EQ(p.Text(0, 0), "0xa0 - phyStatsCRCIncorrectCount = 5");
  EXPECT_EQ(p.Text(0, 5), "0xa5 - phyStatsBlkAvgEvm = 10000");
  EXPECT_EQ(p.Text(0, 6), "0xa8 - phyEmaSmoothing = 3");
  EXPECT_EQ(p.Text(1, 6), "0xb6 - phyAgcStepNumber = 67305985");  // first four bytes
  // An id that the reply didn't carry keeps its label with an empty value.
  EXPECT_EQ(p.Text(0, 1), "0xa1 - phyStatsCRCFailCount = ");
  EXPECT_GT(p.m_nExpandAll, 0);

  // An error status shows and changes nothing.
  Deliver(GET_PHY_PIB, Reply(0x0005, Tlv(0xA1, {7})));
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "Error 0x0005 getting PHY PIB(s).");
  EXPECT_EQ(p.Value(0, 1), "");
  // Six bytes are the smallest reply with a status: two CRC words and the status itself.
  EXPECT_EQ(view.OnPhyPibReply(6, Reply(0x0005)), 0);
}

TEST_P(PibRepliesTest, RecordRunningPastTheEndEndsTheWalk) {
  MakeDevice(DeviceTypePrimeIec432);
  // The second record claims 10 value bytes; 6 bytes of records follow it.
  const Bytes records = Concat({Tlv(0xA0, {1}), Bytes{0xA1, 0x00, 0x0A, 0x00, 2, 0, 0, 0, 0xA2, 0x00}});
  Deliver(GET_PHY_PIB, Reply(0, records));
  // The whole record ahead of the broken one is kept. The broken one gives no value, not even the
  // 2 that did arrive, and the walk doesn't pick up again at the 0xA2 bytes inside it.
  EXPECT_EQ(frame.PhyPib().Value(0, 0), "1");
  EXPECT_EQ(frame.PhyPib().Value(0, 1), "");
  EXPECT_EQ(frame.PhyPib().Value(0, 2), "");
}

// One reply fills two panes: ids 0x75 to 0x77 go to the system information pane, the others to the
// MAC pane. Numbers are low byte first and unsigned (0x34 0x12 is 4660, four 0xFF bytes are
// 4294967295), while the address 0x23 is shown in the order its bytes arrive. Capabilities 0x21
// has bits 0 and 5 set, giving Aggr and ARQ.
TEST_P(PibRepliesTest, PrimeMacPibItems) {
  MakeDevice(DeviceTypePrimeIec432);
  const Bytes records = Concat({
      Tlv(0x10, {24}), Tlv(0x14, {3}), Tlv(0x19, {9}), Tlv(0x20, {0x34, 0x12}), Tlv(0x2B, {2}),
      Tlv(0x45, {0xFF, 0xFF, 0xFF, 0xFF}), Tlv(0x23, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}), Tlv(0x24, {2}),
      Tlv(0x2C, {0x21}), Tlv(0x75, {'v', '1', '.', '2'}), Tlv(0x76, {0x10, 0}), Tlv(0x77, {7}),
  });
  Deliver(GET_MAC_PIB, Reply(0, records));
  CRecordingPane& p = frame.MacPib();
  EXPECT_EQ(p.Text(0, 0), "0x10 - macMinSwitchSearchTime = 24");
  EXPECT_EQ(p.Text(0, 3), "0x14 - macSCPMaxTxAttempts = 3");
  EXPECT_EQ(p.Text(0, 8), "0x19 - macEMASmoothing = 9");
  EXPECT_EQ(p.Text(1, 0), "0x20 - macLNID = 4660");
  EXPECT_EQ(p.Text(1, 11), "0x2b - MacBeaconTxFrequency = 2");
  EXPECT_EQ(p.Text(2, 5), "0x45 - MacCSMAChBusyCount = 4294967295");
  EXPECT_EQ(p.Text(1, 3), "0x23 - MacSNA = aa:bb:cc:dd:ee:ff");
  EXPECT_EQ(p.Text(1, 4), "0x24 - MacState = SWITCH");
  EXPECT_EQ(p.Text(1, 12), "0x2c - MacCapabilities = Aggr, ARQ");
  EXPECT_EQ(frame.SystemInfo().Text(0, 0), "AppFwVersion = v1.2");
  EXPECT_EQ(frame.SystemInfo().Text(0, 1), "AppVendorId = 16");
  EXPECT_EQ(frame.SystemInfo().Text(0, 2), "AppProductId = 7");
  EXPECT_TRUE(frame.m_boxes.empty());

  // The records go on to the PRIME MAC settings dialog.
  const auto forwarded = frame.MessagesOf(CRecordingFrame::Heard::MacPibReply);
  // MakeDevice clears the recorded messages, so this counts the reply under test alone.
  ASSERT_EQ(forwarded.size(), 1u);
  // The value is the size of the records without the CRC words and status, and ids shown in the
  // system information pane are forwarded too.
  EXPECT_EQ(forwarded[0].value, records.size());
  EXPECT_EQ(forwarded[0].bytes, records);
}

// Capability names are listed from bit 0 up to bit 6. Higher bits share a single "Unknown": 0xC1
// 0x01 is 0x01C1, with bits 0, 6, 7 and 8 set, and gives Aggr, Switch and one Unknown. An address
// that isn't six bytes long is refused, not shown in part.
TEST_P(PibRepliesTest, PrimeValueTexts) {
  MakeDevice(DeviceTypePrimeIp);
  const struct {
    WORD id;
    Bytes value;
    int item;
    const char* text;
  } cases[] = {
      {0x2C, {0x00}, 12, "none"},
      {0x2C, {0x80}, 12, "Unknown"},
      {0x2C, {0x7F}, 12, "Aggr, CFP, DC, MC, PHY Mgmt, ARQ, Switch"},
      {0x2C, {0xC1, 0x01}, 12, "Aggr, Switch, Unknown"},
      {0x24, {0}, 4, "DISCONNECTED"},
      {0x24, {3}, 4, "BASE"},
      {0x24, {4}, 4, "Invalid value"},
      {0x23, {1, 2, 3}, 3, "Invalid value"},
  };
  for (const auto& c : cases) {
    Deliver(GET_MAC_PIB, Reply(0, Tlv(c.id, c.value)));
    EXPECT_EQ(frame.MacPib().Value(1, c.item), c.text);
  }
}

TEST_P(PibRepliesTest, PrimeListTables) {
  MakeDevice(DeviceTypePrimeIec432);
  // Switch table: 5 bytes = two whole entries and a stray byte.
  Deliver(GET_MAC_PIB, Reply(0, Tlv(0x53, {0x01, 0x00, 0x02, 0x01, 0x99})));
  CRecordingPane& p = frame.MacPib();
  // The count comes from the whole entries that fit: 5 / 2 = 2, and the stray 0x99 makes no row.
  EXPECT_EQ(p.CategoryLines(6),
            (std::vector<std::string>{"Count = 2", "Switch Table Entry [1]", "Switch Table Entry [2]"}));
  EXPECT_EQ(p.Children(p.GetItem(6, -1)).size(), 3u);
  // Item 0 is the "Count" line and the entries are added after it as siblings, so two steps reach
  // the second entry. Its bytes 0x02 0x01 read as 0x0102, or 258.
  HTREEITEM second = p.GetNextSibling(p.GetNextSibling(p.GetItem(6, 0)));
  EXPECT_EQ(p.Children(second), (std::vector<std::string>{"stblEntryLSID = 258"}));

  // A new reply replaces the rows.
  Deliver(GET_MAC_PIB, Reply(0, Tlv(0x53, {0x07, 0x00})));
  EXPECT_EQ(p.CategoryLines(6), (std::vector<std::string>{"Count = 1", "Switch Table Entry [1]"}));

  // The field layouts of the other lists.
  Deliver(GET_MAC_PIB, Reply(0, Tlv(0x52, {5, 0x10, 0x00})));
  HTREEITEM mcast = p.GetNextSibling(p.GetItem(5, 0));
  EXPECT_EQ(p.LineText(mcast), "MultiCast Entry [1]");
  EXPECT_EQ(p.Children(mcast), (std::vector<std::string>{"mcastEntryLCID = 5", "mcastEntryMembers = 16"}));

  // The 16 bytes of an entry split into 2 + 2 + 1 for the source, 2 + 2 + 1 for the destination
  // and 6 for the address. A wrong width would shift each field after it.
  Deliver(GET_MAC_PIB, Reply(0, Tlv(0x55, {1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5})));
  HTREEITEM direct = p.GetNextSibling(p.GetItem(8, 0));
  EXPECT_EQ(p.LineText(direct), "Direct Switch Table Entry [1]");
  EXPECT_EQ(p.Children(direct),
            (std::vector<std::string>{"dconnEntrySrcSID = 1", "dconEntrySrcLNID = 2", "dconnEntrySrcLCID = 3",
                                      "dconnEntryDstSID = 4", "dconnEntryDstLNID = 5", "dconnEntryDstLCID = 6",
                                      "dconnEntryDID = a0:a1:a2:a3:a4:a5"}));

  // Here an entry is 11 bytes: a 6-byte address, a word and three single bytes.
  Deliver(GET_MAC_PIB, Reply(0, Tlv(0x56, {1, 2, 3, 4, 5, 6, 0x10, 0x00, 2, 3, 4})));
  HTREEITEM node = p.GetNextSibling(p.GetItem(9, 0));
  EXPECT_EQ(p.LineText(node), "Switch Node Entry [1]");
  EXPECT_EQ(p.Children(node),
            (std::vector<std::string>{"slistEntrySNA = 01:02:03:04:05:06", "slistEntryLSID = 16",
                                      "slistEntryLevel = 2", "slistEntryRxLvl = 3", "slistEntryRxSNR = 4"}));

  // An entry is 14 bytes: the address, then eight single-byte fields.
  Deliver(GET_MAC_PIB, Reply(0, Tlv(0x57, {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17})));
  HTREEITEM comm = p.GetNextSibling(p.GetItem(10, 0));
  EXPECT_EQ(p.LineText(comm), "PHY Communication Parameters Entry [1]");
  EXPECT_EQ(p.Children(comm),
            (std::vector<std::string>{"phyCommEUI = 01:02:03:04:05:06", "phyCommTxPwr = 10", "phyCommTxCod = 11",
                                      "phyCommRxCod = 12", "phyCommRxLvl = 13", "phyCommSNR = 14",
                                      "phyCommTxPwrMod = 15", "phyCommTxCodMod = 16", "phyCommRxCodMod = 17"}));

  // An empty list shows "Count = 0" and no rows.
  Deliver(GET_MAC_PIB, Reply(0, Tlv(0x57, {})));
  // A zero-length value still counts as a new list, so it removes the entry shown just before.
  EXPECT_EQ(p.CategoryLines(10), (std::vector<std::string>{"Count = 0"}));
}

TEST_P(PibRepliesTest, MacStatuses) {
  MakeDevice(DeviceTypePrimeIec432);
  // The partial status is the nonzero one that raises no box; its records are shown as usual.
  Deliver(GET_MAC_PIB, Reply(kMacPibStatusPartial, Tlv(0x10, {1})));
  EXPECT_TRUE(frame.m_boxes.empty());
  EXPECT_EQ(frame.MacPib().Value(0, 0), "1");
  // Another error is shown, and the records are still parsed.
  Deliver(GET_MAC_PIB, Reply(0x0007, Tlv(0x10, {2})));
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "Error 0x0007 getting MAC PIB(s).");
  // This differs from the PHY reply, where an error status leaves the values untouched.
  EXPECT_EQ(frame.MacPib().Value(0, 0), "2");
}

// G3 records are parsed into the attribute model first, and the pane is then built anew from it.
// The unknown id sits before the routes on purpose: if its value weren't skipped by its length,
// the route record would be read from the wrong place.
TEST_P(PibRepliesTest, G3ReplyRebuildsThePaneFromTheModel) {
  MakeDevice(DeviceTypeG3);
  Bytes records;
  const BYTE count[4] = {0x05, 0, 0, 0};
  AppendPibRecord(records, 0x02000101, count);
  const BYTE shortAddress[2] = {0x34, 0x12};
  AppendPibRecord(records, 0x4B, shortAddress);
  AppendPibRecord(records, 0x12345678, shortAddress);  // unknown: skipped whole
  const BYTE routes[8] = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00};
  AppendPibRecord(records, 0x0C, routes);
  Deliver(GET_MAC_PIB, Reply(0, records));

  // MakeDevice doesn't reset this counter, so 1 also shows that creating the device built no pane.
  EXPECT_EQ(frame.m_nInitMacPibPane, 1);
  CRecordingPane& p = frame.MacPib();
  EXPECT_EQ(p.Text(0, 1), "0x2000101 - Mac Tx Data Packet Count = 5");
  EXPECT_EQ(p.Text(1, 6), "0x4b - Mac Coordinator Short Address = 0x1234");
  // Each route takes four bytes, destination then next hop, so eight bytes give two rows.
  EXPECT_EQ(p.Children(p.GetItem(2, 20)),
            (std::vector<std::string>{"Dst Address: 0x0001  Next Hop: 0x0002", "Dst Address: 0x0003  Next Hop: 0x0004"}));
  const auto forwarded = frame.MessagesOf(CRecordingFrame::Heard::MacPibReply);
  ASSERT_EQ(forwarded.size(), 1u);
  // Unlike a PRIME reply, the forwarded message carries no records, only the notice itself.
  EXPECT_EQ(forwarded[0].value, 0u);
  EXPECT_TRUE(forwarded[0].bytes.empty());

  // A second reply starts from a fresh skeleton: the table rows are not
  // doubled.
  Deliver(GET_MAC_PIB, Reply(0, records));
  EXPECT_EQ(frame.m_nInitMacPibPane, 2);
  EXPECT_EQ(p.Children(p.GetItem(2, 20)).size(), 2u);
}

}  // namespace
