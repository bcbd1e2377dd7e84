// The object exporter of the process, its connections to other processes,
// the table of exported objects with their remote reference counts, and the
// proxy managers of remote objects.
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include <win/assert.h>

#include "com_control.h"
#include "rpc.h"

namespace nv::com::detail {

// Answered by proxy managers only: how the runtime tells a proxy from a local object.
NV_DEFINE_GUID(IID_NvProxyManager, "8E2D41C7-0B6A-4F3E-9C55-71A0D3B4E9F2");

struct ExportedObject {
  uint64_t oid = 0;
  IUnknown* identity = nullptr;  // one reference, held by the table
  AptPtr apt;
  struct Itf {
    IID iid;
    IUnknown* p;  // one reference
    const Marshaller* m;
  };
  std::vector<Itf> itfs;  // (R)
  uint64_t refs = 0;      // (R) references peers hold, over every connection
  // Two for each call and marshalling under way (a pin), and in the low bit
  // whether the object is still listed (findable by id and identity; cleared
  // under R only). Whoever takes it to zero frees the object: no pin is taken
  // once it is unlisted, so that happens once.
  std::atomic<uint32_t> life{1};
  // Who keeps this struct's memory: the table, until the object's pointers
  // are released, and each apartment's call cache that names it.
  std::atomic<uint32_t> holds{1};
};

namespace {

struct Listener {
  int fd;
  std::function<void(int)> onAccept;
};

// Process-wide state; never destroyed (reader threads run until the end).
struct Runtime {
  std::mutex mu;  // (R)
  uint64_t id = 0;
  int listenFd = -1;
  bool acceptorStarted = false;
  int wakeFd = -1;
  std::vector<Listener> listeners;
  std::vector<int> closing;  // listeners to close once the acceptor let go of them
  std::unordered_map<uint64_t, ConnPtr> conns;
  std::unordered_map<uint64_t, ExportedObject*> objects;
  std::unordered_map<IUnknown*, ExportedObject*> byIdentity;
  uint64_t nextOid = 1;
  std::map<std::pair<uint64_t, uint64_t>, ProxyManager*> proxies;
  std::atomic<uint64_t> nextCall{1};
  std::atomic<uint64_t> nextLoan{1};
  char exitPath[4096] = {};  // the exporter socket, removed at exit
};

Runtime& R() {
  static Runtime* r = new Runtime;
  return *r;
}

std::string Hex16(uint64_t v) {
  char buf[17];
  snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

void RemoveSocketAtExit() {
  if (R().exitPath[0]) unlink(R().exitPath);
}

// Exporter sockets of processes that were killed: nobody listens behind
// them (a live exporter's socket only appears once it listens).
void RemoveDeadExporters(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != 'x' || strlen(e->d_name) != 17) continue;
    std::string path = dir + "/" + e->d_name;
    int fd = ConnectUnix(path);
    if (fd >= 0) close(fd);
    else if (errno == ECONNREFUSED) unlink(path.c_str());
  }
  closedir(d);
}

// ---- the exported-object table ---------------------------------------------------

void DropHold(ExportedObject* obj) {
  if (obj->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) delete obj;
}

void ReleaseObjectPointers(ExportedObject* obj) {
  for (auto& i : obj->itfs) i.p->Release();
  obj->identity->Release();
  obj->apt.reset();  // a call cache that still names the struct keeps no apartment
  DropHold(obj);
}

// (R held) Takes the object out of the tables: no new call or reference finds
// it. True when no pin is left either: the object is to be freed now.
bool UnlistLocked(ExportedObject* obj) {
  if (!(obj->life.load(std::memory_order_relaxed) & 1)) return false;
  R().objects.erase(obj->oid);
  auto it = R().byIdentity.find(obj->identity);
  if (it != R().byIdentity.end() && it->second == obj) R().byIdentity.erase(it);
  return obj->life.fetch_and(~1u, std::memory_order_acq_rel) == 1;
}

// (R held) True when the object must be freed now.
bool DoneLocked(ExportedObject* obj) { return obj->refs == 0 && UnlistLocked(obj); }

// Frees an object no peer references and no call uses any more: its
// pointers are released on its own apartment's thread.
void FreeObject(ExportedObject* obj, bool onAptThread) {
  if (onAptThread) {
    ReleaseObjectPointers(obj);
    return;
  }
  AptPtr apt = obj->apt;
  if (!Post(apt, [obj](bool) { ReleaseObjectPointers(obj); })) ReleaseObjectPointers(obj);
}

// A pin on an object whose struct is kept (found under R, or held by a call
// cache); false when it is no longer listed.
bool TryPin(ExportedObject* obj) {
  uint32_t v = obj->life.load(std::memory_order_relaxed);
  do {
    if (!(v & 1)) return false;
  } while (!obj->life.compare_exchange_weak(v, v + 2, std::memory_order_acquire, std::memory_order_relaxed));
  return true;
}

ExportedObject* Pin(uint64_t oid) {
  std::lock_guard<std::mutex> g(R().mu);
  auto it = R().objects.find(oid);
  if (it == R().objects.end()) return nullptr;
  it->second->life.fetch_add(2, std::memory_order_relaxed);  // listed: in the table
  return it->second;
}

void Unpin(ExportedObject* obj, bool onAptThread) {
  if (obj->life.fetch_sub(2, std::memory_order_acq_rel) == 2) FreeObject(obj, onAptThread);
}

// Makes sure the object has a stub for iid (on its apartment's thread).
HRESULT EnsureInterface(ExportedObject* obj, REFIID iid) {
  if (iid == IID_IUnknown) return S_OK;  // the identity: its methods never travel
  {
    std::lock_guard<std::mutex> g(R().mu);
    for (auto& i : obj->itfs)
      if (i.iid == iid) return S_OK;
  }
  const Marshaller* m = FindMarshaller(iid);
  if (!m) return E_NOINTERFACE;
  IUnknown* p = nullptr;
  HRESULT hr = obj->identity->QueryInterface(iid, reinterpret_cast<void**>(&p));
  if (FAILED(hr) || !p) return FAILED(hr) ? hr : E_NOINTERFACE;
  bool added = false;
  {
    std::lock_guard<std::mutex> g(R().mu);
    bool have = false;
    for (auto& i : obj->itfs) have = have || i.iid == iid;
    if (!have) {
      obj->itfs.push_back({iid, p, m});
      added = true;
    }
  }
  if (!added) p->Release();
  return S_OK;
}

// ---- the acceptor ---------------------------------------------------------------

void AcceptorLoop() {
  Runtime& r = R();
  std::vector<pollfd> fds;
  std::vector<Listener> now;
  for (;;) {
    std::vector<int> toClose;
    {
      std::lock_guard<std::mutex> g(r.mu);
      now = r.listeners;
      toClose.swap(r.closing);
    }
    for (int fd : toClose) close(fd);
    fds.clear();
    fds.push_back({r.wakeFd, POLLIN, 0});
    for (auto& l : now) fds.push_back({l.fd, POLLIN, 0});
    int n = poll(fds.data(), fds.size(), -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) {
      uint64_t v;
      ssize_t k = read(r.wakeFd, &v, sizeof v);
      (void)k;
      continue;  // the set may have changed: a removed socket must not be accepted on
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      int c = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      now[i - 1].onAccept(c);
    }
  }
}

// (R held)
bool WakeAcceptorLocked() {
  Runtime& r = R();
  if (!r.acceptorStarted) {
    r.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (r.wakeFd < 0) return false;
    try {
      std::thread(AcceptorLoop).detach();
    } catch (...) {
      close(r.wakeFd);
      r.wakeFd = -1;
      return false;
    }
    r.acceptorStarted = true;
    return true;
  }
  uint64_t one = 1;
  ssize_t k = write(r.wakeFd, &one, sizeof one);
  (void)k;
  return true;
}

void Complete(PendingCall* pc, HRESULT failure) {
  pc->failure = failure;
  // A thread that read its own reply needs no wake; another gets the one it
  // sleeps on.
  const DWORD tid = pc->tid;
  if (tid == GetCurrentThreadId()) {
    pc->done.store(true, std::memory_order_release);
    return;
  }
  // The waiter may return (and its PendingCall go) as soon as done is seen.
  const bool threadWake = pc->threadWake;
  // A waiter that reads the connection itself may be its lead guest, which
  // sleeps on its thread's wake (see WaitForReply), else on its event; it
  // gets both (the second finds the wake already pending and writes
  // nothing).
  const bool guest = !threadWake && pc->conn;
  RefPtr<EventObject> ev = threadWake ? nullptr : pc->event;
  // Sequentially consistent, as the lead's look at it before it sleeps.
  pc->done.store(true);
  if (threadWake) nv::SignalThreadWake(tid);
  else if (ev) ev->Set();
  if (guest) nv::SignalThreadWake(tid);
}

void SendRelease(const ConnPtr& c, uint64_t oid, uint64_t n) {
  if (!c || !c->Alive() || n == 0) return;
  MarshalWriter w = ProxyAccess::MakeWriter(c.get());
  w.U8(oid);
  w.U8(n);
  c->Request(0, IID_NULL, kSysRelease, w, true, nullptr);
}

void SendReleaseLoan(const ConnPtr& c, uint64_t loan) {
  if (!c || !c->Alive()) return;
  MarshalWriter w = ProxyAccess::MakeWriter(c.get());
  w.U8(loan);
  c->Request(0, IID_NULL, kSysReleaseLoan, w, true, nullptr);
}

// A call of the exporter at the other end of c (object 0).
HRESULT SysCall(const ConnPtr& c, uint32_t method, CallbackRef<void(MarshalWriter&)> in,
                CallbackRef<bool(MarshalReader&)> out) {
  if (!c || !c->Alive()) return RPC_E_DISCONNECTED;
  MarshalWriter w = ProxyAccess::MakeWriter(c.get());
  in(w);
  if (FAILED(w.Status())) {
    ProxyAccess::Abort(w);
    return w.Status();
  }
  PendingCall pc;
  HRESULT hr = c->Request(0, IID_NULL, method, w, false, &pc);
  if (FAILED(hr)) return hr;
  if (FAILED(pc.failure)) return pc.failure;
  hr = static_cast<HRESULT>(pc.reply.method);
  if (out && SUCCEEDED(hr)) {
    MarshalReader r = ProxyAccess::MakeReader(pc.body.data(), pc.body.size(), c.get());
    if (!out(r)) hr = r.Status();
  }
  return hr;
}

}  // namespace

void CallCache::Forget() {
  if (obj) DropHold(obj);
  obj = nullptr;
}

// ---- proxy managers -----------------------------------------------------------------

class ProxyManager final : public IUnknown {
 public:
  ProxyManager(ConnPtr c, uint64_t exporter, uint64_t oid) : conn(std::move(c)), exporter(exporter), oid(oid) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_NvProxyManager) {
      AddRef();
      *ppv = static_cast<IUnknown*>(this);
      return S_OK;
    }
    if (IUnknown* p = Find(riid)) {
      AddRef();
      *ppv = p;
      return S_OK;
    }
    const Marshaller* m = FindMarshaller(riid);
    if (!m) return E_NOINTERFACE;
    // Ask the object itself: its exporter makes the stub when it says yes.
    HRESULT hr = SysCall(
        conn, kSysQueryInterface,
        [&](MarshalWriter& w) {
          w.U8(oid);
          w.Guid(riid);
        },
        {});
    if (FAILED(hr)) return hr;
    IUnknown* p = Add(m);
    if (!p) return E_OUTOFMEMORY;
    AddRef();
    *ppv = p;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs.fetch_add(1, std::memory_order_relaxed) + 1; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) Destroy();
    return n;
  }
  bool TryAddRef() {
    ULONG n = refs.load(std::memory_order_relaxed);
    while (n > 0)
      if (refs.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
    return false;
  }

  IUnknown* Find(REFIID iid) {
    std::lock_guard<std::mutex> g(mu);
    for (auto& e : itfs)
      if (e.iid == iid) return e.itf;
    return nullptr;
  }
  // The proxy of an interface the object is known to have.
  IUnknown* Add(const Marshaller* m) {
    IUnknown* itf = nullptr;
    ProxyBase* p = CreateProxy(m, &itf);
    if (!p) return nullptr;
    ProxyAccess::Attach(p, this, m->iid);
    std::lock_guard<std::mutex> g(mu);
    for (auto& e : itfs) {
      if (e.iid == m->iid) {
        delete p;
        return e.itf;
      }
    }
    itfs.push_back({m->iid, p, itf});
    return itf;
  }

  void Destroy() {
    {
      std::lock_guard<std::mutex> g(R().mu);
      auto it = R().proxies.find({exporter, oid});
      if (it != R().proxies.end() && it->second == this) R().proxies.erase(it);
    }
    SendRelease(conn, oid, remoteRefs);
    for (auto& e : itfs) delete e.proxy;
    delete this;
  }

  struct Entry {
    IID iid;
    ProxyBase* proxy;
    IUnknown* itf;
  };
  const ConnPtr conn;
  const uint64_t exporter;
  const uint64_t oid;
  std::atomic<ULONG> refs{1};
  std::mutex mu;
  uint64_t remoteRefs = 0;  // (mu) references the exporter counts for us on conn
  std::vector<Entry> itfs;  // (mu)
};

namespace {

ProxyManager* AsProxy(IUnknown* p) {
  void* pm = nullptr;
  if (FAILED(p->QueryInterface(IID_NvProxyManager, &pm)) || !pm) return nullptr;
  return static_cast<ProxyManager*>(static_cast<IUnknown*>(pm));
}

// An existing proxy manager of the object, with a reference, or null.
ProxyManager* FindProxyLocked(uint64_t exporter, uint64_t oid) {
  auto it = R().proxies.find({exporter, oid});
  if (it != R().proxies.end() && it->second->TryAddRef()) return it->second;
  return nullptr;
}

// The proxy manager for a reference that the exporter counted for `conn`.
ProxyManager* TakeGrantedReference(const ConnPtr& conn, uint64_t exporter, uint64_t oid) {
  ProxyManager* pm;
  bool extra = false;
  {
    std::lock_guard<std::mutex> g(R().mu);
    pm = FindProxyLocked(exporter, oid);
    if (pm) {
      std::lock_guard<std::mutex> pg(pm->mu);
      if (pm->conn == conn) ++pm->remoteRefs;
      else extra = true;
    } else {
      pm = new ProxyManager(conn, exporter, oid);
      pm->remoteRefs = 1;
      R().proxies[{exporter, oid}] = pm;
    }
  }
  // Our manager counts its references on another connection: give this one back.
  if (extra) SendRelease(conn, oid, 1);
  return pm;
}

}  // namespace

namespace {
// The reply the next proxy call of this thread leaves to another thread (see SendWithoutWaiting).
thread_local DeferredReply* t_deferred = nullptr;
}  // namespace

HRESULT ManagerCall(ProxyManager* pm, REFIID iid, ULONG method, CallbackRef<void(MarshalWriter&)> in,
                    CallbackRef<bool(MarshalReader&)> out) {
  const ConnPtr& c = pm->conn;
  DeferredReply* deferred = std::exchange(t_deferred, nullptr);
  if (deferred) {
    // Nobody would be there to read [out] values.
    if (out || ProxyAccess::Conn(*deferred)) return E_PENDING;
    if (!c->Alive()) return RPC_E_DISCONNECTED;
    MarshalWriter w = ProxyAccess::MakeWriter(c.get());
    if (in) in(w);
    if (FAILED(w.Status())) {
      ProxyAccess::Abort(w);
      return w.Status();
    }
    HRESULT hr = c->SendDeferred(pm->oid, iid, method, w, ProxyAccess::Call(*deferred));
    if (hr == S_OK) ProxyAccess::Conn(*deferred) = c;
    else ProxyAccess::Abort(w);  // references it marshalled go back
    return hr;
  }
  if (!c->Alive()) return RPC_E_DISCONNECTED;
  MarshalWriter w = ProxyAccess::MakeWriter(c.get());
  if (in) in(w);
  if (FAILED(w.Status())) {
    ProxyAccess::Abort(w);
    return w.Status();
  }
  PendingCall pc;
  HRESULT hr = c->Request(pm->oid, iid, method, w, false, &pc);
  if (FAILED(hr)) return hr;
  if (FAILED(pc.failure)) return pc.failure;
  hr = static_cast<HRESULT>(pc.reply.method);
  if ((pc.reply.flags & kFlagStubRan) && out) {
    MarshalReader r = ProxyAccess::MakeReader(pc.body.data(), pc.body.size(), c.get());
    if (!out(r) && SUCCEEDED(hr)) hr = FAILED(r.Status()) ? r.Status() : RPC_E_INVALID_DATA;
  }
  return hr;
}

HRESULT RemoteGetClassObject(const ConnPtr& conn, REFCLSID clsid, REFIID riid, void** ppv) {
  *ppv = nullptr;
  return SysCall(
      conn, kSysGetClassObject,
      [&](MarshalWriter& w) {
        w.Guid(clsid);
        w.Guid(riid);
      },
      [&](MarshalReader& r) { return r.Interface(riid, ppv); });
}

// ---- references ----------------------------------------------------------------------------

uint64_t ExporterId() {
  Runtime& r = R();
  std::lock_guard<std::mutex> g(r.mu);
  while (r.id == 0) {
    uint64_t v = 0;
    if (getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
      struct timeval tv;
      gettimeofday(&tv, nullptr);
      v = (static_cast<uint64_t>(getpid()) << 40) ^ (static_cast<uint64_t>(tv.tv_sec) << 20) ^ tv.tv_usec;
    }
    r.id = v;
  }
  return r.id;
}

bool EnsureExporterListening() {
  uint64_t id = ExporterId();
  Runtime& r = R();
  {
    std::lock_guard<std::mutex> g(r.mu);
    if (r.listenFd >= 0) return true;
  }
  std::string dir = ComDirectory();
  if (dir.empty()) return false;
  RemoveDeadExporters(dir);
  std::string path = dir + "/x" + Hex16(id);
  int fd = ListenUnix(path, nullptr);
  if (fd < 0) return false;
  std::lock_guard<std::mutex> g(r.mu);
  if (r.listenFd >= 0) {
    close(fd);
    return true;
  }
  r.listenFd = fd;
  if (path.size() < sizeof r.exitPath) {
    std::memcpy(r.exitPath, path.c_str(), path.size() + 1);
    static bool registered = (atexit(&RemoveSocketAtExit), true);
    (void)registered;
  }
  r.listeners.push_back({fd, [](int c) {
                           auto conn = std::make_shared<Connection>(c, true);
                           conn->StartReader();
                         }});
  return WakeAcceptorLocked();
}

bool AddListener(int fd, std::function<void(int)> onAccept) {
  std::lock_guard<std::mutex> g(R().mu);
  R().listeners.push_back({fd, std::move(onAccept)});
  return WakeAcceptorLocked();
}

void RemoveListener(int fd) {
  std::lock_guard<std::mutex> g(R().mu);
  auto& l = R().listeners;
  for (auto it = l.begin(); it != l.end(); ++it) {
    if (it->fd == fd) {
      l.erase(it);
      R().closing.push_back(fd);
      WakeAcceptorLocked();
      return;
    }
  }
}

void WriteHello(std::vector<char>& buf, uint16_t flags) {
  WireHeader h{};
  h.magic = kWireMagic;
  h.type = kMsgHello;
  h.flags = flags;
  h.size = 12;
  buf.resize(sizeof h + 12);
  std::memcpy(buf.data(), &h, sizeof h);
  uint64_t id = ExporterId();
  uint32_t pid = static_cast<uint32_t>(getpid());
  std::memcpy(buf.data() + sizeof h, &id, 8);
  std::memcpy(buf.data() + sizeof h + 8, &pid, 4);
}

bool ReadHello(int fd, uint64_t* id, uint16_t* flags, int* passedFd) {
  WireHeader h;
  char body[12];
  int got = -1;
  const bool head = passedFd ? RecvAllWithFd(fd, &h, sizeof h, &got) : RecvAll(fd, &h, sizeof h);
  const bool ok = head && h.magic == kWireMagic && h.type == kMsgHello && h.size == 12 && RecvAll(fd, body, 12);
  if (ok) std::memcpy(id, body, 8);
  if (!ok || *id == 0) {
    if (got >= 0) close(got);
    return false;
  }
  if (flags) *flags = h.flags;
  if (passedFd) *passedFd = got;
  return true;
}

ConnPtr SharedOf(Connection* c) { return c ? c->shared_from_this() : nullptr; }

ConnPtr GetConnection(uint64_t exporter) {
  if (exporter == 0) return nullptr;
  {
    std::lock_guard<std::mutex> g(R().mu);
    auto it = R().conns.find(exporter);
    if (it != R().conns.end() && it->second->Alive()) return it->second;
  }
  std::string dir = ComDirectory();
  if (dir.empty()) return nullptr;
  int fd = ConnectUnix(dir + "/x" + Hex16(exporter));
  if (fd < 0) return nullptr;
  auto conn = std::make_shared<Connection>(fd, false);
  if (!conn->Greet() || conn->Peer() != exporter) return nullptr;
  {
    std::lock_guard<std::mutex> g(R().mu);
    auto it = R().conns.find(exporter);
    if (it != R().conns.end() && it->second->Alive()) return it->second;  // ours closes unused
    R().conns[exporter] = conn;
  }
  conn->StartReader();
  return conn;
}

HRESULT ExportObject(IUnknown* p, REFIID iid, Connection* conn, uint64_t* oid) {
  IUnknown* identity = nullptr;
  HRESULT hr = p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
  if (FAILED(hr) || !identity) return FAILED(hr) ? hr : E_NOINTERFACE;
  if (!EnsureExporterListening()) {
    identity->Release();
    return RPC_E_UNEXPECTED;
  }
  AptPtr apt = ExportApartment();
  ExportedObject* obj;
  bool extra = false;
  {
    std::lock_guard<std::mutex> g(R().mu);
    auto it = R().byIdentity.find(identity);
    if (it != R().byIdentity.end()) {
      obj = it->second;
      extra = true;
    } else {
      obj = new ExportedObject;
      obj->oid = R().nextOid++;
      obj->identity = identity;
      obj->apt = apt;
      R().objects[obj->oid] = obj;
      R().byIdentity[identity] = obj;
    }
    obj->life.fetch_add(2, std::memory_order_relaxed);  // listed: in the table
  }
  if (extra) identity->Release();
  hr = EnsureInterface(obj, iid);
  if (SUCCEEDED(hr)) {
    {
      std::lock_guard<std::mutex> g(R().mu);
      ++obj->refs;
    }
    if (!conn->AddExportRefs(obj->oid, 1)) {
      std::lock_guard<std::mutex> g(R().mu);
      --obj->refs;
      hr = RPC_E_DISCONNECTED;
    }
  }
  if (FAILED(hr)) {
    // A new object nobody came to reference goes again (with the pin).
    std::lock_guard<std::mutex> g(R().mu);
    if (obj->refs == 0) UnlistLocked(obj);
  }
  *oid = obj->oid;
  Unpin(obj, true);
  return hr;
}

void ReleaseExportRefs(uint64_t oid, uint64_t n) {
  if (n == 0) return;
  ExportedObject* done = nullptr;
  {
    std::lock_guard<std::mutex> g(R().mu);
    auto it = R().objects.find(oid);
    if (it == R().objects.end()) return;
    ExportedObject* obj = it->second;
    obj->refs -= n < obj->refs ? n : obj->refs;
    if (DoneLocked(obj)) done = obj;
  }
  if (done) FreeObject(done, false);
}

HRESULT LocalObject(uint64_t oid, REFIID iid, void** ppv) {
  ExportedObject* obj = Pin(oid);
  if (!obj) return CO_E_OBJNOTCONNECTED;
  HRESULT hr = obj->identity->QueryInterface(iid, ppv);
  Unpin(obj, false);
  return hr;
}

HRESULT DisconnectObject(IUnknown* p) {
  if (!p) return E_INVALIDARG;
  IUnknown* identity = nullptr;
  if (FAILED(p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity) return S_OK;
  uint64_t oid = 0;
  std::vector<ConnPtr> conns;
  {
    std::lock_guard<std::mutex> g(R().mu);
    auto it = R().byIdentity.find(identity);
    if (it != R().byIdentity.end()) oid = it->second->oid;
    for (auto& c : R().conns) conns.push_back(c.second);
  }
  identity->Release();
  if (!oid) return S_OK;
  for (auto& c : conns) c->TakeExportRefs(oid, UINT64_MAX);
  ExportedObject* done = nullptr;
  {
    std::lock_guard<std::mutex> g(R().mu);
    auto it = R().objects.find(oid);
    if (it != R().objects.end()) {
      ExportedObject* obj = it->second;  // DoneLocked erases the entry
      obj->refs = 0;
      if (DoneLocked(obj)) done = obj;
    }
  }
  if (done) FreeObject(done, true);
  return S_OK;
}

void DisconnectApartment(const Apartment* apt) {
  std::vector<IUnknown*> ids;
  {
    std::lock_guard<std::mutex> g(R().mu);
    for (auto& [oid, obj] : R().objects)
      if (obj->apt.get() == apt) {
        obj->identity->AddRef();
        ids.push_back(obj->identity);
      }
  }
  for (IUnknown* id : ids) {
    DisconnectObject(id);
    id->Release();
  }
}

HRESULT MarshalReference(IUnknown* p, REFIID iid, Connection* conn, ObjRef* ref, bool* lent) {
  *lent = false;
  ref->iid = iid;
  if (ProxyManager* pm = AsProxy(p)) {
    // Someone else's object: lend the receiver one of our references until
    // it has taken its own (ours might otherwise go before it gets there).
    HRESULT hr = SysCall(
        pm->conn, kSysAddRef,
        [&](MarshalWriter& w) {
          w.U8(pm->oid);
          w.U8(1);
        },
        {});
    if (SUCCEEDED(hr)) {
      uint64_t loan = R().nextLoan.fetch_add(1);
      if (conn->AddLoan(loan, pm->conn, pm->oid)) {
        ref->exporter = pm->exporter;
        ref->oid = pm->oid;
        ref->loaner = ExporterId();
        ref->loan = loan;
        *lent = true;
      } else {
        SendRelease(pm->conn, pm->oid, 1);
        hr = RPC_E_DISCONNECTED;
      }
    }
    pm->Release();
    return hr;
  }
  ref->exporter = ExporterId();
  ref->loaner = 0;
  ref->loan = 0;
  return ExportObject(p, iid, conn, &ref->oid);
}

void UndoReference(Connection* conn, const ObjRef& ref, bool lent) {
  if (lent) {
    conn->EndLoan(ref.loan);
    return;
  }
  ReleaseExportRefs(ref.oid, conn->TakeExportRefs(ref.oid, 1));
}

HRESULT UnmarshalReference(Connection* conn, const ObjRef& ref, REFIID riid, void** ppv) {
  *ppv = nullptr;
  // A loan comes from the process that sent the reference.
  if (ref.loan && ref.loaner != conn->Peer()) return RPC_E_INVALID_DATA;
  ConnPtr from = SharedOf(conn);
  HRESULT hr;
  if (ref.exporter == ExporterId()) {
    // One of our own objects came back.
    hr = LocalObject(ref.oid, riid, ppv);
    if (ref.loan) SendReleaseLoan(from, ref.loan);
    return hr;
  }
  ProxyManager* pm = nullptr;
  if (!ref.loan) {
    // Only the exporter itself hands out references without a loan.
    if (ref.exporter != conn->Peer()) return RPC_E_INVALID_DATA;
    pm = TakeGrantedReference(from, ref.exporter, ref.oid);
  } else {
    ConnPtr owner = ref.exporter == conn->Peer() ? from : GetConnection(ref.exporter);
    {
      std::lock_guard<std::mutex> g(R().mu);
      pm = FindProxyLocked(ref.exporter, ref.oid);
    }
    if (!pm) {
      hr = owner ? SysCall(
                       owner, kSysAddRef,
                       [&](MarshalWriter& w) {
                         w.U8(ref.oid);
                         w.U8(1);
                       },
                       {})
                 : RPC_E_DISCONNECTED;
      if (SUCCEEDED(hr)) pm = TakeGrantedReference(owner, ref.exporter, ref.oid);
    }
    SendReleaseLoan(from, ref.loan);
    if (!pm) return FAILED(hr) ? hr : E_OUTOFMEMORY;
  }
  // The exporter made a stub for the marshalled interface; a lent reference
  // makes no such promise and is asked again.
  if (!ref.loan && ref.iid != IID_IUnknown && !pm->Find(ref.iid))
    if (const Marshaller* m = FindMarshaller(ref.iid)) pm->Add(m);
  hr = pm->QueryInterface(riid, ppv);
  pm->Release();
  return hr;
}

// ---- connections -------------------------------------------------------------------------

namespace {
std::atomic<uint64_t> g_nextConnection{1};

// (m_mu held) Takes a call out of the pending list; null when it is not there.
PendingCall* TakePending(Connection::PendingList& list, uint64_t callId) {
  for (auto& e : list) {
    if (e.first != callId) continue;
    PendingCall* pc = e.second;
    e = list.back();
    list.pop_back();
    return pc;
  }
  return nullptr;
}
// How long the socket may stay out of the reader thread's wait after the last
// guest left: what the peer sends meanwhile (a call to one of our objects, a
// hang-up) waits at most this long; a caller that calls again meanwhile keeps
// the socket with no system call at all.
constexpr int kRewatchMs = 2;
// How long a thread that has just sent a call, or (in a single-threaded
// apartment) a reply, looks for the answer or the next call before its wait
// sleeps: while calls flow, the peer's answer comes sooner than a sleeping
// thread wakes. The time covers a call that makes the server write to a
// device and the device's answer coming back as the next call: a thread
// that sleeps and is woken for each costs more than the looking does.
// Over a pseudo-terminal a device's answer to a write comes back in 100 to
// 250 microseconds (the terminal's own hand-over, then the reader's): a
// shorter window let many of a transfer's exchanges sleep. Where no
// processor was idle lately, or another thread wants this one's, the
// thread sleeps at once instead (see SpinLook).
constexpr unsigned kAnswerSpinUs = 300;
}

Connection::Connection(int fd, bool accepted)
    : m_fd(fd), m_accepted(accepted), m_id(g_nextConnection.fetch_add(1)) {
  m_ctl = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_ep = epoll_create1(EPOLL_CLOEXEC);
  if (m_ep >= 0 && m_ctl >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = m_ctl;
    epoll_ctl(m_ep, EPOLL_CTL_ADD, m_ctl, &ev);
  }
  std::lock_guard<nv::LeanMutex> g(m_guestMu);
  WatchSocketLocked(true);
}

Connection::~Connection() {
  close(m_fd);
  if (m_ctl >= 0) close(m_ctl);
  if (m_ep >= 0) close(m_ep);
}

void Connection::WatchSocketLocked(bool watch) {
  if (m_ep < 0 || watch == m_socketWatched) return;
  m_socketWatched = watch;
  if (watch) {
    // Level-triggered: what came while a guest led (and was left unread when
    // it went) wakes the reader thread at once.
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = m_fd;
    epoll_ctl(m_ep, EPOLL_CTL_ADD, m_fd, &ev);
  } else {
    // Removed rather than disarmed: a socket whose peer hung up would keep
    // reporting that to an empty interest set.
    epoll_ctl(m_ep, EPOLL_CTL_DEL, m_fd, nullptr);
  }
}

void Connection::HolderWatchLocked(bool watch) {
  // Held by no apartment (the usual case outside one): nothing to tell.
  if (!m_holderNow.load(std::memory_order_acquire)) return;
  AptPtr a;
  {
    std::lock_guard<std::mutex> g(m_rmu);
    if (!m_adopted) return;
    a = m_holder.lock();
  }
  if (!a) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> g(a->mu);
    auto it = a->held.find(m_fd);
    if (a->ep < 0 || it == a->held.end() || it->second.get() != this) return;
    if (!watch) {
      HolderEpollLocked(a.get(), false);
    } else if (a->held.size() > 1) {
      // Level-triggered: what came while the guests read (and was left
      // unread) wakes the apartment's thread at once.
      HolderEpollLocked(a.get(), true);
    } else {
      // Its only connection: a thread that sleeps on the epoll (chosen while
      // a guest read) wakes and polls the socket itself again. So does one
      // that slept on the socket while messages the guests left came
      // through the lane (announced to nobody).
      wake = a->pollsEp || LaneHolds();
    }
  }
  if (wake) nv::SignalThreadWake(a->tid);
}

void Connection::HolderEpollLocked(Apartment* apt, bool watch) {
  if (apt->ep < 0 || watch == m_inHolderEp) return;
  m_inHolderEp = watch;
  if (watch) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = m_fd;
    epoll_ctl(apt->ep, EPOLL_CTL_ADD, m_fd, &ev);
  } else {
    epoll_ctl(apt->ep, EPOLL_CTL_DEL, m_fd, nullptr);
  }
}

bool Connection::JoinGuests(PendingCall* pc) {
  std::lock_guard<nv::LeanMutex> g(m_guestMu);
  m_guests.push_back(pc);
  if (m_guests.size() == 1) {
    // Sequentially consistent, as a holder's look at it after it declared
    // itself a reader of the lane (see SleepOnLane).
    m_guestLeads.store(true);
    // A reply wakes the thread that waits for it, not also the thread of a
    // single-threaded apartment that holds the connection.
    HolderWatchLocked(false);
    // A holder asleep on the lane stops reading it: what comes from here on
    // sends doorbells again, unless the guest sleeps on the lane itself.
    if (m_lane) m_lane->WakeReaders();
    if (m_socketWatched && m_ctl >= 0) {
      WatchSocketLocked(false);
      // The reader thread sleeps without a timeout while it watches the
      // socket; it must learn that it now has to look back on its own.
      uint64_t one = 1;
      ssize_t k = write(m_ctl, &one, sizeof one);
      (void)k;
    }
  }
  return m_guests.front() == pc;
}

bool Connection::IsLeadGuest(const PendingCall* pc) {
  std::lock_guard<nv::LeanMutex> g(m_guestMu);
  return !m_guests.empty() && m_guests.front() == pc;
}

void Connection::LeaveGuests(PendingCall* pc) {
  std::lock_guard<nv::LeanMutex> g(m_guestMu);
  auto it = std::find(m_guests.begin(), m_guests.end(), pc);
  if (it == m_guests.end()) return;
  const bool led = it == m_guests.begin();
  m_guests.erase(it);
  // With no guest left the socket goes back to the reader thread, but not
  // here: a caller making call after call would pay two epoll_ctl a call.
  // The reader thread puts it back into its wait when it next looks and
  // finds no guest (see kRewatchMs). A holding apartment's thread sleeps
  // without looking back, so its wait gets the socket again now.
  if (m_guests.empty()) {
    m_guestLeads.store(false, std::memory_order_release);
    HolderWatchLocked(true);
  } else if (led) {
    // The next waiter leads from now on; its own wake tells it.
    PendingCall* next = m_guests.front();
    if (next->event) next->event->Set();
  }
}

void Connection::NudgeLeadGuest() {
  std::lock_guard<nv::LeanMutex> g(m_guestMu);
  if (m_guests.empty()) return;
  PendingCall* lead = m_guests.front();
  if (lead->event) lead->event->Set();
  nv::SignalThreadWake(lead->tid);
}

void Connection::NudgeReader() {
  if (m_ctl < 0) return;
  uint64_t one = 1;
  ssize_t k = write(m_ctl, &one, sizeof one);
  (void)k;
}

bool Connection::HolderReads(const Apartment* holder) { return !GuestLeads() && Holds(holder); }

bool Connection::HandOnLane(const Apartment* holder, bool holds) {
  // A guest came meanwhile and reads now, or the reader thread took the
  // connection back: what came while the holder kept the doorbells off is
  // theirs to read, and they may sleep on the socket (see JoinGuests,
  // ReclaimLocked).
  if (GuestLeads()) {
    if (holds) NudgeLeadGuest();
    return true;
  }
  if (!Holds(holder)) {
    if (holds) NudgeReader();
    return true;
  }
  return false;
}

bool Connection::StartLookingAtLane(const Apartment* holder) {
  if (!m_lane || !HolderReads(holder) || !LanesLookedAt()) return false;
  m_lane->StartLooking();
  return true;
}

bool Connection::LookAtLane(const Apartment* holder) { return m_lane->Holds() || !HolderReads(holder); }

bool Connection::StopLookingAtLane(const Apartment* holder) {
  const bool holds = m_lane->StopLooking();
  return !HandOnLane(holder, holds) && holds;
}

int Connection::SleepOnLane(const Apartment* holder, bool (*idle)(void* ctx), void* ctx) {
  const bool asGuest = holder == nullptr;
  if (!m_lane || (!asGuest && !HolderReads(holder))) return -1;
  // Bounded: a peer that died without a word is noticed at the end of a
  // slice (its socket hung up). Idle connections sleep longer slices.
  int sliceMs = 25;
  // Once declared, the holder asks again whether it still reads: a guest
  // that came, or the reader thread that took the connection back, just now.
  struct Look {
    Connection* c;
    const Apartment* holder;
    bool (*idle)(void*);
    void* ctx;
  } look{this, holder, idle, ctx};
  auto stillIdle = [](void* p) {
    auto* l = static_cast<Look*>(p);
    if (l->holder && !l->c->HolderReads(l->holder)) return false;
    return !l->idle || l->idle(l->ctx);
  };
  for (;;) {
    const int r = m_lane->Sleep(m_alive, stillIdle, &look, sliceMs);
    const bool holds = m_lane->Holds();
    if (!asGuest && HandOnLane(holder, holds)) return 0;
    if (r == 0 || holds) return 1;
    if (r < 0) return 0;
    if (!Alive() || PeerHungUp(m_fd)) return 1;  // the read finds it closed
    if (sliceMs < 400) sliceMs *= 2;
  }
}

void Connection::Adopt(const AptPtr& apt) {
  if (!apt || !apt->sta || apt->ep < 0 || m_ctl < 0) return;
  // Before the connection counts as held: guests that come from here on
  // take it out of the apartment's wait, and while any waits it stays out.
  // Already held (the usual case after the first call): nothing to do.
  if (m_holderNow.load(std::memory_order_acquire) == apt.get()) return;
  std::lock_guard<nv::LeanMutex> gg(m_guestMu);
  {
    std::lock_guard<std::mutex> g(m_rmu);
    if (!Alive() || m_adopted) return;
    m_adopted = true;
    m_holder = apt;
    m_holderNow.store(apt.get(), std::memory_order_release);
  }
  {
    // Into the apartment's epoll only when its thread polls that (see
    // PollFd): this is its own thread, which chooses again before it sleeps.
    std::lock_guard<std::mutex> g(apt->mu);
    apt->held[m_fd] = shared_from_this();
    m_inHolderEp = false;
    apt->heldStamp.fetch_add(1, std::memory_order_release);
  }
  // Nor does the reader thread's epoll keep the socket while it is held: the
  // reader looks in on its own (see ReaderLoop) and takes it back when it
  // takes the connection back.
  WatchSocketLocked(false);
  apt->quiet = false;  // (its own thread) this socket has not been asked yet
  uint64_t one = 1;
  ssize_t k = write(m_ctl, &one, sizeof one);  // the reader thread stops polling
  (void)k;
}

void Connection::AdoptForCurrentApartment() {
  if (CurrentApartment() == NvApartmentKind::SingleThreaded) Adopt(ExportApartment());
}

void Connection::ReclaimLocked() {
  AptPtr a = m_holder.lock();
  m_holder.reset();
  m_adopted = false;
  m_holderNow.store(nullptr);
  // A holder asleep on the lane stops keeping the doorbells off.
  if (m_lane) m_lane->WakeReaders();
  if (!a) return;
  std::lock_guard<std::mutex> g(a->mu);
  LeaveHeldLocked(a.get());
}

void Connection::LeaveHeldLocked(Apartment* apt) {
  auto it = apt->held.find(m_fd);
  if (it == apt->held.end() || it->second.get() != this) return;
  HolderEpollLocked(apt, false);
  apt->held.erase(it);
  apt->heldStamp.fetch_add(1, std::memory_order_release);
}

void Connection::Unadopt(const Apartment* apt) {
  {
    std::lock_guard<std::mutex> g(m_rmu);
    if (!m_adopted || m_holder.lock().get() != apt) return;
    m_holder.reset();
    m_adopted = false;
    m_holderNow.store(nullptr);
  }
  if (m_lane) m_lane->WakeReaders();
  m_rcv.notify_all();
}

bool Connection::Holds(const Apartment* holder) {
  // Sequentially consistent, as a holder asleep on the lane asks it after it
  // declared itself a reader (see SleepOnLane and ReclaimLocked).
  return m_holderNow.load() == holder;
}

Connection::ReadResult Connection::TakeLane(char* p, size_t n, size_t* got, bool* drained) {
  for (;;) {
    // Doorbells sent and not taken in yet: they would wake the next wait.
    if (uint64_t owed = m_lane->BellsOwed()) {
      char sink[64];
      const ssize_t k = SocketRecv(m_fd, sink, std::min<uint64_t>(owed, sizeof sink), MSG_DONTWAIT);
      if (k > 0) m_lane->BellsTaken(static_cast<uint64_t>(k));
      else if (k == 0) return kClosed;
    }
    bool broken = false;
    *got = m_lane->Read(p, n, &broken);
    if (broken) return kClosed;
    if (*got) {
      *drained = *got < n;
      return kRead;
    }
    // Nothing in the lane: doorbells that were still on their way, or the peer went.
    char sink[64];
    const ssize_t k = SocketRecv(m_fd, sink, sizeof sink, MSG_DONTWAIT);
    if (k > 0) {
      m_lane->BellsTaken(static_cast<uint64_t>(k));
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      *drained = true;
      return kNothing;
    }
    return kClosed;
  }
}

bool Connection::RecvAllIn(char* p, size_t n) {
  if (!m_lane) return RecvAll(m_fd, p, n);
  constexpr int kSliceMs = 20;
  while (n > 0) {
    size_t got = 0;
    bool drained = false;
    const ReadResult r = TakeLane(p, n, &got, &drained);
    if (r == kClosed) return false;
    if (r == kRead) {
      p += got;
      n -= got;
      continue;
    }
    // The sender is writing the rest: its next piece wakes the bell. (The
    // lane's owed doorbells and the hang-up are asked on the next round.)
    m_lane->Sleep(m_alive, nullptr, nullptr, kSliceMs);
    if (!Alive()) return false;
  }
  return true;
}

Connection::ReadResult Connection::RecvSome(bool* drained) {
  // Small messages (nearly all calls) come in one read, header and body.
  constexpr size_t kReadBuffer = 16 * 1024;
  if (m_rbuf.empty()) m_rbuf.resize(kReadBuffer);
  m_rpos = m_rend = 0;
  if (m_lane) {
    size_t got = 0;
    const ReadResult r = TakeLane(m_rbuf.data(), m_rbuf.size(), &got, drained);
    if (r != kRead) return r;
    m_rend = got;
    m_buffered.store(true, std::memory_order_release);
    return kRead;
  }
  ssize_t got;
  do {
    got = SocketRecv(m_fd, m_rbuf.data(), m_rbuf.size(), MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    *drained = true;
    return kNothing;
  }
  if (got <= 0) return kClosed;
  m_rend = static_cast<size_t>(got);
  // A short read took all there was.
  *drained = m_rend < m_rbuf.size();
  m_buffered.store(true, std::memory_order_release);
  return kRead;
}

Connection::ReadResult Connection::Fill(const Apartment* apt, bool* drained, WireHeader* reply,
                                        std::vector<char>* body, bool* took) {
  std::lock_guard<nv::LeanMutex> rg(m_readMu);
  *took = false;
  // A request set aside and not taken yet: it is what waits.
  const uint8_t first = m_first.load(std::memory_order_acquire);
  if (first == kFirstFull) return kRead;
  if (m_rend == m_rpos) {
    if (!Holds(apt)) return kNotHolder;
    ReadResult r = RecvSome(drained);
    if (r != kRead) return r;
  }
  // A message not all here yet, or bad data: the serving pass reads it.
  if (!HeadIsWholeLocked(reply)) return kRead;
  std::vector<char>* to = body;
  if (reply->type == kMsgReply) {
    *body = TakeBuffer();
    *took = true;
  } else if (first != kFirstEmpty) {
    return kRead;  // the one set aside before is still being served: this one waits in the buffer
  } else {
    m_firstHead = *reply;
    to = &m_firstBody;
    if (to->capacity() == 0) *to = TakeBuffer();
  }
  TakeWholeLocked(*reply, to);
  if (to == &m_firstBody) m_first.store(kFirstFull, std::memory_order_release);
  return kRead;
}

bool Connection::ServeFirst(const Apartment* apt) {
  uint8_t full = kFirstFull;
  if (!m_first.compare_exchange_strong(full, kFirstTaking, std::memory_order_acquire, std::memory_order_relaxed))
    return false;
  WireHeader h = m_firstHead;
  m_reads.fetch_add(1, std::memory_order_relaxed);
  Dispatch(h, m_firstBody, apt);
  m_first.store(kFirstEmpty, std::memory_order_release);
  return true;
}

bool Connection::TakeFirst(WireHeader* h, std::vector<char>* body) {
  uint8_t full = kFirstFull;
  if (!m_first.compare_exchange_strong(full, kFirstTaking, std::memory_order_acquire, std::memory_order_relaxed))
    return false;
  *h = m_firstHead;
  body->swap(m_firstBody);  // the reader's buffer is kept for the next one
  m_first.store(kFirstEmpty, std::memory_order_release);
  return true;
}

void Connection::TakeReplies(const Apartment* apt, WireHeader& reply, std::vector<char>& body) {
  m_reads.fetch_add(1, std::memory_order_relaxed);
  Dispatch(reply, body);
  while (Buffered()) {
    WireHeader h;
    std::vector<char> next;
    {
      std::lock_guard<nv::LeanMutex> rg(m_readMu);
      if (!Holds(apt) || !HeadIsReplyLocked(&h)) return;
      next = TakeBuffer();
      bool drained = true;
      ReadOneLocked(apt, false, &h, &next, &drained);  // all in the buffer: no socket read
    }
    m_reads.fetch_add(1, std::memory_order_relaxed);
    Dispatch(h, next);
    GiveBuffer(std::move(next));
  }
}

bool Connection::HeadIsWholeLocked(WireHeader* h) const {
  const size_t n = m_rend - m_rpos;
  if (n < sizeof *h) return false;
  std::memcpy(h, m_rbuf.data() + m_rpos, sizeof *h);
  return h->magic == kWireMagic && n - sizeof *h >= h->size;
}

void Connection::TakeWholeLocked(const WireHeader& h, std::vector<char>* body) {
  const char* p = m_rbuf.data() + m_rpos + sizeof h;
  body->assign(p, p + h.size);
  m_rpos += sizeof h + h.size;
  if (m_rpos == m_rend) m_rpos = m_rend = 0;
  m_buffered.store(m_rend != m_rpos, std::memory_order_release);
}

bool Connection::HeadIsReplyLocked(WireHeader* h) const {
  // A request set aside comes first; a request, a message not all here yet,
  // or bad data: the serving pass reads it.
  return m_first.load(std::memory_order_acquire) != kFirstFull && HeadIsWholeLocked(h) && h->type == kMsgReply;
}

Connection::ReadResult Connection::ReadOne(const Apartment* holder, WireHeader* h, std::vector<char>* body,
                                           bool* drained) {
  std::lock_guard<nv::LeanMutex> rg(m_readMu);
  return ReadOneLocked(holder, false, h, body, drained);
}

Connection::ReadResult Connection::ReadOneLocked(const Apartment* holder, bool guest, WireHeader* h,
                                                 std::vector<char>* body, bool* drained) {
  if (TakeFirst(h, body)) return kRead;
  if (m_rend == m_rpos) {
    if (!guest && !Holds(holder)) return kNotHolder;
    if (*drained && !LaneHolds()) return kNothing;
    ReadResult r = RecvSome(drained);
    if (r != kRead) return r;
  }
  // A message has begun: it is read whole (its sender is writing it).
  if (m_rend - m_rpos < sizeof *h) {
    std::memmove(m_rbuf.data(), m_rbuf.data() + m_rpos, m_rend - m_rpos);
    m_rend -= m_rpos;
    m_rpos = 0;
    if (m_lane) {
      if (!RecvAllIn(m_rbuf.data() + m_rend, sizeof *h - m_rend)) return kClosed;
      m_rend = sizeof *h;
    }
    while (m_rend < sizeof *h) {
      ssize_t got = SocketRecv(m_fd, m_rbuf.data() + m_rend, m_rbuf.size() - m_rend, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return kClosed;
      m_rend += static_cast<size_t>(got);
    }
    *drained = false;
  }
  std::memcpy(h, m_rbuf.data() + m_rpos, sizeof *h);
  m_rpos += sizeof *h;
  if (h->magic != kWireMagic || h->size > kMaxBody) return kClosed;
  body->resize(h->size);
  size_t take = std::min<size_t>(h->size, m_rend - m_rpos);
  if (take) std::memcpy(body->data(), m_rbuf.data() + m_rpos, take);
  m_rpos += take;
  if (m_rpos == m_rend) m_rpos = m_rend = 0;
  m_buffered.store(m_rend != m_rpos, std::memory_order_release);
  if (take < h->size) {
    // The rest of a large body goes straight where it belongs.
    if (!RecvAllIn(body->data() + take, h->size - take)) return kClosed;
    *drained = false;
  }
  return kRead;
}

Connection::ReadResult Connection::DrainAsHolder(const Apartment* apt, bool* drained, bool* any) {
  for (;;) {
    // The request the look set aside needs no lock.
    if (ServeFirst(apt)) {
      *any = true;
      continue;
    }
    // All read and the socket found empty: what ReadOne would answer, without its lock.
    if (*drained && !Buffered()) return Holds(apt) ? kNothing : kNotHolder;
    WireHeader h;
    std::vector<char> body = TakeBuffer();
    ReadResult r = ReadOne(apt, &h, &body, drained);
    if (r == kClosed) {
      Rundown();
      return kNotHolder;
    }
    if (r != kRead) {
      GiveBuffer(std::move(body));
      return r;
    }
    *any = true;
    m_reads.fetch_add(1, std::memory_order_relaxed);
    Dispatch(h, body, apt);
    GiveBuffer(std::move(body));  // unless a reply or a queued call took it
  }
}

void Connection::DrainAsGuest(const std::atomic<bool>& done) {
  bool drained = false;
  for (;;) {
    WireHeader h;
    std::vector<char> body = TakeBuffer();
    ReadResult r;
    {
      // Blocks while another reader takes a message (it may be ours).
      std::lock_guard<nv::LeanMutex> rg(m_readMu);
      // Once our reply is in, what the socket holds is left to its reader.
      if (done.load(std::memory_order_acquire) && m_rend == m_rpos && m_first.load() != kFirstFull) r = kNothing;
      else r = ReadOneLocked(nullptr, true, &h, &body, &drained);
    }
    if (r == kClosed) {
      Rundown();
      return;
    }
    if (r == kRead) {
      m_reads.fetch_add(1, std::memory_order_relaxed);
      Dispatch(h, body);
    }
    GiveBuffer(std::move(body));  // unless a reply or a queued call took it
    if (r != kRead) return;
    // Our reply in and nothing left over: what the lock would tell us.
    if (done.load(std::memory_order_acquire) && !Buffered()) return;
  }
}

void Connection::TakeQuietReplies() {
  if (!LaneHolds()) return;
  constexpr size_t kMost = 8;
  WireHeader heads[kMost];
  std::vector<char> bodies[kMost];
  size_t n = 0;
  {
    std::unique_lock<nv::LeanMutex> rg(m_readMu, std::try_to_lock);
    if (!rg.owns_lock()) return;
    // Only what comes first in line: nothing buffered or set aside before it.
    while (n < kMost && m_rpos == m_rend && m_first.load(std::memory_order_acquire) != kFirstFull) {
      WireHeader& h = heads[n];
      size_t waiting = 0;
      if (m_lane->Peek(&h, sizeof h, &waiting) < sizeof h || h.magic != kWireMagic || h.type != kMsgReply ||
          waiting - sizeof h < h.size)
        break;
      bool broken = false;
      m_lane->Read(&h, sizeof h, &broken);
      bodies[n] = TakeBuffer();
      bodies[n].resize(h.size);
      if (h.size) m_lane->Read(bodies[n].data(), h.size, &broken);
      ++n;
    }
    if (n) m_reads.fetch_add(n, std::memory_order_relaxed);
  }
  for (size_t i = 0; i < n; ++i) Dispatch(heads[i], bodies[i]);
}

bool Connection::TakeOwnReply(const Apartment* holder, PendingCall* pc) {
  WireHeader h;
  std::vector<char> body;
  {
    std::lock_guard<nv::LeanMutex> rg(m_readMu);
    if (m_rend != m_rpos || (holder && !Holds(holder))) return false;
    bool drained = false;
    if (RecvSome(&drained) != kRead) return false;
    // Exactly one whole reply, pc's: anything else is left for the full read.
    if (!HeadIsReplyLocked(&h) || h.callId != pc->id || m_rend - m_rpos != sizeof h + h.size) return false;
    body = TakeBuffer();
    TakeWholeLocked(h, &body);
    m_reads.fetch_add(1, std::memory_order_relaxed);
  }
  // Completes pc, unless the connection ran down meanwhile and did (failed).
  Dispatch(h, body);
  GiveBuffer(std::move(body));  // unless the reply took it
  return true;
}

bool Connection::Greet() {
  // A peer that accepted but never answers (stopped, dying) must not hang us.
  timeval tv{10, 0};
  setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // The lane goes with the hello; without one (or when the peer does not
  // take it) the connection keeps to its socket.
  int laneFd = -1;
  std::unique_ptr<Lane> lane = Lane::Make(&laneFd);
  std::vector<char> hello;
  WriteHello(hello, lane ? kHelloLane : 0);
  uint16_t flags = 0;
  const bool sent = SendAllWithFd(m_fd, hello.data(), hello.size(), laneFd);
  if (lane) lane->CloseFd();  // the peer has its own now (or none: it failed)
  bool ok = sent && ReadHello(m_fd, &m_peer, &flags);
  if (ok && lane && (flags & kHelloLane)) m_lane = std::move(lane);
  tv = {0, 0};
  setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return ok;
}

void Connection::StartReader() {
  auto self = shared_from_this();
  try {
    std::thread([self] { self->ReaderLoop(); }).detach();
  } catch (...) {
    Rundown();
  }
}

bool Connection::AnswerHello() {
  NV_ASSERT(m_accepted && m_fd >= 0, "only the accepting side answers a hello, on its socket");
  uint16_t flags = 0;
  int laneFd = -1;
  if (!ReadHello(m_fd, &m_peer, &flags, &laneFd)) {
    Rundown();
    return false;
  }
  // Taken only when offered and usable; the answer says which.
  if (laneFd >= 0) {
    if (flags & kHelloLane) m_lane = Lane::Map(laneFd);
    else close(laneFd);
  }
  std::vector<char> hello;
  WriteHello(hello, m_lane ? kHelloLane : 0);
  if (!SendAll(m_fd, hello.data(), hello.size())) {
    Rundown();
    return false;
  }
  std::lock_guard<std::mutex> g(R().mu);
  auto it = R().conns.find(m_peer);
  if (it == R().conns.end() || !it->second->Alive()) R().conns[m_peer] = shared_from_this();
  return true;
}

bool Connection::WaitWhileAdopted(uint64_t& seen) {
  using std::chrono::milliseconds;
  // While an apartment holds the connection, look in on it now and then:
  // data waiting with nothing read since the last look means the holder
  // is busy or blocked elsewhere, and the connection comes back here.
  std::unique_lock<std::mutex> lk(m_rmu);
  milliseconds step(5);
  while (Alive() && m_adopted) {
    if (m_rcv.wait_for(lk, step) != std::cv_status::timeout || !m_adopted) continue;
    // Replies that came without a doorbell are no sign of a busy holder.
    lk.unlock();
    TakeQuietReplies();
    lk.lock();
    if (!m_adopted) continue;
    pollfd p{m_fd, POLLIN, 0};
    uint64_t reads = m_reads.load();
    if ((Buffered() || poll(&p, 1, 0) > 0) && reads == seen) {
      ReclaimLocked();
      break;
    }
    seen = reads;
    if (step < milliseconds(50)) step *= 2;
  }
  return Alive();
}

Connection::ReaderWait Connection::WaitForMessages() {
  NV_ASSERT(m_fd >= 0, "a connection keeps its socket until it is destroyed");
  // What a holder left in the buffer is read first: the socket may have
  // nothing more to say about it.
  if (Buffered()) return ReaderWait::kRead;
  if (m_ep >= 0) {
    int timeout = -1;
    {
      std::lock_guard<nv::LeanMutex> g(m_guestMu);
      if (!m_socketWatched && m_guests.empty() && !m_holderNow.load(std::memory_order_acquire))
        WatchSocketLocked(true);
      if (!m_socketWatched) timeout = kRewatchMs;
    }
    epoll_event evs[2];
    int n = epoll_wait(m_ep, evs, 2, timeout);
    if (n < 0) return errno == EINTR ? ReaderWait::kAgain : ReaderWait::kStop;
    bool socket = false, ctl = false;
    for (int i = 0; i < n; ++i) (evs[i].data.fd == m_fd ? socket : ctl) = true;
    if (ctl) {
      uint64_t v;
      ssize_t k = read(m_ctl, &v, sizeof v);
      (void)k;
      return ReaderWait::kAgain;  // adopted (the holder reads now), or a guest took the socket
    }
    return socket ? ReaderWait::kRead : ReaderWait::kAgain;
  }
  pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_ctl, POLLIN, 0}};
  if (poll(fds, m_ctl >= 0 ? 2 : 1, -1) < 0) return errno == EINTR ? ReaderWait::kAgain : ReaderWait::kStop;
  if (m_ctl >= 0 && (fds[1].revents & POLLIN)) {
    uint64_t v;
    ssize_t k = read(m_ctl, &v, sizeof v);
    (void)k;
    return ReaderWait::kAgain;  // adopted: the holder reads now
  }
  return fds[0].revents ? ReaderWait::kRead : ReaderWait::kAgain;
}

bool Connection::ReadAndDispatch(uint64_t& seen) {
  bool drained = false;
  for (;;) {
    WireHeader h;
    std::vector<char> body;
    ReadResult r = ReadOne(nullptr, &h, &body, &drained);
    if (r == kClosed) return false;
    if (r != kRead) return true;
    m_reads.fetch_add(1, std::memory_order_relaxed);
    seen = m_reads.load();
    Dispatch(h, body);
  }
}

void Connection::ReaderLoop() {
  if (m_accepted && !AnswerHello()) return;
  uint64_t seen = m_reads.load();
  for (;;) {
    if (!WaitWhileAdopted(seen)) break;
    const ReaderWait wait = WaitForMessages();
    if (wait == ReaderWait::kStop) break;
    if (wait == ReaderWait::kAgain) continue;
    if (!ReadAndDispatch(seen)) break;
  }
  Rundown();
}

uint64_t Connection::PutRequestHeader(std::vector<char>& buf, uint64_t oid, REFIID iid, uint32_t method,
                                      uint16_t flags) {
  WireHeader h{};
  h.magic = kWireMagic;
  h.size = static_cast<uint32_t>(buf.size() - sizeof h);
  h.type = kMsgRequest;
  h.flags = flags;
  h.method = method;
  h.callId = R().nextCall.fetch_add(1);
  h.oid = oid;
  h.iid = iid;
  std::memcpy(buf.data(), &h, sizeof h);
  return h.callId;
}

HRESULT Connection::SendDeferred(uint64_t oid, REFIID iid, uint32_t method, MarshalWriter& w, PendingCall* pc) {
  // A message this small goes into the socket whole or not at all, and the
  // socket is not waited for when another writer holds it (a large message
  // to a slow peer): the sender never blocks on the peer.
  constexpr size_t kMaxDeferred = 32 * 1024;
  std::vector<char>& buf = ProxyAccess::Buffer(w);
  if (buf.size() > kMaxDeferred) return E_PENDING;
  std::unique_lock<nv::LeanMutex> wl(m_write, std::try_to_lock);
  if (!wl.owns_lock()) return E_PENDING;
  if (!Alive()) return RPC_E_DISCONNECTED;
  // The sender may send the next call before this one's reply is in: the
  // object still gets them one at a time, in order. A collector outside a
  // single-threaded apartment reads the connection itself when it waits, or
  // takes the reply in (TakeIn): the reply needs no doorbell, and this
  // process is not woken for it.
  const bool quiet = m_lane && !pc->threadWake;
  const uint64_t callId = PutRequestHeader(buf, oid, iid, method, kFlagInTurn | (quiet ? kFlagQuietReply : 0));
  pc->conn = this;
  pc->id = callId;
  {
    std::lock_guard<nv::LeanMutex> g(m_mu);
    if (!Alive()) return RPC_E_DISCONNECTED;
    m_pending.emplace_back(callId, pc);
  }
  // Whoever reads the connection takes the reply in: the collecting thread
  // need not wake for it unless it waits for it.
  if (m_lane) {
    if (m_lane->TryWrite(m_fd, buf.data(), buf.size())) return S_OK;
    {
      std::lock_guard<nv::LeanMutex> g(m_mu);
      TakePending(m_pending, callId);
    }
    pc->conn = nullptr;
    return E_PENDING;
  }
  ssize_t n;
  do {
    n = SocketSend(m_fd, buf.data(), buf.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  const int err = errno;
  // Never half a message on the socket.
  if (n == static_cast<ssize_t>(buf.size()) || (n > 0 && SendAll(m_fd, buf.data() + n, buf.size() - n))) return S_OK;
  {
    std::lock_guard<nv::LeanMutex> g(m_mu);
    TakePending(m_pending, callId);
  }
  pc->conn = nullptr;
  if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK)) return E_PENDING;
  shutdown(m_fd, SHUT_RDWR);  // the reader runs the connection down
  return RPC_E_DISCONNECTED;
}

bool Connection::SendOut(const char* p, size_t n, bool doorbell) {
  return m_lane ? m_lane->Write(m_fd, p, n, m_alive, doorbell) : SendAll(m_fd, p, n);
}

HRESULT Connection::Request(uint64_t oid, REFIID iid, uint32_t method, MarshalWriter& w, bool oneWay,
                            PendingCall* pc) {
  if (!Alive()) return RPC_E_DISCONNECTED;
  std::vector<char>& buf = ProxyAccess::Buffer(w);
  const uint64_t callId = PutRequestHeader(buf, oid, iid, method, oneWay ? kFlagOneWay : 0);
  if (!oneWay) {
    PrepareReplyWait(pc);
    pc->conn = this;
    pc->id = callId;
    std::lock_guard<nv::LeanMutex> g(m_mu);
    if (!Alive()) return RPC_E_DISCONNECTED;
    m_pending.emplace_back(callId, pc);
  }
  // A thread that waits on its event (not in its message wait) reads the reply
  // itself. It takes the socket from the reader thread before the request
  // goes: a peer that answers at once would otherwise wake the reader thread
  // too, which then reads the reply and wakes the caller a second time.
  if (!oneWay && !pc->threadWake) {
    pc->leads = JoinGuests(pc);
    pc->guest = true;
  }
  bool sent;
  {
    std::lock_guard<nv::LeanMutex> g(m_write);
    sent = SendOut(buf.data(), buf.size());
  }
  if (!sent) {
    if (!oneWay) {
      {
        std::lock_guard<nv::LeanMutex> g(m_mu);
        TakePending(m_pending, callId);
      }
      if (pc->guest) LeaveGuests(pc);
    }
    shutdown(m_fd, SHUT_RDWR);  // the reader runs the connection down
    return RPC_E_DISCONNECTED;
  }
  if (oneWay) return S_OK;
  // A single-threaded apartment reads its replies itself from now on (and
  // once it does, asks nothing more for it).
  if (!pc->sta || !Holds(pc->sta)) AdoptForCurrentApartment();
  nv::SpinBeforeNextWait(kAnswerSpinUs);
  WaitForReply(pc);
  return S_OK;
}

void Connection::Reply(const WireHeader& request, HRESULT hr, bool stubRan, MarshalWriter* body) {
  // The caller of a quiet request takes its reply in by itself, whatever the
  // reply says (a failure before the call ran too): no doorbell wakes anybody.
  const bool doorbell = !(request.flags & kFlagQuietReply);
  WireHeader h{};
  h.magic = kWireMagic;
  h.type = kMsgReply;
  h.flags = stubRan ? kFlagStubRan : 0;
  h.method = static_cast<uint32_t>(hr);
  h.callId = request.callId;
  // The header goes into the body's room before it, or alone.
  const char* data = reinterpret_cast<const char*>(&h);
  size_t size = sizeof h;
  if (body) {
    std::vector<char>& buf = ProxyAccess::Buffer(*body);
    h.size = static_cast<uint32_t>(buf.size() - sizeof h);
    std::memcpy(buf.data(), &h, sizeof h);
    data = buf.data();
    size = buf.size();
  }
  {
    std::lock_guard<nv::LeanMutex> g(m_write);
    if (!SendOut(data, size, doorbell)) {
      shutdown(m_fd, SHUT_RDWR);
      return;
    }
  }
  // The thread goes back to its message wait, and the next call is likely near.
  if (CurrentApartment() == NvApartmentKind::SingleThreaded) nv::SpinBeforeNextWait(kAnswerSpinUs);
}

bool Connection::AddExportRefs(uint64_t oid, uint64_t n) {
  std::lock_guard<nv::LeanMutex> g(m_mu);
  if (!Alive()) return false;
  m_refs[oid] += n;
  return true;
}

uint64_t Connection::TakeExportRefs(uint64_t oid, uint64_t n) {
  std::lock_guard<nv::LeanMutex> g(m_mu);
  auto it = m_refs.find(oid);
  if (it == m_refs.end()) return 0;
  uint64_t taken = n < it->second ? n : it->second;
  it->second -= taken;
  if (it->second == 0) m_refs.erase(it);
  return taken;
}

bool Connection::AddLoan(uint64_t loan, const std::shared_ptr<Connection>& owner, uint64_t oid) {
  std::lock_guard<nv::LeanMutex> g(m_mu);
  if (!Alive()) return false;
  m_loans[loan] = {owner, oid};
  return true;
}

void Connection::EndLoan(uint64_t loan) {
  Loan l;
  {
    std::lock_guard<nv::LeanMutex> g(m_mu);
    auto it = m_loans.find(loan);
    if (it == m_loans.end()) return;
    l = std::move(it->second);
    m_loans.erase(it);
  }
  SendRelease(l.owner, l.oid, 1);
}

void Connection::Rundown() {
  PendingList pending;
  std::unordered_map<uint64_t, uint64_t> refs;
  std::unordered_map<uint64_t, Loan> loans;
  {
    std::lock_guard<nv::LeanMutex> g(m_mu);
    if (!m_alive.exchange(false)) return;
    pending.swap(m_pending);
    refs.swap(m_refs);
    loans.swap(m_loans);
  }
  shutdown(m_fd, SHUT_RDWR);
  // Whoever sleeps on the lane, here or there, looks again and finds it closed.
  if (m_lane) m_lane->WakeAll();
  {
    std::lock_guard<std::mutex> g(m_rmu);
    if (m_adopted) ReclaimLocked();
  }
  m_rcv.notify_all();
  // Calls in flight: the other side may or may not have run them.
  for (auto& [id, pc] : pending) Complete(pc, RPC_E_SERVER_DIED);
  // What the peer held goes back, as if it had released it.
  for (auto& [oid, n] : refs) ReleaseExportRefs(oid, n);
  for (auto& [id, l] : loans) SendRelease(l.owner, l.oid, 1);
  std::lock_guard<std::mutex> g(R().mu);
  auto it = R().conns.find(m_peer);
  if (it != R().conns.end() && it->second.get() == this) R().conns.erase(it);
}

void Connection::Dispatch(WireHeader& h, std::vector<char>& body, const Apartment* here) {
  if (h.type == kMsgReply) {
    PendingCall* pc;
    {
      std::lock_guard<nv::LeanMutex> g(m_mu);
      pc = TakePending(m_pending, h.callId);
    }
    if (!pc) return;
    pc->reply = h;
    pc->body = std::move(body);
    Complete(pc, S_OK);
    return;
  }
  if (h.type != kMsgRequest) return;
  if (h.oid == 0) {
    HandleSystem(h, body);
    return;
  }
  const bool inTurn = (h.flags & kFlagInTurn) != 0;
  // A call in turn that got its object's turn here keeps it until it returns.
  bool turnHeld = false;
  if (here && here->queued.load(std::memory_order_acquire) == 0 && (!inTurn || (turnHeld = TakeTurn(h.oid)))) {
    // Read by the apartment's own thread with nothing queued before it: the
    // call runs now, where it would have been served next anyway.
    CallCache& cc = here->cache;
    if (cc.obj && cc.oid == h.oid && cc.iid == h.iid) {
      if (TryPin(cc.obj)) {
        ServeCall(h, body, cc.obj, cc.itf, cc.m);
        if (turnHeld) NextInTurn(h.oid);
        return;
      }
      cc.Forget();  // gone: the table says what to answer
    }
    IUnknown* itf = nullptr;
    const Marshaller* m = nullptr;
    ExportedObject* obj = nullptr;
    {
      std::lock_guard<std::mutex> g(R().mu);
      auto it = R().objects.find(h.oid);
      if (it != R().objects.end() && it->second->apt.get() == here) {
        obj = it->second;
        obj->life.fetch_add(2, std::memory_order_relaxed);  // listed: in the table
        for (auto& i : obj->itfs)
          if (i.iid == h.iid) {
            itf = i.p;
            m = i.m;
          }
        if (itf && cc.obj != obj) obj->holds.fetch_add(1, std::memory_order_relaxed);
      }
    }
    if (obj) {
      if (itf) {
        if (cc.obj != obj) {
          cc.Forget();
          cc.obj = obj;
        }
        cc.oid = h.oid;
        cc.iid = h.iid;
        cc.itf = itf;
        cc.m = m;
      }
      ServeCall(h, body, obj, itf, m);
      if (turnHeld) NextInTurn(h.oid);
      return;
    }
  }
  ExportedObject* obj = Pin(h.oid);
  if (!obj) {
    Reply(h, CO_E_OBJNOTCONNECTED, false, nullptr);
    if (turnHeld) NextInTurn(h.oid);
    return;
  }
  auto call = std::make_shared<IncomingCall>(IncomingCall{h, std::move(body)});
  if (inTurn && !turnHeld) {
    std::lock_guard<std::mutex> g(m_turnMu);
    auto [it, first] = m_turns.try_emplace(h.oid);
    if (!first) {
      // Another runs: this one waits for it to return.
      it->second.emplace_back(std::move(call), obj);
      return;
    }
  }
  if (!PostCall(call, obj) && inTurn) NextInTurn(h.oid);
}

bool Connection::TakeTurn(uint64_t oid) {
  std::lock_guard<std::mutex> g(m_turnMu);
  return m_turns.try_emplace(oid).second;
}

bool Connection::PostCall(const std::shared_ptr<IncomingCall>& call, ExportedObject* obj) {
  auto self = shared_from_this();
  bool posted = Post(obj->apt, [self, call, obj](bool run) {
    const WireHeader& h = call->h;
    const bool inTurn = (h.flags & kFlagInTurn) != 0;
    if (!run) {
      self->Reply(h, RPC_E_DISCONNECTED, false, nullptr);
      Unpin(obj, true);
      if (inTurn) self->NextInTurn(h.oid);
      return;
    }
    IUnknown* itf = nullptr;
    const Marshaller* m = nullptr;
    {
      std::lock_guard<std::mutex> g(R().mu);
      for (auto& i : obj->itfs)
        if (i.iid == h.iid) {
          itf = i.p;
          m = i.m;
        }
    }
    self->ServeCall(h, call->body, obj, itf, m);
    if (itf) self->AdoptForCurrentApartment();
    if (inTurn) self->NextInTurn(h.oid);
  });
  if (!posted) {
    Reply(call->h, RPC_E_DISCONNECTED, false, nullptr);
    Unpin(obj, false);
  }
  return posted;
}

namespace {
// The call the thread's stub serves now (see AnswerLater).
struct ServedCall {
  Connection* conn;
  const WireHeader* request;
  bool answerTaken;
};
thread_local ServedCall* t_served = nullptr;
}  // namespace

LaterAnswer TakeServedAnswer() {
  LaterAnswer answer;
  ServedCall* served = t_served;
  if (!served || served->answerTaken) return answer;
  auto call = std::make_unique<LaterCall>();
  call->conn = SharedOf(served->conn);
  if (!call->conn) return answer;
  call->request = *served->request;
  served->answerTaken = true;
  ProxyAccess::Call(answer) = std::move(call);
  return answer;
}

void Connection::ServeCall(const WireHeader& h, const std::vector<char>& body, ExportedObject* obj, IUnknown* itf,
                           const Marshaller* m) {
  if (!itf) {
    Reply(h, E_NOINTERFACE, false, nullptr);
    Unpin(obj, true);
    return;
  }
  MarshalReader in = ProxyAccess::MakeReader(body.data(), body.size(), this);
  MarshalWriter out = ProxyAccess::MakeWriter(this);
  HRESULT hr;
  // The stub may take the answer over (AnswerLater). Calls served inside
  // it (its waits serve the thread) each have their own.
  ServedCall served{this, &h, false};
  ServedCall* const outer = std::exchange(t_served, &served);
  try {
    hr = InvokeStub(m, itf, h.method, in, out);
  } catch (...) {
    hr = RPC_E_SERVERFAULT;
  }
  t_served = outer;
  if (served.answerTaken) {
    ProxyAccess::Abort(out);
    Unpin(obj, true);
    return;
  }
  // A call sent without waiting has no [out] values: its quiet reply is a
  // header, whole in the lane at once for the caller to take in.
  if (FAILED(out.Status())) {
    ProxyAccess::Abort(out);
    Reply(h, out.Status(), true, nullptr);
  } else {
    Reply(h, hr, true, &out);
  }
  Unpin(obj, true);
}

void Connection::NextInTurn(uint64_t oid) {
  for (;;) {
    std::pair<std::shared_ptr<IncomingCall>, ExportedObject*> next;
    {
      std::lock_guard<std::mutex> g(m_turnMu);
      auto it = m_turns.find(oid);
      if (it == m_turns.end()) return;
      if (it->second.empty()) {
        m_turns.erase(it);
        return;
      }
      next = std::move(it->second.front());
      it->second.pop_front();
    }
    // A call that is not posted was answered: the one after it goes.
    if (PostCall(next.first, next.second)) return;
  }
}

HRESULT Connection::SysAddRef(MarshalReader& in) {
  uint64_t oid, n;
  if (!in.U8(&oid) || !in.U8(&n) || n == 0 || n > 0xFFFF) return RPC_E_INVALID_DATA;
  HRESULT hr = CO_E_OBJNOTCONNECTED;
  {
    std::lock_guard<std::mutex> g(R().mu);
    auto it = R().objects.find(oid);
    if (it != R().objects.end()) {
      it->second->refs += n;
      hr = S_OK;
    }
  }
  if (SUCCEEDED(hr) && !AddExportRefs(oid, n)) {
    ReleaseExportRefs(oid, n);
    hr = RPC_E_DISCONNECTED;
  }
  return hr;
}

HRESULT Connection::SysQueryInterface(const WireHeader& h, MarshalReader& in) {
  uint64_t oid;
  IID iid;
  if (!in.U8(&oid) || !in.Guid(&iid)) return RPC_E_INVALID_DATA;
  ExportedObject* obj = Pin(oid);
  if (!obj) return CO_E_OBJNOTCONNECTED;
  auto self = shared_from_this();
  const WireHeader request = h;
  if (!Post(obj->apt, [self, obj, iid, request](bool run) {
        self->Reply(request, run ? EnsureInterface(obj, iid) : RPC_E_DISCONNECTED, false, nullptr);
        Unpin(obj, true);
        if (run) self->AdoptForCurrentApartment();
      })) {
    Unpin(obj, false);
    return RPC_E_DISCONNECTED;
  }
  return S_OK;
}

HRESULT Connection::SysGetClassObject(const WireHeader& h, MarshalReader& in) {
  CLSID clsid;
  IID iid;
  if (!in.Guid(&clsid) || !in.Guid(&iid)) return RPC_E_INVALID_DATA;
  IUnknown* punk = nullptr;
  AptPtr apt;
  HRESULT hr = FindPublishedClass(clsid, &punk, &apt);
  if (FAILED(hr)) return hr;
  NV_ASSERT(punk != nullptr, "a published class gives its class object");
  auto self = shared_from_this();
  const WireHeader request = h;
  if (!Post(apt, [self, punk, iid, request](bool run) {
        if (!run) {
          self->Reply(request, CO_E_SERVER_STOPPING, false, nullptr);
        } else {
          MarshalWriter out = ProxyAccess::MakeWriter(self.get());
          if (out.Interface(punk, iid)) {
            self->Reply(request, S_OK, false, &out);
          } else {
            ProxyAccess::Abort(out);
            self->Reply(request, out.Status(), false, nullptr);
          }
        }
        punk->Release();
        if (run) self->AdoptForCurrentApartment();
      })) {
    punk->Release();
    return CO_E_SERVER_STOPPING;
  }
  return S_OK;
}

void Connection::HandleSystem(WireHeader& h, std::vector<char>& body) {
  NV_ASSERT(h.type == kMsgRequest && h.oid == 0, "a request to the connection itself");
  MarshalReader in = ProxyAccess::MakeReader(body.data(), body.size(), this);
  const bool oneWay = (h.flags & kFlagOneWay) != 0;
  auto answer = [&](HRESULT hr) {
    if (!oneWay) Reply(h, hr, false, nullptr);
  };
  switch (h.method) {
    case kSysRelease: {
      uint64_t oid, n;
      if (in.U8(&oid) && in.U8(&n)) ReleaseExportRefs(oid, TakeExportRefs(oid, n));
      return;
    }
    case kSysReleaseLoan: {
      uint64_t loan;
      if (in.U8(&loan)) EndLoan(loan);
      return;
    }
    case kSysAddRef:
      return answer(SysAddRef(in));
    case kSysQueryInterface:
      // Answered by the object's apartment once posted there.
      if (HRESULT hr = SysQueryInterface(h, in); hr != S_OK) answer(hr);
      return;
    case kSysGetClassObject:
      // Answered by the class's apartment once posted there.
      if (HRESULT hr = SysGetClassObject(h, in); hr != S_OK) answer(hr);
      return;
    default:
      return answer(RPC_E_INVALIDMETHOD);
  }
}

}  // namespace nv::com::detail

namespace nv::com {

DeferredReply::DeferredReply() : m_call(std::make_unique<detail::PendingCall>()) {
  detail::PrepareReplyWait(m_call.get());
  m_call->sta = nullptr;  // the apartment may end before the reply is collected
}

DeferredReply::~DeferredReply() {
  if (Outstanding()) Collect();
}

bool DeferredReply::Outstanding() const { return m_conn != nullptr; }

bool DeferredReply::Arrived() const { return m_conn && m_call->done.load(std::memory_order_acquire); }

bool DeferredReply::TakeIn() {
  if (!m_conn) return false;
  if (!m_call->done.load(std::memory_order_acquire)) m_conn->TakeQuietReplies();
  return Arrived();
}

HRESULT DeferredReply::Collect() {
  if (!m_conn) return E_UNEXPECTED;
  detail::PendingCall* pc = m_call.get();
  if (!pc->done.load(std::memory_order_acquire)) detail::WaitForReply(pc);
  const HRESULT hr = FAILED(pc->failure) ? pc->failure : static_cast<HRESULT>(pc->reply.method);
  // Ready for the next call; the thread's wake stays what it was.
  pc->done.store(false, std::memory_order_relaxed);
  pc->failure = S_OK;
  pc->reply = {};
  pc->body.clear();
  pc->conn = nullptr;
  pc->guest = pc->leads = false;
  m_conn.reset();
  return hr;
}

HRESULT SendWithoutWaiting(DeferredReply& reply, const std::function<HRESULT()>& call) {
  if (reply.Outstanding()) return E_PENDING;  // one call at a time
  detail::t_deferred = &reply;
  HRESULT hr = call();
  detail::t_deferred = nullptr;
  return hr;
}

LaterAnswer AnswerLater() { return detail::TakeServedAnswer(); }

LaterAnswer::LaterAnswer() = default;
LaterAnswer::LaterAnswer(LaterAnswer&& other) noexcept = default;

LaterAnswer& LaterAnswer::operator=(LaterAnswer&& other) noexcept {
  if (this != &other) {
    // An answer replaced unsent goes as one dropped.
    LaterAnswer dropped(std::move(*this));
    m_call = std::move(other.m_call);
  }
  return *this;
}

LaterAnswer::~LaterAnswer() {
  if (!m_call) return;
  // Never answered: the caller hears what a server that went away tells it.
  std::unique_ptr<detail::LaterCall> call = std::move(m_call);
  if (call->conn->Alive()) call->conn->Reply(call->request, RPC_E_DISCONNECTED, false, nullptr);
}

void LaterAnswer::Send(HRESULT hr, CallbackRef<void(MarshalWriter&)> out) {
  if (!m_call) return;
  std::unique_ptr<detail::LaterCall> call = std::move(m_call);
  detail::Connection* conn = call->conn.get();
  if (!conn->Alive()) return;
  MarshalWriter w = detail::ProxyAccess::MakeWriter(conn);
  if (out) out(w);
  if (FAILED(w.Status())) {
    detail::ProxyAccess::Abort(w);
    conn->Reply(call->request, w.Status(), true, nullptr);
  } else {
    conn->Reply(call->request, hr, true, &w);
  }
}

bool IsProxy(IUnknown* p) {
  if (!p) return false;
  detail::ProxyManager* pm = detail::AsProxy(p);
  if (!pm) return false;
  pm->Release();
  return true;
}

ProxyBase::~ProxyBase() = default;

IUnknown* ProxyBase::Outer() const { return m_manager; }

HRESULT ProxyBase::Call(ULONG method, CallbackRef<void(MarshalWriter&)> in, CallbackRef<bool(MarshalReader&)> out) {
  if (!m_manager) return E_UNEXPECTED;
  return detail::ManagerCall(m_manager, m_iid, method, in, out);
}

}  // namespace nv::com

STDAPI CoDisconnectObject(LPUNKNOWN pUnk, DWORD) { return nv::com::detail::DisconnectObject(pUnk); }

namespace {
// The connection of proxy p (null when p is not a proxy).
nv::com::detail::ConnPtr ProxyConnection(IUnknown* p) {
  nv::com::detail::ProxyManager* pm = p ? nv::com::detail::AsProxy(p) : nullptr;
  if (!pm) return nullptr;
  nv::com::detail::ConnPtr c = pm->conn;
  pm->Release();
  return c;
}
}  // namespace

namespace nv::com::control {

ULONG ProxyDoorbells(IUnknown* p) {
  const nv::com::detail::ConnPtr c = ProxyConnection(p);
  return c ? static_cast<ULONG>(c->DoorbellsRung()) : 0;
}

ULONG ProxyDoorbellsWaiting(IUnknown* p) {
  const nv::com::detail::ConnPtr c = ProxyConnection(p);
  int n = 0;
  // Over a lane the socket carries nothing but doorbells.
  if (!c || !c->HasLane() || ioctl(c->Fd(), FIONREAD, &n) != 0) return 0;
  return static_cast<ULONG>(n);
}

BOOL ProxyUsesLane(IUnknown* p) {
  const nv::com::detail::ConnPtr c = ProxyConnection(p);
  return c && c->HasLane() ? TRUE : FALSE;
}

}  // namespace nv::com::control
