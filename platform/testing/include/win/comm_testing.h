// Test support of the serial module: port-map entries of the process, the
// fake serial line, and pseudo-terminal pairs mapped to a COM number. In the
// test library nvplatform_testing, which only tests and test kits link.
//
// The fake line NAME is what a port mapped to "fake:NAME" talks to. The test
// side feeds the bytes the port receives, takes the bytes the port wrote,
// sets the modem lines the port sees (CTS, DSR, RING, RLSD), injects line
// errors (CE_* flags, reported by ClearCommError and raising EV_ERR or
// EV_BREAK), and reads every change of DTR and RTS with its time on the
// platform clock. Writes are held back while CTS is off with CTS output flow
// on, or after SETXOFF. One port at a time may have the line open.
#pragma once
#include <win/comm.h>

typedef struct _NV_FAKE_LINE_CHANGE {
  ULONGLONG time;  // platform clock (GetTickCount64) when the line changed
  DWORD function;  // SETDTR, CLRDTR, SETRTS or CLRRTS
} NV_FAKE_LINE_CHANGE;

extern "C" {
// Maps COMn to a device for this process, ahead of every other source;
// lpDevice NULL removes the entry. While the process has such entries (or
// NORVALE_COMPORTS or the registry names ports) nothing is discovered.
NVAPI BOOL WINAPI NvComPortMapSet(int nPort, LPCSTR lpDevice);
NVAPI void WINAPI NvComPortMapClear(void);
// Discovery looks under this folder instead of "/" (dev/serial/by-id,
// dev/tty*, sys/class/tty); NULL goes back to "/".
NVAPI void WINAPI NvComPortSetDiscoveryRoot(LPCSTR lpRoot);

// FALSE with ERROR_ALREADY_EXISTS when the line exists.
NVAPI BOOL WINAPI NvFakeLineCreate(LPCSTR lpName);
// Removes the line; a port that has it open keeps it until closed.
NVAPI BOOL WINAPI NvFakeLineDelete(LPCSTR lpName);
// Bytes for the port to receive.
NVAPI BOOL WINAPI NvFakeLineFeed(LPCSTR lpName, LPCVOID lpData, DWORD nSize);
// Takes up to nSize of the bytes the port wrote, oldest first; returns the
// count taken.
NVAPI DWORD WINAPI NvFakeLineTakeOutput(LPCSTR lpName, LPVOID lpBuffer, DWORD nSize);
// MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON as the port will see them.
NVAPI BOOL WINAPI NvFakeLineSetModemStatus(LPCSTR lpName, DWORD dwModemStatus);
NVAPI BOOL WINAPI NvFakeLineInjectErrors(LPCSTR lpName, DWORD dwErrors);
// The count of written bytes the line reports as still in the driver's output
// queue (a device holding them back with CTS): what ClearCommError's
// cbOutQue shows beside the writes the port itself holds.
NVAPI BOOL WINAPI NvFakeLineSetOutQueue(LPCSTR lpName, DWORD nBytes);
// Copies up to nMax recorded DTR/RTS changes, oldest first; returns how many
// are recorded (0 with the last error set for an unknown line).
NVAPI DWORD WINAPI NvFakeLineGetChanges(LPCSTR lpName, NV_FAKE_LINE_CHANGE* lpChanges, DWORD nMax);
NVAPI BOOL WINAPI NvFakeLineClearChanges(LPCSTR lpName);
// The levels the port drives now.
NVAPI BOOL WINAPI NvFakeLineGetLines(LPCSTR lpName, LPBOOL lpDtr, LPBOOL lpRts);
// The line settings last applied by the port.
NVAPI BOOL WINAPI NvFakeLineGetState(LPCSTR lpName, LPDCB lpDcb);
NVAPI BOOL WINAPI NvFakeLineIsOpen(LPCSTR lpName);

// Makes a pseudo-terminal pair, both sides raw (every byte passes, 0x11 and
// 0x13 included), and maps COMnPort to its terminal side (nPort 0: no
// mapping). *lpMasterFd is the other end, for the test to read and write.
// The pair keeps its terminal side open, so the port may close and open
// again. Close the pair with NvPtyPairClose.
NVAPI BOOL WINAPI NvPtyPairCreate(int nPort, int* lpMasterFd, LPSTR lpSlavePath, DWORD nSize);
// Closes the master end and removes the mapping.
NVAPI BOOL WINAPI NvPtyPairClose(int masterFd);
}

#ifdef __cplusplus
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>
namespace nv {

// A fake line for one test: created with the object, deleted with it.
class FakeSerialLine {
 public:
  explicit FakeSerialLine(std::string name) : name_(std::move(name)) { NvFakeLineCreate(name_.c_str()); }
  ~FakeSerialLine() { NvFakeLineDelete(name_.c_str()); }
  FakeSerialLine(const FakeSerialLine&) = delete;
  FakeSerialLine& operator=(const FakeSerialLine&) = delete;

  const std::string& Name() const { return name_; }
  // "fake:NAME", for the port map.
  std::string Device() const { return "fake:" + name_; }
  bool Feed(std::string_view bytes) {
    return NvFakeLineFeed(name_.c_str(), bytes.data(), static_cast<DWORD>(bytes.size())) != FALSE;
  }
  std::string TakeOutput() {
    std::string out;
    char buf[4096];
    while (DWORD n = NvFakeLineTakeOutput(name_.c_str(), buf, sizeof buf)) out.append(buf, n);
    return out;
  }
  bool SetModemStatus(DWORD ms) { return NvFakeLineSetModemStatus(name_.c_str(), ms) != FALSE; }
  bool InjectErrors(DWORD ce) { return NvFakeLineInjectErrors(name_.c_str(), ce) != FALSE; }
  bool SetOutQueue(DWORD n) { return NvFakeLineSetOutQueue(name_.c_str(), n) != FALSE; }
  std::vector<NV_FAKE_LINE_CHANGE> Changes() const {
    std::vector<NV_FAKE_LINE_CHANGE> v(NvFakeLineGetChanges(name_.c_str(), nullptr, 0));
    v.resize(std::min<size_t>(v.size(), NvFakeLineGetChanges(name_.c_str(), v.data(), static_cast<DWORD>(v.size()))));
    return v;
  }
  void ClearChanges() { NvFakeLineClearChanges(name_.c_str()); }
  bool Dtr() const {
    BOOL dtr = FALSE, rts = FALSE;
    NvFakeLineGetLines(name_.c_str(), &dtr, &rts);
    return dtr != FALSE;
  }
  bool Rts() const {
    BOOL dtr = FALSE, rts = FALSE;
    NvFakeLineGetLines(name_.c_str(), &dtr, &rts);
    return rts != FALSE;
  }
  DCB State() const {
    DCB d{};
    NvFakeLineGetState(name_.c_str(), &d);
    return d;
  }
  bool IsOpen() const { return NvFakeLineIsOpen(name_.c_str()) != FALSE; }

 private:
  std::string name_;
};

// A pseudo-terminal pair mapped to a COM number for one test.
class TestPty {
 public:
  explicit TestPty(int port) {
    char path[256] = "";
    if (NvPtyPairCreate(port, &master_, path, sizeof path)) slave_ = path;
  }
  ~TestPty() { Close(); }
  TestPty(const TestPty&) = delete;
  TestPty& operator=(const TestPty&) = delete;

  bool Ok() const { return master_ >= 0; }
  int Master() const { return master_; }
  const std::string& SlavePath() const { return slave_; }
  // Closes the master end early (the port then sees the line gone).
  void Close() {
    if (master_ >= 0) NvPtyPairClose(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

}  // namespace nv
#endif
