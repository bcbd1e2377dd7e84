// Replays the protocol's fuzz entry over a fixed set of pseudo-random inputs,
// so every build (and its sanitizers) runs it, not only the libFuzzer build.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "protocol_fuzz.h"

namespace {

// Chains of TLV records with small lengths, sometimes cut short, reach the
// record walk far more often than noise does.
std::vector<uint8_t> TlvLikeInput(std::mt19937& rng) {
  std::vector<uint8_t> in;
  const int records = static_cast<int>(rng() % 12);
  for (int r = 0; r < records; ++r) {
    const int n = static_cast<int>(rng() % 10);
    in.insert(in.end(), {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(n), 0});
    for (int i = 0; i < n; ++i) in.push_back(static_cast<uint8_t>(rng()));
  }
  if (!in.empty() && rng() % 2) in.resize(rng() % in.size());
  return in;
}

TEST(ProtocolFuzz, PseudoRandomInputs) {
  std::mt19937 rng(1103);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> in;
    if (i % 2 == 0) {
      in = TlvLikeInput(rng);
    } else {
      in.resize(rng() % 200);
      for (uint8_t& b : in) b = static_cast<uint8_t>(rng());
    }
    ASSERT_TRUE(FuzzProtocolOneInput(in.data(), in.size())) << "input " << i;
  }
}

}  // namespace
