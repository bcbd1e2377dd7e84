// Fuzz entry for ini files. The first three bytes make a section, key and
// value name; the rest is the file as found on disk. Writing the value must
// either refuse and leave the file as it was, or succeed so that the value
// reads back and every other section reads as before.
#include <strings.h>
#include <unistd.h>

#include <win32.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

std::string Name(uint8_t seed, const char* prefix) {
  static const char kChars[] = "abcXYZ019_.-";
  std::string s = prefix;
  for (int i = 0; i < (seed >> 5); ++i) s += kChars[(seed + i * 7) % (sizeof kChars - 1)];
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> List(const char* p) {
  std::vector<std::string> out;
  while (*p) {
    out.emplace_back(p);
    p += out.back().size() + 1;
  }
  return out;
}

std::vector<std::string> Sections(const std::string& file) {
  static std::vector<char> buf(1 << 20);
  GetPrivateProfileSectionNames(buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
  return List(buf.data());
}

std::string Section(const std::string& name, const std::string& file) {
  static std::vector<char> buf(1 << 20);
  const DWORD n = GetPrivateProfileSection(name.c_str(), buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
  return std::string(buf.data(), n);
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const std::string file = "/tmp/nv-profile-fuzz-" + std::to_string(getpid()) + ".ini";
  const std::string section = Name(data[0], "s"), key = Name(data[1], "k"), value = Name(data[2], "v");
  const std::string before(reinterpret_cast<const char*>(data + 3), size - 3);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << before;
  }
  std::vector<std::pair<std::string, std::string>> others;
  for (const std::string& s : Sections(file))
    if (!SameName(s, section)) others.emplace_back(s, Section(s, file));

  if (!WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str())) {
    NV_FUZZ_CHECK(ReadFile(file) == before);
  } else {
    char got[256] = {};
    GetPrivateProfileString(section.c_str(), key.c_str(), "(none)", got, sizeof got, file.c_str());
    NV_FUZZ_CHECK(value == got);
    for (const auto& [name, lines] : others) NV_FUZZ_CHECK(Section(name, file) == lines);
  }
  unlink(file.c_str());
  return 0;
}
