// What the shell knows of a file: where a bare name is found, and the small
// icon it shows for it. There are no per-file icons on this platform: a
// program (an executable file) shows the system's application icon, any
// other file none, so callers fall back to their own default.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <win/kernel.h>
#include <win/gdi.h>
#include <win/shell.h>
#include <win/user.h>

#include "shell_internal.h"

namespace {

bool IsFile(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The first folder of the list (';' or ':' between them) that holds the
// file; with no list, the current folder and then PATH.
std::string Find(const char* lpPath, const std::string& name) {
  std::string list;
  if (lpPath != nullptr) {
    list = lpPath;
  } else {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) list = cwd;
    const char* path = getenv("PATH");
    list += ":";
    list += path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  }
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of(";:", start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = JoinPath(nv::MapPath(dir), name);
      if (IsFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

DWORD WINAPI SearchPath(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength, LPSTR lpBuffer,
                        LPSTR* lpFilePart) {
  if (lpFileName == nullptr || *lpFileName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name = lpFileName;
  // The extension is added only to a name that has none.
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  if (lpExtension != nullptr && (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
    name += lpExtension;
  std::string found;
  if (name.find_first_of("/\\:") != std::string::npos) {
    // A name with a folder in it is looked at where it says.
    std::string mapped = nv::MapPath(name);
    if (IsFile(mapped)) found = mapped;
  } else {
    found = Find(lpPath, name);
  }
  if (found.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (lpBuffer == nullptr || nBufferLength <= found.size()) return static_cast<DWORD>(found.size() + 1);
  memcpy(lpBuffer, found.c_str(), found.size() + 1);
  if (lpFilePart != nullptr) *lpFilePart = lpBuffer + found.rfind('/') + 1;
  return static_cast<DWORD>(found.size());
}

DWORD_PTR WINAPI SHGetFileInfo(LPCSTR pszPath, DWORD /*dwFileAttributes*/, SHFILEINFO* psfi, UINT cbFileInfo,
                               UINT uFlags) {
  if (pszPath == nullptr || psfi == nullptr || cbFileInfo < sizeof(SHFILEINFO)) return 0;
  memset(psfi, 0, sizeof(SHFILEINFO));
  const std::string path = nv::MapPath(pszPath);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  const size_t slash = path.rfind('/');
  strncpy(psfi->szDisplayName, path.c_str() + (slash == std::string::npos ? 0 : slash + 1),
          sizeof(psfi->szDisplayName) - 1);
  if ((uFlags & SHGFI_ICON) == 0) return 1;
  if (!S_ISREG(st.st_mode) || !nv::shell::IsExecutable(path)) return 0;
  const BOOL small = (uFlags & SHGFI_SMALLICON) != 0;
  const int cx = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
  const int cy = GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON);
  // The caller owns the icon it gets and destroys it.
  psfi->hIcon = static_cast<HICON>(CopyImage(LoadIcon(nullptr, IDI_APPLICATION), IMAGE_ICON, cx, cy, 0));
  return psfi->hIcon != nullptr ? 1 : 0;
}
