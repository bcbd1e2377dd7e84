// The user module's hook slot, with its controls for the platform's test
// library.
#include "user_control.h"

using namespace nv::user::control;

NvUserSlot NvUserHooksSlot{{nullptr}, {&SetMonitors, &ResetSystemParameters, &GetWindowSurface, &SelectDisplay}};
