// Beep and PlaySound: the answers the caller gets and what reaches the sound sink.
#include <win/registry.h>

#include <fstream>

#include "shell_test_support.h"

// Checks two results of each sound call: the answer the caller gets and the event that reaches a
// sink callback. The fixture installs the sink before each test and removes it afterwards, and the
// sink appends a copy of each event to a list that the tests then read. Aliases are set up as
// registry keys naming files in a sandbox folder, so whether a sound can be found depends on what
// the test wrote.
NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

struct Heard {
  UINT kind;
  UINT type;
  DWORD frequency;
  DWORD duration;
  std::string name;
  bool hasName;
};

class Sound : public ::testing::Test {
 protected:
  void SetUp() override { NvSetSoundSink(&Sound::Sink, this); }
  // The sink holds a raw pointer to this fixture, so it must be removed before the object goes.
  void TearDown() override { NvSetSoundSink(nullptr, nullptr); }
  static void CALLBACK Sink(void* ctx, const NvSoundEvent* e) {
    // A std::string cannot be built from a null pointer, so a missing name is stored as "" and
    // hasName keeps the two apart.
    static_cast<Sound*>(ctx)->heard_.push_back(
        {e->kind, e->type, e->frequency, e->duration, e->name ? e->name : "", e->name != nullptr});
  }
  void SetAlias(const char* alias, const std::string& file) {
    std::string key = std::string("AppEvents\\Schemes\\Apps\\.Default\\") + alias + "\\.Current";
    HKEY h;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // The null value name writes the key's default value, and the size counts the terminating NUL,
    // as REG_SZ data requires.
    RegSetValueEx(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                  static_cast<DWORD>(file.size() + 1));
    RegCloseKey(h);
  }
  std::vector<Heard> heard_;
};

TEST_F(Sound, BeepsReachTheSinkWithinTheAudibleRange) {
  EXPECT_TRUE(Beep(750, 300));
  // Clears the last error so that the code checked below can only come from the rejected Beep.
  SetLastError(0);
  EXPECT_FALSE(Beep(36, 100));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(Beep(32768, 100));
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));  // the simple beep, from the message-box module
  // Four calls but two events: 36 and 32768 lie just outside the range 37 to 32767, and a rejected
  // beep must not reach the sink.
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_EQ(heard_[0].kind, static_cast<UINT>(NV_SOUND_BEEP));
  EXPECT_EQ(heard_[0].frequency, 750u);
  EXPECT_EQ(heard_[0].duration, 300u);
  EXPECT_EQ(heard_[1].kind, static_cast<UINT>(NV_SOUND_MESSAGEBEEP));
  EXPECT_EQ(heard_[1].type, 0xFFFFFFFFu);
}

TEST_F(Sound, PlaySoundAnswersAsTheSoundCanBeFoundAndReportsEveryRequest) {
  std::string dir = nv::test::Sandbox::FreshDir("sounds");
  std::string wav = dir + "/click.wav";
  // The temporary stream closes at the end of this statement, so the file is complete before any
  // sound is played.
  std::ofstream(wav) << "RIFF";
  SetAlias("MenuCommand", wav);
  SetAlias("SystemAsterisk", wav);
  SetAlias("Broken", dir + "/gone.wav");  // set, but the file is not there

  const DWORD menu = SND_ALIAS | SND_NOWAIT | SND_NODEFAULT;
  struct Case {
    const char* what;
    LPCSTR sound;
    DWORD flags;
    BOOL result;
    const char* heardName;  // nullptr: reported without a name
  };
  // The two MenuPopup rows differ in SND_NODEFAULT: without it the default sound turns FALSE into
  // TRUE, yet the requested name is still the one reported.
  const Case cases[] = {
      {"alias set", "MenuCommand", menu, TRUE, "MenuCommand"},
      {"alias not set, no default", "MenuPopup", menu, FALSE, "MenuPopup"},
      {"alias not set, default", "MenuPopup", SND_ALIAS, TRUE, "MenuPopup"},
      {"alias file gone", "Broken", menu, FALSE, "Broken"},
      {"file", wav.c_str(), SND_FILENAME | SND_NODEFAULT, TRUE, wav.c_str()},
      {"missing file", "/nowhere/x.wav", SND_FILENAME | SND_NODEFAULT, FALSE, "/nowhere/x.wav"},
      {"neither flag: alias first", "MenuCommand", SND_NODEFAULT, TRUE, "MenuCommand"},
      {"neither flag: then a file", wav.c_str(), SND_NODEFAULT, TRUE, wav.c_str()},
      {"alias id", reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(SND_ALIAS_SYSTEMASTERISK)),
       SND_ALIAS_ID | SND_NODEFAULT, TRUE, "SystemAsterisk"},
      {"resource missing", reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(5)), SND_RESOURCE | SND_NODEFAULT, FALSE,
       "#5"},
      {"purge", nullptr, SND_PURGE, TRUE, nullptr},
      {"stop", nullptr, 0, TRUE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case empty, so the count of one below also proves that failed requests are
    // reported exactly once.
    heard_.clear();
    EXPECT_EQ(PlaySound(c.sound, nullptr, c.flags), c.result);
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].kind, static_cast<UINT>(NV_SOUND_PLAYSOUND));
    EXPECT_EQ(heard_[0].type, c.flags);
    EXPECT_EQ(heard_[0].hasName, c.heardName != nullptr);
    if (c.heardName) {
      EXPECT_EQ(heard_[0].name, c.heardName);
    }
  }
}

TEST_F(Sound, WithoutASinkNothingIsHeardAndAnswersStay) {
  NvSetSoundSink(nullptr, nullptr);
  EXPECT_TRUE(Beep(440, 10));
  EXPECT_FALSE(PlaySound("NotSetAnywhere", nullptr, SND_ALIAS | SND_NODEFAULT));
  EXPECT_TRUE(heard_.empty());
}

}  // namespace
