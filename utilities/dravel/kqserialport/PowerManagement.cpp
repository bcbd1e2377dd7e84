#include "PowerManagement.h"

#include <win/userwait.h>

#include <algorithm>

namespace {
// How often a device whose driver still holds written bytes is looked at
// again before it is let sleep.
constexpr int kHeldOutputRecheckMs = 100;
}  // namespace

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
    // While the handshake is on, DTR is the wake request: held cleared, as the
    // wake is requested now. A raised DTR would let the device sleep while the
    // next write took it for awake and waited for it in vain.
    dcb.fDtrControl = m_bDtrSetting && !IsHandshakeOn() ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    SetCommState(hFile, &dcb);
    m_bRtsHandshake = dcb.fRtsControl == RTS_CONTROL_HANDSHAKE;
  }
  // The line follows its control mode only when the mode changes: a DTR the
  // sleep timer raised under the same mode is taken down here.
  if (IsHandshakeOn()) EscapeCommFunction(hFile, CLRDTR);
  // The device may sleep again one sleep timeout from now.
  StartSleepTimer();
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
    // Switching the handshake on: from now on the event follows DSR, and DTR
    // raised by the DTR setting goes down, since the wake stays requested
    // until the sleep timer lets the device sleep.
    if (!wasOn) {
      SyncAwakeWithDsr();
      if (m_bDtrSetting && m_bWakeRequested && m_hPmFile != INVALID_HANDLE_VALUE) EscapeCommFunction(m_hPmFile, CLRDTR);
    }
    StartSleepTimer();
  } else {
    if (m_hTimerWnd) StopSleepTimer();
    WakeDevice(0);
    // Without the handshake DTR is the DTR setting's again.
    if (wasOn && m_bDtrSetting && m_hPmFile != INVALID_HANDLE_VALUE) EscapeCommFunction(m_hPmFile, SETDTR);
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
  // the end of the last one starts the timer again, so that the device
  // sleeps one sleep timeout after the writes are out.
  if (self->WritesUnderWay()) return;
  // The writes are out but the driver still holds some of their bytes: the
  // flush that lets the device sleep would wait for them, holding up every
  // other port. Looked at again later.
  if (self->OutputQueued()) {
    SetTimer(hWnd, id, static_cast<UINT>(std::max(self->m_nSleepTimeout, kHeldOutputRecheckMs)), &SleepTimerProc);
    return;
  }
  self->AllowSleep();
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
