// A second process for the clipboard tests.
//   clip_helper read        prints the CF_TEXT on the clipboard
//   clip_helper write TEXT  puts TEXT on the clipboard
//   clip_helper hold        opens the clipboard, says "held", waits for a line, closes, says "closed"
#include <win32.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (!strcmp(argv[1], "read")) {
    if (!OpenClipboard(nullptr)) return 3;
    HANDLE h = GetClipboardData(CF_TEXT);
    const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
    printf("%s", p ? p : "<none>");
    if (h) GlobalUnlock(h);
    CloseClipboard();
    return 0;
  }
  if (!strcmp(argv[1], "write") && argc > 2) {
    HWND w = CreateWindowEx(0, "#32770", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!OpenClipboard(w) || !EmptyClipboard()) return 3;
    size_t n = strlen(argv[2]) + 1;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
    memcpy(GlobalLock(g), argv[2], n);
    GlobalUnlock(g);
    if (!SetClipboardData(CF_TEXT, g)) return 4;
    CloseClipboard();
    return 0;
  }
  if (!strcmp(argv[1], "hold")) {
    if (!OpenClipboard(nullptr)) return 3;
    printf("held\n");
    fflush(stdout);
    char line[16];
    if (!fgets(line, sizeof line, stdin)) return 5;
    CloseClipboard();
    printf("closed\n");
    fflush(stdout);
    return 0;
  }
  return 2;
}
