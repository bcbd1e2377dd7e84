// Text-mode reading and writing, file checks and drive paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "sabrel/textfile.h"
#include "sabrel_test_support.h"

namespace sabrel {
namespace {

// Pins down how lines are read, how output files replace earlier ones, and how paths are checked
// and mapped. Most reading tests write a file with known bytes and compare what ReadLines
// collects; the writing tests go through Create, writing and Commit, then look at the raw bytes
// and at the folder listing from Names. ReadLines also expects the read to end without failure, so
// the test of overlong lines drives its own reader. Files live in a TempDir made by each test that
// needs one, and ScopedEnv puts back the environment variables that the drive mapping test
// changes.
std::vector<std::string> ReadLines(const std::string& path) {
  TextReader reader;
  EXPECT_TRUE(reader.Open(path));
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.ReadLine(line)) lines.emplace_back(line);
  EXPECT_FALSE(reader.Failed());
  return lines;
}

// Only one CR directly before the LF, or at the end of the file, belongs to the line end. A CR
// inside a line stays, and of two CRs before an LF the first stays. An empty file has no lines,
// while a lone LF gives one empty line.
TEST(TextReader, LinesLoseTheirLineEnds) {
  test::TempDir dir;
  const std::string longLine(300000, 'x');  // several read chunks
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\r\nb\n\r\nc\rd\n", {"a", "b", "", "c\rd"}},
      {"one\r\ntwo", {"one", "two"}},
      {"cr\r\r\n", {"cr\r"}},
      {"a\n" + longLine + "\r\nlast\r", {"a", longLine, "last"}},
  };
  for (const Case& c : cases) {
    test::WriteFile(dir / "f.txt", c.content);
    EXPECT_EQ(ReadLines(dir / "f.txt"), c.lines) << c.content.substr(0, 20);
  }
}

// A file is read in blocks: a line (and a CR LF) cut by the end of a block
// must come out whole, whichever block boundary cuts it, and the last line
// needs no line end.
TEST(TextReader, LinesCutByTheReadBlocksComeOutWhole) {
  test::TempDir dir;
  const std::size_t block = TextReader::kBlockSize;
  uint32_t seed = 3;
  // A fixed seed makes each run produce the same lines, so a failure can be repeated. The shift
  // drops the low bits, which repeat with short periods in this kind of generator.
  auto next = [&seed](uint32_t below) { return ((seed = seed * 1103515245u + 12345u) >> 8) % below; };
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{40}}) {
    // The end of the first block falls after the first line's CR LF (cut
    // 0), between its CR and LF (1), before its CR (2) or inside its text.
    std::vector<std::string> lines = {std::string(block - 2 + cut, 'a')};
    std::string content = lines[0] + "\r\n";
    // Going past three blocks puts further boundaries at places set by the random line lengths,
    // not just at the chosen cut.
    while (content.size() < 3 * block + 1000) {
      std::string line;
      // Lengths run from 0 to 299, so empty lines occur too. The characters run from '0' to 'W',
      // which keeps a stray CR or LF out of the text.
      for (uint32_t n = next(300); n > 0; --n) line.push_back(static_cast<char>('0' + next(40)));
      content += line + (next(2) ? "\r\n" : "\n");
      lines.push_back(line);
    }
    content += "S2last";
    lines.push_back("S2last");
    test::WriteFile(dir / "f.txt", content);
    EXPECT_EQ(ReadLines(dir / "f.txt"), lines) << "cut " << cut;
  }
}

// A file without line ends must not be taken into memory whole: a line past the
// bound stops the read as a failure, wherever the line ends.
TEST(TextReader, LinesPastTheBoundFail) {
  test::TempDir dir;
  // The bound applies to the text without its line end: exactly max characters followed by CR LF
  // still pass, and one character more fails.
  const std::size_t max = TextReader::kMaxLineLength;
  struct Case {
    std::string content;
    std::size_t linesRead;
    bool tooLong;
  } cases[] = {
      {std::string(max, 'x') + "\r\nend\n", 2, false},
      {std::string(max, 'x'), 1, false},
      {"first\n" + std::string(max + 1, 'x') + "\n", 1, true},
      {"first\n" + std::string(3 * max, 'x'), 1, true},
  };
  for (const Case& c : cases) {
    test::WriteFile(dir / "f.txt", c.content);
    TextReader reader;
    ASSERT_TRUE(reader.Open(dir / "f.txt"));
    // Size counts the bytes of the file, line ends included, and is known before the first line is
    // read.
    EXPECT_EQ(reader.Size(), c.content.size());
    std::size_t lines = 0;
    std::string_view line;
    while (reader.ReadLine(line)) ++lines;
    // Lines ahead of the overlong one are still delivered, so a caller has to ask Failed after the
    // loop to tell a broken read from a normal end.
    EXPECT_EQ(lines, c.linesRead) << c.content.size();
    EXPECT_EQ(reader.LineTooLong(), c.tooLong) << c.content.size();
    EXPECT_EQ(reader.Failed(), c.tooLong) << c.content.size();
  }
}

TEST(TextReader, RefusesMissingFilesAndDirectories) {
  test::TempDir dir;
  TextReader reader;
  EXPECT_FALSE(reader.Open(dir / "missing"));
  EXPECT_FALSE(reader.Open(dir.path().string()));
  std::string_view line;
  // After a refused Open the reader can still be asked for a line and reports that there is none.
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST(TextWriter, EveryNewlineBecomesCrLf) {
  test::TempDir dir;
  TextWriter writer;
  ASSERT_TRUE(writer.Create(dir / "out.txt"));
  std::string expected;
  for (int i = 0; i < 20000; ++i) {  // past the write buffer
    writer.WriteLine("line " + std::to_string(i));
    expected += "line " + std::to_string(i) + "\r\n";
  }
  // Newlines inside a Write are translated as well, and the final "c" gets no line end because
  // only WriteLine adds one.
  writer.Write("a\nb\n\nc");
  expected += "a\r\nb\r\n\r\nc";
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(test::ReadFile(dir / "out.txt"), expected);

  EXPECT_FALSE(writer.Create(dir / "no/such/dir.txt"));
  EXPECT_FALSE(writer.Create(dir.path().string()));
}

// The file names in a folder, hidden ones too.
std::vector<std::string> Names(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  // Directory iteration has no set order, so the names are sorted to compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, AnEarlierFileStaysUntilTheNewOneIsWhole) {
  test::TempDir dir;
  const std::string path = dir / "out.bin";
  test::WriteFile(path, "earlier");
  // A mode unlike the usual default shows whether the new file takes over the permissions of the
  // one it replaces.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(path));
    std::fputs("new", out.Stream());
    // Without the flush the new bytes could still sit in the stream's buffer, and the next check
    // would say little about where they go.
    std::fflush(out.Stream());
    EXPECT_EQ(test::ReadFile(path), "earlier");  // while it is written
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(test::ReadFile(path), "new");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask removes the file type bits from st_mode and leaves the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out.bin"});

  // Given up (destroyed without Commit, or discarded): the earlier file stays,
  // a new name is not made, and nothing is left beside them.
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(path));
    std::fputs("half", out.Stream());
  }
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(dir / "fresh.bin"));
    std::fputs("half", out.Stream());
    out.Discard();
    // Once discarded, the output cannot be committed, and the caller learns it from the result.
    EXPECT_FALSE(out.Commit());
  }
  {
    // TextWriter keeps the same promise: leaving the scope without Commit drops the half-written
    // text.
    TextWriter text;
    ASSERT_TRUE(text.Create(path));
    text.WriteLine("half");
  }
  EXPECT_EQ(test::ReadFile(path), "new");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out.bin"});
}

TEST(OutputFile, ALinkKeepsNamingTheFileAndDevicesAreWrittenInPlace) {
  test::TempDir dir;
  const std::string real = dir / "real.bin", link = dir / "link.bin";
  test::WriteFile(real, "earlier");
  // The link's target is relative, so it resolves against the folder of the link and not the
  // working directory.
  ASSERT_EQ(::symlink("real.bin", link.c_str()), 0);
  OutputFile out;
  ASSERT_TRUE(out.Create(link));
  std::fputs("new", out.Stream());
  ASSERT_TRUE(out.Commit());
  struct stat st;
  // lstat looks at the link itself, where stat would follow it. Renaming a new file over the
  // link's own path would fail this check.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(test::ReadFile(real), "new");

  // The same object takes a new Create after a Commit.
  ASSERT_TRUE(out.Create("/dev/null"));
  std::fputs("gone", out.Stream());
  EXPECT_TRUE(out.Commit());
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"link.bin", "real.bin"}));
}

TEST(FileChecks, ExistenceAccessAndIdentity) {
  test::TempDir dir;
  const std::string rw = dir / "rw", ro = dir / "ro", link = dir / "link";
  test::WriteFile(rw, "x");
  test::WriteFile(ro, "x");
  ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
  ASSERT_EQ(::symlink(rw.c_str(), link.c_str()), 0);

  EXPECT_TRUE(FileExists(rw));
  EXPECT_TRUE(FileExists(dir.path().string()));
  EXPECT_FALSE(FileExists(dir / "missing"));
  EXPECT_FALSE(FileExists(""));

  EXPECT_TRUE(FileAllowsReadWrite(rw));
  EXPECT_FALSE(FileAllowsReadWrite(ro));  // even for root
  EXPECT_FALSE(FileAllowsReadWrite(dir / "missing"));

  EXPECT_TRUE(SameFile(rw, rw));
  EXPECT_TRUE(SameFile(rw, link));
  // Neither path exists here, so equal names must be enough; two different missing names count as
  // different files.
  EXPECT_TRUE(SameFile(dir / "new", dir / "new"));
  EXPECT_FALSE(SameFile(rw, ro));
  EXPECT_FALSE(SameFile(dir / "a", dir / "b"));
}

// Remembers an environment variable and restores it on destruction, since the environment is
// shared by the whole process and later tests would see the change. The name is kept as a pointer,
// so it must outlive the object, as a string literal does.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  void Set(const char* value) { ::setenv(name_, value, 1); }
  void Unset() { ::unsetenv(name_); }

 private:
  const char* name_;
  // Empty optional means the variable was unset, which differs from set to an empty string. The
  // value is copied because setenv may invalidate the pointer from getenv.
  std::optional<std::string> old_;
};

TEST(MapDrivePath, DriveCIsTheOverrideOrHome) {
  ScopedEnv driveC("NORVALE_DRIVE_C"), driveD("NORVALE_DRIVE_D"), home("HOME");
  home.Set("/home/tester");
  // Clears a value inherited from the user's shell, so drive D falls back to HOME below.
  driveD.Unset();

  driveC.Set("/tmp/drive-c");
  EXPECT_EQ(MapDrivePath("c:\\crc.txt"), "/tmp/drive-c/crc.txt");
  EXPECT_EQ(MapDrivePath("C:\\sub\\crc.txt"), "/tmp/drive-c/sub/crc.txt");
  EXPECT_EQ(MapDrivePath("d:\\crc.txt"), "/home/tester/crc.txt");
  // A trailing slash in the override must not lead to a doubled one.
  driveC.Set("/tmp/drive-c/");
  EXPECT_EQ(MapDrivePath("c:\\crc.txt"), "/tmp/drive-c/crc.txt");

  driveC.Unset();
  EXPECT_EQ(MapDrivePath("c:\\crc.txt"), "/home/tester/crc.txt");
  // An empty override counts as none, and a path without a backslash after the colon still lands
  // in the folder.
  driveC.Set("");
  EXPECT_EQ(MapDrivePath("c:crc.txt"), "/home/tester/crc.txt");

  // Without a drive letter the path stays relative and only its backslashes change.
  EXPECT_EQ(MapDrivePath("dir\\file.txt"), "dir/file.txt");
}

}  // namespace
}  // namespace sabrel
