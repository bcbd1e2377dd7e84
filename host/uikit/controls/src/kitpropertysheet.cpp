// The property sheet with an outlook bar, a tree or a tab window in place
// of its row of tabs.
#include "kitpropertysheet.h"

#include <win/assert.h>

#include <vector>

namespace {

// The labels of the sheet's own tabs are at most this long.
constexpr int kMaxLabel = 256;

// Copies only the pointers, so the caller may remove entries from the list, or delete the objects
// behind them, while it walks the result. Ownership does not move.
template <class T>
std::vector<T*> Snapshot(const CList<T*, T*>& list) {
  std::vector<T*> out;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) out.push_back(list.GetNext(pos));
  return out;
}

// Takes out the first entry equal to item and never deletes the object. An item that is not in the
// list gives FALSE and changes nothing, so callers need not check first.
template <class T>
BOOL RemoveFromList(CList<T*, T*>& list, T* item) {
  POSITION pos = list.Find(item);
  if (pos == nullptr) return FALSE;
  list.RemoveAt(pos);
  return TRUE;
}

// The wait cursor while a page is made and shown.
class CWaitCursorScope {
 public:
  // Each +1 is matched by the -1 in the destructor, whichever return leaves the scope. Copying is
  // deleted because a copy would run the -1 a second time.
  CWaitCursorScope() { AfxWaitCursor(1); }
  ~CWaitCursorScope() { AfxWaitCursor(-1); }
  CWaitCursorScope(const CWaitCursorScope&) = delete;
  CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;
};

}  // namespace

// ==================================================== CKitPropSheetCategory
IMPLEMENT_DYNAMIC(CKitPropSheetCategory, CObject)

CKitPropSheetCategory::CKitPropSheetCategory(LPCTSTR lpszName, int nIcon, int nExpandedIcon,
                                             const CKitPropSheetCategory* pParentCategory,
                                             CKitPropertySheet& propSheet)
    : m_strName(lpszName != nullptr ? lpszName : ""),
      m_nIcon(nIcon),
      m_nExpandedIcon(nExpandedIcon),
      m_pParentCategory(const_cast<CKitPropSheetCategory*>(pParentCategory)),
      m_pSheet(propSheet) {
  // A nested category hangs itself on its parent here, so AddCategory must list only the top-level
  // ones. The parent arrives as const but its list of children changes, hence the cast above.
  if (m_pParentCategory != nullptr) m_pParentCategory->m_lstSubCategories.AddTail(this);
}

// Works from the inside out: subcategories first, then the pages, then the category's own tree
// item. Each subcategory is off the list before it is deleted, so its own attempt to leave the
// parent finds nothing. Pages are removed from the sheet but not deleted. Without a sheet window
// only the lists are tidied.
CKitPropSheetCategory::~CKitPropSheetCategory() {
  while (!m_lstSubCategories.IsEmpty()) delete m_lstSubCategories.RemoveHead();
  if (m_pSheet.GetSafeHwnd() != nullptr) {
    // Removing a page takes it off m_lstPages: walk a copy.
    for (CKitPropertyPage* page : Snapshot(m_lstPages)) m_pSheet.RemovePage(page);
    if (m_pSheet.m_wndTree.GetSafeHwnd() != nullptr && m_hTreeItem != nullptr) {
      m_pSheet.m_wndTree.DeleteItem(m_hTreeItem);
      // Another category may still remember this handle as its last selected item, and the handle
      // is dead once the item is deleted.
      m_pSheet.ForgetTreeItem(m_hTreeItem);
    }
  }
  if (m_pParentCategory != nullptr) RemoveFromList(m_pParentCategory->m_lstSubCategories, this);
}

// ======================================================== CKitPropSheetPane

BOOL CKitPropSheetPane::InterceptButtonCommand(CKitToolbarButton* pButton) {
  CWaitCursorScope wait;
  // The button's position in the pane is used as the page number, so buttons and pages must stay
  // in the same order. The wait cursor lasts until the page switch has returned.
  if (m_pSheet != nullptr) m_pSheet->SetActivePage(ButtonToIndex(pButton));
  return TRUE;
}

// Scrolls one step at a time and measures the button again after each step, as its rectangle moves
// with the scrolling. A button at least as high as the client area can never fit and is left where
// it is.
void CKitPropSheetPane::EnsureButtonVisible(int nIndex) {
  if (GetSafeHwnd() == nullptr || nIndex < 0 || nIndex >= GetCount()) return;
  CRect client;
  GetClientRect(client);
  auto buttonRect = [&] {
    CRect r;
    GetItemRect(nIndex, r);
    return r;
  };
  CRect button = buttonRect();
  if (button.Height() >= client.Height()) return;
  if (button.top < client.top) {
    while (buttonRect().top < client.top) {
      const int before = m_nFirstShownButton;
      ScrollUp();
      // No movement means the end of the scroll range is reached; without this test the loop would
      // never finish when the button stays out of view.
      if (m_nFirstShownButton == before) break;
    }
  } else if (button.bottom > client.bottom) {
    while (buttonRect().bottom > client.bottom) {
      const int before = m_nFirstShownButton;
      ScrollDown();
      if (m_nFirstShownButton == before) break;
    }
  }
}

// ========================================================= CKitPropSheetTab

CKitPropSheetTab::CKitPropSheetTab() {
  m_bIsDlgControl = TRUE;
  // The pages belong to the sheet, which destroys their windows.
  AutoDestroyWindow(FALSE);
}

// Asks the sheet first and changes the tab only if the sheet agrees, so a page that refuses to be
// left keeps its tab. If the sheet is already on iTab it is not asked again, which lets
// OnPageActivated call this without starting another page switch.
BOOL CKitPropSheetTab::SetActiveTab(int iTab) {
  CWaitCursorScope wait;
  if (m_pSheet != nullptr && iTab != m_pSheet->GetActiveIndex() && !m_pSheet->SetActivePage(iTab)) return FALSE;
  CKitTabWnd::SetActiveTab(iTab);
  if (m_pSheet == nullptr) return TRUE;
  CPropertyPage* page = m_pSheet->GetPage(iTab);
  if (page != nullptr && page->GetSafeHwnd() != nullptr) {
    // The page rectangle is held in the tab window's coordinates, while the page is placed in the
    // sheet's, so it has to be mapped before use.
    CRect r = m_rectPage;
    MapWindowPoints(m_pSheet, r);
    page->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
  }
  return TRUE;
}

// ======================================================== CKitPropertySheet
IMPLEMENT_DYNAMIC(CKitPropertySheet, CPropertySheet)

CKitPropertySheet::CKitPropertySheet() = default;
CKitPropertySheet::CKitPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage) {}
CKitPropertySheet::CKitPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage) {}

// Categories go first because their destructors call back into the sheet and its tree. The list
// holds the top level only; each category deletes its own subcategories.
CKitPropertySheet::~CKitPropertySheet() {
  while (!m_lstCategories.IsEmpty()) delete m_lstCategories.RemoveHead();
  // The navigation controls go before the window that hears from them.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

// Has no effect once the window exists, since the navigation is built only during WM_INITDIALOG.
void CKitPropertySheet::SetLook(int nLook, int nNavigationWidth) {
  NV_ASSERT(GetSafeHwnd() == nullptr, "the look is chosen before the sheet's window exists");
  if (GetSafeHwnd() != nullptr) return;
  m_nLook = nLook;
  m_nNavigationWidth = nNavigationWidth;
  // LayoutBesideNavigation hides a single row of tabs, measured from the first tab. Stacked rows
  // would not all be covered by that.
  if (nLook != LookTabs) EnableStackedTabs(FALSE);
}

// Takes effect once; a second list or a null handle is ignored. Create duplicates the given list,
// so the caller still owns hImages and may destroy it afterwards.
void CKitPropertySheet::SetNavigationIcons(HIMAGELIST hImages) {
  NV_ASSERT(m_imlNavigation.GetSafeHandle() == nullptr, "the sheet has one list of navigation images");
  NV_ASSERT(hImages != nullptr, "a list of navigation images");
  if (m_imlNavigation.GetSafeHandle() != nullptr || hImages == nullptr) return;
  m_imlNavigation.Create(CImageList::FromHandle(hImages));
}

// Cuts a bitmap strip into images cx wide and as high as the bitmap: a strip of 128 by 16 with cx
// 16 gives 8 images. A clrTransparent of -1 makes a list without a mask. Returns FALSE if the
// bitmap cannot be loaded.
BOOL CKitPropertySheet::SetNavigationIcons(UINT uiBmpResId, int cx, COLORREF clrTransparent) {
  NV_ASSERT(uiBmpResId != 0, "a bitmap resource");
  auto* bitmap = static_cast<HBITMAP>(
      ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(uiBmpResId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr) return FALSE;
  m_bAlphaIcons = FALSE;
  // LR_CREATEDIBSECTION keeps the bitmap's own colour depth instead of converting it to the
  // screen's, so bmBitsPixel can choose the format of the list.
  BITMAP info{};
  ::GetObject(bitmap, sizeof(info), &info);
  UINT flags = clrTransparent == (COLORREF)-1 ? 0 : ILC_MASK;
  switch (info.bmBitsPixel) {
    case 8: flags |= ILC_COLOR8; break;
    case 16: flags |= ILC_COLOR16; break;
    case 24: flags |= ILC_COLOR24; break;
    case 32:
      flags |= ILC_COLOR32;
      // Only 32-bit images set this; AddPageToNavigation passes it on with every icon it puts in
      // the pane.
      m_bAlphaIcons = TRUE;
      break;
    default: flags |= ILC_COLOR4; break;
  }
  CImageList images;
  images.Create(cx, info.bmHeight, flags, 0, 0);
  images.Add(CBitmap::FromHandle(bitmap), clrTransparent);
  ::DeleteObject(bitmap);
  // The local list is destroyed on return, so this relies on the other overload keeping a
  // duplicate.
  SetNavigationIcons(images.GetSafeHandle());
  return TRUE;
}

// Before the window exists the page is only stored, and CreateNavigationControl adds it later.
// Afterwards the new page is the last tab: with 4 tabs after the call to the base class, its
// number is 3.
void CKitPropertySheet::AddPage(CPropertyPage* pPage) {
  CPropertySheet::AddPage(pPage);
  if (GetSafeHwnd() != nullptr && m_nLook != LookTabs && GetPageIndex(pPage) >= 0)
    AddPageToNavigation(GetTabControl()->GetItemCount() - 1);
}

void CKitPropertySheet::RemovePage(CPropertyPage* pPage) {
  // The number has to be read before the base class removes the page, as the page has none
  // afterwards. The pane needs it to find the button.
  const int index = GetPageIndex(pPage);
  NV_ASSERT(index >= 0, "a page of the sheet");
  if (index < 0) return;
  CPropertySheet::RemovePage(index);
  if (m_nLook == LookOutlookBar) RemovePaneButton(index);
  RemoveTab(pPage);
  if (m_wndTree.GetSafeHwnd() != nullptr) RemoveTreePage(pPage);
}

// Unlike the overload for a pointer, this one takes the page out of the tree first. If
// RemoveTreePage finds neither an item nor a category entry to remove, the page stays in the
// sheet. The pointer is fetched up front because the tab is looked up by it at the end.
void CKitPropertySheet::RemovePage(int nPage) {
  CPropertyPage* page = GetPage(nPage);
  if (page == nullptr) return;
  if (m_wndTree.GetSafeHwnd() != nullptr && !RemoveTreePage(page)) return;
  CPropertySheet::RemovePage(nPage);
  if (m_nLook == LookOutlookBar) RemovePaneButton(nPage);
  RemoveTab(page);
}

// Must run after the sheet has dropped the page, so that GetActiveIndex already counts the new
// way. If page 3 of 5 is active and page 1 goes, the active page becomes 2, and so does its
// button.
void CKitPropertySheet::RemovePaneButton(int nPage) {
  if (m_wndPane.GetSafeHwnd() == nullptr) return;
  m_wndPane.RemoveButton(nPage);
  // While the page went, its neighbour was activated with the old numbers:
  // check the button of the page that is active now.
  for (int i = 0; i < m_wndPane.GetCount(); ++i)
    if (m_wndPane.GetButtonStyle(i) & TBBS_CHECKED) m_wndPane.SetButtonStyle(i, 0);
  m_nCheckedPaneButton = GetActiveIndex();
  // With no page left the index is -1 and no button is to be checked.
  if (m_nCheckedPaneButton >= 0) PostMessage(kMsgCheckPaneButton);
  m_wndPane.AdjustLayout();
}

// Finds the tab by its page, not by number, and then brings the tab window back to the sheet's
// active page, since the numbers behind the removed tab have moved down by one. With no active
// page nothing is selected.
void CKitPropertySheet::RemoveTab(CPropertyPage* pPage) {
  if (m_wndTab.GetSafeHwnd() == nullptr) return;
  for (int i = 0; i < m_wndTab.GetTabsNum(); ++i) {
    if (m_wndTab.GetTabWnd(i) != pPage) continue;
    m_wndTab.RemoveTab(i);
    break;
  }
  const int active = GetActiveIndex();
  if (active >= 0 && active < m_wndTab.GetTabsNum()) m_wndTab.SetActiveTab(active);
}

// The sheet or the parent category owns the result; it is given up through RemoveCategory. An
// expanded icon of -1 means the normal icon. If the tree does not exist yet, the item is made
// later by InsertCategoryItems.
CKitPropSheetCategory* CKitPropertySheet::AddCategory(LPCTSTR lpszLabel, int nIcon, int nExpandedIcon,
                                                      const CKitPropSheetCategory* pParentCategory) {
  NV_ASSERT(m_nLook == LookTree, "categories belong to the tree look");
  if (nExpandedIcon == -1) nExpandedIcon = nIcon;
  auto* category = new CKitPropSheetCategory(lpszLabel, nIcon, nExpandedIcon, pParentCategory, *this);
  if (m_wndTree.GetSafeHwnd() != nullptr)
    category->m_hTreeItem = InsertTreeItem(lpszLabel, reinterpret_cast<LPARAM>(static_cast<CObject*>(category)),
                                           pParentCategory);
  if (pParentCategory == nullptr) m_lstCategories.AddTail(category);
  return category;
}

// A null category puts the page at the root of the tree. The sheet's own AddPage is passed over,
// so the page gets just one navigation entry, made in the last line.
void CKitPropertySheet::AddCategoryPage(CKitPropSheetCategory* pCategory, CKitPropertyPage* pPage, int nIcon,
                                        int nSelectedIcon) {
  NV_ASSERT(m_nLook == LookTree, "category pages belong to the tree look");
  NV_ASSERT(pPage != nullptr, "a page");
  if (pPage == nullptr) return;
  if (pCategory != nullptr) pCategory->m_lstPages.AddTail(pPage);
  // These must be set before AddPageToNavigation, which reads the category to choose the parent
  // item.
  pPage->m_pCategory = pCategory;
  pPage->m_nIcon = nIcon;
  pPage->m_nSelectedIcon = nSelectedIcon;
  CPropertySheet::AddPage(pPage);
  if (GetSafeHwnd() != nullptr && GetPageIndex(pPage) >= 0) AddPageToNavigation(GetTabControl()->GetItemCount() - 1);
}

// Also serves nested categories: they are not found in the top-level list, and the destructor
// takes them off their parent. The pointer is invalid afterwards, as are those to all its
// subcategories.
void CKitPropertySheet::RemoveCategory(CKitPropSheetCategory* pCategory) {
  if (pCategory == nullptr) return;
  RemoveFromList(m_lstCategories, pCategory);
  delete pCategory;
}

// The object is there from the start, but its window is created only when the dialog is
// initialised.
CKitTabWnd& CKitPropertySheet::GetTabWindow() {
  NV_ASSERT(m_nLook == LookTabWindow, "the tab window belongs to its look");
  return m_wndTab;
}

BOOL CKitPropertySheet::PreTranslateMessage(MSG* pMsg) {
  if (m_DlgImpl.FilterDialogMessage(pMsg)) return TRUE;
  return CPropertySheet::PreTranslateMessage(pMsg);
}

// ------------------------------------------------------------- navigation

HTREEITEM CKitPropertySheet::InsertTreeItem(LPCTSTR lpszLabel, LPARAM lParam,
                                            const CKitPropSheetCategory* pParentCategory) {
  TVINSERTSTRUCT insert{};
  // The parent's own item must have been inserted already; with a null handle the new item would
  // land at the root.
  insert.hParent = pParentCategory != nullptr ? pParentCategory->m_hTreeItem : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = const_cast<LPTSTR>(lpszLabel);
  // The tree asks for the image each time it needs one, and OnGetDispInfo answers. The icon can so
  // follow the active page and the expanded state without being stored in the item.
  insert.item.iImage = I_IMAGECALLBACK;
  insert.item.iSelectedImage = I_IMAGECALLBACK;
  insert.item.lParam = lParam;
  return m_wndTree.InsertItem(&insert);
}

// Inserts the category before its subcategories, because they need its handle as their parent.
void CKitPropertySheet::InsertCategoryItems(CKitPropSheetCategory* pCategory) {
  pCategory->m_hTreeItem = InsertTreeItem(pCategory->m_strName,
                                          reinterpret_cast<LPARAM>(static_cast<CObject*>(pCategory)),
                                          pCategory->m_pParentCategory);
  for (CKitPropSheetCategory* sub : Snapshot(pCategory->m_lstSubCategories)) InsertCategoryItems(sub);
}

// Builds the control for the chosen look and fills it with the pages the sheet already has.
// Returns null for the plain tabs or if the control cannot be created; the caller then leaves the
// sheet's layout alone.
CWnd* CKitPropertySheet::CreateNavigationControl() {
  CTabCtrl* tabs = GetTabControl();
  const int count = tabs != nullptr ? tabs->GetItemCount() : 0;
  switch (m_nLook) {
    case LookOutlookBar: {
      if (!m_wndOutlookBar.Create("", this, CRect(0, 0, 100, 100), AFX_IDW_TOOLBAR,
                                  WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT, 0))
        return nullptr;
      if (CKitBaseTabWnd* wnd = m_wndOutlookBar.GetUnderlyingTabWnd()) wnd->HideSingleTab(TRUE);
      m_wndPane.Create(&m_wndOutlookBar, AFX_DEFAULT_TOOLBAR_STYLE, 1, 0);
      m_wndPane.m_pSheet = this;
      m_wndOutlookBar.AddTab(&m_wndPane, TRUE, TRUE, TRUE);
      m_wndPane.EnableTextLabels(TRUE);
      m_wndPane.SetOwner(this);
      NV_ASSERT(m_imlNavigation.GetSafeHandle() != nullptr, "the outlook look has an image per page");
      // Image n belongs to page n, so the counts have to agree.
      NV_ASSERT(m_imlNavigation.GetSafeHandle() == nullptr || m_imlNavigation.GetImageCount() == count,
                "one navigation image per page");
      for (int i = 0; i < count; ++i) AddPageToNavigation(i);
      return &m_wndOutlookBar;
    }
    case LookTree: {
      if (!m_wndTree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kTreeId)) return nullptr;
      m_wndTree.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
      if (m_imlNavigation.GetSafeHandle() != nullptr) {
        m_wndTree.SetImageList(&m_imlNavigation, TVSIL_NORMAL);
        m_wndTree.SetImageList(&m_imlNavigation, TVSIL_STATE);
      }
      // Categories come first so that each page finds its parent item. Since items are appended,
      // subcategories stand above the pages of the same category.
      for (CKitPropSheetCategory* category : Snapshot(m_lstCategories)) InsertCategoryItems(category);
      for (int i = 0; i < count; ++i) AddPageToNavigation(i);
      return &m_wndTree;
    }
    case LookTabWindow: {
      // Remembered before the tabs are added and set again at the end, so that filling the tab
      // window leaves the sheet on the page it had.
      const int active = GetActiveIndex();
      if (!m_wndTab.Create(CKitTabWnd::STYLE_SLANTED, CRect(0, 0, 0, 0), this, kTabWndId, CKitTabWnd::LOCATION_TOP,
                           FALSE))
        return nullptr;
      m_wndTab.m_pSheet = this;
      m_wndTab.EnableTabSwap(FALSE);
      if (m_imlNavigation.GetSafeHandle() != nullptr) {
        NV_ASSERT(m_imlNavigation.GetImageCount() == count, "one navigation image per page");
        m_wndTab.AttachImageList(m_imlNavigation.GetSafeHandle());
      }
      for (int i = 0; i < count; ++i) AddPageToNavigation(i);
      CPropertySheet::SetActivePage(active);
      return &m_wndTab;
    }
    default:
      return nullptr;
  }
}

// Adds page nPage to whichever navigation window exists. The label is read back from the sheet's
// tab control, so the page must already have its tab there.
void CKitPropertySheet::AddPageToNavigation(int nPage) {
  CTabCtrl* tabs = GetTabControl();
  if (tabs == nullptr) return;
  TCHAR text[kMaxLabel] = {};
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  // One element of the zeroed buffer is held back, so the text is always terminated, even when a
  // long label is cut.
  item.cchTextMax = kMaxLabel - 1;
  tabs->GetItem(nPage, &item);

  if (m_wndPane.GetSafeHwnd() != nullptr) {
    // ExtractIcon makes a new icon that belongs to the caller, so it is destroyed once the button
    // has been added.
    if (HICON icon = m_imlNavigation.GetSafeHandle() != nullptr ? m_imlNavigation.ExtractIcon(nPage) : nullptr) {
      m_wndPane.AddIconButton(icon, text, 0, -1, m_bAlphaIcons);
      ::DestroyIcon(icon);
    }
  }
  CPropertyPage* page = GetPage(nPage);
  if (m_wndTree.GetSafeHwnd() != nullptr) {
    auto* kitPage = DYNAMIC_DOWNCAST(CKitPropertyPage, page);
    NV_ASSERT(kitPage != nullptr, "the tree look shows framework pages");
    // Only framework pages have the fields for the tree item and the category, without which the
    // page could not be found again from the tree.
    if (kitPage == nullptr) return;
    kitPage->m_hTreeItem =
        InsertTreeItem(text, reinterpret_cast<LPARAM>(static_cast<CObject*>(kitPage)), kitPage->m_pCategory);
  }
  if (m_wndTab.GetSafeHwnd() != nullptr) {
    NV_ASSERT(DYNAMIC_DOWNCAST(CKitPropertyPage, page) != nullptr, "the tab window look shows framework pages");
    if (DYNAMIC_DOWNCAST(CKitPropertyPage, page) == nullptr) return;
    m_wndTab.AddTab(page, text, m_imlNavigation.GetSafeHandle() != nullptr ? static_cast<UINT>(nPage) : (UINT)-1,
                    FALSE);
  }
}

BOOL CKitPropertySheet::OnInitDialog() {
  // The property sheet's own handling comes first, because the navigation is built from the tabs
  // it sets up.
  const BOOL result = static_cast<BOOL>(Default());
  CWnd* navigation = CreateNavigationControl();
  CTabCtrl* tabs = GetTabControl();
  if (tabs == nullptr) return result;
  if (m_wndTab.GetSafeHwnd() != nullptr) {
    // The tab window takes the place of the sheet's tab control, 2 pixels wider on either side.
    // The old control is hidden but still supplies labels and counts, and it loses its tab stop so
    // that the keyboard passes it by.
    CRect r;
    tabs->GetWindowRect(r);
    ScreenToClient(r);
    r.InflateRect(2, 0);
    m_wndTab.MoveWindow(r);
    tabs->ModifyStyle(WS_TABSTOP, 0);
    tabs->ShowWindow(SW_HIDE);
    if (m_wndTab.GetTabsNum() > 0) m_wndTab.SetActiveTab(GetActiveIndex());
  } else if (navigation != nullptr) {
    LayoutBesideNavigation(navigation);
    // The first page was shown before the navigation existed.
    if (CPropertyPage* active = GetActivePage()) OnPageActivated(active);
  }
  return result;
}

// Widens the sheet, pushes the row of tabs out of sight above the client area and puts the
// navigation in the space on the left. With a first tab 20 high and a margin of 5, tabRow is 25.
void CKitPropertySheet::LayoutBesideNavigation(CWnd* pNavigation) {
  CTabCtrl* tabs = GetTabControl();
  tabs->ModifyStyle(WS_TABSTOP, 0);
  CRect item(0, 0, 0, 0);
  tabs->GetItemRect(0, item);
  tabs->MapWindowPoints(this, item);
  const int tabRow = item.Height() + kMargin;

  CRect client;
  GetClientRect(client);
  SetWindowPos(nullptr, 0, 0, client.Width() + m_nNavigationWidth, client.Height() - tabRow + 3 * kMargin,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Read again because the size just set is that of the whole window, and the client area is
  // smaller by the frame.
  GetClientRect(client);
  // Moving the control up by tabRow hides the tabs. For a client height of 280, a margin of 5 and
  // a tabRow of 25 it is 270 high and ends at 245, which is also where the navigation ends. The
  // buttons stand below.
  tabs->SetWindowPos(nullptr, m_nNavigationWidth, -tabRow, client.right - m_nNavigationWidth,
                     client.bottom - 2 * kMargin, SWP_NOZORDER | SWP_NOACTIVATE);
  CRect moved;
  tabs->GetWindowRect(moved);
  ScreenToClient(moved);
  CRect nav(client.left, client.top, client.left + m_nNavigationWidth, moved.bottom);
  nav.DeflateRect(1, 1);
  pNavigation->SetWindowPos(&CWnd::wndTop, nav.left, nav.top, nav.Width(), nav.Height(), SWP_NOACTIVATE);
  if (CPropertyPage* active = GetActivePage()) CPropertySheet::SetActivePage(active);

  // OK, Cancel, Apply and Help end 5 pixels from the bottom right corner.
  std::vector<CWnd*> buttons;
  // The order is that of the buttons from left to right, as the last one found sets lastRight.
  // Apply and Help are left out when the flags turn them off, or they would be taken for the
  // rightmost button.
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}) {
    if (id == IDHELP && !(m_psh.dwFlags & PSH_HASHELP)) continue;
    if (id == ID_APPLY_NOW && (m_psh.dwFlags & PSH_NOAPPLYNOW)) continue;
    if (CWnd* button = GetDlgItem(id)) buttons.push_back(button);
  }
  int lastRight = 0;
  for (CWnd* button : buttons) {
    CRect r;
    button->GetWindowRect(r);
    ScreenToClient(r);
    button->SetWindowPos(nullptr, r.left, client.bottom - r.Height() - kMargin, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    lastRight = r.right;
  }
  // All buttons move by the same distance, so the gaps between them stay. With a client width of
  // 500, a last edge at 380 and a margin of 5, the shift is 115.
  const int shift = client.right - lastRight - kMargin;
  for (CWnd* button : buttons) {
    CRect r;
    button->GetWindowRect(r);
    ScreenToClient(r);
    button->SetWindowPos(nullptr, r.left + shift, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Brings the navigation in line with the page that is now active. It does not activate a page of
// the sheet itself.
void CKitPropertySheet::OnPageActivated(CPropertyPage* pPage) {
  if (m_wndPane.GetSafeHwnd() != nullptr) {
    const int index = GetPageIndex(pPage);
    NV_ASSERT(index >= 0, "a page of the sheet");
    // The old number may lie outside the pane if buttons have been removed since.
    if (m_nCheckedPaneButton >= 0 && m_nCheckedPaneButton < m_wndPane.GetCount())
      m_wndPane.SetButtonStyle(m_nCheckedPaneButton, 0);
    m_nCheckedPaneButton = index;
    PostMessage(kMsgCheckPaneButton);
  }
  if (m_wndTree.GetSafeHwnd() != nullptr) {
    if (auto* page = DYNAMIC_DOWNCAST(CKitPropertyPage, pPage); page != nullptr && page->m_hTreeItem != nullptr) {
      // During OnSelectTree the selection is left alone, so a category the user picked stays
      // selected while one of its pages is shown.
      if (!m_bSelectingInTree) m_wndTree.SelectItem(page->m_hTreeItem);
      m_wndTree.EnsureVisible(page->m_hTreeItem);
    }
  }
  if (m_wndTab.GetSafeHwnd() != nullptr) {
    const int index = GetPageIndex(pPage);
    // While the tab window is being filled it can have fewer tabs than the sheet has pages.
    if (index >= 0 && index < m_wndTab.GetTabsNum()) {
      m_wndTab.SetActiveTab(index);
      m_wndTab.EnsureVisible(index);
    }
  }
}

// ------------------------------------------------------------ tree look

BOOL CKitPropertySheet::RemoveTreePage(CPropertyPage* pPage) {
  NV_ASSERT(m_nLook == LookTree, "tree pages belong to the tree look");
  if (pPage == nullptr) return FALSE;
  auto* page = DYNAMIC_DOWNCAST(CKitPropertyPage, pPage);
  NV_ASSERT(page != nullptr, "the tree look shows framework pages");
  if (page == nullptr) return FALSE;
  const HTREEITEM item = page->m_hTreeItem;
  const BOOL deleted = item != nullptr && m_wndTree.GetSafeHwnd() != nullptr && m_wndTree.DeleteItem(item);
  page->m_hTreeItem = nullptr;
  if (item != nullptr) ForgetTreeItem(item);
  if (page->m_pCategory != nullptr && RemoveFromList(page->m_pCategory->m_lstPages, page)) {
    page->m_pCategory = nullptr;
    return TRUE;
  }
  return deleted;
}

// Visits the whole category tree with a list of those still to do instead of recursion, and clears
// each memory of hItem.
void CKitPropertySheet::ForgetTreeItem(HTREEITEM hItem) {
  std::vector<CKitPropSheetCategory*> todo = Snapshot(m_lstCategories);
  while (!todo.empty()) {
    CKitPropSheetCategory* category = todo.back();
    todo.pop_back();
    if (category->m_hLastSelected == hItem) category->m_hLastSelected = nullptr;
    for (CKitPropSheetCategory* sub : Snapshot(category->m_lstSubCategories)) todo.push_back(sub);
  }
}

CKitPropertyPage* CKitPropertySheet::PageOfItem(HTREEITEM hItem) const {
  // A page that is not in the tree has a null handle, so a null hItem would match it by mistake.
  // CategoryOfItem refuses null for the same reason.
  if (hItem == nullptr) return nullptr;
  for (int i = 0; i < GetPageCount(); ++i) {
    auto* page = DYNAMIC_DOWNCAST(CKitPropertyPage, GetPage(i));
    if (page != nullptr && page->m_hTreeItem == hItem) return page;
  }
  return nullptr;
}

CKitPropSheetCategory* CKitPropertySheet::CategoryOfItem(HTREEITEM hItem) const {
  if (hItem == nullptr) return nullptr;
  std::vector<CKitPropSheetCategory*> todo = Snapshot(m_lstCategories);
  while (!todo.empty()) {
    CKitPropSheetCategory* category = todo.back();
    todo.pop_back();
    if (category->m_hTreeItem == hItem) return category;
    for (CKitPropSheetCategory* sub : Snapshot(category->m_lstSubCategories)) todo.push_back(sub);
  }
  return nullptr;
}

// A page's icon depends on whether it is active, so its row must be painted again when that
// changes. GetItemRect fails for an item inside a collapsed branch, and then there is nothing to
// paint.
void CKitPropertySheet::InvalidatePageItem(const CKitPropertyPage* pPage) {
  if (pPage == nullptr || pPage->m_hTreeItem == nullptr) return;
  CRect r;
  if (m_wndTree.GetItemRect(pPage->m_hTreeItem, r, FALSE)) m_wndTree.InvalidateRect(r, TRUE);
}

// Turns a selection in the tree into a page switch. A page is activated directly; a category leads
// to the page last chosen beneath it or, failing that, to its first. At the end only the branch of
// the new page is left open.
void CKitPropertySheet::OnSelectTree() {
  const HTREEITEM selected = m_wndTree.GetSelectedItem();
  if (selected == nullptr) return;
  auto* current = DYNAMIC_DOWNCAST(CKitPropertyPage, GetActivePage());
  CKitPropSheetCategory* oldCategory = current != nullptr ? current->m_pCategory : nullptr;
  CKitPropSheetCategory* newCategory = nullptr;
  // Tells OnPageActivated not to move the selection. Every way out of this method has to clear it
  // again.
  m_bSelectingInTree = TRUE;

  if (CKitPropertyPage* page = PageOfItem(selected)) {
    if (page == current) {
      m_bSelectingInTree = FALSE;
      return;
    }
    if (!CPropertySheet::SetActivePage(page)) {
      // The current page refused to be left, so the selection returns to it. The notice this
      // raises ends at the test for the current page above.
      if (current != nullptr && current->m_hTreeItem != nullptr) m_wndTree.Select(current->m_hTreeItem, TVGN_CARET);
      m_bSelectingInTree = FALSE;
      return;
    }
    newCategory = page->m_pCategory;
    HTREEITEM below = page->m_hTreeItem;
    // Each level remembers the item directly beneath it. For page P in category B within A, B
    // remembers P and A remembers B, so choosing A later leads back to P.
    for (CKitPropSheetCategory* c = newCategory; c != nullptr; c = c->m_pParentCategory) {
      c->m_hLastSelected = below;
      below = c->m_hTreeItem;
    }
    InvalidatePageItem(current);
  } else if (CKitPropSheetCategory* category = CategoryOfItem(selected)) {
    BOOL chosen = FALSE;
    // The item last chosen beneath it, through nested categories; one that
    // is no longer there is forgotten and the first page is taken instead.
    while (!chosen && category->m_hLastSelected != nullptr) {
      // Goes down one level per turn: from A to the remembered B, then to B's remembered page.
      // Clearing a dead handle ends the loop at the category reached so far.
      if (CKitPropSheetCategory* sub = CategoryOfItem(category->m_hLastSelected)) {
        category = sub;
      } else if (CKitPropertyPage* last = PageOfItem(category->m_hLastSelected)) {
        CPropertySheet::SetActivePage(last);
        InvalidatePageItem(last);
        chosen = TRUE;
      } else {
        category->m_hLastSelected = nullptr;
      }
    }
    // Subcategories take precedence over the category's own pages: the first one is followed down
    // to the deepest level. If that has no pages, the active page stays.
    if (!chosen) {
      while (!category->m_lstSubCategories.IsEmpty()) category = category->m_lstSubCategories.GetHead();
      if (!category->m_lstPages.IsEmpty()) {
        CKitPropertyPage* first = category->m_lstPages.GetHead();
        CPropertySheet::SetActivePage(first);
        InvalidatePageItem(first);
      }
    }
    // This is the innermost category reached, not necessarily the one clicked, so the whole path
    // down to the page is expanded below.
    newCategory = category;
  }

  if (newCategory != oldCategory) {
    // Collapsing has to come before expanding: a parent shared by both branches is closed first
    // and then opened again. The other way round it would end up closed.
    for (CKitPropSheetCategory* c = oldCategory; c != nullptr; c = c->m_pParentCategory)
      if (c->m_hTreeItem != nullptr) m_wndTree.Expand(c->m_hTreeItem, TVE_COLLAPSE);
    for (CKitPropSheetCategory* c = newCategory; c != nullptr; c = c->m_pParentCategory)
      if (c->m_hTreeItem != nullptr) m_wndTree.Expand(c->m_hTreeItem, TVE_EXPAND);
  }
  m_bSelectingInTree = FALSE;
}

// Supplies the icon at the moment of drawing: for a page by whether it is active, for a category
// by whether it is expanded. Both image fields get the same value, so being selected in the tree
// does not change the icon. An item that is neither is left unanswered.
void CKitPropertySheet::OnGetDispInfo(NMTVDISPINFO* pInfo) {
  TVITEM& item = pInfo->item;
  int image = -1;
  if (CKitPropertyPage* page = PageOfItem(item.hItem)) {
    image = page == GetActivePage() ? page->m_nSelectedIcon : page->m_nIcon;
  } else if (CKitPropSheetCategory* category = CategoryOfItem(item.hItem)) {
    const BOOL expanded = (m_wndTree.GetItemState(item.hItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    image = expanded ? category->m_nExpandedIcon : category->m_nIcon;
  } else {
    return;
  }
  item.iImage = image;
  item.iSelectedImage = image;
}

BOOL CKitPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header != nullptr && header->idFrom == kTreeId && m_wndTree.GetSafeHwnd() != nullptr &&
      header->hwndFrom == m_wndTree.m_hWnd) {
    // The number of the wide-character form of the selection notice, so that it is accepted as
    // well as the form TVN_SELCHANGED stands for.
    constexpr UINT kSelChangedW = TVN_FIRST - 51;
    switch (header->code) {
      case TVN_SELCHANGED:
      case kSelChangedW:
        OnSelectTree();
        if (pResult != nullptr) *pResult = 0;
        return TRUE;
      case TVN_GETDISPINFOA:
      case TVN_GETDISPINFOW:
        // One handler serves both character forms because it uses the item handle and the image
        // numbers but not the text.
        OnGetDispInfo(reinterpret_cast<NMTVDISPINFO*>(lParam));
        if (pResult != nullptr) *pResult = 0;
        return TRUE;
      default:
        break;
    }
  }
  return CPropertySheet::OnNotify(wParam, lParam, pResult);
}

LRESULT CKitPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  if (message == kMsgCheckPaneButton) {
    // The posted message carries no number; it uses the latest one, so several in a row all check
    // the same button. Buttons may have gone since it was posted, hence the range test here.
    if (m_nCheckedPaneButton >= 0 && m_wndPane.GetSafeHwnd() != nullptr &&
        m_nCheckedPaneButton < m_wndPane.GetCount()) {
      m_wndPane.SetButtonStyle(m_nCheckedPaneButton, TBBS_CHECKED);
      m_wndPane.EnsureButtonVisible(m_nCheckedPaneButton);
    }
    return 0;
  }
  return CPropertySheet::WindowProc(message, wParam, lParam);
}
