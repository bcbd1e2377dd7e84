// The keyboard manager: the user's shortcut tables (one per multi-document
// template and one of the main frame), kept in the registry and put back at
// start-up, and the key texts menus and tooltips show beside a command.
//
//   CString text;
//   if (CKitKeyboardManager::FindDefaultAccelerator(ID_FILE_OPEN, text, frame, TRUE)) ...   // "Ctrl+O"
//
// The state is process-wide: one manager, two caches of copied tables (the
// main frame's and the last other frame's) and the show-all switch.
#pragma once

#include <mfc.h>

#include "kitframesmanagers.h"

#include "kitkeyboardlink.h"

class CMultiDocTemplate;

class CKitKeyboardManager : public CObject {
 public:
  CKitKeyboardManager();
  ~CKitKeyboardManager() override;
  CKitKeyboardManager(const CKitKeyboardManager&) = delete;
  CKitKeyboardManager& operator=(const CKitKeyboardManager&) = delete;

  BOOL LoadState(LPCTSTR lpszProfileName = nullptr, CFrameWnd* pDefaultFrame = nullptr);
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr, CFrameWnd* pDefaultFrame = nullptr);
  // Installs a table built from the records (the Keyboard page after each change).
  BOOL UpdateAccelTable(CMultiDocTemplate* pTemplate, LPACCEL lpAccel, int nSize, CFrameWnd* pDefaultFrame = nullptr);
  BOOL UpdateAccelTable(CMultiDocTemplate* pTemplate, HACCEL hAccelNew, CFrameWnd* pDefaultFrame = nullptr) {
    return SetAccelTable(pTemplate, hAccelNew, pDefaultFrame);
  }
  // The template's table (then no frame) or the frame's (the main window
  // without one) becomes hAccelNew; the old table is destroyed.
  BOOL SetAccelTable(CMultiDocTemplate* pTemplate, HACCEL hAccelNew, CFrameWnd* pDefaultFrame);
  // The resources' tables again, for every template and the main frame.
  void ResetAll();
  BOOL SaveAccelTable(LPCTSTR lpszPath, int nId, HACCEL hAccel);
  BOOL LoadAccelTable(LPCTSTR lpszPath, int nId, HACCEL& hAccel);

  static BOOL FindDefaultAccelerator(UINT uiCmd, CString& str, CFrameWnd* pWndFrame, BOOL bIsDefaultFrame);
  static BOOL IsKeyHandled(WORD nKey, BYTE fVirt, CFrameWnd* pWndFrame, BOOL bIsDefaultFrame);
  static BOOL IsKeyPrintable(UINT nChar);
  static UINT TranslateCharToUpper(UINT nChar);
  static void ShowAllAccelerators(BOOL bShowAll = TRUE, LPCTSTR lpszDelimiter = nullptr);
  static BOOL IsShowAllAccelerators() { return m_bAllAccelerators; }
  static void CleanUp();

  // A copy of one accelerator table, refreshed only when the table changes.
  struct AccelCache {
    LPACCEL pAccel = nullptr;
    int nCount = 0;
    HACCEL hSource = nullptr;
  };
  static void RefreshAccelCache(AccelCache& cache, HACCEL hAccel);

  // The application's manager as the toolbars reach it (KitInstallFrames
  // fills KitToolbarsNeeds::keyboardManager with it), null while it has none.
  static CKitKeyboardLink* Link();

 private:
  // What the toolbars reach through their seam.
  class ToolbarsLink : public CKitKeyboardLink {
   public:
    BOOL FindDefaultAccelerator(UINT uiCmd, CString& str, CFrameWnd* pWndFrame, BOOL bIsDefaultFrame) override {
      return CKitKeyboardManager::FindDefaultAccelerator(uiCmd, str, pWndFrame, bIsDefaultFrame);
    }
    BOOL IsKeyPrintable(UINT nChar) override { return CKitKeyboardManager::IsKeyPrintable(nChar); }
    UINT TranslateCharToUpper(UINT nChar) override { return CKitKeyboardManager::TranslateCharToUpper(nChar); }
  };
  ToolbarsLink m_link;

  // Calls fn(template) for every multi-document template with a table,
  // then answers the main frame (the given one, else the main window) when
  // it has a table.
  template <typename Fn>
  static CFrameWnd* WalkTables(CFrameWnd* pDefaultFrame, Fn fn);

  static AccelCache m_mainCache;
  static AccelCache m_childCache;
  static BOOL m_bAllAccelerators;
  static CString m_strDelimiter;
};

// The display text of one accelerator ("Ctrl+Shift+F1").
class CKitKeyHelper : public CObject {
 public:
  CKitKeyHelper() = default;
  explicit CKitKeyHelper(LPACCEL lpAccel) : m_lpAccel(lpAccel) {}

  void Format(CString& str) const;
  static void AddVirtKeyStr(CString& str, UINT uiVirtKey, BOOL bLast = FALSE);

 private:
  LPACCEL m_lpAccel = nullptr;
};
