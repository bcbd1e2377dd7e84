// Save-and-clear: the series names and their ini file, the step, and its failure path.
#include <gtest/gtest.h>

#include <win/profile.h>

#include <mfc/archive.h>
#include <mfc/file.h>

#include <atomic>
#include <thread>

#include "logger_test_support.h"
#include "logger/SaveAndClear.h"

namespace {

class SaveAndClearTest : public ::testing::Test, public LgrFixture {
 protected:
  void SetUp() override {
    settings.m_folder = folder.path().string();
    store.SetSaveAndClear(&settings);
  }

  CSaveAndClear::Saver Saver() {
    return [this](const std::string& path, DWORD count, DWORD& written) {
      long n = doc.SavePrefixCopy(path, count);
      if (n < 0) return false;
      written = static_cast<DWORD>(n);
      return true;
    };
  }

  TempFolder folder;
  CSaveAndClear settings;
};

TEST_F(SaveAndClearTest, SeriesNamesAndIniFile) {
  EXPECT_EQ(settings.GetSeriesFolder(), folder.path().string() + "\\");
  EXPECT_EQ(settings.GetSeriesFileName(), folder.path().string() + "\\AutoSave Session 01 - #0001.lgr");
  EXPECT_EQ(settings.GetSeriesIniPath(), folder.path().string() + "\\AutoSave.ini");
  settings.m_prefix = "Run";
  settings.m_fileCounter = 3;
  EXPECT_EQ(settings.GetSeriesFileName(), folder.path().string() + "\\Run Session 01 - #0003.lgr");
  EXPECT_EQ(settings.GetSeriesIniPath(), folder.path().string() + "\\Run.ini");
  settings.m_prefix = "";
  EXPECT_EQ(settings.GetSeriesIniPath(), folder.path().string() + "\\AutoSave.ini");
  settings.m_folder = folder.path().string() + "\\";
  EXPECT_EQ(settings.GetSeriesFolder(), folder.path().string() + "\\");
  settings.m_folder.clear();
  EXPECT_EQ(settings.GetSeriesFolder().back(), '\\');  // the current directory
}

TEST_F(SaveAndClearTest, TheStepSavesTheOldestEventsAndKeepsTheRest) {
  settings.m_active = true;
  settings.m_count = 100;
  int rebuilt = 0;
  for (int i = 1; i <= 101; ++i) Add(1, "event " + std::to_string(i));
  ASSERT_TRUE(store.m_autoSavePending);

  std::string saved;
  EXPECT_EQ(settings.Step(store, settings.m_count, Saver(), {}, &saved), CSaveAndClear::StepResult::Saved);
  EXPECT_EQ(saved, folder.path().string() + "\\AutoSave Session 01 - #0001.lgr");
  EXPECT_FALSE(store.m_autoSavePending);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"event 101"}));
  EXPECT_EQ(settings.m_fileCounter, 2);
  // Without a view to rebuild them, the rows follow their events.
  EXPECT_EQ(store.Shown(), (std::vector<DWORD>{0}));

  // With a view, it rebuilds its rows under the event lock.
  Add(1, "event 102");
  ASSERT_EQ(settings.Step(store, 1, Saver(), [&] { ++rebuilt; }), CSaveAndClear::StepResult::Saved);
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"event 102"}));

  ASSERT_TRUE(doc.Load(folder / "AutoSave Session 01 - #0001.lgr"));
  EXPECT_EQ(store.GetEventCount(), 100u);
}

TEST_F(SaveAndClearTest, CountZeroSavesAllButNotWhatArrivesDuringTheSave) {
  for (int i = 0; i < 3; ++i) Add(1, "before " + std::to_string(i));
  auto saver = [this](const std::string& path, DWORD count, DWORD& written) {
    long n = doc.SavePrefixCopy(path, count);
    // Events that the intake adds while the file is written stay in the store.
    Add(1, "during 1");
    Add(1, "during 2");
    written = static_cast<DWORD>(n);
    return n >= 0;
  };
  EXPECT_EQ(settings.Step(store, 0, saver), CSaveAndClear::StepResult::Saved);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"during 1", "during 2"}));
}

// A failed save keeps the events and is reported once; the automatic saves
// stop there instead of failing again at every new event, until the settings
// are set again or a save asked for otherwise (a peer's) succeeds.
TEST_F(SaveAndClearTest, AFailedSaveKeepsTheEventsReportsOnceAndHoldsTheTrigger) {
  settings.Configure(true, 2, folder / "not-yet", "AutoSave");
  for (int i = 0; i < 3; ++i) Add(1, "e" + std::to_string(i));
  ASSERT_TRUE(store.m_autoSavePending);

  EXPECT_EQ(settings.Step(store, 2, Saver()), CSaveAndClear::StepResult::Failed);
  EXPECT_EQ(store.GetEventCount(), 3u);
  EXPECT_EQ(settings.m_fileCounter, 1);
  EXPECT_FALSE(settings.m_sessionUsed);
  EXPECT_FALSE(store.m_autoSavePending);
  for (int i = 3; i < 6; ++i) Add(1, "e" + std::to_string(i));
  EXPECT_FALSE(store.m_autoSavePending) << "a held failure posts no new save";
  EXPECT_EQ(store.GetEventCount(), 6u);

  // A save asked for all the same fails again without a second report.
  EXPECT_EQ(settings.Step(store, 0, Saver()), CSaveAndClear::StepResult::FailedAgain);
  EXPECT_EQ(store.GetEventCount(), 6u);

  // The same settings set again: the trigger tries once more, and its failure
  // is the first since they were set.
  settings.Configure(true, 2, settings.m_folder, settings.m_prefix);
  Add(1, "e6");
  EXPECT_TRUE(store.m_autoSavePending);
  EXPECT_EQ(settings.Step(store, 2, Saver()), CSaveAndClear::StepResult::Failed);
  Add(1, "e7");
  EXPECT_FALSE(store.m_autoSavePending);

  // A save that succeeds (the folder is there now) lets the trigger go on.
  ASSERT_TRUE(std::filesystem::create_directory(settings.m_folder));
  EXPECT_EQ(settings.Step(store, 2, Saver()), CSaveAndClear::StepResult::Saved);
  EXPECT_EQ(store.GetEventCount(), 6u);
  Add(1, "e8");
  EXPECT_TRUE(store.m_autoSavePending);
  // After a success a new failure is reported again.
  std::filesystem::remove_all(settings.m_folder);
  EXPECT_EQ(settings.Step(store, 2, Saver()), CSaveAndClear::StepResult::Failed);
  // A new log ends the session and what it held: the next failure (a peer's
  // save into the same missing folder) is the first of the new session.
  settings.EndSession();
  EXPECT_FALSE(settings.m_heldByFailure);
  EXPECT_EQ(settings.Step(store, 0, Saver()), CSaveAndClear::StepResult::Failed);
}

TEST_F(SaveAndClearTest, SessionsNumberTheSeries) {
  DWORD written = 0;
  auto saver = Saver();
  settings.m_active = true;
  Add(1, "a");
  ASSERT_EQ(settings.Step(store, 0, saver), CSaveAndClear::StepResult::Saved);
  Add(1, "b");
  ASSERT_EQ(settings.Step(store, 0, saver), CSaveAndClear::StepResult::Saved);
  EXPECT_TRUE(std::filesystem::exists(folder / "AutoSave Session 01 - #0002.lgr"));

  settings.EndSession();  // File New
  EXPECT_FALSE(settings.m_active);
  EXPECT_EQ(settings.m_fileCounter, 1);
  const std::string ini = settings.GetSeriesIniPath();
  EXPECT_EQ(GetPrivateProfileInt("General", "SaveAndClear_Session", 0, ini.c_str()), 2u);
  EXPECT_EQ(settings.GetSeriesFileName(), folder.path().string() + "\\AutoSave Session 02 - #0001.lgr");

  // A session that wrote no file leaves the number alone.
  settings.m_active = true;
  settings.EndSession();
  EXPECT_EQ(GetPrivateProfileInt("General", "SaveAndClear_Session", 0, ini.c_str()), 2u);
  (void)written;
}

}  // namespace

namespace {

struct QuietHost : IEventStoreHost {
  void PostViewMessage(UINT, WPARAM) override {}
  void SendCriticalCommand(const std::string&, const std::string&, int, int) override {}
  void DebugOutput(const std::string&) override {}
};

// The intake thread adds events while the user-interface thread saves and clears and
// rebuilds its rows: no event is lost or saved twice, and no row ever names an event
// past the end of the store.
TEST(SaveAndClearConcurrency, IntakeAndSaveAndClearMeetSafely) {
  LgrFixture f;
  QuietHost host;
  CSaveAndClear settings;
  settings.m_active = true;
  settings.m_count = 50;
  f.store.SetSaveAndClear(&settings);
  f.store.SetHost(&host);
  f.schemes.m_current.m_viewFilter.SetRules(nullptr, "1-7", nullptr);  // most rows listed

  constexpr DWORD kEvents = 20000;
  std::atomic<bool> done{false};
  std::thread intake([&] {
    for (DWORD i = 0; i < kEvents; ++i) {
      CLogEvent e;
      e.m_level = static_cast<BYTE>(1 + i % 8);
      e.m_text.Assign("event " + std::to_string(i % 97));
      f.store.AddNewEvent(e);
    }
    done = true;
  });

  std::vector<DWORD> saved;
  bool rowsValid = true;
  auto saver = [&](const std::string&, DWORD count, DWORD& written) {
    CMemFile mem;
    {
      // The writer takes the event lock per event: the intake keeps adding meanwhile.
      CArchive ar(&mem, CArchive::store);
      written = CLgrFile::Write(ar, f.store, f.schemes.m_current.m_viewFilter, count == 0 ? -1 : static_cast<long>(count));
      ar.Close();
    }
    std::lock_guard<std::recursive_mutex> guard(f.store.EventLock());
    for (DWORD i = 0; i < written; ++i) saved.push_back(f.store.Events()[i].m_sequence);
    return true;
  };
  auto rebuild = [&] {
    std::lock_guard<std::recursive_mutex> shown(f.store.ShownLock());
    auto& rows = f.store.Shown();
    rows.clear();
    const auto& events = f.store.Events();
    for (DWORD i = 0; i < events.size(); ++i)
      if (f.schemes.m_current.m_viewFilter.Matches(events[i])) rows.push_back(i);
  };
  auto checkRows = [&] {
    std::lock_guard<std::recursive_mutex> events(f.store.EventLock());
    std::lock_guard<std::recursive_mutex> shown(f.store.ShownLock());
    for (DWORD row : f.store.Shown()) rowsValid = rowsValid && row < f.store.Events().size();
  };
  auto step = [&] {
    checkRows();
    settings.Step(f.store, settings.m_count, saver, rebuild);
    checkRows();
  };
  while (!done) {
    if (f.store.m_autoSavePending) step();
    std::this_thread::yield();
  }
  intake.join();
  if (f.store.m_autoSavePending) step();

  EXPECT_TRUE(rowsValid);
  std::vector<DWORD> all = saved;
  {
    std::lock_guard<std::recursive_mutex> guard(f.store.EventLock());
    for (const CLogEvent& e : f.store.Events()) all.push_back(e.m_sequence);
  }
  ASSERT_EQ(all.size(), kEvents);
  for (DWORD i = 0; i < kEvents; ++i) ASSERT_EQ(all[i], i + 1);
  EXPECT_GT(saved.size(), 0u);
}

}  // namespace
