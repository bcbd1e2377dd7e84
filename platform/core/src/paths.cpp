// Path mapping (separators, the drive table), the current directory, full
// path names and the temporary folder.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel_internal.h"

namespace nv {
namespace {

// Turns paths with drive letters and backslashes into the host's form and answers the questions
// about folders and full names. MapPath does the translation and asks DriveRoot where a drive
// letter leads: an environment variable comes first, then the drive table, then the home
// directory. FullPath adds the current directory to a relative path and lets LexicalAbsolute
// resolve the dots. The exported functions check their arguments, map the incoming path, and hand
// text results to detail::CopyOut.
std::string HomeDirectory() {
  if (const char* h = getenv("HOME"); h && *h) return h;
  std::vector<char> buf(16384);
  passwd pw;
  passwd* out = nullptr;
  // The folder name lies in buf, so it must be copied into the returned string before buf goes
  // away.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &out) == 0 && out && out->pw_dir) return out->pw_dir;
  return "/";
}

std::string Slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string DriveRoot(char letter) {
  letter = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
  char var[] = "NORVALE_DRIVE_X";
  // sizeof counts the terminator, so this is the last letter of the name, replaced by the
  // upper-case drive letter.
  var[sizeof var - 2] = letter;
  std::string root;
  if (const char* v = getenv(var); v && *v) {
    root = v;
  } else {
    root = detail::TableDrive(letter);
    if (root.empty()) root = HomeDirectory();
  }
  root = Slashes(root);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

std::string MapPath(std::string_view path) {
  std::string s(path);
  // "\\?\" long-path prefix: the rest is an ordinary path.
  if (s.rfind("\\\\?\\", 0) == 0 || s.rfind("//?/", 0) == 0) s.erase(0, 4);
  s = Slashes(std::move(s));
  if (s.size() >= 2 && isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') {
    std::string root = DriveRoot(s[0]);
    // Slashes after the colon are skipped, so "C:a" and "C:\a" both start at the drive's root.
    // With the root /home/u, "C:\a\b" becomes /home/u/a/b.
    size_t i = s.find_first_not_of('/', 2);
    if (i == std::string::npos) return root;
    // A root of "/" is dropped here, or the result would start with two slashes.
    return (root == "/" ? "" : root) + "/" + s.substr(i);
  }
  return s;
}

std::string LexicalAbsolute(std::string_view path, std::string_view base) {
  // Views into path and base, so both must live until the result is built.
  std::vector<std::string_view> parts;
  auto add = [&parts](std::string_view text) {
    size_t i = 0;
    while (i <= text.size()) {
      size_t j = text.find('/', i);
      if (j == std::string_view::npos) j = text.size();
      std::string_view part = text.substr(i, j - i);
      if (part == "..") {
        // A ".." at the root is ignored. The work is on text alone, without asking the file
        // system: "../c" on the base /a/b gives /a/c even if b is a symbolic link.
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      i = j + 1;
    }
  };
  if (path.empty() || path[0] != '/') add(base);
  add(path);
  std::string out;
  for (std::string_view p : parts) {
    out += '/';
    out += p;
  }
  return out.empty() ? "/" : out;
}

namespace detail {

// Lexically normalised absolute form of a mapped path.
std::string FullPath(const std::string& mapped) {
  std::string base;
  if (mapped.empty() || mapped[0] != '/') {
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
      // ERANGE only means the buffer is too small. Any other failure returns an empty text, which
      // no success can produce, since the shortest full path is "/".
      if (errno != ERANGE) return {};
      cwd.resize(cwd.size() * 2);
    }
    base = cwd.data();
  }
  std::string out = LexicalAbsolute(mapped, base);
  // A trailing separator names a folder: keep it.
  if (out.size() > 1 && !mapped.empty() && mapped.back() == '/') out += '/';
  return out;
}

}  // namespace detail
}  // namespace nv

using namespace nv;

extern "C" DWORD WINAPI NvMapPath(LPCSTR lpPath, LPSTR lpBuffer, DWORD nBufferLength) {
  if (!lpPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return detail::CopyOut(MapPath(lpPath), lpBuffer, nBufferLength);
}

extern "C" DWORD WINAPI NvGetDriveRoot(CHAR letter, LPSTR lpBuffer, DWORD nBufferLength) {
  if (!isalpha(static_cast<unsigned char>(letter))) {
    SetLastError(ERROR_INVALID_DRIVE);
    return 0;
  }
  return detail::CopyOut(DriveRoot(letter), lpBuffer, nBufferLength);
}

extern "C" DWORD WINAPI GetCurrentDirectory(DWORD nBufferLength, LPSTR lpBuffer) {
  std::vector<char> cwd(4096);
  while (!getcwd(cwd.data(), cwd.size())) {
    if (errno != ERANGE) {
      detail::FailErrno();
      return 0;
    }
    cwd.resize(cwd.size() * 2);
  }
  return detail::CopyOut(cwd.data(), lpBuffer, nBufferLength);
}

extern "C" BOOL WINAPI SetCurrentDirectory(LPCSTR lpPathName) {
  if (!lpPathName || !*lpPathName) return detail::Fail(ERROR_INVALID_PARAMETER);
  std::string p = MapPath(lpPathName);
  if (chdir(p.c_str()) != 0) {
    // A missing folder and a path that runs into something other than a folder get codes of their
    // own; other failures go through FailErrno.
    if (errno == ENOENT || errno == ENOTDIR) return detail::Fail(errno == ENOTDIR ? ERROR_DIRECTORY : ERROR_FILE_NOT_FOUND);
    return detail::FailErrno();
  }
  return TRUE;
}

extern "C" DWORD WINAPI GetFullPathName(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
  if (lpFilePart) *lpFilePart = nullptr;
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string full = detail::FullPath(MapPath(lpFileName));
  if (full.empty()) {
    detail::FailErrno();
    return 0;
  }
  DWORD n = detail::CopyOut(full, lpBuffer, nBufferLength);
  // The file part points into the caller's buffer, so it is set only when the returned length says
  // that the whole path was copied. A path ending in a slash has no file part and leaves it null.
  if (n == full.size() && lpFilePart && full.back() != '/') {
    *lpFilePart = lpBuffer + full.find_last_of('/') + 1;
  }
  return n;
}

extern "C" DWORD WINAPI GetTempPath(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string dir;
  // The first variable that is set and not empty wins. The folder is not checked for existence,
  // but the result always ends in a slash so that a file name can be appended.
  for (const char* var : {"TMP", "TEMP", "TMPDIR"}) {
    if (const char* v = getenv(var); v && *v) {
      dir = MapPath(v);
      break;
    }
  }
  if (dir.empty()) dir = "/tmp";
  if (dir.back() != '/') dir += '/';
  return detail::CopyOut(dir, lpBuffer, nBufferLength);
}

extern "C" BOOL WINAPI PathFileExists(LPCSTR pszPath) {
  if (!pszPath) return FALSE;
  struct stat st;
  // True for folders as well as files. stat follows symbolic links, so a link whose target is gone
  // counts as missing.
  return stat(MapPath(pszPath).c_str(), &st) == 0 ? TRUE : FALSE;
}
