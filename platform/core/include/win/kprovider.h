// Services the kernel functions take from higher platform modules (C++, for
// platform modules).
//
// The kernel is the bottom module and includes nothing above it, yet a few of
// its functions need what a higher module keeps: CreateFile and DeleteFile
// honour share modes across the session's processes, named events and mutexes
// are shared by the session, and drive letters map through the registry. The
// module that keeps each service installs a provider here from a static
// initialiser, so it is in place once the platform library is loaded. Without
// one the kernel works alone: claims always succeed, names are refused with
// ERROR_NOT_SUPPORTED, and drives map to their defaults.
#pragma once
#include <win/ksync.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nv {

// The share-mode claim of one open file handle, held until destroyed.
class NVAPI ShareClaim {
 public:
  virtual ~ShareClaim();
};

// Named kernel objects and share-mode claims of the session (ipc).
struct SessionObjects {
  // Creates (create = true) or opens a named event or mutex. *existed tells
  // whether it was already there; on failure null with *error set.
  RefPtr<EventObject> (*namedEvent)(const char* name, bool create, bool manualReset, bool initialState, bool* existed,
                                    DWORD* error) = nullptr;
  RefPtr<MutexObject> (*namedMutex)(const char* name, bool create, bool* existed, DWORD* error) = nullptr;
  // Claims `access` with `share` on the file (device, inode) against every
  // other handle of the session; null with *error on a sharing violation.
  std::unique_ptr<ShareClaim> (*claimShare)(uint64_t dev, uint64_t ino, DWORD access, DWORD share,
                                            DWORD* error) = nullptr;
  // True when an open handle of the session does not share delete access.
  bool (*deleteDenied)(uint64_t dev, uint64_t ino) = nullptr;
};
NVAPI void SetSessionObjects(const SessionObjects& provider);
NVAPI const SessionObjects& CurrentSessionObjects();

// The drive table's folder for a drive letter (upper case), or "" for the
// default (registry).
using DriveTableLookup = std::string (*)(char letter);
NVAPI void SetDriveTable(DriveTableLookup lookup);

}  // namespace nv
