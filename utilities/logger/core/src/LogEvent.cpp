/*
 * Converts a log event between its in-memory form, the text shown for it and the binary record in
 * an archive. Text, file name and line come from the event itself when it holds them, and
 * otherwise from the trace format or file registry of its port. Storing runs PrepareRecord, which
 * settles texts, ids and flags, and then WriteRecord. Loading runs ReadRecordDetached and then
 * BindDetachedIds, or DropDetachedIds if reading throws. The flags decide which optional fields a
 * record has, so reader and writer must test them in the same order.
 */
#include "logger/LogEvent.h"

#include <mfc/archive.h>
#include <mfc/file.h>

#include <win/kernel.h>

#include "logger/AddInPortBase.h"
#include "logger/LoggerText.h"

namespace {

// FILETIME counts 100-nanosecond steps from 1601-01-01; events keep calendar seconds
// from 1970-01-01 and the milliseconds apart.
constexpr unsigned long long kEpochDifference = 116444736000000000ULL;

}  // namespace

// Both parts come from one clock reading, so they belong together: 1234567 ms after the epoch
// gives time 1234 and milliseconds 567. A clock set before 1970 gives 0 for both.
void CLogEvent::ReadClock(LONG& time, WORD& milliseconds) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  const unsigned long long ms = ticks >= kEpochDifference ? (ticks - kEpochDifference) / 10000 : 0;
  time = static_cast<LONG>(ms / 1000);
  milliseconds = static_cast<WORD>(ms % 1000);
}

// Data that does not parse leaves the event as it was.
bool CLogEvent::FromCopyData(const void* data, size_t size) {
  LogCopyDataRecord record;
  if (!LogCopyDataRecord::Parse(data, size, record)) return false;
  FromCopyRecord(record);
  return true;
}

// Starting from a default event keeps nothing of an earlier use. The time is the moment of this
// call.
void CLogEvent::FromCopyRecord(const LogCopyDataRecord& record) {
  *this = CLogEvent();
  ReadClock(m_time, m_milliseconds);
  m_level = record.level;
  m_text.Assign(record.text);
  m_fileName.Assign(record.fileName);
  m_line = record.line;
}

// Lists each argument in decimal and then in hex: with two-byte elements, the bytes 01 00 FF 00
// give "1 255 ( 0x01 0xFF )". Bytes at the end that do not fill an element are left out.
std::string CLogEvent::FormatArgumentDump(const BYTE* bytes, size_t size) const {
  const size_t unit = ArgElementSize(GetArgSizeCode());
  const size_t count = bytes ? size / unit : 0;
  if (count == 0) return {};
  std::string decimal, hex;
  for (size_t i = 0; i < count; ++i) {
    DWORD v = 0;
    // Elements are stored low byte first, so the bytes are taken from the last to the first.
    for (size_t k = unit; k-- > 0;) v = (v << 8) | bytes[i * unit + k];
    decimal += logger::Decimal(static_cast<unsigned long long>(v));
    decimal += ' ';
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X ", static_cast<unsigned>(v));
    hex += buf;
  }
  return decimal + "( " + hex + ")";
}

// The event's own text wins over the trace format. With no usable format the result still names
// the trace and dumps its arguments, as in "Trace #17  : 1 ( 0x01 )".
std::string CLogEvent::GetDisplayText() const {
  if (!m_text.IsEmpty() || m_port == nullptr || m_traceId == 0) return m_text.GetText();
  auto format = m_port->FindTraceFormat(m_traceId);
  if (format && !format->format.empty()) {
    if (m_arguments.empty()) return format->format;
    return format->FormatTraceText(m_arguments.data(), m_arguments.size(), GetArgSizeCode());
  }
  std::string out = "Trace #" + logger::Decimal(static_cast<unsigned long long>(m_traceId));
  if (!m_arguments.empty()) {
    out += "  : ";
    out += FormatArgumentDump(m_arguments.data(), m_arguments.size());
  }
  return out;
}

// Sources are tried in order: the event's own name, its file index, the file name in the trace
// format, then the file index in that format. An empty result means none of them names a file.
std::string CLogEvent::GetFileName(bool fullPath) const {
  if (m_fileName.IsEmpty() && m_port != nullptr) {
    DWORD index = m_fileIndex;
    if (index == 0) {
      if (m_traceId == 0) return {};
      auto format = m_port->FindTraceFormat(m_traceId);
      if (!format) return {};
      if (!format->fileName.empty()) {
        const std::string& s = format->fileName;
        if (!fullPath) return std::string(logger::AfterLastBackslash(s));
        // A name without a folder has no full path of its own, so the port is asked to resolve it.
        return s.find('\\') != std::string::npos ? s : m_port->ResolvePath(s);
      }
      index = format->fileIndex;
    }
    if (index == 0) return {};
    const CPortFileRegistry& files = m_port->GetFileRegistry();
    std::string answer = fullPath ? files.GetFullPath(index) : files.GetShortName(index);
    // An index the registry has no path for still shows up, as "File 7" for index 7.
    if (answer.empty()) return "File " + logger::Decimal(static_cast<unsigned long long>(index));
    return answer;
  }
  std::string s = m_fileName.GetText();
  const bool hasFolder = s.find('\\') != std::string::npos;
  if (hasFolder && !fullPath) return std::string(logger::AfterLastBackslash(s));
  if (!hasFolder && fullPath && m_port != nullptr) return m_port->ResolvePath(s);
  return s;
}

int CLogEvent::GetLine() const {
  if (m_line != 0) return m_line;
  if (m_port != nullptr && m_traceId != 0) {
    auto format = m_port->FindTraceFormat(m_traceId);
    if (format) return format->line;
  }
  return 0;
}

std::string CLogEvent::GetPortName() const {
  return m_port != nullptr ? m_port->GetDisplayText(false) : std::string("<No Port>");
}

// Unlike the display text, the trace format takes precedence here: the event's own details count
// only when it has no port or no trace id.
std::string CLogEvent::GetDetails() const {
  if (!m_details.IsEmpty() && (m_port == nullptr || m_traceId == 0)) {
    std::string text = m_details.GetText();
    if (!text.empty()) return text;
  }
  if (m_port != nullptr && m_traceId != 0 && !m_arguments.empty()) {
    auto format = m_port->FindTraceFormat(m_traceId);
    if (format) return format->DetailList(m_arguments.data(), m_arguments.size(), "\r\n");
  }
  return {};
}

// Returns false and leaves from and to untouched when there is no arrow. The event's own arrow
// holds the source in the low byte and the destination in the high byte, so 0x0201 runs from 1 to
// 2.
bool CLogEvent::GetArrow(int& from, int& to) const {
  if (m_arrow != 0 && (m_port == nullptr || m_traceId == 0)) {
    from = LOBYTE(m_arrow);
    to = HIBYTE(m_arrow);
    return true;
  }
  if (m_port != nullptr && m_traceId != 0 && !m_arguments.empty()) {
    auto format = m_port->FindTraceFormat(m_traceId);
    if (format && format->sourceField >= 0 && format->destinationField >= 0) {
      const BYTE* args = m_arguments.data();
      const size_t size = m_arguments.size();
      // Going through LONG turns a field of 0xFFFFFFFF into -1, which PrepareRecord then refuses
      // as an arrow end.
      from = static_cast<int>(static_cast<LONG>(format->FieldNumber(format->sourceField, args, size)));
      to = static_cast<int>(static_cast<LONG>(format->FieldNumber(format->destinationField, args, size)));
      return true;
    }
  }
  return false;
}

// ---- LgrEventRecord ----

namespace {

std::string FromCString(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

[[noreturn]] void ThrowDamaged() { AfxThrowArchiveException(CArchiveException::endOfFile); }

}  // namespace

// Pass a fresh event: fields whose flag is not set keep the value they came with, and the arrow
// test looks at m_extraFlags even when it was not read. Text ids are only attached here, so the
// caller must finish with BindDetachedIds or DropDetachedIds. Version 1 holds the texts
// themselves, which go out through v1Text and v1File.
void CLogEvent::ReadRecordDetached(CArchive& ar, int version, CLogEvent& e, size_t maxBytes, std::string* v1Text,
                                   std::string* v1File) {
  if (version == 1) {
    WORD ignored, level;
    ar >> ignored >> level;
    e.m_level = LOBYTE(level);
    CString text, file;
    ar >> text >> file;
    if (v1Text) *v1Text = FromCString(text);
    if (v1File) *v1File = FromCString(file);
    ar >> e.m_line >> e.m_time;
    return;
  }
  DWORD textId, fileId;
  ar >> e.m_level >> textId >> fileId >> e.m_line >> e.m_time >> e.m_milliseconds;
  e.m_text.AttachDetached(textId);
  e.m_fileName.AttachDetached(fileId);
  // Version 3 has one byte of flags; the other versions that get here have the full width of
  // m_flags.
  if (version == 3) {
    BYTE flags;
    ar >> flags;
    e.m_flags = flags;
  } else {
    ar >> e.m_flags;
  }
  if (e.m_flags & LEF_EXTRA) ar >> e.m_extraFlags;
  ar >> e.m_sequence;
  if (e.m_flags & LEF_TRACE_ID) ar >> e.m_traceId;
  if (e.m_flags & LEF_FILE_INDEX) ar >> e.m_fileIndex;
  if (e.m_flags & (LEF_BOOKMARK | LEF_COMMENT)) {
    DWORD commentId;
    ar >> commentId;
    e.m_comment.AttachDetached(commentId);
  }
  if ((e.m_flags & LEF_ARGUMENTS) && version >= 4) {
    const unsigned long long count = ar.ReadCount();
    // Version 4 counts four-byte elements and later versions count bytes: a count of 3 means 12
    // bytes in version 4 and 3 bytes after it.
    const unsigned long long bytes = version == 4 ? count * 4 : count;
    // The count is checked against what the file can hold before anything is allocated.
    if (bytes > maxBytes) ThrowDamaged();
    e.m_arguments.resize(static_cast<size_t>(bytes));
    if (bytes) ar.EnsureRead(e.m_arguments.data(), static_cast<UINT>(bytes));
  }
  if (e.m_flags & LEF_DETAILS) {
    DWORD detailsId;
    ar >> detailsId;
    e.m_details.AttachDetached(detailsId);
  }
  if (e.m_extraFlags & LEX_ARROW) ar >> e.m_arrow;
  // For version 3 the two text flags are derived: an id counts as the event's own text only when
  // no trace id, and for the file no file index either, can supply it.
  if (version == 3) {
    if (e.m_fileIndex == 0 && e.m_traceId == 0 && fileId != 0) e.m_flags |= LEF_FILE_TEXT;
    if (e.m_traceId == 0 && textId != 0) e.m_flags |= LEF_TEXT;
  }
}

// This and DropDetachedIds must cover every handle that ReadRecordDetached attaches. Some may have
// nothing attached, as after a version 1 record.
void CLogEvent::BindDetachedIds() {
  m_text.BindDetached();
  m_fileName.BindDetached();
  m_details.BindDetached();
  m_comment.BindDetached();
}

void CLogEvent::DropDetachedIds() {
  m_text.DropDetached();
  m_fileName.DropDetached();
  m_details.DropDetached();
  m_comment.DropDetached();
}

// Fills f without changing the event. f borrows the argument bytes and takes ids from handles in
// keep or in the event, so both must stay alive and unchanged until f has been written.
void CLogEvent::PrepareRecord(LgrEventFields& f, LgrRecordTexts& keep, bool wantTexts) const {
  f = LgrEventFields();
  f.level = m_level;
  WORD flags = m_flags;
  WORD extra = m_extraFlags;
  int from = 0, to = 0;
  bool arrow;
  if (m_port == nullptr) {
    // Without a port the display text, full file name and details are the event's
    // own texts, already in the pool under the ids its handles hold.
    f.textId = m_text.GetId();
    f.fileId = m_fileName.GetId();
    f.line = m_line;
    std::string details;
    // Details that yield no text leave the id at 0, which clears LEF_DETAILS below.
    if (m_details.AppendText(details) && !details.empty()) f.detailsId = m_details.GetId();
    if (wantTexts) {
      keep.textValue = m_text.GetText();
      keep.fileValue = m_fileName.GetText();
      keep.detailsValue = std::move(details);
    }
    arrow = m_arrow != 0;
    from = LOBYTE(m_arrow);
    to = HIBYTE(m_arrow);
  } else {
    std::string text = GetDisplayText();
    std::string file = GetFileName(true);
    std::string details = GetDetails();
    // With a port the resolved texts are stored, so the record can be read later without that
    // port's trace formats.
    keep.text.Assign(text);
    keep.file.Assign(file);
    keep.details.Assign(details);
    f.textId = keep.text.GetId();
    f.fileId = keep.file.GetId();
    f.detailsId = keep.details.GetId();
    f.line = static_cast<WORD>(GetLine());
    if (wantTexts) {
      keep.textValue = std::move(text);
      keep.fileValue = std::move(file);
      keep.detailsValue = std::move(details);
    }
    arrow = GetArrow(from, to);
  }
  f.time = m_time;
  f.milliseconds = m_milliseconds;

  // WriteRecord goes by the flags alone, so they are set from what is really there and not from
  // what the event last carried.
  if (f.detailsId != 0)
    flags |= LEF_DETAILS;
  else
    flags &= static_cast<WORD>(~LEF_DETAILS);
  // Each end must fit in one byte and the ends must differ. From 1 to 2 is stored as 0x0201, while
  // an end of 300 or -1 drops the arrow.
  if (arrow && from >= 0 && from <= 255 && to >= 0 && to <= 255 && from != to) {
    extra |= LEX_ARROW;
    f.arrow = static_cast<WORD>((to << 8) | from);
  } else {
    extra &= static_cast<WORD>(~LEX_ARROW);
  }
  if (extra != 0)
    flags |= LEF_EXTRA;
  else
    flags &= static_cast<WORD>(~LEF_EXTRA);
  f.flags = flags;
  f.extraFlags = extra;
  f.sequence = m_sequence;
  f.traceId = m_traceId;
  f.fileIndex = m_fileIndex;
  f.commentId = m_comment.GetId();
  if (wantTexts && f.commentId) keep.commentValue = m_comment.GetText();
  if (flags & LEF_ARGUMENTS) {
    f.arguments = m_arguments.data();
    f.argumentSize = m_arguments.size();
  }
}

// The field order is the one ReadRecordDetached expects, and a change here needs the same change
// there. The argument count is in bytes, as read for versions after 4.
void CLogEvent::WriteRecord(CArchive& ar, const LgrEventFields& f) {
  ar << f.level << f.textId << f.fileId << f.line << f.time << f.milliseconds << f.flags;
  if (f.flags & LEF_EXTRA) ar << f.extraFlags;
  ar << f.sequence;
  if (f.flags & LEF_TRACE_ID) ar << f.traceId;
  if (f.flags & LEF_FILE_INDEX) ar << f.fileIndex;
  if (f.flags & (LEF_BOOKMARK | LEF_COMMENT)) ar << f.commentId;
  if (f.flags & LEF_ARGUMENTS) {
    ar.WriteCount(f.argumentSize);
    if (f.argumentSize) ar.Write(f.arguments, static_cast<UINT>(f.argumentSize));
  }
  if (f.flags & LEF_DETAILS) ar << f.detailsId;
  // The reader learns of LEX_ARROW only through the extra flags. PrepareRecord sets LEF_EXTRA
  // whenever any extra flag is set, which keeps the two sides in step.
  if (f.extraFlags & LEX_ARROW) ar << f.arrow;
}

void CLogEvent::Serialize(CArchive& ar, int version) {
  if (ar.IsStoring()) {
    LgrEventFields f;
    LgrRecordTexts keep;
    PrepareRecord(f, keep, false);
    // The event takes over the flags as written, so memory and file agree.
    m_flags = f.flags;
    m_extraFlags = f.extraFlags;
    WriteRecord(ar, f);
  } else {
    CFile* file = ar.GetFile();
    // Without a file behind the archive the limit is 0, and a record with argument bytes is
    // refused as damaged.
    const size_t limit = file ? static_cast<size_t>(file->GetLength()) : 0;
    // Reading into a separate event leaves this one unchanged if the archive throws.
    CLogEvent read;
    std::string text, fileName;
    try {
      ReadRecordDetached(ar, version, read, limit, &text, &fileName);
    } catch (...) {
      read.DropDetachedIds();
      throw;
    }
    read.BindDetachedIds();
    if (version == 1) {
      read.m_text.Assign(text);
      read.m_fileName.Assign(fileName);
    }
    *this = std::move(read);
  }
}
