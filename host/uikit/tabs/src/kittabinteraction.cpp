// The user side of every tab window: presses that activate tabs, the hot
// tab under the mouse, dragging the active tab along the strip or out of
// it, double clicks, renaming in place, and wrapping plain windows so that
// they can float out.
#include <win/assert.h>

#include <cstdlib>

#include "kitbasetabbedbar.h"
#include "kitbasetabwnd.h"
#include "kitdockingcbwrapper.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitstartup.h"
#include "kittoolbar.h"
#include "kittoolbarbutton.h"

// Turns mouse, keyboard and drop input on a tab strip into activating, moving, detaching and
// renaming tabs. OnMouseMove keeps the hot tab in m_iHighlighted, a press starts from that tab,
// and StartTracking sets m_bReadyToDetach, under which later moves swap the active tab along the
// strip or hand it to DetachTab. The release reports the move to the parent and, in the mode that
// activates on button up, does the activation. The hot tab, a press, a drag and the rename edit
// all rely on the mouse capture, so each state has to be ended together with it. The drop target
// passes toolbar buttons on to its tab window, and CreateWrapper gives plain windows a docking bar
// that DetachTab can float.
BEGIN_MESSAGE_MAP(CKitBaseTabWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SYSCOLORCHANGE()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, OnNeedTipText)
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_WM_CANCELMODE()
END_MESSAGE_MAP()

// ------------------------------------------------------------------ presses

BOOL CKitBaseTabWnd::ActivateAndTell(int iTab) {
  // Once, whether or not this window's activation tells them itself.
  m_bActiveTabChangeSent = FALSE;
  if (!SetActiveTab(iTab)) {
    m_bActiveTabChangeSent = TRUE;
    return FALSE;
  }
  // A flag still FALSE means that nothing reported the change during SetActiveTab, so it is
  // reported here.
  if (!m_bActiveTabChangeSent) FireChangeActiveTab(m_iActiveTab);
  return TRUE;
}

// The user flag is set just for the length of the call, so code run by the activation can tell a
// user's choice from a program's. The previous tab is recorded even when the activation is then
// refused.
BOOL CKitBaseTabWnd::ActivateByUser(int iTab) {
  m_iPrevActiveTab = m_iActiveTab;
  m_bUserSelectedTab = TRUE;
  const BOOL done = ActivateAndTell(iTab);
  m_bUserSelectedTab = FALSE;
  return done;
}

void CKitBaseTabWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  // A press counts only when an earlier mouse move has made a tab hot.
  if (m_iHighlighted < 0) return;
  const int highlighted = m_iHighlighted;
  BOOL moved = FALSE;
  if (IsActivateOnButtonUp()) {
    // Just noted here; OnLButtonUp activates the tab if the button is released over it.
    m_iPressed = m_iHighlighted;
  } else {
    const int pressed = GetTabFromPoint(point);
    if (pressed >= 0 && pressed != m_iActiveTab && !ActivateByUser(pressed)) return;
    // The new layout may have put another tab under the cursor: then no drag.
    moved = GetTabFromPoint(point) != pressed;
    m_iHighlighted = -1;
    // Ends the capture held for the hot tab; StartTracking takes it again for a drag.
    ReleaseCapture();
  }
  if (highlighted != m_iActiveTab) InvalidateTab(highlighted);
  if (!moved) StartTracking(point);
}

// Remembers where the drag began. m_ptHot is in screen coordinates, since DetachTab compares it
// with the cursor position, and m_iTabBeforeDrag lets the release tell whether the tab has moved.
// With a press at screen x 130 on a tab whose left edge is at 100, the offset kept is 30.
void CKitBaseTabWnd::StartTracking(CPoint ptPress) {
  m_bReadyToDetach = TRUE;
  SetCapture();
  m_ptHot = ptPress;
  ClientToScreen(&m_ptHot);
  m_iTabBeforeDrag = m_iActiveTab;
  CRect active;
  if (GetTabRect(m_iActiveTab, active)) {
    ClientToScreen(active);
    m_nOffsetFromTabLeft = m_ptHot.x - active.left;
  }
}

void CKitBaseTabWnd::OnRButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnRButtonDown(nFlags, point);
  if (!m_bActivateOnRightClick) return;
  const int pressed = GetTabFromPoint(point);
  if (pressed >= 0 && pressed != m_iActiveTab) ActivateByUser(pressed);
}

// -------------------------------------------------------------- mouse moves

void CKitBaseTabWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  CPoint screen = point;
  ClientToScreen(&screen);
  // The capture brings moves here from outside the strip too, so leaving is noticed by asking
  // which window lies under the cursor. A pending press or a drag keeps the capture.
  if (m_iHighlighted >= 0 && m_iPressed < 0 && !m_bReadyToDetach && ::WindowFromPoint(screen) != GetSafeHwnd()) {
    const int old = m_iHighlighted;
    ReleaseCapture();
    m_iHighlighted = -1;
    InvalidateTab(old);
    return;
  }
  const int old = m_iHighlighted;
  m_iHighlighted = GetTabFromPoint(point);
  // While a press is pending no other tab may become hot: after a press on tab 2, moving to tab 3
  // gives -1 and moving back gives 2 again.
  if (m_iPressed >= 0 && m_iHighlighted != m_iPressed) m_iHighlighted = -1;
  if (m_iHighlighted != old && m_bHighLightTabs) {
    if (old < 0 && m_iHighlighted >= 0) SetCapture();
    if (m_iHighlighted < 0 && m_iPressed < 0 && !m_bReadyToDetach) ReleaseCapture();
    InvalidateTab(m_iHighlighted);
    InvalidateTab(old);
  }
  // From here on the active tab is being dragged.
  if (!m_bReadyToDetach) return;

  // Counted before DetachTab, which may end in DestroyEmpty for the surrounding tabbed bar. When
  // the last tab has left, this count was 1, and no member is written after the call.
  const int tabs = m_iTabsNum;
  if (IsPtInTabArea(point) && tabs > 1 && m_bEnableTabSwap) {
    const int under = GetTabFromPoint(point);
    if (under >= 0 && under != m_iActiveTab) {
      const int moving = m_iActiveTab;
      SwapTabs(moving, under);
      RecalcLayout();
      // The dragged tab now sits at the index of the one it changed places with, so that index
      // becomes active.
      SetActiveTab(under);
      CPoint again = point;
      if (GetTabFromPoint(again) != under) {
        // Tabs of unequal width: the cursor goes back onto the moved tab,
        // at the same distance from its left edge as when it was pressed.
        CRect rect;
        // With the offset of 30 and a new left edge at 180 the cursor goes to x 210. Left where it
        // was, it would be over another tab and the next move would swap again.
        if (GetTabRect(under, rect)) {
          ClientToScreen(rect);
          ::SetCursorPos(rect.left + m_nOffsetFromTabLeft, screen.y);
        }
      }
    }
    return;
  }
  // Reached inside the strip when there is a single tab or swapping is off; the drag then waits
  // until the cursor leaves the strip.
  if (IsPtInTabArea(point)) return;
  if (DetachTab(DOCK_BY_MOUSE, m_iActiveTab, FALSE) && tabs > 2) m_bReadyToDetach = FALSE;
}

// ---------------------------------------------------------------- releases

void CKitBaseTabWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  // Checked before the activation below, so that a tab activated by this release is not reported
  // as moved. A drag from 1 over 2 to 3 sends a single message with 1 and 3.
  if (m_iTabBeforeDrag != -1 && m_iActiveTab != m_iTabBeforeDrag) {
    CWnd* parent = GetParent();
    if (parent != nullptr) {
      parent->SendMessage(KITM_ON_MOVE_TAB, m_iTabBeforeDrag, m_iActiveTab);
      if (parent->IsKindOf(RUNTIME_CLASS(CKitBaseTabbedBar)) || IsMDIClientArea(parent))
        if (CFrameWnd* frame = KitGetParentFrame(parent)) frame->SendMessage(KITM_ON_MOVE_TAB, m_iTabBeforeDrag, m_iActiveTab);
    }
  }
  m_iTabBeforeDrag = -1;
  if (m_bReadyToDetach) {
    m_bReadyToDetach = FALSE;
    ReleaseCapture();
    if (!IsActivateOnButtonUp()) {
      const int old = m_iHighlighted;
      m_iHighlighted = -1;
      m_iPressed = -1;
      InvalidateTab(old);
    }
  }
  if (IsActivateOnButtonUp()) {
    const int pressed = m_iPressed;
    const int highlighted = m_iHighlighted;
    // The button must come up over the tab it went down on, and that index must still exist, since
    // tabs may have gone in between.
    if (pressed >= 0 && highlighted == pressed && pressed < m_iTabsNum && pressed != m_iActiveTab) {
      m_iPrevActiveTab = m_iActiveTab;
      m_bUserSelectedTab = TRUE;
      const BOOL done = SetActiveTab(pressed);
      m_bUserSelectedTab = FALSE;
      if (!done) {
        m_iPressed = -1;
        if (!IsStyle4Tab()) m_iHighlighted = -1;
        ReleaseCapture();
        return;
      }
      // Reported here because this path calls SetActiveTab directly and not through
      // ActivateAndTell.
      FireChangeActiveTab(m_iActiveTab);
    }
    m_iPressed = -1;
    if (!IsStyle4Tab()) m_iHighlighted = -1;
    ReleaseCapture();
    if (highlighted != m_iActiveTab) {
      InvalidateTab(highlighted);
      InvalidateTab(pressed);
    }
  }
  if (IsStyle4Tab()) {
    CRect top, bottom;
    GetTabArea(top, bottom);
    if (!top.IsRectEmpty()) InvalidateRect(top, FALSE);
    if (!bottom.IsRectEmpty()) InvalidateRect(bottom, FALSE);
    UpdateWindow();
  }
  CWnd::OnLButtonUp(nFlags, point);
}

BOOL CKitBaseTabWnd::IsMDIClientArea(CWnd* pWnd) {
  // The MDI client area is known by its window class.
  if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr) return FALSE;
  char cls[32] = {};
  ::GetClassName(pWnd->GetSafeHwnd(), cls, sizeof cls);
  // Compared without regard to case, as Windows registers the class as MDIClient.
  return lstrcmpi(cls, "MDICLIENT") == 0;
}

void CKitBaseTabWnd::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDblClk(nFlags, point);
  // Where renaming is on, a double click does not detach, even when it misses the active tab.
  if (m_bIsInPlaceEdit) {
    if (m_iActiveTab >= 0 && GetTabFromPoint(point) == m_iActiveTab) StartRenameTab(m_iActiveTab);
    return;
  }
  if (FindTargetWnd(point) == nullptr) DetachTab(DOCK_BY_DOUBLE_CLICK, m_iActiveTab, FALSE);
}

// Gives up the hot tab, the rename and the drag when the system cancels mouse input, for instance
// as a dialog opens. Text typed so far is dropped.
void CKitBaseTabWnd::OnCancelMode() {
  CWnd::OnCancelMode();
  if (m_iHighlighted >= 0) {
    const int old = m_iHighlighted;
    ReleaseCapture();
    m_iHighlighted = -1;
    m_iPressed = -1;
    InvalidateTab(old);
  }
  EndRename();
  m_bReadyToDetach = FALSE;
}

// ---------------------------------------------------------------- renaming

BOOL CKitBaseTabWnd::StartRenameTab(int iTab) {
  NV_ASSERT(GetSafeHwnd() != nullptr, "renaming needs the window");
  if (!m_bIsInPlaceEdit || GetSafeHwnd() == nullptr || m_pInPlaceEdit != nullptr) return FALSE;
  CRect rect;
  if (!GetTabRect(iTab, rect) || rect.IsRectEmpty()) return FALSE;
  AdjustRenameEditRect(rect);
  m_pInPlaceEdit = new CEdit;
  if (!m_pInPlaceEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, this, 1)) {
    delete m_pInPlaceEdit;
    m_pInPlaceEdit = nullptr;
    return FALSE;
  }
  m_pInPlaceEdit->SetWindowText(m_arTabs[iTab]->m_strText);
  m_pInPlaceEdit->SetFont(&globalData.fontRegular);
  m_pInPlaceEdit->SetSel(0, -1);
  m_pInPlaceEdit->SetFocus();
  m_iEditedTab = iTab;
  // The capture sends clicks outside the edit to this window as well, where PreTranslateMessage
  // can end the rename.
  SetCapture();
  return TRUE;
}

// Empty text, OnRenameTab and a nonzero answer from the parent can each refuse the new label. The
// edit stays open in any case; the caller closes it with EndRename on success. The text passed to
// the parent is a local string, valid just during the message.
BOOL CKitBaseTabWnd::RenameTab() {
  NV_ASSERT(m_bIsInPlaceEdit, "renaming is on");
  if (m_pInPlaceEdit == nullptr || m_iEditedTab < 0) return FALSE;
  CString text;
  m_pInPlaceEdit->GetWindowText(text);
  if (text.IsEmpty() || !OnRenameTab(m_iEditedTab, text)) return FALSE;
  CWnd* parent = GetParent();
  if (parent != nullptr &&
      parent->SendMessage(KITM_ON_RENAME_TAB, m_iEditedTab, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text))) != 0)
    return FALSE;
  return SetTabLabel(m_iEditedTab, text);
}

void CKitBaseTabWnd::EndRename() {
  if (m_pInPlaceEdit == nullptr) return;
  CEdit* edit = m_pInPlaceEdit;
  // Cleared before the window is destroyed, so that a call arriving meanwhile finds no rename to
  // end.
  m_pInPlaceEdit = nullptr;
  edit->DestroyWindow();
  delete edit;
  m_iEditedTab = -1;
  ReleaseCapture();
}

// While the edit is open, Enter applies the text and keeps the edit open with a beep if it is
// refused, and Escape closes it without renaming.
BOOL CKitBaseTabWnd::PreTranslateMessage(MSG* pMsg) {
  if (m_pInPlaceEdit == nullptr) return CWnd::PreTranslateMessage(pMsg);
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
      if (!RenameTab()) {
        ::MessageBeep((UINT)-1);
        return TRUE;
      }
      EndRename();
      return TRUE;
    }
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
      EndRename();
      return TRUE;
    }
    return FALSE;
  }
  if (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST) {
    CPoint point;
    ::GetCursorPos(&point);
    CRect edit;
    m_pInPlaceEdit->GetWindowRect(edit);
    if (edit.PtInRect(point)) {
      m_pInPlaceEdit->ScreenToClient(&point);
      // The capture sends mouse messages to the tab window, so those over the edit are passed on
      // in its own client coordinates.
      m_pInPlaceEdit->SendMessage(pMsg->message, pMsg->wParam, MAKELPARAM(point.x, point.y));
      return TRUE;
    }
    // Moving outside leaves the edit open; another mouse message there, such as a click, closes it
    // without applying the text.
    if (pMsg->message == WM_MOUSEMOVE) return TRUE;
    EndRename();
    return TRUE;
  }
  return FALSE;
}

// --------------------------------------------------------------- detaching

BOOL CKitBaseTabWnd::DetachTab(int nDockMethod, int nTabNum, BOOL bHide) {
  const int iTab = GetTabNumberToDetach(nTabNum);
  if (iTab < 0 || iTab >= m_iTabsNum) return FALSE;
  auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, m_arTabs[iTab]->m_pWnd);
  if (!IsTabDetachable(iTab) || bar == nullptr || !bar->CanFloat()) return FALSE;
  CRect empty(0, 0, 0, 0);
  if (!bar->OnBeforeFloat(empty, nDockMethod)) return FALSE;
  if (nDockMethod == DOCK_BY_MOUSE) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    const CSize& drag = CKitDockingControlBar::GetDragSensitivity();
    // Both distances must be below the limit to hold the tab: with 4 x 4, a move of 2 by 3 is
    // ignored, while 5 by 0 detaches.
    if (std::abs(cursor.x - m_ptHot.x) < drag.cx && std::abs(cursor.y - m_ptHot.y) < drag.cy)
      return FALSE;
  }
  if (!bar->CanBeAttached()) return FALSE;
  const int dockMode = bar->GetDockMode();

  auto* tabbedBar = DYNAMIC_DOWNCAST(CKitBaseTabbedBar, GetParent());
  if (tabbedBar != nullptr) {
    // A tabbed bar that may not float keeps its last visible tab.
    if (!tabbedBar->CanFloat() && GetVisibleTabsNum() == 1) return FALSE;
    if (auto* docking = DYNAMIC_DOWNCAST(CKitDockingControlBar, bar)) docking->EnableGripper(TRUE);
    // Pulled out by the mouse in the outline mode, the bar floats hidden:
    // its frame shows where the outline is let go.
    if (nDockMethod == DOCK_BY_MOUSE && (dockMode & DOCK_MODE_OUTLINE)) bHide = TRUE;
    // The window of an inactive tab is hidden and has to be shown before it floats.
    if (iTab != m_iActiveTab) bar->ShowWindow(SW_SHOW);
    tabbedBar->FloatTab(bar, iTab, nDockMethod, bHide);
    // An emptied tabbed bar leaves its mini frame, is destroyed, or stays with its tab window
    // hidden. The first two return at once, so no member of this window is used after them.
    if (m_iTabsNum == 0) {
      if (auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, tabbedBar->GetParentMiniFrame(TRUE))) {
        mini->RemoveControlBar(tabbedBar, TRUE);
        return TRUE;
      }
      if (tabbedBar->IsDestroyedWhenEmpty()) {
        tabbedBar->DestroyEmpty();
        return TRUE;
      }
      ShowWindow(SW_HIDE);
    } else if (GetVisibleTabsNum() == 0) {
      // Tabs remain, but none is visible, so the whole bar is hidden.
      tabbedBar->ShowControlBar(FALSE, FALSE, FALSE);
    }
    RecalcLayout();
  }
  // Looked up after FloatTab, so this is the frame the bar is in now; it may be null.
  auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, bar->GetParentMiniFrame(TRUE));
  const BOOL outlineDrag = nDockMethod == DOCK_BY_MOUSE && (dockMode & DOCK_MODE_OUTLINE) && mini != nullptr;
  if (outlineDrag) {
    // The new frame takes the drag over from the tab strip.
    ReleaseCapture();
    mini->SetFocus();
    if (tabbedBar != nullptr) tabbedBar->SendMessage(WM_IDLEUPDATECMDUI);
  }
  m_bReadyToDetach = FALSE;
  HWND hReplaced = nullptr;
  // With one tab left and single tabs not shown as tabs, that tab takes the place of the tabbed
  // bar. The handle of the replaced bar goes to the drag started below.
  if (m_iTabsNum == 1 && m_bHideSingleTab && tabbedBar != nullptr) {
    tabbedBar->ReplaceBySingleTab(nDockMethod);
    hReplaced = tabbedBar->GetSafeHwnd();
  }
  if (nDockMethod == DOCK_BY_MOUSE && mini != nullptr) {
    if (outlineDrag) {
      // The outline follows the mouse from here; the bar that gave up its
      // place to the last tab goes when the drag ends.
      mini->EnterDragMode(hReplaced);
      mini->MoveDragFrame();
    } else if (dockMode & DOCK_MODE_IMMEDIATE) {
      mini->SetFocus();
    }
  }
  return TRUE;
}

// -------------------------------------------------------------- drop target

BOOL CKitTabDropTarget::Register(CKitBaseTabWnd* pOwner) {
  m_pOwner = pOwner;
  return COleDropTarget::Register(pOwner);
}

// Toolbar buttons are taken in customize mode only; a null data object is refused.
BOOL CKitTabDropTarget::Accepts(COleDataObject* pDataObject) {
  return CKitToolBar::GetCustomizeModeFlag() && pDataObject != nullptr &&
         pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(CKitToolbarButton::GetClipboardFormat()));
}

DROPEFFECT CKitTabDropTarget::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  NV_ASSERT(m_pOwner != nullptr, "a registered target has its tab window");
  if (m_pOwner == nullptr || !Accepts(pDataObject)) return DROPEFFECT_NONE;
  return m_pOwner->OnDragEnter(pDataObject, dwKeyState, point);
}

DROPEFFECT CKitTabDropTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  NV_ASSERT(m_pOwner != nullptr, "a registered target has its tab window");
  if (m_pOwner == nullptr) return DROPEFFECT_NONE;
  if (Accepts(pDataObject)) return m_pOwner->OnDragOver(pDataObject, dwKeyState, point);
  // Anything else dragged over a tab brings that tab to the front.
  const int under = m_pOwner->GetTabFromPoint(point);
  // Activated through ActivateAndTell so that the change is reported, but without the user flag.
  // The answer stays DROPEFFECT_NONE, so nothing can be dropped.
  if (under >= 0 && under != m_pOwner->GetActiveTab()) m_pOwner->ActivateAndTell(under);
  return DROPEFFECT_NONE;
}

DROPEFFECT CKitTabDropTarget::OnDropEx(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT,
                                       CPoint point) {
  NV_ASSERT(m_pOwner != nullptr, "a registered target has its tab window");
  if (m_pOwner == nullptr || !Accepts(pDataObject)) return DROPEFFECT_NONE;
  // MFC goes on to OnDrop just when this returns -1, so either result here settles the drop.
  return m_pOwner->OnDrop(pDataObject, dropDefault, point) ? dropDefault : DROPEFFECT_NONE;
}

void CKitTabDropTarget::OnDragLeave(CWnd*) {
  if (m_pOwner != nullptr) m_pOwner->OnDragLeave();
}

// ----------------------------------------------------------------- wrapping

CWnd* CKitBaseTabWnd::CreateWrapper(CWnd* pWndToWrap, LPCTSTR lpszTabLabel, BOOL bDetachable) {
  if (pWndToWrap == nullptr || pWndToWrap->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar)) || !bDetachable ||
      !m_bEnableWrapper)
    return pWndToWrap;
  CKitDockingCBWrapper* wrapper = nullptr;
  if (m_pWrapperRTC != nullptr) {
    CObject* made = m_pWrapperRTC->CreateObject();
    wrapper = DYNAMIC_DOWNCAST(CKitDockingCBWrapper, made);
    // An object of another class cannot serve as the wrapper; it is deleted and the standard
    // wrapper is used.
    if (wrapper == nullptr) delete made;
  }
  if (wrapper == nullptr) wrapper = new CKitDockingCBWrapper;
  const CRect rect = wrapper->m_rectInitial;
  // A wrapper of the program's own class may name the tabbed bar made when
  // bars are docked onto it; creation sets the tabs' class, so it is put back.
  CRuntimeClass* const tabbedClass = wrapper->GetTabbedBarRTC();

  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  DWORD barStyle = BAR_STYLE_ALL;
  // A control bar passes its own styles on to the wrapper; another kind of window gets
  // BAR_STYLE_ALL.
  if (auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, pWndToWrap)) {
    style |= bar->GetBarStyle();
    barStyle = bar->GetControlBarStyle();
  }
  if (!wrapper->CreateEx(0, lpszTabLabel, this, rect, TRUE, static_cast<UINT>(pWndToWrap->GetDlgCtrlID()), style,
                         0x20, barStyle)) {
    delete wrapper;
    TRACE("Unable to create CKitDockingCBWrapper. \n");
    // The plain window can still become a tab, but DetachTab will not float it unless it is a
    // control bar itself.
    return pWndToWrap;
  }
  // Set after creation has succeeded, as the failure path above deletes the wrapper itself.
  wrapper->m_bAutoDelete = TRUE;
  // No gripper while it is a tab; DetachTab turns it on when the bar leaves a tabbed bar.
  wrapper->EnableGripper(FALSE);
  wrapper->SetWrappedWnd(pWndToWrap);
  wrapper->GetRecentDockInfo().m_rectRecentFloatingRect = rect;
  if (tabbedClass != nullptr) wrapper->SetTabbedBarRTC(tabbedClass);
  return wrapper;
}
