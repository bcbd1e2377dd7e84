// The com module's hook slot, with its controls for the platform's test
// library.
#include "com_control.h"

using namespace nv::com::control;

NvComSlot NvComHooksSlot{{nullptr}, {&ProxyUsesLane, &ProxyDoorbells, &ProxyDoorbellsWaiting}};
