// The serial module's test support (<win/comm_testing.h>): the fake serial
// line, which a port mapped to "fake:NAME" talks to while the test drives the
// far end; the process's own port-map entries and discovery folder; and
// pseudo-terminal pairs mapped to a COM number. The serial module reaches
// them through its hook slot, which this library fills when it loads.
#include <asm/termbits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <win/comm_testing.h>
#include <win/kernel.h>

#include "serial_hooks.h"

namespace nv::serial {
namespace {

// One recorded change of DTR or RTS.
using LineChange = NV_FAKE_LINE_CHANGE;

// The state of one named line, shared by the port's FakeLine and the test's entry points. Both
// sides hold it by shared_ptr and touch its fields under mu.
struct FakeState {
  std::mutex mu;
  std::deque<char> input;   // fed by the test, read by the port
  std::string output;       // written by the port, taken by the test
  DWORD modem = 0;          // MS_* the port sees
  DWORD pendingEvents = 0;  // modem events the port has not sampled yet
  DWORD pendingErrors = 0;  // injected errors the port has not sampled yet
  bool dtr = false, rts = false;
  bool xoff = false;  // SETXOFF holds the output
  DWORD outQueue = 0;  // bytes the driver says it still holds after a write
  DCB dcb = DefaultDcb();
  std::vector<LineChange> changes;
  bool open = false;
  IoObject* port = nullptr;  // the port that has the line open

  // (mu)
  void Drive(bool isDtr, bool on) {
    bool& level = isDtr ? dtr : rts;
    // Setting a level it already has records nothing, so the list holds real transitions only.
    if (level == on) return;
    level = on;
    changes.push_back({GetTickCount64(), static_cast<DWORD>(isDtr ? (on ? SETDTR : CLRDTR) : (on ? SETRTS : CLRRTS))});
  }
  // (mu)
  bool Held() const { return xoff || (dcb.fOutxCtsFlow && !(modem & MS_CTS_ON)); }
};

// Allocated once and never destroyed, as are the other tables here, so they can be used during
// static initialisation and while the process exits.
std::mutex& LinesMu() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<std::string, std::shared_ptr<FakeState>>& Lines() {
  static auto* m = new std::map<std::string, std::shared_ptr<FakeState>>;
  return *m;
}

// Hands out a shared reference, so the state outlives a deletion of its name that comes right
// after the lookup.
std::shared_ptr<FakeState> Find(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(LinesMu());
  auto it = Lines().find(name);
  return it == Lines().end() ? nullptr : it->second;
}

// Lets the port that has the line open look at it again.
void KickPort(FakeState& s) {
  // The reference is taken under the line's lock, where Close clears s.port, and Kick runs after
  // the lock is released: a port that reads the line from Kick would otherwise block on mu. For
  // the same reason callers must not hold mu.
  RefPtr<IoObject> port;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.port && s.port->TryAddRef()) port = RefPtr<IoObject>::Adopt(s.port);
  }
  if (port) port->Kick();
}

class FakeLine : public Line {
 public:
  explicit FakeLine(std::shared_ptr<FakeState> s) : s_(std::move(s)) {}
  ~FakeLine() override { Close(); }

  // There is no descriptor to wait on; feeds, modem changes and injected errors reach the port
  // through KickPort.
  int Fd() const override { return -1; }

  DWORD ReadSome(void* buf, DWORD n, DWORD* err) override {
    std::lock_guard<std::mutex> lock(s_->mu);
    if (s_->input.empty()) {
      *err = kWouldBlock;
      return 0;
    }
    // Takes what is there up to n, without waiting for more: 10 bytes queued and n = 4 return 4
    // and leave 6.
    DWORD k = static_cast<DWORD>(std::min<size_t>(n, s_->input.size()));
    std::copy_n(s_->input.begin(), k, static_cast<char*>(buf));
    s_->input.erase(s_->input.begin(), s_->input.begin() + k);
    return k;
  }

  DWORD WriteSome(const void* buf, DWORD n, DWORD* err) override {
    std::lock_guard<std::mutex> lock(s_->mu);
    if (s_->Held()) {
      *err = kWouldBlock;
      return 0;
    }
    // A write is taken whole or, when held, not at all. The bytes go straight to the test's side
    // and do not count in outQueue.
    s_->output.append(static_cast<const char*>(buf), n);
    return n;
  }

  DWORD InQueue() override {
    std::lock_guard<std::mutex> lock(s_->mu);
    return static_cast<DWORD>(s_->input.size());
  }
  DWORD OutQueue() override {
    std::lock_guard<std::mutex> lock(s_->mu);
    // Only NvFakeLineSetOutQueue changes this number, so a test can pretend that the driver is
    // still sending.
    return s_->outQueue;
  }
  bool Gone(DWORD* inQueue) override {
    *inQueue = InQueue();
    // The far end never hangs up: even after NvFakeLineDelete an open port keeps its state.
    return false;
  }

  DWORD Apply(const DCB& next, const DCB& prev) override {
    std::lock_guard<std::mutex> lock(s_->mu);
    s_->dcb = next;
    // The levels are driven only when their control mode changes, so a level set through Escape
    // survives a change of, say, the baud rate.
    if (next.fDtrControl != prev.fDtrControl) s_->Drive(true, next.fDtrControl == DTR_CONTROL_ENABLE);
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
      // Breaks are accepted but leave no trace in the state.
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

  // Each pending error and event is reported once: the exchange clears it as it is added to the
  // caller's bits.
  void Sample(DWORD* errors, DWORD* events) override {
    std::lock_guard<std::mutex> lock(s_->mu);
    *errors |= std::exchange(s_->pendingErrors, 0);
    *events |= std::exchange(s_->pendingEvents, 0);
  }

  bool NeedsPolling() override { return false; }

  DWORD Purge(bool rx, bool) override {
    std::lock_guard<std::mutex> lock(s_->mu);
    // Only unread input can be dropped. Written bytes have already reached the test, so a purge of
    // the output leaves them.
    if (rx) s_->input.clear();
    return 0;
  }

  DWORD Drain() override { return 0; }

  void Close() override {
    std::lock_guard<std::mutex> lock(s_->mu);
    // The destructor closes too; on a line already closed there is nothing left to drop or record.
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

bool FakeLineExists(const char* name) { return Find(name) != nullptr; }

// Attaches a port to a named line, which takes one port at a time. Input fed earlier, the output,
// the modem status and the DCB all carry over from before the open; *dcb returns the settings the
// port starts with.
std::unique_ptr<Line> OpenFakeLine(const char* name, IoObject* port, DCB* dcb, DWORD* err) {
  std::shared_ptr<FakeState> s = Find(name);
  if (!s) {
    *err = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(s->mu);
    if (s->open) {
      *err = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    s->open = true;
    s->port = port;
    // Events and errors from before the open are not this port's, and an XOFF left by an earlier
    // port must not hold its output.
    s->pendingEvents = 0;
    s->pendingErrors = 0;
    s->xoff = false;
    // Opening raises DTR and RTS, as a terminal device does.
    s->Drive(true, s->dcb.fDtrControl == DTR_CONTROL_ENABLE);
    // Every RTS mode but DISABLE counts as raised, handshake included, whereas DTR is raised only
    // by ENABLE. Apply follows the same rule.
    s->Drive(false, s->dcb.fRtsControl != RTS_CONTROL_DISABLE);
    *dcb = s->dcb;
  }
  return std::make_unique<FakeLine>(std::move(s));
}

// The process's own port-map entries and the discovery folder (MapMu).
constexpr int kMaxPort = 64;

std::mutex& MapMu() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<int, std::string>& OwnPorts() {
  static auto* m = new std::map<int, std::string>;
  return *m;
}
std::string& DiscoveryRoot() {
  static auto* s = new std::string;
  return *s;
}

void AddOwnPorts(std::map<int, std::string>& ports) {
  std::lock_guard<std::mutex> lock(MapMu());
  // The test's entries replace any the caller already has for the same port number.
  for (const auto& [n, device] : OwnPorts()) ports[n] = device;
}

std::string CurrentDiscoveryRoot() {
  std::lock_guard<std::mutex> lock(MapMu());
  // Returned as a copy, since the string may be replaced once the lock is released.
  return DiscoveryRoot();
}

constexpr NvSerialHooks kHooks{&OpenFakeLine, &FakeLineExists, &AddOwnPorts, &CurrentDiscoveryRoot};
// The store happens as a side effect of initialising this variable, which nothing reads.
[[maybe_unused]] const bool g_installed = (NvSerialHooksSlot.store(&kHooks, std::memory_order_release), true);

}  // namespace
}  // namespace nv::serial

using namespace nv;
using namespace nv::serial;

namespace {
// Also serves the functions that return a DWORD, where FALSE becomes a count of 0 and the last
// error tells a failure from an empty result.
BOOL Fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

// Runs f on the line's state under its lock; FALSE for an unknown line.
template <class F>
BOOL WithLine(LPCSTR name, F&& f) {
  // LinesMu is released before f runs, and f must not call KickPort, which takes the same lock
  // again.
  std::shared_ptr<FakeState> s = Find(name);
  if (!s) return Fail(ERROR_FILE_NOT_FOUND);
  std::lock_guard<std::mutex> lock(s->mu);
  f(*s);
  return TRUE;
}
}  // namespace

NVAPI BOOL WINAPI NvFakeLineCreate(LPCSTR lpName) {
  if (!lpName || !*lpName) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(LinesMu());
  // The null placeholder is filled before LinesMu is released, so Find cannot meet it. A name
  // already in use keeps its state.
  auto [it, added] = Lines().emplace(lpName, nullptr);
  if (!added) return Fail(ERROR_ALREADY_EXISTS);
  it->second = std::make_shared<FakeState>();
  return TRUE;
}

NVAPI BOOL WINAPI NvFakeLineDelete(LPCSTR lpName) {
  if (!lpName) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(LinesMu());
  // Removes the name only. A port that has the line open goes on with the old state, and a line
  // created later under the same name starts afresh.
  if (Lines().erase(lpName) == 0) return Fail(ERROR_FILE_NOT_FOUND);
  return TRUE;
}

NVAPI BOOL WINAPI NvFakeLineFeed(LPCSTR lpName, LPCVOID lpData, DWORD nSize) {
  if (!lpData && nSize) return Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<FakeState> s = Find(lpName);
  if (!s) return Fail(ERROR_FILE_NOT_FOUND);
  {
    std::lock_guard<std::mutex> lock(s->mu);
    const char* p = static_cast<const char*>(lpData);
    s->input.insert(s->input.end(), p, p + nSize);
  }
  // Kicked after the block has released mu, so the port finds the new bytes when it looks.
  KickPort(*s);
  return TRUE;
}

NVAPI DWORD WINAPI NvFakeLineTakeOutput(LPCSTR lpName, LPVOID lpBuffer, DWORD nSize) {
  DWORD n = 0;
  if (!lpBuffer && nSize) return Fail(ERROR_INVALID_PARAMETER);
  WithLine(lpName, [&](FakeState& s) {
    // Takes the oldest bytes and keeps the rest: "ABCDE" with nSize 3 gives "ABC" and leaves "DE"
    // for the next call.
    n = static_cast<DWORD>(std::min<size_t>(nSize, s.output.size()));
    if (n) memcpy(lpBuffer, s.output.data(), n);
    s.output.erase(0, n);
  });
  return n;
}

NVAPI BOOL WINAPI NvFakeLineSetModemStatus(LPCSTR lpName, DWORD dwModemStatus) {
  std::shared_ptr<FakeState> s = Find(lpName);
  if (!s) return Fail(ERROR_FILE_NOT_FOUND);
  {
    std::lock_guard<std::mutex> lock(s->mu);
    // Events come from the bits that differ, in either direction, except that RING counts only
    // when it rises. From 0 to CTS and RING pends EV_CTS and EV_RING; back to 0 pends EV_CTS
    // alone.
    const DWORD changed = s->modem ^ dwModemStatus;
    if (changed & MS_CTS_ON) s->pendingEvents |= EV_CTS;
    if (changed & MS_DSR_ON) s->pendingEvents |= EV_DSR;
    if (changed & MS_RLSD_ON) s->pendingEvents |= EV_RLSD;
    if ((changed & MS_RING_ON) && (dwModemStatus & MS_RING_ON)) s->pendingEvents |= EV_RING;
    // Other bits are dropped, so ModemStatus reports nothing but these four.
    s->modem = dwModemStatus & (MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
  }
  KickPort(*s);
  return TRUE;
}

NVAPI BOOL WINAPI NvFakeLineSetOutQueue(LPCSTR lpName, DWORD nBytes) {
  return WithLine(lpName, [&](FakeState& s) { s.outQueue = nBytes; });
}

NVAPI BOOL WINAPI NvFakeLineInjectErrors(LPCSTR lpName, DWORD dwErrors) {
  std::shared_ptr<FakeState> s = Find(lpName);
  if (!s) return Fail(ERROR_FILE_NOT_FOUND);
  {
    std::lock_guard<std::mutex> lock(s->mu);
    // Errors add up until the port samples them.
    s->pendingErrors |= dwErrors;
  }
  KickPort(*s);
  return TRUE;
}

NVAPI DWORD WINAPI NvFakeLineGetChanges(LPCSTR lpName, NV_FAKE_LINE_CHANGE* lpChanges, DWORD nMax) {
  DWORD total = 0;
  if (!lpChanges && nMax) return Fail(ERROR_INVALID_PARAMETER);
  WithLine(lpName, [&](FakeState& s) {
    total = static_cast<DWORD>(s.changes.size());
    // Copies the oldest entries but returns the full number: 5 changes with nMax 2 fill 2 and
    // return 5. The list stays as it is until NvFakeLineClearChanges.
    std::copy_n(s.changes.begin(), std::min(total, nMax), lpChanges);
  });
  return total;
}

NVAPI BOOL WINAPI NvFakeLineClearChanges(LPCSTR lpName) {
  return WithLine(lpName, [](FakeState& s) { s.changes.clear(); });
}

NVAPI BOOL WINAPI NvFakeLineGetLines(LPCSTR lpName, LPBOOL lpDtr, LPBOOL lpRts) {
  return WithLine(lpName, [&](FakeState& s) {
    if (lpDtr) *lpDtr = s.dtr;
    if (lpRts) *lpRts = s.rts;
  });
}

NVAPI BOOL WINAPI NvFakeLineGetState(LPCSTR lpName, LPDCB lpDcb) {
  if (!lpDcb) return Fail(ERROR_INVALID_PARAMETER);
  return WithLine(lpName, [&](FakeState& s) { *lpDcb = s.dcb; });
}

NVAPI BOOL WINAPI NvFakeLineIsOpen(LPCSTR lpName) {
  BOOL open = FALSE;
  // An unknown name reads as not open, with the last error set.
  WithLine(lpName, [&](FakeState& s) { open = s.open; });
  return open;
}

NVAPI BOOL WINAPI NvComPortMapSet(int nPort, LPCSTR lpDevice) {
  if (nPort < 1 || nPort > kMaxPort) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(MapMu());
  // A null or empty device removes the entry, which is how NvPtyPairClose undoes its mapping.
  if (lpDevice && *lpDevice)
    OwnPorts()[nPort] = lpDevice;
  else
    OwnPorts().erase(nPort);
  return TRUE;
}

NVAPI void WINAPI NvComPortMapClear(void) {
  std::lock_guard<std::mutex> lock(MapMu());
  OwnPorts().clear();
}

NVAPI void WINAPI NvComPortSetDiscoveryRoot(LPCSTR lpRoot) {
  std::lock_guard<std::mutex> lock(MapMu());
  DiscoveryRoot() = lpRoot ? lpRoot : "";
  while (!DiscoveryRoot().empty() && DiscoveryRoot().back() == '/') DiscoveryRoot().pop_back();
}

// ---- pseudo-terminal pairs ------------------------------------------------

namespace {

// What NvPtyPairClose needs to undo a pair; the table is keyed by the master descriptor. A port of
// 0 means that no COM number was mapped.
struct PtyRecord {
  int keeper;  // a descriptor of the terminal side, so it never hangs up
  int port;
};

std::mutex& PtyMu() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<int, PtyRecord>& Ptys() {
  static auto* m = new std::map<int, PtyRecord>;
  return *m;
}

// Every byte passes, as the ports set their own devices.
bool SetRaw(int fd) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  // With these flags cleared there is no translation of line ends, no echo, no line buffering and
  // no signals, so a byte such as 0x03 arrives as data.
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  // Eight data bits without parity, receiver on, modem lines ignored; the speed bits stay as they
  // were.
  t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB)) | CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace

// Opens a pseudo-terminal pair and gives the caller the master side. With nPort from 1 to kMaxPort
// the terminal side also becomes that COM port; 0 only creates the pair. On failure *lpMasterFd
// stays -1 and whatever was opened is closed.
NVAPI BOOL WINAPI NvPtyPairCreate(int nPort, int* lpMasterFd, LPSTR lpSlavePath, DWORD nSize) {
  if (!lpMasterFd || nPort < 0 || nPort > kMaxPort) return Fail(ERROR_INVALID_PARAMETER);
  *lpMasterFd = -1;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char path[128];
  // The order matters: the terminal side must be granted and unlocked before it can be opened by
  // its path.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, path, sizeof path) != 0) {
    if (master >= 0) close(master);
    return Fail(ERROR_GEN_FAILURE);
  }
  // O_NOCTTY keeps the terminal from becoming the process's controlling terminal.
  int keeper = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (keeper < 0 || !SetRaw(master) || !SetRaw(keeper)) {
    if (keeper >= 0) close(keeper);
    close(master);
    return Fail(ERROR_GEN_FAILURE);
  }
  if (lpSlavePath && nSize) {
    // A path too long for the buffer is cut; strncpy would then leave no terminator, so one is
    // always written.
    strncpy(lpSlavePath, path, nSize - 1);
    lpSlavePath[nSize - 1] = '\0';
  }
  {
    std::lock_guard<std::mutex> lock(PtyMu());
    Ptys()[master] = PtyRecord{keeper, nPort};
  }
  if (nPort) NvComPortMapSet(nPort, path);
  *lpMasterFd = master;
  return TRUE;
}

NVAPI BOOL WINAPI NvPtyPairClose(int masterFd) {
  PtyRecord rec;
  {
    std::lock_guard<std::mutex> lock(PtyMu());
    auto it = Ptys().find(masterFd);
    if (it == Ptys().end()) return Fail(ERROR_INVALID_HANDLE);
    rec = it->second;
    // The record goes before the descriptors are closed: once masterFd is closed, another thread's
    // new pair may get the same number and needs the slot.
    Ptys().erase(it);
  }
  // Unmapped first, so the COM number no longer leads to a terminal that is about to go.
  if (rec.port) NvComPortMapSet(rec.port, nullptr);
  close(masterFd);
  close(rec.keeper);
  return TRUE;
}
