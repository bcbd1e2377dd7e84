// The test sandbox: everything a test program needs to keep off the user's
// own machine state, in one place.
//
//   NV_TEST_SANDBOX();                          // at file scope, once per program
//   NV_TEST_SANDBOX(nv::test::Headless{1024, 768});  // ... with the headless display
//
//   nv::test::TempDir tmp;                      // a scoped folder of one test
//   std::string file = tmp / "data.bin";
//
//   nv::TestPty pty(5);                         // a pseudo-terminal pair as COM5
//   nv::test::ScriptedMessageBoxes boxes({IDYES});
//
// The sandbox gives the program a private root folder, points the registry
// database, the session directory and the temporary folder into it, and
// removes it when the program ends. It is the only place a test sets those
// variables: programs started by a test inherit them, so a server the test
// launches shares its registry and session.
//
// Helpers that the tests of one folder share live beside them, in
// <subject>_test_support.h (the subject is the module, or the part of it the
// tests cover); a header that holds a single test double keeps its class's name.
#pragma once
#include <win/comm_testing.h>  // nv::TestPty, nv::FakeSerialLine
#include <win/dialogtest.h>    // nv::test::ScriptedMessageBoxes, nv::test::SoundRecorder
#include <win/displaytest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace nv::test {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempDir {
 public:
  explicit TempDir(std::string_view stem = "nvtest") : TempDir(stem, SystemTemp()) {}
  // The same, under `base` rather than the temporary folder.
  TempDir(std::string_view stem, const std::filesystem::path& base) {
    std::string pattern = (base / (std::string(stem) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  static std::filesystem::path SystemTemp() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : base;
  }
  ~TempDir() { Remove(); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // False when the folder could not be made (the path is then empty).
  bool Ok() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder, as text.
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  // An empty subfolder `name`, made afresh (whatever was there is removed).
  std::string Fresh(std::string_view name) const {
    std::filesystem::path dir = path_ / name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir.string();
  }
  // Leaves the folder in place.
  void Forget() { path_.clear(); }
  // Removes the folder now (the destructor then has nothing to do).
  void Remove() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (ec) std::fprintf(stderr, "could not remove %s: %s\n", path_.c_str(), ec.message().c_str());
    path_.clear();
  }

 private:
  std::filesystem::path path_;
};

// Asks the sandbox to make the headless display the program's backend, with
// a screen of this size, before the first test runs.
struct Headless {
  int width = 1280;
  int height = 1024;
};

class Sandbox {
 public:
  Sandbox() : Sandbox(std::nullopt) {}
  explicit Sandbox(Headless display) : Sandbox(std::optional<Headless>(display)) {}
  ~Sandbox() {
    if (Current() == this) Current() = nullptr;
    // A child forked by a test that ends without exec must not take the
    // parent's folder with it.
    if (::getpid() != owner_) root_.Forget();
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The sandbox of the program (null before it is made).
  static Sandbox*& Current() {
    static Sandbox* current = nullptr;
    return current;
  }
  // Removes the sandboxes under `base` whose program is gone. A program that
  // was killed or aborted leaves its folder behind (no destructor ran); each
  // folder's name carries its program's process id, and the next sandbox made
  // beside it takes it away. Folders of live programs, of programs in another
  // process namespace and of unknown owners stay.
  static void SweepAbandoned(const std::filesystem::path& base) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.rfind(kStem, 0) != 0) continue;
      const size_t from = std::string_view(kStem).size() + 1, to = name.find('-', from);
      if (to == std::string::npos || to == from || to - from > 9) continue;
      if (name.find_first_not_of("0123456789", from) != to) continue;
      const pid_t pid = static_cast<pid_t>(std::stol(name.substr(from, to - from)));
      if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
      std::error_code rm;
      std::filesystem::remove_all(it->path(), rm);
    }
  }

  // The program's private root folder.
  static std::string Root() { return Current() ? Current()->root_.path().string() : std::string(); }
  // An empty folder `name` under the root, made afresh.
  static std::string FreshDir(std::string_view name) { return Current() ? Current()->root_.Fresh(name) : ""; }

 private:
  // The temporary folder the program had before its first sandbox pointed
  // TMP into its own root. A program whose test files each declare a sandbox
  // makes them all side by side there rather than each inside the last, so
  // their paths stay short.
  static const std::filesystem::path& ProgramTemp() {
    static const std::filesystem::path base = TempDir::SystemTemp();
    return base;
  }

  static constexpr const char* kStem = "nvsandbox";

  explicit Sandbox(std::optional<Headless> display)
      : root_(std::string(kStem) + "-" + std::to_string(::getpid()), ProgramTemp()) {
    if (!root_.Ok()) Fail("cannot make the sandbox folder");
    SweepAbandoned(ProgramTemp());
    const std::filesystem::path& root = root_.path();
    ::setenv("NORVALE_REGISTRY", (root / "registry.db").c_str(), 1);
    ::setenv("NORVALE_SESSION", (root / "session").c_str(), 1);
    ::setenv("TMP", root.c_str(), 1);
    // Overrides a developer may have in the shell would send tests to real
    // ports or a real tray; a test that wants one sets it itself.
    ::unsetenv("NORVALE_COMPORTS");
    ::unsetenv("NORVALE_TRAY");
    // Dates are written the same way whatever the developer's locale.
    ::setenv("NORVALE_LOCALE", "en-US", 1);
    if (display) {
      ::setenv("NORVALE_DISPLAY", "headless", 1);
      if (!UseHeadless(display->width, display->height)) Fail("the headless display is not available");
    }
    Current() = this;
  }
  [[noreturn]] static void Fail(const char* why) {
    std::fprintf(stderr, "test sandbox: %s\n", why);
    std::abort();
  }

  TempDir root_;
  pid_t owner_ = ::getpid();
};

}  // namespace nv::test

// The program's sandbox, made before main runs (so before any test, and
// before a benchmark starts a server) and removed after main returns.
#define NV_TEST_SANDBOX(...) \
  [[maybe_unused]] static ::nv::test::Sandbox nv_test_sandbox_ { __VA_ARGS__ }
