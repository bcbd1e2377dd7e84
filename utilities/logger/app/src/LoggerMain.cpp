// The Logger program: the application object starts COM, checks for the
// client library, claims its profile, reads its settings and view schemes,
// opens its mailslot members, starts the intake thread with the add-ins, and
// opens the single-document window over the list view.
//
//   norvale-logger [file.lgr] [/Embedding]
#include <mfc.h>
#include <mfc/olecontainer.h>
#include <mfc/olemodule.h>
#include <win/kernel.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "logger/AddInHost.h"
#include "logger/AsyncGlobalComm.h"
#include "logger/DataView.h"
#include "logger/EventStore.h"
#include "logger/LgrFile.h"
#include "logger/ListDialogs.h"
#include "logger/LogIntake.h"
#include "logger/LoggerAppCore.h"
#include "logger/LoggerIds.h"
#include "logger/LoggerNeeds.h"
#include "logger/LoggerNetworkControl.h"
#include "logger/LoggerProfile.h"
#include "logger/MainFrame.h"
#include "logger/PelDebugDoc.h"
#include "logger/ProfilePerInstance.h"
#include "logger/SaveAndClear.h"
#include "logger/SettingsDlg.h"
#include "logger/StringPool.h"
#include "logger/ViewSchemes.h"

namespace {

class CLoggerApp : public CWinApp,
                   public CLoggerAppCore,
                   public IProfileStore,
                   public IEventStoreHost,
                   public INetCommandTarget {
 public:
  CLoggerApp() : CWinApp("Logger") {}

  BOOL InitInstance() override;
  int ExitInstance() override;

  // The registry profile of this instance, for the criteria and the view.
  int GetProfileInt(const char* section, const char* key, int defaultValue) override {
    return static_cast<int>(CWinApp::GetProfileInt(section, key, defaultValue));
  }
  bool WriteProfileInt(const char* section, const char* key, int value) override {
    return CWinApp::WriteProfileInt(section, key, value) != FALSE;
  }
  std::string GetProfileString(const char* section, const char* key, const char* defaultValue) override {
    return std::string(CWinApp::GetProfileString(section, key, defaultValue));
  }
  bool WriteProfileString(const char* section, const char* key, const char* value) override {
    return CWinApp::WriteProfileString(section, key, value) != FALSE;
  }

  // What the store asks of the program.
  // Called on the intake thread: the view is reached by its handle, which
  // stays safe to post to after the window is gone.
  void PostViewMessage(UINT message, WPARAM wParam) override {
    if (HWND view = m_viewWindow.load()) ::PostMessage(view, message, wParam, 0);
  }
  void SendCriticalCommand(const std::string& text, const std::string& file, int line, int autoSaveFile) override {
    m_network.SendCriticalEvent(text.c_str(), file.c_str(), line, autoSaveFile);
  }
  void DebugOutput(const std::string& text) override { ::OutputDebugString(text.c_str()); }

  // What the peers' commands act on: this program's frame, schemes, document and
  // save-and-clear. A save needs the list view, which exists with the window.
  HWND GetFrameWindow() override { return m_mainWindow; }
  CViewSchemeList* GetSchemes() override { return m_schemes.get(); }
  CSaveAndClear* GetSaveAndClear() override { return &m_saveAndClear; }
  bool HasListView() override { return CDataView::GetView() != nullptr; }
  bool SaveLogCopy(const std::string& path) override { return m_doc->SavePrefixCopy(path, 0) >= 0; }
  // A peer's SaveLog without a path: every event into the next file of the series.
  void SaveAndClearAll() override { RunSaveAndClear(0); }

  // The save-and-clear step, for the store's trigger (with the count) and for a
  // peer (0: all). A file written joins the recent files; the first failure is
  // told to the user, with the file and why, and holds the automatic saves.
  void RunSaveAndClear(DWORD count) {
    std::string saved, why;
    const CSaveAndClear::StepResult result = m_saveAndClear.Step(
        CEventStore::Instance(), count,
        [&](const std::string& path, DWORD first, DWORD& written) {
          const long n = m_doc->SavePrefixCopy(path, first, &why);
          written = n < 0 ? 0 : static_cast<DWORD>(n);
          return n >= 0;
        },
        [] {
          if (CDataView* v = CDataView::GetView()) v->Refresh(true);
        },
        &saved);
    if (result == CSaveAndClear::StepResult::Saved) {
      AddToRecentFileList(saved.c_str());
    } else if (result == CSaveAndClear::StepResult::Failed) {
      AfxMessageBox((CPelDebugDoc::SaveFailureText(m_saveAndClear.GetSeriesFileName(), why) +
                     "\n\nAuto Save and Clear keeps the events in the log and saves no more until its settings are "
                     "set again or a save succeeds.")
                        .c_str(),
                    MB_ICONEXCLAMATION);
    }
  }

  // The settings dialog over a copy of the current scheme; the editor link's
  // settings come back on OK, and the port panes are rebuilt.
  afx_msg void OnSettings() {
    CSettingsDlg dlg({this, m_schemes.get(), m_intake ? &m_intake->m_wndIntake : nullptr, &m_profile}, m_pMainWnd);
    dlg.m_scheme = m_schemes->m_current;
    dlg.m_editorChoice = m_settings.useRemoteEditor ? 1 : 0;
    dlg.m_computer = m_settings.remoteComputerName.c_str();
    if (dlg.DoModal() != IDOK) return;
    m_settings.useRemoteEditor = dlg.m_editorChoice == 1 ? 1 : 0;
    m_settings.remoteComputerName = std::string(dlg.m_computer);
    if (m_mainWindow) ::PostMessage(m_mainWindow, WM_LOGGER_PORTS_CHANGED, 0, 0);
  }
  // The dialog's values are the ones kept for the next start (a peer's are not).
  afx_msg void OnAutoSaveAndClear() {
    if (!EditSaveAndClear(m_saveAndClear, m_pMainWnd)) return;
    m_settings.saveAndClearCount = static_cast<int>(m_saveAndClear.m_count.load());
    m_settings.saveAndClearFolder = m_saveAndClear.m_folder;
    m_settings.saveAndClearPrefix = m_saveAndClear.m_prefix;
  }
  afx_msg void OnUpdateAutoSaveAndClear(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_saveAndClear.m_active ? 1 : 0); }
  afx_msg void OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
  }
  DECLARE_MESSAGE_MAP()

 private:
  CProfilePerInstance m_instance;
  CLoggerProfile m_profile{this};
  std::unique_ptr<CViewSchemeList> m_schemes;
  CSaveAndClear m_saveAndClear;
  CLogToFile m_logToFile;
  std::unique_ptr<CLogDocumentCore> m_doc;
  CLoggerNetworkControl m_network;
  CAsyncGlobalComm m_info;
  std::unique_ptr<CMyThread> m_intake;
  std::unique_ptr<CAddInHost> m_host;
  std::string m_profileName;
  std::atomic<HWND> m_viewWindow{nullptr};
};

BEGIN_MESSAGE_MAP(CLoggerApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_AUTO_SAVE_AND_CLEAR, OnAutoSaveAndClear)
  ON_COMMAND(ID_SETTINGS, OnSettings)
  ON_UPDATE_COMMAND_UI(ID_AUTO_SAVE_AND_CLEAR, OnUpdateAutoSaveAndClear)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

int g_argc = 0;
char** g_argv = nullptr;

BOOL CLoggerApp::InitInstance() {
  NvRegisterControlClasses();
  // The client library other programs log with must be there beside us.
  CheckClientLibrary();
  AfxOleInit();
  // The add-ins' event sinks keep the program running while they are held.
  m_onModuleLock = [](bool lock) {
    if (lock)
      AfxOleLockApp();
    else
      AfxOleUnlockApp();
  };
  SetRegistryKey("Norvale");
  m_profileName = m_instance.Claim("norvale-logger", "Logger");
  m_pszProfileName = m_profileName.c_str();
  SetProfile(m_profileName, m_instance.GetInstance());
  LoadGeneralSettings();
  CEventStore& store = CEventStore::Instance();
  store.SetBaseId(m_settings.baseId);

  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo, g_argc, g_argv);
  // Started for COM: no window, no intake, no mailslots.
  if (cmdInfo.m_bRunEmbedded || cmdInfo.m_bRunAutomated) return TRUE;

  LoadStdProfileSettings(10);
  m_schemes = std::make_unique<CViewSchemeList>(m_profile);
  CViewScheme& current = m_schemes->m_current;
  current.Load(m_profile, nullptr, nullptr);
  m_schemes->m_previous = current;
  m_schemes->LoadSchemeList(nullptr);
  for (int i = 0; i < m_schemes->GetSchemeCount(); ++i)
    if (CViewScheme::IsEqual(*m_schemes->GetScheme(i), current)) {
      current.m_name = m_schemes->GetScheme(i)->m_name;
      break;
    }
  m_schemes->TraceFlagsFromViewFilter();
  m_saveAndClear.Configure(false, static_cast<DWORD>(m_settings.saveAndClearCount), m_settings.saveAndClearFolder,
                           m_settings.saveAndClearPrefix);

  store.SetViewScheme(&current);
  store.SetSaveAndClear(&m_saveAndClear);
  store.SetLogToFile(&m_logToFile);
  store.SetHost(this);
  m_doc = std::make_unique<CLogDocumentCore>(store, *m_schemes, m_logToFile);

  m_network.SetTarget(this);
  m_network.OpenControl("Logger", 1);
  m_info.Open("Info", "Logger", 1);

  m_intake = std::make_unique<CMyThread>(store, *this);
  m_host = std::make_unique<CAddInHost>(store, *this, *m_intake);
  m_intake->Start();

  // The main frame's class: the arrow, the window colour and the program's icon.
  CMainFrame::s_windowClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                                  reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                                                  ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME)));

  DataViewContext view;
  view.store = &store;
  view.schemes = m_schemes.get();
  view.profile = &m_profile;
  view.app = this;
  view.series = &m_saveAndClear;
  view.saveAndClear = [this] { RunSaveAndClear(m_saveAndClear.m_count.load()); };
  CDataView::SetContext(view);
  CPelDebugDoc::SetContext({m_doc.get(), &m_logToFile});
  CMainFrame::SetContext({&store, this, m_schemes.get(), &m_saveAndClear, &m_profile, &m_logToFile});

  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPelDebugDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CDataView)));
  EnableShellOpen();
  RegisterShellFileTypes(TRUE);
  if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen) {
    // The window first, over an empty log, then the file. A file that cannot be
    // opened is named, with what is wrong with it, over the window, and the
    // Logger goes on with the empty log: ending would lose the events it has
    // taken meanwhile.
    OnFileNew();
    if (m_pMainWnd) {
      // The bars show their state before a message can hold the start up.
      m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
      m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
      OpenDocumentFile(cmdInfo.m_strFileName);
    }
  } else if (!ProcessShellCommand(cmdInfo)) {
    return FALSE;
  }
  if (!m_pMainWnd) return FALSE;
  m_mainWindow = m_pMainWnd->GetSafeHwnd();
  // The view's handle first: from the moment events are taken, their notices
  // must reach it.
  if (CDataView* v = CDataView::GetView()) {
    m_viewWindow = v->GetSafeHwnd();
    m_host->SetListView(v->GetSafeHwnd());
  }
  // The events held since the intake started go to the store now, behind the
  // opened file's.
  m_intake->m_wndIntake.SetListViewExists(true);
  CheckLoggerNeeds(
      {&store, m_schemes.get(), this, m_intake.get(), &m_network, m_host.get(), dynamic_cast<CMainFrame*>(m_pMainWnd)});
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  ::PostMessage(m_mainWindow, WM_LOGGER_PORTS_CHANGED, 0, 0);
  return TRUE;
}

int CLoggerApp::ExitInstance() {
  if (m_intake) {
    m_intake->m_wndIntake.SetListViewExists(false);
    m_intake->Stop();
  }
  if (m_schemes) {
    // The settings as the user last set them: the editor link's from the
    // settings dialog, save-and-clear's from its dialog.
    SaveGeneralSettings();
    m_schemes->m_current.Save(m_profile, nullptr, nullptr);
    m_schemes->SaveSchemeList(nullptr);
    m_schemes->DeleteAllSchemes();
    // The recent files, for the File menu of the next start.
    SaveStdProfileSettings();
  }
  m_network.SetTarget(nullptr);
  m_network.Close();
  m_info.Close();
  CEventStore::Instance().SetHost(nullptr);
  return CWinApp::ExitInstance();
}

}  // namespace

int main(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  CLoggerApp app;
  int code = 0;
  if (app.InitInstance() && app.m_pMainWnd)
    code = app.Run();
  else
    code = app.ExitInstance();
  return code;
}
