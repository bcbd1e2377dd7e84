// Access to the resources of the current module, used by the MFC-style
// classes. The current resource module is the program until module states
// let a shared object name its own.
#pragma once

#include <mfc/cstring.h>

namespace nv::mfc {

// The string resource nID of the current module; false when there is none.
bool LoadStringResource(UINT nID, CString& rString);

}  // namespace nv::mfc
