// Test support of the registry: point the process at another database file
// (each test gets a temporary registry) and close the connection. In the test
// library nvplatform_testing, which only tests and test kits link.
#pragma once
#include <win/types.h>

extern "C" {
// Closes the current connection and makes the process use the database at
// `path` from the next registry call on (created with its folders if
// missing). NULL goes back to the default ($NORVALE_REGISTRY, else the
// user's configuration folder). Every key handle opened before the switch
// becomes invalid. Returns ERROR_SUCCESS or the error of opening the file.
NVAPI LONG WINAPI NvRegistryUseDatabase(const char* path);

// Closes the connection; the next registry call opens it again. Open key
// handles stay valid across a close (they name keys, not connections).
NVAPI void WINAPI NvRegistryClose(void);

// Copies the path of the database in use (or the one the next call will
// open) into `buffer`; returns its length, or the size needed including the
// terminator when `size` is too small.
NVAPI DWORD WINAPI NvRegistryGetDatabasePath(char* buffer, DWORD size);
}
