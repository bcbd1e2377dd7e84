// A program for the headless notice test: shows a main window twice over
// (and a menu-like pop-up) with `window`, or makes only hidden windows with
// `hidden`, prints its process id and ends.
#include <win/user.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "NvShowHelper";
  RegisterClass(&wc);
  const bool show = strcmp(argv[1], "window") == 0;
  HWND popup = CreateWindowEx(WS_EX_TOOLWINDOW, "NvShowHelper", "", WS_POPUP | WS_BORDER, 10, 10, 50, 50, nullptr,
                              nullptr, nullptr, nullptr);
  HWND main = CreateWindowEx(0, "NvShowHelper", "helper", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
  if (!popup || !main) return 3;
  if (show) {
    ShowWindow(popup, SW_SHOWNA);
    ShowWindow(main, SW_SHOW);
    ShowWindow(main, SW_HIDE);
    ShowWindow(main, SW_SHOW);
  }
  printf("%ld\n", static_cast<long>(getpid()));
  fflush(stdout);
  DestroyWindow(main);
  DestroyWindow(popup);
  return 0;
}
