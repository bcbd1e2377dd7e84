/*
 * Plays the device side of a host protocol: it cuts the incoming byte stream into messages, checks
 * them and answers through m_output. Receive fills m_buffer, CutMessages takes whole frames off
 * its front, Check validates and decodes each, and Dispatch calls the handler bound to its type,
 * which may reply through Send or SendStatusReply. Queued faults and scripted statuses alter those
 * replies. Time moves only through Tick, which drives resynchronisation, periodic reports and the
 * actions queued by After; everything else uses the m_now it last stored.
 */
#include "fakemodem/FakeModem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "protocol/Crc16.h"
#include "protocol/HostMessage.h"
#include "protocol/TlvAttribute.h"

namespace fakemodem {

namespace {

WORD Le16(const BYTE* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

DWORD Le32(const BYTE* p) {
  // The top byte is widened to unsigned first, since from 0x80 up the shift by 24 would reach the
  // sign bit of an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

void Put16(Bytes& b, WORD v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}

void Put32(Bytes& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// The format may use one or two unsigned values; longer text is cut at 159 characters.
std::string Text(const char* format, unsigned a, unsigned b = 0) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// The exact payload size of the fixed-size requests, or -1.
int FixedPayload(BYTE type) {
  // Handlers lean on these sizes: OnControlSetup reads a DWORD and a WORD without a check of its
  // own because 6 bytes are enforced here.
  switch (type) {
    case GET_SYSTEM_INFO: return 0;
    case RESET_DEVICE: return 2;
    case CONTROL_SETUP: return 6;
    case ESTIMATION_PERIODS: return 0;
    case GET_PHY_PARAMS: return 0;
    default: return -1;
  }
}

// The CRC words a host may leave 0: the data layer's receive replies (header
// and payload) and the file and flash packets (payload).
bool ZeroHeaderCrcAllowed(BYTE type) {
  return type == DATA_TRANSFER;
}

bool ZeroPayloadCrcAllowed(BYTE type) {
  return type == DATA_TRANSFER || type == FIRMWARE_FLASH;
}

}  // namespace

CFakeModem::CFakeModem(DeviceModel model) : m_model(std::move(model)) {
  // Read from m_model, because the parameter has been moved from by now.
  m_reportPeriod = m_model.defaultReportPeriod;
  InstallHandlers();
}

void CFakeModem::InstallHandlers() {
  // The wrapper captures only the member pointer and gets the modem at call time, so the stored
  // handlers hold no pointer to this object.
  auto bind = [](void (CFakeModem::*member)(const HostRequest&)) {
    return [member](CFakeModem& modem, const HostRequest& r) { (modem.*member)(r); };
  };
  m_handlers[GET_SYSTEM_INFO] = bind(&CFakeModem::OnGetSystemInfo);
  m_handlers[GET_PHY_PIB] = bind(&CFakeModem::OnGetPhyPib);
  m_handlers[GET_MAC_PIB] = bind(&CFakeModem::OnGetMacPib);
  m_handlers[SET_MAC_PIB] = bind(&CFakeModem::OnSetMacPib);
  // Both clear requests share one handler, which tells them apart by r.type.
  m_handlers[CLEAR_PHY_PIB] = bind(&CFakeModem::OnClearPib);
  m_handlers[CLEAR_MAC_PIB] = bind(&CFakeModem::OnClearPib);
  m_handlers[SET_SYSTEM_CONFIG] = bind(&CFakeModem::OnSetSystemConfig);
  m_handlers[RESET_DEVICE] = bind(&CFakeModem::OnResetDevice);
  m_handlers[CONTROL_SETUP] = bind(&CFakeModem::OnControlSetup);
  m_handlers[ESTIMATION_PERIODS] = bind(&CFakeModem::OnEstimationPeriods);
  m_handlers[GET_PHY_PARAMS] = bind(&CFakeModem::OnGetPhyParams);
  for (BYTE t : {SET_PHY_TX_SYSTEM_PARAMS, SET_PHY_RX_SYSTEM_PARAMS, SET_PHY_TX_TEST_MODE, SET_PHY_RX_TEST_MODE}) {
    m_handlers[t] = bind(&CFakeModem::OnSetPhyParams);
  }
  m_handlers[MAC_COMMAND] = bind(&CFakeModem::OnMacCommand);
  m_handlers[DATA_TRANSFER] = bind(&CFakeModem::OnDataTransfer);
  m_handlers[FIRMWARE_FLASH] = bind(&CFakeModem::OnFirmwareFlash);
}

// An empty handler removes the entry; requests of that type then land in m_unhandled and get no
// reply.
void CFakeModem::SetHandler(BYTE type, Handler handler) {
  if (handler) {
    m_handlers[type] = std::move(handler);
  } else {
    m_handlers.erase(type);
  }
}

void CFakeModem::SetStatus(BYTE type, WORD status, bool once) {
  (once ? m_onceStatuses : m_statuses)[type] = status;
}

// Looks for a one-shot status first and uses it up, then for the lasting one, then falls back to
// 0. Call it once per reply, or the second call gives a different answer.
WORD CFakeModem::TakeStatus(BYTE type) {
  auto once = m_onceStatuses.find(type);
  if (once != m_onceStatuses.end()) {
    const WORD status = once->second;
    m_onceStatuses.erase(once);
    return status;
  }
  auto it = m_statuses.find(type);
  return it == m_statuses.end() ? 0 : it->second;
}

// Empties the logs only; the counters that CHANNEL_SYNC_STATUS reports run on.
void CFakeModem::ClearLog() {
  m_requests.clear();
  m_errors.clear();
  m_unhandled.clear();
}

// ---------------------------------------------------------------------------
// Receiving.

void CFakeModem::Receive(std::span<const BYTE> bytes) {
  // An empty call must not refresh m_lastInputAt, or it would put off the resync in Tick.
  if (bytes.empty()) return;
  m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
  m_lastInputAt = m_now;
  CutMessages();
}

// Tick calls this when a partial message has waited kResyncQuietMs without new input. CutMessages
// waits for as many bytes as the header claims, so a damaged length would otherwise hold back the
// messages behind it.
void CFakeModem::Resync() {
  // Skip to the first later place where a whole message starts and passes
  // the checks; with none, everything buffered is garbage.
  size_t at = 1;
  for (; at < m_buffer.size(); ++at) {
    // The cheap tests come first, and the size test keeps the length read below inside the buffer.
    if (GetHostFamily(m_buffer[at]) == HostFamily::None || m_buffer.size() - at < kHostHeaderSize) continue;
    const size_t length = Le16(m_buffer.data() + at + 2);
    // Adding 1 and clearing the low bit rounds up to even: with a 4-byte header, length 5 gives 10
    // and length 6 gives 10 as well.
    const size_t wire = (kHostHeaderSize + length + 1) & ~size_t(1);
    if (m_buffer.size() - at < wire) continue;
    HostRequest request;
    std::string why;
    // The decoded request is thrown away; CutMessages checks the same frame again and logs it.
    if (Check(std::span<const BYTE>(m_buffer.data() + at, wire), request, why)) break;
  }
  Log(m_errors, Text("%u bytes without a whole message skipped", static_cast<unsigned>(at)));
  // If no place passed, at equals the buffer size and this empties the buffer.
  m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(at));
  CutMessages();
}

// Handles as many whole messages as the buffer holds and leaves a partial one at its front for the
// next Receive.
void CFakeModem::CutMessages() {
  // The protocol has no start marker: a byte that starts no message is
  // dropped on its own, so the stream finds its feet at the next header.
  while (m_buffer.size() >= kHostHeaderSize) {
    const BYTE type = m_buffer[0];
    if (GetHostFamily(type) == HostFamily::None) {
      Log(m_errors, Text("unknown message type 0x%02x", type));
      m_buffer.erase(m_buffer.begin());
      continue;
    }
    // The length leaves out the header but includes the CRC words of the types that carry them.
    const size_t length = Le16(m_buffer.data() + 2);
    // Every frame is even: the host pads an odd one with a byte.
    const size_t wire = (kHostHeaderSize + length + 1) & ~size_t(1);
    if (m_buffer.size() < wire) return;
    // Copied out and erased before any handler runs, so the request does not depend on m_buffer
    // and a handler that feeds more input finds the next message at the front.
    const Bytes frame(m_buffer.begin(), m_buffer.begin() + wire);
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + wire);
    HostRequest request;
    std::string why;
    // A frame that fails is dropped whole and gets no reply.
    if (!Check(frame, request, why)) {
      Log(m_errors, std::move(why));
      if (why.find("header CRC") != std::string::npos) ++m_headerCrcFailures;
      continue;
    }
    ++m_packetsDetected;
    m_lastPacketAt = m_now;
    Log(m_requests, request);
    // Replies that earlier requests held back follow this one's.
    const std::vector<Bytes> held = std::exchange(m_held, {});
    // m_held was emptied just before, so a reply that this request's handler holds back waits for
    // the next accepted request instead of going out in the loop below.
    Dispatch(request);
    for (const Bytes& reply : held) {
      // Send returned before counting a held reply, so it is counted now that it leaves.
      ++m_txPackets;
      SendRaw(reply);
    }
  }
}

// Expects a frame at least as long as the header plus its stated length, which both callers
// ensure. It fills r step by step, so after a false return r may be partly set and only why is
// meaningful.
bool CFakeModem::Check(std::span<const BYTE> frame, HostRequest& r, std::string& why) const {
  r.type = frame[0];
  r.flags = frame[1];
  r.length = Le16(frame.data() + 2);
  if (!(r.flags & kHostFlagFromHost)) {
    why = Text("type 0x%02x: flags 0x%02x lack the host bit 0x80", r.type, r.flags);
    return false;
  }
  if (GetHostFamily(r.type) == HostFamily::Crc) {
    // Keeps the subtraction for the payload span below from wrapping around.
    if (r.length < kHostCrcsSize) {
      why = Text("type 0x%02x: length %u is below the CRC words", r.type, r.length);
      return false;
    }
    const WORD headerCrc = Le16(frame.data() + 4);
    const WORD payloadCrc = Le16(frame.data() + 6);
    r.headerCrc = headerCrc;
    r.payloadCrc = payloadCrc;
    const std::span<const BYTE> payload = frame.subspan(8, r.length - kHostCrcsSize);
    if (headerCrc != Crc16(frame.data(), kHostHeaderSize) && !(headerCrc == 0 && ZeroHeaderCrcAllowed(r.type))) {
      why = Text("type 0x%02x: bad header CRC 0x%04x", r.type, headerCrc);
      return false;
    }
    // A 0 the type may leave is not checked (nor computed: file packets are
    // long, and the transfer benchmark runs through here).
    if (!(payloadCrc == 0 && ZeroPayloadCrcAllowed(r.type)) && payloadCrc != Crc16(payload.data(), payload.size())) {
      why = Text("type 0x%02x: bad payload CRC 0x%04x", r.type, payloadCrc);
      return false;
    }
    r.payload.assign(payload.begin(), payload.end());
  } else {
    // Copies the stated length rather than the rest of the frame, which leaves out the padding
    // byte.
    r.payload.assign(frame.begin() + kHostHeaderSize, frame.begin() + kHostHeaderSize + r.length);
  }

  const int fixed = FixedPayload(r.type);
  if (fixed >= 0 && r.payload.size() != static_cast<size_t>(fixed)) {
    why = Text("type 0x%02x: payload of %u bytes", r.type, static_cast<unsigned>(r.payload.size()));
    return false;
  }
  switch (r.type) {
    case GET_PHY_PIB:
    case CLEAR_PHY_PIB:
      if (r.payload.size() % 2) {
        why = Text("type 0x%02x: odd id list of %u bytes", r.type, static_cast<unsigned>(r.payload.size()));
        return false;
      }
      break;
    case GET_MAC_PIB:
    case CLEAR_MAC_PIB: {
      // A type 3 device names attributes by 4-byte ids, and its read request adds two more bytes
      // to each: 12 bytes read two attributes but clear three.
      const size_t unit = m_model.deviceType != 3 ? 2 : (r.type == GET_MAC_PIB ? 6 : 4);
      if (r.payload.size() % unit) {
        why = Text("type 0x%02x: id list of %u bytes", r.type, static_cast<unsigned>(r.payload.size()));
        return false;
      }
      break;
    }
    case RESET_DEVICE:
      // The fixed size of 2 was checked above, so this read stays in bounds.
      if (Le16(r.payload.data()) != 0) {
        why = "RESET_DEVICE: the word is not 0";
        return false;
      }
      break;
    case MAC_COMMAND: {
      // A count word and then one word per value: a count of 3 needs exactly 8 bytes. A payload
      // too short for the count is rejected by the next test.
      const size_t n = r.payload.size() >= 2 ? Le16(r.payload.data()) : 0;
      if (r.payload.size() < 2 || r.payload.size() != 2 + 2 * n) {
        why = Text("MAC_COMMAND: %u bytes for the count", static_cast<unsigned>(r.payload.size()));
        return false;
      }
      for (size_t i = 0; i < n; ++i) {
        // This is the high byte of value i, which begins at 2 + 2 * i.
        if (r.payload[3 + 2 * i] != 0) {
          why = Text("MAC_COMMAND: value %u above 255", i);
          return false;
        }
      }
      break;
    }
    default:
      break;
  }
  return true;
}

void CFakeModem::Dispatch(const HostRequest& request) {
  auto it = m_handlers.find(request.type);
  if (it == m_handlers.end()) {
    // The request is recorded but the host hears nothing, as with a device that ignores the type.
    Log(m_unhandled, request);
    return;
  }
  // A copy: a handler may replace handlers.
  const Handler handler = it->second;
  handler(*this, request);
}

// ---------------------------------------------------------------------------
// Sending.

void CFakeModem::Send(BYTE type, std::span<const BYTE> payload, BYTE flags) {
  ReplyFault fault;
  bool faulty = false;
  // The first queued fault that matches is used up by this message, so each fault hits one message
  // and they apply in queue order. A negative type matches any message.
  for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
    if (it->type < 0 || it->type == type) {
      fault = *it;
      m_faults.erase(it);
      faulty = true;
      break;
    }
  }
  // Cut before the message is built, so length and CRC agree with the shorter payload. CutWire
  // instead cuts the finished bytes, and the header still claims the full length.
  if (faulty && fault.kind == ReplyFault::CutPayload) payload = payload.first(std::min(fault.value, payload.size()));
  const CHostMessage message = GetHostFamily(type) == HostFamily::Crc ? CHostMessage::MakeCrc(type, flags, payload)
                                                                       : CHostMessage::MakePlain(type, flags, payload);
  Bytes bytes = message.GetBytes();
  if (faulty) {
    switch (fault.kind) {
      case ReplyFault::Drop:
        return;
      case ReplyFault::CutWire:
        bytes.resize(std::min(fault.value, bytes.size()));
        break;
      case ReplyFault::LengthField:
        // Written after the CRCs were computed, so in a CRC message a changed length no longer
        // matches the header CRC.
        bytes[2] = static_cast<BYTE>(fault.value);
        bytes[3] = static_cast<BYTE>(fault.value >> 8);
        break;
      case ReplyFault::BadHeaderCrc:
        if (bytes.size() >= 8) bytes[4] ^= 0x5A;
        break;
      case ReplyFault::BadPayloadCrc:
        if (bytes.size() >= 8) bytes[6] ^= 0x5A;
        break;
      case ReplyFault::Replace:
        bytes = fault.bytes;
        break;
      case ReplyFault::Append:
        bytes.insert(bytes.end(), fault.bytes.begin(), fault.bytes.end());
        break;
      case ReplyFault::Hold:
        // Kept until CutMessages has dispatched the next accepted request, which makes this reply
        // arrive out of order.
        m_held.push_back(std::move(bytes));
        return;
      case ReplyFault::CutPayload:
        break;
      case ReplyFault::FlipBit:
        // Bits count from the low end of byte 0: value 19 is bit 3 of byte 2. A position past the
        // end changes nothing.
        if (fault.value / 8 < bytes.size()) bytes[fault.value / 8] ^= static_cast<BYTE>(1u << (fault.value % 8));
        break;
    }
  }
  ++m_txPackets;
  SendRaw(bytes);
}

// Puts the status word before the records. A one-shot status is spent even when a fault then drops
// the reply.
void CFakeModem::SendStatusReply(BYTE type, std::span<const BYTE> records) {
  Bytes payload;
  Put16(payload, TakeStatus(type));
  payload.insert(payload.end(), records.begin(), records.end());
  Send(type, payload);
}

void CFakeModem::SendRaw(std::span<const BYTE> bytes) {
  // Bytes are discarded while no output is set, and a message cut to nothing causes no call.
  if (m_output && !bytes.empty()) m_output(bytes);
}

// ---------------------------------------------------------------------------
// Time.

void CFakeModem::Tick(ULONGLONG nowMs) {
  // The first call sets the time base, so uptime and report periods count from it and not from 0.
  if (!m_haveTime) {
    m_haveTime = true;
    m_switchedOnAt = m_lastPacketAt = m_lastInputAt = nowMs;
    m_nextReport = nowMs + m_reportPeriod;
    m_nextEstimation = nowMs + m_estimationInterval;
  }
  m_now = nowMs;
  if (!m_buffer.empty() && m_now - m_lastInputAt >= kResyncQuietMs) {
    Resync();
    // What is left in the buffer gets a full quiet period of its own.
    m_lastInputAt = m_now;
  }
  // At least 1, or the loop below would never advance.
  const ULONGLONG period = std::max<DWORD>(m_reportPeriod, 1);
  if (ReportsOn()) {
    // After a long pause the device does not make up for every lost period.
    if (m_now >= m_nextReport + 10 * period) m_nextReport = m_now - period;
    // Catches up on missed periods: with period 1000, next report at 5000 and now 7200, it sends
    // three rounds and sets 8000. After the jump above it starts one period back and sends two.
    while (m_now >= m_nextReport) {
      if (m_controlFlags & kControlSetupLinkQualityReport) SendLinkQualityReport();
      if (m_controlFlags & kControlSetupSyncParameter) SendChannelSyncStatus();
      m_nextReport += period;
    }
  }
  // Unlike the reports this sends at most once per Tick, and the next interval counts from now.
  if (m_estimationInterval != 0 && m_now >= m_nextEstimation) {
    OnEstimationPeriods(HostRequest{});
    m_nextEstimation = m_now + m_estimationInterval;
  }
  // Timed actions, in the order they fall due; an action may add others.
  for (;;) {
    // The search starts afresh each round because an action can change the list. Equal due times
    // run in the order they were queued.
    auto next = std::min_element(m_timed.begin(), m_timed.end(), [](const Timed& a, const Timed& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == m_timed.end() || next->due > m_now) break;
    // Taken out and erased before it runs: the action may call After or ResetDevice, and either
    // would invalidate the iterator.
    const std::function<void()> action = std::move(next->action);
    m_timed.erase(next);
    action();
  }
}

// Counts from the time of the last Tick. A delay of 0 set inside an action runs within the same
// Tick, so an action that keeps requeueing itself with 0 would never let the loop end.
void CFakeModem::After(DWORD ms, std::function<void()> action) {
  m_timed.push_back({m_now + ms, m_timedOrder++, std::move(action)});
}

// Gives the largest value when nothing is scheduled.
ULONGLONG CFakeModem::NextEventAt() const {
  ULONGLONG next = ~0ULL;
  for (const Timed& t : m_timed) next = std::min(next, t.due);
  if (ReportsOn()) next = std::min(next, m_nextReport);
  if (m_estimationInterval != 0) next = std::min(next, m_nextEstimation);
  return next;
}

// Sends 112 bytes: two codes, the per-modulation counters as whole arrays with errors before
// totals, and three DWORDs. A type 3 device may add 12 or 24 sub-band bytes.
void CFakeModem::SendLinkQualityReport() {
  const LinkQuality& q = m_model.linkQuality;
  // Running counters per modulation, as a device keeps them.
  static constexpr int kModulations = 8;
  // Raised first, so the first report already carries one period's packets.
  m_reportsSent++;
  Bytes b;
  Put16(b, q.rssiCode);
  Put16(b, q.snrCode);
  WORD packets[kModulations], errorPackets[kModulations];
  DWORD bits[kModulations], errorBits[kModulations];
  for (int i = 0; i < kModulations; ++i) {
    // The counters run on and wrap at their widths, as a device's do; the
    // errors are counted from the wrapped totals, so they never exceed them.
    const ULONGLONG total = static_cast<ULONGLONG>(q.packetsPerReport[i]) * m_reportsSent;
    // With 100 packets per report, report 700 has a total of 70000, which wraps to 4464; at 50
    // permille the next line gives 223 errors. Errors stay within the total as long as
    // errorPermille is at most 1000.
    packets[i] = static_cast<WORD>(total);
    errorPackets[i] = static_cast<WORD>(static_cast<DWORD>(packets[i]) * q.errorPermille[i] / 1000);
    // Uses the unwrapped total, so the bit counter does not jump when the packet counter wraps.
    bits[i] = static_cast<DWORD>(total * q.bitsPerPacket);
    errorBits[i] = static_cast<DWORD>(static_cast<ULONGLONG>(bits[i]) * q.errorPermille[i] / 1000);
  }
  for (WORD v : errorPackets) Put16(b, v);
  for (WORD v : packets) Put16(b, v);
  for (DWORD v : errorBits) Put32(b, v);
  for (DWORD v : bits) Put32(b, v);
  Put32(b, m_reportPeriod);
  Put32(b, q.onTimeThroughput);
  // Bits in one period: 2400 per second over 5000 ms gives 12000. The product is formed in 64 bits
  // because it can outgrow 32.
  Put32(b, static_cast<DWORD>(static_cast<ULONGLONG>(q.dataBitsPerSecond) * m_reportPeriod / 1000));
  if (m_model.deviceType == 3 && (q.subBandBytes == 12 || q.subBandBytes == 24)) {
    b.insert(b.end(), q.subBandBytes, q.subBandSnrCode);
  }
  Send(LINK_QUALITY_REPORT, b);
}

// Sends the milliseconds since the last accepted packet and since switch-on or reset, then the
// counters. m_txPackets is read before Send raises it, so the report does not count itself.
void CFakeModem::SendChannelSyncStatus() {
  Bytes b;
  Put32(b, static_cast<DWORD>(m_now - m_lastPacketAt));
  Put32(b, static_cast<DWORD>(m_now - m_switchedOnAt));
  Put32(b, m_packetsDetected);
  Put32(b, m_headerCrcFailures);
  Put32(b, m_txPackets);
  Send(CHANNEL_SYNC_STATUS, b);
}

// ---------------------------------------------------------------------------
// Handlers.

void CFakeModem::OnGetSystemInfo(const HostRequest&) {
  Send(GET_SYSTEM_INFO, m_model.SystemInfoPayload());
}

void CFakeModem::OnGetPhyPib(const HostRequest& r) {
  Bytes records;
  for (size_t i = 0; i + 1 < r.payload.size(); i += 2) {
    auto it = m_model.phyPib.find(Le16(r.payload.data() + i));
    // Unknown ids are left out without an error, so the host must match records by id and not by
    // position.
    if (it == m_model.phyPib.end()) continue;
    CTlvAttribute tlv;
    tlv.SetId(it->first);
    tlv.SetValue(it->second);
    tlv.StoreTo(records);
  }
  SendStatusReply(GET_PHY_PIB, records);
}

void CFakeModem::OnGetMacPib(const HostRequest& r) {
  Bytes records;
  if (m_model.deviceType == 3) {
    // Only the first four of the six bytes are used.
    for (size_t i = 0; i + 6 <= r.payload.size(); i += 6) {
      const DWORD id = Le32(r.payload.data() + i);
      auto it = m_model.g3Attributes.find(id);
      if (it == m_model.g3Attributes.end()) continue;
      Put32(records, id);
      // With this zero word the record header is 8 bytes, id, word and length, the same layout
      // OnSetMacPib reads.
      Put16(records, 0);
      Put16(records, static_cast<WORD>(it->second.value.size()));
      records.insert(records.end(), it->second.value.begin(), it->second.value.end());
    }
  } else {
    for (size_t i = 0; i + 1 < r.payload.size(); i += 2) {
      auto it = m_model.macPib.find(Le16(r.payload.data() + i));
      if (it == m_model.macPib.end()) continue;
      CTlvAttribute tlv;
      tlv.SetId(it->first);
      tlv.SetValue(it->second);
      tlv.StoreTo(records);
    }
  }
  SendStatusReply(GET_MAC_PIB, records);
}

void CFakeModem::OnSetMacPib(const HostRequest& r) {
  const Bytes& p = r.payload;
  if (m_model.deviceType == 3) {
    size_t at = 0;
    // The length test below keeps at from passing the end, so this subtraction cannot wrap.
    while (p.size() - at >= 8) {
      const DWORD id = Le32(p.data() + at);
      const WORD n = Le16(p.data() + at + 6);
      // A record that runs past the end stops the loop; those before it stay applied.
      if (p.size() - at - 8 < n) break;
      auto it = m_model.g3Attributes.find(id);
      if (it != m_model.g3Attributes.end()) {
        G3Attribute& a = it->second;
        // A table takes any whole number of entries, even none: with entry size 9, 18 bytes fit
        // and 20 do not. A plain attribute needs its exact length. A misfit is skipped and the
        // next record is still read.
        const bool fits = a.entrySize ? n % a.entrySize == 0 : n == a.length;
        if (fits) a.value.assign(p.begin() + at + 8, p.begin() + at + 8 + n);
      }
      at += 8 + n;
    }
  } else {
    CTlvReader reader(p);
    CTlvAttribute tlv;
    while (reader.Next(tlv)) {
      auto it = m_model.macPib.find(tlv.GetId());
      if (it != m_model.macPib.end()) it->second.assign(tlv.GetBytes().begin(), tlv.GetBytes().end());
    }
  }
  // The status is the scripted one or 0; it does not tell whether the records were applied.
  SendStatusReply(SET_MAC_PIB);
}

// Overwrites values with zeros in place, so each keeps its size and can still be read. The host
// gets no reply.
void CFakeModem::OnClearPib(const HostRequest& r) {
  auto zero = [](Bytes& value) { std::fill(value.begin(), value.end(), 0); };
  if (r.type == CLEAR_MAC_PIB && m_model.deviceType == 3) {
    for (size_t i = 0; i + 4 <= r.payload.size(); i += 4) {
      auto it = m_model.g3Attributes.find(Le32(r.payload.data() + i));
      if (it != m_model.g3Attributes.end()) zero(it->second.value);
    }
    return;
  }
  std::map<WORD, Bytes>& table = r.type == CLEAR_PHY_PIB ? m_model.phyPib : m_model.macPib;
  for (size_t i = 0; i + 1 < r.payload.size(); i += 2) {
    auto it = table.find(Le16(r.payload.data() + i));
    if (it != table.end()) zero(it->second);
  }
}

void CFakeModem::OnSetSystemConfig(const HostRequest& r) {
  CTlvReader reader(r.payload);
  CTlvAttribute tlv;
  DeviceModel& m = m_model;
  // With keepsSystemConfig set no record is read, yet the status reply still goes out. Records
  // apply in the order sent, which matters because record 3 chooses how record 6 is read.
  while (!m.keepsSystemConfig && reader.Next(tlv)) {
    const BYTE* v = tlv.GetData();
    const WORD n = tlv.GetLength();
    switch (tlv.GetId()) {
      case 1:  // ports: host in bits 0-1, diagnostics in bits 2-3
        if (n >= 1) m.ports = v[0] & 0x0F;
        break;
      case 3:  // serial number, EUI-48, mode and flags
        // Like the other length tests below, this ignores a short record whole, so no field is
        // read past its end.
        if (n < 26) break;
        m.serialLength = Le16(v);
        std::memcpy(m.serial, v + 2, 16);
        std::memcpy(m.eui48, v + 18, 6);
        m.deviceMode = v[24];
        // The record's IPv6 bit (0x01) comes back as bit 6 of the flags.
        m.flags = static_cast<BYTE>((m.flags & ~0xE0) | (v[25] & 0x80) | ((v[25] & 0x20) ? 0x20 : 0) |
                                    ((v[25] & 0x01) ? 0x40 : 0));
        // Selects the layout of record 6 and the address block in SystemInfoPayload. For example,
        // 0x81 in byte 25 turns the top three flag bits into 0xC0 and leaves the low five alone.
        m.ipv6 = (v[25] & 0x01) != 0;
        break;
      case 4:  // PHY mode in flag bit 0
        if (n >= 2) m.flags = static_cast<BYTE>((m.flags & ~0x01) | (v[0] & 0x01));
        break;
      case 5:  // MAC
        if (n < 8) break;
        m.macRxMaxHoldPpdu = Le16(v);
        m.macMaxConn = Le16(v + 2);
        m.macMaxQueueLenPerConn = Le16(v + 4);
        m.macSecurityProfile = v[6];
        m.macDefaults = v[7];
        break;
      case 6:  // IP, in the layout of the address family in use
        // 28 bytes cover the longer IPv4 layout, whose port ends at byte 27; the IPv6 fields end
        // at byte 17.
        if (n < 28) break;
        if (m.ipv6) {
          for (int i = 0; i < 4; ++i) {
            m.ipv6Prefix[i] = Le16(v + 2 * i);
            m.ipv6Source[i] = Le16(v + 8 + 2 * i);
          }
          m.controlPort = Le16(v + 16);
        } else {
          m.ipv4Address = Le32(v + 10);
          m.ipv4Netmask = Le32(v + 18);
          m.ipv4Gateway = Le32(v + 22);
          m.controlPort = Le16(v + 26);
        }
        break;
      case 7:  // LLC
        if (n < 6) break;
        m.llcSrcLsap = Le16(v);
        m.llcDestLsap = Le16(v + 2);
        m.llcDestAddress = Le16(v + 4);
        break;
      case 8:  // G3
        if (n < 16) break;
        m.g3AddressType = Le16(v);
        std::memcpy(m.g3LongAddress, v + 2, 8);
        m.g3PanId = Le16(v + 10);
        m.g3ShortAddress = Le16(v + 12);
        m.g3SegmentLength = Le16(v + 14);
        break;
      default:
        break;
    }
  }
  SendStatusReply(SET_SYSTEM_CONFIG);
}

void CFakeModem::OnResetDevice(const HostRequest&) {
  // Replies first, so the answer goes out under the old state and the reset then clears its count.
  SendStatusReply(RESET_DEVICE);
  ResetDevice();
}

// Clears running state only: the model with its configuration and attributes, the handlers, logs,
// queued faults and scripted statuses all survive.
void CFakeModem::ResetDevice() {
  ++m_resets;
  // Without flags neither periodic report is sent until the next CONTROL_SETUP.
  m_controlFlags = 0;
  m_reportPeriod = m_model.defaultReportPeriod;
  m_reportsSent = 0;
  m_packetsDetected = m_headerCrcFailures = m_txPackets = 0;
  m_switchedOnAt = m_lastPacketAt = m_now;
  // Packets waiting for the host are lost with the device's memory.
  m_toHost.clear();
  m_awaitingHostAck = false;
  // Actions still waiting from before the reset must not fire afterwards.
  m_timed.clear();
}

void CFakeModem::OnControlSetup(const HostRequest& r) {
  m_controlFlags = Le32(r.payload.data());
  const WORD period = Le16(r.payload.data() + 4);
  // A word of 50 with a unit of 100 ms gives 5000 ms; 0 selects the model's default. The unit
  // counts as at least 1.
  m_reportPeriod = period != 0 ? period * std::max<DWORD>(m_model.reportUnitMs, 1) : m_model.defaultReportPeriod;
  // The first report comes a full new period from now, whatever was scheduled before. No reply is
  // sent.
  m_nextReport = m_now + m_reportPeriod;
}

// Serves both the host's request and the timer in Tick, so it must not depend on the request.
void CFakeModem::OnEstimationPeriods(const HostRequest&) {
  Bytes b = {0};
  for (WORD p : m_model.estimationPeriods) Put16(b, p);
  Send(ESTIMATION_PERIODS, b);
}

void CFakeModem::OnPlainStatusRequest(const HostRequest& r) {
  // The reply carries the request's own type, so one handler can serve several types.
  SendStatusReply(r.type);
}

// Check has already verified the count and values, which have no further effect here.
void CFakeModem::OnMacCommand(const HostRequest&) {
  SendStatusReply(MAC_COMMAND);
}

}  // namespace fakemodem
