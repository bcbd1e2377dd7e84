// The tab control: creation, styles, the layout of strip, buttons and page,
// tab widths, scrolling, painting and activation.
#include "kittabwnd.h"

#include <win/assert.h>

#include <algorithm>
#include <cstdlib>

#include "kitmenulinks.h"
#include "kittabslook.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitmemdc.h"
#include "kitstartup.h"
#include "kittabbedcontrolbar.h"
#include "kitvisualmanager.h"
#include "menuimages.h"

// Shows one child window at a time on a page, picked from a strip of tabs along the top or bottom
// edge. RecalcLayout divides the client area into resize edge, strip, buttons and page, then
// places the tabs; painting and hit tests read the rectangles it leaves, so these must be current
// before either runs. Mouse, button and key input changes m_iActiveTab or m_nScrollOffset, and the
// tabs are then placed again. Overlapping strips also keep m_nFirstShownTab, which has to move
// together with the offset. The style flags must be set before the window exists, because OnCreate
// picks the buttons by them.
IMPLEMENT_DYNCREATE(CKitTabButton, CKitButton)
IMPLEMENT_DYNCREATE(CKitTabWnd, CKitBaseTabWnd)

BOOL CKitTabWnd::m_bFocusOnActivate = TRUE;

// ------------------------------------------------------------------ buttons

CKitBaseTabWnd* CKitTabButton::GetTabWnd() const {
  // The parent is checked by its runtime class, so the result is null both before the button has a
  // window and when it sits in some other window. OnFillBackground and OnDrawBorder hand that null
  // on to the look.
  return GetSafeHwnd() != nullptr ? DYNAMIC_DOWNCAST(CKitTabWnd, GetParent()) : nullptr;
}

// Holds the button down without a click. RDW_UPDATENOW paints it before the call returns, which
// OnCommand needs: it opens the open-tabs menu right after, and a merely invalidated button might
// not show as pressed until later.
void CKitTabButton::SetPressed(BOOL bPressed) {
  m_bPushed = bPressed;
  m_bHighlighted = bPressed;
  if (GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKitTabButton::OnFillBackground(CDC* pDC, const CRect& rectClient) {
  CKitTabsLook::GetInstance()->OnFillTabButton(pDC, rectClient, this, GetTabWnd());
}

void CKitTabButton::OnDrawBorder(CDC* pDC, CRect& rectClient, UINT uiState) {
  CKitTabsLook::GetInstance()->OnDrawTabButtonBorder(pDC, rectClient, this, uiState, GetTabWnd());
}

// --------------------------------------------------------------- creation

BEGIN_MESSAGE_MAP(CKitTabWnd, CKitBaseTabWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SETFOCUS()
  ON_WM_HSCROLL()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_CANCELMODE()
  ON_WM_SETCURSOR()
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_SETTINGCHANGE()
  ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

namespace {
// Icons of the open-tabs menu's items, by command, while the menu is open.
CMap<UINT, UINT, HICON, HICON>& TabsMenuIcons() {
  // A function-local static is built on first use, so one map serves all tab windows of the
  // process. ShowActiveFilesMenu fills it and empties it again, and GetTabsMenuIcon reads it in
  // between.
  static CMap<UINT, UINT, HICON, HICON> icons;
  return icons;
}
// Set while the shared scroll bar's scroll is passed on to the active window.
BOOL g_bForwardingScroll = FALSE;
}  // namespace

CKitTabWnd::CKitTabWnd() { m_bAutoDestroyWindow = TRUE; }

// The window is destroyed here, while the object is still a CKitTabWnd, so that its message map
// still leads to OnDestroy. Left to a base class destructor, the message would no longer reach
// this class.
CKitTabWnd::~CKitTabWnd() {
  for (CKitTabButton* button : {&m_btnLeft, &m_btnRight, &m_btnFirst, &m_btnLast, &m_btnClose})
    if (button->GetSafeHwnd() != nullptr) button->DestroyWindow();
  if (m_wndHorzScroll.GetSafeHwnd() != nullptr) m_wndHorzScroll.DestroyWindow();
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

// Turns the style into separate flags, of which at most one of flat, 4, 5 and 6 is set.
// STYLE_FLAT_SHARED_SCROLL and STYLE_RAISED leave all four clear; Create sets m_bFlat for the
// former afterwards. For strips that are not flat, OnMouseMove works out m_bHighLightTabs anew.
void CKitTabWnd::SetStyleFlags(Style style) {
  m_style = style;
  m_bFlat = style == STYLE_FLAT;
  m_bStyle4 = style == STYLE_SLANTED;
  m_bStyle5 = style == STYLE_SLANTED_COMPACT;
  m_bStyle6 = style == STYLE_HALF_SLANTED || style == STYLE_HALF_SLANTED_SCROLLED;
  m_bHighLightTabs = m_bStyle4;
}

BOOL CKitTabWnd::Create(Style style, const RECT& rect, CWnd* pParentWnd, UINT nID, Location location,
                        BOOL bCloseBtn) {
  // CWnd::Create sends WM_CREATE before it returns, and OnCreate reads these flags to decide on
  // buttons, scroll bar, brush and tooltip. All of them therefore have to be set first.
  SetStyleFlags(style);
  // The shared scroll bar is the flat strip's too.
  if (style == STYLE_FLAT_SHARED_SCROLL) m_bFlat = TRUE;
  m_bSharedScroll = style == STYLE_FLAT_SHARED_SCROLL;
  // These two styles cannot scroll, so AdjustTabs makes their tabs share the strip's width
  // instead. OnCreate makes the close button together with the scroll buttons, so these styles
  // have none whatever bCloseBtn says.
  m_bScrollButtons = style != STYLE_RAISED && style != STYLE_HALF_SLANTED;
  m_bCloseButton = bCloseBtn;
  m_location = location;
  const CString cls = globalData.RegisterWindowClass("KitTabWnd");
  return CWnd::Create(cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, pParentWnd, nID);
}

int CKitTabWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitBaseTabWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (m_bScrollButtons) {
    const int colours = (m_bFlat || m_bStyle4 || m_bStyle5) ? 0 : 4;
    // Buttons start with no size and get their places from RepositionButtons. All share the id -1,
    // so OnCommand tells them apart by window handle. The order in which they join m_lstButtonWnds
    // is the order they stand in on the strip, and the head of the list gets special treatment
    // there.
    auto make = [&](CKitTabButton& button, int glyph, int glyphOff, int set) {
      button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 0, 0), this, (UINT)-1);
      button.m_nBorderStyle = CKitButton::BUTTONSTYLE_FLAT;
      button.m_bShowFocusRect = FALSE;
      button.SetStdImage(glyph, set, glyphOff);
      m_lstButtonWnds.AddTail(button.GetSafeHwnd());
    };
    // A flat strip has first, left, right, last and close, in that order; any other has left,
    // right and close. The left button is thus the head of the list except on a flat strip.
    if (m_bFlat) make(m_btnFirst, kGlyphFirst, 0, 0);
    make(m_btnLeft, m_bFlat ? kGlyphLeftSmall : kGlyphLeft, m_bFlat ? 0 : kGlyphLeftOff, colours);
    make(m_btnRight, m_bFlat ? kGlyphRightSmall : kGlyphRight, m_bFlat ? 0 : kGlyphRightOff, colours);
    if (m_bFlat) make(m_btnLast, kGlyphLast, 0, 0);
    make(m_btnClose, kGlyphClose, 0, colours);
    if (!m_bStyle4 && !m_bStyle5) {
      m_btnLeft.SetAutoRepeatDelay(kAutoRepeatDelay);
      m_btnRight.SetAutoRepeatDelay(kAutoRepeatDelay);
    }
    if (!m_bFlat) {
      CString text;
      text.LoadString(16032);
      m_btnClose.SetTooltip(text);
      text.LoadString(16034);
      m_btnLeft.SetTooltip(text);
      text.LoadString(16035);
      m_btnRight.SetTooltip(text);
    }
  }
  if (m_bSharedScroll) m_wndHorzScroll.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 0, 0), this, (UINT)-1);
  // A flat strip gets a brush for its active tab, any other strip a tooltip control. Later code
  // tests the handle of m_ToolTip instead of the style, so a flat strip simply passes over the
  // tooltip work.
  if (m_bFlat) {
    // A GDI object of MFC must not be attached twice, so a brush left from before is deleted
    // first.
    if (m_brActiveTab.GetSafeHandle() != nullptr) m_brActiveTab.DeleteObject();
    m_brActiveTab.CreateSolidBrush(GetActiveTabColor());
  } else {
    m_ToolTip.Create(this, TTS_ALWAYSTIP);
    m_ToolTip.Activate(TRUE);
    if (globalData.nMaxToolTipWidth != -1) m_ToolTip.SetMaxTipWidth(globalData.nMaxToolTipWidth);
    m_ToolTip.SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // The height has to be known before the first WM_SIZE, which follows WM_CREATE and lays the
  // window out through OnSize.
  UpdateTabsHeight();
  return 0;
}

void CKitTabWnd::OnDestroy() {
  if (m_brActiveTab.GetSafeHandle() != nullptr) m_brActiveTab.DeleteObject();
  if (m_ToolTip.GetSafeHwnd() != nullptr) m_ToolTip.DestroyWindow();
  CKitBaseTabWnd::OnDestroy();
}

void CKitTabWnd::OnSettingChange(UINT uFlags, LPCSTR lpszSection) {
  CKitBaseTabWnd::OnSettingChange(uFlags, lpszSection);
  // A flat strip takes its height from the system's scroll bar height, which the user can change.
  // The height comes first, then the layout built on it, then the shared scroll bar.
  if (!m_bFlat) return;
  UpdateTabsHeight();
  RecalcLayout();
  SynchronizeScrollBar();
}

void CKitTabWnd::OnSysColorChange() {
  CKitBaseTabWnd::OnSysColorChange();
  if (!m_bFlat) return;
  // The brush is made from the active tab's colour, which follows the
  // window colour unless one was set: made again whatever the text colour,
  // so a tab with its own text colour does not keep the old background.
  if (m_brActiveTab.GetSafeHandle() != nullptr) m_brActiveTab.DeleteObject();
  m_brActiveTab.CreateSolidBrush(GetActiveTabColor());
  Invalidate();
  UpdateWindow();
}

// Leaves the handles null, which the rest of the class takes as "no tooltips": AdjustTabs stops
// setting tool rectangles and PreTranslateMessage stops relaying mouse messages.
void CKitTabWnd::DestroyToolTips() {
  if (m_ToolTip.GetSafeHwnd() != nullptr) m_ToolTip.DestroyWindow();
  for (CKitTabButton* button : {&m_btnLeft, &m_btnRight, &m_btnFirst, &m_btnLast, &m_btnClose}) {
    CToolTipCtrl& tip = button->GetToolTipCtrl();
    if (tip.GetSafeHwnd() != nullptr) tip.DestroyWindow();
  }
}

// ---------------------------------------------------------- configuration

BOOL CKitTabWnd::ModifyTabStyle(Style style) {
  // Changes flags, button images and strip height. Which buttons exist and whether the strip
  // scrolls stay as Create decided, and the tabs take their new places at the next RecalcLayout.
  SetStyleFlags(style);
  ResetButtonImages();
  UpdateTabsHeight();
  return TRUE;
}

void CKitTabWnd::HideNoTabs(BOOL bHide) {
  // A BOOL is an int and may hold any nonzero value for true. Negating both sides compares their
  // truth: 1 and 2 count as the same setting, and no layout is done.
  if (!m_bHideNoTabs == !bHide) return;
  m_bHideNoTabs = bHide;
  if (GetSafeHwnd() != nullptr) {
    RecalcLayout();
    SynchronizeScrollBar();
  }
}

void CKitTabWnd::HideSingleTab(BOOL bHide) {
  if (!m_bHideSingleTab == !bHide) return;
  m_bHideSingleTab = bHide;
  if (GetSafeHwnd() != nullptr) {
    RecalcLayout();
    SynchronizeScrollBar();
  }
}

void CKitTabWnd::SetActiveTabBoldFont(BOOL bIsBold) {
  NV_ASSERT(!(bIsBold && m_bFlat), "flat tabs have their own fonts");
  // Flat strips measure their tabs with m_fntTabsBold already, so the flag stays off for them even
  // where the assertion does not stop the program. A bold label is wider, hence the new layout.
  m_bIsActiveTabBold = bIsBold && !m_bFlat;
  if (GetSafeHwnd() != nullptr) RecalcLayout();
}

void CKitTabWnd::SetResizeMode(int nResizeMode) {
  // A mode outside RESIZE_NO to RESIZE_HORIZ falls back to RESIZE_NO, so the rest of the class can
  // rely on one of the known modes.
  m_nResizeMode = nResizeMode < RESIZE_NO || nResizeMode > RESIZE_HORIZ ? RESIZE_NO : nResizeMode;
  RecalcLayout();
}

// The limit takes effect on strips with scroll buttons; AdjustTabs ignores it where tabs share the
// strip. Zero or less means no limit. Before the window exists the value is just stored, since
// RecalcLayout returns at once.
void CKitTabWnd::SetTabMaxWidth(int nTabMaxWidth) {
  m_nTabMaxWidth = nTabMaxWidth;
  RecalcLayout();
}

void CKitTabWnd::SetFlatFrame(BOOL bFlat, BOOL bRepaint) {
  if (!m_bFlatFrame == !bFlat) return;
  m_bFlatFrame = bFlat;
  if (bRepaint && GetSafeHwnd() != nullptr) {
    Invalidate();
    UpdateWindow();
  }
}

BOOL CKitTabWnd::SetImageList(UINT uiID, int cx, COLORREF clrTransp) {
  // A flat strip takes no images: the call is refused before the base class sees it, and the
  // caller learns of it by FALSE.
  if (m_bFlat) return FALSE;
  return CKitBaseTabWnd::SetImageList(uiID, cx, clrTransp);
}

BOOL CKitTabWnd::AttachImageList(HIMAGELIST hImageList) {
  if (m_bFlat) return FALSE;
  return CKitBaseTabWnd::AttachImageList(hImageList);
}

void CKitTabWnd::EnableInPlaceEdit(BOOL bEnable) {
  // On a strip that is not flat the call leaves the setting as it was, whichever value is passed.
  if (!m_bFlat) return;
  m_bIsInPlaceEdit = bEnable;
}

// Turns the right scroll button into the button that opens the open-tabs menu, or back. With the
// menu on, tabs that do not fit are left out instead of scrolled to, so the scroll position starts
// again from zero. With no active tab the index is -1 and EnsureVisible returns without effect.
void CKitTabWnd::EnableActiveFilesMenu(BOOL bEnable) {
  m_bActiveFilesMenu = bEnable;
  if (m_btnRight.GetSafeHwnd() != nullptr) {
    CString text;
    text.LoadString(bEnable ? 17043 : 16035);
    m_btnRight.SetTooltip(text);
  }
  ResetButtonImages();
  RecalcLayout();
  m_nScrollOffset = 0;
  m_nFirstShownTab = 0;
  EnsureVisible(m_iActiveTab);
}

void CKitTabWnd::ResetButtonImages() {
  // OnCreate makes left, right and close together, so the left button's handle answers for all
  // three.
  if (m_btnLeft.GetSafeHwnd() == nullptr) return;
  // With the menu on, the right button opens a menu, and holding it down must not open that again
  // and again. Both arrows get the same delay, though the left one is not shown then.
  const UINT repeat = (m_bStyle4 || m_bActiveFilesMenu) ? 0 : kAutoRepeatDelay;
  m_btnLeft.SetAutoRepeatDelay(repeat);
  m_btnRight.SetAutoRepeatDelay(repeat);
  const int colours = IsOverlappingTab() ? 0 : 4;
  m_btnLeft.SetStdImage(kGlyphLeft, colours, kGlyphLeftOff);
  if (m_bActiveFilesMenu)
    m_btnRight.SetStdImage(kGlyphDown, colours, kGlyphDown);
  else
    m_btnRight.SetStdImage(kGlyphRight, colours, kGlyphRightOff);
  m_btnClose.SetStdImage(kGlyphClose, colours, 0);
}

// ----------------------------------------------------------------- heights

void CKitTabWnd::UpdateTabsHeight() {
  // Sets m_nTabsHeight, and for a flat strip also makes its two fonts. It can run before the
  // window exists, in which case the text is measured on a screen DC.
  if (m_bFlat) {
    m_nTabsHeight = ::GetSystemMetrics(SM_CYHSCROLL) + TabTextMargin / 2;
    LOGFONT regular{};
    globalData.fontRegular.GetLogFont(&regular);
    LOGFONT lf{};
    lf.lfHeight = regular.lfHeight;
    lf.lfCharSet = regular.lfCharSet;
    lstrcpy(lf.lfFaceName, "Arial");
    // The flat strip is as high as a scroll bar: the font shrinks until its
    // text fits.
    for (;;) {
      if (m_fntTabs.GetSafeHandle() != nullptr) m_fntTabs.DeleteObject();
      m_fntTabs.CreateFontIndirect(&lf);
      int textHeight = 0;
      CWindowDC dc(GetSafeHwnd() != nullptr ? this : nullptr);
      CFont* old = dc.SelectObject(&m_fntTabs);
      TEXTMETRIC tm{};
      dc.GetTextMetrics(&tm);
      textHeight = tm.tmHeight;
      // The font must leave the DC before the next round deletes it, because GDI does not delete a
      // font that is still selected.
      dc.SelectObject(old);
      // The height moves one step towards zero each round, whichever its sign: -12 becomes -11,
      // and 12 becomes 11. Zero ends the loop, since GDI reads it as its default height and
      // shrinking further would change the sign.
      if (textHeight + TabTextMargin / 2 <= m_nTabsHeight || lf.lfHeight == 0) break;
      lf.lfHeight += lf.lfHeight < 0 ? 1 : -1;
    }
    // The bold font is made after the loop, so that it takes the size that was found to fit.
    lf.lfWeight = FW_BOLD;
    if (m_fntTabsBold.GetSafeHandle() != nullptr) m_fntTabsBold.DeleteObject();
    m_fntTabsBold.CreateFontIndirect(&lf);
    return;
  }
  if (m_bStyle5) {
    // The strip is as high as the taller of image and text. Images 16 high need 20 and text 13
    // high needs 15, so the strip is 20; without images the text alone decides.
    const int images = m_sizeImage.cy > 0 ? m_sizeImage.cy + 4 : 0;
    m_nTabsHeight = std::max(images, globalData.GetTextHeight() + 2);
    return;
  }
  CKitBaseTabWnd::UpdateTabsHeight();
}

BOOL CKitTabWnd::IsStripHidden() const {
  // Hiding a single tab covers the strip with no tabs too, since both counts are below 2. Only
  // visible tabs count, so three tabs with two of them hidden are a single tab here.
  const int visible = GetVisibleTabsNum();
  return (m_bHideSingleTab && visible < 2) || (m_bHideNoTabs && visible == 0);
}

int CKitTabWnd::GetTabsHeight() const {
  // The shared scroll bar lies within the strip, so such a strip keeps its height even when its
  // tabs are hidden. AdjustHorzScroll then gives the bar the whole width.
  if (!m_bSharedScroll && IsStripHidden()) return 0;
  return m_nTabsHeight;
}

void CKitTabWnd::GetTabArea(CRect& rectTabAreaTop, CRect& rectTabAreaBottom) const {
  // One of the two rectangles comes back empty, and by that the caller learns on which side the
  // strip lies.
  rectTabAreaTop.SetRectEmpty();
  rectTabAreaBottom.SetRectEmpty();
  (m_location == LOCATION_TOP ? rectTabAreaTop : rectTabAreaBottom) = m_rectTabStrip;
}

void CKitTabWnd::AdjustRenameEditRect(CRect& rectEdit) { rectEdit.DeflateRect(m_rectTabStrip.Height() / 2, 1); }

// ------------------------------------------------------------------ layout

void CKitTabWnd::RecalcLayout() {
  // The setters call this freely, also before Create; without a window there is nothing to
  // measure.
  if (GetSafeHwnd() == nullptr) return;
  const int B = GetTabBorderSize();
  CRect C;
  GetClientRect(C);
  // The resize edge is cut from C first. Strip and page are then placed in what is left and cannot
  // lie under the edge.
  ReserveResizeEdge(C);
  m_rectTabStrip = C;
  m_rectTabStrip.DeflateRect(2, 0);
  PlaceStripAndButtons(C, B);
  PlacePage(C, B);
  NV_ASSERT(m_iTabsNum <= m_arTabs.GetSize(), "every counted tab has its record");
  // Every visible tab's window gets the page's size, not just the active one, so the windows agree
  // when m_bHideInactiveWnd is off and they lie over each other. Windows of hidden tabs keep their
  // size.
  if (m_bAutoSizeWindow) {
    for (int i = 0; i < m_iTabsNum; ++i) {
      CWnd* wnd = m_arTabs[i]->m_pWnd;
      if (m_arTabs[i]->m_bVisible && wnd != nullptr && wnd->GetSafeHwnd() != nullptr)
        wnd->SetWindowPos(nullptr, m_rectPage.left, m_rectPage.top, m_rectPage.Width(), m_rectPage.Height(),
                          SWP_NOACTIVATE | SWP_NOZORDER);
    }
  }

  // The order matters. The scroll bar and its splitter first cut the strip short, then the tabs
  // are placed in what remains, and last the scroll offset is limited by the total width that
  // placing them gave.
  AdjustHorzScroll();
  AdjustTabs();
  AdjustTabsScroll();

  CRect strip = m_rectTabStrip;
  strip.InflateRect(1, B + 1);
  InvalidateRect(strip);
  CRect client;
  GetClientRect(client);
  // Everything but the page is invalidated. The page is covered by the active child window, which
  // paints itself, and redrawing beneath it would flicker.
  CRgn border, page;
  border.CreateRectRgnIndirect(client);
  page.CreateRectRgnIndirect(m_rectPage);
  border.CombineRgn(&border, &page, RGN_DIFF);
  InvalidateRgn(&border);
  UpdateWindow();
}

// The resize edge takes the right or bottom of the client area.
void CKitTabWnd::ReserveResizeEdge(CRect& rectClient) {
  m_rectResizeEdge.SetRectEmpty();
  if (m_nResizeMode == RESIZE_VERT) {
    m_rectResizeEdge = rectClient;
    // The edge is 5 pixels wide but 6 are taken, which leaves a gap of one. With a client right of
    // 200 the edge spans 195 to 200 and the rest ends at 194.
    m_rectResizeEdge.left = rectClient.right - 5;
    rectClient.right -= 6;
  } else if (m_nResizeMode == RESIZE_HORIZ) {
    m_rectResizeEdge = rectClient;
    m_rectResizeEdge.top = rectClient.bottom - 5;
    rectClient.bottom -= 6;
  }
}

// Sets m_rectTabStrip and places the buttons: to the right of the tabs on a raised or slanted
// strip, to the left on a flat one. C is the client area less the resize edge, and B the border's
// width.
void CKitTabWnd::PlaceStripAndButtons(const CRect& C, int B) {
  const int H = GetTabsHeight();
  const BOOL hidden = IsStripHidden();
  const BOOL top = m_location == LOCATION_TOP;
  // The scroll buttons' size, the space they take together, and between them.
  int S = 0, T = 0, spacing = 0;
  if (m_bScrollButtons) {
    S = CMenuImages::Size().cx + CKitVisualManager::GetInstance()->GetButtonExtraBorder().cx + 4;
    // On a strip that is not flat the buttons are 2 larger, yet leave 4 pixels of the strip's
    // height free. With H 20, an S of 13 becomes 15, while an S of 16 is held to 16.
    if (!m_bFlat) S = std::min(H - 4, S + 2);
    int count = static_cast<int>(m_lstButtonWnds.GetCount());
    // Buttons in the list that will not show take no space: the close button when it is off, and
    // the first one when the menu is on. A raised strip with its three buttons, no close button
    // and the menu on keeps one; at S 16 that makes T 19.
    if (!m_bCloseButton && m_btnClose.GetSafeHwnd() != nullptr) --count;
    if (m_bActiveFilesMenu) --count;
    spacing = 3;
    T = hidden ? 0 : (S + spacing) * std::max(0, count);
  }
  if (!m_bFlat) {
    if (top)
      m_rectTabStrip.bottom = m_rectTabStrip.top + H;
    else
      m_rectTabStrip.top = m_rectTabStrip.bottom - H;
    if (m_bScrollButtons) {
      m_rectTabStrip.right -= T;
      // An overlapping strip has its left arrow in front of the tabs, so the strip starts one
      // button later. With the menu on that arrow is hidden and needs no room.
      if (IsOverlappingTab() && !m_bActiveFilesMenu) m_rectTabStrip.left += S;
      RepositionButtons(m_rectTabStrip.right + 1, m_rectTabStrip.CenterPoint().y - S / 2, S, S, hidden, spacing);
    }
    return;
  }
  if (top) {
    if (B > 1) m_rectTabStrip.top += B - 1;
    m_rectTabStrip.bottom = m_rectTabStrip.top + H;
  } else {
    if (B > 1) m_rectTabStrip.bottom -= B - 1;
    m_rectTabStrip.top = m_rectTabStrip.bottom - H;
  }
  // The buttons start at C.left + 1 and take T, and the tabs begin after them.
  m_rectTabStrip.left += T + 1;
  m_rectTabStrip.right -= 1;
  // The buttons can take more than the whole width. The strip then goes back to the client's width
  // less the border, so that its rectangle does not turn inside out.
  if (m_rectTabStrip.right < m_rectTabStrip.left) {
    m_rectTabStrip.left = C.left + (B < 1 ? 0 : B + 1);
    m_rectTabStrip.right = C.right - (B < 1 ? 0 : B + 1);
  }
  // A flat strip's buttons stand left of it, centred on it; none show
  // where the window is too low for the strip.
  int buttonHeight = m_rectTabStrip.Height();
  // Left and right are set equal to make the strip empty. PaintOn and EnsureVisible both test its
  // width, and so pass over the tabs.
  if (C.Height() < m_rectTabStrip.Height() + B) {
    buttonHeight = 0;
    m_rectTabStrip.left = m_rectTabStrip.right = 0;
  }
  int buttonTop = m_rectTabStrip.top;
  if (buttonHeight != 0) {
    // A button of 14 in a strip of 20 moves down by 3. A button taller than the strip starts at
    // its top.
    buttonTop += std::max(0, (buttonHeight - S) / 2);
    buttonHeight = S;
  }
  RepositionButtons(C.left + 1, buttonTop, S, buttonHeight, hidden, spacing);
}

// The page is what the strip and the border leave.
void CKitTabWnd::PlacePage(const CRect& C, int B) {
  const BOOL top = m_location == LOCATION_TOP;
  m_rectPage = C;
  // Where the shared scroll bar ends. It is taken from the strip's right before AdjustHorzScroll
  // shortens the strip, and it stays fixed while the splitter is dragged.
  m_nHorzScrollRight = m_rectTabStrip.right - ::GetSystemMetrics(SM_CXVSCROLL);
  if (B > 0) {
    m_rectPage.DeflateRect(B + 1, B + 1);
    // On the side of the resize edge the page needs no border and reaches right up to the edge.
    // With B 2 and C ending at 194, the page goes to 191 and then to 195, where the edge begins.
    if (m_nResizeMode == RESIZE_VERT) m_rectPage.right += B + 2;
    if (m_nResizeMode == RESIZE_HORIZ) m_rectPage.bottom += B + 2;
  }
  // The side facing the strip is set from the strip itself and replaces what the border left
  // there.
  if (!m_bFlat) {
    if (top)
      m_rectPage.top = m_rectTabStrip.bottom + B;
    else
      m_rectPage.bottom = m_rectTabStrip.top - B;
    return;
  }
  if (top)
    m_rectPage.top = m_rectTabStrip.bottom + B;
  else
    m_rectPage.bottom = m_rectTabStrip.top;
  // Without a border PaintFrame still draws a one-pixel frame, so the page gives up a pixel on its
  // left and on the side away from the strip.
  if (B == 0) {
    if (top)
      m_rectPage.bottom -= 1;
    else
      m_rectPage.top += 1;
    m_rectPage.left += 1;
  }
}

// Places the buttons in list order. A button is hidden by giving it no size, not by ShowWindow, so
// its window style stays visible and the next layout brings it back by giving it a size.
void CKitTabWnd::RepositionButtons(int left, int top, int width, int height, BOOL bHide, int spacing) {
  int x = left;
  BOOL first = TRUE;
  for (POSITION pos = m_lstButtonWnds.GetHeadPosition(); pos != nullptr; first = FALSE) {
    HWND button = m_lstButtonWnds.GetNext(pos);
    const BOOL isClose = button == m_btnClose.GetSafeHwnd();
    if (bHide || (isClose && !m_bCloseButton) || (first && m_bActiveFilesMenu)) {
      ::SetWindowPos(button, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (first && IsOverlappingTab()) {
      ::SetWindowPos(button, nullptr, m_rectTabStrip.left - width - 1, top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      ::SetWindowPos(button, nullptr, x, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
      // x moves on only past a button placed in the row. Hidden buttons and the left arrow of an
      // overlapping strip, which stands before the tabs, leave no gap.
      x += width + spacing;
    }
    ::InvalidateRect(button, nullptr, TRUE);
    ::UpdateWindow(button);
  }
}

// Gives the shared scroll bar its place and shortens the strip by it. It works from
// m_nHorzScrollRight and m_nHorzScrollWidth, not from the strip's current right, so OnMouseMove
// can call it again and again during a drag.
void CKitTabWnd::AdjustHorzScroll() {
  if (!m_bSharedScroll || m_wndHorzScroll.GetSafeHwnd() == nullptr) return;
  CRect R = m_rectTabStrip;
  // With the tabs hidden the bar takes the whole strip, and there is nothing to divide, so the
  // splitter goes.
  if (IsStripHidden()) {
    R.bottom -= 2;
    m_rectSplitter.SetRectEmpty();
  } else if (m_nHorzScrollWidth < 2 * ::GetSystemMetrics(SM_CXHSCROLL)) {
    R.SetRectEmpty();
    m_rectSplitter.SetRectEmpty();
  } else {
    // The bar is measured back from its right end, the splitter is the 5 pixels before it, and the
    // tabs end there. With the right at 300 and a width of 120, the bar spans 180 to 300, the
    // splitter 175 to 180, and the strip ends at 175.
    R = CRect(m_nHorzScrollRight - m_nHorzScrollWidth, m_rectTabStrip.top + 1, m_nHorzScrollRight,
              m_rectTabStrip.bottom - 2);
    m_rectSplitter = CRect(R.left - 5, R.top + 1, R.left, R.bottom);
    m_rectTabStrip.right = m_rectSplitter.left;
  }
  m_wndHorzScroll.SetWindowPos(nullptr, R.left, R.top, R.Width(), R.Height(),
                               SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOZORDER);
}

// Measures every tab and sets its rectangle, tooltip area and full width. The first pass puts the
// tabs at their full widths from the scroll offset on; if they do not fit and cannot scroll, a
// second pass squeezes them. Whoever changes m_nScrollOffset has to call this for the tabs to
// move.
void CKitTabWnd::AdjustTabs() {
  // A hidden single tab has no place on the strip, even though the strip
  // itself has no height then.
  if (m_bHideSingleTab && GetVisibleTabsNum() <= 1) {
    m_bTabsCut = FALSE;
    // Empty rectangles keep hit tests from finding a tab that is not on show.
    for (int i = 0; i < m_iTabsNum; ++i) m_arTabs[i]->m_rect.SetRectEmpty();
    return;
  }
  if (GetVisibleTabsNum() == 0 || GetTabsHeight() == 0) return;
  m_bTabsCut = FALSE;
  const int H = m_rectTabStrip.Height();
  const BOOL top = m_location == LOCATION_TOP;
  // A tab is 2 lower than the strip, and the free pixels lie above it on a raised top strip, else
  // below it. With H 22 and the strip at 0, a raised top tab spans 2 to 22, the others 0 to 20.
  const int lower = (top && !m_bFlat) ? 2 : 0;
  const BOOL tips = m_ToolTip.GetSafeHwnd() != nullptr;

  CClientDC dc(this);
  // Flat tabs are measured in bold because the active one is drawn so. Their widths then stay the
  // same whichever tab is active, and SetActiveTab need not lay a flat strip out again.
  CFont* old = dc.SelectObject(m_bFlat ? &m_fntTabsBold : &globalData.fontRegular);

  int x = m_rectTabStrip.left - m_nScrollOffset;
  m_nTabsTotalWidth = 0;
  BOOL firstPlaced = TRUE;
  for (int i = 0; i < m_iTabsNum; ++i) {
    CKitTabInfo* tab = m_arTabs[i];
    const BOOL hasImage = tab->m_hIcon != nullptr || tab->m_uiIcon != (UINT)-1;
    const CSize image = hasImage ? m_sizeImage : CSize(0, 0);
    // Slanted strips measure every tab in bold when the option is on, so that a change of the
    // active tab does not alter the widths that the scroll offset is added up from.
    const BOOL boldHere = m_bIsActiveTabBold && (i == m_iActiveTab || m_bStyle4 || m_bStyle5);
    if (boldHere) dc.SelectObject(&globalData.fontBold);
    int overlap = 0;
    if (tab->m_bVisible) {
      const int text = tab->m_bIconOnly ? 0 : dc.GetTextExtent(tab->m_strText).cx;
      // The image margin counts even where a tab has no image. m_nFullWidth is the width the tab
      // would like; the rectangle may turn out narrower, and that difference decides about its
      // tooltip.
      tab->m_nFullWidth = image.cx + TabImageMargin + text + 2 * TabTextMargin;
      if (m_bStyle6) {
        // A slanted end makes the tab wider, and the next tab begins over it. The half-slanted
        // style with H 20 adds 10 and lets the following tab start 9 pixels before this one's end.
        tab->m_nFullWidth += H / 2;
        overlap = H / 2;
      } else if (m_bStyle4) {
        tab->m_nFullWidth += H + 2 * TabImageMargin;
        overlap = H - TabImageMargin - 1;
      } else if (m_bStyle5) {
        tab->m_nFullWidth += H - TabImageMargin;
        overlap = H - TabImageMargin - 1;
      }
    } else {
      tab->m_nFullWidth = 0;
    }
    if (boldHere) dc.SelectObject(m_bFlat ? &m_fntTabsBold : &globalData.fontRegular);

    int w = tab->m_nFullWidth;
    if (m_bScrollButtons && m_nTabMaxWidth > 0) w = std::min(w, m_nTabMaxWidth);
    tab->m_rect = CRect(x, m_rectTabStrip.top + lower, x + w, m_rectTabStrip.top + H - 2 + lower);

    if (tab->m_bVisible && m_bActiveFilesMenu && tab->m_rect.right > m_rectTabStrip.right) {
      // The active tab in first place is cut short instead of dropped, if enough of it can show.
      // Otherwise a narrow strip would show no tab at all.
      if (i == 0 && i == m_iActiveTab && m_rectTabStrip.right - tab->m_rect.left >= overlap + 2 * TabTextMargin) {
        tab->m_rect.right = m_rectTabStrip.right;
      } else {
        // A tab that does not fit is left out, and x stays where it was, so a later and narrower
        // tab may still take the room. m_bTabsCut makes UpdateScrollButtonsState give the menu
        // button another glyph.
        tab->m_nFullWidth = 0;
        tab->m_rect.SetRectEmpty();
        m_bTabsCut = TRUE;
        continue;
      }
    }
    if (tips) {
      // A tab gets a tooltip area when part of it lies outside the strip, when it is narrower than
      // its full width, or when tooltips were asked for. The others get an empty rectangle, which
      // turns theirs off.
      CRect tool(0, 0, 0, 0);
      if (tab->m_bVisible &&
          (tab->m_bAlwaysShowToolTip || m_bCustomToolTips || tab->m_rect.left < m_rectTabStrip.left ||
           tab->m_rect.right > m_rectTabStrip.right || tab->m_rect.Width() < tab->m_nFullWidth))
        tool = tab->m_rect;
      m_ToolTip.SetToolRect(this, tab->m_iTabID, tool);
    }
    if (tab->m_bVisible) {
      // Two tabs of 60 with an overlap of 10: the second starts 51 after the first, and the total
      // is 61 + 51 = 112. The first visible tab overlaps nothing, hence firstPlaced.
      x += tab->m_rect.Width() - overlap + 1;
      m_nTabsTotalWidth += tab->m_rect.Width() + 1 - (firstPlaced ? 0 : overlap);
      firstPlaced = FALSE;
      // A flat tab runs on beneath its right neighbour. It is widened after x and the total are
      // counted, so the neighbour's place does not change.
      if (m_bFlat) tab->m_rect.right += m_nTabsHeight / 2;
    }
  }

  // The half height added here is room for the end of the last tab. Without it the strip could not
  // be scrolled far enough to show that end.
  if (m_bScrollButtons || x < m_rectTabStrip.right) {
    m_nTabsTotalWidth += m_nTabsHeight / 2;
  } else {
    // The tabs do not fit and cannot scroll: they share the strip.
    const int W = m_rectTabStrip.Width();
    const int n = GetVisibleTabsNum();
    // Tabs narrower than an equal share give the rest to the wider ones. With W 300 and widths of
    // 50, 200 and 200, the share is 99, the first leaves 49 over, and the other two get 99 + 24 =
    // 123 each. With one pixel between them the tabs end at 299.
    int share = W / n - 1;
    if (m_bStyle6) share = std::max((W - H / 3) / n, H / 2 + m_sizeImage.cx);
    int spare = 0, shrinkable = n;
    for (int i = 0; i < m_iTabsNum; ++i) {
      CKitTabInfo* tab = m_arTabs[i];
      if (tab->m_bVisible && tab->m_nFullWidth < share) {
        spare += share - tab->m_nFullWidth;
        --shrinkable;
      }
    }
    // If every tab is narrower than its share there is nothing to squeeze, and the places of the
    // first pass stand. The test also guards the division.
    if (shrinkable > 0) {
      share += spare / shrinkable;
      x = m_rectTabStrip.left;
      for (int i = 0; i < m_iTabsNum; ++i) {
        CKitTabInfo* tab = m_arTabs[i];
        if (!tab->m_bVisible) continue;
        const BOOL hasImage = tab->m_hIcon != nullptr || tab->m_uiIcon != (UINT)-1;
        const int imageWidth = hasImage ? m_sizeImage.cx : 0;
        int w = std::min(share, tab->m_nFullWidth);
        // When a share cannot even hold the image, the tabs divide the strip evenly. A tab without
        // a label takes the width of its image and margins, whatever the share.
        if (share < imageWidth + TabImageMargin) w = (W + 2 * GetTabBorderSize()) / n;
        if (tab->m_strText.IsEmpty() || tab->m_bIconOnly) w = imageWidth + 2 * TabTextMargin;
        if (m_bStyle6) w += H / 2 - 1;
        tab->m_rect = CRect(x, m_rectTabStrip.top + lower, x + w, m_rectTabStrip.top + H - 2 + lower);
        if (tips) {
          CRect tool(0, 0, 0, 0);
          if (w < tab->m_nFullWidth || tab->m_bAlwaysShowToolTip || m_bCustomToolTips) tool = tab->m_rect;
          m_ToolTip.SetToolRect(this, tab->m_iTabID, tool);
        }
        x += w - (m_bStyle6 ? H / 2 : 0) + (spare > 0 ? 1 : 0);
      }
    }
  }
  dc.SelectObject(old);
}

// Brings the scroll offset back into range after the strip or the tabs have changed. With tabs of
// 500 in a strip of 300 the limit is 200, so an offset of 250 becomes 200 and the tabs are placed
// again.
void CKitTabWnd::AdjustTabsScroll() {
  if (m_bScrollButtons && m_iTabsNum > 0) {
    m_nScrollOffsetMax = std::max(0, m_nTabsTotalWidth - m_rectTabStrip.Width());
    const int before = m_nScrollOffset;
    m_nScrollOffset = std::max(0, m_nScrollOffset);
    // An overlapping strip scrolls by whole tabs, and its offset belongs to m_nFirstShownTab.
    // Cutting it to a pixel limit would part the two and leave a tab half scrolled out.
    if (!IsOverlappingTab()) m_nScrollOffset = std::min(m_nScrollOffset, m_nScrollOffsetMax);
    if (m_nScrollOffset != before) {
      AdjustTabs();
      InvalidateRect(m_rectTabStrip);
      UpdateWindow();
    }
    // Needed even when the offset did not change, because the limit it is compared with may have.
    UpdateScrollButtonsState();
    return;
  }
  m_nScrollOffsetMax = 0;
  m_nScrollOffset = 0;
  m_nFirstShownTab = 0;
}

void CKitTabWnd::UpdateScrollButtonsState() {
  // A flat strip's buttons are not switched on and off here.
  if (GetSafeHwnd() == nullptr || !m_bScrollButtons || m_bFlat || m_btnLeft.GetSafeHwnd() == nullptr) return;
  if (!IsOverlappingTab()) {
    m_btnLeft.EnableWindow(m_nScrollOffset > 0);
    m_btnRight.EnableWindow(m_bActiveFilesMenu || m_nScrollOffset < m_nScrollOffsetMax);
  } else if (m_iTabsNum > 0) {
    m_btnLeft.EnableWindow(m_nFirstShownTab > 0);
    // On an overlapping strip there is more to the right as long as the last tab ends beyond the
    // strip and is not itself the first one shown. The menu button stays enabled in any case,
    // since it also lists the tabs that are on show.
    m_btnRight.EnableWindow(m_bActiveFilesMenu || (m_arTabs[m_iTabsNum - 1]->m_rect.right > m_rectTabStrip.right &&
                                                   m_nFirstShownTab < m_iTabsNum - 1));
  } else {
    m_btnLeft.EnableWindow(FALSE);
    m_btnRight.EnableWindow(FALSE);
  }
  if (m_bActiveFilesMenu)
    m_btnRight.SetStdImage(m_bTabsCut ? kGlyphBarDown : kGlyphDown, IsOverlappingTab() ? 0 : 4, kGlyphDown);
  // A button can be disabled while it is held down. WM_CANCELMODE makes it give up the mouse
  // capture, so the press does not go on.
  for (CKitTabButton* button : {&m_btnLeft, &m_btnRight, &m_btnFirst, &m_btnLast, &m_btnClose})
    if (button->GetSafeHwnd() != nullptr && !button->IsWindowEnabled()) button->SendMessage(WM_CANCELMODE);
}

// Scrolls as little as the strip's kind allows to bring a tab into view. FALSE means an index out
// of range; TRUE also comes back where the strip cannot scroll or has no width.
BOOL CKitTabWnd::EnsureVisible(int iTab) {
  if (iTab < 0 || iTab >= m_iTabsNum) {
    TRACE("EnsureVisible: illegal tab number %d\n", iTab);
    return FALSE;
  }
  if (!m_bScrollButtons || m_rectTabStrip.Width() <= 0) return TRUE;
  const CRect rect = m_arTabs[iTab]->m_rect;
  if (m_bActiveFilesMenu) {
    // With the menu there is no scrolling, so a tab that was left out is moved to the front
    // instead. This changes the order of the tabs, not just the view.
    if (rect.left >= m_rectTabStrip.right || rect.IsRectEmpty()) MoveTab(iTab, 0);
    return TRUE;
  }
  BOOL moved = FALSE;
  if (IsOverlappingTab()) {
    if (rect.left < m_rectTabStrip.left || rect.right > m_rectTabStrip.right) {
      // The same overlap as AdjustTabs uses for slanted tabs; the two have to change together.
      const int overlap = m_rectTabStrip.Height() - TabImageMargin - 1;
      int need = 0;
      for (int i = 0; i <= iTab; ++i) need += m_arTabs[i]->m_rect.Width() - overlap;
      m_nScrollOffset = 0;
      m_nFirstShownTab = 0;
      // Starts from the first tab and drops leading tabs until the wanted one fits. With a strip
      // of 200 and steps of 80, the third tab needs 240; dropping one leaves 160, an offset of 80
      // and m_nFirstShownTab 1. The wanted tab itself is not dropped, even if it is wider than the
      // strip.
      while (m_nFirstShownTab < iTab && m_rectTabStrip.Width() < need) {
        const int step = m_arTabs[m_nFirstShownTab]->m_rect.Width() - overlap;
        m_nScrollOffset += step;
        need -= step;
        ++m_nFirstShownTab;
      }
      moved = TRUE;
    }
  } else if (rect.left < m_rectTabStrip.left) {
    // The offset moves by exactly what is missing. A tab starting at 40 in a strip starting at 60
    // takes 20 off the offset.
    m_nScrollOffset += rect.left - m_rectTabStrip.left;
    moved = TRUE;
  } else if (rect.right > m_rectTabStrip.right && rect.Width() <= m_rectTabStrip.Width()) {
    // A tab wider than the strip is not scrolled to its right end, since that would push its
    // beginning out of view.
    m_nScrollOffset += rect.right - m_rectTabStrip.right;
    moved = TRUE;
  }
  if (moved) {
    AdjustTabs();
    AdjustTabsScroll();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  return TRUE;
}

void CKitTabWnd::SwapTabs(int nFisrtTabID, int nSecondTabID) {
  CKitBaseTabWnd::SwapTabs(nFisrtTabID, nSecondTabID);
  // On an overlapping strip the offset is the sum of the steps of the tabs before
  // m_nFirstShownTab. Once the order changes that sum no longer holds, so both go back to zero
  // together.
  if (IsOverlappingTab()) m_nScrollOffset = m_nFirstShownTab = 0;
}

void CKitTabWnd::MoveTab(int nSource, int nDest) {
  CKitBaseTabWnd::MoveTab(nSource, nDest);
  if (IsOverlappingTab()) {
    m_nScrollOffset = m_nFirstShownTab = 0;
    if (m_iActiveTab >= 0) EnsureVisible(m_iActiveTab);
  }
}

void CKitTabWnd::OnSize(UINT nType, int cx, int cy) {
  CKitBaseTabWnd::OnSize(nType, cx, cy);
  const int v = cx - 4 * ::GetSystemMetrics(SM_CXVSCROLL) - 2 * GetTabBorderSize();
  const int minimum = 2 * ::GetSystemMetrics(SM_CXHSCROLL);
  // The shared bar gets half of the free width v if that is more than the minimum, else all of it,
  // or nothing when v itself is too small. With scroll bar metrics of 17 and a border of 1, a
  // width of 300 gives v 230 and a bar of 115; 120 gives v 50 and a bar of 50; 100 gives 30 and no
  // bar.
  m_nHorzScrollWidth = v <= minimum ? 0 : (v / 2 > minimum ? v / 2 : v);
  if (IsOverlappingTab()) {
    // The number of tabs that fit has changed, so the search for the first one shown starts anew.
    // Drawing is off meanwhile, to keep the unscrolled layout from flashing up.
    m_nScrollOffset = m_nFirstShownTab = 0;
    SetRedraw(FALSE);
    RecalcLayout();
    if (m_iActiveTab >= 0) EnsureVisible(m_iActiveTab);
    SetRedraw(TRUE);
    // Switching redraw on again does not paint what was missed, so the window, its frame and its
    // children are all redrawn here.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  } else {
    RecalcLayout();
  }
  // Comes after the layout, because the active window's scroll range depends on the size it was
  // just given.
  SynchronizeScrollBar();
}

// ------------------------------------------------------------- activation

BOOL CKitTabWnd::IsMDITab() const {
  // The MDI client area is known by its window class.
  return GetSafeHwnd() != nullptr && IsMDIClientArea(GetParent());
}

// Hides the old window, shows and sizes the new one, scrolls its tab into view, and then updates
// caption, focus and close button before telling listeners. FireChangingActiveTab comes before any
// change, so a listener can still refuse.
BOOL CKitTabWnd::SetActiveTab(int iTab) {
  if (iTab < 0 || iTab >= m_iTabsNum) {
    TRACE("SetActiveTab: illegal tab number %d\n", iTab);
    return FALSE;
  }
  if (iTab == m_iActiveTab) {
    // A group's active tab chosen again brings its document forward when
    // another group holds the active one.
    if (IsMDITab()) {
      CWnd* child = GetTabWnd(iTab);
      const HWND active =
          reinterpret_cast<HWND>(GetParent()->SendMessage(WM_MDIGETACTIVE, 0, 0));
      // ActivateMDITab calls back into this method only for a tab that is not the active one, so
      // the two do not call each other endlessly.
      if (child != nullptr && child->GetSafeHwnd() != active) ActivateMDITab(iTab);
    }
    return TRUE;
  }
  if (FireChangingActiveTab(iTab)) return FALSE;

  CWnd* old = GetActiveWnd();
  if (old != nullptr && m_bHideInactiveWnd && old->GetSafeHwnd() != nullptr) old->ShowWindow(SW_HIDE);
  // When the first tab becomes active, the focus stays where it is; later changes move it. Filling
  // a new tab window thus does not take the focus from the user.
  const BOOL wasActive = m_iActiveTab != -1;
  m_iActiveTab = iTab;
  HideActiveWindowHorzScrollBar();

  CWnd* wnd = GetActiveWnd();
  if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr) return FALSE;
  wnd->ShowWindow(SW_SHOW);
  if (!m_bHideInactiveWnd) wnd->BringWindowToTop();
  if (m_bAutoSizeWindow) {
    // Windows sends WM_SIZE only when the size really changes. One pixel more and then the right
    // width makes the window lay itself out even if it already had the page's size.
    wnd->SetWindowPos(nullptr, m_rectPage.left, m_rectPage.top, m_rectPage.Width() + 1, m_rectPage.Height(),
                      SWP_NOZORDER | SWP_NOACTIVATE);
    wnd->SetWindowPos(nullptr, m_rectPage.left, m_rectPage.top, m_rectPage.Width(), m_rectPage.Height(),
                      SWP_NOZORDER | SWP_NOACTIVATE);
  }
  EnsureVisible(iTab);
  if (m_bFlat) SynchronizeScrollBar();

  if (auto* bar = DYNAMIC_DOWNCAST(CKitBaseTabbedBar, GetParent()))
    if (bar->IsCaptionFollowsTab()) bar->FollowActiveTabCaption(m_arTabs[iTab]->m_strText);
  // The bold label moves from one tab to another, which changes the widths of both.
  if (m_bIsActiveTabBold) RecalcLayout();
  if (GetSafeHwnd() != nullptr) {
    Invalidate();
    UpdateWindow();
  }

  if (wasActive) {
    // A view is made active through its frame, so that the frame's record of the active view stays
    // right. Any other window just takes the focus, if m_bFocusOnActivate allows it.
    if (auto* view = DYNAMIC_DOWNCAST(CView, wnd)) {
      if (CFrameWnd* frame = KitGetParentFrame(this)) frame->SetActiveView(view);
    } else if (m_bFocusOnActivate) {
      wnd->SetFocus();
    }
  }
  if (m_btnClose.GetSafeHwnd() != nullptr) {
    // The close button follows the Close item of the window's system menu: off if the item is
    // missing or grayed, on if the window has no system menu.
    BOOL enable = TRUE;
    if (CMenu* menu = wnd->GetSystemMenu(FALSE)) {
      const UINT state = menu->GetMenuState(SC_CLOSE, MF_BYCOMMAND);
      enable = state != (UINT)-1 && (state & MF_GRAYED) == 0;
    }
    m_btnClose.EnableWindow(enable);
  }
  FireChangeActiveTab(iTab);

  if (auto* bar = DYNAMIC_DOWNCAST(CKitTabbedControlBar, GetParent()))
    if (auto* tabBar = DYNAMIC_DOWNCAST(CKitBaseControlBar, wnd)) bar->FollowActiveTabStyle(tabBar);
  return TRUE;
}

int CKitTabWnd::GetTabFromPoint(CPoint& pt) const {
  if (!m_rectTabStrip.PtInRect(pt)) return -1;
  if (!IsOverlappingTab()) return CKitBaseTabWnd::GetTabFromPoint(pt);
  // Overlapping tabs share pixels. The active tab is drawn over its neighbours and is therefore
  // asked first.
  CKitTabInfo* active = Tab(m_iActiveTab);
  if (active != nullptr && active->m_rect.PtInRect(pt)) {
    const CRect& r = active->m_rect;
    const int h = r.Height();
    const int dx = pt.x - r.left, dy = pt.y - r.top;
    // The upper left corner of the active tab's slanted end shows the tab before it. The corner is
    // a circle whose squared radius is h * h / 2: with h 20, a point 10 right and 9 down gives
    // 181, under 200, and goes to the previous tab; 14 right and 10 down gives 296 and stays. If
    // no visible tab comes before, the active one is meant.
    if (m_iActiveTab > 0 && pt.x < r.left + h && dx * dx + dy * dy < h * h / 2) {
      for (int i = m_iActiveTab - 1; i >= 0; --i)
        if (m_arTabs[i]->m_bVisible) return i;
    }
    return m_iActiveTab;
  }
  // The leftmost match wins. PaintTabs draws from last to first, so the left one of two
  // overlapping tabs is on top.
  for (int i = 0; i < m_iTabsNum; ++i)
    if (m_arTabs[i]->m_bVisible && m_arTabs[i]->m_rect.PtInRect(pt)) return i;
  return -1;
}

// Null means that the point belongs to this window: it lies within the first m_nTabsHeight pixels
// or on a visible tab. Anywhere else the parent is to get the click, as if the empty area were its
// own.
CWnd* CKitTabWnd::FindTargetWnd(const CPoint& pt) {
  if (pt.y < m_nTabsHeight) return nullptr;
  for (int i = 0; i < m_iTabsNum; ++i)
    if (m_arTabs[i]->m_bVisible && m_arTabs[i]->m_rect.PtInRect(pt)) return nullptr;
  return GetParent();
}

void CKitTabWnd::OnSetFocus(CWnd* pOldWnd) {
  CKitBaseTabWnd::OnSetFocus(pOldWnd);
  // The tab window does not keep the focus for itself; keys are meant for the active page.
  if (CWnd* active = GetActiveWnd(); active != nullptr && active->GetSafeHwnd() != nullptr) active->SetFocus();
}

BOOL CKitTabWnd::PreTranslateMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_NCMOUSEMOVE: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP:
    case WM_NCRBUTTONDOWN: case WM_NCRBUTTONUP: case WM_NCMBUTTONDOWN: case WM_NCMBUTTONUP: case WM_SYSKEYDOWN:
      // The tooltip control sees the mouse only through the messages relayed to it here. Without
      // this no tab would show its tooltip.
      if (m_ToolTip.GetSafeHwnd() != nullptr) m_ToolTip.RelayEvent(pMsg);
      break;
    case WM_KEYDOWN:
      if ((pMsg->wParam == VK_PRIOR || pMsg->wParam == VK_NEXT) && (::GetAsyncKeyState(VK_CONTROL) & 0x8000) &&
          m_iActiveTab != -1) {
        // Ctrl+PgUp and Ctrl+PgDn walk the visible tabs round; both are the
        // tab window's even when there is nowhere to go.
        const int step = pMsg->wParam == VK_PRIOR ? -1 : 1;
        for (int n = 1; n < m_iTabsNum; ++n) {
          // In C++ the remainder of a negative number is negative or zero, so the count is added
          // and the remainder taken again. From tab 0 of 4 one step back gives -1, then 3. As n
          // stops before m_iTabsNum, the walk does not come back to the tab it began from.
          const int i = ((m_iActiveTab + step * n) % m_iTabsNum + m_iTabsNum) % m_iTabsNum;
          if (!m_arTabs[i]->m_bVisible) continue;
          SetActiveTab(i);
          if (CWnd* wnd = GetActiveWnd(); wnd != nullptr && wnd->GetSafeHwnd() != nullptr) wnd->SetFocus();
          FireChangeActiveTab(m_iActiveTab);
          break;
        }
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CKitBaseTabWnd::PreTranslateMessage(pMsg);
}

// Changes the offset alone; OnCommand limits it, places the tabs and repaints. Plain strips move
// by kScrollStep, overlapping ones by a whole tab.
void CKitTabWnd::ScrollBy(HWND hButton) {
  const int H = m_rectTabStrip.Height();
  if (hButton == m_btnLeft.GetSafeHwnd()) {
    if (!IsOverlappingTab()) {
      m_nScrollOffset -= kScrollStep;
    } else if (m_nFirstShownTab > 0) {
      --m_nFirstShownTab;
      // The step left takes the width after lowering m_nFirstShownTab, the step right before
      // raising it. Both use the width of the same tab, so one undoes the other and the offset
      // stays the sum of the hidden steps.
      m_nScrollOffset -= m_arTabs[m_nFirstShownTab]->m_rect.Width() - H + TabImageMargin + 1;
    }
  } else if (hButton == m_btnRight.GetSafeHwnd()) {
    if (!IsOverlappingTab()) {
      m_nScrollOffset += kScrollStep;
    } else if (m_nFirstShownTab < m_iTabsNum) {
      m_nScrollOffset += m_arTabs[m_nFirstShownTab]->m_rect.Width() + TabImageMargin - H + 1;
      ++m_nFirstShownTab;
    }
  } else if (hButton == m_btnFirst.GetSafeHwnd()) {
    m_nScrollOffset = 0;
  } else if (hButton == m_btnLast.GetSafeHwnd()) {
    m_nScrollOffset = m_nScrollOffsetMax;
  }
}

BOOL CKitTabWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const HWND sender = reinterpret_cast<HWND>(lParam);
  // A command without a control comes from a menu or an accelerator. Turning null away also
  // matters further down, where a button that was not made has a null handle and would match.
  if (sender == nullptr || sender == m_wndHorzScroll.GetSafeHwnd()) return CKitBaseTabWnd::OnCommand(wParam, lParam);
  if (sender == m_btnClose.GetSafeHwnd()) {
    // Closing is asked for, not done: the active window gets WM_CLOSE and may decline. The tab is
    // not removed here.
    if (CWnd* active = GetActiveWnd(); active != nullptr && active->GetSafeHwnd() != nullptr)
      active->SendMessage(WM_CLOSE);
    return TRUE;
  }
  if (sender == m_btnRight.GetSafeHwnd() && m_bActiveFilesMenu) {
    CRect rect;
    m_btnRight.GetWindowRect(rect);
    // ShowActiveFilesMenu returns once the menu has closed, so the button looks pressed for as
    // long as the menu is open.
    m_btnRight.SetPressed(TRUE);
    const BOOL rtl = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
    ShowActiveFilesMenu(rtl ? rect.right : rect.left, rect.bottom);
    m_btnRight.SetPressed(FALSE);
    return TRUE;
  }
  if (sender != m_btnLeft.GetSafeHwnd() && sender != m_btnRight.GetSafeHwnd() && sender != m_btnFirst.GetSafeHwnd() &&
      sender != m_btnLast.GetSafeHwnd())
    return CKitBaseTabWnd::OnCommand(wParam, lParam);
  const int before = m_nScrollOffset;
  ScrollBy(sender);
  // The same limits as in AdjustTabsScroll. An overlapping strip has no upper one here; ScrollBy
  // stops it by the tab's index.
  m_nScrollOffset = std::max(0, m_nScrollOffset);
  if (!IsOverlappingTab()) m_nScrollOffset = std::min(m_nScrollOffset, m_nScrollOffsetMax);
  if (m_nScrollOffset != before) {
    AdjustTabs();
    UpdateScrollButtonsState();
    Invalidate();
    UpdateWindow();
  }
  return TRUE;
}

BOOL CKitTabWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const BOOL handled = CKitBaseTabWnd::OnNotify(wParam, lParam, pResult);
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header == nullptr) return handled;
  if (header->code == TTN_SHOW && m_ToolTip.GetSafeHwnd() != nullptr)
    m_ToolTip.SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // A changed header item, such as a column's width in a list on the page, alters how far the page
  // can scroll sideways.
  if (header->code == HDN_ITEMCHANGEDA) SynchronizeScrollBar();
  return handled;
}

// ------------------------------------------- MDI groups and resizing

void CKitTabWnd::ActivateMDITab(int nTab) {
  NV_ASSERT(IsMDITab(), "only a tab group of the MDI client area");
  // -1 stands for the active tab. Without an active tab nothing happens, whatever index was
  // passed.
  if (nTab == -1) nTab = m_iActiveTab;
  if (m_iActiveTab == -1) return;
  CWnd* child = GetTabWnd(nTab);
  if (child == nullptr || child->GetSafeHwnd() == nullptr) return;
  // The tab is chosen within the group first, and if that is refused the document is not activated
  // either.
  if (nTab != m_iActiveTab && !SetActiveTab(nTab)) return;
  GetParent()->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->GetSafeHwnd()));
  child->SetFocus();
}

void CKitTabWnd::DrawResizeDragRect(CRect rectNew, CRect rectOld) {
  // The drag rectangle's border is half the bar plus one, so the two sides meet and the bar looks
  // solid: for a bar of 5 it is 3 on each side. m_rectResizeDrag must still hold the bar's size
  // when this is called.
  const int half = (m_nResizeMode == RESIZE_VERT ? m_rectResizeDrag.Width() : m_rectResizeDrag.Height()) / 2 + 1;
  CWnd* desktop = GetDesktopWindow();
  CWindowDC dc(desktop);
  // The old rectangle is erased as the new one is drawn, so rectOld has to be exactly what was
  // drawn last. An empty rectangle stands for none: OnLButtonDown begins with an empty old one,
  // and StopResize ends with an empty new one.
  dc.DrawDragRect(rectNew, CSize(half, half), rectOld, CSize(half, half));
}

// Ends a resize from any state; without one in progress it does nothing, so OnLButtonUp can call
// it for a splitter drag as well. The bar is erased before its rectangle is cleared.
void CKitTabWnd::StopResize(BOOL bCancel) {
  if (!m_bResizing) return;
  DrawResizeDragRect(CRect(0, 0, 0, 0), m_rectResizeDrag);
  m_bResizing = FALSE;
  ReleaseCapture();
  if (!bCancel) {
    CRect rect;
    // The parent is sent the rectangle the window would have, in screen coordinates, and does the
    // resizing itself. It points to a local variable and is valid only during the call.
    GetWindowRect(rect);
    if (m_nResizeMode == RESIZE_VERT)
      rect.right = m_rectResizeDrag.right;
    else
      rect.bottom = m_rectResizeDrag.bottom;
    if (CWnd* parent = GetParent())
      parent->SendMessage(KITM_ON_DRAGCOMPLETE, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                          reinterpret_cast<LPARAM>(&rect));
  }
  m_rectResizeDrag.SetRectEmpty();
  m_rectResizeBounds.SetRectEmpty();
}

BOOL CKitTabWnd::PastDragThreshold(CPoint point, BOOL bBoth) const {
  // m_ptHot is compared in screen coordinates, so the client point is converted first. With a
  // limit of 4, a distance of 4 in one direction is enough when bBoth is set but not otherwise; a
  // distance of 5 is enough in both cases.
  CPoint cursor = point;
  ClientToScreen(&cursor);
  const int dx = std::abs(cursor.x - m_ptHot.x), dy = std::abs(cursor.y - m_ptHot.y);
  const int limit = ::GetSystemMetrics(SM_CXDRAG);
  // A move counts once both distances reach the threshold; a release only
  // beyond it.
  return bBoth ? !(dx < limit && dy < limit) : (dx > limit || dy > limit);
}

void CKitTabWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // The splitter and the resize edge come before the tabs. Each captures the mouse and ends the
  // handling, so that a drag does not also choose a tab.
  if (!m_rectSplitter.IsRectEmpty() && m_rectSplitter.PtInRect(point)) {
    m_bTrackingSplitter = TRUE;
    SetCapture();
    return;
  }
  if (m_nResizeMode != RESIZE_NO && m_rectResizeEdge.PtInRect(point)) {
    CRect bounds(0, 0, 0, 0);
    const LRESULT allowed = GetParent() != nullptr
                                ? GetParent()->SendMessage(KITM_GETDRAGBOUNDS, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                                                           reinterpret_cast<LPARAM>(&bounds))
                                : 0;
    m_rectResizeBounds = bounds;
    // The parent has to agree with a nonzero answer and give bounds that are not empty. If not,
    // the click goes on as an ordinary one.
    if (allowed != 0 && !bounds.IsRectEmpty()) {
      m_bResizing = TRUE;
      SetCapture();
      m_rectResizeDrag = m_rectResizeEdge;
      // The drag bar is kept in screen coordinates, because it is drawn on the desktop and
      // compared with bounds and cursor there.
      ClientToScreen(m_rectResizeDrag);
      DrawResizeDragRect(m_rectResizeDrag, CRect(0, 0, 0, 0));
      return;
    }
  }
  if (IsMDITab() && m_iActiveTab >= 0 && GetTabFromPoint(point) == m_iActiveTab) ActivateMDITab(m_iActiveTab);
  CKitBaseTabWnd::OnLButtonDown(nFlags, point);
  // A click that did not get a tab ready for dragging may have landed on empty space. The parent
  // then gets it, with the point converted to its own coordinates.
  if (!m_bReadyToDetach) {
    if (CWnd* target = FindTargetWnd(point)) {
      CPoint at = point;
      MapWindowPoints(target, &at, 1);
      target->SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(at.x, at.y));
    }
  }
}

void CKitTabWnd::OnLButtonDblClk(UINT nFlags, CPoint point) {
  for (CKitTabButton* button : {&m_btnLeft, &m_btnRight, &m_btnFirst, &m_btnLast, &m_btnClose}) {
    if (button->GetSafeHwnd() == nullptr) continue;
    CRect rect;
    button->GetWindowRect(rect);
    ScreenToClient(rect);
    // Windows gives the clicks on a disabled child window to its parent, so a quick double click
    // on a disabled arrow ends up here. It must not count as one on the strip.
    if (rect.PtInRect(point)) return;
  }
  if (CWnd* target = FindTargetWnd(point)) {
    CPoint at = point;
    MapWindowPoints(target, &at, 1);
    target->SendMessage(WM_LBUTTONDBLCLK, nFlags, MAKELPARAM(at.x, at.y));
    return;
  }
  CKitBaseTabWnd::OnLButtonDblClk(nFlags, point);
}

void CKitTabWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bTrackingSplitter || m_bResizing) {
    StopResize(FALSE);
    m_bTrackingSplitter = FALSE;
    m_bResizing = FALSE;
    ReleaseCapture();
    return;
  }
  if (IsMDITab()) {
    // Letting go of a dragged tab has three outcomes. Beyond the threshold and outside the tab
    // area the parent is told to finish the move; beyond it but still over the tabs nothing more
    // is done here; within it, it was a plain click, and the tab's document is activated.
    if (::GetCapture() == GetSafeHwnd() && m_bReadyToDetach) {
      if (PastDragThreshold(point, FALSE)) {
        // The capture goes before the message, so that the parent does not act while this window
        // still holds the mouse.
        ReleaseCapture();
        if (!IsPtInTabArea(point) && GetParent() != nullptr)
          GetParent()->SendMessage(KITM_ON_MOVETABCOMPLETE, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                                   MAKELPARAM(point.x, point.y));
      } else {
        ActivateMDITab(-1);
      }
    } else {
      ActivateMDITab(-1);
    }
  }
  CKitBaseTabWnd::OnLButtonUp(nFlags, point);
}

void CKitTabWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bResizing) {
    CPoint cursor = point;
    ClientToScreen(&cursor);
    CRect rect = m_rectResizeDrag;
    if (m_nResizeMode == RESIZE_VERT) {
      const int w = rect.Width();
      // The bar is centred on the cursor and then pushed back inside the bounds the parent gave. A
      // bar of 5 with the cursor at 100 spans 98 to 103.
      rect.left = cursor.x - w / 2;
      rect.right = rect.left + w;
      if (rect.left < m_rectResizeBounds.left) rect.OffsetRect(m_rectResizeBounds.left - rect.left, 0);
      if (rect.right > m_rectResizeBounds.right) rect.OffsetRect(m_rectResizeBounds.right - rect.right, 0);
    } else {
      const int h = rect.Height();
      rect.top = cursor.y - h / 2;
      rect.bottom = rect.top + h;
      if (rect.top < m_rectResizeBounds.top) rect.OffsetRect(0, m_rectResizeBounds.top - rect.top);
      if (rect.bottom > m_rectResizeBounds.bottom) rect.OffsetRect(0, m_rectResizeBounds.bottom - rect.bottom);
    }
    // The stored rectangle is replaced after drawing, since the drawing needs the old one to erase
    // it.
    DrawResizeDragRect(rect, m_rectResizeDrag);
    m_rectResizeDrag = rect;
    return;
  }
  if (m_bTrackingSplitter) {
    const CRect old = m_rectSplitter;
    const int narrowest = 2 * ::GetSystemMetrics(SM_CXHSCROLL);
    // The bar's width is the distance from the cursor to its fixed right end: with the end at 300
    // and the cursor at 200 it is 100. The splitter's 5 pixels must stay within the strip, but the
    // narrowest width wins if the two limits conflict.
    m_nHorzScrollWidth = std::max(narrowest, std::min(m_nHorzScrollRight - m_rectTabStrip.left - 5,
                                                      m_nHorzScrollRight - static_cast<int>(point.x)));
    AdjustHorzScroll();
    const int B = GetTabBorderSize();
    // When the splitter moves right it uncovers strip that has to be painted again. The area
    // begins 20 pixels before the old place, so that the end of the last tab is redrawn as well.
    if (m_rectSplitter.left > old.left)
      InvalidateRect(CRect(old.left - 20, old.top - B - 1, m_rectSplitter.left, old.bottom + B + 1));
    CRect splitter = m_rectSplitter;
    splitter.InflateRect(0, B);
    InvalidateRect(splitter);
    UpdateWindow();
    // The strip has become wider or narrower, and with it the limit of the scroll offset.
    AdjustTabsScroll();
    return;
  }
  if (IsMDITab() && ::GetCapture() == GetSafeHwnd() && m_bReadyToDetach) {
    // Small movements are swallowed, so a slightly unsteady click does not start a drag. Beyond
    // that the parent is asked, and a nonzero answer keeps the move from the base class.
    if (!PastDragThreshold(point, TRUE)) return;
    if (GetParent() != nullptr &&
        GetParent()->SendMessage(KITM_ON_TABGROUPMOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y)) != 0)
      return;
  }
  if (!m_bFlat) {
    // Asked at each move, so a change of the visual manager takes effect without the tab window
    // being told.
    CKitVisualManager* look = CKitVisualManager::GetInstance();
    m_bHighLightTabs = look->AlwaysHighlight3DTabs() ? TRUE : (m_bStyle4 && look->IsHighlightVariant3DTabs());
  }
  CKitBaseTabWnd::OnMouseMove(nFlags, point);
}

void CKitTabWnd::OnCancelMode() {
  // The parent is told while this window still has the capture, because the capture is how a tab
  // drag is recognised here and the base class may release it.
  if (IsMDITab() && ::GetCapture() == GetSafeHwnd() && GetParent() != nullptr)
    GetParent()->SendMessage(KITM_ON_CANCELTABMOVE);
  CKitBaseTabWnd::OnCancelMode();
  // Cancelling erases the drag bar and sends the parent no new rectangle.
  StopResize(TRUE);
  if (m_bTrackingSplitter) {
    m_bTrackingSplitter = FALSE;
    m_bResizing = FALSE;
    ReleaseCapture();
  }
}

BOOL CKitTabWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  // The framework's two resize cursors, loaded once for the process.
  static HCURSOR horz = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(30980));
  static HCURSOR vert = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(30981));
  if (m_bFlat && !m_rectSplitter.IsRectEmpty() && m_rectSplitter.PtInRect(point)) {
    ::SetCursor(horz != nullptr ? horz : ::LoadCursor(nullptr, IDC_SIZEWE));
    return TRUE;
  }
  // m_rectResizeEdge is empty with RESIZE_NO, so one of the two directions is in force here. If
  // the framework's cursor could not be loaded, the system's own takes its place.
  if (!m_rectResizeEdge.IsRectEmpty() && m_rectResizeEdge.PtInRect(point)) {
    HCURSOR cursor = m_nResizeMode == RESIZE_VERT ? horz : vert;
    ::SetCursor(cursor != nullptr ? cursor : ::LoadCursor(nullptr, m_nResizeMode == RESIZE_VERT ? IDC_SIZEWE : IDC_SIZENS));
    return TRUE;
  }
  return CKitBaseTabWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CKitTabWnd::OnWindowPosChanging(WINDOWPOS* lpwndpos) {
  CKitBaseTabWnd::OnWindowPosChanging(lpwndpos);
  // A tab group stays below the documents of the client area.
  if (IsMDITab()) lpwndpos->hwndInsertAfter = HWND_BOTTOM;
}

// ------------------------------------------------------ open-tabs menu

HICON CKitTabWnd::GetTabsMenuIcon(UINT uiCmdId) {
  // Looks up a menu command while the menu is being drawn. Null means that the tab's window has no
  // icon or that no menu is open.
  HICON icon = nullptr;
  return TabsMenuIcons().Lookup(uiCmdId, icon) ? icon : nullptr;
}

void CKitTabWnd::ShowActiveFilesMenu(int x, int y) {
  CKitContextMenuLink* contextMenus = CKitContextMenuLink::Get();
  // Without the context menu service there is no menu, and the active tab stays.
  if (contextMenus == nullptr) return;
  CMenu menu;
  menu.CreatePopupMenu();
  for (int i = 0; i < m_iTabsNum; ++i) {
    CKitTabInfo* tab = m_arTabs[i];
    if (!tab->m_bVisible) continue;
    // A single ampersand shows as itself; a doubled one stays doubled.
    CString label;
    const CString& text = tab->m_strText;
    for (int c = 0; c < text.GetLength(); ++c) {
      label += text[c];
      if (text[c] != '&') continue;
      if (c + 1 < text.GetLength() && text[c + 1] == '&')
        label += text[++c];
      else
        label += '&';
    }
    // The command number carries the tab's index, because sorting puts the items in another order
    // than the tabs. It is turned back into the index after the menu closes.
    const UINT id = TabsMenuCommand(i);
    // Sorted by label, without regard to case.
    int at = -1;
    // Finds the first item that sorts after the new label. The comparison is strict, so tabs with
    // equal labels stay in the order of the strip.
    for (int pos = 0; pos < static_cast<int>(menu.GetMenuItemCount()); ++pos) {
      CString other;
      menu.GetMenuString(pos, other, MF_BYPOSITION);
      if (other.CompareNoCase(label) > 0) {
        at = pos;
        break;
      }
    }
    if (at < 0)
      menu.AppendMenu(MF_STRING, id, label);
    else
      menu.InsertMenu(at, MF_BYPOSITION | MF_STRING, id, label);
    if (tab->m_pWnd != nullptr && tab->m_pWnd->GetSafeHwnd() != nullptr) {
      // The window's own small icon comes first, then that of its window class. The handles stay
      // with their owners, so clearing the map destroys no icon.
      HICON icon = reinterpret_cast<HICON>(tab->m_pWnd->SendMessage(WM_GETICON, ICON_SMALL, 0));
      if (icon == nullptr) icon = reinterpret_cast<HICON>(::GetClassLongPtr(tab->m_pWnd->GetSafeHwnd(), GCLP_HICONSM));
      if (icon != nullptr) TabsMenuIcons().SetAt(id, icon);
    }
  }
  const UINT chosen = contextMenus->TrackPopupMenu(menu.GetSafeHmenu(), x, y, this, FALSE);
  TabsMenuIcons().RemoveAll();
  // The reverse of TabsMenuCommand: a command of -102, read as a signed number, gives -100 + 102 =
  // 2. Zero means nothing was chosen, and the range test turns away any other command.
  const int iTab = -100 - static_cast<int>(chosen);
  if (chosen != 0 && iTab >= 0 && iTab < m_iTabsNum) SetActiveTab(iTab);
}

// ------------------------------------------------------- shared scroll bar

void CKitTabWnd::HideActiveWindowHorzScrollBar() {
  CWnd* wnd = GetActiveWnd();
  if (!m_bSharedScroll || wnd == nullptr || wnd->GetSafeHwnd() == nullptr) return;
  wnd->ShowScrollBar(SB_HORZ, FALSE);
  wnd->ModifyStyle(WS_HSCROLL, 0, SWP_FRAMECHANGED);
}

// Copies the active window's scroll range to the shared bar, or the one passed in by a caller who
// knows it already. FALSE means there is no shared bar, not that there is nothing to scroll.
BOOL CKitTabWnd::SynchronizeScrollBar(SCROLLINFO* pScrollInfo) {
  if (!m_bSharedScroll || m_wndHorzScroll.GetSafeHwnd() == nullptr) return FALSE;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  BOOL usable = TRUE;
  CWnd* wnd = GetActiveWnd();
  if (pScrollInfo != nullptr) {
    info = *pScrollInfo;
  } else if (wnd != nullptr && wnd->GetSafeHwnd() != nullptr) {
    usable = wnd->GetScrollInfo(SB_HORZ, &info);
  }
  // Nothing to scroll when one page covers the range: a page of 100 up to a maximum of 99 disables
  // the bar, up to 400 enables it. Without an active window all values are zero, which disables it
  // as well.
  if (!usable || static_cast<int>(info.nMin + info.nPage) >= info.nMax) {
    m_wndHorzScroll.EnableScrollBar(ESB_DISABLE_BOTH);
  } else {
    m_wndHorzScroll.EnableScrollBar(ESB_ENABLE_BOTH);
    m_wndHorzScroll.SetScrollInfo(&info, TRUE);
    HideActiveWindowHorzScrollBar();
  }
  return TRUE;
}

void CKitTabWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (pScrollBar == nullptr || pScrollBar->GetSafeHwnd() != m_wndHorzScroll.GetSafeHwnd()) {
    CKitBaseTabWnd::OnHScroll(nSBCode, nPos, pScrollBar);
    return;
  }
  CKitTabInfo* tab = Tab(m_iActiveTab);
  // The window's handling of the scroll can send this message back here. The flag stops that round
  // instead of passing it on without end.
  if (tab == nullptr || tab->m_pWnd == nullptr || tab->m_pWnd->GetSafeHwnd() == nullptr || g_bForwardingScroll) return;
  g_bForwardingScroll = TRUE;
  CWnd* wnd = tab->m_pWnd;
  // A list view is scrolled by a distance, not to a position. With the thumb at 120 and the list
  // at 100, it is told to move by 20.
  if (tab->m_bIsListView && (nSBCode == SB_THUMBPOSITION || nSBCode == SB_THUMBTRACK))
    wnd->SendMessage(LVM_SCROLL, static_cast<WPARAM>(static_cast<int>(nPos) - wnd->GetScrollPos(SB_HORZ)), 0);
  wnd->SendMessage(WM_HSCROLL, MAKEWPARAM(nSBCode, nPos), 0);
  g_bForwardingScroll = FALSE;
  // The thumb is set to where the window really went, which may differ from the position asked
  // for.
  m_wndHorzScroll.SetScrollPos(wnd->GetScrollPos(SB_HORZ));
  HideActiveWindowHorzScrollBar();
  if (CWnd* parent = GetParent()) parent->SendMessage(KITM_ON_HSCROLL, MAKEWPARAM(nSBCode, nPos), 0);
}

// ----------------------------------------------------------------- drawing

BOOL CKitTabWnd::OnEraseBkgnd(CDC* pDC) {
  // Otherwise OnPaint covers the background itself, and erasing it first would flicker. TRUE tells
  // Windows that nothing is left to erase.
  if (!m_bTransparent && GetVisibleTabsNum() == 0) {
    CRect client;
    GetClientRect(client);
    pDC->FillRect(client, &globalData.brBtnFace);
  }
  return TRUE;
}

void CKitTabWnd::OnPaint() {
  CPaintDC paint(this);
  CRect clip;
  paint.GetClipBox(clip);
  // Drawn off screen, the page is neither drawn nor copied: leaving it out
  // of the paint's clip first spares clearing it in the off-screen bitmap.
  if (CKitMemDC::m_bUseMemoryDC) paint.ExcludeClipRect(m_rectPage);
  // Declared after paint, so it is destroyed before it and can still copy its bitmap to a valid
  // paint DC.
  CKitMemDC mem(paint, this);
  PaintOn(&mem.GetDC(), clip);
  if (mem.IsMemDC()) paint.ExcludeClipRect(m_rectPage);
}

void CKitTabWnd::DrawRaisedTab(CDC* pDC, CKitTabInfo* pTab, BOOL bActive) {
  if (!pTab->m_bVisible) return;
  // A tab of an overlapping strip that begins before the strip has been scrolled out. It is left
  // out whole, since its cut slanted end would lie against the left arrow.
  if (IsOverlappingTab() && pTab->m_rect.left < m_rectTabStrip.left) return;
  CRect meet;
  // Tabs outside the area to be painted are skipped. An empty clip rectangle counts as no limit,
  // and all are drawn. m_iCurTab must already name this tab, as the look is given that index.
  if (!m_rectPaintClip.IsRectEmpty() && !meet.IntersectRect(pTab->m_rect, m_rectPaintClip)) return;
  CKitTabsLook::GetInstance()->OnDrawTab(pDC, pTab->m_rect, m_iCurTab, bActive, this);
}

void CKitTabWnd::DrawFlatTab(CDC* pDC, CKitTabInfo* pTab, BOOL bActive) {
  if (!pTab->m_bVisible) return;
  CKitTabsLook::GetInstance()->OnDrawTab(pDC, pTab->m_rect, m_iCurTab, bActive, this);
}

// What painting the frame, the strip and the tabs share.
struct CKitTabWnd::FramePaint {
  // Filled once by PaintOn and good for that one painting. The brushes come from the look and are
  // borrowed: nothing here deletes them.
  CDC* pDC = nullptr;
  CRect client;
  int border = 0;
  BOOL top = TRUE;
  BOOL erased = FALSE;  // the look painted the frame's background itself
  COLORREF dark = 0, black = 0, highlight = 0, face = 0, darkShadow = 0, light = 0;
  CBrush* faceBrush = nullptr;
  CBrush* blackBrush = nullptr;
};

// Paints from the back to the front: background, frame, tabs, then splitter and resize edge. Later
// steps draw over earlier ones, which is how the active tab can cover the frame's line below it.
void CKitTabWnd::PaintOn(CDC* pDC, const CRect& rectClip) {
  CKitTabsLook* look = CKitTabsLook::GetInstance();
  m_rectPaintClip = rectClip;
  FramePaint p;
  p.pDC = pDC;
  look->GetTabFrameColors(this, p.dark, p.black, p.highlight, p.face, p.darkShadow, p.light, p.faceBrush,
                          p.blackBrush);
  GetClientRect(p.client);
  p.border = GetTabBorderSize();
  p.top = m_location == LOCATION_TOP;
  CBrush* oldBrush = pDC->SelectObject(p.faceBrush);
  CPen penDark(PS_SOLID, 1, p.dark), penBlack(PS_SOLID, 1, p.black);
  CPen* oldPen = pDC->SelectObject(&penDark);

  CRect area = p.client;
  (p.top ? area.bottom : area.top) = p.top ? m_rectTabStrip.bottom : m_rectTabStrip.top;
  const int saved = pDC->SaveDC();
  // The page belongs to the child windows and is kept out of the fills that follow.
  pDC->ExcludeClipRect(m_rectPage);
  p.erased = look->OnEraseTabsFrame(pDC, p.client, this);
  if (!m_bDrawFrame && !p.erased) pDC->FillRect(p.client, p.faceBrush);
  look->OnEraseTabsArea(pDC, area, this);
  PaintFrame(p);

  CFont* oldFont = pDC->SelectObject(m_bFlat ? &m_fntTabs : &globalData.fontRegular);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(globalData.clrBtnText);
  // A strip this small cannot show a readable tab. The test also covers the empty strip that
  // PlaceStripAndButtons leaves in a window that is too low.
  if (m_rectTabStrip.Width() > 5 && m_rectTabStrip.Height() > 5) PaintTabs(p, penBlack);
  PaintSplitterAndEdges(p, penDark);
  pDC->SelectObject(oldFont);
  pDC->SelectObject(oldBrush);
  pDC->SelectObject(oldPen);
  pDC->RestoreDC(saved);
}

void CKitTabWnd::PaintFrame(const FramePaint& p) {
  CDC* pDC = p.pDC;
  const int B = p.border;
  CRect F = p.client;
  // On a raised or slanted strip the frame starts where the strip ends. On a flat one it goes
  // round the strip as well.
  if (B > 0 && !m_bFlat) (p.top ? F.top : F.bottom) = p.top ? m_rectTabStrip.bottom : m_rectTabStrip.top;
  if (B > 0 && m_bFlatFrame) {
    PaintFlatFrame(p, F);
  } else if (B > 0 && m_bDrawFrame) {
    pDC->Draw3dRect(F, p.highlight, p.darkShadow);
    F.DeflateRect(1, 1);
    pDC->Draw3dRect(F, p.light, p.dark);
    F.DeflateRect(1, 1);
    // Two lines of one pixel have been drawn by now. The bands fill up the border, and the inner
    // line goes just outside the page: with B 4 it is at 4 on the sides away from the strip, and
    // the page begins at 5.
    if (!p.erased && !F.IsRectEmpty()) {
      FillFrameBands(p, F, B);
      DrawFlatStripLine(p, F);
      if (B > 2) F.DeflateRect(B - 2, B - 2);
      if (!F.IsRectEmpty()) pDC->Draw3dRect(F, p.darkShadow, p.highlight);
    }
  } else if (B == 0) {
    (p.top ? F.top : F.bottom) = p.top ? m_rectTabStrip.bottom - 1 : m_rectTabStrip.top + 1;
    pDC->FrameRect(F, m_bFlat ? p.blackBrush : p.faceBrush);
  }
  if (m_bTopEdge && p.top) {
    const CRect& C = p.client;
    pDC->MoveTo(C.left, m_rectTabStrip.bottom);
    pDC->LineTo(C.left, C.top);
    pDC->LineTo(C.right - 1, C.top);
    pDC->LineTo(C.right - 1, m_rectTabStrip.bottom);
  }
}

void CKitTabWnd::PaintFlatFrame(const FramePaint& p, CRect frame) {
  CDC* pDC = p.pDC;
  const int B = p.border;
  NV_ASSERT(B > 0, "a flat frame is drawn only round a border");
  CRect L = frame;
  // On a flat strip the frame begins one pixel inside the strip, so its line joins the tabs
  // without a gap.
  if (m_bFlat) (p.top ? L.top : L.bottom) = p.top ? m_rectTabStrip.bottom - 1 : m_rectTabStrip.top + 1;
  frame.DeflateRect(1, 1);
  if (m_bDrawFrame && !p.erased && !frame.IsRectEmpty()) {
    FillFrameBands(p, frame, B + 1);
    DrawFlatStripLine(p, frame);
  }
  // The line is first drawn in the face colour, which wipes out an older one. With no strip it is
  // left at that.
  pDC->Draw3dRect(L, p.face, p.face);
  if (GetTabsHeight() <= 0) return;
  if (m_bDrawFrame) pDC->Draw3dRect(L, p.dark, p.dark);
  if (m_bStyle4) return;
  const int right = L.right - 1 - (m_bDrawFrame ? 0 : B);
  CPen pen(PS_SOLID, 1, p.top ? p.highlight : p.black);
  CPen* old = pDC->SelectObject(&pen);
  // The line on the strip's side is light under tabs at the top and black over tabs at the bottom.
  // Slanted tabs have returned before this and go without it.
  const int y = p.top ? L.top : L.bottom - 1;
  pDC->MoveTo(L.left, y);
  pDC->LineTo(right, y);
  pDC->SelectObject(old);
}

// The frame's bands round the page, in the selected brush, as wide as the
// border; on the strip's side up to the page.
void CKitTabWnd::FillFrameBands(const FramePaint& p, const CRect& frame, int width) {
  CDC* pDC = p.pDC;
  if (frame.IsRectEmpty()) return;
  // PATCOPY fills with the brush now selected in the DC, so PaintOn's face brush must still be in
  // place.
  pDC->PatBlt(frame.left, frame.top, width, frame.Height(), PATCOPY);
  pDC->PatBlt(frame.right - width, frame.top, width, frame.Height(), PATCOPY);
  if (p.top) {
    pDC->PatBlt(frame.left, frame.bottom - width, frame.Width(), width, PATCOPY);
    pDC->PatBlt(frame.left, frame.top, frame.Width(), std::max(0, m_rectPage.top - frame.top), PATCOPY);
  } else {
    pDC->PatBlt(frame.left, frame.top, frame.Width(), width, PATCOPY);
    pDC->PatBlt(frame.left, m_rectPage.bottom, frame.Width(), std::max(0, frame.bottom - m_rectPage.bottom), PATCOPY);
  }
}

// A flat strip is parted from the page by a black line.
void CKitTabWnd::DrawFlatStripLine(const FramePaint& p, const CRect& frame) {
  if (!m_bFlat) return;
  CPen pen(PS_SOLID, 1, p.black);
  CPen* old = p.pDC->SelectObject(&pen);
  const int y = p.top ? m_rectTabStrip.bottom : m_rectTabStrip.top;
  p.pDC->MoveTo(frame.left + p.border, y);
  p.pDC->LineTo(frame.right, y);
  p.pDC->SelectObject(old);
}

// The tabs from the last to the first, the active one last over its
// neighbours, each clipped to the strip.
void CKitTabWnd::PaintTabs(const FramePaint& p, CPen& penBlack) {
  CDC* pDC = p.pDC;
  NV_ASSERT(m_iTabsNum <= m_arTabs.GetSize(), "every counted tab has its record");
  CRect clipStrip = m_rectTabStrip;
  // Tabs may reach one pixel beyond the strip at its ends and over the border, where they meet the
  // frame's line.
  clipStrip.InflateRect(1, p.border);
  CRgn rgn;
  rgn.CreateRectRgnIndirect(clipStrip);
  for (int i = m_iTabsNum - 1; i >= 0; --i) {
    if (i == m_iActiveTab || !m_arTabs[i]->m_bVisible) continue;
    // The look gets the index from here, so it is set before each tab and goes back to -1 after
    // the last.
    m_iCurTab = i;
    // Selected again for each tab, so whatever clip the drawing of the previous tab left behind
    // does not carry over.
    pDC->SelectClipRgn(&rgn);
    if (m_bFlat) {
      pDC->SelectObject(&penBlack);
      DrawFlatTab(pDC, m_arTabs[i], FALSE);
    } else {
      DrawRaisedTab(pDC, m_arTabs[i], FALSE);
    }
  }
  if (CKitTabInfo* active = Tab(m_iActiveTab); active != nullptr && active->m_bVisible) {
    m_iCurTab = m_iActiveTab;
    pDC->SelectClipRgn(&rgn);
    PaintActiveTab(p, penBlack, active);
  }
  // Selecting no region drops the strip's clip and, with it, PaintOn's exclusion of the page. What
  // is drawn after this has to keep to its own rectangles.
  pDC->SelectClipRgn(nullptr);
  m_iCurTab = -1;
}

void CKitTabWnd::PaintActiveTab(const FramePaint& p, CPen& penBlack, CKitTabInfo* active) {
  CDC* pDC = p.pDC;
  if (!m_bFlat) {
    // Among several tab groups the bold label marks the group that holds the active document.
    // Outside the MDI client area the active tab is bold whenever the option is on.
    if (m_bIsActiveTabBold && (!IsMDITab() || m_bActiveTabGroup)) pDC->SelectObject(&globalData.fontBold);
    DrawRaisedTab(pDC, active, TRUE);
    return;
  }
  pDC->SelectObject(&m_brActiveTab);
  pDC->SelectObject(&m_fntTabsBold);
  pDC->SetTextColor(GetActiveTabTextColor());
  pDC->SelectObject(&penBlack);
  DrawFlatTab(pDC, active, TRUE);
  // The active flat tab opens onto the page.
  CPen pen(PS_SOLID, 1, GetActiveTabColor());
  CPen* old = pDC->SelectObject(&pen);
  const int y = p.top ? active->m_rect.bottom : active->m_rect.top;
  pDC->MoveTo(active->m_rect.left + 1, y);
  pDC->LineTo(active->m_rect.right, y);
  pDC->SelectObject(old);
}

void CKitTabWnd::PaintSplitterAndEdges(const FramePaint& p, CPen& penDark) {
  CDC* pDC = p.pDC;
  if (!m_rectSplitter.IsRectEmpty()) {
    pDC->FillRect(m_rectSplitter, p.faceBrush);
    CRect s = m_rectSplitter;
    pDC->Draw3dRect(s, p.darkShadow, p.dark);
    s.DeflateRect(1, 1);
    pDC->Draw3dRect(s, p.highlight, p.dark);
  }
  // Once a flat strip is scrolled, a tab may be cut off at its left end. The upright line closes
  // that end and shows that there are tabs before it.
  if (m_bFlat && m_nScrollOffset > 0) {
    pDC->SelectObject(&penDark);
    const int farY = p.top ? m_rectTabStrip.top : m_rectTabStrip.bottom;
    const int nearY = p.top ? m_rectTabStrip.bottom - 2 : m_rectTabStrip.top + 2;
    pDC->MoveTo(m_rectTabStrip.left, farY);
    pDC->LineTo(m_rectTabStrip.left, nearY);
  }
  // The edge is filled in the face colour, with a dark line on the side that faces the page.
  if (!m_rectResizeEdge.IsRectEmpty()) {
    pDC->FillRect(m_rectResizeEdge, p.faceBrush);
    pDC->SelectObject(&penDark);
    if (m_nResizeMode == RESIZE_VERT) {
      pDC->MoveTo(m_rectResizeEdge.left, m_rectResizeEdge.top);
      pDC->LineTo(m_rectResizeEdge.left, m_rectResizeEdge.bottom);
    } else {
      pDC->MoveTo(m_rectResizeEdge.left, m_rectResizeEdge.top);
      pDC->LineTo(m_rectResizeEdge.right, m_rectResizeEdge.top);
    }
  }
}
