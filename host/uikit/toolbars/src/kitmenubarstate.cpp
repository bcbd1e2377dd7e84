// Saved state of the menu bar: one toolbar state per menu resource (the
// default menu and each document type's shared menu), restored into the
// menu cache; a menu whose state cannot be used is built again from its
// Windows menu and the owner is told. Back to the resources: every menu is
// loaded afresh.
#include <win/assert.h>

#include "kitcustomizebutton.h"
#include "kitmenubar.h"
#include "kitmenulinks.h"
#include "kitregistry.h"
#include "kittoolbarlinks.h"
#include "kitworkspacelink.h"
#include "menuhash.h"

namespace {

// Walks the bar through its menus one at a time, since the base class stores and restores the
// buttons the bar holds at that moment. Saving takes each menu out of g_menuHash into the bar,
// while loading and resetting put each finished menu from the bar into it. BuildOriginalItems runs
// before each base save or load, so the original items match the menu being handled. The bar's
// content is overwritten on the way, so each pass ends by looking up the menu to show. The cache
// is keyed by menu handle, so a replaced menu loses its entry before its handle is destroyed.
constexpr char kMenuBarSection[] = "ZIDMenuBar";

// Each document type with a menu of its own, in the document manager's order.
template <class Visit>
void ForEachSharedMenu(Visit visit) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr || app->m_pDocManager == nullptr) return;
  // GetNextDocTemplate moves pos on before the checks, so a skipped type cannot stall the loop.
  for (POSITION pos = app->m_pDocManager->GetFirstDocTemplatePosition(); pos;) {
    auto* docTemplate = DYNAMIC_DOWNCAST(CMultiDocTemplate, app->m_pDocManager->GetNextDocTemplate(pos));
    if (docTemplate == nullptr || docTemplate->m_hMenuShared == nullptr) continue;
    NV_ASSERT(docTemplate->m_nIDResource != 0, "a document type with a menu has its resource id");
    visit(docTemplate);
  }
}

void DeleteItems(CObList& list) {
  while (!list.IsEmpty()) delete list.RemoveHead();
}

}  // namespace

BOOL CKitMenuBar::BuildOriginalItems(UINT uiMenuResID) {
  // Emptied before the checks that can return FALSE, so a failure leaves no items of the
  // previously handled menu behind.
  DeleteItems(m_lstOriginalItems);
  CKitWorkspaceLink* workspace = CKitWorkspaceLink::Get();
  if (workspace == nullptr || !workspace->IsTrackingResourceChanges()) return FALSE;
  HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(uiMenuResID));
  if (menu == nullptr) return FALSE;
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    // Windows gives 0 for a separator and (UINT)-1 for an item that opens a submenu, which picks
    // the kind of button below.
    const UINT id = ::GetMenuItemID(menu, i);
    char textBuffer[512] = {};
    ::GetMenuString(menu, i, textBuffer, sizeof(textBuffer), MF_BYPOSITION);
    if (id == 0) {
      auto* separator = new CKitToolbarButton;
      separator->m_nStyle = TBBS_SEPARATOR;
      m_lstOriginalItems.AddTail(separator);
    } else if (id == (UINT)-1) {
      auto* button = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, m_pMenuButtonClass->CreateObject());
      if (button == nullptr) continue;
      button->m_strText = textBuffer;
      // Has to happen before DestroyMenu, which destroys the submenus together with their parent.
      button->CreateFromMenu(::GetSubMenu(menu, i));
      m_lstOriginalItems.AddTail(button);
    } else {
      m_lstOriginalItems.AddTail(new CKitToolbarButton(id, -1, textBuffer));
    }
  }
  ::DestroyMenu(menu);
  return TRUE;
}

BOOL CKitMenuBar::SaveState(LPCTSTR lpszProfileName, int nIndex, UINT /*uiID*/) {
  // A bar that was never given its menu has nothing to store.
  if (m_hDefaultMenu == nullptr) return FALSE;
  const CString path = MakeRegistryPath(kMenuBarSection, lpszProfileName);
  // Puts the buttons on display into the cache first, as the loads below overwrite the bar;
  // ShowCurrentMenuAgain brings them back from there.
  if (m_hCurrentMenu) g_menuHash.SaveMenuBar(m_hCurrentMenu, this);
  // The child's window buttons never enter a stored state.
  const BOOL maximized = m_bChildMaximized;
  SetMaximizedChild(FALSE, nullptr, FALSE);

  BOOL written = TRUE;
  if (m_bSaveTemplateMenus) {
    ForEachSharedMenu([&](CMultiDocTemplate* docTemplate) {
      if (!g_menuHash.LoadMenuBar(docTemplate->m_hMenuShared, this)) return;
      BuildOriginalItems(docTemplate->m_nIDResource);
      // The call stands before "&& written" so that it still runs after an earlier failure: one
      // failed menu makes the result FALSE but does not stop the others from being stored.
      written = CKitToolBar::SaveState(path, nIndex, docTemplate->m_nIDResource) && written;
    });
  }
  if (m_hDefaultMenu && g_menuHash.LoadMenuBar(m_hDefaultMenu, this)) {
    BuildOriginalItems(m_nDefaultMenuId);
    // The default menu is stored under 0, which cannot clash with a document type, as those use
    // resource ids asserted to be non-zero.
    written = CKitToolBar::SaveState(path, nIndex, 0) && written;
  }

  ShowCurrentMenuAgain(maximized);
  return written;
}

void CKitMenuBar::ShowCurrentMenuAgain(BOOL bChildWasMaximized) {
  const BOOL loaded = m_hCurrentMenu != nullptr && g_menuHash.LoadMenuBar(m_hCurrentMenu, this);
  if (bChildWasMaximized) RestoreMaximizeMode(!loaded);
  if (loaded && GetSafeHwnd()) {
    if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout();
    Invalidate();
    UpdateWindow();
  }
  AdjustLayout();
}

void CKitMenuBar::ReloadMenuState(LPCTSTR lpszPath, int nIndex, UINT uiStoredId, HMENU hMenu, UINT uiResetId,
                                  BOOL bDefault) {
  // A state that loads but belongs to a changed resource is refused too; IsResourceChanged is
  // asked only after the load has succeeded.
  if (CKitToolBar::LoadState(lpszPath, nIndex, uiStoredId) && !IsResourceChanged()) {
    g_menuHash.SaveMenuBar(hMenu, this);
    return;
  }
  CWnd* owner = GetOwner();
  if (owner == nullptr || owner->GetSafeHwnd() == nullptr) return;
  // The stored state is unusable: the menu is built again from the Windows
  // menu, whatever the cache held of it.
  m_hCurrentMenu = nullptr;
  CreateFromMenu(hMenu, bDefault, TRUE);
  // A default menu without a known id asks the owner for its help id and takes the base off: an
  // answer of 0x20081 gives 0x81, or 129, and an answer of 0 leaves the id at 0.
  if (bDefault && uiResetId == 0) {
    const LRESULT help = owner->SendMessage(WM_HELPHITTEST, 0, 0);
    uiResetId = help != 0 ? static_cast<UINT>(help - 0x20000) : 0;
  }
  static const UINT resetMenu = ::RegisterWindowMessage("DIRIRAREVI_RESETMENU");
  owner->SendMessage(resetMenu, uiResetId, 0);
  // SendMessage returns only after the owner has handled the message, so buttons it changes there
  // are cached as well.
  g_menuHash.SaveMenuBar(hMenu, this);
  m_hCurrentMenu = hMenu;
}

// TRUE means that the menus were gone through, not that their stored states were usable; only a
// bar without a default menu gives FALSE.
BOOL CKitMenuBar::LoadState(LPCTSTR lpszProfileName, int nIndex, UINT /*uiID*/) {
  if (m_hDefaultMenu == nullptr) return FALSE;
  const CString path = MakeRegistryPath(kMenuBarSection, lpszProfileName);
  const BOOL maximized = m_bChildMaximized;
  SetMaximizedChild(FALSE, nullptr, FALSE);

  if (m_bSaveTemplateMenus) {
    ForEachSharedMenu([&](CMultiDocTemplate* docTemplate) {
      BuildOriginalItems(docTemplate->m_nIDResource);
      ReloadMenuState(path, nIndex, docTemplate->m_nIDResource, docTemplate->m_hMenuShared,
                      docTemplate->m_nIDResource, FALSE);
    });
  }
  if (m_hDefaultMenu) {
    BuildOriginalItems(m_nDefaultMenuId);
    ReloadMenuState(path, nIndex, 0, m_hDefaultMenu, m_nDefaultMenuId, TRUE);
  }

  ShowCurrentMenuAgain(maximized);
  RebuildMnemonics();
  return TRUE;
}

BOOL CKitMenuBar::RestoreOriginalState() {
  HMENU show = m_hCurrentMenu;
  // Keeps the shown menu in the cache, so it can be shown again at the end if its resource does
  // not load.
  if (show) g_menuHash.SaveMenuBar(show, this);
  CCustomizeButton* chevron = nullptr;
  if (m_pCustomizeButton) {
    chevron = new CCustomizeButton;
    chevron->CopyFrom(*m_pCustomizeButton);
  }
  if (CKitTearOffLink* tearOff = CKitTearOffLink::Get()) tearOff->SetupTearOffMenus(nullptr);
  const BOOL maximized = m_bChildMaximized;
  SetMaximizedChild(FALSE, nullptr, TRUE);

  // The document type of the active document decides which menu shows.
  CDocTemplate* active = nullptr;
  if (auto* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, GetParent() ? GetParentFrame() : nullptr)) {
    if (CMDIChildWnd* child = mdi->MDIGetActive())
      if (CDocument* document = child->GetActiveDocument()) active = document->GetDocTemplate();
  }
  BOOL activeChosen = FALSE;
  ForEachSharedMenu([&](CMultiDocTemplate* docTemplate) {
    HMENU old = docTemplate->m_hMenuShared;
    HMENU fresh = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(docTemplate->m_nIDResource));
    if (fresh == nullptr) return;
    docTemplate->m_hMenuShared = fresh;
    CreateFromMenu(fresh, FALSE, TRUE);
    g_menuHash.SaveMenuBar(fresh, this);
    if (docTemplate == active) {
      show = fresh;
      activeChosen = TRUE;
    }
    // The child frames hold copies of the old handle, so they get the new one before the old menu
    // is destroyed.
    UpdateMDIChildrenMenus(docTemplate);
    g_menuHash.RemoveMenu(old);
    // show still names the old menu when that was current but its type is not the active one;
    // clearing it keeps a destroyed handle from being looked up.
    if (show == old) show = nullptr;
    ::DestroyMenu(old);
  });
  if (m_nDefaultMenuId != 0) {
    HMENU old = m_hDefaultMenu;
    HMENU fresh = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(m_nDefaultMenuId));
    if (fresh != nullptr) {
      OnDefaultMenuLoaded(fresh);
      CreateFromMenu(fresh, TRUE, TRUE);
      g_menuHash.SaveMenuBar(fresh, this);
      if (!activeChosen) show = fresh;
      if (CFrameWnd* frame = GetParent() ? GetParentFrame() : nullptr) {
        frame->m_hMenuDefault = fresh;
        if (CKitToolbarFrameHooks* hooks = CKitToolbarFrameHooks::Of(frame)) hooks->OnDefaultMenuReloaded(fresh);
      }
      if (old != nullptr && old != fresh) {
        g_menuHash.RemoveMenu(old);
        if (show == old) show = nullptr;
        ::DestroyMenu(old);
      }
    }
  }
  if (show != nullptr && g_menuHash.LoadMenuBar(show, this)) {
    m_hCurrentMenu = show;
    if (!maximized && GetSafeHwnd()) {
      if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout();
      Invalidate();
      UpdateWindow();
    }
  }
  // The old menus are gone: the frame takes the new ones (its Window menu's
  // list of windows with them).
  if (CKitToolbarFrameHooks* hooks = CKitToolbarFrameHooks::Of(GetParent() ? GetParentFrame() : nullptr))
    hooks->OnMenuBarMenusReloaded(m_hCurrentMenu);
  if (maximized) RestoreMaximizeMode(TRUE);
  if (m_pMenuPage) m_pMenuPage->SelectMenu(active, FALSE);
  // The copy made at the start ends here: the bar takes it over if it has no chevron and the
  // insertion succeeds, else it is deleted.
  if (chevron) {
    // A state restored from the cache brings its chevron along.
    if (m_pCustomizeButton == nullptr && InsertButton(chevron) >= 0)
      m_pCustomizeButton = chevron;
    else
      delete chevron;
    AdjustLayout();
  }
  return TRUE;
}

// Several views may share one frame, which then gets the same handle again without harm; a frame
// that is not an MDI child is passed over.
void CKitMenuBar::UpdateMDIChildrenMenus(CMultiDocTemplate* pTemplate) {
  if (pTemplate == nullptr) return;
  for (POSITION pos = pTemplate->GetFirstDocPosition(); pos;) {
    CDocument* document = pTemplate->GetNextDoc(pos);
    for (POSITION view = document->GetFirstViewPosition(); view;) {
      if (auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd, document->GetNextView(view)->GetParentFrame()))
        child->m_hMenuShared = pTemplate->m_hMenuShared;
    }
  }
}
