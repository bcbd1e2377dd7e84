#include <win/registry.h>
#include <win/profile.h>
#include <win/registry_testing.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "registry_test_support.h"

extern char** environ;

namespace {

using RegistryProcesses = nv::test::TempRegistry;

pid_t Spawn(std::vector<std::string> args) {
  args.insert(args.begin(), NV_REGISTRY_WRITER);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, NV_REGISTRY_WRITER, nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(RegistryProcesses, ConcurrentWritersToOneKeyLoseNothing) {
  constexpr int kProcesses = 3, kValues = 150;
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcesses; ++p) {
    pids.push_back(Spawn({db.string(), "write", "p" + std::to_string(p), std::to_string(kValues)}));
  }
  // This process writes the same key at the same time.
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  for (int i = 0; i < kValues; ++i) {
    std::string name = "self-" + std::to_string(i);
    DWORD v = static_cast<DWORD>(i);
    ASSERT_EQ(RegSetValueEx(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  }
  for (pid_t pid : pids) EXPECT_EQ(Wait(pid), 0);

  DWORD values = 0, subkeys = 0;
  ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, static_cast<DWORD>((kProcesses + 1) * kValues));
  EXPECT_EQ(subkeys, 10u);  // created concurrently, each exactly once
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kValues; ++i) {
      std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
      DWORD v = 0xFFFF, cb = 4;
      ASSERT_EQ(RegQueryValueEx(k, name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &cb), ERROR_SUCCESS)
          << name;
      EXPECT_EQ(v, static_cast<DWORD>(i));
    }
  }
  RegCloseKey(k);
}

TEST_F(RegistryProcesses, ReadsSeeOtherProcessesWrites) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  auto read = [&] {
    char buf[32] = {};
    DWORD cb = sizeof buf;
    LONG r = RegQueryValueEx(k, "Port", nullptr, nullptr, reinterpret_cast<LPBYTE>(buf), &cb);
    return r == ERROR_SUCCESS ? std::string(buf) : std::string("<missing>");
  };
  EXPECT_EQ(read(), "<missing>");
  for (const char* v : {"COM3", "COM7", "COM12"}) {
    // Read repeatedly first, so that whatever this process keeps is warm.
    for (int i = 0; i < 3; ++i) read();
    ASSERT_EQ(Wait(Spawn({db.string(), "set", "Port", v})), 0);
    EXPECT_EQ(read(), v);
  }
  // Deletion by another process is seen too.
  ASSERT_EQ(Wait(Spawn({db.string(), "delete", "Software\\Race", "-"})), 0);
  DWORD cb = 0;
  EXPECT_EQ(RegQueryValueEx(k, "Port", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
  RegCloseKey(k);
}

TEST_F(RegistryProcesses, ConcurrentIniWritersLoseNothing) {
  std::string ini = (dir / "shared.ini").string();
  constexpr int kProcesses = 3, kKeys = 40;
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int k = 0; k < kKeys; ++k) {
        std::string key = "p" + std::to_string(p) + "-" + std::to_string(k);
        if (!WritePrivateProfileString("Shared", key.c_str(), "1", ini.c_str())) ++failures;
      }
      _exit(failures ? 1 : 0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) EXPECT_EQ(Wait(pid), 0);
  for (int p = 0; p < kProcesses; ++p) {
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "p" + std::to_string(p) + "-" + std::to_string(k);
      EXPECT_EQ(GetPrivateProfileInt("Shared", key.c_str(), 0, ini.c_str()), 1u) << key;
    }
  }
}

// Runs `body` in a forked child and returns its exit code (128 + signal
// when it was killed). The child ends with _exit: it shares nothing with
// the test's own teardown.
template <class F>
int InChild(F body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return Wait(pid);
}

// Runs SQL on the database file directly, as a damaged or foreign writer.
void RawSql(const std::filesystem::path& db, const char* sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(raw);
}

LONG SetText(HKEY k, const char* name, const char* text) {
  return RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text) + 1));
}

std::string GetText(HKEY root, const char* path, const char* name) {
  char buf[64] = {};
  DWORD cb = sizeof buf;
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
  LONG r = RegQueryValueEx(k, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buf), &cb);
  RegCloseKey(k);
  return r == ERROR_SUCCESS ? std::string(buf) : "<error " + std::to_string(r) + ">";
}

TEST_F(RegistryProcesses, DeletingATreeEndsOnADamagedParentLoop) {
  // One UPDATE makes A the child of its own grandchild C: A -> B -> C -> A.
  // Deleting below A (or B) must end, whatever it then answers; a walk that
  // followed the loop would run, and grow, for ever inside the write lock.
  struct Case {
    const char* what;
    const char* sub;  // below the handle of A; null empties A
  } cases[] = {{"empty the key", nullptr}, {"delete a subkey", "B"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HKEY a = nullptr, leaf = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Loop\\A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &leaf,
                             nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetText(leaf, "v", "x"), ERROR_SUCCESS);
    RegCloseKey(leaf);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Loop\\A", 0, KEY_ALL_ACCESS, &a), ERROR_SUCCESS);
    // Earlier cases may leave an orphaned "A": take the newest keys.
    RawSql(db,
           "UPDATE keys SET parent=(SELECT max(id) FROM keys WHERE lname='c') "
           "WHERE id=(SELECT max(id) FROM keys WHERE lname='a')");

    int code = InChild([&] {
      alarm(60);  // the old walk never ended: fail instead of hanging the suite
      LONG r = RegDeleteTree(a, c.sub);
      return r == ERROR_SUCCESS || r == ERROR_KEY_DELETED || r == ERROR_FILE_NOT_FOUND ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    RegCloseKey(a);
    // What is left of the loop no longer hangs off the tree; the tree works.
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Loop"), ERROR_SUCCESS);
  }
}

TEST_F(RegistryProcesses, EmptyingAKeyThatIsItsOwnParentSparesItAndTheHives) {
  // K names itself as its parent, and the root of HKEY_USERS names K: K is
  // its own subkey and the whole hive hangs below it.
  HKEY k = nullptr, keep = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Self\\K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetText(k, "v", "x"), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyEx(HKEY_USERS, "Keep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &keep, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(keep);
  RawSql(db,
         "UPDATE keys SET parent=id WHERE lname='k';"
         "UPDATE keys SET parent=(SELECT id FROM keys WHERE lname='k') WHERE id=4");

  ASSERT_EQ(RegDeleteTree(k, nullptr), ERROR_SUCCESS);
  DWORD subkeys = 1, values = 1;
  ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 0u);
  EXPECT_EQ(values, 0u);
  RegCloseKey(k);
  keep = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, "Keep", 0, KEY_READ, &keep), ERROR_SUCCESS);
  RegCloseKey(keep);
}

TEST_F(RegistryProcesses, OpeningAndReadingDoNotWaitForAWriter) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetText(k, "Port", "COM3"), ERROR_SUCCESS);
  RegCloseKey(k);
  NvRegistryClose();

  // Another process takes the write lock and keeps it until told.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t writer = fork();
  if (writer == 0) {
    sqlite3* raw = nullptr;
    char go = 0;
    int rc = sqlite3_open(db.c_str(), &raw) == SQLITE_OK &&
                     sqlite3_exec(raw, "BEGIN IMMEDIATE; UPDATE vals SET data=data", nullptr, nullptr, nullptr) ==
                         SQLITE_OK
                 ? 0
                 : 1;
    char one = static_cast<char>(rc);
    if (write(ready[1], &one, 1) != 1 || read(release[0], &go, 1) != 1) rc = 2;
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    _exit(rc);
  }
  char state = 1;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  ASSERT_EQ(state, 0) << "the writer could not take the lock";

  EXPECT_EQ(InChild([&] {
              alarm(60);
              if (NvRegistryUseDatabase(db.c_str()) != ERROR_SUCCESS) return 1;
              return GetText(HKEY_CURRENT_USER, "Shared", "Port") == "COM3" ? 0 : 2;
            }),
            0);
  char go = 1;
  EXPECT_EQ(write(release[1], &go, 1), 1);
  EXPECT_EQ(Wait(writer), 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  ASSERT_EQ(NvRegistryUseDatabase(db.c_str()), ERROR_SUCCESS);
}

TEST_F(RegistryProcesses, AReadOnlyDatabaseServesReads) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Fixed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetText(k, "Port", "COM4"), ERROR_SUCCESS);
  RegCloseKey(k);
  NvRegistryClose();
  std::filesystem::remove(db.string() + "-stamp");
  chmod(db.c_str(), 0444);
  // The reader runs as an unprivileged user when the test runs as root (for
  // whom no file is read-only). The folder is writable or not: in the
  // second case the reader cannot even make the database's shared index.
  for (mode_t folder : {mode_t{0777}, mode_t{0755}}) {
    SCOPED_TRACE(folder);
    // A reader that cannot write leaves its shared index behind; each case
    // starts without one.
    std::filesystem::remove(db.string() + "-wal");
    std::filesystem::remove(db.string() + "-shm");
    chmod(dir.c_str(), folder);
    EXPECT_EQ(InChild([&] {
                if (geteuid() == 0 && setuid(65534) != 0) return 10;
                if (NvRegistryUseDatabase(db.c_str()) != ERROR_SUCCESS) return 1;
                if (GetText(HKEY_CURRENT_USER, "Fixed", "Port") != "COM4") return 2;
                HKEY w = nullptr;
                if (RegOpenKeyEx(HKEY_CURRENT_USER, "Fixed", 0, KEY_ALL_ACCESS, &w) != ERROR_SUCCESS) return 3;
                LONG r = SetText(w, "Port", "COM5");
                return r == ERROR_ACCESS_DENIED ? 0 : 4;
              }),
              0);
  }
  chmod(dir.c_str(), 0700);
  chmod(db.c_str(), 0600);
  ASSERT_EQ(NvRegistryUseDatabase(db.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Fixed", "Port"), "COM4");
}

}  // namespace
