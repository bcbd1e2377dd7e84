// Test support of calls between processes: connections carry their messages
// through memory shared with the peer (a lane) when they can, else through
// their socket alone. Tests turn lanes off to check the socket-only way and
// ask which way a proxy's connection goes.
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
}
