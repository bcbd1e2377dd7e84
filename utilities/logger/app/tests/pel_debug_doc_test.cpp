// The log document: Save and Open through the document, a damaged file that
// keeps the open log, the prefix copy of save-and-clear, and Log To File with
// its menu states and the beep of Save and Save As while it is on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <win/dialogtest.h>
#include <win/testsandbox.h>

#include <filesystem>
#include <string>
#include <vector>

#include "logger/LgrFile.h"
#include "logger/PelDebugDoc.h"
#include "RecordingCmdUI.h"
#include "logger_test_support.h"

namespace {

class PelDebugDocTest : public ::testing::Test, public LgrFixture {
 protected:
  void SetUp() override {
    CPelDebugDoc::SetContext({&doc, &logToFile});
    document = new CPelDebugDoc;
  }
  void TearDown() override {
    logToFile.Close();
    delete document;
  }
  long CountInFile(const std::string& path) {
    LgrImage image;
    std::vector<BYTE> bytes = ReadAll(path);
    return CLgrFile::Parse(bytes.data(), bytes.size(), image) ? static_cast<long>(image.events.size()) : -1;
  }

  TempFolder tmp;
  CPelDebugDoc* document = nullptr;
};

TEST_F(PelDebugDocTest, SaveAndOpenThroughTheDocument) {
  Add(2, "one");
  Add(3, "two");
  std::string path = tmp / "log.lgr";
  document->SetPathName(path.c_str(), FALSE);
  document->OnFileSave();
  EXPECT_EQ(CountInFile(path), 2);
  Add(2, "three");
  ASSERT_TRUE(document->OnOpenDocument(path.c_str()));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two"}));
  Add(4, "next");
  std::lock_guard<std::recursive_mutex> guard(store.EventLock());
  EXPECT_EQ(store.Events().back().m_sequence, 3u);  // numbering goes on after the loaded events
}

// A file that cannot be opened keeps the open log, and its message names the
// file and what is wrong with it: where the file says how much it holds, what
// of that could be read.
TEST_F(PelDebugDocTest, ADamagedFileKeepsTheOpenLogAndIsNamedWithItsFault) {
  // A sound log of three events, and its bytes cut at several places.
  for (int i = 0; i < 3; ++i) Add(2, "saved " + std::to_string(i), "main.c", 7);
  const std::string sound = tmp / "sound.lgr";
  ASSERT_EQ(doc.Save(sound), 3);
  const std::vector<BYTE> whole = ReadAll(sound);
  LgrImage image;
  LgrReadReport report;
  ASSERT_TRUE(CLgrFile::Parse(whole.data(), whole.size(), image, &report));
  ASSERT_EQ(image.pool.size(), 3u + 1u);  // three texts and the file name
  const size_t poolBytes = 2 + 3 * (1 + 7 + 4) + (1 + 6 + 4);
  std::vector<BYTE> garbage(1024);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<BYTE>(i);

  struct Case {
    const char* name;
    std::vector<BYTE> bytes;  // none: the file is not there
    const char* problem;      // a regular expression
  } cases[] = {
      {"missing", {}, "The file is not there\\."},
      {"empty", std::vector<BYTE>{}, "The file is empty\\."},
      {"count beyond its size", {5, 0, 0, 0, 9, 0}, "It says it holds 9 events, more than its 6 bytes can hold\\."},
      {"cut in its events", std::vector<BYTE>(whole.begin(), whole.end() - static_cast<long>(poolBytes) - 5),
       "It says it holds 3 events; [0-2] could be read, then it is cut short or damaged\\."},
      {"cut in its texts", std::vector<BYTE>(whole.begin(), whole.end() - static_cast<long>(poolBytes) + 14),
       "Its 3 events could be read, and [0-3] of the 4 texts they use; then it is cut short or damaged\\."},
      {"not a log", garbage, "It is not a log file that this Logger reads\\."},
  };
  Add(2, "kept");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp / (std::string(c.name) + ".lgr");
    if (std::string(c.name) != "missing") WriteAll(path, c.bytes);
    nv::test::ScriptedMessageBoxes boxes({IDOK});
    EXPECT_FALSE(document->OnOpenDocument(path.c_str()));
    EXPECT_EQ(Texts().back(), "kept");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::string text = boxes.Boxes()[0].text;
    const std::string head = "Failed to open document.\n\n" + path + "\n";
    ASSERT_EQ(text.substr(0, head.size()), head);
    EXPECT_THAT(text.substr(head.size()), ::testing::MatchesRegex(c.problem));
  }
}

// A log whose last appended event was cut short (the Logger was killed while
// logging to it) opens with the events before it, and says so.
TEST_F(PelDebugDocTest, ATornTailOpensWhatCameBeforeAndSaysSo) {
  Add(2, "saved");
  const std::string path = tmp / "live.lgr";
  document->SetPathName(path.c_str(), FALSE);
  document->OnLogToFile();
  ASSERT_TRUE(document->IsLogToFileOn());
  Add(3, "appended");
  document->OnLogToFile();
  std::vector<BYTE> bytes = ReadAll(path);
  bytes.resize(bytes.size() - 3);
  WriteAll(path, bytes);
  nv::test::ScriptedMessageBoxes boxes({IDOK});
  ASSERT_TRUE(document->OnOpenDocument(path.c_str()));
  EXPECT_EQ(Texts(), std::vector<std::string>{"saved"});
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            path + "\nThe last event appended to it while logging was cut short; the 1 event before it was read.");
}

TEST_F(PelDebugDocTest, PrefixCopyKeepsTheDocumentsName) {
  for (int i = 0; i < 3; ++i) Add(2, "e" + std::to_string(i));
  document->SetPathName((tmp / "mine.lgr").c_str(), FALSE);
  ASSERT_TRUE(document->SavePrefixCopy(tmp / "series1.lgr", 2));
  EXPECT_EQ(CountInFile(tmp / "series1.lgr"), 2);
  ASSERT_TRUE(document->SavePrefixCopy(tmp / "series2.lgr", 0));
  EXPECT_EQ(CountInFile(tmp / "series2.lgr"), 3);
  EXPECT_EQ(std::filesystem::path(std::string(document->GetPathName())).filename(), "mine.lgr");
  EXPECT_EQ(document->m_saveCount, -1);
}

TEST_F(PelDebugDocTest, LogToFileAndTheMenuStates) {
  nv::test::SoundRecorder sounds;
  Add(2, "before");
  std::string path = tmp / "live.lgr";
  document->SetPathName(path.c_str(), FALSE);
  auto states = [&] {
    RecordingCmdUI save(ID_FILE_SAVE), log(ID_TRACE_LOG_TO_FILE);
    document->OnUpdateFileSave(&save);
    document->OnUpdateLogToFile(&log);
    return std::to_string(save.enabled) + "/" + std::to_string(log.checked);
  };
  EXPECT_EQ(states(), "1/0");
  document->OnLogToFile();
  ASSERT_TRUE(document->IsLogToFileOn());
  EXPECT_EQ(states(), "0/1");
  Add(3, "while logging");
  // Save and Save As beep and change nothing; the events still reach the file.
  document->OnFileSave();
  document->OnFileSaveAs();
  EXPECT_EQ(sounds.Sounds().size(), 2u);
  document->OnLogToFile();
  EXPECT_FALSE(document->IsLogToFileOn());
  EXPECT_EQ(states(), "1/0");
  LgrImage image;
  std::vector<BYTE> bytes = ReadAll(path);
  ASSERT_TRUE(CLgrFile::Parse(bytes.data(), bytes.size(), image));
  EXPECT_EQ(image.events.size(), 2u);
  EXPECT_EQ(image.savedEvents, 1u);
  // A new document ends Log To File and empties the log.
  document->OnLogToFile();
  ASSERT_TRUE(document->IsLogToFileOn());
  document->DeleteContents();
  EXPECT_FALSE(document->IsLogToFileOn());
  EXPECT_EQ(store.GetEventCount(), 0u);
}

}  // namespace
