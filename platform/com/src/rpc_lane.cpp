#include "rpc_lane.h"

#include <win/kobject.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "com_control.h"
#include "rpc.h"

namespace nv::com::detail {

namespace {

// How long a producer that waits for room sleeps before it asks whether the
// peer is still there.
constexpr int kRoomSliceMs = 20;

}  // namespace

bool LanesEnabled() {
  const NvComHooks* hooks = NvComHooksSlot.load(std::memory_order_acquire);
  return !hooks || hooks->lanesEnabled();
}

bool LanesLookedAt() {
  const NvComHooks* hooks = NvComHooksSlot.load(std::memory_order_acquire);
  return !hooks || hooks->lanesLookedAt();
}

struct Lane::Ring {
  // Written by the producer.
  alignas(64) std::atomic<uint64_t> tail;  // bytes pushed, ever
  std::atomic<uint64_t> rung;              // doorbell bytes sent, ever (each counted before it goes)
  std::atomic<uint32_t> bell;              // bumped after every push
  // Written by the consumer's side.
  alignas(64) std::atomic<uint64_t> head;  // bytes taken, ever
  std::atomic<uint32_t> readers;           // readers that look at the ring before they sleep
  std::atomic<uint32_t> room;              // bumped after a take while the producer waits
  std::atomic<uint32_t> writerWaits;       // the producer sleeps on `room`
  std::atomic<uint32_t> lookers;           // readers that look at the ring while they spin
};
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);

struct Lane::Shared {
  static constexpr uint64_t kMagic = 0x314E414C564E0000ull | kRingBytes / 1024;  // "NVLAN1" and the size
  uint64_t magic;
  Ring rings[2];  // [0]: connecting side to accepting side; [1]: back
  alignas(64) char data[2][kRingBytes];
};

Lane::Shared* Lane::MapShared(int fd) {
  // Every page is in place from the start, on both sides: a page's first use
  // would otherwise fault in the middle of a call (the side that writes it
  // first has the kernel find and clear it), once per page until the ring
  // has gone round once, and under load each of those faults may wait for
  // a processor.
  void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<Shared*>(p);
}

std::unique_ptr<Lane> Lane::Make(int* fd) {
  *fd = -1;
  if (!LanesEnabled()) return nullptr;
  int m = memfd_create("nv-lane", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (m < 0) return nullptr;
  // Sealed at its size: the peer can neither shrink it under us (a read past
  // the end would fault) nor grow it.
  Shared* s = nullptr;
  if (ftruncate(m, sizeof(Shared)) != 0 || fcntl(m, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0 ||
      !(s = MapShared(m))) {
    close(m);
    return nullptr;
  }
  s->magic = Shared::kMagic;  // the rest is zero-filled by the kernel
  *fd = m;
  return std::unique_ptr<Lane>(new Lane(m, s, true));
}

std::unique_ptr<Lane> Lane::Map(int fd) {
  struct stat st;
  const int seals = fcntl(fd, F_GET_SEALS);
  if (!LanesEnabled() || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size != static_cast<off_t>(sizeof(Shared)) || seals < 0 || !(seals & F_SEAL_SHRINK)) {
    close(fd);
    return nullptr;
  }
  Shared* s = MapShared(fd);
  close(fd);  // the mapping stays
  if (!s) return nullptr;
  if (s->magic != Shared::kMagic) {
    munmap(s, sizeof(Shared));
    return nullptr;
  }
  return std::unique_ptr<Lane>(new Lane(-1, s, false));
}

Lane::Lane(int fd, Shared* shared, bool connecting)
    : m_fd(fd),
      m_shared(shared),
      m_out(&shared->rings[connecting ? 0 : 1]),
      m_in(&shared->rings[connecting ? 1 : 0]),
      m_outData(shared->data[connecting ? 0 : 1]),
      m_inData(shared->data[connecting ? 1 : 0]) {
}

Lane::~Lane() {
  munmap(m_shared, sizeof(Shared));
  CloseFd();
}

void Lane::CloseFd() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

size_t Lane::Push(const char* p, size_t n, bool* broken) {
  const uint64_t used = m_tail - m_out->head.load();
  if (used > kRingBytes) {
    *broken = true;
    return 0;
  }
  const size_t k = std::min<size_t>(n, kRingBytes - used);
  if (k == 0) return 0;
  const size_t at = m_tail % kRingBytes;
  const size_t first = std::min(k, kRingBytes - at);
  std::memcpy(m_outData + at, p, first);
  std::memcpy(m_outData, p + first, k - first);
  m_tail += k;
  m_out->tail.store(m_tail);
  return k;
}

void Lane::Announce(int sock, bool doorbell) {
  m_out->bell.fetch_add(1);
  if (m_out->readers.load()) {
    WakeBell(&m_out->bell);
    return;
  }
  if (!doorbell) return;
  // A reader that looks at the ring now finds the message there, and looks
  // once more after it stopped looking (see StopLooking).
  if (m_out->lookers.load()) return;
  // Counted before it can wake anybody: a reader it wakes finds it owed and
  // takes it in with what it announces. The peer takes in no more than
  // there are in its socket.
  m_out->rung.fetch_add(1);
  const char bell = 0;
  ssize_t n;
  do {
    n = SocketSend(sock, &bell, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  // A doorbell that does not fit is not needed: the peer has not yet taken
  // in the earlier ones, which wake it all the same.
  if (n != 1) m_out->rung.fetch_sub(1);
  else if (const NvComHooks* hooks = NvComHooksSlot.load(std::memory_order_acquire);
           hooks && hooks->stallAfterDoorbells())
    StallUntilTaken();
}

void Lane::StallUntilTaken() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (m_out->head.load() != m_tail && std::chrono::steady_clock::now() < until) {
    m_out->writerWaits.fetch_add(1);
    const uint32_t seen = m_out->room.load();
    if (m_out->head.load() != m_tail) WaitBellOrWake(&m_out->room, seen, nullptr, nullptr, kRoomSliceMs);
    m_out->writerWaits.fetch_sub(1);
  }
}

bool Lane::Write(int sock, const void* p, size_t n, const std::atomic<bool>& alive, bool doorbell) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    bool broken = false;
    const size_t k = Push(c, n, &broken);
    if (broken) return false;
    if (k > 0) {
      c += k;
      n -= k;
      Announce(sock, doorbell);
      continue;
    }
    // Full: the peer reads (it was told); wait until it took some.
    m_out->writerWaits.fetch_add(1);
    const uint32_t seen = m_out->room.load();
    if (m_tail - m_out->head.load() >= kRingBytes) WaitBellOrWake(&m_out->room, seen, nullptr, nullptr, kRoomSliceMs);
    m_out->writerWaits.fetch_sub(1);
    if (m_tail - m_out->head.load() >= kRingBytes && m_out->room.load() == seen &&
        (!alive.load(std::memory_order_acquire) || PeerHungUp(sock)))
      return false;
  }
  return true;
}

bool Lane::TryWrite(int sock, const void* p, size_t n) {
  const uint64_t used = m_tail - m_out->head.load();
  if (used > kRingBytes || kRingBytes - used < n) return false;
  bool broken = false;
  Push(static_cast<const char*>(p), n, &broken);
  Announce(sock, true);
  return true;
}

bool Lane::Waiting(uint64_t* n) const {
  *n = m_in->tail.load() - m_head;
  return *n <= kRingBytes;
}

void Lane::CopyOut(char* p, size_t k) const {
  const size_t at = m_head % kRingBytes;
  const size_t first = std::min(k, kRingBytes - at);
  std::memcpy(p, m_inData + at, first);
  std::memcpy(p + first, m_inData, k - first);
}

size_t Lane::Peek(void* p, size_t n, size_t* waiting) const {
  uint64_t avail = 0;
  *waiting = 0;
  if (!Waiting(&avail)) return 0;
  *waiting = static_cast<size_t>(avail);
  const size_t k = std::min<size_t>(n, avail);
  CopyOut(static_cast<char*>(p), k);
  return k;
}

size_t Lane::Read(void* p, size_t n, bool* broken) {
  uint64_t avail = 0;
  if (!Waiting(&avail)) {
    *broken = true;
    return 0;
  }
  const size_t k = std::min<size_t>(n, avail);
  if (k == 0) return 0;
  CopyOut(static_cast<char*>(p), k);
  m_head += k;
  m_in->head.store(m_head);
  if (m_in->writerWaits.load()) {
    m_in->room.fetch_add(1);
    WakeBell(&m_in->room);
  }
  return k;
}

bool Lane::Holds() const { return m_in->tail.load(std::memory_order_acquire) != m_in->head.load(std::memory_order_relaxed); }

uint64_t Lane::Rung() const { return m_in->rung.load(std::memory_order_acquire); }

uint64_t Lane::BellsOwed() const {
  const uint64_t rung = Rung();
  return rung > m_bellsTaken ? rung - m_bellsTaken : 0;
}

int Lane::Sleep(const std::atomic<bool>& alive, bool (*idle)(void* ctx), void* ctx, int timeoutMs) {
  // Declared before the look at the ring, as a producer pushes before it
  // looks at the declaration: one of the two sees the other.
  m_in->readers.fetch_add(1);
  const uint32_t seen = m_in->bell.load();
  const int r = Holds() || !alive.load() ? 0 : WaitBellOrWake(&m_in->bell, seen, idle, ctx, timeoutMs);
  m_in->readers.fetch_sub(1);
  return r;
}

void Lane::StartLooking() { m_in->lookers.fetch_add(1); }

bool Lane::StopLooking() {
  // Taken back before the look, as a producer pushes before it looks at the
  // declaration: one of the two sees the other.
  m_in->lookers.fetch_sub(1);
  // Another reader (a guest, the reader thread) may have taken some meanwhile.
  return m_in->tail.load() != m_in->head.load();
}

void Lane::WakeReaders() {
  if (!m_in->readers.load()) return;
  m_in->bell.fetch_add(1);
  WakeBell(&m_in->bell);
}

void Lane::WakeAll() {
  for (Ring& r : m_shared->rings) {
    r.bell.fetch_add(1);
    WakeBell(&r.bell);
    r.room.fetch_add(1);
    WakeBell(&r.room);
  }
}

}  // namespace nv::com::detail
