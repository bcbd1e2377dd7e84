// The registry's test entry points, over the registry module's control hook.
#include <win/registry_testing.h>

#include "registry_control.h"

extern "C" {

LONG WINAPI NvRegistryUseDatabase(const char* path) { return NvRegistryInternalControl().useDatabase(path); }

void WINAPI NvRegistryClose(void) { NvRegistryInternalControl().close(); }

DWORD WINAPI NvRegistryGetDatabasePath(char* buffer, DWORD size) {
  return NvRegistryInternalControl().getDatabasePath(buffer, size);
}

}  // extern "C"
