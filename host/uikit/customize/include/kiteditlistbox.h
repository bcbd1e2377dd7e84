// An editable list for dialogs: a caption strip with the control's text and
// small image buttons (New, Delete, Move Item Up, Move Item Down, and any
// the using code adds, each with an optional accelerator), over a
// one-column list whose labels are edited in place. The base knows the
// strip and the standard actions; the list box adds the list view; the
// in-place editor takes over the list view's label edit.
//
//   m_wndTools.SubclassDlgItem(IDC_TOOLS_LIST, this);
//   m_wndTools.SetStandardButtons();   // New, Delete, Up, Down
//   m_wndTools.AddItem("Notepad", (DWORD)pTool);
#pragma once

#include <mfc.h>

#include "kitcontrols.h"

class CKitButton;
class CKitEditListBase;

// The list view's label edit while it is at work in the list.
class CKitEditListEdit : public CKitEdit {
 public:
  void SetOwnerList(CKitEditListBase* pOwnerList, BOOL bInList = FALSE) {
    m_pOwnerList = pOwnerList;
    m_bInList = bInList;
  }
  // The browse button of the editor was pressed.
  void OnBrowseAction() override;

 protected:
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  DECLARE_MESSAGE_MAP()

 protected:
  BOOL m_bInList = FALSE;
  CKitEditListBase* m_pOwnerList = nullptr;
};

class CKitEditListBase : public CStatic {
 public:
  // The standard buttons: bits and ids.
  enum : UINT { BGS_NEW = 1, BGS_DELETE = 2, BGS_UP = 4, BGS_DOWN = 8 };
  enum : int { IdNew = -11, IdDelete = -12, IdUp = -13, IdDown = -14 };

  CKitEditListBase() = default;
  ~CKitEditListBase() override;

  BOOL SetStandardButtons(UINT uiBtns = BGS_NEW | BGS_DELETE | BGS_UP | BGS_DOWN) {
    return AddStandardButtons(uiBtns);
  }
  BOOL AddStandardButtons(UINT uiButtons);
  BOOL AddCaptionButton(UINT uiImageId, LPCTSTR lpszTooltip = nullptr, WORD wKeyAccelerator = 0,
                        BYTE fVirt = 0, UINT uiButtonID = 0);
  int GetStandardButtonIndex(UINT uiBit) const;
  int GetButtonIndex(UINT uiId) const;
  UINT GetButtonId(int iButton) const;
  int GetButtonCount() const { return static_cast<int>(m_lstCaptionButtons.GetCount()); }
  CKitButton* GetCaptionButton(int iButton) const;
  BOOL EnableCaptionButton(int iButton, BOOL bEnable = TRUE);
  void EnableItemBrowse(BOOL bEnable = TRUE) { m_bItemBrowse = bEnable; }
  void SetGrayedDisabledButtons(BOOL bOn = TRUE) { m_bGrayedDisabledButtons = bOn; }
  const CRect& GetCaptionRect() const { return m_rectCaption; }

  // ---- what a concrete list supplies
  virtual int AddItem(const CString& strText, DWORD dwData = 0, int iIndex = -1) = 0;
  virtual BOOL DeleteItem(int iIndex) = 0;
  virtual int GetItemCount() const = 0;
  virtual int GetSelectedItem() const = 0;
  virtual BOOL SetSelectedItem(int iIndex) = 0;
  virtual CString GetItemText(int iIndex) const = 0;
  virtual BOOL SetItemText(int iIndex, const CString& strText) = 0;
  virtual DWORD GetItemData(int iIndex) const = 0;
  virtual BOOL SetItemData(int iIndex, DWORD dwData) = 0;
  virtual BOOL StartEditItem(int iIndex) = 0;

  // ---- the standard behaviour and the hooks of a using class
  virtual void OnCaptionButton(int iButton);
  virtual void OnListKey(WORD wVKey, BYTE fModifiers);
  // NULL when the edit was cancelled.
  virtual void OnLabelEditEnd(LPCTSTR lpszLabel);
  virtual int GetItemImage(LVITEM* /*pItem*/) const { return -1; }
  virtual void OnSelectionChange() {}
  virtual BOOL CanDeleteItem(int /*iIndex*/) { return TRUE; }
  virtual void OnItemAdded(int /*iIndex*/) {}
  virtual void OnItemRenamed(int /*iIndex*/) {}
  virtual void OnItemMovedUp(int /*iIndex*/) {}
  virtual void OnItemMovedDown(int /*iIndex*/) {}
  virtual void OnBrowseItem() {}
  virtual void AddNewItem();
  virtual HWND GetListWindow() const = 0;

 protected:
  virtual BOOL CreateListControl() = 0;
  virtual void AdjustListColumns() = 0;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PreSubclassWindow() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg UINT OnGetDlgCode();
  afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  void InitControl();
  void LayoutControls();
  // The caption buttons on or off together (while a label is edited).
  void EnableAllButtons(BOOL bEnable);
  // The font the strip and the list use: ours, else the parent's.
  CFont* GetDrawFont();
  // Whether the key with these modifiers is a caption button's accelerator;
  // the button's index, -1 for none.
  int FindButtonByKey(WORD wVKey, BYTE fModifiers) const;
  // The modifier flags of the keyboard now (FCONTROL, FALT, FSHIFT).
  static BYTE CurrentModifiers();

  CList<CKitButton*, CKitButton*> m_lstCaptionButtons;
  CList<DWORD, DWORD> m_lstButtonKeys;
  CMap<int, int, UINT, UINT> m_mapButtonIds;
  CSize m_sizeButton{0, 0};
  CRect m_rectCaption{0, 0, 0, 0};
  UINT m_uiStandardButtons = 0;
  BOOL m_bNewItem = FALSE;
  CFont m_font;
  BOOL m_bItemBrowse = FALSE;
  BOOL m_bGrayedDisabledButtons = FALSE;

 private:
  // Set from PreCreateWindow to WM_CREATE: the set-up then waits for WM_CREATE.
  BOOL m_bCreating = FALSE;
};

class CKitEditListBox : public CKitEditListBase {
 public:
  CKitEditListBox() = default;
  ~CKitEditListBox() override;

  int AddItem(const CString& strText, DWORD dwData = 0, int iIndex = -1) override;
  BOOL DeleteItem(int iIndex) override;
  int GetItemCount() const override;
  int GetSelectedItem() const override;
  BOOL SetSelectedItem(int iIndex) override;
  CString GetItemText(int iIndex) const override;
  BOOL SetItemText(int iIndex, const CString& strText) override;
  DWORD GetItemData(int iIndex) const override;
  BOOL SetItemData(int iIndex, DWORD dwData) override;
  BOOL StartEditItem(int iIndex) override;
  HWND GetListWindow() const override { return m_pWndList != nullptr ? m_pWndList->GetSafeHwnd() : nullptr; }
  CListCtrl* GetListCtrl() const { return m_pWndList; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  BOOL CreateListControl() override;
  void AdjustListColumns() override;
  afx_msg void OnKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 protected:
  CListCtrl* m_pWndList = nullptr;
  CKitEditListEdit m_wndEdit;
  CPoint m_ptClick{-1, -1};

 private:
  friend class CKitEditListView;
  // A key the list view would keep to itself (see CKitEditListView): TRUE when
  // the edit list took it.
  BOOL TakeListKey(UINT message, WORD wVKey);
};
