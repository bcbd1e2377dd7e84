// A second process for the cross-process tests: takes or inspects a named
// object or an open file as told on its command line, reports on stdout, and
// then either exits or waits to be killed.
#include <win/kernel.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

static void Say(const char* text) {
  printf("%s\n", text);
  fflush(stdout);
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* cmd = argv[1];
  const char* name = argv[2];
  if (!strcmp(cmd, "hold-mutex")) {
    HANDLE m = CreateMutex(nullptr, FALSE, name);
    DWORD r = WaitForSingleObject(m, INFINITE);
    Say(r == WAIT_OBJECT_0 ? "ready" : "failed");
    for (;;) pause();
  }
  if (!strcmp(cmd, "hold-event")) {
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, name);
    SetEvent(e);
    Say(e ? "ready" : "failed");
    for (;;) pause();
  }
  if (!strcmp(cmd, "check-event")) {
    HANDLE e = OpenEvent(SYNCHRONIZE, FALSE, name);
    Say(!e ? "none" : WaitForSingleObject(e, 0) == WAIT_OBJECT_0 ? "set" : "unset");
    return 0;
  }
  if (!strcmp(cmd, "wait-event")) {
    HANDLE e = OpenEvent(SYNCHRONIZE, FALSE, name);
    Say(e ? "ready" : "none");
    Say(WaitForSingleObject(e, 20000) == WAIT_OBJECT_0 ? "signalled" : "timeout");
    return 0;
  }
  if (!strcmp(cmd, "open-file")) {
    HANDLE h = CreateFile(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    Say(h != INVALID_HANDLE_VALUE ? "ready" : "failed");
    for (;;) pause();
  }
  return 2;
}
