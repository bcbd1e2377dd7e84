// Converts a generated S-record file of about 4 MiB of firmware data and
// reports the throughput in bytes of S-record text per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "sabrel/cmdline.h"

namespace {

// S2 records of 32 data bytes, with a hole every 64 KiB so that the image
// has a few sections, as real firmware does.
std::string MakeFirmware(std::size_t dataBytes) {
  std::string text = "S00F000068656C6C6F202020202000003C\r\n";
  char line[128];
  uint32_t address = 0x300000;
  uint32_t seed = 1;
  for (std::size_t done = 0; done < dataBytes; done += 32) {
    unsigned sum = 36 + (address >> 16) + ((address >> 8) & 0xFF) + (address & 0xFF);
    int n = std::snprintf(line, sizeof line, "S224%06X", static_cast<unsigned>(address));
    for (int i = 0; i < 32; ++i) {
      seed = seed * 1103515245u + 12345u;
      unsigned b = (seed >> 16) & 0xFF;
      sum += b;
      n += std::snprintf(line + n, sizeof line - n, "%02X", b);
    }
    std::snprintf(line + n, sizeof line - n, "%02X\r\n", ~sum & 0xFF);
    text += line;
    address += 16;
    if ((done + 32) % 65536 == 0) address += 0x100;
  }
  return text + "S804000000FB\r\n";
}

struct Fixture {
  Fixture() {
    char pattern[] = "/tmp/bench-sabrel-XXXXXX";
    dir = ::mkdtemp(pattern);
    input = dir + "/fw.s19";
    output = dir + "/fw.sbin";
    const std::string text = MakeFirmware(4 << 20);
    textBytes = text.size();
    std::ofstream(input, std::ios::binary) << text;
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
  std::string dir, input, output;
  std::size_t textBytes = 0;
};

void BM_ConvertSRecordFile(benchmark::State& state) {
  static Fixture fixture;
  sabrel::Options options;
  options.input = fixture.input;
  options.output = fixture.output;
  std::ostream discard(nullptr);
  for (auto _ : state) {
    if (sabrel::RunSabrel(options, discard) != 0) state.SkipWithError("conversion failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.textBytes));
  state.counters["text_MB"] = static_cast<double>(fixture.textBytes) / 1e6;
}
BENCHMARK(BM_ConvertSRecordFile)->Unit(benchmark::kMillisecond);

}  // namespace
