// CDravelManager: the one manager object of DravelManager. Every transport
// and packet control advises a sink on it; ResetAll makes each of them drop
// its partial receive state. The tray icon shows how many are connected.
#pragma once

#include "TrayIcon.h"

#include <DravelInterfaces.h>
#include <DravelScripts.h>

#include <com.h>

#include <map>
#include <condition_variable>
#include <memory>
#include <mutex>

inline constexpr UINT ID_RESET_ALL = 32768;
inline constexpr UINT IDI_MANAGER = 101;        // the normal icon (also the menu and tip id)
inline constexpr UINT IDI_MANAGER_RESET = 102;  // shown while a reset runs
inline constexpr UINT IDS_PROJNAME = 100;

class CDravelManager;

// The deliveries of OnResetData to one sink in another process, made by a
// thread of its own, so that a sink that does not answer (its program
// stopped or hung) holds up nobody but itself. Resets asked for while one is
// under way are made once, when it has returned.
class CResetCourier {
 public:
  // Holds a reference to the sink until the thread ends; null when the
  // thread cannot start.
  static std::shared_ptr<CResetCourier> Start(_IDravelManagerEvents* sink);
  ~CResetCourier();
  CResetCourier(const CResetCourier&) = delete;
  CResetCourier& operator=(const CResetCourier&) = delete;

  // Asks for one reset; true when none was under way or waiting (the sink
  // has been answering).
  bool Request();
  // Signalled while every reset asked for has been delivered.
  HANDLE IdleEvent() const { return m_hIdle; }
  // Makes no further call; a call under way finishes on the thread, which
  // then ends by itself.
  void Close();

 private:
  explicit CResetCourier(_IDravelManagerEvents* sink);
  void Run();

  std::mutex m_mu;
  std::condition_variable m_cv;
  uint64_t m_requested = 0;  // (m_mu)
  uint64_t m_delivered = 0;  // (m_mu)
  bool m_closed = false;     // (m_mu)
  _IDravelManagerEvents* m_sink;
  HANDLE m_hIdle = nullptr;
};

class CManagerTrayIcon : public CTrayIcon {
 public:
  explicit CManagerTrayIcon(CDravelManager* owner) : CTrayIcon(IDI_MANAGER, true), m_pOwner(owner) {}
  void OnCommand(UINT id) override;
  void OnDoubleClick() override;

 private:
  CDravelManager* m_pOwner;
};

class ATL_NO_VTABLE CDravelManager : public CComObjectRootEx<CComSingleThreadModel>,
                                     public CComCoClass<CDravelManager, &CLSID_DravelManager>,
                                     public IDravelManager,
                                     public IConnectionPointContainer {
 public:
  CDravelManager() : m_point(this) {}

  DECLARE_REGISTRY_RESOURCEID(dravel::IDR_DRAVELMANAGER_CLASS)
  DECLARE_CLASSFACTORY_SINGLETON(CDravelManager)
  DECLARE_NOT_AGGREGATABLE(CDravelManager)

  BEGIN_COM_MAP(CDravelManager)
  COM_INTERFACE_ENTRY(IDravelManager)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()

  HRESULT FinalConstruct();
  void FinalRelease();

  // IDravelManager: every connected sink drops its partial receive state.
  STDMETHOD(ResetAll)() override;

  // IConnectionPointContainer: the one point, _IDravelManagerEvents.
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) override;
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override;

  // Shows the icon with "%d Dravels Running" while sinks are connected, hides it otherwise.
  void UpdateTrayTip();
  int ConnectedSinks() const { return m_point.m_vec.GetConnectionCount(); }
  CManagerTrayIcon* Tray() { return m_tray.get(); }

  // The wait that keeps the reset icon visible.
  static DWORD s_resetIconMs;
  // How long ResetAll waits at most for the sinks it called to return; a sink
  // that has not answered a reset before is not waited for at all.
  static DWORD s_resetWaitMs;

 private:
  // The connection point of _IDravelManagerEvents: a growable array of sinks
  // in which an unadvise empties the slot. Every advise and unadvise updates
  // the tray.
  class EventsPoint : public IConnectionPoint {
   public:
    explicit EventsPoint(CDravelManager* owner) : m_owner(owner) {}
    ~EventsPoint();
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override { return m_owner->GetUnknown()->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_owner->GetUnknown()->Release(); }
    STDMETHOD(GetConnectionInterface)(IID* pIID) override;
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) override;
    STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    STDMETHOD(Unadvise)(DWORD dwCookie) override;
    STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) override;

    CDravelManager* m_owner;
    CComDynamicUnkArray m_vec;
    // The couriers of the sinks in other processes, by cookie.
    std::map<DWORD, std::shared_ptr<CResetCourier>> m_couriers;
  };

  void FireResetData();

  EventsPoint m_point;
  std::unique_ptr<CManagerTrayIcon> m_tray;
};
