// The fake serial line of tests: a port mapped to "fake:NAME" talks to it,
// and the test drives the far end through <win/comm_testing.h>.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <win/kernel.h>

#include "comm_port.h"
#include "serial_control.h"

namespace nv::serial {
namespace {

// Simulates a serial line in memory: the test side feeds input, takes output, sets modem bits and
// injects errors, while the port reaches the same state through a FakeLine. Both ends hold the
// state by shared_ptr and lock its mu, while a separate mutex guards the table of names. Calls
// that feed bytes, set modem status or inject errors change the state first and kick the open port
// after mu is released. A line must be created before it can be opened, and its settings, change
// log and unread bytes outlast the port that used it.
struct FakeState {
  std::mutex mu;
  std::deque<char> input;   // fed by the test, read by the port
  std::string output;       // written by the port, taken by the test
  DWORD modem = 0;          // MS_* the port sees
  DWORD pendingEvents = 0;  // modem events the port has not sampled yet
  DWORD pendingErrors = 0;  // injected errors the port has not sampled yet
  bool dtr = false, rts = false;
  bool xoff = false;  // SETXOFF holds the output
  // Kept across close and reopen, so the next open starts from the settings last applied.
  DCB dcb = DefaultDcb();
  std::vector<NvSerialLineChange> changes;
  bool open = false;
  CommPort* port = nullptr;  // the port that has the line open

  // (mu)
  void Drive(bool isDtr, bool on) {
    // Only a real change of level is logged: raising DTR when it is already up adds no entry.
    bool& level = isDtr ? dtr : rts;
    if (level == on) return;
    level = on;
    changes.push_back({Now(), static_cast<DWORD>(isDtr ? (on ? SETDTR : CLRDTR) : (on ? SETRTS : CLRRTS))});
  }
  // (mu)
  bool Held() const { return xoff || (dcb.fOutxCtsFlow && !(modem & MS_CTS_ON)); }
};

std::mutex& LinesMu() {
  // Never deleted, so a lookup made while static objects are being destroyed still finds a live
  // mutex.
  static auto* m = new std::mutex;
  return *m;
}
std::map<std::string, std::shared_ptr<FakeState>>& Lines() {
  static auto* m = new std::map<std::string, std::shared_ptr<FakeState>>;
  return *m;
}

// The caller gets shared ownership, so the state stays valid if the name is deleted meanwhile. The
// table lock is released on return, before callers lock the state's own mu.
std::shared_ptr<FakeState> Find(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(LinesMu());
  auto it = Lines().find(name);
  return it == Lines().end() ? nullptr : it->second;
}

// Lets the port that has the line open look at it again.
void KickPort(FakeState& s) {
  RefPtr<CommPort> port;
  {
    // The reference is taken under mu because Close clears the pointer under the same lock.
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.port && s.port->TryAddRef()) port = RefPtr<CommPort>::Adopt(s.port);
  }
  // Called without mu: a FakeLine method reached from Kick would lock it again, and std::mutex is
  // not recursive.
  if (port) port->Kick();
}

// The port's end of a line. Deleting the name while the port is open leaves this object working on
// a state that can no longer be looked up.
class FakeLine : public Line {
 public:
  explicit FakeLine(std::shared_ptr<FakeState> s) : s_(std::move(s)) {}
  ~FakeLine() override { Close(); }

  int Fd() const override { return -1; }

  // Takes bytes from the front of the input: with 5 queued and n of 3 it returns 3 and leaves 2.
  // An empty queue is reported as kWouldBlock, not as the end of the line.
  DWORD ReadSome(void* buf, DWORD n, DWORD* err) override {
    std::lock_guard<std::mutex> lock(s_->mu);
    if (s_->input.empty()) {
      *err = kWouldBlock;
      return 0;
    }
    DWORD k = static_cast<DWORD>(std::min<size_t>(n, s_->input.size()));
    std::copy_n(s_->input.begin(), k, static_cast<char*>(buf));
    s_->input.erase(s_->input.begin(), s_->input.begin() + k);
    return k;
  }

  DWORD WriteSome(const void* buf, DWORD n, DWORD* err) override {
    std::lock_guard<std::mutex> lock(s_->mu);
    // A write is taken whole or not at all; SETXOFF, or CTS flow control with CTS low, holds it
    // back.
    if (s_->Held()) {
      *err = kWouldBlock;
      return 0;
    }
    s_->output.append(static_cast<const char*>(buf), n);
    return n;
  }

  DWORD InQueue() override {
    std::lock_guard<std::mutex> lock(s_->mu);
    return static_cast<DWORD>(s_->input.size());
  }
  // WriteSome moves bytes straight to the output, so none are ever waiting to be sent.
  DWORD OutQueue() override { return 0; }
  bool Gone(DWORD* inQueue) override {
    *inQueue = InQueue();
    return false;
  }

  DWORD Apply(const DCB& next, const DCB& prev) override {
    std::lock_guard<std::mutex> lock(s_->mu);
    s_->dcb = next;
    // DTR and RTS move only when their control mode changes, so a level set through Escape
    // survives applying the same mode again.
    if (next.fDtrControl != prev.fDtrControl) s_->Drive(true, next.fDtrControl == DTR_CONTROL_ENABLE);
    // RTS goes up for every mode but RTS_CONTROL_DISABLE, handshake included, while DTR goes up
    // only for DTR_CONTROL_ENABLE.
    if (next.fRtsControl != prev.fRtsControl) s_->Drive(false, next.fRtsControl != RTS_CONTROL_DISABLE);
    return 0;
  }

  DWORD Escape(DWORD function) override {
    std::lock_guard<std::mutex> lock(s_->mu);
    switch (function) {
      case SETDTR: s_->Drive(true, true); break;
      case CLRDTR: s_->Drive(true, false); break;
      case SETRTS: s_->Drive(false, true); break;
      case CLRRTS: s_->Drive(false, false); break;
      case SETXOFF: s_->xoff = true; break;
      case SETXON: s_->xoff = false; break;
      // Break is accepted but leaves no trace in the state.
      case SETBREAK:
      case CLRBREAK: break;
      default: return ERROR_INVALID_PARAMETER;
    }
    return 0;
  }

  DWORD ModemStatus() override {
    std::lock_guard<std::mutex> lock(s_->mu);
    return s_->modem;
  }

  // Adds the pending bits to the caller's and clears them here, so each is reported once.
  void Sample(DWORD* errors, DWORD* events) override {
    std::lock_guard<std::mutex> lock(s_->mu);
    *errors |= std::exchange(s_->pendingErrors, 0);
    *events |= std::exchange(s_->pendingEvents, 0);
  }

  // Modem changes and injected errors kick the port themselves, so it need not look at intervals.
  bool NeedsPolling() override { return false; }

  DWORD Purge(bool rx, bool) override {
    std::lock_guard<std::mutex> lock(s_->mu);
    // Only unread input is dropped; output already written stays for the test to take.
    if (rx) s_->input.clear();
    return 0;
  }

  DWORD Drain() override { return 0; }

  void Close() override {
    std::lock_guard<std::mutex> lock(s_->mu);
    if (!s_->open) return;
    // Closing a port drops DTR and RTS.
    s_->Drive(true, false);
    s_->Drive(false, false);
    s_->open = false;
    s_->port = nullptr;
  }

 private:
  std::shared_ptr<FakeState> s_;
};

}  // namespace

bool FakeLineExists(const std::string& name) { return Find(name.c_str()) != nullptr; }

std::unique_ptr<Line> OpenFakeLine(const std::string& name, CommPort* port, DCB* dcb, DWORD* err) {
  std::shared_ptr<FakeState> s = Find(name.c_str());
  if (!s) {
    *err = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(s->mu);
    // One port at a time: a second open is refused until Close clears the flag.
    if (s->open) {
      *err = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    s->open = true;
    s->port = port;
    // Events and errors from before the open are forgotten, but the input is kept, so bytes fed
    // early can still be read.
    s->pendingEvents = 0;
    s->pendingErrors = 0;
    s->xoff = false;
    // Opening raises DTR and RTS, as a terminal device does.
    s->Drive(true, s->dcb.fDtrControl == DTR_CONTROL_ENABLE);
    s->Drive(false, s->dcb.fRtsControl != RTS_CONTROL_DISABLE);
    *dcb = s->dcb;
  }
  return std::make_unique<FakeLine>(std::move(s));
}

}  // namespace nv::serial

using namespace nv;
using namespace nv::serial;

namespace {
// FALSE is also the 0 that the DWORD functions return, so their callers need the last error to
// tell a failure from an empty result.
BOOL Fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

// Runs f on the line's state under its lock; FALSE for an unknown line.
template <class F>
BOOL WithLine(LPCSTR name, F&& f) {
  std::shared_ptr<FakeState> s = Find(name);
  if (!s) return Fail(ERROR_FILE_NOT_FOUND);
  std::lock_guard<std::mutex> lock(s->mu);
  // f runs with mu held, so it must not call KickPort or anything else that locks this state.
  f(*s);
  return TRUE;
}
}  // namespace

BOOL nv::serial::control::FakeLineCreate(LPCSTR lpName) {
  if (!lpName || !*lpName) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(LinesMu());
  // A duplicate name leaves the existing state untouched. The null placeholder is never seen by
  // Find, which waits for the table lock.
  auto [it, added] = Lines().emplace(lpName, nullptr);
  if (!added) return Fail(ERROR_ALREADY_EXISTS);
  it->second = std::make_shared<FakeState>();
  return TRUE;
}

BOOL nv::serial::control::FakeLineDelete(LPCSTR lpName) {
  if (!lpName) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(LinesMu());
  if (Lines().erase(lpName) == 0) return Fail(ERROR_FILE_NOT_FOUND);
  return TRUE;
}

BOOL nv::serial::control::FakeLineFeed(LPCSTR lpName, LPCVOID lpData, DWORD nSize) {
  // A null buffer is allowed when the size is zero; the port is then kicked without new input.
  if (!lpData && nSize) return Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<FakeState> s = Find(lpName);
  if (!s) return Fail(ERROR_FILE_NOT_FOUND);
  {
    std::lock_guard<std::mutex> lock(s->mu);
    const char* p = static_cast<const char*>(lpData);
    s->input.insert(s->input.end(), p, p + nSize);
  }
  KickPort(*s);
  return TRUE;
}

// Removes what it copies, so repeated calls drain the output: 10 bytes read with nSize 4 come back
// as 4, 4, 2 and then 0.
DWORD nv::serial::control::FakeLineTakeOutput(LPCSTR lpName, LPVOID lpBuffer, DWORD nSize) {
  DWORD n = 0;
  if (!lpBuffer && nSize) return Fail(ERROR_INVALID_PARAMETER);
  WithLine(lpName, [&](FakeState& s) {
    n = static_cast<DWORD>(std::min<size_t>(nSize, s.output.size()));
    if (n) memcpy(lpBuffer, s.output.data(), n);
    s.output.erase(0, n);
  });
  return n;
}

BOOL nv::serial::control::FakeLineSetModemStatus(LPCSTR lpName, DWORD dwModemStatus) {
  std::shared_ptr<FakeState> s = Find(lpName);
  if (!s) return Fail(ERROR_FILE_NOT_FOUND);
  {
    std::lock_guard<std::mutex> lock(s->mu);
    // Only bits that differ raise events: going from CTS to CTS and DSR leaves just DSR here,
    // which pends EV_DSR.
    const DWORD changed = s->modem ^ dwModemStatus;
    if (changed & MS_CTS_ON) s->pendingEvents |= EV_CTS;
    if (changed & MS_DSR_ON) s->pendingEvents |= EV_DSR;
    if (changed & MS_RLSD_ON) s->pendingEvents |= EV_RLSD;
    // Ring counts only when it starts; the other three signal both edges.
    if ((changed & MS_RING_ON) && (dwModemStatus & MS_RING_ON)) s->pendingEvents |= EV_RING;
    s->modem = dwModemStatus & (MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
  }
  KickPort(*s);
  return TRUE;
}

BOOL nv::serial::control::FakeLineInjectErrors(LPCSTR lpName, DWORD dwErrors) {
  std::shared_ptr<FakeState> s = Find(lpName);
  if (!s) return Fail(ERROR_FILE_NOT_FOUND);
  {
    std::lock_guard<std::mutex> lock(s->mu);
    // Errors collect until the port samples them, so the same bit injected twice before that is
    // seen once.
    s->pendingErrors |= dwErrors;
  }
  KickPort(*s);
  return TRUE;
}

// Returns how many changes are logged, not how many were copied: with 5 logged and nMax 3, it
// copies 3 and returns 5. The log itself is kept until FakeLineClearChanges.
DWORD nv::serial::control::FakeLineGetChanges(LPCSTR lpName, NvSerialLineChange* lpChanges, DWORD nMax) {
  DWORD total = 0;
  if (!lpChanges && nMax) return Fail(ERROR_INVALID_PARAMETER);
  WithLine(lpName, [&](FakeState& s) {
    total = static_cast<DWORD>(s.changes.size());
    std::copy_n(s.changes.begin(), std::min(total, nMax), lpChanges);
  });
  return total;
}

BOOL nv::serial::control::FakeLineClearChanges(LPCSTR lpName) {
  return WithLine(lpName, [](FakeState& s) { s.changes.clear(); });
}

BOOL nv::serial::control::FakeLineGetLines(LPCSTR lpName, LPBOOL lpDtr, LPBOOL lpRts) {
  return WithLine(lpName, [&](FakeState& s) {
    // Either pointer may be null when the caller wants only the other level.
    if (lpDtr) *lpDtr = s.dtr;
    if (lpRts) *lpRts = s.rts;
  });
}

BOOL nv::serial::control::FakeLineGetState(LPCSTR lpName, LPDCB lpDcb) {
  if (!lpDcb) return Fail(ERROR_INVALID_PARAMETER);
  return WithLine(lpName, [&](FakeState& s) { *lpDcb = s.dcb; });
}

// An unknown line also gives FALSE; only the last error, ERROR_FILE_NOT_FOUND, sets it apart from
// a closed one.
BOOL nv::serial::control::FakeLineIsOpen(LPCSTR lpName) {
  BOOL open = FALSE;
  WithLine(lpName, [&](FakeState& s) { open = s.open; });
  return open;
}
