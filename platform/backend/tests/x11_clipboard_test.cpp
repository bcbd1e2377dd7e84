// The display's clipboard against other programs that answer badly, on a
// private X server: a paste never waits longer than one read's deadline,
// whatever the owner of CLIPBOARD does; an owner that never answers is
// waited for once, not again at each of its takes; a text above the largest
// the suite takes is refused whole, never cut; a query of formats does not
// copy the text; and text copied in a program outlives the program when the
// desktop runs a clipboard manager.
//
// The programs on the other side are the test kit's (xclipboardtest.h); the
// tests wait for their reports, and stop this process's clock where a read's
// deadline must not pass before the test moves it.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <win/clipboard.h>
#include <win/display.h>
#include <win/kernel.h>
#include <win/testing.h>
#include <win/user.h>
#include <win/xclipboardtest.h>
#include <win/xservertest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define NV_COUNTS_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NV_COUNTS_ALLOCATIONS 1
#endif
#endif

#ifdef NV_COUNTS_ALLOCATIONS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

using nv::test::XClipboardManager;
using nv::test::XHostileClipboardOwner;

std::unique_ptr<nv::test::PrivateXServer> g_server;
std::string g_skip;

class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    g_server = std::make_unique<nv::test::PrivateXServer>(640, 480);
    if (!g_server->Ok()) {
      g_skip = g_server->Why();
      return;
    }
    setenv("DISPLAY", g_server->Display().c_str(), 1);
    setenv("NORVALE_DISPLAY", "x11", 1);
  }
  void TearDown() override { g_server.reset(); }
};

const auto* g_env = ::testing::AddGlobalTestEnvironment(new XServer);

#define NEED_X()                                 \
  do {                                           \
    if (!g_skip.empty()) GTEST_SKIP() << g_skip; \
  } while (0)

// How long the test waits for a report: generous, for a busy machine.
constexpr int kWaitMs = 20000;
// A question that must not wait for the owner returns well inside the 3 s
// that a read may take.
constexpr int kPromptMs = 2000;

// Waits in real time (the test may have stopped this process's clock) until
// `done` holds; false after ms milliseconds.
bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    poll(nullptr, 0, 2);
  }
}

// This process's clock stands still while it lives: a read's deadline
// passes only when the test moves the clock.
struct StoppedClock {
  StoppedClock() { NvClockSetManual(TRUE); }
  ~StoppedClock() { NvClockSetManual(FALSE); }
  // Past the deadline of any read under way.
  void PassEveryDeadline() { NvClockAdvance(60 * 1000); }
};

// This process hears what the server said so far (a new owner of CLIPBOARD).
void HearTheServer() { nv::display::Current().Sync(); }

// A question to the clipboard on a thread of its own, so that the test sees
// whether it returns. One that is still waiting when the test ends is left
// to itself.
class Asking {
 public:
  explicit Asking(std::function<BOOL()> question) : state_(std::make_shared<State>()) {
    std::thread([s = state_, question] {
      s->result = question();
      s->done = true;
    }).detach();
  }
  bool Done() const { return state_->done; }
  BOOL Result() const { return state_->result; }

 private:
  struct State {
    std::atomic<bool> done{false};
    std::atomic<BOOL> result{FALSE};
  };
  std::shared_ptr<State> state_;
};

BOOL TextOffered() { return IsClipboardFormatAvailable(CF_TEXT); }

// What the suite pastes as CF_TEXT ("<none>" when nothing).
std::string SuitePastes() {
  if (!OpenClipboard(nullptr)) return "<not opened>";
  std::string text = "<none>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

// An owner that sends its text one byte at a time, for ever: the paste
// ends with the read's one deadline, however often a piece comes.
TEST(X11Clipboard, AReadEndsByItsDeadlineWhileTheOwnerTricklesPieces) {
  NEED_X();
  StoppedClock clock;
  XHostileClipboardOwner trickle(g_server->Display(), XHostileClipboardOwner::kTrickle);
  ASSERT_TRUE(trickle.Owns());
  HearTheServer();
  Asking paste(&TextOffered);
  ASSERT_TRUE(WaitFor([&] { return trickle.Pieces() >= 3; })) << "the transfer did not start";
  EXPECT_FALSE(paste.Done()) << "the read gave up before its deadline";
  clock.PassEveryDeadline();
  ASSERT_TRUE(WaitFor([&] { return paste.Done(); })) << "the paste still waits while pieces come";
  EXPECT_FALSE(paste.Result());
}

// An owner that never answers and takes the selection again and again (the
// clipboard is asked on idle: each wait freezes a window): it is waited for
// once; after each take, questions return at once. When it answers again,
// its text comes.
TEST(X11Clipboard, AnOwnerThatNeverAnswersIsWaitedForOnceNotAtEachTake) {
  NEED_X();
  StoppedClock clock;
  XHostileClipboardOwner owner(g_server->Display(), XHostileClipboardOwner::kSilent);
  ASSERT_TRUE(owner.Owns());
  HearTheServer();
  Asking first(&TextOffered);
  ASSERT_TRUE(WaitFor([&] { return owner.Requests() >= 1; })) << "the owner was not asked";
  // It takes the selection again while the first question waits for it.
  ASSERT_TRUE(owner.TakeAgain(XHostileClipboardOwner::kSilent));
  clock.PassEveryDeadline();
  ASSERT_TRUE(WaitFor([&] { return first.Done(); })) << "the first question outlived its deadline";
  EXPECT_FALSE(first.Result());

  for (int take = 1; take <= 3; ++take) {
    ASSERT_TRUE(owner.TakeAgain(XHostileClipboardOwner::kSilent));
    HearTheServer();
    Asking again(&TextOffered);
    EXPECT_TRUE(WaitFor([&] { return again.Done(); }, kPromptMs)) << "take " << take << ": the question waited";
    EXPECT_FALSE(again.Result());
  }

  ASSERT_TRUE(owner.TakeAgain(XHostileClipboardOwner::kAnswers));
  HearTheServer();
  EXPECT_TRUE(WaitFor([] { return TextOffered() != FALSE; })) << "the owner's answer never counted";
  EXPECT_EQ(SuitePastes(), "hello from elsewhere");
}

// A silent owner that ends is forgotten, also when the read that went on in
// the background for it runs out only afterwards: the next program that
// copies (the server may give its window the same number) is waited for,
// and its text pasted at the first question.
TEST(X11Clipboard, ASilentOwnerThatEndsIsForgotten) {
  NEED_X();
  StoppedClock clock;
  ::Window ended = 0;
  {
    XHostileClipboardOwner silent(g_server->Display(), XHostileClipboardOwner::kSilent);
    ASSERT_TRUE(silent.Owns());
    ended = silent.Window();
    HearTheServer();
    Asking first(&TextOffered);
    ASSERT_TRUE(WaitFor([&] { return silent.Requests() >= 1; }));
    clock.PassEveryDeadline();
    ASSERT_TRUE(WaitFor([&] { return first.Done(); }));
    ASSERT_TRUE(silent.TakeAgain(XHostileClipboardOwner::kSilent));
    HearTheServer();
    EXPECT_FALSE(TextOffered());  // asks in the background
  }
  // Once the server has let it go, the next program gets its place.
  Display* dpy = XOpenDisplay(g_server->Display().c_str());
  ASSERT_TRUE(dpy);
  ASSERT_TRUE(WaitFor([&] { return XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False)) == None; }));
  XCloseDisplay(dpy);
  XHostileClipboardOwner next(g_server->Display(), XHostileClipboardOwner::kAnswers);
  ASSERT_TRUE(next.Owns());
  if (next.Window() != ended) std::printf("note: the next owner's window has another number\n");
  clock.PassEveryDeadline();
  HearTheServer();
  Asking paste(&TextOffered);
  ASSERT_TRUE(WaitFor([&] { return paste.Done(); }));
  EXPECT_TRUE(paste.Result()) << "the next owner was taken for the silent one";
}

// A text above the largest the suite takes (64 MiB) is refused whole, on
// both paths; a transfer in pieces whose announced size is already too
// large is not started. (The clock stands still: no deadline ends the read.)
TEST(X11Clipboard, AForeignTextAboveTheLimitIsRefusedWhole) {
  NEED_X();
  StoppedClock clock;
  const size_t size = 70u << 20;
  struct Case {
    XHostileClipboardOwner::Mode mode;
    const char* what;
  } cases[] = {
      {XHostileClipboardOwner::kLarge, "in one property"},
      {XHostileClipboardOwner::kLargeIncr, "in pieces"},
  };
  for (const Case& c : cases) {
    XHostileClipboardOwner large(g_server->Display(), c.mode, size);
    ASSERT_TRUE(large.Owns()) << c.what;
    HearTheServer();
    EXPECT_FALSE(TextOffered()) << c.what;
    EXPECT_EQ(large.Requests(), 1) << c.what;
    const std::string pasted = SuitePastes();
    EXPECT_TRUE(pasted == "<none>") << c.what << ": " << pasted.size() << " bytes pasted";
    EXPECT_EQ(large.Pieces(), 0) << c.what << ": pieces were asked for";
  }
}

#ifdef NV_COUNTS_ALLOCATIONS
// Counts allocations of at least `least` bytes, on any thread, while it lives.
class LargeAllocations {
 public:
  explicit LargeAllocations(size_t least) {
    static const bool installed = (__sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree), true);
    (void)installed;
    least_ = least;
    seen_ = 0;
    counting_ = true;
  }
  ~LargeAllocations() { counting_ = false; }
  int Seen() const { return seen_; }

 private:
  static void OnMalloc(const volatile void*, size_t size) {
    if (counting_ && size >= least_) ++seen_;
  }
  static void OnFree(const volatile void*) {}
  static inline std::atomic<bool> counting_{false};
  static inline std::atomic<size_t> least_{0};
  static inline std::atomic<int> seen_{0};
};
#endif

// A large foreign text is read once: a query of formats, and a second paste
// of the same text, do not copy it again.
TEST(X11Clipboard, QueriesOfALargeForeignTextDoNotCopyIt) {
  NEED_X();
#ifndef NV_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "allocations are counted through the address sanitizer";
#else
  // The owner may take long to offer so large a text on a busy machine: no
  // deadline ends the first read.
  StoppedClock clock;
  const size_t size = 20u << 20;
  XHostileClipboardOwner large(g_server->Display(), XHostileClipboardOwner::kLarge, size);
  ASSERT_TRUE(large.Owns());
  HearTheServer();
  ASSERT_TRUE(TextOffered());
  {
    LargeAllocations copies(size / 2);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(TextOffered());
      EXPECT_EQ(CountClipboardFormats(), 3);
    }
    EXPECT_EQ(copies.Seen(), 0) << "queries of formats copied the text";
  }
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_TRUE(h);
  ASSERT_EQ(GlobalSize(h), size + 1);
  const char* p = static_cast<const char*>(GlobalLock(h));
  EXPECT_EQ(std::string(p, size), std::string(size, 'H')) << "the text came changed";
  GlobalUnlock(h);
  {
    LargeAllocations copies(size / 2);
    EXPECT_EQ(GetClipboardData(CF_TEXT), h);
    EXPECT_EQ(copies.Seen(), 0) << "the same paste copied the text again";
  }
  CloseClipboard();
#endif
}

// Runs the clipboard helper of the user tests in a session of its own (no
// process of this test's session takes its text over when it ends); its
// exit status.
int HelperCopiesAndEnds(const std::string& text) {
  char dir[] = "/tmp/nv-clip-exit-XXXXXX";
  if (!mkdtemp(dir)) return -1;
  const std::string cmd = "NORVALE_SESSION='" + std::string(dir) + "/session' " NV_CLIP_HELPER " write '" + text + "'";
  const int status = system(cmd.c_str());
  std::filesystem::remove_all(dir);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The desktop's clipboard manager keeps a text copied in a program that then
// ends: it is asked to, and pastes it from then on, whether it reads plain
// targets or MULTIPLE. A manager that never answers does not hold the end
// up past its few seconds.
TEST(X11Clipboard, CopiedTextStaysWithTheClipboardManagerAfterTheProgramEnds) {
  NEED_X();
  struct Case {
    XClipboardManager::Mode mode;
    const char* text;
  } cases[] = {
      {XClipboardManager::kSaves, "kept after the end"},
      {XClipboardManager::kSavesThroughMultiple, "kept through MULTIPLE"},
  };
  for (const Case& c : cases) {
    XClipboardManager manager(g_server->Display(), c.mode);
    ASSERT_TRUE(manager.Owns());
    ASSERT_EQ(HelperCopiesAndEnds(c.text), 0) << c.text;
    EXPECT_EQ(manager.Asked(), 1) << c.text;
    EXPECT_EQ(manager.Saved(), c.text);
    Display* dpy = XOpenDisplay(g_server->Display().c_str());
    ASSERT_TRUE(dpy);
    std::string pasted;
    EXPECT_TRUE(nv::test::XClipboardRead(dpy, "UTF8_STRING", &pasted, kWaitMs)) << c.text;
    EXPECT_EQ(pasted, c.text);
    XCloseDisplay(dpy);
  }
  // The program waits 3 s for it; the bound leaves room for starting the
  // program on a busy machine, and tells a bounded wait from one that never
  // ends.
  XClipboardManager silent(g_server->Display(), XClipboardManager::kSilent);
  ASSERT_TRUE(silent.Owns());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(HelperCopiesAndEnds("nobody keeps this"), 0);
  EXPECT_EQ(silent.Asked(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * kWaitMs))
      << "the program's end waited for the silent manager";
}

}  // namespace
