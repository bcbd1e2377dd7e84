// CLogEvent: one log event as the Logger keeps it, and the records it travels in
// (LogCopyDataRecord from other processes, described in LoggerProtocol.h;
// LgrEventRecord in .lgr files).
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

#include "logger/AddInPortBase.h"
#include "logger/LoggerProtocol.h"
#include "logger/StringPool.h"

class CAddInPortBase;
class CArchive;

// Event flags.
enum : WORD {
  LEF_CRITICAL = 0x0001,
  LEF_BOOKMARK = 0x0004,
  LEF_COMMENT = 0x0008,
  LEF_ARGUMENTS = 0x0010,
  LEF_FILE_INDEX = 0x0020,
  LEF_TRACE_ID = 0x0040,
  LEF_FILE_TEXT = 0x0080,
  LEF_TEXT = 0x0100,
  LEF_DETAILS = 0x0200,
  LEF_EXTRA = 0x0400,
  LEF_ARG_SIZE = 0x7000,  // element size code: 0 = 4 bytes, 1 = 2 bytes, other = 1 byte
};
constexpr int LEF_ARG_SIZE_SHIFT = 12;

// Extra flags.
enum : WORD { LEX_ARROW = 0x0001 };

// One LgrEventRecord as it is written (version 5).
struct LgrEventFields {
  BYTE level = 0;
  DWORD textId = 0;
  DWORD fileId = 0;
  DWORD commentId = 0;
  DWORD detailsId = 0;
  WORD line = 0;
  LONG time = 0;
  WORD milliseconds = 0;
  WORD flags = 0;
  WORD extraFlags = 0;
  DWORD sequence = 0;
  DWORD traceId = 0;
  DWORD fileIndex = 0;
  const BYTE* arguments = nullptr;
  size_t argumentSize = 0;
  WORD arrow = 0;
};

// The handles that keep the pool ids of a record being written valid until the pool
// itself is written, and (when asked for) the texts behind those ids.
struct LgrRecordTexts {
  CPooledString text, file, details;
  std::string textValue, fileValue, detailsValue, commentValue;
};

class CLogEvent {
 public:
  CLogEvent() = default;
  CLogEvent(const CLogEvent&) = default;
  CLogEvent(CLogEvent&&) noexcept = default;
  CLogEvent& operator=(const CLogEvent&) = default;
  CLogEvent& operator=(CLogEvent&&) noexcept = default;

  // A new event from a client's record: the current time, level, text, file name
  // and line. False (and the event unchanged) when the record is too short.
  bool FromCopyData(const void* data, size_t size);
  void FromCopyRecord(const LogCopyDataRecord& record);

  std::string GetDisplayText() const;
  std::string GetFileName(bool fullPath) const;
  int GetLine() const;
  std::string GetPortName() const;
  std::string GetDetails() const;
  bool GetArrow(int& from, int& to) const;
  std::string FormatArgumentDump(const BYTE* bytes, size_t size) const;

  // Reads or writes one LgrEventRecord (reading: versions 1, 3, 4, 5; writing: 5).
  void Serialize(CArchive& ar, int version);

  // Reading for loaders that take a whole file before they touch the pool: the
  // record's pool ids go into the event's handles "detached", without references.
  // The loader then binds them (BindDetachedIds, under the pool lock when it binds
  // many) once the file has proved sound, or drops them (DropDetachedIds) before the
  // event is destroyed. A version-1 record's texts go to v1Text and v1File instead.
  // maxBytes bounds the argument bytes a record may announce.
  static void ReadRecordDetached(CArchive& ar, int version, CLogEvent& out, size_t maxBytes,
                                 std::string* v1Text = nullptr, std::string* v1File = nullptr);
  void BindDetachedIds();
  void DropDetachedIds();

  // The version-5 record this event writes (texts interned, flags brought up to date)
  // and the writing of such a record.
  void PrepareRecord(LgrEventFields& out, LgrRecordTexts& keep, bool wantTexts) const;
  static void WriteRecord(CArchive& ar, const LgrEventFields& fields);
  // The fewest bytes a record of the version takes (for bounding counts).
  static size_t MinRecordSize(int version) { return version == 1 ? 14 : version == 3 ? 22 : 23; }

  int GetArgSizeCode() const { return (m_flags & LEF_ARG_SIZE) >> LEF_ARG_SIZE_SHIFT; }
  void SetArgSizeCode(int code) {
    m_flags = static_cast<WORD>((m_flags & ~LEF_ARG_SIZE) | ((code << LEF_ARG_SIZE_SHIFT) & LEF_ARG_SIZE));
  }
  // Bytes per argument element for a size code.
  static size_t ArgElementSize(int code) { return code == 0 ? 4 : code == 1 ? 2 : 1; }

  // The arrival time of a new event: the platform's wall clock (a test sets it
  // through the platform's manual clock).
  static void ReadClock(LONG& time, WORD& milliseconds);

  BYTE m_level = 0;
  CPooledString m_text;
  CPooledString m_fileName;
  CPooledString m_details;
  WORD m_line = 0;
  LONG m_time = 0;
  WORD m_milliseconds = 0;
  DWORD m_sequence = 0;
  CPortRef m_port;  // keeps its port alive; never written to files
  DWORD m_fileIndex = 0;
  DWORD m_traceId = 0;
  std::vector<BYTE> m_arguments;
  CPooledString m_comment;
  WORD m_arrow = 0;  // low byte "from", high byte "to"
  WORD m_flags = 0;
  WORD m_extraFlags = 0;
};
