// Opens the port named on the command line and reports how that went:
// exit 0 opened, 1 refused as in use, 2 any other failure.
#include <win/comm.h>
#include <win/kernel.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HANDLE h =
      CreateFile(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    fprintf(stderr, "open %s: error %u\n", argv[1], static_cast<unsigned>(e));
    return e == ERROR_ACCESS_DENIED ? 1 : 2;
  }
  CloseHandle(h);
  return 0;
}
