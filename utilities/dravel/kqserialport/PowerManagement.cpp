#include "PowerManagement.h"

#include <win/userwait.h>

CNokiaPowerManagementEx::CNokiaPowerManagementEx() {
  m_hAwakeEvent = CreateEvent(nullptr, TRUE, TRUE, nullptr);
}

CNokiaPowerManagementEx::~CNokiaPowerManagementEx() {
  if (m_hAwakeEvent) CloseHandle(m_hAwakeEvent);
  m_window.Destroy();
}

void CNokiaPowerManagementEx::OnAwakeChange(bool bAwake) {
  if (bAwake) SetEvent(m_hAwakeEvent);
  else ResetEvent(m_hAwakeEvent);
}

void CNokiaPowerManagementEx::SyncAwakeWithDsr() {
  DWORD status = 0;
  if (m_hPmFile == INVALID_HANDLE_VALUE || !GetCommModemStatus(m_hPmFile, &status)) return;
  bool awake = (status & MS_DSR_ON) == 0;
  m_bAwake = awake;
  if (awake) SetEvent(m_hAwakeEvent);
  else ResetEvent(m_hAwakeEvent);
}

bool CNokiaPowerManagementEx::Attach(HANDLE hFile) {
  m_hPmFile = hFile;
  m_bWakeRequested = true;
  DWORD status = 0;
  if (hFile != INVALID_HANDLE_VALUE) GetCommModemStatus(hFile, &status);
  m_bAwake = (status & MS_DSR_ON) == 0;
  if (hFile == INVALID_HANDLE_VALUE) return false;
  // The event must say what DSR says while the handshake is on; otherwise the
  // first write to a device that sleeps at open would not wait for it.
  if (IsHandshakeOn()) {
    if (m_bAwake) SetEvent(m_hAwakeEvent);
    else ResetEvent(m_hAwakeEvent);
  }
  DWORD mask = 0;
  if (GetCommMask(hFile, &mask) && !(mask & EV_DSR)) SetCommMask(hFile, mask | EV_DSR);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (GetCommState(hFile, &dcb)) {
    dcb.fOutxDsrFlow = 0;
    dcb.fDsrSensitivity = 0;
    dcb.fDtrControl = m_bDtrSetting ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    SetCommState(hFile, &dcb);
    m_bRtsHandshake = dcb.fRtsControl == RTS_CONTROL_HANDSHAKE;
  }
  return true;
}

void CNokiaPowerManagementEx::Detach() {
  m_window.Destroy();
  m_bWakeRequested = false;
  m_bAwake = false;
  m_hPmFile = INVALID_HANDLE_VALUE;
  m_nSleepTimeout = -1;
  m_hTimerWnd = nullptr;
}

void CNokiaPowerManagementEx::SetSleepTimeout(int ms) {
  bool wasOn = IsHandshakeOn();
  m_nSleepTimeout = ms;
  if (ms >= 0) {
    if (!m_hTimerWnd && m_window.Create()) m_hTimerWnd = m_window.m_hWnd;
    // Switching the handshake on: from now on the event follows DSR.
    if (!wasOn) SyncAwakeWithDsr();
    StartSleepTimer();
  } else {
    if (m_hTimerWnd) StopSleepTimer();
    WakeDevice(0);
  }
}

void CNokiaPowerManagementEx::StartSleepTimer() {
  if (m_nSleepTimeout < 0 || !m_hTimerWnd) return;
  SetTimer(m_hTimerWnd, reinterpret_cast<UINT_PTR>(this), static_cast<UINT>(m_nSleepTimeout), &SleepTimerProc);
}

void CNokiaPowerManagementEx::StopSleepTimer() {
  if (m_hTimerWnd) KillTimer(m_hTimerWnd, reinterpret_cast<UINT_PTR>(this));
}

void CALLBACK CNokiaPowerManagementEx::SleepTimerProc(HWND hWnd, UINT, UINT_PTR id, DWORD) {
  // One shot: the next write starts it again.
  KillTimer(hWnd, id);
  auto* self = reinterpret_cast<CNokiaPowerManagementEx*>(id);
  if (self->m_hTimerWnd != hWnd || self->m_nSleepTimeout < 0) return;
  // A write still waits for the device (held back, or behind one that is):
  // the device sleeps one sleep timeout after the writes are out, and the
  // flush that lets it sleep would wait for them.
  if (self->WritesUnderWay()) self->StartSleepTimer();
  else self->AllowSleep();
}

bool CNokiaPowerManagementEx::AllowSleep() {
  if (m_hPmFile == INVALID_HANDLE_VALUE) return false;
  if (!m_bWakeRequested) return true;
  FlushFileBuffers(m_hPmFile);
  BOOL ok = EscapeCommFunction(m_hPmFile, SETDTR);
  m_bWakeRequested = false;
  return ok != FALSE;
}

bool CNokiaPowerManagementEx::WakeDevice(DWORD ms) {
  if (m_hPmFile == INVALID_HANDLE_VALUE) return false;
  bool result = true;
  if (!m_bWakeRequested) {
    result = EscapeCommFunction(m_hPmFile, CLRDTR) != FALSE;
    m_bWakeRequested = true;
  }
  // The thread serves its other clients while the device wakes.
  if (ms != 0) result = nv::WaitServing(1, &m_hAwakeEvent, 0, ms, 0) == WAIT_OBJECT_0;
  StartSleepTimer();
  return result;
}

bool CNokiaPowerManagementEx::BeginWake() {
  if (m_hPmFile == INVALID_HANDLE_VALUE) return false;
  if (!m_bWakeRequested) {
    EscapeCommFunction(m_hPmFile, CLRDTR);
    m_bWakeRequested = true;
  }
  return true;
}

bool CNokiaPowerManagementEx::EndWake(bool awake) {
  StartSleepTimer();
  return awake;
}

void CNokiaPowerManagementEx::OnDsrChange(DWORD modemStatus, DWORD eventMask) {
  if (!(eventMask & EV_DSR)) return;
  bool awake = (modemStatus & MS_DSR_ON) == 0;
  m_bAwake = awake;
  HANDLE f = m_hPmFile;
  if (m_bRtsHandshake) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetCommState(f, &dcb)) {
      dcb.fOutxCtsFlow = awake ? 1 : 0;
      dcb.fRtsControl = awake ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
      dcb.fDtrControl = m_bWakeRequested ? DTR_CONTROL_DISABLE : DTR_CONTROL_ENABLE;
      SetCommState(f, &dcb);
    }
  } else if (!awake) {
    EscapeCommFunction(f, CLRRTS);
  }
  OnAwakeChange(awake);
}
