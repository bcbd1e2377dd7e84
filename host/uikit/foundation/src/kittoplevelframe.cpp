// The framework's top-level frame.
#include "kittoplevelframe.h"

namespace {
CFrameWnd* g_pStandIn = nullptr;
}  // namespace

CFrameWnd* KitGetTopLevelFrame(const CWnd* pWnd) {
  if (g_pStandIn != nullptr) return g_pStandIn;
  return pWnd != nullptr && pWnd->GetSafeHwnd() ? pWnd->GetTopLevelFrame() : nullptr;
}

void KitSetTopLevelFrame(CFrameWnd* pFrame) { g_pStandIn = pFrame; }
