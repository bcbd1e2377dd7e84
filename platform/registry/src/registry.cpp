// The Reg* functions over the store: key handles, paths, access rights and
// the size protocols of the query and enumeration calls.
#include <win/registry.h>

#include <pthread.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "registry_control.h"
#include "store.h"

using namespace nv::registry;

namespace {

// One lock serialises the process's use of its connection and the handle
// table; SQLite does the cross-process part.
pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;

struct KeyHandle {
  int64_t id;
  REGSAM access;
};

// A name below a key: (key id, folded name).
struct NameKey {
  int64_t id;
  std::string name;
  bool operator==(const NameKey&) const = default;
};
struct NameKeyHash {
  size_t operator()(const NameKey& k) const {
    return std::hash<std::string>()(k.name) ^ (std::hash<int64_t>()(k.id) * 0x9E3779B97F4A7C15ull);
  }
};

struct CachedValue {
  DWORD type;
  std::string data;
};

// What this process has read, kept while the store's change stamp stays
// where it was when it was read: settings are read far more often than
// written, and a read from the cache skips SQLite's per-statement locking.
struct Cache {
  static constexpr size_t kMaxEntries = 8192;
  static constexpr size_t kMaxValueSize = 4096;

  std::unordered_map<NameKey, CachedValue, NameKeyHash> values;
  std::unordered_map<NameKey, int64_t, NameKeyHash> children;
  std::unordered_set<int64_t> alive;
  uint64_t stamp = ~0ull;

  void Clear() {
    values.clear();
    children.clear();
    alive.clear();
  }
  template <class Map, class... A>
  void Put(Map& m, A&&... a) {
    if (m.size() >= kMaxEntries) m.clear();
    m.emplace(std::forward<A>(a)...);
  }
};

struct State {
  Store store;
  std::unordered_map<uintptr_t, KeyHandle> handles;
  uintptr_t nextHandle = 0x1000;
  Cache cache;
};

State& S() {
  static State* s = new State;  // lives as long as the process; handles may be closed by static destructors
  return *s;
}

void ForgetCache();

void AtForkChild() {
  // The child has one thread and a copy of the parent's SQLite state, which
  // it must not use; handles stay valid since they only name keys.
  g_mutex = PTHREAD_MUTEX_INITIALIZER;
  S().store.Abandon();
  ForgetCache();
}

struct Lock {
  Lock() {
    static const bool registered = [] {
      pthread_atfork(nullptr, nullptr, AtForkChild);
      return true;
    }();
    (void)registered;
    pthread_mutex_lock(&g_mutex);
  }
  ~Lock() { pthread_mutex_unlock(&g_mutex); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// Settings and archived objects are small; a value this large is a
// caller's mistake, refused before it bloats every process's database.
constexpr DWORD kMaxValueSize = 64u << 20;

int64_t PredefinedRoot(HKEY h) {
  if (h == HKEY_CLASSES_ROOT) return kRootClasses;
  if (h == HKEY_CURRENT_USER) return kRootCurrentUser;
  if (h == HKEY_LOCAL_MACHINE) return kRootLocalMachine;
  if (h == HKEY_USERS) return kRootUsers;
  if (h == HKEY_CURRENT_CONFIG) return kRootCurrentConfig;
  return 0;
}

bool IsRootId(int64_t id) { return id >= kRootClasses && id <= kRootCurrentConfig; }

REGSAM NormalizeAccess(REGSAM sam) {
  REGSAM r = sam & ~static_cast<REGSAM>(KEY_WOW64_RES);
  if (r & (static_cast<REGSAM>(GENERIC_ALL) | static_cast<REGSAM>(MAXIMUM_ALLOWED))) r |= KEY_ALL_ACCESS;
  if (r & static_cast<REGSAM>(GENERIC_READ)) r |= KEY_READ;
  if (r & static_cast<REGSAM>(GENERIC_WRITE)) r |= KEY_WRITE;
  if (r & static_cast<REGSAM>(GENERIC_EXECUTE)) r |= KEY_EXECUTE;
  return r;
}

// Opens the store and finds the key a handle names. `need` are the access
// rights the operation requires of the handle.
LONG Resolve(HKEY h, REGSAM need, int64_t* id) {
  State& s = S();
  LONG r = s.store.Open();
  if (r != ERROR_SUCCESS) return r;
  if (int64_t root = PredefinedRoot(h)) {
    *id = root;
    return ERROR_SUCCESS;
  }
  auto it = s.handles.find(reinterpret_cast<uintptr_t>(h));
  if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
  if ((it->second.access & need) != need) return ERROR_ACCESS_DENIED;
  *id = it->second.id;
  return ERROR_SUCCESS;
}

// Whether what the cache holds may be used and new reads added to it; a
// moved stamp empties it first. Call with the store open.
bool CacheUsable() {
  Cache& c = S().cache;
  uint64_t stamp = 0;
  if (!S().store.Stamp(&stamp)) {
    c.Clear();
    c.stamp = ~0ull;
    return false;
  }
  if (stamp != c.stamp) {
    c.Clear();
    c.stamp = stamp;
  }
  return (stamp & 1) == 0;
}

void ForgetCache() {
  S().cache.Clear();
  S().cache.stamp = ~0ull;
}

HKEY NewHandle(int64_t id, REGSAM access) {
  State& s = S();
  uintptr_t v = s.nextHandle;
  s.nextHandle += 4;
  s.handles.emplace(v, KeyHandle{id, access});
  return reinterpret_cast<HKEY>(v);
}

// Whether the key still exists; deleted keys make their handles fail.
LONG CheckAlive(int64_t id) {
  bool cache = CacheUsable();
  if (cache && S().cache.alive.count(id)) return ERROR_SUCCESS;
  LONG r = S().store.KeyAlive(id);
  if (r == ERROR_SUCCESS && cache) S().cache.Put(S().cache.alive, id);
  return r;
}

// Splits a subkey path into names. Trailing backslashes are dropped as the
// system's callers expect ("A\B\" is "A\B"); a leading backslash or an empty
// name in the middle is a malformed path.
LONG SplitPath(const char* sub, std::vector<std::string_view>* parts) {
  parts->clear();
  if (!sub) return ERROR_SUCCESS;
  std::string_view p(sub);
  while (!p.empty() && p.back() == '\\') p.remove_suffix(1);
  if (p.empty()) return ERROR_SUCCESS;
  if (p.front() == '\\') return ERROR_BAD_PATHNAME;
  size_t start = 0;
  while (true) {
    size_t end = p.find('\\', start);
    std::string_view name = p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (name.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    parts->push_back(name);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// Finds a child key by name; 0 when there is none.
LONG FindChild(int64_t parent, std::string_view name, int64_t* child) {
  NameKey key{parent, Fold(name)};
  bool cache = CacheUsable();
  if (cache) {
    auto it = S().cache.children.find(key);
    if (it != S().cache.children.end()) {
      *child = it->second;
      return ERROR_SUCCESS;
    }
  }
  LONG r = S().store.FindChild(parent, key.name, child);
  if (r == ERROR_SUCCESS && *child != 0 && cache) S().cache.Put(S().cache.children, std::move(key), *child);
  return r;
}

// Follows a path of existing keys.
LONG Walk(int64_t from, const std::vector<std::string_view>& parts, int64_t* out) {
  if (parts.empty()) {
    LONG r = IsRootId(from) ? ERROR_SUCCESS : CheckAlive(from);
    if (r == ERROR_SUCCESS) *out = from;
    return r;
  }
  int64_t id = from;
  for (size_t i = 0; i < parts.size(); ++i) {
    int64_t child = 0;
    LONG r = FindChild(id, parts[i], &child);
    if (r != ERROR_SUCCESS) return r;
    if (child == 0) {
      if (i == 0 && !IsRootId(from)) {
        r = CheckAlive(from);
        if (r != ERROR_SUCCESS) return r;
      }
      return ERROR_FILE_NOT_FOUND;
    }
    id = child;
  }
  *out = id;
  return ERROR_SUCCESS;
}

LONG TouchKey(int64_t id, int64_t now) { return S().store.TouchKey(id, now); }

// Creates the missing keys of a path (inside a write transaction). Creating
// a key needs KEY_CREATE_SUB_KEY on the handle it is created through;
// opening existing keys needs nothing of it.
LONG CreatePath(int64_t from, REGSAM fromAccess, const std::vector<std::string_view>& parts, const char* cls,
                int64_t* out, DWORD* disposition) {
  if (!IsRootId(from)) {
    LONG r = CheckAlive(from);
    if (r != ERROR_SUCCESS) return r;
  }
  int64_t id = from;
  DWORD disp = REG_OPENED_EXISTING_KEY;
  size_t i = 0;
  for (; i < parts.size(); ++i) {
    int64_t child = 0;
    LONG r = FindChild(id, parts[i], &child);
    if (r != ERROR_SUCCESS) return r;
    if (child == 0) break;
    id = child;
  }
  if (i < parts.size()) {
    if ((fromAccess & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
    int64_t now = NowFileTime();
    LONG r = TouchKey(id, now);
    if (r != ERROR_SUCCESS) return r;
    for (; i < parts.size(); ++i) {
      r = S().store.InsertKey(id, parts[i], Fold(parts[i]), i + 1 == parts.size() ? cls : nullptr, now, &id);
      if (r != ERROR_SUCCESS) return r;
    }
    disp = REG_CREATED_NEW_KEY;
  }
  *out = id;
  if (disposition) *disposition = disp;
  return ERROR_SUCCESS;
}

LONG OpenLocked(HKEY hKey, const char* sub, REGSAM sam, PHKEY result) {
  std::vector<std::string_view> parts;
  LONG r = SplitPath(sub, &parts);
  if (r != ERROR_SUCCESS) return r;
  int64_t from = 0;
  r = Resolve(hKey, 0, &from);
  if (r != ERROR_SUCCESS) return r;
  int64_t id = 0;
  r = Walk(from, parts, &id);
  if (r != ERROR_SUCCESS) return r;
  *result = NewHandle(id, NormalizeAccess(sam));
  return ERROR_SUCCESS;
}

LONG CreateLocked(HKEY hKey, const char* sub, const char* cls, REGSAM sam, PHKEY result, DWORD* disposition) {
  std::vector<std::string_view> parts;
  LONG r = SplitPath(sub, &parts);
  if (r != ERROR_SUCCESS) return r;
  int64_t from = 0;
  r = Resolve(hKey, 0, &from);
  if (r != ERROR_SUCCESS) return r;
  REGSAM fromAccess = KEY_ALL_ACCESS;
  if (!PredefinedRoot(hKey)) fromAccess = S().handles[reinterpret_cast<uintptr_t>(hKey)].access;
  int64_t id = 0;
  // Opening an existing key needs no write: try that first, without the
  // write lock that other processes would wait for.
  r = Walk(from, parts, &id);
  if (r == ERROR_SUCCESS) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
  } else if (r == ERROR_FILE_NOT_FOUND) {
    r = S().store.Write([&] { return CreatePath(from, fromAccess, parts, cls, &id, disposition); });
  }
  if (r != ERROR_SUCCESS) return r;
  *result = NewHandle(id, NormalizeAccess(sam));
  return ERROR_SUCCESS;
}

// Text values are kept with their terminator (lists with both), whatever
// size the caller passed, so that every reader gets terminated text.
std::string NormalizeData(DWORD type, const BYTE* data, DWORD cb) {
  std::string v(reinterpret_cast<const char*>(data), cb);
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    if (v.empty() || v.back() != '\0') v.push_back('\0');
  } else if (type == REG_MULTI_SZ) {
    if (v.empty() || v.back() != '\0') v.push_back('\0');
    if (v.size() >= 2 && v[v.size() - 2] != '\0') v.push_back('\0');
  }
  return v;
}

LONG SetValueLocked(int64_t id, const char* name, DWORD type, const BYTE* data, DWORD cb) {
  std::string_view n = name ? name : "";
  if (n.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  std::string bytes = NormalizeData(type, data, cb);
  std::string folded = Fold(n);
  return S().store.Write([&]() -> LONG {
    if (!IsRootId(id)) {
      LONG r = CheckAlive(id);
      if (r != ERROR_SUCCESS) return r;
    }
    LONG w = S().store.SetValue(id, folded, n, type, bytes);
    if (w != ERROR_SUCCESS) return w;
    return TouchKey(id, NowFileTime());
  });
}

// Removes `sub` below `hKey`: only a key without subkeys unless `recursive`.
LONG DeleteKeyLocked(HKEY hKey, const char* sub, bool recursive) {
  std::vector<std::string_view> parts;
  LONG r = SplitPath(sub, &parts);
  if (r != ERROR_SUCCESS) return r;
  int64_t from = 0;
  r = Resolve(hKey, 0, &from);
  if (r != ERROR_SUCCESS) return r;
  return S().store.Write([&]() -> LONG {
    int64_t id = 0;
    LONG w = Walk(from, parts, &id);
    if (w != ERROR_SUCCESS) return w;
    if (IsRootId(id)) return ERROR_ACCESS_DENIED;  // a hive cannot be deleted
    if (!recursive) {
      bool has = false;
      w = S().store.HasChild(id, &has);
      if (w != ERROR_SUCCESS) return w;
      if (has) return ERROR_ACCESS_DENIED;
    }
    int64_t parent = 0;
    w = S().store.ParentOf(id, &parent);
    if (w != ERROR_SUCCESS) return w;
    w = S().store.DeleteTree(id, true);
    if (w != ERROR_SUCCESS) return w;
    return TouchKey(parent, NowFileTime());
  });
}

// Copies a name into a caller's buffer with the in/out character count
// protocol of the enumeration calls (count excludes the terminator).
LONG CopyName(std::string_view name, LPSTR buf, LPDWORD cch) {
  if (!cch) return ERROR_INVALID_PARAMETER;
  if (!buf || *cch < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(buf, name.data(), name.size());
  buf[name.size()] = '\0';
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// The size protocol of value queries: no buffer asks for the size; a
// buffer too small gets ERROR_MORE_DATA and the size needed.
LONG CopyValue(DWORD type, const void* data, DWORD size, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpType) *lpType = type;
  if (lpcbData) {
    if (lpData) {
      if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
      }
      if (size) std::memcpy(lpData, data, size);
    }
    *lpcbData = size;
  }
  return ERROR_SUCCESS;
}

void ToFileTime(int64_t ft, PFILETIME out) {
  if (!out) return;
  out->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ft) & 0xFFFFFFFFu);
  out->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ft) >> 32);
}

}  // namespace

extern "C" {

LSTATUS WINAPI RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  (void)ulOptions;
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Lock lock;
  return OpenLocked(hKey, lpSubKey, samDesired, phkResult);
}

LSTATUS WINAPI RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  // A new handle even for an empty path: handing back the caller's own
  // handle would let two owners close it.
  return RegOpenKeyEx(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LSTATUS WINAPI RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                              REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                              LPDWORD lpdwDisposition) {
  (void)Reserved;
  (void)dwOptions;
  (void)lpSecurityAttributes;
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Lock lock;
  return CreateLocked(hKey, lpSubKey, lpClass, samDesired, phkResult, lpdwDisposition);
}

LSTATUS WINAPI RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return RegCreateKeyEx(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr, phkResult,
                        nullptr);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (PredefinedRoot(hKey)) return ERROR_SUCCESS;
  Lock lock;
  return S().handles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  // Every write is committed before it returns: nothing to flush.
  Lock lock;
  int64_t id = 0;
  return Resolve(hKey, 0, &id);
}

LSTATUS WINAPI RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                               LPDWORD lpcbData) {
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  Lock lock;
  int64_t id = 0;
  LONG r = Resolve(hKey, KEY_QUERY_VALUE, &id);
  if (r != ERROR_SUCCESS) return r;
  NameKey key{id, Fold(lpValueName ? lpValueName : "")};
  Cache& cache = S().cache;
  bool cached = CacheUsable();
  if (cached) {
    auto it = cache.values.find(key);
    if (it != cache.values.end()) {
      const CachedValue& v = it->second;
      return CopyValue(v.type, v.data.data(), static_cast<DWORD>(v.data.size()), lpType, lpData, lpcbData);
    }
  }
  DWORD type = REG_NONE;
  std::string data;
  r = S().store.GetValue(id, key.name, &type, &data);
  if (r == ERROR_FILE_NOT_FOUND) {
    r = IsRootId(id) ? ERROR_SUCCESS : CheckAlive(id);
    return r == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : r;
  }
  if (r != ERROR_SUCCESS) return r;
  r = CopyValue(type, data.data(), static_cast<DWORD>(data.size()), lpType, lpData, lpcbData);
  if (cached && data.size() <= Cache::kMaxValueSize) {
    cache.Put(cache.values, std::move(key), CachedValue{type, std::move(data)});
  }
  return r;
}

LSTATUS WINAPI RegQueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  if (lpcbData && *lpcbData < 0) return ERROR_INVALID_PARAMETER;
  HKEY sub = nullptr;
  LONG r = RegOpenKeyEx(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &sub);
  if (r != ERROR_SUCCESS) return r;
  DWORD type = REG_NONE;
  DWORD size = 0;
  r = RegQueryValueEx(sub, nullptr, nullptr, &type, nullptr, &size);
  std::string value;
  if (r == ERROR_FILE_NOT_FOUND) {
    // A key without a default value reads as empty text.
    r = ERROR_SUCCESS;
    value.assign(1, '\0');
  } else if (r == ERROR_SUCCESS) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      r = ERROR_INVALID_DATA;
    } else {
      value.resize(size);
      r = RegQueryValueEx(sub, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size);
      value.resize(size);
      if (value.empty()) value.assign(1, '\0');
    }
  }
  RegCloseKey(sub);
  if (r != ERROR_SUCCESS) return r;
  LONG need = static_cast<LONG>(value.size());
  if (lpcbData) {
    if (lpData) {
      if (*lpcbData < need) {
        *lpcbData = need;
        return ERROR_MORE_DATA;
      }
      std::memcpy(lpData, value.data(), value.size());
    }
    *lpcbData = need;
  }
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                             DWORD cbData) {
  (void)Reserved;
  if ((!lpData && cbData) || cbData > kMaxValueSize) return ERROR_INVALID_PARAMETER;
  Lock lock;
  int64_t id = 0;
  LONG r = Resolve(hKey, KEY_SET_VALUE, &id);
  if (r != ERROR_SUCCESS) return r;
  return SetValueLocked(id, lpValueName, dwType, lpData, cbData);
}

LSTATUS WINAPI RegSetValue(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData) {
  (void)cbData;  // the text's own length counts, as the callers expect
  if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
  Lock lock;
  int64_t id = 0;
  if (!lpSubKey || !*lpSubKey) {
    LONG r = Resolve(hKey, KEY_SET_VALUE, &id);
    if (r != ERROR_SUCCESS) return r;
  } else {
    HKEY sub = nullptr;
    LONG r = CreateLocked(hKey, lpSubKey, nullptr, KEY_SET_VALUE, &sub, nullptr);
    if (r != ERROR_SUCCESS) return r;
    id = S().handles[reinterpret_cast<uintptr_t>(sub)].id;
    S().handles.erase(reinterpret_cast<uintptr_t>(sub));
  }
  return SetValueLocked(id, nullptr, REG_SZ, reinterpret_cast<const BYTE*>(lpData),
                        static_cast<DWORD>(std::strlen(lpData) + 1));
}

LSTATUS WINAPI RegDeleteValue(HKEY hKey, LPCSTR lpValueName) {
  Lock lock;
  int64_t id = 0;
  LONG r = Resolve(hKey, KEY_SET_VALUE, &id);
  if (r != ERROR_SUCCESS) return r;
  std::string folded = Fold(lpValueName ? lpValueName : "");
  return S().store.Write([&]() -> LONG {
    if (!IsRootId(id)) {
      LONG w = CheckAlive(id);
      if (w != ERROR_SUCCESS) return w;
    }
    LONG w = S().store.DeleteValue(id, folded);
    if (w != ERROR_SUCCESS) return w;
    return TouchKey(id, NowFileTime());
  });
}

LSTATUS WINAPI RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  Lock lock;
  return DeleteKeyLocked(hKey, lpSubKey, false);
}

LSTATUS WINAPI RegDeleteTree(HKEY hKey, LPCSTR lpSubKey) {
  Lock lock;
  if (lpSubKey) {
    int64_t id = 0;
    LONG r = Resolve(hKey, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &id);
    if (r != ERROR_SUCCESS) return r;
    return DeleteKeyLocked(hKey, lpSubKey, true);
  }
  // No subkey: empty the key itself, keeping it.
  int64_t id = 0;
  LONG r = Resolve(hKey, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE, &id);
  if (r != ERROR_SUCCESS) return r;
  return S().store.Write([&]() -> LONG {
    if (!IsRootId(id)) {
      LONG w = CheckAlive(id);
      if (w != ERROR_SUCCESS) return w;
    }
    LONG w = S().store.DeleteTree(id, false);
    if (w != ERROR_SUCCESS) return w;
    return TouchKey(id, NowFileTime());
  });
}

LSTATUS WINAPI SHDeleteKey(HKEY hKey, LPCSTR pszSubKey) {
  Lock lock;
  return DeleteKeyLocked(hKey, pszSubKey, true);
}

LSTATUS WINAPI RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                            LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (lpReserved || !lpcchName || !lpName) return ERROR_INVALID_PARAMETER;
  Lock lock;
  int64_t id = 0;
  LONG r = Resolve(hKey, KEY_ENUMERATE_SUB_KEYS, &id);
  if (r != ERROR_SUCCESS) return r;
  Store::KeyRow row;
  r = S().store.EnumKey(id, dwIndex, &row);
  if (r == ERROR_NO_MORE_ITEMS) {
    r = IsRootId(id) ? ERROR_SUCCESS : CheckAlive(id);
    return r == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : r;
  }
  if (r != ERROR_SUCCESS) return r;
  r = CopyName(row.name, lpName, lpcchName);
  if (r != ERROR_SUCCESS) return r;
  if (lpcchClass) {
    if (lpClass) {
      r = CopyName(row.cls, lpClass, lpcchClass);
      if (r != ERROR_SUCCESS) return r;
    } else {
      *lpcchClass = static_cast<DWORD>(row.cls.size());
    }
  }
  ToFileTime(row.mtime, lpftLastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  return RegEnumKeyEx(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS WINAPI RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                            LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved || !lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  Lock lock;
  int64_t id = 0;
  LONG r = Resolve(hKey, KEY_QUERY_VALUE, &id);
  if (r != ERROR_SUCCESS) return r;
  Store::ValueRow row;
  r = S().store.EnumValue(id, dwIndex, &row);
  if (r == ERROR_NO_MORE_ITEMS) {
    r = IsRootId(id) ? ERROR_SUCCESS : CheckAlive(id);
    return r == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : r;
  }
  if (r != ERROR_SUCCESS) return r;
  r = CopyName(row.name, lpValueName, lpcchValueName);
  if (r != ERROR_SUCCESS) return r;
  return CopyValue(row.type, row.data.data(), static_cast<DWORD>(row.data.size()), lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                               LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                               LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                               LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  Lock lock;
  int64_t id = 0;
  LONG r = Resolve(hKey, KEY_QUERY_VALUE, &id);
  if (r != ERROR_SUCCESS) return r;
  Store::KeyInfo info;
  r = S().store.QueryInfo(id, &info);
  if (r != ERROR_SUCCESS) return r;
  if (lpcchClass) {
    if (lpClass) {
      r = CopyName(info.cls, lpClass, lpcchClass);
      if (r != ERROR_SUCCESS) return r;
    } else {
      *lpcchClass = static_cast<DWORD>(info.cls.size());
    }
  }
  ToFileTime(info.mtime, lpftLastWriteTime);
  if (lpcSubKeys) *lpcSubKeys = info.subkeys;
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = info.maxSubkeyLen;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = info.maxClassLen;
  if (lpcValues) *lpcValues = info.values;
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = info.maxValueNameLen;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = info.maxValueLen;
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  return ERROR_SUCCESS;
}

}  // extern "C"

namespace {

LONG UseDatabase(const char* path) {
  Lock lock;
  State& s = S();
  s.store.Close();
  ForgetCache();
  s.handles.clear();
  s.store.SetPath(path);
  return s.store.Open();
}

void CloseConnection() {
  Lock lock;
  S().store.Close();
  ForgetCache();
}

DWORD GetDatabasePath(char* buffer, DWORD size) {
  Lock lock;
  std::string p = S().store.Path();
  if (!buffer || size < p.size() + 1) return static_cast<DWORD>(p.size() + 1);
  std::memcpy(buffer, p.c_str(), p.size() + 1);
  return static_cast<DWORD>(p.size());
}

}  // namespace

const NvRegistryControl NvRegistrySlot{&UseDatabase, &CloseConnection, &GetDatabasePath};
