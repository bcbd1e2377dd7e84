// The local server of the cross-process tests, written the way the system's
// servers are: class objects registered for multiple use, a single-threaded
// main thread with a message loop, and a shutdown monitor that ends the
// server 5000 ms after its last object and lock are gone.
//
//   nvcomx_server --role=main|peer|lonely|race|stall|mute|ending|dying [--once=FILE] [-Embedding]
//
// A server of role "ending" or "dying" stops as its class object is first
// asked for an object: it answers that it is stopping, and goes on answering
// so, with its class object still registered, for 500 ms before it revokes
// it and ends, as a server slow to go does. With --once only the first
// server of role "ending" (the one that makes FILE) stops; servers started
// after it serve. Every server of role "dying" stops.
#include <fcntl.h>
#include <unistd.h>

#include <com/lane_testing.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "comx.h"
#include "comx_loop.h"

namespace {

std::atomic<LONG> g_objects{0};
bool g_embedding = false;
DWORD g_mainTid = 0;
comx::MainLoop* g_loop = nullptr;

// ---- lifetime: the lock count and the shutdown monitor ------------------------------

HANDLE g_monitorEvent = nullptr;
// Set by each Lock and cleared by Monitor before each timed wait, so it tells whether the module
// was used during the wait.
std::atomic<bool> g_activity{false};

class ServerModule : public CAtlModule {
 public:
  LONG Lock() override {
    g_activity = true;
    return CAtlModule::Lock();
  }
  LONG Unlock() override {
    LONG n = CAtlModule::Unlock();
    if (n == 0) SetEvent(g_monitorEvent);
    return n;
  }
};
ServerModule g_module;

DWORD IdleMs() {
  if (const char* s = getenv("NVCOMX_IDLE_MS")) return static_cast<DWORD>(atoi(s));
  return 5000;
}

// Sleeps until the lock count falls to zero, then waits out the idle time, starting again whenever
// the count falls to zero once more. With 5000 ms, a last release at 0 and another at 3000 end the
// server at 8000. If the time runs out while something holds a lock, it goes back to the first
// wait for the next fall to zero.
void Monitor() {
  const DWORD idle = IdleMs();
  for (;;) {
    WaitForSingleObject(g_monitorEvent, INFINITE);
    for (;;) {
      g_activity = false;
      if (WaitForSingleObject(g_monitorEvent, idle) != WAIT_OBJECT_0) break;
    }
    // Both tests are needed: the count may be back at zero after a Lock and Unlock just as the
    // wait ran out. The flag then shows the use, and the event that Unlock sets starts a new idle
    // time.
    if (!g_activity && g_module.GetLockCount() == 0) {
      g_loop->Quit();
      return;
    }
  }
}

// ---- sinks advised on the server's objects (main thread only) --------------------------

struct Advised {
  LONG cookie;
  CComPtr<IComxSink> sink;
};
std::vector<Advised> g_sinks;
LONG g_nextCookie = 1;

// The bytes are first, first + 1 and first + 2, cut to 8 bits: 255 gives 255, 0, 1. The caller
// owns the array and frees it with VariantClear.
VARIANT Bytes3(LONG first) {
  VARIANT v;
  VariantInit(&v);
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, 3);
  for (LONG i = 0; i < 3; ++i) static_cast<BYTE*>(sa->pvData)[i] = static_cast<BYTE>(first + i);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = sa;
  return v;
}

// ---- the sink the server uses when it calls its peer ----------------------------------

bool g_inPeerCall = false;

class CLocalSink : public CComObjectRootEx<CComSingleThreadModel>, public IComxSink {
 public:
  BEGIN_COM_MAP(CLocalSink)
  COM_INTERFACE_ENTRY(IComxSink)
  END_COM_MAP()

  STDMETHODIMP OnEvent(LONG, BSTR, VARIANT) override {
    // CallPeer reads these two afterwards, to show that the peer's call came in on the main thread
    // and while Fire was still running.
    tid = static_cast<LONG>(GetCurrentThreadId());
    during = g_inPeerCall ? 1 : 0;
    return S_OK;
  }
  LONG tid = 0;
  LONG during = 0;
};

// ---- IComxTest ---------------------------------------------------------------------------

class CTestObject : public CComObjectRootEx<CComSingleThreadModel>, public IComxTest {
 public:
  CTestObject() { ++g_objects; }
  ~CTestObject() { --g_objects; }

  BEGIN_COM_MAP(CTestObject)
  COM_INTERFACE_ENTRY(IComxTest)
  END_COM_MAP()

  STDMETHODIMP Add(LONG a, LONG b, LONG* sum) override {
    *sum = a + b;
    return S_OK;
  }
  // Copied by byte length, so embedded zeros and an odd last byte survive. A null text gives null
  // and S_FALSE, while an empty one gives an empty string and S_OK.
  STDMETHODIMP Echo(BSTR text, BSTR* copy) override {
    *copy = text ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text)) : nullptr;
    return text ? S_OK : S_FALSE;
  }
  STDMETHODIMP Sum(LONG count, BYTE* data, LONG* sum) override {
    LONG s = 0;
    for (LONG i = 0; i < count; ++i) s += data[i];
    *sum = s;
    return S_OK;
  }
  STDMETHODIMP GetInfo(LONG* pid, LONG* tid, LONG* embedding) override {
    *pid = static_cast<LONG>(getpid());
    *tid = static_cast<LONG>(GetCurrentThreadId());
    *embedding = g_embedding ? 1 : 0;
    return S_OK;
  }
  STDMETHODIMP Spawn(IComxTest** child) override {
    CComObject<CTestObject>* p = nullptr;
    HRESULT hr = CComObject<CTestObject>::CreateInstance(&p);
    if (FAILED(hr)) return hr;
    // CreateInstance returns an object with no reference yet; the one QueryInterface takes belongs
    // to the caller.
    return p->QueryInterface(IID_IComxTest, reinterpret_cast<void**>(child));
  }
  STDMETHODIMP Advise(IComxSink* sink, LONG* cookie) override {
    if (!sink) return E_POINTER;
    *cookie = g_nextCookie++;
    g_sinks.push_back({*cookie, sink});
    return S_OK;
  }
  STDMETHODIMP Unadvise(LONG cookie) override {
    for (auto it = g_sinks.begin(); it != g_sinks.end(); ++it)
      if (it->cookie == cookie) {
        g_sinks.erase(it);
        return S_OK;
      }
    return CONNECT_E_NOCONNECTION;
  }
  STDMETHODIMP Fire(LONG count) override {
    if (GetCurrentThreadId() != g_mainTid) return RPC_E_WRONG_THREAD;
    // While OnEvent waits, this thread serves other calls, and Advise or Unadvise may change
    // g_sinks under the loop. The copy also holds references: a sink removed meanwhile stays alive
    // and is still called for the remaining events, a sink added gets none of them.
    std::vector<Advised> now = g_sinks;  // sinks may unadvise while called
    CComBSTR text("tick");
    for (LONG i = 0; i < count; ++i) {
      for (auto& a : now) {
        VARIANT data = Bytes3(i);
        // The result is ignored, so a sink whose client has died does not keep the others from
        // their events.
        a.sink->OnEvent(i, text, data);
        VariantClear(&data);
      }
    }
    return S_OK;
  }
  // Activates the peer server, advises a local sink on it and has it fire once. The peer calls the
  // sink in this process while this thread waits in Fire, so the wait itself must serve the
  // incoming call; the results report where and when it ran.
  STDMETHODIMP CallPeer(LONG* callbackTid, LONG* mainTid, LONG* during) override {
    CComPtr<IComxTest> peer;
    HRESULT hr = CoCreateInstance(CLSID_ComxPeer, nullptr, CLSCTX_LOCAL_SERVER, IID_IComxTest,
                                  reinterpret_cast<void**>(&peer));
    if (FAILED(hr)) return hr;
    CComObject<CLocalSink>* sink = nullptr;
    hr = CComObject<CLocalSink>::CreateInstance(&sink);
    if (FAILED(hr)) return hr;
    // The new object has no reference yet. Without this one, the last release on the peer's side
    // would destroy the sink before its fields are read below.
    CComPtr<IComxSink> hold(sink);
    LONG cookie = 0;
    hr = peer->Advise(sink, &cookie);
    if (FAILED(hr)) return hr;
    g_inPeerCall = true;
    hr = peer->Fire(1);
    g_inPeerCall = false;
    peer->Unadvise(cookie);
    *callbackTid = sink->tid;
    *mainTid = static_cast<LONG>(g_mainTid);
    *during = sink->during;
    return hr;
  }
  STDMETHODIMP Keep(IUnknown* object) override {
    m_kept = object;
    return S_OK;
  }
  STDMETHODIMP Give(IUnknown** object) override {
    *object = m_kept;
    if (*object) (*object)->AddRef();
    return *object ? S_OK : S_FALSE;
  }
  STDMETHODIMP Relay(IComxTest* target, LONG a, LONG b, LONG* sum) override {
    if (!target) return E_POINTER;
    return target->Add(a, b, sum);
  }
  STDMETHODIMP Nap(LONG ms) override {
    // The marker file tells a test that the server is inside the call, so it must exist before the
    // sleep. A server killed in its sleep leaves it behind. The sleep blocks the thread outright:
    // it serves no other call meanwhile.
    const std::string marker = comx::NapMarker(getpid());
    const int fd = open(marker.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    unlink(marker.c_str());
    return S_OK;
  }
  STDMETHODIMP Live(LONG* objects) override {
    *objects = g_objects.load();
    return S_OK;
  }
  STDMETHODIMP Cut() override { return CoDisconnectObject(static_cast<IComxTest*>(this), 0); }
  // The stub answers these itself (see comx.h).
  STDMETHODIMP Hold(LONG, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Answer(LONG, LONG) override { return E_NOTIMPL; }
  STDMETHODIMP Forget(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP IsParked(LONG) override { return E_NOTIMPL; }

 private:
  CComPtr<IUnknown> m_kept;
};

// ---- IComxAuto -------------------------------------------------------------------------

class CAutoObject : public CComObjectRootEx<CComSingleThreadModel>,
                    public IDispatchImpl<IComxAuto, &IID_IComxAuto, &LIBID_ComxLib>,
                    public IConnectionPointContainerImpl<CAutoObject>,
                    public IConnectionPointImpl<CAutoObject, &IID_IComxNotify>,
                    public IConnectionPointImpl<CAutoObject, &DIID__DComxEvents> {
 public:
  CAutoObject() { ++g_objects; }
  ~CAutoObject() { --g_objects; }

  BEGIN_COM_MAP(CAutoObject)
  COM_INTERFACE_ENTRY(IComxAuto)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()

  BEGIN_CONNECTION_POINT_MAP(CAutoObject)
  CONNECTION_POINT_ENTRY(IID_IComxNotify)
  CONNECTION_POINT_ENTRY(DIID__DComxEvents)
  END_CONNECTION_POINT_MAP()

  STDMETHODIMP Scale(DOUBLE x, LONG k, DOUBLE* result) override {
    if (!result) return E_POINTER;
    *result = x * k;
    return S_OK;
  }
  STDMETHODIMP Join(BSTR a, BSTR b, BSTR* result) override {
    if (!result) return E_POINTER;
    // SysStringLen gives 0 for null, so a null string joins as an empty one and the copies below
    // skip it. Offsets count characters, memcpy counts bytes: for "ab" and "c" the result has 3
    // characters and the second copy starts at 2.
    UINT na = SysStringLen(a), nb = SysStringLen(b);
    *result = SysAllocStringLen(nullptr, na + nb);
    if (na) memcpy(*result, a, na * sizeof(OLECHAR));
    if (nb) memcpy(*result + na, b, nb * sizeof(OLECHAR));
    return S_OK;
  }
  STDMETHODIMP Measure(VARIANT data, LONG* length) override {
    if (!length) return E_POINTER;
    if (data.vt == (VT_ARRAY | VT_UI1) && data.parray) {
      *length = static_cast<LONG>(data.parray->rgsabound[0].cElements);
      LONG sum = 0;
      for (LONG i = 0; i < *length; ++i) sum += static_cast<BYTE*>(data.parray->pvData)[i];
      // The bytes must have arrived intact: 0, 1, 2 ... (mod 256) sum up to this.
      LONG expect = 0;
      // For 1000 bytes this is three full runs of 32640 each, then 0 to 231, which add 26796:
      // together 124716. S_FALSE reports damaged bytes; the length is set all the same.
      for (LONG i = 0; i < *length; ++i) expect += i & 0xFF;
      return sum == expect ? S_OK : S_FALSE;
    }
    if (data.vt == VT_BSTR) {
      *length = static_cast<LONG>(SysStringLen(data.bstrVal));
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  }
  STDMETHODIMP MakeBytes(LONG count, VARIANT* data) override {
    if (!data) return E_POINTER;
    // Refuses negative counts before the cast to ULONG, and more than 16777216 bytes. The fill
    // below makes the pattern that Measure checks: byte 69999 is 111.
    if (count < 0 || count > (1 << 24)) return E_INVALIDARG;
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count));
    for (LONG i = 0; i < count; ++i) static_cast<BYTE*>(sa->pvData)[i] = static_cast<BYTE>(i);
    data->vt = VT_ARRAY | VT_UI1;
    data->parray = sa;
    return S_OK;
  }
  STDMETHODIMP Twin(IComxAuto** other) override {
    if (!other) return E_POINTER;
    CComObject<CAutoObject>* p = nullptr;
    HRESULT hr = CComObject<CAutoObject>::CreateInstance(&p);
    if (FAILED(hr)) return hr;
    return p->QueryInterface(IID_IComxAuto, reinterpret_cast<void**>(other));
  }
  STDMETHODIMP get_Name(BSTR* name) override {
    if (!name) return E_POINTER;
    return m_name.CopyTo(name);
  }
  STDMETHODIMP put_Name(BSTR name) override {
    m_name = name;
    return S_OK;
  }
  STDMETHODIMP Notify(LONG count) override {
    for (LONG i = 0; i < count; ++i) {
      IConnectionPointImpl<CAutoObject, &IID_IComxNotify>::ForEachSink<IComxNotify>([&](IComxNotify* s) {
        VARIANT data = Bytes3(i);
        s->OnNotify(i, data);
        VariantClear(&data);
      });
      // FireDispatch takes the arguments in declared order; a sink's Invoke finds them reversed, n
      // at index 1 and the text at 0. The 1 passed below is the id of OnTick.
      VARIANT args[2];
      args[0].vt = VT_I4;
      args[0].lVal = i;
      args[1].vt = VT_BSTR;
      args[1].bstrVal = SysAllocString(u"tick");
      IConnectionPointImpl<CAutoObject, &DIID__DComxEvents>::FireDispatch(1, args, 2);
      VariantClear(&args[1]);
    }
    return S_OK;
  }
  STDMETHODIMP Bump(VARIANT* value) override {
    if (!value) return E_POINTER;
    if (value->vt != VT_I4) return DISP_E_TYPEMISMATCH;
    ++value->lVal;
    return S_OK;
  }

 private:
  CComBSTR m_name;
};

// ---- class objects ------------------------------------------------------------------------

template <class T>
class Factory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Static objects: their references do not count.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    CComObject<T>* p = nullptr;
    HRESULT hr = CComObject<T>::CreateInstance(&p);
    if (FAILED(hr)) return hr;
    // This reference holds the object across QueryInterface. If the interface is missing, the
    // Release destroys the object; otherwise the caller's reference is the one left.
    p->AddRef();
    hr = p->QueryInterface(riid, ppv);
    p->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) g_module.Lock();
    else g_module.Unlock();
    return S_OK;
  }
};

Factory<CTestObject> g_testFactory;
Factory<CAutoObject> g_autoFactory;

// A server on its way out as a client uses the class object it was given:
// it lingers a while, still handing out its class object, before it goes.
class EndingFactory : public Factory<CTestObject> {
 public:
  STDMETHODIMP CreateInstance(IUnknown*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    // exchange lets only the first request start the 500 ms delay; later ones get just the answer.
    // The loop runs on meanwhile, so the class object stays registered until Quit.
    if (!m_ending.exchange(true))
      std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        g_loop->Quit();
      }).detach();
    return CO_E_SERVER_STOPPING;
  }

 private:
  std::atomic<bool> m_ending{false};
};
EndingFactory g_endingFactory;

bool SameText(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

int main(int argc, char** argv) {
  std::string role = "main", once;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (strncmp(a, "--role=", 7) == 0) role = a + 7;
    else if (strncmp(a, "--once=", 7) == 0) once = a + 7;
    else if ((a[0] == '-' || a[0] == '/') && SameText(a + 1, "Embedding")) g_embedding = true;
  }
  if (role == "mute") {
    // Starts, never registers, and goes: activation must give up on it.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return 0;
  }
  CoInitialize(nullptr);
  // MainLoop takes the id of the thread that constructs it, and Quit posts there, so it is made on
  // the thread that runs it. g_loop and the event are set before Monitor starts, because it uses
  // both.
  comx::MainLoop loop;
  g_loop = &loop;
  g_mainTid = GetCurrentThreadId();
  g_monitorEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::thread(Monitor).detach();

  std::vector<DWORD> cookies;
  // Keeps only the cookies of registrations that succeeded, for the revoking at the end. A failure
  // is not reported: the server then has no client and idles out.
  auto reg = [&](REFCLSID clsid, IClassFactory* f) {
    DWORD cookie = 0;
    if (SUCCEEDED(CoRegisterClassObject(clsid, f, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
      cookies.push_back(cookie);
  };
  if (role == "main") {
    reg(CLSID_ComxServer, &g_testFactory);
    reg(CLSID_ComxAuto, &g_autoFactory);
  } else if (role == "peer") {
    reg(CLSID_ComxPeer, &g_testFactory);
  } else if (role == "lonely") {
    reg(CLSID_ComxLonely, &g_testFactory);
  } else if (role == "race") {
    reg(CLSID_ComxRace, &g_testFactory);
  } else if (role == "stall") {
    NvComStallAfterDoorbells(TRUE);
    reg(CLSID_ComxStall, &g_testFactory);
  } else if (role == "ending") {
    // O_EXCL lets one server alone create the file, even if several start together; that one
    // stops, the others find the file and serve. Without --once, made stays -1 and the server
    // serves.
    const int made = once.empty() ? -1 : open(once.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (made >= 0) close(made);
    reg(CLSID_ComxEnding, made >= 0 ? static_cast<IClassFactory*>(&g_endingFactory) : &g_testFactory);
  } else if (role == "dying") {
    reg(CLSID_ComxDying, &g_endingFactory);
  }
  // A server nobody uses ends too.
  SetEvent(g_monitorEvent);
  loop.Run();
  // The order matters: first no new client can get a class object, then the sinks, which are
  // proxies to client processes, are released while COM is still up, and only then is it closed.
  for (DWORD c : cookies) CoRevokeClassObject(c);
  g_sinks.clear();
  CoUninitialize();
  return 0;
}
