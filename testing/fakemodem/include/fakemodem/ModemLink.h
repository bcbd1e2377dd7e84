// The power line between two fake modems: what one modem's host sends as
// DATA_TRANSFER travels to the other modem and on to its host. The line can
// lose, damage, repeat and hold back packets, by script or at random (from
// a seed, so a run repeats exactly).
//
// Packets move only in Tick, never from inside a modem's handler.
#pragma once

#include <random>
#include <vector>

#include "fakemodem/FakeModem.h"

namespace fakemodem {

struct LinkFault {
  enum Kind {
    Drop,       // the packet is lost
    Corrupt,    // one byte is flipped (at `offset`, or in the middle)
    Duplicate,  // the packet arrives twice
    Delay,      // the packet arrives `delayMs` later
  };
  Kind kind = Drop;
  int direction = 0;  // 0: first modem to second, 1: back
  size_t index = 0;   // the index-th packet of that direction (from 0)
  size_t offset = 0;  // Corrupt: byte from the magic; 0 = the middle
  DWORD delayMs = 0;
};

// Chances per packet, each in [0, 1]. Damage only hits packets that carry
// a packet CRC (file packets), the only ones a receiver can tell are bad.
// Random delays stay below maxDelayMs.
struct LinkFaultRates {
  double drop = 0;
  double corrupt = 0;
  double duplicate = 0;
  double delay = 0;
  DWORD maxDelayMs = 0;
  unsigned seed = 1;
};

class CModemLink {
 public:
  CModemLink(CFakeModem& first, CFakeModem& second);
  ~CModemLink();
  CModemLink(const CModemLink&) = delete;
  CModemLink& operator=(const CModemLink&) = delete;

  void ScriptFault(const LinkFault& fault) { m_script.push_back(fault); }
  void SetRandomFaults(const LinkFaultRates& rates);
  // Time every packet takes on the line.
  void SetLatency(DWORD ms) { m_latency = ms; }

  // Hands over what is due at nowMs; true when anything moved.
  bool Tick(ULONGLONG nowMs);
  // The clock reading of the next packet due, or ~0.
  ULONGLONG NextDue() const;
  bool IsQuiet() const { return m_inFlight.empty(); }

  struct Counts {
    size_t sent = 0;  // packets put on the line
    size_t dropped = 0;
    size_t corrupted = 0;
    size_t duplicated = 0;
    size_t delayed = 0;
  };
  const Counts& GetCounts(int direction) const { return m_counts[direction]; }

 private:
  struct InFlight {
    ULONGLONG due;
    size_t order;
    int to;
    Bytes packet;
  };
  void OnAir(int direction, const Bytes& packet);
  void Queue(int to, Bytes packet, DWORD delay);

  CFakeModem* m_modems[2];
  std::vector<LinkFault> m_script;
  LinkFaultRates m_rates;
  std::mt19937 m_random;
  DWORD m_latency = 0;
  ULONGLONG m_now = 0;
  size_t m_index[2] = {0, 0};
  size_t m_order = 0;
  std::vector<InFlight> m_inFlight;
  Counts m_counts[2];
};

}  // namespace fakemodem
