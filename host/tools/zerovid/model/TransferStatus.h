// TransferStatus: what a transfer dialog or the data layer reports about one
// transfer event, and what the view accumulates them into. A reporter fills
// only the fields of its event (counter increments since its previous
// report, a name, an error text); everything else stays 0 or empty, so
// adding a record changes only what it names.
//
// Times are wall-clock seconds (0 = no time); see GetTransferTime.
#pragma once

#include <win/types.h>

#include <string>

struct TransferStatus {
  // Current send.
  std::string m_strTxFile;  // empty when no send is under way
  DWORD m_nTxPackets = 0;
  DWORD m_nTxBytes = 0;
  DWORD m_nTxErrors = 0;
  DWORD m_nTxResends = 0;
  LONGLONG m_tTxStart = 0;
  LONGLONG m_tTxLast = 0;   // the view's time of the previous totals update
  DWORD m_nTxSeconds = 0;   // the send duration last shown

  // Current reception.
  std::string m_strRxFile;
  DWORD m_nRxPackets = 0;
  DWORD m_nRxBytes = 0;
  DWORD m_nRxCrcErrors = 0;
  DWORD m_nRxMissing = 0;
  LONGLONG m_tRxStart = 0;
  LONGLONG m_tRxLast = 0;
  DWORD m_nRxSeconds = 0;

  // TX totals.
  DWORD m_nTotalTxPackets = 0;
  DWORD m_nTotalTxBytes = 0;
  DWORD m_nTotalTxFiles = 0;
  DWORD m_nTotalTxAborts = 0;
  DWORD m_nTotalTxErrors = 0;
  DWORD m_nTotalTxResends = 0;
  DWORD m_nTotalTxMessages = 0;
  DWORD m_nTotalTxSeconds = 0;
  std::string m_strTxLastError;

  // RX totals.
  DWORD m_nTotalRxPackets = 0;
  DWORD m_nTotalRxBytes = 0;
  DWORD m_nTotalRxFiles = 0;
  DWORD m_nTotalRxMessages = 0;
  DWORD m_nTotalRxAborts = 0;
  DWORD m_nTotalRxCrcErrors = 0;
  DWORD m_nTotalRxMissing = 0;
  DWORD m_nTotalRxSeconds = 0;
  std::string m_strRxLastError;
};

// Now, in whole seconds of the platform's wall clock (which the manual test
// clock moves too).
LONGLONG GetTransferTime();
