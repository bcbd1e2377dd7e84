// The tabbed bars and tab windows as the docking code sees them, and what
// what the tabs fill of its needs.
#include "kittabhost.h"

#include "kitbasecontrolbar.h"

CKitTabStrip* KitTabStripOf(CWnd* pWnd) {
  if (pWnd == nullptr) return nullptr;
  const CRuntimeClass* strips = KitGetTabLinks().pTabStripWnd;
  if (strips != nullptr && !pWnd->IsKindOf(strips)) return nullptr;
  return dynamic_cast<CKitTabStrip*>(pWnd);
}

CKitTabHost* KitTabHostOf(CWnd* pWnd) {
  auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, pWnd);
  return bar != nullptr ? bar->GetTabHost() : nullptr;
}

int KitFirstTabID(CKitBaseControlBar* pBar) {
  CKitTabHost* host = pBar != nullptr ? pBar->GetTabHost() : nullptr;
  return host != nullptr ? host->GetFirstTabID() : -1;
}

void KitLeaveTabGroup(CKitDockingControlBar* pBar) {
  if (const auto leave = KitGetTabLinks().leaveTabGroup) leave(pBar);
}
