// The session directory: where the processes of one user's session meet
// (local COM servers' sockets, named mutexes and events, share-mode locks,
// windows reachable from other processes, mailslots).
//
// It is $NORVALE_SESSION when set, else $XDG_RUNTIME_DIR/norvale, else
// /tmp/norvale-<uid>; it is created with mode 0700 when missing, and refused
// when it exists but belongs to another user or others can enter it.
#pragma once
#include <win/types.h>

extern "C" {
// Copies the directory's path (created if needed) into lpBuffer. Returns its
// length, the size needed with the terminator when nSize is too small, or 0
// with the last error set when it cannot be made or is unsafe.
NVAPI DWORD WINAPI NvGetSessionDirectory(LPSTR lpBuffer, DWORD nSize);
}

#ifdef __cplusplus
#include <string>
namespace nv {
// The session directory, created if needed; empty (last error set) when it
// cannot be used.
NVAPI std::string SessionDirectory();
// A subfolder of the session directory (mode 0700), created if needed.
NVAPI std::string SessionSubdirectory(const char* name);
// Where that subfolder is, neither made nor checked: for taking away what
// this process put there, which must not bring back a session directory
// removed meanwhile (a process that ends after its session was cleared).
NVAPI std::string SessionSubdirectoryPath(const char* name);
}  // namespace nv
#endif
