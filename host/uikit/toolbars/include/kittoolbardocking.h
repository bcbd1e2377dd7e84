// What the toolbars and menus answer the docking code below them: the
// customize mode, the open menu, a floating toolbar's options menu and
// border, and a torn-off toolbar that goes (KitDockingLinks).
#pragma once

// Fills the docking code's table. Runs by itself before main in every
// program that links the framework: the framework's link options name this
// symbol, so the linker always keeps the file that defines it. Calling it
// again puts back what a test replaced.
extern "C" void KitInstallToolbars();
