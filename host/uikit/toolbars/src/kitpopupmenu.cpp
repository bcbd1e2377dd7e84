// The popup menu window: creation and import, placement against the work
// area, the chain of open menus and its closing, the keyboard, the tear-off
// strip, export to a Windows menu and the accessibility messages.
#include <win/assert.h>

#include <algorithm>

#include "kitcommandmanager.h"
#include "kitminiframewnd.h"
#include "kitglobals.h"
#include "kittoplevelframe.h"
#include "kitlocalres.h"
#include "kitmenubar.h"
#include "kitmenulinks.h"
#include "kittoolbardiscard.h"
#include "kitmenusound.h"
#include "kitpopupmenu.h"
#include "kittoolbarlinks.h"
#include "kitvisualmanager.h"
#include "menuhash.h"
#include "menuimages.h"

// A popup owns itself once Create is called. Create deletes one that never gets a window, and
// PostNcDestroy deletes one whose window existed. During creation, OnCreate fills the bar through
// ImportMenu, which activates the popup through the frame and then places it with RecalcLayout.
// Menus form a chain through m_pParentButton, and closing, writing back and command routing follow
// that chain. The animation type, the active menu and the saved recently-used setting are static,
// so a change made through one popup holds for the others.
IMPLEMENT_DYNCREATE(CKitPopupMenu, CMiniFrameWnd)

CKitPopupMenu::ANIMATION_TYPE CKitPopupMenu::m_nAnimationType = CKitPopupMenu::AnimationNone;
int CKitPopupMenu::m_nAnimationInterval = 30;
BOOL CKitPopupMenu::m_bMenuShadows = TRUE;
// Set by ActivateThroughFrame, and only for a popup in a tracking loop. OnDestroy and the
// destructor clear it when it still points to the popup that goes, so it does not outlive its
// menu.
CKitPopupMenu* CKitPopupMenu::m_pActiveMenu = nullptr;
BOOL CKitPopupMenu::m_bSavedRecentlyUsedMenus = FALSE;
BOOL CKitPopupMenu::m_bMenuSound = TRUE;

namespace {

// First id of the recent file range. ImportMenu looks for the placeholder item under this id and
// gives file i the id kRecentFile + i, so file 2 gets 0xE112.
constexpr UINT kRecentFile = 0xE110;
constexpr int kTearOffHeight = 10;

// The message number comes from the string, so a sender has to register exactly the same text. The
// local static registers it once, on first use.
UINT AccHitTestMessage() {
  static const UINT message = ::RegisterWindowMessage("KITM_ACCHITTEST");
  return message;
}
UINT AccGetStateMessage() {
  static const UINT message = ::RegisterWindowMessage("KITM_ACCGETSTATE");
  return message;
}
// Sent by WindowProc to the top-level frame. The string is the contract with whoever handles it
// and must stay letter for letter the same on both sides.
UINT GetObjectMessage() {
  static const UINT message = ::RegisterWindowMessage("KITM_GETOBGECT");
  return message;
}

CKitToolbarFrameHooks* HooksOf(CWnd* frame) { return CKitToolbarFrameHooks::Of(frame); }

// A bar torn off a popup menu. The frame that lists it owns it; one that no
// frame lists deletes itself with its window.
class TornOffToolBar : public CKitToolBar, public CKitTornOffBarLink {
 public:
  // Stays FALSE until BuildTearOffToolBar has a window. While FALSE, whoever holds the bar must
  // delete it; while TRUE, destroying the window is enough and a delete as well would free it
  // twice.
  BOOL m_bDeleteWithWindow = FALSE;
  void SetDeleteWithWindow(BOOL bDelete) override { m_bDeleteWithWindow = bDelete; }

 protected:
  void PostNcDestroy() override {
    if (m_bDeleteWithWindow) delete this;
  }
};

}  // namespace

CKitPopupMenu::CKitPopupMenu() {
  m_wndPopupBar.m_pPopup = this;
  // This writes the static type, not a setting of this popup: the first popup made in a remote
  // session, or with fading at 8 bits per pixel or less, turns animation off for later ones too,
  // until the type is set again.
  if (globalData.bIsRemoteSession) m_nAnimationType = AnimationNone;
  if (m_nAnimationType == AnimationFade && globalData.nBitsPerPixel <= 8) m_nAnimationType = AnimationNone;
  // With no animation the popup counts as already unfolded, which RecalcLayout requires before it
  // moves the window.
  m_bAnimationDone = m_nAnimationType == AnimationNone;
}

CKitPopupMenu::CKitPopupMenu(CKitMenuPageLink* pPage, LPCTSTR lpszTitle) : CKitPopupMenu() {
  m_pMenuPage = pPage;
  m_strCaption = lpszTitle ? lpszTitle : "";
}

CKitPopupMenu::~CKitPopupMenu() {
  // Create may still be on the stack with m_pDeleted pointing at its local flag. Setting it here
  // is how Create learns that the object went during window creation and that no member may be
  // touched.
  if (m_pDeleted) *m_pDeleted = true;
  // The imported menu handle is the caller's unless m_bDestroyMenuOnDelete hands it over. IsMenu
  // guards against a handle that was destroyed elsewhere in the meantime.
  if (m_bDestroyMenuOnDelete && m_hMenu && ::IsMenu(m_hMenu)) ::DestroyMenu(m_hMenu);
  DestroyBuiltMenu();
  if (m_pActiveMenu == this) m_pActiveMenu = nullptr;
}

// ---------------------------------------------------------------- the chain

CKitPopupMenu* CKitPopupMenu::GetParentPopupMenu() const {
  // The chain is followed upwards as button, then its bar, then that bar's popup. The result is
  // null for a popup without a button and for one dropped from a menu bar or toolbar, so null
  // marks the outermost menu.
  if (!m_pParentButton) return nullptr;
  auto* bar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, m_pParentButton->GetParentWnd());
  return bar ? bar->GetPopupMenu() : nullptr;
}

CKitToolBar* CKitPopupMenu::GetParentButtonBar() const {
  return m_pParentButton ? DYNAMIC_DOWNCAST(CKitToolBar, m_pParentButton->GetParentWnd()) : nullptr;
}

CKitToolbarMenuButton* CKitPopupMenu::GetHotMenuItem() {
  return DYNAMIC_DOWNCAST(CKitToolbarMenuButton, Bar()->GetButton(Bar()->m_iHotButton));
}

int CKitPopupMenu::InsertItem(const CKitToolbarMenuButton& button, int iInsertAt) {
  return Bar()->InsertButtonCopy(button, iInsertAt);
}

int CKitPopupMenu::InsertSeparator(int iInsertAt) { return Bar()->InsertSeparator(iInsertAt); }

CKitToolbarMenuButton* CKitPopupMenu::GetMenuItem(int iIndex) const {
  return DYNAMIC_DOWNCAST(CKitToolbarMenuButton, Bar()->GetButton(iIndex));
}

BOOL CKitPopupMenu::RemoveItem(int iIndex) { return Bar()->RemoveButton(iIndex); }

void CKitPopupMenu::RemoveAllItems() { Bar()->RemoveAllButtons(); }

// Looks one level down only: it returns the item of this menu whose direct sub-items hold the
// command, not the sub-item itself, and does not search deeper submenus.
CKitToolbarMenuButton* CKitPopupMenu::FindItemByNestedCommand(UINT uiCmd) const {
  for (int i = 0; i < Bar()->GetCount(); ++i) {
    CKitToolbarMenuButton* item = GetMenuItem(i);
    if (!item) continue;
    for (POSITION pos = item->m_lstSubItems.GetHeadPosition(); pos;) {
      if (static_cast<CKitToolbarButton*>(item->m_lstSubItems.GetNext(pos))->m_nID == uiCmd) return item;
    }
  }
  return nullptr;
}

void CKitPopupMenu::CloseSubMenus() {
  for (int i = 0; i < Bar()->GetCount(); ++i) {
    if (CKitToolbarButton* item = Bar()->GetButton(i)) item->OnCancelMode();
  }
}

void CKitPopupMenu::SuspendRecentlyUsedMenus() {
  // The setting is saved in a static and put back by OnDestroy when m_bRecentlyUsedSuspended is
  // set. It must be read before the next line switches it off, or the old value is lost.
  m_bSavedRecentlyUsedMenus = CKitMenuBar::IsRecentlyUsedMenus();
  CKitMenuBar::SetRecentlyUsedMenus(FALSE);
  m_bRecentlyUsedSuspended = TRUE;
}

void CKitPopupMenu::SetMaxWidth(int nMaxWidth) {
  m_nMaxWidth = nMaxWidth;
  // Before the windows exist the width is only remembered; OnCreate passes it to the bar later.
  if (GetSafeHwnd() && Bar()->GetSafeHwnd()) {
    Bar()->SetMaxWidth(nMaxWidth);
    RecalcLayout();
  }
}

void CKitPopupMenu::SetMenuLogo(int nSize, int nSide) {
  m_nLogoSize = nSize;
  m_nLogoSide = nSide;
  RecalcLayout();
}

BOOL CKitPopupMenu::PostMenuCommand(UINT uiCommandID) {
  if (!m_pCommandWnd || !m_pCommandWnd->GetSafeHwnd()) return FALSE;
  // Posted rather than sent, so the command runs after this call returns and the menu can close
  // first. TRUE means a window was there to post to, not that the command was handled.
  m_pCommandWnd->PostMessage(WM_COMMAND, uiCommandID);
  return TRUE;
}

BOOL CKitPopupMenu::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The popup's own routing goes first, and the command window is asked only for what is left.
  // Without the second step the commands of a popup opened with bOwnMessage would not reach that
  // window.
  if (CMiniFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pCommandWnd && m_pCommandWnd->GetSafeHwnd() && m_pCommandWnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CKitPopupMenu::SetAnimationInterval(int nMs) {
  // An interval outside 1 to 200 ms is ignored and the old one stays; it is not clamped, so 500
  // leaves the default 30 in force.
  if (nMs < 1 || nMs > 200) return;
  m_nAnimationInterval = nMs;
}

// ---------------------------------------------------------------- creation

BEGIN_MESSAGE_MAP(CKitPopupMenu, CMiniFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_MOUSEACTIVATE()
  ON_WM_DESTROY()
  ON_WM_KEYDOWN()
  ON_WM_ERASEBKGND()
  ON_WM_TIMER()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_SHOWWINDOW()
  ON_WM_ACTIVATEAPP()
END_MESSAGE_MAP()

BOOL CKitPopupMenu::Create(CWnd* pWndParent, int x, int y, HMENU hMenu, BOOL bLocked, BOOL bOwnMessage) {
  PlayMenuSound(2);
  NV_ASSERT(pWndParent != nullptr, "a popup opens for a window");
  // Whatever happens below, a popup that is not made deletes itself: the
  // caller never touches it after a FALSE.
  bool deleted = false;
  // From here until the flag is taken back, the destructor reports to the local above. Each way
  // out must clear m_pDeleted or have seen the object go, since the local dies with this call.
  m_pDeleted = &deleted;
  auto fail = [&]() {
    if (!deleted) {
      m_pDeleted = nullptr;
      delete this;
    }
    return FALSE;
  };
  if (!pWndParent || !pWndParent->GetSafeHwnd()) return fail();
  // A menu that opens covers what the tips point at: every tip of the thread goes.
  NvPopThreadToolTips();
  LPCSTR cls = AfxRegisterWndClass(CS_SAVEBITS, ::LoadCursor(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
  m_hMenu = hMenu;
  // The pair -1, -1 means no position was given: the menu opens 5 pixels in from the parent's
  // client corner. One coordinate of -1 alone is a real position, as on a monitor left of the
  // primary one.
  if (x == -1 && y == -1) {
    CRect client;
    pWndParent->GetClientRect(client);
    pWndParent->ClientToScreen(client);
    x = client.left + 5;
    y = client.top + 5;
  }
  // The requested point is kept apart because RecalcLayout overwrites m_ptScreenPos with the place
  // it settles on. A later layout can then start from the original request instead of drifting.
  m_ptScreenPos = m_ptRequestedPos = CPoint(x, y);
  const BOOL customize = CKitToolBar::GetCustomizeModeFlag();
  const BOOL animate = m_nAnimationType != AnimationNone && !customize;
  if (!animate) m_bAnimationDone = TRUE;
  // A submenu takes over its parent's tracking state before the window is made, because OnCreate
  // hands it to the bar and ActivateThroughFrame uses it to choose the active menu.
  if (CKitPopupMenu* parentPopup = GetParentPopupMenu()) m_bInTrackingLoop = parentPopup->m_bInTrackingLoop;
  if (bOwnMessage)
    m_pCommandWnd = pWndParent;
  else if (CKitPopupMenu* parentPopup = GetParentPopupMenu())
    m_pCommandWnd = parentPopup->m_pCommandWnd;
  // The owner is the top-level window the parent sits in.
  CWnd* owner = pWndParent->GetTopLevelParent();
  if (!owner) owner = pWndParent;
  // The popup mirrors when the window it opens for is mirrored. RecalcLayout and OnKeyDown read
  // this style back from the window.
  const DWORD exStyle = (pWndParent->GetExStyle() & WS_EX_LAYOUTRTL) ? WS_EX_LAYOUTRTL : 0;
  // While set, a frame that refuses the popup does not make ActivateThroughFrame close the window;
  // the refusal returns through OnCreate as -1 and the creation fails instead.
  m_bInCreation = TRUE;
  const DWORD style = WS_POPUP | (m_pMenuPage ? WS_CAPTION | WS_SYSMENU : 0);
  // The window starts with no size. OnCreate runs inside this call, imports the items and lets
  // RecalcLayout set the real place and size, so m_sizeFinal is known when the call returns.
  const BOOL made = CMiniFrameWnd::CreateEx(exStyle, cls, m_strCaption, style, CRect(x, y, x, y), owner, 0);
  // A failed OnCreate destroys the window, and PostNcDestroy then deletes the object. This test
  // has to come before any member is written.
  if (deleted) return FALSE;
  m_bInCreation = FALSE;
  // Reached when no window was made and the object still lives, for example when OnCreate never
  // ran. Here fail has to do the delete itself.
  if (!made || !GetSafeHwnd()) return fail();
  m_pDeleted = nullptr;

  if (m_bRightAligned) {
    // The requested point is the right edge, and the width is known only now. With x = 500 and a
    // width of 200 the left edge becomes 301, so the last pixel column is 500. The second layout
    // then checks that place against the work area.
    m_ptScreenPos.x -= m_sizeFinal.cx - 1;
    m_ptRequestedPos = m_ptScreenPos;
    RecalcLayout();
  }
  // A bar that locks itself (the colour, calendar and calculator bars) stays locked.
  Bar()->m_bLocked = Bar()->m_bLocked || bLocked;
  if (animate) {
    // m_sizeFinal leaves the shadow out, so it is added here. Unfolding then starts one column
    // wide and one row high, sliding starts at full width and one row high, and fading keeps the
    // full size.
    m_sizeAnimated = m_sizeFinal + CSize(m_nShadowDepth, m_nShadowDepth);
    if (m_nAnimationType == AnimationUnfold) m_sizeAnimated.cx = Bar()->GetColumnWidth();
    if (m_nAnimationType == AnimationUnfold || m_nAnimationType == AnimationSlide) m_sizeAnimated.cy = Bar()->GetRowHeight();
    // The bar is a child window and would show its items at once over the unfinished animation, so
    // it stays hidden at the start.
    if (Bar()->IsWindowVisible()) Bar()->ShowWindow(SW_HIDE);
    SetTimer(kTimerAnimation, m_nAnimationInterval, nullptr);
    m_dwLastAnimationTick = ::GetTickCount();
  }
  // The windows beneath finish painting before the popup covers them, so that what shows around
  // and under it is up to date.
  if (CWnd* top = pWndParent->GetTopLevelParent()) top->UpdateWindow();
  if (m_nShadowDepth == 0 && m_nAnimationType == AnimationFade) m_sizeAnimated = m_sizeFinal;
  // Shown without activation, so the window the user was working in keeps its active caption and
  // the focus.
  SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (customize) {
    Bar()->Invalidate();
    Bar()->UpdateWindow();
  }
  return TRUE;
}

// Both ways of creating the window, OnCreate and CreateWithOwnBar, must call this first.
// m_bWindowExists is what lets PostNcDestroy delete the object, and the layout uses the shadow
// depth read here.
void CKitPopupMenu::InitWindowMetrics() {
  m_bWindowExists = TRUE;
  // What the look decides is read when the window is made: a popup object
  // alone brings up no look.
  m_nShadowDepth = (m_bMenuShadows && !CKitToolBar::GetCustomizeModeFlag() && globalData.nBitsPerPixel > 8)
                       ? CKitVisualManager::GetInstance()->GetMenuShadowDepth()
                       : 0;
  m_nScrollButtonHeight = CMenuImages::Size().cy + 2 * CKitVisualManager::GetInstance()->GetPopupMenuBorderSize();
}

// The creation path for popups that bring their own bar. createBar gets the child style and makes
// the bar; no menu is imported, so activation and layout, which ImportMenu does elsewhere, are
// done here. A -1 at any step fails the window creation.
int CKitPopupMenu::CreateWithOwnBar(LPCREATESTRUCT lpCreateStruct, const std::function<BOOL(DWORD)>& createBar,
                                    CWnd* pOwner) {
  InitWindowMetrics();
  if (CMiniFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  DWORD style = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_HIDE_INPLACE |
                CBRS_TOOLTIPS | CBRS_FLYBY;
  if (m_nAnimationType != AnimationNone && !CKitToolBar::GetCustomizeModeFlag()) style &= ~WS_VISIBLE;
  if (!createBar(style)) return -1;
  CKitPopupMenuBar* bar = Bar();
  bar->SetOwner(pOwner ? pOwner : GetParent());
  bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS);
  // A frame that refuses the popup closes it: the creation fails.
  if (!ActivateThroughFrame(KitGetTopLevelFrame(this), this)) return -1;
  RecalcLayout();
  return 0;
}

int CKitPopupMenu::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  InitWindowMetrics();
  if (CMiniFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const BOOL customize = CKitToolBar::GetCustomizeModeFlag();
  DWORD style = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_HIDE_INPLACE;
  if (m_nAnimationType != AnimationNone && !customize) style &= ~WS_VISIBLE;
  // The tracking and grid settings are put in place before the bar's window is created, so they
  // already hold during its creation.
  Bar()->m_bInTrackingLoop = m_bInTrackingLoop;
  if (m_pParentButton && m_pParentButton->m_bSubItemsGrid) {
    Bar()->m_bGridMode = TRUE;
    Bar()->m_bGridLook = TRUE;
    Bar()->m_nGridRows = m_pParentButton->m_nGridRows;
  }
  if (!Bar()->Create(this, style | CBRS_TOOLTIPS | CBRS_FLYBY, 1)) {
    TRACE("%s", "Can't create popup menu bar\n");
    return 0;
  }
  if (CKitPopupMenu* parentPopup = GetParentPopupMenu()) m_nMaxWidth = parentPopup->m_nMaxWidth;
  Bar()->SetMaxWidth(m_nMaxWidth);
  // The bars of a chain answer to the window the outermost menu was opened for.
  CKitPopupMenu* parentPopup = GetParentPopupMenu();
  // A submenu's bar copies the owner of its parent's bar, which copied it from the menu above, so
  // the whole chain shares one owner. Without a parent popup it is the window's own parent.
  Bar()->SetOwner(parentPopup ? parentPopup->GetMenuBar()->GetOwner() : GetParent());
  if (!ImportMenu()) return -1;
  return 0;
}

BOOL CKitPopupMenu::ImportMenu() {
  if (m_hMenu) {
    NV_ASSERT(::IsMenu(m_hMenu), "a popup imports a menu handle");
    BOOL restored = FALSE;
    // A stored copy of the bar is used only for a menu without a parent button. When none is
    // found, or the menu hangs from a button, the items come from the handle.
    if (!m_pParentButton) restored = g_menuHash.LoadMenuBar(m_hMenu, Bar());
    if (!restored) {
      // A menu opened without a parent button always shows all its commands. One dropped from a
      // button does so only after ShowAllCommands has set the flag.
      const BOOL showAll = CKitMenuBar::IsShowAllCommands() ? TRUE : m_pParentButton == nullptr;
      if (!Bar()->ImportFromMenu(m_hMenu, showAll)) {
        TRACE("%s", "Can't import menu\n");
        return FALSE;
      }
    }
  }
  const BOOL customize = CKitToolBar::GetCustomizeModeFlag();
  CWinApp* app = AfxGetApp();
  if (app && app->m_pRecentFileList && !customize) {
    int index = 0;
    // If no placeholder is found, index ends equal to the count and the whole step is skipped.
    // Both the id and the text must match, so another item that uses the id is left alone.
    for (; index < Bar()->GetCount(); ++index) {
      CKitToolbarButton* item = Bar()->GetButton(index);
      if (item && item->m_nID == kRecentFile && item->m_strText == "Recent File") break;
    }
    if (index < Bar()->GetCount()) {
      CKitToolbarButton* before = Bar()->GetButton(index - 1);
      const BOOL separatorBefore = before && (before->m_nStyle & TBBS_SEPARATOR);
      Bar()->DeleteItem(index);
      char dir[MAX_PATH + 2] = {};
      ::GetCurrentDirectory(MAX_PATH, dir);
      CString current = dir;
      current += "\\";
      current.Replace('\\', '/');
      // Counts the files that really went in. It drives both the position and the number shown, so
      // files without a name leave no gap. If files 0 and 2 have names and 1 has none, the items
      // read "&1" and "&2" with ids 0xE110 and 0xE112; the id keeps the file's own index.
      int added = 0;
      for (int i = 0; i < app->m_pRecentFileList->GetSize(); ++i) {
        CString name;
        if (!app->m_pRecentFileList->GetDisplayName(name, i, current, current.GetLength(), TRUE)) continue;
        CString text;
        text.Format("&%d %s", added + 1, static_cast<LPCTSTR>(name));
        CKitToolbarMenuButton item(kRecentFile + i, nullptr, -1, text);
        if (Bar()->InsertButtonCopy(item, index + added) >= 0) ++added;
      }
      // With no files, the separators on both sides of the removed placeholder would now touch, so
      // the one after it goes. If either side is something else, nothing is removed.
      if (added == 0 && separatorBefore) {
        CKitToolbarButton* after = Bar()->GetButton(index);
        if (after && (after->m_nStyle & TBBS_SEPARATOR)) Bar()->DeleteItem(index);
      }
    }
  }
  if (CKitUserToolsLink::Get() && !customize) InsertUserTools();
  CWnd* target = Bar()->GetCommandTarget();
  // Command states are asked of a frame: when the bar's target is missing or is not one, the
  // parent frame takes its place.
  if (!target || !target->IsFrameWnd()) target = KitGetParentFrame(this);
  if (target) Bar()->UpdateCmdUIFrom(target, FALSE);
  // Comes after the items are complete, because it may append the show-all button, and before the
  // layout, so that button is measured as well. A FALSE makes OnCreate fail.
  if (!ActivateThroughFrame(KitGetTopLevelFrame(this), this)) return FALSE;
  RecalcLayout();
  return TRUE;
}

// Replaces the first item that has the tools entry id with the user's tools, set off by
// separators, and deletes later items with that id. With two tools between Cut and Help the menu
// becomes Cut, separator, tool, tool, separator, Help.
void CKitPopupMenu::InsertUserTools() {
  CKitUserToolsLink* tools = CKitUserToolsLink::Get();
  const UINT entry = tools->GetToolsEntryCmd();
  if (entry == 0) return;
  auto isSeparator = [this](int index) {
    CKitToolbarButton* item = Bar()->GetButton(index);
    return item && (item->m_nStyle & TBBS_SEPARATOR) != 0;
  };
  BOOL inserted = FALSE;
  // There is no step in the loop head because deleting moves the next item into place i. Each
  // branch moves i on only past items that stay, so nothing is skipped.
  for (int i = 0; i < Bar()->GetCount();) {
    CKitToolbarButton* item = Bar()->GetButton(i);
    if (item->m_nID != entry) {
      // Where the tools went in, a separator does not follow another.
      if (inserted && isSeparator(i) && isSeparator(i - 1)) {
        Bar()->DeleteItem(i);
        continue;
      }
      ++i;
      continue;
    }
    Bar()->DeleteItem(i);
    if (inserted) continue;  // only the first entry becomes the tools
    inserted = TRUE;
    CArray<UINT, UINT> commands;
    CStringArray labels;
    tools->GetTools(commands, labels);
    if (commands.IsEmpty()) continue;
    // A separator goes in front only when something stands there that is not a separator already.
    // Each successful insert moves i on, so the tools keep their order.
    if (i > 0 && !isSeparator(i - 1) && Bar()->InsertSeparator(i) >= 0) ++i;
    for (INT_PTR t = 0; t < commands.GetSize(); ++t) {
      const int image = CKitCommandManager::GetCmdImage(commands[t], TRUE);
      CKitToolbarMenuButton button(commands[t], nullptr, image >= 0 ? image : 0, labels[t], image >= 0);
      if (Bar()->InsertButtonCopy(button, i) >= 0) ++i;
    }
    // Added without looking at the next item. If that is a separator too, the next turn of the
    // loop finds the pair and deletes the second; at the end of the menu none is added.
    if (i < Bar()->GetCount() && Bar()->InsertSeparator(i) >= 0) ++i;
  }
}

namespace {

// A dialog that sends a popup's commands hosts it: it learns of the popup
// that opens, and of none when the active one goes.
void TellDialogHost(CKitPopupMenu* pPopup, BOOL bOpening) {
  CKitPopupMenuHost* host = CKitPopupMenuHost::Of(pPopup->GetCommandWnd());
  if (host == nullptr) return;
  if (bOpening)
    host->SetActiveMenu(pPopup);
  else if (CKitPopupMenu::GetActiveMenu() == pPopup)
    host->SetActiveMenu(nullptr);
}

}  // namespace

// Tells the dialog host and the frame's hooks that a popup is opening or is on top again, and lets
// the hooks refuse it. CloseMenu also calls this for the parent popup when a submenu closes. A
// null popup counts as accepted.
BOOL CKitPopupMenu::ActivateThroughFrame(CFrameWnd* pWndFrame, CKitPopupMenu* pPopup) {
  if (!pPopup) return TRUE;
  TellDialogHost(pPopup, TRUE);
  if (pWndFrame) {
    if (CKitToolbarFrameHooks* hooks = HooksOf(pWndFrame)) {
      if (!hooks->ShowPopupMenu(pPopup)) {
        // A popup already closing or still being created is not closed from here: the first is on
        // its way out, and the second fails through the FALSE returned to its creator.
        if (!pPopup->m_bClosing && !pPopup->m_bInCreation) pPopup->CloseMenu(FALSE);
        return FALSE;
      }
    }
  }
  CKitPopupMenuBar* bar = pPopup->GetMenuBar();
  if (pPopup->m_pParentButton && !bar->IsAllCommandsShown()) {
    const int count = bar->GetCount();
    CKitToolbarButton* last = bar->GetButton(count - 1);
    // The button is appended only when the last item is not one already. This function runs again
    // each time a submenu closes, and without the test the menu would grow by one button every
    // time.
    if (count == 0 || !(last && last->IsKindOf(RUNTIME_CLASS(CKitShowAllButton)))) {
      CKitShowAllButton showAll;
      bar->InsertButtonCopy(showAll);
    }
  }
  if (pPopup->m_bInTrackingLoop) m_pActiveMenu = pPopup;
  return TRUE;
}

// ---------------------------------------------------------------- placement

namespace {

// The work area of the monitor nearest a point.
CRect WorkAreaNear(const CPoint& pt) {
  CRect work;
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  // If the monitor query fails, the system's single work area is used, so the placement has a real
  // rectangle to work with in that case too.
  if (::GetMonitorInfo(::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi))
    work = mi.rcWork;
  else
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// Where RecalcLayout puts a popup and how big it makes it, worked out in
// steps: x is the edge the menu hangs from (its right edge right to left).
struct Placement {
  CKitPopupMenu& menu;
  CRect work;
  // Leaves the shadow out. RecalcLayout adds the shadow depth only when it sizes the window, so
  // the fitting steps below weigh the menu body alone.
  CSize size{};
  int x = 0, y = 0;
  BOOL rtl = FALSE;
  CKitToolBar* parentBar = nullptr;
  CKitPopupMenu* parentPopup = nullptr;
  CKitMenuBar* menuBar = nullptr;
  CRect buttonScreen{};  // the parent button on the screen, when its bar is a window

  // Dropped from a button of a toolbar window, not from another popup.
  BOOL FromBarButton() const {
    return menu.m_pParentButton && parentBar && parentBar->GetSafeHwnd() && !parentPopup;
  }
};

// The popup's size: its items, border and logo, with a caption for a menu
// page or a tear-off strip above the items (whose tooltip is made once).
CSize MeasurePopup(CKitPopupMenu& menu, CKitPopupMenuBar* bar, int border, BOOL tearOff) {
  CSize size = bar->CalcSize(FALSE) + CSize(2 * border, 2 * border);
  // Logo sides 0 and 1 widen the menu, the others make it taller. Items of 100 by 200 with border
  // 2 give 104 by 204; a logo of 20 on side 0 makes that 124 by 204, and a tear-off strip then 124
  // by 214 with the strip at (2, 2)-(122, 12).
  if (menu.m_nLogoSize > 0) (menu.m_nLogoSide <= 1 ? size.cx : size.cy) += menu.m_nLogoSize;
  if (menu.GetMenuPage()) {
    size.cy += ::GetSystemMetrics(SM_CYSMCAPTION) + 2 * ::GetSystemMetrics(SM_CYBORDER) + 5;
    menu.m_rectTearOffStrip.SetRectEmpty();
  } else if (tearOff) {
    menu.m_rectTearOffStrip.SetRect(border, border, size.cx - border, border + kTearOffHeight);
    size.cy += kTearOffHeight;
    // RecalcLayout comes through here on every layout, so the test for a window keeps the tip from
    // being created twice.
    if (!menu.m_wndToolTip.GetSafeHwnd() && menu.m_wndToolTip.Create(&menu, TTS_ALWAYSTIP)) {
      CKitLocalResource framework;
      menu.m_wndToolTip.Activate(TRUE);
      if (globalData.nMaxToolTipWidth != -1) menu.m_wndToolTip.SetMaxTipWidth(globalData.nMaxToolTipWidth);
      CString tip;
      if (!tip.LoadString(16028)) tip = "Drag to make this menu float";
      menu.m_wndToolTip.AddTool(&menu, tip, menu.m_rectTearOffStrip, 1);
    }
  } else {
    menu.m_rectTearOffStrip.SetRectEmpty();
  }
  return size;
}

// A floating menu bar drops its popups the way it asks for: above, to the
// left or to the right of the button, from where the popup was requested.
void PlaceBesideFloatingBar(Placement& p) {
  CKitPopupMenu& menu = p.menu;
  // Starts from the requested point, not from the current one, because m_ptScreenPos already holds
  // the result of the last layout and the offsets below would add up.
  const CPoint req = menu.m_ptRequestedPos;
  switch (p.menuBar->GetFloatPopupDirection(menu.m_pParentButton)) {
    case 2:
      // With a request at y = 524, a button 24 high and a menu 300 high this gives 201. The menu
      // ends at 501, overlapping the top of a button that starts at 500 by one pixel.
      p.y = req.y - p.size.cy - p.buttonScreen.Height() + 1;
      menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_TOP;
      break;
    case 4:
      p.y = req.y - p.buttonScreen.Height() + 1;
      menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_LEFT;
      // Right to left, x is the right edge of the menu, so opening to the left edge of the request
      // means adding the width first. A menu that would cross the work area is pushed to its edge
      // and loses its drop direction.
      if (p.rtl) {
        p.x = req.x + p.size.cx;
        if (p.x > p.work.right) {
          p.x = p.work.right;
          menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_NONE;
        }
      } else {
        p.x = req.x - p.size.cx;
        if (p.x < p.work.left) {
          p.x = p.work.left;
          menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_NONE;
        }
      }
      break;
    case 3:
      p.x = p.rtl ? req.x - p.buttonScreen.Width() : req.x + p.buttonScreen.Width();
      p.y = req.y - p.buttonScreen.Height() + 1;
      menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_RIGHT;
      break;
    default:
      break;
  }
}

// A popup that runs off the work area's side opens to the other side of its
// parent popup or vertical menu bar, else against the work area's edge.
void KeepInsideSideways(Placement& p, BOOL alignedRight) {
  CKitPopupMenu& menu = p.menu;
  // Right to left only the left edge is tested, because x is the right edge there. A right-aligned
  // menu is not tested on the right either: Create moves it left by its width only after the first
  // layout.
  if (!((p.rtl && p.x - p.size.cx < p.work.left) || (!alignedRight && p.x + p.size.cx > p.work.right))) return;
  if (p.parentPopup) {
    CRect parentRect;
    p.parentPopup->GetWindowRect(parentRect);
    // With a work area up to 1920, a child 200 wide asked for at 1850 would end at 2050. If its
    // parent popup starts at 1700, the child moves to 1500 and ends where the parent begins.
    p.x = p.rtl ? parentRect.right + p.size.cx : parentRect.left - p.size.cx;
    menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_LEFT;
  } else if (p.menuBar && !p.menuBar->IsHorizontal()) {
    p.x = p.rtl ? p.buttonScreen.right + p.size.cx : p.buttonScreen.left - p.size.cx;
    menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_LEFT;
  } else {
    p.x = p.rtl                  ? p.work.left + p.size.cx + 1
          : menu.m_bRightAligned ? p.work.left + 1
                                 : p.work.right - p.size.cx - 1;
    menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_NONE;
  }
  // The flip to the other side can overshoot as well when the parent is near that edge. The second
  // test brings the menu back inside, even if it then covers part of its parent.
  if (!p.rtl && p.x < p.work.left) {
    p.x = p.work.left;
    menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_NONE;
  } else if (p.rtl && p.x > p.work.right) {
    p.x = p.work.right;
    menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_NONE;
  }
  if (CKitPopupMenu::GetAnimationType() == CKitPopupMenu::AnimationUnfold) menu.m_bAnimateFromLeft = FALSE;
}

// A popup that runs off the work area's bottom opens above its button (on
// the side with more room, scrolling when it still does not fit) or above
// the point it was asked at; one still too tall scrolls.
void KeepAboveBottom(Placement& p, int border, int nRowHeight) {
  CKitPopupMenu& menu = p.menu;
  if (p.y + p.size.cy <= p.work.bottom) return;
  menu.m_bAnimateFromTop = FALSE;
  if (p.FromBarButton()) {
    NV_ASSERT(menu.m_pParentButton != nullptr, "a popup dropped from a bar has its button");
    // The button's rectangle is in the bar's client coordinates, so the point is worked out there
    // and then turned into screen coordinates.
    CPoint above(0, menu.m_pParentButton->Rect().top - p.size.cy);
    p.parentBar->ClientToScreen(&above);
    if (above.y < p.work.top) {
      const int t = above.y + p.size.cy;
      // t is the top of the button on the screen. In a work area from 0 to 1000 with the button at
      // 600 and a menu 700 high, above would start at -100; 400 below is less than 600 above, so
      // the menu takes 0 to 600 and scrolls. When the room above is not larger, it stays below,
      // cut at the work area's end.
      if (p.work.bottom - t < t - p.work.top) {
        p.y = p.work.top;
        menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_NONE;
        p.size.cy = t - p.work.top;
      } else {
        p.size.cy = p.work.bottom - p.y;
        menu.m_bAnimateFromTop = TRUE;
      }
      menu.m_bHasScrollButtons = TRUE;
    } else {
      p.y = above.y;
      menu.m_nDropDirection = (p.menuBar && p.menuBar->IsHorizontal()) ? CKitPopupMenu::DROP_DIRECTION_TOP
                                                                       : CKitPopupMenu::DROP_DIRECTION_NONE;
    }
  } else {
    // Without a bar button the menu's bottom goes to the requested point. Under a parent popup it
    // comes down by a row and both borders to line up with the item: y = 900, height 300, row 20
    // and border 2 give 624, ending at 924.
    p.y -= p.size.cy;
    if (p.parentPopup) p.y += nRowHeight + 2 * border;
  }
  if (p.y < p.work.top) {
    p.y = p.work.top;
    menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_NONE;
  }
  // Still needed after the moves above: pushing the menu down to the top edge can send its bottom
  // out again, and then only a shorter, scrolling menu fits.
  if (p.y + p.size.cy > p.work.bottom) {
    p.size.cy = p.work.bottom - p.y;
    menu.m_bHasScrollButtons = TRUE;
  }
}

// A popup above the work area's top opens below its button or at the top;
// one taller than the work area scrolls.
void KeepBelowTop(Placement& p) {
  // Runs after KeepAboveBottom and so has the last word. Dropping below the button may cross the
  // bottom again; then the menu starts at the work area's top and is shortened only if it is
  // taller than the whole area.
  CKitPopupMenu& menu = p.menu;
  if (p.y >= p.work.top) return;
  if (p.FromBarButton()) {
    p.y = p.buttonScreen.bottom;
    menu.m_nDropDirection = (p.menuBar && p.menuBar->IsHorizontal()) ? CKitPopupMenu::DROP_DIRECTION_BOTTOM
                                                                     : CKitPopupMenu::DROP_DIRECTION_NONE;
  } else {
    p.y = p.work.top;
  }
  if (p.y + p.size.cy > p.work.bottom) {
    p.y = p.work.top;
    if (p.size.cy > p.work.Height()) {
      p.size.cy = p.work.Height();
      menu.m_bHasScrollButtons = TRUE;
    }
    menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_NONE;
  }
}

// The parent bar repaints its button where the popup's shadow strips fall
// on it, so that the shadow is drawn over the button's final look.
void RepaintButtonUnderShadow(CKitPopupMenu& menu, CKitToolBar* parentBar, BOOL rtl) {
  NV_ASSERT(menu.m_pParentButton != nullptr, "a popup has a parent bar only through its button");
  const int depth = menu.GetShadowDepth();
  const BOOL painted = menu.m_bFramePainted;
  // Held TRUE just while the bar repaints and put back at the end, so the popup's own painting
  // state is the same after the call as before it.
  menu.m_bFramePainted = TRUE;
  CRect window;
  menu.GetWindowRect(window);
  // The strips lie just outside the window rectangle. With a right edge at 300 and a depth of 5,
  // the right one spans 301 to 306; right to left it lies on the other side of the window. Only a
  // strip that meets the button causes a repaint.
  CRect right(rtl ? window.left - 1 - depth : window.right + 1, window.top,
              (rtl ? window.left - 1 : window.right + 1 + depth), window.bottom + depth);
  CRect bottom(window.left, window.bottom + 1, window.right + depth, window.bottom + 1 + depth);
  for (CRect strip : {right, bottom}) {
    parentBar->ScreenToClient(strip);
    CRect meet;
    if (meet.IntersectRect(strip, menu.m_pParentButton->Rect())) {
      parentBar->InvalidateRect(menu.m_pParentButton->Rect(), TRUE);
      parentBar->UpdateWindow();
    }
  }
  menu.m_bFramePainted = painted;
}

}  // namespace

// Works out place and size in a fixed order: clamp the point, measure, let a floating bar choose
// the side, then fit sideways, at the bottom and at the top. Each step corrects the one before it,
// so they cannot be swapped. It does nothing until both the popup and its bar have windows.
void CKitPopupMenu::RecalcLayout(BOOL /*bNotify*/) {
  if (!GetSafeHwnd() || !Bar()->GetSafeHwnd()) return;
  NV_ASSERT(!m_pParentButton || m_pParentButton->m_pOpenPopup == this || m_pParentButton->m_pOpenPopup == nullptr,
            "the parent button points back to its popup");
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  const BOOL customize = CKitToolBar::GetCustomizeModeFlag();
  const BOOL tearOff = m_pParentButton && m_pParentButton->IsTearOffMenu() && !customize;

  Placement p{*this, WorkAreaNear(m_ptScreenPos)};
  m_ptScreenPos.x = std::clamp<LONG>(m_ptScreenPos.x, p.work.left, p.work.right);
  // The height is left alone for a menu with a parent button, because KeepAboveBottom and
  // KeepBelowTop place it relative to that button; clamping it first would let it cover the
  // button.
  if (!m_pParentButton) m_ptScreenPos.y = std::clamp<LONG>(m_ptScreenPos.y, p.work.top, p.work.bottom);
  const int border = look->GetPopupMenuBorderSize();
  p.size = MeasurePopup(*this, Bar(), border, tearOff);

  p.rtl = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
  p.x = m_ptScreenPos.x;
  p.y = m_ptScreenPos.y;
  p.parentBar = GetParentButtonBar();
  p.parentPopup = GetParentPopupMenu();
  if (m_pParentButton && p.parentBar && p.parentBar->GetSafeHwnd()) {
    p.buttonScreen = m_pParentButton->Rect();
    p.parentBar->ClientToScreen(p.buttonScreen);
  }
  p.menuBar = DYNAMIC_DOWNCAST(CKitMenuBar, p.parentBar);
  if (p.menuBar && p.menuBar->IsFloating()) PlaceBesideFloatingBar(p);
  KeepInsideSideways(p, p.rtl || m_bRightAligned);
  KeepAboveBottom(p, border, Bar()->GetRowHeight());
  KeepBelowTop(p);

  // In the flat look the parent popup repaints before its child shows; a
  // child that still hides its rarely used items under a parent that shows
  // them all sits a little off the parent's edge.
  if (look->IsMenuFlatLook() && p.parentPopup && m_pParentButton && m_pParentButton->m_bArrowDownInMenu) {
    p.parentPopup->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    if (p.parentPopup->m_bRecentlyUsedSuspended && !m_bRecentlyUsedSuspended) {
      p.x += m_nDropDirection == DROP_DIRECTION_LEFT ? 4 : -4;
      p.y += 1;
    }
  }
  // The settled place replaces the point it was worked out from. The next layout starts from here
  // unless the caller resets it from m_ptRequestedPos, as ShowAllCommands does.
  m_ptScreenPos = CPoint(p.x, p.y);
  m_sizeFinal = p.size;

  // The window stays where it is while the static type is none but this popup has not finished its
  // own animation. Create marks popups without animation as done, so they do get placed.
  if (!(m_nAnimationType == AnimationNone && !m_bAnimationDone && !customize)) {
    CSize windowSize = p.size;
    if (!customize) windowSize += CSize(m_nShadowDepth, m_nShadowDepth);
    // Right to left, p.x is the right edge, so the window's left edge is found by taking away the
    // width with the shadow: 800 with a width of 205 gives 595.
    SetWindowPos(nullptr, p.rtl ? p.x - windowSize.cx : p.x, p.y, windowSize.cx, windowSize.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (customize) Bar()->PositionButtons();
  if (m_nShadowDepth > 0 && !customize && p.parentBar && p.parentBar->GetSafeHwnd())
    RepaintButtonUnderShadow(*this, p.parentBar, p.rtl);
}

void CKitPopupMenu::OnSize(UINT nType, int cx, int cy) {
  // Not the frame's handling: that would place the menu again on every
  // size change; placement runs where the menu asks for it.
  CWnd::OnSize(nType, cx, cy);
  if (Bar()->GetSafeHwnd()) PlaceMenuBar(TRUE);
  if (m_nLogoSize > 0) {
    CRect logo;
    GetClientRect(logo);
    // The band takes in the border as well as the logo, so the area next to the logo is repainted
    // with it. The side numbers must agree with MeasurePopup and HitTestPoint: 0 left, 1 right, 2
    // top, otherwise bottom.
    const int band = CKitVisualManager::GetInstance()->GetPopupMenuBorderSize() + m_nLogoSize;
    switch (m_nLogoSide) {
      case 0: logo.right = logo.left + band; break;
      case 1: logo.left = logo.right - band; break;
      case 2: logo.bottom = logo.top + band; break;
      default: logo.top = logo.bottom - band; break;
    }
    InvalidateRect(logo);
    UpdateWindow();
  }
}

// ---------------------------------------------------------------- showing all commands

void CKitPopupMenu::ShowAllCommands() {
  if (!m_pParentButton) return;
  Bar()->DropDownButton(nullptr);
  // Must be set before ImportMenu below, which reads the flag to decide whether a menu with a
  // parent button shows everything. OnDestroy of a popup without a parent button clears it again.
  CKitMenuBar::SetShowAllCommands(TRUE);
  PlayMenuSound(2);
  ShowWindow(SW_HIDE);
  m_bFramePainted = FALSE;
  m_bmpSavedRightStrip.DeleteObject();
  m_bmpSavedBottomStrip.DeleteObject();
  // The menu grows, so it is placed anew from the point first asked for. Starting from the old
  // result could leave a menu that had been flipped or pushed in the wrong place.
  m_ptScreenPos = m_ptRequestedPos;
  ImportMenu();
  if (m_bHasScrollButtons) PlaceMenuBar(FALSE);
  if (CWnd* top = GetTopLevelParent()) top->UpdateWindow();
  ShowWindow(SW_SHOWNOACTIVATE);
  // The button is looked at again because the import can close this menu, and closing lets go of
  // the parent button.
  if (CWnd* bar = m_pParentButton ? m_pParentButton->GetParentWnd() : nullptr; bar && bar->GetSafeHwnd()) {
    bar->InvalidateRect(m_pParentButton->Rect());
    bar->UpdateWindow();
  }
}

// ---------------------------------------------------------------- keyboard

void CKitPopupMenu::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  NV_ASSERT(!m_pParentButton || m_pParentButton->m_pOpenPopup == this,
            "the parent button points back to its popup");
  const BOOL rtl = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
  // A mirrored menu opens its submenus to the left, so the two arrow keys change places here and
  // the cases below can read left as back and right as forward.
  if (rtl && nChar == VK_LEFT)
    nChar = VK_RIGHT;
  else if (rtl && nChar == VK_RIGHT)
    nChar = VK_LEFT;
  const BOOL customize = CKitToolBar::GetCustomizeModeFlag();
  switch (nChar) {
    case VK_ESCAPE:
      CloseMenu(TRUE);
      return;
    case VK_LEFT: {
      CKitToolBar* bar = GetParentButtonBar();
      // A menu dropped from a menu bar or toolbar moves on to the bar's previous menu, while a
      // submenu closes itself and leaves its parent open.
      if (bar && !bar->IsKindOf(RUNTIME_CLASS(CKitPopupMenuBar))) {
        bar->DropDownPrevMenu();
      } else if (m_pParentButton && m_pParentButton->IsDroppedDown()) {
        CloseMenu(FALSE);
      }
      return;
    }
    case VK_RIGHT: {
      // The submenu opened by the key is created without animation. The type is static, so it has
      // to be put back on every path after the opening, whether that worked or not.
      const ANIMATION_TYPE saved = m_nAnimationType;
      m_nAnimationType = AnimationNone;
      CKitToolbarMenuButton* hot = GetHotMenuItem();
      BOOL opened = FALSE;
      if (hot && (hot->m_nID == (UINT)-1 || hot->m_nID == 0 || hot->IsEmptyMenuAllowed()) &&
          hot->OpenPopupMenu(Bar())) {
        opened = TRUE;
        // Home goes to the new submenu's own OnKeyDown, which passes it to its bar. The tests are
        // there because opening runs other code, after which the submenu or the hot item may have
        // changed.
        if (hot->m_pOpenPopup && hot->m_pOpenPopup->GetSafeHwnd() && GetHotMenuItem() == hot)
          hot->m_pOpenPopup->SendMessage(WM_KEYDOWN, VK_HOME);
      }
      m_nAnimationType = saved;
      if (opened) return;
      CKitToolBar* bar = GetParentButtonBar();
      if (!bar || bar->IsKindOf(RUNTIME_CLASS(CKitPopupMenuBar))) {
        // The parent mirrors the keys for itself, so it must get the key as it was pressed.
        // Sending the swapped one would turn forward into back in a right-to-left chain.
        if (CKitPopupMenu* parent = GetParentPopupMenu()) parent->SendMessage(WM_KEYDOWN, rtl ? VK_LEFT : VK_RIGHT);
      } else {
        bar->DropDownNextMenu();
      }
      return;
    }
    case VK_DOWN:
      // Control with Down unfolds the menu only while commands are hidden; otherwise it falls
      // through and moves the selection like a plain Down.
      if ((::GetKeyState(VK_CONTROL) & 0x8000) && !Bar()->IsAllCommandsShown()) {
        ShowAllCommands();
        return;
      }
      [[fallthrough]];
    case VK_UP:
    case VK_HOME:
    case VK_END:
    case VK_RETURN:
      if (!customize) Bar()->OnKey(nChar);
      if (nChar != VK_RETURN && m_bHasScrollButtons && ::IsWindow(m_hWnd)) {
        CKitToolbarButton* hot = Bar()->GetButton(Bar()->m_iHotButton);
        const int row = Bar()->GetRowHeight();
        // A scroll can bring or take a scroll button, which moves the bar's
        // edges: the hot item is looked at again against the new ones.
        for (int pass = 0; hot && row > 0 && pass < 2; ++pass) {
          CRect client;
          Bar()->GetClientRect(client);
          int offset = Bar()->GetScrollRow();
          if (hot->Rect().top < client.top)
            offset += (hot->Rect().top - client.top) / row - 1;
          else if (hot->Rect().bottom > client.bottom)
            offset += (hot->Rect().bottom - client.bottom) / row + 1;
          // The last row the list may start at: 20 items in a menu 200 high with rows of 20 give
          // 20 - (10 - 2) - 1 = 11. For a short list this can be negative, and the outer max then
          // holds the offset at 0.
          const int upper = Bar()->GetCount() - (m_sizeFinal.cy / row - 2) - 1;
          offset = std::max(0, std::min(offset, upper));
          if (offset == Bar()->GetScrollRow()) break;
          Bar()->SetScrollRow(offset);
          PlaceMenuBar(FALSE);
        }
      }
      return;
    default:
      if (!Bar()->OnKey(nChar)) CMiniFrameWnd::OnKeyDown(nChar, nRepCnt, nFlags);
      return;
  }
}

BOOL CKitPopupMenu::PreTranslateMessage(MSG* pMsg) {
  // The tip window sees each message before it is dispatched, as it needs the mouse moves to know
  // when to show. Only menus with a tear-off strip have one.
  if (m_wndToolTip.GetSafeHwnd()) m_wndToolTip.RelayEvent(pMsg);
  return CMiniFrameWnd::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------- closing

void CKitPopupMenu::CloseMenu(BOOL bSetFocusToBar) {
  if (!GetSafeHwnd()) return;
  m_bClosing = TRUE;
  // Written back while the window and its items are still there, and only in customize mode.
  WriteBackToParentButton();
  CFrameWnd* frame = KitGetTopLevelFrame(this);
  if (CKitPopupMenu* parent = GetParentPopupMenu()) {
    // Without this, OnDestroy would send the close on to the parent, and leaving one submenu would
    // take down the whole chain.
    m_bCloseParentOnDestroy = FALSE;
    ActivateThroughFrame(frame, parent);
  } else {
    ActivateThroughFrame(frame, nullptr);
    TellDialogHost(this, FALSE);
    if (bSetFocusToBar) {
      if (CKitToolBar* bar = GetParentButtonBar(); bar && bar->GetSafeHwnd()) bar->SetFocus();
    }
  }
  // Sent, not posted: the window is destroyed and the object may be deleted before this returns,
  // so no member may be used after it.
  SendMessage(WM_CLOSE);
}

void CKitPopupMenu::OnActivateApp(BOOL bActive, DWORD /*dwThreadID*/) {
  if (bActive || CKitToolBar::GetCustomizeModeFlag() || IsInCommand()) return;
  if (m_bInTrackingLoop) m_bClosing = TRUE;
  // Posted so that the menu is not destroyed in the middle of the activation message. Losing
  // activation during customizing or while a command runs does not close it.
  PostMessage(WM_CLOSE);
}

void CKitPopupMenu::WriteBackToParentButton() {
  if (!CKitToolBar::GetCustomizeModeFlag()) return;
  // Goes from the innermost menu outwards. Each menu is stored in its parent's button before the
  // parent's bar is exported in turn, so a change in a submenu reaches every level above it. Grid
  // menus are passed over, but the walk goes on.
  for (CKitPopupMenu* popup = this; popup; popup = popup->GetParentPopupMenu()) {
    CKitToolbarMenuButton* parent = popup->m_pParentButton;
    if (!parent || parent->m_bSubItemsGrid) continue;
    HMENU menu = popup->Bar()->ExportToMenu();
    if (!menu) continue;
    parent->CreateFromMenu(menu);
    ::DestroyMenu(menu);
  }
}

void CKitPopupMenu::OnDestroy() {
  const BOOL customize = CKitToolBar::GetCustomizeModeFlag();
  if (m_bRecentlyUsedSuspended) CKitMenuBar::SetRecentlyUsedMenus(m_bSavedRecentlyUsedMenus);
  // Closing the parent popup below deletes it and its bar: the bar is
  // found again by its handle afterwards.
  CKitToolBar* parentBar = GetParentButtonBar();
  const HWND parentBarHwnd = parentBar ? parentBar->GetSafeHwnd() : nullptr;
  // An item being moved out of this menu by a customize drag leaves it with
  // the menu, so that it is not written back into the parent button.
  if (customize && Bar()->m_pDragButton && !Bar()->m_bDragCopy) {
    const int dragged = Bar()->ButtonToIndex(Bar()->m_pDragButton);
    // The drag button is cleared before the item is removed, so the bar does not keep a pointer to
    // a deleted button.
    Bar()->m_pDragButton = nullptr;
    if (dragged >= 0) Bar()->RemoveButton(dragged);
  }
  if (m_pParentButton) {
    WriteBackToParentButton();
    CKitToolbarMenuButton* button = m_pParentButton;
    CKitPopupMenu* parent = GetParentPopupMenu();
    // The button may have opened another popup by now; its pointer is cleared only when it is
    // still this one.
    if (button->m_pOpenPopup == this) button->m_pOpenPopup = nullptr;
    button->m_bArrowPartClicked = FALSE;
    if (parent && m_bCloseParentOnDestroy && !customize) {
      // Closing the parent deletes the bar that holds the button, so the pointer is dropped first.
      // PostNcDestroy then finds null and leaves the button alone.
      m_pParentButton = nullptr;
      parent->SendMessage(WM_CLOSE);
    }
  } else {
    CKitMenuBar::SetShowAllCommands(FALSE);
  }
  if (CKitMenuPageLink* page = m_pMenuPage) {
    // Cleared before the call so that nothing the page does in return can reach it again through
    // this popup.
    m_pMenuPage = nullptr;
    page->CloseContextMenu(this);
  }
  TellDialogHost(this, FALSE);
  CFrameWnd* frame = KitGetTopLevelFrame(this);
  if (CKitToolbarFrameHooks* hooks = HooksOf(frame)) hooks->OnClosePopupMenu(this);
  if (m_bInTrackingLoop && m_pActiveMenu == this) m_pActiveMenu = nullptr;
  // FromHandlePermanent gives only an object still attached to the handle, so a bar that was
  // deleted along the way comes back as null instead of a stale pointer.
  parentBar = parentBarHwnd ? DYNAMIC_DOWNCAST(CKitToolBar, CWnd::FromHandlePermanent(parentBarHwnd)) : nullptr;
  // The pressed button is released only when the last menu has gone, the bar does not hold the
  // focus, and it is a real bar rather than one inside another popup.
  if (!customize && frame && !m_pActiveMenu && parentBar && ::GetFocus() != parentBarHwnd &&
      !parentBar->IsKindOf(RUNTIME_CLASS(CKitPopupMenuBar)))
    parentBar->ReleasePressedButton();
  CMiniFrameWnd::OnDestroy();
}

void CKitPopupMenu::PostNcDestroy() {
  if (m_pParentButton) {
    CKitToolbarMenuButton* button = m_pParentButton;
    m_pParentButton = nullptr;
    // OnDestroy already let go of the button; it still has to be drawn up
    // again. A popup the button opened since then is left open.
    if (button->m_pOpenPopup == this || button->m_pOpenPopup == nullptr) button->OnCancelMode();
  }
  // False when creation failed before OnCreate was reached; Create then deletes the object itself.
  // Deleting in both places would free it twice.
  if (m_bWindowExists) delete this;
}

// A click in the menu is handled without activating it, so the application's window stays active
// while menus are open.
int CKitPopupMenu::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }

// Claims the erase without painting, which avoids a flash of background before the paint.
BOOL CKitPopupMenu::OnEraseBkgnd(CDC*) { return TRUE; }

void CKitPopupMenu::OnShowWindow(BOOL bShow, UINT nStatus) {
  CMiniFrameWnd::OnShowWindow(bShow, nStatus);
  if (!bShow) m_bFramePainted = FALSE;
}

// ---------------------------------------------------------------- hit testing and export

int CKitPopupMenu::HitTestPoint(CPoint ptScreen) const {
  CRect rect;
  GetClientRect(rect);
  ClientToScreen(rect);
  if (!rect.PtInRect(ptScreen)) return AreaOutside;
  if (m_nLogoSize > 0) {
    CRect logo = rect;
    switch (m_nLogoSide) {
      case 0: logo.right = logo.left + m_nLogoSize; break;
      case 1: logo.left = logo.right - m_nLogoSize; break;
      case 2: logo.bottom = logo.top + m_nLogoSize; break;
      default: logo.top = logo.bottom - m_nLogoSize; break;
    }
    if (logo.PtInRect(ptScreen)) return AreaLogo;
  }
  // The shadow lies inside the window, along its right and bottom edges.
  const int depth = m_bNoShadow ? 0 : m_nShadowDepth;
  // With the client area from 0 to 205 and a depth of 5, x from 200 to 204 is shadow.
  if (depth > 0 && ptScreen.x >= rect.right - depth) return AreaShadowRight;
  if (depth > 0 && ptScreen.y >= rect.bottom - depth) return AreaShadowBottom;
  if (!m_rectTearOffStrip.IsRectEmpty()) {
    CRect strip = m_rectTearOffStrip;
    ClientToScreen(strip);
    if (strip.PtInRect(ptScreen)) return AreaTearOffStrip;
  }
  return AreaItems;
}

BOOL CKitPopupMenu::BuildMenu() {
  DestroyBuiltMenu();
  m_pBuiltMenu = new CMenu;
  if (!m_pBuiltMenu->CreatePopupMenu()) {
    TRACE("%s", "Can't create popup menu!\n");
    delete m_pBuiltMenu;
    m_pBuiltMenu = nullptr;
    return FALSE;
  }
  HMENU menu = m_pBuiltMenu->GetSafeHmenu();
  for (int i = 0; i < Bar()->GetCount(); ++i) {
    CKitToolbarButton* button = Bar()->GetButton(i);
    auto* item = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, button);
    BOOL ok = TRUE;
    // An item that is not a menu button goes into the menu only when its id is 0, as a separator;
    // others of that kind are left out without failing the build.
    if (!item) {
      if (button->m_nID == 0) ok = ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      UINT flags = 0;
      if (item->m_nStyle & TBBS_BREAK) flags |= MF_MENUBREAK;
      if (item->IsTearOffMenu()) flags |= MF_MENUBARBREAK;
      if (item->m_nID == 0) {
        ok = ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      } else if (item->m_nID == (UINT)-1) {
        HMENU sub = item->CreateMenu();
        ok = sub && ::AppendMenu(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item->m_strText);
        // A submenu belongs to its parent menu only once AppendMenu has succeeded. Until then it
        // has to be destroyed here or it leaks.
        if (!ok && sub) ::DestroyMenu(sub);
      } else {
        ok = ::AppendMenu(menu, flags | MF_STRING, item->m_nID, item->m_strText);
      }
    }
    if (!ok) {
      TRACE("Can't add menu item: %d\n Last error = %x\n", button->m_nID, ::GetLastError());
      // The part built so far stays in m_pBuiltMenu. The next BuildMenu or the destructor frees it
      // through DestroyBuiltMenu.
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CKitPopupMenu::DestroyBuiltMenu() {
  if (!m_pBuiltMenu) return FALSE;
  // DestroyMenu also takes the submenus that BuildMenu attached, so they need no clean-up of their
  // own.
  m_pBuiltMenu->DestroyMenu();
  delete m_pBuiltMenu;
  m_pBuiltMenu = nullptr;
  return TRUE;
}

LRESULT CKitPopupMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == AccHitTestMessage()) {
    // The point is signed: monitors left of or above the primary one have
    // negative coordinates.
    CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    Bar()->ScreenToClient(&point);
    return Bar()->HitTest(point);
  }
  if (message == AccGetStateMessage()) {
    const int index = static_cast<int>(wParam);
    CKitToolbarButton* item = Bar()->GetButton(index);
    // An index without an item answers -1, which tells it apart from an item whose style is 0.
    return item ? static_cast<LRESULT>(item->m_nStyle) : -1;
  }
  if (message == WM_GETOBJECT) {
    // Only requests for the client area are answered, and only while accessibility support is on.
    // OBJID_CLIENT is a negative 32-bit value, hence the cast before the comparison.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT || !globalData.IsAccessibilitySupport()) return 0;
    CFrameWnd* frame = KitGetTopLevelFrame(this);
    if (!frame) return 0;
    struct {
      DWORD popup, wParam, lParam, one, menu;
    } record{static_cast<DWORD>(reinterpret_cast<UINT_PTR>(this)), static_cast<DWORD>(wParam),
             static_cast<DWORD>(lParam), 1,
             static_cast<DWORD>(reinterpret_cast<UINT_PTR>(m_pBuiltMenu ? m_pBuiltMenu->GetSafeHmenu() : nullptr))};
    // The record lives on this stack, so the message must be sent, not posted, and the receiver
    // may not keep the pointer after it returns.
    frame->SendMessage(GetObjectMessage(), reinterpret_cast<WPARAM>(&record), 0);
    return globalData.GetAccObjectResult(m_pAccObject, lParam);
  }
  return CMiniFrameWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- tear-off

BOOL CKitPopupMenu::TearOffIntoToolBar(CPoint point) {
  NV_ASSERT(m_pParentButton && m_pParentButton->m_uiTearOffBarID != 0, "a torn-off menu has its bar id");
  if (!m_pParentButton || m_pParentButton->m_uiTearOffBarID == 0) return FALSE;
  const UINT id = m_pParentButton->m_uiTearOffBarID;
  CFrameWnd* frame = KitGetTopLevelFrame(this);
  if (!frame) return FALSE;
  ClientToScreen(&point);
  // A bar of this id on the frame already: it comes to the point.
  CKitToolBar* bar = nullptr;
  CObList& all = CKitToolBar::GetAllToolbars();
  for (POSITION pos = all.GetHeadPosition(); pos && !bar;) {
    auto* candidate = DYNAMIC_DOWNCAST(CKitToolBar, all.GetNext(pos));
    if (candidate && candidate->GetSafeHwnd() && static_cast<UINT>(candidate->GetDlgCtrlID()) == id &&
        KitGetTopLevelFrame(candidate) == frame)
      bar = candidate;
  }
  if (bar) {
    bar->ShowControlBar(TRUE, FALSE, TRUE);
    CRect window;
    bar->GetWindowRect(window);
    const CRect target(point, window.Size());
    if (bar->IsDocked()) {
      bar->FloatControlBar(target, 3, TRUE);  // 3: shown where it is put
    } else if (CWnd* mini = bar->GetParentMiniFrame(TRUE)) {
      mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } else {
    CString name = m_pParentButton->m_strText;
    // The button's text carries the mnemonic mark, which would show in the bar's title: "&Edit"
    // becomes "Edit".
    name.Remove('&');
    bar = BuildTearOffToolBar(frame, id, name);
    if (!bar) return FALSE;
    CKitToolbarFrameHooks* hooks = HooksOf(frame);
    // Listed, the bar is the frame's: it no longer deletes itself. (Bars of
    // other classes built by derived popups take the same word.)
    if (hooks && hooks->AddTearOffToolbar(bar))
      if (auto* link = dynamic_cast<CKitTornOffBarLink*>(bar)) link->SetDeleteWithWindow(FALSE);
    if (hooks && !hooks->OnMenuTornOff(this, bar)) {
      // By now the bar may be listed with the frame or still own itself; the call tells the two
      // apart and frees it the right way.
      KitDiscardTearOffToolbar(frame, bar);
      return FALSE;
    }
    // Command states are set before the size is taken, so the bar is measured as it will look when
    // it appears.
    bar->OnUpdateCmdUI(frame, TRUE);
    const CSize size = bar->CalcSize(FALSE);
    bar->FloatControlBar(CRect(point, size), 3, TRUE);  // 3: shown where it is put
    bar->AdjustLayout();
    frame->RecalcLayout();
  }
  auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, bar->GetParentMiniFrame(TRUE));
  return mini ? mini->StartTearOff(this) : FALSE;
}

void KitDiscardToolbar(CKitToolBar* pToolBar) {
  // The container lets go of the bar before its window is destroyed, so the dock bar or mini frame
  // is not left with a pointer to it.
  if (CKitDockBar* dockBar = pToolBar->GetParentDockBar()) {
    dockBar->RemoveControlBar(pToolBar);
  } else if (auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, pToolBar->GetParentMiniFrame(TRUE))) {
    mini->RemoveControlBar(pToolBar);
  }
  if (pToolBar->GetSafeHwnd() != nullptr) pToolBar->DestroyWindow();
  // Correct only for a bar that does not delete itself with its window. TearOffIntoToolBar clears
  // that setting once the frame lists the bar, and KitDiscardTearOffToolbar calls this for listed
  // bars only.
  delete pToolBar;
}

void KitDiscardTearOffToolbar(CWnd* pFrame, CKitToolBar* pToolBar) {
  if (pToolBar == nullptr) return;
  CKitToolbarFrameHooks* hooks = CKitToolbarFrameHooks::Of(pFrame);
  const BOOL listed = hooks != nullptr && hooks->RemoveTearOffToolbar(pToolBar);
  if (listed) {
    KitDiscardToolbar(pToolBar);
  } else if (pToolBar->GetSafeHwnd() != nullptr) {
    // An unlisted bar still deletes itself from PostNcDestroy, so destroying the window is enough
    // and the pointer must not be used afterwards.
    pToolBar->DestroyWindow();
  }
}

// Builds the bar from the menu handle, not from the popup's items, so without a valid m_hMenu
// there is nothing to tear off. The returned bar deletes itself with its window until a frame
// lists it.
CKitToolBar* CKitPopupMenu::BuildTearOffToolBar(CFrameWnd* pWndMain, UINT uiID, LPCTSTR lpszName) {
  NV_ASSERT(lpszName != nullptr && uiID != 0, "a torn-off bar has a name and an id");
  if (!m_hMenu || !::IsMenu(m_hMenu)) return nullptr;
  auto* bar = new TornOffToolBar;
  if (!bar->Create(pWndMain, 0x50402808, uiID)) {
    TRACE("%s", "Failed to create a new toolbar!\n");
    delete bar;
    return nullptr;
  }
  // Set only after Create has succeeded. If it were set earlier, a creation that failed after
  // making the window would delete the bar from PostNcDestroy, and the delete above would free it
  // again.
  bar->m_bDeleteWithWindow = TRUE;
  bar->SetWindowText(lpszName);
  const int count = ::GetMenuItemCount(m_hMenu);
  for (int i = 0; i < count; ++i) {
    char text[512] = {};
    ::GetMenuString(m_hMenu, i, text, sizeof(text), MF_BYPOSITION);
    const UINT id = ::GetMenuItemID(m_hMenu, i);
    // GetMenuItemID gives 0 for a separator and -1 for an item that opens a submenu. A separator
    // in last place is dropped, as nothing would follow it on the bar.
    if (id == 0) {
      if (i != count - 1) bar->InsertSeparator();
    } else if (id == (UINT)-1) {
      CString caption = text;
      const int tab = caption.Find('\t');
      // The shortcut text after the tab is cut off: "Zoom\tCtrl+Z" leaves "Zoom".
      if (tab >= 0) caption = caption.Left(tab);
      CKitToolbarMenuButton button(0, ::GetSubMenu(m_hMenu, i), -1, caption);
      // A button without an image would be blank, so it shows its text instead.
      if (button.GetImageIndex() < 0) button.m_bShowText = TRUE;
      bar->InsertButtonCopy(button);
    } else if (!CKitToolBar::IsSystemCommand(id)) {
      CKitToolbarButton button(id, -1, text);
      if (button.GetImageIndex() < 0) button.m_bShowText = TRUE;
      bar->InsertButtonCopy(button);
    }
  }
  bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
  bar->SetEnabledAlignment(CBRS_ALIGN_ANY);
  return bar;
}
