/*
 * Moves the modem's system configuration between the dialog, the registry and the device. Controls
 * are read into m_fields, compared group by group with m_snapshot, and the changed groups are
 * packed as TLV records into one set message. System information replies travel the other way:
 * they set the device type and firmware version, which decide the enabled controls and the groups
 * that apply, then fill the fields. After an Apply the values are requested again and compared
 * with the snapshot, so the snapshot has to be taken between writing and refreshing.
 */
#include "settings/SystemConfig.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "model/SystemInfoReply.h"
#include "model/Text.h"
#include "settings/FormFields.h"

namespace {

// One changed group of a SET_SYSTEM_CONFIG payload, in the TLV wire form:
// u16 id, u16 length, then the value.
struct SystemConfigTlv {
  WORD id;
  WORD length;
  // Borrowed: the bytes must stay alive until AppendTo has copied them into the payload.
  const BYTE* value;

  void AppendTo(std::vector<BYTE>& payload) const {
    AppendWord(payload, id);
    AppendWord(payload, length);
    payload.insert(payload.end(), value, value + length);
  }
};

constexpr const char kReplyQuestion[] =
    "System Information received from the device, do you want to update the form?";
constexpr const char kInvalidMode[] = "Invalid device mode received, setting device mode to default!";

// Returns at least one piece, and keeps empty ones: "" gives one empty piece and "1..2" gives
// three. The address parsers rely on this to reject doubled or trailing separators.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return pieces;
    start = at + 1;
  }
}

// 1 to maxDigits hexadecimal digits and nothing else.
bool ReadHex(const std::string& piece, size_t maxDigits, DWORD& value) {
  if (piece.empty() || piece.size() > maxDigits) return false;
  // The output is overwritten from here on, even when a later character turns out not to be
  // hexadecimal.
  value = 0;
  for (char c : piece) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    value = value * 16 + static_cast<DWORD>(std::isdigit(static_cast<unsigned char>(c))
                                                ? c - '0'
                                                : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  return true;
}

// Writes the low byte first and drops anything above 16 bits: 0x1234 becomes 34 12.
void PutWord(BYTE* p, DWORD value) {
  p[0] = static_cast<BYTE>(value);
  p[1] = static_cast<BYTE>(value >> 8);
}

// The types that have source and destination LSAPs. Tessel is among them but has no editable
// destination address, so callers treat that field separately.
bool IsLlcType(WORD type) {
  return type == DeviceTypePrimeIec432 || type == DeviceTypeTorv || type == DeviceTypeTessel;
}

// The low byte holds the letter or first number and the high byte the second part: 0x0044 gives
// "Rev. D", 0x0244 gives "Rev. D.2" and 0x0102 gives "Rev. 2.1".
std::string HardwareRevisionText(WORD revision) {
  if (revision == 0) return "pre Rev. D";
  const BYTE low = static_cast<BYTE>(revision);
  const BYTE high = static_cast<BYTE>(revision >> 8);
  if (low >= 'A' && low <= 'Z') return high == 0 ? FormatText("Rev. %c", low) : FormatText("Rev. %c.%d", low, high);
  return FormatText("Rev. %d.%d", low, high);
}

// Looks at the low byte alone, so 0x0143 (C.1) is older. A purely numeric revision other than 0 is
// not counted as older.
bool IsOlderThanRevisionD(WORD revision) {
  const BYTE low = static_cast<BYTE>(revision);
  return revision == 0 || (low >= 'A' && low < 'D');
}

using F = SystemConfigFields;
using L = CSystemConfigLogic;

// Every editable field of the form, once. The rows with limits come in the
// order Apply checks them.
constexpr FormField<F> kFormFields[] = {
    {L::IDC_DEVICE_MODE, FieldKind::Position, &F::deviceMode},
    {L::IDC_RPY_FLOW_CONTROL, FieldKind::Check, &F::rpyFlowControl},
    {L::IDC_AUTOMATIC_MODE, FieldKind::Check, &F::automaticMode},
    {L::IDC_HOST_PORT, FieldKind::Position, &F::hostPort, "DataPort"},
    {L::IDC_DIAG_PORT, FieldKind::Position, &F::diagPort, "DiagPort"},
    {L::IDC_SERIAL, FieldKind::Text, &F::serial, "Serial"},
    {L::IDC_SERIAL_LENGTH, FieldKind::Number, &F::serialLength, nullptr, 0, RangeCheck::Always, 0, 16},
    {L::IDC_EUI, FieldKind::Text, &F::eui, "EUI"},
    {L::IDC_PHY_MODE, FieldKind::Position, &F::phyMode, "Mode"},
    {L::IDC_DEFAULT_ARQ, FieldKind::Check, &F::arq, "MacDfltARQ"},
    {L::IDC_DEFAULT_PAC, FieldKind::Check, &F::pac, "MacDfltPAC"},
    {L::IDC_IPV6, FieldKind::Check, &F::ipv6, "IPv6"},
    {L::IDC_CONTROL_PORT, FieldKind::Number, &F::controlPort, "ControlPort", 8099, RangeCheck::WhileEnabled, 1024,
     65535},
    {L::IDC_RX_MAX_HOLD_PPDU, FieldKind::Number, &F::rxMaxHoldPpdu, "MacRxMaxHoldPpdu", 0, RangeCheck::Always, 1, 2},
    // Enabled exactly while the device takes a segment length.
    {L::IDC_SEGMENT_LENGTH, FieldKind::Number, &F::segmentLength, "MaxSegmentLen", 128, RangeCheck::WhileEnabled, 1,
     256},
    {L::IDC_MAX_CONN, FieldKind::Number, &F::maxConnections, "MacCmMaxConns", 0, RangeCheck::Always, 1, 4},
    {L::IDC_MAX_CONN_QUEUE_LEN, FieldKind::Number, &F::maxConnQueueLength, "MacMaxConnQueueLen", 0,
     RangeCheck::Always, 1, 4},
    // One byte on the wire.
    {L::IDC_SECURITY_PROFILE, FieldKind::Byte, &F::securityProfile, "MacDfltSecurityProfile"},
    {L::IDC_ADDR_PREFIX, FieldKind::Text, &F::addressPrefix},
    {L::IDC_SOURCE_ADDR, FieldKind::Text, &F::sourceAddress, "SourceAddress"},
    {L::IDC_NETMASK, FieldKind::Text, &F::netmask, "Netmask"},
    {L::IDC_GATEWAY, FieldKind::Text, &F::gateway, "Gateway"},
    {L::IDC_SRC_LSAP, FieldKind::Number, &F::llcSourceLsap, "LLC_SrcLSAP"},
    {L::IDC_DEST_LSAP, FieldKind::Number, &F::llcDestinationLsap, "LLC_DfltDestLSAP"},
    {L::IDC_DEST_ADDR, FieldKind::Number, &F::llcDestinationAddress, "LLC_Dflt_Dest_Addr"},
    {L::IDC_G3_ADDRESS_TYPE, FieldKind::Number, &F::g3AddressType},
    {L::IDC_G3_LONG_ADDRESS, FieldKind::Text, &F::g3LongAddress},
    {L::IDC_G3_PAN_ID, FieldKind::Number, &F::g3PanId},
    {L::IDC_G3_SHORT_ADDRESS, FieldKind::Number, &F::g3ShortAddress},
};

}  // namespace

// Needs exactly two digits in each of six pieces, stored in text order. On failure some bytes of
// out may already be written, so the result must be checked before they are used.
bool ParseEui(const std::string& text, BYTE out[6]) {
  const auto pieces = Split(text, ':');
  if (pieces.size() != 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    DWORD v = 0;
    if (pieces[i].size() != 2 || !ReadHex(pieces[i], 2, v)) return false;
    out[i] = static_cast<BYTE>(v);
  }
  return true;
}

// Pieces are decimal even with leading zeros, so "010" is 10. The limit of three digits keeps the
// sum at 999 or less before the test against 255.
bool ParseIpv4Address(const std::string& text, BYTE out[4]) {
  const auto pieces = Split(text, '.');
  if (pieces.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    const std::string& p = pieces[i];
    if (p.empty() || p.size() > 3) return false;
    DWORD v = 0;
    for (char c : p) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      v = v * 10 + static_cast<DWORD>(c - '0');
    }
    if (v > 255) return false;
    out[i] = static_cast<BYTE>(v);
  }
  return true;
}

// Takes four groups of one to four digits and has no "::" shorthand, since an empty group fails.
// Each group is stored low byte first, so "fe80" becomes 80 fe; the formatting in
// OnSystemInfoReply reverses this.
bool ParseIpv6Half(const std::string& text, BYTE out[8]) {
  const auto pieces = Split(text, ':');
  if (pieces.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    DWORD v = 0;
    if (!ReadHex(pieces[i], 4, v)) return false;
    PutWord(out + 2 * i, v);
  }
  return true;
}

// Unlike the EUI, a piece may have a single digit: "1" and "01" give the same byte. The bytes keep
// their text order.
bool ParseG3LongAddress(const std::string& text, BYTE out[8]) {
  const auto pieces = Split(text, '.');
  if (pieces.size() != 8) return false;
  for (size_t i = 0; i < 8; ++i) {
    DWORD v = 0;
    if (!ReadHex(pieces[i], 2, v)) return false;
    out[i] = static_cast<BYTE>(v);
  }
  return true;
}

CSystemConfigLogic::CSystemConfigLogic(IMainFrame& frame, IDialogHost& host)
    : CSettingsDialogLogic(frame, host, IDC_APPLY) {
  m_snapshot = m_fields;
}

// The lists are filled before ShowFields, which selects positions in them, and the enable rules
// come after it because they read the IPv6 box and the selected mode back from the controls. The
// request goes last, so its answer meets a complete form and snapshot.
void CSystemConfigLogic::OnInitDialog() {
  EnableApply(false);
  m_controls.ResetContent(IDC_DEVICE_MODE);
  for (const char* mode : {"unknown", "Point-to-Point", "MAC"}) m_controls.AddString(IDC_DEVICE_MODE, mode);
  for (int id : {IDC_HOST_PORT, IDC_DIAG_PORT}) {
    m_controls.ResetContent(id);
    m_controls.AddString(id, "SCI-A");
    m_controls.AddString(id, "SCI-B");
  }
  m_controls.ResetContent(IDC_PHY_MODE);
  m_controls.AddString(IDC_PHY_MODE, "PRIME");
  m_controls.AddString(IDC_PHY_MODE, "ROBO");
  LoadFromRegistry();
  ShowFields();
  UpdateEnableStates();
  TakeSnapshot();
  RequestSystemInfo();
}

// Does not wait; the answer is handled in OnSystemInfoReply.
void CSystemConfigLogic::RequestSystemInfo() {
  SendToDevice(BuildGetSystemInfo());
}

bool CSystemConfigLogic::ReadForm() {
  const int refused = ReadFormFields<F>(m_controls, kFormFields, m_fields);
  if (refused == 0) return true;
  // The text's limits suit the security profile, the one row of the table read as a byte.
  Refuse(EnterIntegerBetween(0, 255), MB_ICONEXCLAMATION, refused);
  return false;
}

void CSystemConfigLogic::ShowFields() {
  ShowFormFields<F>(m_controls, kFormFields, m_fields);
}

void CSystemConfigLogic::TakeSnapshot() {
  m_snapshot = m_fields;
}

void CSystemConfigLogic::UpdateApplyState() {
  ReadForm();
  // The last three tests also depend on the device type, so an edit in a group that does not apply
  // does not enable Apply.
  EnableApply(AnyGroupChanged() || IsIpChanged() || IsLlcChanged() || IsG3Changed());
}

// The IPv6 box and the mode selection are inputs of the enable rules, so a change of either has to
// run them again.
void CSystemConfigLogic::OnIpv6OrModeChanged() {
  UpdateApplyState();
  UpdateEnableStates();
}

bool CSystemConfigLogic::SegmentLengthApplies() const {
  // The version has its leading part in the top byte, so a plain numeric comparison puts versions
  // in order.
  return m_nDeviceType == DeviceTypeG3 && m_dwFirmwareVersion >= kFirmwareVersion_2_0_0_0;
}

// Must run after each change of device type, firmware version, IPv6 box or mode. It affects more
// than appearance: Validate skips the control port and segment length ranges while their edits are
// disabled.
void CSystemConfigLogic::UpdateEnableStates() {
  const WORD t = m_nDeviceType;
  const bool ipv6 = m_controls.GetCheck(IDC_IPV6) != 0;
  const bool type2 = t == DeviceTypePrimeIp;
  const bool type3 = t == DeviceTypeG3;
  for (int id : {IDC_CONTROL_PORT, IDC_IPV6, IDC_SOURCE_ADDR}) m_controls.Enable(id, type2 || (type3 && ipv6));
  m_controls.Enable(IDC_ADDR_PREFIX, (type2 || type3) && ipv6);
  // Netmask and gateway belong to the IPv4 layout alone.
  for (int id : {IDC_NETMASK, IDC_GATEWAY}) m_controls.Enable(id, type2 && !ipv6);
  for (int id : {IDC_SRC_LSAP, IDC_DEST_LSAP}) m_controls.Enable(id, IsLlcType(t));
  m_controls.Enable(IDC_DEST_ADDR, t == DeviceTypePrimeIec432 || t == DeviceTypeTorv);
  for (int id : {IDC_G3_ADDRESS_TYPE, IDC_G3_PAN_ID, IDC_G3_LONG_ADDRESS, IDC_G3_SHORT_ADDRESS}) {
    m_controls.Enable(id, type3);
  }
  // Position 0 is the entry FillModeList adds with DeviceModeNone for whatever type the device
  // has.
  m_controls.Enable(IDC_AUTOMATIC_MODE, m_controls.GetCurSel(IDC_DEVICE_MODE) == 0 && !type3);
  const bool macTypes = t == DeviceTypePrimeIec432 || type3 || t == DeviceTypeTorv;
  for (int id : {IDC_HOST_PORT, IDC_DIAG_PORT, IDC_SERIAL, IDC_EUI, IDC_DEFAULT_ARQ, IDC_DEFAULT_PAC, IDC_MAX_CONN,
                 IDC_MAX_CONN_QUEUE_LEN, IDC_SECURITY_PROFILE, IDC_RX_MAX_HOLD_PPDU}) {
    m_controls.Enable(id, macTypes);
  }
  m_controls.Enable(IDC_PHY_MODE, t == DeviceTypePrimeIec432 || t == DeviceTypeTorv);
  m_controls.Enable(IDC_SEGMENT_LENGTH, SegmentLengthApplies());
}

void CSystemConfigLogic::LoadFromRegistry() {
  LoadProfileFields<F>(m_host, kSection, kFormFields, m_fields);
}

void CSystemConfigLogic::SaveToRegistry() {
  SaveProfileFields<F>(m_host, kSection, kFormFields, m_fields);
}

// Both ports share one record, so a change to either sends both.
bool CSystemConfigLogic::IsPortsChanged() const {
  return m_fields.hostPort != m_snapshot.hostPort || m_fields.diagPort != m_snapshot.diagPort;
}

// Covers the whole of record 3. Because the record is sent complete, changing just one flag still
// requires a readable serial number and EUI.
bool CSystemConfigLogic::IsSystemChanged() const {
  const SystemConfigFields &a = m_fields, &b = m_snapshot;
  return a.deviceMode != b.deviceMode || a.serialLength != b.serialLength || a.serial != b.serial ||
         a.eui != b.eui || a.rpyFlowControl != b.rpyFlowControl || a.automaticMode != b.automaticMode ||
         a.ipv6 != b.ipv6;
}

bool CSystemConfigLogic::IsPhyModeChanged() const {
  return m_fields.phyMode != m_snapshot.phyMode;
}

bool CSystemConfigLogic::IsMacChanged() const {
  const SystemConfigFields &a = m_fields, &b = m_snapshot;
  return a.rxMaxHoldPpdu != b.rxMaxHoldPpdu || a.maxConnections != b.maxConnections ||
         a.maxConnQueueLength != b.maxConnQueueLength || a.arq != b.arq || a.pac != b.pac ||
         a.securityProfile != b.securityProfile;
}

bool CSystemConfigLogic::IsIpChanged() const {
  if (m_nDeviceType != DeviceTypePrimeIp) return false;
  const SystemConfigFields &a = m_fields, &b = m_snapshot;
  if (a.controlPort != b.controlPort || a.sourceAddress != b.sourceAddress) return true;
  // Compares only the address family in use. The IPv6 choice itself belongs to the system group,
  // so switching it without touching an address or the port does not count here.
  return a.ipv6 ? a.addressPrefix != b.addressPrefix : (a.netmask != b.netmask || a.gateway != b.gateway);
}

bool CSystemConfigLogic::IsLlcChanged() const {
  if (!IsLlcType(m_nDeviceType)) return false;
  const SystemConfigFields &a = m_fields, &b = m_snapshot;
  if (a.llcSourceLsap != b.llcSourceLsap || a.llcDestinationLsap != b.llcDestinationLsap) return true;
  // Tessel's destination address edit is disabled, so a difference there is not a user's change.
  return m_nDeviceType != DeviceTypeTessel && a.llcDestinationAddress != b.llcDestinationAddress;
}

bool CSystemConfigLogic::IsG3Changed() const {
  if (m_nDeviceType != DeviceTypeG3) return false;
  const SystemConfigFields &a = m_fields, &b = m_snapshot;
  return a.g3AddressType != b.g3AddressType || a.g3LongAddress != b.g3LongAddress || a.g3PanId != b.g3PanId ||
         a.segmentLength != b.segmentLength || a.g3ShortAddress != b.g3ShortAddress;
}

// The groups compared without regard to the device type; the IP, LLC and G3 groups are tested
// separately.
bool CSystemConfigLogic::AnyGroupChanged() const {
  return IsPortsChanged() || IsSystemChanged() || IsPhyModeChanged() || IsMacChanged();
}

// Reads the edit itself, not m_fields, and as a signed number. The message repeats the value as
// understood: "abc" is reported as 0, and a control port of 70000 is refused against 65535.
bool CSystemConfigLogic::CheckRange(int nId, int nMin, int nMax) {
  const int value = static_cast<int>(ParseNumber(FirstLine(m_controls.GetText(nId))));
  if (value >= nMin && value <= nMax) return true;
  Refuse(FormatText("Please enter a value between %d and %d (%d).", nMin, nMax, value), MB_ICONERROR, nId);
  return false;
}

bool CSystemConfigLogic::Validate() {
  // A Tessel device takes what it is given.
  if (m_nDeviceType == DeviceTypeTessel) return true;
  if (m_nDeviceType == DeviceTypePrimeIp && m_fields.hostPort == m_fields.diagPort) {
    Refuse("The DATA and DIAG ports cannot be the same for IPv4 systems.", MB_ICONERROR, IDC_HOST_PORT);
    return false;
  }
  // The range loop trusts the enabled state of this edit, so the state has to agree with the rule
  // that set it.
  NV_ASSERT(m_controls.IsEnabled(IDC_SEGMENT_LENGTH) == SegmentLengthApplies(),
            "the segment length's box is enabled while the device takes one");
  // Stops at the first failing row, so the user sees one message at a time, in table order.
  for (const FormField<F>& row : kFormFields) {
    if (row.check == RangeCheck::Never) continue;
    if (row.check == RangeCheck::WhileEnabled && !m_controls.IsEnabled(row.id)) continue;
    if (!CheckRange(row.id, row.minimum, row.maximum)) return false;
  }
  return true;
}

// Converts the leading valid pieces of the serial text and sets serialLength to their number.
// "01.02.zz.04" yields two bytes, and a limit of 4 cuts a six-piece text to four. Empty text is
// accepted with length 0, while text that yields no byte is refused.
bool CSystemConfigLogic::ParseSerialNumber(DWORD nMaxBytes) {
  // Clearing first leaves the unused tail of the serial number as zeros in the record.
  std::memset(m_serialBytes, 0, sizeof(m_serialBytes));
  if (nMaxBytes > 16) {
    Refuse("Invalid Serial Number Length!", MB_ICONERROR, IDC_SERIAL);
    return false;
  }
  DWORD taken = 0;
  if (!m_fields.serial.empty()) {
    for (const std::string& piece : Split(m_fields.serial, '.')) {
      DWORD v = 0;
      if (taken >= nMaxBytes || piece.size() != 2 || !ReadHex(piece, 2, v)) break;
      m_serialBytes[taken++] = static_cast<BYTE>(v);
    }
  }
  m_fields.serialLength = taken;
  if (!m_fields.serial.empty() && taken == 0) {
    Refuse("The Serial Number has to be in the hex format of "
           "\"xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx\".",
           MB_ICONERROR, IDC_SERIAL);
    return false;
  }
  return true;
}

// Builds the records of the changed groups and sends them as one message. An unreadable address or
// serial number returns false before anything is sent or saved, so the device does not receive
// half of the form's changes.
bool CSystemConfigLogic::ApplyToDevice() {
  const SystemConfigFields& f = m_fields;
  const WORD t = m_nDeviceType;
  std::vector<BYTE> payload;
  const auto record = [&payload](WORD id, const BYTE* value, WORD length) {
    SystemConfigTlv{id, length, value}.AppendTo(payload);
  };

  if (IsPortsChanged()) {
    // The host port takes bits 0 and 1, the diagnostic port bits 2 and 3: host 0 with diagnostic 1
    // gives 0x04.
    const BYTE value = static_cast<BYTE>(((f.diagPort & 3) << 2) | (f.hostPort & 3));
    record(1, &value, 1);
  }
  if (IsSystemChanged() && t != DeviceTypeTessel) {
    // Layout: length at 0, serial number at 2, EUI at 18, mode at 24 and flags at 25.
    BYTE value[26] = {};
    if (!ParseSerialNumber(f.serialLength)) return false;
    BYTE eui[6] = {};
    if (!ParseEui(f.eui, eui)) {
      Refuse("The EUI has to be in the hex format of \"xx:xx:xx:xx:xx:xx\".", MB_ICONERROR, IDC_EUI);
      return false;
    }
    // ParseSerialNumber has just rewritten this length, so it matches the bytes copied below and
    // not necessarily what the edit showed.
    PutWord(value, m_fields.serialLength);
    std::memcpy(value + 2, m_serialBytes, 16);
    std::memcpy(value + 18, eui, 6);
    BYTE mode = 0;
    if (f.deviceMode < 0 || f.deviceMode >= m_controls.GetCount(IDC_DEVICE_MODE)) {
      MessageBox(kInvalidMode, MB_ICONERROR);
    } else {
      // The wire value comes from the item data because positions vary with the device type:
      // "Point-to-Point" is entry 3 for IEC432 and entry 1 for G3.
      mode = static_cast<BYTE>(m_controls.GetItemData(IDC_DEVICE_MODE, f.deviceMode));
    }
    value[24] = mode;
    // Flow control together with IPv6 gives 0x81.
    value[25] = static_cast<BYTE>((f.rpyFlowControl ? 0x80 : 0) | (f.automaticMode ? 0x20 : 0) | (f.ipv6 ? 0x01 : 0));
    record(3, value, sizeof(value));
  }
  if (IsPhyModeChanged()) {
    BYTE value[2] = {};
    PutWord(value, static_cast<DWORD>(f.phyMode) & 1);
    record(4, value, sizeof(value));
  }
  if (IsMacChanged()) {
    // Three words, then the security profile byte and a flag byte with ARQ in bit 0 and PAC in bit
    // 1.
    BYTE value[8] = {};
    PutWord(value, f.rxMaxHoldPpdu);
    PutWord(value + 2, f.maxConnections);
    PutWord(value + 4, f.maxConnQueueLength);
    value[6] = static_cast<BYTE>(f.securityProfile);
    value[7] = static_cast<BYTE>((f.arq ? 0x01 : 0) | (f.pac ? 0x02 : 0));
    record(5, value, sizeof(value));
  }
  if (IsIpChanged()) {
    // Every byte the layout leaves to the other address family is zero.
    BYTE value[28] = {};
    // The IPv6 layout has the prefix at 0, the source address at 8 and the port at 16. The IPv4
    // layout has its addresses at 10, 18 and 22 and the port at 26.
    if (f.ipv6) {
      if (!ParseIpv6Half(f.addressPrefix, value)) {
        Refuse("The IPv6 Address has to be in the hex format of \"xxxx:xxxx:xxxx:xxxx\".", MB_ICONERROR,
               IDC_ADDR_PREFIX);
        return false;
      }
      if (!ParseIpv6Half(f.sourceAddress, value + 8)) {
        Refuse("The IPv6 Address has to be in the hex format of \"xxxx:xxxx:xxxx:xxxx\".", MB_ICONERROR,
               IDC_SOURCE_ADDR);
        return false;
      }
      PutWord(value + 16, f.controlPort);
    } else {
      const struct {
        const std::string& text;
        int id;
        size_t offset;
      } addresses[] = {{f.sourceAddress, IDC_SOURCE_ADDR, 10}, {f.netmask, IDC_NETMASK, 18}, {f.gateway, IDC_GATEWAY, 22}};
      // Checked in table order, so the focus lands on the first address that does not read.
      for (const auto& a : addresses) {
        if (!ParseIpv4Address(a.text, value + a.offset)) {
          Refuse("Invalid IPv4 address.", MB_ICONERROR, a.id);
          return false;
        }
      }
      PutWord(value + 26, f.controlPort);
    }
    record(6, value, sizeof(value));
  }
  if (IsLlcChanged()) {
    BYTE value[6] = {};
    PutWord(value, f.llcSourceLsap);
    PutWord(value + 2, f.llcDestinationLsap);
    // Filled in for Tessel as well, although a change of this field alone does not trigger the
    // record there.
    PutWord(value + 4, f.llcDestinationAddress);
    record(7, value, sizeof(value));
  }
  if (IsG3Changed()) {
    // Address type at 0, long address at 2, PAN id at 10, short address at 12 and segment length
    // at 14.
    BYTE value[16] = {};
    PutWord(value, f.g3AddressType);
    if (!ParseG3LongAddress(f.g3LongAddress, value + 2)) {
      Refuse("The G3 Long Address has to be in the hex format of \"xx.xx.xx.xx.xx.xx.xx.xx\".", MB_ICONERROR,
             IDC_G3_LONG_ADDRESS);
      return false;
    }
    PutWord(value + 10, f.g3PanId);
    PutWord(value + 12, f.g3ShortAddress);
    PutWord(value + 14, f.segmentLength);
    record(8, value, sizeof(value));
  }

  // With no record to send, the message and the reset question are skipped but the registry is
  // still written.
  if (!payload.empty()) {
    const CHostMessage message = BuildSetSystemConfig(payload);
    if (message.IsEmpty()) {
      MessageBox("Out of memory!", MB_ICONERROR);
      return false;
    }
    SendToDevice(message);
    // A Tessel device gets its settings without the offer of a reset.
    if (t != DeviceTypeTessel &&
        MessageBox("Device must be reset for new settings to take affect, reset device now?",
                   MB_YESNO | MB_ICONQUESTION) == IDYES) {
      // A program quitting during the wait resets nothing.
      if (m_frame.PumpMessagesUntil(1000)) ResetDevice();
    }
  }
  // Reached only after all parsing has succeeded, so values refused above do not get into the
  // registry.
  SaveToRegistry();
  return true;
}

void CSystemConfigLogic::ResetDevice() {
  SendToDevice(BuildResetDevice());
  // The device forgot its report set-up with the reset.
  if (m_frame.PumpMessagesUntil(3000)) m_frame.RenewControlSetup();
}

bool CSystemConfigLogic::RefreshFromDevice() {
  // Set before the request, because the answer is handled while messages are pumped below.
  // OnSystemInfoReply clears the flag, so finding it still set afterwards means no answer was
  // taken in time.
  m_bVerifyPending = true;
  RequestSystemInfo();
  // Returns without touching a member again, since the dialog may be gone once the program is
  // quitting.
  if (!m_frame.PumpMessagesUntil(1000)) return false;
  if (m_bVerifyPending) {
    m_bVerifyPending = false;
    MessageBox("Timeout waiting on values to refreshed from the device!", MB_ICONERROR);
  }
  return true;
}

bool CSystemConfigLogic::OnApply() {
  // The order matters: reading fills m_fields, validation looks at the ports in it, and sending
  // compares it with the old snapshot.
  if (!ReadForm() || !Validate() || !ApplyToDevice()) return false;
  // From here the snapshot holds what was written, which is what the reply to the refresh is
  // compared with.
  TakeSnapshot();
  EnableApply(false);
  RefreshFromDevice();
  return true;
}

// Values are checked even when nothing changed, so a form with an entry out of range does not
// close through OK. Sending and refreshing happen only while Apply is enabled.
void CSystemConfigLogic::OnOK() {
  if (!ReadForm() || !Validate()) return;
  if (IsApplyEnabled()) {
    if (!ApplyToDevice()) return;
    TakeSnapshot();
    EnableApply(false);
    // The program quitting during the wait: the dialog goes with it.
    if (!RefreshFromDevice()) return;
  }
  m_host.EndDialog(IDOK);
}

void CSystemConfigLogic::OnSerialKillFocus() {
  ReadForm();
  // The full 16 bytes are allowed here, not the present length, so the length follows the text:
  // "0a.0b.0c" sets it to 3 and ShowFields displays that.
  ParseSerialNumber(16);
  ShowFields();
}

void CSystemConfigLogic::OnLsapChanged() {
  if (m_nDeviceType == DeviceTypeTessel) {
    ReadForm();
    if (m_fields.llcSourceLsap >= 64 || m_fields.llcDestinationLsap >= 64) {
      MessageBox("Invalid TESSEL address, should be between 0-63.", MB_ICONERROR);
      if (m_fields.llcSourceLsap >= 64) m_fields.llcSourceLsap = 0;
      if (m_fields.llcDestinationLsap >= 64) m_fields.llcDestinationLsap = 0;
      // The corrected values have to be in the controls before UpdateApplyState reads the form
      // again. With 64 and 12 entered, the first becomes 0 and the 12 stays.
      ShowFields();
    }
  }
  UpdateApplyState();
}

// Rebuilds the list for the reported type and stores the wire mode as item data. Earlier positions
// lose their meaning, so the caller must set deviceMode afresh before showing the form.
void CSystemConfigLogic::FillModeList(BYTE deviceType) {
  m_controls.ResetContent(IDC_DEVICE_MODE);
  auto add = [this](const char* text, LONG_PTR mode) { m_controls.AddString(IDC_DEVICE_MODE, text, mode); };
  switch (deviceType) {
    case DeviceTypePrimeIec432:
    case DeviceTypeTorv:
      add("IEC432-LLC", DeviceModeNone);
      add("Kestra - MAC", DeviceModeKestraMac);
      add("Kestra - IEC432-LLC", DeviceModeKestraIec432Llc);
      break;
    case DeviceTypePrimeIp: add("IPv4", DeviceModeNone); break;
    case DeviceTypeG3: add("G3", DeviceModeNone); break;
    case DeviceTypeTessel: add("Tessel", DeviceModeNone); break;
    default: add("Unknown", DeviceModeNone); break;
  }
  add("Point-to-Point", DeviceModePointToPoint);
  add("MAC", DeviceModeMac);
  add("Embedded Kestra", DeviceModeEmbeddedKestra);
}

// Takes a system information reply into the form. The question is skipped while a refresh after
// Apply is pending, because that reply was asked for to verify the written values. Parts the reply
// lacks mostly keep their present values.
void CSystemConfigLogic::OnSystemInfoReply(std::span<const BYTE> data) {
  if (m_bVisible && IsApplyEnabled() && !m_bVerifyPending &&
      MessageBox(kReplyQuestion, MB_YESNO | MB_ICONQUESTION) == IDNO) {
    return;
  }
  // Brings in the current edits first, so that ShowFields does not overwrite them with older
  // values.
  ReadForm();
  const SystemInfoReply reply = ParseSystemInfoReply(data, static_cast<UINT>(data.size()));
  SystemConfigFields& f = m_fields;

  bool olderThanD = false;
  if (reply.hardwareRevision) {
    m_controls.SetText(IDC_HW_REVISION, HardwareRevisionText(*reply.hardwareRevision));
    olderThanD = IsOlderThanRevisionD(*reply.hardwareRevision);
  }
  if (reply.firmwareVersion) {
    const DWORD v = *reply.firmwareVersion;
    m_controls.SetText(IDC_FW_VERSION, FormatText("%d.%d.%d.%d", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
    m_dwFirmwareVersion = v;
  }
  if (reply.deviceType) {
    m_nDeviceType = *reply.deviceType;
    static const char* const kTypeTexts[] = {nullptr, "PRIME IEC432-LLC Convergence", "PRIME IP Convergence", "G3",
                                             "Torv IEC432-LLC Convergence", "Tessel"};
    // Entry 0 has no text, so the bounds keep out both it and types beyond the table.
    if (m_nDeviceType >= 1 && m_nDeviceType <= 5) m_controls.SetText(IDC_DEVICE_TYPE, kTypeTexts[m_nDeviceType]);
    FillModeList(*reply.deviceType);
    if (reply.deviceMode) {
      // Turns the wire mode into a list position, so the list must already be filled for this
      // type. A mode not in the list falls back to position 0.
      f.deviceMode = m_controls.FindItemData(IDC_DEVICE_MODE, *reply.deviceMode);
      if (f.deviceMode < 0) {
        MessageBox(kInvalidMode, MB_ICONERROR);
        f.deviceMode = 0;
      }
    } else {
      f.deviceMode = 0;
    }
  }
  if (reply.flags) {
    f.ipv6 = (*reply.flags & kSystemFlagIpv6) ? 1 : 0;
    f.rpyFlowControl = (*reply.flags & kSystemFlagRpyFlowControl) ? 1 : 0;
  }

  // Cleared whatever the reply contains, so restoring from the registry can happen at the first
  // accepted reply and not later.
  const bool firstReply = m_bFirstReply;
  m_bFirstReply = false;
  if (firstReply && olderThanD && !f.serial.empty() && reply.serialPresent == reply.serial.size() &&
      std::all_of(reply.serial.begin(), reply.serial.end(), [](BYTE b) { return b == 0xFF; })) {
    // An early board without an EEPROM reports an erased serial number:
    // the registry's values go back to it instead.
    MessageBox("Device does not have an EEPROM, restoring defaults from registry.", MB_ICONERROR);
    const std::string& s = f.serial;
    // An older registry kept the serial number as "xxxx-xxxx-xxxx"; only a
    // text long enough for the six pieces is rewritten.
    if (s.size() >= 14 && s[4] != '-') {
      f.serial = s.substr(0, 2) + "." + s.substr(2, 2) + "." + s.substr(5, 2) + "." + s.substr(7, 2) + "." +
                 s.substr(10, 2) + "." + s.substr(12, 2);
    }
    EnableApply(true);
    ParseSerialNumber(16);
    ShowFields();
    UpdateEnableStates();
    return;
  }

  // The reverse of the packing in ApplyToDevice: 0x01 gives host port 1 and diagnostic port 0.
  if (reply.ports) {
    f.hostPort = *reply.ports & 3;
    f.diagPort = (*reply.ports >> 2) & 3;
  }
  // The limit of 16 also bounds the loop that formats the serial bytes.
  if (reply.serialLength) f.serialLength = std::min<DWORD>(*reply.serialLength, 16);
  // If the reply holds fewer bytes than it announces, the old text stays.
  if (reply.serialLength && reply.serialPresent >= f.serialLength) {
    // Only the bytes the length announces.
    std::string text;
    for (size_t i = 0; i < f.serialLength; ++i) {
      if (!text.empty()) text += '.';
      // Two digits per byte, because ParseSerialNumber stops at a piece of any other length.
      text += FormatText("%02x", reply.serial[i]);
    }
    f.serial = text;
  }
  if (reply.eui48) {
    const auto& e = *reply.eui48;
    f.eui = FormatText("%02x:%02x:%02x:%02x:%02x:%02x", e[0], e[1], e[2], e[3], e[4], e[5]);
  }
  if (reply.flags) f.phyMode = *reply.flags & kSystemFlagPhyMode;
  if (reply.rxMaxHoldPpdu) f.rxMaxHoldPpdu = *reply.rxMaxHoldPpdu;
  if (reply.maxConnections) f.maxConnections = *reply.maxConnections;
  if (reply.maxConnQueueLength) f.maxConnQueueLength = *reply.maxConnQueueLength;
  if (reply.macFlags) {
    f.arq = *reply.macFlags & 1;
    f.pac = (*reply.macFlags >> 1) & 1;
  }
  if (reply.securityProfile) f.securityProfile = *reply.securityProfile;

  // Joins each pair low byte first, so 80 fe becomes "fe80" again.
  auto words = [](const std::array<BYTE, 8>& a) {
    return FormatText("%04x:%04x:%04x:%04x", a[0] | (a[1] << 8), a[2] | (a[3] << 8), a[4] | (a[5] << 8),
                      a[6] | (a[7] << 8));
  };
  auto dotted = [](const std::array<BYTE, 4>& a) { return FormatText("%d.%d.%d.%d", a[0], a[1], a[2], a[3]); };
  switch (m_nDeviceType) {
    case DeviceTypePrimeIp:
      if (reply.ipv6Prefix) f.addressPrefix = words(*reply.ipv6Prefix);
      if (reply.ipv6Source) f.sourceAddress = words(*reply.ipv6Source);
      // Both families share the source address field; if a reply carries both, the IPv4 text is
      // the one that remains.
      if (reply.ipv4Source) f.sourceAddress = dotted(*reply.ipv4Source);
      if (reply.ipv4Netmask) f.netmask = dotted(*reply.ipv4Netmask);
      if (reply.ipv4Gateway) f.gateway = dotted(*reply.ipv4Gateway);
      if (reply.controlPort) f.controlPort = *reply.controlPort;
      break;
    case DeviceTypeG3:
      if (reply.g3AddressType) f.g3AddressType = *reply.g3AddressType;
      if (reply.g3LongAddress) {
        const auto& a = *reply.g3LongAddress;
        f.g3LongAddress =
            FormatText("%02x.%02x.%02x.%02x.%02x.%02x.%02x.%02x", a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
      }
      if (reply.g3PanId) f.g3PanId = *reply.g3PanId;
      if (reply.g3ShortAddress) f.g3ShortAddress = *reply.g3ShortAddress;
      // Unlike its neighbours, this field is set to 0 when the reply does not carry it.
      f.segmentLength = reply.g3SegmentLength ? *reply.g3SegmentLength : 0;
      break;
    case DeviceTypePrimeIec432:
    case DeviceTypeTorv:
    case DeviceTypeTessel:
      if (reply.llcSourceLsap) f.llcSourceLsap = *reply.llcSourceLsap;
      if (reply.llcDestinationLsap) f.llcDestinationLsap = *reply.llcDestinationLsap;
      if (reply.llcDestinationAddress) f.llcDestinationAddress = *reply.llcDestinationAddress;
      break;
    default:
      break;
  }

  ShowFields();
  UpdateEnableStates();
  if (m_bVerifyPending) {
    m_bVerifyPending = false;
    // The fields now hold the device's values and the snapshot those written, so a difference
    // means a setting was not taken over. This has to come before TakeSnapshot, which would make
    // the two equal.
    if (AnyGroupChanged() || IsIpChanged() || IsLlcChanged()) {
      MessageBox("Error!  Values refreshed from the device do not match values written to the device!",
                 MB_ICONERROR);
    }
  }
  // The reply becomes the new baseline, and Apply stays disabled until an edit differs from it.
  TakeSnapshot();
  EnableApply(false);
}
