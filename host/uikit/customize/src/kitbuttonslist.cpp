// The grid of toolbar buttons of the button appearance dialog.
#include "kitbuttonslist.h"

#include <win/assert.h>

#include <algorithm>

#include "kitglobals.h"
#include "kittoolbarbutton.h"
#include "kittoolbarcomboboxbutton.h"
#include "kittoolbarimages.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"

// Shows toolbar buttons as an owner-drawn grid with one selected button and a scroll bar of its
// own. SetImages comes first, then AddButton; the list keeps pointers only, so the caller owns the
// buttons and must keep them alive until RemoveButtons. RebuildLocations stores positions as if
// nothing were scrolled, and ShownRect shifts them by m_nScrollPos for drawing and hit tests.
// Mouse, keyboard and calling code all select through SelectButton, which repaints and sends the
// parent BN_CLICKED when the selection changes.
BEGIN_MESSAGE_MAP(CButtonsList, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_VSCROLL()
  ON_WM_ENABLE()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CButtonsList::CButtonsList() : m_sizeCell(6, 7) {}

CButtonsList::~CButtonsList() = default;

CScrollBar* CButtonsList::GetScrollBarCtrl(int nBar) const {
  // Null for the horizontal bar (SB_HORZ is 0) and until RebuildLocations has had to create the
  // vertical one.
  if (nBar == 0 || m_wndScrollBar.GetSafeHwnd() == nullptr) return nullptr;
  return const_cast<CScrollBar*>(&m_wndScrollBar);
}

CRect CButtonsList::ShownRect(const CKitToolbarButton* pButton) const {
  CRect rect = pButton->Rect();
  // A button laid out at top 60 appears at 32 when the list is scrolled by 28.
  rect.OffsetRect(0, -m_nScrollPos);
  return rect;
}

void CButtonsList::SetImages(CKitToolBarImages* pImages) {
  NV_ASSERT(pImages != nullptr && pImages->IsValid(), "the list draws from a loaded strip");
  if (pImages == nullptr) return;
  m_pUserImages = pImages;
  const CSize image = pImages->GetImageSize();
  // The margin around the image is part of the cell: 16 by 16 images give cells of 22 by 23.
  m_sizeCell = CSize(image.cx + 6, image.cy + 7);
  RemoveButtons();
}

void CButtonsList::AddButton(CKitToolbarButton* pButton) {
  NV_ASSERT(pButton != nullptr && m_pUserImages != nullptr, "buttons join a list that has its images");
  if (pButton == nullptr) return;
  m_lstButtons.AddTail(pButton);
  pButton->OnParentChanged(this);
  // The whole grid is laid out again for each added button; without a window this does nothing,
  // and DrawItem catches up later.
  RebuildLocations();
  HWND control = pButton->GetHwnd();
  // A button's own control is only a picture here. Disabled, it lets mouse clicks through to the
  // list.
  if (control != nullptr) ::EnableWindow(control, FALSE);
}

void CButtonsList::RemoveButtons() {
  // The selection goes first, while the selected button is still in the list and its rectangle can
  // be repainted.
  SelectButton(static_cast<CKitToolbarButton*>(nullptr));
  while (!m_lstButtons.IsEmpty()) {
    auto* button = static_cast<CKitToolbarButton*>(m_lstButtons.RemoveHead());
    button->OnParentChanged(nullptr);
  }
  m_nScrollPos = m_nScrollMax = m_nPageRows = 0;
  m_bLayoutDone = FALSE;
  // An existing scroll bar is kept for the next layout and only disabled.
  if (m_wndScrollBar.GetSafeHwnd() != nullptr) {
    m_wndScrollBar.EnableWindow(FALSE);
    m_wndScrollBar.SetScrollRange(0, 0);
  }
}

void CButtonsList::RebuildLocations() {
  if (GetSafeHwnd() == nullptr || m_lstButtons.IsEmpty()) return;
  CRect client;
  GetClientRect(client);
  CRect work = client;
  // Room for the scroll bar is set aside even while there is none, so its appearance does not move
  // the buttons.
  work.right -= ::GetSystemMetrics(SM_CXVSCROLL) + 1;
  work.DeflateRect(4, 5);

  int x = work.left, y = work.top;
  CClientDC dc(this);
  CKitToolbarButton* last = nullptr;
  for (POSITION pos = m_lstButtons.GetHeadPosition(); pos != nullptr;) {
    last = static_cast<CKitToolbarButton*>(m_lstButtons.GetNext(pos));
    CSize size = last->CalculateSize(&dc, m_sizeCell, TRUE);
    // With buttons 22 wide in a row 100 wide, four fit, starting at 0, 26, 52 and 78. The fifth
    // would end at 126 and opens a new row.
    if (x + size.cx > work.right) {
      if (x == work.left) {
        size.cx = work.Width();  // wider than the whole row: cut to it
      } else {
        x = work.left;
        y += size.cy + 5;
      }
    }
    last->SetRect(CRect(CPoint(x, y), CSize(size.cx, m_sizeCell.cy)));
    x += size.cx + 4;
  }

  const int pitch = RowPitch();
  const int rowsFit = work.Height() / pitch;
  // The list is not empty here, so last is set. With cells 23 high and a pitch of 28, the third
  // row ends at 5 + 2 * 28 + 23 = 84, and 84 / 28 gives 3 rows.
  const int rowsUsed = last->Rect().bottom / pitch;
  if (rowsUsed - rowsFit > 0) {
    if (m_wndScrollBar.GetSafeHwnd() == nullptr) {
      CRect bar = client;
      bar.DeflateRect(1, 1);
      bar.left = bar.right - (::GetSystemMetrics(SM_CXVSCROLL) + 1);
      m_wndScrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, bar, this, 1);
    }
    // The range is in pixels but covers whole rows: 3 rows used, 2 that fit and a pitch of 28 give
    // a maximum of 28.
    m_nScrollMax = pitch * (rowsUsed - rowsFit);
    m_nPageRows = rowsFit;
    m_wndScrollBar.EnableWindow(TRUE);
    m_wndScrollBar.SetScrollRange(0, m_nScrollMax);
  }
  m_bLayoutDone = TRUE;
}

void CButtonsList::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  // Buttons may have been added before the window existed, when no layout was possible.
  if (!m_bLayoutDone) RebuildLocations();
  CDC* pDC = CDC::FromHandle(lpDIS->hDC);
  const CRect item(lpDIS->rcItem);
  const BOOL bDisabled = !IsWindowEnabled();

  if (m_pUserImages != nullptr) {
    CKitImageDrawState ds;
    m_pUserImages->SetTransparentColor(globalData.clrBtnFace);
    if (!m_pUserImages->BeginDraw(ds, m_pUserImages->GetImageSize())) return;
    for (POSITION pos = m_lstButtons.GetHeadPosition(); pos != nullptr;) {
      auto* button = static_cast<CKitToolbarButton*>(m_lstButtons.GetNext(pos));
      const CRect rect = ShownRect(button);
      // Rows run from top to bottom, so once a button starts below the area to draw, the rest can
      // be skipped.
      if (rect.top >= item.bottom) break;
      if (rect.bottom <= item.top) continue;
      // Locked for the drawing, so that nothing reaches the command manager.
      const BOOL wasLocked = button->m_bLocked;
      const UINT oldStyle = button->m_nStyle;
      button->m_bLocked = TRUE;
      if (bDisabled) button->m_nStyle |= TBBS_DISABLED;
      // The selection is shown only while the list is enabled. The lock and the style are put back
      // right after, as the buttons belong to the caller.
      button->OnDraw(pDC, rect, m_pUserImages, TRUE, FALSE, button == m_pSelButton && !bDisabled, TRUE, TRUE);
      button->m_bLocked = wasLocked;
      button->m_nStyle = oldStyle;
    }
    m_pUserImages->EndDraw(ds);
  }

  CRect client;
  GetClientRect(client);
  client.InflateRect(1, 1);
  CKitToolbarComboBoxButton frameButton;
  CKitToolbarsLook::GetInstance()->OnDrawComboBorder(pDC, client, bDisabled, FALSE, TRUE, &frameButton);
}

BOOL CButtonsList::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(client);
  pDC->FillSolidRect(client, IsWindowEnabled() ? globalData.clrWindow : globalData.clrBtnFace);
  // TRUE tells Windows that the background is done.
  return TRUE;
}

void CButtonsList::SelectButton(CKitToolbarButton* pButton) {
  CRect client;
  GetClientRect(client);
  // Selecting the same button again only repaints it; the parent gets no notice.
  if (pButton == m_pSelButton) {
    if (pButton != nullptr && GetSafeHwnd() != nullptr) {
      CRect rect = ShownRect(pButton);
      rect.InflateRect(2, 2);
      InvalidateRect(rect);
      UpdateWindow();
    }
    return;
  }
  CKitToolbarButton* old = m_pSelButton;
  m_pSelButton = pButton;
  // Without a window the choice is just recorded, with no repaint and no notice.
  if (GetSafeHwnd() == nullptr) return;

  for (CKitToolbarButton* changed : {pButton, old}) {
    if (changed == nullptr) continue;
    CRect rect = ShownRect(changed);
    // Grown by 2 pixels so that the surroundings of the cell are repainted too.
    rect.InflateRect(2, 2);
    rect.IntersectRect(rect, client);
    InvalidateRect(rect);
  }
  if (pButton != nullptr) {
    const CRect shown = ShownRect(pButton);
    if (shown.top >= client.bottom || shown.bottom <= client.top) {
      // Out of sight: scroll so that it becomes the bottom row.
      const int pos = std::clamp(static_cast<int>(pButton->Rect().bottom - client.Height()), 0, m_nScrollMax);
      if (m_wndScrollBar.GetSafeHwnd() != nullptr) m_wndScrollBar.SetScrollPos(pos);
      m_nScrollPos = pos;
      Invalidate();
    }
  }
  UpdateWindow();
  // The notice is sent, not posted, so the parent's handler has finished before this method
  // returns. Clearing the selection is reported as well.
  CWnd* parent = GetParent();
  if (parent != nullptr)
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// Selects the first button that carries the image. A negative index clears the selection and
// counts as success; an image not in the list answers FALSE and leaves the selection alone.
BOOL CButtonsList::SelectButton(int iImage) {
  if (iImage < 0) {
    SelectButton(static_cast<CKitToolbarButton*>(nullptr));
    return TRUE;
  }
  for (POSITION pos = m_lstButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitToolbarButton*>(m_lstButtons.GetNext(pos));
    if (button->GetImageIndex() == iImage) {
      SelectButton(button);
      return TRUE;
    }
  }
  return FALSE;
}

void CButtonsList::OnLButtonDown(UINT, CPoint point) {
  // The focus makes the arrow keys work after a click. A click between buttons keeps the
  // selection.
  SetFocus();
  for (POSITION pos = m_lstButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitToolbarButton*>(m_lstButtons.GetNext(pos));
    if (ShownRect(button).PtInRect(point)) {
      SelectButton(button);
      return;
    }
  }
}

void CButtonsList::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
  const int pitch = RowPitch();
  int pos = m_nScrollPos;
  switch (nSBCode) {
    case SB_LINEUP: pos -= pitch; break;
    case SB_LINEDOWN: pos += pitch; break;
    case SB_PAGEUP: pos -= pitch * m_nPageRows; break;
    case SB_PAGEDOWN: pos += pitch * m_nPageRows; break;
    // Rounds to the nearest row: with a pitch of 28, position 40 becomes 28 and 45 becomes 56.
    case SB_THUMBPOSITION: pos = (static_cast<int>(nPos) + pitch / 2) / pitch * pitch; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = m_nScrollMax; break;
    // Other codes, thumb tracking among them, are ignored, so the grid follows a dragged thumb
    // only on release.
    default: return;
  }
  pos = std::clamp(pos, 0, m_nScrollMax);
  if (pos == m_nScrollPos) return;
  m_nScrollPos = pos;
  if (m_wndScrollBar.GetSafeHwnd() != nullptr) m_wndScrollBar.SetScrollPos(pos);
  CRect area;
  GetClientRect(area);
  area.right -= ::GetSystemMetrics(SM_CXVSCROLL) + 2;
  area.DeflateRect(1, 1);
  InvalidateRect(area);
}

void CButtonsList::OnEnable(BOOL) {
  Default();
  // Background and buttons look different when disabled, so everything is redrawn at once.
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CButtonsList::OnSysColorChange() {
  if (m_pUserImages == nullptr) return;
  m_pUserImages->OnSysColorChange();
  RedrawWindow();
}

void CButtonsList::OnSize(UINT, int, int) {
  Default();
  RebuildLocations();
}

HBRUSH CButtonsList::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  const auto fallback = reinterpret_cast<HBRUSH>(Default());
  HWND asking = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
  if (asking == nullptr) return fallback;
  for (POSITION pos = m_lstButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitToolbarButton*>(m_lstButtons.GetNext(pos));
    HWND control = button->GetHwnd();
    // The asking window may be the button's control or a child inside it, such as the edit of a
    // combo box.
    if (control != nullptr && (control == asking || ::IsChild(control, asking))) {
      HBRUSH brush = button->OnCtlColor(pDC, nCtlColor);
      return brush != nullptr ? brush : fallback;
    }
  }
  return fallback;
}

void CButtonsList::OnKeyDown(UINT nChar, UINT, UINT) {
  // With no buttons there is no head or tail to read, so the navigation keys end here.
  if (m_lstButtons.IsEmpty() && (nChar == VK_HOME || nChar == VK_END || nChar == VK_LEFT || nChar == VK_UP ||
                                 nChar == VK_RIGHT || nChar == VK_DOWN))
    return;
  auto first = [&] { return static_cast<CKitToolbarButton*>(m_lstButtons.GetHead()); };
  switch (nChar) {
    case VK_HOME: SelectButton(first()); return;
    case VK_END: SelectButton(static_cast<CKitToolbarButton*>(m_lstButtons.GetTail())); return;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      // Without a selection any arrow key picks the first button.
      if (m_pSelButton == nullptr) {
        SelectButton(first());
        return;
      }
      POSITION pos = m_lstButtons.Find(m_pSelButton);
      if (pos == nullptr) return;
      // Up and Down move by one button, just like Left and Right, not by a row.
      if (nChar == VK_LEFT || nChar == VK_UP) m_lstButtons.GetPrev(pos);
      else m_lstButtons.GetNext(pos);
      // Past either end pos is null and the selection stays; there is no wrapping round.
      if (pos != nullptr) SelectButton(static_cast<CKitToolbarButton*>(m_lstButtons.GetAt(pos)));
      return;
    }
    default: Default();
  }
}

// Keeps the dialog from using the arrow keys to move between controls; Tab is left to the dialog.
UINT CButtonsList::OnGetDlgCode() { return DLGC_WANTARROWS; }
