// Local servers: activation of a class whose LocalServer32 names a program,
// started on demand with -Embedding, and publication of the class objects a
// server registers.
//
// A server listens on <session>/com/{CLSID} for each class it registers; a
// connection there is answered with the server's exporter id (and closed),
// after which the client asks that exporter for the class object. When
// nobody listens, the client starts the program named in the registry and
// waits (bounded) until the class socket answers. Starters take a lock file
// beside the socket, so two clients racing to activate start one server.
//
// A server names serial ports as the environment it was started in does
// (NORVALE_COMPORTS). A client whose environment names them otherwise must
// not be handed that server, or it would open another device than the one
// it asked for: the socket's name carries a digest of the variable when it
// is set, so such a client starts a server of its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "activation.h"
#include "rpc.h"

namespace nv::com::detail {

namespace {

struct Published {
  DWORD cookie;
  CLSID clsid;
  AptPtr apt;
  int fd;
  std::string path;
  ino_t ino;
  bool multiple;
};

struct Table {
  std::mutex mu;
  std::vector<Published> list;
};

Table& T() {
  static Table* t = new Table;
  return *t;
}

using Clock = std::chrono::steady_clock;

// How long a client waits for a server it started to register its class
// (NORVALE_COM_START_TIMEOUT, milliseconds, for tests of failing servers).
Clock::duration StartTimeout() {
  if (const char* s = getenv("NORVALE_COM_START_TIMEOUT")) {
    char* end = nullptr;
    long v = strtol(s, &end, 10);
    if (end != s && v > 0) return std::chrono::milliseconds(v);
  }
  return std::chrono::seconds(30);
}

// The class socket of a class in the session's folder `dir`.
std::string ClassSocketPath(const std::string& dir, REFCLSID clsid) {
  std::string path = dir + "/" + GuidToString(clsid);
  const char* ports = getenv("NORVALE_COMPORTS");
  if (ports == nullptr || *ports == 0) return path;
  uint64_t digest = 1469598103934665603ull;  // FNV-1a
  for (const char* c = ports; *c; ++c) digest = (digest ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  char suffix[24];
  snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(digest));
  return path + suffix;
}

// Asks the class socket which exporter serves it.
bool Rendezvous(const std::string& path, uint64_t* exporter) {
  int fd = ConnectUnix(path);
  if (fd < 0) return false;
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  bool ok = ReadHello(fd, exporter);
  close(fd);
  return ok;
}

// The program and its arguments: a quoted or plain first token, then the
// rest split at blanks (quotes group).
std::vector<std::string> SplitCommand(const std::string& command) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur.push_back(c);
      any = true;
    }
  }
  if (any) out.push_back(cur);
  // An unquoted program path with blanks in it: take the whole text when it
  // names a program and the first token does not.
  if (out.size() > 1 && access(out[0].c_str(), X_OK) != 0 && access(command.c_str(), X_OK) == 0)
    out = {command};
  return out;
}

// Starts the program detached from us: its parent is gone at once, so it
// never lingers as our zombie, and it runs in a session of its own, without
// our terminal. A server serves every client, not only the one that started
// it: the signals our terminal sends our process group (Ctrl+C, the terminal
// closed) end us, not it. Returns its pid, or -1 with errno.
pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  pid_t child = fork();
  if (child < 0) {
    int e = errno;
    close(p[0]);
    close(p[1]);
    errno = e;
    return -1;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    pid_t grandchild = fork();
    if (grandchild != 0) {
      struct {
        char tag;
        int value;
      } msg{grandchild > 0 ? 'P' : 'E', grandchild > 0 ? static_cast<int>(grandchild) : errno};
      ssize_t k = write(p[1], &msg, sizeof msg);
      (void)k;
      _exit(0);
    }
    setsid();
    execv(argv[0], argv.data());
    struct {
      char tag;
      int value;
    } msg{'E', errno};
    ssize_t k = write(p[1], &msg, sizeof msg);
    (void)k;
    _exit(127);
  }
  close(p[1]);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  pid_t pid = -1;
  int err = ECHILD;
  struct {
    char tag;
    int value;
  } msg;
  for (;;) {
    ssize_t k = read(p[0], &msg, sizeof msg);
    if (k < 0 && errno == EINTR) continue;
    if (k != static_cast<ssize_t>(sizeof msg)) break;  // end: the program runs
    if (msg.tag == 'P') {
      pid = msg.value;
    } else {
      pid = -1;
      err = msg.value;
      break;
    }
  }
  close(p[0]);
  if (pid < 0) errno = err;
  return pid;
}

// Whether a process still runs (a zombie does not).
bool Running(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return false;
  size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  char state = line[close + 2];
  return state != 'Z' && state != 'X';
}

// Starts the server unless another client did meanwhile; S_OK when the class
// socket answers.
HRESULT StartServer(const std::string& path, const std::string& command, Clock::time_point deadline) {
  int lock = open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock < 0) return CO_E_SERVER_EXEC_FAILURE;
  while (flock(lock, LOCK_EX | LOCK_NB) != 0) {
    if (Clock::now() >= deadline) {
      close(lock);
      return CO_E_SERVER_EXEC_FAILURE;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  HRESULT hr = S_OK;
  uint64_t exporter;
  if (!Rendezvous(path, &exporter)) {
    unlink(path.c_str());  // a dead server's socket
    std::vector<std::string> args = SplitCommand(command);
    pid_t pid = args.empty() ? -1 : (args.push_back("-Embedding"), Spawn(args));
    if (pid < 0) {
      hr = CO_E_SERVER_EXEC_FAILURE;
    } else {
      auto step = std::chrono::milliseconds(1);
      for (;;) {
        if (Rendezvous(path, &exporter)) break;
        if (!Running(pid) || Clock::now() >= deadline) {
          hr = CO_E_SERVER_EXEC_FAILURE;
          break;
        }
        std::this_thread::sleep_for(step);
        if (step < std::chrono::milliseconds(20)) step *= 2;
      }
    }
  }
  flock(lock, LOCK_UN);
  close(lock);
  return hr;
}

// Waits until the server `exporter` no longer answers on the class socket:
// the socket is gone (revoked, or nobody listens there), or another server
// answers there. False when the deadline came first.
bool AwaitServerGone(const std::string& path, uint64_t exporter, Clock::time_point deadline) {
  auto step = std::chrono::milliseconds(1);
  for (;;) {
    uint64_t now;
    if (!Rendezvous(path, &now) || now != exporter) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
    if (step < std::chrono::milliseconds(16)) step *= 2;
  }
}

void RemoveClassSocketsAtExit() {
  // No lock: at exit other threads may hold it. Entries are only appended
  // and erased under the lock by live code, which no longer runs.
  for (const Published& p : T().list) {
    struct stat st;
    if (stat(p.path.c_str(), &st) == 0 && st.st_ino == p.ino) unlink(p.path.c_str());
  }
}

}  // namespace

bool LocalServerWent(HRESULT hr) {
  return hr == CO_E_SERVER_STOPPING || hr == CO_E_OBJNOTCONNECTED || hr == RPC_E_DISCONNECTED ||
         hr == RPC_E_SERVER_DIED || hr == RPC_E_SERVER_DIED_DNE;
}

LocalActivation BeginLocalActivation() { return LocalActivation{Clock::now() + StartTimeout(), 0}; }

HRESULT GetLocalServerClassObject(REFCLSID clsid, const std::string& command, REFIID riid, void** ppv,
                                  LocalActivation& activation) {
  if (ppv) *ppv = nullptr;
  activation.server = 0;
  if (!ppv) return E_INVALIDARG;
  std::string dir = ComDirectory();
  if (dir.empty()) return CO_E_SERVER_EXEC_FAILURE;
  const std::string path = ClassSocketPath(dir, clsid);
  HRESULT last = CO_E_SERVER_EXEC_FAILURE;
  for (;;) {
    uint64_t exporter;
    if (Rendezvous(path, &exporter)) {
      ConnPtr c = GetConnection(exporter);
      HRESULT hr = c ? RemoteGetClassObject(c, clsid, riid, ppv) : RPC_E_DISCONNECTED;
      if (!LocalServerWent(hr)) {
        if (SUCCEEDED(hr)) activation.server = exporter;
        return hr;
      }
      // A server on its way out: wait until it is gone, then start another.
      last = hr;
      if (!AwaitServerGone(path, exporter, activation.deadline)) return last;
      continue;
    }
    if (Clock::now() >= activation.deadline) return last;
    HRESULT hr = StartServer(path, command, activation.deadline);
    if (FAILED(hr)) return hr;
  }
}

bool AwaitLocalServerGone(REFCLSID clsid, const LocalActivation& activation) {
  std::string dir = ComDirectory();
  if (dir.empty() || activation.server == 0) return false;
  return AwaitServerGone(ClassSocketPath(dir, clsid), activation.server, activation.deadline);
}

HRESULT PublishClassObject(REFCLSID clsid, IUnknown*, DWORD flags, DWORD cookie) {
  std::string dir = ComDirectory();
  if (dir.empty() || !EnsureExporterListening()) return E_FAIL;
  const std::string path = ClassSocketPath(dir, clsid);
  uint64_t other;
  if (Rendezvous(path, &other) && other != ExporterId()) return CO_E_OBJISREG;  // another server has it
  int fd = ListenUnix(path, nullptr);
  if (fd < 0) return E_FAIL;
  struct stat st {};
  stat(path.c_str(), &st);
  AptPtr apt = ExportApartment();
  {
    std::lock_guard<std::mutex> g(T().mu);
    T().list.push_back(
        {cookie, clsid, apt, fd, path, st.st_ino, (flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE)) != 0});
    static bool registered = (atexit(&RemoveClassSocketsAtExit), true);
    (void)registered;
  }
  AddListener(fd, [](int c) {
    std::vector<char> hello;
    WriteHello(hello);
    SendAll(c, hello.data(), hello.size());
    close(c);
  });
  return S_OK;
}

namespace {

// Stops answering on a class socket (and removes it unless another server
// has taken the name meanwhile).
void Withdraw(Published& p) {
  RemoveListener(p.fd);
  struct stat st;
  if (stat(p.path.c_str(), &st) == 0 && st.st_ino == p.ino) unlink(p.path.c_str());
}

}  // namespace

void WithdrawClassObject(DWORD cookie) {
  std::lock_guard<std::mutex> g(T().mu);
  auto& l = T().list;
  for (auto it = l.begin(); it != l.end(); ++it) {
    if (it->cookie == cookie) {
      Withdraw(*it);
      l.erase(it);
      return;
    }
  }
}

HRESULT FindPublishedClass(REFCLSID clsid, IUnknown** ppunk, AptPtr* apt) {
  *ppunk = nullptr;
  bool multiple = true;
  {
    std::lock_guard<std::mutex> g(T().mu);
    for (auto& p : T().list) {
      if (p.clsid == clsid) {
        *apt = p.apt;
        multiple = p.multiple;
        break;
      }
    }
  }
  if (!*apt) return CO_E_SERVER_STOPPING;
  *ppunk = TakeLocalServerClass(clsid);
  if (!*ppunk) return CO_E_SERVER_STOPPING;  // suspended (the server is ending) or used up
  if (!multiple) {
    // A single-use class object served its one client: the next one starts a new server.
    std::lock_guard<std::mutex> g(T().mu);
    for (auto& p : T().list)
      if (p.clsid == clsid) Withdraw(p);
  }
  return S_OK;
}

}  // namespace nv::com::detail
