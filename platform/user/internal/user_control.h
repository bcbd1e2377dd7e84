// The controls of the user module that the platform's test library offers
// to tests (<win/dialogtest.h>, <win/usertest.h>): the answerer of the
// process's message boxes, the sink of its sounds, the hook its modal dialogs
// call, the system metrics and monitors, the count of closes begun by a
// signal, the windows' surfaces and the choice of the display backend. This header is seen only by the user module and the test library: a
// program never answers its user's message boxes, drives its dialogs or
// changes the screen for the whole process itself.
#pragma once
#include <win/dialog.h>

// Each entry behaves as the test entry point of the same name.
struct NvUserControl {
  void (*setMessageBoxAnswerer)(NVMSGBOXANSWERER answerer, void* ctx);
  void (*setSoundSink)(NVSOUNDSINK sink, void* ctx);
  void (*setModalDialogHook)(NVMODALDIALOGHOOK hook, void* ctx);
  BOOL (*setSystemMetric)(int nIndex, int value);
  BOOL (*setMonitors)(int count, const RECT* monitors, const RECT* work);
  void (*resetSystemParameters)();
  DWORD (*signalClosesBegun)();
  BOOL (*getWindowSurface)(HWND hwnd, HBITMAP* bitmap, POINT* clientOrigin, POINT* windowOrigin);
  bool (*selectDisplay)(const char* name);
};

NVAPI const NvUserControl& NvUserInternalControl();

// The module's side of the controls, in its sources.
namespace nv::user::control {
void SetMessageBoxAnswerer(NVMSGBOXANSWERER answerer, void* ctx);
void SetSoundSink(NVSOUNDSINK sink, void* ctx);
void SetModalDialogHook(NVMODALDIALOGHOOK hook, void* ctx);
BOOL SetSystemMetric(int nIndex, int value);
BOOL SetMonitors(int count, const RECT* monitors, const RECT* work);
void ResetSystemParameters();
DWORD SignalClosesBegun();
BOOL GetWindowSurface(HWND hwnd, HBITMAP* bitmap, POINT* clientOrigin, POINT* windowOrigin);
bool SelectDisplay(const char* name);
}  // namespace nv::user::control
