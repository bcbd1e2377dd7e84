// Resources of a module: the tables compiled by nvrc, lookup, string tables
// and version information. Images are the drawing module's (LoadImage); it
// finds their data here and keeps its shared images per module until the
// module's tables leave.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <win/utf.h>

#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "kernel_internal.h"

namespace {

// ---------------------------------------------------------------- text

// UTF-16LE units read byte-wise (resource data need not be WORD-aligned
// for us to read it safely).
WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD ReadDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

// Counts units, not bytes, so the caller must have 2 * units bytes readable at p. The units are
// gathered one by one because p may sit at an odd address.
std::string Utf16ToUtf8(const BYTE* p, size_t units) {
  std::u16string text(units, u'\0');
  for (size_t i = 0; i < units; ++i) text[i] = ReadWord(p + 2 * i);
  return nv::utf::Utf16ToUtf8(text);
}

// Only a to z change. Bytes of multi-byte UTF-8 sequences pass through, so names outside ASCII
// must match exactly.
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
  // The loop stops as soon as either string ends, so this is true only when both ended together:
  // "AB" against "ABC" compares the terminator with 'C' and fails.
  return *a == *b;
}

// ---------------------------------------------------------------- names

// A type or name as the caller gave it: MAKEINTRESOURCE(id), "#id" or a name.
struct Key {
  bool isId = false;
  WORD id = 0;
  // Borrowed from the caller's argument, not copied. A Key must not outlive the call it was made
  // for.
  const char* name = nullptr;
};

// Turns a caller's argument into a Key, and returns false only for a malformed "#" form. Any other
// string is taken as a name without checks.
bool MakeKey(LPCSTR p, Key& k) {
  if (IS_INTRESOURCE(p)) {
    k.isId = true;
    k.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
    return true;
  }
  if (p[0] == '#') {
    unsigned long v = 0;
    const char* s = p + 1;
    // A lone "#" has no digits and is refused rather than read as id 0.
    if (!*s) return false;
    for (; *s; ++s) {
      if (*s < '0' || *s > '9') return false;
      v = v * 10 + static_cast<unsigned long>(*s - '0');
      // Testing after every digit keeps v small enough that the next multiplication cannot
      // overflow. "#65535" passes, while "#65536" fails at its last digit.
      if (v > 0xFFFF) return false;
    }
    k.isId = true;
    k.id = static_cast<WORD>(v);
    return true;
  }
  k.name = p;
  return true;
}

// Ids and names never match each other: an entry that has a name is skipped by a numeric key even
// if its id field happens to be equal.
bool Matches(const Key& k, WORD id, const char* name) {
  if (k.isId) return !name && id == k.id;
  return name && EqualNoCase(name, k.name);
}

// ---------------------------------------------------------------- tables

struct Table {
  // Not owned. It points at the module's own table, so the module has to unregister it before its
  // memory goes away.
  const NvResourceTable* table;
  link_map* module;
  std::string path;  // the module's file, resolved
};

// The mutex guards both the table list and the hook. Entry pointers found under it are used after
// it is released, so they hold good only while their module stays loaded.
struct Registry {
  std::mutex mu;
  std::vector<Table> tables;
  NVRESOURCESRELEASED released = nullptr;  // told when a module's last table leaves
};

// Never destroyed: modules unregister from static destructors that may run
// after ours.
Registry& Reg() {
  static Registry* r = new Registry;
  return *r;
}

// Falls back to the path as given when it cannot be resolved. Registration and version queries
// both go through here, so their results can be compared as plain strings.
std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  if (realpath(p.c_str(), buf)) return buf;
  return p;
}

link_map* ProgramMap() {
  // Worked out once, on first use. The handle is kept open, and a failure would be remembered as
  // NULL for the rest of the process.
  static link_map* map = [] {
    link_map* m = nullptr;
    void* h = dlopen(nullptr, RTLD_NOW);
    if (h) dlinfo(h, RTLD_DI_LINKMAP, &m);
    return m;
  }();
  return map;
}

// The module a handle names; NULL is the program. The platform's module
// handles are dlopen handles.
link_map* ModuleOf(HMODULE h) {
  if (!h) return ProgramMap();
  link_map* m = nullptr;
  if (dlinfo(h, RTLD_DI_LINKMAP, &m) != 0) return nullptr;
  return m;
}

// (mu) The entry of a registered table that hRsrc points at, or NULL.
const NvResourceEntry* CheckEntry(Registry& r, HRSRC h) {
  // The handle is compared as a number and not dereferenced until it is known to lie in a
  // registered table, so a stale or made-up HRSRC yields NULL instead of a wild read.
  auto p = reinterpret_cast<uintptr_t>(h);
  for (const Table& t : r.tables) {
    auto first = reinterpret_cast<uintptr_t>(t.table->entries);
    uintptr_t bytes = t.table->count * sizeof(NvResourceEntry);
    // Testing p >= first beforehand keeps the subtraction from wrapping, and the remainder test
    // refuses an address in the middle of an entry.
    if (p >= first && p - first < bytes && (p - first) % sizeof(NvResourceEntry) == 0)
      return &t.table->entries[(p - first) / sizeof(NvResourceEntry)];
  }
  return nullptr;
}

// lang 0: neutral first, then US English, then the first of any language.
const NvResourceEntry* Find(link_map* module, const Key& type, const Key& name, WORD lang, DWORD* error) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  // These record how far the search got, so that a failure can say whether the type, the name or
  // only the language was missing.
  bool typeSeen = false, nameSeen = false;
  const NvResourceEntry* best = nullptr;
  int bestRank = INT_MAX;
  for (const Table& t : r.tables) {
    if (t.module != module) continue;
    for (DWORD i = 0; i < t.table->count; ++i) {
      const NvResourceEntry& e = t.table->entries[i];
      if (!Matches(type, e.typeId, e.typeName)) continue;
      typeSeen = true;
      if (!Matches(name, e.nameId, e.name)) continue;
      nameSeen = true;
      int rank;
      // An explicit language must match exactly, with no fallback to neutral or English.
      if (lang) {
        if (e.language != lang) continue;
        rank = 0;
      } else {
        rank = e.language == 0 ? 0 : e.language == 0x0409 ? 1 : 2;
      }
      // Strictly less, so among equal ranks the earliest entry wins, in order of registration.
      // With entries in 0x0407, 0x0409 and 0 the ranks are 2, 1 and 0, and the neutral one is
      // returned.
      if (rank < bestRank) {
        best = &e;
        bestRank = rank;
      }
    }
  }
  if (!best)
    *error = !typeSeen ? ERROR_RESOURCE_TYPE_NOT_FOUND
             : !nameSeen ? ERROR_RESOURCE_NAME_NOT_FOUND
                         : ERROR_RESOURCE_LANG_NOT_FOUND;
  return best;
}

// The common path of the Find functions and of string lookup. It sets the last error itself, so
// callers simply pass the NULL on. An id of 0 given through MAKEINTRESOURCE is a null pointer and
// is refused here.
const NvResourceEntry* FindIn(HMODULE h, LPCSTR type, LPCSTR name, WORD lang) {
  Key t, n;
  if (!type || !name || !MakeKey(type, t) || !MakeKey(name, n)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  link_map* m = ModuleOf(h);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  DWORD error = 0;
  const NvResourceEntry* e = Find(m, t, n, lang, &error);
  if (!e) SetLastError(error);
  return e;
}

// The UTF-16 units of string id in a module, or false.
bool FindString(HINSTANCE h, UINT id, const BYTE** text, size_t* units) {
  // String ids are 16 bits wide. A larger one is refused here, because MAKEINTRESOURCE would cut
  // the block number down to a WORD and could find some other block.
  if (id > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  // Strings are stored in blocks of 16, with block numbers starting at 1. Id 37 is in block 37 /
  // 16 + 1 = 3, at slot 37 % 16 = 5.
  const NvResourceEntry* e = FindIn(h, RT_STRING, MAKEINTRESOURCE(id / 16 + 1), 0);
  if (!e) return false;
  const BYTE* p = static_cast<const BYTE*>(e->data);
  size_t size = e->size, off = 0;
  // Slots have no index: each is a length WORD followed by that many units, so the earlier ones
  // must be walked. An empty slot still takes its 2 bytes.
  for (UINT i = 0; i < id % 16; ++i) {
    // Data that ends early stops the walk. The same test after the loop then reports the string as
    // missing.
    if (off + 2 > size) break;
    off += 2 + 2 * static_cast<size_t>(ReadWord(p + off));
  }
  if (off + 2 > size) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  size_t n = ReadWord(p + off);
  // A zero length marks an unused slot, so an empty string cannot be told from a missing one. On
  // success text points into the resource data itself, and there is no terminator to rely on.
  if (n == 0 || off + 2 + 2 * n > size) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  *text = p + off + 2;
  *units = n;
  return true;
}

// ---------------------------------------------------------------- versions

DWORD Align4(DWORD v) { return (v + 3) & ~3u; }

// One node of a version block: header, key, value and children.
struct VerNode {
  // All offsets in a node count from the start of the whole block, not from the parent. They can
  // therefore identify a node, which the appendix relies on.
  DWORD offset, length;  // of the node, within the block
  WORD valueLength, type;
  DWORD keyOffset, keyUnits;
  // Always in bytes, whereas valueLength counts UTF-16 units when type is 1.
  DWORD valueOffset, valueBytes;
  DWORD childOffset;
};

// Parses the node at off without looking at its children. On true, the header, key and value all
// lie inside the node, and the node lies inside limit, so callers may read them freely. On false,
// n may be partly filled and must not be used.
bool ReadNode(const BYTE* block, DWORD limit, DWORD off, VerNode& n) {
  if (off + 6 > limit) return false;
  n.offset = off;
  n.length = ReadWord(block + off);
  n.valueLength = ReadWord(block + off + 2);
  n.type = ReadWord(block + off + 4);
  // The header alone takes 6 bytes, so a shorter length cannot be right. Callers step by this
  // length, and a zero would keep them in place.
  if (n.length < 6 || off + n.length > limit) return false;
  DWORD end = off + n.length;
  n.keyOffset = off + 6;
  DWORD p = n.keyOffset;
  while (p + 2 <= end && ReadWord(block + p) != 0) p += 2;
  if (p + 2 > end) return false;
  n.keyUnits = (p - n.keyOffset) / 2;
  // The value starts on the next 4-byte boundary after the key's terminator. For a 15-unit key in
  // a node at 0, the key runs from 6 to 36, its terminator ends at 38 and the value begins at 40.
  n.valueOffset = Align4(p + 2);
  n.valueBytes = n.type == 1 ? 2u * n.valueLength : n.valueLength;
  // A node without a value may end before the padding does. Pulling the offset back to the end
  // keeps the unsigned subtraction below from wrapping.
  if (n.valueOffset > end) n.valueOffset = end;
  if (n.valueBytes > end - n.valueOffset) return false;
  // May lie past the end of the node when there are no children. The loops over children test for
  // that before reading.
  n.childOffset = Align4(n.valueOffset + n.valueBytes);
  return true;
}

bool KeyEquals(const BYTE* block, const VerNode& n, const std::string& part) {
  std::string key = Utf16ToUtf8(block + n.keyOffset, n.keyUnits);
  return EqualNoCase(key.c_str(), part.c_str());
}

// Checks a whole version block (as read from a file) before we hand it out.
bool ValidBlock(const BYTE* block, DWORD size, DWORD off = 0, int depth = 0) {
  VerNode n;
  // The depth limit bounds the recursion for deeply nested data.
  if (depth > 8 || !ReadNode(block, size, off, n)) return false;
  // The step rereads the child's length, which is sound only because the body has just validated
  // that child: its length is at least 6, so c always moves forward. Fewer than 6 bytes left over
  // after the last child make the block invalid.
  for (DWORD c = n.childOffset; c < n.offset + n.length; c = Align4(c + ReadWord(block + c))) {
    if (c + 6 > n.offset + n.length || !ValidBlock(block, n.offset + n.length, c, depth + 1)) return false;
  }
  return true;
}

// Appendix that follows the raw block in GetFileVersionInfo's buffer: UTF-8
// copies of the string values, found by the offset of their node.
const DWORD kUtf8Magic = 0x38555643;  // "CVU8"

// Walks the tree with parents before children, adding one pair for every text node that has a
// value. Offsets are relative to the block, as VerQueryValue expects when it searches for them.
void CollectStrings(const BYTE* block, DWORD limit, DWORD off, std::vector<std::pair<DWORD, std::string>>& out) {
  VerNode n;
  if (!ReadNode(block, limit, off, n)) return;
  if (n.type == 1 && n.valueLength > 0) {
    // The stored length may include terminators. They are dropped here, and BuildVersionBuffer
    // adds exactly one back.
    DWORD units = n.valueBytes / 2;
    while (units > 0 && ReadWord(block + n.valueOffset + 2 * (units - 1)) == 0) --units;
    out.emplace_back(off, Utf16ToUtf8(block + n.valueOffset, units));
  }
  for (DWORD c = n.childOffset; c + 6 <= n.offset + n.length; c = Align4(c + ReadWord(block + c))) {
    // A length below 6 would not be a real node, and a zero length would leave c unchanged and
    // loop forever.
    if (ReadWord(block + c) < 6) break;
    CollectStrings(block, n.offset + n.length, c, out);
  }
}

// Lays out the raw block padded to 4 bytes, then the magic, the appendix size, the number of
// strings and the records. The caller must have validated raw first, since its leading length
// decides how much is copied.
std::vector<BYTE> BuildVersionBuffer(const BYTE* raw, DWORD size) {
  std::vector<std::pair<DWORD, std::string>> strings;
  CollectStrings(raw, size, 0, strings);
  DWORD rawLen = ReadWord(raw);
  std::vector<BYTE> out(Align4(rawLen), 0);
  memcpy(out.data(), raw, rawLen);
  auto put = [&out](DWORD v) {
    // Lowest byte first, to agree with ReadDword on the reading side.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  size_t appendix = out.size();
  put(kUtf8Magic);
  put(0);  // size of the appendix, filled below
  put(static_cast<DWORD>(strings.size()));
  for (auto& [offset, text] : strings) {
    put(offset);
    // The length counts the terminator but not the padding. "1.2.3" is stored with length 6 and
    // padded to 8, so its record takes 16 bytes with the two DWORDs before it. VerQueryValue steps
    // by the same rule.
    put(static_cast<DWORD>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    while (out.size() % 4) out.push_back(0);
  }
  // Covers the whole appendix from the magic to the last padding, and is written over the zero
  // placed 4 bytes in.
  DWORD total = static_cast<DWORD>(out.size() - appendix);
  for (int i = 0; i < 4; ++i) out[appendix + 4 + i] = static_cast<BYTE>(total >> (8 * i));
  return out;
}

// The VERSIONINFO of a loaded module whose file is path.
bool VersionFromLoaded(const std::string& path, std::vector<BYTE>& raw) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  const NvResourceEntry* best = nullptr;
  for (const Table& t : r.tables) {
    if (t.path != path) continue;
    for (DWORD i = 0; i < t.table->count; ++i) {
      const NvResourceEntry& e = t.table->entries[i];
      if (e.typeName || e.typeId != 16) continue;
      bool first = !e.name && e.nameId == 1;  // VS_VERSION_INFO is the one asked for
      // Any version entry will do until one with id 1 turns up. That one replaces it and is not
      // replaced in turn.
      if (!best || (first && (best->name || best->nameId != 1))) best = &e;
    }
  }
  if (!best) return false;
  // Copied while the lock is held, so the result does not depend on the module staying loaded.
  raw.assign(static_cast<const BYTE*>(best->data), static_cast<const BYTE*>(best->data) + best->size);
  return true;
}

// pread may deliver less than asked, hence the loop. Reaching the end of the file before n bytes
// counts as failure.
bool ReadAt(int fd, uint64_t off, void* buf, size_t n) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t got = pread(fd, p, n, static_cast<off_t>(off));
    if (got <= 0) return false;
    p += got;
    off += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

// The version block the compiler also places in the "nv_version" section of
// the module's file, for files that are not loaded. DWORD error on failure.
DWORD VersionFromFile(const std::string& path, std::vector<BYTE>& raw) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
  // The answer for everything that goes wrong after the file is open: not an ELF file, no such
  // section, or a damaged one.
  DWORD result = ERROR_RESOURCE_TYPE_NOT_FOUND;
  struct stat st{};
  Elf64_Ehdr eh{};
  // The order matters: header fields are looked at only once the header has been read in full. The
  // entry size must equal our struct because the section table is read straight into an array of
  // it.
  if (fstat(fd, &st) == 0 && ReadAt(fd, 0, &eh, sizeof eh) && memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 &&
      eh.e_ident[EI_CLASS] == ELFCLASS64 && eh.e_shentsize == sizeof(Elf64_Shdr) && eh.e_shstrndx < eh.e_shnum) {
    uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    uint64_t tableSize = static_cast<uint64_t>(eh.e_shnum) * sizeof(Elf64_Shdr);
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    Elf64_Shdr strs{};
    // Written as a subtraction so that a huge offset from the file cannot overflow the sum and
    // slip past the test.
    if (eh.e_shoff <= fileSize && tableSize <= fileSize - eh.e_shoff && ReadAt(fd, eh.e_shoff, sh.data(), tableSize)) {
      strs = sh[eh.e_shstrndx];
      static const char kName[] = "nv_version";
      for (const Elf64_Shdr& s : sh) {
        // sizeof kName includes the terminator, so the full 11 bytes must fit in the string table
        // and the comparison below matches the whole name, not a prefix.
        if (s.sh_type != SHT_PROGBITS || s.sh_name >= strs.sh_size || strs.sh_size - s.sh_name < sizeof kName) continue;
        char name[sizeof kName];
        if (strs.sh_offset > fileSize || !ReadAt(fd, strs.sh_offset + s.sh_name, name, sizeof name)) continue;
        if (memcmp(name, kName, sizeof kName) != 0) continue;
        // The first section of that name decides. If its size or place is unacceptable the search
        // ends with the error still set.
        if (s.sh_size < 6 || s.sh_size > 0x10000 || s.sh_offset > fileSize || s.sh_size > fileSize - s.sh_offset) break;
        raw.resize(s.sh_size);
        if (!ReadAt(fd, s.sh_offset, raw.data(), raw.size())) break;
        result = ERROR_SUCCESS;
        break;
      }
    }
  }
  close(fd);
  if (result == ERROR_SUCCESS) {
    // The section may be longer than the block in it, so the data is cut to the length the block
    // states for itself.
    DWORD len = ReadWord(raw.data());
    if (len > raw.size() || !ValidBlock(raw.data(), len)) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    raw.resize(len);
  }
  return result;
}

// Both GetFileVersionInfoSize and GetFileVersionInfo build their result here, so the size reported
// by one fits the other as long as the file is unchanged. A loaded module is answered from its
// tables, and the file is opened only when that finds nothing.
DWORD VersionBuffer(LPCSTR file, std::vector<BYTE>& out) {
  if (!file || !*file) return ERROR_INVALID_PARAMETER;
  std::string path = RealPath(nv::MapPath(file));
  std::vector<BYTE> raw;
  if (!VersionFromLoaded(path, raw)) {
    DWORD err = VersionFromFile(path, raw);
    if (err) return err;
  }
  // Data from a loaded module arrives unchecked, so it is validated here. The size test comes
  // first because reading the length needs the bytes to exist.
  if (raw.size() < 6 || ReadWord(raw.data()) > raw.size() || !ValidBlock(raw.data(), ReadWord(raw.data())))
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
  out = BuildVersionBuffer(raw.data(), static_cast<DWORD>(raw.size()));
  return ERROR_SUCCESS;
}

}  // namespace

// ---------------------------------------------------------------- API

extern "C" BOOL WINAPI NvRegisterResources(const NvResourceTable* table) {
  if (!table || table->version != NV_RESOURCE_TABLE_VERSION) return nv::detail::Fail(ERROR_INVALID_PARAMETER);
  Dl_info info{};
  link_map* module = nullptr;
  // The owner is derived from the table's own address, so a table must be static data of the
  // module it describes. One built on the heap belongs to no module and is refused.
  if (!dladdr1(table, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) || !module)
    return nv::detail::Fail(ERROR_MOD_NOT_FOUND);
  std::string path;
  // The program's own link map normally carries an empty name, so its file is found through /proc
  // instead.
  if (module == ProgramMap() || !module->l_name || !*module->l_name)
    path = RealPath("/proc/self/exe");
  else
    path = RealPath(module->l_name);
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mu);
    // Duplicates are not merged: a table registered twice has to be unregistered twice.
    r.tables.push_back({table, module, path});
  }
  return TRUE;
}

extern "C" void WINAPI NvUnregisterResources(const NvResourceTable* table) {
  Registry& r = Reg();
  link_map* module = nullptr;
  NVRESOURCESRELEASED released = nullptr;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    for (auto it = r.tables.begin(); it != r.tables.end(); ++it) {
      if (it->table == table) {
        module = it->module;
        r.tables.erase(it);
        break;
      }
    }
    // A table that was never registered is ignored, and the hook is not called.
    if (!module) return;
    for (const Table& t : r.tables)
      if (t.module == module) return;  // the module still has tables
    released = r.released;
  }
  // Outside the lock: the hook destroys images, which may look resources up.
  if (released) released(module);
}

// Returns the same pointer the released hook receives, so data kept per module can be filed under
// it and dropped when the hook fires. NULL if the handle names no module.
extern "C" const void* WINAPI NvResourceModule(HMODULE hModule) { return ModuleOf(hModule); }

// There is one hook at a time: a new one replaces the last, and NULL turns it off.
extern "C" void WINAPI NvSetResourcesReleasedHook(NVRESOURCESRELEASED hook) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  r.released = hook;
}

// The handle is simply the address of the table entry, so nothing is allocated. Name and type come
// in the opposite order to FindResourceEx.
extern "C" HRSRC WINAPI FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  return reinterpret_cast<HRSRC>(const_cast<NvResourceEntry*>(FindIn(hModule, lpType, lpName, 0)));
}

extern "C" HRSRC WINAPI FindResourceEx(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
  return reinterpret_cast<HRSRC>(const_cast<NvResourceEntry*>(FindIn(hModule, lpType, lpName, wLanguage)));
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  const NvResourceEntry* e = CheckEntry(r, hResInfo);
  if (!e) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The module's own data, not a copy. It stays valid only while the module is loaded.
  return const_cast<void*>(e->data);
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

extern "C" DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mu);
  const NvResourceEntry* e = CheckEntry(r, hResInfo);
  if (!e) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return e->size;
}

// There is nothing to release, since LoadResource allocates nothing.
extern "C" BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

extern "C" BOOL WINAPI EnumResourceNames(HMODULE hModule, LPCSTR lpType, ENUMRESNAMEPROC lpEnumFunc, LONG_PTR lParam) {
  Key type;
  if (!lpType || !lpEnumFunc || !MakeKey(lpType, type)) return nv::detail::Fail(ERROR_INVALID_PARAMETER);
  link_map* m = ModuleOf(hModule);
  if (!m) return nv::detail::Fail(ERROR_MOD_NOT_FOUND);
  // Collected first: the callback may well look resources up itself.
  std::vector<std::pair<WORD, std::string>> names;
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mu);
    for (const Table& t : r.tables) {
      if (t.module != m) continue;
      for (DWORD i = 0; i < t.table->count; ++i) {
        const NvResourceEntry& e = t.table->entries[i];
        if (!Matches(type, e.typeId, e.typeName)) continue;
        // A named entry is recorded with id 0 and a numbered one with an empty name, so the two
        // kinds cannot collide.
        std::pair<WORD, std::string> n(e.name ? 0 : e.nameId, e.name ? e.name : "");
        bool seen = false;  // one call per name, whatever its languages
        for (auto& x : names) seen = seen || x == n;
        if (!seen) names.push_back(n);
      }
    }
  }
  if (names.empty()) return nv::detail::Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  for (auto& [id, name] : names) {
    // The name handed out lives in the local list, so the callback must copy it if it wants to
    // keep it.
    LPSTR p = name.empty() ? MAKEINTRESOURCE(id) : name.data();
    if (!lpEnumFunc(hModule, lpType, p, lParam)) return nv::detail::Fail(ERROR_RESOURCE_ENUM_USER_STOP);
  }
  return TRUE;
}

extern "C" int WINAPI LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Done before the lookup, so the caller has a valid empty string even when the id is not found.
  lpBuffer[0] = '\0';
  std::string s;
  if (!NvLoadString(hInstance, uID, s)) return 0;
  size_t n = s.size();
  // The limit is in bytes, terminator included. For the bytes 61 C3 A9 and a buffer of 3, n
  // becomes 2. Byte 2 is a continuation, so n drops to 1, where C3 starts a character, and only
  // "a" is copied.
  if (n > static_cast<size_t>(cchBufferMax - 1)) {
    n = static_cast<size_t>(cchBufferMax - 1);
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // keep characters whole
  }
  memcpy(lpBuffer, s.data(), n);
  lpBuffer[n] = '\0';
  return static_cast<int>(n);
}

// The variant without a length limit, on which LoadString is built. out is left untouched on
// failure.
bool NvLoadString(HINSTANCE hInstance, UINT uID, std::string& out) {
  const BYTE* text = nullptr;
  size_t units = 0;
  if (!FindString(hInstance, uID, &text, &units)) return false;
  out = Utf16ToUtf8(text, units);
  return true;
}

extern "C" DWORD WINAPI GetFileVersionInfoSize(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::vector<BYTE> buf;
  DWORD err = VersionBuffer(lptstrFilename, buf);
  if (err) {
    SetLastError(err);
    return 0;
  }
  return static_cast<DWORD>(buf.size());
}

extern "C" BOOL WINAPI GetFileVersionInfo(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  if (!lpData) return nv::detail::Fail(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> buf;
  DWORD err = VersionBuffer(lptstrFilename, buf);
  if (err) return nv::detail::Fail(err);
  // A short buffer would leave a block whose lengths point past its end.
  if (dwLen < buf.size()) return nv::detail::Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(lpData, buf.data(), buf.size());
  return TRUE;
}

// Follows a backslash-separated path of keys down the tree. The block's size is not passed in, so
// pBlock must be a complete buffer from GetFileVersionInfo: text values are read from the appendix
// beyond the raw block.
extern "C" BOOL WINAPI VerQueryValue(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (lplpBuffer) *lplpBuffer = nullptr;
  if (puLen) *puLen = 0;
  if (!pBlock || !lpSubBlock || !lplpBuffer) return nv::detail::Fail(ERROR_INVALID_PARAMETER);
  const BYTE* block = static_cast<const BYTE*>(pBlock);
  DWORD limit = ReadWord(block);
  VerNode n;
  if (!ReadNode(block, limit, 0, n)) return nv::detail::Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  std::string path = lpSubBlock;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t next = path.find('\\', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    pos = next + 1;
    // Empty parts are skipped, so a leading or doubled backslash does no harm and "\" alone
    // selects the root.
    if (part.empty()) continue;
    bool found = false;
    for (DWORD c = n.childOffset; c + 6 <= n.offset + n.length; c = Align4(c + ReadWord(block + c))) {
      VerNode child;
      if (!ReadNode(block, n.offset + n.length, c, child)) break;
      if (KeyEquals(block, child, part)) {
        n = child;
        found = true;
        // Must leave at once: n is now the child, and the loop's own condition and step refer to
        // the parent.
        break;
      }
    }
    if (!found) return nv::detail::Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  if (n.type != 1 || n.valueLength == 0) {
    // Only the root fails for lack of a value. Any other node with an empty value succeeds with
    // length 0.
    if (n.valueBytes == 0 && n.offset == 0) return nv::detail::Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    *lplpBuffer = const_cast<BYTE*>(block + n.valueOffset);
    if (puLen) *puLen = n.valueBytes;
    return TRUE;
  }
  // A text value: its UTF-8 copy in the appendix.
  const BYTE* app = block + Align4(limit);
  if (ReadDword(app) != kUtf8Magic) return nv::detail::Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  DWORD total = ReadDword(app + 4), count = ReadDword(app + 8);
  // Skips the magic, the total and the count, 4 bytes each.
  DWORD off = 12;
  for (DWORD i = 0; i < count && off + 8 <= total; ++i) {
    DWORD node = ReadDword(app + off), len = ReadDword(app + off + 4);
    if (len > total - off - 8) break;
    if (node == n.offset) {
      *lplpBuffer = const_cast<BYTE*>(app + off + 8);
      // Includes the terminator, as stored by BuildVersionBuffer.
      if (puLen) *puLen = len;
      return TRUE;
    }
    off += 8 + ((len + 3) & ~3u);
  }
  return nv::detail::Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
}
