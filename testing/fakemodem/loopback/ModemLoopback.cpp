/*
 * Turns the modem's output callback and the frame's message hook into two byte queues. Nothing
 * written reaches the other side until Pump or Tick drains them, so a test has to call one of
 * these before it looks for an effect.
 */
#include "ModemLoopback.h"

#include "dravel_support/TaggedCollector.h"
#include "protocol/HostMessage.h"

namespace fakemodem {

class CModemLoopback::CCollector : public quibx::CPacketCollector {
 public:
  explicit CCollector(CZerovidView& view) : m_view(view) {
    for (BYTE type : GetRequestedHostTypes()) RequestPacket(type);
  }

 protected:
  void OnFramedPacket(BYTE nType, BYTE nTag, SHORT nLength, std::span<const BYTE> payload) override {
    m_view.OnDevicePacket(nType, nTag, nLength, payload);
  }

 private:
  CZerovidView& m_view;
};

CModemLoopback::CModemLoopback(CFakeModem& modem, CRecordingFrame& frame, CZerovidView& view)
    : m_modem(modem), m_frame(frame), m_collector(std::make_unique<CCollector>(view)) {
  // The span is copied because the bytes have to outlast this call, until Pump feeds them on.
  m_modem.SetOutput([this](std::span<const BYTE> bytes) {
    m_deviceBytes += bytes.size();
    m_toHost.emplace_back(bytes.begin(), bytes.end());
  });
  m_frame.m_onMessage = [this](const CRecordingFrame::Message& m) {
    if (m.what == CRecordingFrame::Heard::Write) Write(m.bytes);
  };
}

// Both callbacks capture this object, so they are detached here; the modem and the frame must
// therefore outlive it.
CModemLoopback::~CModemLoopback() {
  m_modem.SetOutput(nullptr);
  m_frame.m_onMessage = nullptr;
}

void CModemLoopback::Write(std::span<const BYTE> bytes) {
  m_hostBytes += bytes.size();
  m_toModem.emplace_back(bytes.begin(), bytes.end());
}

void CModemLoopback::Pump() {
  // Feeding the collector can make the view write again, which refills the first queue, hence the
  // outer loop.
  while (!m_toModem.empty() || !m_toHost.empty()) {
    while (!m_toModem.empty()) {
      const Bytes bytes = std::move(m_toModem.front());
      m_toModem.pop_front();
      m_modem.Receive(bytes);
    }
    while (!m_toHost.empty()) {
      const Bytes bytes = std::move(m_toHost.front());
      m_toHost.pop_front();
      m_collector->Feed(bytes.data(), static_cast<UINT>(bytes.size()));
    }
  }
}

void CModemLoopback::Tick(ULONGLONG nowMs) {
  // The clock moves first, so reports falling due at nowMs reach the view within this same call.
  m_modem.Tick(nowMs);
  Pump();
}

}  // namespace fakemodem
