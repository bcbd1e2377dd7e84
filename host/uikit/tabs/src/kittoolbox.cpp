// Toolbox pages and buttons, and the toolbox that shows its pages as the
// tabs of an outlook-style bar.
#include "kittoolbox.h"

#include <win/assert.h>

#include <algorithm>

#include "kitglobals.h"
#include "kitdockinglook.h"
#include "kitmemdc.h"
#include "kitoutlookbar.h"
#include "kitpopupmenu.h"
#include "kittabslook.h"
#include "kitvisualmanager.h"

// Draws pages of image buttons and hosts them in one of two containers: a toolbox whose pages are
// tabs of an outlook bar, or a tasks pane with one group per page. A page owns its buttons, builds
// them from an image strip and a label list, and places them in LayoutButtons; painting, hit
// testing and tooltips all use the rectangles set there. A click checks the button and goes to the
// container the page points back to, which posts WM_COMMAND to its owner. Scrolling counts whole
// rows in m_nScrollValue, and the layout turns that into positions and into m_nHiddenRows, which
// drives the scroll buttons.
IMPLEMENT_DYNCREATE(CKitToolBoxButton, CObject)
IMPLEMENT_DYNCREATE(CKitToolBoxPage, CKitControlBar)
IMPLEMENT_DYNCREATE(CKitToolBox, CKitDockingControlBar)

// ---------------------------------------------------------------- button

void CKitToolBoxButton::OnFillBackground(CDC* pDC, CRect rect) {
  CKitTabsLook::GetInstance()->OnFillToolBoxButton(pDC, rect, this);
}

void CKitToolBoxButton::OnDrawBorder(CDC* pDC, CRect rect, UINT uiState) {
  CKitTabsLook::GetInstance()->OnDrawToolBoxButtonBorder(pDC, rect, this, uiState);
}

// LayoutButtons empties the rectangle of a button that doesn't fit, so the empty check is what
// keeps scrolled-off buttons from being drawn.
void CKitToolBoxButton::OnDraw(CDC* pDC) {
  if (pDC == nullptr || m_Rect.IsRectEmpty()) return;
  OnFillBackground(pDC, m_Rect);
  OnDrawBorder(pDC, m_Rect, 0);
  // A button without a page is drawn as in list mode, with its label.
  const BOOL list = m_pPage == nullptr || m_pPage->GetMode() == CKitToolBoxPage::PageModeList;
  CRect rectText = m_Rect;
  if (m_pImages != nullptr && m_iImage >= 0) {
    CRect rectImage = m_Rect;
    const CSize image = m_pImages->GetImageSize();
    // In list mode the image gets a column 10 pixels wider than itself. With a 16-pixel image and
    // a button at x = 0 the column ends at 26, the image is drawn at 5, and the text starts at 36
    // after the deflate below. In icons mode the image is centred in the whole button.
    if (list) rectImage.right = rectImage.left + image.cx + 10;
    m_pImages->DrawImage(pDC, rectImage.left + (rectImage.Width() - image.cx) / 2,
                         rectImage.top + (rectImage.Height() - image.cy) / 2, m_iImage);
    rectText.left = rectImage.right;
  }
  if (!list) return;
  rectText.DeflateRect(10, 0);
  pDC->DrawText(m_strLabel, rectText, DT_SINGLELINE | DT_VCENTER);
}

// ---------------------------------------------------------------- page

BEGIN_MESSAGE_MAP(CKitToolBoxPage, CKitControlBar)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, OnNeedToolTipText)
END_MESSAGE_MAP()

CKitToolBoxPage::CKitToolBoxPage() = default;

// The page owns its buttons; the containers hold only the page.
CKitToolBoxPage::~CKitToolBoxPage() {
  for (int i = 0; i < GetButtonCount(); ++i) delete m_arButtons[i];
  m_arButtons.RemoveAll();
}

// Runs as the last step of window destruction. Because the object is deleted here, a page must be
// created with new, and nobody may touch its pointer after DestroyWindow.
void CKitToolBoxPage::PostNcDestroy() {
  if (m_wndToolTip.GetSafeHwnd() != nullptr) m_wndToolTip.DestroyWindow();
  CKitControlBar::PostNcDestroy();
  // A page lives as long as its window.
  delete this;
}

// Builds one button per image in the strip. Call it after the window exists, since the tooltip is
// created only then. On FALSE the buttons made so far stay in m_arButtons and go with the page, so
// the caller only has to destroy the window.
BOOL CKitToolBoxPage::InitPage(UINT uiBmpResID, int nImageWidth, const CStringList& lstLabels,
                               CRuntimeClass* pButtonClass) {
  NV_ASSERT(nImageWidth > 0, "an image width");
  if (nImageWidth <= 0 || !m_Images.Load(uiBmpResID)) return FALSE;
  if (GetSafeHwnd() != nullptr && m_wndToolTip.Create(nullptr, TTS_ALWAYSTIP)) {
    m_wndToolTip.Activate(TRUE);
    if (globalData.nMaxToolTipWidth != -1) m_wndToolTip.SetMaxTipWidth(globalData.nMaxToolTipWidth);
  }
  BITMAP bmp{};
  ::GetObject(m_Images.GetBitmapHandle(), sizeof(bmp), &bmp);
  m_sizeImage = CSize(nImageWidth, bmp.bmHeight);
  m_Images.SetImageSize(m_sizeImage);
  // The bitmap width decides the number of buttons, not the labels: a strip 100 pixels wide with
  // 16-pixel images gives 6 buttons, and the last 4 pixels are unused. Surplus labels are ignored,
  // and buttons beyond the last label get none.
  const int count = bmp.bmWidth / nImageWidth;
  POSITION label = lstLabels.GetHeadPosition();
  for (int i = 0; i < count; ++i) {
    CObject* made = pButtonClass != nullptr ? pButtonClass->CreateObject() : nullptr;
    auto* button = DYNAMIC_DOWNCAST(CKitToolBoxButton, made);
    if (button == nullptr) {
      // CreateObject may have made an object of some other class; it is freed here because no
      // button list owns it.
      delete made;
      return FALSE;
    }
    button->SetParentPage(this);
    button->SetImageList(&m_Images);
    button->SetImageIndex(i);
    if (label != nullptr) button->SetLabel(lstLabels.GetNext(label));
    if (i == 0 && m_bCheckFirstButton) {
      // Set directly rather than through SetSelected, as the button isn't in m_arButtons yet; the
      // redraw waits until after the loop.
      m_nCheckedButton = 0;
      button->SetChecked(TRUE);
    }
    m_arButtons.Add(button);
    if (m_wndToolTip.GetSafeHwnd() != nullptr) {
      CRect empty(0, 0, 0, 0);
      // Tool ids are the button index plus one, which GetToolTipText undoes. The rectangle starts
      // empty and is filled in by LayoutButtons, and the callback text makes the tooltip ask for
      // the label through TTN_NEEDTEXT.
      m_wndToolTip.AddTool(this, LPSTR_TEXTCALLBACK, &empty, static_cast<UINT_PTR>(i + 1));
    }
  }
  if (m_nCheckedButton == 0) RedrawButton(0);
  return TRUE;
}

void CKitToolBoxPage::SetMode(int nMode) {
  m_Mode = nMode;
  if (GetSafeHwnd() != nullptr) LayoutButtons();
}

// Moves the check mark without telling the container or its owner, unlike a mouse click. Any
// negative index means no selection and is stored as -1; an index past the last button is refused
// and leaves the selection alone.
BOOL CKitToolBoxPage::SetSelected(int nIndex) {
  NV_ASSERT(nIndex < GetButtonCount(), "a button of the page");
  if (nIndex >= GetButtonCount()) return FALSE;
  if (nIndex < 0) nIndex = -1;
  if (nIndex == m_nCheckedButton) return TRUE;
  if (CKitToolBoxButton* old = GetButton(m_nCheckedButton)) {
    old->SetChecked(FALSE);
    RedrawButton(m_nCheckedButton);
  }
  m_nCheckedButton = nIndex;
  if (CKitToolBoxButton* button = GetButton(nIndex)) {
    button->SetChecked(TRUE);
    RedrawButton(nIndex);
  }
  return TRUE;
}

// An icons cell is the image plus 12 pixels each way. A list cell is as wide as the client area
// and as high as the taller of image and text plus 4, so a 16-pixel image with 13-pixel text gives
// rows of 20. Without a window the list width is 0.
CSize CKitToolBoxPage::GetCellSize() const {
  if (m_Mode == PageModeIcons) return m_sizeImage + CSize(12, 12);
  CRect client(0, 0, 0, 0);
  if (GetSafeHwnd() != nullptr) GetClientRect(client);
  return CSize(client.Width(), std::max<int>(m_sizeImage.cy, globalData.GetTextHeight()) + 4);
}

// Height needed to show every button without scrolling, at the page's current width. The 8 pixels
// are 4 above the first row, as in LayoutButtons, and 4 below the last.
int CKitToolBoxPage::GetMaxHeight() const {
  const CSize cell = GetCellSize();
  const int count = GetButtonCount();
  if (m_Mode == PageModeList) return count * cell.cy + 8;
  CRect client(0, 0, 0, 0);
  if (GetSafeHwnd() != nullptr) GetClientRect(client);
  const int columns = cell.cx > 0 ? client.Width() / cell.cx : 0;
  int rows = columns > 0 ? count / columns : 0;
  // The division rounds down, so a partly filled last row is added here. Ten buttons in 28-pixel
  // cells on a 100-pixel client give 3 columns and 10 / 3 = 3 rows; 9 < 10 makes it 4 rows, or 4 *
  // 28 + 8 = 120 pixels. A client narrower than one cell counts as a single row.
  if (columns * rows < count) ++rows;
  return rows * cell.cy + 8;
}

// Turns a height in pixels, as the tasks pane gives it, into the row count that LayoutButtons
// scrolls by.
void CKitToolBoxPage::SetScrollValue(int nHiddenHeight) {
  NV_ASSERT(nHiddenHeight >= 0, "a height hidden at the top");
  if (nHiddenHeight < 0) return;
  const int h = std::max<int>(m_sizeImage.cy, globalData.GetTextHeight()) + 4;
  // Rounds up, so a row that is only partly hidden is skipped whole: with 20-pixel rows, 45 hidden
  // pixels give 2 + 1 = 3 rows.
  if (h > 0) m_nScrollValue = nHiddenHeight / h + (nHiddenHeight % h != 0 ? 1 : 0);
  LayoutButtons();
}

// Gives each button its rectangle, left to right and then down, and repaints at once. Call it
// after a change to the mode, the scroll value or the size; without a window it does nothing.
void CKitToolBoxPage::LayoutButtons() {
  if (GetSafeHwnd() == nullptr) return;
  CRect client;
  GetClientRect(client);
  m_nHiddenRows = 0;
  const CSize cell = GetCellSize();
  int x = client.left;
  // Scrolled rows start above the client area. With 20-pixel cells and a scroll value of 2, y
  // starts at 4 - 40 = -36, so the third row lands at 4 and is the first one shown.
  int y = client.top + 4 - m_nScrollValue * cell.cy;
  for (int i = 0; i < GetButtonCount(); ++i) {
    CKitToolBoxButton* button = m_arButtons[i];
    const CRect rect(CPoint(x, y), cell);
    // Only buttons that fit vertically as a whole are shown. The others get empty rectangles,
    // which also takes them out of drawing, hit testing and the tooltip.
    const BOOL shown = rect.top >= client.top && rect.bottom <= client.bottom;
    if (shown)
      button->SetRect(rect);
    else
      button->SetRectEmpty();
    if (m_wndToolTip.GetSafeHwnd() != nullptr)
      m_wndToolTip.SetToolRect(this, static_cast<UINT_PTR>(i + 1), shown ? rect : CRect(0, 0, 0, 0));
    x += cell.cx;
    // Wraps when another cell wouldn't fit. In list mode a cell fills the width, so each button
    // wraps; in a client narrower than a cell the buttons still form one column.
    if (x + cell.cx > client.right) {
      x = client.left;
      y += cell.cy;
      // Counted when the next row would start at or below the bottom edge. Callers only test
      // whether the count is above zero.
      if (y >= client.bottom) ++m_nHiddenRows;
    }
  }
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKitToolBoxPage::OnPaint() {
  CPaintDC dc(this);
  DoPaint(&dc);
}

// Claims the erase as done because DoPaint fills the whole client area itself; erasing first would
// flicker.
BOOL CKitToolBoxPage::OnEraseBkgnd(CDC*) { return TRUE; }

// Paints into a memory DC, background first and then the buttons.
void CKitToolBoxPage::DoPaint(CDC* pDCPaint) {
  CKitMemDC memDC(*pDCPaint, this);
  CDC* pDC = &memDC.GetDC();
  CRect client;
  GetClientRect(client);
  CKitDockingLook::GetInstance()->OnFillBarBackground(pDC, this, client, client, FALSE);
  m_Images.SetTransparentColor(globalData.clrBtnFace);
  CKitImageDrawState ds;
  // The image list is opened once around all buttons, since their OnDraw calls draw from this same
  // m_Images. EndDraw runs only if BeginDraw succeeded.
  const BOOL images = m_Images.BeginDraw(ds);
  pDC->SetBkMode(TRANSPARENT);
  CFont* oldFont = pDC->SelectObject(&globalData.fontRegular);
  for (int i = 0; i < GetButtonCount(); ++i) m_arButtons[i]->OnDraw(pDC);
  if (images) m_Images.EndDraw(ds);
  // The shared font must be out of the DC before the memory DC goes away.
  pDC->SelectObject(oldFont);
}

// Returns the button under a client point, or -1. The window check matters while the mouse is
// captured, when moves also arrive for points over other windows or outside the page.
int CKitToolBoxPage::HitTest(CPoint point) {
  CPoint screen = point;
  ClientToScreen(&screen);
  if (::WindowFromPoint(screen) != GetSafeHwnd()) return -1;
  for (int i = 0; i < GetButtonCount(); ++i)
    if (m_arButtons[i]->GetRect().PtInRect(point)) return i;
  return -1;
}

// Highlights one button and clears the rest; -1 clears them all. UpdateWindow then paints the
// invalidated rectangles without waiting.
void CKitToolBoxPage::HighlightButton(int nIndex) {
  for (int i = 0; i < GetButtonCount(); ++i) {
    CKitToolBoxButton* button = m_arButtons[i];
    if (i != nIndex && button->IsHighlighted()) {
      button->SetHighlighted(FALSE);
      InvalidateRect(button->GetRect(), TRUE);
    } else if (i == nIndex) {
      if (button->IsHighlighted()) return;
      button->SetHighlighted(TRUE);
      InvalidateRect(button->GetRect(), TRUE);
    }
  }
  UpdateWindow();
}

void CKitToolBoxPage::RedrawButton(int nIndex) {
  CKitToolBoxButton* button = GetButton(nIndex);
  if (button != nullptr && GetSafeHwnd() != nullptr)
    RedrawWindow(button->GetRect(), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Tracks the button under the pointer and does work only when it changes.
void CKitToolBoxPage::OnMouseMove(UINT nFlags, CPoint point) {
  CKitControlBar::OnMouseMove(nFlags, point);
  const int hit = HitTest(point);
  if (hit == m_nHighlightedButton) return;
  const int old = m_nHighlightedButton;
  m_nHighlightedButton = hit;
  HighlightButton(hit);
  // Capture is held while a button is highlighted, so the page still gets the move that leaves it
  // and can clear the highlight. It is taken on going from no button to a button, not on moving
  // between buttons.
  if (hit == -1)
    ReleaseCapture();
  else if (old == -1)
    SetCapture();
}

void CKitToolBoxPage::OnLButtonDown(UINT nFlags, CPoint point) {
  CKitControlBar::OnLButtonDown(nFlags, point);
  SetFocus();
  ReleaseCapture();
  // Capture was just released, so the tracked index is reset with it; the next move over a button
  // then counts as an entry and takes capture again.
  m_nHighlightedButton = -1;
  const int hit = HitTest(point);
  if (hit < 0) return;
  // Clicking the button that is already checked isn't filtered out: it is unchecked, checked again
  // and reported, so the owner hears of repeated clicks.
  if (CKitToolBoxButton* old = GetButton(m_nCheckedButton)) {
    old->SetChecked(FALSE);
    RedrawButton(m_nCheckedButton);
  }
  m_nCheckedButton = hit;
  m_arButtons[hit]->SetChecked(TRUE);
  RedrawButton(hit);
  // The check mark is already moved at this point, so the container's GetLastClickedTool gives the
  // new button. The back pointer is set by the container's AddToolsPage.
  if (m_pToolBox != nullptr) m_pToolBox->OnClickTool(m_pToolBox->GetPageNumber(this), hit);
  if (m_pToolBoxEx != nullptr) m_pToolBoxEx->OnClickTool(m_pToolBoxEx->GetPageNumber(this), hit);
}

void CKitToolBoxPage::OnLButtonUp(UINT nFlags, CPoint point) { CKitControlBar::OnLButtonUp(nFlags, point); }

void CKitToolBoxPage::OnLButtonDblClk(UINT, CPoint) {}

// The tooltip control sees the page's mouse and key messages only through this relay, which is how
// it knows when to show and hide.
BOOL CKitToolBoxPage::PreTranslateMessage(MSG* pMsg) {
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
      if (m_wndToolTip.GetSafeHwnd() != nullptr) m_wndToolTip.RelayEvent(pMsg);
      break;
    default:
      break;
  }
  return CKitControlBar::PreTranslateMessage(pMsg);
}

// Supplies text only in icons mode, as list mode draws the labels itself, and not while a popup
// menu is open. Tool ids run from 1 to the button count, so 0 is rejected before the subtraction.
BOOL CKitToolBoxPage::GetToolTipText(UINT uiToolID, CString& strText) const {
  if (m_Mode != PageModeIcons || CKitPopupMenu::GetActiveMenu() != nullptr) return FALSE;
  if (uiToolID < 1 || uiToolID > static_cast<UINT>(GetButtonCount())) return FALSE;
  strText = m_arButtons[uiToolID - 1]->GetLabel();
  return TRUE;
}

BOOL CKitToolBoxPage::OnNeedToolTipText(UINT, NMHDR* pNMH, LRESULT* pResult) {
  // Requests from other tooltip controls are left to other handlers.
  if (pNMH == nullptr || pNMH->hwndFrom != m_wndToolTip.GetSafeHwnd()) return FALSE;
  // One buffer for every page: the tooltip copies the text at once.
  static CString s_strTip;
  CString text;
  if (!GetToolTipText(static_cast<UINT>(pNMH->idFrom), text)) return FALSE;
  // lpszText must still point at valid text after this handler returns, which the local string
  // wouldn't.
  s_strTip = text;
  auto* info = reinterpret_cast<NMTTDISPINFO*>(pNMH);
  info->lpszText = const_cast<LPTSTR>(static_cast<LPCTSTR>(s_strTip));
  if (pResult != nullptr) *pResult = 0;
  return TRUE;
}

// Applies to pages in the tabbed toolbox only; in a tasks pane m_pToolBox isn't set by
// AddToolsPage. One flag tells that rows are scrolled off the top, the other that rows remain
// below.
void CKitToolBoxPage::UpdateScrollButtons() {
  if (m_pToolBox == nullptr) return;
  if (CKitOutlookWnd* pane = m_pToolBox->GetOutlookWnd())
    pane->EnableScrollButtons(TRUE, m_nScrollValue > 0, m_nHiddenRows > 0);
}

void CKitToolBoxPage::OnSize(UINT nType, int cx, int cy) {
  CKitControlBar::OnSize(nType, cx, cy);
  // A new size scrolls the page back to its first row. The layout must come before
  // UpdateScrollButtons, because it recounts m_nHiddenRows.
  m_nScrollValue = 0;
  m_nHiddenRows = 0;
  LayoutButtons();
  UpdateScrollButtons();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---------------------------------------------------------------- outlook-style toolbox

void CKitToolBoxBar::OnActivateTab(int iTab) {
  // The base class goes first, as the toolbox asks the tab window for the active tab instead of
  // using the index passed to it.
  CKitOutlookBar::OnActivateTab(iTab);
  auto* toolbox = DYNAMIC_DOWNCAST(CKitToolBox, GetParent());
  NV_ASSERT(toolbox != nullptr, "a toolbox bar sits in a toolbox");
  if (toolbox != nullptr) toolbox->OnActivatePage(iTab);
}

void CKitToolBoxBar::OnScrollPages(BOOL bDown) {
  CKitOutlookBar::OnScrollPages(bDown);
  if (auto* toolbox = DYNAMIC_DOWNCAST(CKitToolBox, GetParent())) toolbox->OnScroll(bDown);
}

BEGIN_MESSAGE_MAP(CKitToolBox, CKitDockingControlBar)
  ON_WM_CREATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

int CKitToolBox::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitDockingControlBar::OnCreate(lpCreateStruct) == -1) return -1;
  // Created empty; OnSize gives the bar its real size. Returning -1 makes the creation of the
  // toolbox window fail.
  if (!m_wndOutlook.Create("", this, CRect(0, 0, 0, 0), 0, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT, 0)) return -1;
  m_wndOutlook.SetBarStyle(CBRS_ALIGN_LEFT | CBRS_FLYBY | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC);
  m_wndOutlook.SetCaptionFollowsTab(FALSE);
  return 0;
}

void CKitToolBox::OnSize(UINT nType, int cx, int cy) {
  CKitDockingControlBar::OnSize(nType, cx, cy);
  // A size message can arrive before OnCreate has made the bar.
  if (m_wndOutlook.GetSafeHwnd() != nullptr)
    m_wndOutlook.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  OnActivatePage(GetActivePage());
}

// Appends the newline-separated parts of the text to the list. "A\n\nB" gives "A", an empty label
// and "B", so an empty line keeps later labels in step with their images, while a newline at the
// very end adds nothing. Null adds no labels.
void CKitToolBox::SplitLabels(LPCTSTR lpszLabels, CStringList& lstLabels) {
  if (lpszLabels == nullptr) return;
  const CString text(lpszLabels);
  int start = 0;
  while (start < text.GetLength()) {
    const int newline = text.Find('\n', start);
    if (newline < 0) {
      lstLabels.AddTail(text.Mid(start));
      break;
    }
    lstLabels.AddTail(text.Mid(start, newline - start));
    start = newline + 1;
  }
}

BOOL CKitToolBox::AddToolsPage(LPCTSTR lpszPageName, UINT uiBmpResID, int nImageWidth, LPCTSTR lpszLabels,
                               CRuntimeClass* pPageClass, CRuntimeClass* pButtonClass) {
  NV_ASSERT(lpszLabels != nullptr, "labels");
  CStringList labels;
  SplitLabels(lpszLabels, labels);
  return AddToolsPage(lpszPageName, uiBmpResID, nImageWidth, labels, pPageClass, pButtonClass);
}

// Creates a page from its runtime class, fills it and adds it as a tab. The window has to exist
// before InitPage, which creates the tooltip only for a page with a window.
BOOL CKitToolBox::AddToolsPage(LPCTSTR lpszPageName, UINT uiBmpResID, int nImageWidth, const CStringList& lstLabels,
                               CRuntimeClass* pPageClass, CRuntimeClass* pButtonClass) {
  if (GetSafeHwnd() == nullptr || lpszPageName == nullptr || pPageClass == nullptr) return FALSE;
  CObject* made = pPageClass->CreateObject();
  auto* page = DYNAMIC_DOWNCAST(CKitToolBoxPage, made);
  if (page == nullptr) {
    delete made;
    return FALSE;
  }
  if (!page->Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0, 9)) {
    delete page;
    return FALSE;
  }
  page->SetWindowText(lpszPageName);
  if (!page->InitPage(uiBmpResID, nImageWidth, lstLabels, pButtonClass)) {
    page->DestroyWindow();  // the page deletes itself with its window
    return FALSE;
  }
  m_wndOutlook.AddTab(page, TRUE, TRUE, FALSE);
  // Until this is set the page reports no clicks and leaves the scroll buttons alone, so they are
  // brought up to date by the call below.
  page->m_pToolBox = this;
  if (CKitBaseTabWnd* tabs = m_wndOutlook.GetUnderlyingTabWnd()) OnActivatePage(tabs->GetTabsNum() - 1);
  return TRUE;
}

CKitToolBoxPage* CKitToolBox::GetPage(int nPage) const {
  CKitBaseTabWnd* tabs = m_wndOutlook.GetUnderlyingTabWnd();
  if (tabs == nullptr || nPage < 0 || nPage >= tabs->GetTabsNum()) return nullptr;
  return DYNAMIC_DOWNCAST(CKitToolBoxPage, tabs->GetTabWndNoWrapper(nPage));
}

// Finds the tab by comparing window handles; -1 means the page isn't in this toolbox.
int CKitToolBox::GetPageNumber(CKitToolBoxPage* pPage) const {
  CKitBaseTabWnd* tabs = m_wndOutlook.GetUnderlyingTabWnd();
  if (tabs == nullptr || pPage == nullptr) return -1;
  for (int i = 0; i < tabs->GetTabsNum(); ++i) {
    CWnd* wnd = tabs->GetTabWndNoWrapper(i);
    if (wnd != nullptr && wnd->GetSafeHwnd() == pPage->GetSafeHwnd()) return i;
  }
  return -1;
}

// Returns the page's checked button, which InitPage or SetSelected may have set without any click.
int CKitToolBox::GetLastClickedTool(int nPage) const {
  CKitToolBoxPage* page = GetPage(nPage);
  NV_ASSERT(page != nullptr, "a page of the toolbox");
  return page != nullptr ? page->GetSelected() : -1;
}

int CKitToolBox::GetActivePage() const {
  CKitBaseTabWnd* tabs = m_wndOutlook.GetUnderlyingTabWnd();
  return tabs != nullptr ? tabs->GetActiveTab() : -1;
}

// Sets the scroll buttons for the tab that is active now; it doesn't switch tabs, and the argument
// is ignored.
void CKitToolBox::OnActivatePage(int /*nPage*/) {
  CKitToolBoxPage* page = GetPage(GetActivePage());
  CKitOutlookWnd* pane = GetOutlookWnd();
  if (page == nullptr || pane == nullptr) return;
  pane->EnableScrollButtons(TRUE, page->m_nScrollValue > 0, page->m_nHiddenRows > 0);
}

void CKitToolBox::OnScroll(BOOL bDown) {
  CKitToolBoxPage* page = GetPage(GetActivePage());
  if (page == nullptr) return;
  // One step is one row. The layout then recounts the hidden rows, which the scroll buttons are
  // set from.
  page->m_nScrollValue += bDown ? 1 : -1;
  page->LayoutButtons();
  OnActivatePage(GetActivePage());
}

// Sends the owner WM_COMMAND with the toolbox's control id and window handle. The message carries
// no page or button, so the owner has to ask the toolbox for them. It is posted, so the mouse
// handler finishes first.
BOOL CKitToolBox::PostClick() {
  CWnd* owner = GetOwner();
  if (owner == nullptr || owner->GetSafeHwnd() == nullptr) return FALSE;
  return owner->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

BOOL CKitToolBox::OnClickTool(int /*nPage*/, int /*nIndex*/) { return PostClick(); }

// ---------------------------------------------------------------- toolbox in a tasks pane

IMPLEMENT_DYNCREATE(CKitToolBoxEx, CKitTasksPane)

CKitToolBoxEx::CKitToolBoxEx() {
  // With no margins, spacing or offset the pages fill their groups from edge to edge.
  m_nMarginVert = m_nMarginHorz = m_nGroupSpacing = 0;
  m_nCaptionTextIndent = m_nCaptionTextTop = 0;
  m_bOffsetTaskWindows = FALSE;
  m_bAnimateCollapse = TRUE;
}

LRESULT CKitToolBoxEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    if (CKitTasksPane::WindowProc(message, wParam, lParam) == -1) return -1;
    EnableScrollButtons(FALSE);
    return 0;
  }
  if (message == WM_SIZE) {
    // GetMaxHeight depends on the page's current width, so the base class handles the new size
    // before the heights are taken, and RefreshLayout then applies them.
    const LRESULT result = CKitTasksPane::WindowProc(message, wParam, lParam);
    // Pages in icons mode grow as the pane narrows.
    for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
      auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
      if (group->m_lstTasks.IsEmpty()) continue;
      auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetHead());
      // FromHandlePermanent finds only windows that have a lasting C++ object, so a task window
      // that isn't a toolbox page is skipped.
      if (auto* page = DYNAMIC_DOWNCAST(CKitToolBoxPage, CWnd::FromHandlePermanent(task->m_hwndTask)))
        task->m_nWindowHeight = page->GetMaxHeight();
    }
    RefreshLayout(TRUE);
    return result;
  }
  return CKitTasksPane::WindowProc(message, wParam, lParam);
}

void CKitToolBoxEx::FillBackground(CDC* pDC, CRect rect) {
  CKitDockingLook::GetInstance()->OnFillBarBackground(pDC, this, rect, rect, FALSE);
}

// The pane scrolls in pixels, a page in whole rows; SetScrollValue converts between them.
void CKitToolBoxEx::ScrollTaskWindow(HWND hwnd, int nHiddenHeight) {
  auto* page = DYNAMIC_DOWNCAST(CKitToolBoxPage, CWnd::FromHandlePermanent(hwnd));
  NV_ASSERT(page != nullptr, "a toolbox page");
  if (page != nullptr) page->SetScrollValue(nHiddenHeight);
}

BOOL CKitToolBoxEx::AddToolsPage(LPCTSTR lpszPageName, UINT uiBmpResID, int nImageWidth, LPCTSTR lpszLabels,
                                 CRuntimeClass* pPageClass, CRuntimeClass* pButtonClass) {
  CStringList labels;
  CKitToolBox::SplitLabels(lpszLabels, labels);
  return AddToolsPage(lpszPageName, uiBmpResID, nImageWidth, labels, pPageClass, pButtonClass);
}

BOOL CKitToolBoxEx::AddToolsPage(LPCTSTR lpszPageName, UINT uiBmpResID, int nImageWidth, const CStringList& lstLabels,
                                 CRuntimeClass* pPageClass, CRuntimeClass* pButtonClass) {
  if (GetSafeHwnd() == nullptr || lpszPageName == nullptr || pPageClass == nullptr) return FALSE;
  CObject* made = pPageClass->CreateObject();
  auto* page = DYNAMIC_DOWNCAST(CKitToolBoxPage, made);
  if (page == nullptr) {
    delete made;
    return FALSE;
  }
  // Must precede InitPage, which would otherwise check the first button of each page, while this
  // toolbox keeps a single selection across all pages.
  page->m_bCheckFirstButton = FALSE;
  if (!page->Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0, 9)) {
    delete page;
    return FALSE;
  }
  page->SetWindowText(lpszPageName);
  if (!page->InitPage(uiBmpResID, nImageWidth, lstLabels, pButtonClass)) {
    page->DestroyWindow();
    return FALSE;
  }
  // Each page gets a group of its own with the page as its first task, which is why GetPage and
  // GetPageNumber use group positions as page numbers. The height is taken after InitPage because
  // it depends on the button count and image size.
  const int group = AddGroup(0, lpszPageName, FALSE, FALSE, nullptr);
  AddTaskWindow(group, page->GetSafeHwnd(), page->GetMaxHeight(), FALSE, 0);
  page->m_pToolBoxEx = this;
  return TRUE;
}

CKitToolBoxPage* CKitToolBoxEx::GetPage(int nPage) const {
  CKitTasksGroup* group = GetGroup(nPage);
  if (group == nullptr || group->m_lstTasks.IsEmpty()) return nullptr;
  auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetHead());
  return DYNAMIC_DOWNCAST(CKitToolBoxPage, CWnd::FromHandlePermanent(task->m_hwndTask));
}

int CKitToolBoxEx::GetPageNumber(CKitToolBoxPage* pPage) const {
  if (pPage == nullptr) return -1;
  int index = 0;
  // Groups without tasks are counted too, so the result matches the numbering GetPage uses.
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos; ++index) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    if (!group->m_lstTasks.IsEmpty() &&
        static_cast<CKitTask*>(group->m_lstTasks.GetHead())->m_hwndTask == pPage->GetSafeHwnd())
      return index;
  }
  return -1;
}

// Looks for the first page with a checked button and returns that button, leaving its page number
// in nPage. OnClickTool clears the other pages, so after a click only one can match. With no
// selection both values are -1.
int CKitToolBoxEx::GetLastClickedTool(int& nPage) const {
  for (nPage = 0; nPage < GetPageCount(); ++nPage) {
    CKitToolBoxPage* page = GetPage(nPage);
    if (page != nullptr && page->GetSelected() >= 0) return page->GetSelected();
  }
  nPage = -1;
  return -1;
}

// The command is posted, not sent, so the other pages are already cleared by the time the owner
// handles it and asks for the clicked tool.
BOOL CKitToolBoxEx::OnClickTool(int nPage, int /*nIndex*/) {
  if (CWnd* owner = GetOwner(); owner != nullptr && owner->GetSafeHwnd() != nullptr)
    owner->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(GetSafeHwnd()));
  // One tool is selected in the whole toolbox.
  for (int i = 0; i < GetPageCount(); ++i)
    if (i != nPage)
      if (CKitToolBoxPage* page = GetPage(i)) page->SetSelected(-1);
  return GetPageCount();
}
