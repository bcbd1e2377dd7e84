// The registry's test entry points, over the registry module's controls.
#include <win/registry_testing.h>

#include "registry_control.h"

extern "C" {

LONG WINAPI NvRegistryUseDatabase(const char* path) { return NvRegistrySlot.useDatabase(path); }

void WINAPI NvRegistryClose(void) { NvRegistrySlot.close(); }

DWORD WINAPI NvRegistryGetDatabasePath(char* buffer, DWORD size) {
  return NvRegistrySlot.getDatabasePath(buffer, size);
}

}  // extern "C"
