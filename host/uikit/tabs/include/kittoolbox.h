// The toolbox: pages of tool buttons built from one bitmap strip and a list
// of labels, laid out as rows of image and label or as a grid of images,
// scrolled by whole rows; the toolbox shows each page as a tab of an
// outlook-style bar and tells its owner when a tool is picked.
//
//   toolbox.AddToolsPage("Shapes", IDB_SHAPES, 16, "Line\nBox\nCircle", RUNTIME_CLASS(CKitToolBoxPage),
//                        RUNTIME_CLASS(CKitToolBoxButton));
//   // the owner gets WM_COMMAND(toolbox id, toolbox window) and asks GetLastClickedTool
#pragma once

#include <mfc.h>

#include "kitdockingcontrolbar.h"
#include "kitoutlookbar.h"
#include "kittaskspane.h"
#include "kittoolbarimages.h"

class CKitToolBox;
class CKitToolBoxEx;
class CKitToolBoxPage;

class CKitToolBoxButton : public CObject {
  DECLARE_DYNCREATE(CKitToolBoxButton)
 public:
  void SetLabel(LPCTSTR lpszLabel) { m_strLabel = lpszLabel != nullptr ? lpszLabel : ""; }
  const CString& GetLabel() const { return m_strLabel; }
  void SetImageIndex(int iImage) { m_iImage = iImage; }
  int GetImageIndex() const { return m_iImage; }
  void SetImageList(CKitToolBarImages* pImages) { m_pImages = pImages; }
  void SetParentPage(CKitToolBoxPage* pPage) { m_pPage = pPage; }
  void SetChecked(BOOL bChecked) { m_bIsChecked = bChecked; }
  BOOL IsChecked() const { return m_bIsChecked; }
  void SetHighlighted(BOOL bHighlighted) { m_bIsHighlighted = bHighlighted; }
  BOOL IsHighlighted() const { return m_bIsHighlighted; }
  const CRect& GetRect() const { return m_Rect; }
  void SetRect(const CRect& rect) { m_Rect = rect; }
  void SetRectEmpty() { m_Rect.SetRectEmpty(); }

  virtual void OnFillBackground(CDC* pDC, CRect rect);
  virtual void OnDrawBorder(CDC* pDC, CRect rect, UINT uiState);
  virtual void OnDraw(CDC* pDC);

  CString m_strLabel;
  int m_iImage = -1;
  BOOL m_bIsHighlighted = FALSE;
  BOOL m_bIsChecked = FALSE;
  CRect m_Rect{0, 0, 0, 0};
  CKitToolBarImages* m_pImages = nullptr;
  CKitToolBoxPage* m_pPage = nullptr;
};

class CKitToolBoxPage : public CKitControlBar {
  DECLARE_DYNCREATE(CKitToolBoxPage)
 public:
  enum ToolBoxPageMode { PageModeList = 0, PageModeIcons = 1 };

  CKitToolBoxPage();
  ~CKitToolBoxPage() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DoPaint(CDC* pDC) override;
  // A page belongs to its toolbox: it is never listed among the frame's
  // bars and offers no window position menu (nothing floats it out).
  BOOL CanShowOnBarMenu() const override { return FALSE; }
  BOOL OnShowPositionMenu(CPoint /*point*/) override { return FALSE; }
  virtual int HitTest(CPoint point);

  BOOL InitPage(UINT uiBmpResID, int nImageWidth, const CStringList& lstLabels, CRuntimeClass* pButtonClass);
  void SetMode(int nMode);
  int GetMode() const { return m_Mode; }
  BOOL SetSelected(int nIndex);
  int GetSelected() const { return m_nCheckedButton; }
  int GetMaxHeight() const;
  void SetScrollValue(int nHiddenHeight);
  void HighlightButton(int nIndex);
  void RedrawButton(int nIndex);
  void LayoutButtons();
  int GetButtonCount() const { return static_cast<int>(m_arButtons.GetSize()); }
  CKitToolBoxButton* GetButton(int nIndex) const {
    return nIndex >= 0 && nIndex < GetButtonCount() ? m_arButtons[nIndex] : nullptr;
  }
  // The cell of one button: (cw, h) of the layout.
  CSize GetCellSize() const;
  // The text a tooltip asks for: the label of the tool with that id (the
  // button index + 1), shown only in icons mode.
  BOOL GetToolTipText(UINT uiToolID, CString& strText) const;

  CArray<CKitToolBoxButton*, CKitToolBoxButton*> m_arButtons;
  CSize m_sizeImage{0, 0};
  int m_nCheckedButton = -1;
  int m_nHighlightedButton = -1;
  CKitToolBox* m_pToolBox = nullptr;
  CKitToolBoxEx* m_pToolBoxEx = nullptr;
  int m_nScrollValue = 0;
  int m_nHiddenRows = 0;
  BOOL m_bCheckFirstButton = TRUE;
  CKitToolBarImages m_Images;
  int m_Mode = PageModeList;
  CToolTipCtrl m_wndToolTip;

 protected:
  // Tells the scroll buttons of an outlook-style toolbox what there is to
  // scroll to.
  void UpdateScrollButtons();
  void PostNcDestroy() override;
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnNeedToolTipText(UINT id, NMHDR* pNMH, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};

// The outlook-style bar inside a toolbox.
class CKitToolBoxBar : public CKitOutlookBar {
 public:
  void OnActivateTab(int iTab) override;
  void OnScrollPages(BOOL bDown) override;
};

class CKitToolBox : public CKitDockingControlBar {
  DECLARE_DYNCREATE(CKitToolBox)
 public:
  virtual BOOL OnClickTool(int nPage, int nIndex);
  virtual void OnActivatePage(int nPage);
  virtual void OnScroll(BOOL bDown);

  BOOL AddToolsPage(LPCTSTR lpszPageName, UINT uiBmpResID, int nImageWidth, LPCTSTR lpszLabels,
                    CRuntimeClass* pPageClass = RUNTIME_CLASS(CKitToolBoxPage),
                    CRuntimeClass* pButtonClass = RUNTIME_CLASS(CKitToolBoxButton));
  BOOL AddToolsPage(LPCTSTR lpszPageName, UINT uiBmpResID, int nImageWidth, const CStringList& lstLabels,
                    CRuntimeClass* pPageClass = RUNTIME_CLASS(CKitToolBoxPage),
                    CRuntimeClass* pButtonClass = RUNTIME_CLASS(CKitToolBoxButton));
  CKitToolBoxPage* GetPage(int nPage) const;
  int GetPageNumber(CKitToolBoxPage* pPage) const;
  int GetLastClickedTool(int nPage) const;
  int GetActivePage() const;
  CKitOutlookWnd* GetOutlookWnd() const { return DYNAMIC_DOWNCAST(CKitOutlookWnd, m_wndOutlook.GetUnderlyingTabWnd()); }

  // Splits labels at newlines: a final newline adds nothing, two in a row
  // give an empty label.
  static void SplitLabels(LPCTSTR lpszLabels, CStringList& lstLabels);

  CKitToolBoxBar m_wndOutlook;

 protected:
  // The toolbox's owner: the window its tool clicks are posted to.
  BOOL PostClick();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

// The toolbox in a tasks pane: every page at once, each the window of a
// group whose caption is the page name; one tool is selected in the whole
// toolbox.
class CKitToolBoxEx : public CKitTasksPane {
  DECLARE_DYNCREATE(CKitToolBoxEx)
 public:
  CKitToolBoxEx();
  int GetDockMode() const override { return CKitBaseControlBar::GetDockMode(); }
  BOOL IsToolBoxStyle() const override { return TRUE; }
  void FillBackground(CDC* pDC, CRect rect) override;
  void ScrollTaskWindow(HWND hwnd, int nHiddenHeight) override;
  virtual BOOL OnClickTool(int nPage, int nIndex);

  BOOL AddToolsPage(LPCTSTR lpszPageName, UINT uiBmpResID, int nImageWidth, LPCTSTR lpszLabels,
                    CRuntimeClass* pPageClass = RUNTIME_CLASS(CKitToolBoxPage),
                    CRuntimeClass* pButtonClass = RUNTIME_CLASS(CKitToolBoxButton));
  BOOL AddToolsPage(LPCTSTR lpszPageName, UINT uiBmpResID, int nImageWidth, const CStringList& lstLabels,
                    CRuntimeClass* pPageClass = RUNTIME_CLASS(CKitToolBoxPage),
                    CRuntimeClass* pButtonClass = RUNTIME_CLASS(CKitToolBoxButton));
  CKitToolBoxPage* GetPage(int nPage) const;
  int GetPageNumber(CKitToolBoxPage* pPage) const;
  // The first page (lowest number) with a selected tool, in nPage.
  int GetLastClickedTool(int& nPage) const;
  int GetPageCount() const { return GetGroupCount(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
