// Fuzz entry for a damaged registry database. A small registry is made once;
// each input damages a copy of it, with row edits of the kind a crashed tool
// or a hand edit leaves (parent links that loop or dangle, duplicate names,
// values of odd types and sizes, keys removed under their children) and with
// bytes overwritten in the file. The registry must then either refuse the
// file cleanly, or: answer the same on two walks of the tree, give through a
// value query what enumeration gave, read back what it wrote (also after the
// connection is closed and opened again), finish deleting a tree however its
// links loop, and leave a file that was whole still whole. A file whose
// pages are damaged is set aside when it is opened, and a sound one takes
// its place; only a file whose header says a newer build wrote it may be
// refused as it stands instead, since this build cannot judge it.
//
// Input: groups of four bytes (operation, a, b, c); see Damage().
//
// The input's connection, its handles and the registry's cache do not reach
// the next input: every input damages a fresh copy of the base, and ends by
// closing the registry's connection, which drops what it kept of the file.
#include <dirent.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <win32.h>
#include <win/registry_testing.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "fuzz_scratch.h"

namespace {

// The scratch files live in memory: every input copies, opens, checks and
// syncs the database several times.
const std::string& Dir() { return nv::fuzz::ScratchDir(); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void RemoveDatabase(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal", "-stamp"}) unlink((path + suffix).c_str());
}

// The database files a damaged one was set aside as ("<path>.damaged-...",
// without their logs and indexes).
std::vector<std::string> SetAside(const std::string& path) {
  std::vector<std::string> found;
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::string prefix = path.substr(dir.size() + 1) + ".damaged-";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      bool side = false;
      for (const std::string suffix : {"-wal", "-shm", "-journal", "-stamp"}) {
        side = side ||
               (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
      }
      if (!side) found.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  return found;
}

void SetValue(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
  RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size);
}

// The registry every input starts from: a few levels under HKCU with values
// of each kind. Key ids in creation order: 6 Software, 7 A, 8 B, 9 C, 10 D.
const std::string& Base() {
  static const std::string bytes = [] {
    const std::string path = Dir() + "/base.db";
    RemoveDatabase(path);
    if (NvRegistryUseDatabase(path.c_str()) != ERROR_SUCCESS) std::abort();
    for (const char* sub : {"Software\\A\\B\\C", "Software\\A\\D"}) {
      HKEY key = nullptr;
      if (RegCreateKeyEx(HKEY_CURRENT_USER, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
          ERROR_SUCCESS)
        std::abort();
      const DWORD dw = 0x12345678;
      SetValue(key, "", REG_SZ, "default", 8);
      SetValue(key, "Count", REG_DWORD, &dw, sizeof dw);
      SetValue(key, "Blob", REG_BINARY, "\x01\x02\x00\x03", 4);
      SetValue(key, "List", REG_MULTI_SZ, "a\0bc\0\0", 6);
      RegCloseKey(key);
    }
    NvRegistryClose();
    std::string b = ReadAll(path);
    RemoveDatabase(path);
    return b;
  }();
  return bytes;
}

// The row edits, by operation (see Damage()).
constexpr const char* kEdits[] = {
    "UPDATE keys SET parent=?2 WHERE id=?1",
    "DELETE FROM keys WHERE id=?1",
    "UPDATE keys SET name=(SELECT name FROM keys WHERE id=?2), lname=(SELECT lname FROM keys WHERE id=?2) WHERE id=?1",
    ("INSERT OR REPLACE INTO vals(key, lname, name, type, data) "
     "VALUES(?1, 'v' || ?2, 'V' || ?2, ?3 % 12, substr(x'0102030405060708090A', 1, ?2 % 11))"),
    "UPDATE vals SET type=?3 * 16843009 WHERE key=?1",
    "UPDATE vals SET data=CASE ?2 % 3 WHEN 0 THEN 'text' WHEN 1 THEN ?3 ELSE x'' END WHERE key=?1",
    "UPDATE keys SET name=CASE ?2 % 3 WHEN 0 THEN '' WHEN 1 THEN 'x\\y' ELSE ?3 END WHERE id=?1",
};

// Runs an edit; each is prepared once per connection and kept for the
// edits after it.
void Exec(sqlite3* db, sqlite3_stmt*& st, const char* sql, int a, int b, int c) {
  if (st == nullptr && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    st = nullptr;
    return;
  }
  for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) sqlite3_bind_int(st, i, i == 1 ? a : i == 2 ? b : c);
  while (sqlite3_step(st) == SQLITE_ROW) {
  }
  sqlite3_reset(st);  // a constraint the edit breaks leaves it undone
}

// Applies the row edits, then the byte patches. Input: groups of four
// bytes; the first picks the operation (0-6 the edits of kEdits, 7 a byte
// patch), the others its arguments.
void Damage(const std::string& path, const uint8_t* data, size_t size) {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmts[std::size(kEdits)] = {};
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    // A scratch copy: no edit needs to reach the disk.
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    for (size_t i = 0; i + 4 <= size; i += 4) {
      const int a = data[i + 1] % 16, b = data[i + 2] % 16, c = data[i + 3];
      const size_t op = data[i] % 8;
      if (op < std::size(kEdits)) Exec(db, stmts[op], kEdits[op], a, b, c);
    }
  }
  for (sqlite3_stmt* st : stmts) sqlite3_finalize(st);
  sqlite3_close_v2(db);
  std::string bytes = ReadAll(path);
  if (bytes.empty()) return;
  bool patched = false;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    if (data[i] % 8 != 7) continue;
    bytes[((static_cast<size_t>(data[i + 1]) << 8 | data[i + 2]) * 7) % bytes.size()] = static_cast<char>(data[i + 3]);
    patched = true;
  }
  if (patched) WriteAll(path, bytes);
}

// What SQLite itself finds in a file: whether its integrity check passes,
// and the schema version its header gives (-1 when unreadable).
struct Examined {
  bool intact = false;
  int version = -1;
};

int PragmaInt(sqlite3* db, const char* sql, int fallback) {
  sqlite3_stmt* st = nullptr;
  int v = fallback;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return v;
}

Examined Examine(const std::string& path) {
  Examined out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out.intact = t != nullptr && std::strcmp(reinterpret_cast<const char*>(t), "ok") == 0;
    }
    sqlite3_finalize(st);
    out.version = PragmaInt(db, "PRAGMA user_version", -1);
  }
  sqlite3_close_v2(db);
  return out;
}

bool Intact(const std::string& path) { return Examine(path).intact; }

// The store's schema version: a file whose header gives a larger one is a
// newer build's.
constexpr int kSchemaVersion = 1;

// Describes the tree below `key` (bounded: loops make it endless) and checks
// that each value enumerated reads the same through a query.
void Walk(HKEY key, int depth, int& budget, std::string& out) {
  if (depth > 6 || --budget < 0) return;
  DWORD subkeys = 0, values = 0;
  LONG r = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                           nullptr, nullptr);
  out += "info " + std::to_string(r) + " " + std::to_string(subkeys) + " " + std::to_string(values) + "\n";
  static std::vector<BYTE> data(1 << 16), again(1 << 16);
  for (DWORD i = 0; i < 64; ++i) {
    char name[512];
    DWORD cchName = sizeof name, type = 0, cb = static_cast<DWORD>(data.size());
    r = RegEnumValue(key, i, name, &cchName, nullptr, &type, data.data(), &cb);
    out += "value " + std::to_string(r);
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS) break;  // the end, or a database that fails
    out += " " + std::string(name, cchName) + " " + std::to_string(type) + " " +
           std::string(reinterpret_cast<char*>(data.data()), cb) + "\n";
    DWORD type2 = 0, cb2 = static_cast<DWORD>(again.size());
    if (std::strlen(name) == cchName &&
        RegQueryValueEx(key, name, nullptr, &type2, again.data(), &cb2) == ERROR_SUCCESS) {
      NV_FUZZ_CHECK(type2 == type && cb2 == cb && std::memcmp(data.data(), again.data(), cb) == 0);
    }
  }
  for (DWORD i = 0; i < 32; ++i) {
    char name[512];
    DWORD cchName = sizeof name;
    r = RegEnumKeyEx(key, i, name, &cchName, nullptr, nullptr, nullptr, nullptr);
    out += "key " + std::to_string(r);
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS) break;
    out += " " + std::string(name, cchName) + "\n";
    HKEY sub = nullptr;
    r = RegOpenKeyEx(key, name, 0, KEY_READ, &sub);
    out += "open " + std::to_string(r) + "\n";
    if (r == ERROR_SUCCESS) {
      Walk(sub, depth + 1, budget, out);
      RegCloseKey(sub);
    }
  }
}

std::string Describe(HKEY key) {
  std::string out;
  int budget = 30;
  Walk(key, 0, budget, out);
  return out;
}

// Handles taken before the damage: they name keys by id, so they reach keys
// that no path from a hive reaches any more (a loop of parents). Taken once,
// on the first copy of the base: every input's copy gives its keys the same
// ids, and a handle outlives the connection (each input ends closing it,
// which also drops what the process kept of the file).
const HKEY* Held(const std::string& path) {
  static const HKEY* held = [&] {
    static const char* const kHeld[] = {"Software", "Software\\A", "Software\\A\\B", "Software\\A\\B\\C",
                                        "Software\\A\\D"};
    static HKEY keys[5] = {};
    if (NvRegistryUseDatabase(path.c_str()) != ERROR_SUCCESS) std::abort();
    for (int i = 0; i < 5; ++i) {
      if (RegOpenKeyEx(HKEY_CURRENT_USER, kHeld[i], 0, KEY_ALL_ACCESS, &keys[i]) != ERROR_SUCCESS) std::abort();
    }
    NvRegistryClose();
    return keys;
  }();
  return held;
}

}  // namespace

NV_FUZZ_ENGINE_DEFAULTS("-entropic=0")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& base = Base();
  const std::string path = Dir() + "/damaged.db";
  RemoveDatabase(path);
  WriteAll(path, base);
  const HKEY* held = Held(path);
  Damage(path, data, size);
  const Examined damaged = Examine(path);
  const bool wasIntact = damaged.intact;

  // The next call opens the damaged file (or fails, and so does every other).
  auto describe = [&] {
    std::string out = Describe(HKEY_CURRENT_USER);
    for (int i = 0; i < 5; ++i) out += "held\n" + Describe(held[i]);
    return out;
  };
  const std::string first = describe();
  NV_FUZZ_CHECK(describe() == first);
  // A damaged file was set aside when it was opened; what took its place is
  // sound. One that says a newer build wrote it may instead be refused as
  // it stands, and then every call says so.
  if (!wasIntact) {
    const size_t aside = SetAside(path).size();
    if (damaged.version > kSchemaVersion && aside == 0) {
      HKEY probe = nullptr;
      NV_FUZZ_CHECK(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &probe) == ERROR_BADDB);
    } else {
      NV_FUZZ_CHECK(aside == 1);
      NV_FUZZ_CHECK(Intact(path));
    }
  }

  // A written value reads back, now and from a fresh connection.
  static const BYTE written[] = {0xDE, 0xAD, 0x00, 0xBE, 0xEF};
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    if (RegSetValueEx(key, "w", 0, REG_BINARY, written, sizeof written) == ERROR_SUCCESS) {
      for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) NvRegistryClose();
        BYTE got[16] = {};
        DWORD type = 0, cb = sizeof got;
        NV_FUZZ_CHECK(RegQueryValueEx(key, "w", nullptr, &type, got, &cb) == ERROR_SUCCESS);
        NV_FUZZ_CHECK(type == REG_BINARY && cb == sizeof written && std::memcmp(got, written, cb) == 0);
      }
    }
    RegCloseKey(key);
  }

  // Emptying a key ends however its links loop; once it says done, the key
  // has neither subkeys nor values. A path deleted whole no longer opens.
  HKEY target = held[size > 0 ? data[0] % 5 : 0];
  if (RegDeleteTree(target, nullptr) == ERROR_SUCCESS) {
    DWORD subkeys = 1, values = 1;
    if (RegQueryInfoKey(target, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                        nullptr, nullptr) == ERROR_SUCCESS)
      NV_FUZZ_CHECK(subkeys == 0 && values == 0);
  }
  if (RegDeleteTree(HKEY_CURRENT_USER, "Software\\A") == ERROR_SUCCESS) {
    key = nullptr;
    NV_FUZZ_CHECK(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &key) == ERROR_FILE_NOT_FOUND);
  }
  NvRegistryClose();
  if (wasIntact) NV_FUZZ_CHECK(Intact(path));
  RemoveDatabase(path);
  for (const std::string& aside : SetAside(path)) RemoveDatabase(aside);
  return 0;
}
