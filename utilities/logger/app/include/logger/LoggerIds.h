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

// Dialogs and their controls.
#define IDD_SET_COMMENT 148
#define IDC_COMMENT 1016
#define IDC_COMMENT_CLEAR 1017
#define IDD_FIND 149
#define IDC_FIND_SEQ 1006
#define IDC_FIND_LVL 1007
#define IDC_FIND_TXT 1008
#define IDC_FIND_MARK_ALL 1018
#define IDC_FIND_SELECT_ALL 1019
#define IDC_FIND_UP 1020
#define IDC_FIND_DOWN 1021
#define IDC_FIND_NEXT 1023
#define IDD_SELECT_PORT 160
#define IDC_PORT_LIST 1041

// Further commands of the list (menus and accelerators).
#define ID_VIEW_LEVEL_FIRST 32772  // "Level 1 (Critical)" .. "Level 10"
#define ID_VIEW_LEVEL_LAST 32781
#define ID_VIEW_REFRESH 32790
#define ID_TRACE_LOG_TO_DEBUG 32795
#define ID_VIEW_AUTO_SCROLL 32797
#define ID_VIEW_CLEAR_SCREEN 32801
#define ID_FILE_EXPORT_ALL 32805
#define ID_FILE_EXPORT_SELECTED 32806
#define ID_EDIT_FIND 32815
#define ID_EDIT_FIND_PREVIOUS 32816
#define ID_EDIT_FIND_NEXT 32817
#define ID_EDIT_FIND_UP 32818
#define ID_VIEW_SHOW_DATE 32822
#define ID_VIEW_SHOW_TIME 32823
#define ID_VIEW_SHOW_TIME_DIFF 32824
#define ID_VIEW_SHOW_ALL_ITEMS 32832
#define ID_EDIT_EDITOR_NEXT 32834
#define ID_EDIT_EDITOR_PREVIOUS 32835
#define ID_EDIT_INVERT_SELECTION 32836

// The editor link: the local editor's window class and the remote group.
#define LOGGER_EDITOR_WINDOW_CLASS "KQMsdevAddinClass"
#define LOGGER_EDITOR_GROUP "KQMsdevFileSync"
