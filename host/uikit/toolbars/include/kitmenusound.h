// Menu sounds: "MenuPopup" when a menu opens, "MenuCommand" when a menu
// command is chosen. The caller only leaves a request; a worker thread of
// its own plays it, so opening a menu never waits for the sound system.
#pragma once

#include <mfc.h>

// 1 the command sound, 2 the popup sound, 0 clears a pending request, -1
// ends the worker (no later request plays anything). Nothing happens while
// the popup menus' menu-sound setting is off.
void PlayMenuSound(int nSound);
