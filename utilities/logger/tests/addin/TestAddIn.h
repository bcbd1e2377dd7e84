// The test add-ins' identifiers and the registry values through which a test
// steers them (the add-ins read them at each call, so a test changes them
// between calls; a local-server add-in shares the registry with the test).
#pragma once

#include <com.h>

// The add-in built as a shared object and as a program of its own.
#define LOGGER_TEST_CLSID_INPROC "{5E9ADBE6-FDDB-4EE4-BCC7-B288E6C88FC9}"
#define LOGGER_TEST_CLSID_LOCAL "{9EA081E3-9E61-4028-A65F-381A3C2363E2}"
#define LOGGER_TEST_PROGID_INPROC "NvLoggerTest.AddIn"
#define LOGGER_TEST_PROGID_LOCAL "NvLoggerTest.AddInServer"

NV_DEFINE_GUID(CLSID_LoggerTestAddIn, LOGGER_TEST_CLSID_INPROC);
NV_DEFINE_GUID(CLSID_LoggerTestAddInServer, LOGGER_TEST_CLSID_LOCAL);

// Under HKEY_CURRENT_USER.
#define LOGGER_TEST_CONTROL_KEY "Software\\NorvaleTest\\LoggerAddIn"
// "Log": the file each call of an add-in is appended to, a line per call:
//   <call> <port number> <process id> <thread id> [result]
// "Fail": the step that fails: "Create" (the object cannot be made), "AddIn"
//   (it offers no ILoggerAddIn), "SetPortId", "Advise" (it has no connection
//   points), "Start".
// "Setup": what Setup does: "" (answers S_OK), "unchanged" (S_FALSE), "fire"
//   (every sink call, through the vtable), "dispatch" (the same through
//   IDispatch::Invoke), "reset" (ResetPort), "wait" (posts
//   LOGGER_TEST_SETUP_MESSAGE to the window "Window" names and waits for the
//   named event LOGGER_TEST_SETUP_EVENT).
// "Status": the status text; without it GetStatusText answers S_FALSE.
// "OnStart": what Start does besides answering: "names" fires a trace format
//   whose value is named (LOGGER_TEST_NAMED_TEXT) and one event of it, as an
//   add-in that starts logging at once does.
#define LOGGER_TEST_SETUP_MESSAGE (0x0400 + 500)
#define LOGGER_TEST_SETUP_EVENT "NvLoggerTestAddIn-SetupSeen"
// The event "OnStart" = "names" fires, as the Logger shows it: with the value's
// name, and raw while Ctrl and Shift are held.
#define LOGGER_TEST_NAMED_TEXT "link state ready"
#define LOGGER_TEST_RAW_TEXT "link state [0x0005]"
