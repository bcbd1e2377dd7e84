// ShellExecute: executables are started directly with their parameters split
// as a command line; documents, folders and URLs go to the desktop's opener
// (xdg-open). The result keeps the original's convention: above 32 on
// success, else an error code that is also the last error.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <win/kernel.h>
#include <win/kobject.h>
#include <win/utf.h>

#include "shell_control.h"
#include "shell_internal.h"

// Handed to posix_spawn, so a started program gets this process's current environment.
extern char** environ;

namespace nv::shell {

namespace {

// Reported as the last error for SE_ERR_NOASSOC, whose own value is a different number.
constexpr DWORD kErrorNoAssociation = 1155;  // ERROR_NO_ASSOCIATION
constexpr int kStarted = 42;                 // any value above 32 means success

// A started program as a waitable handle: signalled when it ends.
class ChildProcess : public Waitable {
 public:
  // Leaves the flag set, so the handle stays signalled and later waits succeed too, as for an
  // ended process.
  bool TryAcquire(NvThread*, bool*) override { return exited_; }
  const char* TypeName() const override { return "Process"; }
  // Called from the reaping thread. The flag is set before Signaled, under the kernel lock, so a
  // waiter woken by it finds TryAcquire true.
  void Exited() {
    KernelLock lock(KernelMutex());
    exited_ = true;
    Signaled();
  }

 private:
  bool exited_ = false;
};

// Collects the child when it ends (so it leaves no zombie) and signals its handle.
void Reap(pid_t pid, RefPtr<ChildProcess> process) {
  std::thread([pid, process] {
    int status;
    // A signal can interrupt the wait; without the retry the handle would be signalled while the
    // child still runs.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (process) process->Exited();
  }).detach();
}

// Translates the shell codes that differ from system error numbers; SE_ERR_FNF, for example, is 2,
// the same as ERROR_FILE_NOT_FOUND, and passes through.
DWORD LastErrorOf(int code) {
  switch (code) {
    case SE_ERR_NOASSOC: return kErrorNoAssociation;
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return static_cast<DWORD>(code);  // the small codes are the kernel's own
  }
}

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b))) return false;
  // Equal only if both texts ended together, so "open" does not match "opens".
  return *a == *b;
}

bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

}  // namespace

// The regular-file test matters because folders usually carry the execute bit as well and would
// pass access alone.
bool IsExecutable(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

namespace {

// "scheme:..." with a scheme of two or more letters (a single letter is a drive).
bool IsUrl(const std::string& s) {
  // "C:/a" has its colon at index 1 and is taken as a path; "mailto:x" has it at 6 and is a URL.
  // Past the first letter, digits and "+", "-", "." are accepted too.
  size_t colon = s.find(':');
  if (colon == std::string::npos || colon < 2 || !isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = s[i];
    if (!isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

// A program name found on PATH.
std::string OnPath(const std::string& name) {
  const char* path = getenv("PATH");
  if (!path) path = "/usr/local/bin:/usr/bin:/bin";
  std::string all = path;
  size_t start = 0;
  // The bound includes all.size(), so a trailing colon still yields its empty last element, which
  // stands for the current folder: "/bin:" searches "/bin" and then ".".
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = Join(dir, name);
    if (IsExecutable(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

namespace {

// Finds the file the caller named: relative names against the working
// folder and then the current folder; bare names also on PATH. Names carried
// over from the original platform with ".exe" (or ".com", ".bat", ".cmd")
// are tried without it as well.
std::string Resolve(const std::string& file, const std::string& dir) {
  std::vector<std::string> names{file};
  size_t dot = file.rfind('.');
  // A slash after the dot means the dot belongs to a folder name, as in "v1.2/tool", and there is
  // no extension to strip.
  if (dot != std::string::npos && file.find('/', dot) == std::string::npos) {
    std::string ext = file.substr(dot);
    if (EqualNoCase(ext.c_str(), ".exe") || EqualNoCase(ext.c_str(), ".com") || EqualNoCase(ext.c_str(), ".bat") ||
        EqualNoCase(ext.c_str(), ".cmd"))
      names.push_back(file.substr(0, dot));
  }
  // The name as given goes first, so an existing "tool.exe" wins over "tool".
  for (const std::string& n : names) {
    if (n.empty()) continue;
    if (n[0] == '/') {
      if (Exists(n)) return n;
      continue;
    }
    if (!dir.empty() && Exists(Join(dir, n))) return Join(dir, n);
    if (Exists(n)) {
      char cwd[4096];
      // Made absolute because the child may change to another folder before it executes the file,
      // where a relative name would no longer fit.
      if (getcwd(cwd, sizeof cwd)) return Join(cwd, n);
      return n;
    }
  }
  if (file.find('/') == std::string::npos)
    for (const std::string& n : names) {
      std::string p = OnPath(n);
      if (!p.empty()) return p;
    }
  return {};
}

// NORVALE_OPENER replaces xdg-open. With a slash it must itself be executable; a bare name is
// searched on PATH. An empty result makes Execute report SE_ERR_NOASSOC.
std::string Opener() {
  const char* o = getenv("NORVALE_OPENER");
  std::string name = o && *o ? o : "xdg-open";
  if (name.find('/') != std::string::npos) return IsExecutable(name) ? name : std::string();
  return OnPath(name);
}

// Starts argv in dir; returns a code above 32 or an error code.
int Spawn(const std::vector<std::string>& argv, const std::string& dir, bool wantProcess, HANDLE* process) {
  // Tests record what would start, and may start nothing.
  const NvShellHooks* hooks = NvShellHooksSlot.load(std::memory_order_acquire);
  // A launch taken over by the hook counts as success but creates no process object, so the
  // caller's handle stays null.
  if (hooks && hooks->launchInstead(argv, dir)) return kStarted;
  std::vector<char*> args;
  // The pointers refer to the strings inside argv, which must stay unchanged until posix_spawn
  // returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  // Applies in the child alone; this process keeps its current folder.
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  // The program inherits the standard streams only, not the platform's
  // sockets and descriptors.
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  // The child starts with no blocked signals and default handling, whatever
  // the calling thread had.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across an exec, so a SIGPIPE ignored here would otherwise be
  // ignored in the program too.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // The mask and the default set take effect only with these flags.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int err = posix_spawn(&pid, args[0], &fa, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number directly and does not report through errno.
  if (err) {
    switch (err) {
      case ENOENT: return SE_ERR_FNF;
      case ENOTDIR: return SE_ERR_PNF;
      case ENOEXEC: return ERROR_BAD_FORMAT;
      case ENOMEM: return SE_ERR_OOM;
      default: return SE_ERR_ACCESSDENIED;
    }
  }
  if (hooks) hooks->launched(argv, dir);
  RefPtr<ChildProcess> child;
  if (wantProcess) {
    child = RefPtr<ChildProcess>::Adopt(new ChildProcess);
    *process = InsertHandle(child.Get());
  }
  // Runs without a wanted handle as well, since the child must be collected either way.
  Reap(pid, child);
  return kStarted;
}

// The first call returns the size with its terminator, hence the n - 1 at the end. If measuring
// fails, the text is used unexpanded.
std::string Expand(const char* s) {
  DWORD n = ExpandEnvironmentStrings(s, nullptr, 0);
  if (!n) return s;
  std::string out(n, '\0');
  n = ExpandEnvironmentStrings(s, out.data(), n);
  out.resize(n ? n - 1 : 0);
  return out;
}

// Checks verb, folder and target in that order, then starts a program directly or passes the
// target to the opener. Results above 32 mean success; the exported functions turn the others into
// the last error.
int Execute(const char* verb, const char* file, const char* params, const char* directory, bool expand,
            bool wantProcess, HANDLE* process) {
  // Cleared first, so the early returns below leave a null handle.
  if (process) *process = nullptr;
  if (!file || !*file) return SE_ERR_FNF;
  enum { kOpen, kEdit, kExplore } action;
  if (!verb || !*verb || EqualNoCase(verb, "open")) action = kOpen;
  else if (EqualNoCase(verb, "edit")) action = kEdit;
  else if (EqualNoCase(verb, "explore")) action = kExplore;
  else return SE_ERR_NOASSOC;

  std::string dir;
  if (directory && *directory) {
    dir = nv::MapPath(expand ? Expand(directory) : directory);
    if (!IsDir(dir)) return SE_ERR_PNF;
  }
  std::string name = expand ? Expand(file) : file;

  std::string target;
  bool program = false;
  // Tested before any path mapping, because a URL names no file to resolve.
  if (IsUrl(name)) {
    if (action == kExplore) return SE_ERR_NOASSOC;
    target = name;
  } else {
    target = Resolve(nv::MapPath(name), dir);
    if (target.empty()) return SE_ERR_FNF;
    // Folders accept open and explore, programs accept open alone, and other files accept open and
    // edit. A folder leaves program false and so goes to the opener.
    if (IsDir(target)) {
      if (action == kEdit) return SE_ERR_NOASSOC;
    } else if (action == kExplore) {
      return SE_ERR_NOASSOC;
    } else if (IsExecutable(target)) {
      if (action == kEdit) return SE_ERR_NOASSOC;
      program = true;
    }
  }

  std::vector<std::string> argv;
  if (program) {
    argv.push_back(target);
    if (params)
      for (std::string& a : SplitCommandLine(params)) argv.push_back(std::move(a));
    return Spawn(argv, dir, wantProcess, process);
  }
  std::string opener = Opener();
  if (opener.empty()) return SE_ERR_NOASSOC;
  argv = {opener, target};
  // Parameters are not passed on here, and no handle is given: the process would be the opener's,
  // not that of the program showing the document.
  return Spawn(argv, dir, false, process);
}

}  // namespace

// Blanks separate arguments unless quoted. A pair of quotes with nothing inside yields an empty
// argument, and a quote left open runs to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> out;
  const size_t n = line.size();
  size_t i = 0;
  for (;;) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        size_t k = 0;
        while (i < n && line[i] == '\\') {
          ++k;
          ++i;
        }
        // Backslashes count as escapes only in front of a quote. Two before it give one backslash
        // and leave the quote to open or close; three give one backslash and a literal quote.
        // Elsewhere, as in C:\dir, they are kept as they are.
        if (i < n && line[i] == '"') {
          arg.append(k / 2, '\\');
          if (k % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(k, '\\');
        }
        continue;
      }
      if (c == '"') {
        // Inside quotes a doubled quote is one literal quote and the quoting goes on: "a""b"
        // becomes a"b.
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    out.push_back(std::move(arg));
  }
  return out;
}

}  // namespace nv::shell

using namespace nv::shell;

extern "C" {

LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs) {
  if (!pNumArgs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> args;
  if (!lpCmdLine || !*lpCmdLine) {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    // A result that fills the buffer means the path was cut off; an empty argument is returned
    // then instead of a partial path.
    args.push_back(nv::utf::Utf8ToUtf16(std::string_view(path, n < sizeof path ? n : 0)));
  } else {
    for (const std::string& a : SplitCommandLine(nv::utf::Utf16ToUtf8(lpCmdLine))) args.push_back(nv::utf::Utf8ToUtf16(a));
  }
  // The pointers first, then the texts they point at, all in one block.
  size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
  // For "a" and "bc" with 8-byte pointers this makes 3 * 8 + (2 + 3) * 2 = 34 bytes. The single
  // block lets the caller release everything with one LocalFree.
  for (const std::u16string& a : args) bytes += (a.size() + 1) * sizeof(WCHAR);
  auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, bytes));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* text = reinterpret_cast<WCHAR*>(block + args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    block[i] = text;
    // The extra character copies the terminator, and text then moves past it to the next free
    // place.
    std::memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(WCHAR));
    text += args[i].size() + 1;
  }
  block[args.size()] = nullptr;
  *pNumArgs = static_cast<int>(args.size());
  return block;
}

// The window and show arguments are not used. The returned HINSTANCE is no module, just the
// numeric code in a pointer's type.
HINSTANCE WINAPI ShellExecute(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                              INT) {
  int code = Execute(lpOperation, lpFile, lpParameters, lpDirectory, false, false, nullptr);
  if (code <= 32) SetLastError(LastErrorOf(code));
  return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code));
}

BOOL WINAPI ShellExecuteEx(SHELLEXECUTEINFO* pExecInfo) {
  // A structure of another size is rejected before any field is read or written beyond cbSize.
  if (!pExecInfo || pExecInfo->cbSize != sizeof(SHELLEXECUTEINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SHELLEXECUTEINFO& e = *pExecInfo;
  const bool wantProcess = (e.fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
  HANDLE process = nullptr;
  int code = Execute(e.lpVerb, e.lpFile, e.lpParameters, e.lpDirectory, (e.fMask & SEE_MASK_DOENVSUBST) != 0,
                     wantProcess, &process);
  e.hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code));
  // Written only when the caller asked for it; it is null if the start failed or the opener took
  // the target.
  if (wantProcess) e.hProcess = process;
  if (code <= 32) {
    SetLastError(LastErrorOf(code));
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
