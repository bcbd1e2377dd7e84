#include "resources.h"

#include <win/kernel.h>

namespace nv::mfc {

bool LoadStringResource(UINT nID, CString& rString) {
  std::string text;
  // A shared object's code reads its own strings (ModuleResource is null for the program).
  if (!NvLoadString(ModuleResource(), nID, text)) return false;
  rString = text.c_str();
  return true;
}

}  // namespace nv::mfc
