// Sabrel's main line: checks, conversion, CRC outputs and the flash image.
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "sabrel/cmdline.h"
#include "sabrel/converter.h"
#include "sabrel/flashimage.h"
#include "sabrel/textfile.h"

namespace sabrel {
namespace {

constexpr char kNotFound[] = ": Not Found";
constexpr char kUnableToWrite[] = ": Unable to write to file";
constexpr char kUnableToOpen[] = ": Unable to open";
constexpr char kUnableToCreate[] = ": Unable to create";
constexpr char kUnableToRead[] = ": Unable to read";
constexpr char kNotEnoughMemory[] = ": Not Enough Memory";
constexpr char kCrcTextPath[] = "c:\\crc.txt";

int Fail(std::ostream& out, const std::string& name, const std::string& reason) {
  out << name << " + " << reason << "\r\n";
  return -1;
}

// The sbin body written to the new file as the conversion goes, the section
// count in front written last. A failed write is told where the whole file
// was written before, once the conversion is over.
class SbinFileSink final : public SbinSink {
 public:
  explicit SbinFileSink(std::FILE* file) : file_(file) {
    const uint8_t count[2] = {};
    ok_ = std::fwrite(count, 1, 2, file_) == 2;
  }
  // The file starts on its way to the disk a mebibyte at a time, so that it
  // is mostly there by the time the run waits for all of it.
  void Append(const uint8_t* bytes, std::size_t n) override {
    if (n > 0 && std::fwrite(bytes, 1, n, file_) != n) ok_ = false;
    written_ += n;
    if (ok_ && written_ - started_ >= kStartBlock && std::fflush(file_) == 0) {
      ::sync_file_range(::fileno(file_), static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                        SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
  }
  void Overwrite(uint64_t offset, const uint8_t* bytes, std::size_t n) override { WriteAt(2 + offset, bytes, n); }
  void WriteCount(uint16_t count) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
    WriteAt(0, bytes, 2);
  }
  bool Ok() const { return ok_; }

 private:
  void WriteAt(uint64_t offset, const uint8_t* bytes, std::size_t n) {
    if (std::fflush(file_) != 0) ok_ = false;
    while (ok_ && n > 0) {
      const ssize_t done = ::pwrite(::fileno(file_), bytes, n, static_cast<off_t>(offset));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        ok_ = false;
        break;
      }
      bytes += done;
      n -= static_cast<std::size_t>(done);
      offset += static_cast<uint64_t>(done);
    }
  }

  static constexpr uint64_t kStartBlock = uint64_t{1} << 20;
  std::FILE* file_;
  uint64_t written_ = 2;  // the section count comes first
  uint64_t started_ = 0;  // bytes sent on their way to the disk
  bool ok_ = true;
};

// Refuses a run in which an output would take the place of one of the inputs
// (the input would be lost) or of another output.
int CheckOutputsAgainstInputs(const Options& o, const std::string& crcHex, std::ostream& out) {
  std::vector<const std::string*> inputs;
  for (const std::string* name : {&o.input, &o.hex, &o.appboot, &o.bit, &o.dfu})
    if (!name->empty()) inputs.push_back(name);
  std::vector<const std::string*> outputs = {&o.output};
  if (!crcHex.empty()) outputs.push_back(&crcHex);
  if (o.flashImage && !o.image.empty()) outputs.push_back(&o.image);

  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const std::string& name = *outputs[k];
    for (const std::string* input : inputs)
      if (SameFile(name, *input))
        return Fail(out, name, std::string(kUnableToCreate) + " (would overwrite the input " + *input + ")");
    for (std::size_t j = 0; j < k; ++j)
      if (SameFile(name, *outputs[j]))
        return Fail(out, name, std::string(kUnableToCreate) + " (same file as the output " + *outputs[j] + ")");
  }
  return 0;
}

// The main line; `working` names the file whose step runs, for a failure
// that only unwinds (memory that ran out).
int Run(const Options& o, std::ostream& out, const std::string*& working) {
  // Checks before anything is opened.
  if (!FileExists(o.input)) return Fail(out, o.input, kNotFound);
  if (FileExists(o.output) && !FileAllowsReadWrite(o.output)) return Fail(out, o.output, kUnableToWrite);
  for (const std::string* name : {&o.hex, &o.appboot, &o.bit, &o.dfu})
    if (!name->empty() && !FileExists(*name)) return Fail(out, *name, kNotFound);
  if (FileExists(o.image) && !FileAllowsReadWrite(o.image)) return Fail(out, o.image, kUnableToWrite);
  const std::string crcHex = o.hex.empty() ? std::string() : CrcHexName(o.hex);
  if (CheckOutputsAgainstInputs(o, crcHex, out) != 0) return -1;

  TextReader input;
  if (!input.Open(o.input)) return Fail(out, o.input, kUnableToOpen);
  // Every output is written beside its name and takes it only when it is
  // complete: a run that fails on the way leaves the files of an earlier run
  // as they were, and no new ones.
  OutputFile sbin;
  if (!sbin.Create(o.output)) return Fail(out, o.output, kUnableToCreate);

  TextReader hexIn;
  TextWriter crcOut;
  if (!o.hex.empty()) {
    if (!hexIn.Open(o.hex)) return Fail(out, o.hex, kUnableToOpen);
    if (!crcOut.Create(crcHex)) return Fail(out, crcHex, kUnableToCreate);
  }

  // A new file takes the body as it is built; a device or a pipe named as the
  // output (written in place) takes the whole file in order at the end.
  std::optional<SbinFileSink> sink;
  if (sbin.IsNewFile()) sink.emplace(sbin.Stream());
  SbinConverter converter(out, sink ? &*sink : nullptr);
  std::string reason;
  std::string_view line;
  unsigned long number = 1;
  for (; input.ReadLine(line); ++number)
    if (!converter.AddLine(line, reason))
      return Fail(out, o.input, ": Line " + std::to_string(number) + ": " + reason);
  if (input.LineTooLong()) return Fail(out, o.input, ": Line " + std::to_string(number) + ": Line Too Long");
  if (input.Failed()) return Fail(out, o.input, kUnableToRead);
  if (!converter.Finish(reason)) return Fail(out, o.input, ": " + reason);

  const std::span<const uint8_t> body = converter.Body();
  bool written;
  if (sink) {
    sink->Append(body.data(), body.size());
    sink->WriteCount(converter.SectionCount());
    written = sink->Ok();
  } else {
    const uint8_t count[2] = {static_cast<uint8_t>(converter.SectionCount()),
                              static_cast<uint8_t>(converter.SectionCount() >> 8)};
    written = std::fwrite(count, 1, 2, sbin.Stream()) == 2 &&
              (body.empty() || std::fwrite(body.data(), 1, body.size(), sbin.Stream()) == body.size());
  }
  if (!written || !sbin.Commit()) return Fail(out, o.output, kUnableToWrite);
  input.Close();
  out << "\r\nComplete S record file to SBIN file convertion..";

  if (!o.hex.empty()) {
    working = &o.hex;
    const std::string record = CrcHexRecord(converter.Crc(), converter.CrcLength());
    // The text file is a convenience copy; failing to write it is not an error.
    TextWriter crcText;
    if (crcText.Create(MapDrivePath(kCrcTextPath))) {
      crcText.Write(CrcText(converter.Crc(), converter.CrcLength()));
      crcText.Commit();
    }
    if (!WriteCrcHexCopy(hexIn, crcOut, record)) return Fail(out, o.hex, kUnableToRead);
    hexIn.Close();
    if (!crcOut.Commit()) return Fail(out, crcHex, kUnableToWrite);
  }

  working = &o.image;
  if (o.flashImage && BuildFlashImage(o.appboot, o.bit, o.dfu, crcHex, o.image, out) != 0) return -1;
  return 0;
}

}  // namespace

int RunSabrel(const Options& o, std::ostream& out) {
  const std::string* working = &o.input;
  try {
    return Run(o, out, working);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // The outputs of the run went as the main line unwound (a new file is
  // removed unless it was put in place whole). The output stream may have
  // failed in the middle of a write.
  out.clear();
  return Fail(out, *working, kNotEnoughMemory);
}

}  // namespace sabrel
