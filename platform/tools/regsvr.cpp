// regsvr: registers or unregisters a COM server in the registry database the
// environment names ($NORVALE_REGISTRY, else the user's default database).
//
//   regsvr [/u] [/s] FILE
//   regsvr /q FILE
//
// A shared object is loaded and its DllRegisterServer (DllUnregisterServer
// with /u) is called; a program is run with /RegServer (/UnregServer) and its
// exit status is the result. /s keeps quiet about success. Exit status: 0 done,
// 1 usage, 2 the file cannot be loaded or started, 3 the entry point is
// missing, 4 the server reported a failure.
//
// /q only asks: exit status 0 when the database names FILE as the server of
// a class (its InprocServer32 or LocalServer32), 5 when it does not.
#include <com.h>
#include <win32.h>

#include <elf.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

enum class Kind { Missing, SharedObject, Program };

bool IsOption(const std::string& a, char letter) {
  return a.size() == 2 && (a[0] == '/' || a[0] == '-') && (a[1] == letter || a[1] == letter - 'a' + 'A');
}

// An ELF file with an interpreter is a program (position-independent or not);
// one without is a shared object. Anything else that may be executed is a
// program (a script).
Kind KindOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Kind::Missing;
  std::ifstream f(path, std::ios::binary);
  Elf64_Ehdr eh{};
  if (f.read(reinterpret_cast<char*>(&eh), sizeof eh) && std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 &&
      eh.e_ident[EI_CLASS] == ELFCLASS64) {
    if (eh.e_type == ET_EXEC) return Kind::Program;
    if (eh.e_type == ET_DYN && eh.e_phentsize == sizeof(Elf64_Phdr) && eh.e_phnum < 4096) {
      for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph{};
        f.seekg(static_cast<std::streamoff>(eh.e_phoff + i * sizeof ph));
        if (!f.read(reinterpret_cast<char*>(&ph), sizeof ph)) break;
        if (ph.p_type == PT_INTERP) return Kind::Program;
      }
    }
    return Kind::SharedObject;
  }
  return (st.st_mode & S_IXUSR) ? Kind::Program : Kind::SharedObject;
}

int RegisterModule(const std::string& path, bool unregister, bool silent) {
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  HMODULE h = LoadLibrary(path.c_str());
  if (!h) {
    std::fprintf(stderr, "regsvr: %s cannot be loaded\n", path.c_str());
    return 2;
  }
  auto fn = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(h, entry)));
  if (!fn) {
    std::fprintf(stderr, "regsvr: %s has no %s\n", path.c_str(), entry);
    FreeLibrary(h);
    return 3;
  }
  HRESULT init = OleInitialize(nullptr);
  HRESULT hr = fn();
  if (SUCCEEDED(init)) OleUninitialize();
  FreeLibrary(h);
  if (FAILED(hr)) {
    std::fprintf(stderr, "regsvr: %s in %s failed: 0x%08X\n", entry, path.c_str(), static_cast<unsigned>(hr));
    return 4;
  }
  if (!silent) std::printf("regsvr: %s in %s succeeded\n", entry, path.c_str());
  return 0;
}

int RegisterProgram(const std::string& path, bool unregister, bool silent) {
  const char* sw = unregister ? "/UnregServer" : "/RegServer";
  std::vector<char*> argv = {const_cast<char*>(path.c_str()), const_cast<char*>(sw), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "regsvr: %s cannot be started\n", path.c_str());
    return 2;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "regsvr: lost %s\n", path.c_str());
      return 2;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "regsvr: %s %s failed (status %d)\n", path.c_str(), sw,
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 4;
  }
  if (!silent) std::printf("regsvr: %s %s succeeded\n", path.c_str(), sw);
  return 0;
}

// The file a server entry names: its value without quotes and arguments.
std::string ServerFile(std::string value) {
  if (!value.empty() && value[0] == '"') {
    const size_t end = value.find('"', 1);
    return value.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  for (const char* args : {" /", " -"}) {
    const size_t at = value.find(args);
    if (at != std::string::npos) value.resize(at);
  }
  return value;
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// Whether a class in the database is served by the file.
bool Named(const std::string& file) {
  const std::string want = RealPath(file);
  HKEY classes = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS) return false;
  bool named = false;
  for (DWORD i = 0; !named; ++i) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyEx(classes, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    for (const char* kind : {"InprocServer32", "LocalServer32"}) {
      char value[4096] = {};
      LONG size = sizeof value;
      const std::string key = std::string(name) + "\\" + kind;
      if (RegQueryValue(classes, key.c_str(), value, &size) == ERROR_SUCCESS && *value &&
          RealPath(ServerFile(value)) == want)
        named = true;
    }
  }
  RegCloseKey(classes);
  return named;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false, silent = false, query = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (IsOption(a, 'u')) unregister = true;
    else if (IsOption(a, 's')) silent = true;
    else if (IsOption(a, 'q')) query = true;
    else files.push_back(a);
  }
  std::string file = files.size() == 1 ? files[0] : std::string();
  if (file.empty() || (query && unregister)) {
    std::fprintf(stderr, "usage: regsvr [/u] [/s] FILE\n       regsvr /q FILE\n");
    return 1;
  }
  if (query) return Named(file) ? 0 : 5;
  switch (KindOf(file)) {
    case Kind::Missing:
      std::fprintf(stderr, "regsvr: %s not found\n", file.c_str());
      return 2;
    case Kind::Program:
      return RegisterProgram(file, unregister, silent);
    case Kind::SharedObject:
      return RegisterModule(file, unregister, silent);
  }
  return 2;
}
