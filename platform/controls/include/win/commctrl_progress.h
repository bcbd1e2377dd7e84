// The progress bar ("msctls_progress32").
#pragma once
#include <win/types.h>
#include <win/user.h>

#define PROGRESS_CLASS "msctls_progress32"

#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04

typedef struct {
  int iLow;
  int iHigh;
} PBRANGE, *PPBRANGE;

#define PBM_SETRANGE (WM_USER + 1)    // lParam: MAKELPARAM(low, high); answers the old range the same way
#define PBM_SETPOS (WM_USER + 2)      // answers the old position
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)  // wParam low, lParam high
#define PBM_GETRANGE (WM_USER + 7)    // wParam: TRUE low, FALSE high; lParam: PBRANGE* or null
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETBKCOLOR 0x2001
