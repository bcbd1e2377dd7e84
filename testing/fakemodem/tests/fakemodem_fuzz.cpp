// Fuzz entry for the fake modem's input. The bytes from the host arrive once
// whole and once in pieces (sizes steered by byte 0); both modems must answer
// the same, keep their logs bounded, and - after quiet spells - read a
// request that follows the garbage.
#include <vector>

#include "fakemodem/FakeModem.h"
#include "fuzz_check.h"
#include "protocol/HostMessage.h"

namespace {

using fakemodem::Bytes;
using fakemodem::CFakeModem;

struct Bench {
  Bench() {
    modem.SetOutput([this](std::span<const BYTE> b) { out.insert(out.end(), b.begin(), b.end()); });
    modem.Tick(1000);
  }
  CFakeModem modem;
  Bytes out;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const BYTE> in(data + 1, size - 1);
  Bench whole, pieces;
  whole.modem.Receive(in);
  uint32_t steer = data[0] | 1u;
  for (size_t at = 0; at < in.size();) {
    steer = steer * 1103515245u + 12345u;
    const size_t n = std::min<size_t>(1 + (steer >> 16) % 17, in.size() - at);
    pieces.modem.Receive(in.subspan(at, n));
    at += n;
  }
  NV_FUZZ_CHECK(whole.out == pieces.out);
  NV_FUZZ_CHECK(whole.modem.Requests().size() == pieces.modem.Requests().size());
  NV_FUZZ_CHECK(whole.modem.BufferedBytes() == pieces.modem.BufferedBytes());
  NV_FUZZ_CHECK(whole.modem.Errors().size() <= CFakeModem::kLogLimit);
  NV_FUZZ_CHECK(whole.modem.Requests().size() <= CFakeModem::kLogLimit);

  // Whatever came before, the modem is never left deaf: each quiet spell
  // skips garbage up to the next whole message, so a few of them clear what
  // is half-read, and a request sent then is read at once. (A request right
  // after garbage may be swallowed by a frame the garbage began: the protocol
  // has no start marker. Whether the device answers depends on what earlier
  // requests set up, a reset or a flash for example.)
  ULONGLONG now = 1000;
  whole.modem.Receive(BuildGetSystemInfo().GetBytes());
  for (size_t spell = 0; whole.modem.BufferedBytes() != 0; ++spell) {
    NV_FUZZ_CHECK(spell <= in.size() + 64);
    now += CFakeModem::kResyncQuietMs;
    whole.modem.Tick(now);
  }
  whole.modem.Receive(BuildGetSystemInfo().GetBytes());
  NV_FUZZ_CHECK(whole.modem.BufferedBytes() == 0);
  NV_FUZZ_CHECK(!whole.modem.Requests().empty() && whole.modem.Requests().back().type == GET_SYSTEM_INFO);
  return 0;
}
