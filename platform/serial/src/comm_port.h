// The serial port handle and the lines behind it (internal to the module).
//
// A CommPort is the handle CreateFile("COMn") returns. It keeps what the
// comm API keeps per open port (DCB, timeouts, event mask and history,
// accumulated line errors) and runs reads, writes and comm-event waits as
// requests of the process's I/O thread. The line it drives is a Line: a
// terminal device (TtyLine) or, in tests, a line the test library plays the
// far end of (serial_hooks.h).
//
// Locks: the I/O engine's lock is taken before a port's lock, and a port's
// lock before a line's own lock. Nothing blocks while holding a port lock.
#pragma once
#include <win/comm.h>
#include <win/file.h>
#include <win/kio.h>
#include <win/mutex.h>

#include <memory>
#include <string>

#include "serial_hooks.h"

namespace nv::serial {

class CommPort;

// Opens the terminal device at `path`: exclusive, raw, with *dcb the line
// format it has now. Null with *err set on failure.
std::unique_ptr<Line> OpenTtyLine(const std::string& path, DCB* dcb, DWORD* err);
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
