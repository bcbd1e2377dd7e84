// The framework's own strings (untitled, filters, save prompts), from the
// program's resources when it carries them, else in English.
#pragma once

#include <mfc/cstring.h>

namespace nv::mfc {

CString FrameworkString(UINT nID);

}  // namespace nv::mfc
