// The command usage counter (counting rules, the frequency threshold, the
// archive) and the menu sounds played by their worker.
#include <gtest/gtest.h>
#include <win/dialogtest.h>
#include <win/testsandbox.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kitcmdusagecount.h"
#include "kitmenusound.h"
#include "kitpopupmenu.h"

NV_TEST_SANDBOX();

namespace {

TEST(CmdUsageCount, CountsOnlyCommandsThatMatter) {
  CCmdUsageCount usage;
  usage.AddCmd(100);
  usage.AddCmd(100);
  usage.AddCmd(0);
  usage.AddCmd((UINT)-1);
  usage.AddCmd(0xF060);  // a system command
  CKitToolBar::SetCustomizeMode(TRUE);
  usage.AddCmd(100);
  CKitToolBar::SetCustomizeMode(FALSE);
  EXPECT_EQ(usage.GetCount(100), 2u);
  EXPECT_EQ(usage.GetTotal(), 2u);
  usage.Reset();
  EXPECT_EQ(usage.GetTotal(), 0u);
  EXPECT_EQ(usage.GetCount(100), 0u);
}

TEST(CmdUsageCount, FrequentMeansAboveTheThresholdPercentage) {
  CCmdUsageCount usage;
  EXPECT_FALSE(usage.IsFrequentlyUsedCmd(1)) << "nothing counted yet";
  EXPECT_TRUE(usage.HasEnoughInformation()) << "the minimum total starts at 0";
  for (int i = 0; i < 11; ++i) usage.AddCmd(1);
  for (int i = 0; i < 12; ++i) usage.AddCmd(2);
  for (int i = 0; i < 177; ++i) usage.AddCmd(3);
  ASSERT_EQ(usage.GetTotal(), 200u);
  EXPECT_FALSE(usage.IsFrequentlyUsedCmd(1)) << "5 % is not above 5 %";
  EXPECT_TRUE(usage.IsFrequentlyUsedCmd(2)) << "6 %";
  EXPECT_TRUE(usage.SetOptions(10, 99));
  EXPECT_FALSE(usage.SetOptions(10, 100));
  EXPECT_FALSE(usage.IsFrequentlyUsedCmd(3)) << "88 % under a 99 % threshold";
  EXPECT_TRUE(usage.SetOptions(300, 5));
  EXPECT_FALSE(usage.HasEnoughInformation());
  EXPECT_TRUE(usage.SetOptions(0, 5));
}

TEST(CmdUsageCount, ArchiveRoundTrip) {
  CCmdUsageCount usage;
  usage.AddCmd(7);
  usage.AddCmd(7);
  usage.AddCmd(9);
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    usage.Serialize(ar);
    ar.Close();
  }
  file.SeekToBegin();
  BYTE head[6] = {};
  ASSERT_EQ(file.Read(head, 6), 6u);
  EXPECT_EQ(head[0], 3) << "the total first, 32 bits";
  EXPECT_EQ(head[4], 2) << "then the map's 16-bit count";
  file.SeekToBegin();
  CCmdUsageCount back;
  {
    CArchive ar(&file, CArchive::load);
    back.Serialize(ar);
  }
  EXPECT_EQ(back.GetTotal(), 3u);
  EXPECT_EQ(back.GetCount(7), 2u);
  EXPECT_EQ(back.GetCount(9), 1u);
}

// The sound aliases point at files so that the sink hears them.
void PointSoundAliasesAtFiles() {
  for (const char* alias : {"MenuPopup", "MenuCommand"}) {
    HKEY key = nullptr;
    const std::string path = std::string("AppEvents\\Schemes\\Apps\\.Default\\") + alias + "\\.Current";
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      ADD_FAILURE() << path;
    const std::string file = std::string("/tmp/") + alias + ".wav";
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                  static_cast<DWORD>(file.size() + 1));
    RegCloseKey(key);
  }
}

TEST(MenuSound, RequestsArePlayedByTheWorker) {
  PointSoundAliasesAtFiles();
  nv::test::SoundRecorder sounds;
  // How many sounds of the name the sink heard, once it heard `count`
  // (or after a generous wait).
  auto heard = [&](const std::string& name, size_t count) {
    size_t n = 0;
    for (int i = 0; i < 1000; ++i) {
      n = 0;
      for (const auto& s : sounds.Sounds()) n += s.name.find(name) != std::string::npos;
      if (n >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return n;
  };
  PlayMenuSound(2);
  EXPECT_EQ(heard("MenuPopup", 1), 1u);
  PlayMenuSound(1);
  EXPECT_EQ(heard("MenuCommand", 1), 1u);

  // With the setting off nothing is asked for: the next sound heard after
  // it is the command sound asked for afterwards.
  CKitPopupMenu::EnableMenuSound(FALSE);
  PlayMenuSound(2);
  CKitPopupMenu::EnableMenuSound(TRUE);
  PlayMenuSound(1);
  EXPECT_EQ(heard("MenuCommand", 2), 2u);
  EXPECT_EQ(heard("MenuPopup", 1), 1u);
}

// A sound being played holds the worker inside the sink; a request made
// meanwhile must be the next sound heard, round after round, not wiped when
// the worker finishes the one it plays.
TEST(MenuSound, ARequestMadeWhileASoundPlaysIsPlayedNext) {
  PointSoundAliasesAtFiles();
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool playing = false;  // the worker waits in the sink
    bool release = false;
    std::vector<std::string> heard;
  };
  // It outlives the test: a worker left in the sink by a failure still finds it.
  static Gate gate;
  gate.heard.clear();
  gate.release = false;
  NvSetSoundSink(
      [](void* ctx, const NvSoundEvent* sound) {
        auto* g = static_cast<Gate*>(ctx);
        std::unique_lock<std::mutex> lock(g->m);
        g->heard.push_back(sound->name != nullptr ? sound->name : "");
        g->playing = true;
        g->cv.notify_all();
        g->cv.wait_for(lock, std::chrono::seconds(30), [g] { return g->release; });
        g->release = false;
        g->playing = false;
        g->cv.notify_all();
      },
      &gate);
  const auto waitFor = [](const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(gate.m);
    return gate.cv.wait_for(lock, std::chrono::seconds(30), done);
  };
  const auto release = [] {
    std::lock_guard<std::mutex> lock(gate.m);
    gate.release = true;
    gate.cv.notify_all();
  };
  for (int round = 0; round < 20; ++round) {
    size_t before = 0;
    {
      std::lock_guard<std::mutex> lock(gate.m);
      before = gate.heard.size();
    }
    PlayMenuSound(2);
    ASSERT_TRUE(waitFor([&] { return gate.playing && gate.heard.size() == before + 1; })) << "round " << round;
    PlayMenuSound(1);  // while the popup sound plays
    release();
    ASSERT_TRUE(waitFor([&] { return gate.playing && gate.heard.size() == before + 2; }))
        << "round " << round << ": the request made meanwhile was lost";
    EXPECT_NE(gate.heard[before + 1].find("MenuCommand"), std::string::npos) << "round " << round;
    release();
    ASSERT_TRUE(waitFor([&] { return !gate.playing; })) << "round " << round;
  }
  NvSetSoundSink(nullptr, nullptr);
}

}  // namespace
