/*
 * Joins two fake modems by a simulated air channel that can lose, damage, repeat and delay
 * packets. The constructor hooks both air sinks to OnAir, which applies scripted faults, then
 * random ones, and queues the result; Tick delivers what has fallen due to the other modem. The
 * link keeps plain pointers, so both modems must outlive it.
 */
#include "fakemodem/ModemLink.h"

#include <algorithm>

namespace fakemodem {

namespace {

// A file packet with its CRC set: magic, sub-type 2, 3 or 5, and a CRC.
bool CarriesPacketCrc(const Bytes& packet) {
  // Guards the reads up to byte 13.
  if (packet.size() < 14) return false;
  const WORD subType = static_cast<WORD>(packet[4] | (packet[5] << 8));
  const WORD crc = static_cast<WORD>(packet[12] | (packet[13] << 8));
  return (subType == 2 || subType == 3 || subType == 5) && crc != 0;
}

void Flip(Bytes& packet, size_t offset) {
  if (packet.empty()) return;
  // Offset 0 or one past the end means the middle: byte 10 of 20.
  if (offset == 0 || offset >= packet.size()) offset = packet.size() / 2;
  packet[offset] ^= 0x5A;
}

}  // namespace

CModemLink::CModemLink(CFakeModem& first, CFakeModem& second) : m_modems{&first, &second}, m_random(1) {
  first.SetAirSink([this](const Bytes& packet) { OnAir(0, packet); });
  second.SetAirSink([this](const Bytes& packet) { OnAir(1, packet); });
}

CModemLink::~CModemLink() {
  // The sinks captured this object, so they must go before it does.
  m_modems[0]->SetAirSink(nullptr);
  m_modems[1]->SetAirSink(nullptr);
}

void CModemLink::SetRandomFaults(const LinkFaultRates& rates) {
  m_rates = rates;
  // Reseeding makes a run repeatable for the same traffic.
  m_random.seed(rates.seed);
}

void CModemLink::OnAir(int direction, const Bytes& packet) {
  // Counts dropped packets too, so script indexes follow what was sent, from 0 in each direction.
  const size_t index = m_index[direction]++;
  Counts& counts = m_counts[direction];
  ++counts.sent;
  const int to = 1 - direction;
  Bytes copy = packet;
  DWORD delay = 0;
  bool duplicate = false;

  for (auto it = m_script.begin(); it != m_script.end();) {
    if (it->direction != direction || it->index != index) {
      ++it;
      continue;
    }
    switch (it->kind) {
      case LinkFault::Drop:
        ++counts.dropped;
        m_script.erase(it);
        return;
      case LinkFault::Corrupt:
        Flip(copy, it->offset);
        ++counts.corrupted;
        break;
      case LinkFault::Duplicate:
        duplicate = true;
        break;
      case LinkFault::Delay:
        delay += it->delayMs;
        ++counts.delayed;
        break;
    }
    it = m_script.erase(it);
  }

  std::uniform_real_distribution<double> chance(0.0, 1.0);
  // A rate of 0 draws no random number.
  if (m_rates.drop > 0 && chance(m_random) < m_rates.drop) {
    ++counts.dropped;
    return;
  }
  if (m_rates.corrupt > 0 && CarriesPacketCrc(copy) && chance(m_random) < m_rates.corrupt) {
    // Anything after the magic and sub-type: the packet stays a file packet
    // and its CRC tells.
    std::uniform_int_distribution<size_t> where(6, copy.size() - 1);
    copy[where(m_random)] ^= 0x5A;
    ++counts.corrupted;
  }
  if (m_rates.duplicate > 0 && chance(m_random) < m_rates.duplicate) duplicate = true;
  if (m_rates.delay > 0 && m_rates.maxDelayMs > 0 && chance(m_random) < m_rates.delay) {
    std::uniform_int_distribution<DWORD> howLong(1, m_rates.maxDelayMs);
    delay += howLong(m_random);
    ++counts.delayed;
  }

  if (duplicate) {
    ++counts.duplicated;
    // Both copies share one due time and arrive back to back.
    Queue(to, copy, delay);
  }
  Queue(to, std::move(copy), delay);
}

void CModemLink::Queue(int to, Bytes packet, DWORD delay) {
  m_inFlight.push_back({m_now + m_latency + delay, m_order++, to, std::move(packet)});
}

bool CModemLink::Tick(ULONGLONG nowMs) {
  m_now = nowMs;
  bool moved = false;
  for (;;) {
    auto next = std::min_element(m_inFlight.begin(), m_inFlight.end(), [](const InFlight& a, const InFlight& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == m_inFlight.end() || next->due > m_now) break;
    // Taken out before delivery, because the receiver may send at once and grow m_inFlight. With
    // no latency or delay that answer is delivered in this same Tick.
    InFlight packet = std::move(*next);
    m_inFlight.erase(next);
    m_modems[packet.to]->DeliverFromAir(packet.packet);
    moved = true;
  }
  return moved;
}

// Gives the largest value when nothing is in flight.
ULONGLONG CModemLink::NextDue() const {
  ULONGLONG next = ~0ULL;
  for (const InFlight& p : m_inFlight) next = std::min(next, p.due);
  return next;
}

}  // namespace fakemodem
