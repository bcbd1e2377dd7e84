// Mailslots: one-way message slots, read by the process that created them and
// written by anyone who opens their name.
//
// CreateMailslot takes "\\.\mailslot\name" (names compare without case). A
// local slot is a Unix datagram socket under <session>/mailslot/; a second
// CreateMailslot of a name fails with ERROR_ALREADY_EXISTS while the holder
// lives. ReadFile takes exactly one message: a buffer smaller than the next
// message fails with ERROR_INSUFFICIENT_BUFFER and leaves the message in the
// slot, an empty slot waits up to the read timeout (ERROR_SEM_TIMEOUT), and
// closing the slot's handle ends a blocked read at once with ERROR_HANDLE_EOF.
// A message above the slot's maximum size is dropped, never cut.
//
// CreateFile with GENERIC_WRITE opens a name for writing; each WriteFile is
// one message. "\\.\mailslot\name" writes to this session's slot;
// "\\computer\mailslot\name" and "\\*\mailslot\name" (every computer) always
// travel as UDP datagrams to NORVALE_MAILSLOT_PORT (default 47150) of that
// computer or of NORVALE_MAILSLOT_BROADCAST (default 255.255.255.255), also
// when the computer is this one; such messages are limited to 65,000 bytes.
// Computer names map to addresses through NORVALE_HOSTS ("NAME=1.2.3.4;...")
// before name lookup. Of the processes on a machine that hold slots, one binds
// the port and hands each arrival to every slot of that name on the machine;
// the others try to take the port over every second.
//
// The relay takes datagrams from this machine only: from the loopback network
// 127.0.0.0/8 and from the machine's own addresses (a local broadcast comes
// from one). The user opens the slots to other hosts by naming them in
// NORVALE_MAILSLOT_ALLOW, or, when that is not set, in the value "AllowFrom"
// of HKLM\Software\Norvale\Platform\Mailslot: IPv4 addresses, networks
// ("192.168.1.0/24"), computer names (through NORVALE_HOSTS, then name
// lookup) or "*" for every host, separated by ';', ',' or blanks. The
// setting is read when a process takes the port. A datagram from anyone else
// is dropped and counted; the first from each sender is named on stderr.
#pragma once
#include <win/types.h>

#define MAILSLOT_WAIT_FOREVER ((DWORD)-1)
#define MAILSLOT_NO_MESSAGE ((DWORD)-1)

extern "C" {
NVAPI HANDLE WINAPI CreateMailslot(LPCSTR lpName, DWORD nMaxMessageSize, DWORD lReadTimeout,
                                   LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Any output pointer may be NULL. *lpNextSize is MAILSLOT_NO_MESSAGE when the
// slot is empty.
NVAPI BOOL WINAPI GetMailslotInfo(HANDLE hMailslot, LPDWORD lpMaxMessageSize, LPDWORD lpNextSize,
                                  LPDWORD lpMessageCount, LPDWORD lpReadTimeout);
NVAPI BOOL WINAPI SetMailslotInfo(HANDLE hMailslot, DWORD lReadTimeout);
}
