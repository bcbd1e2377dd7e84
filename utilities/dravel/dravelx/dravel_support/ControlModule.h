// The registration order of a control module, apart from the module so that
// it can be driven with any step failing.
#pragma once

#include <win/types.h>

#include <functional>

namespace dravel_support {

struct ControlModuleSteps {
  // The type library from the module's type tables (register, unregister).
  std::function<BOOL()> registerTypeLib;
  std::function<BOOL()> unregisterTypeLib;
  // Every class factory of the module writes (TRUE) or removes its class.
  std::function<BOOL(BOOL)> updateClasses;
  // The transport category; its result never decides the registration.
  std::function<HRESULT()> registerCategory;
  // The type library once more through the ATL module, under the module's file.
  std::function<HRESULT(BOOL)> atlTypeLib;
};

// Type library, classes, category, the ATL type library: SELFREG_E_TYPELIB or
// SELFREG_E_CLASS when one of the first two fails, else the last step's result.
HRESULT RegisterControlModule(const ControlModuleSteps& steps);
// Type library, classes, the ATL type library (its result ignored). The
// category stays: other modules and the transports use it.
HRESULT UnregisterControlModule(const ControlModuleSteps& steps);

}  // namespace dravel_support
