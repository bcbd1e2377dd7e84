// The server side of the cross-process benchmark: a local server with one
// class on its single-threaded main thread; it ends a second after its last
// object is gone.
#include <win32.h>

#include <atomic>
#include <thread>

#include "comx_bench.h"

#if __has_include(<win/user.h>)
#include <win/user.h>
#define BENCH_MESSAGE_QUEUE 1
#else
#define BENCH_MESSAGE_QUEUE 0
#endif

namespace {

std::atomic<LONG> g_objects{0};
std::atomic<bool> g_quit{false};
DWORD g_mainTid = 0;
HANDLE g_wake = nullptr;

class CEcho : public CComObjectRootEx<CComSingleThreadModel>, public IBenchEcho {
 public:
  CEcho() { ++g_objects; }
  ~CEcho() { --g_objects; }
  BEGIN_COM_MAP(CEcho)
  COM_INTERFACE_ENTRY(IBenchEcho)
  END_COM_MAP()
  STDMETHODIMP Ping(LONG value, LONG* echo) override {
    *echo = value;
    return S_OK;
  }
  STDMETHODIMP Send(LONG count, BYTE* data, LONG* received) override {
    // Touch the bytes, as a transport writing them would.
    volatile BYTE sink = count ? data[count - 1] : 0;
    (void)sink;
    *received = count;
    return S_OK;
  }
};

class Factory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object, so the counts are fixed and never lead to deletion; that is
  // why QueryInterface can hand out this without calling AddRef.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    CComObject<CEcho>* p = nullptr;
    HRESULT hr = CComObject<CEcho>::CreateInstance(&p);
    if (FAILED(hr)) return hr;
    // The new object has a count of zero. Holding one reference across the query means that a
    // failed query destroys it in Release, while a successful one leaves it to the client.
    p->AddRef();
    hr = p->QueryInterface(riid, ppv);
    p->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
} g_factory;

void Quit() {
  // The flag goes first, so that the main loop sees it when the event wakes it.
  g_quit = true;
#if BENCH_MESSAGE_QUEUE
  PostThreadMessage(g_mainTid, WM_QUIT, 0, 0);
#else
  SetEvent(g_wake);
#endif
}

}  // namespace

int main() {
  CoInitialize(nullptr);
  g_mainTid = GetCurrentThreadId();
  // Manual reset keeps the event set: if Quit runs between the loop's test of g_quit and its wait,
  // the wait still returns at once.
  g_wake = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  nv::com::RegisterInterfaceMarshallers(benchcomx::kMarshallers, 1);
  DWORD cookie = 0;
  CoRegisterClassObject(CLSID_BenchEcho, &g_factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  std::thread([] {
    int idle = 0;
    while (idle < 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Ten empty polls in a row, 100 ms apart, end the server; a live object sets the count back,
      // so 7 becomes 0 and ten more are needed. The count also starts before the first client
      // arrives.
      idle = g_objects.load() ? 0 : idle + 1;
    }
    Quit();
  }).detach();
#if BENCH_MESSAGE_QUEUE
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
#else
  while (!g_quit) {
    nv::com::ServeIncomingCalls();
    MsgWaitForMultipleObjects(1, &g_wake, FALSE, INFINITE, QS_ALLINPUT);
  }
#endif
  CoRevokeClassObject(cookie);
  CoUninitialize();
  return 0;
}
