// The editable list with its caption buttons and in-place label editing.
#include "kiteditlistbox.h"

#include <win/assert.h>

#include <algorithm>
#include <cstdlib>

#include "kitbutton.h"
#include "kitglobals.h"
#include "kitkeyboardmanager.h"
#include "kitlocalres.h"

namespace {

// Puts a caption strip with buttons above a list view and lets the user edit labels in place. The
// base class owns the buttons and decides what a button or key does, while CKitEditListBox carries
// the list operations out on its list view. An edit begins in StartEditItem, which disables the
// caption buttons, and ends in OnEndLabelEdit, which passes the text to OnLabelEditEnd and enables
// them again. Between the two, m_bNewItem tells whether the label belongs to an item just added,
// which is removed if its text stays empty.
constexpr UINT kListId = 1;

// One row ties together the bit passed to AddStandardButtons, the id OnCaptionButton switches on,
// and the key that triggers the same action.
struct StandardButton {
  UINT bit;
  int id;
  UINT tooltip;
  UINT imageHigh, imageLow;
  WORD key;
  // Compared exactly in FindButtonByKey, so a plain arrow key still moves the selection and only
  // Alt with the arrow moves the item.
  BYTE modifiers;
};
// Buttons are added in row order and laid out from the right edge, so with all four present New is
// rightmost and Down leftmost.
constexpr StandardButton kStandard[] = {
    {CKitEditListBase::BGS_NEW, CKitEditListBase::IdNew, 16017, 17053, 16929, VK_INSERT, 0},
    {CKitEditListBase::BGS_DELETE, CKitEditListBase::IdDelete, 16020, 17054, 16930, VK_DELETE, 0},
    {CKitEditListBase::BGS_UP, CKitEditListBase::IdUp, 16021, 17055, 16931, VK_UP, FALT},
    {CKitEditListBase::BGS_DOWN, CKitEditListBase::IdDown, 16022, 17057, 16932, VK_DOWN, FALT},
};

}  // namespace

// ---- the in-place editor -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CKitEditListEdit, CKitEdit)
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_NCCALCSIZE()
END_MESSAGE_MAP()

void CKitEditListEdit::OnBrowseAction() {
  // The owner is set only for the length of an edit; outside it there is no item to browse for.
  if (m_pOwnerList == nullptr) return;
  m_pOwnerList->OnBrowseItem();
  // The browse handler may have closed the list, so its window is tested before it gets the focus
  // back.
  if (::IsWindow(m_pOwnerList->GetListWindow())) ::SetFocus(m_pOwnerList->GetListWindow());
}

void CKitEditListEdit::OnWindowPosChanging(WINDOWPOS* lpwndpos) {
  // The list view would shrink the editor to the label: the list sized it.
  if (m_bInList) lpwndpos->flags |= SWP_NOSIZE;
  // lpwndpos is the message's own structure, so the default handling sees the added flag.
  Default();
}

void CKitEditListEdit::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
  // Leaving the rectangle untouched makes the client area fill the whole editor window.
  if (m_bInList) return;
  CKitEdit::OnNcCalcSize(bCalcValidRects, lpncsp);
}

// ---- the base: caption strip and buttons -------------------------------------------

BEGIN_MESSAGE_MAP(CKitEditListBase, CStatic)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_SETFOCUS()
  ON_WM_ENABLE()
  ON_WM_GETDLGCODE()
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_MESSAGE(WM_GETFONT, OnGetFont)
END_MESSAGE_MAP()

CKitEditListBase::~CKitEditListBase() {
  while (!m_lstCaptionButtons.IsEmpty()) delete m_lstCaptionButtons.RemoveHead();
}

BOOL CKitEditListBase::PreCreateWindow(CREATESTRUCT& cs) {
  // A created control passes through here, PreSubclassWindow and then OnCreate; one attached to an
  // existing window reaches only PreSubclassWindow. The flag makes InitControl run once on either
  // route, and not before the static control has handled its own creation.
  m_bCreating = TRUE;
  return CStatic::PreCreateWindow(cs);
}

void CKitEditListBase::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  if (!m_bCreating) InitControl();
}

int CKitEditListBase::OnCreate(LPCREATESTRUCT) {
  m_bCreating = FALSE;
  // The static control must finish its own creation before the child list is made; a failure is
  // passed on and ends the creation.
  if (Default() == -1) return -1;
  InitControl();
  return 0;
}

void CKitEditListBase::InitControl() {
  ModifyStyle(0, SS_USERITEM);
  if (CreateListControl()) LayoutControls();
  else TRACE("CKitEditListBase: the list control could not be created\n");
}

// Prefers the copy made in OnSetFont, then the parent's font; null without either, and callers
// then keep the device context's font.
CFont* CKitEditListBase::GetDrawFont() {
  if (m_font.GetSafeHandle() != nullptr) return &m_font;
  CWnd* parent = GetParent();
  return parent != nullptr ? parent->GetFont() : nullptr;
}

void CKitEditListBase::LayoutControls() {
  if (GetSafeHwnd() == nullptr) return;
  HWND list = GetListWindow();
  NV_ASSERT(list != nullptr, "the strip lays out over its list");
  if (list == nullptr) return;

  CRect client;
  GetClientRect(client);
  m_rectCaption = client;

  CClientDC dc(this);
  CFont* font = GetDrawFont();
  CFont* oldFont = nullptr;
  if (font != nullptr) {
    ::SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), FALSE);
    oldFont = dc.SelectObject(font);
  }
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  if (oldFont != nullptr) dc.SelectObject(oldFont);

  // Four thirds of the text height, or the button height if larger: a text height of 16 gives 21,
  // unless the buttons are taller. Before the first button is added the text alone decides.
  const int captionHeight = std::max<int>(m_sizeButton.cy, tm.tmHeight * 4 / 3);
  m_rectCaption.bottom = m_rectCaption.top + captionHeight;

  // The first button sits one pixel in from the right edge and later ones go leftwards: with a
  // width of 200 and buttons of 20, at 179, then 159.
  int x = client.right - m_sizeButton.cx - 1;
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr; x -= m_sizeButton.cx) {
    CKitButton* button = m_lstCaptionButtons.GetNext(pos);
    // One pixel is left free above and below for the frame that OnPaint draws round the strip.
    button->SetWindowPos(nullptr, x, client.top + 1, m_sizeButton.cx, captionHeight - 2,
                         SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::SetWindowPos(list, nullptr, client.left, client.top + captionHeight, client.Width(),
                 client.Height() - captionHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  AdjustListColumns();
}

BOOL CKitEditListBase::AddStandardButtons(UINT uiButtons) {
  NV_ASSERT(GetSafeHwnd() != nullptr, "buttons join a created control");
  if (GetSafeHwnd() == nullptr) return FALSE;
  CKitLocalResource scope;
  for (const StandardButton& b : kStandard) {
    if (!(uiButtons & b.bit)) continue;
    CString tooltip;
    tooltip.LoadString(b.tooltip);
    const UINT image = globalData.CanUseHighColorImages() ? b.imageHigh : b.imageLow;
    if (!AddCaptionButton(image, tooltip, b.key, b.modifiers, static_cast<UINT>(b.id)))
      TRACE("CKitEditListBase: caption button %d could not be added\n", b.id);
  }
  // Bits add up over several calls. A button that could not be added has its bit set too, but
  // GetStandardButtonIndex then finds no id and gives -1.
  m_uiStandardButtons |= uiButtons;
  return TRUE;
}

BOOL CKitEditListBase::AddCaptionButton(UINT uiImageId, LPCTSTR lpszTooltip, WORD wKeyAccelerator, BYTE fVirt,
                                        UINT uiButtonID) {
  NV_ASSERT(GetSafeHwnd() != nullptr, "buttons join a created control");
  if (GetSafeHwnd() == nullptr) return FALSE;
  // The control id given below is the button count plus 2, because the list view holds id 1: the
  // third button gets 4.
  auto* button = new CKitButton;
  if (!button->Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 0, 0), this,
                      static_cast<UINT>(m_lstCaptionButtons.GetCount()) + 2)) {
    delete button;
    return FALSE;
  }
  button->m_nBorderStyle = CKitButton::BUTTONSTYLE_FLAT;
  button->m_bShowFocus = FALSE;
  button->m_bDisabledLook = m_bGrayedDisabledButtons;
  button->SetImage(uiImageId);
  if (lpszTooltip != nullptr) {
    CString tooltip = lpszTooltip;
    if (wKeyAccelerator != 0) {
      // This accelerator only produces the key's name for the tooltip; the key itself is matched
      // in FindButtonByKey.
      ACCEL accel{static_cast<BYTE>(fVirt | FVIRTKEY), wKeyAccelerator, 0};
      CString key;
      CKitKeyHelper(&accel).Format(key);
      tooltip += " (" + key + ")";
    }
    button->SetTooltip(tooltip);
  }
  const CSize size = button->SizeToContent();
  // The first button sets the size that LayoutControls gives to all of them, so later images
  // should have the same size.
  if (m_lstCaptionButtons.IsEmpty()) m_sizeButton = size;
  else NV_ASSERT(size == m_sizeButton, "caption buttons share one size");

  m_lstCaptionButtons.AddTail(button);
  // Runs parallel to the button list, with 0 for a button without a key, so that an index means
  // the same in both. Modifiers go in the high word: Alt (0x10) with Up (0x26) is stored as
  // 0x00100026. fVirt must hold modifier flags only, since CurrentModifiers yields nothing else to
  // compare with.
  m_lstButtonKeys.AddTail(wKeyAccelerator == 0 ? 0 : (static_cast<DWORD>(fVirt) << 16) | wKeyAccelerator);
  // The button is already in the list, so its index is the count less one. A button with id 0 gets
  // no entry, and GetButtonId returns 0 for it.
  if (uiButtonID != 0) m_mapButtonIds.SetAt(static_cast<int>(m_lstCaptionButtons.GetCount()) - 1, uiButtonID);
  LayoutControls();
  return TRUE;
}

int CKitEditListBase::GetStandardButtonIndex(UINT uiBit) const {
  for (const StandardButton& b : kStandard)
    if (b.bit == uiBit) return (m_uiStandardButtons & uiBit) ? GetButtonIndex(static_cast<UINT>(b.id)) : -1;
  NV_ASSERT(FALSE, "one of the standard buttons' bits");
  return -1;
}

int CKitEditListBase::GetButtonIndex(UINT uiId) const {
  // The map runs from index to id, so the reverse lookup has to walk it.
  for (POSITION pos = m_mapButtonIds.GetStartPosition(); pos != nullptr;) {
    int index = 0;
    UINT id = 0;
    m_mapButtonIds.GetNextAssoc(pos, index, id);
    if (id == uiId) return index;
  }
  return -1;
}

UINT CKitEditListBase::GetButtonId(int iButton) const {
  UINT id = 0;
  return m_mapButtonIds.Lookup(iButton, id) ? id : 0;
}

CKitButton* CKitEditListBase::GetCaptionButton(int iButton) const {
  // Negative indexes are stopped here; FindIndex itself gives null for one past the end.
  POSITION pos = iButton >= 0 ? m_lstCaptionButtons.FindIndex(iButton) : nullptr;
  return pos != nullptr ? m_lstCaptionButtons.GetAt(pos) : nullptr;
}

BOOL CKitEditListBase::EnableCaptionButton(int iButton, BOOL bEnable) {
  CKitButton* button = GetCaptionButton(iButton);
  NV_ASSERT(button != nullptr, "a caption button's index");
  if (button == nullptr) return FALSE;
  button->EnableWindow(bEnable);
  return TRUE;
}

// Sets all buttons alike and does not remember a state that EnableCaptionButton gave to one of
// them.
void CKitEditListBase::EnableAllButtons(BOOL bEnable) {
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr;)
    m_lstCaptionButtons.GetNext(pos)->EnableWindow(bEnable);
}

BOOL CKitEditListBase::OnCommand(WPARAM wParam, LPARAM lParam) {
  const HWND from = reinterpret_cast<HWND>(lParam);
  int index = 0;
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr; ++index) {
    // The sender is matched by window, not by control id. Menu and accelerator commands carry no
    // window and go on to the base.
    if (m_lstCaptionButtons.GetNext(pos)->GetSafeHwnd() != from || from == nullptr) continue;
    HWND list = GetListWindow();
    NV_ASSERT(list != nullptr, "the buttons act on the list");
    // The click left the focus on the button; it goes back to the list before the action, which
    // may open an editor there.
    if (list != nullptr) ::SetFocus(list);
    OnCaptionButton(index);
    return TRUE;
  }
  return CStatic::OnCommand(wParam, lParam);
}

void CKitEditListBase::OnCaptionButton(int iButton) {
  if (m_uiStandardButtons == 0) return;
  const int selected = GetSelectedItem();
  const int id = static_cast<int>(GetButtonId(iButton));
  switch (id) {
    case IdDelete:
      // CanDeleteItem can veto the removal.
      if (selected >= 0 && CanDeleteItem(selected)) DeleteItem(selected);
      return;
    case IdNew: AddNewItem(); return;
    case IdUp:
    case IdDown: {
      const BOOL up = id == IdUp;
      // The first item cannot go up nor the last one down.
      if (selected < 0 || (up && selected == 0) || (!up && selected == GetItemCount() - 1)) return;
      HWND list = GetListWindow();
      ::SendMessage(list, WM_SETREDRAW, FALSE, 0);
      // Text and data must be read before the item is deleted; they are all that the move carries
      // over.
      const CString text = GetItemText(selected);
      const DWORD data = GetItemData(selected);
      DeleteItem(selected);
      // The target counts in the list without the item: moving B down in A B C D leaves A C D, and
      // inserting at 2 gives A C B D.
      const int target = up ? selected - 1 : selected + 1;
      AddItem(text, data, target);
      SetSelectedItem(target);
      ::SendMessage(list, WM_SETREDRAW, TRUE, 0);
      ::InvalidateRect(list, nullptr, TRUE);
      // Told only after the item is in place and redrawing is back on; the argument is the new
      // index.
      if (up) OnItemMovedUp(target);
      else OnItemMovedDown(target);
      return;
    }
    default: return;
  }
}

// Reads the keys as they are at this moment; the high bit of each state means the key is down.
BYTE CKitEditListBase::CurrentModifiers() {
  BYTE flags = 0;
  if (::GetAsyncKeyState(VK_CONTROL) & 0x8000) flags |= FCONTROL;
  if (::GetAsyncKeyState(VK_MENU) & 0x8000) flags |= FALT;
  if (::GetAsyncKeyState(VK_SHIFT) & 0x8000) flags |= FSHIFT;
  return flags;
}

int CKitEditListBase::FindButtonByKey(WORD wVKey, BYTE fModifiers) const {
  int index = 0;
  for (POSITION pos = m_lstButtonKeys.GetHeadPosition(); pos != nullptr; ++index) {
    const DWORD key = m_lstButtonKeys.GetNext(pos);
    // Modifiers must match exactly, so Ctrl+Insert does not trigger a button registered for Insert
    // alone.
    if (key != 0 && LOWORD(key) == wVKey && static_cast<BYTE>(HIWORD(key)) == fModifiers) return index;
  }
  return -1;
}

// Gets the keys that no caption button claimed: F2 or the space bar, without modifiers, edits the
// selected item.
void CKitEditListBase::OnListKey(WORD wVKey, BYTE fModifiers) {
  if (fModifiers != 0) return;
  const int selected = GetSelectedItem();
  if (selected < 0) return;
  if (static_cast<char>(::MapVirtualKey(wVKey, MAPVK_VK_TO_CHAR)) == ' ' || wVKey == VK_F2) StartEditItem(selected);
}

void CKitEditListBase::AddNewItem() {
  const int index = AddItem(CString(), 0, -1);
  NV_ASSERT(index >= 0, "a new item joins the list");
  if (index < 0) return;
  // Must be set before the edit starts, as OnLabelEditEnd reads it to tell a new item from a
  // renamed one.
  m_bNewItem = TRUE;
  StartEditItem(index);
}

void CKitEditListBase::OnLabelEditEnd(LPCTSTR lpszLabel) {
  const int selected = GetSelectedItem();
  NV_ASSERT(selected >= 0, "the edited label is the selected item's");
  if (selected >= 0) {
    // A cancelled edit delivers a null label and is treated like an empty one.
    const CString text = lpszLabel != nullptr ? lpszLabel : "";
    if (text.IsEmpty()) {
      // An empty label removes an item that was just added, while an existing item keeps its old
      // text.
      if (m_bNewItem) DeleteItem(selected);
    } else {
      // OnEndLabelEdit answers 0, which makes the list view discard the label, so the text is
      // stored here.
      SetItemText(selected, text);
      if (m_bNewItem) OnItemAdded(selected);
      else OnItemRenamed(selected);
    }
  }
  // Cleared on every path, or the next rename would be reported as an added item.
  m_bNewItem = FALSE;
}

void CKitEditListBase::OnPaint() {
  CPaintDC dc(this);
  dc.FillRect(m_rectCaption, &globalData.brBtnFace);
  // Shadow above and left with highlight below and right makes the strip look sunken.
  dc.Draw3dRect(m_rectCaption, globalData.clrBtnShadow, globalData.clrBtnHilite);
  CString text;
  GetWindowText(text);
  CRect rectText = m_rectCaption;
  rectText.DeflateRect(5, 0);
  CFont* font = GetDrawFont();
  CFont* oldFont = font != nullptr ? dc.SelectObject(font) : nullptr;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(IsWindowEnabled() ? globalData.clrBtnText : globalData.clrGrayedText);
  dc.DrawText(text, rectText, DT_SINGLELINE | DT_VCENTER);
  if (oldFont != nullptr) dc.SelectObject(oldFont);
}

void CKitEditListBase::OnSize(UINT, int, int) {
  Default();
  LayoutControls();
}

// Nothing is erased, since OnPaint fills the strip and the list covers the rest; this avoids
// flicker.
BOOL CKitEditListBase::OnEraseBkgnd(CDC*) { return TRUE; }

void CKitEditListBase::OnSetFocus(CWnd*) {
  HWND list = GetListWindow();
  NV_ASSERT(list != nullptr, "the focus goes on to the list");
  if (list != nullptr) ::SetFocus(list);
}

void CKitEditListBase::OnEnable(BOOL bEnable) {
  Default();
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr;) {
    CKitButton* button = m_lstCaptionButtons.GetNext(pos);
    // In a disabled control the buttons always look disabled. In an enabled one, a button turned
    // off, as during a label edit, does so only if m_bGrayedDisabledButtons is set.
    button->m_bDisabledLook = !bEnable || m_bGrayedDisabledButtons;
    button->EnableWindow(bEnable);
  }
  HWND list = GetListWindow();
  if (list != nullptr) ::EnableWindow(list, bEnable);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Keeps a dialog from taking keys such as Enter, Escape and the arrows for itself.
UINT CKitEditListBase::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

LRESULT CKitEditListBase::OnSetFont(WPARAM wParam, LPARAM lParam) {
  Default();
  if (m_font.GetSafeHandle() != nullptr) m_font.DeleteObject();
  HFONT given = reinterpret_cast<HFONT>(wParam);
  LOGFONT lf{};
  // A copy is kept, so the caller's font stays the caller's. With a null or invalid handle m_font
  // stays empty and GetDrawFont turns to the parent.
  if (given != nullptr && ::GetObject(given, sizeof lf, &lf) != 0) m_font.CreateFontIndirect(&lf);
  if (GetSafeHwnd() != nullptr) {
    LayoutControls();
    if (LOWORD(lParam)) {
      Invalidate();
      UpdateWindow();
    }
  }
  return 0;
}

LRESULT CKitEditListBase::OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_font.GetSafeHandle()); }

// ---- the list box: the list view -----------------------------------------------------

BEGIN_MESSAGE_MAP(CKitEditListBox, CKitEditListBase)
  ON_NOTIFY(LVN_KEYDOWN, kListId, OnKeyDown)
  ON_NOTIFY(NM_DBLCLK, kListId, OnDblClick)
  ON_NOTIFY(LVN_GETDISPINFO, kListId, OnGetDispInfo)
  ON_NOTIFY(LVN_ENDLABELEDIT, kListId, OnEndLabelEdit)
  ON_NOTIFY(LVN_ITEMCHANGED, kListId, OnItemChanged)
END_MESSAGE_MAP()

CKitEditListBox::~CKitEditListBox() {
  // The editor object lets go of its window first, because destroying the list view also destroys
  // the edit control inside it.
  if (m_wndEdit.GetSafeHwnd() != nullptr) m_wndEdit.UnsubclassWindow();
  if (m_pWndList != nullptr) {
    if (m_pWndList->GetSafeHwnd() != nullptr) m_pWndList->DestroyWindow();
    delete m_pWndList;
  }
}

// The edit list's list view. Two keys reach the edit list before the list
// view's own handling: a key with Alt comes as a system key, which the list
// view never reports (Alt+Up and Alt+Down move the item), and F2, with which it
// would open its own plain editor in place of the edit list's.
class CKitEditListView : public CListCtrl {
 public:
  explicit CKitEditListView(CKitEditListBox* pOwner) : m_pOwner(pOwner) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if ((message == WM_SYSKEYDOWN || (message == WM_KEYDOWN && wParam == VK_F2)) &&
        m_pOwner->TakeListKey(message, static_cast<WORD>(wParam)))
      return 0;
    return CListCtrl::WindowProc(message, wParam, lParam);
  }

 private:
  CKitEditListBox* m_pOwner;
};

BOOL CKitEditListBox::TakeListKey(UINT message, WORD wVKey) {
  // While a label is being edited no key is taken, so Delete or Alt+Up cannot change the list
  // under the editor.
  if (m_pWndList == nullptr || m_pWndList->SendMessage(LVM_GETEDITCONTROL) != 0) return FALSE;
  const BYTE modifiers = CurrentModifiers();
  const int button = FindButtonByKey(wVKey, modifiers);
  if (button >= 0) {
    OnCaptionButton(button);
    return TRUE;
  }
  // A system key nobody here wants goes on to the menus.
  if (message == WM_SYSKEYDOWN) return FALSE;
  // Only F2 gets this far. It counts as taken even when OnListKey ignores it, as with Ctrl+F2, so
  // the list view never sees it.
  OnListKey(wVKey, modifiers);
  return TRUE;
}

BOOL CKitEditListBox::CreateListControl() {
  // A second call fails rather than replace the existing list.
  if (GetSafeHwnd() == nullptr || m_pWndList != nullptr) return FALSE;
  NV_ASSERT(GetStyle() & WS_CHILD, "the edit list is a child control");
  auto* list = new CKitEditListView(this);
  if (!list->CreateEx(WS_EX_CLIENTEDGE, "SysListView32", "",
                      WS_CHILD | WS_VISIBLE | LVS_NOCOLUMNHEADER | LVS_EDITLABELS | LVS_SHOWSELALWAYS | LVS_SINGLESEL |
                          LVS_REPORT,
                      CRect(0, 0, 0, 0), this, kListId)) {
    delete list;
    return FALSE;
  }
  m_pWndList = list;
  m_pWndList->SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // A report view shows no items without a column, so one is added with its header hidden.
  m_pWndList->InsertColumn(0, "", LVCFMT_LEFT);
  return TRUE;
}

void CKitEditListBox::AdjustListColumns() {
  if (m_pWndList == nullptr || m_pWndList->GetSafeHwnd() == nullptr) return;
  CRect client;
  GetClientRect(client);
  // Room for the vertical scroll bar is always set aside, so its appearance does not call for a
  // horizontal one. A client width of 300, edges of 2 and a bar of 17 give 279.
  m_pWndList->SetColumnWidth(0, client.Width() - 2 * ::GetSystemMetrics(SM_CXEDGE) - ::GetSystemMetrics(SM_CXVSCROLL));
}

int CKitEditListBox::AddItem(const CString& strText, DWORD dwData, int iIndex) {
  if (GetSafeHwnd() == nullptr || m_pWndList == nullptr) return -1;
  if (iIndex < 0) iIndex = m_pWndList->GetItemCount();
  // The image is not stored: the list view asks for it when needed, and OnGetDispInfo answers
  // through GetItemImage.
  const int index = m_pWndList->InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, iIndex, strText, 0, 0,
                                           I_IMAGECALLBACK, static_cast<LPARAM>(dwData));
  // An item inserted at the top is selected at once, so a list that gets its first item has a
  // selection.
  if (index == 0) SetSelectedItem(0);
  return index;
}

BOOL CKitEditListBox::DeleteItem(int iIndex) {
  if (GetSafeHwnd() == nullptr || m_pWndList == nullptr) return FALSE;
  const int selected = GetSelectedItem();
  if (!m_pWndList->DeleteItem(iIndex)) return FALSE;
  // The result is not a success flag: it is TRUE only if the deleted item was selected and a
  // neighbour took over the selection.
  if (iIndex != selected) return FALSE;
  const int count = m_pWndList->GetItemCount();
  if (count == 0) return FALSE;
  // The following item moves into the gap and is selected. After deleting item 4 of five, min(4,
  // 3) selects the new last item, 3.
  SetSelectedItem(std::min(iIndex, count - 1));
  return TRUE;
}

int CKitEditListBox::GetItemCount() const {
  if (GetSafeHwnd() == nullptr || m_pWndList == nullptr) return -1;
  return m_pWndList->GetItemCount();
}

int CKitEditListBox::GetSelectedItem() const {
  NV_ASSERT(m_pWndList != nullptr, "the list exists");
  if (GetSafeHwnd() == nullptr || m_pWndList == nullptr) return -1;
  return m_pWndList->GetNextItem(-1, LVNI_SELECTED);
}

BOOL CKitEditListBox::SetSelectedItem(int iIndex) {
  NV_ASSERT(m_pWndList != nullptr, "the list exists");
  if (GetSafeHwnd() == nullptr || m_pWndList == nullptr) return FALSE;
  // Focus goes along with selection, and PreTranslateMessage requires both before a click may
  // start an edit.
  if (!m_pWndList->SetItemState(iIndex, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED)) return FALSE;
  m_pWndList->EnsureVisible(iIndex, FALSE);
  return TRUE;
}

CString CKitEditListBox::GetItemText(int iIndex) const {
  if (GetSafeHwnd() == nullptr || m_pWndList == nullptr) return CString();
  return m_pWndList->GetItemText(iIndex, 0);
}

BOOL CKitEditListBox::SetItemText(int iIndex, const CString& strText) {
  NV_ASSERT(m_pWndList != nullptr, "the list exists");
  if (GetSafeHwnd() == nullptr || m_pWndList == nullptr) return FALSE;
  return m_pWndList->SetItemText(iIndex, 0, strText);
}

DWORD CKitEditListBox::GetItemData(int iIndex) const {
  NV_ASSERT(m_pWndList != nullptr, "the list exists");
  if (GetSafeHwnd() == nullptr || m_pWndList == nullptr) return 0;
  return static_cast<DWORD>(m_pWndList->GetItemData(iIndex));
}

BOOL CKitEditListBox::SetItemData(int iIndex, DWORD dwData) {
  NV_ASSERT(m_pWndList != nullptr, "the list exists");
  if (GetSafeHwnd() == nullptr || m_pWndList == nullptr) return FALSE;
  return m_pWndList->SetItemData(iIndex, dwData);
}

BOOL CKitEditListBox::StartEditItem(int iIndex) {
  m_wndEdit.SetOwnerList(nullptr, FALSE);
  NV_ASSERT(GetSafeHwnd() != nullptr && m_pWndList != nullptr, "editing needs the list");
  if (GetSafeHwnd() == nullptr || m_pWndList == nullptr) return FALSE;
  // The list view opens a label editor only while it has the focus.
  m_pWndList->SetFocus();
  // The message also selects the item, which OnLabelEditEnd relies on, as it works on the selected
  // item.
  HWND edit = reinterpret_cast<HWND>(m_pWndList->SendMessage(LVM_EDITLABEL, iIndex, 0));
  if (edit == nullptr) return FALSE;
  // The list view makes a new edit control for each edit, so the object is detached from any
  // earlier one first.
  if (m_wndEdit.GetSafeHwnd() != nullptr) m_wndEdit.UnsubclassWindow();
  m_wndEdit.SubclassWindow(edit);
  m_wndEdit.EnableCustomBrowse(m_bItemBrowse, "...");

  CRect client, editClient;
  GetClientRect(client);
  m_wndEdit.GetClientRect(editClient);
  // Widens the editor from the label to nearly the full row, keeping clear of the scroll bar.
  m_wndEdit.SetWindowPos(nullptr, 0, 0, client.Width() - 4 - ::GetSystemMetrics(SM_CXVSCROLL), editClient.Height(),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Comes after the resizing, because the editor refuses size changes once it is marked as being
  // in the list.
  m_wndEdit.SetOwnerList(this, TRUE);
  // Stays in force until OnEndLabelEdit, so no button can delete or move the item being edited.
  EnableAllButtons(FALSE);
  return TRUE;
}

BOOL CKitEditListBox::PreTranslateMessage(MSG* pMsg) {
  if (m_pWndList != nullptr && m_pWndList->GetSafeHwnd() != nullptr) {
    // A press that first brings the focus to the list goes on as usual; only a later one can start
    // an edit.
    if (pMsg->message == WM_LBUTTONDOWN && ::GetFocus() == m_pWndList->GetSafeHwnd() &&
        m_pWndList->SendMessage(LVM_GETEDITCONTROL) == 0) {
      m_ptClick = CPoint(-1, -1);
      CPoint point(pMsg->pt);
      m_pWndList->ScreenToClient(&point);
      LVHITTESTINFO hit{};
      hit.pt = point;
      const int item = m_pWndList->HitTest(&hit);
      if (item >= 0 && (hit.flags & LVHT_ONITEMLABEL) &&
          m_pWndList->GetItemState(item, LVIS_SELECTED | LVIS_FOCUSED) == (LVIS_SELECTED | LVIS_FOCUSED)) {
        m_ptClick = point;
        // With the capture the release is seen even outside the list. The press itself is withheld
        // from the list view.
        m_pWndList->SetCapture();
        return TRUE;
      }
    } else if (pMsg->message == WM_LBUTTONUP && m_ptClick != CPoint(-1, -1)) {
      ::ReleaseCapture();
      CPoint point(pMsg->pt);
      m_pWndList->ScreenToClient(&point);
      LVHITTESTINFO hit{};
      hit.pt = point;
      const int item = m_pWndList->HitTest(&hit);
      // The mouse must move less than the system's drag distance on both axes: with a distance of
      // 4, a move of 3 still edits and a move of 4 does not.
      if (item >= 0 && std::abs(point.x - m_ptClick.x) < ::GetSystemMetrics(SM_CXDRAG) &&
          std::abs(point.y - m_ptClick.y) < ::GetSystemMetrics(SM_CYDRAG))
        StartEditItem(item);
      // The point (-1, -1) means that no press is waiting for its release.
      m_ptClick = CPoint(-1, -1);
      return TRUE;
    }
  }
  return CKitEditListBase::PreTranslateMessage(pMsg);
}

void CKitEditListBox::OnKeyDown(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* key = reinterpret_cast<NMLVKEYDOWN*>(pNMHDR);
  const BYTE modifiers = CurrentModifiers();
  // Caption button keys come first; OnListKey sees only what they leave. Alt combinations and F2
  // were already offered to TakeListKey.
  const int button = FindButtonByKey(key->wVKey, modifiers);
  if (button >= 0) OnCaptionButton(button);
  else OnListKey(key->wVKey, modifiers);
  *pResult = 0;
}

void CKitEditListBox::OnDblClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  const int selected = GetSelectedItem();
  // A double click with nothing selected adds an item, but only if the New button was asked for.
  if (selected < 0) {
    if (GetStandardButtonIndex(BGS_NEW) >= 0) AddNewItem();
  } else {
    StartEditItem(selected);
  }
}

void CKitEditListBox::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  if (info->item.mask & LVIF_IMAGE) info->item.iImage = GetItemImage(&info->item);
  *pResult = 0;
}

void CKitEditListBox::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  // The editor is released from the list before the label is handled, which may delete the very
  // item it stood on.
  m_wndEdit.SetOwnerList(nullptr, FALSE);
  OnLabelEditEnd(info->item.pszText);
  EnableAllButtons(TRUE);
  *pResult = 0;
}

void CKitEditListBox::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* change = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
  // The exclusive or keeps only the bits that flipped: state 1 (focused) to 3 (also selected)
  // calls the handler, 2 to 3 does not. Moving the selection changes two items, so the handler can
  // run once for each.
  if (change->uChanged == LVIF_STATE && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED))
    OnSelectionChange();
  *pResult = 0;
}
