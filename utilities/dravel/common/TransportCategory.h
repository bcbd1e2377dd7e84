// Registration of the transport component category.
#pragma once

#include "DravelIds.h"

namespace dravel {

// Registers TransportCategory with its description for the user's default
// locale through the standard categories manager; returns its result.
HRESULT RegisterTransportCategory();

}  // namespace dravel
