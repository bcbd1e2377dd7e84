// Throughput of Zerovid's file transfer logic: one host sends a file to
// another through two linked fake modems (no faults, no line delay), on the
// manual clock, so nothing waits in real time. Counted: data packets per
// second of the whole exchange - sender, both modems, the receiving data
// layer writing the file, the replies and acknowledgements.
#include <benchmark/benchmark.h>
#include <win/testing.h>
#include <win32.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "TransferStation.h"

namespace {

using fakemodem::CTransferNetwork;
using fakemodem::DeviceModel;

// The receiver writes into ".\Files": work in a folder of our own.
class CScratchFolder {
 public:
  CScratchFolder() {
    m_previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "zerovid-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    m_folder = pattern;
    std::filesystem::current_path(m_folder);
  }
  ~CScratchFolder() {
    std::filesystem::current_path(m_previous);
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  }
  const std::filesystem::path& Path() const { return m_folder; }

 private:
  std::filesystem::path m_previous;
  std::filesystem::path m_folder;
};

enum Mode { Acknowledged = 0, Stream = 1 };

void BM_FileTransfer(benchmark::State& state) {
  const Mode mode = static_cast<Mode>(state.range(0));
  const int packetSize = static_cast<int>(state.range(1));
  const BYTE type = static_cast<BYTE>(state.range(2));
  CScratchFolder scratch;
  NvClockSetManual(TRUE);

  constexpr size_t kFileSize = 256 * 1024;
  {
    std::mt19937 random(1);
    std::ofstream out(scratch.Path() / "source.bin", std::ios::binary);
    for (size_t i = 0; i < kFileSize; ++i) out.put(static_cast<char>(random()));
  }
  const size_t packetsPerFile = (kFileSize + packetSize - 15) / static_cast<size_t>(packetSize - 14);

  CTransferNetwork net(DeviceModel::Make(type), DeviceModel::Make(type));
  net.Connect();
  CSendFileLogic& sender = net.a.sendFile;
  sender.SetPath((scratch.Path() / "source.bin").string());
  sender.Controls().SetText(CSendFileLogic::IDC_PACKET_SIZE, std::to_string(packetSize));
  sender.Controls().SetCheck(CSendFileLogic::IDC_STREAM, mode == Stream ? 1 : 0);
  sender.Controls().SetCheck(CSendFileLogic::IDC_NO_NACKS, mode == Stream ? 1 : 0);
  sender.OnStreamClicked();

  size_t packets = 0;
  for (auto _ : state) {
    sender.OnSend();
    const bool done = net.RunUntil([&net, &sender] {
      return !sender.IsSending() && !sender.IsFinishing() && sender.GetState() == CSendFileLogic::StateIdle &&
             !net.b.receiver.IsReceiving();
    });
    if (!done || net.b.view.GetTransfer().m_nTotalRxFiles == 0) {
      state.SkipWithError("the transfer did not finish");
      break;
    }
    packets += packetsPerFile;
  }
  state.counters["packets_per_s"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
  NvClockSetManual(FALSE);
}

}  // namespace

BENCHMARK(BM_FileTransfer)
    ->ArgNames({"stream", "packet", "type"})
    ->Args({Acknowledged, 128, 3})
    ->Args({Acknowledged, 128, 1})
    ->Args({Acknowledged, 1024, 3})
    ->Args({Stream, 128, 3})
    ->Args({Stream, 128, 1})
    ->Unit(benchmark::kMillisecond);
