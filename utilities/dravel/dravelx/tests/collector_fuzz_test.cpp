// Replays the collectors' fuzz entry over a fixed set of pseudo-random inputs,
// so every build (and its sanitizers) runs it, not only the libFuzzer build.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "collector_fuzz.h"

namespace {

// Streams of plausible frames reach deeper than plain noise: small tagged
// headers, class-coded first bytes with short lengths, and some noise.
std::vector<uint8_t> FrameLikeInput(std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> in;
  for (int i = 0; i < 7; ++i) in.push_back(static_cast<uint8_t>(byte(rng)));
  const int frames = std::uniform_int_distribution<int>(0, 40)(rng);
  for (int f = 0; f < frames; ++f) {
    switch (rng() % 3) {
      case 0: {  // a tagged frame
        const int n = static_cast<int>(rng() % 12);
        in.insert(in.end(), {static_cast<uint8_t>(in[1 + rng() % 4]), static_cast<uint8_t>(byte(rng)),
                             static_cast<uint8_t>(n), 0});
        for (int i = 0; i < n + (n & 1); ++i) in.push_back(static_cast<uint8_t>(byte(rng)));
        break;
      }
      case 1: {  // a class-coded first byte and a few small bytes
        in.push_back(static_cast<uint8_t>(byte(rng)));
        const int n = static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i) in.push_back(static_cast<uint8_t>(rng() % 6));
        break;
      }
      default:
        in.push_back(static_cast<uint8_t>(byte(rng)));
        break;
    }
  }
  return in;
}

TEST(CollectorFuzz, PseudoRandomInputs) {
  std::mt19937 rng(20240611);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> in;
    if (i % 2 == 0) {
      in = FrameLikeInput(rng);
    } else {
      in.resize(rng() % 300);
      for (uint8_t& b : in) b = static_cast<uint8_t>(rng());
    }
    ASSERT_TRUE(FuzzCollectorsOneInput(in.data(), in.size())) << "input " << i;
  }
}

}  // namespace
