// CMySerialPort: one shared open port of the serial server. Every transport
// object connected to the port is a client of it and receives everything the
// port receives. Each client has its own ordered delivery (CClientFeed): the
// reader thread queues received bytes and line errors on every client's feed
// and goes back to reading; the main thread only serves the idle reset and
// the sleep-state texts, which it also queues. A stopped client therefore
// delays nobody but itself.
#pragma once

#include "ClientFeed.h"
#include "PortData.h"
#include "SerialPort.h"

#include <com.h>
#include <win/user.h>

#include <memory>
#include <mutex>
#include <vector>

// Thread messages to the server's main thread; lParam is the port object.
inline constexpr UINT WM_PORT_ERROR = WM_USER + 2;  // wParam: line-error flags, or 0 for a sleep-state change
inline constexpr UINT WM_PORT_IDLE = WM_USER + 3;   // nothing was received for the idle delay; wParam: the
                                                    // number of the last chunk received when the timer fired
inline constexpr UINT WM_PORT_GONE = WM_USER + 4;   // the line went away; wParam: the port's open count then

// A client of a shared port: the transport object as the port sees it.
class IPortClient : public IFeedTarget {
 public:
  // Keeps the client alive across a call the main thread makes into it.
  virtual void HoldClient() = 0;
  virtual void ReleaseClient() = 0;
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
  // The ports' own thread messages are served too while Write waits: a
  // device that holds a write back delays no other port's idle reset.
  DWORD WaitForWrite(const std::function<bool()>& ended) override;
  void OnThreadStart() override;
  void OnThreadEnd() override;
  int OnReceive(const BYTE* bytes, DWORD count) override;
  // Wakes the feeds that have something queued (the burst's chunks).
  void OnBurstEnd() override;
  void OnCommError(DWORD errors) override;
  // Reader thread: tells every client ("ErrIOE "), logs it and asks the main
  // thread to close the port.
  void OnLineGone(DWORD error) override;
  // Main thread: closes the port when its line is gone, once: a report that
  // comes after the port was closed, or opened again, changes nothing.
  // True when it closed the port.
  bool CloseIfLineGone(DWORD openCount);

  // Queues the text on every client's feed (any thread).
  void FireConnectInfoChange(BSTR text) override;
  void FireLineErrors(DWORD errors);
  // Main thread: each client's own connection text to that client.
  void FireConnectionInfo();
  // Main thread: the idle reset, unless something arrived after its timer fired.
  void OnIdle(uint64_t lastSeq);
  void ResetAllClients();
  // Drops the client's undelivered bytes (IDravelComm::Reset, or a reset of
  // every transport). During an idle reset only the bytes that had arrived
  // when its timer fired go. With `tellLoss` a client that lost bytes is
  // told as of an overrun; the client's own Reset is not.
  void ResetClient(IPortClient* client, bool tellLoss = true);
  // What the client's feed holds and has dropped past its bound (bytes).
  size_t Backlog(IPortClient* client);
  uint64_t DroppedBytes(IPortClient* client);

  // IPortSettingsTarget: what the settings dialog applies.
  bool IsDeviceAsleep() override { return !IsAwake(); }
  void ApplySettings(int dtr, int baud, int parity, int dataBits, int stopBits, int flow, int sleepTimeout) override;

  DWORD GetOwnerThreadId() const { return m_dwOwnerThreadId; }

  // Handles a thread message of the three kinds (true when it was one).
  // The port named in lParam must be alive; messages of ports that are gone
  // are dropped.
  static bool DispatchThreadMessage(const MSG& msg);

  // The bound of each client's backlog, for feeds made from now on.
  static void SetBacklogLimit(size_t bytes);
  static size_t GetBacklogLimit();

  // The server-wide receive-idle delay in ms (0: no idle reset).
  static void SetIdleDelay(DWORD ms);
  static DWORD GetIdleDelay();
  // Stops the idle timer (for shutdown and tests).
  static void StopIdleTimer();

 private:
  // (Reader thread) Queues a received chunk on every client's feed, behind
  // what each feed holds; `seq` numbers the chunk among everything the
  // server received. A feed's thread is woken once the burst has been read
  // (OnBurstEnd).
  void FireReceiveData(const SharedChunk& chunk, uint64_t seq);
  void Post(UINT msg, WPARAM wParam);
  template <class F>
  void ForEachClient(F&& f);
  std::shared_ptr<CClientFeed> FeedOf(IPortClient* client);
  static void CALLBACK ReceiveIdleTimerProc(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

  struct Client {
    IPortClient* client;
    std::shared_ptr<CClientFeed> feed;
  };
  int m_nClients = 0;
  DWORD m_dwOwnerThreadId = 0;
  std::vector<Client> m_clients;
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
