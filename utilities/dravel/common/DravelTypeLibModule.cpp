// The type libraries of the two local servers, in a shared object of their
// own. A program cannot be loaded into another process, so the servers
// register this file as their libraries' file: any client reaches the
// description of every registered interface through the registry alone,
// without carrying a copy of it.
#include "DravelTypeInfo.h"

namespace {

nv::com::TypeLibRegistration g_serialLib(dravel::kKqSerialPortLib);
nv::com::TypeLibRegistration g_managerLib(dravel::kDravelManagerLib);

}  // namespace

// Referenced by each server so that the linker keeps the library as a needed
// object of the program: loaded with it, its libraries register in the server.
extern "C" __attribute__((visibility("default"))) int DravelTypeLibLinked() { return 1; }
