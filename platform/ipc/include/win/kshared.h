// Kernel objects shared by the processes of the session (C++, for platform
// modules): named events and mutexes, and the share-mode claims of open files.
//
// A named object is a small file in <session>/objects. Every process that
// holds the object keeps a shared lock on it; when the last holder closes it
// (or dies) the object is gone and the next creation starts afresh. A named
// mutex is owned across processes through an exclusive lock, so the system
// releases it when its holding process dies; the next owner is told that it
// was abandoned. Event state lives in the shared file. Waits on these objects
// go through the single wait; changes made by other processes are noticed on
// its bounded polling step (1 ms growing to 16 ms), changes made in this
// process at once.
#pragma once
#include <win/kprovider.h>
#include <win/ksync.h>

#include <cstdint>
#include <memory>

namespace nv::ipc {

// Creates (create = true) or opens a named event. *existed tells whether the
// object was already there; on failure returns null with *error set
// (ERROR_FILE_NOT_FOUND when opening a name nobody holds, ERROR_INVALID_HANDLE
// when the name belongs to another kind of object).
NVAPI RefPtr<EventObject> NamedEvent(const char* name, bool create, bool manualReset, bool initialState,
                                     bool* existed, DWORD* error);
NVAPI RefPtr<MutexObject> NamedMutex(const char* name, bool create, bool* existed, DWORD* error);

// The share-mode claim of one open file handle, held until destroyed. The
// kernel holds one per file handle: this module installs these functions as
// the kernel's session objects (kprovider.h) when the library loads.
using ShareClaim = nv::ShareClaim;

// Claims `access` (GENERIC_/FILE_ rights, DELETE) with `share` (FILE_SHARE_*)
// on the file (device, inode) against every other handle of the session.
// Returns null with *error = ERROR_SHARING_VIOLATION when a handle's share
// mode forbids it or this share mode forbids a handle's access.
NVAPI std::unique_ptr<ShareClaim> ClaimShare(uint64_t dev, uint64_t ino, DWORD access, DWORD share, DWORD* error);
// True when an open handle of the session does not share delete access
// (DeleteFile and MoveFile then fail with ERROR_SHARING_VIOLATION).
NVAPI bool DeleteDenied(uint64_t dev, uint64_t ino);

}  // namespace nv::ipc
