// Environment, computer and user names, modules (shared objects), text
// conversion, string helpers, debug output, version and the global/local
// memory blocks.
#pragma once
#include <win/types.h>

#include <cstdarg>

// Code pages: the "ANSI" and OEM code pages are UTF-8.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

// Global and local memory.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_INVALID_HANDLE 0x8000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_LOCKCOUNT 0x00FF
#define LMEM_INVALID_HANDLE 0x8000
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

#define VER_PLATFORM_WIN32_NT 2

typedef struct _OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFO, *POSVERSIONINFO, *LPOSVERSIONINFO;

typedef struct _OSVERSIONINFOEX {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEX, *POSVERSIONINFOEX, *LPOSVERSIONINFOEX;

typedef INT_PTR(WINAPI* FARPROC)();

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

extern "C" {
// Environment. Names are looked up exactly first, then without ASCII case.
NVAPI DWORD WINAPI GetEnvironmentVariable(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
NVAPI BOOL WINAPI SetEnvironmentVariable(LPCSTR lpName, LPCSTR lpValue);
NVAPI DWORD WINAPI ExpandEnvironmentStrings(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);
// NORVALE_COMPUTERNAME when set, else the host name; up to its first dot, in
// capitals, at most 15 characters.
NVAPI BOOL WINAPI GetComputerName(LPSTR lpBuffer, LPDWORD nSize);
NVAPI BOOL WINAPI GetUserName(LPSTR lpBuffer, LPDWORD pcbBuffer);

// Modules are shared objects. A name ending in ".dll" is also tried with
// ".so"; a bare name is looked for beside the program first.
NVAPI HMODULE WINAPI LoadLibrary(LPCSTR lpLibFileName);
NVAPI HMODULE WINAPI LoadLibraryEx(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
NVAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule);
NVAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// NULL: the program. Does not take a reference.
NVAPI HMODULE WINAPI GetModuleHandle(LPCSTR lpModuleName);
NVAPI BOOL WINAPI GetModuleHandleEx(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);
NVAPI DWORD WINAPI GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// The process's own arguments as one command line: each argument quoted
// where it needs to be, so that CommandLineToArgvW (<win/shell.h>) gives
// them back unchanged. The text lives as long as the process.
NVAPI LPCSTR WINAPI GetCommandLine();
NVAPI LPCWSTR WINAPI GetCommandLineW();

// Text conversion between UTF-8 (every 8-bit code page named above) and
// UTF-16. Invalid input becomes U+FFFD (or, with MB_ERR_INVALID_CHARS /
// WC_ERR_INVALID_CHARS, fails with ERROR_NO_UNICODE_TRANSLATION).
NVAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                     LPWSTR lpWideCharStr, int cchWideChar);
NVAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                     LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                     LPBOOL lpUsedDefaultChar);
NVAPI UINT WINAPI GetACP();
NVAPI UINT WINAPI GetOEMCP();

// String helpers on 8-bit text; lstrcmpi folds ASCII only.
NVAPI int WINAPI lstrlen(LPCSTR lpString);
NVAPI int WINAPI lstrlenW(LPCWSTR lpString);
NVAPI LPSTR WINAPI lstrcpy(LPSTR lpString1, LPCSTR lpString2);
// Copies at most iMaxLength - 1 bytes and a terminator, never cutting a UTF-8
// sequence in two.
NVAPI LPSTR WINAPI lstrcpyn(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
NVAPI LPSTR WINAPI lstrcat(LPSTR lpString1, LPCSTR lpString2);
NVAPI int WINAPI lstrcmp(LPCSTR lpString1, LPCSTR lpString2);
NVAPI int WINAPI lstrcmpi(LPCSTR lpString1, LPCSTR lpString2);
// printf formatting (the run time's dialect, win/crt.h) into a buffer of at
// most 1024 bytes, as the original.
NVAPI int wsprintf(LPSTR buffer, LPCSTR format, ...);
NVAPI int WINAPI wvsprintf(LPSTR buffer, LPCSTR format, va_list args);

// Debug output goes to stderr when NORVALE_DEBUG is set, nowhere otherwise.
NVAPI void WINAPI OutputDebugString(LPCSTR lpOutputString);
NVAPI BOOL WINAPI IsDebuggerPresent();
NVAPI void WINAPI DebugBreak();

// Locales: the suite runs in English (United States) whatever the host's locale.
NVAPI LCID WINAPI GetUserDefaultLCID();
NVAPI LCID WINAPI GetSystemDefaultLCID();

NVAPI BOOL WINAPI GetVersionEx(LPOSVERSIONINFO lpVersionInformation);
NVAPI DWORD WINAPI GetVersion();

// Global and local memory blocks (the same heap). Handles are checked: a bad
// one fails with ERROR_INVALID_HANDLE instead of touching memory.
NVAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
NVAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
NVAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem);
NVAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
NVAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
NVAPI SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
NVAPI UINT WINAPI GlobalFlags(HGLOBAL hMem);
NVAPI HGLOBAL WINAPI GlobalHandle(LPCVOID pMem);
NVAPI HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
NVAPI HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
NVAPI LPVOID WINAPI LocalLock(HLOCAL hMem);
NVAPI BOOL WINAPI LocalUnlock(HLOCAL hMem);
NVAPI HLOCAL WINAPI LocalFree(HLOCAL hMem);
NVAPI SIZE_T WINAPI LocalSize(HLOCAL hMem);
}
