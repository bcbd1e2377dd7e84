// Threads and the application: the message pump with idle processing and
// pre-translation, and the Afx* helpers.
#pragma once

#include <mfc/appsupport.h>
#include <mfc/wnd.h>
#include <win/commdlg.h>

class CDC;
class CDocManager;
class CPrintDialog;
class CDocTemplate;
class CDocument;

// A worker's body: its answer is the thread's exit code.
typedef UINT(AFX_CDECL* AFX_THREADPROC)(LPVOID);

class NVAPI CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  // An object made on a thread that has none becomes that thread's object;
  // one that then starts a thread of its own (CreateThread) hands that
  // place back and takes the new thread's.
  CWinThread();
  // A worker running pfnThreadProc(pParam) in place of InitInstance and Run.
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  // Starts the thread (CREATE_SUSPENDED: waits for ResumeThread). On the new
  // thread: the procedure, or InitInstance then Run (ExitInstance when
  // InitInstance fails); then the thread's temporary handle objects go, and
  // with m_bAutoDelete the object too.
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
  DWORD ResumeThread();
  DWORD SuspendThread();
  BOOL SetThreadPriority(int nPriority);
  int GetThreadPriority();
  operator HANDLE() const { return m_hThread; }
  // Deletes the object when m_bAutoDelete says so (the end of its thread).
  virtual void Delete();

  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;

  // The end of a thread started here, on that thread: its temporary handle
  // objects go, it has no thread object any more, and the object is deleted
  // when bDelete and m_bAutoDelete say so.
  static void PASCAL EndThisThread(BOOL bDelete);

  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  MSG m_msgCur{};

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The pump: idle passes while the queue is empty, then one message.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // One message through pre-translation and dispatch. FALSE on WM_QUIT,
  // which is posted again so the loop around this one ends too.
  virtual BOOL PumpMessage();
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual CWnd* GetMainWnd();
  // Thread messages to this object's map; TRUE when an entry took it.
  BOOL DispatchThreadMessageEx(MSG* pMsg);

 protected:
  POINT m_ptCursorLast{-1, -1};
  UINT m_nMsgLast = 0;
  // The loop body shared by Run and nested pumps.
  BOOL PumpOne(bool repostQuit);
  static DWORD WINAPI ThreadEntry(LPVOID pThread);
};

class NVAPI CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;

  LPCSTR m_pszAppName = nullptr;
  LPCSTR m_pszExeName = nullptr;
  LPCSTR m_pszRegistryKey = nullptr;
  LPCSTR m_pszProfileName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;

  virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);
  void SetRegistryKey(LPCSTR lpszRegistryKey);
  UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
  CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
  BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
  // HKEY_CURRENT_USER\Software\<registry key>\<profile name>; null without a key.
  HKEY GetAppRegistryKey();
  HKEY GetSectionKey(LPCSTR lpszSection);

  // ---- Binary profile entries, registry trees, recent files, command line.
  // The bytes of GetProfileBinary are the caller's (delete[]).
  BOOL GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
  BOOL WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes);
  LONG DelRegTree(HKEY hParentKey, const CString& strKeyName);
  // Reads the recent file list ("Recent File List", File1..FileN).
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  void SaveStdProfileSettings();
  virtual void AddToRecentFileList(LPCSTR lpszPathName);
  // What a program was started with; acting on it (new or open document,
  // registration) is ProcessShellCommand's, with the document templates.
  void ParseCommandLine(CCommandLineInfo& rCmdInfo, int argc, const char* const* argv);
  virtual void DoWaitCursor(int nCode);
  CRecentFileList* m_pRecentFileList = nullptr;
  UINT m_nNumPreviewPages = 0;
  // Documents: the templates, File New and File Open, and the recent list a
  // saved or opened document's path goes to.
  CDocManager* m_pDocManager = nullptr;
  void AddDocTemplate(CDocTemplate* pTemplate);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL bEndSession);
  int GetOpenDocumentCount();
  afx_msg void OnFileNew();
  afx_msg void OnFileOpen();
  // File Exit: closes the main window as its close box does, so a document
  // that is not saved is asked about first.
  afx_msg void OnAppExit();
  // The recent files on the File menu (from the placeholder item on), and
  // opening one of them; a file that no longer opens leaves the list.
  afx_msg void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
  afx_msg BOOL OnOpenRecentFile(UINT nID);
  // The application's printer settings (global blocks of a DEVMODE and a DEVNAMES; null until
  // the first print or setup, which take the defaults). Print Setup changes them; every print
  // dialog and preview starts from them.
  HGLOBAL m_hDevMode = nullptr;
  HGLOBAL m_hDevNames = nullptr;
  afx_msg void OnFilePrintSetup();
  virtual INT_PTR DoPrintDialog(CPrintDialog* pPD);
  BOOL GetPrinterDeviceDefaults(PRINTDLG* pPrintDlg);
  // Takes new settings (freeing the old ones when bFreeOld).
  void SelectPrinter(HGLOBAL hDevNames, HGLOBAL hDevMode, BOOL bFreeOld = TRUE);
  BOOL CreatePrinterDC(CDC& dc);
  // Acts on a parsed command line: a new document, the named file, or nothing.
  // FALSE tells the program to end (a file that does not open, no main
  // window after File New, registration requests, printing from the command
  // line).
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
  // Documents opened from the file manager come as a file name on the command
  // line (there is no shell conversation to start).
  void EnableShellOpen();
  void RegisterShellFileTypes(BOOL bCompat = FALSE);
  // Frees the document manager and its templates (the destructor does too).
  void NvDeleteDocManager();

 private:
  CString m_strRegistryKey;
  CString m_strProfileName;
  CString m_strAppName;

  DECLARE_MESSAGE_MAP()
};

// Starts a worker running pfnThreadProc(pParam), or a thread of the class
// (made with CreateObject; its InitInstance and Run). Null when the object or
// the thread cannot be made. With m_bAutoDelete (the default) the object is
// gone once the thread ends; CREATE_SUSPENDED lets the caller change that
// first.
NVAPI CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                                        int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                        DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
NVAPI CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                                        UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                        LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// From a thread started here: ends it now with the same cleanup as a return
// (the object is deleted when bDelete and m_bAutoDelete say so).
[[noreturn]] NVAPI void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);

NVAPI CWinApp* AFXAPI AfxGetApp();
NVAPI CWinThread* AFXAPI AfxGetThread();
NVAPI CWnd* AFXAPI AfxGetMainWnd();
NVAPI HINSTANCE AFXAPI AfxGetInstanceHandle();
NVAPI HINSTANCE AFXAPI AfxGetResourceHandle();
NVAPI void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
NVAPI LPCSTR AFXAPI AfxGetAppName();
NVAPI LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                                        HICON hIcon = nullptr);
NVAPI BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass);
NVAPI int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
NVAPI int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
NVAPI void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
NVAPI void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2);
// %1 and %2 of a format replaced.
NVAPI void AFXAPI AfxFormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString);
NVAPI void AFXAPI AfxPostQuitMessage(int nExitCode);
NVAPI BOOL AFXAPI AfxPumpMessage();
// Frees the calling thread's temporary handle objects (windows, menus, GDI
// objects, DCs, image lists).
NVAPI void AFXAPI AfxDeleteTempMaps();
