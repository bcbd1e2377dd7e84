// The combo-box button's windows: the hidden combo box that only lends its
// drop-down list, the edit laid over the painted field of an editable one,
// the field and arrow the button paints itself, and the notifications that
// keep every copy of the command in step.
#include <win/assert.h>

#include "kitglobals.h"
#include "kitmenulinks.h"
#include "kittoolbar.h"
#include "kittoolbarcomboboxbutton.h"
#include "kittoolbarmenubutton.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"
#include "menuimages.h"

namespace {

constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | ES_WANTRETURN | ES_AUTOHSCROLL;  // 0x50001080

// A CWnd object can be there without a window behind it, so both the pointer and the handle are
// tested.
BOOL Exists(const CWnd* pWnd) { return pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr; }

// Children count as inside because a combo box can hold the focus in a window of its own. A null
// handle on either side gives FALSE, so callers may pass one for a missing window.
BOOL IsInside(HWND hwndOwn, HWND hwnd) { return hwndOwn && hwnd && (hwndOwn == hwnd || ::IsChild(hwndOwn, hwnd)); }

}  // namespace

// ---------------------------------------------------------------- windows

void CKitToolbarComboBoxButton::DestroyWindows() {
  // The combo box goes first. If the edit then loses the focus while it is being destroyed,
  // CKitComboEdit::OnKillFocus finds no combo box and does not call back for a redraw.
  if (m_pComboWnd) {
    if (m_pComboWnd->GetSafeHwnd()) m_pComboWnd->DestroyWindow();
    delete m_pComboWnd;
    m_pComboWnd = nullptr;
  }
  if (m_pEditWnd) {
    if (m_pEditWnd->GetSafeHwnd()) m_pEditWnd->DestroyWindow();
    delete m_pEditWnd;
    m_pEditWnd = nullptr;
  }
}

BOOL CKitToolbarComboBoxButton::IsDisabledNow() const {
  // In customize mode the style bit is ignored and only IsEditable decides; otherwise
  // TBBS_DISABLED does.
  return CKitToolBar::GetCustomizeModeFlag() ? !IsEditable() : (m_nStyle & TBBS_DISABLED) != 0;
}

CComboBox* CKitToolbarComboBoxButton::CreateComboWindow(CWnd* pWndParent, const CRect& rect) {
  auto* combo = new CComboBox;
  // On failure the object is freed here, so the caller gets either a live window or null. A
  // returned window belongs to the button and is freed by DestroyWindows.
  if (!combo->Create(m_dwComboStyle, rect, pWndParent, m_nID)) {
    delete combo;
    return nullptr;
  }
  return combo;
}

CKitComboEdit* CKitToolbarComboBoxButton::CreateEditWindow(CWnd* pWndParent, const CRect& rect, DWORD dwEditStyle) {
  // The edit reports back to this button through a pointer it keeps, so it must not outlive the
  // button.
  auto* edit = new CKitComboEdit(*this);
  if (!edit->Create(dwEditStyle, rect, pWndParent, m_nID)) {
    delete edit;
    return nullptr;
  }
  return edit;
}

void CKitToolbarComboBoxButton::OnParentChanged(CWnd* pWndParent) {
  CKitToolbarButton::OnParentChanged(pWndParent);
  if (Exists(m_pComboWnd)) {
    CWnd* holder = m_pComboWnd->GetParent();
    NV_ASSERT(holder != nullptr, "the combo box sits in a window");
    // With the same parent the windows stay as they are, which keeps their items, selection and
    // typed text. Any other parent, or none, means destroying them and building new ones from the
    // button's own lists.
    if (pWndParent != nullptr && holder != nullptr && holder->GetSafeHwnd() == pWndParent->GetSafeHwnd()) return;
  }
  DestroyWindows();
  if (!Exists(pWndParent)) return;

  const BOOL disabled = CKitToolBar::GetCustomizeModeFlag() || (m_nStyle & TBBS_DISABLED) != 0;
  CRect rect = m_rect;
  rect.DeflateRect(2, 0);
  // For a drop-down combo box the height given at creation includes the opened list. The closed
  // field gets its height from the control itself, and AdjustWindowRects reads it back later.
  rect.bottom = rect.top + m_nListHeight;

  m_pComboWnd = CreateComboWindow(pWndParent, rect);
  NV_ASSERT(m_pComboWnd != nullptr, "the combo box window is created");
  if (m_pComboWnd == nullptr) return;
  m_pComboWnd->EnableWindow(!disabled);
  m_pComboWnd->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);

  // The two low bits form one value, not two flags: CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3.
  // Testing the bit alone would also give the non-editable list an edit.
  if ((m_dwComboStyle & 3) == CBS_DROPDOWN) {
    m_pEditWnd = CreateEditWindow(pWndParent, rect, kEditStyle | (m_dwComboStyle & WS_TABSTOP));
    NV_ASSERT(m_pEditWnd != nullptr, "the edit over the field is created");
    if (m_pEditWnd == nullptr) return;
    // A child window has no owner of its own on the platform (setting one
    // would move it): the edit's commands reach the bar, which keeps the owner.
    m_pEditWnd->SetFont(&globalData.fontRegular);
    m_pEditWnd->EnableWindow(!disabled);
    m_pEditWnd->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  }

  AdjustWindowRects();
  m_pComboWnd->SetFont(&globalData.fontRegular);

  if (m_pComboWnd->GetCount() <= 0) {
    m_pComboWnd->ResetContent();
    POSITION value = m_lstItemValues.GetHeadPosition();
    // Texts and values are walked in step, and the walk stops at the end of the shorter list.
    for (POSITION text = m_lstItemTexts.GetHeadPosition(); text && value;) {
      const int index = m_pComboWnd->AddString(m_lstItemTexts.GetNext(text));
      const DWORD_PTR data = m_lstItemValues.GetNext(value);
      // A sorting combo box may insert the text anywhere, so the value is attached at the index
      // AddString returned and not at a running count. A negative index means the item was not
      // added.
      if (index >= 0) m_pComboWnd->SetItemData(index, data);
    }
    if (m_nSelected != -1) m_pComboWnd->SetCurSel(m_nSelected);
  } else {
    // A derived class filled its window itself: the window's items are the ones.
    RefreshListsFromWindow();
    m_nSelected = m_pComboWnd->GetCurSel();
  }
  NV_ASSERT(m_lstItemTexts.GetCount() == m_lstItemValues.GetCount(), "every item text has its value");

  // The stored selection may be none or lie past the end of the items now in the window. In either
  // case the field text is left as it was.
  if (m_nSelected != -1 && m_nSelected < m_pComboWnd->GetCount()) {
    m_pComboWnd->GetLBText(m_nSelected, m_strFieldText);
    m_pComboWnd->SetWindowText(m_strFieldText);
    if (Exists(m_pEditWnd)) m_pEditWnd->SetWindowText(m_strFieldText);
  }
}

void CKitToolbarComboBoxButton::AdjustWindowRects() {
  // Without a window, a size or a horizontal layout there is no field, and empty rectangles keep
  // stale positions from being used for painting.
  if (!Exists(m_pComboWnd) || m_rect.IsRectEmpty() || !m_bHorzLayout) {
    m_rectField.SetRectEmpty();
    m_rectDropArrow.SetRectEmpty();
    return;
  }
  // The window sits one pixel inside the button on each side, and the lines below add that pixel
  // back. A button from 10 to 110 gives a window from 11 to 109 and is set to 10 to 110 again, so
  // repeated calls do not make it creep.
  m_pComboWnd->SetWindowPos(nullptr, m_rect.left + 1, m_rect.top, m_rect.Width() - 2, m_nListHeight,
                            SWP_NOZORDER | SWP_NOACTIVATE);
  // A start of -1 removes the selection in the combo box's own text.
  m_pComboWnd->SetEditSel(-1, 0);

  // The real rectangle is read back because the control chooses its closed height itself. It comes
  // in screen coordinates, while the button's rectangles are in the parent's client coordinates.
  m_pComboWnd->GetWindowRect(m_rectField);
  if (CWnd* parent = m_pComboWnd->GetParent()) parent->ScreenToClient(m_rectField);

  m_rectDropArrow = m_rectField;
  // With images 9 wide and a field ending at 109, the arrow starts at 91, and the deflation below
  // leaves 93 to 107.
  m_rectDropArrow.left = m_rectDropArrow.right - 2 * CMenuImages::Size().cx;
  m_rectDropArrow.DeflateRect(2, 2);

  m_rect.left = m_rectField.left - 1;
  m_rect.right = m_rectField.right + 1;
  // A label under the field needs the button's full height, so only a button without one shrinks
  // to the field.
  if (!(m_bTextUnderImage && !m_strText.IsEmpty())) {
    m_rect.top = m_rectField.top;
    m_rect.bottom = m_rectField.bottom;
  }

  if (Exists(m_pEditWnd)) {
    // The edit must stay clear of the painted border and arrow. For a button from 10 to 110 and an
    // arrow 14 wide it starts at 14 and is 100 - 14 - 8 = 78 wide, ending at 92, just before the
    // arrow at 93.
    m_pEditWnd->SetWindowPos(nullptr, m_rect.left + 4, m_rect.top + 3, m_rect.Width() - m_rectDropArrow.Width() - 8,
                             m_rectField.Height() - 6, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CKitToolbarComboBoxButton::OnMove() {
  if (Exists(m_pComboWnd)) AdjustWindowRects();
}

void CKitToolbarComboBoxButton::OnSize(int iSize) {
  m_nWidth = iSize;
  m_rect.right = m_rect.left + iSize;
  if (Exists(m_pComboWnd)) AdjustWindowRects();
}

void CKitToolbarComboBoxButton::SetListHeight(int nHeight) {
  if (nHeight == m_nListHeight) return;
  m_nListHeight = nHeight;
  OnMove();
}

void CKitToolbarComboBoxButton::RedrawField() {
  if (!Exists(m_pComboWnd)) return;
  CWnd* parent = m_pComboWnd->GetParent();
  if (parent == nullptr) return;
  // The field is painted by the button on the parent and the combo box window is hidden, so it is
  // the parent's area that must be invalidated. UpdateWindow paints it at once.
  parent->InvalidateRect(m_rectField, TRUE);
  parent->UpdateWindow();
}

void CKitToolbarComboBoxButton::SetEditHot(BOOL bHot) {
  // The edit calls this on every mouse move; without this test each move would repaint the field.
  if (bHot == m_bEditHot) return;
  m_bEditHot = bHot;
  RedrawField();
}

SIZE CKitToolbarComboBoxButton::CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) {
  // Stored before the early returns because AdjustWindowRects, OnShow, OnClick and OnUpdateToolTip
  // all depend on the last layout direction.
  m_bHorzLayout = bHorz;
  m_sizeText = CSize(0, 0);
  auto hideVisible = [](CWnd* pWnd) {
    // The window's own WS_VISIBLE bit is tested, so it is also hidden while its parent is not
    // shown.
    if (Exists(pWnd) && (pWnd->GetStyle() & WS_VISIBLE)) pWnd->ShowWindow(SW_HIDE);
  };
  if (!IsVisible()) {
    hideVisible(m_pComboWnd);
    hideVisible(m_pEditWnd);
    return CSize(0, 0);
  }
  // Only the painted field is ever seen.
  hideVisible(m_pComboWnd);
  if (!bHorz) {
    hideVisible(m_pEditWnd);
    return CKitToolbarButton::CalculateSize(pDC, sizeDefault, bHorz);
  }
  if (m_bTextUnderImage && !m_strText.IsEmpty() && pDC) {
    // DT_CALCRECT draws nothing; it wraps the label within the button's width and grows the
    // rectangle to the height needed.
    CRect label(0, 0, m_nWidth, sizeDefault.cy);
    pDC->DrawText(m_strText, label, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    m_sizeText = label.Size();
  }
  int height = sizeDefault.cy;
  // The hidden combo box still has the true height of the closed field, so it replaces the bar's
  // default. A field of 21 with a label of 13 gives a button 34 high.
  if (Exists(m_pComboWnd)) {
    CRect window;
    m_pComboWnd->GetWindowRect(window);
    height = window.Height();
  }
  if (Exists(m_pEditWnd) && !m_bHiddenByLayout) m_pEditWnd->ShowWindow(SW_SHOWNOACTIVATE);
  return CSize(m_nWidth, height + m_sizeText.cy);
}

void CKitToolbarComboBoxButton::OnShow(BOOL bShow) {
  // The windows are placed before the edit appears, so it does not show up at its old position
  // first. The combo box stays hidden even when the button is shown.
  if (bShow && m_bHorzLayout) OnMove();
  if (Exists(m_pComboWnd)) m_pComboWnd->ShowWindow(SW_HIDE);
  if (Exists(m_pEditWnd)) m_pEditWnd->ShowWindow(bShow && m_bHorzLayout ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CKitToolbarComboBoxButton::SetStyle(UINT nStyle) {
  CKitToolbarButton::SetStyle(nStyle);
  const BOOL disabled = IsDisabledNow();
  for (CWnd* window : {static_cast<CWnd*>(m_pComboWnd), static_cast<CWnd*>(m_pEditWnd)}) {
    if (!Exists(window)) continue;
    window->EnableWindow(!disabled);
    window->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  }
}

void CKitToolbarComboBoxButton::EnableControl(BOOL bEnable) {
  if (Exists(m_pComboWnd)) m_pComboWnd->EnableWindow(bEnable);
  if (Exists(m_pEditWnd)) m_pEditWnd->EnableWindow(bEnable);
}

BOOL CKitToolbarComboBoxButton::IsControlVisible() {
  return (Exists(m_pComboWnd) && (m_pComboWnd->GetStyle() & WS_VISIBLE)) ||
         (Exists(m_pEditWnd) && (m_pEditWnd->GetStyle() & WS_VISIBLE));
}

BOOL CKitToolbarComboBoxButton::IsOwnerOf(HWND hwnd) {
  return IsInside(Exists(m_pComboWnd) ? m_pComboWnd->GetSafeHwnd() : nullptr, hwnd) ||
         IsInside(Exists(m_pEditWnd) ? m_pEditWnd->GetSafeHwnd() : nullptr, hwnd);
}

BOOL CKitToolbarComboBoxButton::HasFocus() const {
  if (!Exists(m_pComboWnd)) return FALSE;
  // An open list counts as focus wherever the keyboard focus is; the list window is not a child of
  // the combo box, so IsInside would miss it.
  if (m_pComboWnd->GetDroppedState()) return TRUE;
  HWND focus = ::GetFocus();
  return IsInside(m_pComboWnd->GetSafeHwnd(), focus) ||
         IsInside(Exists(m_pEditWnd) ? m_pEditWnd->GetSafeHwnd() : nullptr, focus);
}

BOOL CKitToolbarComboBoxButton::OnClick(CWnd* pWnd, BOOL /*bDelay*/) {
  if (!Exists(m_pComboWnd) || !m_bHorzLayout) return FALSE;
  // The focus goes to the edit when there is one, so typing continues there while the list is
  // open. CKitComboEdit::PreTranslateMessage then passes the list keys on to the combo box.
  if (Exists(m_pEditWnd))
    m_pEditWnd->SetFocus();
  else
    m_pComboWnd->SetFocus();
  m_pComboWnd->ShowDropDown(TRUE);
  if (Exists(pWnd)) pWnd->InvalidateRect(m_rectField);
  return TRUE;
}

HBRUSH CKitToolbarComboBoxButton::OnCtlColor(CDC* pDC, UINT /*nCtlColor*/) {
  pDC->SetTextColor(globalData.clrWindowText);
  pDC->SetBkColor(globalData.clrWindow);
  // The brush still belongs to globalData, so whoever receives it must not delete it.
  return static_cast<HBRUSH>(globalData.brWindow.GetSafeHandle());
}

void CKitToolbarComboBoxButton::OnGlobalFontsChanged() {
  CKitToolbarButton::OnGlobalFontsChanged();
  if (Exists(m_pComboWnd)) m_pComboWnd->SetFont(&globalData.fontRegular);
  if (Exists(m_pEditWnd)) m_pEditWnd->SetFont(&globalData.fontRegular);
}

BOOL CKitToolbarComboBoxButton::ExportToMenuButton(CKitToolbarMenuButton& menuButton) const {
  CString prompt;
  if (m_nID != 0 && prompt.LoadString(m_nID)) {
    // Only the part after the line break becomes the menu text: "Find text in files\nFind" gives
    // "Find". Without a line break the menu button keeps the text it has.
    const int newline = prompt.Find('\n');
    if (newline >= 0) menuButton.m_strText = prompt.Mid(newline + 1);
  }
  return TRUE;
}

void CKitToolbarComboBoxButton::OnCustomizeAdd() {
  CObList buttons;
  CKitToolBar::GetCommandButtons(m_nID, buttons);
  for (POSITION pos = buttons.GetHeadPosition(); pos;) {
    auto* other = static_cast<CKitToolbarButton*>(buttons.GetNext(pos));
    if (other == this) continue;
    NV_ASSERT(other->IsKindOf(RUNTIME_CLASS(CKitToolbarComboBoxButton)), "a combo box's command has combo boxes");
    // A newly added button takes its state from the first other copy of the same command; with no
    // other copy it stays as it is.
    CopyFrom(*other);
    return;
  }
}

BOOL CKitToolbarComboBoxButton::OnUpdateToolTip(CWnd* pWndParent, int iButtonIndex, CToolTipCtrl& wndToolTip,
                                                CString& str) {
  if (!m_bHorzLayout) return FALSE;
  CString custom;
  if (GetCustomToolTipText(custom)) str = custom;
  if ((m_dwComboStyle & 3) == CBS_DROPDOWN) {
    // The edit covers the field and receives the mouse there, so the tip is tied to the edit's
    // window. Otherwise it is tied to the button's rectangle on the bar, where the tool id must
    // not be 0; button 0 therefore gets id 1.
    if (Exists(m_pEditWnd)) wndToolTip.AddTool(m_pEditWnd, str);
  } else if (pWndParent) {
    wndToolTip.AddTool(pWndParent, str, m_rect, static_cast<UINT_PTR>(iButtonIndex) + 1);
  }
  return TRUE;
}

// ---------------------------------------------------------------- notifications

void CKitToolbarComboBoxButton::GetSiblings(CObList& lstButtons) const {
  CObList all;
  CKitToolBar::GetCommandButtons(m_nID, all);
  for (POSITION pos = all.GetHeadPosition(); pos;) {
    CObject* button = all.GetNext(pos);
    // Leaving out this button keeps updates from coming back to it, and the class test is what
    // makes the callers' static_cast valid. The list only borrows the pointers.
    if (button != this && button->IsKindOf(RUNTIME_CLASS(CKitToolbarComboBoxButton))) lstButtons.AddTail(button);
  }
}

BOOL CKitToolbarComboBoxButton::NotifyCommand(int iNotifyCode) {
  if (!Exists(m_pComboWnd)) return FALSE;
  // Code 0 is the command itself, as the edit posts it on Return. It counts as handled, with
  // nothing to update.
  if (iNotifyCode == 0) return TRUE;
  RedrawField();
  switch (iNotifyCode) {
    case CBN_SELCHANGE: {
      const int selected = m_pComboWnd->GetCurSel();
      // This is sent while the user is still moving through the list, so m_nSelected is not
      // changed here; CBN_SELENDOK does that once the choice is accepted.
      if (Exists(m_pEditWnd) && selected >= 0) {
        CString text;
        m_pComboWnd->GetLBText(selected, text);
        m_pEditWnd->SetWindowText(text);
      }
      return TRUE;
    }
    case CBN_SETFOCUS:
      // When the edit itself sent this it already has the focus, and setting it again raises no
      // new focus message, so the two do not call each other endlessly.
      if (Exists(m_pEditWnd)) m_pEditWnd->SetFocus();
      return TRUE;
    case CBN_KILLFOCUS:
    case CBN_EDITUPDATE:
      return TRUE;
    case CBN_EDITCHANGE: {
      if (!Exists(m_pEditWnd)) {
        m_pComboWnd->GetWindowText(m_strFieldText);
      } else {
        CString typed;
        m_pEditWnd->GetWindowText(typed);
        const int after = m_pComboWnd->GetCurSel();
        // An exact match wins over one that only begins with the typed text; both searches start
        // after the current item and wrap around. With "Arial" in the list, typing "Ari" finds
        // nothing exact and then selects "Arial". With no match the selection stays.
        int match = m_pComboWnd->FindStringExact(after, typed);
        if (match == CB_ERR) match = m_pComboWnd->FindString(after, typed);
        if (match != CB_ERR) m_pComboWnd->SetCurSel(match);
        // SetCurSel puts the item's full text into the combo box, so the typed text is written
        // back: "Ari" must not turn into "Arial" while the user types.
        m_pComboWnd->SetWindowText(typed);
        m_strFieldText = typed;
      }
      // The other copies carry the same text; their edits keep their own.
      CObList siblings;
      GetSiblings(siblings);
      for (POSITION pos = siblings.GetHeadPosition(); pos;) {
        auto* other = static_cast<CKitToolbarComboBoxButton*>(siblings.GetNext(pos));
        if (Exists(other->m_pComboWnd)) other->m_pComboWnd->SetWindowText(m_strFieldText);
        other->m_strFieldText = m_strFieldText;
      }
      return TRUE;
    }
    case CBN_SELENDOK: {
      m_nSelected = m_pComboWnd->GetCurSel();
      if (m_nSelected < 0) return FALSE;
      m_pComboWnd->GetLBText(m_nSelected, m_strFieldText);
      ShowFieldTextInEdit();
      CObList siblings;
      GetSiblings(siblings);
      for (POSITION pos = siblings.GetHeadPosition(); pos;) {
        auto* other = static_cast<CKitToolbarComboBoxButton*>(siblings.GetNext(pos));
        // Siblings receive the index, not the text, so all copies of a command need the same items
        // in the same order.
        other->SelectItem(m_nSelected, FALSE);
        other->RedrawField();
      }
      if (Exists(m_pEditWnd)) m_pEditWnd->SetFocus();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------- drawing

void CKitToolbarComboBoxButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz,
                                       BOOL bCustomizeMode, BOOL bHighlight, BOOL bDrawBorder,
                                       BOOL bGrayDisabledButtons) {
  if (!pDC) return;
  if (!bHorz || !Exists(m_pComboWnd)) {
    CKitToolbarButton::OnDraw(pDC, rect, pImages, bHorz, bCustomizeMode, bHighlight, bDrawBorder,
                              bGrayDisabledButtons);
    return;
  }
  CKitToolbarsLook* look = CKitToolbarsLook::GetInstance();
  // This follows the rule of IsDisabledNow, but takes the mode from the caller's argument.
  const BOOL disabled = bCustomizeMode ? !IsEditable() : (m_nStyle & TBBS_DISABLED) != 0;
  const COLORREF textColor = disabled     ? globalData.clrGrayedText
                             : bHighlight ? CKitToolBar::GetButtonTextColor()
                                          : globalData.clrBarText;
  const COLORREF oldText = pDC->SetTextColor(textColor);
  // Widened only after the text colour was chosen, so a hot edit highlights the border and arrow
  // but leaves the text colour alone.
  bHighlight = bHighlight || m_bEditHot;
  const BOOL dropped = m_pComboWnd->GetDroppedState();

  look->OnDrawComboBorder(pDC, m_rectField, disabled, dropped, bHighlight, this);

  CRect inner = m_rectField;
  inner.DeflateRect(2, 2);
  pDC->FillSolidRect(inner, disabled ? globalData.clrBtnFace : globalData.clrWindow);
  if (disabled) pDC->Draw3dRect(inner, globalData.clrBtnHilite, globalData.clrBtnHilite);

  CRect arrow = m_rectDropArrow;
  if (globalData.bIsBlackHighContrast) arrow.DeflateRect(1, 1);
  look->OnDrawComboDropButton(pDC, arrow, disabled, dropped, bHighlight, this);

  // The look has drawn on the same DC in between and may have changed the colour, so it is set
  // again.
  pDC->SetTextColor(textColor);
  // With an edit over the field, the edit shows the text itself.
  if (!m_strFieldText.IsEmpty() && !Exists(m_pEditWnd)) {
    CRect text = inner;
    text.right = m_rectDropArrow.left;
    text.DeflateRect(2, 2);
    if (m_dwComboStyle & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
      DRAWITEMSTRUCT item{};
      item.CtlType = ODT_COMBOBOX;
      item.CtlID = m_nID;
      // With nothing selected GetCurSel gives -1, which becomes the largest UINT; a DrawItem
      // override must expect that as "no item". ODS_COMBOBOXEDIT tells it that it is drawing the
      // field and not a list row.
      item.itemID = static_cast<UINT>(m_pComboWnd->GetCurSel());
      item.itemAction = 0;
      item.itemState = ODS_COMBOBOXEDIT | (disabled ? ODS_DISABLED : 0);
      item.hwndItem = m_pComboWnd->GetSafeHwnd();
      item.hDC = pDC->GetSafeHdc();
      item.rcItem = text;
      item.itemData = m_pComboWnd->GetItemData(static_cast<int>(item.itemID));
      m_pComboWnd->DrawItem(&item);
    } else {
      const int oldMode = pDC->SetBkMode(TRANSPARENT);
      pDC->DrawText(m_strFieldText, text, DT_SINGLELINE | DT_VCENTER);
      pDC->SetBkMode(oldMode);
    }
  }
  if (m_bTextUnderImage && !m_strText.IsEmpty()) {
    CRect label = m_rect;
    // Centres the label in the space below the field. With the field ending at 22, the button at
    // 42 and a label 14 high, it starts at 25 and ends at 39, 3 pixels from either edge.
    label.top = (m_rectField.bottom + rect.bottom - m_sizeText.cy) / 2;
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(m_strText, label, DT_CENTER | DT_WORDBREAK);
    pDC->SetBkMode(oldMode);
  }
  pDC->SetTextColor(oldText);
}

int CKitToolbarComboBoxButton::DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) {
  const int used = CKitToolbarButton::DrawOnCustomizeList(pDC, rect, bSelected);
  if (!pDC) return used;
  // The sample field takes what the base drawing left, less a gap of 5: in a row 200 wide with 120
  // used, 75 remain. At 9 or less no field is drawn, but the full width is still reported.
  const int rest = rect.Width() - (used + 5);
  if (rest <= 9) return rect.Width();
  CKitToolbarsLook* look = CKitToolbarsLook::GetInstance();
  CRect field(rect.right - rest, rect.top, rect.right, rect.bottom);
  field.DeflateRect(2, 2);
  pDC->FillSolidRect(field, globalData.clrWindow);
  look->OnDrawComboBorder(pDC, field, FALSE, FALSE, TRUE, this);
  CRect square(field.right - field.Height(), field.top, field.right, field.bottom);
  square.DeflateRect(2, 2);
  look->OnDrawComboDropButton(pDC, square, FALSE, FALSE, FALSE, nullptr);
  return rect.Width();
}

// ---------------------------------------------------------------- the edit over the field

BEGIN_MESSAGE_MAP(CKitComboEdit, CEdit)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
  ON_WM_MOUSEMOVE()
  ON_WM_CONTEXTMENU()
  ON_WM_PAINT()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

void CKitComboEdit::OnSetFocus(CWnd* pOldWnd) {
  CEdit::OnSetFocus(pOldWnd);
  m_pOwnerButton->SetEditHot(TRUE);
  m_pOwnerButton->NotifyCommand(CBN_SETFOCUS);
}

void CKitComboEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  if (Exists(m_pOwnerButton->GetComboWindow())) {
    m_pOwnerButton->SetEditHot(FALSE);
    m_pOwnerButton->NotifyCommand(CBN_KILLFOCUS);
  }
}

// The message map reflects EN_CHANGE from the parent back to the edit. A single-line edit also
// sends it when SetWindowText fills it, so choosing an item in the list updates the field text and
// the siblings through this path too.
void CKitComboEdit::OnChange() { m_pOwnerButton->NotifyCommand(CBN_EDITCHANGE); }

void CKitComboEdit::OnMouseMove(UINT nFlags, CPoint point) {
  CEdit::OnMouseMove(nFlags, point);
  m_pOwnerButton->SetEditHot(TRUE);
  // Leave tracking ends once WM_MOUSELEAVE has been sent. The flag asks for it once per visit, and
  // OnMouseLeave clears it so that the next move asks again.
  if (!m_bLeaveTracked) {
    m_bLeaveTracked = TRUE;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), HOVER_DEFAULT};
    CKitToolBar::TrackMouse(&track);
  }
}

LRESULT CKitComboEdit::OnMouseLeave(WPARAM, LPARAM) {
  m_bLeaveTracked = FALSE;
  // An edit with the focus stays hot after the mouse has left; OnKillFocus ends that state.
  if (::GetFocus() != GetSafeHwnd()) m_pOwnerButton->SetEditHot(FALSE);
  return 0;
}

void CKitComboEdit::OnPaint() {
  const CString prompt = m_pOwnerButton->GetPromptText();
  // The prompt shows only in an empty edit without the focus. The test comes before the CPaintDC
  // because that validates the window's region, after which Default would have nothing left to
  // paint.
  if (GetWindowTextLength() != 0 || prompt.IsEmpty() || ::GetFocus() == GetSafeHwnd()) {
    Default();
    return;
  }
  CPaintDC dc(this);
  CRect client;
  GetClientRect(client);
  dc.FillRect(client, &globalData.brWindow);
  CFont* oldFont = dc.SelectObject(&globalData.fontRegular);
  dc.SetTextColor(globalData.clrGrayedText);
  dc.SetBkMode(TRANSPARENT);
  client.DeflateRect(1, 1);
  dc.DrawText(prompt, client, DT_SINGLELINE | DT_VCENTER);
  dc.SelectObject(oldFont);
}

void CKitComboEdit::OnContextMenu(CWnd* pWnd, CPoint point) {
  const UINT menuId = m_pOwnerButton->m_nEditMenuId;
  HINSTANCE resources = AfxGetResourceHandle();
  HMENU menu = menuId != 0 && resources ? ::LoadMenu(resources, MAKEINTRESOURCE(menuId)) : nullptr;
  // A menu resource is a bar and cannot be shown as a popup itself, so its first submenu is used.
  // The submenu belongs to the loaded menu and goes when that is destroyed.
  HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
  if (popup == nullptr) {
    if (menu) ::DestroyMenu(menu);
    Default();
    return;
  }
  CWnd* owner = pWnd ? pWnd->GetParent() : nullptr;
  if (CKitContextMenuLink* contextMenus = CKitContextMenuLink::Get()) {
    contextMenus->ShowPopupMenu(popup, point.x, point.y, owner, FALSE, TRUE, FALSE);
  } else {
    ::TrackPopupMenu(popup, TPM_CENTERALIGN, point.x, point.y, 0, owner ? owner->GetSafeHwnd() : nullptr, nullptr);
  }
  ::DestroyMenu(menu);
}

BOOL CKitComboEdit::PreTranslateMessage(MSG* pMsg) {
  CComboBox* combo = m_pOwnerButton->GetComboWindow();
  const BOOL hasCombo = Exists(combo);
  const BOOL dropped = hasCombo && combo->GetDroppedState();
  // The edit has the focus while the list is open, so the wheel is passed on to scroll the list.
  if (pMsg->message == WM_MOUSEWHEEL && dropped) {
    combo->SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
    return TRUE;
  }
  if (pMsg->message != WM_KEYDOWN) return CEdit::PreTranslateMessage(pMsg);

  const BOOL plain = (::GetKeyState(VK_MENU) & 0x8000) == 0 && (::GetKeyState(VK_CONTROL) & 0x8000) == 0;
  const UINT key = static_cast<UINT>(pMsg->wParam);
  if (plain && hasCombo) {
    // These keys drive the list only while it is open. When it is closed, Home and End, for
    // example, still move the caret in the edit.
    const BOOL listKey = key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_UP ||
                         key == VK_DOWN;
    if (key == VK_RETURN || (dropped && listKey)) {
      SetFocus();
      if (dropped) {
        // Return on an open list goes to the combo box, which accepts the item and closes the
        // list; no command is posted here.
        combo->SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
      } else if (CWnd* owner = combo->GetOwner()) {
        // The command goes out with what was typed, whether or not it names an item.
        GetWindowText(m_pOwnerButton->m_strFieldText);
        // Posted rather than sent, so the command runs after this key has been dealt with, even if
        // its handler destroys the edit.
        owner->PostMessage(WM_COMMAND, MAKEWPARAM(m_pOwnerButton->m_nID, 0),
                           reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
      }
      return TRUE;
    }
  }
  switch (key) {
    case VK_TAB:
      if (CWnd* parent = GetParent()) {
        if (CWnd* next = parent->GetNextDlgTabItem(this)) next->SetFocus();
      }
      return TRUE;
    case VK_ESCAPE:
      // Escape closes the list and gives the focus back to the frame. Without a frame the key goes
      // on to the edit.
      if (hasCombo) combo->ShowDropDown(FALSE);
      if (CFrameWnd* frame = GetTopLevelFrame()) {
        frame->SetFocus();
        return TRUE;
      }
      break;
    case VK_UP:
    case VK_DOWN:
      if (plain && hasCombo) {
        // An open list has already taken these keys above, so here plain Up or Down opens it. The
        // field is then invalidated because OnDraw paints the arrow according to the dropped
        // state.
        if (!dropped) {
          combo->ShowDropDown(TRUE);
          if (CWnd* parent = combo->GetParent()) parent->InvalidateRect(m_pOwnerButton->GetFieldRect());
        }
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CEdit::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------- the help combo box

CHelpComboBoxButton::CHelpComboBoxButton(UINT uiID, int iWidth, LPCTSTR lpszPrompt)
    : CKitToolbarComboBoxButton(uiID, -1, CBS_DROPDOWN, iWidth), m_strPromptText(lpszPrompt ? lpszPrompt : "") {}

void CHelpComboBoxButton::Serialize(CArchive& ar) {
  // The base part comes first in both directions; the prompt must be read at the place where it
  // was written.
  CKitToolbarComboBoxButton::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_strPromptText;
  } else {
    ar >> m_strPromptText;
  }
}

void CHelpComboBoxButton::CopyFrom(const CKitToolbarButton& src) {
  CKitToolbarComboBoxButton::CopyFrom(src);
  // The source may be a combo box button of another class, which has no prompt; this button then
  // keeps its own. The const_cast only serves the macro, and the source is not changed.
  if (const auto* other = DYNAMIC_DOWNCAST(CHelpComboBoxButton, const_cast<CKitToolbarButton*>(&src)))
    m_strPromptText = other->m_strPromptText;
}
