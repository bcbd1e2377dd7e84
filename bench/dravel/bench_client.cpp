// The client process of the transport benchmark: connects a serial transport
// through DravelChain and, for every OnRecieveData event, writes the running
// total of bytes received (8 bytes, binary) to stdout.
#include <DravelInterfaces.h>

#include <com.h>
#include <win32.h>
#include <win/user.h>

#include <unistd.h>

#include <cstdio>

namespace {

class Sink : public _IDravelCommEvents {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID__IDravelCommEvents) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(OnRecieveData)(VARIANT v) override {
    if (v.vt == (VT_ARRAY | VT_UI1) && v.parray) total += v.parray->rgsabound[0].cElements;
    (void)!write(1, &total, sizeof total);
    return S_OK;
  }
  STDMETHOD(OnConnectInfoChange)(BSTR) override { return S_OK; }
  unsigned long long total = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Sink sink;
  CComPtr<IDravelChain> chain;
  CComPtr<IDravelComm> top;
  DWORD cookie = 0;
  HRESULT hr = chain.CoCreateInstance(CLSID_DravelChain, nullptr, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = chain->CreateUsingChainInfo(CComBSTR(argv[1]), &top.p, nullptr);
  if (SUCCEEDED(hr)) hr = AtlAdvise(top, &sink, IID__IDravelCommEvents, &cookie);
  // The first 8 bytes say whether the client is ready: 0 ready, else the failure.
  unsigned long long status = FAILED(hr) ? static_cast<unsigned>(hr) : 0;
  (void)!write(1, &status, sizeof status);
  if (FAILED(hr)) return 2;
  // Runs until stdin closes (the benchmark ends).
  DWORD main = GetCurrentThreadId();
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        char c;
        while (read(0, &c, 1) > 0) {
        }
        PostThreadMessage(static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)), WM_QUIT, 0, 0);
        return 0;
      },
      reinterpret_cast<LPVOID>(static_cast<uintptr_t>(main)), 0, nullptr);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  AtlUnadvise(top, IID__IDravelCommEvents, cookie);
  top->Disconnect();
  top.Release();
  chain.Release();
  CloseHandle(t);
  CoUninitialize();
  return 0;
}
