// Ids of the resource compiler's test script. Only the #define lines reach
// the compiler; the rest of a header is for C++.
#pragma once

#define IDD_SMALL 101
#define IDD_ALL 102
#define IDR_MAIN 110
#define IDR_EX 111
#define IDR_ACCEL 112
#define IDR_TOOLBAR 113
#define IDR_REG 114
#define IDR_LANG 115
#define IDR_DATA 116
#define IDB_BITS 120
#define IDB_PAL 121
#define IDB_LOGO 122
#define IDI_APP 130
#define IDI_LOGO 131
#define IDC_POINTER 132
#define IDC_LOGOCUR 133

#define IDC_APPICON 1111
#define IDC_VERSION 1156
#define IDC_NAME 1001
#define IDC_CHECK 1002
#define IDC_AUTOCHECK 1003
#define IDC_RADIO 1004
#define IDC_AUTORADIO 1005
#define IDC_COMBO 1006
#define IDC_LIST 1007
#define IDC_SCROLL 1008
#define IDC_REPORT 1009
#define IDC_OWNER 1010
#define IDC_DROPDOWN 1011

#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_APP_EXIT 0xE141
#define ID_APP_ABOUT 0xE140
#define ID_EDIT_COPY 0xE122
#define ID_VIEW_TOOLBAR 0xE800
#define ID_HELP_INDEX 0xE142

#define IDS_FIRST 1
#define IDS_TAB 2
#define IDS_LAST_OF_BLOCK 15
#define IDS_NEXT_BLOCK 16
#define IDS_UNICODE 200
#define IDS_LONG 201
#define IDS_TOP 65535

// A function-like macro, as headers often carry; the script uses one too.
#define MAKE_ID(base, n) ((base) + (n))

#ifndef RC_INVOKED
// C++ only: the compiler must skip this.
inline int TestIdsForCode() { return IDD_SMALL; }
#endif
