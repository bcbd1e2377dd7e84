#include "sabrel/textfile.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sabrel {
namespace {

constexpr std::size_t kChunk = 1 << 16;

// The first line feed in [from, to), or null. Lines are short, so the
// search runs inline, sixteen bytes a step.
inline const char* FindLineFeed(const char* from, const char* to) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; to - from >= 16; from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
    if (hits != 0) return from + std::countr_zero(hits);
  }
#endif
  return from < to ? static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(to - from))) : nullptr;
}

std::string_view StripLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

// ---- TextReader ----

TextReader::~TextReader() { Close(); }

bool TextReader::Open(const std::string& path) {
  Close();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  buf_.resize(kBlockSize);
  begin_ = end_ = 0;
  eof_ = error_ = tooLong_ = false;
  return true;
}

void TextReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Reads more bytes behind the unconsumed ones; false when nothing was added.
bool TextReader::Fill() {
  if (fd_ < 0 || eof_ || error_) return false;
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buf_.size() - end_ < kBlockSize / 2) buf_.resize(buf_.size() * 2);
  for (;;) {
    ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno != EINTR) {
      error_ = true;
      return false;
    }
  }
}

bool TextReader::ReadLine(std::string_view& line) {
  std::size_t searched = begin_;
  for (;;) {
    const char* base = buf_.data();
    const char* nl = FindLineFeed(base + searched, base + end_);
    if (nl != nullptr) {
      std::size_t pos = static_cast<std::size_t>(nl - base);
      const std::string_view found = StripLineEnd(std::string_view(base + begin_, pos - begin_));
      if (found.size() > kMaxLineLength) {
        tooLong_ = error_ = true;
        return false;
      }
      line = found;
      begin_ = pos + 1;
      return true;
    }
    std::size_t pending = end_ - begin_;
    if (pending > kMaxLineLength + 1) {  // + 1: room for the CR of a CR LF
      tooLong_ = error_ = true;
      return false;
    }
    if (!Fill()) break;
    searched = begin_ + pending;  // Fill moved the unconsumed bytes to the front
  }
  if (error_ || begin_ == end_) return false;
  // Last line without a line end.
  line = StripLineEnd(std::string_view(buf_.data() + begin_, end_ - begin_));
  if (line.size() > kMaxLineLength) {
    tooLong_ = error_ = true;
    return false;
  }
  begin_ = end_;
  return true;
}

// ---- OutputFile ----

namespace {

// Where the new file is written: the folder of `target`, under a hidden name
// of its own that no other run or program picks.
std::string TempNameBeside(const std::string& target, unsigned attempt) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

// The new files not yet put in place, for a signal handler to remove: a
// few fixed slots (a run has three outputs at most at a time), each free,
// being filled, or holding a name.
enum SlotState : int { kFree, kFilling, kHeld };
struct PendingSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
PendingSlot g_pending[8];

int HoldPending(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(std::size(g_pending)); ++i) {
    int expected = kFree;
    if (!g_pending[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_pending[i].path, path.c_str(), path.size() + 1);
    g_pending[i].state.store(kHeld);
    return i;
  }
  return -1;
}

void ReleasePending(int slot) {
  if (slot >= 0) g_pending[slot].state.store(kFree);
}

void RemovePendingAndEnd(int sig) {
  // Only async-signal-safe calls here.
  for (PendingSlot& slot : g_pending)
    if (slot.state.load() == kHeld) ::unlink(slot.path);
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered as the handler returns: the run ends by the signal
}

}  // namespace

void RemoveNewFilesOnSignals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = RemovePendingAndEnd;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Create(const std::string& path) {
  Discard();
  target_ = path;
  // Through a symbolic link: the file it names is replaced, the link stays.
  struct stat link;
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    file_ = std::fopen(target_.c_str(), "wb");
    return file_ != nullptr;
  }
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp_ = TempNameBeside(target_, attempt);
    do {
      fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    temp_.clear();
    return false;
  }
  slot_ = HoldPending(temp_);
  if (exists) {
    // The replacement is the same file to everyone who could use the old one.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Another owner cannot be given by an ordinary user; the file stays ours.
    }
    ::fchmod(fd, st.st_mode & 07777);
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    ReleasePending(slot_);
    slot_ = -1;
    return false;
  }
  return true;
}

bool OutputFile::Commit() {
  if (file_ == nullptr) return false;
  bool ok = std::fflush(file_) == 0;
  // On the disk before it takes the name: a crash right after the rename
  // must not leave an empty file where the good one was.
  if (ok && !temp_.empty()) ok = ::fsync(::fileno(file_)) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (temp_.empty()) return ok;
  if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  temp_.clear();
  ReleasePending(slot_);
  slot_ = -1;
  return ok;
}

void OutputFile::Discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  ReleasePending(slot_);
  slot_ = -1;
}

// ---- TextWriter ----

bool TextWriter::Create(const std::string& path) {
  error_ = false;
  pending_.clear();
  return file_.Create(path);
}

void TextWriter::Write(std::string_view text) {
  if (!file_.IsOpen()) return;
  std::size_t from = 0;
  for (;;) {
    std::size_t nl = text.find('\n', from);
    if (nl == std::string_view::npos) {
      pending_.append(text.substr(from));
      break;
    }
    pending_.append(text.substr(from, nl - from));
    pending_.append("\r\n");
    from = nl + 1;
  }
  if (pending_.size() >= kChunk) Flush();
}

void TextWriter::Flush() {
  if (!pending_.empty() && std::fwrite(pending_.data(), 1, pending_.size(), file_.Stream()) != pending_.size())
    error_ = true;
  pending_.clear();
}

bool TextWriter::Commit() {
  if (!file_.IsOpen()) return false;
  Flush();
  if (error_) {
    file_.Discard();
    return false;
  }
  return file_.Commit();
}

// ---- File checks and drive paths ----

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileAllowsReadWrite(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & 0222) != 0 && ::access(path.c_str(), R_OK | W_OK) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

std::string DriveRoot(char letter) {
  char variable[] = "NORVALE_DRIVE_?";
  variable[sizeof variable - 2] = letter;
  if (const char* drive = std::getenv(variable); drive != nullptr && *drive != '\0') return drive;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/";
}

}  // namespace

std::string MapDrivePath(std::string_view path) {
  std::string mapped;
  const char letter = path.size() >= 2 && path[1] == ':' ? path[0] : '\0';
  if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) {
    mapped = DriveRoot(letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter);
    while (!mapped.empty() && mapped.back() == '/') mapped.pop_back();
    path.remove_prefix(2);
    if (path.empty() || (path.front() != '\\' && path.front() != '/')) mapped.push_back('/');
  }
  for (char c : path) mapped.push_back(c == '\\' ? '/' : c);
  return mapped;
}

}  // namespace sabrel
