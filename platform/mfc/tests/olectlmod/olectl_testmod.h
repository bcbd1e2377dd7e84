// What the test control module and its hosts share: class ids, dispatch ids,
// resource ids and the module's diagnostic entry points.
#pragma once

#include <com.h>

NV_DEFINE_GUID(LIBID_NvTestCtlLib, "8C41D7A0-2F61-4B5E-A0C3-6E1F0B9D2A41");
NV_DEFINE_GUID(CLSID_NvTestCtl, "8C41D7A1-2F61-4B5E-A0C3-6E1F0B9D2A41");
NV_DEFINE_GUID(DIID_DNvTestCtl, "8C41D7A2-2F61-4B5E-A0C3-6E1F0B9D2A41");
NV_DEFINE_GUID(DIID_DNvTestCtlEvents, "8C41D7A3-2F61-4B5E-A0C3-6E1F0B9D2A41");
NV_DEFINE_GUID(CLSID_NvTestCtlPage, "8C41D7A4-2F61-4B5E-A0C3-6E1F0B9D2A41");

#define NVTESTCTL_PROGID "NvTest.TestCtl.1"
#define NVTESTCTL_MISC 132241

// Dispatch ids.
#define DISPID_TESTCTL_CAPTION 1
#define DISPID_TESTCTL_LEVEL 2
#define DISPID_TESTCTL_ADD 3
#define DISPID_TESTCTL_DESCRIBE 4
#define DISPID_TESTCTL_RUN 5
#define EVENTID_TESTCTL_DONE 1
#define EVENTID_TESTCTL_DATA 2
#define EVENTID_TESTCTL_COUNT 3

// Run's modes.
#define TESTCTL_RUN_EVENTS 0  // Data, Count, Done in turn
#define TESTCTL_RUN_THREAD 1  // a module thread loads string 200; Done carries it
#define TESTCTL_RUN_DIALOG 2  // the module's dialog 200 opens (hidden); Done carries its caption

#include "olectl_testmod_ids.h"

// Sent by the host to the module's dialog: loads string 200 there and
// answers its length (the text goes to the dialog's item IDC_MODULE_TEXT).
#define WM_TESTCTL_LOADTEXT (WM_APP + 10)
