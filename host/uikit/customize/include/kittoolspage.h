// The customization sheet's "Tools" page: the user tools manager's external
// tools in an edit list (New, Delete, Up, Down, labels edited in place),
// the selected tool's command, arguments and initial folder below it, and
// two optional menu buttons that type macro texts into the last two. Every
// change goes straight into the manager's tool objects.
#pragma once

#include <mfc.h>

#include "kiteditlistbox.h"
#include "kitmenubutton.h"

class CKitToolsPage;
class CKitToolbarCustomize;
class CKitUserTool;

// The tool labels; each item's data is its tool's command id.
class CToolsList : public CKitEditListBox {
 public:
  explicit CToolsList(CKitToolsPage* pPage) : m_pPage(pPage) {}

  void OnSelectionChange() override;
  BOOL CanDeleteItem(int iIndex) override;
  void OnItemAdded(int iIndex) override;
  void OnItemRenamed(int iIndex) override;
  void OnItemMovedUp(int iIndex) override;
  void OnItemMovedDown(int iIndex) override;

  CKitToolsPage* m_pPage;
};

class CKitToolsPage : public CPropertyPage {
 public:
  enum { IDD = 16928 };
  CKitToolsPage();
  ~CKitToolsPage() override;

  // A new tool from the manager; null (after telling the user) when the
  // list is full.
  CKitUserTool* CreateTool();
  void OnSelectTool(CKitUserTool* pTool);
  void UpdateSelectedTool();
  void EnableControls();

  CKitUserTool* GetSelectedTool() const { return m_pSelTool; }
  CToolsList& GetToolsList() { return m_wndToolsList; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnKillActive() override;
  afx_msg void OnBrowseCommand();
  afx_msg void OnArgumentsOptions();
  afx_msg void OnInitialDirectoryOptions();
  afx_msg void OnUpdateTool();
  DECLARE_MESSAGE_MAP()

  // Types the macro text the menu button's choice names into the edit.
  void TypeMacro(CKitMenuButton& button, CEdit& edit);
  // Writes the three texts into the edits. Their change notices are the
  // page's own then, not the user's: taken as edits they would copy the
  // fields still showing the previous tool into the new one.
  void ShowTexts();

  CKitMenuButton m_btnInitialDirMenu;
  CKitMenuButton m_btnArgumentsMenu;
  CEdit m_wndArgumentsEdit;
  CEdit m_wndInitialDirEdit;
  CEdit m_wndCommandEdit;
  CButton m_wndBrowseButton;
  CToolsList m_wndToolsList;
  CString m_strCommand;
  CString m_strArguments;
  CString m_strInitialDirectory;
  CKitUserTool* m_pSelTool = nullptr;
  CKitToolbarCustomize* m_pParentSheet = nullptr;
  CMenu m_menuArguments;
  CMenu m_menuInitialDir;
  BOOL m_bShowingTexts = FALSE;
};
