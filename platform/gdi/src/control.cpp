// The gdi module's hook slot, with its controls for the platform's test
// library.
#include "gdi_control.h"

using namespace nv::gdi::control;

NvGdiSlot NvGdiHooksSlot{{nullptr}, {&ObjectCount, &AttachRecorder, &CreateRecordingDC}};
