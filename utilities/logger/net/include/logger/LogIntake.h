// The intake: the hidden window "PellionDebugWindow" that other processes of
// this computer find by its class, register port names with and send events
// to, and the thread that owns it (and, through its start hook, the add-ins).
#pragma once

#include <win/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CEventStore;
class CLoggerAppCore;

constexpr const char* kLogIntakeClass = "PellionDebugWindow";
constexpr UINT WM_LOGGER_REGISTER_PORT = 0x0400 + 1;
constexpr UINT WM_LOGGER_ACTIVATE_PORT = 0x0400 + 100;
constexpr UINT WM_LOGGER_PORT_ACTIVATED = 0x0400 + 101;

class CLogIntake {
 public:
  CLogIntake(CEventStore& store, CLoggerAppCore& app) : m_store(store), m_app(app) {}
  ~CLogIntake();
  CLogIntake(const CLogIntake&) = delete;
  CLogIntake& operator=(const CLogIntake&) = delete;

  // Starts the thread and waits until its window exists (false when the
  // class or window could not be made; the thread has ended then).
  bool Start();
  // Destroys the window, which ends the thread's loop, and joins the thread.
  void Stop();
  HWND GetWindow() const { return m_hwnd.load(); }

  // From the user-interface thread: has the port of that index activated or
  // deactivated on the intake thread; the answer goes to replyWindow as
  // WM_USER+101. False for an index outside the port list. Only one reply can
  // wait: a second request replaces the first one's reply window.
  bool RequestPortActivation(int index, bool activate, HWND replyWindow);

  // Events are stored only while the list view exists.
  std::atomic<bool> m_listViewExists{false};
  // Runs on the intake thread once its window exists (the add-ins load there).
  std::function<void()> m_onStarted;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void ThreadMain();
  LRESULT OnRegisterPort(LPARAM atom);
  LRESULT OnCopyData(const void* cds);
  void OnActivatePort(int index, bool activate);

  CEventStore& m_store;
  CLoggerAppCore& m_app;
  std::thread m_thread;
  std::atomic<HWND> m_hwnd{nullptr};
  std::atomic<HWND> m_pendingReply{nullptr};
  std::mutex m_startLock;
  std::condition_variable m_started;
  bool m_startDone = false;
};
