#include "salvage.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "store.h"

namespace nv::registry {

namespace {

// The files of one database: the file itself, its write-ahead log, the log's
// shared index and a rollback journal.
constexpr const char* kSideFiles[] = {"", "-wal", "-shm", "-journal"};

// How many times a scan looks for the next readable row past a part it
// cannot read: a bound for a file that is damaged all over.
constexpr int kMaxProbes = 4096;

// The largest file whose header is mended in a copy (which is made in memory):
// a registry is far smaller; a file this large at its path is something else.
constexpr off_t kMaxMendedSize = off_t{256} << 20;

bool Exists(const std::string& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

void RemoveFiles(const std::string& base) {
  for (const char* s : kSideFiles) unlink((base + s).c_str());
}

bool IsDamage(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

// "<path>.damaged-YYYYMMDD-HHMMSS", with a count after it when that is taken.
std::string AsideName(const std::string& path) {
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  char stamp[32] = "";
  strftime(stamp, sizeof stamp, ".damaged-%Y%m%d-%H%M%S", &t);
  std::string base = path + stamp;
  for (int n = 1;; ++n) {
    std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    bool taken = false;
    for (const char* s : kSideFiles) taken = taken || Exists(name + s);
    if (!taken) return name;
  }
}

bool SyncPath(const std::string& p, bool directory) {
  int fd = open(p.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

std::string Folder(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads every row it can of a table, in the order of its primary key: forward
// from the start, past each part it cannot read to the next row it can reach
// (looking further on in growing steps), then backward from the end up to
// the first part it cannot read, which finds rows past the parts the forward
// search stepped over. `take` gets each row (twice at most: the copy ignores
// the second). True when nothing was unreadable.
template <class Take>
bool ScanTable(sqlite3* src, const char* forward, const char* backward, Take take) {
  bool whole = true;
  int probes = 0;
  // Where the forward scan starts: the first row whose key (the id of a key,
  // the key of a value) is this or more.
  int64_t from = INT64_MIN;
  bool done = false;
  while (!done) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(src, forward, -1, &s, nullptr) != SQLITE_OK) {
      sqlite3_finalize(s);
      return false;  // not even the table's description can be read
    }
    sqlite3_bind_int64(s, 1, from);
    sqlite3_bind_text(s, 2, "", 0, SQLITE_STATIC);
    int rc;
    bool any = false;
    int64_t last = from;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      if (sqlite3_column_type(s, 0) == SQLITE_INTEGER) {
        last = sqlite3_column_int64(s, 0);
        any = true;
      }
      take(s);
    }
    sqlite3_finalize(s);
    if (rc == SQLITE_DONE) break;
    whole = false;
    // Look for the next readable row past the last key read: one on, two,
    // four, ..., each time from the first row at or past that key.
    int64_t base = any ? last : from;
    done = true;
    const uint64_t room = static_cast<uint64_t>(INT64_MAX) - static_cast<uint64_t>(base);
    for (uint64_t step = 1; probes < kMaxProbes && step != 0 && step <= room; step <<= 1, ++probes) {
      const int64_t candidate = static_cast<int64_t>(static_cast<uint64_t>(base) + step);
      sqlite3_stmt* p = nullptr;
      if (sqlite3_prepare_v2(src, forward, -1, &p, nullptr) != SQLITE_OK) {
        sqlite3_finalize(p);
        break;
      }
      sqlite3_bind_int64(p, 1, candidate);
      sqlite3_bind_text(p, 2, "", 0, SQLITE_STATIC);
      int prc = sqlite3_step(p);
      int64_t found = prc == SQLITE_ROW && sqlite3_column_type(p, 0) == SQLITE_INTEGER ? sqlite3_column_int64(p, 0)
                                                                                       : candidate;
      sqlite3_finalize(p);
      if (prc == SQLITE_DONE) break;  // nothing further on
      if (prc == SQLITE_ROW) {
        from = found;
        done = false;
        break;
      }
    }
  }
  if (whole) return true;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(src, backward, -1, &s, nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(s, 1, INT64_MAX);
    while (sqlite3_step(s) == SQLITE_ROW) take(s);
  }
  sqlite3_finalize(s);
  return false;
}

bool IsInteger(sqlite3_stmt* s, int col) { return sqlite3_column_type(s, col) == SQLITE_INTEGER; }
bool IsNull(sqlite3_stmt* s, int col) { return sqlite3_column_type(s, col) == SQLITE_NULL; }

std::string Text(sqlite3_stmt* s, int col) {
  const unsigned char* t = sqlite3_column_text(s, col);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, col)))
           : std::string();
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

int64_t SingleInt(sqlite3* db, const char* sql, int64_t fallback, bool* ok = nullptr) {
  sqlite3_stmt* s = nullptr;
  int64_t v = fallback;
  bool got = false;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
      IsInteger(s, 0)) {
    v = sqlite3_column_int64(s, 0);
    got = true;
  }
  sqlite3_finalize(s);
  if (ok) *ok = got;
  return v;
}

// Copies what can be read of `src` into the new database `dst` (its schema
// made, inside a transaction). A row is carried as the registry reads it;
// one without its key, name or type (a damaged cell) is not. Names are
// folded afresh from the names as stored, so that a key or value is found
// under the name it is listed with. True when every row was carried.
bool CopyRows(sqlite3* src, sqlite3* dst) {
  bool whole = true;
  sqlite3_stmt* insKey = nullptr;
  sqlite3_stmt* insVal = nullptr;
  if (sqlite3_prepare_v2(dst,
                         "INSERT OR IGNORE INTO keys(id, parent, name, lname, class, mtime) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                         -1, &insKey, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(dst,
                         "INSERT OR IGNORE INTO vals(key, lname, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)", -1,
                         &insVal, nullptr) != SQLITE_OK) {
    sqlite3_finalize(insKey);
    sqlite3_finalize(insVal);
    return false;
  }

  // Ids are never given twice (a handle to a deleted key must not reach a
  // newer one): the new file goes on counting where the old one was. When
  // that cannot be read, ids lost with an unreadable part may lie above every
  // id read, so the count jumps well past them.
  bool seqKnown = false;
  int64_t seq = SingleInt(src, "SELECT seq FROM sqlite_sequence WHERE name='keys'", 0, &seqKnown);
  int64_t maxId = 5;

  whole &= ScanTable(
      src, "SELECT id, parent, name, class, mtime FROM keys WHERE id >= ?1 ORDER BY id",
      "SELECT id, parent, name, class, mtime FROM keys WHERE id <= ?1 ORDER BY id DESC", [&](sqlite3_stmt* s) {
        const int64_t id = sqlite3_column_int64(s, 0);
        const int classType = sqlite3_column_type(s, 3);
        if (id <= 5) return;  // the hive roots are made with the schema
        if (!IsInteger(s, 1) || IsNull(s, 2)) return;  // a damaged cell: no key to carry
        const std::string name = Text(s, 2);
        const std::string folded = Fold(name);
        sqlite3_bind_int64(insKey, 1, id);
        sqlite3_bind_int64(insKey, 2, sqlite3_column_int64(s, 1));
        sqlite3_bind_text(insKey, 3, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insKey, 4, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
        if (classType != SQLITE_NULL) {
          const std::string cls = Text(s, 3);
          sqlite3_bind_text(insKey, 5, cls.data(), static_cast<int>(cls.size()), SQLITE_TRANSIENT);
        } else {
          sqlite3_bind_null(insKey, 5);
        }
        sqlite3_bind_int64(insKey, 6, IsInteger(s, 4) ? sqlite3_column_int64(s, 4) : 0);
        sqlite3_step(insKey);  // a second key of the same name below one parent stays out
        sqlite3_reset(insKey);
        if (id > maxId) maxId = id;
      });

  whole &= ScanTable(
      src,
      "SELECT key, name, type, data FROM vals WHERE (key, lname) >= (?1, ?2) ORDER BY key, lname",
      "SELECT key, name, type, data FROM vals WHERE key <= ?1 ORDER BY key DESC, lname DESC", [&](sqlite3_stmt* s) {
        if (!IsInteger(s, 0) || IsNull(s, 1) || !IsInteger(s, 2) || IsNull(s, 3)) return;  // a damaged cell
        const std::string name = Text(s, 1);
        const std::string folded = Fold(name);
        const void* data = sqlite3_column_blob(s, 3);
        const int size = sqlite3_column_bytes(s, 3);
        sqlite3_bind_int64(insVal, 1, sqlite3_column_int64(s, 0));
        sqlite3_bind_text(insVal, 2, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insVal, 3, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insVal, 4, sqlite3_column_int64(s, 2));
        sqlite3_bind_blob(insVal, 5, size ? data : "", size, SQLITE_TRANSIENT);
        sqlite3_step(insVal);
        sqlite3_reset(insVal);
      });
  sqlite3_finalize(insKey);
  sqlite3_finalize(insVal);

  // Values of keys that were not carried over could never be reached.
  Exec(dst, "DELETE FROM vals WHERE key NOT IN (SELECT id FROM keys)");
  // A damaged cell may read as a row of nothing, which the scans pass over
  // without an error; the counts tell.
  for (const char* table : {"keys", "vals"}) {
    const std::string count = std::string("SELECT count(*) FROM ") + table;
    bool readable = false;
    const int64_t had = SingleInt(src, count.c_str(), -1, &readable);
    if (!readable || had != SingleInt(dst, count.c_str(), -1)) whole = false;
  }
  const int64_t next = seqKnown ? std::max(seq, maxId) : maxId + (int64_t{1} << 20);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(dst, "UPDATE sqlite_sequence SET seq=max(seq, ?1) WHERE name='keys'", -1, &s, nullptr) ==
      SQLITE_OK) {
    sqlite3_bind_int64(s, 1, next);
    sqlite3_step(s);
  }
  sqlite3_finalize(s);
  return whole;
}

// The damaged file for reading: a schema that does not parse whole does not
// keep the tables it does describe from being read.
sqlite3* OpenSource(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  Exec(db, "PRAGMA writable_schema=ON");
  return db;
}

bool Readable(sqlite3* db) { return db && Exec(db, "SELECT count(*) FROM sqlite_master") == SQLITE_OK; }

// Puts the description of the registry's tables in the copy right: the text
// each table and index is made with, as `schema` makes it, under its name
// or, where the name itself is damaged, on the page this store puts it
// (tables made in order on an empty file: keys, its index, the sequence,
// the values).
void MendSchema(const std::string& copy, const char* schema) {
  sqlite3* model = nullptr;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &model, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
      Exec(model, schema) == SQLITE_OK &&
      sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
      Exec(db, "PRAGMA writable_schema=ON") == SQLITE_OK) {
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* byName = nullptr;
    sqlite3_stmt* byPage = nullptr;
    sqlite3_prepare_v2(model, "SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master ORDER BY rootpage", -1,
                       &rows, nullptr);
    sqlite3_prepare_v2(db, "UPDATE sqlite_master SET type=?1, tbl_name=?3, sql=?5 WHERE name=?2", -1, &byName,
                       nullptr);
    sqlite3_prepare_v2(db, "UPDATE sqlite_master SET type=?1, name=?2, tbl_name=?3, sql=?5 WHERE rootpage=?4", -1,
                       &byPage, nullptr);
    while (rows && byName && byPage && sqlite3_step(rows) == SQLITE_ROW) {
      for (sqlite3_stmt* u : {byName, byPage}) {
        for (int i = 1; i <= 5; ++i) sqlite3_bind_value(u, i, sqlite3_column_value(rows, i - 1));
        sqlite3_step(u);
        const bool changed = sqlite3_changes(db) > 0;
        sqlite3_reset(u);
        if (changed) break;
      }
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(byName);
    sqlite3_finalize(byPage);
  }
  sqlite3_close_v2(db);
  sqlite3_close_v2(model);
}

// Copies the database at `path` (with its log) to `copy`, with the fields of
// its header that SQLite checks before it reads a page put right (the magic
// text, a page size that is none, the file format numbers and the payload
// fractions), and the description of its tables (see MendSchema). False when
// there is nothing to copy.
bool MendedCopy(const std::string& path, const std::string& copy, const char* schema) {
  static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || st.st_size < 512 || st.st_size > kMaxMendedSize) return false;
  std::string bytes;
  {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
    std::fclose(in);
  }
  if (bytes.size() < 512) return false;
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  const unsigned size = static_cast<unsigned char>(bytes[16]) << 8 | static_cast<unsigned char>(bytes[17]);
  const bool sizeOk = size == 1 || (size >= 512 && (size & (size - 1)) == 0);
  if (!sizeOk) {
    bytes[16] = 0x10;  // 4096, what this store makes
    bytes[17] = 0x00;
  }
  for (int i : {18, 19})
    if (bytes[i] != 1 && bytes[i] != 2) bytes[i] = 1;
  bytes[21] = 64;
  bytes[22] = 32;
  bytes[23] = 32;
  RemoveFiles(copy);
  for (const char* s : kSideFiles) {
    if (std::string_view(s) == "-shm") continue;  // remade from the log
    std::string from = path + s, to = copy + s;
    std::string data = *s ? std::string() : bytes;
    if (*s) {
      FILE* in = std::fopen(from.c_str(), "rb");
      if (!in) continue;
      char buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) data.append(buf, n);
      std::fclose(in);
    }
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    if (std::fclose(out) != 0 || !written) return false;
  }
  MendSchema(copy, schema);
  return true;
}

}  // namespace

std::string CheckDatabase(sqlite3* db) {
  const char* sql = "PRAGMA integrity_check(1)";
  for (int attempt = 0; attempt < 12; ++attempt) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::string finding;
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) {
        finding = Text(s, 0);
        if (finding == "ok") finding.clear();
        // One line, without the heading that names the schema.
        const std::string_view heading = "*** in database main ***\n";
        if (finding.compare(0, heading.size(), heading) == 0) finding.erase(0, heading.size());
        for (char& c : finding)
          if (c == '\n') c = ' ';
      }
    }
    if (IsDamage(rc)) finding = sqlite3_errstr(rc);
    sqlite3_finalize(s);
    if ((rc & 0xff) != SQLITE_BUSY) return finding;
  }
  return {};
}

LONG SetAside(const std::string& path, const char* schema, const std::function<void()>& replaced,
              SalvageReport* report) {
  *report = SalvageReport{};
  // The damaged file, read as far as it reads. Its write lock, when it can be
  // had, holds off a process still writing to it until it is aside: that
  // process then finds the new file and writes there.
  sqlite3* src = OpenSource(path);
  if (src) Exec(src, "BEGIN IMMEDIATE");
  // A file whose header SQLite cannot take is read from a copy with the
  // header put right.
  const std::string mended = path + ".mended-" + std::to_string(getpid());
  sqlite3* copy = nullptr;
  auto closeSource = [&] {
    if (src && !sqlite3_get_autocommit(src)) Exec(src, "ROLLBACK");
    sqlite3_close_v2(src);
    sqlite3_close_v2(copy);
    RemoveFiles(mended);
  };

  const std::string fresh = path + ".new-" + std::to_string(getpid());
  RemoveFiles(fresh);
  sqlite3* dst = nullptr;
  int rc = sqlite3_open_v2(fresh.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  // No journal: until it is complete and synced the new file is nobody's.
  if (rc == SQLITE_OK) rc = Exec(dst, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
  if (rc == SQLITE_OK) rc = Exec(dst, schema);
  if (rc == SQLITE_OK) rc = Exec(dst, "BEGIN");
  bool whole = false;
  if (rc == SQLITE_OK) {
    if (Readable(src)) whole = CopyRows(src, dst);
    // What the file itself did not give, a copy of it with its header and
    // the description of its tables put right may: a damaged byte there
    // hides every row of a table that is otherwise whole.
    if (!whole && MendedCopy(path, mended, schema) && (copy = OpenSource(mended)) != nullptr && Readable(copy))
      whole = CopyRows(copy, dst);
    rc = Exec(dst, "COMMIT");
  }
  if (rc == SQLITE_OK) {
    report->keys = SingleInt(dst, "SELECT count(*) FROM keys WHERE id > 5", 0);
    report->values = SingleInt(dst, "SELECT count(*) FROM vals", 0);
  }
  int closed = sqlite3_close(dst);
  if (rc != SQLITE_OK || closed != SQLITE_OK || !SyncPath(fresh, false)) {
    RemoveFiles(fresh);
    closeSource();
    return rc != SQLITE_OK ? SqlError(rc) : ERROR_REGISTRY_IO_FAILED;
  }
  report->lost = !whole;

  // The damaged set aside, the new file in its place.
  report->aside = AsideName(path);
  if (rename(path.c_str(), report->aside.c_str()) != 0) {
    RemoveFiles(fresh);
    closeSource();
    return ERROR_ACCESS_DENIED;
  }
  for (const char* s : kSideFiles)
    if (*s) rename((path + s).c_str(), (report->aside + s).c_str());
  if (rename(fresh.c_str(), path.c_str()) != 0) {
    // Put back what was there rather than leave nothing.
    for (const char* s : kSideFiles) rename((report->aside + s).c_str(), (path + s).c_str());
    RemoveFiles(fresh);
    closeSource();
    return ERROR_ACCESS_DENIED;
  }
  SyncPath(Folder(path), true);
  replaced();
  // Closing a connection to a file that was moved neither checkpoints nor
  // removes its log: the set-aside files stay as they were.
  closeSource();
  return ERROR_SUCCESS;
}

}  // namespace nv::registry
