// Resource ids of the controls tests.
#pragma once
#define IDD_ADDRESS 100
#define IDC_ADDRESS 1071
#define IDC_MASKED 1072
