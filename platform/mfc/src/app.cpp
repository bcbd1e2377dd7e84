// CWinThread's pump and idle passes, CWinApp and the Afx helpers.
#include <mfc/app.h>
#include <mfc/doc.h>
#include "resources.h"
#include <win/closesignals.h>
#include <win/kernel.h>
#include <win/registry.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {
// The CWinThread object of the running thread, one slot per thread. The constructor and
// ThreadEntry fill it, AfxGetThread reads it, and it is emptied when the object dies, ends its
// thread or is started as another thread.
thread_local CWinThread* t_pThread = nullptr;
// Set while AfxBeginThread makes a thread object: it is for the new thread.
thread_local bool t_bMakingWorker = false;
// The first CWinApp constructed; a later one does not displace it. AfxGetApp falls back on it when
// no module application answers.
CWinApp* g_pApp = nullptr;
// Null until AfxSetResourceHandle stores a handle here; while null, AfxGetResourceHandle answers
// with the program's own module handle.
HINSTANCE g_hResource = nullptr;
}  // namespace

// Drops the temporary wrappers of all five handle kinds together. Pointers to such wrappers must
// not be kept across an idle pass or past the end of the thread, since both come through here.
void AFXAPI AfxDeleteTempMaps() {
  CWnd::DeleteTempMap();
  CMenu::DeleteTempMap();
  CGdiObject::DeleteTempMap();
  CDC::DeleteTempMap();
  CImageList::DeleteTempMap();
}

// ================================================================ CWinThread
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() {
  // This is the constructing thread's id until CreateThread replaces it with the new thread's. For
  // an application object it stays, and AfxGetThread compares against it.
  m_nThreadID = ::GetCurrentThreadId();
  // The first object made on a thread becomes that thread's current one; later ones leave it
  // alone. The flag keeps out an object that is about to get a thread of its own.
  if (!t_pThread && !t_bMakingWorker) t_pThread = this;
}
// Does not touch the current-thread slot: the object belongs to the thread that CreateThread will
// start, and ThreadEntry registers it there.
CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}
CWinThread::~CWinThread() {
  if (t_pThread == this) t_pThread = nullptr;
  // Closing the handle does not stop the thread; it gives up this object's reference to it.
  if (m_hThread) ::CloseHandle(m_hThread);
}

// The thread's start: the object is the new thread's own from here on.
DWORD WINAPI CWinThread::ThreadEntry(LPVOID p) {
  auto* self = static_cast<CWinThread*>(p);
  t_pThread = self;
  UINT code;
  // A worker runs its function and nothing else. Without one, the object is a message-loop thread:
  // InitInstance decides whether Run is entered, and a FALSE from it goes straight to
  // ExitInstance.
  if (self->m_pfnThreadProc) {
    code = self->m_pfnThreadProc(self->m_pThreadParams);
  } else if (!self->InitInstance()) {
    code = static_cast<UINT>(self->ExitInstance());
  } else {
    code = static_cast<UINT>(self->Run());
  }
  // The exit code is already in a local, because this call may delete self. Nothing after it may
  // touch the object.
  EndThisThread(TRUE);
  return code;
}

// Must run on the thread that is ending, since the current-thread slot it works on is per thread.
// The slot is emptied before the object is deleted, so it never points to a half-destroyed object.
void PASCAL CWinThread::EndThisThread(BOOL bDelete) {
  // Temporaries made on this thread die with it: nothing else could free them.
  AfxDeleteTempMaps();
  CWinThread* self = t_pThread;
  t_pThread = nullptr;
  if (self && bDelete) self->Delete();
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  // One object stands for one thread: a second call on a started object fails and leaves the
  // running thread alone.
  if (m_hThread) return FALSE;
  // A thread object made here for a worker does not stay this thread's.
  if (t_pThread == this && static_cast<CWinThread*>(g_pApp) != this) t_pThread = nullptr;
  // Made suspended so that the handle and id are in place before the thread
  // can end and delete the object.
  DWORD id = 0;
  HANDLE h = ::CreateThread(lpSecurityAttrs, nStackSize, &CWinThread::ThreadEntry, this,
                            dwCreateFlags | CREATE_SUSPENDED, &id);
  if (!h) return FALSE;
  m_hThread = h;
  m_nThreadID = id;
  // From here the thread may finish and delete this object, so the code uses the local handle and
  // reads no member afterwards.
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(h);
  return TRUE;
}

DWORD CWinThread::ResumeThread() { return m_hThread ? ::ResumeThread(m_hThread) : static_cast<DWORD>(-1); }
DWORD CWinThread::SuspendThread() { return m_hThread ? ::SuspendThread(m_hThread) : static_cast<DWORD>(-1); }
BOOL CWinThread::SetThreadPriority(int nPriority) { return m_hThread && ::SetThreadPriority(m_hThread, nPriority); }
int CWinThread::GetThreadPriority() { return m_hThread ? ::GetThreadPriority(m_hThread) : THREAD_PRIORITY_NORMAL; }

// With m_bAutoDelete off the object survives its thread, and whoever made it must delete it.
void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pfnThreadProc) return nullptr;
  auto* thread = new CWinThread(pfnThreadProc, pParam);
  // Suspended whatever the caller asked, so that the priority is set before the thread runs any
  // code. The caller's own flag then decides whether it is resumed. On failure no thread exists to
  // delete the object, so it is deleted here.
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  // This check is what makes the later static_cast from CObject valid.
  if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  // Raised just around the construction, so that the CWinThread constructor does not make the new
  // object the current one of the calling thread.
  t_bMakingWorker = true;
  CObject* obj = pThreadClass->CreateObject();
  t_bMakingWorker = false;
  auto* thread = static_cast<CWinThread*>(obj);
  if (!thread) return nullptr;
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

// Ends the calling thread from any depth. With bDelete nonzero the current object may be deleted
// before the thread exits; with zero it is left to its owner.
void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete) {
  CWinThread::EndThisThread(bDelete);
  ::ExitThread(nExitCode);
}

BOOL CWinThread::InitInstance() { return FALSE; }
// After Run has taken WM_QUIT, m_msgCur still holds that message, so its wParam is the exit code:
// PostQuitMessage(3) makes Run return 3.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }
CWnd* CWinThread::GetMainWnd() { return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd; }

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  // Mouse moves that do not move and paints would restart idle for ever.
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // Both the message and the position must repeat. A first WM_MOUSEMOVE at (10,10) restarts
    // idle, a second at the same point does not, and one at (11,10) does again.
    if (m_nMsgLast == pMsg->message && m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y) {
      return FALSE;
    }
    m_ptCursorLast = pMsg->pt;
    m_nMsgLast = pMsg->message;
    return TRUE;
  }
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118 /* system timer (caret) */;
}

BOOL CWinThread::OnIdle(LONG lCount) {
  // Work is split over two passes. Count 0 updates command UI and returns TRUE to ask for another
  // pass; count 1 frees the temporaries and returns FALSE, which ends idling.
  if (lCount <= 0) {
    // Command UI of the main window and everything under it, then of the
    // thread's other visible frames.
    CWnd* main = GetMainWnd();
    if (main && main->m_hWnd && main->IsWindowVisible()) {
      main->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
      // The handle is tested again because a handler of the message just sent may have destroyed
      // the window.
      if (main->m_hWnd) main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    // The handles are collected first and the messages sent afterwards, so handlers that open or
    // close windows do not disturb the enumeration.
    std::vector<HWND> tops;
    ::EnumThreadWindows(::GetCurrentThreadId(),
                        [](HWND h, LPARAM lp) -> BOOL {
                          reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
                          return TRUE;
                        },
                        reinterpret_cast<LPARAM>(&tops));
    for (HWND h : tops) {
      CWnd* p = CWnd::FromHandlePermanent(h);
      if (!p || p == main || !p->IsFrameWnd() || !::IsWindowVisible(h)) continue;
      p->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
      // Tests the saved handle rather than p->m_hWnd, since the handler may have destroyed the
      // window and deleted its object with it.
      if (::IsWindow(h)) p->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    return TRUE;
  }
  // Temporary handle objects live until this pass.
  AfxDeleteTempMaps();
  return FALSE;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg) {
  // Walks from the most derived class's map to its bases and stops at the first match, so a
  // derived handler hides a base one for the same message.
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      // A registered message has no constant number, so its entry carries 0xC000 and keeps in nSig
      // the address of the variable that holds the number. A value above AfxSig_thread tells such
      // an address from an ordinary signature code.
      bool match = (e->nMessage == 0xC000 && e->nSig > AfxSig_thread)
                       ? *reinterpret_cast<const UINT*>(e->nSig) == pMsg->message
                       : (e->nSig == AfxSig_thread && e->nMessage == pMsg->message);
      if (!match) continue;
      AFX_CALL call{pMsg->message, pMsg->wParam, pMsg->lParam, 0, 0, nullptr, 0};
      e->pfn(this, call);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  // A message without a window was posted to the thread itself. DispatchMessage has no window
  // procedure to give it to, so the thread's own message map is its one chance of being handled.
  if (!pMsg->hwnd) return DispatchThreadMessageEx(pMsg);
  CWnd* main = GetMainWnd();
  HWND hMain = main ? main->m_hWnd : nullptr;
  if (CWnd::WalkPreTranslateTree(hMain, pMsg)) return TRUE;
  // A window outside the main window's family still lets the main window
  // translate (its accelerators work from a floating palette).
  if (hMain && pMsg->hwnd != hMain && !::IsChild(hMain, pMsg->hwnd)) {
    bool inChain = false;
    // Climbs the owner links. If the main window is among them, it is not asked separately here.
    for (HWND h = pMsg->hwnd; h; h = ::GetWindow(h, GW_OWNER)) {
      if (h == hMain) inChain = true;
    }
    if (!inChain && main->PreTranslateMessage(pMsg)) return TRUE;
  }
  return FALSE;
}

// Takes and handles one message, waiting if the queue is empty; FALSE means WM_QUIT. GetMessage
// has removed that message, so a nested pump passes repostQuit to post it again with the same code
// for the loop around it.
BOOL CWinThread::PumpOne(bool repostQuit) {
  if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) {
    if (repostQuit) ::PostQuitMessage(static_cast<int>(m_msgCur.wParam));
    return FALSE;
  }
  // WM_KICKIDLE taken from the queue serves to wake the loop and is neither translated nor
  // dispatched.
  if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::PumpMessage() { return PumpOne(true); }

int CWinThread::Run() {
  BOOL bIdle = TRUE;
  LONG lIdleCount = 0;
  MSG peek;
  // The application's loop: SIGTERM, SIGINT and SIGHUP close its main window
  // as the close box does, so that the program ends through ExitInstance.
  CWnd* main = GetMainWnd();
  // Signals are tied to the application's own loop, and only if it has a window to close when the
  // loop starts. Other threads' loops leave them alone.
  const bool closeOnSignals = this == static_cast<CWinThread*>(AfxGetApp()) && main && main->m_hWnd;
  if (closeOnSignals) NvCloseOnSignals(main->m_hWnd);
  for (;;) {
    // Idles while the queue is empty and OnIdle asks for more. Once bIdle is FALSE, control falls
    // through to PumpOne, which blocks until a message comes instead of spinning.
    while (bIdle && !::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(lIdleCount++)) bIdle = FALSE;
    }
    do {
      // The outermost loop ends the thread on WM_QUIT: nothing around it to
      // pass the message on to.
      if (!PumpOne(false)) {
        // A signal now finds no loop to close: ExitInstance finishes first.
        int code = ExitInstance();
        if (closeOnSignals) NvStopCloseOnSignals();
        return code;
      }
      // Messages that count as activity restart idling from count 0, so command UI is refreshed
      // once the queue drains. Paints and unmoved mouse moves do not, or idle work could feed
      // itself.
      if (IsIdleMessage(&m_msgCur)) {
        bIdle = TRUE;
        lIdleCount = 0;
      }
    } while (::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

// ================================================================== CWinApp
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
  ON_COMMAND_EX_RANGE(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, OnOpenRecentFile)
END_MESSAGE_MAP()

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI) {
  if (m_pRecentFileList == nullptr) {
    pCmdUI->Enable(FALSE);
    return;
  }
  m_pRecentFileList->UpdateMenu(pCmdUI);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
  if (m_pRecentFileList == nullptr) return FALSE;
  // Menu ids map to list positions by distance from the first: ID_FILE_MRU_FIRST + 2 is index 2.
  // The list may be shorter than the id range, hence the check against GetSize.
  const int index = static_cast<int>(nID - ID_FILE_MRU_FIRST);
  if (index < 0 || index >= m_pRecentFileList->GetSize()) return FALSE;
  // Held in a local string, because opening the document may change the list while the path is
  // still in use.
  const CString path = (*m_pRecentFileList)[index];
  if (path.IsEmpty()) return FALSE;
  // A file that no longer opens leaves the list; the document manager has
  // already said why.
  if (OpenDocumentFile(path) == nullptr) m_pRecentFileList->Remove(index);
  return TRUE;
}

void CWinApp::OnAppExit() {
  // Sent rather than calling for a quit, so leaving by the menu goes through the same WM_CLOSE
  // handling as the close box.
  if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
}

CWinApp::CWinApp(LPCSTR lpszAppName) {
  if (lpszAppName) {
    m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName;
  }
  m_hInstance = ::GetModuleHandle(nullptr);
  if (!g_pApp) g_pApp = this;
}
CWinApp::~CWinApp() {
  if (m_hDevMode) ::GlobalFree(m_hDevMode);
  if (m_hDevNames) ::GlobalFree(m_hDevNames);
  delete m_pRecentFileList;
  NvDeleteDocManager();
  if (g_pApp == this) g_pApp = nullptr;
}

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT) {
  CWnd* owner = GetMainWnd();
  HWND h = owner ? owner->m_hWnd : ::GetActiveWindow();
  // An icon chosen by the caller is kept. Otherwise OK and OK/Cancel boxes get the exclamation
  // mark and Yes/No boxes the question mark; other button sets stay without one.
  if ((nType & MB_ICONMASK) == 0) {
    switch (nType & MB_TYPEMASK) {
      case MB_OK: case MB_OKCANCEL: nType |= MB_ICONEXCLAMATION; break;
      case MB_YESNO: case MB_YESNOCANCEL: nType |= MB_ICONQUESTION; break;
      default: break;
    }
  }
  return ::MessageBox(h, lpszPrompt, AfxGetAppName(), nType);
}

void CWinApp::SetRegistryKey(LPCSTR key) {
  // The string member owns the text and the pointer member refers to it, so the caller's buffer
  // need not outlive the call. The profile name is a copy of the application name as it is now; a
  // later change of that name is not followed.
  m_strRegistryKey = key ? key : "";
  m_pszRegistryKey = m_strRegistryKey;
  m_strProfileName = m_pszAppName ? m_pszAppName : "";
  m_pszProfileName = m_strProfileName;
}

HKEY CWinApp::GetAppRegistryKey() {
  // Without SetRegistryKey there is no place for settings: the read functions then answer their
  // defaults and the write functions return FALSE.
  if (!m_pszRegistryKey || !*m_pszRegistryKey || !m_pszProfileName) return nullptr;
  CString path;
  // With registry key "Vendor" and profile name "Editor" this gives Software\Vendor\Editor under
  // the current user.
  path.Format("Software\\%s\\%s", m_pszRegistryKey, m_pszProfileName);
  HKEY key = nullptr;
  if (::RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

// Opens the section below the application key, creating it if absent, even for a read. The
// application key is closed here; the caller must close the key it receives.
HKEY CWinApp::GetSectionKey(LPCSTR section) {
  HKEY app = GetAppRegistryKey();
  if (!app) return nullptr;
  HKEY key = nullptr;
  LONG rc = ::RegCreateKeyEx(app, section, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  ::RegCloseKey(app);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int nDefault) {
  HKEY key = GetSectionKey(section);
  if (!key) return static_cast<UINT>(nDefault);
  DWORD value = 0, type = 0, size = sizeof(value);
  LONG rc = ::RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  ::RegCloseKey(key);
  // A value of another type counts as absent, and so does one longer than four bytes, because the
  // query fails for lack of room.
  return rc == ERROR_SUCCESS && type == REG_DWORD ? value : static_cast<UINT>(nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int nValue) {
  HKEY key = GetSectionKey(section);
  if (!key) return FALSE;
  DWORD value = static_cast<DWORD>(nValue);
  LONG rc = ::RegSetValueEx(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  ::RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR lpszDefault) {
  HKEY key = GetSectionKey(section);
  if (!key) return lpszDefault;
  DWORD type = 0, size = 0;
  CString out = lpszDefault;
  if (::RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    // The first query gave the size alone. The extra zeroed byte ends the text even if the stored
    // value has no terminator.
    std::vector<char> buf(size + 1, 0);
    if (::RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size) == ERROR_SUCCESS) {
      out = buf.data();
    }
  }
  ::RegCloseKey(key);
  return out;
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
  HKEY key = GetSectionKey(section);
  if (!key) return FALSE;
  LONG rc;
  // A null entry means the whole section. Its own handle is closed first, then the section is
  // deleted by name from the application key.
  if (!entry) {
    ::RegCloseKey(key);
    HKEY app = GetAppRegistryKey();
    rc = app ? ::RegDeleteKey(app, section) : ERROR_INVALID_HANDLE;
    if (app) ::RegCloseKey(app);
    return rc == ERROR_SUCCESS;
  }
  if (!value) {
    rc = ::RegDeleteValue(key, entry);
  } else {
    // The size includes the terminating zero, as REG_SZ data should.
    rc = ::RegSetValueEx(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                         static_cast<DWORD>(strlen(value) + 1));
  }
  ::RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// ==================================================================== Afx*
CWinApp* AFXAPI AfxGetApp() {
  // Code running under a shared object's module state gets that module's application before the
  // program's.
  if (CWinApp* app = nv::mfc::ModuleApp()) return app;
  return g_pApp;
}
CWinThread* AFXAPI AfxGetThread() {
  if (t_pThread) return t_pThread;
  // The application object belongs to the thread that runs it.
  if (g_pApp && g_pApp->m_nThreadID == ::GetCurrentThreadId()) return g_pApp;
  return nullptr;
}
CWnd* AFXAPI AfxGetMainWnd() {
  CWinThread* t = AfxGetThread();
  return t ? t->GetMainWnd() : nullptr;
}
// While a shared object's code runs (its module state), its own handles answer.
HINSTANCE AFXAPI AfxGetInstanceHandle() {
  if (HINSTANCE h = nv::mfc::ModuleInstance()) return h;
  return ::GetModuleHandle(nullptr);
}
HINSTANCE AFXAPI AfxGetResourceHandle() {
  if (HINSTANCE h = nv::mfc::ModuleResource()) return h;
  return g_hResource ? g_hResource : ::GetModuleHandle(nullptr);
}
void AFXAPI AfxSetResourceHandle(HINSTANCE h) {
  // If the module state takes the handle, the program-wide one stays as it was.
  if (!nv::mfc::SetModuleResource(h)) g_hResource = h;
}
LPCSTR AFXAPI AfxGetAppName() {
  return g_pApp && g_pApp->m_pszAppName ? g_pApp->m_pszAppName : "";
}

LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  // One class per combination, named after it, registered once per process.
  // The name answered stays valid for the life of the process (callers keep
  // it in statics): each distinct name is kept once.
  // Never freed: code that runs while the process ends may still use a name.
  static std::mutex& namesLock = *new std::mutex;
  static std::set<std::string>& names = *new std::set<std::string>;
  char buffer[96];
  // Equal arguments give an equal name, which is how a later call finds the class already
  // registered. The longest result, with 64-bit pointers, is about 70 characters and fits the
  // buffer.
  snprintf(buffer, sizeof(buffer), "Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
           static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
  LPCSTR name;
  {
    std::lock_guard<std::mutex> guard(namesLock);
    // Inserting a name already present yields the stored one. Set nodes do not move when others
    // are added, so the pointer remains valid after the lock is released.
    name = names.insert(buffer).first->c_str();
  }
  WNDCLASS wc{};
  if (::GetClassInfo(AfxGetInstanceHandle(), name, &wc)) return name;
  wc.style = nClassStyle;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.hIcon = hIcon;
  wc.lpszClassName = name;
  AfxRegisterClass(&wc);
  return name;
}

BOOL AFXAPI AfxRegisterClass(WNDCLASS* wc) {
  WNDCLASS existing{};
  if (::GetClassInfo(wc->hInstance, wc->lpszClassName, &existing)) return TRUE;
  // Another thread may register the same class between the lookup and this call; that error means
  // the class is there, so it counts as success.
  return ::RegisterClass(wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

int AFXAPI AfxMessageBox(LPCSTR text, UINT nType, UINT nIDHelp) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(text, nType, nIDHelp);
  return ::MessageBox(::GetActiveWindow(), text, "", nType);
}
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  text.LoadString(nIDPrompt);
  // A help id of -1 means none was given, and the prompt's own id stands in for it.
  return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

void AFXAPI AfxFormatStrings(CString& out, LPCSTR format, LPCSTR const* args, int n) {
  out.Empty();
  for (const char* p = format; p && *p; ++p) {
    // Placeholders are %1 to %9. "Save %1?" with "a.txt" gives "Save a.txt?"; a number beyond n,
    // or a null argument, vanishes from the text. Any other percent sign is copied as it is.
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
      int i = p[1] - '1';
      if (i < n && args[i]) out += args[i];
      ++p;
    } else {
      out += *p;
    }
  }
}
void AFXAPI AfxFormatString1(CString& out, UINT nIDS, LPCSTR a) {
  CString format;
  format.LoadString(nIDS);
  AfxFormatStrings(out, format, &a, 1);
}
void AFXAPI AfxFormatString2(CString& out, UINT nIDS, LPCSTR a, LPCSTR b) {
  CString format;
  format.LoadString(nIDS);
  LPCSTR args[2] = {a, b};
  AfxFormatStrings(out, format, args, 2);
}
void AFXAPI AfxPostQuitMessage(int code) { ::PostQuitMessage(code); }
BOOL AFXAPI AfxPumpMessage() {
  // A thread with a CWinThread object pumps through it, so its translation overrides apply. The
  // code below serves threads that have none.
  if (CWinThread* t = AfxGetThread()) return t->PumpMessage();
  MSG msg;
  if (!::GetMessage(&msg, nullptr, 0, 0)) {
    ::PostQuitMessage(static_cast<int>(msg.wParam));
    return FALSE;
  }
  if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  return TRUE;
}

// The modal loop lives here: it is a pump of its own.
int CWnd::RunModalLoop(DWORD dwFlags) {
  BOOL bIdle = TRUE;
  LONG lIdleCount = 0;
  // Showing is put off until the queue first runs empty, and applies only if the window is not
  // visible yet.
  BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND hWndParent = ::GetParent(m_hWnd);
  // Kept in a local because a handler may destroy the window during the loop; IsWindow then still
  // has the handle to test. The object itself must outlive the loop, as its flags are written at
  // the end.
  HWND hWnd = m_hWnd;
  m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
  MSG msg;
  CWinThread* thread = AfxGetThread();
  for (;;) {
    while (bIdle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (bShowIdle) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        bShowIdle = FALSE;
      }
      if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent && lIdleCount == 0) {
        ::SendMessage(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(hWnd));
      }
      // A nonzero answer to WM_KICKIDLE asks for another pass with the next count; zero ends
      // idling until an activity message arrives. MLF_NOKICKIDLE ends it after one pass without
      // sending.
      if ((dwFlags & MLF_NOKICKIDLE) ||
          !::SendMessage(hWnd, WM_KICKIDLE, MSGF_DIALOGBOX, lIdleCount++)) {
        bIdle = FALSE;
      }
      if (!::IsWindow(hWnd) || !ContinueModal()) goto done;
    }
    do {
      if (!::GetMessage(&msg, nullptr, 0, 0)) {
        // Someone quit the program under the modal loop: pass it on.
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        m_nModalResult = -1;
        goto done;
      }
      if (msg.message != WM_KICKIDLE) {
        BOOL translated = thread ? thread->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(hWnd, &msg);
        if (!translated) {
          ::TranslateMessage(&msg);
          ::DispatchMessage(&msg);
        }
      }
      // Checked after each message, before the queue is looked at again, so that a handler that
      // ends the loop or destroys the window stops it at once and later messages are left to the
      // outer loop.
      if (!::IsWindow(hWnd) || !ContinueModal()) goto done;
      if (thread ? thread->IsIdleMessage(&msg) : (msg.message != WM_PAINT && msg.message != WM_MOUSEMOVE)) {
        bIdle = TRUE;
        lIdleCount = 0;
      }
    } while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
done:
  // Every way out passes here, so the window never keeps its modal flags after the loop.
  m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}
