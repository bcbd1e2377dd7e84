// The core module's locale entry points for tests, over its control hook.
#include <win/localetest.h>

#include "core_control.h"

namespace nv {

const LocaleTable* BuiltinLocale(const char* name) { return NvCoreInternalControl().builtinLocale(name); }
void SetLocaleTable(const LocaleTable& table) { NvCoreInternalControl().setLocaleTable(table); }

}  // namespace nv
