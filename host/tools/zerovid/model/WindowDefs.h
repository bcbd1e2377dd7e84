// The few USER-family names the device model needs before the platform has a
// window module: the private message base, message box styles and the tree
// item handle of the information panes. Each is guarded, so the window
// module's own header (when it lands) may be included first and win.
#pragma once

#include <win/types.h>

#ifndef WM_APP
#define WM_APP 0x8000
#endif

#ifndef MB_OK
#define MB_OK 0x00000000L
#endif
#ifndef MB_YESNO
#define MB_YESNO 0x00000004L
#endif
#ifndef MB_ICONERROR
#define MB_ICONERROR 0x00000010L
#endif
#ifndef MB_ICONWARNING
#define MB_ICONWARNING 0x00000030L
#endif
#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDYES
#define IDYES 6
#endif
#ifndef IDNO
#define IDNO 7
#endif

// A line of an information pane's tree. Redeclaring the same typedef is
// harmless if the controls header declares it too.
struct _TREEITEM;
typedef struct _TREEITEM* HTREEITEM;
