// GET_SYSTEM_INFO reply: the device state and the System Information pane.
//
// The reply is decoded by ParseSystemInfoReply, which the system
// configuration dialog shares: a short reply fills what it carries and
// leaves the rest alone.
#include <algorithm>
#include <cstring>

#include "model/SystemInfoReply.h"
#include "model/Text.h"
#include "model/ZerovidView.h"

namespace {

// System Information pane categories.
enum {
  kCatApplication = 0,
  kCatVersion = 1,
  kCatPhy = 2,
  kCatMac = 3,
  kCatIpv4 = 4,
  kCatIpv6 = 5,
  kCatLlc = 6,
  kCatG3 = 7,
};

// The low byte is the main revision and the high byte the minor one. So 0x0045 gives "Rev. E",
// 0x0145 gives "Rev. E.1", and 0x0201, whose low byte is no capital letter, gives "Rev. 1.2".
std::string HardwareRevisionText(WORD revision) {
  if (revision == 0) return "pre Rev. D";
  const BYTE low = static_cast<BYTE>(revision);
  const BYTE high = static_cast<BYTE>(revision >> 8);
  if (low >= 'A' && low <= 'Z') return high == 0 ? FormatText("Rev. %c", low) : FormatText("Rev. %c.%d", low, high);
  return FormatText("Rev. %d.%d", low, high);
}

std::string DeviceTypeText(BYTE type) {
  switch (type) {
    case DeviceTypePrimeIec432: return "PRIME IEC-432";
    case DeviceTypePrimeIp: return "PRIME IP";
    case DeviceTypeG3: return "G3";
    case DeviceTypeTorv: return "Torv";
    case DeviceTypeTessel: return "Tessel";
    default: return "unknown type";
  }
}

// The text is appended to the device type's, hence the leading " - ". The automatic flag counts
// only when the mode is none: a G3 device then reads "G3 - AUTO", or plain "G3" without the flag.
std::string DeviceModeText(BYTE mode, bool automatic) {
  switch (mode) {
    case DeviceModeNone: return automatic ? " - AUTO" : "";
    case DeviceModeKestraMac: return " - Kestra - MAC mode";
    case DeviceModeKestraIec432Llc: return " - Kestra - IEC432-LLC mode";
    case DeviceModePointToPoint: return " - Point-to-Point mode";
    case DeviceModeMac: return " - MAC mode";
    case DeviceModeEmbeddedKestra: return " - Embedded Kestra mode";
    default: return " - unknown mode";
  }
}

const char* SciPortText(int port) {
  switch (port) {
    case 0: return "SCI-A";
    case 1: return "SCI-B";
    default: return "unknown";
  }
}

std::string DecimalText(DWORD value) {
  return FormatText("%u", value);
}

}  // namespace

void CZerovidView::OnSystemInfo(std::span<const BYTE> data, UINT nLength) {
  DeviceState* device = GetDevice();
  if (device == nullptr) return;
  IInformationPane* pane = m_pSystemInfoPane;
  const SystemInfoReply r = ParseSystemInfoReply(data, nLength);
  // Without a pane the texts are dropped, but the device fields below are still stored.
  auto show = [pane](int category, int item, const std::string& text) {
    if (pane) pane->SetItemText(category, item, text.c_str());
  };

  // 1. Device fields.
  if (r.eui48) std::memcpy(device->m_abEui48, r.eui48->data(), 6);
  // Has to be stored before the reply readers are told: the port connection compares this field
  // with the type it last set the panes up for.
  if (r.deviceType) device->m_nDeviceType = *r.deviceType;
  if (r.deviceMode) device->m_nDeviceMode = *r.deviceMode;
  // Bits 0-1 name the host port; bits 2-3 hold a second port, which is shown in step 7 but not
  // stored. A value of 4 stores port 0 and shows SCI-A, then SCI-B.
  if (r.ports) device->m_nHostPort = *r.ports & 3;
  if (r.firmwareVersion) device->m_dwFirmwareVersion = *r.firmwareVersion;

  // 2. Hardware revision.
  if (r.hardwareRevision) show(kCatVersion, 0, HardwareRevisionText(*r.hardwareRevision));

  // 3. Firmware version, most significant byte first.
  if (r.firmwareVersion) {
    const DWORD v = *r.firmwareVersion;
    show(kCatVersion, 1, FormatText("%d.%d.%d.%d", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
  }

  // 4. Serial number: at most 16 valid bytes.
  if (r.serialLength) {
    const WORD reported = *r.serialLength;
    // A reported length of 20 warns first, then goes on with 16 bytes; the pane's "[20]" still
    // tells what the device said.
    if (reported > kMaxSerialLength) {
      MessageBox(FormatText("Invalid Serial Number Length %d, expected maximum %d, truncating.", reported,
                            kMaxSerialLength),
                 MB_ICONWARNING);
    }
    const WORD valid = std::min<WORD>(reported, kMaxSerialLength);
    // When the reply carries fewer bytes than the valid length, the pane line and the stored
    // serial number both keep their old values, rather than mixing old and new.
    if (r.serialPresent >= valid) {
      std::string text = FormatText("[%d] ", reported);
      for (WORD i = 0; i < valid; ++i) {
        if (i > 0) text += '.';
        text += FormatText("%02x", r.serial[i]);
      }
      show(kCatVersion, 2, text);
      device->m_wSerialLength = valid;
      // Clearing first keeps the end of a longer, earlier serial number from staying behind a
      // shorter one.
      std::memset(device->m_abSerial, 0, sizeof(device->m_abSerial));
      // The whole field goes back in the system configuration record.
      const size_t stored = r.serialPresent == kMaxSerialLength ? kMaxSerialLength : valid;
      // With a length of 4, a reply carrying all 16 bytes has all 16 stored, although
      // m_wSerialLength says 4; one carrying 10 has 4 stored and zeros after them.
      std::memcpy(device->m_abSerial, r.serial.data(), stored);
    }
  }

  // 5. Device type and mode.
  const BYTE flags = r.flags.value_or(0);
  // A reply without flags counts as flags 0 here, so no " - AUTO" is shown for it.
  if (r.deviceMode) show(kCatVersion, 3, DeviceTypeText(*r.deviceType) + DeviceModeText(*r.deviceMode, (flags & 0x20) != 0));

  // 6. Flags.
  if (r.flags) {
    // These fields change only when the reply really has the flags, not from the default 0 above.
    // For example, 0xA1 sets flow control and automatic mode, clears IPv6, and leaves 1 in the low
    // two bits, the PHY mode of step 8.
    device->m_bRpyFlowControl = (flags & 0x80) != 0;
    device->m_bAutomaticMode = (flags & 0x20) != 0;
    device->m_bIpv6 = (flags & 0x40) != 0;
    show(kCatVersion, 4, device->m_bRpyFlowControl ? "YES" : "no");
  }

  // 7. EUI-48 and ports.
  if (r.eui48) {
    const auto& e = *r.eui48;
    show(kCatVersion, 5, FormatText("%02x:%02x:%02x:%02x:%02x:%02x", e[0], e[1], e[2], e[3], e[4], e[5]));
  }
  if (r.ports) {
    show(kCatVersion, 6, SciPortText(*r.ports & 3));
    show(kCatVersion, 7, SciPortText((*r.ports >> 2) & 3));
  }

  // 8. PHY mode, PRIME types only.
  if (r.flags && r.deviceType) {
    const BYTE type = *r.deviceType;
    if (type == DeviceTypePrimeIec432 || type == DeviceTypePrimeIp) {
      static const char* const kPhyModes[4] = {"PRIME", "ROBO", "unknown", "unknown"};
      // The mask keeps the index within the table's four entries.
      show(kCatPhy, 0, kPhyModes[flags & 3]);
    } else {
      // Blanked so that the mode of a PRIME device seen earlier does not stay on show for another
      // type.
      show(kCatPhy, 0, "");
    }
  }

  // 9. MAC configuration.
  if (r.rxMaxHoldPpdu) show(kCatMac, 0, DecimalText(*r.rxMaxHoldPpdu));
  if (r.maxConnections) show(kCatMac, 1, DecimalText(*r.maxConnections));
  if (r.maxConnQueueLength) show(kCatMac, 2, DecimalText(*r.maxConnQueueLength));
  if (r.macFlags) {
    show(kCatMac, 3, (*r.macFlags & 1) ? "Enabled" : "Disabled");
    show(kCatMac, 4, (*r.macFlags & 2) ? "Enabled" : "Disabled");
  }
  if (r.securityProfile) show(kCatMac, 5, DecimalText(*r.securityProfile));

  // 10. The convergence-layer categories start empty.
  for (int i = 0; i <= 2; ++i) show(kCatIpv6, i, "");
  // Lines left from an earlier reply, perhaps of another device type or IP version, would
  // otherwise stay beside the new ones. Step 12 fills in those that apply, so the clearing has to
  // come before it.
  for (int i = 0; i <= 3; ++i) show(kCatIpv4, i, "");
  for (int i = 0; i <= 2; ++i) show(kCatLlc, i, "");

  // Without a device type nothing more can be told about the tail.
  if (!r.deviceType) return;
  const BYTE type = *r.deviceType;

  // 11. The G3 lines exist only for a G3 device.
  if (pane != nullptr) {
    // m_bG3SystemInfo remembers whether the G3 lines are in the pane. Repeated replies from a G3
    // device therefore add them once, and a change to another type removes them and resets the
    // flag, so that a later G3 device gets them again.
    if (type != DeviceTypeG3) {
      DeleteCategoryItems(pane, kCatG3);
      if (HTREEITEM hFirst = pane->GetItem(kCatG3, 0)) pane->DeleteItem(hFirst);
      m_bG3SystemInfo = false;
    } else if (!m_bG3SystemInfo) {
      // The lines are added empty, and before step 12, which sets their texts by these same item
      // numbers.
      pane->AddItem(kCatG3, 0, "G3 Address Type", "");
      pane->AddItem(kCatG3, 1, "G3 Long Address", "");
      pane->AddItem(kCatG3, 2, "G3 Pan ID", "");
      pane->AddItem(kCatG3, 3, "G3 Short Address", "");
      pane->ExpandAll();
      m_bG3SystemInfo = true;
    }
  }

  // 12. Tail by device type. The pane shows the LLC lines of PRIME IEC-432
  // and Tessel devices only.
  auto words = [](const std::array<BYTE, 8>& a) {
    // Two bytes make one group, low byte first: 0x34 followed by 0x12 prints as 1234.
    return FormatText("%04x:%04x:%04x:%04x", a[0] | (a[1] << 8), a[2] | (a[3] << 8), a[4] | (a[5] << 8),
                      a[6] | (a[7] << 8));
  };
  auto dotted = [](const std::array<BYTE, 4>& a) { return FormatText("%d.%d.%d.%d", a[0], a[1], a[2], a[3]); };
  switch (type) {
    case DeviceTypePrimeIec432:
    case DeviceTypeTessel:
      if (r.llcSourceLsap) show(kCatLlc, 0, DecimalText(*r.llcSourceLsap));
      if (r.llcDestinationLsap) show(kCatLlc, 1, DecimalText(*r.llcDestinationLsap));
      // Item 2 is for PRIME IEC-432 alone; for a Tessel device it stays blank from step 10.
      if (type == DeviceTypePrimeIec432 && r.llcDestinationAddress) {
        show(kCatLlc, 2, DecimalText(*r.llcDestinationAddress));
      }
      break;
    case DeviceTypePrimeIp:
      // The layout of the reply's tail decides between the two address families, and the other
      // family's lines stay blank from step 10. The control port is item 2 under IPv6 but item 3
      // under IPv4, after the gateway.
      if (r.IsIpv6Tail()) {
        if (r.ipv6Prefix) show(kCatIpv6, 0, words(*r.ipv6Prefix));
        if (r.ipv6Source) show(kCatIpv6, 1, words(*r.ipv6Source));
        if (r.controlPort) show(kCatIpv6, 2, DecimalText(*r.controlPort));
      } else {
        if (r.ipv4Source) show(kCatIpv4, 0, dotted(*r.ipv4Source));
        if (r.ipv4Netmask) show(kCatIpv4, 1, dotted(*r.ipv4Netmask));
        if (r.ipv4Gateway) show(kCatIpv4, 2, dotted(*r.ipv4Gateway));
        if (r.controlPort) show(kCatIpv4, 3, DecimalText(*r.controlPort));
      }
      break;
    case DeviceTypeG3:
      if (r.g3AddressType) show(kCatG3, 0, DecimalText(*r.g3AddressType));
      if (r.g3LongAddress) {
        const auto& a = *r.g3LongAddress;
        show(kCatG3, 1, FormatText("%02x.%02x.%02x.%02x.%02x.%02x.%02x.%02x", a[0], a[1], a[2], a[3], a[4], a[5],
                                   a[6], a[7]));
      }
      if (r.g3PanId) show(kCatG3, 2, DecimalText(*r.g3PanId));
      if (r.g3ShortAddress) show(kCatG3, 3, DecimalText(*r.g3ShortAddress));
      // The segment length is shown among the MAC lines, not in the G3 category.
      if (r.g3SegmentLength) show(kCatMac, 6, DecimalText(*r.g3SegmentLength));
      break;
    // Other types, Torv among them, show nothing of the tail, so their convergence-layer lines
    // stay empty.
    default:
      break;
  }
}
