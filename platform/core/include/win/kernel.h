// Kernel facilities: last error, handles, threads, synchronisation, waits,
// the clock, files, paths, modules and text conversion.
#pragma once
#include <win/types.h>

extern "C" {
NVAPI DWORD WINAPI GetLastError();
NVAPI void WINAPI SetLastError(DWORD dwErrCode);
}
