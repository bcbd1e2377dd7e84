// Resource ids of the QuibX module (its resource script reads them too).
#pragma once

#define IDS_QUIBX 1
#define IDS_QUIBX_PPG 2
#define IDS_QUIBX_PPG_CAPTION 200
#define IDB_QUIBX 1
#define IDD_PROPPAGE_QUIBX 200
#define IDC_CREDIT 1001
