// Control traffic on the headless display: events with a 64-byte array
// fired into one host sink (the container's, through its sink map), and
// calls with two arguments through CWnd::InvokeHelper.
#include <benchmark/benchmark.h>
#include <mfc.h>
#include <mfc/olecontainer.h>
#include <win/displaytest.h>

namespace {

NV_DEFINE_GUID(IID_DBenchCtl, "3F0A6C21-5D1E-4E7B-9A44-2B8C1D0E9F31");
NV_DEFINE_GUID(IID_DBenchCtlEvents, "3F0A6C22-5D1E-4E7B-9A44-2B8C1D0E9F31");
constexpr DISPID kEventData = 1;
// Must be the same in AttachControl and the sink map, which finds OnData by control ID and event
// ID together.
constexpr UINT kId = 1044;

class CBenchCtl : public COleControl {
 public:
  CBenchCtl() { InitializeIIDs(&IID_DBenchCtl, &IID_DBenchCtlEvents); }
  long Add(short a, long b) { return a + b; }
  void FireData(short kind, const VARIANT* bytes) { FireEvent(kEventData, EVENT_PARAM(VTS_I2 VTS_VARIANT), kind, bytes); }
  DECLARE_DISPATCH_MAP()
  DECLARE_EVENT_MAP()
};
// Add takes its dispatch ID from its place in the map: as the first entry it is 1, the number
// BM_InvokeHelperTwoArgs calls.
BEGIN_DISPATCH_MAP(CBenchCtl, COleControl)
  DISP_FUNCTION(CBenchCtl, "Add", Add, VT_I4, VTS_I2 VTS_I4)
END_DISPATCH_MAP()
BEGIN_EVENT_MAP(CBenchCtl, COleControl)
  EVENT_CUSTOM_ID("Data", kEventData, FireData, VTS_I2 VTS_VARIANT)
END_EVENT_MAP()

class CHost : public CWnd {
 public:
  CWnd m_ctl;
  long m_bytes = 0;
  void OnData(short, const VARIANT& v) {
    if (v.parray) m_bytes += static_cast<long>(v.parray->rgsabound[0].cElements);
  }
  DECLARE_EVENTSINK_MAP()
};
BEGIN_EVENTSINK_MAP(CHost, CWnd)
  ON_EVENT(CHost, kId, kEventData, OnData, VTS_I2 VTS_VARIANT)
END_EVENTSINK_MAP()

struct Hosted {
  // Members are initialised in declaration order, so the display is set up before host and ctl are
  // built.
  bool display = nv::test::UseHeadless(800, 600);
  CHost host;
  CBenchCtl* ctl = new CBenchCtl;
  Hosted() {
    host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr);
    COleControlSite* site = COleControlContainer::FromWnd(&host, TRUE)->CreateSite();
    // This reference keeps ctl usable by the benchmarks until ~Hosted drops it, after the host
    // window is destroyed.
    ctl->ExternalAddRef();
    site->AttachControl(&host.m_ctl, ctl->GetControllingUnknown(), "bench", WS_VISIBLE, CRect(0, 0, 50, 20), kId);
  }
  ~Hosted() {
    host.DestroyWindow();
    ctl->ExternalRelease();
  }
};

void BM_EventIntoHostSink(benchmark::State& state) {
  Hosted h;
  COleSafeArray bytes;
  BYTE raw[64] = {};
  bytes.CreateOneDim(VT_UI1, sizeof raw, raw);
  for (auto _ : state) h.ctl->FireData(1, bytes);
  state.SetItemsProcessed(state.iterations());
  // Each event adds 64 to m_bytes, which starts at 0 in a new Hosted, so 1,000 iterations must
  // give 64,000; a smaller sum means the sink missed events.
  if (h.host.m_bytes != static_cast<long>(64 * state.iterations())) state.SkipWithError("events lost");
}
BENCHMARK(BM_EventIntoHostSink);

void BM_InvokeHelperTwoArgs(benchmark::State& state) {
  Hosted h;
  long sum = 0, total = 0;
  for (auto _ : state) {
    // The VTS string alone tells how to read the variadic arguments: 2 arrives as an int, as a
    // short would, but the second must be a long, hence 40L. Each call puts 42 into sum.
    h.host.m_ctl.InvokeHelper(1, DISPATCH_METHOD, VT_I4, &sum, EVENT_PARAM(VTS_I2 VTS_I4), 2, 40L);
    total += sum;
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvokeHelperTwoArgs);

}  // namespace

BENCHMARK_MAIN();
