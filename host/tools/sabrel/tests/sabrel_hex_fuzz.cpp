// Fuzz entry for Sabrel's Intel-hex inputs. Byte 0 picks the work: even, the
// rest is a firmware hex file that gets the CRC record in front of every
// marker line (the "_crc32.hex" copy); odd, the rest is the whole-flash
// inputs (CRC hex, update, application, and an optional bit file) split at
// NUL bytes, joined into one image. Each output must be what a plain
// line-by-line reading of the inputs gives, with every line ended CR LF.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "sabrel/converter.h"
#include "sabrel/flashimage.h"
#include "sabrel/textfile.h"

namespace {

constexpr std::string_view kMarker = ":020000040033C7";

struct Lines {
  std::vector<std::string> lines;
  bool tooLong = false;
};

// Lines as a text reader gives them: split at LF, one CR before it dropped,
// a last line without an end kept when it holds anything.
Lines Split(std::string_view text) {
  Lines out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    std::string line(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > sabrel::TextReader::kMaxLineLength) {
      out.tooLong = true;
      break;
    }
    out.lines.push_back(std::move(line));
  }
  return out;
}

bool IsMarker(std::string_view line) {
  if (line.size() != kMarker.size()) return false;
  for (size_t i = 0; i < line.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(line[i])) != kMarker[i]) return false;
  return true;
}

struct Folder {
  Folder() : path(nv::fuzz::ScratchDir()) {}
  std::string File(const char* name, std::string_view content) const {
    const std::string file = path + "/" + name;
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
  }
  std::string Read(const std::string& file) const {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string path;
};

const Folder& TheFolder() {
  static const Folder* folder = new Folder;
  return *folder;
}

void CheckCrcCopy(std::string_view hex) {
  const Folder& folder = TheFolder();
  const std::string in = folder.File("in.hex", hex);
  const std::string record = sabrel::CrcHexRecord(0x12345678u, 0x1000);
  sabrel::TextReader reader;
  sabrel::TextWriter writer;
  NV_FUZZ_CHECK(reader.Open(in));
  NV_FUZZ_CHECK(writer.Create(folder.path + "/out.hex"));
  const bool read = sabrel::WriteCrcHexCopy(reader, writer, record);
  NV_FUZZ_CHECK(writer.Commit());
  const Lines lines = Split(hex);
  NV_FUZZ_CHECK(read == !lines.tooLong);
  std::string expected;
  for (const std::string& line : lines.lines) {
    if (IsMarker(line)) expected += record.substr(0, record.size() - 1) + "\r\n";
    expected += line + "\r\n";
  }
  NV_FUZZ_CHECK(folder.Read(folder.path + "/out.hex") == expected);
}

void CheckFlashImage(std::string_view inputs) {
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    const size_t end = inputs.find('\0', at);
    parts.push_back(inputs.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  if (parts.size() < 3) return;
  const Folder& folder = TheFolder();
  const std::string crc = folder.File("crc.hex", parts[0]);
  const std::string dfu = folder.File("dfu.hex", parts[1]);
  const std::string app = folder.File("app.hex", parts[2]);
  const std::string bit = parts.size() > 3 ? folder.File("bit.hex", parts[3]) : std::string();
  const std::string image = folder.path + "/image.hex";
  std::ostringstream report;
  const int status = sabrel::BuildFlashImage(app, bit, dfu, crc, image, report);

  // The CRC part, the update and the bit file each up to their marker line,
  // then the whole application.
  std::string expected;
  bool readable = true;
  const auto take = [&](std::string_view text, bool toMarker) {
    const Lines lines = Split(text);
    for (const std::string& line : lines.lines) {
      if (toMarker && IsMarker(line)) return;
      expected += line + "\r\n";
    }
    if (lines.tooLong) readable = false;
  };
  std::vector<std::pair<std::string_view, bool>> order = {{parts[0], true}, {parts[1], true}};
  if (parts.size() > 3) order.push_back({parts[3], true});
  order.push_back({parts[2], false});
  for (const auto& [text, toMarker] : order) {
    if (!readable) break;
    take(text, toMarker);
  }
  NV_FUZZ_CHECK((status == 0) == readable);
  if (readable) NV_FUZZ_CHECK(folder.Read(image) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0)
    CheckCrcCopy(rest);
  else
    CheckFlashImage(rest);
  return 0;
}
