// The G3 attribute model: the table, records, values and their texts.
#include <map>
#include <set>

#include "doubles/RecordingPane.h"
#include "model/G3Attributes.h"
#include "model_test_support.h"

namespace {

// Walks the whole registered table once and tallies it several ways, so a row added, moved or made
// writable shows up in at least one count. The groups add up to the whole: 11 + 14 + 22 = 47.
TEST(G3Attributes, TableOfFortySevenAttributes) {
  EXPECT_EQ(GetPibCount(), kG3AttributeCount);
  std::map<DWORD, int> perGroup;
  std::set<std::pair<DWORD, DWORD>> places;
  int counters = 0, tables = 0, writable = 0, adp = 0;
  PibPosition position = GetFirstPibPosition();
  UINT walked = 0;
  while (position) {
    // Returns the attribute at the position and moves the position on. After the last one the
    // position tests false, and a further call gives null instead of starting again.
    G3_MAC_PIB* pib = GetNextPib(position);
    ASSERT_NE(pib, nullptr);
    ++walked;
    ++perGroup[pib->GetGroup()];
    // Group and index together are an attribute's place in the tree, so no two attributes may
    // share a pair.
    EXPECT_TRUE(places.insert({pib->GetGroup(), pib->GetIndex()}).second) << pib->GetName();
    if (pib->GetKind() == kPibKindCounter) ++counters;
    if (dynamic_cast<G3_MAC_PIB_Set*>(pib)) ++tables;
    if (!pib->IsReadOnly()) {
      ++writable;
      if (pib->GetAttributeId() <= kLastAdpNibId) ++adp;
    }
  }
  EXPECT_EQ(walked, kG3AttributeCount);
  EXPECT_FALSE(position);
  EXPECT_EQ(GetNextPib(position), nullptr);
  EXPECT_EQ(perGroup[AttributeGroupReadOnly], 11);
  EXPECT_EQ(perGroup[AttributeGroupReadWrite], 14);
  EXPECT_EQ(perGroup[AttributeGroupAdpNibs], 22);
  EXPECT_EQ(counters, 9);
  EXPECT_EQ(tables, 4);
  // Of the 22 writable attributes, 18 have ids up to kLastAdpNibId and the other 4 have ids above
  // it.
  EXPECT_EQ(writable, 4 + 18);
  EXPECT_EQ(adp, 18);

  // A few rows in full.
  const struct {
    DWORD id;
    const char* name;
    DWORD group, index;
    WORD length;
    bool readOnly;
    BYTE kind;
    DWORD entry;  // 0: not a table
  } rows[] = {
      {0x40, "Mac Ack Wait Duration (ms)", 0, 0, 4, true, 0, 0},
      {0x02000108, "Mac Bad CRC Count", 0, 7, 4, true, 1, 0},
      {0x1B000100, "Mac Neighbor Table", 0, 10, 2, true, 0, 9},
      {0x59, "Mac Max Frame Retries", 1, 3, 2, false, 0, 0},
      {0x7D, "Mac PAN Coordinator Extended Address", 1, 12, 8, true, 0, 0},
      {0x0F, "Tone Mask", 2, 5, 10, true, 0, 0},
      {0x1E, "Spy Mode", 2, 18, 2, false, 0, 0},
      {0x0E, "Group Table", 2, 21, 0, true, 0, 2},
  };
  for (const auto& r : rows) {
    G3_MAC_PIB* pib = FindPib(r.id);
    ASSERT_NE(pib, nullptr) << r.name;
    EXPECT_EQ(pib->GetName(), r.name);
    EXPECT_EQ(pib->GetGroup(), r.group);
    EXPECT_EQ(pib->GetIndex(), r.index);
    EXPECT_EQ(pib->IsReadOnly() != 0, r.readOnly);
    EXPECT_EQ(pib->GetKind(), r.kind);
    auto* set = dynamic_cast<G3_MAC_PIB_Set*>(pib);
    EXPECT_EQ(set ? set->GetEntrySize() : 0, r.entry);
    // A table's length follows the entries last stored in it, so only single values have a fixed
    // length to compare.
    if (!set) {
      EXPECT_EQ(pib->GetLength(), r.length);
    }
  }
  EXPECT_EQ(FindPib(0x12345678), nullptr);
}

// A get request takes 6 bytes for each attribute and 4 more: 6 * 47 + 4 = 286. The message size
// adds 4 and rounds up to an even number, here 290. A clear request takes 4 bytes for each id, so
// the nine counters give 40.
TEST(G3Attributes, RequestSizes) {
  const std::vector<DWORD> all = GetPibIds();
  const CHostMessage get = BuildGetMacPibG3(all);
  EXPECT_EQ(get.GetLengthField(), 6 * kG3AttributeCount + 4);
  EXPECT_EQ(get.GetSize(), (get.GetLengthField() + 5u) & ~1u);
  const std::vector<DWORD> counters = GetPibIds(true);
  EXPECT_EQ(counters.size(), 9u);
  for (DWORD id : counters) EXPECT_EQ(id >> 24, 0x02u) << id;
  EXPECT_EQ(BuildClearMacPibG3(counters).GetLengthField(), 4 * 9 + 4);
}

// A store narrower than the value replaces just the low bytes and leaves the rest, which is why
// each step below starts from a known wider value. Writing the WORD 5 over 0x11223344 leaves
// 0x11220005.
TEST(G3Attributes, ValueStore) {
  G3_MAC_PIB* pib = FindPib(0x40);
  ASSERT_NE(pib, nullptr);
  pib->SetValue(static_cast<DWORD>(0x11223344));
  pib->SetValue(static_cast<WORD>(5));
  EXPECT_EQ(pib->GetValue(), 0x11220005u);
  const BYTE two[2] = {0xAA, 0xBB};
  pib->SetValue(static_cast<DWORD>(0x11223344));
  pib->SetValueBytes(two, 2);
  // Bytes are stored low byte first, so AA BB becomes the low word 0xBBAA under the untouched
  // 0x1122.
  EXPECT_EQ(pib->GetValue(), 0x1122BBAAu);
  BYTE b = 0;
  WORD w = 0;
  DWORD d = 0;
  ULONGLONG q = 0;
  EXPECT_EQ(pib->GetValue(b), 1);
  pib->GetValue(w);
  pib->GetValue(d);
  pib->GetValue(q);
  EXPECT_EQ(b, 0xAA);
  EXPECT_EQ(w, 0xBBAA);
  EXPECT_EQ(d, 0x1122BBAAu);
  EXPECT_EQ(q, 0x1122BBAAu);
  // More than 10 bytes are refused and the value kept.
  const BYTE eleven[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(pib->SetValueBytes(eleven, 11), 1);
  EXPECT_EQ(pib->GetValue(), 0x1122BBAAu);
  pib->SetValue(static_cast<ULONGLONG>(0x0102030405060708ull));
  pib->SetValue(static_cast<BYTE>(0xFF));
  EXPECT_EQ(pib->GetValue(), 0x01020304050607FFull);
}

// A table accepts whole entries, none included: with 4-byte entries 8 is two of them, while 10
// leaves 2 bytes over. A single value accepts its own length and refuses an empty one.
TEST(G3Attributes, CheckLength) {
  auto* routing = dynamic_cast<G3_MAC_PIB_Set*>(FindPib(0x0C));
  ASSERT_NE(routing, nullptr);
  EXPECT_TRUE(routing->CheckLength(0));
  EXPECT_TRUE(routing->CheckLength(8));
  EXPECT_FALSE(routing->CheckLength(10));
  G3_MAC_PIB* shortAddress = FindPib(0x53);
  EXPECT_TRUE(shortAddress->CheckLength(2));
  EXPECT_FALSE(shortAddress->CheckLength(4));
  EXPECT_FALSE(shortAddress->CheckLength(0));
}

// Long values are shown as 16-bit words, each with its low byte first in the data, so 1, 2 reads
// 0201. Whether a short value appears in hex or decimal depends on the attribute: the same bytes
// 34 12 are 0x1234 for 0x4B and 4660 for 0x50.
TEST(G3Attributes, ValueTexts) {
  const BYTE ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  G3_MAC_PIB* toneMask = FindPib(0x0F);
  toneMask->SetValueBytes(ten, 10);
  EXPECT_EQ(toneMask->FormatValue(0), "0x0201:0403:0605:0807:0A09");
  G3_MAC_PIB* extended = FindPib(0x4A);
  extended->SetValueBytes(ten, 8);
  EXPECT_EQ(extended->FormatValue(0), "0x0201:0403:0605:0807");
  const BYTE value[2] = {0x34, 0x12};
  FindPib(0x4B)->SetValueBytes(value, 2);
  FindPib(0x50)->SetValueBytes(value, 2);
  EXPECT_EQ(FindPib(0x4B)->FormatValue(0), "0x1234");
  EXPECT_EQ(FindPib(0x50)->FormatValue(0), "4660");
  const BYTE ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  FindPib(0x02000103)->SetValueBytes(ones, 4);
  // All bits set must print as an unsigned number, not as -1.
  EXPECT_EQ(FindPib(0x02000103)->FormatValue(0), "4294967295");
}

// For a table, the argument of FormatValue is a byte offset, not an entry number. Group entries
// are 2 bytes, so offset 2 is the second entry, offset 4 is past the end, and offset 3 has one
// byte left, too few for an entry.
TEST(G3Attributes, TableEntryTexts) {
  auto* group = dynamic_cast<G3_MAC_PIB_Set*>(FindPib(0x0E));
  const BYTE groups[4] = {0x01, 0x80, 0xFE, 0xFF};
  group->SetValueBytes(groups, 4);
  EXPECT_EQ(group->FormatValue(0), "Network Short Address: 0x8001");
  EXPECT_EQ(group->FormatValue(2), "Network Short Address: 0xFFFE");
  EXPECT_EQ(group->FormatValue(4), "");
  EXPECT_EQ(group->FormatValue(3), "");  // a partial entry
  auto* log = dynamic_cast<G3_MAC_PIB_Set*>(FindPib(0x0B));
  const BYTE entry[8] = {0x01, 0x00, 0x22, 0x00, 0x78, 0x56, 0x34, 0x12};
  log->SetValueBytes(entry, 8);
  EXPECT_EQ(log->FormatValue(0), "Src Address: 0x0001  Seq: 0x0022  TTL: 0x12345678");

  // Neighbour table: bit field 15-7 tone map, 6-5 modulation, 4-1 gain,
  // 0 resolution; coefficients, LQI, age, neighbour flag.
  auto* neighbours = dynamic_cast<G3_MAC_PIB_Set*>(FindPib(0x1B000100));
  // The fields combine to 0xFFE1, sent as E1 FF; the second entry's make 0x052A, sent as 2A 05.
  // The two differ in every field, so a wrong shift or mask changes a text.
  const WORD first = static_cast<WORD>((0x1FF << 7) | (3 << 5) | (0 << 1) | 1);
  const WORD second = static_cast<WORD>((0x00A << 7) | (1 << 5) | (5 << 1) | 0);
  const BYTE two[18] = {static_cast<BYTE>(first), static_cast<BYTE>(first >> 8), 0xDE, 0xAD, 0xBE, 0xEF, 200, 3, 1,
                        static_cast<BYTE>(second), static_cast<BYTE>(second >> 8), 1, 2, 3, 4, 5, 6, 0};
  neighbours->SetValueBytes(two, 18);
  EXPECT_EQ(neighbours->FormatValue(0),
            "Tone Map: 0x1FF  Mod:Res TxGain:6db TxRes:1 TxCoeff:0xDE AD BE EF  LQI:200 Age:3 IsNeighbor:1");
  // A neighbour entry is 9 bytes: 2 of bit field, 4 coefficients, then LQI, age and flag. The
  // second therefore starts at offset 9.
  EXPECT_EQ(neighbours->FormatValue(9),
            "Tone Map: 0x00A  Mod:DBPSK TxGain:3db TxRes:0 TxCoeff:0x01 02 03 04  LQI:5 Age:6 IsNeighbor:0");

  CRecordingPane pane;
  pane.AddCategory(0, "Read Only Attributes");
  // The group's category has to be in the pane before the attribute is added under it. AddToTree
  // makes the table's own line, with nothing after the equals sign; UpdateTreeValue then adds one
  // child line per entry, two for these 18 bytes.
  neighbours->AddToTree(&pane);
  EXPECT_EQ(pane.Text(0, 10), "0x1b000100 - Mac Neighbor Table = ");
  neighbours->UpdateTreeValue(&pane);
  ASSERT_EQ(pane.Children(pane.GetItem(0, 10)).size(), 2u);
  EXPECT_EQ(pane.Children(pane.GetItem(0, 10))[1], neighbours->FormatValue(9));

  // An empty reply empties the table: no child lines.
  neighbours->SetValueBytes(nullptr, 0);
  EXPECT_EQ(neighbours->GetLength(), 0);
  CRecordingPane fresh;
  fresh.AddCategory(0, "Read Only Attributes");
  neighbours->AddToTree(&fresh);
  neighbours->UpdateTreeValue(&fresh);
  EXPECT_TRUE(fresh.Children(fresh.GetItem(0, 10)).empty());
}

// Each record is an 8-byte head followed by its value. The parser moves the position past a record
// whether or not it uses it, so one bad record does not hide those behind it. It returns null for
// an unknown id or a cut record, but still returns the attribute when just the length is wrong.
TEST(G3Attributes, ParsePibRecord) {
  Bytes reply;
  const BYTE routes[8] = {1, 0, 2, 0, 3, 0, 4, 0};
  const BYTE badRoutes[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  const BYTE dsn[2] = {0x07, 0x00};
  const BYTE dsnTooLong[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  AppendPibRecord(reply, 0x0C, routes);          // good table
  AppendPibRecord(reply, 0x0C, badRoutes);       // rejected: not a multiple of 4
  AppendPibRecord(reply, 0xCAFE, dsn);           // unknown id
  AppendPibRecord(reply, 0x4C, dsnTooLong);      // rejected length of a single value
  AppendPibRecord(reply, 0x4C, dsn);             // good
  const size_t whole = reply.size();
  AppendPibRecord(reply, 0x4C, dsn);
  reply.resize(reply.size() - 1);                // runs past the end

  size_t position = 0;
  G3_MAC_PIB* pib = ParsePibRecord(reply, position);
  ASSERT_EQ(pib, FindPib(0x0C));
  // 8 bytes of head and 8 of routes. The next records add 8 + 10, 8 + 2 and 8 + 4.
  EXPECT_EQ(position, 16u);
  EXPECT_EQ(pib->GetLength(), 8);

  pib = ParsePibRecord(reply, position);
  EXPECT_EQ(pib, FindPib(0x0C));  // returned, value kept
  EXPECT_EQ(pib->GetLength(), 8);
  EXPECT_EQ(position, 16u + 18u);  // the whole record, value bytes too

  EXPECT_EQ(ParsePibRecord(reply, position), nullptr);
  EXPECT_EQ(position, 34u + 10u);

  pib = ParsePibRecord(reply, position);
  EXPECT_EQ(pib, FindPib(0x4C));
  EXPECT_EQ(position, 44u + 12u);

  pib = ParsePibRecord(reply, position);
  EXPECT_EQ(pib->FormatValue(0), "7");
  EXPECT_EQ(position, whole);

  // The truncated record is not used and ends the walk.
  const BYTE other[2] = {0x08, 0x00};
  // The cut record would carry 7, the value already held, so 8 is stored first to make a wrongful
  // store visible.
  FindPib(0x4C)->SetValueBytes(other, 2);
  EXPECT_EQ(ParsePibRecord(reply, position), nullptr);
  EXPECT_EQ(position, reply.size());
  EXPECT_EQ(FindPib(0x4C)->FormatValue(0), "8");
  // A partial head likewise.
  const Bytes head = {0x4C, 0, 0};
  position = 0;
  EXPECT_EQ(ParsePibRecord(head, position), nullptr);
  EXPECT_EQ(position, head.size());
}

// Constructing an attribute registers it under its id, in place of any earlier holder, so the
// count stays the same. Destroying it removes the entry and does not bring the earlier holder
// back.
TEST(G3Attributes, DuplicateIdReplacesTheMapEntry) {
  G3_MAC_PIB* original = FindPib(0x57);
  ASSERT_NE(original, nullptr);
  {
    G3_MAC_PIB duplicate(0x57, 2, FALSE, "Duplicate", 1, 1, 0);
    EXPECT_EQ(FindPib(0x57), &duplicate);
    EXPECT_EQ(GetPibCount(), kG3AttributeCount);
  }
  // The dead object is not left in the map.
  EXPECT_EQ(FindPib(0x57), nullptr);
  // The attribute objects are shared by the whole process, so the original is put back for
  // whatever looks up 0x57 next.
  EXPECT_TRUE(RegisterPib(original));
  EXPECT_EQ(FindPib(0x57), original);
}

}  // namespace
