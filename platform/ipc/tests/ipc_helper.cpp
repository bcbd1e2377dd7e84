// A second process for the cross-process tests: takes or inspects a named
// object or an open file as told on its command line, reports on stdout, and
// then either exits or waits to be killed.
#include <win/atom.h>
#include <win/kernel.h>
#include <win/mailslot.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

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
  if (!strcmp(cmd, "atom-add")) {
    ATOM a = GlobalAddAtom(name);
    printf("%u\n", a);
    return 0;
  }
  if (!strcmp(cmd, "hold-slot")) {
    // Holds the slot and reports every message it reads, one per line.
    HANDLE h = CreateMailslot(name, 0, MAILSLOT_WAIT_FOREVER, nullptr);
    Say(h != INVALID_HANDLE_VALUE ? "ready" : GetLastError() == ERROR_ALREADY_EXISTS ? "exists" : "failed");
    if (h == INVALID_HANDLE_VALUE) return 1;
    for (;;) {
      char buf[70000];
      DWORD got = 0;
      if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
        Say("read failed");
        return 1;
      }
      printf("got %s\n", std::string(buf, got).c_str());
      fflush(stdout);
    }
  }
  return 2;
}
