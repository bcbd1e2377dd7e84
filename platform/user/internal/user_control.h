// The user module's side of the platform's test library (<win/dialogtest.h>,
// <win/usertest.h>). This header is seen only by the user module and the
// test library: a program never answers its user's message boxes, drives its
// dialogs or changes the screen for the whole process itself.
#pragma once
#include <win/dialog.h>

#include <atomic>

// The slot through which the test library answers the process's message
// boxes, hears its sounds, sees its modal dialogs start, counts the closes a
// signal began and sets system metrics. A program leaves it empty.
struct NvUserHooks {
  // Answers a message box in place of the user; 0 when nobody does.
  int (*answerMessageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
  // A sound the process plays.
  void (*playSound)(const NvSoundEvent& sound);
  // A modal dialog starts its loop.
  void (*modalDialogStarts)(const NvModalDialog& dialog);
  // A signal began closing the process's windows.
  void (*signalCloseBegun)();
  // True with *value the system metric `index` set in place of the real one.
  bool (*systemMetric)(int index, int* value);
};

// What the test library still asks of the module itself. Each entry behaves
// as the test entry point of the same name.
struct NvUserControl {
  BOOL (*setMonitors)(int count, const RECT* monitors, const RECT* work);
  void (*resetSystemParameters)();
  BOOL (*getWindowSurface)(HWND hwnd, HBITMAP* bitmap, POINT* clientOrigin, POINT* windowOrigin);
  bool (*selectDisplay)(const char* name);
};

// The one name the module exports for the test library. The hooks are empty
// in a program; the test library fills them when it loads, and finds the
// module's controls beside them.
struct NvUserSlot : std::atomic<const NvUserHooks*> {
  const NvUserControl control;
};
NVAPI extern NvUserSlot NvUserHooksSlot;

// The module's side of the controls, in its sources.
namespace nv::user::control {
BOOL SetMonitors(int count, const RECT* monitors, const RECT* work);
void ResetSystemParameters();
BOOL GetWindowSurface(HWND hwnd, HBITMAP* bitmap, POINT* clientOrigin, POINT* windowOrigin);
bool SelectDisplay(const char* name);
}  // namespace nv::user::control
