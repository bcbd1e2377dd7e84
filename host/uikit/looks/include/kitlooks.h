// The looks area: the default, flat and soft-gradient looks and the theme
// wrapper, on top of every other area of the framework.
#pragma once

#include "kitvisualmanager.h"

// Makes the default look the class of an unselected (or base-class) look and
// installs what a change of look does to the bars: the foundation's need of
// the looks (KitFoundationNeeds::looks). KitInstall calls it at a program's
// start; calling it again puts back what a test replaced.
void KitInstallLooks();

// Every look of the library, ending with a null: the file that installs the
// looks lists them, so every program that installs the framework keeps them
// all and any look can also be selected by its class name
// (CRuntimeClass::FromName), as a look saved by name is.
extern "C" CRuntimeClass* const g_kitLooks[];
