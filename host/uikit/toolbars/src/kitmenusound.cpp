// The menu sound worker. A request is one number: a newer request replaces
// one the worker has not taken yet. The worker sleeps on an event between
// requests instead of polling, and takes each request with one exchange, so
// a request made while a sound plays is played next rather than lost.
#include "kitmenusound.h"

#include <win/assert.h>

#include <atomic>
#include <mutex>

#include "kitpopupmenu.h"

namespace {

// -2 no worker yet; 0 nothing to play; 1 and 2 a request; -1 the worker ends.
std::atomic<int> g_state{-2};
std::mutex g_startLock;
HANDLE g_wake = nullptr;
HANDLE g_thread = nullptr;

DWORD WINAPI MenuSoundThreadProc(LPVOID) {
  for (;;) {
    const int request = g_state.exchange(0);
    if (request == -1) {
      g_state.store(-1);
      ::PlaySound(nullptr, nullptr, SND_PURGE);
      return 0;
    }
    if (request == 1 || request == 2)
      ::PlaySound(request == 1 ? "MenuCommand" : "MenuPopup", nullptr, SND_ALIAS | SND_NOWAIT | SND_NODEFAULT);
    else
      ::WaitForSingleObject(g_wake, INFINITE);
  }
}

}  // namespace

void PlayMenuSound(int nSound) {
  if (!CKitPopupMenu::IsMenuSound()) return;
  int state = g_state.load();
  if (state != -2) {
    if (state == -1) return;  // the worker has been told to end
    g_state.store(nSound);
    if (nSound == -1) g_thread = nullptr;
    ::SetEvent(g_wake);
    return;
  }
  if (nSound == -1) return;
  std::lock_guard<std::mutex> lock(g_startLock);
  if (g_state.load() != -2) {
    g_state.store(nSound);
    ::SetEvent(g_wake);
    return;
  }
  NV_ASSERT(g_thread == nullptr, "one menu sound worker");
  if (!g_wake) g_wake = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
  if (!g_wake) return;
  g_state.store(nSound);
  DWORD id = 0;
  g_thread = ::CreateThread(nullptr, 0, MenuSoundThreadProc, nullptr, 0, &id);
  if (g_thread == nullptr || g_thread == INVALID_HANDLE_VALUE) {
    // The next request tries again.
    g_thread = nullptr;
    g_state.store(-2);
    return;
  }
  ::SetThreadPriority(g_thread, THREAD_PRIORITY_BELOW_NORMAL);
  ::SetEvent(g_wake);
}
