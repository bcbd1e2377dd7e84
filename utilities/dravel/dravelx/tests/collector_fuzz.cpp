/*
 * Splits an input into a seven-byte prefix and a stream, then sends the stream through three pairs
 * of collectors, one tagged and one class-coded in each. The first pair takes it whole and the
 * second in chunks, and their events and leftover byte counts must agree. The third pair's
 * callbacks reset, feed again and change requests, so it has no reference run and only its tagged
 * events are checked for size. One running generator picks the chunk sizes, so the order of the
 * feeds is part of what an input replays.
 */
#include "collector_fuzz.h"

#include <vector>

#include "collector_test_support.h"

using namespace collector_test;

namespace {

// Input layout: byte 0 steers chunking and resets, bytes 1 to 6 are request
// values, the rest is the received stream.
constexpr size_t kPrefix = 7;

struct Steering {
  uint32_t state;
  size_t Next(size_t limit) {  // 1..limit
    // The state wraps at 32 bits, and the upper half is used because the low bits of such a
    // generator repeat after short periods. A limit of 0 would divide by zero.
    state = state * 1103515245u + 12345u;
    return 1 + (state >> 16) % limit;
  }
};

void Request(quibx::CPacketCollector& q, dravelx::CPacketCollector& d, const uint8_t* prefix) {
  for (int i = 0; i < 4; ++i) {
    q.RequestPacket(static_cast<SHORT>(prefix[i]));
    // The mask brings a byte such as 0xE7 down to class 7, since classes above 31 are refused.
    d.RequestPacket(static_cast<SHORT>(prefix[i] & 0x1F));
  }
  d.RequestPacketEx(static_cast<SHORT>(prefix[4] & 3), prefix[5]);
  // Kind 1 with tag 0 covers classes 10, 16 and 24, so frames of 16 and 24 without payload raise
  // events whatever the prefix holds.
  d.RequestPacketEx(1, 0);
}

template <class Collector>
void FeedChunks(Collector& c, const uint8_t* p, size_t n, Steering& s, size_t maxChunk) {
  while (n > 0) {
    size_t k = s.Next(maxChunk);
    if (k > n) k = n;
    c.Feed(p, static_cast<UINT>(k));
    p += k;
    n -= k;
  }
}

bool TaggedEventsSound(const std::vector<TaggedEvent>& events) {
  for (const TaggedEvent& e : events) {
    // Payloads are padded to an even size, so a length of 3 needs 4 bytes. The cast makes a length
    // of -1 count as 65535, which needs 65536.
    WORD n = static_cast<WORD>(e.length);
    if (e.payload.size() != n + (n & 1u)) return false;
  }
  return true;
}

}  // namespace

bool FuzzCollectorsOneInput(const uint8_t* data, size_t size) {
  uint8_t prefix[kPrefix] = {};
  for (size_t i = 0; i < kPrefix && i < size; ++i) prefix[i] = data[i];
  const uint8_t* stream = size > kPrefix ? data + kPrefix : data + size;
  const size_t n = size > kPrefix ? size - kPrefix : 0;

  // The same stream whole and in chunks must raise the same frames.
  RecordingTaggedCollector q1, q2;
  RecordingClassCollector d1, d2;
  Request(q1, d1, prefix + 1);
  Request(q2, d2, prefix + 1);
  q1.Feed(stream, static_cast<UINT>(n));
  d1.Feed(stream, static_cast<UINT>(n));
  Steering s{prefix[0] * 2654435761u + static_cast<uint32_t>(n)};
  const size_t maxChunk = 1 + (prefix[0] & 0x1F);
  FeedChunks(q2, stream, n, s, maxChunk);
  FeedChunks(d2, stream, n, s, maxChunk);
  if (q1.events != q2.events || d1.events != d2.events) return false;
  if (q1.GetBufferedCount() != q2.GetBufferedCount() || d1.GetBufferedCount() != d2.GetBufferedCount()) return false;
  if (!TaggedEventsSound(q1.events)) return false;

  // Handlers that feed again, reset and change the requests while frames
  // are being raised: nothing may be read outside a buffer.
  RecordingTaggedCollector q3;
  RecordingClassCollector d3;
  Request(q3, d3, prefix + 1);
  Steering h{s.state};
  q3.onEvent = [&](RecordingTaggedCollector& self, const TaggedEvent& e) {
    switch (h.Next(8)) {
      case 1: self.Reset(); break;
      case 2: self.Feed(e.payload.data(), static_cast<UINT>(e.payload.size())); break;
      case 3: self.ClearPackets(); break;
      case 4: self.RequestPacket(static_cast<SHORT>(e.tag)); break;
      default: break;
    }
  };
  d3.onEvent = [&](RecordingClassCollector& self, const ClassEvent& e) {
    switch (h.Next(8)) {
      case 1: self.Reset(); break;
      case 2: self.Feed(e.payload.data(), static_cast<UINT>(e.payload.size())); break;
      case 3: self.ClearPackets(); break;
      case 4: self.RequestPacketEx(1, e.format); break;
      default: break;
    }
  };
  FeedChunks(q3, stream, n, s, maxChunk);
  FeedChunks(d3, stream, n, s, maxChunk);
  return TaggedEventsSound(q3.events);
}
