// Runs the built sabrel program on fixture files and compares its output
// and files byte for byte.
#include <gtest/gtest.h>
#include <win/waittest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <ostream>
#include <streambuf>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sabrel/cmdline.h"
#include "sabrel/converter.h"
#include "sabrel/textfile.h"
#include "sabrel_test_support.h"
#include "usage_text.h"

extern char** environ;

namespace sabrel {
namespace {

using test::Bytes;
using test::ReadFile;
using test::S2;
using test::WriteFile;

struct RunResult {
  int status = -1;  // exit status, or 1000 + signal
  std::string out;
};

// Runs `program` in `cwd` with NORVALE_DRIVE_C set to `driveC`.
RunResult RunProgram(const std::string& cwd, const std::vector<std::string>& args, const std::string& driveC,
              const std::string& program = SABREL_EXE) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).rfind("NORVALE_DRIVE_C=", 0) != 0) envStrings.emplace_back(*e);
  envStrings.push_back("NORVALE_DRIVE_C=" + driveC);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (::chdir(cwd.c_str()) == 0) ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  RunResult result;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return result;
}

// The fixture firmware: two joined records, a hole, and a record at the
// word address that the CRC leaves out.
const auto kD1 = Bytes(0x00, 16), kD2 = Bytes(0x10, 16), kD3 = Bytes(0x80, 8), kD4 = Bytes(0xC0, 4);

std::string Firmware() {
  return "S00F000068656C6C6F202020202000003C\r\n" + S2(0x300000, kD1) + "\r\n" + S2(0x300008, kD2) + "\r\n" +
         S2(0x300020, kD3) + "\r\n" + S2(0x33FFF6, kD4) + "\r\nS804000000FB\r\n";
}

std::string ExpectedSbin() {
  std::string s;
  test::AppendLE(s, 3, 2);
  return s + test::SbinSection(0, 0x300000, test::Concat({kD1, kD2})) + test::SbinSection(1, 0x300020, kD3) +
         test::SbinSection(2, 0x33FFF6, kD4);
}

std::string ExpectedRecord() {
  std::vector<uint8_t> stream;
  test::AppendWords(stream, kD1);
  test::AppendWords(stream, kD2);
  stream.insert(stream.end(), 32, 0xFF);
  test::AppendWords(stream, kD3);
  const uint32_t hole = 0x31FFD0 - 0x300024;  // words up to the fixed end
  stream.insert(stream.end(), 2 * hole, 0xFF);
  return CrcHexRecord(test::ReferenceCrc(stream), static_cast<int32_t>(stream.size()));
}

std::string WithCrLf(const std::string& record) { return record.substr(0, record.size() - 1) + "\r\n"; }

const char kConverted[] =
    "\r\nAdding new section: 0 - Length= 32\r\nAdding new section: 1 - Length= 8"
    "\r\nAdding new section: 2 - Length= 4\r\nComplete S record file to SBIN file convertion..";

class SabrelCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(driveC.c_str(), 0755), 0);
    WriteFile(dir / "fw.s19", Firmware());
    WriteFile(dir / "fw.hex", ":020000040000FA\n:10000000000102030405060708090A0B0C0D0E0F78\n:020000040033C7\n:00000001FF\n");
    WriteFile(dir / "dfu.hex", ":0400000001020304F2\r\n:020000040033c7\r\n:00000001FF\r\n");
    WriteFile(dir / "bit.hex", ":040000000A0B0C0DC2\r\n:00000001FF\r\n");
    WriteFile(dir / "app.hex", ":0400000005060708E2\r\n:00000001FF\r\n");
  }
  RunResult Sabrel(const std::vector<std::string>& args) { return RunProgram(dir.path().string(), args, driveC); }
  std::string File(const std::string& name) { return ReadFile(dir / name); }
  bool Exists(const std::string& name) { return test::FileExists(dir / name); }
  void MakeDir(const std::string& name) { ASSERT_EQ(::mkdir((dir / name).c_str(), 0755), 0); }
  void MakeReadOnly(const std::string& name, const std::string& content) {
    WriteFile(dir / name, content);
    ASSERT_EQ(::chmod((dir / name).c_str(), 0444), 0);
  }

  test::TempDir dir;
  const std::string driveC = dir / "drive-c";
};

TEST_F(SabrelCli, FullRunWritesEveryOutput) {
  const RunResult r = Sabrel({"-i", "fw.s19", "-o", "fw.sbin", "-h", "fw.hex", "-a", "app.hex", "-b", "bit.hex",
                              "-d", "dfu.hex", "-f", "image.hex"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kConverted);
  EXPECT_EQ(File("fw.sbin"), ExpectedSbin());

  const std::string record = WithCrLf(ExpectedRecord());
  EXPECT_EQ(File("fw_crc32.hex"), ":020000040000FA\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n" + record +
                                      ":020000040033C7\r\n:00000001FF\r\n");
  const std::string words = record.substr(9, 8), crc = record.substr(17, 8);
  char text[80];
  std::snprintf(text, sizeof text, "CRC Length 0x%X;  CRC= 0x%X   ",
                static_cast<unsigned>(std::stoul(words.substr(4) + words.substr(0, 4), nullptr, 16)),
                static_cast<unsigned>(std::stoul(crc.substr(4) + crc.substr(0, 4), nullptr, 16)));
  EXPECT_EQ(ReadFile(driveC + "/crc.txt"), text + record);
  EXPECT_EQ(File("image.hex"),
            ":020000040000FA\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n" + record +
                ":0400000001020304F2\r\n:040000000A0B0C0DC2\r\n:00000001FF\r\n:0400000005060708E2\r\n:00000001FF\r\n");
}

TEST_F(SabrelCli, ConversionAloneTouchesNothingElse) {
  // Attached values, and no flash step (and no message about it) without -f.
  const RunResult r = Sabrel({"-ifw.s19", "-Ofw.sbin"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kConverted);
  EXPECT_EQ(File("fw.sbin"), ExpectedSbin());
  EXPECT_FALSE(Exists("drive-c/crc.txt"));
  EXPECT_FALSE(Exists("fw_crc32.hex"));

  const RunResult withHex = Sabrel({"-i", "fw.s19", "-o", "fw.sbin", "-h", "fw.hex"});
  EXPECT_EQ(withHex.status, 0);
  EXPECT_EQ(withHex.out, kConverted);
  EXPECT_TRUE(Exists("fw_crc32.hex"));
  EXPECT_FALSE(Exists("image.hex"));
}

// A firmware of several MiB: the sbin file is written while the conversion
// goes, each section's header over its place once the section ends, and the
// section count last. One section spans many written blocks, many small ones
// follow, and a last record without data starts a section that never comes
// (its header must not reach the file). The run must give the bytes of the
// whole-in-memory conversion, and a device as the output must too.
TEST_F(SabrelCli, ALargeImageIsWrittenWholeAsItIsConverted) {
  std::string text = "S00F000068656C6C6F202020202000003C\r\n";
  std::string sbin;
  std::vector<uint8_t> stream;
  uint32_t seed = 11;
  auto section = [&](uint16_t index, uint32_t start, std::size_t bytes, bool crlf) {
    std::vector<uint8_t> data(bytes);
    for (uint8_t& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    for (std::size_t at = 0; at < bytes; at += 32) {
      const std::vector<uint8_t> record(data.begin() + static_cast<long>(at),
                                        data.begin() + static_cast<long>(std::min(bytes, at + 32)));
      text += S2(start + static_cast<uint32_t>(at / 2), record) + (crlf ? "\r\n" : "\n");
    }
    sbin += test::SbinSection(index, start, data);
    test::AppendWords(stream, data);
  };
  section(0, 0x100000, std::size_t{3} << 20, true);
  uint32_t next = 0x100000 + (3u << 19);
  uint16_t count = 1;
  for (; count < 300; ++count) {
    next += 3;  // a hole of three words
    stream.insert(stream.end(), 6, 0xFF);
    section(count, next, 64 + count % 3 * 2, count % 2 == 0);
    next += (64 + count % 3 * 2) / 2;
  }
  text += S2(next + 5, {}) + "\r\nS804000000FB";  // no line end after the last line
  stream.insert(stream.end(), 10, 0xFF);
  std::string expected;
  test::AppendLE(expected, count, 2);
  expected += sbin;
  WriteFile(dir / "large.s19", text);

  const RunResult r = Sabrel({"-i", "large.s19", "-o", "large.sbin", "-h", "fw.hex"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(File("large.sbin") == expected) << File("large.sbin").size() << " bytes, " << expected.size()
                                               << " expected";
  const std::string record =
      WithCrLf(CrcHexRecord(test::ReferenceCrc(stream), static_cast<int32_t>(stream.size())));
  EXPECT_EQ(File("fw_crc32.hex").substr(62, record.size()), record);

  // A pipe as the output takes the file in order.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string piped;
  std::thread reader([&] {
    char buf[65536];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) piped.append(buf, static_cast<std::size_t>(n));
  });
  const RunResult toPipe = Sabrel({"-i", "large.s19", "-o", "/dev/fd/" + std::to_string(fds[1])});
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(toPipe.status, 0);
  EXPECT_TRUE(piped == expected) << piped.size() << " bytes, " << expected.size() << " expected";

  // A section whose end, with the header kept for the next one, fills a
  // block exactly as a record without data starts that next section: the
  // block goes out, the header does not (no data ever comes for it).
  const std::size_t fill = SbinConverter::kSinkBlock - 2 * 14;
  std::vector<uint8_t> data(fill);
  for (uint8_t& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  text = "";
  for (std::size_t at = 0; at < fill; at += 32)
    text += S2(0x200000 + static_cast<uint32_t>(at / 2),
               {data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(std::min(fill, at + 32))}) +
            "\n";
  text += S2(0x300000, {}) + "\n";
  WriteFile(dir / "block.s19", text);
  expected = "";
  test::AppendLE(expected, 1, 2);
  expected += test::SbinSection(0, 0x200000, data);
  EXPECT_EQ(Sabrel({"-i", "block.s19", "-o", "block.sbin"}).status, 0);
  EXPECT_TRUE(File("block.sbin") == expected) << File("block.sbin").size() << " bytes, " << expected.size()
                                               << " expected";
}

TEST_F(SabrelCli, InputWithoutS2RecordsAndPathsWithDashes) {
  MakeDir("my-dir");
  WriteFile(dir / "my-dir/no-s2.s19", "S00F000068656C6C6F202020202000003C\nS9030000FC\n");
  // A program path with "-" in it, like this build folder's.
  const std::string link = dir / "my-tools-sabrel";
  ASSERT_EQ(::symlink(SABREL_EXE, link.c_str()), 0);
  const RunResult r =
      RunProgram(dir.path().string(), {"-i", "my-dir/no-s2.s19", "-o", "my-dir/out-1.sbin", "-h", "fw.hex"}, driveC, link);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\r\nComplete S record file to SBIN file convertion..");
  EXPECT_EQ(File("my-dir/out-1.sbin"), std::string(2, '\0'));
  EXPECT_EQ(ReadFile(driveC + "/crc.txt"), "CRC Length 0x0;  CRC= 0x0   :08FFD000000000000000000029\r\n");
}

TEST_F(SabrelCli, UsageErrorsTouchNoFile) {
  const std::string unknown = std::string(test::kUnknown) + test::kUsage;
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, test::kUsage},
      {{"-i", "fw.s19"}, test::kUsage},
      {{"-o", "fw.sbin", "-h", "fw.hex"}, test::kUsage},
      {{"-i", "fw.s19", "-o", "fw.sbin", "-?"}, unknown},
      {{"-i", "fw.s19", "-o", "fw.sbin", "-x", "1"}, unknown},
      {{"fw.s19", "fw.sbin"}, unknown},
  };
  for (const auto& [args, printed] : cases) {
    const RunResult r = Sabrel(args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, printed);
    EXPECT_FALSE(Exists("fw.sbin"));
  }
}

TEST_F(SabrelCli, FileChecksFailBeforeAnythingIsCreated) {
  MakeReadOnly("ro.sbin", "keep");
  MakeReadOnly("ro.hex", "keep");
  WriteFile(dir / "APP.HEX", ":00000001FF\n");
  struct Case {
    std::vector<std::string> args;
    std::string printed;
  } cases[] = {
      {{"-i", "none.s19", "-o", "out.sbin"}, "none.s19 + : Not Found\r\n"},
      {{"-i", "fw.s19", "-o", "ro.sbin"}, "ro.sbin + : Unable to write to file\r\n"},
      {{"-i", "fw.s19", "-o", "out.sbin", "-h", "none.hex", "-a", "noapp.hex"}, "none.hex + : Not Found\r\n"},
      {{"-i", "fw.s19", "-o", "out.sbin", "-d", "nodfu.hex", "-b", "nobit.hex", "-a", "noapp.hex"},
       "noapp.hex + : Not Found\r\n"},
      {{"-i", "fw.s19", "-o", "out.sbin", "-d", "nodfu.hex", "-b", "nobit.hex"}, "nobit.hex + : Not Found\r\n"},
      {{"-i", "fw.s19", "-o", "out.sbin", "-d", "nodfu.hex"}, "nodfu.hex + : Not Found\r\n"},
      {{"-i", "fw.s19", "-o", "out.sbin", "-f", "ro.hex"}, "ro.hex + : Unable to write to file\r\n"},
      // The CRC hex name of a name without ".hex" is the name itself.
      {{"-i", "fw.s19", "-o", "out.sbin", "-h", "APP.HEX"},
       "APP.HEX + : Unable to create (would overwrite the input APP.HEX)\r\n"},
      {{"-i", "fw.s19", "-o", "fw.s19"}, "fw.s19 + : Unable to create (would overwrite the input fw.s19)\r\n"},
      {{"-i", "fw.s19", "-o", "out.sbin", "-a", "app.hex", "-d", "dfu.hex", "-f", "./app.hex"},
       "./app.hex + : Unable to create (would overwrite the input app.hex)\r\n"},
      {{"-i", "fw.s19", "-o", "out.sbin", "-h", "fw.hex", "-f", "fw_crc32.hex"},
       "fw_crc32.hex + : Unable to create (same file as the output fw_crc32.hex)\r\n"},
  };
  const std::string firmware = File("fw.s19");
  for (const Case& c : cases) {
    const RunResult r = Sabrel(c.args);
    EXPECT_EQ(r.status, 255) << c.printed;
    EXPECT_EQ(r.out, c.printed);
    EXPECT_FALSE(Exists("out.sbin")) << c.printed;
    EXPECT_FALSE(Exists("fw_crc32.hex")) << c.printed;
  }
  EXPECT_EQ(File("ro.sbin"), "keep");
  EXPECT_EQ(File("ro.hex"), "keep");
  EXPECT_EQ(File("APP.HEX"), ":00000001FF\n");
  EXPECT_EQ(File("fw.s19"), firmware);
}

TEST_F(SabrelCli, OpenAndCreateFailures) {
  MakeDir("dir.s19");
  MakeDir("hexdir.hex");
  MakeDir("sub.hex");
  WriteFile(dir / "sub.hex/fw.hex", ":00000001FF\n");
  struct Case {
    std::vector<std::string> args;
    std::string printed;
  } cases[] = {
      {{"-i", "dir.s19", "-o", "out.sbin"}, "dir.s19 + : Unable to open\r\n"},
      {{"-i", "fw.s19", "-o", "no/out.sbin"}, "no/out.sbin + : Unable to create\r\n"},
      {{"-i", "fw.s19", "-o", "out.sbin", "-h", "hexdir.hex"}, "hexdir.hex + : Unable to open\r\n"},
      // Every ".hex" is replaced, the folder's too.
      {{"-i", "fw.s19", "-o", "out.sbin", "-h", "sub.hex/fw.hex"}, "sub_crc32.hex/fw_crc32.hex + : Unable to create\r\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = Sabrel(c.args);
    EXPECT_EQ(r.status, 255) << c.printed;
    EXPECT_EQ(r.out, c.printed);
    // The sbin output was begun before the failure, but a failed run leaves none.
    EXPECT_FALSE(Exists("out.sbin")) << c.printed;
  }
}

TEST_F(SabrelCli, DamagedS2LineStopsTheRunBeforeTheSbinIsWritten) {
  std::string badChecksum = S2(0x300010, Bytes(0, 8));
  badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
  std::string badCharacter = S2(0x300010, {0x12, 0x00});
  badCharacter.replace(12, 2, "G1");
  const std::pair<std::string, std::string> cases[] = {
      {badChecksum, "Checksum Error"},
      {"S203000000FC", "Byte Count Too Small"},
      {"S205FA0000", "Line Shorter Than Its Byte Count"},
      {badCharacter, "Invalid Character"},
      {"S2" + std::string(sabrel::TextReader::kMaxLineLength, 'F'), "Line Too Long"},
  };
  for (const auto& [line, reason] : cases) {
    WriteFile(dir / "bad.s19", "S00F000068656C6C6F202020202000003C\r\n" + S2(0x300000, kD1) + "\r\n" + line +
                                   "\r\n" + S2(0x300020, kD3) + "\r\n");
    const RunResult r = Sabrel({"-i", "bad.s19", "-o", "bad.sbin", "-h", "fw.hex", "-a", "app.hex", "-d", "dfu.hex",
                                "-f", "image.hex"});
    EXPECT_EQ(r.status, 255) << reason;
    EXPECT_EQ(r.out, "bad.s19 + : Line 3: " + reason + "\r\n");
    EXPECT_FALSE(Exists("bad.sbin")) << reason;
    EXPECT_FALSE(Exists("fw_crc32.hex")) << reason;
    EXPECT_FALSE(Exists("drive-c/crc.txt")) << reason;
    EXPECT_FALSE(Exists("image.hex")) << reason;
  }
}

TEST_F(SabrelCli, TooManySectionsForTheSbinFile) {
  std::string text;
  for (uint32_t k = 0; k < 0x10000; ++k) text += S2(2 * k, {1, 2}) + "\n";
  WriteFile(dir / "many.s19", text);
  const RunResult r = Sabrel({"-i", "many.s19", "-o", "many.sbin"});
  EXPECT_EQ(r.status, 255);
  const std::string tail = "\r\nAdding new section: 65534 - Length= 2many.s19 + : Too Many Sections\r\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_FALSE(Exists("many.sbin"));
}

TEST_F(SabrelCli, FlashImageFailuresEndTheRunWithMinusOne) {
  MakeDir("dfudir.hex");
  const std::string full = std::string(kConverted);
  struct Case {
    std::vector<std::string> args;
    std::string printed;
  } cases[] = {
      {{"-h", "fw.hex", "-d", "dfu.hex", "-f", "image.hex"}, full + "Flash A sector  + : Not Found\r\n"},
      {{"-a", "app.hex", "-h", "fw.hex", "-f", "image.hex"}, full + "Flash D sector:  + : Not Found\r\n"},
      {{"-a", "app.hex", "-d", "dfu.hex", "-f", "image.hex"}, full + "Flash E,F,G and H sector:  + : Not Found\r\n"},
      {{"-a", "app.hex", "-d", "dfudir.hex", "-h", "fw.hex", "-f", "image.hex"},
       full + "dfudir.hex + : Unable to open\r\n"},
      {{"-a", "app.hex", "-d", "dfu.hex", "-h", "fw.hex", "-f", "no/image.hex"},
       full + "no/image.hex + : Unable to create\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-i", "fw.s19", "-o", "fw.sbin"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = Sabrel(args);
    EXPECT_EQ(r.status, 255) << c.printed;
    EXPECT_EQ(r.out, c.printed);
    EXPECT_EQ(File("fw.sbin"), ExpectedSbin()) << c.printed;
  }
}

// A run that fails part way must not cost the user the files of an earlier
// good run: each output takes its name only when it is whole, and the new
// files of a failed run are gone.
TEST_F(SabrelCli, AFailedRunLeavesEarlierOutputsAsTheyWere) {
  MakeDir("hexdir.hex");
  MakeDir("dfudir.hex");
  std::string badLine = S2(0x300010, Bytes(0, 8));
  badLine.back() = badLine.back() == '0' ? '1' : '0';
  WriteFile(dir / "bad.s19", S2(0x300000, kD1) + "\r\n" + badLine + "\r\n");
  const char* outputs[] = {"fw.sbin", "fw_crc32.hex", "drive-c/crc.txt", "image.hex"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> kept;  // the earlier outputs this run must not touch
  } cases[] = {
      {"a damaged input line",
       {"-i", "bad.s19", "-o", "fw.sbin", "-h", "fw.hex", "-a", "app.hex", "-d", "dfu.hex", "-f", "image.hex"},
       {"fw.sbin", "fw_crc32.hex", "drive-c/crc.txt", "image.hex"}},
      {"a hex file that cannot be opened", {"-i", "fw.s19", "-o", "fw.sbin", "-h", "hexdir.hex"}, {"fw.sbin"}},
      // The sbin and the CRC copies were made whole before the image failed.
      {"a dfu file that cannot be opened",
       {"-i", "fw.s19", "-o", "fw.sbin", "-h", "fw.hex", "-a", "app.hex", "-d", "dfudir.hex", "-f", "image.hex"},
       {"image.hex"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : outputs) WriteFile(dir / name, std::string("earlier ") + name);
    std::vector<std::string> before;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) before.push_back(e.path());
    std::sort(before.begin(), before.end());

    const RunResult r = Sabrel(c.args);
    EXPECT_EQ(r.status, 255) << r.out;
    for (const std::string& name : c.kept) EXPECT_EQ(File(name), "earlier " + name);
    // Nothing half-written is left beside them.
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) after.push_back(e.path());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
  }
  // A good run replaces them all.
  EXPECT_EQ(Sabrel({"-i", "fw.s19", "-o", "fw.sbin", "-h", "fw.hex", "-a", "app.hex", "-d", "dfu.hex", "-f",
                    "image.hex"}).status, 0);
  EXPECT_EQ(File("fw.sbin"), ExpectedSbin());
  for (const char* name : outputs) EXPECT_NE(File(name).rfind("earlier", 0), 0u) << name;
}

// Everything in the folder, as paths relative to it (hidden files too).
std::vector<std::string> Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(e.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A huge input (64 GiB, sparse: nothing is stored) is read as it comes, never
// sized up front: its first "line" of NUL bytes is too long, and the run ends
// there with its message, leaving no output and no hidden new file behind.
TEST_F(SabrelCli, AHugeInputEndsAtItsFirstLineWithNothingLeftBehind) {
  const std::string huge = dir / "huge.s19";
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const bool sized = ::ftruncate(fd, off_t{64} << 30) == 0;
  ::close(fd);
  if (!sized) GTEST_SKIP() << "the temporary folder takes no 64 GiB sparse file";
  const std::vector<std::string> before = Listing(dir.path());

  const RunResult r = Sabrel({"-i", "huge.s19", "-o", "huge.sbin", "-h", "fw.hex"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "huge.s19 + : Line 1: Line Too Long\r\n");
  EXPECT_EQ(Listing(dir.path()), before) << "an output or a new file beside one was left";
}

// A run stopped by a signal part way (Ctrl+C, a terminal closed, kill):
// the new files of its outputs go with it. The input is a pipe the test
// holds open, so the run waits in the middle of its conversion.
TEST_F(SabrelCli, ARunStoppedByASignalLeavesNoNewFile) {
  const std::string fifo = dir / "slow.s19";
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> before = Listing(dir.path());
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      if (::chdir(dir.path().c_str()) == 0)
        ::execl(SABREL_EXE, SABREL_EXE, "-i", "slow.s19", "-o", "slow.sbin", "-h", "fw.hex", nullptr);
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    const int feed = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // once the run reads it
    ASSERT_GE(feed, 0);
    const std::string line = S2(0x300000, kD1) + "\r\n";
    ASSERT_EQ(::write(feed, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    // The run has made the new files of the sbin and of the CRC copy.
    EXPECT_TRUE(nv::test::WaitUntil([&] { return Listing(dir.path()).size() == before.size() + 2; }))
        << ::testing::PrintToString(Listing(dir.path()));
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(feed);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(Listing(dir.path()), before);
    ::unlink(fifo.c_str());
  }
}

// The program's output that fails once, as a memory allocation may fail in
// the middle of a conversion: the `nth` text written that holds `at` throws.
class FailingOnce : public std::streambuf {
 public:
  FailingOnce(std::string at, int nth) : at_(std::move(at)), left_(nth) {}
  std::string text;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::string piece(s, static_cast<std::size_t>(n));
    if (piece.find(at_) != std::string::npos && --left_ == 0) throw std::bad_alloc();
    text += piece;
    return n;
  }
  int overflow(int c) override {
    if (c != EOF) text += static_cast<char>(c);
    return c;
  }

 private:
  std::string at_;
  int left_;
};

// Memory that runs out part way (a body too large for the machine) ends the
// run as any other failure does: its message, the status -1, and no new
// file left, hidden or not.
TEST_F(SabrelCli, RunningOutOfMemoryEndsTheRunWithItsMessageAndLeavesNoFile) {
  const std::vector<std::string> before = Listing(dir.path());
  // As the second section starts: the first is in the body, the sbin's
  // new file and the CRC copy's are open.
  FailingOnce buffer("Adding new section: ", 2);
  std::ostream out(&buffer);
  out.exceptions(std::ios::badbit);
  Options o;
  o.input = dir / "fw.s19";
  o.output = dir / "fw.sbin";
  o.hex = dir / "fw.hex";
  EXPECT_EQ(RunSabrel(o, out), -1);
  EXPECT_EQ(buffer.text, "\r\nAdding new section: 0 - Length= 32" + o.input + " + : Not Enough Memory\r\n");
  EXPECT_EQ(Listing(dir.path()), before);
}

TEST_F(SabrelCli, CrcTextFileFailureIsSilent) {
  const RunResult r =
      RunProgram(dir.path().string(), {"-i", "fw.s19", "-o", "fw.sbin", "-h", "fw.hex"}, dir / "no-such-drive");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kConverted);
  EXPECT_EQ(File("fw_crc32.hex"), ":020000040000FA\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n" +
                                      WithCrLf(ExpectedRecord()) + ":020000040033C7\r\n:00000001FF\r\n");
}

TEST_F(SabrelCli, ReadAndWriteErrorsAreReported) {
  if (!test::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const RunResult sbin = Sabrel({"-i", "fw.s19", "-o", "/dev/full"});
  EXPECT_EQ(sbin.status, 255);
  EXPECT_EQ(sbin.out, std::string(kConverted).substr(0, std::string(kConverted).find("\r\nComplete")) +
                          "/dev/full + : Unable to write to file\r\n");

  const RunResult image = Sabrel({"-i", "fw.s19", "-o", "fw.sbin", "-h", "fw.hex", "-a", "app.hex", "-d", "dfu.hex",
                                  "-f", "/dev/full"});
  EXPECT_EQ(image.status, 255);
  EXPECT_EQ(image.out, std::string(kConverted) + "/dev/full + : Unable to write to file\r\n");

  // Reading a process's own memory at offset 0 fails with an I/O error.
  const RunResult input = Sabrel({"-i", "/proc/self/mem", "-o", "mem.sbin"});
  EXPECT_EQ(input.status, 255);
  EXPECT_EQ(input.out, "/proc/self/mem + : Unable to read\r\n");
}

}  // namespace
}  // namespace sabrel
