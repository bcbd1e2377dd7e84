// CDravelManager: the one manager object of DravelManager. Every transport
// and packet control advises a sink on it; ResetAll makes each of them drop
// its partial receive state. The tray icon shows how many are connected.
#pragma once

#include "TrayIcon.h"

#include <DravelInterfaces.h>
#include <DravelScripts.h>

#include <com.h>

#include <memory>

inline constexpr UINT ID_RESET_ALL = 32768;
inline constexpr UINT IDI_MANAGER = 101;        // the normal icon (also the menu and tip id)
inline constexpr UINT IDI_MANAGER_RESET = 102;  // shown while a reset runs
inline constexpr UINT IDS_PROJNAME = 100;

class CDravelManager;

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
  };

  void FireResetData();

  EventsPoint m_point;
  std::unique_ptr<CManagerTrayIcon> m_tray;
};
