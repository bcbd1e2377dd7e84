// CNokiaPowerManagementEx: the host side of the DTR/DSR sleep-and-wake
// handshake with a device that sleeps between exchanges. DSR on means the
// device sleeps; the host clears DTR to wake it and raises DTR to let it
// sleep again. The handshake is on while a sleep timeout of 0 or more is set.
#pragma once

#include "GenericWindow.h"

#include <win/comm.h>

#include <atomic>

class CNokiaPowerManagementEx {
 public:
  CNokiaPowerManagementEx();
  virtual ~CNokiaPowerManagementEx();
  CNokiaPowerManagementEx(const CNokiaPowerManagementEx&) = delete;
  CNokiaPowerManagementEx& operator=(const CNokiaPowerManagementEx&) = delete;

  // Sets the awake event when awake, resets it when asleep.
  virtual void OnAwakeChange(bool bAwake);
  // Writes are queued or under way: the device is not let sleep yet (the
  // sleep timer starts again instead).
  virtual bool WritesUnderWay() const { return false; }

  // Binds to an open port (after every open and every flow-control change).
  bool Attach(HANDLE hFile);
  void Detach();
  void SetSleepTimeout(int ms);
  int GetSleepTimeout() const { return m_nSleepTimeout; }
  bool IsHandshakeOn() const { return m_nSleepTimeout >= 0; }
  // Wakes the device (clears DTR when the host had let it sleep) and waits up
  // to `ms` for it to signal awake (0: no wait). True when it is awake.
  bool WakeDevice(DWORD ms);
  // WakeDevice in two halves, for a caller that waits for the awake event
  // elsewhere: BeginWake asks the device to wake (false when no port is
  // bound), EndWake takes the outcome of the wait and starts the sleep timer
  // again; it returns `awake`.
  bool BeginWake();
  bool EndWake(bool awake);
  // Flushes the output and raises DTR, so that the device may sleep.
  bool AllowSleep();
  // Called on the reader thread after each completed comm-event wait while
  // the handshake is on.
  void OnDsrChange(DWORD modemStatus, DWORD eventMask);

  bool IsAwake() const { return m_bAwake.load(); }
  bool IsWakeRequested() const { return m_bWakeRequested; }
  void SetDtrSetting(bool on) { m_bDtrSetting = on; }
  bool GetDtrSetting() const { return m_bDtrSetting; }
  HANDLE AwakeEvent() const { return m_hAwakeEvent; }

 protected:
  bool m_bWakeRequested = false;
  std::atomic<bool> m_bAwake{false};
  HANDLE m_hPmFile = INVALID_HANDLE_VALUE;
  int m_nSleepTimeout = -1;
  HANDLE m_hAwakeEvent = nullptr;
  bool m_bRtsHandshake = false;
  bool m_bDtrSetting = false;
  HWND m_hTimerWnd = nullptr;
  CGenericWindow m_window;

 private:
  void StartSleepTimer();
  void StopSleepTimer();
  // Makes the awake flag and event follow DSR as the line shows it now.
  void SyncAwakeWithDsr();
  static void CALLBACK SleepTimerProc(HWND hWnd, UINT msg, UINT_PTR id, DWORD time);
};
