// The session directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <win/kernel.h>
#include <win/session.h>

namespace nv {
namespace {

// Makes a private folder (0700) or checks an existing one: it must be ours
// and closed to others, or sockets and locks in it could be tampered with.
bool PrivateDirectory(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    if (errno != ENOENT) return false;
    // Missing parents of an explicitly named folder.
    size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    std::string parent = dir.substr(0, slash);
    if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) {
      if (errno != ENOENT || !PrivateDirectory(parent)) return false;
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    errno = EACCES;
    return false;
  }
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

// The directory's name, neither made nor checked.
std::string SessionPath() {
  std::string dir;
  if (const char* s = getenv("NORVALE_SESSION"); s && *s) {
    dir = s;
  } else if (const char* x = getenv("XDG_RUNTIME_DIR"); x && *x && x[0] == '/') {
    dir = std::string(x) + "/norvale";
  } else {
    dir = "/tmp/norvale-" + std::to_string(geteuid());
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::string SessionDirectory() {
  std::string dir = SessionPath();
  if (!PrivateDirectory(dir)) {
    SetLastError(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return {};
  }
  return dir;
}

std::string SessionSubdirectoryPath(const char* name) { return SessionPath() + "/" + name; }

std::string SessionSubdirectory(const char* name) {
  std::string dir = SessionDirectory();
  if (dir.empty()) return {};
  dir += "/";
  dir += name;
  if (!PrivateDirectory(dir)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return {};
  }
  return dir;
}

}  // namespace nv

extern "C" DWORD WINAPI NvGetSessionDirectory(LPSTR lpBuffer, DWORD nSize) {
  std::string dir = nv::SessionDirectory();
  if (dir.empty()) return 0;
  if (!lpBuffer || dir.size() + 1 > nSize) return static_cast<DWORD>(dir.size() + 1);
  dir.copy(lpBuffer, dir.size());
  lpBuffer[dir.size()] = '\0';
  return static_cast<DWORD>(dir.size());
}
