#include <win/registry.h>
#include <win/profile.h>
#include <win/registry_testing.h>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "registry_test_support.h"

extern char** environ;

namespace {

using RegistryProcesses = nvtest::TempRegistry;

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

}  // namespace
