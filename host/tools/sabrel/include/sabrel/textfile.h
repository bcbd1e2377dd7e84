// Line-oriented text files with the converter's text-mode rules: input lines
// lose their line end (LF, and a CR before it); every "\n" written becomes
// CR LF.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace sabrel {

class TextReader {
 public:
  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The longest line a reader takes. Records are a few hundred characters; a
  // file without line ends would otherwise be held whole in memory.
  static constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;
  // How much one read asks for: few calls, and a block still fits the cache
  // while its lines are taken.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 18;

  // False when the file cannot be opened for reading or is a directory.
  bool Open(const std::string& path);
  // The next line without its line end; the view stays valid until the next
  // call. False at the end of the file, after a read error, or at a line longer
  // than kMaxLineLength.
  bool ReadLine(std::string_view& line);
  bool Failed() const { return error_; }
  // The read stopped at a line longer than kMaxLineLength (Failed() is true too).
  bool LineTooLong() const { return tooLong_; }
  // The file's size when it was opened (0 when unknown).
  std::uint64_t Size() const { return size_; }
  void Close();

 private:
  bool Fill();

  int fd_ = -1;
  std::vector<char> buf_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool error_ = false;
  bool tooLong_ = false;
  std::uint64_t size_ = 0;
};

// An output written whole or not at all. The bytes go to a new file beside
// the named one, which takes the name only at Commit, when every byte has
// reached the disk. Until then an earlier file of that name stays as it was,
// and an output given up (a failed run, an early return) leaves nothing
// behind: a converter that stops half way must not cost the user the good
// file of an earlier run. The replacement keeps the earlier file's
// permissions, and a symbolic link keeps pointing at the file it names.
// A name that is not a regular file (a device such as /dev/null, a pipe)
// is written in place: there is no earlier content to keep.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // gives up an output that was not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False when the file (or the new file beside it) cannot be created.
  bool Create(const std::string& path);
  std::FILE* Stream() const { return file_; }
  bool IsOpen() const { return file_ != nullptr; }
  // Written to a new file (which may be written anywhere), not in place.
  bool IsNewFile() const { return file_ != nullptr && !temp_.empty(); }
  // Flushes, closes and puts the new file in place. False when anything
  // failed to reach the disk; the earlier file then stays as it was.
  bool Commit();
  // Closes and removes the new file; the earlier one stays.
  void Discard();

 private:
  std::FILE* file_ = nullptr;
  std::string target_;  // the name the file takes at Commit
  std::string temp_;    // the new file beside it; empty when written in place
  int slot_ = -1;       // where a signal finds temp_ to remove it
};

// From now on a run ended by a signal that ends a program (Ctrl+C, a closed
// terminal, kill: SIGINT, SIGTERM, SIGHUP, SIGQUIT) first removes the new
// files of the outputs not yet put in place, then ends as the signal says.
// A signal the program was started to ignore stays ignored. For the
// program's main; a test process keeps its own handling.
void RemoveNewFilesOnSignals();

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Starts the file (an earlier one is replaced only at Commit). False when
  // it cannot be created.
  bool Create(const std::string& path);
  void Write(std::string_view text);
  void WriteLine(std::string_view line) {
    Write(line);
    Write("\n");
  }
  // Flushes and puts the file in place; false when anything failed to reach
  // the file (an earlier file then stays as it was). A writer destroyed
  // without Commit leaves no file and an earlier one untouched.
  bool Commit();
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  void Flush();

  OutputFile file_;
  std::string pending_;
  bool error_ = false;
};

// File checks of the main line.
bool FileExists(const std::string& path);
// Readable and writable; a file without any write permission bit counts as
// read-only even for a user whom the system would let write it anyway.
bool FileAllowsReadWrite(const std::string& path);
// Same name, or two existing names of one file.
bool SameFile(const std::string& a, const std::string& b);

// Maps a drive path "X:\rest" to a Linux path: the drive is
// $NORVALE_DRIVE_X when set, else the home directory; "\" becomes "/".
// Other paths are returned with "\" turned into "/".
std::string MapDrivePath(std::string_view path);

}  // namespace sabrel
