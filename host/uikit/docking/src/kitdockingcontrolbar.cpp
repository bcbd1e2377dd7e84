// The docking pane's own window: its caption and caption buttons, hit test,
// tooltips, closing and the caption's active state.
#include <algorithm>

#include "kitautohide.h"
#include "kitdockingcontrolbar.h"
#include "kitdockinglinks.h"
#include "kitdockinglook.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitdocksite.h"
#include "kitglobalutils.h"
#include "kitlocalres.h"
#include "kitmultiminiframewnd.h"
#include "kitslider.h"
#include "kitstartup.h"
#include "kittabhost.h"
#include "kitvisualmanager.h"
#include <win/assert.h>

namespace {

// The array stores plain CObject pointers and the cast is unchecked, so nothing but caption
// buttons may be put into an array handed to this.
CKitCaptionButton* ButtonAt(const CObArray& buttons, INT_PTR i) { return static_cast<CKitCaptionButton*>(buttons[i]); }

}  // namespace

// The system drag size is read on the first call and the same object is returned from then on.
const CSize& CKitDockingControlBar::GetDragSensitivity() {
  static const CSize sensitivity(::GetSystemMetrics(SM_CXDRAG), ::GetSystemMetrics(SM_CYDRAG));
  return sensitivity;
}

CKitDockingControlBar::CKitDockingControlBar() : m_bRaiseBarsOnSlide(CKitDockManager::m_bRaiseBarsOnSlide) {}

CKitDockingControlBar::~CKitDockingControlBar() {
  // The window goes while the pane is still a pane: it leaves its layout.
  if (GetSafeHwnd()) DestroyWindow();
  // The array owns its buttons through raw pointers, so each is deleted before RemoveAll drops the
  // slots. The window is already gone here, so no paint or hit test can still reach them.
  for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) delete ButtonAt(m_arrCaptionButtons, i);
  m_arrCaptionButtons.RemoveAll();
}

BOOL CKitDockingControlBar::CreateEx(DWORD dwStyleEx, LPCTSTR lpszCaption, CWnd* pParentWnd, const RECT& rect,
                                     BOOL bHasGripper, UINT nID, DWORD dwStyle, DWORD dwTabbedStyle,
                                     DWORD dwZIDStyle, CCreateContext* pContext) {
  // Panes that float together float in a frame that lays several out.
  if (dwStyle & CBRS_FLOAT_MULTI) m_pMiniFrameRTC = RUNTIME_CLASS(CKitMultiMiniFrameWnd);
  // Panes docked onto this one gather in a tabbed bar of the class the
  // tabbed style names.
  if (dwTabbedStyle & BAR_TABBED_STYLE_OUTLOOK)
    m_pTabbedBarClass = KitGetTabLinks().pOutlookBar;
  else if (dwTabbedStyle & BAR_TABBED_STYLE_TABS)
    m_pTabbedBarClass = KitGetTabLinks().pTabbedBar;
  // Either request gives the pane a caption. WS_CAPTION is then taken out of the style, so that
  // Windows does not add a system caption to the one PaintCaption draws.
  if ((dwStyle & WS_CAPTION) || bHasGripper) {
    bHasGripper = TRUE;
    m_bHasCaption = TRUE;
    dwStyle &= ~WS_CAPTION;
  }
  // The caption height decides the client area the window gets at creation.
  EnableGripper(bHasGripper);
  // As every control bar: the creation rectangle seeds the recent floating
  // and docked places, the layout rectangle and the drag outline.
  if (!CKitControlBar::CreateEx(dwStyleEx, nullptr, lpszCaption != nullptr ? lpszCaption : "", dwStyle, rect,
                                pParentWnd, nID, dwZIDStyle, pContext))
    return FALSE;
  m_rectSaved = rect;
  // A dialog size, when set, replaces the requested width and height but leaves the corner alone:
  // a rectangle (10,10)-(210,110) with a 300 x 150 dialog is saved as (10,10)-(310,160).
  if (m_sizeDialog != CSize(0, 0)) {
    m_rectSaved.right = m_rectSaved.left + m_sizeDialog.cx;
    m_rectSaved.bottom = m_rectSaved.top + m_sizeDialog.cy;
  }
  SetBarAlignment(dwStyle & CBRS_ALIGN_ANY);
  // The buttons exist now: the caption is laid out again with them.
  EnableGripper(bHasGripper);
  return TRUE;
}

// Sets the height that LayOutCaption cuts from the top of the client area. A text height of 15 and
// a margin of 3 give 15 + 6 + 1 = 22; without a gripper or a caption it is 0. SWP_FRAMECHANGED
// makes Windows send WM_NCCALCSIZE, which is how a new height reaches the layout.
void CKitDockingControlBar::EnableGripper(BOOL bEnable) {
  m_nCaptionHeight = bEnable && m_bHasCaption ? globalData.GetTextHeight(TRUE) + 2 * m_nCaptionTextMargin + 1 : 0;
  // CreateEx calls this once before the window exists; then only the height is recorded, for the
  // first WM_NCCALCSIZE to use.
  if (GetSafeHwnd())
    CWnd::SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Rebuilds the button set, so pointers got earlier from FindButtonByHit are dead afterwards. The
// order matters twice: LayOutCaption gives out places from the caption's ends inwards in this
// order, and the tooltips are numbered by it, 1 for close, 2 for pin and 3 for menu.
void CKitDockingControlBar::SetCaptionButtons() {
  for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) delete ButtonAt(m_arrCaptionButtons, i);
  m_arrCaptionButtons.RemoveAll();
  m_arrCaptionButtons.Add(new CKitCaptionButton(HIT_CLOSE, FALSE));
  m_arrCaptionButtons.Add(new CKitCaptionButton(HIT_PIN, FALSE));
  m_arrCaptionButtons.Add(new CKitCaptionMenuButton(HIT_MENU, FALSE));
}

// Gives null when no button has the code, which callers rely on when they pass 0 for "no button"
// or an ordinary hit code. Hidden buttons are found too, so a caller that needs a shown one checks
// m_bHidden itself.
CKitCaptionButton* CKitDockingControlBar::FindButtonByHit(UINT nHit) const {
  for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i)
    if (ButtonAt(m_arrCaptionButtons, i)->GetHit() == nHit) return ButtonAt(m_arrCaptionButtons, i);
  return nullptr;
}

// Runs on each WM_NCCALCSIZE: takes the caption's height off the client rectangle and places the
// buttons in what was cut off.
void CKitDockingControlBar::LayOutCaption(RECT& rectClient) {
  // A floating pane shows no caption of its own: its buttons are hidden and the client rectangle
  // keeps its full height.
  if (IsFloating()) {
    for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) ButtonAt(m_arrCaptionButtons, i)->m_bHidden = TRUE;
    return;
  }
  rectClient.top += m_nCaptionHeight;
  // Button positions are in window coordinates; the bar has no border, so
  // the client's width is the window's.
  const CSize size = CKitCaptionButton::GetSize();
  const int width = rectClient.right - rectClient.left;
  // The first right-hand slot. With a width of 200, buttons 14 wide and a margin of 2 it is 184,
  // and each shown right-aligned button moves it in by 16, so three of them stand at 184, 168 and
  // 152.
  int right = width - size.cx - m_nCaptionButtonMargin;
  int left = m_nCaptionButtonMargin;
  // Centres the button in the caption: a height of 22 and a button of 14 give 4.
  const int y = (m_nCaptionHeight - size.cy) / 2;
  for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) {
    CKitCaptionButton* button = ButtonAt(m_arrCaptionButtons, i);
    BOOL hidden = m_nCaptionHeight <= 0;
    // When unusable buttons are to be hidden, the pin goes if the pane cannot auto-hide and the
    // close button if it cannot be closed. Otherwise both stay visible whatever the pane allows.
    if (m_bHideUnusableButtons && ((button->GetHit() == HIT_PIN && !CanAutoHide()) ||
                                   (button->GetHit() == HIT_CLOSE && !CanBeClosed())))
      hidden = TRUE;
    if (button->GetHit() == HIT_MENU && !m_bShowMenuButton) hidden = TRUE;
    button->m_bPushed = FALSE;
    button->m_bFocused = FALSE;
    button->m_bHidden = hidden;
    // A hidden button gets an origin as well, the same slot the next shown button on that end will
    // take, so HitTest and PaintCaption look at m_bHidden before they use it.
    button->m_ptOrg = CPoint(button->m_bLeftAlign ? left : right, y);
    // Hidden buttons take no room, so the others close up: with the second of the three above
    // hidden, the third moves from 152 to 168.
    if (!hidden) {
      if (button->m_bLeftAlign)
        left += size.cx + m_nCaptionButtonMargin;
      else
        right -= size.cx + m_nCaptionButtonMargin;
    }
  }
  // Left-aligned buttons that reach the right-aligned ones go.
  for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) {
    CKitCaptionButton* button = ButtonAt(m_arrCaptionButtons, i);
    // By now right is the next free right-hand slot, 136 in the numbers above, so a left-aligned
    // button starting at 136 or beyond is hidden and one at 130 stays. This needs a second pass,
    // since right is final only after all buttons are placed.
    if (button->m_bLeftAlign && button->m_ptOrg.x >= right) button->m_bHidden = TRUE;
  }
}

void CKitDockingControlBar::UpdateTooltipRects() {
  if (!m_wndCaptionTips.Exists() || !GetSafeHwnd()) return;
  // Button positions are window coordinates; the tools are client ones.
  CRect window, client;
  GetWindowRect(window);
  GetClientRect(client);
  ClientToScreen(client);
  // Both corners are in screen coordinates, so their difference turns window coordinates into
  // client ones. With the window's top at 100 and the client's at 122 the offset is -22, and a
  // button at y 4 lands at -18, above the client area.
  const CPoint offset = window.TopLeft() - client.TopLeft();
  CArray<CRect, CRect> rects;
  for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) {
    CKitCaptionButton* button = ButtonAt(m_arrCaptionButtons, i);
    // A hidden button still adds an entry, an empty one: leaving it out would shift the numbers of
    // the tools after it and give them the wrong text.
    rects.Add(button->m_bHidden ? CRect(0, 0, 0, 0) : button->GetRect() + offset);
  }
  m_wndCaptionTips.Sync(rects);
}

BOOL CKitDockingControlBar::PreTranslateMessage(MSG* pMsg) {
  // The tips see each message before the Escape handling below can swallow it.
  m_wndCaptionTips.Relay(pMsg);
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    // Escape ends an outline drag of the pane, or the drag of its frame.
    if ((GetDockMode() & DOCK_MODE_OUTLINE) && m_bPrepareToFloat) {
      // The cancel is posted, so the key message is finished before the drag is taken down. It
      // arrives in OnCancelModeMessage, which clears the button tracking and m_bPrepareToFloat.
      // Returning TRUE keeps the key from going on to a dialog or control.
      PostMessage(WM_CANCELMODE);
      return TRUE;
    }
    // Escape on a tab ends the drag of its tabbed bar, or of the frame the
    // tabbed bar floats in.
    if (CKitDockingControlBar* tabbed = IsTabbed() ? GetParentTabbedBar() : nullptr) {
      auto* tabbedMini = static_cast<CKitMiniFrameWnd*>(tabbed->GetParentMiniFrame(TRUE));
      // The tabbed bar may be docked, in which case there is no mini frame and the bar itself gets
      // the cancel. With a frame, the frame gets it, even if the bar's own flag was the one set.
      if (tabbed->m_bPrepareToFloat || (tabbedMini != nullptr && tabbedMini->IsDragging())) {
        (tabbedMini != nullptr ? static_cast<CWnd*>(tabbedMini) : tabbed)->PostMessage(WM_CANCELMODE);
        return TRUE;
      }
    }
    CKitDockManager* manager = globalUtils.GetDockManager(GetDockSiteFrameWnd());
    CWnd* mini = GetParentMiniFrame(TRUE);
    // The last case is a drag run by the pane's floating frame with smart docking. The capture
    // test limits it to the frame that is being dragged now, so Escape otherwise passes through.
    if (manager != nullptr && manager->IsSmartDockingStarted() && mini != nullptr && CWnd::GetCapture() == mini) {
      mini->PostMessage(WM_CANCELMODE);
      return TRUE;
    }
  }
  return CKitControlBar::PreTranslateMessage(pMsg);
}

// The active state is polled here along with the command updates. Focus that moves between child
// windows sends the pane itself no message, so a WM_SETFOCUS handler alone would miss it.
void CKitDockingControlBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  UpdateDialogControls(pTarget, bDisableIfNoHndler);
  UpdateActiveState();
}

// IsChild covers descendants at any depth, so focus in a control deep inside the pane counts. No
// focus window in this thread means inactive. The caption is repainted only when the state
// changes, which keeps frequent calls cheap.
void CKitDockingControlBar::UpdateActiveState() {
  CWnd* focus = CWnd::GetFocus();
  const BOOL active = focus != nullptr && (focus == this || IsChild(focus));
  if (active != m_bActive) {
    m_bActive = active;
    SendMessage(WM_NCPAINT);
  }
}

// Sends the new title to wherever it is shown: the floating frame, the auto-hide button, the
// pane's own caption or a tab's label. The first three are redrawn from the window text; only the
// tab holds a copy that must be set.
void CKitDockingControlBar::OnTitleChanged() {
  HWND hWndTab = nullptr;
  CKitTabStrip* tabs = IsTabbed() ? GetParentTabWnd(hWndTab) : nullptr;
  if (tabs == nullptr) {
    if (CWnd* mini = GetParentMiniFrame(TRUE)) {
      mini->SetWindowPos(nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    } else if (m_bAutoHideMode) {
      if (m_pAutoHideToolBar != nullptr && m_pAutoHideToolBar->GetSafeHwnd())
        m_pAutoHideToolBar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
      AdjustDockingLayout();
    } else {
      CWnd::SetWindowPos(nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return;
  }
  // A tab of a tabbed bar takes the new title as its label.
  if (GetParentTabbedBar() == nullptr) return;
  const int iTab = tabs->GetTabFromHwnd(hWndTab);
  CString title, label;
  GetWindowText(title);
  // The label is compared first, so setting the same title again leaves the tab window alone. An
  // index below 0 means the window is not among the tabs.
  if (iTab >= 0 && tabs->GetTabLabel(iTab, label) && label != title) tabs->SetTabLabel(iTab, title);
}

// Takes a screen point and tries the buttons, then the client area, then the caption. The value -2
// means undecided, and OnNcHitTestMessage then asks the base class. The caption is reported as
// HTCLIENT unless bDetectCaption is set, so that a press on it arrives as WM_LBUTTONDOWN, where
// OnLButtonDownMessage can prepare a drag.
UINT CKitDockingControlBar::HitTest(CPoint point, BOOL bDetectCaption) {
  CRect window;
  GetWindowRect(window);
  if (!window.PtInRect(point)) return HTNOWHERE;
  CKitDockManager* manager = globalUtils.GetDockManager(m_pDockSite);
  // Without a dock manager, or while its updates are locked, the buttons do not react, and a point
  // on one is treated as plain caption.
  if (manager != nullptr && !manager->m_bUpdateLocked) {
    for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) {
      CKitCaptionButton* button = ButtonAt(m_arrCaptionButtons, i);
      if (button->m_bHidden) continue;
      if ((button->GetRect() + window.TopLeft()).PtInRect(point)) return button->GetHit();
    }
  }
  CRect client;
  GetClientRect(client);
  ClientToScreen(client);
  if (client.PtInRect(point)) return HTCLIENT;
  if (!IsDocked()) return static_cast<UINT>(-2);
  // The strip starts one row below the window's top edge: for a top of 100 and a height of 22 it
  // covers rows 101 to 122. Row 100 is left undecided.
  if (CRect(window.left, window.top + 1, window.right, window.top + 1 + m_nCaptionHeight).PtInRect(point))
    return bDetectCaption ? HTCAPTION : HTCLIENT;
  return static_cast<UINT>(-2);
}

// The tool numbers follow the button order set in SetCaptionButtons, so a change there needs a
// change here. Any other number returns FALSE.
BOOL CKitDockingControlBar::GetButtonTooltip(UINT nTool, CString& strText) const {
  UINT id = 0;
  switch (nTool) {
    case 1:
      id = 16032;
      break;
    case 2:
      // A negative key state means the key is down. The pin then gets another text, because with
      // Ctrl held OnPressPinButton acts on the whole side instead of this pane alone.
      id = (::GetKeyState(VK_CONTROL) < 0 && m_bAutoHideAllAllowed) ? 16036 : 16033;
      break;
    case 3:
      id = 17038;
      break;
    default:
      return FALSE;
  }
  CKitLocalResource scope;
  return strText.LoadString(id);
}

// Follows the mouse over the buttons, fed by both WM_NCMOUSEMOVE and WM_MOUSEMOVE. Entering a
// button takes the capture, because the pane would otherwise get no message when the mouse leaves
// it; from then on moves and clicks arrive as client messages, which is why OnLButtonDownMessage
// handles button presses.
void CKitDockingControlBar::OnTrackCaptionButtons(CPoint ptScreen) {
  UINT hot = 0;
  const UINT hit = HitTest(ptScreen, FALSE);
  // HitTest also returns codes for the client area and for no hit; those match no shown button and
  // leave hot at 0.
  if (CKitCaptionButton* button = FindButtonByHit(hit); button != nullptr && !button->m_bHidden) hot = hit;
  if (hot == m_nHotButton) return;
  if (CKitCaptionButton* old = FindButtonByHit(m_nHotButton)) old->m_bFocused = FALSE;
  // While a button is held down only that one may light up again; passing over its neighbours
  // leaves them plain.
  if (CKitCaptionButton* now = FindButtonByHit(hot); now != nullptr && (m_nPressedButton == 0 || m_nPressedButton == hot))
    now->m_bFocused = TRUE;
  const UINT before = m_nHotButton;
  m_nHotButton = hot;
  // The capture changes hands only while nothing is pressed. Press close and drag off it: hot
  // becomes 0 but the capture stays, so the release still arrives here and, with hot different
  // from pressed, does nothing. Moving straight from one button to the next keeps the capture too.
  if (m_nPressedButton == 0) {
    if (hot == 0 && before != 0 && m_bButtonsCaptured) {
      ::ReleaseCapture();
      m_bButtonsCaptured = FALSE;
    } else if (hot != 0 && before == 0) {
      SetCapture();
      m_bButtonsCaptured = TRUE;
    }
  }
  SendMessage(WM_NCPAINT);
}

void CKitDockingControlBar::StopCaptionButtonsTracking() {
  if (CKitCaptionButton* pressed = FindButtonByHit(m_nPressedButton)) pressed->m_bPushed = FALSE;
  if (CKitCaptionButton* hot = FindButtonByHit(m_nHotButton)) hot->m_bFocused = FALSE;
  // The capture is given back only if this window still holds it; another window may have taken it
  // in the meantime, and releasing it then would break that window's drag.
  if (m_bButtonsCaptured && GetCapture() == this) ::ReleaseCapture();
  m_nPressedButton = 0;
  m_nHotButton = 0;
  m_bButtonsCaptured = FALSE;
  // The repaint comes after the fields are cleared, so the buttons are drawn in their plain state.
  if (GetSafeHwnd()) SendMessage(WM_NCPAINT);
}

// A plain press toggles this pane alone, and only on a side the manager allows to auto-hide. With
// Ctrl it works on the whole side: shown panes are hidden together, and an auto-hidden one goes
// through the strip that holds its button.
void CKitDockingControlBar::OnPressPinButton() {
  CKitDockManager* manager = globalUtils.GetDockManager(GetDockSiteFrameWnd());
  CKitSlider* slider = GetDefaultSlider();
  if (::GetAsyncKeyState(VK_CONTROL) != 0 && CanAutoHideAll()) {
    CFrameWnd* site = GetDockSiteFrameWnd();
    // Drawing is off while pane after pane changes the layout. Each path from here has to reach
    // SetRedraw(TRUE) below, or the frame would stay frozen.
    if (site != nullptr) site->SetRedraw(FALSE);
    if (!m_bAutoHideMode && slider != nullptr) {
      // Every shown pane of the side's layout goes at once, without sliding.
      const DWORD side = slider->GetCurrentAlignment();
      // The panes are gathered into a list of their own first, so the loop does not depend on the
      // slider's collection while SetAutoHideMode changes the layout.
      CObList panes(10);
      slider->GetControlBars(panes);
      for (POSITION pos = panes.GetHeadPosition(); pos != nullptr;) {
        auto* pane = static_cast<CKitDockingControlBar*>(panes.GetNext(pos));
        if (pane->CanAutoHideAll()) pane->SetAutoHideMode(TRUE, side, nullptr, FALSE);
      }
    } else if (m_bAutoHideMode && m_pAutoHideToolBar != nullptr) {
      if (auto* strip = DYNAMIC_DOWNCAST(CKitAutoHideDockBar, m_pAutoHideToolBar->GetParentDockBar()))
        strip->UnSetAutoHideMode(nullptr);
    }
    if (site != nullptr) {
      site->SetRedraw(TRUE);
      site->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    // Leaves here even if neither branch applied, so a Ctrl press never falls through to the
    // single-pane toggle.
    return;
  }
  if (manager != nullptr && slider != nullptr && (slider->GetCurrentAlignment() & manager->m_dwAutoHideSides))
    SetAutoHideMode(!m_bAutoHideMode, slider->GetCurrentAlignment(), nullptr, TRUE);
}

// The parent frame is asked first, and a non-zero answer ends the matter with the pane untouched.
// Otherwise the pane is hidden, not destroyed, and can be shown again.
void CKitDockingControlBar::OnPressCloseButton() {
  CFrameWnd* frame = KitGetParentFrame(this);
  if (frame != nullptr &&
      frame->SendMessage(KITM_ON_PRESS_CLOSE_BUTTON, 0, reinterpret_cast<LPARAM>(static_cast<CWnd*>(this))) != 0)
    return;
  // Auto-hide ends before the pane is hidden, while it still counts as shown, and the layout is
  // adjusted last, when both changes are in place.
  if (m_bAutoHideMode) SetAutoHideMode(FALSE, GetCurrentAlignment(), nullptr, TRUE);
  ShowControlBar(FALSE, FALSE, FALSE);
  AdjustDockingLayout();
}

void CKitDockingControlBar::PaintCaption() {
  if (!GetSafeHwnd()) return;
  CWindowDC dc(this);
  CRect window, client;
  GetWindowRect(window);
  GetClientRect(client);
  ClientToScreen(client);
  // The client rectangle is shifted before the window's own, because the next line sets
  // window.left and window.top to 0 and would leave nothing to subtract.
  client.OffsetRect(-window.left, -window.top);
  window.OffsetRect(-window.left, -window.top);
  // The whole non-client area, drawn off screen when a bitmap can be had:
  // no row of it keeps what lay there before.
  dc.ExcludeClipRect(client);
  // RedrawCaptionButton sets this rectangle to limit the paint to one button; empty, as it
  // normally is, it means the whole caption.
  if (!m_rectRedrawButton.IsRectEmpty()) dc.IntersectClipRect(m_rectRedrawButton);
  dc.IntersectClipRect(window);
  CDC mem;
  CBitmap bitmap;
  CBitmap* oldBitmap = nullptr;
  CDC* pDC = &dc;
  // If the memory DC or the bitmap cannot be made, pDC stays on the window and the same drawing
  // goes straight to the screen.
  if (mem.CreateCompatibleDC(&dc) && bitmap.CreateCompatibleBitmap(&dc, window.Width(), window.Height())) {
    oldBitmap = mem.SelectObject(&bitmap);
    pDC = &mem;
  }
  CKitDockingLook* look = CKitDockingLook::GetInstance();
  look->OnFillBarBackground(pDC, this, window, window, TRUE);
  if (m_nCaptionHeight > 0 && !IsFloating()) {
    // The caption ends two rows short of its height, so those rows keep the bar background. It has
    // to be drawn before the buttons, which lie on it and take their text colour from DrawCaption.
    DrawCaption(pDC, CRect(client.left, 0, window.Width(), m_nCaptionHeight - 2));
    for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) {
      CKitCaptionButton* button = ButtonAt(m_arrCaptionButtons, i);
      if (button->m_bHidden) continue;
      // The state is the menu's (always open), the pin's (auto-hidden) or none.
      const BOOL state = button->GetHit() == HIT_MENU ? TRUE : button->GetHit() == HIT_PIN ? m_bAutoHideMode : FALSE;
      button->OnDraw(pDC, m_bActive, IsHorizontal(), state, FALSE);
      // The colour DrawCaption handed out lasts for this one paint; -1 marks it as not set.
      button->m_clrForeground = (COLORREF)-1;
    }
  }
  if (pDC == &mem) {
    // The client area was cut out of the clip region, so copying the full window size leaves the
    // contents of the pane alone.
    dc.BitBlt(0, 0, window.Width(), window.Height(), &mem, 0, 0, SRCCOPY);
    // The bitmap is destroyed before the DC, being declared after it, and GDI cannot delete a
    // bitmap that is still selected.
    mem.SelectObject(oldBitmap);
  }
  dc.SelectClipRgn(nullptr);
}

// LayOutCaption places buttons inwards, so the last shown one at each end is the innermost. With a
// caption 200 wide and 20 high and the innermost right button at 152, the title gets
// (4,1)-(148,20); with no buttons it would reach to 196.
CRect CKitDockingControlBar::CalcCaptionTextRect(const CRect& rectCaption) const {
  // The last shown button of each end limits the title (empty limits at the
  // caption's corners when an end has none).
  CRect rightLimit(rectCaption.BottomRight(), CSize(0, 0));
  CRect leftLimit(rectCaption.TopLeft(), CSize(0, 0));
  for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) {
    CKitCaptionButton* button = ButtonAt(m_arrCaptionButtons, i);
    if (button->m_bHidden) continue;
    (button->m_bLeftAlign ? leftLimit : rightLimit) = button->GetRect();
  }
  CRect text(leftLimit.right, rectCaption.top + 1, rightLimit.left, rectCaption.bottom);
  // In a narrow caption the limits can cross and leave right below left; DrawCaption tests for
  // that before it draws.
  text.DeflateRect(4, 0);
  return text;
}

void CKitDockingControlBar::DrawCaption(CDC* pDC, CRect rectCaption) {
  CRect rightLimit(rectCaption.BottomRight(), CSize(0, 0));
  for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) {
    CKitCaptionButton* button = ButtonAt(m_arrCaptionButtons, i);
    if (!button->m_bHidden && !button->m_bLeftAlign) rightLimit = button->GetRect();
  }
  // The look both paints the caption and picks the text colour for this state, and the title and
  // the buttons then share that colour.
  const COLORREF text =
      CKitDockingLook::GetInstance()->OnDrawDockingBarCaption(pDC, this, m_bActive, rectCaption, rightLimit);
  for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) ButtonAt(m_arrCaptionButtons, i)->m_clrForeground = text;
  // Saving and restoring the DC puts back the old font, so the shared global font does not stay
  // selected in a DC about to be destroyed.
  const int saved = pDC->SaveDC();
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(text);
  pDC->SelectObject(&globalData.fontRegular);
  CString title;
  GetWindowText(title);
  CRect textRect = CalcCaptionTextRect(rectCaption);
  if (textRect.right > textRect.left)
    pDC->DrawText(title, textRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  pDC->RestoreDC(saved);
}

// Takes a screen point, while button rectangles are relative to the window, hence the added
// corner.
CKitCaptionButton* CKitDockingControlBar::FindButtonByPoint(CPoint ptScreen) const {
  CRect window;
  GetWindowRect(window);
  for (INT_PTR i = 0; i < m_arrCaptionButtons.GetSize(); ++i) {
    CKitCaptionButton* button = ButtonAt(m_arrCaptionButtons, i);
    if ((button->GetRect() + window.TopLeft()).PtInRect(ptScreen)) return button;
  }
  return nullptr;
}

void CKitDockingControlBar::EnableCaptionButton(UINT nHit, BOOL bEnable) {
  if (CKitCaptionButton* button = FindButtonByHit(nHit)) button->m_bEnabled = bEnable;
}

// A code without a button counts as disabled, just as EnableCaptionButton ignores such a code.
BOOL CKitDockingControlBar::IsCaptionButtonEnabled(UINT nHit) const {
  CKitCaptionButton* button = FindButtonByHit(nHit);
  return button != nullptr && button->m_bEnabled;
}

// Narrows the next PaintCaption to one button. WM_NCPAINT is sent, not posted, because the
// rectangle has to be set while the paint runs and is emptied right after, so that later paints
// cover the whole caption again.
void CKitDockingControlBar::RedrawCaptionButton(CKitCaptionButton* pBtn) {
  if (pBtn == nullptr || !pBtn->m_bEnabled || !GetSafeHwnd()) return;
  m_rectRedrawButton = pBtn->GetRect();
  SendMessage(WM_NCPAINT);
  m_rectRedrawButton.SetRectEmpty();
  UpdateWindow();
}

LRESULT CKitDockingControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return OnCreateMessage(wParam, lParam);
    case WM_NOTIFY: return OnNotifyMessage(wParam, lParam);
    case WM_NCCALCSIZE: return OnNcCalcSizeMessage(wParam, lParam);
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED: return OnPlacementMessage(message, wParam, lParam);
    case WM_NCHITTEST: return OnNcHitTestMessage(wParam, lParam);
    // The non-client area is painted entirely here and the base class does not see the message, so
    // it cannot draw a border or caption over it.
    case WM_NCPAINT: PaintCaption(); return 0;
    case WM_NCMOUSEMOVE: return OnNcMouseMoveMessage(wParam, lParam);
    case WM_MOUSEMOVE: return OnMouseMoveMessage(wParam, lParam);
    case WM_LBUTTONDOWN: return OnLButtonDownMessage(wParam, lParam);
    case WM_LBUTTONDBLCLK: return OnLButtonDblClkMessage(wParam, lParam);
    case WM_LBUTTONUP: return OnLButtonUpMessage(wParam, lParam);
    case WM_CANCELMODE: return OnCancelModeMessage(wParam, lParam);
    case WM_TIMER: return OnTimerMessage(wParam, lParam);
    case WM_SETFOCUS: return OnSetFocusMessage(wParam, lParam);
    case WM_DESTROY: return OnDestroyMessage(wParam, lParam);
    case WM_SETTEXT: return OnSetTextMessage(wParam, lParam);
    case WM_SETTINGCHANGE: return OnSettingChangeMessage(wParam, lParam);
    case WM_PAINT: return OnPaintMessage(wParam, lParam);
    case WM_RBUTTONDOWN: return OnRButtonDownMessage(wParam, lParam);
    case WM_NCLBUTTONDOWN: return OnNcLButtonDownMessage(wParam, lParam);
    case WM_CONTEXTMENU: return OnContextMenuMessage(wParam, lParam);
    default: return CKitControlBar::WindowProc(message, wParam, lParam);
  }
}

LRESULT CKitDockingControlBar::OnCreateMessage(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CKitControlBar::WindowProc(WM_CREATE, wParam, lParam);
  // A result of -1 makes Windows abandon the window, so buttons and tips are made only after the
  // base class succeeded.
  if (result != -1) {
    SetCaptionButtons();
    // Tools 1, 2 and 3 for the close, pin and menu buttons.
    CKitLocalResource scope;
    if (m_wndCaptionTips.Create(this)) UpdateTooltipRects();
  }
  return result;
}

LRESULT CKitDockingControlBar::OnNotifyMessage(WPARAM wParam, LPARAM lParam) {
  // The callback captures nothing and gets the pane back as a plain pointer, so it can be passed
  // as an ordinary function.
  auto text = [](const void* self, UINT nTool, CString& str) {
    return static_cast<const CKitDockingControlBar*>(self)->GetButtonTooltip(nTool, str);
  };
  if (m_wndCaptionTips.OnNeedText(lParam, text, this)) return TRUE;
  return CKitControlBar::WindowProc(WM_NOTIFY, wParam, lParam);
}

LRESULT CKitDockingControlBar::OnNcCalcSizeMessage(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CKitControlBar::WindowProc(WM_NCCALCSIZE, wParam, lParam);
  // The cast holds for both forms of the message: lParam points to a RECT or to an
  // NCCALCSIZE_PARAMS, whose first member is the rectangle to change.
  auto* rect = reinterpret_cast<RECT*>(lParam);
  NV_ASSERT(rect != nullptr, "the window manager always hands the rectangle to fit");
  LayOutCaption(*rect);
  // A pane lower than its caption would end up with its top below its bottom: a height of 10 less
  // a caption of 22 gives -12, which is cut to an empty client area.
  if (rect->right < rect->left) rect->right = rect->left;
  if (rect->bottom < rect->top) rect->bottom = rect->top;
  return result;
}

LRESULT CKitDockingControlBar::OnPlacementMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CKitControlBar::WindowProc(message, wParam, lParam);
  UpdateTooltipRects();
  return result;
}

LRESULT CKitDockingControlBar::OnNcHitTestMessage(WPARAM wParam, LPARAM lParam) {
  const UINT hit = HitTest(CPoint(lParam), FALSE);
  if (hit != static_cast<UINT>(-2)) return hit;
  return CKitControlBar::WindowProc(WM_NCHITTEST, wParam, lParam);
}

LRESULT CKitDockingControlBar::OnNcMouseMoveMessage(WPARAM wParam, LPARAM lParam) {
  // WM_NCMOUSEMOVE already carries screen coordinates, unlike WM_MOUSEMOVE below, which has to
  // convert.
  OnTrackCaptionButtons(CPoint(lParam));
  return CKitControlBar::WindowProc(WM_NCMOUSEMOVE, wParam, lParam);
}

LRESULT CKitDockingControlBar::OnMouseMoveMessage(WPARAM wParam, LPARAM lParam) {
  CPoint screen = CPoint(lParam);
  ClientToScreen(&screen);
  // A running caption drag has first claim on the move. The buttons are tracked only when the pane
  // has no drag capture of its own, and a move that belongs to a captured button ends here.
  if (OnCaptionDrag(screen)) return 0;
  if (!m_bCaptured) {
    OnTrackCaptionButtons(screen);
    if (m_bButtonsCaptured) return 0;
  }
  return CKitControlBar::WindowProc(WM_MOUSEMOVE, wParam, lParam);
}

BOOL CKitDockingControlBar::PressHotCaptionButton() {
  // A quick second click on a caption button presses it again.
  if (m_nHotButton == 0) return FALSE;
  if (CKitCaptionButton* button = FindButtonByHit(m_nHotButton)) {
    SetFocus();
    m_nPressedButton = m_nHotButton;
    button->m_bPushed = TRUE;
    SendMessage(WM_NCPAINT);
  }
  // TRUE tells the caller that the click belonged to a button, so it neither starts a drag nor
  // floats or docks the pane.
  return TRUE;
}

LRESULT CKitDockingControlBar::OnLButtonDownMessage(WPARAM wParam, LPARAM lParam) {
  if (PressHotCaptionButton()) return 0;
  // An auto-hidden pane and a tab are not dragged by their own client area, nor is a pane that may
  // not float.
  if (!m_bAutoHideMode && !IsTabbed() && CanFloat()) {
    m_bPrepareToFloat = true;
    // The press was on the bar: the first move may already lie far
    // outside it (the mouse went on while the program was busy).
    CPoint screen = CPoint(lParam);
    ClientToScreen(&screen);
    CRect window;
    GetWindowRect(window);
    if (window.PtInRect(screen)) m_bReadyToFloat = true;
  }
  const LRESULT result = CKitControlBar::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
  // The base handling may have destroyed the window, so the handle is tested before focus is moved
  // to it.
  if (GetSafeHwnd()) SetFocus();
  return result;
}

LRESULT CKitDockingControlBar::OnLButtonDblClkMessage(WPARAM wParam, LPARAM lParam) {
  if (PressHotCaptionButton()) return 0;
  // A double click on a docked pane floats it at its recent floating
  // place (back into its multi frame when that still remembers it); one
  // beside others in a multi frame goes back to its docked place; on a
  // lone floating one it only ends the drag.
  if (m_bAutoHideMode) return 0;
  if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, GetParentMiniFrame(TRUE))) {
    m_bDblClickPending = true;
    StoreRecentDockInfo();
    // The first click of the pair may have started a drag that still holds the capture; it has to
    // end before the pane is moved.
    if (m_bCaptured) EndDrag(TRUE);
    multi->DockBarToRecentPlace(this);
    return 0;
  }
  if (IsDocked() && GetDefaultSlider() != nullptr) {
    if (FloatToRecentMultiFrame()) return 0;
    return CKitControlBar::WindowProc(WM_LBUTTONDBLCLK, wParam, lParam);
  }
  StoreRecentDockInfo();
  if (m_bCaptured) EndDrag(TRUE);
  return 0;
}

// FALSE means nothing was changed and the caller should float the pane the ordinary way. TRUE
// means the double click is dealt with, even if the pane ended up docked again.
BOOL CKitDockingControlBar::FloatToRecentMultiFrame() {
  const HWND recent = m_recentDockInfo.m_hRecentMiniFrame;
  // The frame may have been destroyed since its handle was stored, so the handle is checked.
  // FromHandlePermanent gives null for a window without a lasting object instead of making a
  // temporary one.
  auto* multi = recent != nullptr && ::IsWindow(recent)
                    ? DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, CWnd::FromHandlePermanent(recent))
                    : nullptr;
  if (multi == nullptr || (m_recentDockInfo.GetRecentContainer(FALSE) == nullptr &&
                           m_recentDockInfo.GetRecentTabContainer(FALSE) == nullptr))
    return FALSE;
  CRect rect = m_recentDockInfo.m_rectRecentFloatingRect;
  OnBeforeFloat(rect, DOCK_BY_DOUBLE_CLICK);
  m_bDblClickPending = true;
  // The present place is stored and the drag ended while the pane is still docked; after
  // UndockControlBar that place could no longer be read.
  StoreRecentDockInfo();
  if (m_bCaptured) EndDrag(TRUE);
  UndockControlBar(FALSE);
  if (multi->AddBarToRecentPlace(this)) {
    OnAfterFloat();
    if (CanFocus()) multi->SetFocus();
  } else {
    // Its floating place is gone: it goes back where it was docked.
    Dock(this, nullptr, DOCK_BY_DOUBLE_CLICK);
  }
  return TRUE;
}

LRESULT CKitDockingControlBar::OnLButtonUpMessage(WPARAM wParam, LPARAM lParam) {
  m_bPrepareToFloat = false;
  if (m_nPressedButton == 0) return CKitControlBar::WindowProc(WM_LBUTTONUP, wParam, lParam);
  // Both codes are copied because StopCaptionButtonsTracking zeroes them. Tracking stops before
  // the action, since the action may open a menu or close the pane and must not run with the
  // capture held.
  const UINT hot = m_nHotButton, pressed = m_nPressedButton;
  StopCaptionButtonsTracking();
  if (hot == pressed) OnCaptionButtonReleased(pressed);
  return 0;
}

void CKitDockingControlBar::OnCaptionButtonReleased(UINT nHit) {
  if (nHit == HIT_CLOSE) {
    CFrameWnd* top = KitGetTopLevelFrame(this);
    // A top-level frame that is no dock site has no say, and the close goes ahead.
    BOOL allowed = TRUE;
    if (auto* site = KitDockSiteOf(top)) allowed = site->AllowCloseDockingBar(this);
    if (allowed) OnPressCloseButton();
  } else if (nHit == HIT_MENU) {
    if (m_bShowMenuButton) DropPositionMenu();
  } else if (nHit == HIT_PIN) {
    OnPressPinButton();
  } else {
    OnCaptionButtonPressed(nHit);
  }
}

void CKitDockingControlBar::DropPositionMenu() {
  CKitCaptionButton* button = FindButtonByHit(HIT_MENU);
  NV_ASSERT(button != nullptr, "a menu button was pressed, so the caption has one");
  CRect window;
  GetWindowRect(window);
  const CRect r = button->GetRect() + window.TopLeft();
  button->m_bDroppedDown = TRUE;
  // The menu opens one pixel below the button's lower left corner. A command chosen there may
  // destroy the pane, so the window is tested before the button is touched again.
  OnShowPositionMenu(CPoint(r.left, r.bottom + 1));
  if (GetSafeHwnd()) {
    button->m_bDroppedDown = FALSE;
    SendMessage(WM_NCPAINT);
  }
}

LRESULT CKitDockingControlBar::OnCancelModeMessage(WPARAM wParam, LPARAM lParam) {
  StopCaptionButtonsTracking();
  m_bPrepareToFloat = false;
  return CKitControlBar::WindowProc(WM_CANCELMODE, wParam, lParam);
}

LRESULT CKitDockingControlBar::OnTimerMessage(WPARAM wParam, LPARAM lParam) {
  if (wParam == TIMER_SLIDE_IN || wParam == TIMER_SLIDE_OUT) {
    SlideOneStep(wParam == TIMER_SLIDE_OUT);
    return 0;
  }
  if (wParam == TIMER_AUTOHIDE_CHECK) {
    // The check repeats on each tick until the condition is met; the timer id is then zeroed so
    // that SlideOneStep and OnDestroyMessage do not kill it again.
    if (CheckAutoHideCondition()) {
      KillTimer(TIMER_AUTOHIDE_CHECK);
      m_nAutoHideCheckTimer = 0;
    }
    return 0;
  }
  return CKitControlBar::WindowProc(WM_TIMER, wParam, lParam);
}

// One timer tick of the slide. Most of the work waits for the stop condition: after a slide out
// the pane is redrawn in full and the auto-hide check starts, after a slide in the pane and its
// slider are hidden.
void CKitDockingControlBar::SlideOneStep(BOOL bSlideOut) {
  m_bSlidingIn = !bSlideOut;
  OnSlide(bSlideOut);
  if (!CheckStopSlideCondition(bSlideOut)) return;
  KillTimer(m_nSlideTimer);
  m_bSliding = FALSE;
  m_nSlideTimer = 0;
  CKitSlider* slider = GetDefaultSlider();
  if (bSlideOut) {
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    if (slider != nullptr) slider->Invalidate();
    // A check timer left from an earlier slide is stopped first, so the full delay counts from the
    // end of this one.
    if (m_nAutoHideCheckTimer != 0) KillTimer(m_nAutoHideCheckTimer);
    m_nAutoHideCheckTimer = SetTimer(TIMER_AUTOHIDE_CHECK, static_cast<UINT>(m_nAutoHideCheckDelay), nullptr);
  } else {
    ShowWindow(SW_HIDE);
    if (slider != nullptr) slider->ShowWindow(SW_HIDE);
  }
}

LRESULT CKitDockingControlBar::OnSetFocusMessage(WPARAM wParam, LPARAM lParam) {
  if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, GetParentMiniFrame(TRUE)))
    multi->SetActiveBar(GetSafeHwnd());
  return CKitControlBar::WindowProc(WM_SETFOCUS, wParam, lParam);
}

LRESULT CKitDockingControlBar::OnDestroyMessage(WPARAM wParam, LPARAM lParam) {
  m_wndCaptionTips.Destroy();
  // A tab that goes leaves its tab window, which must not keep it.
  if (CKitTabStrip* tabs = KitTabStripOf(GetParent())) {
    const int iTab = tabs->GetTabFromHwnd(GetSafeHwnd());
    // The tab is removed while the window handle is still valid, since the handle is what finds
    // it; a negative index means it was already gone.
    if (iTab >= 0) tabs->RemoveTab(iTab);
  }
  // A pane that goes takes its auto-hide button with it, and leaves its
  // side's layout and the dock manager.
  if (m_bAutoHideMode) {
    if (m_nSlideTimer != 0) KillTimer(m_nSlideTimer);
    if (m_nAutoHideCheckTimer != 0) KillTimer(m_nAutoHideCheckTimer);
    m_nSlideTimer = m_nAutoHideCheckTimer = 0;
    CKitAutoHideToolBar* toolbar = m_pAutoHideToolBar;
    // The pointers are cleared before the button is removed, so code that RemoveBarButton calls
    // back into finds no toolbar on this pane.
    m_pAutoHideToolBar = nullptr;
    m_pAutoHideButton = nullptr;
    if (toolbar != nullptr && toolbar->GetSafeHwnd()) toolbar->RemoveBarButton(this);
  }
  // The pane leaves its layout before the base class handles the destruction, while its window
  // still exists.
  UndockControlBar(TRUE);
  m_bAutoHideMode = FALSE;
  return CKitControlBar::WindowProc(WM_DESTROY, wParam, lParam);
}

LRESULT CKitDockingControlBar::OnSetTextMessage(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CKitControlBar::WindowProc(WM_SETTEXT, wParam, lParam);
  // The base class stores the text first, because OnTitleChanged reads it back from the window; a
  // refused change leaves everything as it was.
  if (result) OnTitleChanged();
  return result;
}

LRESULT CKitDockingControlBar::OnSettingChangeMessage(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CKitControlBar::WindowProc(WM_SETTINGCHANGE, wParam, lParam);
  // The caption follows the new caption font; a tab keeps showing none.
  if (m_bHasCaption && m_nCaptionHeight > 0) EnableGripper(TRUE);
  return result;
}

LRESULT CKitDockingControlBar::OnPaintMessage(WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The message map gets the first chance, so a derived class can paint in its own handler. If
  // none does, the CPaintDC below validates the area; without it Windows would keep sending
  // WM_PAINT.
  if (OnWndMsg(WM_PAINT, wParam, lParam, &result)) return result;
  // The bar's child covers the client area.
  CPaintDC dc(this);
  return 0;
}

LRESULT CKitDockingControlBar::OnRButtonDownMessage(WPARAM wParam, LPARAM lParam) {
  SetFocus();
  // What lay under the open menus' shadows changed.
  KitUpdateMenuShadows();
  return CKitControlBar::WindowProc(WM_RBUTTONDOWN, wParam, lParam);
}

LRESULT CKitDockingControlBar::OnNcLButtonDownMessage(WPARAM wParam, LPARAM lParam) {
  // A docked bar's frame is not dragged or sized by the system; alone in
  // a mini frame the bar leaves the click to it.
  if (IsDocked()) return 0;
  return CKitControlBar::WindowProc(WM_NCLBUTTONDOWN, wParam, lParam);
}

LRESULT CKitDockingControlBar::OnContextMenuMessage(WPARAM wParam, LPARAM lParam) {
  // No context menu opens while a press may still become a drag.
  if (m_bPrepareToFloat) return 0;
  // The capture goes back before the menu opens, since the menu needs the mouse for itself.
  if (m_bButtonsCaptured && GetCapture() == this) StopCaptionButtonsTracking();
  return CKitControlBar::WindowProc(WM_CONTEXTMENU, wParam, lParam);
}
