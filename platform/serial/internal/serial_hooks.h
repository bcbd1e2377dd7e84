// The slot through which the platform's test library puts its own world
// behind the serial ports: lines whose far end a test plays ("fake:NAME"
// devices), port-map entries of the process's own, and the folder device
// discovery looks under. A program leaves the slot empty, and its ports reach
// real devices only. This header is seen only by the serial module and the
// test library.
#pragma once
#include <win/comm.h>
#include <win/kio.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace nv::serial {

// A transfer that cannot go on now (the line is not ready).
constexpr DWORD kWouldBlock = ERROR_IO_PENDING;
// The line is gone (adapter unplugged, far end closed).
constexpr DWORD kLineGone = ERROR_BAD_COMMAND;

// What a port drives: a terminal device, or a line a test plays the far end of.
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

// The settings of a port that has never been set.
inline DCB DefaultDcb() {
  DCB d{};
  d.DCBlength = sizeof(DCB);
  d.BaudRate = CBR_9600;
  d.fBinary = 1;
  d.fDtrControl = DTR_CONTROL_ENABLE;
  d.fRtsControl = RTS_CONTROL_ENABLE;
  d.fTXContinueOnXoff = 1;
  d.XonLim = 2048;
  d.XoffLim = 512;
  d.ByteSize = 8;
  d.Parity = NOPARITY;
  d.StopBits = ONESTOPBIT;
  d.XonChar = 0x11;
  d.XoffChar = 0x13;
  return d;
}

}  // namespace nv::serial

struct NvSerialHooks {
  // Opens the line of the device "fake:NAME" for `port`, which the line kicks
  // when its far end changes something; *dcb gets the line's settings. Null
  // with *err set when there is no such line or it is open already.
  std::unique_ptr<nv::serial::Line> (*openFakeLine)(const char* name, nv::IoObject* port, DCB* dcb, DWORD* err);
  // True when the line of "fake:NAME" exists.
  bool (*fakeLineExists)(const char* name);
  // Adds the process's own port-map entries, which win over every other source.
  void (*addOwnPorts)(std::map<int, std::string>& ports);
  // The folder device discovery looks under in place of the root.
  std::string (*discoveryRoot)();
};

// Empty in a program; the test library fills it when it loads.
NVAPI extern std::atomic<const NvSerialHooks*> NvSerialHooksSlot;
