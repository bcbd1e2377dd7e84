// Resource ids of the test control module (its resource script reads them too).
#pragma once

// Resources of the module; the host test has its own 200s.
#define IDS_TESTCTL 1
#define IDS_TESTCTL_PPG 2
#define IDS_MODULE_TEXT 200
#define IDD_PROPPAGE_TESTCTL 145
#define IDD_MODULE_DIALOG 200
#define IDB_TESTCTL 1
#define IDC_MODULE_TEXT 1001
