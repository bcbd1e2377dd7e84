// The registry store: one SQLite connection per process over the shared
// database, its prepared statements, and write transactions that survive
// other processes holding the database for a moment.
#pragma once
#include <win/registry.h>

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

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

// ASCII case folding: the key of every name comparison.
std::string Fold(std::string_view s);

// Current time as a FILETIME count (100 ns units since 1601).
int64_t NowFileTime();

// Maps an SQLite result code to the registry's error code.
LONG SqlError(int rc);

class Store {
 public:
  // Opens the connection when it is not open; ERROR_SUCCESS or the reason.
  LONG Open();
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  // Drops the connection without touching it: a forked child must not use
  // its parent's SQLite state.
  void Abandon();

  void SetPath(const char* path);  // nullptr: the default
  std::string Path() const;

  // A statement, reset and ready for binding. The caller resets it when done
  // (StmtUse does) so that no read transaction stays open.
  sqlite3_stmt* Stmt(StmtId id) { return stmts_[id]; }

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

 private:
  LONG Begin();
  LONG Commit();
  void Rollback();
  LONG Setup();
  void MapStamp(const std::string& dbPath);
  void StampBeginWrite();
  void StampEndWrite();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmts_[kStmtCount] = {};
  std::string explicitPath_;
  std::atomic<uint64_t>* stamp_ = nullptr;  // in a shared mapping
};

// Resets a statement at the end of a scope.
struct StmtUse {
  explicit StmtUse(sqlite3_stmt* s) : s(s) {}
  ~StmtUse() { sqlite3_reset(s); }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;
  sqlite3_stmt* s;
};

}  // namespace nv::registry
