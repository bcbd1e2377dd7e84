// The intake: the hidden window "PellionDebugWindow" that other processes of
// this computer find by its class, register port names with and send events
// to, and the thread that owns it (and, through its start hook, the add-ins).
#pragma once

#include <win/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "logger/LogEvent.h"
#include "logger/LoggerProtocol.h"

class CEventStore;
class CLoggerAppCore;

constexpr UINT WM_LOGGER_ACTIVATE_PORT = 0x0400 + 100;
constexpr UINT WM_LOGGER_PORT_ACTIVATED = 0x0400 + 101;
// A call another thread of this process has the intake thread run: lParam is
// the number of a request waiting in the intake's table (never a pointer, so
// that a stray message from another process finds nothing to run).
constexpr UINT WM_LOGGER_INTAKE_CALL = 0x8000 + 0x140;
// The events held while there was no list view go to the store.
constexpr UINT WM_LOGGER_INTAKE_FLUSH = 0x8000 + 0x141;

class CMyThread;

// The hidden intake window "PellionDebugWindow": other processes of this
// computer find it by its class, register port names with it and send it
// their events; the settings dialog has add-in ports activated through it.
// It lives on the intake thread (CMyThread), which creates it.
class CLogIntakeWnd {
 public:
  CLogIntakeWnd(CMyThread& thread, CEventStore& store, CLoggerAppCore& app)
      : m_thread(thread), m_store(store), m_app(app) {}
  CLogIntakeWnd(const CLogIntakeWnd&) = delete;
  CLogIntakeWnd& operator=(const CLogIntakeWnd&) = delete;

  // Null while the window does not exist.
  HWND GetWindow() const { return m_hwnd.load(); }

  // From the user-interface thread: has the port of that index activated or
  // deactivated on the intake thread; the answer goes to replyWindow as
  // WM_USER+101. False for an index outside the port list. Only one reply can
  // wait: a second request replaces the first one's reply window.
  bool RequestPortActivation(int index, bool activate, HWND replyWindow);

  // Events taken before the list view exists (the program is still starting, a
  // file it was started on is being read, or its message is up) are held here,
  // and enter the store in the order they came once the view is there: nothing
  // a sender was told was taken is dropped. Beyond kMaxHeld an event is refused
  // (its sender hears FALSE).
  static constexpr size_t kMaxHeld = 100000;
  void SetListViewExists(bool exists);
  bool ListViewExists() const { return m_listViewExists.load(); }
  // One event for the store (a window-message client's or an add-in's): held
  // while there is no list view, else stored after those held before it.
  // False when it was refused.
  bool Take(const CLogEvent& event);
  size_t GetHeldCount();

 private:
  friend class CMyThread;
  // Registers the window class and creates the window on the calling
  // thread; false when either fails.
  bool Create();
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnRegisterPort(LPARAM atom);
  LRESULT OnCopyData(const void* cds);
  void OnActivatePort(int index, bool activate);

  void FlushHeldLocked();

  CMyThread& m_thread;
  CEventStore& m_store;
  CLoggerAppCore& m_app;
  std::atomic<HWND> m_hwnd{nullptr};
  std::atomic<HWND> m_pendingReply{nullptr};
  std::atomic<bool> m_listViewExists{false};
  std::mutex m_heldLock;  // the held events, and the order of what enters the store
  std::vector<CLogEvent> m_held;
};

// The intake thread: a thread with its own message loop that owns the
// intake window and, through its start hook, the add-ins.
class CMyThread {
 public:
  CMyThread(CEventStore& store, CLoggerAppCore& app) : m_wndIntake(*this, store, app) {}
  ~CMyThread();
  CMyThread(const CMyThread&) = delete;
  CMyThread& operator=(const CMyThread&) = delete;

  // Starts the thread and waits until its window exists (false when the
  // class or window could not be made; the thread has ended then).
  bool Start();
  // Destroys the window, which ends the thread's loop, and joins the thread.
  void Stop();
  // The intake thread's id (0 while it does not run).
  DWORD GetThreadId() const { return m_threadId.load(); }

  // Runs work on the intake thread, which owns the add-ins, and waits for it:
  // at once when called there, else as a request to the intake window. While
  // a modal request runs (an add-in's setup, which may show a window), the
  // calling thread keeps dispatching its own messages as a modal loop does; a
  // plain request only serves the messages sent to the caller meanwhile.
  // False when the intake does not run, or ended before it got to the work.
  bool RunOnIntakeThread(const std::function<void()>& work, bool modal = false);

  // The thread's one member: the intake window.
  CLogIntakeWnd m_wndIntake;
  // Runs on the intake thread once its window exists (the add-ins load there).
  std::function<void()> m_onStarted;
  // Runs on the intake thread after its loop ended, before it leaves COM (the
  // add-ins still held are let go there, on the thread that made them).
  std::function<void()> m_onStopping;

 private:
  friend class CLogIntakeWnd;
  // The thread: InitInstance (COM, the window), the loop, ExitInstance.
  void Run();
  bool InitInstance();
  void ExitInstance();
  struct CallRequest;
  void OnIntakeCall(LPARAM id);
  void AbandonCalls();

  std::thread m_thread;
  std::atomic<DWORD> m_threadId{0};
  std::mutex m_callLock;
  std::map<LPARAM, std::shared_ptr<CallRequest>> m_calls;
  LPARAM m_nextCall = 1;
  bool m_acceptCalls = false;
  std::mutex m_startLock;
  std::condition_variable m_started;
  bool m_startDone = false;
};
