// Resource ids of the controls demo.
#pragma once
#define IDD_CONTROLS_DEMO 200
#define IDC_DEMO_ADDRESS 1071
#define IDC_DEMO_DATE 1072
#define IDC_DEMO_CALENDAR 1073
#define IDC_DEMO_COLORS 1074
#define IDC_DEMO_FLAT 1075
#define IDC_DEMO_CHECK 1076
