// Private profile (ini) files. The file is read whole into a list of lines;
// lookups go through the lines, changes edit them and write the file back,
// so that comments and the layout of untouched lines survive.
#include <win/kernel.h>
#include <win/profile.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Changes are read-modify-write of a whole file: one at a time in a process.
std::mutex g_writeMutex;

constexpr size_t kMaxFileSize = 64u << 20;  // larger is not an ini file

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

enum class Kind { Blank, Comment, Section, Entry };

struct Line {
  std::string raw;
  Kind kind = Kind::Blank;
  std::string name;   // section or key name, trimmed
  std::string value;  // entry value, trimmed, quotes kept
  bool hasEquals = false;
};

Line Classify(std::string raw) {
  Line l;
  std::string_view t = Trim(raw);
  if (t.empty()) {
    l.kind = Kind::Blank;
  } else if (t.front() == ';') {
    l.kind = Kind::Comment;
  } else if (t.front() == '[') {
    l.kind = Kind::Section;
    std::string_view n = t.substr(1);
    auto close = n.find(']');
    if (close != std::string_view::npos) n = n.substr(0, close);
    l.name = std::string(Trim(n));
  } else {
    l.kind = Kind::Entry;
    auto eq = t.find('=');
    if (eq == std::string_view::npos) {
      l.name = std::string(t);
    } else {
      l.hasEquals = true;
      l.name = std::string(Trim(t.substr(0, eq)));
      l.value = std::string(Trim(t.substr(eq + 1)));
    }
  }
  l.raw = std::move(raw);
  return l;
}

struct Ini {
  std::vector<Line> lines;
  bool bom = false;
  bool exists = false;
  // False when the lines are not the whole file (a NUL byte ends what the
  // readers see; a file too large, or unreadable): writing them back would
  // lose what was not read, so such a file is refused for writing.
  bool whole = true;
};

// The path of a profile file on this system: separators and drive letters
// go through the platform's path mapping; a bare name lives in the
// configuration folder (the place the system's code means by "the Windows
// folder").
std::string MapProfilePath(const char* file, bool* inConfigFolder = nullptr) {
  if (inConfigFolder) *inConfigFolder = false;
  std::string p = file ? file : "win.ini";
  bool drive = p.size() >= 2 && p[1] == ':';
  if (drive || p.find_first_of("/\\") != std::string::npos) {
    std::string mapped(4096, '\0');
    DWORD n = NvMapPath(p.c_str(), mapped.data(), static_cast<DWORD>(mapped.size()));
    if (n >= mapped.size()) {
      mapped.assign(n, '\0');
      n = NvMapPath(p.c_str(), mapped.data(), n);
    }
    if (n == 0 || n >= mapped.size()) return p;
    mapped.resize(n);
    return mapped;
  }
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && x[0] == '/') {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::string(h) + "/.config";
  } else {
    return p;
  }
  if (inConfigFolder) *inConfigFolder = true;
  return base + "/norvale/" + p;
}

// The configuration folder may not exist before the first write into it.
void MakeParentDir(const std::string& file) {
  auto slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  for (size_t i = 1; i <= slash; ++i) {
    if (i == slash || file[i] == '/') mkdir(file.substr(0, i).c_str(), 0700);
  }
}

// Reads a file; a missing or unreadable file is an empty one.
Ini Load(const std::string& path) {
  Ini ini;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ini.whole = errno == ENOENT;
    return ini;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
    close(fd);
    ini.whole = false;
    return ini;
  }
  std::string text;
  char buf[8192];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ini.whole = false;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxFileSize) {
      ini.whole = false;
      break;
    }
  }
  close(fd);
  ini.exists = true;
  std::string_view t(text);
  if (t.size() >= 3 && t.substr(0, 3) == "\xEF\xBB\xBF") {
    ini.bom = true;
    t.remove_prefix(3);
  }
  // LF, CR LF and a lone CR all end a line; a NUL byte ends the text as
  // the system's C-string readers would see it.
  // (UTF-16 text has one in nearly every character).
  if (auto nul = t.find('\0'); nul != std::string_view::npos) {
    t = t.substr(0, nul);
    ini.whole = false;
  }
  size_t start = 0;
  while (start < t.size()) {
    size_t end = t.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      ini.lines.push_back(Classify(std::string(t.substr(start))));
      break;
    }
    ini.lines.push_back(Classify(std::string(t.substr(start, end - start))));
    start = end + 1;
    if (t[end] == '\r' && start < t.size() && t[start] == '\n') ++start;
  }
  return ini;
}

// Writes the file through a temporary beside it and a rename, so a crash
// leaves the old file or the new one, never half of one.
bool Save(const std::string& path, const Ini& ini) {
  std::string text;
  if (ini.bom) text = "\xEF\xBB\xBF";
  for (const Line& l : ini.lines) {
    text += l.raw;
    text += "\r\n";
  }
  auto slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tmp = dir + "/." + base + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    SetLastError(errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return false;
  }
  struct stat st {};
  mode_t mode = 0644;
  if (stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  bool ok = true;
  size_t off = 0;
  while (off < text.size()) {
    ssize_t n = write(fd, text.data() + off, text.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    off += static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    int err = errno;
    unlink(tmp.c_str());
    SetLastError(err == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
  }
  return ok;
}

// Serialises read-modify-write of one file between processes: an exclusive
// lock on the file that is at the path once the lock is held (a writer that
// got there first may have replaced it by a rename).
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
  }
  // False when the file is missing and `create` is false, or cannot be made.
  bool Acquire(const std::string& path, bool create) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
      if (fd < 0) return false;
      struct stat held {}, now {};
      if (flock(fd, LOCK_EX) == 0 && fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 &&
          held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
        fd_ = fd;
        return true;
      }
      close(fd);
    }
    return false;
  }

 private:
  int fd_ = -1;
};

// [first, last) line range of each section with the given name (the header
// line included).
struct Range {
  size_t header, end;
};

std::vector<Range> Sections(const Ini& ini, std::string_view name) {
  std::vector<Range> out;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    if (ini.lines[i].kind != Kind::Section || !EqualNoCase(ini.lines[i].name, name)) continue;
    size_t j = i + 1;
    while (j < ini.lines.size() && ini.lines[j].kind != Kind::Section) ++j;
    out.push_back({i, j});
  }
  return out;
}

const Line* FindEntry(const Ini& ini, std::string_view section, std::string_view key) {
  for (const Range& r : Sections(ini, section)) {
    for (size_t i = r.header + 1; i < r.end; ++i) {
      const Line& l = ini.lines[i];
      if (l.kind == Kind::Entry && EqualNoCase(l.name, key)) return &l;
    }
  }
  return nullptr;
}

std::string StripQuotes(const std::string& v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

DWORD CopyString(std::string_view s, LPSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  size_t n = s.size() < size ? s.size() : size - 1;
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return static_cast<DWORD>(n);
}

// A NUL-separated list ending in two NULs; cut to fit with nSize - 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  if (size == 1) {
    buf[0] = '\0';
    return 0;
  }
  std::string all;
  for (const std::string& s : items) {
    all += s;
    all += '\0';
  }
  if (all.empty()) {
    buf[0] = buf[1] = '\0';
    return 0;
  }
  all += '\0';
  if (all.size() <= size) {
    std::memcpy(buf, all.data(), all.size());
    return static_cast<DWORD>(all.size() - 1);
  }
  std::memcpy(buf, all.data(), size - 2);
  buf[size - 2] = '\0';
  buf[size - 1] = '\0';
  return size - 2;
}

// An empty name cannot be listed: in a double-NUL list it would end it.
void AddUnique(std::vector<std::string>& list, const std::string& s) {
  if (s.empty()) return;
  for (const std::string& x : list) {
    if (EqualNoCase(x, s)) return;
  }
  list.push_back(s);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Names that would read back as something else are refused.
bool ValidSection(std::string_view s) { return !HasLineBreak(s) && s.find(']') == std::string_view::npos; }

bool ValidKey(std::string_view k) {
  std::string_view t = Trim(k);
  return !t.empty() && !HasLineBreak(k) && k.find('=') == std::string_view::npos && t.front() != '[' &&
         t.front() != ';';
}

// Where a new entry of a section goes: after its last non-blank line.
size_t InsertPoint(const Ini& ini, const Range& r) {
  size_t at = r.end;
  while (at > r.header + 1 && ini.lines[at - 1].kind == Kind::Blank) --at;
  return at;
}

// A write to a file whose lines were not all read would drop the rest.
BOOL RefusePartial() {
  SetLastError(ERROR_INVALID_DATA);
  return FALSE;
}

void AppendSection(Ini& ini, std::string_view section) {
  if (!ini.lines.empty() && ini.lines.back().kind != Kind::Blank) ini.lines.push_back(Classify(""));
  std::string header;
  header.reserve(section.size() + 2);
  header.append(1, '[').append(section).append(1, ']');
  ini.lines.push_back(Classify(std::move(header)));
}

void EraseSections(Ini& ini, std::string_view section) {
  auto ranges = Sections(ini, section);
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(it->header),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(it->end));
  }
}

}  // namespace

extern "C" {

DWORD WINAPI GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                     DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  Ini ini = Load(MapProfilePath(lpFileName));
  if (!lpAppName) {
    std::vector<std::string> names;
    for (const Line& l : ini.lines) {
      if (l.kind == Kind::Section) AddUnique(names, l.name);
    }
    return CopyList(names, lpReturnedString, nSize);
  }
  if (!lpKeyName) {
    std::vector<std::string> keys;
    for (const Range& r : Sections(ini, lpAppName)) {
      for (size_t i = r.header + 1; i < r.end; ++i) {
        if (ini.lines[i].kind == Kind::Entry) AddUnique(keys, ini.lines[i].name);
      }
    }
    return CopyList(keys, lpReturnedString, nSize);
  }
  if (const Line* e = FindEntry(ini, lpAppName, lpKeyName)) {
    SetLastError(ERROR_SUCCESS);
    return CopyString(StripQuotes(e->value), lpReturnedString, nSize);
  }
  std::string_view def = lpDefault ? lpDefault : "";
  while (!def.empty() && IsBlank(def.back())) def.remove_suffix(1);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return CopyString(def, lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  Ini ini = Load(MapProfilePath(lpFileName));
  const Line* e = FindEntry(ini, lpAppName, lpKeyName);
  if (!e) return static_cast<UINT>(nDefault);
  std::string v = StripQuotes(e->value);
  if (v.empty()) return static_cast<UINT>(nDefault);
  // Leading number, decimal or 0x hexadecimal; text that is no number is 0.
  const char* p = v.c_str();
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint32_t n = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    for (p += 2;; ++p) {
      int d = *p >= '0' && *p <= '9' ? *p - '0'
              : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
              : *p >= 'A' && *p <= 'F' ? *p - 'A' + 10
                                       : -1;
      if (d < 0) break;
      n = n * 16 + static_cast<uint32_t>(d);
    }
  } else {
    for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + static_cast<uint32_t>(*p - '0');
  }
  return negative ? 0u - n : n;
}

DWORD WINAPI GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  if (!lpAppName) return CopyList({}, lpReturnedString, nSize);
  Ini ini = Load(MapProfilePath(lpFileName));
  std::vector<std::string> lines;
  for (const Range& r : Sections(ini, lpAppName)) {
    for (size_t i = r.header + 1; i < r.end; ++i) {
      const Line& l = ini.lines[i];
      if (l.kind != Kind::Entry) continue;
      lines.push_back(l.hasEquals ? l.name + "=" + l.value : l.name);
    }
  }
  return CopyList(lines, lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
  return GetPrivateProfileString(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WINAPI WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName) {
    // All NULL asks to flush a cache; there is none, every write is on disk.
    if (!lpKeyName && !lpString) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string_view section = Trim(lpAppName);
  if (!ValidSection(section) || (lpKeyName && !ValidKey(lpKeyName)) || (lpString && HasLineBreak(lpString))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_writeMutex);
  bool inConfig = false;
  std::string path = MapProfilePath(lpFileName, &inConfig);
  if (inConfig && lpString) MakeParentDir(path);
  FileLock fileLock;
  if (!fileLock.Acquire(path, lpString != nullptr)) {
    // Nothing to delete from a file that is not there.
    if (!lpString && errno == ENOENT) return TRUE;
    SetLastError(errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  Ini ini = Load(path);
  if (!ini.whole) return RefusePartial();
  bool changed = false;
  if (!lpKeyName) {
    size_t before = ini.lines.size();
    EraseSections(ini, section);
    changed = ini.lines.size() != before;
  } else {
    std::string_view key = Trim(lpKeyName);
    auto ranges = Sections(ini, section);
    if (!lpString) {
      for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
        for (size_t i = r->end; i-- > r->header + 1;) {
          const Line& l = ini.lines[i];
          if (l.kind == Kind::Entry && EqualNoCase(l.name, key)) {
            ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
          }
        }
      }
    } else {
      Line* found = nullptr;
      for (const Range& r : ranges) {
        for (size_t i = r.header + 1; i < r.end && !found; ++i) {
          Line& l = ini.lines[i];
          if (l.kind == Kind::Entry && EqualNoCase(l.name, key)) found = &l;
        }
        if (found) break;
      }
      if (found) {
        std::string name = found->name;  // keeps the case it was written with
        *found = Classify(name + "=" + lpString);
      } else if (!ranges.empty()) {
        size_t at = InsertPoint(ini, ranges.front());
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at),
                         Classify(std::string(key) + "=" + lpString));
      } else {
        AppendSection(ini, section);
        ini.lines.push_back(Classify(std::string(key) + "=" + lpString));
      }
      changed = true;
    }
  }
  if (!changed) return TRUE;
  return Save(path, ini) ? TRUE : FALSE;
}

BOOL WINAPI WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string_view section = Trim(lpAppName);
  if (!ValidSection(section)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<Line> entries;
  for (const char* p = lpString; p && *p; p += std::strlen(p) + 1) {
    if (HasLineBreak(p)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    entries.push_back(Classify(p));
  }
  std::lock_guard<std::mutex> lock(g_writeMutex);
  bool inConfig = false;
  std::string path = MapProfilePath(lpFileName, &inConfig);
  if (inConfig && lpString) MakeParentDir(path);
  FileLock fileLock;
  if (!fileLock.Acquire(path, lpString != nullptr)) {
    if (!lpString && errno == ENOENT) return TRUE;
    SetLastError(errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  Ini ini = Load(path);
  if (!ini.whole) return RefusePartial();
  if (!lpString) {
    size_t before = ini.lines.size();
    EraseSections(ini, section);
    if (ini.lines.size() == before) return TRUE;
    return Save(path, ini) ? TRUE : FALSE;
  }
  auto ranges = Sections(ini, section);
  if (ranges.empty()) {
    AppendSection(ini, section);
    ini.lines.insert(ini.lines.end(), entries.begin(), entries.end());
  } else {
    // The first section of that name takes the lines; later ones go.
    for (size_t k = ranges.size(); k-- > 1;) {
      ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(ranges[k].header),
                      ini.lines.begin() + static_cast<std::ptrdiff_t>(ranges[k].end));
    }
    const Range& r = ranges.front();
    size_t keepBlank = InsertPoint(ini, r);
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(r.header + 1),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(keepBlank));
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(r.header + 1), entries.begin(), entries.end());
  }
  return Save(path, ini) ? TRUE : FALSE;
}

}  // extern "C"
