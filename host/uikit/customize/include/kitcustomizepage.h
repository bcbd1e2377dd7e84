// The Commands page of the customization sheet and its command list.
#pragma once

#include <mfc.h>

class CKitToolbarButton;

// The command list of the Commands page: every command drawn with its
// button image and its text. A press on a command starts dragging it; a
// toolbar in customize mode that takes the drop inserts its own copy.
class CButtonsTextList : public CListBox {
 public:
  CButtonsTextList() = default;
  ~CButtonsTextList() override = default;

 protected:
  void PreSubclassWindow() override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

  // Items are never shorter than this.
  CSize m_sizeButton{0, 0};
};

// "Commands": the sheet's categories, the commands of the selected one and
// the selected command's description.
class CKitCustomizePage : public CPropertyPage {
  DECLARE_DYNCREATE(CKitCustomizePage)
 public:
  enum { IDD = 16104 };
  CKitCustomizePage();
  ~CKitCustomizePage() override;
  // The category the application named for its own commands; the page
  // keeps it and starts on its first category all the same.
  void SetUserCategory(LPCTSTR lpszCategory);
  const CString& GetUserCategory() const { return m_strUserCategory; }
  void SetAllCommandsCategory(LPCTSTR lpszCategory);
  CKitToolbarButton* GetSelectedButton() const { return m_pSelButton; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSelchangeCategory();
  afx_msg void OnSelchangeCommands();
  DECLARE_MESSAGE_MAP()

  void SelectButton(CKitToolbarButton* pButton);

  CListBox m_wndCategories;
  CButtonsTextList m_wndCommands;
  CString m_strDescription;
  CKitToolbarButton* m_pSelButton = nullptr;
  CString m_strUserCategory;
  CString m_strAllCommandsCategory;
};
