// regsvr: registers or unregisters a COM server in the registry database the
// environment names ($NORVALE_REGISTRY, else the user's default database).
//
//   regsvr [/u] [/s] FILE
//
// A shared object is loaded and its DllRegisterServer (DllUnregisterServer
// with /u) is called; a program is run with /RegServer (/UnregServer) and its
// exit status is the result. /s keeps quiet about success. Exit status: 0 done,
// 1 usage, 2 the file cannot be loaded or started, 3 the entry point is
// missing, 4 the server reported a failure.
#include <com.h>
#include <win32.h>

#include <elf.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false, silent = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (IsOption(a, 'u')) unregister = true;
    else if (IsOption(a, 's')) silent = true;
    else files.push_back(a);
  }
  std::string file = files.size() == 1 ? files[0] : std::string();
  if (file.empty()) {
    std::fprintf(stderr, "usage: regsvr [/u] [/s] FILE\n");
    return 1;
  }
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
