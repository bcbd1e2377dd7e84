// Customizing toolbars: customize mode, the Alt-drag, buttons dragged
// between toolbars (the shared drop source, each toolbar's drop target, the
// insertion index and its mark), resizing a button by its right edge, and
// the customize menu with its commands.
#include <win/assert.h>

#include <algorithm>
#include <cstdlib>

#include "kitcommandmanager.h"
#include "kitdockbar.h"
#include "kitdockbarrow.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitmenulinks.h"
#include "kittabhost.h"
#include "kittoolbar.h"
#include "kittoolbarmenubutton.h"
#include "kittoolbarsneeds.h"
#include "kitvisualmanager.h"

// When this is set, GetDropSource returns it instead of the shared object.
CKitToolbarDropSource* CKitToolBar::m_pDropSource = nullptr;

namespace {

constexpr UINT kCustomizeMenu = 16102;
// OnCustomizeCommand claims the whole range from the first of these to the last, so a new command
// belongs inside it. The values must match the items of the menu resource, which are looked up by
// them.
constexpr UINT kResetToDefault = 16910, kCopyImage = 16911, kDelete = 16912, kAppearance = 16913, kImage = 16914,
               kText = 16915, kImageAndText = 16916, kStartGroup = 16917, kNewMenu = 16918;
// This distance serves twice: how near the right edge a press must be to resize, and how far the
// edge must move for the resize to count.
constexpr int kResizeMargin = 6;

BOOL IsSeparatorButton(const CKitToolbarButton* button) { return (button->m_nStyle & TBBS_SEPARATOR) != 0; }

// FALSE covers both a missing appearance link and an edit that was not accepted, so callers undo
// their changes in either case.
BOOL EditAppearance(CKitToolbarButton* button, CWnd* parent, BOOL menuMode) {
  CKitButtonAppearanceLink* link = CKitButtonAppearanceLink::Get();
  return link != nullptr && link->EditButton(button, CKitToolBar::GetUserImages(), parent, menuMode);
}

// The window handle must still map to this very object. A null toolbar fails, and so does one
// whose window has been destroyed.
BOOL IsLiveToolbar(CKitToolBar* toolbar) {
  return toolbar != nullptr && CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) == toolbar;
}

}  // namespace

// ---------------------------------------------------------------- drop source

CKitToolbarDropSource::~CKitToolbarDropSource() {
  for (HCURSOR cursor : {m_hcurDelete, m_hcurMove, m_hcurCopy})
    if (cursor != nullptr) ::DestroyCursor(cursor);
}

void CKitToolbarDropSource::LoadCursors() {
  if (m_bCursorsLoaded) return;
  // The flag is set before loading, so a cursor that fails to load stays null and is not tried
  // again. The users of the cursors check for null.
  m_bCursorsLoaded = TRUE;
  CKitLocalResource framework;
  HINSTANCE module = AfxGetResourceHandle();
  m_hcurDelete = ::LoadCursor(module, MAKEINTRESOURCE(16133));
  m_hcurMove = ::LoadCursor(module, MAKEINTRESOURCE(16146));
  m_hcurCopy = ::LoadCursor(module, MAKEINTRESOURCE(16004));
}

BOOL CKitToolbarDropSource::OnBeginDrag(CWnd* pWnd) {
  LoadCursors();
  m_bDragStarted = TRUE;
  return COleDropSource::OnBeginDrag(pWnd);
}

SCODE CKitToolbarDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  // m_bDeleteOnDrop is TRUE while the drag is outside the toolbars: CustomizePress sets it at the
  // start, OnDragEnter clears it and OnDragLeave sets it again.
  if (m_bDeleteOnDrop && m_hcurDelete != nullptr) ::SetCursor(m_hcurDelete);
  m_bEscapePressed = bEscapePressed;
  const SCODE answer = COleDropSource::QueryContinueDrag(bEscapePressed, dwKeyState);
  // Each call overwrites the flag, so after the drag it holds the last answer. CustomizePress uses
  // it to tell a released button from a drag that was broken off.
  m_bDropped = answer == DRAGDROP_S_DROP;
  return answer;
}

SCODE CKitToolbarDropSource::GiveFeedback(DROPEFFECT dropEffect) {
  // An effect that is neither copy nor move shows the delete cursor, DROPEFFECT_NONE among them.
  HCURSOR cursor = m_hcurDelete;
  if (dropEffect == DROPEFFECT_COPY)
    cursor = m_hcurCopy;
  else if (dropEffect == DROPEFFECT_MOVE)
    cursor = m_hcurMove;
  if (cursor == nullptr) return COleDropSource::GiveFeedback(dropEffect);
  ::SetCursor(cursor);
  // S_OK tells OLE that the cursor has been set here; the base class's answer would ask for the
  // default cursors.
  return S_OK;
}

// Toolbars share one source object, which is how the toolbar under the cursor can change flags
// that the toolbar where the drag began reads afterwards. The static is made on the first call.
CKitToolbarDropSource* CKitToolBar::GetDropSource() {
  static CKitToolbarDropSource shared;
  return m_pDropSource != nullptr ? m_pDropSource : &shared;
}

// ---------------------------------------------------------------- drop target

BOOL CKitToolbarDropTarget::Register(CKitToolBar* pOwner) {
  m_pOwner = pOwner;
  return COleDropTarget::Register(pOwner);
}

// Drops are taken only while the customize flag is on, which is why an Alt-drag turns it on before
// the drag runs. Entering, moving and dropping all pass through this check, so the owner is not
// null in the calls that follow it.
BOOL CKitToolbarDropTarget::Accepts(COleDataObject* pDataObject) const {
  return m_pOwner != nullptr && CKitToolBar::GetCustomizeModeFlag() && pDataObject != nullptr &&
         pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(CKitToolbarButton::GetClipboardFormat()));
}

DROPEFFECT CKitToolbarDropTarget::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  return Accepts(pDataObject) ? m_pOwner->OnDragEnter(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT CKitToolbarDropTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  return Accepts(pDataObject) ? m_pOwner->OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

// The answer becomes the result of DoDragDrop in the toolbar where the drag began. A definite
// effect is returned in each case; -1 would make the framework go on to OnDrop.
DROPEFFECT CKitToolbarDropTarget::OnDropEx(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT,
                                           CPoint point) {
  if (!Accepts(pDataObject)) return DROPEFFECT_NONE;
  return m_pOwner->OnDrop(pDataObject, dropDefault, point) ? dropDefault : DROPEFFECT_NONE;
}

void CKitToolbarDropTarget::OnDragLeave(CWnd*) {
  if (m_pOwner != nullptr) m_pOwner->OnDragLeave();
}

// ---------------------------------------------------------------- customize mode

BOOL CKitToolBar::SetCustomizeMode(BOOL bCustomize) {
  // FALSE means that the mode was already as asked and nothing was done.
  if (bCustomize == m_bCustomizeMode) return FALSE;
  // A toolbar may destroy itself when told: the walk starts again until a
  // whole pass leaves the list as it was.
  for (BOOL again = TRUE; again;) {
    again = FALSE;
    // A changed count is the sign that the list was altered during the call, and the saved
    // position may then be stale. A restart tells some toolbars twice, so OnCustomizeMode has to
    // bear being repeated with the same value.
    const INT_PTR count = GetAllToolbars().GetCount();
    for (POSITION pos = GetAllToolbars().GetHeadPosition(); pos;) {
      auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, GetAllToolbars().GetNext(pos));
      if (!IsLiveToolbar(toolbar)) continue;
      toolbar->OnCustomizeMode(bCustomize);
      if (GetAllToolbars().GetCount() != count) {
        again = TRUE;
        break;
      }
    }
  }
  // The flag changes after the toolbars have been told and before they are laid out:
  // OnCustomizeMode still sees the old mode, AdjustLayout the new one.
  m_bCustomizeMode = bCustomize;
  for (POSITION pos = GetAllToolbars().GetHeadPosition(); pos;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, GetAllToolbars().GetNext(pos));
    if (IsLiveToolbar(toolbar) && !toolbar->m_bLocked) toolbar->AdjustLayout();
  }
  BOOL frameDone = FALSE;
  for (POSITION pos = GetAllToolbars().GetHeadPosition(); pos;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, GetAllToolbars().GetNext(pos));
    if (!IsLiveToolbar(toolbar) || (toolbar->GetStyle() & WS_VISIBLE) == 0) continue;
    // Only the first visible toolbar has its frame laid out again, so this pass does it once
    // however many toolbars there are.
    if (!frameDone) {
      frameDone = TRUE;
      if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, toolbar->GetDockSiteFrameWnd())) frame->RecalcLayout(TRUE);
    }
    // The check is repeated because laying out the frame may have destroyed the toolbar's window.
    if (IsLiveToolbar(toolbar)) toolbar->RedrawAll();
  }
  if (!bCustomize) m_pSelectedToolBar = nullptr;
  return TRUE;
}

// Clears the pressed, hot and selected marks and turns the buttons' controls off on entering and
// on again on leaving. Buttons with the disabled style are passed over, so leaving the mode does
// not enable their controls.
void CKitToolBar::OnCustomizeMode(BOOL bSet) {
  m_iPressedButton = m_iHotButton = m_iSelectedButton = -1;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    button->OnCancelMode();
    if ((button->m_nStyle & TBBS_DISABLED) == 0) button->EnableControl(!bSet);
  }
}

void CKitToolBar::RedrawAll() {
  if (GetSafeHwnd())
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
}

// ---------------------------------------------------------------- the press

void CKitToolBar::CustomizePress(UINT nFlags, CPoint point, int iHit) {
  // A press selects the button under the cursor and then takes one of three ways: a button that
  // cannot be edited loses the selection again, a press near the right edge starts a resize, and
  // the rest may start a drag that runs to its end inside this method.
  const int oldSelection = m_iSelectedButton;
  m_iSelectedButton = iHit;
  m_pSelectedToolBar = this;
  CRect start;
  GetItemRect(iHit, start);
  InvalidateButton(oldSelection);
  m_pDragButton = GetButton(iHit);
  m_bDragCopy = (nFlags & MK_CONTROL) != 0;
  // The local copy outlives the toolbar: it is still needed after the drag, when this object may
  // be gone.
  const BOOL altDrag = m_bAltCustomizing;

  if (m_pDragButton == nullptr || !m_pDragButton->IsEditable()) {
    m_iSelectedButton = -1;
    m_pDragButton = nullptr;
    InvalidateButton(oldSelection);
  } else {
    InvalidateButton(iHit);
    UpdateWindow();
    // With the right edge at 100, a press at 95 starts a resize and one at 93 goes on to the drag.
    // An Alt-drag does not resize.
    if (m_pDragButton->IsResizable() && std::abs(point.x - start.right) <= kResizeMargin && !altDrag) {
      m_bResizingButton = TRUE;
      m_rectResizeTrack = m_pDragButton->Rect();
      // A button with a window of its own gets a frame two pixels larger, so that the frame lies
      // around the control instead of under it.
      if (m_pDragButton->GetHwnd()) m_rectResizeTrack.InflateRect(2, 2);
      // The window that had the capture is remembered, and EndResize gives it back. m_pDragButton
      // stays set on this way out because TrackResize and EndResize work on it.
      m_pPrevCaptureWnd = SetCapture();
      ::SetCursor(globalData.hcurSizeHorz);
      return;
    }
    if (m_pDragButton->CanBeStored() && m_pDragButton->OnBeforeDrag()) {
      COleDataSource data;
      CKitToolbarDropSource* source = GetDropSource();
      if (m_pDragButton->PrepareDrag(data)) {
        ShowCommandMessageString(m_pDragButton->m_nID);
        // The source is shared and still holds the flags of the last drag, so all four are set
        // afresh before this one.
        source->m_bDragStarted = FALSE;
        source->m_bEscapePressed = FALSE;
        source->m_bDropped = FALSE;
        source->m_bDeleteOnDrop = TRUE;
        m_ptDragStart = point;
        // The other toolbars keep their normal state during an Alt-drag:
        // only the flag goes on.
        if (altDrag) m_bCustomizeMode = TRUE;
        // The handle is copied so that the toolbar can be checked after the drag without reading a
        // member of an object that may no longer exist.
        const HWND self = GetSafeHwnd();
        CRect startRect = start;
        if (::GetCapture() != self) ClientToScreen(startRect);
        // This call returns only when the drag is over. If the button is dropped on this same
        // toolbar, OnDrop has already run by then: it may have replaced the button, and it has set
        // m_pDragButton to null.
        const DROPEFFECT effect = data.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, startRect, source);
        // IsWindow alone is not enough, since Windows may give the same handle to a new window;
        // the handle must also still belong to this object.
        if (!::IsWindow(self) || CWnd::FromHandlePermanent(self) != this) {
          // The toolbar went while the drag ran: nothing of it is touched,
          // only the class-wide mode of the Alt-drag ends.
          if (altDrag) {
            m_bAltCustomizing = FALSE;
            SetCustomizeMode(FALSE);
          }
          return;
        }
        CPoint cursor;
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        const int index = ButtonToIndex(m_pDragButton);
        // A drag that never began, or a cursor still inside the button's first rectangle, is
        // treated as a click. Both are in client coordinates here, hence the conversion above.
        if (!source->m_bDragStarted || start.PtInRect(cursor)) {
          m_iHotButton = iHit;
          OpenMenuButton(iHit);
        } else if (effect != DROPEFFECT_COPY && m_pDragButton != nullptr && index >= 0 &&
                   !source->m_bEscapePressed && source->m_bDropped &&
                   CanRemoveDraggedButton(m_pDragButton, effect)) {
          // The button left this toolbar (or was dropped where nothing takes
          // it). A drag that ended otherwise (another window took the mouse)
          // leaves it where it was, as Escape does.
          RemoveButton(index);
          m_iSelectedButton = -1;
          PositionButtons();
          RedrawAll();
          AdjustSize();
          if (!altDrag) {
            AdjustLayout();
            RedrawAll();
          }
          RecalcOuterToolBar();
        } else if (index >= 0) {
          InvalidateButton(index);
        }
      }
    }
    // The pointer is dropped whatever the outcome was, because the button may have been deleted by
    // the removal above or by OnDrop.
    m_pDragButton = nullptr;
    m_ptDragStart = CPoint(-1, -1);
  }
  if (altDrag) {
    m_bAltCustomizing = FALSE;
    // If no drag was started the customize flag was never turned on, and this call returns at
    // once. Otherwise it makes the full pass over the toolbars.
    SetCustomizeMode(FALSE);
    RedrawAll();
  }
}

// ---------------------------------------------------------------- resizing

void CKitToolBar::TrackResize(CPoint point) {
  ::SetCursor(globalData.hcurSizeHorz);
  if (!m_bResizingButton || m_pDragButton == nullptr) return;
  // The frame does not follow the cursor closer than 5 pixels to the button's left edge, the same
  // smallest width that EndResize accepts.
  if (point.x - m_pDragButton->Rect().left < 5) return;
  const CRect old = m_rectResizeTrack;
  m_rectResizeTrack.right = point.x;
  CClientDC dc(this);
  // DrawDragRect removes the old frame by drawing it again, so it must get exactly the rectangle
  // drawn last.
  dc.DrawDragRect(m_rectResizeTrack, CSize(2, 2), old, CSize(2, 2));
}

void CKitToolBar::EndResize(CPoint point, BOOL bApply) {
  if (!m_bResizingButton) return;
  if (bApply && m_pDragButton != nullptr) {
    CRect rect = m_pDragButton->Rect();
    const int oldRight = rect.right;
    rect.right = point.x;
    // For a button from 10 to 100, a release at 106 moves the edge by 6 and is ignored, while a
    // release at 107 gives a width of 97.
    if (rect.Width() >= 5 && std::abs(point.x - oldRight) > kResizeMargin) {
      m_pDragButton->OnSize(rect.Width());
      AdjustLayout();
    }
  }
  m_rectResizeTrack.SetRectEmpty();
  m_pDragButton = nullptr;
  // The flag goes off before the capture is released. ReleaseCapture sends WM_CAPTURECHANGED at
  // once, and a second call of this method made from there ends at the check at the top.
  m_bResizingButton = FALSE;
  RedrawAll();
  if (::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
  if (m_pPrevCaptureWnd != nullptr && ::IsWindow(m_pPrevCaptureWnd->GetSafeHwnd())) m_pPrevCaptureWnd->SetCapture();
  m_pPrevCaptureWnd = nullptr;
  AdjustSize();
}

// ---------------------------------------------------------------- drag over a toolbar

DROPEFFECT CKitToolBar::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  m_iDropIndex = -1;
  // Even a toolbar that goes on to refuse the drop clears this flag, since the drag is now over a
  // toolbar.
  GetDropSource()->m_bDeleteOnDrop = FALSE;
  return OnDragOver(pDataObject, dwKeyState, point);
}

DROPEFFECT CKitToolBar::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (m_bLocked) return DROPEFFECT_NONE;
  // A temporary button is built from the data just to ask whether it may be dropped here. It is
  // deleted at once, on each move of the mouse; the button that is inserted is made in OnDrop.
  CKitToolbarButton* probe = CKitToolbarButton::CreateFromOleData(pDataObject);
  if (probe == nullptr) return DROPEFFECT_NONE;
  const BOOL allowed = probe->CanBeDropped(this);
  delete probe;
  if (!allowed) return DROPEFFECT_NONE;
  m_bDragCopy = (dwKeyState & MK_CONTROL) != 0;
  // No dragged button means that the drag began elsewhere, so this toolbar's own selection is
  // taken off.
  if (m_pDragButton == nullptr && m_iSelectedButton >= 0) {
    const int old = m_iSelectedButton;
    m_iSelectedButton = -1;
    InvalidateButton(old);
    UpdateWindow();
  }
  CRect mark;
  const int index = FindDropIndex(point, mark);
  if (mark != m_rectDropMark) {
    m_iDropIndex = index;
    CRect old = m_rectDropMark;
    old.InflateRect(2, 2);
    InvalidateRect(old);
    m_rectDropMark = mark;
    InvalidateRect(m_rectDropMark);
    UpdateWindow();
  }
  // The index is stored even when the mark stays put. With a hidden button between two that touch,
  // the near halves of both give the same mark but the indexes on either side of the hidden one.
  m_iDropIndex = index;
  const int hot = HitTest(point);
  if (hot != m_iHotButton) {
    m_iHotButton = hot;
    OpenMenuButton(hot);
  }
  if (index < 0) return DROPEFFECT_NONE;
  return m_bDragCopy ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// OnDrop calls this as well, to take the mark away. It resets the drop index, so a caller that
// needs the index must copy it first.
void CKitToolBar::OnDragLeave() {
  m_iDropIndex = -1;
  CRect old = m_rectDropMark;
  old.InflateRect(2, 2);
  if (GetSafeHwnd()) {
    InvalidateRect(old);
    UpdateWindow();
  }
  m_rectDropMark.SetRectEmpty();
  GetDropSource()->m_bDeleteOnDrop = TRUE;
}

// The mark lies across the bar: a horizontal bar gets a vertical line.
void CKitToolBar::DrawDropMark(CDC* pDC) { DrawDropMarkLines(pDC, IsHorizontal()); }

void CKitToolBar::DrawDropMarkLines(CDC* pDC, BOOL bVerticalLine) {
  if (m_rectDropMark.IsRectEmpty()) return;
  // The bar's pen is made with its window; one of the same kind stands in
  // for a bar that paints before it has one.
  CPen spare;
  if (m_penDropMark.GetSafeHandle() == nullptr) spare.CreatePen(PS_SOLID, 1, globalData.clrBtnText);
  CPen* oldPen = pDC->SelectObject(m_penDropMark.GetSafeHandle() != nullptr ? &m_penDropMark : &spare);
  const CRect& r = m_rectDropMark;
  // Two passes draw a two-pixel line with a bar at each end, and the second pass insets the bars
  // by one pixel. For a vertical mark starting at 40 and 6 wide, the line is at 42 and 43.
  for (int i = 0; i < 2; ++i) {
    if (bVerticalLine) {
      const int x = r.left + r.Width() / 2 + i - 1;
      pDC->MoveTo(x, r.top);
      pDC->LineTo(x, r.bottom);
      pDC->MoveTo(r.left + i, r.top + i);
      pDC->LineTo(r.right - i, r.top + i);
      pDC->MoveTo(r.left + i, r.bottom - i - 1);
      pDC->LineTo(r.right - i, r.bottom - i - 1);
    } else {
      const int y = r.top + r.Height() / 2 + i - 1;
      pDC->MoveTo(r.left, y);
      pDC->LineTo(r.right, y);
      pDC->MoveTo(r.left + i, r.top + i);
      pDC->LineTo(r.left + i, r.bottom - i);
      pDC->MoveTo(r.right - i - 1, r.top + i);
      pDC->LineTo(r.right - i - 1, r.bottom - i);
    }
  }
  // The old pen goes back before the spare one is destroyed at the end of the method, as a pen
  // must not be deleted while it is selected.
  pDC->SelectObject(oldPen);
}

// ---------------------------------------------------------------- the insertion index

int CKitToolBar::FindDropIndex(CPoint point, CRect& rectDrag) const {
  // The result is the index to insert before, with the button count meaning the end. -1 means no
  // place, and the mark is then left empty.
  int index = -1;
  rectDrag.SetRectEmpty();
  if (point.y < 0) point.y = 0;
  CRect client;
  GetClientRect(client);
  const int count = GetCount();
  const BOOL horz = IsHorizontal();
  // An empty bar, or one with nothing but the chevron, takes the drop anywhere, and the mark fills
  // its whole client area.
  if (count == 0 || (count == 1 && m_pCustomizeButton != nullptr)) {
    rectDrag = client;
    return 0;
  }
  int edge = 0;  // the mark's place along the bar
  auto visible = [](const CKitToolbarButton* b) { return b->IsVisible() && !b->IsHidden(); };
  if (horz) {
    // The row pitch: the row height plus the gap found between two rows.
    int gap = -1;
    const CKitToolbarButton* previous = nullptr;
    for (POSITION pos = m_Buttons.GetHeadPosition(); pos && gap < 0;) {
      const auto* b = static_cast<const CKitToolbarButton*>(m_Buttons.GetNext(pos));
      if (!visible(b)) continue;
      if (previous != nullptr && b->Rect().top >= previous->Rect().bottom) gap = b->Rect().top - previous->Rect().bottom;
      previous = b;
    }
    const int rowHeight = const_cast<CKitToolBar*>(this)->GetRowHeight();
    // With rows 22 high and a gap of 4 the pitch is 26, so y = 30 lies in row 1. With one row no
    // gap is found and the row height stands in for it: the pitch is 44 and y = 30 still belongs
    // to row 0. The lower limit of 1 keeps the division valid.
    const int pitch = std::max(1, rowHeight + (gap < 0 ? rowHeight : gap));
    const int targetRow = point.y / pitch;
    int row = 0, i = 0;
    BOOL found = FALSE;
    const CKitToolbarButton* last = nullptr;
    // The counter also goes up for hidden buttons, because the result is an index into the full
    // list.
    for (POSITION pos = m_Buttons.GetHeadPosition(); pos && !found; ++i) {
      const auto* b = static_cast<const CKitToolbarButton*>(m_Buttons.GetNext(pos));
      if (!visible(b)) continue;
      // A button whose top is at or below the bottom of the last visible one begins a new row.
      if (last != nullptr && b->Rect().top >= last->Rect().bottom) ++row;
      if (row > targetRow) {
        // The target row ended: after its last button.
        index = i;
        edge = last != nullptr ? last->Rect().right : b->Rect().left;
        found = TRUE;
        break;
      }
      if (row == targetRow) {
        const CRect r = b->Rect();
        // The cursor is in front of this button, in the margin or a gap, so the place is before
        // it.
        if (r.left > point.x) {
          index = i;
          edge = r.left;
          found = TRUE;
        } else if (point.x >= r.left && point.x < r.right) {
          // The nearer edge wins, and the exact middle counts as before. For button 3 from 100 to
          // 140, x = 125 gives index 4 with the mark at 140, and x = 120 gives index 3 with the
          // mark at 100.
          if (point.x - r.left > r.right - point.x) {
            index = i + 1;
            edge = r.right;
          } else {
            index = i;
            edge = r.left;
          }
          found = TRUE;
        }
      }
      last = b;
    }
    // The cursor is to the right of the last visible button in the last row. A point below the
    // last row does not match here and leaves -1.
    if (!found && row == targetRow && last != nullptr) {
      index = count;
      edge = last->Rect().right;
    }
  } else {
    int i = 0;
    for (POSITION pos = m_Buttons.GetHeadPosition(); pos; ++i) {
      const auto* b = static_cast<const CKitToolbarButton*>(m_Buttons.GetNext(pos));
      const CRect r = b->Rect();
      if (point.y < r.top) {
        index = i;
        edge = r.top;
        break;
      }
      if (point.y >= r.top && point.y < r.bottom) {
        // The same rule as in a row, from top to bottom: for button 1 from 30 to 50, y = 45 is
        // nearer the bottom and gives index 2 with the mark at 50.
        if (point.y - r.top > r.bottom - point.y) {
          index = i + 1;
          edge = r.bottom;
        } else {
          index = i;
          edge = r.top;
        }
        break;
      }
    }
  }
  if (index < 0) return -1;
  // Nothing goes after the chevron.
  if (m_pCustomizeButton != nullptr && index == count) {
    // The chevron stays last: with five buttons, the chevron included, index 5 becomes 4 and the
    // mark moves to the chevron's near edge.
    index = std::max(0, count - 1);
    if (const CKitToolbarButton* chevron = GetButton(index)) edge = horz ? chevron->Rect().left : chevron->Rect().top;
  }
  if (horz) {
    // The mark is 6 pixels wide around the edge and is pushed back inside the client area. With a
    // client width of 200, an edge at 0 gives a left of 0, and an edge at 200 gives 194.
    int left = std::max<int>(client.left, edge - 3);
    if (left + 6 > client.right) left = client.right - 6;
    rectDrag.SetRect(left, client.top, left + 6, client.bottom);
  } else {
    int top = std::max<int>(client.top, edge - 3);
    if (top + 6 > client.bottom) top = client.bottom - 6;
    rectDrag.SetRect(client.left, top, client.right, top + 6);
  }
  return index;
}

// ---------------------------------------------------------------- the drop

BOOL CKitToolBar::OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  // The index must be read before OnDragLeave below resets it.
  int index = m_iDropIndex;
  if (index < 0) return FALSE;
  // A dragged button here means that the drag began in this toolbar. Setting the member to null
  // tells CustomizePress that the move is settled, so it does not remove the button itself.
  CKitToolbarButton* dragged = m_pDragButton;
  m_pDragButton = nullptr;
  OnDragLeave();
  const int hit = HitTest(point);
  if (dragged != nullptr && hit >= 0 && GetButton(hit) == dragged) return FALSE;
  // The drop inserts a new button made from the data, not the dragged object. It belongs to this
  // method until InsertButton takes it, so the ways out before that delete it.
  CKitToolbarButton* button = OnSetButtonAppearance(pDataObject);
  if (button == nullptr) return FALSE;
  if (!button->OnBeforeDrop(this)) {
    delete button;
    return TRUE;
  }
  button->m_bFromCommandList = FALSE;
  if (dragged != nullptr && dropEffect != DROPEFFECT_COPY) {
    const int own = ButtonToIndex(dragged);
    // The places just before and just after the dragged button both leave it where it is: for
    // button 3 these are indexes 3 and 4.
    if (index == own || index == own + 1) {
      // Dropped on its own place: only the group separator may change.
      delete button;
      AddRemoveSeparator(dragged, m_ptDragStart, point);
      return TRUE;
    }
    RemoveButton(own);
    // Removing the old button moves the later ones down by one: a button taken from 2 and dropped
    // at 5 goes in at 4. The result is then held to the new count.
    if (index > own) --index;
    index = std::min(index, GetCount());
  }
  if (InsertButton(button, index) < 0) {
    delete button;
    return FALSE;
  }
  AdjustLayout();
  RecalcOuterToolBar();
  if (m_bAltCustomizing) button->OnAltDragDone();
  m_iSelectedButton = -1;
  RedrawAll();
  return TRUE;
}

void CKitToolBar::RecalcOuterToolBar() {
  // A toolbar shown as a tab of a tab window on a toolbar: the outer one
  // takes the new size of its tabs.
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  if (parent == nullptr || KitTabStripOf(parent) == nullptr) return;
  if (auto* outer = DYNAMIC_DOWNCAST(CKitToolBar, parent->GetParent())) outer->RecalcLayout();
}

// The caller owns the button returned. Null means that the data gave no button, or that one
// without image and text was not given an appearance.
CKitToolbarButton* CKitToolBar::OnSetButtonAppearance(COleDataObject* pDataObject) {
  CKitToolbarButton* button = CKitToolbarButton::CreateFromOleData(pDataObject);
  if (button == nullptr) return nullptr;
  const int tab = button->m_strText.Find('\t');
  // The part after the tab is the shortcut of a menu text: "Save\tCtrl+S" becomes "Save".
  if (tab >= 0) button->m_strText = button->m_strText.Left(tab);
  if (button->m_bFromCommandList) {
    button->m_bShowImage = TRUE;
    button->m_bShowText = FALSE;
    if (button->GetImageIndex() == -1 && button->m_strText.IsEmpty()) {
      if (!EditAppearance(button, this, IsMenuMode(button))) {
        delete button;
        return nullptr;
      }
    }
  }
  // This comes last so that it overrides the image-only look given above: a button without an
  // image shows its text.
  if (button->GetImageIndex() == -1) {
    button->m_bShowImage = FALSE;
    button->m_bShowText = TRUE;
  }
  return button;
}

// ---------------------------------------------------------------- the customize menu

void CKitToolBar::OnContextMenu(CWnd* pWnd, CPoint point) {
  if (m_bLocked && m_bCustomizeMode) {
    ::MessageBeep(static_cast<UINT>(-1));
    return;
  }
  if (IsInDragMode()) return;
  OpenMenuButton(-1);
  if (!m_bCustomizeMode) {
    CKitBaseToolBar::OnContextMenu(pWnd, point);
    return;
  }
  SetFocus();
  CPoint client = point;
  // The point (-1, -1) means that the menu was asked for from the keyboard. It is no place on the
  // screen, so it is not converted, and the selected button is used instead of a hit test.
  if (point != CPoint(-1, -1)) ScreenToClient(&client);
  const int hit = point == CPoint(-1, -1) ? m_iSelectedButton : HitTest(client);
  const int old = m_iSelectedButton;
  m_iSelectedButton = hit;
  InvalidateButton(old);
  InvalidateButton(hit);
  // Only one toolbar at a time has the selected button, so the one that had it before gives it up.
  if (m_pSelectedToolBar != this && m_pSelectedToolBar != nullptr) {
    const int other = m_pSelectedToolBar->m_iSelectedButton;
    m_pSelectedToolBar->m_iSelectedButton = -1;
    m_pSelectedToolBar->InvalidateButton(other);
  }
  m_pSelectedToolBar = this;
  UpdateWindow();
  CKitToolbarButton* button = GetButton(hit);
  if (button == nullptr) return;
  if (!button->IsEditable()) {
    m_iSelectedButton = -1;
    InvalidateButton(hit);
    return;
  }
  if (!button->CanBeStored()) return;
  if (point == CPoint(-1, -1)) {
    // A menu opened from the keyboard has no cursor position, so it appears 5 pixels in from the
    // toolbar's top left corner.
    CRect window;
    GetWindowRect(window);
    point = window.TopLeft() + CSize(5, 5);
  }
  CMenu menu;
  {
    CKitLocalResource framework;
    if (!menu.LoadMenu(kCustomizeMenu)) return;
  }
  CMenu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return;
  if (button->IsLocked()) popup->EnableMenuItem(kResetToDefault, MF_BYCOMMAND | MF_GRAYED);
  if (PrepareCustomizeMenu(button, popup)) {
    // A hidden separator before the button cannot be taken away by ToggleGroupStart, so the
    // command is greyed.
    const CKitToolbarButton* before = GetButton(hit - 1);
    if (before != nullptr && !before->IsVisible()) popup->EnableMenuItem(kStartGroup, MF_BYCOMMAND | MF_GRAYED);
  }
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

BOOL CKitToolBar::PrepareCustomizeMenu(CKitToolbarButton* pButton, CMenu* pPopup) {
  // A button that returns TRUE has prepared the menu itself, and the default state of the image
  // and text items is skipped. The group item below is set in either case.
  if (!pButton->OnCustomizeMenu(pPopup)) {
    if (!pButton->HasVisibleImage()) pPopup->EnableMenuItem(kCopyImage, MF_BYCOMMAND | MF_GRAYED);
    // A button with id 0 or -1 has no command whose default look could be restored.
    if (pButton->m_nID == 0 || pButton->m_nID == (UINT)-1)
      pPopup->EnableMenuItem(kResetToDefault, MF_BYCOMMAND | MF_GRAYED);
    const BOOL labelsUnder = m_bTextLabels && IsHorizontal();
    UINT checked = kImage;
    // One of the three looks is checked: text with an image gives both, text alone gives text, and
    // without text it is the image. Labels under the buttons count as text even when the button's
    // own flag is off.
    if (pButton->m_bShowText || labelsUnder) checked = pButton->m_bShowImage ? kImageAndText : kText;
    pPopup->CheckMenuItem(checked, MF_BYCOMMAND | MF_CHECKED);
    if (labelsUnder) pPopup->EnableMenuItem(kImage, MF_BYCOMMAND | MF_GRAYED);
    if (IsMenuMode(pButton)) {
      // In menu mode the look cannot be chosen, so the three items are greyed and the text is
      // turned on.
      for (UINT id : {kImage, kText, kImageAndText}) pPopup->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
      pButton->m_bShowText = TRUE;
    }
  }
  const int index = ButtonToIndex(pButton);
  // The first button has nothing before it to be separated from.
  if (index <= 0) {
    pPopup->EnableMenuItem(kStartGroup, MF_BYCOMMAND | MF_GRAYED);
  } else if (const CKitToolbarButton* before = GetButton(index - 1); before && IsSeparatorButton(before)) {
    pPopup->CheckMenuItem(kStartGroup, MF_BYCOMMAND | MF_CHECKED);
  }
  return TRUE;
}

void CKitToolBar::OnAfterButtonDelete() {
  if (IsFloating())
    AdjustLayout();
  else
    AdjustSize();
}

namespace {

// A button back to its default look: its default image when it has one (a
// user tool's button keeps its program's icon), its text when it shows no
// image or sits in a menu, and its default text.
void RestoreDefaultLook(CKitToolBar& bar, CKitToolbarButton* button, BOOL menuMode) {
  CKitUserToolsLink* tools = CKitUserToolsLink::Get();
  if (tools == nullptr || !tools->IsUserToolCmd(button->m_nID)) {
    int image = -1;
    if (CKitToolBar::m_mapDefaultImages.Lookup(button->m_nID, image)) {
      button->m_bUserImage = FALSE;
      button->SetImage(image);
      button->m_bShowImage = TRUE;
    } else {
      button->m_bShowImage = FALSE;
    }
  }
  // This must follow the image part, because it reads the flag set there; a button left without
  // image and text would be blank.
  if (menuMode || !button->m_bShowImage) button->m_bShowText = TRUE;
  bar.SetDefaultButtonText(button);
}

// Copies the button's image to the clipboard; a user tool's button shows
// its program's icon, and that is what goes.
void CopyButtonImage(CKitToolBar& bar, const CKitToolbarButton* button) {
  if (CKitUserToolsLink* tools = CKitUserToolsLink::Get();
      tools != nullptr && !button->m_bUserImage && tools->IsUserToolCmd(button->m_nID)) {
    tools->CopyToolIcon(button->m_nID);
    return;
  }
  bar.BeginWaitCursor();
  // The image index counts within one strip, so the strip has to be chosen by the same flag that
  // says where the button's image comes from.
  CKitToolBarImages* strip = button->m_bUserImage ? CKitToolBar::GetUserImages() : CKitToolBar::GetImages();
  if (strip != nullptr) strip->CopyImageToClipboard(button->GetImageIndex());
  bar.EndWaitCursor();
}

// Shows the button's image, and its text when bWithText; a button without
// an image has the user draw one, and cancelling that leaves both as they
// were. Returns whether the image shows.
BOOL ShowImage(CKitToolBar& bar, CKitToolbarButton* button, BOOL bWithText, BOOL menuMode) {
  // The flags are saved first because the new ones are already set when the editor opens, and a
  // cancelled edit has to put the old ones back.
  const BOOL text = button->m_bShowText, image = button->m_bShowImage;
  button->m_bShowText = bWithText;
  button->m_bShowImage = TRUE;
  if (button->GetImageIndex() >= 0 || EditAppearance(button, &bar, menuMode)) return TRUE;
  button->m_bShowText = text;
  button->m_bShowImage = image;
  return FALSE;
}

// A button asked to show its text takes its default text when it has none;
// with no text at all it beeps and shows its image instead.
void ShowTextOrImage(CKitToolBar& bar, CKitToolbarButton* button) {
  if (button->m_strText.IsEmpty()) bar.SetDefaultButtonText(button);
  if (!button->m_strText.IsEmpty()) return;
  ::MessageBeep(static_cast<UINT>(-1));
  button->m_bShowText = FALSE;
  button->m_bShowImage = TRUE;
}

// Ends or starts a group at the selected button: the separator before it
// goes (a hidden one stays), or one is put in before it.
void ToggleGroupStart(CKitToolBar& bar) {
  // The selection is an index, so it has to follow the button when the list shifts. With button 4
  // selected, removing the separator at 3 makes it 3, and inserting one at 4 makes it 5. At index
  // 0 no separator is put in.
  const int index = bar.m_iSelectedButton;
  NV_ASSERT(bar.GetButton(index) != nullptr, "a group starts at the selected button");
  CKitToolbarButton* before = bar.GetButton(index - 1);
  if (before != nullptr && IsSeparatorButton(before)) {
    if (before->IsVisible()) {
      bar.RemoveButton(index - 1);
      bar.m_iSelectedButton = index - 1;
    }
  } else if (index > 0 && bar.InsertSeparator(index) >= 0) {
    bar.m_iSelectedButton = index + 1;
  }
}

// A new menu button, named by the user, put in at the selected button and
// selected. Null when the user cancels or the bar refuses it.
CKitToolbarMenuButton* InsertNewMenu(CKitToolBar& bar) {
  auto* menuButton = new CKitToolbarMenuButton;
  menuButton->m_bShowText = TRUE;
  menuButton->m_bShowImage = FALSE;
  if (!EditAppearance(menuButton, &bar, bar.IsMenuMode(menuButton))) {
    delete menuButton;
    return nullptr;
  }
  // The new button belongs to this function until the bar accepts it, so it is deleted on both
  // failures.
  const int at = bar.InsertButton(menuButton, bar.m_iSelectedButton);
  if (at < 0) {
    delete menuButton;
    return nullptr;
  }
  bar.m_iSelectedButton = at;
  return menuButton;
}

}  // namespace

BOOL CKitToolBar::OnCustomizeCommand(UINT nID) {
  // FALSE is returned only for ids outside the range. Within it the command counts as handled even
  // when the checks below mean that nothing is done.
  if (nID < kResetToDefault || nID > kNewMenu) return FALSE;
  if (!m_bCustomizeMode || m_bLocked) return TRUE;
  CKitToolbarButton* button = GetButton(m_iSelectedButton);
  NV_ASSERT(button != nullptr || nID == kNewMenu, "a customize command has its selected button");
  // A separator can be selected, but the only command it takes is the one for a new menu, which is
  // put in at its place.
  if (button == nullptr || (IsSeparatorButton(button) && nID != kNewMenu)) return TRUE;
  const BOOL menuMode = IsMenuMode(button);
  switch (nID) {
    case kResetToDefault:
      RestoreDefaultLook(*this, button, menuMode);
      AdjustLayout();
      CKitCommandManager::GetCommandManager()->RemoveUserCmdImage(button->m_nID);
      RedrawAll();
      break;
    case kCopyImage:
      CopyButtonImage(*this, button);
      break;
    case kDelete:
      RemoveButton(m_iSelectedButton);
      // The selected button no longer exists, so the index is cleared before the layout and
      // painting that follow.
      m_iSelectedButton = -1;
      OnAfterButtonDelete();
      RedrawAll();
      break;
    case kAppearance:
      if (button->m_strText.IsEmpty()) SetDefaultButtonText(button);
      if (EditAppearance(button, this, menuMode)) {
        AdjustLayout();
        AdjustSize();
        RedrawAll();
      }
      break;
    case kImage:
      // A cancelled edit has put the button's look back, so no layout is needed.
      if (!ShowImage(*this, button, FALSE, menuMode)) break;
      AdjustLayout();
      AdjustSize();
      break;
    case kText:
      button->m_bShowText = TRUE;
      button->m_bShowImage = FALSE;
      // This may reverse the two flags above: a button without any text goes back to showing its
      // image.
      ShowTextOrImage(*this, button);
      AdjustLayout();
      AdjustSize();
      break;
    case kImageAndText:
      if (!ShowImage(*this, button, TRUE, menuMode)) break;
      // ShowImage may have opened the editor, so the text is checked only now, after the user
      // could have changed it.
      ShowTextOrImage(*this, button);
      AdjustLayout();
      break;
    case kStartGroup:
      ToggleGroupStart(*this);
      AdjustLayout();
      break;
    case kNewMenu:
      if (CKitToolbarMenuButton* menuButton = InsertNewMenu(*this)) {
        AdjustLayout();
        RedrawAll();
        menuButton->OnClick(this, FALSE);
      }
      break;
    default:
      break;
  }
  return TRUE;
}

// ---------------------------------------------------------------- command lists

void CKitToolBar::SetForbiddenCommands(const CList<UINT, UINT>& lstCmds) {
  m_lstForbiddenCommands.RemoveAll();
  // The commands are copied one by one because the source is const and the AddTail that takes a
  // whole list wants a non-const one.
  for (POSITION pos = lstCmds.GetHeadPosition(); pos;) m_lstForbiddenCommands.AddTail(lstCmds.GetNext(pos));
}

void CKitToolBar::SetBasicCommands(const CList<UINT, UINT>& lstCmds) {
  m_lstBasicCommands.RemoveAll();
  for (POSITION pos = lstCmds.GetHeadPosition(); pos;) m_lstBasicCommands.AddTail(lstCmds.GetNext(pos));
}

void CKitToolBar::AddBasicCommand(UINT uiCmd) {
  // A command already listed is not added again. SetBasicCommands has no such check and keeps the
  // list as it is given.
  if (m_lstBasicCommands.Find(uiCmd) == nullptr) m_lstBasicCommands.AddTail(uiCmd);
}

// ---------------------------------------------------------------- partners

void CKitToolBar::LinkPartnerToolBar(CKitToolBar* pOther) {
  // Linking a toolbar to itself, or to null, only ends the present link.
  if (pOther == this) pOther = nullptr;
  // A toolbar has one partner: an earlier link on either side goes.
  for (CKitToolBar* bar : {this, pOther}) {
    // The link is kept on both sides, so both ends are cleared together. If A is linked to B and C
    // to D, linking A to C first leaves B and D without a partner.
    if (bar == nullptr || bar->m_pPartnerToolBar == nullptr) continue;
    CKitToolBar* old = bar->m_pPartnerToolBar;
    old->m_pPartnerToolBar = nullptr;
    old->m_bPartnerLinked = old->m_bPartnerFirst = FALSE;
    bar->m_pPartnerToolBar = nullptr;
    bar->m_bPartnerLinked = bar->m_bPartnerFirst = FALSE;
  }
  if (pOther == nullptr) return;
  m_pPartnerToolBar = pOther;
  m_bPartnerLinked = TRUE;
  // The toolbar the call is made on becomes the first of the pair. This order decides which one
  // moves when the rows are joined or split.
  m_bPartnerFirst = TRUE;
  pOther->m_pPartnerToolBar = this;
  pOther->m_bPartnerLinked = TRUE;
  pOther->m_bPartnerFirst = FALSE;
}

BOOL CKitToolBar::ArePartnersOnOneRow() const {
  const CKitToolBar* partner = GetPartnerToolBar();
  // Two toolbars without a row would compare equal, so the null check is needed to keep them from
  // counting as sharing one.
  return partner != nullptr && GetDockBarRow() != nullptr && GetDockBarRow() == partner->GetDockBarRow();
}

BOOL CKitToolBar::CanArrangePartners() const {
  const CKitToolBar* partner = GetPartnerToolBar();
  return partner != nullptr && GetParentDockBar() != nullptr && GetParentDockBar() == partner->GetParentDockBar();
}

void CKitToolBar::PutPartnersOnOneRow() {
  if (!CanArrangePartners() || ArePartnersOnOneRow()) return;
  // Either partner may get the call; the flag puts the two in the same order whichever it was.
  CKitToolBar* first = m_bPartnerFirst ? this : m_pPartnerToolBar;
  CKitToolBar* second = m_bPartnerFirst ? m_pPartnerToolBar : this;
  CKitDockBarRow* firstRow = first->GetDockBarRow();
  CKitDockBarRow* secondRow = second->GetDockBarRow();
  if (firstRow == nullptr || secondRow == nullptr) return;
  // The second row goes with its last bar; the first row stays.
  secondRow->RemoveControlBar(second);
  firstRow->AddControlBar(second, DOCK_BY_NONE, nullptr, TRUE);
}

void CKitToolBar::PutPartnersOnTwoRows() {
  if (!CanArrangePartners() || !ArePartnersOnOneRow()) return;
  CKitToolBar* first = m_bPartnerFirst ? this : m_pPartnerToolBar;
  CKitToolBar* second = m_bPartnerFirst ? m_pPartnerToolBar : this;
  CKitDockBarRow* shared = first->GetDockBarRow();
  // The dock bar is fetched before the toolbars are moved about, while the row is known to hold
  // both.
  CKitDockBar* dockBar = shared->GetDockBar();
  // The shared row keeps the second toolbar, so it survives the first one's leaving.
  shared->RemoveControlBar(first);
  // The height is measured for a horizontal layout without stretching, and the new row is made
  // with it.
  const int height = first->CalcFixedLayout(FALSE, TRUE).cy;
  CKitDockBarRow* row = dockBar->AddRow(dockBar->m_lstDockBarRows.Find(shared), height);
  if (row == nullptr) {
    // No new row: the first toolbar goes back rather than float loose.
    shared->AddControlBar(first, DOCK_BY_NONE, nullptr, FALSE);
    return;
  }
  row->AddControlBar(first, DOCK_BY_NONE);
  HDWP hdwp = ::BeginDeferWindowPos(1);
  // The second toolbar goes to the start of the shared row, into the space the first one left.
  row->MoveControlBar(second, 0, hdwp);
  // DeferWindowPos can fail and give back null, and there is then nothing to end.
  if (hdwp) ::EndDeferWindowPos(hdwp);
}
