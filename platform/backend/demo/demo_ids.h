// Resource ids of the display demo.
#pragma once

#define IDR_DEMO_MENU 100
#define IDM_DIALOG 1001
#define IDM_ABOUT 1002
#define IDM_EXIT 1003

// The main window: its title and document strings, tool bar and bitmap.
#define IDR_MAINFRAME 128
#define ID_DEMO_PING 1004
#define ID_INDICATOR_PINGS 1005

#define IDD_DEMO 200
#define IDC_NAME 201
#define IDC_NOTES 202
#define IDC_VERBOSE 203
#define IDC_TRACE 204
#define IDC_LOW 205
#define IDC_HIGH 206
#define IDC_MODEMS 207
#define IDC_PORT 208
#define IDC_RATE 209
#define IDC_LEVEL 210
#define IDC_LEVEL_TEXT 211
#define IDC_MESSAGE 212
#define IDC_OPTIONS 213
