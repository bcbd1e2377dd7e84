// The shipped platform library holds no test code: it neither defines what
// the test library exports nor carries the test library's fakes and hook
// bodies, even as hidden symbols. Both libraries are read as built, with nm.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

struct Symbol {
  char type;         // nm's letter: T, t, D, B, W, ...
  std::string name;  // demangled
};

// The symbols `library` defines: only the exported ones with `dynamicOnly`,
// else every one in its symbol table, hidden and local ones included.
std::vector<Symbol> DefinedSymbols(const std::string& library, bool dynamicOnly) {
  const std::string command =
      std::string(NV_NM) + " -C --defined-only " + (dynamicOnly ? "-D " : "") + "'" + library + "' 2>/dev/null";
  std::vector<Symbol> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::string line;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) {
    line += buffer;
    if (line.empty() || line.back() != '\n') continue;
    line.pop_back();
    // "ADDRESS TYPE NAME", the name possibly holding spaces.
    const size_t first = line.find(' ');
    if (first != std::string::npos && first + 3 <= line.size() && line[first + 2] == ' ')
      out.push_back({line[first + 1], line.substr(first + 3)});
    line.clear();
  }
  pclose(pipe);
  return out;
}

// The first few names, for a failure message.
std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size() && i < 5; ++i) out += (i ? "; " : "") + names[i];
  if (names.size() > 5) out += "; and " + std::to_string(names.size() - 5) + " more";
  return out;
}

bool Strong(char type) { return type == 'T' || type == 'D' || type == 'B' || type == 'R'; }

TEST(PlatformLibrarySymbols, TheTestLibrarysEntryPointsAreNotInThePlatform) {
  const std::vector<Symbol> testing = DefinedSymbols(NV_TESTING_LIBRARY, true);
  const std::vector<Symbol> platform = DefinedSymbols(NV_PLATFORM_LIBRARY, true);
  ASSERT_FALSE(platform.empty()) << "nm read nothing from " << NV_PLATFORM_LIBRARY;
  std::set<std::string> exported;
  for (const Symbol& p : platform) exported.insert(p.name);
  int entryPoints = 0;
  std::vector<std::string> inBoth;
  for (const Symbol& t : testing) {
    // Vague-linkage copies (templates, inline functions) and the linker's
    // section markers are in every library.
    if (!Strong(t.type) || t.name.rfind("_", 0) == 0) continue;
    ++entryPoints;
    if (exported.count(t.name)) inBoth.push_back(t.name);
  }
  // The list is the test library's, not an empty one read wrongly.
  EXPECT_GT(entryPoints, 0);
  EXPECT_TRUE(inBoth.empty()) << "the platform library also exports " << Join(inBoth);
}

// What the test library asks of a module's own objects it finds in the
// module's hook slot: neither the control tables nor the functions behind
// them are exported, so a program has no name to call them by.
TEST(PlatformLibrarySymbols, ExportsNoControlOfItsModules) {
  const std::vector<Symbol> platform = DefinedSymbols(NV_PLATFORM_LIBRARY, true);
  ASSERT_FALSE(platform.empty()) << "nm read nothing from " << NV_PLATFORM_LIBRARY;
  std::vector<std::string> found;
  for (const Symbol& p : platform)
    if (p.name.find("InternalControl") != std::string::npos || p.name.find("::control::") != std::string::npos)
      found.push_back(p.name);
  EXPECT_TRUE(found.empty()) << "the platform library exports " << Join(found);
}

TEST(PlatformLibrarySymbols, HoldsNoTestCode) {
  const std::vector<Symbol> platform = DefinedSymbols(NV_PLATFORM_LIBRARY, false);
  ASSERT_FALSE(platform.empty()) << "nm read nothing from " << NV_PLATFORM_LIBRARY;
  // What the test library owns, by the names it has wherever it is compiled.
  const struct {
    const char* part;
    const char* what;
  } kTestCode[] = {
      {"FakeLine", "the fake serial line"},
      {"FakeState", "the fake serial line's far end"},
      {"PtyPair", "pseudo-terminal pairs of tests"},
      {"nv::core::control::", "the manual clock, timed-waiter counts, the locale table of tests"},
      {"nv::serial::control::", "the port entries, fake lines and pseudo-terminals of tests"},
      {"nv::ipc::control::", "the count of refused relay datagrams"},
      {"nv::mfc::control::", "planned allocation failures, the property-frame hook"},
      {"nv::user::control::SetMessageBoxAnswerer", "the message-box answerer"},
      {"nv::user::control::SetSoundSink", "the sound sink"},
      {"nv::user::control::SetModalDialogHook", "the modal-dialog hook"},
      {"nv::user::control::SignalClosesBegun", "the count of closes a signal began"},
      {"nv::user::control::SetSystemMetric", "the system metrics of tests"},
      {"nv::gdi::control::SetScreenBitsPixel", "the screen depth of tests"},
      {"nv::gdi::control::SetDirectLines", "the direct-line switch"},
      {"nv::gdi::control::HideFontFamily", "hidden font families"},
      {"nv::gdi::control::SetPrinterRecorder", "the recording printer's recorder"},
      {"nv::shell::control::RecordShellLaunches", "the record of started programs"},
      {"nv::shell::control::TakeShellLaunches", "the record of started programs"},
      {"nv::shell::control::SetCommonDialogAnswerer", "the common-dialog answerer"},
      {"nv::com::control::UseLanes", "the lane switch"},
      {"nv::com::control::StallAfterDoorbells", "the stalled sender"},
      {"NvCoreInternalControl", "the core's control table"},
      {"NvSerialInternalControl", "the serial module's control table"},
      {"NvIpcInternalControl", "the ipc module's control table"},
      {"NvMfcInternalControl", "the mfc module's control table"},
  };
  for (const auto& code : kTestCode) {
    std::vector<std::string> found;
    for (const Symbol& p : platform)
      if (p.name.find(code.part) != std::string::npos) found.push_back(p.name);
    EXPECT_TRUE(found.empty()) << "the platform library holds " << code.what << ": " << Join(found);
  }
}

}  // namespace
