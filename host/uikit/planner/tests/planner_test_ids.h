// Resource ids of the planner's window tests.
#pragma once

// Supplies one resource id for the tests and the print and preview ids where no earlier header
// defined them; a single guard covers all the preview ids.
#define IDR_PLANNER_TEST 320
#ifndef ID_FILE_PRINT
#define ID_FILE_PRINT 0xE107
#endif
#ifndef ID_FILE_PRINT_PREVIEW
#define ID_FILE_PRINT_PREVIEW 0xE109
#endif
#ifndef AFX_IDD_PREVIEW_TOOLBAR
#define AFX_ID_PREVIEW_CLOSE 0xE300
#define AFX_ID_PREVIEW_NEXT 0xE302
#define AFX_ID_PREVIEW_PREV 0xE303
#define AFX_ID_PREVIEW_PRINT 0xE304
#define AFX_IDD_PREVIEW_TOOLBAR 0x7802
#endif
