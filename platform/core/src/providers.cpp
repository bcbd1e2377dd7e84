// The providers higher modules install for the kernel's session services and
// drive table (kprovider.h), and what the kernel does without them.
#include "kernel_internal.h"

#include <atomic>

namespace nv {

ShareClaim::~ShareClaim() = default;

namespace {

// Installed from static initialisers while the library loads, before any
// thread of the process can call the kernel; read without a lock afterwards.
SessionObjects g_session;
std::atomic<DriveTableLookup> g_drives{nullptr};

}  // namespace

void SetSessionObjects(const SessionObjects& provider) { g_session = provider; }
const SessionObjects& CurrentSessionObjects() { return g_session; }
void SetDriveTable(DriveTableLookup lookup) { g_drives.store(lookup); }

namespace detail {

std::unique_ptr<ShareClaim> ClaimShare(uint64_t dev, uint64_t ino, DWORD access, DWORD share, DWORD* error) {
  if (g_session.claimShare) return g_session.claimShare(dev, ino, access, share, error);
  return std::make_unique<ShareClaim>();  // no session: nobody to share with
}

bool DeleteDenied(uint64_t dev, uint64_t ino) {
  return g_session.deleteDenied ? g_session.deleteDenied(dev, ino) : false;
}

RefPtr<EventObject> NamedEvent(const char* name, bool create, bool manualReset, bool initialState, bool* existed,
                               DWORD* error) {
  if (g_session.namedEvent) return g_session.namedEvent(name, create, manualReset, initialState, existed, error);
  *error = ERROR_NOT_SUPPORTED;
  return nullptr;
}

RefPtr<MutexObject> NamedMutex(const char* name, bool create, bool* existed, DWORD* error) {
  if (g_session.namedMutex) return g_session.namedMutex(name, create, existed, error);
  *error = ERROR_NOT_SUPPORTED;
  return nullptr;
}

std::string TableDrive(char letter) {
  DriveTableLookup lookup = g_drives.load();
  return lookup ? lookup(letter) : std::string();
}

}  // namespace detail
}  // namespace nv
