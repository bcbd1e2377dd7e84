/*
 * Turns the calls of one add-in into log events and into the port's lookup data: source paths,
 * trace formats and names for argument values. Events go to m_take or, without it, straight to the
 * store. Formats are changed by copying the port's current one, editing the copy and setting it
 * back. Without a port, events still pass but the lookup data is ignored.
 */
#include "logger/AddInSinkCore.h"

#include <cstdlib>
#include <memory>

#include "logger/EventStore.h"
#include "logger/LogEvent.h"

namespace {

// The copy keeps a format that others may hold through a shared_ptr unchanged during the edit. The
// published and tableRef pointers are copied as pointers, so old and new format share those
// tables.
std::shared_ptr<TraceFormat> CopyOrNew(const CAddInPortBase& port, DWORD traceId) {
  auto existing = port.FindTraceFormat(traceId);
  return existing ? std::make_shared<TraceFormat>(*existing) : std::make_shared<TraceFormat>();
}

// The UTF-8 form of U+0001 is the byte 1.
constexpr char kSeparator = '\x01';

}  // namespace

// Cuts the text into up to four fields: text, details, arrow start and arrow end; the rest is
// ignored. A run of separators counts as one, so an empty field vanishes and later ones move up.
// Arrow fields 1 and 2 give 0x0201; a single arrow field gives no arrow.
void CAddInSinkCore::SplitText(const std::string& text, std::string& eventText, std::string& details, WORD& arrow,
                               bool& hasArrow) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size() && tokens.size() < 4) {
    while (i < text.size() && text[i] == kSeparator) ++i;
    if (i >= text.size()) break;
    size_t end = text.find(kSeparator, i);
    if (end == std::string::npos) end = text.size();
    tokens.push_back(text.substr(i, end - i));
    i = end;
  }
  eventText = tokens.size() > 0 ? tokens[0] : std::string();
  details = tokens.size() > 1 ? tokens[1] : std::string();
  hasArrow = tokens.size() > 3;
  arrow = 0;
  if (hasArrow) {
    unsigned from = static_cast<unsigned>(std::atoi(tokens[2].c_str())) & 0xFF;
    unsigned to = static_cast<unsigned>(std::atoi(tokens[3].c_str())) & 0xFF;
    arrow = static_cast<WORD>(to << 8 | from);
  }
}

void CAddInSinkCore::OnLogEvent(BYTE level, DWORD traceId, DWORD fileIndex, const std::string& fileName, WORD line,
                                const std::string& text, const AddInArguments& args) {
  CLogEvent e;
  CLogEvent::ReadClock(e.m_time, e.m_milliseconds);
  std::string eventText, details;
  WORD arrow = 0;
  bool hasArrow = false;
  SplitText(text, eventText, details, arrow, hasArrow);
  e.m_text.Assign(eventText);
  e.m_details.Assign(details);
  if (hasArrow) e.m_arrow = arrow;
  e.m_level = level;
  std::string file = fileName;
  e.m_line = line;
  e.m_sequence = 0;
  e.m_port = m_port;
  e.m_fileIndex = fileIndex;
  e.m_traceId = traceId;
  WORD flags = 0;
  if (traceId) flags |= LEF_TRACE_ID;
  // The name is looked up only when the add-in gave no index. If the registry knows a path but no
  // index, the path replaces the name.
  if (fileIndex == 0 && !file.empty() && m_port) {
    DWORD found = 0;
    std::string path;
    m_port->GetFileRegistry().ResolveName(file, found, path);
    e.m_fileIndex = found;
    if (found == 0 && !path.empty()) file = path;
  }
  if (args.isArray && !args.bytes.empty() && args.elementSize > 0) {
    e.m_arguments = args.bytes;
    flags |= LEF_ARGUMENTS;
    // The size code is kept within m_flags, so the flags are stored before the call and read back
    // after it; otherwise the final assignment would wipe it out.
    e.m_flags = flags;
    e.SetArgSizeCode(args.elementSize == 1 ? 2 : args.elementSize == 2 ? 1 : 0);
    flags = e.m_flags;
  }
  e.m_fileName.Assign(file);
  if (e.m_fileIndex) flags |= LEF_FILE_INDEX;
  if (!eventText.empty()) flags |= LEF_TEXT;
  if (!file.empty()) flags |= LEF_FILE_TEXT;
  e.m_flags = flags;
  if (m_take)
    m_take(e);
  else
    m_store.AddNewEvent(e);
}

void CAddInSinkCore::AddSourcePath(DWORD fileIndex, const std::string& path) {
  if (m_port) m_port->GetFileRegistry().AddSourcePath(fileIndex, path);
}

// Empty texts and zeros leave the stored value alone, so a format can be built up over several
// calls.
void CAddInSinkCore::DefineTraceFormat(DWORD traceId, const std::string& format, DWORD fileIndex,
                                       const std::string& fileName, WORD line) {
  if (!m_port) return;
  auto f = CopyOrNew(*m_port, traceId);
  if (!format.empty()) f->SetTraceFormatText(format);
  if (fileIndex) f->fileIndex = fileIndex;
  if (line) f->line = static_cast<SHORT>(line);
  if (!fileName.empty()) f->fileName = fileName;
  m_port->SetTraceFormat(traceId, std::move(f));
}

void CAddInSinkCore::ResetPort() {
  if (!m_port) return;
  m_port->GetFileRegistry().Clear();
  m_port->ClearTraceFormats();
}

void CAddInSinkCore::DefineValueNames(DWORD traceId, int16_t argIndex, const std::vector<AddInValue>& values) {
  if (!m_port) return;
  if (argIndex < 0) {
    // The listed trace ids use this format's own tables, including names it
    // is given later.
    auto source = CopyOrNew(*m_port, traceId);
    if (!source->published) {
      source->published = std::make_shared<SharedValueNames>();
      source->published->Set(source->tables);
    }
    // Set before the loop, which reads formats from the port again: the list may name this same
    // trace id.
    m_port->SetTraceFormat(traceId, source);
    for (const AddInValue& v : values) {
      const int32_t* id = std::get_if<int32_t>(&v);
      if (!id) continue;
      auto referrer = CopyOrNew(*m_port, static_cast<DWORD>(*id));
      referrer->tableRef = source->published;
      m_port->SetTraceFormat(static_cast<DWORD>(*id), std::move(referrer));
    }
    return;
  }
  auto f = CopyOrNew(*m_port, traceId);
  size_t index = static_cast<size_t>(argIndex);
  if (f->tables.size() < index + 1) f->tables.resize(index + 1);
  ValueNameTable& t = f->tables[index];
  // Naming the same range again replaces its name; a range that merely overlaps is added beside
  // it.
  auto name = [&t](LONG low, LONG high, const std::string& text) {
    for (ValueNameRange& r : t.ranges)
      if (r.low == low && r.high == high) {
        r.name = text;
        return;
      }
    t.ranges.push_back({low, high, text});
  };
  // Numbers wait until a text names them: 1, "A", 5, 9, "B", "C" names 1 A, 5 to 9 B, and 10 C, as
  // a text without a number takes the one after the last. A text before any number becomes the
  // default name, and one after three or more numbers is dropped.
  int pending = 0;
  LONG low = 0, high = 0, last = 0;
  bool anyNumber = false;
  for (const AddInValue& v : values) {
    if (const int32_t* n = std::get_if<int32_t>(&v)) {
      ++pending;
      if (pending == 1) low = *n;
      if (pending == 2) high = *n;
      last = *n;
      anyNumber = true;
    } else if (const std::string* text = std::get_if<std::string>(&v)) {
      if (pending == 1) {
        name(low, low, *text);
      } else if (pending == 2) {
        name(low, high, *text);
      } else if (pending == 0) {
        if (anyNumber) {
          ++last;
          name(last, last, *text);
        } else {
          t.defaultName = *text;
        }
      }
      pending = 0;
    }
  }
  // Formats that refer to these tables read them through published, so this is how they learn the
  // new names.
  if (f->published) f->published->Set(f->tables);
  m_port->SetTraceFormat(traceId, std::move(f));
}
