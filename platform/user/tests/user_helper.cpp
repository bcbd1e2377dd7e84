// A second process of the test session: makes windows and prints their handles.
#include <win/displaytest.h>
#include <win/user.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  nv::test::UseHeadless();
  if (argc > 1 && strcmp(argv[1], "handles") == 0) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "NvHelper";
    RegisterClass(&wc);
    for (int i = 0; i < 5; ++i) {
      HWND h = CreateWindowEx(0, "NvHelper", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
      if (!h) return 1;
      printf("%lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(h)));
    }
    return 0;
  }
  return 2;
}
