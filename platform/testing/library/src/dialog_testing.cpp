// The user module's test support for dialogs (<win/dialogtest.h>) and the
// count of closes a signal began (<win/usertest.h>): the answerer of the
// process's message boxes, the sink of its sounds and the hook its modal
// dialogs call. The module reaches them through its hook slot, which this
// library fills when it loads.
#include <win/dialogtest.h>
#include <win/usertest.h>

#include <atomic>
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

constexpr NvUserHooks kHooks{&AnswerMessageBox, &PlaySound, &ModalDialogStarts, &SignalCloseBegun};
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

}  // extern "C"
