// Operations on names: delete, move, copy, folders, attributes, searches,
// temporary file names.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <win/kio.h>

#include "kernel_internal.h"

namespace nv::detail {
// Carries out operations on names by mapping each name with MapPath and then calling the Linux
// file system. Rules that Linux does not apply itself, such as the read-only attribute and a
// deletion denied through Deletable, are tested before a file is deleted or replaced. Failures
// mostly go through FailPath, which tells a missing file from a missing folder. CopyFile works on
// handles from CreateFile, and MoveFileEx falls back on it between file systems. A search reads
// and sorts the whole folder in FindFirstFile; FindNextFile then walks that snapshot until
// FindClose.
void FileTimesOfPath(const char* path, FILETIME* creation, FILETIME* access, FILETIME* write);
}

using namespace nv;

namespace {

// Trailing slashes go first, so /a/b/ gives b. The root gives an empty name, which AttributesOf
// accepts.
std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Folders do not report READONLY. A leading dot makes a name hidden, except for . and ..
// themselves.
DWORD AttributesOf(const struct stat& st, const std::string& name) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    a |= FILE_ATTRIBUTE_ARCHIVE;
    if ((st.st_mode & 0222) == 0) a |= FILE_ATTRIBUTE_READONLY;
  }
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  return a;
}

// Tells which part ENOENT meant by looking at the parent. Trailing slashes go first, or /a/b/
// would yield /a/b as its own parent.
DWORD MissingError(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.find_last_of('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  struct stat st;
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Reads errno, so no other call may come between the failure and this one.
BOOL FailPath(const std::string& path) {
  if (errno == ENOENT) return detail::Fail(MissingError(path));
  if (errno == ENOTDIR) return detail::Fail(ERROR_PATH_NOT_FOUND);
  return detail::FailErrno();
}

bool Deletable(const struct stat& st) { return !detail::DeleteDenied(st.st_dev, st.st_ino); }

// Pattern match with '*' and '?', without ASCII case; "*.*" matches any name.
bool Match(const char* pat, const char* name) {
  if (strcmp(pat, "*.*") == 0) return true;
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pat == '*') {
      // Remembers the last star and where its text starts. A later mismatch returns here and lets
      // the star take one more character: for a*c against abcc the star takes nothing, then b,
      // then bc, and the last c fits.
      star = pat++;
      resume = name;
    } else if (*pat == '?' ||
               tolower(static_cast<unsigned char>(*pat)) == tolower(static_cast<unsigned char>(*name))) {
      ++pat;
      ++name;
    } else if (star) {
      pat = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  // "name.*" also matches "name" with no extension, as the original does.
  if (pat[0] == '.' && pat[1] == '*' && pat[2] == '\0') return true;
  return *pat == '\0';
}

struct Entry {
  std::string name;
  WIN32_FIND_DATA data;
};

class FindObject : public KernelObject {
 public:
  std::vector<Entry> entries;
  size_t next = 0;
  const char* TypeName() const override { return "Find"; }
};

// Returns false for an entry that cannot be described, which FindFirstFile then leaves out: a name
// that does not fit in MAX_PATH with its terminator, or one removed since it was read.
bool FillFindData(const std::string& dir, const std::string& name, WIN32_FIND_DATA* fd) {
  if (name.size() >= MAX_PATH) return false;
  std::string full = dir == "/" ? "/" + name : dir + "/" + name;
  struct stat st;
  // A link whose target is gone fails stat but is described by lstat, as the link itself.
  if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) return false;
  *fd = WIN32_FIND_DATA{};
  fd->dwFileAttributes = AttributesOf(st, name);
  detail::FileTimesOfPath(full.c_str(), &fd->ftCreationTime, &fd->ftLastAccessTime, &fd->ftLastWriteTime);
  if (!S_ISDIR(st.st_mode)) {
    fd->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    fd->nFileSizeLow = static_cast<DWORD>(st.st_size);
  }
  memcpy(fd->cFileName, name.c_str(), name.size() + 1);
  return true;
}

}  // namespace

extern "C" BOOL WINAPI DeleteFile(LPCSTR lpFileName) {
  if (!lpFileName) return detail::Fail(ERROR_INVALID_PARAMETER);
  std::string path = MapPath(lpFileName);
  struct stat st;
  // lstat, so a link is deleted itself and not judged by its target.
  if (lstat(path.c_str(), &st) != 0) return FailPath(path);
  if (S_ISDIR(st.st_mode)) return detail::Fail(ERROR_ACCESS_DENIED);
  // unlink needs rights on the folder, not on the file, so the read-only attribute must be
  // enforced here.
  if ((st.st_mode & 0222) == 0 && S_ISREG(st.st_mode)) return detail::Fail(ERROR_ACCESS_DENIED);
  if (!Deletable(st)) return detail::Fail(ERROR_SHARING_VIOLATION);
  if (unlink(path.c_str()) != 0) return FailPath(path);
  return TRUE;
}

extern "C" BOOL WINAPI CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  if (!lpExistingFileName || !lpNewFileName) return detail::Fail(ERROR_INVALID_PARAMETER);
  // Through CreateFile, so that share modes of open handles are honoured.
  HANDLE src = CreateFile(lpExistingFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (src == INVALID_HANDLE_VALUE) return FALSE;
  FILETIME written;
  GetFileTime(src, nullptr, nullptr, &written);
  RefPtr<IoObject> so = LookupHandleAs<IoObject>(src);
  struct stat sst;
  fstat(so->Fd(), &sst);
  std::string dstPath = MapPath(lpNewFileName);
  struct stat dst0;
  // Both names may lead to one file, through a link or another spelling; device and inode show it
  // before anything is opened for writing.
  if (stat(dstPath.c_str(), &dst0) == 0 && dst0.st_dev == sst.st_dev && dst0.st_ino == sst.st_ino) {
    CloseHandle(src);
    return detail::Fail(bFailIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
  }
  // A read-only source gives a read-only copy: the mode applies to later opens, so this new
  // descriptor can still write.
  HANDLE dst = CreateFile(lpNewFileName, GENERIC_WRITE, 0, nullptr, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                          (sst.st_mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : 0, nullptr);
  if (dst == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    CloseHandle(src);
    return detail::Fail(err);
  }
  std::vector<char> buf(1 << 16);
  BOOL ok = TRUE;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(src, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) {
      ok = FALSE;
      break;
    }
    if (got == 0) break;
    if (!WriteFile(dst, buf.data(), got, &put, nullptr) || put != got) {
      // A short write without an error of its own is reported as a full disk.
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_DISK_FULL);
      ok = FALSE;
      break;
    }
  }
  // Saved before SetFileTime, the closes and unlink can change the last error.
  DWORD err = GetLastError();
  // Done after the last write, which would otherwise change the time again.
  if (ok) SetFileTime(dst, nullptr, nullptr, &written);
  CloseHandle(src);
  CloseHandle(dst);
  if (!ok) {
    // A half-written copy is worse than none.
    unlink(dstPath.c_str());
    return detail::Fail(err);
  }
  return TRUE;
}

extern "C" BOOL WINAPI MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (!lpExistingFileName) return detail::Fail(ERROR_INVALID_PARAMETER);
  if (!lpNewFileName) {
    if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) return detail::Fail(ERROR_NOT_SUPPORTED);
    return DeleteFile(lpExistingFileName);
  }
  std::string from = MapPath(lpExistingFileName);
  std::string to = MapPath(lpNewFileName);
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return FailPath(from);
  if (!Deletable(st)) return detail::Fail(ERROR_SHARING_VIOLATION);
  struct stat dst;
  bool targetExists = lstat(to.c_str(), &dst) == 0;
  bool same = targetExists && dst.st_dev == st.st_dev && dst.st_ino == st.st_ino;
  if (targetExists && !same) {
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return detail::Fail(ERROR_ALREADY_EXISTS);
    // rename asks for rights on the folder, not on the target, so a read-only file would be
    // replaced without this test.
    if (S_ISDIR(dst.st_mode) || (dst.st_mode & 0222) == 0) return detail::Fail(ERROR_ACCESS_DENIED);
    if (!Deletable(dst)) return detail::Fail(ERROR_SHARING_VIOLATION);
  }
  // RENAME_NOREPLACE lets the kernel refuse a target that appeared after the lstat above; plain
  // rename would replace it silently.
  int rc = targetExists && !same ? rename(from.c_str(), to.c_str())
                                 : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  // A file system without support for the flag answers EINVAL; with no target seen, plain rename
  // does the job.
  if (rc != 0 && errno == EINVAL && !targetExists) rc = rename(from.c_str(), to.c_str());
  if (rc == 0) return TRUE;
  if (errno == EEXIST) return detail::Fail(ERROR_ALREADY_EXISTS);
  // rename cannot cross file systems, so a file is copied and the source then removed. Folders are
  // not copied and get ERROR_NOT_SAME_DEVICE.
  if (errno == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(st.st_mode)) {
    if (!CopyFile(lpExistingFileName, lpNewFileName, (dwFlags & MOVEFILE_REPLACE_EXISTING) ? FALSE : TRUE))
      return FALSE;
    if (unlink(from.c_str()) != 0) return detail::FailErrno();
    return TRUE;
  }
  if (errno == EXDEV) return detail::Fail(ERROR_NOT_SAME_DEVICE);
  // The source was there at the lstat, so ENOENT is taken to mean a missing folder on the target's
  // side.
  return FailPath(errno == ENOENT ? to : from);
}

extern "C" BOOL WINAPI MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  return MoveFileEx(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

extern "C" BOOL WINAPI CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (!lpPathName || !*lpPathName) return detail::Fail(ERROR_PATH_NOT_FOUND);
  std::string path = MapPath(lpPathName);
  if (mkdir(path.c_str(), 0777) != 0) {
    if (errno == ENOENT) return detail::Fail(ERROR_PATH_NOT_FOUND);
    return detail::FailErrno();
  }
  return TRUE;
}

extern "C" BOOL WINAPI RemoveDirectory(LPCSTR lpPathName) {
  if (!lpPathName || !*lpPathName) return detail::Fail(ERROR_PATH_NOT_FOUND);
  std::string path = MapPath(lpPathName);
  if (rmdir(path.c_str()) != 0) {
    if (errno == ENOTDIR) return detail::Fail(ERROR_DIRECTORY);
    // POSIX allows EEXIST or ENOTEMPTY for a folder with entries; ENOTEMPTY goes on through
    // FailPath to FailErrno.
    if (errno == EEXIST) return detail::Fail(ERROR_DIR_NOT_EMPTY);
    return FailPath(path);
  }
  return TRUE;
}

extern "C" DWORD WINAPI GetFileAttributes(LPCSTR lpFileName) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string path = MapPath(lpFileName);
  struct stat st;
  // stat follows links, so the attributes are the target's, while HIDDEN comes from the name
  // given.
  if (stat(path.c_str(), &st) != 0) {
    FailPath(path);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st, BaseName(path));
}

extern "C" BOOL WINAPI GetFileAttributesEx(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                           LPVOID lpFileInformation) {
  if (!lpFileName || !lpFileInformation || fInfoLevelId != GetFileExInfoStandard)
    return detail::Fail(ERROR_INVALID_PARAMETER);
  std::string path = MapPath(lpFileName);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FailPath(path);
  auto* d = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  *d = WIN32_FILE_ATTRIBUTE_DATA{};
  d->dwFileAttributes = AttributesOf(st, BaseName(path));
  detail::FileTimesOfPath(path.c_str(), &d->ftCreationTime, &d->ftLastAccessTime, &d->ftLastWriteTime);
  if (!S_ISDIR(st.st_mode)) {
    d->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    d->nFileSizeLow = static_cast<DWORD>(st.st_size);
  }
  return TRUE;
}

extern "C" BOOL WINAPI SetFileAttributes(LPCSTR lpFileName, DWORD dwFileAttributes) {
  if (!lpFileName) return detail::Fail(ERROR_INVALID_PARAMETER);
  std::string path = MapPath(lpFileName);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FailPath(path);
  if (S_ISDIR(st.st_mode)) return TRUE;  // folders keep their permissions
  mode_t mode = st.st_mode & 07777;
  if (dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    mode &= ~static_cast<mode_t>(0222);
  } else if ((mode & 0222) == 0) {
    // Gives write back to the owner, and to the group if it can read: 0444 becomes 0664 and 0400
    // becomes 0600. A file that already has some write bit does not come here and keeps its mode.
    mode |= 0200 | ((mode & 0040) ? 0020 : 0) | ((mode & 0004) ? 0002 : 0) ;
    mode &= ~static_cast<mode_t>(0002);  // never world-writable
  }
  if (chmod(path.c_str(), mode) != 0) return detail::FailErrno();
  return TRUE;
}

extern "C" HANDLE WINAPI FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData) {
  if (!lpFileName || !lpFindFileData || !*lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = MapPath(lpFileName);
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  // Wildcards work in the last part only; the folder part is taken literally. A trailing slash
  // leaves an empty pattern, which finds nothing.
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DIR* d = opendir(dir.c_str());
  if (!d) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : detail::ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto f = RefPtr<FindObject>::Adopt(new FindObject);
  while (dirent* e = readdir(d)) {
    if (!Match(pattern.c_str(), e->d_name)) continue;
    Entry entry;
    entry.name = e->d_name;
    if (FillFindData(dir, entry.name, &entry.data)) f->entries.push_back(std::move(entry));
  }
  closedir(d);
  if (f->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // readdir promises no order. Case is ignored first, and the exact bytes break ties so that names
  // like a and A keep a fixed order.
  std::sort(f->entries.begin(), f->entries.end(), [](const Entry& a, const Entry& b) {
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
  });
  *lpFindFileData = f->entries[0].data;
  f->next = 1;
  HANDLE h = InsertHandle(f.Get());
  if (!h) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return h;
}

extern "C" BOOL WINAPI FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData) {
  RefPtr<FindObject> f = LookupHandleAs<FindObject>(hFindFile);
  if (!f) return FALSE;
  if (!lpFindFileData) return detail::Fail(ERROR_INVALID_PARAMETER);
  if (f->next >= f->entries.size()) return detail::Fail(ERROR_NO_MORE_FILES);
  *lpFindFileData = f->entries[f->next++].data;
  return TRUE;
}

extern "C" BOOL WINAPI FindClose(HANDLE hFindFile) {
  // Checks that the handle is a search before closing it, so a file handle passed here by mistake
  // stays open.
  if (!LookupHandleAs<FindObject>(hFindFile)) return FALSE;
  return CloseHandle(hFindFile);
}

extern "C" UINT WINAPI GetTempFileName(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string dir = lpPathName;
  std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  auto nameFor = [&](UINT n) {
    char hex[16];
    // Only 16 bits go into the name: 0x12345 gives 2345.
    snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
    return dir + prefix + hex + ".TMP";
  };
  auto copyOut = [&](const std::string& name) -> bool {
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return false;
    }
    memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return true;
  };
  // A number from the caller only forms the name; nothing is created or checked on disk.
  if (uUnique) {
    std::string name = nameFor(uUnique);
    if (!copyOut(name)) return 0;
    return uUnique & 0xFFFF;
  }
  struct stat st;
  std::string mappedDir = MapPath(dir);
  if (stat(mappedDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  // Start from a number that differs between processes and calls, then walk
  // the 16-bit space until a name is free; the file is created empty.
  UINT start = (static_cast<UINT>(GetTickCount()) ^ (static_cast<UINT>(getpid()) << 4)) & 0xFFFF;
  for (UINT i = 0; i < 0xFFFF; ++i) {
    // Gives 1 to 65535, each once in the 65535 rounds, and never 0, which is the failure result:
    // start 65534 gives 65535, then 1.
    UINT n = (start + i) % 0xFFFF + 1;
    std::string name = nameFor(n);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    // O_EXCL makes testing and taking the name one step, so two processes cannot get the same
    // file. Only EEXIST moves on to the next number.
    int fd = open(MapPath(name).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      copyOut(name);
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    if (errno != EEXIST) {
      detail::FailErrno();
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
