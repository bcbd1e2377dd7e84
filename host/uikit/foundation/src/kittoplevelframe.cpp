// The framework's top-level frame.
#include "kittoplevelframe.h"

CFrameWnd* g_pKitTopLevelFrame = nullptr;

CFrameWnd* KitGetTopLevelFrame(const CWnd* pWnd) {
  if (g_pKitTopLevelFrame != nullptr) return g_pKitTopLevelFrame;
  return pWnd != nullptr && pWnd->GetSafeHwnd() ? pWnd->GetTopLevelFrame() : nullptr;
}

void KitSetTopLevelFrame(CFrameWnd* pFrame) { g_pKitTopLevelFrame = pFrame; }
