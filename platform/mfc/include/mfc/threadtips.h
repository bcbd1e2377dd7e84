// The tooltip window that the windows of a thread share (see
// CWnd::EnableToolTips): a window that draws in its own font gives it to
// the tooltip while the tooltip shows one of its tools.
#pragma once

#include <mfc/wnd.h>

// The calling thread's tooltip window; null until a window of the thread
// first filtered a mouse message for its tools.
NVAPI HWND NvGetThreadToolTip();
