// A fake modem joined to Zerovid's receive side in one thread, for end-to-end
// tests without a serial line: the bytes the (recording) frame is given to
// write go to the modem; the modem's bytes go through QuibX's packet
// collector, with the packet types a port connection requests, to the
// view's dispatcher.
// Both directions are queued as a line would queue them, and Pump carries
// bytes until both sides are quiet, so no side is entered from inside its
// own handler.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "doubles/RecordingFrame.h"
#include "fakemodem/FakeModem.h"
#include "model/ZerovidView.h"

namespace fakemodem {

class CModemLoopback {
 public:
  CModemLoopback(CFakeModem& modem, CRecordingFrame& frame, CZerovidView& view);
  ~CModemLoopback();
  CModemLoopback(const CModemLoopback&) = delete;
  CModemLoopback& operator=(const CModemLoopback&) = delete;

  // Host bytes, as the frame writes them.
  void Write(std::span<const BYTE> bytes);
  // Carries queued bytes both ways until nothing moves.
  void Pump();
  // Moves the modem's clock, then pumps.
  void Tick(ULONGLONG nowMs);

  size_t HostBytesSent() const { return m_hostBytes; }
  size_t DeviceBytesSent() const { return m_deviceBytes; }

 private:
  class CCollector;

  CFakeModem& m_modem;
  CRecordingFrame& m_frame;
  std::unique_ptr<CCollector> m_collector;
  std::deque<Bytes> m_toModem;
  std::deque<Bytes> m_toHost;
  size_t m_hostBytes = 0;
  size_t m_deviceBytes = 0;
};

}  // namespace fakemodem
