// The toolbar button that hosts a combo box, its edit and the menu bar's
// prompting variant.
#pragma once

#include <mfc.h>

#include "kittoolbarbutton.h"

class CKitComboEdit;

// A toolbar button that hosts a combo box. The items live in the button,
// so that they travel in its archive and survive its windows; copies of one
// command on other toolbars follow its selection and its typed text.
//
// The combo box window stays hidden: the button paints the field and the
// arrow itself and only the combo box's drop-down list is ever seen. An
// editable combo box gets an edit control laid over the painted field.
class CKitToolbarComboBoxButton : public CKitToolbarButton {
  DECLARE_SERIAL(CKitToolbarComboBoxButton)
 public:
  CKitToolbarComboBoxButton() = default;
  CKitToolbarComboBoxButton(UINT uiID, int iImage, DWORD dwStyle = CBS_DROPDOWNLIST, int iWidth = 0);
  ~CKitToolbarComboBoxButton() override;

  // Width, style, selection, field text, list height, the edit menu (from
  // data version 0x60410), then the item texts and their values. While the
  // window exists the stored items are the window's.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CKitToolbarButton& src) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
  // Drops the list down under the painted field (FALSE without a window or
  // on a vertical bar: then it is a plain button).
  BOOL OnClick(CWnd* pWnd, BOOL bDelay = TRUE) override;
  // Creates the windows on the new parent (destroys them on leaving one).
  void OnParentChanged(CWnd* pWndParent) override;
  BOOL ExportToMenuButton(CKitToolbarMenuButton& menuButton) const override;
  void OnMove() override;
  void OnSize(int iSize) override;
  HWND GetHwnd() override { return m_pComboWnd ? m_pComboWnd->GetSafeHwnd() : nullptr; }
  BOOL IsResizable() const override { return TRUE; }
  // The toolbar passes every notification of the combo box here (0: Enter
  // taken as a command); TRUE sends the button's command to the owner.
  BOOL NotifyCommand(int iNotifyCode) override;
  void OnCustomizeAdd() override;
  HBRUSH OnCtlColor(CDC* pDC, UINT nCtlColor) override;
  void OnGlobalFontsChanged() override;
  int DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) override;
  void OnShow(BOOL bShow) override;
  void SetStyle(UINT nStyle) override;
  void EnableControl(BOOL bEnable = TRUE) override;
  BOOL IsControlVisible() override;
  BOOL IsOwnerOf(HWND hwnd) override;
  BOOL HasFocus() const override;
  BOOL OnUpdateToolTip(CWnd* pWndParent, int iButtonIndex, CToolTipCtrl& wndToolTip, CString& str) override;

  // Adds the item when it is missing and selects it in the window (the
  // answer: the last index); the field takes the text when it is empty.
  virtual int SetText(LPCTSTR lpszText, DWORD_PTR dwData);
  // The same in sorted order; the answer is the index inserted at.
  virtual int InsertItemSorted(LPCTSTR lpszText, DWORD_PTR dwData);
  virtual CComboBox* CreateComboWindow(CWnd* pWndParent, const CRect& rect);
  virtual CKitComboEdit* CreateEditWindow(CWnd* pWndParent, const CRect& rect, DWORD dwEditStyle);
  virtual CKitComboEdit* GetEditWindow() { return m_pEditWnd; }
  virtual void AdoptItemData() {}
  virtual void ReleaseItemData() {}
  virtual int CompareItemTexts(LPCTSTR lpszItem1, LPCTSTR lpszItem2) { return strcmp(lpszItem1, lpszItem2); }
  virtual CString GetPromptText() const { return CString(); }

  CComboBox* GetComboWindow() const { return m_pComboWnd; }
  int GetItemCount() const { return static_cast<int>(m_lstItemTexts.GetCount()); }
  int GetSelectedIndex() const { return m_nSelected; }
  const CString& GetFieldText() const { return m_strFieldText; }
  // -1: the selected item (the window's while it exists). Null (0) outside
  // the items.
  LPCTSTR GetItemText(int iIndex = -1) const;
  DWORD_PTR GetItemData(int iIndex = -1) const;
  int FindItemText(LPCTSTR lpszText) const;
  BOOL SelectItem(int iIndex, BOOL bNotify = TRUE);
  BOOL SelectItem(LPCTSTR lpszText);
  BOOL SelectItemByData(DWORD_PTR dwData);
  // Removing an item before the selection moves the selection down with
  // its item; removing the selected one selects the one now at its place
  // (or the new last).
  BOOL RemoveItem(int iIndex);
  BOOL RemoveItemByData(DWORD_PTR dwData);
  BOOL RemoveItem(LPCTSTR lpszText);
  void RemoveAllItems();
  void SetFieldText(LPCTSTR lpszText);
  void SetListHeight(int nHeight);
  void SetEditHot(BOOL bHot);
  BOOL IsEditHot() const { return m_bEditHot; }
  // Places the hidden combo box and the edit over the button.
  void AdjustWindowRects();
  const CRect& GetFieldRect() const { return m_rectField; }
  const CRect& GetDropArrowRect() const { return m_rectDropArrow; }

  // The first combo-box button of the command on any toolbar (with the
  // flag: the first that has the focus).
  static CKitToolbarComboBoxButton* FindByCommand(UINT uiCmd, BOOL bFocusedOnly = FALSE);
  static BOOL SelectItemByCommand(UINT uiCmd, int iIndex);
  static BOOL SelectItemByCommand(UINT uiCmd, DWORD_PTR dwData);
  static BOOL SelectItemByCommand(UINT uiCmd, LPCTSTR lpszText);
  static int GetCountByCommand(UINT uiCmd);
  static int GetSelectionByCommand(UINT uiCmd);
  static LPCTSTR GetItemByCommand(UINT uiCmd, int iIndex);
  static DWORD_PTR GetItemDataByCommand(UINT uiCmd, int iIndex);
  static void* GetItemDataPtrByCommand(UINT uiCmd, int iIndex);
  static LPCTSTR GetTextByCommand(UINT uiCmd);
  static BOOL IsFlatLook() { return m_bFlatLook; }

  DWORD m_dwComboStyle = 0x50200403;
  CComboBox* m_pComboWnd = nullptr;
  CKitComboEdit* m_pEditWnd = nullptr;
  CStringList m_lstItemTexts{10};
  CList<DWORD_PTR, DWORD_PTR> m_lstItemValues{10};
  int m_nWidth = 150;
  int m_nSelected = -1;
  BOOL m_bHorzLayout = TRUE;
  CString m_strFieldText;
  CRect m_rectField{0, 0, 0, 0};
  CRect m_rectDropArrow{0, 0, 0, 0};
  int m_nListHeight = 150;
  BOOL m_bEditHot = FALSE;
  UINT m_nEditMenuId = 0;

  static BOOL m_bFlatLook;

 protected:
  // The lists taken again from the window's items.
  void RefreshListsFromWindow();
  // -1 stands for the current selection: the window's while it exists.
  int CurrentIndex(int iIndex) const;
  void ShowFieldTextIfEmpty(LPCTSTR lpszText);
  // The edit, when there is one, shows the field text.
  void ShowFieldTextInEdit();
  // Both windows destroyed and deleted.
  void DestroyWindows();
  // Invalidates the painted field in the combo box's parent and updates it.
  void RedrawField();
  BOOL IsDisabledNow() const;
  // The other combo-box buttons of the command on every toolbar.
  void GetSiblings(CObList& lstButtons) const;
};

// The edit laid over the field of an editable combo-box button: it tells
// its button of focus, typing and the mouse, posts the command on Enter and
// draws the button's prompt while it is empty and unfocused.
class CKitComboEdit : public CEdit {
 public:
  explicit CKitComboEdit(CKitToolbarComboBoxButton& combo) : m_pOwnerButton(&combo) {}
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CKitToolbarComboBoxButton* m_pOwnerButton;
  BOOL m_bLeaveTracked = FALSE;

 protected:
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnChange();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnPaint();
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// The editable combo box the menu bar may carry: its empty field shows a
// grey prompt, and customize mode cannot edit it.
class CHelpComboBoxButton : public CKitToolbarComboBoxButton {
  DECLARE_SERIAL(CHelpComboBoxButton)
 public:
  CHelpComboBoxButton() : CHelpComboBoxButton(0, 0, nullptr) {}
  CHelpComboBoxButton(UINT uiID, int iWidth, LPCTSTR lpszPrompt);
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CKitToolbarButton& src) override;
  BOOL IsEditable() const override { return FALSE; }
  CString GetPromptText() const override { return m_strPromptText; }

  CString m_strPromptText;
};
