// Test support of the mailslots: what the relay of this process refused, and
// a relay port of the test program's own. In the test library
// nvplatform_testing, which only tests and test kits link.
#pragma once
#include <win/mailslot.h>

extern "C" {
// Datagrams the relay of this process refused since it started (nobody
// allowed their sender).
NVAPI DWORD WINAPI NvMailslotRelayRefused(void);
// See nv::test::UseMailslotPort.
NVAPI void WINAPI NvMailslotUseOwnPort(int port);
}

namespace nv::test {

// Gives this program (and the processes it starts) a relay port of its own,
// NORVALE_MAILSLOT_PORT, so that its slots neither hear nor disturb those of
// a real session. The port's meeting folder goes when the program ends: the
// entries of this process and of processes that are gone (a peer the test
// killed leaves its own), then the folder, unless a process that still runs
// has a slot there.
inline void UseMailslotPort(int port) { NvMailslotUseOwnPort(port); }

}  // namespace nv::test
