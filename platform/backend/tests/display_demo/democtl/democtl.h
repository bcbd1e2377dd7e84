// What the demo and its greeter control share: class ids and dispatch ids.
#pragma once

#include <com.h>

NV_DEFINE_GUID(LIBID_NvDemoCtlLib, "523D7BC9-1D30-4944-9B08-DD51538A0A21");
NV_DEFINE_GUID(CLSID_NvDemoGreeter, "E30F9009-380D-46D7-85E4-7B6146F81418");
NV_DEFINE_GUID(DIID_DNvDemoGreeter, "1FB512DE-3CBC-430A-9094-137C63D2094F");
NV_DEFINE_GUID(DIID_DNvDemoGreeterEvents, "E4175DE1-0FF6-4FF5-9FE9-722CDC146517");

#define NVDEMOGREETER_PROGID "NvDemo.Greeter.1"

// Dispatch ids: the greeting's count (a property) and Greet(name), which
// answers with the Greeted(text) event.
#define DISPID_GREETER_COUNT 1
#define DISPID_GREETER_GREET 2
#define EVENTID_GREETER_GREETED 1

#include "democtl_ids.h"
