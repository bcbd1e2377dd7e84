// The manager of one resizable layout: the panes in list order, the sliders
// it made, the container tree, docking beside a pane, merging another
// layout, returning a pane to its recent container, slider moves and hit
// tests.
#include <algorithm>

#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitglobalutils.h"
#include "kitminiframewnd.h"
#include "kitslider.h"
#include "kittabhost.h"
#include <win/assert.h>

IMPLEMENT_DYNCREATE(CKitBarContainerManager, CObject)

int CKitBarContainerManager::m_nNextSliderID = 1;

namespace {

// The pane list is a CObList and hands back plain CObject pointers. The cast is unchecked, so
// whatever goes into m_lstControlBars must really be a CKitDockingControlBar. A null pointer stays
// null.
CKitDockingControlBar* AsPane(CObject* obj) { return static_cast<CKitDockingControlBar*>(obj); }

// The client margin of a default slider's range.
constexpr int kClientMargin = 4;

}  // namespace

// The tree is disposed of only while this manager still owns it. AddManagerNextToBar clears
// m_bDestroyRootContainer once another layout has taken the root over, and then neither the tree
// nor the sliders' back pointers may be touched here. The lists only refer to windows, so emptying
// them destroys nothing.
CKitBarContainerManager::~CKitBarContainerManager() {
  if (m_bDestroyRootContainer) {
    // Sliders let go of this manager before the tree goes down, so none of them still points at it
    // while nodes are being disposed of.
    for (POSITION pos = m_lstSliders.GetHeadPosition(); pos != nullptr;)
      static_cast<CKitSlider*>(m_lstSliders.GetNext(pos))->SetContainerManager(nullptr);
    // The member is cleared before the disposal starts, so a call that comes back into the manager
    // meanwhile finds a null root and takes its early exit instead of walking a half-destroyed
    // tree.
    CKitBarContainer* root = m_pRootContainer;
    m_pRootContainer = nullptr;
    CKitBarContainer::DisposeNode(root);
  }
  m_lstControlBars.RemoveAll();
  m_lstSliders.RemoveAll();
}

// Tests the window's own WS_VISIBLE bit rather than asking Windows whether it can be seen. A pane
// inside a hidden frame therefore still counts as visible, which keeps the answer tied to the
// layout and not to the state of the parent.
BOOL CKitBarContainerManager::HasVisibleStyle(const CWnd* pWnd) {
  return pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr && (pWnd->GetStyle() & WS_VISIBLE) != 0;
}

// Every node the manager makes for a layout with its own container class has to be of that class.
// CreateObject passes no constructor arguments, so the manager is set afterwards. The cast is
// unchecked, so the class given to Create must derive from CKitBarContainer.
CKitBarContainer* CKitBarContainerManager::NewContainer() {
  if (m_pContainerRTC != nullptr) {
    auto* node = static_cast<CKitBarContainer*>(m_pContainerRTC->CreateObject());
    node->SetContainerManager(this, FALSE);
    return node;
  }
  return new CKitBarContainer(this);
}

// The container class must be stored before NewContainer runs, because NewContainer reads it to
// pick the type of the root. The default slider may be null, and it is kept apart from
// m_lstSliders, which holds the sliders between panes.
BOOL CKitBarContainerManager::Create(CWnd* pParentWnd, CKitSlider* pDefaultSlider, CRuntimeClass* pContainerRTC) {
  NV_ASSERT(m_pRootContainer == nullptr, "a manager is created once");
  m_pParentWnd = pParentWnd;
  m_pContainerRTC = pContainerRTC;
  m_pRootContainer = NewContainer();
  m_pDefaultSlider = pDefaultSlider;
  return TRUE;
}

// ---------------------------------------------------------------- sliders

CKitSlider* CKitBarContainerManager::CreateSlider(CRect rectSlider, DWORD dwSliderStyle, int nSliderID) {
  CRuntimeClass* rtc = CKitSlider::m_pSliderRTC != nullptr ? CKitSlider::m_pSliderRTC : RUNTIME_CLASS(CKitSlider);
  auto* slider = static_cast<CKitSlider*>(rtc->CreateObject());
  slider->Init(FALSE);
  // An id of -1 asks for the next free number. An explicit id pushes the counter past itself: with
  // the counter at 5, asking for 9 leaves it at 10, so later sliders do not run into 9. The
  // counter is static and so shared by the managers of all layouts.
  if (nSliderID == -1) nSliderID = m_nNextSliderID++;
  if (nSliderID >= m_nNextSliderID) m_nNextSliderID = nSliderID + 1;
  // An explicit id that a slider of this layout already holds gives way to a fresh one from the
  // counter.
  for (POSITION pos = m_lstSliders.GetHeadPosition(); pos != nullptr;) {
    if (static_cast<CKitSlider*>(m_lstSliders.GetNext(pos))->GetSliderID() == nSliderID)
      nSliderID = m_nNextSliderID++;
  }
  // The slider joins the list only after its window exists, so a failure here needs no more than
  // deleting the object. Callers must be ready for a null result.
  if (!slider->CreateEx(0, dwSliderStyle, rectSlider, m_pParentWnd, static_cast<UINT>(nSliderID), nullptr)) {
    delete slider;
    return nullptr;
  }
  slider->ShowWindow(SW_SHOW);
  slider->SetContainerManager(this);
  m_lstSliders.AddTail(slider);
  return slider;
}

// The list and the tree are searched separately, so a slider known to only one of them is still
// forgotten there. The slider itself is not deleted; the caller keeps that duty.
void CKitBarContainerManager::RemoveSlider(CKitSlider* pSlider) {
  POSITION pos = m_lstSliders.Find(pSlider);
  if (pos != nullptr) {
    m_lstSliders.RemoveAt(pos);
    pSlider->SetContainerManager(nullptr);
  }
  if (m_pRootContainer != nullptr) {
    if (CKitBarContainer* node = m_pRootContainer->FindNode(pSlider, CKitBarContainer::BC_FIND_BY_SLIDER))
      node->SetSlider(nullptr);
  }
}

// The limits are offsets from the slider's present position, measured in screen coordinates, not
// positions. When no range can be worked out the caller gets 0, 0 and a step of -1.
void CKitBarContainerManager::GetSliderRange(CKitSlider* pSlider, int& nMinOffset, int& nMaxOffset, int& nStep) {
  nMinOffset = 0;
  nMaxOffset = 0;
  nStep = -1;
  if (m_pRootContainer == nullptr || pSlider == nullptr) return;
  CRect slider;
  pSlider->GetWindowRect(slider);
  if (!pSlider->IsDefault()) {
    CKitBarContainer* node = m_pRootContainer->FindNode(pSlider, CKitBarContainer::BC_FIND_BY_SLIDER);
    if (node == nullptr) return;
    CRect r;
    node->GetWindowRect(r);
    CSize first, second;
    node->GetLeftPartMinSize(first);
    node->GetRightPartMinSize(second);
    if (pSlider->IsHorizontal()) {
      nMinOffset = r.top + first.cy - slider.top + 1;
      nMaxOffset = r.bottom - slider.bottom - second.cy - 1;
    } else {
      // Each side keeps its minimum size. With the node from 100 to 500, the slider from 298 to
      // 302 and minimum widths of 50 and 60, the range is 100 + 50 - 298 = -148 up to 500 - 302 -
      // 60 - 1 = 137.
      nMinOffset = r.left + first.cx - slider.left;
      nMaxOffset = r.right - slider.right - second.cx - 1;
    }
    nStep = node->GetResizeStep();
    return;
  }
  CRect r;
  m_pRootContainer->GetWindowRect(r);
  CSize minimum;
  m_pRootContainer->GetMinSize(minimum);
  // Deflating by the minimum size moves each edge inward by it, and the cases below use just the
  // edge opposite the slider. For a left layout from 0 to 200 with a minimum of 50 and its slider
  // at 200, the lower limit is 50 - 200 + 1 = -149, so a width of 51 remains.
  r.DeflateRect(minimum.cx, minimum.cy);
  CRect k(0, 0, 0, 0);
  if (CKitDockManager* manager = globalUtils.GetDockManager(pSlider->GetDockSiteFrameWnd())) {
    // The client area bounds are converted through the dock site to screen coordinates, because
    // they are compared with the slider's window rectangle. They form the other limit: a layout
    // can grow only into the room left in the client area.
    manager->GetClientAreaBounds(k);
    if (CWnd* site = manager->GetDockSite()) site->ClientToScreen(k);
  }
  k.DeflateRect(kClientMargin, kClientMargin);
  switch (pSlider->GetCurrentAlignment()) {
    case CBRS_ALIGN_LEFT:
      nMinOffset = r.left - slider.left + 1;
      nMaxOffset = k.right - slider.right - 1;
      break;
    case CBRS_ALIGN_TOP:
      nMinOffset = r.top - slider.top + 1;
      nMaxOffset = k.bottom - slider.bottom - 1;
      break;
    case CBRS_ALIGN_RIGHT:
      nMinOffset = k.left - slider.left + 1;
      nMaxOffset = r.right - slider.right - 1;
      break;
    case CBRS_ALIGN_BOTTOM:
      nMinOffset = k.top - slider.top + 1;
      nMaxOffset = r.bottom - slider.bottom - 1;
      break;
    default:
      break;
  }
  nStep = m_pRootContainer->GetResizeStep();
}

// Two kinds of slider end up here. The default slider resizes the whole layout from outside and
// the result is 0; a slider between panes is passed to its node and the offset comes back. A
// slider not found in the tree changes nothing and gives 0.
int CKitBarContainerManager::ResizeBySlider(CKitSlider* pSlider, int nOffset, HDWP& hdwp) {
  if (m_pRootContainer == nullptr || pSlider == nullptr) return 0;
  if (pSlider == m_pDefaultSlider) {
    CRect r;
    m_pRootContainer->GetWindowRect(r);
    if (m_pParentWnd != nullptr) m_pParentWnd->ScreenToClient(r);
    CSize minimum;
    m_pRootContainer->GetMinSize(minimum);
    // In a mirrored parent the client x axis runs the other way, so the left and right cases have
    // to move the opposite edge. The vertical cases are not affected.
    const BOOL rtl = m_pParentWnd != nullptr && (m_pParentWnd->GetExStyle() & WS_EX_LAYOUTRTL) != 0;
    switch (pSlider->GetCurrentAlignment()) {
      case CBRS_ALIGN_RIGHT:
        (rtl ? r.right : r.left) += nOffset;
        // The layout stops at its minimum while the outer edge stays put. Unmirrored, with the
        // layout from 100 to 300, a minimum of 80 and an offset of 150, the left edge would reach
        // 250 and is set back to 220.
        if (r.Width() < minimum.cx) r.left = r.right - minimum.cx;
        break;
      case CBRS_ALIGN_LEFT:
        (rtl ? r.left : r.right) += nOffset;
        if (r.Width() < minimum.cx) r.right = r.left + minimum.cx;
        break;
      case CBRS_ALIGN_TOP:
        r.bottom += nOffset;
        if (r.Height() < minimum.cy) r.bottom = r.top + minimum.cy;
        break;
      case CBRS_ALIGN_BOTTOM:
        r.top += nOffset;
        if (r.Height() < minimum.cy) r.top = r.bottom - minimum.cy;
        break;
      default:
        break;
    }
    ResizeBarContainers(r, hdwp);
    return 0;
  }
  CKitBarContainer* node = m_pRootContainer->FindNode(pSlider, CKitBarContainer::BC_FIND_BY_SLIDER);
  if (node == nullptr) return 0;
  node->OnSliderMoved(nOffset, hdwp);
  return nOffset;
}

void CKitBarContainerManager::SetSliderTracking(BOOL bTracking) {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;)
    AsPane(m_lstControlBars.GetNext(pos))->SetResizing(bTracking);
}

// ---------------------------------------------------------------- panes

void CKitBarContainerManager::AddControlBar(CKitDockingControlBar* pBar) {
  // The pane goes straight into the left place of the root, with no slider and no new node.
  // Putting a pane beside another one goes through InsertControlBar instead.
  if (m_pRootContainer == nullptr || pBar == nullptr) return;
  m_pRootContainer->SetBar(pBar, TRUE);
  m_lstControlBars.AddTail(pBar);
}

// Touches the list only. Serialize uses it for a tabbed bar that it has just found in the loaded
// tree, which therefore already has its place there.
void CKitBarContainerManager::AddBarToList(CKitDockingControlBar* pBar) { m_lstControlBars.AddTail(pBar); }

BOOL CKitBarContainerManager::InsertControlBar(CKitDockingControlBar* pBar, CKitDockingControlBar* pTargetBar,
                                               DWORD dwAlignment) {
  if (m_pRootContainer == nullptr || pBar == nullptr || pTargetBar == nullptr) return FALSE;
  // The target must be in the list, since its position is what lets the new pane be entered right
  // beside it and keeps the list in layout order.
  POSITION pos = m_lstControlBars.Find(pTargetBar);
  if (pos == nullptr) return FALSE;
  return InsertBarNextToBar(pTargetBar, pBar, pos, dwAlignment);
}

// Splits the target's area between the two panes and a new slider. All rectangles are worked out
// first, then the slider is made, then the tree, the list and the windows are changed in that
// order, so both failure exits come before either pane has been moved.
BOOL CKitBarContainerManager::InsertBarNextToBar(CKitDockingControlBar* pTargetBar, CKitDockingControlBar* pNewBar,
                                                 POSITION posTarget, DWORD dwAlignment) {
  if (m_pRootContainer == nullptr || !KitIsOneSide(dwAlignment)) return FALSE;
  DWORD side = dwAlignment & CBRS_ALIGN_ANY;
  // A mirrored layout docks to the right as the left case, and back.
  if (m_pParentWnd != nullptr && (m_pParentWnd->GetExStyle() & WS_EX_LAYOUTRTL) &&
      (side == CBRS_ALIGN_LEFT || side == CBRS_ALIGN_RIGHT))
    side = side == CBRS_ALIGN_LEFT ? CBRS_ALIGN_RIGHT : CBRS_ALIGN_LEFT;

  CRect target, bar;
  pTargetBar->GetWindowRect(target);
  pNewBar->GetWindowRect(bar);
  CSize minimum;
  pNewBar->GetMinSize(minimum);
  // The new pane is first raised to its minimum size, but half of the target still caps it below.
  // With a minimum width of 120 and a target 200 wide, it gets 100.
  if (bar.Width() < minimum.cx) bar.right = bar.left + minimum.cx;
  if (bar.Height() < minimum.cy) bar.bottom = bar.top + minimum.cy;

  CRect slider;
  DWORD style;
  int size;
  if (side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_BOTTOM) {
    bar.left = target.left, bar.right = target.right;
    slider.left = target.left, slider.right = target.right;
    size = std::min(bar.Height(), target.Height() / 2);
    style = CKitSlider::SS_HORZ;
  } else {
    bar.top = target.top, bar.bottom = target.bottom;
    slider.top = target.top, slider.bottom = target.bottom;
    size = std::min(bar.Width(), target.Width() / 2);
    style = CKitSlider::SS_VERT;
  }
  // The rectangles were read in screen coordinates, while child windows and the slider are placed
  // in the parent's client coordinates. The size computed above is a plain length and needs no
  // conversion.
  if (m_pParentWnd != nullptr) {
    m_pParentWnd->ScreenToClient(target);
    m_pParentWnd->ScreenToClient(bar);
    m_pParentWnd->ScreenToClient(slider);
  }
  const int w = CKitSlider::m_nDefaultWidth;
  // Tells whether the target stands left of or above the new pane. The same flag picks the places
  // inside the node, the side given to InsertContainer and the order in the list; these must
  // agree, or the list would no longer follow the layout.
  BOOL targetFirst = TRUE;
  // The slider's width comes out of the target's share. With a target from 0 to 400, a size of 150
  // and a slider width of 4, docking right gives the pane 250 to 400, the slider 246 to 250 and
  // the target 0 to 246. Docking left gives 0 to 150, 150 to 154 and 154 to 400.
  switch (side) {
    case CBRS_ALIGN_RIGHT:
      bar.left = target.right - size, bar.right = target.right;
      slider.left = bar.left - w, slider.right = bar.left;
      target.right = slider.left;
      break;
    case CBRS_ALIGN_LEFT:
      bar.left = target.left, bar.right = target.left + size;
      slider.left = bar.right, slider.right = bar.right + w;
      target.left = slider.right;
      targetFirst = FALSE;
      break;
    case CBRS_ALIGN_TOP:
      bar.top = target.top, bar.bottom = target.top + size;
      slider.top = bar.bottom, slider.bottom = bar.bottom + w;
      target.top = slider.bottom;
      targetFirst = FALSE;
      break;
    default:
      bar.top = target.bottom - size, bar.bottom = target.bottom;
      slider.top = bar.top - w, slider.bottom = bar.top;
      target.bottom = slider.top;
      break;
  }

  // The slider first: when it cannot be made nothing has changed yet.
  CKitSlider* made = CreateSlider(slider, style, -1);
  if (made == nullptr) return FALSE;
  CKitDockingControlBar* first = targetFirst ? pTargetBar : pNewBar;
  CKitDockingControlBar* second = targetFirst ? pNewBar : pTargetBar;
  CKitBarContainer* node = nullptr;
  // A node made through the run-time class starts without contents, so both panes and the slider
  // are set one by one. The plain class takes them in its constructor; the result is meant to be
  // the same.
  if (m_pContainerRTC != nullptr) {
    node = NewContainer();
    node->SetBar(first, TRUE);
    node->SetBar(second, FALSE);
    node->SetSlider(made);
  } else {
    node = new CKitBarContainer(this, first, second, made);
  }
  if (!m_pRootContainer->InsertContainer(node, targetFirst)) {
    delete node;  // destroys the slider's window, which forgets the slider
    return FALSE;
  }
  // The list follows the order on screen. Docking X to the right of B in A, B, C gives A, B, X, C;
  // docking it to the left gives A, X, B, C. AddControlBarToRecentContainer later relies on this
  // order.
  if (targetFirst)
    m_lstControlBars.InsertAfter(posTarget, pNewBar);
  else
    m_lstControlBars.InsertBefore(posTarget, pNewBar);
  // Naming CWnd here bypasses any version of SetWindowPos in the pane classes, so the windows get
  // exactly the rectangles computed above, without a change of z-order or activation.
  pTargetBar->CWnd::SetWindowPos(nullptr, target.left, target.top, target.Width(), target.Height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE);
  pNewBar->CWnd::SetWindowPos(nullptr, bar.left, bar.top, bar.Width(), bar.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

// The counterpart of the geometry in InsertBarNextToBar for docking a whole container. On entry
// rectBar is the full area of the pane; on return it is what the pane keeps, and the other two
// rectangles fill the rest. The rectangles must share one coordinate system.
void CKitBarContainerManager::CalcDockRects(CRect& rectBar, CRect& rectContainer, CRect& rectSlider,
                                            DWORD& dwSliderStyle, DWORD dwAlignment, CSize /*sizeMinBar*/,
                                            CSize sizeMinContainer) {
  if (rectContainer.Width() < sizeMinContainer.cx) rectContainer.right = rectContainer.left + sizeMinContainer.cx;
  if (rectContainer.Height() < sizeMinContainer.cy) rectContainer.bottom = rectContainer.top + sizeMinContainer.cy;
  int size;
  // CBRS_ORIENT_HORZ is made of the top and bottom alignment bits, so zero means docking left or
  // right: the container takes the pane's height, the slider is vertical and widths are divided.
  // Again the container gets no more than half.
  if ((dwAlignment & CBRS_ORIENT_HORZ) == 0) {
    rectContainer.top = rectBar.top, rectContainer.bottom = rectBar.bottom;
    rectSlider.top = rectBar.top, rectSlider.bottom = rectBar.bottom;
    size = std::min(rectContainer.Width(), rectBar.Width() / 2);
    dwSliderStyle = CKitSlider::SS_VERT;
  } else {
    rectContainer.left = rectBar.left, rectContainer.right = rectBar.right;
    rectSlider.left = rectBar.left, rectSlider.right = rectBar.right;
    size = std::min(rectContainer.Height(), rectBar.Height() / 2);
    dwSliderStyle = CKitSlider::SS_HORZ;
  }
  const int w = CKitSlider::m_nDefaultWidth;
  switch (dwAlignment & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_RIGHT:
      rectContainer.left = rectBar.right - size, rectContainer.right = rectBar.right;
      rectBar.right = rectContainer.left - w;
      rectSlider.left = rectBar.right, rectSlider.right = rectContainer.left;
      break;
    case CBRS_ALIGN_LEFT:
      rectContainer.left = rectBar.left, rectContainer.right = rectBar.left + size;
      rectBar.left = rectContainer.right + w;
      rectSlider.left = rectContainer.right, rectSlider.right = rectBar.left;
      break;
    case CBRS_ALIGN_TOP:
      rectContainer.top = rectBar.top, rectContainer.bottom = rectBar.top + size;
      rectBar.top = rectContainer.bottom + w;
      rectSlider.top = rectContainer.bottom, rectSlider.bottom = rectBar.top;
      break;
    case CBRS_ALIGN_BOTTOM:
      // With the pane from 0 to 300, a container 200 high and a slider width of 4, the size is
      // 150: the container gets 150 to 300, the pane 0 to 146 and the slider 146 to 150.
      rectContainer.top = rectBar.bottom - size, rectContainer.bottom = rectBar.bottom;
      rectBar.bottom = rectContainer.top - w;
      rectSlider.top = rectBar.bottom, rectSlider.bottom = rectContainer.top;
      break;
    default:
      break;
  }
}

BOOL CKitBarContainerManager::DockContainerNextToBar(CKitDockingControlBar* pBar, CKitBarContainer* pContainer,
                                                     DWORD dwAlignment) {
  if (!KitIsOneSide(dwAlignment) || m_pRootContainer == nullptr || pBar == nullptr || pContainer == nullptr)
    return FALSE;
  CRect bar, container, slider(0, 0, 0, 0);
  pBar->GetWindowRect(bar);
  pContainer->GetWindowRect(container);
  CSize barMin, containerMin;
  pBar->GetMinSize(barMin);
  pContainer->GetMinSize(containerMin);
  // Of the container's rectangle only the size matters from here on, because CalcDockRects
  // replaces its position with one taken from the pane.
  if (m_pParentWnd != nullptr) {
    m_pParentWnd->ScreenToClient(bar);
    m_pParentWnd->ScreenToClient(container);
  }
  DWORD style = 0;
  CalcDockRects(bar, container, slider, style, dwAlignment, barMin, containerMin);
  // The slider is made before the pane or the container is resized, so when it cannot be made the
  // layout still looks as it did.
  CKitSlider* made = CreateSlider(slider, style, -1);
  if (made == nullptr) return FALSE;
  pBar->CKitBaseControlBar::MoveWindow(bar, TRUE, nullptr);
  HDWP none = nullptr;
  pContainer->ResizeContainer(container, none, TRUE);
  pContainer->Move(container.TopLeft());

  CKitBarContainer* node = NewContainer();
  node->SetSlider(made);
  const DWORD side = dwAlignment & CBRS_ALIGN_ANY;
  // Docking right or below leaves the pane in the first place of the new node and puts the
  // container in the second; left and above do the reverse. The two calls below must use opposite
  // flags, or one would take the other's place.
  const BOOL barFirst = side == CBRS_ALIGN_RIGHT || side == CBRS_ALIGN_BOTTOM;
  node->SetBar(pBar, barFirst);
  node->SetContainer(pContainer, !barFirst);
  // Only the z-order changes: the slider is raised above its siblings so that the panes beside it
  // do not cover it.
  made->CWnd::SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!m_pRootContainer->InsertContainer(node, barFirst)) {
    // The container still belongs to the caller when the tree refuses the node. It is taken out
    // first so that deleting the node cannot take the whole subtree with it.
    node->SetContainer(nullptr, !barFirst);
    delete node;
    return FALSE;
  }
  return TRUE;
}

// Works on a copy, because callers pass live lists such as m_lstControlBars and these must keep
// their contents whatever happens to the list handed on. The const_cast is needed only because
// AddTail wants a non-const list, which it just reads. The 10 is the list's block size, not a
// count.
void CKitBarContainerManager::Reparent(const CObList& lstWnds, CWnd* pNewParent) {
  CObList copy(10);
  copy.AddTail(const_cast<CObList*>(&lstWnds));
  globalUtils.SetNewParent(copy, pNewParent, TRUE);
}

// Merges another layout beside a pane of this one. With bCopy only the visible part moves, as a
// copied tree, and hidden panes stay with the source manager. Without it the source's own root is
// hung into this tree and changes owner.
BOOL CKitBarContainerManager::AddManagerNextToBar(CKitDockingControlBar* pTargetBar, DWORD dwAlignment,
                                                  CKitBarContainerManager* pManager, BOOL bCopy) {
  if (pManager == nullptr || pManager->m_pRootContainer == nullptr) return FALSE;
  CObList bars(10), sliders(10);
  // The visible windows are collected before anything is moved, since RemoveVisibleBarsAndSliders
  // would leave nothing to collect. The target is then checked in both the tree and the list
  // before either layout is changed.
  pManager->GetVisibleBarsAndSliders(&bars, &sliders);
  BOOL left = FALSE;
  POSITION targetPos = m_lstControlBars.Find(pTargetBar);
  if (FindContainer(pTargetBar, left) == nullptr || targetPos == nullptr) return FALSE;

  CKitBarContainer* node = nullptr;
  if (bCopy) {
    node = pManager->m_pRootContainer->CopyVisiblePart(nullptr);
    node->SetContainerManager(this, TRUE);
    pManager->RemoveVisibleBarsAndSliders();
  } else {
    node = pManager->m_pRootContainer;
  }
  // The windows must be children of this layout's parent before docking, because
  // DockContainerNextToBar positions them in that parent's client coordinates.
  Reparent(bars, m_pParentWnd);
  Reparent(sliders, m_pParentWnd);
  if (!DockContainerNextToBar(pTargetBar, node, dwAlignment)) {
    Reparent(bars, pManager->m_pParentWnd);
    Reparent(sliders, pManager->m_pParentWnd);
    return FALSE;
  }
  const DWORD side = dwAlignment & CBRS_ALIGN_ANY;
  const BOOL before = side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_LEFT;
  // Both directions keep the order of the incoming panes. With target T and panes P, Q, inserting
  // before T each time gives P, Q, T. Inserting after must move on with each pane to give T, P, Q;
  // using the target's position every time would give T, Q, P.
  POSITION at = targetPos;
  for (POSITION pos = bars.GetHeadPosition(); pos != nullptr;) {
    CObject* bar = bars.GetNext(pos);
    if (before)
      m_lstControlBars.InsertBefore(targetPos, bar);
    else
      at = m_lstControlBars.InsertAfter(at, bar);
  }
  for (POSITION pos = sliders.GetHeadPosition(); pos != nullptr;) {
    auto* slider = static_cast<CKitSlider*>(sliders.GetNext(pos));
    m_lstSliders.AddTail(slider);
    slider->SetContainerManager(this);
  }
  // Ownership passes only after docking has worked. The source manager still holds a pointer to
  // this root, so without clearing its flag its destructor would dispose of nodes that now live in
  // this tree.
  if (!bCopy) {
    pManager->m_bDestroyRootContainer = FALSE;
    node->SetContainerManager(this, TRUE);
  }
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitDockingControlBar* bar = AsPane(m_lstControlBars.GetNext(pos));
    bar->EnableGripper(TRUE);
    bar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  m_pRootContainer->UpdateSliderVisibility();
  m_pRootContainer->StoreShares();
  return TRUE;
}

// Moves the visible part of another layout into this one, which must be empty. The dock manager is
// looked up before the lists are cleared, so a refusal leaves both layouts as they were.
BOOL CKitBarContainerManager::AddManager(CKitBarContainerManager* pManager, BOOL bOuterEdge) {
  if (m_pRootContainer == nullptr || pManager == nullptr || pManager->m_pRootContainer == nullptr ||
      !m_pRootContainer->IsEmpty())
    return FALSE;
  CKitDockManager* dockManager = globalUtils.GetDockManager(m_pParentWnd);
  if (dockManager == nullptr) return FALSE;
  m_lstControlBars.RemoveAll();
  m_lstSliders.RemoveAll();
  pManager->GetVisibleBarsAndSliders(&m_lstControlBars, &m_lstSliders);
  pManager->RemoveVisibleBarsAndSliders();
  CKitBarContainer* copy = pManager->m_pRootContainer->CopyVisiblePart(m_pRootContainer);
  // The copied tree goes into the left place of the existing root instead of replacing it, so
  // m_pRootContainer stays the same object for everyone who holds it.
  m_pRootContainer->SetContainer(copy, TRUE);
  copy->SetContainerManager(this, TRUE);
  Reparent(m_lstControlBars, m_pParentWnd);
  Reparent(m_lstSliders, m_pParentWnd);
  for (POSITION pos = m_lstSliders.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitSlider*>(m_lstSliders.GetNext(pos))->SetContainerManager(this);
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitDockingControlBar* bar = AsPane(m_lstControlBars.GetNext(pos));
    // A layout with a default slider is docked at an edge, so its new panes must know that
    // slider's window and take over its alignment. Without one this step does not apply.
    if (m_pDefaultSlider != nullptr) {
      bar->m_hDefaultSlider = m_pDefaultSlider->GetSafeHwnd();
      bar->SetBarAlignment(m_pDefaultSlider->GetCurrentAlignment());
    }
    dockManager->AddControlBar(bar, !bOuterEdge, FALSE, bOuterEdge);
    bar->EnableGripper(TRUE);
  }
  m_pRootContainer->UpdateSliderVisibility();
  m_pRootContainer->StoreShares();
  return TRUE;
}

BOOL CKitBarContainerManager::AddManagerAsTabs(CKitDockingControlBar* pTargetBar, CKitBarContainerManager* pManager) {
  if (pTargetBar == nullptr || pManager == nullptr) return FALSE;
  // The panes are gathered in a separate list first, so the loop does not depend on the source
  // manager's own list while panes are being attached elsewhere.
  CObList panes(10);
  pManager->GetVisibleBarsAndSliders(&panes, nullptr);
  BOOL left = FALSE;
  if (FindContainer(pTargetBar, left) == nullptr || m_lstControlBars.Find(pTargetBar) == nullptr) return FALSE;
  // The first pane makes the target a tabbed bar unless it is one; the
  // others join that tabbed bar.
  CKitDockingControlBar* into = pTargetBar;
  for (POSITION pos = panes.GetHeadPosition(); pos != nullptr;) {
    auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, panes.GetNext(pos));
    if (pane == nullptr) continue;
    CKitDockingControlBar* tabbed = nullptr;
    // With target T and panes A and B, attaching A to T may report a tabbed bar, and B then joins
    // that bar rather than T. A refusal ends the loop, and panes attached before it stay where
    // they are.
    if (pane->AttachToTabWnd(into, DOCK_BY_MOUSE, TRUE, &tabbed) == nullptr) return FALSE;
    if (tabbed != nullptr) into = tabbed;
  }
  return TRUE;
}

// Puts a pane back where it stood before. The remembered container counts only if it is still a
// node of this tree. The steps are to restore the sliders needed, return the pane to the node, and
// then find its old position in the list.
CKitDockingControlBar* CKitBarContainerManager::AddControlBarToRecentContainer(CKitDockingControlBar* pBar,
                                                                              CKitBarContainer* pContainer) {
  if (m_pRootContainer == nullptr || pBar == nullptr || pContainer == nullptr ||
      m_pRootContainer->FindNode(pContainer, CKitBarContainer::BC_FIND_BY_CONTAINER) == nullptr)
    return nullptr;
  // A container that already holds something will be divided in two once the pane is back, so it
  // needs a slider again, made from the rectangle and style it saved.
  if (!pContainer->IsEmpty() && pContainer->GetSlider() == nullptr)
    pContainer->SetSlider(CreateSlider(pContainer->GetSavedSliderRect(), pContainer->GetSavedSliderStyle(), -1));
  // An empty container gets only this one pane and needs no slider itself. Its ancestors below the
  // root may need theirs back, because this side of them is filled again. A saved style of 0 means
  // there is no slider to restore.
  if (pContainer->IsEmpty()) {
    for (CKitBarContainer* node = pContainer->GetParentContainer(); node != nullptr && node != m_pRootContainer;
         node = node->GetParentContainer()) {
      if (node->GetSlider() == nullptr && node->GetSavedSliderStyle() != 0)
        node->SetSlider(CreateSlider(node->GetSavedSliderRect(), node->GetSavedSliderStyle(), -1));
    }
  }
  const BOOL floating = m_pParentWnd != nullptr && m_pParentWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd));
  const CList<HWND, HWND>& order = pBar->GetRecentDockInfo().GetRecentListOfBars(!floating);
  CKitDockingControlBar* placed = pContainer->ReturnBarToRecentPlace(pBar);
  // Any result other than the pane itself, null included, is passed on to the caller, and the list
  // is left alone.
  if (placed != pBar) return placed;
  m_pRootContainer->UpdateSliderVisibility();

  POSITION mine = order.Find(pBar->GetSafeHwnd());
  // Walks back through the saved order to the nearest earlier neighbour still in this layout. If
  // the order was A, B, P, C and B has gone, P is entered after A. If no earlier neighbour is
  // left, or P is not in the saved order, it goes to the head.
  for (POSITION pos = mine; pos != nullptr;) {
    const HWND hwnd = order.GetPrev(pos);
    for (POSITION at = m_lstControlBars.GetHeadPosition(); at != nullptr;) {
      POSITION here = at;
      CKitDockingControlBar* bar = AsPane(m_lstControlBars.GetNext(at));
      if (bar != pBar && bar->GetSafeHwnd() == hwnd) {
        m_lstControlBars.InsertAfter(here, pBar);
        return pBar;
      }
    }
  }
  m_lstControlBars.AddHead(pBar);
  return pBar;
}

// Takes the pane out of the tree and the list but keeps what is needed to bring it back. The
// node's slider is hidden, not destroyed here, since there is nothing left for it to divide.
BOOL CKitBarContainerManager::RemoveControlBar(CKitDockingControlBar* pBar) {
  BOOL left = FALSE;
  CKitBarContainer* node = FindContainer(pBar, left);
  if (node == nullptr) return FALSE;
  node->RemoveControlBarAt(pBar, !left);
  m_pRootContainer->UpdateSliderVisibility();
  if (CKitSlider* slider = node->GetSlider(); slider != nullptr && slider->GetSafeHwnd()) {
    NV_ASSERT(m_lstSliders.Find(slider) != nullptr, "a container's slider is one of the manager's");
    slider->ShowWindow(SW_HIDE);
  }
  if (POSITION pos = m_lstControlBars.Find(pBar); pos != nullptr) {
    // The order is saved while the pane is still in the list, because its own position among the
    // others is what AddControlBarToRecentContainer searches from. Docked and floating layouts
    // keep separate orders, chosen by the parent window.
    CList<HWND, HWND> order(10);
    for (POSITION it = m_lstControlBars.GetHeadPosition(); it != nullptr;)
      order.AddTail(AsPane(m_lstControlBars.GetNext(it))->GetSafeHwnd());
    const BOOL floating = m_pParentWnd != nullptr && m_pParentWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd));
    pBar->GetRecentDockInfo().SaveListOfRecentBars(order, !floating);
    m_lstControlBars.RemoveAt(pos);
  }
  return TRUE;
}

// The new pane takes over the same side of the same node and the same position in the list. When
// the old pane is not in the list, the new one is only appended and the tree is left alone.
BOOL CKitBarContainerManager::ReplaceControlBar(CKitDockingControlBar* pBarOld, CKitDockingControlBar* pBarNew) {
  POSITION pos = m_lstControlBars.Find(pBarOld);
  if (pos == nullptr) {
    m_lstControlBars.AddTail(pBarNew);
    return TRUE;
  }
  BOOL left = FALSE;
  CKitBarContainer* node = FindContainer(pBarOld, left);
  if (node == nullptr) return TRUE;
  node->SetBar(pBarNew, left);
  // The new pane is inserted before the old one is removed, because the old position is the anchor
  // and is no longer valid after RemoveAt.
  m_lstControlBars.InsertAfter(pos, pBarNew);
  m_lstControlBars.RemoveAt(pos);
  return TRUE;
}

void CKitBarContainerManager::StoreRecentDockInfo(CKitDockingControlBar* pBar) {
  BOOL left = FALSE;
  if (CKitBarContainer* node = FindContainer(pBar, left)) node->RememberAsRecentPlace(pBar);
}

// Looks through the whole tree for the pane on a left side first, then on a right side. bLeftBar
// is written only when a node is found, so callers must set it beforehand and test the result
// before using it.
CKitBarContainer* CKitBarContainerManager::FindContainer(CKitDockingControlBar* pBar, BOOL& bLeftBar) const {
  if (m_pRootContainer == nullptr || pBar == nullptr) return nullptr;
  if (CKitBarContainer* node = m_pRootContainer->FindNode(pBar, CKitBarContainer::BC_FIND_BY_LEFT_BAR)) {
    bLeftBar = TRUE;
    return node;
  }
  if (CKitBarContainer* node = m_pRootContainer->FindNode(pBar, CKitBarContainer::BC_FIND_BY_RIGHT_BAR)) {
    bLeftBar = FALSE;
    return node;
  }
  return nullptr;
}

void CKitBarContainerManager::ReleaseEmptyContainers() {
  if (m_pRootContainer != nullptr) m_pRootContainer->ReleaseEmptyNodes();
}

void CKitBarContainerManager::NotifyDefaultSlider() {
  if (m_pDefaultSlider != nullptr) m_pDefaultSlider->OnLayoutEmptied();
}

void CKitBarContainerManager::RemoveInvalidBars() {
  if (m_pRootContainer != nullptr) m_pRootContainer->RemoveUnknownBars();
}

// More than a test: a pane that has neither an id nor a first tab to be found by is also dropped
// from the list. Do not call it while holding that pane's list position. The tree is not changed
// here.
BOOL CKitBarContainerManager::CheckBar(CKitDockingControlBar* pBar) {
  if (pBar != nullptr && ::IsWindow(pBar->GetSafeHwnd()) && pBar->GetDlgCtrlID() != -1) return TRUE;
  // A tabbed bar has no id of its own; it is found again by its first tab.
  if (KitFirstTabID(pBar) != -1) return TRUE;
  if (POSITION pos = m_lstControlBars.Find(pBar)) m_lstControlBars.RemoveAt(pos);
  return FALSE;
}

// ---------------------------------------------------------------- layout and queries

void CKitBarContainerManager::GetWindowRect(CRect& rect) const {
  rect.SetRectEmpty();
  if (m_pRootContainer != nullptr) m_pRootContainer->GetWindowRect(rect);
}

// The batch handle is passed by reference because DeferWindowPos may return a different handle on
// each call, and the caller must end the batch with the latest one.
void CKitBarContainerManager::ResizeBarContainers(CRect rect, HDWP& hdwp) {
  if (m_pRootContainer != nullptr) m_pRootContainer->ResizeContainer(rect, hdwp, TRUE);
}

BOOL CKitBarContainerManager::GetUnusedRect(CRect& rect) const {
  // Every pane and slider counts here, shown or not.
  CRect used(0, 0, 0, 0);
  auto unite = [&used](const CObList& lst) {
    for (POSITION pos = lst.GetHeadPosition(); pos != nullptr;) {
      const auto* wnd = static_cast<const CWnd*>(lst.GetNext(pos));
      // An object whose window has not been created yet has no rectangle to read, so it is left
      // out.
      if (!wnd->GetSafeHwnd()) continue;
      CRect window;
      wnd->GetWindowRect(window);
      used.UnionRect(used, window);
    }
  };
  unite(m_lstControlBars);
  unite(m_lstSliders);
  CRect whole;
  GetWindowRect(whole);
  // SubtractRect cuts only when the used area spans the whole in one direction. With a whole of
  // 400 by 300, a used area of 400 by 250 leaves the strip from 250 to 300, while one of 350 by
  // 250 returns the whole. The result is FALSE when nothing is left.
  return rect.SubtractRect(whole, used);
}

void CKitBarContainerManager::StretchBarContainers(UINT nSide, BOOL bDirection, int nOffset, HDWP& hdwp) {
  if (m_pRootContainer == nullptr) return;
  // Only the left and right sides move along the x axis; any other value is treated as vertical.
  // bDirection sets the sign, so an offset of 10 is passed on as -10 when it is FALSE.
  const BOOL xAxis = nSide == WMSZ_LEFT || nSide == WMSZ_RIGHT;
  // From the first place: its near edge moves, and the slider with it.
  m_pRootContainer->MoveSlider(bDirection ? nOffset : -nOffset, xAxis, FALSE, TRUE, hdwp);
}

// Unlike IsAnyBarVisible, this first brings the sliders into line with the panes, so it can change
// windows and not merely report on them.
BOOL CKitBarContainerManager::CheckVisibility() {
  if (m_pRootContainer != nullptr) m_pRootContainer->UpdateSliderVisibility();
  return IsAnyBarVisible();
}

BOOL CKitBarContainerManager::IsAnyBarVisible() const {
  return m_pRootContainer != nullptr && m_pRootContainer->IsVisible();
}

void CKitBarContainerManager::GetMinSize(CSize& size) const {
  size = CSize(0, 0);
  if (m_pRootContainer != nullptr) m_pRootContainer->GetMinSize(size);
}

int CKitBarContainerManager::GetVisibleBarCount() const {
  int count = 0;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;)
    if (HasVisibleStyle(AsPane(m_lstControlBars.GetNext(pos)))) ++count;
  return count;
}

void CKitBarContainerManager::EnableGrippers(BOOL bEnable) {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;)
    AsPane(m_lstControlBars.GetNext(pos))->EnableGripper(bEnable);
}

void CKitBarContainerManager::HideAll() {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;)
    AsPane(m_lstControlBars.GetNext(pos))->ShowWindow(SW_HIDE);
  for (POSITION pos = m_lstSliders.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitSlider*>(m_lstSliders.GetNext(pos))->ShowWindow(SW_HIDE);
}

BOOL CKitBarContainerManager::CanAnyBarFloat() const {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;)
    if (AsPane(m_lstControlBars.GetNext(pos))->CanFloat()) return TRUE;
  return FALSE;
}

BOOL CKitBarContainerManager::AnyBarAllowsInsertBefore() const {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;)
    if (AsPane(m_lstControlBars.GetNext(pos))->AllowsInsertBefore()) return TRUE;
  return FALSE;
}

// An empty layout gives TRUE here, since no pane refuses, whereas CanAnyBarFloat and
// AnyBarAllowsInsertBefore give FALSE for it.
BOOL CKitBarContainerManager::CanAllBarsBeAttached() const {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;)
    if (!AsPane(m_lstControlBars.GetNext(pos))->CanBeAttached()) return FALSE;
  return TRUE;
}

CKitDockingControlBar* CKitBarContainerManager::GetFirstControlBar() const {
  return m_lstControlBars.IsEmpty() ? nullptr : AsPane(m_lstControlBars.GetHead());
}

CKitDockingControlBar* CKitBarContainerManager::GetFirstVisibleBar() const {
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitDockingControlBar* bar = AsPane(m_lstControlBars.GetNext(pos));
    if (HasVisibleStyle(bar)) return bar;
  }
  return nullptr;
}

// Finds the pane under a screen point, testing each pane's tabs, then its caption, then its inner
// area. bIsTabArea is reset here, but bCaption is written only on some paths, so the caller must
// initialise it.
CKitDockingControlBar* CKitBarContainerManager::ControlBarFromPoint(CPoint point, int nSensitivity, BOOL bExactBar,
                                                                    BOOL& bIsTabArea, BOOL& bCaption) {
  bIsTabArea = FALSE;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitDockingControlBar* bar = AsPane(m_lstControlBars.GetNext(pos));
    CRect window, tabTop, tabBottom;
    bar->GetWindowRect(window);
    bar->GetTabArea(tabTop, tabBottom);
    if (tabTop.PtInRect(point) || tabBottom.PtInRect(point)) {
      bIsTabArea = TRUE;
      return bar;
    }
    if (bar->HitTest(point, TRUE) == HTCAPTION) {
      bCaption = TRUE;
      return bar;
    }
    // The caption and the lower tab strip were tested above, so they are cut away and only the
    // inner area is left for the edge test.
    window.top += bar->GetCaptionHeight();
    window.bottom -= tabBottom.Height();
    if (!window.PtInRect(point)) continue;
    CKitDockManager* dockManager = globalUtils.GetDockManager(bar->GetParent());
    // While smart docking runs, any point of the inner area counts as a hit and no edge band is
    // needed. Marker 8 sets bCaption, markers 4 to 7 clear it, and other values leave it as it
    // was.
    if (dockManager != nullptr && dockManager->IsSmartDockingStarted()) {
      const int marker = dockManager->GetHighlightedMarker();
      if (marker >= 4 && marker <= 8) bCaption = marker == 8;
      return bar;
    }
    // Only a band along the edge counts as a hit. With an inner area of 200 by 100 at the origin
    // and a sensitivity of 10, (5, 50) hits while (100, 50) passes on to the next pane. A
    // sensitivity of 0 makes the whole area count.
    CRect deep = window;
    deep.DeflateRect(nSensitivity, nSensitivity);
    if (nSensitivity == 0 || !deep.PtInRect(point)) return bar;
  }
  // The second pass accepts points up to nSensitivity outside a pane, and also those deep inside
  // that the first pass let go. Where the enlarged rectangles overlap, the earlier pane in the
  // list wins.
  if (bExactBar) return nullptr;
  for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
    CKitDockingControlBar* bar = AsPane(m_lstControlBars.GetNext(pos));
    CRect window;
    bar->GetWindowRect(window);
    window.InflateRect(nSensitivity, nSensitivity);
    if (window.PtInRect(point)) return bar;
  }
  return nullptr;
}

BOOL CKitBarContainerManager::BarFromMiniFrameCaption(CPoint point, CKitDockingControlBar*& pBar) {
  pBar = nullptr;
  auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, m_pParentWnd);
  // The caption of a floating frame can stand for a pane only when there is no more than one
  // visible pane to choose. With none visible, pBar stays null and the result is FALSE.
  if (mini == nullptr || GetVisibleBarCount() >= 2)
    return FALSE;
  CRect caption;
  mini->GetCaptionRect(caption);
  CRect border;
  mini->CalcBorderSize(border);
  CPoint pt = point;
  mini->ScreenToClient(&pt);
  // A point on the caption has a negative client y, so it is shifted by the caption and border
  // heights before the test. With a caption of 20 and a border of 4, a point 10 above the client
  // area gets y = 14.
  pt.Offset(border.left, mini->GetCaptionHeight() + border.top);
  if (caption.PtInRect(pt)) pBar = GetFirstVisibleBar();
  return pBar != nullptr;
}

CKitDockingControlBar* CKitBarContainerManager::FindTabbedBarByTabId(UINT nID) {
  return m_pRootContainer != nullptr ? m_pRootContainer->FindTabbedBarByTabID(nID) : nullptr;
}

int CKitBarContainerManager::GetContainerCount() const {
  return m_pRootContainer != nullptr ? m_pRootContainer->GetNodeCount() : 0;
}

BOOL CKitBarContainerManager::IsAutoHideMode() const {
  return m_pDefaultSlider != nullptr && m_pDefaultSlider->IsAutoHideMode();
}

int CKitBarContainerManager::GetTotalRefCount() const {
  return m_pRootContainer != nullptr ? m_pRootContainer->GetTotalRefCount() : 0;
}

// Either list may be null when that kind is not wanted. Results are appended without clearing, so
// callers pass empty lists. The list order is kept.
void CKitBarContainerManager::GetVisibleBarsAndSliders(CObList* plstBars, CObList* plstSliders) const {
  if (plstBars != nullptr)
    for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
      CObject* bar = m_lstControlBars.GetNext(pos);
      if (HasVisibleStyle(static_cast<CWnd*>(bar))) plstBars->AddTail(bar);
    }
  if (plstSliders != nullptr)
    for (POSITION pos = m_lstSliders.GetHeadPosition(); pos != nullptr;) {
      CObject* slider = m_lstSliders.GetNext(pos);
      if (HasVisibleStyle(static_cast<CWnd*>(slider))) plstSliders->AddTail(slider);
    }
}

void CKitBarContainerManager::RemoveVisibleBarsAndSliders() {
  for (CObList* list : {&m_lstControlBars, &m_lstSliders}) {
    for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
      // The position is remembered before GetNext moves on, so removing the entry does not disturb
      // the walk. Only the list entries go; the windows and the tree stay.
      POSITION here = pos;
      if (HasVisibleStyle(static_cast<CWnd*>(list->GetNext(pos)))) list->RemoveAt(here);
    }
  }
}

// ---------------------------------------------------------------- saved layout

CKitDockManager* CKitBarContainerManager::GetLoadingDockManager() const {
  if (m_pDefaultSlider != nullptr) return globalUtils.GetDockManager(m_pDefaultSlider->m_pParentForLoad);
  if (m_pParentWnd != nullptr && m_pParentWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd)))
    return globalUtils.GetDockManager(static_cast<CKitMiniFrameWnd*>(m_pParentWnd)->GetOwnerFrame());
  return nullptr;
}

int CKitBarContainerManager::ReadCount(CArchive& ar, int nMinBytesEach) {
  int count = 0;
  ar >> count;
  ULONGLONG left = 0;
  // A damaged count must not drive a long loop. With 4 bytes per entry, a count of 1000 needs 4000
  // bytes and is refused if only 100 are left. The product is formed in 64 bits so that it cannot
  // overflow an int. If the remaining length is not known, only the sign is checked.
  if (count < 0 || (ar.GetBytesLeft(&left) && static_cast<ULONGLONG>(count) * static_cast<ULONGLONG>(nMinBytesEach) > left))
    AfxThrowArchiveException(CArchiveException::genericException);
  return count;
}

// The format is the container tree, then a count, then one entry per pane. Reading must keep this
// order, because the panes found by id are put into the nodes that the tree has just created.
void CKitBarContainerManager::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ReleaseEmptyContainers();
    if (m_pRootContainer != nullptr) {
      m_pRootContainer->Serialize(ar);
    } else {
      // Without a root an empty node is still written, since the reading side always expects a
      // tree before the count.
      CKitBarContainer empty(this);
      empty.Serialize(ar);
    }
    // Only panes that can be found again by id are counted and written.
    CObList written(10);
    for (POSITION pos = m_lstControlBars.GetHeadPosition(); pos != nullptr;) {
      CKitDockingControlBar* bar = AsPane(m_lstControlBars.GetNext(pos));
      if (bar->GetSafeHwnd() && (bar->GetDlgCtrlID() != -1 || KitFirstTabID(bar) != -1))
        written.AddTail(bar);
    }
    // The count is taken from the filtered list, so it matches the entries that follow. Counting
    // skipped panes as well would make the reader run past the end of them.
    ar << static_cast<int>(written.GetCount());
    for (POSITION pos = written.GetHeadPosition(); pos != nullptr;) {
      CKitDockingControlBar* bar = AsPane(written.GetNext(pos));
      // A tabbed bar is found again by its first tab.
      if (bar->GetDlgCtrlID() == -1)
        ar << -1 << KitFirstTabID(bar);
      else
        ar << static_cast<int>(bar->GetDlgCtrlID());
    }
    return;
  }
  if (m_pRootContainer == nullptr) m_pRootContainer = NewContainer();
  m_pRootContainer->Serialize(ar);
  CKitDockManager* dockManager = GetLoadingDockManager();
  if (dockManager == nullptr) AfxThrowArchiveException(CArchiveException::genericException);
  // An entry is at least one 4-byte id, which gives the lower bound for the size check.
  const int count = ReadCount(ar, 4);
  for (int i = 0; i < count; ++i) {
    int id = 0;
    ar >> id;
    // A plain id is written only when it is not -1, so -1 can mark an entry of two numbers. The
    // second must be read even if no tabbed bar matches it, or the next entry would start in the
    // wrong place.
    if (id == -1) {
      // A tabbed bar found by the id of its first tab's pane.
      int tabID = 0;
      ar >> tabID;
      if (CKitDockingControlBar* tabbed = FindTabbedBarByTabId(static_cast<UINT>(tabID))) AddBarToList(tabbed);
      continue;
    }
    auto* bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, dockManager->FindControlBarById(static_cast<UINT>(id), TRUE));
    // An id for which the application has no pane is skipped, and the rest of the layout still
    // loads.
    if (bar == nullptr) continue;
    // One pane stands in one place of one layout.
    if (m_lstControlBars.Find(bar) != nullptr) AfxThrowArchiveException(CArchiveException::genericException);
    m_lstControlBars.AddTail(bar);
    m_pRootContainer->SetBarByID(static_cast<UINT>(id), bar);
  }
}

// Sliders that come in through AdoptLoadedSlider are only listed, and their windows are made here.
// The parent must be set before CreateLoadedWindow. A failure does not stop the loop, so the other
// sliders still get their windows and the result reports whether all succeeded.
BOOL CKitBarContainerManager::CreateLoadedSliders() {
  BOOL all = TRUE;
  for (POSITION pos = m_lstSliders.GetHeadPosition(); pos != nullptr;) {
    auto* slider = static_cast<CKitSlider*>(m_lstSliders.GetNext(pos));
    slider->m_pParentForLoad = m_pParentWnd;
    if (!slider->CreateLoadedWindow()) all = FALSE;
  }
  return all;
}

// Only enters the slider in the list. Unlike CreateSlider it neither makes a window nor sets the
// slider's manager.
void CKitBarContainerManager::AdoptLoadedSlider(CKitSlider* pSlider) { m_lstSliders.AddTail(pSlider); }
