// The log document: Save and Open through the document, a damaged file that
// keeps the open log, the prefix copy of save-and-clear, and Log To File with
// its menu states and the beep of Save and Save As while it is on.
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

TEST_F(PelDebugDocTest, ADamagedFileKeepsTheOpenLog) {
  Add(2, "kept");
  std::string bad = tmp / "bad.lgr";
  WriteAll(bad, {5, 0, 0, 0, 9, 0});
  nv::test::ScriptedMessageBoxes boxes({IDOK});
  EXPECT_FALSE(document->OnOpenDocument(bad.c_str()));
  EXPECT_EQ(Texts(), std::vector<std::string>{"kept"});
  EXPECT_FALSE(document->OnOpenDocument((tmp / "missing.lgr").c_str()));
  EXPECT_EQ(Texts(), std::vector<std::string>{"kept"});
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
