// The controls of the core module that the platform's test library offers to
// tests (<win/testing.h>, <win/localetest.h>): the manual clock and the
// locale table in use. This header is seen only by the core module and the
// test library: a program never stops or moves the clock its process shares,
// nor changes its user's locale behind the user's back.
#pragma once
#include <win/types.h>

namespace nv {
struct LocaleTable;
}

// Each entry behaves as the test entry point of the same name.
struct NvCoreControl {
  void (*clockSetManual)(BOOL manual);
  void (*clockAdvance)(ULONGLONG milliseconds);
  void (*clockSetTicks)(ULONGLONG milliseconds);
  void (*clockSetSystemTime)(const FILETIME* utc);
  DWORD (*clockTimedWaiters)();
  BOOL (*clockWaitForTimedWaiters)(DWORD count, DWORD realTimeoutMs);
  const nv::LocaleTable* (*builtinLocale)(const char* name);
  void (*setLocaleTable)(const nv::LocaleTable& table);
};

NVAPI const NvCoreControl& NvCoreInternalControl();

// The module's side of the controls, in its sources.
namespace nv::core::control {
void ClockSetManual(BOOL manual);
void ClockAdvance(ULONGLONG milliseconds);
void ClockSetTicks(ULONGLONG milliseconds);
void ClockSetSystemTime(const FILETIME* utc);
DWORD ClockTimedWaiters();
BOOL ClockWaitForTimedWaiters(DWORD count, DWORD realTimeoutMs);
const LocaleTable* BuiltinLocale(const char* name);
void SetLocaleTable(const LocaleTable& table);
}  // namespace nv::core::control
