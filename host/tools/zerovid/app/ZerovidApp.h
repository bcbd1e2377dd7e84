// Zerovid's application: its settings, read at start-up and written at
// exit; the saved layout reset when the program's version changes; the one
// document with its frame and view; and the connection to the modem on the
// frame's port with the two start-up requests.
#pragma once

#include <mfc.h>

#include "app/AppSettings.h"
#include "kitworkspace.h"

class CMainFrame;

class CZerovidApp : public CWinApp, public CKitWorkspace {
 public:
  CZerovidApp();
  ~CZerovidApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  // The workspace's hook before the layout loads: nothing to do.
  void PreLoadState() override {}

  CMainFrame* GetMainFrame() const;

  ZerovidSettings m_settings;

 protected:
  afx_msg void OnAppAbout();
  DECLARE_MESSAGE_MAP()
};
