// In-process COM: IDispatch::Invoke with a 64-byte byte-array argument, and
// events fired through a connection point to four advised sinks.
#include <com.h>

#include <benchmark/benchmark.h>

namespace {

struct IBench : public IDispatch {
  STDMETHOD(Write)(VARIANT data, LONG* written) = 0;
};
NV_DECLARE_UUID(IBench, "{3C1A5E70-9D2B-4F6A-8B1C-2D3E4F5A6B01}");
NV_DEFINE_GUID(IID_IBench, "{3C1A5E70-9D2B-4F6A-8B1C-2D3E4F5A6B01}");

struct IBenchEvents : public IUnknown {
  STDMETHOD(OnData)(VARIANT data) = 0;
};
NV_DECLARE_UUID(IBenchEvents, "{3C1A5E70-9D2B-4F6A-8B1C-2D3E4F5A6B02}");
NV_DEFINE_GUID(IID_IBenchEvents, "{3C1A5E70-9D2B-4F6A-8B1C-2D3E4F5A6B02}");
NV_DEFINE_GUID(DIID_DBenchEvents, "{3C1A5E70-9D2B-4F6A-8B1C-2D3E4F5A6B03}");
NV_DEFINE_GUID(LIBID_BenchLib, "{3C1A5E70-9D2B-4F6A-8B1C-2D3E4F5A6B04}");

const nv::com::MemberDesc kMembers[] = {NV_METHOD_RET(IBench, Write, 1, "data")};
const nv::com::InterfaceDesc kItf = {&IID_IBench, "IBench", nullptr, TKIND_INTERFACE,
                                    TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION, kMembers, 1};
const nv::com::InterfaceDesc* const kItfs[] = {&kItf};
const nv::com::TypeLibDesc kLib = {&LIBID_BenchLib, "BENCHLib", nullptr, nullptr, 1, 0, 0, 0, kItfs, 1, nullptr, 0};
nv::com::TypeLibRegistration g_lib(kLib);

// An event source with two connection points, one for each way of delivering the same data. Each
// has its own base class and list of sinks, so a sink hears just the kind of event it was advised
// for.
class CBench : public CComObjectRootEx<CComSingleThreadModel>,
               public IDispatchImpl<IBench, &IID_IBench, &LIBID_BenchLib>,
               public IConnectionPointContainerImpl<CBench>,
               public IConnectionPointImpl<CBench, &IID_IBenchEvents>,
               public IConnectionPointImpl<CBench, &DIID_DBenchEvents> {
 public:
  BEGIN_COM_MAP(CBench)
  COM_INTERFACE_ENTRY(IBench)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()
  BEGIN_CONNECTION_POINT_MAP(CBench)
  CONNECTION_POINT_ENTRY(IID_IBenchEvents)
  CONNECTION_POINT_ENTRY(DIID_DBenchEvents)
  END_CONNECTION_POINT_MAP()

  STDMETHOD(Write)(VARIANT data, LONG* written) override {
    *written = static_cast<LONG>(data.parray->rgsabound[0].cElements);
    return S_OK;
  }
  // The VARIANT is passed by value, which copies the array pointer and not the bytes: all sinks
  // read the caller's array and none may free it.
  void FireVtable(VARIANT& v) {
    IConnectionPointImpl<CBench, &IID_IBenchEvents>::ForEachSink<IBenchEvents>(
        [&](IBenchEvents* s) { s->OnData(v); });
  }
  void FireDispatch(VARIANT& v) { IConnectionPointImpl<CBench, &DIID_DBenchEvents>::FireDispatch(1, &v, 1); }
};

// Takes both kinds of event and adds them to one total. Mapping DIID_DBenchEvents to IDispatch
// lets a query for the event IID succeed, although no struct is declared for it.
class CSink : public CComObjectRootEx<CComSingleThreadModel>, public IBenchEvents, public IDispatch {
 public:
  BEGIN_COM_MAP(CSink)
  COM_INTERFACE_ENTRY(IBenchEvents)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY_IID(DIID_DBenchEvents, IDispatch)
  END_COM_MAP()
  STDMETHOD(OnData)(VARIANT data) override {
    bytes += data.parray->rgsabound[0].cElements;
    return S_OK;
  }
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    bytes += p->rgvarg[0].parray->rgsabound[0].cElements;
    return S_OK;
  }
  uint64_t bytes = 0;
};

CComVariant ByteArray(ULONG n) {
  CComVariant v;
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = SafeArrayCreateVector(VT_UI1, 0, n);
  return v;
}

void BM_InvokeByteArray64(benchmark::State& state) {
  CComObject<CBench>* obj = nullptr;
  CComObject<CBench>::CreateInstance(&obj);
  CComPtr<IDispatch> disp;
  // CreateInstance returns the object with a reference count of zero, so this query takes its
  // first reference and disp's release destroys it.
  obj->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp));
  CComVariant arg = ByteArray(64);
  DISPPARAMS dp = {&arg, nullptr, 1, 0};
  VARIANT result;
  for (auto _ : state) {
    HRESULT hr = disp->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, &result, nullptr, nullptr);
    if (hr != S_OK || result.lVal != 64) state.SkipWithError("Invoke failed");
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvokeByteArray64);

template <bool Dispatch>
void BM_FireToFourSinks(benchmark::State& state) {
  CComObject<CBench>* obj = nullptr;
  CComObject<CBench>::CreateInstance(&obj);
  // obj is a raw pointer; keep holds the reference that stops the advise and unadvise calls from
  // dropping the count to zero and destroying the object mid-run.
  CComPtr<IUnknown> keep(obj->GetUnknown());
  CComPtr<CSink> sinks[4];
  DWORD cookies[4];
  for (auto& s : sinks) {
    CComObject<CSink>* p = nullptr;
    CComObject<CSink>::CreateInstance(&p);
    s = p;
  }
  // The cast chooses one of CSink's two IUnknown bases; without it the conversion is ambiguous.
  for (int i = 0; i < 4; ++i)
    AtlAdvise(keep, static_cast<IBenchEvents*>(sinks[i]), Dispatch ? DIID_DBenchEvents : IID_IBenchEvents,
              &cookies[i]);
  CComVariant data = ByteArray(64);
  for (auto _ : state) {
    if (Dispatch) obj->FireDispatch(data);
    else obj->FireVtable(data);
  }
  // A cookie is valid for the connection point that issued it, so the IID must be the one used to
  // advise.
  for (int i = 0; i < 4; ++i) AtlUnadvise(keep, Dispatch ? DIID_DBenchEvents : IID_IBenchEvents, cookies[i]);
  // Each event adds 64 bytes to each sink, so after 1000 iterations the last one must hold 64000.
  // The library may run this function several times with different counts; the sinks are new each
  // time, so the total starts from 0.
  if (sinks[3]->bytes != 64 * static_cast<uint64_t>(state.iterations())) state.SkipWithError("events lost");
  state.SetItemsProcessed(state.iterations());  // one item: an event raised to all four sinks
}
BENCHMARK_TEMPLATE(BM_FireToFourSinks, false)->Name("BM_FireToFourSinks/vtable");
BENCHMARK_TEMPLATE(BM_FireToFourSinks, true)->Name("BM_FireToFourSinks/dispatch");

}  // namespace
