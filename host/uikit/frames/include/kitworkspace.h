// The application's workspace: one per program. It owns the framework's
// global managers (keyboard, context menus, mouse, user tools, tear-off
// ids), keeps the whole layout of a frame under one registry section, and
// tells archived bar states which version wrote them.
//
//   class CMyApp : public CWinApp, public CKitWorkspace { ... };
//   SetRegistryBase("GUI Settings");
//   InitKeyboardManager();
//   InitContextMenuManager();
#pragma once

#include <mfc.h>

#include "kitworkspacelink.h"

class CKitFrameImpl;
class CKitFrameWnd;
class CKitKeyboardManager;
class CKitContextMenuManager;
class CKitMouseManager;
class CKitUserToolsManager;
class CKitTearOffManager;
class CKitShellManager;

class CKitWorkspace : public CKitWorkspaceLink {
 public:
  explicit CKitWorkspace(BOOL bResourceSmartUpdate = FALSE);
  ~CKitWorkspace() override;
  CKitWorkspace(const CKitWorkspace&) = delete;
  CKitWorkspace& operator=(const CKitWorkspace&) = delete;

  // Managers: each made once; a second call asserts and answers FALSE.
  BOOL InitKeyboardManager();
  BOOL InitContextMenuManager();
  BOOL InitMouseManager();
  BOOL InitUserToolsManager(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast,
                            CRuntimeClass* pToolRTC = nullptr, UINT uArgMenuID = 0, UINT uInitDirMenuID = 0);
  BOOL InitTearOffMenus(LPCTSTR lpszRegEntry, UINT uiCmdFirst, UINT uiCmdLast);
  // The shell manager (folder browsing, item id lists); FALSE also when the
  // program has none to make.
  BOOL InitShellManager();
  CKitKeyboardManager* GetKeyboardManager();
  CKitContextMenuManager* GetContextMenuManager();
  CKitMouseManager* GetMouseManager();
  CKitUserToolsManager* GetUserToolsManager();
  // Made on first use; null when the program has none to make.
  CKitShellManager* GetShellManager();

  LPCTSTR SetRegistryBase(LPCTSTR lpszSectionName = nullptr);
  LPCTSTR GetRegistryBase() const { return m_strRegSection; }
  // The workspace's key path, with the subsection and a backslash after it
  // when one is given.
  CString GetRegSectionPath(LPCTSTR szSectionAdd = "") const;
  // The application profile's section of the platform frame's own dock
  // state: the registry section followed by "\ControlBars".
  CString GetControlBarsProfile() const;

  virtual BOOL LoadState(LPCTSTR lpszSectionName = nullptr, CKitFrameImpl* pFrameImpl = nullptr);
  virtual BOOL CleanState(LPCTSTR lpszSectionName = nullptr);
  virtual BOOL SaveState(LPCTSTR lpszSectionName = nullptr, CKitFrameImpl* pFrameImpl = nullptr);
  virtual BOOL OnViewDoubleClick(CWnd* pWnd, int iViewId);
  virtual BOOL ShowPopupMenu(UINT uiMenuResId, const CPoint& point, CWnd* pWnd);
  virtual BOOL OnContextHelp(CWnd* pWnd, const DWORD dwHelpIDArray[]);
  virtual BOOL OnClosingMainFrame(CKitFrameImpl* pFrameImpl);
  virtual void PreLoadState() {}
  virtual void PostLoadState() {}
  virtual void PreSaveState() {}
  virtual void PostSaveState() {}
  virtual BOOL LoadWindowPlacement(CRect& rectNormalPosition, int& nFlags, int& nShowCmd);
  virtual BOOL StoreWindowPlacement(const CRect& rectNormalPosition, int nFlags, int nShowCmd);
  virtual BOOL ReloadWindowPlacement(CFrameWnd* pFrame);

  // The framework frame forms.
  BOOL LoadState(CKitFrameWnd* pFrame, LPCTSTR lpszSectionName = nullptr);
  BOOL SaveState(CKitFrameWnd* pFrame, LPCTSTR lpszSectionName = nullptr);
  BOOL HasSavedState(LPCTSTR lpszSectionName = nullptr);

  // The version of the layout being loaded: (major << 16) + tens << 8 +
  // units << 4; -1 while none was read.
  int GetDataVersion() const override;
  int GetDataVersionMajor() const { return m_nLoadedMajor; }
  int GetDataVersionMinor() const { return m_nLoadedMinor; }
  BOOL IsTrackingResourceChanges() const override { return m_bResourceSmartUpdate; }

  // Values of the workspace's own sections.
  int GetSectionInt(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, int nDefault = 0);
  CString GetSectionString(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = "");
  BOOL GetSectionBinary(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
  BOOL GetSectionObject(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, CObject& obj);
  BOOL WriteSectionInt(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, int nValue);
  BOOL WriteSectionString(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
  BOOL WriteSectionBinary(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);
  BOOL WriteSectionObject(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, CObject& obj);
  int GetInt(LPCTSTR lpszEntry, int nDefault = 0) { return GetSectionInt("", lpszEntry, nDefault); }
  CString GetString(LPCTSTR lpszEntry, LPCTSTR lpszDefault = "") { return GetSectionString("", lpszEntry, lpszDefault); }
  BOOL GetBinary(LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes) { return GetSectionBinary("", lpszEntry, ppData, pBytes); }
  BOOL GetObject(LPCTSTR lpszEntry, CObject& obj) { return GetSectionObject("", lpszEntry, obj); }
  BOOL WriteInt(LPCTSTR lpszEntry, int nValue) { return WriteSectionInt("", lpszEntry, nValue); }
  BOOL WriteString(LPCTSTR lpszEntry, LPCTSTR lpszValue) { return WriteSectionString("", lpszEntry, lpszValue); }
  BOOL WriteBinary(LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes) { return WriteSectionBinary("", lpszEntry, pData, nBytes); }
  BOOL WriteObject(LPCTSTR lpszEntry, CObject& obj) { return WriteSectionObject("", lpszEntry, obj); }

  BOOL m_bLoadUserToolbars = TRUE;
  CString m_strRegSection{"ZIDWorkspace"};
  BOOL m_bKeyboardManagerAutocreated = FALSE;
  BOOL m_bContextMenuManagerAutocreated = FALSE;
  BOOL m_bMouseManagerAutocreated = FALSE;
  BOOL m_bUserToolsManagerAutoCreated = FALSE;
  BOOL m_bTearOffManagerAutocreated = FALSE;
  BOOL m_bShellManagerAutocreated = FALSE;
  int m_nLoadedMajor = -1;
  int m_nLoadedMinor = -1;
  BOOL m_bForceDockStateLoad = FALSE;
  BOOL m_bLoadSaveFrameBarsOnly = FALSE;
  BOOL m_bSaveState = TRUE;
  BOOL m_bResourceSmartUpdate;
  BOOL m_bForceButtonsTextUpdate = FALSE;
  BOOL m_bReloadWindowPlacement = TRUE;

  // The layout version this program writes.
  static constexpr int kVersionMajor = 8;
  static constexpr int kVersionMinor = 50;
};

// The program's workspace; asserts and answers null when there is none.
CKitWorkspace* KitGetWorkspace();
// The workspace if one exists, without the assertion (framework code that
// works with or without one).
CKitWorkspace* KitGetWorkspaceNoAssert();
// Makes a plain workspace on demand, deleted at exit (KitDeleteDefaultWorkspace);
// FALSE when one exists.
BOOL KitCreateWorkspace(LPCTSTR lpszSectionName = nullptr, BOOL bResourceSmartUpdate = FALSE);
void KitDeleteDefaultWorkspace();
