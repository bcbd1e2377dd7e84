// The toolbars take their place in the docking code's table when the
// program starts (kittoolbardocking.h).
#include "kittoolbardocking.h"

#include "kitcommandmanager.h"
#include "kitcustomizebutton.h"
#include "kitdockinglinks.h"
#include "kitfoundationneeds.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitpopupmenu.h"
#include "kitrebar.h"
#include "kittoolbar.h"
#include "kittoolbardiscard.h"
#include "kittoolbarmenubutton.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"
#include "menuhash.h"

namespace {

BOOL IsCustomizing() { return CKitToolBar::GetCustomizeModeFlag(); }

BOOL IsMenuOpen() { return CKitPopupMenu::GetActiveMenu() != nullptr; }

CWnd* ActiveMenu() { return CKitPopupMenu::GetActiveMenu(); }

void UpdateMenuShadows() { CKitPopupMenu::UpdateAllShadows(); }

// One entry, "Add or Remove Buttons", that opens the toolbar's own entry
// (filled with its buttons by the frame when it opens) and the Customize
// command.
void ShowToolbarOptions(CWnd* pMiniFrame, CKitBaseControlBar* pBar, CPoint ptScreen) {
  auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, pBar);
  CCustomizeButton* chevron = toolbar != nullptr ? toolbar->GetCustomizeButton() : nullptr;
  if (chevron == nullptr || pMiniFrame == nullptr) return;
  CString name;
  toolbar->GetWindowText(name);
  name.Trim();
  CString addRemoveText;
  {
    CKitLocalResource scope;
    if (name.IsEmpty() && !name.LoadString(16104)) name = "<Untitled>";
    if (!addRemoveText.LoadString(17018)) addRemoveText = "&Add or Remove Buttons";
  }
  HMENU dummy = ::CreatePopupMenu();
  ::AppendMenu(dummy, MF_STRING, 1, "DUMMY");
  CKitToolbarMenuButton collecting(0, nullptr, -1);
  collecting.m_lstSubItems.AddTail(new CKitToolbarMenuButton(static_cast<UINT>(-1), dummy, -1, name));
  ::DestroyMenu(dummy);
  collecting.m_lstSubItems.AddTail(
      new CKitToolbarMenuButton(chevron->GetCustomizeCmdId(), nullptr, -1, chevron->m_strCustomizeText));
  HMENU addRemove = collecting.CreateMenu();
  CKitToolbarMenuButton item(static_cast<UINT>(-1), addRemove, -1, addRemoveText);
  if (addRemove != nullptr) ::DestroyMenu(addRemove);
  item.m_bToolBarOptions = TRUE;

  auto* popup = new CKitPopupMenu;
  popup->InsertItem(item);
  popup->SuspendRecentlyUsedMenus();
  popup->SetMenuKind(1);
  // The popup deletes itself with its window, also when Create fails.
  popup->SetCommandWnd(toolbar->GetOwner());
  if (popup->Create(pMiniFrame, ptScreen.x, ptScreen.y, nullptr)) popup->SetOwner(pMiniFrame);
}

void DrawFloatingToolbarBorder(CDC* pDC, CKitBaseControlBar* pBar, CRect rectBorder, CRect rectBorderSize) {
  CKitToolbarsLook::GetInstance()->OnDrawFloatingToolbarBorder(pDC, DYNAMIC_DOWNCAST(CKitToolBar, pBar),
                                                                 rectBorder, rectBorderSize);
}

// The menu button the torn-off menu dropped from is drawn again without it.
void OnMenuTornOff(CWnd* pMenu) {
  auto* popup = DYNAMIC_DOWNCAST(CKitPopupMenu, pMenu);
  CKitToolbarMenuButton* button = popup != nullptr ? popup->GetParentButton() : nullptr;
  if (button == nullptr) return;
  if (CWnd* holder = button->GetParentWnd(); holder != nullptr && holder->GetSafeHwnd()) {
    CRect r = button->Rect();
    r.InflateRect(4, 4);
    holder->InvalidateRect(r);
    holder->UpdateWindow();
  }
}

void DiscardTornOffToolbar(CWnd* pFrame, CKitBaseControlBar* pBar) {
  if (auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, pBar)) KitDiscardTearOffToolbar(pFrame, toolbar);
}

CKitBaseControlBar* FindBarInReBar(CKitBaseControlBar* pBar, UINT nID) {
  if (pBar == nullptr || !pBar->GetSafeHwnd() || !pBar->IsKindOf(RUNTIME_CLASS(CKitReBar))) return nullptr;
  CWnd* child = pBar->GetDlgItem(static_cast<int>(nID));
  return child != nullptr && child->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar)) ? static_cast<CKitBaseControlBar*>(child)
                                                                                 : nullptr;
}

// Every toolbar that still has its window passes the new fonts to its buttons.
void FontsChanged() {
  CObList& toolbars = CKitToolBar::GetAllToolbars();
  for (POSITION pos = toolbars.GetHeadPosition(); pos;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, toolbars.GetNext(pos));
    if (toolbar != nullptr && CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) == toolbar)
      toolbar->OnGlobalFontsChanged();
  }
}

// The toolbars' part of the exit clean-up: the cached menu states, the
// shared images and the command manager's images.
void CleanUp() {
  g_menuHash.CleanUp();
  CKitToolBar::CleanUpImages();
  CKitCommandManager::CleanUpGlobal();
}

}  // namespace

void KitInstallToolbars() {
  KitFoundationNeeds& foundation = KitGetFoundationNeeds();
  foundation.fontsChanged = &FontsChanged;
  foundation.cleanUpToolbars = &CleanUp;
  KitDockingLinks& links = KitGetDockingLinks();
  links.isCustomizing = &IsCustomizing;
  links.isMenuOpen = &IsMenuOpen;
  links.activeMenu = &ActiveMenu;
  links.updateMenuShadows = &UpdateMenuShadows;
  links.showToolbarOptions = &ShowToolbarOptions;
  links.drawFloatingToolbarBorder = &DrawFloatingToolbarBorder;
  links.onMenuTornOff = &OnMenuTornOff;
  links.discardTornOffToolbar = &DiscardTornOffToolbar;
  links.findBarInReBar = &FindBarInReBar;
}
