// Bars and docking: run-time classes and the answers of freshly made bars.
#include "kitautohide.h"
#include "kitdockingcontrolbar.h"
#include "kitslider.h"

#include "kitminiframewnd.h"
#include "kitdockinglook.h"
#include "kitglobals.h"
#include "kitdockinglinks.h"
#include "kittabhost.h"
#include "kitvisualmanager.h"

// The base named in each entry must match the real base class, because IsKindOf and
// DYNAMIC_DOWNCAST below follow this chain. Creation by run-time class also needs a default
// constructor.
IMPLEMENT_DYNCREATE(CKitBaseControlBar, CWnd)
IMPLEMENT_DYNCREATE(CKitControlBar, CKitBaseControlBar)
IMPLEMENT_DYNCREATE(CKitDockingControlBar, CKitControlBar)
IMPLEMENT_DYNCREATE(CKitSlider, CKitBaseControlBar)
IMPLEMENT_DYNCREATE(CKitDockBar, CKitBaseControlBar)
IMPLEMENT_DYNCREATE(CKitAutoHideDockBar, CKitDockBar)
IMPLEMENT_DYNCREATE(CKitAutoHideToolBar, CKitControlBar)
IMPLEMENT_DYNCREATE(CKitCaptionButton, CObject)
IMPLEMENT_DYNCREATE(CKitCaptionMenuButton, CKitCaptionButton)
IMPLEMENT_DYNCREATE(CKitAutoHideButton, CObject)

// Constant-initialised class-wide state: no start-up order applies.
BOOL CKitDockingControlBar::m_bShowMenuButton = FALSE;
BOOL CKitDockingControlBar::m_bHideUnusableButtons = TRUE;
int CKitDockingControlBar::m_nCaptionButtonMargin = 2;
int CKitDockingControlBar::m_nCaptionTextMargin = 2;
BOOL CKitAutoHideButton::m_bTextOnActiveOnly = TRUE;
// Both margins apply on each side of the glyph, so GetSize adds them twice.
const int CKitCaptionButton::m_nButtonMarginX = 3;
const int CKitCaptionButton::m_nButtonMarginY = 4;

// A glyph of 9x9 without extra border gives a button of 15x17: 9 + 2 * 3 across and 9 + 2 * 4
// down.
CSize CKitCaptionButton::GetSize() {
  const CSize glyph = CMenuImages::Size();
  const CSize extra = CKitVisualManager::GetInstance()->GetCaptionButtonExtraBorder();
  return CSize(glyph.cx + 2 * m_nButtonMarginX + extra.cx, glyph.cy + 2 * m_nButtonMarginY + extra.cy);
}

// A bar without a window or without a parent therefore counts as docked.
BOOL CKitBaseControlBar::IsDocked() const {
  // A bar floats only inside a mini frame of its own.
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  return parent == nullptr || !parent->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd));
}

// Asks only about the direct parent, whereas GetParentTabWnd also steps over a wrapper bar.
BOOL CKitBaseControlBar::IsTabbed() const {
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  return KitTabStripOf(parent) != nullptr;
}

HICON CKitBaseControlBar::GetBarIcon(BOOL bBig) {
  return GetSafeHwnd() ? reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBig ? ICON_BIG : ICON_SMALL)) : nullptr;
}

// Returns the tab strip and, through hWndTab, the window that stands in the tab, which is the
// wrapper if there is one. The handle can be set even when the result is null, so callers check
// both.
CKitTabStrip* CKitBaseControlBar::GetParentTabWnd(HWND& hWndTab) const {
  hWndTab = nullptr;
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  if (parent == nullptr) return nullptr;
  // A tab window wraps a bar that is no docking bar; the wrapper stands in
  // the tab.
  const CWnd* inTab = this;
  if (auto* wrapper = DYNAMIC_DOWNCAST(CKitBaseControlBar, parent); wrapper != nullptr && wrapper->IsWrapper()) {
    inTab = parent;
    parent = parent->GetParent();
    if (parent == nullptr) return nullptr;
  }
  hWndTab = inTab->GetSafeHwnd();
  // The parent may be the strip itself or a host that owns one; both lead to the same kind of
  // result.
  if (CKitTabStrip* tabs = KitTabStripOf(parent)) return tabs;
  if (CKitTabHost* host = KitTabHostOf(parent)) return host->GetTabStrip();
  return nullptr;
}

// The holder is the docking bar that is the direct parent of the strip's window, and it counts
// only if it has a tab host. Tabs held by other windows give null.
CKitDockingControlBar* CKitBaseControlBar::GetParentTabbedBar() const {
  HWND hWndTab = nullptr;
  CKitTabStrip* tabs = GetParentTabWnd(hWndTab);
  if (!IsTabbed() || hWndTab == nullptr || tabs == nullptr) return nullptr;
  auto* holder = DYNAMIC_DOWNCAST(CKitDockingControlBar, tabs->GetTabStripWnd()->GetParent());
  return holder != nullptr && holder->GetTabHost() != nullptr ? holder : nullptr;
}

// For a bar in a tab, the tab's detachable setting decides and the bar's own style is not
// consulted. The style flag applies only if there is no strip or the strip doesn't know the
// window.
BOOL CKitBaseControlBar::CanFloat() const {
  HWND hwnd = nullptr;
  if (CKitTabStrip* tabs = GetParentTabWnd(hwnd); tabs != nullptr && hwnd != nullptr) {
    const int tab = tabs->GetTabFromHwnd(hwnd);
    if (tab >= 0) return tabs->IsTabDetachable(tab);
  }
  return (m_dwControlBarStyle & BAR_STYLE_FLOAT) != 0;
}

BOOL CKitAutoHideDockBar::CanAcceptBar(const CKitBaseControlBar* pBar) const {
  return pBar != nullptr && pBar->IsKindOf(RUNTIME_CLASS(CKitAutoHideToolBar));
}

// The hit code picks the glyph and the maximized state may vary it; bHorz matters only for the
// menu button. A horizontal, maximized menu button gets the left arrow. Codes without a glyph give
// -1.
int CKitCaptionButton::GetIconID(BOOL bHorz, BOOL bMaximized) const {
  switch (m_nHit) {
    case 8:  // menu
      if (bHorz) return bMaximized ? CMenuImages::GlyphArrowLeft : CMenuImages::GlyphArrowRight;
      return bMaximized ? CMenuImages::GlyphArrowDownLarge : CMenuImages::GlyphArrowUp;
    case 9:  // pin
      return bMaximized ? CMenuImages::GlyphPinHorz : CMenuImages::GlyphPinVert;
    case 19:  // close of docking bars
    case 20:  // close of mini frames
      return CMenuImages::GlyphClose;
    case 23:
      return CMenuImages::GlyphBack;
    case 24:
      return CMenuImages::GlyphForward;
    case 25:
      return CMenuImages::GlyphArrowDownLarge;
    default:
      return -1;
  }
}

void CKitCaptionButton::OnDraw(CDC* pDC, BOOL bActive, BOOL /*bHorz*/, BOOL bMaximized, BOOL bDisabled) {
  if (m_bHidden) return;
  // The orientation is fixed at FALSE here. A button is drawn as disabled if either the caller or
  // its own flag says so.
  CKitDockingLook::GetInstance()->OnDrawCaptionButton(pDC, this, bActive, FALSE, bMaximized,
                                                        bDisabled || !m_bEnabled, -1);
}

void CKitCaptionMenuButton::OnDraw(CDC* pDC, BOOL bActive, BOOL bHorz, BOOL bMaximized, BOOL bDisabled) {
  if (m_bHidden) return;
  // Passes the orientation on, since the menu glyphs in GetIconID depend on it.
  CKitDockingLook::GetInstance()->OnDrawCaptionButton(pDC, this, bActive, bHorz, bMaximized, bDisabled, -1);
}

// ---------------------------------------------------------------- caption tips

BOOL CKitCaptionTips::Create(CWnd* pOwner) {
  // The owner is kept because later calls identify the tools by owner and number.
  m_pOwner = pOwner;
  if (!m_wnd.Create(pOwner, TTS_ALWAYSTIP)) return FALSE;
  m_wnd.Activate(TRUE);
  // A width of -1 stands for no limit, so the control is left at its default. Setting a width also
  // lets long tips break into several lines.
  if (globalData.nMaxToolTipWidth != -1) m_wnd.SetMaxTipWidth(globalData.nMaxToolTipWidth);
  return TRUE;
}

void CKitCaptionTips::Destroy() {
  if (Exists()) m_wnd.DestroyWindow();
}

// Matches the tools to the caption rectangles. They are rebuilt only when the number changes;
// otherwise just their rectangles move. Without a tip window or owner nothing happens.
void CKitCaptionTips::Sync(const CArray<CRect, CRect>& rects) {
  if (!Exists() || m_pOwner == nullptr) return;
  const int count = static_cast<int>(rects.GetSize());
  if (m_wnd.GetToolCount() != count) {
    for (int i = m_wnd.GetToolCount(); i > 0; --i) m_wnd.DelTool(m_pOwner, static_cast<UINT_PTR>(i));
    for (int i = 0; i < count; ++i) {
      CRect empty(0, 0, 0, 0);
      // Tools are numbered from 1, so rects[0] belongs to tool 1 and 0 can mean no tool in
      // OnNeedText. The callback text makes the control ask for each tip when it is needed.
      m_wnd.AddTool(m_pOwner, LPSTR_TEXTCALLBACK, &empty, static_cast<UINT_PTR>(i + 1));
    }
  }
  for (int i = 0; i < count; ++i) m_wnd.SetToolRect(m_pOwner, static_cast<UINT_PTR>(i + 1), rects[i]);
}

// An unknown tool or a missing tip window gives an all-zero rectangle.
CRect CKitCaptionTips::GetToolRect(UINT nTool) const {
  TOOLINFO info{};
  if (!Exists() || !m_wnd.GetToolInfo(&info, m_pOwner, nTool)) return CRect(0, 0, 0, 0);
  return CRect(info.rect);
}

// The tip control sees only what is relayed to it. Mouse movement starts its timing, while clicks
// and keys let it take a tip down.
void CKitCaptionTips::Relay(MSG* pMsg) {
  if (!Exists()) return;
  switch (pMsg->message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      m_wnd.RelayEvent(pMsg);
      break;
    default:
      break;
  }
}

BOOL CKitCaptionTips::OnNeedText(LPARAM lParam, BOOL (*pfnText)(const void*, UINT, CString&), const void* pOwner) {
  auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
  // The owner may get notifications from other controls, so the sender and the code are both
  // checked before the tool number is used.
  if (!Exists() || info == nullptr || info->hdr.hwndFrom != m_wnd.GetSafeHwnd() || info->hdr.code != TTN_NEEDTEXT)
    return FALSE;
  // While a popup menu of the framework is open no tip shows.
  if (KitMenuOpen()) return FALSE;
  const UINT tool = static_cast<UINT>(info->hdr.idFrom);
  if (tool == 0 || !pfnText(pOwner, tool, m_strText)) return FALSE;
  // The control gets a pointer, not a copy, so the text sits in a member that outlives this call.
  // The next request overwrites it.
  info->lpszText = const_cast<LPSTR>(static_cast<LPCSTR>(m_strText));
  return TRUE;
}
