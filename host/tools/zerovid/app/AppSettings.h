// Zerovid's own settings: read from the user's registry (section "General"
// of HKEY_CURRENT_USER\Software\Norvale\Zerovid) at start-up and written
// back at exit. The framework's layout lives beside them in "GUI Settings".
#pragma once

#include <mfc.h>

#include <string>

constexpr char kGeneralSection[] = "General";
constexpr char kLayoutSection[] = "GUI Settings";

struct ZerovidSettings {
  WORD m_nPerEstimationPeriod = 10;
  WORD m_nPreViterbiSetupPeriod = 10;
  WORD m_nVberEstimationPeriod = 10;
  WORD m_nReportPeriod = 2;
  std::string m_strDataPattern = "ramp data";
  BYTE m_nDataPatternByte = 0xA5;
  // Read with the default 2 and never written back: a width set by hand in
  // the registry stays.
  int m_nPenWidth = 1;
  int m_nPenStyle = 0;

  int m_nEssPid = 0;
  int m_nEssActiveEs = 0;
  int m_nEssActiveIp = 0;
  int m_nEssRealTimeParameters = 0;
  int m_nEssEsStatistics = 0;
  int m_nEssUpdatePeriod = 10;
  BOOL m_bEssAutoRefresh = FALSE;

  int m_nCisTsNetworkId = 0;
  int m_nCisLevelId = 0;
  int m_nCisLevel = 1;  // only the low 8 bits go into a request
  BOOL m_bCisChannelParams = FALSE;
  BOOL m_bCisMpeParams = FALSE;
  BOOL m_bCisCellFrequencyList = FALSE;
  int m_nCisUpdatePeriod = 10;
  BOOL m_bCisAutoRefresh = FALSE;

  BOOL m_bNisNetworkInfo = FALSE;
  BOOL m_bNisPlatformInfo = FALSE;
  int m_nNisUpdatePeriod = 10;
  BOOL m_bNisAutoRefresh = FALSE;

  std::string m_strSisIpAddress = "ff:15:00:00:00:00:00:00:00:00:00:00:00:00:00:00";
  BOOL m_bSisIpRelatedMpeParams = FALSE;
  BOOL m_bSisVersionInfo = FALSE;
  BOOL m_bSisServiceInformationDatabase = FALSE;
  int m_nSisUpdatePeriod = 10;
  BOOL m_bSisAutoRefresh = FALSE;

  int m_nTdsTableId = 0;

  // Each stored value over its current one (PenWidth over 2, PenStyle over
  // 0); a missing value keeps it.
  void Load(CWinApp& app);
  // Everything with a value name except PenWidth and PenStyle.
  void Save(CWinApp& app) const;
};

// Start-up's layout check: when the stored "Version" differs in any
// character from productVersion, the whole "GUI Settings" key goes (every
// bar and pane comes back in its default place) and productVersion is
// stored. TRUE when the layout was reset.
BOOL ResetLayoutOnVersionChange(CWinApp& app, LPCSTR productVersion);
