/*
 * Turns the command line into Options and starts the conversion with them. RunSabrel drops the
 * program name, and ParseCommandLine stores each value through the slot that OptionSlot picks by
 * letter. Without both an input and an output name the run ends with the usage text and -1.
 */
#include "sabrel/cmdline.h"

namespace sabrel {
namespace {

// The pointer aims into options; null marks an unknown letter, which is also how -? reaches the
// usage text.
std::string* OptionSlot(char letter, Options& options) {
  switch (letter) {
    case 'i': case 'I': return &options.input;
    case 'o': case 'O': return &options.output;
    case 'h': case 'H': return &options.hex;
    case 'a': case 'A': return &options.appboot;
    case 'b': case 'B': return &options.bit;
    case 'd': case 'D': return &options.dfu;
    case 'f': case 'F': return &options.image;
    default: return nullptr;
  }
}

}  // namespace

void PrintUsage(std::ostream& out) {
  out << "\nsabrel -i inputFile -o outputFile <-h inputHexFile> <-a appboot.hex> <-b bit.hex> <-d dfu.hex> "
         "<-f flashimage.hex> <-?>\n"
      << "\n    inputFile         : input s record file"
      << "\n    outputFile        : KQ binary file for S record (sbin)"
      << "\n    inputHexFile      : input Intel Hex File"
      << "\n    appboot.hex       : input APPBOOT Hex File"
      << "\n    BIT.hex           : input BIT Hex File"
      << "\n    dfu.hex           : input DFU Hex File"
      << "\n    flashimage.hex    : output whole flash Hex File"
      << "\n         -? will display this help\n";
}

bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::ostream& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string* slot = arg.size() >= 2 && arg[0] == '-' ? OptionSlot(arg[1], options) : nullptr;
    if (slot == nullptr) {
      out << "Unknown Command Line Parameter\n";
      PrintUsage(out);
      return false;
    }
    // A joined value starts right after the letter: "-iin.s19" gives "in.s19", and "-input" gives
    // "nput".
    if (arg.size() > 2) {
      *slot = arg.substr(2);
    } else if (i + 1 < args.size()) {
      // The next argument is the value whatever it looks like, so names
      // that begin with "-" can still be given.
      *slot = args[++i];
    } else {
      // A last "-o" without a value erases an earlier output name, so the check below fails.
      slot->clear();
    }
    // Noted apart from the name, which may be empty here.
    if (slot == &options.image) options.flashImage = true;
  }
  if (options.input.empty() || options.output.empty()) {
    PrintUsage(out);
    return false;
  }
  return true;
}

int RunSabrel(int argc, const char* const* argv, std::ostream& out) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  Options options;
  if (!ParseCommandLine(args, options, out)) return -1;
  return RunSabrel(options, out);
}

}  // namespace sabrel
