// Atoms: small numbers standing for strings.
//
// Global atoms live in one table shared by the processes of the session (a
// file in the session directory, changed under a lock); local atoms belong to
// the process. Both compare names without ASCII case, count references, and
// hand out string atoms from 0xC000 upwards. A name of at most 255 bytes is
// accepted. "#n" or MAKEINTATOM(n) with 0 < n < 0xC000 is an integer atom: it
// stands for itself, needs no table and is never counted.
#pragma once
#include <win/types.h>

#ifndef MAKEINTATOM
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#endif
#define MAXINTATOM 0xC000

extern "C" {
// Adds a reference to the name (creating it); 0 with the last error set for
// an empty or too long name, integer 0 or above 0xBFFF, or a full table.
NVAPI ATOM WINAPI GlobalAddAtom(LPCSTR lpString);
// The atom of a name, 0 (ERROR_FILE_NOT_FOUND) when nobody added it.
NVAPI ATOM WINAPI GlobalFindAtom(LPCSTR lpString);
// Copies the name (at most nSize - 1 bytes and a terminator); returns the
// bytes copied, 0 (ERROR_INVALID_HANDLE) for an unknown atom. An integer
// atom's name is "#n".
NVAPI UINT WINAPI GlobalGetAtomName(ATOM nAtom, LPSTR lpBuffer, int nSize);
// Drops a reference; the name goes with the last one. Returns 0 on success,
// the atom itself (ERROR_INVALID_HANDLE) when it is unknown.
NVAPI ATOM WINAPI GlobalDeleteAtom(ATOM nAtom);

NVAPI ATOM WINAPI AddAtom(LPCSTR lpString);
NVAPI ATOM WINAPI FindAtom(LPCSTR lpString);
NVAPI UINT WINAPI GetAtomName(ATOM nAtom, LPSTR lpBuffer, int nSize);
NVAPI ATOM WINAPI DeleteAtom(ATOM nAtom);
}
