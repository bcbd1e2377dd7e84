// The command-line parser.
#include <gtest/gtest.h>

#include <sstream>

#include "sabrel/cmdline.h"
#include "usage_text.h"

namespace sabrel {
namespace {

// Builds the expected options of a row; names left out stay empty. The flash flag is separate from
// the image name because a bare -f sets the flag without giving a name, while -f with a name sets
// both.
Options Opt(std::string i, std::string o, std::string h = "", std::string a = "", std::string b = "",
            std::string d = "", std::string f = "", bool flash = false) {
  Options options;
  options.input = i;
  options.output = o;
  options.hex = h;
  options.appboot = a;
  options.bit = b;
  options.dfu = d;
  options.image = f;
  options.flashImage = flash;
  return options;
}

// An argument the parser does not know prints a message in front of the usage text. A missing
// input, output or option value prints the usage text alone.
std::string Unknown() { return std::string(test::kUnknown) + test::kUsage; }

// A value may be joined to its letter or follow as the next argument, letters count in either
// case, and the last of two equal options wins. An option waiting for its value takes the next
// argument even if it starts with a dash, so "-i", "-fw.s19" names a file and does not set the
// flash flag.
TEST(ParseCommandLine, Table) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    Options expected;
    std::string printed;
  } cases[] = {
      {{"-i", "in.s19", "-o", "out.sbin"}, true, Opt("in.s19", "out.sbin"), ""},
      {{"-iin.s19", "-oout.sbin"}, true, Opt("in.s19", "out.sbin"), ""},
      {{"-I", "a", "-O", "b", "-H", "h", "-A", "x", "-B", "y", "-D", "z", "-F", "f"},
       true, Opt("a", "b", "h", "x", "y", "z", "f", true), ""},
      {{"-ha.hex", "-ab.hex", "-bc.hex", "-dd.hex", "-fe.hex", "-ii", "-oo"},
       true, Opt("i", "o", "a.hex", "b.hex", "c.hex", "d.hex", "e.hex", true), ""},
      {{"-i", "a", "-o", "b", "-i", "c"}, true, Opt("c", "b"), ""},
      {{"-i", "my-fw.s19", "-o", "/tmp/a-b/out-1.sbin"}, true, Opt("my-fw.s19", "/tmp/a-b/out-1.sbin"), ""},
      {{"-i", "-fw.s19", "-o", "o"}, true, Opt("-fw.s19", "o"), ""},
      {{"-i", "a b ", "-o", "o"}, true, Opt("a b ", "o"), ""},
      {{"-i", "a", "-o", "b", "-f"}, true, Opt("a", "b", "", "", "", "", "", true), ""},
      {{"-i", "in.s19", "-o", "out.sbin", "-?"}, false, Options(), Unknown()},
      {{"-?", "-i", "in.s19", "-o", "out.sbin"}, false, Options(), Unknown()},
      {{"-x", "1"}, false, Options(), Unknown()},
      {{"in.s19"}, false, Options(), Unknown()},
      {{"-"}, false, Options(), Unknown()},
      {{"--i", "a"}, false, Options(), Unknown()},
      {{"-i", "a", "-o", "b", "stray"}, false, Options(), Unknown()},
      {{}, false, Options(), test::kUsage},
      {{"-i", "a"}, false, Options(), test::kUsage},
      {{"-o", "b"}, false, Options(), test::kUsage},
      {{"-i", "a", "-o"}, false, Options(), test::kUsage},
  };
  for (const Case& c : cases) {
    std::string joined;
    // The brackets show where each argument begins and ends, which matters for values with blanks
    // such as "a b ".
    for (const auto& a : c.args) joined += "[" + a + "]";
    Options options;
    std::ostringstream out;
    EXPECT_EQ(ParseCommandLine(c.args, options, out), c.ok) << joined;
    // Checked for accepted command lines too, which must print nothing.
    EXPECT_EQ(out.str(), c.printed) << joined;
    // After a failure the options are left unchecked, so the Options() in those rows is not
    // compared with anything.
    if (!c.ok) continue;
    const Options& e = c.expected;
    EXPECT_EQ(options.input, e.input) << joined;
    EXPECT_EQ(options.output, e.output) << joined;
    EXPECT_EQ(options.hex, e.hex) << joined;
    EXPECT_EQ(options.appboot, e.appboot) << joined;
    EXPECT_EQ(options.bit, e.bit) << joined;
    EXPECT_EQ(options.dfu, e.dfu) << joined;
    EXPECT_EQ(options.image, e.image) << joined;
    EXPECT_EQ(options.flashImage, e.flashImage) << joined;
  }
}

}  // namespace
}  // namespace sabrel
