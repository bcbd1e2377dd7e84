// The looks area: the default, flat and soft-gradient looks and the theme
// wrapper, on top of every other area of the framework.
#pragma once

#include "kitvisualmanager.h"

// Makes the default look the class of an unselected (or base-class) look and
// installs what a change of look does to the bars (KitVisualManagerLinks).
// Runs by itself before main in every program that links the framework: the
// framework's link options name this symbol, so the linker always keeps the
// file that defines it. Calling it again puts back what a test replaced.
extern "C" void KitInstallLooks();

// Every look of the library, ending with a null: the file that installs the
// looks lists them, so every program that links the framework keeps them
// all and any look can also be selected by its class name
// (CRuntimeClass::FromName), as a look saved by name is.
extern "C" CRuntimeClass* const g_kitLooks[];
