// Kernel facilities: last error, handles, threads, synchronisation, waits,
// the clock, files, paths, modules and text conversion.
//
// Text is UTF-8 throughout ("ANSI" is UTF-8 here). Functions keep the plain
// names the system's code calls (CreateFile, not CreateFileA).
#pragma once
#include <win/types.h>

extern "C" {
NVAPI DWORD WINAPI GetLastError();
NVAPI void WINAPI SetLastError(DWORD dwErrCode);
}

#include <win/access.h>
#include <win/sync.h>
#include <win/clock.h>
#include <win/file.h>
#include <win/system.h>
#include <win/resource.h>
#include <win/locale.h>
#include <win/crt.h>
