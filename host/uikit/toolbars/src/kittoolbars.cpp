// Toolbars, menus and their buttons: run-time classes and class-wide state.
#include "kittoolbars.h"

#include "kitglobals.h"
#include "kitvisualmanager.h"

#include <map>

IMPLEMENT_DYNCREATE(CKitBaseToolBar, CKitControlBar)
IMPLEMENT_DYNCREATE(CKitToolBar, CKitBaseToolBar)
IMPLEMENT_DYNCREATE(CKitMenuBar, CKitToolBar)
IMPLEMENT_DYNCREATE(CKitPopupMenuBar, CKitToolBar)
IMPLEMENT_DYNCREATE(CKitPopupMenu, CMiniFrameWnd)
IMPLEMENT_DYNCREATE(CKitToolbarButton, CObject)
IMPLEMENT_DYNCREATE(CKitToolbarMenuButton, CKitToolbarButton)
IMPLEMENT_DYNCREATE(CKitShowAllButton, CKitToolbarMenuButton)
IMPLEMENT_DYNCREATE(CKitToolbarComboBoxButton, CKitToolbarButton)
IMPLEMENT_DYNCREATE(CKitToolbarEditBoxButton, CKitToolbarButton)
IMPLEMENT_DYNCREATE(CCustomizeButton, CKitToolbarMenuButton)

// Constant-initialised: no start-up order applies.
BOOL CKitToolBar::m_bCustomizeMode = FALSE;
COLORREF CKitToolBar::m_clrTextHot = (COLORREF)-1;
BOOL CKitToolBar::m_bLargeIcons = FALSE;
CSize CKitToolBar::m_sizeMenuImage{-1, -1};
BOOL CKitToolbarEditBoxButton::m_bFlat = FALSE;
CKitPopupMenu* CKitPopupMenu::m_pActivePopupMenu = nullptr;

CKitToolBar::~CKitToolBar() {
  while (!m_Buttons.IsEmpty()) delete m_Buttons.RemoveHead();
}

CKitToolbarButton* CKitToolBar::GetButton(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetCount()) return nullptr;
  POSITION pos = m_Buttons.FindIndex(nIndex);
  return pos ? static_cast<CKitToolbarButton*>(m_Buttons.GetAt(pos)) : nullptr;
}

void CKitToolBar::AddButton(CKitToolbarButton* pButton) {
  if (!pButton) return;
  pButton->m_pWndParent = this;
  m_Buttons.AddTail(pButton);
}

COLORREF CKitToolBar::GetButtonTextColor() {
  return m_clrTextHot == (COLORREF)-1 ? globalData.clrBtnText : m_clrTextHot;
}

CObList& CKitToolBar::GetAllToolbars() {
  // Built on first use, never destroyed: toolbars may leave it at exit after
  // every ordinary start-up object is gone.
  static CObList* list = new CObList(10);
  return *list;
}

namespace {
std::map<UINT, UINT>& UsageCounts() {
  static std::map<UINT, UINT> counts;
  return counts;
}
}  // namespace

void CKitToolBar::AddCommandUsage(UINT nCmdId) { ++UsageCounts()[nCmdId]; }

UINT CKitToolBar::GetCommandUsage(UINT nCmdId) {
  auto it = UsageCounts().find(nCmdId);
  return it == UsageCounts().end() ? 0 : it->second;
}

int CKitPopupMenu::HitTestPoint(CPoint ptScreen) const {
  CRect rect;
  GetWindowRect(rect);
  if (!rect.PtInRect(ptScreen)) return MENU_HIT_OUTSIDE;
  // The shadow lies inside the window, along its right and bottom edges.
  const int depth = (m_bShadowsOn && !m_bNoShadow) ? CKitVisualManager::GetInstance()->GetMenuShadowDepth() : 0;
  if (depth > 0 && ptScreen.x >= rect.right - depth) return MENU_HIT_SHADOW_RIGHT;
  if (depth > 0 && ptScreen.y >= rect.bottom - depth) return MENU_HIT_SHADOW_BOTTOM;
  return MENU_HIT_MENU;
}

CKitPopupMenuBar* CKitPopupMenuBar::FindDestPopupBar(CPoint ptScreen) {
  for (CWnd* w = GetParent(); w; ) {
    auto* popup = DYNAMIC_DOWNCAST(CKitPopupMenu, w);
    if (!popup) break;
    CKitPopupMenuBar* bar = popup->GetMenuBar();
    CRect rect;
    if (bar && bar->GetSafeHwnd()) {
      bar->GetWindowRect(rect);
      if (rect.PtInRect(ptScreen)) return bar;
    }
    w = popup->GetParentPopupMenu();
  }
  return nullptr;
}
