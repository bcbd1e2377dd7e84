/*
 * Runs a host and its fake modem as two sides that exchange bytes through queues instead of
 * calling each other. Host writes collect in one queue and modem output in another; Pump hands
 * them over, and the collector turns the modem's bytes into packets for the view. Timers, posted
 * messages and modem events share one manual clock, which the RunUntil loops move forward only
 * when a round finds nothing to do. The network does the same for two stations and the link
 * between them, so the earliest event of the three sets the next step.
 */
#include "TransferStation.h"

#include <win/testing.h>
#include <win32.h>

#include <algorithm>
#include <cstdio>

#include "dravel_support/TaggedCollector.h"
#include "model/Text.h"
#include "protocol/HostMessage.h"

namespace fakemodem {

// ---------------------------------------------------------------------------
// Panes.

void CStationPane::SetItemText(int nCategory, int nItem, LPCTSTR lpszValue) {
  // A null text is stored as an empty string, and setting an item that was not added creates it.
  m_values[{nCategory, nItem}] = lpszValue ? lpszValue : "";
}

void CStationPane::SetItemInt(int nCategory, int nItem, int nValue) {
  m_values[{nCategory, nItem}] = std::to_string(nValue);
}

void CStationPane::SetItemDouble(int nCategory, int nItem, double dValue) {
  m_values[{nCategory, nItem}] = PaneDoubleText(dValue);
}

std::string CStationPane::Value(int nCategory, int nItem) const {
  auto it = m_values.find({nCategory, nItem});
  return it == m_values.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------------------
// Frame.

IInformationPane* CStationFrame::GetPane(FramePane pane) {
  // The map creates a pane on first request, and its nodes do not move when others are added, so
  // the returned pointer stays valid for the frame's lifetime.
  return &m_panes[static_cast<int>(pane)];
}

IChartFeed* CStationFrame::GetChartBar(FrameChartBar bar) {
  return &m_charts[static_cast<int>(bar)];
}

int CStationFrame::MessageBox(LPCTSTR lpszText, LPCTSTR, UINT nType) {
  // The box is recorded and answered at once, so a test does not block. Yes/no boxes get the
  // answer set by the test, others IDOK.
  m_boxes.push_back({lpszText ? lpszText : "", nType});
  return (nType & MB_YESNO) ? m_nBoxAnswer : IDOK;
}

void CStationFrame::WriteToDevice(std::span<const BYTE> bytes) {
  ++m_nWrites;
  m_station.m_hostBytes += bytes.size();
  // The bytes are copied because the span belongs to the caller and the modem reads them later, in
  // Pump. A reply therefore cannot arrive while the writer is still running.
  m_station.m_toModem.emplace_back(bytes.begin(), bytes.end());
}

void CStationFrame::OnTxStatus(const TransferStatus& status) {
  m_station.view.UpdateTxTransferPane(&status);
}

void CStationFrame::OnTxTotals(const TransferStatus& status) {
  m_station.view.AddTxTotals(&status);
}

// ---------------------------------------------------------------------------
// Station.

class CTransferStation::CCollector : public quibx::CPacketCollector {
 public:
  // Packet types must be requested before any bytes are fed. The view is held by reference; the
  // station declares it before the collector, so it is destroyed later.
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

CTransferStation::CTransferStation(DeviceModel model)
    : modem(std::move(model)),
      frame(*this),
      sendFile(frame, sendFileHost),
      sendMessage(frame, sendMessageHost),
      flash(frame, flashHost),
      m_collector(std::make_unique<CCollector>(view)) {
  view.SetMainFrame(&frame);
  // On the manual clock a delay moves the clock forward instead of blocking the single thread that
  // runs both sides.
  receiver.SetDelay([](DWORD ms) {
    if (NvClockIsManual()) {
      NvClockAdvance(ms);
    } else {
      ::Sleep(ms);
    }
  });
  sendFileHost.Attach(&sendFile);
  sendFileHost.m_onShow = [this](bool show) { sendFile.OnShowWindow(show); };
  sendMessageHost.Attach(&sendMessage);
  sendMessageHost.m_onShow = [this](bool show) { sendMessage.OnShowWindow(show); };
  flashHost.Attach(&flash);
  frame.ReplyReaders().Add(&sendFile);
  frame.ReplyReaders().Add(&sendMessage);
  modem.SetOutput([this](std::span<const BYTE> bytes) {
    m_deviceBytes += bytes.size();
    m_toHost.emplace_back(bytes.begin(), bytes.end());
  });
  // This comes last, when the host window, the reply readers and the modem's output are all in
  // place.
  sendFile.OnInitDialog();
}

CTransferStation::~CTransferStation() {
  // The output callback writes to queues that are destroyed before the modem, so it is detached
  // first.
  modem.SetOutput(nullptr);
}

void CTransferStation::Connect() {
  Write(BuildGetSystemInfo());
  PumpUntilQuiet();
}

void CTransferStation::OpenFlashDialog() {
  // A flag left from an earlier run would make the next Pump close the dialog straight away.
  flashHost.m_bEnded = false;
  m_bFlashOpen = true;
  frame.ReplyReaders().Add(&flash);
  flash.OnInitDialog();
}

void CTransferStation::Write(const CHostMessage& message) {
  frame.WriteToDevice(message.GetBytes());
}

bool CTransferStation::Pump() {
  // The results are joined with |= rather than ||, so each source gets its turn even when an
  // earlier one moved.
  bool moved = sendFileHost.RunDue();
  moved |= sendMessageHost.RunDue();
  if (m_bFlashOpen) moved |= flashHost.RunDue();
  // Checked after the dialog's own messages have run, since they may have ended it. From then on
  // it no longer reads replies.
  if (m_bFlashOpen && flashHost.m_bEnded) {
    m_bFlashOpen = false;
    frame.ReplyReaders().Remove(&flash);
  }
  modem.Tick(::GetTickCount64());
  // Whole batches: what a side sends while handling goes in the next one.
  if (!m_toModem.empty()) {
    std::vector<Bytes> batch;
    // Swapping empties the queue before handling, so bytes added meanwhile cannot invalidate the
    // loop. The modem's answers to this batch go to the host in the same round; what the host
    // writes back waits for the next.
    batch.swap(m_toModem);
    for (const Bytes& b : batch) modem.Receive(b);
    moved = true;
  }
  if (!m_toHost.empty()) {
    std::vector<Bytes> batch;
    batch.swap(m_toHost);
    for (const Bytes& b : batch) m_collector->Feed(b.data(), static_cast<UINT>(b.size()));
    moved = true;
  }
  return moved;
}

void CTransferStation::PumpUntilQuiet() {
  // The guard ends an exchange that would otherwise go on forever at one clock reading.
  for (int guard = 0; guard < 100000 && Pump(); ++guard) {
  }
}

bool CTransferStation::RunUntil(const std::function<bool()>& done, ULONGLONG maxMs) {
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    if (done()) return true;
    if (Pump()) continue;
    const ULONGLONG now = ::GetTickCount64();
    const ULONGLONG next = NextDue();
    // The limit is tested against the next event, so the clock is not moved past it.
    if (next == ~0ULL || next > start + maxMs) return done();
    // With the clock at 1000 and the next event at 1250 it advances 250. An event already due
    // still advances it by 1, so the loop cannot stall.
    NvClockAdvance(next > now ? next - now : 1);
  }
}

ULONGLONG CTransferStation::NextDue() const {
  ULONGLONG next = std::min(sendFileHost.NextTimerDue(), sendMessageHost.NextTimerDue());
  if (m_bFlashOpen) next = std::min(next, flashHost.NextTimerDue());
  next = std::min(next, modem.NextEventAt());
  // Posted messages need no waiting, so they make the current time the next due time.
  if (sendFileHost.HasPosted() || sendMessageHost.HasPosted() || flashHost.HasPosted()) next = ::GetTickCount64();
  return next;
}

// ---------------------------------------------------------------------------
// Network.

CTransferNetwork::CTransferNetwork(DeviceModel first, DeviceModel second)
    : a(std::move(first)), b(std::move(second)), link(a.modem, b.modem) {}

CTransferNetwork::~CTransferNetwork() = default;

void CTransferNetwork::Connect() {
  a.Connect();
  b.Connect();
}

bool CTransferNetwork::RunUntil(const std::function<bool()>& done, ULONGLONG maxMs) {
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    if (done()) return true;
    const ULONGLONG now = ::GetTickCount64();
    // The link and both stations run in each round before the clock may move, so neither side
    // falls behind the other.
    bool moved = link.Tick(now);
    moved |= a.Pump();
    moved |= b.Pump();
    if (moved) continue;
    // Taking the earliest of the three keeps the jump from passing an event: with a due at 500 and
    // b at 300, the clock stops at 300.
    const ULONGLONG next = std::min({a.NextDue(), b.NextDue(), link.NextDue()});
    if (next == ~0ULL || next > start + maxMs) return done();
    NvClockAdvance(next > now ? next - now : 1);
  }
}

}  // namespace fakemodem
