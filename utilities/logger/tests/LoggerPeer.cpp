// A second Logger-side process for the tests: it claims a per-instance
// profile, or opens a mailslot member and reports on its standard output what
// reaches it, one line each, until it is killed or remotely closed.
//
//   logger_peer profile <program>
//   logger_peer member <group> <sub-channel>
//   logger_peer editor          (a window of the editor link's class: "editor <line> <path>")
#include <win/atom.h>
#include <win/kernel.h>
#include <win/user.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "logger/AsyncGlobalComm.h"
#include "logger/ProfilePerInstance.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class PeerMember : public CAsyncGlobalComm {
 public:
  HWND main = nullptr;

 protected:
  void OnDataMessage(const BYTE* data, DWORD length, const std::string& senderId) override {
    std::string text(reinterpret_cast<const char*>(data), length);
    // A binary record (the editor link's) is reported in hexadecimal.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      std::string hex;
      char byte[4];
      for (unsigned char c : text) {
        std::snprintf(byte, sizeof byte, "%02X", c);
        hex += byte;
      }
      Say("bytes " + senderId + " " + hex);
      return;
    }
    Say("data " + senderId + " " + text);
    // "ping:<target>" asks the peer to ping someone and report the reply.
    if (text.rfind("ping:", 0) == 0) Ping(text.substr(5));
    if (text.rfind("text:", 0) == 0) SendText(senderId, text.substr(5).c_str());
  }
  void OnPingReply(const std::string& senderId) override { Say("pong " + senderId); }
  void OnText(const std::string& text, const std::string& senderId) override { Say("text " + senderId + " " + text); }
  HWND GetMainWindow() override { return main; }
};

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    Say("closed");
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// The editor's side of the editor link: the line in wParam, the path in a global atom.
LRESULT CALLBACK EditorProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 1) {
    char path[300] = "";
    UINT n = GlobalGetAtomName(static_cast<ATOM>(lp), path, sizeof path);
    Say("editor " + std::to_string(wp) + " " + std::string(path, n));
    return 1;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "profile") == 0) {
    CProfilePerInstance profile;
    Say("profile " + profile.Claim(argv[2], "Logger"));
    for (;;) pause();
  }
  if (argc >= 4 && std::strcmp(argv[1], "member") == 0) {
    WNDCLASS wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "LoggerPeerMain";
    RegisterClass(&wc);
    PeerMember member;
    member.main = CreateWindow("LoggerPeerMain", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!member.Open(argv[2], argv[3], 1)) {
      Say("refused");
      return 1;
    }
    Say("open " + member.GetSenderId());
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    member.Close();
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "editor") == 0) {
    WNDCLASS wc{};
    wc.lpfnWndProc = EditorProc;
    wc.lpszClassName = "KQMsdevAddinClass";
    RegisterClass(&wc);
    if (!CreateWindow("KQMsdevAddinClass", "editor", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr))
      return 1;
    Say("ready");
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    return 0;
  }
  std::fprintf(stderr, "usage: logger_peer profile <program> | member <group> <sub-channel> | editor\n");
  return 2;
}
