#include "resources.h"

namespace nv_mfc {

bool LoadStringResource(UINT, CString&) { return false; }

}  // namespace nv_mfc
