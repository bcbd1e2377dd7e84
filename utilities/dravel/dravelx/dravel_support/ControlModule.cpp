/*
 * Runs a module's registration or removal steps in a fixed order; a failed type library or class
 * step ends the run with its own error, so later steps never start.
 */
#include "dravel_support/ControlModule.h"

#include <com.h>

namespace dravel_support {

HRESULT RegisterControlModule(const ControlModuleSteps& steps) {
  if (!steps.registerTypeLib()) return SELFREG_E_TYPELIB;
  if (!steps.updateClasses(TRUE)) return SELFREG_E_CLASS;
  steps.registerCategory();
  return steps.atlTypeLib(TRUE);
}

HRESULT UnregisterControlModule(const ControlModuleSteps& steps) {
  if (!steps.unregisterTypeLib()) return SELFREG_E_TYPELIB;
  if (!steps.updateClasses(FALSE)) return SELFREG_E_CLASS;
  steps.atlTypeLib(FALSE);
  return S_OK;
}

}  // namespace dravel_support
