// GET_SYSTEM_INFO reply: the device state and the System Information pane.
//
// Offsets count from the first byte after the header (the header CRC word),
// so the payload starts at 4. A field is read only when all of its bytes
// arrived: a short reply fills what it carries and leaves the rest alone.
#include <algorithm>
#include <cstring>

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

class CReplyReader {
 public:
  explicit CReplyReader(std::span<const BYTE> data) : m_data(data) {}
  bool Has(size_t offset, size_t count) const { return offset <= m_data.size() && m_data.size() - offset >= count; }
  BYTE Byte(size_t offset) const { return m_data[offset]; }
  WORD Word(size_t offset) const { return static_cast<WORD>(m_data[offset] | (m_data[offset + 1] << 8)); }
  DWORD Dword(size_t offset) const {
    return m_data[offset] | (m_data[offset + 1] << 8) | (m_data[offset + 2] << 16) |
           (static_cast<DWORD>(m_data[offset + 3]) << 24);
  }
  const BYTE* At(size_t offset) const { return m_data.data() + offset; }

 private:
  std::span<const BYTE> m_data;
};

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

std::string Ipv4Text(DWORD address) {
  // Lowest byte first, as the device sends it.
  return FormatText("%d.%d.%d.%d", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF, address >> 24);
}

std::string DecimalText(DWORD value) {
  return FormatText("%u", value);
}

}  // namespace

void CZerovidView::OnSystemInfo(std::span<const BYTE> data, UINT nLength) {
  DeviceState* device = GetDevice();
  if (device == nullptr) return;
  IInformationPane* pane = m_pSystemInfoPane;
  const CReplyReader r(data.first(std::min<size_t>(data.size(), nLength)));
  auto show = [pane](int category, int item, const std::string& text) {
    if (pane) pane->SetItemText(category, item, text.c_str());
  };

  // 1. Device fields.
  if (r.Has(30, 6)) std::memcpy(device->m_abEui48, r.At(30), 6);
  if (r.Has(26, 1)) device->m_nDeviceType = r.Byte(26);
  if (r.Has(27, 1)) device->m_nDeviceMode = r.Byte(27);
  if (r.Has(36, 1)) device->m_nHostPort = r.Byte(36) & 3;
  if (r.Has(4, 4)) device->m_dwFirmwareVersion = r.Dword(4);

  // 2. Hardware revision.
  if (r.Has(28, 2)) show(kCatVersion, 0, HardwareRevisionText(r.Word(28)));

  // 3. Firmware version, most significant byte first.
  if (r.Has(4, 4)) {
    const DWORD v = r.Dword(4);
    show(kCatVersion, 1, FormatText("%d.%d.%d.%d", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
  }

  // 4. Serial number: at most 16 valid bytes.
  if (r.Has(8, 2)) {
    const WORD reported = r.Word(8);
    if (reported > kMaxSerialLength) {
      MessageBox(FormatText("Invalid Serial Number Length %d, expected maximum %d, truncating.", reported,
                            kMaxSerialLength),
                 MB_ICONWARNING);
    }
    const WORD valid = std::min<WORD>(reported, kMaxSerialLength);
    if (r.Has(10, valid)) {
      std::string text = FormatText("[%d] ", reported);
      for (WORD i = 0; i < valid; ++i) {
        if (i > 0) text += '.';
        text += FormatText("%02x", r.Byte(10 + i));
      }
      show(kCatVersion, 2, text);
      device->m_wSerialLength = valid;
      std::memset(device->m_abSerial, 0, sizeof(device->m_abSerial));
      // The whole field goes back in the system configuration record.
      const size_t stored = r.Has(10, kMaxSerialLength) ? kMaxSerialLength : valid;
      std::memcpy(device->m_abSerial, r.At(10), stored);
    }
  }

  // 5. Device type and mode.
  const bool haveFlags = r.Has(37, 1);
  const BYTE flags = haveFlags ? r.Byte(37) : 0;
  if (r.Has(27, 1)) show(kCatVersion, 3, DeviceTypeText(r.Byte(26)) + DeviceModeText(r.Byte(27), (flags & 0x20) != 0));

  // 6. Flags.
  if (haveFlags) {
    device->m_bRpyFlowControl = (flags & 0x80) != 0;
    device->m_bAutomaticMode = (flags & 0x20) != 0;
    device->m_bIpv6 = (flags & 0x40) != 0;
    show(kCatVersion, 4, device->m_bRpyFlowControl ? "YES" : "no");
  }

  // 7. EUI-48 and ports.
  if (r.Has(30, 6)) {
    const BYTE* e = r.At(30);
    show(kCatVersion, 5, FormatText("%02x:%02x:%02x:%02x:%02x:%02x", e[0], e[1], e[2], e[3], e[4], e[5]));
  }
  if (r.Has(36, 1)) {
    show(kCatVersion, 6, SciPortText(r.Byte(36) & 3));
    show(kCatVersion, 7, SciPortText((r.Byte(36) >> 2) & 3));
  }

  // 8. PHY mode, PRIME types only.
  if (haveFlags && r.Has(26, 1)) {
    const BYTE type = r.Byte(26);
    if (type == DeviceTypePrimeIec432 || type == DeviceTypePrimeIp) {
      static const char* const kPhyModes[4] = {"PRIME", "ROBO", "unknown", "unknown"};
      show(kCatPhy, 0, kPhyModes[flags & 3]);
    } else {
      show(kCatPhy, 0, "");
    }
  }

  // 9. MAC configuration.
  if (r.Has(38, 2)) show(kCatMac, 0, DecimalText(r.Word(38)));
  if (r.Has(40, 2)) show(kCatMac, 1, DecimalText(r.Word(40)));
  if (r.Has(42, 2)) show(kCatMac, 2, DecimalText(r.Word(42)));
  if (r.Has(44, 1)) {
    show(kCatMac, 3, (r.Byte(44) & 1) ? "Enabled" : "Disabled");
    show(kCatMac, 4, (r.Byte(44) & 2) ? "Enabled" : "Disabled");
  }
  if (r.Has(45, 1)) show(kCatMac, 5, DecimalText(r.Byte(45)));

  // 10. The convergence-layer categories start empty.
  for (int i = 0; i <= 2; ++i) show(kCatIpv6, i, "");
  for (int i = 0; i <= 3; ++i) show(kCatIpv4, i, "");
  for (int i = 0; i <= 2; ++i) show(kCatLlc, i, "");

  // Without a device type nothing more can be told about the tail.
  if (!r.Has(26, 1)) return;
  const BYTE type = r.Byte(26);

  // 11. The G3 lines exist only for a G3 device.
  if (pane != nullptr) {
    if (type != DeviceTypeG3) {
      DeleteCategoryItems(pane, kCatG3);
      if (HTREEITEM hFirst = pane->GetItem(kCatG3, 0)) pane->DeleteItem(hFirst);
      m_bG3SystemInfo = false;
    } else if (!m_bG3SystemInfo) {
      pane->AddItem(kCatG3, 0, "G3 Address Type", "");
      pane->AddItem(kCatG3, 1, "G3 Long Address", "");
      pane->AddItem(kCatG3, 2, "G3 Pan ID", "");
      pane->AddItem(kCatG3, 3, "G3 Short Address", "");
      pane->ExpandAll();
      m_bG3SystemInfo = true;
    }
  }

  // 12. Tail by device type.
  switch (type) {
    case DeviceTypePrimeIec432:
    case DeviceTypeTessel:
      if (r.Has(46, 2)) show(kCatLlc, 0, DecimalText(r.Word(46)));
      if (r.Has(48, 2)) show(kCatLlc, 1, DecimalText(r.Word(48)));
      if (type == DeviceTypePrimeIec432 && r.Has(50, 2)) show(kCatLlc, 2, DecimalText(r.Word(50)));
      break;
    case DeviceTypePrimeIp:
      if (!r.Has(46, 1)) break;
      if (r.Byte(46) & 0x40) {
        auto words = [&r](size_t offset) {
          return FormatText("%04x:%04x:%04x:%04x", r.Word(offset), r.Word(offset + 2), r.Word(offset + 4),
                            r.Word(offset + 6));
        };
        if (r.Has(48, 8)) show(kCatIpv6, 0, words(48));
        if (r.Has(56, 8)) show(kCatIpv6, 1, words(56));
        if (r.Has(64, 2)) show(kCatIpv6, 2, DecimalText(r.Word(64)));
      } else {
        if (r.Has(48, 4)) show(kCatIpv4, 0, Ipv4Text(r.Dword(48)));
        if (r.Has(52, 4)) show(kCatIpv4, 1, Ipv4Text(r.Dword(52)));
        if (r.Has(56, 4)) show(kCatIpv4, 2, Ipv4Text(r.Dword(56)));
        if (r.Has(60, 2)) show(kCatIpv4, 3, DecimalText(r.Word(60)));
      }
      break;
    case DeviceTypeG3:
      if (r.Has(46, 2)) show(kCatG3, 0, DecimalText(r.Word(46)));
      if (r.Has(48, 8)) {
        const BYTE* a = r.At(48);
        show(kCatG3, 1, FormatText("%02x.%02x.%02x.%02x.%02x.%02x.%02x.%02x", a[0], a[1], a[2], a[3], a[4], a[5],
                                   a[6], a[7]));
      }
      if (r.Has(56, 2)) show(kCatG3, 2, DecimalText(r.Word(56)));
      if (r.Has(58, 2)) show(kCatG3, 3, DecimalText(r.Word(58)));
      if (nLength == kSystemInfoWithSegmentLength && r.Has(60, 2)) show(kCatMac, 6, DecimalText(r.Word(60)));
      break;
    default:
      break;
  }
}
