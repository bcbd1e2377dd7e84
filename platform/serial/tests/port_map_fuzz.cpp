// Fuzz entry for the serial port map and what it reads: the NORVALE_COMPORTS
// variable, the device map and the remembered numbers in the registry, and
// the devices found under a discovery root. The input is lines, each
// starting with what it sets:
//   E text           the variable
//   R name=device    a device map value (REG_SZ); r the same as REG_BINARY
//   A name=number    a remembered number (REG_DWORD); a the same as REG_SZ
//   D name           a device under dev/
//   L link=name      a by-id link to dev/NAME
//   T name=text      the kernel's type word for a ttyS port
// Whatever the sources say, the map names ports 1..64 once each, answers
// the same through every function, and says the same when asked again; a
// discovered map gives each device one number.
#include <win/comm.h>
#include <win/comm_testing.h>
#include <win/kernel.h>
#include <win/registry.h>
#include <win/registry_testing.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "fuzz_scratch.h"

namespace fs = std::filesystem;

namespace {

constexpr char kDeviceMap[] = "Hardware\\DeviceMap\\SerialComm";
constexpr char kAssignments[] = "Software\\Norvale\\Platform\\SerialPorts";

// The discovery root and the registry are in memory: every input rebuilds
// the devices and the registry's keys, and every question asked of the map
// lists the devices and reads the registry again.
const fs::path& Root() {
  static const fs::path* root = [] {
    auto* made = new fs::path(nv::fuzz::ScratchDir() + "/root");
    fs::create_directories(*made);
    NvComPortSetDiscoveryRoot(made->c_str());
    NV_FUZZ_CHECK(NvRegistryUseDatabase((nv::fuzz::ScratchDir() + "/registry.db").c_str()) == ERROR_SUCCESS);
    return made;
  }();
  return *root;
}

// A file name made safe to create under the root: no separators, no dots
// alone, at most 40 characters.
std::string SafeName(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 40))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') out += c;
  return out;
}

void SetValue(const char* key, const std::string& name, DWORD type, const std::string& data) {
  HKEY k = nullptr;
  NV_FUZZ_CHECK(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) ==
                ERROR_SUCCESS);
  if (type == REG_DWORD) {
    const DWORD value = static_cast<DWORD>(std::strtoul(data.c_str(), nullptr, 10));
    RegSetValueEx(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  } else {
    RegSetValueEx(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                  static_cast<DWORD>(data.size() + 1));
  }
  RegCloseKey(k);
}

std::map<int, std::string> Map() {
  std::map<int, std::string> out;
  int last = 0;
  for (const nv::ComPortInfo& p : nv::ListComPorts()) {
    NV_FUZZ_CHECK(p.number > last && p.number <= 64);
    NV_FUZZ_CHECK(!p.device.empty());
    last = p.number;
    out[p.number] = p.device;
  }
  return out;
}

// The numbers asked one by one. Every question makes the map list the devices
// and read the registry again, so not all 66 are asked of every input: each
// number the map names and the numbers beside it, both ends of the range and
// just outside it, and four more that the input's bytes pick, so that over a
// run every number is asked and a finding still replays the same.
std::set<int> Asked(const std::map<int, std::string>& map, const uint8_t* data, size_t size) {
  std::set<int> out = {0, 1, 64, 65};
  for (const auto& [n, device] : map) {
    (void)device;
    out.insert({n - 1, n, n + 1});
  }
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  for (int k = 0; k < 4; ++k) {
    out.insert(1 + static_cast<int>(h % 64));
    h = h * 1103515245u + 12345u;
  }
  return out;
}

}  // namespace

NV_FUZZ_ENGINE_DEFAULTS("-entropic=0")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& root = Root();
  unsetenv("NORVALE_COMPORTS");
  RegDeleteTree(HKEY_LOCAL_MACHINE, kDeviceMap);
  RegDeleteTree(HKEY_LOCAL_MACHINE, kAssignments);
  std::error_code ec;
  fs::remove_all(root / "dev", ec);
  fs::remove_all(root / "sys", ec);
  fs::create_directories(root / "dev/serial/by-id");

  bool named = false;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at < input.size();) {
    size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const std::string_view rest = line.substr(1);
    const size_t eq = rest.find('=');
    const std::string name(rest.substr(0, eq));
    const std::string value(eq == std::string_view::npos ? std::string_view() : rest.substr(eq + 1));
    switch (line[0]) {
      case 'E':
        setenv("NORVALE_COMPORTS", std::string(rest).c_str(), 1);
        named = true;
        break;
      case 'R':
      case 'r':
        if (name.empty() || name.find('\\') != std::string::npos) break;
        SetValue(kDeviceMap, name, line[0] == 'R' ? REG_SZ : REG_BINARY, value);
        named = true;
        break;
      case 'A':
      case 'a':
        if (name.empty() || name.find('\\') != std::string::npos) break;
        SetValue(kAssignments, name, line[0] == 'A' ? REG_DWORD : REG_SZ, value);
        break;
      case 'D':
        if (const std::string file = SafeName(rest); !file.empty()) std::ofstream(root / "dev" / file).put('x');
        break;
      case 'L':
        if (const std::string link = SafeName(name), file = SafeName(value); !link.empty() && !file.empty())
          fs::create_symlink("../../" + file, root / "dev/serial/by-id" / link, ec);
        break;
      case 'T':
        if (const std::string file = SafeName(name); !file.empty()) {
          fs::create_directories(root / "sys/class/tty" / file, ec);
          std::ofstream(root / "sys/class/tty" / file / "type") << value;
        }
        break;
      default:
        break;
    }
  }

  const std::map<int, std::string> first = Map();
  for (int n : Asked(first, data, size)) {
    char device[4096] = {};
    const DWORD length = NvGetComPortDevice(n, device, sizeof device);
    const auto it = first.find(n);
    if (it == first.end()) {
      NV_FUZZ_CHECK(length == 0);
    } else {
      NV_FUZZ_CHECK(length == it->second.size() && it->second == device);
    }
  }
  // Asked again, the map is the same: discovered numbers are remembered.
  NV_FUZZ_CHECK(Map() == first);
  if (!named) {
    std::set<std::string> devices;
    for (const auto& [n, device] : first) {
      NV_FUZZ_CHECK(devices.insert(fs::weakly_canonical(device, ec).string()).second);
      NV_FUZZ_CHECK(device.compare(0, root.string().size(), root.string()) == 0);
    }
  }
  unsetenv("NORVALE_COMPORTS");
  return 0;
}
