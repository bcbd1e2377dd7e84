// The transport contract shared by the servers, the packet controls and
// Zerovid. Slot order is part of the contract: proxies, stubs and the type
// tables depend on it, so methods are only ever appended.
#pragma once

#include "DravelIds.h"

struct IEnumDravelPorts;

// Every transport. Window and icon handles travel as INT.
struct IDravelComm : public IUnknown {
  STDMETHOD(Connect)(BSTR strConnectInfo, IDravelComm* pTargetDravel) = 0;
  STDMETHOD(Disconnect)() = 0;
  STDMETHOD(SetupDialog)(INT hParent, BSTR strDefConnectInfo, LONG bConnect, BSTR* pNewConnectInfo) = 0;
  STDMETHOD(GetDescription)(BSTR* pstrDescription) = 0;
  STDMETHOD(GetIcon)(INT* phIcon) = 0;
  // pData holds lSize bytes (the marshaller copies exactly that many).
  STDMETHOD(WriteData)(LONG lSize, BYTE* pData, LONG* pWritten) = 0;
  STDMETHOD(GetConnectionInfo)(BSTR* pbstrConnectionInfo) = 0;
  STDMETHOD(GetNextDravel)(IDravelComm** ppIDravelComm) = 0;
  STDMETHOD(EnumPorts)(IEnumDravelPorts** ppEnum) = 0;
  STDMETHOD(GetShortName)(BSTR* pbstrName) = 0;
  STDMETHOD(Reset)() = 0;
};
NV_DECLARE_UUID(IDravelComm, DRAVEL_IID_IDravelComm);

// Outgoing interface of every transport object. The spelling of
// OnRecieveData is part of the published contract.
struct _IDravelCommEvents : public IUnknown {
  // varData: VT_ARRAY|VT_UI1, one dimension, lower bound 0; owned by the firing side.
  STDMETHOD(OnRecieveData)(VARIANT varData) = 0;
  STDMETHOD(OnConnectInfoChange)(BSTR bstrNewConnectInfo) = 0;
};
NV_DECLARE_UUID(_IDravelCommEvents, DRAVEL_IID__IDravelCommEvents);

// Port names a transport can open now; each name handed out is the caller's.
struct IEnumDravelPorts : public IUnknown {
  STDMETHOD(Next)(ULONG cNames, BSTR* rgpbstrName, ULONG* pcFetched) = 0;
  STDMETHOD(Skip)(ULONG cNames) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumDravelPorts** ppEnumName) = 0;
};
NV_DECLARE_UUID(IEnumDravelPorts, DRAVEL_IID_IEnumDravelPorts);

// The chain object: builds stacks of transports from chain-info texts.
struct IDravelChain : public IUnknown {
  STDMETHOD(SetupChain)(BSTR bstrDefaultChainInfo, BSTR* pbstrNewChainInfo) = 0;
  STDMETHOD(GetChainInfo)(IDravelComm* pIDravelComm, BSTR* pbstrChainInfo) = 0;
  STDMETHOD(CreateUsingChainInfo)(BSTR bstrChainInfo, IDravelComm** ppIDravelComm, BSTR bstrDefaultInfo) = 0;
  STDMETHOD(GetDisplayString)(BSTR bstrChainInfo, BSTR* pbstrDisplayString) = 0;
};
NV_DECLARE_UUID(IDravelChain, DRAVEL_IID_IDravelChain);

// The manager: one reset for every running transport and control.
struct IDravelManager : public IUnknown {
  STDMETHOD(ResetAll)() = 0;
};
NV_DECLARE_UUID(IDravelManager, DRAVEL_IID_IDravelManager);

struct _IDravelManagerEvents : public IUnknown {
  // Drop partial receive state: a transport its undelivered bytes, a control its partial frame.
  STDMETHOD(OnResetData)() = 0;
};
NV_DECLARE_UUID(_IDravelManagerEvents, DRAVEL_IID__IDravelManagerEvents);
