// The broadcast receiver's replies, shown in the Elementary Stream, Network
// Information, Channel Information and PID Mapping panes. No message of the
// modem protocol is routed here; the view offers the formatters all the same.
//
// Every record is little-endian with its status in byte 0. A record is
// device data: each field is read only when the record's length holds it,
// and the rows stop at the first entry that does not fit.
#include <cstring>
#include <initializer_list>
#include <string>

#include "model/Text.h"
#include "model/ZerovidView.h"

namespace {

// Fields of a record, read only inside its length.
class Record {
 public:
  // A null pointer gets length 0, so every later read fails its range check and the pointer is
  // never followed.
  Record(const BYTE* p, UINT n) : m_p(p), m_n(p != nullptr ? n : 0) {}
  // Written as a subtraction so that a large offset cannot wrap the sum. With 10 bytes, a 4-byte
  // field at 8 fails because 4 > 10 - 8; an offset past the end fails the first test before the
  // subtraction can go below zero.
  bool Has(size_t at, size_t size) const { return at <= m_n && size <= m_n - at; }
  bool U8(size_t at, DWORD& v) const { return Read(at, 1, v); }
  bool U16(size_t at, DWORD& v) const { return Read(at, 2, v); }
  bool U32(size_t at, DWORD& v) const { return Read(at, 4, v); }
  // A 16-byte address as "%02x" groups joined by ":".
  bool Address(size_t at, std::string& text) const {
    // On failure the caller's text is left as it was.
    if (!Has(at, 16)) return false;
    text.clear();
    for (size_t i = 0; i < 16; ++i) text += FormatText(i == 0 ? "%02x" : ":%02x", m_p[at + i]);
    return true;
  }

 private:
  // Builds the value from the low byte up, whatever the host's byte order: bytes 34 12 give
  // 0x1234. A field that does not fit leaves v alone, which is why callers set their variables to
  // 0 first.
  bool Read(size_t at, size_t size, DWORD& v) const {
    if (!Has(at, size)) return false;
    v = 0;
    for (size_t i = 0; i < size; ++i) v |= static_cast<DWORD>(m_p[at + i]) << (8 * i);
    return true;
  }
  const BYTE* m_p;
  size_t m_n;
};

// The value is an index into the names, and one past the end gives "<Invalid>". The returned
// pointer outlives the list because callers pass string literals.
const char* Named(DWORD value, std::initializer_list<const char*> names) {
  if (value < names.size()) return names.begin()[value];
  return "<Invalid>";
}

// A value other than 0 or 1 gives "<Invalid>", which matters where the caller's field is wider
// than one bit.
const char* OffOn(DWORD value) { return Named(value, {"OFF", "ON"}); }

// The rows of a TransmissionParameterBits word.
void ParameterRows(IInformationPane& pane, HTREEITEM parent, DWORD bits) {
  // Unpacks the word from bit 0 upwards; bits 8 and 9 and those above 23 are not shown. For
  // example 0x204040 has bits 6, 14 and 21 set: Constellations is 1, "16 QAM"; Code Rate(HP) is 2,
  // "3/4"; TX Mode is 1, "8"; the other rows show their entry for 0.
  const char* const codeRates[] = {"1/2", "2/3", "3/4", "5/6", "7/8"};
  // Three bits can hold 0 to 7 but there are five rates, so 5 to 7 are caught here.
  auto rate = [&](DWORD v) { return v < 5 ? codeRates[v] : "<Invalid>"; };
  pane.InsertChild(parent, "Bandwidth", Named(bits & 7, {"8", "7", "6", "5"}));
  pane.InsertChild(parent, "Priority", OffOn((bits >> 3) & 1));
  pane.InsertChild(parent, "Time Slice", OffOn((bits >> 4) & 1));
  pane.InsertChild(parent, "MPE_FEC", OffOn((bits >> 5) & 1));
  pane.InsertChild(parent, "Constellations", Named((bits >> 6) & 3, {"QPSK", "16 QAM", "64 QAM"}));
  pane.InsertChild(parent, "Hierarchy", Named((bits >> 10) & 3, {"Non-Hier", "Alpha=1", "Alpha=2", "Alpha=4"}));
  pane.InsertChild(parent, "InterLeaver", Named((bits >> 12) & 1, {"Native Interleaver", "In-Depth Interleaver"}));
  pane.InsertChild(parent, "Code Rate(HP)", rate((bits >> 13) & 7));
  pane.InsertChild(parent, "Code Rate(LP)", rate((bits >> 16) & 7));
  pane.InsertChild(parent, "Guard Interval", Named((bits >> 19) & 3, {"1/32", "1/16", "1/8", "1/4"}));
  pane.InsertChild(parent, "TX Mode", Named((bits >> 21) & 3, {"2", "8", "4"}));
  pane.InsertChild(parent, "Other Frequency", OffOn((bits >> 23) & 1));
}

// Keeps the bit pattern, so hex rows are unaffected; a decimal row of a value above 0x7FFFFFFF
// would turn negative.
int Int(DWORD v) { return static_cast<int>(v); }

}  // namespace

// The table's order is the code: entries 0 to 23 are looked up by position, so a new name may only
// go at the end. The codes from 128 stand apart and are matched one by one; 24 to 127 and 132
// upwards give "Undefined".
const char* CZerovidView::GetBroadcastStatusName(BYTE status) {
  static const char* const kNames[] = {
      "OK",
      "ERR_ACTIVE_SCAN",
      "ERR_ACTIVE_FILTERS",
      "ERR_ACTIVE_SET_PLATFORM",
      "ERR_ACTIVE_GET_NW_CLOCK",
      "ERR_SVR_NOT_FOUND",
      "ERR_INT_FAIL",
      "ERR_PLATFORM_NOT_FOUND",
      "ERR_FILTER_ACTIVE",
      "ERR_MAX_FILTER",
      "ERR_FILTER_COUNT",
      "ERR_FILTER_SPEC",
      "ERR_MEM_FULL",
      "ERR_FILTER_NOT_ACTIVE",
      "ERR_HOST_MEM_FULL",
      "ERR_CRC_CHECKSUM",
      "ERR_NW_CLK_REQ_TIMEOUT",
      "ERR_CFG_PARAM_ERROR",
      "ERR_ACTIVE_HO",
      "ERR_NW_CLK_NO_CHAN",
      "ERR_INT_UPDATE_IN_PROGRESS",
      "ERR_BAD_FREQ_RANGE_ALL",
      "ERR_BAD_FREQ_RANGE_PARTIAL",
      "ERR_INVALID_BW",
  };
  // Tested first, so the index stays inside the table.
  if (status < std::size(kNames)) return kNames[status];
  switch (status) {
    case 128: return "ERR_PID_NOT_FOUND";
    case 129: return "ERR_IP_ADDR_NOT_FOUND";
    case 130: return "ERR_MPE_PARAM_NOT_FOUND";
    case 131: return "ERR_FXN_NOT_AVAILABLE";
    default: return "Undefined";
  }
}

namespace {

// One formatter's frame: redraw off, the status line, the old rows out; the
// rows go under the category line; redraw on when it ends. Nothing happens
// without a pane or without a status byte.
class Rows {
 public:
  // Construct this before adding rows and keep it alive until the last one is in, since its
  // destructor turns redraw back on. The formatters rely on that for their early returns. Pass
  // deleteRows = false when the category's lines are to stay and only their values change.
  Rows(CZerovidView& view, IInformationPane* pane, int category, const Record& r, bool deleteRows = true)
      : m_pane(pane) {
    DWORD status = 0;
    if (m_pane == nullptr || !r.U8(0, status)) {
      // Clearing the pane makes Write() false and keeps the destructor from touching a redraw
      // state that was never changed.
      m_pane = nullptr;
      return;
    }
    m_status = static_cast<BYTE>(status);
    m_pane->SetTreeRedraw(FALSE);
    m_pane->SetItemText(category, 0, CZerovidView::GetBroadcastStatusName(m_status));
    // Done whatever the status, so a failed reply does not leave the rows of an earlier good one
    // below its error text.
    if (deleteRows) view.DeleteCategoryItems(m_pane, category);
    m_root = m_pane->GetItem(category, -1);
  }
  // Runs on every way out of a formatter, including the return at a cut-off entry.
  ~Rows() {
    if (m_pane != nullptr) m_pane->SetTreeRedraw(TRUE);
  }
  // A copy would turn redraw on when it ends, while the first object is still adding rows.
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  // The rows go in only with a pane, a category line and (unless the reply
  // lists them whatever its status) a good status.
  bool Write(bool anyStatus = false) const { return m_pane != nullptr && m_root != nullptr && (anyStatus || m_status == 0); }
  // Call only after Write() has returned true; before that the pointer may be null.
  IInformationPane& pane() const { return *m_pane; }
  HTREEITEM root() const { return m_root; }

 private:
  IInformationPane* m_pane;
  HTREEITEM m_root = nullptr;
  BYTE m_status = 0;
};

}  // namespace

// Byte 1 is the number of 36-byte entries that start at byte 2: platform (4), address (16), mask
// (16). Entry 1 thus has its platform at 38, its address at 42 and its mask at 58.
void CZerovidView::ShowActiveIpStreams(const BYTE* pRecord, UINT nLength) {
  const Record r(pRecord, nLength);
  Rows rows(*this, m_pElementaryStreamPane, 1, r);
  DWORD count = 0;
  if (!rows.Write() || !r.U8(1, count)) return;
  IInformationPane& pane = rows.pane();
  // An empty list gets a row of its own, to tell it from a reply with a bad status.
  if (count == 0) {
    pane.InsertChild(rows.root(), "Active IP Filters", "None");
    return;
  }
  for (DWORD i = 0; i < count; ++i) {
    const size_t at = 2 + 36 * static_cast<size_t>(i);
    DWORD platform = 0;
    std::string address, mask;
    // All three fields are read before the first row goes in, so an entry that is cut off shows
    // nothing instead of a part.
    if (!r.U32(at, platform) || !r.Address(at + 4, address) || !r.Address(at + 20, mask)) return;
    pane.InsertChild(rows.root(), FormatText("Platform [%d]", Int(i)).c_str(), FormatText("0x%08x", platform).c_str());
    pane.InsertChild(rows.root(), FormatText("IP Address [%d]", Int(i)).c_str(), (" " + address).c_str());
    pane.InsertChild(rows.root(), FormatText("IP Mask [%d]", Int(i)).c_str(), (" " + mask).c_str());
  }
}

// Driven by a table of offset and size, in record order. A full record is 28 bytes; a shorter one
// shows the fields up to the first that does not fit, so 14 bytes give the PID and the first two
// frame counts.
void CZerovidView::ShowStreamStatistics(const BYTE* pRecord, UINT nLength) {
  const Record r(pRecord, nLength);
  Rows rows(*this, m_pElementaryStreamPane, 3, r);
  if (!rows.Write()) return;
  struct Field {
    const char* name;
    size_t at, size;
  } const fields[] = {{"PID", 2, 2},
                      {"Errored TS Frames", 4, 4},
                      {"Total TS Frames", 8, 4},
                      {"Errored MPE Frames", 12, 4},
                      {"Errored FEC Frames", 16, 4},
                      {"Total MPE Frames", 20, 4},
                      {"Total FEC Frames", 24, 4}};
  for (const Field& f : fields) {
    DWORD v = 0;
    // Size 2 picks the 16-bit read and anything else the 32-bit one; a field of another size needs
    // a new case here.
    if (!(f.size == 2 ? r.U16(f.at, v) : r.U32(f.at, v))) return;
    rows.pane().InsertChildHex(rows.root(), f.name, Int(v));
  }
}

// Sets the value of a fixed line instead of adding rows, hence the false passed to Rows, which
// still sets the status text and holds back redraw.
void CZerovidView::ShowRealTimeParameters(const BYTE* pRecord, UINT nLength) {
  const Record r(pRecord, nLength);
  DWORD status = 0;
  Rows rows(*this, m_pElementaryStreamPane, 2, r, false);
  // Rows keeps its status private and Write() would refuse a bad one, so the status is read again
  // here to show "<Invalid>" for it.
  if (m_pElementaryStreamPane == nullptr || !r.U8(0, status)) return;
  DWORD deltaT = 0;
  if (status != 0) {
    m_pElementaryStreamPane->SetItemText(2, 1, "<Invalid>");
  } else if (r.U16(2, deltaT)) {
    m_pElementaryStreamPane->SetItemInt(2, 1, Int(deltaT));
  }
}

// Networks vary in length, so at walks the record: 4 bytes of header, then 4 for each stream. A
// first network with 2 streams has its header at 4 and streams at 8 and 12, and the next header is
// at 16.
void CZerovidView::ShowNetworks(const BYTE* pRecord, UINT nLength) {
  const Record r(pRecord, nLength);
  Rows rows(*this, m_pNetworkInfoPane, 0, r);
  DWORD count = 0;
  // This reply is listed even when its status is not OK.
  if (!rows.Write(true) || !r.U16(2, count)) return;
  IInformationPane& pane = rows.pane();
  size_t at = 4;
  for (DWORD n = 0; n < count; ++n) {
    DWORD id = 0, streams = 0;
    if (!r.U16(at, id) || !r.U16(at + 2, streams)) return;
    at += 4;
    HTREEITEM network = pane.InsertChild(rows.root(), FormatText("Network[%d]", Int(n)).c_str(), nullptr);
    pane.InsertChildInt(network, "Network ID", Int(id));
    pane.InsertChildInt(network, "TS Count", Int(streams));
    for (DWORD i = 0; i < streams; ++i, at += 4) {
      DWORD original = 0, stream = 0;
      // Leaves both loops: once a stream does not fit, the place of the next network cannot be
      // trusted either. Rows already added stay.
      if (!r.U16(at, original) || !r.U16(at + 2, stream)) return;
      HTREEITEM transport = pane.InsertChildInt(network, "Transport ID", Int(i));
      pane.InsertChildInt(transport, FormatText("Original Network ID %d", Int(i) + 1).c_str(), Int(original));
      pane.InsertChildInt(transport, FormatText("TS ID %d", Int(i) + 1).c_str(), Int(stream));
    }
  }
}

// Each platform is a 6-byte header, a 4-byte id and a 2-byte address count, then 16 bytes for each
// address. With 2 addresses the first platform has them at 10 and 26, and the next header is at
// 42.
void CZerovidView::ShowPlatforms(const BYTE* pRecord, UINT nLength) {
  const Record r(pRecord, nLength);
  Rows rows(*this, m_pNetworkInfoPane, 1, r);
  DWORD count = 0;
  if (!rows.Write() || !r.U16(2, count)) return;
  IInformationPane& pane = rows.pane();
  // The count the device states; fewer platforms follow when the record is cut short.
  pane.InsertChildInt(rows.root(), "Total Platform", Int(count));
  size_t at = 4;
  for (DWORD p = 0; p < count; ++p) {
    DWORD id = 0, addresses = 0;
    if (!r.U32(at, id) || !r.U16(at + 4, addresses)) return;
    at += 6;
    HTREEITEM platform = pane.InsertChildHex(rows.root(), FormatText("Platform[%d]", Int(p)).c_str(), Int(id));
    for (DWORD a = 0; a < addresses; ++a, at += 16) {
      std::string address;
      if (!r.Address(at, address)) return;
      pane.InsertChild(platform, FormatText("IP [%d]", Int(a)).c_str(), (" " + address).c_str());
    }
  }
}

// Fields go in one by one as far as the record reaches: 8 bytes give the network alone, 12 add the
// frequency, and 16 the parameter rows.
void CZerovidView::ShowChannelParameters(const BYTE* pRecord, UINT nLength) {
  const Record r(pRecord, nLength);
  Rows rows(*this, m_pChannelInfoPane, 0, r);
  DWORD network = 0, frequency = 0, bits = 0;
  if (!rows.Write() || !r.U32(4, network)) return;
  IInformationPane& pane = rows.pane();
  pane.InsertChildHex(rows.root(), "TS Network ID", Int(network));
  if (!r.U32(8, frequency)) return;
  // Divided as an unsigned value, without Int(), so a large reading stays positive: 47400000 shows
  // as 474.
  pane.InsertChildDouble(rows.root(), "Center Frequency", frequency / 100000.0);
  if (r.U32(12, bits)) ParameterRows(pane, rows.root(), bits);
}

void CZerovidView::ShowCellFrequencyList(const BYTE* pRecord, UINT nLength) {
  const Record r(pRecord, nLength);
  Rows rows(*this, m_pChannelInfoPane, 1, r);
  DWORD network = 0, cells = 0;
  // With no cells not even the network id is shown, only the status.
  if (!rows.Write() || !r.U32(4, network) || !r.U32(8, cells) || cells == 0) return;
  IInformationPane& pane = rows.pane();
  pane.InsertChildHex(rows.root(), "TS Network ID", Int(network));
  pane.InsertChildInt(rows.root(), "Cell Count", Int(cells));
  for (DWORD c = 0; c < cells; ++c) {
    // Cells have a fixed size and follow a 12-byte header: cell 0 is at 12, cell 1 at 32.
    const size_t at = 12 + 20 * static_cast<size_t>(c);
    // This one check covers the whole cell, so the results of the reads below need no test. Bytes
    // 10 and 11 of a cell are not read.
    if (!r.Has(at, 20)) return;
    DWORD id = 0, latitude = 0, longitude = 0, extLatitude = 0, extLongitude = 0, frequency = 0, bits = 0;
    r.U16(at, id);
    r.U16(at + 2, latitude);
    r.U16(at + 4, longitude);
    r.U16(at + 6, extLatitude);
    r.U16(at + 8, extLongitude);
    r.U32(at + 12, frequency);
    r.U32(at + 16, bits);
    HTREEITEM cell = pane.InsertChildHex(rows.root(), FormatText("Cell ID[%d]", Int(c)).c_str(), Int(id));
    pane.InsertChildInt(cell, "Latitude", Int(latitude));
    pane.InsertChildInt(cell, "Longitude", Int(longitude));
    pane.InsertChildInt(cell, "Extended Latitude", Int(extLatitude));
    pane.InsertChildInt(cell, "Extended Longitude", Int(extLongitude));
    pane.InsertChildInt(cell, "Frequency", Int(frequency));
    ParameterRows(pane, cell, bits);
  }
}

void CZerovidView::ShowMpeParameters(const BYTE* pRecord, UINT nLength) {
  const Record r(pRecord, nLength);
  Rows rows(*this, m_pChannelInfoPane, 2, r);
  DWORD level = 0, id = 0, bits = 0;
  if (!rows.Write() || !r.U8(1, level)) return;
  IInformationPane& pane = rows.pane();
  // Level 0 is a listed name that reads "<Invalid>", the same text as a level past the end.
  const char* const levels[] = {"<Invalid>", "Platform", "Transport", "Transport Stream (Default)", "Network"};
  pane.InsertChild(rows.root(), "Network Level", level < std::size(levels) ? levels[level] : "<Invalid>");
  if (!r.U32(4, id)) return;
  pane.InsertChildHex(rows.root(), "Level ID", Int(id));
  // For example 0x00050A13 gives Time Slice 1, "ON"; MPE_FEC 1, "ON"; Frame Size 2, "768"; burst
  // duration 10 and average rate 5.
  if (!r.U32(8, bits)) return;
  pane.InsertChild(rows.root(), "Time Slice", OffOn(bits & 1));
  // A two-bit field: 2 and 3 show "<Invalid>".
  pane.InsertChild(rows.root(), "MPE_FEC", OffOn((bits >> 1) & 3));
  pane.InsertChild(rows.root(), "Frame Size", Named((bits >> 3) & 7, {"256", "512", "768", "1024"}));
  pane.InsertChildInt(rows.root(), "Maximum Burst Duration", Int((bits >> 8) & 0xFF));
  pane.InsertChildInt(rows.root(), "Maximum Average Rate", Int((bits >> 16) & 0xFF));
}

// Three levels, each with its count in the header above it: platforms of 8 bytes, their addresses
// of 20, and items of 8. With one address and two items, the first platform is at 4, its address
// at 12, the items at 32 and 40, and the next platform at 48.
void CZerovidView::ShowPidMapping(const BYTE* pRecord, UINT nLength) {
  const Record r(pRecord, nLength);
  Rows rows(*this, m_pPidMappingPane, 0, r);
  DWORD platforms = 0;
  if (!rows.Write(true) || !r.U8(1, platforms)) return;
  IInformationPane& pane = rows.pane();
  size_t at = 4;
  for (DWORD p = 0; p < platforms; ++p) {
    DWORD id = 0, entries = 0;
    if (!r.U32(at, id) || !r.U8(at + 4, entries)) return;
    // The header is 8 bytes though only 5 are read. If the record ends in between, at passes its
    // end and the next range check fails.
    at += 8;
    HTREEITEM platform = pane.InsertChildHex(rows.root(), FormatText("Platform[%d]", Int(p)).c_str(), Int(id));
    for (DWORD e = 0; e < entries; ++e) {
      std::string address;
      DWORD items = 0;
      if (!r.Address(at, address) || !r.U8(at + 16, items)) return;
      at += 20;
      HTREEITEM entry = pane.InsertChild(platform, "IP", address.c_str());
      for (DWORD i = 0; i < items; ++i, at += 8) {
        DWORD network = 0, networkId = 0, pid = 0;
        // Asks for the full 8 bytes although the last two are not used, so a cut-off item is not
        // shown.
        if (!r.Has(at, 8)) return;
        r.U16(at, network);
        r.U16(at + 2, networkId);
        r.U16(at + 4, pid);
        pane.InsertChildHex(entry, "TSNW ID", Int(network));
        pane.InsertChildHex(entry, "Network ID", Int(networkId));
        // 8191 is 0x1FFF, the highest value a 13-bit PID can have; here it means that no PID is
        // known yet, so text replaces the number.
        if (pid == 8191) {
          pane.InsertChild(entry, "PID", "<not yet discovered>");
        } else {
          pane.InsertChildHex(entry, "PID", Int(pid));
        }
      }
    }
  }
}
