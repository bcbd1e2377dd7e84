// What the main frame knows about the connected device. The frame owns one of
// these; the system information reply fills it and every sender, the data
// layer and the settings dialogs read it.
#pragma once

#include <win/types.h>

#include <string>

enum DeviceType : WORD {
  DeviceTypePrimeIec432 = 1,
  DeviceTypePrimeIp = 2,
  DeviceTypeG3 = 3,
  DeviceTypeTorv = 4,
  DeviceTypeTessel = 5,
  // No system information reply has arrived yet.
  DeviceTypeUnknown = 0xFFFF,
};

enum DeviceMode : WORD {
  DeviceModeNone = 0,
  DeviceModeKestraMac = 1,
  DeviceModeKestraIec432Llc = 2,
  DeviceModePointToPoint = 3,
  DeviceModeMac = 4,
  DeviceModeEmbeddedKestra = 7,
};

// Firmware versions at which message layouts change.
constexpr DWORD kFirmwareVersion_1_3_1_0 = 0x01030100;
constexpr DWORD kFirmwareVersion_2_0_0_0 = 0x02000000;

constexpr UINT kMaxSerialLength = 16;

// The device's report set-up: what Control Setup shows and what the device
// was last told (the flags and period of CONTROL_SETUP). The frame keeps it
// for the whole run, not in the registry: every start begins so.
struct ControlSetupValues {
  BOOL m_bLinkQualityReport = TRUE;
  BOOL m_bMacStatistics = FALSE;
  BOOL m_bSyncParameter = TRUE;
  UINT m_nReportOutputPeriod = 3;  // seconds
};

struct DeviceState {
  WORD m_nDeviceType = DeviceTypeUnknown;
  WORD m_nDeviceMode = DeviceModeNone;
  DWORD m_dwFirmwareVersion = 0;
  // Valid bytes of m_abSerial, at most 16 (a longer reported length is cut).
  WORD m_wSerialLength = 0;
  BYTE m_abSerial[kMaxSerialLength] = {};
  BYTE m_abEui48[6] = {};
  BYTE m_nHostPort = 0;  // bits 0-1 of the reply's port byte
  // Bits 7, 5 and 6 of the reply's flag byte. Bit 6 goes back unchanged in
  // the system configuration record.
  bool m_bRpyFlowControl = false;
  bool m_bAutomaticMode = false;
  bool m_bIpv6 = false;
  int m_nPort = 0;  // the n of the port COMn, 0 = none
  // 0 = Diagnostics, 1 = Operational; packet dispatch does not depend on it.
  int m_nRunMode = 0;
  ControlSetupValues m_controlSetup;
  // The three estimation periods as shown ("%u"), in reply order 3, 5, 1.
  std::string m_astrEstimationPeriods[3];
  bool m_bFileReceiving = false;
  bool m_bSendFileEnabled = true;
  bool m_bSendMessageEnabled = true;
  // Put into the transfer prefix of G3 text and file packets, then advanced.
  BYTE m_nTxTag = 0;

  bool IsKnown() const { return m_nDeviceType != DeviceTypeUnknown; }
  bool IsG3() const { return m_nDeviceType == DeviceTypeG3; }
};
