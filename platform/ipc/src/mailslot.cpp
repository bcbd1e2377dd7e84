// Mailslots: local slots on Unix datagram sockets, remote names over UDP, and
// the relay that hands UDP arrivals to the slots of this machine.
//
// The relay takes datagrams from this machine only, unless the user names the
// hosts and networks that may reach its slots (see mailslot.h). On Windows
// the domain bounded who could write to a slot; here a UDP port is open to
// whoever can route to it, and the slots carry commands that clear a log or
// save it to a file.
//
// The relay's rendezvous is a folder shared by every session of the user on
// this machine and keyed by the port, so that two sessions acting as two
// computers (distinct NORVALE_COMPUTERNAME and NORVALE_SESSION) still get
// their messages from whichever process holds the port. Each slot puts a
// symbolic link to its socket there; the relay sends each arrival to every
// link of the slot's name and removes links whose socket nobody reads.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <win/kernel.h>
#include <win/kio.h>
#include <win/mailslot.h>
#include <win/registry.h>
#include <win/unixaddr.h>
#include <win/session.h>

#include "ipc_hooks.h"

namespace nv::ipc {
namespace {

constexpr size_t kRemoteMax = 65000;
constexpr int kLocalBuffer = 4 << 20;

DWORD ErrorOf(int e) {
  switch (e) {
    case ENOENT:
    case ECONNREFUSED: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EMSGSIZE: return ERROR_INVALID_PARAMETER;
    case ENOMEM:
    case ENOBUFS: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
  }
}

HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

bool StartsNoCase(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix) {
    char a = *s, b = *prefix;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (a == '/') a = '\\';
    if (a != b) return false;
  }
  return true;
}

// The slot part of a name as a file name: lower case, '/' folded into '\'
// (both separate the parts of a slot name) so that it stays one file.
std::string SlotFileName(const char* slot) {
  std::string s = Lower(slot);
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

using nv::ipc::UnixAddress;

int Port() {
  if (const char* p = getenv("NORVALE_MAILSLOT_PORT"); p && *p) {
    int v = atoi(p);
    if (v > 0 && v < 65536) return v;
  }
  return 47150;
}

// The machine-wide rendezvous of the relay for this user and port.
std::string RelayFolder() {
  std::string dir = NvMailslotRelayFolderName(geteuid(), Port());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !NvMailslotRelayFolderTrusted(st)) return {};
  return dir;
}

bool Address(const std::string& computer, in_addr* out);

// ---------------------------------------------------------------------------
// Who may reach the slots of this machine.

// The hosts and networks the user opened the slots to: NORVALE_MAILSLOT_ALLOW
// when it is set (also when empty), else the value "AllowFrom" of
// HKLM\Software\Norvale\Platform\Mailslot. Entries are separated by ';', ','
// or blanks.
std::string AllowSetting() {
  if (const char* env = getenv("NORVALE_MAILSLOT_ALLOW")) return env;
  std::string value;
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Norvale\\Platform\\Mailslot", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return value;
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, "AllowFrom", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size > 0 && size <= 65536) {
    value.assign(size, '\0');
    if (RegQueryValueEx(key, "AllowFrom", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
        ERROR_SUCCESS)
      value.resize(strnlen(value.data(), std::min<size_t>(size, value.size())));
    else
      value.clear();
  }
  RegCloseKey(key);
  return value;
}

// Which senders the relay hands on. A datagram from this machine is always
// taken: from the loopback network 127.0.0.0/8, or from one of this
// machine's own addresses (a local broadcast arrives from the sending
// interface's address, and the kernel refuses such a source when it comes
// from outside). Any other sender must be in the allowed list: an IPv4
// address, a network "a.b.c.d/n", a computer name (NORVALE_HOSTS, then name
// lookup, when the relay takes the port), or "*" for every host.
class SenderPolicy {
 public:
  SenderPolicy() = default;
  explicit SenderPolicy(const std::string& setting) {
    size_t pos = 0;
    while (pos < setting.size()) {
      size_t end = setting.find_first_of(";, \t\r\n", pos);
      if (end == std::string::npos) end = setting.size();
      std::string entry = setting.substr(pos, end - pos);
      pos = end + 1;
      if (entry.empty()) continue;
      Network n;
      if (Parse(entry, &n)) m_allowed.push_back(n);
      else
        std::fprintf(stderr, "mailslot relay: the allowed sender '%s' names no host or network\n", entry.c_str());
    }
  }

  // The source address in network order.
  bool Allowed(in_addr_t source) {
    uint32_t a = ntohl(source);
    if ((a >> 24) == 127) return true;
    if (Own(a)) return true;
    for (const Network& n : m_allowed)
      if ((a & n.mask) == n.addr) return true;
    return false;
  }

 private:
  struct Network {
    uint32_t addr = 0, mask = 0;  // host order
  };

  static bool Parse(const std::string& entry, Network* out) {
    if (entry == "*") {
      *out = {0, 0};
      return true;
    }
    std::string host = entry;
    int bits = 32;
    if (size_t slash = entry.find('/'); slash != std::string::npos) {
      host = entry.substr(0, slash);
      std::string b = entry.substr(slash + 1);
      if (b.empty() || b.size() > 2 || b.find_first_not_of("0123456789") != std::string::npos) return false;
      bits = atoi(b.c_str());
      if (bits > 32) return false;
      in_addr a;
      if (inet_pton(AF_INET, host.c_str(), &a) != 1) return false;  // a network is written as numbers
    }
    in_addr a;
    if (!Address(host, &a)) return false;
    out->mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
    out->addr = ntohl(a.s_addr) & out->mask;
    return true;
  }

  // This machine's addresses, read again (at most once a second) when a
  // source is not among them: interfaces come and go.
  bool Own(uint32_t a) {
    if (std::binary_search(m_own.begin(), m_own.end(), a)) return true;
    auto now = std::chrono::steady_clock::now();
    if (m_ownRead != std::chrono::steady_clock::time_point{} && now - m_ownRead < std::chrono::seconds(1)) return false;
    m_ownRead = now;
    m_own.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
      for (ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
          m_own.push_back(ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
      freeifaddrs(list);
    }
    std::sort(m_own.begin(), m_own.end());
    return std::binary_search(m_own.begin(), m_own.end(), a);
  }

  std::vector<Network> m_allowed;
  std::vector<uint32_t> m_own;
  std::chrono::steady_clock::time_point m_ownRead{};
};

// ---------------------------------------------------------------------------
// The relay.

struct Relay {
  std::mutex m;
  std::condition_variable changed;  // slots came or went, or the port was taken
  int slots = 0;                    // slots this process holds
  int sock = -1;                    // the port, while this process holds it
  bool started = false;
  // Read each time this process takes the port; used by the relay's thread.
  std::shared_ptr<SenderPolicy> policy;
  std::set<in_addr_t> told;  // senders already named in a refusal notice
};
Relay& R() {
  static Relay* r = new Relay;
  return *r;
}

// The relay port bound for this process, or -1 when another process has it.
// Taking it reads who may reach the slots. Called with the relay's lock.
int BindPort() {
  int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(Port()));
  // Every interface, so that datagrams from elsewhere are seen, and counted,
  // when they are refused; and a local broadcast arrives.
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(sock);
    return -1;
  }
  R().policy = std::make_shared<SenderPolicy>(AllowSetting());
  return sock;
}

// A datagram from a sender nobody allowed: counted, and the sender named once.
void Refuse(const sockaddr_in& from) {
  Relay& r = R();
  if (const NvIpcHooks* hooks = NvIpcHooksSlot.load(std::memory_order_acquire)) hooks->relayRefused();
  std::lock_guard<std::mutex> lock(r.m);
  if (r.told.size() >= 64 || !r.told.insert(from.sin_addr.s_addr).second) return;
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
  std::fprintf(stderr,
               "mailslot relay: refused datagrams from %s: the slots of this machine take datagrams from this "
               "machine only, unless NORVALE_MAILSLOT_ALLOW names the sender\n",
               text);
}

void Deliver(const std::string& folder, const std::string& slot, const char* data, size_t size) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  std::string prefix = slot + "@";
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  while (dirent* e = readdir(d)) {
    if (strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    if (strchr(e->d_name + prefix.size(), '@')) continue;  // a longer name sharing the prefix
    std::string link = folder + "/" + e->d_name;
    UnixAddress a;
    if (fd < 0 || !a.Set(link)) continue;
    if (sendto(fd, data, size, 0, a.Ptr(), a.len) < 0 && (errno == ECONNREFUSED || errno == ENOENT))
      unlink(link.c_str());  // its reader is gone
  }
  if (fd >= 0) close(fd);
  closedir(d);
}

// Runs for the rest of the process once a slot was created. Holds the port
// only while this process holds slots. Only this thread closes the socket, so
// it can wait on it without the lock.
void RelayLoop() {
  std::vector<char> buf(kRemoteMax + 512);
  Relay& r = R();
  std::unique_lock<std::mutex> lock(r.m);
  for (;;) {
    if (!r.slots) {
      if (r.sock >= 0) close(r.sock);
      r.sock = -1;
      r.changed.wait(lock, [&] { return r.slots > 0; });
      continue;
    }
    if (r.sock < 0) r.sock = BindPort();
    if (r.sock < 0) {
      // Another process relays; try again in a second in case it ends.
      r.changed.wait_for(lock, std::chrono::seconds(1));
      continue;
    }
    int sock = r.sock;
    std::shared_ptr<SenderPolicy> policy = r.policy;
    lock.unlock();
    pollfd p{sock, POLLIN, 0};
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t n = poll(&p, 1, 200) > 0 ? recvfrom(sock, buf.data(), buf.size(), MSG_DONTWAIT,
                                                reinterpret_cast<sockaddr*>(&from), &fromLen)
                                     : -1;
    if (n > 0 && (from.sin_family != AF_INET || !policy || !policy->Allowed(from.sin_addr.s_addr))) {
      Refuse(from);
      n = -1;
    }
    if (n > 0) {
      const char* end = static_cast<const char*>(memchr(buf.data(), '\0', static_cast<size_t>(n)));
      if (end && end != buf.data()) {  // else not one of ours
        std::string slot = SlotFileName(buf.data());  // ends at the NUL found above
        size_t head = static_cast<size_t>(end - buf.data()) + 1;
        std::string folder = RelayFolder();
        if (!folder.empty()) Deliver(folder, slot, buf.data() + head, static_cast<size_t>(n) - head);
      }
    }
    lock.lock();
  }
}

void SlotAdded() {
  Relay& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  ++r.slots;
  // A slot hears broadcasts from the moment it exists. Left to the relay's
  // next turn, the port would stay free for a while after a process opens a
  // slot (say, right after closing its last one), and whatever was sent to
  // the slot meanwhile would be gone without a trace.
  if (r.sock < 0) r.sock = BindPort();
  if (!r.started) {
    r.started = true;
    std::thread(RelayLoop).detach();
  }
  r.changed.notify_all();
}

void SlotRemoved() {
  Relay& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  if (--r.slots == 0) r.changed.notify_all();
}

// ---------------------------------------------------------------------------
// The slot.

class MailslotObject;

class SlotRead : public IoRequest {
 public:
  SlotRead(MailslotObject* slot, void* buffer, DWORD count) : slot_(slot), buf_(buffer), count_(count) {}
  bool Attempt(bool timedOut) override;

 private:
  MailslotObject* slot_;
  void* buf_;
  DWORD count_;
  bool started_ = false;
};

class MailslotObject : public IoObject {
 public:
  MailslotObject(int fd, DWORD maxSize, DWORD timeout, int lockFd, std::string path, std::string link)
      : IoObject(fd, GENERIC_READ, 0),
        maxSize_(maxSize),
        timeout_(timeout),
        lockFd_(lockFd),
        path_(std::move(path)),
        link_(std::move(link)) {
    SlotAdded();
  }
  ~MailslotObject() override {
    CompletePending([](IoRequest&) { return true; }, ERROR_HANDLE_EOF);
    Unpublish();
    SlotRemoved();
  }

  BOOL Read(void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) override {
    if (closed_.load()) {
      SetLastError(ERROR_HANDLE_EOF);
      return FALSE;
    }
    return Submit(std::make_unique<SlotRead>(this, buffer, count), ov, done);
  }
  BOOL Write(const void*, DWORD, LPDWORD, LPOVERLAPPED) override {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  BOOL Flush() override { return TRUE; }
  DWORD FileType() override { return FILE_TYPE_UNKNOWN; }
  const char* TypeName() const override { return "Mailslot"; }

  void OnLastHandleClosed() override {
    // The name is free again at once; a reader blocked on the slot learns
    // that it is gone.
    closed_.store(true);
    Unpublish();
    CompletePending([](IoRequest&) { return true; }, ERROR_HANDLE_EOF);
  }

  // Moves what arrived on the socket into the queue, dropping messages above
  // the maximum.
  void Drain() {
    std::lock_guard<std::mutex> lock(m_);
    for (;;) {
      ssize_t size = recv(fd_, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
      if (size < 0) {
        if (errno == EINTR) continue;
        return;
      }
      std::string msg(static_cast<size_t>(size), '\0');
      ssize_t got = recv(fd_, msg.data(), msg.size(), MSG_DONTWAIT);
      if (got < 0) return;
      if (maxSize_ && static_cast<size_t>(size) > maxSize_) continue;  // dropped, never cut
      queue_.push_back(std::move(msg));
    }
  }

  // With the queue's lock: 0 and the message taken, or an error.
  DWORD Take(void* buffer, DWORD count, DWORD* bytes) {
    std::lock_guard<std::mutex> lock(m_);
    if (queue_.empty()) return ERROR_NO_DATA;
    std::string& front = queue_.front();
    if (front.size() > count) return ERROR_INSUFFICIENT_BUFFER;
    if (!front.empty()) memcpy(buffer, front.data(), front.size());
    *bytes = static_cast<DWORD>(front.size());
    queue_.pop_front();
    return 0;
  }

  void Info(DWORD* maxSize, DWORD* next, DWORD* count, DWORD* timeout) {
    Drain();
    std::lock_guard<std::mutex> lock(m_);
    if (maxSize) *maxSize = maxSize_;
    if (next) *next = queue_.empty() ? MAILSLOT_NO_MESSAGE : static_cast<DWORD>(queue_.front().size());
    if (count) *count = static_cast<DWORD>(queue_.size());
    if (timeout) *timeout = timeout_.load();
  }

  void SetTimeout(DWORD t) { timeout_.store(t); }
  DWORD Timeout() const { return timeout_.load(); }
  bool Closed() const { return closed_.load(); }

 private:
  void Unpublish() {
    std::lock_guard<std::mutex> lock(m_);
    if (!link_.empty()) unlink(link_.c_str());
    link_.clear();
    if (lockFd_ >= 0) {
      unlink(path_.c_str());
      close(lockFd_);  // releases the name
      lockFd_ = -1;
    }
  }

  std::mutex m_;
  std::deque<std::string> queue_;
  DWORD maxSize_;
  std::atomic<DWORD> timeout_;
  std::atomic<bool> closed_{false};
  int lockFd_;
  std::string path_;
  std::string link_;
};

bool SlotRead::Attempt(bool timedOut) {
  if (slot_->Closed()) {
    status = ERROR_HANDLE_EOF;
    return true;
  }
  slot_->Drain();
  DWORD got = 0;
  DWORD r = slot_->Take(buf_, count_, &got);
  if (r == 0) {
    bytes = got;
    return true;
  }
  if (r != ERROR_NO_DATA) {
    status = r;
    return true;
  }
  DWORD timeout = slot_->Timeout();
  if (timedOut || timeout == 0) {
    status = ERROR_SEM_TIMEOUT;
    return true;
  }
  if (!started_) {
    started_ = true;
    if (timeout != MAILSLOT_WAIT_FOREVER) deadline = Now() + timeout;
  }
  fd = slot_->Fd();
  events = POLLIN;
  return false;
}

// ---------------------------------------------------------------------------
// Writers.

class LocalWriter : public IoObject {
 public:
  using IoObject::IoObject;
  BOOL Read(void*, DWORD, LPDWORD, LPOVERLAPPED) override {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  BOOL Write(const void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) override {
    if (done) *done = 0;
    // A full slot holds the writer back a little (the socket's send timeout)
    // rather than losing the message.
    if (send(fd_, buffer, count, MSG_NOSIGNAL) < 0) {
      SetLastError(ErrorOf(errno));
      return FALSE;
    }
    if (done) *done = count;
    if (ov) CompleteOverlapped(ov, 0, count);
    return TRUE;
  }
  BOOL Flush() override { return TRUE; }
  DWORD FileType() override { return FILE_TYPE_UNKNOWN; }
  const char* TypeName() const override { return "Mailslot"; }
};

class RemoteWriter : public IoObject {
 public:
  RemoteWriter(int fd, DWORD access, std::string slot, sockaddr_in to)
      : IoObject(fd, access, 0), slot_(std::move(slot)), to_(to) {}
  BOOL Read(void*, DWORD, LPDWORD, LPOVERLAPPED) override {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  BOOL Write(const void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) override {
    if (done) *done = 0;
    if (count > kRemoteMax) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::string packet = slot_;
    packet.push_back('\0');
    packet.append(static_cast<const char*>(buffer), count);
    if (sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) < 0) {
      SetLastError(ErrorOf(errno));
      return FALSE;
    }
    if (done) *done = count;
    if (ov) CompleteOverlapped(ov, 0, count);
    return TRUE;
  }
  BOOL Flush() override { return TRUE; }
  DWORD FileType() override { return FILE_TYPE_UNKNOWN; }
  const char* TypeName() const override { return "Mailslot"; }

 private:
  std::string slot_;
  sockaddr_in to_;
};

bool Address(const std::string& computer, in_addr* out) {
  if (computer == "*") {
    const char* b = getenv("NORVALE_MAILSLOT_BROADCAST");
    return inet_pton(AF_INET, b && *b ? b : "255.255.255.255", out) == 1;
  }
  if (const char* hosts = getenv("NORVALE_HOSTS"); hosts && *hosts) {
    std::string all = hosts;
    size_t pos = 0;
    while (pos <= all.size()) {
      size_t semi = all.find(';', pos);
      if (semi == std::string::npos) semi = all.size();
      std::string item = all.substr(pos, semi - pos);
      size_t eq = item.find('=');
      if (eq != std::string::npos && Lower(item.substr(0, eq)) == Lower(computer))
        return inet_pton(AF_INET, item.substr(eq + 1).c_str(), out) == 1;
      pos = semi + 1;
    }
  }
  if (inet_pton(AF_INET, computer.c_str(), out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(computer.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  freeaddrinfo(res);
  return true;
}

HANDLE OpenRemote(const std::string& computer, const char* slot, DWORD access) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(Port()));
  if (!Address(computer, &to.sin_addr)) return FailHandle(ERROR_BAD_NETPATH);
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return FailHandle(ErrorOf(errno));
  int on = 1;
  if (computer == "*") setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  auto* w = new RemoteWriter(fd, access, SlotFileName(slot), to);
  HANDLE h = InsertHandle(w);
  w->Release();
  return h ? h : INVALID_HANDLE_VALUE;
}

HANDLE OpenLocal(const char* slot, DWORD access) {
  std::string dir = SessionSubdirectory("mailslot");
  if (dir.empty()) return FailHandle(ERROR_ACCESS_DENIED);
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return FailHandle(ErrorOf(errno));
  UnixAddress a;
  if (!a.Set(dir + "/" + SlotFileName(slot)) || connect(fd, a.Ptr(), a.len) != 0) {
    close(fd);
    return FailHandle(ERROR_FILE_NOT_FOUND);
  }
  int size = kLocalBuffer;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  auto* w = new LocalWriter(fd, access, 0);
  HANDLE h = InsertHandle(w);
  w->Release();
  return h ? h : INVALID_HANDLE_VALUE;
}

// CreateFile's names: "mailslot\x" (the "\\.\" already taken off) and
// "\\computer\mailslot\x".
HANDLE OpenMailslotName(const char* name, DWORD access, DWORD, DWORD, DWORD, bool* handled) {
  const char* slot = nullptr;
  std::string computer;
  if (StartsNoCase(name, "mailslot\\")) {
    slot = name + 9;
  } else if (StartsNoCase(name, "\\\\")) {
    const char* p = name + 2;
    const char* sep = p;
    while (*sep && *sep != '\\' && *sep != '/') ++sep;
    if (!*sep || !StartsNoCase(sep + 1, "mailslot\\")) return INVALID_HANDLE_VALUE;
    computer.assign(p, sep);
    slot = sep + 10;
  } else {
    return INVALID_HANDLE_VALUE;
  }
  *handled = true;
  if (!*slot) return FailHandle(ERROR_INVALID_NAME);
  if (access & (GENERIC_READ | FILE_READ_DATA)) return FailHandle(ERROR_ACCESS_DENIED);
  if (computer.empty() || computer == ".") return OpenLocal(slot, access);
  return OpenRemote(computer, slot, access);
}

[[maybe_unused]] const bool registered = (RegisterDeviceOpener(&OpenMailslotName), true);

}  // namespace
}  // namespace nv::ipc

using namespace nv;
using namespace nv::ipc;

extern "C" HANDLE WINAPI CreateMailslot(LPCSTR lpName, DWORD nMaxMessageSize, DWORD lReadTimeout,
                                        LPSECURITY_ATTRIBUTES) {
  if (!lpName) return FailHandle(ERROR_INVALID_PARAMETER);
  if (!StartsNoCase(lpName, "\\\\.\\mailslot\\") || !lpName[13]) return FailHandle(ERROR_INVALID_NAME);
  std::string file = SlotFileName(lpName + 13);
  if (file.size() > 200) return FailHandle(ERROR_INVALID_NAME);
  std::string dir = SessionSubdirectory("mailslot");
  if (dir.empty()) return FailHandle(ERROR_ACCESS_DENIED);
  std::string path = dir + "/" + file;

  // The name belongs to whoever holds the lock beside the socket; a holder
  // that died released it, and its socket file is replaced.
  int lockFd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return FailHandle(ErrorOf(errno));
  if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    close(lockFd);
    return FailHandle(ERROR_ALREADY_EXISTS);
  }
  unlink(path.c_str());
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  UnixAddress a;
  if (fd < 0 || !a.Set(path) || bind(fd, a.Ptr(), a.len) != 0) {
    DWORD e = ErrorOf(errno);
    if (fd >= 0) close(fd);
    close(lockFd);
    return FailHandle(e);
  }
  int size = kLocalBuffer;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);

  // Published for the relay: a link named "<slot>@<pid>.<n>" to the socket.
  std::string link;
  std::string folder = RelayFolder();
  if (!folder.empty()) {
    static std::atomic<unsigned> counter{0};
    link = folder + "/" + file + "@" + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1));
    unlink(link.c_str());
    if (symlink(path.c_str(), link.c_str()) != 0) link.clear();
  }
  auto* slot = new MailslotObject(fd, nMaxMessageSize, lReadTimeout, lockFd, path, link);
  HANDLE h = InsertHandle(slot);
  slot->Release();
  return h ? h : INVALID_HANDLE_VALUE;
}

extern "C" BOOL WINAPI GetMailslotInfo(HANDLE hMailslot, LPDWORD lpMaxMessageSize, LPDWORD lpNextSize,
                                       LPDWORD lpMessageCount, LPDWORD lpReadTimeout) {
  RefPtr<MailslotObject> slot = LookupHandleAs<MailslotObject>(hMailslot);
  if (!slot) return FALSE;
  slot->Info(lpMaxMessageSize, lpNextSize, lpMessageCount, lpReadTimeout);
  return TRUE;
}

extern "C" BOOL WINAPI SetMailslotInfo(HANDLE hMailslot, DWORD lReadTimeout) {
  RefPtr<MailslotObject> slot = LookupHandleAs<MailslotObject>(hMailslot);
  if (!slot) return FALSE;
  slot->SetTimeout(lReadTimeout);
  return TRUE;
}

std::atomic<const NvIpcHooks*> NvIpcHooksSlot{nullptr};
