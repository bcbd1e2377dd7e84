#include "app/ZerovidApp.h"

#include <mfc/olecontainer.h>
#include <win32.h>

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/VersionInfo.h"
#include "app/ZerovidDoc.h"
#include "kitglobals.h"

BEGIN_MESSAGE_MAP(CZerovidApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

namespace {

constexpr UINT IDS_OLE_INIT_FAILED = 9;

// The application's title (string 57344): the name of its registry key and
// the caption of its message boxes.
LPCSTR AppTitle() {
  static CString title;
  if (title.IsEmpty() && !title.LoadString(57344)) title = "Zerovid";
  return title;
}

}  // namespace

CZerovidApp::CZerovidApp() : CWinApp(AppTitle()), CKitWorkspace(TRUE) {}

CZerovidApp::~CZerovidApp() = default;

CMainFrame* CZerovidApp::GetMainFrame() const {
  return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

BOOL CZerovidApp::InitInstance() {
  if (!AfxOleInit()) {
    AfxMessageBox(IDS_OLE_INIT_FAILED);
    return FALSE;
  }
  AfxEnableControlContainer();
  SetRegistryKey("Norvale");
  LoadStdProfileSettings(4);

  const CVersionInfo version;
  ResetLayoutOnVersionChange(*this, version.GetProductVersion());
  SetRegistryBase(kLayoutSection);

  m_settings.Load(*this);
  InitContextMenuManager();
  InitKeyboardManager();

  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CZerovidDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CMainView)));
  OnFileNew();
  CMainFrame* frame = GetMainFrame();
  if (frame == nullptr) return FALSE;

  // The shell's file type: ".dlq" as a "Zerovid.Document" with its icon and
  // its open, print and print-to commands. A file named on the command line
  // is not opened.
  EnableShellOpen();
  RegisterShellFileTypes(TRUE);

  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  frame->DragAcceptFiles(TRUE);

  if (frame->GetMainView() != nullptr) {
    frame->ConnectPort(frame->GetPort());
    // The report set-up Control Setup shows goes to the device, so that the
    // dialog tells what the device does. A Tessel device is asked for
    // neither.
    frame->RenewControlSetup();
    if (frame->GetDeviceState().m_nDeviceType != DeviceTypeTessel) frame->RequestEstimationPeriods();
  }
  return TRUE;
}

int CZerovidApp::ExitInstance() {
  m_settings.Save(*this);
  // The recent files the File menu lists, for the next start.
  SaveStdProfileSettings();
  KitLibraryCleanUp();
  return CWinApp::ExitInstance();
}

void CZerovidApp::OnAppAbout() {
  CAboutDlg dlg;
  dlg.DoModal();
}
