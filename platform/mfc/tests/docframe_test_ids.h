// Resource and command ids of the document and frame tests.
#pragma once

#define IDR_NOTES 300
#define IDR_WORKBENCH 301
#define IDR_SHEET 302
#define IDD_NOTEBAR 303

// Commands the test programs handle (and the routing table's range).
#define ID_EDIT_A 40001
#define ID_EDIT_B 40002
#define ID_EDIT_C 40003
#define ID_EDIT_D 40006
#define ID_INDICATOR_LEN 40007
#define ID_FRAME_KEY 40004
#define ID_CHILD_KEY 40005
#define ID_ROUTE_FIRST 40100
#define ID_ROUTE_LAST 40199
