// The serial port handle and the lines behind it (internal to the module).
//
// A CommPort is the handle CreateFile("COMn") returns. It keeps what the
// comm API keeps per open port (DCB, timeouts, event mask and history,
// accumulated line errors) and runs reads, writes and comm-event waits as
// requests of the process's I/O thread. The line it drives is a Line: a
// terminal device (TtyLine) or a fake line of a test (FakeLine).
//
// Locks: the I/O engine's lock is taken before a port's lock, and a port's
// lock before a fake line's lock. Nothing blocks while holding a port lock.
#pragma once
#include <win/comm.h>
#include <win/file.h>
#include <win/kio.h>
#include <win/mutex.h>

#include <memory>
#include <string>

namespace nv::serial {

// A transfer that cannot go on now (the line is not ready).
constexpr DWORD kWouldBlock = ERROR_IO_PENDING;
// The line is gone (adapter unplugged, far end closed).
constexpr DWORD kLineGone = ERROR_BAD_COMMAND;

class CommPort;

class Line {
 public:
  virtual ~Line() = default;
  // The descriptor the I/O thread polls for this line, or -1 when the line
  // kicks its port itself.
  virtual int Fd() const = 0;
  // Non-blocking transfers: the bytes moved (> 0), or 0 with *err set
  // (kWouldBlock, kLineGone or another Win32 error).
  virtual DWORD ReadSome(void* buf, DWORD n, DWORD* err) = 0;
  virtual DWORD WriteSome(const void* buf, DWORD n, DWORD* err) = 0;
  virtual DWORD InQueue() = 0;
  virtual DWORD OutQueue() = 0;
  // Whether the line went away; *inQueue gets the bytes waiting to be read
  // (one question answers both: a comm-event wait asks them on every wake).
  virtual bool Gone(DWORD* inQueue) = 0;
  // Applies `next` (already checked for what no line can do); `prev` is what
  // applies now. 0 or a Win32 error; on error nothing changed.
  virtual DWORD Apply(const DCB& next, const DCB& prev) = 0;
  // SETDTR ... CLRBREAK; 0 or a Win32 error.
  virtual DWORD Escape(DWORD function) = 0;
  virtual DWORD ModemStatus() = 0;
  // What happened since the last call: new CE_* errors and modem-line events
  // (EV_CTS, EV_DSR, EV_RLSD, EV_RING).
  virtual void Sample(DWORD* errors, DWORD* events) = 0;
  // True when Sample learns something only by being called (counters that
  // change without the descriptor becoming ready).
  virtual bool NeedsPolling() = 0;
  virtual DWORD Purge(bool rx, bool tx) = 0;
  // Waits until the output has left; called without the port lock.
  virtual DWORD Drain() = 0;
  // The port closes: lower DTR and RTS, give the device back.
  virtual void Close() = 0;
};

// Opens the terminal device at `path`: exclusive, raw, with *dcb the line
// format it has now. Null with *err set on failure.
std::unique_ptr<Line> OpenTtyLine(const std::string& path, DCB* dcb, DWORD* err);
// Opens the fake line `name` for `port`, which it kicks when the test side
// changes something. Null with *err set on failure.
std::unique_ptr<Line> OpenFakeLine(const std::string& name, CommPort* port, DCB* dcb, DWORD* err);
// True when the fake line exists.
bool FakeLineExists(const std::string& name);
// The default settings of a port that has never been set.
DCB DefaultDcb();
// Checks a DCB for what no line of ours can do; 0 or ERROR_INVALID_PARAMETER.
DWORD CheckDcb(const DCB& dcb);

// Port map (port_map.cpp): the device of COMn, empty when unmapped.
std::string MapComPort(int number);
// Parses "COMn" (any case, optional ':'), n = 1..255; 0 when it is not one.
int ParseComName(const char* name);
// True when the device (a path or "fake:NAME") is there.
bool DevicePresent(const std::string& device);

class CommRead;
class CommWrite;
class CommWait;

class CommPort : public IoObject {
 public:
  CommPort(DWORD access, DWORD flags);
  ~CommPort() override;
  // Takes the line; the port is unusable until then.
  void Attach(std::unique_ptr<Line> line, const DCB& dcb);

  BOOL Read(void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) override;
  BOOL Write(const void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) override;
  DWORD FileType() override { return FILE_TYPE_CHAR; }
  BOOL Flush() override;
  void OnLastHandleClosed() override;
  const char* TypeName() const override { return "CommPort"; }

  BOOL GetState(LPDCB dcb);
  BOOL SetState(const DCB& dcb);
  BOOL Setup(DWORD in, DWORD out);
  BOOL GetTimeouts(LPCOMMTIMEOUTS t);
  BOOL SetTimeouts(const COMMTIMEOUTS& t);
  BOOL PurgeQueues(DWORD flags);
  BOOL EscapeFunction(DWORD function);
  BOOL GetModemStatus(LPDWORD status);
  BOOL GetMask(LPDWORD mask);
  BOOL SetMask(DWORD mask);
  BOOL WaitEvent(LPDWORD mask, LPOVERLAPPED ov);
  BOOL ClearError(LPDWORD errors, LPCOMSTAT stat);
  BOOL GetProperties(LPCOMMPROP prop);

  // I/O thread side (engine lock held).
  bool AttemptRead(CommRead& r);
  bool AttemptWrite(CommWrite& w);
  bool AttemptWait(CommWait& w);
  void WriteGone(CommWrite& w);

 private:
  // Folds what the line saw since the last look into the errors and the
  // event history.
  void SampleLocked() NV_REQUIRES(mu_);
  bool HasPendingWait();

  Mutex mu_;
  std::unique_ptr<Line> line_;  // set once by Attach
  bool closed_ NV_GUARDED_BY(mu_) = false;
  DCB dcb_ NV_GUARDED_BY(mu_){};
  COMMTIMEOUTS timeouts_ NV_GUARDED_BY(mu_){};
  DWORD inQueueSize_ NV_GUARDED_BY(mu_) = 4096;
  DWORD outQueueSize_ NV_GUARDED_BY(mu_) = 4096;
  DWORD mask_ NV_GUARDED_BY(mu_) = 0;
  DWORD history_ NV_GUARDED_BY(mu_) = 0;  // events seen since the last wait completed
  DWORD errors_ NV_GUARDED_BY(mu_) = 0;  // CE_* since the last ClearCommError
  DWORD maskGen_ NV_GUARDED_BY(mu_) = 0;  // bumped by SetCommMask: ends the pending wait
  bool txBusy_ NV_GUARDED_BY(mu_) = false;  // bytes written since the last EV_TXEMPTY
  DWORD writesPending_ NV_GUARDED_BY(mu_) = 0;
  DWORD queuedWriteBytes_ NV_GUARDED_BY(mu_) = 0;  // bytes of pending writes not yet taken
};

}  // namespace nv::serial
