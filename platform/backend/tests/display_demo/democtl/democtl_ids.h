// Resource ids of the demo's greeter control module.
#pragma once

#define IDS_GREETER 1
#define IDB_GREETER 1
