// A connection's lane: the messages of a connection go through memory both
// processes map instead of through the socket, which then carries only the
// hello, doorbells and the hang-up.
//
// The connecting side makes the memory (a memfd) and passes it with its
// hello; the accepting side maps it and says so in its own hello. The memory
// holds two rings, one per direction, each with one producer (the writer of
// that side, under the connection's write lock) and one consumer (whoever
// reads the connection, under its read lock).
//
// Wakes. After a push the producer bumps the ring's `bell` word. A consumer
// that will look at the ring before it sleeps declares so (`readers`) and
// sleeps on the bell, which the producer then wakes (a futex call). A
// consumer that looks at the ring between its polls while it spins declares
// so too (`lookers`), and the producer sends it nothing. With neither, the
// producer sends one doorbell byte on the socket, so every
// wait on the socket works as it would without a lane; the consumer takes
// in only as many doorbell bytes as were sent. A message whose reader will
// look for it by itself goes without a doorbell (see kFlagQuietReply). Both sides' orders are
// sequentially consistent: "declare, then look at the ring" against "push,
// then look at the declaration".
//
// The other side's counters are never trusted: a ring whose counters do not
// add up counts as closed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace nv::com::detail {

class Lane {
 public:
  static constexpr size_t kRingBytes = 128 * 1024;
  // The connecting side's lane and the descriptor to pass (owned by the
  // lane); null when none can be made.
  static std::unique_ptr<Lane> Make(int* fd);
  // The accepting side's lane on a received descriptor (which it closes);
  // null when it is not one.
  static std::unique_ptr<Lane> Map(int fd);
  ~Lane();
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  // The connecting side's descriptor is needed only until it was passed.
  void CloseFd();

  // ---- producer (the connection's write lock held) ----
  // Writes n bytes, waiting for room when the ring is full (the peer reads
  // meanwhile). `sock` carries the doorbells and tells a peer that went.
  // False when the peer went, the lane broke, or `alive` became false.
  // Without `doorbell` only readers asleep on the lane are woken.
  bool Write(int sock, const void* p, size_t n, const std::atomic<bool>& alive, bool doorbell = true);
  // Writes all n bytes only when they fit now; false (nothing written) otherwise.
  bool TryWrite(int sock, const void* p, size_t n);

  // ---- consumer (the connection's read lock held) ----
  // Takes up to n bytes; 0 when none wait. *broken: the counters do not add up.
  size_t Read(void* p, size_t n, bool* broken);
  // Copies up to n bytes without taking them; *waiting: how many wait in all
  // (0 also when the counters do not add up, which Read then reports).
  size_t Peek(void* p, size_t n, size_t* waiting) const;
  // Bytes wait in the incoming ring (any thread).
  bool Holds() const;
  // Doorbell bytes sent that were not taken in yet (the last may still be on
  // its way to the socket).
  uint64_t BellsOwed() const;
  // Doorbell bytes the peer sent, ever.
  uint64_t Rung() const;
  void BellsTaken(uint64_t n) { m_bellsTaken += n; }

  // ---- sleeping on the incoming ring (any thread of this side) ----
  // Sleeps until something may be in the ring (0), the time runs out (1),
  // or the thread is woken or idle(ctx) finds other work (-1; idle is asked
  // once the sleeper is declared and armed). While it is declared no
  // doorbell is sent and its bell is woken instead. Returns 0 at once when
  // the ring holds bytes or `alive` is false.
  int Sleep(const std::atomic<bool>& alive, bool (*idle)(void* ctx), void* ctx, int timeoutMs);
  // ---- looking at the incoming ring while spinning (the consumer) ----
  // While declared, no doorbell announces what is pushed: the consumer finds
  // it by looking at the ring (Holds). StopLooking takes the declaration
  // back and says whether bytes wait, which then came without a doorbell.
  void StartLooking();
  bool StopLooking();
  // Wakes the readers of this side asleep on the lane, if any.
  void WakeReaders();

  // Wakes every sleeper of both sides (the connection is running down).
  void WakeAll();

 private:
  struct Ring;
  struct Shared;
  Lane(int fd, Shared* shared, bool connecting);
  static Shared* MapShared(int fd);  // null when it cannot be mapped
  size_t Push(const char* p, size_t n, bool* broken);
  // After a push: the bell, and a doorbell (when asked) unless a reader
  // looks at the ring.
  void Announce(int sock, bool doorbell);
  // (tests, see NvComStallAfterDoorbells) Waits until the peer took all that was pushed.
  void StallUntilTaken();
  // Bytes that wait in the incoming ring; false when the counters do not add up.
  bool Waiting(uint64_t* n) const;
  // (consumer) Copies k waiting bytes from the head of the incoming ring.
  void CopyOut(char* p, size_t k) const;
  int m_fd;
  Shared* m_shared;
  Ring* m_out;
  Ring* m_in;
  char* m_outData;
  char* m_inData;
  uint64_t m_tail = 0;        // (producer) bytes pushed
  uint64_t m_head = 0;        // (consumer) bytes taken
  uint64_t m_bellsTaken = 0;  // (consumer) doorbell bytes taken in
};

// Whether connections made from now on get a lane (tests turn it off).
bool LanesEnabled();
// Whether threads that spin look at their lanes (tests turn it off).
bool LanesLookedAt();

}  // namespace nv::com::detail
