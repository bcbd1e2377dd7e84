// A damaged database file: it is found when a process opens it, set aside
// under a name that says so, and what can be read of it is carried into a new
// file that every process then uses; the log says what happened. Processes
// that start together set it aside once; a process that had the old file
// open follows the new one.
#include <win/registry.h>
#include <win/registry_testing.h>

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "registry_test_support.h"

namespace {

using RegistryDamage = nv::test::TempRegistry;
using nv::test::ReadFileBytes;
using nv::test::WriteFileBytes;

int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What the process writes to stderr while `body` runs.
template <class F>
std::string StderrOf(const std::filesystem::path& dir, F body) {
  const std::string file = (dir / "stderr.txt").string();
  fflush(stderr);
  int saved = dup(2);
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  dup2(fd, 2);
  close(fd);
  body();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  return ReadFileBytes(file);
}

// The files the database was set aside as.
std::vector<std::string> Aside(const std::filesystem::path& db) {
  std::vector<std::string> found;
  const std::string prefix = db.filename().string() + ".damaged-";
  for (const auto& e : std::filesystem::directory_iterator(db.parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(e.path().string());
  }
  return found;
}

// Only the set-aside file itself, not its log or index.
std::vector<std::string> AsideMain(const std::filesystem::path& db) {
  std::vector<std::string> main;
  for (const std::string& f : Aside(db))
    if (f.compare(f.size() - 4, 4, "-wal") != 0 && f.compare(f.size() - 4, 4, "-shm") != 0) main.push_back(f);
  return main;
}

std::string ValueText(int i) {
  return "value " + std::to_string(i) + std::string(180, static_cast<char>('a' + i % 26));
}

// Writes `count` text values under HKCU\Software\Many, enough to fill many
// pages, and closes the connection so that the file holds them all.
void WriteMany(int count) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Many", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "v%04d", i);
    const std::string text = ValueText(i);
    ASSERT_EQ(RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
  }
  RegCloseKey(k);
  NvRegistryClose();
}

// Folds the log into the file, so that every page sits where the file says.
void Checkpoint(const std::filesystem::path& db) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
}

// A leaf page in the middle of the values table: from its root down, the
// middle child of each interior page (index b-tree pages: interior type 2,
// leaf type 10).
uint32_t MiddleLeafOfValues(const std::filesystem::path& db, uint32_t* pageSize) {
  sqlite3* raw = nullptr;
  uint32_t page = 0;
  if (sqlite3_open(db.c_str(), &raw) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(raw, "SELECT rootpage FROM sqlite_master WHERE name='vals'", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      page = static_cast<uint32_t>(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    if (sqlite3_prepare_v2(raw, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      *pageSize = static_cast<uint32_t>(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(raw);
  const std::string bytes = ReadFileBytes(db);
  for (int depth = 0; depth < 8; ++depth) {
    if (page < 2 || static_cast<size_t>(page) * *pageSize > bytes.size()) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + (page - 1) * *pageSize;
    if (p[0] == 10) return depth > 0 ? page : 0;  // a leaf below the root
    const unsigned cells = p[3] << 8 | p[4];
    if (p[0] != 2 || cells < 1) return 0;
    const unsigned middle = cells / 2;
    const unsigned offset = p[12 + 2 * middle] << 8 | p[13 + 2 * middle];
    page = static_cast<uint32_t>(p[offset]) << 24 | p[offset + 1] << 16 | p[offset + 2] << 8 | p[offset + 3];
  }
  return 0;
}

struct Read {
  LONG result;
  DWORD type;
  std::string data;
};

Read Query(HKEY k, const char* name) {
  Read r{};
  char buf[512];
  DWORD cb = sizeof buf;
  r.result = RegQueryValueEx(k, name, nullptr, &r.type, reinterpret_cast<LPBYTE>(buf), &cb);
  if (r.result == ERROR_SUCCESS) r.data.assign(buf, cb);
  return r;
}

TEST_F(RegistryDamage, ADamagedPageLosesOnlyItsOwnValuesAndNoValueAnswersTwoWays) {
  constexpr int kValues = 400;
  WriteMany(kValues);
  Checkpoint(db);
  uint32_t pageSize = 0;
  const uint32_t leaf = MiddleLeafOfValues(db, &pageSize);
  ASSERT_NE(leaf, 0u) << "the values should fill several pages";
  // One byte: the page no longer says what kind of page it is.
  std::string bytes = ReadFileBytes(db);
  bytes[(leaf - 1) * pageSize] = '\x55';
  WriteFileBytes(db, bytes);

  HKEY k = nullptr;
  const std::string log = StderrOf(dir, [&] {
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Many", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  });
  ASSERT_NE(k, nullptr);
  // The log names the file, where it went and what was carried over.
  const std::vector<std::string> aside = AsideMain(db);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(log.find("registry: " + db.string() + " is damaged"), std::string::npos) << log;
  EXPECT_NE(log.find("set aside as " + aside[0]), std::string::npos) << log;
  EXPECT_NE(log.find("could not be read and are lost"), std::string::npos) << log;
  // The damaged file is kept as it was.
  EXPECT_EQ(ReadFileBytes(aside[0]), bytes);

  // Each value is either there with what was written or not there at all;
  // enumeration lists exactly those that a query finds, with the same bytes.
  std::map<std::string, std::string> listed;
  for (DWORD i = 0;; ++i) {
    char name[64], data[512];
    DWORD cchName = sizeof name, type = 0, cb = sizeof data;
    LONG r = RegEnumValue(k, i, name, &cchName, nullptr, &type, reinterpret_cast<LPBYTE>(data), &cb);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    listed[name] = std::string(data, cb);
  }
  int kept = 0;
  for (int i = 0; i < kValues; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "v%04d", i);
    const Read r = Query(k, name);
    auto it = listed.find(name);
    if (r.result == ERROR_FILE_NOT_FOUND) {
      EXPECT_EQ(it, listed.end()) << name;
      continue;
    }
    ASSERT_EQ(r.result, ERROR_SUCCESS) << name;
    ++kept;
    EXPECT_EQ(r.data, ValueText(i) + '\0') << name;
    ASSERT_NE(it, listed.end()) << name;
    EXPECT_EQ(it->second, r.data) << name;
  }
  EXPECT_EQ(static_cast<size_t>(kept), listed.size());
  // One page of a few dozen values is lost, the pages after it are not.
  EXPECT_GE(kept, kValues - 60);
  EXPECT_LT(kept, kValues);

  // A write reads back, also from a fresh connection, and the file is sound.
  const std::string text = "after";
  ASSERT_EQ(RegSetValueEx(k, "new", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 6), ERROR_SUCCESS);
  NvRegistryClose();
  EXPECT_EQ(Query(k, "new").data, std::string("after") + '\0');
  RegCloseKey(k);
  // Nothing more is set aside: the new file passes the check.
  EXPECT_EQ(AsideMain(db).size(), 1u);
}

TEST_F(RegistryDamage, FilesThatDoNotReadAsADatabaseAreSetAside) {
  WriteMany(40);
  Checkpoint(db);
  const std::string good = ReadFileBytes(db);
  struct Case {
    const char* what;
    std::string bytes;
    int carried;  // values that read back
  } cases[] = {
      // One byte of the header's magic text: nothing else is wrong, nothing is lost.
      {"a damaged header", [&] {
         std::string b = good;
         b[3] = 'X';
         return b;
       }(), 40},
      {"a page size that is none", [&] {
         std::string b = good;
         b[16] = 0x12;
         return b;
       }(), 40},
      // Not a database at all: set aside as it is, a new one serves.
      {"no database", std::string(8192, '\x5a'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NvRegistryClose();
    for (const std::string& f : Aside(db)) std::filesystem::remove(f);
    for (const char* s : {"-wal", "-shm"}) std::filesystem::remove(db.string() + s);
    WriteFileBytes(db, c.bytes);
    HKEY k = nullptr;
    LONG r = ERROR_SUCCESS;
    const std::string log = StderrOf(dir, [&] {
      r = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Many", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    });
    ASSERT_EQ(r, ERROR_SUCCESS) << log;
    const std::vector<std::string> aside = AsideMain(db);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFileBytes(aside[0]), c.bytes);
    EXPECT_NE(log.find("set aside as " + aside[0]), std::string::npos) << log;
    int carried = 0;
    for (int i = 0; i < 40; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "v%04d", i);
      const Read v = Query(k, name);
      if (v.result == ERROR_SUCCESS && v.data == ValueText(i) + '\0') ++carried;
    }
    EXPECT_EQ(carried, c.carried);
    if (c.carried == 40) {
      EXPECT_EQ(log.find("lost"), std::string::npos) << log;
    }
    RegCloseKey(k);
  }
}

TEST_F(RegistryDamage, ADamagedFileThatCannotBeSetAsideIsRefusedAndLeftAsItIs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs another user, for whom the folder is not writable";
  WriteMany(40);
  Checkpoint(db);
  std::string bytes = ReadFileBytes(db);
  bytes[3] = 'X';
  WriteFileBytes(db, bytes);
  std::filesystem::remove(db.string() + "-stamp");
  chmod(dir.c_str(), 0755);
  chmod(db.c_str(), 0644);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(60);
    dup2(out[1], 2);
    if (setuid(65534) != 0) _exit(10);
    // Every call fails alike; none answers from the damaged file.
    if (NvRegistryUseDatabase(db.c_str()) != ERROR_REGISTRY_CORRUPT) _exit(1);
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Many", 0, KEY_READ, &k) != ERROR_REGISTRY_CORRUPT) _exit(2);
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
        ERROR_REGISTRY_CORRUPT)
      _exit(3);
    _exit(0);
  }
  close(out[1]);
  std::string log;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) log.append(buf, static_cast<size_t>(n));
  close(out[0]);
  EXPECT_EQ(Wait(pid), 0);
  chmod(dir.c_str(), 0700);
  // Said once, and the file is as it was.
  EXPECT_NE(log.find("cannot be set aside"), std::string::npos) << log;
  EXPECT_EQ(log.find("registry:", log.find("registry:") + 1), std::string::npos) << log;
  EXPECT_EQ(ReadFileBytes(db), bytes);
  EXPECT_TRUE(Aside(db).empty());
}

// Damages the values table of the database at `db` (see the test above).
void DamageValues(const std::filesystem::path& db) {
  uint32_t pageSize = 0;
  const uint32_t leaf = MiddleLeafOfValues(db, &pageSize);
  ASSERT_NE(leaf, 0u);
  std::string bytes = ReadFileBytes(db);
  bytes[(leaf - 1) * pageSize] = '\x55';
  WriteFileBytes(db, bytes);
}

// What a process reads of the values: "name=ok" or "name=<error>", one a line.
std::string Survey(int count) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Many", 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
  std::string out;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "v%04d", i);
    const Read r = Query(k, name);
    out += std::string(name) + "=" +
           (r.result == ERROR_SUCCESS ? (r.data == ValueText(i) + '\0' ? "ok" : "wrong") : std::to_string(r.result)) +
           "\n";
  }
  RegCloseKey(k);
  return out;
}

TEST_F(RegistryDamage, DamageMetAfterTheOpenIsSetAsideAtTheNextCall) {
  constexpr int kValues = 400;
  WriteMany(kValues);
  Checkpoint(db);
  // Opened and checked while sound; then a page goes bad on the disk, and a
  // write of another program (one that does not check) makes this process
  // read its pages afresh.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Many", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  ASSERT_EQ(Query(k, "v0000").result, ERROR_SUCCESS);
  DamageValues(db);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, "UPDATE keys SET mtime=mtime+1 WHERE id=2", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  // The call that meets the damage fails; none answers with what the page
  // now holds, and the next call finds the file set aside and a sound one
  // in its place.
  std::vector<LONG> results;
  const std::string log = StderrOf(dir, [&] {
    for (int i = 0; i < kValues; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "v%04d", i);
      const Read r = Query(k, name);
      results.push_back(r.result);
      if (r.result == ERROR_SUCCESS) {
        EXPECT_EQ(r.data, ValueText(i) + '\0') << name;
      }
    }
  });
  EXPECT_EQ(std::count(results.begin(), results.end(), ERROR_REGISTRY_CORRUPT), 1);
  EXPECT_EQ(AsideMain(db).size(), 1u);
  EXPECT_NE(log.find("set aside as"), std::string::npos) << log;
  // From then on each value answers one way, the same as enumeration.
  const std::string after = Survey(kValues);
  EXPECT_EQ(Survey(kValues), after);
  RegCloseKey(k);
}

TEST_F(RegistryDamage, ProcessesThatStartTogetherSetTheFileAsideOnce) {
  constexpr int kValues = 400, kProcesses = 6;
  WriteMany(kValues);
  Checkpoint(db);
  DamageValues(db);

  // The processes wait at a gate and open the database at once; each writes
  // what it read to a file of its own, and its log to one shared file.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  const std::string logFile = (dir / "log.txt").string();
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(120);
      close(gate[1]);
      char c;
      if (read(gate[0], &c, 1) != 0) _exit(2);
      int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(log, 2);
      if (LONG r = NvRegistryUseDatabase(db.c_str()); r != ERROR_SUCCESS) {
        std::fprintf(stderr, "process %d: the registry did not open (error %ld)\n", p, static_cast<long>(r));
        _exit(3);
      }
      WriteFileBytes(dir / ("survey" + std::to_string(p)), Survey(kValues));
      // And a write of its own, which everyone must see afterwards.
      HKEY k = nullptr;
      const std::string name = "from" + std::to_string(p);
      if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Many", 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS ||
          RegSetValueEx(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2) != ERROR_SUCCESS)
        _exit(4);
      _exit(0);
    }
    pids.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // all go
  std::vector<int> ends;
  for (pid_t pid : pids) ends.push_back(Wait(pid));
  const std::string log = ReadFileBytes(logFile);
  for (int end : ends) EXPECT_EQ(end, 0) << log;

  EXPECT_EQ(AsideMain(db).size(), 1u);
  size_t lines = 0;
  for (size_t at = log.find("set aside as"); at != std::string::npos; at = log.find("set aside as", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << log;
  // Every process read the same: one answer for each value.
  const std::string first = ReadFileBytes(dir / "survey0");
  EXPECT_NE(first.find("=ok"), std::string::npos);
  EXPECT_EQ(first.find("=wrong"), std::string::npos);
  for (int p = 1; p < kProcesses; ++p) EXPECT_EQ(ReadFileBytes(dir / ("survey" + std::to_string(p))), first) << p;
  EXPECT_EQ(Survey(kValues), first);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Many", 0, KEY_READ, &k), ERROR_SUCCESS);
  for (int p = 0; p < kProcesses; ++p)
    EXPECT_EQ(Query(k, ("from" + std::to_string(p)).c_str()).result, ERROR_SUCCESS) << p;
  RegCloseKey(k);
}

TEST_F(RegistryDamage, AProcessThatHadTheOldFileOpenGoesOnWithTheNewOne) {
  constexpr int kValues = 400;
  WriteMany(kValues);
  Checkpoint(db);
  // This process holds the file open (and has read from it) while another
  // one finds it damaged and sets it aside.
  const std::string before = Survey(kValues);
  DamageValues(db);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(120);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    _exit(NvRegistryUseDatabase(db.c_str()) == ERROR_SUCCESS && Survey(kValues) != "<no key>" ? 0 : 1);
  }
  ASSERT_EQ(Wait(pid), 0);
  ASSERT_EQ(AsideMain(db).size(), 1u);

  // Its next calls use the new file: its write is seen by a new process, and
  // it reads what every other process reads.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Many", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(k, "late", 0, REG_SZ, reinterpret_cast<const BYTE*>("yes"), 4), ERROR_SUCCESS);
  RegCloseKey(k);
  const std::string mine = Survey(kValues);
  EXPECT_NE(mine, before);  // the damaged page's values are gone
  auto readElsewhere = [&](const char* name) {
    pid_t reader = fork();
    if (reader == 0) {
      alarm(120);
      if (NvRegistryUseDatabase(db.c_str()) != ERROR_SUCCESS) _exit(1);
      HKEY key = nullptr;
      if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Many", 0, KEY_READ, &key) != ERROR_SUCCESS) _exit(2);
      if (Query(key, name).data != std::string("yes") + '\0') _exit(3);
      _exit(Survey(kValues) == mine ? 0 : 4);
    }
    return Wait(reader);
  };
  EXPECT_EQ(readElsewhere("late"), 0);
  // Closing its connection to the old file leaves the new one whole.
  NvRegistryClose();
  EXPECT_EQ(readElsewhere("late"), 0);
  EXPECT_EQ(AsideMain(db).size(), 1u);
}

}  // namespace
