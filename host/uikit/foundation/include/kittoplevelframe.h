// The top-level frame every part of the framework asks for: a window's own,
// unless an activated in-place frame stands in for it (the frames keep it,
// KitFoundationNeeds::topLevelStandIn).
#pragma once

#include <mfc.h>

// With no window: the frame that stands in, null when none does.
CFrameWnd* KitGetTopLevelFrame(const CWnd* pWnd);
