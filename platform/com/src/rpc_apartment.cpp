// Apartments for calls from other processes: the queue of incoming calls of
// a single-threaded apartment's thread, the worker threads of the
// multithreaded apartment, and the wait of an outgoing call.
//
// A single-threaded apartment's calls are served on its own thread by every
// wait of that thread that serves input: its message loop, a modal loop, and
// the wait of its own outgoing calls (so a server can call back into a
// client while the client waits for that server). The thread's message
// queue consults the apartment as a source of incoming work.
#include "rpc.h"
#include "activation.h"

#include <com/runtime.h>

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include <win/userwait.h>

namespace nv::com::detail {

namespace {

// A job queued while this looks wakes the thread after (Post), so the count
// read without the lock loses none.
bool HasJobs(Apartment* a) { return a->queued.load(std::memory_order_acquire) != 0; }

// (a->mu held) The thread is about to look at or sleep on its epoll: the held
// sockets no guest reads are in it (see Connection::HolderEpollLocked).
void FillEpollLocked(Apartment* a) {
  for (auto& [fd, c] : a->held)
    if (!c->GuestLeads()) c->HolderEpollLocked(a, true);
}

// Looks for messages on the held connections (into a->ready). With one
// connection, the usual case, the look is the read itself, and replies read
// complete their calls at once: a thread waiting for one needs no serving
// pass. True when messages wait or replies were taken.
bool Probe(Apartment* a) {
  if (a->ep < 0) return false;
  std::shared_ptr<Connection> only;
  size_t count;
  // (`polled` changes on this thread only.)
  if (a->polled && a->polledStamp == a->heldStamp.load(std::memory_order_acquire)) {
    count = 1;
    only = a->polled;
  } else {
    std::lock_guard<std::mutex> g(a->mu);
    count = a->held.size();
    if (count == 1) only = a->held.begin()->second;
    else FillEpollLocked(a);
  }
  if (count == 0) return false;
  if (only) {
    // A reply waiter reads it now; what it leaves wakes the epoll when it goes.
    if (only->GuestLeads()) return false;
    a->probedAt = std::chrono::steady_clock::now();
    bool drained = false, took = false;
    WireHeader reply;
    std::vector<char> body;
    const Connection::ReadResult r = only->Fill(a, &drained, &reply, &body, &took);
    if (r == Connection::kNothing) return false;
    if (took) {
      only->TakeReplies(a, reply, body);
      GiveBuffer(std::move(body));  // unless the reply's call took it
    }
    // Data, a closed socket or a connection taken back: reading sorts each out.
    if (r != Connection::kRead || only->Buffered() || !drained) {
      a->ready.emplace_back(std::move(only), drained);
      return true;
    }
    // Replies only, and the socket empty after them: the next look may trust that.
    a->quiet = true;
    return took;
  }
  // What came through a lane while its reader slept on the lane's bell sent
  // no doorbell: the lanes are asked as well as the epoll.
  {
    std::lock_guard<std::mutex> g(a->mu);
    for (auto& [fd, c] : a->held)
      if (!c->GuestLeads() && c->LaneHolds()) a->ready.emplace_back(c, false);
  }
  epoll_event evs[16];
  a->probedAt = std::chrono::steady_clock::now();
  int n = epoll_wait(a->ep, evs, 16, 0);
  for (int i = 0; i < n; ++i) {
    std::shared_ptr<Connection> c;
    {
      std::lock_guard<std::mutex> g(a->mu);
      auto it = a->held.find(evs[i].data.fd);
      if (it != a->held.end()) c = it->second;
    }
    if (!c) epoll_ctl(a->ep, EPOLL_CTL_DEL, evs[i].data.fd, nullptr);
    else if (std::none_of(a->ready.begin(), a->ready.end(), [&](auto& r) { return r.first == c; }))
      a->ready.emplace_back(std::move(c), false);
  }
  return !a->ready.empty();
}

// Whether `has` is true of a held connection: the one the thread's wait
// polls without the lock while it is still the only one, else each under it.
template <class Has>
bool AnyHeld(Apartment* a, Has has) {
  if (a->polled && a->polledStamp == a->heldStamp.load(std::memory_order_acquire)) return has(*a->polled);
  std::lock_guard<std::mutex> g(a->mu);
  for (auto& [fd, c] : a->held)
    if (has(*c)) return true;
  return false;
}

// A held connection's lane has messages (which no doorbell may announce).
bool AnyLaneHolds(Apartment* a) {
  return AnyHeld(a, [](const Connection& c) { return c.LaneHolds(); });
}

// Messages waiting on a connection the apartment holds.
bool HeldReady(Apartment* a) {
  if (!a->ready.empty()) return true;
  if (a->quiet) {
    a->quiet = false;
    if (!AnyLaneHolds(a)) return false;
  }
  return Probe(a);
}

bool HasWork(Apartment* a) { return HasJobs(a) || HeldReady(a); }

// How long PeekMessage trusts the lanes alone: what comes on a held socket
// itself (a hang-up, the messages of a connection without a lane) is found
// by the thread's next wait, or by a look at the sockets this often.
constexpr std::chrono::milliseconds kPeekProbe{1};

// PeekMessage's look for work, without a system call: calls queued or read,
// messages read into a connection's buffer or waiting in its lane, a held
// connection without a lane; the sockets once they were last asked long
// enough ago. True: HasWork decides.
bool MayHaveWork(Apartment* a) {
  if (HasJobs(a) || !a->ready.empty()) return true;
  if (std::chrono::steady_clock::now() - a->probedAt >= kPeekProbe) return true;
  return AnyHeld(a, [](const Connection& c) { return !c.HasLane() || c.Buffered(); });
}

// Reads what waits on a held connection; stops watching it when it was
// taken back meanwhile (or closed).
void DrainHeld(Apartment* a, const std::shared_ptr<Connection>& c, bool drained, bool* any) {
  if (c->DrainAsHolder(a, &drained, any) != Connection::kNotHolder) return;
  std::lock_guard<std::mutex> g(a->mu);
  c->LeaveHeldLocked(a);
}

// Reads what waits on the held connections: replies complete their calls,
// calls for this apartment run or join its queue.
bool ReadHeld(Apartment* a) {
  bool any = false;
  // Replies the look itself took count as read.
  if (a->ready.empty() && Probe(a) && a->ready.empty()) any = true;
  // Taken out, as reading may serve calls whose waits look again; the list's
  // memory goes back for the next look.
  auto ready = std::move(a->ready);
  a->ready.clear();
  for (auto& [c, drained] : ready) DrainHeld(a, c, drained, &any);
  ready.clear();
  if (a->ready.empty()) a->ready.swap(ready);
  // Every held socket was found empty just now (read to the end, or not
  // readable when asked).
  a->quiet = true;
  return any;
}

// Runs the calls queued for the apartment (on its thread). Calls that arrive
// while one runs wait for it, unless it waits itself and serves them.
bool ServeJobs(Apartment* a) {
  bool any = false;
  while (HasJobs(a)) {
    std::function<void(bool)> job;
    {
      std::lock_guard<std::mutex> g(a->mu);
      if (a->jobs.empty()) break;
      job = std::move(a->jobs.front());
      a->jobs.pop_front();
      a->queued.store(a->jobs.size(), std::memory_order_release);
    }
    job(true);
    any = true;
  }
  return any;
}

// Everything incoming for the apartment. `untilEmpty`: until nothing is
// left; else what waits now and the calls it brings, for a caller that looks
// again before it sleeps anyway (the thread's message wait). The caller
// holds the apartment: a call served here may end it.
bool ServeAll(Apartment* a, bool untilEmpty) {
  bool any = ReadHeld(a);
  while (ServeJobs(a)) {
    any = true;
    // Running calls takes time (and may wait): look at the sockets again after.
    if (untilEmpty) ReadHeld(a);
  }
  return any;
}

// The apartment ends: its connections go back to their reader threads, and
// calls that can no longer run still answer (with a failure).
void EndApartment(const AptPtr& a) {
  std::deque<std::function<void(bool)>> left;
  std::unordered_map<int, std::shared_ptr<Connection>> held;
  std::shared_ptr<Connection> polled;
  int ep;
  {
    std::lock_guard<std::mutex> g(a->mu);
    a->alive = false;
    left.swap(a->jobs);
    a->queued.store(0, std::memory_order_release);
    held.swap(a->held);
    a->heldStamp.fetch_add(1, std::memory_order_release);
    polled.swap(a->polled);
    ep = a->ep;
    a->ep = -1;
  }
  a->ready.clear();
  a->quiet = false;
  a->cache.Forget();
  for (auto& [fd, c] : held) c->Unadopt(a.get());
  if (ep >= 0) close(ep);
  for (auto& job : left) job(false);
}

// Wake mask of an outgoing call's wait outside a single-threaded apartment:
// none of the message queue's bits, so only the call's own hook answers.
constexpr DWORD kReplyWake = 0x40000000;

struct ThreadState {
  AptPtr sta;       // the thread's single-threaded apartment, once it serves
  int cookie = 0;   // its registration with the thread's wait
  RefPtr<EventObject> event;
  ~ThreadState() {
    if (!sta) return;
    // The window manager's state of the thread may end after this one, its
    // watch still pointing at the apartment that ends here.
    nv::SetSpinWatch({});
    EndApartment(sta);
  }
};

thread_local ThreadState t_state;

// What the thread's wait polls: the one held socket itself (the usual case;
// one wake-up hop less than through the epoll), else the epoll of them all.
// A connection on which a thread of the multithreaded apartment waits for a
// reply is out of the epoll meanwhile (the waiter reads it), so its replies
// wake only their waiter; the epoll is polled while that may be so.
int PollFd(void* ctx) {
  auto* a = static_cast<Apartment*>(ctx);
  // The same single connection as last time: no lock.
  if (a->polled && a->polledStamp == a->heldStamp.load(std::memory_order_acquire) && !a->polled->GuestLeads())
    return a->polled->Fd();
  std::shared_ptr<Connection> old;  // let go of outside the lock
  std::lock_guard<std::mutex> g(a->mu);
  a->polledStamp = a->heldStamp.load(std::memory_order_relaxed);
  if (a->held.size() == 1 && !a->held.begin()->second->GuestLeads()) {
    // Kept open while polled, whoever lets go of the connection meanwhile.
    if (a->polled != a->held.begin()->second) old = std::exchange(a->polled, a->held.begin()->second);
    a->polled->HolderEpollLocked(a, false);  // left from a time with several
    a->pollsEp = false;
    return a->polled->Fd();
  }
  old = std::move(a->polled);
  FillEpollLocked(a);
  a->pollsEp = true;
  return a->ep;
}

void EnsureServing() {
  ThreadState& t = t_state;
  if (t.sta) return;
  auto a = std::make_shared<Apartment>();
  a->sta = true;
  a->tid = GetCurrentThreadId();
  a->ep = epoll_create1(EPOLL_CLOEXEC);
  // Above every connection's number: the keys of the thread's waits differ.
  static std::atomic<uint64_t> nextEpKey{uint64_t(1) << 62};
  a->epKey = nextEpKey.fetch_add(1, std::memory_order_relaxed);
  t.sta = a;
  nv::IncomingWork work;
  work.pending = [](void* ctx) { return HasWork(static_cast<Apartment*>(ctx)); };
  work.mayBePending = [](void* ctx) { return MayHaveWork(static_cast<Apartment*>(ctx)); };
  work.serve = [](void* ctx) {
    // A call served here may end the apartment (CoUninitialize from inside
    // it), and the last reference may go with the call: the pass holds the
    // apartment, which has nothing left to serve once it ended.
    const AptPtr hold = t_state.sta;
    if (hold.get() == ctx) ServeAll(hold.get(), false);
  };
  work.pollFd = &PollFd;
  work.keyedFd = [](void* ctx, uint64_t* key) {
    auto* a = static_cast<Apartment*>(ctx);
    const int fd = PollFd(ctx);
    // Connections are numbered from 1; the apartment's epoll lasts as long
    // as the apartment.
    *key = fd == a->ep ? a->epKey : a->polled->Id();
    return fd;
  };
  work.sleep = [](void* ctx, bool (*idle)(void*), void* idleCtx) {
    auto* a = static_cast<Apartment*>(ctx);
    // The one held connection keyedFd just chose (own thread).
    if (!a->polled || a->polledStamp != a->heldStamp.load(std::memory_order_acquire)) return -1;
    return a->polled->SleepOnLane(a, idle, idleCtx);
  };
  // While the thread's serving wait spins it looks at the lanes of the
  // connections it reads: their peers then send no doorbells, which cost
  // both sides system calls.
  nv::SpinWatch& watch = work.spinWatch;
  watch.declare = [](void* ctx) {
    auto* a = static_cast<Apartment*>(ctx);
    std::lock_guard<std::mutex> g(a->mu);
    for (auto& [fd, c] : a->held) {
      // In the list before it is declared to. A list that cannot grow
      // declares nothing more: a lane not looked at gets its doorbells.
      try {
        a->looking.push_back(c);
      } catch (const std::bad_alloc&) {
        break;
      }
      if (!c->StartLookingAtLane(a)) a->looking.pop_back();
    }
  };
  watch.look = [](void* ctx) {
    auto* a = static_cast<Apartment*>(ctx);
    return std::any_of(a->looking.begin(), a->looking.end(), [a](auto& c) { return c->LookAtLane(a); });
  };
  watch.undeclare = [](void* ctx) {
    auto* a = static_cast<Apartment*>(ctx);
    bool any = false;
    for (auto& c : a->looking) any = c->StopLookingAtLane(a) || any;
    a->looking.clear();
    return any;
  };
  watch.ctx = a.get();
  work.ctx = a.get();
  t.cookie = nv::AddIncomingWork(work);
}

// ---- the multithreaded apartment's workers ---------------------------------------

struct Pool {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void(bool)>> jobs;
  size_t idle = 0;
  size_t threads = 0;
};

Pool& P() {
  static Pool* p = new Pool;  // workers may outlive static destruction
  return *p;
}

constexpr size_t kMaxWorkers = 64;

void Worker() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Pool& p = P();
  std::unique_lock<std::mutex> g(p.mu);
  for (;;) {
    if (p.jobs.empty()) {
      ++p.idle;
      bool got = p.cv.wait_for(g, std::chrono::seconds(30), [&] { return !p.jobs.empty(); });
      --p.idle;
      if (!got) break;
    }
    auto job = std::move(p.jobs.front());
    p.jobs.pop_front();
    g.unlock();
    job(true);
    g.lock();
  }
  --p.threads;
  g.unlock();
  CoUninitialize();
}

}  // namespace

const AptPtr& MultiThreadedApartment() {
  static AptPtr* mta = new AptPtr(std::make_shared<Apartment>());
  return *mta;
}

const AptPtr& ExportApartment() {
  if (CurrentApartment() == NvApartmentKind::SingleThreaded) {
    EnsureServing();
    return t_state.sta;
  }
  return MultiThreadedApartment();
}

bool Post(const AptPtr& apt, std::function<void(bool)> job) {
  if (apt->sta) {
    {
      std::lock_guard<std::mutex> g(apt->mu);
      if (!apt->alive) return false;
      apt->jobs.push_back(std::move(job));
      apt->queued.store(apt->jobs.size(), std::memory_order_release);
    }
    // The apartment's own thread (reading a held connection) serves it next anyway.
    if (apt->tid != GetCurrentThreadId()) nv::SignalThreadWake(apt->tid);
    return true;
  }
  Pool& p = P();
  bool spawn = false;
  {
    std::lock_guard<std::mutex> g(p.mu);
    p.jobs.push_back(std::move(job));
    // Every queued call needs a thread of its own: a worker blocked in an
    // outgoing call may be waiting for exactly the call queued behind it.
    if (p.jobs.size() > p.idle && p.threads < kMaxWorkers) {
      ++p.threads;
      spawn = true;
    }
  }
  if (spawn) {
    try {
      std::thread(Worker).detach();
    } catch (...) {
      std::lock_guard<std::mutex> g(p.mu);
      --p.threads;
    }
  }
  p.cv.notify_one();
  return true;
}

void LeaveSingleThreadedApartment() {
  ThreadState& t = t_state;
  if (!t.sta) return;
  nv::RemoveIncomingWork(t.cookie);
  t.cookie = 0;
  AptPtr a = std::move(t.sta);
  EndApartment(a);
}

void EndSingleThreadedApartment() {
  AptPtr a = t_state.sta;
  if (!a) return;
  LeaveSingleThreadedApartment();
  DisconnectApartment(a.get());
}

void PrepareReplyWait(PendingCall* pc) {
  pc->tid = GetCurrentThreadId();
  // A single-threaded apartment waits in its message wait: the reply wakes
  // the thread (or is read by it).
  if (CurrentApartment() == NvApartmentKind::SingleThreaded) {
    pc->threadWake = true;
    pc->sta = t_state.sta.get();
    return;
  }
  ThreadState& t = t_state;
  if (!t.event) t.event = RefPtr<EventObject>::Adopt(new EventObject(false, false));
  pc->event = t.event;
}

namespace {

// The usual wait of a single-threaded apartment's call: the apartment holds
// the call's connection, the only one it holds, and nothing else waits for
// the thread. It sleeps on that socket and its wake alone and reads the reply
// itself. True when it read something; false when anything else may need the
// thread (a call came in, a message was sent, work was queued, a wake): the
// full serving wait then takes over, and looks at everything.
bool WaitForReplyDirect(Apartment* a, PendingCall* pc) {
  Connection* c = pc->conn;
  // `polled` is the one held connection while the stamp stays (own thread).
  if (!c || a->polled.get() != c || a->polledStamp != a->heldStamp.load(std::memory_order_acquire) ||
      c->GuestLeads() || !a->ready.empty())
    return false;
  struct Look {
    Apartment* a;
    PendingCall* pc;
  } look{a, pc};
  auto idle = [](void* p) {
    auto* l = static_cast<Look*>(p);
    // Complete sets done before it wakes the thread; Post counts a job first.
    return !l->pc->done.load() && !HasJobs(l->a);
  };
  auto sleep = [](void* p, bool (*idle)(void*), void* ctx) {
    auto* l = static_cast<Look*>(p);
    return l->pc->conn->SleepOnLane(l->a, idle, ctx);
  };
  if (!nv::WaitServingForAnswer(c->Fd(), c->Id(), idle, &look, c->HasLane() ? +sleep : nullptr, &look))
    return false;
  // Its own reply alone, the usual answer, is taken at once. Else replies
  // complete their calls here, and anything else goes to a->ready.
  if (!c->TakeOwnReply(a, pc)) Probe(a);
  return true;
}

}  // namespace

void WaitForReply(PendingCall* pc) {
  auto done = [pc] { return pc->done.load(std::memory_order_acquire); };
  if (CurrentApartment() == NvApartmentKind::SingleThreaded) {
    Apartment* a = pc->sta;
    if (!a) {
      EnsureServing();
      a = t_state.sta.get();
    }
    while (!done() && WaitForReplyDirect(a, pc)) {
    }
    // The thread's message wait serves calls and messages meanwhile; the
    // reply's wake of this thread (or reading it here) ends it.
    while (!done()) nv::WaitServing(0, nullptr, 0, INFINITE, 0, done);
    return;
  }
  Waitable* objs[1] = {pc->event.Get()};
  if (!pc->conn) {
    while (!done()) nv::WaitObjects(1, objs, 0, INFINITE, 0);
    return;
  }
  // The thread polls the connection itself for the time of the call and,
  // when it becomes readable, reads it (outside the wait: reading dispatches,
  // and dispatching may run anything). The reader thread may get there
  // first; then the event wakes us. The hook's first look comes before any
  // poll: there is nothing to read yet that the poll would not report.
  struct Guest {
    Connection* conn;
    PendingCall* pc;
    bool polled;
    bool readable;
  } guest{pc->conn, pc, false, false};
  nv::WakeHook hook;
  hook.ready = [](void* ctx, DWORD, DWORD) {
    auto* g = static_cast<Guest*>(ctx);
    // Messages in the lane came while a holder slept on it (no doorbell).
    g->readable = g->polled || g->conn->LaneHolds();
    g->polled = false;
    // Or another reader took the reply in (see Complete).
    return g->readable || g->pc->done.load();
  };
  hook.pollFd = [](void* ctx) {
    auto* g = static_cast<Guest*>(ctx);
    g->polled = true;
    return g->conn->Fd();
  };
  hook.ctx = &guest;
  // Only the lead guest watches the socket; the others sleep on their event,
  // which the reader of their reply sets (or the leader that goes, to pass
  // the lead on).
  Connection* conn = pc->conn;
  bool leads = pc->guest ? pc->leads : conn->JoinGuests(pc);
  // The thread that prepared the call waits for it (the usual case): the
  // lead then sleeps on its thread's wake and the socket alone, a wait that
  // takes no kernel lock. A reply another thread reads completes the call
  // with that wake too.
  const bool own = pc->tid == GetCurrentThreadId();
  int cookie = -1;
  int which = 0;
  while (!done()) {
    if (leads && own) {
      // The thread's other hooks answer no wait for a reply. The socket
      // stays in the thread's set between calls; its own reply alone, the
      // usual answer, is taken at once.
      const int fd = conn->Fd();
      const uint64_t key = conn->Id();
      auto idle = [](void* p) { return !static_cast<PendingCall*>(p)->done.load(); };
      int slept = conn->SleepOnLane(nullptr, idle, pc);
      if (slept < 0) slept = nv::WaitReadableOrWake(&fd, &key, 1, idle, pc) == 0 ? 1 : 0;
      if (slept == 1 && !done() && !conn->TakeOwnReply(nullptr, pc)) conn->DrainAsGuest(pc->done);
      continue;
    }
    // The hook's poll is level-triggered: a reply that came before it was
    // in place is reported by the first wait.
    if (leads && cookie < 0) cookie = nv::AddThreadWakeHook(hook);
    if (nv::WaitObjects(1, objs, 0, INFINITE, leads ? kReplyWake : 0, &which) == WAIT_OBJECT_0 + 1 &&
        which == cookie)
      conn->DrainAsGuest(pc->done);
    if (!leads) leads = conn->IsLeadGuest(pc);
  }
  if (cookie >= 0) nv::RemoveThreadWakeHook(cookie);
  conn->LeaveGuests(pc);
}

bool ServeOnThisThread() {
  // Held for the pass, as in the thread's wait (a call may end it).
  const AptPtr hold = t_state.sta;
  return hold ? ServeAll(hold.get(), true) : false;
}

}  // namespace nv::com::detail

namespace nv::com {
bool ServeIncomingCalls() { return detail::ServeOnThisThread(); }
}  // namespace nv::com
