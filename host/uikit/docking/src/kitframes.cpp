// Frames: run-time classes.
#include "kitframes.h"

IMPLEMENT_SERIAL(CKitMiniFrameWnd, CWnd, VERSIONABLE_SCHEMA | 2)
