// IUnknown, class factories and the declaration helpers of COM interfaces.
#pragma once

#include <com/errors.h>
#include <com/guid.h>

// The method name gets its own parentheses so that the parameter list stays outside the macro:
// STDMETHOD(Skip)(ULONG celt) becomes virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt).
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODV(method) virtual HRESULT STDMETHODVCALLTYPE method
#define PURE = 0
#define THIS_
// Fills an otherwise empty parameter list, while THIS_ vanishes in front of a first parameter.
#define THIS void
// Leaves out virtual, which C++ rejects on a definition outside its class.
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
// C linkage keeps the exported name unmangled; AcquireModule looks up "DllGetClassObject" by that
// plain name.
#define STDAPI extern "C" NVAPI HRESULT STDAPICALLTYPE
#define STDAPI_(type) extern "C" NVAPI type STDAPICALLTYPE
#define STDAPICALLTYPE
#define STDMETHODVCALLTYPE
#define DECLSPEC_NOVTABLE
// Discards x, so an id written here has no effect.
#define DECLSPEC_UUID(x)
#define ATL_NO_VTABLE

// Interfaces are exported so that their type information is one across the
// platform library and every module that implements or calls them.
#define NV_INTERFACE(name) struct NVAPI name

// The order of the virtual methods fixes their vtable slots, which separately built modules rely
// on; the template below adds no slot.
NV_INTERFACE(IUnknown) {
  STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) = 0;
  STDMETHOD_(ULONG, AddRef)() = 0;
  STDMETHOD_(ULONG, Release)() = 0;

  // Typed form: p->QueryInterface(&pOther).
  template <class Q>
  HRESULT QueryInterface(Q** pp) {
    // Takes the id from the pointer's static type, so the two cannot disagree. A class that
    // declares its own QueryInterface hides this overload.
    return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
  }
};
typedef IUnknown* LPUNKNOWN;
NV_DECLARE_UUID(IUnknown, "00000000-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IUnknown, "00000000-0000-0000-C000-000000000046");

// CoCreateInstance gets one of these from GetClassObject, calls CreateInstance once and releases
// it straight away.
NV_INTERFACE(IClassFactory) : public IUnknown {
  STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  STDMETHOD(LockServer)(BOOL fLock) = 0;
};
typedef IClassFactory* LPCLASSFACTORY;
NV_DECLARE_UUID(IClassFactory, "00000001-0000-0000-C000-000000000046");
// Must stay equal to the id declared above, since callers use either form.
NV_DEFINE_GUID(IID_IClassFactory, "00000001-0000-0000-C000-000000000046");

NV_INTERFACE(IEnumUnknown) : public IUnknown {
  STDMETHOD(Next)(ULONG celt, IUnknown** rgelt, ULONG* pceltFetched) = 0;
  STDMETHOD(Skip)(ULONG celt) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumUnknown** ppenum) = 0;
};
NV_DECLARE_UUID(IEnumUnknown, "00000100-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IEnumUnknown, "00000100-0000-0000-C000-000000000046");

NV_INTERFACE(IEnumString) : public IUnknown {
  STDMETHOD(Next)(ULONG celt, LPOLESTR* rgelt, ULONG* pceltFetched) = 0;
  STDMETHOD(Skip)(ULONG celt) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumString** ppenum) = 0;
};
NV_DECLARE_UUID(IEnumString, "00000101-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IEnumString, "00000101-0000-0000-C000-000000000046");

// Enumerator of GUIDs; the category manager hands out class and category lists with it.
NV_INTERFACE(IEnumGUID) : public IUnknown {
  STDMETHOD(Next)(ULONG celt, GUID* rgelt, ULONG* pceltFetched) = 0;
  STDMETHOD(Skip)(ULONG celt) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumGUID** ppenum) = 0;
};
// An alias, not a new interface: overloads cannot tell the two apart.
typedef IEnumGUID IEnumCLSID;
typedef IEnumGUID IEnumCATID;
NV_DECLARE_UUID(IEnumGUID, "0002E000-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IEnumGUID, "0002E000-0000-0000-C000-000000000046");
#define IID_IEnumCLSID IID_IEnumGUID
#define IID_IEnumCATID IID_IEnumGUID
