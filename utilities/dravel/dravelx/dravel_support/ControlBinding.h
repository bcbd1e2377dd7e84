// The binding both packet controls share: the chain object, the top
// transport of the stack built from the host's Connect text, the two event
// sinks (the transport's data and text events, the manager's reset), the
// routing of received data to OnData or to the packet collector, and the
// methods that walk down the chain (ChangeSettings, SetupDialog).
//
// The binding knows no window and no control class: what it raises, and the
// collector it feeds, it reaches through IBindingHost. So the same code runs
// inside both control modules and under the tests.
#pragma once

#include <DravelInterfaces.h>
#include <ManagerConnection.h>

#include <atomic>
#include <string>
#include <thread>

namespace dravel_support {

// What a control gives its binding.
class IBindingHost {
 public:
  // Events: raised on every connected sink of the host, by dispatch id.
  virtual void FireData(const VARIANT& data) = 0;
  virtual void FireReset() = 0;
  virtual void FireConnectChanged(const std::string& text) = 0;
  // The packet collector: data in packet mode, and the drop of the partial frame.
  virtual BOOL IsPacketMode() = 0;
  virtual void FeedCollector(const VARIANT& data) = 0;
  virtual void ResetCollector() = 0;
  virtual void SetModified() = 0;
  // Runs first in every disconnect (DravelX stops its script there).
  virtual void OnBeforeDisconnect() {}

 protected:
  ~IBindingHost() = default;
};

// The transport sink's callbacks.
class CCommEventOwner {
 public:
  // The received VARIANT (the firing side's); nonzero when it was taken.
  virtual int OnTransportData(const VARIANT& data) = 0;
  virtual HRESULT OnTransportInfoChange(BSTR text) {
    (void)text;
    return E_FAIL;
  }

 protected:
  ~CCommEventOwner() = default;
};

// The manager sink's callback.
class CManagerResetOwner {
 public:
  virtual void OnManagerReset() = 0;

 protected:
  ~CManagerResetOwner() = default;
};

// Advised on the top transport. While it exists it holds a lock on the
// module it was made in (a transport in another process may hold it after
// the control let go), so the module is not unloaded under it.
class ATL_NO_VTABLE CCommEventSink : public CComObjectRootEx<CComMultiThreadModel>, public _IDravelCommEvents {
 public:
  BEGIN_COM_MAP(CCommEventSink)
  COM_INTERFACE_ENTRY(_IDravelCommEvents)
  END_COM_MAP()

  void SetOwner(CCommEventOwner* pOwner);
  STDMETHOD(OnRecieveData)(VARIANT varData) override;
  STDMETHOD(OnConnectInfoChange)(BSTR bstrNewConnectInfo) override;

 private:
  std::atomic<CCommEventOwner*> m_pOwner{nullptr};
};

// Advised on DravelManager.
class ATL_NO_VTABLE CManagerEventSink : public CComObjectRootEx<CComMultiThreadModel>,
                                       public _IDravelManagerEvents {
 public:
  BEGIN_COM_MAP(CManagerEventSink)
  COM_INTERFACE_ENTRY(_IDravelManagerEvents)
  END_COM_MAP()

  void SetOwner(CManagerResetOwner* pOwner);
  STDMETHOD(OnResetData)() override;

 private:
  std::atomic<CManagerResetOwner*> m_pOwner{nullptr};
};

// Advise and unadvise through the object's connection point container.
HRESULT AdviseOn(IUnknown* pObject, REFIID iid, IUnknown* pSink, DWORD* pdwCookie);
HRESULT UnadviseOn(IUnknown* pObject, REFIID iid, DWORD dwCookie);

class CControlBinding : public CCommEventOwner, public CManagerResetOwner {
 public:
  // Creates the chain object (a failure leaves it null: every member then
  // falls back) and starts the keeper thread.
  explicit CControlBinding(IBindingHost* pHost);
  ~CControlBinding();
  CControlBinding(const CControlBinding&) = delete;
  CControlBinding& operator=(const CControlBinding&) = delete;

  // The control's final release: ends the keeper thread and disconnects.
  // Safe to call twice.
  void Shutdown();

  // Properties. Texts are UTF-8.
  const std::string& GetConnect() const { return m_connect; }
  void SetConnect(const std::string& text);
  const std::string& GetInfo() const { return m_info; }
  void SetInfo(const std::string& text) { m_info = text; }

  // Methods.
  std::string Browse(const std::string& defaultText);
  long Write(const VARIANT& data);
  short ChangeSettings(const std::string& settings);
  void SetupDialog(long hParentWindow);

  void DisconnectTransport();
  BOOL IsConnected() const { return m_pTop != nullptr; }
  BOOL HasChain() const { return m_pChain != nullptr; }
  BOOL HasManager() const { return m_manager.IsConnected(); }

  // While set, received data is dropped and OnReset is not raised.
  void SetEventSuppression(BOOL bOn) { m_bSuppress.store(bOn ? 1 : 0); }
  BOOL IsEventSuppressed() const { return m_bSuppress.load() != 0; }

  // CCommEventOwner, CManagerResetOwner.
  int OnTransportData(const VARIANT& data) override;
  HRESULT OnTransportInfoChange(BSTR text) override;
  void OnManagerReset() override;

 private:
  void ConnectTransport(bool keepPartialFrame);

  IBindingHost* m_pHost;
  IDravelChain* m_pChain = nullptr;
  IDravelComm* m_pTop = nullptr;
  CComObject<CCommEventSink>* m_pCommSink = nullptr;
  CComObject<CManagerEventSink>* m_pManagerSink = nullptr;
  dravel::CManagerConnection m_manager;
  DWORD m_dwCookie = 0;
  std::atomic<int> m_bSuppress{0};
  HANDLE m_hKeeperEvent = nullptr;
  std::thread m_keeper;
  std::string m_info;
  std::string m_connect;
  // The connection text whose bytes the packet collector holds.
  std::string m_frameSource;
};

}  // namespace dravel_support
