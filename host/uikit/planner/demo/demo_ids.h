// Resource and command ids of the planner demo.
#pragma once

// Numbers the demo's frame resource and commands, and supplies standard MFC ids that an earlier
// header has not defined.
#define IDR_MAINFRAME 128
#define ID_VIEW_DAY 32801
#define ID_VIEW_WORK_WEEK 32802
#define ID_VIEW_WEEK 32803
#define ID_VIEW_MONTH 32804
#define ID_PRINT_WEEK_PDF 32805
#ifndef ID_FILE_PRINT
#define ID_FILE_PRINT 0xE107
#endif
#ifndef ID_FILE_PRINT_PREVIEW
#define ID_FILE_PRINT_PREVIEW 0xE109
#endif
#ifndef ID_APP_EXIT
#define ID_APP_EXIT 0xE141
#endif
#ifndef ID_EDIT_COPY
#define ID_EDIT_COPY 0xE122
#endif
#ifndef ID_EDIT_CUT
#define ID_EDIT_CUT 0xE123
#endif
#ifndef ID_EDIT_PASTE
#define ID_EDIT_PASTE 0xE125
#endif
#ifndef AFX_IDD_PREVIEW_TOOLBAR
// The guard tests only AFX_IDD_PREVIEW_TOOLBAR, so these five ids are defined together or not at
// all.
#define AFX_ID_PREVIEW_CLOSE 0xE300
#define AFX_ID_PREVIEW_NEXT 0xE302
#define AFX_ID_PREVIEW_PREV 0xE303
#define AFX_ID_PREVIEW_PRINT 0xE304
#define AFX_IDD_PREVIEW_TOOLBAR 0x7802
#endif
