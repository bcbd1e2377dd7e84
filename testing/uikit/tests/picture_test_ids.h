// Ids of the picture test's own resources.
#pragma once

#define IDR_PICTURE_MENU 400
#define ID_TOOLS_ENTRY 900
#define ID_TOOL_FIRST 901
#define ID_TOOL_LAST 910
#define ID_PICTURE_OPEN 32800
#define ID_PICTURE_SAVE 32801
#define ID_PICTURE_EXIT 32802
