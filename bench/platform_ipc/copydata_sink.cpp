// The receiving process of the cross-process benchmarks: one window that
// answers each WM_COPYDATA block with its size, and never answers WM_USER
// (it says "blocking" and waits to be killed), until it is closed.
#include <win32.h>
#include <win/displaytest.h>

#include <unistd.h>

#include <cstdio>

namespace {

LRESULT CALLBACK SinkProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) return static_cast<LRESULT>(reinterpret_cast<COPYDATASTRUCT*>(lp)->cbData);
  if (msg == WM_USER) {
    printf("blocking\n");
    fflush(stdout);
    for (;;) pause();
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

int main() {
  nv::test::UseHeadless();
  WNDCLASS wc{};
  wc.lpfnWndProc = SinkProc;
  wc.lpszClassName = "NvBenchSink";
  RegisterClass(&wc);
  HWND h = CreateWindowEx(0, "NvBenchSink", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  printf("%lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(h)));
  fflush(stdout);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
  return 0;
}
