// Small helpers that the frame, the set-up dialogs and the request code
// share. They keep no state.
#pragma once

#include <win/types.h>

// Waits about dwMilliseconds on the platform clock while the thread goes on
// dispatching every message, so a reply to a request is handled during the
// wait. Shows the wait cursor meanwhile and the arrow afterwards.
// FALSE when the program is quitting: the quit request is posted again for
// the main loop and the wait ends at once. A caller that gets FALSE must
// stop and touch no window afterwards, since its frame may be gone.
BOOL PumpMessagesUntil(DWORD dwMilliseconds);

// Whether the port "COMn" exists (it is not opened, so a port in use counts).
BOOL ProbeComPort(int nPort);

// Colon-separated hexadecimal text ("ff:15:00") into at most nCount bytes;
// the rest of the nCount bytes is zero-filled. Without bKeepOrder the bytes
// are reversed: all nCount with bReverseAll, else only those parsed.
// Returns the number parsed. pBuffer holds at least nCount bytes.
int HexTextToBytes(LPCSTR lpszText, int nCount, BYTE* pBuffer, BOOL bKeepOrder, BOOL bReverseAll);

// "0x1A" (lower-case prefix at the very start) or decimal "26"; 0 when the
// text holds no number.
DWORD ParseNumber(LPCSTR lpszText);
