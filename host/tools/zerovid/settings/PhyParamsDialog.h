// The PHY Parameters dialog (11): the modem's transmit and receive
// settings and its two test modes. The controls adapt to the device type
// (G3, Torv, Tessel, else PRIME) and the firmware version the frame holds;
// the form reads with GET_PHY_PARAMS and writes with the four set messages,
// each only when its side of the form changed.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "settings/SettingsLogic.h"

struct PhyParams;

struct PhyTxFields {
  int robo = 0;
  int prm = 1;
  int modulation = 0;  // list positions
  int fec = 0;
  int level = 0;
  int toneMask = 0;
  std::string maskText;
  int maskPosition = -1;
  std::array<int, 6> subBands{};  // the check boxes from IDC_SUB_BAND_1 on
  std::string selection;
  int testMode = 0;
  int sweepMcs = 0;
  int sweepPpduLength = 0;
  int continuous = 1;
  DWORD ppduLength = 0;
  DWORD interPpduTime = 0;
  DWORD ppduCount = 1;
  int pattern = 0;
  std::string patternByte = "0";
  bool operator==(const PhyTxFields&) const = default;
};

struct PhyRxFields {
  int robo = 0;
  int agc = 1;
  DWORD gain = 0;
  int toneMask = 0;
  std::string maskText;
  int maskPosition = -1;
  int testMode = 0;
  int pattern = 0;
  std::string patternByte = "0";
  bool operator==(const PhyRxFields&) const = default;
};

class CPhyParamsLogic : public CSettingsDialogLogic {
 public:
  enum { IDD = 11 };
  enum {
    IDC_APPLY = 3,
    IDC_REFRESH = 4,
    IDC_TX_ROBO = 1168,
    IDC_PRM = 1171,
    IDC_MODULATION = 1107,
    IDC_FEC = 1115,
    IDC_LEVEL = 1137,
    IDC_TX_TONE_MASK = 1182,
    IDC_TX_MASK = 1109,
    IDC_SUB_BAND_1 = 1204,  // to 1209
    IDC_SUB_BAND_LABEL = 1210,
    IDC_SUB_BAND_SELECTION = 1088,
    IDC_TX_TEST_MODE = 1142,
    IDC_SWEEP_MCS = 1151,
    IDC_SWEEP_PPDU_LENGTH = 1135,
    IDC_CONTINUOUS = 1118,
    IDC_PPDU_LENGTH = 1093,
    IDC_INTER_PPDU_TIME = 1145,
    IDC_INTER_PPDU_UNIT = 1183,
    IDC_PPDU_COUNT = 1147,
    IDC_TX_PATTERN = 1097,
    IDC_TX_BYTE = 1098,
    IDC_RX_ROBO = 1125,
    IDC_AGC = 1099,
    IDC_GAIN = 1149,
    IDC_RX_TONE_MASK = 1114,
    IDC_RX_MASK = 1110,
    IDC_RX_TEST_MODE = 1158,
    IDC_RX_PATTERN = 1133,
    IDC_RX_BYTE = 1139,
    IDC_AGC_MIN = 1155,
    IDC_AGC_MAX = 1160,
    IDC_AGC_STEP = 1163,
  };

  CPhyParamsLogic(IMainFrame& frame, IDialogHost& host);

  // The program was started with a first argument beginning "FCC": the G3
  // mask lists offer the FCC bands.
  void SetFcc(bool bFcc) { m_bFcc = bFcc; }

  void OnInitDialog();
  const std::string& GetCaption() const { return m_caption; }
  // GET_PHY_PARAMS; returns at once.
  void OnRefresh() override;
  // false when a check failed (nothing sent, focus in that edit).
  bool OnApply() override;
  // Closes only after a successful Apply.
  void OnOK() override;
  // A click, selection or text change of any control: its rule, the enable
  // rules, then Apply.
  void OnControlChanged(int nID);
  // An entry chosen in a mask list.
  void OnMaskSelected(int nID);
  // A GET_PHY_PARAMS reply's payload into the form: 1 when the user chose
  // to keep unapplied edits instead, 0 otherwise (taken, or no PHY
  // parameters in it).
  int TakePhyParamsReply(std::span<const BYTE> payload);
  void OnPhyParamsReply(std::span<const BYTE> payload) override { TakePhyParamsReply(payload); }

  bool IsTxChanged() const { return !(m_tx == m_txSnapshot); }
  bool IsRxChanged() const { return !(m_rx == m_rxSnapshot); }
  const PhyTxFields& Tx() const { return m_tx; }
  const PhyRxFields& Rx() const { return m_rx; }

 private:
  bool IsG3() const { return m_nType == DeviceTypeG3; }
  void ReadForm();
  void ShowFields();
  void TakeSnapshot();
  void UpdateApplyState();
  void ApplyEnableRules();
  void ApplyRoboRule();
  // Apply's checks of the PPDU length (1 to the maximum of the FEC and
  // modulation chosen) and of the PPDU count (at least 1 while a sweep is
  // on), each only while its edit is enabled; false with its message shown
  // and the focus in its edit.
  bool CheckPpduLength();
  bool CheckPpduCount();
  bool ValidateGain();
  bool ValidateByte(int nID);
  // The message's fields; false when a mask text does not read (the focus
  // is then in that mask box).
  bool BuildParams(PhyParams& params, bool tx);
  void Send(BYTE type);
  std::vector<std::string> MaskNames() const;

  WORD m_nType = DeviceTypeUnknown;
  DWORD m_dwFirmware = 0;
  bool m_bFcc = false;
  std::string m_caption;
  PhyTxFields m_tx, m_txSnapshot;
  PhyRxFields m_rx, m_rxSnapshot;
  WORD m_agc[3] = {};
};
