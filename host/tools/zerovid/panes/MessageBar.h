// The information pane: a docking pane showing what the modem reports as a
// tree of lines. Its top level is a list of numbered categories; each holds
// numbered items, one line each, "name = value". Writers address an item by
// (category, item) and replace its value; tables are further lines inserted
// under a line by handle and deleted again by handle. Category lines are
// drawn blue.
//
// Two panes carry a small toolbar whose buttons command the main frame; the
// pane lays it out above the tree, and the buttons' states come through the
// pane's route, which ends at the main window.
#pragma once

#include <vector>

#include "kitdocking.h"
#include "kittoolbar.h"
#include "model/InformationPane.h"

// A pane's toolbar: its owner is the pane, it stays off the customize
// dialog's list of toolbars, and its buttons ask the pane for their states
// (wherever the pane floats, the pane's route reaches the main window).
class CMessageToolBar : public CKitToolBar {
  DECLARE_DYNCREATE(CMessageToolBar)
 public:
  ~CMessageToolBar() override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  BOOL AllowShowOnList() const override { return FALSE; }
};

// A category: its top-level line and its items' lines, names and units, all
// indexed by item number (null and empty where no item was added).
struct CCategory {
  HTREEITEM m_hRoot = nullptr;
  std::vector<HTREEITEM> m_arItems;
  std::vector<CString> m_arNames;
  std::vector<CString> m_arUnits;
};

class CMessageBar : public CKitDockingControlBar, public IInformationPane {
  DECLARE_DYNAMIC(CMessageBar)
 public:
  static constexpr UINT kTreeId = 2;
  static constexpr UINT kToolBarId = 1;
  static constexpr COLORREF kCategoryColour = RGB(0, 0, 255);

  CMessageBar();
  ~CMessageBar() override;

  // Before the window is created; 0 = no toolbar.
  void SetToolBarId(UINT nId) { m_nToolBarId = nId; }
  UINT GetToolBarId() const { return m_nToolBarId; }
  CTreeCtrl& GetTreeCtrl() { return m_wndTree; }
  // Null while the pane has no toolbar window.
  CMessageToolBar* GetToolBar() { return m_wndToolBar.GetSafeHwnd() != nullptr ? &m_wndToolBar : nullptr; }

  // Categories and items.
  void ResetTree() override;
  void AddCategory(int nCategory, LPCTSTR lpszName) override;
  void AddItem(int nCategory, int nItem, LPCTSTR lpszName, LPCTSTR lpszUnit) override;
  void SetItemText(int nCategory, int nItem, LPCTSTR lpszValue) override;
  void SetItemInt(int nCategory, int nItem, int nValue) override;
  void SetItemDouble(int nCategory, int nItem, double dValue) override;
  HTREEITEM GetItem(int nCategory, int nItem) override;
  HTREEITEM GetNextItem(int nCategory, int nItem);
  HTREEITEM GetNextSibling(HTREEITEM hItem) override;
  // Deletes the line and everything under it, and forgets every recorded
  // handle among them: an item whose line went gets a fresh one when it is
  // added again.
  BOOL DeleteItem(HTREEITEM hItem) override;
  void ExpandAll() override;
  void SetTreeRedraw(BOOL bRedraw) override;

  // Free lines, recorded nowhere.
  HTREEITEM InsertChild(HTREEITEM hParent, LPCTSTR lpszName, LPCTSTR lpszValue) override;
  HTREEITEM InsertChildInt(HTREEITEM hParent, LPCTSTR lpszName, int nValue) override;
  HTREEITEM InsertChildHex(HTREEITEM hParent, LPCTSTR lpszName, int nValue) override;
  HTREEITEM InsertChildDouble(HTREEITEM hParent, LPCTSTR lpszName, double dValue) override;
  HTREEITEM InsertChildDoubleUnit(HTREEITEM hParent, LPCTSTR lpszName, double dValue, LPCTSTR lpszUnit);
  BOOL SetTreeItemText(HTREEITEM hItem, LPCTSTR lpszName, LPCTSTR lpszValue);
  BOOL SetTreeItemInt(HTREEITEM hItem, LPCTSTR lpszName, int nValue);
  BOOL SetTreeItemDouble(HTREEITEM hItem, LPCTSTR lpszName, double dValue);

  int GetCategoryCount() const { return static_cast<int>(m_Categories.size()); }
  const CCategory& GetCategory(int nCategory) const { return m_Categories[static_cast<size_t>(nCategory)]; }

  // The pane writes nothing to the document and reads nothing from it.
  void Serialize(CArchive& /*ar*/) override {}
  // The pane's own maps first, then the main window's route: the toolbar's
  // commands and update requests reach the main frame.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  HTREEITEM InsertLine(HTREEITEM hParent, const CString& text);
  CCategory* FindCategory(int nCategory);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnTreeCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 protected:
  CTreeCtrl m_wndTree;
  CMessageToolBar m_wndToolBar;
  UINT m_nToolBarId = 0;
  std::vector<CCategory> m_Categories;
};
