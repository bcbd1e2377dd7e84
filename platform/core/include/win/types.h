// Base types, constants and macros of the platform layer.
//
// The system's code was written against the Windows names; these are ours,
// written for a 64-bit Linux process. Sizes that reach files, archives or the
// wire are fixed (WORD 16 bits, DWORD and LONG 32 bits); pointer-sized types
// follow the host.
#pragma once

#include <cstddef>
#include <cstdint>

// Public entry points of the platform shared library.
#define NVAPI __attribute__((visibility("default")))

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE
#define CDECL
#define PASCAL
#define FAR
#define NEAR
#define IN
#define OUT
#define OPTIONAL
#define CONST const
#define VOID void

// BOOL is a 32-bit integer, not C++ bool, so it takes four bytes in a structure, while BOOLEAN
// takes one. The two can't stand in for each other behind a pointer.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint8_t BOOLEAN;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// int32_t because long is 64 bits wide in a 64-bit Linux process; a plain long would change the
// layout of every structure below that holds a LONG.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
// wchar_t has 32 bits on Linux, so L"text" is no WCHAR string; wide literals need the u prefix
// that L_ and OLESTR add.
typedef char16_t WCHAR;
typedef WCHAR OLECHAR;
typedef char TCHAR;  // 8-bit text is UTF-8
typedef float FLOAT;
typedef double DOUBLE;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int64_t INT64;
typedef uint64_t UINT64;
// As a typedef this can't be combined with unsigned; the unsigned 64-bit names are ULONGLONG,
// UINT64 and DWORD64.
typedef int64_t __int64;
typedef uint64_t DWORD64;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef uint32_t DWORD32;
typedef int16_t INT16;
typedef uint16_t UINT16;
typedef int8_t INT8;
typedef uint8_t UINT8;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef intptr_t SSIZE_T;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef DWORD LCID;
typedef WORD LANGID;
typedef LONG HRESULT;
typedef LONG SCODE;

typedef void* PVOID;
typedef void* LPVOID;
// Needed beside LPVOID: writing const LPVOID would make the pointer constant, not the bytes it
// points to.
typedef const void* LPCVOID;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef ULONG* PULONG;
typedef INT* LPINT;
typedef UINT* PUINT;
typedef UINT* LPUINT;
typedef ULONG_PTR* PULONG_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef SIZE_T* PSIZE_T;
typedef COLORREF* LPCOLORREF;

typedef char* LPSTR;
typedef char* PSTR;
typedef const char* LPCSTR;
typedef const char* PCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef TCHAR* LPTSTR;
typedef const TCHAR* LPCTSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
// Only a fallback: <cstddef>, included above, already defines NULL, and the guard keeps that
// definition.
#define NULL nullptr
#endif

#define _T(x) x
#define TEXT(x) x
#define _TEXT(x) x
// The prefix is pasted onto the argument before any macro in it is expanded, so the argument must
// be the literal itself: L_(NAME) gives the identifier uNAME.
#define L_(x) u##x  // UTF-16 literal: L_("text")
#define OLESTR(x) u##x

// Handles. Kernel handles are small values in the process's handle table.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// Gives each handle its own pointer type, so passing an HDC where an HWND is expected fails to
// compile. Each still converts to void* implicitly; the way back needs a cast. The structure
// exists only to make the type distinct, and the semicolon comes from the place of use.
#define NV_DECLARE_HANDLE(name) \
  struct name##__ {             \
    int unused;                 \
  };                            \
  typedef struct name##__* name

NV_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
NV_DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
// Window handles are 32-bit values unique within a session, carried in a pointer.
NV_DECLARE_HANDLE(HWND);
NV_DECLARE_HANDLE(HDC);
NV_DECLARE_HANDLE(HGDIOBJ_);
// void* so that an HBITMAP, HBRUSH, HPEN or HFONT converts to it without a cast.
typedef void* HGDIOBJ;
NV_DECLARE_HANDLE(HBITMAP);
NV_DECLARE_HANDLE(HBRUSH);
NV_DECLARE_HANDLE(HPEN);
NV_DECLARE_HANDLE(HFONT);
NV_DECLARE_HANDLE(HRGN);
NV_DECLARE_HANDLE(HPALETTE);
NV_DECLARE_HANDLE(HICON);
// The same type as HICON, so overloads can't tell a cursor from an icon.
typedef HICON HCURSOR;
NV_DECLARE_HANDLE(HMENU);
NV_DECLARE_HANDLE(HACCEL);
NV_DECLARE_HANDLE(HMONITOR);
NV_DECLARE_HANDLE(HRSRC);
NV_DECLARE_HANDLE(HHOOK);
NV_DECLARE_HANDLE(HDWP);
NV_DECLARE_HANDLE(HIMAGELIST_);
typedef void* HGLOBAL;
typedef void* HLOCAL;

// Both message parameters are as wide as a pointer and may carry one; storing either in a DWORD or
// LONG would cut it.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

// The first argument is the low byte: MAKEWORD(0x34, 0x12) is 0x1234. The masks drop higher bits,
// so a negative or oversized argument can't spill into the other half.
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// Takes bits 16 to 31, not the upper half of a 64-bit value.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// The step through DWORD stops sign extension. MAKELONG(0, 0x8000) is a negative LONG, yet the
// LPARAM becomes 0x80000000 with its upper 32 bits clear.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short restores the sign, so a low word of 0xFFFF reads as -1. LOWORD alone would
// give 65535 for a coordinate left of the origin.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// Red is the lowest byte: RGB(0x11, 0x22, 0x33) is 0x332211, and the three getters below take it
// apart in the same order.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
#define MAXDWORD 0xFFFFFFFFu
#define MAXWORD 0xFFFFu
#define MAXBYTE 0xFFu
#define MAXLONG 0x7FFFFFFF

// For true arrays only. On a pointer, such as an array parameter, it divides the pointer's size by
// the element's and still compiles.
#define _countof(a) (sizeof(a) / sizeof((a)[0]))
#define UNREFERENCED_PARAMETER(p) ((void)(p))

// Structures.
typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagPOINTS {
  SHORT x;
  SHORT y;
} POINTS, *PPOINTS, *LPPOINTS;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;

// By the Windows convention right and bottom lie just outside the area, so left 10 and right 30
// make a width of 20.
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

// Combine the halves by shifting the high one up 32 bits. The structure is only 4-byte aligned, so
// its address must not be cast to a ULONGLONG pointer.
typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

// The halves overlay QuadPart in little-endian order, and the sign lives in HighPart: -1 reads as
// LowPart 0xFFFFFFFF and HighPart -1.
typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED {
  ULONG_PTR Internal;      // status of the operation (STATUS_PENDING while it runs)
  ULONG_PTR InternalHigh;  // bytes transferred
  union {
    struct {
      // Low half of a 64-bit file position: 0x100000010 is stored as Offset 0x10 and OffsetHigh 1.
      DWORD Offset;
      DWORD OffsetHigh;
    } s;
    PVOID Pointer;
  } u;
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

// Errors (GetLastError values and registry results).
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_BAD_FORMAT 11L
#define ERROR_INVALID_ACCESS 12L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_DRIVE 15L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_NOT_READY 21L
#define ERROR_CRC 23L
#define ERROR_SEEK 25L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_BAD_NETPATH 53L
#define ERROR_FILE_EXISTS 80L
#define ERROR_CANNOT_MAKE 82L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_OPEN_FAILED 110L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_DISK_FULL 112L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_SEM_TIMEOUT 121L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_BUSY 170L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define WAIT_TIMEOUT_ERROR 258L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_OWNER 288L
#define ERROR_TOO_MANY_POSTS 298L
#define ERROR_OPERATION_ABORTED 995L
#define ERROR_IO_INCOMPLETE 996L
#define ERROR_IO_PENDING 997L
#define ERROR_NOACCESS 998L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_REGISTRY_CORRUPT 1015L
#define ERROR_KEY_DELETED 1018L
#define ERROR_CHILD_MUST_BE_VOLATILE 1021L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_TIMEOUT 1460L
#define ERROR_NOT_FOUND 1168L
#define ERROR_BAD_COMMAND 22L
#define ERROR_NO_UNICODE_TRANSLATION 1113L

// HRESULTs.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
// Tests the sign bit alone, so S_FALSE counts as success; compare with S_OK where the two must be
// told apart.
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define HRESULT_CODE(hr) ((hr) & 0xFFFF)
// The mask also removes the ones that shifting a negative HRESULT brings in: 0x80070057 gives 7,
// and HRESULT_CODE gives 0x57, which is 87.
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1fff)
#define MAKE_HRESULT(sev, fac, code) \
  ((HRESULT)(((unsigned long)(sev) << 31) | ((unsigned long)(fac) << 16) | ((unsigned long)(code))))
#define FACILITY_ITF 4
#define FACILITY_WIN32 7
// Zero and negative values pass through, so success stays S_OK and a failed HRESULT isn't wrapped
// again. ERROR_INVALID_PARAMETER (87) becomes 0x80070057, the same as E_INVALIDARG. The argument
// is evaluated more than once.
#define HRESULT_FROM_WIN32(x) \
  ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x) & 0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000)))

#define S_OK ((HRESULT)0L)
#define S_FALSE ((HRESULT)1L)
// As a 64-bit long the constant is positive; the cast to HRESULT makes it negative, so it equals a
// stored HRESULT.
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_HANDLE ((HRESULT)0x80070006L)
#define E_ABORT ((HRESULT)0x80004004L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#define E_PENDING ((HRESULT)0x8000000AL)

// Waits.
#define STATUS_WAIT_0 ((DWORD)0x00000000L)
#define STATUS_ABANDONED_WAIT_0 ((DWORD)0x00000080L)
#define STATUS_TIMEOUT ((DWORD)0x00000102L)
#define STATUS_PENDING ((DWORD)0x00000103L)
#define WAIT_OBJECT_0 ((DWORD)0x00000000L)
#define WAIT_ABANDONED ((DWORD)0x00000080L)
#define WAIT_ABANDONED_0 ((DWORD)0x00000080L)
#define WAIT_IO_COMPLETION ((DWORD)0x000000C0L)
#define WAIT_TIMEOUT ((DWORD)258L)
// DWORD is unsigned, so test for this value by equality, never with < 0.
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
// Keeps the result ranges apart: signalled objects give 0 to 63, abandoned ones 0x80 to 0xBF, and
// WAIT_IO_COMPLETION follows at 0xC0.
#define MAXIMUM_WAIT_OBJECTS 64
