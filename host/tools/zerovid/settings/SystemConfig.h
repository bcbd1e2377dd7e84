// The System Configuration dialog (1172): the modem's system configuration
// as GET_SYSTEM_INFO reports it. Apply writes the changed groups in one
// SET_SYSTEM_CONFIG, offers a reset, reads the configuration back and says
// so when the device does not hold what was written. The last applied
// values are kept in the profile section "System Config" and are the form's
// defaults.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "settings/SettingsLogic.h"

struct SystemInfoReply;

// Every editable field of the form.
struct SystemConfigFields {
  int deviceMode = 0;  // list position
  int rpyFlowControl = 0;
  int automaticMode = 1;
  int hostPort = 1;  // list positions of "SCI-A", "SCI-B"
  int diagPort = 0;
  std::string serial;
  DWORD serialLength = 0;
  std::string eui;
  int phyMode = 0;  // "PRIME", "ROBO"
  int arq = 0;
  int pac = 0;
  DWORD rxMaxHoldPpdu = 2;
  DWORD maxConnections = 4;
  DWORD maxConnQueueLength = 4;
  DWORD securityProfile = 0;
  DWORD segmentLength = 128;
  int ipv6 = 0;
  DWORD controlPort = 8099;
  std::string addressPrefix;
  std::string sourceAddress;
  std::string netmask;
  std::string gateway;
  DWORD llcSourceLsap = 0;
  DWORD llcDestinationLsap = 0;
  DWORD llcDestinationAddress = 0;
  DWORD g3AddressType = 0;
  std::string g3LongAddress;
  DWORD g3PanId = 0;
  DWORD g3ShortAddress = 0;

  bool operator==(const SystemConfigFields&) const = default;
};

// The text parsers of the form; each false on a malformed text.
bool ParseEui(const std::string& text, BYTE out[6]);
bool ParseIpv4Address(const std::string& text, BYTE out[4]);
// Four hexadecimal groups of at most 16 bits, each stored little-endian.
bool ParseIpv6Half(const std::string& text, BYTE out[8]);
bool ParseG3LongAddress(const std::string& text, BYTE out[8]);

class CSystemConfigLogic : public CSettingsDialogLogic {
 public:
  enum { IDD = 1172 };
  enum {
    IDC_APPLY = 3,
    IDC_REFRESH = 4,
    IDC_DEVICE_TYPE = 1182,
    IDC_FW_VERSION = 1110,
    IDC_HW_REVISION = 1109,
    IDC_DEVICE_MODE = 1111,
    IDC_RPY_FLOW_CONTROL = 1180,
    IDC_AUTOMATIC_MODE = 1184,
    IDC_HOST_PORT = 1104,
    IDC_DIAG_PORT = 1105,
    IDC_SERIAL = 1089,
    IDC_SERIAL_LENGTH = 1090,
    IDC_EUI = 1088,
    IDC_PHY_MODE = 1172,
    IDC_DEFAULT_ARQ = 1174,
    IDC_DEFAULT_PAC = 1181,
    IDC_RX_MAX_HOLD_PPDU = 1173,
    IDC_MAX_CONN = 1097,
    IDC_MAX_CONN_QUEUE_LEN = 1098,
    IDC_SECURITY_PROFILE = 1103,
    IDC_SEGMENT_LENGTH = 1211,
    IDC_IPV6 = 1183,
    IDC_CONTROL_PORT = 1096,
    IDC_ADDR_PREFIX = 1102,
    IDC_SOURCE_ADDR = 1099,
    IDC_NETMASK = 1100,
    IDC_GATEWAY = 1101,
    IDC_SRC_LSAP = 1175,
    IDC_DEST_LSAP = 1176,
    IDC_DEST_ADDR = 1178,
    IDC_G3_ADDRESS_TYPE = 1177,
    IDC_G3_LONG_ADDRESS = 1179,
    IDC_G3_PAN_ID = 1185,
    IDC_G3_SHORT_ADDRESS = 1186,
  };
  static constexpr const char* kSection = "System Config";

  CSystemConfigLogic(IMainFrame& frame, IDialogHost& host);

  void OnInitDialog();
  // Refresh: GET_SYSTEM_INFO; the reply fills the form when it arrives.
  void RequestSystemInfo();
  void OnRefresh() override { RequestSystemInfo(); }
  // false when a check or a conversion failed (nothing was sent).
  bool OnApply() override;
  // Closes unless a check or a conversion failed.
  void OnOK() override;
  // Every edit change, check box click and list selection change.
  void UpdateApplyState();
  // The IPv6 box and the Device Mode list.
  void OnIpv6OrModeChanged();
  void OnSerialKillFocus();
  void OnLsapChanged();
  // A system information reply (the data after the header) into the form.
  void OnSystemInfoReply(std::span<const BYTE> data) override;

  const SystemConfigFields& Fields() const { return m_fields; }
  WORD GetDeviceType() const { return m_nDeviceType; }
  bool IsVerifyPending() const { return m_bVerifyPending; }

  // The change groups.
  bool IsPortsChanged() const;
  bool IsSystemChanged() const;
  bool IsPhyModeChanged() const;
  bool IsMacChanged() const;
  bool IsIpChanged() const;
  bool IsLlcChanged() const;
  bool IsG3Changed() const;

 private:
  // false when a byte field holds more than a byte.
  bool ReadForm();
  void ShowFields();
  void TakeSnapshot();
  void UpdateEnableStates();
  void LoadFromRegistry();
  void SaveToRegistry();
  bool Validate();
  bool CheckRange(int nId, int nMin, int nMax);
  bool ApplyToDevice();
  // false when the program is quitting during the wait.
  bool RefreshFromDevice();
  void ResetDevice();
  // Fills serialBytes from the text: at most nMaxBytes two-digit pieces.
  bool ParseSerialNumber(DWORD nMaxBytes);
  void FillModeList(BYTE deviceType);
  bool SegmentLengthApplies() const;
  bool AnyGroupChanged() const;

  SystemConfigFields m_fields;
  SystemConfigFields m_snapshot;
  BYTE m_serialBytes[16] = {};
  WORD m_nDeviceType = DeviceTypeUnknown;
  DWORD m_dwFirmwareVersion = 0;
  bool m_bFirstReply = true;
  bool m_bVerifyPending = false;
};
