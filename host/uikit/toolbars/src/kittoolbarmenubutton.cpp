// Menu buttons: the sub-item tree and its Windows menu form, the archive,
// opening and closing the popup, and the show-all item.
#include "kittoolbarmenubutton.h"

#include <win/assert.h>

#include <cstdlib>
#include <cstring>

#include "kitcommandmanager.h"
#include "kitglobals.h"
#include "kitmenubar.h"
#include "kitmenulinks.h"
#include "kitpopupmenu.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"
#include "kittoolbarsneeds.h"
#include "kitworkspacelink.h"
#include "menuhash.h"
#include "menuimages.h"

// Keeps a tree of sub-items under a menu button and turns it into a Windows menu and back, which
// is also how the copy constructor clones the tree. A click passes from OnClick, which tells
// command from drop-down, to TogglePopup and on to OpenPopupMenu, which builds a fresh menu with
// CreateMenu and hands it to a popup. While the popup is open, button and popup point at each
// other through m_pOpenPopup and m_pParentButton, so the side that goes first has to cut the link.
// The show-all item uses the same parent bar and timer, but expands the menu it sits in instead of
// opening one of its own.
IMPLEMENT_SERIAL(CKitToolbarMenuButton, CKitToolbarButton, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_DYNCREATE(CKitShowAllButton, CKitToolbarMenuButton)

namespace {

constexpr int kDataVersionGrid = 0x6051F;
constexpr int kDataVersionWithoutGrid = 0x70000;

// Both bar tests accept null, so a button without a parent bar counts as being on neither kind.
bool IsMenuBar(const CWnd* pWnd) { return pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CKitMenuBar)); }
bool IsPopupBar(const CWnd* pWnd) { return pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CKitPopupMenuBar)); }
// Two values are not commands: 0 is a separator, and (UINT)-1 is what GetMenuItemID gives for an
// item that opens a submenu.
bool IsCommand(UINT id) { return id != 0 && id != (UINT)-1; }

}  // namespace

// ---------------------------------------------------------------- life

CKitToolbarMenuButton::CKitToolbarMenuButton() { InitFields(); }

// The handle is only read and stays the caller's; a null or invalid one gives a button without
// sub-items.
CKitToolbarMenuButton::CKitToolbarMenuButton(UINT uiID, HMENU hMenu, int iImage, LPCTSTR lpszText,
                                             BOOL bUserButton) {
  InitFields();
  m_nID = uiID;
  m_bUserImage = bUserButton;
  SetImage(iImage);
  m_strText = lpszText ? lpszText : "";
  CreateFromMenu(hMenu);
}

// The sub-items are cloned by way of a temporary Windows menu, so they carry over just what a menu
// can hold: ID, text, break, disabled and default state, and the tear-off ID inside the caption.
// CopyFrom works item by item instead and keeps fields such as m_bRadioItem as well.
CKitToolbarMenuButton::CKitToolbarMenuButton(const CKitToolbarMenuButton& src) : CKitToolbarButton() {
  InitFields();
  m_nID = src.m_nID;
  m_nStyle = src.m_nStyle;
  m_bUserImage = src.m_bUserImage;
  SetImage(src.GetImageIndex());
  m_strText = src.m_strText;
  m_bShowText = src.m_bShowText;
  m_bShowImage = src.m_bShowImage;
  m_bFromCommandList = FALSE;
  m_bShowArrow = src.m_bShowArrow;
  m_bInPopupMenu = src.m_bInPopupMenu;
  m_bDefaultItem = src.m_bDefaultItem;
  m_bAlwaysDropDown = src.m_bAlwaysDropDown;
  m_bRadioItem = src.m_bRadioItem;
  // This goes through SetTearOffId and not a plain assignment, so that the tear-off link hears
  // that the ID is in use.
  SetTearOffId(src.m_uiTearOffBarID);
  // A plain command without sub-items gives no menu, and there is then nothing to clone.
  if (HMENU menu = src.CreateMenu()) {
    CreateFromMenu(menu);
    ::DestroyMenu(menu);
  }
  m_bSubItemsGrid = src.m_bSubItemsGrid;
  m_nGridRows = src.m_nGridRows;
  m_bArrowDownInMenu = src.m_bArrowDownInMenu;
  m_bOpenAtRight = src.m_bOpenAtRight;
}

CKitToolbarMenuButton::~CKitToolbarMenuButton() {
  // The popup lives on and closes by itself; it must not reach back.
  if (m_pOpenPopup) m_pOpenPopup->m_pParentButton = nullptr;
  // Deleting a sub-item runs this same destructor for it, so its own popup link and tear-off ID
  // are let go on the way down the tree.
  DeleteSubItems();
  if (m_uiTearOffBarID != 0) {
    if (CKitTearOffLink* tearOff = CKitTearOffLink::Get()) tearOff->SetInUse(m_uiTearOffBarID, FALSE);
  }
}

// Must run before SetTearOffId, which compares the new ID with the old m_uiTearOffBarID and would
// otherwise read an undefined value.
void CKitToolbarMenuButton::InitFields() {
  m_bShowArrow = FALSE;
  m_bInPopupMenu = FALSE;
  m_pOpenPopup = nullptr;
  m_pParentBar = nullptr;
  m_bDefaultItem = FALSE;
  m_bArrowPartClicked = FALSE;
  m_bHorzLayout = TRUE;
  m_bClosePending = FALSE;
  m_bAlwaysDropDown = FALSE;
  m_uiTearOffBarID = 0;
  m_bRadioItem = FALSE;
  m_pCommandWnd = nullptr;
  m_bSubItemsGrid = FALSE;
  m_nGridRows = 1;
  m_bArrowDownInMenu = FALSE;
  m_bOpenAtRight = FALSE;
}

void CKitToolbarMenuButton::DeleteSubItems() {
  while (!m_lstSubItems.IsEmpty()) delete m_lstSubItems.RemoveHead();
}

// The old ID is released before the new one is claimed: going from 5 to 7 reports 5 as free and
// then 7 as used, while setting 7 again reports nothing. The number is kept even when there is no
// tear-off link to tell.
void CKitToolbarMenuButton::SetTearOffId(UINT uiBarID) {
  if (uiBarID == m_uiTearOffBarID) return;
  if (CKitTearOffLink* tearOff = CKitTearOffLink::Get()) {
    if (m_uiTearOffBarID != 0) tearOff->SetInUse(m_uiTearOffBarID, FALSE);
    if (uiBarID != 0) tearOff->SetInUse(uiBarID, TRUE);
  }
  m_uiTearOffBarID = uiBarID;
}

void CKitToolbarMenuButton::SetSubItemsGrid(BOOL bGrid, int nRows) {
  NV_ASSERT(m_pOpenPopup == nullptr, "the grid mode changes while the popup is closed");
  m_bSubItemsGrid = bGrid;
  m_nGridRows = nRows;
}

// A deep copy. When the source is not a menu button, just the base part is copied and the present
// sub-items stay.
void CKitToolbarMenuButton::CopyFrom(const CKitToolbarButton& s) {
  CKitToolbarButton::CopyFrom(s);
  const auto* src = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, const_cast<CKitToolbarButton*>(&s));
  if (!src) return;
  m_bDefaultItem = src->m_bDefaultItem;
  m_bAlwaysDropDown = src->m_bAlwaysDropDown;
  m_bRadioItem = src->m_bRadioItem;
  m_pCommandWnd = src->m_pCommandWnd;
  m_bSubItemsGrid = src->m_bSubItemsGrid;
  m_nGridRows = src->m_nGridRows;
  m_bArrowDownInMenu = src->m_bArrowDownInMenu;
  m_bOpenAtRight = src->m_bOpenAtRight;
  m_bToolBarOptions = src->m_bToolBarOptions;
  SetTearOffId(src->m_uiTearOffBarID);
  DeleteSubItems();
  for (POSITION pos = src->m_lstSubItems.GetHeadPosition(); pos;) {
    auto* item = static_cast<CKitToolbarMenuButton*>(src->m_lstSubItems.GetNext(pos));
    // The new item takes the run-time class of its source, so a derived item stays what it was;
    // nested levels follow through CopyFrom on the copy. An item whose class cannot be created is
    // left out.
    auto* copy = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, item->GetRuntimeClass()->CreateObject());
    if (!copy) continue;
    copy->CopyFrom(*item);
    m_lstSubItems.AddTail(copy);
  }
}

// Two buttons match when their IDs are equal and their sub-items match pairwise in the same order,
// down the tree. Captions and styles play no part here: two buttons with ID 100 and the same three
// sub-items are equal even if their texts differ. The counts are compared first, so both walks end
// together.
BOOL CKitToolbarMenuButton::CompareWith(const CKitToolbarButton& o) const {
  if (m_nID != o.m_nID) return FALSE;
  const auto* other = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, const_cast<CKitToolbarButton*>(&o));
  if (!other || other->m_lstSubItems.GetCount() != m_lstSubItems.GetCount()) return FALSE;
  POSITION a = m_lstSubItems.GetHeadPosition(), b = other->m_lstSubItems.GetHeadPosition();
  while (a && b) {
    auto* x = static_cast<CKitToolbarButton*>(m_lstSubItems.GetNext(a));
    auto* y = static_cast<CKitToolbarButton*>(other->m_lstSubItems.GetNext(b));
    if (!x->CompareWith(*y)) return FALSE;
  }
  return TRUE;
}

void CKitToolbarMenuButton::LoadDefaultText() {
  CKitToolbarButton::LoadDefaultText();
  for (POSITION pos = m_lstSubItems.GetHeadPosition(); pos;)
    static_cast<CKitToolbarButton*>(m_lstSubItems.GetNext(pos))->LoadDefaultText();
}

void CKitToolbarMenuButton::SetRadio() {
  m_bRadioItem = TRUE;
  if (m_pParentBar && m_pParentBar->GetSafeHwnd()) {
    CRect image;
    GetImageRect(image);
    m_pParentBar->InvalidateRect(image);
    m_pParentBar->UpdateWindow();
  }
}

// The image strip starts one margin in from the left and is as wide as the image plus another
// margin. With m_rect.left at 10, a margin of 2 and an image 16 wide, it runs from 12 to 30. Top
// and bottom stay those of the whole item.
void CKitToolbarMenuButton::GetImageRect(CRect& rectImage) const {
  const int margin = CKitVisualManager::GetInstance()->GetMenuImageMargin();
  rectImage = m_rect;
  rectImage.left += margin;
  rectImage.right = rectImage.left + CKitToolBar::GetMenuImageSize().cx + margin;
}

void CKitToolbarMenuButton::GetTextOffsets(int& nLeft, int& nRight) {
  nLeft = CKitToolBar::GetMenuImageSize().cx / 2 + 3;
  nRight = CMenuImages::Size().cx;
}

// ---------------------------------------------------------------- Windows menus

int CKitToolbarMenuButton::CreateFromMenu(HMENU hMenu) {
  // The old tree goes before the handle is checked, so a null or invalid menu leaves the button
  // empty and returns 0.
  DeleteSubItems();
  if (!hMenu || !::IsMenu(hMenu)) return 0;
  // FALSE asks for an ID and not a position, and GMDI_USEDISABLED lets a disabled item be the
  // default. The answer is -1 when the menu has none.
  const UINT defaultId = ::GetMenuDefaultItem(hMenu, FALSE, GMDI_USEDISABLED);
  const int count = ::GetMenuItemCount(hMenu);
  for (int i = 0; i < count; ++i) {
    // Sub-items get the run-time class of this button, so a derived menu button grows a tree of
    // its own kind. Called from a constructor of this class, GetRuntimeClass still gives
    // CKitToolbarMenuButton, whatever is being built.
    auto* item = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, GetRuntimeClass()->CreateObject());
    if (!item) break;
    item->m_nID = ::GetMenuItemID(hMenu, i);
    // The size passed below includes the closing zero, so at most 511 characters of a caption are
    // kept.
    char text[512] = {};
    ::GetMenuString(hMenu, i, text, sizeof(text), MF_BYPOSITION);
    item->m_strText = text;
    // The item opens a submenu. Its caption may carry a tear-off ID, which CreateMenu puts there
    // with BuildTearOffCaption, so the two forms must agree.
    if (item->m_nID == (UINT)-1) {
      if (CKitTearOffLink* tearOff = CKitTearOffLink::Get())
        item->SetTearOffId(tearOff->ParseTearOffCaption(item->m_strText));
      if (HMENU sub = ::GetSubMenu(hMenu, i)) item->CreateFromMenu(sub);
    } else if (defaultId != (UINT)-1 && item->m_nID == defaultId && item->m_nID != 0) {
      item->m_bDefaultItem = TRUE;
    }
    // For a submenu the high byte of this value holds its item count, but the flags tested below
    // lie in the low byte and are not disturbed by it.
    const UINT state = ::GetMenuState(hMenu, i, MF_BYPOSITION);
    if (state & MF_MENUBREAK) item->m_nStyle |= TBBS_BREAK;
    if (state & (MF_GRAYED | MF_DISABLED)) item->m_nStyle |= TBBS_DISABLED;
    m_lstSubItems.AddTail(item);
  }
  return static_cast<int>(m_lstSubItems.GetCount());
}

HMENU CKitToolbarMenuButton::CreateMenu() const {
  // A plain command has no menu. A button with ID 0 or -1, or one that always drops down, gets a
  // menu even without sub-items, so a handle does not prove that there is anything in it.
  if (m_lstSubItems.IsEmpty() && IsCommand(m_nID) && !m_bAlwaysDropDown) return nullptr;
  HMENU menu = ::CreatePopupMenu();
  if (!menu) {
    TRACE("%s", "CKitToolbarMenuButton::CreateMenu (): Can't create popup menu!\n");
    return nullptr;
  }
  UINT defaultId = 0;
  BOOL hasDefault = FALSE;
  for (POSITION pos = m_lstSubItems.GetHeadPosition(); pos;) {
    auto* item = static_cast<CKitToolbarMenuButton*>(m_lstSubItems.GetNext(pos));
    UINT flags = 0;
    if (item->m_nStyle & TBBS_BREAK) flags |= MF_MENUBREAK;
    if (item->m_nStyle & TBBS_DISABLED) flags |= MF_DISABLED;
    if (item->IsTearOffMenu()) flags |= MF_MENUBARBREAK;
    BOOL ok = TRUE;
    if (item->m_nID == 0) {
      ok = ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else if (item->m_nID == (UINT)-1) {
      HMENU sub = item->CreateMenu();
      // The tear-off mark goes into a copy of the caption, so the button's own text stays as it
      // is.
      CString text = item->m_strText;
      if (item->m_uiTearOffBarID != 0) {
        if (CKitTearOffLink* tearOff = CKitTearOffLink::Get()) tearOff->BuildTearOffCaption(item->m_uiTearOffBarID, text);
      }
      // Once AppendMenu succeeds, the submenu belongs to the menu and is destroyed with it. Until
      // then it belongs to this loop, which is why it is destroyed here only on failure.
      ok = sub != nullptr && ::AppendMenu(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text);
      if (!ok && sub) ::DestroyMenu(sub);
    } else {
      ok = ::AppendMenu(menu, flags | MF_STRING, item->m_nID, item->m_strText);
      if (ok && item->m_bDefaultItem) {
        defaultId = item->m_nID;
        hasDefault = TRUE;
      }
    }
    // One item that cannot be added fails the whole menu; the caller gets null and never a menu
    // with gaps.
    if (!ok) {
      TRACE("CKitToolbarMenuButton::CreateMenu (): Can't add menu item: %d\n Last error = %x\n", item->m_nID,
            ::GetLastError());
      ::DestroyMenu(menu);
      return nullptr;
    }
  }
  if (hasDefault) ::SetMenuDefaultItem(menu, defaultId, FALSE);
  return menu;
}

// ---------------------------------------------------------------- archive

bool CKitToolbarMenuButton::ArchivesGrid() {
  // The same test on writing and on reading: a field written must be read
  // back, or every button after it is read from the wrong place. State of
  // the framework's version 7.0.0 has no grid fields: such state loads with
  // its buttons (and is never written again at that version).
  if (g_menuHash.IsActive()) return true;
  CKitWorkspaceLink* workspace = CKitWorkspaceLink::Get();
  if (workspace == nullptr) return false;
  const int version = workspace->GetDataVersion();
  // By these bounds 0x6051F has no grid fields, 0x60520 has them, 0x70000 has none and 0x70001 has
  // them again.
  return version > kDataVersionGrid && version != kDataVersionWithoutGrid;
}

// Reading follows the order of writing: base part, tear-off ID, the two grid values where
// ArchivesGrid allows them, then the sub-items, which come back through this method. A new field
// needs the same test on both sides.
void CKitToolbarMenuButton::Serialize(CArchive& ar) {
  CKitToolbarButton::Serialize(ar);
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_uiTearOffBarID);
    if (ArchivesGrid()) ar << static_cast<LONG>(m_bSubItemsGrid) << static_cast<LONG>(m_nGridRows);
    m_lstSubItems.Serialize(ar);
    return;
  }
  DeleteSubItems();
  DWORD tearOff = 0;
  ar >> tearOff;
  // This also releases the ID the button held before the load.
  SetTearOffId(tearOff);
  if (ArchivesGrid()) {
    LONG grid = 0, rows = 1;
    ar >> grid >> rows;
    m_bSubItemsGrid = grid;
    m_nGridRows = rows;
  }
  // Each item is the button's own: an item named twice, or one that names
  // a button around it, would be freed twice (or hold itself).
  m_lstSubItems.SerializeOwned(ar);
  // Only menu buttons may sit in the tree.
  for (POSITION pos = m_lstSubItems.GetHeadPosition(); pos;) {
    // GetNext moves pos on before RemoveAt frees the node, so the walk can continue after a
    // removal.
    POSITION at = pos;
    CObject* item = m_lstSubItems.GetNext(pos);
    // CopyFrom and CreateMenu cast the items without a check, so nothing of another class may stay
    // in the list. A null item is dropped here too.
    if (!DYNAMIC_DOWNCAST(CKitToolbarMenuButton, item)) {
      m_lstSubItems.RemoveAt(at);
      delete item;
    }
  }
}

// ---------------------------------------------------------------- bars and popups

void CKitToolbarMenuButton::OnParentChanged(CWnd* pWndParent) {
  // The kind of bar decides what the button shows: on menu bars and popup bars the text without
  // the image, elsewhere the flags it already had. A null parent leaves the display flags alone
  // and just clears m_pParentBar.
  CKitToolbarButton::OnParentChanged(pWndParent);
  if (pWndParent) {
    if (auto* menuBar = DYNAMIC_DOWNCAST(CKitMenuBar, pWndParent)) {
      m_bShowArrow = (m_nID != 0 && !m_lstSubItems.IsEmpty()) || menuBar->IsForceDownArrows();
      m_bShowText = TRUE;
      m_bShowImage = FALSE;
    } else {
      m_bShowArrow = m_nID == 0 || !m_lstSubItems.IsEmpty();
    }
    if (IsPopupBar(pWndParent)) {
      m_bInPopupMenu = TRUE;
      m_bShowText = TRUE;
      m_bShowImage = FALSE;
      m_bShowArrow = m_nID == 0 || !m_lstSubItems.IsEmpty();
    } else {
      m_bInPopupMenu = FALSE;
    }
  }
  m_pParentBar = pWndParent;
}

CKitPopupMenu* CKitToolbarMenuButton::CreatePopupMenu() { return new CKitPopupMenu; }

BOOL CKitToolbarMenuButton::OpenPopupMenu(CWnd* pWnd) {
  if (m_pOpenPopup) return FALSE;
  if (!pWnd) pWnd = m_pParentBar;
  if (!pWnd || !pWnd->GetSafeHwnd()) return FALSE;
  HMENU menu = CreateMenu();
  if (!menu && !IsEmptyMenuAllowed()) return FALSE;
  CKitPopupMenu* popup = CreatePopupMenu();
  if (!popup) {
    if (menu) ::DestroyMenu(menu);
    return FALSE;
  }
  // The field is set before Create, because messages handled while the window is made may already
  // look for the popup or close it. The comparison after Create depends on this.
  m_pOpenPopup = popup;
  // A popup that comes with items of its own needs no Windows menu, so the handle is freed and
  // Create gets null.
  if (popup->GetMenuItemCount() > 0 && menu) {
    ::DestroyMenu(menu);
    menu = nullptr;
  }
  CPoint point;
  int direction = CKitPopupMenu::DROP_DIRECTION_BOTTOM;
  auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, m_pParentBar);
  // From an item of a popup menu the next level opens beside the bar, 1 beyond its edge and 2
  // above the item, on the left when the layout runs right to left. All points are in client
  // coordinates until ClientToScreen below.
  if (IsPopupBar(m_pParentBar)) {
    CRect window;
    m_pParentBar->GetWindowRect(window);
    m_pParentBar->ScreenToClient(window);
    point = CPoint(window.right + 1, m_rect.top - 2);
    direction = CKitPopupMenu::DROP_DIRECTION_RIGHT;
    if (m_pParentBar->GetExStyle() & WS_EX_LAYOUTRTL) {
      point.x = window.left - 1;
      direction = CKitPopupMenu::DROP_DIRECTION_LEFT;
    }
  } else if (!IsMenuBar(m_pParentBar) || (bar && bar->IsHorizontal())) {
    // Below the button the popup overlaps it by 1. For a button from (10, 5) to (60, 27) it opens
    // at (10, 26), or at (58, 26) when right-aligned.
    if (m_bOpenAtRight)
      point = CPoint(m_rect.right - 2, m_rect.top);
    else if (popup->IsRightAligned())
      point = CPoint(m_rect.right - 2, m_rect.bottom - 1);
    else
      point = CPoint(m_rect.left, m_rect.bottom - 1);
  } else {
    point = CPoint(m_rect.right, m_rect.top);
    direction = CKitPopupMenu::DROP_DIRECTION_RIGHT;
  }
  (m_pParentBar ? m_pParentBar : pWnd)->ClientToScreen(&point);
  popup->m_pParentButton = this;
  popup->m_nDropDirection = direction;
  // A failed Create has deleted the popup: only the field is cleared.
  if (!popup->Create(pWnd, point.x, point.y, menu, FALSE, FALSE)) {
    m_pOpenPopup = nullptr;
    return FALSE;
  }
  // Messages during Create may have closed this popup or put another in its place. The local
  // pointer can then be stale, so only the field is looked at.
  if (m_pOpenPopup != popup) return m_pOpenPopup != nullptr;
  // The button's own command window comes first. Otherwise the popup takes over the one of the
  // popup it opens from, so that nested levels report to the same window.
  if (m_pCommandWnd) {
    popup->SetCommandWnd(m_pCommandWnd);
  } else if (auto* parentPopup = DYNAMIC_DOWNCAST(CKitPopupMenu, pWnd->GetParent())) {
    if (parentPopup->GetCommandWnd()) popup->SetCommandWnd(parentPopup->GetCommandWnd());
  }
  return TRUE;
}

// The early FALSE returns leave the click to be handled as an ordinary command. A button without a
// command counts as all arrow; one with a command drops its menu only from the arrow part.
BOOL CKitToolbarMenuButton::OnClick(CWnd* pWnd, BOOL bDelay) {
  m_bArrowPartClicked = FALSE;
  if (m_bShowArrow && !bDelay && !m_bInPopupMenu) {
    if (!IsCommand(m_nID)) {
      m_bArrowPartClicked = TRUE;
    } else {
      CPoint cursor;
      ::GetCursorPos(&cursor);
      if (pWnd && pWnd->GetSafeHwnd()) pWnd->ScreenToClient(&cursor);
      CRect arrow = m_rect;
      const CSize extra = CKitVisualManager::GetInstance()->GetButtonExtraBorder();
      if (m_bOnRegularToolBar && extra != CSize(0, 0)) arrow.DeflateRect(extra.cx / 2 + 1, extra.cy / 2 + 1);
      const int scale = CKitToolBar::IsLargeIcons() ? 2 : 1;
      // The arrow part is the arrow's size plus 2 at the far end. With an arrow 9 wide and a
      // button ending at 100 it starts at 89, or at 80 with large icons, where the arrow counts
      // double.
      if (m_bHorzLayout)
        arrow.left = arrow.right - (scale * CMenuImages::Size().cx + 2);
      else
        arrow.top = arrow.bottom - (scale * CMenuImages::Size().cy + 2);
      m_bArrowPartClicked = arrow.PtInRect(cursor);
      if (!m_bArrowPartClicked) return FALSE;
    }
  }
  // Hovering and clicks inside a popup menu arrive here without an arrow test; a command with no
  // arrow and no forced drop-down has nothing to open.
  if (!m_bArrowPartClicked && IsCommand(m_nID) && !m_bShowArrow && !m_bAlwaysDropDown) return FALSE;
  const BOOL result = TogglePopup(pWnd, bDelay);
  if (m_pParentBar && m_pParentBar->GetSafeHwnd()) {
    CRect area = m_rect;
    const int depth = CKitVisualManager::GetInstance()->GetMenuShadowDepth();
    area.InflateRect(depth, depth);
    m_pParentBar->RedrawWindow(area, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }
  return result;
}

BOOL CKitToolbarMenuButton::TogglePopup(CWnd* pWnd, BOOL bDelay) {
  auto* menuBar = DYNAMIC_DOWNCAST(CKitMenuBar, m_pParentBar);
  BOOL result = TRUE;
  if (m_pOpenPopup) {
    CKitPopupMenu* popup = m_pOpenPopup;
    popup->m_bCloseParentOnDestroy = FALSE;
    // Cleared before the window goes, so code that runs during its destruction finds the button
    // already closed.
    m_pOpenPopup = nullptr;
    if (popup->GetSafeHwnd()) popup->DestroyWindow();
    if (menuBar) menuBar->DropDownButton(nullptr);
  } else {
    auto* popupBar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, m_pParentBar);
    if (bDelay && popupBar && !CKitToolBar::GetCustomizeModeFlag()) {
      // TRUE on this path means that the delay has started, not that a popup is open.
      popupBar->StartPopupMenuTimer(this, 1);
    } else {
      if (menuBar) {
        if (CKitToolbarMenuButton* open = menuBar->GetDroppedDownMenu(); open && open != this) open->OnCancelMode();
        // Hot tracking may have left this index as the one to drop down:
        // the bar is told afresh once the popup is open.
        menuBar->DropDownButton(nullptr);
      }
      if (!OpenPopupMenu(pWnd)) result = FALSE;
    }
    if (menuBar && result) menuBar->DropDownButton(this);
  }
  return result;
}

void CKitToolbarMenuButton::OnCancelMode() {
  if (m_pOpenPopup && m_pOpenPopup->GetSafeHwnd()) {
    CKitPopupMenu* popup = m_pOpenPopup;
    // While the popup is carrying out a command it stays open, and the button keeps its pointer to
    // it.
    if (popup->IsInCommand()) return;
    // Deeper levels are closed first, while the bar holding their buttons still exists. The items
    // are then written back to this button, which has to happen before CloseMenu takes the popup
    // away.
    for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
      if (CKitToolbarButton* item = popup->GetMenuBar()->GetButton(i)) item->OnCancelMode();
    }
    popup->WriteBackToParentButton();
    popup->m_bCloseParentOnDestroy = FALSE;
    popup->CloseMenu(FALSE);
  }
  m_pOpenPopup = nullptr;
  if (m_pParentBar && m_pParentBar->GetSafeHwnd()) {
    CRect area = m_rect;
    const int depth = CKitVisualManager::GetInstance()->GetMenuShadowDepth();
    area.InflateRect(depth, depth);
    m_pParentBar->InvalidateRect(area, TRUE);
    m_pParentBar->UpdateWindow();
  }
  m_bClosePending = FALSE;
}

BOOL CKitToolbarMenuButton::OnBeforeDrag() const {
  if (m_pOpenPopup && m_pOpenPopup->GetSafeHwnd()) {
    m_pOpenPopup->CloseSubMenus();
    // SendMessage returns after the popup has handled the close, so the base class decides on the
    // drag afterwards.
    m_pOpenPopup->SendMessage(WM_CLOSE);
  }
  return CKitToolbarButton::OnBeforeDrag();
}

void CKitToolbarMenuButton::OnAltDragDone() {
  if (!IsPopupBar(m_pParentBar)) return;
  auto* popup = DYNAMIC_DOWNCAST(CKitPopupMenu, m_pParentBar->GetParent());
  while (popup && popup->GetParentPopupMenu()) popup = popup->GetParentPopupMenu();
  // The write-back starts at the outermost popup of the chain, whichever level the drag ended in.
  if (popup) popup->WriteBackToParentButton();
}

// ---------------------------------------------------------------- show-all item

SIZE CKitShowAllButton::CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL /*bHorz*/) {
  return CSize(50, CKitVisualManager::GetInstance()->GetShowAllMenuItemsHeight(pDC, sizeDefault));
}

void CKitShowAllButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* /*pImages*/, BOOL /*bHorz*/,
                               BOOL /*bCustomizeMode*/, BOOL bHighlight, BOOL /*bDrawBorder*/,
                               BOOL /*bGrayDisabledButtons*/) {
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  CKitToolbarsLook* buttonLook = CKitToolbarsLook::GetInstance();
  FillInterior(pDC, rect, bHighlight);
  CRect bar = rect;
  bar.DeflateRect(1, 1);
  const BOOL pressed = (m_nStyle & (TBBS_CHECKED | TBBS_PRESSED)) != 0;
  // Highlight wins over pressed for the face of the item, while the border below tests pressed
  // first.
  const CKitVisualManager::ButtonState state = bHighlight ? CKitVisualManager::ButtonHighlighted
                                               : pressed  ? CKitVisualManager::ButtonPressed
                                                          : CKitVisualManager::ButtonRegular;
  look->OnDrawShowAllMenuItems(pDC, bar, state);
  if (pressed)
    buttonLook->OnDrawButtonBorder(pDC, this, bar, CKitVisualManager::ButtonPressed);
  else if (bHighlight)
    buttonLook->OnDrawButtonBorder(pDC, this, bar, CKitVisualManager::ButtonHighlighted);
}

// A click expands the menu at once. Hovering starts a timer if that option is on, and is reported
// as handled either way.
BOOL CKitShowAllButton::OnClick(CWnd* /*pWnd*/, BOOL bDelay) {
  auto* bar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, m_pParentBar);
  if (!bar) return FALSE;
  if (bDelay) {
    if (CKitMenuBar::IsShowAllMenusAfterDelay()) bar->StartPopupMenuTimer(this, 2);
    return TRUE;
  }
  auto* popup = DYNAMIC_DOWNCAST(CKitPopupMenu, bar->GetParent());
  if (!popup) return FALSE;
  popup->ShowAllCommands();
  return TRUE;
}

INT_PTR CKitShowAllButton::OnToolHitTest(const CWnd* /*pWnd*/, NV_TOOLHIT* pTI) {
  if (!pTI) return 0;
  CString format;
  if (!format.LoadString(16025)) format = "Expand (%s)";
  // The key that expands a menu: Ctrl+Down Arrow.
  CString text;
  text.Format(format, "Ctrl+Down Arrow");
  // The text is allocated with malloc and no pointer to it is kept here, so ownership passes on
  // with pTI.
  pTI->lpszText = static_cast<LPSTR>(malloc(text.GetLength() + 1));
  if (pTI->lpszText) memcpy(pTI->lpszText, static_cast<LPCTSTR>(text), text.GetLength() + 1);
  pTI->uId = 0;
  return 1;
}
