// Log events: the client record, display text, file names, details, arrows and the
// argument dump, with and without an add-in port.
#include <gtest/gtest.h>
#include <win/kernel.h>
#include <win/testing.h>

#include <cstring>
#include <memory>

#include "logger/AddInPortBase.h"
#include "logger/LogEvent.h"

namespace {


// Checks how one CLogEvent fills itself from a client's fixed-size record and what it then reports
// as text, file, line, details and arrow. The fixture freezes the clock and empties the shared
// string pool around each test, so exact times and pool counts can be expected. Trace events get
// their content indirectly: Define registers a format with the fixture's port, TraceEvent builds
// an event pointing to that port, and the getters look the trace id up there. Define must
// therefore run before the getter, though not necessarily before the event is built.
class LogEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CStringPool::Instance().Clear();
    // 2023-11-14 22:13:20.123 UTC on the platform's manual wall clock.
    NvClockSetManual(TRUE);
    // FILETIME counts 100 ns steps from 1601, so the Unix milliseconds 1700000000123 are
    // multiplied by 10000 and shifted by the 1601 to 1970 distance.
    const unsigned long long ticks = (1700000000ULL * 1000 + 123) * 10000 + 116444736000000000ULL;
    FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    NvClockSetSystemTime(&ft);
    port.m_displayName = "Sniffer";
    // Port names show the id plus one, so id 2 reads as "Sniffer 3".
    port.m_portId = 2;
  }
  void TearDown() override {
    // Clock and pool are process-wide; left as they are, they would leak into later tests.
    NvClockSetManual(FALSE);
    CStringPool::Instance().Clear();
  }

  CLogEvent TraceEvent(DWORD traceId, std::vector<BYTE> args = {}) {
    CLogEvent e;
    // A plain pointer to the fixture's member: the event must not outlive the test object.
    e.m_port = &port;
    e.m_traceId = traceId;
    e.m_arguments = std::move(args);
    if (!e.m_arguments.empty()) e.m_flags |= LEF_ARGUMENTS;
    return e;
  }

  void Define(DWORD traceId, const std::string& text, const std::string& file = "", DWORD fileIndex = 0,
              SHORT line = 0) {
    auto tf = std::make_shared<TraceFormat>();
    tf->SetTraceFormatText(text);
    tf->fileName = file;
    tf->fileIndex = fileIndex;
    tf->line = line;
    port.SetTraceFormat(traceId, tf);
  }

  CAddInPortBase port;
};

TEST_F(LogEventTest, CopyDataRecordTextsAreBoundedByTheirFields) {
  std::vector<BYTE> bytes(LogCopyDataRecord::kSize);
  LogCopyDataRecord::Write(bytes.data(), 7, 3, "hello", "C:\\src\\a.c", 0x1234);
  ASSERT_EQ(bytes.size(), 506u);

  CLogEvent e;
  ASSERT_TRUE(e.FromCopyData(bytes.data(), bytes.size()));
  EXPECT_EQ(e.m_level, 3);
  EXPECT_EQ(e.m_text.GetText(), "hello");
  EXPECT_EQ(e.m_fileName.GetText(), "C:\\src\\a.c");
  EXPECT_EQ(e.m_line, 0x1234);
  // The record carries no time, so the event is stamped from the clock at intake: 1700000000 s and
  // 123 ms.
  EXPECT_EQ(e.m_time, 1700000000);
  EXPECT_EQ(e.m_milliseconds, 123);
  EXPECT_EQ(e.m_sequence, 0u);
  EXPECT_EQ(e.m_flags, 0);
  EXPECT_EQ(e.m_port, nullptr);

  // A text that fills its field with the NUL in the last byte has 239 characters.
  std::memset(&bytes[4], 'x', 239);
  // The text field covers bytes 4 to 243, so this NUL sits in its last byte.
  bytes[4 + 239] = 0;
  ASSERT_TRUE(e.FromCopyData(bytes.data(), bytes.size()));
  EXPECT_EQ(e.m_text.GetText().size(), 239u);

  // Without any NUL, each text stops at its field's end and never runs into the next.
  std::memset(&bytes[4], 'y', 240);
  std::memset(&bytes[244], 'z', 260);
  ASSERT_TRUE(e.FromCopyData(bytes.data(), bytes.size()));
  EXPECT_EQ(e.m_text.GetText(), std::string(240, 'y'));
  EXPECT_EQ(e.m_fileName.GetText(), std::string(260, 'z'));

  // An empty text field gives an empty text.
  std::memset(&bytes[4], 0, 240);
  ASSERT_TRUE(e.FromCopyData(bytes.data(), bytes.size()));
  EXPECT_TRUE(e.m_text.IsEmpty());

  // A short record is dropped and leaves the event alone.
  const std::string before = e.m_fileName.GetText();
  // One byte under the full 506.
  EXPECT_FALSE(e.FromCopyData(bytes.data(), 505));
  EXPECT_FALSE(e.FromCopyData(nullptr, 506));
  EXPECT_EQ(e.m_fileName.GetText(), before);
}

TEST_F(LogEventTest, CopiesShareTextsAndDestructionReleasesThem) {
  {
    CLogEvent a;
    a.m_text.Assign("shared");
    a.m_comment.Assign("note");
    a.m_arguments = {1, 2};
    CLogEvent b(a);
    // The copy shares the pool entry, so two handles count on one id.
    EXPECT_EQ(CStringPool::Instance().GetCount(a.m_text.GetId()), 2);
    EXPECT_EQ(b.m_arguments, a.m_arguments);
    EXPECT_EQ(b.m_comment.GetText(), "note");
  }
  EXPECT_EQ(CStringPool::Instance().GetSize(), 0u);
}

TEST_F(LogEventTest, DisplayTextOfPlainAndTraceEvents) {
  CLogEvent plain;
  EXPECT_EQ(plain.GetDisplayText(), "");
  EXPECT_EQ(plain.GetPortName(), "<No Port>");
  plain.m_text.Assign("plain");
  plain.m_traceId = 4;
  // The event's own text wins over its trace id.
  EXPECT_EQ(plain.GetDisplayText(), "plain");

  CLogEvent e = TraceEvent(7);
  EXPECT_EQ(e.GetDisplayText(), "Trace #7");
  EXPECT_EQ(e.GetPortName(), "Sniffer 3");

  e = TraceEvent(7, {0x01, 0xFF});
  // Size code 2 means 1-byte elements, 1 means 2-byte and 0 means 4-byte.
  e.SetArgSizeCode(2);
  EXPECT_EQ(e.GetDisplayText(), "Trace #7  : 1 255 ( 0x01 0xFF )");
  // Three bytes with 2-byte elements dump one element.
  e = TraceEvent(7, {0x01, 0x02, 0x03});
  e.SetArgSizeCode(1);
  // Little-endian 01 02 is 0x0201, or 513; the odd third byte is dropped.
  EXPECT_EQ(e.GetDisplayText(), "Trace #7  : 513 ( 0x201 )");
  e.SetArgSizeCode(0);
  // Three bytes do not fill one 4-byte element, so the dump is empty.
  EXPECT_EQ(e.FormatArgumentDump(e.m_arguments.data(), e.m_arguments.size()), "");

  Define(7, "len %u");
  e = TraceEvent(7);
  // Without argument bytes the format text is shown with its placeholder unfilled.
  EXPECT_EQ(e.GetDisplayText(), "len %u");
  e = TraceEvent(7, {5, 0, 0, 0});
  e.SetArgSizeCode(0);
  EXPECT_EQ(e.GetDisplayText(), "len 5");
}

TEST_F(LogEventTest, FileNamesShortFullAndResolved) {
  CLogEvent e;
  e.m_fileName.Assign("C:\\src\\a.c");
  EXPECT_EQ(e.GetFileName(false), "a.c");
  EXPECT_EQ(e.GetFileName(true), "C:\\src\\a.c");

  // A bare name resolves through the port's registry.
  port.GetFileRegistry().AddSourcePath(5, "D:\\proj\\main.c");
  e.m_port = &port;
  e.m_fileName.Assign("MAIN.C");
  EXPECT_EQ(e.GetFileName(false), "MAIN.C");
  // The lookup ignores case and yields the registered spelling; the short name above stays as the
  // event wrote it.
  EXPECT_EQ(e.GetFileName(true), "D:\\proj\\main.c");

  // By file index.
  CLogEvent byIndex = TraceEvent(0);
  byIndex.m_fileIndex = 5;
  EXPECT_EQ(byIndex.GetFileName(false), "main.c");
  EXPECT_EQ(byIndex.GetFileName(true), "D:\\proj\\main.c");
  byIndex.m_fileIndex = 9;
  // An index the registry does not know gives a placeholder name.
  EXPECT_EQ(byIndex.GetFileName(false), "File 9");

  // Through the trace format: its file name, or its file index.
  Define(3, "x", "E:\\t\\trace.c", 0, 77);
  CLogEvent traced = TraceEvent(3);
  EXPECT_EQ(traced.GetFileName(false), "trace.c");
  EXPECT_EQ(traced.GetFileName(true), "E:\\t\\trace.c");
  EXPECT_EQ(traced.GetLine(), 77);
  Define(4, "x", "main.c");
  EXPECT_EQ(TraceEvent(4).GetFileName(true), "D:\\proj\\main.c");
  Define(6, "x", "", 5);
  EXPECT_EQ(TraceEvent(6).GetFileName(false), "main.c");
  EXPECT_EQ(TraceEvent(8).GetFileName(false), "");  // no format for the id
}

TEST_F(LogEventTest, DetailsAndArrows) {
  CLogEvent e;
  e.m_details.Assign("line 1\r\nline 2");
  EXPECT_EQ(e.GetDetails(), "line 1\r\nline 2");
  int from = -1, to = -1;
  EXPECT_FALSE(e.GetArrow(from, to));
  // The low byte is the start and the high byte the end: 0x0302 runs from 2 to 3.
  e.m_arrow = 0x0302;
  ASSERT_TRUE(e.GetArrow(from, to));
  EXPECT_EQ(from, 2);
  EXPECT_EQ(to, 3);

  auto tf = std::make_shared<TraceFormat>();
  // The literals are split because a hex escape takes every hex digit after it: "\x01det" would be
  // read as \x01de followed by t.
  tf->SetTraceFormatText(std::string("\x01" "*u\x01" "det\x02" "Su\x01" "src\x02" "Du\x01" "dst\x01" "msg"));
  port.SetTraceFormat(9, tf);
  // One byte per field, in format order: det is 7, src is 4, dst is 6. The event has no details or
  // arrow of its own, so both come from these.
  CLogEvent traced = TraceEvent(9, {7, 4, 6});
  EXPECT_EQ(traced.GetDetails(), "det = 7");
  ASSERT_TRUE(traced.GetArrow(from, to));
  EXPECT_EQ(from, 4);
  EXPECT_EQ(to, 6);
}

}  // namespace
