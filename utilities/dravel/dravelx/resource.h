// Resource ids of the DravelX module (its resource script reads them too).
#pragma once

#define IDS_DRAVELX 1
#define IDS_DRAVELX_PPG 2
#define IDS_DRAVELX_PPG_CAPTION 200
#define IDB_DRAVELX 1
#define IDD_PROPPAGE_DRAVELX 200
#define IDC_CREDIT 1001
