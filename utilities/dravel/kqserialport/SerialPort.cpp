#include "SerialPort.h"

#include <win/userwait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <memory>
#include <thread>

bool ComPortExists(int port) {
  char name[16];
  std::snprintf(name, sizeof name, "COM%d", port);
  COMMCONFIG cc{};
  DWORD size = sizeof cc;
  return GetDefaultCommConfig(name, &cc, &size) != FALSE;
}

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() {
  Close();
  StopWatch();
  if (m_hWatchStop) CloseHandle(m_hWatchStop);
}

BOOL CSerialPort::GetMask(DWORD* mask) {
  BOOL ok = GetCommMask(m_hFile, mask);
  Record(ok);
  return ok;
}
BOOL CSerialPort::SetMask(DWORD mask) {
  BOOL ok = SetCommMask(m_hFile, mask);
  Record(ok);
  return ok;
}
BOOL CSerialPort::GetState(DCB* dcb) {
  dcb->DCBlength = sizeof *dcb;
  BOOL ok = GetCommState(m_hFile, dcb);
  Record(ok);
  return ok;
}
BOOL CSerialPort::SetState(const DCB* dcb) {
  BOOL ok = SetCommState(m_hFile, dcb);
  Record(ok);
  return ok;
}
BOOL CSerialPort::GetModemStatus(DWORD* status) {
  BOOL ok = GetCommModemStatus(m_hFile, status);
  Record(ok);
  return ok;
}

void CSerialPort::ClearLineErrors(COMSTAT* stat) {
  DWORD errors = 0;
  COMSTAT local{};
  if (ClearCommError(m_hFile, &errors, stat ? stat : &local)) {
    m_dwLineErrors = errors;
    m_dwPendingErrors |= errors;
  }
}

bool CSerialPort::Open(int port) {
  char name[16];
  std::snprintf(name, sizeof name, "COM%d", port);
  return Open(name);
}

bool CSerialPort::Open(const char* deviceName) {
  m_dwLastError = 0;
  if (IsOpen()) Close();
  HANDLE h = CreateFile(deviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                        nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    m_dwLastError = GetLastError();
    return false;
  }
  m_ovRead = OVERLAPPED{};
  m_ovWrite = OVERLAPPED{};
  m_ovWait = OVERLAPPED{};
  m_ovRead.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_ovWrite.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_ovWait.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!m_ovRead.hEvent || !m_ovWrite.hEvent || !m_ovWait.hEvent) {
    m_dwLastError = GetLastError();
    for (HANDLE e : {m_ovRead.hEvent, m_ovWrite.hEvent, m_ovWait.hEvent})
      if (e) CloseHandle(e);
    m_ovRead = m_ovWrite = m_ovWait = OVERLAPPED{};
    CloseHandle(h);
    return false;
  }
  m_hFile = h;

  // Fixed defaults; a failure here is recorded but does not fail the open.
  DCB dcb{};
  if (GetState(&dcb)) {
    dcb.BaudRate = 19200;
    dcb.fParity = 1;
    dcb.fAbortOnError = 0;
    dcb.Parity = NOPARITY;
    dcb.ByteSize = 8;
    dcb.StopBits = ONESTOPBIT;
    SetState(&dcb);
  }
  Record(SetupComm(m_hFile, kQueueSize, kQueueSize));
  COMMTIMEOUTS to{};
  to.ReadIntervalTimeout = MAXDWORD;  // a read returns at once with what is queued
  to.ReadTotalTimeoutMultiplier = 0;
  to.ReadTotalTimeoutConstant = 0;
  to.WriteTotalTimeoutMultiplier = 0;
  to.WriteTotalTimeoutConstant = kWriteTimeoutMs;
  Record(SetCommTimeouts(m_hFile, &to));
  SetMask(EV_RXCHAR | EV_ERR);
  Record(PurgeComm(m_hFile, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
  Attach(m_hFile);
  SetSleepTimeout(m_nSleepTimeout);
  if (IsReaderRunning()) StopReader();

  // The number after "COM" in the name (also in the "\\.\COMn" form).
  m_nPort = 0;
  if (const char* p = std::strstr(deviceName, "COM")) m_nPort = std::atoi(p + 3);
  m_bLineGone = false;
  ++m_dwOpenCount;
  return true;
}

void CSerialPort::Close() {
  if (!IsOpen()) return;
  Detach();
  StopReader();
  // The write under way is cut short; the watch ends before the handles go.
  PurgeComm(m_hFile, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  StopWatch();
  DWORD firstWritten = 0;
  if (m_writeStep == WriteStep::kWriting &&
      !GetOverlappedResult(m_hFile, &m_ovWrite, &firstWritten, FALSE) && GetLastError() == ERROR_IO_INCOMPLETE) {
    CancelIoEx(m_hFile, &m_ovWrite);
    GetOverlappedResult(m_hFile, &m_ovWrite, &firstWritten, TRUE);
  }
  m_writeStep = WriteStep::kNone;
  std::deque<QueuedWriteJob> queued;
  queued.swap(m_writes);
  for (HANDLE e : {m_ovRead.hEvent, m_ovWrite.hEvent, m_ovWait.hEvent})
    if (e) CloseHandle(e);
  CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  m_hThread = nullptr;
  m_dwThreadId = 0;
  m_dwLastError = 0;
  m_dwLineErrors = 0;
  m_dwPendingErrors = 0;
  m_ovRead = m_ovWrite = m_ovWait = OVERLAPPED{};
  m_dwEventMask = 0;
  m_nPort = 0;
  m_bLineGone = false;
  // Each queued write hears of its end once the port is closed (its owner
  // may do anything then, open the port again too): the one under way with
  // what went out, the rest with nothing.
  bool first = true;
  for (QueuedWriteJob& job : queued) {
    if (job.done) job.done(first ? firstWritten : 0);
    first = false;
  }
}

bool CSerialPort::SetBaudRate(int baud) {
  m_dwLastError = 0;
  DCB dcb{};
  BOOL ok = GetState(&dcb);
  if (ok && dcb.BaudRate != static_cast<DWORD>(baud)) {
    dcb.BaudRate = static_cast<DWORD>(baud);
    ok = SetState(&dcb);
  }
  return ok != FALSE;
}

bool CSerialPort::SetLineFormat(int parity, int dataBits, int stopBits) {
  m_dwLastError = 0;
  DCB dcb{};
  if (!GetState(&dcb)) return false;
  dcb.fParity = 1;
  dcb.Parity = static_cast<BYTE>(parity);
  dcb.ByteSize = static_cast<BYTE>(dataBits);
  dcb.StopBits = static_cast<BYTE>(stopBits);
  return SetState(&dcb) != FALSE;
}

bool CSerialPort::SetFlowControl(int flow) {
  m_dwLastError = 0;
  DCB dcb{};
  BOOL ok = GetState(&dcb);
  if (ok) {
    dcb.fOutxDsrFlow = 0;
    if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE) dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fOutxCtsFlow = (flow & 0x02) ? 1 : 0;
    dcb.fDsrSensitivity = 0;
    if (flow & 0x02) dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    else if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    dcb.fOutX = dcb.fInX = (flow & 0x10) ? 1 : 0;
    dcb.fNull = 0;
    dcb.fBinary = 1;
    dcb.XonLim = 100;
    dcb.XoffLim = 100;
    ok = SetState(&dcb);
  }
  Attach(m_hFile);
  return ok != FALSE;
}

bool CSerialPort::PulseRts() {
  m_dwLastError = 0;
  DCB saved{};
  if (!GetState(&saved)) return false;
  DCB dcb = saved;
  dcb.fOutxCtsFlow = 0;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  BOOL ok = SetState(&dcb);
  if (saved.fRtsControl != dcb.fRtsControl || saved.fOutxCtsFlow != dcb.fOutxCtsFlow) ok = SetState(&saved);
  return ok != FALSE;
}

DWORD CSerialPort::Read(BYTE* buffer, DWORD count, bool blocking) {
  if (!IsOpen()) return 0;
  m_dwLastError = 0;
  // The port's reads return at once with what is queued (see Open), so a read
  // that must not wait needs no look at the queue first; line errors stay with
  // the port until the EV_ERR that reports them collects them.
  if (blocking) ClearLineErrors(&m_comStat);
  if (static_cast<int>(count) <= 0) return 0;
  DWORD got = 0;
  ResetEvent(m_ovRead.hEvent);
  if (ReadFile(m_hFile, buffer, count, &got, &m_ovRead)) return got;
  DWORD err = GetLastError();
  if (err == ERROR_IO_PENDING) {
    while (!GetOverlappedResult(m_hFile, &m_ovRead, &got, TRUE)) {
      err = GetLastError();
      if (err != ERROR_IO_INCOMPLETE) {
        m_dwLastError = err;
        ClearLineErrors();
        break;
      }
    }
    return got;
  }
  m_dwLastError = err;
  ClearLineErrors();
  return got;
}

namespace {
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

DWORD CSerialPort::Write(const BYTE* buffer, DWORD count) {
  // The outcome outlives this frame: a wait that fails returns here while the
  // write is still queued, and its end then has somewhere to go.
  struct Outcome {
    DWORD written = 0;
    bool ended = false;
  };
  auto outcome = std::make_shared<Outcome>();
  QueueWrite(buffer, count, [outcome](DWORD n) {
    outcome->written = n;
    outcome->ended = true;
  });
  while (!outcome->ended)
    if (WaitForWrite([&] { return outcome->ended; }) == WAIT_FAILED) break;
  return outcome->written;
}

DWORD CSerialPort::WaitForWrite(const std::function<bool()>& ended) {
  // The thread's other work goes on: incoming calls, sent messages and the
  // ends of other writes are served while this one waits.
  return nv::WaitServing(0, nullptr, 0, INFINITE, 0, ended);
}

// ---- queued writes ---------------------------------------------------------------

// The ends of watched waits, for the threads that write to take in: each
// such thread has a source of incoming work while any of its ports waits,
// which its serving waits and its message loop serve.
struct WriteWatchEnds {
  static WriteWatchEnds& Get() {
    static WriteWatchEnds* ends = new WriteWatchEnds;  // used until the process ends
    return *ends;
  }
  // Watch thread: the port's wait has ended.
  void Ended(CSerialPort* port) {
    {
      std::lock_guard<std::mutex> g(lock);
      ports.push_back(port);
    }
    nv::SignalThreadWake(port->m_dwWriteThread);
  }
  // Writing thread: the port takes no more ends in (it stopped its watch).
  void Forget(CSerialPort* port) {
    std::lock_guard<std::mutex> g(lock);
    ports.erase(std::remove(ports.begin(), ports.end(), port), ports.end());
  }
  // Writing thread: a wait of one of its ports goes out, or is over.
  static void Armed() {
    if (t_armed++ == 0) t_cookie = nv::AddIncomingWork({&Pending, &Serve, nullptr, nullptr});
  }
  static void Disarmed() {
    if (t_armed > 0 && --t_armed == 0 && t_cookie) {
      nv::RemoveIncomingWork(t_cookie);
      t_cookie = 0;
    }
  }
  static bool Pending(void*) {
    WriteWatchEnds& e = Get();
    const DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> g(e.lock);
    for (CSerialPort* p : e.ports)
      if (p->m_dwWriteThread == self) return true;
    return false;
  }
  static void Serve(void*) {
    WriteWatchEnds& e = Get();
    const DWORD self = GetCurrentThreadId();
    for (;;) {
      CSerialPort* port = nullptr;
      {
        std::lock_guard<std::mutex> g(e.lock);
        auto it = std::find_if(e.ports.begin(), e.ports.end(),
                               [&](CSerialPort* p) { return p->m_dwWriteThread == self; });
        if (it == e.ports.end()) return;
        port = *it;
        e.ports.erase(it);
      }
      port->OnWatchEnded();
    }
  }

  std::mutex lock;
  std::vector<CSerialPort*> ports;
  static thread_local int t_armed;
  static thread_local int t_cookie;
};
thread_local int WriteWatchEnds::t_armed = 0;
thread_local int WriteWatchEnds::t_cookie = 0;

void CSerialPort::QueueWrite(const BYTE* buffer, DWORD count, WriteDone done) {
  m_dwWriteThread = GetCurrentThreadId();
  m_writes.push_back({std::vector<BYTE>(buffer, buffer + count), std::move(done)});
  PumpWrites();
}

void CSerialPort::PumpWrites() {
  // A write that ends calls its owner, which may queue the next: this loop
  // takes it up.
  if (m_bPumping) return;
  m_bPumping = true;
  while (!m_writes.empty() && m_writeStep == WriteStep::kNone) {
    // A sleeping device is woken first; one that does not wake gets nothing.
    if (IsHandshakeOn()) {
      if (!BeginWake()) {
        FinishWrite(0);
        continue;
      }
      if (WaitForSingleObject(AwakeEvent(), 0) != WAIT_OBJECT_0) {
        m_writeStep = WriteStep::kWaking;
        Watch(AwakeEvent(), kWakeWaitMs);
        break;
      }
      EndWake(true);
    }
    StartWriteBytes();
  }
  m_bPumping = false;
}

void CSerialPort::StartWriteBytes() {
  if (!IsOpen()) {
    FinishWrite(0);
    return;
  }
  const std::vector<BYTE>& bytes = m_writes.front().bytes;
  m_dwLastError = 0;
  DWORD written = 0;
  HANDLE event = m_ovWrite.hEvent;
  m_ovWrite = OVERLAPPED{};
  m_ovWrite.hEvent = event;
  ResetEvent(event);
  if (WriteFile(m_hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &m_ovWrite)) {
    FinishWrite(written);
    return;
  }
  const DWORD err = GetLastError();
  if (err == ERROR_IO_PENDING) {
    // Held back (a slow line, a device that takes nothing until the write
    // time-out): the thread goes back to its other work.
    m_writeStep = WriteStep::kWriting;
    Watch(event, INFINITE);
    return;
  }
  m_dwLastError = err;
  ClearLineErrors();
  FinishWrite(written);
}

void CSerialPort::FinishWrite(DWORD written) {
  QueuedWriteJob job = std::move(m_writes.front());
  m_writes.pop_front();
  m_writeStep = WriteStep::kNone;
  m_lastWriteEnd.store(SteadyNs(), std::memory_order_relaxed);
  // The device may sleep one sleep timeout after its last write is out.
  if (m_writes.empty()) StartSleepTimer();
  if (job.done) job.done(written);
}

bool CSerialPort::OutputQueued() {
  if (!IsOpen()) return false;
  COMSTAT stat{};
  ClearLineErrors(&stat);  // the errors stay pending for the reader
  return stat.cbOutQue > 0;
}

void CSerialPort::OnWatchEnded() {
  bool signalled;
  {
    std::lock_guard<std::mutex> g(m_watchLock);
    signalled = m_bWatchSignalled;
  }
  if (!m_bWatching) return;
  m_bWatching = false;
  WriteWatchEnds::Disarmed();
  const WriteStep step = m_writeStep;
  m_writeStep = WriteStep::kNone;
  if (step == WriteStep::kWaking) {
    if (EndWake(signalled)) StartWriteBytes();
    else FinishWrite(0);
  } else if (step == WriteStep::kWriting) {
    DWORD written = 0;
    if (!GetOverlappedResult(m_hFile, &m_ovWrite, &written, FALSE)) {
      DWORD err = GetLastError();
      if (err == ERROR_IO_INCOMPLETE) {
        if (signalled) {
          // Not over yet after all: watched again.
          m_writeStep = WriteStep::kWriting;
          Watch(m_ovWrite.hEvent, INFINITE);
          return;
        }
        // The wait itself failed: the write is given up here.
        CancelIoEx(m_hFile, &m_ovWrite);
        GetOverlappedResult(m_hFile, &m_ovWrite, &written, TRUE);
      }
      m_dwLastError = err;
      ClearLineErrors();
    }
    FinishWrite(written);
  }
  PumpWrites();
}

void CSerialPort::Watch(HANDLE handle, DWORD timeoutMs) {
  if (!m_hWatchStop) m_hWatchStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  {
    std::lock_guard<std::mutex> g(m_watchLock);
    m_hWatched = handle;
    m_dwWatchTimeout = timeoutMs;
    m_bWatchSignalled = false;
  }
  if (!m_bWatching) {
    m_bWatching = true;
    WriteWatchEnds::Armed();
  }
  if (!m_watchThread.joinable()) m_watchThread = std::thread([this] { WatchLoop(); });
  m_watchCv.notify_one();
}

void CSerialPort::WatchLoop() {
  std::unique_lock<std::mutex> lk(m_watchLock);
  for (;;) {
    m_watchCv.wait(lk, [&] { return m_bWatchStop || m_hWatched; });
    if (m_bWatchStop) return;
    const HANDLE waits[2] = {m_hWatched, m_hWatchStop};
    const DWORD timeout = m_dwWatchTimeout;
    m_hWatched = nullptr;
    lk.unlock();
    const DWORD r = WaitForMultipleObjects(2, waits, FALSE, timeout);
    lk.lock();
    if (m_bWatchStop) return;
    m_bWatchSignalled = r == WAIT_OBJECT_0;
    lk.unlock();
    WriteWatchEnds::Get().Ended(this);
    lk.lock();
  }
}

void CSerialPort::StopWatch() {
  if (m_watchThread.joinable()) {
    {
      std::lock_guard<std::mutex> g(m_watchLock);
      m_bWatchStop = true;
    }
    m_watchCv.notify_one();
    SetEvent(m_hWatchStop);
    m_watchThread.join();
    std::lock_guard<std::mutex> g(m_watchLock);
    m_bWatchStop = false;
    m_hWatched = nullptr;
    ResetEvent(m_hWatchStop);
  }
  WriteWatchEnds::Get().Forget(this);
  if (m_bWatching) {
    m_bWatching = false;
    WriteWatchEnds::Disarmed();
  }
}

void CSerialPort::DsrCheck(DWORD mask) {
  if (!IsHandshakeOn()) return;
  DWORD status = 0;
  if (GetModemStatus(&status)) OnDsrChange(status, mask);
}

bool CSerialPort::WaitEvent() {
  m_dwEventMask = 0;
  ResetEvent(m_ovWait.hEvent);
  if (WaitCommEvent(m_hFile, &m_dwEventMask, &m_ovWait)) {
    DsrCheck(m_dwEventMask);
    return true;
  }
  DWORD err = GetLastError();
  if (err == ERROR_IO_PENDING) return true;
  m_dwLastError = err;
  return false;
}

DWORD CSerialPort::GetEventResult(bool wait) {
  DWORD n = 0;
  if (GetOverlappedResult(m_hFile, &m_ovWait, &n, wait ? TRUE : FALSE)) {
    DsrCheck(m_dwEventMask);
    return m_dwEventMask;
  }
  DWORD err = GetLastError();
  if (err != ERROR_IO_INCOMPLETE) {
    m_dwLastError = err;
    ClearLineErrors();
    // A wait on a line that is gone would fail again at once, and the next
    // again: the reader ends instead (see RunReader).
    if (!m_bStopReader && !NoteLineLoss(err)) WaitEvent();
  }
  return 0;
}

bool CSerialPort::NoteLineLoss(DWORD error) {
  // The wait was cut short (a purge, the port closing): the line may be fine.
  if (error == ERROR_OPERATION_ABORTED || error == ERROR_IO_INCOMPLETE) return false;
  m_dwLineLossError = error;
  m_bLineGone = true;
  return true;
}

bool CSerialPort::EndOnLineLoss() {
  if (!m_bLineGone || m_bStopReader) return false;
  OnLineGone(m_dwLineLossError);
  return true;
}

unsigned WINAPI CSerialPort::ReaderThreadProc(void* arg) {
  return static_cast<unsigned>(static_cast<CSerialPort*>(arg)->RunReader());
}

DWORD CSerialPort::RunReader() {
  OnThreadStart();
  DWORD mask = 0;
  if (!m_bStopReader && GetMask(&mask) && (mask & (EV_RXCHAR | EV_ERR)) != (EV_RXCHAR | EV_ERR))
    SetMask(mask | EV_RXCHAR | EV_ERR);
  if (m_bStopReader || !WaitEvent()) {
    // A line that went away before the reader started is reported as well.
    if (!m_bStopReader && NoteLineLoss(m_dwLastError)) EndOnLineLoss();
    OnThreadEnd();
    return static_cast<DWORD>(-1);
  }
  BYTE buffer[kReadChunk];
  for (;;) {
    mask = GetEventResult(true);
    if (mask & EV_RXCHAR) {
      // A large read is part of a stream, and the next part is usually there
      // by the time this one is handed on: it is read at once, without a
      // comm-event wait in between (a pseudo-terminal hands over at most a
      // few KiB per read). A small read ends the burst. The burst is bounded
      // so that line errors and a stop are looked at in between.
      DWORD n, burst = 0;
      do {
        n = Read(buffer, kReadChunk, false);
        if (n >= 1) OnReceive(buffer, n);
        burst += n;
      } while (n >= kStreamRead && burst < kMaxBurst && !m_bStopReader);
      if (burst > 0) OnBurstEnd();
      // Bytes that came shortly after a write of this port are part of an
      // exchange: the client answers them, or the device sends more, in well
      // under a millisecond. The reader looks for those before its wait
      // sleeps, since waking a reader that slept costs more than the
      // looking. Bytes that only come in (a device that talks by itself)
      // are waited for as before.
      if (burst > 0 && SteadyNs() - m_lastWriteEnd.load(std::memory_order_relaxed) < kExchangeNs)
        nv::SpinBeforeNextWait(kAnswerLookUs);
    }
    if (mask & EV_ERR) {
      // The flags of this event, also when no read came first to collect them.
      ClearLineErrors();
      OnCommError(m_dwPendingErrors.exchange(0));
    }
    // A hang-up or an I/O error ends the reads and waits: each would only
    // fail again at once. The owner hears of it and closes the port.
    if (EndOnLineLoss()) break;
    if (mask == 0 || m_bStopReader) break;
    // Waited for at once, at the top of the loop.
    nv::WillWaitForNextIo();
    WaitEvent();
  }
  OnThreadEnd();
  return 0;
}

bool CSerialPort::StartReader() {
  if (m_hThread) {
    m_dwLastError = ERROR_ALREADY_EXISTS;
    return false;
  }
  unsigned id = 0;
  uintptr_t h = _beginthreadex(nullptr, 0, &CSerialPort::ReaderThreadProc, this, 0, &id);
  if (!h) {
    m_dwLastError = GetLastError();
    return false;
  }
  m_hThread = reinterpret_cast<HANDLE>(h);
  m_dwThreadId = id;
  return true;
}

DWORD CSerialPort::StopReader() {
  if (!m_hThread) return 0;
  // An empty mask completes the pending wait, which ends the reader's loop.
  // The reader may be between two waits when the mask changes, and would then
  // start a wait that nothing completes: it is told to start none, and the
  // mask is emptied again until it has gone.
  m_bStopReader = true;
  for (;;) {
    SetCommMask(m_hFile, 0);
    if (WaitForSingleObject(m_hThread, 0) != WAIT_TIMEOUT) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  m_bStopReader = false;
  DWORD code = 0;
  GetExitCodeThread(m_hThread, &code);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
  m_dwThreadId = 0;
  return code;
}
