// Modules: shared objects loaded with dlopen.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "win/utf.h"

using namespace nv;

namespace {

// Presents shared objects as modules whose handles are the dlopen handles themselves, and rebuilds
// the process's command line as one text. A library name goes through MapPath and then Candidates,
// whose names are tried in order until the loader accepts one. LoadLibraryEx keeps the reference
// it gains, and FreeLibrary gives one back; GetModuleHandle only looks among the modules already
// loaded. ProgramPath supplies the folder searched first, the file name of the program itself and
// the fallback for an unreadable command line.
std::string ProgramPath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink neither terminates the text nor reports truncation, so a completely filled buffer
    // may hold a cut path and is doubled for another try.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string ProgramDir() {
  std::string p = ProgramPath();
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  size_t n = strlen(suffix);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// The names to try for a library name of the system's form.
std::vector<std::string> Candidates(const std::string& name) {
  std::vector<std::string> names{name};
  // A name such as "foo.dll" becomes four tries, in this order: foo.dll beside the program,
  // foo.dll as the loader searches for it, then foo.so in the same two ways. A name holding a
  // slash is tried only as given.
  if (EndsWithNoCase(name, ".dll")) names.push_back(name.substr(0, name.size() - 4) + ".so");
  std::vector<std::string> out;
  for (auto& n : names) {
    if (n.find('/') == std::string::npos) {
      std::string dir = ProgramDir();
      if (!dir.empty()) out.push_back(dir + "/" + n);  // beside the program first
    }
    out.push_back(n);
  }
  return out;
}

}  // namespace

extern "C" HMODULE WINAPI LoadLibraryEx(LPCSTR lpLibFileName, HANDLE, DWORD) {
  if (!lpLibFileName || !*lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string name = MapPath(lpLibFileName);
  bool sawFile = false;
  for (const std::string& c : Candidates(name)) {
    if (void* h = dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL)) return static_cast<HMODULE>(h);
    // Only names with a slash are checked on disk. A bare name is searched for by the loader, so a
    // file of that name in the current directory proves nothing.
    if (c.find('/') != std::string::npos && access(c.c_str(), F_OK) == 0) sawFile = true;
  }
  // A file that exists but does not load is not a module we can use.
  SetLastError(sawFile ? ERROR_BAD_FORMAT : ERROR_MOD_NOT_FOUND);
  return nullptr;
}

extern "C" HMODULE WINAPI LoadLibrary(LPCSTR lpLibFileName) { return LoadLibraryEx(lpLibFileName, nullptr, 0); }

extern "C" BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (!hLibModule) return detail::Fail(ERROR_INVALID_HANDLE);
  // Drops one reference; the object stays loaded while others remain.
  if (dlclose(hLibModule) != 0) return detail::Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  // Values below 0x10000 are ordinals carried in the pointer, not text, so they must be refused
  // before anything reads them as a string.
  if (!lpProcName || reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
    // Ordinals have no meaning for shared objects.
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* h = hModule ? static_cast<void*>(hModule) : dlopen(nullptr, RTLD_NOW);
  dlerror();
  void* sym = dlsym(h, lpProcName);
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

extern "C" HMODULE WINAPI GetModuleHandle(LPCSTR lpModuleName) {
  if (!lpModuleName) return static_cast<HMODULE>(dlopen(nullptr, RTLD_NOW));
  std::string name = MapPath(lpModuleName);
  for (const std::string& c : Candidates(name)) {
    // RTLD_NOLOAD makes dlopen succeed only for an object that is already loaded, so asking for a
    // handle never loads anything.
    if (void* h = dlopen(c.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      dlclose(h);  // no reference of our own: the module stays as loaded as it was
      return static_cast<HMODULE>(h);
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

extern "C" BOOL WINAPI GetModuleHandleEx(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
  if (!phModule) return detail::Fail(ERROR_INVALID_PARAMETER);
  *phModule = nullptr;
  // With this flag lpModuleName is not a name but any address inside the module, which dladdr
  // traces to its file.
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    Dl_info info;
    if (!dladdr(lpModuleName, &info) || !info.dli_fname) return detail::Fail(ERROR_MOD_NOT_FOUND);
    void* h = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!h) return detail::Fail(ERROR_MOD_NOT_FOUND);
    // The program itself answers to its own handle.
    if (ProgramPath() == info.dli_fname) {
      dlclose(h);
      h = dlopen(nullptr, RTLD_NOW);
    }
    // The dlopen above took a reference. It is kept for the caller unless the flag asks for an
    // unchanged count.
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) dlclose(h);
    *phModule = static_cast<HMODULE>(h);
    return TRUE;
  }
  HMODULE h = GetModuleHandle(lpModuleName);
  if (!h) return FALSE;
  if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) && lpModuleName) dlopen(lpModuleName, RTLD_NOW);
  *phModule = h;
  return TRUE;
}

extern "C" DWORD WINAPI GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  std::string path;
  if (!hModule) {
    path = ProgramPath();
  } else {
    link_map* map = nullptr;
    if (dlinfo(hModule, RTLD_DI_LINKMAP, &map) != 0 || !map) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    // The loader's map holds an empty name for the main program, so its path comes from
    // ProgramPath instead.
    path = map->l_name && *map->l_name ? map->l_name : ProgramPath();
  }
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Too long: truncated, terminated, and the buffer size returned.
  if (path.size() + 1 > nSize) {
    memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  memcpy(lpFilename, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

// ------------------------------------------------------------ command line
namespace {

// One argument as a command line carries it: bare when it has no blank and
// no quote, else quoted with the backslashes before a quote (and before the
// closing one) doubled.
std::string QuoteArgument(const std::string& arg) {
  // An empty argument must be quoted too, or it would vanish between the blanks.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  // The run of backslashes not yet written. How many to write depends on what follows, so it is
  // held back until the next other character or the end.
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Doubles the run and adds one to escape the quote: one backslash and a quote become three
      // backslashes and a quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Doubled so that the closing quote is not escaped: an argument ending in one backslash ends in
  // two before the quote.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

struct CommandLineText {
  std::string narrow;
  std::u16string wide;
};

const CommandLineText& ProcessCommandLine() {
  // Built on the first call and never freed, so the pointers given out by GetCommandLine and
  // GetCommandLineW stay valid for the life of the process.
  static const CommandLineText* text = [] {
    auto* t = new CommandLineText;
    std::string raw;
    if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) raw.append(buf, n);
      std::fclose(f);
    }
    // The arguments in raw each end with a zero byte. Two zero bytes in a row mean an empty
    // argument, which is kept as a pair of quotes.
    size_t start = 0;
    while (start < raw.size()) {
      size_t end = raw.find('\0', start);
      if (end == std::string::npos) end = raw.size();
      // Even an empty argument leaves two quotes in the text, so an empty text here means the
      // first argument.
      if (!t->narrow.empty()) t->narrow += ' ';
      t->narrow += QuoteArgument(raw.substr(start, end - start));
      start = end + 1;
    }
    if (t->narrow.empty()) t->narrow = QuoteArgument(ProgramPath());
    t->wide = nv::utf::Utf8ToUtf16(t->narrow);
    return t;
  }();
  return *text;
}

}  // namespace

extern "C" LPCSTR WINAPI GetCommandLine() { return ProcessCommandLine().narrow.c_str(); }
extern "C" LPCWSTR WINAPI GetCommandLineW() { return ProcessCommandLine().wide.c_str(); }
