// The user module's test support (<win/dialogtest.h>, <win/usertest.h>): the
// answerer of the process's message boxes, the sink of its sounds, the hook
// its modal dialogs call, the count of closes a signal began and the system
// metrics tests set, which the module reaches through its hook slot, filled
// when this library loads; and the entry points that ask the module itself
// (monitors, window surfaces, the display backend).
#include <win/dialogtest.h>
#include <win/kernel.h>
#include <win/usertest.h>

#include <atomic>
#include <map>
#include <mutex>

#include "user_control.h"

namespace {

struct Installed {
  std::mutex m;
  NVMSGBOXANSWERER answerer = nullptr;
  void* answererCtx = nullptr;
  NVSOUNDSINK sink = nullptr;
  void* sinkCtx = nullptr;
  NVMODALDIALOGHOOK modalHook = nullptr;
  void* modalHookCtx = nullptr;
};

Installed& I() {
  static auto* i = new Installed;
  return *i;
}

std::atomic<DWORD> g_closesBegun{0};

int AnswerMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  NVMSGBOXANSWERER answerer;
  void* ctx;
  {
    std::lock_guard<std::mutex> l(I().m);
    answerer = I().answerer;
    ctx = I().answererCtx;
  }
  return answerer ? answerer(ctx, owner, text, caption, type) : 0;
}

void PlaySound(const NvSoundEvent& sound) {
  NVSOUNDSINK sink;
  void* ctx;
  {
    std::lock_guard<std::mutex> l(I().m);
    sink = I().sink;
    ctx = I().sinkCtx;
  }
  if (sink) sink(ctx, &sound);
}

void ModalDialogStarts(const NvModalDialog& dialog) {
  NVMODALDIALOGHOOK hook;
  void* ctx;
  {
    std::lock_guard<std::mutex> l(I().m);
    hook = I().modalHook;
    ctx = I().modalHookCtx;
  }
  if (hook) hook(ctx, &dialog);
}

void SignalCloseBegun() { g_closesBegun.fetch_add(1); }

// The system metrics set in place of the real ones.
std::mutex g_metricsMutex;
std::map<int, int>& Metrics() {
  static auto* m = new std::map<int, int>;
  return *m;
}

bool SystemMetric(int index, int* value) {
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  auto it = Metrics().find(index);
  if (it == Metrics().end()) return false;
  *value = it->second;
  return true;
}

constexpr NvUserHooks kHooks{&AnswerMessageBox, &PlaySound, &ModalDialogStarts, &SignalCloseBegun, &SystemMetric};
[[maybe_unused]] const bool g_installed = (NvUserHooksSlot.store(&kHooks, std::memory_order_release), true);

}  // namespace

extern "C" {

void WINAPI NvSetMessageBoxAnswerer(NVMSGBOXANSWERER answerer, void* ctx) {
  std::lock_guard<std::mutex> l(I().m);
  I().answerer = answerer;
  I().answererCtx = ctx;
}

void WINAPI NvSetSoundSink(NVSOUNDSINK sink, void* ctx) {
  std::lock_guard<std::mutex> l(I().m);
  I().sink = sink;
  I().sinkCtx = ctx;
}

void WINAPI NvSetModalDialogHook(NVMODALDIALOGHOOK hook, void* ctx) {
  std::lock_guard<std::mutex> l(I().m);
  I().modalHook = hook;
  I().modalHookCtx = ctx;
}

DWORD WINAPI NvSignalClosesBegun(void) { return g_closesBegun.load(); }

BOOL WINAPI NvUserSetSystemMetric(int nIndex, int value) {
  if (nIndex < 0 || nIndex >= NV_SM_COUNT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_metricsMutex);
  Metrics()[nIndex] = value;
  return TRUE;
}

BOOL WINAPI NvUserSetMonitors(int count, const RECT* monitors, const RECT* work) {
  return NvUserHooksSlot.control.setMonitors(count, monitors, work);
}

void WINAPI NvUserResetSystemParameters() {
  {
    std::lock_guard<std::mutex> lock(g_metricsMutex);
    Metrics().clear();
  }
  NvUserHooksSlot.control.resetSystemParameters();
}

BOOL WINAPI NvUserGetWindowSurface(HWND hwnd, HBITMAP* bitmap, POINT* clientOrigin, POINT* windowOrigin) {
  return NvUserHooksSlot.control.getWindowSurface(hwnd, bitmap, clientOrigin, windowOrigin);
}

}  // extern "C"

bool nv::display::Select(const char* name) { return NvUserHooksSlot.control.selectDisplay(name); }
