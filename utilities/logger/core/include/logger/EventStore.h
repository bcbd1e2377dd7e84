// The event store: every event the Logger holds, in arrival order, the rows the
// list shows, the ports of window-message clients, and the path each new event
// takes into the store.
//
// Locks, taken in this order where they nest: event lock, shown-list lock, pool
// lock. The port lock is never held with another.
#pragma once

#include <win/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "logger/EventArray.h"
#include "logger/LogEvent.h"

class CViewScheme;
class CSaveAndClear;

// The list view's private messages.
constexpr UINT WM_LOGGER_VIEW_UPDATE = 0x0400 + 700;
constexpr UINT WM_LOGGER_VIEW_COLUMNS = 0x0400 + 701;
constexpr UINT WM_LOGGER_SAVE_AND_CLEAR = 0x0400 + 702;

// Where Log To File writes each accepted event.
class IEventFileWriter {
 public:
  virtual ~IEventFileWriter() = default;
  virtual bool IsOn() const = 0;
  virtual void WriteEvent(const CLogEvent& event) = 0;
  // Ends logging to the file (the store is being cleared: the pool's ids start over,
  // and the file must never see an id stand for two texts).
  virtual void Close() = 0;
};

// What the store asks of the rest of the program.
class IEventStoreHost {
 public:
  virtual ~IEventStoreHost() = default;
  // Posts one of the list view's messages (the view exists while a host is set).
  virtual void PostViewMessage(UINT message, WPARAM wParam) = 0;
  // The critical-event network command to the other Logger instances.
  virtual void SendCriticalCommand(const std::string& text, const std::string& file, int line, int autoSaveFile) = 0;
  // The system debug output (the "Log to OutputDebugString" command).
  virtual void DebugOutput(const std::string& text) = 0;
};

class CEventStore {
 public:
  static constexpr int kLevels = 10;
  static constexpr size_t kShownGrowth = 10000;
  // Rows kept allocated across ClearStore (the events keep theirs in CEventArray).
  static constexpr size_t kShownKeep = size_t{4} << 20;
  static constexpr int kMaxBaseId = 5000;

  CEventStore();
  CEventStore(const CEventStore&) = delete;
  CEventStore& operator=(const CEventStore&) = delete;

  // The one store of the process (never destroyed).
  static CEventStore& Instance();

  // Wiring: the current view scheme, the save-and-clear settings, the Log To File
  // writer and the host. Set once at start-up, before the intake starts.
  void SetViewScheme(CViewScheme* scheme) { m_scheme = scheme; }
  void SetSaveAndClear(CSaveAndClear* settings) { m_saveAndClear = settings; }
  void SetLogToFile(IEventFileWriter* writer) { m_logToFile = writer; }
  void SetHost(IEventStoreHost* host) { m_host = host; }
  CViewScheme* GetViewScheme() const { return m_scheme; }
  CSaveAndClear* GetSaveAndClear() const { return m_saveAndClear; }
  IEventFileWriter* GetLogToFile() const { return m_logToFile; }
  IEventStoreHost* GetHost() const { return m_host; }

  // The new-event path (intake thread). The caller keeps its event; the store keeps
  // a copy. Returns false when Filter New Logs dropped it.
  bool AddNewEvent(const CLogEvent& event);
  // Empties the store, the shown rows and the pool (a new, opened or loaded document).
  // Log To File is turned off first.
  void ClearStore();
  // Removes the first count events (save-and-clear); the caller rebuilds the rows.
  void RemoveFirstEvents(size_t count);

  std::recursive_mutex& EventLock() { return m_eventLock; }
  std::recursive_mutex& ShownLock() { return m_shownLock; }
  std::recursive_mutex& PortLock() { return m_portLock; }

  // Under the event lock.
  CEventArray& Events() { return m_events; }
  DWORD m_nextSequence = 1;
  bool m_levelPresent[kLevels] = {};
  // Under the shown-list lock.
  std::vector<DWORD>& Shown() { return m_shown; }

  size_t GetEventCount();

  // Flags of the view: a refresh notice or a save-and-clear notice is queued.
  std::atomic<bool> m_refreshPending{false};
  std::atomic<bool> m_autoSavePending{false};
  // A critical event arrived and the alarm was not cleared since.
  std::atomic<bool> m_criticalAlarmPending{false};
  // "Log to OutputDebugString".
  std::atomic<bool> m_logToDebugOutput{false};

  // Port table of window-message clients: row i answers to BaseID + i.
  void SetBaseId(int baseId);
  int GetBaseId();
  // Returns the id of the port (registering it when new); isNew tells whether a
  // row was added, so the caller can store the next BaseID.
  int RegisterPort(const std::string& name, bool& isNew);
  bool IsRegisteredPortId(DWORD portId);
  int GetPortCount();

 private:
  std::recursive_mutex m_eventLock;
  std::recursive_mutex m_shownLock;
  std::recursive_mutex m_portLock;
  CEventArray m_events;
  std::vector<DWORD> m_shown;
  std::vector<std::string> m_ports;
  int m_baseId = 1;

  CViewScheme* m_scheme = nullptr;
  CSaveAndClear* m_saveAndClear = nullptr;
  IEventFileWriter* m_logToFile = nullptr;
  IEventStoreHost* m_host = nullptr;
};
