// .lgr files: the exact version-5 bytes, the readers of every version, round trips,
// damaged files, and Log To File with its appended events.
#include <gtest/gtest.h>
#include <mfc/archive.h>
#include <mfc/file.h>

#include <cstdlib>
#include <memory>

#include "logger_test_support.h"
#include "logger/AddInPortBase.h"

namespace {

class LgrFileTest : public ::testing::Test, public LgrFixture {
 protected:
  void SetUp() override { schemes.TraceFlagsFromViewFilter(); }
  TempFolder folder;
};

TEST_F(LgrFileTest, OneEventSavesAsTheExactVersion5Bytes) {
  Add(3, "Hello", "C:\\src\\a.c", 42, 0x01020304, 500);
  const std::string path = folder / "one.lgr";
  ASSERT_EQ(doc.Save(path), 1);

  const std::vector<BYTE> expected = {
      0x05,                    // version
      0x00, 0x00, 0x00,        // View Filter: three empty rules
      0x01, 0x00,              // one event
      0x03,                    // level
      0x01, 0x00, 0x00, 0x00,  // text id
      0x02, 0x00, 0x00, 0x00,  // file name id
      0x2A, 0x00,              // line 42
      0x04, 0x03, 0x02, 0x01,  // time
      0xF4, 0x01,              // 500 ms
      0x00, 0x00,              // flags
      0x01, 0x00, 0x00, 0x00,  // sequence 1
      0x02, 0x00,              // pool: two entries
      0x05, 'H', 'e', 'l', 'l', 'o', 0x01, 0x00, 0x00, 0x00,
      0x0A, 'C', ':', '\\', 's', 'r', 'c', '\\', 'a', '.', 'c', 0x02, 0x00, 0x00, 0x00,
  };
  EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(LgrFileTest, SaveLoadSaveGivesIdenticalBytes) {
  CAddInPortBase port;
  port.m_displayName = "Probe";
  auto tf = std::make_shared<TraceFormat>();
  tf->SetTraceFormatText(std::string("\x01" "Su\x01" "from\x02" "Du\x01" "to\x02" "*u\x01" "n\x01" "hop %u"));
  tf->fileName = "probe.c";
  port.SetTraceFormat(7, tf);
  port.GetFileRegistry().AddSourcePath(3, "D:\\p\\probe.c");

  Add(1, "plain", "C:\\x\\plain.c", 10, 1000, 1);
  Add(2, std::string(300, 'L'), "long.c");
  {
    CLogEvent e;
    e.m_level = 4;
    e.m_text.Assign("bookmarked");
    e.m_flags = LEF_BOOKMARK | LEF_COMMENT;
    e.m_comment.Assign("a comment");
    store.AddNewEvent(e);
    e.m_flags = LEF_BOOKMARK;
    e.m_comment.Release();
    store.AddNewEvent(e);
  }
  {
    CLogEvent e;
    e.m_level = 5;
    e.m_details.Assign("detail line");
    e.m_arrow = 0x0201;
    e.m_text.Assign("arrow");
    store.AddNewEvent(e);
    e.m_arrow = 0x0505;  // equal ends: no arrow is written
    store.AddNewEvent(e);
  }
  {
    CLogEvent e;  // a binary trace with its port: written as formatted text
    e.m_level = 6;
    e.m_port = &port;
    e.m_traceId = 7;
    e.m_fileIndex = 3;
    e.m_arguments = {1, 2, 9};
    e.m_flags = LEF_ARGUMENTS | LEF_TRACE_ID | LEF_FILE_INDEX | (2 << LEF_ARG_SIZE_SHIFT);
    store.AddNewEvent(e);
  }

  const std::string first = folder / "first.lgr", second = folder / "second.lgr";
  ASSERT_EQ(doc.Save(first), 7);
  ASSERT_TRUE(doc.Load(first));
  ASSERT_EQ(store.GetEventCount(), 7u);
  EXPECT_EQ(store.m_nextSequence, 8u);
  DWORD highest = 0;
  for (auto& [id, text] : CStringPool::Instance().GetEntries()) highest = std::max(highest, id);
  EXPECT_EQ(CStringPool::Instance().GetNextId(), highest + 1);
  ASSERT_EQ(doc.Save(second), 7);
  EXPECT_EQ(ReadAll(first), ReadAll(second));

  std::lock_guard<std::recursive_mutex> guard(store.EventLock());
  const auto& ev = store.Events();
  EXPECT_EQ(ev[1].GetDisplayText(), std::string(300, 'L'));
  EXPECT_EQ(ev[2].m_comment.GetText(), "a comment");
  EXPECT_TRUE(ev[3].m_flags & LEF_BOOKMARK);
  EXPECT_TRUE(ev[3].m_comment.IsEmpty());
  int from = 0, to = 0;
  EXPECT_TRUE(ev[4].GetArrow(from, to));
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 2);
  EXPECT_EQ(ev[4].GetDetails(), "detail line");
  EXPECT_TRUE(ev[4].m_flags & LEF_DETAILS);
  EXPECT_TRUE(ev[4].m_flags & LEF_EXTRA);
  EXPECT_FALSE(ev[5].GetArrow(from, to));
  EXPECT_FALSE(ev[5].m_flags & LEF_EXTRA);
  // The trace event keeps its formatted text, resolved file, details and arrow.
  EXPECT_EQ(ev[6].m_port, nullptr);
  EXPECT_EQ(ev[6].GetDisplayText(), "hop 1");
  EXPECT_EQ(ev[6].GetFileName(true), "D:\\p\\probe.c");
  EXPECT_EQ(ev[6].GetDetails(), "n = 9");
  EXPECT_TRUE(ev[6].GetArrow(from, to));
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 2);
  EXPECT_EQ(ev[6].m_arguments, (std::vector<BYTE>{1, 2, 9}));
  EXPECT_EQ(ev[6].m_traceId, 7u);
  EXPECT_EQ(ev[6].m_fileIndex, 3u);
}

TEST_F(LgrFileTest, ViewFilterTravelsWithTheFile) {
  schemes.m_current.m_viewFilter.SetRules("3-", "2;4", "boot");
  Add(2, "x");
  const std::string path = folder / "vf.lgr";
  ASSERT_EQ(doc.Save(path), 1);
  schemes.m_current.m_viewFilter.SetRules("", "", "");
  ASSERT_TRUE(doc.Load(path));
  std::string s, l, t;
  schemes.m_current.m_viewFilter.GetRules(s, l, t);
  EXPECT_EQ(s, "3-");
  EXPECT_EQ(l, "2;4");
  EXPECT_EQ(t, "boot");
  EXPECT_TRUE(schemes.m_traceFlags[1]);
  EXPECT_FALSE(schemes.m_traceFlags[2]);
}

TEST_F(LgrFileTest, SaveCountWritesThatManyEvents) {
  for (int i = 0; i < 150; ++i) Add(1, "e" + std::to_string(i));
  const std::string path = folder / "prefix.lgr";
  EXPECT_EQ(doc.Save(path, 100), 100);
  EXPECT_EQ(doc.Save(folder / "more.lgr", 500), 150);  // never more than the store holds
  ASSERT_TRUE(doc.Load(path));
  EXPECT_EQ(store.GetEventCount(), 100u);
  EXPECT_EQ(store.m_nextSequence, 101u);
}

TEST_F(LgrFileTest, ReadsAHandBuiltVersion3File) {
  Bytes f;
  f.u8(3).text("1-").text("").text("x").count(2);
  f.u8(2).u32(1).u32(2).u16(7).u32(100).u16(5).u8(LEF_BOOKMARK).u32(10).u32(3);
  f.u8(1).u32(0).u32(0).u16(0).u32(0).u16(0).u8(LEF_ARGUMENTS).u32(41);  // no argument field in version 3
  f.count(3).text("three").u32(1).text("file.c").u32(2).text("a comment").u32(3);
  ASSERT_TRUE(doc.LoadFromMemory(f.b.data(), f.b.size()));

  std::lock_guard<std::recursive_mutex> guard(store.EventLock());
  const auto& ev = store.Events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].GetDisplayText(), "three");
  EXPECT_EQ(ev[0].GetFileName(true), "file.c");
  EXPECT_EQ(ev[0].m_comment.GetText(), "a comment");
  EXPECT_EQ(ev[0].m_flags, LEF_BOOKMARK | LEF_FILE_TEXT | LEF_TEXT);
  EXPECT_EQ(ev[0].m_sequence, 10u);
  EXPECT_EQ(ev[1].m_flags, LEF_ARGUMENTS);
  EXPECT_TRUE(ev[1].m_arguments.empty());
  EXPECT_EQ(store.m_nextSequence, 42u);
  EXPECT_EQ(CStringPool::Instance().GetNextId(), 4u);
  EXPECT_TRUE(store.m_levelPresent[0] && store.m_levelPresent[1]);
  std::string s, l, t;
  schemes.m_current.m_viewFilter.GetRules(s, l, t);
  EXPECT_EQ(s, "1-");
  EXPECT_EQ(t, "x");
}

TEST_F(LgrFileTest, ReadsHandBuiltVersion4And5Files) {
  Bytes v4;
  v4.u8(4).text("").text("").text("").count(1);
  v4.u8(5).u32(1).u32(0).u16(1).u32(2).u16(3).u16(LEF_ARGUMENTS | LEF_TRACE_ID | LEF_FILE_INDEX).u32(7);
  v4.u32(9).u32(4).count(3).raw(std::vector<BYTE>(12, 0xAB));  // count in 4-byte units
  v4.count(1).text("v4").u32(1);
  ASSERT_TRUE(doc.LoadFromMemory(v4.b.data(), v4.b.size()));
  {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    const CLogEvent& e = store.Events().at(0);
    EXPECT_EQ(e.m_arguments.size(), 12u);
    EXPECT_EQ(e.m_traceId, 9u);
    EXPECT_EQ(e.m_fileIndex, 4u);
    EXPECT_EQ(e.GetDisplayText(), "v4");
  }

  Bytes v5;
  v5.u8(5).text("").text("").text("").count(1);
  v5.u8(7).u32(1).u32(2).u16(9).u32(0).u16(0);
  v5.u16(LEF_BOOKMARK | LEF_COMMENT | LEF_ARGUMENTS | LEF_DETAILS | LEF_EXTRA).u16(LEX_ARROW).u32(3);
  v5.u32(4).count(2).raw({0x10, 0x20}).u32(5).u16(0x0403);
  v5.count(4).text("t").u32(1).text("f").u32(2).text("comment").u32(4).text("details").u32(5);
  ASSERT_TRUE(doc.LoadFromMemory(v5.b.data(), v5.b.size()));
  std::lock_guard<std::recursive_mutex> guard(store.EventLock());
  const CLogEvent& e = store.Events().at(0);
  EXPECT_EQ(e.m_arguments, (std::vector<BYTE>{0x10, 0x20}));
  EXPECT_EQ(e.m_comment.GetText(), "comment");
  EXPECT_EQ(e.GetDetails(), "details");
  EXPECT_EQ(e.m_arrow, 0x0403);
  EXPECT_EQ(e.m_extraFlags, LEX_ARROW);
  // A pool id the pool does not carry reads as empty text.
  EXPECT_EQ(e.GetFileName(false), "f");
}

// Handles outside the store (an event being built on the intake thread, say) hold
// pool ids while a file loads. The file's use of the same ids must not change what
// those handles say, and the loaded events keep the file's own texts.
TEST_F(LgrFileTest, HeldPoolIdsKeepTheirTextsAcrossALoad) {
  CPooledString live("live text");
  CPooledString same("file.c");
  CPooledString unnamed("not in the file");
  ASSERT_EQ(live.GetId(), 1u);
  ASSERT_EQ(same.GetId(), 2u);
  ASSERT_EQ(unnamed.GetId(), 3u);

  Bytes f;
  f.u8(5).text("").text("").text("").count(2);
  f.u8(2).u32(1).u32(2).u16(7).u32(0).u16(0).u16(0).u32(1);
  f.u8(3).u32(4).u32(3).u16(8).u32(0).u16(0).u16(0).u32(2);  // file id 3 has no text in the file
  f.count(3).text("from the file").u32(1).text("file.c").u32(2).text("fourth").u32(4);
  ASSERT_TRUE(doc.LoadFromMemory(f.b.data(), f.b.size()));

  EXPECT_EQ(live.GetText(), "live text");
  EXPECT_EQ(same.GetText(), "file.c");
  EXPECT_EQ(unnamed.GetText(), "not in the file");
  auto loaded = [&] {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    std::vector<std::string> out;
    for (const CLogEvent& e : store.Events()) {
      out.push_back(e.GetDisplayText());
      out.push_back(e.GetFileName(false));
    }
    return out;
  };
  const std::vector<std::string> expected = {"from the file", "file.c", "fourth", ""};
  EXPECT_EQ(loaded(), expected);

  // A new text takes none of the ids in use, and the loaded log saves and loads
  // back with the same texts.
  CPooledString fresh("new");
  for (DWORD id : {1u, 2u, 3u, 4u}) EXPECT_NE(fresh.GetId(), id);
  ASSERT_EQ(doc.Save(folder / "held.lgr"), 2);
  const std::vector<BYTE> saved = ReadAll(folder / "held.lgr");
  ASSERT_TRUE(doc.LoadFromMemory(saved.data(), saved.size()));
  EXPECT_EQ(loaded(), expected);
  EXPECT_EQ(live.GetText(), "live text");
  EXPECT_EQ(fresh.GetText(), "new");
}

Bytes Version1Header() {
  Bytes f;
  f.count(2).raw({'a', 'b'}).count(0).count(1).text("x").u32(0).u32(0);
  return f;
}

Bytes& Version1Event(Bytes& f, unsigned level, const std::string& text, const std::string& file = "") {
  return f.u16(0).u16(level).text(text).text(file).u16(5).u32(1000);
}

TEST_F(LgrFileTest, ReadsAHandBuiltVersion1File) {
  Bytes f = Version1Header();
  Version1Event(f, 0x0103, "first", "C:\\a.c");  // only the low byte of the level counts
  Version1Event(f, 0, "level zero");
  Version1Event(f, 11, "level eleven");
  Version1Event(f, 10, "last");
  f.u8(0x42);  // a damaged tail ends the log
  ASSERT_EQ(f.b[0], 2);  // the first byte is below 3: not the current layout
  ASSERT_TRUE(doc.LoadFromMemory(f.b.data(), f.b.size()));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"first", "last"}));
  std::lock_guard<std::recursive_mutex> guard(store.EventLock());
  EXPECT_EQ(store.Events()[0].m_level, 3);
  EXPECT_EQ(store.Events()[0].m_sequence, 1u);
  EXPECT_EQ(store.Events()[1].m_sequence, 2u);
  EXPECT_EQ(store.Events()[0].GetFileName(false), "a.c");
  EXPECT_EQ(store.m_nextSequence, 3u);
}

// An old file whose first byte happens to read as a current version: the
// current reader finds no events in it, and the old reader takes it whole.
TEST_F(LgrFileTest, AnOldFileThatStartsLikeACurrentOneReadsAsOld) {
  Bytes f;
  f.count(3).raw({0, 0, 0}).count(0).count(0).u32(0).u32(0);
  Version1Event(f, 1, "one");
  Version1Event(f, 2, "two");
  Version1Event(f, 3, "three");
  ASSERT_EQ(f.b[0], 3);
  LgrReadReport report;
  ASSERT_TRUE(doc.LoadFromMemory(f.b.data(), f.b.size(), &report)) << report.problem;
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(report.note.empty()) << report.note;
}

TEST_F(LgrFileTest, ASmallVersion1FileLoadsAllItsEvents) {
  Bytes f = Version1Header();
  for (int i = 0; i < 4; ++i) Version1Event(f, 1, std::string(1, static_cast<char>('a' + i)));
  ASSERT_LE(f.b.size(), 79u);
  ASSERT_TRUE(doc.LoadFromMemory(f.b.data(), f.b.size()));
  EXPECT_EQ(store.GetEventCount(), 4u);
}

TEST_F(LgrFileTest, ADamagedFileLoadsNothingAndKeepsTheCurrentLog) {
  // A file to damage: several events, comments, arguments.
  for (int i = 0; i < 5; ++i) Add(static_cast<BYTE>(1 + i), "event " + std::to_string(i), "f.c", 1);
  const std::string path = folder / "good.lgr";
  ASSERT_EQ(doc.Save(path), 5);
  const std::vector<BYTE> good = ReadAll(path);

  store.ClearStore();
  Add(1, "keep me");
  const std::vector<std::string> kept = Texts();

  // Every cut of the file is refused.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(doc.LoadFromMemory(good.data(), n)) << "cut at " << n;
    ASSERT_EQ(Texts(), kept) << "cut at " << n;
  }
  // Counts beyond what the file can hold are refused before anything is allocated.
  Bytes huge;
  huge.u8(5).text("").text("").text("").count(0xFFFFFFFF);
  EXPECT_FALSE(doc.LoadFromMemory(huge.b.data(), huge.b.size()));
  Bytes args;
  args.u8(5).text("").text("").text("").count(1);
  args.u8(1).u32(0).u32(0).u16(0).u32(0).u16(0).u16(LEF_ARGUMENTS).u32(1).count(0xFFFFFFF0);
  EXPECT_FALSE(doc.LoadFromMemory(args.b.data(), args.b.size()));
  Bytes pool;
  pool.u8(5).text("").text("").text("").count(0).count(0xFFFFFFFF);
  EXPECT_FALSE(doc.LoadFromMemory(pool.b.data(), pool.b.size()));
  // Unknown versions, and files that nothing reads.
  Bytes v6 = Bytes().u8(6).text("").text("").text("").count(0).count(0);
  EXPECT_FALSE(doc.LoadFromMemory(v6.b.data(), v6.b.size()));
  const std::string text = "just some text that is no log at all";
  EXPECT_FALSE(doc.LoadFromMemory(reinterpret_cast<const BYTE*>(text.data()), text.size()));
  EXPECT_FALSE(doc.Load(folder / "missing.lgr"));
  EXPECT_EQ(Texts(), kept);

  // The good file still loads.
  ASSERT_TRUE(doc.LoadFromMemory(good.data(), good.size()));
  EXPECT_EQ(store.GetEventCount(), 5u);
}

TEST_F(LgrFileTest, AFailedSaveKeepsThePreviousFile) {
  Add(1, "first");
  const std::string path = folder / "keep.lgr";
  ASSERT_EQ(doc.Save(path), 1);
  const std::vector<BYTE> before = ReadAll(path);
  EXPECT_EQ(doc.Save(folder / "no-such-folder/x.lgr"), -1);
  EXPECT_EQ(ReadAll(path), before);
}

// ---- Log To File ----

TEST_F(LgrFileTest, LogToFileAppendsReadableEvents) {
  Add(1, "saved one", "a.c", 1);
  Add(1, "shared text", "a.c", 2);
  const std::string path = folder / "log.lgr";
  ASSERT_TRUE(doc.LogToFileOn(path));
  EXPECT_TRUE(logToFile.IsOn());
  const std::vector<BYTE> savedPart = ReadAll(path);

  Add(2, "shared text", "a.c", 3);  // a text already in the saved pool
  Add(3, "new text", "b.c", 4);     // texts the running pool made after the save
  Add(3, "new text", "b.c", 5);     // the same texts again: carried once
  {
    CLogEvent e;
    e.m_level = 4;
    e.m_text.Assign("with comment");
    e.m_flags = LEF_BOOKMARK | LEF_COMMENT;
    e.m_comment.Assign("remember");
    e.m_details.Assign("more");
    e.m_arguments = {7, 8};
    e.m_flags |= LEF_ARGUMENTS;
    store.AddNewEvent(e);
  }
  doc.LogToFileOff();
  EXPECT_FALSE(logToFile.IsOn());

  // The saved part is untouched: the version-5 layout, then the blocks.
  const std::vector<BYTE> all = ReadAll(path);
  ASSERT_GT(all.size(), savedPart.size());
  EXPECT_TRUE(std::equal(savedPart.begin(), savedPart.end(), all.begin()));

  ASSERT_TRUE(doc.Load(path));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"saved one", "shared text", "shared text", "new text", "new text",
                                               "with comment"}));
  std::lock_guard<std::recursive_mutex> guard(store.EventLock());
  const auto& ev = store.Events();
  EXPECT_EQ(ev[3].GetFileName(false), "b.c");
  EXPECT_EQ(ev[4].m_line, 5);
  EXPECT_EQ(ev[5].m_comment.GetText(), "remember");
  EXPECT_EQ(ev[5].GetDetails(), "more");
  EXPECT_EQ(ev[5].m_arguments, (std::vector<BYTE>{7, 8}));
  EXPECT_EQ(store.m_nextSequence, 7u);
  // Ids given after the load never collide with the file's.
  DWORD highest = 0;
  for (auto& [id, text] : CStringPool::Instance().GetEntries()) highest = std::max(highest, id);
  EXPECT_GT(CStringPool::Instance().GetNextId(), highest);
}

TEST_F(LgrFileTest, EventsLoggedBeforeAKillAreReadable) {
  Add(1, "saved");
  const std::string path = folder / "killed.lgr";
  ASSERT_TRUE(doc.LogToFileOn(path));
  const size_t savedSize = ReadAll(path).size();
  std::vector<size_t> ends;  // file size after each appended event
  for (int i = 0; i < 4; ++i) {
    Add(2, "logged " + std::to_string(i));
    ends.push_back(ReadAll(path).size());  // each event is in the file at once
  }
  // The file as a killed Logger leaves it: Log To File still on, nothing closed.
  const std::vector<BYTE> snapshot = ReadAll(path);
  doc.LogToFileOff();
  ASSERT_EQ(snapshot.size(), ends.back());

  // Cut anywhere after the saved part: every complete block is read.
  for (size_t cut = savedSize; cut <= snapshot.size(); ++cut) {
    size_t complete = 0;
    while (complete < ends.size() && ends[complete] <= cut) ++complete;
    ASSERT_TRUE(doc.LoadFromMemory(snapshot.data(), cut)) << "cut at " << cut;
    EXPECT_EQ(store.GetEventCount(), 1 + complete) << "cut at " << cut;
  }
  std::vector<std::string> expected = {"saved", "logged 0", "logged 1", "logged 2", "logged 3"};
  EXPECT_EQ(Texts(), expected);
}

TEST_F(LgrFileTest, LogToFileStaysOffWhenTheFileCannotBeUsed) {
  Add(1, "x");
  EXPECT_FALSE(doc.LogToFileOn(folder / "missing-folder/log.lgr"));
  EXPECT_FALSE(logToFile.IsOn());
  EXPECT_FALSE(logToFile.Open(folder / "never-saved.lgr"));  // neither created nor truncated
  EXPECT_FALSE(logToFile.IsOn());
  // Loading another file turns Log To File off; the file being logged to is held
  // exclusively while it is on.
  const std::string other = folder / "other.lgr";
  ASSERT_EQ(doc.Save(other), 1);
  const std::string path = folder / "on.lgr";
  ASSERT_TRUE(doc.LogToFileOn(path));
  EXPECT_FALSE(doc.Load(path));
  EXPECT_TRUE(logToFile.IsOn());
  ASSERT_TRUE(doc.Load(other));
  EXPECT_FALSE(logToFile.IsOn());
}

// A damaged appended block is left out; the saved part and the blocks before
// it open, and the user is told.
TEST_F(LgrFileTest, ADamagedAppendedBlockIsLeftOutWithANote) {
  Add(1, "saved");
  const std::string path = folder / "bad-block.lgr";
  ASSERT_TRUE(doc.LogToFileOn(path));
  const size_t savedSize = ReadAll(path).size();
  Add(2, "appended");
  doc.LogToFileOff();
  std::vector<BYTE> bytes = ReadAll(path);
  // A complete block whose length is one byte longer than its record.
  bytes.push_back(0);
  bytes[savedSize] = static_cast<BYTE>(bytes[savedSize] + 1);
  store.ClearStore();
  Add(1, "current");
  LgrReadReport report;
  ASSERT_TRUE(doc.LoadFromMemory(bytes.data(), bytes.size(), &report));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"saved"}));
  EXPECT_NE(report.note.find("was left out; the 1 event before it was read."), std::string::npos) << report.note;
}

// Records appended after the pool in the plain layout (one record per event,
// no block around it), which readers stop before: the saved events open,
// however many records follow and whatever their first bytes say.
TEST_F(LgrFileTest, PlainRecordsAfterThePoolLeaveTheSavedEventsReadable) {
  Add(1, "first");
  Add(2, "second");
  Add(3, "third");
  const std::string path = folder / "plain-tail.lgr";
  ASSERT_EQ(doc.Save(path), 3);
  const std::vector<BYTE> saved = ReadAll(path);
  for (const int appended : {2, 100}) {
    SCOPED_TRACE(appended);
    CMemFile mem;
    {
      CArchive ar(&mem, CArchive::store);
      for (int i = 0; i < appended; ++i) {
        LgrEventFields fields;
        fields.level = 2;
        fields.textId = 1;
        fields.sequence = static_cast<DWORD>(4 + i);
        CLogEvent::WriteRecord(ar, fields);
      }
      ar.Close();
    }
    std::vector<BYTE> bytes = saved;
    const size_t tail = static_cast<size_t>(mem.GetLength());
    BYTE* written = mem.Detach();
    bytes.insert(bytes.end(), written, written + tail);
    std::free(written);
    store.ClearStore();
    LgrReadReport report;
    ASSERT_TRUE(doc.LoadFromMemory(bytes.data(), bytes.size(), &report)) << report.problem;
    EXPECT_EQ(Texts(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_NE(report.note.find("was left out; the 3 events before it were read."), std::string::npos) << report.note;
  }
}

}  // namespace
