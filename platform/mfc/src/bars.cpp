// Control bars, tool bars, status bars, dialog bars, dock bars, the
// floating frame and the drag that moves bars between them.
#include <mfc/app.h>
#include <mfc/bars.h>
#include <mfc/oledoc.h>
#include <win/dialog.h>
#include <win/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "docstrings.h"

namespace {

// Command UI of a tool bar button or a status bar pane.
class CToolCmdUI : public CCmdUI {
 public:
  CToolBar* bar = nullptr;
  void Enable(BOOL bOn) override {
    // Set even when the style stays as it was, so the flag records that a handler decided the
    // state and not that the look changed.
    m_bEnableChanged = TRUE;
    UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex));
    UINT next = bOn ? (style & ~TBBS_DISABLED) : (style | TBBS_DISABLED);
    // A disabled button is never left pressed.
    if (!bOn) next &= ~TBBS_PRESSED;
    // Idle updates repeat all the time, so an unchanged style is not written back and the button
    // is not repainted for nothing.
    if (next != style) bar->SetButtonStyle(static_cast<int>(m_nIndex), next);
  }
  // Both check bits are cleared first, so the button ends up with at most one: 1 gives checked, 2
  // indeterminate, anything else neither. TBBS_CHECKBOX is added in every case, even for 0, and
  // from then on Click treats the button as a check box.
  void SetCheck(int nCheck) override {
    UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (nCheck == 1) style |= TBBS_CHECKED;
    else if (nCheck == 2) style |= TBBS_INDETERMINATE;
    bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
  }
  // The buttons show an image and no text, so a handler's text has nowhere to go.
  void SetText(LPCSTR) override {}
};

class CStatusCmdUI : public CCmdUI {
 public:
  CStatusBar* bar = nullptr;
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex));
    UINT next = bOn ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED);
    if (next != style) bar->SetPaneStyle(static_cast<int>(m_nIndex), next);
  }
  // A pane has no check mark; the check shows as a raised border, which DoPaint draws for
  // SBPS_POPOUT.
  void SetCheck(int nCheck) override {
    UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex));
    UINT next = nCheck ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT);
    // A style write lays out and repaints the whole status bar, so it is made only on a real
    // change.
    if (next != style) bar->SetPaneStyle(static_cast<int>(m_nIndex), next);
  }
  void SetText(LPCSTR lpszText) override { bar->SetPaneText(static_cast<int>(m_nIndex), lpszText); }
};

// Runs a capture loop until the left button comes up. Each mouse position
// (screen) goes to onMove; TRUE when the button came up, FALSE when Escape,
// a lost capture or a quit ended it (the quit is posted again).
template <class F>
BOOL TrackMouse(HWND hWnd, F onMove, CPoint* pUp) {
  ::SetCapture(hWnd);
  // Stays FALSE on every way out but the button-up branch, so callers can tell a drop from a
  // cancel.
  BOOL ended = FALSE;
  MSG msg;
  for (;;) {
    // GetMessage takes the quit message off the queue. It is posted again so that the outer
    // message loop ends too.
    if (!::GetMessage(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Mouse input counts wherever the window manager routed it.
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      // msg.pt is in screen coordinates for client and nonclient messages alike, whereas lParam
      // would need converting for one of them.
      onMove(CPoint(msg.pt));
      continue;
    }
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      if (pUp) *pUp = CPoint(msg.pt);
      ended = TRUE;
      break;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
    if (msg.message == WM_RBUTTONDOWN) break;
    // The remaining mouse messages are swallowed so that no window reacts to them during the drag.
    // This test must stay below the move and button-up tests, whose client messages lie in the
    // same range.
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) continue;
    ::DispatchMessage(&msg);
    // The dispatched message may have destroyed the window or taken the capture away, and either
    // one ends the loop. After a WM_PAINT a lost capture is let pass and is noticed with the next
    // dispatched message.
    if (!::IsWindow(hWnd) || (::GetCapture() != hWnd && msg.message != WM_PAINT)) break;
  }
  // Released only while this window still holds it, so a capture that another window has taken
  // meanwhile is left alone.
  if (::IsWindow(hWnd) && ::GetCapture() == hWnd) ::ReleaseCapture();
  return ended;
}

// A stock font belongs to the system, so the bars that keep this handle do not delete it.
HFONT BarFont() { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace

// ============================================================== CControlBar
IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

// The bar takes itself out of its dock bar and its frame first, because both keep plain pointers
// to it that would otherwise dangle. OnDestroy has already cleared m_pDockSite if the window was
// destroyed before the object.
CControlBar::~CControlBar() {
  if (m_pDockBar) m_pDockBar->RemoveControlBar(this);
  if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
  delete m_pDockContext;
  m_pDockContext = nullptr;
}

BOOL CControlBar::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) {
    // Without CS_DBLCLKS the window would get no double-click messages, and the double click that
    // docks or floats a bar would not arrive.
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  }
  // Bars lie side by side in one parent; clipping siblings keeps one from painting over another.
  cs.style |= WS_CLIPSIBLINGS;
  return TRUE;
}

void CControlBar::PostNcDestroy() {
  // The last message of the window's life, so the object may go here. Such a bar must come from
  // new, and nothing may touch it afterwards.
  if (m_bAutoDelete) delete this;
}

// dwStyle carries two kinds of bits. Those in CBRS_ALL become the bar's own style and the rest the
// window style, to which WS_CHILD is added. The bar style is stored before the window is created,
// so messages sent during creation already find it.
BOOL CControlBar::CreateBar(DWORD dwStyle, CWnd* pParentWnd, UINT nID) {
  m_dwStyle = dwStyle & CBRS_ALL;
  DWORD windowStyle = (dwStyle & ~CBRS_ALL) | WS_CHILD;
  // The window starts out empty; the frame's layout gives it its real place through OnSizeParent.
  if (!CreateEx(0, nullptr, nullptr, windowStyle, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
  // A bar with tips shows each button's tip while the mouse rests on it.
  if (m_dwStyle & CBRS_TOOLTIPS) EnableToolTips(TRUE);
  if (pParentWnd && pParentWnd->IsFrameWnd()) {
    // IsFrameWnd vouches for the cast. The pointer is also what GetCommandTarget and the docking
    // code use to find the frame.
    m_pDockSite = static_cast<CFrameWnd*>(pParentWnd);
    m_pDockSite->AddControlBar(this);
  }
  return TRUE;
}

// The bar leaves the frame's list while its window still exists. Clearing the pointer keeps the
// destructor from asking the frame a second time.
void CControlBar::OnDestroy() {
  if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
  m_pDockSite = nullptr;
  Default();
}

void CControlBar::SetBarStyle(DWORD dwStyle) {
  if (m_dwStyle == dwStyle) return;
  m_dwStyle = dwStyle & CBRS_ALL;
  if (m_hWnd) {
    EnableToolTips((m_dwStyle & CBRS_TOOLTIPS) != 0);
    Invalidate();
  }
}

void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom) {
  m_cxLeftBorder = cxLeft;
  m_cyTopBorder = cyTop;
  m_cxRightBorder = cxRight;
  m_cyBottomBorder = cyBottom;
}

// The dock context exists just as long as some side is allowed, and the mouse handlers use its
// presence as the test for whether the bar can be dragged. A second call with other sides keeps
// the context and changes the mask; zero deletes it.
void CControlBar::EnableDocking(DWORD dwDockStyle) {
  m_dwDockStyle = dwDockStyle;
  if (dwDockStyle && !m_pDockContext) m_pDockContext = new CDockContext(this);
  if (!dwDockStyle) {
    delete m_pDockContext;
    m_pDockContext = nullptr;
  }
}

BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }
BOOL CControlBar::IsVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE); }
BOOL CControlBar::IsHorz() const {
  // A bar with no alignment at all, such as one that was never docked, counts as horizontal.
  return (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || (m_dwStyle & CBRS_ALIGN_ANY) == 0;
}
CFrameWnd* CControlBar::GetDockingFrame() const {
  if (IsFloating()) return m_pDockBar->GetParentFrame();
  return GetParentFrame();
}
CFrameWnd* CControlBar::GetCommandTarget() const {
  // The dock site comes first because the parent of a docked or floating bar is a dock bar, not
  // the frame that handles its commands. The parent chain is the fallback for bars without a site.
  if (m_pDockSite) return m_pDockSite;
  CFrameWnd* frame = GetParentFrame();
  // A floating bar's own small frame passes it on to the frame it belongs to.
  if (auto* mini = dynamic_cast<CMiniDockFrameWnd*>(frame); mini && mini->m_pDockSite) return mini->m_pDockSite;
  return frame;
}

void CControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const {
  (void)bHorz;
  rect.left += m_cxLeftBorder;
  rect.top += m_cyTopBorder;
  rect.right -= m_cxRightBorder;
  rect.bottom -= m_cyBottomBorder;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = m_sizeDefault;
  // 32767 stands for "as long as there is room"; OnSizeParent cuts it down to the width or height
  // that is left.
  if (bStretch) {
    if (bHorz) size.cx = 32767;
    else size.cy = 32767;
  }
  return size;
}

// The length is ignored, since a plain bar has one fixed size. Bars that can wrap override this.
CSize CControlBar::CalcDynamicLayout(int, DWORD nMode) {
  return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZ) != 0);
}

// Each bar cuts its strip off the rectangle that the frame passes round, and the next bar gets
// what is left. With a rectangle of 0,0 to 800,600, a top bar 30 high takes y 0 to 30 and leaves
// the top at 30. The order in which the bars are asked therefore decides which one lies nearer the
// edge.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  if (!IsVisible() || !(m_dwStyle & CBRS_ALIGN_ANY)) return 0;
  // A bar docked in a stand-in for its parent window (a server's tool bar in
  // its container's frame) is placed by the stand-in alone, within the room
  // the container granted; the window's own frame lays out around it.
  if (auto* standIn = dynamic_cast<COleCntrFrameWnd*>(m_pDockSite); standIn && !standIn->IsLayingOutBars()) return 0;
  BOOL horz = IsHorz();
  CSize size = CalcFixedLayout(layout->bStretch, horz);
  CRect r = layout->rect;
  int availW = r.Width(), availH = r.Height();
  // Only the length along the edge is limited; the thickness is taken as the bar asked for it.
  if (horz) size.cx = std::min<int>(size.cx, availW);
  else size.cy = std::min<int>(size.cy, availH);
  if (m_dwStyle & CBRS_ALIGN_TOP) {
    r.bottom = r.top + size.cy;
    layout->rect.top += size.cy;
  } else if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
    r.top = r.bottom - size.cy;
    layout->rect.bottom -= size.cy;
  } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
    r.right = r.left + size.cx;
    layout->rect.left += size.cx;
  } else {
    r.left = r.right - size.cx;
    layout->rect.right -= size.cx;
  }
  // A null handle means the caller only wants to measure: the rectangle has shrunk, but no window
  // moves. DeferWindowPos may return a different handle, so the result has to go back into the
  // structure for the next bar.
  if (layout->hDWP) {
    layout->hDWP = ::DeferWindowPos(layout->hDWP, m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                                    SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  // A hidden bar skips the update, so its buttons are brought up to date by the first idle update
  // after it is shown.
  if (!IsVisible()) return 0;
  if (CFrameWnd* target = GetCommandTarget()) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
  return 0;
}

void CControlBar::DoPaint(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
  if (m_dwStyle & CBRS_BORDER_TOP) pDC->FillSolidRect(r.left, r.top, r.Width(), 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  if (m_dwStyle & CBRS_BORDER_BOTTOM)
    pDC->FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, ::GetSysColor(COLOR_BTNSHADOW));
}

void CControlBar::OnPaint() {
  CPaintDC dc(this);
  DoPaint(&dc);
}

void CControlBar::OnLButtonDown(UINT, CPoint point) {
  if (m_pDockContext) {
    // StartDrag works in screen coordinates, as it compares the point with window rectangles. It
    // runs its own message loop and returns when the drag is over.
    ClientToScreen(&point);
    m_pDockContext->StartDrag(point);
    return;
  }
  Default();
}

void CControlBar::OnLButtonDblClk(UINT, CPoint) {
  if (m_pDockContext) m_pDockContext->ToggleDocking();
  else Default();
}

// ================================================================= CToolBar
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_CANCELMODE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CToolBar::CToolBar() {
  m_cxLeftBorder = m_cxRightBorder = 2;
  m_cyTopBorder = m_cyBottomBorder = 2;
}

CToolBar::~CToolBar() {
  if (m_hbmImageWell) ::DeleteObject(m_hbmImageWell);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID) {
  m_dwCtrlStyle = dwCtrlStyle;
  // An empty border rectangle, which is what Create passes, keeps the borders of 2 from the
  // constructor.
  if (!rcBorders.IsRectNull()) SetBorders(rcBorders.left, rcBorders.top, rcBorders.right, rcBorders.bottom);
  return CreateBar(dwStyle, pParentWnd, nID);
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
}

// The bar takes over the bitmap and frees it on the next call or in the destructor, so the caller
// must not delete it. A null handle leaves the bar without images and returns FALSE.
BOOL CToolBar::SetBitmap(HBITMAP hbm) {
  if (m_hbmImageWell) ::DeleteObject(m_hbmImageWell);
  m_hbmImageWell = hbm;
  if (m_hWnd) Invalidate();
  return hbm != nullptr;
}

BOOL CToolBar::LoadBitmap(LPCSTR name) {
  // This call maps the bitmap's standard greys to the current system colours, so the button faces
  // match the bar. It creates a new bitmap, which SetBitmap then owns.
  HBITMAP mapped = ::CreateMappedBitmap(AfxGetResourceHandle(), reinterpret_cast<INT_PTR>(name), 0, nullptr, 0);
  if (!mapped) return FALSE;
  return SetBitmap(mapped);
}

// The resource starts with four WORDs, 8 bytes, and each id adds 2. With 3 ids it must hold at
// least 8 + 6 = 14 bytes. The size is tested against 8 before data[3] is read, because a shorter
// block has no count. The button images come from a bitmap of the same name, loaded last.
BOOL CToolBar::LoadToolBar(LPCSTR name) {
  HINSTANCE inst = AfxGetResourceHandle();
  HRSRC res = ::FindResource(inst, name, MAKEINTRESOURCE(NV_RT_TOOLBAR));
  if (!res) return FALSE;
  DWORD size = ::SizeofResource(inst, res);
  auto* data = static_cast<const WORD*>(::LockResource(::LoadResource(inst, res)));
  // version, width, height, count, then the ids.
  if (!data || size < 8 || data[0] != 1 || size < 8u + 2u * data[3]) return FALSE;
  std::vector<UINT> ids(data + 4, data + 4 + data[3]);
  // Buttons are 7 larger than their image each way, which leaves room for the edge and for the
  // one-pixel shift of a pressed button: a 16 by 15 image gets a 23 by 22 button.
  SetSizes(CSize(data[1] + 7, data[2] + 7), CSize(data[1], data[2]));
  if (!SetButtons(ids.data(), static_cast<int>(ids.size()))) return FALSE;
  return LoadBitmap(name);
}

// Separators take no image, so the image index counts real buttons only: button, separator, button
// get images 0 and 1. For a separator the same field holds its width, 8. A null ids pointer gives
// id 0 in every place, which makes n separators to be filled in later with SetButtonInfo.
BOOL CToolBar::SetButtons(const UINT* ids, int n) {
  m_buttons.clear();
  int image = 0;
  for (int i = 0; i < n; ++i) {
    UINT id = ids ? ids[i] : 0;
    if (id == ID_SEPARATOR) m_buttons.push_back({0, TBBS_SEPARATOR, 8});
    else m_buttons.push_back({id, TBBS_BUTTON, image++});
  }
  // Both indices refer to the old list and would point at the wrong button, or past the end, in
  // the new one.
  m_iHot = m_iPressed = -1;
  if (m_hWnd) {
    Layout(32767, IsHorz());
    Invalidate();
  }
  return TRUE;
}

int CToolBar::CommandToIndex(UINT nIDFind) const {
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    // Separators are passed over, since they all carry id 0 and do not stand for a command.
    if (m_buttons[i].nID == nIDFind && !(m_buttons[i].nStyle & TBBS_SEPARATOR)) return static_cast<int>(i);
  }
  return -1;
}
UINT CToolBar::GetItemID(int i) const {
  return i >= 0 && i < GetCount() ? m_buttons[static_cast<size_t>(i)].nID : 0;
}
void CToolBar::GetItemRect(int i, LPRECT r) const {
  *r = (i >= 0 && static_cast<size_t>(i) < m_rects.size()) ? m_rects[static_cast<size_t>(i)] : CRect(0, 0, 0, 0);
}
UINT CToolBar::GetButtonStyle(int i) const {
  return i >= 0 && i < GetCount() ? m_buttons[static_cast<size_t>(i)].nStyle : 0;
}
void CToolBar::SetButtonStyle(int i, UINT nStyle) {
  // An index out of range is ignored, and an equal style returns before the repaint, so callers
  // may set the same style over and over.
  if (i < 0 || i >= GetCount() || m_buttons[static_cast<size_t>(i)].nStyle == nStyle) return;
  m_buttons[static_cast<size_t>(i)].nStyle = nStyle;
  // Before the first layout there may be no rectangle for this button yet, hence the size test.
  if (m_hWnd && static_cast<size_t>(i) < m_rects.size()) InvalidateRect(&m_rects[static_cast<size_t>(i)]);
}
void CToolBar::GetButtonInfo(int i, UINT& nID, UINT& nStyle, int& iImage) const {
  if (i < 0 || i >= GetCount()) {
    nID = nStyle = 0;
    iImage = -1;
    return;
  }
  const Button& b = m_buttons[static_cast<size_t>(i)];
  nID = b.nID;
  nStyle = b.nStyle;
  iImage = b.iImage;
}
void CToolBar::SetButtonInfo(int i, UINT nID, UINT nStyle, int iImage) {
  if (i < 0 || i >= GetCount()) return;
  // For a separator iImage is its width, so changing it can move every button after it. That is
  // why the whole bar is laid out again.
  m_buttons[static_cast<size_t>(i)] = {nID, nStyle, iImage};
  if (m_hWnd) {
    Layout(32767, IsHorz());
    Invalidate();
  }
}

// Fills m_rects, one entry per button, and returns the size with borders. With borders of 2,
// buttons of 23 by 22 and a length of 60, two buttons take x 2 to 25 and 25 to 48. The third would
// need 48 + 23 + 2 = 73, so it wraps to x 2, y 24. The result is 50 by 48. Hit testing and
// painting both read these rectangles, so they follow the latest call.
CSize CToolBar::Layout(int nLength, BOOL bHorz) {
  // Kept for DoPaint, which draws separators upright in a row and flat in a column.
  m_bLayoutHorz = bHorz;
  m_rects.assign(m_buttons.size(), CRect(0, 0, 0, 0));
  int x = m_cxLeftBorder, y = m_cyTopBorder;
  int rowExtent = 0, maxX = 0, maxY = 0;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    const Button& b = m_buttons[i];
    // A hidden button keeps its empty rectangle, so m_rects and m_buttons stay in step by index.
    if (b.nStyle & TBBS_HIDDEN) continue;
    bool sep = (b.nStyle & TBBS_SEPARATOR) != 0;
    if (bHorz) {
      int w = sep ? b.iImage : m_sizeButton.cx;
      // A row full: wrap (separators do not start rows).
      if (x + w + m_cxRightBorder > nLength && x > m_cxLeftBorder && !sep) {
        x = m_cxLeftBorder;
        y += m_sizeButton.cy;
      }
      m_rects[i] = CRect(x, y, x + w, y + m_sizeButton.cy);
      x += w;
    } else {
      // A vertical bar is one column whatever nLength says; wrapping exists for rows only.
      int h = sep ? b.iImage : m_sizeButton.cy;
      m_rects[i] = CRect(x, y, x + m_sizeButton.cx, y + h);
      y += h;
    }
    maxX = std::max<int>(maxX, m_rects[i].right);
    maxY = std::max<int>(maxY, m_rects[i].bottom);
    // Used as a mark that something was placed, not as a measure.
    rowExtent = 1;
  }
  // With nothing placed the bar still gets the thickness of one button: a horizontal one with
  // borders of 2 and buttons 22 high is 4 wide and 26 high.
  if (!rowExtent) {
    maxX = m_cxLeftBorder + (bHorz ? 0 : m_sizeButton.cx);
    maxY = m_cyTopBorder + (bHorz ? m_sizeButton.cy : 0);
  }
  return CSize(maxX + m_cxRightBorder, maxY + m_cyBottomBorder);
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  // Measuring has a side effect: it rewrites m_rects for a single line. OnSize restores the
  // wrapped rows of a floating bar when its window is sized.
  CSize size = Layout(32767, bHorz);
  if (bStretch) {
    if (bHorz) size.cx = 32767;
    else size.cy = 32767;
  }
  return size;
}

CSize CToolBar::CalcDynamicLayout(int nLength, DWORD nMode) {
  // A docked bar is one line, and LM_HORZDOCK rather than LM_HORZ decides its direction here.
  if (nMode & (LM_HORZDOCK | LM_VERTDOCK)) return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZDOCK) != 0);
  // Floating: rows no wider than asked (or the last width used).
  int length = nLength > 0 ? nLength : static_cast<int>(m_nMRUWidth);
  // LM_MRUWIDTH wins over a length that was passed in. CDockBar uses this when it asks with -1, so
  // a floating bar comes back in the width it last had.
  if (nMode & LM_MRUWIDTH) length = static_cast<int>(m_nMRUWidth);
  CSize size = Layout(length, TRUE);
  // The width is remembered only on LM_COMMIT, so trial measurements leave it alone, and a length
  // of 0 or -1 is not stored.
  if ((nMode & LM_COMMIT) && nLength > 0) m_nMRUWidth = static_cast<UINT>(nLength);
  return size;
}

int CToolBar::HitTest(CPoint point) const {
  for (size_t i = 0; i < m_rects.size(); ++i) {
    if (m_buttons[i].nStyle & TBBS_HIDDEN) continue;
    // PtInRect leaves out the right and bottom edges, so neighbours do not overlap: with buttons
    // at 2 to 25 and 25 to 48, x 25 belongs to the second.
    if (m_rects[i].PtInRect(point)) return static_cast<int>(i);
  }
  return -1;
}

void CToolBar::OnSize(UINT, int cx, int) {
  Default();
  // Docked bars lay out in one line; a floating one wraps to its width.
  if (IsFloating()) Layout(cx, TRUE);
  else Layout(32767, IsHorz());
}

// Takes -1 for "no button". The early return matters because mouse moves come in streams, and each
// real change repaints the bar and may send a prompt to the frame.
void CToolBar::SetHot(int nIndex) {
  if (nIndex == m_iHot) return;
  m_iHot = nIndex;
  Invalidate();
  if (!(m_dwStyle & CBRS_FLYBY)) return;
  CFrameWnd* target = GetCommandTarget();
  if (!target) return;
  // Fly-by prompts: the button under the mouse names itself in the status bar.
  if (nIndex >= 0 && !(m_buttons[static_cast<size_t>(nIndex)].nStyle & TBBS_SEPARATOR)) {
    target->SendMessage(WM_SETMESSAGESTRING, m_buttons[static_cast<size_t>(nIndex)].nID);
  } else {
    // Leaving the buttons, or resting on a separator, puts the idle message back, so no stale
    // prompt stays in the status bar.
    target->SendMessage(WM_POPMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  }
}

void CToolBar::OnMouseMove(UINT, CPoint point) {
  int hit = HitTest(point);
  // The request for WM_MOUSELEAVE holds for one message, so it is made again whenever the mouse
  // comes from no button onto one. Without it the last button would stay hot after the mouse has
  // left the bar.
  if (hit >= 0 && m_iHot < 0) {
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&tme);
  }
  SetHot(hit);
}

void CToolBar::OnMouseLeave() { SetHot(-1); }

void CToolBar::OnLButtonDown(UINT nFlags, CPoint point) {
  int hit = HitTest(point);
  if (hit < 0 || (m_buttons[static_cast<size_t>(hit)].nStyle & TBBS_SEPARATOR)) {
    // Empty places and separators are the handle the bar is dragged by.
    CControlBar::OnLButtonDown(nFlags, point);
    return;
  }
  // A press on a disabled button is swallowed: it gives no command and does not start dragging the
  // bar either.
  if (m_buttons[static_cast<size_t>(hit)].nStyle & TBBS_DISABLED) return;
  m_iPressed = hit;
  SetButtonStyle(hit, GetButtonStyle(hit) | TBBS_PRESSED);
  // With the capture held, the button-up arrives here even if the mouse has left the bar, so the
  // button cannot stay pressed.
  SetCapture();
}

void CToolBar::OnLButtonUp(UINT, CPoint point) {
  int pressed = m_iPressed;
  if (pressed < 0) return;
  // The index is cleared before the capture is released, because ReleaseCapture sends messages at
  // once and a handler must not find the press still open.
  m_iPressed = -1;
  SetButtonStyle(pressed, GetButtonStyle(pressed) & ~TBBS_PRESSED);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  // Letting go elsewhere takes the press back without a command. Click comes last, since the
  // command it sends can run any code in the program.
  if (HitTest(point) == pressed) Click(pressed);
}

void CToolBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // The second click of a quick pair lands on a button as a press like the
  // first, so the command runs twice; only empty places and separators keep
  // the bar's double click that docks and floats it.
  int hit = HitTest(point);
  if (hit < 0 || (m_buttons[static_cast<size_t>(hit)].nStyle & TBBS_SEPARATOR)) {
    CControlBar::OnLButtonDblClk(nFlags, point);
    return;
  }
  OnLButtonDown(nFlags, point);
}

void CToolBar::OnCancelMode() {
  // A dialog or another interruption ends the press here: the button comes up and no command is
  // sent.
  if (m_iPressed >= 0) SetButtonStyle(m_iPressed, GetButtonStyle(m_iPressed) & ~TBBS_PRESSED);
  m_iPressed = -1;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  Default();
}

void CToolBar::Click(int i) {
  Button& b = m_buttons[static_cast<size_t>(i)];
  if (b.nStyle & TBBS_CHECKBOX) {
    // Both bits of TBBS_CHECKGROUP must be present, hence the comparison with the whole mask; a
    // plain check box shares a bit with it.
    if ((b.nStyle & TBBS_CHECKGROUP) == TBBS_CHECKGROUP) {
      // One of a group: the others in the group let go.
      int first = i, last = i;
      while (first > 0 && (m_buttons[static_cast<size_t>(first)].nStyle & TBBS_CHECKGROUP) == TBBS_CHECKGROUP &&
             !(m_buttons[static_cast<size_t>(first - 1)].nStyle & TBBS_SEPARATOR))
        --first;
      while (last + 1 < GetCount() &&
             (m_buttons[static_cast<size_t>(last + 1)].nStyle & TBBS_CHECKGROUP) == TBBS_CHECKGROUP)
        ++last;
      // The whole run is cleared before the clicked button is set, so clicking the button that is
      // already checked leaves it checked rather than toggling it off.
      for (int j = first; j <= last; ++j) SetButtonStyle(j, GetButtonStyle(j) & ~TBBS_CHECKED);
      SetButtonStyle(i, GetButtonStyle(i) | TBBS_CHECKED);
    } else {
      // The box flips at once for quick feedback. A handler that calls SetCheck in the next idle
      // update has the final say on how it stands.
      SetButtonStyle(i, GetButtonStyle(i) ^ TBBS_CHECKED);
    }
  }
  // The state has changed by the time the command goes out, so a handler can read the new check
  // from the bar. Nothing of the bar is used after the send, because the handler may replace the
  // buttons or destroy the window.
  UINT id = b.nID;
  HWND self = m_hWnd;
  if (CFrameWnd* target = GetCommandTarget()) {
    target->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(self));
  }
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CToolCmdUI state;
  state.bar = this;
  state.m_pOther = this;
  // The state object walks the list by index, and Enable and SetCheck use that same index to reach
  // the button being updated.
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    const Button& b = m_buttons[state.m_nIndex];
    // Separators have no command to ask about, and without a handler they could be marked
    // disabled.
    if (b.nStyle & TBBS_SEPARATOR) continue;
    state.m_nID = b.nID;
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

// Returns the command id as the hit, or -1 over empty places and separators. Disabled buttons do
// answer, so their tips show as well.
INT_PTR CToolBar::OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const {
  int hit = HitTest(point);
  if (hit < 0 || (m_buttons[static_cast<size_t>(hit)].nStyle & TBBS_SEPARATOR)) return -1;
  UINT id = m_buttons[static_cast<size_t>(hit)].nID;
  if (pTI) {
    CString full, tip;
    if (full.LoadString(id)) {
      int nl = full.Find('\n');
      // The string resource holds the status bar prompt and the tip with a newline between them:
      // "Opens a file\nOpen" gives the tip "Open". Without a newline the whole string serves, and
      // a missing string gives an empty tip.
      tip = nl < 0 ? full : full.Mid(nl + 1);
    }
    pTI->hwnd = m_hWnd;
    pTI->uId = id;
    pTI->uFlags = 0;
    pTI->rect = m_rects[static_cast<size_t>(hit)];
    // One byte more than the length, so the copy takes the terminating zero along. The block comes
    // from malloc, so whoever receives it has to release it with free.
    pTI->lpszText = static_cast<LPSTR>(std::malloc(static_cast<size_t>(tip.GetLength()) + 1));
    if (pTI->lpszText) std::memcpy(pTI->lpszText, static_cast<LPCSTR>(tip), static_cast<size_t>(tip.GetLength()) + 1);
  }
  return id;
}

void CToolBar::DoPaint(CDC* pDC) {
  CControlBar::DoPaint(pDC);
  HDC dc = pDC->m_hDC;
  // The image strip is read through a memory device context. Without a strip there is none, and
  // the buttons show just their edges.
  HDC images = m_hbmImageWell ? ::CreateCompatibleDC(dc) : nullptr;
  HGDIOBJ old = images ? ::SelectObject(images, m_hbmImageWell) : nullptr;
  // Both sizes limit the loop, because buttons may have been set before any layout made rectangles
  // for them.
  for (size_t i = 0; i < m_buttons.size() && i < m_rects.size(); ++i) {
    const Button& b = m_buttons[i];
    const CRect& r = m_rects[i];
    if (b.nStyle & TBBS_HIDDEN) continue;
    if (b.nStyle & TBBS_SEPARATOR) {
      if (m_bLayoutHorz) pDC->FillSolidRect(r.left + r.Width() / 2, r.top + 2, 1, r.Height() - 4, ::GetSysColor(COLOR_BTNSHADOW));
      else pDC->FillSolidRect(r.left + 2, r.top + r.Height() / 2, r.Width() - 4, 1, ::GetSysColor(COLOR_BTNSHADOW));
      continue;
    }
    // Pressed and checked buttons look the same: sunken edges, and an image moved by one pixel.
    bool down = (b.nStyle & (TBBS_PRESSED | TBBS_CHECKED)) != 0;
    bool hot = static_cast<int>(i) == m_iHot && !(b.nStyle & TBBS_DISABLED);
    // Flat bars show edges only where the mouse is or a button is down.
    if (down || hot || !(m_dwCtrlStyle & TBSTYLE_FLAT)) {
      COLORREF tl = ::GetSysColor(down ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
      COLORREF br = ::GetSysColor(down ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
      pDC->Draw3dRect(&r, tl, br);
    }
    if (images && b.iImage >= 0) {
      // Centres the image: a width of 16 in a button of 23 starts (23 - 16) / 2 = 3 pixels in, or
      // 4 while the button is down.
      int x = r.left + (r.Width() - m_sizeImage.cx) / 2 + (down ? 1 : 0);
      int y = r.top + (r.Height() - m_sizeImage.cy) / 2 + (down ? 1 : 0);
      if (b.nStyle & TBBS_DISABLED) {
        // Disabled images show as a shadow of themselves.
        CRect shadow(x, y, x + m_sizeImage.cx, y + m_sizeImage.cy);
        pDC->Draw3dRect(&shadow, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
      } else {
        ::BitBlt(dc, x, y, m_sizeImage.cx, m_sizeImage.cy, images, b.iImage * m_sizeImage.cx, 0, SRCCOPY);
      }
    }
  }
  // The strip is deselected before the context goes, because a bitmap still selected into a
  // context cannot be deleted later by SetBitmap or the destructor.
  if (images) {
    ::SelectObject(images, old);
    ::DeleteDC(images);
  }
}

// =============================================================== CStatusBar
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_MESSAGE(WM_GETTEXT, OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
  ON_WM_NCHITTEST()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CStatusBar::CStatusBar() {
  m_cxLeftBorder = m_cxRightBorder = 0;
  m_cyTopBorder = 2;
  m_cyBottomBorder = 0;
  m_hFont = BarFont();
}

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  return CreateEx(pParentWnd, 0, dwStyle, nID);
}

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  m_dwCtrlStyle = dwCtrlStyle;
  // A sizable frame gets the grip unless asked otherwise.
  if (pParentWnd && (pParentWnd->GetStyle() & WS_THICKFRAME)) m_dwCtrlStyle |= SBARS_SIZEGRIP;
  return CreateBar(dwStyle, pParentWnd, nID);
}

// Measures on a screen context, so the panes can be set up before the bar has a window. The old
// font goes back before the shared context is released. The text must not be null, since strlen
// reads it.
int CStatusBar::TextWidth(LPCSTR text) const {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, m_hFont);
  SIZE size{};
  ::GetTextExtentPoint32(dc, text, static_cast<int>(strlen(text)), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return size.cx;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int n) {
  m_panes.clear();
  BOOL ok = TRUE;
  for (int i = 0; i < n; ++i) {
    Pane p{ids[i], SBPS_NORMAL, 0, CString()};
    if (p.nID == ID_SEPARATOR) {
      // A separator in first place becomes the message pane: no border, and it takes the spare
      // width. Separators further on stay ordinary panes with a text width of 0.
      if (i == 0) p.nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
    } else {
      // An id with neither a string nor a built-in name makes the result FALSE, but its pane is
      // still added, empty, so the indices match the caller's array.
      if (!p.strText.LoadString(p.nID)) {
        // The standard key indicators name themselves.
        switch (p.nID) {
          case ID_INDICATOR_EXT: p.strText = "EXT"; break;
          case ID_INDICATOR_CAPS: p.strText = "CAP"; break;
          case ID_INDICATOR_NUM: p.strText = "NUM"; break;
          case ID_INDICATOR_SCRL: p.strText = "SCRL"; break;
          case ID_INDICATOR_OVR: p.strText = "OVR"; break;
          case ID_INDICATOR_REC: p.strText = "REC"; break;
          default: ok = FALSE; break;
        }
      }
      // The width is fixed by this first text. SetPaneText does not widen the pane, so longer text
      // set later is cut off with an ellipsis.
      p.cxText = TextWidth(p.strText);
    }
    m_panes.push_back(p);
  }
  LayoutPanes();
  if (m_hWnd) Invalidate();
  return ok;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (size_t i = 0; i < m_panes.size(); ++i) {
    // Unlike the tool bar's search this one also matches separators, so the message pane can be
    // found by its id.
    if (m_panes[i].nID == nIDFind) return static_cast<int>(i);
  }
  return -1;
}
UINT CStatusBar::GetItemID(int i) const { return i >= 0 && i < GetCount() ? m_panes[static_cast<size_t>(i)].nID : 0; }
void CStatusBar::GetItemRect(int i, LPRECT r) const {
  *r = (i >= 0 && static_cast<size_t>(i) < m_rects.size()) ? m_rects[static_cast<size_t>(i)] : CRect(0, 0, 0, 0);
}
void CStatusBar::GetPaneText(int i, CString& s) const { s = GetPaneText(i); }
CString CStatusBar::GetPaneText(int i) const {
  return i >= 0 && i < GetCount() ? m_panes[static_cast<size_t>(i)].strText : CString();
}
BOOL CStatusBar::SetPaneText(int i, LPCSTR text, BOOL bUpdate) {
  if (i < 0 || i >= GetCount()) return FALSE;
  Pane& p = m_panes[static_cast<size_t>(i)];
  CString next = text ? text : "";
  // Equal text counts as success without a repaint, which keeps the bar from flickering when idle
  // updates set the same text again. A null text is the same as an empty one.
  if (p.strText == next) return TRUE;
  p.strText = next;
  // With bUpdate off the new text is stored and shows at the next repaint.
  if (bUpdate && m_hWnd && static_cast<size_t>(i) < m_rects.size()) InvalidateRect(&m_rects[static_cast<size_t>(i)]);
  return TRUE;
}
void CStatusBar::GetPaneInfo(int i, UINT& nID, UINT& nStyle, int& cxWidth) const {
  if (i < 0 || i >= GetCount()) {
    nID = nStyle = 0;
    cxWidth = 0;
    return;
  }
  const Pane& p = m_panes[static_cast<size_t>(i)];
  nID = p.nID;
  nStyle = p.nStyle;
  // The width of the text alone; LayoutPanes adds the padding around it.
  cxWidth = p.cxText;
}
void CStatusBar::SetPaneInfo(int i, UINT nID, UINT nStyle, int cxWidth) {
  if (i < 0 || i >= GetCount()) return;
  Pane& p = m_panes[static_cast<size_t>(i)];
  p.nID = nID;
  p.nStyle = nStyle;
  p.cxText = cxWidth;
  LayoutPanes();
  if (m_hWnd) Invalidate();
}
UINT CStatusBar::GetPaneStyle(int i) const {
  return i >= 0 && i < GetCount() ? m_panes[static_cast<size_t>(i)].nStyle : 0;
}
void CStatusBar::SetPaneStyle(int i, UINT nStyle) {
  if (i < 0 || i >= GetCount() || m_panes[static_cast<size_t>(i)].nStyle == nStyle) return;
  m_panes[static_cast<size_t>(i)].nStyle = nStyle;
  // The style may switch SBPS_STRETCH on or off, which moves the other panes, so repainting one
  // pane would not do.
  LayoutPanes();
  if (m_hWnd) Invalidate();
}

// Worked out afresh on each call, because the grip has to vanish while the top window is maximized
// and come back when it is restored.
BOOL CStatusBar::HasSizeGrip() const {
  if (!(m_dwCtrlStyle & SBARS_SIZEGRIP) || !m_hWnd) return FALSE;
  CWnd* top = GetTopLevelParent();
  return top && (top->GetStyle() & WS_THICKFRAME) && !top->IsZoomed();
}

CRect CStatusBar::GetSizeGripRect() const {
  if (!HasSizeGrip()) return CRect(0, 0, 0, 0);
  CRect r;
  GetClientRect(&r);
  // The grip is a square as high as the bar, in the right-hand corner.
  int side = r.Height();
  return CRect(r.right - side, r.top, r.right, r.bottom);
}

// Places the panes from left to right. With a client width of 400, a grip of 20 and two fixed
// panes with text 24 wide, the right limit is 380. Each fixed pane needs 24 + 6 + 2 = 32, so the
// stretching pane gets 380 - 64 = 316. The panes then lie at 0 to 316, 318 to 348 and 350 to 380.
void CStatusBar::LayoutPanes() {
  m_rects.assign(m_panes.size(), CRect(0, 0, 0, 0));
  // Without a window there is no width to share out. The rectangles stay empty until the first
  // WM_SIZE comes through OnSize.
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  CRect inside = client;
  CalcInsideRect(inside, TRUE);
  int right = inside.right - GetSizeGripRect().Width();
  const int gap = 2, pad = 6;
  int fixed = 0, stretch = -1;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    // Only the first stretching pane stretches; any further one counts as fixed with its text
    // width.
    if ((m_panes[i].nStyle & SBPS_STRETCH) && stretch < 0) stretch = static_cast<int>(i);
    else fixed += m_panes[i].cxText + pad + gap;
  }
  // When the fixed panes need more than there is, the stretching pane shrinks to 0 and the others
  // run on past the right edge.
  int stretchWidth = std::max(0, right - inside.left - fixed);
  int x = inside.left;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    int w = static_cast<int>(i) == stretch ? stretchWidth : m_panes[i].cxText + pad;
    m_rects[i] = CRect(x, inside.top, x + w, inside.bottom);
    x += w + gap;
  }
}

void CStatusBar::OnSize(UINT, int, int) {
  Default();
  LayoutPanes();
  // A new width moves the grip and the panes behind the stretching one, so the old picture is no
  // use.
  Invalidate();
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  (void)bHorz;
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, m_hFont);
  TEXTMETRIC tm{};
  ::GetTextMetrics(dc, &tm);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  // The height follows the font: a text height of 13 gives 13 + 4 + 2 + 0 = 19 with the
  // constructor's borders.
  int height = tm.tmHeight + 4 + m_cyTopBorder + m_cyBottomBorder;
  return CSize(bStretch ? 32767 : 0, height);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
  CStatusCmdUI state;
  state.bar = this;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = m_panes[state.m_nIndex].nID;
    // Panes stay as they are without a handler; only the message pane's
    // separator id is left alone.
    state.DoUpdate(pTarget, FALSE);
  }
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
  // The bar's text is its first pane's.
  if (m_panes.empty()) return FALSE;
  return SetPaneText(0, reinterpret_cast<LPCSTR>(lParam));
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
  CString text = GetPaneText(0);
  auto* buf = reinterpret_cast<LPSTR>(lParam);
  // The zero test must come before the subtraction below, which would otherwise wrap round to a
  // huge unsigned count.
  if (!buf || wParam == 0) return 0;
  // Room is kept for the terminating zero: a buffer of 4 receives "Rea" from "Ready", and the
  // result is 3, the count without the zero.
  size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), static_cast<size_t>(wParam) - 1);
  std::memcpy(buf, static_cast<LPCSTR>(text), n);
  buf[n] = '\0';
  return static_cast<LRESULT>(n);
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) { return GetPaneText(0).GetLength(); }

LRESULT CStatusBar::OnNcHitTest(CPoint point) {
  CRect grip = GetSizeGripRect();
  if (!grip.IsRectEmpty()) {
    // The hit-test point comes in screen coordinates, while the grip rectangle is in the bar's
    // own.
    CPoint client = point;
    ScreenToClient(&client);
    // The grip sizes the frame: the frame's corner answers for it.
    if (grip.PtInRect(client)) return HTBOTTOMRIGHT;
  }
  return Default();
}

void CStatusBar::DoPaint(CDC* pDC) {
  CControlBar::DoPaint(pDC);
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, m_hFont);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
  for (size_t i = 0; i < m_panes.size() && i < m_rects.size(); ++i) {
    const Pane& p = m_panes[i];
    CRect r = m_rects[i];
    if (!(p.nStyle & SBPS_NOBORDERS)) {
      // Swapping the light and dark colours turns the sunken edge into a raised one.
      bool out = (p.nStyle & SBPS_POPOUT) != 0;
      pDC->Draw3dRect(&r, ::GetSysColor(out ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW),
                      ::GetSysColor(out ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
    }
    // A disabled pane shows nothing (a key indicator whose key is off).
    if (p.nStyle & SBPS_DISABLED) continue;
    CRect text = r;
    // Three pixels on each side use up the 6 that LayoutPanes adds to the text width, so the text
    // measured in SetIndicators just fits.
    text.DeflateRect(3, 1);
    ::DrawText(pDC->m_hDC, p.strText, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  ::SelectObject(pDC->m_hDC, old);
}

// =============================================================== CDialogBar
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

CDialogBar::CDialogBar() { m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0; }

namespace {
// TRUE for WM_INITDIALOG lets the dialog manager set the first focus. For anything else FALSE
// leaves the message to default handling, as the real work is done by the bar once it has
// subclassed the window.
INT_PTR CALLBACK DialogBarProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
}  // namespace

// Builds the bar from a dialog template and so does not go through CreateBar; the style split, the
// tips and the entry in the frame's list are repeated here.
BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  if (!pParentWnd) return FALSE;
  m_dwStyle = nStyle & CBRS_ALL;
  HWND h = ::CreateDialogParam(AfxGetResourceHandle(), lpszTemplateName, pParentWnd->m_hWnd, DialogBarProc, 0);
  if (!h) return FALSE;
  if (!SubclassWindow(h)) {
    ::DestroyWindow(h);
    // The window is already gone at this point, so a failed call leaves nothing behind.
    return FALSE;
  }
  // A template may describe a popup with a caption. Those bits are taken off and WS_CHILD is
  // added, so that the window can sit inside the frame.
  ModifyStyle(WS_POPUP | WS_CAPTION, WS_CHILD | (nStyle & WS_VISIBLE));
  SetDlgCtrlID(static_cast<int>(nID));
  if (m_dwStyle & CBRS_TOOLTIPS) EnableToolTips(TRUE);  // its controls' tips
  CRect r;
  GetWindowRect(&r);
  // The size the template gave the window becomes the bar's fixed size, which CalcFixedLayout
  // returns from now on.
  m_sizeDefault = r.Size();
  if (pParentWnd->IsFrameWnd()) {
    m_pDockSite = static_cast<CFrameWnd*>(pParentWnd);
    m_pDockSite->AddControlBar(this);
  }
  return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = m_sizeDefault;
  if (bStretch) {
    if (bHorz) size.cx = 32767;
    else size.cy = 32767;
  }
  return size;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

// The bar's buttons are the frame's commands (as the idle update treats
// them): a click goes where the frame routes it, not to the bar.
BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CFrameWnd* target = GetCommandTarget()) {
    target->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
  }
  return CControlBar::OnCommand(wParam, lParam);
}

// ================================================================= CDockBar
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating) {
  m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
}

CDockBar::~CDockBar() {
  // Bars outliving this dock bar must not reach back into it.
  for (auto& row : m_rows) {
    for (CControlBar* bar : row) {
      if (bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
    }
  }
}

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  m_dwStyle = dwStyle & CBRS_ALL;
  if (!CreateEx(0, nullptr, nullptr, (dwStyle & ~CBRS_ALL) | WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                CRect(0, 0, 0, 0), pParentWnd, nID)) {
    return FALSE;
  }
  // A frame's dock bars are laid out by the frame, not listed as its bars.
  return TRUE;
}

int CDockBar::GetDockedCount() const {
  int n = 0;
  for (const auto& row : m_rows) n += static_cast<int>(row.size());
  return n;
}

int CDockBar::GetDockedVisibleCount() const {
  int n = 0;
  for (const auto& row : m_rows) {
    for (CControlBar* bar : row) n += bar->IsVisible() ? 1 : 0;
  }
  return n;
}

// Returns as soon as the bar is found, since erasing ends the use of the iterators. An emptied row
// goes too, so no blank rows are left. The back pointer is cleared only if it still names this
// dock bar, and the window itself keeps its parent.
BOOL CDockBar::RemoveControlBar(CControlBar* pBar) {
  for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
    auto pos = std::find(it->begin(), it->end(), pBar);
    if (pos == it->end()) continue;
    it->erase(pos);
    if (it->empty()) m_rows.erase(it);
    if (pBar->m_pDockBar == this) pBar->m_pDockBar = nullptr;
    return TRUE;
  }
  return FALSE;
}

void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect) {
  if (!pBar || !pBar->m_hWnd) return;
  CDockBar* old = pBar->m_pDockBar;
  // The bar leaves its old place before rows are looked at. This also covers a move within the
  // same dock bar, where the bar would otherwise be listed twice and count towards the rows it is
  // dropped on.
  if (old) old->RemoveControlBar(pBar);
  // The bar takes on the side of its new dock bar and drops its old one, which also settles
  // whether it lies horizontally or vertically.
  pBar->m_dwStyle = (pBar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (m_dwStyle & CBRS_ALIGN_ANY);
  if (m_bFloating) pBar->m_dwStyle |= CBRS_FLOATING;
  // Row by the drop point: the row whose band holds the rectangle's top (or
  // left) edge, else a new row at the end.
  size_t row = m_rows.size();
  if (lpRect && !m_rows.empty() && m_hWnd) {
    CRect drop = *lpRect;
    ScreenToClient(&drop);
    BOOL horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    int edge = horz ? drop.top : drop.left;
    int start = 0;
    // Adds up the row thicknesses to find the band that holds the edge. With two rows of 26, an
    // edge at 30 falls in 26 to 52 and picks the second row. An edge above the first row or below
    // the last matches none, so the bar gets a new row at the end.
    for (size_t r = 0; r < m_rows.size(); ++r) {
      int extent = 0;
      for (CControlBar* b : m_rows[r]) {
        CSize s = b->CalcFixedLayout(FALSE, horz);
        extent = std::max<int>(extent, horz ? s.cy : s.cx);
      }
      if (edge >= start && edge < start + extent) {
        row = r;
        break;
      }
      start += extent;
    }
  }
  if (row == m_rows.size()) m_rows.emplace_back();
  // Within a row the bar goes last, wherever along the row it was dropped.
  m_rows[row].push_back(pBar);
  pBar->m_pDockBar = this;
  // The window changes parent before the emptied floating frame is destroyed below, because
  // destroying a frame destroys its child windows as well.
  if (::GetParent(pBar->m_hWnd) != m_hWnd) ::SetParent(pBar->m_hWnd, m_hWnd);
  // A bar that left a floating frame empty takes that frame down with it.
  if (old && old != this && old->m_bFloating && old->GetDockedCount() == 0) {
    if (CWnd* mini = old->GetParent()) mini->DestroyWindow();
  }
}

// Measures and places in one pass. A null phDWP only measures; a pointer to a null handle moves
// the windows at once; a live handle queues the moves. Bars run along a row and rows stack across
// it: a row of 100 by 26 and 60 by 26 above a row of 80 by 30 gives 160 by 56 when horizontal.
CSize CDockBar::LayoutBars(int nLength, BOOL bHorz, HDWP* phDWP, CPoint origin) {
  int along = 0, across = 0;
  for (const auto& row : m_rows) {
    int x = 0, rowExtent = 0;
    for (CControlBar* bar : row) {
      // Hidden bars take no room, so a row with none visible has no thickness and the rows after
      // it close up.
      if (!bar->IsVisible()) continue;
      // A floating bar is asked for its last used width and may wrap. A docked one is asked for a
      // single line in the direction of its side.
      CSize s = m_bFloating ? bar->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH)
                            : bar->CalcDynamicLayout(-1, bHorz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK);
      CRect r = bHorz ? CRect(CPoint(origin.x + x, origin.y + across), s)
                      : CRect(CPoint(origin.x + across, origin.y + x), s);
      if (phDWP && *phDWP) {
        *phDWP = ::DeferWindowPos(*phDWP, bar->m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                                  SWP_NOZORDER | SWP_NOACTIVATE);
      } else if (phDWP) {
        ::SetWindowPos(bar->m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      }
      x += bHorz ? s.cx : s.cy;
      rowExtent = std::max<int>(rowExtent, bHorz ? s.cy : s.cx);
    }
    along = std::max(along, x);
    across += rowExtent;
  }
  (void)nLength;
  return bHorz ? CSize(along, across) : CSize(across, along);
}

CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = LayoutBars(32767, bHorz, nullptr, CPoint(0, 0));
  // A floating dock bar does not stretch, since its frame is sized to fit the result.
  if (bStretch && !m_bFloating) {
    if (bHorz) size.cx = 32767;
    else size.cy = 32767;
  }
  return size;
}

LRESULT CDockBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  BOOL horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
  // Only the thickness of this size matters below; along its edge the dock bar takes the whole
  // length that is left. With no visible bars the thickness is 0 and the frame loses no room.
  CSize size = CalcFixedLayout(FALSE, horz);
  CRect r = layout->rect;
  if (m_dwStyle & CBRS_ALIGN_TOP) {
    r.bottom = r.top + size.cy;
    layout->rect.top += size.cy;
  } else if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
    r.top = r.bottom - size.cy;
    layout->rect.bottom -= size.cy;
  } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
    r.right = r.left + size.cx;
    layout->rect.left += size.cx;
  } else if (m_dwStyle & CBRS_ALIGN_RIGHT) {
    r.left = r.right - size.cx;
    layout->rect.right -= size.cx;
  }
  if (layout->hDWP) {
    layout->hDWP = ::DeferWindowPos(layout->hDWP, m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                                    SWP_NOZORDER | SWP_NOACTIVATE);
    // The bars are moved directly and not through the frame's handle, because the windows in one
    // deferred batch must share a parent and these are children of the dock bar.
    HDWP none = nullptr;
    LayoutBars(32767, horz, &none, CPoint(0, 0));
  }
  return 0;
}

void CDockBar::OnSize(UINT, int, int) {
  Default();
  // Docked bars are placed in OnSizeParent, so only the floating kind has to lay itself out when
  // its window is sized.
  if (m_bFloating) {
    HDWP none = nullptr;
    LayoutBars(32767, TRUE, &none, CPoint(0, 0));
  }
}

// ======================================================== CMiniDockFrameWnd
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CMiniFrameWnd)

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CMiniFrameWnd)
  ON_WM_CLOSE()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_NCLBUTTONDBLCLK()
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() = default;

BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle) {
  m_pDockSite = dynamic_cast<CFrameWnd*>(pParent);
  // The 10 by 10 rectangle is a placeholder; RecalcLayout fits the frame to its bar.
  if (!CMiniFrameWnd::CreateEx(0, nullptr, "",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | MFS_MOVEFRAME | MFS_SYNCACTIVE | MFS_4THICKFRAME,
                               CRect(0, 0, 10, 10), pParent, 0)) {
    return FALSE;
  }
  DWORD align = dwBarStyle & CBRS_ALIGN_ANY;
  // The dock bar needs some side, as docking copies it into the bar's style. Top makes the bar
  // horizontal.
  if (!align) align = CBRS_ALIGN_TOP;
  return m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | align, AFX_IDW_DOCKBAR_FLOAT);
}

// The first bar speaks for the frame: its title, closing and dragging all go by this one. Null
// while the frame is still empty.
CControlBar* CMiniDockFrameWnd::GetBar() const {
  for (const auto& row : m_wndDockBar.Rows()) {
    if (!row.empty()) return row.front();
  }
  return nullptr;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL) {
  // Sizing the windows below can lead back here; the flag stops such a nested layout.
  if (m_bInRecalcLayout || !m_wndDockBar.m_hWnd) return;
  m_bInRecalcLayout = TRUE;
  // The frame fits its bar.
  CSize size = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
  // At least 1 by 1, so that a frame whose bars are all hidden does not get an empty client area.
  CRect rect(0, 0, std::max<int>(size.cx, 1), std::max<int>(size.cy, 1));
  CRect client = rect;
  // Turns the client size into the window size by adding the caption and borders; the dock bar
  // itself is sized with the client rectangle kept above.
  CalcWindowRect(&rect);
  CRect now;
  GetWindowRect(&now);
  SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_wndDockBar.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  HDWP none = nullptr;
  (void)none;
  // SetWindowPos brings no WM_SIZE when the size is the same as before, yet the bars inside may
  // have changed. Sending it by hand makes the dock bar place them in any case.
  m_wndDockBar.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
  if (CControlBar* bar = GetBar()) {
    CString title;
    bar->GetWindowText(title);
    SetWindowText(title);
  }
  m_bInRecalcLayout = FALSE;
}

void CMiniDockFrameWnd::OnClose() {
  // Closing a floating bar hides it; it keeps its place for when it comes back.
  CControlBar* bar = GetBar();
  if (bar && m_pDockSite) m_pDockSite->ShowControlBar(bar, FALSE, FALSE);
  else ShowWindow(SW_HIDE);
}

void CMiniDockFrameWnd::OnNcLButtonDown(UINT nHitTest, CPoint point) {
  CControlBar* bar = GetBar();
  if (nHitTest == HTCAPTION && bar && bar->m_pDockContext) {
    // Nonclient mouse messages already carry screen coordinates, so the point goes on unconverted.
    // Handling the press here also replaces the system's own window move with the docking drag.
    bar->m_pDockContext->StartDrag(point);
    return;
  }
  Default();
}

void CMiniDockFrameWnd::OnNcLButtonDblClk(UINT nHitTest, CPoint) {
  CControlBar* bar = GetBar();
  if (nHitTest == HTCAPTION && bar && bar->m_pDockContext) {
    bar->m_pDockContext->ToggleDocking();
    return;
  }
  Default();
}

// ============================================================= CDockContext
CDockBar* CDockContext::DockBarAt(CPoint pt) const {
  // Returns the dock bar whose zone holds the screen point, or null, which makes StartDrag float
  // the bar. A point outside the frame's client area always gives null.
  CFrameWnd* site = m_pBar->m_pDockSite;
  if (!site || !site->m_hWnd) return nullptr;
  CRect client;
  site->GetClientRect(&client);
  site->ClientToScreen(&client);
  if (!client.PtInRect(pt)) return nullptr;
  // Each side's zone: its dock bar, at least a band along that edge.
  const int band = 24;
  struct Side {
    UINT id;
    DWORD align;
  } sides[] = {{AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP},
               {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM},
               {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT},
               {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT}};
  // The zones overlap in the corners and the first match wins, so top and bottom go before left
  // and right.
  for (const Side& side : sides) {
    // Sides that EnableDocking did not allow are passed over, so a drop there floats the bar
    // instead.
    if (!(m_pBar->m_dwDockStyle & side.align)) continue;
    auto* dock = dynamic_cast<CDockBar*>(CWnd::FromHandlePermanent(::GetDlgItem(site->m_hWnd, static_cast<int>(side.id))));
    if (!dock) continue;
    CRect zone;
    dock->GetWindowRect(&zone);
    switch (side.align) {
      case CBRS_ALIGN_TOP: zone = CRect(client.left, zone.top, client.right, std::max<int>(zone.bottom, zone.top + band)); break;
      case CBRS_ALIGN_BOTTOM: zone = CRect(client.left, std::min<int>(zone.top, zone.bottom - band), client.right, zone.bottom); break;
      case CBRS_ALIGN_LEFT: zone = CRect(zone.left, client.top, std::max<int>(zone.right, zone.left + band), client.bottom); break;
      default: zone = CRect(std::min<int>(zone.left, zone.right - band), client.top, zone.right, client.bottom); break;
    }
    if (zone.PtInRect(pt)) return dock;
  }
  return nullptr;
}

void CDockContext::StartDrag(CPoint ptStart) {
  CControlBar* bar = m_pBar;
  CFrameWnd* site = bar->m_pDockSite;
  if (!site) return;
  // Where the bar sits relative to the mouse: the floating frame (or the
  // bar) keeps that offset when it is dropped.
  CWnd* moving = bar->IsFloating() ? static_cast<CWnd*>(bar->GetParentFrame()) : static_cast<CWnd*>(bar);
  CRect start;
  moving->GetWindowRect(&start);
  // Pressing at 300,210 in a window at 290,200 gives an offset of 10,10. Letting go at 500,400
  // then puts the corner at 490,390, so the same spot stays under the mouse.
  CPoint offset(ptStart.x - start.left, ptStart.y - start.top);
  CPoint last = ptStart;
  // The handle is copied because the bar may be destroyed while the loop below dispatches
  // messages; afterwards it is tested before the bar is touched again.
  HWND self = bar->m_hWnd;
  CPoint up;
  // The bar stays where it is during the drag; what counts is the point where the button comes up.
  BOOL dropped = TrackMouse(self, [&](CPoint p) { last = p; }, &up);
  if (!::IsWindow(self) || !dropped) return;  // cancelled: the bar stays
  last = up;
  if (last == ptStart) return;  // a click, not a drag
  CRect drop(CPoint(last.x - offset.x, last.y - offset.y), start.Size());
  // The mouse position picks the dock bar, while the rectangle goes along so that the dock bar can
  // pick a row from its edge.
  if (CDockBar* dock = DockBarAt(last)) {
    site->DockControlBar(bar, dock, &drop);
  } else {
    site->FloatControlBar(bar, drop.TopLeft(), bar->m_dwStyle & CBRS_ALIGN_ANY);
  }
}

void CDockContext::ToggleDocking() {
  CFrameWnd* site = m_pBar->m_pDockSite;
  if (!site) return;
  // Floating bars go back to the dock bar remembered in m_uMRUDockID. There is no drop point here,
  // so no rectangle is passed.
  if (m_pBar->IsFloating()) {
    site->DockControlBar(m_pBar, m_uMRUDockID ? m_uMRUDockID : 0u, nullptr);
  } else {
    CPoint at = m_ptMRUFloatPos;
    // A negative x counts as no remembered place. The bar then floats 16 pixels right of and below
    // where it is now, from 200,100 to 216,116, so that the change can be seen.
    if (at.x < 0) {
      CRect r;
      m_pBar->GetWindowRect(&r);
      at = r.TopLeft() + CPoint(16, 16);
    }
    site->FloatControlBar(m_pBar, at, m_pBar->m_dwStyle & CBRS_ALIGN_ANY);
  }
}
