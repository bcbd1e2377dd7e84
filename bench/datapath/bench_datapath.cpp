// Throughput of the packet data path: both collectors cutting a stream of
// 64-byte frames, and host messages built and checked.
#include <benchmark/benchmark.h>

#include <vector>

#include "dravel_support/ClassCodedCollector.h"
#include "dravel_support/TaggedCollector.h"
#include "protocol/HostMessage.h"

namespace {

constexpr size_t kFrame = 64;
constexpr size_t kStream = 1 << 20;  // 16384 frames per pass

class CountingTagged : public quibx::CPacketCollector {
 public:
  size_t bytes = 0;

 protected:
  void OnFramedPacket(BYTE, BYTE, SHORT, std::span<const BYTE> payload) override { bytes += payload.size(); }
};

class CountingClass : public dravelx::CPacketCollector {
 public:
  size_t bytes = 0;

 protected:
  void OnPacket(SHORT, SHORT, std::span<const BYTE> payload) override { bytes += payload.size(); }
  void OnPacketEx(SHORT, SHORT, SHORT, std::span<const BYTE> payload) override { bytes += payload.size(); }
};

// Requested frames of a QuibX type: 4-byte header, 60 payload bytes.
std::vector<BYTE> TaggedStream() {
  std::vector<BYTE> s;
  s.reserve(kStream);
  while (s.size() + kFrame <= kStream) {
    s.insert(s.end(), {0x81, 0x00, static_cast<BYTE>(kFrame - 4), 0x00});
    for (size_t i = 4; i < kFrame; ++i) s.push_back(static_cast<BYTE>(i));
  }
  return s;
}

// DravelX frames of 64 bytes: class 17 (w + 3 = 64), or class 16 with a tag.
std::vector<BYTE> ClassStream(BYTE first) {
  std::vector<BYTE> s;
  s.reserve(kStream);
  while (s.size() + kFrame <= kStream) {
    s.insert(s.end(), {first, static_cast<BYTE>(kFrame - 3), 0x00, 0x42});
    for (size_t i = 4; i < kFrame; ++i) s.push_back(static_cast<BYTE>(i));
  }
  return s;
}

template <class Collector>
void FeedStream(benchmark::State& state, Collector& c, const std::vector<BYTE>& stream) {
  const size_t chunk = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += chunk) {
      const size_t n = std::min(chunk, stream.size() - at);
      c.Feed(stream.data() + at, static_cast<UINT>(n));
    }
    benchmark::DoNotOptimize(c.bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (stream.size() / kFrame)));
}

void BM_TaggedCollector(benchmark::State& state) {
  CountingTagged c;
  // As Zerovid asks: every type it handles, the streamed one among them.
  for (BYTE t : GetRequestedHostTypes()) c.RequestPacket(t);
  FeedStream(state, c, TaggedStream());
}
BENCHMARK(BM_TaggedCollector)->Arg(64)->Arg(1024)->Arg(4096);

void BM_ClassCodedCollector(benchmark::State& state) {
  CountingClass c;
  for (SHORT cls = 1; cls < 32; ++cls) c.RequestPacket(cls);
  FeedStream(state, c, ClassStream(0x88));
}
BENCHMARK(BM_ClassCodedCollector)->Arg(64)->Arg(1024)->Arg(4096);

void BM_ClassCodedCollectorTagged(benchmark::State& state) {
  CountingClass c;
  c.RequestPacket(1);
  c.RequestPacketEx(3, 0x42);
  FeedStream(state, c, ClassStream(0x80));
}
BENCHMARK(BM_ClassCodedCollectorTagged)->Arg(4096);

// One SET_MAC_PIB-sized request built with both CRC words and checked again.
void BM_HostMessageBuildAndCheck(benchmark::State& state) {
  std::vector<BYTE> payload(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<BYTE>(i * 7);
  for (auto _ : state) {
    CHostMessage m = CHostMessage::MakeCrc(SET_MAC_PIB, kHostFlagFromHost, payload);
    HostCheck r = CheckHostMessage(m.GetBytes(), false);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_HostMessageBuildAndCheck)->Arg(0)->Arg(28)->Arg(256);

}  // namespace
