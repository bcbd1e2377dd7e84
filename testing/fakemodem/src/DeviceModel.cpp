/*
 * Builds the default state of a simulated modem and turns parts of it into reply payloads. Make
 * fills the PHY table for every device type, then the G3 attributes for type 3 or the MAC table
 * for the others, so one of those two stays empty. PhyParamsPayload and SystemInfoPayload read
 * that state and write it field by field, low byte first, with the device type and firmware
 * version choosing the layout. Nothing here sends or parses messages.
 */
#include "fakemodem/DeviceModel.h"

#include <cstring>
#include <utility>

namespace fakemodem {

namespace {

void Put16(Bytes& b, WORD v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}

void Put32(Bytes& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Le(0x1234, 2) gives 34 12. The count must not exceed 4, because shifting a 32-bit value by 32 or
// more is undefined.
Bytes Le(DWORD v, int bytes) {
  Bytes b;
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  return b;
}

// The G3 attributes a device keeps: id, length (or entry size for tables).
struct G3Row {
  DWORD id;
  // Plain attributes give their exact size here and leave entrySize 0; tables do the reverse.
  WORD length;
  DWORD entrySize;
};

const G3Row kG3Rows[] = {
    {0x40, 4, 0},         {0x02000101, 4, 0}, {0x02000102, 4, 0}, {0x02000103, 4, 0}, {0x02000104, 4, 0},
    {0x02000106, 4, 0},   {0x02000107, 4, 0}, {0x02000108, 4, 0}, {0x02000201, 4, 0}, {0x02000202, 4, 0},
    {0x1B000100, 0, 9},   {0x4F, 2, 0},       {0x57, 2, 0},       {0x4E, 2, 0},       {0x59, 2, 0},
    {0x49, 2, 0},         {0x4A, 8, 0},       {0x4B, 2, 0},       {0x4C, 2, 0},       {0x50, 2, 0},
    {0x51, 2, 0},         {0x53, 2, 0},       {0x7E, 2, 0},       {0x7D, 8, 0},       {0x01000113, 2, 0},
    {0x02, 2, 0},         {0x06, 2, 0},       {0x08, 2, 0},       {0x09, 2, 0},       {0x0A, 2, 0},
    {0x0F, 10, 0},        {0x10, 2, 0},       {0x12, 2, 0},       {0x13, 2, 0},       {0x14, 2, 0},
    {0x15, 2, 0},         {0x16, 2, 0},       {0x17, 2, 0},       {0x18, 2, 0},       {0x19, 2, 0},
    {0x1A, 2, 0},         {0x1B, 2, 0},       {0x1C, 2, 0},       {0x1E, 2, 0},       {0x0B, 0, 8},
    {0x0C, 0, 4},         {0x0E, 0, 2},
};

// Works in passes over one map: generated filler first, then values that replace it. The later
// passes touch only the value, so each must match the length or entry size taken from kG3Rows.
void FillG3(DeviceModel& m) {
  DWORD seed = 3;
  for (const G3Row& row : kG3Rows) {
    G3Attribute a;
    a.length = row.length;
    a.entrySize = row.entrySize;
    if (row.entrySize == 0) {
      // At most four bytes come from the seed and the resize pads the rest, so an 8-byte attribute
      // ends in four zero bytes. Seeds run 3, 10, 17 and so on; tables skip this and stay empty
      // until they are filled below.
      a.value = Le(seed, row.length < 4 ? row.length : 4);
      a.value.resize(row.length, 0);
      seed += 7;
    }
    m.g3Attributes[row.id] = a;
  }
  // A few values with a meaning, and the tables' entries.
  m.g3Attributes[0x50].value = Le(m.g3PanId, 2);
  m.g3Attributes[0x53].value = Le(m.g3ShortAddress, 2);
  m.g3Attributes[0x4B].value = Le(0x0000, 2);
  m.g3Attributes[0x0F].value = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  // Two entries of nine bytes, as the row's entry size of 9 demands.
  m.g3Attributes[0x1B000100].value = {
      0xE1, 0xFF, 0x01, 0x02, 0x03, 0x04, 200, 3, 1,  // tone map 0x1FF, Mod:Res, 6 dB, res 1
      0x2A, 0x05, 0x10, 0x20, 0x30, 0x40, 120, 9, 1,  // tone map 0x00A, DBPSK, 3 dB
  };
  // One 8-byte entry here, two of 4 bytes in 0x0C and one of 2 bytes in 0x0E.
  m.g3Attributes[0x0B].value = {0x02, 0x00, 0x11, 0x00, 0x3C, 0x00, 0x00, 0x00};
  m.g3Attributes[0x0C].value = {0x02, 0x00, 0x02, 0x00, 0x05, 0x00, 0x02, 0x00};
  m.g3Attributes[0x0E].value = {0x01, 0x80};
  // The writable attributes hold values inside the ranges of the settings
  // forms (the backoff exponents in order), as a device's defaults would.
  const std::pair<DWORD, WORD> writable[] = {
      {0x4E, 4},  {0x4F, 3},  {0x57, 8},  {0x59, 5},  {0x02, 2},  {0x06, 3},  {0x08, 50}, {0x09, 3},  {0x0A, 5},
      {0x10, 8},  {0x12, 20}, {0x13, 30}, {0x14, 0},  {0x15, 15}, {0x16, 2},  {0x17, 10}, {0x18, 4},  {0x19, 0},
      {0x1A, 30}, {0x1B, 52}, {0x1C, 0},  {0x1E, 0},
  };
  // An id without a row in kG3Rows would be created here without its length, so a new id needs a
  // row too.
  for (const auto& [id, value] : writable) m.g3Attributes[id].value = Le(value, 2);
}

void FillPrime(DeviceModel& m) {
  // The values are 7, 8 and 10, one byte each.
  for (WORD id : {0x16, 0x17, 0x19}) m.macPib[id] = {static_cast<BYTE>(id - 0x0F)};
  // The timing attributes the MAC settings form edits, inside its ranges.
  const std::pair<WORD, BYTE> timing[] = {{0x10, 24}, {0x11, 2}, {0x12, 5}, {0x14, 5}, {0x15, 15}, {0x18, 3}};
  for (const auto& [id, value] : timing) m.macPib[id] = {value};
  for (WORD id : {0x20, 0x21, 0x22, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B}) m.macPib[id] = Le(id * 3u, 2);
  m.macPib[0x23] = Bytes(m.eui48, m.eui48 + 6);
  m.macPib[0x24] = {1};     // TERMINAL
  m.macPib[0x2C] = {0x21};  // Aggr, ARQ
  // Yields 1000 for 0x40 up to 6000 for 0x45.
  for (WORD id = 0x40; id <= 0x45; ++id) m.macPib[id] = Le(1000u * (id - 0x3F), 4);
  m.macPib[0x52] = {1, 0x03, 0x00};
  m.macPib[0x53] = {0x01, 0x00, 0x02, 0x00};
  m.macPib[0x55] = {1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  m.macPib[0x56] = {0x00, 0x80, 0xE1, 0x00, 0x00, 0x01, 0x01, 0x00, 1, 7, 12};
  m.macPib[0x57] = {0x00, 0x80, 0xE1, 0x00, 0x00, 0x02, 10, 1, 2, 30, 15, 0, 1, 2};
  m.macPib[0x75] = {'F', 'M', '-', '1', '.', '0'};
  m.macPib[0x76] = Le(0x1234, 2);
  m.macPib[0x77] = Le(0x0042, 2);
}

}  // namespace

DeviceModel DeviceModel::Make(BYTE deviceType) {
  DeviceModel m;
  m.deviceType = deviceType;
  // Ids 0xA0 to 0xA5 hold 1 to 6, and 0xB0 to 0xB6 below hold 1 to 7.
  for (WORD id = 0xA0; id <= 0xA5; ++id) m.phyPib[id] = Le(id - 0x9F, 4);
  m.phyPib[0xA8] = Le(8, 4);
  for (WORD id = 0xB0; id <= 0xB6; ++id) m.phyPib[id] = Le(id - 0xAF, 4);
  // The MAC handlers make the same split: they look in g3Attributes for type 3 and in macPib
  // otherwise.
  if (deviceType == 3) {
    m.linkQuality.subBandBytes = 24;
    // Zero packets per report keeps all four counters of this modulation at 0 in every link
    // quality report.
    m.linkQuality.packetsPerReport[3] = 0;  // three modulations
    FillG3(m);
  } else {
    FillPrime(m);
  }
  return m;
}

DeviceModel::PhyTx DeviceModel::GetPhyTxLayout() const {
  if (deviceType != 3 || firmwareVersion < 0x01030100) return PhyTx::Short;
  return firmwareVersion >= 0x02000000 ? PhyTx::LongWithSelection : PhyTx::LongWithFlags;
}

bool DeviceModel::HasLongRxMask() const {
  return deviceType == 3 && firmwareVersion > 0x01030100;
}

Bytes DeviceModel::PhyParamsPayload() const {
  // A G3 device from 2.0.0.0 answers with its sub-band selection, one above
  // 1.3.1.0 with its six sub-band flags; the others with 10-byte masks.
  size_t length = phyReplyLength;
  // A nonzero phyReplyLength overrides the size that type and version would give.
  if (length == 0) {
    length = deviceType != 3 || firmwareVersion <= 0x01030100 ? 46 : firmwareVersion >= 0x02000000 ? 54 : 62;
  }
  const size_t n = length == 46 ? 10 : 12;
  const PhySettings& p = phy;
  Bytes b;
  Put16(b, p.flags);
  Put16(b, p.modulation);
  Put16(b, p.txLevel);
  Put16(b, p.ppduLength);
  Put32(b, p.interPpduTime);
  Put16(b, p.ppduCount);
  Put16(b, p.txPattern);
  b.insert(b.end(), p.txToneMask, p.txToneMask + n);
  Put16(b, p.rxGain);
  Put16(b, p.rxPattern);
  Put16(b, p.agcGainMin);
  Put16(b, p.agcGainMax);
  Put16(b, p.agcGainStep);
  b.insert(b.end(), p.rxToneMask, p.rxToneMask + n);
  if (length == 62) {
    for (WORD f : p.subBandFlags) Put16(b, f);
  } else if (length == 54) {
    Put32(b, p.subBandSelection);
  }
  // The fixed fields take 26 bytes, so the usual sizes are already exact: 26 + 20 = 46, 26 + 24 +
  // 4 = 54 and 26 + 24 + 12 = 62. Only another override length is cut or zero-padded here.
  b.resize(length, 0);
  return b;
}

// Every type shares the first 42 bytes; the switch appends the tail of the device type, and an
// unlisted type gets none.
Bytes DeviceModel::SystemInfoPayload() const {
  Bytes b;
  Put32(b, firmwareVersion);
  Put16(b, serialLength);
  b.insert(b.end(), serial, serial + 16);
  b.push_back(deviceType);
  b.push_back(deviceMode);
  Put16(b, hardwareRevision);
  b.insert(b.end(), eui48, eui48 + 6);
  b.push_back(ports);
  b.push_back(flags);
  Put16(b, macRxMaxHoldPpdu);
  Put16(b, macMaxConn);
  Put16(b, macMaxQueueLenPerConn);
  // Defaults come before the security profile here, the reverse of the MAC record that
  // OnSetSystemConfig reads.
  b.push_back(macDefaults);
  b.push_back(macSecurityProfile);
  switch (deviceType) {
    case 1:
    case 5:
      Put16(b, llcSrcLsap);
      Put16(b, llcDestLsap);
      if (deviceType == 1) Put16(b, llcDestAddress);
      break;
    case 2:
      // This flag tells the reader which address block follows, so it must agree with the branch
      // below.
      b.push_back(ipv6 ? 0x40 : 0x00);
      b.push_back(0);
      if (ipv6) {
        for (WORD w : ipv6Prefix) Put16(b, w);
        for (WORD w : ipv6Source) Put16(b, w);
      } else {
        Put32(b, ipv4Address);
        Put32(b, ipv4Netmask);
        Put32(b, ipv4Gateway);
      }
      Put16(b, controlPort);
      break;
    case 3:
      Put16(b, g3AddressType);
      b.insert(b.end(), g3LongAddress, g3LongAddress + 8);
      Put16(b, g3PanId);
      Put16(b, g3ShortAddress);
      if (g3SegmentLengthPresent) Put16(b, g3SegmentLength);
      break;
    default:
      break;
  }
  return b;
}

}  // namespace fakemodem
