// The port-name enumerator handed out by IDravelComm::EnumPorts.
#pragma once

#include "DravelInterfaces.h"

#include <string>
#include <vector>

namespace dravel {

// A new enumerator over copies of the names, positioned at the first one.
HRESULT CreatePortEnumerator(const std::vector<std::string>& names, IEnumDravelPorts** ppEnum);

}  // namespace dravel
