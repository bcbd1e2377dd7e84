// CClientFeed: one client's own ordered delivery. The reader thread (and the
// main thread, for texts) queue events here without waiting; the feed's own
// thread fires them to the client's sinks one after another, each as the
// ordinary synchronous call of _IDravelCommEvents. A client whose sink is
// slow or stopped therefore holds up only its own feed.
//
// When the feed has nothing queued and no call running, and its one sink is
// in another process, the reader sends the call itself, provided that needs
// no wait (the connection takes it at once). The client answers without
// waking this process: the reader takes the answers in after it sent its
// next chunk. It may send the next chunks before an answer is in (a few at
// most), and the client runs them one after another, each once the one
// before has returned. The feed's thread waits for the replies only when it
// has something else to deliver (or closes). The bytes then
// reach the client without a thread switch in this process, however late
// the client answers, and the client still gets one call at a time, in
// order.
//
// The backlog of a feed is bounded. Past the bound the oldest queued data is
// dropped, counted, and the client is told with an overrun line error
// ("ErrOverrun ") before the data that follows the gap.
#pragma once

#include <DravelInterfaces.h>

#include <com.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What a feed needs of its client.
class IFeedTarget {
 public:
  virtual ~IFeedTarget() = default;
  // Appends the client's advised sinks, each with a reference the caller
  // releases. Called on the feed's thread, read afresh for every event.
  virtual void CollectSinks(std::vector<_IDravelCommEvents*>* sinks) = 0;
};

// A chunk as the reader read it, shared by every feed of the port.
using SharedChunk = std::shared_ptr<const std::vector<BYTE>>;

class CClientFeed {
 public:
  static constexpr size_t kDefaultBacklogLimit = size_t{64} << 20;
  // A client that is behind gets what queued meanwhile in one event, up to this.
  static constexpr size_t kMaxEventBytes = size_t{4} << 20;
  // Bookkeeping charged to the backlog per queued entry, so that a flood of
  // one-byte chunks or texts is bounded too.
  static constexpr size_t kEntryCost = 64;
  // The largest chunk the reader sends itself (see above): a modem's packet
  // with its header (a little over 1 KiB) still goes at once; larger reads
  // (a stream's, mostly) go through the feed's thread.
  static constexpr size_t kMaxSentAtOnce = 2048;
  // How many calls the reader may have sent whose replies are not in.
  static constexpr size_t kMaxSentAhead = 4;
  // A data chunk numbered above every chunk: DropData of everything.
  static constexpr uint64_t kAllData = UINT64_MAX;

  // A feed with its thread running; null when the thread cannot start.
  static std::shared_ptr<CClientFeed> Start(IFeedTarget* target, size_t backlogLimit = kDefaultBacklogLimit);
  ~CClientFeed();
  CClientFeed(const CClientFeed&) = delete;
  CClientFeed& operator=(const CClientFeed&) = delete;

  // Sends the chunk at once (see above) or queues it, without waking the
  // feed's thread: the caller wakes it (WakeIfPending) once it has queued all
  // it has. The reader queues a burst's chunks so, and the client gets them
  // together. `seq` numbers the chunk among everything the server received
  // (ascending).
  void QueueData(const SharedChunk& chunk, uint64_t seq);
  // Wakes the feed's thread when something waits for it.
  void WakeIfPending();
  void PushText(std::u16string text);
  // Drops the queued data numbered up to `seq`; not counted as an overrun.
  // With `tell`, a client that lost bytes this way hears of it as of an
  // overrun ("ErrOverrun ") before the data that follows; a client that
  // asked for the drop itself is not told. Gives back the bytes dropped.
  size_t DropData(uint64_t seq, bool tell = false);

  // After Close returns the feed never reaches its target again. A call in
  // progress finishes on the feed's thread, which then ends; nobody waits.
  void Close();
  // Hands a closed feed over to be joined later (RetireAll / ReapRetired).
  static void Retire(std::shared_ptr<CClientFeed> feed);
  // Joins retired feeds whose thread has ended; waits up to `waitMs` of real
  // time for the others and lets the ones still running go on by themselves.
  static void ReapRetired(unsigned waitMs);

  size_t Backlog() const;
  uint64_t DroppedBytes() const { return m_dropped.load(); }
  bool Finished() const { return m_finished.load(); }

 private:
  struct Entry {
    SharedChunk chunk;  // data when set, else a text
    size_t offset = 0;  // bytes of the chunk already dropped
    uint64_t seq = 0;
    std::u16string text;
    size_t Bytes() const { return chunk ? chunk->size() - offset : text.size() * sizeof(char16_t); }
  };

  CClientFeed(IFeedTarget* target, size_t limit) : m_target(target), m_limit(limit) {}
  void Run();
  // Fires the bytes to every sink, in order, as one VARIANT that is cleared
  // after the last call; false when no VARIANT could be made (nothing fired).
  static bool DeliverData(const std::vector<_IDravelCommEvents*>& sinks,
                          const std::vector<std::pair<const BYTE*, size_t>>& parts, size_t total);
  // (m_mu held) Drops from the front until the backlog fits the bound.
  void TrimLocked();
  // (m_mu held) Queues the chunk behind what waits, or with `first` ahead of
  // it, and trims the backlog to its bound.
  void QueueChunkLocked(const SharedChunk& chunk, uint64_t seq, bool first);
  // (m_mu held) The feed's thread has something to do: a chunk or text to
  // deliver, an overrun to tell, or the feed closed.
  bool HasWorkLocked() const { return m_closed || m_overrunPending || !m_queue.empty(); }
  // The reader's own delivery of a chunk to an idle feed (see above). True
  // when it took the chunk: sent, or queued ahead of what came meanwhile when
  // the client cannot be sent to that way after all; false when it left the
  // chunk to be queued as usual.
  bool SendAtOnce(const SharedChunk& chunk, uint64_t seq);

  // Who delivers: nobody (idle), the feed's thread, the reader sending a
  // chunk itself, or the feed's thread collecting the replies of the calls
  // the reader sent.
  enum class State { kIdle, kDelivering, kSending, kCollecting };

  // A call the reader sent, and what it holds until its reply is in.
  struct Sent {
    nv::com::DeferredReply* reply;
    _IDravelCommEvents* sink;
    VARIANT data;
  };
  // Lets go of what a call held once its reply was collected.
  static void Release(Sent& s);

  mutable std::mutex m_mu;
  std::condition_variable m_cv;
  std::deque<Entry> m_queue;
  size_t m_backlog = 0;
  bool m_closed = false;
  bool m_overrunPending = false;
  State m_state = State::kIdle;
  // Replies for the calls the reader sends, made by the feed's thread (none
  // until it runs and once it has ended): the free ones, and those of the
  // calls out, oldest first.
  std::vector<nv::com::DeferredReply*> m_freeReplies;
  std::deque<Sent> m_sent;
  std::atomic<uint64_t> m_dropped{0};

  // Guards the target apart from the queue, so that the reader never waits
  // for a sink snapshot.
  std::mutex m_targetMu;
  IFeedTarget* m_target;
  const size_t m_limit;

  std::thread m_thread;
  std::atomic<bool> m_finished{false};
};
