// Frames: run-time classes.
#include "kitframes.h"

IMPLEMENT_DYNCREATE(CKitMiniFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CKitAppBarWnd, CWnd)
