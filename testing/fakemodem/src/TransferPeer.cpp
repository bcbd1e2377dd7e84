// The fake modem as the peer of Zerovid's transfers: data transfer (send
// confirmations, RPY acknowledgements, packets to and from the air), the
// firmware flash target, and the PHY parameters.
//
// The device's side is written from the wire formats alone, without the
// host's builders, so a test of one against the other checks both.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fakemodem/FakeModem.h"
#include "protocol/Crc16.h"
#include "protocol/HostMessage.h"

namespace fakemodem {

namespace {

WORD Le16(const BYTE* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

// The top byte is widened to DWORD before its shift, so a byte of 0x80 or more reaches bit 31
// without overflowing an int. Callers check that four bytes are present.
DWORD Le32(const BYTE* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

void Put16(Bytes& b, WORD v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}

// Formats up to two unsigned values; a format with one conversion leaves b unused. Output beyond
// 159 characters is cut off, so the buffer cannot overrun.
std::string Text(const char* format, unsigned a, unsigned b = 0) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// Data transfer prefixes.
constexpr size_t kG3HostPrefix = 2;
constexpr size_t kHostPrefix = 10;
constexpr size_t kDevicePrefix = 16;
// This bit is tested in the model's flags, while kAckRequest is tested in a message's flags. They
// belong to different flag fields and are not interchangeable.
constexpr BYTE kRpyFlag = 0x80;     // the device's RPY flow control, system info flags
constexpr BYTE kAckRequest = 0x40;  // DATA_TRANSFER flags

// Flash packet numbers and formats.
constexpr WORD kFlashEnd = 0xFFFE;
constexpr WORD kFlashAbort = 0xFFFF;

int HexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One S-record line as the device's flash utility reads it: the data
// records S1, S2 and S3 carry bytes, at the byte offsets of their word
// address; the others are taken and ignored.
bool ParseRecordLine(const std::string& line, std::vector<std::pair<ULONGLONG, BYTE>>& bytes, std::string& why) {
  // The output is emptied first but may be partly filled when a later digit or the checksum fails,
  // so a caller must use it only after a true result.
  bytes.clear();
  auto hexByte = [&line](size_t at, BYTE& out) {
    if (at + 2 > line.size()) return false;
    const int hi = HexNibble(line[at]), lo = HexNibble(line[at + 1]);
    if (hi < 0 || lo < 0) return false;
    out = static_cast<BYTE>(hi * 16 + lo);
    return true;
  };
  if (line.size() < 4 || line[0] != 'S') {
    why = "not an S-record";
    return false;
  }
  const int type = HexNibble(line[1]);
  // Indexed by the digit after S, this gives the address width in bytes; -1 marks S4 and S6, which
  // are refused.
  static const int kAddressBytes[10] = {2, 2, 3, 4, -1, 2, -1, 4, 3, 2};
  BYTE count = 0;
  if (type < 0 || type > 9 || kAddressBytes[type] < 0 || !hexByte(2, count)) {
    why = "bad record type or count";
    return false;
  }
  const int addressBytes = kAddressBytes[type];
  // The count covers address, data and checksum. S1 with count 05 has two address bytes, two data
  // bytes and a checksum, so the line must be 4 + 2 * 5 = 14 characters. A trailing line break
  // makes the length wrong and is refused.
  if (count < addressBytes + 1 || line.size() != 4 + 2 * static_cast<size_t>(count)) {
    why = "count does not match the line";
    return false;
  }
  unsigned sum = count;
  DWORD address = 0;
  size_t at = 4;
  for (int i = 0; i < addressBytes; ++i, at += 2) {
    BYTE b = 0;
    if (!hexByte(at, b)) {
      why = "bad address digit";
      return false;
    }
    address = (address << 8) | b;
    sum += b;
  }
  const int dataBytes = count - addressBytes - 1;
  for (int i = 0; i < dataBytes; ++i, at += 2) {
    BYTE b = 0;
    if (!hexByte(at, b)) {
      why = "bad data digit";
      return false;
    }
    sum += b;
    // Addresses count 16-bit words, so they are doubled in 64 bits to keep the top bit. In
    // S105001000AA40, word address 0x10 puts 00 at offset 0x20 and AA at 0x21.
    if (type >= 1 && type <= 3) bytes.emplace_back(2 * static_cast<ULONGLONG>(address) + i, b);
  }
  BYTE checksum = 0;
  // Count, address, data and checksum must add up to 0xFF in the low byte. For S105001000AA40 the
  // sum before the checksum is 05 + 00 + 10 + 00 + AA = BF, and BF + 40 = FF.
  if (!hexByte(at, checksum) || ((sum + checksum) & 0xFF) != 0xFF) {
    why = "bad checksum";
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Data transfer.

void CFakeModem::OnDataTransfer(const HostRequest& r) {
  const Bytes& p = r.payload;
  if (p.empty()) {
    // The host's acknowledgement of a packet we handed it.
    ++m_hostAcks;
    // The flag is cleared before DeliverNext, because that call sets it again when another packet
    // goes out under RPY flow control.
    if (m_awaitingHostAck) {
      m_awaitingHostAck = false;
      DeliverNext();
    } else {
      ++m_unexpectedHostAcks;
      Log(m_errors, std::string("DATA_TRANSFER: acknowledgement nobody asked for"));
    }
    return;
  }

  const bool g3 = m_model.deviceType == 3;
  const size_t prefix = g3 ? kG3HostPrefix : kHostPrefix;
  // The scripted status is the starting point, so a test can make a well-formed packet fail. A
  // malformed prefix overrides it with 0x10 below.
  WORD status = m_confirmStatus;
  bool good = p.size() >= prefix;
  // Outside G3 the ten prefix bytes must be the word 1 followed by eight zeros. For G3 just the
  // length is checked. The size test comes first, so the reads stay inside the payload.
  if (good && !g3) {
    good = Le16(p.data()) == 1 && std::all_of(p.begin() + 2, p.begin() + kHostPrefix, [](BYTE b) { return b == 0; });
  }
  if (!good) {
    Log(m_errors, Text("DATA_TRANSFER: bad host prefix in %u bytes", static_cast<unsigned>(p.size())));
    status = 0x10;
  }

  // The send confirmation: G3 four bytes (handle, 0, status); the others
  // their 16-byte prefix of kind 2 with the status at 10.
  Bytes confirmation;
  if (g3) {
    confirmation = {p.empty() ? BYTE(0) : p[0], 0};
    Put16(confirmation, status);
  } else {
    confirmation.assign(kDevicePrefix, 0);
    confirmation[0] = 2;
    confirmation[10] = static_cast<BYTE>(status);
    confirmation[11] = static_cast<BYTE>(status >> 8);
  }
  Send(DATA_TRANSFER, confirmation);
  // The empty acknowledgement follows the confirmation and does not depend on its status: a
  // refused packet is still acknowledged when the host asked for it and the model has RPY flow
  // control.
  if ((r.flags & kAckRequest) && (m_model.flags & kRpyFlag)) Send(DATA_TRANSFER, {});

  // A packet confirmed with a nonzero status is neither counted as sent nor passed to the air.
  if (status != 0) return;
  ++m_airSent;
  // The host prefix is stripped here, and the receiving device adds its own in DeliverFromAir, so
  // just the packet itself crosses the air.
  if (m_airSink) m_airSink(Bytes(p.begin() + static_cast<std::ptrdiff_t>(prefix), p.end()));
}

// Wraps the packet in the device's prefix and queues it even when it could go at once. While a
// host acknowledgement is pending it waits behind earlier packets, and OnDataTransfer resumes the
// queue, which keeps arrival order.
void CFakeModem::DeliverFromAir(std::span<const BYTE> packet) {
  Bytes payload;
  if (m_model.deviceType == 3) {
    payload.assign(kG3HostPrefix, 0);
  } else {
    payload.assign(kDevicePrefix, 0);
    payload[0] = 3;
  }
  payload.insert(payload.end(), packet.begin(), packet.end());
  m_toHost.push_back(std::move(payload));
  if (!m_awaitingHostAck) DeliverNext();
}

void CFakeModem::DeliverNext() {
  if (m_toHost.empty()) return;
  const bool rpy = (m_model.flags & kRpyFlag) != 0;
  const Bytes payload = std::move(m_toHost.front());
  m_toHost.pop_front();
  ++m_delivered;
  // With RPY flow control the host acknowledges each packet before the
  // next; without it everything goes at once.
  Send(DATA_TRANSFER, payload, rpy ? kAckRequest : 0);
  if (rpy) {
    m_awaitingHostAck = true;
  } else {
    // The call repeats until the queue is empty, going one level deeper for each packet still
    // waiting.
    DeliverNext();
  }
}

// ---------------------------------------------------------------------------
// Firmware flash.

void CFakeModem::FlashReply(WORD number, WORD status) {
  Bytes b;
  Put16(b, number);
  Put16(b, status);
  Send(FIRMWARE_FLASH, b);
}

// Answers a start packet as the test scripted it. With Accept and an erase time of 200 ms the host
// gets status 4 at once, then 5 and 0 after 200 ms; with no erase time it gets just 0. EraseError
// ends in 8 instead.
void CFakeModem::FlashAnswerStart() {
  FlashTarget& f = m_flash;
  // The lambda captures the modem and reads m_flash.start when it runs, so a script changed during
  // the erase time decides the final answer. It must not capture the local reference f, since it
  // can run after this method returns.
  auto answer = [this]() {
    switch (m_flash.start) {
      case FlashTarget::Accept:
        if (m_flash.eraseMs) FlashReply(0, 5);
        FlashReply(0, 0);
        break;
      case FlashTarget::EraseError:
        FlashReply(0, 8);
        break;
      default:
        break;
    }
  };
  switch (f.start) {
    case FlashTarget::Accept:
    case FlashTarget::EraseError:
      if (f.eraseMs == 0) {
        answer();
      } else {
        FlashReply(0, 4);
        After(f.eraseMs, answer);
      }
      break;
    case FlashTarget::NotSupported:
      FlashReply(0, 1);
      break;
    case FlashTarget::NoFlashUtility:
      FlashReply(0, 6);
      break;
    case FlashTarget::DfuMode:
      FlashReply(0, 7);
      break;
    case FlashTarget::Silent:
      break;
  }
}

bool CFakeModem::FlashTakeData(WORD format, std::span<const BYTE> body, std::string& why) {
  FlashTarget& f = m_flash;
  if (format == 0) {
    const std::string line(body.begin(), body.end());
    std::vector<std::pair<ULONGLONG, BYTE>> bytes;
    if (!ParseRecordLine(line, bytes, why)) return false;
    // The image changes only after the whole line has parsed, so a bad record leaves it untouched.
    // Writing an offset again replaces the earlier value.
    for (const auto& [offset, value] : bytes) f.image.insert_or_assign(f.image.end(), offset, value);
    f.textLines.push_back(line);
    return true;
  }
  if (format == 1) {
    // The head is a 32-bit word address and a 16-bit word count; both are read only once six bytes
    // are known to exist.
    if (body.size() < 6) {
      why = "binary record shorter than its head";
      return false;
    }
    const DWORD address = Le32(body.data());
    const WORD words = Le16(body.data() + 4);
    // The length field must count every word, or a byte escapes the CRC.
    if (body.size() != 6 + 2 * static_cast<size_t>(words)) {
      why = Text("binary record: %u words in %u bytes", words, static_cast<unsigned>(body.size()));
      return false;
    }
    // Word i goes to word address + i; each comes byte 1 first. (Records
    // come in address order: the hint makes each write constant time.)
    const ULONGLONG at = 2 * static_cast<ULONGLONG>(address);
    // Each word's two bytes are swapped on the way into the image. With word address 0x100 and
    // data 12 34, offset 0x200 gets 34 and 0x201 gets 12, matching the byte offsets used for
    // S-records.
    for (size_t i = 0; i < words; ++i) {
      f.image.insert_or_assign(f.image.end(), at + 2 * i, body[6 + 2 * i + 1]);
      f.image.insert_or_assign(f.image.end(), at + 2 * i + 1, body[6 + 2 * i]);
    }
    return true;
  }
  why = Text("unknown format %u", format);
  return false;
}

void CFakeModem::OnFirmwareFlash(const HostRequest& r) {
  FlashTarget& f = m_flash;
  const Bytes& p = r.payload;
  // Records the reason in both the flash target's errors and the modem's log before replying, so a
  // test can inspect either. The captures by reference are valid because it is called only within
  // this method.
  auto refuse = [&](const std::string& why, WORD number, WORD status) {
    f.errors.push_back(why);
    Log(m_errors, std::string("FIRMWARE_FLASH: " + why));
    FlashReply(number, status);
  };
  if (p.size() < 2) {
    refuse("no packet number", 0, 2);
    return;
  }
  const WORD number = Le16(p.data());
  // Start and data packets carry a payload CRC (the check passed when one
  // is there); end and abort leave it 0.
  const bool needsCrc = number != kFlashEnd && number != kFlashAbort;
  // A CRC can legitimately come out as 0, so a zero field counts as missing only when the CRC
  // computed over the payload is not 0.
  if (needsCrc && r.payloadCrc == 0 && Crc16(p.data(), p.size()) != 0) {
    refuse(Text("packet %u without a payload CRC", number), number, 2);
    return;
  }

  if (number == 0) {
    // Exactly: number 0, two zero bytes, the low 16 bits of the length.
    if (p.size() != 6 || p[2] != 0 || p[3] != 0) {
      refuse(Text("start packet of %u bytes", static_cast<unsigned>(p.size())), 0, 2);
      return;
    }
    // A new start discards the image and progress of the last session. The scripts silentOnce and
    // replyOnce, the errors and the count of ends are kept, so a test can set scripts before the
    // host starts.
    f.started = true;
    f.ended = f.aborted = false;
    f.announcedLength = Le16(p.data() + 4);
    // Number 0 is the start packet itself, so data begins at 1.
    f.expected = 1;
    f.image.clear();
    f.textLines.clear();
    f.dataPackets = f.duplicates = 0;
    FlashAnswerStart();
    return;
  }
  if (number == kFlashEnd) {
    if (p.size() != 8 || std::any_of(p.begin() + 2, p.end(), [](BYTE b) { return b != 0; })) {
      refuse("end packet not number and six zero bytes", number, 2);
      return;
    }
    f.ended = true;
    ++f.ends;
    FlashReply(number, 0);
    return;
  }
  if (number == kFlashAbort) {
    if (p.size() != 2) {
      refuse("abort packet with a payload", number, 2);
      return;
    }
    f.aborted = true;
    FlashReply(number, 0);
    return;
  }

  // A data packet.
  if (!f.started || p.size() < 4) {
    refuse(Text("data packet %u before a start", number), number, 1);
    return;
  }
  auto silent = std::find(f.silentOnce.begin(), f.silentOnce.end(), number);
  // Scripted silence is used up by one packet. Nothing is stored and the expected number stays, so
  // a resend of the same number is handled as new data.
  if (silent != f.silentOnce.end()) {
    f.silentOnce.erase(silent);
    return;
  }
  auto scripted = f.replyOnce.find(number);
  // A scripted status also replaces handling once, again without storing data or moving the
  // expected number. It comes before the sequence check, so it can apply to duplicates and gaps
  // too.
  if (scripted != f.replyOnce.end()) {
    const WORD status = scripted->second;
    f.replyOnce.erase(scripted);
    FlashReply(number, status);
    return;
  }
  // A resend after a lost reply arrives here: if packet 5 was stored, 6 is expected and a second 5
  // is confirmed with 0 but not stored again.
  if (number < f.expected) {
    ++f.duplicates;
    FlashReply(number, 0);
    return;
  }
  // A gap gets status 3 and changes nothing, so the host can still continue from the expected
  // number.
  if (number > f.expected) {
    FlashReply(number, 3);
    return;
  }
  std::string why;
  // The size check above guarantees the format word, and the body after it may be empty. On
  // failure the expected number does not advance, so a corrected packet can reuse it.
  if (!FlashTakeData(Le16(p.data() + 2), std::span<const BYTE>(p).subspan(4), why)) {
    refuse(Text("packet %u: ", number) + why, number, 2);
    return;
  }
  ++f.dataPackets;
  ++f.expected;
  FlashReply(number, 0);
}

// ---------------------------------------------------------------------------
// PHY parameters.

void CFakeModem::OnGetPhyParams(const HostRequest&) {
  Send(GET_PHY_PARAMS, m_model.PhyParamsPayload());
}

void CFakeModem::OnSetPhyParams(const HostRequest& r) {
  using PhyTx = DeviceModel::PhyTx;
  // The lengths depend on the model's layouts. A TX system message takes 6 + 12 + 12 = 30 bytes
  // with sub-band flags, 6 + 12 + 4 = 22 with a selection, and 6 + 10 = 16 in the short layout.
  const PhyTx tx = m_model.GetPhyTxLayout();
  const size_t txMask = tx == PhyTx::Short ? 10 : 12;
  const size_t rxMask = m_model.HasLongRxMask() ? 12 : 10;
  const size_t subBands = tx == PhyTx::LongWithFlags ? 12 : tx == PhyTx::LongWithSelection ? 4 : 0;
  size_t expected = 0;
  WORD carried = 0;  // the flag bits the message sets
  switch (r.type) {
    case SET_PHY_TX_SYSTEM_PARAMS:
      expected = 6 + txMask + subBands;
      carried = 0x0681;
      break;
    case SET_PHY_RX_SYSTEM_PARAMS:
      expected = 4 + rxMask;
      carried = 0x0902;
      break;
    case SET_PHY_TX_TEST_MODE:
      expected = 16 + txMask + subBands;
      carried = 0x06F5;
      break;
    case SET_PHY_RX_TEST_MODE:
      expected = 6 + rxMask;
      carried = 0x090A;
      break;
    default:
      return;
  }
  const Bytes& p = r.payload;
  // The exact length is checked before any setting is touched. A mismatch is answered with status
  // 1 and leaves the model unchanged, and the fixed offsets below rely on this check.
  if (p.size() != expected) {
    Log(m_errors, Text("type 0x%02x: payload of %u bytes", r.type, static_cast<unsigned>(p.size())) +
                      Text(", this device takes %u", static_cast<unsigned>(expected)));
    Bytes status;
    Put16(status, 1);
    Send(r.type, status);
    return;
  }

  PhySettings& s = m_model.phy;
  const BYTE* b = p.data();
  // Only the bits this message type carries are replaced. Stored flags 0x0902 with a TX system
  // message of 0x0681 become 0x0F83, so TX and RX settings do not erase each other.
  s.flags = static_cast<WORD>((s.flags & ~carried) | (Le16(b) & carried));
  auto setMask = [](BYTE* mask, const BYTE* from, size_t n) {
    // All 12 bytes are cleared first, so a 10-byte mask leaves zeros in the last two rather than
    // remnants of a longer one.
    std::memset(mask, 0, 12);
    std::memcpy(mask, from, n);
  };
  auto setSubBands = [&](const BYTE* from) {
    if (tx == PhyTx::LongWithFlags) {
      for (int i = 0; i < 6; ++i) s.subBandFlags[i] = Le16(from + 2 * i);
    } else if (tx == PhyTx::LongWithSelection) {
      s.subBandSelection = Le32(from);
    }
  };
  switch (r.type) {
    case SET_PHY_TX_SYSTEM_PARAMS:
      s.modulation = Le16(b + 2);
      s.txLevel = Le16(b + 4);
      setMask(s.txToneMask, b + 6, txMask);
      // In the short layout this pointer is the end of the payload, and setSubBands then reads
      // nothing from it.
      setSubBands(b + 6 + txMask);
      break;
    case SET_PHY_RX_SYSTEM_PARAMS:
      s.rxGain = Le16(b + 2);
      setMask(s.rxToneMask, b + 4, rxMask);
      break;
    case SET_PHY_TX_TEST_MODE:
      s.modulation = Le16(b + 2);
      s.txLevel = Le16(b + 4);
      s.ppduLength = Le16(b + 6);
      s.interPpduTime = Le32(b + 8);
      s.ppduCount = Le16(b + 12);
      s.txPattern = Le16(b + 14);
      setMask(s.txToneMask, b + 16, txMask);
      setSubBands(b + 16 + txMask);
      break;
    case SET_PHY_RX_TEST_MODE:
      s.rxGain = Le16(b + 2);
      s.rxPattern = Le16(b + 4);
      setMask(s.rxToneMask, b + 6, rxMask);
      break;
    default:
      break;
  }
  SendStatusReply(r.type);
}

}  // namespace fakemodem
