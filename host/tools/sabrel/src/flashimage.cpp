#include "sabrel/flashimage.h"

#include "sabrel/converter.h"
#include "sabrel/textfile.h"

#include <vector>

namespace sabrel {
namespace {

constexpr char kNotFound[] = ": Not Found";

void Report(std::ostream& out, const char* prefix, const std::string& name, const char* reason) {
  out << prefix << name << " + " << reason << "\r\n";
}

// Copies the useful part of a file: up to the marker line, or all of it.
// False when the file could not be read to its end.
bool CopyPart(TextReader& in, TextWriter& image, bool stopAtMarker) {
  std::string_view line;
  while (in.ReadLine(line)) {
    if (stopAtMarker && IsMarkerLine(line)) return true;
    image.WriteLine(line);
  }
  return !in.Failed();
}

}  // namespace

int BuildFlashImage(const std::string& appboot, const std::string& bit, const std::string& dfu,
                    const std::string& crcHex, const std::string& image, std::ostream& out) {
  if (!FileExists(appboot)) {
    Report(out, "Flash A sector ", appboot, kNotFound);
    return -1;
  }
  if (!FileExists(dfu)) {
    Report(out, "Flash D sector: ", dfu, kNotFound);
    return -1;
  }
  if (!FileExists(crcHex)) {
    Report(out, "Flash E,F,G and H sector: ", crcHex, kNotFound);
    return -1;
  }
  if (FileExists(image) && !FileAllowsReadWrite(image)) {
    Report(out, "Flash Image: ", image, ": Unable to write to file");
    return -1;
  }

  // The image takes its name only once it is whole (see OutputFile): a
  // failure below leaves an earlier image as it was.
  TextWriter writer;
  if (!writer.Create(image)) {
    Report(out, "", image, ": Unable to create");
    return -1;
  }
  TextReader crcIn, dfuIn, appbootIn, bitIn;
  struct Input {
    TextReader& reader;
    const std::string& name;
    bool stopAtMarker;
  };
  std::vector<Input> parts = {{crcIn, crcHex, true}, {dfuIn, dfu, true}};
  if (!bit.empty()) parts.push_back({bitIn, bit, true});
  parts.push_back({appbootIn, appboot, false});
  // Every input is opened before anything is copied, in the order
  // E-H, D, A, then the bit file.
  const Input* openOrder[4] = {&parts[0], &parts[1], &parts.back(), bit.empty() ? nullptr : &parts[2]};
  for (const Input* part : openOrder) {
    if (part != nullptr && !part->reader.Open(part->name)) {
      Report(out, "", part->name, ": Unable to open");
      return -1;
    }
  }

  for (const Input& part : parts) {
    if (!CopyPart(part.reader, writer, part.stopAtMarker)) {
      Report(out, "", part.name, ": Unable to read");
      return -1;
    }
  }
  if (!writer.Commit()) {
    Report(out, "", image, ": Unable to write to file");
    return -1;
  }
  return 0;
}

}  // namespace sabrel
