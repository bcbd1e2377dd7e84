// User tools: programs the user lists to start from menus and toolbars,
// each with its arguments, initial folder and menu text, each owning one
// command id of the range the application reserves. The manager keeps the
// list, hands out ids, finds and runs the tool of a command and keeps the
// list in the registry ("Tools").
#pragma once

#include <mfc.h>

#include "kitframesmanagers.h"

class CKitUserTool : public CObject {
  DECLARE_SERIAL(CKitUserTool)
 public:
  CKitUserTool() = default;
  ~CKitUserTool() override;
  CKitUserTool(const CKitUserTool&) = delete;
  CKitUserTool& operator=(const CKitUserTool&) = delete;

  void Serialize(CArchive& ar) override;
  // Starts the program through the shell; FALSE when it did not start.
  virtual BOOL Invoke();
  virtual HICON ReadCommandIcon();
  virtual HICON GetDefaultIcon();
  virtual void FreeIcon();

  void SetCommand(LPCTSTR lpszCmd);
  const CString& GetCommand() const { return m_strCommand; }
  UINT GetCommandId() const { return m_uiCmdId; }
  HICON GetIcon() const { return m_hIcon; }
  void DrawToolIcon(CDC* pDC, const CRect& rectImage) const;
  BOOL CopyIconToClipboard();

  CString m_strLabel;
  CString m_strArguments;
  CString m_strInitialDirectory;

 protected:
  friend class CKitUserToolsManager;
  UINT m_uiCmdId = 0;
  CString m_strCommand;
  HICON m_hIcon = nullptr;
  static HICON m_hDefaultIcon;
};

class CKitUserToolsLink;

class CKitUserToolsManager : public CObject {
 public:
  // The application's manager as the menus reach it, null while it has
  // none: what the frames fill the toolbars' need with (KitInstallFrames).
  static CKitUserToolsLink* Link();
  CKitUserToolsManager();
  // The tools own the commands uiCmdFirst .. uiCmdLast; uiCmdToolsDummy
  // stands for the whole list in menus.
  CKitUserToolsManager(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast,
                       CRuntimeClass* pToolRTC = RUNTIME_CLASS(CKitUserTool), UINT uArgMenuID = 0,
                       UINT uInitDirMenuID = 0);
  ~CKitUserToolsManager() override;
  CKitUserToolsManager(const CKitUserToolsManager&) = delete;
  CKitUserToolsManager& operator=(const CKitUserToolsManager&) = delete;

  BOOL LoadState(LPCTSTR lpszProfileName = nullptr);
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr);
  // A new tool at the end of the list, with the lowest free id; null when
  // the list is full.
  CKitUserTool* CreateNewTool();
  BOOL RemoveTool(CKitUserTool* pTool);
  BOOL MoveToolUp(CKitUserTool* pTool);
  BOOL MoveToolDown(CKitUserTool* pTool);
  // Runs the tool of the command; FALSE when no tool has it or it did not start.
  virtual BOOL InvokeTool(UINT uiCmdId);
  CKitUserTool* FindTool(UINT uiCmdId) const;
  int GetMaxTools() const { return static_cast<int>(m_uiCmdLast - m_uiCmdFirst + 1); }

  const CObList& GetUserTools() const { return m_lstUserTools; }
  BOOL IsUserToolCmd(UINT uiCmdId) const { return uiCmdId >= m_uiCmdFirst && uiCmdId <= m_uiCmdLast; }
  UINT GetToolsEntryCmd() const { return m_uiCmdToolsDummy; }
  const CString& GetFilter() const { return m_strFilter; }
  const CString& GetDefExt() const { return m_strDefExt; }
  UINT GetArgumentsMenu() const { return m_uiArgumentsMenu; }
  UINT GetInitialDirMenu() const { return m_uiInitialDirMenu; }

 protected:
  void DeleteAllTools();

  CObList m_lstUserTools{10};
  const UINT m_uiCmdToolsDummy;
  const UINT m_uiCmdFirst;
  const UINT m_uiCmdLast;
  CRuntimeClass* m_pToolRTC;
  CString m_strFilter;
  CString m_strDefExt;
  const UINT m_uiArgumentsMenu;
  const UINT m_uiInitialDirMenu;
};
