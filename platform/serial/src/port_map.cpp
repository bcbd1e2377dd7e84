// The port map: which device each COMn is (see <win/comm.h>).
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <win/kernel.h>
#include <win/registry.h>

#include "comm_port.h"

namespace nv::serial {
namespace {

// Works out which device path stands behind each COM number. Ports named by the registry, the
// environment or the process itself are merged into one map; only when that map is empty are the
// devices under /dev discovered and numbered, with new numbers written to the registry. Nothing is
// cached: each lookup reads its sources again, so a change shows in the next call. Numbers run
// from 1 to this limit, and MapComPort finds nothing outside it.
constexpr int kMaxPort = 64;
constexpr char kDeviceMapKey[] = "Hardware\\DeviceMap\\SerialComm";
constexpr char kAssignmentsKey[] = "Software\\Norvale\\Platform\\SerialPorts";

// Null while no hooks are installed, so callers check the result before using it.
const NvSerialHooks* Hooks() { return NvSerialHooksSlot.load(std::memory_order_acquire); }

std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  size_t e = s.find_last_not_of(" \t\r\n");
  // A blank string has no first character to keep, and substr would throw on npos, so it is
  // handled apart.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// ParseComName accepts numbers up to 255; this narrows them to the map's range, so COM64 gives 64
// and COM65 gives 0.
int PortOf(const std::string& name) {
  int n = ParseComName(name.c_str());
  return n >= 1 && n <= kMaxPort ? n : 0;
}

// "COM3=/dev/ttyUSB0;COM7=/dev/pts/4": entries that do not parse are skipped.
void AddEnvironmentEntries(std::map<int, std::string>& out) {
  const char* env = getenv("NORVALE_COMPORTS");
  if (!env) return;
  std::string all = env;
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    std::string entry = all.substr(start, end - start);
    // The first equals sign splits the entry, so a device path may contain others.
    size_t eq = entry.find('=');
    if (eq != std::string::npos) {
      int n = PortOf(Trim(entry.substr(0, eq)));
      std::string device = Trim(entry.substr(eq + 1));
      // A later entry for the same number replaces an earlier one.
      if (n && !device.empty()) out[n] = device;
    }
    start = end + 1;
  }
}

void AddRegistryEntries(std::map<int, std::string>& out) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDeviceMapKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    char name[256];
    char data[PATH_MAX];
    // RegEnumValue overwrites the lengths, so they are set afresh for each value. One byte of data
    // is held back for the terminator, which a stored registry string may lack.
    DWORD nameLen = sizeof name, dataLen = sizeof data - 1, type = 0;
    LSTATUS r = RegEnumValue(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<LPBYTE>(data), &dataLen);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    data[std::min<DWORD>(dataLen, sizeof data - 1)] = '\0';
    // The value's name is the COM name and its data the device path.
    int n = PortOf(name);
    std::string device = Trim(data);
    if (n && !device.empty()) out[n] = device;
  }
  RegCloseKey(key);
}

// Every source that names ports, the process's own entries winning over the
// environment, and that over the registry.
std::map<int, std::string> NamedPorts() {
  std::map<int, std::string> out;
  // Each source overwrites the numbers already in the map, so the order of these calls is the
  // order of precedence.
  AddRegistryEntries(out);
  AddEnvironmentEntries(out);
  if (const NvSerialHooks* hooks = Hooks()) hooks->addOwnPorts(out);
  return out;
}

struct Candidate {
  std::string key;     // stable name the number is remembered by
  std::string device;  // the path opened
};

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  // Directory order is arbitrary; sorting keeps the numbering of new devices repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  // A dangling link or missing file gives an empty string, which Discover skips.
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// ttyS ports exist whether or not a UART is behind them; the kernel says
// which have one.
bool HasUart(const std::string& root, const std::string& name) {
  std::ifstream f(root + "/sys/class/tty/" + name + "/type");
  std::string type;
  if (!(f >> type)) return true;  // no word from the kernel: keep it
  return type != "0";
}

// The order of the result matters: devices listed earlier are the first to get low numbers in
// DiscoveredPorts.
std::vector<Candidate> Discover(const std::string& root) {
  std::vector<Candidate> out;
  // Holds resolved paths, so an adapter listed under by-id is not listed again as, say,
  // /dev/ttyUSB0.
  std::set<std::string> seen;
  // Adapters by their serial numbers first: those names never change.
  const std::string byId = root + "/dev/serial/by-id";
  for (const std::string& name : ListDir(byId)) {
    std::string path = byId + "/" + name;
    std::string real = RealPath(path);
    if (real.empty() || !seen.insert(real).second) continue;
    out.push_back({"by-id/" + name, path});
  }
  static const char* const kFamilies[] = {"ttyUSB", "ttyACM", "ttyS"};
  const std::vector<std::string> dev = ListDir(root + "/dev");
  for (const char* family : kFamilies) {
    const size_t len = strlen(family);
    std::vector<std::pair<long, std::string>> found;
    for (const std::string& name : dev) {
      // Keeps the family name followed by one to six more characters, which the next check
      // requires to be digits: ttyS12 passes, ttyS and ttyUSBx do not.
      if (name.compare(0, len, family) != 0 || name.size() == len || name.size() > len + 6) continue;
      if (!std::all_of(name.begin() + len, name.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); }))
        continue;
      found.emplace_back(strtol(name.c_str() + len, nullptr, 10), name);
    }
    // Sorts by number, so ttyUSB2 comes before ttyUSB10, which sorting by name would reverse.
    std::sort(found.begin(), found.end());
    for (const auto& [number, name] : found) {
      (void)number;
      std::string path = root + "/dev/" + name;
      std::string real = RealPath(path);
      if (real.empty() || !seen.insert(real).second) continue;
      if (strcmp(family, "ttyS") == 0 && !HasUart(root, name)) continue;
      out.push_back({"/dev/" + name, path});
    }
  }
  return out;
}

// Numbers discovered devices: a device keeps the number it had before; a new
// one takes the lowest number no device has had (or, when all have been
// handed out, the lowest one free now). New numbers are remembered.
std::map<int, std::string> DiscoveredPorts() {
  const NvSerialHooks* hooks = Hooks();
  std::vector<Candidate> found = Discover(hooks ? hooks->discoveryRoot() : std::string());
  std::map<int, std::string> out;
  if (found.empty()) return out;

  // Value names are the registry's: a name read back in another case is the
  // same value, and a number written for a device replaces it in place.
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
  };
  std::map<std::string, int, NoCase> remembered;
  HKEY key = nullptr;
  // Without the key, ports are still numbered, but no earlier numbers are known and new ones are
  // not remembered.
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kAssignmentsKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    key = nullptr;
  for (DWORD i = 0; key; ++i) {
    char name[PATH_MAX];
    DWORD nameLen = sizeof name, type = 0, value = 0, size = sizeof value;
    LSTATUS r = RegEnumValue(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r == ERROR_SUCCESS && type == REG_DWORD && value >= 1 && value <= kMaxPort)
      remembered[name] = static_cast<int>(value);
  }
  // Includes numbers of devices that are absent now, so a new device does not take them while
  // unused ones remain.
  std::set<int> everHad;
  for (const auto& [name, n] : remembered) everHad.insert(n);

  std::vector<bool> assigned(found.size(), false);
  // Remembered devices are placed in a pass of their own, before a new device can take one of
  // their numbers.
  for (size_t i = 0; i < found.size(); ++i) {
    auto it = remembered.find(found[i].key);
    // If two devices remember the same number, the first one found keeps it and the other is
    // numbered as new below.
    if (it != remembered.end() && !out.count(it->second)) {
      out[it->second] = found[i].device;
      assigned[i] = true;
    }
  }
  for (size_t i = 0; i < found.size(); ++i) {
    if (assigned[i]) continue;
    int n = 0;
    // With 1 remembered for an absent device and 2 in use, a new device gets 3. Only when all 64
    // have been handed out does the next loop reuse an absent device's number.
    for (int k = 1; k <= kMaxPort && !n; ++k)
      if (!out.count(k) && !everHad.count(k)) n = k;
    for (int k = 1; k <= kMaxPort && !n; ++k)
      if (!out.count(k)) n = k;
    // All numbers are in use, so the remaining devices are left out of the map.
    if (!n) break;
    out[n] = found[i].device;
    everHad.insert(n);
    if (key) {
      DWORD value = static_cast<DWORD>(n);
      RegSetValueEx(key, found[i].key.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
  }
  if (key) RegCloseKey(key);
  return out;
}

// A single named port is enough to turn discovery off, so named and discovered ports never mix.
std::map<int, std::string> CurrentMap() {
  std::map<int, std::string> named = NamedPorts();
  return named.empty() ? DiscoveredPorts() : named;
}

}  // namespace

// Takes any letter case and one trailing colon: "com7:" gives 7, while "COM0", "COM07" and "COM3x"
// give 0, which stands for no port.
int ParseComName(const char* name) {
  if (!name || strncasecmp(name, "COM", 3) != 0) return 0;
  const char* p = name + 3;
  if (*p < '1' || *p > '9') return 0;
  int n = 0;
  while (*p >= '0' && *p <= '9') {
    n = n * 10 + (*p++ - '0');
    // Checked after each digit, so a long run of digits is refused before n can overflow.
    if (n > 255) return 0;
  }
  if (*p == ':') ++p;
  return *p ? 0 : n;
}

std::string MapComPort(int number) {
  if (number < 1 || number > kMaxPort) return {};
  std::map<int, std::string> named = NamedPorts();
  // Once any port is named, a number missing from the names has no device, even if discovery would
  // find one.
  if (!named.empty()) {
    auto it = named.find(number);
    return it == named.end() ? std::string() : it->second;
  }
  std::map<int, std::string> found = DiscoveredPorts();
  auto it = found.find(number);
  return it == found.end() ? std::string() : it->second;
}

// Fake lines are asked for through the hooks and count as absent without them; other paths only
// have to exist, and nothing is opened.
bool DevicePresent(const std::string& device) {
  if (device.compare(0, 5, "fake:") == 0) {
    const NvSerialHooks* hooks = Hooks();
    return hooks && hooks->fakeLineExists(device.c_str() + 5);
  }
  struct stat st;
  return stat(device.c_str(), &st) == 0;
}

}  // namespace nv::serial

std::vector<nv::ComPortInfo> nv::ListComPorts() {
  std::vector<ComPortInfo> out;
  // A mapped port whose device is missing is still listed, with its presence flag false.
  for (const auto& [n, device] : serial::CurrentMap()) out.push_back({n, device, serial::DevicePresent(device)});
  return out;
}

using namespace nv::serial;

extern "C" DWORD WINAPI NvGetComPortDevice(int nPort, LPSTR lpBuffer, DWORD nSize) {
  std::string device = MapComPort(nPort);
  if (device.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // A missing or short buffer gets the size needed, terminator included; success returns the
  // length without it. For /dev/ttyS0, 10 characters, nSize 10 returns 11 and nSize 11 returns 10,
  // so a nonzero result below nSize means the path was copied.
  if (!lpBuffer || nSize < device.size() + 1) return static_cast<DWORD>(device.size() + 1);
  memcpy(lpBuffer, device.c_str(), device.size() + 1);
  return static_cast<DWORD>(device.size());
}
