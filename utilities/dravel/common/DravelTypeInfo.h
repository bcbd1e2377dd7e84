// Type tables of the transport interfaces and the three type libraries.
// Each server keeps a TypeLibRegistration of its own library, so the
// description lives in the server's module and registers under its path.
#pragma once

#include "DravelInterfaces.h"

namespace dravel {

extern const nv::com::InterfaceDesc kIDravelCommDesc;
extern const nv::com::InterfaceDesc kIDravelCommEventsDesc;
extern const nv::com::InterfaceDesc kIEnumDravelPortsDesc;
extern const nv::com::InterfaceDesc kIDravelChainDesc;
extern const nv::com::InterfaceDesc kIDravelManagerDesc;
extern const nv::com::InterfaceDesc kIDravelManagerEventsDesc;

// KQSERIALPORTLib, "Dravel KqSerialPort 1.0".
extern const nv::com::TypeLibDesc kKqSerialPortLib;
// CHAINLib, "Chain 1.0 Type Library".
extern const nv::com::TypeLibDesc kChainLib;
// DRAVELMANAGERLib, "DravelManager 1.0 Type Library".
extern const nv::com::TypeLibDesc kDravelManagerLib;

}  // namespace dravel
