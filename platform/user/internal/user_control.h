// The controls of the user module that the platform's test library offers
// to tests (<win/dialogtest.h>): the answerer of the process's message boxes
// and the sink of its sounds. This header is seen only by the user module and
// the test library: a program never answers its user's message boxes itself.
#pragma once
#include <win/dialog.h>

// Each entry behaves as the test entry point of the same name.
struct NvUserControl {
  void (*setMessageBoxAnswerer)(NVMSGBOXANSWERER answerer, void* ctx);
  void (*setSoundSink)(NVSOUNDSINK sink, void* ctx);
};

NVAPI const NvUserControl& NvUserInternalControl();
