/*
 * Keeps the last known values of the G3 attributes and converts them between record bytes, numbers
 * and pane text. The objects of the table at the end enter themselves in pibMap during static
 * construction. ParsePibRecord finds one by id, lets its CheckLength judge the length and stores
 * the bytes with SetValueBytes; UpdateTreeValue then shows them through FormatValue. Plain
 * attributes and tables differ behind these virtual methods, so the record code treats both alike.
 * The map and the values are shared without a lock, so calls must not overlap.
 */
#include "model/G3Attributes.h"

#include <win32.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "model/InformationPane.h"
#include "model/Text.h"

// The map is defined before the attributes below, in the same file, so it
// exists when they register and outlives them at exit.
PibMap pibMap;

namespace {

// Built byte by byte, so p needs no alignment and the host's byte order does not matter.
WORD ReadLe16(const BYTE* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

// The top byte is widened to DWORD before the shift, as a byte of 0x80 or more would otherwise
// reach the sign bit of an int.
DWORD ReadLe32(const BYTE* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

void Trace(const std::string& text) {
  OutputDebugString(text.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------

G3_MAC_PIB::G3_MAC_PIB(DWORD attributeId_, WORD length_, BOOL readOnly_, LPCTSTR name_, DWORD group_, DWORD index_,
                       BYTE kind_)
    : attributeId(attributeId_),
      length(length_),
      readOnly(readOnly_),
      name(name_ ? name_ : ""),
      group(group_),
      index(index_),
      kind(kind_) {
  // Comes after the members are set, because the map key is read from attributeId. A table's
  // derived part does not exist yet at this point, so a virtual call from RegisterPib would reach
  // the plain version.
  RegisterPib(this);
}

G3_MAC_PIB::~G3_MAC_PIB() {
  // Never leave the map pointing at a dead attribute.
  auto it = pibMap.find(attributeId);
  // After a duplicate id the map points to the later object. The earlier one must then leave the
  // entry alone, hence the comparison with this.
  if (it != pibMap.end() && it->second == this) pibMap.erase(it);
}

void G3_MAC_PIB::AddToTree(IInformationPane* pPane) {
  if (pPane == nullptr) return;
  pPane->AddItem(static_cast<int>(group), static_cast<int>(index),
                 FormatText("0x%0x - %s", attributeId, name.c_str()).c_str(), "");
}

BOOL G3_MAC_PIB::CheckLength(WORD len) const {
  return len == length;
}

// Joins the eight low store bytes from the highest down, whatever length says: 34 12 followed by
// zeros gives 0x1234. Of a 10-byte value the last two bytes are not included.
ULONGLONG G3_MAC_PIB::GetValue() const {
  ULONGLONG v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | value[i];
  return v;
}

int G3_MAC_PIB::GetValue(ULONGLONG& out) const {
  out = GetValue();
  return 1;
}

int G3_MAC_PIB::GetValue(DWORD& out) const {
  out = static_cast<DWORD>(GetValue());
  return 1;
}

int G3_MAC_PIB::GetValue(WORD& out) const {
  out = static_cast<WORD>(GetValue());
  return 1;
}

int G3_MAC_PIB::GetValue(BYTE& out) const {
  out = static_cast<BYTE>(GetValue());
  return 1;
}

// The length is checked against the store only, not against the attribute's own length;
// ParsePibRecord does that with CheckLength before it calls. The result is 1 for a refused value
// too, so it does not tell a caller whether the bytes were taken.
int G3_MAC_PIB::SetValueBytes(const BYTE* pBytes, UINT len) {
  if (len > kMaxPibValueBytes) {
    Trace(FormatText("Unhandled data length: id: %u - Length: %u\r\n", attributeId, len));
    return 1;
  }
  if (len > 0 && pBytes != nullptr) std::memcpy(value, pBytes, len);
  return 1;
}

namespace {

// Writes the lowest byte first, the order GetValue and the records use: 0x0102 in two bytes is
// stored as 02 01.
void StoreLow(BYTE* store, ULONGLONG v, int bytes) {
  for (int i = 0; i < bytes; ++i) store[i] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace

int G3_MAC_PIB::SetValue(ULONGLONG v) {
  StoreLow(value, v, 8);
  return 1;
}

int G3_MAC_PIB::SetValue(DWORD v) {
  StoreLow(value, v, 4);
  return 1;
}

// The bytes above stay and still count in GetValue: with 0x11223344 stored, setting the WORD
// 0xAAAA leaves 0x1122AAAA.
int G3_MAC_PIB::SetValue(WORD v) {
  StoreLow(value, v, 2);
  return 1;
}

int G3_MAC_PIB::SetValue(BYTE v) {
  StoreLow(value, v, 1);
  return 1;
}

// The length picks the form, before the id is looked at. Values of 8 and 10 bytes are shown as
// 16-bit groups in store order, each group read low byte first: 01 02 03 04 05 06 07 08 gives
// "0x0201:0403:0605:0807".
std::string G3_MAC_PIB::FormatValue(int /*offset*/) const {
  if (length == 10) {
    return FormatText("0x%04X:%04X:%04X:%04X:%04X", ReadLe16(value), ReadLe16(value + 2), ReadLe16(value + 4),
                      ReadLe16(value + 6), ReadLe16(value + 8));
  }
  if (length == 8) {
    return FormatText("0x%04X:%04X:%04X:%04X", ReadLe16(value), ReadLe16(value + 2), ReadLe16(value + 4),
                      ReadLe16(value + 6));
  }
  // These two ids are the short addresses of the coordinator and of the device, shown in hex; what
  // is left is shown as a decimal number.
  if (attributeId == 0x4B || attributeId == 0x53) return FormatText("0x%04X", ReadLe16(value));
  return FormatText("%llu", static_cast<unsigned long long>(GetValue()));
}

// Finds the line by the group and index that AddToTree used, so these must not change in between.
void G3_MAC_PIB::UpdateTreeValue(IInformationPane* pPane) {
  if (pPane == nullptr) return;
  pPane->SetItemText(static_cast<int>(group), static_cast<int>(index), FormatValue(0).c_str());
}

// The span looks into the object itself: a later setter changes what it shows, and it must not
// outlive the attribute.
std::span<const BYTE> G3_MAC_PIB::GetValueBytes() const {
  return {value, std::min<size_t>(length, kMaxPibValueBytes)};
}

// ---------------------------------------------------------------------------

G3_MAC_PIB_Set::G3_MAC_PIB_Set(DWORD attributeId_, WORD length_, BOOL readOnly_, LPCTSTR name_, DWORD group_,
                               DWORD index_, DWORD entrySize_, BYTE kind_)
    : G3_MAC_PIB(attributeId_, length_, readOnly_, name_, group_, index_, kind_), entrySize(entrySize_) {}

G3_MAC_PIB_Set::~G3_MAC_PIB_Set() = default;

// With 9-byte entries 18 is accepted as two entries and 20 is refused. A length of 0 passes, as an
// empty table. entrySize is tested first so that the remainder is not taken by zero.
BOOL G3_MAC_PIB_Set::CheckLength(WORD len) const {
  return entrySize != 0 && len % entrySize == 0;
}

// The old buffer is freed before the new bytes are copied, so pBytes must not come from this
// table's own GetValueBytes.
int G3_MAC_PIB_Set::SetValueBytes(const BYTE* pBytes, UINT len) {
  entries.reset();
  length = 0;
  // length is a WORD, so a longer input is cut here to keep the buffer and the length in step.
  if (len > 0xFFFF) len = 0xFFFF;
  // A zero-length reply still leaves an (empty) buffer: the table is known
  // to be empty rather than never read.
  entries.reset(new (std::nothrow) BYTE[len == 0 ? 1 : len]);
  // When no memory is left the table looks as if it had never been read: no buffer and length 0.
  if (!entries) return 1;
  if (len > 0 && pBytes != nullptr) std::memcpy(entries.get(), pBytes, len);
  length = static_cast<WORD>(len);
  return 1;
}

// The offset counts bytes, not entries. With 9-byte entries and a length of 18, offsets 0 and 9
// give text and 18 gives an empty string, which ends the loop in UpdateTreeValue.
std::string G3_MAC_PIB_Set::FormatValue(int offset) const {
  // Signed on purpose: an empty table (length 0) has no entry at offset 0.
  if (!entries || offset < 0 || offset > static_cast<int>(length) - static_cast<int>(entrySize)) return "";
  const BYTE* e = entries.get() + offset;
  // The cases read as far as the entry sizes given in the table below: 2 bytes for 0x0E, 4 for
  // 0x0C, 8 for 0x0B and 9 for 0x1B000100. The bounds check above relies on entrySize, so a
  // smaller size there would let a case read past the buffer.
  switch (attributeId) {
    case 0x0E:
      return FormatText("Network Short Address: 0x%04X", ReadLe16(e));
    case 0x0C:
      return FormatText("Dst Address: 0x%04X  Next Hop: 0x%04X", ReadLe16(e), ReadLe16(e + 2));
    case 0x0B:
      return FormatText("Src Address: 0x%04X  Seq: 0x%04X  TTL: 0x%04X", ReadLe16(e), ReadLe16(e + 2),
                        ReadLe32(e + 4));
    case 0x1B000100: {
      // Bits 15-7 tone map, 6-5 modulation, 4-1 transmit gain, 0 gain
      // resolution; then four coefficient bytes, LQI, age, neighbour flag.
      const WORD bits = ReadLe16(e);
      static const char* const kModulations[4] = {" Mod:ROBO", " Mod:DBPSK", " Mod:DQPSK", " Mod:Res"};
      std::string text = FormatText("Tone Map: 0x%03X ", bits >> 7);
      text += kModulations[(bits >> 5) & 3];
      text += ((bits >> 1) & 0xF) == 0 ? " TxGain:6db" : " TxGain:3db";
      text += FormatText(" TxRes:%d", bits & 1);
      text += FormatText(" TxCoeff:0x%02X %02X %02X %02X ", e[2], e[3], e[4], e[5]);
      text += FormatText(" LQI:%d", e[6]);
      text += FormatText(" Age:%d", e[7]);
      text += FormatText(" IsNeighbor:%d", e[8]);
      return text;
    }
    default:
      return "";
  }
}

// The entries become children of the line AddToTree made; without that line nothing is shown.
void G3_MAC_PIB_Set::UpdateTreeValue(IInformationPane* pPane) {
  if (pPane == nullptr) return;
  HTREEITEM hItem = pPane->GetItem(static_cast<int>(group), static_cast<int>(index));
  if (hItem == nullptr) return;
  int offset = 0;
  std::string text = FormatValue(offset);
  // Also stops at the first empty text, so an id without a case in FormatValue adds no children
  // and a cut last entry is left out.
  while (offset < static_cast<int>(length) && !text.empty()) {
    pPane->InsertChild(hItem, text.c_str(), nullptr);
    offset += static_cast<int>(entrySize);
    text = FormatValue(offset);
  }
}

// The next SetValueBytes frees the buffer behind this span, so a caller that needs the bytes
// longer must copy them.
std::span<const BYTE> G3_MAC_PIB_Set::GetValueBytes() const {
  if (!entries) return {};
  return {entries.get(), length};
}

// ---------------------------------------------------------------------------

bool RegisterPib(G3_MAC_PIB* pib) {
  if (pib == nullptr) return false;
  // try_emplace leaves an existing entry as it is, so the replacement is made by hand below. The
  // later object wins, and the earlier one can no longer be found by id.
  auto [it, inserted] = pibMap.try_emplace(pib->GetAttributeId(), pib);
  if (!inserted) {
    Trace(FormatText("Duplicate PIB id: %u\r\n", pib->GetAttributeId()));
    it->second = pib;
  }
  return inserted;
}

G3_MAC_PIB* FindPib(DWORD attributeId) {
  auto it = pibMap.find(attributeId);
  return it == pibMap.end() ? nullptr : it->second;
}

UINT GetPibCount() {
  return static_cast<UINT>(pibMap.size());
}

// m_valid is kept beside the iterator so that a default-made position, which belongs to no map,
// can be tested. Attributes must not be registered or destroyed during a walk, since a rehash or
// an erase can invalidate the iterator.
PibPosition GetFirstPibPosition() {
  PibPosition position;
  position.m_it = pibMap.cbegin();
  position.m_valid = position.m_it != pibMap.cend();
  return position;
}

G3_MAC_PIB* GetNextPib(PibPosition& position) {
  if (!position) return nullptr;
  G3_MAC_PIB* pib = position.m_it->second;
  // Moves on before returning, so the position already tests false when the last attribute is
  // handed out.
  ++position.m_it;
  position.m_valid = position.m_it != pibMap.cend();
  return pib;
}

// The order is that of the hash map, not of the table below, so callers must match values by id
// rather than by place.
std::vector<DWORD> GetPibIds(bool countersOnly) {
  std::vector<DWORD> ids;
  ids.reserve(pibMap.size());
  PibPosition position = GetFirstPibPosition();
  while (position) {
    G3_MAC_PIB* pib = GetNextPib(position);
    if (!countersOnly || pib->GetKind() == kPibKindCounter) ids.push_back(pib->GetAttributeId());
  }
  return ids;
}

// Id 0x4F with the value 05 00 is appended as 4F 00 00 00, 00 00, 02 00, 05 00. A value over 65535
// bytes is cut to what the length field can say, so the head always agrees with the bytes after
// it.
void AppendPibRecord(std::vector<BYTE>& out, DWORD attributeId, std::span<const BYTE> value) {
  const WORD n = static_cast<WORD>(std::min<size_t>(value.size(), 0xFFFF));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(attributeId >> (8 * i)));
  out.push_back(0);
  out.push_back(0);
  out.push_back(static_cast<BYTE>(n));
  out.push_back(static_cast<BYTE>(n >> 8));
  out.insert(out.end(), value.begin(), value.begin() + n);
}

// Every call moves position on by at least the 8 head bytes or to the end, so a loop until the end
// of buffer finishes. Null can also mean an unknown id in the middle of a reply, so such a loop
// must test position and not the result.
G3_MAC_PIB* ParsePibRecord(std::span<const BYTE> buffer, size_t& position) {
  // position is compared with the size first, because the unsigned subtraction would wrap if it
  // lay past the end.
  if (position >= buffer.size() || buffer.size() - position < kPibRecordHeadSize) {
    position = buffer.size();
    return nullptr;
  }
  const BYTE* head = buffer.data() + position;
  const DWORD id = ReadLe32(head);
  const WORD n = ReadLe16(head + 6);
  if (buffer.size() - position - kPibRecordHeadSize < n) {
    // The value runs past the reply: nothing after this point can be read
    // as records.
    position = buffer.size();
    return nullptr;
  }
  const BYTE* valueBytes = head + kPibRecordHeadSize;
  // Done before the lookup, so that an unknown id or a refused length does not stop the records
  // behind it from being read. A 2-byte value at position 0 moves it to 10.
  position += kPibRecordHeadSize + n;
  G3_MAC_PIB* pib = FindPib(id);
  if (pib == nullptr) {
    Trace(FormatText("PIB id not found: %u\r\n", id));
    return nullptr;
  }
  if (!pib->CheckLength(n)) {
    Trace(FormatText("PIB Length does not match definition: id: %u - Length: %u  %u\r\n", id, pib->GetLength(), n));
    // The caller gets the attribute here as well, so a result that is not null does not prove that
    // a new value was stored.
    return pib;
  }
  pib->SetValueBytes(valueBytes, n);
  return pib;
}

// ---------------------------------------------------------------------------
// The attribute table, in creation order: (id, name, group, index, length,
// read-only, kind[, entry size]).

namespace {

// The rows give group and index before length and read-only, while the constructors take them
// after the name. Both macros do the reordering, so a constructor change must be followed here.
#define PIB(var, id, name, group, index, length, ro, kind) \
  G3_MAC_PIB var(id, length, ro, name, group, index, kind)
#define PIBSET(var, id, name, group, index, length, ro, kind, entry) \
  G3_MAC_PIB_Set var(id, length, ro, name, group, index, entry, kind)

PIB(pibAckWait, 0x40, "Mac Ack Wait Duration (ms)", 0, 0, 4, TRUE, 0);
PIB(pibTxDataPackets, 0x02000101, "Mac Tx Data Packet Count", 0, 1, 4, TRUE, 1);
PIB(pibRxDataPackets, 0x02000102, "Mac Rx Data Packet Count", 0, 2, 4, TRUE, 1);
PIB(pibCsmaFail, 0x02000103, "Mac CSMA Fail Count", 0, 3, 4, TRUE, 1);
PIB(pibCsmaCollision, 0x02000104, "Mac CSMA Collision Count", 0, 4, 4, TRUE, 1);
PIB(pibBroadcast, 0x02000106, "Mac Broadcast Count", 0, 5, 4, TRUE, 1);
PIB(pibMulticast, 0x02000107, "Mac Multicast Count", 0, 6, 4, TRUE, 1);
PIB(pibBadCrc, 0x02000108, "Mac Bad CRC Count", 0, 7, 4, TRUE, 1);
PIB(pibTxCmdPackets, 0x02000201, "Mac Tx Cmd Packet Count", 0, 8, 4, TRUE, 1);
PIB(pibRxCmdPackets, 0x02000202, "Mac Rx Cmd Packet Count", 0, 9, 4, TRUE, 1);
// The 2 is only the length until the first reply; SetValueBytes replaces it with the received one.
// The 9 is the entry size that CheckLength and FormatValue work with.
PIBSET(pibNeighborTable, 0x1B000100, "Mac Neighbor Table", 0, 10, 2, TRUE, 0, 9);
PIB(pibMinBe, 0x4F, "Mac Min Be", 1, 0, 2, FALSE, 0);
PIB(pibMaxBe, 0x57, "Mac Max Be", 1, 1, 2, FALSE, 0);
PIB(pibMaxCsmaBackoffs, 0x4E, "Mac MAX CSMA Backoffs", 1, 2, 2, FALSE, 0);
PIB(pibMaxFrameRetries, 0x59, "Mac Max Frame Retries", 1, 3, 2, FALSE, 0);
PIB(pibBsn, 0x49, "Mac BSN", 1, 4, 2, TRUE, 0);
PIB(pibCoordExtAddress, 0x4A, "Mac Coordinator Extended Address", 1, 5, 8, TRUE, 0);
PIB(pibCoordShortAddress, 0x4B, "Mac Coordinator Short Address", 1, 6, 2, TRUE, 0);
PIB(pibDsn, 0x4C, "Mac DSN", 1, 7, 2, TRUE, 0);
PIB(pibPanId, 0x50, "Mac PAN Id", 1, 8, 2, TRUE, 0);
PIB(pibPromiscuousMode, 0x51, "Mac Promisculous Mode", 1, 9, 2, TRUE, 0);
PIB(pibShortAddress, 0x53, "Mac Short Address", 1, 10, 2, TRUE, 0);
PIB(pibPanCoordShort, 0x7E, "Mac PAN Coordinator Short Address", 1, 11, 2, TRUE, 0);
PIB(pibPanCoordExt, 0x7D, "Mac PAN Coordinator Extended Address", 1, 12, 8, TRUE, 0);
PIB(pibHighPriorityWindow, 0x01000113, "Mac High Priority Window Size", 1, 13, 2, TRUE, 0);
PIB(nibBroadcastLogActive, 0x02, "Broadcast Log Table Entry Active Time", 2, 0, 2, FALSE, 0);
PIB(nibDiscoveryWait, 0x06, "Maximum wait time between discoveries", 2, 1, 2, FALSE, 0);
PIB(nibConflictWait, 0x08, "Wait time between Conflict Frames", 2, 2, 2, FALSE, 0);
PIB(nibConflictFrames, 0x09, "Max number of conflict frames", 2, 3, 2, FALSE, 0);
PIB(nibActiveScan, 0x0A, "Active scan length", 2, 4, 2, FALSE, 0);
// With 10 bytes this fills the plain store; a longer plain attribute would need a larger
// kMaxPibValueBytes.
PIB(nibToneMask, 0x0F, "Tone Mask", 2, 5, 10, TRUE, 0);
PIB(nibMaxHops, 0x10, "Maximum number of hops", 2, 6, 2, FALSE, 0);
PIB(nibNetTraversal, 0x12, "Net Transversal Time", 2, 7, 2, FALSE, 0);
PIB(nibRrtTtl, 0x13, "RRT TTL", 2, 8, 2, FALSE, 0);
PIB(nibKr, 0x14, "Kr constant", 2, 9, 2, FALSE, 0);
PIB(nibKm, 0x15, "Km constant", 2, 10, 2, FALSE, 0);
PIB(nibKc, 0x16, "Kc constant", 2, 11, 2, FALSE, 0);
PIB(nibKq, 0x17, "Kq constant", 2, 12, 2, FALSE, 0);
PIB(nibKh, 0x18, "Kh constant", 2, 13, 2, FALSE, 0);
PIB(nibRreqRetries, 0x19, "RREQ retries", 2, 14, 2, FALSE, 0);
PIB(nibRreqWait, 0x1A, "RREQ retries wait", 2, 15, 2, FALSE, 0);
PIB(nibWeakLqi, 0x1B, "Weak LQI Value", 2, 16, 2, FALSE, 0);
PIB(nibKrt, 0x1C, "Krt constant", 2, 17, 2, FALSE, 0);
PIB(nibSpyMode, 0x1E, "Spy Mode", 2, 18, 2, FALSE, 0);
// Tables start with length 0 and no buffer, so GetValueBytes gives an empty span until a reply is
// stored.
PIBSET(nibBroadcastLogTable, 0x0B, "Broadcast Log Table", 2, 19, 0, TRUE, 0, 8);
PIBSET(nibRoutingTable, 0x0C, "Routing Table", 2, 20, 0, TRUE, 0, 4);
PIBSET(nibGroupTable, 0x0E, "Group Table", 2, 21, 0, TRUE, 0, 2);

#undef PIB
#undef PIBSET

}  // namespace
