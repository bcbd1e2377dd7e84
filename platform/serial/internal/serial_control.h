// The controls of the serial module that the platform's test library offers
// to tests (<win/comm_testing.h>): the process's own port-map entries and
// discovery folder, the far end of the fake lines, and pseudo-terminal pairs.
// This header is seen only by the serial module and the test library: a
// program never drives a fake line or maps ports behind its user's back.
#pragma once
#include <win/comm.h>

// One recorded change of DTR or RTS.
struct NvSerialLineChange {
  ULONGLONG time;  // platform clock (GetTickCount64) when the line changed
  DWORD function;  // SETDTR, CLRDTR, SETRTS or CLRRTS
};

// Each entry behaves as the test entry point of the same name.
struct NvSerialControl {
  BOOL (*comPortMapSet)(int port, LPCSTR device);
  void (*comPortMapClear)();
  void (*comPortSetDiscoveryRoot)(LPCSTR root);

  BOOL (*fakeLineCreate)(LPCSTR name);
  BOOL (*fakeLineDelete)(LPCSTR name);
  BOOL (*fakeLineFeed)(LPCSTR name, LPCVOID data, DWORD size);
  DWORD (*fakeLineTakeOutput)(LPCSTR name, LPVOID buffer, DWORD size);
  BOOL (*fakeLineSetModemStatus)(LPCSTR name, DWORD modemStatus);
  BOOL (*fakeLineInjectErrors)(LPCSTR name, DWORD errors);
  DWORD (*fakeLineGetChanges)(LPCSTR name, NvSerialLineChange* changes, DWORD max);
  BOOL (*fakeLineClearChanges)(LPCSTR name);
  BOOL (*fakeLineGetLines)(LPCSTR name, LPBOOL dtr, LPBOOL rts);
  BOOL (*fakeLineGetState)(LPCSTR name, LPDCB dcb);
  BOOL (*fakeLineIsOpen)(LPCSTR name);

  BOOL (*ptyPairCreate)(int port, int* masterFd, LPSTR slavePath, DWORD size);
  BOOL (*ptyPairClose)(int masterFd);
};

NVAPI const NvSerialControl& NvSerialInternalControl();

// The module's side of the controls, in its sources.
namespace nv::serial::control {
BOOL ComPortMapSet(int port, LPCSTR device);
void ComPortMapClear();
void ComPortSetDiscoveryRoot(LPCSTR root);
BOOL FakeLineCreate(LPCSTR name);
BOOL FakeLineDelete(LPCSTR name);
BOOL FakeLineFeed(LPCSTR name, LPCVOID data, DWORD size);
DWORD FakeLineTakeOutput(LPCSTR name, LPVOID buffer, DWORD size);
BOOL FakeLineSetModemStatus(LPCSTR name, DWORD modemStatus);
BOOL FakeLineInjectErrors(LPCSTR name, DWORD errors);
DWORD FakeLineGetChanges(LPCSTR name, NvSerialLineChange* changes, DWORD max);
BOOL FakeLineClearChanges(LPCSTR name);
BOOL FakeLineGetLines(LPCSTR name, LPBOOL dtr, LPBOOL rts);
BOOL FakeLineGetState(LPCSTR name, LPDCB dcb);
BOOL FakeLineIsOpen(LPCSTR name);
BOOL PtyPairCreate(int port, int* masterFd, LPSTR slavePath, DWORD size);
BOOL PtyPairClose(int masterFd);
}  // namespace nv::serial::control
