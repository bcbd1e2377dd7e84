/*
 * Stateless helpers: a timed wait that keeps the message queue moving, a port probe, and two
 * lenient text parsers that give a result for any text instead of reporting an error.
 */
#include "app/ShellUtils.h"

#include <mfc.h>
#include <win32.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

BOOL PumpMessagesUntil(DWORD dwMilliseconds) {
  const DWORD deadline = ::GetTickCount() + dwMilliseconds;
  DWORD remaining = dwMilliseconds;
  ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  BOOL alive = TRUE;
  for (;;) {
    const DWORD r = ::MsgWaitForMultipleObjects(0, nullptr, FALSE, remaining, QS_ALLINPUT);
    if (r != WAIT_TIMEOUT) {
      MSG msg;
      // Only peeks, because AfxPumpMessage fetches the message itself. The queue is emptied before
      // waiting again, since the wait wakes for new input and not for messages already seen.
      while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        // The pump posts the quit message again, so the main loop still
        // ends the program; the wait ends with it.
        if (!AfxPumpMessage()) {
          alive = FALSE;
          break;
        }
      }
      if (!alive) break;
    }
    remaining = deadline - ::GetTickCount();
    // The subtraction is unsigned: 5 ms past the deadline it gives 4294967291, which exceeds
    // dwMilliseconds and ends the wait. This also holds when the tick count wraps.
    if (remaining == 0 || remaining > dwMilliseconds) break;
  }
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  return alive;
}

BOOL ProbeComPort(int nPort) {
  char name[32];
  std::snprintf(name, sizeof name, "COM%d", nPort);
  COMMCONFIG config{};
  DWORD size = sizeof(COMMCONFIG);
  return ::GetDefaultCommConfig(name, &config, &size);
}

namespace {

// Any other character counts as a letter digit; nothing is rejected.
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::toupper(static_cast<unsigned char>(c)) - 55;
}

}  // namespace

int HexTextToBytes(LPCSTR lpszText, int nCount, BYTE* pBuffer, BOOL bKeepOrder, BOOL bReverseAll) {
  if (nCount <= 0 || pBuffer == nullptr) return 0;
  const char* p = lpszText ? lpszText : "";
  if (*p == '"') ++p;
  int parsed = 0;
  while (parsed < nCount && *p) {
    // The first digit fills the high half, so "5:1a" gives 50 1a.
    int value = Nibble(*p++) << 4;
    if (*p && *p != ':') value += Nibble(*p++);
    if (*p == ':') ++p;
    pBuffer[parsed++] = static_cast<BYTE>(value);
  }
  std::fill(pBuffer + parsed, pBuffer + nCount, BYTE{0});
  // For "01:02" and nCount 4, reversing all gives 00 00 02 01, otherwise 02 01 00 00.
  if (!bKeepOrder) std::reverse(pBuffer, pBuffer + (bReverseAll ? nCount : parsed));
  return parsed;
}

DWORD ParseNumber(LPCSTR lpszText) {
  if (lpszText == nullptr) return 0;
  unsigned value = 0;
  // Hexadecimal goes first, as %u would read "0x1A" as 0.
  if (std::sscanf(lpszText, "0x%x", &value) == 1) return value;
  if (std::sscanf(lpszText, "%u", &value) == 1) return value;
  return 0;
}
