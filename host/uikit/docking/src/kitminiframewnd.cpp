// The floating mini frame's run-time class.
#include "kitminiframewnd.h"

IMPLEMENT_SERIAL(CKitMiniFrameWnd, CWnd, VERSIONABLE_SCHEMA | 2)
