// The chevron's Toolbar Options popup: the toolbar's hidden buttons as menu
// items, the Add or Remove Buttons sub-menu and the Customize entry, and
// running the command of the hidden button an item stands for.
#include <win/assert.h>

#include "kitdockbarrow.h"
#include "kitlocalres.h"
#include "kitpopupmenu.h"
#include "kittoolbars.h"
#include "kitusertools.h"
#include "kitvisualmanager.h"

namespace {

CString FrameworkString(UINT id, const char* fallback) {
  CKitLocalResource framework;
  CString text;
  if (!text.LoadString(id)) text = fallback;
  return text;
}

// The tooltip part of a command's string: after the first line break, up
// to the next one. Empty when the string has no line break.
CString TooltipPart(UINT id) {
  // A prompt such as "Opens a file\nOpen\nmore" gives "Open": Mid drops everything up to the first
  // break, and Left cuts at the next one. Id 0 is refused before any load is tried.
  CString prompt;
  if (id == 0 || !prompt.LoadString(id)) return CString();
  const int first = prompt.Find('\n');
  if (first < 0) return CString();
  CString tip = prompt.Mid(first + 1);
  const int second = tip.Find('\n');
  if (second >= 0) tip = tip.Left(second);
  return tip;
}

}  // namespace

// The map's keys are items of the popup that is closing, so the map is emptied here and
// InvokeHiddenButtonCommand can no longer match them. The button is repainted only while it takes
// up extra size on a toolbar.
void CCustomizeButton::OnCancelMode() {
  CKitToolbarMenuButton::OnCancelMode();
  m_mapItemButtons.RemoveAll();
  if (GetExtraSize() != CSize(0, 0) && m_pParentToolBar)
    m_pParentToolBar->InvalidateButton(m_pParentToolBar->ButtonToIndex(this));
}

// Fills the popup in list order and records in m_mapItemButtons which hidden button each item
// stands for, which InvokeHiddenButtonCommand reads later. Returns null while toolbars are being
// customized, so callers must expect no popup.
CKitPopupMenu* CCustomizeButton::CreatePopupMenu() {
  if (CKitToolBar::GetCustomizeModeFlag() || (m_pParentToolBar && m_pParentToolBar->IsAltCustomizing())) return nullptr;
  CKitPopupMenu* popup = CKitToolbarMenuButton::CreatePopupMenu();
  if (!popup) return nullptr;
  m_mapItemButtons.RemoveAll();
  CKitPopupMenuBar* bar = popup->GetMenuBar();
  // A locked toolbar has its own images, so the menu bar is pointed at that toolbar. For the same
  // reason plain items of a locked toolbar get image index -1 below.
  if (m_pParentToolBar && m_pParentToolBar->IsLocked()) bar->m_pImageSourceBar = m_pParentToolBar;
  const BOOL rtl = m_pParentToolBar && m_pParentToolBar->GetSafeHwnd() &&
                   (m_pParentToolBar->GetExStyle() & WS_EX_LAYOUTRTL) != 0;
  // Right alignment is asked for only when the toolbar window does not already have a
  // right-to-left layout.
  popup->SetRightAligned(m_bAlignPopupRight && !rtl);
  const BOOL ownImage = m_pParentToolBar && !m_pParentToolBar->IsLocked();

  BOOL anyAdded = FALSE;
  for (POSITION pos = m_lstHiddenButtons.GetHeadPosition(); pos;) {
    auto* hidden = static_cast<CKitToolbarButton*>(m_lstHiddenButtons.GetNext(pos));
    int index = -1;
    if (hidden->m_nStyle & TBBS_SEPARATOR) {
      // Skips a separator with nothing above it or nothing after it in the list. For separator,
      // Cut, separator only Cut is inserted: the first finds anyAdded false, and the last finds
      // pos already null.
      if (!anyAdded || !pos) continue;
      index = popup->InsertSeparator();
    } else if (auto* menuButton = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, hidden)) {
      index = popup->InsertItem(*menuButton);
    } else if (hidden->m_nID != 0) {
      CKitToolbarMenuButton item(hidden->m_nID, nullptr, ownImage ? hidden->GetImageIndex() : -1, hidden->m_strText,
                                 hidden->m_bUserImage);
      index = popup->InsertItem(item);
    } else {
      // A hidden button with id 0 that is not a menu button has no command to offer, so it appears
      // as a separator.
      index = popup->InsertSeparator();
    }
    CKitToolbarButton* item = bar->GetButton(index);
    if (!item) continue;
    anyAdded = TRUE;
    m_mapItemButtons.SetAt(item, hidden);
    // Combo box items take the tooltip text even when they already have some text. Without a
    // tooltip part the text stays as it was.
    if ((item->m_strText.IsEmpty() || hidden->IsKindOf(RUNTIME_CLASS(CKitToolbarComboBoxButton))) && item->m_nID != 0) {
      const CString tip = TooltipPart(item->m_nID);
      if (!tip.IsEmpty()) item->m_strText = tip;
    }
    item->m_bShowText = TRUE;
  }

  if (m_nCustomizeCmdId > 0) {
    // The dividing line is needed only when there can be hidden-button items above the customize
    // entries.
    if (!m_lstHiddenButtons.IsEmpty()) popup->InsertSeparator();
    if (m_pParentToolBar && m_pParentToolBar->IsAddRemoveButtonsEnabled()) {
      // Collects the visible toolbars in the same dock row that have a customize button, so one
      // sub-menu serves the whole row. With no row or no match, the list falls back to this
      // toolbar alone and is never empty.
      CObList offered;
      CKitDockBarRow* row = m_pParentToolBar->GetDockBarRow();
      if (row) {
        for (POSITION pos = row->GetControlBarList().GetHeadPosition(); pos;) {
          auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, row->GetControlBarList().GetNext(pos));
          if (toolbar && toolbar->IsWindowVisible() && toolbar->HasCustomizeButton()) offered.AddTail(toolbar);
        }
      }
      if (offered.IsEmpty()) offered.AddTail(m_pParentToolBar);
      // This button is never shown. It only gathers the sub-items so that CreateMenu can turn them
      // into one menu handle for the real entry.
      CKitToolbarMenuButton collecting(0, nullptr, -1);
      for (POSITION pos = offered.GetHeadPosition(); pos;) {
        auto* toolbar = static_cast<CKitToolBar*>(offered.GetNext(pos));
        CString name;
        if (toolbar->GetSafeHwnd()) toolbar->GetWindowText(name);
        name.Trim();
        if (name.IsEmpty()) name = FrameworkString(16104, "<Untitled>");
        // The placeholder names the toolbar by its control id; the frame
        // fills the sub-menu with the toolbar's check items when it opens.
        HMENU placeholder = ::CreatePopupMenu();
        CString id;
        id.Format("%d", toolbar->GetDlgCtrlID());
        ::AppendMenu(placeholder, MF_STRING, 1, id);
        auto* entry = new CKitToolbarMenuButton((UINT)-1, placeholder, -1, name);
        ::DestroyMenu(placeholder);
        collecting.m_lstSubItems.AddTail(entry);
      }
      collecting.m_lstSubItems.AddTail(new CKitToolbarMenuButton(m_nCustomizeCmdId, nullptr, -1, m_strCustomizeText));
      HMENU addRemove = collecting.CreateMenu();
      CKitToolbarMenuButton addRemoveItem((UINT)-1, addRemove, -1,
                                          FrameworkString(17018, "&Add or Remove Buttons"));
      if (addRemove) ::DestroyMenu(addRemove);
      addRemoveItem.m_bArrowDownInMenu = TRUE;
      addRemoveItem.m_bToolBarOptions = TRUE;
      popup->InsertItem(addRemoveItem);
      popup->SuspendRecentlyUsedMenus();
      popup->SetMenuKind(1);
    } else {
      CKitToolbarMenuButton customize(m_nCustomizeCmdId, nullptr, -1, m_strCustomizeText);
      popup->InsertItem(customize);
    }
  }
  // Commands picked in the popup go to the toolbar's owner, the same window that
  // InvokeHiddenButtonCommand posts to.
  if (m_pParentToolBar) popup->SetCommandWnd(m_pParentToolBar->GetOwner());
  return popup;
}

// Tries the handlers in order: the toolbar's intercept, the button's own OnClickUp, a user tool,
// and last a WM_COMMAND posted to the owner. FALSE means only that the item stands for no hidden
// button; once one is found the result is TRUE, even if its id is 0 or -1 and nothing is run.
BOOL CCustomizeButton::InvokeHiddenButtonCommand(CKitPopupMenuBar* pMenuBar, const CKitToolbarMenuButton* pItem) {
  if (!m_pParentToolBar || !pMenuBar || !pItem) return FALSE;
  // The item was mapped to its hidden button while the popup was filled.
  CKitToolbarButton* hidden = nullptr;
  if (!m_mapItemButtons.Lookup(pItem, hidden) || !hidden) return FALSE;
  // The list may have changed since the popup was filled. Find compares pointers only, so a button
  // that has left the list is rejected before it is dereferenced.
  if (!m_lstHiddenButtons.Find(hidden)) return FALSE;
  if (m_pParentToolBar->InterceptButtonCommand(hidden) || hidden->m_nID == 0 || hidden->m_nID == (UINT)-1) return TRUE;
  CKitToolBar::AddCommandUsage(hidden->m_nID);
  if (hidden->OnClickUp()) return TRUE;
  if (g_pUserToolsManager && g_pUserToolsManager->InvokeTool(hidden->m_nID)) return TRUE;
  if (CWnd* owner = m_pParentToolBar->GetOwner()) owner->PostMessage(WM_COMMAND, hidden->m_nID);
  return TRUE;
}
