// The registry store: one SQLite connection per process over the shared
// database, its prepared statements, and write transactions that survive
// other processes holding the database for a moment.
#pragma once
#include <win/registry.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace nv::registry {

// Ids of the hive roots; every other key has a larger id. Ids are never
// reused, so a handle to a deleted key can never reach a newer key.
enum : int64_t {
  kRootClasses = 1,
  kRootCurrentUser = 2,
  kRootLocalMachine = 3,
  kRootUsers = 4,
  kRootCurrentConfig = 5,
};

// ASCII case folding: the key of every name comparison.
std::string Fold(std::string_view s);

// Current time as a FILETIME count (100 ns units since 1601).
int64_t NowFileTime();

// Maps an SQLite result code to the registry's error code.
LONG SqlError(int rc);

class Store {
 public:
  // Opens the connection when it is not open, and again when the file was
  // replaced or a read met damage; ERROR_SUCCESS or the reason. Opening
  // checks the database first: a damaged one is set aside, with what can be
  // read of it carried into a new one (see salvage.h), and the log says so.
  LONG Open();
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  // Drops the connection without touching it: a forked child must not use
  // its parent's SQLite state.
  void Abandon();

  void SetPath(const char* path);  // nullptr: the default
  std::string Path() const;

  // Named operations. Keys are ids; names arrive folded where a lookup
  // compares them. Reads wait out other processes' locks; the writing ones
  // belong inside Write().

  // ERROR_SUCCESS when the key exists, ERROR_KEY_DELETED when not.
  LONG KeyAlive(int64_t id);
  // The child's id, or 0 when `parent` has no child of that name.
  LONG FindChild(int64_t parent, std::string_view folded, int64_t* child);
  // ERROR_FILE_NOT_FOUND when the key has no such value.
  LONG GetValue(int64_t key, std::string_view folded, DWORD* type, std::string* data);
  LONG HasChild(int64_t id, bool* has);
  // ERROR_KEY_DELETED when the key is gone.
  LONG ParentOf(int64_t id, int64_t* parent);

  struct KeyRow {
    std::string name;
    std::string cls;
    int64_t mtime = 0;
  };
  struct ValueRow {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
  };
  struct KeyInfo {
    std::string cls;
    int64_t mtime = 0;
    DWORD subkeys = 0, maxSubkeyLen = 0, maxClassLen = 0;
    DWORD values = 0, maxValueNameLen = 0, maxValueLen = 0;
  };
  // The index-th subkey or value in name order; ERROR_NO_MORE_ITEMS past
  // the end.
  LONG EnumKey(int64_t id, int64_t index, KeyRow* row);
  LONG EnumValue(int64_t id, int64_t index, ValueRow* row);
  // ERROR_KEY_DELETED when the key is gone.
  LONG QueryInfo(int64_t id, KeyInfo* info);

  LONG InsertKey(int64_t parent, std::string_view name, std::string_view folded, const char* cls, int64_t now,
                 int64_t* id);
  LONG TouchKey(int64_t id, int64_t now);
  LONG SetValue(int64_t key, std::string_view folded, std::string_view name, DWORD type, std::string_view data);
  // ERROR_FILE_NOT_FOUND when there was no such value.
  LONG DeleteValue(int64_t key, std::string_view folded);
  // Deletes every key below `id` and their values, the key's own values,
  // and (when `self`) the key.
  LONG DeleteTree(int64_t id, bool self);

  // Runs `body` in an immediate (write-locked) transaction, retrying while
  // other processes hold the write lock. `body` returns ERROR_SUCCESS to
  // commit; anything else rolls back and is returned.
  template <class F>
  LONG Write(F&& body) {
    LONG r = Begin();
    if (r != ERROR_SUCCESS) return r;
    r = body();
    if (r != ERROR_SUCCESS) {
      Rollback();
      return r;
    }
    return Commit();
  }

  // The change stamp shared by every process of the database: a counter
  // beside the database file that each write transaction moves when it
  // starts and again when it has ended. What a process read while the stamp
  // was even and unchanged since is still what the database holds; an odd
  // stamp means a write may be under way (or its writer died mid-way) and
  // nothing may be kept. Returns false when no stamp is available.
  bool Stamp(uint64_t* out) const;

  // Shared by every process of the database, in the same file as the stamp:
  // the change stamp, and the number of times the file at the path was
  // replaced by a new one (a damaged file set aside). The file also serves
  // as the lock that keeps processes from opening the database while one of
  // them replaces it.
  struct Shared {
    std::atomic<uint64_t> stamp;
    std::atomic<uint64_t> generation;
  };

 private:
  enum StmtId {
    kFindChild,
    kKeyAlive,
    kGetValue,
    kInsertKey,
    kTouchKey,
    kSetValue,
    kDeleteValue,
    kHasChild,
    kDeleteKeyValues,
    kDeleteKey,
    kEnumKey,
    kEnumValue,
    kInfoKeys,
    kInfoValues,
    kKeyMeta,
    kDeleteTreeValues,
    kDeleteTreeKeys,
    kBegin,
    kCommit,
    kRollback,
    kStmtCount
  };
  static const char* const kSql[kStmtCount];

  LONG Begin();
  LONG Commit();
  void Rollback();
  // Closes the connection, keeping the shared mapping.
  void CloseConnection();
  // Opens the file and checks it: `damage` gets what is wrong with a
  // damaged one (the result is then not ERROR_SUCCESS).
  LONG OpenChecked(const std::string& path, std::string* damage);
  LONG Setup();
  LONG ReadVersion(int* version);
  LONG Prepare();
  // Opens (and makes) the shared file beside the database and maps it; the
  // descriptor, for its lock, or -1.
  int MapShared(const std::string& dbPath);
  // True when another process replaced the file since this one opened it.
  bool Replaced() const;
  void StampBeginWrite();
  void StampEndWrite();
  // The registry's error for an SQLite result; damage met by a statement
  // makes the next Open check the file again.
  LONG Err(int rc);
  LONG Exec(sqlite3_stmt* st);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmts_[kStmtCount] = {};  // see kSql in store.cpp
  std::string explicitPath_;
  Shared* shared_ = nullptr;  // a shared mapping
  uint64_t generation_ = 0;   // of the file this connection opened
  bool suspect_ = false;      // a statement met damage since the last check
  int lockFd_ = -1;           // the shared file's descriptor while Open runs
  bool refused_ = false;      // a damaged file that could not be set aside
};

}  // namespace nv::registry
