// The window-free part of the Logger's application object: the general
// settings of the instance's profile, the add-in port list and its registry
// configuration, and the COM module lock.
//
// The port list is changed on the intake thread (loading) and on the
// user-interface thread (adding and removing ports) and read on both, so it is
// guarded by its own lock; readers take a snapshot of counted references and
// work on that without the lock.
#pragma once

#include <win/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "logger/AddInPort.h"

struct LoggerGeneralSettings {
  int useRemoteEditor = 0;
  std::string remoteComputerName;
  int saveAndClearCount = 100000;
  std::string saveAndClearPrefix = "AutoSave";
  std::string saveAndClearFolder;
  int baseId = 1;
};

class CLoggerAppCore {
 public:
  static constexpr const char* kCompany = "Norvale";
  static constexpr const char* kAddInsKeyApp = "Logger";
  static constexpr UINT WM_LOGGER_PORTS_CHANGED = 0x0400 + 3;

  CLoggerAppCore() = default;
  virtual ~CLoggerAppCore();
  CLoggerAppCore(const CLoggerAppCore&) = delete;
  CLoggerAppCore& operator=(const CLoggerAppCore&) = delete;

  // The instance's profile name ("Logger", "Logger 2", ...) and number (0 for
  // the first running instance, -1 when it holds none).
  void SetProfile(std::string profileName, int instanceNumber);
  const std::string& GetProfileName() const { return m_profileName; }
  int GetInstanceNumber() const { return m_instanceNumber; }

  // "General" of the instance's profile; a BaseID of 0 or less or above 5000 reads as 1.
  void LoadGeneralSettings();
  void SaveGeneralSettings();
  void WriteBaseId(int baseId);
  LoggerGeneralSettings m_settings;

  // ---------------------------------------------------------------- ports
  std::vector<CPortRef> GetPorts();
  int GetPortCount();
  CPortRef GetPort(int index);
  void DeleteAllPorts();
  int CountPortsOfAddIn(const CAddInPort& port);
  bool RemovePort(CAddInPort* port);
  int AddPort(const CAddInPort& port);
  void AppendPort(CAddInPort* port);  // takes the creator's reference

  // Reads the installed add-ins (HKCU\Software\Norvale\Logger\AddIns) and this
  // instance's port configuration, activates the ports marked active, and
  // tells the main window (when set) that the ports changed.
  void LoadAddIns();
  // Writes NumOfPorts, PortsActive and Port IDs per add-in, under its
  // lower-case name.
  void SaveAddIns();

  // Runs the add-in's own setup of a port (activating the port for the call
  // when it is inactive); true when the add-in reports changed settings.
  bool SetupPort(CAddInPort& port);
  // "%s %d" of the display name and the port id plus 1; with status, an active
  // port's add-in status text follows in parentheses when it gives one.
  std::string GetPortDisplayText(CAddInPort& port, bool withStatus);

  // Every call to a port's add-in happens on the intake thread; the add-in
  // host supplies these (a test may put doubles in their place).
  std::function<bool(CAddInPort&)> m_activatePort;
  std::function<void(CAddInPort&)> m_deactivatePort;
  std::function<bool(CAddInPort&)> m_setupPort;
  std::function<bool(CAddInPort&, std::string&)> m_portStatusText;
  HWND m_mainWindow = nullptr;

  // ------------------------------------------------------ COM module lock
  // While the add-in event sinks exist the program stays alive.
  void LockModule();
  void UnlockModule();
  long GetModuleLockCount() const { return m_moduleLocks.load(); }
  std::function<void(bool lock)> m_onModuleLock;

 private:
  std::string m_profileName = "Logger";
  int m_instanceNumber = 0;
  std::mutex m_portLock;
  std::vector<CPortRef> m_ports;
  std::atomic<long> m_moduleLocks{0};
};
