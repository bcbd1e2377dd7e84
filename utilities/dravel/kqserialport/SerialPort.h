// CSerialPort: one COM port of the serial server, opened for overlapped I/O,
// with a reader thread that waits for comm events and hands received bytes
// and line errors to virtual hooks.
#pragma once

#include "PowerManagement.h"

#include <win/comm.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// True when the system has a default configuration for "COM%d".
bool ComPortExists(int port);

class CSerialPort : public CNokiaPowerManagementEx {
 public:
  static constexpr DWORD kQueueSize = 16384;
  static constexpr DWORD kReadChunk = 16384;
  // A read of at least this much is followed by the next without a wait.
  static constexpr DWORD kStreamRead = 1024;
  // What the reader takes in one go at most before it looks at the port's events.
  static constexpr DWORD kMaxBurst = 4 * kReadChunk;
  static constexpr DWORD kWakeWaitMs = 30000;
  static constexpr DWORD kWriteTimeoutMs = 5000;
  // How long the reader looks for the next bytes before its wait sleeps,
  // after bytes that came within kExchangeNs of a write (see RunReader).
  static constexpr unsigned kAnswerLookUs = 150;
  static constexpr int64_t kExchangeNs = 1'000'000;

  CSerialPort();
  ~CSerialPort() override;

  virtual void OnThreadStart() {}
  virtual void OnThreadEnd() {}
  virtual DWORD Read(BYTE* buffer, DWORD count, bool blocking);
  // Queues the write (QueueWrite) and waits until it has ended, serving the
  // thread's other work meanwhile; returns the bytes written.
  virtual DWORD Write(const BYTE* buffer, DWORD count);
  virtual int OnReceive(const BYTE* /*bytes*/, DWORD /*count*/) { return 0; }
  // Called on the reader thread once the chunks of a burst (the reads made
  // one after another without a wait) have each been to OnReceive.
  virtual void OnBurstEnd() {}
  virtual void OnCommError(DWORD /*errors*/) {}
  // The line went away under the open port (its device unplugged or hung up,
  // or the port failed): called once on the reader thread, which then ends.
  // The port stays open until the owner closes it.
  virtual void OnLineGone(DWORD /*error*/) {}
  virtual bool WaitEvent();
  virtual DWORD GetEventResult(bool wait);
  // Waits until `ended` holds (Write's wait for its own write); the thread
  // serves its incoming calls, sent messages and the ends of the ports'
  // writes meanwhile.
  virtual DWORD WaitForWrite(const std::function<bool()>& ended);

  // What a queued write reports once it has ended: the bytes written.
  using WriteDone = std::function<void(DWORD written)>;
  // Queues a write of `count` bytes (copied here). The writes of a port go
  // out one at a time in the order queued: a sleeping device is woken first
  // (one that does not wake within 30 s gets nothing), then the bytes are
  // written, which a device that takes nothing holds up to the write
  // time-out. `done` runs on this thread when the write has ended, at once
  // when nothing had to wait. The thread never waits for the device: a write
  // held back is watched by the port's watch thread, and its end is taken in
  // by the thread's serving waits and message loop. Every queued write ends,
  // also when the port closes (with what went out until then).
  void QueueWrite(const BYTE* buffer, DWORD count, WriteDone done);
  // Writes queued and not ended yet (the first is under way).
  size_t QueuedWrites() const { return m_writes.size(); }
  bool WritesUnderWay() const override { return !m_writes.empty(); }
  bool OutputQueued() override;

  bool Open(int port);
  bool Open(const char* deviceName);
  void Close();
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
  // True from the reader's report of a lost line until the port closes.
  bool IsLineGone() const { return m_bLineGone.load(); }
  // Counts the successful opens: tells a report about the port as it was
  // from one about the port opened again since.
  DWORD GetOpenCount() const { return m_dwOpenCount.load(); }
  int GetPortNumber() const { return m_nPort; }

  bool SetBaudRate(int baud);
  bool SetLineFormat(int parity, int dataBits, int stopBits);
  bool SetFlowControl(int flow);
  bool PulseRts();

  bool StartReader();
  DWORD StopReader();
  bool IsReaderRunning() const { return m_hThread != nullptr; }

  BOOL GetMask(DWORD* mask);
  BOOL SetMask(DWORD mask);
  BOOL GetState(DCB* dcb);
  BOOL SetState(const DCB* dcb);
  BOOL GetModemStatus(DWORD* status);

  DWORD GetLastErrorCode() const { return m_dwLastError; }
  DWORD GetLineErrors() const { return m_dwLineErrors.load(); }

 protected:
  // ClearCommError; also gathers the flags for the next EV_ERR report.
  void ClearLineErrors(COMSTAT* stat = nullptr);

  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  HANDLE m_hThread = nullptr;
  DWORD m_dwThreadId = 0;
  std::atomic<DWORD> m_dwLastError{0};
  std::atomic<DWORD> m_dwLineErrors{0};
  OVERLAPPED m_ovRead{};
  OVERLAPPED m_ovWrite{};
  DWORD m_dwEventMask = 0;
  int m_nPort = 0;
  OVERLAPPED m_ovWait{};
  COMSTAT m_comStat{};
  // Set while StopReader runs: the reader starts no further wait.
  std::atomic<bool> m_bStopReader{false};
  // Line errors seen since the last EV_ERR report.
  std::atomic<DWORD> m_dwPendingErrors{0};
  std::atomic<bool> m_bLineGone{false};
  DWORD m_dwLineLossError = 0;  // reader thread only
  std::atomic<DWORD> m_dwOpenCount{0};

 private:
  static unsigned WINAPI ReaderThreadProc(void* arg);
  DWORD RunReader();
  void Record(BOOL ok) { m_dwLastError = ok ? 0 : GetLastError(); }
  void DsrCheck(DWORD mask);
  // Marks the line gone after a comm-event wait failed with `error`, unless
  // the failure only cut the wait short; true when it did mark it.
  bool NoteLineLoss(DWORD error);
  // Whether the reader ends here, having reported a lost line.
  bool EndOnLineLoss();

  // The queued writes (writing thread). The first is under way: waking the
  // device, or its bytes in m_ovWrite.
  struct QueuedWriteJob {
    std::vector<BYTE> bytes;
    WriteDone done;
  };
  enum class WriteStep { kNone, kWaking, kWriting };
  std::deque<QueuedWriteJob> m_writes;
  WriteStep m_writeStep = WriteStep::kNone;
  std::atomic<DWORD> m_dwWriteThread{0};
  // When the last write ended (steady clock, ns; writing thread). The reader
  // looks at it.
  std::atomic<int64_t> m_lastWriteEnd{INT64_MIN / 2};
  bool m_bPumping = false;
  // Starts the queued writes until one has to wait or none is left.
  void PumpWrites();
  // Starts the bytes of the first write (its device is awake).
  void StartWriteBytes();
  // The first write has ended: it leaves the queue and hears how it went.
  void FinishWrite(DWORD written);

  // The watch thread: waits for the handle the first write waits on and
  // hands the end of the wait to the writing thread.
  friend struct WriteWatchEnds;
  void Watch(HANDLE handle, DWORD timeoutMs);
  void StopWatch();
  void WatchLoop();
  // Writing thread: the watched wait has ended.
  void OnWatchEnded();
  std::thread m_watchThread;
  std::mutex m_watchLock;
  std::condition_variable m_watchCv;
  HANDLE m_hWatched = nullptr;      // (m_watchLock) the wait asked for
  DWORD m_dwWatchTimeout = 0;       // (m_watchLock)
  bool m_bWatchStop = false;        // (m_watchLock)
  bool m_bWatchSignalled = false;   // (m_watchLock) how the last wait ended
  bool m_bWatching = false;         // writing thread: a wait is out
  HANDLE m_hWatchStop = nullptr;    // cuts the watch thread's wait short
};
