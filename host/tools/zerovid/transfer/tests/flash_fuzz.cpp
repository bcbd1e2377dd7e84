// Fuzz entry for the Firmware Flash dialog's S-record file: byte 0 picks
// binary (even) or text (odd) mode, the rest is the file. The dialog flashes
// it against a device that acknowledges every packet. The packets it sends
// must be exactly those a plain reading of the file gives: every line a
// packet of its own in text mode, every S2 record in binary mode, in order
// and numbered from 1, ending at the first line that is no valid record or
// would not fit a packet.
#include <win32.h>
#include <win/testing.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doubles/ManualDialogHost.h"
#include "doubles/RecordingFrame.h"
#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "transfer/FirmwareFlash.h"
#include "transfer/SRecord.h"

namespace {

using Bytes = std::vector<BYTE>;

constexpr size_t kLongestLine = 4096;

// The packets a file gives, read line by line on its own; `aborts` when a
// line ends the flash early.
std::vector<Bytes> Expected(std::string_view file, bool text, bool& aborts) {
  std::vector<Bytes> out;
  aborts = false;
  WORD number = 1;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    std::string line(file.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? file.size() : end + 1;
    if (line.size() > kLongestLine + 1) line.resize(kLongestLine + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SRecord record;
    if (line.size() > kLongestLine || !ParseSRecord(line, record)) {
      aborts = true;
      return out;
    }
    if (!text && record.type != 2) continue;
    const size_t body = text ? line.size() : 6 + 2 * ((record.dataCount + 1) / 2);
    if (16 + body > kFlashMaxPacket) {
      aborts = true;
      return out;
    }
    out.push_back((text ? BuildFlashTextData(number, line) : BuildFlashBinaryData(number, record)).GetBytes());
    ++number;
  }
  return out;
}

// The file the dialog flashes, written anew for every input; in memory.
std::string TempFile() { return nv::fuzz::ScratchDir() + "/firmware.s19"; }

WORD NumberOf(const Bytes& packet) { return static_cast<WORD>(packet.at(8) | (packet.at(9) << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path = TempFile();
  NvClockSetManual(TRUE);
  const bool text = (data[0] & 1) != 0;
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    HANDLE h = ::CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    NV_FUZZ_CHECK(h != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    NV_FUZZ_CHECK(file.empty() || ::WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &written, nullptr));
    ::CloseHandle(h);
  }

  // A fresh frame for every input, copied from one made once: building its
  // panes' headings cost more than the flash.
  static const CRecordingFrame* const prototype = new CRecordingFrame;
  CRecordingFrame frame(*prototype);
  CManualDialogHost host;
  CFirmwareFlashLogic logic(frame, host);
  host.Attach(&logic);
  host.m_profile["General/FirmwareFlashFile"] = path;
  logic.OnInitDialog();
  logic.Controls().SetCheck(CFirmwareFlashLogic::IDC_TEXT, text ? 1 : 0);
  logic.OnFlash();
  host.RunUntilIdle();

  // The device acknowledges whatever waits for an answer.
  const auto answer = [&](WORD number) {
    const BYTE reply[8] = {0, 0, 0, 0, static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), 0, 0};
    logic.OnFlashReply(reply);
    host.RunUntilIdle();
  };
  for (size_t step = 0; logic.IsFlashing() && step < size + 16; ++step) {
    switch (logic.GetState()) {
      case CFirmwareFlashLogic::State::AwaitStartAck: answer(0); break;
      case CFirmwareFlashLogic::State::AwaitPacketAck: answer(logic.GetPacketNumber()); break;
      case CFirmwareFlashLogic::State::AwaitEndAck: answer(kFlashPacketEnd); break;
      case CFirmwareFlashLogic::State::AwaitAbortAck: answer(kFlashPacketAbort); break;
      default:
        NvClockAdvance(100);
        host.RunUntilIdle();
        break;
    }
  }
  NV_FUZZ_CHECK(!logic.IsFlashing());
  NV_FUZZ_CHECK(!logic.IsFileOpen());

  bool aborts = false;
  const std::vector<Bytes> expected = Expected(file, text, aborts);
  const auto sent = frame.Writes();
  NV_FUZZ_CHECK(sent.size() == expected.size() + 2);
  NV_FUZZ_CHECK(sent.front() == BuildFlashStart(file.size()).GetBytes());
  for (size_t i = 0; i < expected.size(); ++i) {
    NV_FUZZ_CHECK(sent[i + 1] == expected[i]);
    NV_FUZZ_CHECK(sent[i + 1].size() <= kFlashMaxPacket);
    NV_FUZZ_CHECK(NumberOf(sent[i + 1]) == i + 1);
  }
  NV_FUZZ_CHECK(sent.back() == (aborts ? BuildFlashAbort() : BuildFlashEnd()).GetBytes());
  NvClockSetManual(FALSE);
  return 0;
}
