#include "LoggerFuzzEntry.h"

#include <mfc/archive.h>
#include <mfc/file.h>

#include <string>
#include <string_view>
#include <vector>

#include "logger/EventStore.h"
#include "logger/IniFile.h"
#include "logger/LgrFile.h"
#include "logger/LogEvent.h"
#include "logger/LoggerProfile.h"
#include "logger/TraceFormat.h"
#include "logger/ViewSchemes.h"
#include "fuzz_check.h"

namespace {

// A .lgr file: read it; when a reader accepts it, load it into a store and write it
// out again. What the writer wrote must read back and write the very same bytes:
// a record the reader keeps but the writer cannot express (or the reverse) breaks it.
std::vector<BYTE> LoadAndSave(const uint8_t* data, size_t size, bool* parsed) {
  LgrImage image;
  *parsed = CLgrFile::Parse(data, size, image);
  if (!*parsed) return {};
  // One store for the whole run: building one per input costs more than the read.
  static CLoggerProfile profile;
  static CViewSchemeList schemes(profile);
  static CEventStore store;
  static CLogToFile logToFile;
  static CLogDocumentCore doc(store, schemes, logToFile);
  store.SetViewScheme(&schemes.m_current);
  doc.Commit(std::move(image));
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    CLgrFile::Write(ar, store, schemes.m_current.m_viewFilter, -1);
    ar.Close();
  }
  store.ClearStore();
  std::vector<BYTE> out(static_cast<size_t>(mem.GetLength()));
  mem.SeekToBegin();
  if (!out.empty()) mem.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

void FuzzLgr(const uint8_t* data, size_t size) {
  bool parsed = false;
  const std::vector<BYTE> saved = LoadAndSave(data, size, &parsed);
  if (!parsed) return;
  const std::vector<BYTE> again = LoadAndSave(saved.data(), saved.size(), &parsed);
  NV_FUZZ_CHECK(parsed);
  NV_FUZZ_CHECK(again == saved);
}

// A trace definition and the argument bytes it renders.
void FuzzTrace(const uint8_t* data, size_t size) {
  size_t split = size == 0 ? 0 : data[0] % (size + 1);
  const uint8_t* text = data + (size ? 1 : 0);
  size_t textSize = split > 0 ? split - 1 : 0;
  if (textSize > size - (size ? 1 : 0)) textSize = size - (size ? 1 : 0);
  const uint8_t* args = text + textSize;
  const size_t argSize = size - (size ? 1 : 0) - textSize;

  TraceFormat tf;
  ValueNameTable table;
  table.ranges = {{0, 3, "low"}, {4, 4, "four"}};
  tf.tables = {table, ValueNameTable()};
  tf.SetTraceFormatText(std::string_view(reinterpret_cast<const char*>(text), textSize));
  for (int code : {0, 1, 2, 3}) (void)tf.FormatTraceText(args, argSize, code);
  (void)tf.DetailList(args, argSize, "\r\n");
  for (LONG n = -1; n <= static_cast<LONG>(tf.formatter.fields.size()); ++n) {
    (void)tf.FieldNumber(n, args, argSize);
    for (char letter : {'F', 'L', 'V', 'x'}) (void)tf.FieldText(n, args, argSize, letter);
  }
}

void FuzzIni(const uint8_t* data, size_t size) {
  CIniFile ini;
  ini.SetUniqueNames(size & 1);
  ini.ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
  // What the file object writes, it reads back as itself.
  const auto text = ini.RenderText();
  CIniFile again;
  again.SetUniqueNames(size & 1);
  again.ParseText(text);
  NV_FUZZ_CHECK(again.RenderText() == text);
}

void FuzzCopyData(const uint8_t* data, size_t size) {
  CLogEvent e;
  if (e.FromCopyData(data, size)) (void)e.GetDisplayText();
}

}  // namespace

int LoggerFuzzOne(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* rest = data + 1;
  const size_t restSize = size - 1;
  switch (data[0] % 4) {
    case 0: FuzzLgr(rest, restSize); break;
    case 1: FuzzTrace(rest, restSize); break;
    case 2: FuzzIni(rest, restSize); break;
    default: FuzzCopyData(rest, restSize); break;
  }
  return 0;
}
