// The controls of the process's registry connection that the platform's test
// library offers to tests (NvRegistryUseDatabase and its siblings in
// <win/registry_testing.h>). This header is seen only by the registry module
// and the test library: a program never switches or closes the connection
// its process shares.
#pragma once
#include <win/types.h>

struct NvRegistryControl {
  // Closes the connection and opens the database at `path` (NULL: the
  // default) from the next call on; every key handle becomes invalid.
  LONG (*useDatabase)(const char* path);
  // Closes the connection; the next call opens it again.
  void (*close)();
  // The path of the database in use, with the size protocol of
  // NvRegistryGetDatabasePath.
  DWORD (*getDatabasePath)(char* buffer, DWORD size);
};

// The one name the module exports for the test library: the module takes no
// hooks, so its slot holds only its controls.
NVAPI extern const NvRegistryControl NvRegistrySlot;
