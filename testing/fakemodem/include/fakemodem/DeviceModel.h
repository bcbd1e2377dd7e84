// What the fake modem is: the values a PLC modem reports about itself and
// keeps in its attribute tables. Tests change any field before or between
// exchanges; SET requests from the host change them too.
#pragma once

#include <win/types.h>

#include <map>
#include <span>
#include <vector>

namespace fakemodem {

using Bytes = std::vector<BYTE>;

// One G3 attribute: its defined length, or for a table the size of one
// entry (the value then holds whole entries).
struct G3Attribute {
  WORD length = 0;
  DWORD entrySize = 0;  // 0: a single value
  Bytes value;
};

struct LinkQuality {
  WORD rssiCode = 12;  // 2 x code + 70 dBuV
  WORD snrCode = 5;    // 3 x code dB
  // Added to the counters of each modulation per report; the errors are
  // the given fraction of them (in 1/1000).
  WORD packetsPerReport[8] = {40, 30, 20, 10, 0, 0, 0, 0};
  DWORD bitsPerPacket = 800;
  WORD errorPermille[8] = {10, 0, 50, 0, 0, 0, 0, 0};
  DWORD onTimeThroughput = 21000;
  DWORD dataBitsPerSecond = 9600;
  // G3: 0, 12 or 24 bytes of sub-band SNR codes after the base report.
  BYTE subBandBytes = 0;
  BYTE subBandSnrCode = 4;
};

// The PHY settings GET_PHY_PARAMS reports and the four PHY set messages
// change, in wire codes. Masks are kept at 12 bytes; the short layouts use
// the first 10.
struct PhySettings {
  WORD flags = 0x0202;  // AGC, PRM
  WORD modulation = 0;
  WORD txLevel = 0;
  WORD ppduLength = 0;
  DWORD interPpduTime = 0;
  WORD ppduCount = 1;
  WORD txPattern = 0x0100;
  BYTE txToneMask[12] = {};
  WORD rxGain = 0;
  WORD rxPattern = 0x0100;
  WORD agcGainMin = 0;
  WORD agcGainMax = 21;
  WORD agcGainStep = 3;
  BYTE rxToneMask[12] = {};
  WORD subBandFlags[6] = {1, 1, 1, 1, 1, 1};
  DWORD subBandSelection = 0x3F;
};

struct DeviceModel {
  // System information.
  DWORD firmwareVersion = 0x01030100;
  WORD serialLength = 8;
  BYTE serial[16] = {0x4E, 0x56, 0x00, 0x01, 0x23, 0x45, 0x67, 0x89};
  BYTE deviceType = 1;
  BYTE deviceMode = 3;
  WORD hardwareRevision = 0x0144;
  BYTE eui48[6] = {0x00, 0x80, 0xE1, 0x12, 0x34, 0x56};
  BYTE ports = 0x04;  // host SCI-A, diagnostics SCI-B
  BYTE flags = 0x80;  // RPY flow control
  // Values a settings form accepts as they are, so applying an unchanged
  // form against the modem passes its checks.
  WORD macRxMaxHoldPpdu = 2;
  WORD macMaxConn = 4;
  WORD macMaxQueueLenPerConn = 4;
  BYTE macDefaults = 0x01;  // ARQ on, PAC off
  BYTE macSecurityProfile = 0;
  // Convergence-layer tails.
  WORD llcSrcLsap = 0xFE;
  WORD llcDestLsap = 0xFE;
  WORD llcDestAddress = 0x0100;
  bool ipv6 = false;
  DWORD ipv4Address = 0x1401A8C0;  // 192.168.1.20, lowest byte first
  DWORD ipv4Netmask = 0x00FFFFFF;
  DWORD ipv4Gateway = 0x0101A8C0;
  WORD ipv6Prefix[4] = {0x2001, 0x0db8, 0, 0};
  WORD ipv6Source[4] = {0, 0, 0, 0x0014};
  WORD controlPort = 5001;
  WORD g3AddressType = 1;
  BYTE g3LongAddress[8] = {0x00, 0x80, 0xE1, 0xFF, 0xFE, 0x12, 0x34, 0x56};
  WORD g3PanId = 0x781D;
  WORD g3ShortAddress = 0x0001;
  bool g3SegmentLengthPresent = true;
  WORD g3SegmentLength = 128;
  // Answers SET_SYSTEM_CONFIG with its status but keeps the values it had,
  // as a device that lost the write would.
  bool keepsSystemConfig = false;

  // Attribute tables.
  std::map<WORD, Bytes> phyPib;   // 16-bit ids
  std::map<WORD, Bytes> macPib;   // PRIME, 16-bit ids
  std::map<DWORD, G3Attribute> g3Attributes;

  WORD estimationPeriods[3] = {10, 20, 30};  // reply bytes 1, 3, 5
  PhySettings phy;
  // Length of the GET_PHY_PARAMS reply; 0 picks it from the device type
  // and firmware (46, 54 or 62). Any other value sends that many bytes of
  // the 12-byte-mask form (zero-filled or cut).
  WORD phyReplyLength = 0;
  LinkQuality linkQuality;
  // CONTROL_SETUP gives the report period in seconds, as the host's Control
  // Setup dialog takes it: one unit is this many milliseconds. Tests that
  // want reports quickly count in milliseconds (1).
  DWORD reportUnitMs = 1000;
  DWORD defaultReportPeriod = 1000;  // ms, when CONTROL_SETUP gives 0

  // A device of a type (1 to 5) with plausible values in every table.
  static DeviceModel Make(BYTE deviceType);

  // The layouts the PHY messages take for this device.
  enum class PhyTx { Short, LongWithFlags, LongWithSelection };
  PhyTx GetPhyTxLayout() const;
  bool HasLongRxMask() const;
  // The GET_PHY_PARAMS reply payload.
  Bytes PhyParamsPayload() const;

  // The GET_SYSTEM_INFO reply payload: 42 fixed bytes (the reply data less
  // its CRC words) and the tail of the device type.
  Bytes SystemInfoPayload() const;
};

}  // namespace fakemodem
