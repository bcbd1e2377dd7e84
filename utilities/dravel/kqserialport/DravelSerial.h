// CDravelSerial: the serial transport object (class Dravel_SerialPort). Each
// client gets its own object; objects of the same COM port share one
// CMySerialPort, whose line settings every Connect applies for all of them.
#pragma once

#include "MySerialPort.h"

#include <DravelInterfaces.h>
#include <DravelScripts.h>
#include <ManagerConnection.h>
#include <WriteLater.h>

#include <com.h>

class CDravelSerial;

// The transport's sink on DravelManager: a reset of all transports drops
// this transport's undelivered bytes.
class ATL_NO_VTABLE CDravelManagerEvents : public CComObjectRootEx<CComSingleThreadModel>,
                                           public _IDravelManagerEvents {
 public:
  BEGIN_COM_MAP(CDravelManagerEvents)
  COM_INTERFACE_ENTRY(_IDravelManagerEvents)
  END_COM_MAP()

  STDMETHOD(OnResetData)() override;

  CDravelSerial* m_pOwner = nullptr;  // no reference
};

// The transport's connection point for _IDravelCommEvents, holding any
// number of sinks.
template <class T>
class CProxy_IDravelCommEvents : public IConnectionPointImpl<T, &IID__IDravelCommEvents> {
 public:
  // Appends every advised sink, each with a reference the caller releases.
  void CollectEventSinks(std::vector<_IDravelCommEvents*>* sinks) {
    this->template ForEachSink<_IDravelCommEvents>([&](_IDravelCommEvents* s) {
      s->AddRef();
      sinks->push_back(s);
    });
  }
};

// Its methods run on the server's main thread; the client's feed reads its
// sinks from its own thread, so the object's lock guards the connection point.
class ATL_NO_VTABLE CDravelSerial : public CComObjectRootEx<CComMultiThreadModel>,
                                    public CComCoClass<CDravelSerial, &CLSID_Dravel_SerialPort>,
                                    public IConnectionPointContainerImpl<CDravelSerial>,
                                    public IDravelComm,
                                    public CProxy_IDravelCommEvents<CDravelSerial>,
                                    public IDravelWriteLater,
                                    public IPortClient {
 public:
  CDravelSerial() = default;

  DECLARE_REGISTRY_RESOURCEID(dravel::IDR_DRAVELSERIAL)
  DECLARE_NOT_AGGREGATABLE(CDravelSerial)

  BEGIN_COM_MAP(CDravelSerial)
  COM_INTERFACE_ENTRY(IDravelComm)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  COM_INTERFACE_ENTRY(IDravelWriteLater)
  END_COM_MAP()

  BEGIN_CONNECTION_POINT_MAP(CDravelSerial)
  CONNECTION_POINT_ENTRY(IID__IDravelCommEvents)
  END_CONNECTION_POINT_MAP()

  BEGIN_CATEGORY_MAP(CDravelSerial)
  IMPLEMENTED_CATEGORY(CATID_TransportCategory)
  END_CATEGORY_MAP()

  // The last reference leaves the port.
  void FinalRelease();

  // IDravelComm
  STDMETHOD(Connect)(BSTR strConnectInfo, IDravelComm* pTargetDravel) override;
  STDMETHOD(Disconnect)() override;
  STDMETHOD(SetupDialog)(INT hParent, BSTR strDefConnectInfo, LONG bConnect, BSTR* pNewConnectInfo) override;
  STDMETHOD(GetDescription)(BSTR* pstrDescription) override;
  STDMETHOD(GetIcon)(INT* phIcon) override;
  STDMETHOD(WriteData)(LONG lSize, BYTE* pData, LONG* pWritten) override;
  STDMETHOD(GetConnectionInfo)(BSTR* pbstrConnectionInfo) override;
  STDMETHOD(GetNextDravel)(IDravelComm** ppIDravelComm) override;
  STDMETHOD(EnumPorts)(IEnumDravelPorts** ppEnum) override;
  STDMETHOD(GetShortName)(BSTR* pbstrName) override;
  STDMETHOD(Reset)() override;
  // Reset as a reset of every transport makes it (see the manager sink).
  HRESULT ResetFromManager();

  // IDravelWriteLater: a write from another process is queued on the port
  // and answered when it has ended, so the server's one thread never waits
  // for a device.
  STDMETHOD_(void, WriteLater)(LONG lSize, const BYTE* pData, Done done) override;

  // IPortClient
  void HoldClient() override { GetUnknown()->AddRef(); }
  void ReleaseClient() override { GetUnknown()->Release(); }
  void CollectSinks(std::vector<_IDravelCommEvents*>* sinks) override { CollectEventSinks(sinks); }
  HRESULT GetClientConnectionInfo(BSTR* text) override { return GetConnectionInfo(text); }
  HRESULT ResetAllThroughManager() override { return m_manager.ResetAll(); }

  // For tests: the joined port object and the manager connection.
  CMySerialPort* JoinedPort() const { return m_pPort; }
  int PortNumber() const { return m_nPort; }
  const dravel::CManagerConnection& Manager() const { return m_manager; }

 private:
  int DeviceSleepValue() const;

  CMySerialPort* m_pPort = nullptr;
  int m_nPort = 0;
  int m_nBaud = 19200;
  int m_nParity = 0;
  int m_nDataBits = 8;
  int m_nStopBits = 0;
  int m_nFlow = 0;
  int m_nDtr = 0;
  dravel::CManagerConnection m_manager;
  CComObject<CDravelManagerEvents>* m_pManagerSink = nullptr;
};

// The serial settings dialog (dialog 102), modal, preset from a connect-info
// text; it stores and applies what the user confirms. Returns IDOK or IDCANCEL.
INT_PTR ShowSerialSettingsDialog(HWND hOwner, const std::string& preset);
