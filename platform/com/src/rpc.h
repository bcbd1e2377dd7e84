// Internals of calls between processes: the wire format, apartments and the
// waits of outgoing calls, connections, exported objects, proxy managers and
// the lookup of interface marshallers.
//
// Every process that hands out an interface pointer has an object exporter:
// a random 64-bit id and a Unix socket <session>/com/x<id>. Connections are
// bidirectional (either side calls the other's objects over one socket) and
// each has a reader thread. Once the hello is exchanged, a connection's
// messages normally travel through memory both processes map (its lane, see
// rpc_lane.h); the socket then carries doorbells and the hang-up. A reader
// thread never blocks on COM: it completes replies, keeps the reference
// counts and hands calls to the apartment of the target object (the queue of
// a single-threaded apartment's thread, or the worker threads of the
// multithreaded apartment).
//
// References. The exporter counts, per connection, the references the peer
// holds on each object; a connection that closes gives all of them back
// (rundown). A process that passes on a reference to a third party's object
// lends it one of its own (a "loan") until the receiver has taken its own.
#pragma once

#include <com/marshal.h>
#include <com/lateranswer.h>
#include <com/typelib.h>
#include <win/kernel.h>
#include <win/kobject.h>
#include <win/ksync.h>
#include <win/leanmutex.h>

#include "rpc_lane.h"
#include "vartypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace nv::com::detail {

// ---- wire ------------------------------------------------------------------

constexpr uint32_t kWireMagic = 0x5052564E;  // "NVRP"
enum : uint16_t { kMsgHello = 1, kMsgRequest = 2, kMsgReply = 3 };
enum : uint16_t {
  kFlagOneWay = 1,
  kFlagStubRan = 2,
  // A request that runs only after the previous such request to the same
  // object over the same connection has returned (calls sent without waiting
  // for their replies still reach the object one at a time, in order).
  kFlagInTurn = 4,
  // The caller looks for the reply itself when it wants it (see
  // DeferredReply): over a lane the reply goes without a doorbell, so the
  // caller's process is not woken for it.
  kFlagQuietReply = 8,
};
constexpr size_t kMaxBody = size_t(256) << 20;
// In a hello's flags: the connecting side passes a lane with it; the
// accepting side took it (messages go through it from then on).
constexpr uint16_t kHelloLane = 1;

struct WireHeader {
  uint32_t magic;
  uint32_t size;    // body bytes after the header
  uint16_t type;
  uint16_t flags;
  uint32_t method;  // request: method (vtable slot); reply: the HRESULT
  uint64_t callId;
  uint64_t oid;     // request: the target object (0: the exporter itself)
  IID iid;          // request: the interface
};
static_assert(sizeof(WireHeader) == 48);

// Methods of the exporter itself (object id 0).
enum : uint32_t {
  kSysGetClassObject = 1,  // clsid, iid -> object reference
  kSysAddRef = 2,          // oid, count
  kSysRelease = 3,         // oid, count (one way)
  kSysQueryInterface = 4,  // oid, iid
  kSysReleaseLoan = 5,     // loan id (one way)
};

// ---- buffers -----------------------------------------------------------------

// Message bodies and marshal buffers of the calling thread: a buffer given
// back is handed out again (emptied, its memory kept), so a thread making or
// serving call after call allocates none for them.
std::vector<char> TakeBuffer();
void GiveBuffer(std::vector<char>&& buffer);

// ---- sockets -----------------------------------------------------------------

// Unix socket helpers that cope with paths longer than sun_path allows.
int ListenUnix(const std::string& path, std::string* error);
int ConnectUnix(const std::string& path);  // -1 with errno
bool SendAll(int fd, const void* p, size_t n);
bool RecvAll(int fd, void* p, size_t n);
// The same, passing a descriptor with the first byte / taking one that came
// (-1 when none did; any more are closed).
bool SendAllWithFd(int fd, const void* p, size_t n, int passFd);
bool RecvAllWithFd(int fd, void* p, size_t n, int* passedFd);
// The peer closed its end (or died), or this side shut the socket down.
bool PeerHungUp(int fd);
// The connection's reads and writes go to the kernel directly: the C
// library's send and recv add cancellation bookkeeping around each call, and
// no thread of the platform is ever cancelled. Same results and errno.
ssize_t SocketSend(int fd, const void* p, size_t n, int flags);
ssize_t SocketRecv(int fd, void* p, size_t n, int flags);

// <session>/com, created if needed; empty when the session is unusable.
std::string ComDirectory();

// ---- apartments ----------------------------------------------------------------

class Connection;
struct ExportedObject;  // an object other processes reach (rpc_channel.cpp)
struct Marshaller;

// The object, interface and stub of the last call an apartment's thread ran
// on the spot (that thread only): the next call to the same interface of the
// same object takes them without the object table's lock. It keeps the
// object's struct in memory (not the object) until it names another.
struct CallCache {
  uint64_t oid = 0;
  IID iid{};
  ExportedObject* obj = nullptr;
  IUnknown* itf = nullptr;
  const Marshaller* m = nullptr;
  CallCache() = default;
  CallCache(const CallCache&) = delete;
  CallCache& operator=(const CallCache&) = delete;
  ~CallCache() { Forget(); }
  void Forget();
};

struct Apartment {
  bool sta = false;
  DWORD tid = 0;
  std::mutex mu;
  std::deque<std::function<void(bool)>> jobs;  // run: false when the apartment ended
  // How many jobs wait, written under mu: a look for work, and a call read
  // on the apartment's own thread that may run at once when none waits
  // before it, need no lock.
  std::atomic<size_t> queued{0};
  bool alive = true;
  // A single-threaded apartment's thread reads the connections it holds
  // itself, in every wait that serves it (see Connection::Adopt).
  int ep = -1;  // epoll of the held connections (own thread only)
  uint64_t epKey = 0;  // names `ep` among the descriptors the thread's waits keep
  std::unordered_map<int, std::shared_ptr<Connection>> held;  // (mu) by socket
  // Own thread only. Held connections found readable and not read yet.
  std::vector<std::pair<std::shared_ptr<Connection>, bool /* socket drained */>> ready;
  // The last read left every held socket empty. The next look for work may
  // trust that once without asking the sockets again: a wait that goes on to
  // sleep polls them anyway, and any other look asks them the time after.
  bool quiet = false;
  // (own thread) When a look last asked the held sockets: read the one, or
  // polled the epoll of several.
  std::chrono::steady_clock::time_point probedAt{};
  std::shared_ptr<Connection> polled;  // (mu) the socket the thread's wait polls
  // (own thread) The held connections whose lanes the thread's wait looks at
  // while it spins (see nv::SpinWatch).
  std::vector<std::shared_ptr<Connection>> looking;
  // Counts the changes of `held` (made under mu). While it stays what it was
  // when `polled` was chosen, `polled` is still the one held connection and
  // the thread's waits and looks take it without the lock.
  std::atomic<uint64_t> heldStamp{0};
  uint64_t polledStamp = 0;  // (own thread) heldStamp when `polled` was chosen
  // (mu) The thread's wait polls `ep` (several held connections, or the one
  // held is read by a guest), not a socket of its own.
  bool pollsEp = false;
  mutable CallCache cache;  // (own thread)
};
using AptPtr = std::shared_ptr<Apartment>;

// The apartment objects exported by the calling thread belong to: its
// single-threaded apartment (made ready to serve calls), else the
// multithreaded one.
const AptPtr& ExportApartment();
const AptPtr& MultiThreadedApartment();
// Queues work for an apartment; false when it has ended.
bool Post(const AptPtr& apt, std::function<void(bool)> job);
// The calling thread's single-threaded apartment stops serving (its queued
// calls fail, its connections go back to their reader threads).
void LeaveSingleThreadedApartment();

// An outgoing call's wait for its reply.
struct PendingCall {
  std::atomic<bool> done{false};
  DWORD tid = 0;              // the waiting thread
  bool threadWake = false;    // it waits in its message wait (else on `event`)
  RefPtr<EventObject> event;  // the calling thread's wake event
  Connection* conn = nullptr; // the connection the reply comes on
  bool guest = false;         // joined the connection's guests before the request went
  bool leads = false;         // ... and led them then
  HRESULT failure = S_OK;     // set when the call could not complete
  uint64_t id = 0;            // the call's id, once sent
  // The waiting thread's single-threaded apartment, when it served already as
  // PrepareReplyWait looked: for the request that sends the call and waits
  // at once (a call another thread sends clears it; its wait asks again).
  Apartment* sta = nullptr;
  WireHeader reply{};
  std::vector<char> body;
  ~PendingCall() { GiveBuffer(std::move(body)); }
};
// Prepares the calling thread's wait for the reply of pc (before it is sent).
void PrepareReplyWait(PendingCall* pc);
// Waits for the reply: an STA thread serves incoming calls meanwhile.
void WaitForReply(PendingCall* pc);
// Serves the calling thread's single-threaded apartment now.
bool ServeOnThisThread();

// ---- connections -----------------------------------------------------------------

// Who reads a connection. Normally its reader thread; a single-threaded
// apartment's thread that calls over it (or serves calls from it) adopts it
// and reads it itself in its serving waits, which saves a thread switch each
// way. The reader thread looks in now and then: when data waits and nobody
// has read anything for a while (the holder is busy or blocked elsewhere), it
// takes the connection back. Besides the holder, a thread of the
// multithreaded apartment waiting for a reply reads the connection as a guest
// while it waits. Messages are read whole, one reader at a time; whoever reads
// one dispatches it, whichever thread it is for.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(int fd, bool accepted);
  ~Connection();

  uint64_t Peer() const { return m_peer; }
  uint64_t Id() const { return m_id; }
  bool Alive() const { return m_alive.load(std::memory_order_acquire); }

  // The calling thread's single-threaded apartment takes over reading, when
  // nobody but the reader thread has it.
  void Adopt(const std::shared_ptr<Apartment>& apt);
  enum ReadResult { kRead, kNothing, kNotHolder, kClosed };
  // The holder reads what waits into the connection's buffer without
  // dispatching it. kRead: data waits; kNothing: none now (the socket is
  // drained); kNotHolder: the connection was taken back; kClosed.
  // When what waits begins with a whole reply, Fill takes it out into *reply
  // and *body (*took) for the caller to hand to TakeReplies; a whole request
  // it sets aside, still first in line, for the holder's next read to take
  // without the lock (any other reader takes it first too).
  ReadResult Fill(const Apartment* apt, bool* drained, WireHeader* reply, std::vector<char>* body, bool* took);
  // The holder dispatches the reply Fill took and the replies after it (a
  // reply only completes a call), up to the first request, which is left for
  // the serving pass with everything after it.
  void TakeReplies(const Apartment* apt, WireHeader& reply, std::vector<char>& body);
  // A message waits in the connection's buffer (or set aside, see Fill).
  bool Buffered() const {
    return m_buffered.load(std::memory_order_acquire) || m_first.load(std::memory_order_acquire) == kFirstFull ||
           LaneHolds();
  }
  // The connection has a lane (set before anyone else uses the connection).
  bool HasLane() const { return m_lane != nullptr; }
  // Messages wait in the lane: a socket that says nothing may still have
  // something to read (they came while a reader slept on the lane).
  bool LaneHolds() const { return m_lane && m_lane->Holds(); }
  // Doorbells the peer rang on the lane (tests).
  uint64_t DoorbellsRung() const { return m_lane ? m_lane->Rung() : 0; }
  // The lean sleep of the connection's one reader on its lane (`holder`,
  // the apartment that holds the connection, while no guest leads; null for
  // the lead guest): until something may be there to read (1), the thread is
  // woken or idle(ctx) finds other work (0). -1: the lane is not for this
  // sleep now (none, or a guest reads): the caller sleeps on the socket.
  // What came while the thread slept and is no longer its to read (a guest
  // came, the reader thread took the connection back) is handed on.
  int SleepOnLane(const Apartment* holder, bool (*idle)(void* ctx), void* ctx);
  // The holder's looks at the lane while its wait spins: while it looks, the
  // peer sends no doorbell. Start: false (nothing declared) when the lane is
  // not the holder's to read now. Look: true when the looking should end
  // (messages wait, or the connection is no longer the holder's to read).
  // Stop: takes the declaration back; true when messages wait for the holder.
  // What came meanwhile and is no longer the holder's to read is handed on,
  // as after a sleep on the lane.
  bool StartLookingAtLane(const Apartment* holder);
  bool LookAtLane(const Apartment* holder);
  bool StopLookingAtLane(const Apartment* holder);
  // The holder reads and dispatches every message that waits. *drained in:
  // the socket was found empty by the last read (only the buffer is left);
  // *any: something was read. kNothing: all read; kNotHolder: the
  // connection was taken back or has closed.
  ReadResult DrainAsHolder(const Apartment* apt, bool* drained, bool* any);
  // The pending calls that wait for replies here, by call id.
  using PendingList = std::vector<std::pair<uint64_t, PendingCall*>>;
  // A thread waiting for a reply on this connection, outside a
  // single-threaded apartment, reads what waits itself, whoever holds the
  // connection, until `done`: its reply then costs one wake-up instead of
  // two (the reader thread's, then its own).
  void DrainAsGuest(const std::atomic<bool>& done);
  // The thread that waits for pc, woken by a readable socket, reads it while
  // nothing else waits in the buffer: when what came is pc's reply and
  // nothing more (the usual answer), pc completes at once, without a
  // dispatch. `holder`: the single-threaded apartment that holds the
  // connection, null for a guest. False when anything else came (or
  // nothing): it waits in the buffer for the full read.
  bool TakeOwnReply(const Apartment* holder, PendingCall* pc);
  // Of the threads waiting for replies here outside a single-threaded
  // apartment, one at a time (the lead guest) watches the socket, and while
  // there is one the reader thread does not: a reply wakes exactly one
  // thread, which reads it and, when it is another's, hands it over with that
  // thread's own wake. JoinGuests answers whether pc leads now; a waiter that
  // does not lead is woken when it comes to lead (IsLeadGuest then says so).
  // The apartment that holds the connection stops watching it too while
  // guests wait, and watches it again when the last has gone.
  bool JoinGuests(PendingCall* pc);
  bool IsLeadGuest(const PendingCall* pc);
  void LeaveGuests(PendingCall* pc);
  bool GuestLeads() const { return m_guestLeads.load(std::memory_order_acquire); }
  int Fd() const { return m_fd; }
  // (apt->mu held, apt the holder) Puts the socket into the holding
  // apartment's epoll or takes it out. It is there only while the apartment's
  // thread polls that epoll rather than the socket itself: every socket's
  // epoll entry costs each message that arrives a callback in the kernel.
  void HolderEpollLocked(Apartment* apt, bool watch);
  // (apt->mu held) The apartment no longer holds the connection, if it did.
  void LeaveHeldLocked(Apartment* apt);
  // The apartment gives the connection back (it ends).
  void Unadopt(const Apartment* apt);

  // Hello exchange (initiator side) and the reader thread.
  bool Greet();
  void StartReader();

  // A request; waits for the reply unless one-way. `w` holds the body.
  HRESULT Request(uint64_t oid, REFIID iid, uint32_t method, MarshalWriter& w, bool oneWay, PendingCall* pc);
  // A request sent only when that needs no wait (E_PENDING, nothing sent,
  // otherwise); its reply completes pc, which another thread prepared and
  // collects (see DeferredReply).
  HRESULT SendDeferred(uint64_t oid, REFIID iid, uint32_t method, MarshalWriter& w, PendingCall* pc);
  // The reply to `request`. Over a lane, that of a kFlagQuietReply request
  // goes without a doorbell: nobody who sleeps on the socket is woken.
  void Reply(const WireHeader& request, HRESULT hr, bool stubRan, MarshalWriter* body);
  // Takes in the replies that wait first in line in the lane (those of
  // kFlagQuietReply came without a doorbell) when nobody else reads the
  // connection just now, and completes their calls; anything else is left to
  // the connection's reader. Any thread; never waits.
  void TakeQuietReplies();

  // References the peer holds on our objects (false when the connection is closed).
  bool AddExportRefs(uint64_t oid, uint64_t n);
  // Gives back up to n; returns how many it held.
  uint64_t TakeExportRefs(uint64_t oid, uint64_t n);
  // A loan made to the peer: our reference on `owner`'s object `oid`.
  bool AddLoan(uint64_t loan, const std::shared_ptr<Connection>& owner, uint64_t oid);
  void EndLoan(uint64_t loan);

  void Rundown();

 private:
  // The reader thread: greets the peer when this side accepted, then reads
  // and dispatches what comes while no apartment holds the connection, until
  // the peer closes or the connection runs down. Its steps:
  void ReaderLoop();
  // - the accepting side's greeting (false: it failed, the connection ran down);
  bool AnswerHello();
  // - waits while an apartment holds the connection, taking it back from a
  //   holder that leaves data unread (`seen`: the reads counted at the last
  //   look); false once the connection is down;
  bool WaitWhileAdopted(uint64_t& seen);
  // - waits for messages: kRead, read them now; kAgain, look again (the
  //   holder or a guest took the socket, a signal came); kStop, the wait failed;
  enum class ReaderWait { kRead, kAgain, kStop };
  ReaderWait WaitForMessages();
  // - reads and dispatches the whole messages there are; false when the peer closed.
  bool ReadAndDispatch(uint64_t& seen);
  // Reads one whole message: from the buffer, else (when `holder`, 0 for the
  // reader thread, still holds the connection) from the socket if data waits
  // there and *drained does not say it is empty.
  ReadResult ReadOne(const Apartment* holder, WireHeader* h, std::vector<char>* body, bool* drained);
  // (m_readMu held) The same; `guest` reads the socket whoever holds it.
  ReadResult ReadOneLocked(const Apartment* holder, bool guest, WireHeader* h, std::vector<char>* body,
                           bool* drained);
  // (m_readMu held, buffer empty) Reads what the socket has now.
  ReadResult RecvSome(bool* drained);
  // (m_readMu held) Up to n bytes from the lane into p (*got); doorbells
  // owed are taken in, and with nothing in the lane the socket is asked
  // (more doorbells, or the hang-up). kNothing: none there.
  ReadResult TakeLane(char* p, size_t n, size_t* got, bool* drained);
  // (m_readMu held) Exactly n bytes (the rest of a message the sender is writing).
  bool RecvAllIn(char* p, size_t n);
  // (m_write held) A whole message out.
  bool SendOut(const char* p, size_t n, bool doorbell = true);
  // Tells the lead guest that the lane holds what it may be waiting for.
  void NudgeLeadGuest();
  // Tells the reader thread to look at the connection again.
  void NudgeReader();
  // The holder reads the connection: no guest leads, and the reader thread
  // has not taken it back.
  bool HolderReads(const Apartment* holder);
  // (a holder that kept the doorbells off) When the connection is no longer
  // the holder's to read, hands what the lane holds (`holds`) on to whoever
  // reads it now, and answers true.
  bool HandOnLane(const Apartment* holder, bool holds);
  // (m_readMu held) The buffer begins with a whole message (its header in *h).
  bool HeadIsWholeLocked(WireHeader* h) const;
  // (m_readMu held) Takes the whole message HeadIsWholeLocked found (header h)
  // out of the buffer, its body into *body.
  void TakeWholeLocked(const WireHeader& h, std::vector<char>* body);
  // (m_readMu held) The next message in line is a whole reply (its header in *h).
  bool HeadIsReplyLocked(WireHeader* h) const;
  // The message Fill set aside, for whoever claims it first (false: none).
  bool TakeFirst(WireHeader* h, std::vector<char>* body);
  // The holder claims it and dispatches it where it lies.
  bool ServeFirst(const Apartment* apt);
  // (m_readMu held) True when `holder` may read the socket.
  bool Holds(const Apartment* holder);
  // (m_rmu held) The holder loses the connection to the reader thread.
  void ReclaimLocked();
  // Writes the request header into the start of buf; gives the call's id.
  uint64_t PutRequestHeader(std::vector<char>& buf, uint64_t oid, REFIID iid, uint32_t method, uint16_t flags);
  // `here`: the single-threaded apartment whose own thread, the connection's
  // holder, read the message (null for any other reader); a call for one of
  // its objects runs on the spot when no other call waits before it.
  void Dispatch(WireHeader& h, std::vector<char>& body, const Apartment* here = nullptr);
  // Runs a request on the object's apartment thread and answers it; the
  // object's pin goes. itf/m: the interface asked for, when known.
  void ServeCall(const WireHeader& h, const std::vector<char>& body, ExportedObject* obj, IUnknown* itf,
                 const Marshaller* m);
  // A request for an exported object (pinned for it), handed to the object's
  // apartment; false when the apartment has ended (the call is answered and
  // the pin dropped). A call that runs in turn lets the next go when done.
  struct IncomingCall {
    WireHeader h;
    std::vector<char> body;
  };
  bool PostCall(const std::shared_ptr<IncomingCall>& call, ExportedObject* obj);
  // The object's turn for a call in turn, when no such call to it runs now
  // (false: one does, and the call waits for it; see NextInTurn).
  bool TakeTurn(uint64_t oid);
  // The call in turn to `oid` has returned: the next held one goes.
  void NextInTurn(uint64_t oid);
  // A request to the connection itself (object 0): references, interfaces
  // and class objects. The steps that answer, with the answer to send now
  // (S_OK from those that post: the apartment answers when it runs them):
  void HandleSystem(WireHeader& h, std::vector<char>& body);
  HRESULT SysAddRef(MarshalReader& in);
  HRESULT SysQueryInterface(const WireHeader& h, MarshalReader& in);
  HRESULT SysGetClassObject(const WireHeader& h, MarshalReader& in);
  // After serving a call from this connection on a single-threaded apartment.
  void AdoptForCurrentApartment();

  struct Loan {
    std::shared_ptr<Connection> owner;
    uint64_t oid;
  };

  int m_fd;
  std::unique_ptr<Lane> m_lane;  // null: socket only
  bool m_accepted;
  uint64_t m_id;
  uint64_t m_peer = 0;
  std::atomic<bool> m_alive{true};
  // Reading: one reader of a message at a time; the role is the reader
  // thread's (m_holder null) or an apartment's. Whoever reads takes every
  // message the buffer holds, holder or not; only reading the socket is the
  // holder's (so a message never sits in the buffer with nobody to take it).
  nv::LeanMutex m_readMu;
  std::vector<char> m_rbuf;           // (m_readMu) received, not yet taken
  size_t m_rpos = 0, m_rend = 0;      // (m_readMu) the bytes of m_rbuf that wait
  std::atomic<bool> m_buffered{false};  // bytes wait in m_rbuf
  // The request Fill set aside (written under m_readMu while empty; whoever
  // turns full into taking owns it until it is empty again, which for the
  // holder is when its call has returned: meanwhile Fill sets none aside).
  enum : uint8_t { kFirstEmpty, kFirstFull, kFirstTaking };
  std::atomic<uint8_t> m_first{kFirstEmpty};
  WireHeader m_firstHead{};
  std::vector<char> m_firstBody;
  std::mutex m_rmu;
  std::condition_variable m_rcv;
  std::weak_ptr<Apartment> m_holder;  // (m_rmu)
  bool m_adopted = false;             // (m_rmu)
  // The holding apartment as m_holder names it (written under m_rmu): whether
  // a thread holds the connection is asked on every read and after every
  // served call, without the lock.
  std::atomic<const Apartment*> m_holderNow{nullptr};
  bool m_inHolderEp = false;  // (the holder's mu) the socket is in the holder's epoll
  int m_ctl = -1;                     // eventfd: stops the reader thread's poll
  // The reader thread's wait: the socket (while no guest leads, and back a
  // short while after the last one left) and m_ctl. Taking the socket out of
  // this set does not wake the reader thread.
  int m_ep = -1;
  nv::LeanMutex m_guestMu;
  std::vector<PendingCall*> m_guests;  // (m_guestMu) in order of arrival; the first leads
  bool m_socketWatched = false;        // (m_guestMu) the socket is in m_ep
  std::atomic<bool> m_guestLeads{false};  // m_guests is not empty
  // (m_guestMu held) Puts the socket into the reader thread's wait or takes it out.
  void WatchSocketLocked(bool watch);
  // (m_guestMu held) The same for the wait of the apartment that holds the connection.
  void HolderWatchLocked(bool watch);
  std::atomic<uint64_t> m_reads{0};   // messages read, by anyone
  nv::LeanMutex m_write;
  nv::LeanMutex m_mu;
  PendingList m_pending;  // (m_mu) few at a time: a list, searched
  std::unordered_map<uint64_t, uint64_t> m_refs;
  std::unordered_map<uint64_t, Loan> m_loans;
  // Calls in turn by object: an entry while one runs, holding those that wait.
  std::mutex m_turnMu;
  // (A list: an entry with nobody waiting allocates nothing.)
  std::unordered_map<uint64_t, std::list<std::pair<std::shared_ptr<IncomingCall>, ExportedObject*>>> m_turns;
  friend class ::nv::com::MarshalWriter;
  friend class ::nv::com::MarshalReader;
};
using ConnPtr = std::shared_ptr<Connection>;

// A call whose answer its stub took over (see LaterAnswer): the connection
// it came on and its request header.
struct LaterCall {
  std::shared_ptr<Connection> conn;
  WireHeader request{};
};
// What AnswerLater gives: the answer of the call the thread's stub serves now.
LaterAnswer TakeServedAnswer();

// This process's exporter id (made on first use).
uint64_t ExporterId();
// Makes this process reachable by other processes (the exporter socket).
bool EnsureExporterListening();
// A connection to the exporter with the given id (existing or new).
ConnPtr GetConnection(uint64_t exporter);
ConnPtr SharedOf(Connection* c);

// ---- exported objects ---------------------------------------------------------------

// Marshals a local object: its object id, with one reference counted for
// the connection's peer. Runs on the object's apartment thread.
HRESULT ExportObject(IUnknown* p, REFIID iid, Connection* conn, uint64_t* oid);
// Gives back references a peer held.
void ReleaseExportRefs(uint64_t oid, uint64_t n);
// The object of an id with a reference, QI'd for iid.
HRESULT LocalObject(uint64_t oid, REFIID iid, void** ppv);

// Cuts the remote connections of an object (CoDisconnectObject), or of every
// object exported from an apartment that ends.
HRESULT DisconnectObject(IUnknown* p);
void DisconnectApartment(const Apartment* apt);

// Further listening sockets served by the exporter's accepting thread (local
// servers' class sockets); `onAccept` gets each accepted socket.
bool AddListener(int fd, std::function<void(int)> onAccept);
// Stops listening; the socket is closed by the accepting thread.
void RemoveListener(int fd);
// Writes the hello message (this exporter's id; `flags`, e.g. kHelloLane) into buf.
void WriteHello(std::vector<char>& buf, uint16_t flags = 0);
// Reads a hello message: the peer's exporter id; its flags and the
// descriptor passed with it when asked for.
bool ReadHello(int fd, uint64_t* id, uint16_t* flags = nullptr, int* passedFd = nullptr);

// Object references on the wire: what MarshalWriter::Interface writes.
struct ObjRef {
  uint64_t exporter = 0;
  uint64_t oid = 0;
  IID iid{};
  uint64_t loaner = 0;  // the process that lent a reference, or 0
  uint64_t loan = 0;
};
// Marshals p for the peer of conn.
HRESULT MarshalReference(IUnknown* p, REFIID iid, Connection* conn, ObjRef* ref, bool* lent);
// Undoes MarshalReference when the message is not sent.
void UndoReference(Connection* conn, const ObjRef& ref, bool lent);
// The interface a reference received from conn names, with a reference.
HRESULT UnmarshalReference(Connection* conn, const ObjRef& ref, REFIID riid, void** ppv);

// ---- proxies --------------------------------------------------------------------------


// ---- marshallers ----------------------------------------------------------------------

struct Marshaller {
  IID iid{};
  enum Kind { kTable, kDispatch, kVtable } kind = kTable;
  const InterfaceMarshaller* table = nullptr;
  const InterfaceDesc* desc = nullptr;  // kVtable (and kDispatch when described)
};
// The marshaller of an interface (built-in, process-local, registered, or
// from its type description); null when none is known.
const Marshaller* FindMarshaller(REFIID iid);
// Makes a proxy for the marshaller (its interface pointer in *ppItf).
ProxyBase* CreateProxy(const Marshaller* m, IUnknown** ppItf);
// Runs a stub.
HRESULT InvokeStub(const Marshaller* m, IUnknown* itf, ULONG method, MarshalReader& in, MarshalWriter& out);

// The generic marshallers (rpc_generic.cpp).
ProxyBase* CreateDispatchProxy(const Marshaller* m, IUnknown** ppItf);
ProxyBase* CreateVtableProxy(const Marshaller* m, IUnknown** ppItf);
HRESULT DispatchStub(IUnknown* itf, ULONG method, MarshalReader& in, MarshalWriter& out);
HRESULT VtableStub(const Marshaller* m, IUnknown* itf, ULONG method, MarshalReader& in, MarshalWriter& out);

// Built-in marshallers of the runtime's own interfaces (rpc_builtin.cpp).
const InterfaceMarshaller* BuiltinMarshallers(UINT* count);

// Access to the private parts of the public classes.
struct ProxyAccess {
  static void Attach(ProxyBase* p, ProxyManager* m, REFIID iid) {
    p->m_manager = m;
    p->m_iid = iid;
  }
  static ProxyManager* Manager(const ProxyBase* p) { return p->m_manager; }
  static MarshalWriter MakeWriter(Connection* c) { return MarshalWriter(c); }
  static MarshalReader MakeReader(const void* p, size_t n, Connection* c) { return MarshalReader(p, n, c); }
  static void Abort(MarshalWriter& w) { w.Abort(); }
  static std::vector<char>& Buffer(MarshalWriter& w) { return w.m_buf; }
  static Connection* Conn(MarshalReader& r) { return r.m_conn; }
  static PendingCall* Call(DeferredReply& d) { return d.m_call.get(); }
  static std::unique_ptr<LaterCall>& Call(LaterAnswer& a) { return a.m_call; }
  static std::shared_ptr<Connection>& Conn(DeferredReply& d) { return d.m_conn; }
};

// Calls a method of a remote object through its proxy manager.
HRESULT ManagerCall(ProxyManager* pm, REFIID iid, ULONG method, CallbackRef<void(MarshalWriter&)> in,
                    CallbackRef<bool(MarshalReader&)> out);

// Local-server activation (local_server.cpp) asks the exporter of a server for a class object.
HRESULT RemoteGetClassObject(const ConnPtr& conn, REFCLSID clsid, REFIID riid, void** ppv);
// The published class object of a class, for the exporter (activation.cpp).
HRESULT FindPublishedClass(REFCLSID clsid, IUnknown** ppunk, AptPtr* apt);

}  // namespace nv::com::detail
