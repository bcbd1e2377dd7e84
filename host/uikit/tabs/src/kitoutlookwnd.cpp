// The navigation pane: the outlook bar's tab window with its stacked page
// buttons, caption, splitter and scroll arrows, the toolbar that takes the
// page buttons the stack cannot hold, and the toolbar's chevron.
#include "kitoutlookwnd.h"

#include <win/assert.h>

#include <algorithm>

#include "kitdockmanager.h"
#include "kitdockinglook.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitmemdc.h"
#include "kitminiframewnd.h"
#include "kitmultiminiframewnd.h"
#include "kitoutlookbar.h"
#include "kitpopupmenu.h"
#include "kitstartup.h"
#include "kitvisualmanager.h"
#include "menuimages.h"

// Lays out, paints and switches a stack of pages, in a plain look and a navigation pane look.
// RecalcLayout is the hub: it gives each tab a rectangle, fits the page windows, and in the
// navigation look then has the toolbar rebuild itself from the visible tabs whose rectangle came
// out empty. Painting, hit testing and dragging read the rectangles it left, so a change of count,
// border or images has to end in a new layout. Clicks on the toolbar come back to the pane through
// SetActiveTab, and the options dialog edits a copy of the page order that reaches the pane on OK.
IMPLEMENT_DYNCREATE(CKitOutlookSrcrollButton, CKitButton)
IMPLEMENT_SERIAL(COutlookCustomizeButton, CCustomizeButton, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_DYNAMIC(CKitOutlookBarToolBar, CKitToolBar)
IMPLEMENT_DYNCREATE(CKitOutlookWnd, CKitBaseTabWnd)

BOOL CKitOutlookWnd::s_bAnimatePages = FALSE;
// Filled on first use by HandCursor and shared by the pane and its toolbar.
HCURSOR CKitOutlookWnd::s_hHandCursor = nullptr;

namespace {

// Looks the string up while the local resource object is in scope, and uses the built-in English
// text when the lookup fails, so a menu item does not end up blank for want of a resource.
CString FrameworkText(UINT id, const char* fallback) {
  CString text;
  CKitLocalResource framework;
  if (!text.LoadString(id)) text = fallback;
  return text;
}

// Loads the cursor once and keeps it in the static member. The framework's own cursor is tried
// first and the system hand second; if both fail the member stays null and the next call tries
// again.
HCURSOR HandCursor() {
  if (CKitOutlookWnd::s_hHandCursor == nullptr) {
    CKitLocalResource framework;
    CKitOutlookWnd::s_hHandCursor = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(CKitOutlookWnd::kHandCursor));
    if (CKitOutlookWnd::s_hHandCursor == nullptr) CKitOutlookWnd::s_hHandCursor = ::LoadCursor(nullptr, IDC_HAND);
  }
  return CKitOutlookWnd::s_hHandCursor;
}

}  // namespace

// ---------------------------------------------------------------- arrows

void CKitOutlookSrcrollButton::OnFillBackground(CDC* pDC, const CRect& rectClient) {
  // The colour is passed along because the call takes one; this button draws no text of its own
  // here, so the value is dropped afterwards.
  COLORREF text = globalData.clrBtnText;
  CKitVisualManager::GetInstance()->OnFillOutlookScrollButton(pDC, rectClient, IsHighlighted(), IsPressed(), text);
}

void CKitOutlookSrcrollButton::OnDrawBorder(CDC* pDC, CRect& rectClient, UINT) {
  CKitVisualManager::GetInstance()->OnDrawOutlookScrollButtonBorder(pDC, rectClient, IsHighlighted(), IsPressed());
}

// ---------------------------------------------------------------- chevron

void COutlookCustomizeButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages*, BOOL, BOOL, BOOL bHighlight,
                                     BOOL, BOOL) {
  // During the toolbar's own paint DoPaint sets m_bInImagePass, which makes this call a no-op; the
  // real drawing is the second call DoPaint makes once the other buttons are done.
  if (!pDC || m_bInImagePass) return;
  // An open menu keeps the chevron looking highlighted even after the mouse has left it.
  FillInterior(pDC, rect, bHighlight || IsDroppedDown());
  const CSize glyph = CMenuImages::Size();
  const int x = rect.left + std::max<int>(0, (rect.Width() - glyph.cx) / 2);
  // The two glyphs are stacked, so the pair is centred as one block: in a button 30 high with
  // glyphs 9 high the first starts at (30 - 18) / 2 = 6 and the second at 15. When the pair is
  // taller than the button, the offset stops at 0 instead of going above the top edge.
  const int y = rect.top + std::max<int>(0, (rect.Height() - 2 * glyph.cy) / 2);
  CMenuImages::Draw(pDC, CMenuImages::GlyphMoreButtons, CPoint(x, y));
  CMenuImages::Draw(pDC, CMenuImages::GlyphArrowDown, CPoint(x, y + glyph.cy));
}

CKitPopupMenu* COutlookCustomizeButton::CreatePopupMenu() {
  // The chevron has no customize command: the standard menu holds only the
  // pages that fit nowhere else.
  CKitPopupMenu* popup = CCustomizeButton::CreatePopupMenu();
  if (popup == nullptr) return nullptr;
  // The separator divides the hidden pages from the fixed commands, so it is left out when no page
  // is hidden and the menu would otherwise open with a line.
  if (popup->GetMenuItemCount() > 0) popup->InsertSeparator();
  const struct {
    UINT id;
    UINT text;
    const char* fallback;
  } commands[] = {
      {CKitOutlookWnd::kShowMoreButtons, 17029, "Show More Buttons"},
      {CKitOutlookWnd::kShowFewerButtons, 17030, "Show Fewer Buttons"},
      {CKitOutlookWnd::kShowOptions, 17031, "Navigation Pane Options..."},
  };
  for (const auto& command : commands) {
    CKitToolbarMenuButton item(command.id, nullptr, -1, FrameworkText(command.text, command.fallback));
    popup->InsertItem(item);
  }
  // Points the menu at the window that carries out the commands; Rebuild gives the pane to the
  // chevron with SetMessageWnd.
  if (m_pCommandWnd != nullptr) popup->SetCommandWnd(m_pCommandWnd);
  return popup;
}

// ---------------------------------------------------------------- toolbar

BEGIN_MESSAGE_MAP(CKitOutlookBarToolBar, CKitToolBar)
  ON_WM_SETCURSOR()
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
END_MESSAGE_MAP()

CKitOutlookBarToolBar::CKitOutlookBarToolBar(CKitOutlookWnd* pNavigationPane) : m_pNavigationPane(pNavigationPane) {
  m_bLocked = TRUE;
}

// Recreates the buttons from nothing on each layout. RecalcLayout must have set the tab rectangles
// and sized this window first: an empty rectangle on a visible tab is what marks a page as
// belonging here, and PositionButtons measures the client area at the end.
void CKitOutlookBarToolBar::Rebuild() {
  CKitOutlookWnd* pane = m_pNavigationPane;
  if (pane == nullptr || GetSafeHwnd() == nullptr) return;
  RemoveAllButtons();
  // The map's keys are button indexes, which mean nothing once the buttons are gone, so both are
  // emptied together.
  m_mapButtonToPage.RemoveAll();
  EnableCustomizeButton(TRUE, -1, CString(), FALSE);

  // The toolbar's own image list decides the size when there is one, otherwise the images of the
  // stacked buttons do, and 16 by 16 stands in when neither has a size.
  CSize image = pane->GetToolbarImageList().GetSafeHandle() != nullptr ? pane->GetToolbarImageSize()
                                                                       : pane->GetImageSize();
  if (image == CSize(0, 0)) image = CSize(16, 16);
  SetLockedSizes(image + CSize(6, 14), image);
  m_OwnImages.Clear();
  m_OwnImages.SetImageSize(image);

  // The chevron becomes the pane's own, opening from its top-right corner
  // and sending its commands to the pane.
  if (m_pCustomizeButton != nullptr) {
    auto* chevron = new COutlookCustomizeButton;
    chevron->CopyFrom(*m_pCustomizeButton);
    chevron->m_bExtraSize = FALSE;
    chevron->m_bAlignPopupRight = FALSE;
    chevron->SetMessageWnd(pane);
    CCustomizeButton* old = m_pCustomizeButton;
    // The member is cleared before the old button is taken out and deleted, so nothing running in
    // between can reach the dying button through it. It is set again once the new chevron is in
    // the button list.
    m_pCustomizeButton = nullptr;
    delete TakeButton(ButtonToIndex(old));
    AddButton(chevron);
    m_pCustomizeButton = chevron;
  }

  CImageList* tabImages = pane->GetImageList();
  // The two counters differ: iTab runs over all tabs, while n counts the pages that really got a
  // button. With five tabs of which 3 and 4 have no room in the stack, tab 3 gets n = 0 and tab 4
  // gets n = 1, and n gives both the command id and the image index.
  for (int iTab = 0, n = 0; iTab < pane->GetTabsNum(); ++iTab) {
    CRect rect;
    if (!pane->IsTabVisible(iTab) || !pane->GetTabRect(iTab, rect) || !rect.IsRectEmpty()) continue;
    CString label;
    pane->GetTabLabel(iTab, label);
    const int index = InsertButton(new CKitToolbarButton(kFirstPageCommand + n, n, label, FALSE, TRUE));
    if (index < 0) continue;
    // Clicks and check marks find their page through this entry, since neither the button index
    // nor n equals the tab number.
    m_mapButtonToPage.SetAt(index, iTab);

    HICON icon = nullptr;
    // Tells who owns the icon. ExtractIcon makes a new one that has to be destroyed here, while
    // the tab's own icon is still in use by the tab and must survive.
    BOOL destroy = TRUE;
    const UINT tabImage = pane->GetTabIcon(iTab);
    // The sources are tried in a fixed order: toolbar list, the tab's own icon, then the tab image
    // list. Once a toolbar list is set the other two are not consulted, so a page without a
    // picture in it gets the blank place below.
    if (pane->GetToolbarImageList().GetSafeHandle() != nullptr) {
      icon = pane->GetToolbarImageList().ExtractIcon(static_cast<int>(tabImage));
    } else if ((icon = pane->GetTabHicon(iTab)) != nullptr) {
      destroy = FALSE;
    } else if (tabImages != nullptr && tabImage != (UINT)-1) {
      icon = tabImages->ExtractIcon(static_cast<int>(tabImage));
    }
    int added = icon != nullptr ? m_OwnImages.AddIcon(icon, TRUE) : -1;
    // The image collection has been given the icon by now, so the extracted one can go; skipping
    // this would leak an icon per page on every layout.
    if (icon != nullptr && destroy) ::DestroyIcon(icon);
    if (added < 0) {
      // A page without a picture keeps an empty place, so the next page's
      // image stays at its index.
      CWindowDC screen(nullptr);
      CBitmap blank;
      blank.CreateCompatibleBitmap(&screen, image.cx, image.cy);
      m_OwnImages.AddImage(static_cast<HBITMAP>(blank.GetSafeHandle()));
    }
    ++n;
  }
  PositionButtons();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

// Places the buttons from the right edge leftwards, chevron first, and gives the chevron the list
// of pages that do not fit. Neighbours overlap by 2 pixels so that their borders coincide, which
// is why the step is the button width less 2.
void CKitOutlookBarToolBar::PositionButtons() {
  if (GetSafeHwnd() == nullptr) return;
  CRect client;
  GetClientRect(client);
  CSize image = GetImageSize();
  if (image.cx <= 0 || image.cy <= 0) image = CSize(16, 16);
  const CSize button = image + CSize(10, 14);
  CSize chevron = button;
  chevron.cx = std::max<int>(chevron.cx, CMenuImages::Size().cx + 10);
  // Counts the page buttons alone, as the chevron has its own place and is not hidden.
  const int k = GetCount() - (m_pCustomizeButton != nullptr ? 1 : 0);
  // With a width of 200, images of 16 and a chevron 26 wide, a button is 26 wide and the step 24,
  // so (200 - 26 + 2) / 24 = 7 pages fit; of 9 pages 2 are hidden. A result of zero or less means
  // that all of them fit.
  int hidden = k - (client.Width() - chevron.cx + 2) / std::max<int>(1, button.cx - 2);
  int x = client.right - chevron.cx + 2;
  if (m_pCustomizeButton != nullptr) m_pCustomizeButton->m_lstHiddenButtons.RemoveAll();
  // Walking backwards meets the chevron at the tail first, so it takes the rightmost place before
  // x moves on.
  for (POSITION pos = m_Buttons.GetTailPosition(); pos;) {
    auto* item = static_cast<CKitToolbarButton*>(m_Buttons.GetPrev(pos));
    if (item != m_pCustomizeButton && hidden > 0) {
      // The pages nearest the chevron are the first to go into its menu.
      if (m_pCustomizeButton != nullptr) m_pCustomizeButton->m_lstHiddenButtons.AddHead(item);
      item->SetRect(CRect(0, 0, 0, 0));
      item->Show(FALSE);
      --hidden;
      continue;
    }
    const CSize size = item == m_pCustomizeButton ? chevron : button;
    // The button starts one pixel above the client area and is one pixel taller to make up for it,
    // which keeps its bottom edge at the button height while its top border falls outside.
    item->SetRect(CRect(CPoint(x, -1), CSize(size.cx, size.cy + 1)));
    item->Show(TRUE);
    x -= button.cx - 2;
  }
  UpdateTooltips();
}

// Paints in two passes: the base class draws the bar with the chevron silenced, then the chevron
// is drawn once on top with its current highlight.
void CKitOutlookBarToolBar::DoPaint(CDC* pDC) {
  auto* chevron = DYNAMIC_DOWNCAST(COutlookCustomizeButton, m_pCustomizeButton);
  if (chevron != nullptr) chevron->m_bInImagePass = TRUE;
  CKitToolBar::DoPaint(pDC);
  if (chevron == nullptr) return;
  chevron->m_bInImagePass = FALSE;
  const int index = ButtonToIndex(chevron);
  // The base paint is over, so the toolbar font has to be selected again for this call and the
  // previous one put back before the device context is returned.
  CFont* font = SelectDefaultFont(pDC);
  chevron->OnDraw(pDC, chevron->Rect(), nullptr, TRUE, FALSE, IsButtonHighlighted(index));
  pDC->SelectObject(font);
}

// Turns a click on a page button into a change of page. A button missing from the map, such as the
// chevron, returns FALSE and keeps its normal handling; a page button returns TRUE even when the
// change was refused, so that its id is not sent on as a command.
BOOL CKitOutlookBarToolBar::InterceptButtonCommand(CKitToolbarButton* pButton) {
  int iTab = -1;
  if (m_pNavigationPane == nullptr || !m_mapButtonToPage.Lookup(ButtonToIndex(pButton), iTab)) return FALSE;
  // The frame is told here because SetActiveTab leaves the announcement to its caller. A refused
  // change is not announced.
  if (m_pNavigationPane->SetActiveTab(iTab)) {
    if (CFrameWnd* frame = KitGetParentFrame(m_pNavigationPane))
      frame->SendMessage(KITM_ONCHANGE_ACTIVE_TAB, static_cast<WPARAM>(iTab), 0);
  }
  return TRUE;
}

// Takes the check marks straight from the pane's active tab instead of asking command handlers,
// since the ids of page buttons are made up anew on each rebuild.
void CKitOutlookBarToolBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {
  if (m_pNavigationPane == nullptr) return;
  for (POSITION pos = m_mapButtonToPage.GetStartPosition(); pos;) {
    int index = -1, iTab = -1;
    m_mapButtonToPage.GetNextAssoc(pos, index, iTab);
    CKitToolbarButton* button = GetButton(index);
    if (button == nullptr) continue;
    // The old check state is stripped first so that a page that is no longer active loses its
    // mark; the checkbox style stays on each page button.
    UINT style = (button->m_nStyle & ~(TBBS_CHECKED | TBBS_INDETERMINATE)) | TBBS_CHECKBOX;
    if (iTab == m_pNavigationPane->GetActiveTab()) style |= TBBS_CHECKED;
    // This runs again and again while the program is idle, so a button is repainted only when its
    // style really differs.
    if (style != button->m_nStyle) {
      button->SetStyle(style);
      InvalidateButton(index);
    }
  }
}

// The tip is the page's label, kept in the button's text by Rebuild.
BOOL CKitOutlookBarToolBar::GetFrameToolTipText(CKitToolbarButton* pButton, CString& strTTText) const {
  if (pButton == nullptr) return FALSE;
  strTTText = pButton->m_strText;
  return TRUE;
}

BOOL CKitOutlookBarToolBar::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint point;
  ::GetCursorPos(&point);
  // GetCursorPos gives screen coordinates, while HitTest works in those of the client area.
  ScreenToClient(&point);
  if (HitTest(point) >= 0) {
    ::SetCursor(HandCursor());
    return TRUE;
  }
  return CKitToolBar::OnSetCursor(pWnd, nHitTest, message);
}

// Disabling the window keeps mouse input away from the page buttons while toolbars are being
// customized, as these buttons are generated and not the user's to rearrange.
void CKitOutlookBarToolBar::OnCustomizeMode(BOOL bSet) {
  CKitToolBar::OnCustomizeMode(bSet);
  if (GetSafeHwnd() != nullptr) EnableWindow(!bSet);
}

// Leaving the proposed rectangle untouched makes the client area the whole window, so the full
// width and height given by RecalcLayout are there for the buttons.
void CKitOutlookBarToolBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) {}

// With no non-client area there is nothing to paint, and the base class must not draw a border
// over the buttons.
void CKitOutlookBarToolBar::OnNcPaint() {}

// ---------------------------------------------------------------- navigation pane

BEGIN_MESSAGE_MAP(CKitOutlookWnd, CKitBaseTabWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_CANCELMODE()
  ON_COMMAND_RANGE(0xF200, 0xF20A, OnToolbarCommand)
  ON_UPDATE_COMMAND_UI_RANGE(0xF200, 0xF20A, OnToolbarCommandUpdate)
END_MESSAGE_MAP()

CKitOutlookWnd::CKitOutlookWnd() : m_wndToolBar(this) {
  m_bActivateOnButtonUp = TRUE;
  m_bEnableTabSwap = FALSE;
  m_bHighLightTabs = TRUE;
}

CKitOutlookWnd::~CKitOutlookWnd() = default;

// RecalcLayout does nothing while m_nTabsHeight is 0, so a size message arriving before the height
// is known is harmless; the height is worked out as soon as the window exists.
BOOL CKitOutlookWnd::Create(const CRect& rect, CWnd* pParentWnd, UINT nID) {
  if (!CWnd::Create(globalData.RegisterWindowClass("KitOutlookWnd"), "",
                    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, pParentWnd, nID))
    return FALSE;
  UpdateTabsHeight();
  m_bHighLightTabs = TRUE;
  return TRUE;
}

int CKitOutlookWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitBaseTabWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const CRect empty(0, 0, 0, 0);
  for (CKitOutlookSrcrollButton* arrow : {&m_btnScrollUp, &m_btnScrollDown}) {
    // The arrows start hidden and empty, and RecalcLayout places them when they are needed. Both
    // carry the same id, so OnCommand tells them apart by window handle.
    arrow->Create("", WS_CHILD, empty, this, static_cast<UINT>(-1));
    arrow->SetAutoRepeatDelay(100);
    arrow->m_nBorderStyle = CKitButton::BUTTONSTYLE_SEMIFLAT;
    arrow->m_bShowFocus = FALSE;
  }
  m_btnScrollUp.SetStdImage(CMenuImages::GlyphArrowUpLarge);
  m_btnScrollDown.SetStdImage(CMenuImages::GlyphArrowDownLarge);

  // A toolbar that cannot be created does not fail the pane: the later code checks its handle and
  // carries on without it.
  if (m_wndToolBar.CreateEx(this, 0x800, 0x50402808, CRect(0, 0, 0, 0), 0xE800)) {
    m_wndToolBar.SetOwner(this);
    // The chevron's commands are meant for the pane, which owns the toolbar, and so are kept from
    // going through the frame first.
    m_wndToolBar.SetRouteCommandsViaFrame(FALSE);
    m_wndToolBar.m_bShowHotBorder = FALSE;
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() & ~(CBRS_GRIPPER | CBRS_BORDER_ANY));
  }
  return 0;
}

// Null when the parent is some other kind of window, so callers test the result; the look then
// counts as the plain one.
CKitOutlookBar* CKitOutlookWnd::GetOutlookBar() const { return DYNAMIC_DOWNCAST(CKitOutlookBar, GetParent()); }

BOOL CKitOutlookWnd::IsNavigationPaneStyle() const {
  CKitOutlookBar* bar = GetOutlookBar();
  return bar != nullptr && bar->IsNavigationPaneStyle();
}

// Height of the strip kept free at the bottom: the image height plus 12, or 28 when no image size
// is known. The plain look has no toolbar, and 0 lets the layout use the same sums for both.
int CKitOutlookWnd::GetToolbarHeight() const {
  if (!IsNavigationPaneStyle()) return 0;
  int height = m_imlToolbar.GetSafeHandle() != nullptr ? m_sizeToolbarImage.cy : m_sizeImage.cy;
  if (height == 0) height = 16;
  return height + 12;
}

void CKitOutlookWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout();
}

// Works from the outside in: border, caption and splitter, tab rectangles, arrows, page windows,
// and last the toolbar, which needs the finished rectangles. In the plain look the page opens
// directly below the active button and the remaining buttons follow under it; in the navigation
// look the page is on top and the buttons are stacked below the splitter.
void CKitOutlookWnd::RecalcLayout() {
  if (GetSafeHwnd() == nullptr || m_nTabsHeight == 0) return;
  const int h = m_nTabsHeight;
  const BOOL navigation = IsNavigationPaneStyle();
  const int t = GetToolbarHeight();
  // An arrow still held down would go on repeating while it is moved or hidden, so its press is
  // cancelled first.
  for (CWnd* arrow : {static_cast<CWnd*>(&m_btnScrollUp), static_cast<CWnd*>(&m_btnScrollDown)})
    if (arrow->GetSafeHwnd() != nullptr) arrow->SendMessage(WM_CANCELMODE);

  CRect client;
  GetClientRect(client);
  // The extra pixel is the frame line that OnPaint draws just inside the border.
  client.DeflateRect(m_nBorderSize + 1, m_nBorderSize + 1);
  m_rectPageArea = client;
  const int visible = GetVisibleTabsNum();
  // A single page may go without its button; then no tab gets a rectangle and, in the plain look,
  // the page fills the whole client area.
  const BOOL noButtons = visible < 2 && IsHideSingleTab();

  if (!navigation) {
    m_rectCaption.SetRectEmpty();
    m_rectSplitter.SetRectEmpty();
    if (!noButtons) m_rectPageArea.DeflateRect(0, 1);
  } else {
    // -1 stands for as many buttons as there are visible pages. It is replaced here by the real
    // number, so that later steps of one up or down have something to count from.
    if (m_nVisiblePageButtons == -1 || m_nVisiblePageButtons > visible) m_nVisiblePageButtons = visible;
    // Limits the stack to about half the height so that the page keeps the rest. A client height
    // of 400 with buttons of 24 and a toolbar of 28 gives (400 - 24 - 28) / 48 = 7. The limit does
    // not overwrite the wished number, so buttons come back when the window grows.
    m_nMaxVisiblePageButtons = std::min(visible, std::max(0, (client.Height() - h - t) / (2 * h)));
    const int n = std::min(m_nVisiblePageButtons, m_nMaxVisiblePageButtons);
    m_rectCaption = CRect(client.left, client.top + 3, client.right, client.top + 3 + globalData.GetTextHeight() + 8);
    // The splitter sits right above the stack: with 4 buttons of 24 and a toolbar of 28 its lower
    // edge is 4 * 24 + 28 = 124 pixels above the bottom.
    const int splitterBottom = client.bottom - (h * n + t);
    m_rectSplitter = CRect(client.left, splitterBottom - kSplitterHeight, client.right, splitterBottom);
    m_rectPageArea = CRect(client.left, m_rectCaption.bottom, client.right, m_rectSplitter.top);
  }

  int y = navigation ? m_rectSplitter.bottom : client.top;
  for (int i = 0; i < m_iTabsNum; ++i) {
    CKitTabInfo* tab = m_arTabs[i];
    if (noButtons || !tab->m_bVisible) {
      tab->m_rect.SetRectEmpty();
      continue;
    }
    CRect rect(client.left, y, client.right + 1, y + h);
    // A button that would start inside the toolbar strip is emptied, which hands its page to the
    // toolbar. With a client bottom of 400, a strip of 28 and a stack of four starting at 276, the
    // fifth button would start at 372 = 400 - 28 and is dropped.
    if (navigation && rect.top >= client.bottom - t) rect.SetRectEmpty();
    tab->m_rect = rect;
    if (!navigation && i == m_iActiveTab) {
      // The page gets what is left between the active button and the visible ones after it. For a
      // client area from 1 to 301, buttons of 24 and the second of four pages active, the page
      // runs from 49 to 301 - 48 = 253.
      int after = 0;
      for (int j = i + 1; j < m_iTabsNum; ++j) after += m_arTabs[j]->m_bVisible ? 1 : 0;
      m_rectPageArea.top = y + h;
      m_rectPageArea.bottom = client.bottom - h * after;
      // Skips the one-pixel line that OnPaint draws under the page.
      y = m_rectPageArea.bottom + 1;
    } else {
      y += h;
    }
  }

  if (!navigation && m_bScrollButtons && !noButtons) {
    CKitTabInfo* active = Tab(m_iActiveTab);
    int next = -1;
    for (int j = m_iActiveTab + 1; j < m_iTabsNum && next == -1; ++j)
      if (m_arTabs[j]->m_bVisible) next = j;
    if (active != nullptr) {
      // The active button gives up a square at its right end for the up arrow, which keeps the
      // arrow beside the page it scrolls.
      active->m_rect.right -= h;
      m_btnScrollUp.SetWindowPos(nullptr, active->m_rect.right, active->m_rect.top, h, h,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
      // The down arrow takes the same square from the next visible button. When the active page is
      // the last one there is no such button, so the page itself gives up one button height at the
      // bottom; OnPaint fills the strip left beside the arrow.
      if (next != -1) {
        CRect& rect = m_arTabs[next]->m_rect;
        rect.right -= h;
        m_btnScrollDown.SetWindowPos(nullptr, rect.right, rect.top, h, h, SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        m_rectPageArea.bottom -= h;
        m_btnScrollDown.SetWindowPos(nullptr, client.right - h + 1, client.bottom - h + 1, h, h,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
  }

  // Inactive pages are moved as well, so that a page already has the right size when it is shown.
  for (int i = 0; i < m_iTabsNum; ++i) {
    CKitTabInfo* tab = m_arTabs[i];
    if (!tab->m_bVisible || tab->m_pWnd == nullptr || tab->m_pWnd->GetSafeHwnd() == nullptr) continue;
    CKitOutlookBarPane* pane = nullptr;
    if (auto* wrapper = DYNAMIC_DOWNCAST(CKitDockingCBWrapper, tab->m_pWnd))
      pane = DYNAMIC_DOWNCAST(CKitOutlookBarPane, wrapper->GetWrappedWnd());
    // The pane's flag is saved, raised just for this move when the user caused the layout, and put
    // back, so that a value set by others is kept.
    const BOOL direct = pane != nullptr ? pane->m_bDirectLayout : FALSE;
    if (pane != nullptr && m_bLayoutFromSplitter) pane->m_bDirectLayout = TRUE;
    tab->m_pWnd->SetWindowPos(nullptr, m_rectPageArea.left, m_rectPageArea.top, m_rectPageArea.Width(),
                              m_rectPageArea.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (pane != nullptr) pane->m_bDirectLayout = direct;
  }

  if (!navigation && visible == 0) {
    ShowWindow(SW_HIDE);
  } else {
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  }
  if (m_wndToolBar.GetSafeHwnd() == nullptr) return;
  if (!navigation) {
    m_wndToolBar.ShowWindow(SW_HIDE);
    for (CWnd* arrow : {static_cast<CWnd*>(&m_btnScrollUp), static_cast<CWnd*>(&m_btnScrollDown)})
      if (arrow->GetSafeHwnd() != nullptr) arrow->RedrawWindow();
    if (CWnd* parent = GetParent()) parent->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  } else {
    m_wndToolBar.SetWindowPos(nullptr, client.left, client.bottom - t, client.Width(), t,
                              SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Has to follow the move above, because the buttons are fitted to the new width.
    m_wndToolBar.Rebuild();
  }
}

// For layouts the user asked for: the flag makes RecalcLayout raise m_bDirectLayout on the outlook
// panes while it moves them. It is lowered again at once, so ordinary resizing is not affected.
void CKitOutlookWnd::RecalcLayoutFromUser() {
  m_bLayoutFromSplitter = TRUE;
  RecalcLayout();
  m_bLayoutFromSplitter = FALSE;
}

// Collects the page buttons into at most two blocks in screen coordinates: those that touch each
// other from the first tab on, and those below the page. Buttons at 1, 25 and 254, each 24 high,
// give a top block from 1 to 49 and a bottom block that starts at 254.
void CKitOutlookWnd::GetTabArea(CRect& rectTabAreaTop, CRect& rectTabAreaBottom) const {
  rectTabAreaTop.SetRectEmpty();
  rectTabAreaBottom.SetRectEmpty();
  for (int i = 0; i < m_iTabsNum; ++i) {
    const CRect& rect = m_arTabs[i]->m_rect;
    if (i == 0) {
      rectTabAreaTop = rect;
    } else if (rectTabAreaBottom.IsRectEmpty() && rect.top == rectTabAreaTop.bottom) {
      rectTabAreaTop.bottom += rect.Height();
    } else if (rectTabAreaBottom.IsRectEmpty()) {
      rectTabAreaBottom = rect;
    } else if (rect.top == rectTabAreaBottom.bottom) {
      rectTabAreaBottom.bottom += rect.Height();
    }
  }
  ClientToScreen(rectTabAreaTop);
  ClientToScreen(rectTabAreaBottom);
}

BOOL CKitOutlookWnd::IsPtInTabArea(CPoint point) const {
  CRect top, bottom;
  GetTabArea(top, bottom);
  // GetTabArea answers in screen coordinates, so the client point is converted to match.
  ClientToScreen(&point);
  return top.PtInRect(point) || bottom.PtInRect(point);
}

// In the navigation look pages stay put whatever the base class would allow; DrawPageButton
// accordingly draws no gripper there.
BOOL CKitOutlookWnd::IsTabDetachable(int iTab) const {
  return IsNavigationPaneStyle() ? FALSE : CKitBaseTabWnd::IsTabDetachable(iTab);
}

// Yields null over a page button and the parent everywhere else, the splitter and the page area
// included. The point is in client coordinates, as the tab rectangles are.
CWnd* CKitOutlookWnd::FindTargetWnd(const CPoint& pt) {
  for (int i = 0; i < m_iTabsNum; ++i)
    if (m_arTabs[i]->m_bVisible && m_arTabs[i]->m_rect.PtInRect(pt)) return nullptr;
  return GetParent();
}

// ---------------------------------------------------------------- pages

BOOL CKitOutlookWnd::SetActiveTab(int iTab) {
  if (iTab < 0 || iTab >= m_iTabsNum) {
    TRACE("SetActiveTab: illegal tab number %d\n", iTab);
    return FALSE;
  }
  if (iTab == m_iActiveTab) return TRUE;
  if (FireChangingActiveTab(iTab)) return FALSE;
  const int oldTab = m_iActiveTab;
  CWnd* old = GetActiveWnd();
  m_iActiveTab = iTab;
  CWnd* wnd = GetActiveWnd();
  if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr) return FALSE;

  CKitOutlookBar* bar = GetOutlookBar();
  // The slide is meant for a real click: the tab under the mouse must be the one being pressed, so
  // changes made by code switch at once. A remote session also goes without it, since each step
  // repaints part of the window.
  const BOOL animate = s_bAnimatePages && m_iHighlighted == m_iPressed && m_iPressed != -1 &&
                       !IsNavigationPaneStyle() && bar != nullptr && bar->OnBeforeAnimatePage(iTab) &&
                       !globalData.bIsRemoteSession && old != nullptr && old->GetSafeHwnd() != nullptr;
  if (animate) {
    AnimatePageChange(oldTab, iTab, old);
  } else {
    // The page shows at its new size without the frame laying out the
    // docking bars on the way.
    const BOOL suspended = CKitDockManager::m_bLayoutSuspended;
    CKitDockManager::m_bLayoutSuspended = TRUE;
    if (old != nullptr && old->GetSafeHwnd() != nullptr) old->ShowWindow(SW_HIDE);
    RecalcLayout();
    wnd->ShowWindow(SW_SHOW);
    wnd->BringWindowToTop();
    // Windows sends a size message only when the size changes, and RecalcLayout has just given the
    // page its final size. Making it one pixel wider and then right again forces the page to lay
    // out its content.
    wnd->SetWindowPos(nullptr, m_rectPageArea.left, m_rectPageArea.top, m_rectPageArea.Width() + 1,
                      m_rectPageArea.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    wnd->SetWindowPos(nullptr, m_rectPageArea.left, m_rectPageArea.top, m_rectPageArea.Width(),
                      m_rectPageArea.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    CKitDockManager::m_bLayoutSuspended = suspended;
  }
  if (bar != nullptr && bar->IsCaptionFollowsTab()) bar->FollowActiveTabCaption(m_arTabs[iTab]->m_strText);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  // The first page to become active, with no tab before it, does not take the focus, so building
  // the pane leaves the focus where it was. Views go through the frame, which keeps track of its
  // active view.
  if (oldTab != -1) {
    if (auto* view = DYNAMIC_DOWNCAST(CView, wnd)) {
      if (CFrameWnd* frame = KitGetParentFrame(this)) frame->SetActiveView(view);
    } else {
      wnd->SetFocus();
    }
  }
  // The owners hear of the change from whoever made it (a click, the
  // toolbar, a tab removed or shown), once.
  return TRUE;
}

// Slides the buttons between the two pages in fixed steps with a pause after each, holding up the
// caller until it is done. The tab rectangles are shifted just for the show; the RecalcLayout near
// the end puts the exact ones back.
void CKitOutlookWnd::AnimatePageChange(int iOldTab, int iNewTab, CWnd* pOldWnd) {
  const BOOL arrows = m_bScrollButtons;
  if (arrows) {
    // The arrows go for the animation and the two buttons that made room
    // for them take it back.
    m_btnScrollUp.ShowWindow(SW_HIDE);
    m_btnScrollDown.ShowWindow(SW_HIDE);
    m_bScrollButtons = FALSE;
    RecalcLayout();
  }
  // A page above the old one: the buttons between them slide down over the
  // old page; a page below: they slide up.
  const BOOL down = iNewTab < iOldTab;
  const int step = down ? kAnimationStep : -kAnimationStep;
  // Picks the buttons that change sides. Going from tab 3 up to tab 1, buttons 2 and 3 move down;
  // going from 1 to 3, the same two move up. The button of the upper page stays where it is in
  // both cases.
  const int first = down ? iNewTab + 1 : iOldTab + 1;
  const int last = down ? iOldTab : iNewTab;
  CRect page;
  pOldWnd->GetWindowRect(page);
  ScreenToClient(page);
  // Whole steps only: a page 203 high with a step of 10 would take 20, and the 3 pixels left over
  // are settled by the final layout.
  const int steps = std::abs(page.Height() / step);
  // Must come before the device context is obtained: with child clipping on, drawing would be cut
  // off wherever the old page's window still lies.
  ModifyStyle(WS_CLIPCHILDREN, 0);
  CClientDC dc(this);
  CKitOutlookBar* bar = GetOutlookBar();
  CFont* font = dc.SelectObject(bar != nullptr && bar->GetPageButtonsFont() != nullptr ? bar->GetPageButtonsFont()
                                                                                    : &globalData.fontRegular);
  dc.SetBkMode(TRANSPARENT);
  for (int s = 0; s < steps; ++s) {
    if (down)
      page.top += kAnimationStep;
    else
      page.bottom -= kAnimationStep;
    // The old page shrinks from the side the buttons come from, and its height is kept from going
    // below zero.
    pOldWnd->SetWindowPos(nullptr, page.left, page.top, page.Width(), std::max<LONG>(0, page.Height()),
                          SWP_NOZORDER | SWP_NOACTIVATE);
    CRect moved(0, 0, 0, 0);
    for (int i = first; i <= last && i < m_iTabsNum; ++i) {
      CKitTabInfo* tab = m_arTabs[i];
      if (!tab->m_bVisible || tab->m_rect.IsRectEmpty()) continue;
      tab->m_rect.OffsetRect(0, step);
      moved.UnionRect(moved, tab->m_rect);
      DrawPageButton(&dc, i, FALSE);
    }
    if (!moved.IsRectEmpty()) {
      // The strip the buttons have just left, one step high, lies above them when they move down
      // and below them when they move up. Without filling it, each step would leave a trail of the
      // old image.
      CRect uncovered = moved;
      if (down) {
        uncovered.bottom = moved.top;
        uncovered.top = moved.top - kAnimationStep;
      } else {
        uncovered.top = moved.bottom;
        uncovered.bottom = moved.bottom + kAnimationStep;
      }
      dc.FillRect(uncovered, &globalData.brBtnFace);
    }
    ::Sleep(10);
  }
  dc.SelectObject(font);
  // Restored before the final RecalcLayout, so that the layout makes room for the arrows again.
  m_bScrollButtons = arrows;
  if (arrows) {
    m_btnScrollUp.ShowWindow(SW_SHOWNOACTIVATE);
    m_btnScrollDown.ShowWindow(SW_SHOWNOACTIVATE);
  }
  ModifyStyle(0, WS_CLIPCHILDREN);
  pOldWnd->ShowWindow(SW_HIDE);
  RecalcLayout();
  if (bar != nullptr) bar->OnAfterAnimatePage(iNewTab);
  if (CWnd* wnd = GetActiveWnd()) {
    wnd->ShowWindow(SW_SHOW);
    wnd->BringWindowToTop();
  }
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Adds the bar as a page and, in the plain look when a wrapper is wanted, prepares the wrapper for
// floating and docking. Pages of the navigation look cannot be detached and skip that part.
void CKitOutlookWnd::AddControlBar(CKitBaseControlBar* pBar, LPCTSTR lpszLabel, UINT uiImage, BOOL bWrapper,
                                   DWORD dwControlBarStyle) {
  if (pBar == nullptr || lpszLabel == nullptr) return;
  AddTab(pBar, lpszLabel, uiImage, TRUE);
  if (IsNavigationPaneStyle() || !bWrapper) return;
  const int iTab = GetTabFromHwnd(pBar->GetSafeHwnd());
  // When the bar was wrapped, the tab holds the wrapper and looking for the bar's own handle may
  // find nothing; the tab just added is then taken to be the last one.
  CWnd* held = GetTabWnd(iTab >= 0 ? iTab : m_iTabsNum - 1);
  // A caller may pass in a wrapper of its own. It is the page itself then and keeps its settings.
  if (auto* wrapper = DYNAMIC_DOWNCAST(CKitDockingCBWrapper, held); wrapper != nullptr && wrapper != pBar) {
    wrapper->SetTabbedBarRTC(RUNTIME_CLASS(CKitOutlookBar));
    wrapper->m_pMiniFrameRTC = RUNTIME_CLASS(CKitMultiMiniFrameWnd);
    wrapper->SetBarStyle(wrapper->GetBarStyle() | CBRS_FLOAT_MULTI);
    wrapper->SetControlBarStyle(dwControlBarStyle);
  }
}

void CKitOutlookWnd::SetBorderSize(int nBorderSize) {
  m_nBorderSize = nBorderSize;
  RecalcLayout();
}

void CKitOutlookWnd::SetPageTextAlign(int nAlign, BOOL bRedraw) {
  m_nPageTextAlign = nAlign;
  if (bRedraw && GetSafeHwnd() != nullptr) RedrawWindow();
}

// The arrows' enabled states are refreshed on each call, as they change with each scroll, but the
// layout is redone only when the arrows appear or go. The navigation look overrides the request
// and keeps them off.
void CKitOutlookWnd::EnableScrollButtons(BOOL bEnable, BOOL bIsUp, BOOL bIsDown) {
  if (IsNavigationPaneStyle()) bEnable = FALSE;
  // Compares truth and not value, so any two non-zero flags count as equal.
  const BOOL changed = !bEnable != !m_bScrollButtons;
  m_bScrollButtons = bEnable;
  if (m_btnScrollUp.GetSafeHwnd() != nullptr) {
    if (bEnable) {
      m_btnScrollUp.EnableWindow(bIsUp);
      m_btnScrollDown.EnableWindow(bIsDown);
      m_btnScrollUp.ShowWindow(SW_SHOWNOACTIVATE);
      m_btnScrollDown.ShowWindow(SW_SHOWNOACTIVATE);
    } else {
      m_btnScrollUp.ShowWindow(SW_HIDE);
      m_btnScrollDown.ShowWindow(SW_HIDE);
    }
    m_btnScrollUp.RedrawWindow();
    m_btnScrollDown.RedrawWindow();
  }
  if (changed) RecalcLayout();
}

// Loads a strip of images, each cx wide and as high as the bitmap. A failed load returns before
// the old list is touched, so the toolbar keeps its pictures.
BOOL CKitOutlookWnd::SetToolbarImageList(UINT uiID, int cx, COLORREF clrTransp) {
  NV_ASSERT(IsNavigationPaneStyle(), "the toolbar belongs to the navigation pane look");
  if (!IsNavigationPaneStyle()) return FALSE;
  CKitLocalResource framework;
  auto hBitmap = static_cast<HBITMAP>(
      ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(uiID), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (hBitmap == nullptr) {
    TRACE("CKitOutlookWnd::SetToolbarImageList Can't load bitmap: %x\n", uiID);
    return FALSE;
  }
  BITMAP bmp{};
  ::GetObject(hBitmap, sizeof(bmp), &bmp);
  // The list is made with the bitmap's own colour depth; depths not listed, such as 1 or 4 bits,
  // use the 4-bit format.
  UINT flags = ILC_COLOR4;
  switch (bmp.bmBitsPixel) {
    case 8: flags = ILC_COLOR8; break;
    case 16: flags = ILC_COLOR16; break;
    case 24: flags = ILC_COLOR24; break;
    case 32: flags = ILC_COLOR32; break;
    default: break;
  }
  // A transparent colour of -1 means no mask; any other colour needs one.
  if (clrTransp != (COLORREF)-1) flags |= ILC_MASK;
  if (m_imlToolbar.GetSafeHandle() != nullptr) m_imlToolbar.DeleteImageList();
  m_imlToolbar.Create(cx, bmp.bmHeight, flags, 0, 0);
  CBitmap* bitmap = CBitmap::FromHandle(hBitmap);
  // The image list copies the pixels, so the bitmap is deleted right after. The object from
  // FromHandle is a temporary wrapper that does not own the handle.
  m_imlToolbar.Add(bitmap, clrTransp);
  ::DeleteObject(hBitmap);
  m_sizeToolbarImage = CSize(cx, bmp.bmHeight);
  // The toolbar's height follows the image height, so the stack and the splitter above it may have
  // to move.
  RecalcLayout();
  return TRUE;
}

// ---------------------------------------------------------------- page buttons

void CKitOutlookWnd::ShowMorePageButtons() {
  ++m_nVisiblePageButtons;
  RecalcLayoutFromUser();
}

// Expects a count above 0, which the update handler checks through CanShowFewerPageButtons before
// the command is offered: -1 would be read by RecalcLayout as a request for all the pages.
void CKitOutlookWnd::ShowFewerPageButtons() {
  --m_nVisiblePageButtons;
  RecalcLayoutFromUser();
}

void CKitOutlookWnd::OnToolbarCommand(UINT nID) {
  switch (nID) {
    case kShowMoreButtons: ShowMorePageButtons(); break;
    case kShowFewerButtons: ShowFewerPageButtons(); break;
    case kShowOptions: ShowOptionsDialog(); break;
    default: break;
  }
}

void CKitOutlookWnd::OnToolbarCommandUpdate(CCmdUI* pCmdUI) {
  if (pCmdUI->m_nID == kShowMoreButtons)
    pCmdUI->Enable(CanShowMorePageButtons());
  else if (pCmdUI->m_nID == kShowFewerButtons)
    pCmdUI->Enable(CanShowFewerPageButtons());
}

BOOL CKitOutlookWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const HWND from = reinterpret_cast<HWND>(lParam);
  // Commands from menus carry no window handle, and an arrow not yet created has a null one; the
  // null test keeps those two from matching.
  const BOOL up = from != nullptr && from == m_btnScrollUp.GetSafeHwnd();
  const BOOL down = from != nullptr && from == m_btnScrollDown.GetSafeHwnd();
  if (!up && !down) return CKitBaseTabWnd::OnCommand(wParam, lParam);
  if (CKitOutlookBar* bar = GetOutlookBar()) {
    CKitOutlookSrcrollButton& arrow = down ? m_btnScrollDown : m_btnScrollUp;
    bar->OnScrollPages(down);
    // Once the last page is reached the arrow is disabled under the user's finger. A disabled
    // window that keeps the focus would swallow the keyboard, so the pane takes it.
    if (arrow.GetSafeHwnd() != nullptr && !arrow.IsWindowEnabled()) SetFocus();
  }
  return TRUE;
}

LRESULT CKitOutlookWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CKitBaseTabWnd::WindowProc(message, wParam, lParam);
}

// Reports the background as erased because OnPaint fills the whole client area from a memory
// bitmap; erasing first would make it flicker.
BOOL CKitOutlookWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// Draws from back to front with the rectangles RecalcLayout left: background, border and frame
// line, page buttons, caption, splitter, and the strip beside a bottom down arrow.
void CKitOutlookWnd::OnPaint() {
  CPaintDC paint(this);
  CKitMemDC memDC(paint, this);
  CDC* pDC = &memDC.GetDC();
  CRect client;
  GetClientRect(client);
  pDC->FillRect(client, &globalData.brBtnFace);
  if (m_nBorderSize > 0) {
    const int b = m_nBorderSize;
    pDC->FillRect(CRect(client.left, client.top, client.right, client.top + b), &globalData.brBtnFace);
    pDC->FillRect(CRect(client.left, client.bottom - b, client.right, client.bottom), &globalData.brBtnFace);
    pDC->FillRect(CRect(client.left, client.top, client.left + b, client.bottom), &globalData.brBtnFace);
    pDC->FillRect(CRect(client.right - b, client.top, client.right, client.bottom), &globalData.brBtnFace);
    client.DeflateRect(b, b);
  }
  pDC->Draw3dRect(client, globalData.clrBtnShadow, globalData.clrBtnShadow);
  // The line under the page lies in the row RecalcLayout leaves free between the page and the next
  // button.
  pDC->FillSolidRect(m_rectPageArea.left - 1, m_rectPageArea.bottom, m_rectPageArea.Width() + 2, 1,
                     globalData.clrBtnShadow);

  CKitOutlookBar* bar = GetOutlookBar();
  CFont* font = pDC->SelectObject(bar != nullptr && bar->GetPageButtonsFont() != nullptr ? bar->GetPageButtonsFont()
                                                                                      : &globalData.fontRegular);
  pDC->SetBkMode(TRANSPARENT);
  if (!(GetVisibleTabsNum() < 2 && IsHideSingleTab()))
    for (int i = 0; i < m_iTabsNum; ++i) DrawPageButton(pDC, i, TRUE);

  CKitVisualManager* look = CKitVisualManager::GetInstance();
  if (!m_rectCaption.IsRectEmpty()) {
    pDC->FillRect(CRect(m_rectCaption.left, m_rectCaption.top - 5, m_rectCaption.right, m_rectCaption.top),
                  &globalData.brBtnFace);
    COLORREF text = globalData.clrBtnText;
    look->OnFillOutlookBarCaption(pDC, m_rectCaption, text);
    // The caption names the active page, in whatever colour the visual manager left in text while
    // filling the background.
    if (CKitTabInfo* active = Tab(m_iActiveTab)) {
      CRect rectText = m_rectCaption;
      rectText.DeflateRect(5, 5);
      const COLORREF old = pDC->SetTextColor(text);
      pDC->DrawText(active->m_strText, rectText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
      pDC->SetTextColor(old);
    }
  }
  if (!m_rectSplitter.IsRectEmpty()) look->OnDrawOutlookBarSplitter(pDC, m_rectSplitter);
  if (m_bScrollButtons && !IsNavigationPaneStyle()) {
    int last = -1;
    GetLastVisibleTab(last);
    // The last visible page being active is the case in which RecalcLayout took a strip off the
    // page for the down arrow, so the part beside the arrow has to be filled here.
    if (last != -1 && last == m_iActiveTab) {
      CRect strip = client;
      strip.top = strip.bottom - m_nTabsHeight;
      pDC->FillRect(strip, &globalData.brBtnFace);
    }
  }
  pDC->SelectObject(font);
}

// Draws nothing for a tab without a rectangle, which covers hidden pages and those held by the
// toolbar. The animation passes FALSE for bDrawPressed so that the clicked button does not slide
// along looking pushed in.
void CKitOutlookWnd::DrawPageButton(CDC* pDC, int iTab, BOOL bDrawPressed) {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr || tab->m_rect.IsRectEmpty()) return;
  CRect rect = tab->m_rect;
  BOOL highlighted = iTab == m_iHighlighted;
  BOOL pressed = iTab == m_iPressed && bDrawPressed;
  const BOOL navigation = IsNavigationPaneStyle();
  if (navigation && iTab == m_iActiveTab) {
    // The active page of the navigation look is always drawn highlighted, so the mouse over it
    // needs a further state and shows as pressed.
    pressed = highlighted;
    highlighted = TRUE;
  }
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  CKitDockingLook* barLook = CKitDockingLook::GetInstance();
  COLORREF text = globalData.clrBtnText;
  look->OnFillOutlookScrollButton(pDC, rect, highlighted, pressed, text);
  look->OnDrawOutlookScrollButtonBorder(pDC, rect, highlighted, pressed);

  int imageWidth = 0;
  CImageList* images = GetImageList();
  HICON icon = tab->m_hIcon;
  CSize sizeImage(0, 0);
  // The tab's own icon wins over the image list. An icon is drawn at the list's image size, or at
  // 16 by 16 when no size is set.
  if (icon == nullptr && images != nullptr && tab->m_uiIcon != (UINT)-1) {
    sizeImage = m_sizeImage;
  } else if (icon != nullptr) {
    sizeImage = m_sizeImage.cx > 0 ? m_sizeImage : CSize(16, 16);
  }
  // An image too wide for the button is left out altogether, and the text then starts where it
  // would without one.
  if (sizeImage.cx > 0 && sizeImage.cx + 4 <= rect.Width()) {
    const CPoint at(rect.left + 4, rect.top + (rect.Height() - sizeImage.cy) / 2);
    if (icon != nullptr)
      ::DrawIconEx(pDC->GetSafeHdc(), at.x, at.y, icon, sizeImage.cx, sizeImage.cy, 0, nullptr, DI_NORMAL);
    else
      images->Draw(pDC, static_cast<int>(tab->m_uiIcon), at, ILD_TRANSPARENT);
    imageWidth = sizeImage.cx;
  }
  CRect rectText = rect;
  // Leaves 4 pixels on each side of the image: 16 wide puts the text 24 from the left edge, no
  // image puts it at 8.
  rectText.left += imageWidth + 8;
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  // The alignment setting and the gripper belong to the plain look; navigation buttons keep the
  // default left alignment.
  if (!navigation) {
    if (m_nPageTextAlign == TA_LEFT)
      format |= DT_LEFT;
    else if (m_nPageTextAlign == TA_RIGHT)
      format |= DT_RIGHT;
    else
      format |= DT_CENTER;
    if (tab->m_bIsDetachable) {
      // The text gives up 11 pixels at the right end. After 4 are taken off each side, the gripper
      // is 3 wide.
      rectText.right -= 11;
      CRect gripper(rectText.right, rect.top, rect.right, rect.bottom);
      gripper.DeflateRect(4, 2);
      barLook->OnDrawBarGripper(pDC, gripper, FALSE, nullptr);
    }
  }
  const COLORREF old = pDC->SetTextColor(text);
  pDC->DrawText(tab->m_strText, rectText, format);
  pDC->SetTextColor(old);
}

// ---------------------------------------------------------------- mouse

BOOL CKitOutlookWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  // The splitter is tested first. Its rectangle is empty in the plain look, so the sizing cursor
  // cannot appear there.
  if (!m_rectSplitter.IsRectEmpty() && m_rectSplitter.PtInRect(point)) {
    ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
    return TRUE;
  }
  if (GetTabFromPoint(point) >= 0) {
    ::SetCursor(HandCursor());
    return TRUE;
  }
  return CKitBaseTabWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CKitOutlookWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // The base class is not told of a press on the splitter, so no tab becomes pressed. The capture
  // keeps the drag going when the mouse leaves the pane.
  if (IsNavigationPaneStyle() && m_rectSplitter.PtInRect(point)) {
    m_bTrackingSplitter = TRUE;
    SetCapture();
    return;
  }
  CKitBaseTabWnd::OnLButtonDown(nFlags, point);
}

void CKitOutlookWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bTrackingSplitter) {
    CKitBaseTabWnd::OnMouseMove(nFlags, point);
    return;
  }
  if (m_nVisiblePageButtons == -1 || m_nTabsHeight == 0) return;
  // Counts the whole button heights between the splitter and the mouse, positive upwards. With the
  // splitter at 270 and buttons of 24, a mouse at 250 gives 0 and changes nothing, 240 gives 1
  // more button and 320 gives 2 fewer.
  const int d = (m_rectSplitter.top - point.y) / m_nTabsHeight;
  if (d == 0) return;
  const int count = std::clamp(m_nVisiblePageButtons + d, 0, GetVisibleTabsNum());
  if (count == m_nVisiblePageButtons) return;
  m_nVisiblePageButtons = count;
  RecalcLayoutFromUser();
  // The splitter jumps by whole buttons, so the cursor is set back onto it, in height alone; the
  // next move is then measured from the new position.
  CPoint centre(point.x, m_rectSplitter.CenterPoint().y);
  ClientToScreen(&centre);
  ::SetCursorPos(centre.x, centre.y);
}

void CKitOutlookWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bTrackingSplitter) {
    m_bTrackingSplitter = FALSE;
    ReleaseCapture();
  }
  CKitBaseTabWnd::OnLButtonUp(nFlags, point);
}

// Ends a splitter drag when something else, such as a message box, takes over the mouse. The flag
// is cleared before the capture is released.
void CKitOutlookWnd::OnCancelMode() {
  CKitBaseTabWnd::OnCancelMode();
  if (m_bTrackingSplitter) {
    m_bTrackingSplitter = FALSE;
    ReleaseCapture();
  }
}

// Rebuilds the dragged button from the data just to learn its kind, then deletes it. Only outlook
// page buttons are accepted, and only over a page button of the stack; holding the mouse there
// opens that page, so the drop can go on inside it.
DROPEFFECT CKitOutlookWnd::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  CKitToolbarButton* button = CKitToolbarButton::CreateFromOleData(pDataObject);
  const BOOL pageButton = button != nullptr && button->IsKindOf(RUNTIME_CLASS(CKitOutlookButton));
  delete button;
  if (!pageButton) return DROPEFFECT_NONE;
  const int iTab = GetTabFromPoint(point);
  if (iTab < 0) return DROPEFFECT_NONE;
  // A page the drag brought forward is a change the owners hear of.
  if (iTab != m_iActiveTab) ActivateAndTell(iTab);
  return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CKitOutlookWnd::ShowOptionsDialog() {
  // The inner block ends the life of the dialog and of the resource object before the layout runs,
  // which happens only after OK.
  INT_PTR result = IDCANCEL;
  {
    CKitLocalResource framework;
    CKitOutlookOptionsDlg dialog(*this);
    result = dialog.DoModal();
  }
  if (result == IDOK) RecalcLayoutFromUser();
}

// ---------------------------------------------------------------- options dialog

BEGIN_MESSAGE_MAP(CKitOutlookOptionsDlg, CDialog)
  ON_LBN_SELCHANGE(CKitOutlookOptionsDlg::IDC_LIST, OnSelChange)
  ON_LBN_DBLCLK(CKitOutlookOptionsDlg::IDC_LIST, OnDblClk)
  ON_BN_CLICKED(CKitOutlookOptionsDlg::IDC_MOVE_UP, OnMoveUp)
  ON_BN_CLICKED(CKitOutlookOptionsDlg::IDC_MOVE_DOWN, OnMoveDown)
  ON_BN_CLICKED(CKitOutlookOptionsDlg::IDC_RESET, OnReset)
END_MESSAGE_MAP()

CKitOutlookOptionsDlg::CKitOutlookOptionsDlg(CKitOutlookWnd& parentBar)
    : CDialog(IDD, KitGetParentFrame(&parentBar)), m_parentBar(parentBar) {}

void CKitOutlookOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIST, m_wndList);
  DDX_Control(pDX, IDC_MOVE_UP, m_wndMoveUp);
  DDX_Control(pDX, IDC_MOVE_DOWN, m_wndMoveDown);
  DDX_Control(pDX, IDC_RESET, m_wndReset);
}

// Each list row stores its tab index as item data, because rows are moved about and their position
// stops matching the tab. The base call comes first, since it attaches the list and button
// controls used below.
BOOL CKitOutlookOptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr &&
                                    (main->GetExStyle() & WS_EX_LAYOUTRTL))
    ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  for (int i = 0; i < m_parentBar.GetTabsNum(); ++i) {
    CString label;
    m_parentBar.GetTabLabel(i, label);
    const int item = m_wndList.AddString(label);
    m_wndList.SetItemData(item, static_cast<DWORD_PTR>(i));
    m_wndList.SetCheck(item, m_parentBar.IsTabVisible(i) ? 1 : 0);
  }
  m_wndList.SetCurSel(0);
  UpdateButtons();
  // The default order comes from the outlook bar, so without one the reset button has nothing to
  // offer and is hidden.
  if (m_parentBar.GetOutlookBar() == nullptr) {
    m_wndReset.EnableWindow(FALSE);
    m_wndReset.ShowWindow(SW_HIDE);
  }
  return TRUE;
}

// The first row cannot go up nor the last one down. With nothing selected the index is -1 and both
// buttons are disabled, so this must run after each change of selection or order.
void CKitOutlookOptionsDlg::UpdateButtons() {
  const int selection = m_wndList.GetCurSel();
  m_wndMoveUp.EnableWindow(selection > 0);
  m_wndMoveDown.EnableWindow(selection >= 0 && selection < m_wndList.GetCount() - 1);
}

void CKitOutlookOptionsDlg::OnSelChange() { UpdateButtons(); }

void CKitOutlookOptionsDlg::OnDblClk() {
  const int selection = m_wndList.GetCurSel();
  if (selection >= 0) m_wndList.SetCheck(selection, m_wndList.GetCheck(selection) ? 0 : 1);
}

// Moves a row by deleting and inserting it again, so text, tab index and check mark are read
// before the deletion. Moving row 2 of four rows down leaves three rows, and inserting at 3 puts
// it at the end.
void CKitOutlookOptionsDlg::MoveSelection(int nDelta) {
  const int selection = m_wndList.GetCurSel();
  const int target = selection + nDelta;
  if (selection < 0 || target < 0 || target >= m_wndList.GetCount()) return;
  CString text;
  m_wndList.GetText(selection, text);
  const DWORD_PTR data = m_wndList.GetItemData(selection);
  const int check = m_wndList.GetCheck(selection);
  m_wndList.DeleteString(selection);
  const int item = m_wndList.InsertString(target, text);
  m_wndList.SetItemData(item, data);
  m_wndList.SetCheck(item, check);
  m_wndList.SetCurSel(item);
  UpdateButtons();
}

void CKitOutlookOptionsDlg::OnMoveUp() { MoveSelection(-1); }

void CKitOutlookOptionsDlg::OnMoveDown() { MoveSelection(1); }

// Fills the list anew with all pages checked. Only the list changes; the pane keeps its order and
// hidden pages until OK.
void CKitOutlookOptionsDlg::Reset() {
  // The default order is the one the outlook bar kept before its saved
  // state was loaded; pages it does not name (added since) follow in the
  // order they were added in.
  CArray<int, int> order;
  CArray<bool, bool> placed;
  // One mark per tab: it catches a tab named twice and later shows which tabs the default order
  // left out.
  placed.SetSize(m_parentBar.GetTabsNum());
  for (int i = 0; i < placed.GetSize(); ++i) placed[i] = false;
  if (CKitOutlookBar* bar = m_parentBar.GetOutlookBar()) {
    const CArray<int, int>& defaults = bar->GetDefaultTabsOrder();
    for (int i = 0; i < defaults.GetSize(); ++i) {
      // The defaults hold tab ids, not indexes. For tabs 0, 1 and 2 with ids 1, 3 and 5, the
      // default 3, 1 gives tabs 1 and 0, and tab 2 follows as a page it does not name.
      const int tab = m_parentBar.GetTabByID(defaults[i]);
      // A default naming no tab leaves the list as it is.
      if (tab < 0 || tab >= placed.GetSize() || placed[tab]) return;
      order.Add(tab);
      placed[tab] = true;
    }
  }
  CArray<int, int> rest;
  for (int i = 0; i < placed.GetSize(); ++i)
    if (!placed[i]) rest.Add(i);
  std::sort(rest.GetData(), rest.GetData() + rest.GetSize(),
            [this](int a, int b) { return m_parentBar.GetTabID(a) < m_parentBar.GetTabID(b); });
  order.Append(rest);
  // The old rows are removed only now, after the last point at which the defaults could be
  // rejected.
  m_wndList.ResetContent();
  for (int i = 0; i < order.GetSize(); ++i) {
    CString label;
    m_parentBar.GetTabLabel(order[i], label);
    const int item = m_wndList.AddString(label);
    m_wndList.SetItemData(item, static_cast<DWORD_PTR>(order[i]));
    m_wndList.SetCheck(item, 1);
  }
  m_wndList.SetCurSel(0);
  UpdateButtons();
}

void CKitOutlookOptionsDlg::OnReset() { Reset(); }

// Reads the rows from top to bottom into two arrays that run in step: entry i of each describes
// the same page, by its tab index and whether it is checked.
void CKitOutlookOptionsDlg::GetOrder(CArray<int, int>& arOrder, CArray<BOOL, BOOL>& arVisible) const {
  arOrder.RemoveAll();
  arVisible.RemoveAll();
  for (int i = 0; i < m_wndList.GetCount(); ++i) {
    arOrder.Add(static_cast<int>(m_wndList.GetItemData(i)));
    arVisible.Add(m_wndList.GetCheck(i) != 0);
  }
}

void CKitOutlookOptionsDlg::OnOK() {
  CArray<int, int> order;
  CArray<BOOL, BOOL> visible;
  GetOrder(order, visible);
  // Visibility goes first because the array holds the tab indexes as they were when the list was
  // filled, and setting the order may renumber the tabs. Only pages whose state differs are shown
  // or hidden; the layout follows once, in ShowOptionsDialog.
  for (int i = 0; i < order.GetSize(); ++i)
    if (!m_parentBar.IsTabVisible(order[i]) != !visible[i]) m_parentBar.ShowTab(order[i], visible[i], FALSE);
  m_parentBar.SetTabsOrder(order);
  CDialog::OnOK();
}
