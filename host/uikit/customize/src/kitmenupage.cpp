// The Menu page of the customization sheet.
#include <win/assert.h>

#include <initializer_list>

#include "kitcontextmenu.h"
#include "kitframeimpl.h"
#include "kitframewnd.h"
#include "kitlocalres.h"
#include "kitmdiframewnd.h"
#include "kitmenubar.h"
#include "kitmenupage.h"
#include "kitpopupmenu.h"
#include "kittoolbarcustomize.h"
#include "menuhash.h"

// Lets the user edit the frame menus and context menus of a running application. A chosen frame
// menu is loaded into the live menu bar, and a chosen context menu is opened as a popup.
// m_hMenuSelected is the menu now being edited in the bar, while m_hMenuCurrent is the one to put
// back when the page goes. Edits live in the bar until g_menuHash stores them under the menu's
// handle, so a save must come before the bar is filled with another menu.
IMPLEMENT_DYNAMIC(CKitMenuPage, CPropertyPage)

CPoint CKitMenuPage::m_ptContextMenuPos(0, 0);

namespace {

// Control ids that must match the dialog resource behind IDD; DoDataExchange and the message map
// both rely on them.
constexpr int kIdFrameMenus = 16621, kIdContextMenus = 16622, kIdResetContext = 16623, kIdResetFrame = 16624,
              kIdAnimations = 16625, kIdShadows = 16626, kIdIcon = 16507, kIdDescription = 16506,
              kIdContextLabel = 16508, kIdContextHint = 16519, kIdContextGroup = 16520, kIdAnimationsLabel = 16543;
constexpr UINT kDefaultMenuString = 16106, kDefaultMenuDescription = 16107, kDashesString = 16108,
               kResetPrompt = 16113, kCannotCustomize = 16007;

// Loads a string from the framework's resources and falls back to the given text when LoadString
// returns 0, which covers a missing string and an empty one alike.
CString FrameworkString(UINT id, const char* fallback) {
  CString text;
  {
    // The inner scope ends this object's life as soon as the string has been loaded or found
    // missing.
    CKitLocalResource framework;
    if (text.LoadString(id)) return text;
  }
  return fallback;
}

// The animation choices, by animation type.
constexpr const char* kAnimations[] = {"None", "Unfold", "Slide", "Fade"};

}  // namespace

BEGIN_MESSAGE_MAP(CKitMenuPage, CPropertyPage)
  ON_CBN_SELCHANGE(kIdFrameMenus, OnSelchangeMenuSelector)
  ON_CBN_SELCHANGE(kIdContextMenus, OnSelchangeContextMenu)
  ON_BN_CLICKED(kIdResetContext, OnResetMenu)
  ON_BN_CLICKED(kIdResetFrame, OnResetFrameMenu)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CKitMenuPage::CKitMenuPage(CFrameWnd* pParentFrame, BOOL bAutoSet)
    : CPropertyPage(IDD),
      m_iMenuAnimation(static_cast<int>(CKitPopupMenu::GetAnimationType())),
      m_bMenuShadows(CKitPopupMenu::AreMenuShadowsOn()),
      m_bTemplateMenus(bAutoSet),
      m_pFrame(pParentFrame) {}

CKitMenuPage::~CKitMenuPage() = default;

// Binds the controls before the values, and runs in both directions: UpdateData() reads the
// controls into the members, UpdateData(FALSE) writes them back. The two menu boxes are exchanged
// by name, so a stale name written back would move the selection.
void CKitMenuPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdAnimationsLabel, m_wndMenuAnimationsLabel);
  DDX_Control(pDX, kIdAnimations, m_wndMenuAnimations);
  DDX_Control(pDX, kIdShadows, m_wndMenuShadows);
  DDX_Control(pDX, kIdContextGroup, m_wndContextFrame);
  DDX_Control(pDX, kIdContextHint, m_wndContextHint);
  DDX_Control(pDX, kIdResetContext, m_wndResetMenuButton);
  DDX_Control(pDX, kIdContextLabel, m_wndContextMenuCaption);
  DDX_Control(pDX, kIdContextMenus, m_wndContextMenus);
  DDX_Control(pDX, kIdIcon, m_wndIcon);
  DDX_Control(pDX, kIdFrameMenus, m_wndMenuesList);
  DDX_Text(pDX, kIdDescription, m_strMenuDescription);
  DDX_CBString(pDX, kIdContextMenus, m_strContextMenuName);
  DDX_CBString(pDX, kIdFrameMenus, m_strFrameMenuName);
  DDX_CBIndex(pDX, kIdAnimations, m_iMenuAnimation);
  DDX_Check(pDX, kIdShadows, m_bMenuShadows);
}

BOOL CKitMenuPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The dialog resource carries no list data: the choices go in here.
  if (m_wndMenuAnimations.GetCount() == 0) {
    // The position in the box is used as the animation type, so the array must keep the order of
    // the enumeration: index 2 is Slide.
    for (const char* choice : kAnimations) m_wndMenuAnimations.AddString(choice);
    // The base class ran the data exchange while the box was still empty, so the selection has to
    // be set again here.
    m_wndMenuAnimations.SetCurSel(m_iMenuAnimation);
  }

  m_pMenuBar = nullptr;
  for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos;) {
    auto* bar = DYNAMIC_DOWNCAST(CKitMenuBar, CKitToolBar::GetAllToolbars().GetNext(pos));
    // Takes the first menu bar whose window is permanently mapped to this very object; a bar
    // without a live window is passed over.
    if (bar != nullptr && CWnd::FromHandlePermanent(bar->GetSafeHwnd()) == bar) {
      m_pMenuBar = bar;
      break;
    }
  }

  if (m_pMenuBar != nullptr) {
    m_pMenuBar->SetMenuPage(this);
    m_hMenuCurrent = m_pMenuBar->GetCurrentMenu();
    m_pMenuBar->OpenMenuButton(-1);
    // Stores the bar as it stands, so that choosing other menus and coming back does not lose
    // earlier changes.
    g_menuHash.SaveMenuBar(m_hMenuCurrent, m_pMenuBar);

    int select = -1;
    CWinApp* app = AfxGetApp();
    if (m_bTemplateMenus && app != nullptr && app->m_pDocManager != nullptr) {
      CList<UINT, UINT> listed;
      for (POSITION pos = app->m_pDocManager->GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* docTemplate = app->m_pDocManager->GetNextDocTemplate(pos);
        NV_ASSERT(docTemplate != nullptr, "the document manager lists templates");
        auto* multi = DYNAMIC_DOWNCAST(CMultiDocTemplate, docTemplate);
        // Skips templates that are not MDI, have no shared menu, or repeat a resource id: two
        // templates with the same id give one entry.
        if (multi == nullptr || multi->m_hMenuShared == nullptr || listed.Find(multi->m_nIDResource)) continue;
        listed.AddTail(multi->m_nIDResource);
        CString name;
        multi->GetDocString(name, CDocTemplate::fileNewName);
        const int index = m_wndMenuesList.AddString(name);
        m_wndMenuesList.SetItemDataPtr(index, multi);
        if (multi->m_hMenuShared == m_hMenuCurrent) select = index;
      }
    }
    const int defaultEntry = m_wndMenuesList.AddString(FrameworkString(kDefaultMenuString, "Default Menu"));
    // A null pointer marks the default menu; the selection and reset handlers branch on it.
    m_wndMenuesList.SetItemDataPtr(defaultEntry, nullptr);
    // No template owns the menu now in the bar, so it counts as the default menu. The flag later
    // tells a reset of the default menu to replace m_hMenuCurrent too.
    if (select < 0) {
      select = defaultEntry;
      m_bDefaultMenuShown = TRUE;
    }
    // Must be set before the handler is called below, which saves the bar under this handle before
    // it loads the selected entry.
    m_hMenuSelected = m_hMenuCurrent;
    m_wndMenuesList.SetCurSel(select);
    // Written back to the box, the name picks the entry again.
    m_wndMenuesList.GetLBText(select, m_strFrameMenuName);
    UpdateData(FALSE);
    OnSelchangeMenuSelector();
  } else {
    m_wndMenuesList.EnableWindow(FALSE);
    if (CWnd* reset = GetDlgItem(kIdResetFrame)) reset->EnableWindow(FALSE);
    m_strMenuDescription = FrameworkString(kCannotCustomize, "Can't customize menues!");
    UpdateData(FALSE);
  }

  m_wndContextMenus.AddString(FrameworkString(kDashesString, CString('-', 91)));
  // Entry 0 is the row of dashes and stands for no menu, which is why a count above 1 is needed
  // below to enable the box.
  m_wndContextMenus.SetCurSel(0);
  if (KitGetFramesManagers().pContextMenuManager != nullptr) {
    CStringList names;
    KitGetFramesManagers().pContextMenuManager->GetMenuNames(names);
    for (POSITION pos = names.GetHeadPosition(); pos;) m_wndContextMenus.AddString(names.GetNext(pos));
    const BOOL any = m_wndContextMenus.GetCount() > 1;
    m_wndContextMenuCaption.EnableWindow(any);
    m_wndContextMenus.EnableWindow(any);
  } else {
    for (CWnd* control : std::initializer_list<CWnd*>{&m_wndContextMenuCaption, &m_wndContextMenus, &m_wndContextHint,
                                                      &m_wndContextFrame, &m_wndResetMenuButton})
      control->ShowWindow(SW_HIDE);
  }

  const auto* sheet = DYNAMIC_DOWNCAST(CKitToolbarCustomize, GetParent());
  // Outside a customization sheet the flags are 0, so both the shadow and the animation controls
  // are hidden.
  const UINT flags = sheet != nullptr ? sheet->GetFlags() : 0;
  if (!(flags & CKitToolbarCustomize::OptMenuShadows)) m_wndMenuShadows.ShowWindow(SW_HIDE);
  if (!(flags & CKitToolbarCustomize::OptMenuAnimation)) {
    m_wndMenuAnimationsLabel.ShowWindow(SW_HIDE);
    m_wndMenuAnimations.ShowWindow(SW_HIDE);
  }
  return TRUE;
}

// Saves the menu being edited, then loads the newly selected one into the bar with its description
// and icon. SelectMenu and OnInitDialog call it directly, because setting a selection from code
// sends no change notification.
void CKitMenuPage::OnSelchangeMenuSelector() {
  // Reads the new name and the other settings first; otherwise the UpdateData(FALSE) at the end
  // would write old values over them.
  UpdateData();
  NV_ASSERT(m_pMenuBar != nullptr, "frame menus are chosen for a menu bar");
  if (m_pMenuBar == nullptr) return;
  if (m_hMenuSelected != nullptr) {
    m_pMenuBar->OpenMenuButton(-1);
    g_menuHash.SaveMenuBar(m_hMenuSelected, m_pMenuBar);
  }
  const int selection = m_wndMenuesList.GetCurSel();
  if (selection < 0) {
    m_strMenuDescription.Empty();
    m_wndIcon.SetIcon(nullptr);
    UpdateData(FALSE);
    // With nothing selected, the next change must not save the bar under the former handle.
    m_hMenuSelected = nullptr;
    return;
  }
  HMENU menu = nullptr;
  HICON icon = nullptr;
  // Entries with data hold the multi-document template stored by OnInitDialog, which makes the
  // static cast valid.
  if (auto* docTemplate = static_cast<CMultiDocTemplate*>(m_wndMenuesList.GetItemDataPtr(selection))) {
    docTemplate->GetDocString(m_strMenuDescription, CDocTemplate::regFileTypeName);
    icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(docTemplate->m_nIDResource));
    if (icon == nullptr) icon = ::LoadIcon(nullptr, IDI_APPLICATION);
    menu = docTemplate->m_hMenuShared;
  } else {
    m_strMenuDescription =
        FrameworkString(kDefaultMenuDescription, "Default application menu. Appears when no documents are open.");
    if (CWnd* main = AfxGetMainWnd())
      icon = reinterpret_cast<HICON>(::GetClassLongPtr(main->GetSafeHwnd(), GCLP_HICON));
    menu = m_pMenuBar->GetDefaultMenu();
  }
  NV_ASSERT(menu != nullptr, "a listed menu exists");
  if (menu == nullptr) return;
  m_pMenuBar->CreateFromMenu(menu, FALSE, FALSE);
  m_wndIcon.SetIcon(icon);
  // Changed only after the bar holds the new menu, so the handle and the bar's content stay a pair
  // for the next save.
  m_hMenuSelected = menu;
  UpdateData(FALSE);
}

// Selects the entry of a template, or the default menu when pTemplate is null. Returns FALSE and
// changes nothing if no entry matches.
BOOL CKitMenuPage::SelectMenu(CDocTemplate* pTemplate, BOOL bStorePrevious) {
  for (int i = 0; i < m_wndMenuesList.GetCount(); ++i) {
    if (m_wndMenuesList.GetItemDataPtr(i) != pTemplate) continue;
    // A null handle makes the handler below skip its save, so the bar's present content is
    // dropped.
    if (!bStorePrevious) m_hMenuSelected = nullptr;
    // Read before the switch, while the bar still holds the menu that OnDestroy is to bring back.
    if (m_pMenuBar != nullptr) m_hMenuCurrent = m_pMenuBar->GetCurrentMenu();
    m_wndMenuesList.SetCurSel(i);
    OnSelchangeMenuSelector();
    return TRUE;
  }
  return FALSE;
}

// Tells the frame which menu was reset and lays out the bar again only if the frame answers with a
// nonzero value. Callers must have checked m_pMenuBar, which is used here without a test.
void CKitMenuPage::RelayoutAfterReset(UINT uiMenuResId) {
  if (m_pFrame == nullptr) return;
  // Registering the same name elsewhere in the session gives the same message number, so a frame
  // can recognise it.
  static const UINT resetMenu = ::RegisterWindowMessage("DIRIRAREVI_RESETMENU");
  if (m_pFrame->SendMessage(resetMenu, uiMenuResId, 0) != 0) m_pMenuBar->AdjustLayout();
}

// Replaces the selected menu with a fresh copy from the resources, after asking. The copy is
// loaded before anything changes, so a failed load leaves the old menu in use. The old handle is
// destroyed last, once its holders have been given the new one.
void CKitMenuPage::OnResetFrameMenu() {
  UpdateData();
  const int selection = m_wndMenuesList.GetCurSel();
  NV_ASSERT(m_pMenuBar != nullptr && selection >= 0, "a frame menu is reset on a menu bar");
  if (m_pMenuBar == nullptr || selection < 0) return;
  CString prompt;
  prompt.Format(FrameworkString(kResetPrompt, "All your changes will be lost! Do you really want to reset the menu '%s'?"),
                static_cast<LPCTSTR>(m_strFrameMenuName));
  if (AfxMessageBox(prompt, MB_YESNO | MB_ICONQUESTION) != IDYES) return;

  HMENU old = nullptr;
  if (auto* docTemplate = static_cast<CMultiDocTemplate*>(m_wndMenuesList.GetItemDataPtr(selection))) {
    // Compared before m_hMenuShared is overwritten; afterwards the old handle could no longer be
    // matched.
    const BOOL shown = docTemplate->m_hMenuShared == m_hMenuCurrent;
    HMENU fresh = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(docTemplate->m_nIDResource));
    if (fresh != nullptr) {
      old = docTemplate->m_hMenuShared;
      docTemplate->m_hMenuShared = fresh;
      m_pMenuBar->CreateFromMenu(fresh, FALSE, FALSE);
      CKitMenuBar::UpdateMDIChildrenMenus(docTemplate);
      RelayoutAfterReset(docTemplate->m_nIDResource);
      g_menuHash.SaveMenuBar(fresh, m_pMenuBar);
      if (shown) m_hMenuCurrent = fresh;
      if (m_hMenuSelected == old) m_hMenuSelected = fresh;
    }
  } else if (const UINT resId = m_pMenuBar->GetDefaultMenuResId(); resId != 0) {
    HMENU fresh = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(resId));
    if (fresh != nullptr) {
      // The old handle must be fetched before the bar is told of the new default menu.
      old = m_pMenuBar->GetDefaultMenu();
      m_pMenuBar->OnDefaultMenuLoaded(fresh);
      m_pMenuBar->CreateFromMenu(fresh, TRUE, FALSE);
      if (m_pFrame != nullptr) {
        RelayoutAfterReset(resId);
        // The frame and its implementation object each keep the default handle, so both need the
        // new one before the old menu is destroyed.
        m_pFrame->m_hMenuDefault = fresh;
        if (auto* kitFrame = DYNAMIC_DOWNCAST(CKitFrameWnd, m_pFrame))
          kitFrame->GetFrameImpl()->m_hDefaultMenu = fresh;
        else if (auto* mdiFrame = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, m_pFrame))
          mdiFrame->GetFrameImpl()->m_hDefaultMenu = fresh;
      }
      g_menuHash.SaveMenuBar(fresh, m_pMenuBar);
      if (m_bDefaultMenuShown) m_hMenuCurrent = fresh;
      if (m_hMenuSelected == old) m_hMenuSelected = fresh;
    }
  }
  if (m_pFrame != nullptr) m_pFrame->OnUpdateFrameMenu(m_hMenuCurrent);
  // old is still null when no fresh menu was loaded, and a menu that is still the current one is
  // kept.
  if (old != nullptr && old != m_hMenuCurrent) {
    NV_ASSERT(::IsMenu(old), "the menu reset was a menu");
    // The entry goes before the menu does: Windows may reuse a destroyed handle, and a leftover
    // entry would then match a different menu.
    g_menuHash.RemoveMenu(old);
    ::DestroyMenu(old);
  }
  m_pMenuBar->Invalidate();
  m_pMenuBar->UpdateWindow();
}

// Stores the open popup's edits and its position. It needs the popup's window, so it runs before
// WM_CLOSE is sent.
void CKitMenuPage::SaveMenu() {
  if (m_pContextMenu == nullptr) return;
  CRect window;
  m_pContextMenu->GetWindowRect(window);
  // The position is static, so the next context menu opens at the same place, even from a new
  // page.
  m_ptContextMenuPos = window.TopLeft();
  g_menuHash.SaveMenuBar(m_pContextMenu->m_hMenu, m_pContextMenu->GetMenuBar());
}

void CKitMenuPage::CloseContextMenu(CKitPopupMenu* pMenu) {
  // The page clears m_pContextMenu before it closes a popup itself, so a call arriving during that
  // close ends here and nothing is saved twice.
  if (m_pContextMenu == nullptr) return;
  NV_ASSERT(m_pContextMenu == pMenu, "the page hears of its own context menu");
  SaveMenu();
  m_pContextMenu = nullptr;
  // The controls may be gone already, so they are touched only while the box has a window.
  if (m_wndContextMenus.GetSafeHwnd()) {
    m_wndContextMenus.SetCurSel(0);
    m_wndResetMenuButton.EnableWindow(FALSE);
  }
  m_uiContextMenuId = 0;
}

void CKitMenuPage::OnSelchangeContextMenu() {
  m_wndResetMenuButton.EnableWindow(FALSE);
  if (KitGetFramesManagers().pContextMenuManager == nullptr) return;
  m_uiContextMenuId = 0;
  if (CKitPopupMenu* open = m_pContextMenu) {
    SaveMenu();
    m_pContextMenu = nullptr;
    open->SendMessage(WM_CLOSE);
  }
  // Covers both no selection (-1) and the row of dashes (0): the former popup is closed and none
  // replaces it.
  if (m_wndContextMenus.GetCurSel() < 1) return;
  UpdateData();
  HMENU menu = KitGetFramesManagers().pContextMenuManager->GetMenuByName(m_strContextMenuName, &m_uiContextMenuId);
  if (menu == nullptr) {
    ::MessageBeep(static_cast<UINT>(-1));
    return;
  }
  // The popup to show is the first submenu of the menu found by name, not that menu itself.
  HMENU sub = ::GetSubMenu(menu, 0);
  NV_ASSERT(sub != nullptr, "a context menu has its popup");
  if (sub == nullptr) return;
  auto* popup = new CKitPopupMenu(this, m_strContextMenuName);
  popup->SetAutoDestroy(FALSE);
  m_pContextMenu = popup;
  if (popup->Create(GetTopLevelFrame(), m_ptContextMenuPos.x, m_ptContextMenuPos.y, sub)) {
    m_wndResetMenuButton.EnableWindow();
  } else {
    // A popup that was not made is gone already.
    m_pContextMenu = nullptr;
    AfxMessageBox("Can't create context menu!", MB_OK);
  }
}

// Refills the open popup from the manager's menu and lets the frame adjust it. The call to
// OnSelchangeContextMenu then saves that content, closes the popup and opens a new one for the
// same entry.
void CKitMenuPage::OnResetMenu() {
  if (KitGetFramesManagers().pContextMenuManager == nullptr) return;
  NV_ASSERT(m_pContextMenu != nullptr, "a context menu is open to be reset");
  if (m_pContextMenu == nullptr) return;
  CString prompt;
  prompt.Format(FrameworkString(kResetPrompt, "All your changes will be lost! Do you really want to reset the menu '%s'?"),
                static_cast<LPCTSTR>(m_strContextMenuName));
  if (AfxMessageBox(prompt, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  HMENU menu = KitGetFramesManagers().pContextMenuManager->GetMenuByName(m_strContextMenuName);
  if (menu == nullptr) {
    ::MessageBeep(static_cast<UINT>(-1));
    return;
  }
  m_pContextMenu->GetMenuBar()->ImportFromMenu(::GetSubMenu(menu, 0), FALSE);
  if (m_pFrame != nullptr) {
    static const UINT resetContext = ::RegisterWindowMessage("DIRIRAREVI_RESETCONTEXTMENU");
    m_pFrame->SendMessage(resetContext, m_uiContextMenuId, reinterpret_cast<LPARAM>(m_pContextMenu));
  }
  OnSelchangeContextMenu();
  // This is now the reopened popup, or null if it could not be made.
  if (m_pContextMenu != nullptr) {
    m_pContextMenu->RecalcLayout();
    m_pContextMenu->GetMenuBar()->Invalidate();
  }
}

void CKitMenuPage::OnDestroy() {
  // The controls still exist here, so this is the last chance to read the animation and shadow
  // settings.
  UpdateData();
  CKitPopupMenu::SetAnimationType(static_cast<CKitPopupMenu::ANIMATION_TYPE>(m_iMenuAnimation));
  if (m_pMenuBar != nullptr) {
    m_pMenuBar->SetMenuPage(nullptr);
    // Edits are saved first, because restoring m_hMenuCurrent below replaces the bar's content.
    if (m_hMenuSelected != nullptr) {
      m_pMenuBar->OpenMenuButton(-1);
      g_menuHash.SaveMenuBar(m_hMenuSelected, m_pMenuBar);
    }
    if (m_hMenuCurrent != nullptr) m_pMenuBar->CreateFromMenu(m_hMenuCurrent, FALSE, FALSE);
  }
  if (CKitPopupMenu* open = m_pContextMenu) {
    SaveMenu();
    // Cleared before the close, so that CloseContextMenu finds nothing left to do.
    m_pContextMenu = nullptr;
    open->SendMessage(WM_CLOSE);
  }
  CKitPopupMenu::EnableMenuShadows(m_bMenuShadows);
  CPropertyPage::OnDestroy();
}
