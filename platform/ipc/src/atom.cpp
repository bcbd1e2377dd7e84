// Global and local atoms.
//
// The global table is the file <session>/atoms: one record per slot,
// "<references> <length> <name>\n", slot i standing for atom 0xC000 + i. A
// slot whose count fell to zero is free for the next new name. Every call
// reads and rewrites the file under an exclusive lock, which keeps processes
// that add and delete the same name at once consistent. References held by a
// process that dies stay counted, as they do on the original platform.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <win/atom.h>
#include <win/kernel.h>
#include <win/session.h>

namespace {

constexpr size_t kMaxName = 255;
constexpr size_t kSlots = 0x10000 - MAXINTATOM;

struct Slot {
  unsigned refs = 0;
  std::string name;
};
using Table = std::vector<Slot>;

bool SameName(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// What a name argument stands for: an integer atom, a string, or nothing valid.
struct Name {
  bool valid = false;
  ATOM integer = 0;  // non-zero for an integer atom
  const char* text = nullptr;
};

Name Classify(LPCSTR s) {
  Name n;
  if (reinterpret_cast<ULONG_PTR>(s) <= 0xFFFF) {
    ULONG_PTR v = reinterpret_cast<ULONG_PTR>(s);
    if (v == 0 || v >= MAXINTATOM) return n;
    n.valid = true;
    n.integer = static_cast<ATOM>(v);
    return n;
  }
  size_t len = strnlen(s, kMaxName + 1);
  if (len == 0 || len > kMaxName) return n;
  if (s[0] == '#' && s[1] != '\0') {
    // "#n" is an integer atom when n is all decimal digits; otherwise it is a
    // plain string name.
    unsigned long v = 0;
    bool digits = true;
    for (const char* p = s + 1; *p; ++p) {
      if (*p < '0' || *p > '9' || v >= MAXINTATOM) {
        digits = false;
        break;
      }
      v = v * 10 + static_cast<unsigned long>(*p - '0');
    }
    if (digits) {
      if (v == 0 || v >= MAXINTATOM) return n;
      n.valid = true;
      n.integer = static_cast<ATOM>(v);
      return n;
    }
  }
  n.valid = true;
  n.text = s;
  return n;
}

int FindSlot(const Table& t, const char* name) {
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].refs && SameName(t[i].name, name)) return static_cast<int>(i);
  return -1;
}

// The operations, on a table in memory. Each returns whether the table changed.
bool AddTo(Table& t, const char* name, ATOM* atom) {
  int i = FindSlot(t, name);
  if (i < 0) {
    for (size_t k = 0; k < t.size(); ++k)
      if (!t[k].refs) {
        i = static_cast<int>(k);
        break;
      }
    if (i < 0) {
      if (t.size() >= kSlots) {
        *atom = 0;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
      }
      t.emplace_back();
      i = static_cast<int>(t.size() - 1);
    }
    t[static_cast<size_t>(i)].name = name;
  }
  ++t[static_cast<size_t>(i)].refs;
  *atom = static_cast<ATOM>(MAXINTATOM + i);
  return true;
}

const Slot* SlotOf(const Table& t, ATOM atom) {
  if (atom < MAXINTATOM) return nullptr;
  size_t i = atom - MAXINTATOM;
  return i < t.size() && t[i].refs ? &t[i] : nullptr;
}

std::string Serialize(const Table& t) {
  std::string out;
  for (const Slot& s : t) {
    out += std::to_string(s.refs) + " " + std::to_string(s.refs ? s.name.size() : 0) + " ";
    if (s.refs) out += s.name;
    out += "\n";
  }
  return out;
}

Table Parse(const std::string& text) {
  Table t;
  size_t pos = 0;
  while (pos < text.size() && t.size() < kSlots) {
    char* end = nullptr;
    unsigned long refs = strtoul(text.c_str() + pos, &end, 10);
    if (*end != ' ') break;
    unsigned long len = strtoul(end + 1, &end, 10);
    if (*end != ' ' || len > kMaxName) break;
    size_t start = static_cast<size_t>(end + 1 - text.c_str());
    if (start + len >= text.size() || text[start + len] != '\n') break;  // torn record: the rest is lost
    Slot s;
    s.refs = static_cast<unsigned>(refs);
    if (refs) s.name = text.substr(start, len);
    if (s.name.empty()) s.refs = 0;
    t.push_back(std::move(s));
    pos = start + len + 1;
  }
  return t;
}

// The global table, open and locked for the duration of one operation.
class GlobalTable {
 public:
  GlobalTable() {
    std::string dir = nv::SessionDirectory();
    if (dir.empty()) return;
    fd_ = open((dir + "/atoms").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    if (flock(fd_, LOCK_EX) != 0) {
      close(fd_);
      fd_ = -1;
      return;
    }
    std::string all;
    char buf[8192];
    ssize_t n;
    off_t off = 0;
    while ((n = pread(fd_, buf, sizeof buf, off)) > 0) {
      all.append(buf, static_cast<size_t>(n));
      off += n;
    }
    table = Parse(all);
  }
  ~GlobalTable() {
    if (fd_ >= 0) {
      flock(fd_, LOCK_UN);
      close(fd_);
    }
  }
  bool Ok() const { return fd_ >= 0; }
  bool Save() {
    // Trailing free slots are dropped so the file does not grow for ever.
    while (!table.empty() && !table.back().refs) table.pop_back();
    std::string text = Serialize(table);
    if (pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
        ftruncate(fd_, static_cast<off_t>(text.size())) != 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    return true;
  }

  Table table;

 private:
  int fd_ = -1;
};

struct LocalTable {
  std::mutex m;
  Table table;
};
LocalTable& Local() {
  static LocalTable* t = new LocalTable;
  return *t;
}

UINT CopyName(const std::string& name, LPSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
  memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

ATOM Invalid(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

extern "C" {

ATOM WINAPI GlobalAddAtom(LPCSTR lpString) {
  Name n = Classify(lpString);
  if (!n.valid) return Invalid(ERROR_INVALID_PARAMETER);
  if (n.integer) return n.integer;
  GlobalTable g;
  if (!g.Ok()) return Invalid(ERROR_ACCESS_DENIED);
  ATOM atom = 0;
  if (AddTo(g.table, n.text, &atom) && !g.Save()) return 0;
  return atom;
}

ATOM WINAPI GlobalFindAtom(LPCSTR lpString) {
  Name n = Classify(lpString);
  if (!n.valid) return Invalid(ERROR_INVALID_PARAMETER);
  if (n.integer) return n.integer;
  GlobalTable g;
  if (!g.Ok()) return Invalid(ERROR_ACCESS_DENIED);
  int i = FindSlot(g.table, n.text);
  return i < 0 ? Invalid(ERROR_FILE_NOT_FOUND) : static_cast<ATOM>(MAXINTATOM + i);
}

UINT WINAPI GlobalGetAtomName(ATOM nAtom, LPSTR lpBuffer, int nSize) {
  if (nAtom == 0) return Invalid(ERROR_INVALID_PARAMETER);
  if (nAtom < MAXINTATOM) return CopyName("#" + std::to_string(nAtom), lpBuffer, nSize);
  GlobalTable g;
  if (!g.Ok()) return Invalid(ERROR_ACCESS_DENIED);
  const Slot* s = SlotOf(g.table, nAtom);
  if (!s) return Invalid(ERROR_INVALID_HANDLE);
  return CopyName(s->name, lpBuffer, nSize);
}

ATOM WINAPI GlobalDeleteAtom(ATOM nAtom) {
  if (nAtom != 0 && nAtom < MAXINTATOM) return 0;
  GlobalTable g;
  if (!g.Ok()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nAtom;
  }
  if (!SlotOf(g.table, nAtom)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nAtom;
  }
  Slot& s = g.table[nAtom - MAXINTATOM];
  if (--s.refs == 0) s.name.clear();
  return g.Save() ? 0 : nAtom;
}

ATOM WINAPI AddAtom(LPCSTR lpString) {
  Name n = Classify(lpString);
  if (!n.valid) return Invalid(ERROR_INVALID_PARAMETER);
  if (n.integer) return n.integer;
  LocalTable& l = Local();
  std::lock_guard<std::mutex> lock(l.m);
  ATOM atom = 0;
  AddTo(l.table, n.text, &atom);
  return atom;
}

ATOM WINAPI FindAtom(LPCSTR lpString) {
  Name n = Classify(lpString);
  if (!n.valid) return Invalid(ERROR_INVALID_PARAMETER);
  if (n.integer) return n.integer;
  LocalTable& l = Local();
  std::lock_guard<std::mutex> lock(l.m);
  int i = FindSlot(l.table, n.text);
  return i < 0 ? Invalid(ERROR_FILE_NOT_FOUND) : static_cast<ATOM>(MAXINTATOM + i);
}

UINT WINAPI GetAtomName(ATOM nAtom, LPSTR lpBuffer, int nSize) {
  if (nAtom == 0) return Invalid(ERROR_INVALID_PARAMETER);
  if (nAtom < MAXINTATOM) return CopyName("#" + std::to_string(nAtom), lpBuffer, nSize);
  LocalTable& l = Local();
  std::lock_guard<std::mutex> lock(l.m);
  const Slot* s = SlotOf(l.table, nAtom);
  if (!s) return Invalid(ERROR_INVALID_HANDLE);
  return CopyName(s->name, lpBuffer, nSize);
}

ATOM WINAPI DeleteAtom(ATOM nAtom) {
  if (nAtom != 0 && nAtom < MAXINTATOM) return 0;
  LocalTable& l = Local();
  std::lock_guard<std::mutex> lock(l.m);
  if (!SlotOf(l.table, nAtom)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nAtom;
  }
  Slot& s = l.table[nAtom - MAXINTATOM];
  if (--s.refs == 0) s.name.clear();
  return 0;
}

}  // extern "C"
