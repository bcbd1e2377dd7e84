// A port on a terminal device: a UART, a USB serial adapter or a
// pseudo-terminal. Line settings go through termios2, so any baud rate can
// be asked for; this file must not see <termios.h>, whose struct clashes
// with the kernel's.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <win/kernel.h>
#include <win/kshared.h>

#include "comm_port.h"

namespace nv::serial {
namespace {

DWORD ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY: return ERROR_ACCESS_DENIED;  // what a port held elsewhere gives
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EIO: return kLineGone;
    case ENOTTY: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

struct SpeedCode {
  DWORD baud;
  tcflag_t code;
};
constexpr SpeedCode kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The bits of c_cflag that carry the line format.
constexpr tcflag_t kFormatBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;

// Terminal settings for a DCB, over the ones the device has now.
void Encode(const DCB& d, termios2& t) {
  // Breaks are counted by the driver and reported as line errors rather than
  // read as a null byte. Bytes received in error are passed on as received,
  // as a comm port does without an error character.
  t.c_iflag = IGNBRK | (d.fOutX ? IXON : 0) | (d.fInX ? IXOFF : 0);
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag &= ~(kFormatBits | CBAUD | (CBAUD << IBSHIFT));
  // CLOCAL: a comm port does not hang up when DCD drops.
  t.c_cflag |= CREAD | CLOCAL | HUPCL;
  static constexpr tcflag_t kSize[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSize[d.ByteSize - 5];
  switch (d.Parity) {
    case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: t.c_cflag |= PARENB; break;
    case MARKPARITY: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  // With 5 data bits the UART makes CSTOPB 1.5 stop bits.
  if (d.StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
  if (d.fOutxCtsFlow) t.c_cflag |= CRTSCTS;
  tcflag_t code = BOTHER;
  for (const SpeedCode& s : kSpeeds)
    if (s.baud == d.BaudRate) code = s.code;
  t.c_cflag |= code;
  t.c_ispeed = t.c_ospeed = d.BaudRate;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = static_cast<cc_t>(d.XonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(d.XoffChar);
}

// The DCB a device's current settings stand for.
DCB Decode(const termios2& t) {
  DCB d = DefaultDcb();
  if (t.c_ospeed) d.BaudRate = t.c_ospeed;
  switch (t.c_cflag & CSIZE) {
    case CS5: d.ByteSize = 5; break;
    case CS6: d.ByteSize = 6; break;
    case CS7: d.ByteSize = 7; break;
    default: d.ByteSize = 8; break;
  }
  if (t.c_cflag & PARENB) {
    const bool odd = t.c_cflag & PARODD;
    d.Parity = (t.c_cflag & CMSPAR) ? (odd ? MARKPARITY : SPACEPARITY) : (odd ? ODDPARITY : EVENPARITY);
  }
  if (t.c_cflag & CSTOPB) d.StopBits = d.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
  if (t.c_cflag & CRTSCTS) {
    d.fOutxCtsFlow = 1;
    d.fRtsControl = RTS_CONTROL_HANDSHAKE;
  }
  d.fOutX = (t.c_iflag & IXON) != 0;
  d.fInX = (t.c_iflag & IXOFF) != 0;
  d.XonChar = static_cast<char>(t.c_cc[VSTART] ? t.c_cc[VSTART] : 0x11);
  d.XoffChar = static_cast<char>(t.c_cc[VSTOP] ? t.c_cc[VSTOP] : 0x13);
  if (d.XonChar == d.XoffChar) {
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
  }
  return d;
}

// A comm port's "reachable" rate: UARTs tolerate a few per cent.
bool CloseEnough(DWORD asked, DWORD got) {
  const uint64_t diff = asked > got ? asked - got : got - asked;
  return diff * 50 <= asked;
}

class TtyLine : public Line {
 public:
  TtyLine(int fd, std::unique_ptr<ipc::ShareClaim> claim) : fd_(fd), claim_(std::move(claim)) {
    int m = 0;
    hasModem_ = ioctl(fd_, TIOCMGET, &m) == 0;
    lastModem_ = m;
    hasCounters_ = ioctl(fd_, TIOCGICOUNT, &lastCount_) == 0;
  }
  ~TtyLine() override { Close(); }

  int Fd() const override { return fd_; }

  DWORD ReadSome(void* buf, DWORD n, DWORD* err) override {
    for (;;) {
      ssize_t r = read(fd_, buf, n);
      if (r > 0) return static_cast<DWORD>(r);
      if (r == 0) {  // VMIN is 1: no bytes means the line hung up
        gone_ = true;
        *err = kLineGone;
        return 0;
      }
      if (errno == EINTR) continue;
      *err = errno == EAGAIN ? kWouldBlock : ErrorFromErrno(errno);
      if (*err == kLineGone) gone_ = true;
      return 0;
    }
  }

  DWORD WriteSome(const void* buf, DWORD n, DWORD* err) override {
    for (;;) {
      ssize_t r = write(fd_, buf, n);
      if (r > 0) return static_cast<DWORD>(r);
      if (r < 0 && errno == EINTR) continue;
      *err = r == 0 || errno == EAGAIN ? kWouldBlock : ErrorFromErrno(errno);
      if (*err == kLineGone) gone_ = true;
      return 0;
    }
  }

  DWORD InQueue() override {
    int n = 0;
    return ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? static_cast<DWORD>(n) : 0;
  }

  DWORD OutQueue() override {
    int n = 0;
    return ioctl(fd_, TIOCOUTQ, &n) == 0 && n > 0 ? static_cast<DWORD>(n) : 0;
  }

  bool Gone(DWORD* inQueue) override {
    *inQueue = 0;
    if (gone_ || fd_ < 0) return true;
    // A terminal that hung up (its device unplugged, a pseudo-terminal's
    // master closed) refuses every request with EIO. Asked this way, the
    // question never sleeps: poll() on a terminal with nothing to read first
    // waits for the kernel to finish passing on what just came in, which
    // right after a read costs a thread switch on every comm-event wait.
    int n = 0;
    if (ioctl(fd_, FIONREAD, &n) != 0) {
      if (errno == EIO) gone_ = true;
    } else if (n > 0) {
      *inQueue = static_cast<DWORD>(n);
    }
    return gone_;
  }

  DWORD Apply(const DCB& next, const DCB& prev) override {
    termios2 old{};
    if (ioctl(fd_, TCGETS2, &old) != 0) return ErrorFromErrno(errno);
    termios2 t = old;
    Encode(next, t);
    if (ioctl(fd_, TCSETS2, &t) != 0) return errno == EINVAL ? ERROR_INVALID_PARAMETER : ErrorFromErrno(errno);
    // A driver quietly keeps what its hardware cannot do (mark parity, a
    // rate out of reach); then the whole change is taken back.
    termios2 got{};
    if (ioctl(fd_, TCGETS2, &got) != 0 || (got.c_cflag & kFormatBits) != (t.c_cflag & kFormatBits) ||
        !CloseEnough(next.BaudRate, got.c_ospeed)) {
      ioctl(fd_, TCSETS2, &old);
      return ERROR_INVALID_PARAMETER;
    }
    // Like a comm port, DTR and RTS follow their control mode when it changes.
    if (hasModem_) {
      if (next.fDtrControl != prev.fDtrControl) SetLine(TIOCM_DTR, next.fDtrControl == DTR_CONTROL_ENABLE);
      if (next.fRtsControl != prev.fRtsControl) SetLine(TIOCM_RTS, next.fRtsControl != RTS_CONTROL_DISABLE);
    }
    return 0;
  }

  DWORD Escape(DWORD function) override {
    switch (function) {
      // A pseudo-terminal has no modem lines: nothing to drive.
      case SETDTR: return hasModem_ ? SetLine(TIOCM_DTR, true) : 0;
      case CLRDTR: return hasModem_ ? SetLine(TIOCM_DTR, false) : 0;
      case SETRTS: return hasModem_ ? SetLine(TIOCM_RTS, true) : 0;
      case CLRRTS: return hasModem_ ? SetLine(TIOCM_RTS, false) : 0;
      case SETBREAK: return Ioctl(TIOCSBRK, 0);
      case CLRBREAK: return Ioctl(TIOCCBRK, 0);
      case SETXOFF: return Ioctl(TCXONC, TCOOFF);
      case SETXON: return Ioctl(TCXONC, TCOON);
      default: return ERROR_INVALID_PARAMETER;
    }
  }

  DWORD ModemStatus() override {
    int m = 0;
    if (!hasModem_ || ioctl(fd_, TIOCMGET, &m) != 0) return 0;
    return ModemBits(m);
  }

  void Sample(DWORD* errors, DWORD* events) override {
    if (hasCounters_) {
      serial_icounter_struct now{};
      if (ioctl(fd_, TIOCGICOUNT, &now) == 0) {
        if (now.frame != lastCount_.frame) *errors |= CE_FRAME;
        if (now.parity != lastCount_.parity) *errors |= CE_RXPARITY;
        if (now.overrun != lastCount_.overrun) *errors |= CE_OVERRUN;
        if (now.buf_overrun != lastCount_.buf_overrun) *errors |= CE_RXOVER;
        if (now.brk != lastCount_.brk) *errors |= CE_BREAK;
        if (now.cts != lastCount_.cts) *events |= EV_CTS;
        if (now.dsr != lastCount_.dsr) *events |= EV_DSR;
        if (now.dcd != lastCount_.dcd) *events |= EV_RLSD;
        if (now.rng != lastCount_.rng) *events |= EV_RING;
        lastCount_ = now;
      }
    }
    // Drivers that count no modem changes still show the lines themselves.
    int m = 0;
    if (hasModem_ && ioctl(fd_, TIOCMGET, &m) == 0) {
      const int changed = m ^ lastModem_;
      if (changed & TIOCM_CTS) *events |= EV_CTS;
      if (changed & TIOCM_DSR) *events |= EV_DSR;
      if (changed & TIOCM_CD) *events |= EV_RLSD;
      if ((changed & TIOCM_RI) && (m & TIOCM_RI)) *events |= EV_RING;
      lastModem_ = m;
    }
  }

  bool NeedsPolling() override { return hasModem_ || hasCounters_; }

  DWORD Purge(bool rx, bool tx) override {
    if (!rx && !tx) return 0;
    return Ioctl(TCFLSH, rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH);
  }

  DWORD Drain() override { return Ioctl(TCSBRK, 1); }

  void Close() override {
    if (fd_ < 0) return;
    ioctl(fd_, TIOCNXCL);
    close(fd_);  // HUPCL lowers DTR and RTS with the last descriptor
    fd_ = -1;
    claim_.reset();
  }

 private:
  static DWORD ModemBits(int m) {
    return ((m & TIOCM_CTS) ? MS_CTS_ON : 0) | ((m & TIOCM_DSR) ? MS_DSR_ON : 0) | ((m & TIOCM_RI) ? MS_RING_ON : 0) |
           ((m & TIOCM_CD) ? MS_RLSD_ON : 0);
  }

  DWORD SetLine(int bit, bool on) {
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) != 0) return ErrorFromErrno(errno);
    return 0;
  }

  DWORD Ioctl(unsigned long request, long arg) {
    if (ioctl(fd_, request, arg) == 0) return 0;
    // Break and flow requests the device does not know are a line without them.
    if ((errno == ENOTTY || errno == EINVAL) && !hasModem_ && request != TCFLSH) return 0;
    return ErrorFromErrno(errno);
  }

  int fd_;
  std::unique_ptr<ipc::ShareClaim> claim_;
  bool hasModem_ = false;
  bool hasCounters_ = false;
  bool gone_ = false;
  int lastModem_ = 0;
  serial_icounter_struct lastCount_{};
};

}  // namespace

std::unique_ptr<Line> OpenTtyLine(const std::string& path, DCB* dcb, DWORD* err) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *err = ErrorFromErrno(errno);
    return nullptr;
  }
  if (!S_ISCHR(st.st_mode)) {
    *err = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  // The session-wide claim refuses a port another process of the suite holds
  // even where the terminal's exclusive mode does not (a privileged opener).
  DWORD claimError = 0;
  std::unique_ptr<ipc::ShareClaim> claim =
      ipc::ClaimShare(~0ull, st.st_rdev, GENERIC_READ | GENERIC_WRITE, 0, &claimError);
  if (!claim) {
    *err = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *err = errno == EIO ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);  // EIO: no UART behind ttySn
    return nullptr;
  }
  termios2 t{};
  if (!isatty(fd) || ioctl(fd, TCGETS2, &t) != 0) {
    close(fd);
    *err = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  auto line = std::make_unique<TtyLine>(fd, std::move(claim));
  // Keep the device's line format, in raw mode; a format the driver will not
  // take back as it reports it gives way to the defaults.
  *dcb = Decode(t);
  if (line->Apply(*dcb, *dcb) == 0) return line;
  *dcb = DefaultDcb();
  if (DWORD e = line->Apply(*dcb, *dcb)) {
    *err = e;
    return nullptr;
  }
  return line;
}

}  // namespace nv::serial
