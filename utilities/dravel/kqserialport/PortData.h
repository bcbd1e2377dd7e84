// CPortData: the settings record of one port as the serial settings dialog
// edits it, and its store-and-apply step.
#pragma once

#include "ProfileEx.h"

#include <com.h>

#include <string>

// What storing a record needs of the shared port object of its number.
class IPortSettingsTarget {
 public:
  virtual ~IPortSettingsTarget() = default;
  // True while the device signals that it sleeps (asked only with a sleep timeout of 0 or more).
  virtual bool IsDeviceAsleep() = 0;
  // DTR setting, RTS pulse, baud, line format, flow control, then the sleep
  // timeout (negative switches the device handshake off). A closed port keeps
  // the DTR setting and the sleep timeout for its next open.
  virtual void ApplySettings(int dtr, int baud, int parity, int dataBits, int stopBits, int flow,
                             int sleepTimeout) = 0;
  // Fires the text to every client of the port.
  virtual void FireConnectInfoChange(BSTR text) = 0;
};

class CPortData {
 public:
  int m_nPort = 0;
  int m_nEightDataBits = 1;  // 1: 8 data bits; anything else: 7
  int m_nParity = 0;
  int m_nBaud = 9600;
  int m_nStopBits = 0;
  int m_nRtsCts = 0;
  int m_nXonXoff = 0;
  int m_nSleepTimeout = -2;  // -2 not named, -1 none, else milliseconds
  int m_nDtr = 0;
  int m_bChanged = 0;

  // Takes every value the text names (a port only when above 0).
  void LoadFromText(const std::string& text);
  // A number above 0 becomes the record's port; false when the record has no
  // port or nothing is stored for it.
  bool LoadFromProfile(const CProfileEx& profile, int port = 0);
  // The record as a connect-info text without port, for the device state given.
  std::string ToText(int deviceSleep) const;
  // Stores the record as "Port%d" and applies it to the port object, which
  // then tells its clients. Nothing for a record without a port.
  void ApplyAndStore(const CProfileEx& profile, IPortSettingsTarget* port) const;

  int Flow() const;
  int DataBits() const { return m_nEightDataBits == 1 ? 8 : 7; }
};
