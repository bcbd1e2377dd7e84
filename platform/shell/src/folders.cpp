// The special folders of the original platform, mapped to the user's XDG
// folders: application data to the configuration folder, local application
// data to the data folder, documents, music, pictures and so on to the
// folders of user-dirs.dirs.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <win/kernel.h>

#include "shell_internal.h"

namespace nv::shell {

namespace {

std::string Home() {
  const char* h = getenv("HOME");
  if (h && *h) return h;
  if (passwd* pw = getpwuid(getuid()))
    if (pw->pw_dir) return pw->pw_dir;
  return "/";
}

// An XDG base folder: the variable when it holds an absolute path, else the default.
std::string Base(const char* var, const char* underHome, bool useEnv) {
  if (useEnv) {
    const char* v = getenv(var);
    if (v && v[0] == '/') return v;
  }
  return Home() + underHome;
}

// The first entry of a colon-separated list of folders.
std::string FirstOf(const char* var, const char* fallback) {
  const char* v = getenv(var);
  if (v && v[0] == '/') {
    std::string s = v;
    return s.substr(0, s.find(':'));
  }
  return fallback;
}

// A folder of user-dirs.dirs: lines XDG_<KEY>_DIR="$HOME/rest" or "/path".
// Missing keys are the home folder, except the desktop ($HOME/Desktop).
std::string UserDir(const char* key, bool useFile) {
  std::string home = Home();
  std::string fallback = strcmp(key, "DESKTOP") == 0 ? home + "/Desktop" : home;
  if (!useFile) return fallback;
  std::string file = Base("XDG_CONFIG_HOME", "/.config", true) + "/user-dirs.dirs";
  FILE* f = fopen(file.c_str(), "re");
  if (!f) return fallback;
  std::string want = std::string("XDG_") + key + "_DIR=";
  std::string found;
  char line[4096];
  while (fgets(line, sizeof line, f)) {
    std::string s = line;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    size_t i = s.find_first_not_of(" \t");
    if (i == std::string::npos || s[i] == '#' || s.compare(i, want.size(), want) != 0) continue;
    i += want.size();
    if (i >= s.size() || s[i] != '"') continue;
    size_t end = s.find('"', i + 1);
    if (end == std::string::npos) continue;
    std::string value;
    for (size_t k = i + 1; k < end; ++k) {
      if (s[k] == '\\' && k + 1 < end) ++k;
      value += s[k];
    }
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) found = home + value.substr(5);
    else if (!value.empty() && value[0] == '/') found = value;
  }
  fclose(f);
  return found.empty() ? fallback : found;
}

// The folder of a CSIDL; empty for one the platform does not know.
std::string FolderOf(int csidl, bool current) {
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return UserDir("DESKTOP", current);
    case CSIDL_PERSONAL: return UserDir("DOCUMENTS", current);
    case CSIDL_MYMUSIC: return UserDir("MUSIC", current);
    case CSIDL_MYVIDEO: return UserDir("VIDEOS", current);
    case CSIDL_MYPICTURES: return UserDir("PICTURES", current);
    case CSIDL_TEMPLATES: return UserDir("TEMPLATES", current);
    case CSIDL_PROFILE: return Home();
    case CSIDL_APPDATA: return Base("XDG_CONFIG_HOME", "/.config", current);
    case CSIDL_LOCAL_APPDATA: return Base("XDG_DATA_HOME", "/.local/share", current);
    case CSIDL_INTERNET_CACHE: return Base("XDG_CACHE_HOME", "/.cache", current);
    case CSIDL_FONTS: return Base("XDG_DATA_HOME", "/.local/share", current) + "/fonts";
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU: return Base("XDG_DATA_HOME", "/.local/share", current) + "/applications";
    case CSIDL_STARTUP: return Base("XDG_CONFIG_HOME", "/.config", current) + "/autostart";
    case CSIDL_COMMON_APPDATA: return current ? FirstOf("XDG_CONFIG_DIRS", "/etc/xdg") : "/etc/xdg";
    default: return {};
  }
}

bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p; new folders are the user's own.
bool MakeDirs(const std::string& p) {
  if (p.empty()) return false;
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '/') continue;
    std::string part = p.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return IsDir(p);
}

}  // namespace

}  // namespace nv::shell

using namespace nv::shell;

extern "C" {

HRESULT WINAPI SHGetFolderPath(HWND, int csidl, HANDLE, DWORD dwFlags, LPSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  pszPath[0] = '\0';
  if (dwFlags != SHGFP_TYPE_CURRENT && dwFlags != SHGFP_TYPE_DEFAULT) return E_INVALIDARG;
  std::string path = FolderOf(csidl & ~CSIDL_FLAG_MASK, dwFlags == SHGFP_TYPE_CURRENT);
  if (path.empty()) return E_INVALIDARG;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  memcpy(pszPath, path.c_str(), path.size() + 1);
  if (csidl & CSIDL_FLAG_DONT_VERIFY) return S_OK;
  if (IsDir(path)) return S_OK;
  if (csidl & CSIDL_FLAG_CREATE) return MakeDirs(path) ? S_OK : HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  return S_FALSE;
}

BOOL WINAPI SHGetSpecialFolderPath(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate) {
  HRESULT hr = SHGetFolderPath(hwnd, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, pszPath);
  return hr == S_OK ? TRUE : FALSE;
}

}  // extern "C"
