// The fake modem: the device side of the host message protocol.
//
// Bytes from the host go in through Receive, in pieces of any size; the
// modem cuts them into messages, checks each one (type, the 0x80 host flag,
// length, header and payload CRC words, the pad byte that makes a frame
// even) and answers through the output. Time goes in through Tick: while
// CONTROL_SETUP has them switched on, link-quality reports and channel sync
// counters go out once per report period (CONTROL_SETUP gives it in seconds;
// see DeviceModel::reportUnitMs).
//
// Every message type has a handler; the built-in ones cover system
// information, the PHY and MAC PIBs (PRIME TLVs and G3 attribute records),
// system configuration, reset, control setup, estimation periods, the PHY
// parameters (read and applied per device type and firmware), MAC commands,
// data transfer and firmware flashing. SetHandler replaces or adds one.
// Replies can be scripted to go wrong: see ReplyFault.
//
// Data transfer: every DATA_TRANSFER from the host is confirmed (and, when
// it asks for one and the device uses RPY flow control, acknowledged with
// an empty DATA_TRANSFER); its packet (the payload less the host's prefix)
// goes on the air, to a linked modem (CModemLink) which hands it to its own
// host behind the device's prefix. With RPY flow control the device hands
// one packet at a time and waits for the host's empty acknowledgement.
//
// Firmware flashing: see FlashTarget.
//
// Not thread-safe: one thread drives Receive, Tick and the output.
#pragma once

#include <win/types.h>

#include <deque>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fakemodem/DeviceModel.h"

namespace fakemodem {

// One checked message from the host.
struct HostRequest {
  BYTE type = 0;
  BYTE flags = 0;
  WORD length = 0;  // the header's length field
  Bytes payload;    // after the CRC words in the CRC family
  WORD headerCrc = 0;   // CRC family: the words as received
  WORD payloadCrc = 0;
};

// The device as the target of a firmware flash: how it answers, and the
// image it rebuilds from the packets.
struct FlashTarget {
  // The answer to a start packet.
  enum Start {
    Accept,          // ACK (after the erase, when eraseMs is set)
    NotSupported,    // status 1
    NoFlashUtility,  // status 6
    EraseError,      // status 4, then 8 after eraseMs
    DfuMode,         // status 7
    Silent,          // no answer at all
  };
  Start start = Accept;
  // Above 0: "erase in progress" at once, "erase complete" and the answer
  // after this many milliseconds of the modem's clock.
  DWORD eraseMs = 0;
  // Statuses sent once instead of the ACK of a packet number (2 bad CRC,
  // 3 missing, 1 abort, ...); the packet is not taken.
  std::map<WORD, WORD> replyOnce;
  // Packet numbers left unanswered once (not taken either).
  std::vector<WORD> silentOnce;

  // What arrived.
  bool started = false;
  bool ended = false;
  bool aborted = false;
  WORD announcedLength = 0;  // the start packet's low 16 bits of the length
  WORD expected = 1;         // the next data packet number
  size_t dataPackets = 0;    // taken
  size_t duplicates = 0;     // repeated numbers, acknowledged again
  // The image as written: byte offset -> byte. The device's flash counts
  // 16-bit words, and so do the records' addresses: a record at word
  // address A puts its data bytes at offsets 2A, 2A + 1, ...
  std::map<ULONGLONG, BYTE> image;
  std::vector<std::string> textLines;  // text-mode records as received
  size_t ends = 0;                     // end packets taken, over every flash
  std::vector<std::string> errors;     // packets refused, and why
};

// What goes wrong with the next reply of a type (or of any type).
struct ReplyFault {
  enum Kind {
    Drop,            // no reply at all
    CutPayload,      // a well-framed reply with only `value` payload bytes
    CutWire,         // only the first `value` bytes of the frame go out
    LengthField,     // the header's length field says `value`; bytes unchanged
    BadHeaderCrc,    // CRC-family replies: the header CRC word is wrong
    BadPayloadCrc,
    Replace,         // `bytes` go out instead of the reply
    Append,          // `bytes` go out right after the reply
    Hold,            // the reply goes out once the host's next request has
                     // been handled, after that request's own reply (as
                     // from a device or line slow to answer)
    FlipBit,         // bit `value` % 8 of frame byte `value` / 8 is flipped
                     // after the CRC words were made (a line that spoils
                     // one bit)
  };
  Kind kind = Drop;
  int type = -1;  // -1: the next reply of any type
  size_t value = 0;
  Bytes bytes;
};

class CFakeModem {
 public:
  using Output = std::function<void(std::span<const BYTE>)>;
  using Handler = std::function<void(CFakeModem&, const HostRequest&)>;

  explicit CFakeModem(DeviceModel model = DeviceModel::Make(1));

  void SetOutput(Output output) { m_output = std::move(output); }
  DeviceModel& Model() { return m_model; }

  // Host bytes in.
  void Receive(std::span<const BYTE> bytes);
  // The time now, in milliseconds of any steady clock; sends what is due.
  void Tick(ULONGLONG nowMs);

  // Replaces (or with an empty function removes) the handler of a type.
  void SetHandler(BYTE type, Handler handler);
  // Status word of the replies of a type (0 = success); one-shot when once.
  void SetStatus(BYTE type, WORD status, bool once = false);
  void ScriptFault(ReplyFault fault) { m_faults.push_back(std::move(fault)); }

  // Data transfer: where the host's packets go on the air, and the way in
  // for packets from the air (a linked modem's host).
  using AirSink = std::function<void(const Bytes&)>;
  void SetAirSink(AirSink sink) { m_airSink = std::move(sink); }
  void DeliverFromAir(std::span<const BYTE> packet);
  // The status of the next send confirmations (0 = sent).
  void SetConfirmationStatus(WORD status) { m_confirmStatus = status; }
  // Packets the host sent on the air, and packets handed to the host.
  size_t AirPacketsSent() const { return m_airSent; }
  size_t PacketsDelivered() const { return m_delivered; }
  // The host's empty acknowledgements: all, and those nothing asked for.
  size_t HostAcks() const { return m_hostAcks; }
  size_t UnexpectedHostAcks() const { return m_unexpectedHostAcks; }
  size_t PendingDeliveries() const { return m_toHost.size(); }

  FlashTarget& Flash() { return m_flash; }

  // Runs an action after that many milliseconds of the modem's clock.
  void After(DWORD ms, std::function<void()> action);
  // The clock reading of the next timed thing (reports, actions), or ~0.
  ULONGLONG NextEventAt() const;

  // Sends a device message: CRC family (both CRC words set) or plain, as
  // the type says; the payload of a CRC-family reply starts after the CRC
  // words. Goes through the scripted faults like every reply.
  void Send(BYTE type, std::span<const BYTE> payload, BYTE flags = 0);
  // A status reply: CRC family status word after the CRC words, plain
  // family status word at byte 0, then the records.
  void SendStatusReply(BYTE type, std::span<const BYTE> records = {});
  // Raw bytes, framed or not.
  void SendRaw(std::span<const BYTE> bytes);

  // Periodic reports as CONTROL_SETUP set them.
  bool ReportsOn() const { return (m_controlFlags & 0x3) != 0; }
  DWORD ReportPeriod() const { return m_reportPeriod; }
  // Sends one link-quality report now (also outside the period).
  void SendLinkQualityReport();
  void SendChannelSyncStatus();
  // Unsolicited ESTIMATION_PERIODS every period ms (0 = only on request).
  void SetEstimationPeriodInterval(DWORD ms) { m_estimationInterval = ms; }

  // What happened: the most recent kLogLimit entries of each list (older
  // ones are dropped, and counted), so that a modem serving a long session
  // does not grow with its traffic. A program reports and clears them.
  static constexpr size_t kLogLimit = 4096;
  const std::vector<HostRequest>& Requests() const { return m_requests; }
  // Messages refused by the checks, and why.
  const std::vector<std::string>& Errors() const { return m_errors; }
  // Checked messages of a type nobody handles.
  const std::vector<HostRequest>& Unhandled() const { return m_unhandled; }
  size_t BufferedBytes() const { return m_buffer.size(); }
  size_t ResetCount() const { return m_resets; }
  size_t ReportsSent() const { return m_reportsSent; }
  size_t DroppedLogEntries() const { return m_droppedLog; }
  void ClearLog();

  // Bytes that stay buffered this long without making a whole message (by
  // the modem's clock) are taken as garbage: the modem skips to the next
  // place a whole message starts. The protocol has no start marker, so a
  // stray byte can look like the header of a long message; the host sends
  // each message at once, so one still incomplete after a quiet spell is
  // not coming.
  static constexpr ULONGLONG kResyncQuietMs = 200;

 private:
  void CutMessages();
  void Resync();
  template <class T>
  void Log(std::vector<T>& log, T entry) {
    if (log.size() >= kLogLimit) {
      // Dropping the older half at once keeps the cost per entry constant.
      const size_t drop = log.size() - kLogLimit / 2;
      log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(drop));
      m_droppedLog += drop;
    }
    log.push_back(std::move(entry));
  }
  bool Check(std::span<const BYTE> frame, HostRequest& request, std::string& why) const;
  void Dispatch(const HostRequest& request);
  void Emit(Bytes frame, BYTE type);
  WORD TakeStatus(BYTE type);
  void InstallHandlers();
  void ResetDevice();

  // Built-in handlers.
  void OnGetSystemInfo(const HostRequest& r);
  void OnGetPhyPib(const HostRequest& r);
  void OnGetMacPib(const HostRequest& r);
  void OnSetMacPib(const HostRequest& r);
  void OnClearPib(const HostRequest& r);
  void OnSetSystemConfig(const HostRequest& r);
  void OnResetDevice(const HostRequest& r);
  void OnControlSetup(const HostRequest& r);
  void OnEstimationPeriods(const HostRequest& r);
  void OnPlainStatusRequest(const HostRequest& r);
  void OnMacCommand(const HostRequest& r);
  void OnGetPhyParams(const HostRequest& r);
  void OnSetPhyParams(const HostRequest& r);
  void OnDataTransfer(const HostRequest& r);
  void OnFirmwareFlash(const HostRequest& r);
  void FlashReply(WORD number, WORD status);
  void FlashAnswerStart();
  bool FlashTakeData(WORD format, std::span<const BYTE> body, std::string& why);
  void DeliverNext();

  DeviceModel m_model;
  Output m_output;
  Bytes m_buffer;
  std::map<BYTE, Handler> m_handlers;
  std::map<BYTE, WORD> m_statuses;
  std::map<BYTE, WORD> m_onceStatuses;
  std::deque<ReplyFault> m_faults;
  // Replies held back until the next request has been handled.
  std::vector<Bytes> m_held;

  DWORD m_controlFlags = 0;
  DWORD m_reportPeriod = 1000;
  ULONGLONG m_now = 0;
  bool m_haveTime = false;
  ULONGLONG m_nextReport = 0;
  ULONGLONG m_nextEstimation = 0;
  DWORD m_estimationInterval = 0;
  ULONGLONG m_switchedOnAt = 0;
  ULONGLONG m_lastPacketAt = 0;
  // Running link counters.
  DWORD m_packetsDetected = 0;
  DWORD m_headerCrcFailures = 0;
  DWORD m_txPackets = 0;

  std::vector<HostRequest> m_requests;
  std::vector<std::string> m_errors;
  std::vector<HostRequest> m_unhandled;
  size_t m_droppedLog = 0;
  ULONGLONG m_lastInputAt = 0;
  size_t m_resets = 0;
  size_t m_reportsSent = 0;

  // Data transfer.
  AirSink m_airSink;
  WORD m_confirmStatus = 0;
  std::deque<Bytes> m_toHost;
  bool m_awaitingHostAck = false;
  size_t m_airSent = 0;
  size_t m_delivered = 0;
  size_t m_hostAcks = 0;
  size_t m_unexpectedHostAcks = 0;

  FlashTarget m_flash;

  struct Timed {
    ULONGLONG due;
    size_t order;
    std::function<void()> action;
  };
  std::vector<Timed> m_timed;
  size_t m_timedOrder = 0;
};

}  // namespace fakemodem
