// Property sheets and pages over the platform's property sheet.
//
// A CPropertyPage is a dialog template the sheet turns into a child dialog
// when the page is first shown; the object is attached to that window before
// its first message, so its map and data exchange work as in any CDialog.
// The sheet's notifications become virtual calls: OnSetActive, OnKillActive
// (refusing keeps the page), OnApply (refusing keeps the sheet open),
// OnReset, OnQueryCancel.
//
// A CPropertySheet runs modal (DoModal answers IDOK or IDCANCEL by the button
// that closed it, not by whether anything was applied), modeless as a popup,
// or as a child window of another window (Create with WS_CHILD).
#pragma once

#include <mfc/ctrls.h>
#include <mfc/dialog.h>
#include <win/prsht.h>

#include <vector>

class CPropertySheet;

class NVAPI CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  CPropertyPage();
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);
  ~CPropertyPage() override;

  // The page's description as the sheet gets it (dwFlags, hInstance and the
  // title may be changed before the page is added).
  PROPSHEETPAGE m_psp{};

  // Marks the page changed (the sheet's Apply button follows) or not.
  void SetModified(BOOL bChanged = TRUE);
  BOOL IsModified() const { return m_bModified; }
  // The Cancel button becomes Close: what was applied stays.
  void CancelToClose();
  // Asks every page of the sheet; the first nonzero answer is returned.
  LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);

  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  // What OnApply and OnReset call by default; a page does not end anything.
  void OnOK() override;
  void OnCancel() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  CPropertySheet* GetSheet() const;
  static UINT CALLBACK PageCallback(HWND hwnd, UINT uMsg, PROPSHEETPAGE* ppsp);
  void InitPage(LPCSTR lpszTemplateName, UINT nIDCaption);

  CString m_strCaption;
  BOOL m_bModified = FALSE;
  BOOL m_bFirstSetActive = TRUE;
  friend class CPropertySheet;
};

class NVAPI CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  CPropertySheet();
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  // The header as the platform gets it; the pages are filled in on creation.
  PROPSHEETHEADER m_psh{};

  // On a live sheet, a page whose template is nowhere is not added.
  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const;
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(CPropertyPage* pPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  // FALSE when the current page refuses to be left (or the index is bad).
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);
  void SetTitle(LPCSTR lpszText, UINT nStyle = 0);
  CTabCtrl* GetTabControl() const;
  // Rows of tabs (stacked) or one scrolling row; before creation only.
  void EnableStackedTabs(BOOL bStacked) { m_bStacked = bStacked; }
  // PSBTN_OK, PSBTN_CANCEL, PSBTN_APPLYNOW ...: as if the user pressed it
  // (posted, so it happens once the caller returns to the message loop).
  void PressButton(int nButton);
  void EndDialog(int nEndID);

  // IDOK or IDCANCEL; -1 when the sheet could not be made (also when a
  // page's template is nowhere to be found).
  virtual INT_PTR DoModal();
  // Modeless: a popup (the default style) or, with WS_CHILD, a child window
  // of pParentWnd without the OK, Cancel and Apply buttons' modal ending.
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1), DWORD dwExStyle = 0);

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void CommonConstruct(CWnd* pParentWnd, UINT iSelectPage);
  // Fills m_psh from the pages; FALSE when a page has no template.
  BOOL BuildHeader();
  INT_PTR RunSheet(DWORD dwStyle);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  static int CALLBACK SheetCallback(HWND hwnd, UINT uMsg, LPARAM lParam);

  std::vector<CPropertyPage*> m_pages;
  std::vector<PROPSHEETPAGE> m_pageDescs;
  CString m_strCaption;
  CWnd* m_pParentWnd = nullptr;
  BOOL m_bStacked = TRUE;
  DWORD m_dwCreateStyle = 0;
  DWORD m_dwCreateExStyle = 0;
  bool m_bModal = false;
  int m_nEndButton = IDCANCEL;
};
