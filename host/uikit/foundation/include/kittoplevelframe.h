// The top-level frame every part of the framework asks for: a window's own,
// unless an activated in-place frame stands in for it while it is set.
#pragma once

#include <mfc.h>

// With no window: the frame that stands in, null when none does.
CFrameWnd* KitGetTopLevelFrame(const CWnd* pWnd);
// Makes pFrame the frame KitGetTopLevelFrame answers for every window (null:
// each window's own top-level frame again).
void KitSetTopLevelFrame(CFrameWnd* pFrame);
