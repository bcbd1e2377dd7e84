// The add-in host: makes, starts, stops and sets up the add-in objects of the
// ports, and serves the event sink each active port advises on its add-in.
//
// Add-ins live on the intake thread. The host installs the application's port
// hooks so that every call to an add-in runs there, whichever thread asks:
// activation and deactivation (requests of the settings dialog, removing
// ports, deleting the list), the status texts, and Setup, during which the
// asking thread keeps dispatching its own messages.
#pragma once

#include <win/types.h>

#include <atomic>
#include <string>

#include "logger/AddInPort.h"
#include "logger/AddInSinkCore.h"

class CAddInHost;
class CEventStore;
class CLoggerAppCore;
class CMyThread;

// What the host needs of a sink object apart from COM; the object itself is
// built in the host's source.
class CAddInEventSinkBase {
 public:
  virtual ~CAddInEventSinkBase() = default;
  virtual IUnknown* GetSinkUnknown() = 0;
  // The port is being deactivated: its port-bound calls do nothing from now.
  virtual void ClearPort() = 0;
  virtual ULONG ReleaseSink() = 0;
};

class CAddInHost {
 public:
  CAddInHost(CEventStore& store, CLoggerAppCore& app, CMyThread& intake);
  ~CAddInHost();
  CAddInHost(const CAddInHost&) = delete;
  CAddInHost& operator=(const CAddInHost&) = delete;

  // The list view, which RefreshView and ForwardToView address; none until it
  // exists (events are stored only while the intake says the view exists).
  void SetListView(HWND view) { m_listView = view; }
  HWND GetListView() const { return m_listView.load(); }

  // Whether the last SetTraceFlag of any sink was nonzero (initially true).
  bool GetTraceFlag() const { return m_traceFlag.load(); }

  // On the intake thread only.
  bool Activate(CAddInPort& port);
  void Deactivate(CAddInPort& port);
  bool Setup(CAddInPort& port);
  bool GetStatusText(CAddInPort& port, std::string& text);
  // Lets every add-in still held go (the intake is ending).
  void DeactivateAll();

  // A sink of the port, as Activate makes and advises one (one reference,
  // the caller's). For measuring the sink's calls.
  ILoggerAddInEvents* CreateSink(CAddInPort& port);

  // Used by the sinks.
  CEventStore& Store() { return m_store; }
  CLoggerAppCore& App() { return m_app; }
  bool ListViewExists() const;
  // An add-in's event, through the intake (held there while there is no list view).
  void TakeEvent(const CLogEvent& event);
  void SetTraceFlag(bool on) { m_traceFlag = on; }

 private:
  CEventStore& m_store;
  CLoggerAppCore& m_app;
  CMyThread& m_intake;
  std::atomic<HWND> m_listView{nullptr};
  std::atomic<bool> m_traceFlag{true};
};
