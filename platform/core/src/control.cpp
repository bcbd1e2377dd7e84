// The core module's controls for the platform's test library.
#include "core_control.h"

const NvCoreControl& NvCoreInternalControl() {
  using namespace nv::core::control;
  static constexpr NvCoreControl kControl{
      &ClockSetManual,    &ClockAdvance,             &ClockSetTicks,  &ClockSetSystemTime,
      &ClockTimedWaiters, &ClockWaitForTimedWaiters, &BuiltinLocale,  &SetLocaleTable,
  };
  return kControl;
}
