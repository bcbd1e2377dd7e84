// A property sheet that may replace its row of tabs with another way of
// going from page to page: an outlook bar with one large button per page
// (look 1), a tree of categories and pages (look 2) or a framework tab
// window (look 3). Look 0 is the plain sheet. The sheet's own tab control
// stays the container that places the pages; in the other looks it is
// hidden or its tab row is pushed out of view.
//
//   CKitPropertySheet sheet("Options");
//   sheet.SetLook(CKitPropertySheet::LookTree, 150);
//   CKitPropSheetCategory* general = sheet.AddCategory("General", 0, 1);
//   sheet.AddCategoryPage(general, &page1, 2, 3);
//   sheet.DoModal();
#pragma once

#include <mfc.h>

#include "kitdialog.h"
#include "kitdlgimpl.h"
#include "kitoutlookbar.h"
#include "kitoutlookbarpane.h"
#include "kittabwnd.h"

class CKitPropertySheet;

// A node of the sheet's tree: owns its sub-categories, lists (without
// owning) its pages, and remembers the item last chosen beneath it.
class CKitPropSheetCategory : public CObject {
  DECLARE_DYNAMIC(CKitPropSheetCategory)
  friend class CKitPropertySheet;

 public:
  CKitPropSheetCategory(LPCTSTR lpszName, int nIcon, int nExpandedIcon, const CKitPropSheetCategory* pParentCategory,
                        CKitPropertySheet& propSheet);
  ~CKitPropSheetCategory() override;

  CKitPropSheetCategory* GetParentCategory() const { return m_pParentCategory; }
  HTREEITEM GetTreeItem() const { return m_hTreeItem; }
  HTREEITEM GetLastSelected() const { return m_hLastSelected; }
  const CList<CKitPropSheetCategory*, CKitPropSheetCategory*>& GetSubCategories() const { return m_lstSubCategories; }
  const CList<CKitPropertyPage*, CKitPropertyPage*>& GetPages() const { return m_lstPages; }

 protected:
  const CString m_strName;
  const int m_nIcon;
  const int m_nExpandedIcon;
  CKitPropSheetCategory* m_pParentCategory;
  HTREEITEM m_hTreeItem = nullptr;
  CList<CKitPropSheetCategory*, CKitPropSheetCategory*> m_lstSubCategories;
  CList<CKitPropertyPage*, CKitPropertyPage*> m_lstPages;
  HTREEITEM m_hLastSelected = nullptr;
  CKitPropertySheet& m_pSheet;
};

// The outlook bar's one page: a click activates the page at the button's
// position instead of sending a command.
class CKitPropSheetPane : public CKitOutlookBarPane {
  friend class CKitPropertySheet;

 public:
  // Scrolls the pane until the button is inside it (or a step changes
  // nothing).
  void EnsureButtonVisible(int nIndex);

 protected:
  BOOL InterceptButtonCommand(CKitToolbarButton* pButton) override;

  CKitPropertySheet* m_pSheet = nullptr;
};

// The tab window look: a tab the sheet refuses to leave for stays; the
// page of the new tab goes where the tab window shows its page.
class CKitPropSheetTab : public CKitTabWnd {
  friend class CKitPropertySheet;

 public:
  CKitPropSheetTab();
  BOOL SetActiveTab(int iTab) override;

 protected:
  CKitPropertySheet* m_pSheet = nullptr;
};

class CKitPropertySheet : public CPropertySheet, public CKitPageActivationSink {
  DECLARE_DYNAMIC(CKitPropertySheet)
  friend class CKitPropSheetCategory;
  friend class CKitPropSheetTab;

 public:
  enum PropSheetLook {
    LookTabs = 0,
    LookOutlookBar = 1,
    LookTree = 2,
    LookTabWindow = 3,
  };
  static constexpr UINT kTreeId = 101;
  static constexpr UINT kTabWndId = 102;
  // Posted to itself: the checked pane button is drawn once the activation
  // that chose it is over.
  static constexpr UINT kMsgCheckPaneButton = WM_USER + 1001;
  static constexpr int kMargin = 5;

  CKitPropertySheet();
  explicit CKitPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CKitPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CKitPropertySheet() override;

  // Before the window exists only.
  void SetLook(int nLook, int nNavigationWidth = 100);
  int GetLook() const { return m_nLook; }
  int GetNavigationWidth() const { return m_nNavigationWidth; }
  // The sheet keeps a copy of the list.
  void SetNavigationIcons(HIMAGELIST hImages);
  // FALSE, with no list kept, when the bitmap cannot be loaded.
  BOOL SetNavigationIcons(UINT uiBmpResId, int cx = 16, COLORREF clrTransparent = RGB(255, 0, 255));
  const CImageList& GetNavigationIcons() const { return m_imlNavigation; }
  BOOL IsAlphaIcons() const { return m_bAlphaIcons; }

  void AddPage(CPropertyPage* pPage);
  // The page leaves the sheet and its navigation entry with it.
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);

  // Tree look only.
  CKitPropSheetCategory* AddCategory(LPCTSTR lpszLabel, int nIcon, int nExpandedIcon = -1,
                                     const CKitPropSheetCategory* pParentCategory = nullptr);
  void AddCategoryPage(CKitPropSheetCategory* pCategory, CKitPropertyPage* pPage, int nIcon = -1,
                       int nSelectedIcon = -1);
  void RemoveCategory(CKitPropSheetCategory* pCategory);
  const CList<CKitPropSheetCategory*, CKitPropSheetCategory*>& GetCategories() const { return m_lstCategories; }

  // Tab window look only.
  CKitTabWnd& GetTabWindow();
  CKitOutlookBar& GetOutlookBar() { return m_wndOutlookBar; }
  CKitPropSheetPane& GetPane() { return m_wndPane; }
  CTreeCtrl& GetTree() { return m_wndTree; }
  int GetCheckedPaneButton() const { return m_nCheckedPaneButton; }

  // A page of the sheet became the active one: the navigation follows.
  void OnPageActivated(CPropertyPage* pPage) override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The base sheet has made its tab control, buttons and first page: the
  // navigation control is made and the sheet laid out around it.
  virtual BOOL OnInitDialog();

 protected:
  // Made once when the window is: the control of the look, filled.
  virtual CWnd* CreateNavigationControl();
  virtual BOOL RemoveTreePage(CPropertyPage* pPage);
  void AddPageToNavigation(int nPage);
  void InsertCategoryItems(CKitPropSheetCategory* pCategory);
  HTREEITEM InsertTreeItem(LPCTSTR lpszLabel, LPARAM lParam, const CKitPropSheetCategory* pParentCategory);
  void LayoutBesideNavigation(CWnd* pNavigation);
  void RemovePaneButton(int nPage);
  void RemoveTab(CPropertyPage* pPage);
  // The item names a page or a category of this sheet still.
  CKitPropertyPage* PageOfItem(HTREEITEM hItem) const;
  CKitPropSheetCategory* CategoryOfItem(HTREEITEM hItem) const;
  // A category's remembered item is gone: every category that names it
  // forgets it.
  void ForgetTreeItem(HTREEITEM hItem);
  void InvalidatePageItem(const CKitPropertyPage* pPage);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnSelectTree();
  void OnGetDispInfo(NMTVDISPINFO* pInfo);

  int m_nLook = LookTabs;
  CKitOutlookBar m_wndOutlookBar;
  CKitPropSheetPane m_wndPane;
  CKitPropSheetTab m_wndTab;
  CTreeCtrl m_wndTree;
  int m_nNavigationWidth = 100;
  int m_nCheckedPaneButton = -1;
  CImageList m_imlNavigation;
  BOOL m_bAlphaIcons = FALSE;
  CList<CKitPropSheetCategory*, CKitPropSheetCategory*> m_lstCategories;
  BOOL m_bSelectingInTree = FALSE;
  CKitDlgImpl m_DlgImpl{*this};
};
