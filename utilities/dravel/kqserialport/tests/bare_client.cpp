// A client that knows the manager's interface only by its declaration: it
// links no description of it, so whatever marshals IDravelManager must come
// from the registry. Exit code 0 when the manager was created and answered,
// 1 when creating it failed, 2 when the call failed.
#include <DravelInterfaces.h>

#include <com.h>

#include <cstdio>

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IDravelManager* manager = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DravelManager, nullptr, CLSCTX_LOCAL_SERVER, IID_IDravelManager,
                                reinterpret_cast<void**>(&manager));
  int code = 0;
  if (FAILED(hr) || !manager) {
    std::fprintf(stderr, "CoCreateInstance: %08X\n", static_cast<unsigned>(hr));
    code = 1;
  } else {
    hr = manager->ResetAll();
    if (FAILED(hr)) {
      std::fprintf(stderr, "ResetAll: %08X\n", static_cast<unsigned>(hr));
      code = 2;
    }
    manager->Release();
  }
  CoUninitialize();
  return code;
}
