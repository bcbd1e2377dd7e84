// Replays the dispatcher's fuzz entry over pseudo-random inputs, so every
// build (and its sanitizers) runs it, not only the libFuzzer build.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dispatcher_fuzz.h"

namespace {

void Put16(std::vector<uint8_t>& in, unsigned v) {
  in.push_back(static_cast<uint8_t>(v));
  in.push_back(static_cast<uint8_t>(v >> 8));
}

// Messages whose length fields mostly match their data (sometimes not), and
// whose data often looks like records: these reach the parsers' inner paths
// far more often than noise does.
std::vector<uint8_t> MessageLikeInput(std::mt19937& rng) {
  std::vector<uint8_t> in;
  in.push_back(static_cast<uint8_t>(rng()));
  const int messages = 1 + static_cast<int>(rng() % 6);
  for (int m = 0; m < messages; ++m) {
    in.push_back(static_cast<uint8_t>(rng()));  // type selector
    in.push_back(static_cast<uint8_t>(rng()));  // tag
    static const unsigned kSizes[] = {0, 4, 6, 10, 40, 46, 52, 60, 62, 66, 112, 124, 136};
    unsigned n = rng() % 3 ? kSizes[rng() % std::size(kSizes)] : rng() % 200;
    const unsigned length = rng() % 4 ? n : rng() % 0x10000;
    Put16(in, length);
    Put16(in, n);
    const size_t start = in.size();
    for (unsigned i = 0; i < n; ++i) in.push_back(static_cast<uint8_t>(rng() % 3 ? rng() % 16 : rng()));
    // A record-shaped stretch after the status word.
    if (n > 14 && rng() % 2) {
      in[start + 6] = static_cast<uint8_t>(rng() % 0x60);
      in[start + 8] = static_cast<uint8_t>(rng() % 24);
      in[start + 9] = 0;
    }
  }
  return in;
}

TEST(DispatcherFuzz, PseudoRandomInputs) {
  std::mt19937 rng(20240607);
  for (int i = 0; i < 2500; ++i) {
    std::vector<uint8_t> in;
    if (i % 4 != 3) {
      in = MessageLikeInput(rng);
    } else {
      in.resize(rng() % 400);
      for (uint8_t& b : in) b = static_cast<uint8_t>(rng());
    }
    ASSERT_TRUE(FuzzDispatcherOneInput(in.data(), in.size())) << "input " << i;
  }
}

}  // namespace
