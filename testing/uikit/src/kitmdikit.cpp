/*
 * Plays the MDI client area for a test: it creates a real MDICLIENT window and writes the
 * framework's tab messages down as lines of text in heard. Drag bounds and group mouse moves are
 * answered from fields, the other recorded messages with 0.
 */
#include "kitmdikit.h"

#include <cstdio>

#include "kitstartup.h"

namespace kit {

BOOL FakeClientArea::Create(CWnd* pParent, const CRect& rect) {
  NvRegisterMdiClientClass();
  return CreateEx(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, pParent, 0xE900);
}

LRESULT FakeClientArea::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  char line[96] = "";
  // Going through short keeps the sign, so a point left of or above the origin reads as negative:
  // 0xFFFB becomes -5.
  const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  if (message == KITM_GETDRAGBOUNDS) {
    heard.push_back("dragbounds");
    *reinterpret_cast<RECT*>(lParam) = bounds;
    return allowDrag;
  }
  if (message == KITM_ON_DRAGCOMPLETE) {
    const RECT& r = *reinterpret_cast<const RECT*>(lParam);
    std::snprintf(line, sizeof line, "dragcomplete %d %d %d %d", static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
  } else if (message == KITM_ON_TABGROUPMOUSEMOVE) {
    std::snprintf(line, sizeof line, "groupmove %d %d", x, y);
    heard.push_back(line);
    return mouseMoveAnswer;
  } else if (message == KITM_ON_CANCELTABMOVE) {
    std::snprintf(line, sizeof line, "canceltabmove");
  } else if (message == KITM_ON_MOVETABCOMPLETE) {
    std::snprintf(line, sizeof line, "movetabcomplete %d %d", x, y);
  } else if (message == KITM_ON_HSCROLL) {
    std::snprintf(line, sizeof line, "hscroll %d %d", LOWORD(wParam), HIWORD(wParam));
  } else if (message == KITM_ON_MOVE_TAB) {
    std::snprintf(line, sizeof line, "movetab %d %d", static_cast<int>(wParam), static_cast<int>(lParam));
  } else if (message == WM_MDIACTIVATE) {
    std::snprintf(line, sizeof line, "mdiactivate %p", reinterpret_cast<void*>(wParam));
  } else {
    // Leaving here skips the push below, so unlisted messages behave as usual and add no line.
    return CWnd::WindowProc(message, wParam, lParam);
  }
  heard.push_back(line);
  // WM_MDIACTIVATE ends here too: it is noted but not passed on, so it activates no child.
  return 0;
}

}  // namespace kit
