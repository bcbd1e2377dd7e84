// The serial port handle: the comm API's state per open port, reads, writes
// and comm-event waits as requests of the I/O thread, and CreateFile("COMn").
#include "comm_port.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include <win/kernel.h>

namespace nv::serial {
namespace {

// Yields FALSE so that a failed check can set the last error and return in one statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The bits SetMask accepts; a mask with any bit outside this set is refused whole.
constexpr DWORD kAllEvents = EV_RXCHAR | EV_RXFLAG | EV_TXEMPTY | EV_CTS | EV_DSR | EV_RLSD | EV_BREAK | EV_ERR |
                             EV_RING | EV_PERR | EV_RX80FULL | EV_EVENT1 | EV_EVENT2;
// Events a line learns of only by looking at its counters and modem lines.
constexpr DWORD kSampledEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING | EV_BREAK | EV_ERR;
// How often a pending wait looks at counters and modem lines that do not
// wake the I/O thread by themselves, and at an output queue draining.
constexpr ULONGLONG kSamplePeriodMs = 10;
constexpr ULONGLONG kDrainPeriodMs = 2;

// Generic and specific rights both count, so a handle opened with only FILE_READ_DATA can read
// just as one opened with GENERIC_READ can.
constexpr bool HasReadRight(DWORD a) { return a & (GENERIC_READ | GENERIC_ALL | 0x0001 /*FILE_READ_DATA*/); }
constexpr bool HasWriteRight(DWORD a) {
  return a & (GENERIC_WRITE | GENERIC_ALL | 0x0002 /*FILE_WRITE_DATA*/ | 0x0004 /*FILE_APPEND_DATA*/);
}

// Zero means "no deadline" here, so a plain minimum would let it win over a real one. With (0,
// 1500) the result is 1500, with (1200, 1500) it is 1200, and only (0, 0) stays without a
// deadline.
ULONGLONG EarlierDeadline(ULONGLONG a, ULONGLONG b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(a, b);
}

}  // namespace

// A read in progress. Read fixes the mode and time limits once, from the timeouts in force at that
// moment, and AttemptRead then runs as often as needed, keeping its progress in the request. The
// buffer is the caller's and must live until the request ends.
class CommRead : public IoRequest {
 public:
  enum Mode { kImmediate, kAnyByte, kTimed };
  CommRead(CommPort* p, void* b, DWORD n) : port(p), buf(static_cast<char*>(b)), count(n) {}
  bool Attempt(bool) override { return port->AttemptRead(*this); }

  CommPort* port;
  char* buf;
  DWORD count;
  Mode mode = kTimed;
  ULONGLONG totalDeadline = 0;  // 0: none
  // The longest gap allowed between bytes, in milliseconds; it does not run before the first byte
  // has come.
  DWORD interval = 0;           // 0: none
  ULONGLONG lastByte = 0;
};

// A write in progress. While it lives unfinished it is counted in the port's writesPending_ and
// its untaken bytes in queuedWriteBytes_; exactly one of AttemptWrite's finish step and the
// destructor takes it out again.
class CommWrite : public IoRequest {
 public:
  CommWrite(CommPort* p, const void* b, DWORD n) : port(p), buf(static_cast<const char*>(b)), count(n) {}
  // A write that ends without its last attempt (cancelled, purged, refused
  // before it started) still leaves the port's count of pending writes.
  ~CommWrite() override {
    if (!finished) port->WriteGone(*this);
  }
  bool Attempt(bool) override { return port->AttemptWrite(*this); }

  CommPort* port;
  const char* buf;
  DWORD count;
  ULONGLONG totalDeadline = 0;
  // Set once the counters no longer include this request, or never did, so that the destructor
  // does not subtract it a second time.
  bool finished = false;
};

// A pending WaitCommEvent. The event mask is written through `result` at completion, so the
// caller's variable must stay valid until the wait ends.
class CommWait : public IoRequest {
 public:
  CommWait(CommPort* p, LPDWORD out, DWORD g) : port(p), result(out), gen(g) {}
  bool Attempt(bool) override { return port->AttemptWait(*this); }

  CommPort* port;
  LPDWORD result;
  // The port's maskGen_ when the wait was made; a different value at an attempt means SetMask has
  // run since.
  DWORD gen;
};

// Looks only at the DCB and needs no lock, so SetState can refuse a request before it touches the
// line. For example, 8 data bits with ONE5STOPBITS fail, as do 5 data bits with TWOSTOPBITS. Equal
// XON and XOFF characters matter only when software flow control is on in either direction.
DWORD CheckDcb(const DCB& d) {
  const bool bad =
      d.BaudRate == 0 || d.ByteSize < 5 || d.ByteSize > 8 || d.Parity > SPACEPARITY || d.StopBits > TWOSTOPBITS ||
      // The UART sends 1.5 stop bits only with 5 data bits, and 2 only with more.
      (d.StopBits == ONE5STOPBITS && d.ByteSize != 5) || (d.StopBits == TWOSTOPBITS && d.ByteSize == 5) ||
      // The kernel has no DSR flow control, no DTR handshake, no RTS toggle,
      // and its RTS handshake always gates output on CTS as well.
      d.fOutxDsrFlow || d.fDsrSensitivity || d.fDtrControl == DTR_CONTROL_HANDSHAKE ||
      d.fRtsControl == RTS_CONTROL_TOGGLE || (d.fRtsControl == RTS_CONTROL_HANDSHAKE && !d.fOutxCtsFlow) ||
      // Nor does it strip nulls or replace bytes received in error.
      d.fNull || d.fErrorChar || ((d.fOutX || d.fInX) && d.XonChar == d.XoffChar);
  return bad ? ERROR_INVALID_PARAMETER : 0;
}

// The base gets -1 because the descriptor belongs to the line; each attempt that must wait names
// the descriptor to poll in its request.
CommPort::CommPort(DWORD access, DWORD flags) : IoObject(-1, access, flags, false) {}

CommPort::~CommPort() {
  // Pending requests point at this object: end them while it is whole.
  CompletePending([](IoRequest&) { return true; }, ERROR_OPERATION_ABORTED);
  // Taken only after the pending requests have ended: an unfinished CommWrite takes this same lock
  // in its destructor, through WriteGone.
  MutexLock lock(mu_);
  if (line_ && !closed_) line_->Close();
  closed_ = true;
}

// Must come before the handle is given out: without a line, reads, writes and settings calls fail
// with ERROR_INVALID_HANDLE.
void CommPort::Attach(std::unique_ptr<Line> line, const DCB& dcb) {
  MutexLock lock(mu_);
  line_ = std::move(line);
  dcb_ = dcb;
  dcb_.DCBlength = sizeof(DCB);
}

// The port object may outlive its last handle through other references, so the line is closed here
// and not left to the destructor. closed_ makes sure Close runs once, and any later attempt ends
// with ERROR_OPERATION_ABORTED.
void CommPort::OnLastHandleClosed() {
  IoObject::OnLastHandleClosed();
  MutexLock lock(mu_);
  if (line_ && !closed_) line_->Close();
  closed_ = true;
}

// Sample reports only what is new, so each result must be kept here or it is lost. Errors pile up
// in errors_ whatever the mask is, while events outside the mask are dropped. A framing error with
// only EV_BREAK in the mask is thus seen by ClearCommError but wakes no wait.
void CommPort::SampleLocked() {
  DWORD errors = 0, events = 0;
  line_->Sample(&errors, &events);
  // Without parity checking in the DCB, a parity error counts neither as an error nor as EV_ERR.
  if (!dcb_.fParity) errors &= ~static_cast<DWORD>(CE_RXPARITY);
  errors_ |= errors;
  if (errors & (CE_FRAME | CE_OVERRUN | CE_RXPARITY)) events |= EV_ERR;
  if (errors & CE_BREAK) events |= EV_BREAK;
  history_ |= events & mask_;
}

// Uses CompletePending only to walk the requests: the predicate notes a CommWait and returns
// false, so nothing is completed. Call it without mu_, because the engine's lock comes before a
// port's lock.
bool CommPort::HasPendingWait() {
  bool found = false;
  CompletePending(
      [&](IoRequest& r) {
        if (dynamic_cast<CommWait*>(&r)) found = true;
        return false;
      },
      0);
  return found;
}

// ---- reads, writes and waits -------------------------------------------

BOOL CommPort::Read(void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) {
  if (!HasReadRight(Access())) return Fail(ERROR_ACCESS_DENIED);
  auto r = std::make_unique<CommRead>(this, buffer, count);
  {
    MutexLock lock(mu_);
    if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
    // Looks at the line first so that an error which has just happened counts too. errors_ is not
    // cleared here, so reads and writes keep failing until ClearCommError is called.
    if (dcb_.fAbortOnError) {
      SampleLocked();
      if (errors_) return Fail(ERROR_OPERATION_ABORTED);
    }
    const COMMTIMEOUTS& t = timeouts_;
    const ULONGLONG now = Now();
    // An interval of MAXDWORD with both totals zero asks for what is queued now, even if that is
    // nothing.
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
      r->mode = CommRead::kImmediate;
    } else if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
               t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD) {
      // Ends with the first bytes that arrive, or empty when the constant has run out.
      r->mode = CommRead::kAnyByte;
      r->totalDeadline = now + t.ReadTotalTimeoutConstant;
    } else {
      // Widened to 64 bits because multiplier times count can exceed a DWORD. A multiplier of 2, a
      // constant of 100 and a count of 50 give 200 ms; a total of 0 means no overall limit.
      ULONGLONG total = static_cast<ULONGLONG>(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
      r->totalDeadline = total ? now + total : 0;
      // MAXDWORD outside the two special combinations sets no limit on the gap between bytes.
      r->interval = t.ReadIntervalTimeout == MAXDWORD ? 0 : t.ReadIntervalTimeout;
    }
  }
  return Submit(std::move(r), ov, done);
}

// Returns true when the read is over, with its outcome in status and bytes. False leaves it
// pending, with the deadline, descriptor and poll events that decide when it is tried again. A
// read of 0 bytes skips the loop and completes at once.
bool CommPort::AttemptRead(CommRead& r) {
  MutexLock lock(mu_);
  if (closed_) {
    r.status = ERROR_OPERATION_ABORTED;
    return true;
  }
  while (r.bytes < r.count) {
    DWORD err = 0;
    const DWORD asked = r.count - r.bytes;
    DWORD n = line_->ReadSome(r.buf + r.bytes, asked, &err);
    if (n > 0) {
      r.bytes += n;
      r.lastByte = Now();
      // A read of what is queued: a short transfer took all there was, and
      // asking the line again would only hear that it has nothing.
      if (r.mode == CommRead::kImmediate && n < asked) break;
      continue;
    }
    if (err == kWouldBlock) break;
    // The bytes already read are delivered; the error shows on the next read.
    if (r.bytes == 0) r.status = err;
    return true;
  }
  if (r.bytes == r.count || r.mode == CommRead::kImmediate) return true;
  if (r.mode == CommRead::kAnyByte && r.bytes > 0) return true;
  ULONGLONG deadline = r.totalDeadline;
  // The gap limit counts from the latest byte. With the last byte at 1000, an interval of 20 and a
  // total deadline of 1100, the read ends at 1020 unless more arrives; the next byte moves that
  // limit on.
  if (r.interval && r.bytes > 0) deadline = EarlierDeadline(deadline, r.lastByte + r.interval);
  if (deadline && Now() >= deadline) return true;  // timed out: what came so far
  r.deadline = deadline;
  // A line without a descriptor gets no poll events; it has to kick the port when its state
  // changes.
  r.fd = line_->Fd();
  r.events = r.fd >= 0 ? POLLIN : 0;
  return false;
}

BOOL CommPort::Write(const void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) {
  if (!HasWriteRight(Access())) return Fail(ERROR_ACCESS_DENIED);
  bool kickWait;
  auto w = std::make_unique<CommWrite>(this, buffer, count);
  {
    MutexLock lock(mu_);
    if (closed_ || !line_) {
      // The request has not been counted yet, so its destructor must leave the counters alone.
      w->finished = true;
      return Fail(ERROR_INVALID_HANDLE);
    }
    if (dcb_.fAbortOnError) {
      SampleLocked();
      if (errors_) {
        w->finished = true;
        return Fail(ERROR_OPERATION_ABORTED);
      }
    }
    ULONGLONG total = static_cast<ULONGLONG>(timeouts_.WriteTotalTimeoutMultiplier) * count +
                      timeouts_.WriteTotalTimeoutConstant;
    w->totalDeadline = total ? Now() + total : 0;
    // Counted before Submit, since the attempt that ends the write subtracts it again. From here
    // on `finished` stays false, so a request that Submit drops also gives its share back.
    ++writesPending_;
    queuedWriteBytes_ += count;
    // Read under the lock, but the kick waits until the lock is released and the write is
    // submitted.
    kickWait = mask_ & EV_TXEMPTY;
  }
  BOOL ok = Submit(std::move(w), ov, done);
  // A wait for EV_TXEMPTY looks again now that the write has gone out.
  if (kickWait) Kick();
  return ok;
}

// Hands the line as much as it takes now and stays pending for the rest. Each accepted byte moves
// from queuedWriteBytes_ to the line's own output queue, so the sum reported by ClearError stays
// right along the way.
bool CommPort::AttemptWrite(CommWrite& w) {
  MutexLock lock(mu_);
  auto finish = [&]() NV_REQUIRES(mu_) {
    w.finished = true;
    --writesPending_;
    // Takes back only what the loop has not already subtracted: a write of 100 bytes that times
    // out after 60 removes the last 40 here.
    queuedWriteBytes_ -= w.count - w.bytes;
    return true;
  };
  if (closed_) {
    w.status = ERROR_OPERATION_ABORTED;
    return finish();
  }
  while (w.bytes < w.count) {
    DWORD err = 0;
    DWORD n = line_->WriteSome(w.buf + w.bytes, w.count - w.bytes, &err);
    if (n > 0) {
      w.bytes += n;
      queuedWriteBytes_ -= n;
      // Arms EV_TXEMPTY: the event can come only after the line has accepted at least one byte.
      txBusy_ = true;
      continue;
    }
    if (err == kWouldBlock) break;
    w.status = err;
    return finish();
  }
  if (w.bytes == w.count) return finish();
  // Held back (flow control, a full line): the total timeout ends the write
  // with the part written, as a comm port does.
  if (w.totalDeadline && Now() >= w.totalDeadline) return finish();
  w.deadline = w.totalDeadline;
  w.fd = line_->Fd();
  w.events = w.fd >= 0 ? POLLOUT : 0;
  return false;
}

// Runs from the request's destructor and takes mu_, so a CommWrite that is still counted must
// never be destroyed with that lock held.
void CommPort::WriteGone(CommWrite& w) {
  MutexLock lock(mu_);
  --writesPending_;
  queuedWriteBytes_ -= w.count - w.bytes;
}

BOOL CommPort::WaitEvent(LPDWORD mask, LPOVERLAPPED ov) {
  if (!mask) return Fail(ERROR_INVALID_PARAMETER);
  DWORD gen;
  {
    MutexLock lock(mu_);
    if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
    // With an empty mask no event could end the wait, so it is refused.
    if (mask_ == 0) return Fail(ERROR_INVALID_PARAMETER);
    // Taken in the same locked step as the mask check. If SetMask runs between here and the first
    // attempt, the numbers differ and the wait ends with an empty mask.
    gen = maskGen_;
  }
  // One wait at a time, as on a comm port.
  if (HasPendingWait()) return Fail(ERROR_INVALID_PARAMETER);
  return Submit(std::make_unique<CommWait>(this, mask, gen), ov, nullptr);
}

// Checks in order of precedence: a closed port, a changed mask and a lost line each end the wait
// before events are considered. When there is nothing to report, it picks what to poll and when to
// look again.
bool CommPort::AttemptWait(CommWait& w) {
  MutexLock lock(mu_);
  if (closed_) {
    w.status = ERROR_OPERATION_ABORTED;
    return true;
  }
  if (w.gen != maskGen_) {  // SetCommMask ends the wait with an empty mask
    *w.result = 0;
    return true;
  }
  DWORD waiting = 0;
  if (line_->Gone(&waiting)) {
    w.status = kLineGone;
    return true;
  }
  SampleLocked();
  DWORD ev = history_ & mask_;
  // Taken from the bytes waiting now, not from the history, so a wait that starts with unread
  // input ends at once.
  if ((mask_ & EV_RXCHAR) && waiting > 0) ev |= EV_RXCHAR;
  // Needs all three: something was written since the last report, no write request is pending, and
  // the line's own queue is empty. Clearing txBusy_ then gives one event per burst of output.
  if ((mask_ & EV_TXEMPTY) && txBusy_ && writesPending_ == 0 && line_->OutQueue() == 0) {
    ev |= EV_TXEMPTY;
    txBusy_ = false;
  }
  if (ev) {
    // Everything gathered is delivered in one result, so the next wait starts with a clean
    // history.
    history_ = 0;
    *w.result = ev;
    return true;
  }
  const int fd = line_->Fd();
  w.fd = fd;
  // Without EV_RXCHAR the descriptor is watched only for the line going away
  // (a hang-up is reported whatever is asked for).
  w.events = fd < 0 ? 0 : (mask_ & EV_RXCHAR) ? POLLIN : POLLPRI;
  // This deadline is a time to look again, not a timeout: the attempt it causes may go back to
  // waiting. If sampling asks for now + 10 and a draining output for now + 2, the earlier one is
  // used. Zero leaves the wait to the descriptor and to kicks.
  ULONGLONG deadline = 0;
  if ((mask_ & kSampledEvents) && line_->NeedsPolling()) deadline = Now() + kSamplePeriodMs;
  if ((mask_ & EV_TXEMPTY) && (txBusy_ || writesPending_))
    deadline = EarlierDeadline(deadline, Now() + kDrainPeriodMs);
  w.deadline = deadline;
  return false;
}

// ---- settings and line control -----------------------------------------

BOOL CommPort::GetState(LPDCB dcb) {
  MutexLock lock(mu_);
  if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
  *dcb = dcb_;
  return TRUE;
}

// The stored DCB changes only after the line has accepted the new one, so GetState keeps giving
// the old settings after a failure. The kick comes after the lock is released, as the engine's
// lock must be taken first.
BOOL CommPort::SetState(const DCB& dcb) {
  if (DWORD err = CheckDcb(dcb)) return Fail(err);
  {
    MutexLock lock(mu_);
    if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
    if (DWORD err = line_->Apply(dcb, dcb_)) return Fail(err);
    dcb_ = dcb;
    dcb_.DCBlength = sizeof(DCB);
  }
  Kick();  // flow control may have let a held write go
  return TRUE;
}

// Only records the sizes for GetProperties; no buffer is resized. Zero keeps the earlier value,
// 4096 if none was set.
BOOL CommPort::Setup(DWORD in, DWORD out) {
  MutexLock lock(mu_);
  if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
  if (in) inQueueSize_ = in;
  if (out) outQueueSize_ = out;
  return TRUE;
}

BOOL CommPort::GetTimeouts(LPCOMMTIMEOUTS t) {
  MutexLock lock(mu_);
  if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
  *t = timeouts_;
  return TRUE;
}

// Affects only requests made later: those already pending keep the deadlines worked out when they
// started.
BOOL CommPort::SetTimeouts(const COMMTIMEOUTS& t) {
  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
      t.ReadTotalTimeoutConstant == MAXDWORD)
    return Fail(ERROR_INVALID_PARAMETER);
  MutexLock lock(mu_);
  if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
  timeouts_ = t;
  return TRUE;
}

// The port lock is released between the steps because ending a write takes it again, in WriteGone.
// Requests are aborted before the queues are cleared, as a write still pending could refill an
// output queue just emptied. Flags of 0 do nothing and succeed.
BOOL CommPort::PurgeQueues(DWORD flags) {
  if (flags & ~static_cast<DWORD>(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
    return Fail(ERROR_INVALID_PARAMETER);
  {
    MutexLock lock(mu_);
    if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
  }
  if (flags & (PURGE_TXABORT | PURGE_RXABORT)) {
    CompletePending(
        [flags](IoRequest& r) {
          return ((flags & PURGE_TXABORT) && dynamic_cast<CommWrite*>(&r)) ||
                 ((flags & PURGE_RXABORT) && dynamic_cast<CommRead*>(&r));
        },
        ERROR_OPERATION_ABORTED);
  }
  if (flags & (PURGE_TXCLEAR | PURGE_RXCLEAR)) {
    MutexLock lock(mu_);
    if (DWORD err = line_->Purge(flags & PURGE_RXCLEAR, flags & PURGE_TXCLEAR)) return Fail(err);
  }
  return TRUE;
}

BOOL CommPort::Flush() {
  if (!HasWriteRight(Access())) return Fail(ERROR_ACCESS_DENIED);
  {
    MutexLock lock(mu_);
    if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
  }
  // The line itself is never replaced, so it may drain without the lock.
  if (DWORD err = line_->Drain()) return Fail(err);
  return TRUE;
}

BOOL CommPort::EscapeFunction(DWORD function) {
  {
    MutexLock lock(mu_);
    if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
    switch (function) {
      case SETRTS:
      case CLRRTS:
        // The driver owns RTS while it handshakes with it.
        if (dcb_.fRtsControl == RTS_CONTROL_HANDSHAKE) return Fail(ERROR_INVALID_PARAMETER);
        [[fallthrough]];
      case SETDTR:
      case CLRDTR:
      case SETXOFF:
      case SETXON:
      case SETBREAK:
      case CLRBREAK:
        if (DWORD err = line_->Escape(function)) return Fail(err);
        break;
      // Accepted without any effect on the line.
      case RESETDEV: break;
      default: return Fail(ERROR_INVALID_PARAMETER);
    }
  }
  Kick();  // SETXON may let a held write go
  return TRUE;
}

BOOL CommPort::GetModemStatus(LPDWORD status) {
  MutexLock lock(mu_);
  if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
  *status = line_->ModemStatus();
  return TRUE;
}

BOOL CommPort::GetMask(LPDWORD mask) {
  MutexLock lock(mu_);
  if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
  *mask = mask_;
  return TRUE;
}

// A mask change starts afresh: events gathered under the old mask are dropped and a pending wait
// ends with 0, even when the new mask equals the old.
BOOL CommPort::SetMask(DWORD mask) {
  if (mask & ~kAllEvents) return Fail(ERROR_INVALID_PARAMETER);
  {
    MutexLock lock(mu_);
    if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
    SampleLocked();  // errors stay for ClearCommError; the events are dropped
    mask_ = mask;
    history_ = 0;
    ++maskGen_;
    // Output already gone must not raise EV_TXEMPTY under the new mask. If bytes are still on
    // their way, txBusy_ stays set and the event comes when they have left.
    if (writesPending_ == 0 && line_->OutQueue() == 0) txBusy_ = false;
  }
  Kick();  // ends the pending wait
  return TRUE;
}

BOOL CommPort::ClearError(LPDWORD errors, LPCOMSTAT stat) {
  MutexLock lock(mu_);
  if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
  SampleLocked();
  if (errors) *errors = errors_;
  // Cleared even when the caller passed no place for the errors, in which case they are gone.
  errors_ = 0;
  if (stat) {
    memset(stat, 0, sizeof *stat);
    stat->cbInQue = line_->InQueue();
    // Output still held in pending writes counts as queued: 60 bytes in the line and 40 not yet
    // taken give 100.
    stat->cbOutQue = line_->OutQueue() + queuedWriteBytes_;
    // Reported only while there is output for the missing CTS to hold back.
    if (dcb_.fOutxCtsFlow && !(line_->ModemStatus() & MS_CTS_ON) && stat->cbOutQue) stat->fCtsHold = 1;
  }
  return TRUE;
}

// The capabilities are fixed for the module, not asked of the line; only the two queue sizes vary,
// as Setup recorded them. Fields not set below read as zero.
BOOL CommPort::GetProperties(LPCOMMPROP p) {
  MutexLock lock(mu_);
  if (closed_ || !line_) return Fail(ERROR_INVALID_HANDLE);
  memset(p, 0, sizeof *p);
  p->wPacketLength = sizeof(COMMPROP);
  p->wPacketVersion = 2;
  p->dwServiceMask = SP_SERIALCOMM;
  p->dwMaxBaud = BAUD_USER;
  p->dwProvSubType = PST_RS232;
  p->dwProvCapabilities = PCF_DTRDSR | PCF_RTSCTS | PCF_RLSD | PCF_PARITY_CHECK | PCF_XONXOFF | PCF_SETXCHAR |
                          PCF_TOTALTIMEOUTS | PCF_INTTIMEOUTS;
  p->dwSettableParams = SP_PARITY | SP_BAUD | SP_DATABITS | SP_STOPBITS | SP_HANDSHAKING | SP_PARITY_CHECK;
  p->dwSettableBaud = BAUD_110 | BAUD_300 | BAUD_600 | BAUD_1200 | BAUD_2400 | BAUD_4800 | BAUD_9600 | BAUD_14400 |
                      BAUD_19200 | BAUD_38400 | BAUD_56K | BAUD_57600 | BAUD_115200 | BAUD_128K | BAUD_USER;
  p->wSettableData = DATABITS_5 | DATABITS_6 | DATABITS_7 | DATABITS_8;
  p->wSettableStopParity =
      STOPBITS_10 | STOPBITS_15 | STOPBITS_20 | PARITY_NONE | PARITY_ODD | PARITY_EVEN | PARITY_MARK | PARITY_SPACE;
  p->dwCurrentTxQueue = outQueueSize_;
  p->dwCurrentRxQueue = inQueueSize_;
  return TRUE;
}

namespace {

// CreateFile("COMn") and "\\.\COMn" come here through the core's device table.
HANDLE OpenComDevice(const char* name, DWORD access, DWORD, DWORD, DWORD flags, bool* handled) {
  const int number = ParseComName(name);
  if (!number) return INVALID_HANDLE_VALUE;
  *handled = true;
  const std::string device = MapComPort(number);
  if (device.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Created before the line because a fake line needs the port it will kick.
  auto port = RefPtr<CommPort>::Adopt(new CommPort(access, flags));
  DCB dcb{};
  // Stands as the result for a "fake:" device when the hook slot is empty.
  DWORD err = ERROR_FILE_NOT_FOUND;
  std::unique_ptr<Line> line;
  if (device.compare(0, 5, "fake:") == 0) {
    // Only the test library's lines have such names.
    if (const NvSerialHooks* hooks = NvSerialHooksSlot.load(std::memory_order_acquire))
      line = hooks->openFakeLine(device.c_str() + 5, port.Get(), &dcb, &err);
  } else {
    line = OpenTtyLine(device, &dcb, &err);
  }
  if (!line) {
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
  }
  // The line goes in before the handle exists, so no caller can reach a port that has none. If
  // InsertHandle fails, the port's destructor closes the line.
  port->Attach(std::move(line), dcb);
  HANDLE h = InsertHandle(port.Get());
  if (!h) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return h;
}

// Initializing this constant registers the opener when the module loads, before any call of its
// own is needed; the comma expression only supplies a value.
[[maybe_unused]] const bool registered = (RegisterDeviceOpener(&OpenComDevice), true);

}  // namespace
}  // namespace nv::serial

// Initialized at compile time, so no later initializer can overwrite hooks that the test library
// has stored.
std::atomic<const NvSerialHooks*> NvSerialHooksSlot{nullptr};

using namespace nv;
using namespace nv::serial;

namespace {
// The reference is held for the whole call, so closing the handle on another thread cannot destroy
// the port under it. For a handle that is not a serial port it returns FALSE and leaves the last
// error as the lookup left it.
template <class F>
BOOL WithPort(HANDLE h, F&& f) {
  RefPtr<CommPort> p = LookupHandleAs<CommPort>(h);
  if (!p) return FALSE;
  return f(*p);
}
}  // namespace

// The pointer is checked before the handle, so a null pointer gives ERROR_INVALID_PARAMETER even
// with a bad handle.
extern "C" BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB) {
  if (!lpDCB) return Fail(ERROR_INVALID_PARAMETER);
  return WithPort(hFile, [&](CommPort& p) { return p.GetState(lpDCB); });
}

extern "C" BOOL WINAPI SetCommState(HANDLE hFile, const DCB* lpDCB) {
  if (!lpDCB) return Fail(ERROR_INVALID_PARAMETER);
  return WithPort(hFile, [&](CommPort& p) { return p.SetState(*lpDCB); });
}

extern "C" BOOL WINAPI SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue) {
  return WithPort(hFile, [&](CommPort& p) { return p.Setup(dwInQueue, dwOutQueue); });
}

extern "C" BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  if (!lpCommTimeouts) return Fail(ERROR_INVALID_PARAMETER);
  return WithPort(hFile, [&](CommPort& p) { return p.GetTimeouts(lpCommTimeouts); });
}

extern "C" BOOL WINAPI SetCommTimeouts(HANDLE hFile, const COMMTIMEOUTS* lpCommTimeouts) {
  if (!lpCommTimeouts) return Fail(ERROR_INVALID_PARAMETER);
  return WithPort(hFile, [&](CommPort& p) { return p.SetTimeouts(*lpCommTimeouts); });
}

extern "C" BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags) {
  return WithPort(hFile, [&](CommPort& p) { return p.PurgeQueues(dwFlags); });
}

extern "C" BOOL WINAPI EscapeCommFunction(HANDLE hFile, DWORD dwFunc) {
  return WithPort(hFile, [&](CommPort& p) { return p.EscapeFunction(dwFunc); });
}

extern "C" BOOL WINAPI SetCommBreak(HANDLE hFile) { return EscapeCommFunction(hFile, SETBREAK); }
extern "C" BOOL WINAPI ClearCommBreak(HANDLE hFile) { return EscapeCommFunction(hFile, CLRBREAK); }

extern "C" BOOL WINAPI GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat) {
  if (!lpModemStat) return Fail(ERROR_INVALID_PARAMETER);
  return WithPort(hFile, [&](CommPort& p) { return p.GetModemStatus(lpModemStat); });
}

extern "C" BOOL WINAPI GetCommMask(HANDLE hFile, LPDWORD lpEvtMask) {
  if (!lpEvtMask) return Fail(ERROR_INVALID_PARAMETER);
  return WithPort(hFile, [&](CommPort& p) { return p.GetMask(lpEvtMask); });
}

extern "C" BOOL WINAPI SetCommMask(HANDLE hFile, DWORD dwEvtMask) {
  return WithPort(hFile, [&](CommPort& p) { return p.SetMask(dwEvtMask); });
}

// The mask pointer is checked in WaitEvent, after the handle lookup.
extern "C" BOOL WINAPI WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped) {
  return WithPort(hFile, [&](CommPort& p) { return p.WaitEvent(lpEvtMask, lpOverlapped); });
}

// Both outputs are optional, but the call resets the accumulated errors either way.
extern "C" BOOL WINAPI ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
  return WithPort(hFile, [&](CommPort& p) { return p.ClearError(lpErrors, lpStat); });
}

extern "C" BOOL WINAPI GetCommProperties(HANDLE hFile, LPCOMMPROP lpCommProp) {
  if (!lpCommProp) return Fail(ERROR_INVALID_PARAMETER);
  return WithPort(hFile, [&](CommPort& p) { return p.GetProperties(lpCommProp); });
}

// Works from the name alone and opens no port, so it succeeds for a present device even while
// another handle holds it.
extern "C" BOOL WINAPI GetDefaultCommConfig(LPCSTR lpszName, LPCOMMCONFIG lpCC, LPDWORD lpdwSize) {
  if (!lpszName || !lpdwSize) return Fail(ERROR_INVALID_PARAMETER);
  const char* name = lpszName;
  // Both spellings of the device prefix are four characters long, so "\\.\COM12" is parsed as
  // "COM12".
  if (strncmp(name, "\\\\.\\", 4) == 0 || strncmp(name, "//./", 4) == 0) name += 4;
  const int number = ParseComName(name);
  // Comes before the check of lpCC and the device lookup, so a caller can learn the size with a
  // null buffer: a size of 0 becomes 52 and the call fails with ERROR_INSUFFICIENT_BUFFER.
  if (*lpdwSize < sizeof(COMMCONFIG)) {
    *lpdwSize = sizeof(COMMCONFIG);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  if (!lpCC) return Fail(ERROR_INVALID_PARAMETER);
  const std::string device = number ? MapComPort(number) : std::string();
  if (device.empty() || !DevicePresent(device)) return Fail(ERROR_FILE_NOT_FOUND);
  memset(lpCC, 0, sizeof *lpCC);
  lpCC->dwSize = sizeof(COMMCONFIG);
  lpCC->wVersion = 1;
  // The settings of a port never set (9600 baud, 8 data bits, no parity, 1 stop bit), not those
  // the device has now.
  lpCC->dcb = DefaultDcb();
  lpCC->dwProviderSubType = PST_RS232;
  *lpdwSize = sizeof(COMMCONFIG);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Callers share these structures in binary form, so a changed member or packing must stop the
// build.
static_assert(sizeof(DCB) == 28, "DCB keeps its documented layout");
static_assert(sizeof(COMMCONFIG) == 52, "callers pass a 52-byte configuration buffer");
