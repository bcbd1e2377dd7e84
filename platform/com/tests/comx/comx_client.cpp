// A client process of the cross-process tests. It reports on stdout, one
// line per fact, so that the test that started it can follow.
//
//   nvcomx_client race             activate the race class, print "pid <pid> <embedding>"
//   nvcomx_client listen <n>       advise a sink, print "ready", serve until n events
//                                  arrived, print "events <count> <on-main-thread>"
//   nvcomx_client hold <class>     create objects of the class (server|lonely), print
//                                  "ready <pid>", then wait to be killed
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "comx.h"
#include "comx_loop.h"

namespace {

class CSink : public CComObjectRootEx<CComSingleThreadModel>, public IComxSink {
 public:
  BEGIN_COM_MAP(CSink)
  COM_INTERFACE_ENTRY(IComxSink)
  END_COM_MAP()
  STDMETHODIMP OnEvent(LONG, BSTR, VARIANT data) override {
    ++count;
    if (GetCurrentThreadId() != mainTid) wrongThread = true;
    if (data.vt != (VT_ARRAY | VT_UI1)) badData = true;
    return S_OK;
  }
  int count = 0;
  bool wrongThread = false;
  bool badData = false;
  DWORD mainTid = GetCurrentThreadId();
};

int Fail(const char* what, HRESULT hr) {
  printf("error %s %08x\n", what, static_cast<unsigned>(hr));
  fflush(stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  CoInitialize(nullptr);
  if (cmd == "race") {
    CComPtr<IComxTest> t;
    HRESULT hr = CoCreateInstance(CLSID_ComxRace, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest,
                                  reinterpret_cast<void**>(&t));
    if (FAILED(hr)) return Fail("create", hr);
    LONG pid = 0, tid = 0, embedding = 0;
    hr = t->GetInfo(&pid, &tid, &embedding);
    if (FAILED(hr)) return Fail("info", hr);
    printf("pid %ld %ld\n", static_cast<long>(pid), static_cast<long>(embedding));
  } else if (cmd == "listen" && argc > 2) {
    int want = atoi(argv[2]);
    CComPtr<IComxTest> t;
    HRESULT hr = CoCreateInstance(CLSID_ComxServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest,
                                  reinterpret_cast<void**>(&t));
    if (FAILED(hr)) return Fail("create", hr);
    CComObject<CSink>* sink = nullptr;
    CComObject<CSink>::CreateInstance(&sink);
    CComPtr<IComxSink> hold(sink);
    LONG cookie = 0;
    hr = t->Advise(sink, &cookie);
    if (FAILED(hr)) return Fail("advise", hr);
    printf("ready\n");
    fflush(stdout);
    comx::PumpUntil([&] { return sink->count >= want; }, 20000);
    t->Unadvise(cookie);
    printf("events %d %d %d\n", sink->count, sink->wrongThread ? 0 : 1, sink->badData ? 0 : 1);
  } else if (cmd == "hold" && argc > 2) {
    const CLSID& clsid = strcmp(argv[2], "lonely") == 0 ? CLSID_ComxLonely : CLSID_ComxServer;
    CComPtr<IComxTest> t;
    HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest, reinterpret_cast<void**>(&t));
    if (FAILED(hr)) return Fail("create", hr);
    // Several references of several kinds: objects, a kept sink, a lock.
    CComPtr<IComxTest> children[3];
    for (auto& c : children)
      if (FAILED(hr = t->Spawn(&c))) return Fail("spawn", hr);
    CComObject<CSink>* sink = nullptr;
    CComObject<CSink>::CreateInstance(&sink);
    CComPtr<IComxSink> keep(sink);
    LONG cookie = 0;
    t->Advise(sink, &cookie);
    LONG pid = 0, tid = 0, embedding = 0;
    t->GetInfo(&pid, &tid, &embedding);
    printf("ready %ld\n", static_cast<long>(pid));
    fflush(stdout);
    for (;;) comx::PumpUntil([] { return false; }, 1000);
  } else {
    return 2;
  }
  fflush(stdout);
  CoUninitialize();
  return 0;
}
