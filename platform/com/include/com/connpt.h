// Connection points (outgoing interfaces) and class information.
#pragma once

#include <com/automation.h>

// Declares the contracts by which a client subscribes to calls an object makes outward. The client
// queries the object for IConnectionPointContainer, finds the point for an interface id, and
// passes its sink to Advise. The cookie it gets back is what Unadvise later needs to end the
// connection. A connected sink is referenced by the source, so a sink that also holds the source
// forms a cycle until Unadvise is called.
struct IConnectionPoint;
struct IEnumConnections;
struct IEnumConnectionPoints;

// One live connection as listed by IEnumConnections. The receiver of an entry releases pUnk.
typedef struct tagCONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
} CONNECTDATA, *LPCONNECTDATA;

NV_INTERFACE(IConnectionPointContainer) : public IUnknown {
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) = 0;
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) = 0;
};
NV_DECLARE_UUID(IConnectionPointContainer, "B196B284-BAB4-101A-B69C-00AA00341D07");
NV_DEFINE_GUID(IID_IConnectionPointContainer, "B196B284-BAB4-101A-B69C-00AA00341D07");

// A separate object identity: clients return to the owner through GetConnectionPointContainer, not
// QueryInterface.
NV_INTERFACE(IConnectionPoint) : public IUnknown {
  STDMETHOD(GetConnectionInterface)(IID* pIID) = 0;
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) = 0;
  STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  STDMETHOD(Unadvise)(DWORD dwCookie) = 0;
  STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) = 0;
};
NV_DECLARE_UUID(IConnectionPoint, "B196B286-BAB4-101A-B69C-00AA00341D07");
NV_DEFINE_GUID(IID_IConnectionPoint, "B196B286-BAB4-101A-B69C-00AA00341D07");

NV_INTERFACE(IEnumConnectionPoints) : public IUnknown {
  STDMETHOD(Next)(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) = 0;
  STDMETHOD(Skip)(ULONG cConnections) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumConnectionPoints** ppEnum) = 0;
};
NV_DECLARE_UUID(IEnumConnectionPoints, "B196B285-BAB4-101A-B69C-00AA00341D07");
NV_DEFINE_GUID(IID_IEnumConnectionPoints, "B196B285-BAB4-101A-B69C-00AA00341D07");

NV_INTERFACE(IEnumConnections) : public IUnknown {
  STDMETHOD(Next)(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) = 0;
  STDMETHOD(Skip)(ULONG cConnections) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumConnections** ppEnum) = 0;
};
NV_DECLARE_UUID(IEnumConnections, "B196B287-BAB4-101A-B69C-00AA00341D07");
NV_DEFINE_GUID(IID_IEnumConnections, "B196B287-BAB4-101A-B69C-00AA00341D07");

NV_INTERFACE(IProvideClassInfo) : public IUnknown {
  STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) = 0;
};
NV_DECLARE_UUID(IProvideClassInfo, "B196B283-BAB4-101A-B69C-00AA00341D07");
NV_DEFINE_GUID(IID_IProvideClassInfo, "B196B283-BAB4-101A-B69C-00AA00341D07");

// Asks GetGUID for the default event dispinterface, which can then go to FindConnectionPoint.
#define GUIDKIND_DEFAULT_SOURCE_DISP_IID 1

NV_INTERFACE(IProvideClassInfo2) : public IProvideClassInfo {
  STDMETHOD(GetGUID)(DWORD dwGuidKind, GUID* pGUID) = 0;
};
NV_DECLARE_UUID(IProvideClassInfo2, "A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851");
NV_DEFINE_GUID(IID_IProvideClassInfo2, "A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851");
