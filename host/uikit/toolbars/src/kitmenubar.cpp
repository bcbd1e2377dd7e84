// The menu bar: built from a frame menu, the menu cache, the keyboard, its
// layout, and the window buttons of a maximized MDI child.
#include <win/assert.h>

#include <algorithm>

#include "kitcmdusagecount.h"
#include "kitcustomizebutton.h"
#include "kitdockbarrow.h"
#include "kitglobals.h"
#include "kittoplevelframe.h"
#include "kitlocalres.h"
#include "kitmenubar.h"
#include "kitmenulinks.h"
#include "kitpopupmenu.h"
#include "kittoolbarcomboboxbutton.h"
#include "kittoolbarlinks.h"
#include "kitvisualmanager.h"
#include "menuhash.h"

// Shows a frame's menu as toolbar buttons: CreateFromMenu turns the top-level items into buttons
// or takes a bar saved earlier from g_menuHash. While an MDI child is maximized, the bar also
// carries its system-menu button at index 0 and its window buttons at the end, before the chevron
// m_pCustomizeButton. Much index arithmetic rests on that order, so SetMaximizedChild takes these
// buttons off before a menu is saved or built, and they go back last. Keys reach the titles
// through TranslateFrameKeys and PreTranslateMessage, and layout places the window buttons and
// help combo box from the right edge.
IMPLEMENT_SERIAL(CKitMenuBar, CKitToolBar, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_DYNCREATE(CKitToolbarMenuButtonsButton, CKitToolbarButton)
IMPLEMENT_SERIAL(CKitToolbarSystemMenuButton, CKitToolbarMenuButton, VERSIONABLE_SCHEMA | 1)

BOOL CKitMenuBar::m_bShowAllCommands = FALSE;
BOOL CKitMenuBar::m_bRecentlyUsedMenus = TRUE;
BOOL CKitMenuBar::m_bShowAllMenusAfterDelay = TRUE;

namespace {

#ifndef EVENT_OBJECT_FOCUS
constexpr DWORD EVENT_OBJECT_FOCUS = 0x8005;
#endif

UINT AccHitTestMessage() {
  // Windows gives the same number to each program that registers this name, so sender and bar
  // agree on it.
  static const UINT message = ::RegisterWindowMessage("KITM_ACCHITTEST");
  return message;
}

bool IsChildButton(const CKitToolbarButton* button) {
  return button && button->IsKindOf(RUNTIME_CLASS(CKitToolbarMenuButtonsButton));
}

bool IsSysMenuButton(const CKitToolbarButton* button) {
  return button && button->IsKindOf(RUNTIME_CLASS(CKitToolbarSystemMenuButton));
}

// Whether the system menu's close item is greyed or cannot be read.
bool CloseDisabled(HMENU hSysMenu) {
  MENUITEMINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STATE;
  if (!::GetMenuItemInfo(hSysMenu, SC_CLOSE, FALSE, &info)) return true;
  return (info.fState & MFS_GRAYED) != 0;
}

}  // namespace

CKitMenuBar::CKitMenuBar() {
  m_bExclusiveRow = TRUE;
  m_pMenuButtonClass = RUNTIME_CLASS(CKitToolbarMenuButton);
}

// The bar shows menus but owns none of them: the frame's and the document
// templates' menus are destroyed by their owners.
CKitMenuBar::~CKitMenuBar() = default;

BOOL CKitMenuBar::IsShowAllCommands() {
  // One of the three is enough: full menus were asked for, short menus are switched off, or the
  // usage counts do not hold enough yet.
  return m_bShowAllCommands || !m_bRecentlyUsedMenus || !CCmdUsageCount::Get().HasEnoughInformation();
}

BOOL CKitMenuBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  // Must be set before the base creates the window: OnCreate runs inside that call and takes the
  // menu from m_pFrameWnd.
  m_pFrameWnd = pParentWnd;
  return CKitToolBar::Create(pParentWnd, dwStyle, nID);
}

BOOL CKitMenuBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID) {
  m_pFrameWnd = pParentWnd;
  return CKitToolBar::CreateEx(pParentWnd, dwCtrlStyle, dwStyle, rcBorders, nID);
}

void CKitMenuBar::SetMenuButtonClass(CRuntimeClass* pMenuButtonClass) {
  // Null brings back the standard class. Buttons already on the bar keep theirs; the new class
  // counts from the next build in CreateFromMenu.
  if (!pMenuButtonClass) pMenuButtonClass = RUNTIME_CLASS(CKitToolbarMenuButton);
  NV_ASSERT(pMenuButtonClass->IsDerivedFrom(RUNTIME_CLASS(CKitToolbarMenuButton)),
            "menu bar buttons are menu buttons");
  m_pMenuButtonClass = pMenuButtonClass;
}

BEGIN_MESSAGE_MAP(CKitMenuBar, CKitToolBar)
  ON_WM_CREATE()
  ON_WM_SETFOCUS()
  ON_WM_TIMER()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

int CKitMenuBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitToolBar::OnCreate(lpCreateStruct) == -1) return -1;
  {
    // The inner block ends this object's life before the frame's menu is handled, so it covers
    // only the string lookup.
    CKitLocalResource framework;
    CString name;
    if (!name.LoadString(16006)) name = "Menu Bar";
    SetWindowText(name);
  }
  SetBarStyle(GetBarStyle() | CBRS_HIDE_INPLACE);
  CalcChildButtonSize();
  auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pFrameWnd);
  CKitToolbarFrameHooks* hooks = CKitToolbarFrameHooks::Of(frame);
  // Hooks whose SetMenuBar returns true have taken the bar over, and the block below is skipped.
  if (frame && !(hooks && hooks->SetMenuBar(this))) {
    // A frame without its own hand-over: the bar takes the frame's menu as
    // the default menu and the frame shows none any more (it still owns it).
    if (HMENU menu = ::GetMenu(frame->GetSafeHwnd())) {
      OnDefaultMenuLoaded(menu);
      CreateFromMenu(menu, TRUE, FALSE);
      ::SetMenu(frame->GetSafeHwnd(), nullptr);
      SetDefaultMenuResId(frame->m_nIDHelp);
    }
  }
  return 0;
}

// ---------------------------------------------------------------- building from a menu

void CKitMenuBar::CreateFromMenu(HMENU hMenu, BOOL bDefaultMenu, BOOL bForceUpdate) {
  // Swaps the bar to another menu in a fixed order: take off the child's buttons, save the old
  // bar, load or build the new one, add the help combo box, put the child's buttons back, then lay
  // out. The same menu again takes a short way, unless customizing or bForceUpdate asks for more.
  NV_ASSERT(m_pMenuButtonClass != nullptr, "a menu button class is set");
  if (GetSafeHwnd() && ::GetFocus() == GetSafeHwnd()) {
    if (CFrameWnd* frame = GetParentFrame()) frame->SetFocus();
  }
  const BOOL customize = GetCustomizeModeFlag();
  if (hMenu == m_hCurrentMenu && !customize && !bForceUpdate) {
    // The same menu: only the child window buttons are built again, from
    // the frame's active child.
    if (m_bChildMaximized && !customize) {
      // SetMaximizedChild does nothing when the state stays the same, so the bar first leaves the
      // maximized state; only then can the second call add buttons for the child that is active
      // now.
      SetMaximizedChild(FALSE, nullptr, FALSE);
      auto* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, m_pFrameWnd);
      BOOL maximized = FALSE;
      CMDIChildWnd* child = mdi ? mdi->MDIGetActive(&maximized) : nullptr;
      if (child && maximized) SetMaximizedChild(TRUE, child, FALSE);
      InvalidateButton(0);
      if (GetSafeHwnd()) AdjustLayout();
    }
    if (!m_bExclusiveRow) AdjustSize();
    return;
  }
  CKitTearOffLink* tearOff = CKitTearOffLink::Get();
  if (tearOff && m_hCurrentMenu) tearOff->SetupTearOffMenus(m_hCurrentMenu);
  const BOOL wasMaximized = m_bChildMaximized;
  // Must come before SaveMenuBar: otherwise the cached bar would hold the buttons of a child that
  // may be gone when the bar is loaded again.
  if (m_bChildMaximized) SetMaximizedChild(FALSE, nullptr, FALSE);
  if (m_hCurrentMenu) g_menuHash.SaveMenuBar(m_hCurrentMenu, this);
  m_bChildMaximized = FALSE;
  m_hCurrentMenu = hMenu;
  if (bDefaultMenu) m_hDefaultMenu = hMenu;
  // Loading a cached bar can bring in the alignment it was saved with, so the present one is kept
  // here and set again after the load.
  const DWORD alignment = GetCurrentAlignment();
  if (!bForceUpdate && hMenu && g_menuHash.LoadMenuBar(hMenu, this)) {
    SetBarAlignment(alignment);
  } else {
    if (!hMenu) return;
    if (tearOff) tearOff->Reset(hMenu);
    RemoveAllButtons();
    const int count = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < count; ++i) {
      // GetMenuItemID returns 0 for a separator and -1 for an item that opens a submenu; the three
      // branches rest on that.
      const UINT id = ::GetMenuItemID(hMenu, i);
      char textBuffer[512] = {};
      ::GetMenuString(hMenu, i, textBuffer, sizeof(textBuffer), MF_BYPOSITION);
      CString text = textBuffer;
      if (id == 0) {
        InsertSeparator();
      } else if (id == (UINT)-1) {
        HMENU sub = ::GetSubMenu(hMenu, i);
        NV_ASSERT(sub != nullptr, "a popup item has its sub-menu");
        const UINT tearOffId = tearOff ? tearOff->ParseTearOffCaption(text) : 0;
        auto* button = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, m_pMenuButtonClass->CreateObject());
        if (!button) continue;
        button->m_strText = text;
        button->CreateFromMenu(sub);
        button->m_bShowText = TRUE;
        button->m_bShowImage = FALSE;
        button->SetTearOffId(tearOffId);
        InsertButtonCopy(*button);
        // The bar holds its own copy, so the button made above is deleted here.
        delete button;
      } else {
        CKitToolbarButton button(id, -1, text);
        button.m_bShowText = TRUE;
        button.m_bShowImage = FALSE;
        InsertButtonCopy(button);
      }
    }
  }
  // A cached bar may already hold the combo box, and the index test prevents a second one. It goes
  // in before the child's buttons so that those still end the bar.
  if (m_nHelpComboId != 0 && CommandToIndex(m_nHelpComboId) < 0) {
    CHelpComboBoxButton help(m_nHelpComboId, m_nHelpComboWidth, m_strHelpComboPrompt);
    InsertButtonCopy(help);
  }
  if (wasMaximized) {
    if (auto* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, m_pFrameWnd)) SetMaximizedChild(TRUE, mdi->MDIGetActive(), TRUE);
  }
  if (GetSafeHwnd()) AdjustLayout();
  RebuildMnemonics();
  if (!m_bExclusiveRow) AdjustSize();
}

BOOL CKitMenuBar::SetMenuFont(LPLOGFONT lpLogFont, BOOL bHorz) {
  // The fonts lie in globalData and are shared, so the other toolbars have to be laid out again as
  // well as this one.
  if (!globalData.SetMenuFont(lpLogFont, bHorz)) return FALSE;
  CObList& toolbars = CKitToolBar::GetAllToolbars();
  for (POSITION pos = toolbars.GetHeadPosition(); pos != nullptr;) {
    auto* toolbar = static_cast<CKitToolBar*>(toolbars.GetNext(pos));
    // The handle must map back to the same object, which leaves out toolbars that have no window.
    if (toolbar != nullptr && CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) == toolbar) toolbar->AdjustLayout();
  }
  return TRUE;
}

CFont& CKitMenuBar::GetMenuFont(BOOL bHorz) { return bHorz ? globalData.fontRegular : globalData.fontVert; }

UINT CKitMenuBar::GetDocTemplateMenuResId(const CDocTemplate* pTemplate) {
  NV_ASSERT(pTemplate != nullptr, "a document type");
  return pTemplate != nullptr ? pTemplate->m_nIDResource : 0;
}

BOOL CKitMenuBar::FindMenuItemText(HMENU hMenu, UINT nItemID, CString& strOut) {
  // 0 and -1 are what GetMenuItemID gives for separators and submenus, so they cannot name one
  // item.
  if (!hMenu || nItemID == 0 || nItemID == (UINT)-1) return FALSE;
  const int count = ::GetMenuItemCount(hMenu);
  for (int i = 0; i < count; ++i) {
    const UINT id = ::GetMenuItemID(hMenu, i);
    if (id == nItemID) {
      char text[512] = {};
      ::GetMenuString(hMenu, i, text, sizeof(text), MF_BYPOSITION);
      strOut = text;
      return TRUE;
    }
    // Submenus are searched where they stand, so the first match in menu order wins when an id
    // occurs twice. strOut stays untouched when nothing is found.
    if (id == (UINT)-1) {
      HMENU sub = ::GetSubMenu(hMenu, i);
      if (sub && FindMenuItemText(sub, nItemID, strOut)) return TRUE;
    }
  }
  return FALSE;
}

BOOL CKitMenuBar::IsMenuMode(const CKitToolbarButton* pButton) const {
  return m_bMenuMode || (pButton != nullptr && pButton->IsKindOf(RUNTIME_CLASS(CKitToolbarMenuButton)));
}

BOOL CKitMenuBar::SetDefaultButtonText(CKitToolbarButton* pButton) {
  CString text;
  // The wording of the current menu comes first; the base is asked only for a command that this
  // menu does not hold.
  if (pButton && FindMenuItemText(m_hCurrentMenu, pButton->m_nID, text)) {
    pButton->m_strText = text;
    return TRUE;
  }
  return CKitToolBar::SetDefaultButtonText(pButton);
}

// ---------------------------------------------------------------- child window buttons

int CKitMenuBar::AddChildButtons(CWnd* pChild, HMENU hSysMenu) {
  // The system-menu button at index 0 moves the titles up by one, which GetMenuItem allows for. It
  // is not in the returned count, which covers only the buttons at the end.
  CKitToolbarSystemMenuButton sysButton(hSysMenu, m_hChildSysIcon);
  InsertButtonCopy(sysButton, 0);
  int added = 0;
  const DWORD style = pChild->GetStyle();
  auto append = [&](UINT command, BOOL disabled) {
    CKitToolbarMenuButtonsButton button(command);
    if (disabled) button.m_nStyle |= TBBS_DISABLED;
    // Before the chevron, when the bar has one.
    const int at = m_pCustomizeButton ? ButtonToIndex(m_pCustomizeButton) : -1;
    // Each button lands behind the one before, which gives the order minimize, restore, close. The
    // count later tells how many buttons to remove, so a failed insert must not raise it.
    if (InsertButtonCopy(button, at) >= 0) ++added;
  };
  if (style & WS_MINIMIZEBOX) append(SC_MINIMIZE, FALSE);
  if (style & WS_MAXIMIZEBOX) append(SC_RESTORE, FALSE);
  append(SC_CLOSE, CloseDisabled(hSysMenu));
  return added;
}

void CKitMenuBar::SetMaximizedChild(BOOL bMaximized, CWnd* pWnd, BOOL bRecalcLayout) {
  if (bMaximized == m_bChildMaximized) return;
  if (bMaximized && !pWnd) {
    // Without a window there is nothing to take buttons from, so the bar stays in the normal
    // state.
    bMaximized = FALSE;
  } else if (bMaximized) {
    m_hChildSysMenu = pWnd->GetSystemMenu(FALSE) ? pWnd->GetSystemMenu(FALSE)->GetSafeHmenu() : nullptr;
    // A child without WS_SYSMENU or a valid menu gets no buttons at all. The handle is cleared
    // because later code tests it to learn whether the buttons exist.
    if (m_hChildSysMenu && (!::IsMenu(m_hChildSysMenu) || !(pWnd->GetStyle() & WS_SYSMENU))) m_hChildSysMenu = nullptr;
    m_nChildButtons = 0;
    if (m_hChildSysMenu) {
      m_hChildSysIcon = pWnd->GetIcon(FALSE);
      // A child without an icon of its own shows the small icon of its window class.
      if (!m_hChildSysIcon)
        m_hChildSysIcon = reinterpret_cast<HICON>(::GetClassLongPtr(pWnd->GetSafeHwnd(), GCLP_HICONSM));
      m_nChildButtons = AddChildButtons(pWnd, m_hChildSysMenu);
    }
  } else {
    // RestoreMaximizeMode takes its count from here. m_hChildSysMenu and the icon also keep their
    // values, because that method needs them again.
    m_nChildButtonsSaved = m_nChildButtons;
    if (m_hChildSysMenu && IsSysMenuButton(GetButton(0))) RemoveButton(0);
    // Read after the system-menu button is gone, since that removal moves the other indexes down
    // by one. With 9 buttons left, the chevron at 8 and 3 window buttons, the loop removes 7, 6
    // and 5.
    int at = GetCount() - 1;
    if (m_pCustomizeButton) at = ButtonToIndex(m_pCustomizeButton) - 1;
    for (int i = 0; i < m_nChildButtons && at >= 0; ++i, --at) {
      NV_ASSERT(IsChildButton(GetButton(at)), "the child window buttons end the bar");
      RemoveButton(at);
    }
    m_nChildButtons = 0;
  }
  m_bChildMaximized = bMaximized;
  if (bRecalcLayout && GetSafeHwnd()) {
    AdjustLayout();
    if (!m_bExclusiveRow) AdjustSize();
  }
}

void CKitMenuBar::RestoreMaximizeMode(BOOL bRecalcFrame) {
  if (m_bChildMaximized) return;
  // Undoes the last SetMaximizedChild(FALSE) with the system menu and icon it left in place,
  // instead of asking the child for them again.
  auto* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, m_pFrameWnd);
  CMDIChildWnd* child = mdi ? mdi->MDIGetActive() : nullptr;
  int added = 0;
  if (m_hChildSysMenu && child) added = AddChildButtons(child, m_hChildSysMenu);
  m_bChildMaximized = TRUE;
  m_nChildButtons = m_nChildButtonsSaved;
  NV_ASSERT(!m_hChildSysMenu || !child || added == m_nChildButtons, "the same child buttons come back");
  (void)added;
  if (bRecalcFrame) {
    if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout();
    Invalidate();
    UpdateWindow();
  }
}

BOOL CKitMenuBar::IsSystemMenuButton(int iIndex) const { return IsSysMenuButton(GetButton(iIndex)); }

CKitToolbarButton* CKitMenuBar::GetMenuItem(int iItem) const {
  // Item numbers leave out the system-menu button: with it on the bar, item 0 is button 1.
  if (m_bChildMaximized && m_hChildSysMenu && IsSystemMenuButton(0)) ++iItem;
  return GetButton(iItem);
}

CKitToolbarButton* CKitMenuBar::GetChildButton(UINT uiCmdOrIndex, BOOL bByCommand) const {
  if (!m_bChildMaximized) return nullptr;
  // With 9 buttons, 3 of them window buttons, and a chevron, first is 9 - 3 - 1 = 5, so index 0
  // means button 5.
  const int first = GetCount() - m_nChildButtons - (m_pCustomizeButton ? 1 : 0);
  for (int i = 0; i < m_nChildButtons; ++i) {
    auto* button = DYNAMIC_DOWNCAST(CKitToolbarMenuButtonsButton, GetButton(first + i));
    if (!button) continue;
    if (bByCommand ? button->m_nSystemCommand == uiCmdOrIndex : static_cast<UINT>(i) == uiCmdOrIndex) return button;
  }
  return nullptr;
}

BOOL CKitMenuBar::InterceptButtonCommand(CKitToolbarButton* pButton) {
  auto* button = DYNAMIC_DOWNCAST(CKitToolbarMenuButtonsButton, pButton);
  if (!button) return FALSE;
  const UINT command = button->m_nSystemCommand;
  NV_ASSERT(command == SC_CLOSE || command == SC_MINIMIZE || command == SC_RESTORE, "a window command");
  auto* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, m_pFrameWnd);
  CMDIChildWnd* child = mdi ? mdi->MDIGetActive() : nullptr;
  if (child)
    child->SendMessage(WM_SYSCOMMAND, command);
  else
    ::MessageBeep(static_cast<UINT>(-1));
  // TRUE even when no child is active: the command is used up here and must not go on as an
  // ordinary button command.
  return TRUE;
}

void CKitMenuBar::CalcChildButtonSize() {
  CRect rect(0, 0, ::GetSystemMetrics(SM_CXMENUSIZE), ::GetSystemMetrics(SM_CXMENUSIZE));
  CWindowDC screen(nullptr);
  CDC mem;
  CBitmap bitmap;
  // The drawing is never shown. DFCS_ADJUSTRECT makes DrawFrameControl shrink the rectangle to the
  // area inside the drawn edge, and that is the size wanted. If the DC or bitmap cannot be made,
  // the system metric stands.
  if (mem.CreateCompatibleDC(&screen) && bitmap.CreateCompatibleBitmap(&screen, rect.Width(), rect.Height())) {
    CBitmap* old = mem.SelectObject(&bitmap);
    mem.DrawFrameControl(rect, DFC_CAPTION, DFCS_ADJUSTRECT);
    mem.SelectObject(old);
  }
  m_sizeChildButton = rect.Size();
}

// ---------------------------------------------------------------- layout

int CKitMenuBar::GetRowHeight() const {
  // Relies on m_bHasImageItems from CalcMaxButtonHeight. Without images, a menu button height of
  // 22 gives 20, and a text height of 21 would raise the result to 21.
  const int h = m_bHasImageItems ? GetButtonSize().cy
                                 : (m_sizeMenuButton.cy > 0 ? m_sizeMenuButton.cy : m_sizeButton.cy) - 2;
  return std::max<int>(h, globalData.GetTextHeight((GetCurrentAlignment() & CBRS_ORIENT_HORZ) != 0));
}

int CKitMenuBar::GetColumnWidth() const {
  return m_bHasImageItems ? GetButtonSize().cx : (m_sizeMenuButton.cx > 0 ? m_sizeMenuButton.cx : m_sizeButton.cx) - 2;
}

int CKitMenuBar::CalcMaxButtonHeight() {
  // One menu item with a visible image is enough to set the flag that GetRowHeight and
  // GetColumnWidth read. The child's buttons do not count, so maximizing a child does not switch
  // it.
  m_bHasImageItems = FALSE;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    if (IsChildButton(button) || IsSysMenuButton(button)) continue;
    if (button->m_bShowImage && button->HasVisibleImage()) {
      m_bHasImageItems = TRUE;
      break;
    }
  }
  return GetRowHeight();
}

CSize CKitMenuBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  if (m_Buttons.IsEmpty()) return GetButtonSize();
  return CalcLayout((bHorz ? LM_HORZ : 0) | (bStretch ? LM_STRETCH : 0), -1);
}

int CKitMenuBar::GetAvailableExpandSize() const {
  return m_bExclusiveRow ? 0xFFFF : CKitToolBar::GetAvailableExpandSize();
}

CSize CKitMenuBar::CalcLayout(DWORD dwMode, int nLength) {
  // An open menu hangs on a button that is about to move, so it is closed first.
  OpenMenuButton(-1);
  CalcMaxButtonHeight();
  const BOOL vertical = (dwMode & LM_VERTDOCK) || !(dwMode & LM_HORZ);
  // Only a docked bar with a row to itself is stretched over that row; otherwise the base decides
  // the size.
  if (IsFloating() || !m_bExclusiveRow) return CKitToolBar::CalcLayout(dwMode, nLength);
  CRect available;
  CKitDockBarRow* row = GetDockBarRow();
  CWnd* owner = GetOwner();
  if (row) {
    row->GetWindowRect(available);
    row->ScreenToRowClient(available);
  }
  // Without a dock row, or with an empty one, the owner's client area stands in.
  if (available.IsRectEmpty() && owner && owner->GetSafeHwnd()) owner->GetClientRect(available);
  CRect allowance(0, 0, 0, 0);
  CalcInsideRect(allowance, !vertical);
  CSize size;
  if (!vertical) {
    // The titles have to be wrapped to the row's width before CalcSize measures them.
    WrapButtons(available.Width() + allowance.Width() - 1, 0x7FFF);
    size = CKitToolBar::CalcSize(FALSE);
    size.cx = available.Width() - allowance.Width() / 2;
    size.cy -= allowance.Height();
  } else {
    size = CKitToolBar::CalcSize(TRUE);
    size.cy = available.Height() - allowance.Height() / 2;
    size.cx -= allowance.Width();
  }
  RebuildMnemonics();
  return size;
}

void CKitMenuBar::SetHelpComboBox(UINT uiID, LPCTSTR lpszPrompt, int nWidth) {
  // The values are only stored here; the button goes in when CreateFromMenu next loads or builds a
  // bar. An id of 0 means no combo box.
  m_nHelpComboId = uiID;
  m_strHelpComboPrompt = lpszPrompt ? lpszPrompt : "";
  m_nHelpComboWidth = nWidth;
  if (!GetSafeHwnd()) return;
  AdjustLayout();
  RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

CHelpComboBoxButton* CKitMenuBar::FindHelpComboBox() const {
  if (m_nHelpComboId == 0) return nullptr;
  // The button of the command counts when it is a combo box at all; only
  // a help combo box answers.
  auto* combo = DYNAMIC_DOWNCAST(CKitToolbarComboBoxButton, GetButton(CommandToIndex(m_nHelpComboId)));
  return combo ? DYNAMIC_DOWNCAST(CHelpComboBoxButton, combo) : nullptr;
}

int CKitMenuBar::FindDropIndex(CPoint point, CRect& rectDrag) const {
  int index = CKitToolBar::FindDropIndex(point, rectDrag);
  if (m_bChildMaximized && index >= 0) {
    // A drop at 0 would put the item in front of the child's system-menu button, so it is refused.
    if (index == 0 && m_hChildSysMenu) return -1;
    // With 9 buttons, a chevron and 3 window buttons this is 5: a drop at 7 becomes 5, right after
    // the last menu item.
    const int firstChildButton = GetCount() - (m_pCustomizeButton ? 1 : 0) - m_nChildButtons;
    if (index > firstChildButton) index = firstChildButton;
    if (m_nChildButtons > 0 && index == firstChildButton && firstChildButton > 0) {
      // The mark stands after the last menu item, not at the child's buttons.
      const CRect last = GetButton(firstChildButton - 1)->Rect();
      CRect mark;
      const int again = CKitToolBar::FindDropIndex(CPoint(last.right, last.CenterPoint().y), mark);
      NV_ASSERT(again == index, "the last menu item's right edge drops at the first child button");
      rectDrag = mark;
    }
  }
  if (CHelpComboBoxButton* help = FindHelpComboBox()) {
    const int at = ButtonToIndex(help);
    // Nothing is to be dropped behind the help combo box, so its index is the upper limit.
    if (at >= 0 && at < index) index = at;
  }
  return index;
}

void CKitMenuBar::PositionButtons() {
  CHelpComboBoxButton* help = FindHelpComboBox();
  // Hidden while the base places the other buttons; its own place is worked out afterwards from
  // the right edge.
  if (help) help->Show(FALSE);
  CKitToolBar::PositionButtons();
  if (!GetSafeHwnd()) return;
  const BOOL horz = (GetCurrentAlignment() & CBRS_ORIENT_HORZ) != 0;
  CRect client;
  GetClientRect(client);
  int x = client.right;
  // x becomes the left edge of the window buttons, or stays at the client's right edge when there
  // are none; the combo box ends there.
  if (m_bChildMaximized) x = PositionChildButtons(client, horz);
  if (help) {
    help->Show(TRUE);
    CRect rect = help->Rect();
    if (horz) {
      rect.left = x - (m_nHelpComboWidth > 0 ? m_nHelpComboWidth : help->m_nWidth);
      rect.right = x;
    } else {
      rect.SetRectEmpty();
    }
    help->SetRect(rect);
  }
}

int CKitMenuBar::PositionChildButtons(const CRect& client, BOOL horz) {
  int x = client.right;
  CRect r = client;
  if (!horz) {
    CRect allowance(0, 0, 0, 0);
    CalcInsideRect(allowance, FALSE);
    r.bottom += allowance.Height();
  }
  r.left = r.right - m_sizeChildButton.cx;
  r.top = r.bottom - m_sizeChildButton.cy;
  // Centres the button in the bar: with a client height of 24 and a button height of 18, its top
  // lies 3 below the client's top.
  if (horz) r.OffsetRect(0, -(r.top - (client.top + (client.Height() - m_sizeChildButton.cy) / 2)));
  int at = GetCount() - 1;
  if (m_pCustomizeButton) at = ButtonToIndex(m_pCustomizeButton) - 1;
  // Going back from the last button puts close at the right end, or at the bottom of a vertical
  // bar. In a horizontal client 300 wide, buttons 18 wide start at 282, 263 and 244, and 244 is
  // returned.
  for (int i = 0; i < m_nChildButtons && at >= 0; ++i, --at) {
    CKitToolbarButton* button = GetButton(at);
    NV_ASSERT(IsChildButton(button), "the child window buttons end the bar");
    button->SetRect(r);
    x = r.left;
    if (horz)
      r.OffsetRect(-(m_sizeChildButton.cx + 1), 0);
    else
      r.OffsetRect(0, -(m_sizeChildButton.cy + 1));
  }
  return x;
}

int CKitMenuBar::GetFloatPopupDirection(CKitToolbarMenuButton* pButton) {
  const int index = ButtonToIndex(pButton);
  if (index < 0 || !IsFloating()) return -1;
  BOOL rows = FALSE;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;)
    if (static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos))->m_bRowBreak) rows = TRUE;
  // Only a floating bar with a row break gets past this point. With buttons 0 to 4 and a break on
  // 2, buttons 0 and 3 start a row and give 4, button 1 gives 2, button 2 gives 3 and button 4
  // gives 1.
  if (!rows) return -1;
  int row = 0;
  BOOL rowStart = TRUE;
  for (int i = 0; i < GetCount(); ++i) {
    CKitToolbarButton* button = GetButton(i);
    if (i == index) {
      if (button->m_bRowBreak) return 3;
      if (rowStart) return 4;
      return row > 0 ? 1 : 2;
    }
    rowStart = button->m_bRowBreak;
    if (button->m_bRowBreak) ++row;
  }
  return -1;
}

INT_PTR CKitMenuBar::OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const {
  CKitToolbarButton* button = GetButton(const_cast<CKitMenuBar*>(this)->HitTest(point));
  // Menu titles show no tool tip; -1 tells MFC that nothing was hit.
  if (!button || button->IsKindOf(RUNTIME_CLASS(CKitToolbarMenuButton))) return -1;
  return CKitToolBar::OnToolHitTest(point, pTI);
}

// ---------------------------------------------------------------- keyboard and mouse

void CKitMenuBar::OnSetFocus(CWnd* pOldWnd) {
  CKitToolBar::OnSetFocus(pOldWnd);
  if (GetDroppedDownMenu()) return;
  if (CWnd* owner = GetOwner()) owner->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  if (m_iHotButton < 0) {
    // The child's system-menu button is passed over, so the keyboard starts at the first title.
    const int first = (m_bChildMaximized && IsSystemMenuButton(0)) ? 1 : 0;
    if (first < GetCount()) {
      m_iHotButton = first;
      InvalidateButton(first);
    }
  }
}

CKitPopupMenu* CKitMenuBar::GetOpenPopupChainEnd() const {
  CKitToolbarMenuButton* open = GetDroppedDownMenu();
  CKitPopupMenu* popup = open ? open->GetPopupMenu() : nullptr;
  // Follows the open submenus level by level to the deepest popup that has a window, which is the
  // one that gets the keys.
  while (popup && popup->GetSafeHwnd()) {
    CKitToolbarMenuButton* deeper = popup->GetMenuBar()->GetDroppedDownMenu();
    if (!deeper || !deeper->GetPopupMenu() || !deeper->GetPopupMenu()->GetSafeHwnd()) break;
    popup = deeper->GetPopupMenu();
  }
  return popup && popup->GetSafeHwnd() ? popup : nullptr;
}

BOOL CKitMenuBar::TranslateFrameKeys(MSG* pMsg) {
  if (!GetSafeHwnd() || !IsWindowVisible()) return FALSE;
  // Popups never take the focus: while one is open its keys come here.
  if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) {
    if (CKitPopupMenu* popup = GetOpenPopupChainEnd()) {
      // Alt alone closes the popup instead of being passed to it as a key.
      if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_MENU) {
        popup->CloseMenu(FALSE);
        return TRUE;
      }
      // A WM_SYSKEYDOWN also goes on as WM_KEYDOWN, so a letter pressed with Alt reaches the popup
      // like the plain letter.
      popup->SendMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
      return TRUE;
    }
  }
  // Alt with a letter opens that title; F10 gives the bar the focus.
  if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam != VK_MENU && (pMsg->lParam & (1 << 29))) {
    // Bit 29 of lParam is set while Alt is held. F10 alone also comes as WM_SYSKEYDOWN, but with
    // that bit clear, and so gets to the test further down.
    if (m_mapMnemonics.IsEmpty()) RebuildMnemonics();
    if (::GetFocus() != GetSafeHwnd()) SetFocus();
    return ProcessMnemonic(static_cast<UINT>(pMsg->wParam));
  }
  if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F10) {
    SetFocus();
    return TRUE;
  }
  return FALSE;
}

BOOL CKitMenuBar::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN) return CKitToolBar::PreTranslateMessage(pMsg);
  if (GetDroppedDownMenu()) {
    if (TranslateFrameKeys(pMsg)) return TRUE;
    // This goes past CKitToolBar, so its own key handling does not see the key while a menu is
    // open.
    return CKitBaseToolBar::PreTranslateMessage(pMsg);
  }
  const int n = GetCount() - (m_bChildMaximized ? m_nChildButtons : 0);
  if (m_iHotButton < 0 || m_iHotButton >= n) return CKitToolBar::PreTranslateMessage(pMsg);
  UINT key = static_cast<UINT>(pMsg->wParam);
  // On a right-to-left bar the next higher index lies to the left, so the two arrow keys change
  // places.
  if (GetExStyle() & WS_EX_LAYOUTRTL) {
    if (key == VK_LEFT)
      key = VK_RIGHT;
    else if (key == VK_RIGHT)
      key = VK_LEFT;
  }
  CKitToolbarButton* hot = GetButton(m_iHotButton);
  switch (key) {
    case VK_RETURN:
      // A button that has no menu to drop down runs its command instead.
      if (!DropDownMenu(hot)) InvokeCommand(hot);
      return TRUE;
    case VK_ESCAPE:
      ReleasePressedButton();
      RestoreFocus();
      m_bShowAllCommands = FALSE;
      return CKitToolBar::PreTranslateMessage(pMsg);
    case VK_LEFT:
    case VK_RIGHT: {
      const int old = m_iHotButton;
      // The two ends are joined: with n at 5, Left from 0 goes to 4 and Right from 4 goes to 0.
      m_iHotButton = key == VK_LEFT ? (old == 0 ? n - 1 : old - 1) : (old == n - 1 ? 0 : old + 1);
      InvalidateButton(old);
      InvalidateButton(m_iHotButton);
      UpdateWindow();
      // The window focus does not move between buttons, so this event is what tells screen readers
      // about the new hot button.
      globalData.NotifyWinEvent(EVENT_OBJECT_FOCUS, GetSafeHwnd(), OBJID_CLIENT, m_iHotButton);
      return CKitToolBar::PreTranslateMessage(pMsg);
    }
    case VK_DOWN:
      DropDownMenu(hot);
      return TRUE;
    default:
      // Ctrl with a letter is an accelerator, not the letter of a title.
      if (::GetKeyState(VK_CONTROL) >= 0 && ProcessMnemonic(key)) return TRUE;
      return CKitToolBar::PreTranslateMessage(pMsg);
  }
}

void CKitMenuBar::OpenMenuButton(int iButton) {
  CKitToolBar::OpenMenuButton(iButton);
  if (!GetSafeHwnd()) return;
  // A wait started for an earlier menu must not reach this one. An open menu gets 5000 ms until
  // OnTimer may show all its commands; with none open, a double click's request for full menus
  // ends.
  KillTimer(kTimerShowAll);
  if (GetDroppedDownMenu())
    SetTimer(kTimerShowAll, 5000, nullptr);
  else
    m_bShowAllCommands = FALSE;
}

void CKitMenuBar::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimerShowAll) {
    int index = -1;
    CKitToolbarMenuButton* open = GetDroppedDownMenu(&index);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // The menu is filled up only while the pointer still rests on its title.
    if (open && open->m_pOpenPopup && open->Rect().PtInRect(cursor) &&
        !open->m_pOpenPopup->GetMenuBar()->IsAllCommandsShown())
      open->m_pOpenPopup->ShowAllCommands();
    // Makes the wait a single one; otherwise the timer would fire again every 5 seconds.
    KillTimer(kTimerShowAll);
  }
  Default();
}

void CKitMenuBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // Tested before the base call, because a double click on that button can close the child and so
  // take the button off the bar.
  const BOOL onSysMenu = IsSystemMenuButton(HitTest(point));
  CKitToolBar::OnLButtonDblClk(nFlags, point);
  if (onSysMenu || IsShowAllCommands() || GetCustomizeModeFlag() || !GetSafeHwnd()) return;
  const int index = HitTest(point);
  auto* button = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, GetButton(index));
  if (!button || IsSysMenuButton(button)) return;
  // Set before OnClick, so that IsShowAllCommands already answers TRUE when the menu opens again.
  m_bShowAllCommands = TRUE;
  button->OnCancelMode();
  if (!(button->m_nStyle & TBBS_DISABLED) && button->OnClick(this, FALSE)) {
    OpenMenuButton(index);
    InvalidateButton(index);
    UpdateWindow();
  }
}

void CKitMenuBar::OnSettingChange(UINT uFlags, LPCSTR lpszSection) {
  CKitToolBar::OnSettingChange(uFlags, lpszSection);
  // The system's menu sizes may have changed with the settings, so the window buttons are measured
  // again.
  CalcChildButtonSize();
  Invalidate();
  UpdateWindow();
}

LRESULT CKitMenuBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETOBJECT) return OnGetObject(wParam, lParam);
  if (message == AccHitTestMessage()) return OnAccHitTest(wParam, lParam);
  return CKitToolBar::WindowProc(message, wParam, lParam);
}

LRESULT CKitMenuBar::OnGetObject(WPARAM wParam, LPARAM lParam) {
  // Only requests for the client area are answered, and only with accessibility support on; 0
  // means there is no object to give.
  if (static_cast<LONG>(lParam) != OBJID_CLIENT || !globalData.IsAccessibilitySupport()) return 0;
  if (KitGetTopLevelFrame(this) == nullptr) return 0;
  // The request as the accessibility service reads it: five 32-bit fields.
  struct {
    DWORD bar, wParam, lParam, one, menu;
  } request{static_cast<DWORD>(reinterpret_cast<UINT_PTR>(this)), static_cast<DWORD>(wParam),
            static_cast<DWORD>(lParam), 1, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(::GetMenu(GetSafeHwnd())))};
  return globalData.GetAccObjectResult(&request, reinterpret_cast<LPARAM>(m_pAccObject));
}

LRESULT CKitMenuBar::OnAccHitTest(WPARAM, LPARAM lParam) {
  // Signed: points left of or above the primary monitor are negative.
  CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  ScreenToClient(&point);
  return HitTest(point);
}

// ---------------------------------------------------------------- child window buttons

CKitToolbarMenuButtonsButton::CKitToolbarMenuButtonsButton(UINT uiCmdId) : m_nSystemCommand(uiCmdId) {
  NV_ASSERT(uiCmdId == SC_MINIMIZE || uiCmdId == SC_RESTORE || uiCmdId == SC_CLOSE, "a window command");
}

void CKitToolbarMenuButtonsButton::Serialize(CArchive& ar) {
  // A saved state that names one is damage, not a reason to stop.
  if (ar.IsLoading()) AfxThrowArchiveException(CArchiveException::badClass);
  NV_ASSERT(FALSE, "window buttons are never archived");
}

void CKitToolbarMenuButtonsButton::CopyFrom(const CKitToolbarButton& src) {
  // AddChildButtons inserts copies of a temporary button, so the command has to be carried over as
  // well.
  CKitToolbarButton::CopyFrom(src);
  if (const auto* other = DYNAMIC_DOWNCAST(CKitToolbarMenuButtonsButton, const_cast<CKitToolbarButton*>(&src)))
    m_nSystemCommand = other->m_nSystemCommand;
}

void CKitToolbarMenuButtonsButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages*, BOOL, BOOL,
                                          BOOL bHighlight, BOOL, BOOL) {
  CKitVisualManager::GetInstance()->OnDrawMenuSystemButton(pDC, rect, m_nSystemCommand, m_nStyle, bHighlight);
}

SIZE CKitToolbarMenuButtonsButton::CalculateSize(CDC*, const CSize&, BOOL) {
  return CSize(::GetSystemMetrics(SM_CXMENUSIZE), ::GetSystemMetrics(SM_CYMENUSIZE));
}

CKitToolbarSystemMenuButton::CKitToolbarSystemMenuButton(HMENU hSystemMenu, HICON hSystemIcon)
    : CKitToolbarMenuButton(0, hSystemMenu, -1) {
  // The base built the items from the system menu; the handle is kept to
  // read the live states when the popup opens.
  m_hChildIcon = hSystemIcon;
  m_hChildMenu = hSystemMenu;
}

void CKitToolbarSystemMenuButton::Serialize(CArchive& ar) {
  if (ar.IsLoading()) AfxThrowArchiveException(CArchiveException::badClass);
  NV_ASSERT(FALSE, "the system-menu button is never archived");
}

void CKitToolbarSystemMenuButton::CopyFrom(const CKitToolbarButton& src) {
  // The base does not know the icon or the live menu handle; without them the copy could neither
  // draw itself nor read the item states.
  CKitToolbarMenuButton::CopyFrom(src);
  if (const auto* other = DYNAMIC_DOWNCAST(CKitToolbarSystemMenuButton, const_cast<CKitToolbarButton*>(&src))) {
    m_hChildIcon = other->m_hChildIcon;
    m_hChildMenu = other->m_hChildMenu;
  }
}

int CKitToolbarSystemMenuButton::CreateFromMenu(HMENU hMenu) {
  // The items were built once by the constructor; afterwards only the
  // handle is kept, to read the live states when the popup opens.
  m_hChildMenu = hMenu;
  return static_cast<int>(m_lstSubItems.GetCount());
}

HMENU CKitToolbarSystemMenuButton::CreateMenu() const {
  NV_ASSERT(m_hChildMenu != nullptr, "the child's system menu is known");
  // The base makes the popup from the stored items. The live menu is then read by position but its
  // states are set by id, so the order of the two may differ. An item with both the disabled and
  // greyed bits ends greyed, as that call comes last.
  HMENU menu = CKitToolbarMenuButton::CreateMenu();
  if (!menu || !m_hChildMenu) return menu;
  const int count = ::GetMenuItemCount(m_hChildMenu);
  for (int i = 0; i < count; ++i) {
    const UINT id = ::GetMenuItemID(m_hChildMenu, i);
    const UINT state = ::GetMenuState(m_hChildMenu, i, MF_BYPOSITION);
    if (state & MF_CHECKED) ::CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED);
    if (state & MF_DISABLED) ::EnableMenuItem(menu, id, MF_BYCOMMAND | MF_DISABLED);
    if (state & MF_GRAYED) ::EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
  }
  return menu;
}

void CKitToolbarSystemMenuButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages*, BOOL, BOOL, BOOL, BOOL,
                                         BOOL) {
  if (!m_hChildIcon) return;
  const int cx = ::GetSystemMetrics(SM_CXMENUSIZE), cy = ::GetSystemMetrics(SM_CYMENUSIZE);
  ::DrawIconEx(pDC->GetSafeHdc(), rect.left, rect.top + (rect.Height() - cy) / 2, m_hChildIcon, cx, cy, 0, nullptr,
               DI_NORMAL);
}

SIZE CKitToolbarSystemMenuButton::CalculateSize(CDC*, const CSize& sizeDefault, BOOL) {
  return CSize(::GetSystemMetrics(SM_CXMENUSIZE), sizeDefault.cy);
}

void CKitToolbarSystemMenuButton::OnDblClk(CWnd* pWnd) {
  // While customizing, a double click must not close a window.
  if (CKitToolBar::GetCustomizeModeFlag()) return;
  NV_ASSERT(pWnd != nullptr, "a double click comes from a bar");
  OnCancelMode();
  CFrameWnd* frame = KitGetParentFrame(pWnd);
  // A floating bar sits in a mini frame, whose parent is the frame that holds the MDI children.
  if (frame && frame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd))) frame = frame->GetParentFrame();
  auto* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, frame);
  if (!mdi) return;
  CMDIChildWnd* child = mdi->MDIGetActive();
  if (!child) return;
  if (CMenu* sysMenu = child->GetSystemMenu(FALSE)) {
    MENUITEMINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE;
    // The system menu's close item is greyed, so the double click must not close the child either.
    if (::GetMenuItemInfo(sysMenu->GetSafeHmenu(), SC_CLOSE, FALSE, &info) && (info.fState & MFS_GRAYED)) return;
  }
  child->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CKitToolbarSystemMenuButton::OnCancelMode() {
  if (m_pOpenPopup && m_pOpenPopup->GetSafeHwnd()) {
    // A popup that is running a command stays open, and m_pOpenPopup keeps pointing to it.
    if (m_pOpenPopup->IsInCommand()) return;
    m_pOpenPopup->WriteBackToParentButton();
    // Cleared before CloseMenu so that closing this popup does not close its parent too.
    m_pOpenPopup->m_bCloseParentOnDestroy = FALSE;
    m_pOpenPopup->CloseMenu(FALSE);
  }
  m_pOpenPopup = nullptr;
  m_bClosePending = FALSE;
}
