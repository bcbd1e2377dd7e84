// The client process of the transport benchmark: connects a serial transport
// through DravelChain and, for every OnRecieveData event, writes the running
// total of bytes received (8 bytes, binary) to stdout; with --stamped, each
// total is followed by the moment it was received (CLOCK_MONOTONIC
// nanoseconds, 8 bytes), written together with it.
#include <DravelInterfaces.h>

#include <com.h>
#include <win32.h>
#include <win/user.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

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
    timespec now{};
    if (stamped) clock_gettime(CLOCK_MONOTONIC, &now);
    if (v.vt == (VT_ARRAY | VT_UI1) && v.parray) total += v.parray->rgsabound[0].cElements;
    if (!stamped) {
      (void)!write(1, &total, sizeof total);
      return S_OK;
    }
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    unsigned long long record[2] = {total, static_cast<unsigned long long>(ns)};
    (void)!write(1, record, sizeof record);
    return S_OK;
  }
  STDMETHOD(OnConnectInfoChange)(BSTR) override { return S_OK; }
  unsigned long long total = 0;
  bool stamped = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Sink sink;
  sink.stamped = argc > 2 && std::strcmp(argv[2], "--stamped") == 0;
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
