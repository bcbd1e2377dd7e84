// The floating mini frame: the bar it carries, its caption and buttons, hit
// testing, sizing, rolling up, closing and the registries of floating bars.
#include <algorithm>

#include "kitbarcontainer.h"
#include "kitdocking.h"
#include "kitfoundationneeds.h"
#include "kitdockinginstall.h"
#include "kitdockinglinks.h"
#include "kitdockinglook.h"
#include "kitdockmanager.h"
#include "kittabhost.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitdocksite.h"
#include "kitglobalutils.h"
#include "kitlocalres.h"
#include "kitmultiminiframewnd.h"
#include "kitstartup.h"
#include "kittabhost.h"
#include "kitvisualmanager.h"

// Maps a bar's control ID to its window handle, one entry per ID, so a later bar with the same ID
// overwrites the earlier one. Handles are stored instead of pointers: readers go through
// FromHandlePermanent, which yields null once the bar's window is gone. The 10 is the allocation
// block size, not a limit.
CMap<UINT, UINT, HWND, HWND> CKitMiniFrameWnd::m_mapFloatingBars(10);
// Handles of the living frames, added in OnCreate and taken out in OnDestroy.
CList<HWND, HWND> CKitMiniFrameWnd::m_lstFrameWindows(10);

namespace {

constexpr int kToolbarBorder = 3;
constexpr int kButtonSpacing = 4;
// Milliseconds between two looks at the cursor in CheckRollState, and so the longest usual delay
// before a frame rolls up or down.
constexpr UINT kRollPeriod = 250;

// Turns a window found through a handle into a bar, or into null when it is missing or of another
// class, so callers need a single null test.
CKitBaseControlBar* AsKitBar(CWnd* wnd) {
  return wnd != nullptr && wnd->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar)) ? static_cast<CKitBaseControlBar*>(wnd)
                                                                           : nullptr;
}

// KitGetParentFrame sees through a floating frame to the frame it belongs to.
BOOL FloatingFrameOwner(CWnd* pWnd, CFrameWnd** ppOwner) {
  auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, pWnd);
  // FALSE means the window is no floating frame, and *ppOwner is left untouched.
  if (!mini) return FALSE;
  *ppOwner = mini->GetOwnerFrame();
  // TRUE says only that the window is a floating frame. The owner stored above can still be null,
  // when the owner's window no longer exists.
  return TRUE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CKitMiniFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_CANCELMODE()
  ON_WM_CHAR()
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

void KitInstallDocking() {
  // The foundation code reaches docking through these function pointers, so it needs no direct
  // call into the docking classes.
  KitFoundationNeeds& foundation = KitGetFoundationNeeds();
  foundation.floatingFrameOwner = &FloatingFrameOwner;
  // The smart-docking markers are drawn in the colours of the moment: a
  // change of the system colours has them made again.
  foundation.sysColorsChanged = &CKitDockManager::MarkSmartDockingOutOfDate;
  foundation.cleanUpDocking = &CKitReleasedContainerList::RemoveAll;
}

// The caption height must be known before the window exists, because WM_NCCALCSIZE arrives during
// creation and takes the height off the client area.
CKitMiniFrameWnd::CKitMiniFrameWnd() {
  CalcCaptionHeight();
}

CKitMiniFrameWnd::~CKitMiniFrameWnd() { RemoveAllCaptionButtons(); }

// The last call for the window. m_bAutoDelete is set in CreateEx once the parent has been
// accepted, so from then on the frame owns itself and nobody else may delete it after
// DestroyWindow.
void CKitMiniFrameWnd::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

// ---------------------------------------------------------------- creation

BOOL CKitMiniFrameWnd::Create(LPCTSTR lpszTitle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd) {
  return CreateEx(0, lpszTitle, dwStyle, rect, pParentWnd);
}

// Makes the popup window and ties it to its owner. A null parent is accepted and gives a frame
// with no dock manager; a parent that is not a frame, or has no dock manager, is refused with
// FALSE.
BOOL CKitMiniFrameWnd::CreateEx(DWORD dwStyleEx, LPCTSTR lpszTitle, DWORD dwStyle, const RECT& rect,
                                CWnd* pParentWnd) {
  // The parent is checked before the window exists: a refused frame leaves
  // no window behind, and the caller keeps an object it may delete.
  CKitDockManager* manager = nullptr;
  if (pParentWnd != nullptr) {
    if (!pParentWnd->IsFrameWnd()) return FALSE;
    manager = globalUtils.GetDockManager(pParentWnd);
    if (manager == nullptr) return FALSE;
    // The layout direction follows the parent. ButtonFromPoint reads this style back to mirror the
    // mouse position.
    if (pParentWnd->GetSafeHwnd() && (pParentWnd->GetExStyle() & WS_EX_LAYOUTRTL)) dwStyleEx |= WS_EX_LAYOUTRTL;
    // Both handle and pointer are kept: GetOwnerFrame trusts the handle where there is one, and
    // falls back on the pointer for a parent that has no window yet.
    m_hParentWnd = pParentWnd->GetSafeHwnd();
    m_pOwnerFrame = static_cast<CFrameWnd*>(pParentWnd);
  }
  CString className = globalData.RegisterWindowClass("KitMiniFrame");
  m_bAutoDelete = TRUE;
  // MFS_SYNCACTIVE has the frame work out its first caption state in WM_NCCREATE, and marks it as
  // one whose activation is driven by WM_FLOATSTATUS.
  if (!CWnd::CreateEx(dwStyleEx, className, lpszTitle, dwStyle | WS_POPUP | MFS_SYNCACTIVE, rect, pParentWnd, 0))
    return FALSE;
  // On the desktop the frame is a tool window of the frame it floats over:
  // above that frame but not above other programs, gone while it is
  // minimised, unlike the popups that last a click (menus, tips, markers).
  if (pParentWnd != nullptr) ::NvSetFloatingToolWindow(GetSafeHwnd());
  // Registered once the window exists; OnDestroy takes the frame out again.
  if (manager != nullptr) manager->AddMiniFrame(this);
  m_dragFrame.Init(this);
  return TRUE;
}

int CKitMiniFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_lstFrameWindows.AddTail(GetSafeHwnd());
  m_ToolTip.Create(this);
  // Caption buttons may have been added before there was a window. Their tools could not be made
  // then, so they are made now that the tip exists.
  SyncTooltipTools();
  return 0;
}

// Undoes what creation and dragging set up while the handle is still valid: the tip, a running
// drag, both timers, and the entries in the dock manager and the frame list. The base class comes
// last.
void CKitMiniFrameWnd::OnDestroy() {
  m_ToolTip.Destroy();
  // A frame destroyed in mid-drag must give the mouse back and leave drag mode, or the capture and
  // the mode would outlast the window.
  if (m_bCaptured) {
    ::ReleaseCapture();
    m_bCaptured = false;
    SetDragMode(FALSE);
  }
  KillDockTimer();
  if (m_nRollTimerId != 0) KillTimer(m_nRollTimerId);
  m_nRollTimerId = 0;
  if (CKitDockManager* manager = globalUtils.GetDockManager(GetOwnerFrame())) manager->RemoveMiniFrame(this);
  POSITION pos = m_lstFrameWindows.Find(GetSafeHwnd());
  ASSERT(pos != nullptr);
  if (pos != nullptr) m_lstFrameWindows.RemoveAt(pos);
  CWnd::OnDestroy();
}

// Looks the owner up by handle at each call, so an owner that has been destroyed gives null
// instead of a dangling pointer. Without a handle, as in a frame just read by Serialize, the
// stored pointer is the answer.
CFrameWnd* CKitMiniFrameWnd::GetOwnerFrame() const {
  if (m_hParentWnd == nullptr) return m_pOwnerFrame;
  CWnd* wnd = CWnd::FromHandlePermanent(m_hParentWnd);
  return wnd != nullptr && wnd->IsFrameWnd() ? static_cast<CFrameWnd*>(wnd) : nullptr;
}

// ---------------------------------------------------------------- the bar

CWnd* CKitMiniFrameWnd::GetControlBar() const {
  // The handle decides once a bar is embedded. After that bar's window is destroyed the lookup
  // gives null, and callers see a frame without a bar.
  if (m_hEmbeddedBar != nullptr) return CWnd::FromHandlePermanent(m_hEmbeddedBar);
  // A bar that has no window yet is known by pointer alone. One that has a window but is not
  // embedded does not count as held.
  return m_pBar != nullptr && !m_pBar->GetSafeHwnd() ? m_pBar : nullptr;
}

// Answers 0 or 1. It reads the bar's own WS_VISIBLE style, so a bar that is shown inside a hidden
// frame still counts as visible.
int CKitMiniFrameWnd::GetVisibleBarCount() const {
  CWnd* bar = GetControlBar();
  return bar != nullptr && bar->GetSafeHwnd() && (bar->GetStyle() & WS_VISIBLE) ? 1 : 0;
}

void CKitMiniFrameWnd::AddControlBar(CKitBaseControlBar* pBar) {
  // Set before the early return, so the border style follows the bar's kind even when the same bar
  // is added again.
  m_bToolBarFrame = pBar->IsToolBar();
  if (pBar->GetSafeHwnd() == m_hEmbeddedBar) return;
  // Must come before the calls below: SetCaptionButtons and SetRollUpTimer ask GetControlBar for
  // the bar and its abilities, and without the handle they would find none.
  m_hEmbeddedBar = pBar->GetSafeHwnd();
  m_pBar = pBar;
  CString text;
  pBar->GetWindowText(text);
  SetWindowText(text);
  // The frame takes over the small and the big icon of its bar.
  SetIcon(reinterpret_cast<HICON>(pBar->SendMessage(WM_GETICON, ICON_SMALL)), FALSE);
  SetIcon(reinterpret_cast<HICON>(pBar->SendMessage(WM_GETICON, ICON_BIG)), TRUE);
  RegisterFloatingBar(pBar, TRUE);
  if (pBar->CanBeClosed()) {
    const BOOL options = pBar->HasCustomizeButton() && pBar->IsAddRemoveButtonsEnabled();
    SetCaptionButtons(options ? BUTTON_CLOSE | BUTTON_TOOLBAR_OPTIONS : BUTTON_CLOSE);
  }
  // A floating menu bar offers only its options, no close.
  if (pBar->IsMenuBar() && pBar->HasCustomizeButton()) SetCaptionButtons(BUTTON_TOOLBAR_OPTIONS);
  // Comes last because starting the timer adds the pin to the current set of buttons. A
  // SetCaptionButtons call after it would replace that set and lose the pin.
  SetRollUpTimer();
}

void CKitMiniFrameWnd::OnCaptionButtonPressed(UINT nHit) {
  // Close and pin are handled in OnLButtonUp; of the buttons passed on from there, this class acts
  // on the options button alone, and not while toolbars are being customized.
  if (nHit != HIT_TOOLBAR_OPTIONS || KitToolbarsCustomizing()) return;
  CKitCaptionButton* button = FindButtonByHit(HIT_TOOLBAR_OPTIONS);
  CKitBaseControlBar* bar = AsKitBar(GetControlBar());
  const KitDockingLinks& links = KitGetDockingLinks();
  if (button == nullptr || bar == nullptr || !bar->HasCustomizeButton() || !bar->IsAddRemoveButtonsEnabled() ||
      links.showToolbarOptions == nullptr)
    return;
  // OnLButtonUp has just cleared the pushed state through StopCaptionButtonsTracking, so it is set
  // again for the menu about to open.
  button->m_bPushed = TRUE;
  // The options menu opens over the button's top left corner.
  CPoint at = button->GetRect().TopLeft();
  ClientToScreen(&at);
  links.showToolbarOptions(this, bar, CPoint(at.x - 2, at.y - 9));
}

// Lets go of a bar without destroying the bar. What happens to the emptied frame depends on the
// flags: bDestroy ends it at once, otherwise a posted check hides it when bHide is set and
// destroys it when not.
void CKitMiniFrameWnd::RemoveControlBar(CKitBaseControlBar* pBar, BOOL bDestroy, BOOL bHide) {
  // Kept for the posted check, which runs after this call has returned and can no longer see the
  // argument.
  m_bHideWhenEmpty = bHide;
  RegisterFloatingBar(pBar, FALSE);
  // The frame forgets the bar before telling it, so a bar that calls back from
  // OnRemoveFromMiniFrame finds a frame that no longer holds it.
  if (pBar->GetSafeHwnd() == m_hEmbeddedBar) m_hEmbeddedBar = nullptr;
  if (pBar == m_pBar) m_pBar = nullptr;
  pBar->OnRemoveFromMiniFrame(this);
  // GetControlBar now finds no roll-up bar for a frame that held just this one, so the timer and
  // the pin go with the bar.
  KillRollUpTimer();
  if (GetControlBarCount() != 0) return;
  // With bDestroy the frame may be deleted here, so nothing may touch it afterwards. The posted
  // message instead lets the caller finish first; WindowProc counts the bars again on arrival, so
  // a frame that got a new bar meanwhile is kept.
  if (bDestroy)
    DestroyWindow();
  else
    PostMessage(KitMSG_CHECKEMPTYMINIFRAME, 0, 0);
}

// Swaps one bar for another without passing through an empty state, so no check for an empty frame
// is posted. A null on either side changes nothing.
void CKitMiniFrameWnd::ReplaceControlBar(CKitBaseControlBar* pBarOld, CKitBaseControlBar* pBarNew) {
  if (pBarOld == nullptr || pBarNew == nullptr) return;
  RegisterFloatingBar(pBarOld, FALSE);
  // If this frame embeds some other bar, its own fields stay as they are and just the registry
  // entries change.
  if (m_hEmbeddedBar != nullptr && m_hEmbeddedBar == pBarOld->GetSafeHwnd()) {
    m_hEmbeddedBar = pBarNew->GetSafeHwnd();
    m_pBar = pBarNew;
  }
  RegisterFloatingBar(pBarNew, TRUE);
  SetRollUpTimer();
}

// Takes ID and handle as plain values, so it does not need the bar object. The handle must match:
// an entry that a newer bar took over under the same ID is left in place.
void CKitMiniFrameWnd::ForgetFloatingBar(UINT nID, HWND hWnd) {
  HWND held = nullptr;
  if (m_mapFloatingBars.Lookup(nID, held) && held == hWnd) m_mapFloatingBars.RemoveKey(nID);
}

// Adds or removes the bar's registry entry, or the entries of the bars on its tabs. FALSE means
// that nothing could be listed: no bar, no window, or an ID of -1 without a tab host.
BOOL CKitMiniFrameWnd::RegisterFloatingBar(CKitBaseControlBar* pBar, BOOL bAdd) {
  if (pBar == nullptr || !pBar->GetSafeHwnd()) return FALSE;
  const int id = pBar->GetDlgCtrlID();
  if (id == -1) {
    // A tabbed bar has no id of its own: the bars on its tabs are found by
    // theirs.
    CKitTabHost* host = pBar->GetTabHost();
    CKitTabStrip* tabs = host != nullptr ? host->GetTabStrip() : nullptr;
    if (host == nullptr) return FALSE;
    for (int i = 0; tabs != nullptr && i < tabs->GetTabsNum(); ++i) {
      CKitBaseControlBar* tab = AsKitBar(tabs->GetTabWndNoWrapper(i));
      // Tabs whose own ID is -1 are skipped, so the recursion goes one level deep and ends.
      if (tab != nullptr && tab->GetSafeHwnd() && tab->GetDlgCtrlID() != -1) RegisterFloatingBar(tab, bAdd);
    }
    return TRUE;
  }
  if (bAdd) {
    m_mapFloatingBars.SetAt(static_cast<UINT>(id), pBar->GetSafeHwnd());
    return TRUE;
  }
  // Another bar with the same id (one that replaced it) keeps its entry.
  HWND listed = nullptr;
  if (m_mapFloatingBars.Lookup(static_cast<UINT>(id), listed) && listed == pBar->GetSafeHwnd())
    m_mapFloatingBars.RemoveKey(static_cast<UINT>(id));
  return TRUE;
}

// Returns null both for an ID that is not listed and for a listed handle whose window has since
// been destroyed.
CKitBaseControlBar* CKitMiniFrameWnd::FindFloatingBarByID(UINT nID) {
  HWND hwnd = nullptr;
  if (!m_mapFloatingBars.Lookup(nID, hwnd)) return nullptr;
  return AsKitBar(CWnd::FromHandlePermanent(hwnd));
}

// Appends to the list without emptying it first. The class filter compares runtime classes
// exactly, so bars of a derived class are left out; a null class lets bars of all kinds through.
void CKitMiniFrameWnd::GetFloatingBars(CObList& lst, CRuntimeClass* pRTC) {
  for (POSITION pos = m_mapFloatingBars.GetStartPosition(); pos != nullptr;) {
    UINT id = 0;
    HWND hwnd = nullptr;
    m_mapFloatingBars.GetNextAssoc(pos, id, hwnd);
    CKitBaseControlBar* bar = AsKitBar(CWnd::FromHandlePermanent(hwnd));
    if (bar == nullptr || (pRTC != nullptr && bar->GetRuntimeClass() != pRTC)) continue;
    lst.AddTail(bar);
  }
}

// Finds the frame under a screen point by walking the floating bars, not the frames. The first bar
// that passes the filters and contains the point settles the answer, even when that answer is
// null.
CKitMiniFrameWnd* CKitMiniFrameWnd::FrameFromPoint(CPoint pt, int nSensitivity, CKitMiniFrameWnd* pFrameToIgnore,
                                                   BOOL bFloatMultiOnly) {
  for (POSITION pos = m_mapFloatingBars.GetStartPosition(); pos != nullptr;) {
    UINT id = 0;
    HWND hwnd = nullptr;
    m_mapFloatingBars.GetNextAssoc(pos, id, hwnd);
    CKitBaseControlBar* bar = AsKitBar(CWnd::FromHandlePermanent(hwnd));
    if (bar == nullptr || !bar->IsWindowVisible()) continue;
    auto* frame = static_cast<CKitMiniFrameWnd*>(bar->GetParentMiniFrame(TRUE));
    // With bFloatMultiOnly a bar qualifies in one of two ways: it has the CBRS_FLOAT_MULTI style
    // itself, or it already sits in a multi mini frame.
    if (bFloatMultiOnly && !(bar->GetBarStyle() & CBRS_FLOAT_MULTI) &&
        (frame == nullptr || !frame->IsKindOf(RUNTIME_CLASS(CKitMultiMiniFrameWnd))))
      continue;
    if (frame == pFrameToIgnore) continue;
    CRect r;
    bar->GetWindowRect(r);
    if (!r.PtInRect(pt)) continue;
    // Only a point near the bar's edge counts (anywhere with no sensitivity).
    CRect inner = r;
    inner.DeflateRect(nSensitivity, nSensitivity);
    // For a bar 200 by 100 at the origin and a sensitivity of 10, the inner area runs from 10,10
    // to 190,90. The point 50,5 lies in the edge band and counts; 50,50 is inside and ends the
    // search with null, without trying further bars.
    if (nSensitivity != 0 && inner.PtInRect(pt)) return nullptr;
    return frame != nullptr && frame->IsWindowVisible() ? frame : nullptr;
  }
  return nullptr;
}

BOOL CKitMiniFrameWnd::CanBeAttached() const {
  CWnd* bar = GetControlBar();
  return bar != nullptr && bar->IsKindOf(RUNTIME_CLASS(CKitControlBar)) &&
         static_cast<CKitControlBar*>(bar)->CanBeAttached();
}

// A dock mode set on the bar takes precedence; the dock manager's common mode serves a frame
// without a bar.
int CKitMiniFrameWnd::GetDockMode() const {
  if (CKitBaseControlBar* bar = AsKitBar(GetControlBar())) return bar->GetDockMode();
  return CKitDockManager::GetDockMode();
}

// Reads the bar's current text at each call, so a renamed bar shows its new name at the next
// caption paint.
CString CKitMiniFrameWnd::GetCaptionText() const {
  CString text;
  if (CWnd* bar = GetControlBar()) bar->GetWindowText(text);
  return text;
}

// Fits the frame around the bar. RecalcLayout works the other way and fits the bar into the frame.
void CKitMiniFrameWnd::SizeToBar() {
  CKitBaseControlBar* bar = AsKitBar(GetControlBar());
  if (bar == nullptr) return;
  const CSize size = bar->CalcFixedLayout(FALSE, TRUE);
  CRect window, client;
  GetWindowRect(window);
  GetClientRect(client);
  // Window size minus client size is what borders and caption take. With a window of 206 by 50 and
  // a client area of 200 by 24 that is 6 by 26, so a bar wanting 300 by 48 gets a frame of 306 by
  // 74.
  CWnd::SetWindowPos(nullptr, 0, 0, size.cx + window.Width() - client.Width(),
                     size.cy + window.Height() - client.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Stretches the bar over the whole client area and repaints it at once. Bars not derived from
// CKitControlBar are left alone.
void CKitMiniFrameWnd::RecalcLayout() {
  CWnd* bar = GetControlBar();
  if (bar == nullptr || !bar->IsKindOf(RUNTIME_CLASS(CKitControlBar))) return;
  CRect client;
  GetClientRect(client);
  static_cast<CKitControlBar*>(bar)->SetWindowPos(nullptr, client.left, client.top, client.Width(), client.Height(),
                                                  SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, nullptr);
  bar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The bar is laid out first, because SizeToBar then asks it for its size.
void CKitMiniFrameWnd::AdjustLayout() {
  if (CKitBaseControlBar* bar = AsKitBar(GetControlBar())) bar->RecalcLayout();
  SizeToBar();
}

// ---------------------------------------------------------------- caption and its buttons

void CKitMiniFrameWnd::CalcCaptionHeight() {
  m_nCaptionHeight = ::GetSystemMetrics(SM_CYSMCAPTION);
  // The smallest size the frame can be dragged to, used as a floor in CalcMinSize. With a small
  // caption of 23 pixels it is 38 by 38.
  m_sizeMinTrack = CSize(m_nCaptionHeight + 15, m_nCaptionHeight + 15);
}

// Fills the rectangle with four border widths, not with a position. Client size, caption, hit test
// and painting all build on these numbers, so a change to m_bToolBarFrame needs a new
// WM_NCCALCSIZE before the window matches.
void CKitMiniFrameWnd::CalcBorderSize(CRect& rectBorderSize) const {
  if (m_bToolBarFrame)
    rectBorderSize.SetRect(kToolbarBorder, kToolbarBorder, kToolbarBorder, kToolbarBorder);
  else
    rectBorderSize.SetRect(::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME),
                           ::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME));
}

// The result is relative to the window's top left corner, as the painting needs it; users that
// work on the screen must shift it. A window 200 wide with borders of 3 and a caption of 20 gives
// 3,3 to 197,23.
void CKitMiniFrameWnd::GetCaptionRect(CRect& rectCaption) const {
  CRect border, window;
  CalcBorderSize(border);
  GetWindowRect(window);
  rectCaption.SetRect(border.left, border.top, window.Width() - border.right, border.top + m_nCaptionHeight);
}

// The list owns its buttons, and this frees them, so pointers from FindButtonByHit or AddButton do
// not outlive it. The mask is zeroed too, and SetCaptionButtons stores the new one afterwards.
void CKitMiniFrameWnd::RemoveAllCaptionButtons() {
  while (!m_lstCaptionButtons.IsEmpty()) delete static_cast<CKitCaptionButton*>(m_lstCaptionButtons.RemoveHead());
  m_dwCaptionButtons = 0;
}

// Rebuilds the whole set from a mask; nothing of the old buttons survives, including their hidden
// state. The order of the AddButton calls is the order on the caption, from the right end inwards,
// so close ends up outermost.
void CKitMiniFrameWnd::SetCaptionButtons(DWORD dwButtons) {
  RemoveAllCaptionButtons();
  CKitBaseControlBar* bar = AsKitBar(GetControlBar());
  // A close button is left out when the bar cannot be closed, although the mask stored below keeps
  // the bit as it was asked for.
  if ((dwButtons & BUTTON_CLOSE) && bar != nullptr && bar->CanBeClosed()) AddButton(HIT_CLOSE);
  if (dwButtons & BUTTON_PIN) AddButton(HIT_PIN);
  if (dwButtons & BUTTON_MENU) AddButton(HIT_MENU);
  if (dwButtons & BUTTON_TOOLBAR_OPTIONS) AddButton(HIT_TOOLBAR_OPTIONS);
  m_dwCaptionButtons = dwButtons;
  SyncTooltipTools();
  ArrangeCaptionButtons();
  if (GetSafeHwnd()) SendMessage(WM_NCPAINT);
}

void CKitMiniFrameWnd::SyncTooltipTools() { UpdateTooltipRects(); }

void CKitMiniFrameWnd::UpdateTooltipRects() {
  // Buttons can be set before the window and its tip exist. OnCreate makes up for it.
  if (!m_ToolTip.Exists()) return;
  // Button i from the head is tool i + 1, over its rectangle in client
  // coordinates (a hidden button's is empty).
  CRect window, client;
  GetWindowRect(window);
  GetClientRect(client);
  ClientToScreen(client);
  // Button rectangles are relative to the window, tool rectangles to the client area. With the
  // window at 100,100 and its client area at 103,126 the offset is -3,-26, so tools over the
  // caption lie at negative heights.
  const CPoint offset = window.TopLeft() - client.TopLeft();
  CArray<CRect, CRect> rects;
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitCaptionButton*>(m_lstCaptionButtons.GetNext(pos));
    rects.Add(button->m_bHidden ? CRect(0, 0, 0, 0) : button->GetRect() + offset);
  }
  m_ToolTip.Sync(rects);
}

int CKitMiniFrameWnd::GetTooltipToolCount() const { return m_ToolTip.GetToolCount(); }

CRect CKitMiniFrameWnd::GetTooltipToolRect(UINT nTool) const { return m_ToolTip.GetToolRect(nTool); }

BOOL CKitMiniFrameWnd::PreTranslateMessage(MSG* pMsg) {
  // Escape ends a drag of the frame also while a bar inside it has the
  // keys (the frame hands its focus on to its bar).
  if (m_bCaptured && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && pMsg->hwnd != GetSafeHwnd() &&
      ::IsChild(GetSafeHwnd(), pMsg->hwnd)) {
    CancelDrag(TRUE);
    return TRUE;
  }
  // The tip sees messages only if they are handed to it, and it needs the mouse messages to know
  // when to appear.
  m_ToolTip.Relay(pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

// One button per hit code: asking again returns the one already there. That matters because
// buttons are looked up by this code throughout.
CKitCaptionButton* CKitMiniFrameWnd::AddButton(UINT nHit) {
  if (CKitCaptionButton* existing = FindButtonByHit(nHit)) return existing;
  CKitCaptionButton* button =
      nHit == HIT_TOOLBAR_OPTIONS ? new CKitCaptionMenuButton(nHit, FALSE) : new CKitCaptionButton(nHit, FALSE);
  button->SetMiniFrameButton(TRUE);
  // New buttons go to the head, so the tail holds the oldest. ArrangeCaptionButtons depends on
  // this when it starts at the tail.
  m_lstCaptionButtons.AddHead(button);
  return button;
}

// Removes the button itself but leaves m_dwCaptionButtons alone, so a later rebuild from that
// mask, as when the roll-up timer starts or stops, brings the button back.
void CKitMiniFrameWnd::RemoveButton(UINT nHit) {
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr;) {
    // GetNext moves pos on, so the button's own position is saved for RemoveAt.
    POSITION here = pos;
    auto* button = static_cast<CKitCaptionButton*>(m_lstCaptionButtons.GetNext(pos));
    if (button->GetHit() == nHit) {
      m_lstCaptionButtons.RemoveAt(here);
      delete button;
      break;
    }
  }
  ArrangeCaptionButtons();
}

// Hidden buttons keep their place in the list and their tool number, but take no room on the
// caption.
void CKitMiniFrameWnd::HideButton(UINT nHit, BOOL bHide) {
  if (CKitCaptionButton* button = FindButtonByHit(nHit)) button->m_bHidden = bHide;
  ArrangeCaptionButtons();
}

void CKitMiniFrameWnd::ChangeButtonHit(UINT nHit, UINT nNewHit) {
  // The hot and the pressed button are remembered by hit code, so changing the code of a button
  // while it is one of them makes it unfindable under the remembered code.
  if (CKitCaptionButton* button = FindButtonByHit(nHit)) button->m_nHit = nNewHit;
}

CKitCaptionButton* CKitMiniFrameWnd::FindButtonByHit(UINT nHit) const {
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitCaptionButton*>(m_lstCaptionButtons.GetNext(pos));
    if (button->GetHit() == nHit) return button;
  }
  return nullptr;
}

// Works out the button positions from the current window width, so it has to run after each change
// of size, count or visibility. Without a window there is nothing to measure.
void CKitMiniFrameWnd::ArrangeCaptionButtons() {
  if (!GetSafeHwnd()) return;
  CRect caption;
  GetCaptionRect(caption);
  const CSize size = CKitCaptionButton::GetSize();
  // Centres the buttons in the caption: one 15 high in a caption that starts at 3 and is 23 high
  // is placed at 3 + (23 - 15) / 2 = 7.
  const int y = caption.top + (caption.Height() - size.cy) / 2;
  int right = caption.right, left = caption.left;
  // From the tail: the order the buttons were added in.
  for (POSITION pos = m_lstCaptionButtons.GetTailPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitCaptionButton*>(m_lstCaptionButtons.GetPrev(pos));
    if (button->m_bHidden) continue;
    if (button->m_bLeftAlign) {
      button->m_ptOrg = CPoint(left, y);
      left += size.cx + kButtonSpacing;
    } else {
      // With a caption from 3 to 197 and buttons 15 wide, the first starts at 182 and the next at
      // 182 - 4 - 15 = 163. In a very narrow frame the position stops at the caption's left edge
      // instead of running out of the window.
      right = std::max(right - size.cx, static_cast<int>(caption.left));
      button->m_ptOrg = CPoint(right, y);
      right -= kButtonSpacing;
    }
  }
  // The tools must follow the buttons, or tips would show over their former places.
  UpdateTooltipRects();
}

// Hidden buttons add nothing. CalcMinSize uses the sum as a lower bound for the frame's width.
int CKitMiniFrameWnd::GetCaptionButtonsWidth() const {
  int width = 0;
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitCaptionButton*>(m_lstCaptionButtons.GetNext(pos));
    if (!button->m_bHidden) width += button->GetRect().Width();
  }
  return width;
}

void CKitMiniFrameWnd::RedrawCaptionButton(CKitCaptionButton* pBtn) {
  if (pBtn == nullptr || !GetSafeHwnd()) return;
  // PaintNonClient clips to this rectangle. SendMessage returns after the painting is done, so the
  // rectangle can be emptied straight away, and the next WM_NCPAINT covers the whole border again.
  m_rectRedrawButton = pBtn->GetRect();
  SendMessage(WM_NCPAINT);
  m_rectRedrawButton.SetRectEmpty();
  UpdateWindow();
}

CKitCaptionButton* CKitMiniFrameWnd::ButtonFromPoint(CPoint ptScreen) const {
  CRect window;
  GetWindowRect(window);
  // In a mirrored window the stored positions count from the right, so the point is reflected: in
  // a window from 100 to 300, x = 290 becomes 100 + 300 - 290 = 110.
  if (GetExStyle() & WS_EX_LAYOUTRTL) ptScreen.x = window.left + window.right - ptScreen.x;
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitCaptionButton*>(m_lstCaptionButtons.GetNext(pos));
    if (button->m_bHidden) continue;
    CRect r = button->GetRect();
    r.OffsetRect(window.TopLeft());
    if (r.PtInRect(ptScreen)) return button;
  }
  return nullptr;
}

BOOL CKitMiniFrameWnd::GetButtonTooltip(UINT nTool, CString& strText) const {
  // Tools are numbered from 1 in list order, as UpdateTooltipRects made them. 0 and numbers past
  // the last button have no text.
  if (nTool == 0 || nTool > static_cast<UINT>(m_lstCaptionButtons.GetCount())) return FALSE;
  auto* button = static_cast<CKitCaptionButton*>(m_lstCaptionButtons.GetAt(m_lstCaptionButtons.FindIndex(nTool - 1)));
  UINT id = 0;
  switch (button->GetHit()) {
    case HIT_MENU:
    case HIT_PIN:
      id = 16033;
      break;
    case HIT_CLOSE:
      id = 16105;
      break;
    case HIT_TOOLBAR_OPTIONS:
      id = 17017;
      break;
    default:
      return FALSE;
  }
  CKitLocalResource scope;
  return strText.LoadString(id);
}

// Moves the highlight to the button under the cursor. m_nHotButton holds its hit code, or 0 for
// none, and the mouse is captured while a button is hot so that the cursor leaving the window is
// noticed too.
void CKitMiniFrameWnd::OnTrackCaptionButtons(CPoint ptScreen) {
  CKitCaptionButton* button = ButtonFromPoint(ptScreen);
  // A disabled button counts as no button: it neither lights up nor can be pressed.
  const UINT hot = button != nullptr && button->m_bEnabled ? button->GetHit() : 0;
  if (hot == m_nHotButton) return;
  CKitCaptionButton* old = FindButtonByHit(m_nHotButton);
  if (old != nullptr) old->m_bFocused = FALSE;
  if (button != nullptr && hot != 0) button->m_bFocused = TRUE;
  const UINT before = m_nHotButton;
  m_nHotButton = hot;
  // While a button is held down the capture stays as it is, so the release reaches this window
  // wherever it happens.
  if (m_nPressedButton == 0) {
    if (hot == 0 && before != 0 && GetCapture() == this) ::ReleaseCapture();
    if (hot != 0 && before == 0) SetCapture();
  }
  // Both redraws wait until the flags and codes are updated, since each paints at once from the
  // current state.
  if (hot != 0) RedrawCaptionButton(button);
  RedrawCaptionButton(old);
}

void CKitMiniFrameWnd::StopCaptionButtonsTracking() {
  // Both buttons are looked up before their codes are zeroed below; afterwards they could no
  // longer be found for the redraw.
  CKitCaptionButton* pressed = FindButtonByHit(m_nPressedButton);
  CKitCaptionButton* hot = FindButtonByHit(m_nHotButton);
  if (pressed != nullptr) pressed->m_bPushed = FALSE;
  if (hot != nullptr) hot->m_bFocused = FALSE;
  // The mouse is released only if this window holds it, so a capture taken by someone else is not
  // broken.
  if ((m_nPressedButton != 0 || m_nHotButton != 0) && GetCapture() == this) ::ReleaseCapture();
  m_nPressedButton = 0;
  m_nHotButton = 0;
  RedrawCaptionButton(pressed);
  if (hot != pressed) RedrawCaptionButton(hot);
}

// ---------------------------------------------------------------- hit test and painting

UINT CKitMiniFrameWnd::HitTest(CPoint point, BOOL bDetectCaption) {
  // While the toolbars are customized only floating toolbars may be moved
  // or sized: a frame of panes is neither grabbed nor clicked through.
  if (KitToolbarsCustomizing()) {
    CKitBaseControlBar* held = AsKitBar(GetControlBar());
    if (held == nullptr || !held->IsToolBar()) return HTNOWHERE;
  }
  CRect window, client;
  GetWindowRect(window);
  // The point is in screen coordinates, and so are the rectangles compared with it here. The order
  // of the tests decides where areas overlap: client area first, then caption, then sizing
  // borders.
  if (!window.PtInRect(point)) return HTNOWHERE;
  GetClientRect(client);
  ClientToScreen(client);
  if (client.PtInRect(point)) return HTCLIENT;
  CRect border;
  CalcBorderSize(border);
  const CRect caption(window.left + border.left, window.top + border.top, window.right - border.right,
                      window.top + border.top + m_nCaptionHeight);
  if (caption.PtInRect(point)) {
    // With bDetectCaption the caller can tell the caption from the client area. WM_MOUSEACTIVATE
    // needs that, while WM_NCHITTEST asks for the button codes or HTCLIENT instead.
    if (bDetectCaption) return HTCAPTION;
    if (CKitCaptionButton* button = ButtonFromPoint(point)) return button->GetHit();
    // The frame drags itself: the caption is client to the system.
    return HTCLIENT;
  }
  // Half a cursor in each direction is the size of the corner zones: with a 32 pixel cursor they
  // are squares of 16, easier to hit than a thin border.
  const int cx = ::GetSystemMetrics(SM_CXCURSOR) / 2, cy = ::GetSystemMetrics(SM_CYCURSOR) / 2;
  const CPoint p = point;
  const CRect& w = window;
  if (!m_bToolBarFrame) {
    if (CRect(w.left, w.top, w.left + cx, w.top + cy).PtInRect(p)) return HTTOPLEFT;
    if (CRect(w.left + cx, w.top, w.right - cx, w.top + border.top).PtInRect(p)) return HTTOP;
    if (CRect(w.right - cx, w.top, w.right, w.top + cy).PtInRect(p)) return HTTOPRIGHT;
    if (CRect(w.right - border.right, w.top + cy, w.right, w.bottom - cy).PtInRect(p)) return HTRIGHT;
    if (CRect(w.right - cx, w.bottom - cy, w.right, w.bottom).PtInRect(p)) return HTBOTTOMRIGHT;
    if (CRect(w.left + cx, w.bottom - border.bottom, w.right - cx, w.bottom).PtInRect(p)) return HTBOTTOM;
    if (CRect(w.left, w.bottom - cy, w.left + cx, w.bottom).PtInRect(p)) return HTBOTTOMLEFT;
    if (CRect(w.left, w.top + cy, w.left + border.left, w.bottom - cy).PtInRect(p)) return HTLEFT;
  } else {
    // A toolbar frame has four sides and no corners. Where two strips meet the earlier test wins,
    // so the top left corner answers HTTOP.
    if (CRect(w.left, w.top, w.right, w.top + border.top).PtInRect(p)) return HTTOP;
    if (CRect(w.left, w.top, w.left + border.left, w.bottom).PtInRect(p)) return HTLEFT;
    if (CRect(w.left, w.bottom - border.bottom, w.right, w.bottom).PtInRect(p)) return HTBOTTOM;
    if (CRect(w.right - border.right, w.top, w.right, w.bottom).PtInRect(p)) return HTRIGHT;
  }
  return static_cast<UINT>(DefWindowProc(WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)));
}

void CKitMiniFrameWnd::PaintNonClient() {
  CKitDockManager* manager = globalUtils.GetDockManager(GetOwnerFrame());
  // Nothing is painted without a dock manager or while it holds back updates.
  if (manager == nullptr || manager->m_bUpdateLocked) return;
  CWindowDC windowDC(this);
  CRect window, client;
  GetWindowRect(window);
  GetClientRect(client);
  ClientToScreen(client);
  // A window DC has its origin at the window's top left corner. The client rectangle is shifted
  // first, because the next line sets the window's corner to 0,0.
  client.OffsetRect(-window.left, -window.top);
  window.OffsetRect(-window.left, -window.top);
  // The client area belongs to the bar, so it is cut out of the clip before anything is copied.
  windowDC.ExcludeClipRect(client);
  if (!m_rectRedrawButton.IsRectEmpty()) {
    CRgn only;
    only.CreateRectRgnIndirect(m_rectRedrawButton);
    windowDC.SelectClipRgn(&only);
  }
  // The whole border and caption are drawn off screen and copied in one
  // block, so that no part of them flickers through an erased state.
  CDC mem;
  CBitmap bitmap;
  CBitmap* oldBitmap = nullptr;
  CDC* pDC = &windowDC;
  // If the bitmap or its DC cannot be made, the drawing goes straight to the window and the copy
  // at the end is skipped.
  if (mem.CreateCompatibleDC(&windowDC) && bitmap.CreateCompatibleBitmap(&windowDC, window.Width(), window.Height())) {
    oldBitmap = mem.SelectObject(&bitmap);
    pDC = &mem;
  }
  CDC& dc = *pDC;
  DrawBorders(&dc);
  CKitDockingLook* look = CKitDockingLook::GetInstance();
  CRect caption;
  GetCaptionRect(caption);
  const COLORREF text = look->OnFillMiniFrameCaption(&dc, caption, this, m_bActive);
  // The text keeps clear of the shown buttons at either end.
  int textLeft = caption.left, textRight = caption.right;
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitCaptionButton*>(m_lstCaptionButtons.GetNext(pos));
    // Buttons are drawn in the caption's text colour. DrawCaptionButtons sets it back to -1 after
    // use, so it has to be set at each paint.
    button->m_clrForeground = text;
    if (button->m_bHidden) continue;
    if (button->m_bLeftAlign)
      textLeft = std::max(textLeft, static_cast<int>(button->GetRect().right) + 2);
    else
      textRight = std::min(textRight, static_cast<int>(button->GetRect().left));
  }
  CRect textRect(textLeft + 2, caption.top, textRight - 2, caption.bottom);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(text);
  CFont* old = dc.SelectObject(&globalData.fontBold);
  dc.DrawText(GetCaptionText(), textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  dc.SelectObject(old);
  DrawCaptionButtons(&dc);
  if (pDC == &mem) {
    // Only what the window DC's clip lets through: the client area stays.
    CRect box;
    const int kind = windowDC.GetClipBox(box);
    if (kind != NULLREGION) {
      // Without the client area the clip is usually a ring, not one rectangle. The whole window is
      // copied then and the clip keeps the middle untouched; a single button has a simple region,
      // and its box suffices.
      if (kind != SIMPLEREGION) box = window;
      windowDC.BitBlt(box.left, box.top, box.Width(), box.Height(), &mem, box.left, box.top, SRCCOPY);
    }
    // The bitmap must leave the DC before both are destroyed at the end of the function.
    mem.SelectObject(oldBitmap);
  }
  windowDC.SelectClipRgn(nullptr);
}

void CKitMiniFrameWnd::DrawBorders(CDC* pDC) {
  CKitDockManager* manager = globalUtils.GetDockManager(GetOwnerFrame());
  if (pDC == nullptr || manager == nullptr || manager->m_bUpdateLocked) return;
  CRect window;
  GetWindowRect(window);
  window.OffsetRect(-window.left, -window.top);
  CRect border;
  CalcBorderSize(border);
  CKitDockingLook* look = CKitDockingLook::GetInstance();
  // A toolbar frame gets a plain fill, and over it the border drawn by the toolbar code if that
  // has been linked in. Frames of panes are drawn by the docking look.
  if (m_bToolBarFrame) {
    pDC->FillSolidRect(window, globalData.clrBarFace);
    if (const auto draw = KitGetDockingLinks().drawFloatingToolbarBorder)
      draw(pDC, AsKitBar(GetControlBar()), window, border);
  } else {
    look->OnDrawMiniFrameBorder(pDC, this, window, border);
  }
}

void CKitMiniFrameWnd::DrawCaptionButtons(CDC* pDC) {
  if (pDC == nullptr) return;
  CKitDockingLook* look = CKitDockingLook::GetInstance();
  const BOOL customizing = KitToolbarsCustomizing();
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitCaptionButton*>(m_lstCaptionButtons.GetNext(pos));
    // While toolbars are customized only the close buttons stay usable.
    if (customizing && button->GetHit() != HIT_CLOSE && button->GetHit() != CKitDockingControlBar::HIT_CLOSE)
      button->m_bEnabled = FALSE;
    if (!button->m_bHidden)
      look->OnDrawCaptionButton(pDC, button, TRUE, TRUE, button->GetHit() == HIT_PIN && !m_bPinned,
                                !button->m_bEnabled, -1);
    button->m_clrForeground = (COLORREF)-1;
  }
}

// Reports the background as erased without drawing, which saves a flash before the bar paints over
// the client area.
BOOL CKitMiniFrameWnd::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

// ---------------------------------------------------------------- sizing, roll-up, closing

void CKitMiniFrameWnd::CalcMinSize(CSize sizeBarMin, MINMAXINFO* pInfo) {
  CRect border;
  CalcBorderSize(border);
  // A bar minimum of 100 by 60 with borders of 8, a caption of 23 and narrower buttons gives 100 +
  // 16 = 116 wide and 60 + 23 + 16 = 99 high. m_sizeMinTrack applies where these sums fall below
  // it.
  pInfo->ptMinTrackSize.x =
      std::max(static_cast<LONG>(std::max(static_cast<int>(sizeBarMin.cx), GetCaptionButtonsWidth()) + border.left + border.right),
               static_cast<LONG>(m_sizeMinTrack.cx));
  pInfo->ptMinTrackSize.y = std::max(static_cast<LONG>(sizeBarMin.cy + m_nCaptionHeight + border.top + border.bottom),
                                     static_cast<LONG>(m_sizeMinTrack.cy));
}

void CKitMiniFrameWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CWnd* bar = GetControlBar();
  if (bar != nullptr && bar->IsKindOf(RUNTIME_CLASS(CKitControlBar))) {
    CSize minimum;
    static_cast<CKitControlBar*>(bar)->GetMinSize(minimum);
    CalcMinSize(minimum, lpMMI);
  }
  CWnd::OnGetMinMaxInfo(lpMMI);
}

void CKitMiniFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (CKitBaseControlBar* bar = AsKitBar(GetControlBar())) bar->RecalcLayout();
  // A frame that grew off the work area comes back onto it.
  CRect window;
  GetWindowRect(window);
  CRect onScreen = window;
  globalUtils.AdjustRectToWorkArea(onScreen, nullptr);
  // Moves the frame without changing its size, so this does not lead to another WM_SIZE.
  if (onScreen.TopLeft() != window.TopLeft())
    CWnd::SetWindowPos(nullptr, onScreen.left, onScreen.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Buttons aligned to the right depend on the width, so they are placed anew before the caption
  // is painted.
  ArrangeCaptionButtons();
  SendMessage(WM_NCPAINT);
}

void CKitMiniFrameWnd::OnWindowPosChanging(WINDOWPOS* pPos) {
  // A floating frame never takes the activation from its owner by being
  // moved, and a caption-high strip of it always stays on the work area.
  pPos->flags |= SWP_NOACTIVATE;
  if (!(pPos->flags & SWP_NOMOVE)) {
    CRect window;
    GetWindowRect(window);
    // With SWP_NOSIZE the cx and cy of the request carry no meaning, so the current size is used.
    const CSize size = (pPos->flags & SWP_NOSIZE) ? window.Size() : CSize(pPos->cx, pPos->cy);
    CRect rect(CPoint(pPos->x, pPos->y), size);
    const CRect margins(m_nCaptionHeight, m_nCaptionHeight, m_nCaptionHeight, m_nCaptionHeight);
    globalUtils.AdjustRectToWorkArea(rect, &margins);
    pPos->x = rect.left;
    pPos->y = rect.top;
  }
  CWnd::OnWindowPosChanging(pPos);
}

void CKitMiniFrameWnd::OnContextMenu(CWnd* /*pWnd*/, CPoint point) {
  if (KitToolbarsCustomizing() || m_bCaptured || KitMenuOpen()) return;
  // Ends the highlight and gives up the capture, so that the menu can have the mouse.
  StopCaptionButtonsTracking();
  // The floating bar's own position menu, where it has one; else, on the
  // caption, the frame's menu of bars.
  auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, GetFirstVisibleBar());
  if (bar == nullptr) return;
  // A command chosen from the bar's menu may destroy this frame. The handle is kept in a local
  // variable, so the check below does not read a member of a deleted object.
  const HWND self = GetSafeHwnd();
  if (bar->OnShowPositionMenu(point)) return;
  if (!::IsWindow(self)) return;
  CRect caption;
  GetCaptionRect(caption);
  CRect window;
  GetWindowRect(window);
  caption.OffsetRect(window.TopLeft());
  if (caption.PtInRect(point) && GetOwnerFrame() != nullptr) bar->OnShowControlBarMenu(point);
}

// The dock site of the top-level frame may refuse. Without such a site closing is allowed.
BOOL CKitMiniFrameWnd::CanClose() {
  CFrameWnd* top = KitGetTopLevelFrame(GetOwnerFrame());
  if (auto* site = KitDockSiteOf(top)) return site->AllowCloseMiniFrame(this);
  return TRUE;
}

// Closing hides the frame and its bar and destroys neither. The bar stays in the registry and can
// still be found by its ID.
void CKitMiniFrameWnd::CloseMiniFrame() {
  ShowWindow(SW_HIDE);
  if (CWnd* bar = GetControlBar()) bar->ShowWindow(SW_HIDE);
}

void CKitMiniFrameWnd::OnClose() {
  if (CanClose()) CloseMiniFrame();
}

// Called whenever the bar changes: the timer runs for a bar with the roll-up style and stops for
// another bar or none.
void CKitMiniFrameWnd::SetRollUpTimer() {
  CKitBaseControlBar* bar = AsKitBar(GetControlBar());
  if (bar != nullptr && (bar->GetControlBarStyle() & BAR_STYLE_ROLLUP)) StartRollUpTimer();
  else StopRollUpTimer();
}

void CKitMiniFrameWnd::KillRollUpTimer() {
  CKitBaseControlBar* bar = AsKitBar(GetControlBar());
  if (bar == nullptr || !(bar->GetControlBarStyle() & BAR_STYLE_ROLLUP)) StopRollUpTimer();
}

void CKitMiniFrameWnd::StartRollUpTimer() {
  // A running timer is kept, and a frame without a window cannot have one.
  if (m_nRollTimerId != 0 || !GetSafeHwnd()) return;
  m_nRollTimerId = static_cast<UINT>(SetTimer(TIMER_ROLL, kRollPeriod, nullptr));
  // The pin comes and goes with the timer, because pinning makes sense only for a frame that can
  // roll up.
  SetCaptionButtons(m_dwCaptionButtons | BUTTON_PIN);
}

void CKitMiniFrameWnd::StopRollUpTimer() {
  // Without this test a frame that does not roll would have its buttons rebuilt and repainted for
  // nothing.
  if (m_nRollTimerId == 0) return;
  KillTimer(m_nRollTimerId);
  m_nRollTimerId = 0;
  SetCaptionButtons(m_dwCaptionButtons & ~BUTTON_PIN);
}

BOOL CKitMiniFrameWnd::ShouldRollDown() const {
  CPoint pt;
  ::GetCursorPos(&pt);
  CRect window;
  GetWindowRect(window);
  // The cursor must be on the frame itself, not on another window lying over that spot, or a
  // covered frame would unroll unseen.
  return window.PtInRect(pt) && CWnd::WindowFromPoint(pt) == this;
}

BOOL CKitMiniFrameWnd::ShouldRollUp() const {
  CPoint pt;
  ::GetCursorPos(&pt);
  CRect window;
  GetWindowRect(window);
  // A pinned frame stays open wherever the cursor is.
  return !window.PtInRect(pt) && !m_bPinned;
}

// Runs at each tick of the roll timer and compares the cursor position with the current state.
// m_bRolledUp and m_nHeightBeforeRollUp hold that state, which Serialize and SnapToBar also take
// into account.
void CKitMiniFrameWnd::CheckRollState() {
  CKitDockManager* manager = globalUtils.GetDockManager(GetOwnerFrame());
  if (manager == nullptr || manager->m_bUpdateLocked) return;
  CRect window, client;
  GetWindowRect(window);
  if (m_bRolledUp && ShouldRollDown()) {
    CWnd::SetWindowPos(nullptr, 0, 0, window.Width(), m_nHeightBeforeRollUp, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_bRolledUp = FALSE;
    GetWindowRect(window);
  }
  if (!m_bRolledUp && ShouldRollUp()) {
    GetClientRect(client);
    // Remembered before shrinking, since it is what rolling down and the saved layout restore.
    m_nHeightBeforeRollUp = window.Height();
    // Takes away the client height and leaves caption and borders: a frame 200 high with a client
    // area of 160 shrinks to 40.
    CWnd::SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - client.Height(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_bRolledUp = TRUE;
  }
}

void CKitMiniFrameWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_ROLL) CheckRollState();
  // The hover delay ran out while the frame was held still. A dock may take
  // the frame away: then nothing of it is touched again.
  if (nIDEvent == TIMER_DOCK) {
    const HWND self = GetSafeHwnd();
    NotifyOwnerOfMove();
    if (!::IsWindow(self)) return;
  }
  CWnd::OnTimer(nIDEvent);
}

// ---------------------------------------------------------------- mouse on the caption

void CKitMiniFrameWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // A click on the frame ends a popup menu of the framework that is open.
  if (CWnd* menu = KitActiveMenu(); menu != nullptr && menu->GetSafeHwnd()) menu->SendMessage(WM_CLOSE);
  m_bMovedSinceDown = FALSE;
  // The hot button, kept current by the mouse moves, decides what the click means: a press on a
  // button, or the start of a drag.
  if (m_nHotButton != 0) {
    m_nPressedButton = m_nHotButton;
    CKitCaptionButton* button = FindButtonByHit(m_nPressedButton);
    if (button != nullptr) button->m_bPushed = TRUE;
    RedrawCaptionButton(button);
  } else {
    StartCaptionDrag();
  }
  CWnd::OnLButtonDown(nFlags, point);
}

void CKitMiniFrameWnd::OnLButtonDblClk(UINT /*nFlags*/, CPoint point) {
  CPoint screen = point;
  ClientToScreen(&screen);
  if (ButtonFromPoint(screen) == nullptr) DockToRecentPlace();
  // The frame may have gone with its bar.
}

void CKitMiniFrameWnd::OnCancelMode() {
  // The system is ending modal states here, for instance because a dialog opens. A drag must not
  // go on without the mouse.
  CancelDrag(FALSE);
  CWnd::OnCancelMode();
}

void CKitMiniFrameWnd::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Handles Escape while the frame itself has the focus; PreTranslateMessage covers the case where
  // a window inside it has.
  if (nChar == VK_ESCAPE && m_bCaptured) {
    CancelDrag(TRUE);
    return;
  }
  CWnd::OnChar(nChar, nRepCnt, nFlags);
}

void CKitMiniFrameWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bCaptured) {
    // The frame may be gone once its bar docked.
    DropFrame();
    return;
  }
  m_bMovedSinceDown = FALSE;
  if (m_nPressedButton != 0 && !m_bCaptured) {
    // Copied first, because StopCaptionButtonsTracking sets both codes to 0.
    const UINT hot = m_nHotButton, pressed = m_nPressedButton;
    StopCaptionButtonsTracking();
    // A button acts only if the mouse is released over the one that was pressed; sliding off it
    // before the release cancels the click.
    if (hot == pressed) {
      if (hot == HIT_PIN) {
        m_bPinned = !m_bPinned;
      } else if (hot == HIT_CLOSE) {
        if (CanClose()) CloseMiniFrame();
        return;
      } else {
        OnCaptionButtonPressed(hot);
      }
    }
  }
  CWnd::OnLButtonUp(nFlags, point);
}

void CKitMiniFrameWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bBlockMove) {
    // The move right after a bar floated itself into this frame.
    m_bBlockMove = false;
    return;
  }
  if (m_bCaptured) {
    FollowMouse();
    return;
  }
  CPoint screen = point;
  ClientToScreen(&screen);
  OnTrackCaptionButtons(screen);
  CWnd::OnMouseMove(nFlags, point);
}

// ---------------------------------------------------------------- messages

LRESULT CKitMiniFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Takes over the non-client area from the system: its size, hit testing, painting and activation
  // are answered here, and what is not finished in a case goes on to the base class.
  switch (message) {
    case WM_NCCALCSIZE: {
      // The first thing behind lParam is a RECT in both forms of this message. It comes in as the
      // window and goes out as the client area: 0,0 to 200,100 with borders of 3 and a caption of
      // 20 becomes 3,23 to 197,97.
      auto* rect = reinterpret_cast<RECT*>(lParam);
      CRect border;
      CalcBorderSize(border);
      rect->left += border.left;
      rect->right -= border.right;
      rect->top += border.top + m_nCaptionHeight;
      rect->bottom -= border.bottom;
      // A frame lower than its caption and borders, as one rolled up tightly, gets an empty client
      // area, not an inverted one.
      if (rect->bottom < rect->top) rect->bottom = rect->top;
      if (rect->right < rect->left) rect->right = rect->left;
      return 0;
    }
    case WM_SETFOCUS: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      // A toolbar frame gives the focus back where it came from once a move
      // or size ends. (The frame keeps the focus itself: it takes Escape
      // while it is dragged.)
      CKitBaseControlBar* held = AsKitBar(GetControlBar());
      m_hLastFocus = held != nullptr && held->IsToolBar() ? reinterpret_cast<HWND>(wParam) : nullptr;
      return result;
    }
    case WM_EXITSIZEMOVE:
      if (m_hLastFocus != nullptr && ::IsWindow(m_hLastFocus)) ::SetFocus(m_hLastFocus);
      m_hLastFocus = nullptr;
      break;
    case WM_NCHITTEST:
      // The casts to short keep the sign: on a monitor left of or above the primary one, screen
      // coordinates are negative.
      return HitTest(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))), FALSE);
    case WM_NCPAINT:
      PaintNonClient();
      // The system's own caption and border are not drawn, since the base class is not called.
      return 0;
    case WM_NCMOUSEMOVE:
      if (!m_bBlockMove && !m_bCaptured) OnTrackCaptionButtons(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
      break;
    case WM_MOVING: {
      // Moved by the system's own move loop: the owner's dock manager hears
      // of it as of a drag; its answer does not stop the move.
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      NotifyOwnerOfMove();
      return result;
    }
    case WM_SIZING: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      // Runs after the base class and changes the proposed rectangle in place, which is the size
      // the system then uses.
      SnapToBar(static_cast<UINT>(wParam), *reinterpret_cast<RECT*>(lParam));
      return result;
    }
    case WM_FLOATSTATUS:
      return OnFloatStatus(wParam);
    case WM_NCCREATE:
      if (!CWnd::WindowProc(message, wParam, lParam)) return FALSE;
      // Sets the caption's first state, lit or not, before the frame is seen. It goes through
      // OnFloatStatus like later changes.
      if (GetStyle() & MFS_SYNCACTIVE) SendMessage(WM_FLOATSTATUS, StartsActive() ? FS_ACTIVATE : FS_DEACTIVATE);
      return TRUE;
    case WM_IDLEUPDATECMDUI:
      OnIdleUpdateCmdUI();
      return 0;
    case WM_MOUSEACTIVATE: {
      // A click on a floating toolbar's caption or border brings the frame
      // to the front but leaves the activation where it is.
      CKitBaseControlBar* held = AsKitBar(GetControlBar());
      if (held != nullptr && held->GetSafeHwnd() && held->IsToolBar()) {
        CPoint pt;
        ::GetCursorPos(&pt);
        // Asked with TRUE, as otherwise the caption would answer HTCLIENT and the click would
        // activate the frame.
        if (HitTest(pt, TRUE) != HTCLIENT) {
          CWnd::SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
          return MA_NOACTIVATE;
        }
      }
      break;
    }
    case WM_NCACTIVATE:
      // With the style set, the system's own activation messages leave the caption alone.
      // OnFloatStatus removes the style for a moment to let its own message through to the code
      // below.
      if (GetStyle() & MFS_SYNCACTIVE) return TRUE;
      // Told by its owner frame through WM_FLOATSTATUS: the caption follows
      // the frame's activation.
      if (m_bActive != (wParam != 0)) {
        m_bActive = wParam != 0;
        SendMessage(WM_NCPAINT);
      }
      return TRUE;
    case WM_SETTINGCHANGE: {
      LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      // The user may have changed the caption size in the system settings.
      CalcCaptionHeight();
      return result;
    }
    case WM_NOTIFY: {
      auto text = [](const void* self, UINT nTool, CString& str) {
        return static_cast<const CKitMiniFrameWnd*>(self)->GetButtonTooltip(nTool, str);
      };
      if (m_ToolTip.OnNeedText(lParam, text, this)) return TRUE;
      break;
    }
    default:
      if (message == KitMSG_CHECKEMPTYMINIFRAME) {
        // Counted again because the message was posted: a bar may have been added since.
        if (GetControlBarCount() == 0) {
          if (m_bHideWhenEmpty)
            ShowWindow(SW_HIDE);
          else
            DestroyWindow();
        }
        return 0;
      }
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- snapping and activation

void CKitMiniFrameWnd::SnapToBar(UINT nSide, RECT& rectProposed) {
  // A rolled-up frame shows no bar that could be wrapped, so the proposal is left as it is.
  if (m_bRolledUp) return;
  CRect window;
  GetWindowRect(window);
  const CRect proposed(rectProposed);
  const BOOL horzSizing = nSide == WMSZ_LEFT || nSide == WMSZ_RIGHT;
  // If the dragged direction has not changed, there is no new length to wrap for.
  if (horzSizing ? proposed.Width() == window.Width() : proposed.Height() == window.Height()) return;
  CWnd* held = GetControlBar();
  if (!m_bToolBarFrame || held == nullptr || !held->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar))) return;
  auto* bar = static_cast<CKitBaseControlBar*>(held);

  // The bar wraps its content for a length and measures it without its own
  // borders: the length is what the frame leaves inside the bar's borders,
  // the size it has now its client size, and the frame changes by the
  // difference.
  CRect border;
  CalcBorderSize(border);
  CRect barWindow, current;
  bar->GetWindowRect(barWindow);
  bar->GetClientRect(current);
  const CSize barBorders = barWindow.Size() - current.Size();
  // For a toolbar frame dragged to a width of 170, with borders of 3 and a bar without borders,
  // the bar is asked to wrap to 170 - 3 - 3 = 164.
  const int length = horzSizing ? proposed.Width() - border.left - border.right - barBorders.cx
                                : proposed.Height() - border.top - border.bottom - m_nCaptionHeight - barBorders.cy;
  const CSize now = current.Size();
  const CSize wrapped = bar->CalcLayoutForLength(length, !horzSizing);
  // If the bar now measures 200 by 24 and wraps to 150 by 48, dx is -50 and dy is 24. A frame of
  // 206 by 50 dragged at its right side then becomes 156 by 74.
  const int dx = wrapped.cx - now.cx, dy = wrapped.cy - now.cy;
  // Starts from the present window and not from the proposal, so the frame keeps its size until
  // the bar really wraps differently.
  CRect result = window;
  if (dx != 0 || dy != 0) {
    // The frame snaps to the wrapped size, growing or shrinking from the
    // side being dragged.
    if (nSide == WMSZ_RIGHT)
      result.right = window.left + window.Width() + dx;
    else
      result.left = window.right - window.Width() - dx;
    if (nSide == WMSZ_BOTTOM || nSide == WMSZ_RIGHT || nSide == WMSZ_LEFT)
      result.bottom = window.top + window.Height() + dy;
    else
      result.top = window.bottom - window.Height() - dy;
    bar->RecalcLayout();
  }
  rectProposed = result;
}

BOOL CKitMiniFrameWnd::StartsActive() const {
  // The frame this one floats over: its owner's top-level window.
  CWnd* top = GetTopLevelOwner();
  // A frame without an owner is its own top level and has nobody to share an active state with.
  if (top == nullptr || top->GetSafeHwnd() == GetSafeHwnd()) return FALSE;
  const HWND active = ::GetActiveWindow();
  if (active == nullptr) return FALSE;
  if (active == top->GetSafeHwnd()) return TRUE;
  // A popup of that frame that keeps the frame active (another floating
  // frame). The frame's last active popup may already name this new, still
  // hidden window: the active popup's owner tells instead.
  const HWND frame = top->GetSafeHwnd();
  const BOOL popupOfFrame = active == ::GetLastActivePopup(frame) || ::GetWindow(active, GW_OWNER) == frame;
  // The active popup is asked whether it is a floating frame that follows its owner. OnFloatStatus
  // answers TRUE for frames with MFS_SYNCACTIVE; other windows normally return 0.
  return popupOfFrame && ::SendMessage(active, WM_FLOATSTATUS, FS_SYNCACTIVE, 0) != 0;
}

void CKitMiniFrameWnd::OnIdleUpdateCmdUI() {
  // The caption is lit while the keyboard is in the frame.
  const HWND focus = ::GetFocus();
  const BOOL active = focus != nullptr && (focus == GetSafeHwnd() || ::IsChild(GetSafeHwnd(), focus));
  // Repainted only on a change, because this runs at each idle update.
  if (active != m_bActive) {
    m_bActive = active;
    SendMessage(WM_NCPAINT);
  }
  SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
}

// Carries out requests combined as bits: show or hide, enable or disable, light or dim the
// caption. The return value answers FS_SYNCACTIVE, which asks whether this frame follows its
// owner's activation.
LRESULT CKitMiniFrameWnd::OnFloatStatus(WPARAM wParam) {
  if (wParam & (FS_SHOW | FS_HIDE))
    CWnd::SetWindowPos(nullptr, 0, 0, 0, 0,
                       ((wParam & FS_SHOW) ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOMOVE | SWP_NOSIZE |
                           SWP_NOZORDER | SWP_NOACTIVATE);
  if (wParam & (FS_ENABLE | FS_DISABLE)) EnableWindow((wParam & FS_ENABLE) != 0);
  // Read before the style is switched off below, so the answer at the end is right in either case.
  const BOOL synced = (GetStyle() & MFS_SYNCACTIVE) != 0;
  if ((wParam & (FS_ACTIVATE | FS_DEACTIVATE)) && synced) {
    // WM_NCACTIVATE is swallowed while this style is set. It is removed for the one message and
    // put back directly after.
    ModifyStyle(MFS_SYNCACTIVE, 0);
    SendMessage(WM_NCACTIVATE, (wParam & FS_ACTIVATE) != 0);
    ModifyStyle(0, MFS_SYNCACTIVE);
  }
  return synced && (wParam & FS_SYNCACTIVE) ? TRUE : FALSE;
}

// ---------------------------------------------------------------- saved layout

CWnd* CKitMiniFrameWnd::m_pFrameForLoading = nullptr;

// Saves the frame or reads it back. Loading creates no window: it just fills the members from
// which RestoreLoadedState builds the frame later.
void CKitMiniFrameWnd::Serialize(CArchive& ar) {
  CWnd::Serialize(ar);
  if (ar.IsStoring()) {
    CRect rect(0, 0, 0, 0);
    GetWindowRect(rect);
    // Stores the height of the open frame, so a frame saved while rolled up comes back at full
    // size.
    if (m_bRolledUp) rect.bottom = rect.top + m_nHeightBeforeRollUp;
    CWnd* bar = GetControlBar();
    // The order and types written here must match the reading below exactly; a changed field makes
    // existing layouts unreadable. A frame without a bar writes the ID 0, which RestoreLoadedState
    // takes as no bar.
    ar << static_cast<DWORD>(GetStyle()) << static_cast<int>(rect.left) << static_cast<int>(rect.top)
       << static_cast<int>(rect.right) << static_cast<int>(rect.bottom) << static_cast<int>(IsWindowVisible())
       << static_cast<int>(bar != nullptr && bar->GetSafeHwnd() ? bar->GetDlgCtrlID() : 0)
       << static_cast<DWORD>(m_dwCaptionButtons) << static_cast<int>(m_bPinned);
    return;
  }
  int left = 0, top = 0, right = 0, bottom = 0, visible = 0, id = 0, pinned = 0;
  DWORD style = 0, buttons = 0;
  ar >> style >> left >> top >> right >> bottom >> visible >> id >> buttons >> pinned;
  m_dwLoadedStyle = style;
  // Checked before the rectangle is stored. A damaged layout ends the loading with an exception.
  if (!NvIsSaneSavedRect(CRect(left, top, right, bottom))) AfxThrowArchiveException(CArchiveException::genericException);
  m_rectLoaded = CRect(left, top, right, bottom);
  m_nLoadedBarID = static_cast<UINT>(id);
  m_dwCaptionButtons = buttons;
  m_bPinned = pinned;
  // The owner is known by pointer alone until the window is created, and GetOwnerFrame returns it
  // because no parent handle is set yet.
  m_pOwnerFrame = DYNAMIC_DOWNCAST(CFrameWnd, m_pFrameForLoading);
}

BOOL CKitMiniFrameWnd::SaveState(LPCTSTR lpszProfileName, UINT uiID) {
  auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, GetControlBar());
  // The bar holds the state worth saving. A frame without one has nothing to save, and that counts
  // as success.
  return bar != nullptr ? bar->SaveState(lpszProfileName, static_cast<int>(uiID), (UINT)-1) : TRUE;
}

BOOL CKitMiniFrameWnd::LoadState(LPCTSTR lpszProfileName, UINT uiID) {
  auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, GetControlBar());
  return bar != nullptr ? bar->LoadState(lpszProfileName, static_cast<int>(uiID), (UINT)-1) : TRUE;
}

// Drops a bar whose window was destroyed without RemoveControlBar. The test uses the handle,
// because the pointer may no longer be valid.
void CKitMiniFrameWnd::RemoveInvalidBars() {
  if (m_hEmbeddedBar != nullptr && !::IsWindow(m_hEmbeddedBar)) {
    m_hEmbeddedBar = nullptr;
    m_pBar = nullptr;
  }
}

// Turns loaded data into a working frame: makes the window, takes the bar out of its present
// place, embeds it and shows both as they last were. On FALSE the frame has been destroyed and
// must not be used.
BOOL CKitMiniFrameWnd::RestoreLoadedState(CKitDockManager* pDockManager) {
  auto* bar = m_nLoadedBarID != 0 && pDockManager != nullptr
                  ? DYNAMIC_DOWNCAST(CKitControlBar, pDockManager->FindControlBarById(m_nLoadedBarID, TRUE))
                  : nullptr;
  if (!GetSafeHwnd()) {
    const DWORD buttons = m_dwCaptionButtons;
    const BOOL pinned = m_bPinned;
    if (bar == nullptr || !bar->CanFloat() || !bar->GetSafeHwnd() ||
        !Create(nullptr, m_dwLoadedStyle & ~WS_VISIBLE, m_rectLoaded, m_pOwnerFrame)) {
      if (GetSafeHwnd())
        DestroyWindow();
      else
        delete this;
      return FALSE;
    }
    m_dwCaptionButtons = buttons;
    m_bPinned = pinned;
  }
  // Also reached by a frame that had a window beforehand: a bar that is missing or may not float
  // leaves it without a purpose.
  if (bar == nullptr || !bar->CanFloat() || !bar->GetSafeHwnd()) {
    DestroyWindow();
    return FALSE;
  }
  // Auto-hide is ended first, so the steps below deal with a bar in an ordinary place.
  if (bar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar)) && static_cast<CKitDockingControlBar*>(bar)->IsAutoHideMode())
    static_cast<CKitDockingControlBar*>(bar)->SetAutoHideMode(FALSE, CBRS_ALIGN_ANY, nullptr, TRUE);
  // Out of wherever it is now: its group of tabs, its mini frame, or its
  // side's layout.
  if (bar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar)))
    KitLeaveTabGroup(static_cast<CKitDockingControlBar*>(bar));
  // The former frame is not destroyed at once. If this was its last bar, it posts itself the check
  // for an empty frame and goes away then.
  if (auto* old = static_cast<CKitMiniFrameWnd*>(bar->GetParentMiniFrame(TRUE)); old != nullptr && old != this)
    old->RemoveControlBar(bar, FALSE, FALSE);
  if (bar->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar)))
    static_cast<CKitDockingControlBar*>(bar)->UndockControlBar(TRUE);
  else if (CKitDockBar* dockBar = bar->GetParentDockBar())
    dockBar->RemoveControlBar(bar);
  // The bar has left its docking row, and these links would otherwise still lead there.
  bar->m_pParentDockBar = nullptr;
  bar->m_pDockBarRow = nullptr;
  bar->SetParent(this);
  bar->m_dwBarStyle |= CBRS_FLOATING;
  AddControlBar(bar);
  bar->OnAfterFloat();
  // Calls the CWnd version directly and so passes by the bar's own positioning. The bar moves to
  // the corner of the client area and keeps its size.
  bar->CWnd::SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  CRect client;
  GetClientRect(client);
  // The bar is wrapped to the loaded height first, then the frame is fitted around the result, and
  // finally the bar fills the client area. In another order the frame would be measured from an
  // outdated layout.
  bar->CalcLayoutForLength(client.Height(), TRUE);
  bar->RecalcLayout();
  SizeToBar();
  RecalcLayout();
  // AddControlBar may have changed m_bToolBarFrame and with it the border widths. SWP_FRAMECHANGED
  // makes the system ask for the client area again.
  CWnd::SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // The window was created without WS_VISIBLE, so it appears only now, fully laid out. The bar's
  // last visible state decides for both windows, and showing them does not take the activation.
  const BOOL visible = bar->GetRecentVisibleState();
  bar->ShowWindow(visible ? SW_SHOWNOACTIVATE : SW_HIDE);
  ShowWindow(visible ? SW_SHOWNOACTIVATE : SW_HIDE);
  SetCaptionButtons(m_dwCaptionButtons != 0 ? m_dwCaptionButtons : (bar->CanBeClosed() ? BUTTON_CLOSE : 0));
  return TRUE;
}
