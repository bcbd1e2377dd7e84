// The user module's test entry points, over its control hook.
#include <win/dialogtest.h>

#include "user_control.h"

extern "C" {

void WINAPI NvSetMessageBoxAnswerer(NVMSGBOXANSWERER answerer, void* ctx) {
  NvUserInternalControl().setMessageBoxAnswerer(answerer, ctx);
}

void WINAPI NvSetSoundSink(NVSOUNDSINK sink, void* ctx) { NvUserInternalControl().setSoundSink(sink, ctx); }

void WINAPI NvSetModalDialogHook(NVMODALDIALOGHOOK hook, void* ctx) {
  NvUserInternalControl().setModalDialogHook(hook, ctx);
}

}  // extern "C"
