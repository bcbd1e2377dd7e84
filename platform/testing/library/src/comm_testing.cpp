// The serial module's test entry points, over its control hook.
#include <win/comm_testing.h>

#include <algorithm>
#include <vector>

#include "serial_control.h"

namespace {
// Fetches the serial module's control table anew on each call; the entry points below forward to
// it and keep no state of their own.
const NvSerialControl& C() { return NvSerialInternalControl(); }
}  // namespace

extern "C" {

BOOL WINAPI NvComPortMapSet(int nPort, LPCSTR lpDevice) { return C().comPortMapSet(nPort, lpDevice); }
void WINAPI NvComPortMapClear(void) { C().comPortMapClear(); }
void WINAPI NvComPortSetDiscoveryRoot(LPCSTR lpRoot) { C().comPortSetDiscoveryRoot(lpRoot); }

BOOL WINAPI NvFakeLineCreate(LPCSTR lpName) { return C().fakeLineCreate(lpName); }
BOOL WINAPI NvFakeLineDelete(LPCSTR lpName) { return C().fakeLineDelete(lpName); }
BOOL WINAPI NvFakeLineFeed(LPCSTR lpName, LPCVOID lpData, DWORD nSize) {
  return C().fakeLineFeed(lpName, lpData, nSize);
}
DWORD WINAPI NvFakeLineTakeOutput(LPCSTR lpName, LPVOID lpBuffer, DWORD nSize) {
  return C().fakeLineTakeOutput(lpName, lpBuffer, nSize);
}
BOOL WINAPI NvFakeLineSetModemStatus(LPCSTR lpName, DWORD dwModemStatus) {
  return C().fakeLineSetModemStatus(lpName, dwModemStatus);
}
BOOL WINAPI NvFakeLineInjectErrors(LPCSTR lpName, DWORD dwErrors) { return C().fakeLineInjectErrors(lpName, dwErrors); }
DWORD WINAPI NvFakeLineGetChanges(LPCSTR lpName, NV_FAKE_LINE_CHANGE* lpChanges, DWORD nMax) {
  // A null buffer is passed on with its nMax unchanged, so the control hook itself judges a null
  // with a size; a real buffer of size 0 goes on as null and 0, the same plain count query as
  // below.
  if (!lpChanges || nMax == 0) return C().fakeLineGetChanges(lpName, nullptr, lpChanges ? 0 : nMax);
  const DWORD count = C().fakeLineGetChanges(lpName, nullptr, 0);
  if (count == 0) return 0;
  // Sized by the smaller of the two, so a huge nMax allocates no more than is recorded: 5 changes
  // and nMax 3 give room for 3.
  std::vector<NvSerialLineChange> changes(std::min(count, nMax));
  const DWORD total = C().fakeLineGetChanges(lpName, changes.data(), static_cast<DWORD>(changes.size()));
  // The list may grow or shrink between the two calls, hence both bounds. The returned total may
  // exceed the number of entries copied.
  for (size_t i = 0; i < changes.size() && i < total; ++i) lpChanges[i] = {changes[i].time, changes[i].function};
  return total;
}
BOOL WINAPI NvFakeLineClearChanges(LPCSTR lpName) { return C().fakeLineClearChanges(lpName); }
BOOL WINAPI NvFakeLineGetLines(LPCSTR lpName, LPBOOL lpDtr, LPBOOL lpRts) {
  return C().fakeLineGetLines(lpName, lpDtr, lpRts);
}
BOOL WINAPI NvFakeLineGetState(LPCSTR lpName, LPDCB lpDcb) { return C().fakeLineGetState(lpName, lpDcb); }
BOOL WINAPI NvFakeLineIsOpen(LPCSTR lpName) { return C().fakeLineIsOpen(lpName); }

BOOL WINAPI NvPtyPairCreate(int nPort, int* lpMasterFd, LPSTR lpSlavePath, DWORD nSize) {
  return C().ptyPairCreate(nPort, lpMasterFd, lpSlavePath, nSize);
}
BOOL WINAPI NvPtyPairClose(int masterFd) { return C().ptyPairClose(masterFd); }

}  // extern "C"
