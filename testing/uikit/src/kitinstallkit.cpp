// Compiled into every program that takes the whole kit: such a program
// starts as one of the framework's programs does, with every area's needs
// filled once (KitInstall), before its first test. A test that replaces one
// (a fake usage counter) puts back what it found.
#include "kitinstall.h"

namespace {
[[maybe_unused]] const bool g_installed = (KitInstall(), true);
}  // namespace
