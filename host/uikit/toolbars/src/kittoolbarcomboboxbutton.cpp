// The combo-box button's items, selection and archive. The items are the
// button's own, so everything here works without its windows; while the
// windows exist the combo box holds the same items and the selection.
#include <win/assert.h>

#include "kittoolbar.h"
#include "kittoolbarcomboboxbutton.h"
#include "kitworkspacelink.h"

namespace {

// The comparison with this value is strict: a workspace at exactly 0x6040F still has archives
// without the edit menu's id.
constexpr int kDataVersionEditMenu = 0x6040F;

// Storing and loading both ask this, so they have to run under the same data version. Otherwise
// the id is read where none was written and what follows it is read from the wrong place. With no
// workspace the id is left out.
BOOL ArchivesEditMenu() {
  CKitWorkspaceLink* workspace = CKitWorkspaceLink::Get();
  return workspace != nullptr && workspace->GetDataVersion() > kDataVersionEditMenu;
}

}  // namespace

BOOL CKitToolbarComboBoxButton::m_bFlatLook = TRUE;

// The child, visible and scroll-bar styles are added to whatever the caller passes. A width of 0
// stands for the default of 150.
CKitToolbarComboBoxButton::CKitToolbarComboBoxButton(UINT uiID, int iImage, DWORD dwStyle, int iWidth)
    : CKitToolbarButton(uiID, iImage, nullptr, FALSE, FALSE),
      m_dwComboStyle(dwStyle | WS_CHILD | WS_VISIBLE | WS_VSCROLL),
      m_nWidth(iWidth == 0 ? 150 : iWidth) {}

CKitToolbarComboBoxButton::~CKitToolbarComboBoxButton() { DestroyWindows(); }

// Rebuilds both lists from the combo box in its own order, so position n in the texts and position
// n in the values are the same item. Without a window the lists are left as they are, since they
// are then the one copy of the items.
void CKitToolbarComboBoxButton::RefreshListsFromWindow() {
  if (m_pComboWnd == nullptr || m_pComboWnd->GetSafeHwnd() == nullptr) return;
  m_lstItemTexts.RemoveAll();
  ReleaseItemData();
  m_lstItemValues.RemoveAll();
  const int count = m_pComboWnd->GetCount();
  for (int i = 0; i < count; ++i) {
    CString text;
    m_pComboWnd->GetLBText(i, text);
    m_lstItemTexts.AddTail(text);
    m_lstItemValues.AddTail(m_pComboWnd->GetItemData(i));
  }
}

// The archive holds, in this order, the base part, width, style, selection, field text, list
// height, the edit menu's id when the data version has it, the texts, and one DWORD for each text.
// Both branches must keep this order.
void CKitToolbarComboBoxButton::Serialize(CArchive& ar) {
  CKitToolbarButton::Serialize(ar);
  const BOOL editMenu = ArchivesEditMenu();
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(m_nWidth) << static_cast<DWORD>(m_dwComboStyle) << static_cast<LONG>(m_nSelected)
       << m_strFieldText << static_cast<LONG>(m_nListHeight);
    if (editMenu) ar << static_cast<DWORD>(m_nEditMenuId);
    // The window holds the items the user sees: they are the ones stored.
    RefreshListsFromWindow();
    m_lstItemTexts.Serialize(ar);
    // No count is written for the values: loading takes it from the texts, so the two lists must
    // be equally long here. Each value takes four bytes, in 32-bit and 64-bit builds alike.
    for (POSITION pos = m_lstItemValues.GetHeadPosition(); pos;) ar << static_cast<DWORD>(m_lstItemValues.GetNext(pos));
    return;
  }
  // Everything is read into locals first. CArchive throws when the data runs out, and the members
  // set here are not touched until the last value has been read.
  LONG width = 0, selected = -1, listHeight = 0;
  DWORD style = 0, editMenuId = 0;
  CString field;
  ar >> width >> style >> selected >> field >> listHeight;
  if (editMenu) ar >> editMenuId;
  // The texts and their values are read aside: a list cut short changes nothing.
  CStringList texts(10);
  texts.Serialize(ar);
  CList<DWORD_PTR, DWORD_PTR> values(10);
  // The texts say how many values follow: three texts mean three DWORDs.
  for (INT_PTR i = 0; i < texts.GetCount(); ++i) {
    DWORD value = 0;
    ar >> value;
    values.AddTail(value);
  }
  m_nWidth = width;
  // The rectangle keeps its left edge and takes the new width, so a left of 10 and a width of 150
  // give a right of 160.
  m_rect.right = m_rect.left + width;
  m_dwComboStyle = style;
  m_strFieldText = field;
  m_nListHeight = listHeight;
  m_nEditMenuId = editMenuId;
  m_lstItemTexts.RemoveAll();
  m_lstItemTexts.AddTail(&texts);
  // The release call comes while the old values are still in their list, and AdoptItemData below
  // comes once the new ones are in place. CopyFrom keeps the same order.
  ReleaseItemData();
  m_lstItemValues.RemoveAll();
  m_lstItemValues.AddTail(&values);
  AdoptItemData();
  // The selection comes last because SelectItem checks the index against the number of items,
  // which must already be the loaded one. Loading sends no notification.
  SelectItem(selected, FALSE);
}

// A source of another class gives only its base part. The casts drop const because
// DYNAMIC_DOWNCAST and the lists' AddTail take non-const pointers; the source itself is only read.
void CKitToolbarComboBoxButton::CopyFrom(const CKitToolbarButton& src) {
  CKitToolbarButton::CopyFrom(src);
  const auto* other = DYNAMIC_DOWNCAST(CKitToolbarComboBoxButton, const_cast<CKitToolbarButton*>(&src));
  if (other == nullptr) return;
  m_lstItemTexts.RemoveAll();
  m_lstItemTexts.AddTail(const_cast<CStringList*>(&other->m_lstItemTexts));
  ReleaseItemData();
  m_lstItemValues.RemoveAll();
  m_lstItemValues.AddTail(const_cast<CList<DWORD_PTR, DWORD_PTR>*>(&other->m_lstItemValues));
  AdoptItemData();
  m_dwComboStyle = other->m_dwComboStyle;
  m_nWidth = other->m_nWidth;
  m_nSelected = other->m_nSelected;
  m_nListHeight = other->m_nListHeight;
  m_nEditMenuId = other->m_nEditMenuId;
}

// Returns the index of the first item with this text, or -1. Case is ignored, so "Arial" and
// "ARIAL" count as one item, and the methods that add items rely on this to avoid duplicates.
int CKitToolbarComboBoxButton::FindItemText(LPCTSTR lpszText) const {
  NV_ASSERT(lpszText != nullptr, "an item text is given");
  if (lpszText == nullptr) return -1;
  int index = 0;
  for (POSITION pos = m_lstItemTexts.GetHeadPosition(); pos; ++index) {
    if (m_lstItemTexts.GetNext(pos).CompareNoCase(lpszText) == 0) return index;
  }
  return -1;
}

// The item's text goes into the window too (before `insertAt`, or at the
// end for -1) and becomes the window's selection with its value.
static void AddToWindow(CComboBox* combo, LPCTSTR lpszText, DWORD_PTR dwData, int insertAt) {
  if (combo == nullptr || combo->GetSafeHwnd() == nullptr) return;
  // This search ignores case too, as FindItemText does. A text the window already has is not added
  // again; it is selected and given the new value.
  int index = combo->FindStringExact(-1, lpszText);
  // AddString puts the item in sorted place when the combo box has the CBS_SORT style, while
  // InsertString uses the given index whatever the style is.
  if (index == CB_ERR) index = insertAt < 0 ? combo->AddString(lpszText) : combo->InsertString(insertAt, lpszText);
  // CB_ERR and CB_ERRSPACE are both negative, so this covers a failed insertion of either kind.
  if (index < 0) return;
  combo->SetCurSel(index);
  combo->SetItemData(index, dwData);
  combo->SetEditSel(-1, 0);
}

// Only an empty field takes the text: when several items are added in turn, the first one's text
// stays in the field.
void CKitToolbarComboBoxButton::ShowFieldTextIfEmpty(LPCTSTR lpszText) {
  if (!m_strFieldText.IsEmpty()) return;
  m_strFieldText = lpszText;
  if (m_pEditWnd && m_pEditWnd->GetSafeHwnd()) m_pEditWnd->SetWindowText(m_strFieldText);
}

int CKitToolbarComboBoxButton::SetText(LPCTSTR lpszText, DWORD_PTR dwData) {
  NV_ASSERT(lpszText != nullptr, "an item text is given");
  if (lpszText == nullptr) return -1;
  ShowFieldTextIfEmpty(lpszText);
  if (FindItemText(lpszText) < 0) {
    // Texts and values are parallel lists, joined only by position. Whatever adds to or removes
    // from one must do the same to the other.
    m_lstItemTexts.AddTail(lpszText);
    m_lstItemValues.AddTail(dwData);
  }
  AddToWindow(m_pComboWnd, lpszText, dwData, -1);
  return GetItemCount() - 1;
}

// Places the item before the first one that compares greater, which gives a sorted list only if
// the list was sorted before. With A and C present, B goes in at index 1; D passes both and is
// appended.
int CKitToolbarComboBoxButton::InsertItemSorted(LPCTSTR lpszText, DWORD_PTR dwData) {
  NV_ASSERT(lpszText != nullptr, "an item text is given");
  if (lpszText == nullptr) return -1;
  ShowFieldTextIfEmpty(lpszText);
  int insertedAt = -1;
  if (FindItemText(lpszText) < 0) {
    int index = 0;
    POSITION texts = m_lstItemTexts.GetHeadPosition();
    POSITION values = m_lstItemValues.GetHeadPosition();
    for (; texts; ++index) {
      // GetNext moves the positions on, so the current ones are kept: InsertBefore needs the item
      // just compared, in both lists.
      const POSITION textAt = texts, valueAt = values;
      const CString& item = m_lstItemTexts.GetNext(texts);
      m_lstItemValues.GetNext(values);
      if (CompareItemTexts(lpszText, item) < 0) {
        m_lstItemTexts.InsertBefore(textAt, lpszText);
        m_lstItemValues.InsertBefore(valueAt, dwData);
        insertedAt = index;
        break;
      }
    }
    if (insertedAt < 0) {
      m_lstItemTexts.AddTail(lpszText);
      m_lstItemValues.AddTail(dwData);
    }
  }
  AddToWindow(m_pComboWnd, lpszText, dwData, insertedAt);
  return insertedAt >= 0 ? insertedAt : GetItemCount() - 1;
}

// Turns -1 into the current selection, asking the window first and the recorded index otherwise.
// The answer can still be -1 when nothing is selected, so callers check the range afterwards.
int CKitToolbarComboBoxButton::CurrentIndex(int iIndex) const {
  if (iIndex != -1) return iIndex;
  if (m_pComboWnd && m_pComboWnd->GetSafeHwnd()) return m_pComboWnd->GetCurSel();
  return m_nSelected;
}

// The pointer leads into the string held by the list, so it must not be kept beyond a change to
// the items. An index outside the list gives null.
LPCTSTR CKitToolbarComboBoxButton::GetItemText(int iIndex) const {
  iIndex = CurrentIndex(iIndex);
  if (iIndex < 0 || iIndex >= GetItemCount()) return nullptr;
  POSITION pos = m_lstItemTexts.FindIndex(iIndex);
  return pos ? static_cast<LPCTSTR>(m_lstItemTexts.GetAt(pos)) : nullptr;
}

// While the window exists the value comes from it, otherwise from the list. A missing item gives
// 0, which an item whose value is 0 gives as well.
DWORD_PTR CKitToolbarComboBoxButton::GetItemData(int iIndex) const {
  iIndex = CurrentIndex(iIndex);
  if (iIndex < 0) return 0;
  if (m_pComboWnd && m_pComboWnd->GetSafeHwnd()) {
    if (iIndex >= m_pComboWnd->GetCount()) return 0;
    return m_pComboWnd->GetItemData(iIndex);
  }
  if (iIndex >= static_cast<int>(m_lstItemValues.GetCount())) return 0;
  POSITION pos = m_lstItemValues.FindIndex(iIndex);
  return pos ? m_lstItemValues.GetAt(pos) : 0;
}

// An index past the last item is refused before anything changes. Any index below -1 is taken as
// -1, which clears the selection and, with a window, the field.
BOOL CKitToolbarComboBoxButton::SelectItem(int iIndex, BOOL bNotify) {
  if (iIndex >= GetItemCount()) return FALSE;
  m_nSelected = iIndex < -1 ? -1 : iIndex;
  // Without its windows the button only records the index: the field
  // keeps its text until a window shows the selection.
  if (m_pComboWnd == nullptr || m_pComboWnd->GetSafeHwnd() == nullptr) return TRUE;
  if (m_nSelected < 0) {
    m_strFieldText.Empty();
  } else {
    m_pComboWnd->GetLBText(m_nSelected, m_strFieldText);
  }
  // The field is refreshed before the test for an unchanged selection, so choosing the current
  // item again still puts its text back after the user typed over it.
  ShowFieldTextInEdit();
  if (m_pComboWnd->GetCurSel() == m_nSelected) return TRUE;
  if (m_pComboWnd->SetCurSel(m_nSelected) == CB_ERR) {
    // Clearing the selection is what was asked: the window says CB_ERR for it too.
    return m_nSelected < 0;
  }
  // SetCurSel sends no notification of its own, so the command is sent here. Only a real change of
  // the window's selection to an item gets this far; reselecting and clearing return earlier.
  if (bNotify) NotifyCommand(CBN_SELENDOK);
  return TRUE;
}

void CKitToolbarComboBoxButton::ShowFieldTextInEdit() {
  if (m_pEditWnd == nullptr || m_pEditWnd->GetSafeHwnd() == nullptr) return;
  CString shown;
  m_pEditWnd->GetWindowText(shown);
  // The text is set only when it differs, because SetWindowText resets the caret and makes the
  // edit control send EN_CHANGE.
  if (shown != m_strFieldText) m_pEditWnd->SetWindowText(m_strFieldText);
}

BOOL CKitToolbarComboBoxButton::SelectItem(LPCTSTR lpszText) {
  const int index = FindItemText(lpszText);
  return index >= 0 && SelectItem(index, TRUE);
}

// Values need not be unique: the first item with this one is selected, with notification.
BOOL CKitToolbarComboBoxButton::SelectItemByData(DWORD_PTR dwData) {
  int index = 0;
  for (POSITION pos = m_lstItemValues.GetHeadPosition(); pos; ++index)
    if (m_lstItemValues.GetNext(pos) == dwData) return SelectItem(index, TRUE);
  return FALSE;
}

BOOL CKitToolbarComboBoxButton::RemoveItem(int iIndex) {
  if (iIndex < 0 || iIndex >= GetItemCount()) return FALSE;
  POSITION text = m_lstItemTexts.FindIndex(iIndex);
  POSITION value = m_lstItemValues.FindIndex(iIndex);
  NV_ASSERT(value != nullptr, "every item text has its value");
  if (text == nullptr || value == nullptr) return FALSE;
  m_lstItemTexts.RemoveAt(text);
  m_lstItemValues.RemoveAt(value);
  if (m_pComboWnd && m_pComboWnd->GetSafeHwnd()) m_pComboWnd->DeleteString(iIndex);
  if (iIndex < m_nSelected) {
    // The selected item moved down by one: the selection goes with it.
    --m_nSelected;
  } else if (iIndex == m_nSelected) {
    const int count = GetItemCount();
    // The item that moved into the gap is selected, or the new last one. Removing index 2 of three
    // items leaves two and selects 1; removing the only item passes -1 and clears the selection.
    // The count is read after the removal for this reason.
    SelectItem(iIndex < count ? iIndex : count - 1, FALSE);
  }
  return TRUE;
}

BOOL CKitToolbarComboBoxButton::RemoveItemByData(DWORD_PTR dwData) {
  int index = 0;
  for (POSITION pos = m_lstItemValues.GetHeadPosition(); pos; ++index)
    if (m_lstItemValues.GetNext(pos) == dwData) return RemoveItem(index);
  return FALSE;
}

BOOL CKitToolbarComboBoxButton::RemoveItem(LPCTSTR lpszText) {
  const int index = FindItemText(lpszText);
  return index >= 0 && RemoveItem(index);
}

void CKitToolbarComboBoxButton::RemoveAllItems() {
  m_lstItemTexts.RemoveAll();
  ReleaseItemData();
  m_lstItemValues.RemoveAll();
  if (m_pComboWnd && m_pComboWnd->GetSafeHwnd()) m_pComboWnd->ResetContent();
  m_strFieldText.Empty();
  ShowFieldTextInEdit();
}

// A text that matches an item selects that item, notification included. Other text goes into the
// field alone and leaves the selection as it was.
void CKitToolbarComboBoxButton::SetFieldText(LPCTSTR lpszText) {
  NV_ASSERT(lpszText != nullptr, "a field text is given");
  if (lpszText == nullptr || SelectItem(lpszText)) return;
  m_strFieldText = lpszText;
  ShowFieldTextInEdit();
}

// Returns the first combo-box button found for the command or, with bFocusedOnly, the first that
// has the focus. The local list only holds pointers; the buttons stay with their owners.
CKitToolbarComboBoxButton* CKitToolbarComboBoxButton::FindByCommand(UINT uiCmd, BOOL bFocusedOnly) {
  CObList buttons;
  CKitToolBar::GetCommandButtons(uiCmd, buttons);
  for (POSITION pos = buttons.GetHeadPosition(); pos;) {
    CObject* button = buttons.GetNext(pos);
    auto* combo = DYNAMIC_DOWNCAST(CKitToolbarComboBoxButton, button);
    NV_ASSERT(combo != nullptr, "every button of a combo box's command is a combo-box button");
    if (combo == nullptr) continue;
    if (!bFocusedOnly || combo->HasFocus()) return combo;
  }
  return nullptr;
}

// The result tells whether a button was found, not whether the item was selected: index 99 on a
// button with three items still gives TRUE. The two overloads below answer in the same way.
BOOL CKitToolbarComboBoxButton::SelectItemByCommand(UINT uiCmd, int iIndex) {
  CKitToolbarComboBoxButton* combo = FindByCommand(uiCmd);
  if (combo == nullptr) return FALSE;
  combo->SelectItem(iIndex, TRUE);
  return TRUE;
}

BOOL CKitToolbarComboBoxButton::SelectItemByCommand(UINT uiCmd, DWORD_PTR dwData) {
  CKitToolbarComboBoxButton* combo = FindByCommand(uiCmd);
  if (combo == nullptr) return FALSE;
  combo->SelectItemByData(dwData);
  return TRUE;
}

BOOL CKitToolbarComboBoxButton::SelectItemByCommand(UINT uiCmd, LPCTSTR lpszText) {
  CKitToolbarComboBoxButton* combo = FindByCommand(uiCmd);
  if (combo == nullptr) return FALSE;
  combo->SelectItem(lpszText);
  return TRUE;
}

// -1 means that no button has the command, while 0 means a button without items.
int CKitToolbarComboBoxButton::GetCountByCommand(UINT uiCmd) {
  CKitToolbarComboBoxButton* combo = FindByCommand(uiCmd);
  return combo ? combo->GetItemCount() : -1;
}

int CKitToolbarComboBoxButton::GetSelectionByCommand(UINT uiCmd) {
  CKitToolbarComboBoxButton* combo = FindByCommand(uiCmd);
  return combo ? combo->m_nSelected : -1;
}

LPCTSTR CKitToolbarComboBoxButton::GetItemByCommand(UINT uiCmd, int iIndex) {
  CKitToolbarComboBoxButton* combo = FindByCommand(uiCmd);
  return combo ? combo->GetItemText(iIndex) : nullptr;
}

// Two failures differ here: no button gives -1 cast to the value's type, while a button without
// such an item gives 0.
DWORD_PTR CKitToolbarComboBoxButton::GetItemDataByCommand(UINT uiCmd, int iIndex) {
  CKitToolbarComboBoxButton* combo = FindByCommand(uiCmd);
  return combo ? combo->GetItemData(iIndex) : static_cast<DWORD_PTR>(-1);
}

// Unlike GetItemData this needs the window and does not fall back to the list. The index goes to
// the combo box unchanged, so -1 does not mean the current item here.
void* CKitToolbarComboBoxButton::GetItemDataPtrByCommand(UINT uiCmd, int iIndex) {
  CKitToolbarComboBoxButton* combo = FindByCommand(uiCmd);
  if (combo == nullptr) return nullptr;
  CComboBox* window = combo->GetComboWindow();
  NV_ASSERT(window != nullptr, "the button's combo box exists");
  return window && window->GetSafeHwnd() ? window->GetItemDataPtr(iIndex) : nullptr;
}

LPCTSTR CKitToolbarComboBoxButton::GetTextByCommand(UINT uiCmd) {
  CKitToolbarComboBoxButton* combo = FindByCommand(uiCmd);
  return combo ? static_cast<LPCTSTR>(combo->m_strFieldText) : nullptr;
}
