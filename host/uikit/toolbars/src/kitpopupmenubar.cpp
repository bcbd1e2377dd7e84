// The bar inside a popup menu: measuring its columns, laying out the items,
// importing them from a Windows menu (with the rarely used commands folded
// away), the sub-menu delays, the keyboard and the delivery of a chosen
// command.
#include <win/assert.h>

#include <algorithm>

#include "kitcommandmanager.h"
#include "kitcustomizebutton.h"
#include "kitdockinglook.h"
#include "kitglobals.h"
#include "kitkeyboardlink.h"
#include "kitmenubar.h"
#include "kitmenulinks.h"
#include "kitmenusound.h"
#include "kitpopupmenu.h"
#include "kitvisualmanager.h"
#include "kitworkspacelink.h"
#include "menuhash.h"

IMPLEMENT_DYNCREATE(CKitPopupMenuBar, CKitToolBar)

UINT CKitPopupMenuBar::m_nMenuShowDelay = (UINT)-1;
// Shared by all popup bars and set by InvokeMenuCommand: the index of the item last chosen, or -1
// when the command came without a menu item, as with a hidden mnemonic.
int CKitPopupMenuBar::m_nLastCommandIndex = -1;
BOOL CKitPopupMenuBar::m_bHighlightDisabled = FALSE;

namespace {

#ifndef EVENT_OBJECT_FOCUS
constexpr DWORD EVENT_OBJECT_FOCUS = 0x8005;
#endif

// A timer id for this bar's OnTimer, so it must differ from kTimerOpen and kTimerClose, which
// arrive in the same handler.
constexpr UINT kAccTimer = 20;
constexpr UINT kMenuDelayDefault = 500;
// Upper bound in milliseconds for the delay read from the registry; a stored "12000" gives 5000.
constexpr UINT kMenuDelayMax = 5000;

bool IsSeparatorItem(const CKitToolbarButton* button) { return (button->m_nStyle & TBBS_SEPARATOR) != 0; }

// Whether the item has a place on the menu: not a separator, not laid out
// to nothing.
bool IsSelectable(const CKitToolbarButton* button) {
  return !IsSeparatorItem(button) && !button->Rect().IsRectEmpty();
}

// Measuring and layout draw with the menu font on the bar's own DC (the
// screen's while the bar has no window).
class MenuFontDC {
 public:
  explicit MenuFontDC(CWnd* wnd) : wnd_(wnd->GetSafeHwnd()) {
    // Without a window a memory DC compatible with the screen is created, so a menu can be
    // measured before its bar exists. Such a DC must be freed with DeleteDC and a window's with
    // ReleaseDC, which is why the destructor branches on wnd_.
    hdc_ = wnd_ ? ::GetDC(wnd_) : ::CreateCompatibleDC(nullptr);
    // FromHandle gives a temporary CDC that MFC discards in idle time, so this object must stay a
    // local of one call and not be kept across messages.
    dc_ = CDC::FromHandle(hdc_);
    old_ = dc_->SelectObject(&globalData.fontRegular);
  }
  ~MenuFontDC() {
    // The old font goes back before the DC is given up, since globalData.fontRegular must not
    // remain selected in a DC that is released or deleted.
    dc_->SelectObject(old_);
    if (wnd_)
      ::ReleaseDC(wnd_, hdc_);
    else
      ::DeleteDC(hdc_);
  }
  // A copy would release the same DC a second time, so copying is ruled out.
  MenuFontDC(const MenuFontDC&) = delete;
  MenuFontDC& operator=(const MenuFontDC&) = delete;
  CDC* operator->() const { return dc_; }
  CDC* get() const { return dc_; }

 private:
  HWND wnd_;
  HDC hdc_;
  CDC* dc_;
  CFont* old_;
};

}  // namespace

CKitPopupMenuBar::CKitPopupMenuBar() {
  // Menu mode is set before any item is inserted. Unique-id checking is off because a menu may
  // repeat an id; every sub-menu item, for one, is imported with the id -1.
  m_bMenuMode = TRUE;
  m_bVerifyUniqueId = FALSE;
}

CKitPopupMenuBar::~CKitPopupMenuBar() = default;

CKitPopupMenu* CKitPopupMenuBar::GetPopupMenu() const { return m_pPopup; }

CSize CKitPopupMenuBar::GetCurrentMenuImageSize() const {
  // A locked source bar keeps its own image size, which then takes precedence over the common menu
  // image size.
  if (m_pImageSourceBar && m_pImageSourceBar->IsLocked()) return m_pImageSourceBar->GetOwnImageSize();
  return CKitToolBar::GetMenuImageSize();
}

// Reads the user's setting on the first call and caches it in a static for the whole process.
// (UINT)-1 marks "not read yet"; a missing key, a missing value or a value that is not a string
// leaves the default of 500 ms, and that result is cached too.
UINT CKitPopupMenuBar::GetMenuShowDelay() {
  if (m_nMenuShowDelay == (UINT)-1) {
    m_nMenuShowDelay = kMenuDelayDefault;
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      char value[64] = {};
      // One byte fewer than the buffer is offered, so the zeroed last byte still terminates the
      // string when the registry data has no terminator of its own.
      DWORD size = sizeof(value) - 1, type = 0;
      if (::RegQueryValueEx(key, "MenuShowDelay", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
              ERROR_SUCCESS &&
          type == REG_SZ) {
        // Compared unsigned, so negative numbers become the maximum too.
        const UINT delay = static_cast<UINT>(atol(value));
        m_nMenuShowDelay = delay > kMenuDelayMax ? kMenuDelayMax : delay;
      }
      ::RegCloseKey(key);
    }
  }
  return m_nMenuShowDelay;
}

// ---------------------------------------------------------------- messages

BEGIN_MESSAGE_MAP(CKitPopupMenuBar, CKitToolBar)
  ON_WM_NCPAINT()
  ON_WM_NCCALCSIZE()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_CREATE()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

int CKitPopupMenuBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitToolBar::OnCreate(lpCreateStruct) == -1) return -1;
  // Fills the cached delay while the window is being created, so the first hover does not have to
  // wait for the registry.
  GetMenuShowDelay();
  return 0;
}

// Timers and delayed pointers go first, so that no pending open or close can act on an item while
// the sub-menus are being closed. The base handler runs last, when no child popup is left open by
// an item of this bar.
void CKitPopupMenuBar::OnDestroy() {
  KillTimer(kTimerOpen);
  KillTimer(kTimerClose);
  m_pDelayedOpenButton = nullptr;
  m_pDelayedCloseButton = nullptr;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* item = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, m_Buttons.GetNext(pos));
    if (item && item->m_pOpenPopup && item->m_pOpenPopup->GetSafeHwnd()) {
      // The popup writes its state back to its parent item before WM_CLOSE, because after that
      // message its window is gone.
      item->m_pOpenPopup->WriteBackToParentButton();
      item->m_pOpenPopup->SendMessage(WM_CLOSE);
    }
  }
  CKitToolBar::OnDestroy();
}

// ---------------------------------------------------------------- measuring and layout

CSize CKitPopupMenuBar::CalcSize(BOOL bVertDock) {
  if (m_bGridMode) return CKitToolBar::CalcSize(bVertDock);
  // An empty menu still gets a size, so that it can be shown and serve as a drop target.
  // m_arColumnRight is left as it was in this case.
  if (m_Buttons.IsEmpty()) return CSize(52, 22);
  MenuFontDC dc(this);
  m_arColumnRight.RemoveAll();
  CSize sizeImage = CKitToolBar::GetMenuImageSize() + CSize(2, 2);
  // A row is at least as high as the text, even when the images are smaller.
  sizeImage.cy = std::max<int>(sizeImage.cy, globalData.GetTextHeight());
  const BOOL customize = GetCustomizeModeFlag();
  int w = 0, h = 0, W = 0, H = 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* item = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    CFont* old = nullptr;
    // The default command is drawn bold and bold text is wider, so it is measured in the bold font
    // and the regular one is put back for the next item.
    if (m_uiDefaultCommand != 0 && item->m_nID == m_uiDefaultCommand) old = dc->SelectObject(&globalData.fontBold);
    const CSize size = item->CalculateSize(dc.get(), sizeImage, TRUE);
    if (old) dc->SelectObject(old);
    // A break on the first item of a column is ignored, as w and h are still 0, so no empty column
    // arises. In customize mode all items stay in one column, and PositionButtons follows the same
    // rule.
    if ((item->m_nStyle & TBBS_BREAK) && !customize && w > 0 && h > 0) {
      H = std::max(H, h);
      // The extra pixel separates neighbouring columns; PositionButtons skips it again when it
      // sets x for the next one.
      W += w + 1;
      m_arColumnRight.Add(static_cast<UINT>(W));
      w = h = 0;
    }
    if (IsSeparatorItem(item)) {
      // Separators are 8 pixels high and do not affect the width. PositionButtons uses the same 8,
      // and the two must agree or the last items would fall outside the measured height.
      h += 8;
      continue;
    }
    h += size.cy;
    int width = size.cx;
    // Text with a tab has a shortcut after it, so 10 pixels are added to keep the two parts apart.
    if (item->ShowsText() && item->m_strText.Find('\t') > 0) width += 10;
    // Two pixels of the maximum width belong to the border: with m_nMaxWidth 200 an item of 198
    // fits and one of 199 does not. A maximum of 0 means no limit.
    item->m_bTextFits = !(m_nMaxWidth > 0 && width > m_nMaxWidth - 2);
    w = std::max(w, width);
  }
  H = std::max(H, h);
  W += w;
  // One pixel of border on each side; PositionButtons accounts for the upper one by starting at
  // client.top + 1.
  W += 2;
  H += 2;
  if (m_nMaxWidth > 0) W = std::min(W, m_nMaxWidth);
  m_arColumnRight.Add(static_cast<UINT>(W));
  return CSize(W, H);
}

// Gives each item its rectangle in the columns measured by CalcSize, then rebuilds what depends on
// those rectangles: the mnemonics, the tooltips and the check for an item under the cursor. It
// does nothing before the window exists, since it needs the client area.
void CKitPopupMenuBar::PositionButtons() {
  if (!GetSafeHwnd()) return;
  if (m_bGridMode) {
    CKitToolBar::PositionButtons();
    return;
  }
  // The insets are fetched when first needed; both being 0 means they have not been fetched.
  if (m_nSeparatorLeftInset == 0 && m_nSeparatorRightInset == 0)
    CKitToolbarMenuButton::GetTextOffsets(m_nSeparatorLeftInset, m_nSeparatorRightInset);
  CRect client;
  GetClientRect(client);
  MenuFontDC dc(this);
  const BOOL customize = GetCustomizeModeFlag();
  // Scrolling moves the whole layout up by full rows: with a row height of 22 and m_nScrollRow 3
  // the first item starts at client.top - 65.
  const int top = client.top + 1 - GetRowHeight() * m_nScrollRow;
  int y = top, x = client.left;
  int column = 0;
  int limit = (m_arColumnRight.IsEmpty() || customize) ? client.Width() : static_cast<int>(m_arColumnRight[0]);
  CSize sizeImage = CKitToolBar::GetMenuImageSize() + CSize(2, 2);
  sizeImage.cy = std::max<int>(sizeImage.cy, globalData.GetTextHeight());
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* item = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    // y > top plays the part of the w and h test in CalcSize: a break before anything has been
    // placed in the column does not start another.
    if ((item->m_nStyle & TBBS_BREAK) && !customize && y > top) {
      y = top;
      // Uses the right edge of the column just finished, so limit may be replaced only after this
      // line. After a first edge of 101 the second column starts at 102.
      x = client.left + limit + 1;
      ++column;
      if (column < m_arColumnRight.GetSize()) limit = static_cast<int>(m_arColumnRight[column]);
    }
    CRect rect;
    if (IsSeparatorItem(item)) {
      rect.SetRect(x + m_nSeparatorLeftInset, y, client.left + limit - m_nSeparatorRightInset, y + 8);
    } else {
      const CSize size = item->CalculateSize(dc.get(), sizeImage, TRUE);
      rect.SetRect(x, y, client.left + limit, y + size.cy);
    }
    item->SetRect(rect);
    y += rect.Height();
  }
  RebuildMnemonics();
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // The menu has appeared under the cursor, so the release of the click that opened it would land
  // on an item and run it. Releases are ignored until OnLButtonDown sets the flag again.
  if (HitTest(cursor) >= 0) m_bReleaseAllowed = FALSE;
  UpdateTooltips();
}

// Positions the items anew and repaints at once. In customize mode the items themselves may have
// changed, so the popup window is told to fit its size as well.
void CKitPopupMenuBar::AdjustLayout() {
  if (!GetSafeHwnd()) return;
  PositionButtons();
  Invalidate();
  UpdateWindow();
  if (GetCustomizeModeFlag()) {
    if (CKitPopupMenu* popup = GetPopupMenu()) popup->RecalcLayout();
  }
}

INT_PTR CKitPopupMenuBar::OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const {
  if (m_bGridMode) return CKitToolBar::OnToolHitTest(point, pTI);
  const int index = const_cast<CKitPopupMenuBar*>(this)->HitTest(point);
  if (index < 0) return -1;
  CKitToolbarButton* item = GetButton(index);
  if (!item) return -1;
  if (pTI) {
    pTI->uId = item->m_nID;
    pTI->hwnd = GetSafeHwnd();
    pTI->rect = item->Rect();
  }
  if (!item->OnToolHitTest(this, pTI)) return item->m_nID;
  return index;
}

void CKitPopupMenuBar::DrawSeparator(CDC* pDC, const CRect& rect, BOOL /*bHorz*/) {
  CKitDockingLook::GetInstance()->OnDrawSeparator(pDC, this, rect, FALSE);
}

// Paints the background behind the rarely used items, one rectangle for each run of them. It
// applies to a menu dropped from a parent button while the recently-used feature is on, and not in
// customize mode or grid mode.
void CKitPopupMenuBar::OnFillBackground(CDC* pDC) {
  CKitPopupMenu* popup = GetPopupMenu();
  if (!CKitMenuBar::IsRecentlyUsedMenus() || GetCustomizeModeFlag() || m_bGridMode || !popup ||
      !popup->HasParentButton())
    return;
  // Consecutive rarely used items form a group; a separator directly before
  // a rarely used item joins it.
  CRect group;
  BOOL inGroup = FALSE;
  CKitToolbarButton* previous = nullptr;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* item = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    const BOOL rare = !IsSeparatorItem(item) && CKitToolBar::IsCommandRarelyUsed(item->m_nID);
    if (rare) {
      if (!inGroup) {
        group = item->Rect();
        if (previous && IsSeparatorItem(previous)) group.top = previous->Rect().top;
        inGroup = TRUE;
      }
      group.bottom = item->Rect().bottom;
    } else if (inGroup && !IsSeparatorItem(item)) {
      // The group reaches down to the next regular item, so a separator between them is covered
      // too. For rare A, separator, regular B the highlight ends at B's top edge.
      group.bottom = item->Rect().top;
      CKitVisualManager::GetInstance()->OnHighlightRarelyUsedMenuItems(pDC, group);
      inGroup = FALSE;
    }
    previous = item;
  }
  // A run that lasts to the end of the menu has no regular item after it to trigger the drawing,
  // so it is drawn here.
  if (inGroup) CKitVisualManager::GetInstance()->OnHighlightRarelyUsedMenuItems(pDC, group);
}

void CKitPopupMenuBar::SetButtonStyle(int nIndex, UINT nStyle) {
  CKitToolbarButton* button = GetButton(nIndex);
  NV_ASSERT(button != nullptr, "a style change names an item of the menu");
  if (!button) return;
  const UINT old = button->m_nStyle;
  if (old == nStyle) return;
  button->SetStyle(nStyle);
  // An item that stays pressed through the change is not redrawn.
  if ((old & TBBS_PRESSED) && (nStyle & TBBS_PRESSED)) return;
  auto* menuButton = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, button);
  // When the check state changes, just the image area is repainted, which avoids flicker of the
  // text while command updates run.
  if (menuButton && ((old ^ nStyle) & TBBS_CHECKED)) {
    if (!GetSafeHwnd()) return;
    CRect image;
    menuButton->GetImageRect(image);
    const int cx = 2 * ::GetSystemMetrics(SM_CXBORDER), cy = 2 * ::GetSystemMetrics(SM_CYBORDER);
    // The check frame is drawn around the image, so the area grows on each side: with 1-pixel
    // system borders cx is 2 and the inflation is 4 pixels.
    image.InflateRect(2 * cx, 2 * cy);
    InvalidateRect(image);
    // A difference in TBBS_CHECKBOX alone changes nothing visible, so it causes no redraw.
    UpdateWindow();
  } else if ((old ^ nStyle) != TBBS_CHECKBOX) {
    InvalidateButton(nIndex);
  }
}

// The bar that holds the parent button is asked first, as it may know a text for the command; the
// base class answers when there is no such bar or it declines.
BOOL CKitPopupMenuBar::SetDefaultButtonText(CKitToolbarButton* pButton) {
  if (CKitPopupMenu* popup = GetPopupMenu()) {
    if (CKitToolBar* parentBar = popup->GetParentButtonBar()) {
      if (parentBar->SetDefaultButtonText(pButton)) return TRUE;
    }
  }
  return CKitToolBar::SetDefaultButtonText(pButton);
}

// A null target during a tracking loop keeps command updates away from the items. Otherwise a
// popup that has its own command window becomes the target itself and passes the commands on.
CWnd* CKitPopupMenuBar::GetCommandTarget() const {
  if (m_bInTrackingLoop) return nullptr;
  CKitPopupMenu* popup = GetPopupMenu();
  if (popup && popup->GetCommandWnd()) return popup;
  return CKitToolBar::GetCommandTarget();
}

void CKitPopupMenuBar::OnUpdateCmdUI(CFrameWnd* /*pTarget*/, BOOL /*bDisableIfNoHndler*/) {
  // The items take their states from the command target, or else from the
  // popup's own frame routing.
  if (m_bInTrackingLoop || !GetSafeHwnd() || !IsWindowVisible()) return;
  CWnd* target = GetCommandTarget();
  auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, target);
  // The target may be a plain window such as the popup. The parent frame then takes over as the
  // target, and its m_bAutoMenuEnable decides whether items without a handler are disabled.
  if (!frame) {
    frame = GetParentFrame();
    target = frame;
  }
  if (!target) return;
  UpdateCmdUIFrom(target, frame ? frame->m_bAutoMenuEnable : FALSE);
}

// ---------------------------------------------------------------- import and export

BOOL CKitPopupMenuBar::ImportFromMenu(HMENU hMenu, BOOL bShowAllCommands) {
  RemoveAllButtons();
  m_bAllCommandsShown = TRUE;
  m_mapHiddenMnemonics.RemoveAll();
  if (!hMenu || !::IsMenu(hMenu)) return FALSE;
  CKitPopupMenu* popup = GetPopupMenu();
  // The window to notify is looked up in order of closeness: the popup's command window, the
  // top-level frame of an existing bar, then the main window.
  CWnd* notify = popup && popup->GetCommandWnd() ? popup->GetCommandWnd() : nullptr;
  if (!notify) notify = GetSafeHwnd() ? GetTopLevelFrame() : nullptr;
  if (!notify) notify = AfxGetMainWnd();
  if (IsHelpMode() && popup && popup->GetParentPopupMenu()) bShowAllCommands = TRUE;
  // Sent before the items are counted, because a handler of WM_INITMENUPOPUP may add, remove or
  // gray items of this menu.
  if (notify && notify->GetSafeHwnd())
    notify->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), MAKELPARAM(m_nScrollRow, 0));

  const int count = ::GetMenuItemCount(hMenu);
  // Buttons per row in grid mode, rounded to the nearest whole number and at least 1: 10 items in
  // 4 rows give int(2.5 + 0.5) = 3, so breaks follow the items 2, 5 and 8, counted from 0.
  const int perRow = m_bGridMode ? std::max(1, static_cast<int>(count / static_cast<double>(m_nGridRows) + 0.5)) : 1;
  BOOL previousSeparator = FALSE, added = FALSE;
  CKitTearOffLink* tearOff = CKitTearOffLink::Get();
  for (int i = 0; i < count; ++i) {
    char textBuffer[512] = {};
    ::GetMenuString(hMenu, i, textBuffer, sizeof(textBuffer), MF_BYPOSITION);
    CString text = textBuffer;
    MENUITEMINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_TYPE | MIIM_SUBMENU | MIIM_ID | MIIM_STATE;
    if (!::GetMenuItemInfo(hMenu, i, TRUE, &info)) continue;
    const UINT state = ::GetMenuState(hMenu, i, MF_BYPOSITION);
    if (info.fType & MFT_SEPARATOR) {
      // A separator is dropped when it is last, when it follows another, or when no item precedes
      // it. Left-out items do not reset previousSeparator, so the separators on both sides of a
      // fully hidden group merge into one.
      if (!m_bGridMode && i != count - 1 && !previousSeparator && added) {
        InsertSeparator();
        previousSeparator = TRUE;
      }
      continue;
    }
    UINT id = info.wID;
    UINT tearOffId = 0;
    if (info.hSubMenu) {
      // -1 marks an item that opens a sub-menu; InterceptButtonCommand, OpenMenuButton and
      // OnLButtonDblClk test for this value.
      id = (UINT)-1;
      if (tearOff) tearOffId = tearOff->ParseTearOffCaption(text);
    }
    // A command is left out just when it is rarely used and nothing asks for the full menu.
    // Tracked menus and grids show everything.
    const BOOL shown = m_bInTrackingLoop || bShowAllCommands || CKitMenuBar::IsShowAllCommands() ||
                       !CKitToolBar::IsCommandRarelyUsed(id) || m_bGridMode;
    if (!shown) {
      // A command that is not allowed does not count as hidden, so it alone does not make the menu
      // look incomplete.
      if (CKitToolBar::IsCommandAllowed(id)) m_bAllCommandsShown = FALSE;
      const int amp = text.Find('&');
      if (amp >= 0 && amp < text.GetLength() - 1) {
        // The letter after the ampersand is stored in upper case, matching the keys OnKey looks
        // up: "&Save" is stored under 'S'. An ampersand at the end of the text has no letter and
        // is skipped.
        UINT key = static_cast<unsigned char>(text[amp + 1]);
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        m_mapHiddenMnemonics.SetAt(key, id);
      }
      continue;
    }
    int index = -1;
    if (m_bGridMode) {
      CKitToolbarButton button(id, CKitCommandManager::GetCmdImage(id, FALSE), text);
      button.m_bRowBreak = i > 0 && (i + 1) % perRow == 0;
      index = InsertButtonCopy(button);
    } else {
      CKitToolbarMenuButton button(id, info.hSubMenu, -1, text);
      button.m_bShowText = TRUE;
      button.m_bShowImage = FALSE;
      // A command with an image set by the user is drawn with it; otherwise the standard image is
      // used.
      button.m_bUserImage = CKitCommandManager::GetCmdImage(id, TRUE) >= 0;
      index = InsertButtonCopy(button);
    }
    if (index < 0) continue;
    // Appended: the list's tail (an index lookup walks the whole list).
    auto* item = static_cast<CKitToolbarButton*>(index == GetCount() - 1 ? m_Buttons.GetTail() : GetButton(index));
    if (!item) continue;
    item->m_bShowImage = item->GetImageIndex() >= 0;
    CKitUserToolsLink* tools = CKitUserToolsLink::Get();
    // The items of user tools stay enabled even when the Windows menu has them grayed.
    if (!(tools && tools->IsUserToolCmd(id)) && (state & (MF_GRAYED | MF_DISABLED)))
      item->m_nStyle |= TBBS_DISABLED;
    if (auto* menuItem = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, item)) menuItem->SetTearOffId(tearOffId);
    if (state & MF_CHECKED) item->m_nStyle |= TBBS_CHECKED;
    if (info.fType & MFT_MENUBREAK) item->m_nStyle |= TBBS_BREAK;
    previousSeparator = FALSE;
    added = TRUE;
  }
  m_uiDefaultCommand = ::GetMenuDefaultItem(hMenu, FALSE, GMDI_USEDISABLED);
  // GetMenuDefaultItem returns -1 when there is no default. It is stored as 0, the value CalcSize
  // and ExportToMenu take for "none".
  if (m_uiDefaultCommand == (UINT)-1) m_uiDefaultCommand = 0;
  return TRUE;
}

// Builds a new Windows menu from the items; the caller owns it and must destroy it. Items that are
// neither separators nor menu buttons are passed over.
HMENU CKitPopupMenuBar::ExportToMenu() const {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return nullptr;
  CKitTearOffLink* tearOff = CKitTearOffLink::Get();
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* item = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    if (IsSeparatorItem(item)) {
      ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    auto* menuItem = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, item);
    if (!menuItem) continue;
    if (!menuItem->m_lstSubItems.IsEmpty()) {
      HMENU sub = menuItem->CreateMenu();
      if (!sub) continue;
      CString text = menuItem->m_strText;
      // The tear-off bar id travels inside the caption, from which ImportFromMenu parses it back.
      if (menuItem->m_uiTearOffBarID != 0 && tearOff) tearOff->BuildTearOffCaption(menuItem->m_uiTearOffBarID, text);
      UINT flags = MF_POPUP;
      if (menuItem->m_nStyle & TBBS_BREAK) flags |= MF_MENUBREAK;
      // A sub-menu belongs to its parent once it has been appended. If appending fails it still
      // belongs to this code and must be destroyed here.
      if (!::AppendMenu(menu, flags, reinterpret_cast<UINT_PTR>(sub), text)) ::DestroyMenu(sub);
    } else {
      ::AppendMenu(menu, MF_STRING, menuItem->m_nID, menuItem->m_strText);
    }
  }
  if (m_uiDefaultCommand != 0) ::SetMenuDefaultItem(menu, m_uiDefaultCommand, FALSE);
  return menu;
}

// Rebuilds the list of items as they stand in the menu resource. The old list is deleted first, so
// it is empty after any FALSE result: changes not tracked, no such resource, or a first entry
// without a sub-menu.
BOOL CKitPopupMenuBar::BuildOrigItems(UINT uiMenuResID) {
  while (!m_lstOriginalItems.IsEmpty()) delete m_lstOriginalItems.RemoveHead();
  CKitWorkspaceLink* workspace = CKitWorkspaceLink::Get();
  if (!workspace || !workspace->IsTrackingResourceChanges()) return FALSE;
  CMenu resource;
  if (!resource.LoadMenu(uiMenuResID)) return FALSE;
  HMENU first = ::GetSubMenu(resource.GetSafeHmenu(), 0);
  if (!first) return FALSE;
  const int count = ::GetMenuItemCount(first);
  for (int i = 0; i < count; ++i) {
    char text[512] = {};
    ::GetMenuString(first, i, text, sizeof(text), MF_BYPOSITION);
    const UINT id = ::GetMenuItemID(first, i);
    if (id == 0) {
      auto* separator = new CKitToolbarButton;
      separator->m_nStyle = TBBS_SEPARATOR;
      // The list owns these items; the loop at the top of this method deletes them on the next
      // call.
      m_lstOriginalItems.AddTail(separator);
    } else if (id == (UINT)-1) {
      m_lstOriginalItems.AddTail(new CKitToolbarMenuButton(0, ::GetSubMenu(first, i), -1, text));
    } else {
      m_lstOriginalItems.AddTail(new CKitToolbarButton(id, -1, text));
    }
  }
  return TRUE;
}

void CKitPopupMenuBar::DeleteItem(int iIndex) {
  if (iIndex < 0 || iIndex >= GetCount()) return;
  delete TakeButton(iIndex);
  // The hot index follows the items that move up: with item 5 hot, deleting item 2 makes it 4, and
  // deleting the hot item itself clears it to -1.
  if (m_iHotButton >= iIndex) m_iHotButton = m_iHotButton == iIndex ? -1 : m_iHotButton - 1;
}

BOOL CKitPopupMenuBar::RestoreFromMenuCache(HMENU hMenu) { return g_menuHash.LoadMenuBar(hMenu, this); }

// ---------------------------------------------------------------- commands

BOOL CKitPopupMenuBar::InterceptButtonCommand(CKitToolbarButton* pButton) {
  auto* menuItem = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, pButton);
  // An Add or Remove Buttons item answers its click itself, also when disabled.
  if ((pButton->m_nStyle & TBBS_DISABLED) && pButton->IsKindOf(RUNTIME_CLASS(CKitCustomizeMenuButton))) {
    menuItem->OnClickMenuItem();
    return TRUE;
  }
  if ((pButton->m_nStyle & TBBS_DISABLED) || pButton->m_nID == (UINT)-1) return FALSE;
  if (menuItem) {
    if (menuItem->IsDroppedDown()) return FALSE;
    if (menuItem->OnClickMenuItem()) return TRUE;
    if (menuItem->IsKindOf(RUNTIME_CLASS(CKitShowAllButton))) {
      menuItem->OnClick(this, FALSE);
      return TRUE;
    }
  }
  InvokeMenuCommand(pButton->m_nID, menuItem);
  return TRUE;
}

// Marks this bar and the bars of all menus above it, as a command chosen in a sub-menu concerns
// the whole chain.
void CKitPopupMenuBar::SetInCommand(BOOL bInCommand) {
  m_bInCommand = bInCommand;
  for (CKitPopupMenu* popup = GetPopupMenu() ? GetPopupMenu()->GetParentPopupMenu() : nullptr; popup;
       popup = popup->GetParentPopupMenu())
    popup->GetMenuBar()->m_bInCommand = bInCommand;
}

// Runs a command and closes the menu. An id of 0 skips the command and just closes, which OnKey
// uses for a disabled item. The receivers are tried in turn: the context menu manager, the
// chevron, the popup's command route, a user tool, and last the owner by WM_COMMAND.
BOOL CKitPopupMenuBar::InvokeMenuCommand(UINT uiCmdId, const CKitToolbarMenuButton* pMenuItem) {
  NV_ASSERT(uiCmdId != (UINT)-1, "a sub-menu item runs no command");
  CKitPopupMenu* popup = GetPopupMenu();
  if (!popup) return FALSE;
  // Everything below works from handles: the command may close the menus.
  const HWND popupHwnd = popup->GetSafeHwnd();
  // The status line goes back to its idle text before the command runs, so that a text set by the
  // command is not overwritten afterwards.
  CWnd* owner = popup->GetCommandWnd() ? popup->GetCommandWnd() : GetOwner();
  if (owner && owner->GetSafeHwnd()) owner->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);

  // The outermost popup hangs from the button on the real toolbar or menu bar; that button is
  // released here.
  CKitPopupMenu* outer = popup;
  while (outer->GetParentPopupMenu()) outer = outer->GetParentPopupMenu();
  if (CKitToolBar* bar = outer->GetParentButtonBar()) bar->ReleasePressedButton();

  const int itemIndex = pMenuItem ? ButtonToIndex(pMenuItem) : -1;
  if (uiCmdId != 0) {
    SetInCommand(TRUE);
    PlayMenuSound(1);
    if (m_bInTrackingLoop) {
      CKitContextMenuLink* contextMenus = CKitContextMenuLink::Get();
      NV_ASSERT(contextMenus != nullptr, "a tracked menu has its context menu manager");
      // A tracked menu does not send the command itself; it leaves the id with the context menu
      // manager for the code that started the tracking.
      if (contextMenus) contextMenus->SetLastCommand(uiCmdId);
    } else {
      auto* chevron = DYNAMIC_DOWNCAST(CCustomizeButton, popup->GetParentButton());
      if (!(chevron && chevron->InvokeHiddenButtonCommand(this, pMenuItem))) {
        AddCommandUsage(uiCmdId);
        if (!popup->PostMenuCommand(uiCmdId)) {
          CKitUserToolsLink* tools = CKitUserToolsLink::Get();
          if (!(tools && tools->InvokeTool(uiCmdId))) {
            if (CWnd* barOwner = GetOwner()) barOwner->PostMessage(WM_COMMAND, uiCmdId);
          }
        }
      }
    }
  }
  m_nLastCommandIndex = itemIndex;
  // The command may have closed the menu already. The saved handle shows this without touching the
  // popup object, which may no longer exist.
  if (!::IsWindow(popupHwnd)) return TRUE;
  if (m_bGridMode && popup->GetParentButton()) {
    CKitToolbarMenuButton* parent = popup->GetParentButton();
    // In a grid the parent button takes over the chosen command and its image, so that it shows
    // the last choice.
    parent->m_nID = uiCmdId;
    parent->SetImage(CKitCommandManager::GetCmdImage(uiCmdId, FALSE));
    if (CWnd* bar = parent->GetParentWnd(); bar && bar->GetSafeHwnd()) {
      CRect image;
      parent->GetImageRect(image);
      bar->InvalidateRect(image);
      bar->UpdateWindow();
    }
  }
  SetInCommand(FALSE);
  return popup->DestroyWindow();
}

// ---------------------------------------------------------------- sub-menu delays

void CKitPopupMenuBar::StartPopupMenuTimer(CKitToolbarMenuButton* pMenuButton, int nDelayFactor) {
  NV_ASSERT(nDelayFactor >= 1, "a delay of at least one menu delay");
  KillTimer(kTimerOpen);
  m_pDelayedOpenButton = pMenuButton;
  // The mouse has come back to the item whose sub-menu was about to close, so the closing is
  // called off and there is nothing to open.
  if (pMenuButton && pMenuButton == m_pDelayedCloseButton) {
    CancelDelayedClose();
    m_pDelayedOpenButton = nullptr;
    return;
  }
  if (GetSafeHwnd()) SetTimer(kTimerOpen, nDelayFactor * GetMenuShowDelay(), nullptr);
}

void CKitPopupMenuBar::CloseDelayedSubMenu() {
  if (!m_pDelayedCloseButton) return;
  KillTimer(kTimerClose);
  CKitToolbarMenuButton* button = m_pDelayedCloseButton;
  // Cleared before OnCancelMode, so that a call coming back into this bar finds no pending close.
  m_pDelayedCloseButton = nullptr;
  button->OnCancelMode();
}

void CKitPopupMenuBar::CancelDelayedClose() {
  if (!m_pDelayedCloseButton) return;
  const int oldHot = m_iHotButton;
  m_pDelayedCloseButton->m_bClosePending = FALSE;
  // The dropped-down index may have moved on to another item in the meantime; this makes the still
  // open item current again, and the hot item follows it.
  DropDownButton(m_pDelayedCloseButton);
  m_iHotButton = m_iDroppedDownButton;
  m_pDelayedCloseButton = nullptr;
  if (oldHot != m_iHotButton) {
    InvalidateButton(oldHot);
    InvalidateButton(m_iHotButton);
    UpdateWindow();
  }
  KillTimer(kTimerClose);
}

void CKitPopupMenuBar::OpenMenuButton(int iButton) {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // The mouse is still over the item whose sub-menu is open, so a request to open nothing keeps
  // that item hot and its menu open.
  if (iButton == -1 && m_iDroppedDownButton >= 0 && HitTest(cursor) == m_iDroppedDownButton) {
    m_iHotButton = m_iDroppedDownButton;
    return;
  }
  CKitToolbarMenuButton* current = GetDroppedDownMenu();
  auto* next = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, GetButton(iButton));
  if (current != next) {
    if (current) {
      const MSG* msg = GetCurrentMessage();
      const BOOL byKey = msg && msg->message == WM_KEYDOWN;
      // With the keyboard or in customize mode the old sub-menu closes at once; with the mouse it
      // waits, so that a diagonal move towards the sub-menu across other items does not lose it.
      if (GetCustomizeModeFlag() || byKey) {
        KillTimer(kTimerClose);
        m_pDelayedCloseButton = nullptr;
        current->OnCancelMode();
        if (CKitPopupMenu* popup = GetPopupMenu()) CKitPopupMenu::ActivateThroughFrame(GetTopLevelFrame(), popup);
      } else if (current != m_pDelayedCloseButton) {
        m_pDelayedCloseButton = current;
        current->m_bClosePending = TRUE;
        const UINT delay = GetMenuShowDelay();
        // One millisecond shorter than the open delay, so the old sub-menu is due to close before
        // the new one opens: 399 against 400. A delay of 0 stays 0 instead of wrapping around.
        SetTimer(kTimerClose, delay > 0 ? delay - 1 : 0, nullptr);
        InvalidateButton(ButtonToIndex(current));
        UpdateWindow();
      }
    }
    if (next && (next->m_nID == (UINT)-1 || next->m_bShowArrow)) next->OnClick(this, TRUE);
    // Moving into a sub-menu keeps it open.
    if (CKitPopupMenu* popup = GetPopupMenu()) {
      // The parent may have scheduled this very popup for closing when the mouse crossed other
      // items on the way here.
      if (CKitPopupMenu* parent = popup->GetParentPopupMenu()) {
        CKitPopupMenuBar* parentBar = parent->GetMenuBar();
        if (parentBar->m_pDelayedCloseButton && parentBar->m_pDelayedCloseButton == popup->GetParentButton())
          parentBar->CancelDelayedClose();
      }
    }
  } else if (current && current == m_pDelayedCloseButton) {
    current->m_bClosePending = FALSE;
    m_pDelayedCloseButton = nullptr;
    KillTimer(kTimerClose);
  }
  m_iDroppedDownButton = iButton;
}

// Timers repeat until they are killed, so each branch kills its own first and acts once. The
// cursor position is read afresh, because the mouse may have moved since the timer was started.
void CKitPopupMenuBar::OnTimer(UINT_PTR nIDEvent) {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  if (nIDEvent == kTimerOpen) {
    KillTimer(kTimerOpen);
    if (m_wndToolTip.GetSafeHwnd()) m_wndToolTip.Pop();
    // The mouse is back on the item whose sub-menu is waiting to close, so no other one may open.
    if (m_pDelayedCloseButton && m_pDelayedCloseButton->Rect().PtInRect(cursor)) return;
    CloseDelayedSubMenu();
    CKitToolbarMenuButton* button = m_pDelayedOpenButton;
    m_pDelayedOpenButton = nullptr;
    // The sub-menu opens if its item is still the hot one; if the mouse has moved on, the request
    // lapses.
    if (button && ButtonToIndex(button) == m_iHotButton && m_iHotButton >= 0) {
      if (button->IsKindOf(RUNTIME_CLASS(CKitShowAllButton)))
        button->OnClick(this, FALSE);
      else
        button->OpenPopupMenu(this);
    }
    return;
  }
  if (nIDEvent == kTimerClose) {
    KillTimer(kTimerClose);
    if (m_pDelayedCloseButton && !m_pDelayedCloseButton->Rect().PtInRect(cursor)) {
      CKitToolbarMenuButton* button = m_pDelayedCloseButton;
      m_pDelayedCloseButton = nullptr;
      button->OnCancelMode();
      // Closing the sub-menu may have taken the activation with it, so it is returned to this
      // popup.
      if (CKitPopupMenu* popup = GetPopupMenu()) CKitPopupMenu::ActivateThroughFrame(GetTopLevelFrame(), popup);
    }
    return;
  }
  if (nIDEvent == kAccTimer) {
    KillTimer(kAccTimer);
    CRect client;
    GetClientRect(client);
    if (client.PtInRect(cursor) && m_iAccHotButton >= 0 && HitTest(cursor) == m_iAccHotButton) {
      // Accessibility child ids start at 1, since 0 stands for the menu itself; hence the index
      // plus 1, here and in OnKey.
      if (CKitPopupMenu* popup = GetPopupMenu())
        globalData.NotifyWinEvent(EVENT_OBJECT_FOCUS, popup->GetSafeHwnd(), OBJID_CLIENT, m_iAccHotButton + 1);
    }
    return;
  }
  Default();
}

// ---------------------------------------------------------------- mouse

CKitPopupMenuBar* CKitPopupMenuBar::FindDestPopupBar(CPoint ptScreen) {
  for (CKitPopupMenu* popup = GetPopupMenu(); popup; popup = popup->GetParentPopupMenu()) {
    CKitPopupMenuBar* bar = popup->GetMenuBar();
    CRect rect;
    if (bar->GetSafeHwnd()) {
      bar->GetWindowRect(rect);
      if (rect.PtInRect(ptScreen)) return bar;
    }
  }
  return nullptr;
}

CKitToolBar* CKitPopupMenuBar::FindDestBar(CPoint ptScreen) {
  if (CKitPopupMenuBar* bar = FindDestPopupBar(ptScreen)) return bar;
  CKitPopupMenu* outer = GetPopupMenu();
  while (outer && outer->GetParentPopupMenu()) outer = outer->GetParentPopupMenu();
  CKitToolBar* holder = outer ? outer->GetParentButtonBar() : nullptr;
  if (holder && holder->GetSafeHwnd()) {
    CRect rect;
    holder->GetWindowRect(rect);
    if (rect.PtInRect(ptScreen)) return holder;
  }
  return nullptr;
}

// Sends a mouse message on to the bar under the cursor, with the point converted to that bar's
// client coordinates. FALSE means there is no such bar or it is this one, which also prevents a
// message from being forwarded to itself.
BOOL CKitPopupMenuBar::ForwardMouse(UINT message, UINT nFlags, CPoint point) {
  CPoint screen = point;
  ClientToScreen(&screen);
  CKitToolBar* dest = FindDestBar(screen);
  if (!dest || dest == this) return FALSE;
  CPoint there = screen;
  dest->ScreenToClient(&there);
  dest->SendMessage(message, nFlags, MAKELPARAM(there.x, there.y));
  return TRUE;
}

void CKitPopupMenuBar::OnLButtonDown(UINT nFlags, CPoint point) {
  m_bNoPressYet = FALSE;
  m_bReleaseAllowed = TRUE;
  CRect client;
  GetClientRect(client);
  if (!GetCustomizeModeFlag() && !client.PtInRect(point)) {
    ForwardMouse(WM_LBUTTONDOWN, nFlags, point);
    return;
  }
  CKitToolBar::OnLButtonDown(nFlags, point);
}

void CKitPopupMenuBar::OnMouseMove(UINT nFlags, CPoint point) {
  // A window that appears under a resting cursor receives a move message at once; skipping it
  // keeps that from changing the hot item.
  if (m_bIgnoreFirstMove) {
    m_bIgnoreFirstMove = FALSE;
    return;
  }
  CRect client;
  GetClientRect(client);
  if (!GetCustomizeModeFlag() && !client.PtInRect(point)) {
    ForwardMouse(WM_MOUSEMOVE, nFlags, point);
    return;
  }
  CKitToolBar::OnMouseMove(nFlags, point);
}

void CKitPopupMenuBar::OnLButtonUp(UINT nFlags, CPoint point) {
  CRect client;
  GetClientRect(client);
  const BOOL customize = GetCustomizeModeFlag();
  // A release outside closes the menu if a press has been seen. Before that it may be the end of
  // the click that opened the menu, and it must not close it.
  if (!m_bNoPressYet && !customize && !client.PtInRect(point)) {
    ForwardMouse(WM_LBUTTONUP, nFlags, point);
    if (CKitPopupMenu* popup = GetPopupMenu()) popup->DestroyWindow();
    return;
  }
  // A button pressed elsewhere and released here never pressed an item of this bar. Taking the hot
  // item as the pressed one lets press, drag and release choose a command.
  if (!customize && m_iHotButton >= 0) m_iPressedButton = m_iHotButton;
  m_bNoPressYet = FALSE;
  if (m_bReleaseAllowed) CKitToolBar::OnLButtonUp(nFlags, point);
}

void CKitPopupMenuBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CKitToolbarButton* hit = GetButton(HitTest(point));
  // A double click on a sub-menu item goes to the default handling, as such an item has no command
  // to run.
  if (hit && hit->m_nID == (UINT)-1) {
    Default();
    return;
  }
  CKitToolBar::OnLButtonDblClk(nFlags, point);
}

// ---------------------------------------------------------------- keyboard

void CKitPopupMenuBar::MoveHot(int iTarget) {
  const int old = m_iHotButton;
  if (iTarget == old) return;
  if (GetCustomizeModeFlag()) m_iSelectedButton = iTarget;
  m_iHotButton = iTarget;
  InvalidateButton(old);
  InvalidateButton(iTarget);
  UpdateWindow();
  if (CKitToolbarButton* target = GetButton(iTarget); target && target->m_nID != (UINT)-1)
    ShowCommandMessageString(target->m_nID);
}

// Returns TRUE when the key has been used up. Enter and the movement keys are handled first, then
// the mnemonics of the visible items, then those of the left-out commands.
BOOL CKitPopupMenuBar::OnKey(UINT nChar) {
  if (nChar == VK_TAB) nChar = (::GetKeyState(VK_SHIFT) & 0x8000) ? VK_UP : VK_DOWN;
  const int count = GetCount();
  switch (nChar) {
    case VK_RETURN: {
      auto* item = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, GetButton(m_iHotButton));
      if (!item) return TRUE;
      // An item with a sub-menu opens it; otherwise the item is run as a command.
      if (item->OpenPopupMenu(this)) return TRUE;
      if (CWnd* owner = GetOwner()) owner->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
      InterceptButtonCommand(item);
      return TRUE;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END: {
      if (count == 0) return TRUE;
      const BOOL forward = nChar == VK_DOWN || nChar == VK_HOME;
      int start = m_iHotButton;
      // The search steps before it looks, so Home starts at -1 and End at count, one place outside
      // the list.
      if (nChar == VK_HOME) start = -1;
      if (nChar == VK_END) start = count;
      int target = -1;
      int at = start;
      for (int step = 0; step < count + 1; ++step) {
        at = forward ? at + 1 : at - 1;
        if (at >= count) at = 0;
        // Covers Up with nothing hot as well: from -1 the step gives -2, which becomes the last
        // item.
        if (at < 0) at = count - 1;
        // A full round without another selectable item ends here. Home and End start at a place
        // outside the list, so for them the step count ends the loop.
        if (at == start) break;
        CKitToolbarButton* item = GetButton(at);
        if (item && IsSelectable(item)) {
          target = at;
          break;
        }
      }
      if (target < 0) return TRUE;
      if (CKitPopupMenu* popup = GetPopupMenu())
        globalData.NotifyWinEvent(EVENT_OBJECT_FOCUS, popup->GetSafeHwnd(), OBJID_CLIENT, target + 1);
      MoveHot(target);
      return TRUE;
    }
    default:
      break;
  }
  // Ctrl combinations and customize mode leave the remaining keys to the caller, so accelerators
  // are not taken for mnemonics.
  if (GetCustomizeModeFlag() || (::GetKeyState(VK_CONTROL) & 0x8000)) return FALSE;
  CKitKeyboardLink* keyboard = CKitKeyboardLink::Get();
  UINT key = nChar;
  if (keyboard) {
    if (!keyboard->IsKeyPrintable(nChar)) return FALSE;
    key = keyboard->TranslateCharToUpper(nChar);
  } else if (key >= 'a' && key <= 'z') {
    key -= 'a' - 'A';
  }
  CKitToolbarButton* item = nullptr;
  if (m_mapMnemonics.Lookup(key, item) && item) {
    MoveHot(ButtonToIndex(item));
    auto* menuItem = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, item);
    if (menuItem && menuItem->OpenPopupMenu(this)) {
      // A sub-menu opened by its letter starts with its first selectable item hot, so the keyboard
      // can carry on from there.
      if (menuItem->m_pOpenPopup && menuItem->m_pOpenPopup->GetSafeHwnd())
        menuItem->m_pOpenPopup->SendMessage(WM_KEYDOWN, VK_HOME);
      return TRUE;
    }
    if (item->m_nStyle & TBBS_DISABLED) {
      // The id 0 closes the menu without running anything.
      InvokeMenuCommand(0, menuItem);
      return TRUE;
    }
    return InterceptButtonCommand(item);
  }
  UINT hidden = 0;
  // The letter of a folded-away command works although the item is not displayed. Visible items
  // come first because m_mapMnemonics was searched above.
  if (CKitMenuBar::IsRecentlyUsedMenus() && !m_bAllCommandsShown && m_mapHiddenMnemonics.Lookup(key, hidden)) {
    InvokeMenuCommand(hidden, nullptr);
    return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------- customize mode

namespace {

constexpr UINT kCustomizeAppearance = 16913, kCustomizeImage = 16914, kCustomizeText = 16915,
               kCustomizeImageAndText = 16916;
constexpr int kDropMarkHeight = 6;

}  // namespace

// Finds the index at which a dropped item would be inserted and the rectangle of the mark that
// shows it. Grids take no drops here and return -1 with an empty rectangle.
int CKitPopupMenuBar::FindDropIndex(CPoint point, CRect& rectDrag) const {
  rectDrag.SetRectEmpty();
  if (m_bGridMode) return -1;
  CRect client;
  GetClientRect(client);
  // The mark is 6 pixels high and centred on the boundary, from y - 3 to y + 3.
  auto mark = [&](int y) { rectDrag.SetRect(client.left, y - 3, client.right, y - 3 + kDropMarkHeight); };
  const int count = GetCount();
  if (count == 0) {
    mark(client.top);
    return 0;
  }
  const int y = std::max<int>(point.y, 0);
  for (int i = 0; i < count; ++i) {
    const CRect rect = GetButton(i)->Rect();
    if (rect.top > y) {
      mark(rect.top);
      return i;
    }
    if (y >= rect.top && y < rect.bottom) {
      // The nearer edge decides: for an item from 20 to 42, y = 30 inserts before it (12 pixels to
      // the bottom, 10 to the top) and y = 32 after it (10 against 12).
      if (rect.bottom - y < y - rect.top) {
        mark(rect.bottom);
        return i + 1;
      }
      mark(rect.top);
      return i;
    }
  }
  // Below the last item the drop appends, and the mark is kept inside the client area.
  mark(client.bottom - kDropMarkHeight);
  return count;
}

void CKitPopupMenuBar::DrawDropMark(CDC* pDC) {
  if (!m_bGridMode) DrawDropMarkLines(pDC, FALSE);
}

DROPEFFECT CKitPopupMenuBar::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  // A menu dragged from its bar cannot go into its own popup.
  if (!(dwKeyState & MK_CONTROL)) {
    CKitPopupMenu* popup = GetPopupMenu();
    CKitToolbarMenuButton* parent = popup ? popup->GetParentButton() : nullptr;
    CKitToolBar* parentBar = popup ? popup->GetParentButtonBar() : nullptr;
    // Without Ctrl the drag is a move, which would put the button into the menu it owns. With Ctrl
    // it is a copy and allowed.
    if (parent && parentBar && parentBar->m_pDragButton == parent) return DROPEFFECT_NONE;
  }
  return CKitToolBar::OnDragOver(pDataObject, dwKeyState, point);
}

// Turns the dropped button into a menu item that the caller then owns. A menu button is used as it
// is; other kinds are converted and the original is deleted. Null means the button could not be
// exported or has no text to show on a menu.
CKitToolbarButton* CKitPopupMenuBar::OnSetButtonAppearance(COleDataObject* pDataObject) {
  CKitToolbarButton* dropped = CKitToolbarButton::CreateFromOleData(pDataObject);
  NV_ASSERT(dropped != nullptr, "a drop carries a button");
  if (dropped == nullptr) return nullptr;
  if (dropped->IsKindOf(RUNTIME_CLASS(CKitToolbarMenuButton))) return dropped;
  auto* item = new CKitToolbarMenuButton(dropped->m_nID, nullptr, dropped->IsLocked() ? -1 : dropped->GetImageIndex(),
                                         dropped->m_strText, dropped->m_bUserImage);
  item->m_bShowText = TRUE;
  item->m_bShowImage = !dropped->IsLocked();
  const BOOL exported = dropped->ExportToMenuButton(*item);
  delete dropped;
  if (exported && !item->m_strText.IsEmpty()) return item;
  delete item;
  return nullptr;
}

BOOL CKitPopupMenuBar::PrepareCustomizeMenu(CKitToolbarButton* pButton, CMenu* pPopup) {
  if (!GetCustomizeModeFlag()) return FALSE;
  pButton->m_bShowText = TRUE;
  CKitToolBar::PrepareCustomizeMenu(pButton, pPopup);
  // A menu item needs its text, so the image-only choice is grayed and the two with text remain.
  pPopup->EnableMenuItem(kCustomizeImage, MF_BYCOMMAND | MF_GRAYED);
  pPopup->EnableMenuItem(kCustomizeText, MF_BYCOMMAND | MF_ENABLED);
  pPopup->EnableMenuItem(kCustomizeImageAndText, MF_BYCOMMAND | MF_ENABLED);
  if (CKitCommandManager::GetCommandManager()->IsMenuItemWithoutImage(pButton->m_nID)) {
    pPopup->CheckMenuItem(kCustomizeText, MF_BYCOMMAND | MF_CHECKED);
    pPopup->CheckMenuItem(kCustomizeImageAndText, MF_BYCOMMAND | MF_UNCHECKED);
  }
  return TRUE;
}

BOOL CKitPopupMenuBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Just the two commands that switch a menu item's image are handled here, and then only from a
  // menu, where lParam is 0.
  if (!GetCustomizeModeFlag() || lParam != 0 || (id != kCustomizeText && id != kCustomizeImageAndText))
    return CKitToolBar::OnCommand(wParam, lParam);
  CKitToolbarButton* item = GetButton(m_iSelectedButton);
  NV_ASSERT(item != nullptr, "a customize command has its selected item");
  if (item == nullptr) return TRUE;
  CKitCommandManager* manager = CKitCommandManager::GetCommandManager();
  if (id == kCustomizeImageAndText) {
    // An item without an image gets one through the appearance dialog.
    if (item->GetImageIndex() < 0) return CKitToolBar::OnCommand(kCustomizeAppearance, 0);
    // -1 stands for the standard image; otherwise the index of the user's own image is recorded.
    manager->EnableMenuItemImage(item->m_nID, TRUE, item->m_bUserImage ? item->m_iUserImage : -1);
  } else {
    manager->EnableMenuItemImage(item->m_nID, FALSE, -1);
  }
  AdjustLayout();
  return TRUE;
}

void CKitPopupMenuBar::CalcSeparatorRect(CKitToolbarButton* pButton, CRect& rectSeparator, BOOL bHorz) {
  rectSeparator = pButton->Rect();
  // In a grid a row break is drawn as a strip 5 pixels high below the button, running to the right
  // edge of the client area.
  if (m_bGridMode && pButton->m_bRowBreak && bHorz) {
    CRect client;
    GetClientRect(client);
    rectSeparator = CRect(rectSeparator.left, rectSeparator.bottom, client.right, rectSeparator.bottom + 5);
  }
}

void CKitPopupMenuBar::OnAfterButtonDelete() {
  AdjustLayout();
  // The deleted item may leave an area that no remaining item covers, so the background is erased
  // and painted at once.
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
