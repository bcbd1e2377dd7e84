// fakemodem: serves the fake modem on a pseudo-terminal or a COM port.
//
//   fakemodem [--pty | --port N] [--type 1..5] [--report-period MS]
//             [--report-unit MS] [--estimation-every MS] [--g3-subband 0|12|24] [--no-rpy]
//             [--firmware VERSION] [--echo] [--keep-config]
//             [--late-system-info] [--flip TYPE:OFFSET:BIT]
//             [--repeat HEX:MS:COUNT] [--log FILE] [--image FILE]
//
// CONTROL_SETUP gives the report period in seconds; --report-unit makes its
// unit that many milliseconds instead (1: milliseconds, for tests that want
// reports quickly). --report-period is the period when CONTROL_SETUP gives 0.
// --firmware sets the version the device reports (for example 0x02000000;
// it picks the PHY parameter layouts). --echo puts the host's data transfer
// packets straight back to it, as a peer that repeats everything would:
// a file sent arrives in the sender's own "Files" folder. --keep-config
// answers SET_SYSTEM_CONFIG as usual but keeps the values it had, as a
// device that lost the write would. --late-system-info holds the reply to
// the first GET_SYSTEM_INFO until the host's next request has been
// answered, as a slow device or line would: the reply comes after any
// short wait of the host, however busy the machine.
//
// Lines that go wrong: --flip TYPE:OFFSET:BIT (TYPE in hex) flips bit BIT of
// byte OFFSET (from the frame's first byte) of the next reply of that type,
// after its CRC words were made, as a line that spoils one bit; given again,
// it spoils the reply after that too. --repeat HEX:MS:COUNT sends the frame
// HEX (header and all) COUNT times, one every MS milliseconds, from the
// host's first request on, as a device that floods the host with a message.
//
// What a test of a host program looks at: --log appends a line saying what
// device the modem is ("DEVICE <type> <firmware version in hex>"), then a
// line for each message the modem took ("REQUEST <type> <payload bytes>",
// types in hex) and for each packet the host sent on the air ("AIR <bytes in
// hex>").
// --image writes the firmware image a flash built, at the end of every flash
// (each replaces the last): its bytes in address order from the lowest
// address written (a gap reads 0xFF, as erased flash does). The device's
// addresses count 16-bit words: a record at word address A is at byte 2A.
// The file is written aside and renamed into place, so a reader never sees
// half an image.
//
// With --pty (the default) it makes a pseudo-terminal pair and prints
// "PTY <terminal path>" on a line of its own; a host opens that path (for
// example mapped to a COM number). With --port N it opens COMN through the
// port map and prints "PORT COMN". It then serves until SIGTERM or SIGINT,
// or until its parent dies. Messages it refuses are reported on standard
// error as "fakemodem: <why>".
#include <win32.h>
#include <win/comm.h>
#include <win/comm_testing.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fakemodem/FakeModem.h"
#include "protocol/HostMessage.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
  g_stop = 1;
}

void Usage() {
  std::fprintf(stderr,
               "usage: fakemodem [--pty | --port N] [--type 1..5] [--report-period MS]\n"
               "                 [--report-unit MS] [--estimation-every MS] [--g3-subband 0|12|24] [--no-rpy]\n"
               "                 [--firmware VERSION] [--echo] [--keep-config]\n"
               "                 [--late-system-info] [--flip TYPE:OFFSET:BIT] [--repeat HEX:MS:COUNT]\n"
               "                 [--log FILE] [--image FILE]\n");
}

// Writes all of it, waiting a little while the terminal's queue is full;
// nobody reading for long means the bytes are lost, as on a line.
void WriteAll(int fd, std::span<const BYTE> bytes) {
  size_t done = 0;
  int stalls = 0;
  while (done < bytes.size() && !g_stop) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      stalls = 0;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return;
    if (++stalls > 20) return;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 50);
  }
}

FILE* g_log = nullptr;
// Requests taken so far, and the frame --repeat sends.
size_t g_requestsTaken = 0;
struct Repeat {
  std::vector<BYTE> frame;
  DWORD everyMs = 0;
  long left = 0;
  ULONGLONG next = 0;
} g_repeat;
const char* g_imagePath = nullptr;
size_t g_imageEnds = 0;  // the flash ends the written image is of

// The image of the flash that ended last, once per end.
void WriteImage(const fakemodem::FlashTarget& flash) {
  if (!g_imagePath || flash.ends == g_imageEnds) return;
  g_imageEnds = flash.ends;
  const std::string aside = std::string(g_imagePath) + ".part";
  FILE* out = std::fopen(aside.c_str(), "wb");
  bool written = out != nullptr;
  // Runs of written bytes go out whole, a gap as erased bytes.
  std::vector<BYTE> run;
  auto put = [&](const std::vector<BYTE>& bytes, size_t n) {
    written = written && (n == 0 || std::fwrite(bytes.data(), 1, n, out) == n);
  };
  static const std::vector<BYTE> erased(65536, 0xFF);
  ULONGLONG next = flash.image.empty() ? 0 : flash.image.begin()->first;
  for (const auto& [offset, byte] : flash.image) {
    if (offset != next) {
      put(run, run.size());
      run.clear();
      for (ULONGLONG gap = offset - next; written && gap > 0;) {
        const size_t n = static_cast<size_t>(std::min<ULONGLONG>(gap, erased.size()));
        put(erased, n);
        gap -= n;
      }
    }
    run.push_back(byte);
    next = offset + 1;
  }
  put(run, run.size());
  if ((out && std::fclose(out) != 0) || !written || std::rename(aside.c_str(), g_imagePath) != 0) {
    std::fprintf(stderr, "fakemodem: cannot write %s\n", g_imagePath);
    std::remove(aside.c_str());
  }
}

std::string Hex(std::span<const BYTE> bytes) {
  std::string out;
  char two[4];
  for (BYTE b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}

// Reports what the modem refused since the last call and clears its log, so
// that a modem serving for days keeps nothing of the traffic it has served.
void ReportAndClear(fakemodem::CFakeModem& modem) {
  WriteImage(modem.Flash());
  if (modem.Errors().empty() && modem.Requests().empty() && modem.Unhandled().empty()) return;
  g_requestsTaken += modem.Requests().size();
  for (const std::string& why : modem.Errors()) std::fprintf(stderr, "fakemodem: %s\n", why.c_str());
  if (g_log) {
    for (const fakemodem::HostRequest& r : modem.Requests()) {
      std::fprintf(g_log, "REQUEST %02X %zu\n", r.type, r.payload.size());
    }
    std::fflush(g_log);
  }
  modem.ClearLog();
}

// The --repeat frames that are due.
void SendRepeats(fakemodem::CFakeModem& modem, ULONGLONG now) {
  if (g_repeat.left <= 0 || g_requestsTaken == 0) return;
  if (g_repeat.next == 0) g_repeat.next = now;
  while (g_repeat.left > 0 && now >= g_repeat.next) {
    modem.SendRaw(g_repeat.frame);
    --g_repeat.left;
    g_repeat.next += g_repeat.everyMs;
  }
}

// "TYPE:OFFSET:BIT" with TYPE in hex.
bool ParseFlip(const char* text, fakemodem::ReplyFault& fault) {
  unsigned type = 0, offset = 0, bit = 0;
  char end = 0;
  if (std::sscanf(text, "%x:%u:%u%c", &type, &offset, &bit, &end) != 3 || type > 0xFF || bit > 7) return false;
  fault.kind = fakemodem::ReplyFault::FlipBit;
  fault.type = static_cast<int>(type);
  fault.value = static_cast<size_t>(offset) * 8 + bit;
  return true;
}

// "HEX:MS:COUNT".
bool ParseRepeat(const std::string& text, Repeat& repeat) {
  const size_t a = text.find(':'), b = a == std::string::npos ? a : text.find(':', a + 1);
  if (b == std::string::npos || a == 0 || a % 2 != 0) return false;
  repeat.frame.clear();
  for (size_t i = 0; i < a; i += 2) {
    char* end = nullptr;
    const std::string two = text.substr(i, 2);
    const long v = std::strtol(two.c_str(), &end, 16);
    if (!end || *end != '\0') return false;
    repeat.frame.push_back(static_cast<BYTE>(v));
  }
  char* end = nullptr;
  const long every = std::strtol(text.c_str() + a + 1, &end, 10);
  if (!end || *end != ':' || every < 0) return false;
  const long count = std::strtol(text.c_str() + b + 1, &end, 10);
  if (!end || *end != '\0' || count < 0) return false;
  repeat.everyMs = static_cast<DWORD>(every);
  repeat.left = count;
  return true;
}

int ServePty(fakemodem::CFakeModem& modem) {
  int master = -1;
  char path[256] = "";
  if (!NvPtyPairCreate(0, &master, path, sizeof path)) {
    std::fprintf(stderr, "fakemodem: no pseudo-terminal (error %u)\n", GetLastError());
    return 1;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // Everything the modem answers to one read (a confirmation, its flow
  // acknowledgement and a packet put back from the air, say) leaves in one
  // write, as it would leave a device's serial port back to back.
  std::vector<BYTE> answer;
  modem.SetOutput([&answer](std::span<const BYTE> bytes) { answer.insert(answer.end(), bytes.begin(), bytes.end()); });
  auto send = [&] {
    if (answer.empty()) return;
    WriteAll(master, answer);
    answer.clear();
  };
  std::printf("PTY %s\n", path);
  std::fflush(stdout);
  BYTE buffer[4096];
  while (!g_stop) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) modem.Receive(std::span<const BYTE>(buffer, static_cast<size_t>(n)));
      send();
    }
    modem.Tick(GetTickCount64());
    ReportAndClear(modem);
    SendRepeats(modem, GetTickCount64());
    send();
  }
  NvPtyPairClose(master);
  return 0;
}

int ServePort(fakemodem::CFakeModem& modem, int port) {
  const std::string name = "COM" + std::to_string(port);
  HANDLE h = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "fakemodem: cannot open %s (error %u)\n", name.c_str(), GetLastError());
    return 1;
  }
  // A read returns as soon as a byte is there, or after 10 ms.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = 10;
  timeouts.WriteTotalTimeoutConstant = 1000;
  SetCommTimeouts(h, &timeouts);
  modem.SetOutput([h](std::span<const BYTE> bytes) {
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  });
  std::printf("PORT %s\n", name.c_str());
  std::fflush(stdout);
  BYTE buffer[4096];
  while (!g_stop) {
    DWORD n = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) break;  // the line went away
    if (n > 0) modem.Receive(std::span<const BYTE>(buffer, n));
    modem.Tick(GetTickCount64());
    ReportAndClear(modem);
    SendRepeats(modem, GetTickCount64());
  }
  CloseHandle(h);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int type = 1;
  int port = 0;
  long reportPeriod = 1000;
  long reportUnit = 1000;
  long estimationEvery = 0;
  int subBand = -1;
  bool rpy = true;
  bool echo = false;
  bool keepConfig = false;
  bool lateSystemInfo = false;
  long long firmware = -1;
  std::vector<fakemodem::ReplyFault> flips;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto number = [&](long& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      out = std::strtol(argv[++i], &end, 10);
      return end && *end == '\0';
    };
    long value = 0;
    if (arg == "--pty") {
      port = 0;
    } else if (arg == "--port" && number(value) && value >= 1 && value <= 64) {
      port = static_cast<int>(value);
    } else if (arg == "--type" && number(value) && value >= 1 && value <= 5) {
      type = static_cast<int>(value);
    } else if (arg == "--report-period" && number(value) && value > 0 && value <= 0xFFFF) {
      reportPeriod = value;
    } else if (arg == "--report-unit" && number(value) && value > 0 && value <= 60000) {
      reportUnit = value;
    } else if (arg == "--estimation-every" && number(value) && value >= 0) {
      estimationEvery = value;
    } else if (arg == "--g3-subband" && number(value) && (value == 0 || value == 12 || value == 24)) {
      subBand = static_cast<int>(value);
    } else if (arg == "--no-rpy") {
      rpy = false;
    } else if (arg == "--echo") {
      echo = true;
    } else if (arg == "--keep-config") {
      keepConfig = true;
    } else if (arg == "--late-system-info") {
      lateSystemInfo = true;
    } else if (arg == "--flip" && i + 1 < argc) {
      fakemodem::ReplyFault fault;
      if (!ParseFlip(argv[++i], fault)) {
        Usage();
        return 2;
      }
      flips.push_back(fault);
    } else if (arg == "--repeat" && i + 1 < argc) {
      if (!ParseRepeat(argv[++i], g_repeat)) {
        Usage();
        return 2;
      }
    } else if (arg == "--log" && i + 1 < argc) {
      g_log = std::fopen(argv[++i], "a");
      if (!g_log) {
        std::fprintf(stderr, "fakemodem: cannot open %s\n", argv[i]);
        return 2;
      }

    } else if (arg == "--image" && i + 1 < argc) {
      g_imagePath = argv[++i];
    } else if (arg == "--firmware" && i + 1 < argc) {
      char* end = nullptr;
      firmware = std::strtoll(argv[++i], &end, 0);
      if (!end || *end != '\0' || firmware < 0 || firmware > 0xFFFFFFFFLL) {
        Usage();
        return 2;
      }
    } else {
      Usage();
      return 2;
    }
  }

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  prctl(PR_SET_PDEATHSIG, SIGTERM);

  fakemodem::DeviceModel model = fakemodem::DeviceModel::Make(static_cast<BYTE>(type));
  model.defaultReportPeriod = static_cast<DWORD>(reportPeriod);
  model.reportUnitMs = static_cast<DWORD>(reportUnit);
  if (subBand >= 0) model.linkQuality.subBandBytes = static_cast<BYTE>(subBand);
  if (!rpy) model.flags &= static_cast<BYTE>(~0x80);
  if (firmware >= 0) model.firmwareVersion = static_cast<DWORD>(firmware);
  model.keepsSystemConfig = keepConfig;
  if (g_log) {
    std::fprintf(g_log, "DEVICE %u 0x%08X\n", static_cast<unsigned>(model.deviceType), model.firmwareVersion);
    std::fflush(g_log);
  }
  fakemodem::CFakeModem modem(model);
  if (lateSystemInfo) modem.ScriptFault({fakemodem::ReplyFault::Hold, GET_SYSTEM_INFO, 0, {}});
  for (const fakemodem::ReplyFault& fault : flips) modem.ScriptFault(fault);
  if (echo || g_log) {
    modem.SetAirSink([&modem, echo](const fakemodem::Bytes& packet) {
      if (g_log) {
        std::fprintf(g_log, "AIR %s\n", Hex(packet).c_str());
        std::fflush(g_log);
      }
      if (echo) modem.DeliverFromAir(packet);
    });
  }
  modem.SetEstimationPeriodInterval(static_cast<DWORD>(estimationEvery));
  return port == 0 ? ServePty(modem) : ServePort(modem, port);
}
