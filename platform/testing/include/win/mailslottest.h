// Test support of the mailslots: what the relay of this process refused. In
// the test library nvplatform_testing, which only tests and test kits link.
#pragma once
#include <win/mailslot.h>

extern "C" {
// Datagrams the relay of this process refused since it started (nobody
// allowed their sender).
NVAPI DWORD WINAPI NvMailslotRelayRefused(void);
}
