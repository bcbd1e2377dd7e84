// Windows of other processes of the session.
//
// Every top-level window that is not message-only has an entry in
// <session>/windows: one file per window named by its handle, holding the
// owner's process id and start time (so a recycled process id does not
// revive a dead entry), thread id, class and title, and its window on the
// display with the display's name when the backend has them (another
// process's dialog names it as its owner there). Entries of a process that
// died are removed by whoever finds them.
//
// A process with published windows listens on <session>/windows/<pid>.sock.
// A message to a foreign window crosses as integers (WM_COPYDATA's block goes
// along, copied) on a connection the sending thread keeps per process. On the
// receiving side a thread per connection reads the first request; when it is
// a send to a window whose thread published it (and so serves the
// connections of its windows), the connection moves to that thread, which
// from then on reads the requests itself inside its waits, runs them and
// writes the answers: a round trip wakes the sender and the window's thread
// and nobody else. Requests for windows of other threads go back to a
// connection thread of their own, which hands each to the window's thread as
// an ordinary cross-thread send. Messages below WM_USER other than WM_NULL,
// WM_CLOSE and WM_COPYDATA may carry pointers and are refused.
#include "xproc.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include <win/session.h>
#include <win/unixaddr.h>
#include <win/userwait.h>

#include "user_internal.h"

namespace nv::user::xproc {

namespace {

enum Op : uint32_t { kOpSend = 1, kOpPost = 2, kOpNotify = 3 };

struct Request {
  uint32_t op;
  uint32_t hwnd;
  uint32_t msg;
  uint32_t smto;
  uint64_t wParam;
  int64_t lParam;
  uint64_t dwData;  // WM_COPYDATA: COPYDATASTRUCT::dwData
  uint32_t cbData;  // WM_COPYDATA: the bytes that follow
  uint32_t pad;
};

struct Reply {
  int64_t result;
  uint32_t ok;
  uint32_t error;
};

// How long a sender looks for the answer before it sleeps until it comes.
constexpr int kSpinMicroseconds = 50;

// A WM_COPYDATA block larger than this is refused rather than allocated.
constexpr uint32_t kMaxCopyData = 64u << 20;

std::string Dir() { return SessionSubdirectory("windows"); }
// The folder for looking windows up: missing, it holds none, and a look
// does not make it (nor the session directory, which may have been removed
// as the process ends).
std::string DirToRead() {
  if (access(SessionSubdirectoryPath("windows").c_str(), F_OK) != 0) return {};
  return Dir();
}

std::string EntryName(uint32_t h) {
  char buf[16];
  snprintf(buf, sizeof buf, "%08x", h);
  return buf;
}

// The start time of a process (clock ticks since boot), 0 when it is gone.
unsigned long long StartTime(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  const char* p = strrchr(buf, ')');
  if (!p || p[1] != ' ') return 0;
  // Fields after the command: the state is field 3 (a zombie has no windows
  // left), the start time field 22.
  if (p[2] == 'Z' || p[2] == 'X') return 0;
  int field = 2;
  for (; *p && field < 22; ++p)
    if (*p == ' ') ++field;
  if (field != 22) return 0;
  return strtoull(p, nullptr, 10);
}

unsigned long long SelfStart() {
  static unsigned long long s = StartTime(getpid());
  return s;
}

bool ReadAll(int fd, void* buf, size_t n) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const void* buf, size_t n) {
  auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// The request and its WM_COPYDATA block in one write: the receiver, woken by
// the request, finds the block there and reads on without waiting again.
bool WriteRequest(int fd, const void* rq, size_t rqSize, const void* data, size_t dataSize) {
  iovec parts[2] = {{const_cast<void*>(rq), rqSize}, {const_cast<void*>(data), dataSize}};
  int count = dataSize ? 2 : 1;
  iovec* next = parts;
  while (count > 0) {
    msghdr m{};
    m.msg_iov = next;
    m.msg_iovlen = static_cast<size_t>(count);
    ssize_t r = sendmsg(fd, &m, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    auto done = static_cast<size_t>(r);
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return true;
}

bool Allowed(UINT msg, bool post) {
  if (msg >= WM_USER || msg == WM_NULL || msg == WM_CLOSE) return true;
  return msg == WM_COPYDATA && !post;
}

bool ParseEntry(const std::string& dir, const std::string& name, Entry* e, bool removeStale) {
  std::string path = dir + "/" + name;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string all;
  char buf[1024];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
  close(fd);
  unsigned pid = 0, tid = 0;
  unsigned long long start = 0;
  int used = 0;
  if (sscanf(all.c_str(), "%u %llu %u%n", &pid, &start, &tid, &used) != 3) return false;
  size_t line1 = all.find('\n');
  if (line1 == std::string::npos) return false;
  // The native window and its display, when the line goes on.
  unsigned long long native = 0;
  char scope[256] = "";
  const std::string rest = all.substr(static_cast<size_t>(used), line1 - static_cast<size_t>(used));
  if (sscanf(rest.c_str(), " %llx %255s", &native, scope) != 2) {
    native = 0;
    scope[0] = 0;
  }
  size_t line2 = all.find('\n', line1 + 1);
  if (line2 == std::string::npos) return false;
  if (StartTime(static_cast<pid_t>(pid)) != start) {
    if (removeStale) unlink(path.c_str());
    return false;
  }
  e->hwnd = ToHwnd(static_cast<uint32_t>(strtoul(name.c_str(), nullptr, 16)));
  e->pid = pid;
  e->tid = tid;
  e->cls = all.substr(line1 + 1, line2 - line1 - 1);
  e->title = all.substr(line2 + 1);
  e->native = native;
  e->scope = scope;
  return true;
}

// ------------------------------------------------------------------ receiving side

// A request read whole, with its WM_COPYDATA block.
struct Incoming {
  Request rq{};
  // Exactly cbData bytes: a receiver reading past them reads past the block.
  std::unique_ptr<BYTE[]> data;
};

// Reads one request; false when the connection ended or sent nonsense.
bool ReadRequest(int fd, Incoming* in) {
  if (!ReadAll(fd, &in->rq, sizeof in->rq) || in->rq.cbData > kMaxCopyData) return false;
  in->data.reset(in->rq.cbData ? new BYTE[in->rq.cbData] : nullptr);
  return !in->rq.cbData || ReadAll(fd, in->data.get(), in->rq.cbData);
}

// The thread of a live top-level window of ours, 0 when there is none.
DWORD TargetThread(uint32_t hwnd) {
  Guard g(Lock());
  Window* w = FindLocked(ToHwnd(hwnd));
  return w && !(w->flags & (kDestroyed | kDestroying)) && w->parent == G().desktop ? w->tid : 0;
}

// Runs a request on the calling thread; false when it is not to be answered
// (posts, notifications).
bool Execute(Incoming& in, Reply* rp) {
  const Request& rq = in.rq;
  HWND h = ToHwnd(rq.hwnd);
  *rp = Reply{0, 0, 0};
  if (!TargetThread(rq.hwnd)) {
    rp->error = ERROR_INVALID_WINDOW_HANDLE;
  } else if (!Allowed(rq.msg, rq.op == kOpPost)) {
    rp->error = ERROR_ACCESS_DENIED;
  } else if (rq.op == kOpPost) {
    PostMessage(h, rq.msg, static_cast<WPARAM>(rq.wParam), static_cast<LPARAM>(rq.lParam));
    return false;  // posts are not answered
  } else {
    COPYDATASTRUCT cds{static_cast<ULONG_PTR>(rq.dwData), rq.cbData, in.data.get()};
    LPARAM lp = rq.msg == WM_COPYDATA ? reinterpret_cast<LPARAM>(&cds) : static_cast<LPARAM>(rq.lParam);
    DWORD_PTR r = 0;
    SetLastError(0);
    UINT flags = SMTO_BLOCK | (rq.smto & SMTO_ABORTIFHUNG);
    // Read on the window's own thread, the message is still one another thread
    // sent: the procedure sees InSendMessage, and an early ReplyMessage gives
    // the answer the sender gets.
    SentMessage sent;
    sent.hwnd = h;
    sent.msg = rq.msg;
    MessageContext ctx;
    const bool here = TargetThread(rq.hwnd) == GetCurrentThreadId();
    if (here) {
      ctx.incoming = &sent;
      ctx.prev = CurrentContext();
      CurrentContext() = &ctx;
    }
    BOOL done = SendMessageTimeout(h, rq.msg, static_cast<WPARAM>(rq.wParam), lp, flags, INFINITE, &r) != 0;
    if (here) CurrentContext() = ctx.prev;
    if (done) {
      rp->ok = 1;
      rp->result = static_cast<int64_t>(sent.replied ? static_cast<DWORD_PTR>(sent.result) : r);
    } else {
      rp->error = GetLastError();
    }
  }
  return rq.op == kOpSend;
}

void ServeConnection(int fd, std::shared_ptr<Incoming> first);

// The connections a window thread reads itself. Shared with the connection
// threads that hand connections over; lives as long as the process.
//
// A held socket is in the thread's epoll set one-shot: once reported it stays
// out until its request has been answered, so a wait nested in the window
// procedure never reads the next request of the same connection (nor its
// hang-up) under the one being run.
struct Held {
  DWORD tid = 0;
  int ep = -1;  // epoll of the held connections
  std::mutex mu;
  bool alive = true;                                              // (mu)
  std::vector<int> fds;                                           // (mu) the held connections
  std::vector<std::pair<int, std::shared_ptr<Incoming>>> handed;  // (mu) read, not run yet
  std::vector<int> ready;  // (own thread) reported by the epoll set, not read yet

  // A connection thread hands over a connection and the request it read. The
  // socket joins the epoll set once that request is answered.
  bool Take(int fd, std::shared_ptr<Incoming> in) {
    std::lock_guard<std::mutex> g(mu);
    if (!alive) return false;
    fds.push_back(fd);
    handed.emplace_back(fd, std::move(in));
    return true;
  }

  // (own thread) Watches fd for its next request: true unless it failed.
  bool Arm(int fd, bool added) {
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.fd = fd;
    return epoll_ctl(ep, added ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) == 0;
  }

  // (own thread) The thread stops reading fd.
  void Release(int fd) {
    std::lock_guard<std::mutex> g(mu);
    epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
    fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
    ready.erase(std::remove(ready.begin(), ready.end(), fd), ready.end());
  }

  // (own thread) Collects what the epoll set reports now.
  bool Poll() {
    epoll_event evs[16];
    int n = epoll_wait(ep, evs, 16, 0);
    for (int i = 0; i < n; ++i) ready.push_back(evs[i].data.fd);
    return n > 0;
  }
};

std::mutex g_heldMu;
std::unordered_map<DWORD, std::shared_ptr<Held>> g_held;  // (g_heldMu) by thread
// (g_heldMu) Of threads that ended: a registered source keeps its context.
std::vector<std::shared_ptr<Held>>* g_heldEnded = new std::vector<std::shared_ptr<Held>>;

std::shared_ptr<Held> HeldBy(DWORD tid) {
  std::lock_guard<std::mutex> g(g_heldMu);
  auto it = g_held.find(tid);
  return it == g_held.end() ? nullptr : it->second;
}

// (the holder's thread) Runs a request read from a held connection (`added`:
// its socket is in the epoll set already).
void RunHeld(Held* h, int fd, std::shared_ptr<Incoming> in, bool added) {
  const DWORD target = TargetThread(in->rq.hwnd);
  if (target && target != h->tid && in->rq.op != kOpPost) {
    // Another thread's window: served the old way, by a thread of its own.
    h->Release(fd);
    std::thread(ServeConnection, fd, std::move(in)).detach();
    return;
  }
  Reply rp;
  if ((Execute(*in, &rp) && !WriteAll(fd, &rp, sizeof rp)) || !h->Arm(fd, added)) {
    h->Release(fd);
    close(fd);
  }
}

// The held connections carry sent messages: a wait that serves none (a send
// with SMTO_BLOCK) neither reads them nor wakes for them.
bool HeldPending(void* ctx) {
  auto* h = static_cast<Held*>(ctx);
  if (SentBlocked()) return false;
  {
    std::lock_guard<std::mutex> g(h->mu);
    if (!h->handed.empty()) return true;
    if (h->fds.empty()) return false;
  }
  return !h->ready.empty() || h->Poll();
}

int HeldFd(void* ctx) {
  auto* h = static_cast<Held*>(ctx);
  if (SentBlocked()) return -1;
  std::lock_guard<std::mutex> g(h->mu);
  return h->fds.empty() ? -1 : h->ep;
}

void ServeHeld(void* ctx) {
  auto* h = static_cast<Held*>(ctx);
  std::vector<std::pair<int, std::shared_ptr<Incoming>>> handed;
  {
    std::lock_guard<std::mutex> g(h->mu);
    handed.swap(h->handed);
  }
  for (auto& [fd, in] : handed) RunHeld(h, fd, std::move(in), false);
  if (h->ready.empty()) h->Poll();
  while (!h->ready.empty()) {
    // One at a time: running a request may release others (a nested wait
    // reads them).
    const int fd = h->ready.front();
    h->ready.erase(h->ready.begin());
    auto in = std::make_shared<Incoming>();
    if (!ReadRequest(fd, in.get())) {
      h->Release(fd);
      close(fd);
      continue;
    }
    RunHeld(h, fd, std::move(in), true);
  }
}

// The calling thread's share of the held connections.
struct ThreadHeld {
  std::shared_ptr<Held> held;
  ~ThreadHeld() {
    if (!held) return;
    std::vector<int> fds;
    std::vector<std::pair<int, std::shared_ptr<Incoming>>> handed;
    {
      std::lock_guard<std::mutex> g(held->mu);
      held->alive = false;
      fds.swap(held->fds);
      handed.swap(held->handed);
    }
    close(held->ep);
    held->ready.clear();
    // The thread ends: its connections go on with threads of their own
    // (which answer for windows that are gone), a request read and not yet
    // run first. Not when the process is ending (the main thread's end).
    if (static_cast<pid_t>(held->tid) == getpid()) {
      for (int fd : fds) close(fd);
      fds.clear();
      handed.clear();
    }
    for (auto& [fd, in] : handed) {
      fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
      std::thread(ServeConnection, fd, std::move(in)).detach();
    }
    for (int fd : fds) std::thread(ServeConnection, fd, nullptr).detach();
    std::lock_guard<std::mutex> g(g_heldMu);
    auto it = g_held.find(held->tid);
    if (it != g_held.end() && it->second == held) g_held.erase(it);
    g_heldEnded->push_back(std::move(held));
  }
};
thread_local ThreadHeld t_held;

// The calling thread serves the connections of its windows from now on.
void HoldOnThisThread() {
  if (t_held.held) return;
  auto h = std::make_shared<Held>();
  h->tid = GetCurrentThreadId();
  h->ep = epoll_create1(EPOLL_CLOEXEC);
  if (h->ep < 0) return;
  AddIncomingWork({&HeldPending, &ServeHeld, &HeldFd, h.get()});
  {
    std::lock_guard<std::mutex> g(g_heldMu);
    g_held[h->tid] = h;
  }
  t_held.held = std::move(h);
}

void ServeConnection(int fd, std::shared_ptr<Incoming> first) {
  for (;;) {
    std::shared_ptr<Incoming> in = std::move(first);
    if (!in) {
      in = std::make_shared<Incoming>();
      if (!ReadRequest(fd, in.get())) break;
    }
    if (in->rq.op == kOpSend) {
      // A thread that serves its windows' connections reads this one itself from now on.
      const DWORD target = TargetThread(in->rq.hwnd);
      if (target && target != GetCurrentThreadId()) {
        if (std::shared_ptr<Held> h = HeldBy(target)) {
          if (h->Take(fd, in)) {
            SignalThreadWake(target);
            return;
          }
        }
      }
    }
    Reply rp;
    if (Execute(*in, &rp) && !WriteAll(fd, &rp, sizeof rp)) break;
  }
  close(fd);
}

void Listen(int lfd) {
  for (;;) {
    int c = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::thread(ServeConnection, c, nullptr).detach();
  }
}

std::once_flag g_listenOnce;

void StartListener(const std::string& dir) {
  std::call_once(g_listenOnce, [&] {
    std::string path = dir + "/" + std::to_string(getpid()) + ".sock";
    ipc::UnixAddress a;
    if (!a.Set(path)) return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    unlink(path.c_str());  // left by a dead process that had our id
    if (bind(fd, a.Ptr(), a.len) != 0 || listen(fd, 64) != 0) {
      close(fd);
      return;
    }
    std::thread(Listen, fd).detach();
  });
}

// ------------------------------------------------------------------ sending side

// The connections of the calling thread, one per receiving process.
struct Connections {
  std::unordered_map<DWORD, int> byPid;
  // Windows this thread sent to over a connection it still has: their
  // process, so that a send does not read the window's entry each time (the
  // receiver checks the window anyway).
  std::unordered_map<uint32_t, DWORD> known;
  int waitingFd = -1;  // the connection an answer is awaited on
  int cookie = 0;      // the incoming-work source that wakes the wait for it
  ~Connections() {
    for (auto& [pid, fd] : byPid) close(fd);
  }
};
thread_local Connections t_conn;

bool AnswerReady(void*) {
  if (t_conn.waitingFd < 0) return false;
  pollfd p{t_conn.waitingFd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}
void NoServe(void*) {}
int AnswerFd(void*) { return t_conn.waitingFd; }

void Drop(DWORD pid) {
  auto it = t_conn.byPid.find(pid);
  if (it == t_conn.byPid.end()) return;
  close(it->second);
  t_conn.byPid.erase(it);
  for (auto k = t_conn.known.begin(); k != t_conn.known.end();) {
    if (k->second == pid) k = t_conn.known.erase(k);
    else ++k;
  }
}

int Connect(DWORD pid) {
  auto it = t_conn.byPid.find(pid);
  if (it != t_conn.byPid.end()) return it->second;
  ipc::UnixAddress a;
  std::string dir = DirToRead();
  if (dir.empty() || !a.Set(dir + "/" + std::to_string(pid) + ".sock")) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, a.Ptr(), a.len) != 0) {
    close(fd);
    return -1;
  }
  t_conn.byPid[pid] = fd;
  return fd;
}

// Writes a request to the window's process; a connection found broken (the
// process went away since it was last used) is made again once.
int Deliver(const Entry& e, const Request& rq, const void* data) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = Connect(e.pid);
    if (fd < 0) return -1;
    if (WriteRequest(fd, &rq, sizeof rq, data, rq.cbData)) return fd;
    Drop(e.pid);
  }
  return -1;
}

Request MakeRequest(Op op, HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT smto) {
  Request rq{};
  rq.op = op;
  rq.hwnd = FromHwnd(h);
  rq.msg = msg;
  rq.smto = smto;
  rq.wParam = static_cast<uint64_t>(wp);
  rq.lParam = static_cast<int64_t>(lp);
  return rq;
}

}  // namespace

void Publish(HWND hwnd) {
  std::string cls, title, scope;
  DWORD tid = 0;
  unsigned long long native = 0;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w || (w->flags & (kDestroying | kDestroyed | kMessageOnly)) || w->parent != G().desktop) return;
    w->flags |= kPublished;
    cls = w->cls->name;
    title = w->text;
    tid = w->tid;
    if (w->surface) native = w->surface->NativeWindow();
  }
  if (native) scope = display::Current().NativeScope();
  // The line is read as words: a display name with blanks is not shared.
  if (scope.empty() || scope.find_first_of(" \t\n") != std::string::npos) native = 0;
  std::string dir = Dir();
  if (dir.empty()) return;
  StartListener(dir);
  if (tid == GetCurrentThreadId()) HoldOnThisThread();
  std::string name = EntryName(FromHwnd(hwnd));
  std::string tmp = dir + "/." + name;
  std::string body = std::to_string(getpid()) + " " + std::to_string(SelfStart()) + " " + std::to_string(tid);
  if (native) {
    char id[32];
    snprintf(id, sizeof id, " %llx ", native);
    body += id + scope;
  }
  body += "\n" + cls + "\n" + title;
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool ok = write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
  close(fd);
  if (!ok || rename(tmp.c_str(), (dir + "/" + name).c_str()) != 0) unlink(tmp.c_str());
}

void Unpublish(HWND hwnd) {
  unlink((SessionSubdirectoryPath("windows") + "/" + EntryName(FromHwnd(hwnd))).c_str());
}

bool Lookup(HWND hwnd, Entry* e) {
  if (!hwnd) return false;
  std::string dir = DirToRead();
  if (dir.empty()) return false;
  if (!ParseEntry(dir, EntryName(FromHwnd(hwnd)), e, true)) return false;
  return e->pid != static_cast<DWORD>(getpid());
}

std::vector<Entry> List() {
  std::vector<Entry> out;
  std::string dir = DirToRead();
  if (dir.empty()) return out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  std::vector<std::string> names;
  while (dirent* de = readdir(d)) {
    std::string n = de->d_name;
    if (n.size() == 8 && n.find_first_not_of("0123456789abcdef") == std::string::npos) names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    Entry e;
    if (ParseEntry(dir, n, &e, true) && e.pid != static_cast<DWORD>(getpid())) out.push_back(e);
  }
  return out;
}

bool Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT smto, UINT timeout, LRESULT* result, bool* known) {
  *result = 0;
  Entry e;
  auto cached = t_conn.known.find(FromHwnd(hwnd));
  if (cached != t_conn.known.end() && t_conn.byPid.count(cached->second)) {
    e.hwnd = hwnd;
    e.pid = cached->second;
    *known = true;
  } else {
    *known = Lookup(hwnd, &e);
    if (!*known) return false;
  }
  if (!Allowed(msg, false)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  Request rq = MakeRequest(kOpSend, hwnd, msg, wp, lp, smto);
  const void* data = nullptr;
  if (msg == WM_COPYDATA) {
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    if (!cds || (cds->cbData && !cds->lpData) || cds->cbData > kMaxCopyData) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    rq.lParam = 0;
    rq.dwData = cds->dwData;
    rq.cbData = cds->cbData;
    data = cds->lpData;
  }
  int fd = Deliver(e, rq, data);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  CurrentQueue();
  if (!t_conn.cookie) t_conn.cookie = AddIncomingWork({&AnswerReady, &NoServe, &AnswerFd, nullptr});
  int outer = t_conn.waitingFd;
  t_conn.waitingFd = fd;
  std::function<bool()> done = [fd] {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  };
  // Most answers come within a few microseconds; looking for one that long
  // before going to sleep spares the sender a wake-up for each message.
  auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
  bool answered = false;
  while (!(answered = done()) && std::chrono::steady_clock::now() < spinUntil) {
  }
  if (!answered) WaitServing(0, nullptr, 0, timeout, 0, done, !(smto & SMTO_BLOCK));
  t_conn.waitingFd = outer;
  if (!done()) {
    // The answer may still come: the connection is dropped so that it is
    // never taken for the answer to a later message.
    Drop(e.pid);
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  Reply rp;
  if (!ReadAll(fd, &rp, sizeof rp)) {
    // The receiving process ended while the message was on its way.
    Drop(e.pid);
    SetLastError(ERROR_BROKEN_PIPE);
    return false;
  }
  if (!rp.ok) {
    if (rp.error == ERROR_INVALID_WINDOW_HANDLE) t_conn.known.erase(FromHwnd(hwnd));
    SetLastError(rp.error);
    return false;
  }
  t_conn.known[FromHwnd(hwnd)] = e.pid;
  *result = static_cast<LRESULT>(rp.result);
  return true;
}

bool Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool notify, bool* known) {
  Entry e;
  *known = Lookup(hwnd, &e);
  if (!*known) return false;
  if (!Allowed(msg, true)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  Request rq = MakeRequest(notify ? kOpNotify : kOpPost, hwnd, msg, wp, lp, 0);
  if (Deliver(e, rq, nullptr) < 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

}  // namespace nv::user::xproc
