// Sliders: the default slider that stands for one side's resizable layout
// and the inner sliders between two parts of a container; their drag with
// an outline and the move that resizes the panes.
#include <algorithm>

#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitdockingcontrolbar.h"
#include "kitdockinglook.h"
#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kitlocalres.h"
#include "kitminiframewnd.h"
#include "kitslider.h"
#include "kitvisualmanager.h"

namespace {

// The framework's cursors of a slider: left-right and up-down arrows.
constexpr UINT kCursorSizeHorz = 30980;
// A horizontal slider shows this one, since it is dragged up and down; a vertical slider shows the
// left-right cursor.
constexpr UINT kCursorSizeVert = 30981;

}  // namespace

// CreateDefaultSlider starts from a square of this side, so CreateEx reads the same thickness for
// either orientation.
int CKitSlider::m_nDefaultWidth = 4;
// Class that CreateDefaultSlider instantiates when its caller passes none; null falls back to
// CKitSlider. A class set here must derive from CKitSlider, because the created object is cast
// without a check.
CRuntimeClass* CKitSlider::m_pSliderRTC = nullptr;
// Class of the layout given to a default slider, in CreateEx or while loading; null falls back to
// CKitBarContainerManager. The cast is unchecked here too, so it must derive from that class.
CRuntimeClass* CKitSlider::m_pContainerManagerRTC = nullptr;

CKitSlider::~CKitSlider() {
  // A default slider that never got its window (one read from a saved
  // layout) still owns its layout.
  if (m_bDefaultSlider && m_pContainerManager != nullptr) {
    // The member is cleared before the delete, so a call back into this slider during the
    // manager's destruction finds no layout instead of a half-destroyed one.
    CKitBarContainerManager* manager = m_pContainerManager;
    m_pContainerManager = nullptr;
    delete manager;
  }
}

BOOL CKitSlider::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  return CreateEx(0, dwStyle, rect, pParentWnd, nID, pContext);
}

BOOL CKitSlider::CreateEx(DWORD dwStyleEx, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                          CCreateContext* pContext) {
  // The ID, orientation and thickness are taken from the arguments before the window exists,
  // because the layout created below is handed this slider.
  m_nSliderID = static_cast<int>(nID);
  m_dwSliderStyle = dwStyle & (SS_HORZ | SS_VERT);
  const CRect r(rect);
  // The thickness is the side across the slider: a vertical slider of 4 by 300 gets 4, and so does
  // a horizontal one of 300 by 4.
  m_nWidth = (m_dwSliderStyle & SS_VERT) ? r.Width() : r.Height();
  // Only a default slider owns a layout. One read from a saved layout already has it here and must
  // keep it, or the loaded panes would be lost.
  if (m_bDefaultSlider && m_pContainerManager == nullptr) {
    CRuntimeClass* rtc =
        m_pContainerManagerRTC != nullptr ? m_pContainerManagerRTC : RUNTIME_CLASS(CKitBarContainerManager);
    m_pContainerManager = static_cast<CKitBarContainerManager*>(rtc->CreateObject());
    m_pContainerManager->Create(pParentWnd, this, nullptr);
  }
  // The dock site is the parent itself when that is a frame, otherwise the frame found from the
  // parent.
  m_pDockSite = pParentWnd != nullptr && pParentWnd->IsFrameWnd() ? static_cast<CFrameWnd*>(pParentWnd)
                                                                  : KitGetParentFrame(pParentWnd);
  const CString className = globalData.RegisterWindowClass("KitSlider");
  // Of the caller's style only the orientation and visibility bits are kept. The clipping styles
  // keep the slider from painting over its siblings and children.
  const DWORD windowStyle = (dwStyle & (SS_HORZ | SS_VERT | WS_VISIBLE)) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (!CWnd::CreateEx(dwStyleEx, className, "", windowStyle, rect, pParentWnd, nID, pContext)) return FALSE;
  return TRUE;
}

BOOL CKitSlider::AllowsInsertBefore() const {
  return m_pContainerManager != nullptr ? m_pContainerManager->AnyBarAllowsInsertBefore() : TRUE;
}

CSize CKitSlider::CalcFixedLayout(BOOL /*bStretch*/, BOOL /*bHorz*/) {
  CRect window(0, 0, 0, 0);
  if (GetSafeHwnd()) GetWindowRect(window);
  CSize size = window.Size();
  if (m_pContainerManager != nullptr) {
    CRect layout;
    m_pContainerManager->GetWindowRect(layout);
    size += layout.Size();
  }
  return size;
}

// ---------------------------------------------------------------- the layout

void CKitSlider::AddControlBar(CKitDockingControlBar* pBar) {
  // A slider without a layout ignores the bar. Otherwise the visibility check afterwards brings
  // the slider up or hides it to match the new content.
  if (m_pContainerManager == nullptr) return;
  m_pContainerManager->AddControlBar(pBar);
  CheckVisibility();
}

// Puts a bar back where it was last docked. The remembered plain container is tried first and the
// tab container second; null comes back when the bar remembers neither, so the caller must be
// ready to dock it another way.
CKitDockingControlBar* CKitSlider::AddRecentControlBar(CKitDockingControlBar* pBar) {
  if (m_pContainerManager == nullptr || pBar == nullptr) return nullptr;
  CKitRecentDockInfo& info = pBar->GetRecentDockInfo();
  CKitBarContainer* container = info.GetRecentContainer(TRUE);
  if (container == nullptr) container = info.GetRecentTabContainer(TRUE);
  if (container == nullptr) return nullptr;
  CKitDockingControlBar* placed = m_pContainerManager->AddControlBarToRecentContainer(pBar, container);
  CheckVisibility();
  return placed;
}

BOOL CKitSlider::InsertControlBar(CKitDockingControlBar* pBar, CKitDockingControlBar* pTarget, DWORD dwAlignment,
                                  LPCRECT /*lpRect*/) {
  if (m_pContainerManager == nullptr) return FALSE;
  const BOOL done = m_pContainerManager->InsertControlBar(pBar, pTarget, dwAlignment);
  CheckVisibility();
  return done;
}

BOOL CKitSlider::ReplaceControlBar(CKitDockingControlBar* pBarOld, CKitDockingControlBar* pBarNew) {
  if (m_pContainerManager == nullptr) return FALSE;
  // The new bar is given this slider's window handle before the swap, so it already names its
  // slider while the manager puts it in place.
  pBarNew->m_hDefaultSlider = GetSafeHwnd();
  const BOOL done = m_pContainerManager->ReplaceControlBar(pBarOld, pBarNew);
  CheckVisibility();
  return done;
}

BOOL CKitSlider::AddManagerNextToBar(CKitDockingControlBar* pTarget, CKitBarContainerManager& manager,
                                     DWORD dwAlignment) {
  if (m_pContainerManager == nullptr) return FALSE;
  const BOOL done = m_pContainerManager->AddManagerNextToBar(pTarget, dwAlignment, &manager, TRUE);
  CheckVisibility();
  return done;
}

BOOL CKitSlider::AddManager(CKitBarContainerManager& manager, BOOL bOuterEdge) {
  if (m_pContainerManager == nullptr) return FALSE;
  const BOOL done = m_pContainerManager->AddManager(&manager, bOuterEdge);
  CheckVisibility();
  return done;
}

// Takes the bar out of the layout and out of the dock manager, then decides whether the slider
// still has a purpose. The slider may destroy itself here, so a caller must not use it afterwards
// without knowing that it survived.
void CKitSlider::RemoveControlBar(CKitDockingControlBar* pBar) {
  if (m_pContainerManager == nullptr) return;
  m_pContainerManager->RemoveControlBar(pBar);
  RemoveControlBarFromDockManager(pBar, FALSE, FALSE, m_bAutoHideMode);
  // An empty layout is still kept while something references it, or while this bar remembers the
  // slider as its recent one, so that the bar can return to the same place.
  if (m_pContainerManager->IsEmpty() && m_pContainerManager->GetTotalRefCount() == 0 &&
      pBar->GetRecentDockInfo().GetRecentDefaultSlider() != this) {
    RemoveControlBarFromDockManager(this, FALSE, FALSE, m_bAutoHideMode);
    // Destroying the window deletes the layout in WM_NCDESTROY and then the slider itself in
    // PostNcDestroy. No member may be touched after this line, hence the immediate return.
    DestroyWindow();
    return;
  }
  // CheckVisibility returns FALSE without touching the window of an auto-hide slider, so the
  // hiding has to be done here.
  if (!CheckVisibility() && GetSafeHwnd()) ShowWindow(SW_HIDE);
}

// Shows or hides the slider to match its layout, without activating it. FALSE has two meanings:
// nothing in the layout is visible, or the question does not apply because the slider is an inner
// one, is in auto-hide mode or has no layout.
BOOL CKitSlider::CheckVisibility() {
  if (!m_bDefaultSlider || m_bAutoHideMode || m_pContainerManager == nullptr) return FALSE;
  const BOOL visible = m_pContainerManager->CheckVisibility();
  if (GetSafeHwnd()) ShowWindow(visible ? SW_SHOWNOACTIVATE : SW_HIDE);
  return visible;
}

void CKitSlider::OnShowControlBar(CKitDockingControlBar* pBar, BOOL bShow) {
  if (m_pContainerManager == nullptr || m_bAutoHideMode) return;
  const BOOL anyVisible = m_pContainerManager->CheckVisibility();
  if (bShow) {
    ShowWindow(SW_SHOWNOACTIVATE);
    return;
  }
  // After a bar is hidden the slider stays up only if the layout still reports something visible.
  // The container that held the bar is then told to stretch, so the freed space does not stay
  // blank.
  ShowWindow(anyVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
  BOOL left = FALSE;
  if (CKitBarContainer* node = m_pContainerManager->FindContainer(pBar, left)) node->StretchToFill(pBar);
}

BOOL CKitSlider::CanAnyBarFloat() const {
  return m_pContainerManager != nullptr && m_pContainerManager->CanAnyBarFloat();
}

// Returns 0 while the layout has content or does not exist. For an empty layout a nonzero result
// means either the number of references that keep it, so 2 references return 2 and the slider
// stays, or TRUE once the close has been posted.
int CKitSlider::OnLayoutEmptied() {
  if (m_pContainerManager == nullptr) return FALSE;
  if (!m_pContainerManager->IsEmpty()) return FALSE;
  const int references = m_pContainerManager->GetTotalRefCount();
  if (references != 0) return references;
  RemoveControlBarFromDockManager(this, FALSE, FALSE, m_bAutoHideMode);
  // The manager that asked is deleted with the window: it must not be
  // touched after this call returns.
  PostMessage(WM_CLOSE);
  return TRUE;
}

CKitDockingControlBar* CKitSlider::GetFirstControlBar() const {
  return m_pContainerManager != nullptr ? m_pContainerManager->GetFirstControlBar() : nullptr;
}

void CKitSlider::GetControlBars(CObList& lstBars) const {
  if (m_pContainerManager != nullptr) m_pContainerManager->GetVisibleBarsAndSliders(&lstBars, nullptr);
}

void CKitSlider::GetSliders(CObList& lstSliders) const {
  if (m_pContainerManager != nullptr) m_pContainerManager->GetVisibleBarsAndSliders(nullptr, &lstSliders);
}

// Without a layout the result is null and bLeft keeps the value the caller gave it, so bLeft
// counts only when a container is returned.
CKitBarContainer* CKitSlider::FindContainer(CKitDockingControlBar* pBar, BOOL& bLeft) const {
  return m_pContainerManager != nullptr ? m_pContainerManager->FindContainer(pBar, bLeft) : nullptr;
}

CKitDockingControlBar* CKitSlider::FindTabbedBar(UINT nID) {
  return m_pContainerManager != nullptr ? m_pContainerManager->FindTabbedBarByTabId(nID) : nullptr;
}

void CKitSlider::StoreRecentDockInfo(CKitDockingControlBar* pBar) {
  if (m_pContainerManager != nullptr) m_pContainerManager->StoreRecentDockInfo(pBar);
}

void CKitSlider::ReleaseEmptyContainers() {
  if (m_pContainerManager != nullptr) m_pContainerManager->ReleaseEmptyContainers();
}

CRect CKitSlider::GetRootContainerRect() const {
  CRect rect(0, 0, 0, 0);
  if (m_pContainerManager != nullptr) m_pContainerManager->GetWindowRect(rect);
  return rect;
}

// ---------------------------------------------------------------- placement

void CKitSlider::RepositionInArea(CRect rectArea, HDWP& hdwp) {
  // Splits a screen rectangle between the slider and its layout, with the slider on the edge that
  // faces away from the docked side. For left alignment, an area from x 0 to 204 and a thickness
  // of 4, the layout gets 0 to 200 and the slider 200 to 204.
  CRect slider = rectArea, layout = rectArea;
  switch (GetCurrentAlignment()) {
    case CBRS_ALIGN_LEFT:
      slider.left = slider.right - m_nWidth;
      layout.right = slider.left;
      break;
    case CBRS_ALIGN_RIGHT:
      slider.right = slider.left + m_nWidth;
      layout.left = slider.right;
      break;
    case CBRS_ALIGN_TOP:
      slider.top = slider.bottom - m_nWidth;
      layout.bottom = slider.top;
      break;
    case CBRS_ALIGN_BOTTOM:
      slider.bottom = slider.top + m_nWidth;
      layout.top = slider.bottom;
      break;
    default:
      break;
  }
  // The area comes in screen coordinates, but child windows are placed in the client coordinates
  // of their parent.
  if (CWnd* parent = GetParent()) {
    parent->ScreenToClient(slider);
    parent->ScreenToClient(layout);
  }
  // Deferring a window may replace the handle, so the returned one is stored back into the
  // caller's variable and passed on to the layout. Ending the batch is left to the caller.
  hdwp = MoveWindow(slider, TRUE, hdwp);
  if (m_pContainerManager != nullptr) m_pContainerManager->ResizeBarContainers(layout, hdwp);
}

// Moves the slider by a screen offset and resizes the panes on both sides. Only the component
// across the slider counts: with an offset of (30, 7) a vertical slider moves 30 to the right and
// ignores the 7.
void CKitSlider::Move(CPoint ptOffset, BOOL /*bAdjustLayout*/) {
  CRect rect;
  GetWindowRect(rect);
  CWnd* parent = GetParent();
  if (parent != nullptr) parent->ScreenToClient(rect);
  int offset = 0;
  if (m_dwSliderStyle & SS_VERT) {
    offset = ptOffset.x;
    // In a mirrored parent client x grows to the left, so a drag to the right on the screen is a
    // negative client offset.
    if (parent != nullptr && (parent->GetExStyle() & WS_EX_LAYOUTRTL)) offset = -offset;
    rect.OffsetRect(offset, 0);
  } else if (m_dwSliderStyle & SS_HORZ) {
    offset = ptOffset.y;
    rect.OffsetRect(0, offset);
  } else {
    return;
  }
  // The 50 is only a starting size; the system enlarges the batch when more windows are deferred.
  HDWP hdwp = ::BeginDeferWindowPos(50);
  if (m_pContainerManager != nullptr) m_pContainerManager->ResizeBySlider(this, offset, hdwp);
  if (hdwp != nullptr) ::EndDeferWindowPos(hdwp);
  AdjustDockingLayout();
  // Naming CWnd's version bypasses overrides of SetWindowPos in the control bar classes. It runs
  // after the layout pass, so the slider ends at the rectangle worked out above.
  CWnd::SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- the drag

void CKitSlider::DrawTracker(const CRect& rectNew, const CRect& rectOld) {
  // The outline is drawn by inverting pixels on the desktop, so drawing the old rectangle again
  // removes it. An empty old rectangle marks the first draw. With a thickness of 4 the border is
  // 2, and the two borders together fill the slider's shape.
  CWindowDC dc(CWnd::GetDesktopWindow());
  const CSize border(m_nWidth / 2, m_nWidth / 2);
  dc.DrawDragRect(rectNew, border, rectOld.IsRectEmpty() ? nullptr : &rectOld, border);
}

void CKitSlider::StopTracking(BOOL bMoveSlider) {
  // Button-up and cancel messages also arrive when no drag is running, and they must then change
  // nothing.
  if (!m_bTracking) return;
  CRect window;
  GetWindowRect(window);
  // The distance from the slider's unmoved window to the outline: a window at x 200 with the
  // outline at 230 gives an offset of 30. It is read before the outline is erased and its
  // rectangle emptied.
  const CPoint offset = m_rectTracking.TopLeft() - window.TopLeft();
  // Drawn again in the same place, the outline is gone.
  CWindowDC dc(CWnd::GetDesktopWindow());
  const CSize border(m_nWidth / 2, m_nWidth / 2);
  dc.DrawDragRect(m_rectTracking, border, nullptr, CSize(0, 0));
  // The panes move only after the outline is erased. Moving them first would repaint the pixels
  // beneath it, and the second inversion would then leave marks instead of removing it.
  if (bMoveSlider) Move(offset);
  m_rectTracking.SetRectEmpty();
  if (GetCapture() == this) ::ReleaseCapture();
  m_bTracking = false;
  if (m_pContainerManager != nullptr) m_pContainerManager->SetSliderTracking(FALSE);
}

LRESULT CKitSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The sizing cursors every slider shows, loaded by the first one.
      if (globalData.hcurSizeHorz == nullptr || globalData.hcurSizeVert == nullptr) {
        CKitLocalResource scope;
        if (globalData.hcurSizeHorz == nullptr)
          globalData.hcurSizeHorz = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kCursorSizeHorz));
        if (globalData.hcurSizeVert == nullptr)
          globalData.hcurSizeVert = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kCursorSizeVert));
      }
      break;
    case WM_SETCURSOR:
      // Outside the client area the default handling picks the cursor. Returning TRUE stops it
      // from replacing the one just set.
      if (LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(IsHorizontal() ? globalData.hcurSizeVert : globalData.hcurSizeHorz);
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      if (!m_bTracking) {
        m_bTracking = true;
        // With the capture, mouse moves and the button release still reach this thin window once
        // the cursor has left it.
        SetCapture();
        GetWindowRect(m_rectTracking);
        // Without a layout the bounds stay equal to the window itself, so the outline cannot move.
        m_rectDragBounds = m_rectTracking;
        DrawTracker(m_rectTracking, CRect(0, 0, 0, 0));
        if (m_pContainerManager != nullptr) {
          // The range is relative to the slider's present place. For a horizontal slider from y
          // 100 to 104 with offsets -50 and 80 the bounds run from 50 to 184, so the outline's top
          // can go from 50 to 180.
          m_pContainerManager->GetSliderRange(this, m_nMinOffset, m_nMaxOffset, m_nStep);
          CRect window = m_rectTracking;
          if (IsHorizontal()) {
            m_rectDragBounds.top = window.top + m_nMinOffset;
            m_rectDragBounds.bottom = window.bottom + m_nMaxOffset;
          } else {
            m_rectDragBounds.left = window.left + m_nMinOffset;
            m_rectDragBounds.right = window.right + m_nMaxOffset;
          }
          m_pContainerManager->SetSliderTracking(TRUE);
        }
      }
      break;
    case WM_MOUSEMOVE:
      if (m_bTracking) {
        // While captured, the cursor may be left of or above the client area. The casts keep the
        // sign, so a word of 0xFFFB is read as -5 and not as 65531.
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        ClientToScreen(&pt);
        CRect rect = m_rectTracking;
        if (IsHorizontal()) {
          const int height = rect.Height();
          // Centres the outline on the cursor: y 150 with thickness 4 gives 148 to 152. The two
          // checks below push it back inside the bounds without changing its size, and the far
          // bound wins if both apply.
          rect.top = pt.y - m_nWidth / 2;
          rect.bottom = rect.top + m_nWidth;
          if (rect.top < m_rectDragBounds.top) rect.top = m_rectDragBounds.top, rect.bottom = rect.top + height;
          if (rect.bottom > m_rectDragBounds.bottom)
            rect.bottom = m_rectDragBounds.bottom, rect.top = rect.bottom - height;
        } else {
          const int width = rect.Width();
          rect.left = pt.x - m_nWidth / 2;
          rect.right = rect.left + m_nWidth;
          if (rect.left < m_rectDragBounds.left) rect.left = m_rectDragBounds.left, rect.right = rect.left + width;
          if (rect.right > m_rectDragBounds.right)
            rect.right = m_rectDragBounds.right, rect.left = rect.right - width;
        }
        DrawTracker(rect, m_rectTracking);
        // Stored only after drawing, since DrawTracker needs the previous rectangle to erase it.
        m_rectTracking = rect;
      }
      break;
    case WM_LBUTTONUP:
      StopTracking(TRUE);
      break;
    case WM_CANCELMODE:
      // A cancelled drag erases the outline and gives up the capture but leaves the panes as they
      // were.
      StopTracking(FALSE);
      break;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      CPaintDC dc(this);
      CRect client;
      GetClientRect(client);
      CKitDockingLook::GetInstance()->OnDrawSlider(&dc, this, client, m_bAutoHideMode);
      return 0;
    }
    case WM_NCDESTROY:
      // This must come before the base class handles the message, because that leads to
      // PostNcDestroy and the object is gone. An inner slider only detaches from the layout it
      // shares, while a default slider deletes the layout it owns. Clearing the pointer keeps the
      // destructor from deleting it again.
      if (m_pContainerManager != nullptr) {
        m_pContainerManager->RemoveSlider(this);
        if (m_bDefaultSlider) delete m_pContainerManager;
        m_pContainerManager = nullptr;
      }
      break;
    default:
      break;
  }
  return CKitBaseControlBar::WindowProc(message, wParam, lParam);
}

// The slider frees itself with its window, so it has to be allocated on the heap, and once it has
// a window it is ended by destroying that window.
void CKitSlider::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------- making a default slider

CKitSlider* CKitDockingControlBar::CreateDefaultSlider(DWORD dwAlignment, CWnd* pParentWnd, CRuntimeClass* pSliderClass) {
  // Panes docked left or right are resized sideways, so their slider is vertical; top and bottom
  // get a horizontal one.
  const DWORD style = (dwAlignment & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) ? CKitSlider::SS_VERT : CKitSlider::SS_HORZ;
  CRect rect(0, 0, CKitSlider::m_nDefaultWidth, CKitSlider::m_nDefaultWidth);
  CRuntimeClass* rtc = pSliderClass != nullptr ? pSliderClass
                                             : (CKitSlider::m_pSliderRTC != nullptr ? CKitSlider::m_pSliderRTC
                                                                                    : RUNTIME_CLASS(CKitSlider));
  auto* slider = static_cast<CKitSlider*>(rtc->CreateObject());
  // Init comes before CreateEx, which makes a layout only for a slider already marked as default.
  slider->Init(TRUE);
  if (!slider->CreateEx(0, style | WS_VISIBLE, rect, pParentWnd, static_cast<UINT>(-1), nullptr)) {
    delete slider->m_pContainerManager;
    slider->m_pContainerManager = nullptr;
    delete slider;
    return nullptr;
  }
  // RepositionInArea chooses the slider's edge by this alignment.
  slider->SetBarAlignment(dwAlignment);
  return slider;
}

// ---------------------------------------------------------------- saved layout

void CKitSlider::Serialize(CArchive& ar) {
  CKitBaseControlBar::Serialize(ar);
  if (ar.IsStoring()) {
    // A slider without a window is saved with an empty rectangle and as not visible. Otherwise the
    // rectangle is stored in the parent's client coordinates, which is what CreateLoadedWindow
    // needs.
    CRect rect(0, 0, 0, 0);
    if (GetSafeHwnd()) {
      GetWindowRect(rect);
      if (CWnd* parent = GetParent()) parent->ScreenToClient(rect);
    }
    ar << m_nSliderID << m_nStep << static_cast<int>(rect.left) << static_cast<int>(rect.top)
       << static_cast<int>(rect.right) << static_cast<int>(rect.bottom);
    ar << static_cast<int>(GetSafeHwnd() != nullptr && IsWindowVisible());
    ar << static_cast<DWORD>(m_dwSliderStyle) << m_nWidth << static_cast<int>(m_bDefaultSlider) << m_nMinOffset
       << m_nMaxOffset;
    if (m_bDefaultSlider && m_pContainerManager != nullptr) m_pContainerManager->Serialize(ar);
    return;
  }
  int left = 0, top = 0, right = 0, bottom = 0, visible = 0, isDefault = 0;
  DWORD style = 0;
  // The fields must be read in exactly the order in which they are written above; a field added to
  // one branch has to be added to the other.
  ar >> m_nSliderID >> m_nStep >> left >> top >> right >> bottom >> visible >> style >> m_nWidth >> isDefault >>
      m_nMinOffset >> m_nMaxOffset;
  m_rectLoaded = CRect(left, top, right, bottom);
  if (!NvIsSaneSavedRect(m_rectLoaded)) AfxThrowArchiveException(CArchiveException::genericException);
  m_bLoadedVisible = visible != 0;
  m_dwSliderStyle = style & (SS_HORZ | SS_VERT);
  // Exactly one orientation bit must be set, because the drag and move code relies on a single
  // axis. Both bits, neither bit or a negative thickness ends the load with an archive exception.
  if (m_dwSliderStyle == 0 || m_dwSliderStyle == (SS_HORZ | SS_VERT) || m_nWidth < 0)
    AfxThrowArchiveException(CArchiveException::genericException);
  m_bDefaultSlider = isDefault != 0;
  if (m_bDefaultSlider) {
    if (m_pContainerManager == nullptr) {
      CRuntimeClass* rtc =
          m_pContainerManagerRTC != nullptr ? m_pContainerManagerRTC : RUNTIME_CLASS(CKitBarContainerManager);
      m_pContainerManager = static_cast<CKitBarContainerManager*>(rtc->CreateObject());
      // The layout is created before it is read, with the parent meant for loading, so
      // m_pParentForLoad has to be set before this slider is loaded.
      m_pContainerManager->Create(m_pParentForLoad, this, nullptr);
    }
    m_pContainerManager->Serialize(ar);
  }
}

// Second step of loading: makes the window from the values Serialize kept. CreateEx finds the
// loaded layout and keeps it. The sliders inside a default slider's layout get their windows last,
// and calling this again once the window exists does nothing.
BOOL CKitSlider::CreateLoadedWindow() {
  if (GetSafeHwnd()) return TRUE;
  const DWORD style = m_dwSliderStyle | (m_bLoadedVisible ? WS_VISIBLE : 0);
  if (!CreateEx(0, style, m_rectLoaded, m_pParentForLoad, static_cast<UINT>(m_nSliderID), nullptr)) return FALSE;
  return m_pContainerManager == nullptr || !m_bDefaultSlider || m_pContainerManager->CreateLoadedSliders();
}
