// The G3 attribute model: one object per MAC PIB or ADP NIB attribute of a
// G3 device (device type 3), created once at program start from the fixed
// attribute table and registered in pibMap under its 32-bit id. The objects
// hold the last value the modem reported; the MAC PIB pane, the G3 requests
// and the G3 settings dialogs all work through them.
//
// A plain attribute keeps up to 10 value bytes (little-endian as received);
// a table attribute (G3_MAC_PIB_Set) keeps a buffer of fixed-size entries.
#pragma once

#include <win/types.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class IInformationPane;

// Pane groups of the MAC PIB pane.
enum AttributeGroup : DWORD {
  AttributeGroupReadOnly = 0,
  AttributeGroupReadWrite = 1,
  AttributeGroupAdpNibs = 2,
};

// Kind 1 marks a statistics counter that CLEAR_MAC_PIB resets.
constexpr BYTE kPibKindCounter = 1;
// Attributes with an id up to this one are the ADP NIBs.
constexpr DWORD kLastAdpNibId = 0x1E;
// The number of attributes of the table.
constexpr UINT kG3AttributeCount = 47;
// The longest plain value.
constexpr UINT kMaxPibValueBytes = 10;

class G3_MAC_PIB {
 public:
  G3_MAC_PIB(DWORD attributeId, WORD length, BOOL readOnly, LPCTSTR name, DWORD group, DWORD index, BYTE kind);
  virtual ~G3_MAC_PIB();
  G3_MAC_PIB(const G3_MAC_PIB&) = delete;
  G3_MAC_PIB& operator=(const G3_MAC_PIB&) = delete;

  // Adds the attribute's line, "0x<id> - <name>", as item (group, index).
  virtual void AddToTree(IInformationPane* pPane);
  // Whether a received value of len bytes fits the attribute.
  virtual BOOL CheckLength(WORD len) const;
  virtual ULONGLONG GetValue() const;
  // The low bytes of the value; return 1.
  virtual int GetValue(ULONGLONG& value) const;
  virtual int GetValue(DWORD& value) const;
  virtual int GetValue(WORD& value) const;
  virtual int GetValue(BYTE& value) const;
  // Received bytes. A plain attribute takes at most 10 (a longer value is
  // refused and the old one kept); the rest of its store keeps its bytes.
  virtual int SetValueBytes(const BYTE* pBytes, UINT len);
  // The setters overwrite only as many low bytes as their type has.
  virtual int SetValue(ULONGLONG value);
  virtual int SetValue(DWORD value);
  virtual int SetValue(WORD value);
  virtual int SetValue(BYTE value);
  // The value's text; a table formats its entry at byte offset.
  virtual std::string FormatValue(int offset) const;
  // Writes the value into the attribute's pane line.
  virtual void UpdateTreeValue(IInformationPane* pPane);

  DWORD GetAttributeId() const { return attributeId; }
  WORD GetLength() const { return length; }
  BOOL IsReadOnly() const { return readOnly; }
  BYTE GetKind() const { return kind; }
  const std::string& GetName() const { return name; }
  DWORD GetGroup() const { return group; }
  DWORD GetIndex() const { return index; }
  // The value in wire order: GetLength() bytes (for a table, its entries).
  virtual std::span<const BYTE> GetValueBytes() const;

 protected:
  DWORD attributeId;
  WORD length;
  BOOL readOnly;
  std::string name;
  DWORD group;
  DWORD index;
  BYTE kind;
  // Value store: an unsigned 64-bit number or up to 10 raw bytes.
  BYTE value[kMaxPibValueBytes] = {};
};

class G3_MAC_PIB_Set : public G3_MAC_PIB {
 public:
  G3_MAC_PIB_Set(DWORD attributeId, WORD length, BOOL readOnly, LPCTSTR name, DWORD group, DWORD index,
                 DWORD entrySize, BYTE kind);
  ~G3_MAC_PIB_Set() override;

  BOOL CheckLength(WORD len) const override;
  // Replaces the entries; the length becomes len.
  int SetValueBytes(const BYTE* pBytes, UINT len) override;
  // Text of the entry at byte offset; empty past the last whole entry.
  std::string FormatValue(int offset) const override;
  // One child line per entry under the attribute's line.
  void UpdateTreeValue(IInformationPane* pPane) override;
  std::span<const BYTE> GetValueBytes() const override;

  DWORD GetEntrySize() const { return entrySize; }

 private:
  DWORD entrySize;
  std::unique_ptr<BYTE[]> entries;
};

// The attributes by id. It does not own them; each object registers itself
// when constructed and leaves when destroyed.
typedef std::unordered_map<DWORD, G3_MAC_PIB*> PibMap;
extern PibMap pibMap;

// Inserts the attribute under its id; an id already present is replaced
// (and false returned: two attributes must not share an id).
bool RegisterPib(G3_MAC_PIB* pib);
G3_MAC_PIB* FindPib(DWORD attributeId);
UINT GetPibCount();

// Iteration over pibMap in its own order; the position tests false after
// the last attribute.
class PibPosition {
 public:
  PibPosition() = default;
  explicit operator bool() const { return m_valid; }

 private:
  friend PibPosition GetFirstPibPosition();
  friend G3_MAC_PIB* GetNextPib(PibPosition& position);
  PibMap::const_iterator m_it;
  bool m_valid = false;
};
PibPosition GetFirstPibPosition();
// The attribute at the position; moves the position on.
G3_MAC_PIB* GetNextPib(PibPosition& position);
// The ids of pibMap in its order; with countersOnly, those of kind 1.
std::vector<DWORD> GetPibIds(bool countersOnly = false);

// PibRecord: one attribute in G3 GET_MAC_PIB replies and SET_MAC_PIB
// requests: u32 id, u16 reserved (0), u16 value length n, n value bytes.
// GET_MAC_PIB requests carry only the first 6 bytes.
constexpr size_t kPibRecordHeadSize = 8;
constexpr size_t kPibRequestRecordSize = 6;
void AppendPibRecord(std::vector<BYTE>& out, DWORD attributeId, std::span<const BYTE> value);

// Reads the record at position of a reply and stores its value into its
// attribute. A record with a whole head and value is always consumed whole:
// position moves past it whether its id is unknown (result null) or its
// length is refused (result the attribute, value unchanged). A record that
// runs past the end of buffer is not used: position moves to the end and
// the result is null.
G3_MAC_PIB* ParsePibRecord(std::span<const BYTE> buffer, size_t& position);
