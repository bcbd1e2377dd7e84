// The add-in type library as a file of its own. Add-in packages link it and
// register it as the library's file, so any process (the Logger, an add-in
// server) reaches the description through the registry alone.
#include "logger/LoggerAddIn.h"

namespace {

nv::com::TypeLibRegistration g_addInLib(logger::kLoggerAddInLib);

}  // namespace

// Referenced by each add-in so that the linker keeps the library as a needed
// object: loaded with the add-in, the description registers in its process.
extern "C" __attribute__((visibility("default"))) int LoggerAddInTypesLinked() { return 1; }
