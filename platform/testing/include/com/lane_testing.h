// Test support of calls between processes: connections carry their messages
// through memory shared with the peer (a lane) when they can, else through
// their socket alone. Tests turn lanes off to check the socket-only way, ask
// which way a proxy's connection goes, and look at its doorbells. In the test
// library nvplatform_testing, which only tests and test kits link.
#pragma once
#include <com/unknown.h>
#include <win/types.h>

extern "C" {
// Whether connections made or accepted from now on may get a lane (TRUE, the default).
NVAPI void WINAPI NvComUseLanes(BOOL use);
// TRUE when p is a proxy whose connection has a lane.
NVAPI BOOL WINAPI NvComProxyUsesLane(IUnknown* p);
// How many doorbells the peer has rung on the lane of proxy p's connection
// (0 without one).
NVAPI ULONG WINAPI NvComProxyDoorbells(IUnknown* p);
// How many doorbells wait on the socket of proxy p's connection, taken in by
// nobody yet (each would wake the next wait on the socket).
NVAPI ULONG WINAPI NvComProxyDoorbellsWaiting(IUnknown* p);
// From now on (TRUE) a sender that rang a doorbell goes on only once the peer
// has taken in all it wrote (or after a second), as a sender the scheduler
// stopped right after the doorbell would.
NVAPI void WINAPI NvComStallAfterDoorbells(BOOL stall);
// Whether a thread that spins before it sleeps looks at the lanes of the
// connections it reads (TRUE, the default), its peers then ringing no
// doorbells for it; FALSE: they ring as for a thread that sleeps.
NVAPI void WINAPI NvComLookAtLanes(BOOL look);
}
