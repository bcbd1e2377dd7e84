// Resource and command ids of the Logger program.
#pragma once

// Menus.
#define IDR_LOGGER_CONTEXT 104  // the list's context menu

// Commands of the list (its context menu, the Edit and View menus).
#define ID_EDIT_TOGGLE_BOOKMARK 32808
#define ID_EDIT_NEXT_BOOKMARK 32809
#define ID_EDIT_EDIT_COMMENT 32810
#define ID_EDIT_PREVIOUS_BOOKMARK 32812
#define ID_EDIT_CLEAR_BOOKMARKS 32813
#define ID_EDIT_CLEAR_COMMENTS 32814
#define ID_VIEW_SET_TIME_ANCHOR 32825
#define ID_EDIT_OPEN_IN_EDITOR 32831
#define ID_EDIT_DELETE_EVENTS 32802
#define ID_EDIT_ATTACH_TO_PORT 32838
#define ID_VIEW_SELECT_ALL_LEVELS 32791
#define ID_VIEW_CLEAR_ALL_LEVELS 32792
#ifndef ID_EDIT_COPY
#define ID_EDIT_COPY 0xE122
#endif
