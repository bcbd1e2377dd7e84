// A client program for the integration tests, used the way a packet control
// uses the transports: it builds a chain through DravelChain, advises a sink
// on the top transport and another on DravelManager, and prints every event.
//
// Commands, one per line on stdin:
//   connect <chain info>    reconnect <connect info>    write <text>
//   resetall                info                        disconnect      quit
//   leave-on-reset          (the next OnResetData disconnects before it returns,
//                            then says "OK left <hresult>")
// Output lines: "OK <command> <hresult> [...]", "DATA <hex>", "TEXT <text>",
// "RESET".
#include <ChainInfo.h>
#include <DravelInterfaces.h>
#include <ManagerConnection.h>

#include <com.h>
#include <win32.h>
#include <win/user.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr UINT WM_COMMAND_LINE = WM_APP + 1;

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Hex(HRESULT hr) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", static_cast<unsigned>(hr));
  return b;
}

void Disconnect();
bool g_leaveOnReset = false;

class Sink : public _IDravelCommEvents, public _IDravelManagerEvents {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID__IDravelCommEvents) {
      *ppv = static_cast<_IDravelCommEvents*>(this);
    } else if (riid == IID__IDravelManagerEvents) {
      *ppv = static_cast<_IDravelManagerEvents*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
  STDMETHOD_(ULONG, Release)() override { return --m_refs; }
  STDMETHOD(OnRecieveData)(VARIANT v) override {
    std::string hex = "DATA ";
    if (v.vt == (VT_ARRAY | VT_UI1) && v.parray) {
      const BYTE* p = static_cast<const BYTE*>(v.parray->pvData);
      static const char kDigits[] = "0123456789abcdef";
      for (ULONG i = 0; i < v.parray->rgsabound[0].cElements; ++i) {
        hex += kDigits[p[i] >> 4];
        hex += kDigits[p[i] & 15];
      }
    } else {
      hex += "?";
    }
    Say(hex);
    return S_OK;
  }
  STDMETHOD(OnConnectInfoChange)(BSTR text) override {
    Say("TEXT " + nv::com::ToUtf8(text));
    return S_OK;
  }
  STDMETHOD(OnResetData)() override {
    Say("RESET");
    // A program that ends (or closes its port) as a reset comes: it leaves
    // while the reset's caller still waits for the answer.
    if (g_leaveOnReset) {
      g_leaveOnReset = false;
      Disconnect();
      Say("OK left 00000000");
    }
    return S_OK;
  }
  ULONG m_refs = 1;
};

Sink g_sink;
CComPtr<IDravelChain> g_chain;
CComPtr<IDravelComm> g_top;
DWORD g_cookie = 0;
dravel::CManagerConnection g_manager;

void Disconnect() {
  if (g_top) {
    if (g_cookie) AtlUnadvise(g_top, IID__IDravelCommEvents, g_cookie);
    g_cookie = 0;
    g_top->Disconnect();
    g_top.Release();
  }
  g_manager.Disconnect();
}

void Run(const std::string& line) {
  size_t sp = line.find(' ');
  std::string cmd = line.substr(0, sp);
  std::string arg = sp == std::string::npos ? "" : line.substr(sp + 1);
  CComBSTR text(arg);
  if (cmd == "connect") {
    Disconnect();
    HRESULT hr = g_chain ? S_OK : g_chain.CoCreateInstance(CLSID_DravelChain, nullptr, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) hr = g_chain->CreateUsingChainInfo(text, &g_top.p, nullptr);
    if (SUCCEEDED(hr)) hr = AtlAdvise(g_top, static_cast<_IDravelCommEvents*>(&g_sink), IID__IDravelCommEvents, &g_cookie);
    if (SUCCEEDED(hr)) hr = g_manager.Connect(&g_sink);
    Say("OK connect " + Hex(hr));
  } else if (cmd == "reconnect") {
    Say("OK reconnect " + Hex(g_top ? g_top->Connect(text, nullptr) : E_FAIL));
  } else if (cmd == "write") {
    LONG written = -1;
    HRESULT hr = g_top ? g_top->WriteData(static_cast<LONG>(arg.size()), reinterpret_cast<BYTE*>(arg.data()), &written)
                       : E_FAIL;
    Say("OK write " + Hex(hr) + " " + std::to_string(written));
  } else if (cmd == "resetall") {
    Say("OK resetall " + Hex(g_manager.ResetAll()));
  } else if (cmd == "info") {
    CComBSTR info;
    HRESULT hr = g_top ? g_top->GetConnectionInfo(&info) : E_FAIL;
    Say("OK info " + Hex(hr) + " " + nv::com::ToUtf8(info));
  } else if (cmd == "disconnect") {
    Disconnect();
    Say("OK disconnect 00000000");
  } else if (cmd == "leave-on-reset") {
    g_leaveOnReset = true;
    Say("OK leave-on-reset 00000000");
  } else if (cmd == "quit") {
    Disconnect();
    g_chain.Release();
    PostQuitMessage(0);
  }
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  DWORD mainThread = GetCurrentThreadId();
  // stdin is read on a thread of its own; the commands run on the main thread,
  // whose message loop also serves the incoming events.
  MSG warm;
  PeekMessage(&warm, nullptr, 0, 0, PM_NOREMOVE);
  std::thread reader([mainThread] {
    std::string line;
    while (std::getline(std::cin, line)) {
      auto* copy = new std::string(line);
      if (!PostThreadMessage(mainThread, WM_COMMAND_LINE, 0, reinterpret_cast<LPARAM>(copy))) delete copy;
      if (line == "quit") return;
    }
    auto* quit = new std::string("quit");
    if (!PostThreadMessage(mainThread, WM_COMMAND_LINE, 0, reinterpret_cast<LPARAM>(quit))) delete quit;
  });
  reader.detach();
  Say("READY");
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (!msg.hwnd && msg.message == WM_COMMAND_LINE) {
      std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(msg.lParam));
      Run(*line);
      continue;
    }
    DispatchMessage(&msg);
  }
  CoUninitialize();
  return 0;
}
