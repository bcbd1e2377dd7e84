// GET_PHY_PIB and GET_MAC_PIB replies: the PHY PIB and MAC PIB panes.
//
// Reply data: the two CRC words, the 16-bit status at byte 4, then the
// records up to the length field. PRIME devices answer with TLV records, G3
// devices with attribute records of the G3 model.
#include <algorithm>

#include "model/G3Attributes.h"
#include "model/Text.h"
#include "model/ZerovidView.h"
#include "protocol/TlvAttribute.h"

namespace {

constexpr size_t kStatusOffset = 4;
constexpr size_t kRecordsOffset = 6;

// PRIME MAC PIB pane categories.
enum { kCatVariable = 0, kCatFunctional = 1, kCatStatistical = 2 };

// The low byte comes first: the bytes 34 12 read as 0x1234.
WORD Le16(const BYTE* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

// One field of a PRIME list entry.
struct ListField {
  BYTE offset;
  BYTE width;  // 1, 2 or 6 bytes
  const char* name;
};

// Describes how one PRIME list is cut up and where it is shown. Each field's offset plus width
// must stay within entrySize, since ShowPrimeList checks only that whole entries fit:
// dconnEntryDID at 10 with 6 bytes just fills an entry of 16.
struct ListTable {
  WORD id;
  int category;
  BYTE entrySize;
  const char* entryLabel;
  // Places left out of an initializer have a null name, which ends the list early. The 0x57 table
  // uses all nine, so there the array's end does it.
  ListField fields[9];  // up to the first unnamed one
};

// The category numbers must be those BuildMacPibHeadings creates.
const ListTable kListTables[] = {
    {0x52, 5, 3, "MultiCast Entry [%d]", {{0, 1, "mcastEntryLCID"}, {1, 2, "mcastEntryMembers"}}},
    {0x53, 6, 2, "Switch Table Entry [%d]", {{0, 2, "stblEntryLSID"}}},
    {0x55, 8, 16, "Direct Switch Table Entry [%d]",
     {{0, 2, "dconnEntrySrcSID"},
      {2, 2, "dconEntrySrcLNID"},
      {4, 1, "dconnEntrySrcLCID"},
      {5, 2, "dconnEntryDstSID"},
      {7, 2, "dconnEntryDstLNID"},
      {9, 1, "dconnEntryDstLCID"},
      {10, 6, "dconnEntryDID"}}},
    {0x56, 9, 11, "Switch Node Entry [%d]",
     {{0, 6, "slistEntrySNA"},
      {6, 2, "slistEntryLSID"},
      {8, 1, "slistEntryLevel"},
      {9, 1, "slistEntryRxLvl"},
      {10, 1, "slistEntryRxSNR"}}},
    {0x57, 10, 14, "PHY Communication Parameters Entry [%d]",
     {{0, 6, "phyCommEUI"},
      {6, 1, "phyCommTxPwr"},
      {7, 1, "phyCommTxCod"},
      {8, 1, "phyCommRxCod"},
      {9, 1, "phyCommRxLvl"},
      {10, 1, "phyCommSNR"},
      {11, 1, "phyCommTxPwrMod"},
      {12, 1, "phyCommTxCodMod"},
      {13, 1, "phyCommRxCodMod"}}},
};

std::string Eui48Text(const BYTE* p) {
  return FormatText("%02x:%02x:%02x:%02x:%02x:%02x", p[0], p[1], p[2], p[3], p[4], p[5]);
}

// 0x21 gives "Aggr, ARQ" and 0 gives "none". Bits above 0x80 are not looked at, so 0x100 also
// gives "none".
std::string CapabilitiesText(DWORD value) {
  static const struct {
    BYTE bit;
    const char* name;
  } kBits[] = {{0x01, "Aggr"}, {0x02, "CFP"}, {0x04, "DC"}, {0x08, "MC"}, {0x10, "PHY Mgmt"}, {0x20, "ARQ"}, {0x40, "Switch"}};
  std::string text;
  auto add = [&text](const char* name) {
    if (!text.empty()) text += ", ";
    text += name;
  };
  for (const auto& b : kBits) {
    if (value & b.bit) add(b.name);
  }
  if (value & 0x80) add("Unknown");
  return text.empty() ? "none" : text;
}

// The records of a reply: from byte 6 to the length field, never past what
// arrived. Empty when there is no status word.
std::span<const BYTE> ReplyRecords(std::span<const BYTE> data, UINT nLength) {
  // With 20 bytes arrived and a length field of 16, the records are bytes 6 to 15.
  const size_t end = std::min<size_t>(data.size(), nLength);
  if (end <= kRecordsOffset) return {};
  return data.subspan(kRecordsOffset, end - kRecordsOffset);
}

// False when fewer than six bytes count, and status is then left as it was.
bool ReadStatus(std::span<const BYTE> data, UINT nLength, WORD& status) {
  if (std::min<size_t>(data.size(), nLength) < kStatusOffset + 2) return false;
  status = Le16(data.data() + kStatusOffset);
  return true;
}

}  // namespace

// Returns 0 for a reply too short for its status or with an error status, else 1, even when there
// is no pane to fill. Ids without a line in the pane are skipped.
int CZerovidView::OnPhyPibReply(UINT nLength, std::span<const BYTE> data) {
  WORD status = 0;
  if (!ReadStatus(data, nLength, status)) return 0;
  if (status != 0) {
    MessageBox(FormatText("Error 0x%04x getting PHY PIB(s).", status), MB_ICONWARNING);
    return 0;
  }
  IInformationPane* pane = m_pPhyPibPane;
  if (pane == nullptr) return 1;
  CTlvReader reader(ReplyRecords(data, nLength));
  CTlvAttribute tlv;
  while (reader.Next(tlv)) {
    const WORD id = tlv.GetId();
    int category = -1, item = -1;
    if (id >= 0xA0 && id <= 0xA5) {
      category = 0, item = id - 0xA0;
    } else if (id == 0xA8) {
      category = 0, item = 6;
    } else if (id >= 0xB0 && id <= 0xB6) {
      category = 1, item = id - 0xB0;
    }
    if (category >= 0) pane->SetItemText(category, item, FormatText("%u", tlv.GetValue()).c_str());
  }
  pane->ExpandAll();
  return 1;
}

// Replaces the entries shown for one PRIME list. An id without a table, or a missing pane, changes
// nothing.
void CZerovidView::ShowPrimeList(WORD id, std::span<const BYTE> value) {
  IInformationPane* pane = m_pMacPibPane;
  const ListTable* table = nullptr;
  for (const ListTable& t : kListTables) {
    if (t.id == id) table = &t;
  }
  if (pane == nullptr || table == nullptr) return;
  // InsertChild only appends, so entries left from an earlier reply would stay above the new ones.
  DeleteCategoryItems(pane, table->category);
  HTREEITEM hRoot = pane->GetItem(table->category, -1);
  // A partial entry at the end is dropped: 35 bytes of 16-byte entries make 2.
  const size_t count = value.size() / table->entrySize;
  for (size_t n = 0; n < count && hRoot != nullptr; ++n) {
    const BYTE* entry = value.data() + n * table->entrySize;
    HTREEITEM hEntry =
        pane->InsertChild(hRoot, FormatText(table->entryLabel, static_cast<int>(n + 1)).c_str(), nullptr);
    if (hEntry == nullptr) continue;
    for (const ListField& f : table->fields) {
      if (f.name == nullptr) break;
      const BYTE* p = entry + f.offset;
      std::string text;
      // Every width other than 1 and 2 is read as six address bytes, so a field of another width
      // needs its own case.
      switch (f.width) {
        case 1: text = FormatText("%u", p[0]); break;
        case 2: text = FormatText("%u", Le16(p)); break;
        default: text = Eui48Text(p); break;
      }
      pane->InsertChild(hEntry, f.name, text.c_str());
    }
  }
  pane->SetItemInt(table->category, 0, static_cast<int>(count));
}

// Returns 1 on every path. Unlike in OnPhyPibReply, an error status only brings up a box: whatever
// records came with it are still shown and handed on.
int CZerovidView::OnMacPibReply(UINT nLength, std::span<const BYTE> data) {
  WORD status = 0;
  if (!ReadStatus(data, nLength, status)) return 1;
  if (status != 0 && status != kMacPibStatusPartial) {
    MessageBox(FormatText("Error 0x%04x getting MAC PIB(s).", status), MB_ICONWARNING);
  }
  DeviceState* device = GetDevice();
  if (device == nullptr) return 1;
  const std::span<const BYTE> records = ReplyRecords(data, nLength);
  IInformationPane* pane = m_pMacPibPane;

  if (device->IsG3()) {
    // The rebuild empties the tree, so it has to come before the values are written.
    m_pMainFrame->InitMacPibPane();
    size_t position = 0;
    while (position < records.size()) {
      // ParsePibRecord moves position past the record, the loop's only step. A null result is
      // passed over and the next record is tried.
      if (G3_MAC_PIB* pib = ParsePibRecord(records, position)) pib->UpdateTreeValue(pane);
    }
    if (pane) pane->ExpandAll();
    // The G3 settings dialogs read the attribute objects.
    m_pMainFrame->ReplyReaders().OnMacPibReply({});
    return 1;
  }

  CTlvReader reader(records);
  CTlvAttribute tlv;
  while (reader.Next(tlv)) {
    const WORD id = tlv.GetId();
    const std::string decimal = FormatText("%u", tlv.GetValue());
    if (id == 0x75) {
      if (m_pSystemInfoPane) {
        // Exactly as many characters as the value has.
        const std::span<const BYTE> text = tlv.GetBytes();
        // The value need not end in a zero byte, so the copy provides the terminator that
        // SetItemText relies on.
        m_pSystemInfoPane->SetItemText(0, 0, std::string(text.begin(), text.end()).c_str());
      }
      continue;
    }
    if (id == 0x76 || id == 0x77) {
      if (m_pSystemInfoPane) m_pSystemInfoPane->SetItemText(0, id - 0x75, decimal.c_str());
      continue;
    }
    // Checked only now because the ids above go to the System Information pane and must show even
    // without a MAC PIB pane.
    if (pane == nullptr) continue;
    if (id >= 0x10 && id <= 0x12) {
      pane->SetItemText(kCatVariable, id - 0x10, decimal.c_str());
    } else if (id >= 0x14 && id <= 0x19) {
      // One more is subtracted than above because 0x13 has no line: 0x14 becomes item 3 and 0x19
      // item 8.
      pane->SetItemText(kCatVariable, id - 0x11, decimal.c_str());
    } else if ((id >= 0x20 && id <= 0x22) || (id >= 0x25 && id <= 0x2B)) {
      // 0x23, 0x24 and 0x2C are left out because they are not shown as plain numbers. Their
      // branches below use items 3, 4 and 12, the same id minus 0x20.
      pane->SetItemText(kCatFunctional, id - 0x20, decimal.c_str());
    } else if (id >= 0x40 && id <= 0x45) {
      pane->SetItemText(kCatStatistical, id - 0x40, decimal.c_str());
    } else if (id == 0x23) {
      // Eui48Text reads six bytes unconditionally, so the length is checked first.
      pane->SetItemText(kCatFunctional, 3, tlv.GetLength() == 6 ? Eui48Text(tlv.GetData()).c_str() : "Invalid value");
    } else if (id == 0x24) {
      static const char* const kStates[] = {"DISCONNECTED", "TERMINAL", "SWITCH", "BASE"};
      const DWORD state = tlv.GetValue();
      pane->SetItemText(kCatFunctional, 4, state < 4 ? kStates[state] : "Invalid value");
    } else if (id == 0x2C) {
      pane->SetItemText(kCatFunctional, 12, CapabilitiesText(tlv.GetValue()).c_str());
    } else if (id == 0x52 || id == 0x53 || id == 0x55 || id == 0x56 || id == 0x57) {
      ShowPrimeList(id, tlv.GetBytes());
    }
  }
  if (pane) pane->ExpandAll();
  // The readers get the raw PRIME records here, also when no pane exists; for G3 they get an empty
  // span and use the attribute objects.
  m_pMainFrame->ReplyReaders().OnMacPibReply(records);
  return 1;
}
