// The small set-up dialogs: Control Setup, which sends the modem its
// control set-up request, and the set-ups of the four broadcast-receiver
// panes, which only edit settings. The logic keeps the controls as values;
// the dialog windows exchange them with the real controls.
#pragma once

#include <string>

#include "dialogs/LogicDialog.h"
#include "transfer/DialogLogic.h"

// The numbers the dialogs take are unsigned; anything else keeps the
// dialog open with this message.
constexpr char kEnterPositiveInteger[] = "Enter a positive integer.";

// "%u" as the dialogs read a number field: leading blanks, then digits.
// false when the text does not start with a number.
bool ReadUnsigned(const std::string& text, UINT& value);

class CControlSetupLogic : public CTransferDialogLogic {
 public:
  enum : int {
    IDC_SYNC_PARAMETER = 1045,
    IDC_LINK_QUALITY_REPORT = 1046,
    IDC_REPORT_OUTPUT_PERIOD = 1089,
    IDC_MAC_STATISTICS = 1169,
  };

  CControlSetupLogic(IMainFrame& frame, IDialogHost& host) : CTransferDialogLogic(frame, host) {}

  // Shows the members; synchronisation only in Diagnostics mode, MAC
  // statistics not on a Tessel device.
  void OnInitDialog();
  // OK: reads the controls; a period that is not a number keeps the dialog
  // open with its message and sends nothing. Otherwise the request goes out
  // with what was read and the dialog ends with IDOK.
  void OnOK();
  void OnTimer(UINT_PTR) override {}

  BOOL m_bLinkQualityReport = TRUE;
  BOOL m_bSyncParameter = TRUE;
  int m_nRunMode = 0;
  UINT m_nReportOutputPeriod = 3;
  BOOL m_bMacStatistics = FALSE;
};

// The pane set-ups' shared part: the update period edit is enabled exactly
// while "Automatically Update" is ticked.
class CPaneSetupLogic : public CTransferDialogLogic {
 public:
  enum : int { IDC_AUTO_UPDATE = 1081, IDC_UPDATE_PERIOD = 1085 };

  CPaneSetupLogic(IMainFrame& frame, IDialogHost& host) : CTransferDialogLogic(frame, host) {}

  void OnInitDialog();
  void OnAutoUpdateClicked() { UpdatePeriodEnable(); }
  // A notification of one of the dialog's controls; false when not taken.
  virtual bool OnControlNotify(int nID, int nCode);
  // Reads every field; false (its message shown) when a number does not
  // read, and the dialog stays open.
  bool OnOK();
  void OnTimer(UINT_PTR) override {}

  UINT m_nUpdatePeriod = 10;
  BOOL m_bAutoUpdate = FALSE;

 protected:
  // The dialog's own fields, after the shared ones.
  virtual void ShowFields() {}
  virtual bool ReadFields() { return true; }
  bool ReadNumber(int nID, UINT& value);
  void ShowCheck(int nID, BOOL value) { m_controls.SetCheck(nID, value ? 1 : 0); }
  BOOL ReadCheck(int nID) const { return m_controls.GetCheck(nID) != 0; }

 private:
  void UpdatePeriodEnable();
};

class CChannelInfoLogic : public CPaneSetupLogic {
 public:
  enum : int {
    IDC_TS_NETWORK_ID = 1068,
    IDC_LEVEL_ID = 1090,
    IDC_LEVEL = 1101,
    IDC_LEVEL_ID_DESCRIPTION = 1084,
    IDC_LEVEL_DESCRIPTION = 1083,
    IDC_CHANNEL_PARAMS = 1065,
    IDC_MPE_PARAMS = 1066,
    IDC_CELL_FREQUENCY_LIST = 1086,
  };
  using CPaneSetupLogic::CPaneSetupLogic;

  // The level edit or the level id edit changed: the two edits' texts are
  // read, and the two labels follow the level typed.
  void OnLevelChanged();
  bool OnControlNotify(int nID, int nCode) override;

  DWORD m_dwTsNetworkId = 0;
  // The level id and level edits as texts, and the labels that name them.
  std::string m_strLevelId = "0";
  std::string m_strLevel = "1";
  std::string m_strLevelIdDescription;
  std::string m_strLevelDescription;
  // The same two edits as numbers.
  DWORD m_dwLevelId = 0;
  BYTE m_nLevel = 1;
  BOOL m_bChannelParams = FALSE;
  BOOL m_bMpeParams = FALSE;
  BOOL m_bCellFrequencyList = FALSE;

 protected:
  void ShowFields() override;
  bool ReadFields() override;
};

class CNetworkInfoLogic : public CPaneSetupLogic {
 public:
  enum : int { IDC_NETWORK_INFO = 1070, IDC_PLATFORM_INFO = 1069 };
  using CPaneSetupLogic::CPaneSetupLogic;

  BOOL m_bNetworkInfo = FALSE;
  BOOL m_bPlatformInfo = FALSE;

 protected:
  void ShowFields() override;
  bool ReadFields() override;
};

class CElementaryStreamLogic : public CPaneSetupLogic {
 public:
  enum : int {
    IDC_PID = 1049,
    IDC_ACTIVE_ES = 1059,
    IDC_ACTIVE_IP = 1063,
    IDC_REAL_TIME_PARAMETERS = 1067,
    IDC_ES_STATISTICS = 1079,
  };
  using CPaneSetupLogic::CPaneSetupLogic;

  DWORD m_dwPid = 0;
  BOOL m_bActiveEs = FALSE;
  BOOL m_bActiveIp = FALSE;
  BOOL m_bRealTimeParameters = FALSE;
  BOOL m_bEsStatistics = FALSE;

 protected:
  void ShowFields() override;
  bool ReadFields() override;
};

class CSidbInfoLogic : public CPaneSetupLogic {
 public:
  enum : int {
    IDC_IP_ADDRESS = 1071,
    IDC_VERSION_INFO = 1072,
    IDC_SERVICE_INFORMATION_DATABASE = 1073,
    IDC_IP_RELATED_MPE_PARAMS = 1074,
  };
  using CPaneSetupLogic::CPaneSetupLogic;

  std::string m_strIpAddress;
  BOOL m_bIpRelatedMpeParams = FALSE;
  BOOL m_bVersionInfo = FALSE;
  BOOL m_bServiceInformationDatabase = FALSE;

 protected:
  void ShowFields() override;
  bool ReadFields() override;
};

// Setup Estimate Period: the three estimation periods and the report period
// as texts, with what each period amounts to beside it. Nothing in the
// program opens it.
class CSetupEstimatePeriodLogic : public CTransferDialogLogic {
 public:
  enum : int {
    IDC_BER_PERIOD = 1055,
    IDC_BER_BITS = 1056,
    IDC_VBER_PERIOD = 1057,
    IDC_VBER_BITS = 1060,
    IDC_PER_PERIOD = 1061,
    IDC_PER_PACKETS = 1064,
    IDC_REPORT_PERIOD = 1089,
  };
  CSetupEstimatePeriodLogic(IMainFrame& frame, IDialogHost& host) : CTransferDialogLogic(frame, host) {}

  void OnInitDialog();
  // A period edit changed: the amounts follow it.
  bool OnControlNotify(int nID, int nCode);
  // "Send": the texts as they are, and the dialog ends with IDOK.
  void OnOK();
  void OnTimer(UINT_PTR) override {}

  std::string m_strBerPeriod = "10";
  std::string m_strVberPeriod = "10";
  std::string m_strPerPeriod = "10";
  std::string m_strReportPeriod = "2";
  std::string m_strBerBits;
  std::string m_strVberBits;
  std::string m_strPerPackets;
  BOOL m_bCancelled = FALSE;

 private:
  void ReadPeriods();
  void ShowFields();
  void UpdateAmounts();
};

// Table Dump Setup: the table id of the table dump request. Nothing in the
// program opens it.
class CTableDumpLogic : public CTransferDialogLogic {
 public:
  enum : int { IDC_TABLE_ID = 1075 };
  CTableDumpLogic(IMainFrame& frame, IDialogHost& host) : CTransferDialogLogic(frame, host) {}

  void OnInitDialog();
  // A table id that is not a number keeps the dialog open with its message.
  void OnOK();
  void OnTimer(UINT_PTR) override {}

  UINT m_nTableId = 0;
};

// The windows of the set-up dialogs: the template's controls bound to the
// logic's, OK and the notifications handed to it.

template <class Logic, UINT nIDTemplate>
class CSetupDialog : public CLogicDialog {
 public:
  enum { IDD = nIDTemplate };
  explicit CSetupDialog(IMainFrame& frame) : CLogicDialog(IDD, frame), m_logic(frame, *this) { BindLogic(&m_logic); }
  Logic& GetLogic() { return m_logic; }

 protected:
  void OnInitLogic() override { m_logic.OnInitDialog(); }
  void OnOK() override { m_logic.OnOK(); }
  BOOL OnControl(int nID, int nCode) override {
    if constexpr (requires(Logic& l) { l.OnControlNotify(nID, nCode); }) return m_logic.OnControlNotify(nID, nCode);
    return FALSE;
  }

 private:
  Logic m_logic;
};

using CControlSetup = CSetupDialog<CControlSetupLogic, 159>;
using CSetupEstimatePeriod = CSetupDialog<CSetupEstimatePeriodLogic, 160>;
using CElementaryStreamSetupDlg = CSetupDialog<CElementaryStreamLogic, 164>;
using CChannelInfoDlg = CSetupDialog<CChannelInfoLogic, 165>;
using CNetworkInfoDlg = CSetupDialog<CNetworkInfoLogic, 167>;
using CTableDumpDlg = CSetupDialog<CTableDumpLogic, 173>;

