// The toolbar edit-box button and its edit.
#include "kittoolbareditboxbutton.h"

#include <win/assert.h>

#include <algorithm>

#include "kitcontextmenulink.h"
#include "kitcontrolslook.h"
#include "kitglobals.h"
#include "kittoolbar.h"
#include "kitvisualmanager.h"
#include "kitworkspacelink.h"

// Puts a live edit control inside a toolbar button and keeps the text of all buttons with the same
// command equal. The button holds its own copy of the text, which outlives the edit window:
// OnParentChanged creates the edit from it and DestroyEditControl saves into it. Layout, moving
// and drawing place the edit and its frame in the button's rectangle, with an optional label
// below. The edit reports focus and mouse changes back to its button as the hot state, and text
// updates pass through NotifyCommand to the other buttons.
IMPLEMENT_SERIAL(CKitToolbarEditBoxButton, CKitToolbarButton, VERSIONABLE_SCHEMA | 1)

BOOL CKitToolbarEditBoxButton::m_bFlat = FALSE;

namespace {

constexpr int kDataVersionContextMenu = 0x60410;
constexpr int kDataVersionCalculator = 0x60720;
constexpr int kDataVersionExcluded = 0x70000;

// Tells whether the data being loaded holds a field introduced at nVersion. Data of version
// 0x60500 has the context menu id but not the calculator flag; 0x70000 has neither, although it is
// the higher number. Without a workspace the answer is FALSE.
BOOL StoredFrom(int nVersion) {
  CKitWorkspaceLink* workspace = CKitWorkspaceLink::Get();
  if (workspace == nullptr) return FALSE;
  const int version = workspace->GetDataVersion();
  return version >= nVersion && version != kDataVersionExcluded;
}

}  // namespace

// ---------------------------------------------------------------- the edit

BEGIN_MESSAGE_MAP(CKitToolbarEditCtrl, CKitEdit)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_MOUSEMOVE()
  ON_WM_CONTEXTMENU()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

BOOL CKitToolbarEditCtrl::PreTranslateMessage(MSG* pMsg) {
  // Keys are taken here, before the frame can translate them as accelerators; returning TRUE ends
  // their handling.
  if (pMsg->message == WM_KEYDOWN) {
    switch (pMsg->wParam) {
      case VK_TAB:
        if (CWnd* parent = GetParent()) {
          if (CWnd* next = parent->GetNextDlgTabItem(this)) next->SetFocus();
        }
        return TRUE;
      case VK_ESCAPE:
        // Escape leaves the edit by giving the focus back to the frame; the text stays as typed.
        if (CFrameWnd* frame = GetTopLevelFrame()) frame->SetFocus();
        return TRUE;
      default:
        break;
    }
    // The high bit of GetKeyState means that Ctrl is down. Without this step a frame accelerator
    // such as Ctrl+C could act on the document instead of this edit.
    if (GetFocus() == this && (::GetKeyState(VK_CONTROL) & 0x8000) != 0) {
      switch (pMsg->wParam) {
        case VK_DELETE: Clear(); return TRUE;
        case 'C': Copy(); return TRUE;
        case 'V': Paste(); return TRUE;
        case 'X': Cut(); return TRUE;
        case 'Z': Undo(); return TRUE;
        default: break;
      }
    }
  }
  return CKitEdit::PreTranslateMessage(pMsg);
}

void CKitToolbarEditCtrl::OnSetFocus(CWnd* pOldWnd) {
  CKitEdit::OnSetFocus(pOldWnd);
  m_pOwnerButton->SetHotState(TRUE);
}

void CKitToolbarEditCtrl::OnKillFocus(CWnd* pNewWnd) {
  CKitEdit::OnKillFocus(pNewWnd);
  m_pOwnerButton->SetHotState(FALSE);
}

void CKitToolbarEditCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  CKitEdit::OnMouseMove(nFlags, point);
  m_pOwnerButton->SetHotState(TRUE);
  // One leave request serves until WM_MOUSELEAVE arrives; OnMouseLeave resets the flag so that the
  // next move asks again.
  if (!m_bMouseTracked) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = GetSafeHwnd();
    track.dwHoverTime = HOVER_DEFAULT;
    CKitToolBar::TrackMouse(&track);
    m_bMouseTracked = TRUE;
  }
}

LRESULT CKitToolbarEditCtrl::OnMouseLeave(WPARAM, LPARAM) {
  m_bMouseTracked = FALSE;
  // An edit with the focus stays hot when the mouse goes; OnKillFocus cools it later.
  if (GetFocus() != this) m_pOwnerButton->SetHotState(FALSE);
  return 0;
}

// Shows the first submenu of the button's menu resource. With no menu id, a failed load or no
// submenu, the edit's standard menu appears instead.
void CKitToolbarEditCtrl::OnContextMenu(CWnd* pWnd, CPoint point) {
  const UINT menuId = m_pOwnerButton->GetContextMenuId();
  HMENU menu = menuId != 0 ? ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(menuId)) : nullptr;
  HMENU popup = menu != nullptr ? ::GetSubMenu(menu, 0) : nullptr;
  if (popup == nullptr) {
    // Destroying a menu also destroys its submenus, so only the loaded menu is released, never
    // popup.
    if (menu != nullptr) ::DestroyMenu(menu);
    Default();
    return;
  }
  CWnd* owner = GetParent() != nullptr ? GetParent() : pWnd;
  if (CKitContextMenuLink* contextMenus = CKitContextMenuLink::Get()) {
    contextMenus->ShowPopupMenu(popup, point.x, point.y, owner, FALSE, TRUE, FALSE);
  } else {
    ::TrackPopupMenu(popup, TPM_CENTERALIGN, point.x, point.y, 0, owner->GetSafeHwnd(), nullptr);
  }
  ::DestroyMenu(menu);
}

// ---------------------------------------------------------------- the button

CKitToolbarEditBoxButton::CKitToolbarEditBoxButton() = default;

// The edit is a visible child whatever style is passed, and a width of 0 means 150 pixels.
CKitToolbarEditBoxButton::CKitToolbarEditBoxButton(UINT uiId, int iImage, DWORD dwStyle, int iWidth)
    : CKitToolbarButton(uiId, iImage, nullptr, FALSE, FALSE),
      m_dwEditStyle(dwStyle | WS_CHILD | WS_VISIBLE),
      m_nEditWidth(iWidth == 0 ? 150 : iWidth) {}

CKitToolbarEditBoxButton::~CKitToolbarEditBoxButton() { DestroyEditControl(); }

void CKitToolbarEditBoxButton::DestroyEditControl() {
  if (m_pEditCtrl == nullptr) return;
  if (m_pEditCtrl->GetSafeHwnd() != nullptr) {
    // The text is saved before the window goes, so an edit created later under another parent
    // shows it again.
    m_pEditCtrl->GetWindowText(m_strEditText);
    m_pEditCtrl->DestroyWindow();
  }
  delete m_pEditCtrl;
  m_pEditCtrl = nullptr;
}

// Fields are read in the order in which they are written. The last two are read only if StoredFrom
// accepts the data's version, and members whose fields are absent keep their values.
void CKitToolbarEditBoxButton::Serialize(CArchive& ar) {
  CKitToolbarButton::Serialize(ar);
  if (ar.IsStoring()) {
    // Without its edit (a catalogue entry being dragged) the button's own
    // copy of the text is stored.
    CString text = m_strEditText;
    if (HasControlWindow()) m_pEditCtrl->GetWindowText(text);
    ar << static_cast<LONG>(m_nEditWidth) << static_cast<DWORD>(m_dwEditStyle) << text
       << static_cast<DWORD>(m_uiContextMenuId) << static_cast<DWORD>(m_bCalculator);
    return;
  }
  LONG width = 0;
  DWORD style = 0, menuId = 0, calculator = 0;
  CString text;
  ar >> width >> style >> text;
  if (StoredFrom(kDataVersionContextMenu)) ar >> menuId;
  if (StoredFrom(kDataVersionCalculator)) ar >> calculator;
  m_nEditWidth = width;
  // The rectangle follows the loaded width, as in OnSize.
  m_rect.right = m_rect.left + width;
  m_dwEditStyle = style;
  m_strEditText = text;
  if (StoredFrom(kDataVersionContextMenu)) m_uiContextMenuId = menuId;
  if (StoredFrom(kDataVersionCalculator)) m_bCalculator = calculator != 0;
}

void CKitToolbarEditBoxButton::CopyFrom(const CKitToolbarButton& src) {
  CKitToolbarButton::CopyFrom(src);
  const auto* edit = DYNAMIC_DOWNCAST(CKitToolbarEditBoxButton, const_cast<CKitToolbarButton*>(&src));
  if (edit == nullptr) return;
  m_dwEditStyle = edit->m_dwEditStyle;
  m_nEditWidth = edit->m_nEditWidth;
  m_strEditText = edit->m_strEditText;
  // A live edit is the authority on its text, so it overrides the stored copy. The new button gets
  // no edit here; OnParentChanged makes one.
  if (edit->HasControlWindow()) edit->m_pEditCtrl->GetWindowText(m_strEditText);
  m_uiContextMenuId = edit->m_uiContextMenuId;
  m_bCalculator = edit->m_bCalculator;
}

// The edit keeps a reference to this button, so it must not outlive it; the destructor sees to
// that. Returns null if the window can't be created.
CKitToolbarEditCtrl* CKitToolbarEditBoxButton::CreateEditControl(CWnd* pWndParent, const CRect& rect) {
  auto* edit = new CKitToolbarEditCtrl(*this);
  if (!edit->Create(m_dwEditStyle, rect, pWndParent, m_nID)) {
    delete edit;
    return nullptr;
  }
  if (m_bCalculator) edit->EnableCalculator();
  return edit;
}

void CKitToolbarEditBoxButton::OnParentChanged(CWnd* pWndParent) {
  CKitToolbarButton::OnParentChanged(pWndParent);
  if (m_pEditCtrl != nullptr) {
    // The same parent keeps its edit, with its selection and focus; any other parent, or none,
    // destroys it after saving the text.
    if (pWndParent != nullptr && m_pEditCtrl->GetSafeHwnd() != nullptr &&
        m_pEditCtrl->GetParent() == pWndParent)
      return;
    DestroyEditControl();
  }
  if (pWndParent == nullptr || pWndParent->GetSafeHwnd() == nullptr) return;
  CRect rect = m_rect;
  rect.DeflateRect(3, 1);
  // The edit is one text line high, not as high as the button; OnMove then centres it.
  rect.bottom = rect.top + globalData.GetTextHeight(TRUE);
  m_pEditCtrl = CreateEditControl(pWndParent, rect);
  NV_ASSERT(m_pEditCtrl != nullptr, "the edit of a toolbar button could not be made");
  if (m_pEditCtrl == nullptr) return;
  OnMove();
  m_pEditCtrl->SetFont(&globalData.fontRegular);
  CString current;
  m_pEditCtrl->GetWindowText(current);
  // A new edit shows the button's text. An empty one has nothing to show:
  // writing it would still tell the other copies of the command, and wipe
  // the text they hold.
  if (current.IsEmpty() && !m_strEditText.IsEmpty()) {
    // An edit can send EN_UPDATE while its text is being set. The flag makes NotifyCommand return
    // FALSE for it, which tells the caller that this was no user input.
    m_bSettingText = TRUE;
    m_pEditCtrl->SetWindowText(m_strEditText);
    m_bSettingText = FALSE;
  } else if (!current.IsEmpty()) {
    m_strEditText = current;
  }
}

// Lays out the button and also shows or hides the edit, so it has effects beyond measuring. A
// hidden button takes no room, and a vertical bar gets the plain button without the edit.
SIZE CKitToolbarEditBoxButton::CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) {
  if (!IsVisible()) {
    if (HasControlWindow()) m_pEditCtrl->ShowWindow(SW_HIDE);
    OnShowEditControl(FALSE);
    return CSize(0, 0);
  }
  m_bHorzLayout = bHorz;
  if (!bHorz) {
    if (HasControlWindow()) {
      m_pEditCtrl->ShowWindow(SW_HIDE);
      OnShowEditControl(FALSE);
    }
    m_sizeText = CSize(0, 0);
    return CKitToolbarButton::CalculateSize(pDC, sizeDefault, bHorz);
  }
  if (HasControlWindow() && !IsHidden()) {
    // Shown without activation, so a layout pass doesn't take the focus from another window.
    m_pEditCtrl->ShowWindow(SW_SHOWNOACTIVATE);
    OnShowEditControl(TRUE);
  }
  // Cleared first because OnMove and GetInvalidateRect use this size, and an old label would shift
  // the edit.
  m_sizeText = CSize(0, 0);
  if (m_bTextUnderImage && !m_strText.IsEmpty() && pDC != nullptr) {
    CRect text(0, 0, m_nEditWidth, sizeDefault.cy);
    pDC->DrawText(m_strText, text, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    m_sizeText = text.Size();
  }
  // With an edit width of 150, a default height of 22 and a label 13 high, the result is 150 by
  // 35.
  return CSize(m_nEditWidth, sizeDefault.cy + m_sizeText.cy);
}

void CKitToolbarEditBoxButton::OnMove() {
  if (!IsShownControl()) return;
  const int height = globalData.GetTextHeight(TRUE);
  // Centres the edit in the space above the label: a button 40 high with a label of 13 and a text
  // line of 17 gives (40 - 13 - 17) / 2 = 5. The lower bound of 0 keeps it from starting above a
  // button that is too small.
  const int offset = std::max(0, (m_rect.Height() - m_sizeText.cy - height) / 2);
  m_pEditCtrl->SetWindowPos(nullptr, m_rect.left + 3, m_rect.top + offset, m_rect.Width() - 6, height,
                            SWP_NOACTIVATE | SWP_NOZORDER);
  // A start of -1 removes the selection, and TRUE keeps the edit from scrolling to the caret.
  m_pEditCtrl->SetSel(-1, 0, TRUE);
}

void CKitToolbarEditBoxButton::OnSize(int iSize) {
  m_nEditWidth = iSize;
  m_rect.right = m_rect.left + iSize;
  OnMove();
}

void CKitToolbarEditBoxButton::OnShow(BOOL bShow) {
  if (HasControlWindow()) {
    if (bShow) {
      m_pEditCtrl->ShowWindow(SW_SHOWNOACTIVATE);
      OnMove();
    } else {
      m_pEditCtrl->ShowWindow(SW_HIDE);
    }
  }
  OnShowEditControl(bShow);
}

// While the toolbars are being customized, the command's state doesn't count; only a button that
// can't be edited looks disabled.
BOOL CKitToolbarEditBoxButton::IsDisabledNow() const {
  if (CKitToolBar::GetCustomizeModeFlag()) return !IsEditable();
  return (m_nStyle & TBBS_DISABLED) != 0;
}

// Uses the edit without a null test, so callers check for a shown control first, as OnDraw does.
void CKitToolbarEditBoxButton::GetEditFrameRect(CRect& rect) const {
  m_pEditCtrl->GetWindowRect(rect);
  m_pEditCtrl->GetParent()->ScreenToClient(rect);
  // The frame lies one pixel outside the edit. A button from 10 to 160 has its edit from 13 to 157
  // and the frame from 12 to 158.
  rect.InflateRect(1, 1);
}

void CKitToolbarEditBoxButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz,
                                      BOOL bCustomizeMode, BOOL bHighlight, BOOL bDrawBorder,
                                      BOOL bGrayDisabledButtons) {
  if (!IsShownControl()) {
    CKitToolbarButton::OnDraw(pDC, rect, pImages, bHorz, bCustomizeMode, bHighlight, bDrawBorder,
                              bGrayDisabledButtons);
    return;
  }
  const BOOL disabled = IsDisabledNow();
  CRect frame;
  GetEditFrameRect(frame);
  CKitControlsLook::GetInstance()->OnDrawEditBorder(pDC, frame, disabled, TRUE, this);
  if (m_bTextUnderImage && m_bHorzLayout && !m_strText.IsEmpty()) {
    COLORREF colour = globalData.clrBtnText;
    if (disabled) {
      colour = globalData.clrGrayedText;
    } else if (bHighlight) {
      colour = CKitToolBar::GetButtonTextColor();
    }
    CRect text = rect;
    // Centres the label between the frame and the button's bottom edge: with those at 24 and 41
    // and a label 13 high, the top is (24 + 41 - 13) / 2 = 26, leaving 2 pixels on either side.
    text.top = (frame.bottom + rect.bottom - m_sizeText.cy) / 2;
    const COLORREF old = pDC->SetTextColor(colour);
    const int mode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(m_strText, text, DT_CENTER | DT_WORDBREAK);
    pDC->SetBkMode(mode);
    pDC->SetTextColor(old);
  }
}

// Takes the new text from the edit and passes it to the other edit boxes of the same command. The
// result is TRUE for a change made in the edit and FALSE for one this button made itself.
BOOL CKitToolbarEditBoxButton::NotifyCommand(int iNotifyCode) {
  if (!HasControlWindow() || iNotifyCode != EN_UPDATE) return FALSE;
  m_pEditCtrl->GetWindowText(m_strEditText);
  CObList buttons;
  CKitToolBar::GetCommandButtons(m_nID, buttons);
  for (POSITION pos = buttons.GetHeadPosition(); pos != nullptr;) {
    auto* other = DYNAMIC_DOWNCAST(CKitToolbarEditBoxButton, buttons.GetNext(pos));
    // This doesn't loop. If B's edit reports the text it gets from A, B calls A's SetEditText,
    // which finds the text equal and stops. That works because both methods store the text before
    // passing it on.
    if (other != nullptr && other != this) other->SetEditText(m_strEditText);
  }
  return !m_bSettingText;
}

void CKitToolbarEditBoxButton::SetEditText(const CString& strText) {
  if (m_strEditText == strText) return;
  m_strEditText = strText;
  if (HasControlWindow()) {
    m_bSettingText = TRUE;
    m_pEditCtrl->SetWindowText(strText);
    m_bSettingText = FALSE;
  }
}

void CKitToolbarEditBoxButton::OnCustomizeAdd() {
  // A button newly added to a toolbar takes over the settings and text of the first one with its
  // command, unless the search finds the button itself.
  if (CKitToolbarEditBoxButton* existing = FindByCommand(m_nID); existing != nullptr && existing != this)
    CopyFrom(*existing);
}

void CKitToolbarEditBoxButton::SetStyle(UINT nStyle) {
  CKitToolbarButton::SetStyle(nStyle);
  // Runs after the base class call because IsDisabledNow reads m_nStyle.
  if (HasControlWindow()) m_pEditCtrl->EnableWindow(!IsDisabledNow());
}

BOOL CKitToolbarEditBoxButton::OnClick(CWnd* /*pWnd*/, BOOL /*bDelay*/) { return IsShownControl(); }

// A shown edit has its own frame from OnDraw, so the hot border is left to the plain button look.
BOOL CKitToolbarEditBoxButton::HasHotBorder() const { return !IsShownControl(); }

HWND CKitToolbarEditBoxButton::GetHwnd() { return m_pEditCtrl != nullptr ? m_pEditCtrl->GetSafeHwnd() : nullptr; }

HBRUSH CKitToolbarEditBoxButton::OnCtlColor(CDC* pDC, UINT /*nCtlColor*/) {
  pDC->SetTextColor(globalData.clrWindowText);
  pDC->SetBkColor(globalData.clrWindow);
  // The brush stays the property of globalData, so the receiver must not delete it. It matches the
  // background colour set above; otherwise the text would stand on patches of another colour.
  return static_cast<HBRUSH>(globalData.brWindow.GetSafeHandle());
}

void CKitToolbarEditBoxButton::OnGlobalFontsChanged() {
  CKitToolbarButton::OnGlobalFontsChanged();
  if (HasControlWindow()) m_pEditCtrl->SetFont(&globalData.fontRegular);
}

int CKitToolbarEditBoxButton::DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) {
  const int used = CKitToolbarButton::DrawOnCustomizeList(pDC, rect, bSelected);
  // Without a device context this only measures and returns the base class's width; when drawing,
  // the sample box uses the whole row.
  if (pDC == nullptr) return used;
  CRect box = rect;
  // Leaves at least 8 pixels for the box however long the label is: in a row from 0 to 100 with 98
  // used, it starts at 92 and spans 94 to 98 after deflating.
  box.left = std::min<int>(rect.left + used, rect.right - 8);
  box.DeflateRect(2, 3);
  pDC->FillSolidRect(box, globalData.clrWindow);
  pDC->DrawEdge(box, EDGE_SUNKEN, BF_RECT);
  return rect.Width();
}

const CRect CKitToolbarEditBoxButton::GetInvalidateRect() const {
  CRect rect = m_rect;
  if (m_bHorzLayout && m_bTextUnderImage && !m_strText.IsEmpty()) {
    // The text below the edit, centred on the button, may reach past it.
    const int centre = m_rect.CenterPoint().x;
    // The extra 1 keeps odd widths whole: a label 61 wide centred on 85 runs from 55 to 116.
    CRect text(centre - m_sizeText.cx / 2, m_rect.top, centre + (m_sizeText.cx + 1) / 2,
               m_rect.bottom + m_sizeText.cy);
    rect.UnionRect(rect, text);
  }
  return rect;
}

BOOL CKitToolbarEditBoxButton::OnUpdateToolTip(CWnd* pWndParent, int /*iButtonIndex*/, CToolTipCtrl& wndToolTip,
                                               CString& str) {
  if (!HasControlWindow()) return FALSE;
  CString tip;
  if (!GetCustomToolTipText(tip)) tip = str;
  // The tip is attached to the edit because the edit's window, not the toolbar, gets the mouse
  // there. A custom text wins over str.
  wndToolTip.AddTool(m_pEditCtrl, tip, nullptr, 0);
  (void)pWndParent;
  return TRUE;
}

void CKitToolbarEditBoxButton::SetHotState(BOOL bHot) {
  // Each mouse move over the edit calls this, so an unchanged state must return without
  // repainting.
  if (m_bHot == bHot) return;
  m_bHot = bHot;
  if (HasControlWindow()) {
    if (CWnd* parent = m_pEditCtrl->GetParent()) {
      parent->InvalidateRect(m_rect);
      // Paints at once instead of waiting for the queue to empty, so the frame follows the mouse.
      parent->UpdateWindow();
    }
  }
}

// Returns the first button of the command, or null if there is none. If that first one is of
// another class, it asserts and the result is null as well.
CKitToolbarEditBoxButton* CKitToolbarEditBoxButton::FindByCommand(UINT uiCmd) {
  CObList buttons;
  if (CKitToolBar::GetCommandButtons(uiCmd, buttons) == 0) return nullptr;
  auto* button = DYNAMIC_DOWNCAST(CKitToolbarEditBoxButton, buttons.GetHead());
  NV_ASSERT(button != nullptr, "the command's buttons are edit boxes");
  return button;
}

BOOL CKitToolbarEditBoxButton::SetTextByCommand(UINT uiCmd, const CString& strText) {
  CKitToolbarEditBoxButton* button = FindByCommand(uiCmd);
  if (button == nullptr) return FALSE;
  // Only the first button is set directly; the others follow when its edit's EN_UPDATE reaches
  // NotifyCommand. TRUE means that a button was found, even if its text was already the same.
  button->SetEditText(strText);
  return TRUE;
}

CString CKitToolbarEditBoxButton::GetTextByCommand(UINT uiCmd) {
  CString text;
  CKitToolbarEditBoxButton* button = FindByCommand(uiCmd);
  // Reads the live edit only, so the result is also empty when the command has no button or its
  // button has no edit window.
  if (button != nullptr && button->HasControlWindow()) button->m_pEditCtrl->GetWindowText(text);
  return text;
}
