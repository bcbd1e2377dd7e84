// A second process for the cross-process window tests.
//   xproc_helper client NAME  finds "PellionDebugWindow", registers NAME by
//                             global atom, sends records, then serves its own
//                             window until asked to retitle it or to end
//   xproc_helper sink -       a window other processes send to
//   xproc_helper sinks -      two such windows, of two threads; the second
//                             thread ends when its window gets kEnd
//   xproc_helper find CLASS   prints the handle FindWindow finds (0: none)
#include <win32.h>
#include <win/displaytest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr UINT kRegister = WM_USER + 1;
constexpr UINT kBlock = WM_USER + 2;
constexpr UINT kCallBack = WM_USER + 4;
constexpr UINT kHold = WM_USER + 6;
constexpr UINT kRetitle = WM_USER + 10;
constexpr UINT kEnd = WM_USER + 11;

unsigned long Hex(HWND h) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(h)); }

void Say(const char* fmt, unsigned long a = 0, unsigned long b = 0, unsigned long c = 0) {
  printf(fmt, a, b, c);
  fflush(stdout);
}

LRESULT CALLBACK ClientProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kRetitle) {
    SetWindowText(h, "client two");
    Say("retitled\n");
    return 0;
  }
  if (msg == kEnd) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// The sink answers a WM_COPYDATA with the block's size (high word) and the
// sum of exactly its bytes (low word).
LRESULT CALLBACK SinkProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lp);
      unsigned sum = 0;
      for (DWORD i = 0; i < cds->cbData; ++i) sum += static_cast<const BYTE*>(cds->lpData)[i];
      return static_cast<LRESULT>((cds->cbData << 16) | (sum & 0xFFFF));
    }
    case kBlock:
      Say("blocking\n");
      for (;;) pause();  // until the test kills this process
    case kHold: {
      // Answers only once the test sets the named event, long after the
      // sender gave up.
      HANDLE e = OpenEvent(SYNCHRONIZE, FALSE, "NvXprocRelease");
      WaitForSingleObject(e, INFINITE);
      CloseHandle(e);
      return 6;
    }
    case kEnd:
      DestroyWindow(h);
      return 0;
    case kCallBack:
      // A send back to the sender while its own send waits for this answer.
      return SendMessage(reinterpret_cast<HWND>(wp), WM_USER + 5, 0, 0) + 1;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

void Pump() {
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
}

}  // namespace

int main(int argc, char** argv) {
  nv::test::UseHeadless();
  if (argc < 3) return 2;
  if (!strcmp(argv[1], "client")) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = "NvXprocClient";
    RegisterClass(&wc);
    HWND me = CreateWindowEx(0, "NvXprocClient", "client one", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    Say("me %lx\n", Hex(me));
    HWND h = FindWindow("PellionDebugWindow", nullptr);
    if (!h) {
      Say("nowindow\n");
      return 1;
    }
    char cls[64] = "";
    GetClassName(h, cls, sizeof cls);
    DWORD pid = 0;
    DWORD tid = GetWindowThreadProcessId(h, &pid);
    printf("found %s %lu %lu\n", cls, static_cast<unsigned long>(pid), static_cast<unsigned long>(tid));
    fflush(stdout);
    ATOM atom = GlobalAddAtom(argv[2]);
    Say("register %lu\n", static_cast<unsigned long>(SendMessage(h, kRegister, reinterpret_cast<WPARAM>(me), atom)));
    // Records of the sizes the receiver expects, each byte telling its record and place.
    const DWORD sizes[] = {506, 506, 1, 0};
    for (DWORD i = 0; i < 4; ++i) {
      std::vector<BYTE> rec(sizes[i]);
      for (DWORD j = 0; j < sizes[i]; ++j) rec[j] = static_cast<BYTE>(i * 7 + j);
      COPYDATASTRUCT cds{0x4C470000u + i, sizes[i], sizes[i] ? rec.data() : nullptr};
      LRESULT r = SendMessage(h, WM_COPYDATA, reinterpret_cast<WPARAM>(me), reinterpret_cast<LPARAM>(&cds));
      Say("record %lu %lu\n", i, static_cast<unsigned long>(r));
    }
    GlobalDeleteAtom(atom);
    Pump();
    return 0;
  }
  if (!strcmp(argv[1], "sink")) {
    WNDCLASS wc{};
    wc.lpfnWndProc = SinkProc;
    wc.lpszClassName = "NvXprocSink";
    RegisterClass(&wc);
    HWND me = CreateWindowEx(0, "NvXprocSink", "sink", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    Say("sink %lx\n", Hex(me));
    Pump();
    return 0;
  }
  if (!strcmp(argv[1], "sinks")) {
    WNDCLASS wc{};
    wc.lpfnWndProc = SinkProc;
    wc.lpszClassName = "NvXprocSink";
    RegisterClass(&wc);
    HWND one = CreateWindowEx(0, "NvXprocSink", "sink one", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HANDLE made = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HWND two = nullptr;
    std::thread second([&] {
      two = CreateWindowEx(0, "NvXprocSink", "sink two", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
      SetEvent(made);
      Pump();
      Say("two ended\n");
    });
    WaitForSingleObject(made, INFINITE);
    Say("sinks %lx %lx\n", Hex(one), Hex(two));
    second.detach();
    Pump();
    return 0;
  }
  if (!strcmp(argv[1], "find")) {
    Say("%lx\n", Hex(FindWindow(argv[2], nullptr)));
    return 0;
  }
  return 2;
}
