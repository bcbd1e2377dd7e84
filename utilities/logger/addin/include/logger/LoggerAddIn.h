// The add-in contract: the identifiers of the two add-in interfaces and of
// their type library, the interfaces themselves, and the library's type
// tables. An add-in package installs the library (loggeraddin_types.so) and
// registers it; the Logger serves its event sink's IDispatch from it, and the
// automation marshaller carries both interfaces to and from an add-in that
// runs as a program of its own. These values are published with every add-in
// ever built: never change one.
#pragma once

#include <com.h>

#define LOGGER_IID_ILoggerAddIn "{2CE7A1F2-83FF-4A85-90E1-950EDF11577B}"
#define LOGGER_IID_ILoggerAddInEvents "{2485489E-8FF7-41C2-9EC0-6FFC1A390DC9}"
#define LOGGER_LIBID_LoggerAddInLib "{E07DDB43-6BEB-4535-A016-0C99E685877C}"

// The add-in object. Slots 7 to 11, after IDispatch's.
struct ILoggerAddIn : public IDispatch {
  // Shows the add-in's own settings; S_OK when they changed.
  STDMETHOD(Setup)() = 0;
  // The port this object serves, right after it was made.
  STDMETHOD(SetPortId)(LONG portId) = 0;
  // The port is being deactivated (its sink was unadvised already).
  STDMETHOD(Stop)() = 0;
  // The port is active and its sink advised: events may flow.
  STDMETHOD(Start)() = 0;
  // A short status text for the port's display; S_OK when there is one.
  STDMETHOD(GetStatusText)(BSTR* pText) = 0;
};
NV_DECLARE_UUID(ILoggerAddIn, LOGGER_IID_ILoggerAddIn);

// The add-in's outgoing interface, which the Logger's event sink implements.
// Slots 7 to 16, after IDispatch's.
struct ILoggerAddInEvents : public IDispatch {
  STDMETHOD(OnLogEvent)(LONG reserved, LONG level, ULONG traceId, ULONG fileIndex, BSTR fileName, LONG line,
                        BSTR text, VARIANT arguments) = 0;
  STDMETHOD(AddSourcePath)(ULONG fileIndex, BSTR path) = 0;
  STDMETHOD(DefineTraceFormat)(ULONG traceId, BSTR format, ULONG fileIndex, BSTR fileName, SHORT line) = 0;
  STDMETHOD(SetTraceFlag)(SHORT value) = 0;
  // Two slots kept for later versions of the contract.
  STDMETHOD(Reserved1)(LONG value) = 0;
  STDMETHOD(Reserved2)(LONG first, LONG second) = 0;
  STDMETHOD(RefreshView)() = 0;
  STDMETHOD(ResetPort)() = 0;
  STDMETHOD(ForwardToView)(VARIANT names, VARIANT widths) = 0;
  STDMETHOD(DefineValueNames)(ULONG traceId, SHORT argIndex, VARIANT values) = 0;
};
NV_DECLARE_UUID(ILoggerAddInEvents, LOGGER_IID_ILoggerAddInEvents);

NV_DEFINE_GUID(IID_ILoggerAddIn, LOGGER_IID_ILoggerAddIn);
NV_DEFINE_GUID(IID_ILoggerAddInEvents, LOGGER_IID_ILoggerAddInEvents);
NV_DEFINE_GUID(LIBID_LoggerAddInLib, LOGGER_LIBID_LoggerAddInLib);

namespace logger {

// "LoggerAddInLib", version 1.0, with both interfaces.
extern const nv::com::TypeLibDesc kLoggerAddInLib;

}  // namespace logger
