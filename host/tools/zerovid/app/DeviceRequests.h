// The requests the main frame builds itself: system information, reset, the
// switch to point-to-point mode, PHY and MAC attribute reads and clears, the
// start-up control set-up and estimation periods, and the legacy panes'
// requests. Each goes either through the frame's window (the way every
// dialog's request goes) or straight to the packet control; the commands
// check the connection first.
//
// Waits dispatch messages, so replies fill the panes meanwhile. A wait that
// reports the program quitting ends the sequence at once: nothing after it
// touches the frame.
#pragma once

#include <win/types.h>

#include <span>

#include "model/MainFrame.h"

struct ZerovidSettings;

// The packet control as the requests use it.
class IDeviceLink {
 public:
  virtual ~IDeviceLink() = default;
  // Whether a port is connected (the control's Connect is not empty).
  virtual bool IsConnected() = 0;
  // The control's Write; it writes nothing while no port is connected.
  virtual void Write(std::span<const BYTE> bytes) = 0;
};

class CDeviceRequests {
 public:
  CDeviceRequests(IMainFrame& frame, IDeviceLink& link, const ZerovidSettings& settings)
      : m_frame(frame), m_link(link), m_settings(settings) {}

  // Get System Info: empties the application lines of the System
  // Information pane and asks again.
  void OnGetSystemInfo();
  // The same and a 250 ms wait (also without a port), so the reply has been
  // handled on return. FALSE when the program is quitting.
  BOOL RefreshSystemInfo();
  // Before a message or file is sent: asks to switch a device that is not
  // in point-to-point mode, then sets the mode, resets and reads it again.
  // Sends nothing while the device has not said what it is. FALSE when the
  // program is quitting.
  BOOL EnsurePointToPointMode();
  // RESET_DEVICE (even without a port) and 3 s for the device to come back;
  // then the device is told its report set-up again.
  BOOL SendReset();
  // The Reset Device command: asks first, then 1 s, then the report set-up.
  void OnResetDevice();
  // SET_SYSTEM_CONFIG with the device's reported identity and this mode.
  BOOL SetDeviceMode(BYTE mode);

  void OnGetPhyPibs();
  void OnClearPhyPibs();
  void OnGetMacPibs();
  void OnClearMacPibs();
  void RequestG3MacPibs();
  void RequestPrimeMacPibs1();
  void RequestPrimeMacPibs2();
  void RequestPrimeMacPibs3();
  void RequestAppPibs();

  // CONTROL_SETUP with the frame's report set-up, what Control Setup shows;
  // silent without a port.
  void SendControlSetup();
  // The device was just connected or reset and keeps no report set-up of
  // ours: it is told the frame's again, so that Control Setup shows what the
  // device does. A Tessel device is told nothing here (it is not asked for
  // reports at start-up), so its set-up reads all off.
  void RenewControlSetup();
  // Start-up: silent without a port.
  void RequestEstimationPeriods();

  // The legacy panes' requests, each only when selected in the settings
  // unless bSelectedOnly is FALSE. No connection check.
  void RequestChannelInfo(BOOL bSelectedOnly);
  void RequestNetworkInfo(BOOL bSelectedOnly);
  void RequestSidbInfo(BOOL bSelectedOnly);
  void OnRefreshTableDump();

 private:
  // The connection test of the commands: "Port is not connected".
  bool CheckConnection();
  void SendToFrame(std::span<const BYTE> bytes);
  // The MAC PIB request of this PRIME list (0 to 2), through the frame.
  void RequestPrimeMacPibs(int part);

  IMainFrame& m_frame;
  IDeviceLink& m_link;
  const ZerovidSettings& m_settings;
};
