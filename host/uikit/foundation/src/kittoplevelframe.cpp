// The framework's top-level frame.
#include "kittoplevelframe.h"

#include "kitfoundationneeds.h"

CFrameWnd* KitGetTopLevelFrame(const CWnd* pWnd) {
  // A program of the lower areas alone has no frame to stand in.
  if (auto standIn = KitGetFoundationNeeds().topLevelStandIn)
    if (CFrameWnd* frame = standIn()) return frame;
  return pWnd != nullptr && pWnd->GetSafeHwnd() ? pWnd->GetTopLevelFrame() : nullptr;
}
