// CMySerialPort: one shared open port of the serial server. Every transport
// object connected to the port is a client of it and receives everything the
// port receives. The reader thread and the idle timer never call a client:
// they post thread messages to the server's main thread, which fires.
#pragma once

#include "PortData.h"
#include "SerialPort.h"
#include "VarData.h"

#include <com.h>
#include <win/user.h>

#include <memory>
#include <mutex>
#include <vector>

// Thread messages to the server's main thread; lParam is the port object.
inline constexpr UINT WM_PORT_DATA = WM_USER + 1;   // bytes were added to the receive buffer
inline constexpr UINT WM_PORT_ERROR = WM_USER + 2;  // wParam: line-error flags, or 0 for a sleep-state change
inline constexpr UINT WM_PORT_IDLE = WM_USER + 3;   // nothing was received for the idle delay

// A client of a shared port: the transport object as the port sees it.
class IPortClient {
 public:
  virtual ~IPortClient() = default;
  // Keeps the client alive across a call into its sinks.
  virtual void HoldClient() = 0;
  virtual void ReleaseClient() = 0;
  // Fires to every sink advised on the client's connection point.
  virtual void FireReceiveData(const VARIANT& data) = 0;
  virtual void FireConnectInfoChange(BSTR text) = 0;
  // The client's own connection text (S_OK with a text the caller frees).
  virtual HRESULT GetClientConnectionInfo(BSTR* text) = 0;
  // IDravelManager::ResetAll through the client's manager connection;
  // E_FAIL when it has none.
  virtual HRESULT ResetAllThroughManager() = 0;
};

class CMySerialPort : public CSerialPort, public IPortSettingsTarget {
 public:
  CMySerialPort();
  ~CMySerialPort() override;

  int AddClient(IPortClient* client);
  int RemoveClient(IPortClient* client);
  int GetClientCount() const { return m_nClients; }
  std::vector<IPortClient*> Clients();

  void OnAwakeChange(bool bAwake) override;
  void OnThreadStart() override;
  void OnThreadEnd() override;
  int OnReceive(const BYTE* bytes, DWORD count) override;
  void OnCommError(DWORD errors) override;

  // Main thread: the work of the three messages.
  void DeliverData();
  void FireReceiveData(const VARIANT& data);
  void FireConnectInfoChange(BSTR text) override;
  void FireLineErrors(DWORD errors);
  void FireConnectionInfo();
  void ResetAllClients();
  // Empties the receive buffer (IDravelComm::Reset).
  void ClearReceived();
  DWORD ReceivedSize();

  // IPortSettingsTarget: what the settings dialog applies.
  bool IsDeviceAsleep() override { return !IsAwake(); }
  void ApplySettings(int dtr, int baud, int parity, int dataBits, int stopBits, int flow, int sleepTimeout) override;

  DWORD GetOwnerThreadId() const { return m_dwOwnerThreadId; }

  // Handles a thread message of the three kinds (true when it was one).
  // The port named in lParam must be alive; messages of ports that are gone
  // are dropped.
  static bool DispatchThreadMessage(const MSG& msg);

  // The server-wide receive-idle delay in ms (0: no idle reset).
  static void SetIdleDelay(DWORD ms);
  static DWORD GetIdleDelay();
  // Stops the idle timer (for shutdown and tests).
  static void StopIdleTimer();

 private:
  void Post(UINT msg, WPARAM wParam);
  template <class F>
  void ForEachClient(F&& f);
  static void CALLBACK ReceiveIdleTimerProc(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

  int m_nClients = 0;
  DWORD m_dwOwnerThreadId = 0;
  std::vector<IPortClient*> m_clients;
  CVarData m_received{8192};
  std::mutex m_csData;
  std::mutex m_csClients;
};

// The 64 port objects of the server, built on its main thread. The server
// (or a test) owns one and makes it the current table.
class CPortTable {
 public:
  static constexpr int kPorts = 64;
  CPortTable();
  ~CPortTable();
  CPortTable(const CPortTable&) = delete;
  CPortTable& operator=(const CPortTable&) = delete;

  // Port n (1..64); null outside that range.
  CMySerialPort* Get(int n);
  static CPortTable* Current();

 private:
  std::unique_ptr<CMySerialPort> m_ports[kPorts];
  CPortTable* m_previous = nullptr;
};
