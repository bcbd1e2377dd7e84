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

// The dialog hosting the demo's greeter control.
#define IDM_GREETER 1006
#define IDD_GREETER 220
#define IDC_GREETER 221
#define IDC_GREET_NAME 222
#define IDC_GREET 223
#define IDC_GREETING 224

// Printing: the framework's command ids and its preview bar's template and
// buttons (the resource script sees only this header).
#ifndef ID_FILE_PRINT
#define ID_FILE_PRINT 0xE107
#define ID_FILE_PRINT_PREVIEW 0xE109
#endif
#ifndef AFX_IDD_PREVIEW_TOOLBAR
#define AFX_IDD_PREVIEW_TOOLBAR 0x7802
#define AFX_ID_PREVIEW_CLOSE 0xE300
#define AFX_ID_PREVIEW_NUMPAGE 0xE301
#define AFX_ID_PREVIEW_NEXT 0xE302
#define AFX_ID_PREVIEW_PREV 0xE303
#define AFX_ID_PREVIEW_PRINT 0xE304
#define AFX_ID_PREVIEW_ZOOMIN 0xE305
#define AFX_ID_PREVIEW_ZOOMOUT 0xE306
#endif
