// The property checks of the fuzz entries. A fuzz entry must fail loudly when
// the code under test answers wrongly, not only when it crashes: libFuzzer and
// the seed replay both treat an abort as a finding and keep the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#define NV_FUZZ_CHECK(cond)                                                                \
  do {                                                                                     \
    if (!(cond)) {                                                                         \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)
