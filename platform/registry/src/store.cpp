#include "store.h"

#include "salvage.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace nv::registry {

namespace {

// How long one attempt waits for another process's write lock, and how many
// attempts a write makes before it gives up. A registry write that waits a
// minute has met a stuck process, not a busy one.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kBusyAttempts = 12;

constexpr int kSchemaVersion = 1;

}  // namespace

const char* const Store::kSql[kStmtCount] = {
    // A key is never its own subkey, nor is a hive root (ids up to 5) a
    // subkey of anything: rows of a damaged database that say otherwise are
    // not listed there.
    /* kFindChild */ "SELECT id FROM keys WHERE parent=?1 AND lname=?2 AND id<>?1 AND id>5",
    /* kKeyAlive */ "SELECT 1 FROM keys WHERE id=?1",
    /* kGetValue */ "SELECT type, data FROM vals WHERE key=?1 AND lname=?2",
    /* kInsertKey */ "INSERT INTO keys(parent, name, lname, class, mtime) VALUES(?1, ?2, ?3, ?4, ?5)",
    /* kTouchKey */ "UPDATE keys SET mtime=?2 WHERE id=?1",
    /* kSetValue */
    "INSERT INTO vals(key, lname, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key, lname) DO UPDATE SET type=excluded.type, data=excluded.data",
    /* kDeleteValue */ "DELETE FROM vals WHERE key=?1 AND lname=?2",
    /* kHasChild */ "SELECT 1 FROM keys WHERE parent=?1 AND id<>?1 AND id>5 LIMIT 1",
    /* kDeleteKeyValues */ "DELETE FROM vals WHERE key=?1",
    /* kDeleteKey */ "DELETE FROM keys WHERE id=?1",
    /* kEnumKey */ "SELECT name, class, mtime FROM keys WHERE parent=?1 AND id<>?1 AND id>5 ORDER BY lname LIMIT 1 OFFSET ?2",
    /* kEnumValue */ "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY lname LIMIT 1 OFFSET ?2",
    /* kInfoKeys */
    "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
    "coalesce(max(length(CAST(class AS BLOB))), 0) FROM keys WHERE parent=?1 AND id<>?1 AND id>5",
    /* kInfoValues */
    "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), coalesce(max(length(data)), 0) "
    "FROM vals WHERE key=?1",
    /* kKeyMeta */ "SELECT class, mtime, parent FROM keys WHERE id=?1",
    // The walks below a key never pass the key itself (in a damaged
    // database whose parent links loop it is its own descendant, and
    // emptying a key must not delete it) nor a hive root (ids up to 5: a
    // root whose parent link was damaged must not take its hive along).
    // Any loop met below a key runs through the key, so the walk is a tree;
    // UNION, not UNION ALL, still ends it should one be met again.
    /* kDeleteTreeValues */
    "WITH RECURSIVE t(id) AS (SELECT id FROM keys WHERE parent=?1 AND id<>?1 AND id>5 "
    "UNION SELECT k.id FROM keys k JOIN t ON k.parent=t.id WHERE k.id<>?1 AND k.id>5) "
    "DELETE FROM vals WHERE key IN t",
    /* kDeleteTreeKeys */
    "WITH RECURSIVE t(id) AS (SELECT id FROM keys WHERE parent=?1 AND id<>?1 AND id>5 "
    "UNION SELECT k.id FROM keys k JOIN t ON k.parent=t.id WHERE k.id<>?1 AND k.id>5) "
    "DELETE FROM keys WHERE id IN t",
    /* kBegin */ "BEGIN IMMEDIATE",
    /* kCommit */ "COMMIT",
    /* kRollback */ "ROLLBACK",
};

namespace {

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  lname TEXT NOT NULL,"
    "  class TEXT,"
    "  mtime INTEGER NOT NULL DEFAULT 0,"
    "  UNIQUE(parent, lname));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key INTEGER NOT NULL,"
    "  lname TEXT NOT NULL,"
    "  name TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, lname)) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO keys(id, parent, name, lname) VALUES"
    "  (1, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),"
    "  (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),"
    "  (3, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),"
    "  (4, 0, 'HKEY_USERS', 'hkey_users'),"
    "  (5, 0, 'HKEY_CURRENT_CONFIG', 'hkey_current_config');"
    "PRAGMA user_version=1;";

std::string DefaultPath() {
  if (const char* p = std::getenv("NORVALE_REGISTRY"); p && *p) return p;
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && x[0] == '/') {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::string(h) + "/.config";
  } else {
    return {};
  }
  return base + "/norvale/registry.db";
}

// mkdir -p of the folder that holds `file`.
void MakeParentDirs(const std::string& file) {
  auto slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  std::string dir = file.substr(0, slash);
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      std::string part = dir.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
  }
}

// A file URI that opens `path` read-only as a file nobody changes.
std::string ImmutableUri(const std::string& path) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char hex[] = "0123456789ABCDEF";
      uri += '%';
      uri += hex[static_cast<unsigned char>(c) >> 4];
      uri += hex[c & 15];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

// The single value of a one-row pragma, or `fallback`.
std::string PragmaText(sqlite3* db, const char* sql, const char* fallback) {
  sqlite3_stmt* s = nullptr;
  std::string v = fallback;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    if (const unsigned char* t = sqlite3_column_text(s, 0)) v = reinterpret_cast<const char*>(t);
  }
  sqlite3_finalize(s);
  return v;
}

bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Runs a statement to its end, waiting out other processes' locks.
int StepAll(sqlite3_stmt* s) {
  int rc;
  for (int attempt = 0;; ++attempt) {
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) return SQLITE_OK;
    if (!IsBusy(rc) || attempt + 1 >= kBusyAttempts) return rc;
  }
}

// Steps a freshly bound read statement, waiting out a busy database.
int StepRead(sqlite3_stmt* st) {
  int rc = SQLITE_BUSY;
  for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
    rc = sqlite3_step(st);
    if ((rc & 0xff) != SQLITE_BUSY) return rc;
    sqlite3_reset(st);
  }
  return rc;
}

// Resets a statement at the end of a scope, so that no read transaction
// stays open and the next use starts clean.
struct StmtUse {
  explicit StmtUse(sqlite3_stmt* s) : s(s) {}
  ~StmtUse() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;
  sqlite3_stmt* s;
};

void BindText(sqlite3_stmt* st, int i, std::string_view t) {
  sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
}

std::string ColumnText(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  if (!t) return {};
  return {reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, col))};
}

std::string ColumnBlob(sqlite3_stmt* st, int col) {
  const void* b = sqlite3_column_blob(st, col);
  if (!b) return {};
  return {static_cast<const char*>(b), static_cast<size_t>(sqlite3_column_bytes(st, col))};
}

int ExecRetry(sqlite3* db, const char* sql) {
  int rc;
  for (int attempt = 0;; ++attempt) {
    rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (!IsBusy(rc) || attempt + 1 >= kBusyAttempts) return rc;
  }
}

// Puts a file in WAL mode unless it is already. The switch needs the whole
// file, and SQLite does not wait for it as for other locks: a process that
// opens the file at the same moment (processes that start together on a new
// or a mended file) makes it fail at once. So it waits here, a little at a
// time, looking each time whether the other process has switched the file.
int SwitchToWal(sqlite3* db) {
  constexpr int kPauseMs = 10;
  int rc = SQLITE_OK;
  for (int waited = 0;; waited += kPauseMs) {
    if (PragmaText(db, "PRAGMA journal_mode", "") == "wal") return SQLITE_OK;
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (!IsBusy(rc) || waited >= kBusyTimeoutMs) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
  }
}

}  // namespace

std::string Fold(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

int64_t NowFileTime() {
  using namespace std::chrono;
  auto t = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return t / 100 + 116444736000000000LL;
}

LONG SqlError(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_TOOBIG:
      return ERROR_INVALID_PARAMETER;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

// Runs a statement that returns no rows.
LONG Store::Exec(sqlite3_stmt* st) {
  int rc = sqlite3_step(st);
  return rc == SQLITE_DONE ? ERROR_SUCCESS : Err(rc);
}

LONG Store::Err(int rc) {
  LONG r = SqlError(rc);
  if (r == ERROR_REGISTRY_CORRUPT) suspect_ = true;
  return r;
}

void Store::SetPath(const char* path) {
  explicitPath_ = path ? path : "";
  refused_ = false;
}

std::string Store::Path() const { return explicitPath_.empty() ? DefaultPath() : explicitPath_; }

LONG Store::Open() {
  if (db_) {
    if (!suspect_ && !Replaced()) return ERROR_SUCCESS;
    // Another process put a new file in place of a damaged one, or a
    // statement here met damage: open (and check) again.
    Close();
  }
  // A damaged file this process could not set aside is not checked again
  // at every call.
  if (refused_) return ERROR_REGISTRY_CORRUPT;
  std::string path = Path();
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  MakeParentDirs(path);
  // Opening holds the shared lock: no process replaces the file meanwhile.
  const int lockFd = MapShared(path);
  lockFd_ = lockFd;
  auto lock = [lockFd](int how) {
    if (lockFd < 0) return;
    while (flock(lockFd, how) != 0 && errno == EINTR) {
    }
  };
  LONG r = ERROR_REGISTRY_CORRUPT;
  for (int attempt = 0; attempt < 3; ++attempt) {
    lock(LOCK_SH);
    const uint64_t generation = shared_ ? shared_->generation.load(std::memory_order_acquire) : 0;
    std::string damage;
    r = OpenChecked(path, &damage);
    if (r == ERROR_SUCCESS || damage.empty()) {
      generation_ = generation;
      break;
    }
    CloseConnection();
    if (lockFd < 0) {
      // Without the lock no process could replace the file safely.
      std::fprintf(stderr, "registry: %s is damaged (%s); it cannot be set aside here, and the registry fails "
                   "until it is repaired or removed\n", path.c_str(), damage.c_str());
      refused_ = true;
      break;
    }
    // Only one process sets the file aside: the first to take the exclusive
    // lock. Any other finds the generation moved and opens the new file.
    lock(LOCK_EX);
    if (shared_->generation.load(std::memory_order_acquire) != generation) continue;
    SalvageReport report;
    LONG made = SetAside(path, kSchema, [this] {
      // Every process drops what it kept of the old file and opens the new one.
      shared_->stamp.fetch_add(2, std::memory_order_acq_rel);
      shared_->generation.fetch_add(1, std::memory_order_acq_rel);
    }, &report);
    if (made != ERROR_SUCCESS) {
      std::fprintf(stderr, "registry: %s is damaged (%s) and could not be set aside (error %ld); the registry "
                   "fails until it is repaired or removed\n", path.c_str(), damage.c_str(), static_cast<long>(made));
      refused_ = true;
      break;
    }
    std::fprintf(stderr, "registry: %s is damaged (%s); it was set aside as %s, and %lld keys and %lld values "
                 "were carried into a new database%s\n", path.c_str(), damage.c_str(), report.aside.c_str(),
                 static_cast<long long>(report.keys), static_cast<long long>(report.values),
                 report.lost ? "; some keys or values could not be read and are lost" : "");
  }
  lock(LOCK_UN);
  if (lockFd >= 0) close(lockFd);
  lockFd_ = -1;
  if (r != ERROR_SUCCESS) {
    Close();
    return r;
  }
  suspect_ = false;
  return ERROR_SUCCESS;
}

LONG Store::OpenChecked(const std::string& path, std::string* damage) {
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return SqlError(rc);
  }
  LONG r = Setup();
  if (r != ERROR_SUCCESS && r != ERROR_REGISTRY_CORRUPT && sqlite3_db_readonly(db_, "main") == 1) {
    // A database file this process may not write, in a folder where it
    // cannot make the shared index either, cannot be opened for sharing:
    // read it as it stands. Writes fail with ERROR_ACCESS_DENIED.
    CloseConnection();
    rc = sqlite3_open_v2(ImmutableUri(path).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                         nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      return r;
    }
    LONG again = Setup();
    if (again != ERROR_SUCCESS) {
      CloseConnection();
      return r;
    }
    r = ERROR_SUCCESS;
  }
  // A file that is not a database, or whose schema cannot be read, is damaged
  // as much as one whose pages are.
  if (r == ERROR_REGISTRY_CORRUPT) {
    *damage = db_ ? sqlite3_errmsg(db_) : "";
    if (damage->empty() || *damage == "not an error") *damage = "it cannot be read as a database";
    return r;
  }
  if (r != ERROR_SUCCESS) return r;
  *damage = CheckDatabase(db_);
  return damage->empty() ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
}

int Store::MapShared(const std::string& dbPath) {
  static_assert(sizeof(std::atomic<uint64_t>) == 8 && std::atomic<uint64_t>::is_always_lock_free);
  static_assert(sizeof(Shared) == 16);
  if (shared_) munmap(shared_, sizeof(Shared));
  shared_ = nullptr;
  std::string path = dbPath + "-stamp";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;  // no stamp: every read goes to the database
  struct stat st {};
  // Growing is safe when several processes race; the counters start at 0.
  if (fstat(fd, &st) == 0 && (st.st_size >= static_cast<off_t>(sizeof(Shared)) || ftruncate(fd, sizeof(Shared)) == 0)) {
    void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) shared_ = static_cast<Shared*>(p);
  }
  if (!shared_) {
    close(fd);
    return -1;
  }
  return fd;
}

bool Store::Replaced() const {
  return shared_ && shared_->generation.load(std::memory_order_acquire) != generation_;
}

bool Store::Stamp(uint64_t* out) const {
  if (!shared_) return false;
  *out = shared_->stamp.load(std::memory_order_acquire);
  return true;
}

// Writers are one at a time (the database's write lock) except that one
// may start while the previous one finishes its end move; the stamp then
// may end odd, which only stops caching until the next write.
void Store::StampBeginWrite() {
  if (!shared_) return;
  uint64_t v = shared_->stamp.load(std::memory_order_acquire);
  shared_->stamp.fetch_add((v & 1) ? 2 : 1, std::memory_order_acq_rel);
}

void Store::StampEndWrite() {
  if (shared_) shared_->stamp.fetch_add(1, std::memory_order_acq_rel);
}

LONG Store::Setup() {
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  const bool readOnly = sqlite3_db_readonly(db_, "main") == 1;
  // WAL lets readers of every process go on while one process writes;
  // NORMAL sync keeps each commit atomic and costs no fsync per write.
  // Switching the journal takes the database for a moment, so it is done
  // only when the file is not in WAL yet (a new file, once), never by every
  // open; a read-only file keeps what it has.
  int rc = SQLITE_OK;
  if (!readOnly) {
    rc = SwitchToWal(db_);
    if (rc != SQLITE_OK) return SqlError(rc);
  }
  rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return SqlError(rc);

  // The schema version is read without the write lock, so that opening a
  // database another process is writing does not wait for it.
  int version = -1;
  LONG r = ReadVersion(&version);
  if (r != ERROR_SUCCESS) return r;
  if (version > kSchemaVersion) return ERROR_BADDB;  // a newer build's: not to be misread
  if (version == kSchemaVersion) return Prepare();
  if (readOnly) return ERROR_BADDB;

  // An empty (new) file: create the schema under the write lock, so two
  // processes that start together on it agree; the one that comes second
  // finds it made.
  rc = ExecRetry(db_, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return SqlError(rc);
  version = -1;
  sqlite3_stmt* s = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &s, nullptr);
  if (rc == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) version = sqlite3_column_int(s, 0);
  rc = sqlite3_finalize(s);
  if (version < 0 || version > kSchemaVersion) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return version < 0 ? SqlError(rc == SQLITE_OK ? SQLITE_ERROR : rc) : ERROR_BADDB;
  }
  if (version < kSchemaVersion) {
    rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return SqlError(rc);
    }
  }
  rc = ExecRetry(db_, "COMMIT");
  if (rc != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return SqlError(rc);
  }
  return Prepare();
}

LONG Store::ReadVersion(int* version) {
  int rc = SQLITE_OK;
  for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) *version = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
    if (*version >= 0 || !IsBusy(rc)) break;
  }
  if (*version < 0) return SqlError(rc == SQLITE_OK || rc == SQLITE_DONE ? SQLITE_ERROR : rc);
  return ERROR_SUCCESS;
}

LONG Store::Prepare() {
  int rc = SQLITE_OK;
  for (int i = 0; i < kStmtCount; ++i) {
    rc = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
    // The file says it has this store's tables (its version is ours): one
    // that a statement does not find is a damaged description of them.
    if ((rc & 0xff) == SQLITE_ERROR) return ERROR_REGISTRY_CORRUPT;
    if (rc != SQLITE_OK) return SqlError(rc);
  }
  return ERROR_SUCCESS;
}

void Store::CloseConnection() {
  for (auto& s : stmts_) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Store::Close() {
  CloseConnection();
  if (shared_) munmap(shared_, sizeof(Shared));
  shared_ = nullptr;
}

void Store::Abandon() {
  // Keep the pointers reachable (the leak checker would flag them) but
  // never use them again.
  static auto* abandoned = new std::vector<sqlite3*>;
  if (db_) abandoned->push_back(db_);
  db_ = nullptr;
  for (auto& s : stmts_) s = nullptr;
  shared_ = nullptr;  // the mapping stays valid; the next Open maps it again
  // A child forked while another thread was opening must not keep that
  // thread's lock for as long as it lives.
  if (lockFd_ >= 0) close(lockFd_);
  lockFd_ = -1;
}

LONG Store::Begin() {
  int rc;
  for (int attempt = 0, reopened = 0;; ++attempt) {
    rc = sqlite3_step(stmts_[kBegin]);
    sqlite3_reset(stmts_[kBegin]);
    if (rc == SQLITE_DONE) {
      // The process that set a damaged file aside held its write lock until
      // the new file was in place: a write that waited for it goes there.
      if (Replaced() && reopened++ < 2) {
        StepAll(stmts_[kRollback]);
        if (LONG r = Open(); r != ERROR_SUCCESS) return r;
        attempt = -1;
        continue;
      }
      StampBeginWrite();
      return ERROR_SUCCESS;
    }
    if (!IsBusy(rc) || attempt + 1 >= kBusyAttempts) return Err(rc);
    std::this_thread::yield();
  }
}

LONG Store::Commit() {
  int rc = StepAll(stmts_[kCommit]);
  if (rc != SQLITE_OK) {
    Rollback();
    return Err(rc);
  }
  StampEndWrite();
  return ERROR_SUCCESS;
}

void Store::Rollback() {
  if (!sqlite3_get_autocommit(db_)) StepAll(stmts_[kRollback]);
  StampEndWrite();
}

LONG Store::KeyAlive(int64_t id) {
  sqlite3_stmt* st = stmts_[kKeyAlive];
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, id);
  int rc = StepRead(st);
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
  return Err(rc);
}

LONG Store::FindChild(int64_t parent, std::string_view folded, int64_t* child) {
  sqlite3_stmt* st = stmts_[kFindChild];
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, parent);
  BindText(st, 2, folded);
  int rc = StepRead(st);
  if (rc == SQLITE_ROW) {
    *child = sqlite3_column_int64(st, 0);
    return ERROR_SUCCESS;
  }
  if (rc == SQLITE_DONE) {
    *child = 0;
    return ERROR_SUCCESS;
  }
  return Err(rc);
}

LONG Store::GetValue(int64_t key, std::string_view folded, DWORD* type, std::string* data) {
  sqlite3_stmt* st = stmts_[kGetValue];
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, key);
  BindText(st, 2, folded);
  int rc = StepRead(st);
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return Err(rc);
  *type = static_cast<DWORD>(sqlite3_column_int64(st, 0));
  *data = ColumnBlob(st, 1);
  return ERROR_SUCCESS;
}

LONG Store::HasChild(int64_t id, bool* has) {
  sqlite3_stmt* st = stmts_[kHasChild];
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, id);
  int rc = StepRead(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Err(rc);
  *has = rc == SQLITE_ROW;
  return ERROR_SUCCESS;
}

LONG Store::ParentOf(int64_t id, int64_t* parent) {
  sqlite3_stmt* st = stmts_[kKeyMeta];
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, id);
  int rc = StepRead(st);
  if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
  if (rc != SQLITE_ROW) return Err(rc);
  *parent = sqlite3_column_int64(st, 2);
  return ERROR_SUCCESS;
}

LONG Store::EnumKey(int64_t id, int64_t index, KeyRow* row) {
  sqlite3_stmt* st = stmts_[kEnumKey];
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, id);
  sqlite3_bind_int64(st, 2, index);
  int rc = StepRead(st);
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return Err(rc);
  row->name = ColumnText(st, 0);
  row->cls = ColumnText(st, 1);
  row->mtime = sqlite3_column_int64(st, 2);
  return ERROR_SUCCESS;
}

LONG Store::EnumValue(int64_t id, int64_t index, ValueRow* row) {
  sqlite3_stmt* st = stmts_[kEnumValue];
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, id);
  sqlite3_bind_int64(st, 2, index);
  int rc = StepRead(st);
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return Err(rc);
  row->name = ColumnText(st, 0);
  row->type = static_cast<DWORD>(sqlite3_column_int64(st, 1));
  row->data = ColumnBlob(st, 2);
  return ERROR_SUCCESS;
}

LONG Store::QueryInfo(int64_t id, KeyInfo* info) {
  {
    sqlite3_stmt* st = stmts_[kKeyMeta];
    StmtUse use(st);
    sqlite3_bind_int64(st, 1, id);
    int rc = StepRead(st);
    if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
    if (rc != SQLITE_ROW) return Err(rc);
    info->cls = ColumnText(st, 0);
    info->mtime = sqlite3_column_int64(st, 1);
  }
  {
    sqlite3_stmt* st = stmts_[kInfoKeys];
    StmtUse use(st);
    sqlite3_bind_int64(st, 1, id);
    int rc = StepRead(st);
    if (rc != SQLITE_ROW) return Err(rc);
    info->subkeys = static_cast<DWORD>(sqlite3_column_int64(st, 0));
    info->maxSubkeyLen = static_cast<DWORD>(sqlite3_column_int64(st, 1));
    info->maxClassLen = static_cast<DWORD>(sqlite3_column_int64(st, 2));
  }
  {
    sqlite3_stmt* st = stmts_[kInfoValues];
    StmtUse use(st);
    sqlite3_bind_int64(st, 1, id);
    int rc = StepRead(st);
    if (rc != SQLITE_ROW) return Err(rc);
    info->values = static_cast<DWORD>(sqlite3_column_int64(st, 0));
    info->maxValueNameLen = static_cast<DWORD>(sqlite3_column_int64(st, 1));
    info->maxValueLen = static_cast<DWORD>(sqlite3_column_int64(st, 2));
  }
  return ERROR_SUCCESS;
}

LONG Store::InsertKey(int64_t parent, std::string_view name, std::string_view folded, const char* cls, int64_t now,
                      int64_t* id) {
  sqlite3_stmt* st = stmts_[kInsertKey];
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, parent);
  BindText(st, 2, name);
  BindText(st, 3, folded);
  if (cls && *cls) {
    sqlite3_bind_text(st, 4, cls, -1, SQLITE_STATIC);
  } else {
    sqlite3_bind_null(st, 4);
  }
  sqlite3_bind_int64(st, 5, now);
  int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE) return Err(rc);
  *id = sqlite3_last_insert_rowid(db_);
  return ERROR_SUCCESS;
}

LONG Store::TouchKey(int64_t id, int64_t now) {
  sqlite3_stmt* st = stmts_[kTouchKey];
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, id);
  sqlite3_bind_int64(st, 2, now);
  return Exec(st);
}

LONG Store::SetValue(int64_t key, std::string_view folded, std::string_view name, DWORD type,
                     std::string_view data) {
  sqlite3_stmt* st = stmts_[kSetValue];
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, key);
  BindText(st, 2, folded);
  BindText(st, 3, name);
  sqlite3_bind_int64(st, 4, type);
  sqlite3_bind_blob(st, 5, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
  return Exec(st);
}

LONG Store::DeleteValue(int64_t key, std::string_view folded) {
  sqlite3_stmt* st = stmts_[kDeleteValue];
  StmtUse use(st);
  sqlite3_bind_int64(st, 1, key);
  BindText(st, 2, folded);
  LONG r = Exec(st);
  if (r != ERROR_SUCCESS) return r;
  return sqlite3_changes(db_) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

LONG Store::DeleteTree(int64_t id, bool self) {
  for (StmtId sid : {kDeleteTreeValues, kDeleteTreeKeys, kDeleteKeyValues, kDeleteKey}) {
    if (sid == kDeleteKey && !self) break;
    sqlite3_stmt* st = stmts_[sid];
    StmtUse use(st);
    sqlite3_bind_int64(st, 1, id);
    LONG r = Exec(st);
    if (r != ERROR_SUCCESS) return r;
  }
  return ERROR_SUCCESS;
}

}  // namespace nv::registry
