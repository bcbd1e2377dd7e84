// The workspace: the global managers and the saved layout of a frame.
#include "kitworkspace.h"

#include <fcntl.h>

#include <string>
#include <vector>


#include "kitcommandmanager.h"
#include "kitcontextmenu.h"
#include "kitdockmanager.h"
#include "kitframeimpl.h"
#include "kitframewnd.h"
#include "kitkeyboardmanager.h"
#include "kitmousemanager.h"
#include "kitrebar.h"
#include "kitregistry.h"
#include "kitshellmanager.h"
#include "kittearoffmanager.h"
#include "kittoolbar.h"
#include "kittoolbarbutton.h"
#include "kittoolbarimages.h"
#include "kitusertools.h"

namespace {

// The one workspace of the process. The constructor sets it and the destructor clears it, so a
// workspace the application declares itself is found here just like one made by
// KitCreateWorkspace.
CKitWorkspace* g_pWorkspace = nullptr;
// TRUE while g_pWorkspace was made by KitCreateWorkspace and so belongs to this unit.
// KitDeleteDefaultWorkspace deletes nothing while this is FALSE, which keeps it away from a
// workspace that the application owns.
BOOL g_bWorkspaceAutocreated = FALSE;

// Deletes a workspace made on demand when the process ends.
struct DefaultWorkspaceCleaner {
  // Runs during static destruction. It does nothing when the workspace is already gone or belongs
  // to the application, so an earlier explicit call to KitDeleteDefaultWorkspace does no harm.
  ~DefaultWorkspaceCleaner() { KitDeleteDefaultWorkspace(); }
} g_defaultWorkspaceCleaner;

// The arguments the process was started with.
std::vector<std::string> ProcessArguments() {
  // Stays empty when the file cannot be opened. ReloadWindowPlacement then skips the command line
  // parsing altogether.
  std::vector<std::string> args;
  HANDLE file = ::CreateFile("/proc/self/cmdline", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return args;
  std::string all;
  // Files under /proc report no useful size, so the text is gathered in chunks until a read
  // returns nothing. An argument may be cut between two chunks, which is why the splitting waits
  // for the whole text.
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) all.append(buffer, read);
  ::CloseHandle(file);
  size_t start = 0;
  while (start < all.size()) {
    // The arguments are separated by NUL bytes. "a\0\0b\0" gives "a", an empty argument and "b":
    // an empty one in the middle is kept, while the final NUL moves start to the end of the text
    // and ends the loop without adding another.
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace

CKitWorkspace* KitGetWorkspace() {
  // Callers that may run before a workspace exists or after it has gone use
  // KitGetWorkspaceNoAssert and test for null.
  ASSERT(g_pWorkspace != nullptr);
  return g_pWorkspace;
}

CKitWorkspace* KitGetWorkspaceNoAssert() { return g_pWorkspace; }

BOOL KitCreateWorkspace(LPCTSTR lpszSectionName, BOOL bResourceSmartUpdate) {
  // An existing workspace is left alone, whoever made it, and lpszSectionName is then not applied
  // to it.
  if (g_pWorkspace != nullptr) return FALSE;
  auto* workspace = new CKitWorkspace(bResourceSmartUpdate);
  // Must follow the construction: the constructor registers the object in g_pWorkspace and sets
  // this flag to FALSE. Set any earlier, the flag would be lost and KitDeleteDefaultWorkspace
  // would never delete the object.
  g_bWorkspaceAutocreated = TRUE;
  if (lpszSectionName != nullptr) workspace->SetRegistryBase(lpszSectionName);
  return TRUE;
}

void KitDeleteDefaultWorkspace() {
  if (g_pWorkspace != nullptr && g_bWorkspaceAutocreated) {
    delete g_pWorkspace;
    g_pWorkspace = nullptr;
    g_bWorkspaceAutocreated = FALSE;
  }
}

CKitWorkspace::CKitWorkspace(BOOL bResourceSmartUpdate) : m_bResourceSmartUpdate(bResourceSmartUpdate) {
  ASSERT(g_pWorkspace == nullptr);
  // Registration happens here, not in KitCreateWorkspace, so that a workspace or derived object
  // built directly by the application is registered too. The flag starts as FALSE, meaning the
  // application owns it.
  g_pWorkspace = this;
  g_bWorkspaceAutocreated = FALSE;
}

CKitWorkspace::~CKitWorkspace() {
  ASSERT(g_pWorkspace == this);
  // Cleared before the managers are deleted, so code that runs in their destructors and asks for
  // the workspace gets null and not a half-destroyed object.
  if (g_pWorkspace == this) g_pWorkspace = nullptr;
  // Each manager this workspace made goes with it (the managers' own
  // destructors clear their global pointers).
  if (m_bKeyboardManagerAutocreated && KitGetFramesManagers().pKeyboardManager != nullptr) delete KitGetFramesManagers().pKeyboardManager;
  // The flag tells that this workspace made the manager; one the application made has no flag set
  // here and is left to its owner. The null test covers a manager that was already deleted
  // elsewhere and cleared its pointer.
  if (m_bContextMenuManagerAutocreated && KitGetFramesManagers().pContextMenuManager != nullptr) delete KitGetFramesManagers().pContextMenuManager;
  if (m_bMouseManagerAutocreated && KitGetFramesManagers().pMouseManager != nullptr) delete KitGetFramesManagers().pMouseManager;
  if (m_bUserToolsManagerAutoCreated && KitGetFramesManagers().pUserToolsManager != nullptr) delete KitGetFramesManagers().pUserToolsManager;
  if (m_bTearOffManagerAutocreated && KitGetFramesManagers().pTearOffManager != nullptr) delete KitGetFramesManagers().pTearOffManager;
  if (m_bShellManagerAutocreated && g_pShellManager != nullptr) delete g_pShellManager;
}

// ---- managers ----------------------------------------------------------------

BOOL CKitWorkspace::InitKeyboardManager() {
  // A second manager is refused and the existing one stays in use, whether this workspace or the
  // application made it. The autocreated flag is not touched, so ownership does not change either.
  if (KitGetFramesManagers().pKeyboardManager != nullptr) {
    ASSERT(FALSE);
    return FALSE;
  }
  // The result of new is dropped on purpose: GetKeyboardManager reads the manager back from
  // KitGetFramesManagers(), so the constructor has to register the object there. The context menu,
  // mouse and user tools managers depend on the same rule.
  new CKitKeyboardManager;
  m_bKeyboardManagerAutocreated = TRUE;
  return TRUE;
}

BOOL CKitWorkspace::InitContextMenuManager() {
  if (KitGetFramesManagers().pContextMenuManager != nullptr) {
    ASSERT(FALSE);
    return FALSE;
  }
  new CKitContextMenuManager;
  m_bContextMenuManagerAutocreated = TRUE;
  return TRUE;
}

BOOL CKitWorkspace::InitMouseManager() {
  if (KitGetFramesManagers().pMouseManager != nullptr) {
    ASSERT(FALSE);
    return FALSE;
  }
  new CKitMouseManager;
  m_bMouseManagerAutocreated = TRUE;
  return TRUE;
}

BOOL CKitWorkspace::InitUserToolsManager(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast,
                                         CRuntimeClass* pToolRTC, UINT uArgMenuID, UINT uInitDirMenuID) {
  if (KitGetFramesManagers().pUserToolsManager != nullptr) {
    ASSERT(FALSE);
    return FALSE;
  }
  // The command range and menu ids have no defaults that could be chosen here, so this manager has
  // to be set up by an explicit call and is not made on demand.
  new CKitUserToolsManager(uiCmdToolsDummy, uiCmdFirst, uiCmdLast, pToolRTC, uArgMenuID, uInitDirMenuID);
  m_bUserToolsManagerAutoCreated = TRUE;
  return TRUE;
}

BOOL CKitWorkspace::InitTearOffMenus(LPCTSTR lpszRegEntry, UINT uiCmdFirst, UINT uiCmdLast) {
  if (KitGetFramesManagers().pTearOffManager != nullptr) {
    ASSERT(FALSE);
    return FALSE;
  }
  // Here the pointer is stored by hand, before Initialize runs. The manager stays registered and
  // owned by the workspace whatever Initialize returns, so a second call to InitTearOffMenus is
  // refused even after a failed first one.
  KitGetFramesManagers().pTearOffManager = new CKitTearOffManager;
  m_bTearOffManagerAutocreated = TRUE;
  return KitGetFramesManagers().pTearOffManager->Initialize(lpszRegEntry, uiCmdFirst, uiCmdLast);
}

CKitKeyboardManager* CKitWorkspace::GetKeyboardManager() {
  // Made on first use. LoadState and SaveState look at the global pointer instead of calling this,
  // so a manager that nobody has asked for is neither created nor stored by them.
  if (KitGetFramesManagers().pKeyboardManager == nullptr) InitKeyboardManager();
  return KitGetFramesManagers().pKeyboardManager;
}

CKitContextMenuManager* CKitWorkspace::GetContextMenuManager() {
  if (KitGetFramesManagers().pContextMenuManager == nullptr) InitContextMenuManager();
  return KitGetFramesManagers().pContextMenuManager;
}

CKitMouseManager* CKitWorkspace::GetMouseManager() {
  if (KitGetFramesManagers().pMouseManager == nullptr) InitMouseManager();
  return KitGetFramesManagers().pMouseManager;
}

// Returns null until InitUserToolsManager has been called, unlike the getters above, which create
// their manager.
CKitUserToolsManager* CKitWorkspace::GetUserToolsManager() { return KitGetFramesManagers().pUserToolsManager; }

BOOL CKitWorkspace::InitShellManager() {
  if (g_pShellManager != nullptr) {
    ASSERT(FALSE);
    return FALSE;
  }
  new CKitShellManager;  // the manager makes itself the process's one
  m_bShellManagerAutocreated = TRUE;
  return TRUE;
}

CKitShellManager* CKitWorkspace::GetShellManager() {
  if (g_pShellManager == nullptr) InitShellManager();
  return g_pShellManager;
}

// ---- section and paths ----------------------------------------------------------

LPCTSTR CKitWorkspace::SetRegistryBase(LPCTSTR lpszSectionName) {
  // Null clears the section name here, while in LoadState, SaveState, CleanState and HasSavedState
  // null means keeping the current one. The returned pointer is the member's own text and must not
  // be used after the section changes again.
  m_strRegSection = lpszSectionName != nullptr ? lpszSectionName : "";
  return m_strRegSection;
}

CString CKitWorkspace::GetRegSectionPath(LPCTSTR szSectionAdd) const {
  // The callers append key names straight to the result, so it has to end with a backslash. A
  // subsection "Tools" adds "Tools\" to the base path; null or an empty string gives the base path
  // itself.
  CString path = MakeRegistryPath(m_strRegSection, nullptr);
  if (szSectionAdd != nullptr && szSectionAdd[0] != '\0') {
    path += szSectionAdd;
    path += "\\";
  }
  return path;
}

// This is a section name for the application's profile, not a full registry path like the one from
// GetRegSectionPath, because CDockState loads and saves itself through the profile.
CString CKitWorkspace::GetControlBarsProfile() const { return m_strRegSection + "\\ControlBars"; }

int CKitWorkspace::GetDataVersion() const {
  // Either part still at -1 means that no version is known, and -1 is passed on as the answer.
  if (m_nLoadedMajor == -1 || m_nLoadedMinor == -1) return -1;
  // The minor version is packed as two hexadecimal digits above the lowest one. For 9.12 the tens
  // give 0x100 and the units 0x20, so the result is 0x90120. For 8.5 the units 0x50 are shifted
  // once more to 0x500, giving 0x80500, the same as for 8.50. Versions packed this way compare
  // correctly as plain integers.
  const int tens = (m_nLoadedMinor / 10) << 8;
  int units = (m_nLoadedMinor % 10) << 4;
  // A single-digit minor counts as tens: 8.5 is 8.50.
  if (tens == 0) units <<= 4;
  return (m_nLoadedMajor << 16) + tens + units;
}

// ---- loading and saving -------------------------------------------------------

BOOL CKitWorkspace::LoadState(LPCTSTR lpszSectionName, CKitFrameImpl* pFrameImpl) {
  // The name is kept, so a later SaveState, CleanState or OnClosingMainFrame with a null section
  // works on the same place.
  if (lpszSectionName != nullptr) m_strRegSection = lpszSectionName;
  const CString path = GetRegSectionPath();
  PreLoadState();
  // The version is read before any bar or manager, because GetDataVersion has to describe the
  // stored data while they load. The result is ignored: without a version key the load goes on
  // with the numbers held so far.
  KitLoadRegistryState(path + "ZIDControlBarVersion\\", [this](CKitRegistry& reg) {
    reg.Read("Major", m_nLoadedMajor);
    reg.Read("Minor", m_nLoadedMinor);
    return TRUE;
  });
  CKitToolBar::LoadParameters(path);
  CKitCommandManager::GetCommandManager()->LoadState(path);
  BOOL resourceChanged = FALSE;
  // Remembered even when it is not changed, so that the restore after the managers have loaded
  // puts back the caller's setting and not a fixed value.
  const BOOL publish = CKitToolbarButton::m_bPublishImages;
  if (m_bResourceSmartUpdate) CKitToolbarButton::m_bPublishImages = FALSE;

  CFrameWnd* frame = pFrameImpl != nullptr ? pFrameImpl->m_pFrame : nullptr;
  if (pFrameImpl != nullptr) {
    // Bars are restored one after another without a layout in between.
    if (frame != nullptr && frame->GetSafeHwnd() != nullptr) CKitRebarState::LoadState(path, frame);
    // The former value is put back afterwards instead of FALSE, so a load that runs inside
    // somebody else's suspended layout does not end that suspension too early.
    const BOOL restoring = CKitDockManager::m_bLayoutSuspended;
    CKitDockManager::m_bLayoutSuspended = TRUE;
    // GetNext moves pos on before any of the checks, so each continue goes to the next toolbar and
    // cannot loop on the same one.
    for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos != nullptr;) {
      auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
      // The list can hold toolbars without a window. FromHandlePermanent gives null for those,
      // which differs from the toolbar, so one test skips both a missing window and a handle that
      // belongs to another object.
      if (toolbar == nullptr || CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) != toolbar) continue;
      if (m_bLoadSaveFrameBarsOnly && toolbar->GetTopLevelFrame() != frame) continue;
      // A floating toolbar stays where the user left it this run.
      if (toolbar->IsFloating()) continue;
      toolbar->LoadState(path, -1, static_cast<UINT>(-1));
      if (toolbar->IsResourceChanged()) resourceChanged = TRUE;
    }
    // User toolbars and tear-off menus are loaded while the layout is still suspended and before
    // any dock state is applied, so the docking below comes after both.
    if (m_bLoadUserToolbars) pFrameImpl->LoadUserToolbars();
    pFrameImpl->LoadTearOffMenus();
    CKitDockManager::m_bLayoutSuspended = restoring;
    // The platform frame's own bars, kept through the application's profile.
    CDockState dockState;
    // The dock state is read first and applied only after the checks, since IsDockStateValid has
    // to compare it with the frame's present bars.
    dockState.LoadState(GetControlBarsProfile());
    // m_bForceDockStateLoad overrules the validity check but not the version check: while the
    // version is still unknown, the docking the program has set up is left as it is.
    if ((m_bForceDockStateLoad || pFrameImpl->IsDockStateValid(dockState)) && m_nLoadedMajor != -1 &&
        m_nLoadedMinor != -1) {
      pFrameImpl->LoadDockState(path);
      pFrameImpl->SetDockState(dockState);
    }
    // The frame is placed after its bars are restored and docked.
    if (m_bReloadWindowPlacement && frame != nullptr && frame->GetSafeHwnd() != nullptr) ReloadWindowPlacement(frame);
  }

  // Managers are loaded only if they exist by now, so a program that wants their stored settings
  // must initialise them before it calls LoadState.
  if (KitGetFramesManagers().pMouseManager != nullptr) KitGetFramesManagers().pMouseManager->LoadState(path);
  if (KitGetFramesManagers().pContextMenuManager != nullptr) KitGetFramesManagers().pContextMenuManager->LoadState(path);
  if (KitGetFramesManagers().pKeyboardManager != nullptr) KitGetFramesManagers().pKeyboardManager->LoadState(path, frame);
  if (KitGetFramesManagers().pUserToolsManager != nullptr) KitGetFramesManagers().pUserToolsManager->LoadState(path);

  // Put back after the managers have loaded and before the texts are updated, so everything from
  // here on runs with the caller's setting.
  if (m_bResourceSmartUpdate) CKitToolbarButton::m_bPublishImages = publish;
  // The button texts are refreshed when the program forces it, or when smart update is on and at
  // least one loaded toolbar reported a changed resource. Floating toolbars were not loaded above,
  // but they are refreshed here as well.
  if (m_bForceButtonsTextUpdate || (m_bResourceSmartUpdate && resourceChanged)) {
    for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos != nullptr;) {
      auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
      if (toolbar != nullptr && CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) == toolbar)
        toolbar->UpdateButtonTexts();
    }
    if (frame != nullptr && frame->GetSafeHwnd() != nullptr) frame->RecalcLayout();
  }
  PostLoadState();
  // From now on the state in memory has the present form, whatever version it was read from. This
  // comes after PostLoadState, so an override can still ask GetDataVersion for the version that
  // was loaded.
  m_nLoadedMajor = kVersionMajor;
  m_nLoadedMinor = kVersionMinor;
  if (frame != nullptr && frame->GetSafeHwnd() != nullptr && frame->IsZoomed())
    frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  return TRUE;
}

BOOL CKitWorkspace::SaveState(LPCTSTR lpszSectionName, CKitFrameImpl* pFrameImpl) {
  // With saving turned off nothing changes, not even the section name.
  if (!m_bSaveState) return FALSE;
  if (lpszSectionName != nullptr) m_strRegSection = lpszSectionName;
  const CString path = GetRegSectionPath();
  // Archives are written in the form the version key below names, also when
  // no layout was loaded before: a form of their own would be misread at
  // the next load.
  const int loadedMajor = m_nLoadedMajor, loadedMinor = m_nLoadedMinor;
  // Set before PreSaveState, so that an override writing its own data also sees the present
  // version in GetDataVersion.
  m_nLoadedMajor = kVersionMajor;
  m_nLoadedMinor = kVersionMinor;
  PreSaveState();
  KitSaveRegistryState(path + "ZIDControlBarVersion\\", [](CKitRegistry& reg) {
    return reg.Write("Major", kVersionMajor) && reg.Write("Minor", kVersionMinor);
  });
  CKitToolBar::SaveParameters(path);
  CKitCommandManager::GetCommandManager()->SaveState(path);
  CFrameWnd* frame = pFrameImpl != nullptr ? pFrameImpl->m_pFrame : nullptr;
  if (pFrameImpl != nullptr) {
    if (frame != nullptr && frame->GetSafeHwnd() != nullptr) {
      CDockState dockState;
      frame->GetDockState(dockState);
      // Goes to the profile section that LoadState reads it from, while SaveDockState below writes
      // under the registry path.
      dockState.SaveState(GetControlBarsProfile());
    }
    pFrameImpl->SaveDockState(path);
    // The same filter as in LoadState with one difference: floating toolbars are saved too,
    // although LoadState does not load into a toolbar that is floating at that moment.
    for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos != nullptr;) {
      auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
      if (toolbar == nullptr || CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) != toolbar) continue;
      if (m_bLoadSaveFrameBarsOnly && toolbar->GetTopLevelFrame() != frame) continue;
      toolbar->SaveState(path, -1, static_cast<UINT>(-1));
    }
    pFrameImpl->SaveUserToolbars(m_bLoadSaveFrameBarsOnly);
    pFrameImpl->SaveTearOffMenus(m_bLoadSaveFrameBarsOnly);
    if (frame != nullptr && frame->GetSafeHwnd() != nullptr) CKitRebarState::SaveState(path, frame);
    pFrameImpl->StoreWindowPlacement();
  }
  // The user's own button images go to their file with the layout.
  if (CKitToolBarImages* images = CKitToolBar::GetUserImages()) images->Save();
  if (KitGetFramesManagers().pMouseManager != nullptr) KitGetFramesManagers().pMouseManager->SaveState(path);
  if (KitGetFramesManagers().pContextMenuManager != nullptr) KitGetFramesManagers().pContextMenuManager->SaveState(path);
  if (KitGetFramesManagers().pKeyboardManager != nullptr) KitGetFramesManagers().pKeyboardManager->SaveState(path, frame);
  if (KitGetFramesManagers().pUserToolsManager != nullptr) KitGetFramesManagers().pUserToolsManager->SaveState(path);
  PostSaveState();
  // Saving must not change what GetDataVersion answers: if nothing was loaded before, it is -1
  // again. The TRUE that follows means that saving was turned on and ran to its end; the results
  // of the single writes are not collected.
  m_nLoadedMajor = loadedMajor;
  m_nLoadedMinor = loadedMinor;
  return TRUE;
}

BOOL CKitWorkspace::LoadState(CKitFrameWnd* pFrame, LPCTSTR lpszSectionName) {
  ASSERT(pFrame != nullptr);
  // The null test repeats the assertion for builds in which ASSERT does nothing.
  return pFrame != nullptr && LoadState(lpszSectionName, pFrame->GetFrameImpl());
}

BOOL CKitWorkspace::SaveState(CKitFrameWnd* pFrame, LPCTSTR lpszSectionName) {
  ASSERT(pFrame != nullptr);
  return pFrame != nullptr && SaveState(lpszSectionName, pFrame->GetFrameImpl());
}

BOOL CKitWorkspace::CleanState(LPCTSTR lpszSectionName) {
  // The section stays selected after the deletion, so a following SaveState with a null name
  // writes to the place just emptied.
  if (lpszSectionName != nullptr) m_strRegSection = lpszSectionName;
  return KitDeleteRegistryState(GetRegSectionPath());
}

BOOL CKitWorkspace::HasSavedState(LPCTSTR lpszSectionName) {
  if (lpszSectionName != nullptr) m_strRegSection = lpszSectionName;
  // The callback reads no value: it is enough that the version key, which SaveState writes, can be
  // opened. Asking with a name also makes that section the current one for later calls.
  return KitLoadRegistryState(GetRegSectionPath() + "ZIDControlBarVersion\\", [](CKitRegistry&) { return TRUE; });
}

// A null section name keeps the section chosen by the last load, save or SetRegistryBase.
BOOL CKitWorkspace::OnClosingMainFrame(CKitFrameImpl* pFrameImpl) { return SaveState(nullptr, pFrameImpl); }

// ---- window placement ---------------------------------------------------------

BOOL CKitWorkspace::LoadWindowPlacement(CRect& rectNormalPosition, int& nFlags, int& nShowCmd) {
  return KitLoadRegistryState(GetRegSectionPath() + "WindowPlacement\\", [&](CKitRegistry& reg) {
    // Reading stops at the first value that fails, so the arguments may be partly filled when the
    // result is FALSE. A caller must use them only after TRUE, as ReloadWindowPlacement does.
    return reg.Read("MainWindowRect", rectNormalPosition) && reg.Read("Flags", nFlags) && reg.Read("ShowCmd", nShowCmd);
  });
}

BOOL CKitWorkspace::StoreWindowPlacement(const CRect& rectNormalPosition, int nFlags, int nShowCmd) {
  return KitSaveRegistryState(GetRegSectionPath() + "WindowPlacement\\", [&](CKitRegistry& reg) {
    return reg.Write("MainWindowRect", rectNormalPosition) && reg.Write("Flags", nFlags) && reg.Write("ShowCmd", nShowCmd);
  });
}

BOOL CKitWorkspace::ReloadWindowPlacement(CFrameWnd* pFrame) {
  ASSERT(pFrame != nullptr && pFrame->GetSafeHwnd() != nullptr);
  if (pFrame == nullptr || pFrame->GetSafeHwnd() == nullptr) return FALSE;
  // A program started by a container or an automation client is placed by
  // them.
  CCommandLineInfo info;
  std::vector<std::string> args = ProcessArguments();
  // These pointers refer to the strings in args, so args must stay alive and unchanged until the
  // parsing is done.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  if (!argv.empty()) AfxParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
  if (info.m_bRunEmbedded || info.m_bRunAutomated) return FALSE;

  CRect rect;
  int flags = 0;
  int showCmd = SW_SHOWNORMAL;
  if (!LoadWindowPlacement(rect, flags, showCmd)) return FALSE;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  // The present placement is fetched first so that the minimised and maximised positions keep
  // valid values; just the normal rectangle and the show command are replaced.
  if (!pFrame->GetWindowPlacement(&wp)) return FALSE;
  CRect work;
  ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // A WINDOWPLACEMENT rectangle counts from the corner of the work area, not of the screen. With a
  // 60 pixel bar at the top of the screen, a stored top of 100 becomes 40.
  rect.OffsetRect(-work.left, -work.top);
  wp.rcNormalPosition = rect;
  wp.showCmd = static_cast<UINT>(showCmd);
  return pFrame->SetWindowPlacement(&wp);
}

// ---- commands -------------------------------------------------------------------

BOOL CKitWorkspace::OnViewDoubleClick(CWnd* pWnd, int iViewId) {
  if (KitGetFramesManagers().pMouseManager == nullptr) {
    ASSERT(FALSE);
    return FALSE;
  }
  // Both 0 and -1 stand for "no command assigned" and end in a beep. The mouse manager must exist
  // already; it is not made on demand here.
  const UINT cmd = KitGetFramesManagers().pMouseManager->GetViewDblClickCommand(iViewId);
  if (cmd == 0 || cmd == static_cast<UINT>(-1)) {
    ::MessageBeep(static_cast<UINT>(-1));
    return FALSE;
  }
  // User tools are asked first. The command is sent to a window only when no tool took it,
  // otherwise it would be carried out twice.
  if (KitGetFramesManagers().pUserToolsManager != nullptr && KitGetFramesManagers().pUserToolsManager->InvokeTool(cmd)) return TRUE;
  // Without a view the command goes to the application's main window. TRUE tells that a command
  // was assigned, even if there was no window to send it to.
  CWnd* target = pWnd != nullptr ? KitGetTopLevelFrame(pWnd) : (AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr);
  if (target != nullptr && target->GetSafeHwnd() != nullptr) target->SendMessage(WM_COMMAND, cmd, 0);
  return TRUE;
}

BOOL CKitWorkspace::ShowPopupMenu(UINT uiMenuResId, const CPoint& point, CWnd* pWnd) {
  if (KitGetFramesManagers().pContextMenuManager == nullptr) {
    ASSERT(FALSE);
    return FALSE;
  }
  // The manager is not created here, so InitContextMenuManager or GetContextMenuManager must have
  // been called before.
  return KitGetFramesManagers().pContextMenuManager->ShowPopupMenu(uiMenuResId, point.x, point.y, pWnd, FALSE, FALSE);
}

BOOL CKitWorkspace::OnContextHelp(CWnd* /*pWnd*/, const DWORD /*dwHelpIDArray*/[]) {
  // There is no help viewer on this platform: the request shows nothing.
  return FALSE;
}

// ---- section values ---------------------------------------------------------------

int CKitWorkspace::GetSectionInt(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, int nDefault) {
  ASSERT(lpszSubSection != nullptr && lpszEntry != nullptr);
  // The value starts as the default and the result of the load is ignored, so an entry that was
  // never read comes back as nDefault.
  int value = nDefault;
  KitLoadRegistryState(GetRegSectionPath(lpszSubSection), [&](CKitRegistry& reg) { return reg.Read(lpszEntry, value); });
  return value;
}

CString CKitWorkspace::GetSectionString(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  ASSERT(lpszSubSection != nullptr && lpszEntry != nullptr && lpszDefault != nullptr);
  CString value(lpszDefault);
  KitLoadRegistryState(GetRegSectionPath(lpszSubSection), [&](CKitRegistry& reg) { return reg.Read(lpszEntry, value); });
  return value;
}

BOOL CKitWorkspace::GetSectionBinary(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes) {
  ASSERT(lpszSubSection != nullptr && lpszEntry != nullptr);
  // There is no default for binary data or objects, so the caller has to check the result before
  // using what was read.
  return KitLoadRegistryState(GetRegSectionPath(lpszSubSection),
                              [&](CKitRegistry& reg) { return reg.Read(lpszEntry, ppData, pBytes); });
}

BOOL CKitWorkspace::GetSectionObject(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, CObject& obj) {
  ASSERT(lpszSubSection != nullptr && lpszEntry != nullptr);
  return KitLoadRegistryState(GetRegSectionPath(lpszSubSection),
                              [&](CKitRegistry& reg) { return reg.Read(lpszEntry, obj); });
}

BOOL CKitWorkspace::WriteSectionInt(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, int nValue) {
  ASSERT(lpszSubSection != nullptr && lpszEntry != nullptr);
  // The subsection lies under the current section name. A name changed by SetRegistryBase or
  // LoadState between writing and reading makes GetSectionInt look in another place.
  return KitSaveRegistryState(GetRegSectionPath(lpszSubSection),
                              [&](CKitRegistry& reg) { return reg.Write(lpszEntry, nValue); });
}

BOOL CKitWorkspace::WriteSectionString(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  ASSERT(lpszSubSection != nullptr && lpszEntry != nullptr);
  return KitSaveRegistryState(GetRegSectionPath(lpszSubSection),
                              [&](CKitRegistry& reg) { return reg.Write(lpszEntry, lpszValue); });
}

BOOL CKitWorkspace::WriteSectionBinary(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes) {
  ASSERT(lpszSubSection != nullptr && lpszEntry != nullptr);
  return KitSaveRegistryState(GetRegSectionPath(lpszSubSection),
                              [&](CKitRegistry& reg) { return reg.Write(lpszEntry, pData, nBytes); });
}

BOOL CKitWorkspace::WriteSectionObject(LPCTSTR lpszSubSection, LPCTSTR lpszEntry, CObject& obj) {
  ASSERT(lpszSubSection != nullptr && lpszEntry != nullptr);
  // The counterpart of GetSectionObject: both must be given the same subsection and entry, and the
  // object has to write what it later expects to read.
  return KitSaveRegistryState(GetRegSectionPath(lpszSubSection),
                              [&](CKitRegistry& reg) { return reg.Write(lpszEntry, obj); });
}
