// The customization sheet. It is also the catalogue of commands that every
// customization page lists: named categories of command buttons, built from
// the frame's menus, toolbar resources and the application's calls, plus the
// category "All Commands" that holds every command of every category. The
// catalogue needs no window: the frame implementation builds a sheet only to
// look command names up and deletes it again.
//
//   CKitToolbarCustomize* sheet = new CKitToolbarCustomize(pFrame, TRUE, 0x1F);
//   sheet->AddToolBar("Standard", IDR_MAINFRAME);
//   sheet->Create();
#pragma once

#include <mfc.h>

#include "kitbutton.h"
#include "kittoolbar.h"

class CKitToolbarButton;
class CKitCustomizePage;
class CKitToolbarsPage;
class CKitMousePage;
class CKitKeyboardPage;
class CKitMenuPage;
class CKitOptionsPage;
class CKitToolsPage;
class CKitUserTool;

class CKitToolbarCustomize : public CPropertySheet, public CKitCustomizeSheetLink {
  DECLARE_DYNAMIC(CKitToolbarCustomize)
 public:
  // Option bits (GetFlags).
  enum : UINT {
    OptMenuShadows = 0x0001,
    OptTextLabels = 0x0002,
    OptLook2000 = 0x0004,
    OptMenuAnimation = 0x0008,
    OptNoHelp = 0x0010,
    OptContextHelp = 0x0020,
    OptUnused = 0x0040,
    OptNoTools = 0x0080,
    OptKeepMenuAmpersands = 0x0100,
    OptNoLargeIcons = 0x0200,
  };

  CKitToolbarCustomize(CFrameWnd* pWndParentFrame, BOOL bAutoSetFromMenus = FALSE, UINT uiFlags = 0x1F,
                       CList<CRuntimeClass*, CRuntimeClass*>* plistCustomPages = nullptr);
  ~CKitToolbarCustomize() override;
  CKitToolbarCustomize(const CKitToolbarCustomize&) = delete;
  CKitToolbarCustomize& operator=(const CKitToolbarCustomize&) = delete;

  // ---- the catalogue
  void AddButton(LPCTSTR lpszCategory, const CKitToolbarButton& button, int iInsertAfter = -1);
  void AddButton(UINT uiCategoryId, const CKitToolbarButton& button, int iInsertAfter = -1);
  // The button's former index in the category, -1 when the category or the
  // command is missing. With the string id (UINT)-1 every category loses the
  // command and the answer is 0.
  int RemoveButton(LPCTSTR lpszCategory, UINT uiCmdId);
  int RemoveButton(UINT uiCategoryId, UINT uiCmdId);
  void ReplaceButton(UINT uiCmd, const CKitToolbarButton& button);
  BOOL AddToolBar(LPCTSTR lpszCategory, UINT uiToolbarResId);
  BOOL AddToolBar(UINT uiCategoryId, UINT uiToolbarResId);
  BOOL AddMenu(UINT uiMenuResId);
  BOOL RenameCategory(LPCTSTR lpszCategoryOld, LPCTSTR lpszCategoryNew);
  BOOL SetUserCategory(LPCTSTR lpszCategory);
  // The text of the command in "All Commands"; null when it is not there.
  LPCTSTR GetCommandName(UINT uiCmd) const;
  void FillCategoriesComboBox(CComboBox& wndCategory, BOOL bAddEmpty = TRUE) const {
    FillCategoryCombo(wndCategory, bAddEmpty);
  }
  void FillCategoryCombo(CComboBox& wndCategory, BOOL bAddEmpty = TRUE) const;
  void FillCategoryList(CListBox& wndCategory, BOOL bAddEmpty = TRUE) const;
  static int CountSameName(LPCTSTR lpszName, const CObList& lstButtons);

  // Lets the Toolbars page create, rename and delete user-defined toolbars.
  void AllowUserToolbars(BOOL bAllow = TRUE);
  // A toolbar was shown or hidden while the sheet is open.
  void ShowToolBar(CKitToolBar* pToolBar, BOOL bShow) override;

  UINT GetFlags() const { return m_uiOptions; }
  const CString& GetAllCommandsCategory() const { return m_strAllCommandsCategory; }
  // The buttons of a category; null when there is no such category.
  const CObList* GetCategoryButtons(LPCTSTR lpszCategory) const;
  const CStringList& GetCategoryOrder() const { return m_lstCategoryOrder; }
  CFrameWnd* GetParentFrame() const { return m_pFrame; }

  // ---- the sheet's own virtual operations
  virtual void FillCommandList(CListBox& wndCommandsList) const;
  // The Tools page's hooks: its dialog is ready; the selected tool is about
  // to change and has changed (either may be null).
  virtual void OnToolsPageInit() {}
  virtual void OnBeforeToolChange(CKitUserTool* /*pSelTool*/) {}
  virtual void OnAfterToolChange(CKitUserTool* /*pSelTool*/) {}
  // Asked before the Tools page is left and before the sheet closes; FALSE
  // keeps the user on the Tools page.
  virtual BOOL ValidateTools(const CObList& /*lstTools*/) { return TRUE; }
  // Asked before the Keyboard page assigns a key; FALSE cancels it.
  virtual BOOL OnBeforeKeyAssign(LPACCEL /*lpAccel*/) { return TRUE; }
  // Creates the modeless window and turns customize mode on.
  virtual BOOL Create();
  // Runs the image editor on the bitmap; TRUE when it ended with OK.
  virtual BOOL EditButtonImage(CWnd* pParent, CBitmap& bitmap, int nBitsPerPixel);

  // The sheet whose window is open, null while none is.
  static CKitToolbarCustomize* GetOpenSheet() { return s_pOpenSheet; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  // Brings the Close button back and gives the Help button its picture.
  void OnInitSheet();
  void SetFrameCustomizeMode(BOOL bCustomizeMode);
  BOOL OnHelpRequest(HELPINFO* pHelpInfo);
  void OnContextMenuRequest(CWnd* pWnd);

  void AddMenuItems(const CMenu* pMenu, BOOL bPopupButtons, LPCTSTR lpszCategory, LPCTSTR lpszPath);
  void BuildFromFrameMenus();
  void AddUserToolButtons(LPCTSTR lpszCategory);
  // The category a string resource names.
  static CString CategoryName(UINT uiCategoryId);

  CMap<CString, LPCTSTR, CObList*, CObList*> m_mapCategories{10};
  CStringList m_lstCategoryOrder{10};
  CString m_strAllCommandsCategory;
  CFrameWnd* m_pFrame;
  BOOL m_bMenusToCategories;
  UINT m_uiOptions;
  BOOL m_bKeepMenuAmpersands;
  CKitCustomizePage* m_pCommandsPage = nullptr;
  CKitToolbarsPage* m_pToolbarsPage = nullptr;
  CKitKeyboardPage* m_pKeyboardPage = nullptr;
  CKitMenuPage* m_pMenuPage = nullptr;
  CKitMousePage* m_pMousePage = nullptr;
  CKitOptionsPage* m_pOptionsPage = nullptr;
  CKitToolsPage* m_pToolsPage = nullptr;  // none with OptNoTools
  CList<CPropertyPage*, CPropertyPage*> m_lstExtraPages;
  CKitButton m_btnHelp;

  static CKitToolbarCustomize* s_pOpenSheet;
};
