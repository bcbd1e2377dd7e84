// The serial module's controls for the platform's test library.
#include "serial_control.h"

// Hands out one constant table of functions that drive the port map, the fake lines and the
// pseudo-terminal pairs; entries are matched by position, so their order must follow
// NvSerialControl's fields.
const NvSerialControl& NvSerialInternalControl() {
  using namespace nv::serial::control;
  static constexpr NvSerialControl kControl{
      &ComPortMapSet,       &ComPortMapClear,        &ComPortSetDiscoveryRoot, &FakeLineCreate,
      &FakeLineDelete,      &FakeLineFeed,           &FakeLineTakeOutput,      &FakeLineSetModemStatus,
      &FakeLineInjectErrors, &FakeLineGetChanges,    &FakeLineClearChanges,    &FakeLineGetLines,
      &FakeLineGetState,    &FakeLineIsOpen,         &PtyPairCreate,           &PtyPairClose,
  };
  return kControl;
}
