// The customization sheet's catalogue of commands.
#include "kittoolbarcustomize.h"

#include <win/assert.h>

#include <cstring>

#include "kitbuttonappearancedlg.h"
#include "kitcontextmenu.h"
#include "kitdockmanager.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kitimageeditdlg.h"
#include "kitkeyboardmanager.h"
#include "kitlocalres.h"
#include "kitmdiframewnd.h"
#include "kitmenubar.h"
#include "kitminiframewnd.h"
#include "kitmousemanager.h"
#include "kitoleframes.h"
#include "kitstartup.h"
#include "kittearoffmanager.h"
#include "kittoolbarbutton.h"
#include "kittoolbarcustomizepages.h"
#include "kittoolbarmenubutton.h"
#include "kittoolspage.h"
#include "kitusertools.h"
#include "kitvisualmanager.h"
#include "kitworkspace.h"

// Runs the modeless customization sheet of a frame and keeps its catalogue, a map from category
// names to lists of button copies that the sheet owns. Commands enter from menus, toolbar
// resources, user tools or single calls, and all of them pass through AddButton, which filters
// them, drops duplicates and mirrors them into the "All Commands" category. The Fill methods and
// GetCategoryButtons hand the catalogue out. Create puts the frame into customize mode once the
// window exists; destroying the window ends that mode and deletes the sheet, and with it the pages
// and the catalogue.
IMPLEMENT_DYNAMIC(CKitToolbarCustomize, CPropertySheet)

CKitToolbarCustomize* CKitToolbarCustomize::s_pOpenSheet = nullptr;

namespace {

// This is the id that CMenu::GetMenuItemID reports for an item that opens a submenu. Popup buttons
// in the catalogue carry it too, so it does not identify a single entry.
constexpr UINT kPopupId = static_cast<UINT>(-1);
constexpr UINT kAllCommandsString = 16110;
constexpr UINT kNewMenuString = 16014;
constexpr UINT kTitleString = 16103;
constexpr WORD kToolbarVersion = 1;
constexpr UINT kHelpPicture = 16131, kHelpPictureHighColor = 17067;
// A help id is this base plus the control id, for example 0x41000 + 16601 (0x40D9) = 0x450D9.
// OnHelpRequest computes the same sum, so the table and that method must change together.
constexpr DWORD kHelpIdBase = 0x41000;

// The controls of the pages that have context help, each with its help id,
// ended by a pair of zeros.
const DWORD kHelpIds[] = {
#define KIT_HELP(id) (id), kHelpIdBase + (id)
    KIT_HELP(16601), KIT_HELP(16602), KIT_HELP(16603), KIT_HELP(16611), KIT_HELP(16612), KIT_HELP(16613),
    KIT_HELP(16614), KIT_HELP(16615), KIT_HELP(16616), KIT_HELP(16617), KIT_HELP(16621), KIT_HELP(16622),
    KIT_HELP(16623), KIT_HELP(16624), KIT_HELP(16625), KIT_HELP(16626), KIT_HELP(16631), KIT_HELP(16632),
    KIT_HELP(16633), KIT_HELP(16634), KIT_HELP(16601), KIT_HELP(16641), KIT_HELP(16642), KIT_HELP(16643),
    KIT_HELP(16644), KIT_HELP(16645), KIT_HELP(16646), KIT_HELP(16647), KIT_HELP(16651), KIT_HELP(16652),
    KIT_HELP(16653), KIT_HELP(16654), KIT_HELP(16655), KIT_HELP(16656), KIT_HELP(16657),
#undef KIT_HELP
    0, 0};

// A frame whose framework implementation holds a menu bar.
BOOL HasMenuBar(CFrameWnd* pFrame) {
  // A CKitFrameWnd is asked for its bar, while a CKitMDIFrameWnd counts as having one by its type
  // alone. A null frame fails both casts and gives FALSE.
  if (auto* frame = DYNAMIC_DOWNCAST(CKitFrameWnd, pFrame)) return frame->GetMenuBar() != nullptr;
  return DYNAMIC_DOWNCAST(CKitMDIFrameWnd, pFrame) != nullptr;
}

// The qualified name of a menu command: the menu path and the item text run
// together, each word capitalised, without spaces, up to the first tab.
CString QualifiedName(LPCTSTR lpszPath, const CString& strText) {
  // For example, path "File" and text "Save as\tF12" join to "FileSave as\tF12", are cut to
  // "FileSave as" and end as "FileSaveAs". The very first character is copied unchanged, since
  // only a character that follows a space is raised.
  CString joined = CString(lpszPath) + strText;
  const int tab = joined.Find('\t');
  if (tab >= 0) joined = joined.Left(tab);
  CString name;
  const int length = joined.GetLength();
  for (int i = 0; i < length; ++i) {
    const char c = joined[i];
    if (c == ' ') {
      // In a run of spaces only the last one sees a non-space after it, so the run vanishes and
      // the next word is still capitalised. Trailing spaces are dropped the same way.
      if (i + 1 < length && joined[i + 1] != ' ') {
        name += static_cast<char>(::toupper(static_cast<unsigned char>(joined[i + 1])));
        ++i;
      }
      continue;
    }
    name += c;
  }
  return name;
}

}  // namespace

// Page objects are created even when their tab is not added, because later code calls them
// regardless: the keyboard page gets the category name and ShowToolBar goes straight to the
// toolbars page. The tools page is the exception, as OptNoTools prevents its creation. The
// catalogue is filled last, once the name of the "All Commands" category is known.
CKitToolbarCustomize::CKitToolbarCustomize(CFrameWnd* pWndParentFrame, BOOL bAutoSetFromMenus, UINT uiFlags,
                                           CList<CRuntimeClass*, CRuntimeClass*>* plistCustomPages)
    : CPropertySheet("", pWndParentFrame, 0),
      m_pFrame(pWndParentFrame),
      m_bMenusToCategories(bAutoSetFromMenus),
      m_uiOptions(uiFlags),
      m_bKeepMenuAmpersands((uiFlags & OptKeepMenuAmpersands) != 0) {
  NV_ASSERT(pWndParentFrame != nullptr, "the sheet customizes a frame");
  m_uiOptions &= ~static_cast<UINT>(OptUnused);
  // The option is cleared here when the visual manager does not allow that look, so a caller's
  // flag alone cannot turn it on.
  if (!CKitVisualManager::GetInstance()->IsLook2000Allowed()) m_uiOptions &= ~static_cast<UINT>(OptLook2000);
  if (plistCustomPages != nullptr) {
    for (POSITION pos = plistCustomPages->GetHeadPosition(); pos != nullptr;) {
      CRuntimeClass* pageClass = plistCustomPages->GetNext(pos);
      auto* page = pageClass != nullptr ? DYNAMIC_DOWNCAST(CPropertyPage, pageClass->CreateObject()) : nullptr;
      NV_ASSERT(page != nullptr, "extra pages are creatable property pages");
      if (page != nullptr) m_lstExtraPages.AddTail(page);
    }
  }
  {
    CKitLocalResource scope;
    m_pCommandsPage = new CKitCustomizePage;
    m_pToolbarsPage = new CKitToolbarsPage(pWndParentFrame);
    m_pKeyboardPage = new CKitKeyboardPage(pWndParentFrame, bAutoSetFromMenus);
    m_pMenuPage = new CKitMenuPage(pWndParentFrame, bAutoSetFromMenus);
    m_pMousePage = new CKitMousePage;
  }
  AddPage(m_pCommandsPage);
  AddPage(m_pToolbarsPage);
  // The page may exist without being a tab: OptNoTools decides whether it is created, and the
  // presence of a user tools manager decides whether it is added.
  if ((m_uiOptions & OptNoTools) == 0) {
    CKitLocalResource scope;
    m_pToolsPage = new CKitToolsPage;
    if (KitGetFramesManagers().pUserToolsManager != nullptr) AddPage(m_pToolsPage);
  }
  // The keyboard tab needs both a manager and an accelerator table on the frame.
  if (KitGetFramesManagers().pKeyboardManager != nullptr && pWndParentFrame != nullptr && pWndParentFrame->m_hAccelTable != nullptr)
    AddPage(m_pKeyboardPage);
  if (KitGetFramesManagers().pContextMenuManager != nullptr || HasMenuBar(pWndParentFrame)) AddPage(m_pMenuPage);
  if (KitGetFramesManagers().pMouseManager != nullptr) AddPage(m_pMousePage);
  // Extra pages follow the built-in ones in the order of the caller's list, and the Options page
  // always comes last.
  for (POSITION pos = m_lstExtraPages.GetHeadPosition(); pos != nullptr;) AddPage(m_lstExtraPages.GetNext(pos));
  {
    CKitLocalResource scope;
    m_pOptionsPage = new CKitOptionsPage(HasMenuBar(pWndParentFrame));
  }
  AddPage(m_pOptionsPage);
  CString title;
  {
    CKitLocalResource scope;
    title.LoadString(kTitleString);
    m_strAllCommandsCategory.LoadString(kAllCommandsString);
  }
  // The name serves as a map key and AddButton compares categories with it, so it must be set, and
  // not be empty, before the first button is added. The pages get the same text.
  if (m_strAllCommandsCategory.IsEmpty()) m_strAllCommandsCategory = "All Commands";
  m_pCommandsPage->SetAllCommandsCategory(m_strAllCommandsCategory);
  m_pKeyboardPage->SetAllCommandsCategory(m_strAllCommandsCategory);
  SetTitle(title);
  // The sheet has a Help button; it is hidden when the options say so.
  m_psh.dwFlags |= PSH_HASHELP;

  if (m_bMenusToCategories) BuildFromFrameMenus();

  CString newMenu;
  {
    CKitLocalResource scope;
    newMenu.LoadString(kNewMenuString);
  }
  // The button has command id 0 and sits in a category that bears its own name. HasCommands does
  // not count id 0, so that category is left out of the lists when empty categories are not
  // wanted.
  CKitToolbarMenuButton newMenuButton(0, nullptr, -1, newMenu);
  AddButton(newMenu, newMenuButton);
}

// The sheet owns the lists, the button copies in them and the pages, including those made from the
// caller's class list. Pointers obtained from GetCategoryButtons, GetCommandName or the item data
// of the filled boxes end here.
CKitToolbarCustomize::~CKitToolbarCustomize() {
  for (POSITION pos = m_mapCategories.GetStartPosition(); pos != nullptr;) {
    CString name;
    CObList* buttons = nullptr;
    m_mapCategories.GetNextAssoc(pos, name, buttons);
    while (!buttons->IsEmpty()) delete buttons->RemoveHead();
    delete buttons;
  }
  m_mapCategories.RemoveAll();
  delete m_pCommandsPage;
  delete m_pToolbarsPage;
  delete m_pKeyboardPage;
  delete m_pMenuPage;
  delete m_pMousePage;
  delete m_pOptionsPage;
  delete m_pToolsPage;
  while (!m_lstExtraPages.IsEmpty()) delete m_lstExtraPages.RemoveHead();
}

// ---- the window ---------------------------------------------------------------------

BOOL CKitToolbarCustomize::Create() {
  // A frame with right-to-left layout gets a sheet with the same layout.
  DWORD exStyle = 0;
  if (m_pFrame != nullptr && (m_pFrame->GetExStyle() & WS_EX_LAYOUTRTL)) exStyle |= WS_EX_LAYOUTRTL;
  {
    CKitLocalResource scope;
    if (!CPropertySheet::Create(m_pFrame, static_cast<DWORD>(-1), exStyle)) return FALSE;
  }
  // The mode is switched on only after the window was created, so a failed Create leaves the frame
  // usable. PostNcDestroy is the matching step that switches it off.
  SetFrameCustomizeMode(TRUE);
  return TRUE;
}

BOOL CKitToolbarCustomize::EditButtonImage(CWnd* pParent, CBitmap& bitmap, int nBitsPerPixel) {
  CKitImageEditDlg editor(&bitmap, pParent, nBitsPerPixel);
  return editor.DoModal() == IDOK;
}

LRESULT CKitToolbarCustomize::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    // The base class goes first, and -1 means that creation failed; in that case the sheet is not
    // recorded as the open one.
    if (CPropertySheet::WindowProc(message, wParam, lParam) == -1) return -1;
    if (m_uiOptions & OptContextHelp) ModifyStyleEx(0, WS_EX_CONTEXTHELP);
    s_pOpenSheet = this;
    return 0;
  }
  if (message == WM_HELP) return OnHelpRequest(reinterpret_cast<HELPINFO*>(lParam));
  if (message == WM_CONTEXTMENU) {
    OnContextMenuRequest(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
    return 0;
  }
  if (message == WM_INITDIALOG) {
    // The base class has to finish the initialization before OnInitSheet moves and relabels the
    // buttons.
    const LRESULT result = CPropertySheet::WindowProc(message, wParam, lParam);
    OnInitSheet();
    return result;
  }
  return CPropertySheet::WindowProc(message, wParam, lParam);
}

void CKitToolbarCustomize::OnInitSheet() {
  // A modeless sheet has no use for OK and Apply: only Close stays.
  for (int id : {IDOK, ID_APPLY_NOW}) {
    if (CWnd* button = GetDlgItem(id)) {
      button->ShowWindow(SW_HIDE);
      button->EnableWindow(FALSE);
      button->ModifyStyle(BS_DEFPUSHBUTTON, 0);
    }
  }
  // The Cancel button is kept and turned into Close, so closing still arrives in OnCommand as
  // IDCANCEL.
  CWnd* close = GetDlgItem(IDCANCEL);
  if (close == nullptr) return;
  close->ShowWindow(SW_SHOW);
  close->EnableWindow(TRUE);
  CRect client, rect;
  GetClientRect(client);
  close->GetWindowRect(rect);
  // GetWindowRect gives screen coordinates, while SetWindowPos on a child wants those of the
  // parent's client area. With a client width of 400 and a button 75 wide, the left edge becomes
  // 400 - 75 - 8 = 317.
  ScreenToClient(rect);
  // The top of the Close button is remembered so that the Help button can be put on the same row.
  const int buttonsTop = rect.top;
  close->SetWindowPos(nullptr, client.right - rect.Width() - 8, rect.top, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  close->ModifyStyle(0, BS_DEFPUSHBUTTON);
  CString text;
  {
    CKitLocalResource scope;
    text.LoadString(16105);
  }
  close->SetWindowText(text);
  CWnd* help = GetDlgItem(IDHELP);
  if (help == nullptr) return;
  if (m_uiOptions & OptNoHelp) {
    help->ShowWindow(SW_HIDE);
    help->EnableWindow(FALSE);
    return;
  }
  // The Help button shows a picture instead of its text, at the left.
  if (m_btnHelp.GetSafeHwnd() == nullptr) m_btnHelp.SubclassWindow(help->GetSafeHwnd());
  m_btnHelp.ShowWindow(SW_SHOW);
  m_btnHelp.EnableWindow(TRUE);
  {
    CKitLocalResource scope;
    m_btnHelp.SetImage(globalData.CanUseHighColorImages() ? kHelpPictureHighColor : kHelpPicture);
  }
  m_btnHelp.SetWindowText("");
  // The returned size is applied by the next call, which for that reason does not pass SWP_NOSIZE
  // as the one for Close does.
  const CSize size = m_btnHelp.SizeToContent(TRUE);
  m_btnHelp.SetWindowPos(nullptr, client.left + 8, buttonsTop, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// With OptContextHelp on and a window as the subject, the frame shows popup help for the control,
// for example id 0x4510B for control 16651. In other cases the frame is sent the customize help
// message with the active page index and the sheet, the same message as for the Help button. The
// request counts as handled even when there is no frame.
BOOL CKitToolbarCustomize::OnHelpRequest(HELPINFO* pHelpInfo) {
  if ((m_uiOptions & OptContextHelp) && pHelpInfo != nullptr && pHelpInfo->iContextType == HELPINFO_WINDOW) {
    pHelpInfo->dwContextId = kHelpIdBase + static_cast<DWORD>(pHelpInfo->iCtrlId);
    if (m_pFrame != nullptr) m_pFrame->WinHelp(pHelpInfo->dwContextId, HELP_CONTEXTPOPUP);
  } else if (m_pFrame != nullptr) {
    m_pFrame->SendMessage(DIRIRAREVI_CUSTOMIZEHELP, GetActiveIndex(), reinterpret_cast<LPARAM>(this));
  }
  return TRUE;
}

void CKitToolbarCustomize::OnContextMenuRequest(CWnd* pWnd) {
  if ((m_uiOptions & OptContextHelp) == 0) return;
  // The table is read as pairs of control id and help id, up to the pair of zeros.
  if (CKitWorkspace* workspace = KitGetWorkspaceNoAssert()) workspace->OnContextHelp(pWnd, kHelpIds);
}

void CKitToolbarCustomize::AllowUserToolbars(BOOL bAllow) { m_pToolbarsPage->EnableUserDefinedToolbars(bAllow); }

void CKitToolbarCustomize::ShowToolBar(CKitToolBar* pToolBar, BOOL bShow) { m_pToolbarsPage->ShowToolBar(pToolBar, bShow); }

BOOL CKitToolbarCustomize::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDCANCEL:
      // User tools that do not pass ValidateTools keep the sheet open and bring its tools page to
      // the front. Both pointers are tested because the page can exist without a manager and the
      // manager without a page.
      if (KitGetFramesManagers().pUserToolsManager != nullptr && m_pToolsPage != nullptr &&
          !ValidateTools(KitGetFramesManagers().pUserToolsManager->GetUserTools())) {
        if (GetActivePage() != m_pToolsPage) SetActivePage(m_pToolsPage);
        return TRUE;
      }
      // The sheet is modeless, so it is closed by destroying its window; PostNcDestroy then
      // deletes the object, and no member may be used after this call.
      DestroyWindow();
      return TRUE;
    case IDHELP:
      if (m_pFrame != nullptr)
        m_pFrame->SendMessage(DIRIRAREVI_CUSTOMIZEHELP, GetActiveIndex(), reinterpret_cast<LPARAM>(this));
      return TRUE;
    default:
      return CPropertySheet::OnCommand(wParam, lParam);
  }
}

// This is the last call the window makes, so the object can delete itself here. The sheet must
// therefore be allocated with new, and the delete has to stay the final statement. The frame
// leaves customize mode first, while m_pFrame can still be read.
void CKitToolbarCustomize::PostNcDestroy() {
  if (s_pOpenSheet == this) s_pOpenSheet = nullptr;
  SetFrameCustomizeMode(FALSE);
  CPropertySheet::PostNcDestroy();
  delete this;
}

namespace {

// The bars stay usable while the frame is customized: the user drags
// buttons onto and between them.
BOOL IsBarWindow(CWnd* pWnd) {
  static const char* const kBars[] = {"CDockBar", "CKitDockBar", "CKitOutlookBar", "CKitReBar", "CKitToolBar"};
  // Walking up the base classes makes a bar derived from one of the named classes count as well.
  // The names are compared as text, so renaming a bar class means changing the list too.
  for (CRuntimeClass* rtc = pWnd->GetRuntimeClass(); rtc != nullptr; rtc = rtc->m_pBaseClass)
    for (const char* name : kBars)
      if (std::strcmp(rtc->m_lpszClassName, name) == 0) return TRUE;
  return FALSE;
}

}  // namespace

// Create calls this with TRUE and PostNcDestroy with FALSE, and both run the same steps, so
// whatever one disables the other enables again. Without a frame window nothing happens.
void CKitToolbarCustomize::SetFrameCustomizeMode(BOOL bCustomizeMode) {
  if (m_pFrame == nullptr || m_pFrame->GetSafeHwnd() == nullptr) return;
  BeginWaitCursor();
  for (HWND child = ::GetWindow(m_pFrame->GetSafeHwnd(), GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    // FromHandlePermanent returns null for a child that has no lasting CWnd object. Such a child
    // cannot be recognised as a bar and is switched with the others.
    CWnd* wnd = CWnd::FromHandlePermanent(child);
    if (wnd != nullptr && IsBarWindow(wnd)) continue;
    ::EnableWindow(child, !bCustomizeMode);
  }
  // Floating panes are disabled with the rest; floating toolbars take drops.
  CKitDockManager* dockManager = nullptr;
  // The frame classes are tried one by one, and the first match supplies the dock manager. With a
  // frame of another type dockManager stays null and the floating windows are left alone.
  if (auto* frame = DYNAMIC_DOWNCAST(CKitFrameWnd, m_pFrame)) dockManager = frame->GetDockManager();
  else if (auto* mdiFrame = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, m_pFrame)) dockManager = mdiFrame->GetDockManager();
  else if (auto* ipFrame = DYNAMIC_DOWNCAST(CKitOleIPFrameWnd, m_pFrame)) dockManager = ipFrame->GetDockManager();
  else if (auto* docIpFrame = DYNAMIC_DOWNCAST(CKitOleDocIPFrameWnd, m_pFrame))
    dockManager = docIpFrame->GetDockManager();
  if (dockManager != nullptr) {
    for (POSITION pos = dockManager->GetMiniFrames().GetHeadPosition(); pos != nullptr;) {
      auto* miniFrame = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, dockManager->GetMiniFrames().GetNext(pos));
      if (miniFrame == nullptr || miniFrame->GetSafeHwnd() == nullptr) continue;
      CWnd* bar = miniFrame->GetControlBar();
      if (bar != nullptr && bar->IsKindOf(RUNTIME_CLASS(CKitBaseToolBar))) continue;
      miniFrame->EnableWindow(!bCustomizeMode);
    }
  }
  // Drawing in the frame is held back while the toolbars change mode and the frame reacts to the
  // message. The call with a null window further down must always follow, since the system allows
  // only one locked window at a time.
  m_pFrame->LockWindowUpdate();
  CKitToolBar::SetCustomizeMode(bCustomizeMode);
  m_pFrame->SendMessage(DIRIRAREVI_CUSTOMIZE, bCustomizeMode, 0);
  ::LockWindowUpdate(nullptr);
  if (!bCustomizeMode) {
    CFrameWnd* active = m_pFrame->GetActiveFrame();
    // The message is posted, not sent, so the frame handles it only after the current message has
    // been dealt with, which on closing is the end of the sheet's own destruction.
    if (active != nullptr) active->PostMessage(WM_SETFOCUS);
  }
  EndWaitCursor();
}

// An id without a string resource gives an empty name. The methods that take a category id convert
// it here and then work by name.
CString CKitToolbarCustomize::CategoryName(UINT uiCategoryId) {
  CString name;
  name.LoadString(uiCategoryId);
  return name;
}

// The list still belongs to the sheet, and later additions or removals change it. An unknown
// category gives null, not an empty list.
const CObList* CKitToolbarCustomize::GetCategoryButtons(LPCTSTR lpszCategory) const {
  CObList* buttons = nullptr;
  return m_mapCategories.Lookup(lpszCategory, buttons) ? buttons : nullptr;
}

// ---- adding, removing and replacing buttons ----------------------------------------

void CKitToolbarCustomize::AddButton(UINT uiCategoryId, const CKitToolbarButton& button, int iInsertAfter) {
  AddButton(CategoryName(uiCategoryId), button, iInsertAfter);
}

// Adds a copy of the button, so the caller keeps its own. A button is silently left out when it is
// not editable, its command is not allowed, it ends up without a text, or the category already has
// it. iInsertAfter is the index of the entry to follow, or -1 for the end.
void CKitToolbarCustomize::AddButton(LPCTSTR lpszCategory, const CKitToolbarButton& button, int iInsertAfter) {
  NV_ASSERT(lpszCategory != nullptr, "a button goes into a named category");
  if (lpszCategory == nullptr) return;
  if (!button.IsEditable() || !CKitToolBar::IsCommandAllowed(button.m_nID)) return;

  CString text = button.m_strText;
  text.Trim();
  BOOL bTool = FALSE;
  if (KitGetFramesManagers().pUserToolsManager != nullptr && KitGetFramesManagers().pUserToolsManager->IsUserToolCmd(button.m_nID)) {
    // A user tool takes its text from the manager's record, whatever the button says. An id in the
    // tool range with no tool behind it is not added.
    CKitUserTool* tool = KitGetFramesManagers().pUserToolsManager->FindTool(button.m_nID);
    if (tool == nullptr) return;
    text = tool->m_strLabel;
    bTool = TRUE;
  }

  if (text.IsEmpty()) {
    CString resource;
    if (button.m_nID != 0 && button.m_nID != kPopupId && resource.LoadString(button.m_nID)) {
      // Command strings hold the status bar prompt and the tooltip, parted by a newline: "Save the
      // document\nSave" gives "Save". A string without a newline leaves the text empty, and the
      // button is dropped below.
      const int newline = resource.Find('\n');
      if (newline >= 0) text = resource.Mid(newline + 1);
    }
  } else {
    // A menu text such as "&Open\tCtrl+O" becomes "Open": the mnemonic mark goes unless the
    // options keep it, and so does the shortcut after the tab.
    if (!m_bKeepMenuAmpersands) text.Remove('&');
    const int tab = text.Find('\t');
    if (tab >= 0) text = text.Left(tab);
  }
  if (text.IsEmpty()) return;

  CObList* buttons = nullptr;
  if (m_mapCategories.Lookup(lpszCategory, buttons)) {
    for (POSITION pos = buttons->GetHeadPosition(); pos != nullptr;) {
      auto* existing = static_cast<CKitToolbarButton*>(buttons->GetNext(pos));
      // Popup entries share their id: they are told apart by their texts.
      const BOOL same = button.m_nID != kPopupId ? existing->m_nID == button.m_nID
                                                 : existing->m_nID == kPopupId && existing->m_strText == text;
      // A duplicate ends the call before the mirroring step, so nothing is added to "All Commands"
      // either.
      if (same) {
        if (existing->m_strText.IsEmpty()) existing->m_strText = button.m_strText;
        return;
      }
    }
  } else {
    buttons = new CObList(10);
    m_mapCategories.SetAt(lpszCategory, buttons);
    // "All Commands" is kept out of the order list because the code that walks the categories
    // handles it separately, after the others. Any other category must be in both the map and the
    // list.
    if (m_strAllCommandsCategory != lpszCategory) m_lstCategoryOrder.AddTail(lpszCategory);
  }

  // Creating the copy through its runtime class keeps the derived type, for example a menu button,
  // where a plain copy would reduce it to the base class. A button class must therefore support
  // dynamic creation.
  auto* copy = static_cast<CKitToolbarButton*>(button.GetRuntimeClass()->CreateObject());
  NV_ASSERT(copy != nullptr, "button classes are creatable");
  if (copy == nullptr) return;
  copy->CopyFrom(button);
  // This replaces the text that CopyFrom brought over with the cleaned one, which the duplicate
  // test for popups compares.
  copy->m_strText = text;
  if (bTool) copy->SetImage(0);

  // FindIndex returns null for an index past the end, so such a button goes to the tail, just as
  // with -1.
  POSITION after = iInsertAfter != -1 ? buttons->FindIndex(iInsertAfter) : nullptr;
  if (after != nullptr) buttons->InsertAfter(after, copy);
  else buttons->AddTail(copy);

  // The recursion is one level deep, because the inner call is for "All Commands" itself. A
  // command that sits in several categories appears there once, since the duplicate test also runs
  // in that call.
  if (m_strAllCommandsCategory != lpszCategory) AddButton(m_strAllCommandsCategory, button, -1);
  copy->OnCustomizeAdd();
}

// A category id of -1 removes the command from every category and from "All Commands", and returns
// 0 whether or not anything was found. Any other id works on that one category and returns what
// the overload by name returns.
int CKitToolbarCustomize::RemoveButton(UINT uiCategoryId, UINT uiCmdId) {
  if (uiCategoryId != static_cast<UINT>(-1)) return RemoveButton(CategoryName(uiCategoryId), uiCmdId);
  for (POSITION pos = m_lstCategoryOrder.GetHeadPosition(); pos != nullptr;)
    RemoveButton(m_lstCategoryOrder.GetNext(pos), uiCmdId);
  RemoveButton(m_strAllCommandsCategory, uiCmdId);
  return 0;
}

// Removes and deletes the first entry with this command and returns the index it had, or -1 if the
// category or the command is not there. The copy in "All Commands" stays when another category is
// named.
int CKitToolbarCustomize::RemoveButton(LPCTSTR lpszCategory, UINT uiCmdId) {
  CObList* buttons = nullptr;
  if (lpszCategory == nullptr || !m_mapCategories.Lookup(lpszCategory, buttons)) return -1;
  int index = 0;
  for (POSITION pos = buttons->GetHeadPosition(); pos != nullptr; ++index) {
    // GetNext moves pos on, so the position of the entry itself has to be saved for RemoveAt.
    const POSITION here = pos;
    auto* button = static_cast<CKitToolbarButton*>(buttons->GetNext(pos));
    if (button->m_nID == uiCmdId) {
      buttons->RemoveAt(here);
      delete button;
      return index;
    }
  }
  return -1;
}

// Puts a fresh copy in place of each entry with the command, in all categories, without changing
// its position. The button passed in must not be such an entry itself, because matching entries
// are deleted while it is still being copied from.
void CKitToolbarCustomize::ReplaceButton(UINT uiCmd, const CKitToolbarButton& button) {
  auto replaceIn = [&](const CString& category) {
    CObList* buttons = nullptr;
    if (!m_mapCategories.Lookup(category, buttons)) return;
    for (POSITION pos = buttons->GetHeadPosition(); pos != nullptr;) {
      const POSITION here = pos;
      auto* old = static_cast<CKitToolbarButton*>(buttons->GetNext(pos));
      if (old->m_nID != uiCmd) continue;
      auto* copy = static_cast<CKitToolbarButton*>(button.GetRuntimeClass()->CreateObject());
      if (copy == nullptr) continue;
      copy->CopyFrom(button);
      // A replacement without a text of its own takes over the old one, which is why the old
      // button is deleted only after this.
      if (copy->m_strText.IsEmpty()) copy->m_strText = old->m_strText;
      buttons->SetAt(here, copy);
      delete old;
    }
  };
  for (POSITION pos = m_lstCategoryOrder.GetHeadPosition(); pos != nullptr;) replaceIn(m_lstCategoryOrder.GetNext(pos));
  replaceIn(m_strAllCommandsCategory);
}

// ---- toolbar resources and menus ---------------------------------------------------

BOOL CKitToolbarCustomize::AddToolBar(UINT uiCategoryId, UINT uiToolbarResId) {
  return AddToolBar(CategoryName(uiCategoryId), uiToolbarResId);
}

BOOL CKitToolbarCustomize::AddToolBar(LPCTSTR lpszCategory, UINT uiToolbarResId) {
  NV_ASSERT(LOWORD(uiToolbarResId) != 0, "toolbar resources have an id");
  HINSTANCE instance = AfxGetResourceHandle();
  HRSRC found = ::FindResource(instance, MAKEINTRESOURCE(uiToolbarResId), RT_TOOLBAR);
  HGLOBAL loaded = found != nullptr ? ::LoadResource(instance, found) : nullptr;
  const auto* words = loaded != nullptr ? static_cast<const WORD*>(::LockResource(loaded)) : nullptr;
  const DWORD bytes = found != nullptr ? ::SizeofResource(instance, found) : 0;
  // Version, image width and height, item count, then one id per item: a
  // resource that is shorter than its count says is refused whole.
  const DWORD count = words != nullptr && bytes >= 4 * sizeof(WORD) ? words[3] : 0;
  if (words == nullptr || bytes < 4 * sizeof(WORD) || words[0] != kToolbarVersion ||
      bytes < (4 + count) * sizeof(WORD)) {
    TRACE("CKitToolbarCustomize::AddToolBar: Can't load toolbar %x\n", uiToolbarResId);
    return FALSE;
  }
  for (DWORD i = 0; i < count; ++i) {
    const UINT id = words[4 + i];
    // An id of 0 marks a separator.
    if (id == 0) continue;
    // The button has no text, so AddButton takes its name from the command's string resource.
    // Commands without a tooltip part there are skipped, and the method still returns TRUE.
    CKitToolbarButton button(id, -1, nullptr, FALSE, FALSE);
    AddButton(lpszCategory, button, -1);
  }
  return TRUE;
}

BOOL CKitToolbarCustomize::AddMenu(UINT uiMenuResId) {
  CMenu menu;
  if (!menu.LoadMenu(uiMenuResId)) {
    TRACE("CKitToolbarCustomize::AddMenu: Can't load menu %x\n", uiMenuResId);
    return FALSE;
  }
  // The menu is destroyed when this method returns. That is possible because no popup buttons are
  // requested, so no catalogue entry is given one of its submenu handles.
  AddMenuItems(&menu, FALSE, nullptr, nullptr);
  return TRUE;
}

// Walks a menu and its submenus. When menus become categories, the top popup names the category
// for everything below it, while the path grows with each level. For File > Send To > Mail the
// category is "File", the path "FileSend To" and the list text "FileSendToMail". Without a
// category, items go to "All Commands" alone.
void CKitToolbarCustomize::AddMenuItems(const CMenu* pMenu, BOOL bPopupButtons, LPCTSTR lpszCategory,
                                        LPCTSTR lpszPath) {
  NV_ASSERT(pMenu != nullptr, "items come from a menu");
  if (pMenu == nullptr) return;
  BOOL bWindowCommands = FALSE;
  const int count = static_cast<int>(pMenu->GetMenuItemCount());
  for (int i = 0; i < count; ++i) {
    const UINT id = pMenu->GetMenuItemID(i);
    CString text;
    pMenu->GetMenuString(i, text, MF_BYPOSITION);
    if (!m_bKeepMenuAmpersands) text.Remove('&');
    if (id == 0) continue;

    if (id == kPopupId) {
      const UINT tearOffId = KitGetFramesManagers().pTearOffManager != nullptr ? KitGetFramesManagers().pTearOffManager->ParseTearOffCaption(text) : 0;
      CMenu* popup = pMenu->GetSubMenu(i);
      if (popup == nullptr) continue;
      if (!m_bMenusToCategories) {
        // Passing null for both names sends the nested items to "All Commands" and leaves them
        // without a list text of their own.
        AddMenuItems(popup, bPopupButtons, nullptr, nullptr);
        continue;
      }
      CString subCategory = text;
      // Category names never carry the mnemonic mark, even when the option keeps it in the button
      // texts.
      subCategory.Remove('&');
      if (lpszCategory != nullptr) subCategory = lpszCategory;
      if (bPopupButtons) {
        CKitToolbarMenuButton popupButton(kPopupId, popup->GetSafeHmenu(), -1, text);
        if (tearOffId != 0) popupButton.SetTearOffId(tearOffId);
        AddButton(subCategory, popupButton);
      }
      const CString path = CString(lpszPath) + text;
      AddMenuItems(popup, bPopupButtons, subCategory, path);
      continue;
    }

    if (bPopupButtons && id >= 0xE130 && id <= 0xE13F) bWindowCommands = TRUE;
    // The tools entry is a placeholder in the menu: the current user tools are added in its place,
    // and the entry itself is not.
    if (lpszCategory != nullptr && KitGetFramesManagers().pUserToolsManager != nullptr && id == KitGetFramesManagers().pUserToolsManager->GetToolsEntryCmd()) {
      AddUserToolButtons(lpszCategory);
      continue;
    }
    CKitToolbarButton button(id, -1, text, FALSE, FALSE);
    if (lpszPath != nullptr) button.m_strListText = QualifiedName(lpszPath, button.m_strText);
    AddButton(lpszCategory != nullptr ? lpszCategory : static_cast<LPCTSTR>(m_strAllCommandsCategory), button, -1);
  }
  // A menu of window commands also offers the MDI frame's Windows dialog
  // when the frame shows that item always (else it only stands in for the
  // system's own More Windows item, which no menu resource holds).
  auto* mdi = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, m_pFrame);
  if (bWindowCommands && lpszCategory != nullptr && mdi != nullptr && mdi->m_uiWindowsDlgCmd != 0 &&
      mdi->m_bWindowsDlgAlways) {
    CKitToolbarButton button(mdi->m_uiWindowsDlgCmd, -1, mdi->m_strWindowsDlgText, FALSE, FALSE);
    AddButton(lpszCategory, button, -1);
  }
}

// Collects the menus of the multiple document templates first, then the frame's default menu.
// Commands that occur in several of them are no problem, because AddButton drops repeats within a
// category. The menus remain the property of their owners, since CMenu::FromHandle only wraps a
// handle.
void CKitToolbarCustomize::BuildFromFrameMenus() {
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pDocManager != nullptr) {
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
      auto* multi = DYNAMIC_DOWNCAST(CMultiDocTemplate, app->GetNextDocTemplate(pos));
      if (multi != nullptr && multi->m_hMenuShared != nullptr)
        AddMenuItems(CMenu::FromHandle(multi->m_hMenuShared), FALSE, nullptr, nullptr);
    }
  }
  HMENU menu = m_pFrame != nullptr ? m_pFrame->m_hMenuDefault : nullptr;
  if (menu == nullptr) {
    // A frame without a default menu handle may still have its menu in a menu bar, so that is
    // tried next.
    auto* frame = DYNAMIC_DOWNCAST(CKitFrameWnd, m_pFrame);
    CKitMenuBar* bar = frame != nullptr ? frame->GetMenuBar() : nullptr;
    if (bar != nullptr) menu = bar->GetDefaultMenu();
  }
  if (menu != nullptr) AddMenuItems(CMenu::FromHandle(menu), FALSE, nullptr, nullptr);
}

void CKitToolbarCustomize::AddUserToolButtons(LPCTSTR lpszCategory) {
  NV_ASSERT(lpszCategory != nullptr && KitGetFramesManagers().pUserToolsManager != nullptr, "tools go into a category of a manager");
  if (lpszCategory == nullptr || KitGetFramesManagers().pUserToolsManager == nullptr) return;
  CKitLocalResource scope;
  const CObList& tools = KitGetFramesManagers().pUserToolsManager->GetUserTools();
  for (POSITION pos = tools.GetHeadPosition(); pos != nullptr;) {
    auto* tool = static_cast<CKitUserTool*>(tools.GetNext(pos));
    CKitToolbarButton button(tool->GetCommandId(), 0, tool->m_strLabel, FALSE, FALSE);
    AddButton(lpszCategory, button, -1);
  }
}

// ---- categories --------------------------------------------------------------------

BOOL CKitToolbarCustomize::RenameCategory(LPCTSTR lpszCategoryOld, LPCTSTR lpszCategoryNew) {
  if (lpszCategoryOld == nullptr || lpszCategoryNew == nullptr) return FALSE;
  if (m_lstCategoryOrder.Find(lpszCategoryNew) != nullptr) return FALSE;
  POSITION pos = m_lstCategoryOrder.Find(lpszCategoryOld);
  if (pos == nullptr) return FALSE;
  CObList* buttons = nullptr;
  // The map is checked as well as the order list because it also holds "All Commands", whose name
  // must not be taken.
  if (m_mapCategories.Lookup(lpszCategoryNew, buttons)) return FALSE;
  if (!m_mapCategories.Lookup(lpszCategoryOld, buttons)) {
    NV_ASSERT(FALSE, "every ordered category has its list");
    return FALSE;
  }
  // The order list and the map have to change together; a name found in only one of them would
  // break the walk over the categories.
  m_lstCategoryOrder.SetAt(pos, lpszCategoryNew);
  m_mapCategories.RemoveKey(lpszCategoryOld);
  m_mapCategories.SetAt(lpszCategoryNew, buttons);
  return TRUE;
}

// The category must already exist, so its buttons have to be added before this call.
BOOL CKitToolbarCustomize::SetUserCategory(LPCTSTR lpszCategory) {
  NV_ASSERT(lpszCategory != nullptr, "a category name");
  CObList* buttons = nullptr;
  if (lpszCategory == nullptr || !m_mapCategories.Lookup(lpszCategory, buttons)) {
    TRACE("CKitToolbarCustomize::SetUserCategory: Can't find category '%s'\n", lpszCategory ? lpszCategory : "");
    return FALSE;
  }
  m_pCommandsPage->SetUserCategory(lpszCategory);
  return TRUE;
}

// The result points into the text of a catalogue button. It is valid only until that button is
// removed, replaced or renamed, or the sheet is destroyed; copy it to keep it longer.
LPCTSTR CKitToolbarCustomize::GetCommandName(UINT uiCmd) const {
  CObList* buttons = nullptr;
  if (!m_mapCategories.Lookup(m_strAllCommandsCategory, buttons)) return nullptr;
  for (POSITION pos = buttons->GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitToolbarButton*>(buttons->GetNext(pos));
    if (button->m_nID == uiCmd) return button->m_strText;
  }
  return nullptr;
}

// Counts exact matches, upper and lower case being distinct. A result above 1 tells that the name
// alone does not identify a button.
int CKitToolbarCustomize::CountSameName(LPCTSTR lpszName, const CObList& lstButtons) {
  int count = 0;
  for (POSITION pos = lstButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitToolbarButton*>(lstButtons.GetNext(pos));
    if (button->m_strText == lpszName) ++count;
  }
  return count;
}

namespace {

// Whether a category holds a real command (not only the "New Menu" button
// or popup entries).
BOOL HasCommands(const CObList& buttons) {
  for (POSITION pos = buttons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitToolbarButton*>(buttons.GetNext(pos));
    if (button->m_nID != 0 && button->m_nID != kPopupId) return TRUE;
  }
  return FALSE;
}

// Each listed category in creation order, then "All Commands".
template <class Add>
void ForEachListedCategory(const CStringList& order, const CMap<CString, LPCTSTR, CObList*, CObList*>& map,
                           const CString& all, BOOL bAddEmpty, Add add) {
  for (POSITION pos = order.GetHeadPosition(); pos != nullptr;) {
    const CString& name = order.GetNext(pos);
    CObList* buttons = nullptr;
    if (!map.Lookup(name, buttons)) {
      NV_ASSERT(FALSE, "every ordered category has its list");
      continue;
    }
    if (bAddEmpty || HasCommands(*buttons)) add(name, buttons);
  }
  // "All Commands" is added whenever it exists, even if bAddEmpty is FALSE and it holds no real
  // command.
  CObList* buttons = nullptr;
  if (map.Lookup(all, buttons)) add(all, buttons);
}

}  // namespace

void CKitToolbarCustomize::FillCategoryCombo(CComboBox& wndCategory, BOOL bAddEmpty) const {
  ForEachListedCategory(m_lstCategoryOrder, m_mapCategories, m_strAllCommandsCategory, bAddEmpty,
                        [&](const CString& name, CObList* buttons) {
                          // A sorted box may put the string anywhere, so the data is set at the
                          // returned index. A negative index reports an error. The data is the
                          // sheet's own list, not a copy, and the box is not cleared first.
                          const int index = wndCategory.AddString(name);
                          if (index >= 0) wndCategory.SetItemDataPtr(index, buttons);
                        });
}

void CKitToolbarCustomize::FillCategoryList(CListBox& wndCategory, BOOL bAddEmpty) const {
  ForEachListedCategory(m_lstCategoryOrder, m_mapCategories, m_strAllCommandsCategory, bAddEmpty,
                        [&](const CString& name, CObList* buttons) {
                          // As with the combo box, existing items stay and the item data is a list
                          // owned by the sheet.
                          const int index = wndCategory.AddString(name);
                          if (index >= 0) wndCategory.SetItemDataPtr(index, buttons);
                        });
}

void CKitToolbarCustomize::FillCommandList(CListBox& wndCommandsList) const {
  // Unlike the category methods, this one clears the box first, so it can be called again and
  // leaves the box empty when there are no commands.
  wndCommandsList.ResetContent();
  CObList* buttons = nullptr;
  if (!m_mapCategories.Lookup(m_strAllCommandsCategory, buttons)) return;
  for (POSITION pos = buttons->GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitToolbarButton*>(buttons->GetNext(pos));
    // The qualified name, where an item has one, tells apart commands with the same text in
    // different menus. The item data is the command id, not a pointer to the button.
    const CString& label = button->m_strListText.IsEmpty() ? button->m_strText : button->m_strListText;
    const int index = wndCommandsList.AddString(label);
    if (index >= 0) wndCommandsList.SetItemData(index, button->m_nID);
  }
}
