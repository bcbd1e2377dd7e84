// The container tree of the resizable layout: how a node divides its
// rectangle between its two parts, how panes enter and leave it, how nodes
// collapse, and how a slider drag moves the split.
#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitdockmanager.h"
#include "kittabhost.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kitdockingcontrolbar.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kitslider.h"
#include <win/assert.h>

// Gives the class run-time type data and a CreateObject function, the means by which NewNode makes
// nodes of whatever class the manager names. It requires a constructor that can be called with no
// arguments.
IMPLEMENT_DYNCREATE(CKitBarContainer, CObject)

namespace {

// Geometry along the split axis: the height of a top/bottom split, the width
// of a left/right one.
int Ext(const CRect& r, BOOL horz) { return horz ? r.Height() : r.Width(); }
// Answers a reference, so callers assign to it to move that edge. Near is the top or left edge,
// far the bottom or right one; one set of layout steps thus serves both directions of split.
LONG& NearEdge(CRect& r, BOOL horz) { return horz ? r.top : r.left; }
LONG& FarEdge(CRect& r, BOOL horz) { return horz ? r.bottom : r.right; }

// The slider beside a part: after it (on its far side) or before it.
CRect SliderBeside(const CRect& rectPart, BOOL bHorz, BOOL bAfter, int nThickness) {
  // The slider starts as a copy of the part, so it keeps the part's full length across the split;
  // just its two edges along the axis are set. For a part spanning 0 to 120 and a thickness of 4,
  // the slider gets 120 to 124 when it stands after and -4 to 0 when it stands before.
  CRect part = rectPart;
  CRect slider = rectPart;
  if (bAfter) {
    NearEdge(slider, bHorz) = FarEdge(part, bHorz);
    FarEdge(slider, bHorz) = NearEdge(slider, bHorz) + nThickness;
  } else {
    FarEdge(slider, bHorz) = NearEdge(part, bHorz);
    NearEdge(slider, bHorz) = FarEdge(slider, bHorz) - nThickness;
  }
  return slider;
}

// The counterpart of Ext for sizes: the component of a size that lies along the split axis.
int Along(const CSize& s, BOOL horz) { return horz ? s.cy : s.cx; }

// Grows a bounding rectangle step by step. An empty r adds nothing, and the first non-empty one
// replaces an empty start value. A rectangle with zero width or zero height counts as empty here,
// even when its other side is not zero.
void Unite(CRect& into, const CRect& r) {
  if (r.IsRectEmpty()) return;
  if (into.IsRectEmpty())
    into = r;
  else
    into.UnionRect(&into, &r);
}

// Reads the window's own style bit. Unlike IsWindowVisible it takes no account of hidden parents,
// so a bar inside a hidden frame still counts as shown.
BOOL HasVisibleStyle(const CWnd* wnd) {
  return wnd != nullptr && wnd->GetSafeHwnd() != nullptr && (wnd->GetStyle() & WS_VISIBLE) != 0;
}

// Answers screen coordinates. A null pointer or an object without a window gives an all-zero
// rectangle, which Unite then ignores.
CRect WindowRectOf(const CWnd* wnd) {
  CRect r(0, 0, 0, 0);
  if (wnd != nullptr && wnd->GetSafeHwnd()) wnd->GetWindowRect(r);
  return r;
}

// A missing bar asks for no room: the answer is then 0 by 0, so callers can add or compare it
// without a check.
CSize MinSizeOf(const CKitDockingControlBar* bar) {
  CSize size(0, 0);
  if (bar != nullptr) bar->GetMinSize(size);
  return size;
}

// One list shared by all nodes, made on first use. It holds nodes that have left their tree but
// are not deleted yet, and RemoveAll is where they are deleted.
CObList& ReleasedList() {
  static CObList list(10);
  return list;
}

}  // namespace

// ---------------------------------------------------------------- released nodes

void CKitReleasedContainerList::Add(CKitBarContainer* pContainer) {
  // A second Add of the same node is ignored. Without that test the node would stand in the list
  // twice and RemoveAll would delete it twice.
  if (pContainer == nullptr || ReleasedList().Find(pContainer) != nullptr) return;
  ReleasedList().AddTail(pContainer);
}

// The const cast is there because the list stores non-const pointers; the node itself is not
// touched.
BOOL CKitReleasedContainerList::Contains(const CKitBarContainer* pContainer) {
  return ReleasedList().Find(const_cast<CKitBarContainer*>(pContainer)) != nullptr;
}

INT_PTR CKitReleasedContainerList::GetCount() { return ReleasedList().GetCount(); }

// A node leaves the list before its destructor runs. That destructor may pass remembered children
// to DisposeNode, which adds them here, so the loop tests for emptiness anew each time and picks
// those up as well.
void CKitReleasedContainerList::RemoveAll() {
  while (!ReleasedList().IsEmpty()) delete static_cast<CKitBarContainer*>(ReleasedList().RemoveHead());
}

// Takes a whole subtree out of use. A node nobody counts a reference to is deleted, and its
// destructor handles its children the same way. A node with references left must stay a valid
// object, so it is stripped of its links and put in the released list.
void CKitBarContainer::DisposeNode(CKitBarContainer* node) {
  if (node == nullptr) return;
  if (node->GetRefCount() <= 0) {
    delete node;
    return;
  }
  // Still remembered: it leaves the tree empty and waits for the exit.
  DisposeNode(node->GetLeftContainer());
  // The children go first, while the node still points to them; the calls below clear those
  // pointers.
  DisposeNode(node->GetRightContainer());
  node->SetContainer(nullptr, TRUE);
  node->SetContainer(nullptr, FALSE);
  node->SetBar(nullptr, TRUE);
  node->SetBar(nullptr, FALSE);
  node->SetSlider(nullptr);
  node->SetParentContainer(nullptr);
  node->SetContainerManager(nullptr, FALSE);
  // With this flag set, a later Release that brings the count to zero does not enter Collapse
  // again, since the node has no place in a tree left to give up.
  node->m_bReleased = TRUE;
  CKitReleasedContainerList::Add(node);
}

// ---------------------------------------------------------------- life

CKitBarContainer::CKitBarContainer(CKitBarContainerManager* pManager, CKitDockingControlBar* pLeftBar,
                                   CKitDockingControlBar* pRightBar, CKitSlider* pSlider)
    : m_pBarLeft(pLeftBar), m_pBarRight(pRightBar), m_pSlider(pSlider), m_pContainerManager(pManager) {}

// A node owns its children and its inner slider, but not its bars, which are left alone here. A
// default slider is left alone too.
CKitBarContainer::~CKitBarContainer() {
  DisposeNode(m_pLeftContainer);
  DisposeNode(m_pRightContainer);
  m_pLeftContainer = m_pRightContainer = nullptr;
  if (m_pSlider != nullptr && !m_pSlider->IsDefault()) {
    // A slider read from a saved layout that never got its window is only an
    // object; one with a window deletes itself when the window goes.
    if (m_pSlider->GetSafeHwnd()) {
      m_pSlider->DestroyWindow();
    } else {
      // The manager has to forget the slider before it is deleted, or it would keep a pointer to
      // freed memory.
      if (m_pContainerManager != nullptr) m_pContainerManager->RemoveSlider(m_pSlider);
      delete m_pSlider;
    }
  }
  m_pSlider = nullptr;
  m_bReleased = TRUE;
  m_lstLeftTabIDs.RemoveAll();
  m_lstRightTabIDs.RemoveAll();
}

// Makes a node of the class the manager asks for, so a tree of derived nodes grows by nodes of its
// own kind. Without a manager, or when it names no class, a plain node is made.
CKitBarContainer* CKitBarContainer::NewNode() const {
  CRuntimeClass* rtc = m_pContainerManager != nullptr ? m_pContainerManager->GetContainerRTC() : nullptr;
  if (rtc != nullptr) {
    auto* node = static_cast<CKitBarContainer*>(rtc->CreateObject());
    // CreateObject passes no constructor arguments, so the manager is set afterwards. The new node
    // has no children yet, hence no deep set.
    node->SetContainerManager(m_pContainerManager, FALSE);
    return node;
  }
  return new CKitBarContainer(m_pContainerManager);
}

// ---------------------------------------------------------------- queries

BOOL CKitBarContainer::IsAutoHideLayout() const {
  return m_pContainerManager != nullptr && m_pContainerManager->IsAutoHideMode();
}

// Decides whether a bar takes part in measuring. It needs a window in either case; the visible
// style is waived in an auto-hide layout, where hidden bars are measured too.
BOOL CKitBarContainer::BarCounts(const CKitDockingControlBar* pBar) const {
  return pBar != nullptr && pBar->GetSafeHwnd() != nullptr && (HasVisibleStyle(pBar) || IsAutoHideLayout());
}

// The same test for a child node, which counts when something below it is visible or when the
// layout is an auto-hide one.
BOOL CKitBarContainer::NodeCounts(const CKitBarContainer* pNode) const {
  return pNode != nullptr && (pNode->IsVisible() || IsAutoHideLayout());
}

int CKitBarContainer::SliderThickness() const { return m_pSlider != nullptr ? m_pSlider->GetThickness() : 0; }

CWnd* CKitBarContainer::LayoutWnd() const {
  return m_pContainerManager != nullptr ? m_pContainerManager->GetParentWnd() : nullptr;
}

// Window rectangles are measured on screen, while ResizeContainer expects coordinates of the
// layout's parent window. Without such a window the rectangle stays as it was.
void CKitBarContainer::ToClient(CRect& rect) const {
  if (CWnd* wnd = LayoutWnd(); wnd != nullptr && wnd->GetSafeHwnd()) wnd->ScreenToClient(rect);
}

// Answers the bounding rectangle, on screen, of the parts that count. The slider is not measured
// itself, but the union covers the gap it fills between two parts. If nothing counts, the
// rectangle is empty.
void CKitBarContainer::GetWindowRect(CRect& rect, BOOL bIgnoreVisibility) const {
  rect.SetRectEmpty();
  for (const CKitDockingControlBar* bar : {m_pBarLeft, m_pBarRight}) {
    if (bar == nullptr || !bar->GetSafeHwnd() || !(bIgnoreVisibility || BarCounts(bar))) continue;
    CRect r = WindowRectOf(bar);
    // A bar with no width or height yet is measured at its minimum. Left at zero it would be an
    // empty rectangle to Unite and drop out of the result.
    const CSize minimum = MinSizeOf(bar);
    if (r.Width() == 0) r.right = r.left + minimum.cx;
    if (r.Height() == 0) r.bottom = r.top + minimum.cy;
    Unite(rect, r);
  }
  for (const CKitBarContainer* node : {m_pLeftContainer, m_pRightContainer}) {
    if (node == nullptr || !(node->IsVisible() || bIgnoreVisibility || IsAutoHideLayout())) continue;
    CRect r;
    // bIgnoreVisibility holds for this node's own bars and for taking in its child nodes; inside a
    // child the normal visibility rules apply again.
    node->GetWindowRect(r, FALSE);
    Unite(rect, r);
  }
}

// Works bottom up: the minimums of bars and child nodes are gathered first, then combined
// according to whether the slider counts.
void CKitBarContainer::GetMinSize(CSize& size) const {
  size = CSize(0, 0);
  CSize parts[4] = {CSize(0, 0), CSize(0, 0), CSize(0, 0), CSize(0, 0)};
  if (BarCounts(m_pBarLeft)) parts[0] = MinSizeOf(m_pBarLeft);
  if (BarCounts(m_pBarRight)) parts[1] = MinSizeOf(m_pBarRight);
  if (NodeCounts(m_pLeftContainer)) m_pLeftContainer->GetMinSize(parts[2]);
  if (NodeCounts(m_pRightContainer)) m_pRightContainer->GetMinSize(parts[3]);
  // With a slider the parts stand in a row: sizes along the axis add up together with the slider,
  // and across it the largest one decides. Left and right parts of 50 by 80 and 70 by 60 with a
  // slider 4 wide give 50 + 70 + 4 = 124 by 80.
  if (m_pSlider != nullptr && (HasVisibleStyle(m_pSlider) || IsAutoHideLayout())) {
    const BOOL horz = IsHorizontal();
    int along = SliderThickness(), across = 0;
    for (const CSize& part : parts) {
      along += Along(part, horz);
      across = std::max(across, horz ? static_cast<int>(part.cx) : static_cast<int>(part.cy));
    }
    size = horz ? CSize(across, along) : CSize(along, across);
    return;
  }
  // Without a slider that counts, the parts are not stacked. The larger of the two bars' sizes
  // applies, unless a child node is visible, whose minimum then replaces it; a visible right node
  // has the last word.
  size.cx = std::max(parts[0].cx, parts[1].cx);
  size.cy = std::max(parts[0].cy, parts[1].cy);
  if (m_pLeftContainer != nullptr && m_pLeftContainer->IsVisible()) size = parts[2];
  if (m_pRightContainer != nullptr && m_pRightContainer->IsVisible()) size = parts[3];
}

// The minimum of one side alone, with no slider added. Should a side hold both a bar and a node,
// the larger width and the larger height are taken separately.
void CKitBarContainer::PartMinSize(BOOL bLeft, CSize& size) const {
  size = CSize(0, 0);
  const CKitDockingControlBar* bar = PartBar(bLeft);
  const CKitBarContainer* node = PartNode(bLeft);
  if (BarCounts(bar)) size = MinSizeOf(bar);
  if (NodeCounts(node)) {
    CSize nodeMin;
    node->GetMinSize(nodeMin);
    size.cx = std::max(size.cx, nodeMin.cx);
    size.cy = std::max(size.cy, nodeMin.cy);
  }
}

void CKitBarContainer::GetLeftPartMinSize(CSize& size) const { PartMinSize(TRUE, size); }

void CKitBarContainer::GetRightPartMinSize(CSize& size) const { PartMinSize(FALSE, size); }

// A node without children answers -1, and a parent takes the largest answer below it. Nothing in
// this class raises the value above -1.
int CKitBarContainer::GetResizeStep() const {
  int step = -1;
  for (const CKitBarContainer* node : {m_pLeftContainer, m_pRightContainer})
    if (node != nullptr) step = std::max(step, node->GetResizeStep());
  return step;
}

// Emptiness is about held bars, not about visibility: a tree whose bars are all hidden is not
// empty. Child nodes that hold no bars do not make their parent non-empty.
BOOL CKitBarContainer::IsEmpty() const {
  return m_pBarLeft == nullptr && m_pBarRight == nullptr &&
         (m_pLeftContainer == nullptr || m_pLeftContainer->IsEmpty()) &&
         (m_pRightContainer == nullptr || m_pRightContainer->IsEmpty());
}

// A part is vacant when it has neither a bar nor a non-empty node. With bCheckVisibility, a bar or
// node that is not visible counts as absent too, so the other part may be given the whole
// rectangle.
BOOL CKitBarContainer::IsLeftPartVacant(BOOL bCheckVisibility) const {
  const BOOL noBar = m_pBarLeft == nullptr || (bCheckVisibility && !HasVisibleStyle(m_pBarLeft));
  const BOOL noNode = m_pLeftContainer == nullptr || m_pLeftContainer->IsEmpty() ||
                      (bCheckVisibility && !m_pLeftContainer->IsVisible());
  return noBar && noNode;
}

BOOL CKitBarContainer::IsRightPartVacant(BOOL bCheckVisibility) const {
  const BOOL noBar = m_pBarRight == nullptr || (bCheckVisibility && !HasVisibleStyle(m_pBarRight));
  const BOOL noNode = m_pRightContainer == nullptr || m_pRightContainer->IsEmpty() ||
                      (bCheckVisibility && !m_pRightContainer->IsVisible());
  return noBar && noNode;
}

BOOL CKitBarContainer::IsVisible() const {
  return HasVisibleStyle(m_pBarLeft) || HasVisibleStyle(m_pBarRight) ||
         (m_pLeftContainer != nullptr && m_pLeftContainer->IsVisible()) ||
         (m_pRightContainer != nullptr && m_pRightContainer->IsVisible());
}

// A node whose slider has moved to a copy still answers the old direction, which CopyVisiblePart
// saved before handing the slider over.
BOOL CKitBarContainer::IsHorizontal() const {
  return m_pSlider != nullptr ? m_pSlider->IsHorizontal() : m_bSavedSliderHorz;
}

// Searches this node first, then the left subtree, then the right one, and answers the first
// match. The null tests on the members keep a null pObject from matching an empty place.
CKitBarContainer* CKitBarContainer::FindNode(const CObject* pObject, int nKind) {
  switch (nKind) {
    case BC_FIND_BY_LEFT_BAR:
      if (m_pBarLeft != nullptr && m_pBarLeft == pObject) return this;
      break;
    case BC_FIND_BY_RIGHT_BAR:
      if (m_pBarRight != nullptr && m_pBarRight == pObject) return this;
      break;
    case BC_FIND_BY_SLIDER:
      if (m_pSlider != nullptr && m_pSlider == pObject) return this;
      break;
    // Any other kind compares the node itself, as MakeRoomForNode uses it to learn whether a node
    // lies below one of its children.
    default:
      if (this == pObject) return this;
      break;
  }
  for (CKitBarContainer* node : {m_pLeftContainer, m_pRightContainer})
    if (node != nullptr)
      if (CKitBarContainer* found = node->FindNode(pObject, nKind)) return found;
  return nullptr;
}

int CKitBarContainer::GetNodeCount() const {
  int count = 1;
  for (const CKitBarContainer* node : {m_pLeftContainer, m_pRightContainer})
    if (node != nullptr) count += node->GetNodeCount();
  return count;
}

// Sums the references of the whole subtree, so the answer can be above zero although this node's
// own count is zero.
int CKitBarContainer::GetTotalRefCount() const {
  int count = m_nRefCount;
  for (const CKitBarContainer* node : {m_pLeftContainer, m_pRightContainer})
    if (node != nullptr) count += node->GetTotalRefCount();
  return count;
}

CList<UINT, UINT>* CKitBarContainer::GetTabIDList(const CKitDockingControlBar* pBar) {
  // This test has to come first: a null pBar would otherwise equal an empty left or right place
  // and be given that place's list.
  if (pBar == nullptr) return nullptr;
  if (pBar == m_pBarLeft) return &m_lstLeftTabIDs;
  if (pBar == m_pBarRight) return &m_lstRightTabIDs;
  return nullptr;
}

// Looks in the tab id lists filled while a layout is read. The answer can be null even on a match,
// when the place whose list holds the id has no bar at that time.
CKitDockingControlBar* CKitBarContainer::FindTabbedBarByTabID(UINT nID) {
  if (m_lstLeftTabIDs.Find(nID) != nullptr) return m_pBarLeft;
  if (m_lstRightTabIDs.Find(nID) != nullptr) return m_pBarRight;
  for (CKitBarContainer* node : {m_pLeftContainer, m_pRightContainer})
    if (node != nullptr)
      if (CKitDockingControlBar* found = node->FindTabbedBarByTabID(nID)) return found;
  return nullptr;
}

// ---------------------------------------------------------------- changes

void CKitBarContainer::SetBar(CKitDockingControlBar* pBar, BOOL bLeft) { (bLeft ? m_pBarLeft : m_pBarRight) = pBar; }

// Links both ways: the child learns its new parent. The node that stood there before is neither
// deleted nor unlinked, so a caller replacing one has to deal with it.
void CKitBarContainer::SetContainer(CKitBarContainer* pContainer, BOOL bLeft) {
  (bLeft ? m_pLeftContainer : m_pRightContainer) = pContainer;
  if (pContainer != nullptr) pContainer->m_pParentContainer = this;
}

// With bDeep the whole subtree gets the manager, which a subtree needs when it passes from one
// layout to another. DisposeNode passes FALSE because it has dealt with the children already.
void CKitBarContainer::SetContainerManager(CKitBarContainerManager* pManager, BOOL bDeep) {
  m_pContainerManager = pManager;
  if (!bDeep) return;
  for (CKitBarContainer* node : {m_pLeftContainer, m_pRightContainer})
    if (node != nullptr) node->SetContainerManager(pManager, TRUE);
}

// Splits the place of a bar that is already in this tree. pContainer must hold that bar, on the
// side bUseLeftBar names, next to the newcomer. If a node holds A and B, inserting a node with A
// and C in place of A gives (A, C) and B.
BOOL CKitBarContainer::InsertContainer(CKitBarContainer* pContainer, BOOL bUseLeftBar) {
  // Two nodes that both lack a slider compare equal here as well, so such an insert is refused
  // like one that shares the same slider.
  if (pContainer == nullptr || pContainer->m_pSlider == m_pSlider) return FALSE;
  CKitDockingControlBar* key = bUseLeftBar ? pContainer->m_pBarLeft : pContainer->m_pBarRight;
  if (key == nullptr) return FALSE;
  CKitBarContainer* holder = FindNode(key, BC_FIND_BY_LEFT_BAR);
  if (holder == nullptr) holder = FindNode(key, BC_FIND_BY_RIGHT_BAR);
  if (holder == nullptr) return FALSE;
  // The holder gives up its direct pointer to the bar, which from now on is reached through the
  // inserted node.
  holder->AttachContainer(pContainer);
  return TRUE;
}

// The bar both nodes have in common tells which side is replaced. If the left bar is not that one,
// the right side is taken without a further check, so the caller must have made sure that the bar
// is here, as InsertContainer does.
void CKitBarContainer::AttachContainer(CKitBarContainer* pContainer) {
  const BOOL left = m_pBarLeft != nullptr &&
                    (m_pBarLeft == pContainer->m_pBarLeft || m_pBarLeft == pContainer->m_pBarRight);
  if (left) {
    m_pBarLeft = nullptr;
    SetContainer(pContainer, TRUE);
  } else {
    m_pBarRight = nullptr;
    SetContainer(pContainer, FALSE);
  }
}

// Answers the node the bar was taken from, or null when the bar is not in this tree. The node
// stays in the tree even if it is now empty; Release and ReleaseEmptyNodes are what collapse it.
CKitBarContainer* CKitBarContainer::RemoveControlBar(CKitDockingControlBar* pBar) {
  if (CKitBarContainer* node = FindNode(pBar, BC_FIND_BY_LEFT_BAR)) return node->RemoveControlBarAt(pBar, FALSE);
  if (CKitBarContainer* node = FindNode(pBar, BC_FIND_BY_RIGHT_BAR)) return node->RemoveControlBarAt(pBar, TRUE);
  return nullptr;
}

CKitBarContainer* CKitBarContainer::RemoveControlBarAt(CKitDockingControlBar* pBar, BOOL bRight) {
  NV_ASSERT(pBar == (bRight ? m_pBarRight : m_pBarLeft), "the bar is the one in the named place");
  // The place is measured before the bar is taken out, because afterwards GetWindowRect would
  // cover just the remaining part. The screen copy serves ResizeToRect, the client copy
  // ResizeContainer.
  CRect screen;
  GetWindowRect(screen);
  CRect current = screen;
  ToClient(current);
  const CRect removed = WindowRectOf(pBar);
  HDWP hdwp = ::BeginDeferWindowPos(10);

  (bRight ? m_pBarRight : m_pBarLeft) = nullptr;
  // PartBar and PartNode expect bLeft, so passing bRight names the opposite side: for a bar
  // removed on the right, TRUE yields the left part, the one that inherits the room.
  CKitDockingControlBar* otherBar = PartBar(bRight);
  CKitBarContainer* otherNode = PartNode(bRight);
  if (otherBar != nullptr) {
    if (!screen.IsRectEmpty()) otherBar->ResizeToRect(screen);
  } else if (otherNode != nullptr && !otherNode->IsEmpty()) {
    if (!current.IsRectEmpty()) otherNode->ResizeContainer(current, hdwp, TRUE);
  } else if (m_pParentContainer != nullptr) {
    // The room goes to the nearest ancestor that still shows something.
    CKitBarContainer* ancestor = m_pParentContainer;
    while (ancestor != nullptr && ancestor->IsEmpty()) ancestor = ancestor->m_pParentContainer;
    // The bar's pointer is cleared by now, so this node counts as empty in the search above. An
    // ancestor without a slider has no split to shift, and nothing is moved then.
    if (ancestor != nullptr && ancestor->m_pSlider != nullptr) {
      const BOOL horz = ancestor->IsHorizontal();
      const int d = 2 * Ext(removed, horz) + 2 + ancestor->SliderThickness();
      if (ancestor->IsLeftPartVacant())
        ancestor->MoveSlider(-d, !horz, FALSE, TRUE, hdwp);
      else if (ancestor->IsRightPartVacant())
        ancestor->MoveSlider(d, !horz, TRUE, TRUE, hdwp);
    }
  }
  if (hdwp != nullptr) ::EndDeferWindowPos(hdwp);
  // A node without a slider holds one part at most: it is empty now.
  if (m_pSlider == nullptr) m_pBarLeft = m_pBarRight = nullptr;
  return this;
}

// Gives back one reference. The last one lets the node collapse, but Collapse puts the node in the
// released list and does not delete it, so the count can still be read afterwards.
int CKitBarContainer::Release() {
  --m_nRefCount;
  if (m_nRefCount <= 0 && !m_bReleased) Collapse();
  return m_nRefCount;
}

// Removes a node that no longer divides anything: its single remaining part, if there is one,
// moves up into the node's place in the parent. A node with two parts or with references left
// stays.
void CKitBarContainer::Collapse() {
  if (m_bReleased) return;
  const int items = (m_pBarLeft != nullptr) + (m_pBarRight != nullptr) + (m_pLeftContainer != nullptr) +
                    (m_pRightContainer != nullptr);
  if (items >= 2 || m_nRefCount >= 1) return;
  const BOOL defaultSlider = m_pSlider != nullptr && m_pSlider->IsDefault();
  if (m_pContainerManager == nullptr && m_pParentContainer == nullptr) {
    // Out of any tree already (its tree was deleted while it was remembered).
    m_bReleased = TRUE;
    CKitReleasedContainerList::Add(this);
    return;
  }
  // The top node and its direct children are kept even when they hold nothing, as is a node with
  // the default slider. The manager is told instead.
  if (defaultSlider || m_pParentContainer == nullptr || m_pParentContainer->m_pParentContainer == nullptr) {
    if (m_pContainerManager != nullptr) m_pContainerManager->NotifyDefaultSlider();
    return;
  }
  CKitBarContainer* parent = m_pParentContainer;
  // The side is read before the parent's pointer is cleared, since the remaining part has to go
  // into that same side. If the right child with just bar B collapses, B becomes the parent's
  // right bar.
  const BOOL left = parent->m_pLeftContainer == this;
  if (left)
    parent->m_pLeftContainer = nullptr;
  else
    parent->m_pRightContainer = nullptr;
  CKitDockingControlBar* bar = m_pBarLeft != nullptr ? m_pBarLeft : m_pBarRight;
  CKitBarContainer* node = m_pLeftContainer != nullptr ? m_pLeftContainer : m_pRightContainer;
  if (bar != nullptr) parent->SetBar(bar, left);
  if (node != nullptr) parent->SetContainer(node, left);
  // The links are cut once the parent has taken the part over. Were a child pointer left here,
  // this node's destructor would dispose of a node that is still in the tree.
  m_pBarLeft = m_pBarRight = nullptr;
  m_pLeftContainer = m_pRightContainer = nullptr;
  m_pParentContainer = nullptr;
  if (m_pSlider != nullptr) {
    // The member is cleared before the window is destroyed, so that nothing reached during the
    // destruction finds the slider through this node.
    CKitSlider* slider = m_pSlider;
    m_pSlider = nullptr;
    if (slider->GetSafeHwnd()) slider->DestroyWindow();
  }
  m_bReleased = TRUE;
  CKitReleasedContainerList::Add(this);
}

// Goes bottom up: when a child collapses, this node may be left with one part or none and so
// become ready to collapse in its turn. Nodes less than two levels below the top are not tried.
void CKitBarContainer::ReleaseEmptyNodes() {
  if (m_pLeftContainer != nullptr) m_pLeftContainer->ReleaseEmptyNodes();
  if (m_pRightContainer != nullptr) m_pRightContainer->ReleaseEmptyNodes();
  if (m_pParentContainer != nullptr && m_pParentContainer->m_pParentContainer != nullptr) Collapse();
}

// Stores this node as the place the bar can come back to. A bar with an auto-hide slider that is
// not in a mini frame is skipped, so its earlier place stays remembered.
void CKitBarContainer::RememberAsRecentPlace(CKitDockingControlBar* pBar) {
  if (pBar == nullptr) return;
  CKitSlider* slider = pBar->GetDefaultSlider();
  if (slider != nullptr && pBar->GetParentMiniFrame(TRUE) == nullptr && slider->IsAutoHideMode()) return;
  pBar->GetRecentDockInfo().StoreDockInfo(this, nullptr);
}

// Moves the visible bars and slider into a new tree of the same shape, while hidden bars stay in
// this one. Child nodes are copied even if nothing in them is visible, so the two trees match node
// for node.
CKitBarContainer* CKitBarContainer::CopyVisiblePart(CKitBarContainer* pNewParent) {
  CKitBarContainer* copy = NewNode();
  copy->m_pContainerManager = m_pContainerManager;
  copy->m_pParentContainer = pNewParent;
  copy->m_nShare = m_nShare;
  for (BOOL left : {TRUE, FALSE}) {
    // A reference to the member, so that setting it to null below empties this node's place. A bar
    // must not stay in both trees.
    CKitDockingControlBar*& mine = left ? m_pBarLeft : m_pBarRight;
    if (HasVisibleStyle(mine)) {
      copy->SetBar(mine, left);
      mine = nullptr;
    }
    if (CKitBarContainer* node = PartNode(left)) copy->SetContainer(node->CopyVisiblePart(copy), left);
  }
  if (HasVisibleStyle(m_pSlider)) {
    // Direction, style and size are saved before the slider changes hands. IsHorizontal falls back
    // on the saved direction once this node has no slider.
    m_dwSavedSliderStyle = m_pSlider->GetSliderStyle();
    m_pSlider->GetClientRect(m_rectSavedSlider);
    m_bSavedSliderHorz = m_pSlider->IsHorizontal();
    copy->m_pSlider = m_pSlider;
    m_pSlider = nullptr;
  }
  return copy;
}

// Drops pointers to bars the manager does not confirm; the bars themselves are not touched.
// Without a manager no bar can be confirmed, so the whole subtree loses its bars.
void CKitBarContainer::RemoveUnknownBars() {
  if (m_pBarLeft != nullptr && (m_pContainerManager == nullptr || !m_pContainerManager->CheckBar(m_pBarLeft)))
    m_pBarLeft = nullptr;
  if (m_pLeftContainer != nullptr) m_pLeftContainer->RemoveUnknownBars();
  if (m_pBarRight != nullptr && (m_pContainerManager == nullptr || !m_pContainerManager->CheckBar(m_pBarRight)))
    m_pBarRight = nullptr;
  if (m_pRightContainer != nullptr) m_pRightContainer->RemoveUnknownBars();
}

// Second half of loading: LoadPlace kept the ids, and here the real bar is put in the place with
// its id. The search ends at the first match, left before right and this node before its children.
BOOL CKitBarContainer::SetBarByID(UINT nID, CKitDockingControlBar* pBar) {
  if (m_nSavedLeftBarID == static_cast<int>(nID)) {
    m_pBarLeft = pBar;
    return TRUE;
  }
  if (m_nSavedRightBarID == static_cast<int>(nID)) {
    m_pBarRight = pBar;
    return TRUE;
  }
  for (CKitBarContainer* node : {m_pLeftContainer, m_pRightContainer})
    if (node != nullptr && node->SetBarByID(nID, pBar)) return TRUE;
  return FALSE;
}

// ---------------------------------------------------------------- layout

BOOL CKitBarContainer::PartRect(BOOL bLeft, CRect& rect, BOOL bCountVisibility) const {
  // Answers one part's rectangle on screen; a bar takes precedence over a node. FALSE means that
  // there is no such part, or that it does not count, and the rectangle is then empty.
  rect.SetRectEmpty();
  const CKitDockingControlBar* bar = PartBar(bLeft);
  const CKitBarContainer* node = PartNode(bLeft);
  if (bar != nullptr && (!bCountVisibility || BarCounts(bar))) {
    rect = WindowRectOf(bar);
    return TRUE;
  }
  if (node != nullptr && (!bCountVisibility || NodeCounts(node))) {
    node->GetWindowRect(rect, FALSE);
    return TRUE;
  }
  return FALSE;
}

// The share last stored for this part: from its bar, else from its node, else an even 50.
int CKitBarContainer::PartDefaultShare(BOOL bLeft) const {
  int share = 50;
  if (const CKitDockingControlBar* bar = PartBar(bLeft))
    share = bar->GetLastPercent();
  else if (const CKitBarContainer* node = PartNode(bLeft))
    share = node->GetShare();
  return share;
}

// Moves one part and stores its share for later layouts. hdwp is replaced by what each move
// returns, because a deferred move may hand back a different handle, and the old one must not be
// used after that.
void CKitBarContainer::PlacePart(BOOL bLeft, CRect rect, HDWP& hdwp, BOOL bRedraw, int nShare) {
  if (CKitDockingControlBar* bar = PartBar(bLeft)) {
    hdwp = bar->MoveWindow(rect, bRedraw, hdwp);
    bar->SetLastPercent(nShare);
  }
  if (CKitBarContainer* node = PartNode(bLeft)) {
    node->ResizeContainer(rect, hdwp, bRedraw);
    node->SetShare(nShare);
  }
}

// Fits the node into rect, given in client coordinates of the layout window: the present split is
// measured, the change in size is divided between the parts, minimums are enforced, and then the
// parts and slider are placed. Child nodes repeat this within their own piece.
void CKitBarContainer::ResizeContainer(CRect rect, HDWP& hdwp, BOOL bRedraw) {
  const BOOL autoHide = IsAutoHideLayout();
  const BOOL leftEmpty = IsLeftPartVacant(!autoHide);
  const BOOL rightEmpty = IsRightPartVacant(!autoHide);
  if (leftEmpty && rightEmpty) return;
  if (leftEmpty || rightEmpty) {
    const BOOL left = !leftEmpty;
    // A part on its own gets the whole rectangle. Its stored share is left as it was, so it is
    // still there when the other part comes back.
    if (CKitDockingControlBar* bar = PartBar(left)) hdwp = bar->MoveWindow(rect, bRedraw, hdwp);
    if (CKitBarContainer* node = PartNode(left)) node->ResizeContainer(rect, hdwp, bRedraw);
    return;
  }

  const BOOL horz = IsHorizontal();
  CRect cur, leftRect, rightRect;
  // These rectangles are in screen coordinates while rect is not. That does no harm, as just their
  // lengths along the axis are compared.
  GetWindowRect(cur);
  PartRect(TRUE, leftRect, !autoHide);
  PartRect(FALSE, rightRect, !autoHide);
  const int current = Ext(cur, horz);
  int left = Ext(leftRect, horz);
  const int right = Ext(rightRect, horz);

  // StoreShares writes 100 for a part that stands alone. Used as a split, 0 or 100 would leave one
  // side without room, so both are read as 50.
  auto defaultShare = [this](BOOL bLeft) {
    int share = PartDefaultShare(bLeft);
    return share == 0 || share == 100 ? 50 : share;
  };
  // If one part measures as long as the whole node, the measured lengths say nothing about the
  // split, and the stored shares decide. With a length of 400 and a right share of 30, left
  // becomes 400 - 120 = 280 and p becomes 70. p stays -1 when the measured split is used.
  int p = -1;
  if (current < left + right || leftRect.IsRectEmpty() || rightRect.IsRectEmpty()) {
    if (left == current) {
      p = defaultShare(FALSE);
      left = current - current * p / 100;
      p = 100 - p;
    } else if (right == current) {
      p = defaultShare(TRUE);
      left = current * p / 100;
    }
  }
  const int delta = Ext(rect, horz) - current;
  // The left part's share in percent, slider included in the whole. A left part of 60 in a node
  // 200 long has 30; if the node shrinks by 100, the left part gives up 30 of that. An unmeasured
  // node, or a side without length, is treated as an even split.
  double s = current > 0 ? static_cast<double>(left) / current * 100.0 : 50.0;
  if (s == 100.0 || s == 0.0) s = 50.0;
  int newLeft = left;
  if (delta > 0)
    newLeft = left + static_cast<int>(std::trunc(delta * (100.0 - s) / 100.0));
  else if (delta < 0)
    newLeft = left + static_cast<int>(std::trunc(delta * s / 100.0));
  else if (p != -1)
    s = p;

  const int thickness = SliderThickness();
  // The three pieces are laid end to end, and the right part takes what remains up to the far edge
  // of rect, so rounding leaves no gap.
  CRect l = rect, sl = rect, r = rect;
  FarEdge(l, horz) = NearEdge(l, horz) + newLeft;
  NearEdge(sl, horz) = FarEdge(l, horz);
  FarEdge(sl, horz) = NearEdge(sl, horz) + thickness;
  NearEdge(r, horz) = FarEdge(sl, horz);

  CSize leftMin, rightMin;
  GetLeftPartMinSize(leftMin);
  GetRightPartMinSize(rightMin);
  // Both tests are made before the slider is shifted. If both parts are too short, the left one's
  // minimum wins, as its branch comes first below.
  const BOOL leftShort = Ext(l, horz) < Along(leftMin, horz);
  if (leftShort) FarEdge(l, horz) = NearEdge(l, horz) + Along(leftMin, horz);
  const BOOL rightShort = Ext(r, horz) < Along(rightMin, horz);
  if (rightShort) NearEdge(r, horz) = FarEdge(r, horz) - Along(rightMin, horz);
  if (leftShort) {
    // The slider and the right part follow the widened left part. With rect 0 to 200, a left
    // length of 30, a minimum of 50 and a slider of 4, the left part ends at 50, the slider at 54,
    // and the right part has the rest.
    NearEdge(sl, horz) = FarEdge(l, horz);
    FarEdge(sl, horz) = NearEdge(sl, horz) + thickness;
    NearEdge(r, horz) = FarEdge(sl, horz);
  } else if (rightShort) {
    // The mirrored case: the right part keeps its minimum and the slider and left part end before
    // it. In 0 to 200 with a right minimum of 40 and a slider of 4, the right part starts at 160,
    // the slider at 156, and the left part ends there.
    FarEdge(sl, horz) = NearEdge(r, horz);
    NearEdge(sl, horz) = FarEdge(sl, horz) - thickness;
    FarEdge(l, horz) = NearEdge(sl, horz);
  }

  // The stored shares come from the computed split, not from the lengths after the minimums were
  // applied. The right share is the remainder, so the pair adds up to 100.
  const int share = static_cast<int>(std::trunc(s));
  PlacePart(TRUE, l, hdwp, bRedraw, share);
  PlacePart(FALSE, r, hdwp, bRedraw, 100 - share);
  if (HasVisibleStyle(m_pSlider)) hdwp = m_pSlider->MoveWindow(sl, bRedraw, hdwp);
}

// Writes the present split into the bars and nodes as percentages without moving a window. It
// measures in the way ResizeContainer does, which later reads these values back through
// PartDefaultShare.
void CKitBarContainer::StoreShares() {
  const BOOL autoHide = IsAutoHideLayout();
  const BOOL leftEmpty = IsLeftPartVacant(!autoHide);
  const BOOL rightEmpty = IsRightPartVacant(!autoHide);
  auto store = [this](BOOL bLeft, int share) {
    if (CKitDockingControlBar* bar = PartBar(bLeft)) bar->SetLastPercent(share);
    if (CKitBarContainer* node = PartNode(bLeft)) {
      node->StoreShares();
      node->SetShare(share);
    }
  };
  if (leftEmpty && rightEmpty) return;
  if (leftEmpty || rightEmpty) {
    // A part standing alone is recorded as having the full length.
    store(!leftEmpty, 100);
    return;
  }
  const BOOL horz = IsHorizontal();
  CRect cur, leftRect, rightRect;
  GetWindowRect(cur);
  PartRect(TRUE, leftRect, !autoHide);
  PartRect(FALSE, rightRect, !autoHide);
  const int current = Ext(cur, horz);
  int left = Ext(leftRect, horz);
  const int right = Ext(rightRect, horz);
  int p = -1;
  // The two lengths can exceed the whole when one part still covers all of it. The stored shares
  // are then kept and not overwritten by a measured 100.
  if (current < left + right) {
    if (left == current) {
      p = PartDefaultShare(FALSE);
      left = current - current * p / 100;
      p = 100 - p;
    } else if (right == current) {
      p = PartDefaultShare(TRUE);
      left = current * p / 100;
    }
  }
  double s = current > 0 ? static_cast<double>(left) / current * 100.0 : 50.0;
  if (p != -1) s = p;
  // Fractions are cut off and the right part gets the remainder: a left part of 100 in a node 300
  // long is stored as 33, the right one as 67.
  const int share = static_cast<int>(std::trunc(s));
  store(TRUE, share);
  store(FALSE, 100 - share);
}

// Applies a slider drag to the two parts; the slider's own window is not moved here. A positive
// offset lengthens the left part and shortens the right one: 0 to 100 and 104 to 200 become 0 to
// 120 and 124 to 200 for an offset of 20.
void CKitBarContainer::OnSliderMoved(int nOffset, HDWP& hdwp) {
  if (m_pSlider == nullptr) return;
  const BOOL horz = IsHorizontal();
  CWnd* parent = m_pSlider->GetParent();
  for (BOOL left : {TRUE, FALSE}) {
    CRect rect;
    if (!PartRect(left, rect, FALSE) || rect.IsRectEmpty()) continue;
    CSize minimum;
    PartMinSize(left, minimum);
    if (left) {
      FarEdge(rect, horz) += nOffset;
      // A part that would fall below its minimum is held there by moving the edge beside the
      // slider back; the outer edge stays where it is.
      if (Ext(rect, horz) < Along(minimum, horz)) FarEdge(rect, horz) = NearEdge(rect, horz) + Along(minimum, horz);
    } else {
      NearEdge(rect, horz) += nOffset;
      if (Ext(rect, horz) < Along(minimum, horz)) NearEdge(rect, horz) = FarEdge(rect, horz) - Along(minimum, horz);
    }
    // The measured rectangle is on screen, while the moves below expect client coordinates of the
    // window that holds the slider.
    if (parent != nullptr) parent->ScreenToClient(rect);
    if (CKitDockingControlBar* bar = PartBar(left))
      hdwp = bar->MoveWindow(rect, TRUE, hdwp);
    else if (CKitBarContainer* node = PartNode(left))
      node->ResizeContainer(rect, hdwp, TRUE);
  }
}

// Tells how much of a wanted edge move this node can take. Growth passes unchanged; shrinking ends
// at the minimum size. The sign of the request is kept in the answer.
CSize CKitBarContainer::GetMoveLimit(int dx, int dy, BOOL bFarSide) const {
  CRect rect;
  GetWindowRect(rect);
  CRect changed = rect;
  if (bFarSide) {
    changed.right += dx;
    changed.bottom += dy;
  } else {
    changed.left += dx;
    changed.top += dy;
  }
  CSize minimum;
  GetMinSize(minimum);
  CSize answer(dx, dy);
  auto sign = [](int v) { return v < 0 ? -1 : 1; };
  // With a width of 200, a minimum of 150 and the right edge moved by -80, the result would be
  // 120, so the answer is -50. A node already below its minimum answers 0 and does not shrink
  // further.
  if (dx != 0 && changed.Width() < minimum.cx) answer.cx = sign(dx) * std::max(0, rect.Width() - static_cast<int>(minimum.cx));
  if (dy != 0 && changed.Height() < minimum.cy)
    answer.cy = sign(dy) * std::max(0, rect.Height() - static_cast<int>(minimum.cy));
  return answer;
}

// The same question for one part along the split axis. A bar works it out from the rectangle it
// would get, a node through GetMoveLimit, and a vacant part answers 0.
int CKitBarContainer::GetPartMoveLimit(int nOffset, BOOL bLeft, BOOL bFarSide) const {
  const BOOL horz = IsHorizontal();
  if (CKitDockingControlBar* bar = PartBar(bLeft)) {
    CRect rect = WindowRectOf(bar);
    (bFarSide ? FarEdge(rect, horz) : NearEdge(rect, horz)) += nOffset;
    const CSize room = bar->CalcSizeDelta(rect);
    return Along(room, horz);
  }
  if (const CKitBarContainer* node = PartNode(bLeft)) {
    const CSize room = horz ? node->GetMoveLimit(0, nOffset, bFarSide) : node->GetMoveLimit(nOffset, 0, bFarSide);
    return Along(room, horz);
  }
  return 0;
}

// Shifts one outer edge of a part. A child node passes the move on to its own parts through
// MoveSlider, while a bar is resized directly in screen coordinates and not through hdwp.
void CKitBarContainer::MovePart(int nMoved, BOOL bLeft, BOOL bXAxis, BOOL bFarSide, HDWP& hdwp) {
  if (CKitBarContainer* node = PartNode(bLeft)) {
    node->MoveSlider(nMoved, bXAxis, bFarSide, TRUE, hdwp);
    return;
  }
  CKitDockingControlBar* bar = PartBar(bLeft);
  if (bar == nullptr) return;
  CRect rect = WindowRectOf(bar);
  LONG& edge = bXAxis ? (bFarSide ? rect.right : rect.left) : (bFarSide ? rect.bottom : rect.top);
  edge += nMoved;
  bar->ResizeToRect(rect);
}

// Moves one outer edge of the whole node, far or near, along the given axis, and answers the
// signed distance really moved. The call recurses through MovePart until it reaches bars.
int CKitBarContainer::MoveSlider(int nOffset, BOOL bXAxis, BOOL bFarSide, BOOL bMoveSlider, HDWP& hdwp) {
  if (bXAxis) {
    CWnd* main = AfxGetMainWnd();
    if (main != nullptr && main->GetSafeHwnd() && (main->GetExStyle() & WS_EX_LAYOUTRTL)) nOffset = -nOffset;
  }
  // The request is cut to what the node can take before anything moves, so the parts are not asked
  // for more than the subtree can give.
  const CSize room = bXAxis ? GetMoveLimit(nOffset, 0, bFarSide) : GetMoveLimit(0, nOffset, bFarSide);
  const int limit = bXAxis ? room.cx : room.cy;
  const int sign = nOffset < 0 ? -1 : 1;
  const int moved = sign * std::min(std::abs(nOffset), std::abs(limit));
  if (moved == 0) return 0;

  // The split runs across the move: the slider carries the move.
  if (m_pSlider != nullptr && bXAxis == !IsHorizontal()) {
    const int leftRoom = GetPartMoveLimit(moved, TRUE, bFarSide);
    const int rightRoom = GetPartMoveLimit(moved, FALSE, bFarSide);
    // When both parts answer the same room, the slider goes half of it plus one: rooms of 20 give
    // a step of 11, or -11 for a negative move. Otherwise it goes the full distance.
    const int step = std::abs(leftRoom) == std::abs(rightRoom) ? (std::abs(leftRoom) / 2 + 1) * sign : moved;
    if (bMoveSlider) m_pSlider->Move(bXAxis ? CPoint(step, 0) : CPoint(0, step), FALSE);
    // Along the split axis just one part touches the moved edge: the right part for the far edge,
    // the left part for the near one. Hence the negated bFarSide.
    MovePart(moved, !bFarSide, bXAxis, bFarSide, hdwp);
    return moved;
  }
  // Across the split both parts reach the moved edge, so both are changed by the same distance,
  // and the slider between them is lengthened or shortened to match.
  MovePart(moved, TRUE, bXAxis, bFarSide, hdwp);
  MovePart(moved, FALSE, bXAxis, bFarSide, hdwp);
  if (bMoveSlider && m_pSlider != nullptr) {
    CRect rect = WindowRectOf(m_pSlider);
    LONG& edge = bXAxis ? (bFarSide ? rect.right : rect.left) : (bFarSide ? rect.bottom : rect.top);
    edge += moved;
    if (CWnd* parent = m_pSlider->GetParent()) parent->ScreenToClient(rect);
    if (HasVisibleStyle(m_pSlider)) hdwp = m_pSlider->MoveWindow(rect, TRUE, hdwp);
  }
  return moved;
}

// Moves the slider-side edge of one part and leaves the other part and the slider alone.
// MakeRoomForNode uses it to make the sibling of a returning node give up space. Without a slider
// there is no split and nothing happens.
void CKitBarContainer::ResizePart(int nOffset, BOOL bLeft, HDWP& hdwp) {
  if (m_pSlider == nullptr) return;
  const BOOL horz = IsHorizontal();
  CRect rect;
  if (!PartRect(bLeft, rect, FALSE)) return;
  CSize minimum;
  PartMinSize(bLeft, minimum);
  if (bLeft) {
    FarEdge(rect, horz) += nOffset;
    if (Ext(rect, horz) < Along(minimum, horz)) FarEdge(rect, horz) = NearEdge(rect, horz) + Along(minimum, horz);
  } else {
    NearEdge(rect, horz) += nOffset;
    if (Ext(rect, horz) < Along(minimum, horz)) NearEdge(rect, horz) = FarEdge(rect, horz) - Along(minimum, horz);
  }
  ToClient(rect);
  if (CKitBarContainer* node = PartNode(bLeft))
    node->ResizeContainer(rect, hdwp, TRUE);
  else if (CKitDockingControlBar* bar = PartBar(bLeft))
    hdwp = bar->MoveWindow(rect, TRUE, hdwp);
}

// Gives the node's whole room to the part that is not pBar. With bSkip set nothing is done.
void CKitBarContainer::StretchToFill(CKitDockingControlBar* pBar, BOOL bSkip) {
  if (bSkip) return;
  CRect rect;
  // Measured with hidden bars included, so the space pBar occupied belongs to the rectangle even
  // if pBar is hidden already.
  GetWindowRect(rect, TRUE);
  ToClient(rect);
  if (m_pBarLeft != nullptr && m_pBarLeft != pBar) {
    m_pBarLeft->CWnd::SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                                   SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (m_pBarRight != nullptr && m_pBarRight != pBar) {
    m_pBarRight->CWnd::SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                                    SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    HDWP none = nullptr;
    if (m_pLeftContainer != nullptr)
      m_pLeftContainer->ResizeContainer(rect, none, TRUE);
    else if (m_pRightContainer != nullptr)
      m_pRightContainer->ResizeContainer(rect, none, TRUE);
  }
}

// Moves the subtree to a new top left corner without changing a size: left part first, then the
// slider at its end, then the right part after the slider.
void CKitBarContainer::Move(CPoint ptNewLeftTop) {
  const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  if (m_pBarLeft != nullptr) m_pBarLeft->CWnd::SetWindowPos(nullptr, ptNewLeftTop.x, ptNewLeftTop.y, 0, 0, flags);
  if (m_pLeftContainer != nullptr) m_pLeftContainer->Move(ptNewLeftTop);
  // Just the width and height of this rectangle are used, so it does not matter that it is in
  // screen coordinates or measured after the move. With the corner at y 20, a left part 100 high
  // and a slider of 4, the slider goes to y 120 and the right part to y 124.
  CRect leftRect;
  PartRect(TRUE, leftRect, FALSE);
  CPoint offset(0, 0);
  if (m_pSlider != nullptr) {
    if (IsHorizontal()) {
      m_pSlider->CWnd::SetWindowPos(nullptr, ptNewLeftTop.x, ptNewLeftTop.y + leftRect.Height(), 0, 0, flags);
      offset.y = leftRect.Height() + SliderThickness();
    } else {
      m_pSlider->CWnd::SetWindowPos(nullptr, ptNewLeftTop.x + leftRect.Width(), ptNewLeftTop.y, 0, 0, flags);
      offset.x = leftRect.Width() + SliderThickness();
    }
  }
  // Without a slider the offset is zero, and whatever is on the right goes to the same corner as
  // the left part.
  const CPoint right = ptNewLeftTop + offset;
  if (m_pBarRight != nullptr) m_pBarRight->CWnd::SetWindowPos(nullptr, right.x, right.y, 0, 0, flags);
  if (m_pRightContainer != nullptr) m_pRightContainer->Move(right);
}

// Brings the sliders of the whole subtree in line with what is visible. A slider without a window
// is left out.
void CKitBarContainer::UpdateSliderVisibility() {
  if (m_pLeftContainer != nullptr) m_pLeftContainer->UpdateSliderVisibility();
  if (m_pRightContainer != nullptr) m_pRightContainer->UpdateSliderVisibility();
  if (m_pSlider == nullptr || !m_pSlider->GetSafeHwnd()) return;
  const BOOL leftBar = HasVisibleStyle(m_pBarLeft), rightBar = HasVisibleStyle(m_pBarRight);
  const BOOL leftNode = m_pLeftContainer != nullptr && m_pLeftContainer->IsVisible();
  const BOOL rightNode = m_pRightContainer != nullptr && m_pRightContainer->IsVisible();
  // A slider makes sense just between two visible sides, so a pairing needs one item from the left
  // and one from the right. Showing it without activation leaves the focus where it is.
  const BOOL show = (leftBar && rightBar) || (leftBar && rightNode) || (rightBar && leftNode) || (leftNode && rightNode);
  m_pSlider->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// Puts a bar back into the side it had in this node. If a child node stands there now, the call
// goes on into it; if a bar stands there, the two are tabbed. The answer is the bar that finally
// fills the place, or null if tabbing failed.
CKitDockingControlBar* CKitBarContainer::ReturnBarToRecentPlace(CKitDockingControlBar* pBar) {
  NV_ASSERT(pBar != nullptr, "a bar is returned to its own recent place");
  const BOOL docked = m_pContainerManager == nullptr || m_pContainerManager->GetDefaultSlider() != nullptr;
  CKitRecentDockInfo& info = pBar->GetRecentDockInfo();
  CRect current;
  GetWindowRect(current);
  ToClient(current);
  // The ancestor has to be found before the bar is put in: once this node holds a bar, its
  // ancestors are no longer empty and the search would stop at the parent.
  CKitBarContainer* ancestor = m_pParentContainer;
  while (ancestor != nullptr && ancestor->IsEmpty()) ancestor = ancestor->m_pParentContainer;
  CRect recent = RecentPlaceOf(pBar, info.GetRecentDockedRect(docked), current, ancestor);

  int share = info.GetRecentDockedPercent(docked);
  // A bar that stood alone may have been stored with 100; a split at 0 or 100 would leave one side
  // no room, so an even one is used.
  if (share == 0 || share == 100) share = 50;
  const BOOL wasLeft = info.IsRecentLeftBar(docked);
  // Remembered now, because SetBar below makes the node non-empty, and the ancestor must make room
  // just for a node that had none.
  const BOOL wasEmpty = IsEmpty();
  if (!wasEmpty && m_pSlider != nullptr) {
    const BOOL horz = IsHorizontal();
    const int extent = Ext(current, horz);
    if (wasLeft) {
      // The left part starts at the node's near edge and takes its share of the length: 400 at 30
      // percent gives 0 to 120.
      NearEdge(recent, horz) = NearEdge(current, horz);
      FarEdge(recent, horz) = NearEdge(recent, horz) + extent * share / 100;
    } else {
      FarEdge(recent, horz) = FarEdge(current, horz);
      // The other part's length and the slider are taken off first, so the three fill the node
      // exactly. With 400, a share of 30 and a slider of 4, the other part has 280 and this bar
      // 400 - 280 - 4 = 116, from 284 to 400.
      NearEdge(recent, horz) = FarEdge(recent, horz) - (extent - extent * (100 - share) / 100 - SliderThickness());
    }
  }
  HDWP hdwp = ::BeginDeferWindowPos(10);
  hdwp = pBar->MoveWindow(recent, TRUE, hdwp);

  if (CKitBarContainer* node = PartNode(wasLeft)) {
    // The batch is closed before the child opens one of its own, so the bar's move here is carried
    // out before the child's moves.
    if (hdwp != nullptr) ::EndDeferWindowPos(hdwp);
    return node->ReturnBarToRecentPlace(pBar);
  }
  if (CKitDockingControlBar* held = PartBar(wasLeft)) {
    if (hdwp != nullptr) ::EndDeferWindowPos(hdwp);
    return JoinAsTab(pBar, held, wasLeft);
  }
  SetBar(pBar, wasLeft);
  // The node's new place is the returned bar together with the other part. An absent other part
  // answers an empty rectangle, which Unite leaves out.
  CRect newRect = recent;
  Unite(newRect, PlaceBesideReturnedBar(recent, wasLeft, hdwp));
  if (wasEmpty && ancestor != nullptr && ancestor->m_pSlider != nullptr) ancestor->MakeRoomForNode(this, newRect, hdwp);
  if (hdwp != nullptr) ::EndDeferWindowPos(hdwp);
  return pBar;
}

// Where a bar comes back to: this node's place (else that of the nearest
// ancestor with something in it, else the bar's recent rectangle), at
// least the bar's minimum size.
CRect CKitBarContainer::RecentPlaceOf(const CKitDockingControlBar* pBar, const CRect& rectRecent,
                                      const CRect& rectCurrent, const CKitBarContainer* pAncestor) const {
  // Converted to client coordinates because rectCurrent, with which it is compared, has been
  // converted by the caller.
  CRect ancestorRect(0, 0, 0, 0);
  if (pAncestor != nullptr) {
    pAncestor->GetWindowRect(ancestorRect);
    ToClient(ancestorRect);
  }
  // Width and height are chosen separately. If this node has no place, its ancestor measures 300
  // by 200 at (10, 10) and the bar needs at least 320 by 100, the bar gets 320 by 200 at (10, 10).
  int width = rectCurrent.Width() >= 1 ? rectCurrent.Width() : ancestorRect.Width();
  int height = rectCurrent.Height() >= 1 ? rectCurrent.Height() : ancestorRect.Height();
  if (width == 0) width = rectRecent.Width();
  if (height == 0) height = rectRecent.Height();
  CPoint topLeft = rectRecent.TopLeft();
  if (!rectCurrent.IsRectEmpty())
    topLeft = rectCurrent.TopLeft();
  else if (!ancestorRect.IsRectEmpty())
    topLeft = ancestorRect.TopLeft();
  const CSize minimum = MinSizeOf(pBar);
  width = std::max(width, static_cast<int>(minimum.cx));
  height = std::max(height, static_cast<int>(minimum.cy));
  return CRect(topLeft, CSize(width, height));
}

// The place is taken: the bar joins the one there as a tab, and the tabbed
// bar stands in the place.
CKitDockingControlBar* CKitBarContainer::JoinAsTab(CKitDockingControlBar* pBar, CKitDockingControlBar* pHeld,
                                                   BOOL bLeft) {
  // AttachToTabWnd reports the resulting tabbed bar through this pointer. If it stays null,
  // nothing in this node is changed and the caller passes the null on.
  CKitDockingControlBar* tabbed = nullptr;
  pBar->AttachToTabWnd(pHeld, DOCK_BY_DOUBLE_CLICK, TRUE, &tabbed);
  if (tabbed == nullptr) return nullptr;
  // The place is read again after the attach. A bar there that is not the tabbed one is replaced
  // through the manager; an empty place gets the tabbed bar directly, and the manager's list then
  // has to learn of it.
  if (CKitDockingControlBar* now = PartBar(bLeft)) {
    if (now != tabbed && m_pContainerManager != nullptr) m_pContainerManager->ReplaceControlBar(now, tabbed);
  } else {
    if (m_pContainerManager != nullptr) m_pContainerManager->AddBarToList(tabbed);
    SetBar(tabbed, bLeft);
  }
  return tabbed;
}

// The other part keeps its place and the slider stands between the two
// (hidden when the other part is empty). Answers the other part's place.
CRect CKitBarContainer::PlaceBesideReturnedBar(const CRect& rectReturned, BOOL bReturnedLeft, HDWP& hdwp) {
  CRect other(0, 0, 0, 0);
  // Decided by what the other side holds, not by whether it is visible.
  const BOOL needSlider = PartBar(!bReturnedLeft) != nullptr || PartNode(!bReturnedLeft) != nullptr;
  if (CKitDockingControlBar* bar = PartBar(!bReturnedLeft)) {
    other = WindowRectOf(bar);
    ToClient(other);
    // The bar is sent to the place it already has, which puts it in the same batch as the returned
    // bar.
    hdwp = bar->MoveWindow(other, TRUE, hdwp);
  } else if (CKitBarContainer* node = PartNode(!bReturnedLeft)) {
    node->GetWindowRect(other);
    ToClient(other);
    node->ResizeContainer(other, hdwp, TRUE);
  }
  if (m_pSlider == nullptr) return other;
  // If the returned bar is the left one, the slider stands after it, otherwise before it.
  CRect slider = SliderBeside(rectReturned, IsHorizontal(), bReturnedLeft, SliderThickness());
  if (!needSlider)
    m_pSlider->ShowWindow(SW_HIDE);
  else
    hdwp = m_pSlider->MoveWindow(slider, TRUE, hdwp);
  return other;
}

// A node that was empty takes room again: its slider in this (its nearest
// non-empty ancestor) moves beside the node's new place, and the node's
// sibling gives up the space.
void CKitBarContainer::MakeRoomForNode(const CKitBarContainer* pNode, const CRect& rectNode, HDWP& hdwp) {
  NV_ASSERT(m_pSlider != nullptr, "only a node with a slider parts its space");
  // Which side the node lies in decides both on which side of it the slider stands and which part
  // must shrink. A node found in neither subtree leaves the layout as it is.
  BOOL inRight = FALSE;
  BOOL found = m_pLeftContainer != nullptr && m_pLeftContainer->FindNode(pNode, BC_FIND_BY_CONTAINER) != nullptr;
  if (!found && m_pRightContainer != nullptr &&
      m_pRightContainer->FindNode(pNode, BC_FIND_BY_CONTAINER) != nullptr) {
    found = TRUE;
    inRight = TRUE;
  }
  if (!found) return;
  const BOOL horz = IsHorizontal();
  const int thickness = SliderThickness();
  CRect slider = SliderBeside(rectNode, horz, !inRight, thickness);
  hdwp = m_pSlider->MoveWindow(slider, TRUE, hdwp);
  // The sibling loses the node's length plus the slider. A node 120 long with a slider of 4 takes
  // 124: as a right node it pulls the left part's far edge back, as a left node it pushes the
  // right part's near edge forward.
  const int offset = Ext(rectNode, horz) + thickness;
  // inRight stands in for bLeft on purpose: for a node on the right, the part to resize is the
  // left one.
  ResizePart(inRight ? -offset : offset, inRight, hdwp);
}

// ---------------------------------------------------------------- saved layout

void CKitBarContainer::StorePlace(CArchive& ar, BOOL bLeft) {
  CKitDockingControlBar* bar = PartBar(bLeft);
  // A tabbed bar with tabs is written whole: its tabs' ids, itself and its
  // tab window's state; it is made again when the layout is read.
  if (KitFirstTabID(bar) != -1) {
    // The -1 goes out before the tabbed bar's data, since LoadPlace decides by it whether a bar's
    // record follows.
    ar << -1;
    bar->GetTabHost()->StoreInLayout(ar);
    return;
  }
  // Any other bar without a control id cannot be found again by id: its
  // place is written empty, so the record stays whole.
  const int id = bar != nullptr && bar->GetSafeHwnd() ? bar->GetDlgCtrlID() : 0;
  // An ordinary bar must not be written as -1: LoadPlace would take it for a tabbed bar and read
  // what follows as its data.
  ar << (id == -1 ? 0 : id);
}

// Mirrors StorePlace. For an ordinary bar just the id is kept, and SetBarByID fills the place
// later; a tabbed bar is made here at once and its tab ids go into this side's list.
void CKitBarContainer::LoadPlace(CArchive& ar, BOOL bLeft) {
  int id = 0;
  ar >> id;
  (bLeft ? m_nSavedLeftBarID : m_nSavedRightBarID) = id;
  if (id != -1) return;
  CKitDockManager* manager = m_pContainerManager != nullptr ? m_pContainerManager->GetLoadingDockManager() : nullptr;
  // Without the tabs no tabbed bar can be made again.
  auto load = KitGetTabLinks().loadTabbedBar;
  // The tabbed bar's data cannot be read past without making the bar, so loading ends with an
  // exception instead of going on at a wrong position in the archive.
  if (manager == nullptr || load == nullptr) AfxThrowArchiveException(CArchiveException::badClass);
  (bLeft ? m_pBarLeft : m_pBarRight) =
      load(ar, bLeft ? m_lstLeftTabIDs : m_lstRightTabIDs, manager->m_lstLoadedTabbedBars);
}

// The record is: left place, right place, slider id with the slider's data, then for each child a
// flag and its record. Reading must keep exactly this order, because the fields carry no names.
void CKitBarContainer::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    StorePlace(ar, TRUE);
    StorePlace(ar, FALSE);
    if (m_pSlider != nullptr) {
      // A slider without a window has no control id to ask for, so the id it carries itself is
      // written. A node without a slider writes 0, which the reading side takes as having no
      // slider data to read.
      ar << static_cast<int>(m_pSlider->GetSafeHwnd() ? m_pSlider->GetDlgCtrlID() : m_pSlider->GetSliderID());
      m_pSlider->Serialize(ar);
    } else {
      ar << 0;
    }
    for (CKitBarContainer* node : {m_pLeftContainer, m_pRightContainer}) {
      ar << static_cast<int>(node != nullptr);
      if (node != nullptr) node->Serialize(ar);
    }
    return;
  }
  // Nodes hold nodes without object records between them: each counts a
  // level, so a layout nested without end is refused like any other.
  CArchive::CNestingScope nesting(ar);
  // NewNode has given a child its manager before this runs, and LoadPlace needs it to find the
  // dock manager being loaded.
  LoadPlace(ar, TRUE);
  LoadPlace(ar, FALSE);
  ar >> m_nSavedSliderID;
  if (m_nSavedSliderID != 0) {
    CRuntimeClass* rtc = CKitSlider::m_pSliderRTC != nullptr ? CKitSlider::m_pSliderRTC : RUNTIME_CLASS(CKitSlider);
    // The smart pointer owns the slider while its data is read, so an exception from Serialize or
    // from the test below frees it and leaves m_pSlider as it was.
    std::unique_ptr<CKitSlider> slider(static_cast<CKitSlider*>(rtc->CreateObject()));
    slider->Init(FALSE, m_pContainerManager != nullptr ? m_pContainerManager->GetParentWnd() : nullptr);
    // The node takes the slider only once the record is whole and names an
    // inner slider: a default one (which made and read a layout of its own)
    // does not belong here, and goes with what it made.
    slider->Serialize(ar);
    if (slider->IsDefault()) AfxThrowArchiveException(CArchiveException::genericException);
    m_pSlider = slider.release();
    CKitSlider* taken = m_pSlider;
    taken->SetContainerManager(m_pContainerManager);
    if (m_pContainerManager != nullptr) m_pContainerManager->AdoptLoadedSlider(taken);
  }
  for (BOOL left : {TRUE, FALSE}) {
    int present = 0;
    ar >> present;
    if (present == 0) continue;
    // The flag is written as 0 or 1; another value means the reading has lost its place in the
    // record or the data is damaged.
    if (present != 1) AfxThrowArchiveException(CArchiveException::genericException);
    CKitBarContainer* node = NewNode();
    // The child is linked before it is read. If reading it throws, it already belongs to the tree
    // and goes with it when the tree is deleted.
    SetContainer(node, left);
    node->Serialize(ar);
  }
}
