#include "resources.h"

#include <win/kernel.h>

namespace nv::mfc {

bool LoadStringResource(UINT nID, CString& rString) {
  std::string text;
  if (!NvLoadString(nullptr, nID, text)) return false;
  rString = text.c_str();
  return true;
}

}  // namespace nv::mfc
