// The "Windows" dialog of an MDI frame: the document windows in a list, to
// activate one, save, close or minimize several, or cascade and tile a
// chosen set.
#pragma once

#include <mfc.h>

class CKitMDIFrameWnd;
class CKitWindowsManagerDlg;

// The dialog's list. Its items reach the list object before the dialog (the
// list box reflects them), so the list hands them to the dialog to draw.
class CKitWindowsList : public CListBox {
 public:
  explicit CKitWindowsList(CKitWindowsManagerDlg& dialog) : m_dialog(dialog) {}
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 private:
  CKitWindowsManagerDlg& m_dialog;
};

class CKitWindowsManagerDlg : public CDialog {
  friend class CKitWindowsList;
 public:
  static constexpr UINT IDD = 16927;
  static constexpr UINT IDC_LIST = 16923, IDC_ACTIVATE = 16920, IDC_SAVE = 16921, IDC_CLOSE = 16922,
                        IDC_CASCADE = 16926, IDC_TILEHORZ = 16924, IDC_TILEVERT = 16928, IDC_MINIMIZE = 16925,
                        IDC_HELPBUTTON = 57670;

  CKitWindowsManagerDlg(CKitMDIFrameWnd* pMDIFrame, BOOL bHelpButton = FALSE);

  CKitWindowsList m_wndList{*this};
  CKitMDIFrameWnd* m_pMDIFrame;
  BOOL m_bShowHelp;
  BOOL m_bMDIActions = TRUE;
  CList<HWND, HWND> m_lstNoClose{10};
  CList<HWND, HWND> m_lstNoSave{10};

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnActivate();
  afx_msg void OnSave();
  afx_msg void OnClose();
  afx_msg void OnCascade();
  afx_msg void OnTileHorz();
  afx_msg void OnTileVert();
  afx_msg void OnMinimize();
  afx_msg void OnSelChange();
  afx_msg void OnHelpButton();
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg LRESULT OnHelpKey(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  void FillWindowList();
  void SelectActive();
  void UpdateButtons();
  void Arrange(UINT message, WPARAM wParam);
  HWND ItemWindow(int iItem) const { return reinterpret_cast<HWND>(m_wndList.GetItemData(iItem)); }
  HWND MDIClient() const;
  void Help();
};
