// The window-family names the device model uses: the private message base,
// message box styles and answers, and the tree item handle of the
// information panes.
#pragma once

#include <win/user.h>

// A line of an information pane's tree. Redeclaring the same typedef is
// harmless when the tree control's header declares it too.
struct _TREEITEM;
typedef struct _TREEITEM* HTREEITEM;
