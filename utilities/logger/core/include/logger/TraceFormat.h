// Binary trace formats: how the argument bytes of a trace event become its text,
// its details and its arrow.
//
// A format text comes from an add-in and is never trusted: it is rendered by our
// own formatter, which knows only the integer and character directives (with flags,
// width and precision) and never takes an argument for an address. Directives such
// as %s, %p or %n are shown as they are written.
#pragma once

#include <win/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct FieldDescriptor {
  LONG offset = 0;    // first byte of the field in the argument bytes
  LONG size = 0;      // bytes it occupies (0: a text running to the end)
  LONG bitShift = 0;  // lowest bit of a bit field
  LONG bitCount = 0;  // width of a bit field; 0 for a whole field
  std::string name;
  LONG kind = 0;  // 0 not rendered, 1 number, 2 hexadecimal dump, 3 text
  char type = 0;  // the type character of the definition
};

enum : LONG { FIELD_NONE = 0, FIELD_NUMBER = 1, FIELD_HEX = 2, FIELD_TEXT = 3 };

struct ValueNameRange {
  LONG low = 0;
  LONG high = 0;
  std::string name;
};

struct ValueNameTable {
  std::vector<ValueNameRange> ranges;
  std::string defaultName;
  // The name of value: the first range that holds it, else the default name, else
  // "[0x%04x]"; while Ctrl and Shift are both held the raw form is always shown.
  std::string LookupValueName(LONG value) const;
};

// A format's value-name tables as the formats that refer to them see them:
// replaced whole whenever the format's own tables change, so that each lookup
// takes one consistent list, and names defined after the reference was made
// show for the referrers too.
class SharedValueNames {
 public:
  std::shared_ptr<const std::vector<ValueNameTable>> Get() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_tables;
  }
  void Set(std::vector<ValueNameTable> tables) {
    auto list = std::make_shared<const std::vector<ValueNameTable>>(std::move(tables));
    std::lock_guard<std::mutex> guard(m_lock);
    m_tables = std::move(list);
  }

 private:
  mutable std::mutex m_lock;
  std::shared_ptr<const std::vector<ValueNameTable>> m_tables;
};

// Whether Ctrl and Shift are both held down right now (the keyboard's state, on
// any thread): value names then show as their raw numbers.
bool IsTraceRawKeyHeld();

class CTraceFormatter {
 public:
  std::vector<FieldDescriptor> fields;
  std::vector<BYTE> detailFields;  // indexes of the fields marked "*"

  // Parses field definitions up to the terminator; returns the characters consumed
  // (the terminator included). Sets source and destination to the marked fields.
  size_t ParseFieldDescriptors(std::string_view text, char terminator, LONG& source, LONG& destination);
};

class TraceFormat {
 public:
  std::string format;
  std::string fileName;
  DWORD fileIndex = 0;
  SHORT line = 0;
  LONG sourceField = 0;
  LONG destinationField = 0;
  // Value-name tables: another format's when set, else the own list.
  std::shared_ptr<SharedValueNames> tableRef;
  std::vector<ValueNameTable> tables;
  // The own list as formats that refer to this one see it (set once one does).
  std::shared_ptr<SharedValueNames> published;
  CTraceFormatter formatter;

  // Stores a definition text: an optional field list between two 01 characters,
  // then the display format.
  void SetTraceFormatText(std::string_view text);

  // The display text for the argument bytes; widthCode is the event's argument
  // element size code (0: 4-byte values, 1: 2-byte, 3: no formatting, other: bytes).
  std::string FormatTraceText(const BYTE* args, size_t size, int widthCode) const;
  std::string DetailList(const BYTE* args, size_t size, std::string_view separator) const;
  DWORD FieldNumber(LONG n, const BYTE* args, size_t size) const;
  // letter 'L' the name, 'F' name = value, 'V' the value.
  std::string FieldText(LONG n, const BYTE* args, size_t size, char letter) const;
  std::string TableValueName(LONG n, DWORD value) const;
  std::string FormatFieldValue(const FieldDescriptor& field, const BYTE* args, size_t size, bool withName) const;

  // The longest display text that formatting produces.
  static constexpr size_t kMaxFormattedText = 259;
  static constexpr size_t kMaxArguments = 1024;
};
