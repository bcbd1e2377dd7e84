// Test support of the locale tables: the built-in tables by name, and the
// table the process writes its dates and times from. In the test library
// nvplatform_testing, which only tests and test kits link.
#pragma once
#include <win/locale.h>

namespace nv {

// A built-in table by name ("en-US", "de-DE"; also "de_DE.UTF-8"), or null.
NVAPI const LocaleTable* BuiltinLocale(const char* name);
// Installs a table (copied; earlier copies stay valid for readers).
NVAPI void SetLocaleTable(const LocaleTable& table);

}  // namespace nv
