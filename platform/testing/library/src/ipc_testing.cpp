// The ipc module's test entry points, over its control hook.
#include <win/mailslottest.h>

#include "ipc_control.h"

extern "C" DWORD WINAPI NvMailslotRelayRefused(void) { return NvIpcInternalControl().mailslotRelayRefused(); }
