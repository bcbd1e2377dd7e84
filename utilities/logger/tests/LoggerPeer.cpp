// A second Logger-side process for the tests: it claims a per-instance
// profile, or opens a mailslot member and reports on its standard output what
// reaches it, one line each, until it is killed or remotely closed.
//
//   logger_peer profile <program>
//   logger_peer member <group> <sub-channel>
#include <win/kernel.h>
#include <win/user.h>

#include <unistd.h>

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
  std::fprintf(stderr, "usage: logger_peer profile <program> | member <group> <sub-channel>\n");
  return 2;
}
