/*
 * Describes the two add-in interfaces as constant tables and joins them into one type library
 * description. Member rows feed the interface descriptions, a pointer list gathers those, and the
 * library entry at the end refers to the list. The rows repeat by hand what the header declares,
 * so a changed method signature must be changed in both places.
 */
#include "logger/LoggerAddIn.h"

namespace logger {

namespace {

using nv::com::CoClassDesc;
using nv::com::InterfaceDesc;
using nv::com::MemberDesc;
using nv::com::TypeLibDesc;

// Ids follow the declaration order, six below the vtable slot: Stop has id 3 and slot 9.
const MemberDesc kAddInMembers[] = {
    NV_METHOD(ILoggerAddIn, Setup, 1, "", "method Setup"),
    NV_METHOD(ILoggerAddIn, SetPortId, 2, "portId", "method SetPortId"),
    NV_METHOD(ILoggerAddIn, Stop, 3, "", "method Stop"),
    NV_METHOD(ILoggerAddIn, Start, 4, "", "method Start"),
    NV_METHOD(ILoggerAddIn, GetStatusText, 5, "pText", "method GetStatusText"),
};

// The reserved rows hold ids 5 and 6, which keeps RefreshView at id 7 and slot 13.
const MemberDesc kEventMembers[] = {
    NV_METHOD(ILoggerAddInEvents, OnLogEvent, 1, "reserved,level,traceId,fileIndex,fileName,line,text,arguments",
              "method OnLogEvent"),
    NV_METHOD(ILoggerAddInEvents, AddSourcePath, 2, "fileIndex,path", "method AddSourcePath"),
    NV_METHOD(ILoggerAddInEvents, DefineTraceFormat, 3, "traceId,format,fileIndex,fileName,line",
              "method DefineTraceFormat"),
    NV_METHOD(ILoggerAddInEvents, SetTraceFlag, 4, "value", "method SetTraceFlag"),
    NV_METHOD(ILoggerAddInEvents, Reserved1, 5, "value", "reserved"),
    NV_METHOD(ILoggerAddInEvents, Reserved2, 6, "first,second", "reserved"),
    NV_METHOD(ILoggerAddInEvents, RefreshView, 7, "", "method RefreshView"),
    NV_METHOD(ILoggerAddInEvents, ResetPort, 8, "", "method ResetPort"),
    NV_METHOD(ILoggerAddInEvents, ForwardToView, 9, "names,widths", "method ForwardToView"),
    NV_METHOD(ILoggerAddInEvents, DefineValueNames, 10, "traceId,argIndex,values", "method DefineValueNames"),
};

// Dual: callable through the vtable and through IDispatch, with argument types the automation
// marshaller can carry.
constexpr WORD kDualFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

}  // namespace

const InterfaceDesc kILoggerAddInDesc = {&IID_ILoggerAddIn, "ILoggerAddIn", "ILoggerAddIn Interface",
                                         TKIND_INTERFACE, kDualFlags, kAddInMembers, _countof(kAddInMembers)};
const InterfaceDesc kILoggerAddInEventsDesc = {&IID_ILoggerAddInEvents, "ILoggerAddInEvents",
                                               "ILoggerAddInEvents Interface", TKIND_INTERFACE, kDualFlags,
                                               kEventMembers, _countof(kEventMembers)};

namespace {
const InterfaceDesc* const kInterfaces[] = {&kILoggerAddInDesc, &kILoggerAddInEventsDesc};
}  // namespace

// The header's extern declaration gives this constant external linkage; without it, a const here
// would be invisible to the module that registers the library.
const TypeLibDesc kLoggerAddInLib = {&LIBID_LoggerAddInLib, "LoggerAddInLib", "Logger Add-In 1.0 Type Library",
                                     nullptr, 1, 0, 0, 0, kInterfaces, _countof(kInterfaces), nullptr, 0};

}  // namespace logger
